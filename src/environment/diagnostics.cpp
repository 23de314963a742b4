/*
 * Answers whether diagnostics are on; only the exact text "0" is special, so "00" counts as on.
 */
#include "environment/diagnostics.h"

#include "environment/variables.h"

namespace trampoline {

bool diagnosticsOn(envLookup& env) {
  std::optional<std::string> value = env.get(diagnosticsVariable);
  return value && !value->empty() && *value != "0";
}

}  // namespace trampoline
