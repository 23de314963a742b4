/*
 * Runs the trampoline against configs placed behind symbolic links and junctions, and checks the
 * messages, the exit status and the gateway address the child saw. Each test builds a version
 * directory, prepares a launch, makes the link last and hands the run's outcome to one shared
 * check. A refused config still starts the child, only unrouted, so both outcomes expect the
 * child's own status.
 */
#include <gtest/gtest.h>

#include <functional>

#include "e2e/harness.h"
#include "support/links.h"

// gateway.conf reached through links that Windows makes: a link at the file itself is
// refused, links in the directories above it are followed. Wine makes neither kind.
namespace e2e {
namespace {

constexpr DWORD childStatus = 5;
const std::string refusedAsLink =
    "Murvo routing is off for this session (config is not a regular file (symlink/reparse "
    "point)); starting Claude Code unrouted";
const std::wstring gateway = L"https://gateway.invalid";

// Checks a run's lines and whether the child saw the gateway.
void expectRun(const outcome& result, const std::vector<std::string>& lines, bool routed) {
  // A failed ASSERT returns from this helper only, so the junction loop still goes on to its next
  // case.
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, childStatus) << result.errors;
  EXPECT_EQ(messagesOf(result), lines);
  ASSERT_TRUE(result.record);
  EXPECT_EQ(result.record->env(L"ANTHROPIC_BASE_URL"),
            routed ? std::optional<std::wstring>(gateway) : std::nullopt);
}

launch trampolineOf(const versionDirectory& version) {
  launch how = version.trampoline();
  how.environment[L"STAND_IN_EXIT"] = std::to_wstring(childStatus);
  return how;
}

TEST(ReparsePoints, AConfigThatIsASymbolicLinkIsRefusedThoughItLeadsToAGoodFile) {
  versionDirectory version;
  ASSERT_TRUE(testsupport::writeFile(version / L"real.conf", routedConfig));
  // The target is relative, so Windows resolves it against the directory that holds the link.
  const std::string refused = testsupport::makeSymbolicLink(version.configPath(), L"real.conf");
  if (!refused.empty()) GTEST_SKIP() << refused;
  expectRun(version.run(trampolineOf(version)), {refusedAsLink}, false);
}

// Each arranges its version directory (with junctions: no privilege needed) and the launch.
struct junctionCase {
  const char* name;
  // Returns an empty string once the junction is made, else the reason it could not be, which
  // becomes the skip message.
  std::function<std::string(const versionDirectory&, launch&)> arrange;
  std::vector<std::string> lines;
  bool routed;
};

TEST(ReparsePoints, JunctionsAtTheConfigAreRefusedAndAboveItFollowed) {
  const junctionCase cases[] = {
      {"gateway.conf is a junction to a directory",
       [](const versionDirectory& version, launch&) {
         CreateDirectoryW((version / L"elsewhere").c_str(), nullptr);
         return testsupport::makeJunction(version.configPath(), version / L"elsewhere");
       },
       {refusedAsLink},
       false},
      {"gateway.conf lies in a directory reached through a junction",
       [](const versionDirectory& version, launch& how) {
         CreateDirectoryW((version / L"real").c_str(), nullptr);
         testsupport::writeFile(version / L"real\\gateway.conf", routedConfig);
         // The path goes through "linked", which exists only after the junction below is made;
         // that is early enough, as the program starts after arrange returns.
         how.environment[L"MURVO_DESKTOP_CONF"] = version / L"linked\\gateway.conf";
         return testsupport::makeJunction(version / L"linked", version / L"real");
       },
       {},
       true},
      {"the profile directory is a junction",
       [](const versionDirectory& version, launch& how) {
         // CreateDirectoryW makes one level at a time, so parents come first.
         for (const wchar_t* folder :
              {L"profile", L"profile\\.murvo", L"profile\\.murvo\\desktop"}) {
           CreateDirectoryW((version / folder).c_str(), nullptr);
         }
         testsupport::writeFile(version / L"profile\\.murvo\\desktop\\gateway.conf", routedConfig);
         // With no value the variable is left out of the child's environment, so the file is
         // looked for under USERPROFILE: user\.murvo\desktop\gateway.conf, which the junction
         // leads to profile\.murvo\desktop\gateway.conf.
         how.environment[L"MURVO_DESKTOP_CONF"] = std::nullopt;
         how.environment[L"USERPROFILE"] = version / L"user";
         return testsupport::makeJunction(version / L"user", version / L"profile");
       },
       {},
       true},
  };
  for (const junctionCase& test : cases) {
    versionDirectory version;
    launch how = trampolineOf(version);
    const std::string refused = test.arrange(version, how);
    // Skipping returns from the whole test, so the cases after this one do not run either.
    if (!refused.empty()) GTEST_SKIP() << refused;
    SCOPED_TRACE(test.name);
    expectRun(version.run(how), test.lines, test.routed);
  }
}

}  // namespace
}  // namespace e2e
