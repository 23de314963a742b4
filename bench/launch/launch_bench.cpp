// The launch benchmark, run under Wine in one process:
//   launch_bench.exe ROUNDS DIR
// DIR holds minimal\claude.exe (the bare launcher on the C runtime), bare\claude.exe (the
// same launcher without the C runtime) and trampoline\claude.exe (the trampoline), each
// beside a claude.vendor.exe that does nothing, large-minimal\claude.exe and
// large\claude.exe (the launcher on the C runtime and the trampoline) beside the same child
// padded past the size of any trampoline, and the gateway.conf the trampoline reads when
// routed. Every round starts the do-nothing child directly, the two launchers, the trampoline
// unrouted (its configuration file absent) and routed, and the two beside the large child, in
// an order that rotates from round to round, and times each from start to exit; the trampoline
// unrouted and routed once more with the machine's policy key present (holding a FailurePolicy
// of open, which changes no route), made before and removed after each of those starts. Then
// each runs a few times with a child that holds still, so that its peak working set can be read
// while it runs (an exited process reads 0).
#include <windows.h>

// psapi.h needs windows.h first.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "median_interval.h"
#include "platform/policy_values.h"

namespace {

struct candidate {
  const char* label;
  std::wstring program;
  std::wstring directory;
  // The trampoline's configuration file for this candidate.
  std::wstring configuration;
  std::vector<double> milliseconds;
  std::vector<SIZE_T> peaks;
  bool policyKey = false;  // started with the machine's policy key present
};

std::wstring widened(std::string_view text) {
  return std::wstring(text.begin(), text.end());
}

// The key the trampoline opens first, with one value that leaves every route as it is.
const std::wstring policyKeyPath = widened(trampoline::policyKey);

void setPolicyKey(bool present) {
  if (!present) {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, policyKeyPath.c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, policyKeyPath.c_str());
    return;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, policyKeyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "launch_bench: the policy key cannot be written\n");
    std::exit(1);
  }
  const wchar_t open[] = L"open";
  const std::wstring name = widened(
      trampoline::policyValueNames[static_cast<size_t>(trampoline::policyName::failurePolicy)]);
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(open), sizeof open);
  RegCloseKey(key);
}

constexpr int memorySamples = 5;
// Sampled this long after the start, well inside the held child's 400 ms.
constexpr DWORD sampleDelayMs = 200;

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
PROCESS_INFORMATION start(const candidate& run, HANDLE nul, bool hold,
                          LARGE_INTEGER* clock = nullptr) {
  SetEnvironmentVariableW(L"MURVO_DESKTOP_CONF", run.configuration.c_str());
  std::wstring command = L"\"" + run.program + L"\" alpha \"beta gamma\"";
  if (hold) command += L" --hold";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION process{};
  // Under many starts Wine now and then fails one with ERROR_INTERNAL_ERROR before any of the
  // program runs; that start is tried again (a timed run restarts its clock).
  for (int attempt = 0;; ++attempt) {
    if (CreateProcessW(run.program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       run.directory.c_str(), &startup, &process))
      return process;
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 4)
      stop("the start", run, GetLastError());
    if (clock) QueryPerformanceCounter(clock);
  }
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
  setPolicyKey(run.policyKey);
  LARGE_INTEGER before, after;
  QueryPerformanceCounter(&before);
  PROCESS_INFORMATION process = start(run, nul, false, &before);
  WaitForSingleObject(process.hProcess, INFINITE);
  QueryPerformanceCounter(&after);
  finish(run, process);
  return static_cast<double>(after.QuadPart - before.QuadPart) * tick * 1000;
}

