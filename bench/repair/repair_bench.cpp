// The watcher's figures (make bench-repair): how long after the last write of a claude.exe
// its version directory is routed, over many updates, and what the watcher costs while it
// waits: processor time and memory. A measurement, not a test.
//   repair_bench.exe ROUNDS WORK_DIR REPAIR_EXE STAND_IN_EXE TRAMPOLINE_EXE
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "median_interval.h"
#include "windows_files.h"
#include "wine_process_cpu.h"

namespace {

using bench::nowMs;
using bench::readAll;
using bench::sizeOf;

void printMemory(const char* when, HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);
  std::printf("memory %s: working set %zu KiB, peak %zu KiB, committed %zu KiB\n", when,
              memory.WorkingSetSize / 1024, memory.PeakWorkingSetSize / 1024,
              memory.PagefileUsage / 1024);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: repair_bench ROUNDS WORK_DIR REPAIR_EXE STAND_IN_EXE TRAMPOLINE_EXE\n");
    return 64;
  }
  const int rounds = _wtoi(argv[1]);
  const std::wstring work = argv[2];
  const std::wstring versions = work + L"\\claude-code";
  const std::wstring local = work + L"\\Local";
  CreateDirectoryW(versions.c_str(), nullptr);
  CreateDirectoryW(local.c_str(), nullptr);
  const std::string claude = readAll(argv[4]);
  const uint64_t trampoline = sizeOf(argv[5]);
  SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());

  std::wstring line = L"\"" + std::wstring(argv[3]) + L"\" --watch \"" + versions + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION watcher{};
  if (!CreateProcessW(argv[3], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &watcher)) {
    std::fprintf(stderr, "could not start the watcher: %lu\n", GetLastError());
    return 1;
  }
  const std::wstring log = local + L"\\Murvo\\Desktop\\repair.log";
  for (const double began = nowMs(); readAll(log).find("watching") == std::string::npos;) {
    if (nowMs() - began > 20000) {
      std::fprintf(stderr, "the watcher did not start\n");
      TerminateProcess(watcher.hProcess, 1);
      return 1;
    }
    Sleep(10);
  }

  // Its processor time as Linux counts it: Wine's own count for another process is far short.
  const std::optional<bench::wineProcessCpu> cpu = bench::wineProcessCpu::find(versions);
  if (!cpu) {
    std::fprintf(stderr, "the watcher's Linux process was not found under /proc\n");
    TerminateProcess(watcher.hProcess, 1);
    return 1;
  }

  // Idle: nothing changes in the watched folder.
  Sleep(1000);
  constexpr DWORD idleMs = 10000;
  const double idleBefore = cpu->milliseconds();
  Sleep(idleMs);
  const double idleCpu = cpu->milliseconds() - idleBefore;
  // Linux counts a process's time in ticks of 10 ms: one tick is the least that can be seen.
  std::printf("idle for %lu ms: %.1f ms of processor time (aim <= 10, one tick: %s)\n", idleMs,
              idleCpu, idleCpu <= 10.0 ? "met" : "MISSED");
  printMemory("idle", watcher.hProcess);

  // Updates: a version directory whose claude.exe is written in 4 pieces 100 ms apart by one
  // handle that shares reading, writing and deleting, as Claude Desktop's download does.
  std::vector<double> lags;
  const double busyBefore = cpu->milliseconds();
  for (int round = 0; round < rounds; ++round) {
    const std::wstring dir = versions + L"\\2.1." + std::to_wstring(round);
    CreateDirectoryW(dir.c_str(), nullptr);
    bench::writeInPieces(dir + L"\\claude.exe", claude);
    const double complete = nowMs();
    const std::wstring vendor = dir + L"\\claude.vendor.exe";
    while (!(GetFileAttributesW(vendor.c_str()) != INVALID_FILE_ATTRIBUTES &&
             sizeOf(dir + L"\\claude.exe") == trampoline) &&
           nowMs() - complete < 30000) {
      Sleep(1);
    }
    lags.push_back(nowMs() - complete);
  }
  const double busyCpu = cpu->milliseconds() - busyBefore;
  const bench::medianInterval lag = bench::medianWithInterval(lags);
  const double best = *std::min_element(lags.begin(), lags.end());
  const double worst = *std::max_element(lags.begin(), lags.end());
  std::printf(
      "lag from the last write of claude.exe to routed, %d updates: median %s, "
      "best %.0f ms, worst %.0f ms\n",
      rounds, bench::describe(lag, 0, "ms").c_str(), best, worst);
  std::printf("  median: %s\n", bench::describeAim(lag, 1000, 0).c_str());
  std::printf("  bar under Wine: worst within 5000 ms: %s\n", worst <= 5000 ? "met" : "MISSED");
  std::printf("processor time for the %d updates: %.0f ms (%.1f ms each)\n", rounds, busyCpu,
              busyCpu / rounds);
  printMemory("after the updates", watcher.hProcess);
  TerminateProcess(watcher.hProcess, 0);
  WaitForSingleObject(watcher.hProcess, 10000);
  return 0;
}
