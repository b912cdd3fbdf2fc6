/*
 * Hands out 32-bit source locations and decodes them again. Ordinary maps take numbers upwards
 * from the reserved ones, macro maps take them downwards from the ad-hoc bit, and a location with
 * that bit set is an index into a table of entries with caret, range and data. A file is entered
 * with a map, then each line is started before its columns are asked for, and both steps move the
 * set's top location, from which the next map begins. Lookups rely on the resulting order of the
 * maps and remember the last map found. Running out of space gives 0 or null rather than an
 * overlap.
 */
#include "compiler/cpp/line-map.h"

#include <algorithm>
#include <cstring>

#include "compiler/cpp/internal-error.h"
#include "core/util.h"

namespace line_map {

namespace {

void* checked_reallocation(void* block, size_t size) { return Util::checked_realloc(block, size); }

// The case of 32 is separate because shifting a 32-bit value by its full width is undefined.
uint32_t low_bits(unsigned count) { return count >= 32 ? ~0u : (1u << count) - 1; }

// The ad-hoc table: its entries point into the set's ad-hoc array.
uint32_t adhoc_hash(const void* entry) {
  const adhoc_entry* e = static_cast<const adhoc_entry*>(entry);
  return e->locus + e->range.start + e->range.finish +
         static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e->data)) + e->discriminator;
}

int adhoc_equal(const void* entry, const void* element) {
  const adhoc_entry* a = static_cast<const adhoc_entry*>(entry);
  const adhoc_entry* b = static_cast<const adhoc_entry*>(element);
  return a->locus == b->locus && a->range.start == b->range.start &&
         a->range.finish == b->range.finish && a->data == b->data &&
         a->discriminator == b->discriminator;
}

bool is_live_slot(void* slot) { return slot != nullptr && slot != Util::open_hash_deleted_entry; }

// One more map in ARRAY: the next free slot, or a grown array.
template <typename Map>
Map* new_map_slot(location_maps* set, map_array<Map>& array) {
  if (array.allocated - array.used < 1) {
    // An empty array gets 256 slots and a full one of 256 gets 2 * 257 = 514. The rounding hook
    // may enlarge the byte count, and the surplus becomes extra slots.
    const size_t wanted = array.maps == nullptr
                              ? 2 * std::max<size_t>(array.used + 1, 128)
                              : 2 * std::max<size_t>(array.used + 1, array.allocated);
    size_t bytes = wanted * sizeof(Map);
    if (set->round_alloc_size != nullptr) bytes = set->round_alloc_size(bytes);
    const size_t count = bytes / sizeof(Map);
    reallocation_hook reallocate =
        set->reallocate != nullptr ? set->reallocate : checked_reallocation;
    array.maps = static_cast<Map*>(reallocate(array.maps, count * sizeof(Map)));
    // Clears only the slots not yet used, so the existing maps are kept and a new one starts as
    // zeros.
    std::memset(static_cast<void*>(array.maps + array.used), 0, (count - array.used) * sizeof(Map));
    array.allocated = static_cast<uint32_t>(count);
  }
  return &array.maps[array.used++];
}

ordinary_map* last_map(location_maps* set) {
  return set->ordinary.used == 0 ? nullptr : &set->ordinary.maps[set->ordinary.used - 1];
}

const char* plain_builtin_name() { return "<built-in>"; }
const char* (*builtin_name_text)() = plain_builtin_name;

}  // namespace

std::atomic<uint64_t> macros_expanded_count{0};
std::atomic<uint64_t> macro_tokens_count{0};

const char* builtin_file_name() { return builtin_name_text(); }
// Null restores the default text. The function is called at each request, so the name is not fixed
// when it is installed.
void set_builtin_file_name(const char* (*text)()) {
  builtin_name_text = text != nullptr ? text : plain_builtin_name;
}

// Overwrites the whole set without freeing anything it held, so it is for a new set or one already
// released.
void init_location_maps(location_maps* set, location_t builtin) {
  std::memset(static_cast<void*>(set), 0, sizeof *set);
  set->reallocate = checked_reallocation;
  // The top is the last location handed out, so the first map starts just after the reserved ones,
  // before rounding.
  set->top_location = reserved_location_count - 1;
  set->top_line_location = reserved_location_count - 1;
  set->adhoc_table = Util::open_hash_create(100, adhoc_hash, adhoc_equal, nullptr);
  set->builtin = builtin;
}

