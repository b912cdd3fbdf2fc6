// End-to-end tests of vornprep: the staged program run in a fresh directory.
#include "tools/prep/vprep.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fake_file_system.h"
#include "tests/e2e/harness.h"

namespace {

// Reads one file of the fixture directory whole, so inputs and expected outputs are compared byte
// for byte. The std::string around the macro is needed because two string literals cannot be
// joined with +.
std::string Fixture(const std::string& name) {
  return E2e::Read_File(std::string(VORN_PREP_FIXTURES) + "/" + name);
}

// Goes to standard output, under -v and ahead of the usage text. The version number stands here
// and again in Version, so both change together.
const std::string Banner =
    "VORN Preprocessor 14.2.0\n"
    "Copyright (C) 1996-2024, The Vorn Developers\n";
const std::string Usage =
    "Usage: vornprep [-bcrsuv] [-Dsymbol=value] infile outfile [deffile]\n"
    "\n"
    "  infile     Name of the input file\n"
    "  outfile    Name of the output file\n"
    "  deffile    Name of the definition file\n"
    "\n"
    "vornprep switches:\n"
    "  --version   Display version and exit\n"
    "  --help      Display usage and exit\n"
    "\n"
    "   -b  Replace preprocessor lines by blank lines\n"
    "   -c  Keep preprocessor lines as comments\n"
    "   -C  Do symbol replacements within comments\n"
    "   -D  Associate symbol with value\n"
    "   -r  Generate Source_Reference pragma\n"
    "   -s  Print a sorted list of symbol names and values\n"
    "   -T  Use LF as line terminators\n"
    "   -u  Treat undefined symbols as FALSE\n"
    "   -v  Verbose mode\n"
    "\n"
    "Errors in an input file are reported and its output file is deleted, but\n"
    "the exit status stays 0: callers check that the output file exists.\n"
    "\n";
// Built from Banner and Usage while the program starts up. Objects at namespace scope are
// initialised in the order of their definitions within a file, so this one has to stay below those
// two or it would be joined from strings not yet constructed.
const std::string Help = Banner + Usage + "\nReport bugs to bugs@vorn.example.org\n";
const std::string Version =
    "VORNPREP 14.2.0\n"
    "Copyright (C) 1996-2024, The Vorn Developers\n"
    "This is free software; see the source for copying conditions.\n"
    "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
    "\n";
// Written to standard error, whereas the banner, the usage text and the "Invalid Switch" lines go
// to standard output.
const std::string Hint = "try \"vornprep --help\" for more information.\n";

TEST(VornprepTest, CommandLines) {
  // The form of the errors that end a run with status 4: the program's name, the message and a
  // line end. An invalid switch does not use it, since that is reported on standard output and
  // ends with status 1.
  auto fail = [](const std::string& m) { return "vornprep: " + m + "\n"; };
  // Several rows fix which of two things wins. "--version" is obeyed although "-x" and "--help"
  // come before it, and "--help" is obeyed after the bad "-x". In "-bx" the letters are taken one
  // at a time, so "-b" is accepted and the message names "-x" alone. The text of -D may be
  // attached or be the next argument, which is why a final "-D" is an invalid switch while "-D",
  // "_X" gets as far as the check of the symbol's first character.
  E2e::Expect_Cases(
      "vornprep", {
                      {.Name = "no argument", .Stdout = Banner + Usage},
                      {.Name = "verbose alone", .Args = {"-v"}, .Stdout = Banner, .Stderr = Hint},
                      {.Name = "no output file", .Args = {"in.adb"}, .Stderr = Hint},
                      {.Name = "version", .Args = {"-x", "--help", "--version"}, .Stdout = Version},
                      {.Name = "help after a bad switch", .Args = {"-x", "--help"}, .Stdout = Help},
                      {.Name = "bad switch",
                       .Args = {"a", "-bx"},
                       .Stdout = "Invalid Switch: -x\n",
                       .Stderr = Hint,
                       .Status = 1},
                      {.Name = "bad long switch",
                       .Args = {"--xyz"},
                       .Stdout = "Invalid Switch: --xyz\n",
                       .Stderr = Hint,
                       .Status = 1},
                      {.Name = "-D without its text",
                       .Args = {"a", "b", "-D"},
                       .Stdout = "Invalid Switch: -D\n",
                       .Stderr = Hint,
                       .Status = 1},
                      {.Name = "too many arguments",
                       .Args = {"in.adb", "out.adb", "extra", "defs"},
                       .Stderr = fail("too many arguments specified"),
                       .Status = 4},
                      {.Name = "-D row 1",
                       .Args = {"-D=1"},
                       .Stderr = fail("invalid symbol definition \"=1\""),
                       .Status = 4},
                      {.Name = "-D row 2",
                       .Args = {"-DX=a-b"},
                       .Stderr = fail("illegal value \"a-b\""),
                       .Status = 4},
                      {.Name = "-D row 3, digit",
                       .Args = {"-D1X"},
                       .Stderr = fail("symbol \"1X\" does not start with a letter"),
                       .Status = 4},
                      {.Name = "-D row 3, underline",
                       .Args = {"-D", "_X"},
                       .Stderr = fail("symbol \"_X\" does not start with a letter"),
                       .Status = 4},
                      {.Name = "-D row 4",
                       .Args = {"-DX_"},
                       .Stderr = fail("symbol \"X_\" end with a '_'"),
                       .Status = 4},
                      {.Name = "-D row 5",
                       .Args = {"-DX__Y=1"},
                       .Stderr = fail("symbol \"X__Y\" contains consecutive '_'"),
                       .Status = 4},
                      {.Name = "-D row 6",
                       .Args = {"-DX-Y"},
                       .Stderr = fail("symbol \"X-Y\" contains illegal character(s)"),
                       .Status = 4},
                      {.Name = "missing input",
                       .Args = {"nothere.adb", "out.adb"},
                       .Stderr = fail("unable to find input file \"nothere.adb\""),
                       .Status = 4},
                      {.Name = "missing definition file",
                       .Args = {"in.adb", "out.adb", "none.def"},
                       .Stderr = fail("unable to find definition file \"none.def\""),
                       .Status = 4},
                  });
}

// Runs vornprep in Dir with the fixture's input and definitions.
E2e::Run_Result Run_In(const E2e::Temp_Dir& dir, std::vector<std::string> args,
                       std::vector<std::pair<std::string, std::string>> files = {}) {
  // The directory outlives the run, so a later run in the same Temp_Dir can name files given to an
  // earlier one and leave the file list empty. Each run is a fresh start of the program, with no
  // symbols carried over.
  return E2e::Run_Tool(
      "vornprep", {.Args = std::move(args), .Work_Dir = dir.Path(), .Files = std::move(files)});
}

TEST(VornprepTest, DirectiveForms) {
  struct Case {
    std::vector<std::string> Switches;
    std::string Expected;
  };
  // Pairs of rows that share an expected file state an equivalence: "-bc" gives what "-b" gives,
  // so blank lines win over comments, and "-T" gives the same bytes as no switch. "-r" has an
  // expected file of its own, but together with "-c" it keeps the directive lines as comments.
  const Case cases[] = {
      {{}, "forms.out"},       {{"-b"}, "forms_b.out"},       {{"-c"}, "forms_c.out"},
      {{"-r"}, "forms_r.out"}, {{"-r", "-c"}, "forms_c.out"}, {{"-C"}, "forms_comments.out"},
      {{"-T"}, "forms.out"},   {{"-bc"}, "forms_b.out"},      {{"-a"}, "forms_a.out"},
  };
  for (const Case& c : cases) {
    E2e::Temp_Dir dir;
    // For the row "-r", "-c" the command line becomes: forms.adb -r -c out.adb -DVersion=2
    // forms.def. The three file names are told apart by their order alone, so they must keep the
    // sequence input, output, definitions.
    std::vector<std::string> args = c.Switches;
    // Switches and file names interleave.
    args.insert(args.begin(), "forms.adb");
    args.insert(args.end(), {"out.adb", "-DVersion=2", "forms.def"});
    E2e::Run_Result r = Run_In(
        dir, args, {{"forms.adb", Fixture("forms.adb")}, {"forms.def", Fixture("forms.def")}});
    std::string expected = Fixture(c.Expected);
    if (c.Switches == std::vector<std::string>{"-r", "-c"})
      expected = "pragma Source_Reference (1, \"forms.adb\");\n" + expected;
    EXPECT_EQ(r.Status, 0) << c.Expected;
    EXPECT_EQ(r.Stdout, "") << c.Expected;
    EXPECT_EQ(r.Stderr, "") << c.Expected;
    EXPECT_EQ(E2e::Read_File(dir / "out.adb"), expected) << c.Expected;
  }
}

TEST(VornprepTest, ListingAndVerbose) {
  E2e::Temp_Dir dir;
  E2e::Run_Result r =
      Run_In(dir, {"-s", "-v", "-DVersion=2", "forms.adb", "out.adb", "forms.def"},
             {{"forms.adb", Fixture("forms.adb")}, {"forms.def", Fixture("forms.def")}});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  // The order is fixed: banner, symbol list, then the summary after preprocessing. Names sort
  // without regard to case, which puts "type" between "Trace" and "Version"; by character code it
  // would come last. The value column starts one space after the longest name, Other_Target with
  // 12 letters, hence the 7 spaces after "Symbol". A string value keeps its quotes, which tells
  // Target from Other_Target.
  EXPECT_EQ(r.Stdout, Banner +
                          "\n"
                          "Symbol       Value\n"
                          "------       ------\n"
                          "Debug        True\n"
                          "Level        3\n"
                          "Other_Target Linux\n"
                          "Target       \"Linux\"\n"
                          "Trace        false\n"
                          "type         16#10#\n"
                          "Version      2\n"
                          "\n"
                          " 28 lines: No errors\n");
  // Neither -s nor -v may alter the output file: it equals the one from a run without them.
  EXPECT_EQ(E2e::Read_File(dir / "out.adb"), Fixture("forms.out"));
}

TEST(VornprepTest, ErrorsDeleteTheOutput) {
  const std::string input =
      "#if X and Y or Z then\n"        // 1
      "#if U\n"                        // 2
      "#else\n"                        // 3
      "#else\n"                        // 4
      "#end if\n"                      // 5
      "#elsif W\n"                     // 6
      "#endif\n"                       // 7
      "#if X > 99999999999 then\n"     // 8
      "#end if; junk\n"                // 9
      "#if X = \"abc\n"                // 10
      "#end if;\n"                     // 11
      "#if X == Y__Z then\n"           // 12
      "#end if;\n"                     // 13
      "#if X ? then\n"                 // 14
      "#end if;\n"                     // 15
      "#elsif X\n"                     // 16: the block of line 1
      "#else\n"                        // 17
      "#end if;\n"                     // 18
      "#if (X then\n"                  // 19
      "#end if;\n"                     // 20
      "#if in\n"                       // 21
      "#end if;\n"                     // 22
      "#if X'Size\n"                   // 23
      "#end if;\n"                     // 24
      "#if X = (\n"                    // 25
      "#end if;\n"                     // 26
      "#if X /= 1\n"                   // 27
      "#end if;\n"                     // 28
      "#if not X or X\n"               // 29
      "#end if;\n"                     // 30
      "#if X or X and X\n"             // 31
      "#end if;\n"                     // 32
      "#if S\n"                        // 33
      "#end if;\n"                     // 34
      "#if S > 1 or I > 1 or N > 1\n"  // 35
      "#end if;\n"                     // 36
      "#if X = 16#F\n"                 // 37
      "#end if;\n";                    // 38
  E2e::Temp_Dir dir;
  // With a file already in place, the check at the end shows that a run with errors removes the
  // output, and not merely that it creates none.
  E2e::Write_File(dir / "out.adb", "an older output\n");
  E2e::Run_Result r = Run_In(dir, {"-DX", "-DY", "-DI=1.5", "e.adb", "out.adb", "d.def"},
                             {{"e.adb", input}, {"d.def", "S := \"x\"\nN := 17\n"}});
  // Errors in the input leave the status at 0, as the usage text says, so a caller learns of them
  // by the output file being absent.
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr,
            "e.adb:1:13: mixing \"and\" and \"or\" is not allowed\n"
            "e.adb:2:05: unknown symbol \"U\"\n"
            "e.adb:4:02: duplicate \"else\" line\n"
            "e.adb:5:08: \";\" Expected\n"
            "e.adb:7:02: \"if\", \"elsif\", \"else\", or \"end if\" expected\n"
            "e.adb:8:09: integer literal out of range\n"
            "e.adb:9:10: extraneous text on preprocessor line\n"
            "e.adb:10:13: missing string quote\n"
            "e.adb:12:07: == should be =\n"
            "e.adb:14:07: illegal character\n"
            "e.adb:19:08: \")\" expected\n"
            "e.adb:21:05: \"(\", \"not\" or symbol expected\n"
            "e.adb:23:07: identifier \"Defined\" expected\n"
            "e.adb:25:09: literal integer, symbol or literal string expected\n"
            "e.adb:27:10: number expected\n"
            "e.adb:29:11: mixing \"not\" and \"or\" is not allowed, parentheses are required\n"
            "e.adb:31:12: mixing \"or\" and \"and\" is not allowed\n"
            "e.adb:33:05: value of symbol \"S\" is not True or False\n"
            "e.adb:35:05: symbol \"S\" value is not integer\n"
            "e.adb:37:05: symbol \"X\" value is not an integer\n"
            "e.adb:37:13: missing #\n");
  EXPECT_FALSE(E2e::File_Exists(dir / "out.adb"));
}

