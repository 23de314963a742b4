#include "unicode/fold_equal.h"

#include "unicode/properties.h"
#include "unicode/utf8.h"

namespace trampoline {

bool foldEqual(std::string_view a, std::string_view b) {
  std::string folded_a, folded_b;
  appendSimpleFolded(folded_a, a);
  appendSimpleFolded(folded_b, b);
  return folded_a == folded_b;
}

void appendSimpleFolded(std::string& out, std::string_view text) {
  // Room for the longest outcome, three bytes for each byte: an invalid byte becomes the
  // three bytes of U+FFFD, ASCII stays ASCII, and no character takes more than four bytes.
  size_t end = out.size();
  out.resize(end + 3 * text.size());
  for (size_t at = 0; at < text.size();) {
    const utf8Char ch = decodeUtf8(text, at);
    end += encodeUtf8(simpleFold(ch.codepoint), &out[end]);
    at += ch.length;
  }
  out.resize(end);
}

}  // namespace trampoline
