/*
 * Splits an assignment at its first "=" and checks the name before the value. The check takes both
 * sides from the same accessors that callers use, so what it judges is what they read.
 */
#include "config/env_allowlist.h"

#include "config/config.h"
#include "config/value_bytes.h"

namespace trampoline {

bool envAllowed(std::string_view name) {
  for (std::string_view allowed : envAllowlist) {
    if (name == allowed) return true;
  }
  return false;
}

namespace {

// The value's reasons (valueEmpty, valueTooLong, forbiddenByte), positions in the value.
envAssignmentFault envValueFaultOf(std::string_view value) {
  if (value.empty()) return {envFaultKind::valueEmpty, 0};
  // Exactly 256 bytes pass. The length is tested before the bytes, so an overlong value is
  // reported as such even when it also holds a forbidden byte.
  if (value.size() > maxEnvValueBytes) return {envFaultKind::valueTooLong, maxEnvValueBytes};
  if (const size_t at = firstForbiddenByte(value); at != std::string_view::npos) {
    return {envFaultKind::forbiddenByte, at, true};
  }
  return {};
}

}  // namespace

std::string_view envAssignmentName(std::string_view assignment) {
  // Without an "=", find gives npos and substr keeps the whole text, so a bare name still comes
  // back.
  return trim(assignment.substr(0, assignment.find('=')));
}

std::string_view envAssignmentValue(std::string_view assignment) {
  const size_t equals = assignment.find('=');
  return equals == std::string_view::npos ? std::string_view()
                                          : trim(assignment.substr(equals + 1));
}

envAssignmentFault envAssignmentFaultOf(std::string_view assignment) {
  if (assignment.find('=') == std::string_view::npos) return {envFaultKind::noEquals, 0};
  if (!envAllowed(envAssignmentName(assignment))) return {envFaultKind::nameNotAllowed, 0};
  const std::string_view value = envAssignmentValue(assignment);
  // If the value starts at byte 6 and its byte 1 is a space, the position becomes 7.
  envAssignmentFault fault = envValueFaultOf(value);
  // The value is a piece of the assignment, so its offset there is where it starts.
  if (fault.refused() && fault.kind != envFaultKind::valueEmpty)
    fault.position += value.data() - assignment.data();
  return fault;
}

}  // namespace trampoline
