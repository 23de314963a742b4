#!/usr/bin/env python3
"""Writes src/text/tables.inc from the Unicode Character Database.

    tools/gen_unicode_tables.py [--data DIR] [--out FILE] [--names FILE]   write the tables
    tools/gen_unicode_tables.py --check [--data DIR] [--out FILE] [--names FILE]
                                 exit 0 when both FILEs equal what DIR gives, 1 otherwise
    tools/gen_unicode_tables.py --update NEW_DIR
                                 take a new Unicode version: copy the five files the
                                 generator reads from NEW_DIR (an unpacked UCD.zip, or
                                 /usr/share/unicode of a newer unicode-data package) into
                                 tools/unicode-data and write the tables from them

DIR defaults to tools/unicode-data, the files of the one version the tables are made from,
kept in the repository so that the tables, their tests and this check do not depend on the
machine's data. Only the standard library.

The tables of src/text/tables.inc, each searched by binary search:
- simple case folding (CaseFolding.txt, statuses C and S) as runs: code points start,
  start + stride, ... (count of them, stride 1 or 2) all fold by adding one delta;
- White_Space (PropList.txt) and the printable characters (UnicodeData.txt: general
  categories L, M, N, P, S, and U+0020) as sorted boundaries where the property switches
  on and off: for each plane of 65,536 code points its own 16-bit offsets, all planes in
  one array with the index where each plane's part begins;
- the characters a URL never holds because they hide, turn the text's direction or only
  look like a part of it: Bidi_Control and White_Space from U+0080 (PropList.txt),
  Default_Ignorable_Code_Point (DerivedCoreProperties.txt), and the look-alikes: the
  full-width and small forms of the delimiters @ / : ? # (their <wide> and <small>
  decompositions in UnicodeData.txt), the fraction and division slashes, and the
  typographic quotes; as 32-bit boundaries, with the delimiter each look-alike stands for.
And, for the checker alone, src/checker/character_names.inc: the name of each of those
characters (UnicodeData.txt, a control's from NameAliases.txt), a run of numbered names
("VARIATION SELECTOR-17" ...) as one entry.
"""

import argparse
import os
import shutil
import sys

NEEDED = ("CaseFolding.txt", "DerivedCoreProperties.txt", "NameAliases.txt", "PropList.txt", "UnicodeData.txt")
VERSIONED = ("CaseFolding.txt", "DerivedCoreProperties.txt", "NameAliases.txt", "PropList.txt")
PRINTABLE_CATEGORIES = ("L", "M", "N", "P", "S")
# A run packs start << 11 | (count - 1) << 1 | (stride - 1).
COUNT_BITS = 10
# The delimiters of a URL whose full-width and small forms only look like them.
URL_DELIMITERS = "@/:?#"
# Look-alikes of a delimiter that no decomposition ties to it.
SLASH_LOOKALIKES = (0x2044, 0x2215)  # FRACTION SLASH, DIVISION SLASH
# Quotes pasted with a URL from a chat or a word processor; the ASCII quotes are forbidden.
TYPOGRAPHIC_QUOTES = range(0x2018, 0x2020)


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
    versions = {version_of(os.path.join(data_dir, name)) for name in VERSIONED}
    if len(versions) != 1:
        raise SystemExit(f"{data_dir}: the data files are of different versions: {', '.join(sorted(versions))}")
    return versions.pop()


def read_folding(path):
    folds = {}
    for fields in data_lines(path):
        if fields[1] in ("C", "S"):
            folds[int(fields[0], 16)] = int(fields[2], 16)
    return folds


def read_property(path, name):
    points = set()
    for fields in data_lines(path):
        if fields[1] == name:
            first, last = code_points(fields[0])
            points.update(range(first, last + 1))
    return points


def read_names(data_dir):
    """The name of every assigned code point that has one of its own (not a range's), a
    control's from its first control alias."""
    names = {}
    for fields in data_lines(os.path.join(data_dir, "UnicodeData.txt")):
        if not fields[1].startswith("<"):
            names[int(fields[0], 16)] = fields[1]
    for fields in data_lines(os.path.join(data_dir, "NameAliases.txt")):
        point = int(fields[0], 16)
        if fields[2] == "control" and point not in names:
            names[point] = fields[1]
    return names


def read_delimiter_lookalikes(path):
    """Each look-alike of a URL delimiter, with the delimiter it looks like."""
    lookalikes = {point: "/" for point in SLASH_LOOKALIKES}
    for fields in data_lines(path):
        decomposition = fields[5].split()
        if len(decomposition) == 2 and decomposition[0] in ("<wide>", "<small>"):
            target = chr(int(decomposition[1], 16))
            if target in URL_DELIMITERS:
                lookalikes[int(fields[0], 16)] = target
    return lookalikes


def read_misleading(data_dir):
    """The characters a URL never holds (see the top of this file)."""
    props = os.path.join(data_dir, "PropList.txt")
    points = read_property(props, "Bidi_Control")
    points |= {p for p in read_property(props, "White_Space") if p >= 0x80}
    points |= read_property(os.path.join(data_dir, "DerivedCoreProperties.txt"), "Default_Ignorable_Code_Point")
    points |= set(read_delimiter_lookalikes(os.path.join(data_dir, "UnicodeData.txt")))
    points |= set(TYPOGRAPHIC_QUOTES)
    return points


