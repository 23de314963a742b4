#pragma once

#include "base/exit_status.h"
#include "checker/findings.h"
#include "checker/report.h"

namespace trampoline::checker {

// The exit statuses, as --help and docs/CHECKER.md tell them.
inline constexpr int statusClean = 0;          // routed, and nothing found
inline constexpr int statusFailed = 1;         // a run would start unrouted, or an error was found
inline constexpr int statusWarned = 2;         // routed, with warnings only
inline constexpr int statusUsage = exitUsage;  // a bad command line
inline constexpr int statusUnreadable = exitNoInput;   // the file cannot be read
inline constexpr int statusWriteFailed = exitIoError;  // the report could not be written
inline constexpr int statusRefused = exitConfig;       // a run would refuse to start

// The status of one file's check.
int exitStatus(const source& from, const report& r, const findingList& found);

// Of the statuses of two files checked in one call, the one to end with: the worse, in the
// order 0, 2, 1, 66, 78 (a run that is not started at all is the worst a file can cause).
int worseStatus(int a, int b);

}  // namespace trampoline::checker
