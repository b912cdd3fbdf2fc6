// DWARF units: the bounded reader, attribute forms of versions 2 to 5,
// abbreviation tables, unit headers, and the address ranges of units.
#include "compiler/diagnostics/stack-trace/dwarf.h"

#include <cstdio>
#include <cstring>

namespace pellory {

namespace {

// Sets every field, so one cursor variable can be reused for a second pass. `start` is the
// beginning of the section and serves only to compute offsets for messages, while `position` and
// `left` bound the reads.
void init_cursor(dwarf_cursor* cursor, const char* name, const unsigned char* start,
                 const unsigned char* position, size_t left, int big_endian, error_handler on_error,
                 void* data) {
  cursor->section_name = name;
  cursor->start = start;
  cursor->position = position;
  cursor->left = left;
  cursor->big_endian = big_endian;
  cursor->on_error = on_error;
  cursor->data = data;
  cursor->underflow_reported = 0;
}

// Each read goes through this check before it touches memory. The first shortfall is reported once
// and `left` drops to 0, so later reads of one byte or more fail quietly as well. Callers can
// therefore run several reads in a row and test `underflow_reported` once at the end.
bool have(dwarf_cursor* cursor, size_t n) {
  if (cursor->left >= n) return true;
  if (!cursor->underflow_reported) {
    cursor->underflow_reported = 1;
    cursor_error(cursor, "DWARF underflow", 0);
  }
  cursor->left = 0;
  return false;
}

// Assembles `n` bytes, most significant first, and returns 0 on underflow without moving. The
// bytes 01 02 give 0x0102 in big-endian order; the little-endian loop runs from the last byte down
// and gives 0x0201. Going byte by byte also removes any alignment demand on the section data.
uint64_t read_number(dwarf_cursor* cursor, int n) {
  if (!have(cursor, static_cast<size_t>(n))) return 0;
  const unsigned char* p = cursor->position;
  uint64_t value = 0;
  if (cursor->big_endian)
    for (int i = 0; i < n; ++i) value = (value << 8) | p[i];
  else
    for (int i = n - 1; i >= 0; --i) value = (value << 8) | p[i];
  cursor->position += n;
  cursor->left -= static_cast<size_t>(n);
  return value;
}

// Collects seven bits per byte, low group first, until a byte has its top bit clear. The bytes e5
// 8e 26 give 0x65 + (0x0e << 7) + (0x26 << 14) = 101 + 1792 + 622592 = 624485.
uint64_t read_leb(dwarf_cursor* cursor, bool is_signed) {
  uint64_t value = 0;
  unsigned shift = 0;
  bool overflow = false;
  unsigned char byte;
  do {
    if (!have(cursor, 1)) return 0;
    byte = *cursor->position++;
    --cursor->left;
    // Shifting a 64-bit value by 64 or more is undefined, so further groups are dropped. They are
    // still consumed, which leaves the cursor at the next item, and the overflow is reported only
    // once per number.
    if (shift < 64) {
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    } else if (!overflow) {
      overflow = true;
      cursor_error(cursor,
                   is_signed ? "signed LEB128 overflows uint64_t" : "LEB128 overflows uint64_t", 0);
    }
    shift += 7;
  } while (byte & 0x80);
  // Sign extension: bit 0x40 of the last byte is the sign. For the single byte 7f, `value` is 127
  // and `shift` is 7, so setting all bits from 7 upwards gives -1.
  if (is_signed && shift < 64 && (byte & 0x40)) value |= ~uint64_t{0} << shift;
  return value;
}

// Compares in 64 bits before narrowing, so a huge length can't shrink to a small one when cast to
// `size_t`. Asking `have` for one byte more than is left forces the usual underflow report, and
// the comma expression then returns 0.
int skip_block(dwarf_cursor* cursor, uint64_t length) {
  if (length > cursor->left) return have(cursor, cursor->left + 1), 0;
  return cursor_skip(cursor, static_cast<size_t>(length));
}

// Compares rather than subtracts, because the difference of two 64-bit codes would not fit the
// `int` result.
int compare_codes(const void* a, const void* b) {
  const uint64_t x = static_cast<const abbreviation*>(a)->code;
  const uint64_t y = static_cast<const abbreviation*>(b)->code;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Orders by ascending low address, and for equal lows puts the larger high first. With 0x100-0x200
// and 0x100-0x180 the wider range sorts first, so an enclosing range precedes one nested at the
// same start. The line offset breaks remaining ties, which makes the order independent of how the
// sort treats equal records.
int compare_unit_ranges(const void* a, const void* b) {
  const unit_range* x = static_cast<const unit_range*>(a);
  const unit_range* y = static_cast<const unit_range*>(b);
  if (x->low != y->low) return x->low < y->low ? -1 : 1;
  if (x->high != y->high) return x->high > y->high ? -1 : 1;
  const uint64_t p = x->unit->line_offset;
  const uint64_t q = y->unit->line_offset;
  return p < q ? -1 : p > q ? 1 : 0;
}

// Also works on a half-built table: entries that were never filled are zeroed and have no
// attribute array to release. Clearing `count` and `entries` at the end makes a second call on the
// same table do nothing.
void drop_abbreviations(pellory_state* state, abbreviation_table* table, error_handler on_error,
                        void* data) {
  for (uint64_t i = 0; i < table->count; ++i)
    if (table->entries[i].attributes != nullptr)
      pellory_release(state, table->entries[i].attributes,
                      table->entries[i].attribute_count * sizeof(attribute_spec), on_error, data);
  if (table->entries != nullptr)
    pellory_release(state, table->entries, table->count * sizeof(abbreviation), on_error, data);
  table->count = 0;
  table->entries = nullptr;
}

// Makes two passes over the same bytes: the first counts the abbreviations so the entry array can
// be allocated in one piece, the second fills it. On failure the table is left empty and owns
// nothing; on success the caller must hand it to `drop_abbreviations` when it is done with it.
int load_abbreviation_table(pellory_state* state, const debug_section_set* sections,
                            uint64_t offset, int big_endian, error_handler on_error, void* data,
                            abbreviation_table* table) {
  table->count = 0;
  table->entries = nullptr;
  if (offset >= sections->size[debug_abbrev]) {
    on_error(data, "abbrev offset out of range", 0);
    return 0;
  }
  const unsigned char* start = sections->data[debug_abbrev];
  dwarf_cursor cursor;
  init_cursor(&cursor, ".debug_abbrev", start, start + offset,
              sections->size[debug_abbrev] - offset, big_endian, on_error, data);
  uint64_t count = 0;
  // The loops need no separate end test for truncated data. After an underflow every read returns
  // 0, and a zero name or code ends the loop.
  for (;;) {
    const uint64_t code = read_uleb(&cursor);
    if (code == 0) break;
    ++count;
    read_uleb(&cursor);
    read_byte(&cursor);
    for (;;) {
      const uint64_t name = read_uleb(&cursor);
      const uint64_t form = read_uleb(&cursor);
      // This form carries an extra signed number in the abbreviation itself. It has to be consumed
      // in every pass, or all later names and forms would be read from the wrong position.
      if (form == Form_Implicit_Const) read_sleb(&cursor);
      if (name == 0) break;
    }
    if (cursor.underflow_reported) return 0;
  }
  if (cursor.underflow_reported) return 0;
  // An empty table is valid: it keeps a null `entries`, and any later lookup in it reports an
  // invalid code.
  if (count == 0) return 1;
  const size_t size = count * sizeof(abbreviation);
  abbreviation* entries = static_cast<abbreviation*>(pellory_allocate(state, size, on_error, data));
  if (entries == nullptr) return 0;
  // Zeroing comes before the table is published in `*table`, because `drop_abbreviations` walks
  // all `count` entries and tells unfilled ones by their null `attributes`.
  std::memset(entries, 0, size);
  table->count = count;
  table->entries = entries;
  init_cursor(&cursor, ".debug_abbrev", start, start + offset,
              sections->size[debug_abbrev] - offset, big_endian, on_error, data);
  for (uint64_t i = 0; i < count; ++i) {
    abbreviation& entry = entries[i];
    entry.code = read_uleb(&cursor);
    entry.tag = static_cast<uint32_t>(read_uleb(&cursor));
    entry.has_children = read_byte(&cursor);
    // A copy of the cursor looks ahead to count the attributes, leaving `cursor` at the first pair
    // so that the same bytes can be read again for storing.
    dwarf_cursor counter = cursor;
    uint64_t attributes = 0;
    for (;;) {
      const uint64_t name = read_uleb(&counter);
      const uint64_t form = read_uleb(&counter);
      if (form == Form_Implicit_Const) read_sleb(&counter);
      if (name == 0) break;
      ++attributes;
    }
    if (attributes != 0) {
      entry.attributes = static_cast<attribute_spec*>(
          pellory_allocate(state, attributes * sizeof(attribute_spec), on_error, data));
      if (entry.attributes == nullptr) {
        drop_abbreviations(state, table, on_error, data);
        return 0;
      }
      // Set only once the array exists, since the count also determines the size passed when the
      // array is released.
      entry.attribute_count = attributes;
    }
    for (uint64_t a = 0;; ++a) {
      const uint64_t name = read_uleb(&cursor);
      const uint64_t form = read_uleb(&cursor);
      int64_t implicit = 0;
      if (form == Form_Implicit_Const) implicit = read_sleb(&cursor);
      if (name == 0) break;
      // Keeps the store inside the array, whose size came from the look-ahead count.
      if (a < attributes) {
        entry.attributes[a].name = static_cast<uint32_t>(name);
        entry.attributes[a].form = static_cast<uint32_t>(form);
        entry.attributes[a].implicit_value = implicit;
      }
    }
    if (cursor.underflow_reported) {
      drop_abbreviations(state, table, on_error, data);
      return 0;
    }
  }
  // `find_abbreviation` relies on this order, both for its direct index when codes run 1, 2, 3 and
  // for its binary search when they have gaps.
  pellory_sort(entries, count, sizeof(abbreviation), compare_codes);
  return 1;
}

// Adapter with the signature of a `range_sink`: it turns `sink_data` back into the unit and tells
// `merge_range` which member of the record names the owner. The addresses it receives already
// include the load bias.
int merge_unit_range(pellory_state* state, void* sink_data, uint64_t low, uint64_t high,
                     error_handler on_error, void* data, record_vector* vector) {
  return merge_range(state, vector, &unit_range::unit, static_cast<dwarf_unit*>(sink_data), low,
                     high, on_error, data);
}

// Bundles the arguments that stay the same throughout the recursion of `scan_unit_ranges`. It owns
// nothing: `ranges` points to a local vector of `create_dwarf_module`, so a context must not
// outlive that call.
struct scan_context {
  pellory_state* state;
  const debug_section_set* sections;
  uint64_t load_bias;
  int big_endian;
  dwarf_module* alternate;
  error_handler on_error;
  void* data;
  record_vector* ranges;
};

// Scans a run of sibling DIEs for the unit's names, bases and ranges: 1,
// or 0 on failure; *DONE is set once the unit DIE gave the unit's ranges.
int scan_unit_ranges(scan_context* context, dwarf_unit* unit, dwarf_cursor* cursor, int depth,
                     bool* done) {
  // Each level of children is one level of recursion, so this limit bounds the stack that deeply
  // nested input can use.
  if (depth > die_nesting_limit) {
    cursor_error(cursor, "DIE nesting too deep", 0);
    return 0;
  }
  while (cursor->left > 0) {
    const uint64_t code = read_uleb(cursor);
    if (cursor->underflow_reported) return 0;
    // A zero code closes the current list of siblings and returns control to the level of their
    // parent.
    if (code == 0) return 1;
    const abbreviation* entry =
        find_abbreviation(&unit->abbreviations, code, context->on_error, context->data);
    if (entry == nullptr) return 0;
    range_description ranges{};
    attribute_value name{};
    attribute_value directory{};
    const bool is_unit = entry->tag == Tag_Compile_Unit || entry->tag == Tag_Skeleton_Unit;
    for (uint64_t a = 0; a < entry->attribute_count; ++a) {
      const attribute_spec& spec = entry->attributes[a];
      attribute_value value;
      // Every attribute is decoded, including those nobody wants, because the next one starts
      // where this one ends.
      if (!decode_attribute(spec.form, spec.implicit_value, cursor, unit->is_dwarf64, unit->version,
                            unit->address_size, context->sections, context->alternate, &value))
        return 0;
      // Runs before the `is_unit` test because subprograms also need their ranges recorded.
      note_range_attribute(spec.name, &value, &ranges);
      if (!is_unit) continue;
      switch (spec.name) {
        case At_Name:
          name = value;
          break;
        case At_Comp_Dir:
          directory = value;
          break;
        case At_Stmt_List:
          // Both kinds are accepted because a section offset may arrive through a plain four- or
          // eight-byte data form, which `decode_attribute` labels as unsigned.
          if (value.kind == value_unsigned || value.kind == value_section_reference)
            unit->line_offset = value.value.number;
          break;
        case At_Str_Offsets_Base:
          if (value.kind == value_section_reference) unit->str_offsets_base = value.value.number;
          break;
        case At_Addr_Base:
          if (value.kind == value_section_reference) unit->addr_base = value.value.number;
          break;
        case At_Rnglists_Base:
          if (value.kind == value_section_reference) unit->rnglists_base = value.value.number;
          break;
        default:
          break;
      }
    }
    // Strings are resolved only after all attributes have been read. A name may be stored as an
    // index, and the string offsets base it needs can appear later in the same DIE.
    if (is_unit) {
      if (!string_from_value(context->sections, unit->is_dwarf64, context->big_endian,
                             unit->str_offsets_base, &name, context->on_error, context->data,
                             &unit->file_name))
        return 0;
      if (!string_from_value(context->sections, unit->is_dwarf64, context->big_endian,
                             unit->str_offsets_base, &directory, context->on_error, context->data,
                             &unit->compilation_directory))
        return 0;
    }
    if (is_unit || entry->tag == Tag_Subprogram) {
      // `low_pc` doubles as the starting base address for a range list. If it is still an index
      // into the address table, `report_die_ranges` replaces it with the real address first.
      if (!report_die_ranges(context->state, context->sections, context->load_bias,
                             context->big_endian, unit, ranges.low_pc, &ranges, merge_unit_range,
                             unit, context->on_error, context->data, context->ranges))
        return 0;
      // Once the unit DIE itself describes its code, the children have nothing to add and the walk
      // stops. With only a low address, the scan goes on and gathers ranges from the subprograms.
      if (is_unit && (ranges.have_ranges || (ranges.have_low && ranges.have_high))) {
        *done = true;
        return 1;
      }
    }
    // Children follow their parent directly in the stream, so they must be consumed before the
    // next sibling can be read at this level.
    if (entry->has_children) {
      if (!scan_unit_ranges(context, unit, cursor, depth + 1, done)) return 0;
      // Passes the early stop upwards through every level; without it the callers would go on
      // scanning.
      if (*done) return 1;
    }
  }
  return 1;
}

// Interprets the range list of a version 5 unit and gives each range to `sink`. `base` is local to
// the walk and can be replaced by list entries. The load bias is added only at the call to `sink`,
// so everything before that works with unrelocated addresses.
int read_rnglists(pellory_state* state, const debug_section_set* sections, uint64_t load_bias,
                  int big_endian, const dwarf_unit* unit, uint64_t base,
                  const range_description* ranges, range_sink sink, void* sink_data,
                  error_handler on_error, void* data, record_vector* vector) {
  const uint64_t size = sections->size[debug_rnglists];
  uint64_t offset = ranges->ranges;
  // An index selects a slot in a table of offsets at `rnglists_base`, and the stored offset is
  // itself relative to that base. With a base of 12, four-byte slots and index 2, the slot is at
  // 12 + 2 * 4 = 20; if it holds 48, the list starts at 60.
  if (ranges->ranges_is_index) {
    const uint64_t width = unit->is_dwarf64 ? 8 : 4;
    const uint64_t entry = unit->rnglists_base + offset * width;
    // The first test keeps the unsigned subtraction in the second from wrapping around.
    if (entry >= size || size - entry < width) {
      on_error(data, "rnglists offset out of range", 0);
      return 0;
    }
    dwarf_cursor index;
    init_cursor(&index, ".debug_rnglists", sections->data[debug_rnglists],
                sections->data[debug_rnglists] + entry, size - entry, big_endian, on_error, data);
    offset = read_offset(&index, unit->is_dwarf64) + unit->rnglists_base;
    if (offset >= size) {
      on_error(data, "rnglists index offset out of range", 0);
      return 0;
    }
  } else if (offset >= size) {
    on_error(data, "rnglists offset out of range", 0);
    return 0;
  }
  dwarf_cursor cursor;
  init_cursor(&cursor, ".debug_rnglists", sections->data[debug_rnglists],
              sections->data[debug_rnglists] + offset, size - offset, big_endian, on_error, data);
  for (;;) {
    const unsigned kind = read_byte(&cursor);
    if (cursor.underflow_reported) return 0;
    uint64_t low = 0;
    uint64_t high = 0;
    switch (kind) {
      case 0:
        return 1;
      // Replaces the base and produces no range. The `continue` applies to the outer loop, so a
      // truncated operand is caught by the underflow test after the next kind byte.
      case 1:
        if (!fetch_indexed_address(sections, unit->addr_base, unit->address_size, big_endian,
                                   read_uleb(&cursor), on_error, data, &base))
          return 0;
        continue;
      case 2:
        // Both operands come from the same cursor, and `||` guarantees that the low index is read
        // before the high one.
        if (!fetch_indexed_address(sections, unit->addr_base, unit->address_size, big_endian,
                                   read_uleb(&cursor), on_error, data, &low) ||
            !fetch_indexed_address(sections, unit->addr_base, unit->address_size, big_endian,
                                   read_uleb(&cursor), on_error, data, &high))
          return 0;
        break;
      // An indexed start followed by a length, not by an end address.
      case 3:
        if (!fetch_indexed_address(sections, unit->addr_base, unit->address_size, big_endian,
                                   read_uleb(&cursor), on_error, data, &low))
          return 0;
        high = low + read_uleb(&cursor);
        break;
      // Both operands are offsets from the current base. With a base of 0x1000, the offsets 0x10
      // and 0x40 give the range 0x1010 to 0x1040.
      case 4:
        low = base + read_uleb(&cursor);
        high = base + read_uleb(&cursor);
        break;
      case 5:
        base = read_target_address(&cursor, unit->address_size);
        continue;
      case 6:
        low = read_target_address(&cursor, unit->address_size);
        high = read_target_address(&cursor, unit->address_size);
        break;
      case 7:
        low = read_target_address(&cursor, unit->address_size);
        high = low + read_uleb(&cursor);
        break;
      default:
        cursor_error(&cursor, "unrecognized DW_RLE value", -1);
        return 0;
    }
    // Truncated operands read as 0, so this test must come before `sink` or a made-up range would
    // be recorded.
    if (cursor.underflow_reported) return 0;
    if (!sink(state, sink_data, low + load_bias, high + load_bias, on_error, data, vector))
      return 0;
  }
}

// Reads the older list format: plain pairs of addresses relative to `base`, ended by a pair of
// zeros. With a base of 0x400000, the pair 0x10, 0x30 is reported as 0x400010 to 0x400030 plus the
// load bias.
int read_ranges(pellory_state* state, const debug_section_set* sections, uint64_t load_bias,
                int big_endian, const dwarf_unit* unit, uint64_t base,
                const range_description* ranges, range_sink sink, void* sink_data,
                error_handler on_error, void* data, record_vector* vector) {
  const uint64_t size = sections->size[debug_ranges];
  if (ranges->ranges >= size) {
    on_error(data, "ranges offset out of range", 0);
    return 0;
  }
  dwarf_cursor cursor;
  init_cursor(&cursor, ".debug_ranges", sections->data[debug_ranges],
              sections->data[debug_ranges] + ranges->ranges, size - ranges->ranges, big_endian,
              on_error, data);
  // The largest address of the target's width, which marks a change of base. Four-byte addresses
  // give (1 << 32) - 1 = 0xffffffff. Eight-byte ones need their own branch because shifting by 64
  // is undefined.
  const uint64_t ones =
      unit->address_size >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * unit->address_size)) - 1;
  for (;;) {
    const uint64_t first = read_target_address(&cursor, unit->address_size);
    const uint64_t second = read_target_address(&cursor, unit->address_size);
    // Must come before the test for the end of the list: a truncated pair also reads as two zeros
    // and would otherwise pass for a proper end.
    if (cursor.underflow_reported) return 0;
    if (first == 0 && second == 0) return 1;
    // The second value becomes the base for the pairs that follow; this pair itself describes no
    // code.
    if (first == ones) {
      base = second;
      continue;
    }
    if (!sink(state, sink_data, first + base + load_bias, second + base + load_bias, on_error, data,
              vector))
      return 0;
  }
}

// Adds the module at the tail of the list that starts at `state->location_data`. `link` points to
// the pointer to be changed, so the head and a module's `next` are handled alike. The new module's
// `next` must already be null, as it becomes the end of the list.
void append_module(pellory_state* state, dwarf_module* module) {
  if (state->multi_threaded) {
    for (;;) {
      void** link = &state->location_data;
      for (;;) {
        void* next = __atomic_load_n(link, __ATOMIC_ACQUIRE);
        if (next == nullptr) break;
        link = reinterpret_cast<void**>(&static_cast<dwarf_module*>(next)->next);
      }
      void* expected = nullptr;
      // Succeeds only if the tail is still null. If another thread appended first, the walk starts
      // again from the head. Release order pairs with the acquire loads above, so a thread that
      // finds the module through them also sees its fields filled in.
      if (__atomic_compare_exchange_n(link, &expected, module, false, __ATOMIC_RELEASE,
                                      __ATOMIC_RELAXED))
        return;
    }
  }
  void** link = &state->location_data;
  while (*link != nullptr)
    link = reinterpret_cast<void**>(&static_cast<dwarf_module*>(*link)->next);
  *link = module;
}

}  // namespace

