// The Linux checker as a pipeline starts it, one process a file: the processor time and peak
// memory of a check of 64 KiB of empty lines and of 64 KiB of one-letter lines (a warning
// each) beside the 64 KiB worst case, each round running all of them in a new random order so
// that each meets the same load. A check's cost is to follow its findings, not its lines:
// the empty lines are held to at most twice the worst case's time, with at most 2 MiB of
// memory beyond what the checker takes for an empty file; the warnings to at most three times.
//   checker_process_bench CHECKER [ROUNDS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "median_interval.h"
#include "worst_case_config.h"

namespace {

struct run {
  double cpuMs = 0;
  double peakKiB = 0;
  bool ok = false;
};

// One check of path, its report thrown away; the child's own processor time and peak memory.
run checkOnce(const char* checker, const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(checker, checker, path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  // The checker ends with 0, 1 or 2 by what it found; 127 is a failed start.
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) <= 2;
  const double ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  return {ms, static_cast<double>(usage.ru_maxrss), ok};
}

bool write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: checker_process_bench CHECKER [ROUNDS]\n");
    return 2;
  }
  const char* checker = argv[1];
  const size_t rounds = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
  char dir[] = "/tmp/checker-bench-XXXXXX";
  if (!mkdtemp(dir)) return 2;

  std::string letters;
  while (letters.size() < worstcase::textBytes) letters += "a\n";
  struct file {
    const char* what;
    std::string path;
    std::string text;
    std::vector<double> cpu, peak;
  } files[] = {
      {"the worst case", std::string(dir) + "/worst.conf", worstcase::config().text, {}, {}},
      {"65,536 empty lines",
       std::string(dir) + "/empty-lines.conf",
       std::string(worstcase::textBytes, '\n'),
       {},
       {}},
      {"32,768 one-letter lines", std::string(dir) + "/letters.conf", letters, {}, {}},
      {"an empty file", std::string(dir) + "/empty.conf", "", {}, {}},
  };
  for (file& f : files) {
    if (!write(f.path, f.text)) return 2;
  }

  std::vector<size_t> order = {0, 1, 2, 3};
  std::mt19937 shuffle(20261219);
  bool finished = true;
  for (size_t round = 0; round < rounds && finished; ++round) {
    std::shuffle(order.begin(), order.end(), shuffle);
    for (size_t i : order) {
      const run r = checkOnce(checker, files[i].path);
      finished = finished && r.ok;
      files[i].cpu.push_back(r.cpuMs);
      files[i].peak.push_back(r.peakKiB);
    }
  }
  for (file& f : files) unlink(f.path.c_str());
  rmdir(dir);
  if (!finished) {
    std::printf("checker processes: a check did not end as the checker ends\n");
    return 1;
  }

  std::printf("the Linux checker, one process a 64 KiB file, %zu rounds:\n", rounds);
  for (file& f : files) {
    std::printf("  %s: %s ms of processor time, peak memory %s KiB\n", f.what,
                bench::describe(bench::medianWithInterval(f.cpu), 3).c_str(),
                bench::describe(bench::medianWithInterval(f.peak), 0).c_str());
  }
  bool missed = false;
  const auto ratio = [&](const char* what, const file& f, double aim) {
    std::vector<double> ratios;
    for (size_t i = 0; i < rounds; ++i) ratios.push_back(f.cpu[i] / files[0].cpu[i]);
    const bench::medianInterval r = bench::medianWithInterval(ratios);
    std::printf("  %s / the worst case: %s  %s\n", what, bench::describe(r, 2).c_str(),
                bench::describeAim(r, aim, 0).c_str());
    missed = missed || bench::judge(r, aim) == bench::verdict::missed;
  };
  ratio("65,536 empty lines", files[1], 2);
  ratio("32,768 one-letter lines", files[2], 3);
  std::vector<double> beyond;
  for (size_t i = 0; i < rounds; ++i) beyond.push_back(files[1].peak[i] - files[3].peak[i]);
  const bench::medianInterval b = bench::medianWithInterval(beyond);
  std::printf("  65,536 empty lines, memory beyond an empty file's: %s KiB  %s\n",
              bench::describe(b, 0).c_str(), bench::describeAim(b, 2048, 0).c_str());
  missed = missed || bench::judge(b, 2048) == bench::verdict::missed;
  return missed ? 1 : 0;
}
