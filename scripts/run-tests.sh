#!/usr/bin/env bash
# Runs every test: the host unit tests natively, the Windows tests under Wine, and the
# Windows test bundle once, unpacked, the way a Windows machine runs it; then the summary
# (scripts/test-summary.py), which counts each test once and a skip never as a pass.
set -uo pipefail
host_dir=$1
windows_dir=$2
bundle=$3
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)

log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT
# ctest and GoogleTest announce each test as they start it and again with its outcome: only
# the outcome, and what a failing or skipped test printed, is shown; the logs the summary reads
# keep everything.
outcomes() { grep --line-buffered -v -e '^ *Start  *[0-9][0-9]*: ' -e '^\[ RUN      \] ' || true; }

echo "== host unit tests"
ctest --test-dir "$host_dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log_dir/host" | outcomes
echo "== Windows tests under Wine"
rm -f "$windows_dir/release-check.txt" "$windows_dir/release-check-checker.txt"
"$here/with-wine.sh" "$windows_dir" \
  ctest --test-dir "$windows_dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log_dir/windows" | outcomes
# The release binary's figures, shown whether its check passed or not.
if [ -f "$windows_dir/release-check.txt" ]; then
  echo "== release binary"
  cat "$windows_dir/release-check.txt"
fi
if [ -f "$windows_dir/release-check-checker.txt" ]; then
  echo "== Windows checker, release build"
  cat "$windows_dir/release-check-checker.txt"
fi

echo "== Windows test bundle under Wine"
unpacked=$(realpath "$windows_dir")/bundle-run
rm -rf "$unpacked"
python3 -m zipfile -e "$bundle" "$unpacked"
script="Z:${unpacked//\//\\}\\murvo-desktop-trampoline-windows-tests\\run-tests.cmd" # its Windows name, on Wine's drive Z:
"$here/with-wine.sh" "$windows_dir" /usr/lib/wine/wine64 cmd /c "$script" </dev/null 2>&1 |
  tee "$log_dir/bundle" | outcomes

echo "== summary"
python3 "$here/test-summary.py" "$log_dir/host" "$log_dir/windows" "$log_dir/bundle"
