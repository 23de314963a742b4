#!/usr/bin/env python3
"""Holds every expected JSON report of the checker's fixtures to the report's schema, and
shows that the check can fail: a copy of one report with a finding's line taken out, and
one whose status is a text, must each be refused.

    check_json_schema.py SCHEMA FIXTURES_DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from report_schema import check  # noqa: E402

BREAKAGES = (
    ("a finding without its line", lambda r: r["files"][0]["findings"][0].pop("line")),
    ("a status as text", lambda r: r.update(status="2")),
)

if __name__ == "__main__":
    sys.exit(check(sys.argv[1], sys.argv[2], "replaced.json", BREAKAGES))
