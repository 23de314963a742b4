#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/links.h"

// The trampoline started through a link: the real executable is looked for beside what
// the link resolves to. A symbolic link resolves to its target; a hard link is the file
// itself under a second name, so it resolves to where it lies.
namespace e2e {
namespace {

using testsupport::temporaryDirectory;

constexpr DWORD childStatus = 6;

launch startedAs(const versionDirectory& version, const std::wstring& link) {
  launch how = version.trampoline();
  how.program = link;
  how.commandLine = quoteArgument(link);
  how.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
  return how;
}

TEST(OwnPathLinks, ThroughASymbolicLinkTheRealExecutableIsTheOneBesideTheTarget) {
  versionDirectory version;
  temporaryDirectory elsewhere(L"link");
  const std::wstring link = elsewhere / L"claude.exe";
  const std::string refused = testsupport::makeSymbolicLink(link, version.trampolinePath());
  if (!refused.empty()) GTEST_SKIP() << refused;

  const outcome result = version.run(startedAs(version, link));
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, childStatus) << result.errors;
  ASSERT_TRUE(result.record) << result.errors;
  EXPECT_EQ(result.record->all("arg"), std::vector<std::wstring>{link});
}

TEST(OwnPathLinks, ThroughAHardLinkTheRealExecutableIsTheOneBesideTheLink) {
  versionDirectory version;
  temporaryDirectory elsewhere(L"link");
  const std::wstring link = elsewhere / L"claude.exe";
  ASSERT_EQ(testsupport::makeHardLink(link, version.trampolinePath()), "");

  // Nothing beside the link: the one beside the other name is not taken.
  const outcome missing = version.run(startedAs(version, link));
  ASSERT_TRUE(missing.ended);
  EXPECT_EQ(missing.exitCode, 72u);
  EXPECT_EQ(messagesOf(missing),
            (std::vector<std::string>{
                "the real Claude Code binary is missing: " + utf8(finalPath(elsewhere.path())) +
                    "\\claude.vendor.exe",
                "re-run `npx murvo-claude` to repair this install, or delete this version "
                "directory to let Claude Desktop download it again"}));
  EXPECT_FALSE(missing.record);

  ASSERT_TRUE(
      CopyFileW(standInProgram().c_str(), (elsewhere / L"claude.vendor.exe").c_str(), TRUE));
  const outcome result = version.run(startedAs(version, link));
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, childStatus) << result.errors;
  EXPECT_TRUE(result.record);
}

}  // namespace
}  // namespace e2e
