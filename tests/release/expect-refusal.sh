#!/usr/bin/env bash
# Passes when the release check refuses a binary for the expected reason:
#   expect-refusal.sh 'FAIL line pattern' release-check command...
# The check must exit 1 and print a FAIL line matching the pattern (an extended regular
# expression); anything else, a pass included, is a failure of this test.
set -uo pipefail
pattern=$1
shift
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 1 ]; then
  echo "expected the release check to refuse (status 1), got status $status" >&2
  exit 1
fi
if ! grep -Eq "^release-check: FAIL $pattern" <<<"$output"; then
  echo "expected a line 'release-check: FAIL $pattern'" >&2
  exit 1
fi
