/*
 * Checks how a multi-range location stores ranges, joins neighbouring hints and refuses edits it
 * cannot express. Each test builds a Maps fixture and makes its locations from line and column
 * numbers, then reads the results back through the public accessors. The loops add enough entries
 * to leave the inline arrays and force the heap arrays to grow. Hints are owned by the location
 * under test, except for one that the last test creates and frees by hand.
 */
#include "compiler/cpp/multi-range-location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "compiler/cpp/line-map_test_support.h"

namespace line_map {
namespace {

struct Maps {
  location_maps set;
  Maps() {
    init_location_maps(&set, builtin_location);
    set.default_range_bits = 5;
    add_ordinary_map(&set, LC_ENTER, 0, "a.c", 1);
    start_line(&set, 3, 80);
  }
  ~Maps() { release_test_maps(&set); }
  location_t at(uint32_t line, uint32_t column) {
    return location_for_line_and_column(&set, last_ordinary_map(&set), line, column);
  }
};

class Caption : public range_caption {
 public:
  // Hands out a string literal; the cast is tolerable because receiver_frees is false, and the
  // text must not be written to.
  caption_text text_for_range(int) const override { return {const_cast<char*>("c"), false}; }
};

// Builds the string from the stored length and not from the terminator, so a wrong length shows up
// in the comparison.
std::string text_of(const fixit_item* item) { return std::string(item->text, item->length); }

TEST(MultiRangeLocation, Ranges) {
  Maps m;
  Caption caption;
  multi_range_location where(&m.set, m.at(2, 4), &caption);
  EXPECT_EQ(where.range_count(), 1);
  EXPECT_EQ(where.range_at(0).display_kind, SHOW_RANGE_WITH_CARET);
  EXPECT_EQ(where.range_at(0).caption, &caption);
  // Together with the primary this makes 40 ranges: 3 inline and 37 on the heap, which outgrows
  // capacities 16 and 32.
  for (uint32_t i = 1; i < 40; ++i)
    where.add_location_range(m.at(1, i), SHOW_RANGE_WITHOUT_CARET, nullptr);
  EXPECT_EQ(where.range_count(), 40);
  for (uint32_t i = 1; i < 40; ++i) EXPECT_EQ(where.range_location_at(i), m.at(1, i));
  // This call fills the cache with column 4, so the 9 read next shows that setting the override
  // discards it.
  EXPECT_EQ(where.expanded_range_location(0).column, 4);
  where.set_column_override(9);
  EXPECT_EQ(where.expanded_range_location(0).column, 9);
  // Range 3 was added at column 3 and keeps it, as the override concerns range 0 alone.
  EXPECT_EQ(where.expanded_range_location(3).column, 3);
  // Replacing keeps the caption; replacing range 0 expands it again.
  where.set_location_range(0, m.at(3, 2), SHOW_LINES_WITHOUT_RANGE);
  EXPECT_EQ(where.range_at(0).caption, &caption);
  EXPECT_EQ(where.range_at(0).display_kind, SHOW_LINES_WITHOUT_RANGE);
  const expanded_locus x = where.expanded_range_location(0);
  EXPECT_EQ(x.line, 3);
  EXPECT_EQ(x.column, 9);  // the override stays
  where.set_location_range(40, m.at(3, 3), SHOW_RANGE_WITHOUT_CARET);
  // Index 40 was equal to the count, so the call appended instead of replacing.
  EXPECT_EQ(where.range_count(), 41);
  EXPECT_EQ(where.range_at(40).caption, nullptr);
}

TEST(MultiRangeLocation, InsertionsAtOnePointJoin) {
  Maps m;
  multi_range_location where(&m.set, m.at(2, 5));
  where.fixit_insert_before_caret("a");
  where.fixit_insert_before_location(m.at(2, 5), "b");
  // Both insertions start and end at column 5, where the first one ends, so the second extends it.
  ASSERT_EQ(where.fixit_count(), 1);
  EXPECT_EQ(text_of(where.last_fixit()), "ab");
  // A hint that ends with a newline is never extended.
  multi_range_location lines(&m.set, m.at(2, 1));
  lines.fixit_insert_before_caret("x;\n");
  lines.fixit_insert_before_caret("y;\n");
  EXPECT_EQ(lines.fixit_count(), 2);
  EXPECT_FALSE(lines.seen_impossible_fixit());
  // Thirty more hints make 32, of which 30 are on the heap, past the first capacity of 16.
  for (int i = 0; i < 30; ++i) lines.fixit_insert_before_location(m.at(1, 1), "z\n");
  EXPECT_EQ(lines.fixit_count(), 32);
  EXPECT_EQ(text_of(lines.fixit_at(31)), "z\n");
}

TEST(MultiRangeLocation, AcceptanceRules) {
  Maps m;
  // The edits are lambdas without captures, which convert to plain function pointers; each
  // receives the maps it needs as an argument.
  struct Case {
    const char* what;
    void (*edit)(multi_range_location&, Maps&);
    bool accepted;
  } cases[] = {
      {"newline insertion at column 1",
       [](multi_range_location& w, Maps& m) { w.fixit_insert_before_location(m.at(2, 1), "x\n"); },
       true},
      {"newline insertion at column 2",
       [](multi_range_location& w, Maps& m) { w.fixit_insert_before_location(m.at(2, 2), "x\n"); },
       false},
      {"newline inside the text",
       [](multi_range_location& w, Maps& m) { w.fixit_insert_before_location(m.at(2, 1), "x\ny"); },
       false},
      {"replacement with a newline",
       [](multi_range_location& w, Maps& m) {
         // The span includes its finish, so this replaces one character, from column 1 up to 2. It
         // is therefore no insertion, and the newline is refused even at column 1.
         w.fixit_replace_span({m.at(2, 1), m.at(2, 1)}, "\n");
       },
       false},
      {"column 0",
       [](multi_range_location& w, Maps& m) { w.fixit_insert_before_location(m.at(2, 0), "x"); },
       false},
      {"across lines",
       [](multi_range_location& w, Maps& m) { w.add_fixit_edit(m.at(1, 3), m.at(2, 3), "x"); },
       false},
      {"backwards",
       [](multi_range_location& w, Maps& m) { w.add_fixit_edit(m.at(1, 5), m.at(1, 3), "x"); },
       false},
      {"a finish that cannot move (column 127 of 7 column bits)",
       [](multi_range_location& w, Maps& m) { w.fixit_replace_location(m.at(1, 127), "x"); },
       false},
      {"after the last column",
       [](multi_range_location& w, Maps& m) { w.fixit_insert_after_location(m.at(1, 127), "x"); },
       false},
      {"after a location",
       [](multi_range_location& w, Maps& m) { w.fixit_insert_after_location(m.at(1, 7), ";"); },
       true},
      {"a macro location",
       [](multi_range_location& w, Maps& m) {
         const macro_map* map = add_macro_map(&m.set, nullptr, m.at(1, 2), 2);
         w.fixit_insert_before_location(map->first_location, "x");
       },
       false},
  };
  for (const Case& c : cases) {
    multi_range_location where(&m.set, m.at(2, 5));
    where.fixit_insert_before_caret("kept?");
    c.edit(where, m);
    EXPECT_EQ(!where.seen_impossible_fixit(), c.accepted) << c.what;
    EXPECT_EQ(where.fixit_count(), c.accepted ? 2 : 0) << c.what;
    // Once refused, every later edit is ignored.
    where.fixit_insert_before_location(m.at(3, 4), "later");
    EXPECT_EQ(where.fixit_count(), c.accepted ? 3 : 0) << c.what;
  }
}

TEST(MultiRangeLocation, ReplacementsAndRemovals) {
  Maps m;
  // The range covers columns 3 to 6 with its caret at 3, so the replacement has to end at column
  // 7.
  const location_t start = m.at(2, 3);
  const location_t range =
      combine_location_with_range(&m.set, start, {start, m.at(2, 6)}, nullptr, 0);
  multi_range_location where(&m.set, range);
  where.fixit_replace_caret("name");
  ASSERT_EQ(where.fixit_count(), 1);
  const fixit_item* item = where.last_fixit();
  EXPECT_EQ(item->start, start);
  EXPECT_EQ(item->next_location, m.at(2, 7));
  EXPECT_EQ(text_of(item), "name");
  where.fixit_remove_location(m.at(3, 1));
  EXPECT_EQ(where.fixit_count(), 2);
  // A removal is stored as an edit with empty text, here over the single character at column 1.
  EXPECT_EQ(where.last_fixit()->length, 0u);
  EXPECT_FALSE(fixit_ends_with_newline(where.last_fixit()));
  EXPECT_EQ(where.last_fixit()->next_location, m.at(3, 2));
  const char* file = last_ordinary_map(&m.set)->file_name;
  // The item was allocated separately, so it survived the second push. It must be read before the
  // refusal below, which frees it.
  EXPECT_TRUE(fixit_affects_line(item, &m.set, file, 2));
  EXPECT_FALSE(fixit_affects_line(item, &m.set, file, 1));
  EXPECT_FALSE(fixit_affects_line(item, &m.set, file, 3));
  EXPECT_FALSE(fixit_affects_line(item, &m.set, "a.c copy", 2));
  EXPECT_FALSE(where.refuse_fixit_location(m.at(1, 1)));
  // One location past the limit drops both hints, and from then on even a good location is
  // refused.
  EXPECT_TRUE(where.refuse_fixit_location(column_limit + 1));
  EXPECT_EQ(where.fixit_count(), 0);
  EXPECT_TRUE(where.refuse_fixit_location(m.at(1, 1)));
  fixit_item* lone = init_fixit_item(start, start, "a");
  // The item ends at column 3, so text starting at 4 does not touch it. Text starting at 3 does,
  // and moves its end to 4.
  EXPECT_FALSE(fixit_try_append(lone, m.at(2, 4), m.at(2, 4), "b"));
  EXPECT_TRUE(fixit_try_append(lone, start, m.at(2, 4), "bc"));
  EXPECT_EQ(text_of(lone), "abc");
  EXPECT_EQ(lone->next_location, m.at(2, 4));
  // This item was not pushed into a location, so the test frees the text and then the item.
  std::free(lone->text);
  std::free(lone);
}

}  // namespace
}  // namespace line_map
