/*
 * Turns the fault of a refused line into a reason a person can read and a stable code for tools,
 * in two separate steps. The faultOf overloads only record the kind, the place and the character
 * or byte to blame, and build no text. Later appendReason picks the words from those fields,
 * appends them to the caller's string and returns the code. The fields about joined length,
 * missing room and inherited lines are only read here, so they must be filled in before
 * appendReason is called.
 */
#include "checker/refusals.h"

#include "base/exit_status.h"
#include "checker/wording.h"
#include "config/variables.h"
#include "platform/environment_text.h"
#include "text/format.h"
#include "text/utf8.h"

namespace trampoline::checker {
namespace {

// "3 inherited ANTHROPIC_CUSTOM_HEADERS lines of this environment".
void appendInherited(std::string& out, uint32_t lines) {
  appendNumber(out, lines);
  out += " inherited ";
  out += customHeadersVariable;
  out += lines == 1 ? " line of this environment" : " lines of this environment";
}

void appendByte(std::string& out, const lineFault& f) {
  out += "byte 0x";
  // Two digits are enough only while blamed holds a single byte: placed stores the raw byte where
  // decoding fails, and the env overload of faultOf stores it in every case.
  out += hexNumber(static_cast<uint32_t>(f.blamed), 2);
}

// Validity is tested first because blamed then holds a raw byte: 0xFF would otherwise be shown as
// the character U+00FF.
void appendCharacter(std::string& out, const lineFault& f) {
  if (!f.blamedValid) {
    appendByte(out, f);
    out += ", which begins no UTF-8 character,";
    return;
  }
  out += "U+";
  out += hexNumber(static_cast<uint32_t>(f.blamed), f.blamed > 0xFFFF ? 6 : 4);
}

// The words of one reason appended to out: the lead, the character or byte to blame when
// one is named, and the tail; the finding that carries them names its place. Gives the code.
enum class blame { none, character, byte };
// Returns code unchanged so that each case below is a single return; the codes are literals, so
// the view stays valid.
std::string_view words(std::string& out, const lineFault& f, std::string_view code,
                       std::string_view lead, blame named = blame::none,
                       std::string_view tail = {}) {
  out += lead;
  if (named == blame::character) appendCharacter(out, f);
  if (named == blame::byte) appendByte(out, f);
  out += tail;
  return code;
}

// "longer than N bytes", of the rule's own bound.
std::string longerThan(std::string_view what, size_t bytes) {
  // No space is put after what, so a caller that passes words ends them with one, as "a value "
  // does.
  return formatMessage("%slonger than %d bytes", {what, bytes});
}

// "a 33rd name: the trampoline keeps 32", of the rule's own bound.
std::string oneTooMany(size_t kept) {
  // The refused name is the first one past the bound: for 32 kept, n is 33, whose last digit 3
  // gives "33rd".
  const size_t n = kept + 1;
  // Tested before the last digit, since 11, 12 and 13, and likewise 111, take "th" although they
  // end in 1, 2 and 3.
  const bool teen = n % 100 >= 11 && n % 100 <= 13;
  const std::string_view suffix = teen          ? "th"
                                  : n % 10 == 1 ? "st"
                                  : n % 10 == 2 ? "nd"
                                  : n % 10 == 3 ? "rd"
                                                : "th";
  return formatMessage("a %d%s name: the trampoline keeps %d", {n, suffix, kept});
}

// Worded once: a file may hold thousands of lines refused for them.
const std::string headerTooLong = longerThan("", maxHeaderLineBytes);
const std::string headerTooMany = oneTooMany(maxHeaderLines);
const std::string envValueTooLong = longerThan("a value ", maxEnvValueBytes);
const std::string envTooMany = oneTooMany(maxEnvVars);

// Both position and offset count from 0 while at counts from 1: position 3 in a value that begins
// at offset 8 gives byte 12.
lineFault placed(size_t position, bool located, std::string_view value, size_t offset) {
  lineFault f;
  f.located = located;
  f.at = static_cast<uint32_t>(offset + position + 1);
  // A position at the end of the value, as in an empty one, has no character to decode, so blamed
  // stays 0 and blamedValid false.
  if (position < value.size()) {
    const utf8Char c = decodeUtf8(value, position);
    f.blamedValid = c.valid;
    // A byte that begins no character is named as itself.
    f.blamed = c.valid ? c.codepoint : static_cast<uint8_t>(value[position]);
  }
  return f;
}

std::string_view describeHeader(std::string& out, const lineFault& f) {
  switch (f.header) {
    case headerFaultKind::tooLong:
      return words(out, f, "header-too-long", headerTooLong);
    case headerFaultKind::nulByte:
      return words(out, f, "header-nul", "a NUL byte");
    case headerFaultKind::lineBreak:
      return words(out, f, "header-cr", "a CR inside the line");
    case headerFaultKind::noColon:
      return words(out, f, "header-no-colon", "no \":\" between name and value");
    case headerFaultKind::emptyName:
      return words(out, f, "header-empty-name", "an empty name");
    case headerFaultKind::nameNotToken:
      return words(out, f, "header-name-not-token",
                   "the name is not an HTTP token: ", blame::character);
    case headerFaultKind::valueInvalidUtf8:
      return words(out, f, "header-value-not-utf8",
                   "a value Claude Code cannot send: ", blame::byte, " is not UTF-8");
    case headerFaultKind::valueBeyondLatin1:
      return words(out, f, "header-value-beyond-latin1",
                   "a value Claude Code cannot send: ", blame::character, " is beyond U+00FF");
    case headerFaultKind::authBearing:
      return words(out, f, "header-credential",
                   "a credential-bearing name: pass credentials otherwise");
    case headerFaultKind::tooMany:
      // Here the line itself was admitted and the merge found no room for its name, so it gets a
      // code of its own and the count of inherited lines.
      if (f.noRoom) {
        out += "no room for a new name beside the ";
        appendInherited(out, f.inheritedLines);
        out += " (the trampoline keeps ";
        appendNumber(out, maxHeaderLines);
        out += "): the trampoline drops it without a line";
        return "header-no-room";
      }
      return words(out, f, "header-too-many", headerTooMany);
    case headerFaultKind::none:
      break;
  }
  // Reached for a kind of none: nothing is appended and the code is empty.
  return {};
}

std::string_view describeEnv(std::string& out, const lineFault& f) {
  switch (f.env) {
    case envFaultKind::noEquals:
      return words(out, f, "env-no-equals", "no \"=\" between name and value");
    case envFaultKind::nameNotAllowed:
      return words(out, f, "env-not-allowed", "not on the allow-list");
    case envFaultKind::valueEmpty:
      return words(out, f, "env-value-empty", "an empty value");
    case envFaultKind::valueTooLong:
      return words(out, f, "env-value-too-long", envValueTooLong);
    case envFaultKind::forbiddenByte:
      return words(out, f, "env-forbidden-byte", "a forbidden ", blame::byte);
    case envFaultKind::tooMany:
      return words(out, f, "env-too-many", envTooMany);
    case envFaultKind::none:
      break;
  }
  return {};
}

}  // namespace

// Leaves env at none; appendReason relies on only one of the two kinds being set, as it looks at
// header first.
lineFault faultOf(headerLineFault fault, std::string_view value, size_t offset) {
  lineFault f = placed(fault.position, fault.located, value, offset);
  f.header = fault.kind;
  return f;
}

// Replaces the character placed decoded by its first byte: for U+00E9, stored as C3 A9, blamed
// becomes 0xC3.
lineFault faultOf(envAssignmentFault fault, std::string_view value, size_t offset) {
  lineFault f = placed(fault.position, fault.located, value, offset);
  f.env = fault.kind;
  // A forbidden byte is named as a byte, even where it begins a character.
  if (fault.position < value.size()) f.blamed = static_cast<uint8_t>(value[fault.position]);
  return f;
}

std::string_view appendReason(std::string& out, const lineFault& fault) {
  // Comes before the kinds, so a joined length that is not 0 decides the words and the code even
  // if a kind is set too.
  if (fault.joinedUnits != 0) {
    out += "the header lines joined are ";
    appendNumber(out, fault.joinedUnits);
    out += " UTF-16 characters long, more than the ";
    appendNumber(out, longestVariableValue);
    // With inherited lines the length is explained by their count; without them the text warns
    // that such lines would add to it.
    if (fault.inheritedLines != 0) {
      out += " a Windows variable holds (with the ";
      appendInherited(out, fault.inheritedLines);
      out += "): ";
    } else {
      out += " a Windows variable holds (inherited ";
      out += customHeadersVariable;
      out += " lines add to that): ";
    }
    if (fault.failClosed) {
      out += "a run refuses to start (status ";
      appendNumber(out, exitConfig);
      out += ')';
    } else {
      out += "a run starts routed without them";
    }
    return "headers-joined-too-long";
  }
  // A fault with neither kind set ends in describeEnv, which returns an empty code.
  return fault.header != headerFaultKind::none ? describeHeader(out, fault)
                                               : describeEnv(out, fault);
}

}  // namespace trampoline::checker
