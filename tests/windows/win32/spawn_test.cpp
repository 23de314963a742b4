// Starting a child for real: inside the job or suspended until resumed, its status read
// whole, and a start that fails named by its program.
#include <windows.h>

#include <gtest/gtest.h>

#include "child/environment_view.h"
#include "e2e/process.h"
#include "win32/handle.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline {
namespace {

// This process's environment with requests to the stand-in added.
std::u16string environmentWith(win32::windowsPlatform& sys,
                               const std::vector<std::u16string>& requests) {
  // The requests are appended to a local copy, so this process's own environment stays as it is.
  std::vector<std::u16string> entries = sys.environmentList();
  entries.insert(entries.end(), requests.begin(), requests.end());
  return environmentView(sys, entries).block();
}

// The stand-in, suspended, with one request added.
result<std::unique_ptr<childProcess>> startStandIn(win32::windowsPlatform& sys,
                                                   const std::u16string& request) {
  const std::string program = win32::toUtf8(e2e::standInProgram());
  // The child runs nothing until resume(), so a test must resume or terminate it before calling
  // wait(); a suspended process cannot exit by itself.
  return sys.startSuspended(program, u"claude.vendor.exe", environmentWith(sys, {request}));
}

// The stand-in records whether it is in a job as the first thing it does; it then starts a
// grandchild and sleeps. Both are gone once the job is released.
TEST(StartInJob, TheChildIsInTheJobFromItsStartAndEndsWithItsGrandchildAtTheRelease) {
  win32::windowsPlatform sys;
  testsupport::temporaryDirectory directory;
  const std::wstring record = directory / L"record.txt";
  result<std::unique_ptr<killOnCloseJob>> job = sys.createKillOnCloseJob();
  ASSERT_TRUE(job.ok()) << job.failure().message;
  // The sleep of 60000 ms is far longer than the waits below, so an exit seen soon after the
  // release comes from the job and not from the sleep running out.
  const std::u16string environment =
      environmentWith(sys, {u"STAND_IN_SLEEP_MS=60000", u"STAND_IN_GRANDCHILD=60000 x",
                            u"STAND_IN_RECORD=" + win32::asU16(record)});
  result<std::unique_ptr<childProcess>> started = sys.startInJob(
      win32::toUtf8(e2e::standInProgram()), u"claude.vendor.exe", environment, *job.value());
  ASSERT_TRUE(started.ok()) << started.failure().message;

  // Polls every 5 ms, at most 2000 times, which is about 10 seconds of sleeping. The file can
  // exist before its content is complete, so a parse that yields nothing leads to another round.
  std::optional<standin::record> recorded;
  for (int waited = 0; waited < 10000 && !recorded; waited += 5) {
    if (testsupport::exists(record))
      recorded = standin::record::parse(*testsupport::readFile(record));
    Sleep(5);
  }
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->one("injob"), L"yes");
  EXPECT_FALSE(started.value()->resume()) << "resuming a running child changes nothing";
  const DWORD grandchild_id = wcstoul(recorded->one("grandchild").c_str(), nullptr, 10);
  // Opened while the grandchild still runs: the open handle keeps its id from being reused, so the
  // wait below is on this very process. Text that is not a number gives id 0, which OpenProcess
  // refuses.
  win32::handle grandchild(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, grandchild_id));
  ASSERT_TRUE(grandchild);

  job.value()->release();
  EXPECT_TRUE(started.value()->wait().exited);
  EXPECT_EQ(WaitForSingleObject(grandchild.get(), 10000), WAIT_OBJECT_0);
  // Cleans up if the wait above timed out. When the grandchild is already gone the call merely
  // fails, and its result is ignored.
  TerminateProcess(grandchild.get(), 1);
}

TEST(StartSuspended, ResumedChildEndsWithItsWholeStatus) {
  win32::windowsPlatform sys;
  result<std::unique_ptr<childProcess>> started = startStandIn(sys, u"STAND_IN_EXIT=0xC000013A");
  ASSERT_TRUE(started.ok()) << started.failure().message;
  childProcess& child = *started.value();
  EXPECT_NE(child.id(), 0u);
  // resume() returns a value that tests false on success, hence ASSERT_FALSE.
  ASSERT_FALSE(child.resume());
  const waitOutcome outcome = child.wait();
  EXPECT_TRUE(outcome.exited) << outcome.failure.message;
  // The status needs all 32 bits: cut to its low byte it would be 0x3A, or 58.
  EXPECT_EQ(outcome.exitCode, 0xC000013Au);
}

TEST(StartSuspended, ChildThatIsTerminatedBeforeRunningEnds) {
  win32::windowsPlatform sys;
  result<std::unique_ptr<childProcess>> started = startStandIn(sys, u"STAND_IN_EXIT=7");
  ASSERT_TRUE(started.ok()) << started.failure().message;
  started.value()->terminate();
  const waitOutcome outcome = started.value()->wait();
  EXPECT_TRUE(outcome.exited);
  // The child would exit with 7 only by running, so any other status shows that terminate() ended
  // it first.
  EXPECT_NE(outcome.exitCode, 7u);
}

TEST(StartSuspended, WithoutAnyStandardHandleTheChildStillStarts) {
  win32::windowsPlatform sys;
  const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE saved[3];
  for (int i = 0; i < 3; ++i) {
    saved[i] = GetStdHandle(which[i]);
    SetStdHandle(which[i], nullptr);
  }
  result<std::unique_ptr<childProcess>> started = startStandIn(sys, u"STAND_IN_EXIT=5");
  // The standard handles belong to the whole process, so they are put back before the first
  // assertion, which would leave the test early on failure.
  for (int i = 0; i < 3; ++i) SetStdHandle(which[i], saved[i]);
  ASSERT_TRUE(started.ok()) << started.failure().message;
  ASSERT_FALSE(started.value()->resume());
  EXPECT_EQ(started.value()->wait().exitCode, 5u);
}

TEST(StartSuspended, FailedStartNamesTheProgramAndCarriesTheSystemMessage) {
  win32::windowsPlatform sys;
  const std::string missing = "C:\\no such directory\\claude.vendor.exe";
  result<std::unique_ptr<childProcess>> started = sys.startSuspended(missing, u"x", u"A=1\0\0");
  ASSERT_FALSE(started.ok());
  const std::string& message = started.failure().message;
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // check. The 2 below counts the ": ", so some text must follow it.
  EXPECT_EQ(message.rfind(missing + ": ", 0), 0u) << message;
  EXPECT_GT(message.size(), missing.size() + 2);
  EXPECT_EQ(message.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace trampoline
