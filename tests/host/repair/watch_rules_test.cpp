/*
 * Checks the watcher's decisions on made-up looks and a made-up clock in milliseconds, so no real
 * directory or timer takes part. The Judge tests hand each look to judge together with a
 * directoryMemory, which carries what earlier looks, proofs and repairs left behind. A verdict to
 * prove has to be answered through proved, and one to repair through repaired, before the next
 * look, since later verdicts rest on that memory. The remaining tests take the retry rule, the
 * mapping of changed paths to version directories, the schedule of looks and the choice of folders
 * to watch.
 */
#include "repair/watch_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace trampoline;
using namespace trampoline::repair;
using installer::versionState;

// The cases count from this size: whole - 1 is a file cut short, while whole + 10 is longer than
// its headers say and still counts as complete.
constexpr uint64_t whole = 0x1600;

// A claude.exe of `size` bytes, written last at `written`, whose headers say it ends at
// `whole`; a writer may keep looks out, and its headers may name a signature.
directoryLook arriving(uint64_t size, uint64_t written, bool writer = false,
                       versionState state = versionState::notInstalled, bool signature = false) {
  return {state, downloadLook{size, written, writer, whole, signature}};
}
directoryLook signedOne(uint64_t size, uint64_t written) {
  return arriving(size, written, false, versionState::notInstalled, true);
}
directoryLook inState(versionState state) {
  return {state, std::nullopt};
}

// One look at a directory at a time, what the watcher must make of it, and, for a repair,
// the state the installer leaves; for a proof, what reading the file proves.
struct step {
  uint64_t at;
  directoryLook look;
  // For a signed file this is the verdict after the proof was handed in, not the request for the
  // proof that comes first.
  move expected;
  // A point in time, not a delay: a wait begun at 400 with a quiet period of 400 has 800 here.
  uint64_t lookAt = 0;  // for a wait
  notice tell = notice::nothing;
  versionState after = versionState::routed;
  image::proofVerdict proof = image::proofVerdict::proven;
  // What the file became while it was read: nothing when it stayed as it was.
  std::optional<uint64_t> writtenDuringProof = std::nullopt;
};

// Runs one case from an empty memory, playing the watcher's part between looks: it hands in the
// proof that judge asks for and reports the outcome of each repair. What it feeds back follows the
// verdict judge gave, not the one expected, so after a wrong verdict the later rows may fail as
// well.
void play(const char* name, const std::vector<step>& steps) {
  const watchTiming timing;  // quiet 400 ms, retries from 10 s to 15 min
  directoryMemory memory;
  for (const step& s : steps) {
    verdict said = judge(memory, s.look, s.at, timing);
    if (said.what == move::prove) {
      downloadLook after = *s.look.claude;
      // A new write time stands for a write during the read. The proof is then handed in for time
      // 2 while the look still says 1, so it must not count for this look.
      if (s.writtenDuringProof) after.lastWriteTime = *s.writtenDuringProof;
      image::proof found;
      found.verdict = s.proof;
      proved(memory, after, found);
      // Same look, same time: only the proof is new. The question is put once more and not in a
      // loop, so a case can expect prove again when the proof did not hold for the look.
      said = judge(memory, s.look, s.at, timing);
    }
    EXPECT_EQ(said.what, s.expected) << name << ", at " << s.at;
    if (said.what == move::wait) EXPECT_EQ(said.lookAt, s.lookAt) << name << ", at " << s.at;
    EXPECT_EQ(said.tell, s.tell) << name << ", at " << s.at;
    // The write is reported as not failed even in the rows that leave interrupted behind; that
    // state is retried by itself.
    if (said.what == move::repair) repaired(memory, s.after, false, s.at, timing);
  }
}

