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

}  // namespace trampoline
