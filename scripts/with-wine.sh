#!/usr/bin/env bash
# Runs a command with one warm wineserver for its whole duration:
#   scripts/with-wine.sh BUILD_DIR command...
# Without a warm server each Windows process start costs most of a second.
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
shift
source "$(dirname "$0")/wine-env.sh"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating the Wine prefix in $WINEPREFIX"
  /usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1 || true
  /usr/lib/wine/wineserver -w || true
fi

/usr/lib/wine/wineserver -f -p </dev/null >/dev/null 2>&1 &
server=$!
stop_server() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  wait "$server" 2>/dev/null || true
}
trap stop_server EXIT
# Start Wine's own services now, detached from any pipe the command will capture.
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1 || true

"$@"