TEST(Judge, WhenAVersionDirectoryIsRouted) {
  const versionState foreign = versionState::foreign;
  const notice quiet = notice::quietAlone, written = notice::stillWritten;
  // The growing file has another size at 400 and another write time at 800, so the wait moves from
  // 400 to 800 to 1200, where the repair comes. The failing write: the repair at 0 sets the retry
  // for 10000, the look at 5000 only repeats that time, and the second failure at 10000 adds
  // 20000, which gives 30000.
  const struct {
    const char* name;
    std::vector<step> steps;
  } cases[] = {
      {"an unsigned one that appears whole is routed after the quiet period, said so",
       {{0, arriving(whole, 7), move::wait, 400},
        {300, arriving(whole, 7), move::wait, 400},
        {400, arriving(whole, 7), move::repair, 0, quiet},
        {500, inState(versionState::routed), move::none}}},
      {"a claude.exe still being written: waited for, said once, never routed early",
       {{0, arriving(100, 1, true, foreign), move::wait, 400, written},
        {400, arriving(200, 2, true, foreign), move::wait, 800},
        {800, arriving(whole, 3), move::wait, 1200},
        {1200, arriving(whole, 3), move::repair, 0, quiet}}},
      {"one that grows, or is written again, between two looks starts the quiet period anew",
       {{0, arriving(whole, 1), move::wait, 400},
        {400, arriving(whole + 10, 2), move::wait, 800},
        {800, arriving(whole + 10, 3), move::wait, 1200},
        {1200, arriving(whole + 10, 3), move::repair, 0, quiet}}},
      {"one already routed is left alone",
       {{0, inState(versionState::routed), move::none},
        {9000, inState(versionState::routed), move::none}}},
      {"another build or a cut-short install is repaired at once, and only once",
       {{0, inState(versionState::otherBuild), move::repair},
        {10, inState(versionState::routed), move::none},
        {20, inState(versionState::interrupted), move::repair}}},
      {"a foreign directory goes to the installer once, which says why it refuses",
       {{0, inState(foreign), move::repair, 0, notice::nothing, foreign},
        {100, inState(foreign), move::none},
        {99000, inState(foreign), move::none}}},
      {"a new download into a foreign directory is waited for again",
       {{0, inState(foreign), move::repair, 0, notice::nothing, foreign},
        {100, arriving(10, 1, true, foreign), move::wait, 500, written}}},
      {"a failed write is tried again, each time twice as late, up to the last delay",
       {{0, inState(versionState::interrupted), move::repair, 0, notice::nothing,
         versionState::interrupted},
        {5000, inState(versionState::interrupted), move::wait, 10000},
        {10000, inState(versionState::interrupted), move::repair, 0, notice::nothing,
         versionState::interrupted},
        {20000, inState(versionState::interrupted), move::wait, 30000},
        {30000, inState(versionState::interrupted), move::repair}}},
  };
  for (const auto& c : cases) play(c.name, c.steps);
}