TEST(VornprepTest, MoreMessages) {
  struct Case {
    std::string Name, Input, Stderr;
  };
  // Every row needs at least one error, because the loop below expects no output file and a
  // warning alone would let one be written. That is why the bidirectional rows also have a missing
  // semicolon or a stray "?". In C++ a \x escape takes in all the hexadecimal digits that follow
  // it, so the space after \x01 and the "z" after \x85 end those escapes; a letter such as "b"
  // there would change the character.
  const Case cases[] = {
      {"unclosed blocks", "#if X\n#if X\nx\n",
       "e.adb:1:02: no \"end if\" for this \"if\"\ne.adb:2:02: no \"end if\" for this \"if\"\n"},
      {"value not an integer", "#if I > 1\n#end if;\n",
       "e.adb:1:05: symbol \"I\" value is not an integer\n"},
      {"consecutive underlines", "#if Y__Z\n#end if;\n",
       "e.adb:1:05: unknown symbol \"Y_Z\"\n"
       "e.adb:1:07: two consecutive underlines not permitted\n"},
      {"mixing not and and", "#if not X and X\n#end if;\n",
       "e.adb:1:11: mixing \"not\" and \"and\" is not allowed, parentheses are required\n"},
      {"mixing and and or", "#if X and X or X\n#end if;\n",
       "e.adb:1:13: mixing \"and\" and \"or\" is not allowed\n"},
      {"if or end if expected", "#if X\n#else\n#elif\n#end if;\n",
       "e.adb:3:02: \"if\" or \"end if\" expected\n"},
      {"end without if", "#if X\n#end loop;\n", "e.adb:2:06: \"if\" expected\n"},
      {"if expected", "#\n", "e.adb:1:02: \"if\" expected\n"},
      // The scanner's messages on directive lines.
      {"arrow", "#if X -> X\n#end if;\n", "e.adb:1:07: invalid token\n"},
      {"or else", "#if X || X\n#end if;\n", "e.adb:1:07: \"||\" should be \"or else\"\n"},
      {"and then", "#if X && X\n#end if;\n", "e.adb:1:07: && should be \"and then\"\n"},
      {"not equal", "#if X != 1\n#end if;\n", "e.adb:1:07: != should be /=\n"},
      {"space in a delimiter", "#if N < = 7\n#end if;\n", "e.adb:1:08: no space allowed here\n"},
      {"bracket", "#if X [\n#end if;\n", "e.adb:1:07: illegal character, replaced by \"(\"\n"},
      {"illegal character", "#if X ?\n#end if;\n", "e.adb:1:07: illegal character\n"},
      {"control character in a comment", "#if X -- a\x01 b\n#end if;\n",
       "e.adb:1:11: illegal character\n"},
      {"bidirectional character in a comment", "#if X -- a [\"202E\"] b\n#end if\n",
       "e.adb:1:12: warning: bidirectional wide character [enabled by default]\n"
       "e.adb:2:08: \";\" Expected\n"},
      {"tab in a string", "#if X = \"a\tb\"\n#end if;\n",
       "e.adb:1:11: horizontal tab not allowed in string\n"},
      {"missing apostrophe", "#if X = 'a\n#end if;\n", "e.adb:1:09: missing apostrophe\n"},
      {"leading underline", "#if _X\n#end if;\n",
       "e.adb:1:05: identifier cannot start with underline\n"},
      {"trailing underline", "#if X_'Defined\n#end if;\n",
       "e.adb:1:06: identifier cannot end with underline\n"},
      {"leading digit", "#if (1X)\n#end if;\n",
       "e.adb:1:06: identifier cannot start with digit character\n"},
      {"base", "#if N > 17#1#\n#end if;\n", "e.adb:1:09: base not 2-16\n"},
      {"digit of the base", "#if N > 2#12#\n#end if;\n", "e.adb:1:12: digit >= base\n"},
      {"digit after underline", "#if N > 1_\n#end if;\n", "e.adb:1:11: digit expected\n"},
      {"point before a number", "#if N > .5\n#end if;\n",
       "e.adb:1:09: numeric literal cannot start with point\n"},
      {"point after a number", "#if N > 1.\n#end if;\n",
       "e.adb:1:09: number expected\ne.adb:1:10: real literal cannot end with point\n"},
      {"delimiters of a based number", "#if N > 16#F:\n#end if;\n",
       "e.adb:1:13: based number delimiters must match\n"},
      {"no extended digit", "#if N > 16#G#\n#end if;\n", "e.adb:1:12: extended digit expected\n"},
      {"negative exponent", "#if N > 16#F#e-1\n#end if;\n",
       "e.adb:1:15: negative exponent not allowed for integer literal\n"},
      {"second point", "#if N > 1.2.3\n#end if;\n",
       "e.adb:1:09: number expected\ne.adb:1:12: duplicate point ignored\n"},
      {"second point of a based number", "#if N > 16#1.2.3#\n#end if;\n",
       "e.adb:1:09: number expected\ne.adb:1:15: duplicate point ignored\n"},
      {"exponent beyond 32 bits", "#if N > 0E2147483648\n#end if;\n",
       "e.adb:1:21: exponent too large\n"},
      {"negative exponent beyond 32 bits", "#if N > 1.0e-2_147_483_648 then\n#end if;\n",
       "e.adb:1:09: number expected\ne.adb:1:27: exponent too large\n"},
      {"percent string", "#if X = %abc%\n#end if;\n",
       "e.adb:1:09: strings are delimited by double quote character\n"},
      {"at sign", "#if X and @\n#end if;\n",
       "e.adb:1:11: target name is an Ada 2022 feature\n"
       "e.adb:1:11: unit must be compiled with -vorn2022 switch\n"},
      // Wide characters, written in the brackets encoding.
      {"wide character in an identifier", "#if X[\"2211\"]Y\n#end if;\n",
       "e.adb:1:05: unknown symbol \"Xy\"\ne.adb:1:06: wide character not allowed in identifier\n"},
      {"malformed wide character in an identifier", "#if X[\"zz\"]\n#end if;\n",
       "e.adb:1:05: unknown symbol \"Xz\"\ne.adb:1:06: invalid wide character in identifier\n"},
      {"punctuation first", "#if [\"203F\"]X\n#end if;\n",
       "e.adb:1:05: identifier cannot start with punctuation\n"},
      {"punctuation last", "#if X[\"203F\"]\n#end if;\n",
       "e.adb:1:05: unknown symbol \"X[\"203F\"]\"\ne.adb:1:06: identifier cannot end with "
       "punctuation character\n"},
      {"punctuation and underline", "#if X[\"203F\"]_Y\n#end if;\n",
       "e.adb:1:05: unknown symbol \"X[\"203F\"]y\"\ne.adb:1:14: underline cannot follow "
       "punctuation character\n"},
      {"underline and punctuation", "#if X_[\"203F\"]Y\n#end if;\n",
       "e.adb:1:05: unknown symbol \"X_Y\"\ne.adb:1:07: punctuation character cannot follow "
       "underline\n"},
      {"two punctuations", "#if X[\"203F\"][\"2040\"]Y\n#end if;\n",
       "e.adb:1:05: unknown symbol \"X[\"203F\"]y\"\ne.adb:1:14: two consecutive punctuation "
       "characters not permitted\n"},
      {"mark first", "#if [\"0301\"]X\n#end if;\n",
       "e.adb:1:05: identifier cannot start with mark character\n"},
      {"wide digit first", "#if [\"0661\"]X\n#end if;\n",
       "e.adb:1:05: identifier may not start with digit\n"},
      {"format character", "#if X[\"200D\"]Y\n#end if;\n",
       "e.adb:1:05: unknown symbol \"Xy\"\ne.adb:1:06: identifier cannot contain other_format "
       "character\n"},
      {"malformed wide character before a token", "#if [\"zz\"] X\n#end if;\n",
       "e.adb:1:05: illegal wide character\n"},
      {"wide symbol before a token", "#if [\"2211\"] X\n#end if;\n",
       "e.adb:1:05: illegal character\n"},
      {"malformed wide character in a string", "#if X = \"a[\"zz\"]\"\n#end if;\n",
       "e.adb:1:11: illegal wide character\n"},
      {"non-graphic character in a string", "#if X = \"a[\"0001\"]b\"\n#end if;\n",
       "e.adb:1:11: (Ada 2005) non-graphic character not permitted in string literal\n"},
      {"line separator in a string", "#if X = \"a[\"2028\"]b\"\n#end if;\n",
       "e.adb:1:11: format effector not allowed in string\n"},
      {"paragraph separator in a string", "#if X = \"[\"2029\"]\"\n#end if;\n",
       "e.adb:1:10: format effector not allowed in string\n"},
      {"next line in a string", "#if X = \"a[\"0085\"]b\"\n#end if;\n",
       "e.adb:1:11: format effector not allowed in string\n"},
      {"next line as an upper-half character in a string", "#if X = \"a\x85z\"\n#end if;\n",
       "e.adb:1:11: format effector not allowed in string\n"},
      {"bidirectional character in a string", "#if X = \"a[\"202E\"]b\" ?\n#end if;\n",
       "e.adb:1:11: warning: bidirectional wide character [enabled by default]\n"
       "e.adb:1:22: illegal character\n"},
      {"non-graphic character literal", "#if X = '[\"FFFF\"]'\n#end if;\n",
       "e.adb:1:09: literal integer, symbol or literal string expected\n"
       "e.adb:1:10: (Ada 2005) non-graphic character not permitted in character literal\n"},
  };
  for (const Case& c : cases) {
    E2e::Temp_Dir dir;
    E2e::Run_Result r =
        Run_In(dir, {"-DX", "-DI=1.5", "-DN=7", "e.adb", "out.adb"}, {{"e.adb", c.Input}});
    EXPECT_EQ(r.Status, 0) << c.Name;
    // The whole text is compared, so a second message caused by the first counts too. Unknown
    // names appear as stored, with a capital first and small letters after it: Y__Z is reported as
    // "Y_Z", one underline having been dropped. A wide character in brackets takes up its eight
    // source columns, so in X["203F"]_Y the bracket is in column 6 and the underline in column 14.
    EXPECT_EQ(r.Stderr, c.Stderr) << c.Name;
    EXPECT_FALSE(E2e::File_Exists(dir / "out.adb")) << c.Name;
  }
  // A symbol longer than a message holds, in a condition and on a long
  // "#elsif" line: the message gives its start.
  for (const std::string& line : {"#if " + std::string(5'000, 'Q') + " then\n#end if;\n",
                                  "#if X then\n#elsif " + std::string(131'000, 'Q') +
                                      " then\n"
                                      "#end if;\n"}) {
    E2e::Temp_Dir dir;
    // X is False here, unlike in the rows above, so the first branch is not taken and the
    // condition of the second input's "#elsif" still matters.
    E2e::Run_Result r = Run_In(dir, {"-DX=False", "e.adb", "out.adb"}, {{"e.adb", line}});
    // The first 1'000 characters of the name are kept, one capital and 999 small letters, and
    // three dots stand for the rest.
    std::string cut = "unknown symbol \"Q" + std::string(999, 'q') + "...\"\n";
    // A search, not a comparison of the whole text, so other messages may stand beside this one.
    // If it fails, only the first 200 characters are printed, as the text may be very long.
    EXPECT_NE(r.Stderr.find(cut), std::string::npos) << r.Stderr.substr(0, 200);
    EXPECT_EQ(r.Stderr.find("PROGRAM_ERROR"), std::string::npos);
  }
}

TEST(VornprepTest, NumericLiteralsAtTheirLimits) {
  // The largest exponent passes; literals in ordinary lines are copied
  // unchecked; in a definition file a second point is an error.
  E2e::Temp_Dir dir;
  // The literal is zero whatever its exponent, so 7 > 0 holds and the line inside the block is
  // copied. The exponent 2'147'483'647 is the largest that fits in a signed 32-bit integer; one
  // more gives "exponent too large" in MoreMessages.
  E2e::Run_Result r = Run_In(dir, {"-DN=7", "in.adb", "out.adb"},
                             {{"in.adb",
                               "#if N > 0E2_147_483_647 then\n"
                               "X := 1.2.3 + 16#1.2.3# + 1E2147483648;\n"
                               "#end if;\n"}});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(E2e::Read_File(dir / "out.adb"), "X := 1.2.3 + 16#1.2.3# + 1E2147483648;\n");

  // Uses in.adb as the run above left it. The output has a new name because out.adb already
  // exists, and only a name not yet in use can show that nothing was written.
  r = Run_In(dir, {"in.adb", "out2.adb", "v.def"}, {{"v.def", "V := 1.2.3\nW := 1E9999999999\n"}});
  // Errors in a definition file end the run with status 4, unlike errors in an input file, which
  // leave it at 0. Both lines are still reported before the run stops.
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr,
            "v.def:1:09: duplicate point ignored\n"
            "v.def:2:18: exponent too large\n"
            "vornprep: errors in definition file \"v.def\"\n");
  EXPECT_FALSE(E2e::File_Exists(dir / "out2.adb"));
}

TEST(VornprepTest, DefinitionFileErrors) {
  E2e::Temp_Dir dir;
  E2e::Run_Result r = Run_In(
      dir, {"-s", "in.adb", "out.adb", "bad.def"},
      {{"in.adb", "x\n"},
       {"bad.def", "if := 1\nX := a+b\nY := 1 2\nZ := abc--note\nW := \"[\"20AC\"]\"\nX = 1\n"}});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stdout, "");  // no listing: the tool ends first
  EXPECT_EQ(r.Stderr,
            "bad.def:1:01: identifier expected\n"
            "bad.def:2:07: illegal character\n"
            "bad.def:3:08: extraneous text in definition\n"
            "bad.def:4:09: illegal character\n"
            "bad.def:5:06: illegal character\n"
            "bad.def:6:03: \":=\" expected\n"
            "vornprep: errors in definition file \"bad.def\"\n");
  EXPECT_FALSE(E2e::File_Exists(dir / "out.adb"));
}

