#!/usr/bin/env bash
# Builds the parser benchmark in its own Release tree without sanitizers, runs it, and
# prints the processor time of one parse of the 64 KiB worst case, beside the time the checker
# takes for the same file (parse, verdicts and text report), which is held to at most twice as
# long, and both for a file of short replacing lines, on which the checker spends the most
# beside the parse; then the Linux checker's own processes on files of many lines that give
# nothing or little to report, beside the worst case.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTRAMPOLINE_SANITIZE=OFF -DTRAMPOLINE_BENCHMARKS=ON >/dev/null
bash "$root/scripts/quiet-build.sh" "$build/build.log" \
  cmake --build "$build" -j "$(nproc)" --target parser_bench checker_process_bench murvo-desktop-gateway-check

# The repetitions of all four interleaved at random, so that each meets the same load of a
# shared machine; the program prints each ratio with its interval and verdict.
"$build/bench/parser_bench" --benchmark_repetitions=21 --benchmark_enable_random_interleaving=true
"$build/bench/checker_process_bench" "$build/murvo-desktop-gateway-check" 300
