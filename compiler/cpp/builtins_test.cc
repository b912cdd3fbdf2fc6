/*
 * Checks the built-in macros at three levels: the text made for a node, the single token macro
 * expansion reads from it, and the build time behind the date texts. The fixture makes a reader
 * with stub client callbacks in a fixed UTC zone, opens source text under a chosen file name and
 * lexes up to the macro's name. From there a test asks for the text or expands the name, then
 * compares the result, the tokens left unread and the diagnostics collected. Table-driven tests
 * call fresh() for each case, because cached dates, the counter and the directive state live in
 * the reader. The stub epoch and its query count are globals shared by the tests, and fresh()
 * resets them too.
 */
#include "compiler/cpp/builtins.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/expr.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/token-stream.h"
#include "core/util.h"
#include "tests/support/support.h"

namespace builtins {
namespace {

// The client's epoch, and how often it was asked for.
time_t client_epoch = -1;
int epoch_queries = 0;
// Counts its calls, so a test can tell a cached build time from one asked for again.
time_t query_epoch(preproc_reader*) {
  ++epoch_queries;
  return client_epoch;
}

// The sum shows which argument the caller passed: 201900 means 0, as __has_attribute and
// __has_cpp_attribute pass, and 201901 means 1, as __has_c_attribute passes.
int query_attribute(preproc_reader*, int c_attribute) { return 201900 + c_attribute; }
int query_builtin(preproc_reader*) { return 7; }
// Tells the two callers apart in the same way: __has_feature passes 1 and gets 41, __has_extension
// passes 0 and gets 40.
int query_feature(preproc_reader*, int feature) { return 40 + feature; }
// Ignores the name it is given, so a result of "t.c" proves that the mapping was not applied.
const char* map_name(const char*) { return "mapped/name.c"; }

// Tests run in UTC, whatever the machine's zone, so that local time is
// known.
class BuiltinsTest : public lex_test::LexFixture {
 protected:
  // The old zone is copied into a string before setenv, because the pointer from getenv may not
  // survive a change of the environment. had_zone keeps an unset TZ apart from an empty one, which
  // the teardown has to restore differently. tzset makes the C library take up the new value.
  static void SetUpTestSuite() {
    const char* zone = std::getenv("TZ");
    had_zone = zone != nullptr;
    if (had_zone) saved_zone = zone;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  // Puts the zone back for other suites in the same process; a TZ that was not set before is
  // removed instead of being set to an empty text.
  static void TearDownTestSuite() {
    if (had_zone)
      setenv("TZ", saved_zone.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  void SetUp() override {
    LexFixture::SetUp();
    fresh();
  }
  // A new reader with the client's callbacks and every built-in marked.
  void fresh() {
    // An epoch of -1 makes the reader fall back to the clock, so a test that wants fixed dates
    // must set client_epoch after fresh() and before the first date is asked for. The first answer
    // is kept for the reader's life.
    client_epoch = -1;
    epoch_queries = 0;
    diagnostics.clear();
    make();
    reader::reader_callbacks* c = reader::get_reader_callbacks(r);
    c->query_build_epoch = query_epoch;
    c->query_attribute = query_attribute;
    c->query_builtin = query_builtin;
    c->query_feature = query_feature;
    reader::install_special_builtins(r);
    // __STDC__ is marked by a call of its own, after the general installation.
    reader::reinstall_special_builtin(r, "__STDC__");
  }
  symtab::ident_node* node(const char* name) {
    return identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>(name),
                                          static_cast<uint32_t>(std::strlen(name)));
  }
  // Opens TEXT as the file FILE.
  buffers::input_buffer* open_as(const std::string& text, const char* file) {
    buffers::input_buffer* buffer = open(text);
    line_map::add_ordinary_map(&maps, line_map::LC_RENAME, 0, file, 1);
    return buffer;
  }
  // The first name token spelled NAME.
  const preproc_token* find(const char* name) {
    // Reads and drops tokens until the name turns up, which leaves the lexer directly behind it.
    // The __has_include tests depend on that, since the operand is read from the stream next. At
    // the end of the input the test is marked as failed and the end token is returned, so callers
    // must check the kind before they use the node.
    for (;;) {
      const preproc_token* t = token_stream::_cpp_lex_token(r);
      if (t->kind == lex::CPP_EOF) {
        ADD_FAILURE() << "no " << name;
        return t;
      }
      if (t->kind == lex::CPP_NAME && spelling::token_is_name(t, name)) return t;
    }
  }
  // The text of the built-in named NAME, expanded where it appears (as if
  // in a directive's line when IN_DIRECTIVE).
  std::string text_of(const char* name, bool in_directive = false) {
    const preproc_token* t = find(name);
    if (t->kind == lex::CPP_EOF) return "";
    // The directive state starts only once the name is found, so the tokens before it are lexed as
    // ordinary text. It is not ended here: what rest() reads afterwards still belongs to the
    // directive's line.
    if (in_directive) directives::begin_directive_state(r);
    return reinterpret_cast<const char*>(
        _cpp_builtin_macro_text(r, t->val.ident.node, t->location));
  }
  // Asks for the text without reading a token and with location 0, for cases where the name does
  // not stand in the current buffer or where the use has no location.
  std::string text_of_node(const char* name) {
    return reinterpret_cast<const char*>(_cpp_builtin_macro_text(r, node(name), 0));
  }
  // The rest of the tokens: their kinds and spellings.
  std::vector<std::string> rest() {
    std::vector<std::string> out;
    // The bound makes a lexer that never reaches the end fail the comparison instead of hanging
    // the test.
    for (int guard = 0; guard < 100; ++guard) {
      const preproc_token* t = token_stream::_cpp_lex_token(r);
      std::string d = lex::token_kind_table[t->kind].text;
      // Kinds without a spelling category give their table text alone. The name x becomes "NAME x"
      // while the end of input is just "EOF", which is why each expected list closes with "EOF".
      if (lex::token_kind_table[t->kind].category != lex::category_none)
        d += std::string(" ") + reinterpret_cast<const char*>(spelling::token_spelling_text(r, t));
      out.push_back(d);
      if (t->kind == lex::CPP_EOF) break;
    }
    return out;
  }

  // A directory holding here.h as both search chains of the reader; it
  // outlives every reader of the test.
  void search_here() {
    // The directory and its empty header are made once a test, but the chains belong to the reader
    // and must be set again after each fresh(). search_dir.name points into search_path, so that
    // string must not change once it is filled.
    if (search_path.empty()) {
      search_path = search_temp.Path();
      Test_Support::Write_File(search_path + "/here.h", "");
      search_dir.name = search_path.c_str();
    }
    files::set_include_chains(r, &search_dir, &search_dir, true);
  }

  Test_Support::Temp_Dir search_temp;
  std::string search_path;
  files::include_dir search_dir{};
  static inline std::string saved_zone;
  static inline bool had_zone = false;
};

// FILE is the presumed name and MACRO the name to look for in SOURCE. SETUP may be null; otherwise
// it runs after the buffer is opened and before a token is read, so it can change the options, the
// callbacks or the buffer itself.
struct text_case {
  const char* name;
  const char* file;
  const char* source;
  std::function<void(preproc_reader*, buffers::input_buffer*)> setup;
  const char* macro;
  const char* expected;
  std::vector<std::string> messages;
  bool in_directive = false;
};

TEST_F(BuiltinsTest, TheTextOfEachBuiltIn) {
  // Each message carries the line and column of the use: in "a __COUNTER__" the name begins at
  // 1:3. The two invalid kinds at the end still yield the text "1" next to their error, so the
  // caller has something to lex.
  const text_case cases[] = {
      {"__LINE__ gives the line of its use",
       "t.c",
       "a\n\nb __LINE__\n",
       nullptr,
       "__LINE__",
       "3",
       {}},
      {"__FILE__ is the presumed name",
       "dir/t.c",
       "__FILE__\n",
       nullptr,
       "__FILE__",
       "\"dir/t.c\"",
       {}},
      {"quotes, backslashes and newlines of a name are escaped",
       "a\"b\\c\nd.c",
       "__FILE__\n",
       nullptr,
       "__FILE__",
       "\"a\\\"b\\\\c\\nd.c\"",
       {}},
      {"__FILE_NAME__ keeps the last component",
       "dir/sub/t.c",
       "__FILE_NAME__\n",
       nullptr,
       "__FILE_NAME__",
       "\"t.c\"",
       {}},
      {"__FILE_NAME__ of a name without directory",
       "t.c",
       "__FILE_NAME__\n",
       nullptr,
       "__FILE_NAME__",
       "\"t.c\"",
       {}},
      {"__BASE_FILE__ is the main file's name",
       "inc.h",
       "__BASE_FILE__\n",
       [](preproc_reader* r, buffers::input_buffer*) {
         // The literal holds one backslash, and the expected text holds two: the base file's name
         // is escaped like that of __FILE__.
         r->main_file_name = Util::checked_strdup("main\\.c");
       },
       "__BASE_FILE__",
       "\"main\\\\.c\"",
       {}},
      {"the client maps names outside a directive",
       "t.c",
       "__FILE__\n",
       [](preproc_reader* r, buffers::input_buffer*) { r->callbacks.map_file_name = map_name; },
       "__FILE__",
       "\"mapped/name.c\"",
       {}},
      {"but not inside one",
       "t.c",
       "__FILE__\n",
       [](preproc_reader* r, buffers::input_buffer*) { r->callbacks.map_file_name = map_name; },
       "__FILE__",
       "\"t.c\"",
       {},
       true},
      {"__INCLUDE_LEVEL__ is 0 in the main file",
       "t.c",
       "__INCLUDE_LEVEL__\n",
       nullptr,
       "__INCLUDE_LEVEL__",
       "0",
       {}},
      {"__STDC__ is 1", "t.c", "__STDC__\n", nullptr, "__STDC__", "1", {}},
      {"and 0 in a system header",
       "t.c",
       "__STDC__\n",
       [](preproc_reader*, buffers::input_buffer* b) { b->system_level = 1; },
       "__STDC__",
       "0",
       {}},
      {"__has_attribute asks the client",
       "t.c",
       "__has_attribute\n",
       nullptr,
       "__has_attribute",
       "201900",
       {}},
      {"__has_cpp_attribute asks it the same",
       "t.c",
       "__has_cpp_attribute\n",
       nullptr,
       "__has_cpp_attribute",
       "201900",
       {}},
      {"__has_c_attribute asks for a standard attribute",
       "t.c",
       "__has_c_attribute\n",
       nullptr,
       "__has_c_attribute",
       "201901",
       {}},
      {"__has_builtin", "t.c", "__has_builtin\n", nullptr, "__has_builtin", "7", {}},
      {"__has_feature", "t.c", "__has_feature\n", nullptr, "__has_feature", "41", {}},
      {"__has_extension", "t.c", "__has_extension\n", nullptr, "__has_extension", "40", {}},
      {"__COUNTER__ inside a directive with -fdirectives-only",
       "t.c",
       "a __COUNTER__\n",
       [](preproc_reader* r, buffers::input_buffer*) { r->options.directives_only = true; },
       "__COUNTER__",
       "0",
       {"3 0 1:3 __COUNTER__ expanded inside directive with -fdirectives-only"},
       true},
      {"_Pragma has no text",
       "t.c",
       "_Pragma\n",
       nullptr,
       "_Pragma",
       "1",
       {"4 0 1:1 invalid built-in macro \"_Pragma\""}},
      {"nor has a kind beyond the last",
       "t.c",
       "__odd\n",
       [](preproc_reader* r, buffers::input_buffer*) {
         // Interning the name before the source is lexed makes the lexer find this same node. Its
         // kind is set to 18, one past BT_HAS_EXTENSION, the last real kind.
         identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>("__odd"),
                                        5)
             ->value.builtin = builtin_kind_count;
       },
       "__odd",
       "1",
       {"4 0 1:1 invalid built-in macro \"__odd\""}},
  };
  for (const text_case& c : cases) {
    fresh();
    buffers::input_buffer* b = open_as(c.source, c.file);
    if (c.setup) c.setup(r, b);
    // Drops whatever opening and setup may have reported, so that only the messages of the
    // expansion are compared.
    diagnostics.clear();
    EXPECT_EQ(text_of(c.macro, c.in_directive), c.expected) << c.name;
    EXPECT_EQ(diagnostics, c.messages) << c.name;
  }
}

TEST_F(BuiltinsTest, IncludeLevelCountsTheFilesEntered) {
  // Only line maps are entered here and no further buffer is pushed, so the 2 comes from the depth
  // of the maps: the main file is 0 and each LC_ENTER adds one.
  open_as("__INCLUDE_LEVEL__\n", "t.c");
  line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "inc.h", 1);
  line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "deeper.h", 1);
  EXPECT_EQ(text_of("__INCLUDE_LEVEL__"), "2");
}

TEST_F(BuiltinsTest, LineOfAMacroArgumentIsTheLineOfTheExpansionPoint) {
  // A token of an expansion that started on line 1 while its arguments ran
  // on to line 3.
  open_as("f(\n\n__LINE__)\n", "t.c");
  const preproc_token* f = find("f");
  const line_map::location_t point = f->location;
  const preproc_token* line = find("__LINE__");
  const line_map::macro_map* map = line_map::add_macro_map(&maps, node("f"), point, 1);
  const line_map::location_t virtual_location =
      line_map::set_macro_token_locations(&maps, map, 0, line->location, line->location);
  EXPECT_EQ(reinterpret_cast<const char*>(
                _cpp_builtin_macro_text(r, line->val.ident.node, virtual_location)),
            std::string("1"));
  EXPECT_EQ(reinterpret_cast<const char*>(
                _cpp_builtin_macro_text(r, line->val.ident.node, line->location)),
            std::string("3"));
}

TEST_F(BuiltinsTest, TraditionalLineIsTheLineBeingRead) {
  open_as("a\nb\n", "t.c");
  find("b");
  // Without a location of the use, only the traditional form knows it.
  EXPECT_EQ(text_of_node("__LINE__"), "0");
  r->options.traditional_mode = true;
  EXPECT_EQ(text_of_node("__LINE__"), "2");
}

TEST_F(BuiltinsTest, CounterCountsEveryUse) {
  // The third use stands on another line to show that the count runs on across lines. It goes up
  // with each text asked for, so asking twice for one use would skip a number.
  open_as("__COUNTER__ __COUNTER__\n__COUNTER__\n", "t.c");
  EXPECT_EQ(text_of("__COUNTER__"), "0");
  EXPECT_EQ(text_of("__COUNTER__"), "1");
  EXPECT_EQ(text_of("__COUNTER__"), "2");
  EXPECT_TRUE(diagnostics.empty());
}

struct date_case {
  const char* name;
  time_t epoch;
  const char* date;
  const char* time;
  std::vector<std::string> messages;
};

// For 1700000000 the last day has 80000 seconds, which is 22:13:20. The large case adds 1000
// cycles of 12622780800 seconds to the first second of year 10000 and so lands on January 1 of
// 410000. One-digit days are padded with a space, and years are not cut to four digits.
TEST_F(BuiltinsTest, DateAndTimeOfAFixedEpochAreInUniversalTime) {
  const date_case cases[] = {
      {"the epoch itself", 0, "\"Jan  1 1970\"", "\"00:00:00\"", {}},
      {"a day of two digits", 1700000000, "\"Nov 14 2023\"", "\"22:13:20\"", {}},
      {"the last second of year 9999", 253402300799, "\"Dec 31 9999\"", "\"23:59:59\"", {}},
      {"past year 9999 the date grows", 253402300800, "\"Jan  1 10000\"", "\"00:00:00\"", {}},
      {"a thousand 400-year cycles later", 12876183100800, "\"Jan  1 410000\"", "\"00:00:00\"", {}},
      {"before the epoch", -86400, "\"Dec 31 1969\"", "\"00:00:00\"", {}},
      {"a time that cannot be broken down is unknown",
       INT64_MAX,
       "\"??? ?? ????\"",
       "\"??:??:??\"",
       {"0 0 1:1 could not determine date and time: Value too large for defined data type"}},
  };
  for (const date_case& c : cases) {
    fresh();
    client_epoch = c.epoch;
    open_as("__DATE__ __TIME__\n", "t.c");
    EXPECT_EQ(text_of("__DATE__"), c.date) << c.name;
    EXPECT_EQ(text_of("__TIME__"), c.time) << c.name;
    EXPECT_EQ(diagnostics, c.messages) << c.name;
    // Both texts come from one query. In the failing case this also means that the error is
    // reported once, at __DATE__, while __TIME__ gets its question marks without a second message.
    EXPECT_EQ(epoch_queries, 1) << c.name;
  }
}

TEST_F(BuiltinsTest, TheBuildTimeIsTheClientsOrTheClock) {
  client_epoch = 1700000000;
  build_time_answer when = build_time(r);
  EXPECT_EQ(when.kind, build_time_fixed);
  EXPECT_EQ(when.value, 1700000000);
  // A changed epoch must not show: date and time have to agree within one reader, so the first
  // answer stays.
  client_epoch = 5;
  EXPECT_EQ(build_time(r).value, 1700000000);  // kept
  EXPECT_EQ(epoch_queries, 1);

  fresh();
  // Clock readings before and after enclose the answer, as its exact second cannot be known.
  const time_t before = std::time(nullptr);
  when = build_time(r);
  EXPECT_EQ(when.kind, build_time_current);
  EXPECT_GE(when.value, before);
  EXPECT_LE(when.value, std::time(nullptr));

  // Without the client's callback the clock is read, in local time.
  fresh();
  r->callbacks.query_build_epoch = nullptr;
  open_as("__DATE__\n", "t.c");
  const std::string date = text_of("__DATE__");
  char expected[32];
  const time_t now = std::time(nullptr);
  // %e pads the day with a space as __DATE__ does; %d would write a zero and differ on the first
  // nine days of a month.
  std::strftime(expected, sizeof expected, "\"%b %e %Y\"", std::localtime(&now));
  EXPECT_EQ(date, expected);
}

TEST_F(BuiltinsTest, DateAndTimeWarnOfReproducibilityAtEachUse) {
  client_epoch = 0;
  r->options.warn_date_time_macros = true;
  open_as("__DATE__ __TIME__ __DATE__\n", "t.c");
  EXPECT_EQ(text_of("__DATE__"), "\"Jan  1 1970\"");
  EXPECT_EQ(text_of("__TIME__"), "\"00:00:00\"");
  EXPECT_EQ(text_of("__DATE__"), "\"Jan  1 1970\"");
  // The second __DATE__ reuses the kept text and still warns. The warning belongs to the use, at
  // columns 1, 10 and 19, and not to the making of the text.
  const std::vector<std::string> expected = {
      "0 21 1:1 macro \"__DATE__\" might prevent reproducible builds",
      "0 21 1:10 macro \"__TIME__\" might prevent reproducible builds",
      "0 21 1:19 macro \"__DATE__\" might prevent reproducible builds"};
  EXPECT_EQ(diagnostics, expected);
}

// ERROR is an errno value stored with the file; 0 means that its status was read and MODIFIED
// counts.
struct stamp_case {
  const char* name;
  bool warn;
  int64_t modified;
  int error;
  const char* expected;
  std::vector<std::string> messages;
};

TEST_F(BuiltinsTest, TimestampIsTheCurrentFilesModificationTime) {
  // The last case has the same modification time, 0, as the 1970 case and differs only in its
  // error, so it shows that the error is looked at before the time is used.
  const stamp_case cases[] = {
      {"a time of this century", true, 1700000000, 0, "\"Tue Nov 14 22:13:20 2023\"", {}},
      {"a day of one digit", false, 0, 0, "\"Thu Jan  1 00:00:00 1970\"", {}},
      {"past year 9999 the text grows",
       false,
       253402300800,
       0,
       "\"Sat Jan  1 00:00:00 10000\"",
       {}},
      {"a time that cannot be broken down",
       false,
       INT64_MAX,
       0,
       "\"??? ??? ?? ??:??:?? ????\"",
       {"0 0 1:1 could not determine file timestamp: Value too large for defined data type"}},
      {"a file whose status is unknown",
       false,
       0,
       EACCES,
       "\"??? ??? ?? ??:??:?? ????\"",
       {"0 0 1:1 could not determine file timestamp: Permission denied"}},
  };
  for (const stamp_case& c : cases) {
    fresh();
    r->options.warn_date_time_macros = c.warn;
    buffers::input_buffer* b = open_as("__TIMESTAMP__ __TIMESTAMP__\n", "t.c");
    files::include_file file{};
    file.file_status.Modification_Time = c.modified;
    file.error = c.error;
    // The buffer only borrows this local file, so the pointer must be cleared before the loop body
    // ends, or the buffer would keep the address of a dead object.
    b->source_file = &file;
    // The warning for the use comes before any error about the timestamp itself, hence the
    // insertion at the front.
    std::vector<std::string> messages = c.messages;
    if (r->options.warn_date_time_macros)
      messages.insert(messages.begin(),
                      "0 21 1:1 macro \"__TIMESTAMP__\" might prevent reproducible builds");
    EXPECT_EQ(text_of("__TIMESTAMP__"), c.expected) << c.name;
    EXPECT_EQ(diagnostics, messages) << c.name;
    // Made once a buffer.
    diagnostics.clear();
    // With the warning off, an empty list shows that a stamp which could not be determined is kept
    // as well: its error is not repeated at the second use.
    r->options.warn_date_time_macros = false;
    EXPECT_EQ(text_of("__TIMESTAMP__"), c.expected) << c.name;
    EXPECT_TRUE(diagnostics.empty()) << c.name;
    b->source_file = nullptr;
  }
}

TEST_F(BuiltinsTest, TimestampOfTheMainFileAndOfTextWithoutFile) {
  Test_Support::Temp_Dir temp;
  const std::string path = Test_Support::Write_File(temp.Path() + "/main.c", "__TIMESTAMP__\n");
  // utimensat takes the access time first and the modification time second; the second is the one
  // that matters here.
  const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  reader::finish_reader_options(r);
  ASSERT_NE(reader::read_main_file(r, path.c_str(), false), nullptr);
  buffers::input_buffer* main = r->lexer.buffers.top;
  EXPECT_EQ(text_of("__TIMESTAMP__"), "\"Tue Nov 14 22:13:20 2023\"");
  // A text pushed over the main file has no file: the number 1.
  unsigned char text[32] = "x\n";
  buffers::push_input_buffer(r, text, 1, true);
  // The name does not occur in the pushed text, so the node is asked directly; the buffer on top
  // decides which file is meant.
  EXPECT_EQ(text_of_node("__TIMESTAMP__"), "1");
  buffers::pop_input_buffer(r);
  EXPECT_EQ(r->lexer.buffers.top, main);
  EXPECT_TRUE(diagnostics.empty());
}

struct include_case {
  const char* name;
  const char* line;  // a directive's line, or text outside one
  bool in_directive;
  const char* expected;
  std::vector<std::string> rest;  // the tokens left on the line
  std::vector<std::string> messages;
};

TEST_F(BuiltinsTest, HasIncludeLooksTheOperandUp) {
  const std::vector<std::string> eol = {"EOF"};
  // The leftover tokens show how far the operand was read. Without '(' the header name is still
  // taken and x stays. Without ')' the x is swallowed in the search for it, so only the end is
  // left. The unterminated '<' still finds here.h, because the name is glued from the tokens up to
  // the end of the line.
  const include_case cases[] = {
      {"a header name", "__has_include(<here.h>) x", true, "1", {"NAME x", "EOF"}, {}},
      {"a string", "__has_include(\"here.h\")", true, "1", eol, {}},
      {"a missing header", "__has_include(<gone.h>)", true, "0", eol, {}},
      {"the next of the chain from the main file",
       "__has_include_next(<here.h>)",
       true,
       "1",
       eol,
       {}},
      {"no parenthesis",
       "__has_include \"here.h\" x",
       true,
       "1",
       {"NAME x", "EOF"},
       {"3 0 1:15 missing '(' before \"__has_include\" operand"}},
      {"nothing at all",
       "__has_include",
       true,
       "0",
       eol,
       {"3 0 1:1 missing '(' before \"__has_include\" operand"}},
      {"nothing after the parenthesis",
       "__has_include(",
       true,
       "0",
       eol,
       {"3 0 1:14 operator \"__has_include\" requires a header-name",
        "3 0 1:14 missing ')' after \"__has_include\" operand"}},
      {"an operand that is no name",
       "__has_include(here) x",
       true,
       "0",
       {"NAME x", "EOF"},
       {"3 0 1:15 operator \"__has_include\" requires a header-name"}},
      {"an unclosed operand",
       "__has_include(<here.h> x",
       true,
       "1",
       eol,
       {"3 0 1:24 missing ')' after \"__has_include\" operand"}},
      {"an unterminated '<'",
       "__has_include(<here.h",
       true,
       "1",
       eol,
       {"3 0 1:21 missing terminating > character",
        "3 0 1:21 missing ')' after \"__has_include\" operand"}},
      {"outside a directive it still answers",
       "__has_include(<here.h>) x",
       false,
       "1",
       {"NAME x", "EOF"},
       {"3 0 1:1 \"__has_include\" used outside of preprocessing directive"}},
  };
  for (const include_case& c : cases) {
    fresh();
    search_here();
    open_as(std::string(c.line) + "\n", "t.c");
    EXPECT_EQ(text_of(std::strstr(c.line, "_next") ? "__has_include_next" : "__has_include",
                      c.in_directive),
              c.expected)
        << c.name;
    // The lexer's header-name mode must be off again however the operand ended, also after the
    // error cases.
    EXPECT_FALSE(r->lexer.angled_headers) << c.name;
    // The rest is read before the diagnostics are compared, so a message caused by the leftover
    // tokens would be noticed too.
    EXPECT_EQ(rest(), c.rest) << c.name;
    EXPECT_EQ(diagnostics, c.messages) << c.name;
  }
}

TEST_F(BuiltinsTest, HasIncludeDoesNotLookUpWhileEvaluationIsSkipped) {
  search_here();
  open_as("__has_include(<here.h>)\n", "t.c");
  // The header exists, so the 0 can only come from the skipped evaluation. The two checks below
  // show that the file was not even entered in the reader's list, as a lookup would have side
  // effects.
  r->expression.skip_evaluation = 1;
  EXPECT_EQ(text_of("__has_include", true), "0");
  EXPECT_FALSE(files::included(r, "here.h"));
  EXPECT_EQ(r->includes.all_files, nullptr);
}

struct expansion_case {
  const char* name;
  const char* text;
  std::vector<std::string> tokens;
};

// Built-ins read through macro expansion: each token that is not padding,
// the line and column where its expansion happened and, for a token of a
// macro map, the map's macro.
TEST_F(BuiltinsTest, ExpansionGivesOneTokenWhereTheNameWas) {
  const expansion_case cases[] = {
      {"in the text", "x __LINE__ __FILE__ y\n", {"x 1:1", "1 1:3", "\"t.c\" 1:12", "y 1:21"}},
      {"inside a macro a map of its own",
       "#define L __LINE__\na\nL\n",
       {"a 2:1", "3 3:1 __LINE__"}},
      {"in an argument spread over lines, the line where it stands",
       "#define f(x) x\nf(\n\n__LINE__)\n",
       {"4 2:1 f"}},
      {"in a function-like macro's body, the line of the macro's name",
       "#define g(x) x __LINE__\ng(\n1\n)\n",
       {"1 2:1 g", "2 2:1 __LINE__"}},
      {"successive counts", "__COUNTER__ __COUNTER__\n__COUNTER__\n", {"0 1:1", "1 1:13", "2 2:1"}},
      {"in #if",
       "#if __LINE__ == 1 && __COUNTER__ == 0 && __INCLUDE_LEVEL__ == 0\nyes\n#endif\n"
       "__COUNTER__\n",
       {"yes 2:1", "1 4:1"}},
      {"header names in #if, also from macros",
       "#define H <here.h>\n#define Q \"here.h\"\n#define HI __has_include(<here.h>)\n"
       "#if __has_include(<here.h>) && !__has_include(<gone.h>) && __has_include(H) && "
       "__has_include(Q) && HI\nyes\n#endif\n",
       {"yes 5:1"}},
  };
  for (const expansion_case& c : cases) {
    fresh();
    client_epoch = 0;
    search_here();
    open_as(c.text, "t.c");
    std::vector<std::string> out;
    for (int guard = 0; guard < 100; ++guard) {
      line_map::location_t at = 0;
      const preproc_token* t = macro_expand::expanded_token_with_location(r, &at);
      if (t->kind == lex::CPP_PADDING) continue;
      if (t->kind == lex::CPP_EOF) break;
      std::string d = reinterpret_cast<const char*>(spelling::token_spelling_text(r, t));
      const line_map::expanded_locus where =
          line_map::expand_location_1(r->line_maps, at, true, line_map::ASPECT_CARET);
      d += " " + std::to_string(where.line) + ":" + std::to_string(where.column);
      // Only a location from a macro map may be cast to macro_map; tokens read straight from the
      // text keep the short form, such as "x 1:1".
      if (line_map::location_is_from_macro(r->line_maps, at))
        d += std::string(" ") +
             line_map::macro_map_macro_name(static_cast<const line_map::macro_map*>(
                 line_map::map_for_location(r->line_maps, at)));
      out.push_back(d);
    }
    EXPECT_EQ(out, c.tokens) << c.name;
    EXPECT_TRUE(diagnostics.empty()) << c.name;
  }
}

TEST_F(BuiltinsTest, HasIncludeLeavesTheEndOfAMacroArgumentToTheArgument) {
  search_here();
  // The first ')' closes the inner parenthesis for f's argument collection, but the unterminated
  // '<' takes it into the header name. The argument then ends without a ')' for __has_include. The
  // z behind the call must still come out, which shows that nothing was read past the argument.
  open_as("#define f(x) x\nf(__has_include(<here.h)) z\n", "t.c");
  std::vector<std::string> out;
  for (int guard = 0; guard < 100; ++guard) {
    const preproc_token* t = macro_expand::expanded_token(r);
    if (t->kind == lex::CPP_PADDING) continue;
    if (t->kind == lex::CPP_EOF) break;
    out.push_back(reinterpret_cast<const char*>(spelling::token_spelling_text(r, t)));
  }
  // The name glued is "here.h)", which is not there.
  EXPECT_EQ(out, (std::vector<std::string>{"0", "z"}));
  // Column 25 is the parenthesis that closes the call of f, and all three messages are placed
  // there.
  const std::vector<std::string> expected = {
      "3 0 2:25 \"__has_include\" used outside of preprocessing directive",
      "3 0 2:25 missing terminating > character",
      "3 0 2:25 missing ')' after \"__has_include\" operand"};
  EXPECT_EQ(diagnostics, expected);
}

TEST_F(BuiltinsTest, AnExpansionTheLexerCannotTakeWholeIsInvalid) {
  // Only quotes, backslashes and newlines are escaped, so the carriage return goes into the
  // literal as it is and the lexer ends the string there. The text is then not one whole token,
  // which is reported as an invalid built-in; the call still returns 1.
  open_as("__FILE__\n", "a\rb.c");
  const preproc_token* t = find("__FILE__");
  ASSERT_EQ(expand_builtin_macro(r, t->val.ident.node, t->location, t->location), 1);
  const std::vector<std::string> expected = {"2 0 1:1 missing terminating \" character",
                                             "4 0 1:1 invalid built-in macro \"__FILE__\""};
  EXPECT_EQ(diagnostics, expected);
}

TEST_F(BuiltinsTest, PragmaRunsTheOperatorOutsideDirectivesAndArgumentPreExpansion) {
  open_as("_Pragma(\"once\") after\n", "t.c");
  const preproc_token* t = find("_Pragma");
  symtab::ident_node* pragma = t->val.ident.node;
  const line_map::location_t at = t->location;
  // While arguments are pre-expanded and inside a directive the name stays
  // and its operand is left unread.
  r->expansion.ignore_pragma = true;
  EXPECT_EQ(expand_builtin_macro(r, pragma, at, at), 0);
  r->expansion.ignore_pragma = false;
  r->lexer.in_directive = 1;
  EXPECT_EQ(expand_builtin_macro(r, pragma, at, at), 0);
  r->lexer.in_directive = 0;
  // Peeking leaves the parenthesis in the stream. It proves that the two refused calls read
  // nothing, and the operand is still there for the call that runs.
  EXPECT_EQ(token_stream::peek_token_ahead(r, 0)->kind, lex::CPP_OPEN_PAREN);
  // Elsewhere the operator runs over its operand.
  EXPECT_EQ(expand_builtin_macro(r, pragma, at, at), 1);
  EXPECT_TRUE(spelling::token_is_name(find("after"), "after"));
  EXPECT_EQ(diagnostics, std::vector<std::string>{"0 0 1:1 #pragma once in main file"});
}

}  // namespace
}  // namespace builtins
