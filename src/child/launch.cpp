#include "child/launch.h"

#include <utility>

#include "base/exit_status.h"
#include "child/command_line.h"
#include "child/exit_code.h"

namespace trampoline {
namespace {

uint32_t couldNotStart(platform& sys, const std::string& program, const error& why) {
  warnf(sys, "could not start Claude Code at %s: %v", program, why);
  return exitOsFile;
}

}  // namespace

uint32_t spawnAndWait(platform& sys, const childCommand& command, const std::string& program,
                      bool diagnostics) {
  const std::u16string& line = command.commandLine;
  const std::u16string& environment = command.environment;

  // The job comes first so that the child can be created inside it: then there is no
  // moment at which the child exists outside the job while the trampoline can be ended.
  result<std::unique_ptr<killOnCloseJob>> made = sys.createKillOnCloseJob();
  std::unique_ptr<killOnCloseJob> job;
  maybeError unbound;  // why the child is not bound to a job, when it is not
  if (made.ok()) {
    job = std::move(made.value());
  } else {
    unbound.emplace(made.failure());
  }

  std::unique_ptr<childProcess> child;
  if (job) {
    result<std::unique_ptr<childProcess>> in_job = sys.startInJob(program, line, environment, *job);
    if (in_job.ok()) child = std::move(in_job.value());
  }
  // Without a job, or where the system refuses a start inside it (before Windows 10), the
  // child starts suspended and is bound before its first instruction. A start that fails
  // inside the job and again here fails for a reason of its own, reported as such.
  if (!child) {
    result<std::unique_ptr<childProcess>> started = sys.startSuspended(program, line, environment);
    if (!started.ok()) return couldNotStart(sys, program, started.failure());
    child = std::move(started.value());
    if (job) {
      if (maybeError failed = sys.assignToKillOnCloseJob(*job, child->id())) {
        unbound.emplace(std::move(*failed));
        job.reset();
      }
    }
  }
  if (unbound && diagnostics) {
    warnf(sys, "job binding off (child not tied to trampoline lifetime): %v", *unbound);
  }

  // A child started inside the job runs already, and resuming it changes nothing: one road
  // serves both starts.
  uint32_t status;
  if (maybeError resumed = child->resume()) {
    child->terminate();
    status = couldNotStart(sys, program, *resumed);
  } else {
    status = exitCodeFrom(sys, child->wait(), program);
  }
  // Only now may whatever the child left running in the job be ended.
  if (job) job->release();
  return status;
}

uint32_t launchReal(platform& sys, std::u16string environment, const std::string& program,
                    const std::string& ownPath, bool diagnostics) {
  result<std::u16string> line = childCommandLine(sys.ownCommandLine(), sys.utf16Of(ownPath));
  if (!line.ok()) return couldNotStart(sys, program, line.failure());
  childCommand command;
  command.commandLine = std::move(line.value());
  command.environment = std::move(environment);
  sys.ignoreConsoleInterrupts();
  return spawnAndWait(sys, command, program, diagnostics);
}

}  // namespace trampoline
