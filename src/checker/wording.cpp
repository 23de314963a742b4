/*
 * Turns what the checker found out into the words and codes a report prints: verdicts, hints and
 * routes become short codes, and keys, numbers and URLs become text fit to show. The functions
 * keep no state and can be called in any order. The longest path is the one for a gateway URL that
 * does not route: the fault and its byte offset are read from the report, the offending byte or
 * character is taken from the URL itself, and both are worked into one refusal of text, column and
 * code. Text that may hold a secret is shortened or masked before it is shown.
 */
#include "checker/wording.h"

#include <charconv>

#include "checker/character_names.h"
#include "config/config.h"
#include "text/fold_equal.h"
#include "text/format.h"
#include "text/properties.h"
#include "text/quote.h"
#include "text/utf8.h"

namespace trampoline::checker {
namespace {

// The limit is inclusive: a key of 32 bytes can still be shown, one of 33 cannot.
constexpr size_t shownKeyBytes = 32;

// The ranges are spelled out so that no locale changes the answer, and a byte of a multi-byte
// UTF-8 character is simply not a key byte.
bool keyByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "localhost, 127.0.0.1 or [::1]", of the rule's own list.
std::string listedHosts() {
  std::string text;
  for (size_t i = 0; i < std::size(loopbackHosts); ++i) {
    // Only the last host gets " or ": of three, the second follows ", " and the third " or "; of
    // two, there is no comma at all.
    if (i != 0) text += i + 1 == std::size(loopbackHosts) ? " or " : ", ";
    text += loopbackHosts[i];
  }
  return text;
}

}  // namespace

// Gives exactly `digits` digits, filled from the last one back, four bits at a time: 0xA0 with 4
// gives "00A0". Higher bits that find no place are dropped, so the caller must ask for enough
// digits.
std::string hexNumber(uint32_t value, int digits) {
  std::string text(static_cast<size_t>(digits), '0');
  for (size_t i = text.size(); i-- > 0; value >>= 4) text[i] = "0123456789ABCDEF"[value & 0xF];
  return text;
}

void appendNumber(std::string& out, size_t n) {
  if (n < 10) {  // a column, often
    out.push_back(static_cast<char>('0' + n));
    return;
  }
  char digits[24];
  // A 64-bit number has at most 20 digits, so the 24 bytes suffice and the error code needs no
  // look. No NUL is written: end.ptr alone marks the end.
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, n);
  // Digit by digit: the numbers of a report are short, and a copy call costs more.
  for (const char* digit = digits; digit != end.ptr; ++digit) out.push_back(*digit);
}

// A key is named when it looks like one: a short run of key bytes whose letters are all of one
// case, or a known key in another letter case. A token (base64 wrapped onto a line of its
// own, say) mixes the cases.
std::string_view shownKey(std::string_view key) {
  // Length comes before everything else, so even a known key would be withheld if it were longer
  // than this.
  if (key.size() > shownKeyBytes) return {};
  bool lower = false, upper = false;
  for (char c : key) {
    if (!keyByte(c)) return {};
    lower |= c >= 'a' && c <= 'z';
    upper |= c >= 'A' && c <= 'Z';
  }
  // Digits and "_" set neither flag, so "A_1" and "123" pass here, while "Ab1" must still match a
  // known key.
  if (!(lower && upper)) return key;
  for (const configKey& known : configKeys) {
    // The key goes back as typed, not in the known spelling, so the report shows the letter case
    // that is in the file. The view points into the caller's text and lasts no longer than that.
    if (foldEqual(key, known.name)) return key;
  }
  return {};
}

void appendUnknownKey(std::string& out, const lineReport& line) {
  // An empty key here means the name is withheld, so only its length is told.
  if (!line.key.empty()) {
    out += "unknown key ";
    appendQuoted(out, line.key);
    return;
  }
  out += "an unknown key of ";
  appendNumber(out, line.keyBytes);
  out += " bytes";
}

// With no default case, a compiler that checks switches over enums can warn of a verdict added
// without a code. The empty return after the switch serves only a value outside the enum.
std::string_view verdictCode(verdict what) {
  switch (what) {
    case verdict::blank:
      return "blank";
    case verdict::comment:
      return "comment";
    case verdict::noEquals:
      return "no-equals";
    case verdict::unknownKey:
      return "unknown-key";
    case verdict::admitted:
      return "admitted";
    case verdict::replaced:
      return "replaced";
    case verdict::refused:
      return "refused";
  }
  return "";
}

std::string_view hintCode(hintKind kind) {
  switch (kind) {
    case hintKind::crOnly:
      return "cr-only-line-ends";
    case hintKind::noBreakSpace:
      return "no-break-space";
    case hintKind::fullWidthColon:
      return "full-width-colon";
    case hintKind::fullWidthEquals:
      return "full-width-equals";
    case hintKind::letterCase:
      return "letter-case";
  }
  return "";
}

