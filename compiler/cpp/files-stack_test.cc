// Stacking files through the include directives: guards, once-only files,
// #include_next, the line maps of entering and leaving a file, the
// operand forms and their messages, precompiled headers and header units,
// the list of files a precompiled header saw, and the missing-guard report.
#include <gtest/gtest.h>
#include <utime.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "compiler/cpp/directives-include.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/mkdeps.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/reader_test_support.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token-stream.h"
#include "core/fake_file_system.h"
#include "core/file_services.h"
#include "tests/support/support.h"

namespace {

// Messages in the order they were reported, one string each, such as "3 main.c:1:10 empty filename
// in #include". It outlives a reader, so a test that starts several has to clear it itself.
std::vector<std::string> diagnostics;

bool record(preproc_reader* r, int level, int, line_map::multi_range_location* where,
            const char* message, va_list* arguments) {
  std::string at;
  if (where != nullptr) {
    const line_map::expanded_locus locus = line_map::expand_location_with_aspect(
        r->line_maps, where->range_location_at(0), line_map::ASPECT_CARET);
    // The directory is cut off because the temporary root differs from run to run. A location
    // without a file leaves the name empty and gives ":0:0".
    const char* slash = locus.file != nullptr ? std::strrchr(locus.file, '/') : nullptr;
    at = std::string(slash != nullptr        ? slash + 1
                     : locus.file != nullptr ? locus.file
                                             : "") +
         ":" + std::to_string(locus.line) + ":" + std::to_string(locus.column) + " ";
  }
  diagnostics.push_back(std::to_string(level) + " " + at +
                        reader_test::formatted_message(message, arguments));
  return true;
}

using reader_test::Counting_File_System;

// Each test works on real files in a temporary directory, opened through a file system that counts
// opens by path. The reader must be started before chain or run is called, since both act on the
// current one.
class StackTest : public reader_test::ReaderFixture {
 protected:
  void SetUp() override {
    diagnostics.clear();
    root = temp.Path();
    File_Services::Set_File_System(&fs);
  }
  void TearDown() override {
    // The counting file system is a member of the fixture and dies with it, so it must not stay
    // installed.
    File_Services::Set_File_System(nullptr);
    release();
  }
  // A second call gives the test a new reader with no memory of files, macros or chains, while the
  // files on disk stay.
  preproc_reader* start(int32_t language = reader::c17_extended) {
    make_reader(language, record);
    return r;
  }
  // The full path returned is also the key under which the opens of the file are counted.
  std::string write(const std::string& name, const std::string& text) {
    return Test_Support::Write_File(root + "/" + name, text);
  }
  // Directories of a chain under the root, linked in order; the bracket
  // chain starts at the first.  The chain of an earlier reader is dropped.
  void chain(const std::vector<std::pair<std::string, uint8_t>>& dirs) {
    made.clear();
    names.clear();
    // DIRS must not be empty, as the front element is used below. An empty name stands for the
    // root itself.
    for (const auto& [name, kind] : dirs) {
      names.push_back(root + "/" + name);
      Test_Support::Make_Dirs(names.back());
      files::include_dir d{};
      // The record points into the string kept in NAMES. A deque does not move its elements on
      // push_back, so this pointer and the links between the records stay good.
      d.name = names.back().c_str();
      d.system_kind = kind;
      made.push_back(d);
    }
    for (size_t i = 0; i + 1 < made.size(); ++i) made[i].next = &made[i + 1];
    // The quote and bracket chains share their first directory, so both forms of #include search
    // the same list.
    files::set_include_chains(r, &made.front(), &made.front(), false);
  }
  // Reads MAIN and every token to the end: "name file:line" for each
  // identifier.
  std::vector<std::string> run(const std::string& main) {
    const std::string path = root + "/" + main;
    // Returned as a line of its own, so a main file that did not open shows in the comparison
    // instead of passing as an empty result.
    if (reader::read_main_file(r, path.c_str(), false) == nullptr) return {"(no main file)"};
    std::vector<std::string> seen;
    for (;;) {
      const preproc_token* t = token_stream::_cpp_lex_token(r);
      if (t->kind == lex::CPP_EOF) break;
      // Numbers, punctuation and other tokens are skipped, so the test files mark their lines with
      // bare names.
      if (t->kind != lex::CPP_NAME) continue;
      const line_map::expanded_locus at =
          line_map::expand_location_with_aspect(&maps, t->location, line_map::ASPECT_CARET);
      const char* slash = std::strrchr(at.file, '/');
      seen.push_back(std::string(reinterpret_cast<const char*>(t->val.ident.node->spelling)) + " " +
                     (slash != nullptr ? slash + 1 : at.file) + ":" + std::to_string(at.line));
    }
    return seen;
  }

