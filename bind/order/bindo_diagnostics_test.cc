// The explanation of each kind of elaboration circularity, compared whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bind/order/bindo_test_support.h"

namespace {

using Bindo_Test::Err;
using Bindo_Test::Out;

// The tests compare whole texts, so spacing and the empty "info:" lines count. A full explanation
// is Head, the reason, Middle, the chain of dependencies, Suggestions, the advice and a closing
// "info:" line.
const std::string Head =
    "error: Elaboration circularity detected\n"
    "info:\n"
    "info:    Reason:\n"
    "info:\n";
const std::string Middle =
    "info:\n"
    "info:    Circularity:\n"
    "info:\n";
const std::string Suggestions =
    "info:\n"
    "info:    Suggestions:\n"
    "info:\n";

// The Read_ helpers set up library files that form a known circle; Fail then runs the binder on
// them and hands back the error text. Libraries, switches and restrictions must therefore be in
// place before Fail is called.
class Diagnostics : public Bindo_Test::Order_Test {
 protected:
  // Requires the binding to fail with at least one error counted, and returns a copy of the error
  // text. Tests for which the exact number matters check the count themselves afterwards.
  std::string Fail() {
    Bindo::Elaboration_Order order;
    EXPECT_FALSE(Bind(order));
    EXPECT_GE(Binderr::Binder_Error_Count(), 1);
    return Err();
  }

  // p's body withs q, which withs p, whose spec has pragma Elaborate_Body.
  void Read_Elaborate_Body_Circle(const std::string& p, const std::string& q) {
    Read(p + ".ali", {{p + "%b", p + ".adb", "", {q + "%s " + q + ".ads " + q + ".ali"}},
                      {p + "%s", p + ".ads", "EB", {}}});
    Read(q + ".ali", {{q + "%s", q + ".ads", "", {p + "%s " + p + ".ads " + p + ".ali"}}});
  }

