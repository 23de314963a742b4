#!/usr/bin/env python3
"""The blocks of figures the measuring targets write into the docs, and the check that holds
the block of sizes to the build, each seen to fail: on a small document, stand-in programs and
a stand-in toolchain.
    doc_figures_test.py ROOT"""

import pathlib
import re
import subprocess
import sys
import tempfile

root = pathlib.Path(sys.argv[1]).resolve()
figures = str(root / "scripts/doc-figures.py")
failures = []


def run(*arguments, stdin=""):
    result = subprocess.run([sys.executable, figures, *arguments], input=stdin,
                            capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def check(name, condition, output):
    if not condition:
        failures.append(f"{name}\n{output}")


def toolchain(directory, gcc):
    """A compiler that says it is GCC `gcc` and names a linker beside it."""
    directory.mkdir()
    linker = directory / "ld"
    linker.write_text("#!/bin/sh\necho 'GNU ld (GNU Binutils) 2.40'\n")
    compiler = directory / "g++"
    compiler.write_text("#!/bin/sh\n"
                        f"case $1 in -print-prog-name=ld) echo {linker} ;; *) echo 'g++ (GCC) {gcc}' ;; esac\n")
    for program in (linker, compiler):
        program.chmod(0o755)
    return str(compiler)


with tempfile.TemporaryDirectory() as scratch:
    scratch = pathlib.Path(scratch)
    doc = scratch / "DEVELOPING.md"
    doc.write_text("# Figures\n\n<!-- begin sizes: written by make dist -->\nnone yet\n<!-- end sizes -->\n\n"
                   "<!-- begin bench-a: written by make bench -->\nold\n<!-- end bench-a -->\n"
                   "<!-- end of the benches -->\nafter\n")

    status, out = run("write", str(doc), "bench-a", "bench", stdin="a: 1.01 met\r\n")
    text = doc.read_bytes().decode()
    check("a block written again: its lines replaced, the rest as it was",
          status == 0 and "<!-- begin bench-a: written by make bench -->\na: 1.01 met\n<!-- end bench-a -->" in text
          and "old" not in text and "\r" not in text and text.endswith("<!-- end of the benches -->\nafter\n"),
          out + text)
    status, out = run("write", str(doc), "bench-b", "bench", "--insert-before", "<!-- end of the benches -->",
                      stdin="b: 2.00 MISSED\n")
    text = doc.read_text()
    check("a new block goes before the line named for it",
          status == 0 and text.index("<!-- end bench-a -->") < text.index("b: 2.00 MISSED")
          < text.index("<!-- end of the benches -->"), out + text)
    status, out = run("measured", str(doc), "bench-a", "bench", stdin="a: 1.00 met\r\n")
    text = doc.read_text()
    block = text[text.index("<!-- begin bench-a"):text.index("<!-- end bench-a -->")]
    check("a measuring target's output under the line of when and on what, as it printed it",
          status == 0 and re.search(r"\n`make bench-a` on \d{4}-\d\d-\d\d \d\d:\d\d UTC: \d+ cores, "
                                    r"load average [\d.]+ [\d.]+ [\d.]+ as it ended; Debian ", block)
          and block.endswith("\n```\na: 1.00 met\n```\n"), out + block)
    status, out = run("write", str(doc), "bench-c", "bench", stdin="c\n")
    check("a block that is not there, and nowhere named to go, is refused",
          status != 0 and "has no block bench-c" in out and "\nc\n" not in doc.read_text(), out)

    programs = []
    for name, size in (("trampoline.exe", 65536), ("repair.exe", 222720)):
        program = scratch / name
        program.write_bytes(b"\0" * size)
        programs.append(str(program))
    gcc12 = toolchain(scratch / "gcc12", "12-posix")
    gcc14 = toolchain(scratch / "gcc14", "14-posix")

    status, out = run("sizes", str(doc), gcc12, *programs)
    text = doc.read_text()
    check("the sizes written with the toolchain that built them",
          status == 0 and "Built with g++ (GCC) 12-posix; GNU ld (GNU Binutils) 2.40:" in text
          and "| `trampoline.exe` | 65,536 |" in text and "| `repair.exe` | 222,720 |" in text
          and "none yet" not in text, out + text)
    status, out = run("check-sizes", str(doc), gcc12, *programs)
    check("sizes that are the build's pass", status == 0, out)

    doc.write_text(text.replace("| `repair.exe` | 222,720 |", "| `repair.exe` | 198,144 |"))
    status, out = run("check-sizes", str(doc), gcc12, *programs)
    check("a wrong figure fails, naming the file, both sizes and the target that writes them",
          status == 1 and "repair.exe: the block gives 198,144 bytes; built, 222,720" in out
          and "make dist" in out and "trampoline.exe" not in out.split("stale")[0], out)

    extra = scratch / "install.exe"
    extra.write_bytes(b"\0" * 10)
    doc.write_text(text)
    status, out = run("check-sizes", str(doc), gcc12, *programs, str(extra))
    check("a built program the block leaves out fails", status == 1 and "install.exe: not in the block" in out, out)

    status, out = run("check-sizes", str(doc), gcc14, *programs)
    check("sizes of another toolchain are not compared: a skip, saying whose they are",
          status == 77 and "g++ (GCC) 12-posix" in out and "g++ (GCC) 14-posix" in out, out)

for failure in failures:
    print(failure)
print(f"doc figures: {'failed' if failures else 'each case as expected'}")
sys.exit(1 if failures else 0)