  Test_Support::Temp_Dir temp;
  std::string root;
  Counting_File_System fs;
  std::deque<std::string> names;
  std::deque<files::include_dir> made;
};

using lines = std::vector<std::string>;

// b.h is entered from both a.h and main.c, and neither it nor main.c ends in a newline. The depth
// of 0 at the end shows that each entered file was also left in the line maps.
TEST_F(StackTest, EnteredFilesResumeTheIncluderOnTheLineAfterTheDirective) {
  start();
  write("main.c", "#include \"a.h\"\nafter\n#include \"b.h\"");
  write("a.h", "in_a\n#include \"b.h\"\nlast_a\n");
  write("b.h", "in_b");
  EXPECT_EQ(run("main.c"),
            (lines{"in_a a.h:1", "in_b b.h:1", "last_a a.h:3", "after main.c:2", "in_b b.h:1"}));
  EXPECT_TRUE(diagnostics.empty()) << diagnostics[0];
  EXPECT_EQ(maps.depth, 0);
}

TEST_F(StackTest, GuardedAndOnceOnlyFilesAreReadOnce) {
  start();
  write("main.c",
        "#include \"g.h\"\n#include \"g.h\"\n#undef G\n#include \"g.h\"\n"
        "#include \"i.h\"\n#import \"i.h\"\n#import \"j.h\"\n#include \"j.h\"\n"
        "#include \"u.h\"\n#include \"u.h\"\n");
  const std::string g = write("g.h", "#ifndef G\n#define G\ng\n#endif\n");
  const std::string i = write("i.h", "i\n");
  const std::string j = write("j.h", "jj\n");
  // A token after the guarded group: no guard.
  const std::string u = write("u.h", "#ifndef U\n#define U\n#endif\nu\n");
  // The second #include of g.h is refused because G is defined, and the third enters after the
  // #undef. i.h is not entered by an #import after its #include, nor j.h by an #include after its
  // #import. u.h has no usable guard and is entered twice.
  EXPECT_EQ(run("main.c"),
            (lines{"g g.h:3", "g g.h:3", "i i.h:1", "jj j.h:1", "u u.h:4", "u u.h:4"}));
  // Two entries mean two opens. The refused #include in between must not open the file at all.
  EXPECT_EQ(fs.opens[g], 2);
  EXPECT_EQ(fs.opens[i], 1);
  EXPECT_EQ(fs.opens[j], 1);
  EXPECT_EQ(fs.opens[u], 2);
  EXPECT_EQ(diagnostics, (lines{"0 main.c:6:2 #import is a deprecated ZQL extension",
                                "0 main.c:7:2 #import is a deprecated ZQL extension"}));
}

TEST_F(StackTest, EqualContentsOfAOnceOnlyFileUnderAnotherNameAreNotEntered) {
  start();
  write("main.c", "#import \"one.h\"\n#include \"two.h\"\n#include \"three.h\"\n");
  const std::string one = write("one.h", "same\n");
  const std::string two = write("two.h", "same\n");
  const std::string three = write("three.h", "diff\n");
  const utimbuf times{1000000, 1000000};
  // Files are compared by time and length before their text, so the times have to be equal for the
  // contents to matter. All three texts are 5 bytes long, which leaves three.h to differ by
  // contents alone.
  for (const std::string& path : {one, two, three}) ASSERT_EQ(utime(path.c_str(), &times), 0);
  EXPECT_EQ(run("main.c"), (lines{"same one.h:1", "diff three.h:1"}));
}

TEST_F(StackTest, IncludeNextContinuesAfterTheDirectoryOfTheFile) {
  start();
  chain({{"b1", 0}, {"b2", 0}, {"b3", 0}});
  // A file named by its absolute path is in no directory of a chain: its
  // #include_next searches as #include does.
  write("main.c", "#include <h.h>\n#include_next <h.h>\n#include \"" + root + "/abs.h\"\n");
  write("b1/h.h", "one\n#include_next <h.h>\n");
  write("b2/h.h", "two\n");
  write("b3/h.h", "three\n");
  write("abs.h", "#include_next <h.h>\n");
  // Each of the three lines of main.c yields "one" and then "two": b1/h.h moves on to b2, and
  // b2/h.h has no #include_next, so b3 is never reached.
  EXPECT_EQ(run("main.c"),
            (lines{"one h.h:1", "two h.h:1", "one h.h:1", "two h.h:1", "one h.h:1", "two h.h:1"}));
  // The warning is for the main file alone. abs.h falls back to a plain search without a message.
  EXPECT_EQ(diagnostics, lines{"0 main.c:2:2 #include_next in primary source file"});
}

TEST_F(StackTest, OperandsAndTheirMessages) {
  const struct {
    const char* text;
    lines diagnostics;
  } cases[] = {
      {"#include \"\"\n", {"3 main.c:1:10 empty filename in #include"}},
      {"#include L\"x.h\"\n", {"3 main.c:1:10 #include expects \"FILENAME\" or <FILENAME>"}},
      {"#include R\"(x.h)\"\n", {"3 main.c:1:10 #include expects \"FILENAME\" or <FILENAME>"}},
      {"#import x\n",
       {"0 main.c:1:2 #import is a deprecated ZQL extension",
        "3 main.c:1:9 #import expects \"FILENAME\" or <FILENAME>"}},
      {"#include\n", {"3 main.c:1:9 #include expects \"FILENAME\" or <FILENAME>"}},
      {"#include \"h.h\" extra\n", {"2 main.c:1:16 extra tokens at end of #include directive"}},
      {"#include \"nosuch.h\"\n", {"6 main.c:1:10 nosuch.h: No such file or directory"}},
      {"#include <nosuch.h>\n", {"3 main.c:2:0 no include path in which to search for nosuch.h"}},
  };
  // Empty, so the case with extra tokens yields its warning and nothing else.
  write("h.h", "");
  for (const auto& c : cases) {
    // A fresh reader per case keeps one case's state from affecting the next. No chain is set,
    // which is what the <nosuch.h> case needs to find no include path.
    start();
    diagnostics.clear();
    write("main.c", c.text);
    run("main.c");
    EXPECT_EQ(diagnostics, c.diagnostics) << c.text;
  }
}

TEST_F(StackTest, ComputedIncludesGlueTheExpandedTokens) {
  // Until macro expansion is installed, the expanded tokens are the plain
  // ones.
  start();
  write("probe.c", "#define P 1\nP\n");
  ASSERT_NE(reader::read_main_file(r, (root + "/probe.c").c_str(), false), nullptr);
  line_map::location_t where = 0;
  // P is defined as 1, so an expanded P arrives as a number. A name here means that the macro was
  // passed through as it is, and the rest of the test could not hold.
  if (macro_expand::expanded_token_with_location(r, &where)->kind == lex::CPP_NAME)
    GTEST_SKIP() << "no macro expansion yet";
  start();
  // H gives <sub/x.h> through the inner macro D. The two spaces in S become one, so the file found
  // is "sp ace.h". E expands to nothing, and its #include is the one that fails.
  write("main.c",
        "#define D sub\n#define H <D/x.h>\n#include H\n#define S <sp  ace.h>\n#include S\n"
        "#define Q \"q.h\"\n#include Q\n#define E\n#include E\n");
  write("sub/x.h", "x\n");
  write("sp ace.h", "spaced\n");
  write("q.h", "q\n");
  // Set after the second start, since the chains belong to the reader. The bracket forms need the
  // root as a search directory.
  chain({{"", 0}});
  EXPECT_EQ(run("main.c"), (lines{"x x.h:1", "spaced sp ace.h:1", "q q.h:1"}));
  EXPECT_EQ(diagnostics, lines{"3 main.c:9:11 #include expects \"FILENAME\" or <FILENAME>"});
}

TEST_F(StackTest, TheDepthLimitStopsARecursiveInclude) {
  start();
  r->options.max_include_depth = 3;
  write("main.c", "#include \"self.h\"\n");
  write("self.h", "x\n#include \"self.h\"\n");
  // The main file has depth 1 and self.h is entered at depths 2 and 3. The next #include would
  // exceed 3 and is refused, which leaves two names.
  EXPECT_EQ(run("main.c"), (lines{"x self.h:1", "x self.h:1"}));
  EXPECT_EQ(diagnostics, lines{"3 self.h:2:18 #include nested depth 3 exceeds maximum of 3 (use "
                               "-fmax-include-depth=DEPTH to increase the maximum)"});
}

TEST_F(StackTest, PreIncludesAndTheMainFileAsAnInclude) {
  start();
  write("main.c", "main\n");
  write("pre.h", "pre\n");
  write("sys/unit.h", "unit\n");
  ASSERT_NE(reader::read_main_file(r, (root + "/main.c").c_str(), false), nullptr);
  // No bracket chain: nowhere to look for a default pre-include.
  EXPECT_FALSE(files::push_default_include(r, "pre.h"));
  EXPECT_EQ(diagnostics, lines{"3 :0:0 no include path in which to search for pre.h"});
  diagnostics.clear();
  // From here pre.h can be found in the root, and unit.h just in the system directory.
  chain({{"", 0}, {"sys", 1}});
  // A missing default pre-include is no error.
  EXPECT_FALSE(files::push_default_include(r, "absent.h"));
  EXPECT_TRUE(diagnostics.empty());
  // A header unit's path: once-only from then on.
  const char* unit = files::find_header_unit(r, "unit.h", true, 0);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(std::string(unit), root + "/sys/unit.h");
  ASSERT_TRUE(files::push_default_include(r, "pre.h"));
  // The flag is set on the file's record by the lookup for default pre-includes.
  EXPECT_TRUE(files::current_buffer_file(r)->implicit_preinclude);
  files::push_command_line_include(r, (root + "/pre.h").c_str());
  // find_header_unit stacked nothing but marked the record once-only, so this request has nothing
  // to push.
  EXPECT_FALSE(files::stack_include(r, "unit.h", true, files::include_plain, 0));
  std::vector<std::string> seen;
  for (const preproc_token* t = token_stream::_cpp_lex_token(r); t->kind != lex::CPP_EOF;
       t = token_stream::_cpp_lex_token(r))
    seen.push_back(reinterpret_cast<const char*>(t->val.ident.node->spelling));
  // Pushed files are read from the top down: the command-line pre.h first, then the default one,
  // then the main file below both. pre.h appears twice as it has no guard and is not once-only.
  EXPECT_EQ(seen, (lines{"pre", "pre", "main"}));
  EXPECT_TRUE(diagnostics.empty()) << diagnostics[0];

  // A main file under a system directory of the quote chain becomes a
  // system header found there.
  start();
  chain({{"sys", 1}});
  write("sys/m.c", "m\n");
  ASSERT_NE(reader::read_main_file(r, (root + "/sys/m.c").c_str(), false), nullptr);
  // Has to follow read_main_file directly, while the main file is the one buffer stacked.
  files::cpp_retrofit_as_include(r);
  EXPECT_EQ(r->includes.main_file->dir, &made.front());
  // The level must reach both places: the buffer, from which nested files inherit it, and the line
  // map, which decides how locations are treated.
  EXPECT_EQ(r->lexer.buffers.top->system_level, 1);
  EXPECT_EQ(line_map::last_ordinary_map(&maps)->system_header, 1);
}

// Comments after the header name go to the client when comments are kept.
std::vector<std::string> included;

TEST_F(StackTest, TheClientHearsOfEachIncludeWithItsComments) {
  start();
  included.clear();
  // Without this, comments are dropped in the lexer and the callback has none to show.
  r->options.drop_comments = false;
  // The callbacks are plain function pointers, so the lambdas cannot capture and the results go to
  // a variable outside the test.
  r->callbacks.on_include = [](preproc_reader*, line_map::location_t,
                               const unsigned char* directive, const char* name, int angle,
                               const preproc_token** comments) {
    std::string text = std::string(reinterpret_cast<const char*>(directive)) + " " + name + " " +
                       std::to_string(angle);
    // The list ends with a null pointer, and it is null itself when there are no comments.
    for (; comments != nullptr && *comments != nullptr; ++comments)
      text += " " + std::string(reinterpret_cast<const char*>((*comments)->val.str.text),
                                (*comments)->val.str.length);
    included.push_back(text);
  };
  chain({{"b", 0}});
  write("main.c", "#include \"h.h\" /* one */ // two\n#import <h.h>\n");
  write("h.h", "");
  write("b/h.h", "");
  run("main.c");
  EXPECT_EQ(included, (lines{"include h.h 0 /* one */ /* two*/", "import h.h 1"}));
}

// The client's precompiled-header callbacks.
std::vector<std::string> pch_events;

TEST_F(StackTest, AValidPrecompiledHeaderReplacesTheFile) {
  start();
  pch_events.clear();
  // Accepts just the candidate with "good" in its path, so the one named "bad" must be passed over
  // if it is tried.
  r->callbacks.check_precompiled_header = [](preproc_reader*, const char* path, int) {
    pch_events.push_back(std::string("check ") + std::strrchr(path, '/'));
    return std::strstr(path, "good") != nullptr;
  };
  r->callbacks.read_precompiled_header = [](preproc_reader*, const char* path, int fd,
                                            const char* header) {
    pch_events.push_back(std::string("read ") + std::strrchr(path, '/') + " " +
                         std::strrchr(header, '/'));
    // The descriptor is the callback's to close: stack_file forgets it after the call.
    File_Services::Close(fd);
  };
  write("main.c", "#include \"p.h\"\nmain\n");
  write("p.h", "header\n");
  // p.h.gch is a directory here, and each file in it is a candidate for the same header.
  write("p.h.gch/bad", "");
  write("p.h.gch/good", "");
  const lines seen = run("main.c");
  EXPECT_EQ(seen, lines{"main main.c:2"});
  // The candidates are tried until one is valid; that one is read.
  ASSERT_FALSE(pch_events.empty());
  // The order of a directory's entries is not fixed, so "bad" may or may not be tried before
  // "good". Just the last two events are certain.
  EXPECT_EQ(pch_events.back(), "read /good /p.h");
  EXPECT_EQ(pch_events[pch_events.size() - 2], "check /good");
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(StackTest, AHeaderUnitReplacesTheIncludeWithoutEnteringAFile) {
  start(reader::cxx20_extended);
  r->callbacks.replace_include_with_import = [](preproc_reader*, line_map::location_maps*,
                                                line_map::location_t, const char* path) -> char* {
    if (std::strstr(path, "unit.h") == nullptr) return nullptr;
    // Must come from malloc, as strdup's result does, because stack_file releases the text with
    // free.
    return strdup("imported");
  };
  write("main.c", "#include \"unit.h\"\n#include \"plain.h\"\n#include \"unit.h\"\n");
  write("unit.h", "never\n");
  write("plain.h", "plain\n");
  // The import takes the line of its directive. The third line of main.c adds nothing, since the
  // first made unit.h once-only, and plain.h is read as usual because the callback returned null
  // for it.
  EXPECT_EQ(run("main.c"), (lines{"imported main.c:1", "plain plain.h:1"}));
  // No line map enters the unit's file.
  for (uint32_t k = 0; k < maps.ordinary.used; ++k)
    EXPECT_EQ(std::strstr(maps.ordinary.maps[k].file_name, "unit.h"), nullptr);
}

TEST_F(StackTest, TheListOfAPrecompiledHeadersFilesSkipsTheirOnceOnlyCopies) {
  start();
  write("main.c", "#import \"once.h\"\n#include \"plain.h\"\n");
  write("once.h", "once\n");
  write("plain.h", "plain\n");
  run("main.c");
  char* bytes = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&bytes, &size);
  ASSERT_TRUE(files::save_file_entries(r, out));
  // Closing a memory stream brings the pointer and the size up to date, so both are read after
  // this.
  std::fclose(out);
  // The main file and the two headers.
  ASSERT_EQ(size, 16u + 3 * 32u);

  // The user's reader reads the list back.
  start();
  FILE* in = fmemopen(bytes, size, "rb");
  ASSERT_TRUE(files::read_file_entries(r, in));
  std::fclose(in);
  write("user.c", "#include \"copy.h\"\n#include \"plain2.h\"\n");
  write("copy.h", "once\n");
  write("plain2.h", "plain\n");
  // copy.h has the size and digest of once.h, whose entry is once-only, and is skipped. plain2.h
  // matches the entry of plain.h just as well, but that one is not once-only, so the file is
  // entered.
  EXPECT_EQ(run("user.c"), lines{"plain plain2.h:1"});

  // A count the bytes cannot hold is refused.
  reinterpret_cast<uint64_t*>(bytes)[0] = ~0ull;
  in = fmemopen(bytes, size, "rb");
  // The count is all ones, above what a size_t can address in 32-byte entries, so the first limit
  // already refuses it.
  EXPECT_FALSE(files::read_file_entries(r, in));
  std::fclose(in);
  std::free(bytes);
}

TEST_F(StackTest, MissingGuardsAreReportedSortedWithoutTheMainFile) {
  start();
  r->options.report_include_names = true;
  write("main.c",
        "#include \"z.h\"\n#include \"a.h\"\n#include \"g.h\"\n#include \"twice.h\"\n"
        "#include \"twice.h\"\n");
  write("z.h", "z\n");
  write("a.h", "a\n");
  write("g.h", "#ifndef G\n#define G\n#endif\n");
  write("twice.h", "t\n");
  run("main.c");
  testing::internal::CaptureStderr();
  reader::finish_reader(r, nullptr, nullptr);
  // a.h and z.h were entered once without a guard. g.h is missing because it has one, twice.h
  // because it was entered twice. The names come sorted, not in the order of inclusion.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Multiple include guards may be useful for:\n" + root + "/a.h\n" + root + "/z.h\n");
}

TEST_F(StackTest, DependenciesFollowTheFilesEntered) {
  start();
  r->options.dependency_options.rule_level = 1;
  r->options.dependency_options.missing_header_flag = 1;
  r->options.dependency_options.phony_rules = 1;
  r->options.preprocessed_output_needed = false;
  chain({{"sys", 1}});
  write("main.c", "#include \"a.h\"\n#include \"a.h\"\n#include <s.h>\n#include \"gen.h\"\n");
  write("a.h", "");
  // s2.h lies beside s.h and is included in quotes, yet it counts as a system header too, through
  // its includer and its directory.
  write("sys/s.h", "#include \"s2.h\"\n");
  write("sys/s2.h", "");
  run("main.c");
  EXPECT_TRUE(diagnostics.empty()) << diagnostics[0];
  char* bytes = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&bytes, &size);
  reader::finish_reader(r, out, nullptr);
  std::fclose(out);
  const std::string main = root + "/main.c";
  const std::string a = root + "/a.h";
  // Rule level 1 leaves out s.h and s2.h. a.h is listed once despite two includes, and gen.h,
  // which does not exist, is listed as it was written instead of being an error. The phony rules
  // cover the headers but not the main file.
  EXPECT_EQ(std::string(bytes, size), "main.o: " + main + " " + a + " gen.h\n" + a + ":\ngen.h:\n");
  std::free(bytes);
}

TEST_F(StackTest, TheJsonDescriptionAloneIsWrittenAtTheEnd) {
  start();
  // The rule level stays unset, so the JSON text is the output asked for, and the included a.h
  // does not appear in it.
  r->options.dependency_options.json_layout = 1;
  write("main.c", "#include \"a.h\"\n");
  write("a.h", "");
  run("main.c");
  // Gives the description something to hold: this one requirement is the only content of the
  // expected rule.
  mkdeps::add_required_module(reader::dependency_record(r), "m");
  char* bytes = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&bytes, &size);
  reader::finish_reader(r, stdout, out);
  std::fclose(out);
  EXPECT_EQ(std::string(bytes, size),
            "{\n\"rules\": [\n{\n\"requires\": [\n{\n\"logical-name\": \"m\"\n}\n]\n}\n],\n"
            "\"version\": 0,\n\"revision\": 0\n}\n");
  std::free(bytes);
}

}  // namespace
