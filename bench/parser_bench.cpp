// One parse of the costliest 64 KiB configuration: the header set is full from the start,
// so that every further "header" line has a new name of two-byte characters that is read,
// folded, compared with all 32 held names and then refused and reported. The names are
// short, so that there are thousands of such lines, and all of the same folded length, so
// that no length test settles a comparison. Every 512th line is a header line of the
// maximum length (a 4096-byte value, almost all of it a multi-byte name as long as the one
// held line of that kind); every 16th line is an "env" line that is refused and reported.
#include <benchmark/benchmark.h>

#include <string>

#include "config/config.h"

namespace trampoline {
namespace {

constexpr size_t textBytes = 65536;
// "Ĝàtéwày-" in two-byte characters that all change under folding.
constexpr std::string_view stem = "\xC4\x9C\xC3\xA0t\xC3\xA9w\xC3\xA0y-";

class nullSink final : public messageSink {
 public:
  void writeLine(std::string_view) override {}
};

// n in three base-16 digits written as the two-byte capitals U+00C0 to U+00CF, which all
// fold. Three digits name 4096 lines, more than 64 KiB can hold.
std::string distinctSuffix(int n) {
  std::string digits;
  for (int shift = 8; shift >= 0; shift -= 4) {
    digits += '\xC3';
    digits += static_cast<char>(0x80 + (n >> shift & 0xF));
  }
  return digits;
}

std::string longestLine(int n) {
  std::string line = "X-";
  while (line.size() + stem.size() + 8 + 2 < maxHeaderLineBytes - 16) line += stem;
  line += distinctSuffix(n) + ": ";
  line.resize(maxHeaderLineBytes, 'v');
  return line;
}

struct worstCase {
  std::string text;
  int headerLines = 0, longestLines = 0, envLines = 0;

  worstCase() {
    for (int i = 0; text.size() < textBytes; ++i) {
      if (i % 16 == 15) {
        text += "env = CLAUDE_CODE_NOT_ON_THE_LIST_" + std::to_string(i) + "=1\r\n";
        ++envLines;
        continue;
      }
      const bool longest = i % 512 == 1;
      text += "header = ";
      text += longest ? longestLine(i) : distinctSuffix(i) + ": v";
      text += "\r\n";
      ++headerLines;
      longestLines += longest;
    }
    // The cut may leave a last line shorter; it is still a header or env line.
    text.resize(textBytes);
  }
};

void parseWorstCase(benchmark::State& state) {
  const worstCase input;
  const std::string& text = input.text;
  nullSink sink;
  int64_t refused = 0;
  for (auto _ : state) {
    config record;
    record.parse(text, sink);
    refused = record.headers.dropped;
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["header_lines"] = input.headerLines;
  state.counters["longest_lines"] = input.longestLines;
  state.counters["env_lines"] = input.envLines;
  state.counters["headers_refused"] = static_cast<double>(refused);
}
BENCHMARK(parseWorstCase)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trampoline

BENCHMARK_MAIN();