// Frees only the hash table. The map arrays, the token pool and the ad-hoc entries are left to the
// set's owner.
void destroy_location_maps(location_maps* set) {
  if (set->adhoc_table != nullptr) Util::open_hash_delete(set->adhoc_table);
  set->adhoc_table = nullptr;
}

const ordinary_map* last_ordinary_map(const location_maps* set) {
  return set->ordinary.used == 0 ? nullptr : &set->ordinary.maps[set->ordinary.used - 1];
}

// The newest macro map has the lowest locations, so its start bounds all macro locations from
// below. Without macro maps the bound is the ad-hoc bit itself.
location_t lowest_macro_location(const location_maps* set) {
  return set->macro.used == 0 ? adhoc_bit : set->macro.maps[set->macro.used - 1].first_location;
}

uint32_t line_in_map(const ordinary_map* map, location_t location) {
  return ((location - map->first_location) >> map->location_bits) + map->first_line;
}

// The returned pointer is into the map array and holds only until the next growth. Null means that
// the outermost file was left, which lowers the depth but makes no map.
const ordinary_map* add_ordinary_map(location_maps* set, map_reason reason, unsigned system_header,
                                     const char* file_name, uint32_t first_line) {
  location_t start = set->top_location + 1;
  // Rounds up so that the low range bits of the first location are zero and can hold a packed
  // range: with 5 bits, 21793 becomes 21824.
  if (start < column_limit) {
    const uint32_t unit = 1u << set->default_range_bits;
    start = (start + unit - 1) & ~(unit - 1);
  }
  const ordinary_map* previous = last_ordinary_map(set);
  if (reason == LC_LEAVE && previous != nullptr && previous->includer == 0 &&
      file_name == nullptr) {
    set->depth--;
    return nullptr;
  }
  // The previous map's index, for pointers that the growth below moves.
  const int64_t previous_index = static_cast<int64_t>(set->ordinary.used) - 1;
  ordinary_map* map = new_map_slot(set, set->ordinary);
  const ordinary_map* prev = previous_index >= 0 ? &set->ordinary.maps[previous_index] : nullptr;
  // A start of 0 marks a map made after the space ran out; start_line tests for it and returns 0.
  map->first_location = start >= ordinary_limit ? 0 : start;
  map->reason = reason;
  if (file_name != nullptr && file_name[0] == '\0' && reason != LC_RENAME_VERBATIM)
    file_name = "<stdin>";
  // The map has already recorded the verbatim reason. From here on the two kinds of rename are
  // treated alike.
  if (reason == LC_RENAME_VERBATIM) reason = LC_RENAME;
  const ordinary_map* resumed = nullptr;
  if (reason == LC_LEAVE) {
    // Leaving a file without a name resumes the map that holds its includer. The slot after that
    // map exists, since the new one is already taken.
    resumed = prev != nullptr ? map_of_includer(set, prev) : nullptr;
    if (file_name == nullptr && resumed != nullptr) {
      file_name = resumed->file_name;
      system_header = resumed->system_header;
      const ordinary_map* following = resumed + 1;
      first_line = line_in_map(resumed, following->first_location);
    }
  }
  map->system_header = static_cast<uint8_t>(system_header);
  map->file_name = file_name;
  map->first_line = first_line;
  set->ordinary.cache = set->ordinary.used - 1;
  map->location_bits = 0;
  map->range_bits = 0;
  set->top_location = map->first_location;
  set->top_line_location = map->first_location;
  // Zero makes location_for_column start the line again for whatever column comes first, if no
  // start_line has come before it.
  set->column_hint = 0;
  map->includer = 0;
  if (reason == LC_ENTER) {
    if (set->depth != 0 && prev != nullptr)
      map->includer = prev->first_location + ((map->first_location - 1 - prev->first_location) &
                                              ~low_bits(prev->location_bits));
    const int32_t old_depth = set->depth++;
    if (set->print_includes) {
      for (int32_t i = 0; i < old_depth; ++i) std::fputc('.', stderr);
      std::fprintf(stderr, " %s\n", file_name != nullptr ? file_name : "");
    }
  } else if (reason == LC_RENAME) {
    map->includer = prev != nullptr ? prev->includer : 0;
  } else if (reason == LC_LEAVE) {
    set->depth--;
    map->includer = resumed != nullptr ? resumed->includer : 0;
  }
  return map;
}

