#pragma once

#include <cstdint>

namespace trampoline {

// The BSD sysexits values the program ends with when it cannot pass on a child's status.
inline constexpr uint32_t exitConfig = 78;  // EX_CONFIG
inline constexpr uint32_t exitOsFile = 72;  // EX_OSFILE

}  // namespace trampoline
