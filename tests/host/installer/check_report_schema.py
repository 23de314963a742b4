#!/usr/bin/env python3
"""Holds every expected JSON report of the installer's tests to the report's schema, and
shows that the check can fail: copies of one report broken as a careless change would break
it must each be refused.

    check_report_schema.py SCHEMA REPORTS_DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from report_schema import check  # noqa: E402


def unrouted_but_said_routed(report):
    report["directories"][0]["config"]["verdict"] = "unrouted"
    report["directories"][0]["config"]["reason"] = "no config file"


def verdict_on_a_foreign_directory(report):
    report["directories"][6]["config"] = dict(report["directories"][0]["config"])


BREAKAGES = (
    ("a report without its time", lambda r: r.pop("time")),
    ("routed where the runs are not", unrouted_but_said_routed),
    ("a status that says what it would do", lambda r: r["directories"][0].update(action="none")),
    ("a status as text", lambda r: r.update(status="66")),
    ("an unknown state", lambda r: r["directories"][1].update(state="other trampoline build")),
    ("a verdict on a foreign directory", verdict_on_a_foreign_directory),
    ("a trampoline in place without its verdict", lambda r: r["directories"][0].pop("config")),
    ("a policy value in effect that is not set",
     lambda r: r["policy"]["SupportText"].update(in_effect=True)),
    ("a policy value set without its key", lambda r: r["policy"]["ConfigFile"].update(present=True)),
    ("a watcher that runs nowhere with a build", lambda r: r["watcher"].update(build="2.0.5")),
    ("a watcher nobody could look for, without why", lambda r: r["watcher"].update(running=None)),
    ("the policy values left out", lambda r: r.pop("policy")),
    ("routed though a line is lost", lambda r: r["directories"][0]["config"].update(
        lost=[{"line": 2, "kind": "header", "name": "X-Team", "why": "refused"}])),
    ("routed, incomplete with nothing lost",
     lambda r: r["directories"][0].update(state="routed-incomplete")),
)

if __name__ == "__main__":
    sys.exit(check(sys.argv[1], sys.argv[2], "status-every-state.json", BREAKAGES))
