// The staged pp_probe: its switches, the standard macros of every language
// against the reference preprocessor, definitions from the command line
// and the statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

const char* const Clang = "/usr/bin/clang-14";

std::set<std::string> lines_of(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

E2e::Run_Result probe(std::vector<std::string> args, std::string source = "") {
  args.push_back("in.c");
  return E2e::Run_Tool("pp_probe", {.Args = args, .Files = {{"in.c", source}}});
}

// Every -std= kind that the reference knows by the same number: the
// standard macros of an empty file must be its own, but for the names below
// that only it defines.  Its C++23 and C++26 drafts carry an older
// __cplusplus than the finished standards, so those kinds are left out.
TEST(PpProbeStandardMacros, MatchTheReferencePreprocessor) {
  if (!E2e::File_Exists(Clang)) GTEST_SKIP() << "no " << Clang;
  // Facts of code generation and of the C++ library, not of the language.
  const std::set<std::string> always_ignored = {
      "#define __GCC_HAVE_DWARF2_CFI_ASM 1",
      "#define __STDCPP_DEFAULT_NEW_ALIGNMENT__ 16UL",
      "#define __STDCPP_THREADS__ 1",
  };
  // The reference defines these for every dialect, ours only where the
  // language has the u and U literal prefixes.
  const std::set<std::string> without_unicode_prefixes = {
      "#define __STDC_UTF_16__ 1",
      "#define __STDC_UTF_32__ 1",
  };
  const struct {
    const char* standard;
    const char* language;
    bool unicode_prefixes;
  } cases[] = {
      {"c89", "c", false},       {"gnu89", "c", false},    {"iso9899:199409", "c", false},
      {"c99", "c", false},       {"gnu99", "c", true},     {"c11", "c", true},
      {"gnu11", "c", true},      {"c17", "c", true},       {"gnu17", "c", true},
      {"c2x", "c", true},        {"gnu2x", "c", true},     {"c++98", "c++", false},
      {"gnu++98", "c++", false}, {"c++11", "c++", true},   {"gnu++11", "c++", true},
      {"c++14", "c++", true},    {"gnu++14", "c++", true}, {"c++17", "c++", true},
      {"gnu++17", "c++", true},  {"c++20", "c++", true},   {"gnu++20", "c++", true},
  };
  for (const auto& c : cases) {
    const std::string standard = std::string("-std=") + c.standard;
    const E2e::Run_Result ours = probe({"-dM", standard});
    ASSERT_EQ(ours.Status, 0) << c.standard << ours.Stderr;
    EXPECT_EQ(ours.Stderr, "") << c.standard;
    const E2e::Run_Result theirs = E2e::Run(
        Clang, {.Args = {"-E", "-dM", "-undef", "-nostdinc", standard, "-x", c.language, "in.c"},
                .Files = {{"in.c", ""}}});
    ASSERT_EQ(theirs.Status, 0) << c.standard << theirs.Stderr;
    std::set<std::string> expected;
    for (const std::string& line : lines_of(theirs.Stdout))
      if (!always_ignored.count(line) &&
          (c.unicode_prefixes || !without_unicode_prefixes.count(line)))
        expected.insert(line);
    EXPECT_EQ(lines_of(ours.Stdout), expected) << c.standard;
  }
}

TEST(PpProbeStandardMacros, KindsTheReferenceCannotCheck) {
  const struct {
    const char* standard;
    const char* output;
  } cases[] = {
      {"-std=c++2b",
       "#define __STDC_HOSTED__ 1\n#define __STDC_UTF_16__ 1\n#define __STDC_UTF_32__ 1\n"
       "#define __STDC__ 1\n#define __cplusplus 202302L\n"},
      {"-std=gnu++26",
       "#define __STDC_HOSTED__ 1\n#define __STDC_UTF_16__ 1\n#define __STDC_UTF_32__ 1\n"
       "#define __STDC__ 1\n#define __cplusplus 202400L\n"},
      {"-std=assembler-with-cpp",
       "#define __ASSEMBLER__ 1\n#define __STDC_HOSTED__ 1\n#define __STDC__ 1\n"},
      // Traditional preprocessing has no __STDC__.
      {"-traditional-cpp",
       "#define __STDC_HOSTED__ 1\n#define __STDC_UTF_16__ 1\n"
       "#define __STDC_UTF_32__ 1\n#define __STDC_VERSION__ 201710L\n"},
  };
  for (const auto& c : cases) {
    const E2e::Run_Result r = probe({"-dM", c.standard});
    EXPECT_EQ(r.Stdout, c.output) << c.standard;
    EXPECT_EQ(r.Stderr, "") << c.standard;
    EXPECT_EQ(r.Status, 0) << c.standard;
  }
}

TEST(PpProbeDefinitions, DAndUApplyInCommandLineOrder) {
  const E2e::Run_Result r = probe({"-dM", "-std=c89", "-DONE", "-D", "TWO=2", "-DEMPTY=", "-D",
                                   "F(a, ...)=a  +\t__VA_ARGS__", "-DG(x)", "-DV(x...)=x",
                                   "-DGONE=1", "-UGONE", "-UNEVER"});
  EXPECT_EQ(r.Stdout,
            "#define EMPTY \n#define F(a,...) a + __VA_ARGS__\n#define G(x) 1\n#define ONE 1\n"
            "#define TWO 2\n#define V(x...) x\n#define __STDC_HOSTED__ 1\n#define __STDC__ 1\n");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
}

TEST(PpProbeDefinitions, RedefinitionsAndBadNames) {
  const struct {
    std::vector<std::string> args;
    std::string stderr_text;
    int status;
  } cases[] = {
      // The same definition again is quiet; a different one warns, with the
      // earlier one's place.
      {{"-DX=1", "-DX=1"}, "", 0},
      {{"-DX=1", "-DX=2"},
       "<built-in>: warning: \"X\" redefined\n"
       "<built-in>: note: this is the location of the previous definition\n",
       0},
      {{"-DX=1", "-DX=2", "-pedantic-errors"},
       "<built-in>: error: \"X\" redefined\n"
       "<built-in>: note: this is the location of the previous definition\n",
       1},
      // The standard's names warn on every change.
      {{"-U__STDC__"}, "pp_probe: warning: undefining \"__STDC__\"\n", 0},
      {{"-U__STDC__", "-Werror"},
       "pp_probe: error: undefining \"__STDC__\"\npp_probe: all warnings being treated as errors\n",
       1},
      {{"-D__STDC_VERSION__=1"},
       "<built-in>: warning: \"__STDC_VERSION__\" redefined\n"
       "<built-in>: note: this is the location of the previous "
       "definition\n",
       0},
      // Built-in macros warn when they are redefined or undefined.
      {{"-D__FILE__=f"}, "<built-in>: warning: \"__FILE__\" redefined\n", 0},
      {{"-U__TIME__", "-U__LINE__"},
       "pp_probe: warning: undefining \"__TIME__\"\npp_probe: warning: undefining \"__LINE__\"\n",
       0},
      {{"-D3=x"}, "pp_probe: error: macro names must be identifiers\n", 1},
      {{"-Ddefined"}, "pp_probe: error: \"defined\" cannot be used as a macro name\n", 1},
      {{"-DF(a,a)=a"}, "pp_probe: error: duplicate macro parameter \"a\"\n", 1},
      {{"-DF(a="}, "pp_probe: error: expected ')' before end of line\n", 1},
      {{"-DF(a"}, "pp_probe: error: expected ',' or ')', found \"1\"\n", 1},
      {{"-DF(a,2x)=1"}, "pp_probe: error: expected parameter name, found \"2x\"\n", 1},
      {{"-DF(a,)"}, "pp_probe: error: expected parameter name, found \")\"\n", 1},
      {{"-DF(...x)"}, "pp_probe: error: expected ')' after \"...\"\n", 1},
      // Every error counts, up to the limit asked for.
      {{"-D1", "-D2", "-D3"},
       "pp_probe: error: macro names must be identifiers\n"
       "pp_probe: error: macro names must be identifiers\n"
       "pp_probe: error: macro names must be identifiers\n",
       1},
      {{"-D1", "-D2", "-D3", "-fmax-errors=2"},
       "pp_probe: error: macro names must be identifiers\n"
       "pp_probe: error: macro names must be identifiers\n"
       "compilation terminated due to -fmax-errors=2.\n",
       1},
      {{"-D1", "-D2", "-Wfatal-errors"},
       "pp_probe: error: macro names must be identifiers\n"
       "compilation terminated due to -Wfatal-errors.\n",
       1},
  };
  for (const auto& c : cases) {
    const E2e::Run_Result r = probe(c.args);
    EXPECT_EQ(r.Stderr, c.stderr_text) << c.args[0];
    EXPECT_EQ(r.Status, c.status) << c.args[0];
  }
}

TEST(PpProbeSwitches, EverySwitchIsAccepted) {
  const E2e::Run_Result r = probe({"-std=c11",
                                   "-undef",
                                   "-I",
                                   "inc",
                                   "-Iinc2",
                                   "-iquote",
                                   "q",
                                   "-isystem",
                                   "s",
                                   "-P",
                                   "-M",
                                   "-MM",
                                   "-MP",
                                   "-MT",
                                   "target",
                                   "-MFdeps.d",
                                   "-H",
                                   "-fdirectives-only",
                                   "-fpreprocessed",
                                   "-trigraphs",
                                   "-funsigned-char",
                                   "-fshort-wchar",
                                   "-fmax-include-depth=20",
                                   "-fdiagnostics-format=json",
                                   "-fdiagnostics-color=always",
                                   "-fdiagnostics-show-caret",
                                   "-fmax-errors=3",
                                   "-Werror",
                                   "-Wfatal-errors",
                                   "-pedantic",
                                   "-pedantic-errors",
                                   "--lex",
                                   "-dM"});
  // No message: an empty list of them.
  EXPECT_EQ(r.Stderr, "[]\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Stdout.find("#define __STDC_VERSION__ 201112L\n"), std::string::npos) << r.Stdout;
}

TEST(PpProbeSwitches, MachineReadableDiagnostics) {
  const std::string expected =
      "[{\"kind\": \"warning\", \"message\": \"\\\"X\\\" redefined\", \"children\": [{\"kind\": "
      "\"note\", \"message\": \"this is the location of the previous definition\"";
  const E2e::Run_Result r = probe({"-fdiagnostics-format=json", "-DX=1", "-DX=2"});
  EXPECT_EQ(r.Stderr.substr(0, expected.size()), expected) << r.Stderr;
  EXPECT_EQ(r.Status, 0);
  E2e::Temp_Dir dir;
  const E2e::Run_Result f = E2e::Run_Tool(
      "pp_probe", {.Args = {"-fdiagnostics-format=json-file", "-DX=1", "-DX=2", "in.c"},
                   .Work_Dir = dir.Path(),
                   .Files = {{"in.c", ""}}});
  EXPECT_EQ(f.Stderr, "");
  EXPECT_EQ(E2e::Read_File(dir / "in.c.zql.json").substr(0, expected.size()), expected);
}

TEST(PpProbeSwitches, UsageErrorsAndMissingFiles) {
  const std::vector<E2e::Case> cases = {
      {.Name = "no file",
       .Args = {"-dM"},
       .Stderr = "pp_probe: error: no input file\n",
       .Status = 1},
      {.Name = "two files",
       .Args = {"a.c", "b.c"},
       .Stderr = "pp_probe: error: more than one input file: 'b.c'\n",
       .Status = 1},
      {.Name = "unknown switch",
       .Args = {"-frobnicate", "a.c"},
       .Stderr = "pp_probe: error: unknown argument: '-frobnicate'\n",
       .Status = 1},
      {.Name = "unknown standard",
       .Args = {"-std=c++99", "a.c"},
       .Stderr = "pp_probe: error: invalid value 'c++99' in '-std=c++99'\n",
       .Status = 1},
      {.Name = "missing value",
       .Args = {"a.c", "-D"},
       .Stderr = "pp_probe: error: argument to '-D' is missing\n",
       .Status = 1},
      {.Name = "bad count",
       .Args = {"-fmax-errors=many", "a.c"},
       .Stderr = "pp_probe: error: invalid integral value 'many' in '-fmax-errors=many'\n",
       .Status = 1},
      {.Name = "bad format",
       .Args = {"-fdiagnostics-format=xml", "a.c"},
       .Stderr = "pp_probe: error: invalid value 'xml' in '-fdiagnostics-format=xml'\n",
       .Status = 1},
      {.Name = "bad colour",
       .Args = {"-fdiagnostics-color=pink", "a.c"},
       .Stderr = "pp_probe: error: invalid value 'pink' in '-fdiagnostics-color=pink'\n",
       .Status = 1},
      {.Name = "missing file",
       .Args = {"-dM", "absent.c"},
       .Stderr = "pp_probe: fatal error: absent.c: No such file or directory\n"
                 "compilation terminated.\n",
       .Status = 1},
      {.Name = "directory",
       .Args = {"-dM", "."},
       .Stderr = "pp_probe: fatal error: .: Is a directory\ncompilation terminated.\n",
       .Status = 1},
  };
  E2e::Expect_Cases("pp_probe", cases);
}

}  // namespace

// --lex prints every token of the main file with its flags and place; the
// lexer's messages come through the engine with their columns, and a
// directive line is run rather than printed.
// Definitions of the main file as -dM prints them: the same lines as the
// reference where the forms agree.  Ours always writes a blank before
// "##", leaves out a second "##" in a row and writes a stringifying "%:"
// as "#".
TEST(PpProbeDefinitions, MainFileDefinitionsAsTheReferencePrintsThem) {
  const std::string agreeing =
      "#define F(a,...) #a ## b\n#define O (x) x\n#define E\n#define V(...) __VA_ARGS__\n"
      "#define N(rest...) rest\n#define S(x,...) #__VA_OPT__(x)   x\n#define K(a, b)a+b\n";
  const std::string ours_only = "#define P(x,y) x ## ## y\n#define Q(x,y) x##y\n#define W(x) %:x\n";
  const E2e::Run_Result ours = probe({"--lex", "-dM", "-undef", "-std=c2x"}, agreeing + ours_only);
  ASSERT_EQ(ours.Status, 0) << ours.Stderr;
  EXPECT_EQ(ours.Stderr, "");
  std::set<std::string> user;
  for (const std::string& line : lines_of(ours.Stdout))
    if (line.rfind("#define __", 0) != 0 && line.rfind("EOF", 0) != 0) user.insert(line);
  std::set<std::string> expected = {"#define P(x,y) x ## y", "#define Q(x,y) x ##y",
                                    "#define W(x) #x"};
  if (E2e::File_Exists(Clang)) {
    const E2e::Run_Result theirs =
        E2e::Run(Clang, {.Args = {"-E", "-dM", "-undef", "-nostdinc", "-std=c2x", "in.c"},
                         .Files = {{"in.c", agreeing}}});
    ASSERT_EQ(theirs.Status, 0) << theirs.Stderr;
    for (const std::string& line : lines_of(theirs.Stdout))
      if (line.rfind("#define __", 0) != 0) expected.insert(line);
    EXPECT_EQ(user, expected);
  } else {
    for (const std::string& line : expected) EXPECT_TRUE(user.count(line)) << line;
  }
}

TEST(PpProbeLex, TokensOfTheMainFile) {
  const E2e::Run_Result r = probe({"--lex", "-std=c++17", "-trigraphs"},
                                  "a<::b /* c */ %:%:\n"
                                  "R\"x(y)x\" 1'0 \"s\n"
                                  "?\?= x\\ \n"
                                  "z\n");
  EXPECT_EQ(r.Stdout,
            "NAME a 0x1000 1:1\n< < 0 1:2\n:: :: 0 1:3\nNAME b 0 1:5\n## %:%: 0x3 1:15\n"
            "STRING R\"x(y)x\" 0x1000 2:1\nNUMBER 1'0 0x1 2:10\nOTHER \"s 0x1 2:14\n"
            "EOF 0x1000 6:0\n");
  EXPECT_EQ(r.Stderr,
            "in.c:2:14: warning: missing terminating \" character\n"
            "in.c:3:4: warning: backslash and newline separated by space\n"
            "in.c:3:3: error: invalid preprocessing directive #xz\n");
  EXPECT_EQ(r.Status, 1);
}

// The preprocessed text: each source line's tokens on a line of their own
// with the first token's column kept, a short step forward as newlines, a
// long one as a line marker; under -P only the line breaks.
TEST(PpProbeText, LinesMarkersAndSpacing) {
  const std::string gaps = "a\n\nb\n\n\n\n\n\n\n\n\n\n\n\nc\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string source, expected;
  } cases[] = {
      {"short and long gaps", {}, gaps, "# 1 \"in.c\"\na\n\nb\n# 15 \"in.c\"\nc\n"},
      {"gaps without markers", {"-P"}, gaps, "a\nb\nc\n"},
      {"eight lines on is still newlines",
       {},
       "a\n\n\n\n\n\n\n\nb\n",
       "# 1 \"in.c\"\na\n\n\n\n\n\n\n\nb\n"},
      {"columns and white space",
       {"-P"},
       "  x  y\n\tz/**/w\na /* two\nlines */ b\n",
       "  x y\n z w\na b\n"},
      {"directive lines keep their place",
       {},
       "#define X 1\n#ifdef X\ny\n#endif\nz\n",
       "# 1 \"in.c\"\n\n\ny\n\nz\n"},
      {"a spliced line", {"-P"}, "a \\\nb\nc\n", "a b\nc\n"},
      {"pragma lines",
       {},
       "a\n#pragma foo  bar(1)\n  #pragma ZQL poison zz\nb\n",
       "# 1 \"in.c\"\na\n#pragma foo bar(1)\n\nb\n"},
      {"ident lines, line directives and markers",
       {},
       "a\n#ident \"hello\"\n#line 100 \"other.c\"\nb\n# 50 \"x.h\" 1 3\nd\n# 3 \"other.c\" 2\ne\n",
       "# 1 \"in.c\"\na\n#ident \"hello\"\n# 100 \"other.c\"\nb\n# 50 \"x.h\" 1 3\nd\n"
       "# 3 \"other.c\" 2\ne\n"},
      {"no markers for them under -P",
       {"-P"},
       "a\n#line 100 \"other.c\"\nb\n# 50 \"x.h\" 1 3\nd\n",
       "a\nb\nd\n"},
      {"expansions keep their lines and never paste",
       {},
       "#define F(x,y) x y\n#define E\n#define H #\nF(1,\n2) d\ne\n-E- +E+ x/**/y\nH define\n"
       "  E z\n",
       "# 1 \"in.c\"\n\n\n\n1 2 d\n\ne\n- - + + x y\n # define\n  z\n"},
      {"no final newline", {"-P"}, "last", "last\n"},
      {"empty file", {}, "", "# 1 \"in.c\"\n"},
  };
  for (const auto& c : cases) {
    const E2e::Run_Result r = probe(c.args, c.source);
    EXPECT_EQ(r.Stdout, c.expected) << c.name;
    EXPECT_EQ(r.Stderr, "") << c.name;
    EXPECT_EQ(r.Status, 0) << c.name;
  }
}

