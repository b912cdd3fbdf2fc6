#include "compiler/diagnostics/stack-trace/dwarf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pellory {
namespace {

// Little-endian DWARF bytes.
struct bytes {
  std::string s;
  bytes& u8(unsigned v) {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  bytes& u16(unsigned v) { return u8(v & 0xff).u8(v >> 8); }
  bytes& u32(uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
  bytes& u64(uint64_t v) {
    return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32));
  }
  bytes& uleb(uint64_t v) {
    do {
      unsigned char b = v & 0x7f;
      v >>= 7;
      u8(v != 0 ? b | 0x80 : b);
    } while (v != 0);
    return *this;
  }
  bytes& sleb(int64_t v) {
    for (;;) {
      unsigned char b = v & 0x7f;
      v >>= 7;
      const bool done = (v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40));
      u8(done ? b : b | 0x80);
      if (done) return *this;
    }
  }
  bytes& str(const std::string& t) {
    s += t;
    return u8(0);
  }
  bytes& raw(const std::string& t) {
    s += t;
    return *this;
  }
};

struct seen {
  std::vector<std::pair<std::string, int>> errors;
  struct frame {
    std::string file;
    int line;
    std::string function;
  };
  std::vector<frame> frames;
  int stop_at = 0;  // stops the lookup at this frame (1-based)
};

void on_error(void* data, const char* message, int number) {
  static_cast<seen*>(data)->errors.emplace_back(message, number);
}

int on_frame(void* data, uintptr_t, const char* file, int line, const char* function) {
  seen& s = *static_cast<seen*>(data);
  s.frames.push_back({file ? file : "", line, function ? function : ""});
  return s.stop_at != 0 && static_cast<int>(s.frames.size()) == s.stop_at ? 9 : 0;
}

// A version 4 line program of file "a.c" with rows at 0x1000 (line 1),
// 0x1010 (line 2), and 0x1020 (line 10) after an end of sequence and a new
// start.
std::string line_program(int version = 4, int line_range = 14, int max_ops = 1) {
  bytes header;
  header.u8(1);
  if (version >= 4) header.u8(max_ops);
  header.u8(1).u8(static_cast<unsigned>(-5) & 0xff).u8(line_range).u8(13);
  for (int n : {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}) header.u8(n);
  header.u8(0);  // no directories
  header.str("a.c").uleb(0).uleb(0).uleb(0);
  header.str("b.c").uleb(0).uleb(0).uleb(0);
  header.u8(0);
  bytes program;
  program.u8(0).uleb(9).u8(2).u64(0x1000).u8(1);                // set_address, copy
  program.u8(2).uleb(0x10).u8(3).sleb(1).u8(1);                 // line 2 at 0x1010
  program.u8(2).uleb(0x10).u8(0).uleb(1).u8(1);                 // end_sequence at 0x1020
  program.u8(0).uleb(9).u8(2).u64(0x1020).u8(3).sleb(9).u8(1);  // line 10 at 0x1020
  program.u8(2).uleb(0x20).u8(0).uleb(1).u8(1);
  bytes unit;
  unit.u16(version).u32(static_cast<uint32_t>(header.s.size())).raw(header.s).raw(program.s);
  bytes all;
  all.u32(static_cast<uint32_t>(unit.s.size())).raw(unit.s);
  return all.s;
}

// The sections of one test object, and a state to read them into.
struct object {
  std::string info, abbrev, line, ranges, str, addr, str_offsets, line_str, rnglists;
  debug_section_set set() const {
    debug_section_set s{};
    const std::string* all[] = {&info, &line,        &abbrev,   &ranges,  &str,
                                &addr, &str_offsets, &line_str, &rnglists};
    for (int i = 0; i < debug_section_count; ++i) {
      s.data[i] = reinterpret_cast<const unsigned char*>(all[i]->data());
      s.size[i] = all[i]->size();
    }
    return s;
  }
};

// A version 2-4 unit header with DIE bytes.
std::string unit_v4(const std::string& dies, int version = 4) {
  bytes unit;
  unit.u16(version).u32(0).u8(8).raw(dies);
  bytes all;
  all.u32(static_cast<uint32_t>(unit.s.size())).raw(unit.s);
  return all.s;
}

