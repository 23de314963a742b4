#!/usr/bin/env python3
"""Writes src/text/tables.inc from the Unicode Character Database.

    tools/gen_unicode_tables.py [--data DIR] [--out FILE]   write the tables
    tools/gen_unicode_tables.py --check [--data DIR] [--out FILE]
                                 exit 0 when FILE equals what DIR gives, 1 otherwise
    tools/gen_unicode_tables.py --update NEW_DIR
                                 take a new Unicode version: copy the three files the
                                 generator reads from NEW_DIR (an unpacked UCD.zip, or
                                 /usr/share/unicode of a newer unicode-data package) into
                                 tools/unicode-data and write the tables from them

DIR defaults to tools/unicode-data, the files of the one version the tables are made from,
kept in the repository so that the tables, their tests and this check do not depend on the
machine's data. Only the standard library.

Three tables, each searched by binary search:
- simple case folding (CaseFolding.txt, statuses C and S) as runs: code points start,
  start + stride, ... (count of them, stride 1 or 2) all fold by adding one delta;
- White_Space (PropList.txt) and the printable characters (UnicodeData.txt: general
  categories L, M, N, P, S, and U+0020) as sorted boundaries where the property switches
  on and off: for each plane of 65,536 code points its own 16-bit offsets, all planes in
  one array with the index where each plane's part begins.
"""

import argparse
import os
import shutil
import sys

NEEDED = ("CaseFolding.txt", "PropList.txt", "UnicodeData.txt")
PRINTABLE_CATEGORIES = ("L", "M", "N", "P", "S")
# A run packs start << 11 | (count - 1) << 1 | (stride - 1).
COUNT_BITS = 10


def code_points(field):
    first, _, last = field.strip().partition("..")
    return int(first, 16), int(last or first, 16)


def data_lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [part.strip() for part in line.split(";")]


def version_of(path):
    """The version a data file names on its first line ("# CaseFolding-15.0.0.txt")."""
    name = os.path.basename(path).removesuffix(".txt")
    with open(path, encoding="utf-8") as f:
        first = f.readline()
    return first.strip("# \n").removeprefix(name + "-").removesuffix(".txt")


def data_version(data_dir):
    """The one version the files of DIR are of; UnicodeData.txt names none."""
    versions = {version_of(os.path.join(data_dir, name)) for name in ("CaseFolding.txt", "PropList.txt")}
    if len(versions) != 1:
        raise SystemExit(f"{data_dir}: the data files are of different versions: {', '.join(sorted(versions))}")
    return versions.pop()


def read_folding(path):
    folds = {}
    for fields in data_lines(path):
        if fields[1] in ("C", "S"):
            folds[int(fields[0], 16)] = int(fields[2], 16)
    return folds


def read_white_space(path):
    points = set()
    for fields in data_lines(path):
        if fields[1] == "White_Space":
            first, last = code_points(fields[0])
            points.update(range(first, last + 1))
    return points


def read_printable(path):
    points = set()
    range_start = None
    for fields in data_lines(path):
        point, name, category = int(fields[0], 16), fields[1], fields[2]
        if name.endswith(", First>"):
            range_start = point
            continue
        first = range_start if name.endswith(", Last>") else point
        range_start = None
        if category[0] in PRINTABLE_CATEGORIES:
            points.update(range(first, point + 1))
    points.add(0x20)
    return points


def folding_runs(folds):
    runs = []
    pending = sorted(folds)
    i = 0
    while i < len(pending):
        start = pending[i]
        delta = folds[start] - start
        best = (1, 1)
        for stride in (1, 2):
            count = 1
            while count < (1 << COUNT_BITS):
                nxt = start + count * stride
                if folds.get(nxt) != nxt + delta:
                    break
                # A stride-2 run must not step over a code point that folds otherwise: the
                # runs may not overlap, or the search could not find the right one.
                if stride == 2 and (nxt - 1) in folds:
                    break
                count += 1
            if count > best[0]:
                best = (count, stride)
        count, stride = best
        runs.append((start, count, stride, delta))
        i += count if stride == 1 else 1
        while i < len(pending) and pending[i] < start + count * stride and (
            pending[i] - start
        ) % stride == 0:
            i += 1
    return runs


def plane_boundaries(points):
    """For each of the 17 planes, sorted 16-bit switch points within the plane: even
    positions start a range, odd positions end it (exclusive). A range that runs to the
    plane's end is left open: its end, 0x10000, does not fit 16 bits."""
    planes = []
    for plane in range(17):
        edges = []
        for point in sorted(p & 0xFFFF for p in points if p >> 16 == plane):
            if edges and edges[-1] == point:
                edges[-1] = point + 1
            else:
                edges += [point, point + 1]
        if edges and edges[-1] == 0x10000:
            edges.pop()
        planes.append(edges)
    return planes


