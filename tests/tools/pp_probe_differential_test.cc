// pp_probe -P against the reference preprocessor over a corpus of our own:
// both outputs are lexed again by pp_probe --lex and their token kinds and
// spellings must agree (white space and line breaks may differ).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

// Preprocesses small sources with pp_probe and with a reference compiler and checks that both give
// the same tokens. Each case of the corpus runs under every standard it lists: expect_same_tokens
// starts both programs on the same files, tokens_of has pp_probe lex each output again, and joined
// turns the tokens into text for one comparison. No expected output is stored, so a new case needs
// just a source and its standards.
const char* const Clang = "/usr/bin/clang-14";

// One source of the corpus. headers comes last and has a default, so a case without headers can
// end at its source.
struct corpus_case {
  // Shown with the standard in the trace of a failure, so it should tell the cases apart.
  const char* name;
  // The -std= values the case runs under.
  std::vector<const char*> standards;
  const char* source;
  // Headers beside the source (found through -I. as well).
  std::vector<std::pair<std::string, std::string>> headers = {};
};

// Tests for a prefix: c++17 and gnu++17 are C++, while c99, gnu17 and c2x are not. The plus signs
// have to be part of the test, since the C names begin with the same letters.
bool is_cxx(const std::string& standard) {
  return standard.rfind("c++", 0) == 0 || standard.rfind("gnu++", 0) == 0;
}

// The tokens of TEXT, "KIND spelling" each, as pp_probe --lex reads them
// under STANDARD (its flags and positions dropped, and the final EOF).
std::vector<std::string> tokens_of(const std::string& text, const std::string& standard) {
  // The file is called out.c under the C++ standards too; the -std= switch is what changes with
  // the case.
  const E2e::Run_Result r = E2e::Run_Tool(
      "pp_probe", {.Args = {"--lex", "-std=" + standard, "out.c"}, .Files = {{"out.c", text}}});
  // EXPECT is used because an ASSERT returns without a value and so cannot stand in a function
  // that returns one. After a failure the tokens that were read are still returned.
  EXPECT_EQ(r.Status, 0) << r.Stderr << "\nwhile lexing:\n" << text;
  std::vector<std::string> tokens;
  std::istringstream in(r.Stdout);
  for (std::string line; std::getline(in, line);) {
    // The last two fields are the flags and the line:column.
    const size_t position = line.rfind(' ');
    // The fields are found from the right because a spelling may itself hold blanks, as a string
    // literal does. For a line "K "a b" F 1:5" the first search finds the blank before 1:5 and
    // this one the blank before F, which leaves K "a b". A line without a blank gives npos, and
    // substr then keeps all of it.
    const size_t flags = position == std::string::npos ? position : line.rfind(' ', position - 1);
    const std::string token = line.substr(0, flags);
    // An identifier spelled EOF still has its kind in front of it, so it is not dropped here.
    if (token != "EOF") tokens.push_back(token);
  }
  return tokens;
}

// One token per line keeps the boundaries in the comparison: two tokens + and + differ from one
// token ++. It also lets a failure be shown as a difference of lines.
std::string joined(const std::vector<std::string>& tokens) {
  std::string text;
  for (const std::string& t : tokens) text += t + "\n";
  return text;
}

// An ASSERT that fails in here leaves this function alone: the remaining standards of the case are
// skipped, and the test goes on with the next case.
void expect_same_tokens(const corpus_case& c) {
  for (const std::string standard : c.standards) {
    // The trace is added to failures inside tokens_of as well, which does not know the name of the
    // case.
    SCOPED_TRACE(std::string(c.name) + " -std=" + standard);
    // Both programs get the same file name, because __FILE__ and its relatives put it into the
    // output that is compared.
    const std::string file = is_cxx(standard) ? "in.cc" : "in.c";
    // The list is copied since the case is const, and the source is added beside its headers.
    std::vector<std::pair<std::string, std::string>> files = c.headers;
    files.emplace_back(file, c.source);
    // -P leaves out line markers, which would differ in form and are not part of the text. -undef
    // drops the system-specific macros, so that a name in a source is not replaced on one side
    // alone. -I. lets a bracketed include such as <sub/inner.h> find the headers of the case.
    const E2e::Run_Result ours = E2e::Run_Tool(
        "pp_probe", {.Args = {"-P", "-undef", "-I.", "-std=" + standard, file}, .Files = files});
    ASSERT_EQ(ours.Status, 0) << ours.Stderr;
    // The reference is told to stop after preprocessing and gets its language by name. With
    // -nostdinc its own system headers stay out of the search, so an include can be met by the
    // files of the case alone.
    const E2e::Run_Result theirs = E2e::Run(
        Clang, {.Args = {"-E", "-P", "-undef", "-nostdinc", "-U__GCC_HAVE_DWARF2_CFI_ASM", "-I.",
                         "-std=" + standard, "-x", is_cxx(standard) ? "c++" : "c", file},
                .Files = files});
    ASSERT_EQ(theirs.Status, 0) << theirs.Stderr;
    // Both texts go through the same lexer under the same standard, so "f(1)" and "f (1)" compare
    // equal while a pasted or split token does not. The raw outputs are added because the token
    // lists no longer show the spacing.
    EXPECT_EQ(joined(tokens_of(ours.Stdout, standard)), joined(tokens_of(theirs.Stdout, standard)))
        << "ours:\n"
        << ours.Stdout << "the reference's:\n"
        << theirs.Stdout;
  }
}

