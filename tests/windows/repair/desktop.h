#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/process.h"
#include "support/temporary_directory.h"

// What the watcher's tests share: a folder of version directories as Claude Desktop keeps
// it, starts of the repair program on it, and the clock the tests time it by.
namespace repairtest {

inline const std::string& claudeCodeBytes() {
  static const std::string bytes = testsupport::readFile(e2e::standInProgram()).value_or("");
  return bytes;
}
inline const std::string& trampolineBytes() {
  static const std::string bytes = testsupport::readFile(e2e::trampolineProgram()).value_or("");
  return bytes;
}

inline LARGE_INTEGER counterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}
// The performance counter in milliseconds: one clock for every process of the machine.
inline double counterMs(const LARGE_INTEGER& at = counterNow()) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(at.QuadPart) / static_cast<double>(frequency.QuadPart);
}
inline double millisecondsSince(const LARGE_INTEGER& begin) {
  return counterMs() - counterMs(begin);
}

inline std::wstring repairProgram() {
  return e2e::besideTestProgram(L"murvo-desktop-repair.exe");
}

// A folder of version directories, a local application data folder for the log, and starts
// of the repair program on them.
class desktop {
 public:
  desktop() : root_(L"repair") {
    CreateDirectoryW(versions().c_str(), nullptr);
    CreateDirectoryW(local().c_str(), nullptr);
    // A gateway.conf that routes every start, so that a repaired directory is routed.
    testsupport::writeFile(gatewayConf(), "base_url = https://gw.example\n");
  }
  std::wstring root() const { return root_.path(); }
  std::wstring gatewayConf() const { return root_ / L"gateway.conf"; }
  std::wstring versions() const { return root_ / L"claude-code"; }
  std::wstring local() const { return root_ / L"Local"; }
  std::wstring logPath() const { return local() + L"\\Murvo\\Desktop\\repair.log"; }
  std::string log() const { return testsupport::readFile(logPath()).value_or(""); }
  std::wstring version(const std::wstring& name) const { return versions() + L"\\" + name; }

  // The program (the repair program unless another is named) with this desktop's settings.
  HANDLE start(const std::vector<std::wstring>& arguments,
               const std::wstring& program = repairProgram()) const {
    std::vector<std::wstring> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    e2e::launch how;
    how.program = program;
    how.commandLine = e2e::commandLineOf(all);
    how.environment = {{L"LOCALAPPDATA", local()}, {L"MURVO_DESKTOP_CONF", gatewayConf()}};
    return e2e::startProcess(how, outputs());
  }
  HANDLE watch(const std::wstring& program = repairProgram()) const {
    return start({L"--watch", versions()}, program);
  }
  e2e::outcome run(const std::vector<std::wstring>& arguments,
                   const std::wstring& program = repairProgram()) const {
    return e2e::finishProcess(start(arguments, program), outputs(), 20000);
  }
  // Waits until the log holds the text, or the time is up.
  bool awaitLog(const std::string& text, DWORD timeout_ms = 10000) const {
    const LARGE_INTEGER begin = counterNow();
    while (log().find(text) == std::string::npos) {
      if (millisecondsSince(begin) > timeout_ms) return false;
      Sleep(5);
    }
    return true;
  }
  // The trampoline as claude.exe and Claude Code (the stand-in unless told) beside it.
  bool routed(const std::wstring& dir, const std::string& claude_code = claudeCodeBytes(),
              const std::string& trampoline = trampolineBytes()) const {
    return testsupport::readFile(dir + L"\\claude.exe") == trampoline &&
           testsupport::readFile(dir + L"\\claude.vendor.exe") == claude_code;
  }
  std::string output() const {
    return testsupport::readFile(outputs().output).value_or("") +
           testsupport::readFile(outputs().errors).value_or("");
  }

 private:
  e2e::outputFiles outputs() const { return {root_ / L"out", root_ / L"err"}; }
  testsupport::temporaryDirectory root_;
};

// On a machine where the MSI is installed the session's own watcher holds the name, and a
// watcher the test starts would end at once: such a test is skipped, with the reason.
inline bool sessionWatcherRuns() {
  HANDLE held = OpenMutexW(SYNCHRONIZE, FALSE, L"Local\\MurvoDesktopRepair");
  if (held == nullptr) return false;
  CloseHandle(held);
  return true;
}
#define SKIP_BESIDE_A_SESSION_WATCHER()                                                        \
  if (repairtest::sessionWatcherRuns())                                                        \
  GTEST_SKIP() << "a watcher of this session already runs (an installed murvo-desktop-repair " \
                  "--watch): end it to run this test"

// Ends a started process with the test, whatever the test's outcome.
class running {
 public:
  explicit running(HANDLE process) : process_(process) {}
  running(const running&) = delete;
  running& operator=(const running&) = delete;
  ~running() {
    if (process_ == nullptr) return;
    TerminateProcess(process_, 9);
    WaitForSingleObject(process_, 10000);
    CloseHandle(process_);
  }
  HANDLE get() const { return process_; }
  DWORD id() const { return GetProcessId(process_); }

 private:
  HANDLE process_;
};

}  // namespace repairtest