// Makes LINE the current line of the newest map and returns the location of its column 0, or 0
// when the space is used up. If the map's encoding does not suit the line, it is changed in place
// or a new map of the same file is begun, so map pointers may move.
location_t start_line(location_maps* set, uint32_t line, uint32_t column_hint) {
  ordinary_map* map = last_map(set);
  CPP_CHECK(map != nullptr, "start_line");
  const location_t top = set->top_location;
  const uint32_t last_line = line_in_map(map, set->top_line_location);
  const int64_t delta = static_cast<int64_t>(line) - static_cast<int64_t>(last_line);
  unsigned column_bits = map->location_bits - map->range_bits;
  location_t result;
  bool overflow = false;
  // A new encoding is needed when going backwards, after a long jump that would waste locations,
  // when the columns do not fit or are far too wide, and when the top has passed a limit beyond
  // which range or column bits are given up. With 12 location bits a jump of 83 lines still passes
  // (996) and one of 84 does not (1008).
  const bool new_encoding =
      delta < 0 || (delta > 10 && delta * map->location_bits > 1000) ||
      column_hint >= (1ull << column_bits) || (column_hint <= 80 && column_bits >= 10) ||
      (top > packed_range_limit && map->range_bits > 0) ||
      (top > column_limit && (set->column_hint != 0 || top >= ordinary_limit));
  if (!new_encoding) {
    // Keeps the wider hint of the current encoding, so that columns which already fit do not cause
    // another start of the line.
    column_hint = set->column_hint;
    result = set->top_line_location + static_cast<location_t>(delta << map->location_bits);
  } else {
    unsigned range_bits = 0;
    unsigned location_bits = 0;
    if (column_hint > max_column_hint || top > column_limit) {
      // Columns are given up from here: without column and range bits each line takes a single
      // location.
      column_hint = 1;
      column_bits = 0;
      if (top >= ordinary_limit) overflow = true;
    } else {
      range_bits = top <= packed_range_limit ? set->default_range_bits : 0;
      column_bits = 7;
      while (column_hint >= (1u << column_bits)) column_bits++;
      column_hint = 1u << column_bits;
      location_bits = column_bits + range_bits;
    }
    if (!overflow) {
      const uint32_t top_column =
          ((top - map->first_location) & low_bits(map->location_bits)) >> map->range_bits;
      // The map can be re-encoded in place only while it has not gone beyond its first line, the
      // columns used so far fit, the shifted line offset stays within 32 bits and no range bits
      // are lost. Otherwise locations already handed out would decode differently.
      const bool keep =
          delta >= 0 && last_line == map->first_line && (top_column >> column_bits) == 0 &&
          static_cast<uint64_t>(line - map->first_line) < (1ull << (32 - location_bits)) &&
          range_bits >= map->range_bits;
      if (!keep) {
        add_ordinary_map(set, LC_RENAME, map->system_header, map->file_name, line);
        // Adding a map may have moved the array, so the old pointer must not be used any more.
        map = last_map(set);
      }
      map->location_bits = static_cast<uint8_t>(location_bits);
      map->range_bits = static_cast<uint8_t>(range_bits);
      result =
          map->first_location +
          static_cast<location_t>(static_cast<uint64_t>(line - map->first_line) << location_bits);
    }
  }
  // A map made once the space was exhausted starts at 0: nothing in it is
  // a location either.
  if (overflow || result >= ordinary_limit || map->first_location == 0) {
    set->top_line_location = ordinary_limit - 1;
    set->top_location = ordinary_limit - 1;
    set->column_hint = 1;
    return 0;
  }
  set->top_line_location = result;
  // The top only rises here. Starting the same line again must not let locations already handed
  // out on it be given to a later map.
  if (result > set->top_location) set->top_location = result;
  set->column_hint = column_hint;
  return result;
}

