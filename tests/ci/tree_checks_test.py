#!/usr/bin/env python3
"""The tree's own checks on the tree, and on small trees that each break one, so that every
check is seen to fail:  tree_checks_test.py ROOT"""

import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

root = pathlib.Path(sys.argv[1]).resolve()
failures = []


def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


def expect(name, command, ok):
    result = run(*command)
    if (result.returncode == 0) != ok:
        failures.append(f"{name}: exit {result.returncode}, expected {'0' if ok else 'non-zero'}\n"
                        f"{result.stdout}{result.stderr}")


doc_paths = str(root / "scripts/check-doc-paths.py")
formatted = str(root / "scripts/check-format.sh")
make_help = str(root / "scripts/check-make-help.py")
expect("the docs name only paths of the tree", [sys.executable, doc_paths, str(root)], True)
expect("the tree is formatted", ["bash", formatted, str(root)], True)
expect("make help lists every .PHONY target", [sys.executable, make_help, str(root)], True)

with tempfile.TemporaryDirectory() as scratch:
    tree = pathlib.Path(scratch)
    (tree / "src" / "child").mkdir(parents=True)
    (tree / "docs").mkdir()
    (tree / "src" / "child" / "launch.cpp").write_text("int launch() {\n  return 0;\n}\n")
    (tree / "docs" / "DESIGN.md").write_text("The order is in `child/launch.cpp`.\n")
    (tree / "README.md").write_text("Start with `src/child/launch.cpp`; the build writes `dist/x.exe`.\n")
    expect("a tree whose docs name what it holds", [sys.executable, doc_paths, str(tree)], True)
    (tree / "README.md").write_text("Start with `src/child/lunch.cpp`.\n")
    expect("a README naming a missing file", [sys.executable, doc_paths, str(tree)], False)

    shutil.copy(root / ".clang-format", tree / ".clang-format")
    expect("a formatted file", ["bash", formatted, str(tree)], True)
    (tree / "src" / "child" / "launch.cpp").write_text("int   launch( ) {return 0;}\n")
    expect("a file clang-format would change", ["bash", formatted, str(tree)], False)

    # The Makefile as it is, but for one target's describing line: a target added that way.
    makefile = (root / "Makefile").read_text()
    undescribed = re.sub(r"^## [^\n]*\n(?=bench-launch:)", "", makefile, count=1, flags=re.MULTILINE)
    assert undescribed != makefile, "the Makefile no longer describes bench-launch"
    (tree / "Makefile").write_text(undescribed)
    expect("a .PHONY target without its line in make help", [sys.executable, make_help, str(tree)], False)

for failure in failures:
    print(failure)
print(f"tree checks: {'failed' if failures else 'each passes on the tree and fails on its broken copy'}")
sys.exit(1 if failures else 0)
