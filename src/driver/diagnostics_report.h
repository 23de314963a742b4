#pragma once

#include <string>

#include "child/environment_view.h"
#include "config/config.h"
#include "config/policy.h"
#include "http_headers/header_set.h"
#include "text/warn.h"

namespace trampoline {

// The five report lines of a routed run with diagnostics on, and after the second the
// policy values in effect when there are any. The OAuth token is shown only by its length;
// no header value is ever written. The first-party flag is said to be cleared only when
// the hand-off removed an inherited one (clearedFirstParty).
void writeDiagnosticsReport(messageSink& out, environmentView& env, const config& cfg,
                            const headerSet& merged, bool clearedFirstParty,
                            const configChoice& choice, const std::string& realPath);

}  // namespace trampoline