def ranges_of(points):
    ranges = []
    for point in sorted(points):
        if ranges and ranges[-1][1] == point - 1:
            ranges[-1][1] = point
        else:
            ranges.append([point, point])
    return ranges


def name_runs(points, names):
    """(first, count, number, text) for each named point of the set: a name of its own, or a
    run of consecutive points named text + number, text + number + 1, ..."""
    runs = []
    for point in sorted(p for p in points if p in names):
        name = names[point]
        stem, _, digits = name.rpartition("-")
        if runs and digits.isdigit() and not digits.startswith("0"):
            first, count, number, text = runs[-1]
            if text == stem + "-" and first + count == point and number + count == int(digits):
                runs[-1] = (first, count + 1, number, text)
                continue
        if digits.isdigit() and not digits.startswith("0"):
            runs.append((point, 1, int(digits), stem + "-"))
        else:
            runs.append((point, 1, 0, name))
    return runs


def render_names(data_dir, points):
    runs = name_runs(points, read_names(data_dir))
    lines = [
        "// Generated by tools/gen_unicode_tables.py from the Unicode Character Database "
        + data_version(data_dir)
        + ". Do not edit.",
        "// Included by src/checker/character_names.cpp only: the name of each character the",
        "// URL rule refuses, in order; a run of count code points from first is named",
        "// name + number, name + (number + 1), ...; number 0: one code point named name.",
        "inline constexpr characterNameRun characterNames[] = {",
    ]
    for first, count, number, text in runs:
        lines.append(f'    {{0x{first:04X}, {count}, {number}, "{text}"}},')
    lines += ["};", ""]
    return "\n".join(lines), len(runs)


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

    white = plane_boundaries(read_property(os.path.join(data_dir, "PropList.txt"), "White_Space"))
    printable = plane_boundaries(read_printable(os.path.join(data_dir, "UnicodeData.txt")))
    assert not any(white[1:]), "White_Space above the Basic Multilingual Plane"
    printable_edges = [e for edges in printable for e in edges]
    printable_starts = plane_index(printable)

    misleading_edges = [e for first, last in ranges_of(read_misleading(data_dir)) for e in (first, last + 1)]
    # Switch points below 0x10000 in 16 bits, the rest in 32: no range may cross from one part
    # to the other.
    misleading_bmp = [e for e in misleading_edges if e < 0x10000]
    misleading_astral = [e for e in misleading_edges if e >= 0x10000]
    assert len(misleading_bmp) % 2 == 0, "a misleading range crosses U+FFFF"
    lookalikes = read_delimiter_lookalikes(os.path.join(data_dir, "UnicodeData.txt"))
    assert all(point < 0x10000 for point in lookalikes), "a look-alike beyond the BMP"
    lookalike_points = sorted(lookalikes)
    lookalike_marks = "".join(lookalikes[point] for point in lookalike_points)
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
        "// Characters a URL never holds: Bidi_Control, Default_Ignorable_Code_Point, White_Space",
        "// from U+0080, the look-alikes of the delimiters @ / : ? # and the typographic quotes;",
        "// switch points in the Basic Multilingual Plane, and above it.",
        c_array("uint16_t", "misleadingBmp", misleading_bmp, 8, 4),
        c_array("uint32_t", "misleadingAstral", misleading_astral, 6, 5),
        "// Each look-alike of a delimiter, in order, and the delimiter it looks like.",
        c_array("uint16_t", "lookalikePoints", lookalike_points, 8, 4),
        f'inline constexpr char lookalikeMarks[] = "{lookalike_marks}";',
        "",
    ]
    sizes = {
        "folding": len(packed) * 8,
        "white space": len(white[0]) * 2,
        "printable": len(printable_edges) * 2 + len(printable_starts) * 2,
        "misleading in a URL": len(misleading_bmp) * 2 + len(misleading_astral) * 4
        + len(lookalike_points) * 3,
    }
    return "\n".join(parts), sizes


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pinned = os.path.join(here, "unicode-data")
    src = os.path.normpath(os.path.join(here, "..", "src"))
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", default=pinned)
    parser.add_argument("--out", default=os.path.join(src, "text", "tables.inc"))
    parser.add_argument("--names", default=os.path.join(src, "checker", "character_names.inc"))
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
    names, name_count = render_names(args.data, read_misleading(args.data))
    summary = ", ".join(f"{k} {v} bytes" for k, v in sizes.items()) + f"; {name_count} name entries"
    if args.check:
        for path, wanted in ((args.out, text), (args.names, names)):
            with open(path, encoding="utf-8") as f:
                if f.read() != wanted:
                    print(f"{path} differs from what {args.data} gives: run {sys.argv[0]}")
                    return 1
        print(f"{args.out} and {args.names} match the Unicode {data_version(args.data)} data of {args.data} ({summary})")
        return 0
    for path, wanted in ((args.out, text), (args.names, names)):
        with open(path, "w", encoding="utf-8") as f:
            f.write(wanted)
    print(f"wrote {args.out} and {args.names} from Unicode {data_version(args.data)}: {summary}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
