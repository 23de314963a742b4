#!/usr/bin/env bash
# Shows the trampoline at work: a demo version directory with the release program as
# claude.exe beside the recording stand-in as claude.vendor.exe, a few runs under Wine,
# and for each what the child received.
#   scripts/demo.sh WINDOWS_BUILD_DIR
# To show another run, add a demo_run line at the bottom.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

if [ "${1:-}" != "--under-wine" ]; then
  build=$(cd "$1" && pwd)
  demo="$root/build/demo"
  version="$demo/claude-2.0.5"
  rm -rf "$demo"
  mkdir -p "$version"
  cp "$root/dist/murvo-desktop-trampoline.exe" "$version/claude.exe"
  cp "$build/windows-tests/stand_in.exe" "$version/claude.vendor.exe"
  echo "demo version directory: $version"
  ls -l "$version" | sed 1d | sed 's/^/  /'
  exec "$here/with-wine.sh" "$build" bash "$0" --under-wine "$demo"
fi

demo=$2
version="$demo/claude-2.0.5"
windows() { echo "Z:${1//\//\\}"; } # the Windows name of a Unix path, on Wine's drive Z:
unix() { local path=${1#Z:}; echo "${path//\\//}"; } # and back

# Every variable the trampoline reads or prepares, as the program names them.
mapfile -t variables < <(sed -n 's/^ *X([A-Za-z0-9]*, "\([A-Z0-9_]*\)").*/\1/p' "$root/src/config/variables.h")
# Those the record shows.
watched=(ANTHROPIC_BASE_URL ANTHROPIC_CUSTOM_HEADERS _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL
  ENABLE_TOOL_SEARCH CLAUDE_DESKTOP_ENV_DIAGNOSTICS MURVO_DESKTOP_CONF)

# Prints the stand-in's record: its arguments, the watched variables, its standard handles.
show_record() {
  python3 - "$1" "${watched[@]}" <<'PY'
import re, sys
def unescape(text):
    return re.sub(r"\\u([0-9A-F]{4})", lambda m: chr(int(m.group(1), 16)), text)
items = {}
for line in open(sys.argv[1], encoding="ascii"):
    key, _, value = line.rstrip("\n").partition(" ")
    items.setdefault(key, []).append(unescape(value))
def shown(text):  # exact, in brackets, with control characters made visible
    return "[" + "".join(c if c.isprintable() else "\\x%02x" % ord(c) for c in text) + "]"
print("  the child received (each value in brackets):")
print("    command line:  %s" % items["commandline"][0])
for i, arg in enumerate(items.get("arg", [])):
    print("    argument %d:    %s" % (i, shown(arg)))
env = {}
for entry in items.get("env", []):
    name, _, value = entry[1:].partition("=")
    env[(entry[0] + name).upper()] = value
for name in sys.argv[2:]:
    value = env.get(name.upper())
    print("    %-42s %s" % (name + ":", "(unset)" if value is None else shown(value)))
print("    standard handles: in %s, out %s, err %s"
      % (items["stdin"][0], items["stdout"][0], items["stderr"][0]))
PY
}

# Prints the gateway.conf that MURVO_DESKTOP_CONF names among these NAME=VALUE words, if
# there is one.
show_config() {
  local var file
  for var in "$@"; do
    [ "${var%%=*}" = MURVO_DESKTOP_CONF ] || continue
    file=$(unix "${var#*=}")
    [ -f "$file" ] || continue
    echo "  gateway.conf:"
    sed 's/^/    | /' "$file"
  done
}

# demo_run TITLE [NAME=VALUE ...] -- [ARGUMENT ...]: one run of the trampoline, with these
# variables added to its environment and these arguments after argument 0.
demo_run() {
  local title=$1
  shift
  local vars=()
  while [ "$1" != "--" ]; do
    vars+=("$1")
    shift
  done
  shift
  local record="$demo/record.txt" errors="$demo/stderr.txt"
  rm -f "$record"
  echo
  echo "== $title"
  printf '  claude.exe'
  printf ' %q' "$@"
  echo
  [ ${#vars[@]} -eq 0 ] || printf '  with %s\n' "${vars[@]}"
  show_config "${vars[@]}"
  local status=0
  # Only what the run names: nothing the trampoline reads comes from the caller's shell.
  local unset=()
  for name in "${variables[@]}"; do
    unset+=(-u "$name")
  done
  env "${unset[@]}" STAND_IN_RECORD="$(windows "$record")" "${vars[@]}" \
    /usr/lib/wine/wine64 "$version/claude.exe" "$@" </dev/null 2>"$errors" || status=$?
  echo "  the trampoline's standard error:"
  if [ -s "$errors" ]; then sed 's/^/    /' "$errors"; else echo "    (nothing)"; fi
  if [ -f "$record" ]; then show_record "$record"; else echo "  the child was not started"; fi
  echo "  exit status: $status (seen from Linux, which keeps only the low 8 bits)"
}

demo_run "an unrouted run: no gateway.conf, the environment passes unchanged" \
  MURVO_DESKTOP_CONF="$(windows "$demo/gateway.conf")" \
  ANTHROPIC_CUSTOM_HEADERS="X-Team: demo" _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL=1 \
  STAND_IN_EXIT=3 -- \
  alpha "beta gamma" "" 'say "hi"' 'C:\Program Files\' Zoë

# A commented sample configuration: a gateway on this machine, a header, an allow-listed
# setting, and one line the trampoline refuses.
routed_conf="$demo/routed/gateway.conf"
mkdir -p "$(dirname "$routed_conf")"
cat >"$routed_conf" <<'CONF'
# The gateway every request goes through: https anywhere, plain http only to this machine.
base_url = http://127.0.0.1:8787/v1
# An extra request header on every request.
header = X-Team: demo
# A setting from the allow-list, handed to Claude Code.
env = ENABLE_TOOL_SEARCH=true
# Refused: credentials never come from this file.
header = Authorization: Bearer not-from-here
CONF
demo_run "a routed run: the gateway, the merged headers, the allow-listed setting" \
  MURVO_DESKTOP_CONF="$(windows "$routed_conf")" CLAUDE_DESKTOP_ENV_DIAGNOSTICS=1 \
  ANTHROPIC_CUSTOM_HEADERS="X-Inherited: kept" _CLAUDE_CODE_ASSUME_FIRST_PARTY_BASE_URL=1 \
  CLAUDE_CODE_OAUTH_TOKEN=demo-token-only-its-length-is-shown -- \
  --print "hello"

closed_conf="$demo/closed/gateway.conf"
mkdir -p "$(dirname "$closed_conf")"
cat >"$closed_conf" <<'CONF'
# No gateway, and a policy that refuses to start without one.
failure_policy = closed
CONF
demo_run "a refused run: a closed failure policy without a gateway" \
  MURVO_DESKTOP_CONF="$(windows "$closed_conf")" CLAUDE_DESKTOP_ENV_DIAGNOSTICS=1 -- \
  --print "hello"

rm "$version/claude.vendor.exe"
demo_run "the real executable is missing" -- --version
