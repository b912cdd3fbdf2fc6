#!/usr/bin/env python3
"""Generates compiler/cpp/charset_tables.inc, the display-width, combining
and printable tables of the preprocessor library's character utilities.

The tables are made from scripts/unicode-15.1-charset.txt, the properties
they need of every assigned character of Unicode 15.1.0, so that they can be
regenerated without the network:
    python3 scripts/gen_charset_tables.py > compiler/cpp/charset_tables.inc

That file is itself extracted from the Unicode Character Database of
Debian's unicode-data package (UnicodeData.txt, EastAsianWidth.txt and
PropList.txt of Unicode 15.0.0) and the characters that Unicode 15.1.0 adds,
listed in scripts/unicode-15.1-additions.txt:
    python3 scripts/gen_charset_tables.py --extract [/usr/share/unicode] \\
        > scripts/unicode-15.1-charset.txt

Each table is a run-length list: the inclusive end of each run and its value,
the first run starting at U+0000.
  - display width: 0 for nonspacing and enclosing marks, for format
    characters except U+00AD and the prepended concatenation marks
    (Prepended_Concatenation_Mark of PropList.txt, U+110BD and U+110CD
    included), and for the Hangul medial vowels and final consonants
    (U+1160..U+11FF, U+D7B0..U+D7FF); 2 for assigned characters of
    East_Asian_Width W or F and for U+3248..U+324F; 1 otherwise, unassigned
    code points included.  The trailing run of width 1 is left out: the
    lookup answers 1 past the last end.
  - combining: 1 for a non-zero canonical combining class; the runs go on
    to U+10FFFF.
  - printable: 1 for assigned letters, marks, numbers, punctuation, symbols
    and separators; the runs go on to U+10FFFF.
The generator fails when a table's number of runs is not the one recorded
for the Unicode version of its input.
"""
import os
import sys

LAST_CODE = 0x10FFFF
HERE = os.path.dirname(os.path.abspath(__file__))
INPUT = os.path.join(HERE, "unicode-15.1-charset.txt")
ADDITIONS = os.path.join(HERE, "unicode-15.1-additions.txt")

# The number of runs of each table under the rules above, by Unicode version.
EXPECTED_RANGES = {
    "15.1.0": {"display_width": 957, "combining": 385, "printable": 1423},
}


def code_range(text):
    if ".." in text:
        first, last = text.split("..")
        return int(first, 16), int(last, 16)
    return int(text, 16), int(text, 16)


