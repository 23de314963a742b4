"""The one check behind each program's schema test: every expected JSON report in a folder
keeps to the published schema, and copies of one report broken as a careless change would
break it are each refused, so that a schema which admits anything cannot pass."""
import copy
import glob
import json

import jsonschema


def check(schema_path, reports_dir, sample, breakages):
    """breakages: (name, function that breaks a copy of the sample in place) pairs. Returns
    the process status: 0 when every report keeps to the schema and every broken copy is
    refused."""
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
    with open(reports_dir + "/" + sample, encoding="utf-8") as f:
        sound = json.load(f)
    for name, breakage in breakages:
        broken = copy.deepcopy(sound)
        breakage(broken)
        if validator.is_valid(broken):
            print("the schema admits a broken report: %s" % name)
            failed = 1
    print("%d expected reports checked against %s" % (len(reports), schema_path))
    return failed
