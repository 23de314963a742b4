#!/usr/bin/env bash
# The Windows Installer package under Wine, in a Wine prefix of its own (a machine of its
# own): an install, the upgrade from a package of a lower version, the refused downgrade, a
# sign-in that starts the watcher from the Run value, the watcher routing a version
# directory, and the removal, after which nothing of the package is left.
#   tests/msi/msi_test.sh WINDOWS_BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
programs=$build/windows-tests
BUILD_DIR=$build source "$root/scripts/wine-env.sh"
export WINEPREFIX=$build/msi-wineprefix
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
work=$(mktemp -d)
trap '$server -k >/dev/null 2>&1; rm -rf "$work"' EXIT

passed=0 failed=0
check() { # check WHAT COMMAND...: one line for each promise
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "ok: $what"
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
  fi
}
windows() { echo "Z:${1//\//\\}"; }
# Files' times are read as the cabinet gives them, in UTC.
export TZ=UTC
# The machine is started as Windows starts: its boot runs the Run values of HKLM in the
# session of the one who signs in, with that user's environment.
sign_in() {
  $server -k >/dev/null 2>&1
  $server -w >/dev/null 2>&1
  $server -p </dev/null >/dev/null 2>&1
  $wine wineboot </dev/null >/dev/null 2>&1
}

[ -f "$WINEPREFIX/system.reg" ] || echo "creating the Wine prefix of the package tests in $WINEPREFIX"
sign_in

version=$(sed -n 's/^#define TRAMPOLINE_BUILD_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$/\2/p' \
  "$root/src/base/build_info.h" | paste -sd.)
# The package of the tree, with the time of its last commit and the links the npm package
# declares; and an older one, of a time given, from a declaration that has every link.
commit_time=$(git -C "$root" log -1 --format=%ct)
old_time=1700000001
cat >"$work/package.json" <<'JSON'
{"name": "murvo-claude", "homepage": "https://it.corp.test/murvo",
 "bugs": {"url": "https://it.corp.test/help?topic=murvo&lang=en", "email": "it@corp.test"},
 "author": {"name": "Corp IT", "email": "it@corp.test"}}
JSON
bash "$root/scripts/msi-package.sh" "$programs" "$work/new" >/dev/null || exit 1
SOURCE_DATE_EPOCH=$old_time bash "$root/scripts/msi-package.sh" "$programs" "$work/old" 0.9.0 \
  "$work/package.json" >/dev/null || exit 1
new=$(windows "$work/new/murvo-desktop-$version.msi")
old=$(windows "$work/old/murvo-desktop-0.9.0.msi")

# Each file's DOS date and time in the package's cabinet, as seconds since 1970 (UTC).
cabinet_times() {
  rm -rf "$work/streams" && mkdir "$work/streams"
  msidump -s -d "$work/streams" "$1" >/dev/null &&
    python3 - "$work/streams/_Streams/programs.cab" <<'PY'
import calendar, struct, sys
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 16)
files, = struct.unpack_from("<H", data, 28)
for _ in range(files):
    date, time = struct.unpack_from("<HH", data, offset + 10)
    end = data.index(b"\0", offset + 16)
    print(calendar.timegm(((date >> 9) + 1980, date >> 5 & 15, date & 31,
                           time >> 11, time >> 5 & 63, (time & 31) * 2)))
    offset = end + 1
