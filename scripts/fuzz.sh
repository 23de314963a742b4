#!/usr/bin/env bash
# Builds the fuzz targets optimised in their own tree (build/fuzz; the host tree's debug
# builds of them serve only the brief runs of `make test`) and runs them all at once, each
# for FUZZ_SECONDS (default 60) on its share of the cores, then prints per target the
# inputs executed, the executions per second and any finding, and writes the same into
# docs/DEVELOPING.md (Figures).
#   FUZZ_SECONDS=300 make fuzz          FUZZ_TARGETS="header_set quote" make fuzz
# Each target gets worker processes in proportion to the share tests/fuzz/CMakeLists.txt
# gives it (at least one); the cores left over go one each to the targets listed first. A target's workers share its corpus as libFuzzer's
# -jobs does: each writes what it finds there and reloads what the others wrote. A target's
# figures are its workers' summed, and the number of workers is printed beside them.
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
read -r -a targets <<<"$wanted"
if [ "${#targets[@]}" -eq 0 ]; then
  echo "error: no fuzz targets are defined" >&2
  exit 1
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

cores=$(nproc)
entries=()
weights=0
for name in "${targets[@]}"; do
  entry=$(grep "^$name " "$list") || {
    echo "error: no fuzz target named $name" >&2
    exit 1
  }
  entries+=("$entry")
  read -r _ _ _ weight _ <<<"$entry"
  weights=$((weights + weight))
done
workers=()
left=$cores
for entry in "${entries[@]}"; do
  read -r _ _ _ weight _ <<<"$entry"
  workers+=($((cores * weight / weights)))
  left=$((left - workers[-1]))
done
for i in "${!workers[@]}"; do
  [ "$left" -gt 0 ] || break
  workers[i]=$((workers[i] + 1))
  left=$((left - 1))
done

pids=()
for i in "${!targets[@]}"; do
  name=${targets[i]}
  read -r _ program seeds _ flags <<<"${entries[i]}"
  share=$((workers[i] > 0 ? workers[i] : 1))
  workers[i]=$share
  mkdir -p "$work/corpus/$name" "$work/findings/$name"
  rm -f "$work/$name".*.log
  echo "fuzzing $name for $seconds s with $share worker$([ "$share" -eq 1 ] || echo s)"
  for ((w = 0; w < share; w++)); do
    # shellcheck disable=SC2086
    "$program" $flags -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/findings/$name/" "$work/corpus/$name" "$seeds" \
      >"$work/$name.$w.log" 2>&1 &
    pids+=("$! $name $w")
  done
done

failed=()
for entry in "${pids[@]}"; do
  read -r pid name w <<<"$entry"
  wait "$pid" || failed+=("$name.$w:$?")
done

# The sum over a target's logs of one final statistic, or ? when a log lacks it.
summed() {
  local name=$1 stat=$2 sum=0 log value
  for log in "$work/$name".*.log; do
    value=$(sed -n "s/^stat::$stat: *//p" "$log" | tail -n 1)
    [ -n "$value" ] || {
      echo "?"
      return
    }
    sum=$((sum + value))
  done
  echo "$sum"
}

total=0
# The summary, kept to be written into docs/DEVELOPING.md (Figures) too.
{
  for i in "${!targets[@]}"; do
    name=${targets[i]}
    runs=$(summed "$name" number_of_executed_units)
    rate=$(summed "$name" average_exec_per_sec)
    corpus=$(find "$work/corpus/$name" -type f | wc -l)
    plural=$([ "${workers[i]}" -eq 1 ] || echo s)
    echo "$name: $runs executions ($rate/s over ${workers[i]} worker$plural), corpus $corpus inputs"
    [ "$runs" = "?" ] || total=$((total + runs))
    for failure in "${failed[@]}"; do
      [ "${failure%%.*}" = "$name" ] || continue
      log=$work/${failure%%:*}.log
      echo "  FINDING (exit ${failure##*:}), log $log:"
      # A worker may stop without a sanitizer's report (killed, say): nothing then to show.
      { grep -E '(broken:|==[0-9]+==ERROR|SUMMARY|runtime error)' "$log" || true; } |
        head -n 5 | sed 's/^/    /'
      sed -n 's/^.*Test unit written to /    input: /p' "$log"
    done
  done
  echo "fuzz: $total executions in all in $seconds s on $cores cores"
  [ "${#failed[@]}" -eq 0 ] && echo "fuzz: no findings" || echo "fuzz: findings above"
} >"$work/summary.txt"
cat "$work/summary.txt"
python3 "$root/scripts/doc-figures.py" measured "$root/docs/DEVELOPING.md" fuzz fuzz <"$work/summary.txt"
[ "${#failed[@]}" -eq 0 ]
