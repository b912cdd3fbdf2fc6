#!/usr/bin/env python3
"""Generates compiler/cpp/charset-ucn_tables.inc, the identifier-character
ranges, the composition pairs and the Unicode name tree of the
preprocessor's universal character names.

Inputs: the Unicode Character Database 15.0.0 of Debian's unicode-data
package (UnicodeData.txt, NameAliases.txt, DerivedCoreProperties.txt,
DerivedNormalizationProps.txt, Jamo.txt), the changes of Unicode 15.1.0
listed in scripts/unicode-15.1-identifier-delta.txt, and the identifier lists
of the C and C++ standards in scripts/identifier-ucn-ranges.txt:
    python3 scripts/gen_ucn_tables.py [/usr/share/unicode] > compiler/cpp/charset-ucn_tables.inc

The range table holds, for runs of code points that share them, the flags
  0x001 C99, 0x002 C99 digit, 0x004 C++98, 0x008 C11, 0x010 C11 not first,
  0x020 XID_Continue, 0x040 not XID_Start, 0x080 acceptable in identifier
  normal form, 0x100 NFC, 0x200 NFKC, 0x400 may compose with the character
  before it
and the canonical combining class.  Code points below U+00A0 are never
valid as escapes in identifiers; they and every code point no list allows
carry only the flags 0x080, 0x100 and 0x200.  For the others the
normalization flags come from the NFC and NFKC quick checks (0x400 for NFC
"maybe"), except that a character whose canonical decomposition consists of
characters valid in identifiers (ASCII letters, digits and '_' included)
lacks 0x100 and 0x080.  The generator fails when the number of runs is not
the one recorded for the Unicode version of its inputs: that number checks
the inputs.

The name tree is a radix tree over every character name and every name
alias of the types correction, control and alternate; the names of the
Hangul syllables and of the ideographs named by code point are left to the
algorithmic rules, their prefixes holding the values 0xD800 to 0xD805.
"""
import os
import sys

from gen_charset_tables import code_range, data_lines

HERE = os.path.dirname(os.path.abspath(__file__))
DELTA = os.path.join(HERE, "unicode-15.1-identifier-delta.txt")
LISTS = os.path.join(HERE, "identifier-ucn-ranges.txt")
LAST_CODE = 0x10FFFF

EXPECTED_RANGES = {"15.1.0": 2770}

C99, C99_DIGIT, CXX98, C11, C11_NOT_FIRST = 0x001, 0x002, 0x004, 0x008, 0x010
XID, NOT_XID_START, IDENTIFIER_NORMAL, NFC, NFKC, CONTEXT = 0x020, 0x040, 0x080, 0x100, 0x200, 0x400
LANGUAGES = C99 | CXX98 | C11 | XID

LIST_FLAGS = {"C99": C99, "C99-DIGIT": C99_DIGIT, "CXX98": CXX98, "C11": C11,
              "C11-NOT-FIRST": C11_NOT_FIRST}

# Algorithmic name prefixes, in the order of their tree values.
HANGUL_PREFIX = "HANGUL SYLLABLE "
HEX_PREFIXES = ["CJK UNIFIED IDEOGRAPH-", "TANGUT IDEOGRAPH-", "KHITAN SMALL SCRIPT CHARACTER-",
                "NUSHU CHARACTER-", "CJK COMPATIBILITY IDEOGRAPH-"]
ALIAS_KINDS = ("correction", "control", "alternate")


def property_set(path, name, value=None):
    codes = set()
    for fields in data_lines(path):
        if fields[1] != name or (value is not None and fields[2] != value):
            continue
        first, last = code_range(fields[0])
        codes.update(range(first, last + 1))
    return codes


