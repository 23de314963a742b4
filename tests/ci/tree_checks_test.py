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


def expect(name, command, ok, said=()):
    """The command passes or fails as `ok` says, or ends with the status `ok` gives (a skip's
    77), and its output holds each line of `said`."""
    result = run(*command)
    if type(ok) is int:
        wrong, wanted = result.returncode != ok, str(ok)
    else:
        wrong, wanted = (result.returncode == 0) != ok, "0" if ok else "non-zero"
    if wrong:
        failures.append(f"{name}: exit {result.returncode}, expected {wanted}\n"
                        f"{result.stdout}{result.stderr}")
    for line in said:
        if line not in result.stdout.splitlines():
            failures.append(f"{name}: does not say {line!r}\n{result.stdout}{result.stderr}")


doc_paths = str(root / "scripts/check-doc-paths.py")
formatted = str(root / "scripts/check-format.sh")
make_help = str(root / "scripts/check-make-help.py")
includes = str(root / "scripts/check-includes.py")
expect("the docs name only paths of the tree", [sys.executable, doc_paths, str(root)], True)
expect("make help lists every .PHONY target", [sys.executable, make_help, str(root)], True)
expect("the tree's includes point down", [sys.executable, includes, str(root / "src")], True)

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

    # The tree's style, for the clang-format version installed here, whichever it is.
    style = "".join(line for line in (root / ".clang-format").read_text().splitlines(keepends=True)
                    if not line.startswith("#"))
    version = re.search(r"version (\d+)", run("clang-format", "--version").stdout).group(1)
    (tree / ".clang-format").write_text(f"# Formatted by clang-format {version} (here)\n{style}")
    expect("a formatted file", ["bash", formatted, str(tree)], True)
    (tree / "src" / "child" / "launch.cpp").write_text("int   launch( ) {return 0;}\n")
    expect("a file clang-format would change", ["bash", formatted, str(tree)], False)
    (tree / ".clang-format").write_text(f"# Formatted by clang-format 1 (long ago)\n{style}")
    expect("a tree formatted by another clang-format version: not checked, a skip",
           ["bash", formatted, str(tree)], 77)

    # The Makefile as it is, but for one target's describing line: a target added that way.
    makefile = (root / "Makefile").read_text()
    undescribed = re.sub(r"^## [^\n]*\n(?=bench-launch:)", "", makefile, count=1, flags=re.MULTILINE)
    assert undescribed != makefile, "the Makefile no longer describes bench-launch"
    (tree / "Makefile").write_text(undescribed)
    expect("a .PHONY target without its line in make help", [sys.executable, make_help, str(tree)], False)

# Each way an include can point wrong, in a tree of a few files: up, sideways within a
# layer, and into or out of a folder the layers do not name. Each is refused by file and line.
with tempfile.TemporaryDirectory() as scratch:
    src = pathlib.Path(scratch) / "src"
    files = {
        "base/error.h": "#pragma once\n",
        "config/config.h": '#pragma once\n#include "base/error.h"\n#include "config/route.h"\n',
        "driver/run.cpp": '#include "config/config.h"\n#include "route_here.h"\n',
    }
    for name, text in files.items():
        (src / name).parent.mkdir(parents=True, exist_ok=True)
        (src / name).write_text(text)
    expect("a tree whose includes point down", [sys.executable, includes, str(src)], True)
    broken = {
        "config/config.h": ('#pragma once\n#include "base/error.h"\n#include "driver/run.h"\n',
                            'src/config/config.h:3: includes "driver/run.h": driver is above config'),
        "driver/run.cpp": ('#include "config/config.h"\n\n#include "checker/check.h"\n',
                           'src/driver/run.cpp:3: includes "checker/check.h": '
                           'checker is beside driver, not below it'),
        "text/format.cpp": ('#include "gui/window.h"\n',
                            'src/text/format.cpp:1: includes "gui/window.h": '
                            'gui has no place in the layers'),
        "extras/more.cpp": ("int more();\n", "src/extras/more.cpp:1: folder extras has no place in the layers"),
    }
    for name, (text, line) in broken.items():
        saved = (src / name).read_text() if (src / name).exists() else None
        (src / name).parent.mkdir(parents=True, exist_ok=True)
        (src / name).write_text(text)
        expect(f"an include that does not point down ({name})", [sys.executable, includes, str(src)],
               False, [line])
        if saved is None:
            (src / name).unlink()
        else:
            (src / name).write_text(saved)

for failure in failures:
    print(failure)
print(f"tree checks: {'failed' if failures else 'each passes on the tree and fails on its broken copy'}")
sys.exit(1 if failures else 0)
