// Macro expansion read through the token stream: the C standard's macro
// examples, __VA_OPT__, pasting and stringification, padding and the
// avoid-paste token, the no-expand rule and virtual locations.  Expected
// token sequences agree with the reference preprocessor's output re-lexed.
#include "compiler/cpp/macro-expand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/directives.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/macro-args.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/pragmas.h"
#include "compiler/cpp/token-stream.h"

namespace macro_expand {
namespace {

using lex_test::golden;

class MacroExpandTest : public lex_test::LexFixture {
 protected:
  std::string spell(const preproc_token* t) {
    if (t->kind == lex::CPP_PRAGMA || t->kind == lex::CPP_PRAGMA_EOL)
      return lex::token_kind_table[t->kind].text;
    return reinterpret_cast<const char*>(spelling::token_spelling_text(r, t));
  }
  // The significant tokens up to the end of input, spelled and separated
  // by single blanks.
  std::string expand(const std::string& text) {
    open(text);
    std::string out;
    for (int guard = 0; guard < 100000; ++guard) {
      const preproc_token* t = expanded_token(r);
      if (t->kind == lex::CPP_EOF) break;
      if (t->kind == lex::CPP_PADDING) continue;
      if (!out.empty()) out += ' ';
      out += spell(t);
    }
    return out;
  }
  // The text a printer makes of the tokens: a blank where white space came
  // before a token or where padding stands for it, and where two tokens
  // would otherwise lex as one.
  std::string print(const std::string& text) {
    open(text);
    std::string out;
    const preproc_token* source = nullptr;
    const preproc_token* previous = nullptr;
    bool avoid_paste = false;
    for (int guard = 0; guard < 100000; ++guard) {
      const preproc_token* t = expanded_token(r);
      if (t->kind == lex::CPP_EOF) break;
      if (t->kind == lex::CPP_PADDING) {
        avoid_paste = true;
        if (source == nullptr || (!(source->flags & lex::PREV_WHITE) && t->val.source == nullptr))
          source = t->val.source;
        continue;
      }
      if ((t->flags & lex::BOL) && previous != nullptr) {
        out += '\n';
      } else if (avoid_paste) {
        if (source == nullptr) source = t;
        if ((source->flags & lex::PREV_WHITE) ||
            (previous != nullptr && spelling::tokens_need_space(r, previous, t)))
          out += ' ';
      } else if ((t->flags & lex::PREV_WHITE) && previous != nullptr) {
        out += ' ';
      }
      avoid_paste = false;
      source = nullptr;
      previous = t;
      out += spell(t);
    }
    return out;
  }
  std::vector<std::string> tokens_of(const std::string& text) override { return {expand(text)}; }
  // The line and column LOCATION resolves to under KIND.
  std::string at(line_map::location_t location, line_map::resolution_kind kind) {
    const line_map::location_t resolved =
        line_map::linemap_resolve_location(r->line_maps, location, kind, nullptr);
    const line_map::expanded_locus l =
        line_map::expand_location_with_aspect(r->line_maps, resolved, line_map::ASPECT_CARET);
    return std::to_string(l.line) + ":" + std::to_string(l.column);
  }
  symtab::ident_node* identifier(const char* name) {
    return identifiers::lookup_identifier(r->tables, reinterpret_cast<const unsigned char*>(name),
                                          static_cast<uint32_t>(std::strlen(name)));
  }
};

// The C standard's examples of macro replacement.
TEST_F(MacroExpandTest, StandardExamples) {
  const golden cases[] = {
      {"redefinition and rescanning",
       reader::c17_extended,
       nullptr,
       "#define x 3\n#define f(a) f(x * (a))\n#undef x\n#define x 2\n#define g f\n"
       "#define z z[0]\n#define h g(~\n#define m(a) a(w)\n#define w 0,1\n#define t(a) a\n"
       "#define p() int\n#define q(x) x\n#define r(x,y) x ## y\n#define str(x) # x\n"
       "f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);\n"
       "g(x+(3,4)-w) | h 5) & m\n(f)^m(m);\n"
       "p() i[q()] = { q(1), r(2,3), r(4,), r(,5), r(,) };\n"
       "char c[2][6] = { str(hello), str() };\n",
       {"f ( 2 * ( y + 1 ) ) + f ( 2 * ( f ( 2 * ( z [ 0 ] ) ) ) ) % f ( 2 * ( 0 ) ) + t ( 1 ) ; "
        "f ( 2 * ( 2 + ( 3 , 4 ) - 0 , 1 ) ) | f ( 2 * ( ~ 5 ) ) & f ( 2 * ( 0 , 1 ) ) ^ m ( 0 , "
        "1 ) ; int i [ ] = { 1 , 23 , 4 , 5 , } ; char c [ 2 ] [ 6 ] = { \"hello\" , \"\" } ;"},
       {}},
      {"stringification and pasting",
       reader::c17_extended,
       nullptr,
       "#define str(s) # s\n#define xstr(s) str(s)\n"
       "#define debug(s, t) printf(\"x\" # s \"= %d, x\" # t \"= %s\", \\\n x ## s, x ## t)\n"
       "#define INCFILE(n) vers ## n\n#define glue(a, b) a ## b\n"
       "#define xglue(a, b) glue(a, b)\n#define HIGHLOW \"hello\"\n"
       "#define LOW LOW \", world\"\n"
       "debug(1, 2);\n"
       "fputs(str(strncmp(\"abc\\0d\", \"abc\", '\\4') // this goes away\n == 0) str(: @\\n), s);\n"
       "xstr(INCFILE(2).h)\nglue(HIGH, LOW);\nxglue(HIGH, LOW)\n",
       {"printf ( \"x\" \"1\" \"= %d, x\" \"2\" \"= %s\" , x1 , x2 ) ; "
        "fputs ( \"strncmp(\\\"abc\\\\0d\\\", \\\"abc\\\", '\\\\4') == 0\" \": @\\n\" , s ) ; "
        "\"vers2.h\" \"hello\" ; \"hello\" \", world\""},
       {}},
      {"placemarkers",
       reader::c17_extended,
       nullptr,
       "#define t(x,y,z) x ## y ## z\n"
       "int j[] = { t(1,2,3), t(,4,5), t(6,,7), t(8,9,),\n t(10,,), t(,11,), t(,,12), t(,,) };\n",
       {"int j [ ] = { 123 , 45 , 67 , 89 , 10 , 11 , 12 , } ;"},
       {}},
      {"variable arguments",
       reader::c17_extended,
       nullptr,
       "#define debug(...) fprintf(stderr, __VA_ARGS__)\n"
       "#define showlist(...) puts(#__VA_ARGS__)\n"
       "#define report(test, ...) ((test)?puts(#test): printf(__VA_ARGS__))\n"
       "debug(\"Flag\");\ndebug(\"X = %d\\n\", x);\n"
       "showlist(The first, second, and third items.);\n"
       "report(x>y, \"x is %d but y is %d\", x, y);\n",
       {"fprintf ( stderr , \"Flag\" ) ; fprintf ( stderr , \"X = %d\\n\" , x ) ; "
        "puts ( \"The first, second, and third items.\" ) ; "
        "( ( x > y ) ? puts ( \"x>y\" ) : printf ( \"x is %d but y is %d\" , x , y ) ) ;"},
       {}},
  };
  for (const golden& g : cases) run_golden(g);
}

TEST_F(MacroExpandTest, VaOptAndTheCommaRules) {
  const char* const definitions =
      "#define F(...) f(0 __VA_OPT__(,) __VA_ARGS__)\n"
      "#define G(X, ...) f(0, X __VA_OPT__(,) __VA_ARGS__)\n"
      "#define SDEF(sname, ...) S sname __VA_OPT__(= { __VA_ARGS__ })\n"
      "#define EMP\n"
      "#define H2(X, Y, ...) __VA_OPT__(X ## Y,) __VA_ARGS__\n"
      "#define H3(X, ...) #__VA_OPT__(X##X X##X)\n"
      "#define H4(X, ...) __VA_OPT__(a X ## X) ## b\n"
      "#define H5A(...) __VA_OPT__()/**/__VA_OPT__()\n"
      "#define H5B(X) a ## X ## b\n"
      "#define H5C(X) H5B(X)\n"
      "#define V(x, ...) x __VA_OPT__(y) z\n"
      "#define C(fmt, ...) p(fmt, ## __VA_ARGS__)\n"
      "#define D(...) p(x, ## __VA_ARGS__)\n";
  const struct {
    const char* use;
    const char* gnu;     // c17_extended
    const char* strict;  // c23_iso
  } cases[] = {
      {"F(a,b,c) F() F(EMP)", "f ( 0 , a , b , c ) f ( 0 ) f ( 0 )", nullptr},
      {"G(a,b,c) G(a,) G(a)", "f ( 0 , a , b , c ) f ( 0 , a ) f ( 0 , a )", nullptr},
      {"SDEF(foo); SDEF(bar, 1, 2);", "S foo ; S bar = { 1 , 2 } ;", nullptr},
      {"H2(a, b, c, d)", "ab , c , d", nullptr},
      {"H3(, 0)", "\"\"", nullptr},
      {"H4(, 1)", "a b", nullptr},
      {"H5C(H5A())", "ab", nullptr},
      {"V(1) V(1,) V(1,2) V(1,EMP)", "1 z 1 z 1 y z 1 z", nullptr},
      {"C(a) C(a,) C(a,b) C(a, EMP)", "p ( a ) p ( a , ) p ( a , b ) p ( a , )", nullptr},
      // An omitted variadic argument takes the comma away; an empty one
      // does too outside strict ISO modes.
      {"D() D(b)", "p ( x ) p ( x , b )", "p ( x , ) p ( x , b )"},
  };
  for (const auto& c : cases) {
    make(reader::c17_extended);
    EXPECT_EQ(expand(std::string(definitions) + c.use + "\n"), c.gnu) << c.use;
    EXPECT_EQ(diagnostics, std::vector<std::string>{}) << c.use;
    make(reader::c23_iso);
    EXPECT_EQ(expand(std::string(definitions) + c.use + "\n"), c.strict ? c.strict : c.gnu)
        << c.use;
  }
}

// What a printer makes of the expansions: padding keeps the spacing of
// the source and the avoid-paste token keeps tokens apart that would
// otherwise lex as one.
TEST_F(MacroExpandTest, PaddingAndAvoidPaste) {
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"#define E\n-E- E+E+ x/E/y\n", "- - + + x/ /y"},
      {"#define f(x) [x]\n#define g -\nf(-) -g f( -1 ) g-f(-)\n", "[-] - - [-1] - -[-]"},
      {"#define cat(a,b) a ## b\ncat(+,=) cat(.,.)\n", "+= . ."},
      {"#define h(x) x\n#define i h\ni (1) h\n(2)\n", "1 2"},
      {"#define p(x) <x>\n#define q p\nq q(1)\n", "p <1>"},
  };
  for (const auto& c : cases) {
    make();
    EXPECT_EQ(print(c.text), c.printed) << c.text;
  }
}

