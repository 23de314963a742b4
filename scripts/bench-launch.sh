#!/usr/bin/env bash
# The launch benchmark: lays out two version directories, one with the minimal launcher
# and one with the trampoline as claude.exe, each beside the do-nothing child as
# claude.vendor.exe, and runs the bench program under one warm wineserver.
#   scripts/bench-launch.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-100}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/launch"

work=$(mktemp -d "$build/bench-launch.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/minimal" "$work/trampoline"
cp "$bench/bench_idle_child.exe" "$work/minimal/claude.vendor.exe"
cp "$bench/bench_minimal_launcher.exe" "$work/minimal/claude.exe"
cp "$bench/bench_idle_child.exe" "$work/trampoline/claude.vendor.exe"
cp "$build/murvo-desktop-trampoline.exe" "$work/trampoline/claude.exe"
# The same child padded to 1 MiB, past any trampoline's size, as Claude Code is.
mkdir "$work/large" "$work/large-minimal"
cp "$bench/bench_idle_child.exe" "$work/large/claude.vendor.exe"
truncate -s 1M "$work/large/claude.vendor.exe"
cp "$work/large/claude.vendor.exe" "$work/large-minimal/claude.vendor.exe"
cp "$build/murvo-desktop-trampoline.exe" "$work/large/claude.exe"
cp "$bench/bench_minimal_launcher.exe" "$work/large-minimal/claude.exe"

# A routed run, so that the trampoline does all of its work: read and parse the
# configuration, prepare the environment, bind the job.
cat >"$work/gateway.conf" <<'CONF'
base_url = https://gateway.example.com/v1
header = X-Team: bench
CONF
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

echo "trampoline: $(stat -c %s "$build/murvo-desktop-trampoline.exe") bytes"
"$here/with-wine.sh" "$build" /usr/lib/wine/wine64 "$bench/launch_bench.exe" "$rounds" \
  "$(windows_path "$work")"
