// The graph-based order of small partitions, with its listings.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bind/order/bindo_test_support.h"

namespace {

using Bindo_Test::Err;
using Bindo_Test::Out;
using Bindo_Test::Unit_Line;

// Unit p: the elaboration of its spec calls f, whose body is in p's body.
const std::string Spec_Calls_Own_Body =
    "G a f\n"
    "G c s s s [p__elab_spec p 1 1 none]\n"
    "G c Z s b [f p 2 4 none]\n"
    "G r c none [p__elab_spec p 1 1 none] [f p 2 4 none]\n";

// Both table tests run each row the same way: Setup reads library files into a fresh fixture, the
// flag letters are set, and the partition is bound. Expected belongs to the graph model, the two
// Legacy columns to the other model. "FAILS" in one of these three columns means that the bind
// must return false with a circularity message.
struct Order_Case {
  const char* Title;
  std::function<void(Bindo_Test::Order_Test&)> Setup;
  const char* Underscore_Flags;  // "-d_" letters set for the bind
  const char* Expected;          // the unit names in order, or "FAILS"
  // The legacy model's orders ("-H", "-H -p"), and the messages its
  // component pass posts on the way.
  const char* Legacy;
  // Kept apart from Legacy because the pessimistic model puts off bodies that nothing waits for:
  // for main withing p, Legacy has "p%s p%b main%b" and this column "p%s main%b p%b".
  const char* Legacy_Pessimistic;
  // Compared whole when the legacy order succeeds, and as the start of the messages when it fails.
  // The default lets a row without such messages leave it out.
  const char* Legacy_Err = "";
};

// Makes Read callable from the row lambdas, which are not members of the fixture. They receive the
// base class and cast down to this one; the cast is valid because the tests that run the rows are
// declared on Order_Table, so the object really has that type.
class Order_Table : public Bindo_Test::Order_Test {
 public:
  using Order_Test::Read;
};

// Rows are independent of each other but not of what was read before them: a Setup adds to the
// process-wide library tables, so the fixture must be reset before each row is run.
std::vector<Order_Case> Cases() {
  return {
      {"empty partition", [](auto&) {}, "", "", "", ""},
      {"independent specs by name",
       [](auto& t) {
         // b is read first, so the expected "a%s b%s" cannot come from the order of reading.
         static_cast<Order_Table&>(t).Read("b.ali", {{"b%s", "b.ads", "", {}}});
         static_cast<Order_Table&>(t).Read("a.ali", {{"a%s", "a.ads", "", {}}});
       },
       "", "a%s b%s", "a%s b%s", "b%s a%s"},
      {"predefined, then internal, then preelaborated, then by name",
       [](auto& t) {
         auto& r = static_cast<Order_Table&>(t);
         // By name alone the order would be aaa, ada, bbb. The predefined ada moves to the front,
         // and the "PR" mark takes bbb ahead of aaa, which leaves the lowest name last.
         r.Read("aaa.ali", {{"aaa%s", "aaa.ads", "", {}}});
         r.Read("bbb.ali", {{"bbb%s", "bbb.ads", "PR", {}}});
         r.Read("ada.ali", {{"ada%s", "ada.ads", "", {}}});
       },
       "", "ada%s bbb%s aaa%s", "ada%s bbb%s aaa%s", "ada%s bbb%s aaa%s"},
      {"spec, its body right after it, then the unit that withs it",
       [](auto& t) {
         auto& r = static_cast<Order_Table&>(t);
         // main is read before p, and p's file lists the body before the spec, so the expected
         // order is not the order of the tables. The with clause itself asks just for p's spec;
         // p's body coming before main is the model's choice, and the pessimistic column shows the
         // other one.
         r.Read("main.ali", {{"main%b", "main.adb", "", {"p%s p.ads p.ali"}}});
         r.Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}});
       },
       "", "p%s p%b main%b", "p%s p%b main%b", "p%s main%b p%b"},
      {"a component waits for what its body withs",
       [](auto& t) {
         auto& r = static_cast<Order_Table&>(t);
         // p's spec withs nothing and could be elaborated at once. It still comes after y and zz,
         // because spec and body are taken together and the body withs zz, which in turn withs y.
         r.Read("c.ali", {{"c%b", "c.adb", "", {"p%s p.ads p.ali"}}});
         r.Read("p.ali", {{"p%b", "p.adb", "", {"zz%s zz.ads zz.ali"}}, {"p%s", "p.ads", "", {}}});
         r.Read("zz.ali", {{"zz%s", "zz.ads", "", {"y%s y.ads y.ali"}}});
         r.Read("y.ali", {{"y%s", "y.ads", "", {}}});
       },
       "", "y%s zz%s p%s p%b c%b", "y%s zz%s p%s p%b c%b", "y%s zz%s p%s c%b p%b"},
      {"limited withs and withs of unknown units add nothing",
       [](auto& t) {
         auto& r = static_cast<Order_Table&>(t);
         // The file of nosuch is never read. The graph model passes over the with in silence,
         // while the legacy model posts the error in the last field and still gives an order.
         r.Read("a.ali", {{"a%s", "a.ads", "", {"nosuch%s nosuch.ads nosuch.ali"}}});
         r.Read("b.ali", {{"b%s", "b.ads", "", {}}});
         // "Y": a limited with of b.
         std::string text = Bindo_Test::Library_File({{"aa%s", "aa.ads", "", {}}});
         // The line goes in front of the first "D " line. That line has to be there: find would
         // otherwise give npos, and insert throws on it. Were the limited with counted as an edge,
         // b would come before aa; the expected order has it after.
         text.insert(text.find("D "), "Y b%s b.ads b.ali\n");
         // A failing ASSERT here leaves the lambda and not the test, so the row is still bound and
         // compared afterwards.
         ASSERT_NE(ALI::Scan_ALI(Namet::Find_Name_For_Text("aa.ali"), text, {.Skip_Keys = "X"}), 0);
       },
       "", "a%s aa%s b%s", "a%s aa%s b%s", "b%s aa%s a%s",
       "error: \"a.ads\" depends on \"nosuch (spec)\" which no longer exists\n"},
      {"a body's Elaborate on its own spec",
       [](auto& t) {
         // Elaborate on p asks for p's body before the withing unit, which here is that same body.
         // The graph model still finds an order; both legacy orders end in a circularity.
         static_cast<Order_Table&>(t).Read(
             "p.ali", {{"p%b", "p.adb", "", {"p%s p.ads p.ali E"}}, {"p%s", "p.ads", "", {}}});
       },
       "", "p%s p%b", "FAILS", "FAILS"},
      {"Elaborate_Body inside a circuit through the body",
       [](auto& t) {
         // q needs p's spec and p's body needs q, so q has to stand between the two.
         // Elaborate_Body ("EB") demands that nothing does, which leaves no order.
         auto& r = static_cast<Order_Table&>(t);
         r.Read("p.ali", {{"p%b", "p.adb", "", {"q%s q.ads q.ali"}}, {"p%s", "p.ads", "EB", {}}});
         r.Read("q.ali", {{"q%s", "q.ads", "", {"p%s p.ads p.ali"}}});
       },
       "", "FAILS", "FAILS", "FAILS"},
      {"the same with Elaborate_Body ignored (-d_b)",
       [](auto& t) {
         auto& r = static_cast<Order_Table&>(t);
         r.Read("p.ali", {{"p%b", "p.adb", "", {"q%s q.ads q.ali"}}, {"p%s", "p.ads", "EB", {}}});
         r.Read("q.ali", {{"q%s", "q.ads", "", {"p%s p.ads p.ali"}}});
       },
       "b", "p%s q%s p%b", "FAILS", "FAILS"},
      {"Elaborate_Body keeps the pair together",
       [](auto& t) {
         auto& r = static_cast<Order_Table&>(t);
         // Without the pragma x's body would wait for b.
         r.Read("x.ali", {{"x%b", "x.adb", "", {"b%s b.ads b.ali"}}, {"x%s", "x.ads", "EB", {}}});
         r.Read("b.ali", {{"b%s", "b.ads", "", {}}});
         r.Read("a.ali", {{"a%s", "a.ads", "", {}}});
       },
       "", "a%s b%s x%s x%b", "a%s b%s x%s x%b", "b%s x%s x%b a%s"},
      {"Elaborate_All inside a component fails the order",
       [](auto& t) {
         auto& r = static_cast<Order_Table&>(t);
         r.Read("c.ali", {{"c%b", "c.adb", "", {"p%s p.ads p.ali EA"}}, {"c%s", "c.ads", "", {}}});
         r.Read("p.ali", {{"p%b", "p.adb", "", {"c%s c.ads c.ali"}}, {"p%s", "p.ads", "", {}}});
       },
       "", "FAILS", "FAILS", "FAILS"},
      {"the same with Elaborate_All ignored (-d_a)",
       [](auto& t) {
         auto& r = static_cast<Order_Table&>(t);
         // What is left are plain withs: p's body needs c's spec and c's body needs p's spec. Both
         // specs first and then both bodies satisfies that, with c's body last.
         r.Read("c.ali", {{"c%b", "c.adb", "", {"p%s p.ads p.ali EA"}}, {"c%s", "c.ads", "", {}}});
         r.Read("p.ali", {{"p%b", "p.adb", "", {"c%s c.ads c.ali"}}, {"p%s", "p.ads", "", {}}});
       },
       "a", "c%s p%s p%b c%b", "FAILS", "FAILS"},
      {"an invocation cycle of the static model fails",
       [](auto& t) {
         // The call makes p's spec wait for p's body, while a body always waits for its spec. The
         // legacy model gives an order here, so the invocation does not hold it up.
         static_cast<Order_Table&>(t).Read(
             "p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}}, Spec_Calls_Own_Body);
       },
       "", "FAILS", "p%s p%b", "p%s p%b"},
      {"an invocation cycle of the dynamic model is broken by weak elaboration",
       [](auto& t) {
         // "DE" marks both units as compiled with the dynamic model. The edge from the call is
         // then weak: it may be passed over when nothing else can be elaborated, so the file that
         // failed in the row above now gets an order.
         static_cast<Order_Table&>(t).Read("p.ali",
                                           {{"p%b", "p.adb", "DE", {}}, {"p%s", "p.ads", "DE", {}}},
                                           Spec_Calls_Own_Body);
       },
       "", "p%s p%b", "p%s p%b", "p%s p%b"},
      {"weak elaboration takes the fewest pending invocations, then the lower name",
       [](auto& t) {
         // At the start a waits for two invocations (b and c), b for one (c) and c for one (a). b
         // and c tie at one, and b has the lower name. With b done, a waits just for c and c just
         // for a, so the name decides again and a goes before c.
         auto& r = static_cast<Order_Table&>(t);
         // Invocation edges b->a, c->a, c->b and a->c.
         r.Read("a.ali", {{"a%s", "a.ads", "DE", {}}},
                "G c s s s [a__e a 1 1 none]\n"
                "G c Z s s [fa a 2 1 none]\n"
                "G r c none [a__e a 1 1 none] [fb b 1 1 none]\n"
                "G r c none [a__e a 1 1 none] [fc c 1 1 none]\n");
         r.Read("b.ali", {{"b%s", "b.ads", "DE", {}}},
                "G c s s s [b__e b 1 1 none]\n"
                "G c Z s s [fb b 1 1 none]\n"
                "G r c none [b__e b 1 1 none] [fc c 1 1 none]\n");
         r.Read("c.ali", {{"c%s", "c.ads", "DE", {}}},
                "G c s s s [c__e c 1 1 none]\n"
                "G c Z s s [fc c 1 1 none]\n"
                "G r c none [c__e c 1 1 none] [fa a 2 1 none]\n");
       },
       "", "b%s a%s c%s", "a%s b%s c%s", "c%s b%s a%s"},
      {"weak elaboration of an Elaborate_Body pair starts with the spec",
       [](auto& t) {
         // The same weak cycle, with the pair now bound together by "EB". Starting with the spec
         // is what allows the body to follow it directly.
         static_cast<Order_Table&>(t).Read(
             "p.ali", {{"p%b", "p.adb", "DE", {}}, {"p%s", "p.ads", "DE EB", {}}},
             Spec_Calls_Own_Body);
       },
       "", "p%s p%b", "p%s p%b", "p%s p%b"},
      {"a root without elaboration code adds no edge",
       [](auto& t) {
         // Without "NE" this file is the failing static row above. The mark says that the spec has
         // no elaboration code, so its call of f is never made and no edge runs from the body back
         // to the spec.
         static_cast<Order_Table&>(t).Read(
             "p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "NE", {}}}, Spec_Calls_Own_Body);
       },
       "", "p%s p%b", "p%s p%b", "p%s p%b"},
      {"invocations of a stand-alone library's interface are dropped",
       [](auto& t) {
         auto& r = static_cast<Order_Table&>(t);
         // "P SL" marks the library as stand-alone. The graph model leaves its unit out of the
         // order altogether, so m's with clause and its call of g find no unit to wait for. The
         // legacy columns still list lib.
         r.Read("lib.ali", {{"lib%s", "lib.ads", "", {}}}, "G c Z s s [g lib 1 1 none]\n", "P SL");
         r.Read("m.ali", {{"m%s", "m.ads", "", {"lib%s lib.ads lib.ali"}}},
                "G c s s s [m__elab_spec m 1 1 none]\n"
                "G r c none [m__elab_spec m 1 1 none] [g lib 1 1 none]\n");
       },
       "", "m%s", "lib%s m%s", "lib%s m%s"},
  };
}