// Inside a directive neither an expansion nor a paste leaves padding.
TEST_F(MacroExpandTest, NoPaddingInsideDirectives) {
  make();
  directives::define_macro_from_text(r, "f(x)=[x x##1]");
  directives::define_macro_from_text(r, "E=");
  open("f(a) E f(E)\n");
  buffers::prepare_line(r);
  r->lexer.in_directive = 1;
  std::vector<std::string> out;
  for (;;) {
    const preproc_token* t = expanded_token(r);
    if (t->kind == lex::CPP_EOF) break;
    out.push_back(t->kind == lex::CPP_PADDING ? "padding" : spell(t));
  }
  r->lexer.in_directive = 0;
  EXPECT_EQ(out, (std::vector<std::string>{"[", "a", "a1", "]", "[", "E1", "]"}));
}

TEST_F(MacroExpandTest, SelfReferenceStaysUnexpanded) {
  make();
  open("#define f f\n#define g(x) x g\n#define h i\n#define i h\nf g(g)(1) h\n");
  std::vector<std::string> out;
  for (;;) {
    const preproc_token* t = expanded_token(r);
    if (t->kind == lex::CPP_EOF) break;
    std::string d = lex_test::describe(r, t);
    d = d.substr(0, d.rfind(' '));
    if (t->kind == lex::CPP_PADDING)
      d += t == &r->padding_template ? " avoid" : (t->val.source ? " source" : " none");
    out.push_back(d);
  }
  EXPECT_EQ(out,
            (std::vector<std::string>{// f: a padding standing for the name, f never to be
                                      // expanded again, and the end of the expansion.
                                      "PADDING - source", "NAME f X", "PADDING avoid",
                                      // g(g)(1): the argument's g, read inside g's expansion,
                                      // and the replacement's g come out unexpanded, so the
                                      // (1) after them is no invocation.
                                      "PADDING - source", "NAME g X", "PADDING avoid", "NAME g WX",
                                      "PADDING avoid", "( ( -", "NUMBER 1 -", ") ) -",
                                      // h: i, then h again, which is being expanded.
                                      "PADDING - source", "PADDING - source", "NAME h X",
                                      "PADDING avoid", "PADDING avoid"}));
}

