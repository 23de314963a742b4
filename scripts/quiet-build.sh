#!/usr/bin/env bash
# Runs a build with its progress in a log, so that what follows it (the tests, the demo) is
# what shows. When the build fails, it shows the log from the first failed step on (all of
# its end when no step is named, as when CMake or apt-get fails) and the log's path.
#   scripts/quiet-build.sh LOG COMMAND [ARG ...]
set -uo pipefail
log=$1
shift
mkdir -p "$(dirname "$log")"
echo "building... (progress in $log)"
status=0
"$@" >"$log" 2>&1 || status=$?
[ "$status" -eq 0 ] && exit 0
# Ninja names each failed step "FAILED: ..." before the compiler's own lines.
if grep -q '^FAILED: ' "$log"; then
  sed -n '/^FAILED: /,$p' "$log" | head -n 200
else
  tail -n 40 "$log"
fi
echo "the build failed (status $status); all of its progress is in $log" >&2
exit 1
