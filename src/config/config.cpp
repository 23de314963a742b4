#include "config/config.h"

#include "config/parse_lines.h"

namespace trampoline {
namespace {

bool trimmedByte(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && trimmedByte(text.front())) text.remove_prefix(1);
  while (!text.empty() && trimmedByte(text.back())) text.remove_suffix(1);
  return text;
}

envAnswer config::setEnv(std::string_view assignment) {
  const envAssignmentFault fault = envAssignmentFaultOf(assignment);
  if (fault.refused()) return {admission::refused, 0, fault};
  const std::string_view name = envAssignmentName(assignment);
  const std::string_view value = envAssignmentValue(assignment);
  for (size_t i = 0; i < env.size(); ++i) {
    if (env[i].key == name) {
      env[i].val = value;
      return {admission::replaced, i, {}};
    }
  }
  if (env.size() >= maxEnvVars) return {admission::refused, 0, {envFaultKind::tooMany, 0}};
  env.push_back(envVar{std::string(name), std::string(value)});
  return {admission::appended, env.size() - 1, {}};
}

void config::parse(std::string_view text, messageSink& out) {
  parseLines<true>(*this, text, &out, [](const configLine&) {});
}

}  // namespace trampoline
