#!/usr/bin/env bash
# Runs every test: the host unit tests natively, the Windows tests under Wine, and the
# Windows test bundle once, unpacked, the way a Windows machine runs it. Each run's whole
# output goes to a log in build/test-logs; what shows is one line per run with its counts,
# then (scripts/test-summary.py) every skip with its reason, every failing test's output in
# full, and the total, which counts each test once and a skip never as a pass.
#   scripts/run-tests.sh HOST_DIR WINDOWS_DIR BUNDLE_ZIP
set -uo pipefail
host_dir=$1
windows_dir=$2
bundle=$3
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
logs=$(realpath "$host_dir/..")/test-logs
rm -rf "$logs"
mkdir -p "$logs"

# run TITLE NAME KIND COMMAND...: the command's output into NAME.log, and one line for it.
run() {
  local title=$1 name=$2 kind=$3
  shift 3
  printf '%s: ' "$title"
  local began=$SECONDS
  "$@" >"$logs/$name.log" 2>&1 </dev/null
  python3 "$here/test-summary.py" counts "$kind" "$logs/$name.log" "$((SECONDS - began))"
}

# ctest writes every test's whole output, whatever its outcome, to its LastTest.log.
ctest_run() { # ctest_run TITLE NAME BUILD_DIR [WRAPPER...]
  local title=$1 name=$2 dir=$3
  shift 3
  rm -f "$dir/Testing/Temporary/LastTest.log"
  run "$title" "$name" ctest "$@" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  cp "$dir/Testing/Temporary/LastTest.log" "$logs/$name-outputs.log" 2>/dev/null || true
}

ctest_run "host unit tests" host "$host_dir"
rm -f "$windows_dir/release-check.txt" "$windows_dir/release-check-checker.txt"
ctest_run "Windows tests under ctest" windows "$windows_dir" "$here/with-wine.sh" "$windows_dir"

unpacked=$(realpath "$windows_dir")/bundle-run
rm -rf "$unpacked"
python3 -m zipfile -e "$bundle" "$unpacked"
script="Z:${unpacked//\//\\}\\murvo-desktop-trampoline-windows-tests\\run-tests.cmd" # its Windows name, on Wine's drive Z:
run "Windows test bundle" bundle bundle \
  "$here/with-wine.sh" "$windows_dir" /usr/lib/wine/wine64 cmd /c "$script"

python3 "$here/test-summary.py" total "$logs"