auto pedantic = [](preproc_reader* r) { r->options.pedantic_warnings = true; };

// Wrong invocations leave the name as an ordinary token; pastes that form
// no token keep both; stringifying a lone backslash drops it.
TEST_F(MacroExpandTest, InvocationMessages) {
  const golden cases[] = {
      {"no parenthesis: an ordinary name",
       reader::c17_extended,
       nullptr,
       "#define f(x) [x]\nf + f\n(1) f",
       {"f + [ 1 ] f"},
       {}},
      {"too many arguments, with the definition",
       reader::c17_extended,
       nullptr,
       "#define f(x) [x]\nf(1, 2) next",
       {"f next"},
       {"3 0 2:7 macro \"f\" passed 2 arguments, but takes just 1",
        "5 0 1:9 macro \"f\" defined here"}},
      {"too few arguments",
       reader::c17_extended,
       nullptr,
       "#define g(x, y) x y\ng(1) next",
       {"g next"},
       {"3 0 2:4 macro \"g\" requires 2 arguments, but only 1 given",
        "5 0 1:9 macro \"g\" defined here"}},
      {"an empty argument counts as none",
       reader::c17_extended,
       nullptr,
       "#define z() zero\nz( ) z()",
       {"zero zero"},
       {}},
      {"the variadic argument left out, pedantic",
       reader::c17_iso,
       pedantic,
       "#define v(a, ...) a __VA_ARGS__\nv(1)",
       {"1"},
       {"2 22 2:4 ISO C99 requires at least one argument for the \"...\" in a variadic macro"}},
      {"the variadic argument left out, pedantic with __VA_OPT__",
       reader::c17_extended,
       pedantic,
       "#define v(a, ...) a __VA_ARGS__\nv(1)",
       {"1"},
       {}},
      {"end of file inside the arguments",
       reader::c17_extended,
       nullptr,
       "#define f(x) [x]\nf(1, (2)",
       {"f"},
       {"3 0 2:9 unterminated argument list invoking macro \"f\""}},
      {"empty arguments before C99",
       reader::c89_iso,
       pedantic,
       "#define f(x) [x]\nf()",
       {"[ ]"},
       {"2 22 2:3 invoking macro f argument 1: empty macro arguments are undefined in ISO C90"}},
      {"empty arguments in C++98",
       reader::cxx98_iso,
       pedantic,
       "#define f(x) [x]\nf()",
       {"[ ]"},
       {"2 22 2:3 invoking macro f argument 1: empty macro arguments are undefined in ISO "
        "C++98"}},
      {"traditional C wants the arguments",
       reader::c17_extended,
       [](preproc_reader* r) { r->options.warn_traditional_c = true; },
       "#define f(x) [x]\nf;",
       {"f ;"},
       {"0 6 2:1 function-like macro \"f\" must be used with arguments in traditional C"}},
      {"pastes that form no token",
       reader::c17_extended,
       nullptr,
       "#define cat(a, b) a ## b\ncat(/, /) cat(a, 1.2) cat(+, =)",
       {"/ / a 1.2 +="},
       {"3 0 2:5 pasting \"/\" and \"/\" does not give a valid preprocessing token",
        "3 0 2:15 pasting \"a\" and \"1.2\" does not give a valid preprocessing token"}},
      {"stringifying a backslash",
       reader::c17_extended,
       nullptr,
       "#define s(x) #x\ns(\\) s(a   \"\\n\")",
       {"\"\" \"a \\\"\\\\n\\\"\""},
       {"0 0 2:4 invalid string literal, ignoring final '\\'"}},
  };
  for (const golden& g : cases) run_golden(g);
}

