#!/usr/bin/env python3
"""The workflow check on the real workflow, and on copies that each break one promise, so
that every check is seen to fail:  workflow_check_test.py CHECKER WORKFLOW"""

import os
import subprocess
import sys
import tempfile

import yaml


def check(checker, text):
    with tempfile.NamedTemporaryFile("w", suffix=".yml", delete=False) as workflow:
        workflow.write(text)
    try:
        run = subprocess.run([sys.executable, checker, workflow.name], capture_output=True, text=True)
        return run.returncode, run.stdout
    finally:
        os.unlink(workflow.name)


def edited(original, change):
    workflow = yaml.safe_load(original)
    change(workflow)
    return yaml.safe_dump(workflow)


def windowsJob(workflow):
    return workflow["jobs"]["windows"]


def linuxJob(workflow):
    return workflow["jobs"]["linux"]


def dropStep(job, fragment):
    job["steps"] = [step for step in job["steps"] if fragment not in str(step)]


# name, change to the parsed workflow (or a text), the FAIL line it must cause
BREAKS = [
    ("not YAML", "jobs: [unclosed\n", "does not parse"),
    ("no pull requests", lambda w: w.update({True: {"push": None}}),
     "it does not run on pull_request"),
    ("another container", lambda w: linuxJob(w).update(container="ubuntu:22.04"),
     "no single job runs in a debian:bookworm container"),
    ("no make test", lambda w: dropStep(linuxJob(w), "make test"), "the Linux job does not run make test"),
    ("not reproduced", lambda w: dropStep(linuxJob(w), "make reproducible"),
     "the Linux job does not run make reproducible"),
    ("no Debian 13", lambda w: w["jobs"].pop("linux-trixie"), "no single job runs in a debian:trixie container"),
    ("Debian 13 not reproduced", lambda w: dropStep(w["jobs"]["linux-trixie"], "make reproducible"),
     "the Debian 13 job does not run make reproducible"),
    ("bundle not uploaded", lambda w: dropStep(linuxJob(w), "windows-tests.zip"),
     "the Linux job does not upload the bundle"),
    ("no Windows 2022", lambda w: windowsJob(w)["strategy"]["matrix"].update(os=["windows-latest"]),
     "the Windows job does not run on windows-2022"),
    ("tests not run", lambda w: dropStep(windowsJob(w), "run-tests.cmd"),
     "the Windows job does not run run-tests.cmd"),
    ("failures ignored", lambda w: windowsJob(w)["steps"][-2].update({"continue-on-error": True}),
     "a step of the Windows job may fail without failing the job"),
    ("no JUnit file", lambda w: dropStep(windowsJob(w), "windows-tests.xml"),
     "the Windows job does not upload the JUnit file"),
    ("third-party action", lambda w: windowsJob(w)["steps"].insert(0, {"uses": "someone/tool@main"}),
     "windows uses someone/tool@main: only official actions, pinned by major version"),
    ("unpinned action", lambda w: windowsJob(w)["steps"].insert(0, {"uses": "actions/checkout@main"}),
     "windows uses actions/checkout@main"),
]


def main(checker, path):
    with open(path, encoding="utf-8") as workflow:
        original = workflow.read()
    failed = 0
    status, output = check(checker, original)
    if status != 0:
        print("the real workflow is refused:\n" + output)
        failed += 1
    for name, change, expected in BREAKS:
        text = change if isinstance(change, str) else edited(original, change)
        status, output = check(checker, text)
        refusals = [line for line in output.splitlines() if line.startswith("check-workflow: FAIL ")]
        if status != 1 or not any(expected in line for line in refusals):
            print("%s: expected status 1 and a FAIL line with %r, got %d:\n%s" % (name, expected, status, output))
            failed += 1
    print("workflow check: %d of %d cases as expected" % (len(BREAKS) + 1 - failed, len(BREAKS) + 1))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
