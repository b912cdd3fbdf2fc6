/*
 * Runs the quoting code on small files written to a temporary directory and compares the printed
 * text exactly. The Quoting fixture owns the line maps, file cache, printer and settings that its
 * environment points to, so a test changes a setting and simply quotes again. A test first calls
 * file, which makes that file the one at and range refer to, and then quote, or builds a
 * multi_range_location by hand where quote is not flexible enough. In the expected text the first
 * cell of a row without line numbers is the blank before column 1.
 */
#include "compiler/diagnostics/source-quoting.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "compiler/cpp/line-map_test_support.h"
#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/diagnostic.h"
#include "tests/support/support.h"

namespace source_quoting {
namespace {

using line_map::location_t;
using source_layout::fixed_text_caption;
using source_layout::quoting_settings;

// A range of one line: columns FROM to TO of LINE, the caret at CARET (0:
// at FROM).
struct range_spec {
  // Columns are byte columns from 1, both ends included. A range of column 0 to 0 brings its line
  // into the quote without marking anything.
  int line, from, to, caret = 0;
  const char* caption = nullptr;
  uint32_t kind = line_map::SHOW_RANGE_WITHOUT_CARET;
};

struct fixit_spec {
  // NEXT is the column after the last one replaced; NEXT equal to START makes an insertion.
  int line, start, next;
  const char* text;
};

class Quoting : public testing::Test {
 protected:
  // The environment gets pointers to the members, so later changes to settings_ reach it without
  // another set-up. The line table is a global and has to point to this fixture's maps while
  // locations are built and expanded.
  void SetUp() override {
    directory_ = Test_Support::Make_Temp_Dir("vorn-quote");
    line_map::init_location_maps(&maps_, line_map::builtin_location);
    maps_.default_range_bits = 5;
    input::line_table = &maps_;
    pretty_print::pw_init(&printer_, 0);
    settings_.quoting_enabled = true;
    environment_.settings = &settings_;
    environment_.printer = &printer_;
    environment_.file_cache = &cache_;
    environment_.kind_color = "error";
    // Puts the colours back to their defaults, which the escape sequences in the Colours test
    // depend on.
    diagnostic_color::reset_color_table();
  }
  // The global is cleared before the maps are released, so it never points to maps that are gone.
  void TearDown() override {
    input::line_table = nullptr;
    line_map::release_test_maps(&maps_);
    Test_Support::Remove_Tree(directory_);
  }
  // A file with TEXT, entered in the line maps.
  const char* file(const std::string& text, uint32_t last = 400) {
    names_.push_back(
        Test_Support::Write_File(directory_ + "/f" + std::to_string(names_.size()) + ".c", text));
    // The line maps are given this pointer, so the string must stay where it is. Appending to a
    // deque leaves its elements in place, while a growing vector could move them.
    const char* path = names_.back().c_str();
    line_map::add_ordinary_map(&maps_, line_map::LC_ENTER, 0, path, 1);
    // Opens line LAST with room for 1000 columns, so that at can form locations on the lines up to
    // it afterwards.
    line_map::start_line(&maps_, last, 1000);
    return path;
  }
  // Refers to the file entered last. A location in an earlier file has to be built before the next
  // call of file.
  location_t at(int line, int column) {
    return line_map::location_for_line_and_column(&maps_, line_map::last_ordinary_map(&maps_),
                                                  static_cast<uint32_t>(line),
                                                  static_cast<uint32_t>(column));
  }
  // Passes the caret, the start and the finish, in this order.
  location_t range(const range_spec& r) {
    return input::build_range_location(at(r.line, r.caret != 0 ? r.caret : r.from),
                                       at(r.line, r.from), at(r.line, r.to));
  }
  // The quoted source of a diagnostic at the ranges (the first one the
  // primary, with its caret) with the fix-its.
  std::string quote(const std::vector<range_spec>& ranges,
                    const std::vector<fixit_spec>& fixits = {}, int kind = 4) {
    captions_.clear();
    for (const range_spec& r : ranges) {
      // Every range gets an entry, even one without a caption, so that the two lists share their
      // indices. The entries are members because the location keeps pointers to them.
      captions_.push_back(
          std::make_unique<fixed_text_caption>(r.caption != nullptr ? r.caption : ""));
    }
    line_map::multi_range_location location(
        &maps_, range(ranges[0]), ranges[0].caption != nullptr ? captions_[0].get() : nullptr);
    for (size_t i = 1; i < ranges.size(); ++i) {
      location.add_location_range(range(ranges[i]), ranges[i].kind,
                                  ranges[i].caption != nullptr ? captions_[i].get() : nullptr);
    }
    for (const fixit_spec& f : fixits)
      location.add_fixit_edit(at(f.line, f.start), at(f.line, f.next), f.text);
    pretty_print::pw_clear_output(&printer_);
    // The null printer selects the environment's, which is the one read below.
    quote_source_lines(environment_, &location, kind, nullptr);
    return pretty_print::pw_finished_text(&printer_);
  }

