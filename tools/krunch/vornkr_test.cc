/*
 * Checks the program at two levels. The first two tests call the parsing and splitting functions
 * directly with tables of inputs; the others run the tool through the E2e harness and compare its
 * output and exit status. Cases whose result depends on the crunching rules stand in a test of
 * their own, apart from those that print the name whole.
 */
#include "tools/krunch/vornkr.h"

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

const std::string Usage = "Usage: vornkr  filename[.extension]  [krunch-count]\n";
const std::string Illegal = "Illegal argument for krunch-count\n";
const std::string Version_Text =
    "VORNKR 14.2.0\n"
    "Copyright (C) 1992-2024, The Vorn Developers\n"
    "This is free software; see the source for copying conditions.\n"
    "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
    "\n";
// Built from Usage, so the help text follows a change of the usage line.
const std::string Help_Text = Usage + "\nReport bugs to bugs@vorn.example.org\n";

// Covers blanks between digits, no digits and zero as no limit, and the values around the largest
// 32-bit one. A tab is not a blank here, so it makes the count illegal.
TEST(VornkrTest, KrunchCount) {
  struct Case {
    std::string_view Text;
    bool Legal;
    int32_t Limit;
  };
  const Case cases[] = {
      {"8", true, 8},
      {" 1 2 ", true, 12},
      {"", true, Vornkr::No_Limit},
      {"   ", true, Vornkr::No_Limit},
      {"0", true, Vornkr::No_Limit},
      {"000", true, Vornkr::No_Limit},
      {"2147483647", true, 2'147'483'647},
      {"2147483646", true, 2'147'483'646},
      {"2147483648", false, 0},
      {"21474836470", false, 0},
      {"99999999999999999999999999", false, 0},
      {"12a", false, 0},
      {"-3", false, 0},
      {"+3", false, 0},
      {"1\t2", false, 0},
  };
  for (const Case& c : cases) {
    // No legal case expects -7, so finding it again after a refusal proves that limit was left
    // untouched.
    int32_t limit = -7;
    EXPECT_EQ(Vornkr::Read_Krunch_Count(c.Text, limit), c.Legal) << '"' << c.Text << '"';
    EXPECT_EQ(limit, c.Legal ? c.Limit : -7) << '"' << c.Text << '"';
  }
}

// Only the last dot splits: "A..B." gives the extension "." and the name "A..B", which becomes
// "a--b". The extension keeps its case, Latin-1 capitals included.
TEST(VornkrTest, SplitAndNormalise) {
  struct Case {
    std::string_view Argument, Name, Extension;
  };
  const Case cases[] = {
      {"Ada.Text_IO.ADS", "ada-text_io", ".ADS"},
      {"Ada.Text_IO", "ada", ".Text_IO"},
      {"hello_world", "hello_world", ""},
      {".adb", "", ".adb"},
      {"", "", ""},
      {"A..B.", "a--b", "."},
      // Latin-1 capitals fold; the multiplication sign and sharp s do not.
      {"\xC0\xD6\xD7\xD8\xDE\xDF.\xC0", "\xE0\xF6\xD7\xF8\xFE\xDF", ".\xC0"},
  };
  for (const Case& c : cases) {
    Vornkr::Split_Name s = Vornkr::Split_And_Normalise(c.Argument);
    EXPECT_EQ(s.Name, c.Name) << c.Argument;
    EXPECT_EQ(s.Extension, c.Extension) << c.Argument;
  }
  // Vornkr() turns this -1 into Default_Limit, on which the default-limit cases below rely.
  EXPECT_EQ(Vornkr::Host_Maximum_File_Name_Length(), -1);
}

// The names printed here have no limit or nothing to shorten, so the results do not depend on how
// names are crunched. The switches win wherever they stand, and --version wins over an earlier
// --help.
TEST(VornkrTest, CommandLines) {
  E2e::Expect_Cases(
      "vornkr",
      {
          {.Name = "no argument", .Stdout = Usage, .Status = 1},
          {.Name = "three arguments",
           .Args = {"ada.text_io", "8", "x"},
           .Stdout = Usage,
           .Status = 1},
          {.Name = "help", .Args = {"--help"}, .Stdout = Help_Text},
          {.Name = "help after a name", .Args = {"ada.text_io", "--help"}, .Stdout = Help_Text},
          {.Name = "help among too many", .Args = {"a", "b", "c", "--help"}, .Stdout = Help_Text},
          {.Name = "version", .Args = {"--version"}, .Stdout = Version_Text},
          {.Name = "version wins over help",
           .Args = {"--help", "x", "--version"},
           .Stdout = Version_Text},
          {.Name = "count of 0",
           .Args = {"my_very_long_package_name", "0"},
           .Stdout = "my_very_long_package_name\n"},
          {.Name = "empty count",
           .Args = {"my_very_long_package_name", ""},
           .Stdout = "my_very_long_package_name\n"},
          {.Name = "blank count",
           .Args = {"my_very_long_package_name", "   "},
           .Stdout = "my_very_long_package_name\n"},
          {.Name = "largest count",
           .Args = {"my_very_long_package_name", "2147483647"},
           .Stdout = "my_very_long_package_name\n"},
          {.Name = "extension only", .Args = {".adb"}, .Stdout = ".adb\n"},
          {.Name = "empty name", .Args = {""}, .Stdout = "\n"},
          {.Name = "letters in the count",
           .Args = {"ada.text_io", "12a"},
           .Stdout = Illegal,
           .Status = 1},
          {.Name = "negative count", .Args = {"ada.text_io", "-3"}, .Stdout = Illegal, .Status = 1},
          {.Name = "count beyond 32 bits",
           .Args = {"ada.text_io", "2147483648"},
           .Stdout = Illegal,
           .Status = 1},
          {.Name = "very long count",
           .Args = {"ada.text_io", "99999999999999999999999"},
           .Stdout = Illegal,
           .Status = 1},
      });
}

// The results that depend on the crunching rules themselves.
TEST(VornkrTest, CrunchedNames) {
  // The limit covers the name alone: hello_world.adb gives hellworl, 8 letters, plus its
  // extension. The count " 1 2 " reads as 12, and myvelopacnam has 12 letters. For a.b.c the part
  // before the last dot becomes a-b and is crunched to a~b. --VERSION matches no switch, so it is
  // treated as a name.
  E2e::Expect_Cases(
      "vornkr",
      {
          {.Name = "the switches are whole and case-sensitive",
           .Args = {"--VERSION"},
           .Stdout = "version\n"},
          {.Name = "default limit", .Args = {"my_very_long_package_name"}, .Stdout = "mvlopana\n"},
          {.Name = "default limit, extension kept",
           .Args = {"hello_world.adb"},
           .Stdout = "hellworl.adb\n"},
          {.Name = "unit name and upper-case extension",
           .Args = {"Ada.Text_IO.ADS"},
           .Stdout = "a-textio.ADS\n"},
          {.Name = "predefined names keep 8 whatever the count",
           .Args = {"ada.text_io.ads", "0"},
           .Stdout = "a-textio.ads\n"},
          {.Name = "the last dot starts the extension",
           .Args = {"ada.text_io"},
           .Stdout = "ada.text_io\n"},
          {.Name = "blanks inside the count",
           .Args = {"my_very_long_package_name", " 1 2 "},
           .Stdout = "myvelopacnam\n"},
          {.Name = "user unit that looks predefined", .Args = {"a.b.c"}, .Stdout = "a~b.c\n"},
      });
}

// Writes to /dev/full fail as on a disk with no space left. A result, a version text and a usage
// text must each report that on standard error with status 2, in place of the usual 0 or 1.
TEST(VornkrTest, FullStandardOutput) {
  E2e::Expect_Cases("vornkr", {
                                  {.Name = "result",
                                   .Args = {"ada.text_io"},
                                   .Stderr = "fatal error: disk full\n",
                                   .Status = 2,
                                   .Stdout_File = "/dev/full"},
                                  {.Name = "version",
                                   .Args = {"--version"},
                                   .Stderr = "fatal error: disk full\n",
                                   .Status = 2,
                                   .Stdout_File = "/dev/full"},
                                  {.Name = "usage",
                                   .Stderr = "fatal error: disk full\n",
                                   .Status = 2,
                                   .Stdout_File = "/dev/full"},
                              });
}

// Runs the tool under a longer name with a target in it and expects the same result; the count 0
// means no limit, so the whole name comes back.
TEST(VornkrTest, StagedUnderTheTargetName) {
  E2e::Run_Result r =
      E2e::Run_Tool("mipsel-linux-qob-vornkr-14", {.Args = {"my_very_long_package_name", "0"}});
  EXPECT_EQ(r.Stdout, "my_very_long_package_name\n");
  EXPECT_EQ(r.Status, 0);
}

}  // namespace
