#include "text/json_string.h"

#include <cstdint>
#include <cstring>

#include "text/utf8.h"

namespace trampoline {
namespace {

// Whether any of the eight bytes needs more than copying into a JSON string: a control byte,
// DEL, a quote, a backslash, or a byte of 0x80 or above (which must be valid UTF-8).
bool anyNeedsLook(uint64_t bytes) {
  constexpr uint64_t ones = ~uint64_t{0} / 255;
  constexpr uint64_t high = ones * 0x80;
  const auto hasZeroByte = [&](uint64_t v) { return (v - ones) & ~v & high; };
  return ((bytes - ones * 0x20) & ~bytes & high) != 0 ||  // below 0x20
         (bytes & high) != 0 ||                           // 0x80 and above
         hasZeroByte(bytes ^ (ones * '"')) != 0 || hasZeroByte(bytes ^ (ones * '\\')) != 0 ||
         hasZeroByte(bytes ^ (ones * 0x7F)) != 0;
}

}  // namespace

// Runs of bytes that need no escape are copied whole, eight bytes looked at at once, since
// nearly all text is such a run.
void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  size_t plain = 0;  // where the run of bytes not yet copied begins
  for (size_t i = 0; i < text.size();) {
    if (text.size() - i >= 8) {
      uint64_t bytes;
      std::memcpy(&bytes, text.data() + i, 8);
      if (!anyNeedsLook(bytes)) {
        i += 8;
        continue;
      }
    }
    const uint8_t byte = static_cast<uint8_t>(text[i]);
    if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
      ++i;
      continue;
    }
    const utf8Char c = decodeUtf8(text, i);
    if (c.valid && c.codepoint >= 0x80) {
      i += c.length;
      continue;
    }
    out.append(text.data() + plain, i - plain);
    if (!c.valid) {
      out += "\\ufffd";
    } else if (c.codepoint == '"' || c.codepoint == '\\') {
      out += '\\';
      out += static_cast<char>(c.codepoint);
    } else {
      out += "\\u00";
      out += "0123456789ABCDEF"[c.codepoint >> 4];
      out += "0123456789ABCDEF"[c.codepoint & 0xF];
    }
    i += c.length;
    plain = i;
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

}  // namespace trampoline
