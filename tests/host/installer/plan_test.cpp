#include "installer/plan.h"

#include <gtest/gtest.h>

namespace {

using namespace trampoline;
using namespace trampoline::installer;

inspection found(fileKind claude, fileKind vendor) {
  inspection there;
  there.claude = claude;
  there.vendor = vendor;
  there.state = stateOf(claude, vendor);
  return there;
}

TEST(ActionFor, EachCommandInEachState) {
  using s = versionState;
  using a = action;
  const struct {
    versionState state;
    action install, uninstall;
  } cases[] = {
      {s::routed, a::none, a::uninstall},
      {s::otherBuild, a::replace, a::uninstall},
      {s::notInstalled, a::install, a::none},
      {s::interrupted, a::completeInstall, a::completeUninstall},
      {s::broken, a::refuse, a::refuse},
      {s::foreign, a::refuse, a::refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(actionFor(command::install, c.state), c.install) << stateKey(c.state);
    EXPECT_EQ(actionFor(command::uninstall, c.state), c.uninstall) << stateKey(c.state);
    EXPECT_EQ(actionFor(command::status, c.state), a::none) << stateKey(c.state);
  }
}

// The lock is taken only where something is written, leftovers go only where a write may be
// made, and something at the installer's own names refuses every write but leaves a
// directory that needs nothing to be tidied.
TEST(PlanFor, LocksOnlyToWriteAndRefusesBesideAnObstacle) {
  using k = fileKind;
  using a = action;
  const inspection routed = found(k::thisTrampoline, k::claudeCode);
  const inspection plain = found(k::claudeCode, k::absent);
  const inspection broken = found(k::thisTrampoline, k::absent);
  const auto with = [](inspection there, std::vector<ownFile> leftovers,
                       std::optional<ownFile> obstacle) {
    for (const ownFile file : leftovers) there.leftovers.push_back({file, {}});
    if (obstacle) there.obstacle = obstacleFound{*obstacle, leftoverVerdict::notOurs};
    return there;
  };
  const struct {
    const char* name;
    command what;
    inspection there;
    action expected;
    bool lock, tidy;
    versionState after;
  } cases[] = {
      {"install, routed", command::install, routed, a::none, false, false, versionState::routed},
      {"install, routed, a leftover", command::install, with(routed, {ownFile::aside}, {}), a::none,
       true, true, versionState::routed},
      {"status, a leftover", command::status, with(plain, {ownFile::fresh}, {}), a::none, false,
       false, versionState::notInstalled},
      {"install, not installed", command::install, plain, a::install, true, false,
       versionState::routed},
      {"install, not installed, a leftover", command::install, with(plain, {ownFile::fresh}, {}),
       a::install, true, true, versionState::routed},
      {"install beside an obstacle", command::install, with(plain, {}, ownFile::lock), a::refuse,
       false, false, versionState::notInstalled},
      {"routed beside an obstacle and a leftover", command::install,
       with(routed, {ownFile::aside}, ownFile::fresh), a::none, true, true, versionState::routed},
      {"uninstall, broken, a leftover", command::uninstall, with(broken, {ownFile::aside}, {}),
       a::refuse, false, false, versionState::broken},
      {"uninstall, routed", command::uninstall, routed, a::uninstall, true, false,
       versionState::notInstalled},
  };
  for (const auto& c : cases) {
    const plan planned = planFor(c.what, c.there);
    EXPECT_EQ(planned.what, c.expected) << c.name;
    EXPECT_EQ(planned.lock, c.lock) << c.name;
    EXPECT_EQ(!planned.tidy.empty(), c.tidy) << c.name;
    EXPECT_EQ(planned.expected, c.after) << c.name;
  }
}

TEST(PlanFor, NamesWhatStandsInTheWayAndWhyAFileCouldNotBeRead) {
  using v = leftoverVerdict;
  const struct {
    ownFile file;
    leftoverVerdict what;
    const char* said;
  } cases[] = {
      {ownFile::aside, v::notOurs,
       "claude.exe.murvo-old is not a trampoline this installer set aside"},
      {ownFile::fresh, v::notAFile,
       "claude.exe.murvo-new is not a trampoline this installer was writing"},
      {ownFile::lock, v::notAFile, "murvo-install.lock is not a file the installer can lock"},
      {ownFile::lock, v::link, "murvo-install.lock is a link or reparse point"},
      {ownFile::fresh, v::unknown, "claude.exe.murvo-new cannot be looked at"},
      {ownFile::aside, v::versionFile,
       "claude.exe.murvo-old is claude.exe or claude.vendor.exe under another name (a hard link)"},
      {ownFile::fresh, v::hardLink, "claude.exe.murvo-new has another name as well (a hard link)"},
  };
  for (const auto& c : cases) {
    inspection blocked = found(fileKind::claudeCode, fileKind::absent);
    blocked.obstacle = obstacleFound{c.file, c.what};
    EXPECT_EQ(planFor(command::install, blocked).why,
              "claude.exe is Claude Code without the trampoline: install puts it in place; " +
                  std::string(c.said) +
                  ": left as it is; move it out of the way, then run the installer again");
  }
  inspection held = found(fileKind::unreadable, fileKind::absent);
  held.problem = "Access is denied.";
  EXPECT_EQ(planFor(command::status, held).why,
            "claude.exe cannot be read: left as it is (Access is denied.)");
}

TEST(PlanFor, SaysWhatToDoInEveryStateButRouted) {
  using k = fileKind;
  const struct {
    fileKind claude, vendor;
    const char* part;
  } cases[] = {
      {k::otherTrampoline, k::claudeCode, "install replaces it"},
      {k::claudeCode, k::absent, "install puts it in place"},
      {k::absent, k::claudeCode, "install or uninstall finishes it"},
      {k::thisTrampoline, k::thisTrampoline, "claude.vendor.exe is a copy of the trampoline"},
      {k::thisTrampoline, k::notAFile, "claude.vendor.exe is a directory"},
      {k::thisTrampoline, k::absent, "claude.vendor.exe is missing"},
      {k::absent, k::absent, "neither claude.exe nor claude.vendor.exe"},
      {k::claudeCode, k::thisTrampoline, "remove claude.vendor.exe, then install"},
      {k::claudeCode, k::otherTrampoline, "remove claude.vendor.exe, then install"},
      {k::claudeCode, k::notAFile, "remove that folder, then install"},
      // Either may be a trampoline cut short: which one is Claude Code cannot be told.
      {k::claudeCode, k::claudeCode, "cannot be told: left as it is; remove neither"},
      {k::otherFile, k::absent, "claude.exe is not a console program"},
      {k::thisTrampoline, k::link, "claude.vendor.exe is a link or reparse point: left as it is"},
      {k::notAFile, k::absent, "claude.exe is a directory"},
  };
  for (const auto& c : cases) {
    const std::string said = planFor(command::status, found(c.claude, c.vendor)).why;
    EXPECT_NE(said.find(c.part), std::string::npos) << said;
  }
  EXPECT_EQ(planFor(command::status, found(k::thisTrampoline, k::claudeCode)).why, "");
}

}  // namespace