SIZE_T sampledPeak(const candidate& run, HANDLE nul) {
  setPolicyKey(run.policyKey);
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
  const std::wstring routed = dir + L"\\gateway.conf";
  const std::wstring unrouted = dir + L"\\absent.conf";
  candidate runs[] = {
      {"child directly", dir + L"\\minimal\\claude.vendor.exe", dir + L"\\minimal", routed, {}, {}},
      {"bare, C runtime", dir + L"\\minimal\\claude.exe", dir + L"\\minimal", routed, {}, {}},
      {"bare, no C runtime", dir + L"\\bare\\claude.exe", dir + L"\\bare", routed, {}, {}},
      {"trampoline unrouted",
       dir + L"\\trampoline\\claude.exe",
       dir + L"\\trampoline",
       unrouted,
       {},
       {}},
      {"trampoline routed",
       dir + L"\\trampoline\\claude.exe",
       dir + L"\\trampoline",
       routed,
       {},
       {}},
      // Beside a child past the size a trampoline could have, as Claude Code is: the check
      // that the child is no copy of the trampoline then reads nothing of it.
      {"bare, large child",
       dir + L"\\large-minimal\\claude.exe",
       dir + L"\\large-minimal",
       routed,
       {},
       {}},
      {"trampoline, large child", dir + L"\\large\\claude.exe", dir + L"\\large", routed, {}, {}},
      {"unrouted, policy key",
       dir + L"\\trampoline\\claude.exe",
       dir + L"\\trampoline",
       unrouted,
       {},
       {},
       true},
      {"routed, policy key",
       dir + L"\\trampoline\\claude.exe",
       dir + L"\\trampoline",
       routed,
       {},
       {},
       true},
  };
  constexpr int count = sizeof runs / sizeof runs[0];
  enum {
    withRuntime = 1,
    withoutRuntime = 2,
    trampolineUnrouted = 3,
    trampolineRouted = 4,
    largeLauncher = 5,
    largeTrampoline = 6,
    unroutedWithKey = 7,
  };

  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inheritable, OPEN_EXISTING, 0, nullptr);
  const double tick = secondsPerTick();

  for (candidate& run : runs) timedRun(run, nul, tick);  // warm the file cache
  // Per round, each trampoline run over each bare launcher: [trampoline][launcher].
  std::vector<double> ratios[2][2], large_ratios, key_ratios[2];
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < count; ++i) {
      candidate& run = runs[(round + i) % count];
      run.milliseconds.push_back(timedRun(run, nul, tick));
    }
    for (int t = 0; t < 2; ++t)
      for (int l = 0; l < 2; ++l)
        ratios[t][l].push_back(runs[trampolineUnrouted + t].milliseconds.back() /
                               runs[withRuntime + l].milliseconds.back());
    large_ratios.push_back(runs[largeTrampoline].milliseconds.back() /
                           runs[largeLauncher].milliseconds.back());
    for (int t = 0; t < 2; ++t)
      key_ratios[t].push_back(runs[unroutedWithKey + t].milliseconds.back() /
                              runs[trampolineUnrouted + t].milliseconds.back());
  }
  setPolicyKey(false);
  for (int sample = 0; sample < memorySamples; ++sample)
    for (candidate& run : runs) run.peaks.push_back(sampledPeak(run, nul));
  setPolicyKey(false);

  std::printf("launch benchmark: %d rounds, order rotating each round, under Wine\n", rounds);
  for (candidate& run : runs) {
    const SIZE_T peak = *std::max_element(run.peaks.begin(), run.peaks.end());
    std::printf("  %-23s median %7.3f ms   peak working set %6zu KiB\n", run.label,
                bench::medianWithInterval(run.milliseconds).median, peak / 1024);
  }
  // The aim: unrouted no slower than the bare launcher on the C runtime, routed within 3%.
  const double aims[2] = {1.00, 1.03};
  std::printf("  ratios, the median of the per-round ratios with its 95%% confidence interval:\n");
  for (int t = 0; t < 2; ++t) {
    for (int l = 0; l < 2; ++l) {
      const bench::medianInterval ratio = bench::medianWithInterval(ratios[t][l]);
      std::printf("    %-19s / %-18s %s", runs[trampolineUnrouted + t].label,
                  runs[withRuntime + l].label, bench::describe(ratio).c_str());
      if (l == 0) std::printf("  %s", bench::describeAim(ratio, aims[t]).c_str());
      std::printf("\n");
    }
  }
  std::printf(
      "  the self-start check, as ratio trampoline routed / bare launcher on the C runtime "
      "(not a test): beside a small child, read whole, %s; beside a 1 MiB child, of which as of "
      "Claude Code its first 128 KiB are read, %s\n",
      bench::describe(bench::medianWithInterval(ratios[1][0])).c_str(),
      bench::describe(bench::medianWithInterval(large_ratios)).c_str());
  // What reading the policy values costs where the key exists: within the noise of the run.
  for (int t = 0; t < 2; ++t)
    std::printf("  %-23s / without the key %s (not a test)\n", runs[unroutedWithKey + t].label,
                bench::describe(bench::medianWithInterval(key_ratios[t])).c_str());
  const auto peakOf = [](const candidate& run) {
    return static_cast<long long>(*std::max_element(run.peaks.begin(), run.peaks.end()));
  };
  const long long extra = peakOf(runs[trampolineRouted]) - peakOf(runs[withRuntime]);
  std::printf(
      "  trampoline working set above the bare launcher's on the C runtime: %lld KiB "
      "(target <= 1024 KiB: %s)\n",
      extra / 1024, extra <= 1024 * 1024 ? "met" : "MISSED");
  return 0;
}