// Gives a location on the line last started. A column beyond the hint first widens the encoding by
// starting that line again, and where columns are no longer tracked the line's own location is
// returned.
location_t location_for_column(location_maps* set, uint32_t column) {
  location_t r = set->top_line_location;
  if (column >= set->column_hint) {
    if (r > column_limit || column > max_column_hint) return r;
    const ordinary_map* map = last_ordinary_map(set);
    // Asks for 50 columns more than needed, so that a long line does not force a new encoding at
    // each token: column 130 asks for 180 and gets 256.
    r = start_line(set, line_in_map(map, r), column + 50);
    if (last_ordinary_map(set)->location_bits == 0) return r;
  }
  r += column << last_ordinary_map(set)->range_bits;
  if (r >= set->top_location) set->top_location = r;
  return r;
}

// Makes a location in a given map without starting a line. LINE must not be before the map's first
// line, because the difference is unsigned.
location_t location_for_line_and_column(location_maps* set, const ordinary_map* map, uint32_t line,
                                        uint32_t column) {
  location_t r = map->first_location + ((line - map->first_line) << map->location_bits);
  if (r <= column_limit) r += (column & low_bits(map->location_bits)) << map->range_bits;
  const location_t lowest = lowest_macro_location(set);
  // Stays below the macro locations, which grow down towards the ordinary ones.
  if (r >= lowest) r = lowest - 1;
  // A location past the top raises it, so that the next map starts after it.
  if (r > set->top_location) set->top_location = r;
  return r;
}

namespace {

macro_map* new_macro_map(location_maps* set, symtab::ident_node* macro, location_t expansion_point,
                         uint32_t token_count) {
  // Signed 64-bit arithmetic lets a large token count go below zero and fail the test instead of
  // wrapping. From an empty set, 3 tokens start at 2147483645 and the next single token gets
  // 2147483644.
  const int64_t first = static_cast<int64_t>(lowest_macro_location(set)) - token_count;
  // Tested before a slot is taken, so a refusal leaves the set as it was. Callers must expect
  // null.
  if (first < ordinary_limit) return nullptr;
  macro_map* map = new_map_slot(set, set->macro);
  map->macro = macro;
  map->first_location = static_cast<location_t>(first);
  map->token_count = token_count;
  map->expansion_point = expansion_point;
  set->macro.cache = set->macro.used - 1;
  return map;
}

}  // namespace

namespace {

// Room for COUNT more entries in the token pool: the index of the first.
uint32_t take_token_pool(location_maps* set, uint32_t count) {
  // Indexes 0 and 1 are never handed out. The first macro with 3 tokens therefore takes entries 2
  // to 7.
  if (set->token_pool_used == 0) set->token_pool_used = 2;
  const uint64_t wanted = static_cast<uint64_t>(set->token_pool_used) + count;
  CPP_CHECK(wanted <= UINT32_MAX, "take_token_pool");
  if (wanted > set->token_pool_allocated) {
    // At least doubles the pool, starts at 256 entries and stops at the largest 32-bit count,
    // since maps store their index in 32 bits.
    const uint64_t grown = std::min<uint64_t>(
        UINT32_MAX, std::max<uint64_t>({wanted, 256, 2ull * set->token_pool_allocated}));
    reallocation_hook reallocate =
        set->reallocate != nullptr ? set->reallocate : checked_reallocation;
    set->token_pool = static_cast<location_t*>(
        reallocate(set->token_pool, static_cast<size_t>(grown) * sizeof(location_t)));
    // Uses the old allocated count, so it must come before that count is updated.
    std::memset(set->token_pool + set->token_pool_allocated, 0,
                static_cast<size_t>(grown - set->token_pool_allocated) * sizeof(location_t));
    set->token_pool_allocated = static_cast<uint32_t>(grown);
  }
  const uint32_t first = set->token_pool_used;
  set->token_pool_used = static_cast<uint32_t>(wanted);
  return first;
}

}  // namespace

