#!/usr/bin/env python3
"""Reads the logs of one `make test`: the host tests and the Windows tests under ctest, and the
Windows test bundle, which runs the same Windows tests again as a Windows machine would.

    scripts/test-summary.py counts ctest|bundle LOG SECONDS
        one run's counts on one line: "N passed, M failed, K skipped (S s)"
    scripts/test-summary.py total LOG_DIR
        every skip with its reason, every failing test's whole output, and the total

LOG_DIR holds host.log and windows.log (ctest's console), host-outputs.log and
windows-outputs.log (ctest's LastTest.log: every test's whole output) and bundle.log. Each test
is counted once: a test that ran under ctest and in the bundle passed only when it passed in
both, and failed when it failed in either. A skip (what only Windows can show) is counted
apart, never as a pass, and listed once with the reason the test gave.
"""
import pathlib
import re
import sys

CTEST = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(?:\*\*\*)?(Passed|Skipped|Failed|Not Run|Timeout|Exception)?")
CTEST_SUMMARY = re.compile(r"tests passed, \d+ tests? failed out of \d+")
TESTING = re.compile(r"^\d+/\d+ Testing: (\S+)$")
GTEST_RUN = re.compile(r"^\[ RUN      \] (\S+)$")
GTEST = re.compile(r"^\[\s+(OK|FAILED|SKIPPED)\s+\] (\S+) \(\d+ ms\)$")
BUNDLE_SUMMARY = re.compile(r"^(\d+) passed, (\d+) failed, (\d+) skipped$")
SKIP_AT = re.compile(r"^.*:\d+: Skipped$")
RANK = {"passed": 0, "skipped": 1, "failed": 2}


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\r\n").rstrip("\r") for line in f]
    except FileNotFoundError:
        return []


def ctest_outcomes(lines):
    """{name: "passed" | "skipped" | "failed"} of one ctest run, or None without its summary."""
    outcomes = {}
    for line in lines:
        match = CTEST.match(line)
        if match:
            word = match.group(2) or "Failed"
            outcomes[match.group(1)] = {"Passed": "passed", "Skipped": "skipped"}.get(word, "failed")
    return outcomes if any(CTEST_SUMMARY.search(line) for line in lines) else None


def ctest_outputs(lines):
    """{name: [lines]}: each test's whole output, as ctest's LastTest.log keeps it."""
    outputs, name, taken = {}, None, None
    for line in lines:
        if taken is not None:
            if line == "<end of output>":
                outputs[name], taken = taken, None
            else:
                taken.append(line)
            continue
        match = TESTING.match(line)
        if match:
            name = match.group(1)
        elif line == "Output:" and name is not None:
            taken = []
    # The line of dashes ctest puts under "Output:".
    return {name: lines[1:] if lines and set(lines[0]) == {"-"} else lines
            for name, lines in outputs.items()}


def bundle_outcomes(lines):
    """The bundle's {name: outcome}, {name: [its lines]}, and whether it printed its last line."""
    outcomes, outputs, current = {}, {}, None
    for line in lines:
        match = GTEST_RUN.match(line)
        if match:
            current = outputs.setdefault(match.group(1), [])
            continue
        if current is not None:
            current.append(line)
        match = GTEST.match(line)
        if match:
            word, name = match.groups()
            outcomes[name] = {"OK": "passed", "SKIPPED": "skipped"}.get(word, "failed")
            current = None
    closed = any(BUNDLE_SUMMARY.match(line) for line in lines)
    return outcomes, outputs, closed


def skip_reason(output):
    """What a skipped test said: GoogleTest's message after "file:line: Skipped", else the
    last line it printed (a test skipped by its exit status)."""
    for number, line in enumerate(output):
        if SKIP_AT.match(line):
            reason = []
            for text in output[number + 1:]:
                if GTEST.match(text):
                    break
                reason.append(text.strip())
            return " ".join(part for part in reason if part) or "(no reason printed)"
    shown = [line.strip() for line in output if line.strip() and not line.startswith("[")]
    return shown[-1] if shown else "(no reason printed)"


def counts(outcomes):
    values = list((outcomes or {}).values())
    return tuple(values.count(kind) for kind in ("passed", "failed", "skipped"))


def counts_line(kind, log, seconds):
    lines = read(log)
    if kind == "ctest":
        outcomes = ctest_outcomes(lines)
        closed = outcomes is not None
    else:
        outcomes, _, closed = bundle_outcomes(lines)
    passed, failed, skipped = counts(outcomes)
    end = "" if closed else f"; it ended without its summary (its output: {log})"
    print(f"{passed} passed, {failed} failed, {skipped} skipped ({seconds} s){end}")
    return 0 if closed and not failed else 1


def total(logs):
    logs = pathlib.Path(logs)
    runs = {}  # part: (outcomes or None, {name: output}, log)
    for part in ("host", "windows"):
        runs[part] = (ctest_outcomes(read(logs / f"{part}.log")),
                      ctest_outputs(read(logs / f"{part}-outputs.log")), logs / f"{part}.log")
    bundle, bundle_output, bundle_closed = bundle_outcomes(read(logs / "bundle.log"))
    problems = [f"the {part} tests printed no summary (their output: {log})"
                for part, (outcomes, _, log) in runs.items() if outcomes is None]
    if not bundle_closed:
        problems.append(f"the test bundle printed no summary (its output: {logs / 'bundle.log'})")

    # Each run of each test: (part, name) -> {"ctest" or "bundle": (outcome, output)}.
    ran = {}
    for part, (outcomes, output, log) in runs.items():
        for name, outcome in (outcomes or {}).items():
            kept = output.get(name, [f"(ctest kept no output of it; see {log})"])
            ran.setdefault((part, name), {})["ctest"] = (outcome, kept)
    for name, outcome in bundle.items():
        ran.setdefault(("windows", name), {})["bundle"] = (outcome, bundle_output.get(name, []))
    # The worse of a test's two runs stands: a failure over a skip, a skip over a pass.
    merged = {key: max((outcome for outcome, _ in each.values()), key=RANK.get)
              for key, each in ran.items()}

    skipped = sorted(key for key, outcome in merged.items() if outcome == "skipped")
    if skipped:
        print("skipped, each with its reason:")
        for key in skipped:
            # The bundle's words where it ran the test, as a Windows machine runs it.
            _, said = ran[key].get("bundle") or ran[key]["ctest"]
            print(f"  {key[1]}: {skip_reason(said)}")
    failed = sorted(key for key, outcome in merged.items() if outcome == "failed")
    for key in failed:
        for where, (outcome, said) in sorted(ran[key].items()):
            if outcome != "failed":
                continue
            run = f"the {key[0]} tests under ctest" if where == "ctest" else "the test bundle"
            print(f"---- failed: {key[1]}, in {run}; its whole output:")
            print("\n".join(said) if said else "(it printed nothing)")
    for problem in problems:
        print(f"error: {problem}", file=sys.stderr)
    values = list(merged.values())
    failures = values.count("failed") + len(problems)
    print(f"tests: {values.count('passed')} passed, {failures} failed, {values.count('skipped')} skipped"
          f" (every test's output: {logs}/)")
    return 1 if failures else 0


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "counts" and sys.argv[2] in ("ctest", "bundle"):
        return counts_line(sys.argv[2], sys.argv[3], sys.argv[4])
    if len(sys.argv) == 3 and sys.argv[1] == "total":
        return total(sys.argv[2])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