struct reader {
  seen log;
  pellory_state* state = pellory_new_state(nullptr, 0, on_error, &log);
  debug_section_set sections{};
  dwarf_module* module = nullptr;
  bool read(const object& o) {
    sections = o.set();
    location_lookup_function lookup = nullptr;
    return create_dwarf_module(state, 0, &sections, 0, nullptr, on_error, &log, &lookup, &module) ==
           1;
  }
  seen lookup(uintptr_t pc, int stop_at = 0) {
    seen s;
    s.stop_at = stop_at;
    s.frames.clear();
    int found = 0;
    lookup_pc_in_module(state, module, pc, on_frame, on_error, &s, &found);
    return s;
  }
};

// Abbreviations: 1 compile unit (name string, stmt_list sec_offset, low_pc
// addr, high_pc data4, children); 2 subprogram (name, low_pc, high_pc,
// children); 3 inlined subroutine (abstract_origin ref4, low_pc, high_pc,
// call_file data1, call_line data1); 4 subprogram (name, linkage_name);
// 5 subprogram (specification ref4, low_pc, high_pc).
std::string abbreviations() {
  bytes a;
  a.uleb(1).uleb(0x11).u8(1);
  a.uleb(0x03).uleb(0x08).uleb(0x10).uleb(0x17).uleb(0x11).uleb(0x01).uleb(0x12).uleb(0x06);
  a.uleb(0).uleb(0);
  a.uleb(2).uleb(0x2e).u8(1);
  a.uleb(0x03).uleb(0x08).uleb(0x11).uleb(0x01).uleb(0x12).uleb(0x06).uleb(0).uleb(0);
  a.uleb(3).uleb(0x1d).u8(0);
  a.uleb(0x31).uleb(0x13).uleb(0x11).uleb(0x01).uleb(0x12).uleb(0x06);
  a.uleb(0x58).uleb(0x0b).uleb(0x59).uleb(0x0b).uleb(0).uleb(0);
  a.uleb(4).uleb(0x2e).u8(0);
  a.uleb(0x03).uleb(0x08).uleb(0x6e).uleb(0x08).uleb(0).uleb(0);
  a.uleb(5).uleb(0x2e).u8(0);
  a.uleb(0x47).uleb(0x13).uleb(0x11).uleb(0x01).uleb(0x12).uleb(0x06).uleb(0).uleb(0);
  a.uleb(0);
  return a.s;
}

// The unit DIE over [0x1000, 0x1040) and its children.
std::string unit_die(const std::string& children) {
  bytes d;
  d.uleb(1).str("a.c").u32(0).u64(0x1000).u32(0x40).raw(children).u8(0);
  return d.s;
}

// Offsets of DIEs inside a v4 unit start after its 11-byte header.
constexpr uint32_t Die_Start = 11;

TEST(DwarfUnits, LinesFunctionsAndInlinedCalls) {
  // DIE offsets: the unit DIE at 11 (1 + 4 + 4 + 8 + 4 = 21 bytes), so
  // the declaration "mid" at 32.
  const uint32_t declaration = Die_Start + 21;
  bytes children;
  children.uleb(4).str("mid").str("_Z3midv");  // at 32, 17 bytes
  children.uleb(2).str("outer").u64(0x1000).u32(0x30);
  children.uleb(3).u32(declaration).u64(0x1008).u32(0x10).u8(2).u8(42);
  children.u8(0);
  children.uleb(5).u32(declaration).u64(0x1030).u32(0x10);
  object o;
  o.abbrev = abbreviations();
  o.info = unit_v4(unit_die(children.s));
  o.line = line_program();
  reader r;
  ASSERT_TRUE(r.read(o)) << (r.log.errors.empty() ? "" : r.log.errors[0].first);
  ASSERT_EQ(r.module->unit_range_count, 1u);
  EXPECT_EQ(r.module->unit_ranges[0].low, 0x1000u);
  EXPECT_EQ(r.module->unit_ranges[0].high, 0x1040u);

  seen plain = r.lookup(0x1004);
  ASSERT_EQ(plain.frames.size(), 1u);
  EXPECT_EQ(plain.frames[0].function, "outer");
  EXPECT_EQ(plain.frames[0].file, "a.c");
  EXPECT_EQ(plain.frames[0].line, 1);
  // Inside the inlined call: the inlined function under its linkage name
  // at the row, then the caller at the call site.
  seen inlined = r.lookup(0x1012);
  ASSERT_EQ(inlined.frames.size(), 2u);
  EXPECT_EQ(inlined.frames[0].function, "_Z3midv");
  EXPECT_EQ(inlined.frames[0].line, 2);
  EXPECT_EQ(inlined.frames[1].function, "outer");
  EXPECT_EQ(inlined.frames[1].file, "b.c");
  EXPECT_EQ(inlined.frames[1].line, 42);
  // A handler that stops on the first frame ends the lookup.
  EXPECT_EQ(r.lookup(0x1012, 1).frames.size(), 1u);
  // The end of a sequence resets the line: the next starts at 1 + 9.
  seen next = r.lookup(0x1024);
  ASSERT_EQ(next.frames.size(), 1u);
  EXPECT_EQ(next.frames[0].line, 10);
  // A function known only by its specification takes that name.
  seen specified = r.lookup(0x1034);
  ASSERT_EQ(specified.frames.size(), 1u);
  EXPECT_EQ(specified.frames[0].function, "_Z3midv");
  EXPECT_TRUE(r.log.errors.empty());
}

