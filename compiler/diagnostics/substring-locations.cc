/*
 * Finds the source location of single characters inside string literals, and prints the location
 * tables and their memory use. A string joined from several literals is recorded under the
 * spelling start of its first one; the in-string lookup fetches that record, rereads each literal
 * from its source line, has the charset code compute a range per character and joins three of
 * these into one location. Its failures come back as a message, null meaning success. Keys are
 * computed from the shared line table but literals are read through the reader's maps, so both
 * must describe the same locations.
 */
#include "compiler/diagnostics/substring-locations.h"

#include <cstring>
#include <vector>

#include "compiler/cpp/charset-literals.h"
#include "compiler/cpp/reader.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/input.h"
#include "compiler/diagnostics/mem-stats.h"
#include "compiler/diagnostics/qtm-none.h"

namespace substring_locations {

namespace {

using line_map::location_maps;
using line_map::ordinary_map;

// The highest location read_literal accepts for either end of a range outside the macro maps;
// column_limit itself is already refused.
constexpr location_t last_location_with_columns = line_map::column_limit - 1;
constexpr uint64_t initial_entries = 64;

// Where a string is filed: the start of its first literal's spelling range.
location_t concatenation_key(const location_maps* maps, location_t location) {
  // Resolving to the spelling first files a literal from a macro's body under the place it was
  // written, so two expansions of that macro share one key.
  const location_t spelling =
      line_map::linemap_resolve_location(maps, location, line_map::RESOLVE_TO_SPELLING, nullptr);
  // Keeping only the start drops caret and finish, so locations that differ just in those find the
  // same record.
  return line_map::source_range_of_location(maps, spelling).start;
}

// An ad-hoc key is judged by the locus it wraps, because its own number is large enough to pass
// the comparison whatever it wraps. Reserved loci, such as the unknown location, would lump
// unrelated strings under one key.
bool key_is_usable(const location_maps* maps, location_t key) {
  const location_t caret =
      line_map::is_adhoc_location(key) ? line_map::adhoc_location_locus(maps, key) : key;
  return caret >= line_map::reserved_location_count;
}

// The array is reached through the record, so it has to be released first. The record must not be
// null.
void release_record(string_concatenation_record* record) {
  qtm_none::qtm_release(record->locations);
  qtm_none::qtm_release(record);
}

}  // namespace

// The caller owns the table and gives it back through destroy_string_concatenation_table, which
// releases the stored records too.
string_concatenation_table* create_string_concatenation_table() {
  auto* table = static_cast<string_concatenation_table*>(qtm_none::qtm_internal_cleared_alloc(
      sizeof(string_concatenation_table), nullptr, sizeof(string_concatenation_table), 1));
  ICE_CHECK(table != nullptr, "alloc_entries");
  hash_table::hash_table_create(table->table, initial_entries, true);
  return table;
}

// Records are reached through the slots, so they go before the hash table's storage, and the
// structure holding both goes last. Null is accepted. Arrays handed out by
// get_string_concatenation are invalid afterwards.
void destroy_string_concatenation_table(string_concatenation_table* table) {
  if (table == nullptr) return;
  hash_table::hash_table_traverse(
      table->table, [](string_concatenation_slot& slot) { release_record(slot.record); });
  hash_table::hash_table_release(table->table);
  qtm_none::qtm_release(table);
}

// Copies the locations, so the caller's array may be temporary. At least two are required, since a
// lone literal needs no record: get_location_within_string falls back to the location it was
// given.
void record_string_concatenation(string_concatenation_table* table, int count,
                                 const location_t* locations) {
  ICE_CHECK(count >= 2, "record_string_concatenation");
  ICE_CHECK(locations != nullptr, "record_string_concatenation");
  const location_maps* maps = input::line_table;
  const location_t key = concatenation_key(maps, locations[0]);
  // Nothing is stored or reported here; a later lookup applies the same test and returns false.
  if (!key_is_usable(maps, key)) return;
  auto* record = static_cast<string_concatenation_record*>(qtm_none::qtm_internal_alloc(
      sizeof(string_concatenation_record), nullptr, sizeof(string_concatenation_record), 1));
  const size_t bytes = static_cast<size_t>(count) * sizeof(location_t);
  record->count = count;
  record->locations = static_cast<location_t*>(
      qtm_none::qtm_internal_alloc(bytes, nullptr, sizeof(location_t), count));
  std::memcpy(record->locations, locations, bytes);
  string_concatenation_slot* slot =
      hash_table::hash_table_find_slot(table->table, key, key, /*insert=*/true);
  // A slot already holding this key belongs to an earlier recording, whose record is released
  // before being replaced; arrays obtained from it earlier become invalid. A new slot must
  // therefore hold some other key, or its unset record would be released.
  if (slot->key == key)
    release_record(slot->record);
  else
    slot->key = key;
  slot->record = record;
}

// On success the outputs point into the record itself, so the caller must not free the array, and
// it lasts until the same key is recorded again or the table is destroyed. On false both outputs
// stay untouched.
bool get_string_concatenation(string_concatenation_table* table, location_t location, int* count,
                              location_t** locations) {
  ICE_CHECK(count != nullptr, "get_string_concatenation");
  ICE_CHECK(locations != nullptr, "get_string_concatenation");
  const location_maps* maps = input::line_table;
  const location_t key = concatenation_key(maps, location);
  if (!key_is_usable(maps, key)) return false;
  string_concatenation_slot* slot = hash_table::hash_table_lookup(table->table, key, key);
  if (slot == nullptr) return false;
  *count = slot->record->count;
  *locations = slot->record->locations;
  return true;
}

// Resolves as concatenation_key does, but keeps both ends of the range.
source_span spelling_range_of(location_t location) {
  const location_maps* maps = input::line_table;
  const location_t spelling =
      line_map::linemap_resolve_location(maps, location, line_map::RESOLVE_TO_SPELLING, nullptr);
  return line_map::source_range_of_location(maps, spelling);
}

namespace {

// The literal at LOCATION: its text copied from its source line, and a
// walker over its characters' locations.  Null, or why not.
const char* read_literal(location_maps* maps, input::source_file_cache* cache, location_t location,
                         std::vector<unsigned char>* text,
                         charset::literal_location_walker* walker) {
  const source_span range = line_map::source_range_of_location(maps, location);
  // Ends outside the macro maps must be low enough to carry columns. A start within the macro maps
  // passes only if the range is a single point.
  if (range.start < line_map::lowest_macro_location(maps)) {
    if (range.start > last_location_with_columns)
      return "range starts after LINE_MAP_MAX_LOCATION_WITH_COLS";
    if (range.finish > last_location_with_columns)
      return "range ends after LINE_MAP_MAX_LOCATION_WITH_COLS";
  } else if (range.start != range.finish) {
    return "macro expansion";
  }
  // Both ends become file, line and column, so the checks below compare positions in the source
  // rather than location numbers.
  const line_map::expanded_locus start =
      line_map::expand_location_1(maps, range.start, false, line_map::ASPECT_START);
  const line_map::expanded_locus finish =
      line_map::expand_location_1(maps, range.finish, false, line_map::ASPECT_FINISH);
  if (start.file != finish.file) return "range endpoints are in different files";
  // The text is copied as one stretch of one line, so a raw string that spans lines is given up
  // here.
  if (start.line != finish.line) return "range endpoints are on different lines";
  if (finish.column < start.column) return "range endpoints are reversed";
  const input::text_span line =
      cache->source_line_text(start.file, static_cast<uint64_t>(start.line));
  if (!line.has_text()) return "unable to read source line";
  // Columns count from 1; with column 0 the offset below would fall before the start of the line.
  if (start.column <= 0) return "zero start column";
  // The finish column is included: columns 5 to 9 give a length of 5, copied from offset 4, and
  // the line must hold at least 9 bytes.
  const uint64_t length = static_cast<uint64_t>(finish.column - start.column) + 1;
  if (line.length < static_cast<uint64_t>(start.column - 1) + length)
    return "line is not wide enough";
  text->assign(line.data + (start.column - 1), line.data + (start.column - 1) + length);

  const ordinary_map* start_map = nullptr;
  const ordinary_map* finish_map = nullptr;
  line_map::linemap_resolve_location(maps, range.start, line_map::RESOLVE_TO_SPELLING, &start_map);
  line_map::linemap_resolve_location(maps, range.finish, line_map::RESOLVE_TO_SPELLING,
                                     &finish_map);
  if (start_map == nullptr || finish_map == nullptr) return "failed to get ordinary maps";
  // Two null names count as equal, a null and a real name do not.
  const auto same_name = [](const char* a, const char* b) {
    return a == b || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
  };
  // One file can own several ordinary maps, so differing maps are accepted as long as their file
  // names agree.
  if (start_map != finish_map && !same_name(start_map->file_name, finish_map->file_name))
    return "start and finish are spelled in different ordinary maps";
  // The text was read from the expanded file name, while the walker's locations come from the map;
  // they must speak of the same file.
  if (!same_name(start.file, start_map->file_name))
    return "mismatching file after resolving linemap";
  const location_t first = line_map::location_for_line_and_column(
      maps, finish_map, static_cast<uint32_t>(start.line), static_cast<uint32_t>(start.column));
  // Both outputs are ready only when null is returned; a failure after the copy leaves the text
  // filled but the walker not set up.
  charset::init_literal_location_walker(walker, first, maps);
  return nullptr;
}

}  // namespace

// Stores in *out a location with its caret and range on the characters at the three indices, which
// count from 0 across all the joined literals. On failure *out is left alone. The table may be
// null, and the string is then taken as a single literal.
const char* get_location_within_string(preproc_reader* reader, input::source_file_cache* cache,
                                       string_concatenation_table* table,
                                       location_t string_location, int token_kind, int caret_index,
                                       int start_index, int end_index, location_t* out) {
  ICE_CHECK(out != nullptr, "get_location_within_string");
  ICE_CHECK(reader != nullptr, "get_substring_ranges_for_loc");
  if (string_location == line_map::unknown_location) return "unknown location";
  // Level 2 is full tracking; below it, tokens from macro arguments lack the precise locations
  // this lookup depends on.
  if (reader::get_reader_options(reader)->macro_expansion_tracking != 2)
    return "track_macro_expansion != 2";
  location_maps* maps = reader->line_maps;
  // A line directive changes the file and line that locations expand to, so the text read back
  // could come from the wrong place.
  if (maps->seen_line_directive) return "seen line directive";

  int count = 1;
  // The parameter itself serves as an array of one. A recorded array replaces it below and stays
  // owned by the table.
  location_t* locations = &string_location;
  if (table != nullptr) {
    int recorded_count = 0;
    location_t* recorded = nullptr;
    if (get_string_concatenation(table, string_location, &recorded_count, &recorded)) {
      count = recorded_count;
      locations = recorded;
    }
  }

  // The literals built below point into these buffers, so the texts must stay in place until the
  // ranges are computed.
  std::vector<std::vector<unsigned char>> texts(static_cast<size_t>(count));
  std::vector<charset::literal_location_walker> walkers(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* error = read_literal(maps, cache, locations[i], &texts[i], &walkers[i]);
    // One unreadable literal fails the whole string, since leaving it out would shift the index of
    // each character after it.
    if (error != nullptr) return error;
  }
  std::vector<charset::literal_string> literals;
  for (const std::vector<unsigned char>& text : texts)
    literals.push_back({static_cast<uint32_t>(text.size()), text.data()});

  charset::substring_range_list ranges;
  charset::init_substring_range_list(&ranges);
  // Literals and walkers are parallel: entry i of both describes the same literal.
  const char* error = charset::literal_substring_ranges(reader, literals.data(), walkers.data(),
                                                        literals.size(), &ranges, token_kind);
  if (error != nullptr) return error;

  // With six ranges, indices 0 to 5 pass, while -1 and 6 are outside.
  const auto outside = [&ranges](int index) {
    return index < 0 || static_cast<uint32_t>(index) >= ranges.count;
  };
  if (outside(caret_index)) return "caret_idx out of range";
  if (outside(start_index)) return "start_idx out of range";
  // Each index is checked alone; their relative order is left to the caller. The result uses the
  // start of the caret and start characters but the finish of the end character, so an escape
  // sequence there is covered whole.
  if (outside(end_index)) return "end_idx out of range";
  *out = line_map::location_from_caret_and_range(maps, ranges.ranges[caret_index].start,
                                                 ranges.ranges[start_index].start,
                                                 ranges.ranges[end_index].finish);
  return nullptr;
}

namespace {

// The names are indexed by the map's stored reason, so their order must follow the reason codes; 5
// and above give "Unknown".
const char* dump_reason_name(unsigned reason) {
  static const char* const names[] = {"LC_ENTER", "LC_LEAVE", "LC_RENAME", "LC_RENAME_VERBATIM",
                                      "LC_RENAME_MACRO"};
  return reason < sizeof names / sizeof names[0] ? names[reason] : "Unknown";
}

// Counting starts at one so that 0 has a digit; 1234 is divided three times and gives 4.
int digit_count(uint64_t value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// The upper bound is excluded: 0 and 2 describe locations 0 and 1.
void print_interval(FILE* stream, location_t low, location_t high) {
  std::fprintf(stream, "  location_t interval: %u <= loc < %u\n", low, high);
}

// One row of the digits of DIVISOR's place of each column's location.
void print_digit_row(FILE* stream, int indent, location_t location, unsigned range_bits,
                     uint64_t columns, uint64_t divisor) {
  std::fprintf(stream, "%*c%c", indent, ' ', '|');
  for (uint64_t i = 1; i < columns; ++i) {
    // The low range bits are not part of the column, so column i lies i << range_bits past the
    // line's column 0. With 5 range bits and location 4096, column 3 is 4192, and divisor 100
    // prints its digit 1.
    const uint64_t column_location = location + (i << range_bits);
    std::fputc(static_cast<int>('0' + (column_location / divisor) % 10), stream);
  }
  std::fputc('\n', stream);
}

void dump_ordinary_map(FILE* stream, const location_maps* maps, input::source_file_cache* cache,
                       uint32_t index) {
  const ordinary_map* map = &maps->ordinary.maps[index];
  const location_t start = map->first_location;
  // A map doesn't store its end: it stops where the next one begins, and the last stops at
  // top_location.
  const location_t end = index + 1 < maps->ordinary.used
                             ? maps->ordinary.maps[index + 1].first_location
                             : maps->top_location;
  std::fprintf(stream, "ORDINARY MAP: %i\n", static_cast<int>(index));
  print_interval(stream, start, end);
  std::fprintf(stream, "  file: %s\n", map->file_name);
  std::fprintf(stream, "  starting at line: %i\n", static_cast<int>(map->first_line));
  std::fprintf(stream, "  column and range bits: %i\n", map->location_bits);
  std::fprintf(stream, "  column bits: %i\n", map->location_bits - map->range_bits);
  std::fprintf(stream, "  range bits: %i\n", map->range_bits);
  std::fprintf(stream, "  reason: %d (%s)\n", map->reason, dump_reason_name(map->reason));
  std::fprintf(stream, "  included from location: %d", static_cast<int>(map->includer));
  // The distance from the array's base is the index that heads the including map's own entry in
  // this dump.
  if (const ordinary_map* includer = line_map::map_of_includer(maps, map); includer != nullptr)
    std::fprintf(stream, " (in ordinary map %d)", static_cast<int>(includer - maps->ordinary.maps));
  std::fputc('\n', stream);

  // Stepping over the range bits keeps each location pure, as the check below demands, provided
  // the map starts on one. The 64-bit counter cannot wrap round near the top of the location
  // numbers.
  const uint64_t step = uint64_t{1} << map->range_bits;
  for (uint64_t location = start; location < end; location += step) {
    const auto at = static_cast<location_t>(location);
    ICE_CHECK(line_map::location_is_pure(maps, at), "dump_location_info");
    const line_map::expanded_locus where = line_map::linemap_expand_location(maps, map, at);
    // Only a line's column 0 prints anything; its digit rows cover the other columns.
    if (where.column != 0) continue;
    const input::text_span line =
        cache->source_line_text(where.file, static_cast<uint64_t>(where.line));
    // Missing text ends the dump of this map, not just of this line.
    if (!line.has_text()) break;
    std::fprintf(stream, "%s:%3i|loc:%5i|%.*s\n", where.file, where.line, static_cast<int>(at),
                 static_cast<int>(line.length), line.data);
    uint64_t columns = (uint64_t{1} << map->location_bits) - 1;
    // The bound is exclusive: a line of 10 characters gives 11, so columns 1 to 10 each get a
    // digit under their character.
    if (line.length + 1 < columns) columns = line.length + 1;
    const int indent = static_cast<int>(std::strlen(where.file)) +
                       std::max(3, digit_count(static_cast<uint64_t>(where.line))) + 6 +
                       std::max(5, digit_count(at));
    // The map's end decides, so all its lines get the same rows; a map ending at 640 has hundreds,
    // tens and units.
    if (end >= 1000) print_digit_row(stream, indent, at, map->range_bits, columns, 1000);
    if (end >= 100) print_digit_row(stream, indent, at, map->range_bits, columns, 100);
    print_digit_row(stream, indent, at, map->range_bits, columns, 10);
    print_digit_row(stream, indent, at, map->range_bits, columns, 1);
  }
}

void dump_macro_map(FILE* stream, const location_maps* maps, uint32_t index) {
  const line_map::macro_map* map = &maps->macro.maps[index];
  const char* name = line_map::macro_map_macro_name(map);
  std::fprintf(stream, "MACRO %i: %s (%u tokens)\n", static_cast<int>(index),
               name != nullptr ? name : "", map->token_count);
  // Each token of the expansion takes one location, so the count gives the interval's length.
  print_interval(stream, map->first_location, map->first_location + map->token_count);
  // This goes through the diagnostic engine rather than to the stream, so the two outputs may be
  // separated.
  diagnostic::inform_loc(map->expansion_point, "expansion point is location %i",
                         static_cast<int>(map->expansion_point));
  std::fprintf(stream, "  map->start_location: %u\n", map->first_location);
  std::fprintf(stream, "  macro_locations:\n");
  const location_t* locations = line_map::macro_token_locations(maps, map);
  for (uint32_t j = 0; j < map->token_count; ++j) {
    // Locations are stored in pairs, two per token: token 3 has entries 6 and 7.
    const location_t x = locations[2 * j];
    const location_t y = locations[2 * j + 1];
    std::fprintf(stream, "    %u: %u, %u\n", j, x, y);
    if (x == y) {
      // An equal pair below the map's first location is shown as a place in the source. Otherwise
      // the offset is printed as a token number: 1003 in a map starting at 1000 gives 3.
      if (x < map->first_location)
        diagnostic::inform_loc(x, "token %u has %<x-location == y-location == %u%>", j, x);
      else
        std::fprintf(stream, "x-location == y-location == %u encodes token # %u\n", x,
                     x - map->first_location);
    } else {
      diagnostic::inform_loc(x, "token %u has %<x-location == %u%>", j, x);
      diagnostic::inform_loc(x, "token %u has %<y-location == %u%>", j, y);
    }
  }
}

// The format must take an unsigned long and then a character, for the scaled number and its unit
// letter.
void print_amount(FILE* stream, const char* format, uint64_t value) {
  const mem_stats::scaled amount = mem_stats::scale(value);
  std::fprintf(stream, format, amount.value, amount.letter);
}

}  // namespace

void dump_location_info(FILE* stream) {
  const location_maps* maps = input::line_table;
  // One cache serves all the ordinary maps and is gone when the dump ends.
  input::source_file_cache cache;
  std::fprintf(stream, "RESERVED LOCATIONS\n");
  print_interval(stream, 0, line_map::reserved_location_count);
  for (uint32_t i = 0; i < maps->ordinary.used; ++i) {
    std::fputc('\n', stream);
    dump_ordinary_map(stream, maps, &cache, i);
  }
  std::fprintf(stream, "\nUNALLOCATED LOCATIONS\n");
  // Ordinary maps grow upwards and macro maps downwards, so the free locations lie between them.
  print_interval(stream, maps->top_location, line_map::lowest_macro_location(maps));
  // Later macro maps have lower locations, so going backwards prints them in ascending order.
  // Testing before the decrement ends the unsigned loop after index 0 and skips it when there are
  // no maps.
  for (uint32_t i = maps->macro.used; i-- > 0;) {
    std::fputc('\n', stream);
    dump_macro_map(stream, maps, i);
  }
  std::fprintf(stream, "\nMAX_LOCATION_T\n");
  print_interval(stream, 0x7fffffff, 0x80000000);
  std::fprintf(stream, "\nAD-HOC LOCATIONS\n");
  print_interval(stream, 0x80000000, 0xffffffff);
  std::fputc('\n', stream);
}

void print_line_map_statistics() { print_line_map_statistics(stderr); }

void print_line_map_statistics(FILE* stream) {
  const location_maps* maps = input::line_table;
  const line_map::line_maps_memory usage = line_map::line_maps_memory_usage(maps);
  std::fprintf(stream, "Number of expanded macros:                     %5ld\n",
               static_cast<long>(usage.macros_expanded));
  // Avoids dividing by zero when no macro was expanded. The average is cut to a whole number: 7
  // tokens over 2 expansions print 3.
  if (usage.macros_expanded != 0)
    std::fprintf(stream, "Average number of tokens per macro expansion:  %5ld\n",
                 static_cast<long>(usage.macro_tokens / usage.macros_expanded));
  std::fprintf(stream, "\nLine Table allocations during the compilation process\n");
  print_amount(stream, "Number of ordinary maps used:        %5lu%c\n", usage.ordinary_maps_used);
  print_amount(stream, "Ordinary map used size:              %5lu%c\n",
               usage.ordinary_maps_used_bytes);
  print_amount(stream, "Number of ordinary maps allocated:   %5lu%c\n",
               usage.ordinary_maps_allocated);
  print_amount(stream, "Ordinary maps allocated size:        %5lu%c\n",
               usage.ordinary_maps_allocated_bytes);
  // The usage record keeps token locations apart from the maps, so they are added here and again
  // in the allocated total.
  const uint64_t macro_maps_size = usage.macro_maps_used_bytes + usage.token_location_bytes;
  print_amount(stream, "Number of macro maps used:           %5lu%c\n", usage.macro_maps_used);
  print_amount(stream, "Macro maps used size:                %5lu%c\n",
               usage.macro_maps_used_bytes);
  print_amount(stream, "Macro maps locations size:           %5lu%c\n", usage.token_location_bytes);
  print_amount(stream, "Macro maps size:                     %5lu%c\n", macro_maps_size);
  print_amount(stream, "Duplicated maps locations size:      %5lu%c\n",
               usage.duplicated_token_location_bytes);
  print_amount(stream, "Total allocated maps size:           %5lu%c\n",
               usage.macro_maps_allocated_bytes + usage.ordinary_maps_allocated_bytes +
                   usage.token_location_bytes);
  print_amount(stream, "Total used maps size:                %5lu%c\n",
               macro_maps_size + usage.ordinary_maps_used_bytes);
  print_amount(stream, "Ad-hoc table size:                   %5lu%c\n", usage.adhoc_bytes);
  print_amount(stream, "Ad-hoc table entries used:           %5lu%c\n", usage.adhoc_used);
  // These two counters are read straight from the maps, not from the usage record.
  print_amount(stream, "optimized_ranges:                    %5lu%c\n", maps->packed_count);
  print_amount(stream, "unoptimized_ranges:                  %5lu%c\n", maps->unpacked_count);
  std::fputc('\n', stream);
}

}  // namespace substring_locations
