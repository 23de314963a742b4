#pragma once

#include <string>
#include <string_view>

namespace trampoline {

// Appends the text in double quotes, escaped so that any bytes at all show safely on one
// line: \" and \\; \a \b \f \n \r \t \v; other control bytes and every byte that is not
// part of valid UTF-8 as \xNN; printable characters as they are; any other character as
// \uNNNN, or \UNNNNNNNN above U+FFFF. Hex digits are lower case.
void appendQuoted(std::string& out, std::string_view text);

// Whether appendQuoted shows the byte as it is without looking further: printable ASCII but
// the quote and the backslash, most of any text.
inline bool quotedAsItIs(char byte) {
  return byte >= ' ' && byte <= '~' && byte != '"' && byte != '\\';
}

// A path as Windows shows it, single backslashes and all, when every character of it is
// printable and none is a double quote; otherwise quoted as appendQuoted does, so that no
// path can forge a line of a message or hide where it ends. An empty path shows as "".
std::string shownPath(std::string_view path);

}  // namespace trampoline