  std::string directory_;
  std::deque<std::string> names_;
  line_map::location_maps maps_;
  input::source_file_cache cache_;
  pretty_print::pp_writer printer_;
  quoting_settings settings_;
  quoting_environment environment_;
  std::vector<std::unique_ptr<fixed_text_caption>> captions_;
};

TEST_F(Quoting, LayoutRules) {
  static const char text[] = "int x = y + zed;\n\tx\nthird line\nfourth\ncaf\xc3\xa9 x;\na\0b\n";
  // The length comes from sizeof because the text holds a NUL byte, where a plain C string would
  // end; the one taken off is the literal's own terminator.
  file(std::string(text, sizeof text - 1));
  struct Case {
    const char* what;
    std::vector<range_spec> ranges;
    std::vector<fixit_spec> fixits;
    const char* quoted;
  } cases[] = {
      {"a single caret", {{1, 9, 9}}, {}, " int x = y + zed;\n         ^\n"},
      {"a range", {{1, 9, 15, 11}}, {}, " int x = y + zed;\n         ~~^~~~~\n"},
      {"a secondary range", {{1, 9, 9}, {1, 13, 15}}, {}, " int x = y + zed;\n         ^   ~~~\n"},
      {"a caret after a tab", {{2, 2, 2}}, {}, "         x\n         ^\n"},
      {"display columns after a two-byte character", {{5, 7, 7}}, {}, " caf\xc3\xa9 x;\n      ^\n"},
      {"a range of lines only",
       {{1, 9, 9}, {3, 0, 0}},
       {},
       " int x = y + zed;\n         ^\n third line\n"},
      {"a replacement under a matching range",
       {{1, 13, 15}},
       {{1, 13, 16, "zz"}},
       " int x = y + zed;\n             ^~~\n             zz\n"},
      {"a deletion", {{1, 5, 7}}, {{1, 5, 8, ""}}, " int x = y + zed;\n     ^~~\n     ---\n"},
      {"a replacement wider than its range, then another",
       {{1, 5, 5}},
       {{1, 5, 6, "why"}, {1, 9, 10, "ex"}},
       " int x = y + zed;\n     ^\n     why -\n         ex\n"},
      {"merged corrections",
       {{1, 5, 5}},
       {{1, 5, 6, "abcde"}, {1, 9, 10, "b"}},
       " int x = y + zed;\n     ^\n     -----\n     abcde = b\n"},
      {"a NUL byte", {{6, 1, 1}}, {}, " a b\n ^\n"},
      {"an insertion",
       {{1, 9, 9}},
       {{1, 10, 10, "()"}},
       " int x = y + zed;\n         ^\n          ()\n"},
  };
  // Some columns worth following: the tab fills 8 columns, so x is at 9; in the fifth line x is
  // byte 7 but column 6, since the accented letter has two bytes and one column. For "why" then
  // "ex", the first range matches its fix-it and needs no dashes, the second has no range and gets
  // one, and "ex" needs a new row because column 9 is taken by that dash.
  for (const Case& c : cases) EXPECT_EQ(quote(c.ranges, c.fixits), c.quoted) << c.what;
}

TEST_F(Quoting, LineNumbersGapsAndLeadingFixits) {
  file("one\ntwo\nthree\nfour\nfive\nsix\n");
  settings_.number_lines = true;
  // The number column is 3 wide here, hence four dots between the spans. The second range is added
  // without a caret and shows tildes alone.
  EXPECT_EQ(quote({{1, 1, 3}, {5, 1, 2}}),
            "  1 | one\n"
            "    | ^~~\n"
            "....\n"
            "  5 | five\n"
            "    | ~~\n");
  // A gap of one line is merged with line numbers, not without them.
  EXPECT_EQ(quote({{1, 1, 3}, {3, 1, 1}}), "1 | one\n  | ^~~\n2 | two\n3 | three\n  | ~\n");
  settings_.number_lines = false;
  EXPECT_EQ(quote({{1, 1, 3}, {3, 1, 1}}), " one\n ^~~\n three\n ~\n");
  settings_.number_lines = true;
  settings_.margin_min_width = 4;
  EXPECT_EQ(quote({{3, 1, 5}}, {{3, 1, 1, "#include <x>\n"}}),
            "  2 | two\n"
            "+++ |+#include <x>\n"
            "  3 | three\n"
            "    | ^~~~~\n");
}

TEST_F(Quoting, StackedCaptions) {
  file("int x = y + zed;\n");
  settings_.show_captions = true;
  // "aaa" at 5 is 3 wide and reaches 8, not below the 7 where "bbb" starts, so it goes one row
  // lower and its bar runs past "bbb". Both ranges cover column 7, and the primary is drawn there.
  EXPECT_EQ(quote({{1, 5, 7, 0, "aaa"}, {1, 7, 9, 0, "bbb"}}),
            " int x = y + zed;\n"
            "     ^~~~~\n"
            "     | |\n"
            "     | bbb\n"
            "     aaa\n");
  // Captions far enough apart share their line.
  EXPECT_EQ(quote({{1, 1, 3, 0, "a"}, {1, 13, 15, 0, "z"}}),
            " int x = y + zed;\n"
            " ^~~         ~~~\n"
            " |           |\n"
            " a           z\n");
}

TEST_F(Quoting, Colours) {
  // The second line is for the byte column check further down: its x is byte 7 and display column
  // 6.
  file("int x = y + zed;\ncaf\xc3\xa9 x;\n");
  printer_.show_color = true;
  // The second range and inserted text have the same default colour; two names keep the expected
  // strings readable.
  const std::string caret = "\033[01;31m\033[K", range1 = "\033[32m\033[K",
                    insert = "\033[32m\033[K", stop = "\033[m\033[K";
  // No escape stands before the first caret although the colourer is set to normal many times by
  // then: going from normal to normal must print nothing. The fix-it matches the second range, so
  // no deletion colour appears.
  EXPECT_EQ(quote({{1, 9, 9}, {1, 13, 15}}, {{1, 13, 16, "zz"}}),
            " int x = y + zed;\n         " + caret + "^" + stop + "   " + range1 + "~~~" + stop +
                "\n             " + insert + "zz" + stop + "\n");
  settings_.colour_source = true;
  EXPECT_EQ(quote({{1, 9, 9}}),
            " int x = " + caret + "y" + stop + " + zed;\n         " + caret + "^" + stop + "\n");
  // The source is coloured by byte columns, the annotation by display
  // columns.
  EXPECT_EQ(quote({{2, 7, 7}}),
            " caf\xc3\xa9 " + caret + "x" + stop + ";\n      " + caret + "^" + stop + "\n");
  // Every range of a diagnostic path takes the caret colour.
  settings_.colour_source = false;
  EXPECT_EQ(
      quote({{1, 9, 9}, {1, 13, 15}}, {}, source_layout::path_kind),
      " int x = y + zed;\n         " + caret + "^" + stop + "   " + caret + "~~~" + stop + "\n");
}

TEST_F(Quoting, EscapesOfUndisplayableCharacters) {
  file("caf\xc3\xa9 x;\n");
  struct Case {
    int format;
    const char* quoted;
  } cases[] = {
      {0, " caf<U+00E9> x;\n             ^\n"},
      {1, " caf<c3><a9> x;\n             ^\n"},
  };
  // Both forms of the escape are 8 columns wide: one code point of 8 characters, or two bytes of 4
  // each. The x then moves to column 3 + 8 + 1 + 1 = 13, and the caret has to follow it.
  for (const Case& c : cases) {
    environment_.escape_format = c.format;
    line_map::multi_range_location location(&maps_, at(1, 7));
    // This flag belongs to the location, so the location is built here instead of through quote.
    location.escape_on_output = true;
    pretty_print::pw_clear_output(&printer_);
    quote_source_lines(environment_, &location, 4, nullptr);
    EXPECT_STREQ(pretty_print::pw_finished_text(&printer_), c.quoted);
  }
}

TEST_F(Quoting, ScrollingAndTheRuler) {
  std::string line;
  // The letters repeat every 26 columns, so a wrong starting column would show in the text.
  for (int i = 0; i < 400; ++i) line += static_cast<char>('a' + i % 26);
  file(line + "\nshort\n");
  settings_.width_limit = 80;
  line_map::multi_range_location location(&maps_, at(1, 300));
  {
    source_layout::locus_layout layout(environment_, &location, 4, nullptr);
    EXPECT_EQ(layout.horizontal_offset(), 231);
  }
  const std::string quoted = quote({{1, 300, 300}});
  // The rest of the line is printed to its end; the width limit moves the left edge but does not
  // cut the right. The caret at column 300 comes after the leading blank and 300 - 231 - 1 = 68
  // more, 69 in all.
  EXPECT_EQ(quoted, " " + line.substr(231) + "\n" + std::string(69, ' ') + "^\n");
  settings_.width_limit = 12;
  settings_.draw_ruler = true;
  // Twelve columns from offset 0 stay below 100, so there is a tens row and a units row but no
  // hundreds row.
  EXPECT_EQ(quote({{2, 2, 3}}),
            "          1  \n"
            " 123456789012\n"
            " short\n"
            "  ^~\n");
  settings_.draw_ruler = false;
  // A wide character cut by the left edge leaves a blank.
  std::string wide;
  // Each character has three bytes and two columns. The 30th starts at byte 29 * 3 + 1 = 88 and at
  // display column 59.
  for (int i = 0; i < 30; ++i) wide += "\xe4\xb8\xad";
  file(wide + "\n");
  settings_.width_limit = 20;
  std::string shown;
  for (int i = 0; i < 9; ++i) shown += "\xe4\xb8\xad";
  // The left edge falls inside the 21st character, so nine characters remain, with one blank after
  // the margin cell in place of the cut half.
  EXPECT_EQ(quote({{1, 88, 88}}), "  " + shown + "\n" + std::string(18, ' ') + "^\n");
}

TEST_F(Quoting, RangesThatCannotBeShown) {
  const char* header = file("int in_header;\n");
  // Built while the header is still the last file entered; after the next call of file, at would
  // place it in the new one.
  const location_t elsewhere = input::build_range_location(at(1, 5), at(1, 5), at(1, 13));
  file("int main;\n");
  line_map::multi_range_location location(&maps_, at(1, 5));
  location.add_location_range(elsewhere, line_map::SHOW_RANGE_WITHOUT_CARET, nullptr);
  source_layout::locus_layout layout(environment_, &location, 4, nullptr);
  // The location still has two ranges, but the layout keeps just the one in the primary's file.
  EXPECT_EQ(layout.ranges().size(), 1u);
  EXPECT_NE(layout.primary().file, header);
  pretty_print::pw_clear_output(&printer_);
  quote_source_lines(environment_, &location, 4, nullptr);
  EXPECT_STREQ(pretty_print::pw_finished_text(&printer_), " int main;\n     ^\n");
  // Only a range a layout accepts is added.
  source_layout::add_range_if_quotable(environment_, &location, elsewhere, false, nullptr);
  // The count is unchanged because the range in the other file was refused, even without the
  // restriction to spans.
  EXPECT_EQ(location.range_count(), 2);
  source_layout::add_range_if_quotable(environment_, &location, at(1, 1), true, nullptr);
  EXPECT_EQ(location.range_count(), 3);
}

TEST_F(Quoting, RangesOfOtherMacroExpansions) {
  file("int x = y + zed;\n");
  const location_t x = at(1, 5), y = at(1, 9), zed = at(1, 13);
  // Two separate expansions: the first, at x, holds the tokens x and y, and the second, at zed,
  // holds one. Their tokens map back to places in the same source line, so what is dropped is
  // dropped for its expansion and not for its file or line.
  const line_map::macro_map* first = line_map::add_macro_map(&maps_, nullptr, x, 2);
  const location_t first_x = line_map::set_macro_token_locations(&maps_, first, 0, x, x);
  const location_t first_y = line_map::set_macro_token_locations(&maps_, first, 1, y, y);
  const line_map::macro_map* second = line_map::add_macro_map(&maps_, nullptr, zed, 1);
  const location_t in_second = line_map::set_macro_token_locations(&maps_, second, 0, zed, zed);
  // A further range of the same expansion is kept, one of another
  // expansion, or outside macros, dropped.
  line_map::multi_range_location location(&maps_, first_x);
  location.add_location_range(first_y, line_map::SHOW_RANGE_WITH_CARET, nullptr);
  location.add_location_range(in_second, line_map::SHOW_RANGE_WITH_CARET, nullptr);
  location.add_location_range(input::build_range_location(zed, zed, zed),
                              line_map::SHOW_RANGE_WITHOUT_CARET, nullptr);
  pretty_print::pw_clear_output(&printer_);
  quote_source_lines(environment_, &location, 4, nullptr);
  // Carets stand at columns 5 and 9 and nothing at 13, where both dropped ranges would have been.
  EXPECT_STREQ(pretty_print::pw_finished_text(&printer_), " int x = y + zed;\n     ^   ^\n");
  // The first range reaching into another expansion collapses onto its
  // caret instead.
  line_map::multi_range_location collapsed(
      &maps_, input::build_range_location(first_x, first_x, in_second));
  // The range of y is from the primary's own expansion and must survive the collapse of the first
  // range.
  collapsed.add_location_range(first_y, line_map::SHOW_RANGE_WITH_CARET, nullptr);
  pretty_print::pw_clear_output(&printer_);
  quote_source_lines(environment_, &collapsed, 4, nullptr);
  EXPECT_STREQ(pretty_print::pw_finished_text(&printer_), " int x = y + zed;\n     ^   ^\n");
}

TEST_F(Quoting, SpansAndMarginWidths) {
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "line\n";
  file(text);
  struct Case {
    bool numbers;
    int min_width;
    int primary, other;
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    int width;
  } cases[] = {
      {true, 0, 10, 12, {{10, 12}}, 2},      {false, 0, 10, 12, {{10, 10}, {12, 12}}, 3},
      {false, 0, 3, 7, {{3, 3}, {7, 7}}, 3}, {false, 6, 3, 7, {{3, 3}, {7, 7}}, 5},
      {false, 0, 5, 6, {{5, 6}}, 1},
  };
  for (const Case& c : cases) {
    settings_.number_lines = c.numbers;
    settings_.margin_min_width = c.min_width;
    line_map::multi_range_location location(&maps_, at(c.primary, 1));
    location.add_location_range(at(c.other, 2), line_map::SHOW_RANGE_WITHOUT_CARET, nullptr);
    source_layout::locus_layout layout(environment_, &location, 4, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (const source_layout::line_span& span : layout.spans())
      spans.emplace_back(span.first_line, span.last_line);
    EXPECT_EQ(spans, c.spans) << c.primary << " " << c.other;
    EXPECT_EQ(layout.linenum_width(), c.width) << c.primary << " " << c.other;
  }
}

// The printer is not cleared between the first three calls, so the text grows and shows which of
// them printed anything.
TEST_F(Quoting, TheSamePlaceIsQuotedOnce) {
  file("int x;\n");
  location_t last = 0;
  line_map::multi_range_location location(&maps_, at(1, 5));
  maybe_quote_source(environment_, &last, &location, 4, nullptr);
  maybe_quote_source(environment_, &last, &location, 4, nullptr);
  EXPECT_STREQ(pretty_print::pw_finished_text(&printer_), " int x;\n     ^\n");
  // A fix-it is something new to show, so the same primary location is quoted again.
  location.add_fixit_edit(at(1, 5), at(1, 6), "y");
  maybe_quote_source(environment_, &last, &location, 4, nullptr);
  EXPECT_STREQ(pretty_print::pw_finished_text(&printer_),
               " int x;\n     ^\n int x;\n     ^\n     y\n");
  pretty_print::pw_clear_output(&printer_);
  settings_.quoting_enabled = false;
  // With the last location reset and a fix-it present, only the switch can account for the empty
  // text.
  last = 0;
  maybe_quote_source(environment_, &last, &location, 4, nullptr);
  EXPECT_STREQ(pretty_print::pw_finished_text(&printer_), "");
}

// Checks the widths behind the escaped output. With format 1 each UTF-8 byte takes 4 columns, so a
// character of two bytes takes 8 and one of three bytes 12. With format 0 the width is that of the
// code point in at least four hex digits plus 4: 8, 9 and 10 here. Another format is an internal
// error.
TEST(Layout, EscapeWidthsAndBlanks) {
  charset::column_policy policy;
  source_layout::print_function print;
  source_layout::make_policy(true, 1, 8, &policy, &print);
  EXPECT_EQ(policy.width(0xe9), 8);
  EXPECT_EQ(policy.width(0x20ac), 12);
  EXPECT_EQ(policy.width('a'), 1);
  EXPECT_EQ(policy.width(0x7f), 4);
  EXPECT_EQ(policy.undecodable_width, 4);
  source_layout::make_policy(true, 0, 8, &policy, &print);
  EXPECT_EQ(policy.width(0xe9), 8);
  EXPECT_EQ(policy.width(0x1f600), 9);
  EXPECT_EQ(policy.width(0x10ffff), 10);
  EXPECT_DEATH(source_layout::make_policy(true, 2, 8, &policy, &print),
               "in make_policy, at source-layout.cc:");
  EXPECT_EQ(source_layout::get_line_bytes_without_trailing_whitespace("ab \t\r", 5), 2);
  EXPECT_EQ(source_layout::get_line_bytes_without_trailing_whitespace("   ", 3), 0);
  EXPECT_DEATH(source_layout::line_span(3, 2), "in line_span, at source-layout.cc:");
  // A finish two below the start is refused. One below is the empty range that an insertion uses
  // and has to be accepted.
  EXPECT_DEATH(source_layout::column_range(5, 3), "in column_range, at source-layout.cc:");
}

// Goes through the functions that take an engine, so the settings come from its options and the
// output goes to its own printer, not the fixture's.
TEST_F(Quoting, ThroughAnEngine) {
  file("int elsewhere;\n");
  const location_t elsewhere = at(1, 5);
  file("int x = y + zed;\n");
  diagnostic::diagnostic_engine engine;
  diagnostic::diagnostic_engine_initialize(&engine, 4);
  engine.source_quoting.enabled = true;
  engine.source_quoting.show_line_numbers = true;
  // The first glyph is the primary's caret, so the star in the output shows that the glyphs are
  // copied.
  engine.source_quoting.caret_chars[0] = '*';
  line_map::multi_range_location location(&maps_, at(1, 9));
  add_range_if_quotable(&engine, &location, elsewhere, false, nullptr);
  add_range_if_quotable(&engine, &location,
                        input::build_range_location(at(1, 13), at(1, 13), at(1, 15)), true,
                        nullptr);
  // The primary and the range on its own line; the one in the first file was refused.
  EXPECT_EQ(location.range_count(), 2);
  quote_source_for_engine(&engine, &location, diagnostic::kind_warning);
  EXPECT_STREQ(pretty_print::pw_finished_text(engine.printer),
               "1 | int x = y + zed;\n  |         *   ~~~\n");
  // The engine remembers the primary location, which is what the next diagnostic will be compared
  // with.
  EXPECT_EQ(engine.last_quoted_location, at(1, 9));
  diagnostic::diagnostic_engine_finish(&engine);
}

}  // namespace
}  // namespace source_quoting
