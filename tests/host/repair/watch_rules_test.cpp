#include "repair/watch_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace trampoline;
using namespace trampoline::repair;
using installer::versionState;

constexpr uint64_t whole = 0x1600;

directoryLook arriving(uint64_t size, uint64_t written, bool writer = false,
                       versionState state = versionState::notInstalled) {
  return {state, writer, downloadLook{size, written, writer, whole}};
}
directoryLook inState(versionState state) {
  return {state, false, std::nullopt};
}

// One look at a directory at a time, what the watcher must make of it, and, for a repair,
// the state the installer leaves.
struct step {
  uint64_t at;
  directoryLook look;
  move expected;
  uint64_t lookAt = 0;  // for a wait
  bool tell = false;
  versionState after = versionState::routed;
};

TEST(Judge, WhenAVersionDirectoryIsRouted) {
  const watchTiming timing;  // quiet 400 ms, retries from 10 s to 15 min
  const versionState foreign = versionState::foreign;
  const struct {
    const char* name;
    std::vector<step> steps;
  } cases[] = {
      {"a directory that appears whole is routed after the quiet period",
       {{0, arriving(whole, 7), move::wait, 400},
        {300, arriving(whole, 7), move::wait, 400},
        {400, arriving(whole, 7), move::repair},
        {500, inState(versionState::routed), move::none}}},
      {"a claude.exe still being written: waited for, said once, never routed early",
       {{0, arriving(100, 1, true, foreign), move::wait, 400, true},
        {400, arriving(200, 2, true, foreign), move::wait, 800},
        {800, arriving(whole, 3), move::wait, 1200},
        {1200, arriving(whole, 3), move::repair}}},
      {"one that grows, or is written again, between two looks starts the quiet period anew",
       {{0, arriving(whole, 1), move::wait, 400},
        {400, arriving(whole + 10, 2), move::wait, 800},
        {800, arriving(whole + 10, 3), move::wait, 1200},
        {1200, arriving(whole + 10, 3), move::repair}}},
      {"one cut short and quiet (a stalled download) is never routed",
       {{0, arriving(whole - 1, 1), move::wait, 400, true},
        {400, arriving(whole - 1, 1), move::wait, 800},
        {5000, arriving(whole - 1, 1), move::wait, 5400}}},
      {"one already routed is left alone",
       {{0, inState(versionState::routed), move::none},
        {9000, inState(versionState::routed), move::none}}},
      {"another build or a cut-short install is repaired at once, and only once",
       {{0, inState(versionState::otherBuild), move::repair},
        {10, inState(versionState::routed), move::none},
        {20, inState(versionState::interrupted), move::repair}}},
      {"a foreign directory goes to the installer once, which says why it refuses",
       {{0, inState(foreign), move::repair, 0, false, foreign},
        {100, inState(foreign), move::none},
        {99000, inState(foreign), move::none}}},
      {"a new download into a foreign directory is waited for again",
       {{0, inState(foreign), move::repair, 0, false, foreign},
        {100, arriving(10, 1, true, foreign), move::wait, 500, true}}},
      {"a failed write is tried again, each time twice as late, up to the last delay",
       {{0, inState(versionState::interrupted), move::repair, 0, false, versionState::interrupted},
        {5000, inState(versionState::interrupted), move::wait, 10000},
        {10000, inState(versionState::interrupted), move::repair, 0, false,
         versionState::interrupted},
        {20000, inState(versionState::interrupted), move::wait, 30000},
        {30000, inState(versionState::interrupted), move::repair}}},
  };
  for (const auto& c : cases) {
    directoryMemory memory;
    for (const step& s : c.steps) {
      const verdict said = judge(memory, s.look, s.at, timing);
      EXPECT_EQ(said.what, s.expected) << c.name << ", at " << s.at;
      if (said.what == move::wait) EXPECT_EQ(said.lookAt, s.lookAt) << c.name << ", at " << s.at;
      EXPECT_EQ(said.tellWait, s.tell) << c.name << ", at " << s.at;
      if (said.what == move::repair) repaired(memory, s.after, false, s.at, timing);
    }
  }
}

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
  const struct {
    const char* name;
    versionState after;
    bool writeFailed;
    bool settled;
  } cases[] = {
      {"routed", versionState::routed, false, true},
      {"broken", versionState::broken, false, true},
      {"broken, a write failed", versionState::broken, true, true},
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
    EXPECT_EQ(settles(c.after, c.writeFailed), c.settled) << name;
    EXPECT_EQ(memory.settledAt == c.after, c.settled) << name;
    EXPECT_EQ(memory.retryAt, c.settled ? 0 : 100 + timing.firstRetryMs) << name;
    // Looked at again in the same state: left alone when settled, else only at the retry.
    const verdict again = judge(memory, {c.after, false, std::nullopt}, 200, timing);
    EXPECT_EQ(again.what, c.settled || c.after == versionState::routed ? move::none : move::wait)
        << name;
  }
}

TEST(WatchPlan, AFolderThatIsMissingIsAwaitedFromTheNearestFolderAbove) {
  const std::set<std::string> there{"C:\\Users\\u\\AppData\\Roaming",
                                    "C:\\Users\\u\\AppData\\Roaming\\Claude\\claude-code",
                                    "C:\\Users\\u\\AppData\\Local", "C:\\Users", "C:\\"};
  const auto exists = [&](const std::string& path) { return there.count(path) > 0; };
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
  for (const auto& c : cases) EXPECT_EQ(watchPlan(c.folders, {}, exists), c.expected) << c.name;
  // Where a packaged install may put a folder of version directories: only its names.
  EXPECT_EQ(
      watchPlan({"C:\\Users\\u\\AppData\\Roaming\\Claude\\claude-code"},
                {"C:\\Users\\u\\AppData\\Local", "C:\\Users\\u\\AppData\\Local\\Packages"}, exists),
      (std::vector<watchedFolder>{{"C:\\Users\\u\\AppData\\Roaming\\Claude\\claude-code", true},
                                  {"C:\\Users\\u\\AppData\\Local", false}}));
}

}  // namespace
