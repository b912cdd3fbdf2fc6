// Locations inside string literals, and two debugging reports on the
// location space.
//
// A front end that joins adjacent string literals records which literal
// locations made one string; a diagnostic about a format string can then
// ask for the location of a byte range of the joined string, which is
// found by rereading the literals' source lines and asking the
// preprocessor library where each character lies.
#pragma once

#include <cstdint>
#include <cstdio>

#include "compiler/cpp/line-map.h"
#include "compiler/diagnostics/hash-table.h"

struct preproc_reader;

namespace input {
class source_file_cache;
}

namespace substring_locations {

using line_map::location_t;
using line_map::source_span;

// The locations of COUNT (at least 2) literals joined into one string, in
// order.
struct string_concatenation_record {
  int count;
  location_t* locations;
};

struct string_concatenation_slot {
  location_t key;  // 0 empty, 1 deleted
  string_concatenation_record* record;
};

struct string_concatenation_descriptor {
  using slot_type = string_concatenation_slot;
  using compare_type = location_t;
  static uint64_t key_word(const slot_type& slot) { return slot.key; }
  static void set_key_word(slot_type& slot, uint64_t word) {
    slot.key = static_cast<location_t>(word);
  }
  static uint32_t hash(const slot_type& slot) { return slot.key; }
  static bool equal(const slot_type& slot, const compare_type& key) { return slot.key == key; }
};

// Keyed by the start of the spelling range of a string's first literal.
struct string_concatenation_table {
  hash_table::typed_hash_table<string_concatenation_descriptor> table;
};

// A table with room for 64 strings; destroying it releases its records
// and slots.
string_concatenation_table* create_string_concatenation_table();
void destroy_string_concatenation_table(string_concatenation_table* table);

// Keys and ranges are taken in the translation unit's line maps
// (input::line_table).
void record_string_concatenation(string_concatenation_table* table, int count,
                                 const location_t* locations);
// True, with the record's count and locations (borrowed), when LOCATION's
// string was recorded.
bool get_string_concatenation(string_concatenation_table* table, location_t location, int* count,
                              location_t** locations);
source_span spelling_range_of(location_t location);

// The location of the characters START_INDEX to END_INDEX, with its caret
// at CARET_INDEX, of the string at STRING_LOCATION (a literal of TOKEN_KIND,
// or the literals TABLE recorded for it), in READER's line maps.  Null with
// *OUT set, or an English text saying why not (*OUT unchanged).
const char* get_location_within_string(preproc_reader* reader, input::source_file_cache* cache,
                                       string_concatenation_table* table,
                                       location_t string_location, int token_kind, int caret_index,
                                       int start_index, int end_index, location_t* out);

// Every map of the translation unit's line maps with the source lines and
// the locations of their columns, onto STREAM; notes about macro tokens go
// to the diagnostic engine.
void dump_location_info(FILE* stream);

// The memory of the translation unit's line maps, onto the standard error
// stream (or STREAM).
void print_line_map_statistics();
void print_line_map_statistics(FILE* stream);

}  // namespace substring_locations
