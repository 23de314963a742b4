// What the watcher costs beside what changes (make bench-repair): a 300 MB download written in
// 64 KiB pieces, an aborted download left in the folder, updates among 5 and among 200 version
// directories, and an update behind 50,000 unrelated directories. Its processor time is read
// from Linux's /proc, as Wine under-reports another process's own. A measurement, not a test.
//   watch_cost_bench.exe WORK_DIR REPAIR_EXE STAND_IN_EXE TRAMPOLINE_EXE ROUNDS
#include <windows.h>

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

bool writeAll(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

uint32_t little(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The program's head with its last section stretched to end at `size`: a claude.exe that is
// whole by its headers only once every byte has arrived, as a real one.
std::string stretchedHead(const std::string& program, uint64_t size) {
  std::string head = program;
  const size_t pe = little(head, 0x3C);
  const size_t sections =
      static_cast<uint8_t>(head[pe + 6]) | (static_cast<uint8_t>(head[pe + 7]) << 8);
  const size_t optional =
      static_cast<uint8_t>(head[pe + 20]) | (static_cast<uint8_t>(head[pe + 21]) << 8);
  const size_t last = pe + 24 + optional + (sections - 1) * 40;
  const uint32_t rawAt = little(head, last + 20);
  const uint32_t rawSize = static_cast<uint32_t>(size - rawAt);
  for (size_t i = 0; i < 4; ++i) head[last + 16 + i] = static_cast<char>(rawSize >> (8 * i));
  return head;
}

struct watcher {
  PROCESS_INFORMATION process{};
  std::optional<bench::wineProcessCpu> cpu;
  std::wstring log;

  bool start(const std::wstring& repair, const std::wstring& folder, const std::wstring& local) {
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());
    CreateDirectoryW(local.c_str(), nullptr);
    log = local + L"\\Murvo\\Desktop\\repair.log";
    std::wstring line = L"\"" + repair + L"\" --watch \"" + folder + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(repair.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      std::fprintf(stderr, "could not start the watcher: %lu\n", GetLastError());
      return false;
    }
    for (const double began = nowMs(); readAll(log).find("watching") == std::string::npos;) {
      if (nowMs() - began > 60000) {
        std::fprintf(stderr, "the watcher did not start\n");
        return false;
      }
      Sleep(10);
    }
    cpu = bench::wineProcessCpu::find(folder);
    if (!cpu) std::fprintf(stderr, "the watcher's Linux process was not found under /proc\n");
    return cpu.has_value();
  }
  double cpuMs() const { return cpu->milliseconds(); }
  // Until its processor time stays the same for a second: its first full look is done.
  void settle() const {
    for (double before = cpuMs();;) {
      Sleep(1000);
      const double after = cpuMs();
      if (after == before) return;
      before = after;
    }
  }
  ~watcher() {
    if (!process.hProcess) return;
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
};

bool routed(const std::wstring& dir, uint64_t trampoline) {
  return GetFileAttributesW((dir + L"\\claude.vendor.exe").c_str()) != INVALID_FILE_ATTRIBUTES &&
         sizeOf(dir + L"\\claude.exe") == trampoline;
}

// Waits for the directory to be routed: the lag from now, or a negative one past the limit.
double awaitRouted(const std::wstring& dir, uint64_t trampoline, double limitMs) {
  const double from = nowMs();
  while (!routed(dir, trampoline)) {
    if (nowMs() - from > limitMs) return -1;
    Sleep(1);
  }
  return nowMs() - from;
}

void printFigure(const char* what, const std::vector<double>& samples, double aim, int decimals) {
  const bench::medianInterval figure = bench::medianWithInterval(samples);
  std::printf("%s: %s; %s\n", what, bench::describe(figure, decimals).c_str(),
              bench::describeAim(figure, aim, decimals).c_str());
}

// One update: a new version directory whose claude.exe is written in 4 pieces 100 ms apart by
// one handle, then removed once routed so that the count of directories stays. Gives the lag
// and the watcher's processor time for it.
bool update(const watcher& w, const std::wstring& dir, const std::string& claude,
            uint64_t trampoline, double& lag, double& cpu) {
  const double before = w.cpuMs();
  CreateDirectoryW(dir.c_str(), nullptr);
  bench::writeInPieces(dir + L"\\claude.exe", claude);
  lag = awaitRouted(dir, trampoline, 60000);
  cpu = w.cpuMs() - before;
  for (const wchar_t* name : {L"\\claude.exe", L"\\claude.vendor.exe"}) {
    for (int tries = 0; !DeleteFileW((dir + name).c_str()) && tries < 100; ++tries) Sleep(10);
  }
  RemoveDirectoryW(dir.c_str());
  return lag >= 0;
}

void routedDirectories(const std::wstring& folder, int count, const std::string& claude,
                       const std::string& trampoline) {
  CreateDirectoryW(folder.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    const std::wstring dir = folder + L"\\1.0." + std::to_wstring(i);
    CreateDirectoryW(dir.c_str(), nullptr);
    writeAll(dir + L"\\claude.exe", trampoline);
    writeAll(dir + L"\\claude.vendor.exe", claude);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) {
    std::fprintf(
        stderr, "usage: watch_cost_bench WORK_DIR REPAIR_EXE STAND_IN_EXE TRAMPOLINE_EXE ROUNDS\n");
    return 64;
  }
  const std::wstring work = argv[1], repair = argv[2];
  const std::string claude = readAll(argv[3]), trampolineBytes = readAll(argv[4]);
  const uint64_t trampoline = trampolineBytes.size();
  const int rounds = _wtoi(argv[5]);
  bool finished = true;

  // A 300 MB download in 64 KiB pieces at 15 MB/s, by one handle sharing everything.
  {
    const std::wstring folder = work + L"\\download";
    CreateDirectoryW(folder.c_str(), nullptr);
    watcher w;
    if (!w.start(repair, folder, work + L"\\download-local")) return 1;
    constexpr uint64_t total = 300ull << 20, piece = 64 << 10;
    constexpr double bytesPerMs = 15.0 * (1 << 20) / 1000;
    // Whole pieces from the first: the head padded to a piece, the rest zeros.
    std::string head = stretchedHead(claude, total);
    head.resize((head.size() + piece - 1) / piece * piece, '\0');
    const std::wstring dir = folder + L"\\2.1.351";
    CreateDirectoryW(dir.c_str(), nullptr);
    HANDLE file = CreateFileW((dir + L"\\claude.exe").c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string zeros(piece, '\0');
    std::vector<double> perSecond;  // % of a core in each second of the download
    const double began = nowMs(), cpuBegan = w.cpuMs();
    double secondAt = began, secondCpu = cpuBegan;
    for (uint64_t at = 0; at < total; at += piece) {
      const std::string_view bytes =
          at < head.size() ? std::string_view(head).substr(at, piece) : std::string_view(zeros);
      DWORD written = 0;
      WriteFile(file, bytes.data(),
                static_cast<DWORD>(std::min<uint64_t>(bytes.size(), total - at)), &written,
                nullptr);
      while (nowMs() - began < static_cast<double>(at + piece) / bytesPerMs) Sleep(1);
      if (nowMs() - secondAt >= 1000) {
        const double cpu = w.cpuMs();
        perSecond.push_back(100.0 * (cpu - secondCpu) / (nowMs() - secondAt));
        secondAt = nowMs();
        secondCpu = cpu;
      }
    }
    CloseHandle(file);
    const double lag = awaitRouted(dir, trampoline, 60000);
    const double span = nowMs() - began, cpu = w.cpuMs() - cpuBegan;
    std::printf("== a 300 MB download in 64 KiB pieces over %.1f s\n", span / 1000);
    std::printf(
        "watcher's processor time over it: %.0f ms, %.2f%% of a core; routed %.0f ms after "
        "its last piece\n",
        cpu, 100 * cpu / span, lag);
    printFigure("  % of a core in each second of it", perSecond, 2.0, 2);
    finished = finished && lag >= 0;
  }

  // An aborted download: a third of the file, then nothing.
  {
    const std::wstring folder = work + L"\\aborted";
    CreateDirectoryW(folder.c_str(), nullptr);
    watcher w;
    if (!w.start(repair, folder, work + L"\\aborted-local")) return 1;
    const std::wstring dir = folder + L"\\2.1.352";
    CreateDirectoryW(dir.c_str(), nullptr);
    std::string cut = stretchedHead(claude, 300ull << 20);
    cut.resize(100u << 20, '\0');
    writeAll(dir + L"\\claude.exe", cut);
    constexpr DWORD backOffMs = 30000, windowMs = 2000;
    Sleep(backOffMs);
    // Linux counts processor time in ticks of 10 ms: one tick in a window is its resolution.
    std::vector<double> perWindow;
    for (int window = 0; window < 10; ++window) {
      const double before = w.cpuMs();
      Sleep(windowMs);
      perWindow.push_back(w.cpuMs() - before);
    }
    std::printf("== an aborted download (100 of 300 MB), %lu s after its last write\n",
                backOffMs / 1000);
    printFigure("  processor time (ms) in each 2 s", perWindow, 10.0, 0);
  }

  // Updates among 5 and among 200 version directories, side by side.
  {
    std::vector<double> lag[2], cpu[2];
    const int counts[2] = {5, 200};
    for (int i = 0; i < 2; ++i) {
      const std::wstring folder = work + L"\\among-" + std::to_wstring(counts[i]);
      routedDirectories(folder, counts[i], claude, trampolineBytes);
      watcher w;
      if (!w.start(repair, folder, work + L"\\among-local-" + std::to_wstring(counts[i]))) return 1;
      w.settle();
      for (int round = 0; round < rounds; ++round) {
        double l = 0, c = 0;
        if (!update(w, folder + L"\\2.1." + std::to_wstring(round), claude, trampoline, l, c)) {
          finished = false;
          break;
        }
        lag[i].push_back(l);
        cpu[i].push_back(c);
      }
    }
    std::printf("== updates among 5 and among 200 version directories, %d each\n", rounds);
    for (int i = 0; i < 2; ++i) {
      std::printf("  among %d: lag (ms) %s, processor time (ms) %s each\n", counts[i],
                  bench::describe(bench::medianWithInterval(lag[i]), 0).c_str(),
                  bench::describe(bench::medianWithInterval(cpu[i]), 0).c_str());
    }
    // Each update among 200 beside the update of the same round among 5. An update costs
    // less than the 10 ms Linux counts in, so its processor time is compared in total.
    std::vector<double> lagRatio;
    for (size_t r = 0; r < std::min(lag[0].size(), lag[1].size()); ++r) {
      lagRatio.push_back(lag[1][r] / std::max(lag[0][r], 1.0));
    }
    printFigure("  lag among 200 / among 5", lagRatio, 1.25, 2);
    double total[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      for (const double each : cpu[i]) total[i] += each;
    }
    std::printf(
        "  processor time for all of them: %.0f ms among 5, %.0f ms among 200 (%.2f "
        "times; aim: the same within a tick a round)\n",
        total[0], total[1], total[1] / std::max(total[0], 10.0));
  }

  // An update behind the unrelated directories made in WORK_DIR\crowded beforehand (Wine
  // makes a directory in milliseconds, Linux in microseconds).
  {
    const std::wstring folder = work + L"\\crowded";
    int unrelated = 0;
    WIN32_FIND_DATAW entry;
    HANDLE listing = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
      do {
        unrelated += (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                     wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0;
      } while (FindNextFileW(listing, &entry));
      FindClose(listing);
    }
    watcher w;
    if (!w.start(repair, folder, work + L"\\crowded-local")) return 1;
    const double lookAt = nowMs();
    w.settle();
    const double firstLook = nowMs() - lookAt - 1000;
    std::vector<double> lags;
    for (int round = 0; round < rounds; ++round) {
      double l = 0, c = 0;
      if (!update(w, folder + L"\\2.1." + std::to_wstring(round), claude, trampoline, l, c)) {
        std::printf("  an update was not routed within 60 s\n");
        finished = false;
        break;
      }
      lags.push_back(l);
    }
    std::printf(
        "== updates behind %d unrelated directories (the first full look took about "
        "%.0f ms)\n",
        unrelated, firstLook);
    printFigure("  lag (ms)", lags, 5000, 0);
  }
  return finished ? 0 : 1;
}
