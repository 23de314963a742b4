/*
 * Checks the installer's decisions without a disk: each test builds an inspection by hand and asks
 * what would be done about it. The kinds of claude.exe and claude.vendor.exe give a state, the
 * state and the command give an action, and planFor adds the lock, the tidying, the expected end
 * state and the sentence shown to the user. The last test joins the state with a verdict on what
 * starts do, to get the status shown and who can put it right. Wording is compared literally in
 * several tests, so a changed message needs a change here too.
 */
#include "installer/plan.h"

#include <gtest/gtest.h>

namespace {

using namespace trampoline;
using namespace trampoline::installer;
using trampoline::image::fileVersion;

// This installer's build, as the plan compares a trampoline's with it.
const buildRule builds{fileVersion{{2, 0, 5, 0}}};

// The state is derived by stateOf, not set by the caller, so these tests also depend on how a pair
// of files is classified. Leftovers, an obstacle, a build or a read problem are added afterwards
// by the tests that need them.
inspection found(fileKind claude, fileKind vendor) {
  inspection there;
  there.claude = claude;
  there.vendor = vendor;
  there.state = stateOf(claude, vendor);
  return there;
}

// This table knows the state and nothing else. planFor looks at the whole inspection and may
// decide otherwise: a broken directory is refused here, yet planFor clears it when
// claude.vendor.exe is missing, and a replacement becomes a refusal when the build in place is
// newer.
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
    // The routed verdict passed to statusOf serves only to get a readable name of the state for
    // the failure message.
    EXPECT_EQ(actionFor(command::install, c.state), c.install)
        << stateKey(statusOf(c.state, startsAre::routed));
    EXPECT_EQ(actionFor(command::uninstall, c.state), c.uninstall)
        << stateKey(statusOf(c.state, startsAre::routed));
    EXPECT_EQ(actionFor(command::status, c.state), a::none)
        << stateKey(statusOf(c.state, startsAre::routed));
  }
}

// The lock is taken only where something is written, leftovers go only where a write may be
// made, and something at the installer's own names refuses every write but leaves a
// directory that needs nothing to be tidied.
TEST(PlanFor, LocksOnlyToWriteAndRefusesBesideAnObstacle) {
  using k = fileKind;
  using a = action;
  // When routed, the trampoline stands at claude.exe and Claude Code at claude.vendor.exe. Before
  // an install Claude Code is at claude.exe and the other name is free. The broken one has a
  // trampoline with no Claude Code behind it.
  const inspection routed = found(k::thisTrampoline, k::claudeCode);
  const inspection plain = found(k::claudeCode, k::absent);
  const inspection broken = found(k::thisTrampoline, k::absent);
  // Takes the inspection by value, so the three shared ones above stay as they are from case to
  // case.
  const auto with = [](inspection there, std::vector<ownFile> leftovers,
                       std::optional<ownFile> obstacle) {
    for (const ownFile file : leftovers) there.leftovers.push_back({file, {}});
    // The verdict is the same in each case because only the presence of an obstacle matters here;
    // the next test covers the wording for each verdict.
    if (obstacle) there.obstacle = obstacleFound{*obstacle, leftoverVerdict::notOurs};
    return there;
  };
  // The lock does not follow from the action alone: a routed directory with a leftover has the
  // action none, yet tidying deletes a file and so takes the lock. A refusal takes no lock and
  // expects the state it found, so broken stays broken. Clearing a broken directory ends in
  // removed, not in notInstalled, since no Claude Code is left there.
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
       a::clear, true, true, versionState::removed},
      {"repair, broken", command::repair, broken, a::clear, true, false, versionState::removed},
      {"repair, broken beside an obstacle", command::repair, with(broken, {}, ownFile::lock),
       a::refuse, false, false, versionState::broken},
      {"status, broken", command::status, broken, a::none, false, false, versionState::broken},
      {"uninstall, routed", command::uninstall, routed, a::uninstall, true, false,
       versionState::notInstalled},
  };
  for (const auto& c : cases) {
    const plan planned = planFor(c.what, c.there, builds);
    EXPECT_EQ(planned.what, c.expected) << c.name;
    EXPECT_EQ(planned.lock, c.lock) << c.name;
    // Only whether something is to be tidied is compared, not which files.
    EXPECT_EQ(!planned.tidy.empty(), c.tidy) << c.name;
    EXPECT_EQ(planned.expected, c.after) << c.name;
  }
}

