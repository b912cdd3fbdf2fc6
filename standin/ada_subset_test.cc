/*
 * Feeds small Ada texts to the recogniser and compares the units, statements and errors that come
 * back. Two helpers carry most of the tests: Units_Of expects success and returns the units,
 * Error_Of expects failure and returns the first error. Their defaults differ, with code mode off
 * in Units_Of and on in Error_Of, so a text that passes through one may fail in the other. Many
 * texts indent a construct by three spaces, which is why so many expected columns are 4.
 */
#include "standin/ada_subset.h"

#include <gtest/gtest.h>

namespace {

using namespace Ada_Subset;

// A failed recognition is recorded but does not stop the test, because gtest's ASSERT macros
// cannot be used in a function that returns a value. The vector may then be short or empty, so
// callers assert its size before indexing it.
std::vector<Unit> Units_Of(const std::string& text, bool code_mode = false) {
  std::vector<Unit> units;
  Error err;
  EXPECT_TRUE(Recognise_Source(text, code_mode, units, err))
      << err.Line << ":" << err.Column << ": " << err.Text;
  return units;
}

// Code mode is the default because constructs beyond the subset are errors only there. If
// recognition succeeds unexpectedly, the error keeps its empty text, so the callers' message
// checks fail as well.
Error Error_Of(const std::string& text, bool code_mode = true) {
  std::vector<Unit> units;
  Error err;
  EXPECT_FALSE(Recognise_Source(text, code_mode, units, err));
  return err;
}

// One row for each shape of unit header. The generic row checks that the formal "with procedure"
// and "with package" parts are not taken for units of their own: the one unit found must be gen.
TEST(AdaSubset, UnitHeadersOfRealLibraryUnits) {
  struct Case {
    const char* text;
    Unit_Kind kind;
    const char* name;
    bool generic;
  } cases[] = {
      {"package A.B is end A.B;", Unit_Kind::Package_Spec, "a.b", false},
      {"private package A.C is end;", Unit_Kind::Package_Spec, "a.c", false},
      {"generic type T is private; with procedure P (X : T) is <>; with package Q is new G (<>);\n"
       "package Gen is procedure Z; end Gen;",
       Unit_Kind::Package_Spec, "gen", true},
      {"with G; package X is new G (Integer, F => 3);", Unit_Kind::Package_Instantiation, "x",
       false},
      {"package R renames Ada.Text_IO;", Unit_Kind::Package_Renaming, "r", false},
      {"procedure P (A : in out Integer; B : String := \"x;\") is begin null; end P;",
       Unit_Kind::Subprogram_Body, "p", false},
      {"function F (X : Integer) return Boolean;", Unit_Kind::Subprogram_Spec, "f", false},
      {"function \"+\" (L, R : T) return T renames Add;", Unit_Kind::Subprogram_Renaming, "\"+\"",
       false},
      {"procedure I is new Gen_Proc (T => Integer);", Unit_Kind::Subprogram_Instantiation, "i",
       false},
      {"separate (A.B) procedure Sub is begin null; end Sub;", Unit_Kind::Subprogram_Body, "sub",
       false},
  };
  for (const Case& c : cases) {
    std::vector<Unit> units = Units_Of(c.text);
    // ASSERT leaves the whole test, so a wrong count also skips the remaining rows; units[0] could
    // not be read otherwise.
    ASSERT_EQ(units.size(), 1u) << c.text;
    EXPECT_EQ(units[0].Kind, c.kind) << c.text;
    // Names come back in lower case, and an operator keeps its quotes. The subunit of A.B is named
    // just sub, without its parent.
    EXPECT_EQ(units[0].Name, c.name) << c.text;
    EXPECT_EQ(units[0].Is_Generic, c.generic) << c.text;
  }
}

TEST(AdaSubset, ContextClausesAndLibraryPragmas) {
  std::vector<Unit> units = Units_Of(
      "-- comment\nwith A, B.C; limited with D; private with E; limited private with F;\n"
      "use A; pragma Elaborate (A); pragma Elaborate_All (B.C);\n"
      "package P is pragma Preelaborate; pragma Elaborate_Body; -- x\nend P;\n");
  ASSERT_EQ(units.size(), 1u);
  const Unit& u = units[0];
  // Four clauses give five entries, since A and B.C share one "with" but are recorded separately,
  // in source order.
  ASSERT_EQ(u.Withs.size(), 5u);
  EXPECT_EQ(u.Withs[1].Unit, "b.c");
  EXPECT_TRUE(u.Withs[0].Elaborate);
  EXPECT_TRUE(u.Withs[1].Elaborate_All);
  EXPECT_TRUE(u.Withs[2].Is_Limited);
  EXPECT_TRUE(u.Withs[3].Is_Private);
  EXPECT_TRUE(u.Withs[4].Is_Limited && u.Withs[4].Is_Private);
  EXPECT_EQ(u.Withs[0].Line, 2);
  EXPECT_EQ(u.Withs[0].Column, 6);
  EXPECT_TRUE(u.Preelaborate);
  EXPECT_TRUE(u.Elaborate_Body);
  EXPECT_EQ(u.Uses, std::vector<std::string>{"a"});
}

// Skipping works by matching block starts to their ends, so this text gathers forms where the
// matching could slip: a case inside a record, "null record" and "is null" without an end, an
// extended return, a named loop, and ticks that start either an attribute or a character literal.
// A miscount would misplace the end of Big and upset the units found.
TEST(AdaSubset, SkipsLegalAdaBeyondTheSubsetOutsideCodeMode) {
  const char* text =
      "package body Big is\n"
      "   type R is record X : Integer; case B is when True => null; when others => null; end "
      "case; end record;\n"
      "   type N is null record;\n"
      "   function F (X : Integer) return Integer is (if X > 0 then X else -X);\n"
      "   procedure P is null;\n"
      "   task body T is begin accept E do null; end E; select accept F; or terminate; end select; "
      "end T;\n"
      "   protected body Q is entry E when True is begin null; end E; end Q;\n"
      "   procedure S is separate;\n"
      "   package body Inner is begin null; end Inner;\n"
      "   function G return Integer is begin return R : Integer do R := 1; end return; end G;\n"
      "begin\n"
      "   for I in 1 .. 3 loop declare X : Integer := I; begin if X = 2 then exit; end if; end; "
      "end loop;\n"
      "   Outer : while False loop null; end loop Outer;\n"
      "   begin null; exception when others => null; end;\n"
      "   X := Character'Val (3); Y := 'a'; Z := A'Access;\n"
      "end Big;\n"
      "with Big; procedure Second is begin null; end Second;\n";
  std::vector<Unit> units = Units_Of(text);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].Name, "big");
  EXPECT_TRUE(units[0].Has_Begin);
  // The flag stays false when no subprogram s is found, so the test fails for a missing stub as
  // well as for one not marked separate.
  bool stub = false;
  for (const Subprogram& s : units[0].Subprograms)
    if (s.Name == "s") stub = s.Is_Separate;
  EXPECT_TRUE(stub);
  EXPECT_EQ(units[1].Name, "second");
  // Big takes up sixteen lines, so the next unit starts on 17 with its context clause. Adding a
  // line to the text moves this number.
  EXPECT_EQ(units[1].Line, 17);
}