TEST(DwarfUnits, ASelfReferentialSpecificationEnds) {
  // The subprogram at 32 is its own specification.
  const uint32_t self = Die_Start + 21;
  bytes children;
  children.uleb(5).u32(self).u64(0x1000).u32(0x10);
  object o;
  o.abbrev = abbreviations();
  o.info = unit_v4(unit_die(children.s));
  o.line = line_program();
  reader r;
  ASSERT_TRUE(r.read(o));
  seen s = r.lookup(0x1004);
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_EQ(s.frames[0].function, "");
  EXPECT_EQ(s.frames[0].line, 1);
}

TEST(DwarfUnits, SpecificationChainsEndAfterSixteenSteps) {
  // The function at 0x1000 names, through STEPS specifications, the
  // declaration that holds its names; the DIEs between hold only the next
  // specification (abbreviation 6).
  std::string a = abbreviations();
  a.pop_back();
  a += bytes().uleb(6).uleb(0x2e).u8(0).uleb(0x47).uleb(0x13).uleb(0).uleb(0).uleb(0).s;
  for (int steps : {16, 17}) {
    SCOPED_TRACE(steps);
    const uint32_t first = Die_Start + 21 + 17;
    bytes children;
    children.uleb(5).u32(first).u64(0x1000).u32(0x10);
    for (int i = 0; i < steps - 1; ++i) children.uleb(6).u32(first + 5 * (i + 1));
    children.uleb(4).str("deep").str("_Z4deepv");
    object o;
    o.abbrev = a;
    o.info = unit_v4(unit_die(children.s));
    o.line = line_program();
    reader r;
    ASSERT_TRUE(r.read(o));
    seen s = r.lookup(0x1004);
    ASSERT_EQ(s.frames.size(), 1u);
    EXPECT_EQ(s.frames[0].function, steps == 16 ? "_Z4deepv" : "");
    EXPECT_TRUE(r.log.errors.empty());
  }
}

TEST(DwarfUnits, UnitVersionsAndFormats) {
  object o;
  o.abbrev = abbreviations();
  for (int version : {1, 6}) {
    o.info = unit_v4(unit_die(""), version);
    reader r;
    EXPECT_FALSE(r.read(o));
    ASSERT_EQ(r.log.errors.size(), 1u);
    EXPECT_EQ(r.log.errors[0].first, "unrecognized DWARF version in .debug_info at 6");
    EXPECT_EQ(r.log.errors[0].second, -1);
  }
  // A version 5 type unit is skipped; the compile unit after it is read, in
  // the 64-bit format, which adds 12 to the length.
  bytes type_unit;
  type_unit.u16(5).u8(2).u8(8).u32(0).u64(0x1234).u32(0).u8(0);
  bytes info;
  info.u32(static_cast<uint32_t>(type_unit.s.size())).raw(type_unit.s);
  bytes compile;
  compile.u16(5).u8(1).u8(8).u64(0);
  compile.uleb(1).str("a.c").u64(0).u64(0x1000).u32(0x40).u8(0);
  const uint64_t first = info.s.size();
  info.u32(0xffffffff).u64(compile.s.size()).raw(compile.s);
  o.info = info.s;
  reader r;
  // The 64-bit unit's stmt_list and offsets are 8 bytes: its abbreviation
  // still says sec_offset, which is 8 bytes there.
  ASSERT_TRUE(r.read(o)) << (r.log.errors.empty() ? "" : r.log.errors[0].first);
  ASSERT_EQ(r.module->unit_count, 1u);
  EXPECT_EQ(r.module->units[0]->low_offset, first);
  EXPECT_EQ(r.module->units[0]->high_offset, first + compile.s.size() + 12);
  ASSERT_EQ(r.module->unit_range_count, 1u);
  EXPECT_EQ(r.module->unit_ranges[0].high, 0x1040u);
}

