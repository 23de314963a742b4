// The launch benchmark, run under Wine in one process:
//   launch_bench.exe ROUNDS DIR
// DIR holds minimal\claude.exe and large-minimal\claude.exe (the minimal launcher),
// trampoline\claude.exe and large\claude.exe (the trampoline), each beside a
// claude.vendor.exe that does nothing (in the large ones padded past the size of any
// trampoline), and the gateway.conf
// the trampoline reads. Every round starts the do-nothing child directly, the minimal
// launcher and the trampoline, in an order that rotates from round to round, and times
// each from start to exit. Then each runs a few times with a child that holds still, so
// that its peak working set can be read while it runs (an exited process reads 0).
#include <windows.h>

// psapi.h needs windows.h first.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct candidate {
  const char* label;
  std::wstring program;
  std::wstring directory;
  std::vector<double> milliseconds;
  std::vector<SIZE_T> peaks;
};

constexpr int memorySamples = 5;
// Sampled this long after the start, well inside the held child's 400 ms.
constexpr DWORD sampleDelayMs = 200;

// The value below which the given fraction of the values lie, interpolated.
double quantile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const double at = fraction * static_cast<double>(values.size() - 1);
  const size_t below = static_cast<size_t>(at);
  if (below + 1 >= values.size()) return values.back();
  return values[below] + (values[below + 1] - values[below]) * (at - static_cast<double>(below));
}

double median(const std::vector<double>& values) {
  return quantile(values, 0.5);
}

double secondsPerTick() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1.0 / static_cast<double>(frequency.QuadPart);
}

[[noreturn]] void stop(const char* what, const candidate& run, DWORD code) {
  std::fprintf(stderr, "launch_bench: %s of %s failed (%lu)\n", what, run.label, code);
  std::exit(1);
}

// Starts the candidate with every standard handle on NUL, so that no console output
// weighs on one of them more than on another.
PROCESS_INFORMATION start(const candidate& run, HANDLE nul, bool hold) {
  std::wstring command = L"\"" + run.program + L"\" alpha \"beta gamma\"";
  if (hold) command += L" --hold";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(run.program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      run.directory.c_str(), &startup, &process))
    stop("the start", run, GetLastError());
  return process;
}

void finish(const candidate& run, PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (code != 0) stop("the run", run, code);
}

double timedRun(const candidate& run, HANDLE nul, double tick) {
  LARGE_INTEGER before, after;
  QueryPerformanceCounter(&before);
  PROCESS_INFORMATION process = start(run, nul, false);
  WaitForSingleObject(process.hProcess, INFINITE);
  QueryPerformanceCounter(&after);
  finish(run, process);
  return static_cast<double>(after.QuadPart - before.QuadPart) * tick * 1000;
}

SIZE_T sampledPeak(const candidate& run, HANDLE nul) {
  PROCESS_INFORMATION process = start(run, nul, true);
  Sleep(sampleDelayMs);
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  const bool running = WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT;
  if (!running || !K32GetProcessMemoryInfo(process.hProcess, &counters, sizeof counters))
    stop("the working set sample", run, running ? GetLastError() : 0);
  finish(run, process);
  return counters.PeakWorkingSetSize;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: launch_bench.exe ROUNDS DIR\n");
    return 2;
  }
  const int rounds = static_cast<int>(std::wcstol(argv[1], nullptr, 10));
  const std::wstring dir = argv[2];
  candidate runs[] = {
      {"child directly", dir + L"\\minimal\\claude.vendor.exe", dir + L"\\minimal", {}, {}},
      {"minimal launcher", dir + L"\\minimal\\claude.exe", dir + L"\\minimal", {}, {}},
      {"trampoline", dir + L"\\trampoline\\claude.exe", dir + L"\\trampoline", {}, {}},
      // Beside a child past the size a trampoline could have, as Claude Code is: the check
      // that the child is no copy of the trampoline then reads nothing of it.
      {"minimal, large", dir + L"\\large-minimal\\claude.exe", dir + L"\\large-minimal", {}, {}},
      {"trampoline, large", dir + L"\\large\\claude.exe", dir + L"\\large", {}, {}},
  };
  constexpr int count = sizeof runs / sizeof runs[0];

  // The trampoline's configuration, laid out beside the two directories.
  SetEnvironmentVariableW(L"MURVO_DESKTOP_CONF", (dir + L"\\gateway.conf").c_str());

  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inheritable, OPEN_EXISTING, 0, nullptr);
  const double tick = secondsPerTick();

  for (candidate& run : runs) timedRun(run, nul, tick);  // warm the file cache
  std::vector<double> ratios, large_ratios;
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < count; ++i) {
      candidate& run = runs[(round + i) % count];
      run.milliseconds.push_back(timedRun(run, nul, tick));
    }
    ratios.push_back(runs[2].milliseconds.back() / runs[1].milliseconds.back());
    large_ratios.push_back(runs[4].milliseconds.back() / runs[3].milliseconds.back());
  }
  for (int sample = 0; sample < memorySamples; ++sample)
    for (candidate& run : runs) run.peaks.push_back(sampledPeak(run, nul));

  std::printf("launch benchmark: %d rounds, order rotating each round, under Wine\n", rounds);
  for (candidate& run : runs) {
    const SIZE_T peak = *std::max_element(run.peaks.begin(), run.peaks.end());
    std::printf("  %-17s median %7.3f ms   peak working set %6zu KiB\n", run.label,
                median(run.milliseconds), peak / 1024);
  }
  const double ratio = median(ratios);
  const auto peakOf = [](const candidate& run) {
    return static_cast<long long>(*std::max_element(run.peaks.begin(), run.peaks.end()));
  };
  const long long extra = peakOf(runs[2]) - peakOf(runs[1]);
  std::printf(
      "  the self-copy check, as ratio trampoline / minimal launcher: beside a small child, read "
      "whole, %.3f; beside a 1 MiB child, as Claude Code only its size asked, %.3f (not a test)\n",
      ratio, median(large_ratios));
  std::printf(
      "  ratio trampoline / minimal launcher (median of per-round ratios): %.3f "
      "(middle half %.3f to %.3f; target <= 1.05: %s)\n",
      ratio, quantile(ratios, 0.25), quantile(ratios, 0.75), ratio <= 1.05 ? "met" : "MISSED");
  std::printf(
      "  trampoline working set above the minimal launcher's: %lld KiB "
      "(target <= 1024 KiB: %s)\n",
      extra / 1024, extra <= 1024 * 1024 ? "met" : "MISSED");
  return 0;
}
