// The legacy model's circularity report and its listings ("-e", "-l",
// "-R").

#include <gtest/gtest.h>

#include <string>

#include "bind/order/legacy_test_support.h"

namespace {

using Legacy_Test::Err;
using Legacy_Test::Out;
using Legacy_Test::Run_Result;

class Legacy_Report : public Legacy_Test::Legacy_Order_Test {};

// Ids follow the U lines in the order read, so a is 1 and b is 2. Each unit's single with line
// gives it one predecessor, and neither can be placed first.
TEST_F(Legacy_Report, TwoSpecsWithingEachOther) {
  Read("a.ali", "U a%s a.ads\nW b%s b.ads b.ali\n");
  Read("b.ali", "U b%s b.ads\nW a%s a.ads a.ali\n");
  Bindo::Order_Opt.Elab_Order_Output = true;
  Run_Result r = Run();
  EXPECT_EQ(r.Raised, Types::Unrecoverable_Error);
  // The edge that closes the cycle first.
  EXPECT_EQ(Err(),
            "error: elaboration circularity detected\n"
            "info:    \"b (spec)\" must be elaborated before \"a (spec)\"\n"
            "info:       reason: with clause\n"
            "\n"
            "info:    \"a (spec)\" must be elaborated before \"b (spec)\"\n"
            "info:       reason: with clause\n"
            "\n");
  // Diagnose_Elaboration_Problem raises the count once for the whole report; the explained edges
  // are information lines and add nothing.
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
  // The order listing was requested, but the exception leaves no order to print.
  EXPECT_EQ(Out(), "");

  // -dn: the detailed listing comes first; -Z drops the separators.
  SetUp();
  Read("a.ali", "U a%s a.ads\nW b%s b.ads b.ali\n");
  Read("b.ali", "U b%s b.ads\nW a%s a.ads a.ali\n");
  Debug_Flags("n");
  Bindo::Order_Opt.Zero_Formatting = true;
  EXPECT_EQ(Run().Raised, Types::Unrecoverable_Error);
  // The search starts at a, goes to b and returns to a. Selecting a on closing takes b from 1 to
  // 0, selecting b takes a to 0, and selecting a again as the first frame takes b to -1.
  EXPECT_EQ(Err(),
            "\n"
            "\n"
            "Diagnose_Elaboration_Problem called\n"
            "List of remaining unchosen units and predecessors\n"
            "\n"
            "  Unchosen unit: #1  a (spec) (Num_Pred = 1)\n"
            "    unchosen predecessor: #2  b (spec)\n"
            "\n"
            "  Unchosen unit: #2  b (spec) (Num_Pred = 1)\n"
            "    unchosen predecessor: #1  a (spec)\n"
            "error: elaboration circularity detected\n"
            // The units of the cycle are placed as it is reported.
            "  decrementing Num_Pred for unit b (spec) new value = 0\n"
            "info:    \"b (spec)\" must be elaborated before \"a (spec)\"\n"
            "info:       reason: with clause\n"
            "  decrementing Num_Pred for unit a (spec) new value = 0\n"
            "info:    \"a (spec)\" must be elaborated before \"b (spec)\"\n"
            "info:       reason: with clause\n"
            "  decrementing Num_Pred for unit b (spec) new value = -1\n");
  // This line was written before the report switched to the error output, so it is the only one
  // left on the ordinary output.
  EXPECT_EQ(Out(), "Outer loop\n");
}

TEST_F(Legacy_Report, CycleThroughAnElaborateAllClosure) {
  // z's body has Elaborate_All on y, y's spec withs x, and x's body has
  // pragma Elaborate on z: x's body must come both before and after z's.
  Read("z.ali", "U z%b z.adb\nW y%s y.ads y.ali EA\nU z%s z.ads\n");
  Read("y.ali", "U y%s y.ads\nW x%s x.ads x.ali\n");
  Read("x.ali", "U x%b x.adb\nW z%s z.ads z.ali E\nU x%s x.ads\n");
  // Under -dv the passes announce themselves, which lets the test see that the older one ran.
  Debug_Flags("v");
  Run_Result r = Run();
  EXPECT_EQ(r.Raised, Types::Unrecoverable_Error);
  // Closure edges and their chains are made only while Component_Pass is false, so the
  // Elaborate_All explanation below depends on this pass.
  EXPECT_NE(Out().find("Doing old...\n"), std::string::npos);
  // Ids are z body 1, z spec 2, y 3, x body 4, x spec 5. Successor lists hold the newest edge
  // first, so from z's body the search takes the Elaborate edge to x's body, whose own edge leads
  // back. The chain then reads from x's body to its spec, to y, and ends at z's body.
  EXPECT_EQ(Err(),
            "error: elaboration circularity detected\n"
            "info:    \"x (body)\" must be elaborated before \"z (body)\"\n"
            "info:       reason: pragma Elaborate_All in unit \"z (body)\"\n"
            "info:          \"x (body)\"\n"
            "info:             must be elaborated along with its spec:\n"
            "info:          \"x (spec)\"\n"
            "info:             which is withed by:\n"
            "info:          \"y (spec)\"\n"
            "info:             which is withed by:\n"
            "info:          \"z (body)\"\n"
            "\n"
            "info:    \"z (body)\" must be elaborated before \"x (body)\"\n"
            "info:       reason: pragma Elaborate in unit \"x (body)\"\n"
            "\n");
}

TEST_F(Legacy_Report, EdgesBetweenInternalUnitsAreExplainedOnlyUnderDa) {
  Read("a-aaa.ali", "U ada.aaa%s a-aaa.ads\nW ada.bbb%s a-bbb.ads a-bbb.ali\n");
  Read("a-bbb.ali", "U ada.bbb%s a-bbb.ads\nW ada.aaa%s a-aaa.ads a-aaa.ali\n");
  EXPECT_EQ(Run().Raised, Types::Unrecoverable_Error);
  // The cycle is still found and raised, but both of its edges have internal ends and are left
  // out, so the headline stands alone.
  EXPECT_EQ(Err(), "error: elaboration circularity detected\n");

  SetUp();
  Read("a-aaa.ali", "U ada.aaa%s a-aaa.ads\nW ada.bbb%s a-bbb.ads a-bbb.ali\n");
  Read("a-bbb.ali", "U ada.bbb%s a-bbb.ads\nW ada.aaa%s a-aaa.ads a-aaa.ali\n");
  // The same units are read again after SetUp, so the flag is the only difference between the two
  // runs.
  Debug_Flags("a");
  EXPECT_EQ(Run().Raised, Types::Unrecoverable_Error);
  EXPECT_EQ(Err(),
            "error: elaboration circularity detected\n"
            "info:    \"ada.bbb (spec)\" must be elaborated before \"ada.aaa (spec)\"\n"
            "info:       reason: with clause\n"
            "\n"
            "info:    \"ada.aaa (spec)\" must be elaborated before \"ada.bbb (spec)\"\n"
            "info:       reason: with clause\n"
            "\n");
}

TEST_F(Legacy_Report, DependencyListing) {
  // An edge aimed at a body whose spec has Elaborate_Body, and the
  // desirable Elaborate.
  Read("main.ali", "U main%b main.adb\nW p%s p.ads p.ali\nW r%s r.ads r.ali ED\n");
  // EB on p's spec moves the edge from q off p's body (2) and onto the spec (3), which produces
  // the two "therefore" lines. The spec-first edge of p keeps the body as its target, because its
  // earlier unit is that very spec.
  Read("p.ali", "U p%b p.adb\nW q%s q.ads q.ali\nU p%s p.ads EB\n");
  Read("q.ali", "U q%s q.ads\n");
  Read("r.ali", "U r%b r.adb\nU r%s r.ads\n");
  Bindo::Order_Opt.Elab_Dependency_Output = true;
  Bindo::Order_Opt.Pessimistic_Elaboration_Order = true;  // both passes: listed once
  EXPECT_EQ(Run().Raised, "");
  // Entries appear in the order the edges were made: unit by unit, with a body's spec edge before
  // those of its with lines. The ED line on r makes two edges, a plain with on the spec and the
  // implicit Elaborate on the body.
  EXPECT_EQ(Out(),
            "\n"
            "                 ELABORATION ORDER DEPENDENCIES\n"
            "\n"
            "  \"p (spec)\" must be elaborated before \"main (body)\"\n"
            "     reason: with clause\n"
            "\n"
            "  \"r (spec)\" must be elaborated before \"main (body)\"\n"
            "     reason: with clause\n"
            "\n"
            "  \"r (body)\" must be elaborated before \"main (body)\"\n"
            "     reason: implicit Elaborate in unit \"main (body)\"\n"
            "     recompile \"main (body)\" with -vornel for full details\n"
            "\n"
            "  \"p (spec)\" must be elaborated before \"p (body)\"\n"
            "     reason: spec always elaborated before body\n"
            "\n"
            "  \"q (spec)\" must be elaborated before \"p (body)\"\n"
            "     reason: with clause\n"
            "  \"q (spec)\" must therefore be elaborated before \"p (spec)\"\n"
            "     (because \"p (spec)\" has a pragma Elaborate_Body)\n"
            "\n"
            "  \"r (spec)\" must be elaborated before \"r (body)\"\n"
            "     reason: spec always elaborated before body\n"
            "\n"
            "\n");
  // A flag left set would strip the prefix from messages written after the listing.
  EXPECT_FALSE(Binderr::Info_Prefix_Suppressed);

  // -Z: no heading, no empty lines; -de asks for it too.
  SetUp();
  Read("main.ali", "U main%b main.adb\nW q%s q.ads q.ali\n");
  Read("q.ali", "U q%s q.ads\n");
  Bindo::Order_Opt.Zero_Formatting = true;
  // The dependency switch is not set in this run; the debug flag alone has to bring the listing
  // out.
  Debug_Flags("e");
  Run();
  EXPECT_EQ(Out(),
            "  \"q (spec)\" must be elaborated before \"main (body)\"\n"
            "     reason: with clause\n");

  // The older pass alone lists nothing.
  SetUp();
  Read("main.ali", "U main%b main.adb\nW q%s q.ads q.ali\n");
  Read("q.ali", "U q%s q.ads\n");
  Bindo::Order_Opt.Elab_Dependency_Output = true;
  Debug_Flags("p");
  Run();
  // Collect_Unit_Dependencies lists edges only during the component pass, so with that pass left
  // out the switch has no effect.
  EXPECT_EQ(Out(), "");
}

TEST_F(Legacy_Report, OrderAndClosureListings) {
  Read("main.ali",
       "U main%b main.adb\nW p%s p.ads p.ali\nW ada.text_io%s a-textio.ads a-textio.ali\n");
  // The last field of a D line, where present, names a subunit. The first line has none and is
  // skipped as a subunit, p-sub.adb is new, and the third repeats p.adb, which p's body has
  // already listed.
  Read("p.ali",
       "U p%b p.adb\nU p%s p.ads\nD p.adb 20240101120000 0123abcd\n"
       "D p-sub.adb 20240101120000 0123abcd p.sub\n"
       "D p.adb 20240101120000 0123abcd p.again\n");
  Read("a-textio.ali", "U ada.text_io%s a-textio.ads\n");
  Bindo::Order_Opt.Elab_Order_Output = true;
  Bindo::Order_Opt.List_Closure = true;
  // The closure listing starts from the right-hand end of this order, so main.adb comes first. The
  // predefined a-textio.ads shows up in the order but not among the sources.
  EXPECT_EQ(Run().Order, "ada.text_io%s p%s p%b main%b");
  // Sources from the last unit back; subunits after; each file once.
  EXPECT_EQ(Out(),
            "\n"
            "ELABORATION ORDER\n"
            "   ada.text_io (spec)\n"
            "   p (spec)\n"
            "   p (body)\n"
            "   main (body)\n"
            "\n"
            "\n"
            "REFERENCED SOURCES\n"
            "   main.adb\n"
            "   p.adb\n"
            "   p.ads\n"
            "   p-sub.adb\n"
            "\n");

  // The captured text is emptied but nothing is read again, so the second order is computed from
  // the same units.
  Out().clear();
  Bindo::Order_Opt.Zero_Formatting = true;
  Bindo::Order_Opt.List_Closure_All = true;
  Bindo::Elaboration_Order order;
  Bindo::Legacy_Elaboration_Order(order);
  // With all sources requested, a-textio.ads appears last among the units' files because its unit
  // was placed first. The files of the first listing are written again, which shows that the
  // record of written sources starts afresh on each call.
  EXPECT_EQ(Out(),
            "ada.text_io (spec)\n"
            "p (spec)\n"
            "p (body)\n"
            "main (body)\n"
            "main.adb\n"
            "p.adb\n"
            "p.ads\n"
            "a-textio.ads\n"
            "p-sub.adb\n");
}

TEST_F(Legacy_Report, OrderListingLeavesOutStandAloneInterfaces) {
  Read("a.ali", "U a%s a.ads\n");
  Read("b.ali", "U b%s b.ads\n");
  // Unit 2 is b, the second one read.
  ALI::Unit[2].SAL_Interface = true;
  Bindo::Order_Opt.Elab_Order_Output = true;
  // The interface unit keeps its place in the computed order; it is dropped only when the order is
  // printed.
  EXPECT_EQ(Run().Order, "a%s b%s");
  EXPECT_EQ(Out(), "\nELABORATION ORDER\n   a (spec)\n\n");
}

TEST_F(Legacy_Report, SelfCheckOfAnOrder) {
  Read("main.ali", "U main%b main.adb\nW p%s p.ads p.ali\n");
  Read("p.ali", "U p%b p.adb\nU p%s p.ads\n");
  Bindo::Elaboration_Order order;
  Bindo::Legacy_Elaboration_Order(order);
  // The computed order must pass without a word, which gives the failing checks below a baseline.
  Bindo::Legacy::Validate_Legacy_Order(order, true);
  EXPECT_EQ(Out(), "");

  // The body first: an edge broken and the pair split.
  using Bindo::Legacy::UNR;
  for (ALI::U_Id u = 1; u <= 3; ++u) UNR[u].Seen_In_Check = false;
  // Order_Index has to agree with the list handed to the check: body 2 first, spec 3 second, main
  // 3rd. The edge from p's spec to main still holds, while the one from p's spec to its body is
  // now reversed.
  UNR[2].Order_Index = 1;
  UNR[3].Order_Index = 2;
  UNR[1].Order_Index = 3;
  Bindo::Legacy::Validate_Legacy_Order({2, 3, 1}, true);
  // The reversed edge gives the first line. The spec and body of p are then reported one after the
  // other, each with the component of two units they share.
  EXPECT_EQ(Out(),
            "New:  elab order failed\n"
            "New: Bad body with SCC of size 2:\n"
            "1. p (body)\n"
            "2. p (spec)\n"
            "\n"
            "New: Bad spec with SCC of size 2:\n"
            "1. p (body)\n"
            "2. p (spec)\n"
            "\n");
  Out().clear();
  // The second argument selects the label. With false, the same wrong order gives just the
  // failed-order line, without the reports on the pair.
  Bindo::Legacy::Validate_Legacy_Order({2, 3, 1}, false);
  EXPECT_EQ(Out(), "Old:  elab order failed\n");
}

}  // namespace
