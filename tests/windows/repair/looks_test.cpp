// The watcher run in this process on the system's own notifications and files, its opens
// counted: it looks only where the system says something changed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "repair/desktop.h"
#include "repair/program.h"
#include "support/temporary_directory.h"
#include "win32/install_files.h"
#include "win32/utf16.h"
#include "win32/watch_system.h"
#include "win32/windows_program.h"

namespace {

using repairtest::claudeCodeBytes;
using repairtest::counterNow;
using repairtest::desktop;
using repairtest::millisecondsSince;
using repairtest::trampolineBytes;
using testsupport::writeFile;

// The real file system, counting each look into a file (an identity asked, an open to read
// it) by path.
class countingFiles final : public trampoline::installFileSystem {
 public:
  std::map<std::string, int> looks;
  trampoline::result<std::vector<trampoline::directoryEntry>> listDirectory(
      const std::string& path) override {
    return real_.listDirectory(path);
  }
  trampoline::result<std::optional<trampoline::identifiedEntry>> identify(
      const std::string& path) override {
    ++looks[path];
    return real_.identify(path);
  }
  trampoline::result<std::unique_ptr<trampoline::lookedFile>> openToLook(
      const std::string& path) override {
    ++looks[path];
    return real_.openToLook(path);
  }
  trampoline::result<trampoline::lockOutcome> lockDirectory(const std::string& path,
                                                            std::string_view content) override {
    return real_.lockDirectory(path, content);
  }
  trampoline::writtenFile writeFlushed(const std::string& path, std::string_view bytes) override {
    return real_.writeFlushed(path, bytes);
  }
  trampoline::writeOutcome rename(
      const std::string& from, const std::string& to, const trampoline::fileIdentity& moving,
      const std::optional<trampoline::fileIdentity>& replacing) override {
    return real_.rename(from, to, moving, replacing);
  }
  trampoline::writeOutcome remove(const std::string& path,
                                  const trampoline::fileIdentity& removing) override {
    return real_.remove(path, removing);
  }

 private:
  trampoline::win32::windowsInstallFiles real_;
};

// The system's own change notifications; before each wait, the test's next step, which ends
// the watcher when it gives false.
class steppedWatch final : public trampoline::watchSystem {
 public:
  explicit steppedWatch(std::function<bool()> step) : step_(std::move(step)) {}
  trampoline::result<std::unique_ptr<trampoline::folderWatch>> watch(
      const std::vector<trampoline::watchedFolder>& folders) override {
    return real_.watch(folders);
  }
  trampoline::result<trampoline::changeReport> awaitChange(trampoline::folderWatch& armed,
                                                           std::optional<uint64_t> timeout_ms,
                                                           uint64_t hold_ms) override {
    if (!step_()) return trampoline::changeReport{trampoline::wake::ending, {}, false};
    // Never without a limit: a watcher that missed the change ends the test, not hangs it.
    const uint64_t limit = 2000;
    return real_.awaitChange(armed, std::min(timeout_ms.value_or(limit), limit), hold_ms);
  }
  uint64_t steadyMilliseconds() override { return real_.steadyMilliseconds(); }
  uint64_t utcFileTime() override { return real_.utcFileTime(); }
  bool isFolder(const std::string& path) override { return real_.isFolder(path); }
  trampoline::result<std::vector<std::string>> runningProgramsNamed(
      std::string_view name) override {
    return real_.runningProgramsNamed(name);
  }
  trampoline::result<std::unique_ptr<trampoline::sessionClaim>> claimSessionName(
      std::string_view name, bool awaitHolder) override {
    return real_.claimSessionName(name, awaitHolder);
  }
  trampoline::result<std::string> programPath() override { return real_.programPath(); }
  trampoline::result<std::unique_ptr<trampoline::startedProgram>> startProgram(
      const std::string& program, const std::string& commandLine) override {
    return real_.startProgram(program, commandLine);
  }
  trampoline::logFiles& logs() override { return real_.logs(); }

 private:
  trampoline::win32::windowsWatchSystem real_;
  std::function<bool()> step_;
};

// Sets an environment variable for the test's own process, and puts it back.
class variableFor {
 public:
  variableFor(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(name, old, 32768);
    if (length > 0 && length < 32768) old_ = std::wstring(old, length);
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~variableFor() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

// The watcher looks where the system says something changed: among many routed version
// directories, a new one is routed and no file of the others is looked at again.
TEST(Repair, AChangeInOneOfManyVersionDirectoriesIsRoutedWithoutLookingAtTheOthers) {
  SKIP_BESIDE_A_SESSION_WATCHER();
  desktop d;
  constexpr int others = 40;
  for (int i = 0; i < others; ++i) {
    const std::wstring dir = d.version(L"1.0." + std::to_wstring(i));
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    ASSERT_TRUE(writeFile(dir + L"\\claude.exe", trampolineBytes()));
    ASSERT_TRUE(writeFile(dir + L"\\claude.vendor.exe", claudeCodeBytes()));
  }
  const variableFor local(L"LOCALAPPDATA", d.local());
  const variableFor conf(L"MURVO_DESKTOP_CONF", d.gatewayConf());
  trampoline::win32::windowsProgram sys;
  countingFiles changes;
  const std::wstring fresh = d.version(L"2.1.351");
  const std::string freshName = trampoline::win32::toUtf8(fresh);
  std::map<std::string, int> afterFirstLook;
  bool written = false;
  const LARGE_INTEGER began = counterNow();
  steppedWatch watch([&] {
    if (!written) {
      // The first full look is done: now Claude Desktop unpacks a new version.
      afterFirstLook = changes.looks;
      written = CreateDirectoryW(fresh.c_str(), nullptr) &&
                writeFile(fresh + L"\\claude.exe", claudeCodeBytes());
      return written;
    }
    return !d.routed(fresh) && millisecondsSince(began) < 30000;
  });
  const std::string trampoline = trampolineBytes();
  EXPECT_EQ(trampoline::repair::runRepair(sys, changes, trampoline, watch,
                                          {"--watch", trampoline::win32::toUtf8(d.versions())}),
            0);
  EXPECT_TRUE(d.routed(fresh)) << d.log();
  ASSERT_FALSE(afterFirstLook.empty()) << "the first look looked at the routed directories";
  std::vector<std::string> lookedAgain;
  for (const auto& [path, count] : changes.looks) {
    if (path.starts_with(freshName + "\\") || path.find("claude-code\\") == std::string::npos) {
      continue;
    }
    if (afterFirstLook[path] != count) lookedAgain.push_back(path);
  }
  EXPECT_EQ(lookedAgain, std::vector<std::string>{}) << "only the new directory is looked at";
  EXPECT_GT(changes.looks[freshName + "\\claude.exe"], 0);
}

}  // namespace
