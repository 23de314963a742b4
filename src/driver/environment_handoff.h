#pragma once

#include "child/environment_view.h"
#include "config/config.h"
#include "http_headers/header_set.h"
#include "text/warn.h"

namespace trampoline {

// What the hand-off did, for the diagnostics report.
struct handedOver {
  headerSet merged;                // the inherited and configured header lines
  bool clearedFirstParty = false;  // an inherited first-party flag was removed
};

// Prepares the child's environment for a routed run: the gateway URL, the inherited and
// configured headers merged into `done.merged`, no inherited first-party flag, then the
// allow-listed assignments; each failed change is reported to out. Answers false when a
// change failed under a closed policy (failClosed): the run must then end with 78, and
// nothing after the failed change was made.
bool handOffEnvironment(messageSink& out, environmentView& env, const config& cfg, bool failClosed,
                        handedOver& done);

}  // namespace trampoline
