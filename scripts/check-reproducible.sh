#!/usr/bin/env bash
# Builds the release binaries (the trampoline and the Windows checker) twice, each time from a
# clean copy of this tree at a path of its own, one after the other, and compares them: the
# same sources must give the same bytes.
#   scripts/check-reproducible.sh
# Prints both SHA-256 values of each; exits 1 when any differ.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

programs=(murvo-desktop-trampoline murvo-desktop-gateway-check)

build_copy() { # build_copy DIR: the SHA-256 of each release binary of a fresh copy at DIR
  mkdir -p "$1"
  # The tree as it stands, uncommitted changes included; files deleted but not yet
  # committed as gone are passed over.
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$1"
  cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64.cmake" >/dev/null
  cmake --build "$1/build" --target "${programs[@]}" >/dev/null
  for program in "${programs[@]}"; do sha256sum "$1/build/$program.exe" | cut -d' ' -f1; done
}

first=($(build_copy "$work/first"))
second=($(build_copy "$work/a/much/longer/path/for/the/second/build"))
failed=0
for i in "${!programs[@]}"; do
  echo "reproducible: ${programs[i]}.exe first build  ${first[i]}"
  echo "reproducible: ${programs[i]}.exe second build ${second[i]}"
  if [ "${first[i]}" != "${second[i]}" ]; then
    echo "reproducible: FAIL the two builds of ${programs[i]}.exe differ" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "reproducible: the two builds are the same"
exit "$failed"