def plane_index(planes):
    """Where each plane's switch points begin in the joined array, and where the last ends."""
    starts = [0]
    for edges in planes:
        starts.append(starts[-1] + len(edges))
    return starts


def c_array(ctype, name, values, per_line, width):
    lines = [f"inline constexpr {ctype} {name}[] = {{"]
    for i in range(0, len(values), per_line):
        chunk = ", ".join(f"0x{v:0{width}x}" for v in values[i : i + per_line])
        lines.append(f"    {chunk},")
    lines.append("};")
    return "\n".join(lines)


def render(data_dir):
    folding_path = os.path.join(data_dir, "CaseFolding.txt")
    folds = read_folding(folding_path)
    runs = folding_runs(folds)
    # Every code point must come out of the runs exactly as the data says.
    covered = {}
    for start, count, stride, delta in runs:
        for k in range(count):
            covered[start + k * stride] = start + k * stride + delta
    assert covered == folds, "the folding runs do not reproduce the data"

    white = plane_boundaries(read_white_space(os.path.join(data_dir, "PropList.txt")))
    printable = plane_boundaries(read_printable(os.path.join(data_dir, "UnicodeData.txt")))
    assert not any(white[1:]), "White_Space above the Basic Multilingual Plane"
    printable_edges = [e for edges in printable for e in edges]
    printable_starts = plane_index(printable)

    packed = [s << (COUNT_BITS + 1) | (c - 1) << 1 | (st - 1) for s, c, st, _ in runs]
    deltas = [d for _, _, _, d in runs]
    parts = [
        "// Generated by tools/gen_unicode_tables.py from the Unicode Character Database "
        + data_version(data_dir)
        + ". Do not edit.",
        "// Included by src/text/properties.cpp only.",
        "",
        "// Simple case folding: runs start << 11 | (count - 1) << 1 | (stride - 1), and each",
        "// run's delta.",
        f"inline constexpr int foldCountBits = {COUNT_BITS};",
        c_array("uint32_t", "foldRuns", packed, 6, 8),
        "inline constexpr int32_t foldDeltas[] = {",
    ]
    for i in range(0, len(deltas), 10):
        parts.append("    " + ", ".join(str(d) for d in deltas[i : i + 10]) + ",")
    parts.append("};")
    parts += [
        "",
        "// Property ranges as switch points: even positions start a range, odd ones end it.",
        "// White_Space lies in the Basic Multilingual Plane only.",
        c_array("uint16_t", "whiteSpaceBmp", white[0], 8, 4),
        "// Printable characters: plane p's switch points are printableEdges from",
        "// printablePlaneStart[p] up to printablePlaneStart[p + 1].",
        c_array("uint16_t", "printableEdges", printable_edges, 8, 4),
        c_array("uint16_t", "printablePlaneStart", printable_starts, 6, 4),
        "",
    ]
    sizes = {
        "folding": len(packed) * 8,
        "white space": len(white[0]) * 2,
        "printable": len(printable_edges) * 2 + len(printable_starts) * 2,
    }
    return "\n".join(parts), sizes


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pinned = os.path.join(here, "unicode-data")
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", default=pinned)
    parser.add_argument("--out", default=os.path.normpath(os.path.join(here, "..", "src", "text", "tables.inc")))
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--update", metavar="NEW_DIR")
    args = parser.parse_args()

    if args.update:
        missing = [n for n in NEEDED if not os.path.isfile(os.path.join(args.update, n))]
        if missing:
            print(f"{args.update} lacks {', '.join(missing)}")
            return 1
        version = data_version(args.update)
        for name in NEEDED:
            shutil.copyfile(os.path.join(args.update, name), os.path.join(pinned, name))
        print(f"copied the Unicode {version} data files into {pinned}")
        args.data = pinned

    missing = [n for n in NEEDED if not os.path.isfile(os.path.join(args.data, n))]
    if missing:
        print(f"{args.data} lacks {', '.join(missing)}")
        return 1

    text, sizes = render(args.data)
    summary = ", ".join(f"{k} {v} bytes" for k, v in sizes.items())
    if args.check:
        with open(args.out, encoding="utf-8") as f:
            if f.read() != text:
                print(f"{args.out} differs from what {args.data} gives: run {sys.argv[0]}")
                return 1
        print(f"{args.out} matches the Unicode {data_version(args.data)} data of {args.data} ({summary})")
        return 0
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"wrote {args.out} from Unicode {data_version(args.data)}: {summary}, {sum(sizes.values())} bytes in all")
    return 0


if __name__ == "__main__":
    sys.exit(main())
