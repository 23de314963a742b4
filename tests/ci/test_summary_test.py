#!/usr/bin/env python3
"""make test's summary on small logs: quiet on what passed, every skip with its reason, every
failing test's whole output, and a run that ended early counted as a failure.
    test_summary_test.py ROOT"""

import pathlib
import subprocess
import sys
import tempfile

root = pathlib.Path(sys.argv[1]).resolve()
summary = str(root / "scripts/test-summary.py")
failures = []


def check(name, condition, output):
    if not condition:
        failures.append(f"{name}\n{output}")


def ctest_console(results):
    """ctest's console lines for [(name, "Passed" | "***Failed" | "***Skipped")]."""
    lines = [f"    Start {i}: {name}" for i, (name, _) in enumerate(results, 1)]
    lines += [f"{i}/{len(results)} Test #{i}: {name} ....   {word}    0.01 sec"
              for i, (name, word) in enumerate(results, 1)]
    failed = sum(word != "Passed" and "Skipped" not in word for _, word in results)
    lines.append(f"50% tests passed, {failed} tests failed out of {len(results)}")
    return "\n".join(lines) + "\n"


def ctest_outputs(outputs):
    """ctest's LastTest.log for [(name, [output lines])]."""
    text = ""
    for i, (name, lines) in enumerate(outputs, 1):
        text += (f"{i}/{len(outputs)} Testing: {name}\n{i}/{len(outputs)} Test: {name}\n"
                 f"Command: \"/bin/{name}\"\nOutput:\n" + "-" * 58 + "\n"
                 + "".join(line + "\n" for line in lines) + "<end of output>\nTest time =   0.01 sec\n")
    return text


def run(logs):
    result = subprocess.run([sys.executable, summary, "total", str(logs)],
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


with tempfile.TemporaryDirectory() as scratch:
    logs = pathlib.Path(scratch)
    host = [("Parse.Good", "Passed"), ("Parse.Bad", "***Failed"), ("npm_bin", "***Skipped")]
    (logs / "host.log").write_text(ctest_console(host))
    (logs / "host-outputs.log").write_text(ctest_outputs([
        ("Parse.Good", ["[ RUN      ] Parse.Good", "quiet words of a passing test",
                        "[       OK ] Parse.Good (0 ms)"]),
        ("Parse.Bad", ["[ RUN      ] Parse.Bad", "parse_test.cpp:12: Failure",
                       "Expected: 3", "  Actual: 4", "[  FAILED  ] Parse.Bad (0 ms)"]),
        ("npm_bin", ["node is not installed here"]),
    ]))
    windows = [("Links.Symlink", "***Skipped"), ("Console.CtrlC", "Passed")]
    (logs / "windows.log").write_text(ctest_console(windows))
    (logs / "windows-outputs.log").write_text(ctest_outputs([
        ("Links.Symlink", ["[ RUN      ] Links.Symlink", "links_test.cpp:53: Skipped",
                           "the system made no link", "[  SKIPPED ] Links.Symlink (1 ms)"]),
        ("Console.CtrlC", ["[ RUN      ] Console.CtrlC", "[       OK ] Console.CtrlC (9 ms)"]),
    ]))
    bundle = ("[ RUN      ] Links.Symlink\nlinks_test.cpp:53: Skipped\nthe system made no link\n"
              "[  SKIPPED ] Links.Symlink (1 ms)\n[ RUN      ] Console.CtrlC\n"
              "console_test.cpp:80: Failure\nthe child ended with 0x0\n"
              "[  FAILED  ] Console.CtrlC (12 ms)\n1 passed, 1 failed, 1 skipped\n")
    (logs / "bundle.log").write_text(bundle)

    status, out = run(logs)
    check("a failure in the host tests and one only in the bundle: status 1, the total counts each once",
          status == 1 and "tests: 1 passed, 2 failed, 2 skipped" in out, out)
    check("the failing host test's whole output, and nothing of a passing test's",
          "---- failed: Parse.Bad, in the host tests under ctest; its whole output:" in out
          and "Expected: 3\n  Actual: 4" in out and "quiet words" not in out, out)
    check("the bundle's failure with its output; its ctest run, which passed, not shown",
          "---- failed: Console.CtrlC, in the test bundle; its whole output:" in out
          and "the child ended with 0x0" in out
          and "Console.CtrlC, in the windows tests under ctest" not in out, out)
    check("each skip with its reason: GoogleTest's message, or the last line a test printed",
          "  Links.Symlink: the system made no link" in out
          and "  npm_bin: node is not installed here" in out, out)

    # The bundle stopped before its last line: a failure, though no test failed.
    (logs / "bundle.log").write_text(bundle.replace("[  FAILED  ] Console.CtrlC (12 ms)\n1 passed, 1 failed, 1 skipped\n", ""))
    (logs / "host.log").write_text(ctest_console([("Parse.Good", "Passed")]))
    status, out = run(logs)
    check("a bundle without its summary: status 1, and said where its output is",
          status == 1 and "the test bundle printed no summary" in out and "bundle.log" in out, out)

    (logs / "bundle.log").write_text("[ RUN      ] Console.CtrlC\n[       OK ] Console.CtrlC (9 ms)\n"
                                     "[ RUN      ] Links.Symlink\n[       OK ] Links.Symlink (1 ms)\n"
                                     "2 passed, 0 failed, 0 skipped\n")
    (logs / "windows.log").write_text(ctest_console([("Links.Symlink", "Passed"), ("Console.CtrlC", "Passed")]))
    status, out = run(logs)
    check("everything passed: status 0, the total alone",
          status == 0 and out.splitlines()[0].startswith("tests: 3 passed, 0 failed, 0 skipped"), out)

    counted = subprocess.run([sys.executable, summary, "counts", "ctest", str(logs / "host.log"), "7"],
                             capture_output=True, text=True)
    check("one run's line: its counts and its time", counted.returncode == 0
          and counted.stdout == "1 passed, 0 failed, 0 skipped (7 s)\n", counted.stdout)

for failure in failures:
    print(failure)
print(f"test summary: {'failed' if failures else 'each case as expected'}")
sys.exit(1 if failures else 0)