std::string_view routeCode(route outcome) {
  switch (outcome) {
    case route::routed:
      return "routed";
    case route::unrouted:
      return "unrouted";
    case route::refused:
      return "refused";
  }
  return "";
}

std::string hintText(const hint& h) {
  switch (h.kind) {
    case hintKind::crOnly:
      return "a CR that no LF follows: the trampoline reads what comes after it as part of this "
             "line; save the file with LF or CR LF line ends";
    case hintKind::noBreakSpace:
      return "a no-break space (U+00A0): write a plain space, or the separator that belongs "
             "there";
    case hintKind::fullWidthColon:
      return "a full-width colon (U+FF1A): write \":\"";
    case hintKind::fullWidthEquals:
      return "a full-width equals sign (U+FF1D): write \"=\"";
    case hintKind::letterCase:
      // The only hint whose text depends on the line: h.write supplies the spelling to use, and
      // the other kinds ignore it.
      return formatMessage(
          "a name in another letter case: names are compared letter for "
          "letter; write %s",
          {h.write});
  }
  return "";
}

std::string shownGateway(std::string_view url) {
  std::string text;
  appendShownURL(text, url);
  return text;
}

refusal urlProblem(const report& r) {
  // The fault's offset counts from 0 and the refusal's place from 1, so offset 7 becomes 8. That
  // leaves 0 free to mean no place, for faults that concern the URL as a whole.
  const size_t at = static_cast<size_t>(r.url.at) + 1;
  // The text is copied into the refusal, so a caller may pass a temporary that formatMessage has
  // just built.
  const auto unplaced = [](std::string_view code, std::string_view text) {
    return refusal{std::string(text), 0, code};
  };
  // Tested before the fault, so an empty URL reads as "no-url" whatever fault is recorded with it.
  if (r.baseURL.empty()) return unplaced("no-url", noGatewayURL);
  switch (r.url.fault) {
    case urlFault::none:
      return refusal{};
    case urlFault::empty:
      return unplaced("no-url", noGatewayURL);
    case urlFault::tooLong:
      return refusal{formatMessage("the url is longer than %d bytes", {maxBaseURLBytes}), 0,
                     "url-too-long"};
    case urlFault::forbiddenByte:
      // The byte is told by its number, as it may have no visible form: a tab shows as 0x09.
      return refusal{formatMessage("the url holds byte 0x%s, which it may not",
                                   {hexNumber(static_cast<uint8_t>(r.baseURL[r.url.at]), 2)}),
                     at, "url-forbidden-byte"};
    case urlFault::misleadingCharacter: {
      // The offset must be that of the character's first byte, as decoding starts there.
      const char32_t c = decodeUtf8(r.baseURL, r.url.at).codepoint;
      const std::string name = characterName(c);
      const std::string code = hexNumber(static_cast<uint32_t>(c), c > 0xFFFF ? 5 : 4);
      // A NUL means the character resembles no delimiter, and the general message below is used
      // instead.
      if (const char delimiter = lookalikeDelimiter(c)) {
        // A view of the one local char, with its length given because no NUL follows it. The
        // message is formatted before the char goes out of scope.
        const std::string_view typed(&delimiter, 1);
        return refusal{formatMessage("the url holds U+%s %s, which only looks like \"%s\": type "
                                     "\"%s\" instead",
                                     {code, name, typed, typed}),
                       at, "url-misleading-character"};
      }
      return refusal{formatMessage("the url holds U+%s %s, which no gateway's url holds: delete "
                                   "it, or type the url again",
                                   {code, name.empty() ? std::string("(unassigned)") : name}),
                     at, "url-misleading-character"};
    }
    case urlFault::noHost:
      return unplaced("url-no-host", "the url names no host");
    case urlFault::notHTTPS:
      return unplaced(
          "url-not-https",
          "the url must begin with https:// (or http:// to the local machine), in lower "
          "case");
    case urlFault::notLoopback:
      return unplaced("url-plain-http", formatMessage("plain http:// goes only to %s: use https://",
                                                      {listedHosts()}));
    case urlFault::badPort:
      return refusal{formatMessage("a port of 1 to %d digits, at most 65535, must follow the "
                                   "host's colon",
                                   {maxPortDigits}),
                     at, "url-bad-port"};
    case urlFault::afterHost:
      return refusal{"after the loopback host and port, the url must go on with \"/\" or end", at,
                     "url-after-host"};
    case urlFault::notIPv6:
      return refusal{"a host in brackets must be an IPv6 address, with nothing beside the brackets",
                     at, "url-not-ipv6"};
  }
  return refusal{};
}

}  // namespace trampoline::checker
