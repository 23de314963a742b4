#!/usr/bin/env python3
"""Compiles every header alone, so that each one includes what it uses:

    check-headers.py --compiler CXX [--flag FLAG]... [--include DIR]... HEADER_DIR...

For each header under the HEADER_DIRs, a file that includes only that header is compiled
with -fsyntax-only. A header that leans on what its includer happened to include first
fails here, whatever order the sources include it in. Prints one line per failing header
with the compiler's first error, and the number of headers checked; exits 1 on a failure.
"""

import argparse
import concurrent.futures
import os
import pathlib
import subprocess
import sys
import tempfile


def check(compiler, flags, header, scratch):
    source = pathlib.Path(scratch) / (str(header).strip("/").replace("/", "_") + ".cpp")
    source.write_text('#include "%s"\n' % header)
    run = subprocess.run([compiler, "-fsyntax-only", *flags, str(source)], capture_output=True, text=True)
    if run.returncode == 0:
        return None
    errors = [line for line in run.stderr.splitlines() if "error" in line] or run.stderr.splitlines()
    return "%s: %s" % (header, errors[0] if errors else "the compiler failed (status %d)" % run.returncode)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--compiler", required=True)
    parser.add_argument("--flag", action="append", default=[])
    parser.add_argument("--include", action="append", default=[])
    parser.add_argument("--exclude", action="append", default=[], help="a folder of headers to pass over")
    parser.add_argument("dirs", nargs="+")
    arguments = parser.parse_args()

    excluded = [pathlib.Path(folder).resolve() for folder in arguments.exclude]
    headers = sorted(
        path.resolve()
        for folder in arguments.dirs
        for path in pathlib.Path(folder).rglob("*.h")
        if not any(path.resolve().is_relative_to(folder) for folder in excluded))
    flags = ["-std=c++20", *arguments.flag] + ["-I" + folder for folder in arguments.include]
    with tempfile.TemporaryDirectory() as scratch, concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        failures = [found for found in pool.map(lambda header: check(arguments.compiler, flags, header, scratch), headers)
                    if found]
    for failure in failures:
        print("check-headers: FAIL " + failure)
    print("check-headers: %d header(s) compiled alone with %s, %d failed" % (len(headers), arguments.compiler, len(failures)))
    return 1 if failures or not headers else 0


if __name__ == "__main__":
    sys.exit(main())