// Adds the section name and the offset from the section start to the message; overlong text is cut
// to fit the buffer. The buffer lives on this stack frame, so a handler that wants to keep the
// message must copy it.
void cursor_error(dwarf_cursor* cursor, const char* message, int error_number) {
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "%s in %s at %d", message, cursor->section_name,
                static_cast<int>(cursor->position - cursor->start));
  cursor->on_error(cursor->data, buffer, error_number);
}

// These fixed-width readers return 0 on underflow, which looks the same as a stored 0. Where the
// difference matters, the caller has to check `underflow_reported`.
uint8_t read_byte(dwarf_cursor* cursor) { return static_cast<uint8_t>(read_number(cursor, 1)); }
uint16_t read_two(dwarf_cursor* cursor) { return static_cast<uint16_t>(read_number(cursor, 2)); }
uint32_t read_three(dwarf_cursor* cursor) { return static_cast<uint32_t>(read_number(cursor, 3)); }
uint32_t read_four(dwarf_cursor* cursor) { return static_cast<uint32_t>(read_number(cursor, 4)); }
uint64_t read_eight(dwarf_cursor* cursor) { return read_number(cursor, 8); }
uint64_t read_uleb(dwarf_cursor* cursor) { return read_leb(cursor, false); }
int64_t read_sleb(dwarf_cursor* cursor) { return static_cast<int64_t>(read_leb(cursor, true)); }