// Runs the table through the graph model, which is in force as long as the legacy switch is not
// set.
TEST_F(Order_Table, SmallPartitions) {
  for (const Order_Case& c : Cases()) {
    SCOPED_TRACE(c.Title);
    // The framework sets the fixture up once for the whole test, but each row needs empty tables
    // and messages. Calling the pair by hand keeps the calls balanced: the framework's SetUp meets
    // the first TearDown here, and the last SetUp its final TearDown.
    TearDown();
    SetUp();
    c.Setup(*this);
    // Each letter stands for one flag, so "b" sets "-d_b", and an empty string sets none. They
    // have to be set after SetUp and before the bind.
    for (const char* f = c.Underscore_Flags; *f != '\0'; ++f)
      Debug::Store_Underscore_Debug_Flag(*f, true);
    // The column is a C string, so it is turned into a std::string first; == on the pointer would
    // compare addresses and not text.
    if (std::string(c.Expected) == "FAILS") {
      Bindo::Elaboration_Order order;
      EXPECT_FALSE(Bind(order));
      EXPECT_NE(Err().find("error: Elaboration circularity detected"), std::string::npos) << Err();
      // The lines that explain the circuit must not count as errors of their own.
      EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
    } else {
      // Order_Names does the bind, so it must run before the messages are looked at on the next
      // line.
      EXPECT_EQ(Order_Names(), c.Expected);
      EXPECT_EQ(Err(), "");
    }
  }
}