// The reader's and the printer's shortcuts (token locations and ranges
// worked out on the current line, identifiers ended without the check for
// what could continue them) print what their plain paths print: text,
// markers, every token's line and column, and the ranges under a caret.
TEST(PpProbeText, ThePlainPathPrintsTheSame) {
  std::string source =
      "#if 1\n#else junk_token_here\n#endif\n"
      "#define F(a, b) a##_tail b\n#define G(x) F(x, [x])\n"
      "  G(first) $dollar caf\xc3\xa9 \\u00e9t\\\nc /* a comment\n over lines */ 12.5e+3 'c'\n"
      "\"a string\" <<= ... :: ->* x\n#line 40 \"renamed.c\"\nafter_the_line_directive +\n";
  // Lines wider than the maps' first columns, and one wider than columns
  // are tracked for.
  for (const int width : {100, 300, 5000}) {
    for (int i = 0; i < 3; ++i) {
      std::string line;
      while (line.size() < static_cast<size_t>(width)) line += "G(t" + std::to_string(i) + ") ";
      source += line + "#\n";
    }
  }
  for (int i = 0; i < 2000; ++i) source += "a" + std::to_string(i) + " = G(b) ;\n";
  source += "#warning at the end\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-fdiagnostics-show-caret", "-std=gnu17"}, {"-P"}, {"--lex"}}) {
    E2e::Run_Result r[2];
    for (int plain = 0; plain < 2; ++plain) {
      std::vector<std::string> with = args;
      with.push_back("in.c");
      r[plain] = E2e::Run_Tool("pp_probe",
                               {.Args = with,
                                .Env = {plain != 0 ? "VORN_PLAIN_PATH=1" : "VORN_PLAIN_PATH=0"},
                                .Files = {{"in.c", source}}});
    }
    EXPECT_EQ(r[0].Stdout, r[1].Stdout) << args[0];
    EXPECT_EQ(r[0].Stderr, r[1].Stderr) << args[0];
    EXPECT_EQ(r[0].Status, r[1].Status) << args[0];
    EXPECT_NE(r[0].Stdout, "") << args[0];
  }
}

