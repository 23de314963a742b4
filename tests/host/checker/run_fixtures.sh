#!/usr/bin/env bash
# Runs the checker program on each fixture, from the fixtures' folder as an administrator
# would, and compares both forms of its report and its exit status with what is expected.
set -u
checker=$1
cd "$2" || exit 1
# The reports name the headers a run inherits; the fixtures' are those of a bare environment.
unset ANTHROPIC_CUSTOM_HEADERS
failed=0
for conf in *.conf; do
  name=${conf%.conf}
  expected=$(sed -n 's/^status: //p' "$name.out")
  "$checker" "$conf" | cmp -s - "$name.out" || { echo "text report differs: $name"; failed=1; }
  "$checker" --json "$conf" | cmp -s - "$name.json" || { echo "JSON report differs: $name"; failed=1; }
  "$checker" "$conf" >/dev/null
  status=$?
  [ "$status" = "$expected" ] || { echo "$name: status $status, expected $expected"; failed=1; }
  # The same file on standard input is judged the same.
  "$checker" --quiet - <"$conf"
  status=$?
  [ "$status" = "$expected" ] || { echo "$name on standard input: status $status"; failed=1; }
done

# A report that cannot be written ends with 74 and says why on standard error: a full disk,
# and a standard output that is closed.
for form in "" --json; do
  errors=$("$checker" $form routed.conf 2>&1 >/dev/full)
  status=$?
  [ "$status" = 74 ] || { echo "$form >/dev/full: status $status, expected 74"; failed=1; }
  case $errors in
    *"could not write the report: write: No space left on device"*) ;;
    *) echo "$form >/dev/full: standard error says: $errors"; failed=1 ;;
  esac
  errors=$("$checker" $form routed.conf 2>&1 >&-)
  status=$?
  [ "$status" = 74 ] || { echo "$form with standard output closed: status $status"; failed=1; }
  case $errors in
    *"could not write the report: write: "*) ;;
    *) echo "$form with standard output closed: standard error says: $errors"; failed=1 ;;
  esac
done
# A standard output whose reader has gone is a report that could not be written: 74 and the
# reason, not death by SIGPIPE. The pipe's reading end is closed before the checker starts.
for form in "" --json; do
  status=$(python3 -c '
import os, subprocess, sys
read, write = os.pipe()
os.close(read)
done = subprocess.run(sys.argv[1:], stdout=write, stderr=subprocess.PIPE)
print(done.returncode, done.stderr.decode(errors="replace").strip())
' "$checker" $form routed.conf)
  case $status in
    "74 "*"could not write the report: write: Broken pipe"*) ;;
    *) echo "$form into a closed pipe: $status"; failed=1 ;;
  esac
done
exit $failed
