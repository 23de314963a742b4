#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "repair/desktop.h"
#include "support/temporary_directory.h"

// Downloaders of every kind write Claude Code into a version directory while the watcher
// watches it: the watcher must never route a signed file before its last byte, never make a
// write of the downloader fail, and leave Claude Code whole under one of its two names.
// WATCHER_SOAK_RUNS=N runs each downloader N times, one at a time (make soak-watcher);
// otherwise every downloader runs at once, a few times.
namespace {

using namespace repairtest;
using testsupport::readFile;

const std::string& claudeCode(bool signed_file) {
  static const std::string signed_bytes =
      readFile(e2e::besideTestProgram(L"claude-code-signed.exe")).value_or("");
  static const std::string unsigned_bytes =
      readFile(e2e::besideTestProgram(L"claude-code-unsigned.exe")).value_or("");
  return signed_file ? signed_bytes : unsigned_bytes;
}

// The ways of downloader.exe.
const wchar_t* const ways[] = {L"one-handle",    L"append-and-close", L"rename-file",
                               L"rename-folder", L"header-last",      L"stall",
                               L"preallocate",   L"preallocate-stall"};

struct writer {
  std::wstring way;
  bool signedFile = true;
  // A file with no signature whose full size is set first and whose writer then pauses for
  // longer than the quiet period, holding no handle, is whole by every measure short of a
  // signature: how often it is routed early (and the writer's later pieces then go into the
  // trampoline) is said, not held against the watcher.
  bool onlyASignatureTells() const { return !signedFile && way == L"preallocate-stall"; }
  std::string name() const { return e2e::utf8(way) + (signedFile ? ", signed" : ", unsigned"); }
};

std::vector<writer> writers() {
  std::vector<writer> all;
  for (const bool signed_file : {true, false}) {
    for (const wchar_t* way : ways) all.push_back({way, signed_file});
  }
  return all;
}

struct oneRun {
  bool early = false;
  int failures = 0;       // the downloader's calls that failed
  std::string failed;     // which, with their codes
  bool finished = false;  // the downloader wrote the whole file
  bool whole = false;     // Claude Code byte for byte as claude.exe or claude.vendor.exe
  bool routed = false;
  double lagMs = 0;  // from the downloader's last byte to routed
};

bool sizeIs(const std::wstring& path, uint64_t size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
         ((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow) == size;
}

// Runs the writers at once, each into a version directory of its own, and waits for each
// directory to be routed (at most 20 s after its download ended).
std::vector<oneRun> runTogether(const desktop& d, const std::vector<writer>& group, int round) {
  struct pending {
    HANDLE process = nullptr;
    std::wstring dir, output;
    double doneMs = 0;
    bool ended = false;
  };
  std::vector<pending> started(group.size());
  std::vector<oneRun> runs(group.size());
  for (size_t i = 0; i < group.size(); ++i) {
    const std::wstring name = L"2.1." + std::to_wstring(round * 100 + i);
    started[i].dir = d.version(name);
    started[i].output = d.root() + L"\\" + name + L".out";
    e2e::launch how;
    how.program = e2e::besideTestProgram(L"downloader.exe");
    const std::wstring source = e2e::besideTestProgram(
        group[i].signedFile ? L"claude-code-signed.exe" : L"claude-code-unsigned.exe");
    how.commandLine = e2e::commandLineOf({how.program, group[i].way, source, d.versions(), name});
    started[i].process = e2e::startProcess(how, {started[i].output, started[i].output + L"2"});
  }
  for (const LARGE_INTEGER begin = counterNow();;) {
    bool waiting = false;
    for (size_t i = 0; i < group.size(); ++i) {
      pending& one = started[i];
      oneRun& run = runs[i];
      if (!one.ended) {
        if (one.process != nullptr && WaitForSingleObject(one.process, 0) == WAIT_TIMEOUT &&
            millisecondsSince(begin) < 60000) {
          waiting = true;
          continue;
        }
        one.ended = true;
        const std::string said = readFile(one.output).value_or("");
        for (size_t at = 0; at < said.size();) {
          size_t end = said.find('\n', at);
          if (end == std::string::npos) end = said.size();
          const std::string line = said.substr(at, end - at);
          if (line.rfind("failed ", 0) == 0) {
            ++run.failures;
            run.failed += line.substr(7) + "; ";
          } else if (line.rfind("early ", 0) == 0) {
            run.early = true;
          } else if (line.rfind("done ", 0) == 0) {
            run.finished = true;
            one.doneMs = std::strtod(line.c_str() + 5, nullptr);
          }
          at = end + 1;
        }
      }
      // Routed before its last byte: there is no routing left to wait for.
      if (!run.finished || run.routed || run.early) continue;
      const std::string& bytes = claudeCode(group[i].signedFile);
      if (sizeIs(one.dir + L"\\claude.exe", trampolineBytes().size()) &&
          sizeIs(one.dir + L"\\claude.vendor.exe", bytes.size())) {
        run.routed = true;
        run.lagMs = counterMs() - one.doneMs;
      } else if (counterMs() - one.doneMs < 20000) {
        waiting = true;
      }
    }
    if (!waiting) break;
    Sleep(2);
  }
  for (size_t i = 0; i < group.size(); ++i) {
    const std::string& bytes = claudeCode(group[i].signedFile);
    runs[i].whole = readFile(started[i].dir + L"\\claude.exe") == bytes ||
                    readFile(started[i].dir + L"\\claude.vendor.exe") == bytes;
    runs[i].routed = runs[i].routed && d.routed(started[i].dir, bytes);
    if (started[i].process != nullptr) {
      TerminateProcess(started[i].process, 9);
      CloseHandle(started[i].process);
    }
  }
  return runs;
}

struct tally {
  int runs = 0, early = 0, failures = 0, broken = 0, unrouted = 0;
  std::vector<double> lags;
  std::string failed;
};

TEST(Repair, EveryKindOfDownloaderIsRoutedOnlyWhenCompleteAndNeverHindered) {
  SKIP_BESIDE_A_SESSION_WATCHER();
  ASSERT_GT(claudeCode(true).size(), claudeCode(false).size()) << "the stand-ins are missing";
  const char* soak = std::getenv("WATCHER_SOAK_RUNS");
  const int rounds = soak ? std::max(1, std::atoi(soak)) : 2;
  const std::vector<writer> table = writers();
  desktop d;
  running watcher(d.watch());
  ASSERT_TRUE(d.awaitLog("watching ")) << d.log();

  std::vector<tally> tallies(table.size());
  const auto add = [&](size_t row, const oneRun& run) {
    tally& t = tallies[row];
    ++t.runs;
    t.early += run.early;
    t.failures += run.failures;
    t.failed += run.failed;
    t.broken += !run.whole;
    t.unrouted += !run.routed;
    if (run.routed) t.lags.push_back(run.lagMs);
  };
  for (int round = 0; round < rounds; ++round) {
    if (soak) {
      for (size_t row = 0; row < table.size(); ++row) {
        add(row, runTogether(d, {table[row]}, round * 100 + static_cast<int>(row))[0]);
      }
    } else {
      const std::vector<oneRun> runs = runTogether(d, table, round);
      for (size_t row = 0; row < table.size(); ++row) add(row, runs[row]);
    }
  }

  std::printf("%s, %d run(s) each:\n",
              soak ? "one downloader at a time" : "every downloader at once", rounds);
  std::printf("  %-30s %5s %6s %9s %7s %9s %11s %9s\n", "downloader", "runs", "early", "failures",
              "broken", "unrouted", "lag median", "worst");
  for (size_t row = 0; row < table.size(); ++row) {
    tally& t = tallies[row];
    std::sort(t.lags.begin(), t.lags.end());
    const double median = t.lags.empty() ? 0 : t.lags[t.lags.size() / 2];
    const double worst = t.lags.empty() ? 0 : t.lags.back();
    const bool faulty = t.failures > 0 || (!table[row].onlyASignatureTells() &&
                                           (t.early > 0 || t.broken > 0 || t.unrouted > 0));
    std::printf("  %-30s %5d %6d %9d %7d %9d %8.0f ms %6.0f ms%s\n", table[row].name().c_str(),
                t.runs, t.early, t.failures, t.broken, t.unrouted, median, worst,
                faulty                             ? "  MISSED"
                : table[row].onlyASignatureTells() ? "  (no signature: quiet alone judges)"
                                                   : "");
  }
  for (size_t row = 0; row < table.size(); ++row) {
    const tally& t = tallies[row];
    const std::string name = table[row].name();
    EXPECT_EQ(t.failures, 0) << name << ": the downloader's writes failed: " << t.failed;
    if (table[row].onlyASignatureTells()) continue;
    EXPECT_EQ(t.early, 0) << name << ": routed before its last byte";
    EXPECT_EQ(t.broken, 0) << name << ": Claude Code is under neither of its names";
    EXPECT_EQ(t.unrouted, 0) << name << ": not routed within 20 s of its last byte";
  }
  EXPECT_EQ(WaitForSingleObject(watcher.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the watcher ended\n"
      << d.log();
}

}  // namespace
