#include "config/refused_name.h"

#include "config/env_allowlist.h"
#include "http_headers/header_set.h"

namespace trampoline {
namespace {

bool isEnvNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The name as its line's rule trims it, when the line holds its separator and the name is
// nothing but name bytes: then the run of them is all that stands before the separator.
std::string_view nameBeforeSeparator(std::string_view name, bool separated,
                                     bool (*nameByte)(char)) {
  if (!separated) return {};
  for (char c : name) {
    if (!nameByte(c)) return {};
  }
  return name.substr(0, reportedNameBytes);
}

}  // namespace

std::string_view refusedHeaderName(std::string_view value) {
  return nameBeforeSeparator(headerName(value), value.find(':') != std::string_view::npos,
                             isHeaderTokenByte);
}

std::string_view refusedEnvName(std::string_view value) {
  const std::string_view name = envAssignmentName(value);
  if (envAllowed(name)) return name;
  return nameBeforeSeparator(name, value.find('=') != std::string_view::npos, isEnvNameByte);
}

}  // namespace trampoline
