#include "unicode/fold_equal.h"

#include "unicode/properties.h"
#include "unicode/utf8.h"

namespace trampoline {

bool foldEqual(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const utf8Char x = decodeUtf8(a, i), y = decodeUtf8(b, j);
    if (x.codepoint != y.codepoint && simpleFold(x.codepoint) != simpleFold(y.codepoint)) {
      return false;
    }
    i += x.length;
    j += y.length;
  }
  return i == a.size() && j == b.size();
}

}  // namespace trampoline
