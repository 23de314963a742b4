#include "config/refused_name.h"

#include <algorithm>

#include "config/env_allowlist.h"
#include "http_headers/header_set.h"

namespace trampoline {
namespace {

bool isEnvNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// The name as the line's own rule trims it: a header's of White_Space, an env's of space, tab
// and CR. Shown when the line holds its separator and the name is nothing but name bytes:
// then the run of them is all that stands before the separator.
std::string_view refusedName(std::string_view value, char separator) {
  const bool header = separator == ':';
  const std::string_view name = header ? headerName(value) : envAssignmentName(value);
  if (!header && envAllowed(name)) return name;
  if (value.find(separator) == std::string_view::npos) return {};
  for (char c : name) {
    if (!(header ? isHeaderTokenByte(c) : isEnvNameByte(c))) return {};
  }
  return {name.data(), std::min(name.size(), reportedNameBytes)};
}

}  // namespace trampoline