def data_lines(path):
    """The fields of each line of PATH that is neither empty nor a comment."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


# Extraction from the Unicode Character Database.


def read_unicode_data(path):
    category, combining = {}, {}
    pending_first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            code = int(fields[0], 16)
            if fields[1].endswith(", First>"):
                pending_first = code
                continue
            first = pending_first if fields[1].endswith(", Last>") else code
            pending_first = None
            for c in range(first, code + 1):
                category[c] = fields[2]
                if fields[3] != "0":
                    combining[c] = int(fields[3])
    return category, combining


def read_property(path, wanted=None):
    values = {}
    for fields in data_lines(path):
        if wanted is not None and fields[1] != wanted:
            continue
        first, last = code_range(fields[0])
        for c in range(first, last + 1):
            values[c] = fields[1]
    return values


def ucd_version(ucd):
    with open(os.path.join(ucd, "DerivedAge.txt"), encoding="utf-8") as f:
        first = f.readline()
    return first.split("-")[1].split(".txt")[0]


def extract(ucd):
    category, combining = read_unicode_data(os.path.join(ucd, "UnicodeData.txt"))
    east_asian = read_property(os.path.join(ucd, "EastAsianWidth.txt"))
    prepended = read_property(os.path.join(ucd, "PropList.txt"), "Prepended_Concatenation_Mark")
    for codes, cat, eaw in data_lines(ADDITIONS):
        first, last = code_range(codes)
        for c in range(first, last + 1):
            category[c] = cat
            east_asian[c] = eaw

    def key(c):
        cat = category.get(c)
        if cat is None:
            return None
        wide = east_asian.get(c) if east_asian.get(c) in ("W", "F") else "-"
        return (cat, wide, 1 if c in combining else 0, 1 if c in prepended else 0)

    out = [
        "# The properties of every assigned character of Unicode 15.1.0 that",
        "# scripts/gen_charset_tables.py reads, as ranges of characters that share",
        "# them: general category; East_Asian_Width when W or F, else -; 1 for a",
        "# non-zero canonical combining class; 1 for Prepended_Concatenation_Mark.",
        "# Code points not listed are unassigned.",
        "# Extracted by gen_charset_tables.py --extract from the Unicode Character",
        f"# Database {ucd_version(ucd)} (Debian's unicode-data package) and",
        "# scripts/unicode-15.1-additions.txt.",
        "@version 15.1.0",
    ]
    start, previous = None, None
    for c in range(LAST_CODE + 2):
        k = key(c) if c <= LAST_CODE else None
        if k != previous:
            if previous is not None:
                codes = f"{start:04X}" if start == c - 1 else f"{start:04X}..{c - 1:04X}"
                out.append(";".join([codes, *map(str, previous)]))
            start, previous = c, k
    return "\n".join(out) + "\n"


# Generation of the tables.


def read_input(path):
    version, chars = None, {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("@version "):
                version = line.split()[1]
    for fields in data_lines(path):
        if fields[0].startswith("@"):
            continue
        first, last = code_range(fields[0])
        record = (fields[1], fields[2], fields[3] == "1", fields[4] == "1")
        for c in range(first, last + 1):
            chars[c] = record
    return version, chars


def runs(value_of, beyond=None):
    """Runs of VALUE_OF over every code point; a trailing run of BEYOND is
    left out."""
    ends, values = [], []
    previous = value_of(0)
    for c in range(1, LAST_CODE + 1):
        v = value_of(c)
        if v != previous:
            ends.append(c - 1)
            values.append(previous)
            previous = v
    ends.append(LAST_CODE)
    values.append(previous)
    if beyond is not None and values[-1] == beyond:
        ends.pop()
        values.pop()
    return ends, values


def emit(out, name, ends, values):
    out.append(f"inline constexpr int {name}_ranges = {len(ends)};")
    out.append(f"inline constexpr uint32_t {name}_ends[{name}_ranges] = {{")
    for i in range(0, len(ends), 8):
        out.append("    " + ", ".join(f"0x{e:04X}" for e in ends[i:i + 8]) + ",")
    out.append("};")
    out.append(f"inline constexpr unsigned char {name}_values[{name}_ranges] = {{")
    for i in range(0, len(values), 24):
        out.append("    " + ", ".join(str(v) for v in values[i:i + 24]) + ",")
    out.append("};")
    out.append("")


def tables(chars):
    unassigned = ("Cn", "-", False, False)

    def width(c):
        cat, wide, _, prepended = chars.get(c, unassigned)
        if cat in ("Mn", "Me"):
            return 0
        if cat == "Cf" and c != 0xAD and not prepended:
            return 0
        if 0x1160 <= c <= 0x11FF or 0xD7B0 <= c <= 0xD7FF:
            return 0
        if cat != "Cn" and wide in ("W", "F"):
            return 2
        if 0x3248 <= c <= 0x324F:
            return 2
        return 1

    def combining(c):
        return 1 if chars.get(c, unassigned)[2] else 0

    def printable(c):
        return 1 if chars.get(c, unassigned)[0][0] in "LMNPSZ" else 0

    return {
        "display_width": runs(width, beyond=1),
        "combining": runs(combining),
        "printable": runs(printable),
    }


def generate(path):
    version, chars = read_input(path)
    made = tables(chars)
    expected = EXPECTED_RANGES.get(version)
    if expected is None:
        sys.exit(f"gen_charset_tables: no range counts are recorded for Unicode {version}")
    wrong = [f"{name} has {len(made[name][0])} ranges, not {count}"
             for name, count in expected.items() if len(made[name][0]) != count]
    if wrong:
        sys.exit(f"gen_charset_tables: Unicode {version}: " + "; ".join(wrong))
    out = [
        "// Generated by scripts/gen_charset_tables.py from the Unicode "
        f"{version} properties",
        "// of scripts/unicode-15.1-charset.txt.  Do not edit.",
        "// Each table: the inclusive end of each run of code points and its value.",
        "",
        f'inline constexpr const char* unicode_version = "{version}";',
        "",
    ]
    for name in ("display_width", "combining", "printable"):
        emit(out, name, *made[name])
    return "\n".join(out).rstrip("\n") + "\n"


def main():
    args = sys.argv[1:]
    if args and args[0] == "--extract":
        sys.stdout.write(extract(args[1] if len(args) > 1 else "/usr/share/unicode"))
    else:
        sys.stdout.write(generate(args[0] if args else INPUT))


if __name__ == "__main__":
    main()
