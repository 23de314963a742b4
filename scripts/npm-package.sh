#!/usr/bin/env bash
# Packs the npm package murvo-claude around the installer, as npm pack would lay it out
# (every file under package/), with the build's version and fixed times and owners, so that
# the same installer always gives the same tarball. Nothing is published.
#   scripts/npm-package.sh INSTALLER_EXE OUTPUT_DIR
set -euo pipefail
installer=$1
out=$(mkdir -p "$2" && cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^#define TRAMPOLINE_BUILD_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
  "$root/src/base/build_info.h" | paste -sd.)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/package/bin"
python3 - "$root/npm/murvo-claude/package.json" "$version" >"$stage/package/package.json" <<'PY'
import json, sys
manifest = json.load(open(sys.argv[1]))
manifest["version"] = sys.argv[2]
print(json.dumps(manifest, indent=2))
PY
cp "$root/npm/murvo-claude/README.md" "$stage/package/"
cp "$root/npm/murvo-claude/bin/murvo-claude.js" "$stage/package/bin/"
cp "$installer" "$stage/package/murvo-desktop-install.exe"
chmod 755 "$stage/package/bin/murvo-claude.js"
chmod 644 "$stage/package/package.json" "$stage/package/README.md" "$stage/package/murvo-desktop-install.exe"
tarball="$out/murvo-claude-$version.tgz"
tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$stage" -cf - package |
  gzip -n -9 >"$tarball"
echo "$tarball: $(stat -c %s "$tarball") bytes"
