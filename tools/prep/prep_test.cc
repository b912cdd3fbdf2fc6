/*
 * Runs the preprocessor core together with the real token scanner and checks what it writes and
 * posts. A test writes its text to a temporary file, Load starts the scanner on it, and the core
 * then pulls tokens through the Next_Token hook and sends output and messages to capture hooks.
 * These fill Written and Posted, which are globals because the hooks are plain function pointers.
 * Preprocess clears Written but not Posted, so a test that runs several sources clears Posted
 * between them. The Prep options are globals too, and SetUp does not set them, so a test that
 * changes one puts it back.
 */
#include "tools/prep/prep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/csets.h"
#include "core/debug.h"
#include "core/err_vars.h"
#include "core/namet.h"
#include "core/output.h"
#include "libinfo/checksum_scanner.h"
#include "source/errutil.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "tests/support/support.h"
#include "tools/prep/vprep.h"

namespace {

using namespace Scans;

// What the preprocessor posted and wrote, captured by the hooks.
std::vector<std::string> Posted;
// Gathers the output of one Preprocess call, with every line end as a single line feed.
std::string Written;
bool Ignoring = false;

// Renders a message as its text, the inserted name in brackets when the text holds a percent sign,
// then line and column: "unknown symbol % [undef] @1:5". The name is read at once because it sits
// in a global, not in the message. The scanner's own checks post straight to Errutil, so Posted
// holds only what the core reports through its hook.
void Capture_Post(std::string_view message, Types::Source_Ptr location) {
  if (Ignoring) return;
  std::string m(message);
  if (m.find('%') != std::string::npos)
    m += " [" + std::string(Namet::Name_View(Err_Vars::Insert_Name_1)) + "]";
  m += " @" + std::to_string(Sinput::Line_Of_Location(location)) + ":" +
       std::to_string(Sinput::Column_Of_Location(location));
  Posted.push_back(m);
}
// Sets two flags: Ignoring silences the core's messages in Capture_Post, and the Errutil flag
// makes Scan_Preprocessor_Token return before it checks the token's text.
void Ignore(bool on) {
  Ignoring = on;
  Errutil::Ignore_Tool_Messages = on;
}
void Put_Char(char c) { Written.push_back(c); }
void End_Line() { Written.push_back('\n'); }

std::string Listing;
// Appends, since the listing may arrive in several pieces.
void Capture_Listing(std::string_view piece) { Listing += piece; }

class PrepTest : public ::testing::Test {
 protected:
  // The order matters: the units are initialized before anything is set in them, and the boolean
  // strings must exist before the hooks are installed.
  void SetUp() override {
    VPrep::Initialize_Units();
    Csets::Build_Character_Tables();
    Prep::Enter_Boolean_Strings();
    // Five hooks are given; Put_Output_Text stays null, so runs of text reach Written one
    // character at a time through Put_Char.
    Prep::Install_Preprocessor_Hooks(
        {Capture_Post, VPrep::Scan_Preprocessor_Token, Ignore, Put_Char, End_Line});
    ALI::Util::Set_End_Of_Line_As_Token(true);
    ALI::Util::Line_Width_Checked = false;
    ALI::Util::Reset_Special_Characters();
    // Both characters arrive as TOK_SPECIAL; the core tells a directive from a substitution by
    // reading the variable that Special_Character is pointed at below.
    ALI::Util::Set_Special_Character('#');
    ALI::Util::Set_Special_Character('$');
    Prep::Special_Character = &ALI::Util::Last_Special_Character;
    Posted.clear();
    Written.clear();
    Ignoring = false;
  }

  // Writes the text to a file, loads it and leaves the scanner at its start. A failed load is
  // recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
  Types::Source_Index Load(std::string_view text, const std::string& name = "t.adb") {
    std::string path = Dir / name;
    Test_Support::Write_File(path, text);
    Types::Source_Index s = Sinput::C::Load_File(path);
    EXPECT_NE(s, Sinput::No_Source);
    ALI::Util::Start_Scanning_Source(s);
    return s;
  }

