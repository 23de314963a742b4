#include "driver/run.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace trampoline {
namespace {

using testing::fakePlatform;

constexpr const char* ownPath = "C:\\Claude\\app-1.0\\claude.exe";
constexpr const char* realPath = "C:\\Claude\\app-1.0\\claude.vendor.exe";
constexpr const char* repairHint =
    "murvo-desktop-trampoline: re-run `npx murvo-claude` to repair this install, or delete "
    "this version directory to let Claude Desktop download it again\n";

TEST(RunTrampoline, OwnPathUnknownEndsWith78AndItsLine) {
  fakePlatform sys;
  sys.ownPathResult = error{"The specified module could not be found."};
  EXPECT_EQ(runTrampoline(sys), 78u);
  EXPECT_EQ(sys.lines, std::vector<std::string>{
                           "murvo-desktop-trampoline: could not determine my own path: The "
                           "specified module could not be found.\n"});
  EXPECT_EQ(sys.events.size(), 2u);  // the question and the line, nothing after
}

TEST(RunTrampoline, MissingRealExecutableGives72AndTwoLinesAndLooksAtNothingElse) {
  fakePlatform sys;
  EXPECT_EQ(runTrampoline(sys), 72u);
  EXPECT_EQ(sys.lines,
            (std::vector<std::string>{std::string("murvo-desktop-trampoline: the real Claude Code "
                                                  "binary is missing: ") +
                                          realPath + "\n",
                                      repairHint}));
  EXPECT_EQ(sys.events,
            (std::vector<std::string>{"ownPath", std::string("resolveLinks ") + ownPath,
                                      std::string("status ") + realPath, "line: " + sys.lines[0],
                                      "line: " + sys.lines[1]}));
}

TEST(RunTrampoline, RealExecutableThatIsADirectoryGives72AndTwoLines) {
  fakePlatform sys;
  sys.statuses.insert_or_assign(realPath, result<pathStatus>(pathStatus{true}));
  EXPECT_EQ(runTrampoline(sys), 72u);
  ASSERT_EQ(sys.lines.size(), 2u);
  EXPECT_EQ(sys.lines[1], repairHint);
  EXPECT_FALSE(sys.saw("startSuspended " + std::string(realPath)));
}

TEST(RunTrampoline, StatusFailureOtherThanMissingAlsoGives72) {
  fakePlatform sys;
  sys.statuses.insert_or_assign(realPath, result<pathStatus>(error{"Access is denied."}));
  EXPECT_EQ(runTrampoline(sys), 72u);
  EXPECT_EQ(sys.lines.size(), 2u);
}

TEST(RunTrampoline, RealExecutableIsLookedForBesideTheLinkTarget) {
  fakePlatform sys;
  sys.resolvedPath = "D:\\Versions\\2.0\\claude.exe";
  sys.addRealExecutable("D:\\Versions\\2.0\\claude.vendor.exe");
  EXPECT_EQ(runTrampoline(sys), 0u);
  EXPECT_EQ(sys.startedProgram, "D:\\Versions\\2.0\\claude.vendor.exe");
  EXPECT_TRUE(sys.lines.empty());
}

TEST(RunTrampoline, UnresolvableLinksKeepTheUnresolvedPathSilently) {
  fakePlatform sys;  // resolveLinks gives nothing
  sys.addRealExecutable();
  sys.childOutcome = waitOutcome{true, 3, {}};
  EXPECT_EQ(runTrampoline(sys), 3u);
  EXPECT_EQ(sys.startedProgram, realPath);
  EXPECT_TRUE(sys.lines.empty());
}

TEST(RunTrampoline, FailedStartGives72AndOneLine) {
  fakePlatform sys;
  sys.addRealExecutable();
  sys.startFailure = error{std::string(realPath) + ": %1 is not a valid Win32 application."};
  EXPECT_EQ(runTrampoline(sys), 72u);
  EXPECT_EQ(sys.lines,
            std::vector<std::string>{
                std::string("murvo-desktop-trampoline: could not start Claude Code at ") +
                realPath + ": " + realPath + ": %1 is not a valid Win32 application.\n"});
}

TEST(RunTrampoline, ChildStatusIsPassedOnWhole) {
  for (const uint32_t code : {0u, 1u, 72u, 255u, 256u, 0xC000013Au, 0xFFFFFFFFu}) {
    fakePlatform sys;
    sys.addRealExecutable();
    sys.childOutcome = waitOutcome{true, code, {}};
    EXPECT_EQ(runTrampoline(sys), code);
    EXPECT_TRUE(sys.lines.empty()) << code;
  }
}

}  // namespace
}  // namespace trampoline
