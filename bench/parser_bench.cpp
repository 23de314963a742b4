// One parse of the costliest 64 KiB configuration (tests/common/worst_case_config.h), and one
// check of it by murvo-desktop-gateway-check: the same parse, observed line by line, and the
// text report of every line.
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

}  // namespace
}  // namespace trampoline

BENCHMARK_MAIN();
