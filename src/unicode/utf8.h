#pragma once

#include <cstddef>
#include <cstdint>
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

// Reads the character that starts at byte `at` (which must be before the end).
utf8Char decodeUtf8(std::string_view text, size_t at);

}  // namespace trampoline
