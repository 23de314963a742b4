#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/config_file_system.h"
#include "platform/install_file_system.h"

namespace trampoline::installer {

inline constexpr std::string_view programName = "murvo-desktop-install";

// What the installer needs of the system it runs on.
class installerSystem {
 public:
  virtual std::optional<std::string> getEnv(std::string_view name) = 0;
  virtual configFileSystem& configFiles() = 0;
  virtual installFileSystem& installFiles() = 0;
  // The release trampoline this installer puts in place, byte for byte.
  virtual std::string_view trampoline() = 0;
  // All of the text is written, or the error says why not.
  virtual maybeError writeOutput(std::string_view text) = 0;
  virtual void writeError(std::string_view text) = 0;

 protected:
  ~installerSystem() = default;
};

// One run on the arguments (the program's own name not among them); gives the exit status.
int runInstaller(installerSystem& sys, const std::vector<std::string>& arguments);

}  // namespace trampoline::installer
