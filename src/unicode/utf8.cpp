#include "unicode/utf8.h"

namespace trampoline {

namespace {

constexpr utf8Char invalidByte{replacementCharacter, 1, false};

// The well-formed sequences of three and four bytes: the lead byte fixes the length and the
// range of the second byte, which is what rules out overlong forms, surrogates and values
// past U+10FFFF. Out of line, so that reading two bytes needs none of its registers.
[[gnu::noinline]] utf8Char decodeLongUtf8(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  uint8_t length;
  uint8_t low = 0x80, high = 0xBF;
  char32_t value;
  if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return invalidByte;
  }
  if (text.size() - at < length) return invalidByte;
  for (uint8_t i = 1; i < length; ++i) {
    uint8_t next = byte(at + i);
    if (next < low || next > high) return invalidByte;
    low = 0x80, high = 0xBF;
    value = value << 6 | (next & 0x3F);
  }
  return {value, length, true};
}

}  // namespace

utf8Char decodeMultibyteUtf8(std::string_view text, size_t at) {
  // Two bytes, the most frequent, are read here; any continuation byte may follow their lead.
  const uint8_t lead = static_cast<uint8_t>(text[at]);
  if (lead < 0xC2 || lead > 0xDF) return decodeLongUtf8(text, at);
  if (text.size() - at < 2) return invalidByte;
  const uint8_t next = static_cast<uint8_t>(text[at + 1]);
  if (!isUtf8Continuation(next)) return invalidByte;
  return {static_cast<char32_t>((lead & 0x1F) << 6 | (next & 0x3F)), 2, true};
}

utf8Char decodeLastUtf8(std::string_view text) {
  // A well-formed sequence that ends the text is its last character: every byte after its
  // lead is a continuation byte, which no earlier sequence can take in, so reading from the
  // start steps onto that lead. Without one, the last byte reads as U+FFFD alone.
  const size_t end = text.size();
  size_t start = end - 1;
  while (start > 0 && end - start < 4 && isUtf8Continuation(static_cast<uint8_t>(text[start])))
    --start;
  const utf8Char ch = decodeUtf8(text, start);
  return ch.valid && start + ch.length == end ? ch : invalidByte;
}

size_t encodeUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  // The lead byte carries the length in its high bits, each continuation byte six bits.
  const size_t continuations = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  constexpr uint8_t leads[] = {0, 0xC0, 0xE0, 0xF0};
  out[0] = static_cast<char>(leads[continuations] | c >> 6 * continuations);
  for (size_t i = 1; i <= continuations; ++i)
    out[i] = static_cast<char>(0x80 | (c >> 6 * (continuations - i) & 0x3F));
  return continuations + 1;
}

}  // namespace trampoline
