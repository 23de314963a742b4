#!/usr/bin/env bash
# The repair program's figures: the watcher's lag from a complete claude.exe to routed over
# many updates, its processor time and memory while idle (bench/repair), what it costs beside
# what changes (a 300 MB download, an aborted one, 200 version directories beside 5, 50,000
# unrelated directories: bench/repair/watch_cost_bench.cpp), the MSI's size and
# tables, and the counts of the watcher's kill sweep (the Windows test that ends it during a
# routing). Measurements, not tests.
#   scripts/bench-repair.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-25}
here=$(cd "$(dirname "$0")" && pwd)
programs=$build/windows-tests
work=$(mktemp -d "$build/bench-repair.XXXXXX")
trap 'rm -rf "$work"' EXIT
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

echo "== the watcher"
echo "murvo-desktop-repair.exe: $(stat -c %s "$programs/murvo-desktop-repair.exe") bytes"
mkdir -p "$work/watch"
"$here/with-wine.sh" "$build" /usr/lib/wine/wine64 "$build/bench/repair/repair_bench.exe" \
  "$rounds" "$(windows_path "$work/watch")" "$(windows_path "$programs/murvo-desktop-repair.exe")" \
  "$(windows_path "$programs/stand_in.exe")" "$(windows_path "$programs/murvo-desktop-trampoline.exe")"

echo "== what the watcher costs beside what changes"
mkdir -p "$work/cost/crowded"
# The unrelated directories an update arrives behind, made by Linux in a second.
(cd "$work/cost/crowded" && seq -f 'other-%.0f' 0 49999 | xargs mkdir)
"$here/with-wine.sh" "$build" /usr/lib/wine/wine64 "$build/bench/repair/watch_cost_bench.exe" \
  "$(windows_path "$work/cost")" "$(windows_path "$programs/murvo-desktop-repair.exe")" \
  "$(windows_path "$programs/stand_in.exe")" "$(windows_path "$programs/murvo-desktop-trampoline.exe")" \
  "$rounds"

echo "== the MSI"
bash "$here/msi-package.sh" "$programs" "$work/msi" >/dev/null
msi=$(ls "$work"/msi/murvo-desktop-*.msi)
echo "$(basename "$msi"): $(stat -c %s "$msi") bytes (the programs: $(cat "$programs"/murvo-desktop-{install,repair,gateway-check}.exe | wc -c) bytes)"
mkdir "$work/tables"
(cd "$work/tables" && msidump -t -d . "$msi" >/dev/null)
echo "tables with rows (rows):"
for table in "$work"/tables/*.idt; do
  rows=$(($(wc -l <"$table") - 3))
  name=$(basename "$table" .idt)
  [ "$rows" -gt 0 ] && [ "${name#_}" = "$name" ] && printf '  %s (%d)' "$name" "$rows"
done
echo
echo "empty tables wixl writes: $(for table in "$work"/tables/*.idt; do
  name=$(basename "$table" .idt)
  [ $(($(wc -l <"$table") - 3)) -eq 0 ] && [ "${name#_}" = "$name" ] && echo "$name"; done | paste -sd' ')"

echo "== the watcher's kill sweep"
"$here/with-wine.sh" "$build" /usr/lib/wine/wine64 "$programs/windows_tests.exe" \
  --gtest_filter='Repair.AWatcherEndedDuringARoutingLosesNothingAndTheNextRunFinishes' |
  grep -E 'kill sweep|OK|FAILED' || true
