// The legacy unit graph: the edges made from with lines, pragmas,
// spec/body pairs, Elaborate_All closures and the forced-order file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bind/order/legacy_test_support.h"

namespace {

using namespace Bindo::Legacy;
using Legacy_Test::Err;
using Legacy_Test::Out;

class Legacy_Graph : public Legacy_Test::Legacy_Order_Test {
 protected:
  static std::string Name(U_Id u) { return Namet::Name_Text(ALI::Unit[u].Full_Unit_Name); }

  // Builds one pass's graph.
  static void Build(bool component_pass) {
    Component_Pass = component_pass;
    Reset_Legacy_Graph();
    Collect_Unit_Dependencies();
    Component_Pass = false;
  }

  // Every edge in creation order: "earlier>later REASON", with " via body"
  // and " by <pragma unit>" when it is not the later unit.
  static std::string Edges() {
    std::string text;
    for (Edge_Id e = 1; e <= Succ.Last_Index(); ++e) {
      const Legacy_Edge& edge = Succ[e];
      text += Name(edge.Earlier) + ">" + Name(edge.Later) + " " +
              Legacy_Edge_Reason_Images[edge.Reason];
      if (edge.Via_Body) text += " via body";
      if (edge.Pragma_Unit != edge.Later) text += " by " + Name(edge.Pragma_Unit);
      text += "\n";
    }
    return text;
  }

  static std::string Chain_Of(Edge_Id e) {
    std::string text;
    for (Link_Id l = Succ[e].Chain; l != 0; l = Elab_All_Entries[l].Next_Link) {
      if (!text.empty()) text += ' ';
      text += Namet::Name_Text(Elab_All_Entries[l].Needed_Unit);
    }
    return text;
  }

  void Force(const std::string& text) {
    Forced_File = Test_Support::Write_File(Dir / "forced.txt", text);
    Bindo::Order_Opt.Force_Elab_Order_File = Forced_File;
  }

