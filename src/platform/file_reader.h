#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"

namespace trampoline {

// The file's identity on its volume: what stays the same however the file is reached.
struct fileIdentity {
  uint32_t volumeSerialNumber = 0;
  uint32_t fileIndexHigh = 0;
  uint32_t fileIndexLow = 0;
  bool operator==(const fileIdentity&) const = default;
};

// The facts the guards look at. reparseTag is 0 for a status taken through an open handle.
struct fileStatus {
  uint32_t attributes = 0;
  uint32_t reparseTag = 0;
  uint32_t fileType = 0;  // as fileFacts::type*
  uint64_t size = 0;
  uint64_t lastWriteTime = 0;  // in the file system's own units
  std::optional<fileIdentity> identity;
};

// A file open for reading; destroying it closes it.
class openFile {
 public:
  virtual ~openFile() = default;
  virtual result<fileStatus> status() = 0;
  // The status as it is now, without the identity, which costs the most to ask for.
  virtual result<fileStatus> contentStatus() = 0;
  // Reads to the end of the file, but never more than limit bytes in all.
  virtual result<std::string> read(size_t limit) = 0;
};

// What is read of the file system, links never followed by surprise: the guarded read of
// gateway.conf, the trampoline's look at its claude.vendor.exe and the installer's at the
// files of a version directory all rest on these few operations.
class fileReader {
 public:
  // Status of the entry at the path, a link at its last element not followed. Nothing
  // when the entry or a directory on its way does not exist.
  virtual result<std::optional<fileStatus>> entryStatus(const std::string& path) = 0;
  // Opens the path for reading only, following links, and keeps writers out while it is
  // open where the system can. No file and no error: a writer holds it open just now.
  virtual result<std::unique_ptr<openFile>> openForReading(const std::string& path) = 0;
  // Lets a writer that holds the file finish.
  virtual void waitBriefly(uint32_t milliseconds) = 0;
  // The identity of the entry at the path as it is now, a link at its last element not
  // followed; nothing when it cannot be obtained.
  virtual std::optional<fileIdentity> entryIdentity(const std::string& path) = 0;

 protected:
  // Never owned through this interface: no virtual destructor to carry.
  ~fileReader() = default;
};

}  // namespace trampoline
