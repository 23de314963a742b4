#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace trampoline {

// A folder the system is to tell of changes in: its whole tree (names, sizes and write
// times of everything below it), or only the names of the folders in it (and, with
// `fileNames`, of its files too).
struct watchedFolder {
  std::string path;
  bool wholeTree = true;
  bool fileNames = false;
  bool operator==(const watchedFolder&) const = default;
};

// Armed change notifications; destroying it closes them.
class folderWatch {
 public:
  virtual ~folderWatch() = default;
};

// Held while this program is the one of its name in the user's session.
class sessionClaim {
 public:
  virtual ~sessionClaim() = default;
};

// A program this one started; destroying it lets it run on.
class startedProgram {
 public:
  virtual ~startedProgram() = default;
  // Its exit status once it has ended, waiting at most the time given; nothing while it runs.
  virtual std::optional<uint32_t> awaitEnd(uint64_t timeout_ms) = 0;
};

// What the log is written through; each is one call of the system.
class logFiles {
 public:
  // The file's size; nothing when there is no file yet.
  virtual result<std::optional<uint64_t>> sizeOf(const std::string& path) = 0;
  // Makes the folder; one that is there already is no failure.
  virtual maybeError makeFolder(const std::string& path) = 0;
  // Adds the bytes at the end of the file in one write, making the file when it is missing;
  // the appends of two writers at once never mix within one write.
  virtual maybeError append(const std::string& path, std::string_view bytes) = 0;
  // Renames the file over the other.
  virtual maybeError replace(const std::string& from, const std::string& to) = 0;

 protected:
  ~logFiles() = default;
};

// Why a wait for a change ended.
enum class wake {
  changed,   // something changed in a watched folder
  timedOut,  // the time given passed
  ending,    // the program is asked to end
};

// What a wait for a change brought.
struct changeReport {
  wake why = wake::timedOut;
  // The full paths of what changed: anything in a folder watched with its whole tree, an
  // entry made, removed or renamed in one watched for its names. A path may come more than
  // once.
  std::vector<std::string> paths;
  // More changed than the system could name (its buffer overflowed): look at everything.
  bool lost = false;
};

// What the watcher needs of the system beyond the installer's files.
class watchSystem {
 public:
  // Arms the notifications; with no folder, a wait only waits for its time.
  virtual result<std::unique_ptr<folderWatch>> watch(const std::vector<watchedFolder>& folders) = 0;
  // Waits for a change in a watched folder, at most the time given (nothing: no limit); the
  // changes made in the first `hold_ms` of it are kept and told only then, so that a burst of
  // them is one wake. Changes made while the caller works are kept for the next wait, never
  // lost.
  virtual result<changeReport> awaitChange(folderWatch& armed, std::optional<uint64_t> timeout_ms,
                                           uint64_t hold_ms) = 0;
  // A clock that only moves forward, in milliseconds.
  virtual uint64_t steadyMilliseconds() = 0;
  // The time now, in 100-nanosecond steps since 1601-01-01 UTC.
  virtual uint64_t utcFileTime() = 0;
  virtual bool isFolder(const std::string& path) = 0;
  // The full paths of the programs of the running processes with that file name.
  virtual result<std::vector<std::string>> runningProgramsNamed(std::string_view name) = 0;
  // Claims the name in the user's session; nothing and no error when another process
  // holds it, or, with `awaitHolder`, once the process that holds it has ended.
  virtual result<std::unique_ptr<sessionClaim>> claimSessionName(std::string_view name,
                                                                 bool awaitHolder) = 0;
  // The path this program was started from.
  virtual result<std::string> programPath() = 0;
  // Starts the program with the command line (its own path first), on its own: it is not
  // ended with this one.
  virtual result<std::unique_ptr<startedProgram>> startProgram(const std::string& program,
                                                               const std::string& commandLine) = 0;
  virtual logFiles& logs() = 0;

 protected:
  ~watchSystem() = default;
};

}  // namespace trampoline