// The same partitions ordered by the legacy model, optimistic ("-H") and
// pessimistic ("-H -p"); its own circularity text ends a failing order.
TEST_F(Order_Table, SmallPartitionsInTheLegacyModel) {
  // Each row is bound twice from the start, because both the expected order and the expected
  // messages depend on the mode.
  for (bool pessimistic : {false, true}) {
    for (const Order_Case& c : Cases()) {
      SCOPED_TRACE(std::string(c.Title) + (pessimistic ? " (-H -p)" : " (-H)"));
      TearDown();
      SetUp();
      c.Setup(*this);
      for (const char* f = c.Underscore_Flags; *f != '\0'; ++f)
        Debug::Store_Underscore_Debug_Flag(*f, true);
      // Set in each round after SetUp and before the bind, so that both switches have a known
      // value whatever the fixture does to them.
      Bindo::Order_Opt.Legacy_Order_Requested = true;
      Bindo::Order_Opt.Pessimistic_Elaboration_Order = pessimistic;
      std::string expected_err;
      bool dynamic = false;
      // Unit numbers start at 1. A single unit of the dynamic model is enough to keep the two
      // warnings about "-p" away. The loop has to follow Setup; for the empty partition it finds
      // no unit, so the warnings are expected there too.
      for (ALI::U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) dynamic |= ALI::Unit[u].Dynamic_Elab;
      if (pessimistic && !dynamic) {
        expected_err =
            "warning: use of -p switch questionable\n"
            "warning: since all units compiled with static elaboration model\n";
      }
      // The switch warnings come before what the model posts, and the text is compared in that
      // order.
      expected_err += c.Legacy_Err;
      const std::string expected = pessimistic ? c.Legacy_Pessimistic : c.Legacy;
      Bindo::Elaboration_Order order;
      if (expected == "FAILS") {
        EXPECT_FALSE(Bind(order));
        // Position 0 means that the messages begin with the expected text, with nothing posted
        // earlier. What follows the heading, the description of the circuit, is left open.
        EXPECT_EQ(Err().find(expected_err + "error: elaboration circularity detected\n"), 0u)
            << Err();
      } else {
        EXPECT_TRUE(Bind(order)) << Err();
        EXPECT_EQ(Names(order), expected);
        EXPECT_EQ(Err(), expected_err);
        // Positions count from 1 and the vector from 0. The legacy model has to fill them in just
        // as the graph model does.
        for (size_t i = 0; i < order.size(); ++i)
          EXPECT_EQ(ALI::Unit[order[i]].Order_Position, static_cast<int32_t>(i + 1));
      }
    }
  }
}

