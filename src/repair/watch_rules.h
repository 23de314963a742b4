#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/authenticode.h"
#include "installer/classify.h"
#include "platform/repair_system.h"

namespace trampoline::repair {

// How long a claude.exe must stay the same size and last-write time before it is judged
// complete; and how long a failed repair waits at first.
struct watchTiming {
  uint64_t quietMs = 400;
  uint64_t firstRetryMs = 10'000;
  uint64_t lastRetryMs = 15 * 60'000;
  // How long a new program started to take this watcher's place may take to end by itself
  // (a build that refuses to run here) before it is taken to be waiting for its place.
  uint64_t handOverMs = 1000;
};

// One look at a claude.exe in a version directory.
struct downloadLook {
  uint64_t size = 0;
  uint64_t lastWriteTime = 0;
  bool writerKeepsOut = false;        // a writer holds it and lets no look in
  std::optional<uint64_t> wholeSize;  // where its image ends by its headers, when it has them
  bool hasSignature = false;          // its headers name a certificate table
};

// One look at a version directory: its state, and its claude.exe when there is one.
struct directoryLook {
  installer::versionState state = installer::versionState::foreign;
  std::optional<downloadLook> claude;
};

// What proved, or failed to prove, a claude.exe complete, and the bytes it was taken of.
struct provenLook {
  downloadLook of;
  image::proof found;
};

// What the watcher remembers of a version directory between two looks at it.
struct directoryMemory {
  std::optional<downloadLook> lastSeen;  // claude.exe at the look before
  uint64_t unchangedSince = 0;
  bool waitTold = false;            // the log already says it waits for this claude.exe
  bool stallTold = false;           // ... or that it stopped changing before it was complete
  std::optional<provenLook> proof;  // of claude.exe as it was last seen
  // The state the installer was last run on and left it in; it is run again only when the
  // directory is found in another one.
  std::optional<installer::versionState> settledAt;
  uint64_t retryAt = 0;  // after a failed repair
  uint64_t retryDelay = 0;
};

enum class move {
  none,    // routed, left as the installer last left it, or waiting until claude.exe changes
  wait,    // claude.exe may still be written: look again at lookAt
  prove,   // read claude.exe to prove it is the file its signature states, then judge again
  repair,  // run the installer on it now
};

// What the log is to say of a verdict, once for each claude.exe.
enum class notice {
  nothing,
  stillWritten,  // the first wait for a claude.exe: routed once it is complete
  stalled,       // it stopped changing cut short or held by a writer: until it changes
  notProven,     // quiet and whole by its headers, but not the file its signature states
  proven,        // repaired: its signature's digest is the digest of the file
  quietAlone,    // repaired: it has no signature, so completeness was judged by quiet alone
};

struct verdict {
  move what = move::none;
  uint64_t lookAt = 0;  // for wait (and a failed repair's retry)
  notice tell = notice::nothing;
};

// A claude.exe is arriving while a writer keeps looks out, while it is shorter than its own
// headers say, or while it is Claude Code without the trampoline: a state the installer would
// route. Only what is arriving waits for completeness.
bool mayBeArriving(const directoryLook& look);

// What to do with a version directory seen at `now`; updates what is remembered of it.
verdict judge(directoryMemory& memory, const directoryLook& look, uint64_t now,
              const watchTiming& timing);

// Keeps what a read of claude.exe proved, taken of the bytes `of` (its size and last-write
// time after the read), for the next judge().
void proved(directoryMemory& memory, const downloadLook& of, const image::proof& found);

// Whether the directory is left as a run of the installer left it until it changes: routed,
// or refused for what it holds (broken, foreign, a newer build kept). A write that failed (a
// held file, another installer, a lock in the way) leaves any other state, and is tried again.
bool settles(installer::versionState after, bool writeFailed);

// What is remembered once the installer has run: a state that settles is left so until it
// changes; any other is tried again later, each time twice as late, up to the last delay.
void repaired(directoryMemory& memory, installer::versionState after, bool writeFailed,
              uint64_t now, const watchTiming& timing);

// A folder of version directories as the last full look found it: a version directory
// itself, or the folder that holds them.
struct folderShape {
  std::string path;
  bool isVersionDirectory = false;
};

// What the changes the system named ask for.
struct changeWork {
  std::vector<std::string> directories;  // to look at, each once, in name order
  // A change outside every folder of version directories (where one may appear), or one that
  // makes such a folder a version directory itself: take the folders anew and look at all.
  bool everything = false;
};

// Where each changed path lies: the version directory it is in (for a folder that holds them,
// the one named by its first step below the folder; for a folder that is one, the folder).
changeWork whereChanged(const std::vector<folderShape>& folders,
                        const std::vector<std::string>& paths);

// When each version directory is to be looked at next: at the time its last look asked for,
// and, once the system tells of a change in it, at once but no sooner than a quiet period
// after its last look, so that however many changes a download makes, its file is looked at
// no more often than once per quiet period.
class lookSchedule {
 public:
  explicit lookSchedule(uint64_t quietMs) : quietMs_(quietMs) {}
  // A look at `now`, and when the next one is asked for (nothing: only after a change).
  void looked(const std::string& dir, uint64_t now, std::optional<uint64_t> next);
  void changed(const std::string& dir, uint64_t now);
  void forget(const std::string& dir);
  void clear() { entries_.clear(); }
  // The directories whose look is due at `now`, in name order.
  std::vector<std::string> due(uint64_t now) const;
  // The earliest look asked for.
  std::optional<uint64_t> next() const;

 private:
  struct entry {
    std::optional<uint64_t> lastLook;
    std::optional<uint64_t> at;
  };
  uint64_t quietMs_;
  std::map<std::string, entry> entries_;
};

// The folders to watch: each folder of version directories that exists, with its whole
// tree; for one that does not exist yet, the names in the nearest folder above it that does;
// and the names in each awaited folder (where a folder of version directories may appear).
// `exists` says of a path whether it is a directory now. A folder with nothing above it that
// exists is left out.
template <class existsFunction>
std::vector<watchedFolder> watchPlan(const std::vector<std::string>& folders,
                                     const std::vector<std::string>& awaited,
                                     existsFunction exists);

std::string parentFolder(const std::string& path);

template <class existsFunction>
std::vector<watchedFolder> watchPlan(const std::vector<std::string>& folders,
                                     const std::vector<std::string>& awaited,
                                     existsFunction exists) {
  std::vector<watchedFolder> plan;
  const auto add = [&plan](watchedFolder folder) {
    for (const watchedFolder& there : plan) {
      if (there == folder) return;
    }
    plan.push_back(std::move(folder));
  };
  const auto await = [&](const std::string& folder) {
    for (std::string above = folder; !above.empty(); above = parentFolder(above)) {
      if (exists(above)) {
        add({above, false});
        return;
      }
    }
  };
  for (const std::string& folder : folders) {
    if (exists(folder)) {
      add({folder, true});
    } else {
      await(parentFolder(folder));
    }
  }
  for (const std::string& folder : awaited) await(folder);
  return plan;
}

}  // namespace trampoline::repair