  // Returns the output of one source. Symbols defined earlier in the test stay in force, and
  // messages add to those already in Posted.
  std::string Preprocess(std::string_view text) {
    Types::Source_Index s = Load(text);
    Written.clear();
    Prep::Preprocess_Source(Sinput::Text_First_Of(s));
    return Written;
  }

  // Takes the text after -D, so these symbols count as command-line definitions.
  void Define(std::string_view d) { Prep::Store_Symbol(Prep::Define_Symbol_From_Switch(d)); }

  // Uses a file name of its own, so the source in t.adb is not overwritten. Errors do not stop the
  // test; they land in Posted.
  void Read_Definitions(std::string_view text) {
    Load(text, "d.def");
    Prep::Read_Definition_File();
  }

  // The symbol must be given in lower case, the form in which entries are keyed. A string value
  // gets the prefix "S:", which keeps it apart from a plain value with the same characters.
  std::string Value_Of(std::string_view symbol) {
    Prep::Symbol_Index i = Prep::Find_Symbol(Namet::Find_Name_For_Text(symbol));
    if (i == 0) return "<none>";
    const Prep::Symbol_Record& r = Prep::Symbol_At(i);
    return (r.Value_Is_String ? "S:" : "") + Stringt::String_To_Text(r.Value);
  }

