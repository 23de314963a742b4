/*
 * Passes the child's exit code through unchanged, so only the warning tells its own 72 from a
 * failed wait.
 */
#include "child/exit_code.h"

#include "base/exit_status.h"

namespace trampoline {

uint32_t exitCodeFrom(messageSink& out, const waitOutcome& outcome, const std::string& program) {
  if (outcome.exited) return outcome.exitCode;
  warnf(out, "Claude Code exited abnormally at %s: %v", program, outcome.failure);
  return exitOsFile;
}

}  // namespace trampoline
