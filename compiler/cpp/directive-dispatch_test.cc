/*
 * Feeds short source texts to the token stream with directives run, and compares the tokens
 * delivered and the diagnostics raised with literal lists. Most cases are rows of tables handed to
 * run_golden, giving a name, a language mode, an optional setup step, the text, the tokens and the
 * diagnostics. Tests that need more build a reader with make(), set its options or callbacks, and
 * then pull tokens themselves or through the fixture's stream(). The reader r and the diagnostics
 * list are shared between fixture and tests, so settings have to follow make() and come before the
 * first token is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/token-stream.h"

namespace directives {
namespace {

using lex_test::golden;

// Defines NAME as an object-like user macro, as a #define would.
void define(preproc_reader* r, const char* name) {
  // The length leaves out the terminating null. The edits below go straight into the table's node
  // for this spelling, which is how a later #ifdef of the same name sees them.
  symtab::ident_node* node =
      identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>(name),
                                     static_cast<uint32_t>(std::strlen(name)));
  // Kind and definition are set together, since a node marked as a user macro is expected to have
  // a definition behind it.
  node->kind = symtab::NODE_USER_MACRO;
  node->value.macro = macro::new_macro_definition(r, 0);
}

// Fixture that reads a whole text through the directive layer rather than the bare lexer, so
// skipped groups leave no tokens and macros defined in the text take effect.
class DirectiveTest : public lex_test::LexFixture {
 protected:
  // Every token the token stream delivers, directives run, described
  // without their locations.
  std::vector<std::string> stream(const std::string& text) {
    open(text);
    // Detection starts after the text is open and before the first token, because anything ahead
    // of the opening #ifndef decides whether there is a guard.
    start_guard_detection(r);
    std::vector<std::string> out;
    // The bound keeps a stream that never reaches its end from hanging the test; the result then
    // lacks the final EOF entry and the comparison fails.
    for (int guard = 0; guard < 10000; ++guard) {
      const preproc_token* t = token_stream::_cpp_lex_token(r);
      std::string d = lex_test::describe(r, t);
      // A description ends in a space and line:column, so "NAME a B 1:1" becomes "NAME a B".
      // Cutting at the last space leaves spaces inside a string token alone.
      out.push_back(d.substr(0, d.rfind(' ')));
      if (t->kind == lex::CPP_EOF) break;
    }
    return out;
  }
  std::vector<std::string> tokens_of(const std::string& text) override { return stream(text); }
};

auto pedantic = [](preproc_reader* r) { r->options.pedantic_warnings = true; };

TEST_F(DirectiveTest, ConditionalGroups) {
  const golden cases[] = {
      {"taken groups and a dead #elif",
       reader::c17_extended,
       [](preproc_reader* r) { define(r, "M"); },
       "#if 1\na\n#elif 1/0\nb\n#else\nc\n#endif\n"
       "#ifdef M\nd\n#endif\n#ifndef M\ne\n#else\nf\n#endif\n"
       "#ifdef N\ng\n#elifndef N\nh\n#elifdef M\ni\n#endif\n"
       "#if 0\n#if 1\nj\n#else\nk\n#endif\n#elif 2\nl\n#endif\n",
       {"NAME a B", "NAME d B", "NAME f B", "NAME h B", "NAME l B", "EOF B"},
       {}},
      {"text after #else and #endif",
       reader::c17_extended,
       nullptr,
       "#if 0\n#if 1\n#else x\n#endif x\n#endif\n#ifdef A\n#else y\n#endif z\n#ifdef A z\n#endif\n",
       {"EOF B"},
       {"2 8 7:7 extra tokens at end of #else directive",
        "2 8 8:8 extra tokens at end of #endif directive",
        "2 0 9:10 extra tokens at end of #ifdef directive"}},
      {"labels unchecked",
       reader::c17_extended,
       [](preproc_reader* r) { r->options.warn_endif_label_tokens = false; },
       "#ifdef A\n#else y\n#endif z\n",
       {"EOF B"},
       {}},
      {"misplaced",
       reader::c17_extended,
       nullptr,
       "#else\n#endif\n#elif 1\n#elifdef X\n#if 1\n#else\n#else\n#elif 1\n#endif\na\n",
       {"NAME a B", "EOF B"},
       {"3 0 1:2 #else without #if", "3 0 2:2 #endif without #if", "3 0 3:2 #elif without #if",
        "3 0 4:2 #elifdef without #if", "3 0 7:2 #else after #else",
        "3 0 5:0 the conditional began here", "3 0 8:2 #elif after #else",
        "3 0 5:0 the conditional began here"}},
      {"unterminated",
       reader::c17_extended,
       nullptr,
       "#if 1\n#ifdef X\n#elifndef X\na\n",
       {"NAME a B", "EOF B"},
       {"3 0 2:0 unterminated #elif", "3 0 1:0 unterminated #if"}},
      {"macro names",
       reader::cxx17_extended,
       nullptr,
       "#ifdef\n#endif\n#ifdef 3\n#endif\n#ifndef and\n#endif\n#ifdef defined\n#endif\n",
       {"EOF B"},
       {"3 0 1:7 no macro name given in #ifdef directive",
        "3 0 3:8 macro names must be identifiers",
        "3 0 5:9 \"and\" cannot be used as a macro name as it is an operator in C++"}},
  };
  for (const golden& g : cases) run_golden(g);
}

TEST_F(DirectiveTest, DispatchAndModes) {
  const golden cases[] = {
      {"definitions",
       reader::c17_extended,
       nullptr,
       "#define M 1\n#ifdef M\na M\n#endif\n#undef M\n#ifdef M\nb\n#endif\n#undef\n"
       "#define defined\n#undef M x\n",
       {"NAME a B", "NAME M W", "EOF B"},
       {"3 0 9:7 no macro name given in #undef directive",
        "3 0 10:9 \"defined\" cannot be used as a macro name",
        "2 0 11:10 extra tokens at end of #undef directive"}},
      {"unknown and null directives",
       reader::c17_extended,
       nullptr,
       "#foo bar\n#if 0\n#baz\n#endif\n#\n  #\na\n",
       {"NAME a B", "EOF B"},
       {"3 0 1:2 invalid preprocessing directive #foo"}},
      {"suggestion",
       reader::c17_extended,
       [](preproc_reader* r) {
         // The callback receives the table of names, and its first entry gives the "#define" in
         // the expected message.
         r->callbacks.suggest_directive = [](preproc_reader*, const char*, const char** names) {
           return names[0];
         };
       },
       "#defin X\n",
       {"EOF B"},
       {"3 0 1:2 invalid preprocessing directive #defin; did you mean #define?"}},
      {"elifdef in strict C17",
       reader::c17_iso,
       nullptr,
       "#if 1\n#elifdef X\n#endif\n",
       {"EOF B"},
       {"3 0 2:2 invalid preprocessing directive #elifdef"}},
      {"elifdef in extended C17",
       reader::c17_extended,
       [](preproc_reader* r) {
         // A row has a single setup slot, so the option and the macro are set in one step.
         pedantic(r);
         define(r, "M");
       },
       "#if 0\n#elifdef N\n#elifndef M\n#elifdef M\na\n#elifndef N\n#endif\n",
       {"NAME a B", "EOF B"},
       {"2 22 4:11 #elifdef before C23 is a ZQL extension",
        "2 22 6:2 #elifndef before C23 is a ZQL extension"}},
      {"elifdef in extended C++17",
       reader::cxx17_extended,
       [](preproc_reader* r) { pedantic(r); },
       "#if 0\n#elifndef N\n#endif\n",
       {"EOF B"},
       {"2 22 2:12 #elifndef before C++23 is a ZQL extension"}},
      {"assembler",
       reader::assembler,
       nullptr,
       "# 1 \"f\"\n#foo bar\n#\n",
       {"# # B", "NUMBER 1 W", "STRING \"f\" W", "# # B", "NAME foo -", "NAME bar W", "EOF B"},
       {}},
      {"already preprocessed",
       reader::c17_extended,
       [](preproc_reader* r) { r->options.input_preprocessed = true; },
       " #define X 1\n#if 1\n#undef X\n#pragma x\n",
       {"# # BW", "NAME define -", "NAME X W", "NUMBER 1 W", "# # B", "NAME if -", "NUMBER 1 W",
        "EOF B"},
       {}},
      {"extensions",
       reader::c17_extended,
       nullptr,
       "#ident \"x\"\n#assert a(b)\n#import \"nosuch.h\"\n#warning w\n# 1 \"f\"\n#if 0\n#assert "
       "a(b)\n#endif\n",
       {"EOF B"},
       {"0 1 2:2 #assert is a deprecated ZQL extension",
        "0 1 3:2 #import is a deprecated ZQL extension",
        "6 0 3:9 nosuch.h: No such file or directory", "1 18 4:2 #warning w"}},
      {"extensions, pedantic",
       reader::c17_extended,
       pedantic,
       "#ident \"x\"\n#assert a(b)\n#warning w\n# 1 \"f\"\n",
       {"EOF B"},
       {"2 22 1:2 #ident is a ZQL extension", "2 22 2:2 #assert is a ZQL extension",
        "2 22 3:2 #warning before C23 is a ZQL extension", "1 18 3:2 #warning w",
        "2 22 4:3 style of line directive is a ZQL extension"}},
      {"extensions, C++ pedantic",
       reader::cxx17_extended,
       pedantic,
       "#warning w\n",
       {"EOF B"},
       {"2 22 1:2 #warning before C++23 is a ZQL extension", "1 18 1:2 #warning w"}},
      {"traditional hints",
       reader::c17_extended,
       [](preproc_reader* r) { r->options.warn_traditional_c = true; },
       "#if 0\n#elif 1\n #endif\n#pragma x\n #pragma y\n",
       {"EOF B"},
       {"0 6 2:2 suggest not using #elif in traditional C",
        "0 6 3:3 traditional C ignores #endif with the # indented",
        "0 6 4:2 suggest hiding #pragma from traditional C with an indented #"}},
  };
  for (const golden& g : cases) run_golden(g);
}

// A directive met while a macro's arguments are collected is run, and the
// collection resumes after it with expansion held back.
TEST_F(DirectiveTest, DirectiveInsideMacroArguments) {
  // Both rounds must deliver the same tokens; the option may change nothing but the diagnostics.
  for (const bool pedantic_on : {false, true}) {
    make();
    r->options.pedantic_warnings = pedantic_on;
    diagnostics.clear();
    open("a\n#if 0\nx\n#endif\ny\n");
    EXPECT_EQ(lex_test::describe(r, token_stream::_cpp_lex_token(r)), "NAME a B 1:1");
    r->lexer.collecting_args = lex::collecting_arguments;
    EXPECT_EQ(lex_test::describe(r, token_stream::_cpp_lex_token(r)), "NAME y BW 5:1");
    EXPECT_EQ(r->lexer.collecting_args, lex::collecting_arguments);
    // Two directives were run on the way, yet the value is 1, so the hold must not pile up with
    // each directive.
    EXPECT_EQ(r->lexer.prevent_expansion, 1u);
    const std::vector<std::string> expected =
        pedantic_on ? std::vector<std::string>{"2 22 2:1 embedding a directive within macro "
                                               "arguments is not portable",
                                               "2 22 4:1 embedding a directive within macro "
                                               "arguments is not portable"}
                    : std::vector<std::string>{};
    EXPECT_EQ(diagnostics, expected);
    // No macro call is there to end the collection, so the state is put back by hand.
    r->lexer.collecting_args = lex::collecting_none;
  }
}

// #ifdef and the #elifdef forms tell the client of each name they test,
// and mark it used.
TEST_F(DirectiveTest, NamesTestedAreReported) {
  make();
  define(r, "M");
  r->callbacks.on_macro_reference = [](preproc_reader*, line_map::location_t,
                                       symtab::ident_node* node) {
    // References go into the same list as the diagnostics, so one comparison checks both their
    // order and that nothing else was reported.
    lex_test::diagnostics_sink->push_back(std::string("reference ") +
                                          reinterpret_cast<const char*>(node->spelling));
  };
  // N fails, so M is tested and its group taken; P then needs no test. R lies in a skipped group.
  // That leaves N, M and Q.
  EXPECT_EQ(stream("#ifdef N\n#elifdef M\n#elifndef P\n#endif\n#ifndef Q\n#endif\n#if 0\n"
                   "#ifdef R\n#endif\n#endif\n"),
            std::vector<std::string>{"EOF B"});
  EXPECT_EQ(diagnostics, (std::vector<std::string>{"reference N", "reference M", "reference Q"}));
  // N and Q are not defined, so the mark records the test and not its outcome. The lookup length
  // of 1 holds because these names have one letter.
  for (const char* name : {"N", "M", "Q"})
    EXPECT_TRUE(
        identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>(name), 1)
            ->flags &
        symtab::NODE_USED)
        << name;
}

// The suggested name replaces the whole unknown name.
TEST_F(DirectiveTest, SuggestionReplacesTheName) {
  make();
  r->callbacks.suggest_directive = [](preproc_reader*, const char*, const char** names) {
    // Indexing the names by directive kind relies on the table and the kinds being in the same
    // order.
    return names[kind_include];
  };
  // Static, so that the handler below can reach the vector without capturing anything.
  static std::vector<std::string>* edits;
  std::vector<std::string> seen;
  edits = &seen;
  r->callbacks.on_diagnostic = [](preproc_reader* reader, int, int,
                                  line_map::multi_range_location* where, const char*, va_list*) {
    for (int i = 0; i < where->fixit_count(); ++i) {
      const line_map::fixit_item* f = where->fixit_at(i);
      const auto from = line_map::expand_location_with_aspect(reader->line_maps, f->start,
                                                              line_map::ASPECT_CARET);
      const auto to = line_map::expand_location_with_aspect(reader->line_maps, f->next_location,
                                                            line_map::ASPECT_CARET);
      // The end is the first column after the replaced text, and its line is left out because the
      // name sits on one line.
      edits->push_back(std::to_string(from.line) + ":" + std::to_string(from.column) + "-" +
                       std::to_string(to.column) + " " + f->text);
    }
    return true;
  };
  // The name starts in column 6 and has six letters, so the edit runs from 6 to 12 and leaves the
  // # and the blanks around it untouched.
  stream("  #  inclde <x>\n");
  EXPECT_EQ(seen, std::vector<std::string>{"1:6-12 include"});
}

// A guard counts when one #ifndef, or the matching #if !defined, encloses everything but blank
// lines. Nested conditionals are allowed, and the name need not be defined inside. Tokens or
// directives outside the pair, a second conditional, or an #else or #elif of its own rule it out.
TEST_F(DirectiveTest, IncludeGuards) {
  const struct {
    const char* text;
    const char* guard;  // null: none
  } cases[] = {
      {"#ifndef G\n#define G\nint x;\n#endif\n", "G"},
      {"\n#ifndef G\n#if 1\n#endif\n#endif\n", "G"},
      {"#if !defined G\n#endif\n", "G"},
      {"x\n#ifndef G\n#endif\n", nullptr},
      {"#ifndef G\n#endif\nx\n", nullptr},
      {"#define G\n#ifndef G\n#endif\n", nullptr},
      {"#ifndef G\n#else\n#endif\n", nullptr},
      {"#ifndef G\n#elif 1\n#endif\n", nullptr},
      {"#ifndef G\n#endif\n#ifndef H\n#endif\n", nullptr},
      {"#ifdef G\n#endif\n", nullptr},
  };
  for (const auto& c : cases) {
    // A fresh reader for each text, since the first one defines G and the later ones test it.
    make();
    stream(c.text);
    // Read after stream() has reached the end of the text, because a token after the #endif can
    // still undo the guard.
    const directive_state& d = r->directive;
    // Both parts are needed: the name counts as a guard only while the state is still valid.
    const char* found = d.guard_state_valid && d.guard_macro != nullptr
                            ? reinterpret_cast<const char*>(d.guard_macro->spelling)
                            : nullptr;
    // EXPECT_STREQ takes two null pointers as equal and a null as different from any string, so
    // the rows without a guard need no separate check.
    EXPECT_STREQ(found, c.guard) << c.text;
    EXPECT_EQ(diagnostics, std::vector<std::string>{}) << c.text;
  }
}

}  // namespace
}  // namespace directives
