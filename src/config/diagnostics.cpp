/*
 * Compares the exact text, so "00", " 0" and "false" all switch it on.
 */
#include "config/diagnostics.h"

#include "config/variables.h"

namespace trampoline {

bool diagnosticsOn(envLookup& env) {
  std::optional<std::string> value = env.get(diagnosticsVariable);
  return value && !value->empty() && *value != "0";
}

}  // namespace trampoline
