/*
 * Checks the switch helpers that the tools have in common: recognising switches, scanning their
 * numbers, rejecting bad ones and printing the version and usage texts. Pure functions are called
 * directly. Printed text is collected by Text_Of through an output hook and cut up by Lines_Of,
 * while calls that end the program run through Run_As_Tool in the child process of a death test.
 * Both runners write the program's own name into the same static storage and then initialise the
 * name table and the output afresh, because the messages depend on that name.
 */
#include "toolkit/switch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/namet.h"
#include "core/osint_files.h"
#include "core/output.h"
#include "core/program.h"

namespace {

// The hook is a plain function without state of its own, so the pieces gather in this global, in
// the order they arrive.
std::string Captured;
void Capture(std::string_view piece) { Captured.append(piece); }

// Static, because Program::Argument_Vector still points here after a helper has returned. A name
// longer than 63 characters would be cut to fit, and the null pointer ends the vector as it does
// for main.
char Argv0_Storage[64];
char* Argv[2] = {Argv0_Storage, nullptr};

// Runs the services as a program called `program_name` and returns what
// they wrote.
template <typename F>
std::string Text_Of(F write, const char* program_name = "/usr/bin/vorn") {
  std::snprintf(Argv0_Storage, sizeof Argv0_Storage, "%s", program_name);
  Program::Argument_Count = 1;
  Program::Argument_Vector = Argv;
  Namet::Initialize();
  Output::Initialize();
  // Emptied before the hook is set, so that the result holds just what this call of write
  // produced.
  Captured.clear();
  Output::Set_Output_Hook(Capture);
  write();
  // Text still in the buffer has to reach the hook before the output is initialised again, or the
  // end of the result would be missing.
  Output::Flush_Buffer();
  Output::Initialize();
  return Captured;
}

// Empty lines are kept, and text after the last newline is dropped: "a\n\nb" gives "a" and "". An
// index into the result is therefore the zero-based line number of the printed text.
std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  return lines;
}

// The death tests run the failing call in a child, with a known own name.
template <typename F>
void Run_As_Tool(F f) {
  // Mixed case on purpose: the expected messages begin with "vorntool", which shows that the
  // directory is removed and the name lower-cased. No hook is set, since EXPECT_EXIT reads the
  // child's standard error.
  std::snprintf(Argv0_Storage, sizeof Argv0_Storage, "%s", "/opt/bin/VornTool");
  Program::Argument_Count = 1;
  Program::Argument_Vector = Argv;
  Namet::Initialize();
  Output::Initialize();
  f();
}

TEST(SwitchTests, OneSwitch) {
  EXPECT_TRUE(Switch::Starts_Like_Switch("-x"));
  EXPECT_FALSE(Switch::Starts_Like_Switch("-"));
  EXPECT_FALSE(Switch::Starts_Like_Switch("xy"));

  // The result is the zero-based index of the last character, hence -1 for an empty text. One NUL
  // at the end is not counted, so four characters "-ab\0" give 2 just as "-ab" does.
  EXPECT_EQ(Switch::Switch_End_Index(""), -1);
  EXPECT_EQ(Switch::Switch_End_Index("-ab"), 2);
  // The explicit length keeps the NUL, which a view made from a plain literal would stop at.
  EXPECT_EQ(Switch::Switch_End_Index(std::string_view("-ab\0", 4)), 2);

  // "-xRTS" is accepted next to "--RTS=x": RTS is looked for from the third character on, and the
  // second one may differ. Case matters, as "--rts=x" below is refused.
  for (std::string_view s : {"-I", "-I-", "-Ifoo", "-vorn", "-vornwa", "--RTS=x", "-xRTS"}) {
    EXPECT_TRUE(Switch::Is_Switch_For_Front_End(s)) << s;
  }
  for (std::string_view s : {"-vor", "-O2", "--rts=x", "I", "vornwa", ""}) {
    EXPECT_FALSE(Switch::Is_Switch_For_Front_End(s)) << s;
  }

  using namespace std::string_view_literals;
  // The whole text must match, apart from one NUL at the end; "--param=x" and a text with two NULs
  // are refused below. The sv suffix makes these NULs part of the length.
  for (std::string_view s :
       {"--param"sv, "-dumpdir"sv, "-dumpbase"sv, "-dumpbase-ext"sv, "-dumpbase\0"sv}) {
    EXPECT_TRUE(Switch::Is_Driver_Internal_Switch(s)) << s;
  }
  for (std::string_view s : {"--param=x"sv, "-dumpbas"sv, "-"sv, "-dumpdir\0\0"sv}) {
    EXPECT_FALSE(Switch::Is_Driver_Internal_Switch(s)) << s;
  }
}