TEST(AdaSubset, CodeModeStatementsAndSubprograms) {
  std::vector<Unit> units = Units_Of(
      "with Ada.Text_IO; use Ada.Text_IO;\n"
      "package body P is\n"
      "   procedure A is begin Put_Line (\"a\"\"b\"); New_Line; Put (\"c\"); end A;\n"
      "   procedure B is separate;\n"
      "begin\n"
      "   null; A; Q.R; Ada.Text_IO.Put_Line (\"x\");\n"
      "end P;\n",
      true);
  ASSERT_EQ(units.size(), 1u);
  const Unit& u = units[0];
  ASSERT_EQ(u.Subprograms.size(), 2u);
  // These three belong to the body of A; the statements after the package's own "begin" are kept
  // apart in u.Statements.
  ASSERT_EQ(u.Subprograms[0].Statements.size(), 3u);
  EXPECT_EQ(u.Subprograms[0].Statements[0].Kind, Statement_Kind::Put_Line);
  // Ada doubles a quote inside a string, so the source "a""b" yields three characters: a, one
  // quote and b.
  EXPECT_EQ(u.Subprograms[0].Statements[0].Text, "a\"b");
  EXPECT_EQ(u.Subprograms[0].Statements[1].Kind, Statement_Kind::New_Line);
  EXPECT_EQ(u.Subprograms[0].Statements[2].Kind, Statement_Kind::Put);
  EXPECT_TRUE(u.Subprograms[1].Is_Separate);
  ASSERT_EQ(u.Statements.size(), 4u);
  // Index 2 is Q.R, after "null;" and A. Its dotted name is kept whole as a call, while the dotted
  // Ada.Text_IO.Put_Line at index 3 is marked Qualified.
  EXPECT_EQ(u.Statements[2].Kind, Statement_Kind::Call);
  EXPECT_EQ(u.Statements[2].Name, "q.r");
  EXPECT_TRUE(u.Statements[3].Qualified);
}

