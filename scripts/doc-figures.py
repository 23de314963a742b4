#!/usr/bin/env python3
"""The figures of docs/DEVELOPING.md, written by the targets that measure them, in blocks
between markers that nothing else edits:

    <!-- begin NAME: written by make TARGET -->
    ...
    <!-- end NAME -->

    scripts/doc-figures.py write DOC NAME TARGET [--insert-before LINE] < TEXT
        replaces block NAME with TEXT; a block not there yet goes before LINE
    scripts/doc-figures.py measured DOC NAME TARGET [--insert-before LINE] < OUTPUT
        the same with the OUTPUT of the target NAME: under a line of when and where it was
        measured (date, cores, load, Debian and Wine), as it printed it
    scripts/doc-figures.py sizes DOC COMPILER FILE...
        writes the block "sizes" (make dist): each FILE's size, and the toolchain
    scripts/doc-figures.py check-sizes DOC COMPILER FILE...
        fails when the block gives a FILE another size than the file has; exit 77 (a skip)
        when the block was written by another toolchain than COMPILER's, whose sizes differ
"""
import os
import pathlib
import re
import subprocess
import sys

SKIP = 77


def markers(name, target):
    return f"<!-- begin {name}: written by make {target} -->", f"<!-- end {name} -->"


def find_block(text, name):
    """(start, end) of the block's lines between its markers, or None."""
    begin = re.search(rf"^<!-- begin {re.escape(name)}: written by make [^\n]* -->\n", text, re.M)
    if not begin:
        return None
    end = text.find(f"\n<!-- end {name} -->", begin.end() - 1)
    if end < 0:
        sys.exit(f"doc-figures: the block {name} has no end marker")
    return begin.end(), end + 1


def write(doc, name, target, content, insert_before=None):
    text = doc.read_text()
    # Programs under Wine end their lines with CR LF; the document's lines end with LF.
    content = "\n".join(line.rstrip("\r") for line in content.split("\n"))
    content = content if content.endswith("\n") else content + "\n"
    span = find_block(text, name)
    if span:
        text = text[:span[0]] + content + text[span[1]:]
    elif insert_before and f"\n{insert_before}\n" in text:
        begin, end = markers(name, target)
        at = text.index(f"\n{insert_before}\n") + 1
        text = text[:at] + f"{begin}\n{content}{end}\n" + text[at:]
    else:
        sys.exit(f"doc-figures: {doc} has no block {name}" +
                 (f" and no line {insert_before!r} to put it before" if insert_before else ""))
    doc.write_text(text)


def measured(name, output):
    """A measuring target's output under the line that says when and on what it ran; the
    block's name is the target's (bench-launch, fuzz), whichever target wrote it."""
    def said(*command):
        result = subprocess.run(command, capture_output=True, text=True)
        return result.stdout.strip() if result.returncode == 0 else "?"
    load = pathlib.Path("/proc/loadavg").read_text().split()[:3]
    debian = pathlib.Path("/etc/debian_version")
    where = (f"{os.cpu_count()} cores, load average {' '.join(load)} as it ended; "
             f"Debian {debian.read_text().strip() if debian.exists() else '?'}, "
             f"{said('/usr/lib/wine/wine64', '--version')}")
    output = output if output.endswith("\n") or not output else output + "\n"
    return (f"`make {name}` on {said('date', '-u', '+%Y-%m-%d %H:%M UTC')}: {where}\n\n"
            f"```\n{output}```\n")


def toolchain(compiler):
    """The compiler's and its linker's first lines of --version: the bytes are theirs."""
    def first_line(*command):
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            sys.exit(f"doc-figures: {' '.join(command)} failed: {result.stderr.strip()}")
        return result.stdout.splitlines()[0].strip()
    linker = subprocess.run([compiler, "-print-prog-name=ld"], capture_output=True, text=True)
    return f"{first_line(compiler, '--version')}; {first_line(linker.stdout.strip(), '--version')}"


TOOLCHAIN_LINE = re.compile(r"^Built with (.+):$", re.M)
SIZE_ROW = re.compile(r"^\| `([^`]+)` \| ([\d,]+) \|$", re.M)


def sizes_block(compiler, files):
    # No date: the block changes only when a size or the toolchain does.
    rows = "".join(f"| `{path.name}` | {path.stat().st_size:,} |\n" for path in files)
    return (f"Built with {toolchain(compiler)}:\n\n"
            "| file | bytes |\n|---|---|\n" + rows)


def check_sizes(doc, compiler, files):
    text = doc.read_text()
    span = find_block(text, "sizes")
    if not span:
        print(f"check-sizes: {doc} has no block of sizes")
        return 1
    block = text[span[0]:span[1]]
    written_with = TOOLCHAIN_LINE.search(block)
    ours = toolchain(compiler)
    if not written_with:
        print(f"check-sizes: the block of sizes in {doc} does not say which toolchain built them")
        return 1
    if written_with.group(1) != ours:
        print(f"check-sizes: not compared: {doc} gives the sizes of another toolchain "
              f"({written_with.group(1)}), this build is {ours}'s")
        return SKIP
    given = {name: int(value.replace(",", "")) for name, value in SIZE_ROW.findall(block)}
    wrong = []
    for path in files:
        size = path.stat().st_size
        if path.name not in given:
            wrong.append(f"{path.name}: not in the block; built, {size:,} bytes")
        elif given[path.name] != size:
            wrong.append(f"{path.name}: the block gives {given[path.name]:,} bytes; built, {size:,}")
    for line in wrong:
        print(f"check-sizes: {line}")
    if wrong:
        print(f"check-sizes: {doc} is stale: run make dist, which writes the block, and commit it")
        return 1
    print(f"check-sizes: {doc} gives the built size of each of {len(files)} files")
    return 0


def main(argv):
    if len(argv) in (4, 6) and argv[0] in ("write", "measured"):
        if len(argv) == 6 and argv[4] != "--insert-before":
            sys.exit(__doc__)
        text = sys.stdin.read()
        if argv[0] == "measured":
            text = measured(argv[2], text)
        write(pathlib.Path(argv[1]), argv[2], argv[3], text, argv[5] if len(argv) == 6 else None)
        return 0
    if len(argv) >= 4 and argv[0] in ("sizes", "check-sizes"):
        doc, compiler, files = pathlib.Path(argv[1]), argv[2], [pathlib.Path(f) for f in argv[3:]]
        if argv[0] == "check-sizes":
            return check_sizes(doc, compiler, files)
        write(doc, "sizes", "dist", sizes_block(compiler, files))
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