// Ptr enters at the character after the switch letter and leaves just behind the last digit. For
// "j=12" it starts at the "=" (1), skips that one sign, reads 12 and ends at 4, one past the text.
// A second "=" ends the number, as in "j=5=6", and 999999 is the largest value accepted.
TEST(SwitchTests, ScanNumbers) {
  struct Case {
    std::string_view S;
    int32_t Ptr;
    int32_t Value;
    int32_t Next;
  };
  const Case cases[] = {
      {"j=12", 1, 12, 4}, {"j12x", 1, 12, 3}, {"m999999", 1, 999'999, 7},
      {"j0", 1, 0, 2},    {"j=5=6", 1, 5, 3}, {"k007", 1, 7, 4},
  };
  for (const Case& c : cases) {
    int32_t ptr = c.Ptr;
    // Max is the index of the last character that may be read, not a length.
    EXPECT_EQ(Switch::Scan_Natural(c.S, static_cast<int32_t>(c.S.size()) - 1, ptr, 'j'), c.Value)
        << c.S;
    EXPECT_EQ(ptr, c.Next) << c.S;
  }
  // Max bounds the scan even inside a longer text.
  int32_t ptr = 1;
  EXPECT_EQ(Switch::Scan_Natural("j1234", 2, ptr, 'j'), 12);
  EXPECT_EQ(ptr, 3);

  EXPECT_TRUE(Switch::Natural_Present("j=1", 2, 1));
  EXPECT_FALSE(Switch::Natural_Present("j=1", 1, 1));  // the digit is beyond Max
  EXPECT_FALSE(Switch::Natural_Present("j==", 2, 1));
  // Ptr already lies beyond Max, which has to give false and not a read past the end.
  EXPECT_FALSE(Switch::Natural_Present("j", 0, 1));
}

using SwitchDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others. Every case must end its
// child with exit code 4, and the anchored patterns cover the whole of standard error, so any
// extra output fails too.
TEST(SwitchDeathTest, NumberFailures) {
  // Scans from index 1 to the end of the text. If the scan came back normally, the child would not
  // exit and EXPECT_EXIT would report that as a failure.
  auto scan = [](std::string_view s, bool positive) {
    Run_As_Tool([&] {
      int32_t ptr = 1;
      int32_t max = static_cast<int32_t>(s.size()) - 1;
      if (positive) {
        Switch::Scan_Positive(s, max, ptr, 'j');
      } else {
        Switch::Scan_Natural(s, max, ptr, 'j');
      }
    });
  };
  const auto fatal = ::testing::ExitedWithCode(4);
  EXPECT_EXIT(scan("j==", false), fatal, "^vorntool: missing numeric value for switch: j\n$")
      << "the name is the lower-cased own name";
  EXPECT_EXIT(scan("j", false), fatal, "^vorntool: missing numeric value for switch: j\n$");
  EXPECT_EXIT(scan("j1000000", false), fatal,
              "^vorntool: numeric value out of range for switch: j\n$");
  // Thirty digits stop at the seventh, long before any overflow.
  EXPECT_EXIT(scan("j123456789012345678901234567890", false), fatal,
              "^vorntool: numeric value out of range for switch: j\n$");
  // Zero is a good natural number, as ScanNumbers shows, but not a positive one; it gets the out
  // of range message and not the missing value one.
  EXPECT_EXIT(scan("j0", true), fatal, "^vorntool: numeric value out of range for switch: j\n$");
  EXPECT_EXIT(Run_As_Tool([] { Switch::Reject_Switch("-zap"); }), fatal,
              "^vorntool: invalid switch: -zap\n$");
  EXPECT_EXIT(Run_As_Tool([] { Switch::Reject_Switch_Character('Q'); }), fatal,
              "^vorntool: invalid switch: Q\n$");
}

TEST(SwitchTests, VersionBannerAndHelpLines) {
  // The first year comes from the caller, the last one from the banner itself.
  EXPECT_EQ(Text_Of([] { Switch::Show_Version("VORNKR", "1992", "14.2.0"); }),
            "VORNKR 14.2.0\nCopyright (C) 1992-2024, The Vorn Developers\n");
  std::string lead_in = "Copyright (C) ";
  EXPECT_EQ(lead_in.size(), 14u);
  EXPECT_EQ(Text_Of(Switch::Show_Version_Help_Lines),
            "  --version   Display version and exit\n"
            "  --help      Display usage and exit\n"
            "\n");
}

// The indent, the dash, the prefix and the name are filled up to 12 columns: "  -vornA" has 8, so
// 4 blanks follow. A name that is already wider, such as the 13 columns of "  -vornabcdef", gets
// no blank at all.
TEST(SwitchTests, SwitchNamesReachTheirColumn) {
  EXPECT_EQ(Text_Of([] { Switch::Put_Switch_Name("A", "vorn"); }), "  -vornA    ");
  EXPECT_EQ(Text_Of([] { Switch::Put_Switch_Name("2012", "vorn"); }), "  -vorn2012 ");
  EXPECT_EQ(Text_Of([] { Switch::Put_Switch_Name("abcdef", "vorn"); }), "  -vornabcdef");
  EXPECT_EQ(Text_Of([] { Switch::Put_Switch_Name("xy", ""); }), "  -xy       ");
}

// The head depends on how the program name ends, so a cross tool with a target prefix still counts
// as the build tool. Its head takes three lines and the other one four, which is why "-g" is found
// at index 3 here and at index 4 below.
TEST(SwitchTests, CompilerUsageHeadDependsOnTheProgramName) {
  auto build_tool =
      Lines_Of(Text_Of(Switch::Show_Compiler_Usage, "/x/bin/x86_64-linux-qob-vornmake"));
  ASSERT_GE(build_tool.size(), 4u);
  EXPECT_EQ(build_tool[0], "");
  EXPECT_EQ(build_tool[1], "Compiler switches (passed to the compiler by vornmake):");
  EXPECT_EQ(build_tool[2], "");
  EXPECT_EQ(build_tool[3], "  -g            Generate debugging information");

  // The name wholly in capitals is recognised as well, yet the text still says "vornmake".
  auto upper = Lines_Of(Text_Of(Switch::Show_Compiler_Usage, "VORNMAKE"));
  EXPECT_EQ(upper[1], "Compiler switches (passed to the compiler by vornmake):");

  // "VornMake" belongs to this group: in mixed case the name is not taken for the build tool, and
  // the general head is printed with the name in lower case.
  for (const char* name : {"/usr/bin/Vorn", "VornMake", "vornmak"}) {
    auto driver = Lines_Of(Text_Of(Switch::Show_Compiler_Usage, name));
    std::string lower(Osint::Without_Directory_Text(name));
    // The cast matters because tolower is undefined for a negative char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_GE(driver.size(), 5u);
    EXPECT_EQ(driver[0], "Usage: " + lower + " switches sfile") << name;
    EXPECT_EQ(driver[1], "");
    EXPECT_EQ(driver[2], "  sfile     Source file name");
    EXPECT_EQ(driver[3], "");
    EXPECT_EQ(driver[4], "  -g            Generate debugging information");
  }
}

TEST(SwitchTests, CompilerUsageLines) {
  auto lines = Lines_Of(Text_Of(Switch::Show_Compiler_Usage));
  // Head (4 lines), 4 plain switches, a blank line, 83 switches and the
  // parameter lines of Vxx (24), wxx (114) and yxx (35).
  EXPECT_EQ(lines.size(), 4u + 4 + 1 + 83 + 24 + 114 + 35);

  EXPECT_EQ(lines[4].substr(0, 16), "  -g            ");
  EXPECT_EQ(lines[5], "  -Idir         Specify source files search path");
  EXPECT_EQ(lines[6], "  -I-           Do not look for sources in current directory");
  EXPECT_EQ(lines[7], "  -O[0123]      Control the optimization level");
  EXPECT_EQ(lines[8], "");
  // Names of "-vorn" switches fill 12 columns, so the description begins exactly at index 12,
  // while the plain switches above use 16.
  EXPECT_EQ(lines[9].substr(0, 12), "  -vorna    ");
  EXPECT_NE(lines[9][12], ' ');

  const char* quoted[] = {
      "  -vornA    Avoid processing vorn.adc, if present file will be ignored",
      "  -vornc    Check syntax and semantics only (no code generation)",
      "  -vornC    Generate Quillmap intermediate format (no code generation)",
      "  -vornd?   Compiler debug option ? ([.]a-z,A-Z,0-9), see debug",
      "  -vornec=? Specify configuration pragmas file, e.g. -vornec=/x/f.adc",
      "  -vorneInn Index in multi-unit source, e.g. -vorneI2",
      "  -vornem=? Specify mapping file, e.g. -vornem=mapping",
      "  -vornh    Output this usage (help) information",
      "  -vorni?   Identifier char set (?=1/2/3/4/5/8/9/p/f/n/w)",
      "  -vornk    Limit file names to nn characters (k = krunch)",
      "  -vornmnn  Limit number of detected errors/warnings to nn (1-999999)",
      "  -vorno?   Enable overflow checks in STRICT/MINIMIZED/ELIMINATED (1/2/3) mode ",
      "  -vornR?   List rep info (?=0/1/2/3/4/e/m for none/types/all/sym/cg/ext/mech)",
      "  -vornVxx  Enable selected validity checking mode, xx = list of parameters:",
      "        n    turn off all validity checks (including RM)",
      "  -vornwxx  Enable selected warning modes, xx = list of parameters:",
      "        *    indicates default setting",
      "        +    indicates warning flag included in -vornwa",
      "        .a*+ turn on warnings for failing assertion",
      "        n*   normal warning mode (cancels -vornws/-vornwe)",
      "  -vornW?   Wide character encoding method (?=h/u/s/e/8/b)",
      "  -vorny    Enable default style checks (same as -vorny3abcefhiklmnprst)",
      "  -vornyxx  Enable selected style checks xx = list of parameters:",
      "        1-9  check indentation",
      "        Lnn  check max nest level < nn ",
      "        m    check line length <= 79 characters",
      "  -vorn2012 Ada 2012 mode (default)",
      "  -vorn2022 Ada 2022 mode",
      "  -vorn-p   Cancel effect of previous -vornp switch",
  };
  // The search goes on behind the last line found, so the quoted lines must occur in this order.
  // After a miss the position stays where it was, and one absent line does not make all later ones
  // fail.
  size_t at = 0;
  for (const char* q : quoted) {
    size_t found = at;
    while (found < lines.size() && lines[found] != q) ++found;
    EXPECT_LT(found, lines.size()) << "missing or out of order: \"" << q << '"';
    if (found < lines.size()) at = found + 1;
  }
  EXPECT_EQ(lines.back(), "  -vorn-p   Cancel effect of previous -vornp switch");

  for (const std::string& line : lines) {
    // This name takes 11 columns by itself, which leaves a single blank before its description.
    if (line.rfind("  -vorneinn", 0) == 0) {
      EXPECT_EQ(line[11], ' ');
      EXPECT_NE(line[12], ' ');
    }
    // Parameter lines are indented by 8 and have 5 columns for the parameter, so their text has to
    // begin by index 13.
    if (line.rfind("        ", 0) == 0) {
      EXPECT_NE(line[13], ' ') << line;
    }
  }
}

// Pins chosen lines to their exact index, so a line added or lost in one block shows up as a shift
// in all blocks after it. From index 8 to 47, for example, there must be exactly 40 lines.
TEST(SwitchTests, BuildUsage) {
  auto lines = Lines_Of(Text_Of(Switch::Show_Build_Usage, "/opt/bin/mipsel-linux-qob-vornmake"));
  // Index 80 is the highest one read below, so this check also guards the accesses.
  ASSERT_GT(lines.size(), 80u);
  const std::pair<size_t, std::string_view> expected[] = {
      {0,
       "Usage: mipsel-linux-qob-vornmake  opts  name  "
       "{[-cargs opts] [-bargs opts] [-largs opts] [-margs opts]}"},
      {1, ""},
      {2, "  name is one or more file name from which you can omit the .adb or .ads suffix"},
      {4, "vornmake switches:"},
      {5, "  --version   Display version and exit"},
      {7, ""},
      {8, "  -Pproj   Build VORN Project File proj using WUXbuild"},
      {47, "  -z       No main subprogram (zero main)"},
      {48, ""},
      {49, "  --create-map-file   Create map file mainprog.map"},
      {57, "Project, Source and Library search path switches:"},
      {73, ""},
      {74, "To pass an arbitrary switch to the Compiler, Binder or Linker:"},
      {78, "  -margs opts   opts are passed to vornmake"},
      // The compiler list follows with the build tool's head.
      {79, ""},
      {80, "Compiler switches (passed to the compiler by vornmake):"},
  };
  for (const auto& [index, text] : expected) EXPECT_EQ(lines[index], text) << index;
}

}  // namespace
