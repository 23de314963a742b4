#!/usr/bin/env bash
# Builds the release binary, the Windows checker, the installer and the repair program that
# carry the trampoline, the installer's npm package and the MSI of the three programs twice,
# each time from a clean copy of this tree at a path of its own, one after the other, and
# compares the two: the same sources must give the same bytes.
#   scripts/check-reproducible.sh
# Prints the SHA-256 values of both builds; exits 1 when they differ.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The copies have no history: the MSI's files carry the commit's time, taken from this tree.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
products=(murvo-desktop-trampoline.exe murvo-desktop-gateway-check.exe murvo-desktop-install.exe
  murvo-desktop-repair.exe murvo-claude.tgz murvo-desktop.msi)

build_copy() { # build_copy DIR: the products of a fresh copy of the tree at DIR, one sum a line
  mkdir -p "$1"
  # The tree as it stands, uncommitted changes included; files deleted but not yet
  # committed as gone are passed over.
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$1"
  cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64.cmake" >/dev/null
  cmake --build "$1/build" --target murvo-desktop-trampoline murvo-desktop-gateway-check \
    murvo-desktop-install murvo-desktop-repair >/dev/null
  bash "$1/scripts/npm-package.sh" "$1/build/murvo-desktop-install.exe" "$1/npm-out" >/dev/null
  mv "$1"/npm-out/murvo-claude-*.tgz "$1/build/murvo-claude.tgz"
  SOURCE_DATE_EPOCH=$epoch bash "$1/scripts/msi-package.sh" "$1/build" "$1/msi-out" >/dev/null
  mv "$1"/msi-out/murvo-desktop-*.msi "$1/build/murvo-desktop.msi"
  for product in "${products[@]}"; do sha256sum "$1/build/$product" | cut -d' ' -f1; done
}

first=$(build_copy "$work/first")
second=$(build_copy "$work/a/much/longer/path/for/the/second/build")
paste <(printf '%s\n' "${products[@]}") <(echo "$first") <(echo "$second") |
  while read -r product one two; do
    echo "reproducible: $product first build  $one"
    echo "reproducible: $product second build $two"
  done
if [ "$first" != "$second" ]; then
  echo "reproducible: FAIL the two builds differ" >&2
  exit 1
fi
echo "reproducible: the two builds are the same"
