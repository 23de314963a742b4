#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "stand_in/record_format.h"
#include "support/temporary_directory.h"

// The fixture of the end-to-end tests: the release program run the way Claude Desktop runs
// it, in a version directory of its own, as claude.exe beside the recording stand-in as
// claude.vendor.exe, with the standard handles and environment a test chooses.
namespace e2e {

using testsupport::temporaryDirectory;

// A gateway.conf that routes the run: without diagnostics the trampoline then writes
// nothing of its own, so what a test sees on standard error is the child's.
inline constexpr const char* routedConfig = "base_url = https://gateway.invalid\n";

class versionDirectory {
 public:
  // The trampoline as claude.exe and, unless told otherwise, the stand-in beside it. The
  // directory also holds the run's gateway.conf, once a test writes one. It lies in a
  // fresh temporary directory, or, given below ("\\a\\b"), that far down in it.
  explicit versionDirectory(bool with_real_executable = true, const std::wstring& below = L"")
      : directory_(L"e2e"), version_(directory_.path()), record_(directory_ / L"record.txt") {
    for (size_t at = 0; at < below.size();) {
      const size_t next = below.find(L'\\', at + 1);
      version_ += below.substr(at, next - at);
      EXPECT_TRUE(CreateDirectoryW(version_.c_str(), nullptr)) << GetLastError();
      at = next == std::wstring::npos ? below.size() : next;
    }
    copy(trampolineProgram(), trampolinePath());
    if (with_real_executable) copy(standInProgram(), realPath());
  }
  const std::wstring& path() const { return version_; }
  std::wstring operator/(const std::wstring& name) const { return version_ + L"\\" + name; }
  std::wstring trampolinePath() const { return *this / L"claude.exe"; }
  std::wstring realPath() const { return *this / L"claude.vendor.exe"; }
  std::wstring configPath() const { return *this / L"gateway.conf"; }

  void writeConfig(const std::string& text) const {
    ASSERT_TRUE(testsupport::writeFile(configPath(), text)) << GetLastError();
  }

  // A launch of the trampoline with these arguments after its own path as argument 0,
  // reading this directory's gateway.conf.
  launch trampoline(const std::vector<std::wstring>& arguments = {}) const {
    std::vector<std::wstring> all{trampolinePath()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    launch how;
    how.program = trampolinePath();
    how.commandLine = commandLineOf(all);
    how.environment[L"MURVO_DESKTOP_CONF"] = configPath();
    return how;
  }

  // Starts the program and leaves it running; the caller owns the process handle.
  HANDLE start(launch how) const {
    how.environment[L"STAND_IN_RECORD"] = record_;
    return startProcess(how, outputs());
  }

  // Waits a bounded time for a started program and collects what it left.
  outcome finish(HANDLE process, DWORD timeout_ms = 10000) const {
    outcome result = finishProcess(process, outputs(), timeout_ms);
    result.record = readRecord();
    return result;
  }

  outcome run(const launch& how) const { return finish(start(how)); }

  std::optional<standin::record> readRecord() const { return e2e::readRecord(record_); }
  // Waits until the stand-in has written its record, as it does right after its start.
  std::optional<standin::record> awaitRecord(DWORD timeout_ms = 10000) const {
    return e2e::awaitRecord(record_, timeout_ms);
  }

 private:
  static void copy(const std::wstring& from, const std::wstring& to) {
    ASSERT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE)) << utf8(from) << " " << GetLastError();
  }
  outputFiles outputs() const { return {directory_ / L"stdout.txt", directory_ / L"stderr.txt"}; }

  temporaryDirectory directory_;
  std::wstring version_;
  std::wstring record_;
};

// The real executable's path as the trampoline prints it.
inline std::string printedRealPath(const versionDirectory& version) {
  return utf8(finalPath(version.path())) + "\\claude.vendor.exe";
}

}  // namespace e2e
