#!/usr/bin/env python3
"""Holds every expected JSON report of the installer's tests to the report's schema, and
shows that the check can fail: copies of one report broken as a careless change would break
it must each be refused.

    check_report_schema.py SCHEMA REPORTS_DIR
"""
import copy
import glob
import json
import sys

import jsonschema


def main():
    schema_path, reports_dir = sys.argv[1:3]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    validator.check_schema(schema)
    failed = 0
    reports = sorted(glob.glob(reports_dir + "/*.json"))
    for path in reports:
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
        for problem in validator.iter_errors(report):
            print("%s: %s at %s" % (path, problem.message, "/".join(map(str, problem.absolute_path))))
            failed = 1
    if not reports:
        print("no expected reports in %s" % reports_dir)
        return 1

    with open(reports_dir + "/status-every-state.json", encoding="utf-8") as f:
        sound = json.load(f)
    broken = {}
    broken["a report without its time"] = copy.deepcopy(sound)
    del broken["a report without its time"]["time"]
    broken["routed where the runs are not"] = copy.deepcopy(sound)
    broken["routed where the runs are not"]["directories"][0]["config"]["verdict"] = "unrouted"
    broken["routed where the runs are not"]["directories"][0]["config"]["reason"] = "no config file"
    broken["a status that says what it would do"] = copy.deepcopy(sound)
    broken["a status that says what it would do"]["directories"][0]["action"] = "none"
    broken["a status as text"] = copy.deepcopy(sound)
    broken["a status as text"]["status"] = "66"
    broken["an unknown state"] = copy.deepcopy(sound)
    broken["an unknown state"]["directories"][1]["state"] = "other trampoline build"
    for name, report in broken.items():
        if validator.is_valid(report):
            print("the schema admits a broken report: %s" % name)
            failed = 1
    print("%d expected reports checked against %s" % (len(reports), schema_path))
    return failed


if __name__ == "__main__":
    sys.exit(main())