TEST_F(MacroExpandTest, DirectivesInsideArguments) {
  const golden cases[] = {
      {"a definition changed among the arguments",
       reader::c17_extended,
       pedantic,
       "#define f(x) [x]\n#define g 2\nf(1\n#undef g\n#define g 3\ng)\n",
       {"[ 1 3 ]"},
       {"2 22 4:1 embedding a directive within macro arguments is not portable",
        "2 22 5:1 embedding a directive within macro arguments is not portable"}},
      {"conditionals among the arguments",
       reader::c17_extended,
       nullptr,
       "#define f(x, y) [x|y]\nf(a,\n#if 1\nb\n#else\nc\n#endif\n) f\n(z,)",
       {"[ a | b ] [ z | ]"},
       {}},
      {"a pragma line is taken out of the arguments and read first",
       reader::c17_extended,
       [](preproc_reader* r) { pragmas::register_deferred_pragma(r, "omp", "x", 7, false, false); },
       "#define f(x) [x]\nf(1\n#pragma omp x y\n2)\n",
       {"PRAGMA y PRAGMA_EOL [ 1 2 ]"},
       {}},
  };
  for (const golden& g : cases) run_golden(g);
}

// Each significant token with where it is spelled and where its outermost
// expansion took place, at the three tracking levels.
TEST_F(MacroExpandTest, VirtualLocations) {
  const char* const text = "#define SQ(a) a * a\n#define ONE 1\n  SQ(2+ONE) ONE\n";
  const struct {
    uint8_t level;
    std::vector<std::string> tokens;
  } cases[] = {
      // Without tracking every token of an expansion is at the invocation.
      {0,
       {"2 3:3 3:3", "+ 3:3 3:3", "1 3:3 3:3", "* 3:3 3:3", "2 3:3 3:3", "+ 3:3 3:3", "1 3:3 3:3",
        "1 3:13 3:13"}},
      // One location for each token.
      {2,
       {"2 3:6 3:3", "+ 3:7 3:3", "1 2:13 3:3", "* 1:17 3:3", "2 3:6 3:3", "+ 3:7 3:3",
        "1 2:13 3:3", "1 2:13 3:13"}},
  };
  for (const auto& c : cases) {
    make();
    r->options.macro_expansion_tracking = c.level;
    open(text);
    std::vector<std::string> out;
    for (;;) {
      line_map::location_t location = 0;
      const preproc_token* t = expanded_token_with_location(r, &location);
      if (t->kind == lex::CPP_EOF) break;
      if (t->kind == lex::CPP_PADDING) continue;
      out.push_back(spell(t) + " " + at(location, line_map::RESOLVE_TO_SPELLING) + " " +
                    at(location, line_map::RESOLVE_TO_EXPANSION));
    }
    EXPECT_EQ(out, c.tokens) << "level " << int{c.level};
  }
  // At level 1 all the tokens of one argument share the location of the
  // parameter they replace.
  make();
  r->options.macro_expansion_tracking = 1;
  open(text);
  std::vector<line_map::location_t> locations;
  std::vector<std::string> spellings;
  for (;;) {
    line_map::location_t location = 0;
    const preproc_token* t = expanded_token_with_location(r, &location);
    if (t->kind == lex::CPP_EOF) break;
    if (t->kind == lex::CPP_PADDING) continue;
    locations.push_back(location);
    spellings.push_back(spell(t) + " " + at(location, line_map::RESOLVE_TO_EXPANSION));
  }
  ASSERT_EQ(spellings, (std::vector<std::string>{"2 3:3", "+ 3:3", "1 3:3", "* 3:3", "2 3:3",
                                                 "+ 3:3", "1 3:3", "1 3:13"}));
  EXPECT_EQ(locations[0], locations[1]);
  EXPECT_EQ(locations[0], locations[2]);
  EXPECT_EQ(at(locations[3], line_map::RESOLVE_TO_SPELLING), "1:17");
  EXPECT_EQ(locations[4], locations[6]);
  EXPECT_NE(locations[0], locations[4]);
}