// Accepts only the listed widths. Any other size is reported, consumes nothing and yields 0.
uint64_t read_target_address(dwarf_cursor* cursor, int address_size) {
  switch (address_size) {
    case 1:
    case 2:
    case 4:
    case 8:
      return read_number(cursor, address_size);
    default:
      cursor_error(cursor, "unrecognized address size", 0);
      return 0;
  }
}

// Offsets between sections take eight bytes in the 64-bit DWARF format and four in the 32-bit one.
// This is independent of the target's address size.
uint64_t read_offset(dwarf_cursor* cursor, int is_dwarf64) {
  return is_dwarf64 ? read_eight(cursor) : read_four(cursor);
}

int cursor_skip(dwarf_cursor* cursor, size_t n) {
  if (!have(cursor, n)) return 0;
  cursor->position += n;
  cursor->left -= n;
  return 1;
}

// Returns a pointer into the section, not a copy, so the section data must outlive the result. If
// no terminator lies within the remaining bytes, it reports an underflow and returns null.
const char* read_string(dwarf_cursor* cursor) {
  const void* end = std::memchr(cursor->position, '\0', cursor->left);
  if (end == nullptr) {
    have(cursor, cursor->left + 1);
    return nullptr;
  }
  const char* text = reinterpret_cast<const char*>(cursor->position);
  // The extra 1 steps over the terminator: for "ab" the distance is 2 and three bytes are skipped.
  cursor_skip(cursor,
              static_cast<size_t>(static_cast<const unsigned char*>(end) - cursor->position) + 1);
  return text;
}

