#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "e2e/harness.h"
#include "support/links.h"
#include "support/unix.h"
#include "support/wine.h"

// However claude.vendor.exe leads back to a trampoline, the trampoline stops with 72 before it
// starts anything: no second process ever runs. Every run goes inside a kill-on-close job of
// the test's own, whose count of processes shows a second start, and whose closing ends a
// chain that would not end by itself.
namespace e2e {
namespace {

constexpr const char* prefix = "murvo-desktop-trampoline: ";

// The trampoline with this many zero bytes after its end, as a copy padded past any size a
// check of copies might stop reading at.
std::string paddedTrampoline(size_t padding) {
  const std::optional<std::string> program = testsupport::readFile(trampolineProgram());
  EXPECT_TRUE(program.has_value());
  return program.value_or("") + std::string(padding, '\0');
}

// A symbolic link at link to the file target, or why none could be made. Wine makes none
// through CreateSymbolicLinkW, but a Unix link made from the Linux side is one to it.
std::string symbolicLink(const std::wstring& link, const std::wstring& target) {
  const std::string why = testsupport::makeSymbolicLink(link, target);
  if (why.empty() || !testsupport::underWine()) return why;
  DeleteFileW(link.c_str());
  return testsupport::makeUnixSymlink(target, link) ? "" : why + "; nor a Unix symbolic link";
}

struct jobRun {
  outcome result;
  DWORD processes = 0;  // every process that ran in the job, the one started included
};

jobRun runInOwnJob(const versionDirectory& version, launch how) {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  EXPECT_NE(job, nullptr) << GetLastError();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  EXPECT_TRUE(
      SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits));
  how.whileSuspended = [job](HANDLE process) {
    EXPECT_TRUE(AssignProcessToJobObject(job, process)) << GetLastError();
  };
  jobRun run;
  run.result = version.finish(version.start(how), 5000);
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  EXPECT_TRUE(QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                        sizeof accounting, nullptr))
      << GetLastError();
  run.processes = accounting.TotalProcesses;
  CloseHandle(job);
  return run;
}

// Lays out the version directory (the trampoline as claude.exe, nothing beside it yet) and
// the one linked to it; gives why it could not, which skips the test.
using layoutOf =
    std::function<std::string(const versionDirectory& version, const versionDirectory& other)>;

std::string padTrampolines(std::initializer_list<const versionDirectory*> versions) {
  for (const versionDirectory* each : versions) {
    if (!testsupport::writeFile(each->trampolinePath(), paddedTrampoline(600 * 1024)))
      return "could not pad the trampoline";
  }
  return "";
}

layoutOf copyPadded(size_t padding) {
  return [padding](const versionDirectory& version, const versionDirectory&) {
    return testsupport::writeFile(version.realPath(), paddedTrampoline(padding))
               ? std::string()
               : std::string("could not write the copy");
  };
}

// Started as claude.exe, or by the real executable's own name.
void expectNoSelfStart(const layoutOf& layout, bool by_its_own_name = false) {
  versionDirectory version(false);
  versionDirectory other(false);
  if (const std::string why = layout(version, other); !why.empty()) GTEST_SKIP() << why;
  version.writeConfig(routedConfig);
  launch how = version.trampoline({L"--version"});
  if (by_its_own_name) {
    how.program = version.realPath();
    how.commandLine = quoteArgument(version.realPath()) + L" --version";
  }
  const jobRun run = runInOwnJob(version, how);
  ASSERT_TRUE(run.result.ended) << "still running: a trampoline started another";
  EXPECT_EQ(run.result.exitCode, 72u);
  EXPECT_EQ(run.processes, 1u) << "a second process was started";
  EXPECT_EQ(run.result.errors,
            std::string(prefix) + "the real Claude Code binary is a copy of this trampoline: " +
                printedRealPath(version) + "\n" + prefix +
                "re-run `npx murvo-claude` to repair this install, or delete this version "
                "directory to let Claude Desktop download it again\n");
}

TEST(SelfStart, ACopy) {
  expectNoSelfStart(copyPadded(0));
}

TEST(SelfStart, ACopyPaddedTo600KiB) {
  expectNoSelfStart(copyPadded(600 * 1024));
}

TEST(SelfStart, ACopyPaddedTo5MiB) {
  expectNoSelfStart(copyPadded(5 << 20));
}

TEST(SelfStart, ACopyPaddedTo40MiB) {
  expectNoSelfStart(copyPadded(40 << 20));
}

TEST(SelfStart, ACopyPaddedTo600KiBStartedByItsOwnName) {
  expectNoSelfStart(copyPadded(600 * 1024), true);
}

TEST(SelfStart, AHardLinkToItselfPaddedTo600KiB) {
  expectNoSelfStart([](const versionDirectory& version, const versionDirectory&) {
    const std::string why = padTrampolines({&version});
    return why.empty() ? testsupport::makeHardLink(version.realPath(), version.trampolinePath())
                       : why;
  });
}

TEST(SelfStart, ASymbolicLinkToItselfPaddedTo600KiB) {
  expectNoSelfStart([](const versionDirectory& version, const versionDirectory&) {
    const std::string why = padTrampolines({&version});
    return why.empty() ? symbolicLink(version.realPath(), version.trampolinePath()) : why;
  });
}

TEST(SelfStart, TwoDirectoriesLinkedCrosswisePaddedTo600KiB) {
  expectNoSelfStart([](const versionDirectory& version, const versionDirectory& other) {
    std::string why = padTrampolines({&version, &other});
    if (why.empty()) why = symbolicLink(version.realPath(), other.trampolinePath());
    if (why.empty()) why = symbolicLink(other.realPath(), version.trampolinePath());
    return why;
  });
}

}  // namespace
}  // namespace e2e
