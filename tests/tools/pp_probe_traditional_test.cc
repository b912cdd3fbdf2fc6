// pp_probe -traditional-cpp: the logical lines of traditional mode against
// golden text, with their messages and statuses.  The reference's own
// traditional mode lexes tokens and substitutes no parameters inside
// strings, so the goldens stand on their own; only its comments are
// compared with it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

// Cases are written as positional brace lists, so the order of these fields is part of every case
// below. The header comes last with a null default, so a case without one can end at its status.
struct golden_case {
  const char* name;
  std::vector<std::string> args;
  const char* source;
  const char* stdout_text;
  const char* stderr_text;
  // 1 as soon as stderr_text holds an error; a warning alone leaves it 0.
  int status;
  // A header beside in.c, when the case includes one.
  const char* header = nullptr;
};

void run_goldens(const std::vector<golden_case>& cases) {
  // Each case is a run of its own, and its checks are EXPECTs, so one mismatch still lets the
  // other checks and the later cases run.
  for (const golden_case& c : cases) {
    std::vector<std::string> args = {"-traditional-cpp"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("in.c");
    E2e::Run_Options options{.Args = args, .Files = {{"in.c", c.source}}};
    // The header always gets the name h.h, so a case's source has to include it by that name. Null
    // leaves the file out, while an empty string would create an empty one.
    if (c.header != nullptr) options.Files.push_back({"h.h", c.header});
    const E2e::Run_Result r = E2e::Run_Tool("pp_probe", options);
    EXPECT_EQ(r.Stdout, c.stdout_text) << c.name;
    EXPECT_EQ(r.Stderr, c.stderr_text) << c.name;
    EXPECT_EQ(r.Status, c.status) << c.name;
  }
}

TEST(PpProbeTraditional, MacrosArgumentsAndStrings) {
  run_goldens({
      {"a parameter inside a string; an argument with an unbalanced quote",
       {},
       "#define str(x) \"x is x\"\nstr(say \"hi\")\nstr(don't) forget\nthis line\nis eaten\n",
       "# 2 \"in.c\"\n\"say \\\"hi\\\" is say \\\"hi\\\"\"\ndon't) forget this line is eaten\n",
       "in.c:3: error: unterminated argument list invoking macro \"str\"\n",
       1},
      {"arguments over lines, a name without '(', a '#' after a blank",
       {"-P"},
       "#define f(a, b) (a|b)\nf(1,\n  2) f + 1\n #define g 2\ng\n",
       "(1|   2) f + 1\n #define g 2\ng\n",
       "",
       0},
      {"line markers over directives and skipped groups",
       {},
       "#define one 1\none\n#if 0\n\n\n\n\n\n\n\n\n\n#else\ntwo\n#endif\n#if one\nthree\n#endif\n",
       "# 2 \"in.c\"\n1\n# 14 \"in.c\"\ntwo\n\n\nthree\n",
       "",
       0},
  });
}

TEST(PpProbeTraditional, DirectivesThroughTheOverlay) {
  run_goldens({
      {"an included header named by a macro defines what the includer uses",
       {},
       "#define H \"h.h\"\n#include H\nafter X\n",
       "# 2 \"h.h\"\nin h\n# 3 \"in.c\"\nafter from_h\n",
       "",
       0,
       "#define X from_h\nin h\n"},
      {"#ident and unknown pragmas are printed again, unexpanded",
       {},
       "#define thing other\na\n#pragma unknown thing  here\n#ident \"x\"\nb\n",
       "# 2 \"in.c\"\na\n#pragma unknown thing here\n#ident \"x\"\nb\n",
       "",
       0},
  });
}

// __LINE__ in the body of L gives the line of the use, 6, not that of the definition, 5.
TEST(PpProbeTraditional, BuiltinMacros) {
  run_goldens({
      {"the line, the file, the counter and __has_include in #if",
       {"-P"},
       "__LINE__ __FILE__\n#if __has_include(\"in.c\") && !__has_include(<none.h>)\n"
       "yes __LINE__\n#endif\n#define L __LINE__\nL\n#line 100\n__LINE__ __COUNTER__ "
       "__COUNTER__ __STDC__\n",
       "1 \"in.c\"\nyes 3\n6\n100 0 1 __STDC__\n",
       "",
       0},
  });
}

// An object-like macro stops when its own name comes back, a function-like one only after many
// levels. Each is reported once, and the rest of the line is still printed.
TEST(PpProbeTraditional, RecursiveMacros) {
  run_goldens({
      {"object-like, function-like and mutual recursion",
       {"-P"},
       "#define rec rec + 1\n#define f(x) [f(x)]\n#define a b\n#define b a\nrec f(0) a\n",
       "rec + 1 [[[[[[[[[[[[[[[[[[[[[f(0)]]]]]]]]]]]]]]]]]]]]] a\n",
       "in.c:5: error: detected recursion whilst expanding macro \"rec\"\n"
       "in.c:5: error: detected recursion whilst expanding macro \"f\"\n"
       "in.c:5: error: detected recursion whilst expanding macro \"a\"\n",
       1},
  });
}

TEST(PpProbeTraditional, Comments) {
  run_goldens({
      {"dropped comments paste, // is text, a comment in #if is a blank",
       {"-P"},
       "a/**/b /* one\n   two */ c // d\n#define cat(x, y) x/**/y\ncat(p,q)\n"
       "#if 1 /* c */ + 1\nok\n#endif\n",
       "ab  c // d\npq\nok\n",
       "",
       0},
      {"an unterminated comment",
       {"-P"},
       "x\nfar /* unterminated\nand more\n",
       "x\nfar \n",
       "in.c:2: error: unterminated comment\n",
       1},
  });
}

// The lines that are not blank.
std::vector<std::string> text_lines(const std::string& text) {
  // A vector keeps order and repeats, so both count in the comparison.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  return lines;
}

TEST(PpProbeTraditional, CommentsAsTheReferenceTreatsThem) {
  const char* const clang = "/usr/bin/clang-14";
  if (!E2e::File_Exists(clang)) GTEST_SKIP() << "no " << clang;
  const std::string source =
      "x /* c */ y\n// text here\na/**/b\nm /* one\n two */ n\n\"str /* not */ ing\" q\n";
  const E2e::Run_Result ours = E2e::Run_Tool(
      "pp_probe", {.Args = {"-traditional-cpp", "-P", "in.c"}, .Files = {{"in.c", source}}});
  const E2e::Run_Result theirs = E2e::Run(
      clang,
      {.Args = {"-E", "-P", "-traditional-cpp", "-nostdinc", "in.c"}, .Files = {{"in.c", source}}});
  // Without the reference's output there is nothing to compare, so the test ends here.
  ASSERT_EQ(theirs.Status, 0) << theirs.Stderr;
  EXPECT_EQ(ours.Status, 0) << ours.Stderr;
  // Blank lines may differ between the two, but blanks within a line of text must match.
  EXPECT_EQ(text_lines(ours.Stdout), text_lines(theirs.Stdout));
}

// After the warning the later definition of s is the one used. Under -dM the comment in obj leaves
// the blanks on both its sides, and the rejected e is not listed.
TEST(PpProbeTraditional, RedefinitionsCompareModuloWhiteSpace) {
  run_goldens({
      {"white space between words does not count, inside a string it does",
       {"-P"},
       "#define m a  +\tb\n#define m a + b\n#define f(x) x   (x)\n#define f(x) x (x)\n"
       "#define s \"a  b\"\n#define s \"a b\"\nm f(1) s\n",
       "a + b 1 (1) \"a b\"\n",
       "in.c:6: warning: \"s\" redefined\n"
       "in.c:5: note: this is the location of the previous definition\n",
       0},
      {"the definitions as -dM prints them",
       {"-dM", "-undef"},
       "#define str(x)   \"x\"  x\n#define obj 1 /* c */ 2\n#define e(a,) a\n",
       "#define __STDC_HOSTED__ 1\n#define __STDC_UTF_16__ 1\n#define __STDC_UTF_32__ 1\n"
       "#define __STDC_VERSION__ 201710L\n#define obj 1  2\n#define str(x) \"x\"  x\n",
       "in.c:3: error: syntax error in macro parameter list\n",
       1},
  });
}

}  // namespace