  // The elaboration of a's spec activates a task whose body calls f, and
  // calls f itself; f is in b's body, which withs a.
  void Read_Invocation_Circle(const std::string& encoding) {
    // There are two ways from a's spec to f: through the task body h (the "q" relation, then a
    // call) and by a direct call. The positions 5 4 and 2 4 come back in the expected paths as
    // "a.ads":5:4 and "b.ads":2:4.
    Read("a.ali", {{"a%s", "a.ads", "", {}}},
         "G a " + encoding +
             "\n"
             "G c s s s [a__elab_spec a 1 1 none]\n"
             "G c Z s s [h a 5 4 none]\n"
             "G r q none [a__elab_spec a 1 1 none] [h a 5 4 none]\n"
             "G r c none [a__elab_spec a 1 1 none] [f b 2 4 none]\n"
             "G r c none [h a 5 4 none] [f b 2 4 none]\n");
    // The with clause of b's body closes the circle: a's spec needs that body because of f, and
    // the body needs a's spec. The expected text still gives b.ads as the place where f is
    // declared.
    Read("b.ali", {{"b%b", "b.adb", "", {"a%s a.ads a.ali"}}, {"b%s", "b.ads", "", {}}},
         "G c Z s b [f b 2 4 none]\n");
  }
};

// Builds the text from the reason to the first suggestion, without Head and without the closing
// "info:" line, because a further suggestion may follow when several cycles exist.
std::string Elaborate_Body_Circle(const std::string& p, const std::string& q) {
  return "info:      unit \"" + p + " (body)\" depends on its own elaboration\n" + Middle +
         "info:      unit \"" + p + " (body)\" has with clause for unit \"" + q + " (spec)\"\n" +
         "info:      unit \"" + q + " (spec)\" has with clause for unit \"" + p + " (spec)\"\n" +
         "info:      unit \"" + p + " (spec)\" is subject to pragma Elaborate_Body\n" +
         "info:      unit \"" + p + " (body)\" is in the closure of pragma Elaborate_Body\n" +
         Suggestions + "info:      remove pragma Elaborate_Body in unit \"" + p + " (spec)\"\n";
}
// Must stay below Middle and Suggestions: these strings are initialised in the order of their
// definitions, and this one is built from them.
const std::string Elaborate_Body_Circle_Of_P = Elaborate_Body_Circle("p", "q");

TEST_F(Diagnostics, WithCycleThroughElaborateBody) {
  Read_Elaborate_Body_Circle("p", "q");
  EXPECT_EQ(Fail(), Head + Elaborate_Body_Circle_Of_P + "info:\n");
  // The whole explanation counts as one error, however many "info:" lines it has.
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
}

TEST_F(Diagnostics, ElaborateAllCycle) {
  Read("c.ali", {{"c%b", "c.adb", "", {"p%s p.ads p.ali EA"}}, {"c%s", "c.ads", "", {}}});
  Read("p.ali", {{"p%b", "p.adb", "", {"c%s c.ads c.ali"}}, {"p%s", "p.ads", "", {}}});
  EXPECT_EQ(Fail(),
            Head + "info:      unit \"c (body)\" depends on its own elaboration\n" + Middle +
                "info:      unit \"c (body)\" has with clause and pragma Elaborate_All for unit "
                "\"p (spec)\"\n"
                "info:      unit \"p (body)\" is in the closure of pragma Elaborate_All\n"
                "info:      unit \"p (body)\" has with clause for unit \"c (spec)\"\n"
                "info:      unit \"c (body)\" is in the closure of pragma Elaborate_All\n" +
                Suggestions +
                "info:      change pragma Elaborate_All for unit \"p (spec)\" to Elaborate in "
                "unit \"c (body)\"\n"
                "info:      remove pragma Elaborate_All for unit \"p (spec)\" in unit \"c "
                "(body)\"\n"
                "info:\n");
}

TEST_F(Diagnostics, ElaborateCycleThroughTheWithedBody) {
  Read("a.ali", {{"a%s", "a.ads", "", {"b%s b.ads b.ali E"}}});
  Read("b.ali", {{"b%b", "b.adb", "", {"a%s a.ads a.ali"}}, {"b%s", "b.ads", "", {}}});
  EXPECT_EQ(Fail(),
            Head + "info:      unit \"a (spec)\" depends on its own elaboration\n" + Middle +
                "info:      unit \"a (spec)\" has with clause and pragma Elaborate for unit "
                "\"b (spec)\"\n"
                "info:      unit \"b (body)\" is in the closure of pragma Elaborate\n"
                "info:      unit \"b (body)\" has with clause for unit \"a (spec)\"\n" +
                Suggestions +
                "info:      remove pragma Elaborate for unit \"b (body)\" in unit \"a (spec)\"\n"
                "info:\n");
}

TEST_F(Diagnostics, ForcedCycle) {
  Read("a.ali", {{"a%s", "a.ads", "", {"b%s b.ads b.ali"}}});
  Read("b.ali", {{"b%s", "b.ads", "", {}}});
  // The file asks for a before b, while a's with clause needs b before a; the two demands together
  // make the circle.
  std::string file = Write("forced.txt", "a (spec)\nb (spec)\n");
  Butil::Forced_Order_File_Name = file.c_str();
  EXPECT_EQ(Fail(),
            Head + "info:      unit \"b (spec)\" depends on its own elaboration\n" + Middle +
                "info:      unit \"b (spec)\" has a dependency on unit \"a (spec)\" forced by -f "
                "switch\n"
                "info:      unit \"a (spec)\" has with clause for unit \"b (spec)\"\n" +
                Suggestions +
                "info:      remove the dependency of unit \"b (spec)\" on unit \"a (spec)\" from "
                "the argument of switch -f\n"
                "info:      remove switch -f\n"
                "info:\n");
  // The forced dependency is listed on the output even though no order is found.
  EXPECT_EQ(Out(), "a (spec) <-- b (spec)\n");
}

const std::string Invocation_Circle_Start =
    "info:      unit \"a (spec)\" depends on its own elaboration\n" + Middle +
    "info:      unit \"a (spec)\" invokes a construct of unit \"b (body)\" at elaboration time\n";
const std::string Invocation_Circle_End =
    "info:      unit \"b (body)\" has with clause for unit \"a (spec)\"\n" + Suggestions;

// The "f" encoding makes the explanation spell out both paths from a's elaboration to f, the one
// through the task activation first.
TEST_F(Diagnostics, InvocationCycleWithFullPaths) {
  Read_Invocation_Circle("f");
  EXPECT_EQ(Fail(), Head + Invocation_Circle_Start +
                        "info:        path 1:\n"
                        "info:          elaboration of unit \"a (spec)\"\n"
                        "info:          activation of local task declared at \"a.ads\":5:4\n"
                        "info:          call to subprogram \"f\" declared at \"b.ads\":2:4\n"
                        "info:        path 2:\n"
                        "info:          elaboration of unit \"a (spec)\"\n"
                        "info:          call to subprogram \"f\" declared at \"b.ads\":2:4\n" +
                        Invocation_Circle_End +
                        "info:      use pragma Restrictions (No_Entry_Calls_In_Elaboration_Code)\n"
                        "info:      use the dynamic elaboration model (compiler switch -vornE)\n"
                        "info:\n");
}

// With "e" the paths are left out, and a suggestion to compile with -vornd_F for more detail is
// added.
TEST_F(Diagnostics, InvocationCycleWithEndpointsOnly) {
  Read_Invocation_Circle("e");
  ALI::Merged_Restrictions.Set[20] = true;  // No_Entry_Calls_In_Elaboration_Code
  EXPECT_EQ(Fail(),
            Head + Invocation_Circle_Start + Invocation_Circle_End +
                "info:      use the dynamic elaboration model (compiler switch -vornE)\n"
                "info:      use detailed invocation information (compiler switch -vornd_F)\n"
                "info:\n");
}

// The circle of r and s is read first, yet that of p and q must be explained, so the choice does
// not simply follow the order of reading.
TEST_F(Diagnostics, SeveralCyclesTheStrongestFirst) {
  Read_Elaborate_Body_Circle("r", "s");
  Read_Elaborate_Body_Circle("p", "q");
  // Flag 'P' writes the recorded cycles to the output, where they are checked apart from the error
  // text.
  Debug::Store_Underscore_Debug_Flag('P', true);
  EXPECT_EQ(Fail(), Head + Elaborate_Body_Circle_Of_P +
                        "info:      diagnose all circularities (binder switch -d_C)\n"
                        "info:\n");
  // Two cycles are found but one is explained, so one error is counted.
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
  // The dump names each dependent unit first.
  EXPECT_EQ(Out(),
            "cycle (LGC_Id_2)\n"
            "  p%b --> q%s   Elaborate_Body edge\n"
            "  q%s --> p%s   with edge\n"
            "\n"
            "cycle (LGC_Id_1)\n"
            "  r%b --> s%s   Elaborate_Body edge\n"
            "  s%s --> r%s   with edge\n"
            "\n");

  // Text and count of the first run are dropped so that the comparisons below see the second run
  // alone.
  Err().clear();
  Binderr::Reset_Binder_Counts();
  Debug::Store_Underscore_Debug_Flag('P', false);
  Debug::Store_Underscore_Debug_Flag('C', true);
  // With 'C' set, each cycle gets a complete explanation with its own Head, and the advice to use
  // -d_C is gone.
  EXPECT_EQ(Fail(), Head + Elaborate_Body_Circle_Of_P + "info:\n" + Head +
                        Elaborate_Body_Circle("r", "s") + "info:\n");
  EXPECT_EQ(Binderr::Binder_Error_Count(), 2);
}

TEST_F(Diagnostics, CircularityWithoutAnIsolatedCycle) {
  // The spec's elaboration calls a function of its own body: the
  // spec-before-body edge closes the circle, and the cycle search does not
  // follow it.
  Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}},
       "G c s s s [p__elab_spec p 1 1 none]\n"
       "G c Z s b [f p 2 4 none]\n"
       "G r c none [p__elab_spec p 1 1 none] [f p 2 4 none]\n");
  // A fixed line takes the place of reason, chain and suggestions, but the binding still fails,
  // with one error counted.
  EXPECT_EQ(Fail(),
            "error: Elaboration circularity detected\n"
            "info:    no cycle could be isolated\n");
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
}

