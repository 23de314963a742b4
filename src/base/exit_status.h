#pragma once

#include <cstdint>

namespace trampoline {

// The BSD sysexits values the program ends with when it cannot pass on a child's status.
inline constexpr uint32_t exitConfig = 78;  // EX_CONFIG
inline constexpr uint32_t exitOsFile = 72;  // EX_OSFILE

// What the installer's status and repair end with, so that a detection rule and a
// remediation can share them: done, or nothing to do; something repair puts right (for
// status), or something it could not do and may on a later run (for repair); something only
// an administrator can put right: the gateway.conf or the policy values, or what stands in a
// version directory.
inline constexpr int exitSuccess = 0;
inline constexpr int exitRepairable = 1;
inline constexpr int exitForAdministrator = 78;  // EX_CONFIG

}  // namespace trampoline
