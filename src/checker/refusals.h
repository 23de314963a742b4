#pragma once

#include <string_view>

#include "checker/report.h"
#include "config/env_allowlist.h"
#include "headers/header_set.h"

namespace trampoline::checker {

// The reason a refused "header" or "env" line gives, told in words. value is the line's
// value as the parser offered it, offset its place in the line; the only part of it ever
// named is the one character or byte to blame, by its number.
refusal describe(headerLineFault fault, std::string_view value, size_t offset);
refusal describe(envAssignmentFault fault, std::string_view value, size_t offset);

}  // namespace trampoline::checker
