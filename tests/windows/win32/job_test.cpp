// The kill-on-close binding for real: a process in the job ends when the release runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "win32/handle.h"
#include "win32/windows_platform.h"

namespace trampoline {
namespace {

// A process of this very program, created suspended so that it never runs a line.
PROCESS_INFORMATION startSuspendedSelf() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // CreateProcessW may write into the command line, so it needs a buffer of its own. The program
  // comes from the first argument; "self" merely fills the place of argv[0].
  std::wstring line = L"self --gtest_list_tests";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  EXPECT_TRUE(CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                             nullptr, &startup, &started));
  return started;
}

TEST(KillOnCloseJob, ReleaseEndsTheProcessInTheJob) {
  const PROCESS_INFORMATION started = startSuspendedSelf();
  // Owns both handles from here on, so a failed ASSERT does not leak them.
  win32::handle process(started.hProcess), thread(started.hThread);
  win32::windowsPlatform sys;

  result<std::unique_ptr<killOnCloseJob>> job = sys.createKillOnCloseJob();
  ASSERT_TRUE(job.ok()) << job.failure().message;
  const maybeError bound = sys.assignToKillOnCloseJob(*job.value(), started.dwProcessId);
  ASSERT_FALSE(bound) << bound->message;
  BOOL in_job = FALSE;
  EXPECT_TRUE(IsProcessInJob(process.get(), nullptr, &in_job));
  EXPECT_TRUE(in_job);
  // A timeout of zero only asks: the process must still be alive before the release, or its end
  // would prove nothing.
  EXPECT_EQ(WaitForSingleObject(process.get(), 0), WAIT_TIMEOUT);

  job.value()->release();
  // A process ends some time after it is told to, hence the wait of up to ten seconds.
  EXPECT_EQ(WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0);
  // If the release did not end the process, it would stay suspended for good; if it did, this call
  // fails without effect.
  TerminateProcess(process.get(), 1);
}

TEST(KillOnCloseJob, ProcessThatCannotBeOpenedIsAnOpenProcessError) {
  win32::windowsPlatform sys;
  result<std::unique_ptr<killOnCloseJob>> job = sys.createKillOnCloseJob();
  ASSERT_TRUE(job.ok()) << job.failure().message;
  const maybeError bound = sys.assignToKillOnCloseJob(*job.value(), 0x7FFFFFFC);
  ASSERT_TRUE(bound);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix. The
  // next line asks that some text follows it.
  EXPECT_EQ(bound->message.rfind("OpenProcess: ", 0), 0u) << bound->message;
  EXPECT_GT(bound->message.size(), std::string("OpenProcess: ").size());
}

}  // namespace
}  // namespace trampoline
