// Locations inside (joined) string literals, the location-space dump and
// the line-map statistics.
#include "compiler/diagnostics/substring-locations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/symtab.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/input.h"
#include "tests/support/support.h"

namespace substring_locations {
namespace {

using line_map::location_t;

// Switching one stream from writing to reading needs a flush and a reposition in between, and the
// rewind also makes the text start at the first byte written. The stream stays open, so each
// caller closes it.
std::string read_back(FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, stream)) > 0) text.append(block, n);
  return text;
}

// One source file on disk, entered in a fresh set of line maps with its
// lines started; a reader over those maps.
class SubstringLocations : public testing::Test {
 protected:
  // The order matters: the maps are initialised before the reader is created over them, and the
  // options are finished before the converters are opened. The global line_table must point at the
  // same maps, because recording a concatenation, the dump and the statistics take their maps from
  // there rather than from a parameter.
  void SetUp() override {
    line_map::init_location_maps(&maps_, line_map::builtin_location);
    input::line_table = &maps_;
    reader_ = reader::create_reader(reader::c17_extended, nullptr, &maps_, nullptr);
    reader::finish_reader_options(reader_);
    charset::open_reader_converters(reader_);
    table_ = create_string_concatenation_table();
  }
  // The reader goes before the maps it was built over, and the global pointer is cleared before
  // those maps are released, so nothing is left pointing at freed maps between tests.
  void TearDown() override {
    destroy_string_concatenation_table(table_);
    reader::destroy_reader(reader_);
    input::line_table = nullptr;
    line_map::release_test_maps(&maps_);
  }

  // Writes LINES as NAME and enters them in the maps.
  void enter_file(const std::string& name, const std::vector<std::string>& lines,
                  uint32_t column_hint = 80) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // The map is given only the c_str() pointer, so the string must stay where it is. A deque
    // leaves its existing elements in place on push_back, whereas a growing vector would move
    // short strings and their characters with them.
    names_.push_back(Test_Support::Write_File(directory_ / name, text));
    // The file was written under the full path; only the name the maps see is shortened. This has
    // to happen before c_str() is taken below, since assigning to the string could change its
    // buffer.
    if (relative_names_) names_.back() = name;
    line_map::add_ordinary_map(&maps_, line_map::LC_ENTER, 0, names_.back().c_str(), 1);
    for (uint32_t line = 1; line <= lines.size(); ++line)
      line_map::start_line(&maps_, line, column_hint);
  }
  // Lines are resolved in the newest ordinary map, so after a second enter_file the first file can
  // no longer be reached from here. A test that mixes files takes its location in the older one
  // first.
  location_t at(uint32_t line, uint32_t column) {
    return line_map::location_for_line_and_column(&maps_, line_map::last_ordinary_map(&maps_), line,
                                                  column);
  }
  // The location of columns FIRST to LAST of LINE, its caret at FIRST.
  location_t range(uint32_t line, uint32_t first, uint32_t last) {
    return range_between(at(line, first), at(line, last));
  }
  location_t range_between(location_t start, location_t finish) {
    return line_map::location_from_caret_and_range(&maps_, start, start, finish);
  }
  // "line:caret start-finish" of a location found inside a string, or the
  // error text.
  std::string locate(location_t string, int caret, int start, int end, int kind = lex::CPP_STRING) {
    // An arbitrary starting value that shows whether a failing call wrote to its output: every
    // error path must leave it as it was.
    location_t out = 12345;
    const char* error =
        get_location_within_string(reader_, &cache_, table_, string, kind, caret, start, end, &out);
    if (error != nullptr) {
      EXPECT_EQ(out, 12345u) << error;
      return error;
    }
    // The result joins the caret's line and column with the columns of the range's two ends. The
    // lines of the ends are not part of it, so a range over two lines does not show as such.
    const source_span span = line_map::source_range_of_location(&maps_, out);
    const auto caret_at =
        line_map::expand_location_with_aspect(&maps_, out, line_map::ASPECT_CARET);
    const auto start_at = line_map::expand_location_with_aspect(&maps_, span.start, 0);
    const auto finish_at = line_map::expand_location_with_aspect(&maps_, span.finish, 0);
    return std::to_string(caret_at.line) + ":" + std::to_string(caret_at.column) + " " +
           std::to_string(start_at.column) + "-" + std::to_string(finish_at.column);
  }

  Test_Support::Temp_Dir directory_{"vorn-substring"};
  std::deque<std::string> names_;  // the maps' file names
  bool relative_names_ = false;
  line_map::location_maps maps_;
  preproc_reader* reader_ = nullptr;
  string_concatenation_table* table_ = nullptr;
  input::source_file_cache cache_;
};

