// Node utilities.
#include "tree/sinfo_utils.h"

#include <gtest/gtest.h>

#include "core/debug.h"
#include "tree/atree.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Atree;
using namespace Sinfo::Nodes;
using namespace Sinfo::Utils;
using Tree_Testing::Failure_Of;

// Fixture order matters: the base class sets up first, then the node store, then the lists, so
// that a test body can create nodes straight away.
class SinfoUtilsTest : public Tree_Testing::Tree_Test {
 protected:
  void SetUp() override {
    Tree_Test::SetUp();
    Atree_Initialize();
    Nlists::Nlists_Initialize();
  }
  static Node_Id Pragma_Named(Types::Name_Id name) {
    Node_Id p = Create_Node(N_PRAGMA, 0);
    Node_Id id = Create_Node(N_IDENTIFIER, 0);
    Set_Chars(id, name);
    Set_Pragma_Identifier(p, id);
    return p;
  }
};

TEST_F(SinfoUtilsTest, PragmaNameMappings) {
  Node_Id p = Pragma_Named(500);
  EXPECT_EQ(Effective_Pragma_Name(p), 500);
  Add_Pragma_Name_Mapping(500, 600);
  // A second mapping for 500 is accepted but does not replace the first: the lookup below still
  // gives 600, so the earliest entry wins.
  Add_Pragma_Name_Mapping(500, 700);
  EXPECT_EQ(Effective_Pragma_Name(p), 600);
  EXPECT_EQ(Pragma_Identifier_Name(p), 500);
  for (int i = 2; i < Pragma_Mapping_Limit; ++i) Add_Pragma_Name_Mapping(1000 + i, 1);
  EXPECT_EQ(Failure_Of([] { Add_Pragma_Name_Mapping(1, 2); }),
            "SINFO.UTILS.TOO_MANY_PRAGMA_MAPPINGS: sinfo-utils:339");
  // Name 1 has been given only as a target, and the refused pair (1, 2) left no entry, so 1 still
  // stands for itself. This also shows that mappings are not followed backwards.
  EXPECT_EQ(Effective_Pragma_Name(Pragma_Named(1)), 1);
}

