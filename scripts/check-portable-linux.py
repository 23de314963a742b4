#!/usr/bin/env python3
"""Checks that the Linux checker runs on any x86-64 Linux with glibc 2.17 or later:

    check-portable-linux.py BINARY [--oldest-glibc 2.17]

It needs no shared library but glibc's own (libc, libm, libpthread, libdl, librt and the
loader): libstdc++ and libgcc are linked in. Of glibc it asks for no symbol version newer
than the oldest release named; a binary linked statically asks for none at all. Prints what
it needs, measured from its dynamic section and its symbol versions (objdump -T); exits 1
when it needs more.
"""
import argparse
import re
import subprocess
import sys

GLIBC_LIBRARIES = {"libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1",
                   "ld-linux-x86-64.so.2"}


def run(command):
    return subprocess.run(command, capture_output=True, text=True).stdout


def version(text):
    return tuple(int(part) for part in text.split("."))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--oldest-glibc", default="2.17")
    arguments = parser.parse_args()
    oldest = version(arguments.oldest_glibc)

    dynamic = run(["readelf", "--dynamic", arguments.binary])
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
    wanted = sorted(set(re.findall(r"\bGLIBC_([0-9.]+)\b", run(["objdump", "-T", arguments.binary]))),
                    key=version)
    failed = False
    foreign = [name for name in needed if name not in GLIBC_LIBRARIES]
    if foreign:
        print("portable-linux: FAIL needs %s beyond glibc" % ", ".join(foreign))
        failed = True
    newer = [v for v in wanted if version(v) > oldest]
    if newer:
        print("portable-linux: FAIL asks for glibc %s, newer than %s" % (", ".join(newer), arguments.oldest_glibc))
        failed = True
    if not needed:
        print("portable-linux: %s is linked statically: no shared library, no glibc symbol version"
              % arguments.binary)
    else:
        print("portable-linux: %s needs %s; glibc symbol versions %s (newest %s)"
              % (arguments.binary, " ".join(needed), " ".join(wanted) or "none", wanted[-1] if wanted else "none"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
