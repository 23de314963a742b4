#pragma once

#include <string_view>

#include "platform/install_file_system.h"

namespace trampoline::win32 {

// The installer's changes on the Win32 API, each one call or a fixed short series.
class windowsInstallFiles final : public installFileSystem {
 public:
  result<std::vector<directoryEntry>> listDirectory(const std::string& path) override;
  result<std::optional<identifiedEntry>> identify(const std::string& path) override;
  result<std::unique_ptr<lookedFile>> openToLook(const std::string& path) override;
  result<lockOutcome> lockDirectory(const std::string& path, std::string_view content) override;
  writtenFile writeFlushed(const std::string& path, std::string_view bytes) override;
  writeOutcome rename(const std::string& from, const std::string& to, const fileIdentity& moving,
                      const std::optional<fileIdentity>& replacing) override;
  writeOutcome remove(const std::string& path, const fileIdentity& removing) override;
};

// The bytes of a resource of the running program (type RCDATA), nothing when it has none.
std::string_view programResource(int id);

}  // namespace trampoline::win32
