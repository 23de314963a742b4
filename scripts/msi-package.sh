#!/usr/bin/env bash
# Builds the Windows Installer package of the three programs with wixl (Debian's msitools),
# the same bytes from the same programs and commit: no time of the build and no random code
# in it.
#   scripts/msi-package.sh PROGRAMS_DIR OUTPUT_DIR [VERSION [PACKAGE_JSON]]
# PROGRAMS_DIR holds murvo-desktop-install.exe, murvo-desktop-repair.exe and
# murvo-desktop-gateway-check.exe. VERSION (default: the project's) is for the tests, which
# need a lower one to upgrade from; PACKAGE_JSON (default: the npm package's) declares the
# publisher's links and contact that the programs list shows.
# The files and the package carry the time of the commit: SOURCE_DATE_EPOCH when it is set,
# else the last commit's time of this tree.
set -euo pipefail
programs=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
version=${3:-$(sed -n 's/^#define TRAMPOLINE_BUILD_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
  "$root/src/base/build_info.h" | paste -sd.)}
metadata=${4:-$root/npm/murvo-claude/package.json}
files=(murvo-desktop-install.exe murvo-desktop-repair.exe murvo-desktop-gateway-check.exe)

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || true)}
# A DOS time starts in 1980 (315532800) and runs to 2107.
if ! [[ $epoch =~ ^[0-9]+$ ]] || [ "$epoch" -lt 315532800 ] || [ "$epoch" -gt 4354819199 ]; then
  echo "msi-package: no time for the files: set SOURCE_DATE_EPOCH (seconds since 1970, from" \
    "1980 on), or build in a git checkout" >&2
  exit 1
fi
when=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for file in "${files[@]}"; do cp "$programs/$file" "$stage/"; done
# The programs list's links and contact, from the package's own declaration, as properties
# where the source marks their place; each one only when it is declared.
python3 - "$metadata" "$root/msi/murvo-desktop.wxs" >"$stage/murvo-desktop.wxs" <<'PY'
import json, sys, urllib.parse
from xml.sax.saxutils import quoteattr

declared = json.load(open(sys.argv[1], encoding="utf-8"))
def fail(why):
    sys.exit("msi-package: %s in %s" % (why, sys.argv[1]))
def text(value, field):
    if not isinstance(value, str) or not value.strip():
        fail("%s is not a text" % field)
    # wixl reads $(...) as its own variable, and a control character has no place in a list.
    if "$(" in value or any(ord(c) < 32 or ord(c) == 127 for c in value) or len(value) > 255:
        fail("%s holds \"$(\", a control character or more than 255 characters" % field)
    return value
def link(value, field):
    parts = urllib.parse.urlsplit(text(value, field))
    if parts.scheme not in ("https", "http") or not parts.netloc or " " in value:
        fail("%s is not an http:// or https:// address" % field)
    return value
def person(value):
    if isinstance(value, dict):  # npm's {"name", "email", "url"}
        shown = value.get("name", "")
        if value.get("email"):
            shown += " <%s>" % value["email"]
        return text(shown.strip(), "author")
    return text(value, "author")

properties = []
if "homepage" in declared:
    properties.append(("ARPURLINFOABOUT", link(declared["homepage"], "homepage")))
bugs = declared.get("bugs")
if isinstance(bugs, str):
    bugs = {"url": bugs}
if isinstance(bugs, dict) and "url" in bugs:
    properties.append(("ARPHELPLINK", link(bugs["url"], "bugs.url")))
if "author" in declared:
    properties.append(("ARPCONTACT", person(declared["author"])))

marker = "<!-- the programs list's links and contact -->"
source = open(sys.argv[2], encoding="utf-8").read()
if source.count(marker) != 1:
    sys.exit("msi-package: %s does not mark the place of the programs list's links once" % sys.argv[2])
indent = source[source.rindex("\n", 0, source.index(marker)) + 1:source.index(marker)]
written = ("\n" + indent).join('<Property Id="%s" Value=%s/>' % (name, quoteattr(value))
                               for name, value in properties)
sys.stdout.write(source.replace(marker, written or marker))
PY
# The cabinet keeps each file's time as a DOS time (to two seconds, no time zone): wixl
# writes it in UTC.
touch -d "@$epoch" "$stage"/*.exe

# The product code is one per version; the package code names these very bytes. Both are
# name-based UUIDs, so the same inputs give the same codes.
read -r product package < <(cd "$stage" && python3 - "$version" "$epoch" "${files[@]}" murvo-desktop.wxs <<'PY'
import hashlib, sys, uuid
upgrade = uuid.UUID("B0162476-0BF6-4F63-8217-53A49DFA6B35")
version, epoch, names = sys.argv[1], sys.argv[2], sys.argv[3:]
contents = hashlib.sha256(version.encode())
contents.update(b" " + epoch.encode())  # the files' time is in the package's bytes too
for name in names:
    contents.update(hashlib.sha256(open(name, "rb").read()).digest())
print(str(uuid.uuid5(upgrade, "product " + version)).upper(),
      str(uuid.uuid5(upgrade, "package " + contents.hexdigest())).upper())
PY
)

msi="$out/murvo-desktop-$version.msi"
rm -f "$msi"
# wixl writes the time of the build into the summary: the clock it sees is held at the
# commit's.
(cd "$stage" && TZ=UTC faketime -f "$when" wixl -a x64 -D Version="$version" \
  -D ProductCode="$product" -D PackageCode="$package" -o "$msi" murvo-desktop.wxs) 2>&1 |
  { grep -v "no property named 'Platform'" || true; }
[ -f "$msi" ] || { echo "msi-package: wixl made no package" >&2; exit 1; }
# wixl draws the package code at random whatever the source says; the summary gets ours.
msibuild "$msi" -s "Murvo Desktop $version" "Murvo" "x64;1033" "{$package}"
echo "$msi: $(stat -c %s "$msi") bytes"
