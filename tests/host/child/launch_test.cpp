#include "child/launch.h"

#include <gtest/gtest.h>

#include <functional>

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
    sys.arguments = {u"claude.exe", u"alpha", u"beta gamma"};
    sys.env = {{"Path", "C:\\bin"}, {"SystemRoot", "C:\\windows"}};
  }
  static std::vector<std::string> eventsFromTheJob(const fakePlatform& sys) {
    const size_t start = sys.indexOf("createKillOnCloseJob");
    return std::vector<std::string>(sys.events.begin() + static_cast<long>(start),
                                    sys.events.end());
  }
};

TEST_F(launchFixture, RunsTheChildWithOwnArgumentsAndEnvironment) {
  sys.childOutcome = waitOutcome{true, 0xC000013A, {}};
  EXPECT_EQ(launchReal(sys, program), 0xC000013Au);
  EXPECT_EQ(sys.startedProgram, program);
  EXPECT_EQ(sys.startedCommandLine, u"claude.exe alpha \"beta gamma\"");
  EXPECT_EQ(sys.startedEnvironment, u"Path=C:\\bin\0SystemRoot=C:\\windows\0\0"s);
  EXPECT_TRUE(sys.lines.empty());
}

TEST_F(launchFixture, InterruptsAreIgnoredFromJustBeforeTheJobAndTheStart) {
  launchReal(sys, program);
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
  const std::string diagnostics = "getEnv CLAUDE_DESKTOP_ENV_DIAGNOSTICS";
  const std::string binding_off =
      "line: " + prefix + "job binding off (child not tied to trampoline lifetime): ";
  const std::string could_not_start =
      "line: " + prefix + "could not start Claude Code at " + program + ": ";
  const struct {
    const char* what;
    std::function<void(fakePlatform&)> arrange;
    uint32_t status;
    std::vector<std::string> events;
  } cases[] = {
      {"inside the job",
       [](fakePlatform&) {},
       3,
       {"createKillOnCloseJob", in_job, "resume", "wait", "release", "child closed", "job closed"}},
      {"the start inside the job refused",
       [](fakePlatform& s) { s.startInJobFailure = error{"UpdateProcThreadAttribute: x"}; },
       3,
       {"createKillOnCloseJob", in_job, suspended, "assignToKillOnCloseJob 4242", "resume", "wait",
        "release", "child closed", "job closed"}},
      {"no job, diagnostics off",
       [](fakePlatform& s) { s.jobFailure = error{"CreateJobObject: Access is denied."}; },
       3,
       {"createKillOnCloseJob", suspended, diagnostics, "resume", "wait", "child closed"}},
      {"no job, diagnostics on",
       [](fakePlatform& s) {
         s.env.emplace_back("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", "1");
         s.jobFailure = error{"SetInformationJobObject: Access is denied."};
       },
       3,
       {"createKillOnCloseJob", suspended, diagnostics,
        binding_off + "SetInformationJobObject: Access is denied.\n", "resume", "wait",
        "child closed"}},
      {"the assignment refused, diagnostics on",
       [](fakePlatform& s) {
         s.env.emplace_back("CLAUDE_DESKTOP_ENV_DIAGNOSTICS", "1");
         s.startInJobFailure = error{"UpdateProcThreadAttribute: x"};
         s.bindFailure = error{"OpenProcess: Access is denied."};
       },
       3,
       {"createKillOnCloseJob", in_job, suspended, "assignToKillOnCloseJob 4242", "job closed",
        diagnostics, binding_off + "OpenProcess: Access is denied.\n", "resume", "wait",
        "child closed"}},
      {"no start at all",
       [](fakePlatform& s) { s.startFailure = error{"C:\\v: Access is denied."}; },
       72,
       {"createKillOnCloseJob", in_job, suspended, could_not_start + "C:\\v: Access is denied.\n",
        "job closed"}},
      {"the resume fails",
       [](fakePlatform& s) {
         s.startInJobFailure = error{"UpdateProcThreadAttribute: x"};
         s.resumeFailure = error{"ResumeThread: Access is denied."};
       },
       72,
       {"createKillOnCloseJob", in_job, suspended, "assignToKillOnCloseJob 4242", "resume",
        "terminate", could_not_start + "ResumeThread: Access is denied.\n", "release",
        "child closed", "job closed"}},
      {"the resume of an unbound child fails",
       [](fakePlatform& s) {
         s.jobFailure = error{"CreateJobObject: Access is denied."};
         s.resumeFailure = error{"ResumeThread: Access is denied."};
       },
       72,
       {"createKillOnCloseJob", suspended, diagnostics, "resume", "terminate",
        could_not_start + "ResumeThread: Access is denied.\n", "child closed"}},
      {"the wait fails",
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
    fakePlatform run;
    run.env = sys.env;
    run.childOutcome = waitOutcome{true, 3, {}};
    c.arrange(run);
    EXPECT_EQ(launchReal(run, program), c.status) << c.what;
    EXPECT_EQ(eventsFromTheJob(run), c.events) << c.what;
  }
}

TEST_F(launchFixture, TheLaunchLeavesTheOwnEnvironmentAlone) {
  const auto before = sys.env;
  launchReal(sys, program);
  EXPECT_EQ(sys.env, before);
}

}  // namespace
}  // namespace trampoline
