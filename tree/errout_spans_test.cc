// The syntactic traversal, first and last nodes, and the start and end
// locations of constructs, over trees and sources made in the test.
#include "tree/errout_spans.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/widechar.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "tests/support/support.h"
#include "tree/atree.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Errout;
using namespace Sinfo::Nodes;
using Atree::Create_Node;
using Atree::Empty;
using Tree_Testing::Failure_Of;

class SpansTest : public Tree_Testing::Source_Tree_Test {
 protected:
  // Loads TEXT; Loc (k) is then the location of its character k (from 0).
  Types::Source_Index Load(std::string_view text, const std::string& name = "t.adb") {
    Types::Source_Index s = Load_Source(name, text);
    Base = Sinput::Text_First_Of(s);
    return s;
  }
  Source_Ptr Loc(int32_t k) const { return Base + k; }

  static Node_Id Binary(Node_Kind_Type kind, Node_Id left, Node_Id right, Source_Ptr at) {
    Node_Id op = Create_Node(kind, at);
    Set_Left_Opnd(op, left);
    Set_Right_Opnd(op, right);
    return op;
  }

  // The nodes a walk visits, in order.
  static std::vector<Node_Id> Visits(Node_Id root, Node_Id skip = -1, Node_Id stop = -1,
                                     Traverse_Result other = Traverse_Result::Descend) {
    std::vector<Node_Id> seen;
    Traverse_Syntactic_Tree(root, [&](Node_Id n) {
      seen.push_back(n);
      if (n == skip) return Traverse_Result::Skip;
      if (n == stop) return Traverse_Result::Abandon;
      return other;
    });
    return seen;
  }

  Source_Ptr Base = 0;
};

TEST_F(SpansTest, TraversalVisitsChildrenInTheirOrder) {
  // Call (A + B, C): the name, then the actuals; an addition visits its
  // right operand before its left.
  Node_Id a = Create_Node(N_IDENTIFIER, 0), b = Create_Node(N_IDENTIFIER, 0);
  Node_Id c = Create_Node(N_IDENTIFIER, 0), name = Create_Node(N_IDENTIFIER, 0);
  Node_Id sum = Binary(N_OP_ADD, a, b, 0);
  Node_Id call = Create_Node(N_PROCEDURE_CALL_STATEMENT, 0);
  Set_Name(call, name);
  Set_Parameter_Associations(call, Nlists::New_List_Of(sum, c));
  EXPECT_EQ(Visits(call), (std::vector<Node_Id>{call, name, sum, b, a, c}));
  EXPECT_EQ(Visits(call, sum), (std::vector<Node_Id>{call, name, sum, c}));
  std::vector<Node_Id> seen;
  EXPECT_EQ(Traverse_Syntactic_Tree(call,
                                    [&](Node_Id n) {
                                      seen.push_back(n);
                                      return n == b ? Traverse_Result::Abandon
                                                    : Traverse_Result::Descend;
                                    }),
            Traverse_Result::Abandon);
  EXPECT_EQ(seen, (std::vector<Node_Id>{call, name, sum, b}));
  EXPECT_EQ(Traverse_Syntactic_Tree(call, [](Node_Id) { return Traverse_Result::Descend; }),
            Traverse_Result::Descend);

  // Descending into the original node walks the original's children.
  Node_Id rewritten = Create_Node(N_OP_ADD, 0);
  Atree::Set_Original_Of(rewritten, sum);
  EXPECT_EQ(Visits(rewritten, -1, -1, Traverse_Result::Descend_Original),
            (std::vector<Node_Id>{rewritten, b, a}));
  EXPECT_EQ(Visits(rewritten), (std::vector<Node_Id>{rewritten}));

  // A child slot that holds neither a node nor a list.
  Node_Id broken = Create_Node(N_OP_ABS, 0);
  Atree::Set_Node_Slot_Value(broken, Syntactic_Child_Slots[N_OP_ABS][0],
                             static_cast<uint32_t>(-150'000'000));
  EXPECT_EQ(Failure_Of([&] { Visits(broken); }), "PROGRAM_ERROR: atree:2644");
}

TEST_F(SpansTest, MillionNodeChainsNeedNoStack) {
  // Nested through the operand visited last and through the one visited
  // first: neither depth reaches the call stack.
  constexpr int32_t depth = 1'000'000;
  for (bool nest_left : {true, false}) {
    Node_Id chain = Create_Node(N_IDENTIFIER, 0);
    for (int32_t i = 0; i < depth; ++i) {
      Node_Id leaf = Create_Node(N_IDENTIFIER, 0);
      chain = nest_left ? Binary(N_OP_ADD, chain, leaf, 0) : Binary(N_OP_ADD, leaf, chain, 0);
    }
    int64_t count = 0;
    Traverse_Syntactic_Tree(chain, [&count](Node_Id) {
      ++count;
      return Traverse_Result::Descend;
    });
    EXPECT_EQ(count, 2 * int64_t{depth} + 1) << nest_left;
  }
}