// The entity and the associated node share one field, so the node's kind decides which view
// applies. An identifier allows both, a freeze entity just the first and an aggregate just the
// second. Ids outside the table, here -1 and two billion, must answer false instead of failing.
TEST_F(SinfoUtilsTest, SharedFieldViews) {
  struct Case {
    Node_Id Node;
    bool Entity, Associated;
  } cases[] = {
      {-1, false, false},
      {2'000'000'000, false, false},
      {Empty, false, false},
      {Create_Node(N_IDENTIFIER, 0), true, true},
      {Create_Node(N_FREEZE_ENTITY, 0), true, false},
      {Create_Node(N_AGGREGATE, 0), false, true},
      {Create_Node(N_NULL_STATEMENT, 0), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Holds_Entity_Reference(c.Node), c.Entity) << c.Node;
    EXPECT_EQ(Holds_Associated_Node(c.Node), c.Associated) << c.Node;
  }
}

TEST_F(SinfoUtilsTest, ParentsAndArguments) {
  EXPECT_EQ(Parent_Kind_Of(Empty), N_EMPTY);
  Node_Id parent = Create_Node(N_ASYNCHRONOUS_SELECT, 0);
  Node_Id child = Create_Node(N_NULL_STATEMENT, 0);
  // Setting a child field also makes the holder the child's parent, which the next check reads
  // back through Parent_Kind_Of.
  Set_Abortable_Part(parent, child);
  EXPECT_EQ(Parent_Kind_Of(child), N_ASYNCHRONOUS_SELECT);
  Node_Id orphan = Create_Node(N_NULL_STATEMENT, 0);
  // An Empty source is accepted here because orphan has no parent yet; an Empty target on the next
  // line is accepted too. The same call with an Empty source fails further down, once orphan has
  // been given a parent.
  Copy_Parent(orphan, Empty);
  Copy_Parent(Empty, child);
  Copy_Parent(orphan, child);
  EXPECT_EQ(Parent_Of(orphan), parent);
  EXPECT_EQ(Failure_Of([&] { Copy_Parent(orphan, Empty); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sinfo-utils:150");
  Node_Id association = Create_Node(N_PRAGMA_ARGUMENT_ASSOCIATION, 0);
  Node_Id expression = Create_Node(N_IDENTIFIER, 0);
  Set_Expression(association, expression);
  // An association gives its expression, while a node of another kind is returned as it is, so
  // callers may pass either form.
  EXPECT_EQ(Unwrap_Argument_Association(association), expression);
  EXPECT_EQ(Unwrap_Argument_Association(expression), expression);
  Node_Id statement = Create_Node(N_IF_STATEMENT, 100);
  // The end, 142, is set apart from the start, 100, and must read back as an absolute location. A
  // null statement has no end location, so asking it for one fails.
  Set_End_Location(statement, 142);
  EXPECT_EQ(End_Location_Of(statement), 142);
  EXPECT_NE(Failure_Of([&] { End_Location_Of(child); }), "no failure");
}

TEST_F(SinfoUtilsTest, CheckedSlotsAndFieldKinds) {
  Node_Id n = Create_Node(N_IDENTIFIER, 0);
  // Slot 6 is where F_Chars lies, so the raw write must show through the typed getter Chars as
  // well.
  Set_Checked_Slot_Value(n, 6, 99);
  EXPECT_EQ(Checked_Slot_Value(n, 6), 99u);
  EXPECT_EQ(Chars(n), 99);
  // Slots count from 0, which makes the slot count itself the first index that is refused.
  EXPECT_NE(Failure_Of([&] { Checked_Slot_Value(n, Node_Slot_Count(n)); }), "no failure");
  int passing = 0;
  // Each true result adds 1, so passing ends as the number of accepted kinds among the values 0 to
  // 19.
  for (int k = 0; k < 20; ++k) passing += Is_Id_Or_Number_Field_Kind(static_cast<Field_Kind>(k));
  EXPECT_EQ(passing, 12);
}

// The report has two triggers, debug flag n and Watched_Node. With neither, nothing is written;
// with the flag, a node and an entity each get a line; when the id is also the watched one, a
// second line names it.
TEST_F(SinfoUtilsTest, NodeWatchReport) {
  Node_Id id = Create_Node(N_IDENTIFIER, -1);
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, -1);
  Node_Watch_Report(id);
  EXPECT_EQ(Output_Text(), "");
  Debug::Store_Debug_Flag('n', true);
  Node_Watch_Report(id);
  Node_Watch_Report(e);
  EXPECT_EQ(Output_Text(), "Node node Id = " + std::to_string(id) +
                               "  <no location>  N_IDENTIFIER\n" + "Node entity Id = " +
                               std::to_string(e) + "  <no location>  N_DEFINING_IDENTIFIER\n");
  // Output gathers in Written, so it is emptied here to let the next check compare just the text
  // of the watched report.
  Tree_Testing::Written.clear();
  Watched_Node = id;
  Node_Watch_Report(id);
  // Watched_Node is a global, so it goes back to -1 before the check and does not carry over into
  // later tests.
  Watched_Node = -1;
  EXPECT_EQ(Output_Text(), "Node node Id = " + std::to_string(id) +
                               "  <no location>  N_IDENTIFIER\nWatched node " + std::to_string(id) +
                               "\n");
}

// Runs one scenario over four chain steppers: link a to b, step from a to b, then step from b,
// whose link was never set, to Empty. A stepper changes the variable it is given, so n is a copy
// of a.
TEST_F(SinfoUtilsTest, SteppersFollowTheirChains) {
  struct Case {
    const char* Name;
    Node_Kind_Type Kind;
    void (*Link)(Node_Id, Node_Id);
    void (*Step)(Node_Id&);
    const char* Failure;  // on a node without the field; null: no check
  } cases[] = {
      {"entity", N_DEFINING_IDENTIFIER, Set_Next_Entity, Advance_To_Next_Entity, nullptr},
      {"named actual", N_PARAMETER_ASSOCIATION, Set_Next_Named_Actual, Advance_To_Next_Named_Actual,
       nullptr},
      {"rep item", N_PRAGMA, Set_Next_Rep_Item, Advance_To_Next_Rep_Item,
       "SYSTEM.ASSERTIONS.ASSERT_FAILURE: failed precondition from sinfo-nodes:5140"},
      {"use clause", N_USE_TYPE_CLAUSE, Set_Next_Use_Clause, Advance_To_Next_Use_Clause,
       "SYSTEM.ASSERTIONS.ASSERT_FAILURE: failed precondition from sinfo-nodes:5155"},
  };
  for (const Case& c : cases) {
    // Defining kinds must be made as entities, since the entity chain links entities; the other
    // kinds are plain nodes.
    auto make = [&] {
      return Is_Defining_Kind(c.Kind) ? Create_Entity(c.Kind, 0) : Create_Node(c.Kind, 0);
    };
    Node_Id a = make(), b = make();
    c.Link(a, b);
    Node_Id n = a;
    c.Step(n);
    EXPECT_EQ(n, b) << c.Name;
    c.Step(n);
    EXPECT_EQ(n, Empty) << c.Name;
    if (c.Failure == nullptr) continue;
    // An identifier has neither a next rep item nor a next use clause, so the step must stop at
    // the getter's precondition with exactly the listed text.
    Node_Id other = Create_Node(N_IDENTIFIER, 0);
    EXPECT_EQ(Failure_Of([&] { c.Step(other); }), c.Failure) << c.Name;
  }
}

// Slots 0 to 2 live in the header entry and the rest in the Slots table. Both parts must be
// reached through the same checked calls, and no index may leave the node.
TEST_F(SinfoUtilsTest, CheckedSlotsReadHeaderAndFieldSlotsInsideTheNode) {
  Node_Id n = Create_Node(N_IDENTIFIER, 77);
  Set_Comes_From_Source(n, true);
  EXPECT_EQ(Checked_Slot_Value(n, 0), Node_Offsets[n].Header_Slots[0]);
  // The node kind takes the low byte of slot 0 and flags share the rest of the word, hence the
  // mask.
  EXPECT_EQ(Checked_Slot_Value(n, 0) & 0xFF, static_cast<uint32_t>(N_IDENTIFIER));
  EXPECT_EQ(Checked_Slot_Value(n, 3), 77u);  // Sloc
  Set_Checked_Slot_Value(n, 2, 5);
  EXPECT_EQ(Node_Offsets[n].Header_Slots[2], 5u);
  Node_Id next = Create_Node(N_IDENTIFIER, 88);
  // An identifier has 7 slots, so last is 6 and the refused indexes below are -1 and 7. The
  // neighbour made just before shows whether a write at the end spills over.
  const int32_t last = Node_Slot_Count(n) - 1;
  Set_Checked_Slot_Value(n, last, 9);
  EXPECT_EQ(Sloc(next), 88);
  for (int32_t bad : {-1, last + 1}) {
    EXPECT_NE(Failure_Of([&] { Checked_Slot_Value(n, bad); }), "no failure") << bad;
    EXPECT_NE(Failure_Of([&] { Set_Checked_Slot_Value(n, bad, 1); }), "no failure") << bad;
  }
  // Nodes are numbered in order of creation, so next + 1 is an id that has not been handed out.
  EXPECT_NE(Failure_Of([&] { Checked_Slot_Value(next + 1, 0); }), "no failure");
  EXPECT_EQ(Sloc(next), 88);
  // The walk's field kinds: the ids and numbers, and Union_Id.
  for (int k = 0; k < 20; ++k) {
    bool expected = (k >= Node_Id_Field && k <= Ureal_Field) || k == Union_Id_Field;
    EXPECT_EQ(Is_Id_Or_Number_Field_Kind(static_cast<Field_Kind>(k)), expected) << k;
  }
}

// Checks the text of single lines: -2 prints as the standard location and -1 as no location, and
// the word entity replaces node for defining kinds. An empty prefix still leaves its separating
// space.
TEST_F(SinfoUtilsTest, NodeLinesAndTheWatchedNodeAlone) {
  Node_Id standard = Create_Node(N_IDENTIFIER, -2);
  Node_Id literal = Create_Entity(N_DEFINING_CHARACTER_LITERAL, -1);
  Node_Id op = Create_Entity(N_DEFINING_OPERATOR_SYMBOL, -1);
  Write_Node_Line("Here", standard);
  Write_Node_Line("", literal);
  Write_Node_Line("X", op);
  EXPECT_EQ(Output_Text(), "Here node Id = " + std::to_string(standard) +
                               "  <standard location>  N_IDENTIFIER\n"
                               " entity Id = " +
                               std::to_string(literal) +
                               "  <no location>  N_DEFINING_CHARACTER_LITERAL\n"
                               "X entity Id = " +
                               std::to_string(op) +
                               "  <no location>  N_DEFINING_OPERATOR_SYMBOL\n");
  Tree_Testing::Written.clear();
  // Without the debug flag only the watched node is reported.
  Watched_Node = literal;
  // The first call stays silent because standard is not watched. The second writes the node line
  // and the watched line, and the third the watched line alone, which is why the expected text
  // ends with watched twice.
  Node_Watch_Report(standard);
  Node_Watch_Report(literal);
  Write_Watched_Node_Line();
  Watched_Node = -1;
  const std::string watched = "Watched node " + std::to_string(literal) + "\n";
  EXPECT_EQ(Output_Text(), "Node entity Id = " + std::to_string(literal) +
                               "  <no location>  N_DEFINING_CHARACTER_LITERAL\n" + watched +
                               watched);
}

}  // namespace
