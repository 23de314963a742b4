#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/process_list.h"
#include "support/unix.h"

namespace e2e {
namespace {

// Gives true when the process has ended (or is gone) within the time.
bool endsWithin(DWORD process_id, DWORD timeout_ms) {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, process_id);
  if (process == nullptr) return true;
  const bool ended = WaitForSingleObject(process, timeout_ms) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process, 1);  // leave nothing behind a failed test
  CloseHandle(process);
  return ended;
}

DWORD number(const std::wstring& text) {
  return wcstoul(text.c_str(), nullptr, 10);
}

// The child starts a grandchild that would sleep far longer than any test runs, so that
// only being ended can end it: what a test sees does not depend on how busy the machine is.
class Lifetime : public ::testing::Test {
 protected:
  void SetUp() override { version.writeConfig(routedConfig); }
  launch withGrandchild(launch how) {
    how.environment[L"STAND_IN_GRANDCHILD"] = L"60000 " + (version / L"grandchild-done");
    return how;
  }
  versionDirectory version;
};

TEST_F(Lifetime, AGrandchildStillRunningWhenTheChildEndsIsEndedAtTheRelease) {
  launch direct;
  direct.program = version.realPath();
  direct.commandLine = quoteArgument(version.realPath());
  outcome result = version.run(withGrandchild(direct));
  ASSERT_TRUE(result.ended);
  ASSERT_TRUE(result.record);
  EXPECT_EQ(result.record->one("injob"), L"no");
  EXPECT_FALSE(endsWithin(number(result.record->one("grandchild")), 0))
      << "without the trampoline the grandchild should outlive the child";

  result = version.run(withGrandchild(version.trampoline()));
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0u) << result.errors;
  ASSERT_TRUE(result.record);
  EXPECT_EQ(result.record->one("injob"), L"yes");
  ASSERT_FALSE(result.record->one("grandchild").empty());
  EXPECT_TRUE(endsWithin(number(result.record->one("grandchild")), 10000));
}

TEST_F(Lifetime, TerminatingTheTrampolineEndsTheChildAndTheGrandchild) {
  launch how = withGrandchild(version.trampoline());
  how.environment[L"STAND_IN_SLEEP_MS"] = L"60000";
  const HANDLE trampoline = version.start(how);
  ASSERT_NE(trampoline, nullptr);
  const std::optional<standin::record> record = version.awaitRecord();
  TerminateProcess(trampoline, 1);
  CloseHandle(trampoline);
  ASSERT_TRUE(record);
  EXPECT_TRUE(endsWithin(number(record->one("pid")), 10000));
  EXPECT_TRUE(endsWithin(number(record->one("grandchild")), 10000));
}

// Waits until no process of the directory runs; those still running then are ended, so
// that nothing outlives the test, and counted. Processes ended by a job take a moment to
// go, and each look at the list asks the system about every process, so looks are spaced.
size_t leftAfter(const std::wstring& directory, DWORD timeout_ms) {
  std::vector<DWORD> left;
  for (DWORD waited = 0;; waited += 50) {
    Sleep(waited == 0 ? 20 : 50);
    left = testsupport::processesIn(directory);
    if (left.empty() || waited >= timeout_ms) break;
  }
  for (const DWORD id : left) endsWithin(id, 0);
  return left.size();
}

