/*
 * Drives launchReal against a fake platform that records each call as an event and can be told to
 * fail at a chosen step. A launch builds the command line, ignores interrupts, makes the job,
 * starts the child, binds it where needed, resumes it, waits and gives back a status. The tests
 * check what the child was given, the status, and above all the order of the events, since a child
 * that ran before it was bound could outlive its parent.
 */
#include "child/launch.h"

#include <gtest/gtest.h>

#include <functional>

#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;
using namespace std::string_literals;

constexpr const char* program = "C:\\v\\claude.vendor.exe";
const std::string ownPath = "C:\\v\\claude.exe";
const std::string prefix = "murvo-desktop-trampoline: ";

// A fake whose child runs and ends with `code`.
struct launchFixture : ::testing::Test {
  fakePlatform sys;
  launchFixture() {
    sys.commandLine = u"\"claude.exe\"  alpha \"beta gamma\"";
    sys.env = {{"Path", "C:\\bin"}, {"SystemRoot", "C:\\windows"}};
  }
  // Builds the block from the fake's own environment, as a caller would before a launch. It takes
  // the fake as a parameter because the table test below makes a new one for each case.
  static std::u16string ownBlock(fakePlatform& sys) {
    return environmentView(sys, sys.environmentList()).block();
  }
  // Leaves out what is recorded before the job is made, such as the ignoring of interrupts, so
  // that the expected lists begin with createKillOnCloseJob.
  static std::vector<std::string> eventsFromTheJob(const fakePlatform& sys) {
    const size_t start = sys.indexOf("createKillOnCloseJob");
    return std::vector<std::string>(sys.events.begin() + static_cast<long>(start),
                                    sys.events.end());
  }
};

TEST_F(launchFixture, RunsTheChildWithOwnArgumentsAndEnvironment) {
  // A status with the top bit set shows that the child's code comes back as 32 unsigned bits,
  // unchanged.
  sys.childOutcome = waitOutcome{true, 0xC000013A, {}};
  EXPECT_EQ(launchReal(sys, ownBlock(sys), program, ownPath, false), 0xC000013Au);
  EXPECT_EQ(sys.startedProgram, program);
  EXPECT_EQ(sys.startedCommandLine, u"\"claude.exe\"  alpha \"beta gamma\"");
  EXPECT_EQ(sys.startedEnvironment, u"Path=C:\\bin\0SystemRoot=C:\\windows\0\0"s);
  EXPECT_TRUE(sys.lines.empty());
}

TEST_F(launchFixture, AnEmptyCommandLineGivesTheOwnPathAsArgumentZero) {
  sys.commandLine.clear();
  launchReal(sys, ownBlock(sys), program, "C:\\Claude\\app 1.0\\claude.exe", false);
  EXPECT_EQ(sys.startedCommandLine, u"\"C:\\Claude\\app 1.0\\claude.exe\"");
}

TEST_F(launchFixture, ALineTooLongToPassOnGives72AndStartsNothing) {
  sys.commandLine.clear();
  // The path has 7 + 32759 = 32766 characters and would just fit, but its space calls for quotes,
  // and these two bring the line to 32768.
  EXPECT_EQ(launchReal(sys, ownBlock(sys), program, "C:\\a b\\" + std::string(32759, 'a'), false),
            72u);
  EXPECT_EQ(sys.lines,
            std::vector<std::string>{prefix + "could not start Claude Code at " + program +
                                     ": its command line would be 32768 characters, "
                                     "more than the 32766 that Windows can pass on\n"});
  // The length is checked before anything is created, so a refused line leaves no job to close and
  // no child to end.
  EXPECT_FALSE(sys.saw("createKillOnCloseJob"));
  EXPECT_EQ(sys.startedProgram, "");
}

TEST_F(launchFixture, InterruptsAreIgnoredFromJustBeforeTheJobAndTheStart) {
  launchReal(sys, ownBlock(sys), program, ownPath, false);
  // The + 1 asks for neighbours in the event list: no other recorded call may come between
  // ignoring interrupts and making the job, nor between the job and the start.
  EXPECT_EQ(sys.indexOf("ignoreConsoleInterrupts") + 1, sys.indexOf("createKillOnCloseJob"));
  EXPECT_EQ(sys.indexOf("createKillOnCloseJob") + 1,
            sys.indexOf(std::string("startInJob ") + program));
}

