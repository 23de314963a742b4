#pragma once

namespace trampoline {

// The BSD sysexits statuses every program of the project ends with, named once: the
// trampoline when it cannot pass on a child's status, the installer, the watcher and the
// checker for what stopped them.
inline constexpr int exitUsage = 64;     // EX_USAGE: a bad command line
inline constexpr int exitNoInput = 66;   // EX_NOINPUT: an input that is not there or cannot be read
inline constexpr int exitSoftware = 70;  // EX_SOFTWARE: a fault of the program itself
inline constexpr int exitOsFile = 72;    // EX_OSFILE: a system file missing or unusable
inline constexpr int exitIoError = 74;   // EX_IOERR: output that could not be written
inline constexpr int exitConfig = 78;    // EX_CONFIG: the configuration stops the run

// What the installer's status and repair end with, so that a detection rule and a
// remediation can share them: done, or nothing to do; something repair puts right (for
// status), or something it could not do and may on a later run (for repair); something only
// an administrator can put right: the gateway.conf or the policy values, or what stands in a
// version directory.
inline constexpr int exitSuccess = 0;
inline constexpr int exitRepairable = 1;
inline constexpr int exitForAdministrator = 78;  // EX_CONFIG

}  // namespace trampoline
