/*
 * Runs short sources through the lexer and compares the resulting tokens and diagnostics with
 * expected texts. The table tests list golden cases, which hold a name, a language, an optional
 * setup of the reader, the source, the tokens and the diagnostics, and hand them to run_golden. A
 * token text such as "NUMBER 1 W 1:11" gives kind, spelling, flags and line:column, with B for
 * first on its line, W for white space before it and '-' for neither. Diagnostic texts start with
 * level, reason and line:column. The other tests drive the fixture directly, two of them to set
 * lexer state after opening the source.
 */
#include "compiler/cpp/lex-literals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/symtab.h"

namespace lex_literals {
namespace {

using lines = std::vector<std::string>;
using lex_test::golden;

class LiteralsTest : public lex_test::LexFixture {};

// Marks the node of NAME as a user macro without giving it a definition. That is enough for the
// suffix checks, which ask whether a name is a macro, but such a name is not fit for expansion. It
// has to run before the source is lexed, so the cases call it from their setup.
void define_macro(preproc_reader* r, const char* name) {
  symtab::ident_node* node =
      identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>(name),
                                     static_cast<uint32_t>(std::strlen(name)));
  node->kind = symtab::NODE_USER_MACRO;
}

TEST_F(LiteralsTest, Numbers) {
  // A separator belongs to the number only when more of the number follows: in "1'000'000 1'" the
  // last quote, at column 12, becomes an OTHER token. A sign continues a number only directly
  // after an exponent letter the language accepts, so strict C89 splits 0x1p-3 into 0x1p, - and 3.
  // Three tokens of the last case contain '$', yet one pedantic message is expected.
  const golden cases[] = {
      {"digit separators",
       reader::cxx17_extended,
       nullptr,
       "1'000'000 1'",
       {"NUMBER 1'000'000 B 1:1", "NUMBER 1 W 1:11", "OTHER ' - 1:12", "EOF B 2:0"},
       {"2 0 1:12 missing terminating ' character"}},
      {"adjacent separators",
       reader::cxx17_extended,
       nullptr,
       "1''0",
       {"NUMBER 1''0 B 1:1", "EOF B 2:0"},
       {"3 0 1:1 adjacent digit separators"}},
      {"no separators in C",
       reader::c11_iso,
       nullptr,
       "1'0'",
       {"NUMBER 1 B 1:1", "CHAR '0' - 1:2", "EOF B 2:0"},
       {}},
      {"signed exponents",
       reader::c89_iso,
       nullptr,
       "1e+5 0x1p-3 .5E-2 1.2.3x",
       {"NUMBER 1e+5 B 1:1", "NUMBER 0x1p W 1:6", "- - - 1:10", "NUMBER 3 - 1:11",
        "NUMBER .5E-2 W 1:13", "NUMBER 1.2.3x W 1:19", "EOF B 2:0"},
       {}},
      {"binary exponents in extended C",
       reader::c17_extended,
       nullptr,
       "0x1p-3",
       {"NUMBER 0x1p-3 B 1:1", "EOF B 2:0"},
       {}},
      {"a separator before the exponent's letter stops at the sign",
       reader::cxx17_extended,
       nullptr,
       "1'e+5",
       {"NUMBER 1'e B 1:1", "+ + - 1:4", "NUMBER 5 - 1:5", "EOF B 2:0"},
       {}},
      {"dollars continue numbers and identifiers",
       reader::c17_extended,
       [](preproc_reader* r) { r->options.pedantic_warnings = true; },
       "1$ a$b c$",
       {"NUMBER 1$ B 1:1", "NAME a$b W 1:4", "NAME c$ W 1:8", "EOF B 2:0"},
       {"2 0 1:1 '$' in identifier or number"}},
  };
  for (const golden& g : cases) run_golden(g);
}

TEST_F(LiteralsTest, StringsAndCharacters) {
  // Without the options for them, u and R are plain identifiers and the string starts at the
  // quote, while L'g' stays one literal even in C89. An unterminated literal takes the rest of its
  // line as OTHER, and lexing resumes on the next line; assembler source gets no message for it.
  const golden cases[] = {
      {"prefixes",
       reader::cxx17_extended,
       nullptr,
       "\"a\" L\"b\" u\"c\" U\"d\" u8\"e\" 'f' L'g' u'h' U'i' u8'j'",
       {"STRING \"a\" B 1:1", "WSTRING L\"b\" W 1:5", "STRING16 u\"c\" W 1:10",
        "STRING32 U\"d\" W 1:15", "UTF8STRING u8\"e\" W 1:20", "CHAR 'f' W 1:26",
        "WCHAR L'g' W 1:30", "CHAR16 u'h' W 1:35", "CHAR32 U'i' W 1:40", "UTF8CHAR u8'j' W 1:45",
        "EOF B 2:0"},
       {}},
      {"prefixes are identifiers without the options",
       reader::c89_iso,
       nullptr,
       "u\"c\" R\"(x)\" L'g'",
       {"NAME u B 1:1", "STRING \"c\" - 1:2", "NAME R W 1:6", "STRING \"(x)\" - 1:7",
        "WCHAR L'g' W 1:13", "EOF B 2:0"},
       {}},
      {"escapes",
       reader::c17_extended,
       nullptr,
       "\"a\\\"b\\\\\" '\\''",
       {"STRING \"a\\\"b\\\\\" B 1:1", "CHAR '\\'' W 1:10", "EOF B 2:0"},
       {}},
      {"unterminated string",
       reader::c17_extended,
       nullptr,
       "\"abc\nx",
       {"OTHER \"abc B 1:1", "NAME x B 2:1", "EOF B 3:0"},
       {"2 0 1:1 missing terminating \" character"}},
      {"unterminated string in assembler",
       reader::assembler,
       nullptr,
       "'abc",
       {"OTHER 'abc B 1:1", "EOF B 2:0"},
       {}},
      {"user-defined suffixes",
       reader::cxx17_extended,
       [](preproc_reader* r) {
         // Both names are macros, but only MACRO is split from its string and warned about; _m
         // remains the suffix of 'c'. The sv case shows that a suffix without an underscore is
         // accepted when it is no macro.
         define_macro(r, "MACRO");
         define_macro(r, "_m");
       },
       "\"a\"_x \"a\"__x 'c'_m \"a\"MACRO u8\"b\"sv",
       {"STRING_USERDEF \"a\"_x B 1:1", "STRING_USERDEF \"a\"__x W 1:7",
        "CHAR_USERDEF 'c'_m W 1:14", "STRING \"a\" W 1:20", "NAME MACRO - 1:23",
        "UTF8STRING_USERDEF u8\"b\"sv W 1:29", "EOF B 2:0"},
       {"0 19 1:20 invalid suffix on literal; C++11 requires a space between literal and string "
        "macro"}},
      {"C++11 compatibility warning",
       reader::cxx98_extended,
       [](preproc_reader* r) {
         // Only M is defined, so "b"N, which has the same shape, must pass without the warning.
         define_macro(r, "M");
         r->options.warn_cxx11_compat = true;
       },
       "\"a\"M \"b\"N",
       {"STRING \"a\" B 1:1", "NAME M - 1:4", "STRING \"b\" W 1:6", "NAME N - 1:9", "EOF B 2:0"},
       {"0 25 1:1 C++11 requires a space between string literal and macro"}},
  };
  for (const golden& g : cases) run_golden(g);
}

TEST_F(LiteralsTest, ExtendedIdentifiers) {
  // The two spellings in the first case mix the escape and the UTF-8 form in opposite order and
  // must be described alike. Columns count bytes: 6 for the escape, 1 for t, 2 for the UTF-8
  // character and a blank put the second name at column 11. An e followed by the combining U+0301
  // is not in NFC because a single composed character exists; the C++23 case raises the level from
  // 0 to 2.
  const golden cases[] = {
      {"UCNs and UTF-8 name one identifier",
       reader::c17_extended,
       nullptr,
       "\\u00e9t\xC3\xA9 \xC3\xA9t\\U000000E9",
       {"NAME \\U000000e9t\\U000000e9 B 1:1", "NAME \\U000000e9t\\U000000e9 W 1:11", "EOF B 2:0"},
       {}},
      {"not in NFC",
       reader::c17_extended,
       nullptr,
       "e\\u0301",
       {"NAME e\\U00000301 B 1:1", "EOF B 2:0"},
       {"0 16 1:1 `e\\U00000301' is not in NFC"}},
      {"not in NFC, pedantic under the C++23 ranges",
       reader::cxx23_extended,
       nullptr,
       "e\\u0301",
       {"NAME e\\U00000301 B 1:1", "EOF B 2:0"},
       {"2 16 1:1 `e\\U00000301' is not in NFC"}},
  };
  for (const golden& g : cases) run_golden(g);
}

TEST_F(LiteralsTest, NullCharactersInALiteralArePreserved) {
  make();
  // The length 5 is passed explicitly because a string built from the bare pointer would end at
  // the embedded null.
  const lines tokens = lex_all(std::string("\"a\0b\"", 5));
  EXPECT_EQ(tokens.size(), 2u);
  EXPECT_EQ(diagnostics, (lines{"0 0 1:1 null character(s) preserved in literal"}));
}

TEST_F(LiteralsTest, HeaderNames) {
  make();
  open("<abc/d.h> <abc\n");
  // Nothing in the loop clears this flag, so it also holds for the second '<'. That one has no '>'
  // on its line, and the lexer must fall back to the operator without a message.
  r->lexer.angled_headers = true;
  lines tokens;
  for (;;) {
    const preproc_token* t = lex::lex_one_token(r);
    // The token is turned into text before the next call, since the lexer reuses the first slot of
    // its base run when it moves to a new line and tokens are not kept.
    tokens.push_back(lex_test::describe(r, t));
    if (t->kind == lex::CPP_EOF) break;
  }
  EXPECT_EQ(tokens,
            (lines{"HEADER_NAME <abc/d.h> B 1:1", "< < W 1:11", "NAME abc - 1:12", "EOF B 2:0"}));
  EXPECT_EQ(diagnostics, lines{});
}

TEST_F(LiteralsTest, RawStrings) {
  const auto trigraphs = [](preproc_reader* r) {
    r->options.trigraph_replacement = true;
    r->options.warn_trigraph_use = 1;
  };
  // In R"a()a)a" the first )a is followed by ')' instead of a quote, so matching must start again
  // at that ')' and the body is ")a". The trigraphs are written ?\? to keep the compiler of this
  // test from replacing them. The long delimiter has 17 characters from column 3, so the error
  // falls on the 17th, at column 19. After a bad delimiter, the OTHER token still runs to a later
  // quote, even across a newline. At the end of input no token is made for the unterminated
  // literal, only EOF.
  const golden cases[] = {
      {"delimiter and body",
       reader::cxx17_extended,
       nullptr,
       "R\"x(a)y)x\" LR\"(b)\" u8R\"--()--\"_s",
       {"STRING R\"x(a)y)x\" B 1:1", "WSTRING LR\"(b)\" W 1:12",
        "UTF8STRING_USERDEF u8R\"--()--\"_s W 1:20", "EOF B 2:0"},
       {}},
      {"a restarted match",
       reader::cxx17_extended,
       nullptr,
       "R\"a()a)a\" x",
       {"STRING R\"a()a)a\" B 1:1", "NAME x W 1:11", "EOF B 2:0"},
       {}},
      {"raw string over lines: no trigraph warning inside",
       reader::cxx11_iso,
       trigraphs,
       "R\"(?\?=\\\nx\\ \ny)\" z",
       {"STRING R\"(?\?=\\\nx\\ \ny)\" B 1:1", "NAME z W 3:5", "EOF B 5:0"},
       {"0 0 2:2 backslash and newline separated by space"}},
      {"the backslash trigraph continuing a line",
       reader::cxx11_iso,
       [](preproc_reader* r) { r->options.trigraph_replacement = true; },
       "R\"(a?\?/\nb)\"",
       {"STRING R\"(a?\?/\nb)\" B 1:1", "EOF B 4:0"},
       {}},
      {"delimiter too long",
       reader::cxx17_extended,
       nullptr,
       "R\"12345678901234567(x)12345678901234567\" y",
       {"OTHER R\"12345678901234567(x)12345678901234567\" B 1:1", "NAME y W 1:42", "EOF B 2:0"},
       {"3 0 1:19 raw string delimiter longer than 16 characters"}},
      {"bad delimiter character",
       reader::cxx17_extended,
       nullptr,
       "R\"a b(x)a b\"",
       {"OTHER R\"a b(x)a b\" B 1:1", "EOF B 2:0"},
       {"3 0 1:4 invalid character ' ' in raw string delimiter"}},
      {"new line in the delimiter",
       reader::cxx17_extended,
       nullptr,
       "R\"ab\n\" c",
       {"OTHER R\"ab\n\" B 1:1", "NAME c W 2:3", "EOF B 3:0"},
       {"3 0 1:5 invalid new-line in raw string delimiter"}},
      {"unterminated at the end of input",
       reader::cxx17_extended,
       nullptr,
       "a R\"(x\ny",
       {"NAME a B 1:1", "EOF B 3:0"},
       {"3 0 1:3 unterminated raw string"}},
  };
  for (const golden& g : cases) run_golden(g);
}

// Inside a directive a raw string may not read further lines, so the token stops at x although the
// next line holds the closing delimiter.
TEST_F(LiteralsTest, RawStringInADirectiveEndsWithItsLine) {
  make(reader::cxx17_extended);
  open("R\"(x\ny)\"\n");
  r->lexer.in_directive = 1;
  // Preparing the line by hand lets lex_one_token go straight to the first character. It then
  // bypasses the step that fetches a line and sets BOL, which is why the expected flags are '-'.
  r->lexer.buffers.top->line_exhausted = 0;
  buffers::prepare_line(r);
  EXPECT_EQ(lex_test::describe(r, lex::lex_one_token(r)), "OTHER R\"(x - 1:1");
  EXPECT_EQ(diagnostics, (lines{"3 0 1:1 unterminated raw string"}));
}

}  // namespace
}  // namespace lex_literals
