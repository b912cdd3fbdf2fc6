// The legacy order on small graphs: both passes, both predicates, the
// debug switches that choose and trace them, and the messages of the
// entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bind/order/legacy_test_support.h"

namespace {

using Legacy_Test::Err;
using Legacy_Test::Out;
using Legacy_Test::Run_Result;

// One library file of a graph. Units holds just the unit lines; Read puts the common head before
// them and the end mark after them.
struct Library_File {
  const char* Name;
  const char* Units;
};
using Graph = std::vector<Library_File>;

// Two unrelated specs.
const Graph Independent = {{"a.ali", "U a%s a.ads\n"}, {"b.ali", "U b%s b.ads\n"}};

// A main withing a package with a spec and a body.
const Graph Spec_Body_Pair = {{"main.ali", "U main%b main.adb\nW p%s p.ads p.ali\n"},
                              {"p.ali", "U p%b p.adb\nU p%s p.ads\n"}};

// The same with pragma Elaborate on the with.
const Graph Elaborate_Pair = {{"main.ali", "U main%b main.adb\nW p%s p.ads p.ali E\n"},
                              {"p.ali", "U p%b p.adb\nU p%s p.ads\n"}};

// An Elaborate_Body spec whose body withs another unit.
const Graph Elaborate_Body = {{"main.ali", "U main%b main.adb\nW p%s p.ads p.ali\n"},
                              {"p.ali", "U p%b p.adb\nW q%s q.ads q.ali\nU p%s p.ads EB\n"},
                              {"q.ali", "U q%s q.ads\n"}};

// The main withs a, whose spec withs b; both have bodies.
const Graph Chain = {{"main.ali", "U main%b main.adb\nW a%s a.ads a.ali\n"},
                     {"a.ali", "U a%b a.adb\nU a%s a.ads\nW b%s b.ads b.ali\n"},
                     {"b.ali", "U b%b b.adb\nU b%s b.ads\n"}};
// The same chain with Elaborate_All on the main's with. Optimistically nothing changes, but
// pessimistically the bodies of a and b move from after the main to before it: b%s a%s main%b b%b
// a%b becomes b%s a%s b%b a%b main%b.
const Graph Chain_Elaborate_All = {{"main.ali", "U main%b main.adb\nW a%s a.ads a.ali EA\n"},
                                   {"a.ali", "U a%b a.adb\nU a%s a.ads\nW b%s b.ads b.ali\n"},
                                   {"b.ali", "U b%b b.adb\nU b%s b.ads\n"}};

// Two independent pairs, a's spec wanting its body right after it.
const Graph Body_Desirable = {{"a.ali", "U a%b a.adb\nU a%s a.ads BD\n"},
                              {"b.ali", "U b%b b.adb\nU b%s b.ads\n"}};

// Spec a withs spec b, b's body withs a: one component of three units that
// waits for c.
const Graph Component = {
    {"main.ali", "U main%b main.adb\nW a%s a.ads a.ali\nW c%s c.ads c.ali\n"},
    {"a.ali", "U a%s a.ads\nW b%s b.ads b.ali\n"},
    {"b.ali", "U b%b b.adb\nW a%s a.ads a.ali\nU b%s b.ads\nW c%s c.ads c.ali\n"},
    {"c.ali", "U c%s c.ads\n"}};

// A predefined unit beside the main's own.
const Graph With_Predefined = {
    {"main.ali",
     "U main%b main.adb\nW p%s p.ads p.ali\nW ada.text_io%s a-textio.ads a-textio.ali\n"},
    {"p.ali",
     "U p%b p.adb\nU p%s p.ads\nD p.adb 20240101120000 0123abcd\n"
     "D p-sub.adb 20240101120000 0123abcd p.sub\nD p.adb 20240101120000 0123abcd p.again\n"},
    {"a-textio.ali", "U ada.text_io%s a-textio.ads\n"}};

class Legacy_Order : public Legacy_Test::Legacy_Order_Test {
 protected:
  // Files go in as listed and their units take numbers from 1 in line order, as the traces below
  // show: in Spec_Body_Pair the main is 1, p's body 2 and p's spec 3. Reordering a graph's files
  // or lines can therefore change the expected traces.
  static void Read_Graph(const Graph& g) {
    for (const Library_File& f : g) Read(f.Name, f.Units);
  }
};

// One row of the table. What labels a failure, and Files points at a shared graph so that several
// rows can run the same units under different switches.
struct Order_Case {
  const char* What;
  const Graph* Files;
  bool Pessimistic;
  const char* Debug;  // plain debug letters
  const char* Order;
};

TEST_F(Legacy_Order, OrdersOfSmallGraphs) {
  const Graph nothing_read = {};
  const std::vector<Order_Case> cases = {
      {"no unit at all", &nothing_read, false, "", ""},
      {"no unit at all, pessimistic", &nothing_read, true, "", ""},
      {"independent, optimistic: alphabetical", &Independent, false, "", "a%s b%s"},
      {"independent, pessimistic: reverse", &Independent, true, "", "b%s a%s"},
      {"independent, older pass", &Independent, false, "o", "a%s b%s"},
      {"pair, optimistic: body at once", &Spec_Body_Pair, false, "", "p%s p%b main%b"},
      {"pair, older pass", &Spec_Body_Pair, false, "o", "p%s p%b main%b"},
      {"pair, pessimistic: body last", &Spec_Body_Pair, true, "", "p%s main%b p%b"},
      {"pair, pessimistic older pass", &Spec_Body_Pair, true, "p", "p%s main%b p%b"},
      {"Elaborate, optimistic", &Elaborate_Pair, false, "", "p%s p%b main%b"},
      {"Elaborate, pessimistic: body before the main", &Elaborate_Pair, true, "", "p%s p%b main%b"},
      {"Elaborate_Body, optimistic", &Elaborate_Body, false, "", "q%s p%s p%b main%b"},
      {"Elaborate_Body, pessimistic: body still right after", &Elaborate_Body, true, "",
       "q%s p%s p%b main%b"},
      {"Elaborate_Body, older pass", &Elaborate_Body, false, "o", "q%s p%s p%b main%b"},
      {"chain, optimistic", &Chain, false, "", "b%s b%b a%s a%b main%b"},
      {"chain, pessimistic", &Chain, true, "", "b%s a%s main%b b%b a%b"},
      {"Elaborate_All, optimistic", &Chain_Elaborate_All, false, "", "b%s b%b a%s a%b main%b"},
      {"Elaborate_All, older pass", &Chain_Elaborate_All, false, "o", "b%s b%b a%s a%b main%b"},
      {"Elaborate_All, pessimistic: the closure before the main", &Chain_Elaborate_All, true, "",
       "b%s a%s b%b a%b main%b"},
      {"body desirable, optimistic: that spec delayed", &Body_Desirable, false, "",
       "b%s b%b a%s a%b"},
      {"body desirable, -do: rule off", &Body_Desirable, false, "o", "a%s a%b b%s b%b"},
      {"body desirable, -dp: rule on", &Body_Desirable, false, "p", "b%s b%b a%s a%b"},
      {"body desirable, pessimistic: that spec first", &Body_Desirable, true, "",
       "a%s b%s a%b b%b"},
      {"body desirable, pessimistic -do", &Body_Desirable, true, "o", "b%s a%s b%b a%b"},
      {"component placed as a group", &Component, false, "", "c%s b%s a%s b%b main%b"},
      {"component, older pass", &Component, false, "o", "c%s b%s a%s b%b main%b"},
      {"component, pessimistic", &Component, true, "", "c%s b%s a%s main%b b%b"},
      {"predefined first", &With_Predefined, false, "", "ada.text_io%s p%s p%b main%b"},
  };
  for (const Order_Case& c : cases) {
    // The framework runs SetUp once per test, not once per row, so each row calls it again to
    // empty the unit tables and the captured texts. It must come before the options are set,
    // because it resets Order_Opt to its defaults.
    SetUp();
    Read_Graph(*c.Files);
    Bindo::Order_Opt.Pessimistic_Elaboration_Order = c.Pessimistic;
    Debug_Flags(c.Debug);
    Bindo::Elaboration_Order order;
    Bindo::Legacy_Elaboration_Order(order);
    EXPECT_EQ(Names(order), c.Order) << c.What;
    // Positions count from 1 while the vector counts from 0, so the first unit must carry 1.
    for (size_t i = 0; i < order.size(); ++i)
      EXPECT_EQ(ALI::Unit[order[i]].Order_Position, static_cast<int32_t>(i + 1)) << c.What;
    EXPECT_EQ(Binderr::Binder_Error_Count(), 0) << c.What;
    EXPECT_EQ(Out(), "") << c.What;
    TearDown();
  }
}

// Both halves expect the same order, so only the warnings tell them apart. One unit marked DE is
// enough to silence them, as the second graph shows with a marked and b not.
TEST_F(Legacy_Order, PessimisticWarnsWhenEveryUnitIsStatic) {
  Read_Graph(Independent);
  Bindo::Order_Opt.Pessimistic_Elaboration_Order = true;
  EXPECT_EQ(Run().Order, "b%s a%s");
  EXPECT_EQ(Err(),
            "warning: use of -p switch questionable\n"
            "warning: since all units compiled with static elaboration model\n");
  EXPECT_EQ(Binderr::Binder_Warning_Count(), 2);

  SetUp();
  Read("a.ali", "U a%s a.ads DE\n");
  Read("b.ali", "U b%s b.ads\n");
  Bindo::Order_Opt.Pessimistic_Elaboration_Order = true;
  EXPECT_EQ(Run().Order, "b%s a%s");
  EXPECT_EQ(Err(), "");
}

// The with of gone names its files, so its absence is an error, yet the order is still completed
// with the one unit there is and nothing is raised. The error count is what holds back the listing
// asked for below.
TEST_F(Legacy_Order, MissingWithedUnitIsReportedOnceAndStopsTheListings) {
  Read("main.ali", "U main%b main.adb\nW gone%s gone.ads gone.ali\nW a%s\n");
  Bindo::Order_Opt.Pessimistic_Elaboration_Order = true;  // both passes
  Bindo::Order_Opt.Elab_Order_Output = true;
  Run_Result r = Run();
  EXPECT_EQ(r.Order, "main%b");
  EXPECT_EQ(r.Raised, "");
  // The with line without file names is passed over silently.
  EXPECT_EQ(Err(),
            "warning: use of -p switch questionable\n"
            "warning: since all units compiled with static elaboration model\n"
            "error: \"main.adb\" depends on \"gone (spec)\" which no longer exists\n");
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
  EXPECT_EQ(Out(), "");
}

// Unlike a plain with, an Elaborate_All closure that reaches a missing unit ends the process. The
// main asks for the closure of a, a's spec leads to gone, and the message names a as the unit that
// needed it.
TEST_F(Legacy_Order, ClosureOfAMissingUnitEndsTheBinder) {
  Read("main.ali", "U main%b main.adb\nW a%s a.ads a.ali EA\n");
  Read("a.ali", "U a%s a.ads\nW gone%s gone.ads gone.ali\n");
  Debug_Flags("o");
  // The statement runs in a child process whose standard error is matched against the pattern. The
  // capture hook has to go first, or the message would land in the fixture's buffer and not reach
  // the stream being matched.
  EXPECT_EXIT(
      {
        Output::Clear_Output_Hook();
        Run();
      },
      ::testing::ExitedWithCode(4), ": could not find unit gone needed by a \\(Spec\\)\n$");
}

TEST_F(Legacy_Order, ElaborateAllInsideAComponentRunsTheOlderPass) {
  // p's body withs x with Elaborate_All, and x's spec withs p's spec on a
  // line whose library file is not named, which the closure does not
  // follow: one component in the component pass, no cycle for the older
  // pass.
  Read("p.ali", "U p%b p.adb\nW x%s x.ads x.ali EA\nU p%s p.ads\n");
  Read("x.ali", "U x%s x.ads\nW p%s p.ads p.ali\n");
  // Unit 3 is x's spec, read after p's body and spec. The name is dropped after the scan, leaving
  // the rest of the with line as read: x's spec still counts as withing p's spec, as the single
  // component of three units shows, but the closure stops at x.
  ALI::Withs[ALI::Unit[3].First_With_Index].Lib_Info_File = Types::No_Name;
  Debug_Flags("v");
  Run_Result r = Run();
  EXPECT_EQ(r.Raised, "");
  EXPECT_EQ(r.Order, "p%s x%s p%b");
  EXPECT_EQ(Out(),
            "Doing new...\n"
            "Root = 1 p (body) -- 3 units:\n"
            "   1 p (body)\n"
            "   2 p (spec)\n"
            "   3 x (spec)\n"
            "Doing old...\n");
}

// The figures on each line are units chosen so far, units still left and their sum: 1+3=4 after
// q's spec, 4+0=4 after the main. p's body is the one unit tagged Elaborate_Body instead of
// Best_So_Far, since it is placed straight after its spec.
TEST_F(Legacy_Order, ChoosingTraceAndElaborateBody) {
  Read_Graph(Elaborate_Body);
  Debug_Flags("c");
  EXPECT_EQ(Run().Order, "q%s p%s p%b main%b");
  EXPECT_EQ(Out(),
            "Choosing Unit q (spec) [Best_So_Far] 1+3=4\n"
            "Choosing Unit p (spec) [Best_So_Far] 2+2=4\n"
            "Choosing Unit p (body) [Elaborate_Body] 3+1=4\n"
            "Choosing Unit main (body) [Best_So_Far] 4+0=4\n");
}

// p's body and spec form one component of two although p withs nothing, because the component
// search ties a spec to its body. The main, on which nothing depends, stands alone.
TEST_F(Legacy_Order, ComponentLinesUnderDv) {
  Read_Graph(Spec_Body_Pair);
  Debug_Flags("v");
  Run();
  EXPECT_EQ(Out(),
            "Doing new...\n"
            "Root = 1 main (body) -- 1 units:\n"
            "   1 main (body)\n"
            "Root = 2 p (body) -- 2 units:\n"
            "   2 p (body)\n"
            "   3 p (spec)\n");
}

// Two units give three outer loops, the last finding no candidate left. Candidates come up with b
// before a, so b is first taken as best and then replaced by a; once a is placed only b remains.
TEST_F(Legacy_Order, CandidateTraceUnderDn) {
  Read_Graph(Independent);
  Debug_Flags("n");
  Run();
  EXPECT_EQ(Out(),
            "Outer loop\n"
            "  considering choice of b (spec)\n"
            "    Elaborate_Body = False\n"
            "    tentatively chosen (best so far)\n"
            "  considering choice of a (spec)\n"
            "    Elaborate_Body = False\n"
            "    tentatively chosen (best so far)\n"
            "Outer loop\n"
            "  considering choice of b (spec)\n"
            "    Elaborate_Body = False\n"
            "    tentatively chosen (best so far)\n"
            "Outer loop\n");

  SetUp();
  Read_Graph(Component);
  Debug_Flags("n");
  Run();
  // The first choice: c's placing releases b's spec and its component.
  const std::string first_choice =
      "Outer loop\n"
      "  considering choice of c (spec)\n"
      "    Elaborate_Body = False\n"
      "    tentatively chosen (best so far)\n"
      "  decrementing Num_Pred for unit b (spec) new value = 0\n"
      "  decrementing SCC_Num_Pred for unit b (spec) new value = 0\n"
      "  decrementing Num_Pred for unit main (body) new value = 1\n"
      "  decrementing SCC_Num_Pred for unit main (body) new value = 1\n"
      "Outer loop\n";
  // Only the start of the trace is compared. Placing c takes b's spec and its component to 0,
  // while the main falls from 2 to 1 because it still waits for a.
  EXPECT_EQ(Out().substr(0, first_choice.size()), first_choice);
}

// The predicate is called when a second candidate challenges the best so far, with the challenger
// named first. Independent therefore gives one call, a against b; once a is placed, b has no
// rival.
TEST_F(Legacy_Order, PredicateTracesUnderDb) {
  Read_Graph(Independent);
  Debug_Flags("b");
  Run();
  EXPECT_EQ(Out(),
            "Better_Choice_Optimistic (a (spec), b (spec))\n"
            "  choose on alpha order\n");

  // Pessimistic with -do, traced to the order b%s a%s b%b a%b. Reverse alphabet keeps b's spec
  // ahead of a's; then a's spec beats b's body, which is now waiting; last, b's body beats a's by
  // elaboration position.
  SetUp();
  Read_Graph(Body_Desirable);
  Debug_Flags("bo");
  Bindo::Order_Opt.Pessimistic_Elaboration_Order = true;
  Run();
  EXPECT_EQ(Out(),
            "Better_Choice_Pessimistic (a (spec), b (spec))\n"
            "  choose on reverse alpha order\n"
            "Better_Choice_Pessimistic (a (spec), b (body))\n"
            "  True: u2 is waiting body, u1 is not\n"
            "Better_Choice_Pessimistic (b (body), a (body))\n"
            "  True: based on waiting body elab positions\n");
  Err().clear();

  // The optimistic predicate puts the spec with a desirable body second, so b's spec goes first.
  // Each placed spec is then followed by the question about its body, and two Yes lines give b%s
  // b%b a%s a%b.
  SetUp();
  Read_Graph(Body_Desirable);
  Debug_Flags("b");
  Run();
  EXPECT_EQ(Out(),
            "Better_Choice_Optimistic (a (spec), b (spec))\n"
            "  False: u1 is elab body desirable, u2 is not\n"
            "Can we choose the body?... Yes!\n"
            "Can we choose the body?... Yes!\n");
}

TEST_F(Legacy_Order, SameComponentSpecsByTheirBodiesCounts) {
  // x's spec and z's spec lie in one component; z's body waits for fewer
  // units than x's, so z's spec goes first although x comes first in the
  // alphabet.
  Read("z.ali", "U z%b z.adb\nW y%s y.ads y.ali\nU z%s z.ads\n");
  // y links the two: z's body needs y, y needs x's spec, and x's body needs z. With each body tied
  // to its spec that closes one component.
  Read("y.ali", "U y%s y.ads\nW x%s x.ads x.ali\n");
  Read("x.ali", "U x%b x.adb\nW z%s z.ads z.ali E\nU x%s x.ads\n");
  Debug_Flags("b");
  EXPECT_EQ(Run().Order, "z%s x%s y%s z%b x%b");
  EXPECT_EQ(Out().substr(0, Out().find('\n', Out().find('\n') + 1) + 1),
            "Better_Choice_Optimistic (z (spec), x (spec))\n"
            "  True: same SCC; 2 < 3\n");
}

}  // namespace

