#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace trampoline {

// The status to exit with once the wait for the child has ended: its exit code, all 32 bits
// and never negative, or 72 with a line naming the program when no code could be read.
uint32_t exitCodeFrom(messageSink& out, const waitOutcome& outcome, const std::string& program);

}  // namespace trampoline
