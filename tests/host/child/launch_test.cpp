#include "child/launch.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;
using namespace std::string_literals;

constexpr const char* program = "C:\\v\\claude.vendor.exe";
const std::string prefix = "murvo-desktop-trampoline: ";

// A fake whose child runs and ends with `code`.
struct launchFixture : ::testing::Test {
  fakePlatform sys;
  launchFixture() {
    sys.commandLine = u"\"claude.exe\"  alpha \"beta gamma\"";
    sys.env = {{"Path", "C:\\bin"}, {"SystemRoot", "C:\\windows"}};
  }
  std::u16string ownBlock() { return environmentView(sys, sys.environmentList()).block(); }
  std::vector<std::string> eventsAfterStart() const {
    const size_t start = sys.indexOf(std::string("startSuspended ") + program);
    return std::vector<std::string>(sys.events.begin() + static_cast<long>(start),
                                    sys.events.end());
  }
};

TEST_F(launchFixture, RunsTheChildWithOwnArgumentsAndEnvironment) {
  sys.childOutcome = waitOutcome{true, 0xC000013A, {}};
  EXPECT_EQ(launchReal(sys, ownBlock(), program, false), 0xC000013Au);
  EXPECT_EQ(sys.startedProgram, program);
  EXPECT_EQ(sys.startedCommandLine, u"claude.exe  alpha \"beta gamma\"");
  EXPECT_EQ(sys.startedEnvironment, u"Path=C:\\bin\0SystemRoot=C:\\windows\0\0"s);
  EXPECT_TRUE(sys.lines.empty());
}

TEST_F(launchFixture, AnEmptyCommandLineGivesTheOwnPathAsArgumentZero) {
  sys.commandLine.clear();
  sys.ownPathResult = std::string("C:\\Claude\\app 1.0\\claude.exe");
  launchReal(sys, ownBlock(), program, false);
  EXPECT_EQ(sys.startedCommandLine, u"\"C:\\Claude\\app 1.0\\claude.exe\"");
}

TEST_F(launchFixture, ALineTooLongToPassOnGives72AndStartsNothing) {
  sys.commandLine = u" " + std::u16string(32765, u'a');
  EXPECT_EQ(launchReal(sys, ownBlock(), program, false), 72u);
  EXPECT_EQ(sys.lines,
            std::vector<std::string>{prefix + "could not start Claude Code at " + program +
                                     ": its command line would be 32768 characters, "
                                     "more than the 32766 that Windows can pass on\n"});
  EXPECT_EQ(sys.indexOf(std::string("startSuspended ") + program), sys.events.size());
}

TEST_F(launchFixture, InterruptsAreIgnoredFromJustBeforeTheStart) {
  launchReal(sys, ownBlock(), program, false);
  EXPECT_EQ(sys.indexOf("ignoreConsoleInterrupts") + 1,
            sys.indexOf(std::string("startSuspended ") + program));
}

TEST_F(launchFixture, BindsBeforeResumingAndReleasesAfterTheStatus) {
  sys.childOutcome = waitOutcome{false, 0, error{"WaitForSingleObject: Access is denied."}};
  EXPECT_EQ(launchReal(sys, ownBlock(), program, false), 72u);
  const std::string line = prefix + "Claude Code exited abnormally at " + program +
                           ": WaitForSingleObject: Access is denied.\n";
  EXPECT_EQ(eventsAfterStart(),
            (std::vector<std::string>{std::string("startSuspended ") + program,
                                      "assignToKillOnCloseJob 4242", "resume", "wait",
                                      "line: " + line, "release", "child closed"}));
}

TEST_F(launchFixture, FailedStartGives72AndBindsNothing) {
  sys.startFailure = error{std::string(program) + ": Access is denied."};
  EXPECT_EQ(launchReal(sys, ownBlock(), program, false), 72u);
  EXPECT_EQ(sys.lines,
            std::vector<std::string>{prefix + "could not start Claude Code at " + program + ": " +
                                     program + ": Access is denied.\n"});
  EXPECT_EQ(eventsAfterStart().size(), 2u);  // the start and its line
}

TEST_F(launchFixture, FailedBindingRunsUnboundAndSilentWithoutDiagnostics) {
  sys.bindFailure = error{"OpenProcess: Access is denied."};
  sys.childOutcome = waitOutcome{true, 3, {}};
  EXPECT_EQ(launchReal(sys, ownBlock(), program, false), 3u);
  EXPECT_TRUE(sys.lines.empty());
  EXPECT_EQ(eventsAfterStart(), (std::vector<std::string>{std::string("startSuspended ") + program,
                                                          "assignToKillOnCloseJob 4242", "resume",
                                                          "wait", "child closed"}));
}

TEST_F(launchFixture, FailedBindingIsReportedBeforeTheWaitWithDiagnostics) {
  sys.bindFailure = error{"OpenProcess: Access is denied."};
  sys.childOutcome = waitOutcome{true, 1, {}};
  EXPECT_EQ(launchReal(sys, ownBlock(), program, true), 1u);
  const std::string line =
      prefix +
      "job binding off (child not tied to trampoline lifetime): OpenProcess: Access is "
      "denied.\n";
  EXPECT_EQ(sys.lines, std::vector<std::string>{line});
  EXPECT_LT(sys.indexOf("line: " + line), sys.indexOf("resume"));
}

TEST_F(launchFixture, FailedResumeEndsTheChildAndGives72) {
  sys.resumeFailure = error{"ResumeThread: Access is denied."};
  EXPECT_EQ(launchReal(sys, ownBlock(), program, false), 72u);
  const std::string line =
      prefix + "could not start Claude Code at " + program + ": ResumeThread: Access is denied.\n";
  EXPECT_EQ(eventsAfterStart(),
            (std::vector<std::string>{std::string("startSuspended ") + program,
                                      "assignToKillOnCloseJob 4242", "resume", "terminate",
                                      "line: " + line, "release", "child closed"}));
}

TEST_F(launchFixture, FailedResumeOfAnUnboundChildStillEndsIt) {
  sys.bindFailure = error{"CreateJobObject: Access is denied."};
  sys.resumeFailure = error{"ResumeThread: Access is denied."};
  EXPECT_EQ(launchReal(sys, ownBlock(), program, false), 72u);
  EXPECT_TRUE(sys.saw("terminate"));
  EXPECT_FALSE(sys.saw("wait"));
  EXPECT_EQ(sys.lines.size(), 1u);
}

TEST_F(launchFixture, TheChildGetsTheGivenBlockAndNotTheOwnEnvironment) {
  launchReal(sys, u"X=1\0\0"s, program, false);
  EXPECT_EQ(sys.startedEnvironment, u"X=1\0\0"s);
  EXPECT_FALSE(sys.saw("environmentList"));
}

}  // namespace
}  // namespace trampoline
