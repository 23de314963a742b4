#include "child/launch.h"

#include <utility>

#include "base/exit_status.h"
#include "child/command_line.h"
#include "child/exit_code.h"

namespace trampoline {

uint32_t spawnAndWait(platform& sys, const childCommand& command, const std::string& program,
                      bool diagnostics) {
  result<std::unique_ptr<childProcess>> started =
      sys.startSuspended(program, command.commandLine, command.environment);
  if (!started.ok()) {
    warnf(sys, "could not start Claude Code at %s: %v", program, started.failure());
    return exitOsFile;
  }
  std::unique_ptr<childProcess> child = std::move(started.value());

  // The child has not run yet, so nothing it starts can escape the job.
  result<std::unique_ptr<killOnCloseJob>> bound = sys.assignToKillOnCloseJob(child->id());
  std::unique_ptr<killOnCloseJob> job;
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
  const std::u16string own_line = sys.ownCommandLine();
  // An empty line names no argument 0: the trampoline's own path stands in for it.
  std::u16string own_path;
  if (own_line.empty()) {
    const result<std::string> own = sys.ownPath();
    if (own.ok()) own_path = sys.utf16Of(own.value());
  }
  result<std::u16string> line = childCommandLine(own_line, own_path);
  if (!line.ok()) {
    warnf(sys, "could not start Claude Code at %s: %v", program, line.failure());
    return exitOsFile;
  }
  childCommand command;
  command.commandLine = std::move(line.value());
  command.environment = std::move(environment);
  sys.ignoreConsoleInterrupts();
  return spawnAndWait(sys, command, program, diagnostics);
}

}  // namespace trampoline
