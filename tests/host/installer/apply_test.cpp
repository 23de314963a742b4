/*
 * Runs the installer's inspect, planFor and apply against an in-memory file system and checks
 * which files end up where. A version directory holds claude.exe and claude.vendor.exe: installed,
 * the first is the trampoline and the second is Claude Code, and uninstalled, Claude Code is back
 * as claude.exe and the second is gone. The fake can mark files as running or held, spoil a write,
 * or stop after a number of changes, and it records the changes made and those refused. Across
 * these cases the tests hold to one rule: Claude Code's bytes survive, and a failed step leaves a
 * directory the next run can work with.
 */
#include "installer/apply.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/build_info.h"
#include "fake_files.h"
#include "installer/inspect.h"

namespace {

using namespace trampoline;
using namespace trampoline::installer;
using installertest::console;
using installertest::fakeFiles;
using installertest::program;
using trampoline::image::fileVersion;

const std::string dir = "C:\\v\\2.1.351";
const std::string claude = dir + "\\claude.exe";
const std::string vendor = dir + "\\claude.vendor.exe";
// The new trampoline is written under this name and read back before it is renamed to claude.exe,
// so a bad write never sits at the name users start.
const std::string fresh = dir + "\\claude.exe.murvo-new";
// A trampoline that is still running is renamed to this name to free claude.exe, and a later run
// removes it.
const std::string aside = dir + "\\claude.exe.murvo-old";
const std::string marker = identificationMarker;
const std::string trampolineBytes = program(console, 4096, marker);
// Carries the marker but differs from trampolineBytes, which is what makes it another build of the
// trampoline and not this one.
const std::string otherBuild = program(console, 4096, marker + " 1.9.0");
// Larger than any trampoline could be: only its start is ever read.
const std::string realBytes = program(console, 600 * 1024, "claude code");

// An argument without a value means that file does not exist, which is different from an empty
// file.
fakeFiles layout(std::optional<std::string> c, std::optional<std::string> v) {
  fakeFiles files;
  files.directory(dir);
  if (c) files.file(claude, *c);
  if (v) files.file(vendor, *v);
  return files;
}

// Looks afresh on each call, so it can be used before and after a run on the same fake.
versionState stateIn(fakeFiles& files) {
  return inspect(files, files, dir, trampolineBytes).state;
}

plan planIn(fakeFiles& files, command what) {
  return planFor(what, inspect(files, files, dir, trampolineBytes),
                 buildRule{fileVersion{{2, 0, 5, 0}}});
}

// Runs a command as the program does: the plan for what is found, then apply.
applied run(fakeFiles& files, command what) {
  // The plan is made from one look just before apply. A test that needs something to happen
  // between the two calls planIn and apply itself.
  return apply(files, files, dir, planIn(files, what), trampolineBytes);
}

TEST(Apply, InstallAndUninstallFromEveryStateThatAllowsThem) {
  // Each row gives both files before the run and both after it, where {} stands for a file that
  // must not exist.
  const struct {
    const char* name;
    std::optional<std::string> claude, vendor;
    command what;
    std::optional<std::string> claudeAfter, vendorAfter;
  } cases[] = {
      {"install, not installed", realBytes, {}, command::install, trampolineBytes, realBytes},
      {"install, other build", otherBuild, realBytes, command::install, trampolineBytes, realBytes},
      {"install, interrupted", {}, realBytes, command::install, trampolineBytes, realBytes},
      {"install, routed", trampolineBytes, realBytes, command::install, trampolineBytes, realBytes},
      {"uninstall, routed", trampolineBytes, realBytes, command::uninstall, realBytes, {}},
      {"uninstall, other build", otherBuild, realBytes, command::uninstall, realBytes, {}},
      {"uninstall, interrupted", {}, realBytes, command::uninstall, realBytes, {}},
      {"uninstall, not installed", realBytes, {}, command::uninstall, realBytes, {}},
  };
  for (const auto& c : cases) {
    fakeFiles files = layout(c.claude, c.vendor);
    const applied done = run(files, c.what);
    EXPECT_TRUE(done.ok) << c.name << ": " << done.failure;
    EXPECT_EQ(files.bytesAt(claude), c.claudeAfter) << c.name;
    EXPECT_EQ(files.bytesAt(vendor), c.vendorAfter) << c.name;
    EXPECT_FALSE(files.bytesAt(fresh)) << c.name;
    EXPECT_FALSE(files.bytesAt(aside)) << c.name;
    // The second run finds nothing to do.
    files.changes.clear();
    EXPECT_TRUE(run(files, c.what).ok) << c.name;
    EXPECT_EQ(files.changes, std::vector<std::string>()) << c.name;
  }
}

// Each directory here lacks a pair of files the installer can work from, so the plan must be a
// refusal for install and uninstall alike, and carrying it out must leave the list of changes
// empty.
TEST(Apply, BrokenAndForeignDirectoriesAreNeverWritten) {
  std::string gui_program = program(installertest::gui, 4096);
  const struct {
    const char* name;
    std::optional<std::string> claude, vendor;
  } cases[] = {
      {"GUI claude.exe", gui_program, {}},
      {"text claude.exe", std::string("not a program"), realBytes},
      {"trampoline without Claude Code", trampolineBytes, {}},
      {"trampoline twice", trampolineBytes, trampolineBytes},
  };
  for (const auto& c : cases) {
    for (const command what : {command::install, command::uninstall}) {
      fakeFiles files = layout(c.claude, c.vendor);
      files.file(fresh, "leftover");  // not even a leftover is touched
      EXPECT_EQ(planIn(files, what).what, action::refuse) << c.name;
      // The result is not looked at, since what counts here is that nothing was written.
      run(files, what);
      EXPECT_EQ(files.changes, std::vector<std::string>()) << c.name;
    }
  }
  fakeFiles linked = layout(realBytes, {});
  // The bytes are still those of Claude Code, so the attribute alone must turn the state to
  // foreign. The unreadable file below makes the same point.
  linked.entries[claude].attributes = fileFacts::attributeReparsePoint;
  EXPECT_EQ(stateIn(linked), versionState::foreign);
  fakeFiles held = layout(realBytes, {});
  held.entries[claude].unreadable = true;
  EXPECT_EQ(stateIn(held), versionState::foreign);
}

TEST(Apply, ARunningTrampolineIsSetAsideAndRemovedByTheNextRunOnceItHasEnded) {
  for (const command what : {command::install, command::uninstall}) {
    // Starts from another build so that install has something to replace: with this build in place
    // it would find nothing to do and the running file would never be moved.
    fakeFiles files = layout(otherBuild, realBytes);
    files.running = {claude};
    applied done = run(files, what);
    EXPECT_TRUE(done.ok) << done.failure;
    EXPECT_NE(done.note.find("still running"), std::string::npos) << done.note;
    EXPECT_EQ(files.bytesAt(aside), otherBuild);
    // Setting the old trampoline aside does not hold up the command: the two main files reach
    // their final state at once, and the leftover does not alter the state.
    const versionState expected =
        what == command::install ? versionState::routed : versionState::notInstalled;
    EXPECT_EQ(stateIn(files), expected);
    files.running.clear();
    // The next run is an install in both rounds. That the set-aside file is gone is checked just
    // after a first install, while after an uninstall the follow-up need only succeed.
    done = run(files, command::install);
    EXPECT_TRUE(done.ok) << done.failure;
    if (what == command::install) EXPECT_FALSE(files.bytesAt(aside));
  }
}

// A program holding the file the second rename of a step needs: the first rename is undone,
// the directory is as it was, and the failure names the file really held.
TEST(Apply, AFileHeldOpenLeavesTheDirectoryAsItWasAndIsNamed) {
  const struct {
    const char* name;
    std::optional<std::string> claude, vendor;
    command what;
    bool runningTrampoline;
    std::string held;
    std::string said;
  } cases[] = {
      {"install, the new trampoline grabbed",
       realBytes,
       {},
       command::install,
       false,
       fresh,
       "another program holds " + fresh + " open"},
      {"uninstall, Claude Code held", trampolineBytes, realBytes, command::uninstall, false, vendor,
       "another program holds " + vendor + " open"},
      {"uninstall of a running trampoline, Claude Code held", trampolineBytes, realBytes,
       command::uninstall, true, vendor, "another program holds " + vendor},
      {"replace of a running trampoline, the new one grabbed", otherBuild, realBytes,
       command::install, true, fresh, "another program holds " + fresh},
      {"install, claude.exe held",
       realBytes,
       {},
       command::install,
       false,
       claude,
       "close Claude Desktop's session"},
  };
  for (const auto& c : cases) {
    fakeFiles files = layout(c.claude, c.vendor);
    // Taken before anything is running or held, as the state the directory must show again at the
    // end.
    const versionState before = stateIn(files);
    if (c.runningTrampoline) files.running = {claude};
    files.held = {c.held};
    const applied done = run(files, c.what);
    EXPECT_FALSE(done.ok) << c.name;
    EXPECT_NE(done.failure.find(c.said), std::string::npos) << c.name << ": " << done.failure;
    EXPECT_EQ(files.bytesAt(claude), c.claude) << c.name;
    EXPECT_EQ(files.bytesAt(vendor), c.vendor) << c.name;
    // With a running trampoline the first rename moves it to this name, so a file left here would
    // mean that rename was not undone.
    EXPECT_FALSE(files.bytesAt(aside)) << c.name;
    // With claude.exe itself held, its own move to claude.vendor.exe is what fails. Nothing has
    // been renamed by then, so no message about putting files back is expected.
    if (c.held != claude) {
      EXPECT_NE(done.failure.find("put back: claude.exe and claude.vendor.exe are as they were"),
                std::string::npos)
          << c.name << ": " << done.failure;
    }
    files.running.clear();
    EXPECT_EQ(stateIn(files), before) << c.name;
  }
}

// An earlier set-aside trampoline that still runs is never replaced: the step is refused, said
// plainly, and nothing changes.
TEST(Apply, ATrampolineSetAsideThatStillRunsIsNeverReplaced) {
  fakeFiles files = layout(otherBuild, realBytes);
  files.file(aside, otherBuild);
  // Both are running: claude.exe has to be set aside before it can be replaced, but the name for
  // that is taken by a file that cannot be removed yet.
  files.running = {claude, aside};
  const applied done = run(files, command::install);
  EXPECT_FALSE(done.ok);
  EXPECT_NE(done.failure.find("the trampoline an earlier run set aside still runs"),
            std::string::npos)
      << done.failure;
  EXPECT_EQ(files.bytesAt(claude), otherBuild);
  EXPECT_EQ(files.bytesAt(aside), otherBuild);
  // The refusal must not leave a new trampoline behind either.
  EXPECT_FALSE(files.bytesAt(fresh));
}

// Only what a cut-short run of this installer leaves is removed: anything else at its names
// stays, whatever the run, and the installer never even asks for it to go. A link that the
// system shows as a plain file leads to the file it names; a hard link is that file.
TEST(Apply, OnlyTheInstallersOwnLeftoversAreRemoved) {
  const std::string outside = "C:\\elsewhere\\copy.exe";
  // The same first 100 bytes are removed at one name and kept at the other. A write cut short can
  // leave a mere start at the new trampoline's name, but a set-aside file got there by a rename of
  // a whole trampoline, so there it must carry the marker.
  const struct {
    const char* name;
    std::string at;
    std::function<void(fakeFiles&, const std::string&)> plant;
    bool removed;
  } cases[] = {
      {"a set-aside trampoline", aside,
       [](fakeFiles& f, const std::string& at) { f.file(at, otherBuild); }, true},
      {"a new trampoline cut short", fresh,
       [](fakeFiles& f, const std::string& at) { f.file(at, trampolineBytes.substr(0, 100)); },
       true},
      {"an empty new trampoline", fresh,
       [](fakeFiles& f, const std::string& at) { f.file(at, ""); }, true},
      {"a short file of someone else's as the new trampoline", fresh,
       [](fakeFiles& f, const std::string& at) { f.file(at, "notes"); }, false},
      {"a file set aside by hand", aside,
       [](fakeFiles& f, const std::string& at) { f.file(at, std::string("notes")); }, false},
      {"the start of the trampoline set aside by hand", aside,
       [](fakeFiles& f, const std::string& at) { f.file(at, trampolineBytes.substr(0, 100)); },
       false},
      {"a large program as the new trampoline", fresh,
       [](fakeFiles& f, const std::string& at) { f.file(at, realBytes); }, false},
      {"a hard link to claude.exe set aside", aside,
       [](fakeFiles& f, const std::string& at) { f.hardLink(at, claude); }, false},
      {"a hard link to claude.vendor.exe as the new trampoline", fresh,
       [](fakeFiles& f, const std::string& at) { f.hardLink(at, vendor); }, false},
      {"a hard link to a trampoline outside as the new one", fresh,
       [&](fakeFiles& f, const std::string& at) {
         // The file outside is a real trampoline with the marker, so its bytes alone would pass as
         // a leftover. What must save it is that the file has a second name.
         f.file(outside, otherBuild);
         f.hardLink(at, outside);
       },
       false},
      {"a link to claude.exe set aside", aside,
       [](fakeFiles& f, const std::string& at) { f.plainLookingLink(at, claude); }, false},
      {"a link to a trampoline outside as the new one", fresh,
       [&](fakeFiles& f, const std::string& at) {
         // Again the bytes would pass for the installer's own, so the link has to be recognised as
         // one although its attributes do not show it.
         f.file(outside, otherBuild);
         f.plainLookingLink(at, outside);
       },
       false},
  };
  for (const auto& c : cases) {
    // The directory is already routed, so install has nothing else to do and any change recorded
    // comes from how it treats the planted file.
    fakeFiles files = layout(trampolineBytes, realBytes);
    c.plant(files, c.at);
    // Copied after planting, so the planted entry, and the file outside where there is one, count
    // as present before the run.
    const auto before = files.entries;
    const applied done = run(files, command::install);
    EXPECT_TRUE(done.ok) << c.name;
    // Asks whether the name itself still exists, which for a link is a different question from
    // what bytes it leads to.
    EXPECT_EQ(files.entries.count(c.at) == 0, c.removed) << c.name;
    // An empty list means the run made no attempt that the fake had to turn down: the file was
    // spared by the installer's own judgement and not by a failed removal.
    EXPECT_EQ(files.refused, std::vector<std::string>()) << c.name;
    if (!c.removed) {
      EXPECT_EQ(files.changes, std::vector<std::string>()) << c.name;
      EXPECT_EQ(files.entries.size(), before.size()) << c.name;
      EXPECT_EQ(files.bytesAt(claude), trampolineBytes) << c.name;
      EXPECT_EQ(files.bytesAt(vendor), realBytes) << c.name;
      if (files.entries.count(outside)) EXPECT_EQ(files.bytesAt(outside), otherBuild) << c.name;
    }
  }
}

// What the installer looked at is what it changes: a file put at one of the names after the
// look (Claude Desktop unpacking a new claude.exe, a user's file at a leftover's name) is
// never renamed, renamed over or removed, and the run says so.
TEST(Apply, AFilePutInPlaceAfterTheLookIsNeverMovedOrRemoved) {
  // Differs from realBytes in size and text, so finding these bytes afterwards proves that the
  // swapped-in file itself stayed where it was.
  const std::string newer = program(console, 700 * 1024, "claude code, newer");
  const struct {
    const char* name;
    std::optional<std::string> claude, vendor;
    std::string leftover;  // put at the new trampoline's name before the look, when not empty
    command what;
    std::string swapped;  // replaced by another file after the look
  } cases[] = {
      {"install, claude.exe replaced", realBytes, {}, "", command::install, claude},
      {"uninstall, claude.vendor.exe replaced", trampolineBytes, realBytes, "", command::uninstall,
       vendor},
      {"uninstall, the trampoline replaced", trampolineBytes, realBytes, "", command::uninstall,
       claude},
      {"replace, the other build replaced", otherBuild, realBytes, "", command::install, claude},
      {"a leftover replaced",
       realBytes,
       {},
       trampolineBytes.substr(0, 64),
       command::install,
       fresh},
  };
  for (const auto& c : cases) {
    fakeFiles files = layout(c.claude, c.vendor);
    // The first 64 bytes of this build look like a write cut short, so the plan counts the file as
    // the installer's own to remove. The swap below then puts another file at that name.
    if (!c.leftover.empty()) files.file(fresh, c.leftover);
    // The plan carries what was seen at this moment. Planning after the swap would test nothing,
    // since the new file would then be the one inspected.
    const plan planned = planIn(files, c.what);
    files.file(c.swapped, newer);  // a file of its own: another identity
    const applied done = apply(files, files, dir, planned, trampolineBytes);
    EXPECT_FALSE(done.ok) << c.name;
    EXPECT_EQ(files.bytesAt(c.swapped), newer) << c.name;
    // A refusal on record shows that the installer asked for the change by the identity it had
    // seen, and that the mismatch stopped it. Without this, a run that gave up for some other
    // reason would pass too.
    EXPECT_FALSE(files.refused.empty()) << c.name << ": the change was not named by identity";
  }
}

TEST(Apply, AFailedWriteOfTheNewTrampolineChangesNothingElse) {
  fakeFiles files = layout(realBytes, {});
  // No change is allowed at all, so the first one, writing the new trampoline, fails before any
  // rename.
  files.changesLeft = 0;
  const applied done = run(files, command::install);
  EXPECT_FALSE(done.ok);
  EXPECT_NE(done.failure.find("could not write " + fresh), std::string::npos) << done.failure;
  EXPECT_EQ(files.bytesAt(claude), realBytes);
  EXPECT_EQ(stateIn(files), versionState::notInstalled);
}

// A new trampoline that does not read back as it was written is never renamed into place:
// the same size with one byte changed as much as one cut short.
TEST(Apply, ANewTrampolineThatReadsBackOtherwiseIsRemovedAndNothingElseChanges) {
  const struct {
    const char* name;
    // Turns the bytes the installer writes into those the fake keeps, so the write reports success
    // while the content is wrong.
    std::function<std::string(std::string_view)> stored;
  } cases[] = {
      {"one byte changed",
       [](std::string_view bytes) {
         std::string changed(bytes);
         // Flips one bit at offset 2048 of 4096. The size stays right, so a check of the size
         // alone would miss it.
         changed[changed.size() / 2] ^= 1;
         return changed;
       }},
      {"the last byte lost",
       [](std::string_view bytes) { return std::string(bytes.substr(0, bytes.size() - 1)); }},
  };
  for (const auto& c : cases) {
    // The three starting points are not installed, another build installed, and interrupted. Each
    // makes install write a new trampoline, which a routed directory would not need.
    for (const auto& [claudeBytes, vendorBytes] :
         {std::pair<std::optional<std::string>, std::optional<std::string>>{realBytes, {}},
          {otherBuild, realBytes},
          {{}, realBytes}}) {
      fakeFiles files = layout(claudeBytes, vendorBytes);
      const versionState before = stateIn(files);
      files.stored = c.stored;
      const applied done = run(files, command::install);
      EXPECT_FALSE(done.ok) << c.name;
      EXPECT_EQ(done.failure, "the trampoline written to " + fresh + " did not read back whole")
          << c.name;
      EXPECT_EQ(files.bytesAt(claude), claudeBytes) << c.name;
      EXPECT_EQ(files.bytesAt(vendor), vendorBytes) << c.name;
      // The spoiled copy is removed in the same run and not left for the next one.
      EXPECT_FALSE(files.bytesAt(fresh)) << c.name;
      EXPECT_EQ(stateIn(files), before) << c.name;
    }
  }
}

// The installer ended after each number of changes in turn, across an install from every
// state and an uninstall: Claude Code is never lost, every state reached is one that status
// names, and a following install (or uninstall) finishes it.
TEST(Apply, EndedAfterAnyNumberOfChangesItLosesNothingAndIsFinishedByTheNextRun) {
  const struct {
    const char* name;
    std::optional<std::string> claude, vendor;
    command what;
    bool runningTrampoline;
  } starts[] = {
      {"install over Claude Code", realBytes, {}, command::install, false},
      {"install over another build", otherBuild, realBytes, command::install, false},
      {"install over another build that runs", otherBuild, realBytes, command::install, true},
      {"uninstall", trampolineBytes, realBytes, command::uninstall, false},
      {"uninstall of a running trampoline", trampolineBytes, realBytes, command::uninstall, true},
  };
  // Broken, foreign and removed are missing on purpose: a run cut short must not lead to a state
  // the installer would refuse to finish.
  const std::set<versionState> allowed{versionState::routed, versionState::otherBuild,
                                       versionState::notInstalled, versionState::interrupted};
  std::set<std::string> reached;
  for (const auto& start : starts) {
    // Has no upper bound of its own: it goes on until a run ends with allowance to spare, so the
    // number of steps in a command need not be known here.
    for (size_t left = 0;; ++left) {
      fakeFiles files = layout(start.claude, start.vendor);
      if (start.runningTrampoline) files.running = {claude};
      files.changesLeft = left;
      run(files, start.what);
      // A run that needs three changes uses up allowances of 0 to 3, and with 4 it makes 3, which
      // is fewer, so it was not cut short.
      const bool finished = files.changes.size() < left;
      files.running.clear();
      // Lifts the limit, which would otherwise stop the follow-up runs as well.
      files.changesLeft.reset();
      const versionState state = stateIn(files);
      reached.insert(std::string(stateKey(statusOf(state, startsAre::routed))));
      EXPECT_TRUE(allowed.count(state)) << start.name << " after " << left << ": "
                                        << stateKey(statusOf(state, startsAre::routed));
      // Claude Code may be at either name while a command is under way, but its whole bytes must
      // be at one of them after every step.
      EXPECT_TRUE(files.bytesAt(claude) == realBytes || files.bytesAt(vendor) == realBytes)
          << start.name << " after " << left;
      for (const command next : {command::install, command::uninstall}) {
        // Each follow-up gets its own copy, so install and uninstall both start from the very
        // state the cut left.
        fakeFiles again = files;
        EXPECT_TRUE(run(again, next).ok) << start.name << " after " << left;
        if (next == command::install) {
          EXPECT_EQ(again.bytesAt(claude), trampolineBytes) << start.name << " after " << left;
          EXPECT_EQ(again.bytesAt(vendor), realBytes) << start.name << " after " << left;
        } else {
          EXPECT_EQ(again.bytesAt(claude), realBytes) << start.name << " after " << left;
          EXPECT_FALSE(again.bytesAt(vendor)) << start.name << " after " << left;
        }
        EXPECT_FALSE(again.bytesAt(fresh) || again.bytesAt(aside)) << start.name;
      }
      // Leaves the loop only here, so the run that finished goes through the same checks as those
      // cut short.
      if (finished) break;
    }
  }
  // Compares the whole set, so the test also fails if the cuts stop producing one of these states.
  // Interrupted matters most: there claude.exe is missing and Claude Code sits at
  // claude.vendor.exe.
  EXPECT_EQ(reached,
            (std::set<std::string>{"interrupted", "not-installed", "other-build", "routed"}));
}

}  // namespace
