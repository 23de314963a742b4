/*
 * Writes text and paths so that they can be shown inside a one-line message. appendQuoted scans
 * for characters that need an escape and copies the stretches between them whole. The two path
 * functions first ask pathShowsAsItIs and fall back to appendQuoted when it says no, which also
 * doubles the backslashes.
 */
#include "text/quote.h"

#include "text/properties.h"
#include "text/utf8.h"

namespace trampoline {
namespace {

// Writes exactly the given number of digits, highest first and padded with zeros: 10 in 4 digits
// gives "000a".
void appendHex(std::string& out, uint32_t value, int digits) {
  constexpr char hex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out.push_back(hex[value >> shift & 0xF]);
}

// The one-letter escape of an ASCII control or a quoting character, or 0.
char shortEscape(char32_t c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\v':
      return 'v';
    default:
      return 0;
  }
}

}  // namespace

void appendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  // Characters shown as they are go in together: the run since the last escape.
  size_t run = 0;
  for (size_t at = 0; at < text.size();) {
    if (quotedAsItIs(text[at])) {  // needs no decoding
      ++at;
      continue;
    }
    const utf8Char ch = decodeUtf8(text, at);
    const size_t next = at + ch.length;
    const char letter = ch.valid ? shortEscape(ch.codepoint) : 0;
    // Shown as it is (no control is printable).
    if (ch.valid && letter == 0 && isPrintable(ch.codepoint)) {
      at = next;
      continue;
    }
    // Flush the run before the escape; at still points at the character being escaped.
    out.append(text.data() + run, at - run);
    if (letter != 0) {
      out.push_back('\\');
      out.push_back(letter);
    } else if (!ch.valid || ch.codepoint < 0x20 || ch.codepoint == 0x7F) {
      out.append("\\x");
      appendHex(out, static_cast<uint8_t>(text[at]), 2);
    } else if (ch.codepoint <= 0xFFFF) {
      out.append("\\u");
      appendHex(out, ch.codepoint, 4);
    } else {
      out.append("\\U");
      appendHex(out, ch.codepoint, 8);
    }
    at = run = next;
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

bool pathShowsAsItIs(std::string_view path) {
  bool plain = !path.empty();
  // Stops at the first character that rules the path out; an empty path never enters the loop.
  for (size_t at = 0; plain && at < path.size();) {
    const utf8Char ch = decodeUtf8(path, at);
    plain = ch.valid && ch.codepoint != '"' && isPrintable(ch.codepoint);
    at += ch.length;
  }
  return plain;
}

std::string shownPath(std::string_view path) {
  if (pathShowsAsItIs(path)) return std::string(path);
  std::string quoted;
  appendQuoted(quoted, path);
  return quoted;
}

void appendQuotedPath(std::string& out, std::string_view path) {
  // C:\new keeps its single backslash here, while a path holding a line break is escaped as a
  // whole.
  if (!pathShowsAsItIs(path)) {
    appendQuoted(out, path);
    return;
  }
  out.push_back('"');
  out.append(path);
  out.push_back('"');
}

}  // namespace trampoline