TEST(PpProbeText, MarkerFileNamesAreEscaped) {
  const E2e::Run_Result r =
      E2e::Run_Tool("pp_probe", {.Args = {"a\"b\\c.c"}, .Files = {{"a\"b\\c.c", "x\n"}}});
  EXPECT_EQ(r.Stdout, "# 1 \"a\\\"b\\\\c.c\"\nx\n");
  EXPECT_EQ(r.Status, 0);
}

// pp_probe knows no attributes, built-in functions or features: every
// __has_* query reads its parenthesised operand, also from a macro's
// replacement, and answers 0.
TEST(PpProbeText, CompilerQueriesAnswerZero) {
  const E2e::Run_Result r =
      probe({"-P"},
            "#define HA(x) __has_attribute(x)\n"
            "#if __has_feature(modules) || HA(__malloc__) || __has_builtin(__builtin_expect) || "
            "__has_cpp_attribute(gnu::unused) || __has_extension(c_generic_selections) || "
            "__has_c_attribute(nodiscard) || __has_attribute((x))\n"
            "bad\n#else\nok\n#endif\n"
            "x __has_feature(y) z\n");
  EXPECT_EQ(r.Stdout, "ok\nx 0 z\n");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
}

// The target is this host's: char is signed, wchar_t a signed 32-bit int,
// until -funsigned-char or -fshort-wchar (an unsigned 16-bit wchar_t)
// says otherwise: the reference agrees on every line.
TEST(PpProbeText, TargetTypesAreTheHosts) {
  const std::string source =
      "#if L'\\0' - 1 > 0\nwchar_t unsigned\n#endif\n"
      "#if '\\377' < 0\nchar signed\n#endif\n";
  const struct {
    std::vector<std::string> switches;
    const char* expected;
  } cases[] = {
      {{}, "char signed\n"},
      {{"-funsigned-char"}, ""},
      {{"-funsigned-char", "-fsigned-char"}, "char signed\n"},
      {{"-fshort-wchar"}, "wchar_t unsigned\nchar signed\n"},
      {{"-fshort-wchar", "-fno-short-wchar"}, "char signed\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.switches;
    args.push_back("-P");
    const E2e::Run_Result r = probe(args, source);
    EXPECT_EQ(r.Stdout, c.expected) << ::testing::PrintToString(c.switches);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
  }
}

// Macro invocations nested in one another's arguments: 10,000 levels
// expand (quickly, in little memory: the benchmark's business), one more
// than the limit gives its error, once, and the status 1, never a crash.
// A sanitizer's larger stack frames would not fit the deepest nesting.
TEST(PpProbeText, DeeplyNestedArgumentsEndCleanly) {
#ifdef VORN_SANITIZE_BUILD
  GTEST_SKIP() << "the sanitizer's stack frames are larger";
#endif
  auto nest = [](int depth) {
    std::string text = "#define I(x) x\n";
    for (int i = 0; i < depth; ++i) text += "I(";
    return text + "z" + std::string(depth, ')') + " end\n";
  };
  const E2e::Run_Result deep = probe({"-P"}, nest(10000));
  EXPECT_EQ(deep.Stdout, "z end\n");
  EXPECT_EQ(deep.Stderr, "");
  EXPECT_EQ(deep.Status, 0);
  const E2e::Run_Result deeper = probe({"-P"}, nest(12001));
  EXPECT_EQ(deeper.Stdout, "end\n");
  EXPECT_EQ(
      deeper.Stderr,
      "in.c:2: error: macro argument expansion nested depth 12001 exceeds maximum of 12000\n");
  EXPECT_EQ(deeper.Status, 1);
}

// Entering and leaving included files: flag 1 and 2, and 3 for the
// headers of a system directory, on every marker inside them.
TEST(PpProbeText, MarkersOfIncludedFiles) {
  const E2e::Run_Result r = E2e::Run_Tool(
      "pp_probe", {.Args = {"-isystem", "sys", "in.c"},
                   .Files = {{"in.c", "a\n#include <sys1.h>\n#include \"guarded.h\"\n" +
                                          std::string(11, '\n') + "b\n"},
                             {"sys/sys1.h", "#pragma once\nsys1\n#include \"sys2.h\"\nsys1b\n"},
                             {"sys/sys2.h", "sys2\n"},
                             {"guarded.h", "#ifndef G\n#define G\n\nguarded body\n#endif\n"}}});
  EXPECT_EQ(
      r.Stdout,
      "# 1 \"in.c\"\na\n# 1 \"sys/sys1.h\" 1 3\n\nsys1\n# 1 \"sys/sys2.h\" 1 3\nsys2\n"
      "# 4 \"sys/sys1.h\" 2 3\nsys1b\n# 3 \"in.c\" 2\n# 1 \"guarded.h\" 1\n\n\n\nguarded body\n"
      "# 4 \"in.c\" 2\n# 15 \"in.c\"\nb\n");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
}
