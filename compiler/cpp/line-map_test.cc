/*
 * Pins the numbers that the line maps hand out, so a change to the encoding, the growth steps or
 * the limits shows up as a different value. Each test makes its own Maps and enters a file; where
 * columns matter it calls start_line first, because location_for_column places a column on the
 * line started last. All state lives in the one location_maps, whose counters the tests read and
 * whose fields some tests write directly to reach a limit or install a hook. Starting a line or
 * asking for a column can add a map, so the current map is fetched again through last_ordinary_map
 * after such calls.
 */
#include "compiler/cpp/line-map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/symtab.h"

namespace line_map {
namespace {

// A set with the usual default range bits and one main file.
struct Maps {
  location_maps set;
  explicit Maps(unsigned range_bits = 5) {
    init_location_maps(&set, builtin_location);
    // Set after init_location_maps has filled in the set and before the first map, because a map
    // takes its range bits when it is started.
    set.default_range_bits = range_bits;
  }
  ~Maps() { release_test_maps(&set); }
  const ordinary_map* enter(const char* file, uint32_t line = 1) {
    // The result points into the set's map array, which can move when it grows, so it should not
    // be kept across later additions.
    return add_ordinary_map(&set, LC_ENTER, 0, file, line);
  }
};

TEST(LineMaps, FirstMapLinesAndColumns) {
  Maps m;
  const ordinary_map* map = m.enter("a.c");
  // The first free value is 2, and a map starts on a multiple of 1 << range_bits: with 5 range
  // bits that is 32, leaving the low five bits free for a packed range.
  EXPECT_EQ(map->first_location, 32u);
  EXPECT_EQ(m.set.top_location, 32u);
  // Line, column hint, column: the location, the map's location bits.
  struct Case {
    uint32_t line, hint, column;
    location_t location;
    unsigned location_bits;
  };
  // A hint of 80 needs 7 column bits, and 5 range bits make 12. Column 127 is the last that fits
  // in 7 bits: 8224 + (127 << 5) = 12288. A hint of 200 needs 8 column bits, hence 13, and the new
  // map starts at the next multiple of 32, 12320.
  const Case cases[] = {
      {2, 80, 5, 4288, 12},  // 32 + (1 << 12) + (5 << 5)
      {3, 80, 0, 8224, 12},  // the same encoding, one line further
      {3, 80, 127, 12288, 12},
      {4, 200, 3, 12320 + (3 << 5), 13},  // wider: a new map at line 4, after 12288
  };
  for (const Case& c : cases) {
    const location_t line_start = start_line(&m.set, c.line, c.hint);
    const location_t location = location_for_column(&m.set, c.column);
    const ordinary_map* last = last_ordinary_map(&m.set);
    const expanded_locus x = linemap_expand_location(&m.set, last, location);
    EXPECT_EQ(x.line, static_cast<int32_t>(c.line)) << c.line;
    EXPECT_EQ(x.column, static_cast<int32_t>(c.column)) << c.line;
    EXPECT_EQ(last->location_bits, c.location_bits) << c.line;
    EXPECT_EQ(last->range_bits, 5u);
    EXPECT_EQ(location, c.location) << c.line << " from " << line_start;
  }
  EXPECT_EQ(m.set.ordinary.used, 2u);
  EXPECT_EQ(m.set.ordinary.maps[1].first_line, 4u);
  EXPECT_EQ(m.set.ordinary.maps[1].reason, LC_RENAME);
}

TEST(LineMaps, WideLinesLoseTheirColumnsUntilTheyFit) {
  Maps m;
  m.enter("a.c");
  // 5000 exceeds max_column_hint, so the line gets a single location and its columns all collapse
  // onto it.
  const location_t line = start_line(&m.set, 1, 5000);
  EXPECT_EQ(last_ordinary_map(&m.set)->location_bits, 0u);
  EXPECT_EQ(m.set.column_hint, 1u);
  EXPECT_EQ(location_for_column(&m.set, 4097), line);
  EXPECT_EQ(location_for_column(&m.set, 6000), line);
  // A column that fits starts the line again with that column + 50.
  const location_t with_column = location_for_column(&m.set, 100);
  const ordinary_map* map = last_ordinary_map(&m.set);
  EXPECT_EQ(map->location_bits, 8u + 5u);
  EXPECT_EQ(m.set.column_hint, 256u);
  const expanded_locus x = linemap_expand_location(&m.set, map, with_column);
  EXPECT_EQ(x.line, 1);
  EXPECT_EQ(x.column, 100);
}

TEST(LineMaps, ThresholdsDropRangesThenColumnsThenOverflow) {
  Maps m;
  m.enter("a.c");
  start_line(&m.set, 1, 80);
  // Writing top_location directly reaches the limit without allocating over a billion locations.
  // The next line must then start a map without range bits, leaving just the 7 column bits for a
  // hint of 80.
  m.set.top_location = packed_range_limit + 100;
  start_line(&m.set, 2, 80);
  const ordinary_map* map = last_ordinary_map(&m.set);
  EXPECT_EQ(map->range_bits, 0u);
  EXPECT_EQ(map->location_bits, 7u);
  m.set.top_location = column_limit + 100;
  const location_t line = start_line(&m.set, 3, 80);
  map = last_ordinary_map(&m.set);
  EXPECT_EQ(map->location_bits, 0u);
  EXPECT_NE(line, 0u);
  EXPECT_EQ(location_for_column(&m.set, 7), line);
  // A location above the column limit refuses packed ranges.
  EXPECT_FALSE(range_fits_in_location(&m.set, line, {line, line + 1}, nullptr, 0));
  m.set.top_location = ordinary_limit;
  // Running out yields unknown_location, and top_location is held one below the limit, so the
  // later calls fail in the same way instead of running on into the macro locations.
  EXPECT_EQ(start_line(&m.set, 4, 80), 0u);
  EXPECT_EQ(m.set.top_location, ordinary_limit - 1);
  EXPECT_EQ(m.set.top_line_location, ordinary_limit - 1);
  EXPECT_EQ(start_line(&m.set, 5, 80), 0u);
  EXPECT_EQ(start_line(&m.set, 6, 80), 0u);
  // A map started up there has location 0.
  EXPECT_EQ(add_ordinary_map(&m.set, LC_RENAME, 0, "b.c", 1)->first_location, 0u);
}

TEST(LineMaps, EnterLeaveAndFileNames) {
  Maps m;
  m.enter("main.c");
  start_line(&m.set, 1, 80);
  start_line(&m.set, 2, 80);
  const location_t include_line = start_line(&m.set, 3, 80);
  location_for_column(&m.set, 9);
  const ordinary_map* header = m.enter("h.h");
  // The includer is the start of the line holding the directive, not the later column 9 location.
  EXPECT_EQ(header->includer, include_line);
  EXPECT_EQ(m.set.depth, 2);
  start_line(&m.set, 1, 80);
  const ordinary_map* back = add_ordinary_map(&m.set, LC_LEAVE, 0, nullptr, 0);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->file_name, "main.c");
  EXPECT_EQ(back->first_line, 3u);  // the line of the directive
  EXPECT_EQ(back->includer, 0u);
  EXPECT_EQ(m.set.depth, 1);
  // Leaving the main file: no map, the depth drops.
  EXPECT_EQ(add_ordinary_map(&m.set, LC_LEAVE, 0, nullptr, 0), nullptr);
  EXPECT_EQ(m.set.depth, 0);
  // An empty name becomes "<stdin>" for a plain rename, while the verbatim reason keeps the name
  // as given.
  EXPECT_STREQ(add_ordinary_map(&m.set, LC_RENAME, 0, "", 1)->file_name, "<stdin>");
  const ordinary_map* verbatim = add_ordinary_map(&m.set, LC_RENAME_VERBATIM, 0, "", 1);
  EXPECT_STREQ(verbatim->file_name, "");
  EXPECT_EQ(verbatim->reason, LC_RENAME_VERBATIM);
}

TEST(LineMaps, PrintIncludesWritesOneDotPerEnclosingFile) {
  Maps m;
  m.set.print_includes = true;
  testing::internal::CaptureStderr();
  m.enter("main.c");
  start_line(&m.set, 1, 80);
  m.enter("a.h");
  start_line(&m.set, 1, 80);
  m.enter("b.h");
  // The number of dots is the depth less one: none for the main file, two for b.h at depth 3. The
  // space is written even when there are no dots.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), " main.c\n. a.h\n.. b.h\n");
}

TEST(LineMaps, LookupAgreesWithALinearSearch) {
  Maps m;
  m.enter("a.c");
  for (uint32_t line = 1; line < 3000; ++line) {
    // Every seventh line asks for a much wider hint than its neighbours, which forces changes of
    // location bits and so many maps. The columns used stay below 50, within the narrow hint of
    // 60.
    start_line(&m.set, line, line % 7 == 0 ? 300 + line : 60);
    location_for_column(&m.set, line % 50);
  }
  ASSERT_GT(m.set.ordinary.used, 100u);
  const uint32_t used = m.set.ordinary.used;
  uint32_t seed = 12345;
  for (int i = 0; i < 5000; ++i) {
    // Unsigned arithmetic wraps, so the sequence is the same on each run and a failure can be
    // repeated.
    seed = seed * 1103515245 + 12345;
    // The remainder runs from 0 to top_location - 32, so the probes cover 32 up to and including
    // top_location, and none falls below the first map.
    const location_t location = 32 + seed % (m.set.top_location - 31);
    uint32_t expected = 0;
    // The expected map is the last one starting at or below the location; if several share a
    // start, the latest wins.
    while (expected + 1 < used && m.set.ordinary.maps[expected + 1].first_location <= location)
      ++expected;
    EXPECT_EQ(ordinary_map_for_location(&m.set, location), &m.set.ordinary.maps[expected]);
  }
  EXPECT_EQ(ordinary_map_for_location(&m.set, 1), nullptr);
  EXPECT_EQ(ordinary_map_for_location(&m.set, 0), nullptr);
}

TEST(LineMaps, RangesPackAdHocEntriesAreShared) {
  Maps m;
  m.enter("a.c");
  start_line(&m.set, 1, 80);
  const location_t caret = location_for_column(&m.set, 3);
  const location_t finish = location_for_column(&m.set, 7);
  // A bare caret is itself and counts nowhere.
  EXPECT_EQ(combine_location_with_range(&m.set, caret, {caret, caret}, nullptr, 0), caret);
  EXPECT_EQ(m.set.packed_count, 0u);
  EXPECT_EQ(m.set.unpacked_count, 0u);
  // Four columns further packs as 4 in the low bits.
  const location_t packed = combine_location_with_range(&m.set, caret, {caret, finish}, nullptr, 0);
  // The low bits count columns, not locations: 7 - 3 = 4. Unpacking shifts the count back, so the
  // finish is caret + (4 << 5).
  EXPECT_EQ(packed, caret | 4);
  EXPECT_EQ(m.set.packed_count, 1u);
  EXPECT_FALSE(location_is_pure(&m.set, packed));
  EXPECT_TRUE(location_is_pure(&m.set, caret));
  EXPECT_EQ(location_without_range_bits(&m.set, packed), caret);
  const source_span span = source_range_of_location(&m.set, packed);
  EXPECT_EQ(span.start, caret);
  EXPECT_EQ(span.finish, finish);
  // A range that starts elsewhere needs the ad-hoc table.
  const location_t before = location_for_column(&m.set, 1);
  const location_t adhoc = combine_location_with_range(&m.set, caret, {before, finish}, nullptr, 0);
  EXPECT_EQ(adhoc, adhoc_bit);
  EXPECT_EQ(m.set.unpacked_count, 1u);
  // An equal request finds the existing entry and leaves unpacked_count alone, which is why the
  // count is only 2 after the next distinct entry.
  EXPECT_EQ(combine_location_with_range(&m.set, caret, {before, finish}, nullptr, 0), adhoc);
  EXPECT_EQ(adhoc_location_locus(&m.set, adhoc), caret);
  EXPECT_EQ(adhoc_location_range(&m.set, adhoc).start, before);
  EXPECT_EQ(adhoc_location_discriminator(&m.set, caret), 0u);
  int data = 0;
  // The locus passed here is itself ad-hoc; it is replaced by its own locus, so entries never nest
  // and the stored locus is the caret.
  const location_t with_data = combine_location_with_range(&m.set, adhoc, {caret, caret}, &data, 7);
  EXPECT_EQ(with_data, adhoc_bit | 1);
  EXPECT_EQ(adhoc_location_locus(&m.set, with_data), caret);
  EXPECT_EQ(adhoc_location_data(&m.set, with_data), &data);
  EXPECT_EQ(adhoc_location_discriminator(&m.set, with_data), 7u);
  EXPECT_EQ(m.set.unpacked_count, 2u);
  EXPECT_EQ(combine_location_with_range(&m.set, 0, {0, 0}, nullptr, 0), 0u);
  // From caret and range: the ranges of both ends.
  EXPECT_EQ(location_from_caret_and_range(&m.set, caret, caret, packed), packed);
}

TEST(LineMaps, AdHocTableMovesWithItsArray) {
  Maps m;
  m.enter("a.c");
  start_line(&m.set, 1, 80);
  const location_t caret = location_for_column(&m.set, 3);
  std::vector<location_t> made;
  // The discriminators start at 1 because a bare caret with discriminator 0 and no data would come
  // back unchanged and make no entry.
  for (uint32_t i = 0; i < 1000; ++i)
    made.push_back(combine_location_with_range(&m.set, caret, {caret, caret}, nullptr, i + 1));
  EXPECT_EQ(m.set.adhoc_allocated, 1024u);
  for (uint32_t i = 0; i < 1000; ++i) {
    EXPECT_EQ(made[i], adhoc_bit | i);
    // Looking up entries made before the array grew shows that the index still finds them after
    // the move, with no duplicates added.
    EXPECT_EQ(combine_location_with_range(&m.set, caret, {caret, caret}, nullptr, i + 1), made[i]);
  }
  rebuild_adhoc_index(&m.set);
  EXPECT_EQ(combine_location_with_range(&m.set, caret, {caret, caret}, nullptr, 500), made[499]);
  EXPECT_EQ(m.set.adhoc_used, 1000u);
}

TEST(LineMaps, MacroMapsFromTheTop) {
  Maps m;
  m.enter("a.c");
  start_line(&m.set, 1, 80);
  EXPECT_FALSE(tracks_macro_locations(&m.set));
  const location_t point = location_for_column(&m.set, 4);
  const macro_map* first = add_macro_map(&m.set, nullptr, point, 3);
  ASSERT_NE(first, nullptr);
  // The first map covers the top three values, and the next one lies directly below it, from
  // 0x80000000 - 13 to 0x80000000 - 4. Starts therefore fall as the map index rises, the reverse
  // of ordinary maps.
  EXPECT_EQ(first->first_location, 0x80000000u - 3);
  const macro_map* second = add_macro_map(&m.set, nullptr, point, 10);
  EXPECT_EQ(second->first_location, 0x80000000u - 13);
  EXPECT_TRUE(tracks_macro_locations(&m.set));
  // Token 2 of the second map is its first location plus 2: -13 + 2 = -11.
  EXPECT_EQ(set_macro_token_locations(&m.set, second, 2, point, point), 0x80000000u - 11);
  EXPECT_EQ(macro_map_index_for_location(&m.set, 0x80000000u - 1), 0u);
  EXPECT_EQ(macro_map_index_for_location(&m.set, 0x80000000u - 13), 1u);
  EXPECT_EQ(macro_map_index_for_location(&m.set, 0x80000000u - 2), 0u);
  EXPECT_TRUE(map_is_macro_map(map_for_location(&m.set, 0x80000000u - 5)));
  EXPECT_FALSE(map_is_macro_map(map_for_location(&m.set, point)));
  EXPECT_EQ(location_without_range_bits(&m.set, 0x80000000u - 5), 0x80000000u - 5);
  EXPECT_TRUE(location_is_pure(&m.set, 0x80000000u - 5));
  // A block that would reach below the ordinary limit is refused.
  EXPECT_EQ(add_macro_map(&m.set, nullptr, point, 0x10000000u), nullptr);
  // The boundary case: 0x80000000 - 13 - (0x10000000 - 12) is 0x6fffffff, just one below
  // ordinary_limit. A refused request adds no map.
  EXPECT_EQ(add_macro_map(&m.set, nullptr, point, 0x10000000u - 12), nullptr);
  EXPECT_EQ(m.set.macro.used, 2u);
}

TEST(LineMaps, MapArraysGrowThroughTheHooks) {
  Maps m;
  static size_t rounded;
  // The hook is a plain function pointer, so the lambda cannot capture; the static variable
  // carries the requested size out. It must be installed before the first map, whose addition
  // makes the first allocation.
  m.set.round_alloc_size = [](size_t size) {
    rounded = size;
    return size + 100;
  };
  m.enter("a.c");
  EXPECT_EQ(rounded, 256 * sizeof(ordinary_map));
  // Whatever extra the hook grants becomes capacity, rounded down to whole maps. If a map takes 24
  // bytes, 6144 + 100 bytes hold 260 maps, and the next request is for 2 x 261.
  EXPECT_EQ(m.set.ordinary.allocated, (256 * sizeof(ordinary_map) + 100) / sizeof(ordinary_map));
  while (m.set.ordinary.used < m.set.ordinary.allocated)
    add_ordinary_map(&m.set, LC_RENAME, 0, "a.c", 1);
  const uint32_t before = m.set.ordinary.allocated;
  add_ordinary_map(&m.set, LC_RENAME, 0, "a.c", 1);
  EXPECT_EQ(rounded, 2 * (before + 1) * sizeof(ordinary_map));
  // The slot just past the last used map reads as zero, so the newly grown part of the array is
  // cleared.
  EXPECT_EQ(m.set.ordinary.maps[m.set.ordinary.used].first_location, 0u);
}

}  // namespace
}  // namespace line_map