const corpus_case cases[] = {
    {"conditional groups",
     {"c99", "gnu17", "c2x", "c++17"},
     R"(#ifdef UNDEFINED
no1
#elif 1
yes1
#else
no2
#endif
#ifndef UNDEFINED
yes2
#endif
#if 0
#if nested garbage here
#error never reached
#else
#endif
#elif 0
no3
#else
yes3
#endif
#define D
#ifdef D
yes4
#endif
#if defined D && !defined(E) && defined ( D )
yes5
#endif
#undef D
#ifdef D
no4
#else
yes6
#endif
#if 1
# if 0
no5
# elif 0
no6
# endif
yes7
#endif
)"},
    {"#elifdef and #elifndef",
     {"c2x", "gnu2x"},
     R"(#define B
#ifdef A
no1
#elifdef B
yes1
#elifndef B
no2
#endif
#ifdef A
no3
#elifndef C
yes2
#endif
)"},
    {"#if arithmetic",
     {"c99", "gnu11", "c2x", "c++20"},
     R"(#if 1 + 2 * 3 == 7 && (1 + 2) * 3 == 9
ok1
#endif
#if 0x7fffffffffffffff > 0 && 18446744073709551615u == -1
ok2
#endif
#if -1 < 0u
bad1
#else
ok3
#endif
#if 10 / 3 == 3 && 10 % 3 == 1 && -7 / 2 == -3 && -7 % 2 == -1
ok4
#endif
#if (1 ? 2 : 3) == 2 && (0 ? 2 : 3) == 3 && (0 ? 2u : -1) > 0
ok5
#endif
#if 'a' == 97 && '\n' == 10 && '\377' < 0 && '\x41' == 65
ok6
#endif
#if ~0 == -1 && (~0u >> 63) == 1 && (1 << 4) == 16 && (-16 >> 2) == -4
ok7
#endif
#if 0 && (1 / 0) || 1 || (1 % 0)
ok8
#endif
#if (2 || 3) == 1 && (0 && 1) == 0 && !0 == 1 && !5 == 0
ok9
#endif
#if 3 > 2 > 1
bad2
#elif 3 > 2 == 1
ok10
#endif
#if undefined_name == 0 && (undefined_name + 4) == 4
ok11
#endif
#if 0x10 == 16 && 010 == 8 && 0XfFu == 255 && 1000000000000LL > 0
ok12
#endif
#if (1, 2) == 2
ok13
#endif
#if (5 & 3) == 1 && (5 | 3) == 7 && (5 ^ 3) == 6 && 5 >= 5 && 4 <= 5 && 4 != 5
ok14
#endif
)"},
    {"text spacing",
     {"c99", "c2x", "c++20"},
     R"(a+b a + b a+++++b x->y x-->y i<<=2 j>>=3 k<<2
f(a,b)[c]{d};e...g .5 1.e+5 0x1p-3 x.y
"string" 'c' L"w" u8"u" u"16" U"32" L'x'
<: :> <% %> %: %:%:
a = b == c != d <= e >= f && g || h ! ~ ?:
)"},
    {"the standard's examples of redefinition and rescanning",
     {"c99", "gnu17", "c2x"},
     R"(#define x 3
#define f(a) f(x * (a))
#undef x
#define x 2
#define g f
#define z z[0]
#define h g(~
#define m(a) a(w)
#define w 0,1
#define t(a) a
#define p() int
#define q(x) x
#define r(x,y) x ## y
#define str(x) # x
f(y+1) + f(f(z)) % t(t(g)(0) + t)(1);
g(x+(3,4)-w) | h 5) & m
(f)^m(m);
p() i[q()] = { q(1), r(2,3), r(4,), r(,5), r(,) };
char c[2][6] = { str(hello), str() };
)"},
    {"the standard's examples of stringification and pasting",
     {"c99", "c2x", "c++17"},
     R"(#define str(s) # s
#define xstr(s) str(s)
#define debug(s, t) printf("x" # s "= %d, x" # t "= %s", \
 x ## s, x ## t)
#define INCFILE(n) vers ## n
#define glue(a, b) a ## b
#define xglue(a, b) glue(a, b)
#define HIGHLOW "hello"
#define LOW LOW ", world"
debug(1, 2);
fputs(str(strncmp("abc\0d", "abc", '\4') // this goes away
 == 0) str(: @\n), s);
xstr(INCFILE(2).h)
glue(HIGH, LOW);
xglue(HIGH, LOW)
)"},
    {"the standard's examples of placemarkers, redefinition and variadic macros",
     {"c99", "gnu11", "c++11"},
     R"(#define t(x,y,z) x ## y ## z
int j[] = { t(1,2,3), t(,4,5), t(6,,7), t(8,9,),
 t(10,,), t(,11,), t(,,12), t(,,) };
#define OBJ_LIKE (1-1)
#define OBJ_LIKE /* white space */ (1-1) /* other */
#define FUNC_LIKE(a) ( a )
#define FUNC_LIKE( a )( /* note the white space */ \
 a /* other stuff on this line
 */ )
