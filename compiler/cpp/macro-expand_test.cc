// Macro expansion read through the token stream: the C standard's macro
// examples, __VA_OPT__, pasting and stringification, padding and the
// avoid-paste token, the no-expand rule and virtual locations.  Expected
// token sequences agree with the reference preprocessor's output re-lexed.
#include "compiler/cpp/macro-expand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/cpp/directives.h"
#include "compiler/cpp/lex_test_support.h"
#include "compiler/cpp/macro-args.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/token-stream.h"

namespace macro_expand {
namespace {

using lex_test::golden;

class MacroExpandTest : public lex_test::LexFixture {
 protected:
  std::string spell(const preproc_token* t) {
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

}  // namespace
}  // namespace macro_expand
