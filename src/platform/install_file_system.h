#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/file_reader.h"

namespace trampoline {

// One entry of a directory listing, a link at it not followed.
struct directoryEntry {
  std::string name;
  uint32_t attributes = 0;
};

// What stands at a name, taken through one handle opened on the entry itself.
struct identifiedEntry {
  fileIdentity identity;
  // A reparse point, or a handle that reaches a file under another name: a link that the
  // system shows as a plain file (as Wine shows a Unix one) and that a change through the
  // handle would follow.
  bool link = false;
  bool otherNames = false;  // the file has another name as well: a hard link
};

// Why a change of the file system failed, as far as the installer acts on it.
enum class writeFault {
  none,
  inUse,      // a running program or an open handle holds the file (sharing or access refused)
  exists,     // the target is there and was not to be replaced
  otherFile,  // what stands at the name is not the file the change was meant for: left alone
  other,
};

struct writeOutcome {
  writeFault fault = writeFault::none;
  error failure;  // the system's message, set when fault != none
  bool ok() const { return fault == writeFault::none; }
};

// A new file written, or why not.
struct writtenFile {
  writeOutcome outcome;
  fileIdentity identity;  // the new file's, once it is written
};

// A file opened only to be looked at: it shares reading, writing and deleting with everyone,
// so that it is never in the way of a program that writes, renames or removes the file.
// Destroying it closes it.
class lookedFile {
 public:
  virtual ~lookedFile() = default;
  // Its size and last-write time as they are now.
  virtual result<fileStatus> contentStatus() = 0;
  // Up to `size` bytes from the offset: fewer only where the file ends.
  virtual result<std::string> readAt(uint64_t offset, size_t size) = 0;
};

// Held while the installer works in one directory; destroying it lets the next one in.
class directoryLock {
 public:
  virtual ~directoryLock() = default;
};

// What came of taking a directory's lock: the lock, or why there is none.
struct lockOutcome {
  std::unique_ptr<directoryLock> lock;
  bool busy = false;        // another installer holds it
  bool obstructed = false;  // something else is at its name, never opened as the lock
};

// The changes the installer makes, and the listing it takes. Each is one system call or a
// fixed short series of them; every decision about them is the installer's. Whatever is
// removed, renamed or renamed over is named by its identity as well as its path, and is
// touched only while the entry at the path is that very file and no link.
class installFileSystem {
 public:
  // The entries of the directory, "." and ".." left out.
  virtual result<std::vector<directoryEntry>> listDirectory(const std::string& path) = 0;
  // What stands at the path, a link never followed; nothing when nothing is there.
  virtual result<std::optional<identifiedEntry>> identify(const std::string& path) = 0;
  // Opens the file at the path to be looked at, sharing everything. No file and no error: a
  // writer holds it and lets no reader in.
  virtual result<std::unique_ptr<lookedFile>> openToLook(const std::string& path) = 0;
  // Makes the directory's lock file, new, holding `content` flushed to the disk, which the
  // system removes when its holder ends in any way. Whatever already stands at its name is
  // never opened as the lock.
  virtual result<lockOutcome> lockDirectory(const std::string& path, std::string_view content) = 0;
  // Writes the bytes to a new file at the path, where nothing may be yet, and flushes them
  // to the disk before it returns. A write that fails leaves no file behind.
  virtual writtenFile writeFlushed(const std::string& path, std::string_view bytes) = 0;
  // Renames the file `moving` from `from` to `to`. Where something stands at `to`, it is
  // replaced only when it is the file `replacing`.
  virtual writeOutcome rename(const std::string& from, const std::string& to,
                              const fileIdentity& moving,
                              const std::optional<fileIdentity>& replacing) = 0;
  // Removes the file `removing` from the path; nothing there is no failure.
  virtual writeOutcome remove(const std::string& path, const fileIdentity& removing) = 0;

 protected:
  ~installFileSystem() = default;
};

}  // namespace trampoline