OBJ_LIKE FUNC_LIKE(3)
#define debug(...) fprintf(stderr, __VA_ARGS__)
#define showlist(...) puts(#__VA_ARGS__)
#define report(test, ...) ((test)?puts(#test):\
 printf(__VA_ARGS__))
debug("Flag");
debug("X = %d\n", x);
showlist(The first, second, and third items.);
report(x>y, "x is %d but y is %d", x, y);
#define TABSIZE 100
int table[TABSIZE];
#define max(a, b) ((a) > (b) ? (a) : (b))
max(1, max(2, 3))
)"},
    {"__VA_OPT__",
     {"c2x", "c++20"},
     R"(#define F(...) f(0 __VA_OPT__(,) __VA_ARGS__)
#define G(X, ...) f(0, X __VA_OPT__(,) __VA_ARGS__)
#define SDEF(sname, ...) S sname __VA_OPT__(= { __VA_ARGS__ })
#define EMP
F(a,b,c)
F()
F(EMP)
G(a,b,c)
G(a,)
G(a)
SDEF(foo);
SDEF(bar, 1, 2);
#define H2(X, Y, ...) __VA_OPT__(X ## Y,) __VA_ARGS__
H2(a, b, c, d)
#define H3(X, ...) #__VA_OPT__(X##X X##X)
H3(, 0)
#define H4(X, ...) __VA_OPT__(a X ## X) ## b
H4(, 1)
#define H5A(...) __VA_OPT__()/**/__VA_OPT__()
#define H5B(X) a ## X ## b
#define H5C(X) H5B(X)
H5C(H5A())
#define LP (
#define V(...) [__VA_OPT__(x)]
V(EMP) V(LP) V( ) V(,)
)"},
    {"the comma before an empty variable argument",
     {"gnu99", "c2x", "gnu++17"},
     R"(#define e(fmt, ...) printf(fmt, ## __VA_ARGS__)
e("a")
e("a", 1)
e("a", 1, 2)
#define e2(fmt, args...) printf(fmt, ## args)
e2("b") e2("b", 2)
#define e3(...) g(1, ## __VA_ARGS__)
e3() e3(x)
)"},
    {"nested and recursive macros",
     {"c99", "gnu17", "c++17"},
     R"(#define foo foo
foo
#define a b
#define b a
a b
#define f(x) x f
f(1)(2)
#define g(x) h(x
#define h(x) x+g
g(1))(2))
#define AA BB
#define BB AA
#define CC(x) x AA
CC(CC(1))
#define LPAREN (
#define RPAREN )
#define F(x, y) x + y
#define ELLIP_FUNC(...) __VA_ARGS__
ELLIP_FUNC(F, LPAREN, 'a', 'b', RPAREN);
#define obj(x) x
obj
(3)
obj;
#define ID(x) x
ID(ID(ID(1)))
ID(ID)(2)
#define EMPTY
#define DEFER(m) m EMPTY
DEFER(ID)(3)
#define plus +
+plus -plus plus+ a.plus
#define f2(a) a*g2
#define g2(a) f2(a)
f2(2)(9)
#define P2(a,b) [a|b]
P2((1,2),(3)) P2(,) P2( , ) P2([x],{y})
#define FN ID
FN(4) FN (5)
#undef FN
FN(6)
)"},
    {"stringification and pasting",
     {"c99", "c2x", "c++20"},
     R"(#define s(x) #x
#define xs(x) s(x)
s(a  b   c)
s( leading and trailing )
s("str\n" 'c' "\\" '\'' "\"")
s(a
b)
s()
xs(1+2)
s(L"x" u8"y")
s(/* c */ x /* d */ y)
#define cat(a,b) a##b
#define xcat(a,b) cat(a,b)
cat(x,y) cat(1,2) cat(+,=) cat(<,<) cat(<<,=) cat(-,>) cat(%:,%:) cat(L,"s") cat(0x,1p3)
cat(1e,+) cat(,) cat(a,) cat(,b) cat(.,5) cat(>>,=) cat(&,&) cat(#,#)
xcat(xcat(1,2),3)
#define two a b
cat(two,two)
xs(cat(two,two))
)"},
    {"macros in #if",
     {"c99", "c2x"},
     R"(#define ONE 1
#define TWO (ONE + ONE)
#define FN(x) ((x) * 2)
#if TWO == 2 && FN(TWO) == 4
ok1
#endif
#if defined ONE && !defined THREE && FN(ONE) > ONE
ok2
#endif
#define EMPTY
#if EMPTY 1
ok3
#endif
#define ZERO 0
#if ZERO
bad
#elif FN(ZERO) == 0
ok4
#endif
    {"built-in macros",
     {"c99", "gnu17", "c++17"},
     R"(#define L __LINE__
#define F(x) x __LINE__ __COUNTER__
#define G(x) x
__LINE__ L F(1) G(__LINE__) G(
__LINE__) __FILE__ __FILE_NAME__ __BASE_FILE__ __INCLUDE_LEVEL__
__COUNTER__ __COUNTER__ G(__COUNTER__) F(__COUNTER__)
#if __LINE__ == 7 && __COUNTER__ == 6 && __INCLUDE_LEVEL__ == 0 && L == 7
ok1
#endif
#define Q "nosuch.h"
#if __has_include(__FILE__) && !__has_include(Q) && !__has_include(<nosuch.h>)
ok2
#endif
#if 0 && __has_include("nosuch.h")
no
#endif
#line 100 "dir/renamed.c"
__LINE__ __FILE__ __FILE_NAME__
)"},
    {"expansion edge cases",
     {"c99", "c2x", "c++17"},
     R"(#define EMPTY
#define F(x) <x>
F EMPTY (1)
#define foo() bar
#define bar() foo
foo()()()
#define AB 42
#define cat(a,b) a##b
cat(A,B) cat(A,B)+1
#define s(x) #x
s(%:) s(<:) s(  "a"  'b'  ) s(a/**/b) s(\n)
#define OP a ## b
OP
#define V(...) [__VA_ARGS__]
V((a,b),c) V() V( ( ) )
#define f(x, ...) #__VA_ARGS__ x
f(1) f(1,) f(1, 2 , 3)
#define g(x, ...) x ## __VA_ARGS__
g(a) g(a,b) g(,b) g(,)
#define call(m, a) m(a)
call(F, 2) call(s, F(3))
#define LPAREN (
#define RPAREN )
#define G(x) [x]
#define H(m) m LPAREN 4 RPAREN
H(G)
#define INNER(x) x
#define OUTER(x) INNER(x) INNER
OUTER(1)(2)
#define q(x) x
q(q)(5) q(q(q))(6)
#define neg -
-neg-neg -
#define dot .
dot dot. .dot 1 dot 2
#define id(x) x
id(a)1 id(a)1.5 id(a)1.5e+3 id(a).5 id(x)0x1p-2
#define num 1
num.num num##num cat(num,num) cat(1,.) cat(.,1)
)"},
    {"included files",
     {"c99", "c++17"},
     R"(#include "guarded.h"
#include "guarded.h"
#include "once.h"
#include "once.h"
#define HDR "sub/inner.h"
#include HDR
#define ANGLED <sub/inner.h>
#include ANGLED
GUARDED_VALUE ONCE_VALUE INNER(1)
#if __has_include("once.h") && !__has_include("missing.h")
found
#endif
#undef INNER
#define INNER(x) [x]
#include "sub/inner.h"
INNER(2)
)",
     {{"guarded.h", R"(#ifndef GUARDED_H
#define GUARDED_H
#define GUARDED_VALUE 10
guarded body
#endif
)"},
      {"once.h", R"(#pragma once
#define ONCE_VALUE 20
once body
)"},
      {"sub/inner.h", R"(#ifndef INNER
#define INNER(x) (x + 1)
#endif
inner body __INCLUDE_LEVEL__
)"}}},
};

// The corpus runs as one test, and the traces tell which case and standard a failure belongs to.
TEST(PpProbeDifferential, TokensMatchTheReferencePreprocessor) {
  // Without the reference there is nothing to compare with, so the test is reported as skipped,
  // not as passed.
  if (!E2e::File_Exists(Clang)) GTEST_SKIP() << "no " << Clang;
  for (const corpus_case& c : cases) expect_same_tokens(c);
}

}  // namespace
