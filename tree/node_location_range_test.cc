// The location range of a node's subtree, over trees and sources made in
// the test.
#include <gtest/gtest.h>

#include "source/sinput.h"
#include "tree/atree.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Sinfo::Nodes;
using Atree::Create_Node;
using Sinput::Location_Range;
using Sinput::Location_Range_Of_Node;
using Tree_Testing::Failure_Of;
using Types::Node_Id;
using Types::Source_Ptr;

// Loads two sources of 100 characters each, so a test can place nodes at chosen offsets in either
// one. Nodes are built by hand and needn't match the text.
class LocationRangeTest : public Tree_Testing::Source_Tree_Test {
 protected:
  // The base set-up comes first, then the sources are loaded, and their first locations serve as
  // bases for the offsets.
  void SetUp() override {
    Source_Tree_Test::SetUp();
    A = Sinput::Text_First_Of(Load_Source("a.adb", std::string(100, 'x')));
    B = Sinput::Text_First_Of(Load_Source("b.adb", std::string(100, 'y')));
  }
  // The operator has its own location, independent of its operands, so either side can lie before
  // or after it.
  static Node_Id Binary(Node_Id left, Node_Id right, Source_Ptr at) {
    Node_Id op = Create_Node(N_OP_ADD, at);
    Set_Left_Opnd(op, left);
    Set_Right_Opnd(op, right);
    return op;
  }
  static Node_Id Leaf(Source_Ptr at) { return Create_Node(N_IDENTIFIER, at); }
  Source_Ptr A = 0, B = 0;  // the first locations of the two sources
};

TEST_F(LocationRangeTest, SubtreeInTheNodesOwnSource) {
  // Each row builds its tree through a function that receives both bases, because they are known
  // only once SetUp has run.
  struct Case {
    const char* Name;
    Node_Id (*Make)(Source_Ptr a, Source_Ptr b);
    Source_Ptr First, Last;  // offsets in source A
  };
  const Case cases[] = {
      {"a lone node", [](Source_Ptr a, Source_Ptr) { return Leaf(a + 7); }, 7, 7},
      {"operands on both sides",
       [](Source_Ptr a, Source_Ptr) { return Binary(Leaf(a + 3), Leaf(a + 12), a + 8); }, 3, 12},
      {"deeply nested: left operands all the way down",
       [](Source_Ptr a, Source_Ptr) {
         // Starts at 50 and wraps it in operators at 49 down to 11, so the outermost is at 11. The
         // right operands lie at 60 + k % 7, which reaches 66 when k is 48, giving 11 to 66.
         Node_Id n = Leaf(a + 50);
         for (int k = 49; k > 10; --k) n = Binary(n, Leaf(a + 60 + k % 7), a + k);
         return n;
       },
       11, 66},
      {"a list child: every member",
       [](Source_Ptr a, Source_Ptr) {
         // The lowest member, 2, is in the middle of the list and the highest, 40, at its end, so
         // stopping early would give a wrong range.
         Node_Id call = Create_Node(N_PROCEDURE_CALL_STATEMENT, a + 20);
         Set_Name(call, Leaf(a + 20));
         Set_Parameter_Associations(call,
                                    Nlists::New_List_Of(Leaf(a + 30), Leaf(a + 2), Leaf(a + 40)));
         return call;
       },
       2, 40},
      {"another source's node is left out with its subtree",
       [](Source_Ptr a, Source_Ptr b) {
         // The inner operator is in the second source, so its leaves at 90 and 1 don't count
         // although they are in the first. What remains is 4 and 6.
         return Binary(Leaf(a + 4), Binary(Leaf(a + 90), Leaf(a + 1), b + 5), a + 6);
       },
       4, 6},
      {"negative locations count for nothing",
       [](Source_Ptr a, Source_Ptr) {
         // Only the leaf at 9 widens the range, which starts at the operator's own 5.
         return Binary(Leaf(Types::Standard_Location), Leaf(a + 9), a + 5);
       },
       5, 9},
      {"a rewritten node is read through its original",
       [](Source_Ptr a, Source_Ptr) {
         // The node sits at 95 but its original at 1, so the range runs from 1 to 10.
         Node_Id rewritten = Leaf(a + 95);
         Atree::Set_Original_Of(rewritten, Leaf(a + 1));
         return Binary(rewritten, Leaf(a + 10), a + 5);
       },
       1, 10},
      {"an original in another source leaves the node out",
       [](Source_Ptr a, Source_Ptr b) {
         // Neither the 95 of the node nor the location of its original counts, which leaves 5 and
         // 10.
         Node_Id rewritten = Leaf(a + 95);
         Atree::Set_Original_Of(rewritten, Leaf(b + 1));
         return Binary(rewritten, Leaf(a + 10), a + 5);
       },
       5, 10},
  };
  // The row's name is printed on a mismatch, since the rows share one expectation.
  for (const Case& c : cases) {
    EXPECT_EQ(Location_Range_Of_Node(c.Make(A, B)), (Location_Range{A + c.First, A + c.Last}))
        << c.Name;
  }
}

TEST_F(LocationRangeTest, NodesOfTheSecondSource) {
  // The source is the node's own: nodes of the first one are left out.
  EXPECT_EQ(Location_Range_Of_Node(Binary(Leaf(A + 1), Leaf(B + 70), B + 20)),
            (Location_Range{B + 20, B + 70}));
}

TEST_F(LocationRangeTest, AChildFieldHoldingNeitherNodeNorList) {
  Node_Id op = Binary(Leaf(A + 1), Leaf(A + 2), A + 3);
  // Overwrites the first child field directly, going round the setter, with a value that is
  // neither a node nor a list. The walk must raise a failure rather than pass over the field.
  Atree::Set_Node_Slot_Value(op, Syntactic_Child_Slots[N_OP_ADD][0], 0x80000000u);
  EXPECT_EQ(Failure_Of([&] { Location_Range_Of_Node(op); }), "PROGRAM_ERROR: atree:2644");
}

}  // namespace
