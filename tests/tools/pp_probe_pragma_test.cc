// pp_probe -P against the reference preprocessor over #pragma lines: the
// pragmas no handler claims come out again as directives, the library's
// own leave nothing behind, not even the indentation of their lines.
// Lines are compared without their trailing blanks, blank lines dropped.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

const char* const Clang = "/usr/bin/clang-14";

std::string trimmed_lines(const std::string& text) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t last = line.find_last_not_of(" \t");
    if (last == std::string::npos) continue;
    out += line.substr(0, last + 1) + "\n";
  }
  return out;
}

// TEXT with every "ZQL" (our namespace of the library's pragmas) written
// as the reference names its own.
std::string in_reference_terms(std::string text) {
  for (size_t at = text.find("ZQL"); at != std::string::npos; at = text.find("ZQL", at))
    text.replace(at, 3, "GCC");
  return text;
}

// Runs SOURCE through both and compares the outputs; pp_probe's messages
// are given back.
std::string expect_same_lines(const std::string& source) {
  const E2e::Run_Result ours = E2e::Run_Tool(
      "pp_probe", {.Args = {"-P", "-undef", "-std=c17", "in.c"}, .Files = {{"in.c", source}}});
  const E2e::Run_Result theirs =
      E2e::Run(Clang, {.Args = {"-E", "-P", "-undef", "-nostdinc", "-std=c17", "in.c"},
                       .Files = {{"in.c", in_reference_terms(source)}}});
  EXPECT_EQ(ours.Status, theirs.Status) << theirs.Stderr;
  EXPECT_EQ(trimmed_lines(ours.Stdout), trimmed_lines(theirs.Stdout))
      << "ours:\n"
      << ours.Stdout << "the reference's:\n"
      << theirs.Stdout;
  return ours.Stderr;
}

TEST(PpProbePragmas, LinesMatchTheReferencePreprocessor) {
  if (!E2e::File_Exists(Clang)) GTEST_SKIP() << "no " << Clang;
  const char* const source = R"(#define N 4
#pragma pack(N)
#pragma foo N bar
  #  pragma   spaced    out  /* comment */ tokens // more
#pragma omp parallel for \
    num_threads(2)
#if 0
#pragma skipped
#endif
#pragma STDC FENV_ACCESS ON
a
#pragma once
#pragma push_macro("N")
#undef N
#pragma pop_macro("N")
#pragma ZQL poison p q
b
    #pragma ZQL system_header
#pragma
#pragma "str" 'c' 1.5e+3 a##b L"w"
c
)";
  EXPECT_EQ(expect_same_lines(source),
            "in.c:12:9: warning: #pragma once in main file\n"
            "in.c:18:17: warning: #pragma system_header ignored outside include file\n");
}

// The operator's pragma comes out on a line of its own; the tokens after
// it go on at their columns.
TEST(PpProbePragmas, OperatorResultsMatchTheReferencePreprocessor) {
  if (!E2e::File_Exists(Clang)) GTEST_SKIP() << "no " << Clang;
  // Written with @ for the operator, which the host compiler would run
  // inside a raw string too.
  std::string source = R"source(a @("foo bar") b
#define DO_PRAGMA(x) @(#x)
DO_PRAGMA(omp parallel for) c
  @("once") d
e @("weird \"q\" \\n") f
#define EMPTY
@("push_macro(\"EMPTY\")") g
#undef EMPTY
@("pop_macro(\"EMPTY\")") h EMPTY
i @(L"wide") j
k @ ( "spaced" ) l @("ZQL poison m")
m
#define R @("push_macro(\"R\")") @("pop_macro(\"R\")") R
R
)source";
  for (size_t at = source.find('@'); at != std::string::npos; at = source.find('@', at))
    source.replace(at, 1, "_Pragma");
  EXPECT_EQ(expect_same_lines(source),
            "in.c:4:1: warning: #pragma once in main file\n"
            "in.c:12:1: error: attempt to use poisoned \"m\"\n"
            "in.c:11:12: note: poisoned here\n");
}

}  // namespace
