#include "text/fold_equal.h"

#include "text/properties.h"
#include "text/utf8.h"

namespace trampoline {

bool foldEqual(std::string_view a, std::string_view b) {
  std::string folded_a, folded_b;
  appendSimpleFolded(folded_a, a);
  appendSimpleFolded(folded_b, b);
  return folded_a == folded_b;
}

void appendSimpleFolded(std::string& out, std::string_view text) {
  // Gathered in a small buffer, so that the text grows once per buffer, not per character.
  char chunk[64];
  size_t filled = 0;
  for (size_t at = 0; at < text.size();) {
    if (filled > sizeof chunk - maxUtf8Length) {
      out.append(chunk, filled);
      filled = 0;
    }
    const uint8_t byte = static_cast<uint8_t>(text[at]);
    if (byte < 0x80) {
      chunk[filled++] = static_cast<char>(simpleFold(byte));  // ASCII folds within ASCII
      ++at;
      continue;
    }
    const utf8Char ch = decodeMultibyteUtf8(text, at);
    filled += encodeUtf8(simpleFold(ch.codepoint), chunk + filled);
    at += ch.length;
  }
  out.append(chunk, filled);
}

}  // namespace trampoline
