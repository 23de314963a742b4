#include "child/launch.h"

#include <utility>

#include "child/command_line.h"
#include "child/environment_block.h"
#include "child/exit_code.h"
#include "driver/diagnostics.h"
#include "driver/exit_status.h"
#include "unicode/utf8.h"

namespace trampoline {

uint32_t spawnAndWait(platform& sys, const childCommand& command, const std::string& program) {
  result<std::unique_ptr<childProcess>> started =
      sys.startSuspended(program, command.commandLine, environmentBlock(sys, command.environment));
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
  } else if (diagnosticsOn(sys)) {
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

uint32_t launchReal(platform& sys, const std::string& program) {
  const std::u16string own_line = sys.ownCommandLine();
  // An empty line names no argument 0: the trampoline's own path stands in for it.
  std::u16string own_path;
  if (own_line.empty()) {
    const result<std::string> own = sys.ownPath();
    if (own.ok()) own_path = utf16FromUtf8(own.value());
  }
  result<std::u16string> line = childCommandLine(own_line, own_path);
  if (!line.ok()) {
    warnf(sys, "could not start Claude Code at %s: %v", program, line.failure());
    return exitOsFile;
  }
  childCommand command;
  command.commandLine = std::move(line.value());
  command.environment = sys.environmentList();
  sys.ignoreConsoleInterrupts();
  return spawnAndWait(sys, command, program);
}

}  // namespace trampoline
