#pragma once

#include "child/environment_view.h"
#include "config/start_judgement.h"
#include "text/warn.h"

namespace trampoline {

// Prepares the child's environment for a run judged routed: the gateway URL, the merged
// headers, no inherited first-party flag, then the allow-listed assignments; each failed
// change is reported to out. clearedFirstParty tells whether an inherited first-party flag
// was removed. Answers false when a change failed under a closed policy: the run must then
// end with 78, and nothing after the failed change was made.
bool handOffEnvironment(messageSink& out, environmentView& env, const startJudgement& judged,
                        bool& clearedFirstParty);

}  // namespace trampoline