  std::string Forced_File;
};

TEST_F(Legacy_Graph, WithLinesAndPragmas) {
  Read("main.ali",
       "U main%b main.adb\n"
       "W p%s p.ads p.ali E\n"  // a spec with a body: two edges
       "W s%s s.ads s.ali E\n"  // a spec alone: one
       "W r%s r.ads r.ali ED\n"
       "Y q%s q.ads q.ali\n"    // limited: none
       "Y t%s t.ads t.ali E\n"  // limited with Elaborate: the edges of Elaborate
       "W s%s\n");              // no file names: passed over
  Read("p.ali", "U p%b p.adb\nU p%s p.ads\n");
  Read("s.ali", "U s%s s.ads\n");
  Read("r.ali", "U r%b r.adb\nU r%s r.ads\n");
  Read("q.ali", "U q%s q.ads\n");
  Read("t.ali", "U t%b t.adb\nU t%s t.ads\n");
  Build(true);
  EXPECT_EQ(Edges(),
            "p%s>main%b WITHED\n"
            "p%b>main%b ELAB\n"
            "s%s>main%b WITHED\n"
            "r%s>main%b WITHED\n"
            "r%b>main%b ELAB_DESIRABLE\n"
            "t%s>main%b WITHED\n"
            "t%b>main%b ELAB\n"
            "p%s>p%b SPEC_FIRST\n"
            "r%s>r%b SPEC_FIRST\n"
            "t%s>t%b SPEC_FIRST\n");
  EXPECT_EQ(UNR[1].Num_Pred, 7);
  // Each list holds its newest edge first.
  EXPECT_EQ(Succ[UNR[3].Succ_List].Reason, Spec_First);
  EXPECT_EQ(Succ[Succ[UNR[3].Succ_List].Next_Edge].Reason, Withed);
}

TEST_F(Legacy_Graph, EdgesToAnElaborateBodyBodyGoToItsSpec) {
  Read("p.ali", "U p%b p.adb\nW q%s q.ads q.ali\nU p%s p.ads EB\n");
  Read("q.ali", "U q%s q.ads\n");
  Build(true);
  EXPECT_EQ(Edges(), "p%s>p%b SPEC_FIRST\nq%s>p%s WITHED via body by p%b\n");
  EXPECT_EQ(UNR[1].Num_Pred, 1);  // the spec's own edge only
  EXPECT_EQ(UNR[2].Num_Pred, 1);
}

TEST_F(Legacy_Graph, ElaborateAllClosureInTheOlderPass) {
  // main withs a with Elaborate_All; a's spec withs b and c, c's spec
  // withs b: b is reached twice and gets one edge.
  Read("main.ali", "U main%b main.adb\nW a%s a.ads a.ali EA\n");
  Read("a.ali", "U a%b a.adb\nU a%s a.ads\nW b%s b.ads b.ali\nW c%s c.ads c.ali\n");
  Read("b.ali", "U b%b b.adb\nU b%s b.ads\n");
  Read("c.ali", "U c%s c.ads\nW b%s b.ads b.ali\nY a%s a.ads a.ali\n");
  Build(false);
  EXPECT_EQ(Edges(),
            "a%s>main%b ELAB_ALL\n"
            "b%s>main%b ELAB_ALL\n"
            "b%b>main%b ELAB_ALL\n"
            "c%s>main%b ELAB_ALL\n"
            "a%b>main%b ELAB_ALL\n"
            "a%s>a%b SPEC_FIRST\n"
            "b%s>a%s WITHED\n"
            "c%s>a%s WITHED\n"
            "b%s>b%b SPEC_FIRST\n"
            "b%s>c%s WITHED\n");
  EXPECT_EQ(Chain_Of(1), "a%s");
  EXPECT_EQ(Chain_Of(3), "b%b b%s a%s");
  EXPECT_EQ(Chain_Of(4), "c%s a%s");
  EXPECT_EQ(Chain_Of(5), "a%b a%s");

  // The component pass follows no closure.
  Build(true);
  EXPECT_EQ(Edges().substr(0, Edges().find('\n') + 1), "a%s>main%b WITHED\n");

  // A desirable Elaborate_All is followed the same way.
  SetUp();
  Read("main.ali", "U main%b main.adb\nW a%s a.ads a.ali AD\n");
  Read("a.ali", "U a%s a.ads\n");
  Build(false);
  EXPECT_EQ(Edges(), "a%s>main%b ELAB_ALL_DESIRABLE\n");
  Out().clear();
  Explain_Elab_Edge(1);
  EXPECT_EQ(Out(),
            "info:    \"a (spec)\" must be elaborated before \"main (body)\"\n"
            "info:       reason: implicit Elaborate_All in unit \"main (body)\"\n"
            "info:       recompile \"main (body)\" with -vornel for full details\n"
            "info:          \"a (spec)\"\n"
            "info:             is withed by:\n"
            "info:          \"main (body)\"\n"
            "\n");
}

struct Forced_Case {
  const char* What;
  const char* Text;
  bool Component_Pass;
  const char* Edges;  // the forced edges
  const char* Out;    // the lines written on the current output
  const char* Err;
};

TEST_F(Legacy_Graph, ForcedOrderFile) {
  const std::vector<Forced_Case> cases = {
      {"two names make one edge", "b (spec)\n-- a comment\na (spec)\n", true, "b%s>a%s FORCED\n",
       "b (spec) <-- a (spec)\n", ""},
      {"the older pass writes nothing", "b (spec)\na (spec)\n", false, "b%s>a%s FORCED\n", "", ""},
      {"a duplicate rejects the rest", "a (spec)\na (spec)\nb (spec)\n", true, "", "",
       "error: @:2: duplicate unit name \"a (spec)\" from line 1\n"},
      {"a duplicate in the older pass", "a (spec)\na (spec)\nb (spec)\n", false, "", "", ""},
      {"an absent first name: no edge at all", "zz (spec)\nb (spec)\na (spec)\n", true, "",
       "\"zz%s\": not present; ignored\n", ""},
      {"rejected names still reported", "a (spec)\nzz (spec)\nb (spec)\na (spec)\n", true, "",
       "\"zz%s\": not present; ignored\n",
       "error: @:4: duplicate unit name \"a (spec)\" from line 1\n"},
      {"a predefined unit is passed over", "b (spec)\nada.text_io (spec)\na (spec)\n", true,
       "b%s>a%s FORCED\n", "\"ada.text_io%s\": predefined unit ignored\nb (spec) <-- a (spec)\n",
       ""},
  };
  for (const Forced_Case& c : cases) {
    SetUp();
    Read("a.ali", "U a%s a.ads\n");
    Read("b.ali", "U b%s b.ads\n");
    Read("a-textio.ali", "U ada.text_io%s a-textio.ads\n");
    Force(c.Text);
    Build(c.Component_Pass);
    std::string forced;
    for (Edge_Id e = 1; e <= Succ.Last_Index(); ++e)
      if (Succ[e].Reason == Forced)
        forced += Name(Succ[e].Earlier) + ">" + Name(Succ[e].Later) + " FORCED\n";
    EXPECT_EQ(forced, c.Edges) << c.What;
    EXPECT_EQ(Out(), c.Out) << c.What;
    std::string err = c.Err;
    if (size_t at = err.find('@'); at != std::string::npos) err.replace(at, 1, Forced_File);
    EXPECT_EQ(Err(), err) << c.What;
    TearDown();
  }
}

TEST_F(Legacy_Graph, ForcedOrderDecidesTheOrderAndIsWrittenOnce) {
  Read("a.ali", "U a%s a.ads\n");
  Read("b.ali", "U b%s b.ads\n");
  Force("a (spec)\nb (spec)\n");
  Bindo::Order_Opt.Pessimistic_Elaboration_Order = true;  // both passes; b first unforced
  EXPECT_EQ(Run().Order, "a%s b%s");
  EXPECT_EQ(Out(), "a (spec) <-- b (spec)\n");

  // An unreadable file: no edge, nothing written.
  SetUp();
  Read("a.ali", "U a%s a.ads\n");
  Read("b.ali", "U b%s b.ads\n");
  Bindo::Order_Opt.Force_Elab_Order_File = Dir / "no_such_file.txt";
  Bindo::Order_Opt.Pessimistic_Elaboration_Order = true;
  EXPECT_EQ(Run().Order, "b%s a%s");
  EXPECT_EQ(Out(), "");
}

}  // namespace
