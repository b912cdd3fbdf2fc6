// The type views.
#include "tree/einfo_utils.h"

#include <gtest/gtest.h>

#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Atree;
using namespace Einfo::Entities;
using namespace Einfo::Utils;
using Sinfo::Nodes::Set_Etype;
using Tree_Testing::Failure_Of;

class TypeViewsTest : public Tree_Testing::Tree_Test {
 protected:
  void SetUp() override {
    Tree_Test::SetUp();
    Atree_Initialize();
  }
  // Writes the kind into 8-bit field 1 and sets the Etype last, since a default Etype is the new
  // entity itself. A call without a second argument thus starts an Etype chain. Passing Empty
  // cannot produce an Empty Etype; a test that needs one sets it afterwards.
  static Node_Id Make(Entity_Kind_Type k, Node_Id etype = Empty) {
    Node_Id e = Create_Entity(Sinfo::Nodes::N_DEFINING_IDENTIFIER, 0);
    Write_8_Bit_Field(e, 1, k);
    Set_Etype(e, etype == Empty ? e : etype);
    return e;
  }
};

TEST_F(TypeViewsTest, BaseTypes) {
  Node_Id base = Make(E_SIGNED_INTEGER_TYPE);
  Node_Id sub = Make(E_SIGNED_INTEGER_SUBTYPE, base);
  EXPECT_EQ(Base_Type_Of(sub), base);
  EXPECT_EQ(Base_Type_Of(base), base);
  // These kinds get an Etype other than themselves and still answer themselves, so the Etype is
  // not followed for them.
  for (Entity_Kind_Type k : {E_VOID, E_VARIABLE, E_PACKAGE}) {
    Node_Id e = Make(k, base);
    EXPECT_EQ(Base_Type_Of(e), e);
  }
  // Counts the kinds for which Kind_Is_Base_Type is false, over the whole range of kind values; a
  // new subtype kind changes the expected 17.
  int subtype_kinds = 0;
  for (int k = 0; k < Entity_Kind_Count; ++k)
    subtype_kinds += !Einfo::Entities::Kind_Is_Base_Type(static_cast<Entity_Kind_Type>(k));
  EXPECT_EQ(subtype_kinds, 17);
  EXPECT_EQ(Failure_Of([] { Base_Type_Of(Empty); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: failed precondition from einfo-entities:218");
}

TEST_F(TypeViewsTest, ImplementationBaseAndUnderlyingTypes) {
  Node_Id full = Make(E_RECORD_TYPE);
  Node_Id priv = Make(E_PRIVATE_TYPE);
  Set_Full_View(priv, full);
  EXPECT_EQ(Underlying_Type_Of(priv), full);
  EXPECT_EQ(Implementation_Base_Type_Of(priv), full);
  // With no full view, the underlying type is Empty, while the implementation base type falls back
  // to the entity itself.
  Node_Id lone = Make(E_PRIVATE_TYPE);
  EXPECT_EQ(Underlying_Type_Of(lone), Empty);
  EXPECT_EQ(Implementation_Base_Type_Of(lone), lone);
  Node_Id with_private = Make(E_RECORD_TYPE_WITH_PRIVATE);
  EXPECT_EQ(Underlying_Type_Of(with_private), Empty);
  Node_Id incomplete = Make(E_INCOMPLETE_TYPE);
  // A full view that names its own entity leads nowhere and must give Empty.
  Set_Full_View(incomplete, incomplete);
  EXPECT_EQ(Underlying_Type_Of(incomplete), Empty);
  // The chain of Etypes of an uncompleted view is followed.
  Node_Id derived = Make(E_PRIVATE_TYPE, priv);
  // The walk goes from derived, which has no full view, to its Etype priv and from there to full.
  EXPECT_EQ(Underlying_Type_Of(derived), full);
  // A type-only field of a private subtype is read from the full view's base.
  Node_Id sub = Make(E_RECORD_SUBTYPE, full);
  Set_Access_Disp_Table(full, 9);
  EXPECT_EQ(Access_Disp_Table(sub), 9);
}

TEST_F(TypeViewsTest, RootTypes) {
  Node_Id root = Make(E_SIGNED_INTEGER_TYPE);
  Node_Id mid = Make(E_SIGNED_INTEGER_TYPE, root);
  // The unnamed type in the middle makes three Etype steps from leaf: to it, to mid, to root.
  Node_Id leaf = Make(E_SIGNED_INTEGER_SUBTYPE, Make(E_SIGNED_INTEGER_TYPE, mid));
  EXPECT_EQ(Root_Type_Of(leaf), root);
  // A class-wide type stops at its own Etype, mid, although mid's Etype leads on to root.
  Node_Id cw = Make(E_CLASS_WIDE_TYPE, mid);
  EXPECT_EQ(Root_Type_Of(cw), mid);
  // A private view and its full view naming each other: the first reached.
  Node_Id priv = Make(E_PRIVATE_TYPE);
  Node_Id full = Make(E_RECORD_TYPE, priv);
  // Neither entity is now its own Etype, so the usual end of the chain never comes; each start
  // must answer itself.
  Set_Etype(priv, full);
  Set_Full_View(priv, full);
  EXPECT_EQ(Root_Type_Of(priv), priv);
  EXPECT_EQ(Root_Type_Of(full), full);
  // A cycle back to the start ends.
  Node_Id a = Make(E_SIGNED_INTEGER_TYPE);
  Node_Id b = Make(E_SIGNED_INTEGER_TYPE, a);
  Set_Etype(a, b);
  EXPECT_EQ(Root_Type_Of(a), a);
  // An Empty Etype is tolerated only after an earlier error.
  Node_Id orphan = Make(E_SIGNED_INTEGER_TYPE);
  Set_Etype(orphan, Empty);
  EXPECT_NE(Failure_Of([&] { Root_Type_Of(orphan); }), "no failure");
  Node_Id statement = Create_Node(Sinfo::Nodes::N_NULL_STATEMENT, 0);
  EXPECT_EQ(Failure_Of([&] { Root_Type_Of(statement); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:2506");
}

}  // namespace
