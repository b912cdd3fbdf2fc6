// The DWARF reader of the stack-trace library: the bounded byte reader, the
// attribute decoder, abbreviation tables, unit headers and the address
// ranges of units (dwarf.cc), and the line tables, functions and inlined
// calls against which addresses are resolved (dwarf-lines.cc).
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/diagnostics/stack-trace/pellory.h"

namespace pellory {

// The tags, attributes and forms the reader looks at.
constexpr uint32_t Tag_Entry_Point = 0x03;
constexpr uint32_t Tag_Compile_Unit = 0x11;
constexpr uint32_t Tag_Inlined_Subroutine = 0x1d;
constexpr uint32_t Tag_Subprogram = 0x2e;
constexpr uint32_t Tag_Skeleton_Unit = 0x4a;
constexpr uint32_t At_Name = 0x03;
constexpr uint32_t At_Stmt_List = 0x10;
constexpr uint32_t At_Low_Pc = 0x11;
constexpr uint32_t At_High_Pc = 0x12;
constexpr uint32_t At_Comp_Dir = 0x1b;
constexpr uint32_t At_Abstract_Origin = 0x31;
constexpr uint32_t At_Specification = 0x47;
constexpr uint32_t At_Ranges = 0x55;
constexpr uint32_t At_Call_File = 0x58;
constexpr uint32_t At_Call_Line = 0x59;
constexpr uint32_t At_Linkage_Name = 0x6e;
constexpr uint32_t At_Str_Offsets_Base = 0x72;
constexpr uint32_t At_Addr_Base = 0x73;
constexpr uint32_t At_Rnglists_Base = 0x74;
constexpr uint32_t At_Old_Linkage_Name = 0x2007;
constexpr uint32_t Form_Ref_Sig8 = 0x20;
constexpr uint32_t Form_Implicit_Const = 0x21;

// The nine DWARF sections of one object, in this order.
enum debug_section_index {
  debug_info,
  debug_line,
  debug_abbrev,
  debug_ranges,
  debug_str,
  debug_addr,
  debug_str_offsets,
  debug_line_str,
  debug_rnglists,
  debug_section_count
};

struct debug_section_set {
  const unsigned char* data[debug_section_count];
  uint64_t size[debug_section_count];
};

// A bounded reader over one section.  Every read that would pass the end
// answers 0; the first such read reports "DWARF underflow".
struct dwarf_cursor {
  const char* section_name;
  const unsigned char* start;
  const unsigned char* position;
  size_t left;
  int big_endian;
  error_handler on_error;
  void* data;
  int underflow_reported;
};

enum dwarf_value_kind {
  value_none,
  value_address,
  value_address_index,
  value_unsigned,
  value_signed,
  value_string,
  value_string_index,
  value_unit_reference,
  value_info_reference,
  value_alternate_info_reference,
  value_section_reference,
  value_type_unit_reference,
  value_range_list_index,
  value_block,
  value_expression
};

struct attribute_value {
  dwarf_value_kind kind;
  union {
    uint64_t number;
    const char* string;
  } value;
};

struct attribute_spec {
  uint32_t name;
  uint32_t form;
  int64_t implicit_value;
};

struct abbreviation {
  uint64_t code;
  uint32_t tag;
  int has_children;
  uint64_t attribute_count;
  attribute_spec* attributes;
};

struct abbreviation_table {
  uint64_t count;
  abbreviation* entries;
};

struct line_entry;
struct function_range;

struct dwarf_unit {
  const unsigned char* die_data;
  size_t die_data_length;
  size_t die_data_offset;
  uint64_t low_offset;
  uint64_t high_offset;
  int version;
  int is_dwarf64;
  int address_size;
  uint64_t line_offset;
  uint64_t str_offsets_base;
  uint64_t addr_base;
  uint64_t rnglists_base;
  const char* file_name;
  const char* compilation_directory;
  const char* absolute_file_name;
  abbreviation_table abbreviations;
  line_entry* lines;
  size_t line_count;
  function_range* function_ranges;
  size_t function_range_count;
};

struct unit_range {
  uint64_t low;
  uint64_t high;
  dwarf_unit* unit;
};

// A vector of fixed-size records with their count.
struct record_vector {
  pellory_vector vector;
  size_t count;
};

struct dwarf_module {
  dwarf_module* next;
  dwarf_module* alternate;
  uint64_t load_bias;
  unit_range* unit_ranges;
  size_t unit_range_count;
  dwarf_unit** units;
  size_t unit_count;
  debug_section_set sections;
  int big_endian;
  record_vector function_scratch;
};

// One row of a line table.
struct line_entry {
  uint64_t address;
  const char* file;
  int line;
  int sequence_index;
};

struct function_record {
  const char* name;
  const char* call_file;
  int call_line;
  function_range* inlined_ranges;
  size_t inlined_range_count;
};

struct function_range {
  uint64_t low;
  uint64_t high;
  function_record* function;
};

// Appends [LOW, HIGH) of OWNER to a vector of records {low, high, owner}:
// a range that starts where the last record of the same owner ends, or one
// byte after, extends that record.  An empty range covers no address and is
// left out, so that it neither extends a record nor hides the ranges that
// cover its address.  1, or 0 when memory runs out.
template <typename Range, typename Owner>
int merge_range(pellory_state* state, record_vector* vector, Owner* Range::*owner_field,
                Owner* owner, uint64_t low, uint64_t high, error_handler on_error, void* data) {
  if (high <= low) return 1;
  if (vector->count > 0) {
    Range* last = static_cast<Range*>(vector->vector.base) + (vector->count - 1);
    if (last->*owner_field == owner && (low == last->high || low == last->high + 1)) {
      if (high > last->high) last->high = high;
      return 1;
    }
  }
  Range* fresh = static_cast<Range*>(
      pellory_vector_extend(state, sizeof(Range), on_error, data, &vector->vector));
  if (fresh == nullptr) return 0;
  fresh->low = low;
  fresh->high = high;
  fresh->*owner_field = owner;
  ++vector->count;
  return 1;
}

// The lines pointer of a unit whose line table could not be read.
inline line_entry* failed_lines() { return reinterpret_cast<line_entry*>(~uintptr_t{0}); }

// Cursor reads.
void cursor_error(dwarf_cursor* cursor, const char* message, int error_number);
uint8_t read_byte(dwarf_cursor* cursor);
uint16_t read_two(dwarf_cursor* cursor);
uint32_t read_three(dwarf_cursor* cursor);
uint32_t read_four(dwarf_cursor* cursor);
uint64_t read_eight(dwarf_cursor* cursor);
uint64_t read_uleb(dwarf_cursor* cursor);
int64_t read_sleb(dwarf_cursor* cursor);
uint64_t read_target_address(dwarf_cursor* cursor, int address_size);
uint64_t read_offset(dwarf_cursor* cursor, int is_dwarf64);
int cursor_skip(dwarf_cursor* cursor, size_t n);
// A NUL-terminated text at the cursor, or null after underflow.
const char* read_string(dwarf_cursor* cursor);

int decode_attribute(uint32_t form, int64_t implicit_value, dwarf_cursor* cursor, int is_dwarf64,
                     int version, int address_size, const debug_section_set* sections,
                     dwarf_module* alternate, attribute_value* out);
int string_from_value(const debug_section_set* sections, int is_dwarf64, int big_endian,
                      uint64_t str_offsets_base, const attribute_value* value,
                      error_handler on_error, void* data, const char** out);
int fetch_indexed_address(const debug_section_set* sections, uint64_t address_base,
                          int address_size, int big_endian, uint64_t index, error_handler on_error,
                          void* data, uint64_t* out);
const abbreviation* find_abbreviation(const abbreviation_table* table, uint64_t code,
                                      error_handler on_error, void* data);

// What a DIE said about its addresses.
struct range_description {
  uint64_t low_pc;
  int low_is_index;
  uint64_t high_pc;
  int high_is_index;
  int high_is_relative;
  uint64_t ranges;
  int ranges_is_index;
  int have_low;
  int have_high;
  int have_ranges;
};

// Takes one attribute into a range description: 1 when it was one of
// low_pc, high_pc or ranges.
int note_range_attribute(uint32_t name, const attribute_value* value, range_description* ranges);

using range_sink = int (*)(pellory_state* state, void* sink_data, uint64_t low, uint64_t high,
                           error_handler on_error, void* data, record_vector* vector);

int report_die_ranges(pellory_state* state, const debug_section_set* sections, uint64_t load_bias,
                      int big_endian, const dwarf_unit* unit, uint64_t base_address,
                      const range_description* ranges, range_sink sink, void* sink_data,
                      error_handler on_error, void* data, record_vector* vector);

int create_dwarf_module(pellory_state* state, uint64_t load_bias, const debug_section_set* sections,
                        int big_endian, dwarf_module* alternate, error_handler on_error, void* data,
                        location_lookup_function* lookup, dwarf_module** out_module);

// Line tables, functions and lookup.
int lookup_pc(pellory_state* state, uintptr_t pc, frame_handler on_frame, error_handler on_error,
              void* data);
int lookup_pc_in_module(pellory_state* state, dwarf_module* module, uintptr_t pc,
                        frame_handler on_frame, error_handler on_error, void* data, int* found);
dwarf_unit* find_unit_by_offset(dwarf_unit** units, size_t count, uint64_t offset);

// Limits of the reader: DIE nesting, and steps along origin and
// specification chains.
constexpr int die_nesting_limit = 256;
constexpr int origin_chain_limit = 16;

}  // namespace pellory
