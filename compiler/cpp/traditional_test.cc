// Traditional mode: logical lines with text macros expanded, raw-text
// arguments, parameters inside strings, recursion, comments, directives
// through the overlay, and definitions compared modulo white space.
#include "compiler/cpp/traditional.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/cpp/directives.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/token-stream.h"

namespace {

// One table row for run(). The setup hook, if not null, gets the new reader before the text is
// opened.
struct trad_case {
  const char* name;
  std::function<void(preproc_reader*)> setup;
  const char* text;
  // Each logical line as "LINE:TEXT".
  std::vector<std::string> lines;
  std::vector<std::string> messages;
};

class TraditionalTest : public lex_test::LexFixture {
 protected:
  // Both limits are globals and not part of the reader, so a value lowered by one test would still
  // hold in the next.
  void TearDown() override {
    traditional::expansion_limit = 1u << 22;
    traditional::expansion_byte_limit = size_t{1} << 30;
    LexFixture::TearDown();
  }
  preproc_reader* make_traditional(int32_t language = reader::c17_extended) {
    make(language);
    r->options.traditional_mode = true;
    return r;
  }
  // Directives leave no entry, so a text made only of directives gives an empty vector.
  std::vector<std::string> read_lines(const std::string& text) {
    open(text);
    std::vector<std::string> out;
    // The guard ends a reader that never reports the end, turning a hang into a failed comparison.
    for (int guard = 0; guard < 1000 && traditional::read_logical_line_traditional(r); ++guard) {
      size_t length = 0;
      const unsigned char* p = traditional::traditional_output(r, &length);
      const line_map::expanded_locus at = line_map::expand_location_with_aspect(
          r->line_maps, traditional::traditional_output_line(r), line_map::ASPECT_CARET);
      out.push_back(std::to_string(at.line) + ":" +
                    std::string(reinterpret_cast<const char*>(p), length));
    }
    return out;
  }
  void run(const std::vector<trad_case>& cases) {
    for (const trad_case& c : cases) {
      // A new reader for each row keeps its macros out of the next, where the same names are often
      // defined again.
      make_traditional();
      if (c.setup) c.setup(r);
      // Cleared after the setup, so only what the reading reports is compared.
      diagnostics.clear();
      EXPECT_EQ(read_lines(c.text), c.lines) << c.name;
      EXPECT_EQ(diagnostics, c.messages) << c.name;
    }
  }
  std::string definition_of(const char* name) {
    symtab::ident_node* node =
        identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>(name),
                                       static_cast<uint32_t>(std::strlen(name)));
    const unsigned char* text = macro::macro_definition_text(r, node);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "-";
  }
};

// Arguments keep their blanks: in f(3, 4) the second one is " 4", and placed after "* " it gives
// the two blanks in (3 *  4). A line break inside an argument turns into one blank in the same
// way.
TEST_F(TraditionalTest, MacrosExpandInTheRunningText) {
  // A call with the wrong number of arguments loses its name and '(' while the rest stays as text:
  // f(1) leaves "1)" and f(1,2,3) leaves "1,2,3)". Two messages come with it, one at the call and
  // one at the definition.
  run({
      {"object-like and function-like",
       nullptr,
       "#define obj 1 + 2\n#define f(a, b) (a * b)\nx obj f(3, 4) f(obj,(5,6))\n",
       {"3:x 1 + 2 (3 *  4) (1 + 2 * (5,6))"},
       {}},
      // A name at a line's end waits for a '(' on the next line, unless
      // that line is a directive.
      {"a function-like name without '(' stays",
       nullptr,
       "#define f(a) [a]\nf + f\nf\n#define g 1\nf  (2)\n",
       {"2:f + f\nf", "5:[2]"},
       {}},
      {"arguments over several lines, their line breaks as blanks",
       nullptr,
       "#define f(a,b) <a|b>\nf(1,\n  2\n)\nnext\n",
       {"2:<1|   2 >", "5:next"},
       {}},
      {"the name and '(' on different lines",
       nullptr,
       "#define f(a) [a]\nf\n(1) tail\n",
       {"2:[1] tail"},
       {}},
      {"arguments are raw text: commas only at depth one, quotes hide parentheses",
       nullptr,
       "#define f(a,b) a|b\nf((x,y), \")\") f(',', 2)\n",
       {"2:(x,y)| \")\" ','| 2"},
       {}},
      {"no macros inside a string outside a definition, nor after a skipped group",
       nullptr,
       "#define m M\n\"m\" 'm' m\n#if 0\nm\n#endif\nm\n",
       {"2:\"m\" 'm' M", "6:M"},
       {}},
      {"empty parentheses are no argument, a blank is one",
       nullptr,
       "\n#define n() done\nn() n( )\n",
       {"1:", "3:done  )"},
       {"3 0 3:0 macro \"n\" passed 1 arguments, but takes just 0",
        "5 0 2:0 macro \"n\" defined here"}},
      {"too few and too many arguments",
       nullptr,
       "\n#define f(a,b) a+b\nf(1) f(1,2,3)\n",
       {"1:", "3:1) 1,2,3)"},
       {"3 0 3:0 macro \"f\" requires 2 arguments, but only 1 given",
        "5 0 2:0 macro \"f\" defined here",
        "3 0 3:0 macro \"f\" passed 3 arguments, but takes just 2",
        "5 0 2:0 macro \"f\" defined here"}},
      {"a command-line definition with parameters",
       [](preproc_reader* r) { directives::define_macro_from_text(r, "F(x,y)=y-x \"x\""); },
       "F(1,2)\n",
       {"1:2-1 \"1\""},
       {}},
  });
}

