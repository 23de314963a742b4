#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/unix.h"

namespace e2e {
namespace {

constexpr const char* prefix = "murvo-desktop-trampoline: ";

TEST(ExitStatus, TheChildsWholeCodeComesBackUnchanged) {
  // 256 would come back as 0, and 0x12345678 as 0x78, if only the low byte survived.
  for (const DWORD code : {0u, 1u, 3u, 255u, 256u, 0xC000013Au, 0xFFFFFFFFu, 0x12345678u}) {
    SCOPED_TRACE(code);
    versionDirectory version;
    version.writeConfig(routedConfig);
    launch how = version.trampoline({L"run"});
    how.environment[L"STAND_IN_EXIT"] = std::to_wstring(code);
    const outcome result = version.run(how);
    // finish() kills a run that times out with exit code 1, which the 1u case could take for the
    // child's own.
    ASSERT_TRUE(result.ended);
    EXPECT_TRUE(result.record.has_value());
    EXPECT_EQ(result.exitCode, code);
    EXPECT_EQ(result.errors, "");
  }
}

// Needs a directory with no file to run at realPath(). Neither caller writes a config, and the
// whole text is compared, so any further message would fail here.
void expectMissingRealExecutable(versionDirectory& version) {
  const outcome result = version.run(version.trampoline({L"--version"}));
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 72u);
  EXPECT_FALSE(result.record.has_value());
  const std::string real = utf8(finalPath(version.path())) + "\\claude.vendor.exe";
  EXPECT_EQ(result.errors, std::string(prefix) + "the real Claude Code binary is missing: " + real +
                               "\n" + prefix +
                               "re-run `npx murvo-claude` to repair this install, or delete this "
                               "version directory to let Claude Desktop download it again\n");
}

TEST(ExitStatus, AMissingRealExecutableGivesTheTwoLinesAnd72) {
  versionDirectory version(false);
  expectMissingRealExecutable(version);
}

TEST(ExitStatus, ARealExecutableThatIsAFolderGivesTheTwoLinesAnd72) {
  versionDirectory version(false);
  // The name now exists, yet the answer must be the same as for a missing file.
  ASSERT_TRUE(CreateDirectoryW(version.realPath().c_str(), nullptr));
  expectMissingRealExecutable(version);
}

TEST(ExitStatus, ARealExecutableThatIsNoProgramGivesOneLineAnd72) {
  versionDirectory version(false);
  ASSERT_TRUE(testsupport::writeFile(version.realPath(), "this is only text\r\n"));
  version.writeConfig(routedConfig);
  const outcome result = version.run(version.trampoline({L"--version"}));
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 72u);
  const std::vector<std::string> lines = linesOf(result.errors);
  ASSERT_EQ(lines.size(), 1u) << result.errors;
  const std::string start = std::string(prefix) + "could not start Claude Code at " +
                            utf8(finalPath(version.path())) + "\\claude.vendor.exe: ";
  EXPECT_EQ(lines[0].rfind(start, 0), 0u) << lines[0];
  // The system's wording can vary, so only its presence is checked.
  EXPECT_GT(lines[0].size(), start.size()) << "the system's message is missing";
  // linesOf() gives the same line with or without a final newline, so the raw text is checked.
  EXPECT_EQ(result.errors.back(), '\n');
}

// Claude Desktop may reach a version directory through a link: the real executable is the
// one beside the link's target, not beside the link.
TEST(ExitStatus, StartedThroughASymbolicLinkTheTargetsRealExecutableRuns) {
  versionDirectory version;
  // The link's own folder holds no claude.vendor.exe, so looking beside the link can't give status
  // 5.
  temporaryDirectory elsewhere(L"link");
  const std::wstring link = elsewhere / L"claude.exe";
  ASSERT_TRUE(testsupport::makeUnixSymlink(version.trampolinePath(), link));
  launch how = version.trampoline({L"through", L"a link"});
  how.program = link;
  how.commandLine = quoteArgument(link) + L" through \"a link\"";
  how.environment[L"STAND_IN_EXIT"] = L"5";
  const outcome result = version.run(how);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 5u) << result.errors;
  ASSERT_TRUE(result.record.has_value());
  // Argument 0 stays the link as typed, although the program was found through its target.
  EXPECT_EQ(result.record->all("arg"), (std::vector<std::wstring>{link, L"through", L"a link"}));
}

}  // namespace
}  // namespace e2e
