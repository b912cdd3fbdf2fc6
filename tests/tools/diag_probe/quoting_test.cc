// The source quoted under the staged diag_probe's diagnostics: carets,
// ranges, captions, line numbers with gap lines, start-of-span lines,
// fix-its and colours, with the exact standard error and status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

// Runs diag_probe with source quoting switched on and compares the whole quoted layout. Each test
// writes ranges and fix-its ahead of the diagnostic they belong to, and quoted passes the script
// on with the one shared source. Its words lie far enough apart to put marks on one line or on
// distant ones.
const char* const Source = "int main() {\n  return foo + bar;\n}\n\n\nint other;\n";

E2e::Run_Result quoted(const std::string& script, std::vector<std::string> switches) {
  // Quoting is switched on here for all tests, ahead of their own switches.
  switches.insert(switches.begin(), "-fdiagnostics-show-caret");
  switches.push_back("a.c");
  switches.push_back("s.txt");
  return E2e::Run_Tool("diag_probe",
                       {.Args = switches, .Files = {{"a.c", Source}, {"s.txt", script}}});
}

TEST(DiagProbeQuoting, CaretsRangesAndFixits) {
  const char* const script =
      "range 2:10-2:12\n"
      "range 2:16-2:18\n"
      "fixit replace 2:16-2:18 \"baz\"\n"
      "error 2:10 \"cannot add these\"\n"
      "fixit insert 1:1 \"#include <x>\\n\"\n"
      "warning 6:5 \"unused %<other%>\"\n";
  const E2e::Run_Result r = quoted(script, {});
  EXPECT_EQ(r.Stderr,
            "a.c:2:10: error: cannot add these\n"
            "   return foo + bar;\n"
            "          ^~~   ~~~\n"
            "                baz\n"
            "a.c:6:5: warning: unused 'other'\n"
            "a.c:1:1:\n"
            "+#include <x>\n"
            " int main() {\n"
            "a.c:6:5:\n"
            " int other;\n"
            "     ^\n");
  EXPECT_EQ(r.Status, 1);
}

TEST(DiagProbeQuoting, LineNumbersGapsAndColours) {
  const char* const script =
      "range 2:10-2:12\n"
      "range 6:5-6:9\n"
      "error 2:10 \"far apart\"\n";
  const E2e::Run_Result r = quoted(script, {"-fdiagnostics-show-line-numbers"});
  EXPECT_EQ(r.Stderr,
            "a.c:2:10: error: far apart\n"
            "  2 |   return foo + bar;\n"
            "    |          ^~~\n"
            "....\n"
            "  6 | int other;\n"
            "    |     ~~~~~ \n");
  const E2e::Run_Result coloured = quoted("range 2:10-2:12\nrange 2:16-2:18\nerror 2:10 \"two\"\n",
                                          {"-fdiagnostics-color=always"});
  // The range with the caret takes the colour of the error, the other one green.
  EXPECT_EQ(coloured.Stderr,
            "\033[01m\033[Ka.c:2:10:\033[m\033[K \033[01;31m\033[Kerror: \033[m\033[Ktwo\n"
            "   return foo + bar;\n"
            "          \033[01;31m\033[K^~~\033[m\033[K"
            "   \033[32m\033[K~~~\033[m\033[K\n");
  EXPECT_EQ(coloured.Status, 1);
}

}  // namespace