// The size counts slots, not strings: room for 64 strings is provided by 127 slots.
TEST_F(SubstringLocations, TheTableStartsWithRoomForSixtyFourStrings) {
  EXPECT_EQ(table_->table.size, 127u);
  EXPECT_TRUE(table_->table.collected);
}

TEST_F(SubstringLocations, ByteRangesInsideJoinedLiterals) {
  // Columns:  1234567890123456789012345678
  enter_file("s.c", {"const char *s = \"abc\" \"def\";", "const char *t = \"x%dy\"",
                     "                \"zw\";"});
  const location_t first = range(1, 17, 21);
  const location_t second = range(1, 23, 27);
  const location_t joined[] = {first, second};
  // The joined string has seven characters: a, b, c at columns 18 to 20, d, e, f at 24 to 26, and
  // the terminator at 27. The opening quotes and the first literal's closing quote have no index,
  // so index 2 is column 20 while index 3 jumps to column 24.
  record_string_concatenation(table_, 2, joined);

  // 'c' to 'e', the caret on 'd': across both literals.
  EXPECT_EQ(locate(first, 3, 2, 4), "1:24 20-25");
  // The terminator lies at the second literal's closing quote.
  EXPECT_EQ(locate(first, 6, 6, 6), "1:27 27-27");
  // A string recorded over two lines: index 4 is 'z' on line 3.
  const location_t on_two_lines[] = {range(2, 17, 22), range(3, 17, 20)};
  record_string_concatenation(table_, 2, on_two_lines);
  EXPECT_EQ(locate(on_two_lines[0], 4, 4, 5), "3:18 18-19");
  EXPECT_EQ(locate(on_two_lines[0], 1, 1, 2), "2:19 19-20");

  // Without a table, the literal alone (its terminator at index 3).
  location_t out = 0;
  // Caret 4 would be the 'e' of the joined string, but with no table only "abc" is reread. It has
  // indices 0 to 3, so the same caret is now out of range.
  EXPECT_STREQ(
      get_location_within_string(reader_, &cache_, nullptr, first, lex::CPP_STRING, 4, 3, 3, &out),
      "caret_idx out of range");
  EXPECT_EQ(
      get_location_within_string(reader_, &cache_, nullptr, first, lex::CPP_STRING, 1, 1, 1, &out),
      nullptr);
  // Index 1 is 'b', two columns after the opening quote at column 17.
  EXPECT_EQ(line_map::expand_location_with_aspect(&maps_, out, line_map::ASPECT_CARET).column, 19);
}

