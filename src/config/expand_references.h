#pragma once

#include <string>
#include <string_view>

#include "platform/env_lookup.h"

namespace trampoline {

// The text with each %NAME% replaced by that variable's value, as Windows expands a
// REG_EXPAND_SZ value or ExpandEnvironmentStrings does, so that a path written by a group
// policy or an administrator reads here as it reads everywhere else on the machine:
// - a reference to a variable that is not set, and an empty one ("%%"), stay as written,
//   both percent signs included, and the scan goes on after the closing one;
// - a lone "%" with no closing one stays as written, with the rest of the text;
// - a value is put in as it stands: a reference inside it is not expanded again.
std::string expandEnvironmentReferences(std::string_view text, envLookup& env);

}  // namespace trampoline