TEST(PlanFor, NamesWhatStandsInTheWayAndWhyAFileCouldNotBeRead) {
  using v = leftoverVerdict;
  // The wording depends on the file as well as the verdict: notOurs and notAFile read the same for
  // a given name, while each name says what the installer would have expected there. A link, a
  // hard link or a file that cannot be looked at is named as such.
  const struct {
    ownFile file;
    leftoverVerdict what;
    const char* said;
  } cases[] = {
      {ownFile::aside, v::notOurs,
       "claude.exe.murvo-old is not a trampoline this installer set aside"},
      {ownFile::fresh, v::notAFile,
       "claude.exe.murvo-new is not a trampoline this installer was writing"},
      {ownFile::lock, v::notAFile,
       "murvo-install.lock is not a lock an installer of this project left"},
      {ownFile::lock, v::notOurs,
       "murvo-install.lock is not a lock an installer of this project left"},
      {ownFile::lock, v::link, "murvo-install.lock is a link or reparse point"},
      {ownFile::fresh, v::unknown, "claude.exe.murvo-new cannot be looked at"},
      {ownFile::aside, v::versionFile,
       "claude.exe.murvo-old is claude.exe or claude.vendor.exe under another name (a hard link)"},
      {ownFile::fresh, v::hardLink, "claude.exe.murvo-new has another name as well (a hard link)"},
  };
  for (const auto& c : cases) {
    inspection blocked = found(fileKind::claudeCode, fileKind::absent);
    blocked.obstacle = obstacleFound{c.file, c.what};
    // The whole sentence is compared: first what the state calls for, then the obstacle, then what
    // the user has to do before running the installer again.
    EXPECT_EQ(planFor(command::install, blocked, builds).why,
              "claude.exe is Claude Code without the trampoline: install puts it in place; " +
                  std::string(c.said) +
                  ": left as it is; move it out of the way, then run the installer again");
  }
  // The system's own message goes in parentheses at the end, so the user learns why the file could
  // not be read.
  inspection held = found(fileKind::unreadable, fileKind::absent);
  held.problem = "Access is denied.";
  EXPECT_EQ(planFor(command::status, held, builds).why,
            "claude.exe cannot be read: left as it is (Access is denied.)");
}

// The reason comes from the files, not from a pending write: it is asked for under status, which
// changes nothing, and still tells the user what install or uninstall would do.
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
    const std::string said = planFor(command::status, found(c.claude, c.vendor), builds).why;
    // Only the telling part of each sentence is looked for, so the words around it can change
    // without touching this table.
    EXPECT_NE(said.find(c.part), std::string::npos) << said;
  }
  // An empty reason means there is nothing to do.
  EXPECT_EQ(planFor(command::status, found(k::thisTrampoline, k::claudeCode), builds).why, "");
}

// Another build's trampoline in place: named by its build, and never replaced by an older
// one unless asked.
TEST(PlanFor, ANewerBuildIsLeftAsItIsUnlessADowngradeIsAllowed) {
  const struct {
    const char* name;
    std::optional<fileVersion> inPlace;
    bool allowDowngrade;
    action install;
    const char* why;
  } cases[] = {
      {"older", fileVersion{{2, 0, 4, 0}}, false, action::replace,
       "claude.exe is a trampoline of build 2.0.4 (this installer's is 2.0.5): install replaces "
       "it"},
      {"the same numbers, other bytes", fileVersion{{2, 0, 5, 0}}, false, action::replace,
       "claude.exe is a trampoline of build 2.0.5 (this installer's is 2.0.5): install replaces "
       "it"},
      {"newer", fileVersion{{2, 1, 0, 0}}, false, action::refuse,
       "claude.exe is a trampoline of build 2.1.0, newer than this installer's 2.0.5: left as "
       "it is; install --allow-downgrade replaces it"},
      {"newer in its last number", fileVersion{{2, 0, 5, 1}}, false, action::refuse,
       "claude.exe is a trampoline of build 2.0.5.1, newer than this installer's 2.0.5: left "
       "as it is; install --allow-downgrade replaces it"},
      {"newer, downgrade allowed", fileVersion{{2, 1, 0, 0}}, true, action::replace,
       "claude.exe is a trampoline of build 2.1.0 (this installer's is 2.0.5): install "
       "replaces it"},
      {"a build that does not say", std::nullopt, false, action::replace,
       "claude.exe is a trampoline of another build, which does not say which: install "
       "replaces it"},
  };
  for (const auto& c : cases) {
    inspection there = found(fileKind::otherTrampoline, fileKind::claudeCode);
    there.build = c.inPlace;
    // Keeps the carried build, 2.0.5, and varies only the permission to downgrade.
    const buildRule rule{builds.carried, c.allowDowngrade};
    const plan install = planFor(command::install, there, rule);
    EXPECT_EQ(install.what, c.install) << c.name;
    EXPECT_EQ(install.why, c.why) << c.name;
    EXPECT_EQ(install.lock, c.install != action::refuse) << c.name;
    // Status gives the same reason as install, so a user can learn of a refusal before trying.
    EXPECT_EQ(planFor(command::status, there, rule).why, c.why) << c.name;
    // Taking any trampoline out is no downgrade.
    EXPECT_EQ(planFor(command::uninstall, there, rule).what, action::uninstall) << c.name;
  }
}

