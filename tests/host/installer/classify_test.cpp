#include "installer/classify.h"

#include <gtest/gtest.h>

#include "fake_files.h"

namespace {

using namespace trampoline;
using namespace trampoline::installer;

TEST(KindOf, TellsWhatAFileIsFromItsFacts) {
  auto facts = [](entryKind kind, bool readable, programKind program, bool marker, bool same) {
    entryFacts f;
    f.present = true;
    f.kind = kind;
    f.readable = readable;
    f.program = program;
    f.marker = marker;
    f.thisBuild = same;
    return f;
  };
  const entryKind file = entryKind::regularFile;
  const struct {
    const char* name;
    entryFacts facts;
    fileKind expected;
  } cases[] = {
      {"absent", entryFacts{}, fileKind::absent},
      {"link", facts(entryKind::linkOrReparsePoint, true, programKind::console, false, false),
       fileKind::link},
      {"directory", facts(entryKind::notRegularFile, false, programKind::notAProgram, false, false),
       fileKind::notAFile},
      {"unreadable", facts(file, false, programKind::notAProgram, false, false),
       fileKind::unreadable},
      {"this trampoline", facts(file, true, programKind::console, true, true),
       fileKind::thisTrampoline},
      {"another build", facts(file, true, programKind::console, true, false),
       fileKind::otherTrampoline},
      {"console program", facts(file, true, programKind::console, false, false),
       fileKind::claudeCode},
      {"GUI program", facts(file, true, programKind::otherSubsystem, false, false),
       fileKind::otherFile},
      {"no program", facts(file, true, programKind::notAProgram, false, false),
       fileKind::otherFile},
  };
  for (const auto& c : cases) EXPECT_EQ(kindOf(c.facts), c.expected) << c.name;
}

// A leftover is removed only as a plain file of its own that the installer left; a hard
// link to claude.exe or claude.vendor.exe is that very file, whatever its bytes say. At the
// lock's name a lock an installer holds is in nobody's way, and one that no installer holds
// goes only when it holds what an installer writes there.
TEST(JudgeLeftover, RemovesOnlyAPlainFileOfItsOwnThatTheInstallerLeft) {
  const fileIdentity claude{1, 0, 10}, vendor{1, 0, 11}, other{1, 0, 12};
  auto facts = [](entryKind kind, std::optional<fileIdentity> identity, bool marker,
                  bool start_of_this_build) {
    entryFacts f;
    f.present = true;
    f.kind = kind;
    f.readable = true;
    f.identity = identity;
    f.marker = marker;
    f.startOfThisBuild = start_of_this_build;
    return f;
  };
  const entryKind file = entryKind::regularFile;
  entryFacts hard_linked = facts(file, other, true, false);
  hard_linked.otherNames = true;
  entryFacts held = facts(file, other, false, false);
  held.readable = false;
  held.writerKeepsOut = true;
  entryFacts own_lock = facts(file, other, false, false);
  own_lock.ownLock = true;
  entryFacts own_lock_linked = own_lock;
  own_lock_linked.otherNames = true;
  using v = leftoverVerdict;
  const struct {
    const char* name;
    entryFacts facts;
    v atNew, atAside, atLock;  // the verdict under each of the three rules
  } cases[] = {
      {"nothing", entryFacts{}, v::absent, v::absent, v::absent},
      {"a trampoline of its own", facts(file, other, true, false), v::removable, v::removable,
       v::notOurs},
      {"this build cut short before the marker", facts(file, other, false, true), v::removable,
       v::notOurs, v::notOurs},
      {"a file without the marker", facts(file, other, false, false), v::notOurs, v::notOurs,
       v::notOurs},
      {"a hard link to claude.exe", facts(file, claude, true, false), v::versionFile,
       v::versionFile, v::versionFile},
      {"a hard link to claude.vendor.exe", facts(file, vendor, false, false), v::versionFile,
       v::versionFile, v::versionFile},
      {"a trampoline with another name", hard_linked, v::hardLink, v::hardLink, v::hardLink},
      {"a lock an installer holds", held, v::notOurs, v::notOurs, v::absent},
      {"a lock no installer holds", own_lock, v::notOurs, v::notOurs, v::removable},
      {"a lock with another name", own_lock_linked, v::hardLink, v::hardLink, v::hardLink},
      {"a link to a trampoline", facts(entryKind::linkOrReparsePoint, other, true, false), v::link,
       v::link, v::link},
      {"a directory", facts(entryKind::notRegularFile, other, false, false), v::notAFile,
       v::notAFile, v::notAFile},
      {"no known identity", facts(file, std::nullopt, true, false), v::unknown, v::unknown,
       v::unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judgeLeftover(c.facts, leftoverRule::startOfThisBuild, {claude, vendor}), c.atNew)
        << c.name;
    EXPECT_EQ(judgeLeftover(c.facts, leftoverRule::carriesMarker, {claude, vendor}), c.atAside)
        << c.name;
    EXPECT_EQ(judgeLeftover(c.facts, leftoverRule::ownLock, {claude, vendor}), c.atLock) << c.name;
  }
  // Where claude.vendor.exe is missing, no identity of a leftover is taken for it.
  EXPECT_EQ(judgeLeftover(facts(file, other, true, false), leftoverRule::carriesMarker,
                          {claude, std::nullopt}),
            v::removable);
}

// Every pair of kinds, from the enum: four pairs are the states the installer makes or
// finishes; of the rest, a pair with a file the installer does not judge (a link, a file it
// cannot read or that is no console program, a directory as claude.exe) is foreign, and any
// other is broken.
TEST(StateOf, NamesTheStateOfEveryPairOfFiles) {
  using k = fileKind;
  using s = versionState;
  const struct {
    fileKind claude, vendor;
    versionState state;
  } named[] = {
      {k::thisTrampoline, k::claudeCode, s::routed},
      {k::otherTrampoline, k::claudeCode, s::otherBuild},
      {k::claudeCode, k::absent, s::notInstalled},
      {k::absent, k::claudeCode, s::interrupted},
      {k::absent, k::absent, s::removed},
  };
  const auto unjudged = [](fileKind kind) {
    return kind == k::link || kind == k::unreadable || kind == k::otherFile;
  };
  // The kinds run from absent to otherFile (classify.h keeps otherFile last).
  for (int c = 0; c <= static_cast<int>(k::otherFile); ++c) {
    for (int v = 0; v <= static_cast<int>(k::otherFile); ++v) {
      const fileKind claude = static_cast<fileKind>(c), vendor = static_cast<fileKind>(v);
      versionState expected =
          unjudged(claude) || unjudged(vendor) || claude == k::notAFile ? s::foreign : s::broken;
      for (const auto& one : named) {
        if (one.claude == claude && one.vendor == vendor) expected = one.state;
      }
      EXPECT_EQ(stateOf(claude, vendor), expected)
          << "claude.exe " << c << ", claude.vendor.exe " << v;
    }
  }
}

}  // namespace
