#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trampoline::testing {

// Every text of up to `longest` code units drawn from `units`, the empty text included:
// the arguments and program names the command-line round trips are checked on.
inline std::vector<std::u16string> generatedArguments(std::u16string_view units, size_t longest) {
  std::vector<std::u16string> all{u""};
  for (size_t begin = 0, length = 1; length <= longest; ++length) {
    const size_t end = all.size();
    for (size_t i = begin; i < end; ++i) {
      for (const char16_t unit : units) all.push_back(all[i] + unit);
    }
    begin = end;
  }
  return all;
}

}  // namespace trampoline::testing
