#!/usr/bin/env python3
"""Generates core/snames_data.h, the predefined names of every program.

Usage: gen_snames.py NAME_LIST [OUTPUT]

NAME_LIST is a text document that gives the predefined names as lines of the
form

    - FIRST to LAST: "name#name#...#"      (or "- FIRST: "name#"")

in position order.  The script checks that the pieces are contiguous and hold
exactly the names their positions announce, that the names are unique and
none is a one-character name (those are never entered), and that the groups
the classification predicates rely on start and end where expected.  It then
writes the name text, one Name_Id constant per name, and the attribute and
pragma enumerations.  The build never runs it: the output is committed.
"""

import re
import sys

PIECE = re.compile(r'^- (\d+)(?: to (\d+))?: "([^"]*)"\s*$')

TOTAL = 930
FIRST_ID = -399_999_997 + 256  # after the one-character names

# Groups: (first position, last position, first name, last name).
GROUPS = [
    (0, 164, "_parent", "stub"),
    (165, 183, "Oabs", "Oexpon"),
    (184, 260, "ada_83", "wide_character_encoding"),
    (261, 420, "abort_defer", "weak_external"),
    (421, 447, "ada", "stubbed"),
    (448, 453, "asm", "win32"),
    (454, 575, "address_type", "present"),
    (576, 758, "abort_signal", "stub_type"),
    (721, 746, "adjacent", "wide_wide_value"),
    (747, 750, "output", "write"),
    (751, 758, "elab_body", "stub_type"),
    (756, 758, "base", "stub_type"),
    (759, 762, "cpu", "secondary_stack_size"),
    (763, 765, "ceiling_locking", "concurrent_readers_locking"),
    (766, 767, "fifo_queuing", "priority_queuing"),
    (768, 771, "edf_across_priorities", "round_robin_within_priorities"),
    (772, 773, "concurrent", "sequential"),
    (774, 787, "short_float", "unsigned_128"),
    (788, 816, "access_check", "all_checks"),
    (817, 874, "abort", "xor"),
    (875, 899, "compilation_iso_date", "free"),
    (900, 905, "abstract", "tagged"),
    (906, 925, "discriminant", "assign_indexed"),
    (926, 928, "interface", "synchronized"),
    (929, 929, "some", "some"),
]

# Pragma names that lie outside the two pragma groups, in the order of their
# pragma codes (which follow the codes of the groups).
EXTRA_PRAGMAS = [
    "cpu", "default_scalar_storage_order", "dispatching_domain", "fast_math",
    "interface", "interrupt_priority", "preelaborable_initialization",
    "priority", "secondary_stack_size", "storage_size", "storage_unit",
]

FIRST_PRAGMA, LAST_PRAGMA = 184, 420
FIRST_ATTRIBUTE, LAST_ATTRIBUTE_ID = 576, 762  # the dual names take the last four codes


def fail(message):
    sys.stderr.write("gen_snames: " + message + "\n")
    sys.exit(1)


def read_pieces(path):
    pieces = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = PIECE.match(line)
            if m:
                first = int(m.group(1))
                last = int(m.group(2)) if m.group(2) else first
                pieces.append((first, last, m.group(3)))
    return pieces


def words(name):
    return "_".join(w[:1].upper() + w[1:] for w in name.split("_"))


def constant_name(name):
    if name.startswith("_"):
        return "Name_Internal_" + words(name[1:])
    if name[0] == "O" and name[1:].islower():
        return "Name_Op_" + words(name[1:])
    if name.isupper():
        return "Name_" + name
    return "Name_" + words(name)