// The graph model's side of the position check: p%s gets 1, p%b gets 2 and main%b gets 3. The
// order is asserted first, since the positions mean little if it is wrong.
TEST_F(Order_Table, PositionsFollowTheOrder) {
  Read("main.ali", {{"main%b", "main.adb", "", {"p%s p.ads p.ali"}}});
  Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}});
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  ASSERT_EQ(Names(order), "p%s p%b main%b");
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(ALI::Unit[order[i]].Order_Position, static_cast<int32_t>(i + 1));
}

// Sets the legacy switch by itself and leaves "-p" as the fixture has it. The expected order is
// the optimistic one; the pessimistic model would put p's body last.
TEST_F(Order_Table, LegacySwitchStillGivesAnOrder) {
  Read("main.ali", {{"main%b", "main.adb", "", {"p%s p.ads p.ali"}}});
  Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}});
  Bindo::Order_Opt.Legacy_Order_Requested = true;
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  EXPECT_EQ(Names(order), "p%s p%b main%b");
}

// --- Listings.

class Listings : public Bindo_Test::Order_Test {
 protected:
  // ada is withed without file names and is a predefined unit. The tests use it to tell the
  // listings that include such units from those that leave them out.
  void Read_Main_And_P() {
    Read("main.ali", {{"main%b", "main.adb", "", {"p%s p.ads p.ali E", "ada%s"}}});
    Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}});
    Read("ada.ali", {{"ada%s", "ada.ads", "", {}}});
  }
};