// The shortcuts (arguments taken straight from the context they lie in,
// paddings that change nothing left out of expanded arguments, the lexer's
// runs reused on a long line, block comments passed by blocks of bytes,
// token locations shared by the expansions of one macro)
// give the tokens, their spacing and their
// virtual locations of the plain way, at every tracking level.
TEST_F(MacroExpandTest, ShortcutsMatchThePlainPaths) {
  std::string nested = "#define I(x) x\n#define J(x) [ x ]\n";
  for (int i = 0; i < 30; ++i) nested += i % 3 == 0 ? "J(" : "I( ";
  nested += "z";
  for (int i = 0; i < 30; ++i) nested += i % 2 == 0 ? ")" : " )";
  nested += "\n";
  std::string long_line = "#define E\n#define P(a, b) a ## b\n#define F(x) (x) E\n";
  for (int i = 0; i < 1500; ++i)
    long_line += i % 7 == 0 ? "E " : i % 5 == 0 ? "F( E x ) F t " : i % 3 == 0 ? "P(a, b)" : "t ";
  long_line += "\n";
  // Arguments longer than a run of the lexer's tokens, on a long line.
  std::string long_arguments = "#define F(x, y) [x] y\n";
  for (int i = 0; i < 300; ++i) long_arguments += "t ";
  for (int i = 0; i < 3; ++i) {
    long_arguments += "F(";
    for (int j = 0; j < 600; ++j)
      long_arguments += "a" + std::to_string(j) + (j % 100 == 0 ? "(b) " : j == 350 ? ", " : " ");
    long_arguments += ") ";
  }
  long_arguments += "\n";
  const std::string texts[] = {
      nested,
      long_line,
      long_arguments,
      "#define f(x, y) x + y\n#define g(x) f(x, x) f\n#define h(x) g(x)(x)\nh(h(1))(2) g(g)(g)\n",
      "#define str(x) #x\n#define xstr(x) str(x)\n#define c(a, b) a ## b\n"
      "xstr(c(x, y) c(,) str( a  \"b\\n\" )) str(c(1, 2))\n",
      "#define v(a, ...) a __VA_OPT__(<__VA_ARGS__>) , ## __VA_ARGS__\n"
      "#define w(...) v(__VA_ARGS__)\nw() w(1) w(1, 2) v(v(1, 2), v(3)) v(,)\n",
      "#define self self + 1\n#define m(x) x self m\nm(m(self)) m (m) (m)(1)\n",
      "#define f(x) <x>\n#define e\nf(\n#define q 5\nq e e\n) f( e ) f(f(e))\n",
      "#define L __LINE__\n#define p(x) x __LINE__ L\np(p(\nL\n)) p(\n)\n",
      // Macros without parameters expanded again and again, one of them
      // redefined and one empty: their expansions share token locations.
      "#define A0 x y\n#define A1 A0 A0\n#define A2 A1 A1\n#define E\nA2 E A1\n"
      "#undef A0\n#define A0 (z)\nA2 E A0\n#define f(a) a A1 a\nf(A0) f(E)\n",
      // Arguments that start in a context that ends before the ')'.
      "#define f(x, y) <x|y>\n#define G f(a b, c d\n#define H(z) f(z z, z\n"
      "G e) H(1 2) 3) f(H(4), 5) 6) end\n",
      // Block comments: short and long, with '/' and '*' inside, across
      // lines and a continued line, with UTF-8 text.
      "a /**/ b /* x */ c /*/ d */ e /* 0123456789abcdef0123456789 / * ** */ f\n"
      "g /* \xc3\xa9t\xc3\xa9 \xe2\x80\x94 0123456789abcdef0123456789abcdef\n"
      " line two / still // inside \\\n continued */ h /***/ i /* */* j\n",
  };
  for (const std::string& text : texts) {
    for (uint8_t level = 0; level <= 2; ++level) {
      std::string printed[2];
      std::vector<std::string> located[2];
      for (int plain = 0; plain < 2; ++plain) {
        make();
        r->options.macro_expansion_tracking = level;
        r->plain_paths = plain != 0;
        printed[plain] = print(text);
        make();
        r->options.macro_expansion_tracking = level;
        r->plain_paths = plain != 0;
        open(text);
        for (int guard = 0; guard < 100000; ++guard) {
          line_map::location_t location = 0;
          const preproc_token* t = expanded_token_with_location(r, &location);
          if (t->kind == lex::CPP_EOF) break;
          if (t->kind == lex::CPP_PADDING) continue;
          located[plain].push_back(spell(t) + " " + at(location, line_map::RESOLVE_TO_SPELLING) +
                                   " " + at(location, line_map::RESOLVE_TO_EXPANSION));
        }
      }
      EXPECT_EQ(printed[0], printed[1]) << text << "level " << int{level};
      EXPECT_EQ(located[0], located[1]) << text << "level " << int{level};
      EXPECT_FALSE(printed[0].empty()) << text;
    }
  }
}

