#!/usr/bin/env python3
"""Generates the constant tables of the syntax tree store from tree/gen/.

Usage: gen_tree_tables.py [GEN_DIR [OUTPUT_DIR]]

GEN_DIR (default tree/gen) holds the data files, one row a line:

    node_kinds.txt      the node kinds in enumeration order
    node_classes.txt    Class | FIRST .. LAST | count
    node_sets.txt       Set | members | count      (members: kinds, ranges, sets)
    node_fields.txt     Field | Type | Place | Child | Lines | Kinds
    child_slots.txt     KIND, KIND : Field, Field     (traversal order)
    entity_kinds.txt    the entity kinds in enumeration order
    entity_classes.txt  Class | FIRST .. LAST | count | kind test (yes/no)
    entity_sets.txt     Set | members | count
    entity_fields.txt   Field | No. | Type | Place | Type_Only | Lines | Check | Kinds
    subtype_kinds.txt   the entity kinds that are not base types

A kind list is a comma-separated list of kinds, "A .. B" ranges, class and
set names; entity Kinds are also "all" (every kind) or "as Check".

The script checks the rows (counts of classes and sets, field numbering, no
two fields of one kind on the same bit) and writes into OUTPUT_DIR (default
tree/):

    tree_tables.h       enumerations, kind masks, field descriptors, tables
    tree_tables.cc      images, descriptors, slot counts, field lists
    node_tests.inc      the strict and optional node-kind tests
    entity_tests.inc    the strict and optional entity-kind tests
    tree_fields.def     one X-macro line a field, for the typed accessors

The build never runs it: the output is committed, and a test regenerates it
into a scratch directory and compares.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

FIELD_KINDS = [  # (name, bits), in enumeration order
    ("Flag_Field", 1), ("Node_Id_Field", 32), ("List_Id_Field", 32),
    ("Elist_Id_Field", 32), ("Name_Id_Field", 32), ("String_Id_Field", 32),
    ("Uint_Field", 32), ("Valid_Uint_Field", 32), ("Unat_Field", 32),
    ("Upos_Field", 32), ("Nonzero_Uint_Field", 32), ("Ureal_Field", 32),
    ("Node_Kind_Type_Field", 8), ("Entity_Kind_Type_Field", 8),
    ("Source_Ptr_Field", 32), ("Small_Paren_Count_Type_Field", 2),
    ("Union_Id_Field", 32), ("Convention_Id_Field", 8),
    ("Component_Alignment_Kind_Field", 2), ("Mechanism_Type_Field", 32),
]
BITS = dict(FIELD_KINDS)

# The fields of every node: (name, field kind, offset in units of its size).
COMMON = [
    ("Nkind", "Node_Kind_Type_Field", 0), ("Sloc", "Source_Ptr_Field", 3),
    ("In_List", "Flag_Field", 20), ("Rewrite_Ins", "Flag_Field", 21),
    ("Comes_From_Source", "Flag_Field", 22), ("Analyzed", "Flag_Field", 23),
    ("Error_Posted", "Flag_Field", 24),
    ("Small_Paren_Count", "Small_Paren_Count_Type_Field", 13),
    ("Check_Actuals", "Flag_Field", 25), ("Is_Ignored_Ghost_Node", "Flag_Field", 28),
    ("Link", "Union_Id_Field", 4),
]
TYPE_ONLY = {"-": "No_Type_Only", "base": "Base_Type_Only",
             "impl base": "Impl_Base_Type_Only", "root": "Root_Type_Only"}


def fail(message):
    sys.exit("gen_tree_tables: " + message)


def read_rows(path, columns=None):
    rows = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip():
                continue
            if columns is None:
                rows.append(line.strip())
                continue
            cells = [c.strip() for c in line.split("|")]
            if len(cells) != columns:
                fail("%s:%d: %d columns, expected %d" % (path, number, len(cells), columns))
            rows.append(cells)
    return rows


class Kinds:
    """An enumeration with its named classes and sets, as bit masks."""

    def __init__(self, names):
        self.names = names
        self.value = {n: i for i, n in enumerate(names)}
        self.named = {}  # class or set name -> frozenset of values

    def parse(self, text, where):
        result = set()
        for item in [x.strip() for x in text.split(",") if x.strip()]:
            if " .. " in item:
                a, b = [x.strip() for x in item.split(" .. ")]
                if a not in self.value or b not in self.value or self.value[a] > self.value[b]:
                    fail("%s: bad range %r" % (where, item))
                result.update(range(self.value[a], self.value[b] + 1))
            elif item in self.value:
                result.add(self.value[item])
            elif item in self.named:
                result.update(self.named[item])
            else:
                fail("%s: unknown kind or class %r" % (where, item))
        return frozenset(result)


def mask_words(members, words):
    out = [0] * words
    for m in members:
        out[m // 64] |= 1 << (m % 64)
    return out


def cxx_mask(members, words):
    return "{" + ", ".join("0x%016xULL" % w for w in mask_words(members, words)) + "}"


def main(argv):
    gen = argv[1] if len(argv) > 1 else os.path.join(ROOT, "tree", "gen")
    out = argv[2] if len(argv) > 2 else os.path.join(ROOT, "tree")
    P = lambda n: os.path.join(gen, n)

    # Node kinds, classes, sets.
    nk = Kinds(read_rows(P("node_kinds.txt")))
    if len(nk.names) != 241:
        fail("241 node kinds expected")
    node_classes = []
    for name, rng, count in read_rows(P("node_classes.txt"), 3):
        a, b = rng.split(" .. ")
        members = nk.parse(rng, name)
        if len(members) != int(count):
            fail("class %s: %d kinds, table says %s" % (name, len(members), count))
        nk.named[name] = members
        node_classes.append((name, a, b))
    node_sets = []
    for name, text, count in read_rows(P("node_sets.txt"), 3):
        members = nk.parse(text, name)
        if len(members) != int(count):
            fail("set %s: %d kinds, table says %s" % (name, len(members), count))
        nk.named[name] = members
        node_sets.append(name)

    # Entity kinds, classes, sets.
    ek = Kinds(read_rows(P("entity_kinds.txt")))
    if len(ek.names) != 77:
        fail("77 entity kinds expected")
    entity_classes = []
    for name, rng, count, test in read_rows(P("entity_classes.txt"), 4):
        a, b = rng.split(" .. ")
        members = ek.parse(rng, name)
        if len(members) != int(count):
            fail("class %s: %d kinds, table says %s" % (name, len(members), count))
        ek.named[name] = members
        entity_classes.append((name, a, b, test == "yes"))
    entity_sets = []
    for name, text, count in read_rows(P("entity_sets.txt"), 3):
        members = ek.parse(text, name)
        if len(members) != int(count):
            fail("set %s: %d kinds, table says %s" % (name, len(members), count))
        ek.named[name] = members
        entity_sets.append(name)
    subtypes = {ek.value[k] for k in read_rows(P("subtype_kinds.txt"))}
    if len(subtypes) != 17:
        fail("17 subtype kinds expected")

    # Fields: (name, kind, offset, type_only, type_only_line, child,
    #          get_line, set_line, check, kinds)
    fields = []
    for name, kind, offset in COMMON:
        fields.append(dict(name=name, kind=kind, offset=offset, type_only="No_Type_Only",
                           to_line=0, child=False, get=0, set=0, check=None,
                           kinds=frozenset(range(241)), node=True))
    for name, typ, place, child, lines, kinds in read_rows(P("node_fields.txt"), 6):
        kind = typ + "_Field"
        if kind not in BITS:
            fail("field %s: unknown type %s" % (name, typ))
        if place.startswith("0:"):
            if kind != "Flag_Field":
                fail("field %s: a bit place for a 32-bit field" % name)
            offset = int(place[2:])
        else:
            offset = int(place)
            if BITS[kind] != 32:
                fail("field %s: a slot place for a flag" % name)
        get = set_ = 0
        if lines != "-":
            g, s = lines.split(" / ")
            get, set_ = int(g), int(s)
        members = nk.parse(kinds, name)
        fields.append(dict(name=name, kind=kind, offset=offset, type_only="No_Type_Only",
                           to_line=0, child=(child == "yes"), get=get, set=set_,
                           check=(members if get else None), kinds=members, node=True))
    if len(fields) != 382:
        fail("382 node fields expected, %d found" % len(fields))
    fields.append(dict(name="Ekind", kind="Entity_Kind_Type_Field", offset=1,
                       type_only="No_Type_Only", to_line=0, child=False, get=218, set=0,
                       check=None, kinds=frozenset(range(77)), node=False, entity_check=True))
    for name, no, typ, place, to, lines, check, kinds in read_rows(P("entity_fields.txt"), 8):
        star = name.endswith("*")
        name = name.rstrip("*")
        if int(no) != len(fields):
            fail("entity field %s: number %s, expected %d" % (name, no, len(fields)))
        kind = typ + "_Field"
        if kind not in BITS:
            fail("field %s: unknown type %s" % (name, typ))
        m = re.fullmatch(r"(\d+)(?::(\d+)(?:-(\d+))?)?", place)
        if not m:
            fail("field %s: bad place %s" % (name, place))
        slot = int(m.group(1))
        if m.group(2) is None:
            if BITS[kind] != 32:
                fail("field %s: whole slot for a small field" % name)
            offset = slot
        else:
            low = int(m.group(2))
            high = int(m.group(3)) if m.group(3) else low
            size = high - low + 1
            if size != BITS[kind]:
                fail("field %s: %d bits placed for a %d-bit type" % (name, size, BITS[kind]))
            offset = (slot * 32 + low) // size
        to_kind, to_line = "No_Type_Only", 0
        if to != "-":
            mt = re.fullmatch(r"(base|impl base|root) (\d+)", to)
            if not mt:
                fail("field %s: bad type-only %s" % (name, to))
            to_kind, to_line = TYPE_ONLY[mt.group(1)], int(mt.group(2))
        get = set_ = 0
        if lines != "-":
            g, s = lines.split(" / ")
            get, set_ = int(g), int(s)
        entity_check = check == "entity"
        check_set = None
        if check not in ("entity", "-"):
            check_set = ek.parse(check, name)
        if kinds == "all":
            members = frozenset(range(77))
        elif kinds == "as Check":
            if check_set is None:
                fail("field %s: kinds as a check it has not" % name)
            members = check_set
        else:
            members = ek.parse(kinds, name)
        fields.append(dict(name=name, kind=kind, offset=offset, type_only=to_kind,
                           to_line=to_line, child=False, get=get, set=set_, check=check_set,
                           entity_check=entity_check, added=star, kinds=members, node=False))
    if len(fields) != 887:
        fail("887 fields expected, %d found" % len(fields))
    names = [f["name"] for f in fields]
    if len(set(names)) != len(names):
        fail("duplicate field names")
    by_name = {f["name"]: i for i, f in enumerate(fields)}

    def bits_of(f):
        size = BITS[f["kind"]]
        first = f["offset"] * size
        if first // 32 != (first + size - 1) // 32:
            fail("field %s straddles two slots" % f["name"])
        return range(first, first + size)

    def slot_of(f):
        return f["offset"] * BITS[f["kind"]] // 32

    # Field lists.
    node_lists = []
    for k in range(241):
        seq = [i for i in range(382) if k in fields[i]["kinds"]]
        node_lists.append(seq)
    entity_lists = []
    for e in range(77):
        seq = [i for i in range(382, 887) if e in fields[i]["kinds"]]
        entity_lists.append(seq)
    defining = [nk.value[n] for n in ("N_DEFINING_CHARACTER_LITERAL", "N_DEFINING_IDENTIFIER",
                                      "N_DEFINING_OPERATOR_SYMBOL")]
    for k, seq in enumerate(node_lists):
        used = {}
        for i in seq:
            for b in bits_of(fields[i]):
                if b in used:
                    fail("%s: %s and %s share bit %d" % (nk.names[k], fields[used[b]]["name"],
                                                         fields[i]["name"], b))
                used[b] = i
    defining_bits = set()
    for i in node_lists[defining[0]]:
        defining_bits.update(bits_of(fields[i]))
    for e, seq in enumerate(entity_lists):
        used = {b: None for b in defining_bits}
        for i in seq:
            for b in bits_of(fields[i]):
                if b in used:
                    fail("%s: %s shares bit %d" % (ek.names[e], fields[i]["name"], b))
                used[b] = i
    kind_slot_counts = [1 + max(slot_of(fields[i]) for i in seq) for seq in node_lists]
    ekind_slot_counts = [max(8, 1 + max(slot_of(fields[i]) for i in seq)) for seq in entity_lists]

    # Child slots.
    child_rows = [[] for _ in range(241)]
    seen = set()
    for line in read_rows(P("child_slots.txt")):
        left, right = line.split(" : ")
        slots = []
        for fname in [x.strip() for x in right.split(",")]:
            if fname not in by_name:
                fail("child row %s: unknown field %s" % (left, fname))
            slots.append(slot_of(fields[by_name[fname]]))
        if len(slots) > 6:
            fail("child row %s: more than six children" % left)
        for kname in [x.strip() for x in left.split(",")]:
            k = nk.value.get(kname)
            if k is None or k in seen:
                fail("child row %s: unknown or repeated kind %s" % (left, kname))
            seen.add(k)
            for fname in [x.strip() for x in right.split(",")]:
                if k not in fields[by_name[fname]]["kinds"]:
                    fail("child row %s: %s lacks %s" % (left, kname, fname))
            child_rows[k] = slots

    write_outputs(out, nk, node_classes, node_sets, ek, entity_classes, entity_sets,
                  subtypes, fields, node_lists, entity_lists, kind_slot_counts,
                  ekind_slot_counts, child_rows)


HEADER = "// Generated by scripts/gen_tree_tables.py from tree/gen/: do not edit.\n"


def write_file(path, text):
    with open(path, "w") as f:
        f.write(text)


def write_outputs(out, nk, node_classes, node_sets, ek, entity_classes, entity_sets,
                  subtypes, fields, node_lists, entity_lists, kind_slot_counts,
                  ekind_slot_counts, child_rows):
    h = [HEADER, "#pragma once\n\n#include <cstdint>\n\n"]
    # Node kinds.
    h.append("namespace Sinfo::Nodes {\n\n")
    h.append("enum Node_Kind_Type : uint8_t {\n")
    for i, n in enumerate(nk.names):
        h.append("  %s = %d,\n" % (n, i))
    h.append("};\n\ninline constexpr int32_t Node_Kind_Count = 241;\n\n")
    h.append("const char* Node_Kind_Image(Node_Kind_Type kind);\n\n")
    h.append("// A set of node kinds: bit k of the 256 stands for kind k.\n")
    h.append("struct Node_Kind_Set {\n  uint64_t Words[4];\n"
             "  constexpr bool Contains(uint32_t kind) const {\n"
             "    return kind < 256 && ((Words[kind >> 6] >> (kind & 63)) & 1) != 0;\n  }\n};\n\n")
    h.append("// Classes: contiguous ranges of kinds.\n")
    for name, a, b in node_classes:
        h.append("inline constexpr Node_Kind_Type %s_First = %s, %s_Last = %s;\n" % (name, a, name, b))
    h.append("\n// Every class and set as a mask.\n")
    for name, _, _ in node_classes:
        h.append("inline constexpr Node_Kind_Set %s_Set = %s;\n" % (name, cxx_mask(nk.named[name], 4)))
    for name in node_sets:
        h.append("inline constexpr Node_Kind_Set %s_Set = %s;\n" % (name, cxx_mask(nk.named[name], 4)))
    h.append("\n// Kind tests of the sets that are not ranges of the hierarchy.\n")
    for name in node_sets:
        h.append("constexpr bool Kind_In_%s(Node_Kind_Type kind) { return %s_Set.Contains(kind); }\n"
                 % (name, name))
    h.append("\n// Slots (header included) that each kind's fields need.\n")
    h.append("extern const uint8_t Kind_Slot_Counts[241];\n")
    h.append("// Slot numbers of each kind's syntactic children in traversal order, ended by -1.\n")
    h.append("extern const int32_t Syntactic_Child_Slots[241][7];\n\n")
    h.append("}  // namespace Sinfo::Nodes\n\n")
    # Entity kinds.
    h.append("namespace Einfo::Entities {\n\n")
    h.append("enum Entity_Kind_Type : uint8_t {\n")
    for i, n in enumerate(ek.names):
        h.append("  %s = %d,\n" % (n, i))
    h.append("};\n\ninline constexpr int32_t Entity_Kind_Count = 77;\n\n")
    h.append("const char* Entity_Kind_Image(Entity_Kind_Type kind);\n\n")
    h.append("// A set of entity kinds: bit k of the 128 stands for kind k.\n")
    h.append("struct Entity_Kind_Set {\n  uint64_t Words[2];\n"
             "  constexpr bool Contains(uint32_t kind) const {\n"
             "    return kind < 128 && ((Words[kind >> 6] >> (kind & 63)) & 1) != 0;\n  }\n};\n\n")
    for name, a, b, _ in entity_classes:
        h.append("inline constexpr Entity_Kind_Type %s_First = %s, %s_Last = %s;\n" % (name, a, name, b))
    h.append("\n")
    for name, _, _, _ in entity_classes:
        h.append("inline constexpr Entity_Kind_Set %s_Set = %s;\n" % (name, cxx_mask(ek.named[name], 2)))
    for name in entity_sets:
        h.append("inline constexpr Entity_Kind_Set %s_Set = %s;\n" % (name, cxx_mask(ek.named[name], 2)))
    h.append("\n// Kind tests of the classes that cut across the hierarchy and of the sets.\n")
    for name, _, _, test in entity_classes:
        if test:
            h.append("constexpr bool Kind_In_%s(Entity_Kind_Type kind) { return %s_Set.Contains(kind); }\n"
                     % (name, name))
    for name in entity_sets:
        h.append("constexpr bool Kind_In_%s(Entity_Kind_Type kind) { return %s_Set.Contains(kind); }\n"
                 % (name, name))
    h.append("\n// Slots that each entity kind's fields need (at least 8).\n")
    h.append("extern const uint8_t Ekind_Slot_Counts[77];\n")
    h.append("// False for the subtype kinds.\n")
    h.append("extern const bool Kind_Is_Base_Type_Table[77];\n\n")
    h.append("}  // namespace Einfo::Entities\n\n")
    # Fields.
    h.append("namespace Atree {\n\n")
    h.append("enum Tree_Field : uint16_t {\n")
    for i, f in enumerate(fields):
        h.append("  F_%s = %d,\n" % (f["name"], i))
    h.append("};\n\ninline constexpr int32_t Tree_Field_Count = 887;\n")
    h.append("inline constexpr int32_t Node_Field_Count = 382;  // F_Nkind .. F_Was_Originally_Stub\n\n")
    h.append("const char* Tree_Field_Image(Tree_Field field);\n\n")
    h.append("enum Field_Kind : uint8_t {\n")
    for i, (n, _) in enumerate(FIELD_KINDS):
        h.append("  %s = %d,\n" % (n, i))
    h.append("};\n\ninline constexpr uint8_t Field_Kind_Bits[%d] = {%s};\n"
             % (len(FIELD_KINDS), ", ".join(str(b) for _, b in FIELD_KINDS)))
    h.append("constexpr uint8_t Field_Bits(Field_Kind kind) { return Field_Kind_Bits[kind]; }\n\n")
    h.append("enum Type_Only_Kind : uint8_t {\n  No_Type_Only = 0,\n  Base_Type_Only = 1,\n"
             "  Impl_Base_Type_Only = 2,\n  Root_Type_Only = 3,\n};\n\n")
    h.append("struct Tree_Field_Layout {\n  Field_Kind Kind;\n  int32_t Offset;  // in units of the field's size\n"
             "  Type_Only_Kind Type_Only;\n};\n\n")
    h.append("extern const Tree_Field_Layout Field_Descriptors[887];\n\n")
    h.append("// The field lists of the kinds, back to back in kind order: the list of\n"
             "// node kind k is Node_Field_Data[Node_Field_Starts[k] .. Node_Field_Starts[k + 1] - 1].\n")
    h.append("extern const Tree_Field Node_Field_Data[%d];\n" % sum(len(s) for s in node_lists))
    h.append("extern const int32_t Node_Field_Starts[242];\n")
    h.append("extern const Tree_Field Entity_Field_Data[%d];\n" % sum(len(s) for s in entity_lists))
    h.append("extern const int32_t Entity_Field_Starts[78];\n\n")
    h.append("}  // namespace Atree\n")
    write_file(os.path.join(out, "tree_tables.h"), "".join(h))

    c = [HEADER, '#include "tree/tree_tables.h"\n\n']
    c.append("namespace Sinfo::Nodes {\n\nnamespace {\nconst char* const Images[241] = {\n")
    for n in nk.names:
        c.append('    "%s",\n' % n)
    c.append("};\n}  // namespace\n\n")
    c.append("const char* Node_Kind_Image(Node_Kind_Type kind) { return kind < 241 ? Images[kind] : \"\"; }\n\n")
    c.append("const uint8_t Kind_Slot_Counts[241] = {\n")
    for i in range(0, 241, 16):
        c.append("    " + ", ".join(str(x) for x in kind_slot_counts[i:i + 16]) + ",\n")
    c.append("};\n\nconst int32_t Syntactic_Child_Slots[241][7] = {\n")
    for k, row in enumerate(child_rows):
        full = row + [-1] * (7 - len(row))
        c.append("    {%s},  // %s\n" % (", ".join(str(x) for x in full), nk.names[k]))
    c.append("};\n\n}  // namespace Sinfo::Nodes\n\n")
    c.append("namespace Einfo::Entities {\n\nnamespace {\nconst char* const Images[77] = {\n")
    for n in ek.names:
        c.append('    "%s",\n' % n)
    c.append("};\n}  // namespace\n\n")
    c.append("const char* Entity_Kind_Image(Entity_Kind_Type kind) { return kind < 77 ? Images[kind] : \"\"; }\n\n")
    c.append("const uint8_t Ekind_Slot_Counts[77] = {\n")
    for i in range(0, 77, 16):
        c.append("    " + ", ".join(str(x) for x in ekind_slot_counts[i:i + 16]) + ",\n")
    c.append("};\n\nconst bool Kind_Is_Base_Type_Table[77] = {\n")
    for i in range(0, 77, 8):
        c.append("    " + ", ".join("false" if k in subtypes else "true"
                                    for k in range(i, min(i + 8, 77))) + ",\n")
    c.append("};\n\n}  // namespace Einfo::Entities\n\n")
    c.append("namespace Atree {\n\nnamespace {\nconst char* const Images[887] = {\n")
    for f in fields:
        c.append('    "F_%s",\n' % f["name"].upper())
    c.append("};\n}  // namespace\n\n")
    c.append("const char* Tree_Field_Image(Tree_Field field) { return field < 887 ? Images[field] : \"\"; }\n\n")
    c.append("const Tree_Field_Layout Field_Descriptors[887] = {\n")
    for f in fields:
        c.append("    {%s, %d, %s},  // F_%s\n" % (f["kind"], f["offset"], f["type_only"], f["name"]))
    c.append("};\n\n")

    def lists(name, seqs):
        c.append("const Tree_Field %s_Data[%d] = {\n" % (name, sum(len(s) for s in seqs)))
        starts = [0]
        for s in seqs:
            for i in range(0, len(s), 8):
                c.append("    " + ", ".join("F_" + fields[x]["name"] for x in s[i:i + 8]) + ",\n")
            starts.append(starts[-1] + len(s))
        c.append("};\n\nconst int32_t %s_Starts[%d] = {\n" % (name, len(starts)))
        for i in range(0, len(starts), 12):
            c.append("    " + ", ".join(str(x) for x in starts[i:i + 12]) + ",\n")
        c.append("};\n\n")

    lists("Node_Field", node_lists)
    lists("Entity_Field", entity_lists)
    c.append("}  // namespace Atree\n")
    write_file(os.path.join(out, "tree_tables.cc"), "".join(c))

    # Node tests.
    t = [HEADER, "// Included by tree/sinfo_nodes.h, after Nkind.\n\n"]
    t.append("// Strict tests (an existing node) and optional tests (True for Empty,\n"
             "// False for an id that is not a node) of every kind.\n")
    for n in nk.names:
        t.append("inline bool Is_%s(Types::Node_Id n) { return Nkind(n) == %s; }\n" % (n, n))
        t.append("inline bool Is_Optional_%s(Types::Node_Id n) { return Optional_Test(n, [](uint8_t k) { return k == %s; }); }\n" % (n, n))
    t.append("\n// Classes.\n")
    for name, a, b in node_classes:
        t.append("inline bool Is_%s(Types::Node_Id n) { uint8_t k = Nkind(n); return k >= %s && k <= %s; }\n"
                 % (name, a, b))
        t.append("inline bool Is_Optional_%s(Types::Node_Id n) { return Optional_Test(n, [](uint8_t k) { return k >= %s && k <= %s; }); }\n"
                 % (name, a, b))
    t.append("\n// Union sets.\n")
    for name in node_sets:
        t.append("inline bool Is_%s(Types::Node_Id n) { return %s_Set.Contains(Nkind(n)); }\n" % (name, name))
        t.append("inline bool Is_Optional_%s(Types::Node_Id n) { return Optional_Test(n, [](uint8_t k) { return %s_Set.Contains(k); }); }\n"
                 % (name, name))
    write_file(os.path.join(out, "node_tests.inc"), "".join(t))

    t = [HEADER, "// Included by tree/einfo_entities.h, after Ekind.\n\n"]
    for n in ek.names:
        t.append("inline bool Is_%s(Types::Node_Id e) { return Ekind(e) == %s; }\n" % (n, n))
        t.append("inline bool Is_Optional_%s(Types::Node_Id n) { return n == 0 || (Optional_Node(n) && Ekind(n) == %s); }\n"
                 % (n, n))
    t.append("\n// Classes.\n")
    for name, a, b, _ in entity_classes:
        t.append("inline bool Is_%s(Types::Node_Id e) { uint8_t k = Ekind(e); return k >= %s && k <= %s; }\n"
                 % (name, a, b))
        t.append("inline bool Is_Optional_%s(Types::Node_Id n) { if (n == 0) return true; if (!Optional_Node(n)) return false; uint8_t k = Ekind(n); return k >= %s && k <= %s; }\n"
                 % (name, a, b))
    t.append("\n// Sets.\n")
    for name in entity_sets:
        t.append("inline bool Is_%s(Types::Node_Id e) { return %s_Set.Contains(Ekind(e)); }\n" % (name, name))
        t.append("inline bool Is_Optional_%s(Types::Node_Id n) { return n == 0 || (Optional_Node(n) && %s_Set.Contains(Ekind(n))); }\n"
                 % (name, name))
    write_file(os.path.join(out, "entity_tests.inc"), "".join(t))

    # X-macro lines.
    d = [HEADER, "// One line a field:\n"
         "//   TREE_NODE_FIELD(Name, Field_Kind, Offset, Child, Getter_Line, Setter_Line, Kinds)\n"
         "//   TREE_ENTITY_FIELD(Name, Field_Kind, Offset, Type_Only, Base_Check_Line,\n"
         "//                     Getter_Line, Setter_Line, Check, Kinds, Added_Check)\n"
         "// Lines are 0 for an unchecked field; Kinds is a kind-set expression of the\n"
         "// kinds a check admits (an empty set when there is no kind check); Check is\n"
         "// No_Check, Entity_Check or Kind_Check.\n"
         "#ifndef TREE_NODE_FIELD\n#define TREE_NODE_FIELD(...)\n#endif\n"
         "#ifndef TREE_ENTITY_FIELD\n#define TREE_ENTITY_FIELD(...)\n#endif\n"]
    for i, f in enumerate(fields):
        if i == 382:
            continue
        if f["node"]:
            kinds = f["check"] if f["check"] is not None else frozenset()
            d.append("TREE_NODE_FIELD(%s, %s, %d, %s, %d, %d, (Sinfo::Nodes::Node_Kind_Set%s))\n"
                     % (f["name"], f["kind"], f["offset"], "true" if f["child"] else "false",
                        f["get"], f["set"], cxx_mask(kinds, 4)))
        else:
            check = "Kind_Check" if f["check"] is not None else (
                "Entity_Check" if f.get("entity_check") else "No_Check")
            kinds = f["check"] if f["check"] is not None else frozenset()
            d.append("TREE_ENTITY_FIELD(%s, %s, %d, %s, %d, %d, %d, %s, (Einfo::Entities::Entity_Kind_Set%s), %s)\n"
                     % (f["name"], f["kind"], f["offset"], f["type_only"], f["to_line"], f["get"],
                        f["set"], check, cxx_mask(kinds, 2), "true" if f.get("added") else "false"))
    d.append("#undef TREE_NODE_FIELD\n#undef TREE_ENTITY_FIELD\n")
    write_file(os.path.join(out, "tree_fields.def"), "".join(d))


if __name__ == "__main__":
    main(sys.argv)
