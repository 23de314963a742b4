#!/usr/bin/env bash
# Runs the real Windows build of Claude Code behind the release trampoline under Wine, with a
# recording gateway on 127.0.0.1, and shows (demo) or checks (test) what reached it. The
# trampoline is put in place by the installer over Claude Code as it was unpacked, and taken
# out again at the end, which must give back Claude Code byte for byte.
#   scripts/real-client.sh demo|test BCRYPTPRIMITIVES_DLL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
real="$root/build/real" # its wineprefix stays apart from the tests' one

if [ "${1:-}" != "--under-wine" ]; then
  mode=$1
  dll=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  mkdir -p "$real"
  work=$(mktemp -d "$real/run.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  version="$work/claude-2.1.351"
  mkdir -p "$version"
  "$here/fetch-real-claude.sh" "$version/claude.exe"
  sha256sum <"$version/claude.exe" >"$work/claude-code.sha256"
  cp "$root/dist/murvo-desktop-install.exe" "$work/murvo-desktop-install.exe"
  cp "$dll" "$version/bcryptprimitives.dll"
  echo "temporary version directory: $version"
  ls -l "$version" | sed 1d | sed 's/^/  /'
  "$here/with-wine.sh" "$real" bash "$0" --under-wine "$mode" "$work"
  exit
fi

mode=$2 work=$3
version="$work/claude-2.1.351"
windows() { echo "Z:${1//\//\\}"; } # the Windows name of a Unix path, on Wine's drive Z:

# A dummy credential: Claude Code sends it to the gateway, and it must show up nowhere.
api_key="sk-ant-dummy-$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')"

python3 "$root/tests/real/recording_gateway.py" --port-file "$work/gateway.port" \
  --record "$work/gateway.jsonl" --lifetime 600 &
gateway=$!
trap 'kill "$gateway" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -f "$work/gateway.port" ] && break
  sleep 0.1
done
[ -f "$work/gateway.port" ] || { echo "error: the recording gateway did not start" >&2; exit 1; }
port=$(cat "$work/gateway.port")

# real_run NAME CONF_TEXT [NAME=VALUE ...]: one run of `claude.exe --print "say pong"` with
# that gateway.conf, in a private Claude Code configuration and an environment that holds
# nothing from the caller's shell that Claude Code or the trampoline would read.
real_run() {
  local name=$1 conf=$2
  shift 2
  local dir="$work/$name"
  mkdir -p "$dir/config"
  printf '%s\n' "$conf" >"$dir/gateway.conf"
  printf '%s\n' "$@" ANTHROPIC_API_KEY=*** >"$dir/vars"
  wc -l <"$work/gateway.jsonl" >"$dir/requests-before"
  local status=0
  env -i PATH="$PATH" HOME="$HOME" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    WINEPREFIX="$WINEPREFIX" WINEDEBUG="$WINEDEBUG" WINEDLLOVERRIDES="$WINEDLLOVERRIDES" \
    DISABLE_AUTOUPDATER=1 CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1 DISABLE_TELEMETRY=1 \
    CLAUDE_CODE_MAX_RETRIES=0 CLAUDE_CONFIG_DIR="$(windows "$dir/config")" \
    ANTHROPIC_API_KEY="$api_key" MURVO_DESKTOP_CONF="$(windows "$dir/gateway.conf")" \
    CLAUDE_DESKTOP_ENV_DIAGNOSTICS=1 "$@" \
    timeout 180 /usr/lib/wine/wine64 "$version/claude.exe" --print "say pong" \
    </dev/null >"$dir/stdout" 2>"$dir/stderr" || status=$?
  echo "$status" >"$dir/status"
  wc -l <"$work/gateway.jsonl" >"$dir/requests-after"
}

# install_run NAME ARGUMENTS...: one run of the installer, its output kept under NAME.
install_run() {
  local name=$1
  shift
  local status=0
  timeout 120 /usr/lib/wine/wine64 "$work/murvo-desktop-install.exe" "$@" \
    </dev/null >"$work/$name.out" 2>"$work/$name.err" || status=$?
  echo "$status" >"$work/$name.status"
}
install_run install install "$(windows "$version")"
install_run status status "$(windows "$version")"

real_run routed "# the recording gateway, one configured header, and a credential line it refuses
base_url = http://127.0.0.1:$port
header = X-Murvo-Team: desktop-demo
header = Authorization: Bearer never-from-this-file" \
  ANTHROPIC_CUSTOM_HEADERS="X-Inherited-Trace: kept-from-the-parent"

real_run closed "# plain http off this machine is no valid gateway, and the policy is closed
base_url = http://gateway.example:$port
failure_policy = closed" \
  ANTHROPIC_CUSTOM_HEADERS="X-Inherited-Trace: kept-from-the-parent"

install_run uninstall uninstall "$(windows "$version")"
sha256sum <"$version/claude.exe" >"$work/uninstalled.sha256"
[ -e "$version/claude.vendor.exe" ] && echo present >"$work/vendor-after-uninstall"

REAL_API_KEY="$api_key" python3 "$root/tests/real/report.py" "$mode" "$work"
