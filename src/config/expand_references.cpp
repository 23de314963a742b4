/*
 * Consumes the text from the left, one pair of percent signs per pass, appending either the value
 * or the untouched reference.
 */
#include "config/expand_references.h"

namespace trampoline {

std::string expandEnvironmentReferences(std::string_view text, envLookup& env) {
  std::string expanded;
  expanded.reserve(text.size());
  while (!text.empty()) {
    const size_t open = text.find('%');
    // With no "%" left, open is reused as npos, since npos + 1 would wrap to 0.
    const size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) {
      expanded.append(text);
      break;
    }
    expanded.append(text.substr(0, open));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const auto value = name.empty() ? std::nullopt : env.get(name);
    if (value) {
      expanded.append(*value);
    } else {
      expanded.append(text.substr(open, close - open + 1));
    }
    text.remove_prefix(close + 1);
  }
  return expanded;
}

}  // namespace trampoline
