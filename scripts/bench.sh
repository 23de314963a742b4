#!/usr/bin/env bash
# Runs every bench to its end, whatever an earlier one measured, then lists again each figure
# that missed its aim or could not tell, and fails only when a figure MISSED or a bench could
# not finish.
#   scripts/bench.sh DOC MAKE TARGET ...
# Each bench that finished has its figures written into DOC (docs/DEVELOPING.md, Figures), in
# a block of its own (scripts/doc-figures.py), with the date and the machine's load.
# A bench gives each figure with its verdict (bench/common/median_interval.h): MISSED when the
# whole confidence interval of its median lies beyond the aim, "not shown" when the interval
# straddles it, "met" when it lies within. A new bench needs nothing more than its target here
# and those words in its lines.
set -uo pipefail
doc=$1
make=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT

problems=()
undecided=()
strip() { printf '%s' "${1#"${1%%[![:space:]]*}"}"; }
# record TARGET: its figures into the document, without the lines that only say a build ran
# (a bench's own quiet build, or a build's progress where a target runs one in the open).
record() {
  grep -v -E -e '^building\.\.\. \(progress in ' -e '^creating the Wine prefix in ' \
    -e '^\[[0-9]+/[0-9]+\] ' -e '^ninja: ' "$log_dir/$1" |
    python3 "$here/doc-figures.py" measured "$doc" "$1" bench \
      --insert-before "<!-- end of make bench's figures -->"
}
for target in "$@"; do
  echo "== $target"
  $make "$target" 2>&1 | tee "$log_dir/$target"
  status=${PIPESTATUS[0]}
  missed=$(grep -c 'MISSED' "$log_dir/$target")
  while IFS= read -r line; do
    problems+=("$target: $(strip "$line")")
  done < <(grep 'MISSED' "$log_dir/$target")
  while IFS= read -r line; do
    undecided+=("$target: $(strip "$line")")
  done < <(grep ': not shown' "$log_dir/$target")
  if [ "$status" -ne 0 ] && [ "$missed" -eq 0 ]; then
    problems+=("$target: did not finish (status $status), so its figures are missing")
  else
    record "$target" || problems+=("$target: its figures could not be written into $doc")
  fi
done

echo "== summary"
if [ ${#undecided[@]} -ne 0 ]; then
  echo "bench: ${#undecided[@]} figure(s) not shown either way (the interval holds the aim: noise, not a miss):"
  printf '  %s\n' "${undecided[@]}"
fi
if [ ${#problems[@]} -eq 0 ]; then
  echo "bench: no figure MISSED its aim; every bench finished"
  exit 0
fi
echo "bench: ${#problems[@]} figure(s) MISSED or missing:"
printf '  %s\n' "${problems[@]}"
exit 1
