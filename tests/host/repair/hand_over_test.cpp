#include "repair/hand_over.h"

#include <gtest/gtest.h>

#include "child/command_line.h"

namespace {

using namespace trampoline;
using namespace trampoline::repair;

const fileIdentity started{7, 0, 1}, upgraded{7, 0, 2}, again{7, 0, 3};

TEST(HandOver, OnlyAnotherFileAtTheProgramsPathIsAReasonToStartIt) {
  programFileMemory fresh;
  fresh.startedFrom = started;
  programFileMemory declined;
  declined.startedFrom = started;
  declined.declined = upgraded;
  programFileMemory waiting;
  waiting.startedFrom = started;
  waiting.retryAt = 5000;
  const struct {
    const char* name;
    programFileMemory memory;
    std::optional<fileIdentity> now;
    uint64_t at;
    bool start;
    std::optional<uint64_t> lookAt;
  } cases[] = {
      {"the file it started from", fresh, started, 0, false, std::nullopt},
      {"no file there: the moment between the old one set aside and the new one put in place",
       fresh, std::nullopt, 0, false, std::nullopt},
      {"another file", fresh, upgraded, 0, true, std::nullopt},
      {"its own file unknown since its start: nothing to compare",
       {},
       upgraded,
       0,
       false,
       std::nullopt},
      {"a file whose program ended at once", declined, upgraded, 0, false, std::nullopt},
      {"a file put there after that one", declined, again, 0, true, std::nullopt},
      {"another file after a failed start, before the retry", waiting, upgraded, 4999, false, 5000},
      {"and at the retry", waiting, upgraded, 5000, true, std::nullopt},
  };
  for (const auto& c : cases) {
    const handOverVerdict said = judgeProgramFile(c.memory, c.now, c.at);
    EXPECT_EQ(said.start, c.start) << c.name;
    EXPECT_EQ(said.lookAt, c.lookAt) << c.name;
  }
}

TEST(HandOver, AStartThatFailsIsTriedAgainTwiceAsLateEachTimeAndOneThatEndsIsNotTriedAgain) {
  programFileMemory memory;
  memory.startedFrom = started;
  uint64_t now = 100;
  for (const uint64_t delay : {10'000, 20'000, 40'000, 60'000, 60'000}) {
    ASSERT_TRUE(judgeProgramFile(memory, upgraded, now).start);
    startedSuccessor(memory, upgraded, successorStart::failed, now, 10'000, 60'000);
    EXPECT_EQ(memory.retryAt, now + delay);
    now = memory.retryAt;
  }
  startedSuccessor(memory, upgraded, successorStart::endedAtOnce, now, 10'000, 60'000);
  EXPECT_FALSE(judgeProgramFile(memory, upgraded, now + 1'000'000).start);
  startedSuccessor(memory, again, successorStart::failed, now, 10'000, 60'000);
  EXPECT_EQ(memory.retryAt, now + 10'000) << "a new file starts the delays anew";
}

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