PY
}
# A DOS time counts two seconds at a time.
dos_time() { echo $(($1 - $1 % 2)); }
all_at() { # all_at TIME TIMES...: every time given is TIME
  local want=$1
  shift
  [ $# -gt 0 ] || return 1
  for t in "$@"; do [ "$t" = "$want" ] || return 1; done
}
property() { msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' -v p="$2" '$1 == p { print $2 }'; }
check "the package's three files carry the last commit's time ($(date -u -d "@$commit_time"))" \
  all_at "$(dos_time "$commit_time")" $(cabinet_times "$work/new/murvo-desktop-$version.msi")
check "with SOURCE_DATE_EPOCH, its time" \
  all_at "$(dos_time $old_time)" $(cabinet_times "$work/old/murvo-desktop-0.9.0.msi")
check "the package declares the links and the contact of its package.json" test \
  "$(property "$work/old/murvo-desktop-0.9.0.msi" ARPURLINFOABOUT)|$(property "$work/old/murvo-desktop-0.9.0.msi" ARPHELPLINK)|$(property "$work/old/murvo-desktop-0.9.0.msi" ARPCONTACT)" = \
  "https://it.corp.test/murvo|https://it.corp.test/help?topic=murvo&lang=en|Corp IT <it@corp.test>"
echo '{"name": "murvo-claude"}' >"$work/bare.json"
bash "$root/scripts/msi-package.sh" "$programs" "$work/bare" 0.9.0 "$work/bare.json" >/dev/null
check "a declaration without them gives none of the three" test \
  "$(msiinfo export "$work/bare/murvo-desktop-0.9.0.msi" Property | grep -c '^ARP\(URLINFOABOUT\|HELPLINK\|CONTACT\)')" = 0
refused_link() { # refused_link FIELD JSON: no package, and the field named
  local said
  echo "$2" >"$work/bad.json"
  said=$(bash "$root/scripts/msi-package.sh" "$programs" "$work/bad" 0.9.0 "$work/bad.json" 2>&1) && return 1
  [[ $said == *"$1"* ]] && ! [ -e "$work/bad/murvo-desktop-0.9.0.msi" ]
}
check "a link that is no http:// or https:// address is refused, naming the field" \
  refused_link homepage '{"homepage": "javascript:alert(1)"}'
check "so is a text that wixl would read as its variable" \
  refused_link author '{"author": "IT $(var.Version)"}'
folder="$WINEPREFIX/drive_c/Program Files/Murvo Desktop"
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# What a test run before this one may have left.
$wine msiexec /x "$new" /qn >/dev/null 2>&1
$wine msiexec /x "$old" /qn >/dev/null 2>&1

run_value() { $wine reg query "$run_key" /v MurvoDesktopRepair 2>/dev/null | tr -d '\r' |
  sed -n 's/^ *MurvoDesktopRepair *REG_SZ *//p'; }
# The value NAME of the programs list's entry named Murvo Desktop.
entry_value() {
  $wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | grep -i '^HKEY' | while read -r key; do
    $wine reg query "$key" 2>/dev/null | tr -d '\r' | awk -v want="$1" '
      $1 == "DisplayName" { $1 = ""; $2 = ""; sub(/^ +/, ""); name = $0 }
      $1 == want { $1 = ""; $2 = ""; sub(/^ +/, ""); value = $0 }
      END { if (name == "Murvo Desktop") print value }'
  done
}
# "DisplayName DisplayVersion" of every entry of the programs list named Murvo Desktop.
listed() {
  $wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | grep -i '^HKEY' | while read -r key; do
    $wine reg query "$key" 2>/dev/null | tr -d '\r' | awk '
      $1 == "DisplayName" { $1 = ""; $2 = ""; sub(/^ +/, ""); name = $0 }
      $1 == "DisplayVersion" { version = $3 }
      END { if (name == "Murvo Desktop") print name " " version }'
  done
}
same_programs() {
  for file in murvo-desktop-install.exe murvo-desktop-repair.exe murvo-desktop-gateway-check.exe; do
    cmp -s "$programs/$file" "$folder/$file" || return 1
  done
}
expected_run_value='"C:\Program Files\Murvo Desktop\murvo-desktop-repair.exe" --watch'

# Where Claude Desktop keeps the version directories of the user who signs in; the watcher
# finds them as the installer does, with nothing set.
profile="$WINEPREFIX/drive_c/users/$(id -un)"
versions="$profile/AppData/Roaming/Claude/claude-code"
rm -rf "$profile/AppData/Roaming/Claude"
unset MURVO_DESKTOP_VERSIONS
routed() { cmp -s "$programs/murvo-desktop-trampoline.exe" "$1/claude.exe" &&
  cmp -s "$programs/stand_in.exe" "$1/claude.vendor.exe"; }
await_routed() { for _ in $(seq 200); do routed "$1" && return 0; sleep 0.1; done; return 1; }
log="$profile/AppData/Local/Murvo/Desktop/repair.log"
rm -f "$log"

$wine msiexec /i "$old" /qn </dev/null >/dev/null 2>&1
check "an install of $old ends with 0" test $? -eq 0
check "the three programs are in C:\\Program Files\\Murvo Desktop, the same bytes" same_programs
check "the Run value starts the watcher: $expected_run_value" test "$(run_value)" = "$expected_run_value"
check "the programs list shows Murvo Desktop 0.9.0" test "$(listed)" = "Murvo Desktop 0.9.0"
check "its entry has the help and about links and the contact" test \
  "$(entry_value HelpLink)|$(entry_value URLInfoAbout)|$(entry_value Contact)" = \
  "https://it.corp.test/help?topic=murvo&lang=en|https://it.corp.test/murvo|Corp IT <it@corp.test>"
check "the installed programs carry the package's time" \
  all_at "$(dos_time $old_time)" $(stat -c %Y "$folder"/murvo-desktop-{install,repair,gateway-check}.exe)

# A user signs in: the Run value starts the watcher. Claude Desktop, started for the first
# time, makes its folder and unpacks a version directory into it.
sign_in
mkdir -p "$versions/2.1.300"
cp "$programs/stand_in.exe" "$versions/2.1.300/claude.exe"
check "the watcher started at sign-in routes the version directory of a folder made afterwards" \
  await_routed "$versions/2.1.300"

$wine msiexec /i "$new" /qn </dev/null >/dev/null 2>&1
status=$?
check "the package of $version over 0.9.0 ends with 0 while the watcher runs ($status)" test $status -eq 0
check "the programs list shows one entry, of $version" test "$(listed)" = "Murvo Desktop $version"
check "after the upgrade, the same bytes" same_programs
# The running watcher's program is staged for the next restart (the notes), so only the two
# that no one runs are looked at.
check "the two programs not in use dated as the last commit" \
  all_at "$(dos_time "$commit_time")" $(stat -c %Y "$folder"/murvo-desktop-{install,gateway-check}.exe)

$wine msiexec /i "$old" /qn </dev/null >/dev/null 2>&1
status=$?
check "an older package over a newer one is refused (1603, seen here as its low byte 67: $status)" test $status -eq 67
check "after the refused downgrade the programs list still shows $version" test "$(listed)" = "Murvo Desktop $version"

# The next sign-in starts the upgraded watcher; it routes what Claude Desktop unpacks.
sign_in
mkdir -p "$versions/2.1.351"
cp "$programs/stand_in.exe" "$versions/2.1.351/claude.exe"
check "the watcher routes a version directory unpacked while it runs" await_routed "$versions/2.1.351"
# The line is written right after the rename that routes the directory, so it is waited for.
# The prefix's user has no gateway.conf of the test's: the log says whether starts are routed.
await_log() { for _ in $(seq 100); do grep -Eq "$1" "$log" && return 0; sleep 0.1; done; return 1; }
check "its log says so" await_log "installed: .*2.1.351 \(not installed, now (un)?routed\)"

$wine msiexec /x "$new" /qn </dev/null >/dev/null 2>&1
status=$?
check "the removal ends with 0 while a watcher runs ($status)" test $status -eq 0
check "the Run value is gone" test -z "$(run_value)"
check "the programs list no longer shows it" test -z "$(listed)"
check "the trampolines put in version directories stay, routing on their own" routed "$versions/2.1.351"

if [ -e "$folder/murvo-desktop-repair.exe" ]; then
  echo "measured: the removal left the running watcher's program in Program Files (Wine's"
  echo "  installer schedules no removal at the next restart, as Windows' does)"
fi

# Without a watcher at work (signed out), a removal leaves nothing at all, not even what the
# removal above had to leave of the running program.
$server -k >/dev/null 2>&1
$server -w >/dev/null 2>&1
$server -p </dev/null >/dev/null 2>&1
$wine msiexec /i "$new" /qn </dev/null >/dev/null 2>&1
$wine msiexec /x "$new" /qn </dev/null >/dev/null 2>&1
check "installed and removed with no watcher running, nothing is left in Program Files" test ! -e "$folder"
check "nor the Run value" test -z "$(run_value)"
check "nor an entry in the programs list" test -z "$(listed)"

echo "msi: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