def main():
    if len(sys.argv) not in (2, 3):
        fail("usage: gen_snames.py NAME_LIST [OUTPUT]")
    output = sys.argv[2] if len(sys.argv) == 3 else "core/snames_data.h"
    pieces = read_pieces(sys.argv[1])
    names = []
    for first, last, text in pieces:
        if first != len(names):
            fail("piece %d to %d does not follow position %d" % (first, last, len(names) - 1))
        if not text.endswith("#") or "##" in text:
            fail("piece %d to %d is not a list of names each ending in '#'" % (first, last))
        part = text[:-1].split("#")
        if len(part) != last - first + 1:
            fail("piece %d to %d holds %d names" % (first, last, len(part)))
        names.extend(part)
    if len(names) != TOTAL:
        fail("%d names instead of %d" % (len(names), TOTAL))
    full = "".join(n + "#" for n in names) + "#"
    if not full.startswith("_parent#_tag#off#space#") or not full.endswith(
            "#overriding#synchronized#some##"):
        fail("the name text does not begin and end as expected")
    if len(set(names)) != TOTAL:
        fail("duplicate names")
    for n in names:
        if len(n) < 2:
            fail("one-character name %r" % n)
    for first, last, a, b in GROUPS:
        if names[first] != a or names[last] != b:
            fail("group %d to %d is %s .. %s" % (first, last, names[first], names[last]))
    position = {n: i for i, n in enumerate(names)}
    for n in EXTRA_PRAGMAS:
        if n not in position or FIRST_PRAGMA <= position[n] <= LAST_PRAGMA:
            fail("pragma name %s is not outside the pragma groups" % n)
    consts = [constant_name(n) for n in names]
    if len(set(consts)) != TOTAL:
        fail("constant names collide")

    out = []
    w = out.append
    w("// Generated by scripts/gen_snames.py: do not edit.  The predefined names,")
    w("// entered in this order at start-up so that their ids are constants.")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w('#include "core/types.h"')
    w("")
    w("namespace Snames {")
    w("")
    w("inline constexpr int32_t Predefined_Name_Count = %d;" % TOTAL)
    w("")
    w("// Every name followed by '#'; one more '#' ends the list.")
    w("inline constexpr char Predefined_Name_Text[] =")
    for first, last, text in pieces:
        w("    // %d to %d" % (first, last) if first != last else "    // %d" % first)
        line = ""
        for n in text[:-1].split("#"):
            if line and len(line) + len(n) > 84:
                w('    "%s"' % line)
                line = ""
            line += n + "#"
        w('    "%s"' % line)
    w('    "#";')
    w("")
    w("inline constexpr Types::Name_Id First_Predefined_Name = %d;" % FIRST_ID)
    w("inline constexpr Types::Name_Id Last_Predefined_Name = %d;" % (FIRST_ID + TOTAL - 1))
    w("")
    for i, (n, c) in enumerate(zip(names, consts)):
        w("inline constexpr Types::Name_Id %s = %d;  // %s" % (c, FIRST_ID + i, n))
    w("")
    w("// Attribute codes: the position of the name from the first attribute on.")
    w("enum Attribute_Id : uint8_t {")
    for i in range(FIRST_ATTRIBUTE, LAST_ATTRIBUTE_ID + 1):
        w("  Attribute_%s = %d," % (words(names[i]), i - FIRST_ATTRIBUTE))
    w("};")
    w("")
    w("// Pragma codes: the two pragma groups in order, then the pragma names")
    w("// found elsewhere in the list, then Unknown_Pragma.")
    w("enum Pragma_Id : uint8_t {")
    code = 0
    for i in range(FIRST_PRAGMA, LAST_PRAGMA + 1):
        w("  Pragma_%s = %d," % (words(names[i]), code))
        code += 1
    for n in EXTRA_PRAGMAS:
        w("  Pragma_%s = %d," % (words(n), code))
        code += 1
    w("  Unknown_Pragma = %d," % code)
    w("};")
    w("")
    w("// Names of pragmas outside the pragma groups, in the order of their codes.")
    w("inline constexpr Types::Name_Id Extra_Pragma_Names[] = {")
    for n in EXTRA_PRAGMAS:
        w("    %s," % consts[position[n]])
    w("};")
    w("")
    w("}  // namespace Snames")
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
