#!/usr/bin/env bash
# Builds the release binary twice, each time from a clean copy of this tree at a path of its
# own, one after the other, and compares the two: the same sources must give the same bytes.
#   scripts/check-reproducible.sh
# Prints both SHA-256 values; exits 1 when they differ.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build_copy() { # build_copy DIR: the release binary of a fresh copy of the tree at DIR
  mkdir -p "$1"
  # The tree as it stands, uncommitted changes included; files deleted but not yet
  # committed as gone are passed over.
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$1"
  cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64.cmake" >/dev/null
  cmake --build "$1/build" --target murvo-desktop-trampoline >/dev/null
  sha256sum "$1/build/murvo-desktop-trampoline.exe" | cut -d' ' -f1
}

first=$(build_copy "$work/first")
second=$(build_copy "$work/a/much/longer/path/for/the/second/build")
echo "reproducible: first build  $first"
echo "reproducible: second build $second"
if [ "$first" != "$second" ]; then
  echo "reproducible: FAIL the two builds differ" >&2
  exit 1
fi
echo "reproducible: the two builds are the same"
