#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace trampoline {

// Runs the real executable with the trampoline's own arguments, standard handles and
// environment, tied to a kill-on-close job, and gives the status to exit with: the child's
// full 32-bit exit code, or 72 when it cannot be started or waited for.
uint32_t launchReal(platform& sys, const std::string& program);

}  // namespace trampoline
