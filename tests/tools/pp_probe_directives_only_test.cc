// pp_probe -fdirectives-only: the text the scan passes over printed as it
// is, a line marker wherever text continues after a directive or a control
// line, and the tokens of module control lines, against golden outputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

// Each case hands pp_probe a source, and perhaps headers, with the exact text, messages and exit
// status it must produce. expect_golden turns a case into one run of the tool and compares all
// three results, and GoldenOutputs feeds it a table of cases. The last test runs the tool itself
// and only searches the output, since a macro dump may hold more than the one definition.
struct golden_run {
  const char* name;
  std::vector<std::string> args;
  std::string source;
  std::string out;
  std::string err;
  int status;
  std::vector<std::pair<std::string, std::string>> headers = {};
};

void expect_golden(const golden_run& g) {
  // The case's own switches go between the mode switch and the input name. The name in.cc is fixed
  // because the golden markers and messages spell it.
  std::vector<std::string> args = {"-fdirectives-only"};
  args.insert(args.end(), g.args.begin(), g.args.end());
  args.push_back("in.cc");
  std::vector<std::pair<std::string, std::string>> files = g.headers;
  files.emplace_back("in.cc", g.source);
  const E2e::Run_Result r = E2e::Run_Tool("pp_probe", {.Args = args, .Files = files});
  // EXPECT rather than ASSERT, so that one run shows differences in text, messages and status
  // together.
  EXPECT_EQ(r.Stdout, g.out) << g.name;
  EXPECT_EQ(r.Stderr, g.err) << g.name;
  EXPECT_EQ(r.Status, g.status) << g.name;
}

TEST(PpProbeDirectivesOnly, GoldenOutputs) {
  const golden_run cases[] = {
      {"directives run, the rest is passed unexpanded",
       {},
       "#define X 1\nint a = X;\n  #undef X\n#if 0\nskipped\n#else\nkept X\n#endif\nend\n",
       "# 2 \"in.cc\"\nint a = X;\n  \n# 4 \"in.cc\"\n# 7 \"in.cc\"\nkept X\n# 9 \"in.cc\"\nend\n",
       "",
       0},
      {"a '#' in a comment, a raw string and after a splice",
       {"-std=c++17"},
       "a /* #define X */ b\nR\"x(\n#undef Y\n)x\" c\nd \\\n#define Z\n/* x\n#y */ #undef W\ne\n",
       "a /* #define X */ b\nR\"x(\n#undef Y\n)x\" c\nd \\\n#define Z\n/* x\n#y */ \n"
       "# 9 \"in.cc\"\ne\n",
       "",
       0},
      {"no line markers", {"-P"}, "a\n#define X\nb", "a\nb\n", "", 0},
      {"a comment open at the end of the file",
       {},
       "a\n#define X\n/* open\n#undef X\n",
       "a\n# 3 \"in.cc\"\n/* open\n#undef X\n",
       "in.cc:3:1: error: unterminated comment\n",
       1},
      {"carriage returns",
       {},
       "a\r\n#define X\r\nb\\\r\n#c\r\n",
       "a\r\n# 3 \"in.cc\"\nb\\\r\n#c\r\n",
       "",
       0},
      {"unknown pragmas are printed again at their lines",
       {"-P"},
       "a\n#pragma foo  bar(x)\n  #pragma STDC FP_CONTRACT ON\nb\n",
       "a\n#pragma foo bar(x)\n  \n#pragma STDC FP_CONTRACT ON\nb\n",
       "",
       0},
      {"an included file is scanned in turn, with the markers of entering and leaving it",
       {},
       "a\n#include \"h.h\"\n#include \"h.h\"\nb\n",
       "a\n# 1 \"h.h\" 1\n# 2 \"h.h\"\nint h;\n# 4 \"h.h\"\n/* # */ h\n# 3 \"in.cc\" 2\n"
       "# 4 \"in.cc\"\nb\n",
       "",
       0,
       {{"h.h", "#pragma once\nint h;\n#define H\n/* # */ h"}}},
      {"module control lines",
       {"-std=c++20", "-fmodules-ts"},
       "a\n  import <vector>;\nimport::x;\nexport module m:p;\n",
       "a\nimport <vector>;\n# 3 \"in.cc\"\nimport::x;\nexport module m:p;\n",
       "",
       0},
  };
  for (const golden_run& g : cases) expect_golden(g);
}

// Under -dM the definitions the directives made are printed, not the text.
TEST(PpProbeDirectivesOnly, DefinitionsUnderDumpMacros) {
  const E2e::Run_Result r = E2e::Run_Tool("pp_probe", {.Args = {"-fdirectives-only", "-dM", "in.c"},
                                                       .Files = {{"in.c", "text\n#define X 1\n"}}});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  // The newline in the pattern ends the definition, so a longer body such as 10 would not match.
  EXPECT_NE(r.Stdout.find("#define X 1\n"), std::string::npos);
  EXPECT_EQ(r.Stdout.find("text"), std::string::npos);
}

}  // namespace
