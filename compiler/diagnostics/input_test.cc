/*
 * Checks the source-file cache against real files in a temporary directory, and location expansion
 * and discriminators against line maps built by hand. The fixture installs its own maps as the
 * global line_table while a test runs, so a test that needs locations first enters a file into the
 * maps and then asks for positions in it. Besides comparing text, some tests read the slots
 * directly: use counts, record counts and the current line number show how a request was answered.
 */
#include "compiler/diagnostics/input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "compiler/cpp/line-map_test_support.h"
#include "tests/support/support.h"

namespace input {
namespace {

class SourceCache : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = Test_Support::Make_Temp_Dir("vorn-input");
    line_map::init_location_maps(&maps_, line_map::builtin_location);
    maps_.default_range_bits = 5;
    line_table = &maps_;
  }
  void TearDown() override {
    // The global pointer is cleared before the maps are released, so it does not point at released
    // maps.
    line_table = nullptr;
    line_map::release_test_maps(&maps_);
    Test_Support::Remove_Tree(directory_);
  }
  // A file of the directory with TEXT; its name lives as long as the test.
  const char* file(const std::string& name, const std::string& text) {
    // A deque leaves its strings in place when it grows, so names handed out earlier stay valid.
    // The cache needs this, as a slot keeps a file_path it does not own.
    names_.push_back(Test_Support::Write_File(directory_ + "/" + name, text));
    return names_.back().c_str();
  }
  std::string line(source_file_cache& cache, const char* name, uint64_t n) {
    const text_span span = cache.source_line_text(name, n);
    // The marker keeps a missing line apart from an empty one, which has text of length 0.
    return span.has_text() ? std::string(span.data, span.length) : "<none>";
  }
  // Line maps for NAME up to line LAST, columns up to 127.
  location_t enter(const char* name, uint32_t last) {
    line_map::add_ordinary_map(&maps_, line_map::LC_ENTER, 0, name, 1);
    return line_map::start_line(&maps_, last, 80);
  }
  // Positions refer to the last map added, so enter() must have run before this.
  location_t at(uint32_t line, uint32_t column) {
    return line_map::location_for_line_and_column(&maps_, line_map::last_ordinary_map(&maps_), line,
                                                  column);
  }

  std::string directory_;
  std::deque<std::string> names_;  // their addresses stay
  location_maps maps_;
};

// A carriage return before a newline stays in the line's text, while a lone one ends the line and
// also counts as the file's final terminator. An empty file has no lines and is reported as
// lacking its newline.
TEST_F(SourceCache, LineTerminators) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
    bool missing_newline;
  } cases[] = {
      {"a\r\nb", {"a\r", "b"}, true},
      {"a\rb\n", {"a", "b"}, false},
      {"a\r", {"a"}, false},
      {"", {}, true},
      {"x\n\ny\n", {"x", "", "y"}, false},
      {"one", {"one"}, true},
  };
  int i = 0;
  for (const Case& c : cases) {
    source_file_cache cache;
    const char* name = file("t" + std::to_string(i++), c.text);
    for (size_t n = 0; n < c.lines.size(); ++n)
      EXPECT_EQ(line(cache, name, n + 1), c.lines[n]) << c.text;
    EXPECT_EQ(line(cache, name, c.lines.size() + 1), "<none>") << c.text;
    EXPECT_EQ(cache.missing_trailing_newline_p(name), c.missing_newline) << c.text;
    // Lines are numbered from 1, so 0 names none.
    EXPECT_EQ(line(cache, name, 0), "<none>");
  }
  source_file_cache cache;
  EXPECT_EQ(line(cache, (directory_ + "/absent").c_str(), 1), "<none>");
  // A file that cannot be opened answers false, although a fresh slot's own flag starts out true.
  EXPECT_FALSE(cache.missing_trailing_newline_p((directory_ + "/absent").c_str()));
  EXPECT_EQ(cache.source_line_text(nullptr, 1).data, nullptr);
}

TEST_F(SourceCache, LongLinesAcrossBufferGrowth) {
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += std::string(100 + i, 'a' + i % 26) + (i % 2 ? "\r\n" : "\n");
  const char* name = file("long", text);
  source_file_cache cache;
  // Here i is 299: 100 + 299 gives 399 letters, and the odd index gives a CRLF ending whose
  // carriage return is kept.
  EXPECT_EQ(line(cache, name, 300), std::string(399, 'a' + 299 % 26) + "\r");
  EXPECT_EQ(line(cache, name, 1), std::string(100, 'a'));
  const text_span whole = cache.whole_file_text(name);
  EXPECT_EQ(std::string(whole.data, whole.length), text);
}

