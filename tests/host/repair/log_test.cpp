/*
 * Checks how a repair log entry is stamped, cleaned and written. The first tests compare the text
 * of utcStamp and logLine with exact strings. The later ones run writeLogLine against an in-memory
 * logFiles, which keeps file contents in a map and lists the calls that change something, so both
 * the resulting sizes and the order of calls can be compared. One call can be told to fail, to see
 * what the log holds afterwards.
 */
#include "repair/log.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace trampoline;
using namespace trampoline::repair;

// File times count steps of 100 nanoseconds from the start of 1601, so a second is ten million of
// them.
constexpr uint64_t stepsPerSecond = 10'000'000;
constexpr uint64_t unixEpoch = 116444736000000000ull;

TEST(UtcStamp, ReadsTheSystemsTimeAsACalendarDate) {
  const struct {
    uint64_t fileTime;
    const char* expected;
  } cases[] = {
      {0, "1601-01-01T00:00:00.000Z"},
      {unixEpoch, "1970-01-01T00:00:00.000Z"},
      {unixEpoch - 1, "1969-12-31T23:59:59.999Z"},
      {unixEpoch + 951782400ull * stepsPerSecond, "2000-02-29T00:00:00.000Z"},
      {unixEpoch + 1797638399ull * stepsPerSecond + 1234567, "2026-12-18T23:59:59.123Z"},
      {unixEpoch + 4107542400ull * stepsPerSecond, "2100-03-01T00:00:00.000Z"},
  };
  // Fractions are cut, not rounded: one step before 1970 gives .999 of the previous second, and
  // 1234567 steps (0.1234567 s) give .123.
  for (const auto& c : cases) EXPECT_EQ(utcStamp(c.fileTime), c.expected) << c.fileTime;
}

TEST(LogLine, OneEntryIsOneLine) {
  // The entry's own trailing newline is dropped, so the line ends in a single CR LF.
  EXPECT_EQ(logLine(unixEpoch, "installed: C:\\v\\2.1 (not installed, now routed)\n"),
            "1970-01-01T00:00:00.000Z installed: C:\\v\\2.1 (not installed, now routed)\r\n");
  // Each control character inside becomes one space, so text from outside can neither start a
  // second entry nor send escape codes to a terminal.
  EXPECT_EQ(logLine(unixEpoch, "a\nforged line\r\x1b[2J\x7f"),
            "1970-01-01T00:00:00.000Z a forged line  [2J \r\n");
}

// The log's folder and files in memory, each call recorded.
class fakeLogFiles final : public logFiles {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> folders;
  std::vector<std::string> calls;
  std::optional<std::string> failing;  // the call that fails

  // A missing file is an empty optional, not an error. This call is not added to calls, so
  // expected lists leave it out.
  result<std::optional<uint64_t>> sizeOf(const std::string& path) override {
    if (failing == "size") return error{"Access is denied."};
    auto found = files.find(path);
    if (found == files.end()) return std::optional<uint64_t>();
    return std::optional<uint64_t>(found->second.size());
  }
  maybeError makeFolder(const std::string& path) override {
    // Recorded before the failure check, so a failing call is listed too.
    calls.push_back("folder " + path);
    if (failing == "folder") return error{"Access is denied."};
    folders.insert(path);
    return std::nullopt;
  }
  maybeError append(const std::string& path, std::string_view bytes) override {
    calls.push_back("append " + path);
    if (failing == "append") return error{"There is not enough space on the disk."};
    files[path] += bytes;
    return std::nullopt;
  }
  maybeError replace(const std::string& from, const std::string& to) override {
    calls.push_back("replace " + from + " " + to);
    if (failing == "replace") return error{"The process cannot access the file."};
    files[to] = files[from];
    files.erase(from);
    return std::nullopt;
  }
};

// The limit is inclusive: logLimit - 100 plus the 100-byte line is exactly logLimit and is
// appended, while logLimit - 99 would end one byte over and rotates first.
TEST(WriteLogLine, KeepsTheLogUnderItsLimitByRotating) {
  const std::string path = "C:\\Users\\u\\AppData\\Local\\Murvo\\Desktop\\repair.log";
  const std::string line(100, 'x');
  const struct {
    const char* name;
    std::optional<size_t> before;  // the log's size; nothing: no log yet
    std::vector<std::string> calls;
    size_t after, old;
  } cases[] = {
      {"the first line makes the folders and the log",
       std::nullopt,
       {"folder C:\\Users\\u\\AppData\\Local\\Murvo",
        "folder C:\\Users\\u\\AppData\\Local\\Murvo\\Desktop", "append " + path},
       100,
       0},
      {"a line that still fits", logLimit - 100, {"append " + path}, logLimit, 0},
      {"a line that would not fit starts a new log, the old one kept",
       logLimit - 99,
       {"replace " + path + " " + path + ".1", "append " + path},
       100,
       logLimit - 99},
  };
  for (const auto& c : cases) {
    fakeLogFiles files;
    if (c.before) files.files[path] = std::string(*c.before, 'o');
    // An older .1 is already there, so rotating has to overwrite it.
    files.files[path + ".1"] = "the log before the last";
    EXPECT_FALSE(writeLogLine(files, path, line)) << c.name;
    EXPECT_EQ(files.calls, c.calls) << c.name;
    EXPECT_EQ(files.files[path].size(), c.after) << c.name;
    if (c.old) EXPECT_EQ(files.files[path + ".1"].size(), c.old) << c.name;
  }
}

TEST(WriteLogLine, AFailureIsSaidAndNothingIsLost) {
  const std::string path = "C:\\L\\Murvo\\Desktop\\repair.log";
  for (const char* failing : {"size", "folder", "append", "replace"}) {
    fakeLogFiles files;
    // Folders are made only when there is no log yet, so that case starts without one. The others
    // start full, so that the line forces a rotation.
    if (std::string(failing) != "folder") files.files[path] = std::string(logLimit, 'o');
    files.failing = failing;
    const maybeError failed = writeLogLine(files, path, "line\r\n");
    ASSERT_TRUE(failed) << failing;
    EXPECT_FALSE(failed->message.empty()) << failing;
    if (std::string(failing) == "replace") {
      EXPECT_EQ(files.files[path].size(), logLimit) << "the full log is neither cut nor grown";
    }
  }
}

}  // namespace
