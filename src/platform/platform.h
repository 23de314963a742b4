#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/environment_text.h"
#include "platform/file_reader.h"
#include "platform/policy_values.h"
#include "text/warn.h"

namespace trampoline {

// How waiting for the child ended: its exit code, or why no code could be read.
struct waitOutcome {
  bool exited = false;
  uint32_t exitCode = 0;
  error failure;  // set when !exited; names the call that failed
};

// A started child; owning it owns its process and thread handles. resume() lets a child
// started suspended run and leaves a running one as it is.
class childProcess {
 public:
  virtual ~childProcess() = default;
  virtual uint32_t id() const = 0;
  virtual maybeError resume() = 0;
  virtual void terminate() = 0;
  virtual waitOutcome wait() = 0;
};

// Holds the only handle to a kill-on-close job; release() closes it, which ends
// whatever is still running in the job. Destroying it without release() closes it too.
class killOnCloseJob {
 public:
  virtual ~killOnCloseJob() = default;
  virtual void release() = 0;
};

struct pathStatus {
  bool directory = false;
  uint64_t size = 0;
};

// Everything a run needs of the operating system. Texts are UTF-8 here; the Windows
// implementation converts at its border. The command line and the environment block stay
// UTF-16 so that they reach the child exactly as they came.
class platform : public messageSink, public environmentText {
 public:
  // The running executable's path as the system reports it.
  virtual result<std::string> ownPath() = 0;
  // The path with its links resolved, in plain (not \\?\) form; nothing when it cannot be.
  virtual std::optional<std::string> resolveLinks(const std::string& path) = 0;
  // Status of what the path leads to, links followed.
  virtual result<pathStatus> statusFollowingLinks(const std::string& path) = 0;

  // The file-system operations the guarded read of the configuration file rests on.
  virtual fileReader& files() = 0;
  // The policy values of the machine's and the user's policy key, as they are.
  virtual policyReading policyValues() = 0;

  // The trampoline's own command line exactly as the system holds it.
  virtual std::u16string ownCommandLine() = 0;
  // A fresh listing of the process environment, hidden "=" entries included.
  virtual std::vector<std::u16string> environmentList() = 0;

  // From now on Ctrl+C and Ctrl+Break no longer end the process.
  virtual void ignoreConsoleInterrupts() = 0;
  // A fresh, unnamed job that ends its processes when its handle is closed.
  virtual result<std::unique_ptr<killOnCloseJob>> createKillOnCloseJob() = 0;
  // Starts the program as a member of the job from its creation on; it runs at once.
  virtual result<std::unique_ptr<childProcess>> startInJob(const std::string& program,
                                                           const std::u16string& commandLine,
                                                           const std::u16string& environment,
                                                           killOnCloseJob& job) = 0;
  // Starts the program suspended and in no job of the trampoline's.
  virtual result<std::unique_ptr<childProcess>> startSuspended(
      const std::string& program, const std::u16string& commandLine,
      const std::u16string& environment) = 0;
  // Puts the process into the job; it is opened by its id for this.
  virtual maybeError assignToKillOnCloseJob(killOnCloseJob& job, uint32_t processId) = 0;
};

}  // namespace trampoline
