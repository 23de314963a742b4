#!/usr/bin/env python3
"""Reads what scripts/real-client.sh left of its runs of the real Claude Code and either
shows it (demo) or checks it (test), with the same figures.

  report.py demo|test WORK_DIR     (the run's dummy API key in REAL_API_KEY)

Each run's folder holds gateway.conf, vars, stdout, stderr, status, config/ and the
gateway record's line count before and after the run."""

import json
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from recording_gateway import REPLY  # noqa: E402

CONFIGURED = ("X-Murvo-Team", "desktop-demo")
INHERITED = ("X-Inherited-Trace", "kept-from-the-parent")
REFUSED_VALUE = "never-from-this-file"  # the value of the credential line in gateway.conf


class Run:
    def __init__(self, work, name, records):
        self.dir = work / name
        self.name = name
        self.conf = (self.dir / "gateway.conf").read_text()
        self.vars = (self.dir / "vars").read_text().splitlines()
        self.stdout = (self.dir / "stdout").read_text(errors="replace")
        self.stderr = (self.dir / "stderr").read_text(errors="replace")
        self.status = int((self.dir / "status").read_text())
        before = int((self.dir / "requests-before").read_text())
        after = int((self.dir / "requests-after").read_text())
        self.requests = records[before:after]
        self.config_files = sorted(p.name for p in (self.dir / "config").iterdir())

    def messages(self):
        return [r for r in self.requests
                if r["method"] == "POST" and r["path"].split("?")[0] == "/v1/messages"]


def header(request, name):
    values = [v for n, v in request["headers"] if n.lower() == name.lower()]
    return values[0] if values else None


def indented(text, prefix="    "):
    lines = text.rstrip("\n").splitlines()
    return "\n".join(prefix + line for line in lines) if lines else prefix + "(nothing)"


def show(run, title):
    print(f"\n== {title}")
    print('  claude.exe --print "say pong"')
    for var in run.vars:
        print(f"  with {var}")
    print("  gateway.conf:")
    print(indented(run.conf, "    | "))
    print("  standard error (the trampoline's lines, then Claude Code's):")
    print(indented(run.stderr))
    print("  standard output (Claude Code's answer):")
    print(indented(run.stdout))
    print(f"  exit status: {run.status}")
    print(f"  the gateway received {len(run.requests)} request(s){':' if run.requests else '.'}")
    for request in run.requests:
        kind = {True: " (a stream request)", False: " (not streamed)"}.get(request["stream"], "")
        print(f"    {request['method']} {request['path']}{kind}")
        for name, value in request["headers"]:
            print(f"      {name}: {value}")


def checks(routed, closed, outputs, api_key):
    messages = routed.messages()

    def arrived(pair):
        return bool(messages) and all(header(m, pair[0]) == pair[1] for m in messages)

    return [
        ("routed: Claude Code ended with status 0", routed.status == 0),
        ("routed: the gateway received POST /v1/messages", bool(messages)),
        ("routed: every such request was a stream request",
         bool(messages) and all(m["stream"] is True for m in messages)),
        ("routed: the configured header %s: %s arrived" % CONFIGURED, arrived(CONFIGURED)),
        ("routed: the inherited header %s: %s arrived" % INHERITED, arrived(INHERITED)),
        ("routed: Claude Code's own x-api-key arrived (masked)",
         bool(messages) and all(header(m, "x-api-key") == "***" for m in messages)),
        ("routed: the refused Authorization line of gateway.conf did not arrive",
         bool(messages) and all(header(m, "Authorization") is None for m in messages)),
        ("routed: Claude Code printed the gateway's reply", REPLY in routed.stdout),
        ("closed: the trampoline refused with status 78", closed.status == 78),
        ("closed: nothing reached the gateway", closed.requests == []),
        ("closed: Claude Code printed nothing", closed.stdout == ""),
        ("closed: Claude Code never started (it wrote its configuration when routed, "
         "none when refused)", bool(routed.config_files) and closed.config_files == []),
        ("no output and no record holds the API key or the refused credential",
         all(api_key not in text and REFUSED_VALUE not in text for text in outputs)),
    ]


def installerChecks(work):
    """The installer's runs: install over Claude Code as unpacked, status, and uninstall."""
    def status(name):
        return (work / f"{name}.status").read_text().strip()

    def output(name):
        return (work / f"{name}.out").read_text()

    return [
        ("installer: install ended with status 0", status("install") == "0"),
        ("installer: status said routed", status("status") == "0" and output("status").startswith("routed: ")),
        ("installer: uninstall ended with status 0", status("uninstall") == "0"),
        ("installer: uninstall gave back Claude Code byte for byte as claude.exe",
         (work / "claude-code.sha256").read_text() == (work / "uninstalled.sha256").read_text()),
        ("installer: no claude.vendor.exe was left", not (work / "vendor-after-uninstall").exists()),
    ]


def main():
    mode, work = sys.argv[1], Path(sys.argv[2])
    api_key = os.environ["REAL_API_KEY"]
    record_text = (work / "gateway.jsonl").read_text()
    records = [json.loads(line) for line in record_text.splitlines()]
    routed, closed = Run(work, "routed", records), Run(work, "closed", records)
    titles = {
        routed: "a routed run: the real Claude Code through the recording gateway",
        closed: "a refused run: a closed failure policy without a valid gateway",
    }
    results = installerChecks(work) + checks(
        routed, closed, [r.stdout + r.stderr for r in (routed, closed)] + [record_text], api_key)
    failed = [text for text, ok in results if not ok]

    if mode == "demo" or failed:
        for name in ("install", "status", "uninstall"):
            print(f"\n== murvo-desktop-install {name}: status {(work / f'{name}.status').read_text().strip()}")
            print(indented((work / f"{name}.out").read_text() + (work / f"{name}.err").read_text()))
        for run in (routed, closed):
            show(run, titles[run])
        print()
    for text, ok in results:
        print(("ok   " if ok else "FAIL ") + text)
    if mode == "test":
        print(f"test-real: {len(results) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
