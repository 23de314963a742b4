#pragma once

#include "platform/platform.h"

namespace trampoline::win32 {

// The real operating system. Each group of methods lives in the file of its subsystem:
// process_info.cpp, environment.cpp, standard_error.cpp, config_file.cpp, spawn.cpp,
// job.cpp and console_control.cpp.
class windowsPlatform final : public platform {
 public:
  void writeLine(std::string_view line) override;

  result<std::string> ownPath() override;
  std::optional<std::string> resolveLinks(const std::string& path) override;
  result<pathStatus> statusFollowingLinks(const std::string& path) override;

  std::optional<std::string> getEnv(std::string_view name) override;
  maybeError setEnv(std::string_view name, std::string_view value) override;
  maybeError unsetEnv(std::string_view name) override;

  result<std::string> readConfigFile(const std::string& path) override;

  std::vector<std::u16string> ownArguments() override;
  std::vector<std::u16string> environmentList() override;
  std::u16string environmentNameKey(std::u16string_view name) override;

  void ignoreConsoleInterrupts() override;
  result<std::unique_ptr<killOnCloseJob>> createKillOnCloseJob() override;
  result<std::unique_ptr<childProcess>> startInJob(const std::string& program,
                                                   const std::u16string& commandLine,
                                                   const std::u16string& environment,
                                                   killOnCloseJob& job) override;
  result<std::unique_ptr<childProcess>> startSuspended(const std::string& program,
                                                       const std::u16string& commandLine,
                                                       const std::u16string& environment) override;
  maybeError assignToKillOnCloseJob(killOnCloseJob& job, uint32_t processId) override;
};

}  // namespace trampoline::win32
