/*
 * Runs the directives-only scanner over short inputs and compares the callbacks it makes, in
 * order, with written lists of strings. The fixture's tokens_of puts the reader in directives-only
 * mode, opens the text, starts guard detection and scans; record turns each callback into a string
 * and appends it to a vector that travels as the client data. Tables pair inputs with expected
 * strings and diagnostics, and the later tests look directly at stacked buffers, the include guard
 * state and a broken buffer. The line count in a text string starts again from zero in each pass,
 * because a pass ends at a directive, a control line or the end of its buffer.
 */
#include "compiler/cpp/directives-only.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/pragmas.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token-stream.h"
#include "tests/support/support.h"

namespace directives_only {
namespace {

using lex_test::golden;

// The text with its line endings and other control characters visible.
std::string visible(const unsigned char* text, size_t length) {
  // A backslash of the source is copied as it is, so a splice (backslash, line feed) comes out as
  // two backslashes and an n. The expected strings below double each of those backslashes once
  // more for C++.
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    // Unsigned, so that bytes from 0x80 up do not compare as below the space and are copied
    // unchanged.
    const unsigned char c = text[i];
    // The two line endings are tested before the general control case, which would otherwise catch
    // them. That case writes the value in decimal: a vertical tab, 11, becomes \x11.
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c < ' ')
      out += "\\x" + std::to_string(c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

// Each callback as one line: "text COUNT TEXT", "location LINE:COLUMN" or
// "token" and the token described.
void record(preproc_reader* r, directives_only_task task, void* data, ...) {
  // The scanner hands the client data back untouched, so this cast holds only when the caller
  // passed a vector of strings.
  auto& out = *static_cast<std::vector<std::string>*>(data);
  va_list arguments;
  va_start(arguments, data);
  if (task == pass_text) {
    // The arguments must be read with the types and in the order that the header lists for the
    // task. Separate declarations fix that order, which reads placed inside one expression would
    // not.
    const uint32_t lines = va_arg(arguments, uint32_t);
    const auto* text = va_arg(arguments, const unsigned char*);
    const size_t length = va_arg(arguments, size_t);
    out.push_back("text " + std::to_string(lines) + " " + visible(text, length));
  } else if (task == new_location) {
    // The location is expanded before it is written, so that expected strings can name a line and
    // column. Where text continues after a directive the column is 0, the start of the line.
    const line_map::expanded_locus at = line_map::expand_location_with_aspect(
        r->line_maps, va_arg(arguments, line_map::location_t), line_map::ASPECT_CARET);
    out.push_back("location " + std::to_string(at.line) + ":" + std::to_string(at.column));
  } else {
    const auto* token = va_arg(arguments, const preproc_token*);
    const line_map::location_t location = va_arg(arguments, line_map::location_t);
    EXPECT_EQ(location, token->location);
    out.push_back("token " + lex_test::describe(r, token));
  }
  va_end(arguments);
}

// Replaces the fixture's way of reading a text, so that a case's expected list holds callback
// strings. Guard detection has to start before the scan, since the scan itself clears the guard
// state as soon as it meets text outside comments and white space.
class DirectivesOnlyTest : public lex_test::LexFixture {
 protected:
  std::vector<std::string> tokens_of(const std::string& text) override {
    r->options.directives_only = true;
    open(text);
    directives::start_guard_detection(r);
    std::vector<std::string> out;
    cpp_directive_only_process(r, &out, record);
    // The scan ends only when the buffer stack is empty, with included files and the main text
    // both popped.
    EXPECT_EQ(r->lexer.buffers.top, nullptr);
    return out;
  }
};

// Without this option the scanner never tests a line for a module keyword, and import or module
// passes as plain text.
auto cxx_modules = [](preproc_reader* r) { r->options.module_directives = true; };

TEST_F(DirectivesOnlyTest, DirectivesBetweenStretchesOfText) {
  // An entry holds a description, the language, an optional function that adjusts the reader, the
  // input, the expected callbacks and the expected diagnostics.
  const golden cases[] = {
      {"no directive: one stretch",
       reader::c17_extended,
       nullptr,
       "int a;\n  b = c\n",
       {"text 2 int a;\\n  b = c\\n"},
       {}},
      {"a directive between two stretches",
       reader::c17_extended,
       nullptr,
       "a\n#define X 1\nb X\n",
       {"text 1 a\\n", "location 3:0", "text 1 b X\\n"},
       {}},
      {"an indented directive: the indentation passes as text",
       reader::c17_extended,
       nullptr,
       "a\n  #define X\nb\n",
       {"text 1 a\\n  ", "location 3:0", "text 1 b\\n"},
       {}},
      {"a directive on the last line",
       reader::c17_extended,
       nullptr,
       "a\n#undef X\n",
       {"text 1 a\\n"},
       {}},
      {"a directive on the last line without a newline",
       reader::c17_extended,
       nullptr,
       "a\n#undef X",
       {"text 1 a\\n"},
       {}},
      {"text without a final newline takes the buffer's",
       reader::c17_extended,
       nullptr,
       "#undef X\nb",
       {"location 2:0", "text 1 b\\n"},
       {}},
      {"a '#' after other text is text",
       reader::c17_extended,
       nullptr,
       "a # define X\nb\n",
       {"text 2 a # define X\\nb\\n"},
       {}},
      {"skipped groups pass nothing and report no location",
       reader::c17_extended,
       nullptr,
       "a\n#if 0\nb\n#else\nc\n#endif\n#ifdef X\nd\n#elif 1\ne\n#endif\n",
       {"text 1 a\\n", "location 5:0", "text 1 c\\n", "location 7:0", "location 10:0",
        "text 1 e\\n"},
       {}},
      {"an assembler's comment line is text",
       reader::assembler,
       nullptr,
       "# c \\\n d\n#define X\nb\n",
       {"text 1 # c  d\\n", "location 4:0", "text 1 b\\n"},
       {}},
      {"a deferred pragma goes over as control tokens",
       reader::c17_extended,
       [](preproc_reader* r) { pragmas::register_deferred_pragma(r, "ns", "p", 7, false, false); },
       "a\n#pragma ns p x(1)\n#pragma ns q\nb\n",
       {"text 1 a\\n", "token PRAGMA W 2:9", "token NAME x W 2:14", "token ( ( - 2:15",
        "token NUMBER 1 - 2:16", "token ) ) - 2:17", "token PRAGMA_EOL - 2:18", "location 3:0",
        "location 4:0", "text 1 b\\n"},
       {}},
      {"errors of directives are reported at their lines",
       reader::c17_extended,
       nullptr,
       "x\n#foo\n#if 1\n",
       {"text 1 x\\n", "location 3:0"},
       {"3 0 2:2 invalid preprocessing directive #foo", "3 0 3:0 unterminated #if"}},
  };
  for (const golden& g : cases) run_golden(g);
}

// Checks that the scanner keeps its place through comments, literals and splices. Comments and
// splices leave the line's start standing, so a '#' after them can still begin a directive, while
// any other text ends it.
TEST_F(DirectivesOnlyTest, CommentsLiteralsAndSplicesHideDirectives) {
  // Newlines inside these constructs count as lines too. The continued line comment gives 3: one
  // for its splice, one for the newline that ends it and one for the line after. Ordinary literals
  // run on over a bare newline, so a '#' on the next line stays inside them.
  const golden cases[] = {
      {"a '#' in a block comment spanning lines",
       reader::c17_extended,
       nullptr,
       "a /* x\n#define X\n*/ b\n",
       {"text 3 a /* x\\n#define X\\n*/ b\\n"},
       {}},
      {"a block comment keeps the line's start: the '#' after it is a directive",
       reader::c17_extended,
       nullptr,
       "/* one\ntwo */ #undef X\nc\n",
       {"text 1 /* one\\ntwo */ ", "location 3:0", "text 1 c\\n"},
       {}},
      {"a line comment continued by a splice",
       reader::c17_extended,
       nullptr,
       "// x \\\n#define X\nc\n",
       {"text 3 // x \\\\n#define X\\nc\\n"},
       {}},
      {"a splice at the line's start keeps it a start",
       reader::c17_extended,
       nullptr,
       "  \\\n#undef X\nc\n",
       {"text 1   \\\\n", "location 3:0", "text 1 c\\n"},
       {}},
      {"a splice after text: the '#' is text",
       reader::c17_extended,
       nullptr,
       "a \\\n#undef X\n",
       {"text 2 a \\\\n#undef X\\n"},
       {}},
      {"a comment opened across a splice",
       reader::c17_extended,
       nullptr,
       "/\\\n* #x */ a\n",
       {"text 2 /\\\\n* #x */ a\\n"},
       {}},
      {"'*' before a splice still closes the comment",
       reader::c17_extended,
       nullptr,
       "/* a *\\\n/\n#undef X\n",
       {"text 2 /* a *\\\\n/\\n"},
       {}},
      {"string and character literals spanning lines",
       reader::c17_extended,
       nullptr,
       "s = \"a\\\n#x\";\nc = '\\\n#';\nt = \"\\\\\"\n#undef X\n",
       {"text 5 s = \"a\\\\n#x\";\\nc = '\\\\n#';\\nt = \"\\\\\"\\n"},
       {}},
      {"an escaped quote does not end a literal",
       reader::c17_extended,
       nullptr,
       "\"a\\\"\n#x\"\n",
       {"text 2 \"a\\\"\\n#x\"\\n"},
       {}},
  };
  for (const golden& g : cases) run_golden(g);
}

// Checks how a quote is classified from the characters before it. An R opens a raw literal only
// when no identifier or number runs into its prefix, and a quote is a digit separator only when
// the run of characters before it begins a number.
TEST_F(DirectivesOnlyTest, RawLiteralsAndDigitSeparators) {
  // In 'a'1'2 the reading back from the last quote stops just after 'a', so the run is 1 and the
  // quote separates digits; going further would reach the literal's own quotes and find no number.
  // In 0x1'e+1'f the second quote reads back over 1, + and e to the first quote, and with reuse on
  // takes its answer from there.
  const golden cases[] = {
      {"a raw literal whose body holds quotes and a '#'",
       reader::cxx17_extended,
       nullptr,
       "R\"x(a\"\n#define X\n)\" )x\" b\n",
       {"text 3 R\"x(a\"\\n#define X\\n)\" )x\" b\\n"},
       {}},
      {"prefixed raw literals",
       reader::cxx17_extended,
       nullptr,
       "u8R\"(\\\")\" LR\"(\")\"\n#undef X\n",
       {"text 1 u8R\"(\\\")\" LR\"(\")\"\\n"},
       {}},
      {"xR before a quote is a name and an ordinary string",
       reader::cxx17_extended,
       nullptr,
       "xR\"(\"\n#undef X\n1R\"(\"\n",
       {"text 1 xR\"(\"\\n", "location 3:0", "text 1 1R\"(\"\\n"},
       {}},
      {"no raw literals in C",
       reader::c17_extended,
       nullptr,
       "R\"(\\\")\"\n",
       {"text 1 R\"(\\\")\"\\n"},
       {}},
      {"digit separators are text",
       reader::cxx17_extended,
       nullptr,
       "x = 1'2'3;\n#undef X\ny = 0x1'e+1'f;\n",
       {"text 1 x = 1'2'3;\\n", "location 3:0", "text 1 y = 0x1'e+1'f;\\n"},
       {}},
      {"without digit separators the quote opens a character literal",
       reader::cxx11_extended,
       nullptr,
       "x = 1'000;\n#undef X\ny';\n",
       {"text 3 x = 1'000;\\n#undef X\\ny';\\n"},
       {}},
      {"a number right after a character literal",
       reader::cxx17_extended,
       nullptr,
       "c = 'a'1'2 + 'b'.1'2;\n#undef X\nd\n",
       {"text 1 c = 'a'1'2 + 'b'.1'2;\\n", "location 3:0", "text 1 d\\n"},
       {}},
      {"a quote after a name is a character literal",
       reader::cxx17_extended,
       nullptr,
       "a'b'\n#undef X\n",
       {"text 1 a'b'\\n"},
       {}},
      {"bad raw delimiters: ordinary literals after the message",
       reader::cxx17_extended,
       nullptr,
       "a R\"x y(\"\nR\"12345678901234567(\"\n#undef X\n",
       {"text 2 a R\"x y(\"\\nR\"12345678901234567(\"\\n"},
       {"3 0 1:3 invalid character ' ' in raw string delimiter",
        "3 0 2:1 raw string delimiter longer than 16 characters"}},
  };
  // Reusing the reading of the last quote gives what reading in full does.
  for (const bool reuse : {true, false}) {
    // The switch belongs to the whole process, so it is set between runs, while no reader is
    // reading.
    reuse_number_readings = reuse;
    for (const golden& g : cases) run_golden(g);
  }
  // The loop ends with the switch off; without this line, tests that run later in the process
  // would read with it off as well.
  reuse_number_readings = true;
}

// Checks that an unclosed construct swallows the rest of the buffer as text and is reported where
// it starts, not where the input ends.
TEST_F(DirectivesOnlyTest, UnterminatedConstructsAndLineEndings) {
  // A carriage return, a line feed or the pair counts as one line, so the last stretch of the
  // mixed case has 3: after b, at the splice and after Y. A backslash as the last byte is no
  // splice, because the line ending behind it is the buffer's own and not part of the text.
  const golden cases[] = {
      {"a block comment open at the end",
       reader::c17_extended,
       nullptr,
       "a\n  /* b\n#undef X\n",
       {"text 3 a\\n  /* b\\n#undef X\\n"},
       {"3 0 2:3 unterminated comment"}},
      {"a literal open at the end",
       reader::c17_extended,
       nullptr,
       "a \"b\n#undef X",
       {"text 2 a \"b\\n#undef X\\n"},
       {"3 0 1:3 unterminated literal"}},
      {"a raw literal open at the end",
       reader::cxx17_extended,
       nullptr,
       "R\"d(\n)\"",
       {"text 2 R\"d(\\n)\"\\n"},
       {"3 0 1:1 unterminated literal"}},
      {"carriage returns and both",
       reader::c17_extended,
       nullptr,
       "a\r\n#undef X\r\nb\rc\\\r\n#undef Y\r\n",
       {"text 1 a\\r\\n", "location 3:0", "text 3 b\\rc\\\\r\\n#undef Y\\r\\n"},
       {}},
      {"a final splice", reader::c17_extended, nullptr, "a\\", {"text 1 a\\\\n"}, {}},
  };
  for (const golden& g : cases) run_golden(g);
}

// Checks which lines are taken as module control lines and how they are closed. White space before
// the keyword is not passed as text, yet the tokens keep their real columns, as import at 2:3
// shows.
TEST_F(DirectivesOnlyTest, ModuleControlLines) {
  const golden cases[] = {
      {"import of a header",
       reader::cxx20_extended,
       cxx_modules,
       "a\n  import <vector>;\nb\n",
       {"text 1 a\\n", "token NAME import  BWX 2:3", "token HEADER_NAME <vector> W 2:10",
        "token ; ; - 2:18", "token PRAGMA_EOL - 2:19", "location 3:0", "text 1 b\\n"},
       {}},
      {"export module with a partition",
       reader::cxx20_extended,
       cxx_modules,
       "export module m:p;\n",
       {"token NAME export  BX 1:1", "token NAME module  WX 1:8", "token NAME m W 1:15",
        "token : : - 1:16", "token NAME p - 1:17", "token ; ; - 1:18", "token PRAGMA_EOL - 1:19"},
       {}},
      {"the global module fragment, an exported import and the hidden import",
       reader::cxx20_extended,
       cxx_modules,
       "module;\nexport import x;\n__import \"h\";\n",
       {"token NAME module  BX 1:1", "token ; ; - 1:7", "token PRAGMA_EOL - 1:8", "location 2:0",
        "token NAME export  BX 2:1", "token NAME import  WX 2:8", "token NAME x W 2:15",
        "token ; ; - 2:16", "token PRAGMA_EOL - 2:17", "location 3:0", "token NAME import  BX 3:1",
        "token STRING \"h\" W 3:10", "token ; ; - 3:13", "token PRAGMA_EOL - 3:14"},
       {}},
      {"not control lines",
       reader::cxx20_extended,
       cxx_modules,
       "import::x;\nimport u8\"a\";\na import b;\nimports;\nmodule <x>;\n",
       {"text 5 import::x;\\nimport u8\"a\";\\na import b;\\nimports;\\nmodule <x>;\\n"},
       {}},
      {"keywords are text without module directives",
       reader::cxx20_extended,
       nullptr,
       "import <vector>;\n",
       {"text 1 import <vector>;\\n"},
       {}},
      {"a keyword the token stream does not take: its line's tokens",
       reader::cxx20_extended,
       cxx_modules,
       "import and;\nb\n",
       {"token NAME import B 1:1", "token && and WN 1:8", "token ; ; - 1:11",
        "token PRAGMA_EOL - 1:12", "location 2:0", "text 1 b\\n"},
       {}},
      {"a raw string that runs to the end ends the line there",
       reader::cxx20_extended,
       cxx_modules,
       "import x R\"(\n#define X\n",
       {"token NAME import  BX 1:1", "token NAME x W 1:8", "token PRAGMA_EOL - 3:0"},
       {"3 0 1:10 unterminated raw string"}},
  };
  for (const golden& g : cases) run_golden(g);
}

// An #include stacks the buffer of its file, which is scanned in turn.
TEST_F(DirectivesOnlyTest, StackedBuffersAreScannedInTurn) {
  Test_Support::Temp_Dir temp;
  const std::string header = Test_Support::Write_File(temp.Path() + "/inc.h", "x\n#undef I\ny\n");
  make();
  // The first location, 1:0, lies in the header, which is the top buffer once #include has run.
  // Nothing is reported when the header's buffer is popped, so the final "b" follows "y" with no
  // location between them.
  EXPECT_EQ(tokens_of("a\n#include \"" + header + "\"\nb\n"),
            std::vector<std::string>({"text 1 a\\n", "location 1:0", "text 1 x\\n", "location 3:0",
                                      "text 1 y\\n", "text 1 b\\n"}));
  EXPECT_EQ(diagnostics, std::vector<std::string>());
}

// Checks that directives take effect during the scan and that a guard around the whole text is
// still recognised, then that text after the #endif spoils it.
TEST_F(DirectivesOnlyTest, DirectivesRunAndGuardsAreDetected) {
  make();
  diagnostics.clear();
  const std::vector<std::string> events = tokens_of("#ifndef G\n#define G 1\n#endif\n");
  // No location follows #endif, since nothing is left after it.
  EXPECT_EQ(events, std::vector<std::string>({"location 2:0", "location 3:0"}));
  symtab::ident_node* g =
      identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>("G"), 1);
  EXPECT_EQ(g->kind, symtab::NODE_USER_MACRO);
  EXPECT_EQ(r->directive.guard_macro, g);
  EXPECT_TRUE(r->directive.guard_state_valid);

  make();
  // A character literal outside the guarded group clears the guard state, as any text but white
  // space and comments would.
  tokens_of("#ifndef G\n#define G 1\n#endif\n'x'\n");
  EXPECT_FALSE(r->directive.guard_state_valid);
  EXPECT_EQ(diagnostics, std::vector<std::string>());
}

// A buffer whose text does not end in a line ending breaks the contract
// every producer of buffers keeps.
TEST_F(DirectivesOnlyTest, ABufferWithoutItsFinalLineEndingIsAnInternalError) {
  make();
  buffers::input_buffer* buffer = open("a\n");
  *buffer->text_end = 'x';
  // The death test runs the scan in a child process, so this process's buffer still holds the 'x'
  // and is put right afterwards. Null client data does no harm here: the check comes before any
  // callback.
  EXPECT_DEATH(cpp_directive_only_process(r, nullptr, record), "cpp_directive_only_process");
  *buffer->text_end = '\n';
}

}  // namespace
}  // namespace directives_only