// Argument pre-expansion nests one level for each invocation inside an
// argument: up to the limit the innermost argument comes out; beyond it
// the error is given once, for the outermost expansion, and the argument
// at the limit expands to nothing.
TEST_F(MacroExpandTest, NestingLimitOfPreExpansion) {
  auto nest = [](int depth, const char* inner) {
    std::string text = "#define I(x) x\n";
    for (int i = 0; i < depth; ++i) text += "I(";
    text += inner;
    text += std::string(depth, ')');
    return text + " after\n";
  };
  make();
  r->expansion.max_pre_expansion_depth = 40;
  diagnostics.clear();
  EXPECT_EQ(expand(nest(40, "z")), "z after");
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
  make();
  r->expansion.max_pre_expansion_depth = 40;
  EXPECT_EQ(expand(nest(41, "z") + nest(45, "y I(w)")), "after after");
  EXPECT_EQ(diagnostics,
            (std::vector<std::string>{
                "3 0 2:124 macro argument expansion nested depth 41 exceeds maximum of 40",
                "3 0 4:141 macro argument expansion nested depth 41 exceeds maximum of 40"}));
  EXPECT_EQ(r->expansion.pre_expansion_depth, 0u);
  EXPECT_EQ(default_max_pre_expansion_depth, 12000u);
}

