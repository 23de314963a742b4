#!/usr/bin/env python3
"""Runs the real installer under the Windows emulator over a small layout and holds the JSON
reports it writes (status, and a dry install) to the published schema.

    report_schema_check.py EMULATOR PROGRAMS_DIR SCHEMA
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema


def windows(path):
    """The emulator's name of a Unix path, on its drive Z:."""
    return "Z:" + path.replace("/", "\\")


def main():
    emulator, programs, schema_path = sys.argv[1:4]
    with open(schema_path, encoding="utf-8") as f:
        validator = jsonschema.Draft202012Validator(json.load(f))
    failed = 0
    with tempfile.TemporaryDirectory(prefix="installer-report-") as root:
        folder = os.path.join(root, "claude-code")
        for version, files in (("2.1.100", {"claude.exe": "murvo-desktop-trampoline.exe",
                                            "claude.vendor.exe": "stand_in.exe"}),
                               ("2.1.200", {"claude.exe": "stand_in.exe"})):
            os.makedirs(os.path.join(folder, version))
            for name, source in files.items():
                shutil.copy(os.path.join(programs, source), os.path.join(folder, version, name))
        conf = os.path.join(root, "gateway.conf")
        with open(conf, "w", encoding="utf-8") as f:
            f.write("base_url = https://gw.example\n")
        env = dict(os.environ, MURVO_DESKTOP_CONF=windows(conf))
        installer = os.path.join(programs, "murvo-desktop-install.exe")
        for arguments, status in ((["status", "--json"], 1), (["install", "--dry-run", "--json"], 0)):
            run = subprocess.run([emulator, installer] + arguments + [windows(folder)], env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            name = " ".join(arguments)
            if run.returncode != status:
                print("%s: exit status %d, not %d: %s" % (name, run.returncode, status, run.stderr))
                failed = 1
            try:
                report = json.loads(run.stdout.decode("utf-8"))
            except ValueError as problem:
                print("%s: no JSON document (%s): %r" % (name, problem, run.stdout[:200]))
                failed = 1
                continue
            for problem in validator.iter_errors(report):
                print("%s: %s at %s" % (name, problem.message, "/".join(map(str, problem.absolute_path))))
                failed = 1
            print("%s: %d directories, report checked against %s" %
                  (name, len(report.get("directories", [])), os.path.basename(schema_path)))
    return failed


if __name__ == "__main__":
    sys.exit(main())
