#!/usr/bin/env bash
# Runs every test: the host unit tests natively, the Windows tests under Wine; then one
# closing line that adds both up.
set -uo pipefail
host_dir=$1
windows_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)

summary() { # ctest's summary line: "100% tests passed, 0 tests failed out of 42"
  sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -n 1
}

log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT

echo "== host unit tests"
ctest --test-dir "$host_dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log_dir/host"
echo "== Windows tests under Wine"
rm -f "$windows_dir/release-check.txt"
"$here/with-wine.sh" "$windows_dir" \
  ctest --test-dir "$windows_dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log_dir/windows"
# The release binary's figures, shown whether its check passed or not.
if [ -f "$windows_dir/release-check.txt" ]; then
  echo "== release binary"
  cat "$windows_dir/release-check.txt"
fi

passed=0
failed=0
for part in host windows; do
  read -r part_failed part_total <<<"$(summary "$log_dir/$part")"
  if [ -z "${part_total:-}" ]; then
    echo "error: the $part tests printed no summary" >&2
    failed=$((failed + 1))
    continue
  fi
  passed=$((passed + part_total - part_failed))
  failed=$((failed + part_failed))
done
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
