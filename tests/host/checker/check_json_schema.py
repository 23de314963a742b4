#!/usr/bin/env python3
"""Holds every expected JSON report of the checker's fixtures to the report's schema, and
shows that the check can fail: a copy of one report with a finding's line taken out, and
one whose status is a text, must each be refused.

    check_json_schema.py SCHEMA FIXTURES_DIR
"""
import copy
import glob
import json
import sys

import jsonschema


def main():
    schema_path, fixtures = sys.argv[1:3]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    validator.check_schema(schema)
    failed = 0
    reports = sorted(glob.glob(fixtures + "/*.json"))
    for path in reports:
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
        for problem in validator.iter_errors(report):
            print("%s: %s at %s" % (path, problem.message, "/".join(map(str, problem.absolute_path))))
            failed = 1
    if not reports:
        print("no expected reports in %s" % fixtures)
        return 1

    # A broken copy of one report must be refused, or the check above proves nothing.
    with open(fixtures + "/replaced.json", encoding="utf-8") as f:
        sound = json.load(f)
    no_line = copy.deepcopy(sound)
    del no_line["files"][0]["findings"][0]["line"]
    text_status = copy.deepcopy(sound)
    text_status["status"] = "2"
    for name, broken in (("a finding without its line", no_line), ("a status as text", text_status)):
        if validator.is_valid(broken):
            print("the schema admits a broken report: %s" % name)
            failed = 1
    print("%d expected reports checked against %s" % (len(reports), schema_path))
    return failed


if __name__ == "__main__":
    sys.exit(main())