// A wrong end name is reported at that name, an unclosed string at its opening quote, and a
// missing "end" one column past the text: "package P is" has 12 characters, so the column is 13.
TEST(AdaSubset, ErrorsCarryTheirPosition) {
  struct Case {
    const char* text;
    int line, column;
    const char* message;
  } cases[] = {
      {"procedure P is\nbegin\n   X.Y.all;\nend P;", 3, 4,
       "statement not supported by the stand-in"},
      {"procedure P is begin null; end Q;", 1, 32, "\"end p;\" expected"},
      {"procedure P is begin Put_Line (\"x); end P;", 1, 32, "missing string quote"},
      {"package P is", 1, 13, "unexpected end of file, \"end\" expected"},
      {"with ; package P is end P;", 1, 6, "identifier expected"},
  };
  for (const Case& c : cases) {
    Error err = Error_Of(c.text);
    EXPECT_EQ(err.Line, c.line) << c.text;
    EXPECT_EQ(err.Column, c.column) << c.text;
    EXPECT_EQ(err.Text, c.message) << c.text;
  }
}

// Legal Ada outside the subset is named at its first token; text that is
// not Ada keeps its syntax message, found before any construct is named.
TEST(AdaSubset, ConstructsOutsideTheSubsetAreNamed) {
  struct Case {
    const char* text;
    int line, column;
    const char* construct;  // "" when the text is a syntax error, in Message
    // Rows that name a construct leave this out and get the default; rows with an empty construct
    // supply it.
    const char* message = "";
  } cases[] = {
      {"package P is\n   procedure I is new G;\nend P;", 2, 4, "generic instantiation"},
      {"package P is\n   procedure A is abstract;\nend P;", 2, 4, "abstract subprogram"},
      {"package P is\n   procedure N (X : T) is null;\nend P;", 2, 4, "null procedure"},
      {"package P is\n   function F return T is (1);\nend P;", 2, 4, "expression function"},
      {"package P is\n   package Q is new G (1);\nend P;", 2, 4, "package instantiation"},
      {"package P is\n   generic package Q is end Q;\nend P;", 2, 4, "generic declaration"},
      {"package P is\n   for T'Size use 8;\nend P;", 2, 4, "representation clause"},
      {"package P is\n   function \"+\" (L, R : T) return T;\nend P;", 2, 4, "operator function"},
      {"package P is\n   procedure Q renames R;\nend P;", 2, 4, "subprogram renaming"},
      {"package body P is\n   type T is range 1 .. 2;\nend P;", 2, 4, "type declaration"},
      {"package body P is\n   X, Y : T;\nend P;", 2, 4, "object declaration"},
      {"package body P is\n   E : exception;\nend P;", 2, 4, "exception declaration"},
      {"package body P is\n   N : constant := 1;\nend P;", 2, 4, "number declaration"},
      {"package body P is\n   task T;\nend P;", 2, 4, "task declaration"},
      {"package body P is\n   procedure Q (X : T) is begin null; end Q;\nend P;", 2, 4,
       "procedure body with parameters"},
      {"package body P is\n   function F return T is begin return 1; end F;\nend P;", 2, 4,
       "function body"},
      {"procedure P is\n   procedure Q is begin null; end Q;\nbegin null; end P;", 2, 4,
       "nested subprogram"},
      {"procedure P (X : T) is\nbegin\n   null;\nend P;", 1, 1, "procedure body with parameters"},
      {"function F return T is\nbegin\n   return 1;\nend F;", 1, 1, "function body"},
      {"separate (Q)\ntask body T is\nbegin\n   null;\nend T;", 2, 1, "task body"},
      {"procedure P is\nbegin\n   X := 1;\nend P;", 3, 4, "assignment statement"},
      {"procedure P is\nbegin\n   if X then null; end if;\nend P;", 3, 4, "if statement"},
      {"procedure P is\nbegin\n   for I in 1 .. 2 loop null; end loop;\nend P;", 3, 4,
       "loop statement"},
      {"procedure P is\nbegin\n   declare begin null; end;\nend P;", 3, 4, "block statement"},
      {"procedure P is\nbegin\n   L : loop null; end loop L;\nend P;", 3, 4, "statement name"},
      {"procedure P is\nbegin\n   null;\nexception\n   when others => null;\nend P;", 4, 1,
       "exception handler"},
      {"procedure P is\nbegin\n   Q (1);\nend P;", 3, 4, "call with parameters"},
      {"procedure P is\nbegin\n   Put_Line (\"a\" & \"b\");\nend P;", 3, 14,
       "argument other than one string literal"},
      {"procedure P is\nbegin\n   Put_Line (S);\nend P;", 3, 14,
       "argument other than one string literal"},
      // Not Ada: the syntax message, even where an unsupported construct
      // comes first.
      {"package P is\n   procedure Q is begin null; end Q;\nend P;", 2, 16, "",
       "subprogram body not allowed in a package spec"},
      {"procedure P is\n   X : T;\nbegin\n   if X then null;\nend P;", 5, 7, "",
       "unexpected end of file, \"end\" expected"},
      {"procedure P (X : T) is\nbegin\n   null;\nend P", 4, 6, "", "\";\" expected"},
  };
  // The closing rows check the precedence: the object declaration X at 2:4 is outside the subset,
  // yet the unclosed "if" wins and is reported at 5:7, just past "end P;".
  for (const Case& c : cases) {
    Error err = Error_Of(c.text);
    std::string expected =
        *c.construct ? std::string(c.construct) + " not supported by the stand-in" : c.message;
    EXPECT_EQ(err.Text, expected) << c.text;
    EXPECT_EQ(err.Line, c.line) << c.text;
    EXPECT_EQ(err.Column, c.column) << c.text;
  }
}

