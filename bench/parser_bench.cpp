// One parse of the costliest 64 KiB configuration (tests/common/worst_case_config.h), and one
// check of it by murvo-desktop-gateway-check: the same parse, observed line by line, its
// findings and the text report; and both for the file of short replacing lines, the parse's
// cheapest lines and so the checker's largest share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "checker/check.h"
#include "checker/output.h"
#include "checker/report.h"
#include "checker/status.h"
#include "config/config.h"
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

}  // namespace
}  // namespace trampoline

BENCHMARK_MAIN();
