#!/usr/bin/env bash
# Runs the checker program on each fixture, from the fixtures' folder as an administrator
# would, and compares both forms of its report and its exit status with what is expected.
set -u
checker=$1
cd "$2" || exit 1
failed=0
for conf in *.conf; do
  name=${conf%.conf}
  expected=$(sed -n 's/^status: //p' "$name.out")
  "$checker" "$conf" | cmp -s - "$name.out" || { echo "text report differs: $name"; failed=1; }
  "$checker" --json "$conf" | cmp -s - "$name.json" || { echo "JSON report differs: $name"; failed=1; }
  "$checker" "$conf" >/dev/null
  status=$?
  [ "$status" = "$expected" ] || { echo "$name: status $status, expected $expected"; failed=1; }
done
exit $failed
