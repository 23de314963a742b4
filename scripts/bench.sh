#!/usr/bin/env bash
# Runs every bench to its end, whatever an earlier one measured, then lists again each figure
# that missed its target and fails when any did, or when a bench could not finish.
#   scripts/bench.sh MAKE TARGET ...
# A bench marks a missed figure with the word MISSED on its line (standard output or error);
# a new bench needs nothing more than its target here and that word in its lines.
set -uo pipefail
make=$1
shift
log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT

problems=()
for target in "$@"; do
  echo "== $target"
  $make "$target" 2>&1 | tee "$log_dir/$target"
  status=${PIPESTATUS[0]}
  missed=$(grep -c 'MISSED' "$log_dir/$target")
  while IFS= read -r line; do
    problems+=("$target: ${line#"${line%%[![:space:]]*}"}")
  done < <(grep 'MISSED' "$log_dir/$target")
  if [ "$status" -ne 0 ] && [ "$missed" -eq 0 ]; then
    problems+=("$target: did not finish (status $status), so its figures are missing")
  fi
done

echo "== summary"
echo "These are measurements, not tests: a figure marked MISSED was above its target in this"
echo "run, which on a shared or busy machine can be the machine's load; run again when quiet."
if [ ${#problems[@]} -eq 0 ]; then
  echo "bench: every figure met its target"
  exit 0
fi
echo "bench: ${#problems[@]} figure(s) MISSED or missing:"
printf '  %s\n' "${problems[@]}"
exit 1