const macro_map* add_macro_map(location_maps* set, symtab::ident_node* macro,
                               location_t expansion_point, uint32_t token_count) {
  return add_macro_map_sharing(set, macro, expansion_point, token_count, no_token_locations);
}

// With a shared index the map reads and writes an existing block, which must hold two entries for
// each of its tokens. A change through one map then shows in the others using it.
const macro_map* add_macro_map_sharing(location_maps* set, symtab::ident_node* macro,
                                       location_t expansion_point, uint32_t token_count,
                                       uint32_t shared) {
  macro_map* map = new_macro_map(set, macro, expansion_point, token_count);
  if (map == nullptr) return nullptr;
  // Growing the pool does not touch the macro map array, so the map pointer stays valid across
  // this call.
  map->token_locations =
      shared != no_token_locations ? shared : take_token_pool(set, 2 * token_count);
  return map;
}

location_t set_macro_token_locations(location_maps* set, const macro_map* map, uint32_t index,
                                     location_t spelling, location_t definition) {
  CPP_CHECK(index < map->token_count, "set_macro_token_locations");
  // Each token has a pair: spelling first, then definition. For a block at 2, token 1 uses entries
  // 4 and 5. The map itself is not changed, which is why it can be const.
  set->token_pool[map->token_locations + 2 * index] = spelling;
  set->token_pool[map->token_locations + 2 * index + 1] = definition;
  return map->first_location + index;
}

location_t location_locus(const location_maps* set, location_t location) {
  return is_adhoc_location(location) ? set->adhoc_entries[location & ~adhoc_bit].locus : location;
}

// The maps are in rising order and each reaches up to the start of the next, the last one without
// end. It therefore does not turn away macro locations, so callers that may hold one go through
// map_for_location.
const ordinary_map* ordinary_map_for_location(const location_maps* set, location_t location) {
  if (set == nullptr) return nullptr;
  location = location_locus(set, location);
  if (location < reserved_location_count || set->ordinary.used == 0) return nullptr;
  const ordinary_map* maps = set->ordinary.maps;
  const uint32_t used = set->ordinary.used;
  uint32_t c = set->ordinary.cache < used ? set->ordinary.cache : used - 1;
  uint32_t lo, hi;
  // Tries the map found last, then searches only the side of it where the location must lie.
  if (location >= maps[c].first_location) {
    if (c == used - 1 || location < maps[c + 1].first_location) return &maps[c];
    lo = c;
    hi = used;
  } else {
    lo = 0;
    hi = c;
  }
  while (hi - lo > 1) {
    const uint32_t mid = (lo + hi) / 2;
    if (location < maps[mid].first_location)
      hi = mid;
    else
      lo = mid;
  }
  // The cache is written even through a const set, so lookups from several threads need a lock
  // around them.
  const_cast<location_maps*>(set)->ordinary.cache = lo;
  return &maps[lo];
}