// Whatever the installer's inspection said, a claude.exe that a writer keeps looks out of,
// or that is shorter than its headers say, is arriving: never settled, never repaired.
TEST(Judge, WhatOnlyArrivingExplainsIsNeverSettled) {
  const versionState foreign = versionState::foreign;
  const struct {
    const char* name;
    directoryLook look;
    bool arriving;
  } cases[] = {
      {"foreign while a writer keeps looks out", arriving(whole, 1, true, foreign), true},
      {"foreign while shorter than its headers say", arriving(whole - 1, 1, false, foreign), true},
      {"broken while a writer holds claude.exe", arriving(whole, 1, true, versionState::broken),
       true},
      {"not installed while a writer keeps looks out", arriving(whole, 1, true), true},
      {"not installed, whole", arriving(whole, 1), true},
      {"foreign and whole: a GUI program, say", arriving(whole, 1, false, foreign), false},
      {"foreign, no headers at all",
       {foreign, downloadLook{10, 1, false, std::nullopt, false}},
       false},
      {"foreign, nothing at claude.exe", inState(foreign), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mayBeArriving(c.look), c.arriving) << c.name;
    const bool incomplete = c.look.claude && (c.look.claude->writerKeepsOut ||
                                              c.look.claude->size < *c.look.claude->wholeSize);
    if (!incomplete) continue;
    // Settled foreign before, and quiet for ever after: still never handed to the installer.
    directoryMemory memory;
    memory.settledAt = foreign;
    for (const uint64_t at : {0, 400, 800, 60'000}) {
      // One memory serves all four times. Wait and none are both accepted here, since the stalled
      // cases below pin down the exact move; repair and prove are what must not come.
      const move said = judge(memory, c.look, at, watchTiming{}).what;
      EXPECT_TRUE(said == move::wait || said == move::none) << c.name << ", at " << at;
    }
  }
}

// A file that stopped changing before it was complete (an aborted download, a stalled one, a
// signed one whose bytes are not yet those signed) is not looked at again until it changes.
TEST(Judge, BacksOffFromAFileThatStoppedChangingIncompleteUntilItChanges) {
  const versionState foreign = versionState::foreign;
  const notice stalled = notice::stalled, written = notice::stillWritten;
  // In the case of the held file, size and write time are the same at 3000 and 3100. That the
  // writer is gone, and the state with it, is change enough to start a new quiet period: 3100 +
  // 400 = 3500. In the last case the change at 500 also ends the first stall, so the second one is
  // told anew at 900.
  const struct {
    const char* name;
    std::vector<step> steps;
  } cases[] = {
      {"cut short and quiet: said once, then nothing until it changes, then routed",
       {{0, arriving(whole - 1, 1, false, foreign), move::wait, 400, written},
        {400, arriving(whole - 1, 1, false, foreign), move::none, 0, stalled},
        {5000, arriving(whole - 1, 1, false, foreign), move::none},
        {90000, arriving(whole, 2), move::wait, 90400},
        {90400, arriving(whole, 2), move::repair, 0, notice::quietAlone}}},
      {"held by a writer and quiet (a stalled download): never routed while held",
       {{0, arriving(whole, 1, true, foreign), move::wait, 400, written},
        {400, arriving(whole, 1, true, foreign), move::none, 0, stalled},
        {3000, arriving(whole, 1, true, foreign), move::none},
        {3100, arriving(whole, 1), move::wait, 3500},
        {3500, arriving(whole, 1), move::repair, 0, notice::quietAlone}}},
      {"stalled twice: each stall said",
       {{0, arriving(100, 1, false, foreign), move::wait, 400, written},
        {400, arriving(100, 1, false, foreign), move::none, 0, stalled},
        {500, arriving(200, 2, false, foreign), move::wait, 900},
        {900, arriving(200, 2, false, foreign), move::none, 0, stalled}}},
  };
  for (const auto& c : cases) play(c.name, c.steps);
}

// A signed claude.exe is routed only once a read of it proves it the file its signature
// states; the proof is taken once for each state of the file, and a file that is not yet the
// one signed (its whole size set first, say) is left until it changes.
TEST(Judge, ASignedClaudeExeIsRoutedOnlyOnProof) {
  using image::proofVerdict;
  // The silent row at 2000 tests more than it seems to. It keeps the default proof, proven; were
  // judge to ask for a second proof of the unchanged file, play would hand in that one and the
  // verdict would become repair instead of none. In the case written while read, the proof comes
  // with write time 2 for a look of time 1, so prove is expected again after it.
  const struct {
    const char* name;
    std::vector<step> steps;
  } cases[] = {
      {"proven after the quiet period: routed, said so",
       {{0, signedOne(whole, 1), move::wait, 400},
        {400, signedOne(whole, 1), move::repair, 0, notice::proven}}},
      {"its whole size set first: not the file signed, left until it changes, then proven",
       {{0, signedOne(whole, 1), move::wait, 400},
        {400, signedOne(whole, 1), move::none, 0, notice::notProven, versionState::routed,
         proofVerdict::digestDiffers},
        {2000, signedOne(whole, 1), move::none},
        {2400, signedOne(whole, 5), move::wait, 2800},
        {2800, signedOne(whole, 5), move::repair, 0, notice::proven}}},
      {"a table the file does not end with: not proven",
       {{0, signedOne(whole, 1), move::wait, 400},
        {400, signedOne(whole, 1), move::none, 0, notice::notProven, versionState::routed,
         proofVerdict::tableOutside}}},
      {"written while it was read: proven of bytes that are gone, so proved again",
       {{0, signedOne(whole, 1), move::wait, 400},
        {400, signedOne(whole, 1), move::prove, 0, notice::nothing, versionState::routed,
         proofVerdict::proven, 2}}},
      {"a file that could not be read is left until it changes",
       {{0, signedOne(whole, 1), move::wait, 400},
        {400, signedOne(whole, 1), move::none, 0, notice::notProven, versionState::routed,
         proofVerdict::unreadable}}},
  };
  for (const auto& c : cases) play(c.name, c.steps);
}

// Doubling from 1000 gives 1000, 2000, 4000 and then 8000, which the last delay cuts to 5000; the
// fifth failure stays there. The clock is kept at 0, so retryAt is the delay itself.
TEST(Repaired, RetriesDoubleUpToTheLastDelay) {
  const watchTiming timing{400, 1000, 5000};
  directoryMemory memory;
  std::vector<uint64_t> delays;
  for (int i = 0; i < 5; ++i) {
    repaired(memory, versionState::notInstalled, true, 0, timing);
    delays.push_back(memory.retryAt);
  }
  EXPECT_EQ(delays, (std::vector<uint64_t>{1000, 2000, 4000, 5000, 5000}));
  repaired(memory, versionState::routed, false, 0, timing);
  EXPECT_EQ(memory.retryAt, 0u) << "a success forgets the failures";
}

// Every state a run of the installer can leave, and whether the watcher then leaves it alone
// until it changes (settled) or tries again later. A state retried when it should settle is
// a directory tried, and logged, every 15 minutes for ever.
TEST(Repaired, SettlesExactlyWhereTheInstallerLeftTheDirectoryByRule) {
  const watchTiming timing;
  // A failed write calls for a retry in a broken directory or one with another build, but not in a
  // foreign one, which settles either way. notInstalled is retried even without a failed write,
  // because a lock may be what stood in the way.
  const struct {
    const char* name;
    versionState after;
    bool writeFailed;
    bool settled;
  } cases[] = {
      {"routed", versionState::routed, false, true},
      {"broken", versionState::broken, false, true},
      {"broken, the removal of its trampoline failed", versionState::broken, true, false},
      {"its trampoline removed", versionState::removed, false, true},
      {"foreign", versionState::foreign, false, true},
      {"foreign, a write failed", versionState::foreign, true, true},
      {"a newer build kept", versionState::otherBuild, false, true},
      {"another build, its replace failed", versionState::otherBuild, true, false},
      {"not installed, a write failed", versionState::notInstalled, true, false},
      {"not installed, a lock nobody holds in the way", versionState::notInstalled, false, false},
      {"interrupted, a write failed", versionState::interrupted, true, false},
  };
  for (const auto& c : cases) {
    directoryMemory memory;
    repaired(memory, c.after, c.writeFailed, 100, timing);
    const std::string name = c.name;
    // settles states the rule and repaired has to act by it; both are held to the same column so
    // that they cannot drift apart.
    EXPECT_EQ(settles(c.after, c.writeFailed), c.settled) << name;
    EXPECT_EQ(memory.settledAt == c.after, c.settled) << name;
    // The outcome is reported at 100, so the first retry is due at 100 + 10000 = 10100. The look
    // at 200 comes before that, which is why an unsettled directory gets wait there and not
    // repair.
    EXPECT_EQ(memory.retryAt, c.settled ? 0 : 100 + timing.firstRetryMs) << name;
    // Looked at again in the same state: left alone when settled, else only at the retry.
    const verdict again = judge(memory, inState(c.after), 200, timing);
    EXPECT_EQ(again.what, c.settled || c.after == versionState::routed ? move::none : move::wait)
        << name;
  }
}

TEST(WhereChanged, EachChangeIsTheVersionDirectoryItLiesIn) {
  const std::vector<folderShape> folders{
      {"C:\\cc", false}, {"D:\\one\\2.1", true}, {"E:\\", false}};
  // The folder part comes back as the folder list spells it, so a change told as c:\CC\2.1 is
  // filed under C:\cc\2.1. A path that fits no folder, such as C:\ccc beside C:\cc, names no
  // directory but sets everything; an empty list of paths sets nothing.
  const struct {
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::string> directories;
    bool everything;
  } cases[] = {
      {"a file in a version directory", {"C:\\cc\\2.1\\claude.exe"}, {"C:\\cc\\2.1"}, false},
      {"a version directory made", {"C:\\cc\\2.2"}, {"C:\\cc\\2.2"}, false},
      {"deeper below one", {"C:\\cc\\2.1\\resources\\a.dll"}, {"C:\\cc\\2.1"}, false},
      {"many changes in a few: each once, in name order",
       {"C:\\cc\\2.2\\claude.exe", "C:\\cc\\2.1\\claude.exe", "C:\\cc\\2.2\\claude.exe",
        "C:\\cc\\2.2"},
       {"C:\\cc\\2.1", "C:\\cc\\2.2"},
       false},
      {"the folder spelt in another case", {"c:\\CC\\2.1\\claude.exe"}, {"C:\\cc\\2.1"}, false},
      {"a folder that is a version directory itself",
       {"D:\\one\\2.1\\claude.exe", "D:\\one\\2.1\\x\\y"},
       {"D:\\one\\2.1"},
       false},
      {"a drive's root as the folder", {"E:\\3.0\\claude.exe"}, {"E:\\3.0"}, false},
      {"claude.exe made in the folder itself: it becomes a version directory",
       {"C:\\cc\\Claude.exe"},
       {},
       true},
      {"a name that only begins like the folder", {"C:\\ccc\\2.1\\claude.exe"}, {}, true},
      {"outside every folder (where one may appear)", {"F:\\Packages\\Claude_x"}, {}, true},
      {"the folder itself", {"C:\\cc"}, {}, true},
      {"nothing named", {}, {}, false},
  };
  for (const auto& c : cases) {
    const changeWork work = whereChanged(folders, c.paths);
    EXPECT_EQ(work.directories, c.directories) << c.name;
    EXPECT_EQ(work.everything, c.everything) << c.name;
  }
}

// What the schedule is asked, in order, and what is due after each step.
TEST(LookSchedule, AChangedDirectoryIsLookedAtAtOnceButNoMoreOftenThanOncePerQuietPeriod) {
  enum class ask { looked, changed, forget };
  struct step {
    ask what;
    uint64_t at;
    std::optional<uint64_t> next = std::nullopt;  // for looked
    std::vector<std::string> dueThen = {};        // due at `at`, after the step
    // What next() must give after the step: the time of the earliest planned look, or nothing when
    // none is planned.
    std::optional<uint64_t> earliest = std::nullopt;
  };
  const std::string a = "C:\\cc\\2.1";
  // A look at 100 with a quiet period of 400 allows the next at 500. Changes at 110, 300 and 499
  // leave it at 500 and do not push it back, so a steady stream of changes cannot put off the look
  // for ever. Of a look already planned and that limit the earlier wins: 300 stays, 60000 becomes
  // 500. Forgetting drops the look at 100, so a change at 120 is due at 120.
  const struct {
    const char* name;
    std::vector<step> steps;
  } cases[] = {
      {"a directory never looked at: at once", {{ask::changed, 50, std::nullopt, {a}, 50}}},
      {"told again and again within the quiet period: one look, a quiet period after the last",
       {{ask::looked, 100},
        {ask::changed, 110, std::nullopt, {}, 500},
        {ask::changed, 300, std::nullopt, {}, 500},
        {ask::changed, 499, std::nullopt, {}, 500},
        {ask::changed, 500, std::nullopt, {a}, 500}}},
      {"told long after the last look: at once",
       {{ask::looked, 100}, {ask::changed, 9000, std::nullopt, {a}, 9000}}},
      {"a look asked for earlier than the change allows stays",
       {{ask::looked, 100, 300, {}, 300}, {ask::changed, 150, std::nullopt, {}, 300}}},
      {"a later retry is brought forward by a change",
       {{ask::looked, 100, 60000, {}, 60000}, {ask::changed, 150, std::nullopt, {}, 500}}},
      {"a look that asks for none, and no change: never",
       {{ask::looked, 100, 300, {}, 300}, {ask::looked, 200}}},
      {"forgotten: a change is a first look again",
       {{ask::looked, 100}, {ask::forget, 110}, {ask::changed, 120, std::nullopt, {a}, 120}}},
  };
  for (const auto& c : cases) {
    lookSchedule schedule(400);
    for (const step& s : c.steps) {
      if (s.what == ask::looked) schedule.looked(a, s.at, s.next);
      if (s.what == ask::changed) schedule.changed(a, s.at);
      if (s.what == ask::forget) schedule.forget(a);
      // Asking what is due takes nothing off the schedule: next still gives 500 after the
      // directory was reported at 500. A call of looked replaces the planned time, as the look at
      // 200 that clears the one planned for 300 shows.
      EXPECT_EQ(schedule.due(s.at), s.dueThen) << c.name << ", at " << s.at;
      EXPECT_EQ(schedule.next(), s.earliest) << c.name << ", at " << s.at;
    }
  }
}

TEST(WatchPlan, AFolderThatIsMissingIsAwaitedFromTheNearestFolderAbove) {
  const std::set<std::string> there{"C:\\Users\\u\\AppData\\Roaming",
                                    "C:\\Users\\u\\AppData\\Roaming\\Claude\\claude-code",
                                    "C:\\Users\\u\\AppData\\Local", "C:\\Users", "C:\\"};
  const auto exists = [&](const std::string& path) { return there.count(path) > 0; };
  // The flag is true for a whole tree and false for the names in a folder alone. From the packaged
  // path the climb passes six missing levels, claude-code up to Packages, and stops at Local,
  // where the making of Packages would be seen. Drive Q: has no entry in the set, not even its
  // root, so nothing is left to watch.
  const struct {
    const char* name;
    std::vector<std::string> folders;
    std::vector<watchedFolder> expected;
  } cases[] = {
      {"a folder that is there: its whole tree",
       {"C:\\Users\\u\\AppData\\Roaming\\Claude\\claude-code"},
       {{"C:\\Users\\u\\AppData\\Roaming\\Claude\\claude-code", true}}},
      {"a folder that appears later: the names in the nearest folder above",
       {"C:\\Users\\u\\AppData\\Local\\Packages\\Claude_x\\LocalCache\\Roaming\\Claude\\claude-"
        "code"},
       {{"C:\\Users\\u\\AppData\\Local", false}}},
      {"two awaited below one folder: it is watched once",
       {"C:\\Users\\u\\AppData\\Local\\a", "C:\\Users\\u\\AppData\\Local\\b\\c"},
       {{"C:\\Users\\u\\AppData\\Local", false}}},
      {"a user's folder not made yet: up to the drive",
       {"C:\\Users\\v\\AppData"},
       {{"C:\\Users", false}}},
      {"nothing above it exists", {"Q:\\x\\y"}, {}},
  };
  // The empty second argument leaves out the folders that are watched for their names alone. The
  // call after this loop fills it: Local is watched by names, while Local\Packages is not in the
  // set and adds no entry of its own.
  for (const auto& c : cases) EXPECT_EQ(watchPlan(c.folders, {}, exists), c.expected) << c.name;
  // Where a packaged install may put a folder of version directories: only its names.
  EXPECT_EQ(
      watchPlan({"C:\\Users\\u\\AppData\\Roaming\\Claude\\claude-code"},
                {"C:\\Users\\u\\AppData\\Local", "C:\\Users\\u\\AppData\\Local\\Packages"}, exists),
      (std::vector<watchedFolder>{{"C:\\Users\\u\\AppData\\Roaming\\Claude\\claude-code", true},
                                  {"C:\\Users\\u\\AppData\\Local", false}}));
}

}  // namespace
