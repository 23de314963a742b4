#include "unicode/fold_equal.h"

#include "unicode/properties.h"
#include "unicode/utf8.h"

namespace trampoline {

bool foldEqual(std::string_view a, std::string_view b) {
  return simpleFolded(a) == simpleFolded(b);
}

std::string simpleFolded(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const utf8Char ch = decodeUtf8(text, at);
    appendUtf8(folded, simpleFold(ch.codepoint));
    at += ch.length;
  }
  return folded;
}

}  // namespace trampoline
