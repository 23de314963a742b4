#include "checker/refusals.h"

#include "base/format.h"
#include "checker/wording.h"
#include "unicode/utf8.h"

namespace trampoline::checker {
namespace {

std::string byteAt(std::string_view value, size_t position) {
  return "byte 0x" + hexNumber(static_cast<uint8_t>(value[position]), 2);
}

std::string characterAt(std::string_view value, size_t position) {
  const utf8Char c = decodeUtf8(value, position);
  if (!c.valid) return byteAt(value, position) + ", which begins no UTF-8 character,";
  return "U+" + hexNumber(static_cast<uint32_t>(c.codepoint), c.codepoint > 0xFFFF ? 6 : 4);
}

refusal at(std::string_view code, std::string text, size_t column) {
  return refusal{std::move(text), column, std::string(code)};
}

refusal whole(std::string_view code, std::string_view text) {
  return refusal{std::string(text), 0, std::string(code)};
}

}  // namespace

refusal describe(headerLineFault fault, std::string_view value, size_t offset) {
  const size_t p = fault.position;
  const size_t column = offset + p + 1;
  const auto where = [&](std::string_view what) {
    return formatMessage("%s at byte %d of the line", {what, column});
  };
  switch (fault.kind) {
    case headerFaultKind::tooLong:
      return whole("header-too-long", "longer than 4096 bytes");
    case headerFaultKind::nulByte:
      return at("header-nul", where("a NUL byte"), column);
    case headerFaultKind::lineBreak:
      return at("header-cr", where("a CR inside the line"), column);
    case headerFaultKind::noColon:
      return whole("header-no-colon", "no \":\" between name and value");
    case headerFaultKind::emptyName:
      return whole("header-empty-name", "an empty name");
    case headerFaultKind::nameNotToken:
      return at("header-name-not-token",
                where("the name is not an HTTP token: " + characterAt(value, p)), column);
    case headerFaultKind::valueInvalidUtf8:
      return at("header-value-not-utf8",
                where("a value Claude Code cannot send: " + byteAt(value, p) + " is not UTF-8"),
                column);
    case headerFaultKind::valueBeyondLatin1:
      return at(
          "header-value-beyond-latin1",
          where("a value Claude Code cannot send: " + characterAt(value, p) + " is beyond U+00FF"),
          column);
    case headerFaultKind::authBearing:
      return whole("header-credential", "a credential-bearing name: pass credentials otherwise");
    case headerFaultKind::tooMany:
      return whole("header-too-many", "a 33rd name: the trampoline keeps 32");
    case headerFaultKind::none:
      break;
  }
  return whole("none", "");
}

refusal describe(envAssignmentFault fault, std::string_view value, size_t offset) {
  const size_t column = offset + fault.position + 1;
  switch (fault.kind) {
    case envFaultKind::noEquals:
      return whole("env-no-equals", "no \"=\" between name and value");
    case envFaultKind::nameNotAllowed:
      return whole("env-not-allowed", "not on the allow-list");
    case envFaultKind::valueEmpty:
      return whole("env-value-empty", "an empty value");
    case envFaultKind::valueTooLong:
      return whole("env-value-too-long", "a value longer than 256 bytes");
    case envFaultKind::forbiddenByte:
      return at("env-forbidden-byte",
                formatMessage("a forbidden %s at byte %d of the line",
                              {byteAt(value, fault.position), column}),
                column);
    case envFaultKind::tooMany:
      return whole("env-too-many", "a 17th name: the trampoline keeps 16");
    case envFaultKind::none:
      break;
  }
  return whole("none", "");
}

}  // namespace trampoline::checker
