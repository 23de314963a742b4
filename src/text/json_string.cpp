#include "text/json_string.h"

#include "text/utf8.h"

namespace trampoline {

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const utf8Char c = decodeUtf8(text, i);
    const std::string_view bytes = text.substr(i, c.length);
    i += c.length;
    if (!c.valid) {
      out += "\\ufffd";
    } else if (c.codepoint == '"' || c.codepoint == '\\') {
      out += '\\';
      out += static_cast<char>(c.codepoint);
    } else if (c.codepoint < 0x20 || c.codepoint == 0x7F) {
      out += "\\u00";
      out += "0123456789ABCDEF"[c.codepoint >> 4];
      out += "0123456789ABCDEF"[c.codepoint & 0xF];
    } else {
      out += bytes;
    }
  }
  out += '"';
}

}  // namespace trampoline
