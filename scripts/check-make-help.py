#!/usr/bin/env python3
"""Fails when `make help` leaves out a .PHONY target of the Makefile.

    scripts/check-make-help.py [ROOT]

`make help` prints one line per target, `make NAME  what it does`, from the comment above the
target; a target added without that comment would be missing from the list.
"""
import pathlib
import re
import subprocess
import sys


def phony_targets(makefile):
    """The names of every .PHONY line, continuation lines included."""
    text = makefile.read_text().replace("\\\n", " ")
    names = []
    for match in re.finditer(r"^\.PHONY:(.*)$", text, re.MULTILINE):
        names += match.group(1).split()
    return names


def listed_targets(root):
    result = subprocess.run(["make", "-s", "--no-print-directory", "-C", str(root), "help"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"check-make-help: make help failed ({result.returncode}): {result.stderr}")
    return {line.split()[1] for line in result.stdout.splitlines() if line.startswith("make ")}


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    phony = phony_targets(root / "Makefile")
    listed = listed_targets(root)
    missing = [name for name in phony if name not in listed]
    for name in missing:
        print(f"check-make-help: make help does not list the .PHONY target {name}")
    if missing:
        return 1
    print(f"check-make-help: make help lists all {len(phony)} .PHONY targets")
    return 0


if __name__ == "__main__":
    sys.exit(main())
