// One parse of the costliest 64 KiB configuration (tests/common/worst_case_config.h), and one
// check of it by murvo-desktop-gateway-check: the same parse, observed line by line, its
// findings and the text report; and both for the file of short replacing lines, the parse's
// cheapest lines and so the checker's largest share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "checker/check.h"
#include "checker/output.h"
#include "checker/report.h"
#include "checker/status.h"
#include "config/config.h"
#include "median_interval.h"
#include "worst_case_config.h"

namespace trampoline {
namespace {

class nullSink final : public messageSink {
 public:
  void writeLine(std::string_view) override {}
};

// What a benchmark's file holds.
struct inputFacts {
  size_t bytes = 0;
  int headerLines = 0;
  int longestLines = 0;
  int envLines = 0;
  int64_t headersRefused = 0;
};

// Every benchmark carries the same counters: the CSV report takes its columns from whichever
// runs first, refuses a run without them, and the benchmarks run in random order.
void describeInput(benchmark::State& state, const inputFacts& facts) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * facts.bytes));
  state.counters["header_lines"] = facts.headerLines;
  state.counters["longest_lines"] = facts.longestLines;
  state.counters["env_lines"] = facts.envLines;
  state.counters["headers_refused"] = static_cast<double>(facts.headersRefused);
}

void describeInput(benchmark::State& state, const worstcase::config& input, int64_t refused) {
  describeInput(
      state, {input.text.size(), input.headerLines, input.longestLines, input.envLines, refused});
}

// Takes the report's pieces as standard output would, keeping only their length.
class countingSink final : public checker::reportSink {
 public:
  bool write(std::string_view piece) override {
    bytes += piece.size();
    return true;
  }
  size_t bytes = 0;
};

// The checker's whole work for a text, as it runs for a text report: the observed parse, the
// findings, and the report written out in its pieces. Gives the report's length.
size_t checkedText(std::string_view text) {
  checker::source from;
  from.path = "gateway.conf";
  from.given = true;
  const checker::report r = checker::checkText(text);
  const checker::findingList found = checker::findingsOf(from, r);
  countingSink out;
  checker::writeTextReport(out, from, r, found, checker::exitStatus(from, r, found));
  return out.bytes;
}

void parseWorstCase(benchmark::State& state) {
  const worstcase::config input;
  const std::string& text = input.text;
  nullSink sink;
  int64_t refused = 0;
  for (auto _ : state) {
    config record;
    record.parse(text, sink);
    refused = record.headers.dropped;
    benchmark::DoNotOptimize(record);
  }
  describeInput(state, input, refused);
}
BENCHMARK(parseWorstCase)->Unit(benchmark::kMicrosecond);

void checkWorstCase(benchmark::State& state) {
  const worstcase::config input;
  for (auto _ : state) {
    // Not const: newer Google Benchmark deprecates DoNotOptimize on a const value.
    size_t output = checkedText(input.text);
    benchmark::DoNotOptimize(output);
  }
  const checker::report r = checker::checkText(input.text);
  describeInput(state, input,
                std::count_if(r.lines.begin(), r.lines.end(), [](const checker::lineReport& l) {
                  return l.what == checker::verdict::refused && l.key == "header";
                }));
}
BENCHMARK(checkWorstCase)->Unit(benchmark::kMicrosecond);

// Short lines that each replace one of 32 held names: the parse's cheapest kind of line, and
// the one for which the checker does the most beside it.
std::string replacementLines() {
  std::string text;
  for (int i = 0; text.size() < 65536 - 32; ++i) {
    text += "header = X-R" + std::to_string(i % 32 + 10) + ": v\n";
  }
  return text;
}

void describeReplacements(benchmark::State& state, const std::string& text) {
  describeInput(
      state, {text.size(), static_cast<int>(std::count(text.begin(), text.end(), '\n')), 0, 0, 0});
}

void parseReplacements(benchmark::State& state) {
  const std::string text = replacementLines();
  nullSink sink;
  for (auto _ : state) {
    config record;
    record.parse(text, sink);
    benchmark::DoNotOptimize(record);
  }
  describeReplacements(state, text);
}
BENCHMARK(parseReplacements)->Unit(benchmark::kMicrosecond);

void checkReplacements(benchmark::State& state) {
  const std::string text = replacementLines();
  for (auto _ : state) {
    size_t output = checkedText(text);
    benchmark::DoNotOptimize(output);
  }
  describeReplacements(state, text);
}
BENCHMARK(checkReplacements)->Unit(benchmark::kMicrosecond);

// Keeps the processor time of every repetition, by benchmark, and prints nothing: the figures
// are the ratios below.
class repetitions final : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration)
        times[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
  }
  std::map<std::string, std::vector<double>> times;
};

// The check of a file against its parse, repetition by repetition (the repetitions of all four
// run interleaved in random order, so each pair meets the same load): held to at most twice.
bool printRatio(const char* what, const std::vector<double>& parse,
                const std::vector<double>& check) {
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(parse.size(), check.size()); ++i)
    ratios.push_back(check[i] / parse[i]);
  const bench::medianInterval p = bench::medianWithInterval(parse);
  const bench::medianInterval c = bench::medianWithInterval(check);
  const bench::medianInterval r = bench::medianWithInterval(ratios);
  std::printf("%s: processor time of a parse %s, of a check %s\n", what,
              bench::describe(p, 1, "us").c_str(), bench::describe(c, 1, "us").c_str());
  std::printf("  check / parse %s  %s\n", bench::describe(r, 2).c_str(),
              bench::describeAim(r, 2).c_str());
  return bench::judge(r, 2) != bench::verdict::missed;
}

}  // namespace
}  // namespace trampoline

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  trampoline::repetitions kept;
  benchmark::RunSpecifiedBenchmarks(&kept);
  benchmark::Shutdown();
  auto& t = kept.times;
  std::printf(
      "the 64 KiB worst-case gateway.conf, and 64 KiB of short lines replacing 32 held "
      "names, each parsed and checked (parse, verdicts, findings, text report)\n");
  const bool worst = trampoline::printRatio("worst case", t["parseWorstCase"], t["checkWorstCase"]);
  const bool replacements =
      trampoline::printRatio("replacements", t["parseReplacements"], t["checkReplacements"]);
  return worst && replacements ? 0 : 1;
}
