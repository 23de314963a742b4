#pragma once

#include <windows.h>

#include "platform/file_reader.h"

namespace trampoline::win32 {

// The guarded read's file operations on the Win32 API. Its only state is the handle of an
// open file, which the openFile it returns owns.
class windowsFileReader : public fileReader {
 public:
  result<std::optional<fileStatus>> entryStatus(const std::string& path) override;
  result<std::unique_ptr<openFile>> openForReading(const std::string& path) override;
  void waitBriefly(uint32_t milliseconds) override;
  std::optional<fileIdentity> entryIdentity(const std::string& path) override;
};

// The size, last-write time and attributes of an open file, without its identity.
result<fileStatus> contentStatusOf(HANDLE file);

}  // namespace trampoline::win32