TEST_F(SourceCache, LineRecordsTakeReadsBack) {
  std::string text;
  for (int i = 1; i <= 1000; ++i) text += "line " + std::to_string(i) + "\n";
  const char* name = file("thousand", text);
  enter(name, 1000);
  source_file_cache cache;
  EXPECT_EQ(line(cache, name, 500), "line 500");
  const file_slot* slot = cache.lookup_file(name);
  EXPECT_EQ(slot->total_lines, 1000u);
  EXPECT_EQ(vec::vec_length(slot->line_records), 51u);  // lines 1, 10, 20, ... 500
  EXPECT_EQ((*slot->line_records)[1].line_num, 10u);
  EXPECT_EQ(line(cache, name, 10), "line 10");
  EXPECT_EQ(slot->line_num, 500u);  // answered from the record, nothing read
  EXPECT_EQ(line(cache, name, 15), "line 15");
  EXPECT_EQ(slot->line_num, 15u);
  EXPECT_EQ(line(cache, name, 1000), "line 1000");
  EXPECT_EQ(vec::vec_length(slot->line_records), 100u);
  EXPECT_EQ(line(cache, name, 999), "line 999");
  EXPECT_EQ(line(cache, name, 1001), "<none>");
}

TEST_F(SourceCache, SeventeenFilesReuseTheLeastUsedSlot) {
  source_file_cache cache;
  std::vector<const char*> names;
  for (int i = 0; i < 17; ++i) names.push_back(file("f" + std::to_string(i), "text\n"));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(line(cache, names[i], 1), "text");
  for (int i = 0; i < 16; ++i) EXPECT_EQ(cache.slot(i).use_count, static_cast<uint32_t>(i + 1));
  EXPECT_EQ(line(cache, names[0], 1), "text");  // a hit: + 2
  EXPECT_EQ(cache.slot(0).use_count, 3u);
  // A newly opened file gets the highest count plus one, so the slots stood at 1 to 16 before the
  // hit raised slot 0 to 3. Slot 1, with 2, is now the lowest and is reused, and its new count is
  // 16 + 1 = 17.
  EXPECT_EQ(line(cache, names[16], 1), "text");
  EXPECT_EQ(cache.slot(1).file_path, names[16]);
  EXPECT_EQ(cache.slot(1).use_count, 17u);
  EXPECT_EQ(cache.slot(0).file_path, names[0]);
  cache.forcibly_evict_file(names[16]);
  EXPECT_EQ(cache.slot(1).file_path, nullptr);
  EXPECT_EQ(cache.slot(1).use_count, 0u);
  EXPECT_TRUE(cache.slot(1).missing_trailing_newline);
}

TEST_F(SourceCache, ConvertedAndByteOrderMarkedFiles) {
  const char* latin = file("latin", "caf\xE9\nna\xEFve\n");
  const char* marked = file("marked", "\xEF\xBB\xBFint x;\n");
  source_file_cache cache;
  // The callback searches the whole path, so the directory's name must not contain "latin". A null
  // answer leaves the marked file unconverted.
  cache.set_charset_callback(
      [](const char* name) -> const char* {
        return std::string(name).find("latin") != std::string::npos ? "ISO-8859-1" : nullptr;
      },
      true);
  EXPECT_EQ(line(cache, latin, 2), "na\xC3\xAFve");
  // The converted text is held whole in memory, so the slot has no stream left to read.
  EXPECT_EQ(cache.lookup_file(latin)->stream, -1);
  EXPECT_EQ(line(cache, latin, 1), "caf\xC3\xA9");
  EXPECT_EQ(line(cache, marked, 1), "int x;");
  // The mark's three bytes are stepped over inside the allocation, and the offset records by how
  // much data was moved.
  EXPECT_EQ(cache.lookup_file(marked)->alloc_offset, 3);
  source_file_cache plain;
  EXPECT_EQ(line(plain, marked, 1), "\xEF\xBB\xBFint x;");
}

