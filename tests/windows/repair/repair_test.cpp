#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "e2e/process.h"
#include "repair/desktop.h"
#include "support/temporary_directory.h"

// The repair program run as a logon start runs it: windowless, watching a folder of version
// directories into which Claude Desktop unpacks a new claude.exe.
namespace {

using e2e::besideTestProgram;
using e2e::outcome;
using testsupport::readFile;
using testsupport::temporaryDirectory;
using testsupport::writeFile;
using namespace repairtest;

TEST(Repair, IsAGuiProgramThatOpensNoWindowAndWritesNothingToAConsole) {
  SKIP_BESIDE_A_SESSION_WATCHER();
  const std::string bytes = readFile(repairProgram()).value_or("");
  ASSERT_GT(bytes.size(), 0x40u);
  uint32_t pe = 0;
  memcpy(&pe, bytes.data() + 0x3C, 4);
  ASSERT_LT(pe + 4 + 20 + 70, bytes.size());
  EXPECT_EQ(static_cast<uint8_t>(bytes[pe + 4 + 20 + 68]), 2) << "IMAGE_SUBSYSTEM_WINDOWS_GUI";

  desktop d;
  running watcher(d.watch());
  ASSERT_TRUE(d.awaitLog("watching ")) << d.log();
  struct search {
    DWORD process;
    int windows = 0;
  } found{watcher.id()};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* wanted = reinterpret_cast<search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == wanted->process) ++wanted->windows;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  EXPECT_EQ(found.windows, 0);
  EXPECT_EQ(d.output(), "") << "everything goes to the log";
}