// The moment of the trampoline's end is swept across the start of its child, from before
// the child exists to well after it has been created: whenever it is ended, the child and
// the grandchild it starts must go with it. The sweep is scaled to the time this machine
// takes to bring up the child.
TEST_F(Lifetime, TerminatedAtAnyMomentOfTheStartItLeavesNoProcessBehind) {
  launch how = withGrandchild(version.trampoline());
  how.environment[L"STAND_IN_SLEEP_MS"] = L"60000";

  LARGE_INTEGER frequency, begin, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&begin);
  HANDLE first = version.start(how);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(version.awaitRecord());
  QueryPerformanceCounter(&now);
  const double until_record_ms =
      1000.0 * static_cast<double>(now.QuadPart - begin.QuadPart) / frequency.QuadPart;
  TerminateProcess(first, 1);
  CloseHandle(first);
  ASSERT_EQ(leftAfter(version.path(), 5000), 0u) << "after the record";

  // The child is created about a third of the way to its record; the rest is its own start.
  const double sweep_ms = until_record_ms * 0.6;
  constexpr int steps = 40;
  std::string left_behind;
  for (int step = 0; step < steps; ++step) {
    const double delay_ms = sweep_ms * step / steps;
    HANDLE trampoline = version.start(how);
    ASSERT_NE(trampoline, nullptr);
    QueryPerformanceCounter(&begin);
    do {
      QueryPerformanceCounter(&now);
    } while (1000.0 * static_cast<double>(now.QuadPart - begin.QuadPart) / frequency.QuadPart <
             delay_ms);
    TerminateProcess(trampoline, 1);
    WaitForSingleObject(trampoline, 5000);
    CloseHandle(trampoline);
    if (const size_t left = leftAfter(version.path(), 2000)) {
      left_behind += std::to_string(left);
      left_behind += " at ";
      left_behind += std::to_string(delay_ms);
      left_behind += " ms; ";
    }
  }
  // A process that was still being created when the others were ended is ended here.
  Sleep(200);
  leftAfter(version.path(), 0);
  // Wine now and then leaves the Linux side of a process that it was ending while still
  // bringing it up: gone for Windows, stuck before running any of its code, and holding the
  // harness's pipes. Those are Wine's and are ended here.
  const std::vector<unsigned long> stuck =
      testsupport::linuxProcessesMentioning(utf8(version.path()));
  std::string pids;
  for (const unsigned long pid : stuck) pids.append(" ").append(std::to_string(pid));
  if (!stuck.empty()) testsupport::runShell("kill -KILL" + pids);
  EXPECT_EQ(left_behind, "") << "processes left by " << steps << " runs ended within " << sweep_ms
                             << " ms of their start";
}

// Wine turns a SIGINT to a process into a CTRL_C_EVENT for it, the nearest it comes to a
// console's Ctrl+C. A marker argument finds the process among the Linux ones.
std::string uniqueMarker() {
  static int counter = 0;
  return "ctrl-c-marker-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

bool interrupt(const std::string& marker, const std::string& program) {
  const std::vector<unsigned long> found = testsupport::linuxProcessesWith(marker, program);
  EXPECT_EQ(found.size(), 1u) << program;
  return found.size() == 1 && testsupport::sendInterrupt(found[0]);
}

TEST_F(Lifetime, CtrlCDoesNotEndTheTrampolineWhichExitsWithTheChildsStatus) {
  // First make sure the interrupt does end a program that does not take it.
  std::string marker = uniqueMarker();
  launch direct;
  direct.program = version.realPath();
  direct.commandLine = quoteArgument(version.realPath()) + L" " + testsupport::widen(marker);
  direct.environment[L"STAND_IN_SLEEP_MS"] = L"10000";
  HANDLE process = version.start(direct);
  ASSERT_TRUE(version.awaitRecord());
  ASSERT_TRUE(interrupt(marker, "claude.vendor.exe"));
  // It would sleep for 10 s; under Wine it ends at once (with status 0).
  outcome result = version.finish(process, 5000);
  ASSERT_TRUE(result.ended);
  DeleteFileW((version / L"record.txt").c_str());

  // The child ends only once told to, so that however long the interrupts take to arrive,
  // the trampoline is still waiting for it when they do.
  marker = uniqueMarker();
  launch how = version.trampoline({testsupport::widen(marker)});
  how.environment[L"STAND_IN_AWAIT_FILE"] = version / L"go";
  how.environment[L"STAND_IN_EXIT"] = L"7";
  process = version.start(how);
  ASSERT_TRUE(version.awaitRecord());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(interrupt(marker, "claude.exe"));
  Sleep(500);  // time for a trampoline that did not take the interrupts to end by them
  ASSERT_TRUE(testsupport::writeFile(version / L"go", ""));
  result = version.finish(process, 10000);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 7u);
  EXPECT_EQ(result.errors, "");
}

}  // namespace
}  // namespace e2e