// Macro maps lie in falling order, so a higher location means a lower index. The search finds the
// first map whose start is not above the location: with starts 645 and 644 (last digits), 644
// gives index 1.
uint32_t macro_map_index_for_location(const location_maps* set, location_t location) {
  const macro_map* maps = set->macro.maps;
  const uint32_t used = set->macro.used;
  CPP_CHECK(used > 0, "macro_map_index_for_location");
  const uint32_t c = set->macro.cache < used ? set->macro.cache : used - 1;
  int64_t lo, hi;
  if (location >= maps[c].first_location) {
    if (location < maps[c].first_location + maps[c].token_count) return c;
    lo = 0;
    // Becomes -1 when map 0 is the cached one and the location lies above its tokens. The clamp
    // after the search brings it back to 0.
    hi = static_cast<int64_t>(c) - 1;
  } else {
    lo = c;
    hi = used;
  }
  while (lo < hi) {
    const int64_t mid = (lo + hi) / 2;
    if (maps[mid].first_location > location)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (hi < 0) hi = 0;
  if (hi >= used) hi = used - 1;
  const_cast<location_maps*>(set)->macro.cache = static_cast<uint32_t>(hi);
  return static_cast<uint32_t>(hi);
}

const line_map_header* map_for_location(const location_maps* set, location_t location) {
  if (set == nullptr) return nullptr;
  location = location_locus(set, location);
  // Macro locations must be picked out first, since the ordinary lookup would assign them to the
  // last file's map.
  if (set->macro.used > 0 && location >= lowest_macro_location(set))
    return &set->macro.maps[macro_map_index_for_location(set, location)];
  return ordinary_map_for_location(set, location);
}

// The start alone tells the kinds apart: new_macro_map refuses any start below the limit, and an
// ordinary map never starts at or above it. Callers rely on this before casting the header.
bool map_is_macro_map(const line_map_header* map) {
  return map != nullptr && map->first_location >= ordinary_limit;
}

// An outermost file has includer 0, a reserved location, and so gives null.
const ordinary_map* map_of_includer(const location_maps* set, const ordinary_map* map) {
  return ordinary_map_for_location(set, map->includer);
}

bool tracks_macro_locations(const location_maps* set) { return set->macro.maps != nullptr; }

// Says whether a range may be packed at all: caret at its start, no data, and nothing in macro
// space. Its length is checked only by combine_location_with_range, which knows the map's range
// bits.
bool range_fits_in_location(const location_maps* set, location_t locus, source_span range,
                            void* data, uint32_t discriminator) {
  if (data != nullptr || discriminator != 0) return false;
  if (range.start != locus || range.finish < range.start) return false;
  if (range.start < reserved_location_count || locus >= packed_range_limit) return false;
  const location_t lowest = lowest_macro_location(set);
  return locus < lowest && range.start < lowest && range.finish < lowest;
}

// Returns one location for caret, range, data and discriminator. Short plain ranges go into the
// low bits of the caret, others into the ad-hoc table, where equal contents share one entry. The
// caret's own range bits must be zero, or the packed length would mix with them.
location_t combine_location_with_range(location_maps* set, location_t locus, source_span range,
                                       void* data, uint32_t discriminator) {
  locus = location_locus(set, locus);
  if (locus == 0 && data == nullptr) return 0;
  // A bare caret is itself, without counting as packed.
  if (range.start == locus && range.finish == locus && data == nullptr && discriminator == 0)
    return locus;
  if (range_fits_in_location(set, locus, range, data, discriminator)) {
    const ordinary_map* map = ordinary_map_for_location(set, locus);
    const unsigned bits = map != nullptr ? map->range_bits : 0;
    // The length in columns. With 5 bits, 256 >> 5 = 8 is packed, while a finish one line of 128
    // columns further on is not.
    const location_t difference = (range.finish - range.start) >> bits;
    if (difference < (1u << bits)) {
      set->packed_count++;
      return locus | difference;
    }
  }
  if (data == nullptr && discriminator == 0) set->unpacked_count++;
  adhoc_entry key{locus, range, data, discriminator};
  if (set->adhoc_table == nullptr)
    set->adhoc_table = Util::open_hash_create(100, adhoc_hash, adhoc_equal, nullptr);
  // Looks up with the key on the stack but reserves a slot when nothing equal is found, so that
  // slot must be filled below.
  void** slot = Util::open_hash_find_slot_hashed(set->adhoc_table, &key, adhoc_hash(&key), true);
  if (*slot == nullptr) {
    if (set->adhoc_used == set->adhoc_allocated) {
      adhoc_entry* old = set->adhoc_entries;
      const uint32_t count = set->adhoc_allocated == 0 ? 128 : 2 * set->adhoc_allocated;
      reallocation_hook reallocate =
          set->reallocate != nullptr ? set->reallocate : checked_reallocation;
      set->adhoc_entries = static_cast<adhoc_entry*>(reallocate(old, count * sizeof(adhoc_entry)));
      set->adhoc_allocated = count;
      if (old != nullptr && old != set->adhoc_entries) {
        // The table's slots point into the array: move them with it.
        for (size_t i = 0; i < set->adhoc_table->size; ++i) {
          void*& entry = set->adhoc_table->entries[i];
          // This also skips the slot just reserved, which is still null and is set after the move.
          if (!is_live_slot(entry)) continue;
          entry = set->adhoc_entries + (static_cast<adhoc_entry*>(entry) - old);
        }
      }
    }
    adhoc_entry* entry = &set->adhoc_entries[set->adhoc_used++];
    *entry = key;
    *slot = entry;
  }
  const adhoc_entry* found = static_cast<const adhoc_entry*>(*slot);
  // The index is used because it survives a move of the array, unlike the address.
  return static_cast<location_t>(found - set->adhoc_entries) | adhoc_bit;
}

// Reverses the packing: 8360 with 5 range bits has d = 8, so it starts at 8352 and finishes at
// 8352 + (8 << 5) = 8608. Reserved, macro and high locations hold no packed length and are their
// own range.
source_span source_range_of_location(const location_maps* set, location_t location) {
  if (is_adhoc_location(location)) return set->adhoc_entries[location & ~adhoc_bit].range;
  if (location < reserved_location_count || location > packed_range_limit)
    return {location, location};
  const line_map_header* header = map_for_location(set, location);
  if (header == nullptr || map_is_macro_map(header)) return {location, location};
  const ordinary_map* map = static_cast<const ordinary_map*>(header);
  const location_t d = location & low_bits(map->range_bits);
  const location_t start = location - d;
  return {start, start + (d << map->range_bits)};
}

// Pure means that no range or data is attached. Macro locations use all their bits to number
// tokens, so their low bits must not be read as a range.
bool location_is_pure(const location_maps* set, location_t location) {
  if (is_adhoc_location(location)) return false;
  const line_map_header* header = map_for_location(set, location);
  if (header == nullptr || map_is_macro_map(header)) return true;
  const ordinary_map* map = static_cast<const ordinary_map*>(header);
  return (location & low_bits(map->range_bits)) == 0;
}

// Reduces a location to its bare caret. An ad-hoc one is resolved first, as its stored caret may
// have range bits too.
location_t location_without_range_bits(const location_maps* set, location_t location) {
  location = location_locus(set, location);
  if (location < reserved_location_count) return location;
  const line_map_header* header = map_for_location(set, location);
  if (header == nullptr || map_is_macro_map(header)) return location;
  const ordinary_map* map = static_cast<const ordinary_map*>(header);
  return location & ~low_bits(map->range_bits);
}

location_t location_from_caret_and_range(location_maps* set, location_t caret, location_t start,
                                         location_t finish) {
  // Takes the outer ends of both ranges, so a finish that covers several columns is included to
  // its last one.
  const source_span range{source_range_of_location(set, start).start,
                          source_range_of_location(set, finish).finish};
  return combine_location_with_range(set, location_without_range_bits(set, caret), range, nullptr,
                                     0);
}

// Like the data and range getters below, it does not test the ad-hoc bit, so the caller must. Only
// the discriminator has an answer, 0, for other locations.
location_t adhoc_location_locus(const location_maps* set, location_t location) {
  return set->adhoc_entries[location & ~adhoc_bit].locus;
}

void* adhoc_location_data(const location_maps* set, location_t location) {
  return set->adhoc_entries[location & ~adhoc_bit].data;
}

source_span adhoc_location_range(const location_maps* set, location_t location) {
  return set->adhoc_entries[location & ~adhoc_bit].range;
}

uint32_t adhoc_location_discriminator(const location_maps* set, location_t location) {
  if (!is_adhoc_location(location)) return 0;
  return set->adhoc_entries[location & ~adhoc_bit].discriminator;
}

// Makes the table again from the array, as is needed when entries were moved or their data
// pointers changed elsewhere. Locations stay the same because they are indexes. Of two equal
// entries the later one takes the slot, and the earlier can still be read by its location.
void rebuild_adhoc_index(location_maps* set) {
  if (set->adhoc_table != nullptr) Util::open_hash_delete(set->adhoc_table);
  set->adhoc_table = Util::open_hash_create(100, adhoc_hash, adhoc_equal, nullptr);
  for (uint32_t i = 0; i < set->adhoc_used; ++i) {
    adhoc_entry* entry = &set->adhoc_entries[i];
    void** slot =
        Util::open_hash_find_slot_hashed(set->adhoc_table, entry, adhoc_hash(entry), true);
    *slot = entry;
  }
}

}  // namespace line_map
