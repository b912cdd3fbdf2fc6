// DWARF line tables, functions and inlined calls, and the address lookup
// over them: a unit's line program and function DIEs are read the first
// time an address falls into the unit.
#include <cstring>

#include "compiler/diagnostics/stack-trace/dwarf.h"

namespace pellory {

namespace {

// A line-program header, as far as the program needs it.
struct line_header {
  int version;
  // The table's own format, which need not be its unit's: an assembler may
  // write a 32-bit table under 64-bit units.
  int is_dwarf64;
  // Taken from the unit for versions 2 to 4; a version 5 header carries its own and replaces it.
  int address_size;
  int minimum_instruction_length;
  // One for versions before 4, whose headers have no such byte. It is a divisor, so zero is
  // refused before the program runs.
  int maximum_operations;
  // Signed: the header byte is reinterpreted as int8_t, so 0xfb means -5 and a special opcode can
  // move the line backwards.
  int line_base;
  int line_range;
  int opcode_base;
  // Points into the section itself rather than a copy. It holds opcode_base - 1 bytes, and the
  // entry for opcode N is at index N - 1.
  const unsigned char* opcode_lengths;
  // Counts slot 0 too. In versions 2 to 4 slot 0 is filled with the unit's compilation directory,
  // as the table's own numbering starts at 1; in version 5 the table supplies slot 0 itself.
  size_t directory_count;
  const char** directories;
  // Slot 0 is counted here as well: the unit's own file name in versions 2 to 4, the first table
  // entry in version 5. Indexes are checked against this count before files is read.
  size_t file_count;
  const char** files;
};

// SIZE is the end offset measured from START, not a length from OFFSET: offset 100 with size 160
// leaves 60 bytes. Callers reading one unit pass the unit's end here. OFFSET must not exceed SIZE,
// or the subtraction wraps to a huge count.
void init_cursor(dwarf_cursor* cursor, const char* name, const unsigned char* start,
                 uint64_t offset, uint64_t size, int big_endian, error_handler on_error,
                 void* data) {
  cursor->section_name = name;
  cursor->start = start;
  cursor->position = start + offset;
  cursor->left = static_cast<size_t>(size - offset);
  cursor->big_endian = big_endian;
  cursor->on_error = on_error;
  cursor->data = data;
  cursor->underflow_reported = 0;
}

// DIRECTORY + "/" + NAME in a block from the allocator, or null.
const char* join_path(pellory_state* state, const char* directory, const char* name,
                      error_handler on_error, void* data) {
  const size_t d = std::strlen(directory);
  const size_t n = std::strlen(name);
  // Two bytes beyond the text: one for the slash, one for the terminator that the second copy
  // brings along. "/src" and "a.c" take 4 + 3 + 2 = 9 bytes for "/src/a.c".
  char* joined = static_cast<char*>(pellory_allocate(state, d + n + 2, on_error, data));
  if (joined == nullptr) return nullptr;
  std::memcpy(joined, directory, d);
  joined[d] = '/';
  std::memcpy(joined + d + 1, name, n + 1);
  return joined;
}

int compare_line_entries(const void* a, const void* b) {
  const line_entry* x = static_cast<const line_entry*>(a);
  const line_entry* y = static_cast<const line_entry*>(b);
  if (x->address != y->address) return x->address < y->address ? -1 : 1;
  return x->sequence_index < y->sequence_index ? -1 : x->sequence_index > y->sequence_index ? 1 : 0;
}

// Among ranges of one start the wider comes first, so [10,50) precedes [10,20). find_range lands
// on the last record of a start and steps back, and so tries the narrowest range first. Names only
// settle ties between equal ranges, a missing name sorting first.
int compare_function_ranges(const void* a, const void* b) {
  const function_range* x = static_cast<const function_range*>(a);
  const function_range* y = static_cast<const function_range*>(b);
  if (x->low != y->low) return x->low < y->low ? -1 : 1;
  if (x->high != y->high) return x->high > y->high ? -1 : 1;
  const char* p = x->function != nullptr ? x->function->name : nullptr;
  const char* q = y->function != nullptr ? y->function->name : nullptr;
  if (p == q) return 0;
  if (p == nullptr) return -1;
  if (q == nullptr) return 1;
  return std::strcmp(p, q);
}

int add_line_row(pellory_state* state, uint64_t address, const char* file, int line,
                 error_handler on_error, void* data, record_vector* rows) {
  if (rows->count > 0) {
    // A row equal to the one just before it adds nothing to the lookup, so it is dropped and
    // reported as success. File names are compared by pointer, which suffices for repeats of the
    // same table entry.
    const line_entry* last = static_cast<const line_entry*>(rows->vector.base) + rows->count - 1;
    if (last->address == address && last->file == file && last->line == line) return 1;
  }
  line_entry* row = static_cast<line_entry*>(
      pellory_vector_extend(state, sizeof(line_entry), on_error, data, &rows->vector));
  if (row == nullptr) return 0;
  row->address = address;
  row->file = file;
  row->line = line;
  // The position before sorting, which compare_line_entries uses to keep rows of one address in
  // program order.
  row->sequence_index = static_cast<int>(rows->count);
  ++rows->count;
  return 1;
}

// Finds the record of a sorted range array (with its end record) that
// covers PC: the last one starting at or below PC, stepping back over
// records of the same start that end at or below PC.
template <typename Range>
Range* find_range(Range* ranges, size_t count, uint64_t pc) {
  size_t low = 0;
  size_t high = count;
  Range* hit = nullptr;
  // Looking at here[1] is valid even for the last record because an end record follows the counted
  // ones. Of several records with one start this stops at the last, since an earlier one has
  // here[1].low equal to its own low and so fails the test.
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    Range* here = &ranges[middle];
    if (pc < here->low) {
      high = middle;
    } else if (pc >= here[1].low) {
      low = middle + 1;
    } else {
      hit = here;
      break;
    }
  }
  if (hit == nullptr) return nullptr;
  while (hit < ranges + count - 1 && hit[1].low == pc) ++hit;
  // The record found may end before PC while a wider one of the same start still covers it. With
  // [10,50), [10,20), [30,40) and PC 25, the search stops at [10,20); 25 is past its end, so the
  // step back gives [10,50).
  while (pc >= hit->high) {
    if (hit > ranges && hit[-1].low == hit->low)
      --hit;
    else
      return nullptr;
  }
  return hit;
}

// Reads one version 5 table, directories or files: first a list of (content type, form) pairs,
// then the entries, each with one value for every pair. The outputs are set only on success, and
// the array then belongs to the caller. An empty table succeeds with a null array.
int read_format_entries(pellory_state* state, dwarf_module* module, line_header* header,
                        dwarf_cursor* cursor, dwarf_unit* unit, size_t* out_count,
                        const char*** out_strings) {
  const int format_count = read_byte(cursor);
  // The format count is a single byte, at most 255, so these fixed arrays hold any list the header
  // can state.
  uint64_t types[256];
  uint64_t forms[256];
  for (int i = 0; i < format_count; ++i) {
    types[i] = read_uleb(cursor);
    forms[i] = read_uleb(cursor);
  }
  const uint64_t count = read_uleb(cursor);
  if (cursor->underflow_reported) return 0;
  // Bounds the count by the bytes left before it is multiplied into an allocation size. Skipping
  // one byte more than remains makes the cursor itself report the underflow, with its section and
  // position.
  if (count > cursor->left) {
    cursor_skip(cursor, cursor->left + 1);
    return 0;
  }
  const char** strings = nullptr;
  if (count != 0) {
    strings = static_cast<const char**>(
        pellory_allocate(state, count * sizeof(char*), cursor->on_error, cursor->data));
    if (strings == nullptr) return 0;
  }
  for (uint64_t e = 0; e < count; ++e) {
    const char* name = nullptr;
    const char* directory = nullptr;
    for (int i = 0; i < format_count; ++i) {
      attribute_value value;
      // Every value is decoded, including types that are not used, because that is what moves the
      // cursor to the next one. The table's own 32-bit or 64-bit format sets the size of offsets
      // here, while the string lookup below uses the unit's format for the string offsets table.
      if (!decode_attribute(static_cast<uint32_t>(forms[i]), 0, cursor, header->is_dwarf64,
                            unit->version, header->address_size, &module->sections,
                            module->alternate, &value))
        goto failed;
      // Content type 1 is the path and 2 the index of its directory. They may come in either
      // order, so the two are joined after the whole entry has been read.
      if (types[i] == 1) {
        if (!string_from_value(&module->sections, unit->is_dwarf64, module->big_endian,
                               unit->str_offsets_base, &value, cursor->on_error, cursor->data,
                               &name))
          goto failed;
      } else if (types[i] == 2 && value.kind == value_unsigned) {
        // While the directory table itself is being read directory_count is still zero, so a
        // directory index inside that table is refused. The file table is read second and can
        // refer to the finished directories.
        if (value.value.number >= header->directory_count) {
          cursor_error(cursor, "invalid directory index in line number program header", 0);
          goto failed;
        }
        directory = header->directories[value.value.number];
      }
    }
    if (name == nullptr) {
      cursor_error(cursor, "missing file name in line number program header", 0);
      goto failed;
    }
    if (directory != nullptr) {
      name = join_path(state, directory, name, cursor->on_error, cursor->data);
      if (name == nullptr) goto failed;
    }
    strings[e] = name;
  }
  *out_count = count;
  *out_strings = strings;
  return 1;
failed:
  if (strings != nullptr)
    pellory_release(state, strings, count * sizeof(char*), cursor->on_error, cursor->data);
  return 0;
}

// A file entry of versions 2 to 4 (a name, a directory index, and a time
// and length that are not used): the name joined with its directory, or
// null after a message (MESSAGE for a directory index out of range).
const char* read_file_entry(pellory_state* state, const line_header* header, dwarf_cursor* cursor,
                            const char* message) {
  // All four fields are read before anything is decided, so the cursor stands behind the entry on
  // every successful return.
  const char* name = read_string(cursor);
  const uint64_t directory = read_uleb(cursor);
  read_uleb(cursor);
  read_uleb(cursor);
  if (name == nullptr || cursor->underflow_reported) return nullptr;
  // An absolute name stands by itself, and its directory index is not even checked.
  if (name[0] == '/') return name;
  if (directory >= header->directory_count) {
    cursor_error(cursor, message, 0);
    return nullptr;
  }
  // Slot 0 is null when the unit has no compilation directory; the name then stays relative.
  if (header->directories[directory] == nullptr) return name;
  return join_path(state, header->directories[directory], name, cursor->on_error, cursor->data);
}

// The directory and file tables of versions 2 to 4.
int read_old_tables(pellory_state* state, line_header* header, dwarf_cursor* cursor,
                    dwarf_unit* unit) {
  // The tables give no count, only an empty string at the end, so a copy of the cursor runs ahead
  // to count the entries. The real cursor then reads them again into an array of the right size.
  dwarf_cursor counter = *cursor;
  // Starts at one for slot 0, which the table does not contain.
  size_t directories = 1;
  for (;;) {
    const char* text = read_string(&counter);
    if (text == nullptr) return 0;
    if (*text == '\0') break;
    ++directories;
  }
  header->directories = static_cast<const char**>(
      pellory_allocate(state, directories * sizeof(char*), cursor->on_error, cursor->data));
  if (header->directories == nullptr) return 0;
  // Set together with the array, because the caller releases the array by this count if a later
  // step fails.
  header->directory_count = directories;
  header->directories[0] = unit->compilation_directory;
  for (size_t i = 1; i < directories; ++i) header->directories[i] = read_string(cursor);
  // Steps over the empty string that ended the directory list; the file list starts right behind
  // it.
  read_string(cursor);
  counter = *cursor;
  size_t files = 1;
  for (;;) {
    const char* text = read_string(&counter);
    if (text == nullptr) return 0;
    if (*text == '\0') break;
    read_uleb(&counter);
    read_uleb(&counter);
    read_uleb(&counter);
    ++files;
  }
  header->files = static_cast<const char**>(
      pellory_allocate(state, files * sizeof(char*), cursor->on_error, cursor->data));
  if (header->files == nullptr) return 0;
  header->file_count = files;
  // Gives index 0 a usable name, since table entries in these versions are numbered from 1.
  header->files[0] = unit->file_name != nullptr ? unit->file_name : "";
  for (size_t i = 1; i < files; ++i) {
    const char* name = read_file_entry(state, header, cursor,
                                       "invalid directory index in line number program header");
    if (name == nullptr) return 0;
    header->files[i] = name;
  }
  read_string(cursor);
  return cursor->underflow_reported ? 0 : 1;
}

// Runs the line-number state machine and appends a row for each special opcode and each copy
// opcode, in program order and not sorted. Returns 0 on an allocation failure, a bad index or
// truncated input; rows added so far then stay in ROWS for the caller to release.
int run_line_program(pellory_state* state, line_header* header, dwarf_cursor* cursor,
                     uint64_t load_bias, record_vector* rows) {
  // The file register starts at 1 in every version, even where the table has an entry 0. A table
  // without an entry 1 starts with an empty name instead.
  const char* const start_file = header->file_count > 1 ? header->files[1] : "";
  uint64_t address = 0;
  uint64_t op_index = 0;
  int64_t line = 1;
  const char* file = start_file;
  const uint64_t ops = static_cast<uint64_t>(header->maximum_operations);
  const uint64_t range = static_cast<uint64_t>(header->line_range);
  // Several operations can share one instruction word. With three per word, op_index 2 and an
  // advance of 5, the total is 7: the address moves by 7 / 3 = 2 instruction lengths and op_index
  // becomes 1. With one per word this is a plain multiplication.
  auto advance = [&](uint64_t operation_advance) {
    const uint64_t total = op_index + operation_advance;
    address += static_cast<uint64_t>(header->minimum_instruction_length) * (total / ops);
    op_index = total % ops;
  };
  // The load bias is added to the row only; the address register stays in the terms of the object
  // file, as set-address operands are.
  auto row = [&]() {
    return add_line_row(state, address + load_bias, file, static_cast<int>(line), cursor->on_error,
                        cursor->data, rows);
  };
  while (cursor->left > 0) {
    const unsigned opcode = read_byte(cursor);
    // Tested before the standard opcodes because opcode_base decides where they end: with a base
    // of 10, opcodes 10 to 12 are special ones and must not reach the switch.
    if (opcode >= static_cast<unsigned>(header->opcode_base)) {
      // A special opcode packs an address and a line step into one byte. With opcode_base 13,
      // line_base -5 and line_range 14, opcode 75 gives 62: the address advances by 62 / 14 = 4
      // operations, the line by -5 + 62 % 14 = 1, and a row is added.
      const uint64_t a = opcode - static_cast<unsigned>(header->opcode_base);
      advance(a / range);
      line += header->line_base + static_cast<int64_t>(a % range);
      if (!row()) return 0;
      continue;
    }
    switch (opcode) {
      case 1:
        if (!row()) return 0;
        break;
      case 2:
        advance(read_uleb(cursor));
        break;
      case 3:
        line += read_sleb(cursor);
        break;
      case 4: {
        const uint64_t index = read_uleb(cursor);
        if (index >= header->file_count) {
          cursor_error(cursor, "invalid file number in line number program", 0);
          return 0;
        }
        file = header->files[index];
        break;
      }
      // Column and instruction set are not kept, but their operand must be consumed or the next
      // opcode would be read from the middle of it.
      case 5:
      case 12:
        read_uleb(cursor);
        break;
      // Statement, basic-block, prologue and epilogue flags; they have no operand and do not
      // affect the rows.
      case 6:
      case 7:
      case 10:
      case 11:
        break;
      case 8:
        // Advances the address as special opcode 255 would, but leaves the line alone and adds no
        // row. With base 13 and range 14 that is 242 / 14 = 17 operations.
        advance((255 - static_cast<uint64_t>(header->opcode_base)) / range);
        break;
      case 9:
        // This operand is a fixed two-byte amount, added as it is and not scaled by the
        // instruction length.
        address += read_two(cursor);
        op_index = 0;
        break;
      case 0: {
        const uint64_t length = read_uleb(cursor);
        if (length == 0) break;
        const unsigned extended = read_byte(cursor);
        switch (extended) {
          // The end of a sequence resets the registers and adds no row, so the end address of a
          // sequence is not recorded as a row.
          case 1:
            address = 0;
            op_index = 0;
            line = 1;
            file = start_file;
            break;
          case 2:
            address = read_target_address(cursor, header->address_size);
            break;
          case 3: {
            const char* name = read_file_entry(state, header, cursor,
                                               "invalid directory index in line number program");
            if (name == nullptr) return 0;
            file = name;
            break;
          }
          case 4:
            read_uleb(cursor);
            break;
          default:
            // LENGTH counts the extended opcode byte already read, so length - 1 bytes remain to
            // be skipped. It is compared in 64 bits before the cast to size_t could shorten it.
            if (length - 1 > cursor->left) {
              cursor_skip(cursor, cursor->left + 1);
              return 0;
            }
            cursor_skip(cursor, static_cast<size_t>(length - 1));
            break;
        }
        break;
      }
      default:
        // Opcodes beyond 12 but below opcode_base are unknown here, yet the header says how many
        // LEB128 operands they take. Since opcode is below opcode_base, opcode - 1 stays inside
        // the opcode_base - 1 length bytes.
        for (int i = 0; i < header->opcode_lengths[opcode - 1]; ++i) read_uleb(cursor);
        break;
    }
    if (cursor->underflow_reported) return 0;
  }
  return cursor->underflow_reported ? 0 : 1;
}

const char* name_from_reference(dwarf_module* module, dwarf_unit* unit, dwarf_value_kind kind,
                                uint64_t value, error_handler on_error, void* data, int depth);

// Names the DIE at OFFSET, which counts from the start of the unit. A linkage name ends the search
// at once; failing that, a name reached through a specification wins over the DIE's own plain
// name, whichever comes first. Null means no name was found, with or without a message.
const char* origin_name(dwarf_module* module, dwarf_unit* unit, uint64_t offset,
                        error_handler on_error, void* data, int depth) {
  // References can form a loop in damaged input. DEPTH grows by one for each specification
  // followed, so this limit ends the recursion, and the function merely stays without that name.
  if (depth >= origin_chain_limit) return nullptr;
  if (offset < unit->die_data_offset || offset - unit->die_data_offset >= unit->die_data_length) {
    on_error(data, "abstract origin or specification out of range", 0);
    return nullptr;
  }
  const unsigned char* info = module->sections.data[debug_info];
  dwarf_cursor cursor;
  // The cursor ends at the unit's end rather than the section's, so a damaged DIE cannot run on
  // into the next unit.
  init_cursor(&cursor, ".debug_info", info, unit->low_offset + offset,
              unit->die_data_offset + unit->die_data_length + unit->low_offset, module->big_endian,
              on_error, data);
  const uint64_t code = read_uleb(&cursor);
  if (code == 0) {
    cursor_error(&cursor, "invalid abstract origin or specification", 0);
    return nullptr;
  }
  const abbreviation* entry = find_abbreviation(&unit->abbreviations, code, on_error, data);
  if (entry == nullptr || entry->attribute_count == 0) return nullptr;
  const char* name = nullptr;
  for (uint64_t a = 0; a < entry->attribute_count; ++a) {
    const attribute_spec& spec = entry->attributes[a];
    attribute_value value;
    if (!decode_attribute(spec.form, spec.implicit_value, &cursor, unit->is_dwarf64, unit->version,
                          unit->address_size, &module->sections, module->alternate, &value))
      return nullptr;
    switch (spec.name) {
      case At_Linkage_Name:
      case At_Old_Linkage_Name: {
        const char* linkage = nullptr;
        if (!string_from_value(&module->sections, unit->is_dwarf64, module->big_endian,
                               unit->str_offsets_base, &value, on_error, data, &linkage))
          return nullptr;
        // Attributes after this one are left unread; that is harmless because the cursor is local
        // to this call.
        if (linkage != nullptr) return linkage;
        break;
      }
      case At_Specification:
        // A Sig8 reference names a type unit by signature and not by offset, so its value cannot
        // be looked up here.
        if (spec.form != Form_Ref_Sig8) {
          const char* specified = name_from_reference(module, unit, value.kind, value.value.number,
                                                      on_error, data, depth + 1);
          if (specified != nullptr) name = specified;
        }
        break;
      case At_Name:
        if (name == nullptr &&
            !string_from_value(&module->sections, unit->is_dwarf64, module->big_endian,
                               unit->str_offsets_base, &value, on_error, data, &name))
          return nullptr;
        break;
      default:
        break;
    }
  }
  return name;
}

// Turns the three kinds of reference into a unit and an offset within it. References into the
// whole section need the unit searched first: target 0x530 in a unit starting at 0x500 becomes
// offset 0x30. A reference into the alternate file must go on with that file's module, as its
// sections and units differ.
const char* name_from_reference(dwarf_module* module, dwarf_unit* unit, dwarf_value_kind kind,
                                uint64_t value, error_handler on_error, void* data, int depth) {
  if (kind == value_info_reference) {
    dwarf_unit* target = find_unit_by_offset(module->units, module->unit_count, value);
    if (target == nullptr) return nullptr;
    return origin_name(module, target, value - target->low_offset, on_error, data, depth);
  }
  if (kind == value_unsigned || kind == value_unit_reference)
    return origin_name(module, unit, value, on_error, data, depth);
  if (kind == value_alternate_info_reference && module->alternate != nullptr) {
    dwarf_module* other = module->alternate;
    dwarf_unit* target = find_unit_by_offset(other->units, other->unit_count, value);
    if (target == nullptr) return nullptr;
    return origin_name(other, target, value - target->low_offset, on_error, data, depth);
  }
  return nullptr;
}

// What stays the same through the whole walk over a unit's DIEs, bundled so that the recursion
// passes only what changes. The header is borrowed and must outlive the walk, since call_file
// indexes are looked up in its files.
struct function_context {
  pellory_state* state;
  dwarf_module* module;
  dwarf_unit* unit;
  const line_header* header;
  error_handler on_error;
  void* data;
};

// Adapts merge_range to the callback that report_die_ranges expects; SINK_DATA is the
// function_record that owns the ranges.
int merge_function_range(pellory_state* state, void* sink_data, uint64_t low, uint64_t high,
                         error_handler on_error, void* data, record_vector* vector) {
  return merge_range(state, vector, &function_range::function,
                     static_cast<function_record*>(sink_data), low, high, on_error, data);
}

// Appends the end record and sorts; the spare room is given back unless the
// vector is the module's scratch vector, which goes on behind the ranges.
int finish_ranges(pellory_state* state, record_vector* vector, error_handler on_error, void* data,
                  bool trim = true) {
  // The end record is not added to count, so the sort leaves it in place behind the others. Its
  // low is the highest address, which lets find_range read one record past the counted ones.
  function_range* end = static_cast<function_range*>(
      pellory_vector_extend(state, sizeof(function_range), on_error, data, &vector->vector));
  if (end == nullptr) return 0;
  end->low = ~uint64_t{0};
  end->high = ~uint64_t{0};
  end->function = nullptr;
  if (trim) pellory_vector_trim(state, &vector->vector, on_error, data);
  pellory_sort(vector->vector.base, vector->count, sizeof(function_range), compare_function_ranges);
  return 1;
}

// Walks one list of sibling DIEs, recursing into children, and returns 1 at the null entry or the
// end of the data. FUNCTIONS collects the ranges of real functions across the whole unit; INLINED
// collects the inlined calls that belong directly to the nearest enclosing recorded function.
int read_function_dies(function_context* context, uint64_t base_address, dwarf_cursor* cursor,
                       record_vector* functions, record_vector* inlined, int depth) {
  // Each nesting level costs a stack frame, and the depth comes from the input, so it is bounded
  // here.
  if (depth > die_nesting_limit) {
    cursor_error(cursor, "DIE nesting too deep", 0);
    return 0;
  }
  dwarf_unit* unit = context->unit;
  dwarf_module* module = context->module;
  while (cursor->left > 0) {
    const uint64_t code = read_uleb(cursor);
    if (cursor->underflow_reported) return 0;
    if (code == 0) return 1;
    const abbreviation* entry =
        find_abbreviation(&unit->abbreviations, code, context->on_error, context->data);
    if (entry == nullptr) return 0;
    const bool is_function = entry->tag == Tag_Entry_Point ||
                             entry->tag == Tag_Inlined_Subroutine || entry->tag == Tag_Subprogram;
    const bool is_unit = entry->tag == Tag_Compile_Unit || entry->tag == Tag_Skeleton_Unit;
    function_record* function = nullptr;
    if (is_function && entry->attribute_count > 0) {
      function = static_cast<function_record*>(pellory_allocate(
          context->state, sizeof(function_record), context->on_error, context->data));
      if (function == nullptr) return 0;
      std::memset(function, 0, sizeof *function);
    }
    range_description ranges{};
    bool have_linkage = false;
    for (uint64_t a = 0; a < entry->attribute_count; ++a) {
      const attribute_spec& spec = entry->attributes[a];
      attribute_value value;
      if (!decode_attribute(spec.form, spec.implicit_value, cursor, unit->is_dwarf64, unit->version,
                            unit->address_size, &module->sections, module->alternate, &value))
        return 0;
      // The unit's low address is the base for its range lists. base_address is a by-value
      // parameter, so the new value reaches the unit's children through the recursion and not the
      // caller.
      if (is_unit && spec.name == At_Low_Pc) {
        if (value.kind == value_address) {
          base_address = value.value.number;
        } else if (value.kind == value_address_index) {
          if (!fetch_indexed_address(&module->sections, unit->addr_base, unit->address_size,
                                     module->big_endian, value.value.number, context->on_error,
                                     context->data, &base_address))
            return 0;
        }
      }
      // For other tags the attributes were decoded just to move the cursor to the next DIE.
      if (function == nullptr) continue;
      if (note_range_attribute(spec.name, &value, &ranges)) continue;
      switch (spec.name) {
        case At_Name:
          // A name already set, by a linkage name or through an origin, is not replaced by the
          // plain one.
          if (function->name == nullptr &&
              !string_from_value(&module->sections, unit->is_dwarf64, module->big_endian,
                                 unit->str_offsets_base, &value, context->on_error, context->data,
                                 &function->name))
            return 0;
          break;
        case At_Abstract_Origin:
        case At_Specification:
          // The linkage name ranks highest whatever the attribute order, so once one is found
          // references are no longer followed.
          if (!have_linkage && spec.form != Form_Ref_Sig8) {
            const char* name = name_from_reference(module, unit, value.kind, value.value.number,
                                                   context->on_error, context->data, 0);
            if (name != nullptr) function->name = name;
          }
          break;
        case At_Call_File:
          if (value.kind == value_unsigned) {
            if (value.value.number >= context->header->file_count) {
              cursor_error(cursor, "invalid file number in DW_AT_call_file attribute", 0);
              return 0;
            }
            // Only the pointer is copied. It stays good after the header's arrays are released,
            // because the names themselves are kept.
            function->call_file = context->header->files[value.value.number];
          }
          break;
        case At_Call_Line:
          if (value.kind == value_unsigned)
            function->call_line = static_cast<int>(value.value.number);
          break;
        case At_Linkage_Name:
        case At_Old_Linkage_Name: {
          const char* linkage = nullptr;
          if (!string_from_value(&module->sections, unit->is_dwarf64, module->big_endian,
                                 unit->str_offsets_base, &value, context->on_error, context->data,
                                 &linkage))
            return 0;
          if (linkage != nullptr) {
            function->name = linkage;
            have_linkage = true;
          }
          break;
        }
        default:
          break;
      }
    }
    // Without a name or code range, as with a declaration or the abstract copy of an inlined
    // function, there is nothing to report for a PC, so the record is given back before anything
    // points to it.
    if (function != nullptr && (function->name == nullptr ||
                                !(ranges.have_ranges || (ranges.have_low && ranges.have_high)))) {
      pellory_release(context->state, function, sizeof(function_record), context->on_error,
                      context->data);
      function = nullptr;
    }
    if (function == nullptr) {
      // Lexical blocks, namespaces and dropped functions pass both lists through unchanged, so an
      // inlined call inside a block is still credited to the function around it.
      if (entry->has_children &&
          !read_function_dies(context, base_address, cursor, functions, inlined, depth + 1))
        return 0;
      continue;
    }
    // A function with several separate ranges gets a record for each of them here, all pointing to
    // the same function_record.
    record_vector* target = entry->tag == Tag_Inlined_Subroutine ? inlined : functions;
    if (!report_die_ranges(context->state, &module->sections, module->load_bias, module->big_endian,
                           unit, base_address, &ranges, merge_function_range, function,
                           context->on_error, context->data, target))
      return 0;
    if (entry->has_children) {
      // A new list, so that inlined calls below this function attach to it and not to its parent.
      // Repeated at each level this builds the tree that emit_inlined_frames descends. Nested real
      // functions still go to the shared list.
      record_vector calls{};
      if (!read_function_dies(context, base_address, cursor, functions, &calls, depth + 1))
        return 0;
      if (calls.count > 0) {
        // The list must be sorted and closed with an end record before it is published, as
        // find_range will search it.
        if (!finish_ranges(context->state, &calls, context->on_error, context->data)) return 0;
        function->inlined_ranges = static_cast<function_range*>(calls.vector.base);
        function->inlined_range_count = calls.count;
      }
    }
  }
  return 1;
}

// Builds both lookup tables of a unit: the sorted line rows and the sorted function ranges.
// Returns 0 if no rows can be had, and the outputs are then not to be used. Success with a null
// function list is possible and means that frames have a file and line but no name.
int read_line_table(pellory_state* state, dwarf_module* module, dwarf_unit* unit,
                    error_handler on_error, void* data, line_entry** out_rows, size_t* out_count,
                    function_range** out_functions, size_t* out_function_count) {
  const uint64_t size = module->sections.size[debug_line];
  if (unit->line_offset >= size) {
    on_error(data, "unit line offset out of range", 0);
    return 0;
  }
  dwarf_cursor cursor;
  init_cursor(&cursor, ".debug_line", module->sections.data[debug_line], unit->line_offset, size,
              module->big_endian, on_error, data);
  uint64_t length = read_four(&cursor);
  int is_dwarf64 = 0;
  // This value marks the 64-bit format; the real length follows in eight bytes, and offsets in
  // this table are eight bytes wide too.
  if (length == 0xffffffff) {
    is_dwarf64 = 1;
    length = read_eight(&cursor);
  }
  if (cursor.underflow_reported) return 0;
  if (length > cursor.left) {
    cursor_skip(&cursor, cursor.left + 1);
    return 0;
  }
  // Narrows the cursor to this table, so that neither header nor program can read into the table
  // behind it.
  cursor.left = static_cast<size_t>(length);
  line_header header{};
  header.is_dwarf64 = is_dwarf64;
  header.version = read_two(&cursor);
  if (cursor.underflow_reported) return 0;
  if (header.version < 2 || header.version > 5) {
    cursor_error(&cursor, "unsupported line number version", -1);
    return 0;
  }
  header.address_size = unit->address_size;
  if (header.version == 5) {
    header.address_size = read_byte(&cursor);
    if (read_byte(&cursor) != 0) {
      cursor_error(&cursor, "non-zero segment_selector_size not supported", -1);
      return 0;
    }
  }
  const uint64_t header_length = read_offset(&cursor, is_dwarf64);
  if (cursor.underflow_reported) return 0;
  if (header_length > cursor.left) {
    cursor_skip(&cursor, cursor.left + 1);
    return 0;
  }
  // The program starts header_length bytes from here, wherever the tables end. Taking its cursor
  // from that length, before this one is narrowed to the header, skips any header content this
  // reader does not know.
  dwarf_cursor program = cursor;
  cursor_skip(&program, static_cast<size_t>(header_length));
  cursor.left = static_cast<size_t>(header_length);
  header.minimum_instruction_length = read_byte(&cursor);
  header.maximum_operations = header.version >= 4 ? read_byte(&cursor) : 1;
  // The initial is-statement flag; the rows do not record it, but its byte must be stepped over.
  read_byte(&cursor);
  header.line_base = static_cast<int8_t>(read_byte(&cursor));
  header.line_range = read_byte(&cursor);
  header.opcode_base = read_byte(&cursor);
  if (cursor.underflow_reported) return 0;
  // Both are divisors in run_line_program, so zero has to be refused here.
  if (header.line_range == 0 || header.maximum_operations == 0) {
    cursor_error(&cursor, "invalid line range or maximum operations in line number program header",
                 0);
    return 0;
  }
  header.opcode_lengths = cursor.position;
  // A base of 0 is excluded first, since 0 - 1 cast to size_t would ask for an enormous skip.
  if (header.opcode_base > 0 && !cursor_skip(&cursor, static_cast<size_t>(header.opcode_base - 1)))
    return 0;
  bool ok;
  if (header.version < 5) {
    ok = read_old_tables(state, &header, &cursor, unit) != 0;
  } else {
    ok = read_format_entries(state, module, &header, &cursor, unit, &header.directory_count,
                             &header.directories) &&
         read_format_entries(state, module, &header, &cursor, unit, &header.file_count,
                             &header.files);
  }
  record_vector rows{};
  if (ok) ok = run_line_program(state, &header, &program, module->load_bias, &rows) != 0;
  // A program without rows is treated as a failure, so the lookup marks the unit as having no
  // lines and rows[0] exists wherever a table is published.
  if (ok && rows.count == 0) ok = false;
  line_entry* end = nullptr;
  if (ok) {
    // Room for an end record that count leaves out; the row search compares PC with the next row's
    // address, even at the last row.
    end = static_cast<line_entry*>(
        pellory_vector_extend(state, sizeof(line_entry), on_error, data, &rows.vector));
    ok = end != nullptr;
  }
  if (!ok) {
    // The block's full size is what is used plus what is spare, and the allocator is given that
    // whole size.
    if (rows.vector.base != nullptr)
      pellory_release(state, rows.vector.base, rows.vector.size + rows.vector.alc, on_error, data);
    if (header.directories != nullptr)
      pellory_release(state, header.directories, header.directory_count * sizeof(char*), on_error,
                      data);
    if (header.files != nullptr)
      pellory_release(state, header.files, header.file_count * sizeof(char*), on_error, data);
    return 0;
  }
  // Filled in before the trim, and the base is read again after it, so no pointer into the vector
  // is carried across the call.
  end->address = ~uint64_t{0};
  end->file = nullptr;
  end->line = 0;
  end->sequence_index = static_cast<int>(rows.count);
  pellory_vector_trim(state, &rows.vector, on_error, data);
  pellory_sort(rows.vector.base, rows.count, sizeof(line_entry), compare_line_entries);

  // The unit's functions; a failure here costs only their names.
  function_context context{state, module, unit, &header, on_error, data};
  dwarf_cursor dies;
  init_cursor(&dies, ".debug_info", module->sections.data[debug_info],
              unit->low_offset + unit->die_data_offset, unit->high_offset, module->big_endian,
              on_error, data);
  record_vector fresh{};
  // With several threads each call needs a vector of its own. A single-threaded state shares the
  // module's scratch vector, so the room left after one unit's ranges serves the next unit.
  record_vector* functions = state->multi_threaded ? &fresh : &module->function_scratch;
  record_vector calls{};
  *out_functions = nullptr;
  *out_function_count = 0;
  if (read_function_dies(&context, 0, &dies, functions, &calls, 0) && functions->count > 0 &&
      finish_ranges(state, functions, on_error, data, state->multi_threaded != 0)) {
    *out_functions = static_cast<function_range*>(functions->vector.base);
    *out_function_count = functions->count;
    // The finished ranges now belong to the unit. Detaching leaves the scratch vector with just
    // its spare room, and the count returns to zero for the next unit.
    if (!state->multi_threaded) {
      pellory_vector_detach(state, &functions->vector, on_error, data);
      functions->count = 0;
    }
  } else if (!state->multi_threaded) {
    // Nothing was published, so the bytes used become spare again and the next unit overwrites
    // them.
    functions->vector.alc += functions->vector.size;
    functions->vector.size = 0;
    functions->count = 0;
  }
  // Only the arrays of pointers are released. The strings stay, as rows and function records point
  // to them.
  if (header.directories != nullptr)
    pellory_release(state, header.directories, header.directory_count * sizeof(char*), on_error,
                    data);
  if (header.files != nullptr)
    pellory_release(state, header.files, header.file_count * sizeof(char*), on_error, data);
  *out_rows = static_cast<line_entry*>(rows.vector.base);
  *out_count = rows.count;
  return 1;
}

// Reports the inlined calls covering PC, innermost first. On return *FILE and *LINE hold the place
// where the outermost of them was called, which is the position to report for the enclosing
// function. A non-zero result from the handler stops the walk and is passed up.
int emit_inlined_frames(uintptr_t pc, function_range* ranges, size_t count, frame_handler on_frame,
                        void* data, const char** file, int* line) {
  if (pc == ~uintptr_t{0} || count == 0) return 0;
  function_range* hit = find_range(ranges, count, pc);
  if (hit == nullptr) return 0;
  function_record* function = hit->function;
  // The recursion comes before this level's own report. Say the row is c.h:9, h is inlined into g
  // at b.c:5 and g into main at a.c:20: h is reported at c.h:9, then g at b.c:5, and a.c:20 is
  // left for main.
  const int inner = emit_inlined_frames(pc, function->inlined_ranges, function->inlined_range_count,
                                        on_frame, data, file, line);
  if (inner != 0) return inner;
  const int result = on_frame(data, pc, *file, *line, function->name);
  if (result != 0) return result;
  *file = function->call_file;
  *line = function->call_line;
  return 0;
}

}  // namespace

