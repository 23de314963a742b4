#pragma once

#include <string>
#include <vector>

#include "child/environment_view.h"
#include "platform/program_system.h"
#include "win32/windows_platform.h"

namespace trampoline::win32 {

// The checker's, the installer's and the repair program's system on Windows: the
// trampoline's own Win32 layer, so that they read the environment and files as a run does.
class windowsProgram final : public programSystem {
 public:
  // Read through the run's own view, so that case variants of a name count as they do there.
  envLookup& environment() override { return env_; }
  fileReader& files() override { return sys_.files(); }
  policyReading policyValues() override { return sys_.policyValues(); }
  std::string openable(const std::string& path) override { return path; }
  result<std::string> readInput(size_t limit) override;
  maybeError writeOutput(std::string_view text) override;
  void writeError(std::string_view text) override;
  std::string hostName() override;
  int64_t secondsSinceEpoch() override;
  result<bool> sessionHoldsName(std::string_view name) override;
  result<std::vector<std::string>> sessionProgramsNamed(std::string_view name) override;

  // The program's arguments after its own name, split as the C runtime would split them.
  std::vector<std::string> arguments();

 private:
  windowsPlatform sys_;
  environmentView env_{sys_, sys_.environmentList()};
};

}  // namespace trampoline::win32
