#pragma once

#include "platform/file_reader.h"

namespace trampoline::posix {

// The guarded read's file operations on POSIX, told in the Windows terms the guards take:
// a symbolic link is a reparse point with the symlink tag, a directory has the directory
// attribute, character and block devices are of the character type, FIFOs and sockets of
// the pipe type; the identity is the device and inode numbers, the last-write time the
// modification time in nanoseconds.
class posixFileReader final : public fileReader {
 public:
  result<std::optional<fileStatus>> entryStatus(const std::string& path) override;
  result<std::unique_ptr<openFile>> openForReading(const std::string& path) override;
  void waitBriefly(uint32_t milliseconds) override;
  std::optional<fileIdentity> entryIdentity(const std::string& path) override;
};

// The status a POSIX stat record stands for; a link when it is one (lstat's record).
fileStatus statusFromMode(uint32_t mode, uint64_t size, uint64_t device, uint64_t inode);

}  // namespace trampoline::posix
