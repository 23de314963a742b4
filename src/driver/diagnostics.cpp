/*
 * Reads the diagnostics switch: unset, empty or exactly "0" is off, so "false" turns it on.
 */
#include "driver/diagnostics.h"

namespace trampoline {

bool diagnosticsOn(envLookup& env) {
  std::optional<std::string> value = env.get("CLAUDE_DESKTOP_ENV_DIAGNOSTICS");
  return value && !value->empty() && *value != "0";
}

}  // namespace trampoline