TEST(DwarfUnits, ALineTableIsReadInItsOwnFormat) {
  // A unit in the 64-bit format over a version 5 line table in the 32-bit
  // format, whose directory and file names are 4-byte .debug_line_str
  // offsets: "/src" at 0 and "a.c" at 5 (file entries 0 and 1).
  bytes header;
  header.u8(1).u8(1).u8(1).u8(static_cast<unsigned>(-5) & 0xff).u8(14).u8(13);
  for (int n : {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}) header.u8(n);
  header.u8(1).uleb(1).uleb(0x1f).uleb(1).u32(0);
  header.u8(2).uleb(1).uleb(0x1f).uleb(2).uleb(0x0f).uleb(2).u32(5).uleb(0).u32(5).uleb(0);
  bytes program;
  program.u8(0).uleb(9).u8(2).u64(0x1000).u8(1);  // set_address, copy
  program.u8(2).uleb(0x10).u8(3).sleb(1).u8(1);   // line 2 at 0x1010
  program.u8(2).uleb(0x30).u8(0).uleb(1).u8(1);   // end_sequence at 0x1040
  bytes table;
  table.u16(5).u8(8).u8(0).u32(static_cast<uint32_t>(header.s.size())).raw(header.s).raw(program.s);
  object o;
  o.abbrev = abbreviations();
  o.line = bytes().u32(static_cast<uint32_t>(table.s.size())).raw(table.s).s;
  o.line_str = std::string("/src\0a.c\0", 9);
  bytes compile;
  compile.u16(5).u8(1).u8(8).u64(0);
  compile.uleb(1).str("a.c").u64(0).u64(0x1000).u32(0x40).u8(0);
  o.info = bytes().u32(0xffffffff).u64(compile.s.size()).raw(compile.s).s;
  reader r;
  ASSERT_TRUE(r.read(o)) << (r.log.errors.empty() ? "" : r.log.errors[0].first);
  for (const auto& [pc, line] : {std::pair<uintptr_t, int>{0x1004, 1}, {0x1012, 2}}) {
    const seen s = r.lookup(pc);
    ASSERT_EQ(s.frames.size(), 1u) << pc;
    EXPECT_EQ(s.frames[0].file, "/src/a.c");
    EXPECT_EQ(s.frames[0].line, line);
  }
  EXPECT_TRUE(r.log.errors.empty()) << r.log.errors[0].first;
}