// Consumes exactly the bytes that `form` occupies and describes the value through `out->kind`.
// Indexes into the string, address and range tables stay unresolved here, because the bases they
// need may not have been read yet. String values point into section data.
int decode_attribute(uint32_t form, int64_t implicit_value, dwarf_cursor* cursor, int is_dwarf64,
                     int version, int address_size, const debug_section_set* sections,
                     dwarf_module* alternate, attribute_value* out) {
  out->kind = value_none;
  out->value.number = 0;
  // The value argument is evaluated before the body runs, so the read has already happened when
  // the underflow flag is tested.
  auto number = [&](dwarf_value_kind kind, uint64_t value) {
    out->kind = kind;
    out->value.number = value;
    return cursor->underflow_reported ? 0 : 1;
  };
  // Takes the section set as a parameter so that the same bounds check serves both this module's
  // strings and those of the alternate one.
  auto string_at = [&](const debug_section_set* set, int index, uint64_t offset,
                       const char* message) {
    if (offset >= set->size[index]) {
      cursor_error(cursor, message, 0);
      return 0;
    }
    out->kind = value_string;
    out->value.string = reinterpret_cast<const char*>(set->data[index] + offset);
    return 1;
  };
  switch (form) {
    case 0x01:
      return number(value_address, read_target_address(cursor, address_size));
    case 0x03:
      // Block contents are skipped, not kept: only the kind is set and the number stays 0.
      out->kind = value_block;
      return skip_block(cursor, read_two(cursor));
    case 0x04:
      out->kind = value_block;
      return skip_block(cursor, read_four(cursor));
    case 0x09:
      out->kind = value_block;
      return skip_block(cursor, read_uleb(cursor));
    case 0x0a:
      out->kind = value_block;
      return skip_block(cursor, read_byte(cursor));
    case 0x05:
      return number(value_unsigned, read_two(cursor));
    case 0x06:
      return number(value_unsigned, read_four(cursor));
    case 0x07:
      return number(value_unsigned, read_eight(cursor));
    case 0x0b:
    case 0x0c:
      return number(value_unsigned, read_byte(cursor));
    case 0x0f:
      return number(value_unsigned, read_uleb(cursor));
    case 0x08: {
      const char* text = read_string(cursor);
      if (text == nullptr) return 0;
      out->kind = value_string;
      out->value.string = text;
      return 1;
    }
    case 0x0d:
      return number(value_signed, static_cast<uint64_t>(read_sleb(cursor)));
    case 0x0e: {
      const uint64_t offset = read_offset(cursor, is_dwarf64);
      if (cursor->underflow_reported) return 0;
      return string_at(sections, debug_str, offset, "DW_FORM_strp out of range");
    }
    // Version 2 stores this reference with the size of a target address, later versions with the
    // size of a section offset. The wrong choice would misplace every attribute after it.
    case 0x10:
      return number(value_info_reference, version == 2 ? read_target_address(cursor, address_size)
                                                       : read_offset(cursor, is_dwarf64));
    case 0x11:
      return number(value_unit_reference, read_byte(cursor));
    case 0x12:
      return number(value_unit_reference, read_two(cursor));
    case 0x13:
      return number(value_unit_reference, read_four(cursor));
    case 0x14:
      return number(value_unit_reference, read_eight(cursor));
    case 0x15:
      return number(value_unit_reference, read_uleb(cursor));
    // The real form is stored in the data ahead of the value, so it is read first and then decoded
    // by a recursive call.
    case 0x16: {
      const uint64_t real = read_uleb(cursor);
      if (cursor->underflow_reported) return 0;
      // An implicit constant has its value in the abbreviation, and none is available for a form
      // that was found in the data.
      if (real == Form_Implicit_Const) {
        cursor_error(cursor, "DW_FORM_indirect to DW_FORM_implicit_const", 0);
        return 0;
      }
      // Refusing a second indirection limits the recursion to one level.
      if (real == 0x16) {
        cursor_error(cursor, "unrecognized DWARF form", -1);
        return 0;
      }
      return decode_attribute(static_cast<uint32_t>(real), 0, cursor, is_dwarf64, version,
                              address_size, sections, alternate, out);
    }
    case 0x17:
      return number(value_section_reference, read_offset(cursor, is_dwarf64));
    case 0x18:
      out->kind = value_expression;
      return skip_block(cursor, read_uleb(cursor));
    // The form takes up no data; the presence of the attribute alone means true.
    case 0x19:
      return number(value_unsigned, 1);
    case 0x1a:
      return number(value_string_index, read_uleb(cursor));
    case 0x25:
      return number(value_string_index, read_byte(cursor));
    case 0x26:
      return number(value_string_index, read_two(cursor));
    case 0x27:
      return number(value_string_index, read_three(cursor));
    case 0x28:
      return number(value_string_index, read_four(cursor));
    case 0x1b:
      return number(value_address_index, read_uleb(cursor));
    case 0x29:
      return number(value_address_index, read_byte(cursor));
    case 0x2a:
      return number(value_address_index, read_two(cursor));
    case 0x2b:
      return number(value_address_index, read_three(cursor));
    case 0x2c:
      return number(value_address_index, read_four(cursor));
    case 0x1c:
      return number(value_section_reference, read_four(cursor));
    case 0x1d:
    case 0x1f21: {
      const uint64_t offset = read_offset(cursor, is_dwarf64);
      if (cursor->underflow_reported) return 0;
      // Without an alternate module the offset is still consumed, but the kind remains
      // `value_none`, which callers treat as no value rather than as an error.
      if (alternate == nullptr) return 1;
      return string_at(&alternate->sections, debug_str, offset, "DW_FORM_strp_sup out of range");
    }
    case 0x1e:
      out->kind = value_block;
      return cursor_skip(cursor, 16);
    case 0x1f: {
      const uint64_t offset = read_offset(cursor, is_dwarf64);
      if (cursor->underflow_reported) return 0;
      return string_at(sections, debug_line_str, offset, "DW_FORM_line_strp out of range");
    }
    case 0x20:
      return number(value_type_unit_reference, read_eight(cursor));
    // Nothing is read from the cursor: the value was stored with the abbreviation by
    // `load_abbreviation_table`.
    case 0x21:
      return number(value_unsigned, static_cast<uint64_t>(implicit_value));
    case 0x22:
    case 0x1f01:
    case 0x1f02:
      return number(value_section_reference, read_uleb(cursor));
    // Has its own kind so that `note_range_attribute` can tell an index from a direct offset.
    case 0x23:
      return number(value_range_list_index, read_uleb(cursor));
    case 0x24:
      return number(value_section_reference, read_eight(cursor));
    case 0x1f20: {
      const uint64_t offset = read_offset(cursor, is_dwarf64);
      if (cursor->underflow_reported) return 0;
      if (alternate == nullptr) return 1;
      return number(value_alternate_info_reference, offset);
    }
    // The length of an unknown form is unknown too, so there is no way to find the next attribute
    // and decoding has to stop.
    default:
      cursor_error(cursor, "unrecognized DWARF form", -1);
      return 0;
  }
}

