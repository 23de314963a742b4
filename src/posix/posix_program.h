#pragma once

#include <string>

#include "platform/program_system.h"
#include "posix/file_reader.h"

namespace trampoline::posix {

// The process environment as the rules read it.
class processEnvironment final : public envLookup {
 public:
  std::optional<std::string> get(std::string_view name) override;
};

// The checker's system on Linux and other POSIX systems.
class posixProgram final : public programSystem {
 public:
  envLookup& environment() override { return env_; }
  fileReader& files() override { return files_; }
  // Policy values are a Windows registry's: a Linux check reads none.
  policyReading policyValues() override { return policyReading(); }
  // The trampoline finds a Windows path; here its backslashes separate as slashes do.
  std::string openable(const std::string& path) override;
  result<std::string> readInput(size_t limit) override;
  maybeError writeOutput(std::string_view text) override;
  void writeError(std::string_view text) override;
  std::string hostName() override;
  int64_t secondsSinceEpoch() override;
  // This system has no logon sessions of that kind: each answer says so.
  result<bool> sessionHoldsName(std::string_view name) override;
  result<std::vector<std::string>> sessionProgramsNamed(std::string_view name) override;

 private:
  processEnvironment env_;
  posixFileReader files_;
};

}  // namespace trampoline::posix