TEST(DwarfUnits, BadLineTablesFailOnceAndLeaveEmptyFrames) {
  const struct {
    const char* name;
    std::string program;
    const char* message;
    int number;
  } cases[] = {
      {"version 6", line_program(6), "unsupported line number version in .debug_line at 6", -1},
      {"line range 0", line_program(4, 0),
       "invalid line range or maximum operations in line number program header in .debug_line at "
       "16",
       0},
      {"maximum operations 0", line_program(4, 14, 0),
       "invalid line range or maximum operations in line number program header in .debug_line at "
       "16",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    object o;
    o.abbrev = abbreviations();
    o.info = unit_v4(unit_die(""));
    o.line = c.program;
    reader r;
    ASSERT_TRUE(r.read(o));
    seen first = r.lookup(0x1004);
    ASSERT_EQ(first.errors.size(), 1u);
    EXPECT_EQ(first.errors[0].first, c.message);
    EXPECT_EQ(first.errors[0].second, c.number);
    ASSERT_EQ(first.frames.size(), 1u);
    EXPECT_EQ(first.frames[0].file, "");
    seen again = r.lookup(0x1004);
    EXPECT_TRUE(again.errors.empty());
    ASSERT_EQ(again.frames.size(), 1u);
    EXPECT_EQ(again.frames[0].file, "");
  }
}

TEST(DwarfUnits, DeepNestingFailsTheUnit) {
  // A unit DIE without ranges whose children nest BLOCKS levels below it:
  // 256 levels with the unit DIE are read, one more fails the unit.
  bytes a;
  a.uleb(1).uleb(0x11).u8(1).uleb(0x03).uleb(0x08).uleb(0).uleb(0);
  a.uleb(2).uleb(0x0b).u8(1).uleb(0).uleb(0);
  a.uleb(0);
  for (int blocks : {255, 256, 300}) {
    SCOPED_TRACE(blocks);
    bytes d;
    d.uleb(1).str("a.c");
    for (int i = 0; i < blocks; ++i) d.uleb(2);
    for (int i = 0; i < blocks + 1; ++i) d.u8(0);
    object o;
    o.abbrev = a.s;
    o.info = unit_v4(d.s);
    reader r;
    if (blocks == 255) {
      EXPECT_TRUE(r.read(o));
      EXPECT_TRUE(r.log.errors.empty());
      continue;
    }
    EXPECT_FALSE(r.read(o));
    ASSERT_FALSE(r.log.errors.empty());
    EXPECT_EQ(r.log.errors[0].first.rfind("DIE nesting too deep in .debug_info", 0), 0u);
  }
}

TEST(DwarfCursor, LongLeb128KeepsItsLow64Bits) {
  const std::string eleven = std::string(10, '\xff') + '\x01';
  seen log;
  dwarf_cursor c{".debug_info",
                 reinterpret_cast<const unsigned char*>(eleven.data()),
                 reinterpret_cast<const unsigned char*>(eleven.data()),
                 eleven.size(),
                 0,
                 on_error,
                 &log,
                 0};
  EXPECT_EQ(read_uleb(&c), ~uint64_t{0});
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0].first, "LEB128 overflows uint64_t in .debug_info at 11");
  // Past the end: one underflow message, then silent zeros.
  EXPECT_EQ(read_four(&c), 0u);
  EXPECT_EQ(read_uleb(&c), 0u);
  ASSERT_EQ(log.errors.size(), 2u);
  EXPECT_EQ(log.errors[1].first, "DWARF underflow in .debug_info at 11");
}

TEST(DwarfForms, IndexedFormsOfVersion5) {
  // strx1 through str_offsets_base, addrx through addr_base, rnglistx
  // through rnglists_base, and an implicit_const.
  bytes a;
  a.uleb(1).uleb(0x11).u8(0);
  a.uleb(0x72).uleb(0x17).uleb(0x73).uleb(0x17).uleb(0x74).uleb(0x17);
  a.uleb(0x03).uleb(0x25).uleb(0x55).uleb(0x23).uleb(0x10).uleb(0x17);
  a.uleb(0x3a).uleb(0x21).sleb(-3);
  a.uleb(0).uleb(0).uleb(0);
  bytes d;
  d.uleb(1).u32(8).u32(8).u32(12).u8(1).uleb(0).u32(0);
  bytes unit;
  unit.u16(5).u8(1).u8(8).u32(0).raw(d.s);
  bytes info;
  info.u32(static_cast<uint32_t>(unit.s.size())).raw(unit.s);
  object o;
  o.abbrev = a.s;
  o.info = info.s;
  o.str = std::string("x.c\0unit.c\0", 11);
  o.str_offsets = bytes().u32(0).u16(5).u8(0).u8(0).u32(0).u32(4).s;  // entry 1 -> "unit.c"
  o.addr = bytes().u32(0).u16(5).u8(8).u8(0).u64(0x2000).u64(0x3000).s;
  // The list: header (12 bytes), one offset, then startx_length and
  // base_addressx with offset_pair.
  bytes lists;
  lists.u32(0).u16(5).u8(8).u8(0).u32(1);
  lists.u32(4);
  lists.u8(3).uleb(0).uleb(0x10);
  lists.u8(1).uleb(1).u8(4).uleb(0x20).uleb(0x30);
  lists.u8(0);
  o.rnglists = lists.s;
  o.line = line_program();
  reader r;
  ASSERT_TRUE(r.read(o)) << (r.log.errors.empty() ? "" : r.log.errors[0].first);
  ASSERT_EQ(r.module->unit_count, 1u);
  EXPECT_STREQ(r.module->units[0]->file_name, "unit.c");
  ASSERT_EQ(r.module->unit_range_count, 2u);
  EXPECT_EQ(r.module->unit_ranges[0].low, 0x2000u);
  EXPECT_EQ(r.module->unit_ranges[0].high, 0x2010u);
  EXPECT_EQ(r.module->unit_ranges[1].low, 0x3020u);
  EXPECT_EQ(r.module->unit_ranges[1].high, 0x3030u);
}

