#pragma once

#include <string_view>

namespace trampoline {

// Where the first byte lies that could let a configured value (the gateway URL, an env
// value) escape its quoting where Claude Code or a shell puts it: a control byte, the space,
// DEL, a quote, an apostrophe or a backslash. npos when there is none.
constexpr size_t firstForbiddenByte(std::string_view value) {
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '\\') return i;
  }
  return std::string_view::npos;
}

}  // namespace trampoline
