#!/usr/bin/env python3
"""Fails when README.md or a file of docs/ names a file or folder of the tree that is not there.

    scripts/check-doc-paths.py [ROOT]

A name is a code span holding a slash whose first part is a folder of the tree (or of src/,
as DESIGN.md writes `child/launch.cpp`). What the build writes (build/, dist/) is not looked
for, and neither is a pattern (`*`, `<`, `%`).
"""
import pathlib
import re
import sys

SPAN = re.compile(r"`([^`\s]+)`")


def named_paths(text):
    """The (line number, path) of every code span that looks like a path of the tree."""
    for number, line in enumerate(text.splitlines(), 1):
        for match in SPAN.finditer(line):
            name = match.group(1).rstrip(".,:;")
            if "/" not in name or any(c in name for c in "*<>%~$=:\\"):
                continue
            yield number, name


def missing(root):
    found = []
    count = 0
    tops = {p.name for p in root.iterdir()} | {p.name for p in (root / "src").iterdir()}
    for doc in [root / "README.md", *sorted((root / "docs").glob("*.md"))]:
        for number, name in named_paths(doc.read_text()):
            first = name.split("/")[0]
            if first in ("build", "dist") or first not in tops:
                continue
            count += 1
            if not ((root / name).exists() or (root / "src" / name).exists()):
                found.append(f"{doc.relative_to(root)}:{number}: names {name}, which is not in the tree")
    return found, count


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    found, count = missing(root.resolve())
    for problem in found:
        print(problem)
    if found:
        print(f"check-doc-paths: {len(found)} of {count} named paths are not in the tree")
        return 1
    print(f"check-doc-paths: all {count} named paths are in the tree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