TEST_F(MacroExpandTest, ClientDefinitionsAndDirectiveLines) {
  make();
  directives::define_macro_from_text(r, "F(x, ...)=[#x x##1 __VA_OPT__(v)]");
  directives::define_macro_from_text(r, "N");
  EXPECT_EQ(expand("F(a) F(b, c) N\n"), "[ \"a\" a1 ] [ \"b\" b1 v ] 1");
  // The text form stays what it was.
  EXPECT_STREQ(reinterpret_cast<const char*>(macro::macro_definition_text(r, identifier("F"))),
               "F(x,...) [#x x ##1 __VA_OPT__(v)]");
  EXPECT_EQ(diagnostics, std::vector<std::string>{});

  // A client's definition compares by its tokens with a definition line's.
  make();
  directives::define_macro_from_text(r, "S(x)=#x y ## x");
  EXPECT_EQ(expand("#define S(x) #x y ## x\n#define S(x) #x x\n"), "");
  EXPECT_EQ(diagnostics,
            (std::vector<std::string>{"2 0 2:9 \"S\" redefined",
                                      "5 0 1:9 this is the location of the previous definition"}));

  // What an expansion leaves on a directive line given up goes with it.
  make();
  diagnostics.clear();
  EXPECT_EQ(expand("#define E (1 2) 3\n#if E\n#endif\nafter\n"), "after");
  EXPECT_EQ(diagnostics,
            std::vector<std::string>{"3 0 1:14 missing binary operator before token \"2\""});
}

