#!/usr/bin/env bash
# Builds the fuzz targets optimised in their own tree (build/fuzz; the host tree's debug
# builds of them serve only the brief runs of `make test`) and runs them all at once, each
# for FUZZ_SECONDS (default 60), then prints per target the inputs executed, the executions
# per second and any finding.
#   FUZZ_SECONDS=300 make fuzz          FUZZ_TARGETS="header_set quote" make fuzz
# The growing corpus and the findings stay in .fuzz/ (not committed); the committed seeds
# in tests/fuzz/corpus/ are read only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
seconds=${FUZZ_SECONDS:-60}
work=$root/.fuzz

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DTRAMPOLINE_FUZZ_TREE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
list=$build/fuzz/targets.txt
wanted=${FUZZ_TARGETS:-$(cut -d' ' -f1 "$list" | tr '\n' ' ')}
if [ -z "${wanted// /}" ]; then
  echo "error: no fuzz targets are defined" >&2
  exit 1
fi
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $wanted

pids=()
names=()
for name in $wanted; do
  read -r _ program seeds flags <<<"$(grep "^$name " "$list")" || {
    echo "error: no fuzz target named $name" >&2
    exit 1
  }
  mkdir -p "$work/corpus/$name" "$work/findings/$name"
  echo "fuzzing $name for $seconds s"
  # shellcheck disable=SC2086
  "$program" $flags -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/findings/$name/" "$work/corpus/$name" "$seeds" \
    >"$work/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

status=0
total=0
for i in "${!pids[@]}"; do
  name=${names[i]}
  rc=0
  wait "${pids[i]}" || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name.log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$name.log" | tail -n 1)
  corpus=$(find "$work/corpus/$name" -type f | wc -l)
  echo "$name: ${runs:-?} executions (${rate:-?}/s), corpus $corpus inputs"
  total=$((total + ${runs:-0}))
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "  FINDING (exit $rc), log $work/$name.log:"
    grep -E '(broken:|==[0-9]+==ERROR|SUMMARY|runtime error)' "$work/$name.log" | head -n 5 | sed 's/^/    /'
    sed -n 's/^.*Test unit written to /    input: /p' "$work/$name.log"
  fi
done
echo "fuzz: $total executions in all in $seconds s"
[ "$status" -eq 0 ] && echo "fuzz: no findings" || echo "fuzz: findings above"
exit "$status"
