// #line, line markers, #error, #warning, #ident and #sccs read from
// directive lines: where the tokens after them are said to be, the maps
// and the client's calls they give, and their messages.
#include "compiler/cpp/directives-line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/token-stream.h"

namespace directives {
namespace {

// The golden lists here describe each token as "spelling file:line".
using placed_case = lex_test::golden;

// The client callbacks below are lambdas without captures, so they reach the running test's list
// through this pointer.
std::vector<std::string>* calls = nullptr;

// Runs directive lines through the lexer and describes every token by its spelling and by the file
// and line its location expands to, so a wrong map shows up in the expected strings. Calls to the
// client are collected in client_calls.
class LineDirectiveTest : public lex_test::LexFixture {
 protected:
  void SetUp() override {
    LexFixture::SetUp();
    calls = &client_calls;
  }
  // The pointer is cleared after the base has torn down, so a callback made during that still has
  // a list to write to.
  void TearDown() override {
    LexFixture::TearDown();
    calls = nullptr;
  }
  std::vector<std::string> placed(const std::string& text) {
    open(text);
    std::vector<std::string> out;
    // The bound makes a lexer that never reaches the end fail the comparison instead of hanging
    // the test.
    for (int guard = 0; guard < 1000; ++guard) {
      const preproc_token* t = token_stream::_cpp_lex_token(r);
      if (t->kind == lex::CPP_EOF) break;
      const line_map::expanded_locus at =
          line_map::expand_location_with_aspect(&maps, t->location, line_map::ASPECT_CARET);
      out.push_back(
          std::string(reinterpret_cast<const char*>(spelling::token_spelling_text(r, t))) + " " +
          (at.file != nullptr ? at.file : "?") + ":" + std::to_string(at.line));
    }
    return out;
  }
  // Gives the golden comparison the placed strings in place of bare spellings.
  std::vector<std::string> tokens_of(const std::string& text) override { return placed(text); }
  void run(const placed_case& c) { run_golden(c); }
  std::vector<std::string> client_calls;
};

// Turns on the check of #line numbers against zero and the cap, which is otherwise silent.
auto pedantic = [](preproc_reader* r) { r->options.pedantic_warnings = true; };

TEST_F(LineDirectiveTest, LineDirective) {
  const placed_case cases[] = {
      {"renumbered",
       reader::c17_extended,
       nullptr,
       "a\n#line 10\nb\nc\n",
       {"a t.c:1", "b t.c:10", "c t.c:11"},
       {}},
      {"renamed",
       reader::c17_extended,
       nullptr,
       "#line 20 \"x.c\"\nb\n#line 3\nc\n",
       {"b x.c:20", "c x.c:3"},
       {}},
      {"escapes in the name are not translated",
       reader::c17_extended,
       nullptr,
       "#line 2 \"d\\\\e\\x41.c\"\nb\n",
       {"b d\\eA.c:2"},
       {}},
      {"digit separators", reader::c23_extended, nullptr, "#line 1'000\nb\n", {"b t.c:1000"}, {}},
      {"wrapped",
       reader::c17_extended,
       nullptr,
       "#line 4294967297\nb\n",
       {"b t.c:1"},
       {"0 0 1:7 line number out of range"}},
      {"out of range, pedantic",
       reader::c89_extended,
       pedantic,
       "#line 0\n#line 32768\n#line 32767\nb\n",
       {"b t.c:32767"},
       // After "#line 0" the next line is line 0.
       {"2 0 1:7 line number out of range", "2 0 0:7 line number out of range"}},
      {"the C99 cap",
       reader::c99_extended,
       pedantic,
       "#line 2147483648\n#line 2147483647\nb\n",
       {"b t.c:2147483647"},
       {"2 0 1:7 line number out of range"}},
      {"errors leave the numbering",
       reader::c17_extended,
       nullptr,
       "#line\n#line x\n#line 0x10\n#line 5 foo\n#line 6 L\"w\"\nb\n",
       {"b t.c:6"},
       {"3 0 1:6 unexpected end of file after #line",
        "3 0 2:7 \"x\" after #line is not a positive integer",
        "3 0 3:7 \"0x10\" after #line is not a positive integer",
        "3 0 4:9 \"foo\" is not a valid filename", "3 0 5:9 \"L\"w\"\" is not a valid filename"}},
      {"macros in the operands",
       reader::c17_extended,
       nullptr,
       "#define L 40\n#define F \"f.c\"\n#line L F\nx\n",
       {"x f.c:40"},
       {}},
      {"extra tokens",
       reader::c17_extended,
       nullptr,
       "#line 5 \"a.c\" b\nc\n",
       {"c a.c:5"},
       {"2 0 1:15 extra tokens at end of #line directive"}},
  };
  for (const placed_case& c : cases) run(c);
  // Rejected directives return before this flag is set. The last case is accepted in spite of its
  // extra token, so the flag must be on.
  EXPECT_TRUE(maps.seen_line_directive);
}

TEST_F(LineDirectiveTest, LineMarkers) {
  const placed_case cases[] = {
      {"enter and leave",
       reader::c17_extended,
       nullptr,
       "# 5 \"a.h\" 1\nx\n# 9 \"t.c\" 2\ny\n",
       {"x a.h:5", "y t.c:9"},
       {}},
      {"leaving to an empty name is leaving to the includer",
       reader::c17_extended,
       nullptr,
       "# 1 \"a.h\" 1\n# 7 \"\" 2\nx\n",
       {"x t.c:7"},
       {}},
      {"renumbered only",
       reader::c17_extended,
       nullptr,
       "# 40\nx\n# 50 \"b.c\"\ny\n",
       {"x t.c:40", "y b.c:50"},
       {}},
      {"leaving to another file",
       reader::c17_extended,
       nullptr,
       "# 1 \"a.h\" 1\n# 3 \"zzz\" 2\nx\n",
       {"x a.h:2"},
       {"0 0 2:0 file \"zzz\" linemarker ignored due to incorrect nesting"}},
      {"leaving the main file",
       reader::c17_extended,
       nullptr,
       "# 3 \"t.c\" 2\nx\n",
       {"x t.c:2"},
       {"0 0 2:0 file \"t.c\" linemarker ignored due to incorrect nesting"}},
      {"invalid flags",
       reader::c17_extended,
       nullptr,
       // Each marker numbers the next line as it is.
       "# 2 \"f\" 3 1\n# 3 \"f\" 4\n# 4 \"f\" 1 5\n# 5 \"f\" x\n# 6 \"f\" 2 1\nx\n",
       {"x f:6"},
       {"3 0 1:11 invalid flag \"1\" in line directive",
        "3 0 2:9 invalid flag \"4\" in line directive",
        "3 0 3:11 invalid flag \"5\" in line directive",
        "3 0 4:9 invalid flag \"x\" in line directive",
        "3 0 5:11 invalid flag \"1\" in line directive"}},
      {"bad number and name",
       reader::c17_extended,
       nullptr,
       "# 0x1 \"f\"\n# 5 foo\nx\n",
       {"x t.c:3"},
       {"3 0 1:3 \"0x1\" after # is not a positive integer",
        "3 0 2:5 \"foo\" is not a valid filename"}},
      {"extra tokens after the flags",
       reader::c17_extended,
       nullptr,
       "# 1 \"s.h\" 1 3 4 x\nx\n",
       {"x s.h:1"},
       {"2 0 1:17 extra tokens at end of ## directive"}},
  };
  for (const placed_case& c : cases) run(c);
}

// The kind of system header the flags give lands in the map and the buffer,
// and every change of file is told to the client.
TEST_F(LineDirectiveTest, LineMarkerFlagsAndFileChanges) {
  // KIND is expected from the flags 3 and 4, REASON from the flag 1; the two are independent, as
  // the cases without 1 show.
  const struct {
    const char* text;
    unsigned kind;
    line_map::map_reason reason;
  } cases[] = {
      {"# 1 \"s.h\" 1\n", 0, line_map::LC_ENTER},
      {"# 1 \"s.h\" 1 3\n", 1, line_map::LC_ENTER},
      {"# 1 \"s.h\" 1 3 4\n", 2, line_map::LC_ENTER},
      {"# 1 \"s.h\" 3\n", 1, line_map::LC_RENAME_VERBATIM},
      {"# 1 \"s.h\" 3 4\n", 2, line_map::LC_RENAME_VERBATIM},
  };
  for (const auto& c : cases) {
    // Each case has a new reader, so the callback must be set again after this and before the text
    // is opened.
    make();
    r->callbacks.on_file_change = [](preproc_reader*, const line_map::ordinary_map* map) {
      calls->push_back(std::string(map->file_name) + " " + std::to_string(map->reason) + " " +
                       std::to_string(map->system_header));
    };
    client_calls.clear();
    open(std::string(c.text) + "x\n");
    // Asking for x is enough to run the marker, which stands before it.
    EXPECT_EQ(token_stream::_cpp_lex_token(r)->kind, lex::CPP_NAME);
    const line_map::ordinary_map* map = line_map::last_ordinary_map(&maps);
    EXPECT_EQ(map->system_header, c.kind) << c.text;
    EXPECT_EQ(map->reason, c.reason) << c.text;
    // The buffer keeps its own copy of the kind, which must agree with the map's.
    EXPECT_EQ(r->lexer.buffers.top->system_level, c.kind) << c.text;
    // The whole list is compared, so a second call for the same marker would fail as well as a
    // missing one.
    EXPECT_EQ(client_calls, std::vector<std::string>{"s.h " + std::to_string(c.reason) + " " +
                                                     std::to_string(c.kind)})
        << c.text;
    EXPECT_TRUE(diagnostics.empty()) << c.text;
    EXPECT_TRUE(maps.seen_line_directive);
  }
}

// Already-preprocessed input obeys its line markers and copies #line.
TEST_F(LineDirectiveTest, PreprocessedInput) {
  run({"markers run, #line is text",
       reader::c17_extended,
       [](preproc_reader* r) { r->options.input_preprocessed = true; },
       "# 5 \"a.h\"\nx\n#line 9\n",
       {"x a.h:5", "# a.h:6", "line a.h:6", "9 a.h:6"},
       {}});
}

// A marker of line 0 for the file whose line 0 the reader entered, read
// at its start (the built-in definitions of preprocessed output read
// back), takes that map again instead of adding one.
TEST_F(LineDirectiveTest, MarkerOfLineZeroAtTheStartReusesTheMap) {
  make();
  reader::finish_reader_options(r);
  static std::string text = "\n# 0 \"t.c\"\nx\n";
  // The block is longer than the text and zeroed, and the newline put after the text is not
  // counted in the size passed on. The test does not free the block itself but hands it to the
  // buffer.
  auto* copy = static_cast<unsigned char*>(std::calloc(text.size() + 32, 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\n';
  const line_map::ordinary_map* entered =
      line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "t.c", 0);
  const line_map::location_t start = entered->first_location;
  buffers::push_input_buffer(r, copy, text.size(), false)->owned_storage = copy;
  // Static, so that the lambda can write to it without a capture.
  static const line_map::ordinary_map* told;
  told = nullptr;
  r->callbacks.on_file_change = [](preproc_reader*, const line_map::ordinary_map* map) {
    told = map;
  };
  const preproc_token* x = token_stream::_cpp_lex_token(r);
  EXPECT_EQ(x->kind, lex::CPP_NAME);
  // One map in use means that none was added, and the client must be told of that same map.
  EXPECT_EQ(maps.ordinary.used, 1u);
  EXPECT_EQ(told, &maps.ordinary.maps[0]);
  EXPECT_EQ(maps.ordinary.maps[0].first_location, start);
  EXPECT_EQ(line_map::expand_location_with_aspect(&maps, x->location, line_map::ASPECT_CARET).line,
            0);
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(LineDirectiveTest, ParseLineNumber) {
  // 4294967295 is the last value that fits, and one more wraps to 0. 42949672950 wraps at the
  // multiplication and leaves 42949672950 - 9 * 2^32 = 4294967286. An empty text is not an error
  // and reads as 0.
  const struct {
    const char* digits;
    bool error;
    uint32_t value;
    bool wrapped;
  } cases[] = {
      {"0", false, 0, false},         {"4294967295", false, 4294967295u, false},
      {"4294967296", false, 0, true}, {"42949672950", false, 4294967286u, true},
      {"1'2'3", false, 123, false},   {"12'", true, 0, false},
      {"1a", true, 0, false},         {"", false, 0, false},
  };
  for (const auto& c : cases) {
    // Starts at a value that no case expects, so a success that forgot to write it would show.
    uint32_t value = 7;
    bool wrapped = false;
    const bool error = parse_line_number(reinterpret_cast<const unsigned char*>(c.digits),
                                         std::strlen(c.digits), &value, &wrapped);
    EXPECT_EQ(error, c.error) << c.digits;
    // Nothing is promised about the value or the wrapped flag after an error.
    if (c.error) continue;
    EXPECT_EQ(value, c.value) << c.digits;
    EXPECT_EQ(wrapped, c.wrapped) << c.digits;
  }
}

TEST_F(LineDirectiveTest, MessageDirectives) {
  // M is defined as 1 but appears by name in the message, and a run of blanks becomes one.
  // "#error" alone still has the blank after its name. The positions are those of the directive
  // names, such as 3:6 for the indented warning. Under #if 0 neither directive speaks.
  const placed_case cases[] = {
      {"error and warning",
       reader::c23_extended,
       [](preproc_reader* r) { r->options.warning_directive = true; },
       "#define M 1\n#error a  M \"c\"+\n  #  warning  x\n#error\nz\n",
       {"z t.c:5"},
       {"3 0 2:2 #error a M \"c\"+", "1 18 3:6 #warning x", "3 0 4:2 #error "}},
      {"skipped", reader::c17_extended, nullptr, "#if 0\n#error no\n#warning no\n#endif\n", {}, {}},
  };
  for (const placed_case& c : cases) run(c);
}

TEST_F(LineDirectiveTest, IdentAndSccs) {
  make();
  // The callback gets the string as an untyped pointer to its token, and the location is that of
  // the directive.
  r->callbacks.on_ident = [](preproc_reader* reader, line_map::location_t location,
                             const void* string) {
    const auto* token = static_cast<const preproc_token*>(string);
    const line_map::expanded_locus at =
        line_map::expand_location_with_aspect(reader->line_maps, location, line_map::ASPECT_CARET);
    calls->push_back(std::to_string(at.line) + " " +
                     reinterpret_cast<const char*>(spelling::token_spelling_text(reader, token)));
  };
  EXPECT_EQ(placed("#ident \"v1\"\n#sccs \"v2\" x\n#ident v\n#ident\n#ident L\"w\"\ny\n"),
            std::vector<std::string>{"y t.c:6"});
  // Only the two narrow strings reach the client. The second does so although x follows it, which
  // costs just the extra tokens message below.
  EXPECT_EQ(client_calls, (std::vector<std::string>{"1 \"v1\"", "2 \"v2\""}));
  EXPECT_EQ(diagnostics, (std::vector<std::string>{
                             "2 0 2:12 extra tokens at end of #sccs directive",
                             "3 0 3:8 invalid #ident directive", "3 0 4:7 invalid #ident directive",
                             "3 0 5:8 invalid #ident directive"}));
}

}  // namespace
}  // namespace directives
