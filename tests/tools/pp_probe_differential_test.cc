// pp_probe -P against the reference preprocessor over a corpus of our own:
// both outputs are lexed again by pp_probe --lex and their token kinds and
// spellings must agree (white space and line breaks may differ).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

const char* const Clang = "/usr/bin/clang-14";

struct corpus_case {
  const char* name;
  // The -std= values the case runs under.
  std::vector<const char*> standards;
  const char* source;
};

bool is_cxx(const std::string& standard) {
  return standard.rfind("c++", 0) == 0 || standard.rfind("gnu++", 0) == 0;
}

// The tokens of TEXT, "KIND spelling" each, as pp_probe --lex reads them
// under STANDARD (its flags and positions dropped, and the final EOF).
std::vector<std::string> tokens_of(const std::string& text, const std::string& standard) {
  const E2e::Run_Result r = E2e::Run_Tool(
      "pp_probe", {.Args = {"--lex", "-std=" + standard, "out.c"}, .Files = {{"out.c", text}}});
  EXPECT_EQ(r.Status, 0) << r.Stderr << "\nwhile lexing:\n" << text;
  std::vector<std::string> tokens;
  std::istringstream in(r.Stdout);
  for (std::string line; std::getline(in, line);) {
    // The last two fields are the flags and the line:column.
    const size_t position = line.rfind(' ');
    const size_t flags = position == std::string::npos ? position : line.rfind(' ', position - 1);
    const std::string token = line.substr(0, flags);
    if (token != "EOF") tokens.push_back(token);
  }
  return tokens;
}

std::string joined(const std::vector<std::string>& tokens) {
  std::string text;
  for (const std::string& t : tokens) text += t + "\n";
  return text;
}

void expect_same_tokens(const corpus_case& c) {
  for (const std::string standard : c.standards) {
    SCOPED_TRACE(std::string(c.name) + " -std=" + standard);
    const std::string file = is_cxx(standard) ? "in.cc" : "in.c";
    const E2e::Run_Result ours = E2e::Run_Tool(
        "pp_probe",
        {.Args = {"-P", "-undef", "-std=" + standard, file}, .Files = {{file, c.source}}});
    ASSERT_EQ(ours.Status, 0) << ours.Stderr;
    const E2e::Run_Result theirs =
        E2e::Run(Clang, {.Args = {"-E", "-P", "-undef", "-nostdinc", "-U__GCC_HAVE_DWARF2_CFI_ASM",
                                  "-std=" + standard, "-x", is_cxx(standard) ? "c++" : "c", file},
                         .Files = {{file, c.source}}});
    ASSERT_EQ(theirs.Status, 0) << theirs.Stderr;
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
};

TEST(PpProbeDifferential, TokensMatchTheReferencePreprocessor) {
  if (!E2e::File_Exists(Clang)) GTEST_SKIP() << "no " << Clang;
  for (const corpus_case& c : cases) expect_same_tokens(c);
}

}  // namespace
