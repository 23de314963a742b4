#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace trampoline {

// One whole run, from finding the real executable to the child's status. The caller ends
// the process with the status returned; nothing else is left to do by then.
uint32_t runTrampoline(platform& sys);

}  // namespace trampoline
