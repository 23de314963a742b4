#!/usr/bin/env python3
"""Checks the Windows CI workflow, which nothing here can run:

    check-workflow.py .github/workflows/windows.yml

It must parse as YAML and keep its promises: it runs on push and pull request; a Linux job
in a debian:bookworm container runs make test, make reproducible and make windows-bundle
and uploads the bundle and dist/; a Linux job in a debian:trixie container runs make test
and make reproducible; a job on windows-latest and windows-2022 downloads the bundle, runs
run-tests.cmd (whose status fails the job) and uploads the JUnit file; every action is an
official one (actions/...) pinned by major version. Each broken promise prints one line
starting "check-workflow: FAIL"; exits 1 when anything failed.
"""

import re
import sys

import yaml


def steps(job):
    return job.get("steps") or []


def uses(job):
    return [step["uses"] for step in steps(job) if "uses" in step]


def runs(job):
    return " ".join(str(step.get("run", "")) for step in steps(job))


def uploads(job):
    return [str((step.get("with") or {}).get("path", "")) for step in steps(job)
            if str(step.get("uses", "")).startswith("actions/upload-artifact@")]


def main(path):
    failures = []

    def check(holds, what):
        if not holds:
            failures.append(what)
            print("check-workflow: FAIL %s" % what)

    try:
        with open(path, encoding="utf-8") as text:
            workflow = yaml.safe_load(text)
    except (OSError, yaml.YAMLError) as broken:
        print("check-workflow: FAIL %s does not parse: %s" % (path, broken))
        return 1
    check(isinstance(workflow, dict), "the workflow is not a mapping")
    if failures:
        return 1
    # YAML 1.1 reads the bare key on as true.
    triggers = workflow.get("on", workflow.get(True)) or {}
    for event in ("push", "pull_request"):
        check(event in triggers, "it does not run on %s" % event)

    jobs = workflow.get("jobs") or {}

    def inContainer(image):
        return [job for job in jobs.values()
                if job.get("container") == image or (job.get("container") or {}) == {"image": image}]

    trixie = inContainer("debian:trixie")
    check(len(trixie) == 1, "no single job runs in a debian:trixie container")
    for job in trixie:
        for target in ("make test", "make reproducible"):
            check(re.search(r"\b(%s)\b" % target, runs(job)), "the Debian 13 job does not run %s" % target)
    linux = inContainer("debian:bookworm")
    check(len(linux) == 1, "no single job runs in a debian:bookworm container")
    for job in linux:
        for target in ("make test", "make reproducible", "make windows-bundle|make dist windows-bundle"):
            check(re.search(r"\b(%s)\b" % target, runs(job)), "the Linux job does not run %s" % target)
        paths = uploads(job)
        check(any(p.endswith("murvo-desktop-trampoline-windows-tests.zip") for p in paths),
              "the Linux job does not upload the bundle")
        check(any(p.rstrip("/") == "dist" for p in paths), "the Linux job does not upload dist/")

    windows = [job for job in jobs.values() if "matrix.os" in str(job.get("runs-on"))]
    check(len(windows) == 1, "no single job runs on the Windows matrix")
    for job in windows:
        systems = (job.get("strategy") or {}).get("matrix", {}).get("os", [])
        for system in ("windows-latest", "windows-2022"):
            check(system in systems, "the Windows job does not run on %s" % system)
        check(any(u.startswith("actions/download-artifact@") for u in uses(job)),
              "the Windows job does not download the bundle")
        check("run-tests.cmd" in runs(job), "the Windows job does not run run-tests.cmd")
        check(not any(step.get("continue-on-error") for step in steps(job)),
              "a step of the Windows job may fail without failing the job")
        check(any(p.endswith("windows-tests.xml") for p in uploads(job)),
              "the Windows job does not upload the JUnit file")

    for name, job in jobs.items():
        for action in uses(job):
            check(re.fullmatch(r"actions/[a-z-]+@v\d+", action),
                  "%s uses %s: only official actions, pinned by major version" % (name, action))
    if not failures:
        print("check-workflow: %s keeps its promises (%d jobs)" % (path, len(jobs)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
