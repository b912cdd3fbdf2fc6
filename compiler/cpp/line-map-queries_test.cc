/*
 * Exercises the queries that turn a location back into file, line, column, macro or include
 * information. Most of the work is done by a shared scene, which each test builds afresh: it fills
 * a location set with an ordinary file and two macro expansions, and keeps the locations and maps
 * that the expectations compare with. Tests needing a second file add the system header
 * afterwards, because from then on it is the last ordinary map and the helper that makes locations
 * by line and column would place them there. The exact numbers expected in the dumps follow from
 * the order in which the scene is built.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/symtab.h"

namespace line_map {
namespace {

// main.c, lines 1 to 6 with columns; a system header sys.h entered from
// line 6; macro M (defined on line 1 of main.c) expanded at 4:5 into three
// tokens, and macro F whose token 0 comes from an argument on line 4.
struct Scene {
  location_maps set;
  symtab::ident_node m_node{}, f_node{};
  location_t def[3];     // M's definition tokens, 1:11, 1:13, 1:15
  location_t parameter;  // F's parameter, 2:20
  location_t argument;   // 4:12
  location_t point;      // 4:5
  location_t line2;      // 2:3
  location_t m_tokens[3];
  location_t f_token;
  const macro_map* m_map;
  const macro_map* f_map;

  // Always works in the newest ordinary map, so it makes locations in main.c only until the header
  // is entered. With 7 column bits and 5 range bits, 4:5 becomes 32 + 3 * 4096 + 5 * 32 = 12480.
  static location_t at(location_maps* set, uint32_t line, uint32_t column) {
    return location_for_line_and_column(set, last_ordinary_map(set), line, column);
  }

  Scene() {
    init_location_maps(&set, builtin_location);
    // Must be set before the first map is added, because that map's start is rounded up to a
    // multiple of 32 and its lines take their range bits from here.
    set.default_range_bits = 5;
    m_node.spelling = reinterpret_cast<const unsigned char*>("M");
    f_node.spelling = reinterpret_cast<const unsigned char*>("F");
    add_ordinary_map(&set, LC_ENTER, 0, "main.c", 1);
    for (uint32_t line = 1; line <= 6; ++line) {
      start_line(&set, line, 80);
      location_for_column(&set, 40);
    }
    for (int i = 0; i < 3; ++i) def[i] = at(&set, 1, 11 + 2 * i);
    parameter = at(&set, 2, 20);
    argument = at(&set, 4, 12);
    point = at(&set, 4, 5);
    line2 = at(&set, 2, 3);
    // The maps' addresses may be kept because the first allocation has room for 256 maps and no
    // test comes near that. A growth of the array would move them.
    m_map = add_macro_map(&set, &m_node, point, 3);
    for (uint32_t i = 0; i < 3; ++i)
      m_tokens[i] = set_macro_token_locations(&set, m_map, i, def[i], def[i]);
    f_map = add_macro_map(&set, &f_node, at(&set, 4, 9), 1);
    f_token = set_macro_token_locations(&set, f_map, 0, argument, parameter);
  }
  ~Scene() { release_test_maps(&set); }
  // The new map starts at 21824, which is 21793 rounded up to a multiple of 32, and column 10
  // leaves the top location at 21824 + 320 = 22144. Tests read that top as a location inside the
  // header.
  void enter_system_header() {
    add_ordinary_map(&set, LC_ENTER, 1, "sys.h", 1);
    start_line(&set, 1, 80);
    location_for_column(&set, 10);
  }
};

// Runs a writer that expects a FILE* against a memory stream and returns the text, with pointer
// values replaced so that it can be compared literally.
template <typename F>
std::string captured(F write) {
  char* buffer = nullptr;
  size_t length = 0;
  FILE* stream = open_memstream(&buffer, &length);
  write(stream);
  // The close flushes the stream and settles buffer and length, so the string may only be built
  // after it. The buffer then belongs to the caller and is released with free.
  std::fclose(stream);
  std::string text(buffer, length);
  std::free(buffer);
  return std::regex_replace(text, std::regex("0x[0-9a-f]+|\\(nil\\)"), "ADDR");
}

TEST(LocationQueries, ResolutionKinds) {
  Scene s;
  for (resolution_kind kind : {RESOLVE_TO_EXPANSION, RESOLVE_TO_SPELLING, RESOLVE_TO_DEFINITION}) {
    // Starts as a real map so that the check for null shows the query clears it, rather than
    // leaving it untouched.
    const ordinary_map* map = s.set.ordinary.maps;
    EXPECT_EQ(linemap_resolve_location(&s.set, builtin_location, kind, &map), builtin_location);
    EXPECT_EQ(map, nullptr);
  }
  const ordinary_map* map = nullptr;
  EXPECT_EQ(linemap_resolve_location(&s.set, s.m_tokens[1], RESOLVE_TO_EXPANSION, &map), s.point);
  EXPECT_EQ(map, &s.set.ordinary.maps[0]);
  EXPECT_EQ(linemap_resolve_location(&s.set, s.m_tokens[1], RESOLVE_TO_SPELLING, nullptr),
            s.def[1]);
  // An argument token is where the two kinds differ: it was spelled at 4:12 in the call, but
  // stands for the parameter at 2:20 in the definition. For M's tokens both entries are the same.
  EXPECT_EQ(linemap_resolve_location(&s.set, s.f_token, RESOLVE_TO_SPELLING, nullptr), s.argument);
  EXPECT_EQ(linemap_resolve_location(&s.set, s.f_token, RESOLVE_TO_DEFINITION, nullptr),
            s.parameter);
  // True for a token whose text comes from the macro's own body. An argument's token is not such a
  // token, and neither is a location outside every expansion.
  EXPECT_TRUE(macro_token_from_definition(&s.set, s.m_tokens[0]));
  EXPECT_FALSE(macro_token_from_definition(&s.set, s.f_token));
  EXPECT_FALSE(macro_token_from_definition(&s.set, s.point));
  EXPECT_EQ(macro_map_token_location(&s.set, s.m_map, s.m_tokens[2]), s.def[2]);
  EXPECT_STREQ(macro_map_macro_name(s.f_map), "F");
  EXPECT_TRUE(location_is_from_macro(&s.set, s.f_token));
  EXPECT_FALSE(location_is_from_macro(&s.set, s.point));
  EXPECT_EQ(expansion_point_line(&s.set, s.m_tokens[2]), 4);
  EXPECT_STREQ(expansion_point_file(&s.set, s.m_tokens[2]), "main.c");
  EXPECT_EQ(expansion_point_line(&s.set, builtin_location), 0);
  EXPECT_EQ(expansion_point_file(&s.set, unknown_location), nullptr);
  // The map is both input and output: it starts as the map of the token and ends as the map of the
  // location returned, here main.c's.
  const line_map_header* step = s.m_map;
  EXPECT_EQ(step_out_of_macro(&s.set, s.m_tokens[0], &step), s.point);
  EXPECT_EQ(step, &s.set.ordinary.maps[0]);
}

TEST(LocationQueries, Ordering) {
  // A positive result means that the first location comes before the second, so swapping the
  // arguments swaps the sign.
  Scene s;
  // Tokens of one expansion in their order, though both expand to 4:5.
  EXPECT_GT(linemap_compare_locations(&s.set, s.m_tokens[0], s.m_tokens[2]), 0);
  EXPECT_LT(linemap_compare_locations(&s.set, s.m_tokens[2], s.m_tokens[0]), 0);
  EXPECT_EQ(linemap_compare_locations(&s.set, s.m_tokens[1], s.m_tokens[1]), 0);
  EXPECT_GT(linemap_compare_locations(&s.set, s.line2, s.point), 0);
  // A macro token compared with an ordinary location takes part by its expansion point, so 2:3
  // comes before the 4:5 of M.
  EXPECT_GT(linemap_compare_locations(&s.set, s.line2, s.m_tokens[0]), 0);
  EXPECT_LT(linemap_compare_locations(&s.set, s.f_token, s.line2), 0);
  // Two expansions at different points: by their points.
  EXPECT_GT(linemap_compare_locations(&s.set, s.m_tokens[2], s.f_token), 0);
  location_t a = s.m_tokens[0], b = s.m_tokens[2];
  EXPECT_EQ(first_common_macro_map(&s.set, &a, &b), s.m_map);
  // Both locations are passed by address and may have been changed by the call above, so they are
  // set again.
  a = s.m_tokens[0];
  b = s.f_token;
  EXPECT_EQ(first_common_macro_map(&s.set, &a, &b), nullptr);
}

TEST(LocationQueries, ColumnOffsets) {
  Scene s;
  // Column 3 plus 4 gives 7 on the same line. The refusals below return the location unchanged,
  // and so does a macro token, which has no columns of its own to move along.
  const location_t moved = location_with_column_offset(&s.set, s.line2, 4);
  const expanded_locus x = expand_location_1(&s.set, moved, false, ASPECT_CARET);
  EXPECT_EQ(x.line, 2);
  EXPECT_EQ(x.column, 7);
  EXPECT_EQ(location_with_column_offset(&s.set, s.line2, 0), s.line2);
  EXPECT_EQ(location_with_column_offset(&s.set, s.m_tokens[0], 3), s.m_tokens[0]);
  EXPECT_EQ(location_with_column_offset(&s.set, s.line2, 200), s.line2);  // past 127
  // At the end of the file's last line, into the next file's map: refused.
  const location_t end = Scene::at(&s.set, 6, 40);
  // Entered after the end location was made, since the helper would otherwise use the header's
  // map.
  s.enter_system_header();
  EXPECT_EQ(location_with_column_offset(&s.set, end, 5000), end);
}

TEST(LocationQueries, SystemHeadersAndBuiltinTokens) {
  Scene s;
  EXPECT_EQ(location_is_in_system_header(&s.set, s.m_tokens[0]), 0u);
  s.enter_system_header();
  const location_t in_header = s.set.top_location;
  EXPECT_EQ(location_is_in_system_header(&s.set, in_header), 1u);
  // A built-in macro's token (spelled at 1) follows its expansion point.
  const macro_map* builtin_in_header = add_macro_map(&s.set, nullptr, in_header, 1);
  const location_t t1 = set_macro_token_locations(&s.set, builtin_in_header, 0, 1, 1);
  const macro_map* builtin_in_main = add_macro_map(&s.set, nullptr, s.point, 1);
  const location_t t2 = set_macro_token_locations(&s.set, builtin_in_main, 0, 1, 1);
  EXPECT_EQ(location_is_in_system_header(&s.set, t1), 1u);
  EXPECT_EQ(location_is_in_system_header(&s.set, t2), 0u);
  EXPECT_EQ(location_is_in_system_header(&s.set, builtin_location), 0u);
  // A macro of the system header expanded in main.c: its tokens resolve
  // past the header to the expansion point.
  const macro_map* from_header = add_macro_map(&s.set, nullptr, s.point, 1);
  const location_t t3 = set_macro_token_locations(&s.set, from_header, 0, in_header, in_header);
  const line_map_header* map = nullptr;
  EXPECT_EQ(resolve_to_non_system_location(&s.set, t3, &map), s.point);
  EXPECT_EQ(map, &s.set.ordinary.maps[0]);
  // A token spelled outside system headers needs no stepping out and comes back as it is, still a
  // macro location.
  EXPECT_EQ(resolve_to_non_system_location(&s.set, s.m_tokens[1], nullptr), s.m_tokens[1]);
  // The spelling is asked for, yet the answer is 4:5 of main.c: a spelling in a system header is
  // passed over in favour of the expansion point.
  const expanded_locus x = expand_location_1(&s.set, t3, false, ASPECT_CARET);
  EXPECT_STREQ(x.file, "main.c");
  EXPECT_EQ(x.line, 4);
  EXPECT_EQ(x.column, 5);
  EXPECT_FALSE(x.in_system_header);
}

TEST(LocationQueries, ExpansionAspects) {
  Scene s;
  const expanded_locus builtin = expand_location_1(&s.set, builtin_location, false, ASPECT_CARET);
  EXPECT_STREQ(builtin.file, "<built-in>");
  EXPECT_EQ(builtin.line, 0);
  EXPECT_EQ(builtin.column, 0);
  EXPECT_EQ(expand_location_1(&s.set, unknown_location, true, ASPECT_CARET).file, nullptr);
  // A packed range: the caret is its start.
  const location_t start = Scene::at(&s.set, 3, 4);
  const location_t finish = Scene::at(&s.set, 3, 12);
  // Start 8352 and finish 8608 are 256 apart, which is 8 columns of 32, below the 32 that the
  // range bits can count. The result is 8352 | 8 = 8360, with no ad-hoc entry.
  const location_t packed = combine_location_with_range(&s.set, start, {start, finish}, nullptr, 0);
  ASSERT_FALSE(is_adhoc_location(packed));
  struct Case {
    int aspect;
    int column;
  } cases[] = {{ASPECT_CARET, 4}, {ASPECT_START, 4}, {ASPECT_FINISH, 12}};
  for (const Case& c : cases) {
    const expanded_locus x = expand_location_with_aspect(&s.set, packed, c.aspect);
    EXPECT_EQ(x.column, c.column) << c.aspect;
    EXPECT_EQ(x.line, 3);
  }
  // An ad-hoc location is expanded at its caret, with its data, whatever
  // the aspect: its range stays in the table.
  int data = 0;
  const location_t caret = Scene::at(&s.set, 3, 8);
  // Goes to the ad-hoc table for two reasons: it carries data, and its caret at column 8 is not
  // the start of its range.
  const location_t adhoc = combine_location_with_range(&s.set, caret, {start, finish}, &data, 0);
  for (int aspect : {ASPECT_CARET, ASPECT_START, ASPECT_FINISH}) {
    const expanded_locus x = expand_location_with_aspect(&s.set, adhoc, aspect);
    EXPECT_EQ(x.column, 8);
    EXPECT_EQ(x.data, &data);
  }
  // At the expansion point or the spelling.
  EXPECT_EQ(expand_location_1(&s.set, s.m_tokens[1], true, ASPECT_CARET).column, 5);
  EXPECT_EQ(expand_location_1(&s.set, s.m_tokens[1], false, ASPECT_CARET).column, 13);
}

TEST(LocationQueries, FilesModulesAndRestoredMaps) {
  Scene s;
  location_t last = 0;
  EXPECT_TRUE(last_location_of_file(&s.set, "main.c", &last));
  // While main.c is the newest map, its end is simply the top location. Once another map follows,
  // the end is the location before that map's start, 21823, which includes the few skipped by
  // rounding and so may exceed the old top.
  EXPECT_EQ(last, s.set.top_location);
  EXPECT_FALSE(last_location_of_file(&s.set, "other.c", &last));
  const location_t main_end = s.set.top_location;
  s.enter_system_header();
  EXPECT_TRUE(last_location_of_file(&s.set, "main.c", &last));
  EXPECT_EQ(last, s.set.ordinary.maps[1].first_location - 1);
  EXPECT_GE(last, main_end);
  testing::internal::CaptureStderr();
  // Only the header is reported. The main file is also still open, but is not counted as left
  // unclosed.
  report_unclosed_files(&s.set);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "line-map: file \"sys.h\" entered but not left\n");
  const location_t restored = restore_ordinary_map(&s.set, 1);
  const ordinary_map* map = last_ordinary_map(&s.set);
  EXPECT_EQ(restored, map->first_location);
  EXPECT_STREQ(map->file_name, "main.c");
  EXPECT_EQ(map->first_line, 6u);
  EXPECT_EQ(map->reason, LC_RENAME_VERBATIM);
  const location_t module = add_module_map(&s.set, s.point, "mod");
  map = last_ordinary_map(&s.set);
  EXPECT_EQ(map->reason, LC_MODULE);
  EXPECT_EQ(map->includer, s.point);
  EXPECT_EQ(module, map->first_location);
  // Changes the map in place, so the pointer fetched above sees the new includer.
  set_map_includer(&s.set, module, s.line2);
  EXPECT_EQ(map->includer, s.line2);
}

TEST(LocationQueries, Dumps) {
  Scene s;
  s.enter_system_header();
  // The limits are 5 ordinary maps and 1 macro map, so both files are listed but only M of the two
  // macros, while the totals still count everything.
  const std::string maps = captured([&](FILE* out) { dump_line_maps(&s.set, out, 5, 1); });
  EXPECT_EQ(maps,
            "# of ordinary maps:  2\n"
            "# of macro maps:     2\n"
            "Include stack depth: 2\n"
            "Highest location:    22144\n"
            "\nOrdinary line maps\n"
            "Map #0 [ADDR] - LOC: 32 - REASON: LC_ENTER - SYSP: no\n"
            "File: main.c:1\n"
            "Included from: [-1] None\n"
            "\n"
            "Map #1 [ADDR] - LOC: 21824 - REASON: LC_ENTER - SYSP: yes\n"
            "File: sys.h:1\n"
            "Included from: [0] main.c\n"
            "\n"
            "\n"
            "\nMacro line maps\n"
            "Map #0 [ADDR] - LOC: 2147483645 - REASON: LC_ENTER_MACRO - SYSP: no\n"
            "Macro: M (3 tokens)\n"
            "\n"
            "\n");
  EXPECT_EQ(captured([&](FILE* out) { print_location_record(&s.set, s.line2, out); }),
            "{P:main.c;F:<NULL>;L:2;C:3;S:0;M:ADDR;E:0,LOC:4224,R:4224}");
  // The record shows the parameter's position in the definition, 2:20, not the argument's: R is 32
  // + 4096 + 20 * 32 = 4768, while LOC is the token's own location.
  EXPECT_EQ(captured([&](FILE* out) { print_location_record(&s.set, s.f_token, out); }),
            "{P:main.c;F:N/A;L:2;C:20;S:0;M:ADDR;E:1,LOC:2147483644,R:4768}");
  EXPECT_EQ(captured([&](FILE* out) { print_location_record(&s.set, 0, out); }), "");
  // Its token resolves to the reserved location 1, which lies in no file, so the record has empty
  // names and -1 for each number.
  const macro_map* builtin_macro = add_macro_map(&s.set, nullptr, s.point, 1);
  const location_t t = set_macro_token_locations(&s.set, builtin_macro, 0, 1, 1);
  EXPECT_EQ(captured([&](FILE* out) { print_location_record(&s.set, t, out); }),
            "{P:;F:;L:-1;C:-1;S:-1;M:ADDR;E:-1,LOC:2147483643,R:1}");
}

TEST(LocationQueries, MemoryUsage) {
  Scene s;
  int data;
  // The data pointer forces an ad-hoc entry, the first one in the set, and with it the first block
  // of 128 entries.
  combine_location_with_range(&s.set, s.line2, {s.line2, s.point}, &data, 0);
  const line_maps_memory usage = line_maps_memory_usage(&s.set);
  // An empty array starts with 2 * 128 maps. Only one of them is used, since six lines share
  // main.c's map.
  EXPECT_EQ(usage.ordinary_maps_allocated, 256u);
  EXPECT_EQ(usage.ordinary_maps_used, 1u);
  EXPECT_EQ(usage.ordinary_maps_allocated_bytes, 256 * sizeof(ordinary_map));
  EXPECT_EQ(usage.ordinary_maps_used_bytes, sizeof(ordinary_map));
  EXPECT_EQ(usage.macro_maps_used, 2u);
  EXPECT_EQ(usage.macro_maps_allocated_bytes, 256 * sizeof(macro_map));
  EXPECT_EQ(usage.macro_maps_used_bytes, 2 * sizeof(macro_map));
  EXPECT_EQ(usage.token_location_bytes, 4u * 2 * 4);         // four tokens, two entries each
  EXPECT_EQ(usage.duplicated_token_location_bytes, 3u * 4);  // M's three
  EXPECT_EQ(usage.adhoc_bytes, 128 * sizeof(adhoc_entry));
  EXPECT_EQ(usage.adhoc_used, 1u);
}

}  // namespace
}  // namespace line_map
