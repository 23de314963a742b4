#!/usr/bin/env python3
"""Two machines' status reports, made by the real installer under the Windows emulator and
merged by the jq program that docs/DEPLOYING.md gives: each machine is a folder of version
directories and a gateway.conf of its own (one emulator, so one host and one user, which the
emulator names itself), the first with its gateway.conf and its session's watcher running,
the second without either. The merged report must show both as they are; it is printed for
the reader.

    fleet_report_check.py EMULATOR PROGRAMS_DIR DEPLOYING_MD
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


def windows(path):
    """The emulator's name of a Unix path, on its drive Z:."""
    return "Z:" + path.replace("/", "\\")


def merge_program(deploying):
    """The jq program of the fleet report, as the administrator's recipe writes it."""
    with open(deploying, encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"^jq -s '(.*?)' reports/\*\.json$", text, re.S | re.M)
    if not found:
        sys.exit("%s: no `jq -s '...' reports/*.json` recipe" % deploying)
    return found.group(1)


def status(emulator, installer, folder, env):
    run = subprocess.run([emulator, installer, "status", "--json", windows(folder)], env=env,
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return run.returncode, run.stdout.decode("utf-8"), run.stderr.decode("utf-8", "replace")


def main():
    emulator, programs, deploying = sys.argv[1:4]
    installer = os.path.join(programs, "murvo-desktop-install.exe")
    repair = os.path.join(programs, "murvo-desktop-repair.exe")
    failed = 0
    with tempfile.TemporaryDirectory(prefix="fleet-report-") as root:
        reports = os.path.join(root, "reports")
        os.makedirs(reports)
        machines = (("ann", True), ("bob", False))
        watcher = None
        try:
            for user, configured in machines:
                folder = os.path.join(root, user, "claude-code")
                version = os.path.join(folder, "2.1.351")
                os.makedirs(version)
                shutil.copy(os.path.join(programs, "murvo-desktop-trampoline.exe"),
                            os.path.join(version, "claude.exe"))
                shutil.copy(os.path.join(programs, "stand_in.exe"),
                            os.path.join(version, "claude.vendor.exe"))
                conf = os.path.join(root, user, "gateway.conf")
                if configured:
                    with open(conf, "w", encoding="utf-8") as f:
                        f.write("base_url = https://gw.example\n")
                env = dict(os.environ, MURVO_DESKTOP_CONF=windows(conf),
                           LOCALAPPDATA=windows(os.path.join(root, user)))
                env.pop("MURVO_DESKTOP_VERSIONS", None)
                if configured:
                    watcher = subprocess.Popen([emulator, repair, "--watch", windows(folder)],
                                               env=env, stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                deadline = time.monotonic() + 30
                while True:
                    code, out, err = status(emulator, installer, folder, env)
                    seen = json.loads(out) if out else {}
                    running = seen.get("watcher", {}).get("running")
                    if running == configured or time.monotonic() > deadline:
                        break
                    time.sleep(0.2)
                if watcher and configured:
                    watcher.kill()
                    watcher.wait(30)
                    watcher = None
                with open(os.path.join(reports, user + ".json"), "w", encoding="utf-8") as f:
                    f.write(out)
                expected_status = 0 if configured else 78
                if code != expected_status:
                    print("%s: status ended with %d, not %d: %s" % (user, code, expected_status, err))
                    failed = 1
        finally:
            if watcher:
                watcher.kill()
                watcher.wait(30)
        files = sorted(os.path.join(reports, name) for name in os.listdir(reports))
        merged_run = subprocess.run(["jq", "-s", merge_program(deploying)] + files,
                                    capture_output=True, timeout=60)
        if merged_run.returncode != 0:
            print("jq failed: %s" % merged_run.stderr.decode("utf-8", "replace"))
            return 1
        merged = json.loads(merged_run.stdout)
        print(json.dumps(merged, indent=2))
        rows = [(d["version"], d["state"], d["watcher"]) for d in merged["directories"]]
        expected_rows = [("2.1.351", "routed", True), ("2.1.351", "unrouted", False)]
        if merged["machines"] != 2 or merged["by_status"] != {"0": 1, "78": 1}:
            print("merged counts are not the two machines': %r" % merged)
            failed = 1
        if rows != expected_rows:
            print("merged rows %r, not %r" % (rows, expected_rows))
            failed = 1
        for row in merged["directories"]:
            if sorted(row["policy"]) != ["ConfigFile", "FailurePolicy", "SupportText"]:
                print("policy values of %s: %r" % (row["user"], row["policy"]))
                failed = 1
        with open(files[0], encoding="utf-8") as f:
            first = json.load(f)
        if first["watcher"]["build"] != first["installer"]["build"]:
            print("the watcher's build is %r, not the installer's" % first["watcher"]["build"])
            failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main())