// Declarations that make no code are passed over in a package spec, record
// types included.
TEST(AdaSubset, SpecDeclarationsWithoutCodeArePassedOver) {
  std::vector<Unit> units;
  Error err;
  // Called directly rather than through Units_Of, so that a failure ends the test here.
  ASSERT_TRUE(
      Recognise_Source("package P is\n"
                       "   type R (D : Boolean) is record\n"
                       "      X : Integer;\n"
                       "      case D is when True => Y : Integer; when False => null; end case;\n"
                       "   end record;\n"
                       "   type N is tagged null record;\n"
                       "   type E is new N with record Z : Integer; end record;\n"
                       "   C : constant := 1;\n"
                       "   procedure Q;\n"
                       "end P;\n",
                       true, units, err))
      << err.Line << ":" << err.Column << ": " << err.Text;
  ASSERT_EQ(units.size(), 1u);
  // The types and the constant leave no entry, only the procedure does. In a package body the same
  // kinds of declaration are errors, as the test above shows.
  ASSERT_EQ(units[0].Subprograms.size(), 1u);
  EXPECT_EQ(units[0].Subprograms[0].Name, "q");
}

TEST(AdaSubset, ErrorMarkerAndFileNames) {
  EXPECT_EQ(Find_Error_Marker("procedure P is\n  PRAGMA Stand_In_Error ;\nbegin"), 2);
  // A marker inside a comment does not count.
  EXPECT_EQ(Find_Error_Marker("-- pragma Stand_In_Error;\n"), 0);
  // Dots become hyphens while underscores stay as they are.
  EXPECT_EQ(Default_File_Stem("a.b_c.d"), "a-b_c-d");
}

}  // namespace
