#!/usr/bin/env bash
# Runs every test: the host unit tests natively, the Windows tests under Wine, and the
# Windows test bundle once, unpacked, the way a Windows machine runs it; then one closing
# line that adds them up. A skipped test (what only Windows can show) is counted apart,
# never as a pass.
set -uo pipefail
host_dir=$1
windows_dir=$2
bundle=$3
linux_checker=$4  # the Linux release build of the checker
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)

summary() { # ctest's summary line: "100% tests passed, 0 tests failed out of 42"
  sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -n 1
}
skips() { # ctest counts a skip among the passes; it lists each as "  12 - Name (Skipped)"
  grep -c '^[[:space:]]*[0-9]* - .* (Skipped)$' "$1"
}

log_dir=$(mktemp -d)
trap 'rm -rf "$log_dir"' EXIT

echo "== host unit tests"
ctest --test-dir "$host_dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log_dir/host"
echo "== Windows tests under Wine"
rm -f "$windows_dir/release-check.txt" "$windows_dir/release-check-checker.txt"
"$here/with-wine.sh" "$windows_dir" \
  ctest --test-dir "$windows_dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log_dir/windows"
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
  tee "$log_dir/bundle"

# The Linux release checker as shipped: linked to run on any x86-64 Linux from glibc 2.17,
# and giving every fixture's expected reports.
echo "== Linux checker, release build"
linux_passed=0
linux_failed=0
for check in "python3 $here/check-portable-linux.py $linux_checker" \
  "bash $here/../tests/host/checker/run_fixtures.sh $(realpath "$linux_checker") $here/../tests/common/gateway_check"; do
  if $check; then
    linux_passed=$((linux_passed + 1))
  else
    echo "failed: $check"
    linux_failed=$((linux_failed + 1))
  fi
done

passed=$linux_passed
failed=$linux_failed
skipped=0
for part in host windows; do
  read -r part_failed part_total <<<"$(summary "$log_dir/$part")"
  if [ -z "${part_total:-}" ]; then
    echo "error: the $part tests printed no summary" >&2
    failed=$((failed + 1))
    continue
  fi
  part_skipped=$(skips "$log_dir/$part")
  passed=$((passed + part_total - part_failed - part_skipped))
  failed=$((failed + part_failed))
  skipped=$((skipped + part_skipped))
done
# The bundle's own closing line: "N passed, M failed, K skipped".
read -r bundle_passed bundle_failed bundle_skipped <<<"$(tr -d '\r' <"$log_dir/bundle" |
  sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed, \([0-9]*\) skipped$/\1 \2 \3/p' | tail -n 1)"
if [ -z "${bundle_skipped:-}" ]; then
  echo "error: the test bundle printed no summary" >&2
  failed=$((failed + 1))
else
  passed=$((passed + bundle_passed))
  failed=$((failed + bundle_failed))
  skipped=$((skipped + bundle_skipped))
fi
echo "tests: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