// Each way through a launch, from the making of the job on: which start is used, when the
// child is bound and resumed, and that the job is released only after the status, or
// closed at once when the child cannot be in it.
TEST_F(launchFixture, EachWayThroughTheStartBindsTheChildBeforeItRuns) {
  const std::string in_job = std::string("startInJob ") + program;
  const std::string suspended = std::string("startSuspended ") + program;
  const std::string binding_off =
      "line: " + prefix + "job binding off (child not tied to trampoline lifetime): ";
  const std::string could_not_start =
      "line: " + prefix + "could not start Claude Code at " + program + ": ";
  // A child started in the job is never assigned to it, while one from startSuspended is assigned
  // before its resume if there is a job. Without a job the launch goes on unbound, and only
  // diagnostics make it say so.
  const struct {
    const char* what;
    bool diagnostics;
    std::function<void(fakePlatform&)> arrange;
    uint32_t status;
    std::vector<std::string> events;
  } cases[] = {
      {"inside the job",
       false,
       [](fakePlatform&) {},
       3,
       {"createKillOnCloseJob", in_job, "resume", "wait", "release", "child closed", "job closed"}},
      {"the start inside the job refused",
       false,
       [](fakePlatform& s) { s.startInJobFailure = error{"UpdateProcThreadAttribute: x"}; },
       3,
       {"createKillOnCloseJob", in_job, suspended, "assignToKillOnCloseJob 4242", "resume", "wait",
        "release", "child closed", "job closed"}},
      {"no job, diagnostics off",
       false,
       [](fakePlatform& s) { s.jobFailure = error{"CreateJobObject: Access is denied."}; },
       3,
       {"createKillOnCloseJob", suspended, "resume", "wait", "child closed"}},
      {"no job, diagnostics on",
       true,
       [](fakePlatform& s) { s.jobFailure = error{"SetInformationJobObject: Access is denied."}; },
       3,
       {"createKillOnCloseJob", suspended,
        binding_off + "SetInformationJobObject: Access is denied.\n", "resume", "wait",
        "child closed"}},
      {"the assignment refused, diagnostics on",
       true,
       [](fakePlatform& s) {
         // The start in the job has to be refused first, since only the suspended start leads to
         // an assignment. When that fails too, the job is closed before the child is resumed, and
         // no release follows.
         s.startInJobFailure = error{"UpdateProcThreadAttribute: x"};
         s.bindFailure = error{"OpenProcess: Access is denied."};
       },
       3,
       {"createKillOnCloseJob", in_job, suspended, "assignToKillOnCloseJob 4242", "job closed",
        binding_off + "OpenProcess: Access is denied.\n", "resume", "wait", "child closed"}},
      {"no start at all",
       false,
       [](fakePlatform& s) { s.startFailure = error{"C:\\v: Access is denied."}; },
       72,
       {"createKillOnCloseJob", in_job, suspended, could_not_start + "C:\\v: Access is denied.\n",
        "job closed"}},
      {"the resume fails",
       false,
       [](fakePlatform& s) {
         // A child that cannot be resumed is terminated, so that it does not stay behind
         // suspended. The launch then counts as not started: status 72 and no wait.
         s.startInJobFailure = error{"UpdateProcThreadAttribute: x"};
         s.resumeFailure = error{"ResumeThread: Access is denied."};
       },
       72,
       {"createKillOnCloseJob", in_job, suspended, "assignToKillOnCloseJob 4242", "resume",
        "terminate", could_not_start + "ResumeThread: Access is denied.\n", "release",
        "child closed", "job closed"}},
      {"the resume of an unbound child fails",
       false,
       [](fakePlatform& s) {
         // With no job there is nothing to release or close, so ending the child rests on the
         // terminate call alone.
         s.jobFailure = error{"CreateJobObject: Access is denied."};
         s.resumeFailure = error{"ResumeThread: Access is denied."};
       },
       72,
       {"createKillOnCloseJob", suspended, "resume", "terminate",
        could_not_start + "ResumeThread: Access is denied.\n", "child closed"}},
      {"the wait fails",
       false,
       [](fakePlatform& s) {
         s.childOutcome = waitOutcome{false, 0, error{"WaitForSingleObject: Access is denied."}};
       },
       72,
       {"createKillOnCloseJob", in_job, "resume", "wait",
        "line: " + prefix + "Claude Code exited abnormally at " + program +
            ": WaitForSingleObject: Access is denied.\n",
        "release", "child closed", "job closed"}},
  };
  for (const auto& c : cases) {
    // A new fake for each case keeps failures and events from carrying over. The outcome of 3 is
    // set before arrange runs, so that the case of the failing wait can replace it.
    fakePlatform run;
    run.env = sys.env;
    run.childOutcome = waitOutcome{true, 3, {}};
    c.arrange(run);
    EXPECT_EQ(launchReal(run, ownBlock(run), program, ownPath, c.diagnostics), c.status) << c.what;
    // The whole list is compared, so an extra, missing or moved call fails the case. Where a bound
    // child was started, "release" must come before the handles of child and job are closed.
    EXPECT_EQ(eventsFromTheJob(run), c.events) << c.what;
  }
}

TEST_F(launchFixture, TheChildGetsTheGivenBlockAndNotTheOwnEnvironment) {
  // The given block differs from the fake's own environment, which holds Path and SystemRoot, so a
  // launch that built its own block would show in the comparison.
  launchReal(sys, u"X=1\0\0"s, program, ownPath, false);
  EXPECT_EQ(sys.startedEnvironment, u"X=1\0\0"s);
  EXPECT_FALSE(sys.saw("environmentList"));
}

}  // namespace
}  // namespace trampoline