// Turns a decoded attribute into a string pointer. Direct strings pass through, and indexed ones
// go from the offsets table to `.debug_str`. For any other kind it returns 1 and leaves `*out` as
// it was, so the caller must have initialised it.
int string_from_value(const debug_section_set* sections, int is_dwarf64, int big_endian,
                      uint64_t str_offsets_base, const attribute_value* value,
                      error_handler on_error, void* data, const char** out) {
  if (value->kind == value_string) {
    *out = value->value.string;
    return 1;
  }
  if (value->kind != value_string_index) return 1;
  const uint64_t width = is_dwarf64 ? 8 : 4;
  const uint64_t size = sections->size[debug_str_offsets];
  const uint64_t index = value->value.number;
  // The division comes first so that the product and sum in the later tests can't overflow. The
  // last test requires a whole entry: with a base of 8, width 4 and index 3, the entry starts at
  // 20 and the section needs at least 24 bytes.
  if (index > (~uint64_t{0} - str_offsets_base) / width ||
      str_offsets_base + index * width > size ||
      size - (str_offsets_base + index * width) < width) {
    on_error(data, "DW_FORM_strx value out of range", 0);
    return 0;
  }
  const uint64_t entry = str_offsets_base + index * width;
  dwarf_cursor cursor;
  init_cursor(&cursor, ".debug_str_offsets", sections->data[debug_str_offsets],
              sections->data[debug_str_offsets] + entry, size - entry, big_endian, on_error, data);
  const uint64_t offset = read_offset(&cursor, is_dwarf64);
  if (offset >= sections->size[debug_str]) {
    cursor_error(&cursor, "DW_FORM_strx offset out of range", 0);
    return 0;
  }
  *out = reinterpret_cast<const char*>(sections->data[debug_str] + offset);
  return 1;
}

