#include "checker/refusals.h"

#include "checker/wording.h"
#include "text/format.h"
#include "text/utf8.h"

namespace trampoline::checker {
namespace {

void appendByte(std::string& out, const lineFault& f) {
  out += "byte 0x";
  out += hexNumber(static_cast<uint32_t>(f.blamed), 2);
}

void appendCharacter(std::string& out, const lineFault& f) {
  if (!f.blamedValid) {
    appendByte(out, f);
    out += ", which begins no UTF-8 character,";
    return;
  }
  out += "U+";
  out += hexNumber(static_cast<uint32_t>(f.blamed), f.blamed > 0xFFFF ? 6 : 4);
}

// Each reason appends its words to out and gives its code.
std::string_view whole(std::string& out, std::string_view code, std::string_view text) {
  out += text;
  return code;
}

// The words, and the character or byte to blame when there is one to name; the finding that
// carries them names its place.
enum class blame { none, character, byte };
std::string_view at(std::string& out, const lineFault& f, std::string_view code,
                    std::string_view lead, blame named = blame::none, std::string_view tail = {}) {
  out += lead;
  if (named == blame::character) appendCharacter(out, f);
  if (named == blame::byte) appendByte(out, f);
  out += tail;
  return code;
}

lineFault located(size_t position, std::string_view value, size_t offset) {
  lineFault f;
  f.at = static_cast<uint32_t>(offset + position + 1);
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
      return whole(out, "header-too-long", "longer than 4096 bytes");
    case headerFaultKind::nulByte:
      return at(out, f, "header-nul", "a NUL byte");
    case headerFaultKind::lineBreak:
      return at(out, f, "header-cr", "a CR inside the line");
    case headerFaultKind::noColon:
      return whole(out, "header-no-colon", "no \":\" between name and value");
    case headerFaultKind::emptyName:
      return whole(out, "header-empty-name", "an empty name");
    case headerFaultKind::nameNotToken:
      return at(out, f, "header-name-not-token",
                "the name is not an HTTP token: ", blame::character);
    case headerFaultKind::valueInvalidUtf8:
      return at(out, f, "header-value-not-utf8", "a value Claude Code cannot send: ", blame::byte,
                " is not UTF-8");
    case headerFaultKind::valueBeyondLatin1:
      return at(out, f, "header-value-beyond-latin1",
                "a value Claude Code cannot send: ", blame::character, " is beyond U+00FF");
    case headerFaultKind::authBearing:
      return whole(out, "header-credential",
                   "a credential-bearing name: pass credentials otherwise");
    case headerFaultKind::tooMany:
      return whole(out, "header-too-many", "a 33rd name: the trampoline keeps 32");
    case headerFaultKind::none:
      break;
  }
  return {};
}

std::string_view describeEnv(std::string& out, const lineFault& f) {
  switch (f.env) {
    case envFaultKind::noEquals:
      return whole(out, "env-no-equals", "no \"=\" between name and value");
    case envFaultKind::nameNotAllowed:
      return whole(out, "env-not-allowed", "not on the allow-list");
    case envFaultKind::valueEmpty:
      return whole(out, "env-value-empty", "an empty value");
    case envFaultKind::valueTooLong:
      return whole(out, "env-value-too-long", "a value longer than 256 bytes");
    case envFaultKind::forbiddenByte:
      return at(out, f, "env-forbidden-byte", "a forbidden ", blame::byte);
    case envFaultKind::tooMany:
      return whole(out, "env-too-many", "a 17th name: the trampoline keeps 16");
    case envFaultKind::none:
      break;
  }
  return {};
}

}  // namespace

lineFault faultOf(headerLineFault fault, std::string_view value, size_t offset) {
  lineFault f = located(fault.position, value, offset);
  f.header = fault.kind;
  return f;
}

lineFault faultOf(envAssignmentFault fault, std::string_view value, size_t offset) {
  lineFault f = located(fault.position, value, offset);
  f.env = fault.kind;
  // A forbidden byte is named as a byte, even where it begins a character.
  if (fault.position < value.size()) f.blamed = static_cast<uint8_t>(value[fault.position]);
  return f;
}

std::string_view appendReason(std::string& out, const lineFault& fault) {
  return fault.header != headerFaultKind::none ? describeHeader(out, fault)
                                               : describeEnv(out, fault);
}

}  // namespace trampoline::checker
