// Line maps: every position of a translation unit as one 32-bit location.
//
// Ordinary locations (one run of lines of one file a map) are handed out
// upward from 2; each keeps its line in the bits above the map's location
// bits, and its column and a short range length in the location bits.
// Macro locations (one map a macro expansion, one location a token) are
// handed out downward from 0x80000000.  Locations with bit 31 set index the
// ad-hoc table, for a range or client data that do not fit in 32 bits.
//
// The queries over the maps (resolution through macro expansions,
// expansion to file, line and column, comparison, dumps) are declared here
// too and live in line-map-queries.cc.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "core/util_hash.h"

namespace symtab {
struct ident_node;
}

namespace line_map {

using location_t = uint32_t;

inline constexpr location_t unknown_location = 0;
inline constexpr location_t builtin_location = 1;
// Values below this one belong to no map.
inline constexpr location_t reserved_location_count = 2;
// A map started at or below it gets the default range bits; only locations
// below it are packed with a range.
inline constexpr location_t packed_range_limit = 0x50000000;
// Above it no map tracks columns and fix-it hints are refused.
inline constexpr location_t column_limit = 0x60000000;
// No ordinary location reaches it; macro maps stay at or above it.
inline constexpr location_t ordinary_limit = 0x70000000;
// The first location above the macro maps; bit 31 marks ad-hoc locations.
inline constexpr location_t adhoc_bit = 0x80000000;
// A column hint above it switches column tracking off for the line.
inline constexpr uint32_t max_column_hint = 4096;

inline bool is_adhoc_location(location_t location) { return (location & adhoc_bit) != 0; }

enum map_reason : uint8_t {
  LC_ENTER = 0,
  LC_LEAVE = 1,
  LC_RENAME = 2,
  LC_RENAME_VERBATIM = 3,
  LC_ENTER_MACRO = 4,
  LC_MODULE = 5,
};

// What both kinds of map begin with.
struct line_map_header {
  location_t first_location;
};

struct ordinary_map : line_map_header {
  uint8_t reason;
  uint8_t system_header;  // 0, or the kind the caller gave
  uint8_t location_bits;  // column plus range
  uint8_t range_bits;
  const char* file_name;  // not owned
  uint32_t first_line;
  location_t includer;
};

struct macro_map : line_map_header {
  uint32_t token_count;
  symtab::ident_node* macro;
  // Where the map's 2 x token_count token locations (the spelling-side and
  // the definition-side location of each token) start in the maps' token
  // pool; the maps of one definition's expansions may share them.
  uint32_t token_locations;
  location_t expansion_point;
};

struct source_span {
  location_t start;
  location_t finish;
};

struct adhoc_entry {
  location_t locus;
  source_span range;
  void* data;
  uint32_t discriminator;
};

using reallocation_hook = void* (*)(void* block, size_t size);
using rounding_hook = size_t (*)(size_t size);

template <typename Map>
struct map_array {
  Map* maps;
  uint32_t allocated;
  uint32_t used;
  uint32_t cache;
};

struct location_maps {
  map_array<ordinary_map> ordinary;
  map_array<macro_map> macro;
  // The token locations of the macro maps (entry 0 is no map's), grown as
  // the map arrays are and freed by the client.
  location_t* token_pool;
  uint32_t token_pool_used;
  uint32_t token_pool_allocated;
  int32_t depth;
  bool print_includes;
  location_t top_location;
  location_t top_line_location;
  uint32_t column_hint;
  reallocation_hook reallocate;
  rounding_hook round_alloc_size;
  Util::open_hash* adhoc_table;
  uint32_t adhoc_used;
  uint32_t adhoc_allocated;
  adhoc_entry* adhoc_entries;
  location_t builtin;
  uint32_t default_range_bits;
  uint32_t packed_count;
  uint32_t unpacked_count;
  // Set once a line directive renumbered or renamed a file: locations
  // then no longer say where the bytes of the source lie.
  bool seen_line_directive;
};

struct expanded_locus {
  const char* file;
  int32_t line;
  int32_t column;
  void* data;
  bool in_system_header;
};

// Creating and growing the maps.
void init_location_maps(location_maps* set, location_t builtin);
void destroy_location_maps(location_maps* set);
const ordinary_map* add_ordinary_map(location_maps* set, map_reason reason, unsigned system_header,
                                     const char* file_name, uint32_t first_line);
location_t start_line(location_maps* set, uint32_t line, uint32_t column_hint);
location_t location_for_column(location_maps* set, uint32_t column);
location_t location_for_line_and_column(location_maps* set, const ordinary_map* map, uint32_t line,
                                        uint32_t column);
const macro_map* add_macro_map(location_maps* set, symtab::ident_node* macro,
                               location_t expansion_point, uint32_t token_count);
// A macro map whose token locations are SHARED, another map's (2 x
// token_count, already set), when SHARED is not no_token_locations: the
// expansions of one definition without parameters all locate their
// tokens alike.  Without SHARED it is add_macro_map.
inline constexpr uint32_t no_token_locations = 0;
const macro_map* add_macro_map_sharing(location_maps* set, symtab::ident_node* macro,
                                       location_t expansion_point, uint32_t token_count,
                                       uint32_t shared);
// The token locations of MAP.
inline const location_t* macro_token_locations(const location_maps* set, const macro_map* map) {
  return set->token_pool + map->token_locations;
}
location_t set_macro_token_locations(location_maps* set, const macro_map* map, uint32_t index,
                                     location_t spelling, location_t definition);

// Finding the map of a location.
const ordinary_map* ordinary_map_for_location(const location_maps* set, location_t location);
uint32_t macro_map_index_for_location(const location_maps* set, location_t location);
const line_map_header* map_for_location(const location_maps* set, location_t location);
bool map_is_macro_map(const line_map_header* map);
const ordinary_map* map_of_includer(const location_maps* set, const ordinary_map* map);
bool tracks_macro_locations(const location_maps* set);
// The last ordinary map, the lowest macro location (0x80000000 without
// macro maps).
const ordinary_map* last_ordinary_map(const location_maps* set);
location_t lowest_macro_location(const location_maps* set);
// The line of LOCATION in MAP.
uint32_t line_in_map(const ordinary_map* map, location_t location);

// Ranges and ad-hoc locations.
location_t combine_location_with_range(location_maps* set, location_t locus, source_span range,
                                       void* data, uint32_t discriminator);
bool range_fits_in_location(const location_maps* set, location_t locus, source_span range,
                            void* data, uint32_t discriminator);
source_span source_range_of_location(const location_maps* set, location_t location);
bool location_is_pure(const location_maps* set, location_t location);
location_t location_without_range_bits(const location_maps* set, location_t location);
location_t location_from_caret_and_range(location_maps* set, location_t caret, location_t start,
                                         location_t finish);
location_t adhoc_location_locus(const location_maps* set, location_t location);
void* adhoc_location_data(const location_maps* set, location_t location);
source_span adhoc_location_range(const location_maps* set, location_t location);
uint32_t adhoc_location_discriminator(const location_maps* set, location_t location);
void rebuild_adhoc_index(location_maps* set);
// LOCATION, an ad-hoc one replaced by its locus.
location_t location_locus(const location_maps* set, location_t location);

// Queries (line-map-queries.cc).
enum resolution_kind {
  RESOLVE_TO_EXPANSION = 0,
  RESOLVE_TO_SPELLING = 1,
  RESOLVE_TO_DEFINITION = 2,
};

location_t linemap_resolve_location(const location_maps* set, location_t location,
                                    resolution_kind kind, const ordinary_map** map);
location_t step_out_of_macro(const location_maps* set, location_t location,
                             const line_map_header** map);
location_t resolve_to_non_system_location(const location_maps* set, location_t location,
                                          const line_map_header** map);
expanded_locus linemap_expand_location(const location_maps* set, const ordinary_map* map,
                                       location_t location);
int32_t linemap_compare_locations(const location_maps* set, location_t pre, location_t post);
const macro_map* first_common_macro_map(const location_maps* set, location_t* l0, location_t* l1);
location_t location_with_column_offset(location_maps* set, location_t location,
                                       int32_t column_offset);
unsigned location_is_in_system_header(const location_maps* set, location_t location);
bool location_is_from_macro(const location_maps* set, location_t location);
bool macro_token_from_definition(const location_maps* set, location_t location);
location_t macro_map_token_location(const location_maps* set, const macro_map* map,
                                    location_t location);
const char* macro_map_macro_name(const macro_map* map);
int32_t expansion_point_line(const location_maps* set, location_t location);
const char* expansion_point_file(const location_maps* set, location_t location);
bool last_location_of_file(const location_maps* set, const char* file_name, location_t* location);
location_t add_module_map(location_maps* set, location_t includer, const char* module_name);
void set_map_includer(location_maps* set, location_t location, location_t includer);
location_t restore_ordinary_map(location_maps* set, uint32_t map_index);
void report_unclosed_files(const location_maps* set);
void dump_line_map(const location_maps* set, FILE* stream, uint32_t index, bool is_macro);
void print_location_record(const location_maps* set, location_t location, FILE* stream);
void dump_line_maps(const location_maps* set, FILE* stream, uint32_t ordinary_count,
                    uint32_t macro_count);

struct line_maps_memory {
  uint64_t ordinary_maps_allocated;
  uint64_t ordinary_maps_used;
  uint64_t ordinary_maps_allocated_bytes;
  uint64_t ordinary_maps_used_bytes;
  uint64_t macros_expanded;
  uint64_t macro_tokens;
  uint64_t macro_maps_used;
  uint64_t macro_maps_allocated_bytes;
  uint64_t macro_maps_used_bytes;
  uint64_t token_location_bytes;
  uint64_t duplicated_token_location_bytes;
  uint64_t adhoc_bytes;
  uint64_t adhoc_used;
};
line_maps_memory line_maps_memory_usage(const location_maps* set);

// The process-wide counts of macro expansions and of the tokens they
// produced, which macro expansion raises: one count for every reader of
// the process, whichever thread it reads on.
extern std::atomic<uint64_t> macros_expanded_count;
extern std::atomic<uint64_t> macro_tokens_count;

// Location expansion with a choice of aspect (the caret, the start or the
// finish of the location's range) and of the macro expansion point or the
// spelling.
enum location_aspect {
  ASPECT_CARET = 0,
  ASPECT_START = 1,
  ASPECT_FINISH = 2,
};
expanded_locus expand_location_1(const location_maps* set, location_t location,
                                 bool expansion_point, int aspect);
expanded_locus expand_location_with_aspect(const location_maps* set, location_t location,
                                           int aspect);

// The file name of the built-in location; the diagnostics machinery
// installs its translation at the process's start-up (null puts the plain
// text back), before any reader is made.
const char* builtin_file_name();
void set_builtin_file_name(const char* (*text)());

}  // namespace line_map
