#!/usr/bin/env python3
"""The scripts behind `make test`'s quiet build and `make bench`, on stand-in commands:
    quiet_build_and_bench_test.py ROOT"""

import pathlib
import subprocess
import sys
import tempfile

root = pathlib.Path(sys.argv[1]).resolve()
quiet_build = str(root / "scripts/quiet-build.sh")
bench = str(root / "scripts/bench.sh")
failures = []


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, result.stdout, result.stderr


def check(name, condition, output):
    if not condition:
        failures.append(f"{name}\n{output}")


with tempfile.TemporaryDirectory() as scratch:
    scratch = pathlib.Path(scratch)
    log = scratch / "build" / "progress.log"

    # A build that passes shows nothing of its progress, which stays in the log.
    status, out, err = run("bash", quiet_build, str(log), "sh", "-c", "echo '[1/2] compiling a.cpp'")
    check("a passing build: status 0, progress in the log only",
          status == 0 and "compiling" not in out + err and "compiling" in log.read_text(), out + err)

    # A build that fails shows its log from the first failed step, and the build's own status.
    steps = "echo '[1/3] compiling a.cpp'; echo 'FAILED: b.o'; echo 'b.cpp:3: error: x'; exit 3"
    status, out, err = run("bash", quiet_build, str(log), "sh", "-c", steps)
    check("a failing build: status 1, from its first failed step on, with the build's status",
          status == 1 and "compiling a.cpp" not in out and "FAILED: b.o" in out
          and "b.cpp:3: error: x" in out and "status 3" in err, out + err)

    # One that fails before naming a step (CMake, apt-get) shows the end of its log.
    status, out, err = run("bash", quiet_build, str(log), "sh", "-c", "echo 'E: no package'; exit 100")
    check("a build failing before any step: its last lines", status == 1 and "E: no package" in out,
          out + err)

    # A stand-in for make: each target prints its figures; "missing" ends without any.
    make = scratch / "make"
    make.write_text("#!/bin/sh\n"
                    "case $1 in\n"
                    "  first) echo 'ratio 2.40 (aim <= 2: MISSED)'; echo 'ratio 1.10 (aim <= 2: met)'; exit 1 ;;\n"
                    "  second) echo '[1/2] Building CXX object a.o'; echo 'ninja: no work to do.';"
                    " echo 'working set -660 KiB (target <= 1024 KiB: met)' ;;\n"
                    "  noisy) echo 'ratio 1.07 (95% CI 0.89 to 1.27, n=400)  aim <= 1.02: not shown' ;;\n"
                    "  missing) echo 'cmake: error' >&2; exit 2 ;;\n"
                    "esac\n")
    make.chmod(0o755)
    # The document the figures of every bench that finished are written into.
    doc = scratch / "DEVELOPING.md"
    doc.write_text("# Figures\n\n<!-- begin second: written by make bench -->\nold figures\n"
                   "<!-- end second -->\n<!-- end of make bench's figures -->\n")

    status, out, err = run("bash", bench, str(doc), str(make), "first", "second", "missing")
    check("every bench runs after one that missed", "== second" in out and "== missing" in out, out)
    check("the missed figure and the bench that did not finish are listed at the end, status 1",
          status == 1 and out.index("== summary") < out.index("first: ratio 2.40 (aim <= 2: MISSED)")
          and "missing: did not finish (status 2)" in out and "first: did not finish" not in out
          and "ratio 1.10" not in out.split("== summary")[1],
          out)

    text = doc.read_text()
    check("each bench that finished has its figures in its block, a new one before the end; "
          "one that did not finish has none",
          "old figures" not in text and "working set -660 KiB (target <= 1024 KiB: met)" in text
          and text.index("<!-- begin first: written by make bench -->") < text.index("ratio 2.40")
          < text.index("<!-- end first -->") < text.index("<!-- end of make bench's figures -->")
          and "missing" not in text and "cmake: error" not in text
          and "Building CXX" not in text and "ninja:" not in text, text)

    status, out, err = run("bash", bench, str(doc), str(make), "second")
    check("benches that all met: status 0", status == 0 and "no figure MISSED" in out, out)

    # A figure whose interval holds its aim is listed as such, and fails nothing.
    status, out, err = run("bash", bench, str(doc), str(make), "second", "noisy")
    check("a figure not shown either way: listed after the summary line, status 0",
          status == 0 and "noisy: ratio 1.07 (95% CI 0.89 to 1.27, n=400)  aim <= 1.02: not shown"
          in out.split("== summary")[1] and "1 figure(s) not shown" in out, out)

for failure in failures:
    print(failure)
print(f"quiet build and bench: {'failed' if failures else 'each case as expected'}")
sys.exit(1 if failures else 0)
