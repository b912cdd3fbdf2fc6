// The staged diag_probe: scripts of diagnostics over one source file, with
// their exact standard error, standard output and status.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/tools/trace_probe_test_support.h"

namespace {

// Line 2 starts with a tab: its byte column 9 is display column 16, and
// column 1 (the tab) display column 8.
const char* const Source = "int main() {\n\treturn x;\n}\n";

// Runs diag_probe once over a.c, which holds Source, and s.txt, which holds the script. The file
// names go after the switches, source first. The switches are a copy, so a caller's table is not
// changed.
E2e::Run_Result probe(const std::string& script, std::vector<std::string> switches = {},
                      std::vector<std::string> environment = {}) {
  switches.push_back("a.c");
  switches.push_back("s.txt");
  return E2e::Run_Tool(
      "diag_probe",
      {.Args = switches, .Env = environment, .Files = {{"a.c", Source}, {"s.txt", script}}});
}

// One row of a table: a run and its expected results. stdout_text comes last and has a default, so
// a row that expects nothing on standard output can end at the status.
struct script_case {
  const char* name;
  std::vector<std::string> switches;
  const char* script;
  const char* stderr_text;
  int status;
  const char* stdout_text = "";
};

// Starts a fresh run per row, so no error count carries over from one script to the next. A
// failing row is reported under its name and the rows after it still run.
void expect_cases(const std::vector<script_case>& cases) {
  for (const script_case& c : cases) {
    const E2e::Run_Result r = probe(c.script, c.switches);
    EXPECT_EQ(r.Stderr, c.stderr_text) << c.name;
    EXPECT_EQ(r.Stdout, c.stdout_text) << c.name;
    EXPECT_EQ(r.Status, c.status) << c.name;
  }
}

// The status follows the kinds: an error, a sorry or a permerror gives 1, while notes, warnings
// and pedwarns leave 0. Under -Werror a warning counts as an error, its suffix -Wmain turns into
// -Werror=main, and one closing line follows the last diagnostic.
TEST(DiagProbe, PrefixesAndKinds) {
  expect_cases({
      {"file, line and column",
       {},
       "error 2:9 \"%<x%> undeclared\"\n",
       "a.c:2:16: error: 'x' undeclared\n",
       1},
      {"column 0: the line alone", {}, "error 2:0 \"e\"\n", "a.c:2: error: e\n", 1},
      {"no location: the program name", {}, "error 0:0 \"e\"\n", "diag_probe: error: e\n", 1},
      {"byte columns from 0",
       {"-fdiagnostics-column-unit=byte", "-fdiagnostics-column-origin=0"},
       "error 2:9 \"e\"\n",
       "a.c:2:8: error: e\n",
       1},
      {"a warning with its option",
       {},
       "warning 1:5 -Wmain \"w\"\n",
       "a.c:1:5: warning: w [-Wmain]\n",
       0},
      {"notes and sorries",
       {},
       "note 1:1 \"n\"\nsorry 3:1 \"s\"\n",
       "a.c:1:1: note: n\na.c:3:1: sorry, unimplemented: s\n",
       1},
      {"a pedantic warning is a warning",
       {},
       "pedwarn 1:1 -Wpedantic \"p\"\n",
       "a.c:1:1: warning: p [-Wpedantic]\n",
       0},
      {"a permissive error is an error",
       {},
       "permerror 1:1 \"p\"\npermerror 1:2 -Wnarrow \"q\"\n",
       "a.c:1:1: error: p\na.c:1:2: error: q [-Wnarrow]\n",
       1},
      {"directives without arguments",
       {},
       "note 1:1 \"100%% %<q%> %'\"\n",
       "a.c:1:1: note: 100% 'q' '\n",
       0},
      {"escapes of a text", {}, "note 1:1 \"a\\\"b\\\\c\\td\"\n", "a.c:1:1: note: a\"b\\c\td\n", 0},
      {"comments, blank lines and groups",
       {},
       "# a comment\n\ngroup\nerror 1:1 \"e\"\nnote 2:2 \"n\"\nend\n",
       "a.c:1:1: error: e\na.c:2:9: note: n\n",
       1},
      {"warnings as errors",
       {"-Werror"},
       "warning 1:1 -Wmain \"w\"\nwarning 2:2 \"v\"\n",
       "a.c:1:1: error: w [-Werror=main]\na.c:2:9: error: v\n"
       "diag_probe: all warnings being treated as errors\n",
       1},
  });
}

// A coloured stretch opens with its colour code and an erase code, and closes with a reset and
// another erase code. The quote marks around a name stay outside its bold stretch, so the exact
// comparison notices a reset that is one character off.
TEST(DiagProbe, Colours) {
  expect_cases({
      {"error",
       {"-fdiagnostics-color=always"},
       "error 2:9 \"%<x%>\"\n",
       "\033[01m\033[Ka.c:2:16:\033[m\033[K \033[01;31m\033[Kerror: \033[m\033[K'\033[01m\033[Kx"
       "\033[m\033[K'\n",
       1},
      {"warning and note",
       {"-fdiagnostics-color=always"},
       "warning 1:1 \"w\"\nnote 1:1 \"n\"\n",
       "\033[01m\033[Ka.c:1:1:\033[m\033[K \033[01;35m\033[Kwarning: \033[m\033[Kw\n"
       "\033[01m\033[Ka.c:1:1:\033[m\033[K \033[01;36m\033[Knote: \033[m\033[Kn\n",
       0},
      {"auto without a terminal",
       {"-fdiagnostics-color=auto"},
       "error 1:1 \"e\"\n",
       "a.c:1:1: error: e\n",
       1},
  });
}

// The error limit acts when a further diagnostic arrives, not when it is reached. With
// -fmax-errors=2, error b is the second, the note after it is still printed, and error c gives way
// to the notice. -Wfatal-errors instead stops right after the first error.
TEST(DiagProbe, ExitPaths) {
  // An ice that follows an error or a sorry prints one line without column or backtrace, yet ends
  // with 4, not 1. Where both closing notices apply, the termination line comes before the one on
  // warnings.
  expect_cases({
      // Notes are exempt; a warning is not.
      {"the error limit",
       {"-fmax-errors=2"},
       "error 1:1 \"a\"\nwarning 1:2 \"w\"\nerror 2:1 \"b\"\nnote 1:1 \"n\"\nerror 3:1 \"c\"\n",
       "a.c:1:1: error: a\na.c:1:2: warning: w\na.c:2:8: error: b\na.c:1:1: note: n\n"
       "compilation terminated due to -fmax-errors=2.\n",
       1},
      {"the error limit stops a warning",
       {"-fmax-errors=1"},
       "error 1:1 \"a\"\nwarning 1:2 \"w\"\n",
       "a.c:1:1: error: a\ncompilation terminated due to -fmax-errors=1.\n",
       1},
      {"fatal errors",
       {"-Wfatal-errors"},
       "warning 1:1 \"w\"\nerror 2:2 \"a\"\nerror 3:1 \"b\"\n",
       "a.c:1:1: warning: w\na.c:2:9: error: a\ncompilation terminated due to -Wfatal-errors.\n",
       1},
      {"a warning made an error with fatal errors",
       {"-Wfatal-errors", "-Werror"},
       "warning 1:1 \"w\"\n",
       "a.c:1:1: error: w\ncompilation terminated due to -Wfatal-errors.\n"
       "diag_probe: all warnings being treated as errors\n",
       1},
      {"a fatal error",
       {},
       "fatal 1:1 \"f\"\nerror 2:2 \"never\"\n",
       "a.c:1:1: fatal error: f\ncompilation terminated.\n",
       1},
      {"an internal error after an error",
       {},
       "error 1:1 \"a\"\nice 2:2 \"b\"\n",
       "a.c:1:1: error: a\na.c:2: confused by earlier errors, bailing out\n",
       4},
      {"an internal error after a sorry",
       {},
       "sorry 1:1 \"a\"\nice 3:1 \"b\"\n",
       "a.c:1:1: sorry, unimplemented: a\na.c:3: confused by earlier errors, bailing out\n",
       4},
      {"warnings only", {}, "warning 1:1 \"w\"\n", "a.c:1:1: warning: w\n", 0},
      {"an empty script", {}, "", "", 0},
  });
}

// The frames of an internal-error backtrace and the closing notices.
const std::string Backtrace = "(0x[0-9a-f]+ [^\n]+\n\t[^\n]+:[0-9]+\n)+";
// This is regular-expression text, so literal dots and parentheses are escaped.
const std::string Bug_Notices =
    "Please submit a full bug report, with preprocessed source \\(by using -freport-bug\\)\\.\n"
    "Please include the complete backtrace with any bug report\\.\n"
    "See <file:///usr/share/doc/zql-14/bugs\\.html> for instructions\\.\n";

// Addresses, function names and line numbers in a backtrace vary from build to build, so standard
// error is matched against a pattern here instead of compared as text.
TEST(DiagProbe, InternalErrors) {
  const struct {
    const char* name;
    const char* script;
    std::string pattern;
  } cases[] = {
      {"an internal error", "warning 1:1 \"w\"\nice 2:9 \"boom\"\nerror 3:1 \"never\"\n",
       "a\\.c:1:1: warning: w\na\\.c:2:16: internal compiler error: boom\n" + Backtrace +
           Bug_Notices},
      // A note reported while a warning is formatted.
      {"re-entry", "warning 1:1 \"a %E b\"\n",
       "\ninternal compiler error: error reporting routines re-entered\\.\n" + Backtrace +
           Bug_Notices},
      // A failed check while a warning is formatted: an internal error from
      // inside a report.
      {"a failed check inside a report", "warning 1:1 \"a %I b\"\n",
       "\nin probe_decoder, at [^\n]*diag_probe\\.cc:[0-9]+\n" + Backtrace + Bug_Notices},
  };
  // regex_match has to cover the whole output. That is how the first case shows that the error
  // after the ice is not reported: its line fits nowhere in the pattern.
  for (const auto& c : cases) {
    const E2e::Run_Result r = probe(c.script);
    EXPECT_TRUE(std::regex_match(r.Stderr, std::regex(c.pattern))) << c.name << "\n" << r.Stderr;
    EXPECT_EQ(r.Status, 4) << c.name;
    EXPECT_EQ(r.Stdout, "") << c.name;
  }
  // With debugging information the backtrace starts outside the engine,
  // in the probe, whose frames have their files and lines.  Without it the
  // engine's own frames cannot be told apart and come first; the probe's
  // follow, named from the symbol table, with no file and line.
  const E2e::Run_Result r = probe("ice 1:1 \"boom\"\n");
  const std::regex start =
      trace_probe_tests::Has_Debug_Info(E2e::Stage_Program("diag_probe"))
          ? std::regex("boom\n0x[0-9a-f]+ [^\n]+\n\t[^\n]*diag_probe\\.cc:[0-9]+\n")
          : std::regex(
                "boom\n(0x[0-9a-f]+ [^\n]+\n\t\\?\\?\\?:0\n)*"
                "0x[0-9a-f]+ diag_probe::run\\(int, char\\*\\*\\)\n\t\\?\\?\\?:0\n");
  EXPECT_TRUE(std::regex_search(r.Stderr, start)) << r.Stderr;
}

// Fix-its are written before the diagnostic they belong to, so the shared script gives one to the
// error and two to the warning.
TEST(DiagProbe, FixIts) {
  // Script ranges include their last column, while printed ones end just past it: 2:9-2:9 prints
  // as 2:9-2:10. Removing 1:5-1:8, the word main, and inserting at 1:9 print together as 1:5-1:9.
  const char* const script =
      "fixit replace 2:9-2:9 \"y\"\n"
      "error 2:9 \"%<x%> undeclared; did you mean %<y%>?\"\n"
      "fixit remove 1:5-1:8\n"
      "fixit insert 1:9 \"start\"\n"
      "warning 1:5 \"rename\"\n";
  // Diagnostics go to standard error, the diff and then the edited text to standard output. The
  // escaped row decodes to a tab, a quote, a backslash and a line break, which the parseable form
  // escapes again to keep the fix-it on one line.
  expect_cases({
      {"parseable, in bytes",
       {"-fdiagnostics-parseable-fixits"},
       script,
       "a.c:2:16: error: 'x' undeclared; did you mean 'y'?\n"
       "fix-it:\"a.c\":{2:9-2:10}:\"y\"\n"
       "a.c:1:5: warning: rename\n"
       // The removal and the insertion after it make one replacement.
       "fix-it:\"a.c\":{1:5-1:9}:\"start\"\n",
       1},
      {"escaped texts",
       {"-fdiagnostics-parseable-fixits"},
       "fixit insert 3:1 \"\\t\\\"\\\\\\n\"\nnote 3:1 \"n\"\n",
       "a.c:3:1: note: n\nfix-it:\"a.c\":{3:1-3:1}:\"\\t\\\"\\\\\\n\"\n",
       0},
      {"the diff and the edited text",
       {"--diff", "--edited"},
       script,
       "a.c:2:16: error: 'x' undeclared; did you mean 'y'?\na.c:1:5: warning: rename\n",
       1,
       "--- a.c\n+++ a.c\n@@ -1,3 +1,3 @@\n-int main() {\n-\treturn x;\n+int start() {\n"
       "+\treturn y;\n }\nint start() {\n\treturn y;\n}\n"},
      {"no fix-its, no diff", {"--diff"}, "error 1:1 \"e\"\n", "a.c:1:1: error: e\n", 1},
  });
  // Display columns through the environment.
  const E2e::Run_Result r = probe("fixit replace 2:9-2:9 \"y\"\nerror 2:9 \"e\"\n", {},
                                  {"ZQL_EXTRA_DIAGNOSTIC_OUTPUT=fixits-v2"});
  // Byte column 9 is printed as 16 and the end as 17, where the parseable switch above gives 9 and
  // 10.
  EXPECT_EQ(r.Stderr, "a.c:2:16: error: e\nfix-it:\"a.c\":{2:16-2:17}:\"y\"\n");
}

// Events are written before their diagnostic and printed after it, as notes numbered from 1. The
// CWE suffix precedes that of the option.
TEST(DiagProbe, EventPathsCweAndQuoting) {
  // The error at 0:0 takes its location from the range before it, so byte column 2 gives 2:9. The
  // quoted line has one margin blank and eight for the tab, which puts the caret nine blanks in,
  // and ^~~~~~ spans the six letters of return.
  expect_cases({
      {"an event path and CWE identifiers",
       {},
       "event 1:5 0 \"entry to %<main%>\"\nevent 2:9 1 \"use of x\"\n"
       "warning 2:9 -Wuninit cwe=457 \"use of uninitialized %<x%>\"\nerror 1:1 cwe=1 \"e\"\n",
       "a.c:2:16: warning: use of uninitialized 'x' [CWE-457] [-Wuninit]\n"
       "a.c:1:5: note: (1) entry to 'main'\n"
       "a.c:2:16: note: (2) use of x\n"
       "a.c:1:1: error: e [CWE-1]\n",
       1},
      {"the CWE suffix in colour, linked",
       {"-fdiagnostics-color=always", "-fdiagnostics-urls=always"},
       "error 1:1 cwe=2 \"e\"\n",
       "\033[01m\033[Ka.c:1:1:\033[m\033[K \033[01;31m\033[Kerror: \033[m\033[Ke [\033[01;31m\033[K"
       "\033]8;;https://cwe.mitre.org/data/definitions/2.html\aCWE-2\033]8;;\a\033[m\033[K]\n",
       1},
      {"the source quoted",
       {"-fdiagnostics-show-caret"},
       "range 2:2-2:7 \"keyword\"\nerror 0:0 \"e\"\n",
       // The tab is shown as blanks.
       "a.c:2:9: error: e\n         return x;\n         ^~~~~~\n         |\n         keyword\n",
       1},
      {"with line numbers",
       {"-fdiagnostics-show-caret", "-fdiagnostics-show-line-numbers"},
       "error 1:5 \"e\"\n",
       "a.c:1:5: error: e\n1 | int main() {\n  |     ^\n",
       1},
  });
}

// The error limit finishes the engine first, so that a machine-readable
// document is written; the notice is not (standard error carries only the
// document).
TEST(DiagProbe, TheErrorLimitWritesTheDocument) {
  // The second error is there to run into the limit of 1, which the first has used up.
  const E2e::Run_Result r =
      probe("error 1:1 \"a\"\nerror 2:1 \"b\"\n", {"-fdiagnostics-format=json", "-fmax-errors=1"});
  // Searching backwards from position 0 tests for a prefix, so the rest of the document is left
  // open.
  EXPECT_EQ(r.Stderr.rfind("[{\"kind\": \"error\", \"message\": \"a\"", 0), 0u) << r.Stderr;
  EXPECT_EQ(r.Stderr.find("\"b\""), std::string::npos) << r.Stderr;
  EXPECT_EQ(r.Stderr.find("compilation terminated"), std::string::npos) << r.Stderr;
  EXPECT_EQ(r.Status, 1);
}

// Bad switches, bad scripts and unreadable files end with 2, apart from the 1 of reported errors
// and the 4 of internal ones.
TEST(DiagProbe, UsageErrors) {
  const struct {
    std::vector<std::string> switches;
    const char* script;
    const char* message;
  } cases[] = {
      {{"-fno-such"}, "", "diag_probe: unknown switch \"-fno-such\"\n"},
      {{"-fdiagnostics-color=sometimes"}, "", "diag_probe: bad colour mode \"sometimes\"\n"},
      {{"-fmax-errors=x"}, "", "diag_probe: bad error limit \"x\"\n"},
      {{"-fdiagnostics-format=xml"}, "", "diag_probe: bad output format \"xml\"\n"},
      {{}, "oops 1:1 \"t\"\n", "diag_probe: s.txt:1: unknown item \"oops\"\n"},
      {{}, "\nerror 1 \"t\"\n", "diag_probe: s.txt:2: \"1\" is not a position L:C\n"},
      {{}, "error 1:1 t\n", "diag_probe: s.txt:1: a double-quoted text is expected\n"},
      {{}, "error 1:1 \"t\n", "diag_probe: s.txt:1: the text has no closing double quote\n"},
      {{}, "error 1:1 \"\\q\"\n", "diag_probe: s.txt:1: unknown escape \"\\q\" in a text\n"},
      {{},
       "error 1:1 \"%s\"\n",
       "diag_probe: s.txt:1: the directive \"%s\" takes an argument or is unknown\n"},
      {{}, "error 1:1 \"t\" more\n", "diag_probe: s.txt:1: unexpected text \"more\"\n"},
      {{}, "error 1:1 cwe=0 \"t\"\n", "diag_probe: s.txt:1: \"cwe=0\" needs a positive number\n"},
      {{}, "range 1:1 \"t\"\n", "diag_probe: s.txt:1: \"1:1\" is not a range L:C-L:C\n"},
      {{},
       "fixit move 1:1\n",
       "diag_probe: s.txt:1: \"fixit\" is followed by insert, replace or remove\n"},
      {{}, "end\n", "diag_probe: s.txt:1: \"end\" without \"group\"\n"},
      {{}, "group\n", "diag_probe: s.txt:1: a group is not ended\n"},
      {{},
       "range 1:1-1:2\n",
       "diag_probe: s.txt:1: ranges, fix-its or events after the last diagnostic\n"},
      {{}, "event 1:1 x \"t\"\n", "diag_probe: s.txt:1: \"x\" is not a depth\n"},
      {{},
       "\nfixit insert 2:99999 \"t\"\n",
       "diag_probe: s.txt:2: the position 2:99999 is beyond the line maps of the file\n"},
      {{},
       "error 999999999:1 \"t\"\n",
       "diag_probe: s.txt:1: the position 999999999:1 is beyond the line maps of the file\n"},
  };
  // The rows have no name, so the expected message labels a failure.
  for (const auto& c : cases) {
    const E2e::Run_Result r = probe(c.script, c.switches);
    EXPECT_EQ(r.Stderr, c.message);
    EXPECT_EQ(r.Status, 2) << c.message;
  }
  // These runs bypass probe, which would append both file names and supply the files.
  E2e::Run_Result r = E2e::Run_Tool("diag_probe", {.Args = {"missing.c", "s.txt"}});
  EXPECT_EQ(r.Stderr, "diag_probe: cannot read \"missing.c\"\n");
  EXPECT_EQ(r.Status, 2);
  r = E2e::Run_Tool("diag_probe", {.Args = {"only-one"}});
  EXPECT_EQ(r.Stderr.rfind("diag_probe: usage: diag_probe [", 0), 0u) << r.Stderr;
  EXPECT_EQ(r.Status, 2);
}

}  // namespace