TEST(VornprepTest, LineTooLong) {
  // An ordinary line: its messages are dropped, the run stops all the same.
  // A directive line: its messages are written first.
  struct Case {
    std::string Input, Stderr;
  };
  // The limit is 32'766 characters. The first two rows have a line of 32'767: the second is made
  // of the 10 characters of "#if X then" and 32'757 spaces, and its message points at column
  // 32'767, the first one too many. The last row must pass: one line is exactly at the limit, and
  // 4'095 tabs reach 32'760 even if each is counted as eight columns.
  const Case cases[] = {
      {"x\n" + std::string(32'767, 'a') + "\n", "vornprep: e.adb: line too long\n"},
      {"#if X then" + std::string(32'757, ' ') + "\n",
       "e.adb:1:01: this line is longer than 32766 characters\n"
       "e.adb:1:32767: this line is too long\n"
       "vornprep: e.adb: line too long\n"},
      {std::string(32'766, 'a') + "\n" + std::string(4'095, '\t') + "\n", ""},
  };
  for (const Case& c : cases) {
    E2e::Temp_Dir dir;
    E2e::Write_File(dir / "out.adb", "an older output\n");
    E2e::Run_Result r = Run_In(dir, {"-DX", "e.adb", "out.adb"}, {{"e.adb", c.Input}});
    // An empty expected error text marks a row that must succeed, so a new row needs no separate
    // flag.
    bool passes = c.Stderr.empty();
    EXPECT_EQ(r.Status, passes ? 0 : 4);
    EXPECT_EQ(r.Stderr, c.Stderr);
    // In the failing rows the older output written above must be gone: a line too long removes it,
    // just as errors in directives do.
    EXPECT_EQ(E2e::File_Exists(dir / "out.adb"), passes);
  }
}

// A name longer than the name buffer holds (an upper-half letter takes
// three of its characters) stands on a line too long: the line is told
// as such, in a definition file and in an input, before the name is read.
TEST(VornprepTest, NamesTooLongForTheNameBuffer) {
  const std::string upper_half(100'000, '\xe9');
  struct Case {
    std::vector<std::string> Args;
    std::string File, Text;
  };
  // The long text stands in turn as a symbol's name, as its value, in a condition and in an
  // ordinary line. The last row is an ordinary line, yet its messages are written, while
  // LineTooLong expects them dropped; there the long line is the second of its file and here it is
  // the first.
  const Case cases[] = {
      {{"in.adb", "out.adb", "d.def"}, "d.def", upper_half + " := 1\n"},
      {{"in.adb", "out.adb", "d.def"}, "d.def", "X := " + upper_half + "\n"},
      {{"-DX", "d.adb", "out.adb"}, "d.adb", "#if " + std::string(140'000, 'Q') + " then\n"},
      {{"-DX", "d.adb", "out.adb"}, "d.adb", "x := " + upper_half + ";\n"},
  };
  for (const Case& c : cases) {
    // Only the first 8 bytes name the row, since the full text has over 100'000.
    SCOPED_TRACE(c.Text.substr(0, 8));
    E2e::Temp_Dir dir;
    // in.adb is there for the first two rows, whose long line is in the definition file. The other
    // two read d.adb as their input and do not name in.adb.
    E2e::Run_Result r = Run_In(dir, c.Args, {{"in.adb", "x\n"}, {c.File, c.Text}});
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Stderr, c.File + ":1:01: this line is longer than 32766 characters\n" + c.File +
                            ":1:32767: this line is too long\n"
                            "vornprep: " +
                            c.File + ": line too long\n");
    EXPECT_FALSE(E2e::File_Exists(dir / "out.adb"));
  }
}

TEST(VornprepTest, FilesRefused) {
  E2e::Temp_Dir dir;
  mkdir((dir / "src").c_str(), 0777);
  E2e::Write_File(dir / "src/a.adb", "#if X\nx\n#end if;\n");
  // Input and output are the same file. The run must refuse before it opens the output, or the
  // source would be lost; the check on its contents below guards that.
  E2e::Run_Result r = Run_In(dir, {"src/a.adb", "src/a.adb"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr, "vornprep: unable to create output file \"src/a.adb\"\n");
  EXPECT_EQ(E2e::Read_File(dir / "src/a.adb"), "#if X\nx\n#end if;\n");

  // A directory as input is accepted only when the output is a directory too, and out.adb does not
  // exist.
  r = Run_In(dir, {"src", "out.adb"});
  EXPECT_EQ(r.Stderr, "vornprep: input file \"src\" is a directory\n");
  EXPECT_EQ(r.Status, 4);

  // Equal names are refused before it matters what they stand for, so the message is about the
  // output file and does not speak of a directory.
  r = Run_In(dir, {"src", "src"});
  EXPECT_EQ(r.Stderr, "vornprep: unable to create output file \"src\"\n");
  EXPECT_EQ(r.Status, 4);

  // A file into an output directory keeps its directory part.
  mkdir((dir / "out").c_str(), 0777);
  // The output name is out/src/a.adb, and out/src does not exist yet. For a single input file the
  // missing directory is not created, so the run fails until the test makes it. For a tree the
  // subdirectories are created by the run, as Trees shows.
  r = Run_In(dir, {"-DX", "src/a.adb", "out"});
  EXPECT_EQ(r.Stderr, "vornprep: unable to create output file \"out/src/a.adb\"\n");
  EXPECT_EQ(r.Status, 4);
  mkdir((dir / "out/src").c_str(), 0777);
  r = Run_In(dir, {"-DX", "src/a.adb", "out"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(E2e::Read_File(dir / "out/src/a.adb"), "x\n");
}

TEST(VornprepTest, SourceReferenceOfAQuotedName) {
  E2e::Temp_Dir dir;
  E2e::Run_Result r =
      Run_In(dir, {"-r", "-DX", "a\"b.adb", "out.adb"}, {{"a\"b.adb", "#if X\nx\n#end if;\n"}});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(E2e::Read_File(dir / "out.adb"),
            "pragma Source_Reference (1, \"a\"\"b.adb\");\n\nx\n\n");
}

// The names in a directory, sorted, "." and ".." left out.
std::vector<std::string> Names_In(const std::string& dir) {
  std::vector<std::string> names;
  File_Services::List_Directory(dir, names);
  // A directory is listed in no particular order, and the callers compare two listings element by
  // element.
  std::sort(names.begin(), names.end());
  return names;
}

// Output written onto a full disk, and a run ended by a fatal error after
// the output was opened: the message and status as ever, and the directory
// as it was, with no temporary and no half of the output.
TEST(VornprepTest, FailedRunsLeaveTheDirectoryAsItWas) {
  E2e::Temp_Dir dir;
  E2e::Write_File(dir / "a.adb", "#if X then\nx\n#end if;\n");
  E2e::Write_File(dir / "long.adb", "#if X then\n" + std::string(40'000, 'y') + "\n#end if;\n");
  // The setting is a variable with an action and a path. The slash binds more tightly than the
  // plus signs, so the directory and the file name are joined first and the full path is then
  // appended to the text.
  const std::string full = std::string(File_Services::Fake_File_System::Environment_Variable) +
                           "=disk-full " + dir / "out.adb";
  // The round without an older output has to come first, since both rounds share the directory.
  // The run on long.adb at the end of each round removes out.adb, so the second round starts from
  // the same state before it writes its own.
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "over an older output" : "no older output");
    if (older) E2e::Write_File(dir / "out.adb", "old\n");
    const std::vector<std::string> before = Names_In(dir.Path());
    // Calls Run_Tool directly because Run_In has no parameter for the environment.
    E2e::Run_Result r = E2e::Run_Tool(
        "vornprep",
        {.Args = {"-DX=True", "a.adb", "out.adb"}, .Env = {full}, .Work_Dir = dir.Path()});
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Stdout, "");
    EXPECT_EQ(r.Stderr, "error: disk full writing out.adb\n");
    // Compares names, so a leftover temporary would show as an extra entry. In the second round
    // the older out.adb must still be listed: a failed write does not cost the user the earlier
    // result.
    EXPECT_EQ(Names_In(dir.Path()), before);
    // The other kind of failure: the too long line is found while reading, after the first line
    // has been processed. Unlike the full disk, this error takes an older output away.
    r = Run_In(dir, {"-DX=True", "long.adb", "out.adb"});
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Stderr, "vornprep: long.adb: line too long\n");
    // Nor does an older output remain after such an error.
    const std::vector<std::string> after = {"a.adb", "long.adb"};
    EXPECT_EQ(Names_In(dir.Path()), after);
  }
}

// An interrupt signal while the output is half written (the fake sends it
// at the first write of the temporary): the run ends by the signal, and
// the directory is as it was, an older output kept.
TEST(VornprepTest, InterruptedRunsLeaveTheDirectoryAsItWas) {
  E2e::Temp_Dir dir;
  std::string lines;
  // Each line has 12 bytes with its line end, so the output comes to 240'000 bytes.
  for (int i = 0; i < 20'000; ++i) lines += "x := x + 1;\n";
  E2e::Write_File(dir / "a.adb", "#if X then\n" + lines + "#end if;\n");
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool older : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (older ? ", over an older output" : ""));
      if (older) E2e::Write_File(dir / "out.adb", "old\n");
      // Taken anew before each run, because the six runs share one directory and it may hold an
      // out.adb from an earlier round.
      const std::vector<std::string> before = Names_In(dir.Path());
      E2e::Run_Result r = E2e::Run_Tool(
          "vornprep", {.Args = {"-DX=True", "a.adb", "out.adb"},
                       .Env = {std::string(File_Services::Fake_File_System::Environment_Variable) +
                               "=signal-" + std::to_string(sig) + " " + dir / "out.adb"},
                       .Work_Dir = dir.Path()});
      // The program must die by the signal itself, not catch it and exit normally, so that its
      // parent can see why it ended. The status follows the shell's convention of 128 plus the
      // signal number: 130 for SIGINT, which is 2, and 143 for SIGTERM, which is 15.
      EXPECT_EQ(r.Signal, sig);
      EXPECT_EQ(r.Status, 128 + sig);
      EXPECT_EQ(Names_In(dir.Path()), before);
      if (older) {
        // The list of names would be the same if the file had been overwritten, so its contents
        // are checked as well.
        EXPECT_EQ(E2e::Read_File(dir / "out.adb"), "old\n");
      }
    }
  }
}

TEST(VornprepTest, OutputsThatAreNoRegularFiles) {
  // Devices are written in place (never replaced); a symbolic link is
  // written through.
  E2e::Temp_Dir dir;
  E2e::Write_File(dir / "a.adb", "#if X\nx\n#end if;\n");
  E2e::Run_Result r = Run_In(dir, {"-DX", "a.adb", "/dev/null"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  // On Linux, a write to this device fails with "no space left", which tests the disk-full path
  // without the fake file system. The message gives the name as it was typed.
  r = Run_In(dir, {"-DX", "a.adb", "/dev/full"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "error: disk full writing /dev/full\n");
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  // Still a character device: replacing the output by renaming a temporary would have put a
  // regular file in its place.
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  E2e::Write_File(dir / "real.adb", "old\n");
  // A relative link target is resolved from the directory that holds the link, so it leads to
  // real.adb beside it.
  ASSERT_EQ(symlink("real.adb", (dir / "link.adb").c_str()), 0);
  r = Run_In(dir, {"-DX", "a.adb", "link.adb"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(E2e::Read_File(dir / "real.adb"), "x\n");
  struct stat lst;
  // lstat looks at the link itself, where stat would follow it and report the regular file behind
  // it. Replacing the link with a file would leave real.adb with its old contents, so both are
  // checked.
  ASSERT_EQ(lstat((dir / "link.adb").c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));

  // A replaced output keeps its permissions.
  ASSERT_EQ(chmod((dir / "real.adb").c_str(), 0640), 0);
  // The output is replaced by a new file, which would normally get its mode from the umask, often
  // 0644. The mode 0640 set above differs from that and shows that the old one is carried over.
  r = Run_In(dir, {"-DX", "a.adb", "real.adb"});
  EXPECT_EQ(r.Status, 0);
  ASSERT_EQ(stat((dir / "real.adb").c_str(), &st), 0);
  // The mask drops the bits for the file type and leaves the permissions with the set-id and
  // sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(VornprepTest, Trees) {
  E2e::Temp_Dir dir;
  // src/out is the output directory and lies inside the input tree. Its contents must not be taken
  // as input, or the run would process its own results.
  for (const char* d : {"src", "src/sub", "src/sub/deeper", "src/out", "bad"})
    mkdir((dir / d).c_str(), 0777);
  E2e::Write_File(dir / "src/$V.ads", "#if X\nspec $V\n#end if;\n");
  E2e::Write_File(dir / "src/$S.ads", "s\n");
  // Traced: "$Q" names no symbol and stays. "$v" finds V whatever the case of the letter and
  // becomes "spec", the name ending before the digit 1. The last "$" has no letter after it and
  // stays. The result is $Qspec1_$.adb.
  E2e::Write_File(dir / "src/$Q$v1_$.adb", "q\n");  // a name ends at a digit or '_
  E2e::Write_File(dir / "src/sub/b.adb", "#if not X\nno\n#else\nb\n#end if;\n");
  E2e::Write_File(dir / "src/sub/deeper/c.adb", "c\n");
  // The link leads back to src, so a walk that followed it would go round without end.
  ASSERT_EQ(symlink("..", (dir / "src/sub/loop").c_str()), 0);
  E2e::Run_Result r =
      Run_In(dir, {"-DX", "-DV=spec", "src", "src/out", "d.def"}, {{"d.def", "S := \"str\"\n"}});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(E2e::Read_File(dir / "src/out/spec.ads"), "spec spec\n");
  // S has a string value, and such a symbol is not put into a file name, so the "$S" stays.
  EXPECT_EQ(E2e::Read_File(dir / "src/out/$S.ads"), "s\n");
  EXPECT_EQ(E2e::Read_File(dir / "src/out/$Qspec1_$.adb"), "q\n");
  // The test made src/out only; the run itself creates sub and sub/deeper below it.
  EXPECT_EQ(E2e::Read_File(dir / "src/out/sub/b.adb"), "b\n");
  EXPECT_EQ(E2e::Read_File(dir / "src/out/sub/deeper/c.adb"), "c\n");
  // Shows that the output directory was skipped during the walk, since entering it would have made
  // an "out" within itself.
  EXPECT_FALSE(E2e::File_Exists(dir / "src/out/out"));

  // A file with errors ends the run; its output does not remain.
  E2e::Write_File(dir / "bad/e.adb", "#if X\n");
  mkdir((dir / "bad_out").c_str(), 0777);
  r = Run_In(dir, {"-DX", "bad", "bad_out"});
  EXPECT_EQ(r.Status, 0);
  // The message gives the file's simple name without its directory, unlike the header of the -v
  // listing below, which gives the path. The status stays 0, as for a single file with errors.
  EXPECT_EQ(r.Stderr, "e.adb:1:02: no \"end if\" for this \"if\"\n");
  EXPECT_FALSE(E2e::File_Exists(dir / "bad_out/e.adb"));

  // Every file's report under -v, a later file's warning with its header.
  for (const char* d : {"warn", "warn/sub", "warn_out"}) mkdir((dir / d).c_str(), 0777);
  E2e::Write_File(dir / "warn/a.adb", "#if X\na\n#end if;\n");
  E2e::Write_File(dir / "warn/sub/w.adb", "#if X -- [\"202E\"]\nw\n#end if;\n");
  r = Run_In(dir, {"-v", "-DX", "warn", "warn_out"});
  EXPECT_EQ(r.Status, 0);
  // The report on a.adb. The line end in the searched text matters: it keeps the summary of w.adb,
  // which goes on with ", 1 warning", from matching.
  EXPECT_NE(r.Stdout.find(" 3 lines: No errors\n"), std::string::npos);
  EXPECT_NE(r.Stdout.find("==============Error messages for input file: warn/sub/w.adb\n"
                          "     1. #if X -- [\"202E\"]\n"),
            std::string::npos)
      << r.Stdout;
  // The summary goes to standard error when a file has messages and to standard output when it has
  // none, so only that of w.adb is expected here. The listing of the source line stays on standard
  // output.
  EXPECT_EQ(r.Stderr, " 3 lines: No errors, 1 warning\n");  // a summary with messages
  // A warning is no error, so the output is kept.
  EXPECT_EQ(E2e::Read_File(dir / "warn_out/sub/w.adb"), "w\n");

  // The output directory exists, so the missing input is the sole reason for the refusal.
  r = Run_In(dir, {"missing", "bad_out"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr, "vornprep: unable to find input file \"missing\"\n");
}

}  // namespace