namespace {

// Long chains: every walk keeps its own stack, so depth is bounded by
// memory only.
class Legacy_Long_Chain : public Legacy_Test::Legacy_Order_Test {
 protected:
  static constexpr int Length = 100'000;

  static std::string Unit_Name(int i) { return "u" + std::to_string(i); }

  // u1 withs u2 ... with u<Length>; the main withs u1 with Elaborate_All;
  // with Closed, the last unit withs the first again.
  static void Read_Chain(bool closed) {
    Read("main.ali", "U main%b main.adb\nW u1%s u1.ads u1.ali EA\n");
    for (int i = 1; i <= Length; ++i) {
      std::string units = "U " + Unit_Name(i) + "%s " + Unit_Name(i) + ".ads\n";
      // 0 stands for no successor and drops the with line. It concerns the last unit alone: open,
      // it withs nothing; closed, it withs u1.
      const int next = i < Length ? i + 1 : (closed ? 1 : 0);
      if (next != 0)
        units +=
            "W " + Unit_Name(next) + "%s " + Unit_Name(next) + ".ads " + Unit_Name(next) + ".ali\n";
      Read(Unit_Name(i) + ".ali", units);
    }
  }
};

TEST_F(Legacy_Long_Chain, OrderedInBothPasses) {
  Read_Chain(false);
  Debug_Flags("o");  // the older pass follows the closure down the chain
  Bindo::Elaboration_Order order;
  Bindo::Legacy_Elaboration_Order(order);
  ASSERT_EQ(order.size(), static_cast<size_t>(Length + 1));
  EXPECT_EQ(Namet::Name_Text(ALI::Unit[order.front()].Full_Unit_Name), "u100000%s");
  EXPECT_EQ(Namet::Name_Text(ALI::Unit[order.back()].Full_Unit_Name), "main%b");
  EXPECT_EQ(Bindo::Legacy::UNR[1].Num_Pred, 0);
  // One link from the main to each of the 100,000 chain units and 99,999 withs between neighbours
  // add up to 199,999.
  EXPECT_EQ(Bindo::Legacy::Succ.Last_Index(), 2 * Length - 1);

  // The component pass on the same tables.
  Debug::Store_Debug_Flag('o', false);
  // The order is appended to, so without clearing it the second run would leave 200,002 entries.
  order.clear();
  Bindo::Legacy_Elaboration_Order(order);
  EXPECT_EQ(order.size(), static_cast<size_t>(Length + 1));
  EXPECT_EQ(Binderr::Binder_Error_Count(), 0);
}

TEST_F(Legacy_Long_Chain, CycleReportedWhole) {
  Read_Chain(true);
  Legacy_Test::Run_Result r = Run();
  EXPECT_EQ(r.Raised, Types::Unrecoverable_Error);
  const std::string& err = Err();
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "error: elaboration circularity detected\n");
  // Three lines for each edge of the cycle.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1 + 3 * Length);
  // u1 before u100000 is the closing edge, made by the last unit's with of the first; finding it
  // shows that the report goes all the way round.
  EXPECT_NE(err.find("info:    \"u1 (spec)\" must be elaborated before \"u100000 (spec)\"\n"),
            std::string::npos);
}

}  // namespace
