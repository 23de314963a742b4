#pragma once

#include "platform/repair_system.h"

namespace trampoline::win32 {

// The watcher's calls on the Win32 API: change notifications, the session's named object,
// the process list, the clock, the log's appends and the start of the program that takes
// its place.
class windowsWatchSystem final : public watchSystem, public logFiles {
 public:
  result<std::unique_ptr<folderWatch>> watch(const std::vector<watchedFolder>& folders) override;
  result<changeReport> awaitChange(folderWatch& armed, std::optional<uint64_t> timeout_ms,
                                   uint64_t hold_ms) override;
  uint64_t steadyMilliseconds() override;
  uint64_t utcFileTime() override;
  bool isFolder(const std::string& path) override;
  result<std::vector<std::string>> runningProgramsNamed(std::string_view name) override;
  result<std::unique_ptr<sessionClaim>> claimSessionName(std::string_view name,
                                                         bool awaitHolder) override;
  result<std::string> programPath() override;
  result<std::unique_ptr<startedProgram>> startProgram(const std::string& program,
                                                       const std::string& commandLine) override;
  logFiles& logs() override { return *this; }

  result<std::optional<uint64_t>> sizeOf(const std::string& path) override;
  maybeError makeFolder(const std::string& path) override;
  maybeError append(const std::string& path, std::string_view bytes) override;
  maybeError replace(const std::string& from, const std::string& to) override;
};

}  // namespace trampoline::win32
