#!/usr/bin/env python3
"""Adds up the logs of one `make test`: the host tests, the Windows tests under ctest, and the
Windows test bundle, which runs the same Windows tests again as a Windows machine would.

    scripts/test-summary.py HOST_LOG WINDOWS_LOG BUNDLE_LOG

Each test is counted once: a test that ran under ctest and in the bundle passed only when it
passed in both, and failed when it failed in either. A skip (what only Windows can show) is
counted apart, never as a pass, and listed once with the reason the test gave.
"""
import re
import sys

CTEST = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(?:\*\*\*)?(Passed|Skipped|Failed|Not Run|Timeout|Exception)?")
GTEST = re.compile(r"^\[\s+(OK|FAILED|SKIPPED)\s+\] (\S+) \(\d+ ms\)$")
BUNDLE_SUMMARY = re.compile(r"^(\d+) passed, (\d+) failed, (\d+) skipped$")
SKIP_AT = re.compile(r"^.*:\d+: Skipped$")


def ctest_outcomes(lines):
    """{name: "passed" | "skipped" | "failed"} of one ctest run, or None without its summary."""
    outcomes = {}
    for line in lines:
        match = CTEST.match(line)
        if match:
            word = match.group(2) or "Failed"
            outcomes[match.group(1)] = {"Passed": "passed", "Skipped": "skipped"}.get(word, "failed")
    summary = any("tests passed," in line and "failed out of" in line for line in lines)
    return outcomes if summary else None


def bundle_outcomes(lines):
    """The bundle's {name: outcome}, each skip's reason, and whether it printed its last line."""
    outcomes, reasons, reason = {}, {}, None
    for line in lines:
        if SKIP_AT.match(line):
            reason = []
            continue
        match = GTEST.match(line)
        if match:
            word, name = match.groups()
            outcomes[name] = {"OK": "passed", "SKIPPED": "skipped"}.get(word, "failed")
            if word == "SKIPPED" and reason is not None:
                reasons[name] = " ".join(part.strip() for part in reason if part.strip())
            reason = None
        elif reason is not None:
            reason.append(line)
    closed = any(BUNDLE_SUMMARY.match(line) for line in lines)
    return outcomes, reasons, closed


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\r\n").rstrip("\r") for line in f]


def main():
    host_log, windows_log, bundle_log = sys.argv[1:4]
    problems = []
    host = ctest_outcomes(read(host_log))
    windows = ctest_outcomes(read(windows_log))
    bundle, reasons, bundle_closed = bundle_outcomes(read(bundle_log))
    for part, outcomes in (("host", host), ("Windows", windows)):
        if outcomes is None:
            problems.append(f"the {part} tests printed no summary")
    if not bundle_closed:
        problems.append("the test bundle printed no summary")

    def counts(outcomes):
        values = list((outcomes or {}).values())
        return tuple(values.count(kind) for kind in ("passed", "failed", "skipped"))

    for part, outcomes in (("host tests", host), ("Windows tests under ctest", windows),
                           ("Windows test bundle", bundle)):
        print("%s: %d passed, %d failed, %d skipped" % ((part,) + counts(outcomes)))

    # The worse of a test's two runs stands: a failure over a skip, a skip over a pass.
    rank = {"passed": 0, "skipped": 1, "failed": 2}
    merged = {("host", name): outcome for name, outcome in (host or {}).items()}
    for name, outcome in list((windows or {}).items()) + list(bundle.items()):
        earlier = merged.get(("windows", name), "passed")
        merged[("windows", name)] = max(earlier, outcome, key=rank.get)
    skipped = sorted(name for (part, name), outcome in merged.items() if outcome == "skipped")
    if skipped:
        print("skipped, each with its reason:")
        for name in skipped:
            print(f"  {name}: {reasons.get(name, '(no reason printed)')}")
    failed = sorted(name for (part, name), outcome in merged.items() if outcome == "failed")
    if failed:
        print("failed:")
        for name in failed:
            print(f"  {name}")
    for problem in problems:
        print(f"error: {problem}", file=sys.stderr)
    values = list(merged.values())
    failures = values.count("failed") + len(problems)
    print(f"tests: {values.count('passed')} passed, {failures} failed, {values.count('skipped')} skipped")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
