#pragma once

#include "platform/env_lookup.h"

namespace trampoline {

// The diagnostics switch: on for any value of CLAUDE_DESKTOP_ENV_DIAGNOSTICS but the
// empty text and exactly "0". Reads the variable anew on every call.
bool diagnosticsOn(envLookup& env);

}  // namespace trampoline
