#include "unicode/utf8.h"

namespace trampoline {

utf8Char decodeUtf8(std::string_view text, size_t at) {
  const utf8Char invalid{replacementCharacter, 1, false};
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};

  // The well-formed sequences: the lead byte fixes the length and the range of the second
  // byte, which is what rules out overlong forms, surrogates and values past U+10FFFF.
  uint8_t length;
  uint8_t low = 0x80, high = 0xBF;
  char32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return invalid;
  }
  if (text.size() - at < length) return invalid;
  for (uint8_t i = 1; i < length; ++i) {
    uint8_t next = byte(at + i);
    if (next < low || next > high) return invalid;
    low = 0x80, high = 0xBF;
    value = value << 6 | (next & 0x3F);
  }
  return {value, length, true};
}

}  // namespace trampoline