TEST(DwarfRanges, BaseSelectionAndMerging) {
  // A version 4 unit with ranges: two touching pairs (merged), a base
  // selection, then a pair relative to the new base.
  bytes a;
  a.uleb(1).uleb(0x11).u8(0).uleb(0x55).uleb(0x17).uleb(0x11).uleb(0x01).uleb(0).uleb(0).uleb(0);
  object o;
  o.abbrev = a.s;
  o.info = unit_v4(bytes().uleb(1).u32(0).u64(0x100).s);
  o.ranges = bytes()
                 .u64(0x00)
                 .u64(0x10)
                 .u64(0x11)
                 .u64(0x20)
                 .u64(~uint64_t{0})
                 .u64(0x5000)
                 .u64(0x0)
                 .u64(0x8)
                 .u64(0)
                 .u64(0)
                 .s;
  reader r;
  ASSERT_TRUE(r.read(o));
  ASSERT_EQ(r.module->unit_range_count, 2u);
  EXPECT_EQ(r.module->unit_ranges[0].low, 0x100u);
  EXPECT_EQ(r.module->unit_ranges[0].high, 0x120u);
  EXPECT_EQ(r.module->unit_ranges[1].low, 0x5000u);
  EXPECT_EQ(r.module->unit_ranges[1].high, 0x5008u);
}

TEST(DwarfRanges, EmptyRangesCoverNothing) {
  // Two version 4 units with ranges.  The second's list holds an empty
  // range inside the first unit's, which would sort after it and hide it,
  // and an empty range a byte before one of its own, which would extend
  // that one back over an address it does not cover.
  bytes a;
  a.uleb(1).uleb(0x11).u8(0).uleb(0x55).uleb(0x17).uleb(0x11).uleb(0x01).uleb(0).uleb(0).uleb(0);
  object o;
  o.abbrev = a.s;
  o.info = unit_v4(bytes().uleb(1).u32(0).u64(0).s) + unit_v4(bytes().uleb(1).u32(32).u64(0).s);
  bytes ranges;
  ranges.u64(0x100).u64(0x200).u64(0).u64(0);
  for (uint64_t bound : {0x150, 0x150, 0x300, 0x300, 0x301, 0x310, 0, 0}) ranges.u64(bound);
  o.ranges = ranges.s;
  reader r;
  ASSERT_TRUE(r.read(o));
  ASSERT_EQ(r.module->unit_range_count, 2u);
  EXPECT_EQ(r.module->unit_ranges[0].low, 0x100u);
  EXPECT_EQ(r.module->unit_ranges[0].high, 0x200u);
  EXPECT_EQ(r.module->unit_ranges[0].unit, r.module->units[0]);
  EXPECT_EQ(r.module->unit_ranges[1].low, 0x301u);
  EXPECT_EQ(r.module->unit_ranges[1].high, 0x310u);
}

TEST(DwarfUnits, MalformedBytesNeverCrash) {
  bytes children;
  children.uleb(4).str("mid").str("_Z3midv");
  children.uleb(2).str("outer").u64(0x1000).u32(0x30);
  children.uleb(3).u32(Die_Start + 21).u64(0x1008).u32(0x10).u8(2).u8(42);
  children.u8(0);
  object good;
  good.abbrev = abbreviations();
  good.info = unit_v4(unit_die(children.s));
  good.line = line_program();
  std::mt19937 random(57);
  reader r;  // one state for every round: states are never freed
  for (int round = 0; round < 3000; ++round) {
    object o = good;
    std::string* targets[] = {&o.info, &o.abbrev, &o.line};
    std::string& target = *targets[round % 3];
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i) target[random() % target.size()] = static_cast<char>(random());
    if (round % 7 == 0) target.resize(random() % target.size());
    r.log.errors.clear();
    if (!r.read(o)) continue;
    for (uintptr_t pc : {0x1000, 0x1004, 0x1012, 0x1024, 0x103f}) r.lookup(pc);
  }
}

}  // namespace
}  // namespace pellory
