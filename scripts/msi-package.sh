#!/usr/bin/env bash
# Builds the Windows Installer package of the three programs with wixl (Debian's msitools),
# the same bytes from the same programs: no time of the build and no random code in it.
#   scripts/msi-package.sh PROGRAMS_DIR OUTPUT_DIR [VERSION]
# PROGRAMS_DIR holds murvo-desktop-install.exe, murvo-desktop-repair.exe and
# murvo-desktop-gateway-check.exe. VERSION (default: the project's) is for the tests, which
# need a lower one to upgrade from.
set -euo pipefail
programs=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
version=${3:-$(sed -n 's/^#define TRAMPOLINE_BUILD_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
  "$root/src/base/build_info.h" | paste -sd.)}
files=(murvo-desktop-install.exe murvo-desktop-repair.exe murvo-desktop-gateway-check.exe)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for file in "${files[@]}"; do cp "$programs/$file" "$stage/"; done
cp "$root/msi/murvo-desktop.wxs" "$stage/"
# The cabinet keeps each file's time, as a DOS time (from 1980 on): a fixed one.
touch -d '2000-01-01 00:00:00Z' "$stage"/*.exe

# The product code is one per version; the package code names these very bytes. Both are
# name-based UUIDs, so the same inputs give the same codes.
read -r product package < <(cd "$stage" && python3 - "$version" "${files[@]}" murvo-desktop.wxs <<'PY'
import hashlib, sys, uuid
upgrade = uuid.UUID("B0162476-0BF6-4F63-8217-53A49DFA6B35")
version, names = sys.argv[1], sys.argv[2:]
contents = hashlib.sha256(version.encode())
for name in names:
    contents.update(hashlib.sha256(open(name, "rb").read()).digest())
print(str(uuid.uuid5(upgrade, "product " + version)).upper(),
      str(uuid.uuid5(upgrade, "package " + contents.hexdigest())).upper())
PY
)

msi="$out/murvo-desktop-$version.msi"
rm -f "$msi"
# wixl writes the time of the build into the summary: the clock it sees is held at 2000-01-01.
(cd "$stage" && faketime -f '2000-01-01 00:00:00' wixl -a x64 -D Version="$version" \
  -D ProductCode="$product" -D PackageCode="$package" -o "$msi" murvo-desktop.wxs) 2>&1 |
  { grep -v "no property named 'Platform'" || true; }
[ -f "$msi" ] || { echo "msi-package: wixl made no package" >&2; exit 1; }
# wixl draws the package code at random whatever the source says; the summary gets ours.
msibuild "$msi" -s "Murvo Desktop $version" "Murvo" "x64;1033" "{$package}"
echo "$msi: $(stat -c %s "$msi") bytes"
