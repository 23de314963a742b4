#!/usr/bin/env bash
# Builds the parser benchmark in its own Release tree without sanitizers, runs it, and
# prints the time of one parse of the 64 KiB worst case, beside the time the checker takes for
# the same file (parse, verdicts and text report), which is held to at most twice as long, and
# both for a file of short replacing lines, on which the checker spends the most beside the parse.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTRAMPOLINE_SANITIZE=OFF -DTRAMPOLINE_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target parser_bench

# Repetitions of the two interleaved, so that both meet the same load of a shared machine.
"$build/bench/parser_bench" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$build/parser_bench.csv" --benchmark_out_format=csv
awk -F, '
  $1 ~ /parseWorstCase_median"?$/ { parse = $3; unit = $5 }
  $1 ~ /checkWorstCase_median"?$/ { check = $3 }
  $1 ~ /parseReplacements_median"?$/ { parse_r = $3 }
  $1 ~ /checkReplacements_median"?$/ { check_r = $3 }
  # A figure, not a test: MISSED says the target was not reached on this run, on this machine,
  # under its load.
  function verdict(ratio) { if (ratio > 2) { missed = 1; return "MISSED" } return "met" }
  END {
    printf "parser: one parse of the 64 KiB worst case: %s %s (median of 9)\n", parse, unit
    printf "checker: one check of the same file: %s %s (median of 9), %.2f times the parse (aim <= 2: %s)\n",
      check, unit, check / parse, verdict(check / parse)
    printf "replacements: 64 KiB of short lines replacing 32 held names: parse %s %s, check %s %s, %.2f times (aim <= 2: %s)\n",
      parse_r, unit, check_r, unit, check_r / parse_r, verdict(check_r / parse_r)
    exit missed
  }' "$build/parser_bench.csv"