TEST_F(SourceCache, TextBetweenLocations) {
  const char* name = file("between.c", "one\ntwo\nint a = f(\n\t\tx = 1;\n    y);\n\n");
  enter(name, 6);
  source_file_cache cache;
  char* between = cache.source_text_between(at(3, 9), at(5, 7));
  EXPECT_STREQ(between, "f( x = 1; y);");
  std::free(between);
  char* one_line = cache.source_text_between(at(3, 5), at(3, 7));
  EXPECT_STREQ(one_line, "a =");
  std::free(one_line);
  EXPECT_EQ(cache.source_text_between(at(3, 7), at(3, 5)), nullptr);   // backwards
  EXPECT_EQ(cache.source_text_between(at(3, 5), at(3, 20)), nullptr);  // past the line
  EXPECT_EQ(cache.source_text_between(at(5, 1), at(3, 1)), nullptr);
  EXPECT_EQ(cache.source_text_between(at(3, 0), at(4, 2)), nullptr);
  EXPECT_EQ(cache.source_text_between(at(4, 2), at(6, 1)), nullptr);  // an empty last line
  // The first line ends just before the start column: it adds nothing.
  char* from_end = cache.source_text_between(at(1, 4), at(2, 2));
  EXPECT_STREQ(from_end, "tw");
  std::free(from_end);
}

TEST_F(SourceCache, DisplayColumns) {
  const char* name = file("tabs.c", "\tx\n");
  source_file_cache cache;
  const charset::column_policy policy = charset::default_column_policy(8, 1);
  expanded_locus x{name, 1, 2, nullptr, false};
  // The tab fills display columns 1 to 8, so byte column 2 is shown at 9.
  EXPECT_EQ(cache.display_column_of_location(policy, x), 9);
  x.line = 7;  // no such line: one column a byte
  EXPECT_EQ(cache.display_column_of_location(policy, x), 2);
  x.file = "";
  EXPECT_EQ(cache.display_column_of_location(policy, x), 2);
}

TEST_F(SourceCache, ExpansionAndDiscriminators) {
  const char* name = file("e.c", "x\n");
  enter(name, 2);
  const location_t caret = at(2, 3);
  EXPECT_STREQ(expand_location_at_spelling(1, line_map::ASPECT_CARET).file, "<built-in>");
  EXPECT_EQ(expand_location_at_expansion_point(0).file, nullptr);
  EXPECT_STREQ(expand_location_at_expansion_point(caret).file, name);
  EXPECT_TRUE(location_is_builtin(1));
  EXPECT_FALSE(location_is_builtin(caret));
  EXPECT_EQ(expansion_point_of(caret), caret);
  EXPECT_EQ(system_header_expansion_point(caret), caret);
  const location_t range = build_range_location(caret, caret, at(2, 6));
  EXPECT_EQ(expand_location_with_aspect(&maps_, range, line_map::ASPECT_FINISH).column, 6);
  // The new range replaces start and finish, but the caret stays that of the first argument,
  // column 3.
  const location_t from_range = build_range_location_from_range(range, {at(2, 1), at(2, 4)});
  EXPECT_EQ(expand_location_with_aspect(&maps_, from_range, line_map::ASPECT_CARET).column, 3);
  EXPECT_FALSE(location_has_discriminator(caret));
  const location_t d = discriminated_location(range, 5);
  EXPECT_TRUE(location_has_discriminator(d));
  EXPECT_EQ(location_discriminator(d), 5u);
  // The locus drops the range as well as the discriminator, which leaves the plain caret.
  EXPECT_EQ(line_map::location_locus(&maps_, d), caret);
  EXPECT_EQ(discriminated_location(0, 5), 0u);
  EXPECT_EQ(location_discriminator(caret), 0u);
}

TEST(TextSpan, BoundsAreChecked) {
  const text_span span{"abc", 3};
  EXPECT_EQ(span[2], 'c');
  EXPECT_EQ(span.subspan(1, 2).data[0], 'b');
  EXPECT_DEATH(span[3], "in operator\\[\\]");
  // An offset equal to the length is refused even for a count of 0; in the next check 1 + 3 runs
  // past the length of 3.
  EXPECT_DEATH(span.subspan(3, 0), "in subspan");
  EXPECT_DEATH(span.subspan(1, 3), "in subspan");
}

}  // namespace
}  // namespace input
