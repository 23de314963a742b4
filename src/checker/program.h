#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/program_system.h"

namespace trampoline::checker {

// The checker's name, a literal so that the help text is built of it at compile time.
#define TRAMPOLINE_CHECKER_NAME "murvo-desktop-gateway-check"
inline constexpr std::string_view programName = TRAMPOLINE_CHECKER_NAME;

// One run of the checker on its arguments (the program's own name not among them); gives the
// exit status.
int runChecker(programSystem& sys, const std::vector<std::string>& arguments);

}  // namespace trampoline::checker
