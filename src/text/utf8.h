#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trampoline {

inline constexpr char32_t replacementCharacter = 0xFFFD;

// One character read from UTF-8 text. A byte that does not begin a well-formed sequence
// (a stray continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF, a
// sequence cut short) reads as U+FFFD on its own, with `valid` false and length 1, so the
// next read starts at the byte after it.
struct utf8Char {
  char32_t codepoint;
  uint8_t length;
  bool valid;
};

inline bool isUtf8Continuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// The character that starts with a byte of 0x80 or above at `at`.
utf8Char decodeMultibyteUtf8(std::string_view text, size_t at);

// Reads the character that starts at byte `at` (which must be before the end).
inline utf8Char decodeUtf8(std::string_view text, size_t at) {
  const uint8_t lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  return decodeMultibyteUtf8(text, at);
}

// The last character of a text that is not empty, as reading it from the start gives it.
utf8Char decodeLastUtf8(std::string_view text);

// How many UTF-16 code units the text takes, each byte that begins no character as one
// U+FFFD.
size_t utf16Length(std::string_view text);

inline constexpr size_t maxUtf8Length = 4;

// Writes a code point below U+110000 that is not a surrogate at `out` and gives the number
// of bytes written.
size_t encodeUtf8(char32_t c, char* out);

// Appends the UTF-8 form of UTF-16 text in the given byte order to out; false when the text
// is not well formed (an odd number of bytes, or a surrogate that is not one of a pair), and
// out then holds what came before the fault.
bool appendUtf8FromUtf16(std::string& out, std::string_view bytes, bool bigEndian);

}  // namespace trampoline
