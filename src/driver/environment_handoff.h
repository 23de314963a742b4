#pragma once

#include "child/environment_view.h"
#include "config/config.h"
#include "http_headers/header_set.h"
#include "text/warn.h"

namespace trampoline {

// Prepares the child's environment for a routed run: the gateway URL, the inherited and
// configured headers merged into `merged`, no inherited first-party flag, then the
// allow-listed assignments; each failed change is reported to out. Answers false when a
// change failed under a closed policy (failClosed): the run must then end with 78, and
// nothing after the failed change was made.
bool handOffEnvironment(messageSink& out, environmentView& env, const config& cfg, bool failClosed,
                        headerSet& merged);

}  // namespace trampoline
