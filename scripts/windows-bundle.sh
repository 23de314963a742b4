#!/usr/bin/env bash
# Packs the Windows test bundle: the release binary, the Windows test program and every
# program it runs (they lie together in one folder of the build tree), and run-tests.cmd.
#   scripts/windows-bundle.sh WINDOWS_BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$1
out=$(mkdir -p "$2" && cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
name=murvo-desktop-trampoline-windows-tests

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "$build"/windows-tests/*.exe "$stage/$name/"
cp -r "$build"/windows-tests/gateway_check "$stage/$name/"
# cmd.exe reads its scripts with CR LF line ends.
sed 's/\r\{0,1\}$/\r/' "$root/tests/windows/bundle/run-tests.cmd" >"$stage/$name/run-tests.cmd"
rm -f "$out/$name.zip"
(cd "$stage" && zip -q -X -r "$out/$name.zip" "$name")
echo "$out/$name.zip: $(stat -c %s "$out/$name.zip") bytes ($(ls "$stage/$name" | tr '\n' ' '))"
