#include "config/env_allowlist.h"

namespace trampoline {
namespace {

// Bytes that would let a value escape its quoting where Claude Code passes it on.
bool forbiddenValueByte(unsigned char c) {
  return c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '\\';
}

}  // namespace

bool envAllowed(std::string_view name) {
  for (std::string_view allowed : envAllowlist) {
    if (name == allowed) return true;
  }
  return false;
}

bool validEnvValue(std::string_view value) {
  if (value.empty() || value.size() > maxEnvValueBytes) return false;
  for (char c : value) {
    if (forbiddenValueByte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace trampoline