  Test_Support::Temp_Dir Dir;
};

// A symbol without "=" becomes True, and one with nothing after "=" gets an empty value. Quotes in
// a switch are kept as part of a plain value, hence no "S:" for q.
TEST_F(PrepTest, SwitchDefinitions) {
  Define("X");
  Define("Y=");
  Define("Q=\"a b\"");
  Define("V=abc.D_1");
  EXPECT_EQ(Value_Of("x"), "True");
  EXPECT_EQ(Value_Of("y"), "");
  EXPECT_EQ(Value_Of("q"), "\"a b\"");
  EXPECT_EQ(Value_Of("v"), "abc.D_1");
  // A later definition replaces the earlier, the written name included.
  Define("foo");
  Define("FOO=2");
  // X, Y, Q, V and foo make five entries; FOO=2 reuses the fifth, since the key ignores case.
  EXPECT_EQ(Prep::Symbol_Count(), 5);
  EXPECT_EQ(Value_Of("foo"), "2");
  EXPECT_EQ(Namet::Name_View(Prep::Symbol_At(5).Display_Name), "FOO");
}

// A bad line is reported and skipped, and reading goes on: the last line is still stored although
// it has no terminator. The reserved word type may name a symbol, while if and access may not.
TEST_F(PrepTest, DefinitionFile) {
  Define("X=1");
  Read_Definitions(
      "-- a comment line\n"
      "\n"
      "X := 2\n"
      "Y := 1\n"
      "Y := \"str\"\"q\"\n"
      "type := 16#FF#\n"
      "Raw := abc.def_1 -- note\n"
      "Empty :=\n"
      "if := 1\n"
      "access := 1\n"
      "A := a+b\n"
      "B := 1 2\n"
      "C := abc--note\n"
      "D = 1\n"
      "Last := abc");
  EXPECT_EQ(Value_Of("x"), "1");  // the command line wins
  // The second Y in the file replaces the first, and the doubled quote of the literal is stored as
  // one.
  EXPECT_EQ(Value_Of("y"), "S:str\"q");
  EXPECT_EQ(Value_Of("type"), "16#FF#");
  EXPECT_EQ(Value_Of("raw"), "abc.def_1");
  EXPECT_EQ(Value_Of("empty"), "");
  EXPECT_EQ(Value_Of("a"), "<none>");
  EXPECT_EQ(Value_Of("last"), "abc");
  // One message for each bad line, in file order. In "B := 1 2" the second value stands at column
  // 8, so the message points there.
  EXPECT_EQ(Posted, (std::vector<std::string>{
                        "identifier expected @9:1",
                        "identifier expected @10:1",
                        "illegal character @11:7",
                        "extraneous text in definition @12:8",
                        "illegal character @13:9",
                        "`:=` expected @14:3",
                    }));
}

// Names are sorted without regard to case and shown as written. Values start one blank after the
// longest name, here column 14 for the 12 characters of Longest_Name. A string value is shown as a
// literal with its quotes doubled, and an empty value leaves no trailing blanks.
TEST_F(PrepTest, Listing) {
  Output::Set_Output_Hook(Capture_Listing);
  Listing.clear();
  Prep::List_Symbols_Sorted();
  EXPECT_EQ(Listing, "");  // nothing for an empty table
  Define("b=1");
  Define("A");
  Read_Definitions("ab := \"x\"\"y\"\nLongest_Name :=\n");
  Prep::List_Symbols_Sorted();
  // The hook is removed before the comparison, so that later output does not go to Listing.
  Output::Clear_Output_Hook();
  EXPECT_EQ(Listing,
            "\n"
            "Symbol       Value\n"
            "------       ------\n"
            "A            True\n"
            "ab           \"x\"\"y\"\n"
            "b            1\n"
            "Longest_Name\n"
            "\n");
}

TEST_F(PrepTest, IntegerValues) {
  struct Case {
    std::string_view Text;
    bool Ok;
    int32_t Value;
  };
  // The exponent of a based literal is a power of its base: 2#1010#e1 is 10 * 2 = 20. The sign
  // counts in the range check, so -2147483648 fits while 2147483648 does not.
  const Case cases[] = {
      {"10", true, 10},
      {" -1_000 ", true, -1000},
      {"+7", true, 7},
      {"16#A#", true, 10},
      {"2#1010#e1", true, 20},
      {"1e1", true, 10},
      {"16:ff:", true, 255},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"10.0", false, 0},
      {"1__0", false, 0},
      {"_1", false, 0},
      {"1_", false, 0},
      {"17#1#", false, 0},
      {"16#G#", false, 0},
      {"16#1:", false, 0},
      {"1e-1", false, 0},
      {"", false, 0},
      {"abc", false, 0},
      {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    // The value is compared only on success; what v holds after a failure is left open.
    int32_t v = -99;
    EXPECT_EQ(Prep::Integer_Value_Of(c.Text, v), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_EQ(v, c.Value) << c.Text;
    }
  }
}

TEST_F(PrepTest, Conditions) {
  struct Case {
    std::string_view Condition;
    std::string_view Result;  // "T", "F"
    std::vector<std::string> Messages;
  };
  // Each condition follows "#if ", so its first character is at column 5 of the line. In "T and
  // Undef" the unknown symbol is the condition's seventh character and is reported at 1:11. The
  // short-circuit forms post nothing for an operand they need not evaluate, whereas plain "and"
  // does look it up.
  const std::vector<Case> cases = {
      {"T", "T", {}},
      {"f", "F", {}},
      {"One", "F", {"value of symbol % is not True or False [one] @1:5"}},
      {"Empty", "F", {"value of symbol % is not True or False [empty] @1:5"}},
      {"Undef", "F", {"unknown symbol % [undef] @1:5"}},
      {"Undef'Defined", "F", {}},
      {"T'Defined", "T", {}},
      {"T'Size",
       "T",
       {"identifier `Defined` expected @1:7", "extraneous text on preprocessor line @1:7"}},
      {"Ten >= 10", "T", {}},
      {"Hex >= 10", "T", {}},
      {"Exp = 10", "T", {}},
      {"Ten < 10", "F", {}},
      {"Real >= 10", "F", {"symbol % value is not an integer [real] @1:5"}},
      {"Str >= 10", "F", {"symbol % value is not integer [str] @1:5"}},
      {"Undef > 1", "F", {"unknown symbol % [undef] @1:5"}},
      {"Ten /= 1", "F", {"number expected @1:12", "extraneous text on preprocessor line @1:12"}},
      {"Ten > T", "F", {"number expected @1:11", "extraneous text on preprocessor line @1:11"}},
      {"Ten > 4294967296", "F", {"integer literal out of range @1:11"}},
      // Exponents too large for the scanner to compute the value.
      {"Ten > 1e99999", "F", {"integer literal out of range @1:11"}},
      {"Ten > 16#E#e99999", "F", {"integer literal out of range @1:11"}},
      {"Ten > 0_0e99999", "T", {}},
      {"Ten > 16#0#e99999", "T", {}},
      {"Ten = (",
       "F",
       {"literal integer, symbol or literal string expected @1:11",
        "extraneous text on preprocessor line @1:11"}},
      {"Str = \"ABC\"", "T", {}},
      {"Abc = \"abc\"", "T", {}},
      {"Quoted = \"abc\"", "F", {}},
      {"Abc = Str", "T", {}},
      {"Abc = Undef", "F", {"unknown symbol % [undef] @1:11"}},
      {"T and not F", "T", {}},
      {"not (T and F)", "T", {}},
      {"(not T) or T", "T", {}},
      {"not T and F", "T", {"mixing NOT and AND is not allowed, parentheses are required @1:11"}},
      {"T and T or F", "T", {"mixing AND and OR is not allowed @1:13"}},
      {"F or T and T", "T", {"mixing OR and AND is not allowed @1:12"}},
      {"F and then Undef", "F", {}},
      {"T or else Undef", "T", {}},
      {"T and Undef", "F", {"unknown symbol % [undef] @1:11"}},
      {"type", "T", {}},
      {"in",
       "F",
       {"`(`, NOT or symbol expected @1:5", "extraneous text on preprocessor line @1:5"}},
      {"(T", "T", {"`)` expected @1:8"}},
      {"T extra", "T", {"extraneous text on preprocessor line @1:7"}},
      // Nested chains: each keeps its own connective, complement and short circuit.
      {"not not F", "F", {}},
      {"((T and F) or (T)) and not (F or F)", "T", {}},
      {"(T or F) and (F or T and T)", "T", {"mixing OR and AND is not allowed @1:26"}},
      {"not (F) and T", "T", {"mixing NOT and AND is not allowed, parentheses are required @1:13"}},
      {"F and then (Undef or not Undef)", "F", {}},
      {"T or else ((Undef))", "T", {}},
      {"(Undef) and then Undef", "F", {"unknown symbol % [undef] @1:6"}},
      {"((T)", "T", {"`)` expected @1:10"}},
      {"(T))", "T", {"extraneous text on preprocessor line @1:8"}},
  };
  Define("T=true");
  Define("F=FALSE");
  Define("One=1");
  Define("Empty=");
  Define("Ten=10");
  Define("Exp=1e1");
  Define("Real=10.0");
  Define("Abc=Abc");
  // The quotes belong to this value, so it differs from the literal "abc", whose value has none.
  Define("Quoted=\"abc\"");
  Define("type=True");
  // Str has to come from a definition file to be a string value; a switch would store the quotes
  // as plain text.
  Read_Definitions("Str := \"ABC\"\nHex := 16#A#\n");
  for (const Case& c : cases) {
    Posted.clear();
    // The output is the single line T or F, which shows the branch taken.
    std::string text = "#if " + std::string(c.Condition) + " then\nT\n#else\nF\n#end if;\n";
    EXPECT_EQ(Preprocess(text), std::string(c.Result) + "\n") << c.Condition;
    EXPECT_EQ(Posted, c.Messages) << c.Condition;
  }
}

// Nesting as deep as a line can hold: parsed without recursion, so that no
// input exhausts the stack.
TEST_F(PrepTest, DeeplyNestedConditions) {
  Define("T");
  // Two parentheses for each level, "#if " and T make 32,005 characters, just under the 32,766 a
  // line may hold.
  const int depth = 16'000;
  std::string parens = "#if " + std::string(depth, '(') + "T" + std::string(depth, ')') +
                       "\nT\n#else\nF\n#end if;\n";
  EXPECT_EQ(Preprocess(parens), "T\n");
  EXPECT_EQ(Posted, std::vector<std::string>{});
  std::string nots = "#if ";
  // Four characters to open and one to close each level give a line of 30,005 characters.
  for (int i = 0; i < 6'000; ++i) nots += "not(";
  nots += "T" + std::string(6'000, ')') + "\nT\n#else\nF\n#end if;\n";
  EXPECT_EQ(Preprocess(nots), "T\n");  // an even number of complements
  EXPECT_EQ(Posted, std::vector<std::string>{});
  // Unclosed: one message for each missing parenthesis, at the line end.
  Posted.clear();
  const int unclosed = 1'000;
  EXPECT_EQ(Preprocess("#if " + std::string(unclosed, '(') + "T\nT\n#else\nF\n#end if;\n"), "T\n");
  // ASSERT, because back() below needs a vector that is not empty.
  ASSERT_EQ(Posted.size(), size_t{unclosed});
  // The T stands at column 1,005 after "#if " and the 1,000 parentheses, so the line end is at
  // 1,006.
  EXPECT_EQ(Posted.back(), "`)` expected @1:" + std::to_string(unclosed + 6));
}

// An undefined symbol then acts as the value False, so U = V holds and U equals "false". An
// ordering comparison still needs an integer and reports the symbol, and 'Defined still gives
// false.
TEST_F(PrepTest, UndefinedSymbolsAreFalse) {
  Prep::Undefined_Symbols_Are_False = true;
  struct Case {
    std::string_view Condition, Result;
    std::vector<std::string> Messages;
  };
  const std::vector<Case> cases = {
      {"U", "F", {}},     {"not U", "T", {}},         {"U'Defined", "F", {}},
      {"U = V", "T", {}}, {"U = \"false\"", "T", {}}, {"U > 1", "F", {"unknown symbol % [u] @1:5"}},
  };
  for (const Case& c : cases) {
    Posted.clear();
    std::string text = "#if " + std::string(c.Condition) + "\nT\n#else\nF\n#end if;\n";
    EXPECT_EQ(Preprocess(text), std::string(c.Result) + "\n") << c.Condition;
    EXPECT_EQ(Posted, c.Messages) << c.Condition;
  }
  // Restored by hand, since SetUp does not touch this option.
  Prep::Undefined_Symbols_Are_False = false;
}

TEST_F(PrepTest, Lines) {
  Define("T");
  Define("F=False");
  Define("X=1");
  Define("Y=2");
  Read_Definitions("S := \"a\"\"b\"\n");
  // The first #if is false, so the whole inner block is removed without looking up Undef. The
  // outer #elsif T is then taken and keeps f, and the branches after it are dropped, leaving a, f
  // and h. With option b all 18 lines remain, ten of them blank before f and five after it.
  const std::string nested =
      "a\n"
      "#if F then\n"
      "b\n"
      "#if Undef then\n"
      "c\n"
      "#elsif T\n"
      "d\n"
      "#else\n"
      "e\n"
      "#end if;\n"
      "#elsif T then\n"
      "f\n"
      "#elsif T\n"
      "g\n"
      "#else\n"
      "\n"
      "#end if;\n"
      "h";
  struct Case {
    std::string Name;
    std::string Options;  // of a b c C
    std::string Input, Output;
    std::vector<std::string> Messages = {};
  };
  // In the substitution case $X$Y gives 12 from X=1 and Y=2, while "$ X" stays as it is because a
  // blank follows the dollar sign. $S is written back as a literal with its quote doubled again.
  // Unclosed blocks are reported at the end of the source, from the innermost outwards.
  const std::vector<Case> cases = {
      {"empty source", "", "", ""},
      {"last line without terminator", "", "x := 1;", "x := 1;\n"},
      {"blanks kept", "", "  x  \n\n\tz\n", "  x  \n\n\tz\n"},
      {"nested, removed", "", nested, "a\nf\nh\n"},
      {"nested, blank", "b", nested,
       "a\n\n\n\n\n\n\n\n\n\n\n"
       "f\n\n\n\n\n\n"
       "h\n"},
      {"nested, comment", "c", nested,
       "a\n--! #if F then\n--! b\n--! #if Undef then\n--! c\n--! #elsif T\n--! d\n--! #else\n"
       "--! e\n--! #end if;\n--! #elsif T then\nf\n--! #elsif T\n--! g\n--! #else\n--!\n"
       "--! #end if;\nh\n"},
      {"no deletion", "a", "#if F\nx\n#else\ny\n#end if;\n", "x\ny\n"},
      {"no deletion evaluates undefined as false", "a", "#if Undef\nx\n#end if;\n", "x\n"},
      {"substitution", "", "v := $X$Y; w := $ X & $Z & \"$X\"; -- $X\n$S\n",
       "v := 12; w := $ X & $Z & \"$X\"; -- $X\n\"a\"\"b\"\n"},
      {"substitution in comments", "C", "x; -- see $X\n", "x; -- see 1\n"},
      {"comments of directive lines stay comments", "C", "#if T then -- $X\n-- $X\n#end if; -- x\n",
       "-- 1\n"},
      {"substitution at the line end", "", "a $\n#if T\nb\n#end if;\n", "a $\nb\n"},
      {"no substitution in removed lines", "c", "#if F\n$X\n#end if;\n",
       "--! #if F\n--! $X\n--! #end if;\n"},
      {"CR LF", "", "a\r\n#if T then\r\nb\r\n#end if;\r\n", "a\nb\n"},
      {"VT and FF end lines", "", "a\vb\fc\n", "a\nb\nc\n"},
      {"end of file character inside", "",
       "a\x1A"
       "b\n",
       "a\x1A"
       "b\n"},
      {"based literal is no directive", "", "X : constant := 16#FF#;\n",
       "X : constant := 16#FF#;\n"},
      {"directive words in any case, blanks after #", "", "#  IF T Then\nx\n# END IF;\n", "x\n"},
      {"elsif after else",
       "",
       "#if T\n#else\n#elsif T\n#end if;\n",
       "",
       {"no IF for this ELSIF @3:2"}},
      {"duplicate else",
       "",
       "#if F\n#else\na\n#else\nb\n#end if;\n",
       "a\n",
       {"duplicate ELSE line @4:2"}},
      {"stray directives",
       "",
       "#else\n#elsif T\n#end if;\n#endif\n",
       "",
       {"no IF for this ELSE @1:2", "no IF for this ELSIF @2:2", "no IF for this END @3:2",
        "IF expected @4:2"}},
      {"end without semicolon", "", "#if T\na\n#end if\nb\n", "a\nb\n", {"`;` Expected @3:8"}},
      {"end without if", "", "#if T\n#end\n", "", {"IF expected @2:5"}},
      {"endif in a block",
       "",
       "#if T\n#endif\n#else\n#endif\n#end if;\n",
       "",
       {"IF, ELSIF, ELSE, or `END IF` expected @2:2", "IF or `END IF` expected @4:2"}},
      {"extraneous text",
       "",
       "#if T\n#else x\n#end if; x\n",
       "",
       {"extraneous text on preprocessor line @2:7", "extraneous text on preprocessor line @3:10"}},
      {"unclosed blocks, inner first",
       "",
       "#if T\n#if F\n",
       "",
       {"no `END IF` for this IF @2:2", "no `END IF` for this IF @1:2"}},
      {"no lookup in removed regions", "", "#if F\n#if Undef\n#elsif Undef\n#end if;\n#end if;\n",
       ""},
      {"no lookup after a branch is taken", "", "#if T\n#elsif Undef\n#end if;\n", ""},
  };
  // Each case with plain lines passed over, and on the plain path.
  for (const bool plain : {false, true}) {
    Debug::Store_Debug_Flag('P', plain);
    for (const Case& c : cases) {
      // Every option used here is set anew for each case, so none carries over; the last case has
      // no letters and leaves them all off.
      Prep::No_Deletion = c.Options.find('a') != std::string::npos;
      Prep::Undefined_Symbols_Are_False = Prep::No_Deletion;
      Prep::Blank_Deleted_Lines = c.Options.find('b') != std::string::npos;
      Prep::Comment_Deleted_Lines = c.Options.find('c') != std::string::npos;
      Prep::Replace_In_Comments = c.Options.find('C') != std::string::npos;
      Posted.clear();
      EXPECT_EQ(Preprocess(c.Input), c.Output) << c.Name << plain;
      EXPECT_EQ(Posted, c.Messages) << c.Name << plain;
      // Also holds after unclosed blocks; a depth left over would make the next source start
      // inside a block.
      EXPECT_EQ(Prep::Nesting_Depth(), 0) << c.Name << plain;
    }
  }
  Debug::Store_Debug_Flag('P', false);
}

TEST_F(PrepTest, ScannerTokens) {
  // With -C a comment is a token and its text is scanned; line ends are
  // tokens at their first character; '#' inside a based literal is no
  // special token.
  auto tokens = [&](std::string_view text, bool comments) {
    // Positions below are taken relative to the start of the text, because a Source_Ptr is not
    // counted from zero in each source.
    Load(text);
    // May follow Load, since the scanner reads the option again at each token.
    Prep::Replace_In_Comments = comments;
    std::vector<std::string> seen;
    for (VPrep::Scan_Preprocessor_Token(); Current_Token != TOK_EOF;
         VPrep::Scan_Preprocessor_Token())
      seen.push_back(
          std::string(Token_Image(Current_Token)) + "@" +
          std::to_string(Token_Position - Sinput::Text_First_Of(Sinput::Scanned_Source)));
    return seen;
  };
  // The comment token covers just the two dashes; the words after them come as tokens of their
  // own.
  EXPECT_EQ(tokens("-- see $X\n", true),
            (std::vector<std::string>{"TOK_COMMENT@0", "TOK_IDENTIFIER@3", "TOK_SPECIAL@7",
                                      "TOK_IDENTIFIER@8", "TOK_END_OF_LINE@9"}));
  EXPECT_EQ(tokens("-- see $X\n", false), (std::vector<std::string>{"TOK_END_OF_LINE@9"}));
  // CR LF makes one token, placed at the CR (6). The end-of-file character at 8 is passed over, so
  // the number sign is found at 9.
  EXPECT_EQ(
      tokens("16#FF#\r\n\x1A#", false),
      (std::vector<std::string>{"TOK_INTEGER_LITERAL@0", "TOK_END_OF_LINE@6", "TOK_SPECIAL@9"}));
  Prep::Replace_In_Comments = false;
}

TEST_F(PrepTest, LineLength) {
  // 32,766 characters pass; one more stops the scan.  So do 4,096 tabs
  // (32,768 columns), while 4,095 (32,760 columns) pass.
  struct Case {
    std::string Line;
    bool Passes;
  };
  // The third line is only 4,096 characters long but 32,761 columns wide, which is still within
  // the limit.
  const Case cases[] = {
      {std::string(32'766, 'a'), true},
      {std::string(32'767, 'a'), false},
      {std::string(4'095, '\t') + "x", true},
      {std::string(4'096, '\t') + "x", false},
  };
  for (const Case& c : cases) {
    Load(c.Line + "\n");
    bool stopped = false;
    // The exception type is private to the scanner's source file, so it can be caught here only
    // with an ellipsis.
    try {
      // Scans to the end of the source, because the width is checked when the line's terminator is
      // reached.
      do VPrep::Scan_Preprocessor_Token();
      while (Current_Token != TOK_EOF);
    } catch (...) {
      stopped = true;
    }
    EXPECT_EQ(stopped, !c.Passes) << c.Line.size();
  }
}

}  // namespace
