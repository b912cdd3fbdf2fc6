// pp_probe over #line, line markers, #error, #warning, #ident and the
// assertions: its line markers and text against the reference
// preprocessor's, and its own messages.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

// Checks how pp_probe renumbers and renames lines and what it says about the directives involved.
// Two tests run the same source through pp_probe and through the compiler at this path, and are
// skipped when it is not installed. The other two need no reference: they hold the expected text,
// messages and status themselves.
const char* const Clang = "/usr/bin/clang-14";

// The non-blank lines of TEXT after the line "# 1 \"in.c\" 2" when it has
// one (the reference's built-in definitions come before it), else after
// its first line.
std::vector<std::string> printed_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Clearing here drops the marker along with all before it; if the marker came twice, only what
    // follows the last one would stay.
    if (line == "# 1 \"in.c\" 2")
      lines.clear();
    else if (!line.empty())
      lines.push_back(line);
  }
  // Only this exact marker is removed, so any other first line stays in the comparison. The
  // emptiness check must come first, as front() needs an element.
  if (!lines.empty() && lines.front() == "# 1 \"in.c\"") lines.erase(lines.begin());
  return lines;
}

TEST(PpProbeLines, MarkersMatchTheReferencePreprocessor) {
  if (!E2e::File_Exists(Clang)) GTEST_SKIP() << "no " << Clang;
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"#line renumbers and renames",
       "a\n#line 10\nb\n#line 20 \"x.c\"\nc\n#line 5\nd\n#line 1'0\ne\n"},
      {"markers enter and leave system headers",
       "# 5 \"inc.h\" 1 3\nd\n# 2 \"sub.h\" 1 3 4\ne\n# 7 \"inc.h\" 2 3\nf\n# 22 \"in.c\" 2\ng\n"},
      {"renaming to a system header and back, #line in an entered file",
       "a\n# 4 \"s.h\" 3\nb\n# 9 \"in.c\"\nc\n# 3 \"t.h\" 1\ne\n#line 30\nf\n# 12 \"in.c\" 2\ng\n"},
      {"#ident and #sccs", "x\n#ident \"v1\"\ny\n#sccs \"v2\"\nz\n"},
  };
  for (const auto& c : cases) {
    // Under -std=c2x the quote in 1'0 is a digit separator, so that #line means 10.
    const E2e::Run_Result ours = E2e::Run_Tool(
        "pp_probe", {.Args = {"-undef", "-std=c2x", "in.c"}, .Files = {{"in.c", c.source}}});
    // The reference needs -E to stop after preprocessing; pp_probe would reject both -E and
    // -nostdinc as unknown arguments.
    const E2e::Run_Result theirs = E2e::Run(
        Clang,
        {.Args = {"-E", "-undef", "-nostdinc", "-std=c2x", "in.c"}, .Files = {{"in.c", c.source}}});
    // A failed reference run ends the whole test here, before its output can be taken as the
    // expected one.
    ASSERT_EQ(theirs.Status, 0) << theirs.Stderr;
    EXPECT_EQ(ours.Status, 0) << c.name;
    EXPECT_EQ(ours.Stderr, "") << c.name;
    EXPECT_EQ(printed_lines(ours.Stdout), printed_lines(theirs.Stdout))
        << c.name << "\nours:\n"
        << ours.Stdout << "the reference's:\n"
        << theirs.Stdout;
  }
}

