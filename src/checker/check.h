#pragma once

#include <string_view>

#include "checker/report.h"

namespace trampoline::checker {

// What the trampoline makes of this text of gateway.conf, line by line and as a whole,
// found by its own parser and rules, under the policy values of choice (none by default);
// inherited is the ANTHROPIC_CUSTOM_HEADERS of the environment a run would have, whose lines
// a routed run merges before the configured ones. The report points into the text, which
// must outlive it.
report checkText(std::string_view text, const configChoice& choice = configChoice(),
                 std::string_view inherited = {});

// What the trampoline makes of a gateway.conf it could not read for readError, under the
// policy values of choice: no route, and refused only by the policy.
report checkUnread(const configChoice& choice, const std::string& readError);

}  // namespace trampoline::checker
