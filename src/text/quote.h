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

// Whether a path can be shown as Windows shows it, single backslashes and all: it is not
// empty, every character of it is printable and none is a double quote.
bool pathShowsAsItIs(std::string_view path);

// A path as Windows shows it when pathShowsAsItIs; otherwise quoted as appendQuoted does, so
// that no path can forge a line of a message or hide where it ends. An empty path shows as "".
std::string shownPath(std::string_view path);

// Appends the path in double quotes, as a report quotes its names, with its backslashes
// single when pathShowsAsItIs; otherwise as appendQuoted does.
void appendQuotedPath(std::string& out, std::string_view path);

}  // namespace trampoline