// __LINE__, __FILE__ and __INCLUDE_LEVEL__ follow the numbering and the
// files that #line and line markers give.
TEST(PpProbeLines, BuiltinMacrosFollowTheDirectives) {
  if (!E2e::File_Exists(Clang)) GTEST_SKIP() << "no " << Clang;
  // The five lines of output should read 1 "in.c", 100 "q.c", 7 "r.h" 1, 3, and 20 "q.c" 0: flag 1
  // raises the include level and flag 2 lowers it again.
  const std::string source =
      "__LINE__ __FILE__\n#line 100 \"q.c\"\n__LINE__ __FILE__\n# 7 \"r.h\" 1\n"
      "__LINE__ __FILE__ __INCLUDE_LEVEL__\n#line 3\n__LINE__\n# 20 \"q.c\" 2\n"
      "__LINE__ __FILE__ __INCLUDE_LEVEL__\n";
  const E2e::Run_Result ours =
      E2e::Run_Tool("pp_probe", {.Args = {"-P", "in.c"}, .Files = {{"in.c", source}}});
  const E2e::Run_Result theirs =
      E2e::Run(Clang, {.Args = {"-E", "-P", "in.c"}, .Files = {{"in.c", source}}});
  ASSERT_EQ(theirs.Status, 0) << theirs.Stderr;
  // With -P there are no markers to filter, so the outputs are compared whole, blank lines
  // included.
  EXPECT_EQ(ours.Stdout, theirs.Stdout);
  EXPECT_EQ(ours.Stderr, "");
  EXPECT_EQ(ours.Status, 0);
}

TEST(PpProbeLines, MessagesOfTheDirectives) {
  const struct {
    const char* name;
    std::string source, stdout_text, stderr_text;
    int status;
  } cases[] = {
      {"#error and #warning at the renamed lines",
       "#line 7 \"renamed.c\"\nint a;\n#error stop  here\n#warning careful\n", "int a;\n",
       "renamed.c:8:2: error: #error stop here\nrenamed.c:9:2: warning: #warning careful\n", 1},
      {"assertions",
       "#assert machine(mips)\n#if #machine(mips) && !#machine(vax)\nyes\n#endif\n"
       "#unassert machine\n#if #machine\nno\n#endif\n",
       "yes\n",
       "in.c:1:2: warning: #assert is a deprecated ZQL extension\n"
       "in.c:2:5: warning: assertions are a deprecated extension\n"
       "in.c:2:24: warning: assertions are a deprecated extension\n"
       "in.c:5:2: warning: #unassert is a deprecated ZQL extension\n"
       "in.c:6:5: warning: assertions are a deprecated extension\n",
       0},
      {"bad line directives", "#line x\n#line 3 y\n# 1 \"in.c\" 2\n#ident 1\nz\n", "z\n",
       "in.c:1:7: error: \"x\" after #line is not a positive integer\n"
       "in.c:2:9: error: \"y\" is not a valid filename\n"
       "in.c:4: warning: file \"in.c\" linemarker ignored due to incorrect nesting\n"
       "in.c:4:8: error: invalid #ident directive\n",
       1},
  };
  for (const auto& c : cases) {
    const E2e::Run_Result r =
        E2e::Run_Tool("pp_probe", {.Args = {"-P", "in.c"}, .Files = {{"in.c", c.source}}});
    EXPECT_EQ(r.Stdout, c.stdout_text) << c.name;
    EXPECT_EQ(r.Stderr, c.stderr_text) << c.name;
    EXPECT_EQ(r.Status, c.status) << c.name;
  }
}

// -A asserts and -A with a '-' before the predicate unasserts, in
// command-line order with the definitions.
TEST(PpProbeLines, AssertionsFromTheCommandLine) {
  // The value of -A may be glued on or be the next argument, even one starting with '-'.
  // Unasserting machine=vax removes that answer alone, so mips still holds and the condition is
  // true. The malformed "bad" is reported, yet the file is still read and "yes" printed.
  const E2e::Run_Result r = E2e::Run_Tool(
      "pp_probe",
      {.Args = {"-P", "-A", "machine=mips", "-Acpu=x", "-A", "machine=vax", "-A", "-machine=vax",
                "-A", "bad", "in.c"},
       .Files = {{"in.c", "#if #machine(mips) && #cpu && !#machine(vax)\nyes\n#endif\n"}}});
  EXPECT_EQ(r.Stdout, "yes\n");
  EXPECT_EQ(r.Stderr,
            "<built-in>: error: missing '(' after predicate\n"
            "in.c:1:5: warning: assertions are a deprecated extension\n"
            "in.c:1:23: warning: assertions are a deprecated extension\n"
            "in.c:1:32: warning: assertions are a deprecated extension\n");
  // The status comes from the error for "bad"; the three deprecation warnings, one for each '#' in
  // the condition, would not set it.
  EXPECT_EQ(r.Status, 1);
}

}  // namespace