// UNITS must be sorted by offset and must not overlap. Each unit covers low_offset up to but not
// including high_offset; an offset in no unit gives null.
dwarf_unit* find_unit_by_offset(dwarf_unit** units, size_t count, uint64_t offset) {
  size_t low = 0;
  size_t high = count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    dwarf_unit* unit = units[middle];
    if (offset < unit->low_offset)
      high = middle;
    else if (offset >= unit->high_offset)
      low = middle + 1;
    else
      return unit;
  }
  return nullptr;
}

// Reports PC through ON_FRAME if a unit of this module covers it, reading that unit's tables on
// first use. FOUND tells the caller whether to stop: with 0 the handler has not been called and
// the next module may be tried. The result is the handler's own.
int lookup_pc_in_module(pellory_state* state, dwarf_module* module, uintptr_t pc,
                        frame_handler on_frame, error_handler on_error, void* data, int* found) {
  const bool shared = state->multi_threaded != 0;
  for (;;) {
    *found = 1;
    if (module->unit_range_count == 0 || pc == ~uintptr_t{0}) {
      *found = 0;
      return 0;
    }
    unit_range* hit = find_range(module->unit_ranges, module->unit_range_count, pc);
    if (hit == nullptr) {
      *found = 0;
      return 0;
    }
    dwarf_unit* unit = hit->unit;
    // unit->lines has three states: null for not yet read, the failed_lines() marker for read
    // without success, or the row table. The acquire load pairs with the release store below, so a
    // thread that sees the table also sees the count and functions written before it.
    line_entry* lines = shared ? __atomic_load_n(&unit->lines, __ATOMIC_ACQUIRE) : unit->lines;
    // Unit ranges can overlap. If the unit found has no usable lines, an earlier range that also
    // covers PC may belong to one that has.
    while (lines == failed_lines() && hit > module->unit_ranges && hit[-1].low <= pc &&
           pc < hit[-1].high) {
      --hit;
      unit = hit->unit;
      lines = shared ? __atomic_load_n(&unit->lines, __ATOMIC_ACQUIRE) : unit->lines;
    }
    if (lines == nullptr) {
      line_entry* rows = nullptr;
      size_t count = 0;
      function_range* functions = nullptr;
      size_t function_count = 0;
      if (!read_line_table(state, module, unit, on_error, data, &rows, &count, &functions,
                           &function_count)) {
        // The failure is recorded so that the unit is not read again. The search then starts over;
        // it now meets the marker and can step back to another covering unit. Each such round
        // marks one more unit, so the loop ends.
        unit->line_count = 0;
        unit->function_ranges = nullptr;
        unit->function_range_count = 0;
        if (shared)
          __atomic_store_n(&unit->lines, failed_lines(), __ATOMIC_RELEASE);
        else
          unit->lines = failed_lines();
        continue;
      }
      // These fields must be set before lines is stored, because a non-null lines tells other
      // threads that they are ready.
      unit->line_count = count;
      unit->function_ranges = functions;
      unit->function_range_count = function_count;
      if (shared)
        __atomic_store_n(&unit->lines, rows, __ATOMIC_RELEASE);
      else
        unit->lines = rows;
      lines = rows;
    }
    // The unit covers PC but has no lines, so the frame is reported with its address alone, and
    // FOUND stays 1.
    if (lines == failed_lines()) return on_frame(data, pc, nullptr, 0, nullptr);

    // The row with address <= pc < next row's address.
    size_t low = 0;
    // Among rows of the same address the search stops at the last, as with find_range. The end
    // record, whose address is the highest possible, serves as the next row of the last one.
    size_t high = unit->line_count;
    line_entry* row = nullptr;
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      line_entry* here = &lines[middle];
      if (pc < here->address)
        high = middle;
      else if (pc >= here[1].address)
        low = middle + 1;
      else {
        row = here;
        break;
      }
    }
    if (row == nullptr) {
      if (unit->absolute_file_name == nullptr) {
        const char* name = unit->file_name != nullptr ? unit->file_name : "";
        if (name[0] != '/' && unit->compilation_directory != nullptr) {
          name = join_path(state, unit->compilation_directory, name, on_error, data);
          if (name == nullptr) {
            *found = 0;
            return 0;
          }
        }
        // Kept in the unit so that later lookups do not join and allocate the name again.
        unit->absolute_file_name = name;
      }
      return on_frame(data, pc, unit->absolute_file_name, 0, nullptr);
    }
    if (unit->function_range_count == 0) return on_frame(data, pc, row->file, row->line, nullptr);
    function_range* function = find_range(unit->function_ranges, unit->function_range_count, pc);
    if (function == nullptr) return on_frame(data, pc, row->file, row->line, nullptr);
    // The row gives the position inside the innermost inlined call. emit_inlined_frames replaces
    // it with call positions as it moves outwards, and what remains belongs to the real function,
    // reported last.
    const char* file = row->file;
    int line = row->line;
    const int inner =
        emit_inlined_frames(pc, function->function->inlined_ranges,
                            function->function->inlined_range_count, on_frame, data, &file, &line);
    if (inner != 0) return inner;
    return on_frame(data, pc, file, line, function->function->name);
  }
}

// Tries the modules in list order until one covers PC. A PC that none covers is still reported,
// with no file, line or function, so the handler hears of each PC at least once. The handler's
// non-zero result ends the search and is returned.
int lookup_pc(pellory_state* state, uintptr_t pc, frame_handler on_frame, error_handler on_error,
              void* data) {
  const bool shared = state->multi_threaded != 0;
  // Modules may be added by other threads during the walk; acquire loads of the head and of each
  // next pointer make a module's contents visible before it is used.
  void* head =
      shared ? __atomic_load_n(&state->location_data, __ATOMIC_ACQUIRE) : state->location_data;
  for (dwarf_module* module = static_cast<dwarf_module*>(head); module != nullptr;
       module = shared ? __atomic_load_n(&module->next, __ATOMIC_ACQUIRE) : module->next) {
    int found = 0;
    const int result = lookup_pc_in_module(state, module, pc, on_frame, on_error, data, &found);
    if (result != 0) return result;
    if (found) return 0;
  }
  return on_frame(data, pc, nullptr, 0, nullptr);
}

}  // namespace pellory