TEST_F(SpansTest, FirstAndLastNodes) {
  Load("X := Alpha + Beta;\n");
  Source_Ptr first = Base;
  Node_Id alpha = Create_Node(N_IDENTIFIER, first + 5);
  Node_Id beta = Create_Node(N_IDENTIFIER, first + 13);
  Node_Id sum = Binary(N_OP_ADD, alpha, beta, first + 11);
  EXPECT_EQ(First_And_Last_Nodes_Of(sum), std::make_pair(alpha, beta));

  // Nodes of package Standard, of no location or of another source never
  // count; a node with nothing usable below keeps itself.
  Load("Other;\n", "o.adb");
  Node_Id elsewhere = Create_Node(N_IDENTIFIER, Loc(0));
  Node_Id lone = Binary(N_OP_ADD, Create_Node(N_IDENTIFIER, -2), elsewhere, first + 11);
  EXPECT_EQ(First_And_Last_Nodes_Of(lone), std::make_pair(lone, lone));
  Node_Id at_standard =
      Binary(N_OP_ADD, Create_Node(N_IDENTIFIER, -1), Create_Node(N_IDENTIFIER, -2), -2);
  EXPECT_EQ(First_And_Last_Nodes_Of(at_standard), std::make_pair(at_standard, at_standard));

  // The original subtree is searched, from the original node down.
  Node_Id rewritten = Create_Node(N_OP_SUBTRACT, first + 11);
  Atree::Set_Original_Of(rewritten, sum);
  EXPECT_EQ(First_Node_Of(rewritten), alpha);
  EXPECT_EQ(Last_Node_Of(rewritten), beta);

  // An if statement's subtree is not searched; an accessibility actual is
  // left out with its subtree.
  Node_Id statement = Create_Node(N_IF_STATEMENT, first + 11);
  Set_Condition(statement, Create_Node(N_IDENTIFIER, first + 13));
  EXPECT_EQ(Last_Node_Of(statement), statement);
  Node_Id call = Create_Node(N_FUNCTION_CALL, first + 5);
  Node_Id actual = Create_Node(N_PARAMETER_ASSOCIATION, first + 15);
  Set_Explicit_Actual_Parameter(actual, Create_Node(N_IDENTIFIER, first + 16));
  Set_Is_Accessibility_Actual(actual, true);
  Set_Name(call, Create_Node(N_IDENTIFIER, first + 5));
  Node_Id last_actual = Create_Node(N_IDENTIFIER, first + 13);
  Set_Parameter_Associations(call, Nlists::New_List_Of(last_actual, actual));
  EXPECT_EQ(Last_Node_Of(call), last_actual);
}

TEST_F(SpansTest, StartAndEndLocations) {
  Load("X := (A + Bc) * 'x' - 16#FF#e+2 - 1.5E-3 + T'(Yy) + \"ab\" + (Q  ;\n");
  Node_Id a = Create_Node(N_IDENTIFIER, Loc(6)), bc = Create_Node(N_IDENTIFIER, Loc(10));
  Node_Id sum = Binary(N_OP_ADD, a, bc, Loc(8));
  Atree::Store_Paren_Count(sum, 1);
  EXPECT_EQ(Node_Start_Location(sum), Loc(5));  // the opening parenthesis
  EXPECT_EQ(Node_End_Location(sum), Loc(12));   // the closing one
  EXPECT_EQ(Node_Start_Location(a), Loc(6));
  EXPECT_EQ(Node_End_Location(bc), Loc(11));

  Node_Id product = Binary(N_OP_MULTIPLY, sum, Create_Node(N_CHARACTER_LITERAL, Loc(16)), Loc(14));
  EXPECT_EQ(Node_Start_Location(product), Loc(5));
  EXPECT_EQ(Node_End_Location(product), Loc(18));  // two after the quote

  struct Literal {
    Node_Kind_Type Kind;
    int32_t At, End;
  } literals[] = {{N_INTEGER_LITERAL, 22, 30}, {N_REAL_LITERAL, 34, 39}};
  for (const Literal& l : literals)
    EXPECT_EQ(Node_End_Location(Create_Node(l.Kind, Loc(l.At))), Loc(l.End)) << l.At;

  // A qualified expression's parentheses are its own, not its operand's.
  Node_Id yy = Create_Node(N_IDENTIFIER, Loc(46));
  Node_Id qualified = Create_Node(N_QUALIFIED_EXPRESSION, Loc(43));
  Set_Subtype_Mark(qualified, Create_Node(N_IDENTIFIER, Loc(43)));
  Set_Expression(qualified, yy);
  Atree::Store_Paren_Count(yy, 1);
  EXPECT_EQ(Node_Start_Location(yy), Loc(46));
  EXPECT_EQ(Node_End_Location(yy), Loc(47));
  EXPECT_EQ(Node_Start_Location(qualified), Loc(43));

  Node_Id string = Create_Node(N_STRING_LITERAL, Loc(52));
  Stringt::Begin_String();
  Stringt::Add_String_Text("ab");
  Set_Strval(string, Stringt::Finish_String());
  EXPECT_EQ(Node_End_Location(string), Loc(55));  // the closing quote

  // A parenthesis that never closes: the blanks passed over are given back.
  Node_Id q = Create_Node(N_IDENTIFIER, Loc(60));
  Atree::Store_Paren_Count(q, 1);
  EXPECT_EQ(Node_Start_Location(q), Loc(59));
  EXPECT_EQ(Node_End_Location(q), Loc(60));

  // Outside every source: the node's own location.
  EXPECT_EQ(Node_Start_Location(Create_Node(N_IDENTIFIER, -2)), -2);
  EXPECT_EQ(Node_End_Location(Create_Node(N_IDENTIFIER, -1)), -1);
}

}  // namespace
