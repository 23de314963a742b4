#!/usr/bin/env bash
# Builds the parser benchmark in its own Release tree without sanitizers, runs it, and
# prints the time of one parse of the 64 KiB worst case.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTRAMPOLINE_SANITIZE=OFF -DTRAMPOLINE_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target parser_bench

"$build/bench/parser_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$build/parser_bench.csv" --benchmark_out_format=csv
awk -F, '$1 ~ /_median"?$/ { printf "parser: one parse of the 64 KiB worst case: %s %s (median of 5)\n", $3, $5 }' \
  "$build/parser_bench.csv"
