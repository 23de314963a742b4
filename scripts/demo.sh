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
  cp "$build/tests/windows/stand_in/stand_in.exe" "$version/claude.vendor.exe"
  echo "demo version directory: $version"
  ls -l "$version" | sed 1d | sed 's/^/  /'
  exec "$here/with-wine.sh" "$build" bash "$0" --under-wine "$demo"
fi

demo=$2
version="$demo/claude-2.0.5"
windows() { echo "Z:${1//\//\\}"; } # the Windows name of a Unix path, on Wine's drive Z:

# The variables the trampoline reads or prepares for Claude Code.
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
  local status=0
  env STAND_IN_RECORD="$(windows "$record")" "${vars[@]}" \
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

rm "$version/claude.vendor.exe"
demo_run "the real executable is missing" -- --version