// Claude Desktop unpacks claude.exe in pieces over about a second; the watcher must route
// the directory only after the last one, whichever way the writer holds the file.
TEST(Repair, AWatcherRoutesAVersionDirectoryOnlyOnceItsClaudeExeIsWrittenWhole) {
  SKIP_BESIDE_A_SESSION_WATCHER();
  const struct {
    const char* name;
    bool holdsOpen;  // one handle for all pieces, sharing read, write and delete
  } writers[] = {{"a writer that holds the file open, sharing everything", true},
                 {"a writer that opens the file again for each piece", false}};
  for (const auto& writer : writers) {
    desktop d;
    running watcher(d.watch());
    ASSERT_TRUE(d.awaitLog("watching ")) << d.log();
    const std::wstring dir = d.version(L"2.1.351");
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    const std::wstring exe = dir + L"\\claude.exe";
    const std::string& bytes = claudeCodeBytes();
    constexpr int pieces = 5;
    HANDLE held = INVALID_HANDLE_VALUE;
    bool early = false;
    for (int piece = 0; piece < pieces; ++piece) {
      if (held == INVALID_HANDLE_VALUE) {
        held = CreateFileW(exe.c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << writer.name;
      }
      const size_t from = bytes.size() * piece / pieces, to = bytes.size() * (piece + 1) / pieces;
      DWORD written = 0;
      ASSERT_TRUE(
          WriteFile(held, bytes.data() + from, static_cast<DWORD>(to - from), &written, nullptr));
      if (!writer.holdsOpen || piece == pieces - 1) {
        CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
      }
      if (piece == pieces - 1) break;
      Sleep(250);
      early = early ||
              GetFileAttributesW((dir + L"\\claude.vendor.exe").c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    const LARGE_INTEGER complete = counterNow();
    EXPECT_FALSE(early) << writer.name << ": routed before the last piece";
    while (!d.routed(dir) && millisecondsSince(complete) < 20000) Sleep(5);
    const double lag = millisecondsSince(complete);
    EXPECT_TRUE(d.routed(dir)) << writer.name << "\n" << d.log();
    std::printf("%s: routed %.0f ms after the last piece\n", writer.name, lag);
    RecordProperty(writer.holdsOpen ? "lag_held_ms" : "lag_reopened_ms", static_cast<int>(lag));
    EXPECT_TRUE(d.awaitLog("installed: ")) << d.log();  // written once the routing is done
  }
}

// Claude Desktop starts the new claude.exe at once, before the watcher's quiet period is over:
// the directory is routed all the same, the session that runs goes on unrouted, and the log
// says so.
TEST(Repair, AClaudeExeStartedBeforeItIsRoutedIsRoutedForItsNextStartAndLogged) {
  SKIP_BESIDE_A_SESSION_WATCHER();
  desktop d;
  running watcher(d.watch());
  ASSERT_TRUE(d.awaitLog("watching ")) << d.log();
  const std::wstring dir = d.version(L"2.1.351");
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  ASSERT_TRUE(writeFile(dir + L"\\claude.exe", claudeCodeBytes()));
  e2e::launch session;
  session.program = dir + L"\\claude.exe";
  session.commandLine = e2e::commandLineOf({session.program});
  session.environment = {{L"STAND_IN_SLEEP_MS", L"20000"}};
  running claude(e2e::startProcess(session, {dir + L".out", dir + L".err"}));
  ASSERT_NE(claude.get(), nullptr);
  EXPECT_TRUE(d.awaitLog("had started this claude.exe before it was routed")) << d.log();
  EXPECT_TRUE(d.routed(dir)) << d.log();
  EXPECT_EQ(WaitForSingleObject(claude.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the running session goes on";
}

TEST(Repair, ASecondWatcherInTheSessionEndsAtOnceWithZero) {
  SKIP_BESIDE_A_SESSION_WATCHER();
  desktop d;
  running first(d.watch());
  ASSERT_TRUE(d.awaitLog("watching ")) << d.log();
  const LARGE_INTEGER begin = counterNow();
  const outcome second = d.run({L"--watch", d.versions()});
  const double took = millisecondsSince(begin);
  EXPECT_TRUE(second.ended);
  EXPECT_EQ(second.exitCode, 0u);
  std::printf("the second watcher ended after %.0f ms\n", took);
  EXPECT_EQ(WaitForSingleObject(first.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the first one goes on";
}

TEST(Repair, OnceItRepairsLogsEachDirectoryAndRotatesTheLogBelowOneMiB) {
  desktop d;
  const std::wstring dir = d.version(L"2.1.351");
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  ASSERT_TRUE(writeFile(dir + L"\\claude.exe", claudeCodeBytes()));
  CreateDirectoryW((d.local() + L"\\Murvo").c_str(), nullptr);
  CreateDirectoryW((d.local() + L"\\Murvo\\Desktop").c_str(), nullptr);
  const std::string full(1024 * 1024 - 20, 'o');
  ASSERT_TRUE(writeFile(d.logPath(), full));
  ASSERT_TRUE(writeFile(d.logPath() + L".1", "the log before the last"));

  const outcome once = d.run({d.versions()});
  EXPECT_EQ(once.exitCode, 0u);
  EXPECT_TRUE(d.routed(dir));
  EXPECT_EQ(readFile(d.logPath() + L".1"), full) << "the full log is kept whole as repair.log.1";
  const std::string log = d.log();
  EXPECT_LT(log.size(), 1024u * 1024u);
  EXPECT_NE(log.find("Z installed: " + e2e::utf8(dir) + " (not installed, now routed)\r\n"),
            std::string::npos)
      << log;

  const outcome again = d.run({d.versions()});
  EXPECT_EQ(again.exitCode, 0u);
  EXPECT_NE(d.log().find("nothing to do: " + e2e::utf8(dir) + " (routed)"), std::string::npos);
  EXPECT_EQ(d.run({L"--no-such-option"}).exitCode, 64u);
  EXPECT_NE(d.log().find("unknown option"), std::string::npos);
}

// The watcher is ended from outside at moments spread across a routing it makes. After
// each, Claude Code is under one of its two names, and the next run finishes the job.
TEST(Repair, AWatcherEndedDuringARoutingLosesNothingAndTheNextRunFinishes) {
  SKIP_BESIDE_A_SESSION_WATCHER();
  // The moments are counted from when the watcher's installer takes the directory's lock,
  // right before its first write; how long it works after that is measured once here.
  const auto route = [](const std::wstring& dir, HANDLE watcher) {
    const std::wstring lock = dir + L"\\murvo-install.lock";
    EXPECT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    EXPECT_TRUE(writeFile(dir + L"\\claude.exe", claudeCodeBytes()));
    const LARGE_INTEGER written = counterNow();
    while (GetFileAttributesW(lock.c_str()) == INVALID_FILE_ATTRIBUTES &&
           WaitForSingleObject(watcher, 0) == WAIT_TIMEOUT && millisecondsSince(written) < 20000) {
    }
    return counterNow();
  };
  double working_ms = 0;
  {
    desktop d;
    running watcher(d.watch());
    ASSERT_TRUE(d.awaitLog("watching ")) << d.log();
    const std::wstring dir = d.version(L"v");
    const LARGE_INTEGER locked = route(dir, watcher.get());
    while (!d.routed(dir) && millisecondsSince(locked) < 20000) {
    }
    working_ms = millisecondsSince(locked);
    ASSERT_TRUE(d.routed(dir)) << d.log();
  }
  std::map<std::string, int> reached;
  int runs = 0;
  std::string faults;
  constexpr int steps = 30;
  // Under load the watcher's work after the lock can take many times what it took in the
  // measuring run, and every end then falls before its first write (or, on a machine
  // suddenly idle, after its last): the sweep is then made again over twice (or half) the
  // span, each end checked as before, until ends fall on both sides of a write.
  double span_ms = working_ms * 1.2;
  int rounds = 0;
  for (; rounds < 5 && reached.size() < 2; ++rounds) {
    if (rounds > 0) span_ms = reached.count("routed") ? span_ms / 2 : span_ms * 2;
    for (int step = 0; step <= steps; ++step) {
      desktop d;
      HANDLE watcher = d.watch();
      ASSERT_NE(watcher, nullptr);
      if (!d.awaitLog("watching ")) {
        faults += "a watcher did not start; ";
        TerminateProcess(watcher, 9);
        CloseHandle(watcher);
        continue;
      }
      const std::wstring dir = d.version(L"v");
      const double delay_ms = span_ms * step / steps;
      const LARGE_INTEGER locked = route(dir, watcher);
      while (millisecondsSince(locked) < delay_ms) {
      }
      TerminateProcess(watcher, 9);
      WaitForSingleObject(watcher, 10000);
      CloseHandle(watcher);
      ++runs;
      const std::string where = "ended " + std::to_string(delay_ms) + " ms after the lock";
      const std::string claude = readFile(dir + L"\\claude.exe").value_or("");
      const std::string vendor = readFile(dir + L"\\claude.vendor.exe").value_or("");
      if (claude != claudeCodeBytes() && vendor != claudeCodeBytes()) {
        faults += where + ": Claude Code lost; ";
        continue;
      }
      const std::string state = d.routed(dir)                 ? "routed"
                                : claude == claudeCodeBytes() ? "not installed"
                                : claude.empty()              ? "interrupted"
                                                              : "other";
      ++reached[state];
      const outcome next = d.run({d.versions()});
      if (next.exitCode != 0 || !d.routed(dir)) {
        faults += where + ": the next run did not finish (" + d.log() + "); ";
      }
    }
  }
  std::string states;
  for (const auto& [state, count] : reached) states += state + " " + std::to_string(count) + "; ";
  RecordProperty("runs", runs);
  RecordProperty("states", states);
  std::printf(
      "watcher kill sweep: %d runs in %d rounds, routing took %.1f ms, last span %.1f ms; "
      "states reached: %s\n",
      runs, rounds, working_ms, span_ms, states.c_str());
  EXPECT_EQ(faults, "");
  EXPECT_GE(reached.size(), 2u) << states;
}

}  // namespace
