#!/usr/bin/env bash
# The launch benchmark: lays out three version directories, with the bare launcher on the C
# runtime, the one without it, and the trampoline as claude.exe, each beside the do-nothing
# child as claude.vendor.exe, and two more with the launcher on the C runtime and the
# trampoline beside that child padded to 1 MiB, and runs the bench program under one warm
# wineserver.
#   scripts/bench-launch.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-100}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/launch"

work=$(mktemp -d "$build/bench-launch.XXXXXX")
trap 'rm -rf "$work"' EXIT
layout() { # layout DIR LAUNCHER: a version directory with LAUNCHER as its claude.exe
  mkdir "$work/$1"
  cp "$bench/bench_idle_child.exe" "$work/$1/claude.vendor.exe"
  cp "$2" "$work/$1/claude.exe"
}
layout minimal "$bench/bench_minimal_launcher.exe"
layout bare "$bench/bench_bare_launcher.exe"
layout trampoline "$build/murvo-desktop-trampoline.exe"
# The same child padded to 1 MiB, past any trampoline's size, as Claude Code is.
layout large-minimal "$bench/bench_minimal_launcher.exe"
layout large "$build/murvo-desktop-trampoline.exe"
truncate -s 1M "$work/large-minimal/claude.vendor.exe" "$work/large/claude.vendor.exe"

# For the routed runs, in which the trampoline does all of its work: read and parse the
# configuration, prepare the environment, bind the job.
cat >"$work/gateway.conf" <<'CONF'
base_url = https://gateway.example.com/v1
header = X-Team: bench
CONF
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

echo "trampoline: $(stat -c %s "$build/murvo-desktop-trampoline.exe") bytes"
"$here/with-wine.sh" "$build" /usr/lib/wine/wine64 "$bench/launch_bench.exe" "$rounds" \
  "$(windows_path "$work")"
