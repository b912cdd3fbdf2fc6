// The staged pp_probe's dependency rules (-M, -MM, -MP, -MG, -MT, -MQ, -MF)
// against the reference's over one tree of headers, both parsed into rules;
// the include tree of -H with its missing-guard report; the reports of a
// header that cannot be opened.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

// Compares the dependency rules of pp_probe with those of a reference compiler, and checks its
// include tree and its reports on headers that cannot be opened. For the comparison, run_in starts
// both programs in the same directory with the same search chains, and rules_of turns each output
// into an ordered list, using words_of to split names. Line wrapping therefore does not matter,
// but the order of rules and prerequisites does. The other tests compare with fixed text and need
// no reference.
const char* const Clang = "/usr/bin/clang-14";

// Make rules as (target, prerequisites) in order; continuation lines are
// joined and names keep their escapes.
using rule_list = std::vector<std::pair<std::string, std::vector<std::string>>>;

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The bound on i + 1 keeps a backslash at the very end from reading past the text; it is then
    // added as an ordinary character.
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
      word += c;
      word += text[++i];
    } else if (c == ' ' || c == '\t') {
      // A run of blanks ends a word once; the check keeps empty words out of the list.
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Splits each line at its first colon and gives one entry per target, so "a b: c" becomes a with c
// and b with c. A rule with nothing after the colon, as -MP writes for headers, keeps an empty
// list.
rule_list rules_of(std::string text) {
  // A continuation becomes a blank, not nothing, so that the names on either side of it stay
  // apart.
  for (size_t at; (at = text.find("\\\n")) != std::string::npos;) text.replace(at, 2, " ");
  rule_list rules;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line break ends at the end of the text; start then moves past it and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const size_t colon = line.find(':');
    // A line that is no rule is kept under a marked name, so stray output makes the comparison
    // fail instead of vanishing.
    if (colon == std::string::npos) {
      rules.push_back({"(no rule) " + line, {}});
      continue;
    }
    const std::vector<std::string> prerequisites = words_of(line.substr(colon + 1));
    for (const std::string& target : words_of(line.substr(0, colon)))
      rules.push_back({target, prerequisites});
  }
  return rules;
}

// Quote and bracket chains with #include_next, a guarded header read
// twice, a system header, names that need escaping, a computed include,
// and (with -MG) a header that does not exist.
const std::vector<std::pair<std::string, std::string>> tree = {
    {"t.c",
     "#include \"a.h\"\n#include \"a.h\"\n#include \"qh.h\"\n#include <b.h>\n"
     "#include \"sp ace.h\"\n#include \"d$x.h\"\n#include \"sub/n.h\"\n"
     "#define DIR sub\n#define COMPUTED <DIR/c.h>\n#include COMPUTED\n"},
    {"b2/sub/c.h", "int c;\n"},
    {"a.h", "#ifndef A_H\n#define A_H\n#include \"a2.h\"\n#endif\n"},
    {"a2.h", "int a2;\n"},
    {"q/qh.h", "#include \"q2.h\"\n#include \"b.h\"\n"},
    {"q/q2.h", "int q2;\n"},
    {"b1/b.h", "#include_next <b.h>\n"},
    {"b2/b.h", "#include <s.h>\nint b2;\n"},
    {"sys/s.h", "#include \"s2.h\"\n"},
    {"sys/s2.h", "int s2;\n"},
    {"sp ace.h", "int sp;\n"},
    {"d$x.h", "int d;\n"},
    {"sub/n.h", "#include \"n2.h\"\n"},
    {"sub/n2.h", "int n2;\n"},
};

// The chains follow the caller's switches and the main file comes last. All paths are relative to
// the working directory, so both programs print the same names.
E2e::Run_Result run_in(const std::string& dir, const std::string& program,
                       std::vector<std::string> args, const std::string& main = "t.c") {
  for (const char* chain : {"-iquote", "q", "-Ib1", "-Ib2", "-isystem", "sys"})
    args.push_back(chain);
  args.push_back(main);
  return E2e::Run(program, {.Args = args, .Work_Dir = dir});
}

TEST(PpProbeDependencies, RulesMatchTheReference) {
  if (!E2e::File_Exists(Clang)) GTEST_SKIP() << "no " << Clang;
  E2e::Temp_Dir dir;
  for (const auto& [name, text] : tree) E2e::Write_File(dir / name, text);
  // These two sources name headers that do not exist, so they stay out of t.c, which has to work
  // without -MG. g.c asks for one with quotes and one with brackets, q.c with quotes alone.
  E2e::Write_File(dir / "g.c", "#include \"a.h\"\n#include \"gen.h\"\n#include <gen2.h>\n");
  E2e::Write_File(dir / "q.c", "#include \"a.h\"\n#include \"gen.h\"\n");
  const std::string ours = E2e::Stage_Program("pp_probe");
  const struct {
    std::vector<std::string> args;
    std::string main;
  } cases[] = {
      {{"-M", "-MP"}, "t.c"},
      {{"-MM", "-MP"}, "t.c"},
      {{"-M"}, "t.c"},
      {{"-M", "-MP", "-MT", "out/t.o", "-MT", "second"}, "t.c"},
      {{"-MM", "-MQ", "my$t.o"}, "t.c"},
      {{"-M", "-MP", "-MG"}, "g.c"},
      {{"-MM", "-MG"}, "q.c"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& a : c.args) label += a + " ";
    label += c.main;
    const E2e::Run_Result theirs = run_in(dir.Path(), Clang, c.args, c.main);
    // Without a good run of the reference there is nothing to compare with, so this check ends the
    // test.
    ASSERT_EQ(theirs.Status, 0) << label << theirs.Stderr;
    const E2e::Run_Result mine = run_in(dir.Path(), ours, c.args, c.main);
    EXPECT_EQ(mine.Status, 0) << label;
    EXPECT_EQ(mine.Stderr, "") << label;
    // The raw output is added to the message because the parsed lists no longer show the line
    // breaks.
    EXPECT_EQ(rules_of(mine.Stdout), rules_of(theirs.Stdout)) << label << "\n" << mine.Stdout;
  }
}

