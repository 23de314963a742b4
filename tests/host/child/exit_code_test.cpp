/*
 * Checks how exitCodeFrom turns the outcome of a wait into the status to end with: a code that was
 * read passes through, a failed wait becomes a fixed status and one line of text.
 */
#include "child/exit_code.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace trampoline {
namespace {

TEST(ExitCodeFrom, PassesEveryExitCodeOnWholeAndSilently) {
  // 72 is in the list because a child may end with it too; then no line is written, which tells it
  // from the failure below. 256 and above show that nothing is cut to a byte.
  for (const uint32_t code : {0u, 1u, 3u, 72u, 255u, 256u, 259u, 0xC000013Au, 0xFFFFFFFFu}) {
    testing::fakePlatform sys;
    EXPECT_EQ(exitCodeFrom(sys, waitOutcome{true, code, {}}, "C:\\v\\claude.vendor.exe"), code);
    EXPECT_TRUE(sys.lines.empty());
  }
}

TEST(ExitCodeFrom, NoExitCodeGives72AndNamesTheProgram) {
  testing::fakePlatform sys;
  const waitOutcome failed{false, 0, error{"GetExitCodeProcess: Access is denied."}};
  EXPECT_EQ(exitCodeFrom(sys, failed, "C:\\v\\claude.vendor.exe"), 72u);
  EXPECT_EQ(sys.lines, std::vector<std::string>{
                           "murvo-desktop-trampoline: Claude Code exited abnormally at "
                           "C:\\v\\claude.vendor.exe: GetExitCodeProcess: Access is denied.\n"});
}

}  // namespace
}  // namespace trampoline
