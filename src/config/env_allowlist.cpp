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

envAssignmentFault envValueFaultOf(std::string_view value) {
  if (value.empty()) return {envFaultKind::valueEmpty, 0};
  if (value.size() > maxEnvValueBytes) return {envFaultKind::valueTooLong, maxEnvValueBytes};
  for (size_t i = 0; i < value.size(); ++i) {
    if (forbiddenValueByte(static_cast<unsigned char>(value[i])))
      return {envFaultKind::forbiddenByte, i};
  }
  return {};
}

bool validEnvValue(std::string_view value) {
  return !envValueFaultOf(value).refused();
}

envAssignmentFault envAssignmentFaultOf(std::string_view assignment) {
  const size_t equals = assignment.find('=');
  if (equals == std::string_view::npos) return {envFaultKind::noEquals, 0};
  if (!envAllowed(trim(assignment.substr(0, equals)))) return {envFaultKind::nameNotAllowed, 0};
  const std::string_view value = trim(assignment.substr(equals + 1));
  envAssignmentFault fault = envValueFaultOf(value);
  // The value is a piece of the assignment, so its offset there is where it starts.
  if (fault.refused() && fault.kind != envFaultKind::valueEmpty)
    fault.position += value.data() - assignment.data();
  return fault;
}

envAssignmentFault config::setEnv(std::string_view assignment) {
  const envAssignmentFault fault = envAssignmentFaultOf(assignment);
  if (fault.refused()) return fault;
  const size_t equals = assignment.find('=');
  const std::string_view name = trim(assignment.substr(0, equals));
  const std::string_view value = trim(assignment.substr(equals + 1));
  for (envVar& held : env) {
    if (held.key == name) {
      held.val = value;
      return {};
    }
  }
  if (env.size() >= maxEnvVars) return {envFaultKind::tooMany, 0};
  env.push_back(envVar{std::string(name), std::string(value)});
  return {};
}

}  // namespace trampoline
