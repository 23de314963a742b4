#include "child/launch.h"

#include <utility>

#include "child/command_line.h"
#include "child/exit_code.h"
#include "driver/exit_status.h"

namespace trampoline {

uint32_t spawnAndWait(platform& sys, const childCommand& command, const std::string& program,
                      bool diagnostics) {
  result<std::unique_ptr<childProcess>> started =
      sys.startSuspended(program, joinCommandLine(command.arguments), command.environment);
  if (!started.ok()) {
    warnf(sys, "could not start Claude Code at %s: %v", program, started.failure());
    return exitOsFile;
  }
  std::unique_ptr<childProcess> child = std::move(started.value());

  // The child has not run yet, so nothing it starts can escape the job.
  result<std::unique_ptr<jobRelease>> bound = sys.assignToKillOnCloseJob(child->id());
  std::unique_ptr<jobRelease> job;
  if (bound.ok()) {
    job = std::move(bound.value());
  } else if (diagnostics) {
    warnf(sys, "job binding off (child not tied to trampoline lifetime): %v", bound.failure());
  }

  uint32_t status;
  if (maybeError resumed = child->resume()) {
    child->terminate();
    warnf(sys, "could not start Claude Code at %s: %v", program, *resumed);
    status = exitOsFile;
  } else {
    status = exitCodeFrom(sys, child->wait(), program);
  }
  // Only now may whatever the child left running in the job be ended.
  if (job) job->release();
  return status;
}

uint32_t launchReal(platform& sys, std::u16string environment, const std::string& program,
                    bool diagnostics) {
  childCommand command;
  // The platform's list starts with the trampoline's own argument 0, which the child gets.
  command.arguments = sys.ownArguments();
  command.environment = std::move(environment);
  sys.ignoreConsoleInterrupts();
  return spawnAndWait(sys, command, program, diagnostics);
}

}  // namespace trampoline
