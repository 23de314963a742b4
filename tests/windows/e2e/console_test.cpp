#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/harness.h"

// A real console's Ctrl+C, Ctrl+Break and close, delivered to the trampoline in a console
// of its own. Only a process on a console can signal it, so a helper program attaches to
// it and acts. Whether the system delivers each is found by trying it on a plain process
// first (Wine 8 delivers none of them, Wine 10 Ctrl+C alone); a test skips, with what the
// probe saw, only when its event does not arrive.
namespace e2e {
namespace {

constexpr DWORD statusControlCExit = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// What actOnConsole gives when the helper has not ended after 10 s.
constexpr DWORD helperHung = 9000;

// Runs the helper against the console of the process; its status (0: done).
DWORD actOnConsole(DWORD process_id, const wchar_t* action) {
  const std::wstring program = besideTestProgram(L"console_signal.exe");
  std::wstring line = quoteArgument(program) + L" " + std::to_wstring(process_id) + L" " + action;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                      nullptr, nullptr, &startup, &process)) {
    return GetLastError();
  }
  CloseHandle(process.hThread);
  DWORD status = helperHung;
  if (WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &status);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hProcess);
  return status;
}

// A handle on a process that the test can wait for and read the status of.
HANDLE watch(const std::wstring& id) {
  return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                     wcstoul(id.c_str(), nullptr, 10));
}

// Whether this system delivers the action to the processes on a console, found by trying
// it: a stand-in alone on a console of its own, which the default handling ends with
// STATUS_CONTROL_C_EXIT, is acted on and must end so within 3 s (it would sleep for 30). Empty when
// it does; otherwise what the probe saw, the reason to skip.
std::string undelivered(const char* event, const wchar_t* action, DWORD creation_flags) {
  versionDirectory probe;
  launch how;
  how.program = probe.realPath();
  how.commandLine = quoteArgument(how.program);
  how.creationFlags = creation_flags;
  how.environment[L"STAND_IN_SLEEP_MS"] = L"30000";
  const HANDLE process = probe.start(how);
  if (process == nullptr) return "the probe did not start";  // a failure of the test already
  if (!probe.awaitRecord()) {
    probe.finish(process, 0);
    ADD_FAILURE() << "the probe for " << event << " wrote no record";
    return "the probe wrote no record";
  }
  const DWORD acted = actOnConsole(GetProcessId(process), action);
  const outcome result = probe.finish(process, 3000);
  if (result.ended && result.exitCode == statusControlCExit) return "";
  const std::string probed = std::string(event) + " does not arrive here as it does on Windows: ";
  if (acted == 5000) {
    return probed +
           "a terminal hosts the console (a pseudo console), whose window takes no close "
           "message; set the console host as the default terminal";
  }
  if (acted / 1000 == 4) return probed + "the console has no window (GetConsoleWindow gives none)";
  if (acted / 1000 == 3) {
    return probed + "GenerateConsoleCtrlEvent fails (error " + std::to_string(acted % 1000) + ")";
  }
  if (acted == helperHung) return probed + "the helper had not finished sending it after 10 s";
  if (acted >= 1000) return probed + "the helper failed (status " + std::to_string(acted) + ")";
  if (acted != 0) {
    return probed + "the helper, on the console too, ended with status " + std::to_string(acted) +
           ", none of its own";
  }
  char status[16];
  std::snprintf(status, sizeof status, "0x%lX", result.exitCode);
  return probed + "the helper sent it, and a process alone on the console, which its default " +
         "handling would end with STATUS_CONTROL_C_EXIT, " +
         (result.ended ? "ended with status " + std::string(status) : "still ran 3 s later");
}

struct signalCase {
  const char* name;
  bool childKeepsOn;
  DWORD status;  // the child's, and so the trampoline's
};

