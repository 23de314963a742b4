#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_reader.h"

namespace trampoline::repair {

// A watcher whose program file is replaced (an upgrade puts a new build at its path and
// sets the running one aside) starts the new program, which waits for this one to end and
// takes its place in the session.

// The file at the program's path at one look.
struct programLook {
  fileIdentity identity;
  uint64_t size = 0;
  uint64_t lastWriteTime = 0;
  bool operator==(const programLook&) const = default;
};

// What the watcher remembers of its program file.
struct programFileMemory {
  std::optional<fileIdentity> startedFrom;  // the file at its path when it started
  std::optional<fileIdentity> declined;     // a new program from this file ended at once
  std::optional<programLook> lastSeen;      // another file, at the look before
  uint64_t unchangedSince = 0;
  uint64_t retryAt = 0;  // after a start that failed
  uint64_t retryDelay = 0;
};

struct handOverVerdict {
  bool start = false;              // start the program at its path now
  std::optional<uint64_t> lookAt;  // when to look again without being woken
};

// Whether to hand over, the file at the program's path being `now` (nothing when no file is
// there or it cannot be asked, as between the old file set aside and the new one put in
// place) at `nowMs`. Only another file than the one it started from is a reason to, and
// only once it has kept its size and last-write time over the quiet period: the installer
// that puts it there may still be writing it.
handOverVerdict judgeProgramFile(programFileMemory& memory, const std::optional<programLook>& now,
                                 uint64_t nowMs, uint64_t quietMs);

// How a start of the new program went.
enum class successorStart {
  running,     // it waits for this one to end: this one ends
  failed,      // it could not be started (its file not yet complete, say): tried again later
  endedAtOnce  // it ended by itself: not started again until the file at the path changes
};
void startedSuccessor(programFileMemory& memory, const fileIdentity& file, successorStart how,
                      uint64_t nowMs, uint64_t firstRetryMs, uint64_t lastRetryMs);

// The command line that gives a program exactly these arguments, its own path first, as
// the C runtime and CommandLineToArgvW split it.
std::string commandLineOf(const std::vector<std::string>& arguments);

}  // namespace trampoline::repair
