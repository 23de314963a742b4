/*
 * Checks when a running program should start another file put at its own path, what follows a
 * start that fails, and how a command line is written. judgeProgramFile gets the time as a number
 * and keeps what it has seen in a programFileMemory, which startedSuccessor updates after a start.
 * The looks of one case therefore share one memory and must come in order of time.
 */
#include "repair/hand_over.h"

#include <gtest/gtest.h>

#include "child/command_line.h"

namespace {

using namespace trampoline;
using namespace trampoline::repair;

// The last number alone differs, which is enough to make these three different files.
const fileIdentity started{7, 0, 1}, upgraded{7, 0, 2}, again{7, 0, 3};
constexpr uint64_t quiet = 400;

programLook at(const fileIdentity& file, uint64_t size = 1000, uint64_t written = 5) {
  return {file, size, written};
}

// One look at the program's path after another, and what the watcher must make of it.
struct look {
  uint64_t at;
  std::optional<programLook> file;
  bool start;
  std::optional<uint64_t> lookAt = std::nullopt;
};

// A change of size or of write time restarts the wait. In the case still being written, the look
// at 300 moves the start to 300 + 400 = 700, and the look at 600, where the time alone is new,
// moves it to 1000. A declined file is passed over however long it stays, but another one at the
// path gets its own quiet period, from 100 to 500.
TEST(HandOver, OnlyAnotherFileAtTheProgramsPathThatStayedTheSameOverTheQuietPeriodIsStarted) {
  const struct {
    const char* name;
    std::optional<fileIdentity> declined;
    std::vector<look> looks;
  } cases[] = {
      {"the file it started from",
       std::nullopt,
       {{0, at(started), false}, {900, at(started), false}}},
      {"no file there: between the old one set aside and the new one put in place",
       std::nullopt,
       {{0, std::nullopt, false}, {900, std::nullopt, false}}},
      {"another file, unchanged over the quiet period",
       std::nullopt,
       {{0, at(upgraded), false, 400}, {399, at(upgraded), false, 400}, {400, at(upgraded), true}}},
      {"another file still being written: the quiet period starts anew at each change",
       std::nullopt,
       {{0, at(upgraded, 10, 1), false, 400},
        {300, at(upgraded, 20, 2), false, 700},
        {600, at(upgraded, 20, 3), false, 1000},
        {1000, at(upgraded, 20, 3), true}}},
      {"a file set aside again for the one it started from: nothing to do",
       std::nullopt,
       {{0, at(upgraded), false, 400}, {300, at(started), false}, {900, at(started), false}}},
      {"a file whose program ended at once",
       upgraded,
       {{0, at(upgraded), false}, {900, at(upgraded), false}}},
      {"a file put there after that one",
       upgraded,
       {{0, at(upgraded), false}, {100, at(again), false, 500}, {500, at(again), true}}},
  };
  for (const auto& c : cases) {
    programFileMemory memory;
    memory.startedFrom = started;
    memory.declined = c.declined;
    for (const look& one : c.looks) {
      const handOverVerdict said = judgeProgramFile(memory, one.file, one.at, quiet);
      EXPECT_EQ(said.start, one.start) << c.name << ", at " << one.at;
      EXPECT_EQ(said.lookAt, one.lookAt) << c.name << ", at " << one.at;
    }
  }
  programFileMemory unknown;
  EXPECT_FALSE(judgeProgramFile(unknown, at(upgraded), 9000, quiet).start)
      << "its own file unknown since its start: nothing to compare";
}

TEST(HandOver, AStartThatFailsIsTriedAgainTwiceAsLateEachTimeAndOneThatEndsIsNotTriedAgain) {
  programFileMemory memory;
  memory.startedFrom = started;
  // This look begins the quiet period; without it the look at 400 would be the first sight of the
  // file and start nothing.
  ASSERT_FALSE(judgeProgramFile(memory, at(upgraded), 0, quiet).start);
  uint64_t now = quiet;
  // The starts fall at 400, 10,400, 30,400, 70,400 and 130,400: the delay doubles from 10,000, and
  // what would be 80,000 is held to 60,000. A look one tick early must still name the due time and
  // not begin a new wait.
  for (const uint64_t delay : {10'000, 20'000, 40'000, 60'000, 60'000}) {
    ASSERT_TRUE(judgeProgramFile(memory, at(upgraded), now, quiet).start);
    startedSuccessor(memory, upgraded, successorStart::failed, now, 10'000, 60'000);
    EXPECT_EQ(judgeProgramFile(memory, at(upgraded), now + delay - 1, quiet).lookAt, now + delay);
    now += delay;
  }
  startedSuccessor(memory, upgraded, successorStart::endedAtOnce, now, 10'000, 60'000);
  EXPECT_FALSE(judgeProgramFile(memory, at(upgraded), now + 1'000'000, quiet).start);
  startedSuccessor(memory, again, successorStart::failed, now, 10'000, 60'000);
  EXPECT_EQ(memory.retryAt, now + 10'000) << "a new file starts the delays anew";
}

// The line is checked twice: against the expected text, and by splitting it again, which must give
// the same arguments. An empty argument needs its quotes, or it would vanish on the way back.
TEST(HandOver, TheCommandLineGivesBackEachArgumentAsItWas) {
  const struct {
    std::vector<std::string> arguments;
    std::string line;
  } cases[] = {
      {{"C:\\Program Files\\M\\r.exe", "--watch"}, "\"C:\\Program Files\\M\\r.exe\" --watch"},
      {{"r.exe", "C:\\plain\\dir"}, "r.exe C:\\plain\\dir"},
      {{"r.exe", ""}, "r.exe \"\""},
      {{"r.exe", "C:\\a dir\\"}, "r.exe \"C:\\a dir\\\\\""},  // a last backslash doubled
      {{"r.exe", "say \"hi\""}, "r.exe \"say \\\"hi\\\"\""},
      {{"r.exe", "a\\\\\"b"}, "r.exe \"a\\\\\\\\\\\"b\""},  // backslashes before a quote
      {{"r.exe", "a\\\\b c"}, "r.exe \"a\\\\b c\""},        // and elsewhere, as they are
      {{"r.exe", "tab\there"}, "r.exe \"tab\there\""},
  };
  for (const auto& c : cases) {
    const std::string line = commandLineOf(c.arguments);
    EXPECT_EQ(line, c.line);
    // Read back by the system's rules (all of these are ASCII).
    std::vector<std::string> back;
    for (const std::u16string& argument :
         splitCommandLine(std::u16string(line.begin(), line.end()))) {
      back.emplace_back(argument.begin(), argument.end());
    }
    EXPECT_EQ(back, c.arguments) << line;
  }
}

}  // namespace