TEST_F(Listings, OrderWithAndWithoutFormatting) {
  Read_Main_And_P();
  Bindo::Order_Opt.Elab_Order_Output = true;
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  EXPECT_EQ(Out(),
            "\nELABORATION ORDER\n   ada (spec)\n   p (spec)\n   p (body)\n   main (body)\n\n");
  // The output gathers over binds. Both it and the order are emptied before the same tables are
  // bound again, so the second comparison sees the second listing alone.
  Out().clear();
  Bindo::Order_Opt.Zero_Formatting = true;
  order.clear();
  ASSERT_TRUE(Bind(order));
  EXPECT_EQ(Out(), "ada (spec)\np (spec)\np (body)\nmain (body)\n");
}

// No library file is read. Binding nothing succeeds, and both headings are still written, the
// dependencies ahead of the order.
TEST_F(Listings, EmptyOrder) {
  Bindo::Order_Opt.Elab_Order_Output = true;
  Bindo::Order_Opt.Elab_Dependency_Output = true;
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(Out(), "\nELABORATION ORDER DEPENDENCIES\n\n\n\nELABORATION ORDER\n\n");
}

TEST_F(Listings, DependenciesOfUserUnitsWithReasons) {
  Read_Main_And_P();
  Bindo::Order_Opt.Elab_Dependency_Output = true;
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  // Pragma Elaborate on p: edges from p's spec and from p's body; nothing
  // for the predefined unit.  The entries go with the heading to the
  // current output.
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(Out(),
            "\nELABORATION ORDER DEPENDENCIES\n\n"
            "   unit \"p (body)\" must be elaborated before unit \"main (body)\"\n"
            "     reason: unit \"main (body)\" has with clause and pragma Elaborate for unit "
            "\"p (body)\"\n"
            "   unit \"p (spec)\" must be elaborated before unit \"p (body)\"\n"
            "     reason: spec must be elaborated before body\n"
            "   unit \"p (spec)\" must be elaborated before unit \"main (body)\"\n"
            "     reason: unit \"main (body)\" has with clause and pragma Elaborate for unit "
            "\"p (spec)\"\n"
            "\n");
  // This flag is shared by the whole process, so the bind must leave it down once the entries are
  // written.
  EXPECT_FALSE(Binderr::Info_Prefix_Suppressed);

  // Ignoring Elaborate (-d_e) leaves one with edge from the spec.
  Err().clear();
  Out().clear();
  // Drops the heading and the closing blank line; the entries keep their indentation.
  Bindo::Order_Opt.Zero_Formatting = true;
  Debug::Store_Underscore_Debug_Flag('e', true);
  order.clear();
  ASSERT_TRUE(Bind(order));
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(Out(),
            "   unit \"p (spec)\" must be elaborated before unit \"p (body)\"\n"
            "     reason: spec must be elaborated before body\n"
            "   unit \"p (spec)\" must be elaborated before unit \"main (body)\"\n"
            "     reason: unit \"main (body)\" has with clause for unit \"p (spec)\"\n");
}