// Looks up one entry in the address table, with the same overflow-free bounds test as
// `string_from_value`. The result has no load bias. When the test fails, `*out` is left unchanged.
int fetch_indexed_address(const debug_section_set* sections, uint64_t address_base,
                          int address_size, int big_endian, uint64_t index, error_handler on_error,
                          void* data, uint64_t* out) {
  const uint64_t size = sections->size[debug_addr];
  const uint64_t width = static_cast<uint64_t>(address_size);
  // A width of 0 has to be rejected first, since the next test divides by it.
  if (width == 0 || index > (~uint64_t{0} - address_base) / width ||
      address_base + index * width > size || size - (address_base + index * width) < width) {
    on_error(data, "DW_FORM_addrx value out of range", 0);
    return 0;
  }
  const uint64_t entry = address_base + index * width;
  dwarf_cursor cursor;
  init_cursor(&cursor, ".debug_addr", sections->data[debug_addr],
              sections->data[debug_addr] + entry, size - entry, big_endian, on_error, data);
  *out = read_target_address(&cursor, address_size);
  return 1;
}

// Returns a pointer into the table, which is valid until `drop_abbreviations`. Requires the
// entries to be sorted by code.
const abbreviation* find_abbreviation(const abbreviation_table* table, uint64_t code,
                                      error_handler on_error, void* data) {
  // Direct hit for codes numbered from 1 without gaps: code 5 is found at index 4. Code 0 wraps to
  // the largest integer and so fails the bounds test.
  if (code - 1 < table->count && table->entries[code - 1].code == code)
    return &table->entries[code - 1];
  // Binary search for tables with gaps, over the half-open interval from `low` to `high`.
  size_t low = 0;
  size_t high = table->count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const uint64_t here = table->entries[middle].code;
    if (here == code) return &table->entries[middle];
    if (here < code)
      low = middle + 1;
    else
      high = middle;
  }
  on_error(data, "invalid abbreviation code", 0);
  return nullptr;
}

