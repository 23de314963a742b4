#!/usr/bin/env python3
"""Fails when a file under src/ includes a folder that is not below its own.

    scripts/check-includes.py [SRC_DIR]

The folders of src/ in layers, the bottom first. A file may include its own folder and any
folder of a lower layer; a folder of its own layer or of a higher one is refused. A folder
that is not named here is refused as well, so that a new one gets its place on purpose.
"""
import pathlib
import re
import sys

LAYERS = [
    ["base"],
    ["text"],
    ["paths", "http_headers", "image"],
    ["platform"],
    ["config", "child"],
    ["driver", "checker", "installer", "win32", "posix"],
    ["repair"],
    ["app"],
]

LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def problems(src):
    """Every refused include as "path:line: why", and the number of includes read."""
    found = []
    count = 0
    for path in sorted(p for p in src.rglob("*") if p.is_file()):
        folder = path.relative_to(src).parts[0]
        shown = path.relative_to(src.parent)
        if folder not in LEVEL:
            found.append(f"{shown}:1: folder {folder} has no place in the layers")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            count += 1
            target = match.group(1)
            if "/" not in target:
                continue  # a file beside this one
            wanted = target.split("/")[0]
            if wanted == folder:
                continue
            if wanted not in LEVEL:
                found.append(f'{shown}:{number}: includes "{target}": {wanted} has no place in the layers')
            elif LEVEL[wanted] == LEVEL[folder]:
                found.append(f'{shown}:{number}: includes "{target}": {wanted} is beside {folder}, not below it')
            elif LEVEL[wanted] > LEVEL[folder]:
                found.append(f'{shown}:{number}: includes "{target}": {wanted} is above {folder}')
    return found, count


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    found, count = problems(src.resolve())
    for problem in found:
        print(problem)
    order = " < ".join(", ".join(folders) for folders in LAYERS)
    if found:
        print(f"check-includes: {len(found)} of {count} includes do not point down ({order})")
        return 1
    print(f"check-includes: all {count} includes point down ({order})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