// a waits for b through Elaborate_All and for c through an invocation, d waits for a through the
// forced order file, so each edge is listed with a different reason.
TEST_F(Listings, DependencyReasonsOfEveryKind) {
  Read("a.ali", {{"a%s", "a.ads", "", {"b%s b.ads b.ali EA"}}},
       "G c s s s [a__elab_spec a 1 1 none]\n"
       "G r c none [a__elab_spec a 1 1 none] [g c 3 4 none]\n");
  Read("b.ali", {{"b%s", "b.ads", "", {}}});
  Read("c.ali", {{"c%s", "c.ads", "", {}}}, "G c Z s s [g c 3 4 none]\n");
  Read("d.ali", {{"d%s", "d.ads", "", {}}});
  std::string file = Write("forced.txt", "a (spec)\nd (spec)\n");
  // The pointer refers to the characters of file, so that string must stay alive and unchanged
  // until the bind is done.
  Butil::Forced_Order_File_Name = file.c_str();
  Bindo::Order_Opt.Elab_Dependency_Output = true;
  Bindo::Order_Opt.Zero_Formatting = true;
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(Out(),
            "a (spec) <-- d (spec)\n"
            "   unit \"a (spec)\" must be elaborated before unit \"d (spec)\"\n"
            "     reason: unit \"d (spec)\" has a dependency on unit \"a (spec)\" forced by -f "
            "switch\n"
            "   unit \"b (spec)\" must be elaborated before unit \"a (spec)\"\n"
            "     reason: unit \"a (spec)\" has with clause and pragma Elaborate_All for unit "
            "\"b (spec)\"\n"
            "   unit \"c (spec)\" must be elaborated before unit \"a (spec)\"\n"
            "     reason: unit \"a (spec)\" invokes a construct of unit \"c (spec)\" at "
            "elaboration time\n");
  // b and c wait for nothing and go by name, a waits for both, and d for a.
  EXPECT_EQ(Names(order), "b%s c%s a%s d%s");
}