// Returns 1 when the name is one of the three range attributes, even if the value had an
// unsuitable kind and was ignored, and 0 for all other names. Usable values are recorded by the
// `have_` flags.
int note_range_attribute(uint32_t name, const attribute_value* value, range_description* ranges) {
  switch (name) {
    case At_Low_Pc:
      if (value->kind == value_address || value->kind == value_address_index) {
        ranges->low_pc = value->value.number;
        ranges->low_is_index = value->kind == value_address_index;
        ranges->have_low = 1;
      }
      return 1;
    case At_High_Pc:
      if (value->kind == value_address || value->kind == value_address_index ||
          value->kind == value_unsigned) {
        ranges->high_pc = value->value.number;
        ranges->high_is_index = value->kind == value_address_index;
        // A plain number is a length counted from the low address, not an address. The sum is left
        // to `report_die_ranges`, as the low address may still be an index or not yet read.
        ranges->high_is_relative = value->kind == value_unsigned;
        ranges->have_high = 1;
      }
      return 1;
    case At_Ranges:
      if (value->kind == value_unsigned || value->kind == value_section_reference ||
          value->kind == value_range_list_index) {
        ranges->ranges = value->value.number;
        ranges->ranges_is_index = value->kind == value_range_list_index;
        ranges->have_ranges = 1;
      }
      return 1;
    default:
      return 0;
  }
}

// Sends the ranges of one DIE to `sink`. A complete low and high pair takes precedence over a
// range list. A DIE with neither is not an error: it returns 1 without calling `sink`.
int report_die_ranges(pellory_state* state, const debug_section_set* sections, uint64_t load_bias,
                      int big_endian, const dwarf_unit* unit, uint64_t base_address,
                      const range_description* ranges, range_sink sink, void* sink_data,
                      error_handler on_error, void* data, record_vector* vector) {
  if (ranges->have_low && ranges->have_high) {
    uint64_t low = ranges->low_pc;
    uint64_t high = ranges->high_pc;
    if (ranges->low_is_index &&
        !fetch_indexed_address(sections, unit->addr_base, unit->address_size, big_endian, low,
                               on_error, data, &low))
      return 0;
    if (ranges->high_is_index &&
        !fetch_indexed_address(sections, unit->addr_base, unit->address_size, big_endian, high,
                               on_error, data, &high))
      return 0;
    // Has to follow the index lookup, so that the length is added to an address and not to an
    // index. A low of 0x1000 and a length of 0x50 give a high of 0x1050.
    if (ranges->high_is_relative) high += low;
    return sink(state, sink_data, low + load_bias, high + load_bias, on_error, data, vector);
  }
  if (!ranges->have_ranges) return 1;
  // The range list needs a real base address, so an indexed low address is resolved first. Only
  // the local copy of the parameter changes.
  if (ranges->low_is_index && ranges->have_low &&
      !fetch_indexed_address(sections, unit->addr_base, unit->address_size, big_endian,
                             ranges->low_pc, on_error, data, &base_address))
    return 0;
  // Version 5 moved range lists to a new section with a different encoding, so the unit's version
  // picks the reader.
  if (unit->version >= 5)
    return read_rnglists(state, sections, load_bias, big_endian, unit, base_address, ranges, sink,
                         sink_data, on_error, data, vector);
  return read_ranges(state, sections, load_bias, big_endian, unit, base_address, ranges, sink,
                     sink_data, on_error, data, vector);
}

