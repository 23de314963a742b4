// One parse of the costliest 64 KiB configuration: the header set full from the start, so
// that every further "header" line has a new multi-byte name compared by folding with all
// 32 held names (which share a long stem with it) and is then refused and reported; lines
// of the maximum header length; and "env" lines that are all refused and reported.
#include <benchmark/benchmark.h>

#include <string>

#include "config/config.h"

namespace trampoline {
namespace {

constexpr size_t textBytes = 65536;
// "Ĝàtéwày-Ŧràcé-" in two-byte characters, so that folding decodes every one of them.
constexpr std::string_view stem =
    "X-\xC4\x9C\xC3\xA0t\xC3\xA9w\xC3\xA0y-\xC5\xA6r\xC3\xA0"
    "c\xC3\xA9-";

class nullSink final : public messageSink {
 public:
  void writeLine(std::string_view) override {}
};

std::string worstCase() {
  std::string text;
  for (int i = 0; text.size() < textBytes; ++i) {
    std::string line;
    if (i % 8 == 7) {
      line = "env = CLAUDE_CODE_NOT_ON_THE_LIST_" + std::to_string(i) + "=1";
    } else if (i % 64 == 63) {
      // A header line of the maximum length, its long name mostly the shared stem.
      std::string name;
      while (name.size() < 2000) name += stem;
      line = "header = " + name + std::to_string(i) + ": ";
      line += std::string(maxHeaderLineBytes - (line.size() - 9), 'v');
    } else {
      line = "header = " + std::string(stem) + std::string(stem) + std::to_string(i) + ": v";
    }
    text += line + "\r\n";
  }
  text.resize(textBytes);
  return text;
}

void parseWorstCase(benchmark::State& state) {
  const std::string text = worstCase();
  nullSink sink;
  int64_t refused = 0;
  for (auto _ : state) {
    config record;
    record.parse(text, sink);
    refused = record.headers.dropped;
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["headers_refused"] = static_cast<double>(refused);
}
BENCHMARK(parseWorstCase)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trampoline

BENCHMARK_MAIN();