TEST_F(Listings, ForcedOrderFileNamesAndDuplicates) {
  Read("a.ali", {{"a%s", "a.ads", "", {}}});
  Read("b.ali", {{"b%s", "b.ads", "", {}}});
  Read("c.ali", {{"c%s", "c.ads", "", {}}});
  Read("ada.ali", {{"ada%s", "ada.ads", "", {}}});
  Read("lib.ali", {{"lib%s", "lib.ads", "", {}}}, "", "P SL");
  std::string file = Write("forced.txt",
                           "nosuch\nada (spec)\nc (spec)\n-- a comment\nb (spec)\nc (spec)\n"
                           "lib (spec)\na (spec)\n");
  Bindo::Order_Opt.Force_Elab_Order_File = file;
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  EXPECT_EQ(Out(),
            "\"nosuch\": not present; ignored\n"
            "\"ada%s\": predefined unit ignored\n"
            "c (spec) <-- b (spec)\n"
            "\"lib%s\": not present; ignored\n"
            "b (spec) <-- a (spec)\n");
  // The duplicate is an error and is counted, but the bind still succeeds and the remaining pairs
  // take effect.
  EXPECT_EQ(Err(), "error: " + file + ":6: duplicate unit name \"c (spec)\" from line 3\n");
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
  // The forced pairs turn a, b, c round into c, b, a. lib is missing, as a unit of a stand-alone
  // library.
  EXPECT_EQ(Names(order), "ada%s c%s b%s a%s");
}

TEST_F(Listings, ReferencedSources) {
  // The two "D" lines name subunits, one of main and one of the predefined ada. Just the first is
  // expected in the listings.
  Read("main.ali", {{"main%b", "main.adb", "", {"p%s p.ads p.ali", "ada%s"}}},
       "D main-sub.adb 20240101120000 0123abcd main.sub\n"
       "D a-sub.adb 20240101120000 0123abcd ada.sub\n");
  Read("p.ali", {{"p%b", "p.adb", "", {}}, {"p%s", "p.ads", "", {}}});
  Read("ada.ali", {{"ada%s", "ada.ads", "", {}}});
  Bindo::Order_Opt.List_Closure = true;
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  // Sources follow the order in which the units were read, not the elaboration order, which would
  // start with p.ads. The subunit comes after all units.
  EXPECT_EQ(Out(), "\nREFERENCED SOURCES\n   main.adb\n   p.adb\n   p.ads\n   main-sub.adb\n\n");
  Out().clear();
  // Adds the predefined unit's own source, ada.ads, but still not the subunit of ada.
  Bindo::Order_Opt.List_Closure_All = true;
  Bindo::Order_Opt.Zero_Formatting = true;
  order.clear();
  ASSERT_TRUE(Bind(order));
  EXPECT_EQ(Out(), "main.adb\np.adb\np.ads\nada.ads\nmain-sub.adb\n");
}

TEST_F(Listings, PhaseTextsKeepTheirBlanks) {
  Read("a.ali", {{"a%s", "a.ads", "", {}}});
  Debug::Store_Underscore_Debug_Flag('S', true);
  Debug::Store_Underscore_Debug_Flag('V', true);
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  // Pads as the phase writer does. The longest text, "constructing invocation graph...", has
  // exactly 32 characters, so resize cuts nothing off.
  auto line = [](std::string text) {
    text.resize(32, ' ');
    return text + "\n";
  };
  // The phases nest: validating a graph starts and ends inside its construction, and everything
  // lies between the first and last lines about the units.
  EXPECT_EQ(Out(),
            line("elaborating units...") + line("collecting units...") + line("units collected.") +
                line("constructing library graph...") + line("validating library graph...") +
                line("library graph validated.") + line("library graph constructed.") +
                line("constructing invocation graph...") + line("validating invocation graph...") +
                line("invocation graph validated.") + line("invocation graph constructed.") +
                line("augmenting library graph...") + line("library graph augmented.") +
                line("discovering components...") + line("components discovered.") +
                line("validating elaboration order...") + line("elaboration order validated.") +
                line("units elaborated."));
}

}  // namespace

