#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "win32/system_message.h"

// The trampoline started inside a job of the harness's, as a terminal, a service or a CI
// runner starts it: a job without breakaway, so its child is created inside it too.
namespace e2e {
namespace {

constexpr DWORD childStatus = 11;
const std::string bindingOff = "job binding off (child not tied to trampoline lifetime): ";

// A job of the harness's with these limits; the harness ends what is left in it at the end.
class harnessJob {
 public:
  explicit harnessJob(const JOBOBJECT_BASIC_UI_RESTRICTIONS* ui = nullptr)
      : job_(CreateJobObjectW(nullptr, nullptr)) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    EXPECT_TRUE(
        SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits));
    if (ui != nullptr) {
      EXPECT_TRUE(SetInformationJobObject(job_, JobObjectBasicUIRestrictions,
                                          const_cast<JOBOBJECT_BASIC_UI_RESTRICTIONS*>(ui),
                                          sizeof *ui));
    }
  }
  harnessJob(const harnessJob&) = delete;
  harnessJob& operator=(const harnessJob&) = delete;
  ~harnessJob() { CloseHandle(job_); }

  // The launch starts inside the job; a start that cannot be put in it never runs.
  void enter(launch& how) {
    how.whileSuspended = [this](HANDLE process) {
      if (!assign(process)) TerminateProcess(process, 1);
    };
  }
  bool assign(HANDLE process) {
    if (AssignProcessToJobObject(job_, process)) return true;
    refused_ = GetLastError();
    return false;
  }
  // The error that kept the started process out of the job, or 0.
  DWORD refused() const { return refused_; }

 private:
  HANDLE job_;
  DWORD refused_ = 0;
};

std::vector<std::string> bindingLines(const outcome& result) {
  std::vector<std::string> lines;
  for (const std::string& line : messagesOf(result)) {
    if (line.find("job binding") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The trampoline's own job nests inside the harness's: the binding holds (no line even with
// diagnostics) and still ends what the child leaves running.
TEST(JobNesting, InsideAJobWithoutBreakawayTheBindingNestsAndHolds) {
  versionDirectory version;
  version.writeConfig(routedConfig);
  harnessJob outer;
  launch how = version.trampoline();
  outer.enter(how);
  how.environment[L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS"] = L"1";
  how.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
  how.environment[L"STAND_IN_GRANDCHILD"] = L"600 " + (version / L"grandchild-done");
  const outcome result = version.run(how);
  ASSERT_EQ(outer.refused(), 0u);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, childStatus);
  EXPECT_EQ(bindingLines(result), std::vector<std::string>{});
  ASSERT_TRUE(result.record);
  const DWORD grandchild = wcstoul(result.record->one("grandchild").c_str(), nullptr, 10);
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, grandchild);
  if (process != nullptr) {
    EXPECT_EQ(WaitForSingleObject(process, 2000), WAIT_OBJECT_0) << "the release left it running";
    CloseHandle(process);
  }
  Sleep(1000);
  EXPECT_FALSE(testsupport::exists(version / L"grandchild-done"));
}

// Why the system's refusal cannot be shown, found by trying it: a stand-in held suspended
// is put in a job with UI limits and then in a second job, which must be refused. Empty when
// it is (or when the first job cannot take the process, which the test then says).
std::string nestsUnderUiLimits(const JOBOBJECT_BASIC_UI_RESTRICTIONS& ui) {
  versionDirectory probe;
  harnessJob outer(&ui);
  harnessJob inner;
  launch how;
  how.program = probe.realPath();
  how.commandLine = quoteArgument(how.program);
  bool nested = false;
  how.whileSuspended = [&](HANDLE process) {
    nested = outer.assign(process) && inner.assign(process);
    TerminateProcess(process, 1);
  };
  probe.run(how);
  return nested ? "this system nests a job under one with UI limits (a second job took a "
                  "process already in one)"
                : "";
}

// A job with UI limits cannot have a job nested in it, so the binding fails: the run goes on
// unbound, and says so only with diagnostics on.
TEST(JobNesting, UnderAJobWithUiLimitsTheBindingFailsAndTheRunGoesOn) {
  const JOBOBJECT_BASIC_UI_RESTRICTIONS ui{JOB_OBJECT_UILIMIT_GLOBALATOMS};
  const std::string why = nestsUnderUiLimits(ui);
  if (!why.empty()) GTEST_SKIP() << why;
  for (const bool diagnostics : {false, true}) {
    SCOPED_TRACE(diagnostics ? "with diagnostics" : "without diagnostics");
    versionDirectory version;
    version.writeConfig(routedConfig);
    harnessJob outer(&ui);
    launch how = version.trampoline();
    outer.enter(how);
    if (diagnostics) how.environment[L"CLAUDE_DESKTOP_ENV_DIAGNOSTICS"] = L"1";
    how.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
    const outcome result = version.run(how);
    // A job with UI limits cannot nest in another one either.
    if (outer.refused() != 0) {
      GTEST_SKIP() << "this test program runs in a job of its own, so no job with UI limits "
                      "can be put around the trampoline (AssignProcessToJobObject: "
                   << trampoline::win32::systemMessage(outer.refused()) << ")";
    }
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, childStatus);
    if (!diagnostics) {
      EXPECT_EQ(result.errors, "");
      continue;
    }
    const std::vector<std::string> lines = bindingLines(result);
    ASSERT_EQ(lines.size(), 1u) << result.errors;
    EXPECT_EQ(lines[0].rfind(bindingOff + "AssignProcessToJobObject: ", 0), 0u) << lines[0];
    EXPECT_EQ(messagesOf(result).back(), lines[0]) << "written last, before the wait";
  }
}

}  // namespace
}  // namespace e2e
