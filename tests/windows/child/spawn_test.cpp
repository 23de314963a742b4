// Starting a child for real: suspended until resumed, its status read whole, and a start
// that fails named by its program.
#include <windows.h>

#include <gtest/gtest.h>

#include "child/environment_view.h"
#include "e2e/harness.h"
#include "win32/utf16.h"
#include "win32/windows_platform.h"

namespace trampoline {
namespace {

// The stand-in with this process's environment and one request added.
result<std::unique_ptr<childProcess>> startStandIn(win32::windowsPlatform& sys,
                                                   const std::u16string& request) {
  // The request travels as one more environment entry, here STAND_IN_EXIT with the status the
  // child is to end with.
  std::vector<std::u16string> entries = sys.environmentList();
  entries.push_back(request);
  const std::string program = win32::toUtf8(e2e::standInProgram());
  // The temporary view lives until startSuspended returns, so whatever block() refers to lasts for
  // the whole call.
  return sys.startSuspended(program, u"claude.vendor.exe", environmentView(sys, entries).block());
}

TEST(StartSuspended, ResumedChildEndsWithItsWholeStatus) {
  win32::windowsPlatform sys;
  // A status that needs all 32 bits: cut to its low byte it would read 0x3A.
  result<std::unique_ptr<childProcess>> started = startStandIn(sys, u"STAND_IN_EXIT=0xC000013A");
  ASSERT_TRUE(started.ok()) << started.failure().message;
  childProcess& child = *started.value();
  EXPECT_NE(child.id(), 0u);
  // Resuming gives back an error or nothing, hence ASSERT_FALSE. It must come before wait(), since
  // a child still suspended would not end by itself.
  ASSERT_FALSE(child.resume());
  const waitOutcome outcome = child.wait();
  EXPECT_TRUE(outcome.exited) << outcome.failure.message;
  EXPECT_EQ(outcome.exitCode, 0xC000013Au);
}

TEST(StartSuspended, ChildThatIsTerminatedBeforeRunningEnds) {
  win32::windowsPlatform sys;
  result<std::unique_ptr<childProcess>> started = startStandIn(sys, u"STAND_IN_EXIT=7");
  ASSERT_TRUE(started.ok()) << started.failure().message;
  started.value()->terminate();
  const waitOutcome outcome = started.value()->wait();
  EXPECT_TRUE(outcome.exited);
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
  // Put back before the first assertion, because a failed ASSERT leaves the test at once and the
  // rest of the test program would go on without its standard handles.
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
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(message.rfind(missing + ": ", 0), 0u) << message;
  // Something must follow the program and the two characters ": ".
  EXPECT_GT(message.size(), missing.size() + 2);
  // Windows message texts usually end in a line break, which must not get into the message.
  EXPECT_EQ(message.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace trampoline