// The trampoline stays, the child decides, and its status is the trampoline's.
void leaveTheChildToDecide(const char* event, const wchar_t* action, DWORD creation_flags) {
  // A new process group ignores Ctrl+C in all its processes, so Ctrl+C goes to a console's
  // first group; Ctrl+Break reaches any group. Whether Ctrl+C is ignored is inherited, so
  // the harness takes it back to the default first, whatever its own parent chose.
  ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, FALSE)) << GetLastError();
  const std::string why = undelivered(event, action, creation_flags);
  if (!why.empty()) GTEST_SKIP() << why;
  const signalCase cases[] = {
      {"the child ends", false, statusControlCExit},
      {"the child goes on", true, 7},
  };
  for (const signalCase& test : cases) {
    SCOPED_TRACE(test.name);
    versionDirectory version;
    version.writeConfig(routedConfig);
    launch how = version.trampoline();
    how.creationFlags = creation_flags;
    how.environment[L"STAND_IN_EXIT"] = L"7";
    // Long enough that only the signal ends a child that takes it; short enough for one
    // that keeps on to end by itself.
    how.environment[L"STAND_IN_SLEEP_MS"] = test.childKeepsOn ? L"3000" : L"30000";
    if (test.childKeepsOn) how.environment[L"STAND_IN_KEEP_ON_CTRL"] = L"1";
    const HANDLE trampoline = version.start(how);
    ASSERT_NE(trampoline, nullptr);
    const std::optional<standin::record> record = version.awaitRecord();
    ASSERT_TRUE(record);
    const HANDLE child = watch(record->one("pid"));
    ASSERT_NE(child, nullptr);
    for (int i = 0; i < (test.childKeepsOn ? 3 : 1); ++i) {
      EXPECT_EQ(actOnConsole(GetProcessId(trampoline), action), 0u);
    }
    const outcome result = version.finish(trampoline, 15000);
    ASSERT_TRUE(result.ended);
    DWORD child_status = 0;
    WaitForSingleObject(child, 5000);
    GetExitCodeProcess(child, &child_status);
    CloseHandle(child);
    EXPECT_EQ(child_status, test.status);
    EXPECT_EQ(result.exitCode, test.status);
    EXPECT_EQ(result.errors, "");
  }
}

TEST(Console, CtrlCLeavesTheChildToDecide) {
  leaveTheChildToDecide("Ctrl+C", L"ctrl-c", CREATE_NEW_CONSOLE);
}

TEST(Console, CtrlBreakLeavesTheChildToDecide) {
  leaveTheChildToDecide("Ctrl+Break", L"ctrl-break", CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP);
}

// Closing the console ends the trampoline; the system then closes its job, which ends the
// child and a grandchild that has no console and so no close event of its own.
TEST(Console, ClosingTheConsoleEndsTheTrampolineTheChildAndTheGrandchild) {
  ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, FALSE)) << GetLastError();
  const std::string why = undelivered("closing the console", L"close", CREATE_NEW_CONSOLE);
  if (!why.empty()) GTEST_SKIP() << why;
  versionDirectory version;
  version.writeConfig(routedConfig);
  launch how = version.trampoline();
  how.creationFlags = CREATE_NEW_CONSOLE;
  how.environment[L"STAND_IN_SLEEP_MS"] = L"30000";
  how.environment[L"STAND_IN_GRANDCHILD"] = L"30000 " + (version / L"grandchild-done");
  how.environment[L"STAND_IN_GRANDCHILD_DETACHED"] = L"1";
  const HANDLE trampoline = version.start(how);
  ASSERT_NE(trampoline, nullptr);
  const std::optional<standin::record> record = version.awaitRecord();
  ASSERT_TRUE(record);
  const HANDLE child = watch(record->one("pid"));
  const HANDLE grandchild = watch(record->one("grandchild"));
  ASSERT_NE(child, nullptr);
  ASSERT_NE(grandchild, nullptr);

  EXPECT_EQ(actOnConsole(GetProcessId(trampoline), L"close"), 0u);
  // Windows allows a close handler 5 s before it ends the process.
  EXPECT_EQ(WaitForSingleObject(trampoline, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(child, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(grandchild, 10000), WAIT_OBJECT_0);
  for (HANDLE process : {child, grandchild}) {
    TerminateProcess(process, 1);  // leave nothing behind a failed test
    CloseHandle(process);
  }
  version.finish(trampoline, 0);
}

}  // namespace
}  // namespace e2e
