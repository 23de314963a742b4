/*
 * Declares the Win32 implementation of the platform interface. Paths and messages cross it as
 * UTF-8, command lines and environments as UTF-16. A child starts in one of two ways: startInJob
 * creates it inside the job, running at once, while startSuspended creates it halted, so that the
 * caller can act on it before its code runs. startInJob casts its job to windowsJob, so it must be
 * given a job of that type.
 */
#pragma once

#include "platform/platform.h"
#include "win32/file_reader.h"

namespace trampoline::win32 {

// The real operating system. Each group of methods lives in the file named above it.
class windowsPlatform final : public platform {
 public:
  // standard_error.cpp
  void writeLine(std::string_view line) override;

  // process_info.cpp
  result<std::string> ownPath() override;
  std::optional<std::string> resolveLinks(const std::string& path) override;
  result<pathStatus> statusFollowingLinks(const std::string& path) override;

  // config_file.cpp
  fileReader& files() override;
  // policy_values.cpp
  policyReading policyValues() override;

  // process_arguments.cpp
  std::u16string ownCommandLine() override;
  std::vector<std::u16string> environmentList() override;
  std::u16string environmentNameKey(std::u16string_view name) override;

  // utf16.cpp
  std::u16string utf16Of(std::string_view text) override;
  // The view needs no terminating null, since its size is passed along.
  std::string utf8Of(std::u16string_view text) override;

  // console_control.cpp
  void ignoreConsoleInterrupts() override;
  // job.cpp
  result<std::unique_ptr<killOnCloseJob>> createKillOnCloseJob() override;
  maybeError assignToKillOnCloseJob(killOnCloseJob& job, uint32_t processId) override;
  // spawn.cpp
  result<std::unique_ptr<childProcess>> startInJob(const std::string& program,
                                                   const std::u16string& commandLine,
                                                   const std::u16string& environment,
                                                   killOnCloseJob& job) override;
  // The caller must follow with resume() to let the child run, or terminate() to discard it.
  result<std::unique_ptr<childProcess>> startSuspended(const std::string& program,
                                                       const std::u16string& commandLine,
                                                       const std::u16string& environment) override;

 private:
  windowsFileReader files_;
};

}  // namespace trampoline::win32