// Inside a double-quoted part of the replacement the quotes of an argument get a backslash, so the
// result is still one string. Inside single quotes they do not: six quotes come out escaped in "x"
// and bare in 'x'.
TEST_F(TraditionalTest, ParametersInsideStringsAreSubstitutedAndEscaped) {
  // In str(\n "\n") the first backslash stands outside the argument's inner string and stays
  // single, the second stands inside and is doubled. In str(it's) the apostrophe hides the ')', so
  // the argument list runs on.
  run({
      {"a quote of the argument is escaped",
       nullptr,
       "#define str(x) \"x is x\"\nstr(a) str(say \"hi\")\n",
       {"2:\"a is a\" \"say \\\"hi\\\" is say \\\"hi\\\"\""},
       {}},
      {"backslashes doubled only inside an inner string of the argument",
       nullptr,
       "#define str(x) \"x\"\nstr(\\n \"\\n\") str(\"\\t\")\n",
       // An argument that starts with its quote opens no inner string.
       {"2:\"\\n \\\"\\\\n\\\"\" \"\\\"\\t\\\"\""},
       {}},
      {"outside the replacement's strings the argument is copied as it is",
       nullptr,
       "#define q(x) x \"x\" x\nq(\"a\\\\b\")\n",
       {"2:\"a\\\\b\" \"\\\"a\\\\b\\\"\" \"a\\\\b\""},
       {}},
      {"a parameter in several blocks inside strings with a quote-heavy argument",
       nullptr,
       "#define s(x) \"x x\" 'x' \"x\"\ns(\"\"\"\"\"\")\n",
       {"2:\"\\\"\\\"\\\"\\\"\\\"\\\" \\\"\\\"\\\"\\\"\\\"\\\"\" '\"\"\"\"\"\"' "
        "\"\\\"\\\"\\\"\\\"\\\"\\\"\""},
       {}},
      {"an unbalanced quote in the arguments runs to the end of the input",
       nullptr,
       "#define str(x) \"x\"\nstr(it's)\nmore\n",
       {"2:it's) more"},
       {"3 0 2:0 unterminated argument list invoking macro \"str\""}},
      {"a directive inside the arguments ends them",
       nullptr,
       "#define f(a) a\nf(1,\n#define g\n2)\n",
       {"4:2)"},
       {"3 0 2:0 unterminated argument list invoking macro \"f\""}},
  });
}

TEST_F(TraditionalTest, RecursionStops) {
  // For a(a), a becomes b, which takes "(a)" from the text after it; that a becomes b again, and
  // with no '(' left the b is final.
  run({
      {"an object-like macro inside itself",
       nullptr,
       "#define rec rec + 1\nrec\n",
       {"2:rec + 1"},
       {"3 0 2:0 detected recursion whilst expanding macro \"rec\""}},
      {"a function-like macro twenty-one contexts deep",
       nullptr,
       "#define g(x) g(x)\ng(0)\n",
       {"2:g(0)"},
       {"3 0 2:0 detected recursion whilst expanding macro \"g\""}},
      {"recursion that ends is no recursion",
       nullptr,
       "#define a b\n#define b(x) x\na(a)\n",
       {"3:b"},
       {}},
  });
}