// Walks `.debug_info` unit by unit, collecting units and their address ranges, then hands both
// arrays to a new module and links it into the state. On failure everything collected is released,
// and `*lookup` and `*out_module` are left unwritten.
int create_dwarf_module(pellory_state* state, uint64_t load_bias, const debug_section_set* sections,
                        int big_endian, dwarf_module* alternate, error_handler on_error, void* data,
                        location_lookup_function* lookup, dwarf_module** out_module) {
  record_vector units{};
  record_vector ranges{};
  const unsigned char* info = sections->data[debug_info];
  const uint64_t info_size = sections->size[debug_info];
  uint64_t offset = 0;
  // Releases only the units that are already in the vector. A unit that fails before it gets there
  // must be released by hand before this is called.
  auto fail = [&]() {
    for (size_t i = 0; i < units.count; ++i) {
      dwarf_unit* unit = static_cast<dwarf_unit**>(units.vector.base)[i];
      drop_abbreviations(state, &unit->abbreviations, on_error, data);
      pellory_release(state, unit, sizeof(dwarf_unit), on_error, data);
    }
    if (units.vector.base != nullptr)
      pellory_release(state, units.vector.base, units.vector.size + units.vector.alc, on_error,
                      data);
    if (ranges.vector.base != nullptr)
      pellory_release(state, ranges.vector.base, ranges.vector.size + ranges.vector.alc, on_error,
                      data);
    return 0;
  };
  while (offset < info_size) {
    dwarf_cursor cursor;
    init_cursor(&cursor, ".debug_info", info, info + offset, info_size - offset, big_endian,
                on_error, data);
    uint64_t length = read_four(&cursor);
    int is_dwarf64 = 0;
    // This value is an escape, not a length: it announces the 64-bit format, and the real length
    // follows in eight bytes.
    if (length == 0xffffffff) {
      is_dwarf64 = 1;
      length = read_eight(&cursor);
    }
    if (cursor.underflow_reported) return fail();
    if (length > cursor.left) {
      have(&cursor, cursor.left + 1);
      return fail();
    }
    // The unit length doesn't count its own field, which takes 4 bytes, or 4 + 8 = 12 with the
    // escape. A 32-bit unit at offset 0 with length 0x50 is therefore followed by the next unit at
    // 0x54.
    const uint64_t header_size = is_dwarf64 ? 12 : 4;
    const uint64_t next = offset + header_size + length;
    // Narrows the cursor to this unit, so that a malformed DIE can't read on into the following
    // one.
    cursor.left = static_cast<size_t>(length);
    const int version = read_two(&cursor);
    if (cursor.underflow_reported) return fail();
    if (version < 2 || version > 5) {
      cursor_error(&cursor, "unrecognized DWARF version", -1);
      return fail();
    }
    int unit_type = 1;
    if (version == 5) unit_type = read_byte(&cursor);
    // These unit types are passed over whole by jumping to `next`. Nothing has been allocated for
    // the unit at this point.
    if (version == 5 && (unit_type == 2 || unit_type == 6)) {
      offset = next;
      continue;
    }
    uint64_t abbrev_offset;
    int address_size;
    // Version 5 swapped these two header fields, so the order of the reads matters as well as
    // their sizes.
    if (version == 5) {
      address_size = read_byte(&cursor);
      abbrev_offset = read_offset(&cursor, is_dwarf64);
    } else {
      abbrev_offset = read_offset(&cursor, is_dwarf64);
      address_size = read_byte(&cursor);
    }
    // These types have eight more header bytes, which must be consumed so that `die_data` starts
    // at the first DIE.
    if (version == 5 && (unit_type == 4 || unit_type == 5)) read_eight(&cursor);
    if (cursor.underflow_reported) return fail();
    dwarf_unit* unit =
        static_cast<dwarf_unit*>(pellory_allocate(state, sizeof(dwarf_unit), on_error, data));
    if (unit == nullptr) return fail();
    // The scan sets strings and bases only if the attributes are present, so the zeros serve as
    // their defaults.
    std::memset(unit, 0, sizeof *unit);
    if (!load_abbreviation_table(state, sections, abbrev_offset, big_endian, on_error, data,
                                 &unit->abbreviations)) {
      pellory_release(state, unit, sizeof(dwarf_unit), on_error, data);
      return fail();
    }
    // Recorded before the scan, which moves `cursor`. The data is not copied, so the section must
    // stay available.
    unit->die_data = cursor.position;
    unit->die_data_length = cursor.left;
    // Counted from the start of the unit, whereas `low_offset` and `high_offset` count from the
    // start of the section. A 32-bit version 4 header gives 4 + 2 + 4 + 1 = 11.
    unit->die_data_offset = static_cast<size_t>(cursor.position - (info + offset));
    unit->low_offset = offset;
    unit->high_offset = next;
    unit->version = version;
    unit->is_dwarf64 = is_dwarf64;
    unit->address_size = address_size;
    // The vector holds pointers rather than units, so a unit keeps its address even if the
    // vector's storage moves. The range records depend on that, as they point to their unit.
    dwarf_unit** slot = static_cast<dwarf_unit**>(
        pellory_vector_extend(state, sizeof(dwarf_unit*), on_error, data, &units.vector));
    if (slot == nullptr) {
      drop_abbreviations(state, &unit->abbreviations, on_error, data);
      pellory_release(state, unit, sizeof(dwarf_unit), on_error, data);
      return fail();
    }
    *slot = unit;
    ++units.count;
    scan_context context{state,     sections, load_bias, big_endian,
                         alternate, on_error, data,      &ranges};
    bool done = false;
    // The unit is already in the vector here, so `fail` releases it together with the others.
    if (!scan_unit_ranges(&context, unit, &cursor, 0, &done)) return fail();
    offset = next;
  }
  // Appends a sentinel with the highest possible address and no unit. `ranges.count` is not raised
  // for it, so the sort below leaves it in last place and the module's range count excludes it.
  unit_range* end = static_cast<unit_range*>(
      pellory_vector_extend(state, sizeof(unit_range), on_error, data, &ranges.vector));
  if (end == nullptr) return fail();
  end->low = ~uint64_t{0};
  end->high = ~uint64_t{0};
  end->unit = nullptr;
  pellory_vector_trim(state, &ranges.vector, on_error, data);
  pellory_vector_trim(state, &units.vector, on_error, data);
  pellory_sort(ranges.vector.base, ranges.count, sizeof(unit_range), compare_unit_ranges);
  dwarf_module* module =
      static_cast<dwarf_module*>(pellory_allocate(state, sizeof(dwarf_module), on_error, data));
  if (module == nullptr) return fail();
  // Also makes `next` null, which `append_module` needs to recognise the end of the list.
  std::memset(module, 0, sizeof *module);
  module->alternate = alternate;
  module->load_bias = load_bias;
  // From here on the module holds the storage of both vectors, and `fail` must no longer be
  // called.
  module->unit_ranges = static_cast<unit_range*>(ranges.vector.base);
  module->unit_range_count = ranges.count;
  module->units = static_cast<dwarf_unit**>(units.vector.base);
  module->unit_count = units.count;
  // Copies the table of pointers and sizes, not the section contents, which have to stay in place
  // as long as the module is used.
  module->sections = *sections;
  module->big_endian = big_endian;
  // Comes after all fields are set, because other threads can find the module as soon as it is
  // linked.
  append_module(state, module);
  *lookup = &lookup_pc;
  if (out_module != nullptr) *out_module = module;
  return 1;
}

}  // namespace pellory
