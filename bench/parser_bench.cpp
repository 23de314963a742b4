// One parse of the costliest 64 KiB configuration (tests/common/worst_case_config.h), and one
// check of it by murvo-desktop-gateway-check: the same parse, observed line by line, and the
// text report of every line; and both for the file of short replacing lines, the parse's
// cheapest lines and so the checker's largest share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "checker/check.h"
#include "checker/output.h"
#include "checker/report.h"
#include "config/config.h"
#include "worst_case_config.h"

namespace trampoline {
namespace {

class nullSink final : public messageSink {
 public:
  void writeLine(std::string_view) override {}
};

// Both benchmarks carry the same counters: the CSV report takes its columns from whichever
// runs first, and the two run in random order.
void describeInput(benchmark::State& state, const worstcase::config& input, int64_t refused) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.text.size()));
  state.counters["header_lines"] = input.headerLines;
  state.counters["longest_lines"] = input.longestLines;
  state.counters["env_lines"] = input.envLines;
  state.counters["headers_refused"] = static_cast<double>(refused);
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
  const checker::source from{"gateway.conf", true, {}, {}};
  int64_t refused = 0;
  for (auto _ : state) {
    const checker::report r = checker::checkText(input.text);
    const std::string output = checker::textReport(from, r, checker::exitStatus(from, r));
    refused = std::count_if(r.lines.begin(), r.lines.end(), [](const checker::lineReport& l) {
      return l.what == checker::verdict::refused && l.key == "header";
    });
    benchmark::DoNotOptimize(output);
  }
  describeInput(state, input, refused);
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

void parseReplacements(benchmark::State& state) {
  const std::string text = replacementLines();
  nullSink sink;
  for (auto _ : state) {
    config record;
    record.parse(text, sink);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(parseReplacements)->Unit(benchmark::kMicrosecond);

void checkReplacements(benchmark::State& state) {
  const std::string text = replacementLines();
  const checker::source from{"gateway.conf", true, {}, {}};
  for (auto _ : state) {
    const checker::report r = checker::checkText(text);
    const std::string output = checker::textReport(from, r, checker::exitStatus(from, r));
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(checkReplacements)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trampoline

BENCHMARK_MAIN();
