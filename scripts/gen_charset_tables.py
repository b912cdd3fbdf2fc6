#!/usr/bin/env python3
"""Generates compiler/cpp/charset_tables.inc, the display-width, combining
and printable tables of the preprocessor library's character utilities.

Inputs: UnicodeData.txt and EastAsianWidth.txt of the Unicode Character
Database (Debian's unicode-data package, /usr/share/unicode), plus the
characters of scripts/unicode-15.1-additions.txt:
    python3 scripts/gen_charset_tables.py [/usr/share/unicode] > compiler/cpp/charset_tables.inc

Each table is a run-length list: the inclusive end of each run and its
value; the trailing run of the value that lies beyond the table is left
out.
  - display width: 0 for nonspacing and enclosing marks, for format
    characters except U+00AD and the prepended concatenation marks, and for
    the Hangul medial vowels and final consonants; 2 for assigned characters
    of East_Asian_Width W or F and for U+3248..U+324F; 1 otherwise;
  - combining: 1 for a non-zero canonical combining class;
  - printable: 1 for assigned letters, marks, numbers, punctuation, symbols
    and separators.
"""
import os
import sys

LAST_CODE = 0x10FFFF
PREPENDED_MARKS = set(range(0x600, 0x606)) | {0x6DD, 0x70F, 0x890, 0x891, 0x8E2}


def code_range(text):
    if ".." in text:
        first, last = text.split("..")
        return int(first, 16), int(last, 16)
    return int(text, 16), int(text, 16)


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


def read_east_asian_width(path):
    width = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            codes, value = line.split(";")
            first, last = code_range(codes.strip())
            for c in range(first, last + 1):
                width[c] = value.strip()
    return width


def read_additions(path, category, east_asian):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            codes, cat, eaw = line.split(";")
            first, last = code_range(codes)
            for c in range(first, last + 1):
                category[c] = cat
                east_asian[c] = eaw


def version_of(ucd):
    with open(os.path.join(ucd, "ReadMe.txt"), encoding="utf-8") as f:
        for line in f:
            if "Version" in line or "version" in line:
                for word in line.replace(",", " ").split():
                    if word[0].isdigit() and word.count(".") == 2:
                        return word
    with open(os.path.join(ucd, "DerivedAge.txt"), encoding="utf-8") as f:
        first = f.readline()
    return first.split("-")[1].split(".txt")[0]


def runs(value_of, beyond):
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
    while values and values[-1] == beyond:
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


def main():
    ucd = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    here = os.path.dirname(os.path.abspath(__file__))
    category, combining = read_unicode_data(os.path.join(ucd, "UnicodeData.txt"))
    east_asian = read_east_asian_width(os.path.join(ucd, "EastAsianWidth.txt"))
    read_additions(os.path.join(here, "unicode-15.1-additions.txt"), category, east_asian)

    def width(c):
        cat = category.get(c, "Cn")
        if cat in ("Mn", "Me"):
            return 0
        if cat == "Cf" and c != 0xAD and c not in PREPENDED_MARKS:
            return 0
        if 0x1160 <= c <= 0x11FF or 0xD7B0 <= c <= 0xD7FF:
            return 0
        if cat != "Cn" and east_asian.get(c) in ("W", "F"):
            return 2
        if 0x3248 <= c <= 0x324F:
            return 2
        return 1

    def printable(c):
        return 1 if category.get(c, "Cn")[0] in "LMNPSZ" else 0

    out = [
        "// Generated by scripts/gen_charset_tables.py from the Unicode Character",
        f"// Database {version_of(ucd)} and the characters of Unicode 15.1.0 that",
        "// scripts/unicode-15.1-additions.txt lists.  Do not edit.",
        "// Each table: the inclusive end of each run of code points and its value.",
        "",
        'inline constexpr const char* unicode_version = "15.1.0";',
        "",
    ]
    emit(out, "display_width", *runs(width, 1))
    emit(out, "combining", *runs(lambda c: 1 if c in combining else 0, 0))
    emit(out, "printable", *runs(printable, 0))
    sys.stdout.write("\n".join(out).rstrip("\n") + "\n")


if __name__ == "__main__":
    main()
