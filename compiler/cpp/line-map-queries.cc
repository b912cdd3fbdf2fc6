// The queries over the line maps: resolution through macro expansions,
// expansion to file, line and column, ordering, column offsets, system
// headers, module maps, dumps and memory statistics.
#include <cstring>

#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/line-map.h"
#include "compiler/cpp/symtab.h"
#include "core/util.h"

namespace line_map {

namespace {

// Indexed by a map's reason, so the order must follow the LC_ constants. The bound 6 in
// reason_name has to change together with this array.
const char* const reason_names[] = {"LC_ENTER",           "LC_LEAVE",       "LC_RENAME",
                                    "LC_RENAME_VERBATIM", "LC_ENTER_MACRO", "LC_MODULE"};

const char* reason_name(unsigned reason) { return reason < 6 ? reason_names[reason] : "???"; }

// A null result tells the resolving loops that they have left the macro maps and can stop.
const macro_map* as_macro(const line_map_header* map) {
  return map_is_macro_map(map) ? static_cast<const macro_map*>(map) : nullptr;
}

// Accepts null and passes it on, so a location without a map reaches the callers as a null
// ordinary map.
const ordinary_map* as_ordinary(const line_map_header* map) {
  return map != nullptr && !map_is_macro_map(map) ? static_cast<const ordinary_map*>(map) : nullptr;
}

// Each macro token has two neighbouring entries, spelling side first. For a map starting at 1000,
// location 1003 with side 1 reads entry 2 * 3 + 1 = 7. The location must already be stripped of
// ad-hoc data and lie inside the map, as nothing is checked here.
location_t token_entry(const location_maps* set, const macro_map* map, location_t location,
                       unsigned side) {
  return macro_token_locations(set, map)[2 * (location - map->first_location) + side];
}

// Follows the spelling-side (SIDE 0) or definition-side (1) locations
// while the location is a macro location.
location_t resolve_through_tokens(const location_maps* set, location_t location, unsigned side,
                                  const ordinary_map** map) {
  // Each pass peels off one expansion, so a token that went through three nested macros takes
  // three passes before an ordinary map, or no map, ends the loop.
  for (;;) {
    const line_map_header* header = map_for_location(set, location);
    const macro_map* macro = as_macro(header);
    if (macro == nullptr) {
      if (map != nullptr) *map = as_ordinary(header);
      return location;
    }
    // The entry index is a subtraction from the map's start, which would be meaningless on an
    // ad-hoc location, hence the strip.
    location = token_entry(set, macro, location_locus(set, location), side);
  }
}

// Two missing names count as equal, but a missing name never equals a present one; strcmp is not
// reached with null.
bool same_text(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// The number of LOCATION's map in the ordinary or macro array.
uint32_t index_of(const location_maps* set, const ordinary_map* map) {
  // Pointer subtraction gives the index only for a map that lies inside set->ordinary.maps, not
  // for a copy of one.
  return static_cast<uint32_t>(map - set->ordinary.maps);
}

}  // namespace

// Follows a location to an ordinary map along one of three routes: where the outermost macro was
// used, where the token was spelled, or where it stands in the macro definition. MAP, when given,
// receives the map that belongs to the result, so the pair can go straight to
// linemap_expand_location.
location_t linemap_resolve_location(const location_maps* set, location_t location,
                                    resolution_kind kind, const ordinary_map** map) {
  // Reserved locations belong to no map. They come back unchanged, with any ad-hoc data still
  // attached, and callers must expect the null map.
  if (location_locus(set, location) < reserved_location_count) {
    if (map != nullptr) *map = nullptr;
    return location;
  }
  switch (kind) {
    case RESOLVE_TO_EXPANSION: {
      location = location_locus(set, location);
      for (;;) {
        const line_map_header* header = map_for_location(set, location);
        const macro_map* macro = as_macro(header);
        if (macro == nullptr) {
          if (map != nullptr) *map = as_ordinary(header);
          return location;
        }
        // Climbing by expansion point ignores which token was asked for: all tokens of an
        // expansion, nested ones included, end at the same outermost use.
        location = macro->expansion_point;
      }
    }
    case RESOLVE_TO_SPELLING:
      return resolve_through_tokens(set, location, 0, map);
    case RESOLVE_TO_DEFINITION:
      return resolve_through_tokens(set, location, 1, map);
  }
  CPP_FAIL("linemap_resolve_location");
}

// Moves one level out of the macro map in *map, which must be the one that holds the location, and
// replaces *map so that it matches the returned location.
location_t step_out_of_macro(const location_maps* set, location_t location,
                             const line_map_header** map) {
  location = location_locus(set, location);
  const macro_map* macro = as_macro(*map);
  CPP_CHECK(macro != nullptr, "step_out_of_macro");
  const location_t spelling = token_entry(set, macro, location, 0);
  const line_map_header* spelling_map = map_for_location(set, spelling);
  // A spelling that is itself a macro location means the token came from another expansion, so
  // that one is visited next. Otherwise the token was spelled in ordinary text and the step goes
  // to the place where this macro was used.
  if (map_is_macro_map(spelling_map)) {
    *map = spelling_map;
    return spelling;
  }
  *map = map_for_location(set, macro->expansion_point);
  return macro->expansion_point;
}

// Finds a position outside system headers for a token whose spelling lies in one or is reserved. A
// use of NULL in user code, for instance, moves from the header's definition to the line that uses
// it. A location that needs no move returns early without writing *map.
location_t resolve_to_non_system_location(const location_maps* set, location_t location,
                                          const line_map_header** map) {
  location = location_locus(set, location);
  const line_map_header* current = map_for_location(set, location);
  if (!map_is_macro_map(current)) return location;
  const ordinary_map* spelling_map = nullptr;
  location_t resolved = linemap_resolve_location(set, location, RESOLVE_TO_SPELLING, &spelling_map);
  if (resolved >= reserved_location_count && spelling_map != nullptr &&
      spelling_map->system_header == 0)
    return location;
  // The spelling is resolved again after each step, as the new location may have a different one.
  // Reaching an ordinary map ends the walk even if that map is a system header, because there is
  // no further level to leave.
  while (map_is_macro_map(current) &&
         (location_locus(set, resolved) < reserved_location_count ||
          (spelling_map != nullptr && spelling_map->system_header != 0))) {
    location = step_out_of_macro(set, location, &current);
    resolved = linemap_resolve_location(set, location, RESOLVE_TO_SPELLING, &spelling_map);
  }
  if (map != nullptr) *map = current;
  return location;
}

expanded_locus linemap_expand_location(const location_maps* set, const ordinary_map* map,
                                       location_t location) {
  expanded_locus result{};
  if (is_adhoc_location(location)) {
    result.data = adhoc_location_data(set, location);
    location = adhoc_location_locus(set, location);
  }
  if (location < reserved_location_count) return result;
  if (map == nullptr || map_is_macro_map(map)) CPP_FAIL("linemap_expand_location");
  const uint32_t offset = location - map->first_location;
  const uint32_t mask = map->location_bits >= 32 ? ~0u : (1u << map->location_bits) - 1;
  result.file = map->file_name;
  result.line = static_cast<int32_t>((offset >> map->location_bits) + map->first_line);
  result.column = static_cast<int32_t>((offset & mask) >> map->range_bits);
  result.in_system_header = map->system_header != 0;
  return result;
}

// Walks two macro locations outwards until both are in the same macro map. On success *l0 and *l1
// become the positions in that map, and on failure they keep their values.
const macro_map* first_common_macro_map(const location_maps* set, location_t* l0, location_t* l1) {
  location_t a = location_locus(set, *l0);
  location_t b = location_locus(set, *l1);
  const line_map_header* map_a = map_for_location(set, a);
  const line_map_header* map_b = map_for_location(set, b);
  while (map_is_macro_map(map_a) && map_is_macro_map(map_b) && map_a != map_b) {
    // Only the location in the lower-starting map steps out. This relies on a nested expansion
    // having a lower start than the one around it: with starts 800 and 900, the location in 800
    // moves, perhaps into 900, where the two meet.
    if (map_a->first_location < map_b->first_location) {
      a = as_macro(map_a)->expansion_point;
      map_a = map_for_location(set, a);
    } else {
      b = as_macro(map_b)->expansion_point;
      map_b = map_for_location(set, b);
    }
  }
  if (map_a == map_b && map_is_macro_map(map_a)) {
    *l0 = a;
    *l1 = b;
    return as_macro(map_a);
  }
  return nullptr;
}

// The result is positive when PRE comes before POST, negative when it comes after and 0 for the
// same locus, which is the reverse of the sign strcmp would give.
int32_t linemap_compare_locations(const location_maps* set, location_t pre, location_t post) {
  location_t l0 = location_locus(set, pre);
  location_t l1 = location_locus(set, post);
  if (l0 == l1) return 0;
  const bool macro0 = location_is_from_macro(set, l0);
  const bool macro1 = location_is_from_macro(set, l1);
  if (macro0) l0 = linemap_resolve_location(set, l0, RESOLVE_TO_EXPANSION, nullptr);
  if (macro1) l1 = linemap_resolve_location(set, l1, RESOLVE_TO_EXPANSION, nullptr);
  // Two tokens of one expansion share an expansion point, so that alone would make them equal.
  // Their positions in the common macro map decide instead: tokens 2 and 5 of the same map give 3.
  if (macro0 && macro1 && l0 == l1) {
    location_t a = location_locus(set, pre);
    location_t b = location_locus(set, post);
    if (first_common_macro_map(set, &a, &b) != nullptr) return static_cast<int32_t>(b - a);
    return static_cast<int32_t>(location_locus(set, post) - location_locus(set, pre));
  }
  return static_cast<int32_t>(l1 - l0);
}

// Moves a location sideways on its line. When the target cannot be represented, the caller gets
// the unmoved location instead of an error, so an unchanged result can mean that the offset was
// not applied.
location_t location_with_column_offset(location_maps* set, location_t location,
                                       int32_t column_offset) {
  location = location_locus(set, location);
  if (location_is_from_macro(set, location) || column_offset == 0 ||
      location < reserved_location_count)
    return location;
  const ordinary_map* map = nullptr;
  const location_t r = linemap_resolve_location(set, location, RESOLVE_TO_SPELLING, &map);
  if (map == nullptr) return r;
  // Columns sit above the range bits, so with 5 range bits an offset of 3 adds 96. The sum is made
  // in 64 bits to keep it from wrapping before it is compared.
  auto moved = [&](const ordinary_map* m) {
    return static_cast<int64_t>(r) + (static_cast<int64_t>(column_offset) << m->range_bits);
  };
  if (static_cast<int64_t>(map->first_location) >= moved(map)) return r;
  const expanded_locus position = linemap_expand_location(set, map, r);
  const ordinary_map* last = last_ordinary_map(set);
  // A target past the end of the map may still be on the same line if the following maps only
  // continue it. The walk therefore accepts just LC_RENAME maps of the same file that start no
  // later than this line.
  while (map != last && moved(map) >= static_cast<int64_t>((map + 1)->first_location)) {
    const ordinary_map* next = map + 1;
    if (next->reason != LC_RENAME || static_cast<uint32_t>(position.line) < next->first_line ||
        !same_text(next->file_name, map->file_name))
      return r;
    map = next;
  }
  // The column has to fit in the bits left for it: 12 location bits less 5 range bits allow
  // columns 0 to 127. A larger one would spill into the line number.
  const int64_t column = static_cast<int64_t>(position.column) + column_offset;
  if (column < 0 || column >= (int64_t{1} << (map->location_bits - map->range_bits))) return r;
  const location_t n = location_for_line_and_column(set, map, static_cast<uint32_t>(position.line),
                                                    static_cast<uint32_t>(column));
  // Locations above top_location have not been handed out yet, and one that falls in another map
  // would expand to a different place.
  if (n > set->top_location || map_for_location(set, n) != map) return r;
  return n;
}

// Answers for the place where the token was spelled, not where the macro was used, and returns the
// map's system_header value itself, so callers can tell its non-zero values apart.
unsigned location_is_in_system_header(const location_maps* set, location_t location) {
  location = location_locus(set, location);
  if (location < reserved_location_count) return 0;
  for (;;) {
    const line_map_header* header = map_for_location(set, location);
    if (header == nullptr) return 0;
    if (const ordinary_map* map = as_ordinary(header)) return map->system_header;
    const macro_map* macro = as_macro(header);
    // A reserved spelling, such as that of a built-in token, has no map to ask, so the search goes
    // on from the point of expansion.
    const location_t spelling = token_entry(set, macro, location_locus(set, location), 0);
    location =
        location_locus(set, spelling) < reserved_location_count ? macro->expansion_point : spelling;
  }
}

// Macro locations occupy one range, from the lowest macro location up to the ad-hoc bit. The test
// on used keeps an empty set from matching.
bool location_is_from_macro(const location_maps* set, location_t location) {
  location = location_locus(set, location);
  return set->macro.used > 0 && location >= lowest_macro_location(set) && location < adhoc_bit;
}

// Tells a token written in a macro's body from one passed as an argument. Given "#define F(x) x +
// 1" and F(a), the plus has the same spelling and definition location and yields true; a is
// spelled in the call but stands at x in the definition, which yields false.
bool macro_token_from_definition(const location_maps* set, location_t location) {
  location = location_locus(set, location);
  if (!location_is_from_macro(set, location)) return false;
  for (;;) {
    const macro_map* map = as_macro(map_for_location(set, location));
    const location_t spelling = token_entry(set, map, location, 0);
    // An argument may come from an inner expansion, so the comparison waits until the spelling is
    // no longer a macro location.
    if (location_is_from_macro(set, spelling)) {
      location = location_locus(set, spelling);
      continue;
    }
    return token_entry(set, map, location, 1) == spelling;
  }
}

location_t macro_map_token_location(const location_maps* set, const macro_map* map,
                                    location_t location) {
  // token_entry does no range check, so a location outside the map would read the entries of some
  // other token.
  CPP_CHECK(location >= map->first_location && location - map->first_location < map->token_count,
            "macro_map_token_location");
  return token_entry(set, map, location, 0);
}

const char* macro_map_macro_name(const macro_map* map) {
  return map->macro != nullptr ? reinterpret_cast<const char*>(map->macro->spelling) : nullptr;
}

namespace {

// Rewrites LOCATION to the resolved one, which expansion_point_line depends on when it asks for
// the line within the returned map. Reserved locations must be turned away first, as they have no
// map and would fail the check.
const ordinary_map* expansion_point_map(const location_maps* set, location_t& location) {
  location =
      linemap_resolve_location(set, location_locus(set, location), RESOLVE_TO_EXPANSION, nullptr);
  const ordinary_map* map = ordinary_map_for_location(set, location);
  CPP_CHECK(map != nullptr, "expansion_point_location");
  return map;
}

}  // namespace

int32_t expansion_point_line(const location_maps* set, location_t location) {
  if (location_locus(set, location) < reserved_location_count) return 0;
  const ordinary_map* map = expansion_point_map(set, location);
  return static_cast<int32_t>(line_in_map(map, location));
}

const char* expansion_point_file(const location_maps* set, location_t location) {
  if (location_locus(set, location) < reserved_location_count) return nullptr;
  return expansion_point_map(set, location)->file_name;
}

bool last_location_of_file(const location_maps* set, const char* file_name, location_t* location) {
  if (set == nullptr || set->ordinary.used == 0) return false;
  // Searching backwards finds the latest map of a file that was entered or resumed several times.
  // The signed counter lets the loop end after index 0.
  for (int64_t i = static_cast<int64_t>(set->ordinary.used) - 1; i >= 0; --i) {
    const ordinary_map& map = set->ordinary.maps[i];
    const char* name = map.file_name;
    if (name == nullptr || file_name == nullptr ||
        Util::compare_file_names_upto(name, file_name, static_cast<size_t>(-1)) != 0)
      continue;
    // A map has no stored end: it reaches to just before the next one starts, so with starts 500
    // and 900 the last location is 899. The newest map reaches to the highest location handed out.
    if (i == static_cast<int64_t>(set->ordinary.used) - 1)
      *location = set->top_location;
    else
      *location = set->ordinary.maps[i + 1].first_location - 1;
    return true;
  }
  return false;
}

location_t add_module_map(location_maps* set, location_t includer, const char* module_name) {
  const ordinary_map* map = add_ordinary_map(set, LC_MODULE, 0, module_name, 0);
  const_cast<ordinary_map*>(map)->includer = includer;
  return start_line(set, 0, 0);
}

void set_map_includer(location_maps* set, location_t location, location_t includer) {
  const ordinary_map* map = ordinary_map_for_location(set, location);
  if (map != nullptr) const_cast<ordinary_map*>(map)->includer = includer;
}

// Resumes an earlier map by adding a new one with the same file, header flag and includer.
// MAP_INDEX counts from 1, so 3 means maps[2], and the result is 0 when no map could be added.
location_t restore_ordinary_map(location_maps* set, uint32_t map_index) {
  CPP_CHECK(map_index >= 1 && map_index <= set->ordinary.used, "restore_ordinary_map");
  // Taken by value because adding a map could move the array, and the old includer is still needed
  // afterwards.
  const ordinary_map previous = set->ordinary.maps[map_index - 1];
  const location_t end = map_index < set->ordinary.used
                             ? set->ordinary.maps[map_index].first_location - 1
                             : set->top_location;
  // The new map starts at the line where the old one stopped, not at its first line, so line
  // numbers carry on.
  const ordinary_map* map = add_ordinary_map(set, LC_RENAME_VERBATIM, previous.system_header,
                                             previous.file_name, line_in_map(&previous, end));
  if (map == nullptr) return 0;
  const_cast<ordinary_map*>(map)->includer = previous.includer;
  return map->first_location;
}

void report_unclosed_files(const location_maps* set) {
  const ordinary_map* map = last_ordinary_map(set);
  // A map with includer 0 is the outermost file, which is expected to be open still, so the walk
  // stops there without reporting it.
  while (map != nullptr && map->includer != 0) {
    std::fprintf(stderr, "line-map: file \"%s\" entered but not left\n", map->file_name);
    map = map_of_includer(set, map);
  }
}

// INDEX is not checked against the array chosen by IS_MACRO; dump_line_maps keeps it below the
// used count.
void dump_line_map(const location_maps* set, FILE* stream, uint32_t index, bool is_macro) {
  if (stream == nullptr) stream = stderr;
  if (is_macro) {
    const macro_map* map = &set->macro.maps[index];
    std::fprintf(stream, "Map #%u [%p] - LOC: %u - REASON: %s - SYSP: %s\n", index,
                 static_cast<const void*>(map), map->first_location, "LC_ENTER_MACRO", "no");
    const char* name = macro_map_macro_name(map);
    std::fprintf(stream, "Macro: %s (%u tokens)\n", name != nullptr ? name : "", map->token_count);
  } else {
    const ordinary_map* map = &set->ordinary.maps[index];
    std::fprintf(stream, "Map #%u [%p] - LOC: %u - REASON: %s - SYSP: %s\n", index,
                 static_cast<const void*>(map), map->first_location, reason_name(map->reason),
                 map->system_header != 0 ? "yes" : "no");
    std::fprintf(stream, "File: %s:%d\n", map->file_name, static_cast<int>(map->first_line));
    const ordinary_map* includer = map_of_includer(set, map);
    if (includer != nullptr)
      std::fprintf(stream, "Included from: [%d] %s\n", static_cast<int>(index_of(set, includer)),
                   includer->file_name);
    else
      std::fprintf(stream, "Included from: [%d] %s\n", -1, "None");
  }
  std::fputc('\n', stream);
}

void print_location_record(const location_maps* set, location_t location, FILE* stream) {
  location = location_locus(set, location);
  if (location == 0) return;
  const ordinary_map* map = nullptr;
  const location_t resolved = linemap_resolve_location(set, location, RESOLVE_TO_DEFINITION, &map);
  // Non-zero reserved locations end here: the record keeps its shape, with -1 and empty names in
  // place of the position.
  if (map == nullptr) {
    std::fprintf(stream, "{P:%s;F:%s;L:%d;C:%d;S:%d;M:%p;E:%d,LOC:%d,R:%d}", "", "", -1, -1, -1,
                 static_cast<const void*>(nullptr), -1, static_cast<int>(location),
                 static_cast<int>(resolved));
    return;
  }
  const expanded_locus position = linemap_expand_location(set, map, resolved);
  // Resolution changes only macro locations, so a difference marks a token from an expansion. The
  // including file is looked up only for the others, and the E field records which case applied.
  const bool differs = resolved != location;
  const char* from = "N/A";
  if (!differs) {
    const ordinary_map* includer = map_of_includer(set, map);
    from = includer != nullptr ? includer->file_name : "<NULL>";
  }
  std::fprintf(stream, "{P:%s;F:%s;L:%d;C:%d;S:%d;M:%p;E:%d,LOC:%d,R:%d}", map->file_name, from,
               position.line, position.column, map->system_header != 0 ? 1 : 0,
               static_cast<const void*>(map), differs ? 1 : 0, static_cast<int>(location),
               static_cast<int>(resolved));
}

// The two counts are upper limits, cut to what exists, and 0 leaves out the whole section
// including its heading.
void dump_line_maps(const location_maps* set, FILE* stream, uint32_t ordinary_count,
                    uint32_t macro_count) {
  if (stream == nullptr) stream = stderr;
  std::fprintf(stream, "# of ordinary maps:  %d\n", static_cast<int>(set->ordinary.used));
  std::fprintf(stream, "# of macro maps:     %d\n", static_cast<int>(set->macro.used));
  std::fprintf(stream, "Include stack depth: %d\n", set->depth);
  std::fprintf(stream, "Highest location:    %u\n", set->top_location);
  if (ordinary_count != 0) {
    std::fprintf(stream, "\nOrdinary line maps\n");
    for (uint32_t i = 0; i < ordinary_count && i < set->ordinary.used; ++i)
      dump_line_map(set, stream, i, false);
    std::fputc('\n', stream);
  }
  if (macro_count != 0) {
    std::fprintf(stream, "\nMacro line maps\n");
    for (uint32_t i = 0; i < macro_count && i < set->macro.used; ++i)
      dump_line_map(set, stream, i, true);
    std::fputc('\n', stream);
  }
}

line_maps_memory line_maps_memory_usage(const location_maps* set) {
  line_maps_memory usage{};
  usage.ordinary_maps_allocated = set->ordinary.allocated;
  usage.ordinary_maps_used = set->ordinary.used;
  usage.ordinary_maps_allocated_bytes = set->ordinary.allocated * sizeof(ordinary_map);
  usage.ordinary_maps_used_bytes = set->ordinary.used * sizeof(ordinary_map);
  // These two figures come from counters outside SET, unlike the others, which are computed from
  // its arrays.
  usage.macros_expanded = macros_expanded_count;
  usage.macro_tokens = macro_tokens_count;
  usage.macro_maps_used = set->macro.used;
  usage.macro_maps_allocated_bytes = set->macro.allocated * sizeof(macro_map);
  usage.macro_maps_used_bytes = set->macro.used * sizeof(macro_map);
  for (uint32_t i = 0; i < set->macro.used; ++i) {
    const macro_map& map = set->macro.maps[i];
    usage.token_location_bytes += 2ull * map.token_count * sizeof(location_t);
    // A token whose two entries are equal stores the same location twice. Ten tokens with seven
    // such pairs take twenty locations, of which seven count as duplicated.
    for (uint32_t t = 0; t < map.token_count; ++t)
      if (macro_token_locations(set, &map)[2 * t] == macro_token_locations(set, &map)[2 * t + 1])
        usage.duplicated_token_location_bytes += sizeof(location_t);
  }
  usage.adhoc_bytes = set->adhoc_allocated * sizeof(adhoc_entry);
  usage.adhoc_used = set->adhoc_used;
  return usage;
}

// Does the full expansion: strips ad-hoc data, resolves macros to an ordinary map, picks the caret
// or an end of the range, and splits the result into file, line and column.
expanded_locus expand_location_1(const location_maps* set, location_t location,
                                 bool expansion_point, int aspect) {
  void* data = nullptr;
  if (is_adhoc_location(location)) {
    data = adhoc_location_data(set, location);
    location = adhoc_location_locus(set, location);
  }
  expanded_locus result{};
  if (location >= reserved_location_count) {
    const ordinary_map* map = nullptr;
    if (expansion_point) {
      location = linemap_resolve_location(set, location, RESOLVE_TO_EXPANSION, &map);
    } else {
      // Leaving system headers comes first, so that a token from a header's macro is shown in user
      // code where possible rather than inside the header.
      location = resolve_to_non_system_location(set, location, nullptr);
      location = linemap_resolve_location(set, location, RESOLVE_TO_SPELLING, &map);
    }
    switch (aspect) {
      case ASPECT_CARET:
        break;
      case ASPECT_START: {
        const location_t start = source_range_of_location(set, location).start;
        // The start of the range may need resolving itself, so it goes through the whole function
        // again; the recursion ends once a location is its own start.
        if (start != location) return expand_location_1(set, start, expansion_point, aspect);
        break;
      }
      case ASPECT_FINISH: {
        const location_t finish = source_range_of_location(set, location).finish;
        if (finish != location) return expand_location_1(set, finish, expansion_point, aspect);
        break;
      }
      default:
        CPP_FAIL("expand_location_1");
    }
    // Resolution can end on a reserved location with a null map, which linemap_expand_location
    // accepts and answers with an empty position.
    result = linemap_expand_location(set, map, location);
  }
  // Tested after resolution, so a macro token that leads to a built-in also receives the built-in
  // file name.
  const location_t final_location = location_locus(set, location);
  if (final_location == builtin_location)
    result.file = builtin_file_name();
  else if (final_location == unknown_location)
    result.file = nullptr;
  // The location was stripped before it was expanded, so the data saved at the top has to be put
  // back here.
  result.data = data;
  return result;
}

expanded_locus expand_location_with_aspect(const location_maps* set, location_t location,
                                           int aspect) {
  return expand_location_1(set, location, false, aspect);
}

}  // namespace line_map
