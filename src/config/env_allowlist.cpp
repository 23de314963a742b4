#include "config/env_allowlist.h"

#include "config/config.h"

namespace trampoline {
namespace {

bool trimmedByte(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// Bytes that would let a value escape its quoting where Claude Code passes it on.
bool forbiddenValueByte(unsigned char c) {
  return c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '\\';
}

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && trimmedByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmedByte(text.back())) text.remove_suffix(1);
  return text;
}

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

bool config::setEnv(std::string_view assignment) {
  const size_t equals = assignment.find('=');
  if (equals == std::string_view::npos || equals == 0) return false;
  const std::string_view name = trim(assignment.substr(0, equals));
  const std::string_view value = trim(assignment.substr(equals + 1));
  if (!envAllowed(name) || !validEnvValue(value)) return false;
  for (envVar& held : env) {
    if (held.key == name) {
      held.val = value;
      return true;
    }
  }
  if (env.size() >= maxEnvVars) return false;
  env.push_back(envVar{std::string(name), std::string(value)});
  return true;
}

}  // namespace trampoline