// A built-in macro expands with where the invocation ends: __LINE__ gives
// its line.
TEST_F(MacroExpandTest, BuiltinMacrosSeeWhereTheInvocationEnds) {
  // The line of each end: inside the arguments of a function-like macro
  // the built-in's own with tracking, the invocation's without.
  const struct {
    uint8_t level;
    const char* expansion;
  } cases[] = {{2, "2 3"}, {0, "2 2"}};
  for (const auto& c : cases) {
    make();
    r->options.macro_expansion_tracking = c.level;
    reader::install_special_builtins(r);
    EXPECT_EQ(expand("#define f(x) x\n__LINE__ f(\n__LINE__)\n"), c.expansion)
        << "level " << int{c.level};
  }
  // An argument used twice is expanded once.
  make();
  reader::install_special_builtins(r);
  EXPECT_EQ(expand("#define twice(x) x x #x\ntwice(__COUNTER__)\n"), "0 0 \"__COUNTER__\"");
}

// The name after "import" in a module control line becomes a header-name
// token of the unit's path: found through the client's callback, with
// "./" before a relative one.
TEST_F(MacroExpandTest, HeaderUnitNames) {
  make(reader::cxx20_extended);
  r->callbacks.find_header_unit = [](preproc_reader*, const char* name, bool angle,
                                     line_map::location_t) -> const char* {
    if (std::strcmp(name, "missing.h") == 0) return nullptr;
    return angle ? "/usr/include/x.h" : name;
  };
  r->options.module_directives = true;
  open("import <x.h>;\nimport \"y.h\";\nimport \"missing.h\";\nexport import \"../z.h\";\n");
  std::vector<std::string> names;
  for (;;) {
    const preproc_token* t = expanded_token(r);
    if (t->kind == lex::CPP_EOF) break;
    if (t->kind == lex::CPP_HEADER_NAME)
      names.push_back(
          std::string(reinterpret_cast<const char*>(t->val.str.text), t->val.str.length));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"/usr/include/x.h", "./y.h", "", "./../z.h"}));
}

// A conditional macro expands only when the client confirms it; without
// the client's callback it never does.
TEST_F(MacroExpandTest, ConditionalMacros) {
  make();
  expand("#define v V\n");
  identifier("v")->flags |= symtab::NODE_CONDITIONAL;
  EXPECT_EQ(expand("v 1"), "v 1");
  // Confirmed when a number follows.
  r->callbacks.confirm_macro_expansion = [](preproc_reader* reader,
                                            preproc_token* token) -> preproc_token* {
    const preproc_token* next = token_stream::peek_token_ahead(reader, 0);
    return next->kind == lex::CPP_NUMBER ? token : nullptr;
  };
  EXPECT_EQ(expand("v 1 v x v"), "V 1 v x v");
}

}  // namespace
}  // namespace macro_expand
