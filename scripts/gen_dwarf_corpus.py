#!/usr/bin/env python3
"""Writes the malformed objects of the stack-trace reader's corpus into
compiler/diagnostics/stack-trace/fuzz/elf_seeds/ (or the directory given):
small 64-bit ELF images, each with one damaged DWARF unit, line table or
section of a distinct kind, or cut short or naming bytes past its end.  The reader's tests read each of them and the
ELF fuzz target starts from them.
    python3 scripts/gen_dwarf_corpus.py [DIRECTORY]

The healthy object they are made from has one version 4 unit "a.c" over
0x1000..0x1040 with a line table and a function "f" over 0x1000..0x1020,
and a symbol table with "f".
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DIRECTORY = os.path.join(HERE, "..", "compiler", "diagnostics", "stack-trace", "fuzz",
                                 "elf_seeds")


def uleb(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | 0x80 if value else byte)
        if not value:
            return bytes(out)


def sleb(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        done = (value == 0 and not byte & 0x40) or (value == -1 and byte & 0x40)
        out.append(byte if done else byte | 0x80)
        if done:
            return bytes(out)


def cstr(text):
    return text.encode() + b"\0"


def with_length(body):
    return struct.pack("<I", len(body)) + body


# Abbreviations: 1 compile unit with children (name string, stmt_list
# sec_offset, low_pc addr, high_pc data4); 2 subprogram (name string,
# low_pc, high_pc); 3 subprogram with a specification (ref4, low_pc,
# high_pc); 4 lexical block with children (no attributes).
ABBREVIATIONS = b"".join([
    uleb(1), uleb(0x11), b"\x01",
    uleb(0x03), uleb(0x08), uleb(0x10), uleb(0x17), uleb(0x11), uleb(0x01), uleb(0x12), uleb(0x06),
    b"\0\0",
    uleb(2), uleb(0x2E), b"\x00",
    uleb(0x03), uleb(0x08), uleb(0x11), uleb(0x01), uleb(0x12), uleb(0x06), b"\0\0",
    uleb(3), uleb(0x2E), b"\x00",
    uleb(0x47), uleb(0x13), uleb(0x11), uleb(0x01), uleb(0x12), uleb(0x06), b"\0\0",
    uleb(4), uleb(0x0B), b"\x01", b"\0\0",
    b"\0",
])

UNIT_DIE = uleb(1) + cstr("a.c") + struct.pack("<IQI", 0, 0x1000, 0x40)
FUNCTION_F = uleb(2) + cstr("f") + struct.pack("<QI", 0x1000, 0x20)


def unit(dies, version=4, address_size=8):
    """A version 2-4 unit: header (abbreviations at 0) and DIE bytes."""
    return with_length(struct.pack("<HIB", version, 0, address_size) + dies)


def line_program(line_range=14, max_ops=1):
    header = bytes([1, max_ops, 1, (-5) & 0xFF, line_range, 13])
    header += bytes([0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1])
    header += b"\0"  # no directories
    header += cstr("a.c") + b"\0\0\0" + b"\0"
    program = b"\0" + uleb(9) + b"\x02" + struct.pack("<Q", 0x1000) + b"\x01"
    program += b"\x02" + uleb(0x10) + b"\x03" + sleb(1) + b"\x01"
    program += b"\x02" + uleb(0x30) + b"\0" + uleb(1) + b"\x01"
    return with_length(struct.pack("<HI", 4, len(header)) + header + program)


def symbols(entries):
    """A symbol table and its string table: ENTRIES of (name, value, size,
    section index), all global functions."""
    table = bytes(24)
    strings = b"\0"
    for name, value, size, index in entries:
        table += struct.pack("<IBBHQQ", len(strings), 0x12, 0, index, value, size)
        strings += cstr(name)
    return table, strings


def elf(sections, machine=62, flags=0, data_byte=1):
    """An ELF64 image of SECTIONS, a list of (name, type, flags, address,
    contents, link); the section-name table comes last."""
    names = b"\0"
    name_offsets = []
    for name, *_ in sections:
        name_offsets.append(len(names))
        names += cstr(name)
    all_sections = list(sections) + [(".shstrtab", 3, 0, 0, None, 0)]
    name_offsets.append(len(names))
    names += cstr(".shstrtab")
    body = bytearray()
    placed = []
    for name, kind, section_flags, address, contents, link in all_sections:
        if contents is None:
            contents = names
        while len(body) % 8:
            body.append(0)
        placed.append((64 + len(body), len(contents)))
        body += contents
    while len(body) % 8:
        body.append(0)
    table_offset = 64 + len(body)
    count = len(all_sections) + 1
    ident = b"\x7fELF" + bytes([2, data_byte, 1, 0]) + bytes(8)
    header = ident + struct.pack("<HHIQQQIHHHHHH", 1, machine, 1, 0, 0, table_offset, flags, 64, 0,
                                 0, 64, count, count - 1)
    table = bytes(64)
    for i, (name, kind, section_flags, address, contents, link) in enumerate(all_sections):
        offset, size = placed[i]
        entry_size = 24 if kind == 2 else 0
        table += struct.pack("<IIQQQQIIQQ", name_offsets[i], kind, section_flags, address, offset,
                             size, link, 0, 1, entry_size)
    return header + bytes(body) + table


def dwarf_object(info, abbrev=ABBREVIATIONS, line=None, extra=()):
    sections = [
        (".debug_info", 1, 0, 0, info, 0),
        (".debug_abbrev", 1, 0, 0, abbrev, 0),
        (".debug_line", 1, 0, 0, line if line is not None else line_program(), 0),
    ]
    return elf(sections + list(extra))


def corpus():
    healthy_info = unit(UNIT_DIE + FUNCTION_F + b"\0")
    out = {}
    # The unit claims 64 bytes more than the section holds.
    out["truncated-unit-header"] = dwarf_object(struct.pack("<IHI", 0x40, 4, 0))
    # The unit's first DIE uses an abbreviation code that the table lacks.
    out["bad-abbreviation"] = dwarf_object(unit(uleb(7) + cstr("a.c") + b"\0"))
    # An abbreviation whose attribute has the undefined form 0x99.
    bad_form = uleb(1) + uleb(0x11) + b"\x00" + uleb(0x03) + uleb(0x99) + b"\0\0\0"
    out["bad-form"] = dwarf_object(unit(uleb(1) + b"\x01\x02\x03\x04"), abbrev=bad_form)
    # The first DIE's abbreviation code is a LEB128 of 12 bytes.
    out["overlong-leb"] = dwarf_object(unit(b"\x81" + b"\x80" * 10 + b"\x00" + b"\0"))
    # A unit DIE whose lexical blocks nest 300 levels deep.
    out["deep-nesting"] = dwarf_object(unit(UNIT_DIE + uleb(4) * 300 + b"\0" * 301))
    # Two functions whose specifications name each other, around the
    # function at 0x1000.
    first = 11 + len(UNIT_DIE)  # unit header, then the unit DIE
    second = first + len(uleb(3) + struct.pack("<IQI", 0, 0, 0))
    loop = (uleb(3) + struct.pack("<IQI", second, 0x1000, 0x20) +
            uleb(3) + struct.pack("<IQI", first, 0x1020, 0x20))
    out["origin-loop"] = dwarf_object(unit(UNIT_DIE + loop + b"\0"))
    # Line tables whose line range, or maximum operations, is 0.
    out["line-range-zero"] = dwarf_object(healthy_info, line=line_program(line_range=0))
    out["maximum-operations-zero"] = dwarf_object(healthy_info, line=line_program(max_ops=0))
    # A unit of an unknown DWARF version and one of address size 3.
    out["unknown-version"] = dwarf_object(unit(UNIT_DIE + b"\0", version=9))
    out["bad-address-size"] = dwarf_object(unit(UNIT_DIE + b"\0", address_size=3))
    # A compressed .debug_info of compression type 9, and one too short for
    # its compression header: both are absent, without a message.
    unknown_type = struct.pack("<IIQQ", 9, 0, 64, 1) + bytes(16)
    sections = [(".debug_info", 1, 0x800, 0, unknown_type, 0),
                (".debug_abbrev", 1, 0, 0, ABBREVIATIONS, 0),
                (".debug_line", 1, 0x800, 0, bytes(20), 0)]
    out["unknown-compression"] = elf(sections)
    # A PowerPC64 object of ABI version 1 whose function descriptors lie in
    # a .opd of 20 bytes at 0x2000: "f" names the descriptor at 0x2000
    # (code at 0x1000), "g" one at 0x2010 that would end past the section,
    # "h" a value past it.
    opd = struct.pack("<QQI", 0x1000, 0, 0)
    table, strings = symbols([("f", 0x2000, 0x20, 1), ("g", 0x2010, 0x8, 1),
                              ("h", 0x2018, 0x8, 1)])
    sections = [(".opd", 1, 3, 0x2000, opd, 0),
                (".symtab", 2, 0, 0, table, 3),
                (".strtab", 3, 0, 0, strings, 0)]
    out["bad-opd"] = elf(sections, machine=21, flags=1, data_byte=2)
    # Objects whose bytes end before what their headers name: the header
    # alone; one cut inside its section header table (which comes last);
    # one whose section header table lies past its end; one whose line
    # table starts past its end; and one whose .debug_info ends past it.
    healthy = dwarf_object(healthy_info)
    table_offset = struct.unpack_from("<Q", healthy, 0x28)[0]
    out["header-only"] = healthy[:64]
    out["cut-in-section-table"] = healthy[:len(healthy) - 100]
    table_past = bytearray(healthy)
    struct.pack_into("<Q", table_past, 0x28, len(healthy) + 4096)
    out["section-table-past-end"] = bytes(table_past)
    line_past = bytearray(healthy)
    struct.pack_into("<Q", line_past, table_offset + 3 * 64 + 0x18, len(healthy) + 16)
    out["section-past-end"] = bytes(line_past)
    info_over = bytearray(healthy)
    struct.pack_into("<Q", info_over, table_offset + 1 * 64 + 0x20, len(healthy))
    out["section-over-end"] = bytes(info_over)
    return out


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_DIRECTORY
    os.makedirs(directory, exist_ok=True)
    for name, image in sorted(corpus().items()):
        with open(os.path.join(directory, name), "wb") as f:
            f.write(image)


if __name__ == "__main__":
    main()