// Each failing row has later arguments that are also bad where possible, so the expected text
// shows which check comes first: {3, 9, 9} blames the caret and {0, 3, 9} the start. The last row
// is the upper limit, index 2, which is the terminator at the closing quote in column 6.
TEST_F(SubstringLocations, IndicesOutOfRangeAreCheckedCaretFirst) {
  enter_file("s.c", {"f(\"ab\");"});
  const location_t string = range(1, 3, 6);  // three characters with the terminator
  const struct {
    int caret, start, end;
    const char* expected;
  } cases[] = {
      {3, 9, 9, "caret_idx out of range"},
      {-1, 0, 0, "caret_idx out of range"},
      {0, 3, 9, "start_idx out of range"},
      {0, 0, 3, "end_idx out of range"},
      {2, 0, 2, "1:6 4-6"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(locate(string, c.caret, c.start, c.end), c.expected)
        << c.caret << " " << c.start << " " << c.end;
}

TEST_F(SubstringLocations, LiteralsThatCannotBeReread) {
  enter_file("s.c", {"f(\"abc\");", "\"x\"", "g(\"q\");"});
  const line_map::macro_map* macro = line_map::add_macro_map(&maps_, nullptr, at(1, 1), 2);
  const location_t m0 = line_map::set_macro_token_locations(&maps_, macro, 0, at(1, 3), at(1, 3));
  const location_t m1 = line_map::set_macro_token_locations(&maps_, macro, 1, at(1, 7), at(1, 7));
  const struct {
    location_t string;
    const char* expected;
  } cases[] = {
      {0, "unknown location"},
      {range_between(m0, m1), "macro expansion"},
      {range_between(at(1, 3), at(2, 3)), "range endpoints are on different lines"},
      {range_between(at(1, 7), at(1, 3)), "range endpoints are reversed"},
      // The file's line 2 is shorter than the map says.
      {range(2, 1, 9), "line is not wide enough"},
      {range(2, 0, 3), "zero start column"},
      // Text that is no string literal.
      {range(1, 1, 2), "cpp_interpret_string_1 failed"},
  };
  // Index 0 is used for every row, so no index can be the cause of the error and the text comes
  // from the literal's location alone.
  for (const auto& c : cases) EXPECT_EQ(locate(c.string, 0, 0, 0), c.expected);
  // A line past the file's end.
  line_map::start_line(&maps_, 7, 80);
  EXPECT_EQ(locate(range(7, 1, 3), 0, 0, 0), "unable to read source line");

  // The first literal that fails ends the walk.
  const location_t joined[] = {range(1, 3, 7), range(2, 1, 9), range(3, 99, 1)};
  // The first literal is good, the second ends past its three-column line, and the third has its
  // ends reversed. Getting the second one's error shows that the literals are tried in order and
  // the third does not override it.
  record_string_concatenation(table_, 3, joined);
  EXPECT_EQ(locate(joined[0], 0, 0, 0), "line is not wide enough");

  // A range from one file into another.
  const location_t in_first = at(3, 3);
  // Entering t.h makes it the newest map, so at(1, 5) below lies in t.h while in_first, taken
  // beforehand, still lies in s.c.
  enter_file("t.h", {"\"abc\""});
  EXPECT_EQ(locate(range_between(in_first, at(1, 5)), 0, 0, 0),
            "range endpoints are in different files");
}

TEST_F(SubstringLocations, LocationsTooHighForColumns) {
  // A translation unit so large that its locations no longer carry columns.
  maps_.top_location = line_map::column_limit + 100;
  // Both tops are moved together before the file is entered, so that its map begins above the
  // limit up to which locations carry columns.
  maps_.top_line_location = maps_.top_location;
  enter_file("s.c", {"f(\"abc\");"});
  const location_t string = range(1, 3, 7);
  // Checks the set-up itself: if the string did not start this high, the error expected next would
  // say nothing about the column limit.
  ASSERT_GT(line_map::source_range_of_location(&maps_, string).start, 0x5fffffffu);
  EXPECT_EQ(locate(string, 0, 0, 0), "range starts after LINE_MAP_MAX_LOCATION_WITH_COLS");
}

TEST_F(SubstringLocations, ALiteralThatAMacroExpansionBroughtIsFoundAtItsSpelling) {
  enter_file("s.c", {"#define S \"xyz\"", "f(S);"});
  const line_map::macro_map* macro = line_map::add_macro_map(&maps_, nullptr, at(2, 3), 1);
  const location_t token =
      line_map::set_macro_token_locations(&maps_, macro, 0, range(1, 11, 15), range(1, 11, 15));
  EXPECT_EQ(locate(token, 1, 1, 2), "1:13 13-14");
}

TEST_F(SubstringLocations, ReaderAndMapsThatRuleOutRereading) {
  enter_file("s.c", {"f(\"abc\");"});
  const location_t string = range(1, 3, 7);
  // The baseline: with the options as SetUp leaves them the string can be reread, so the failures
  // below come from the settings changed one at a time.
  EXPECT_EQ(locate(string, 0, 0, 0), "1:4 4-4");
  reader::get_reader_options(reader_)->macro_expansion_tracking = 1;
  EXPECT_EQ(locate(string, 0, 0, 0), "track_macro_expansion != 2");
  // Tracking is put back to 2 first; otherwise the previous error could hide the one for the line
  // directive.
  reader::get_reader_options(reader_)->macro_expansion_tracking = 2;
  maps_.seen_line_directive = true;
  EXPECT_EQ(locate(string, 0, 0, 0), "seen line directive");
}

TEST_F(SubstringLocations, ConcatenationRecords) {
  enter_file("s.c", {"\"a\" \"b\" \"c\""});
  const location_t a = range(1, 1, 3);
  const location_t b = range(1, 5, 7);
  const location_t c = range(1, 9, 11);
  int count = 0;
  location_t* locations = nullptr;
  EXPECT_FALSE(get_string_concatenation(table_, a, &count, &locations));

  const location_t two[] = {a, b};
  record_string_concatenation(table_, 2, two);
  ASSERT_TRUE(get_string_concatenation(table_, a, &count, &locations));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(locations[1], b);
  // Keyed by the start of the first literal's range, whatever its caret.
  ASSERT_TRUE(get_string_concatenation(table_, at(1, 1), &count, &locations));
  // Only the first literal's start is a key. The second literal belongs to the recorded string but
  // does not lead to it.
  EXPECT_FALSE(get_string_concatenation(table_, b, &count, &locations));

  // A new record for the same string replaces the old one.
  const location_t three[] = {a, b, c};
  record_string_concatenation(table_, 3, three);
  // The lookup is repeated because the earlier pointer was borrowed from the record that has just
  // been replaced.
  ASSERT_TRUE(get_string_concatenation(table_, a, &count, &locations));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(locations[2], c);
  // The three characters stand at columns 2, 6 and 10, one in each literal, so indices 0 to 2 give
  // the range 2-10 with the caret on 'c'. This passes only if the lookup uses the new record of
  // three.
  EXPECT_EQ(locate(a, 2, 0, 2), "1:10 2-10");

  // Strings at the built-in location are never recorded.
  const location_t builtin[] = {line_map::builtin_location, a};
  // The table uses keys 0 and 1 to mark empty and deleted slots, so a reserved location cannot
  // serve as a key. The call is simply ignored rather than treated as an error.
  record_string_concatenation(table_, 2, builtin);
  EXPECT_FALSE(get_string_concatenation(table_, line_map::builtin_location, &count, &locations));

  const source_span span = spelling_range_of(b);
  EXPECT_EQ(span.start, at(1, 5));
  EXPECT_EQ(span.finish, at(1, 7));
}

// No fixture is needed, as the checks fire before any maps or reader are used. EXPECT_DEATH runs
// each call in a child process and matches the function name in its error output, so the pattern
// tells which check stopped it.
TEST(SubstringLocationsChecks, MisuseIsAnInternalError) {
  location_t location = 0;
  int count = 0;
  location_t* locations = nullptr;
  EXPECT_DEATH(record_string_concatenation(nullptr, 1, &location), "record_string_concatenation");
  EXPECT_DEATH(get_string_concatenation(nullptr, 5, nullptr, &locations),
               "get_string_concatenation");
  EXPECT_DEATH(get_string_concatenation(nullptr, 5, &count, nullptr), "get_string_concatenation");
  EXPECT_DEATH(get_location_within_string(nullptr, nullptr, nullptr, 5, 0, 0, 0, 0, nullptr),
               "get_location_within_string");
  // Differs from the call above only in having a valid output pointer. That gets it past the outer
  // function's check, and the null reader or cache is then caught one level down.
  EXPECT_DEATH(get_location_within_string(nullptr, nullptr, nullptr, 5, 0, 0, 0, 0, &location),
               "get_substring_ranges_for_loc");
}

}  // namespace
}  // namespace substring_locations