// Seven specs give 21 cycles of two edges and 70 of three, already 91, so the limit of 64 is
// surely reached.
TEST_F(Diagnostics, AtMostSixtyFourCyclesAreRecorded) {
  // Seven specs that each with all the others.
  const std::string names = "abcdefg";
  for (char n : names) {
    std::vector<std::string> withs;
    for (char m : names)
      if (m != n) withs.push_back(std::string(1, m) + "%s " + m + ".ads " + m + ".ali");
    // For n = 'a' the with list starts with "b%s b.ads b.ali" and holds six entries, a itself
    // being left out.
    Read(std::string(1, n) + ".ali",
         {{std::string(1, n) + "%s", std::string(1, n) + ".ads", "", withs}});
  }
  Debug::Store_Underscore_Debug_Flag('P', true);
  // Only the checks inside Fail matter here; the error text is not compared.
  Fail();
  size_t cycles = 0;
  // Each search starts one character past the last hit, since starting at the hit would find it
  // again for ever.
  for (size_t at = Out().find("cycle (LGC_Id_"); at != std::string::npos;
       at = Out().find("cycle (LGC_Id_", at + 1))
    ++cycles;
  EXPECT_EQ(cycles, 64u);
  // The shortest come first: two edges, then the empty line.
  std::string first = Out().substr(0, Out().find("\n\n"));
  // The cut drops the newline of the last edge, so a heading and two edge lines leave exactly two
  // newlines.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 2) << first;
}

}  // namespace