namespace {

// --- Invocation edges made by the augmentation.

class Augmentation : public Bindo_Test::Order_Test {};

TEST_F(Augmentation, EveryUnitReachedDependsOnTheRootsUnitOnly) {
  // a's elaboration calls x in b, which calls y in c.
  Read("a.ali", {{"a%s", "a.ads", "", {}}},
       "G c s s s [a__elab_spec a 1 1 none]\n"
       "G r c none [a__elab_spec a 1 1 none] [x b 1 1 none]\n");
  Read("b.ali", {{"b%s", "b.ads", "", {}}},
       "G c Z s s [x b 1 1 none]\n"
       "G r c none [x b 1 1 none] [y c 1 1 none]\n");
  Read("c.ali", {{"c%s", "c.ads", "", {}}}, "G c Z s s [y c 1 1 none]\n");
  Bindo::Order_Opt.Elab_Dependency_Output = true;
  Bindo::Order_Opt.Zero_Formatting = true;
  // Makes the bind dump the library graph with the augmentation's counts, which are checked below.
  Debug::Store_Underscore_Debug_Flag('L', true);
  Bindo::Elaboration_Order order;
  ASSERT_TRUE(Bind(order));
  // b before c shows that no edge was made from c to b: had b been made to wait for c, c would
  // come first.
  EXPECT_EQ(Names(order), "b%s c%s a%s");
  EXPECT_EQ(Err(), "");
  // The "-e" entries follow the dump on the same output.
  EXPECT_NE(Out().find("Library Graph end\n\n"
                       "   unit \"b (spec)\" must be elaborated before unit \"a (spec)\"\n"
                       "     reason: unit \"a (spec)\" invokes a construct of unit \"b (spec)\" at "
                       "elaboration time\n"
                       "   unit \"c (spec)\" must be elaborated before unit \"a (spec)\"\n"
                       "     reason: unit \"a (spec)\" invokes a construct of unit \"c (spec)\" at "
                       "elaboration time\n"),
            std::string::npos)
      << Out();
  // The counts must open the output, ahead of the first dumped graph. Three vertices are visited,
  // a's elaboration, x and y, and they form one path of length three.
  EXPECT_EQ(Out()
                .substr(0, Out().find("Library Graph end"))
                .find("Library Graph Augmentation\n\n"
                      "Vertices visited   :      3\n"
                      "Longest path length:      3\n"),
            0u);
}

TEST_F(Augmentation, PathsBackIntoTheRootsUnit) {
  // p's elaboration calls f in q, which calls g back in p: a self-edge on
  // p's spec, unless the call back is an internal controlled action.
  for (char kind : {'c', 'l'}) {
    SCOPED_TRACE(kind);
    // The second round reads the same units again, so the tables of the first must be gone.
    TearDown();
    SetUp();
    Read("p.ali", {{"p%s", "p.ads", "", {}}},
         "G c s s s [p__elab_spec p 1 1 none]\n"
         "G c Z s s [g p 2 1 none]\n"
         "G r c none [p__elab_spec p 1 1 none] [f q 1 1 none]\n");
    // The letter after "G r" is the kind of the invocation, and it is all that differs between the
    // two rounds.
    Read("q.ali", {{"q%s", "q.ads", "", {}}},
         std::string("G c Z s s [f q 1 1 none]\n") + "G r " + kind +
             " none [f q 1 1 none] [g p 2 1 none]\n");
    Bindo::Elaboration_Order order;
    if (kind == 'l') {
      ASSERT_TRUE(Bind(order)) << Err();
      // Without the self-edge there remains p's call of f, which puts q first.
      EXPECT_EQ(Names(order), "q%s p%s");
    } else {
      // A unit that waits for itself is a circuit of one, and the diagnosis names p on both sides.
      EXPECT_FALSE(Bind(order));
      EXPECT_NE(Err().find("info:      unit \"p (spec)\" invokes a construct of unit \"p (spec)\" "
                           "at elaboration time\n"),
                std::string::npos)
          << Err();
    }
  }
}

}  // namespace