namespace substring_locations {
namespace {

// Files named relative to the temporary directory, the current one while
// a test runs, so that the dump's columns do not depend on where it is.
class LocationDump : public SubstringLocations {
 protected:
  // The dump reopens the source files by the names in the maps, so once these are relative the
  // process must stand in the temporary directory. With a null buffer getcwd allocates the result,
  // hence the copy into a string and the free.
  void SetUp() override {
    SubstringLocations::SetUp();
    relative_names_ = true;
    char* here = getcwd(nullptr, 0);
    ASSERT_NE(here, nullptr);
    previous_directory_ = here;
    std::free(here);
    ASSERT_EQ(chdir(directory_.Path().c_str()), 0);
  }
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow.
  void TearDown() override {
    EXPECT_EQ(chdir(previous_directory_.c_str()), 0);
    SubstringLocations::TearDown();
  }
  std::string dump() {
    FILE* stream = std::tmpfile();
    dump_location_info(stream);
    std::string text = read_back(stream);
    std::fclose(stream);
    return text;
  }
  std::string previous_directory_;
};

TEST_F(LocationDump, OrdinaryMapsWithTheirLines) {
  // A column hint of 4 still gives 7 column bits, so lines start 128 apart: 2, 130 and 258. Column
  // 1 is the line's start plus one, and each character's location is read downwards: 'a' is 003
  // and 'x' is 259.
  enter_file("d.c", {"ab", "", "xyz"}, 4);
  // A location inside line 3 takes the listing up to it.
  at(3, 2);
  enter_file("e.h", {"#define X 1", "int e;", "", "// end"}, 200);
  at(4, 1);
  // Rows of hundreds for a map ending at 100 or above, of thousands too
  // for one ending at 1000 or above.
  EXPECT_EQ(dump(), R"(RESERVED LOCATIONS
  location_t interval: 0 <= loc < 2

ORDINARY MAP: 0
  location_t interval: 2 <= loc < 261
  file: d.c
  starting at line: 1
  column and range bits: 7
  column bits: 7
  range bits: 0
  reason: 0 (LC_ENTER)
  included from location: 0
d.c:  1|loc:    2|ab
                 |00
                 |00
                 |34
d.c:  2|loc:  130|
                 |
                 |
                 |
d.c:  3|loc:  258|xyz
                 |222
                 |566
                 |901

ORDINARY MAP: 1
  location_t interval: 261 <= loc < 1030
  file: e.h
  starting at line: 1
  column and range bits: 8
  column bits: 8
  range bits: 0
  reason: 0 (LC_ENTER)
  included from location: 258 (in ordinary map 0)
e.h:  1|loc:  261|#define X 1
                 |00000000000
                 |22222222222
                 |66666666777
                 |23456789012
e.h:  2|loc:  517|int e;
                 |000000
                 |555555
                 |112222
                 |890123
e.h:  3|loc:  773|
                 |
                 |
                 |
                 |
e.h:  4|loc: 1029|// end
                 |111111
                 |000000
                 |333333
                 |012345

UNALLOCATED LOCATIONS
  location_t interval: 1030 <= loc < 2147483648

MAX_LOCATION_T
  location_t interval: 2147483647 <= loc < 2147483648

AD-HOC LOCATIONS
  location_t interval: 2147483648 <= loc < 4294967295

)");
}

TEST_F(LocationDump, MacroMapsNewestFirstWithNotesOnTheirTokens) {
  // With 7 column bits the lines start at 2 and 130, so every number below is the line's start
  // plus a column: the '2' in SQ(2) is 130 + 12 = 142, and the first x of the macro's body is 2 +
  // 15 = 17.
  enter_file("m.c", {"#define SQ(x) x*x", "int i = SQ(2) + ID(3);"}, 40);
  at(2, 40);
  symtab::ident_node square{}, identity{};
  square.spelling = reinterpret_cast<const unsigned char*>("SQ");
  identity.spelling = reinterpret_cast<const unsigned char*>("ID");
  // Macro maps take locations downwards from the top: SQ's three tokens get 2147483645 to
  // 2147483647, and ID, added later, gets the one below them.
  const line_map::macro_map* sq = line_map::add_macro_map(&maps_, &square, at(2, 9), 3);
  line_map::set_macro_token_locations(&maps_, sq, 0, at(2, 12), at(1, 15));
  // The '*' comes from the macro's own body, so both its locations agree and the dump makes one
  // note of them. The tokens around it replace a parameter, so their two locations, the argument
  // and the parameter's place in the body, differ and give two notes.
  line_map::set_macro_token_locations(&maps_, sq, 1, at(1, 16), at(1, 16));
  line_map::set_macro_token_locations(&maps_, sq, 2, at(2, 12), at(1, 17));
  const line_map::macro_map* id = line_map::add_macro_map(&maps_, &identity, at(2, 17), 1);
  // A token whose both locations are those of the map's own first token.
  line_map::set_macro_token_locations(&maps_, id, 0, id->first_location, id->first_location);

  diagnostic::set_program_name("probe");
  diagnostic::diagnostic_engine_initialize(diagnostic::global_engine, 10);
  FILE* notes = std::tmpfile();
  // Sends the engine's output to a temporary file. It must be in place before dump() runs, and the
  // engine is finished before that file is closed, since its buffer holds the stream.
  diagnostic::global_engine->printer->buffer->stream = notes;
  const std::string text = dump();
  diagnostic::diagnostic_engine_finish(diagnostic::global_engine);
  diagnostic::set_program_name(nullptr);
  const std::string noted = read_back(notes);
  std::fclose(notes);

  // Drops the part about ordinary maps. The newline before the heading is kept because the raw
  // string below starts with one.
  const std::string macros = text.substr(text.find("\nMACRO"));
  EXPECT_EQ(macros, R"(
MACRO 1: ID (1 tokens)
  location_t interval: 2147483644 <= loc < 2147483645
  map->start_location: 2147483644
  macro_locations:
    0: 2147483644, 2147483644
x-location == y-location == 2147483644 encodes token # 0

MACRO 0: SQ (3 tokens)
  location_t interval: 2147483645 <= loc < 2147483648
  map->start_location: 2147483645
  macro_locations:
    0: 142, 17
    1: 18, 18
    2: 142, 19

MAX_LOCATION_T
  location_t interval: 2147483647 <= loc < 2147483648

AD-HOC LOCATIONS
  location_t interval: 2147483648 <= loc < 4294967295

)");
  EXPECT_EQ(noted,
            "m.c:2: note: expansion point is location 147\n"
            "m.c:2: note: expansion point is location 139\n"
            "m.c:2: note: token 0 has 'x-location == 142'\n"
            "m.c:2: note: token 0 has 'y-location == 17'\n"
            "m.c:1: note: token 1 has 'x-location == y-location == 18'\n"
            "m.c:2: note: token 2 has 'x-location == 142'\n"
            "m.c:2: note: token 2 has 'y-location == 19'\n");
}

TEST_F(SubstringLocations, LineMapStatistics) {
  enter_file("s.c", {"int i = M;"});
  symtab::ident_node macro{};
  macro.spelling = reinterpret_cast<const unsigned char*>("M");
  const line_map::macro_map* map = line_map::add_macro_map(&maps_, &macro, at(1, 9), 2);
  line_map::set_macro_token_locations(&maps_, map, 0, at(1, 9), at(1, 9));
  // Token 0 has two equal locations and token 1 has two different ones, so only one 4-byte
  // location counts as duplicated, out of 2 * 2 * 4 = 16 bytes of macro locations.
  line_map::set_macro_token_locations(&maps_, map, 1, at(1, 9), at(1, 2));
  // These counters are global and not part of the fixture's maps, so they are saved here and
  // restored once both reports are taken.
  const uint64_t expanded = line_map::macros_expanded_count;
  const uint64_t tokens = line_map::macro_tokens_count;
  line_map::macros_expanded_count = 3;
  line_map::macro_tokens_count = 10;
  // Amounts of 10240 and more are shown in kibibytes, above 0x9fffff in
  // mebibytes.
  maps_.packed_count = 10240;
  // 0xa00000 is 10 * 1024 * 1024 and prints as 10M, while 10240, the least amount scaled at all,
  // prints as 10k.
  maps_.unpacked_count = 0xa00000;
  FILE* stream = std::tmpfile();
  print_line_map_statistics(stream);
  const std::string text = read_back(stream);
  std::fclose(stream);
  // With no expansions there is nothing to divide by, and the report must leave out the line with
  // the average.
  line_map::macros_expanded_count = 0;
  FILE* quiet = std::tmpfile();
  print_line_map_statistics(quiet);
  const std::string without_macros = read_back(quiet);
  std::fclose(quiet);
  line_map::macros_expanded_count = expanded;
  line_map::macro_tokens_count = tokens;

  // The average is an integer division, 10 / 3 = 3. The used total is 24 for the ordinary map plus
  // 40 for the macro map with its locations, 64 in all.
  EXPECT_EQ(text,
            "Number of expanded macros:                         3\n"
            "Average number of tokens per macro expansion:      3\n"
            "\n"
            "Line Table allocations during the compilation process\n"
            "Number of ordinary maps used:            1 \n"
            "Ordinary map used size:                 24 \n"
            "Number of ordinary maps allocated:     256 \n"
            "Ordinary maps allocated size:         6144 \n"
            "Number of macro maps used:               1 \n"
            "Macro maps used size:                   24 \n"
            "Macro maps locations size:              16 \n"
            "Macro maps size:                        40 \n"
            "Duplicated maps locations size:          4 \n"
            "Total allocated maps size:              12k\n"
            "Total used maps size:                   64 \n"
            "Ad-hoc table size:                       0 \n"
            "Ad-hoc table entries used:               0 \n"
            "optimized_ranges:                       10k\n"
            "unoptimized_ranges:                     10M\n"
            "\n");
  EXPECT_EQ(without_macros.substr(0, without_macros.find("\n\n")),
            "Number of expanded macros:                         0");
}

}  // namespace
}  // namespace substring_locations
