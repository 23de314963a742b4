#include "text/utf8.h"

namespace trampoline {

namespace {

constexpr utf8Char invalidByte{replacementCharacter, 1, false};

}  // namespace

utf8Char decodeMultibyteUtf8(std::string_view text, size_t at) {
  const size_t left = text.size() - at;
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
  auto bits = [&](size_t i, int shift) { return static_cast<char32_t>(byte(i) & 0x3F) << shift; };
  const uint8_t lead = byte(0);
  // The well-formed sequences: the lead byte fixes the length and the range of the second
  // byte, which is what rules out overlong forms, surrogates and values past U+10FFFF; the
  // bytes after the second are continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (left >= 2 && isUtf8Continuation(byte(1)))
      return {static_cast<char32_t>(lead & 0x1F) << 6 | bits(1, 0), 2, true};
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    const uint8_t low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    if (left >= 3 && byte(1) >= low && byte(1) <= high && isUtf8Continuation(byte(2)))
      return {static_cast<char32_t>(lead & 0x0F) << 12 | bits(1, 6) | bits(2, 0), 3, true};
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    const uint8_t low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    if (left >= 4 && byte(1) >= low && byte(1) <= high && isUtf8Continuation(byte(2)) &&
        isUtf8Continuation(byte(3))) {
      return {static_cast<char32_t>(lead & 0x07) << 18 | bits(1, 12) | bits(2, 6) | bits(3, 0), 4,
              true};
    }
  }
  return invalidByte;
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

size_t utf16Length(std::string_view text) {
  size_t units = 0;
  for (size_t at = 0; at < text.size();) {
    const utf8Char c = decodeUtf8(text, at);
    at += c.length;
    units += c.codepoint > 0xFFFF ? 2 : 1;
  }
  return units;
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

bool appendUtf8FromUtf16(std::string& out, std::string_view bytes, bool bigEndian) {
  // The unit at i: its high byte first in big-endian text, second in little-endian.
  const size_t high = bigEndian ? 0 : 1;
  const auto unit = [&](size_t i) -> char32_t {
    return static_cast<uint8_t>(bytes[i + high]) << 8 | static_cast<uint8_t>(bytes[i + 1 - high]);
  };
  char encoded[maxUtf8Length];
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if ((c & 0xF800) == 0xD800) {
      // A high surrogate and the low one that must follow it.
      const char32_t low = i + 3 < bytes.size() ? unit(i + 2) : 0;
      if (c > 0xDBFF || (low & 0xFC00) != 0xDC00) return false;
      c = 0x10000 + ((c & 0x3FF) << 10 | (low & 0x3FF));
      i += 2;
    }
    out.append(encoded, encodeUtf8(c, encoded));
  }
  return bytes.size() % 2 == 0;
}

}  // namespace trampoline