def read_delta():
    version, names, xid_start, xid_continue = None, {}, set(), set()
    with open(DELTA, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("@version "):
                version = line.split()[1]
                continue
            if not line or line.startswith("#"):
                continue
            fields = line.split(";")
            first, last = code_range(fields[1])
            if fields[0] == "name":
                names[first] = fields[2]
            elif fields[0] == "xid_start":
                xid_start.update(range(first, last + 1))
            elif fields[0] == "xid_continue":
                xid_continue.update(range(first, last + 1))
            else:
                sys.exit(f"gen_ucn_tables: unknown change {fields[0]} in {DELTA}")
    return version, names, xid_start, xid_continue


def read_unicode_data(ucd):
    names, combining, decomposition = {}, {}, {}
    with open(os.path.join(ucd, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            code = int(fields[0], 16)
            if not fields[1].startswith("<"):
                names[code] = fields[1]
            if fields[3] != "0":
                combining[code] = int(fields[3])
            if fields[5] and not fields[5].startswith("<"):
                decomposition[code] = [int(x, 16) for x in fields[5].split()]
    return names, combining, decomposition


def range_table(ucd, xid_start_added, xid_continue_added, combining, decomposition):
    """Runs of ((flags, combining class), last code point)."""
    flags = [0] * (LAST_CODE + 1)
    for fields in data_lines(LISTS):
        kind, first, last = fields[0].split()
        for c in range(int(first, 16), int(last, 16) + 1):
            flags[c] |= LIST_FLAGS[kind]
    core = os.path.join(ucd, "DerivedCoreProperties.txt")
    xid_start = property_set(core, "XID_Start") | xid_start_added
    xid_continue = property_set(core, "XID_Continue") | xid_continue_added
    for c in xid_continue:
        flags[c] |= XID | (0 if c in xid_start else NOT_XID_START)
    norm = os.path.join(ucd, "DerivedNormalizationProps.txt")
    not_nfc = property_set(norm, "NFC_QC", "N")
    maybe_nfc = property_set(norm, "NFC_QC", "M")
    not_nfkc = property_set(norm, "NFKC_QC", "N") | property_set(norm, "NFKC_QC", "M")

    # A character whose canonical decomposition consists of characters
    # valid in identifiers (the ASCII letters, digits and '_' included) is
    # not taken as normalized unless it is in NFKC: its flags leave out NFC
    # and the identifier normal form.
    decomposable = {c for c, parts in decomposition.items()
                    if all(flags[x] & LANGUAGES for x in parts)}
    for c in range(LAST_CODE + 1):
        f = flags[c]
        if c < 0xA0:
            f = 0
        if f & LANGUAGES == 0:
            # Not valid in identifiers: only its combining class matters.
            flags[c] = IDENTIFIER_NORMAL | NFC | NFKC
            continue
        if c in maybe_nfc:
            f |= CONTEXT
        elif c not in not_nfc:
            if c not in decomposable:
                f |= NFC | IDENTIFIER_NORMAL
            if c not in not_nfkc:
                f |= NFKC
        flags[c] = f
    runs = []
    for c in range(LAST_CODE + 1):
        key = (flags[c], combining.get(c, 0))
        if runs and runs[-1][0] == key:
            runs[-1][1] = c
        else:
            runs.append([key, c])
    return runs


def composition_map(ucd, decomposition):
    """(first, second) -> the character they compose to under NFC."""
    excluded = property_set(os.path.join(ucd, "DerivedNormalizationProps.txt"),
                            "Full_Composition_Exclusion")
    return {tuple(parts): code for code, parts in decomposition.items()
            if len(parts) == 2 and code not in excluded}


def composition_pairs(ucd, decomposition):
    by_second = {}
    for first, second in composition_map(ucd, decomposition):
        by_second.setdefault(second, set()).add(first)
    return sorted((second, sorted(firsts)) for second, firsts in by_second.items())


def all_names(ucd, names, added_names):
    result = {}
    prefixes = [HANGUL_PREFIX] + HEX_PREFIXES

    def add(name, code):
        if any(name.startswith(p) for p in prefixes):
            return
        if result.setdefault(name, code) != code:
            sys.exit(f"gen_ucn_tables: the name {name} names two characters")

    for code, name in names.items():
        add(name, code)
    for code, name in added_names.items():
        add(name, code)
    for fields in data_lines(os.path.join(ucd, "NameAliases.txt")):
        if fields[2] in ALIAS_KINDS:
            add(fields[1], int(fields[0], 16))
    for i, prefix in enumerate(prefixes):
        result[prefix] = 0xD800 + i
    return result


def jamo_names(ucd):
    short = {}
    for fields in data_lines(os.path.join(ucd, "Jamo.txt")):
        short[int(fields[0], 16)] = fields[1]
    lead = [short.get(0x1100 + i, "") for i in range(19)]
    vowel = [short.get(0x1161 + i, "") for i in range(21)]
    trail = [""] + [short.get(0x11A8 + i, "") for i in range(27)]
    return lead + vowel + trail


class Node:
    def __init__(self, key):
        self.key = key
        self.value = None
        self.children = []


def radix_tree(names):
    """The root's children: a radix tree over the names whose keys hold at
    most 63 bytes and, where a key would cross a blank, end after it."""
    root = Node("")

    def insert(node, name, value):
        for child in node.children:
            common = 0
            limit = min(len(child.key), len(name))
            while common < limit and child.key[common] == name[common]:
                common += 1
            if common == 0:
                continue
            if common < len(child.key):
                tail = Node(child.key[common:])
                tail.value, tail.children = child.value, child.children
                child.key, child.value, child.children = child.key[:common], None, [tail]
            if common == len(name):
                child.value = value
            else:
                insert(child, name[common:], value)
            return
        leaf = Node(name)
        leaf.value = value
        node.children.append(leaf)

    for name, value in names.items():
        insert(root, name, value)

    def split_long(node):
        for child in node.children:
            split_long(child)
            while len(child.key) > 63:
                cut = child.key.rfind(" ", 0, 63) + 1 or 63
                tail = Node(child.key[cut:])
                tail.value, tail.children = child.value, child.children
                child.key, child.value, child.children = child.key[:cut], None, [tail]
                child = tail
        node.children.sort(key=lambda n: n.key.encode())

    split_long(root)
    return root.children


def word_dictionary(nodes):
    keys = set()

    def collect(list_):
        for n in list_:
            if len(n.key) > 1:
                keys.add(n.key)
            collect(n.children)

    collect(nodes)
    text = ""
    offsets = {}
    for key in sorted(keys, key=lambda k: (-len(k), k)):
        at = text.find(key)
        if at < 0:
            at = len(text)
            text += key
        offsets[key] = at
    if len(text) > 0xFFFF:
        sys.exit(f"gen_ucn_tables: the word dictionary takes {len(text)} bytes")
    return text, offsets


def varint_length(n):
    length = 1
    while n >= 0x80:
        n >>= 7
        length += 1
    return length


def varint(n, length):
    """N in LENGTH groups of 7 bits, low group first, bit 7 set on every byte
    but the last."""
    return bytes(((n >> (7 * i)) & 0x7F) | (0x80 if i < length - 1 else 0) for i in range(length))


def encode_tree(nodes, offsets):
    """Sibling lists laid out depth first, each list contiguous and every
    child list after its parent's list."""
    lists = []  # (nodes) in layout order

    def order(list_):
        lists.append(list_)
        for n in list_:
            if n.children:
                order(n.children)

    order(nodes)
    child_gap = {}  # id(node) -> size guess of its offset field
    for list_ in lists:
        for n in list_:
            child_gap[id(n)] = 1
    while True:
        position, starts = 0, {}
        for list_ in lists:
            starts[id(list_)] = position
            for i, n in enumerate(list_):
                position += 1 if len(n.key) == 1 else 3
                if n.value is not None:
                    position += 3
                if n.children:
                    position += child_gap[id(n)]
                if i == len(list_) - 1 and n.value is None:
                    position += 1
        out = bytearray()
        changed = False
        for list_ in lists:
            assert changed or len(out) == starts[id(list_)]
            for i, n in enumerate(list_):
                last = i == len(list_) - 1
                has_value = n.value is not None
                if len(n.key) == 1 and 32 <= ord(n.key) < 96:
                    out.append(0x80 | (0x40 if has_value else 0) | (ord(n.key) - 32))
                else:
                    at = offsets[n.key] if len(n.key) > 1 else None
                    if at is None:
                        sys.exit(f"gen_ucn_tables: no single-byte key for {n.key!r}")
                    out += bytes([(0x40 if has_value else 0) | len(n.key), at & 0xFF, at >> 8])
                if has_value:
                    out += bytes([n.value & 0xFF, (n.value >> 8) & 0xFF,
                                  (n.value >> 16) | (0x40 if last else 0) |
                                  (0x80 if n.children else 0)])
                if n.children:
                    guess = child_gap[id(n)]
                    offset = starts[id(n.children)] - (len(out) + guess)
                    if varint_length(offset) > guess:
                        # Lengths only grow, so the layout settles.
                        guess = child_gap[id(n)] = varint_length(offset)
                        changed = True
                    out += varint(offset, guess)
                if last and not has_value:
                    out.append(0xFF)
        if not changed:
            return bytes(out)


def emit_bytes(out, name, data, per_line=24):
    out.append(f"inline constexpr unsigned char {name}[{len(data)}] = {{")
    for i in range(0, len(data), per_line):
        out.append("    " + ",".join(str(b) for b in data[i:i + per_line]) + ",")
    out.append("};")


def emit_text(out, name, text, per_line=96):
    out.append(f"inline constexpr char {name}[{len(text) + 1}] =")
    for i in range(0, len(text), per_line):
        out.append('    "' + text[i:i + per_line] + '"')
    out.append(";")


def main():
    ucd = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    version, added_names, xid_start_added, xid_continue_added = read_delta()
    names, combining, decomposition = read_unicode_data(ucd)
    runs = range_table(ucd, xid_start_added, xid_continue_added, combining, decomposition)
    if version not in EXPECTED_RANGES:
        sys.exit(f"gen_ucn_tables: no range count is recorded for Unicode {version}")
    expected = EXPECTED_RANGES[version]
    if len(runs) != expected:
        sys.exit(f"gen_ucn_tables: {len(runs)} identifier ranges, not the {expected} of "
                 f"Unicode {version}: the inputs are not the expected ones")
    pairs = composition_pairs(ucd, decomposition)
    tree_names = all_names(ucd, names, added_names)
    longest = max(len(n) for n in tree_names)
    nodes = radix_tree(tree_names)
    words, offsets = word_dictionary(nodes)
    tree = encode_tree(nodes, offsets)
    jamo = jamo_names(ucd)

    out = [
        "// Generated by scripts/gen_ucn_tables.py from the Unicode Character Database",
        f"// 15.0.0, the changes of Unicode {version} in",
        "// scripts/unicode-15.1-identifier-delta.txt and the identifier lists of",
        "// scripts/identifier-ucn-ranges.txt.  Do not edit.",
        "",
        f'inline constexpr const char* ucn_unicode_version = "{version}";',
        f"inline constexpr size_t longest_unicode_name = {longest};",
        "",
        f"inline constexpr int ucn_range_count = {len(runs)};",
        "inline constexpr ucn_range ucn_range_table[ucn_range_count] = {",
    ]
    for i in range(0, len(runs), 4):
        out.append("    " + " ".join(f"{{0x{f:03X}, {cc}, 0x{end:04X}}},"
                                     for (f, cc), end in runs[i:i + 4]))
    out.append("};")
    out.append("")
    firsts = []
    entries = []
    for second, fs in pairs:
        entries.append(f"{{0x{second:04X}, {len(firsts)}, {len(fs)}}},")
        firsts += fs
    out.append(f"inline constexpr int composition_count = {len(entries)};")
    out.append("inline constexpr composition_entry composition_table[composition_count] = {")
    for i in range(0, len(entries), 4):
        out.append("    " + " ".join(entries[i:i + 4]))
    out.append("};")
    out.append(f"inline constexpr uint32_t composition_firsts[{len(firsts)}] = {{")
    for i in range(0, len(firsts), 8):
        out.append("    " + " ".join(f"0x{c:04X}," for c in firsts[i:i + 8]))
    out.append("};")
    out.append("")
    out.append("// The short names of the leading consonants, vowels and trailing")
    out.append("// consonants of the Hangul syllables.")
    out.append(f"inline constexpr char hangul_jamo_names[{len(jamo)}][4] = {{")
    for i in range(0, len(jamo), 12):
        out.append("    " + " ".join(f'"{j}",' for j in jamo[i:i + 12]))
    out.append("};")
    out.append("")
    emit_text(out, "unicode_name_words", words)
    out.append("")
    emit_bytes(out, "unicode_name_tree", tree)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
