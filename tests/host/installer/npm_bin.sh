#!/usr/bin/env bash
# The bin of the npm package on a system that is not Windows: one line that says it runs on
# Windows only, status 69, and nothing started. Skipped (77) where Node is not installed.
#   npm_bin.sh BIN_JS
set -uo pipefail
command -v node >/dev/null || { echo "node is not installed"; exit 77; }
errors=$(node "$1" install 'C:\versions' 2>&1 >/dev/null)
status=$?
expected="murvo-claude: this installer puts the Murvo Desktop trampoline into Claude Desktop on Windows and runs on Windows only (this system is $(node -p process.platform))"
[ "$status" -eq 69 ] || { echo "status $status, not 69"; exit 1; }
[ "$errors" = "$expected" ] || { echo "standard error: $errors"; exit 1; }
echo "ok: $errors"