TEST_F(TraditionalTest, ALineStopsExpandingAtTheLimit) {
  // Four expansions are allowed, leftmost first, hence four '[' before the first g(0) that is left
  // alone. The count starts afresh at the next line, which expands four times again and gets its
  // own message.
  traditional::expansion_limit = 4;
  run({{"branching recursion",
        nullptr,
        "#define g(x) [g(x)g(x)]\ng(0)\ng(1)\n",
        {"2:[[[[g(0)g(0)]g(0)]g(0)]g(0)]", "3:[[[[g(1)g(1)]g(1)]g(1)]g(1)]"},
        {"3 0 2:0 macro expansion limit exceeded in this line; its remaining macros are not "
         "expanded",
         "3 0 3:0 macro expansion limit exceeded in this line; its remaining macros are not "
         "expanded"}}});
  // Raised again so that only the byte limit acts below. Replacing b pushes the five bytes of "a a
  // a" and the first a the five of 12345; that uses up the ten, and the rest stays.
  traditional::expansion_limit = 1u << 22;
  traditional::expansion_byte_limit = 10;
  run({{"bytes pushed",
        nullptr,
        "#define a 12345\n#define b a a a\nb b\n",
        {"3:12345 a a b"},
        {"3 0 3:0 macro expansion limit exceeded in this line; its remaining macros are not "
         "expanded"}}});
}

TEST_F(TraditionalTest, CommentsAndDirectives) {
  // The operand of defined has to stay as it is, as defined(1) would be no valid test, while
  // f(one) in the same condition becomes 1. The rejected definitions of f and h leave no macro
  // behind, so "f(1) h" comes out unchanged.
  run({
      {"comments are dropped, pasting what they separate; // is text",
       nullptr,
       "a/**/b x /* one\ntwo */ y // z\n#define cat(a,b) a/**/b\ncat(p,q)\n",
       {"1:ab x  y // z", "4:pq"},
       {}},
      {"comments kept",
       [](preproc_reader* r) {
         r->options.drop_comments = false;
         r->options.drop_comments_in_macros = false;
       },
       "a /* c */ b\nx /* 1\n2 */ y\n#define m 1 /* k */\nm\n",
       {"1:a /* c */ b", "2:x /* 1\n2 */ y", "5:1 /* k */"},
       {}},
      {"an unterminated comment",
       nullptr,
       "a\nb /* open\nc\n",
       {"1:a", "2:b "},
       {"3 0 2:0 unterminated comment"}},
      {"a '#' after a blank is text; the null directive; an unknown one",
       nullptr,
       " # define x 1\n#\n# /* c */\n#bogus\nx\n",
       {"1: # define x 1", "5:x"},
       {"3 0 4:2 invalid preprocessing directive #bogus"}},
      {"#if expands its operands but not the operand of defined",
       nullptr,
       "#define one 1\n#define f(x) x\n#if defined(one) && f(one) && defined one\nyes\n#else\n"
       "no\n#endif\n#ifdef f\nf-defined\n#endif\n#undef one\n#ifndef one\ngone\n#endif\n",
       {"4:yes", "9:f-defined", "13:gone"},
       {}},
      {"a comment the standard lexer finds in a directive's text ends with it",
       nullptr,
       "#if 1 \\\"x\" /* x\nyes\n#endif\nafter\n",
       {"4:after"},
       {"3 0 1:0 token \"\\\" is not valid in preprocessor expressions"}},
      {"a failed definition does not leave its line as text",
       nullptr,
       "#define 3 x y\n#define f(a,) a\n#define g(a a\n#define h(a,a) a\nf(1) h\n",
       {"5:f(1) h"},
       {"3 0 1:0 macro names must be identifiers", "3 0 2:0 syntax error in macro parameter list",
        "3 0 3:0 syntax error in macro parameter list", "3 0 4:0 duplicate macro parameter \"a\"",
        "3 0 4:0 syntax error in macro parameter list"}},
  });
}