// The first run names a directory that does not exist and has to fail; the second writes beside
// the source.
TEST(PpProbeDependencies, RulesGoToTheFileOfMF) {
  E2e::Temp_Dir dir;
  E2e::Write_File(dir / "t.c", "#include \"a.h\"\n");
  E2e::Write_File(dir / "a.h", "");
  const E2e::Run_Result run =
      E2e::Run(E2e::Stage_Program("pp_probe"),
               {.Args = {"-M", "-MP", "-MF", "deps/t.d", "t.c"}, .Work_Dir = dir.Path()});
  // The directory of the file is not made.
  EXPECT_EQ(run.Status, 1);
  // The text after the last colon is left open, as it gives the reason for the failure.
  EXPECT_NE(run.Stderr.find("pp_probe: error: cannot write 'deps/t.d': "), std::string::npos)
      << run.Stderr;
  // Here the file name is joined to -MF, where the run above gives it as a separate argument. The
  // target t.o is derived from t.c.
  const E2e::Run_Result good = E2e::Run(E2e::Stage_Program("pp_probe"),
                                        {.Args = {"-MM", "-MFt.d", "t.c"}, .Work_Dir = dir.Path()});
  EXPECT_EQ(good.Status, 0) << good.Stderr;
  EXPECT_EQ(good.Stdout, "");
  EXPECT_EQ(E2e::Read_File(dir / "t.d"), "t.o: t.c a.h\n");
}

// In the -H row the dots give the depth. g.h is guarded and is not listed again under the second
// a.h. The closing report names u.h, which has no guard and is included once.
TEST(PpProbeIncludes, TreeMissingGuardsAndOpenFailures) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string main;
    std::string stderr_text;
    int status;
  } cases[] = {
      {"the include tree and the files without a guard",
       {"-H"},
       "#include \"a.h\"\n#include \"a.h\"\n#include \"u.h\"\n",
       ". a.h\n.. g.h\n. a.h\n. u.h\nMultiple include guards may be useful for:\nu.h\n",
       0},
      {"a header that is not there",
       {},
       "\n#include \"nosuch.h\"\n",
       "t.c:2:10: fatal error: nosuch.h: No such file or directory\ncompilation terminated.\n",
       1},
      {"no rule for a missing system header under -MM: a warning",
       {"-MM", "-MG", "-I."},
       "#include <nosuch.h>\n",
       "t.c:1:10: warning: nosuch.h: No such file or directory\n",
       0},
      {"no bracket chain",
       {},
       "#include <nosuch.h>\n",
       "t.c:2: error: no include path in which to search for nosuch.h\n",
       1},
      {"too deep",
       {"-fmax-include-depth=2"},
       "#include \"self.h\"\n",
       "In file included from t.c:1:\nself.h:1:18: error: #include nested depth 2 exceeds maximum "
       "of 2 (use -fmax-include-depth=DEPTH to increase the maximum)\n",
       1},
  };
  for (const auto& c : cases) {
    // Each run gets all the headers and reads those its main text reaches. The lambda copies the
    // switches of the row, which is const, to add the file name after them.
    const E2e::Run_Result run =
        E2e::Run_Tool("pp_probe", {.Args =
                                       [&] {
                                         std::vector<std::string> args = c.args;
                                         args.push_back("t.c");
                                         return args;
                                       }(),
                                   .Files = {{"t.c", c.main},
                                             {"a.h", "#include \"g.h\"\n"},
                                             {"g.h", "#ifndef G\n#define G\n#endif\n"},
                                             {"u.h", "int u;\n"},
                                             {"self.h", "#include \"self.h\"\n"}}});
    EXPECT_EQ(run.Stderr, c.stderr_text) << c.name;
    EXPECT_EQ(run.Status, c.status) << c.name;
  }
}

// A fatal error ends the run inside the library: what was preprocessed
// before it is still written out.
TEST(PpProbeIncludes, TextBeforeAFatalErrorIsWritten) {
  const E2e::Run_Result run = E2e::Run_Tool(
      "pp_probe",
      {.Args = {"-P", "t.c"}, .Files = {{"t.c", "int a;\n#include \"nosuch.h\"\nint b;\n"}}});
  // The declaration after the failed include is missing, since nothing is read past a fatal error.
  EXPECT_EQ(run.Stdout, "int a;\n");
  EXPECT_EQ(
      run.Stderr,
      "t.c:2:10: fatal error: nosuch.h: No such file or directory\ncompilation terminated.\n");
  EXPECT_EQ(run.Status, 1);
}

}  // namespace