// Where this build's trampoline is in place, status says what its runs do; elsewhere the
// files alone say it. Who can put it right follows: nobody, a run of repair (which must then
// leave it routed under that verdict), or only an administrator.
TEST(StatusOf, TheStateAndWhoCanPutItRightUnderEachVerdict) {
  using k = fileKind;
  using st = statusState;
  using r = remedy;
  // Leaving the build out gives a trampoline that does not say which build it is; only the two
  // cases with another build in place pass one.
  const auto of = [](fileKind claude, fileKind vendor, std::optional<fileVersion> build = {}) {
    inspection there = found(claude, vendor);
    there.build = build;
    return there;
  };
  // The verdict changes the state shown only for the routed files; elsewhere the four columns are
  // equal. The remedy is stricter: an older build can be repaired under the routed verdict alone,
  // because under another one the directory would still not be routed afterwards. A trampoline
  // without Claude Code is repaired under each verdict, as repair clears it and the end state,
  // removed, needs no routing. A newer build goes to the administrator because this rule allows no
  // downgrade.
  const struct {
    const char* name;
    inspection there;
    statusState shown[4];  // by startsAre: routed, incomplete, unrouted, refused
    remedy fix[4];
  } cases[] = {
      {"routed",
       of(k::thisTrampoline, k::claudeCode),
       {st::routed, st::incomplete, st::unrouted, st::refused},
       {r::none, r::administrator, r::administrator, r::administrator}},
      {"an older build",
       of(k::otherTrampoline, k::claudeCode, fileVersion{{2, 0, 4, 0}}),
       {st::otherBuild, st::otherBuild, st::otherBuild, st::otherBuild},
       {r::repair, r::administrator, r::administrator, r::administrator}},
      {"a newer build",
       of(k::otherTrampoline, k::claudeCode, fileVersion{{2, 1, 0, 0}}),
       {st::otherBuild, st::otherBuild, st::otherBuild, st::otherBuild},
       {r::administrator, r::administrator, r::administrator, r::administrator}},
      {"not installed",
       of(k::claudeCode, k::absent),
       {st::notInstalled, st::notInstalled, st::notInstalled, st::notInstalled},
       {r::repair, r::administrator, r::administrator, r::administrator}},
      {"interrupted",
       of(k::absent, k::claudeCode),
       {st::interrupted, st::interrupted, st::interrupted, st::interrupted},
       {r::repair, r::administrator, r::administrator, r::administrator}},
      {"a trampoline without Claude Code",
       of(k::thisTrampoline, k::absent),
       {st::broken, st::broken, st::broken, st::broken},
       {r::repair, r::repair, r::repair, r::repair}},
      {"a trampoline beside a folder",
       of(k::thisTrampoline, k::notAFile),
       {st::broken, st::broken, st::broken, st::broken},
       {r::administrator, r::administrator, r::administrator, r::administrator}},
      {"foreign",
       of(k::otherFile, k::absent),
       {st::foreign, st::foreign, st::foreign, st::foreign},
       {r::administrator, r::administrator, r::administrator, r::administrator}},
      {"removed",
       of(k::absent, k::absent),
       {st::removed, st::removed, st::removed, st::removed},
       {r::none, r::none, r::none, r::none}},
  };
  // The order must match the columns of shown and fix, which are read by the same index.
  const startsAre verdicts[] = {startsAre::routed, startsAre::incomplete, startsAre::unrouted,
                                startsAre::refused};
  for (const auto& c : cases) {
    for (size_t v = 0; v < 4; ++v) {
      EXPECT_EQ(statusOf(c.there.state, verdicts[v]), c.shown[v]) << c.name << ", verdict " << v;
      // remedyFor gets the whole inspection because the state is not enough: both broken cases
      // share one state, but a missing claude.vendor.exe can be repaired and a folder in its place
      // cannot. The older and the newer build differ in the same way.
      EXPECT_EQ(remedyFor(c.there, verdicts[v], builds), c.fix[v]) << c.name << ", verdict " << v;
    }
  }
  // The name is the text for people; the key is one word without blanks or a comma.
  EXPECT_EQ(stateName(st::incomplete), "routed, incomplete");
  EXPECT_EQ(stateKey(st::incomplete), "routed-incomplete");
}

}  // namespace