TEST_F(TraditionalTest, DefinitionsKeepBlocksAndCompareModuloWhiteSpace) {
  make_traditional();
  // Blanks before the replacement shrink to one and those after it go, while the two inside "x  y"
  // survive. The parameter a inside "a" is written back by its name.
  EXPECT_EQ(read_lines("#define f(a, b)  \"a\" +b/**/a  \n#define o   x  y \n#define e() \n"),
            std::vector<std::string>{});
  EXPECT_EQ(definition_of("f"), "f(a,b) \"a\" +ba");
  EXPECT_EQ(definition_of("o"), "o x  y");
  EXPECT_EQ(definition_of("e"), "e() ");
  EXPECT_EQ(diagnostics, std::vector<std::string>{});

  // Outside strings a run of white space equals a single blank; inside strings its length counts.
  // Parameter names count as well, and so does the order in which the body uses them.
  const struct {
    const char* text;
    std::vector<std::string> messages;
  } redefinitions[] = {
      {"#define m a  +\tb\n#define m a + b\n", {}},
      {"#define f(x) x   (x)\n#define f(x) x (x)\n", {}},
      {"#define s \"a  b\"\n#define s \"a b\"\n",
       {"2 0 2:0 \"s\" redefined", "5 0 1:0 this is the location of the previous definition"}},
      {"#define f(x) x+x\n#define f(y) y+y\n",
       {"2 0 2:0 \"f\" redefined", "5 0 1:0 this is the location of the previous definition"}},
      {"#define f(x,y) x y\n#define f(x,y) y x\n",
       {"2 0 2:0 \"f\" redefined", "5 0 1:0 this is the location of the previous definition"}},
  };
  // The rows reuse the names m and f, so one reader for all would report redefinitions across
  // rows.
  for (const auto& c : redefinitions) {
    make_traditional();
    diagnostics.clear();
    EXPECT_EQ(read_lines(c.text), std::vector<std::string>{}) << c.text;
    EXPECT_EQ(diagnostics, c.messages) << c.text;
  }
}

TEST_F(TraditionalTest, ScanningWithoutOutputReadsLogicalLines) {
  make_traditional();
  // The backslash and line break in b vanish while the blanks on both sides stay, which makes the
  // two blanks in "[x  x]".
  open("#define a 1\nx a\n#define b(x) [x \\\n x]\n");
  macro_expand::scan_without_output(r);
  EXPECT_EQ(definition_of("a"), "a 1");
  EXPECT_EQ(definition_of("b"), "b(x) [x  x]");
  // The scan has to leave the reader finished: no buffer open, and the count that holds back
  // expansion at zero again.
  EXPECT_EQ(r->lexer.buffers.top, nullptr);
  EXPECT_EQ(r->lexer.prevent_expansion, 0u);
}

// A stand-in for the built-ins' text that shows what a function-like one
// reads as its operand from the buffer it is pointed at.
std::string builtin_operand;
// Gives 1 for builtin 14, which is __has_include in the test below, and 42 for the others. For the
// first it takes tokens up to the end of the buffer, so that buffer must hold the operand alone.
const unsigned char* fake_builtin_text(preproc_reader* r, symtab::ident_node* node,
                                       line_map::location_t) {
  if (node->value.builtin == 14) {
    builtin_operand.clear();
    for (;;) {
      const preproc_token* t = token_stream::_cpp_lex_token(r);
      if (t->kind == lex::CPP_EOF) break;
      builtin_operand += reinterpret_cast<const char*>(spelling::token_spelling_text(r, t));
    }
    return reinterpret_cast<const unsigned char*>("1");
  }
  return reinterpret_cast<const unsigned char*>("42");
}

TEST_F(TraditionalTest, BuiltinsThroughTheirUnit) {
  make_traditional();
  reader::install_special_builtins(r);
  r->traditional.builtin_macro_text = fake_builtin_text;
  EXPECT_EQ(read_lines("#define H <stdio.h>\n__LINE__ __has_include(H) x\n"
                       "#if __has_include(\"q.h\")\nyes\n#endif\n"),
            (std::vector<std::string>{"2:42 1 x", "4:yes"}));
  // The #if calls the built-in last, and the fake clears its record on each such call, so the
  // operand H is gone.
  EXPECT_EQ(builtin_operand, "(\"q.h\")");
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
}

TEST_F(TraditionalTest, WithoutTheBuiltinsUnitBuiltinsStayText) {
  make_traditional();
  reader::install_special_builtins(r);
  // With no callback the names and their operands pass through as plain text, although the
  // built-ins are installed.
  r->traditional.builtin_macro_text = nullptr;
  EXPECT_EQ(read_lines("__LINE__ __has_include(<a.h>)\n"),
            std::vector<std::string>{"1:__LINE__ __has_include(<a.h>)"});
}

}  // namespace
