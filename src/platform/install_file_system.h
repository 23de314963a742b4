#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace trampoline {

// One entry of a directory listing, a link at it not followed.
struct directoryEntry {
  std::string name;
  uint32_t attributes = 0;
};

// Why a change of the file system failed, as far as the installer acts on it.
enum class writeFault {
  none,
  inUse,   // a running program or an open handle holds the file (sharing or access refused)
  exists,  // the target is there and was not to be replaced
  other,
};

struct writeOutcome {
  writeFault fault = writeFault::none;
  error failure;  // the system's message, set when fault != none
  bool ok() const { return fault == writeFault::none; }
};

// Held while the installer works in one directory; destroying it lets the next one in.
class directoryLock {
 public:
  virtual ~directoryLock() = default;
};

// The changes the installer makes, and the listing it takes. Each is one system call or a
// fixed short series of them; every decision about them is the installer's.
class installFileSystem {
 public:
  // The entries of the directory, "." and ".." left out.
  virtual result<std::vector<directoryEntry>> listDirectory(const std::string& path) = 0;
  // Takes the directory's lock file, which the system removes when its holder ends in any
  // way. Nothing and no error: another installer holds it.
  virtual result<std::unique_ptr<directoryLock>> lockDirectory(const std::string& path) = 0;
  // Writes the bytes to a new file at the path, where nothing may be yet, and flushes them
  // to the disk before it returns.
  virtual writeOutcome writeFlushed(const std::string& path, std::string_view bytes) = 0;
  // Renames, written through to the disk before it returns; the target is replaced only
  // when asked to be.
  virtual writeOutcome rename(const std::string& from, const std::string& to, bool replace) = 0;
  // Removes the file; one that is not there is no failure.
  virtual writeOutcome remove(const std::string& path) = 0;

 protected:
  ~installFileSystem() = default;
};

}  // namespace trampoline
