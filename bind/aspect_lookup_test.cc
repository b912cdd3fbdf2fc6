// The aspect queries and the node map of the analyser, over trees made in
// the test.
#include "bind/aspect_lookup.h"

#include <gtest/gtest.h>

#include "bind/zoza_ll.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/einfo_utils.h"
#include "tree/entity_test_support.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"

namespace {

using namespace Aspect_Lookup;
using namespace Einfo::Entities;
using namespace Sinfo::Nodes;
using Atree::Empty;
using Tree_Testing::Failure_Of;
using Types::Node_Id;

// Both tables under test are shared module state, so the fixture resets them before and after each
// test, and a test may change searches or canonical aspects without undoing it.
class AspectLookupTest : public Tree_Testing::Entity_Test {
 protected:
  void SetUp() override {
    // The base fixture goes first because entering a name needs the name table.
    // Aspect_Lookup::Initialize empties the aspect names, so the three names are entered after it.
    // Only these three are known: a specification named "size" has no aspect, and Aspect_Aggregate
    // has no name that leads to it.
    Entity_Test::SetUp();
    Nlists::Nlists_Initialize();
    Aspect_Lookup::Initialize();
    Zoza_LL::Initialize();
    Set_Aspect_Of_Name(Id("address"), Aspect_Address);
    Set_Aspect_Of_Name(Id("alignment"), Aspect_Alignment);
    Set_Aspect_Of_Name(Id("yield"), Aspect_Yield);
  }
  void TearDown() override {
    // The tables are emptied while the tree still stands, so no entry outlives the nodes and names
    // it refers to.
    Aspect_Lookup::Initialize();
    Zoza_LL::Initialize();
    Entity_Test::TearDown();
  }

  static Types::Name_Id Id(const char* text) { return Namet::Find_Name_For_Text(text); }
  static Node_Id Identifier(const char* text) {
    Node_Id n = Node(N_IDENTIFIER);
    Set_Chars(n, Id(text));
    return n;
  }
  // An aspect specification NAME => VALUE (NAME'Class with Class).
  static Node_Id Specification(const char* name, Node_Id value = Empty, bool class_form = false) {
    Node_Id s = Node(N_ASPECT_SPECIFICATION);
    Set_Identifier(s, Identifier(name));
    Set_Class_Present(s, class_form);
    // Without a value the expression stays unset, and Find_Value_Of_Aspect then gives Empty
    // although the aspect itself is found.
    if (value != Empty) Set_Expression(s, value);
    return s;
  }
  static Node_Id Pragma(const char* name, bool class_form = false) {
    Node_Id p = Node(N_PRAGMA);
    Set_Pragma_Identifier(p, Identifier(name));
    Set_Class_Present(p, class_form);
    return p;
  }
  static Node_Id Clause(const char* name) {
    Node_Id c = Node(N_ATTRIBUTE_DEFINITION_CLAUSE);
    Set_Chars(c, Id(name));
    return c;
  }
  // An object declaration of a new variable that carries SPECIFICATIONS.
  static Node_Id Declared_Object(Types::List_Id specifications = Atree::No_Node_List) {
    Node_Id e = Make(E_VARIABLE);
    Node_Id declaration = Node(N_OBJECT_DECLARATION);
    Set_Defining_Identifier(declaration, e);
    if (specifications != Atree::No_Node_List)
      Set_Aspect_Specifications(declaration, specifications);
    return e;
  }
};

TEST_F(AspectLookupTest, AspectOfASpecification) {
  // "alignment" and "yield" were entered by SetUp; "size" was not, so it gives No_Aspect and is no
  // aspect.
  EXPECT_EQ(Get_Aspect_Id(Specification("alignment")), Aspect_Alignment);
  EXPECT_TRUE(Is_Aspect(Specification("yield")));
  EXPECT_EQ(Get_Aspect_Id(Specification("size")), No_Aspect);
  EXPECT_FALSE(Is_Aspect(Specification("size")));
}

TEST_F(AspectLookupTest, FindingTheAspectOfAnEntity) {
  // One entity holds on its chain, first to last: a pragma Address, an
  // attribute definition clause for Alignment, Address'Class and Address;
  // its declaration carries Yield and Alignment.
  Node_Id e = Make(E_VARIABLE);
  Node_Id on_chain = Specification("address", Node(N_INTEGER_LITERAL));
  Node_Id class_form = Specification("address", Empty, true);
  Node_Id clause = Clause("alignment");
  Node_Id pragma = Pragma("address");
  Einfo::Utils::Push_Rep_Item(e, on_chain);
  Einfo::Utils::Push_Rep_Item(e, class_form);
  Einfo::Utils::Push_Rep_Item(e, clause);
  Einfo::Utils::Push_Rep_Item(e, pragma);
  Node_Id yield = Specification("yield");
  Node_Id in_list = Specification("alignment");
  Node_Id declaration = Node(N_OBJECT_DECLARATION);
  Set_Defining_Identifier(declaration, e);
  Set_Aspect_Specifications(declaration, Nlists::New_List_Of(yield, in_list));

  struct Case {
    const char* Name;
    Aspect_Id Aspect;
    bool Class_Form, Or_Rep_Item;
    Node_Id Expected;
  };
  const Case cases[] = {
      {"a specification on the chain", Aspect_Address, false, false, on_chain},
      {"the class-wide form", Aspect_Address, true, false, class_form},
      {"a pragma counts with the representation items", Aspect_Address, false, true, pragma},
      {"an attribute definition clause too", Aspect_Alignment, false, true, clause},
      {"failing the chain, the declaration's list", Aspect_Alignment, false, false, in_list},
      {"only in the declaration's list", Aspect_Yield, false, true, yield},
      {"no class-wide form of it", Aspect_Yield, true, false, Empty},
      {"an aspect the entity has not", Aspect_Aggregate, false, true, Empty},
      {"no aspect", No_Aspect, false, true, Empty},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find_Aspect(e, c.Aspect, c.Class_Form, c.Or_Rep_Item), c.Expected) << c.Name;
    // Has_Aspect has no parameter for representation items, so it can be compared only on the rows
    // that do not ask for them.
    if (!c.Or_Rep_Item) {
      EXPECT_EQ(Has_Aspect(e, c.Aspect, c.Class_Form), c.Expected != Empty) << c.Name;
    }
  }
  EXPECT_EQ(Find_Value_Of_Aspect(e, Aspect_Address), Expression(on_chain));
  EXPECT_EQ(Find_Value_Of_Aspect(e, Aspect_Yield), Empty);  // no expression of its own
  EXPECT_EQ(Find_Value_Of_Aspect(e, Aspect_Aggregate), Empty);

  // A variant of an aspect is found for it.
  Set_Canonical_Aspect(Aspect_Aggregate, Aspect_Yield);
  // Both identifiers now have Yield as their canonical aspect. The search for Aggregate, which
  // found nothing in the table of cases, therefore stops at the Yield specification.
  Set_Canonical_Aspect(Aspect_Yield, Aspect_Yield);
  EXPECT_EQ(Find_Aspect(e, Aspect_Aggregate), yield);
}

TEST_F(AspectLookupTest, TheSearchMovesToTheViewThatHoldsTheAspect) {
  // A subprogram's name sits in its specification: the declaration is the
  // specification's parent when the specification carries no aspects.
  Node_Id p = Make(E_PROCEDURE);
  // The procedure has no representation items, so the search goes up the parents: its parent, the
  // specification node, carries no aspects, and the parent's parent is the declaration that holds
  // Yield.
  Node_Id specification = Node(N_PROCEDURE_SPECIFICATION);
  Set_Defining_Unit_Name(specification, p);
  Node_Id declaration = Node(N_SUBPROGRAM_DECLARATION);
  Set_Specification(declaration, specification);
  Node_Id yield = Specification("yield");
  Set_Aspect_Specifications(declaration, Nlists::New_List_From(yield));
  EXPECT_EQ(Find_Aspect(p, Aspect_Yield), yield);

  // A private type whose full view holds Alignment.
  Node_Id full = Make(E_RECORD_TYPE);
  Node_Id partial = Make(E_PRIVATE_TYPE);
  Set_Full_View(partial, full);
  Node_Id alignment = Specification("alignment");
  Einfo::Utils::Push_Rep_Item(full, alignment);
  // The link to the full view is there, but the search does not follow it until the aspect asks
  // for that.
  EXPECT_EQ(Find_Aspect(partial, Aspect_Alignment), Empty);
  Set_Search_Of(Aspect_Alignment, {.Full_View = true});
  EXPECT_EQ(Find_Aspect(partial, Aspect_Alignment), alignment);
  // Starting from the full view needs no move, so the new setting leaves this result as it would
  // be without it.
  EXPECT_EQ(Find_Aspect(full, Aspect_Alignment), alignment);

  // A subtype whose base type holds Address.
  Node_Id base = Make(E_SIGNED_INTEGER_TYPE);
  Node_Id subtype = Make(E_SIGNED_INTEGER_SUBTYPE, base);
  Node_Id address = Specification("address");
  Einfo::Utils::Push_Rep_Item(base, address);
  EXPECT_EQ(Find_Aspect(subtype, Aspect_Address), Empty);
  // The initialiser sets a whole Aspect_Search, and the members it does not name stay False.
  Set_Search_Of(Aspect_Address, {.Base_Type = true});
  EXPECT_EQ(Find_Aspect(subtype, Aspect_Address), address);
  Aspect_Lookup::Initialize();  // the searches move no more
  // Initialize emptied the name table as well. Without this line the last search would come back
  // Empty because "address" is unknown, and would prove nothing about the base type.
  Set_Aspect_Of_Name(Id("address"), Aspect_Address);
  EXPECT_EQ(Find_Aspect(subtype, Aspect_Address), Empty);
}

TEST_F(AspectLookupTest, HasAspects) {
  Node_Id carrying = Node(N_OBJECT_DECLARATION);
  Set_Aspect_Specifications(carrying, Nlists::New_List_From(Specification("yield")));
  struct Case {
    const char* Name;
    Node_Id N;
    bool Permits, Has;
  };
  // Has is False for three different reasons: a permitted kind with no list, a kind that permits
  // none, and Empty, which must be accepted as an argument.
  const Case cases[] = {
      {"a declaration with aspects", carrying, true, true},
      {"a declaration without", Node(N_OBJECT_DECLARATION), true, false},
      {"a kind that carries none", Node(N_NULL_STATEMENT), false, false},
      {"no node", Empty, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Permits_Aspect_Specifications(c.N), c.Permits) << c.Name;
    EXPECT_EQ(Has_Aspects(c.N), c.Has) << c.Name;
  }
}

TEST_F(AspectLookupTest, MovingAndCopyingAspects) {
  Node_Id first = Specification("address", Identifier("x"));
  Node_Id second = Specification("yield");
  Node_Id from = Node(N_OBJECT_DECLARATION);
  Types::List_Id list = Nlists::New_List_Of(first, second);
  Set_Aspect_Specifications(from, list);
  Node_Id entity = Make(E_VARIABLE);
  // Only the first specification is bound, so the copies must show both outcomes: a binding
  // carried over, and none made up.
  Set_Entity_Of_Aspect(first, entity);

  // A copy: new specifications, bound to the entities of those they copy.
  Node_Id copied = Node(N_FULL_TYPE_DECLARATION);
  Copy_Aspects(from, copied);
  Types::List_Id copy = Aspect_Specifications(copied);
  // The checks below walk this list, so the test stops here if there is no copy.
  ASSERT_NE(copy, Atree::No_Node_List);
  ASSERT_NE(copy, list);
  EXPECT_EQ(Aspect_Specifications(from), list);
  Node_Id c1 = Nlists::First_Of_List(copy);
  Node_Id c2 = Nlists::Next_In_List(c1);
  EXPECT_NE(c1, first);
  EXPECT_EQ(Get_Aspect_Id(c1), Aspect_Address);
  EXPECT_EQ(Get_Aspect_Id(c2), Aspect_Yield);
  // The expression is copied too: a different node with the same name in it. Changing the copy's
  // expression node leaves the source's alone.
  EXPECT_NE(Expression(c1), Expression(first));
  EXPECT_EQ(Chars(Expression(c1)), Id("x"));
  EXPECT_EQ(Entity_Of_Aspect(c1), entity);
  EXPECT_EQ(Entity_Of_Aspect(c2), Empty);
  EXPECT_EQ(Nlists::Next_In_List(c2), Empty);

  // A move: the list itself changes hands.
  Node_Id moved = Node(N_SUBTYPE_DECLARATION);
  // The move comes after the copy because it takes the list away from its source.
  Move_Aspects(from, moved);
  EXPECT_EQ(Aspect_Specifications(moved), list);
  EXPECT_FALSE(Has_Aspects(from));
  // The specifications must lead to their new declaration, since searches and later passes go
  // through parent links.
  EXPECT_EQ(Atree::Parent_Of(first), moved);

  // Nothing to move or copy: nothing happens; a target with aspects of its
  // own would lose them.
  Node_Id bare = Node(N_OBJECT_DECLARATION);
  // The source lost its list in the move, so both calls find nothing to hand over and leave the
  // target bare.
  Move_Aspects(from, bare);
  Copy_Aspects(from, bare);
  EXPECT_FALSE(Has_Aspects(bare));
  EXPECT_EQ(Failure_Of([&] { Move_Aspects(moved, copied); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: aspect_lookup.cc: Move_Aspects");
  EXPECT_EQ(Failure_Of([&] { Copy_Aspects(moved, copied); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: aspect_lookup.cc: Copy_Aspects");
  // The check fails before anything is changed, so the target still has the list it had.
  EXPECT_EQ(Aspect_Specifications(copied), copy);
}

TEST_F(AspectLookupTest, ZozaNodesOfTheThreeKinds) {
  Node_Id call = Node(N_ZOZA_DISPATCHING_CALL);
  Node_Id test = Node(N_ZOZA_MEMBERSHIP_TEST);
  Node_Id init = Node(N_ZOZA_DISPATCH_TABLE_TAG_INIT);
  Node_Id n = Node(N_PROCEDURE_CALL_STATEMENT), m = Node(N_IDENTIFIER);
  Zoza_LL::Set_Zoza_Node(n, call);
  EXPECT_EQ(Zoza_LL::Get_Zoza_Node(n), call);
  // One node maps to at most one Zoza node; a second call overwrites the first, and setting Empty
  // leaves none.
  Zoza_LL::Set_Zoza_Node(n, test);  // replaced
  EXPECT_EQ(Zoza_LL::Get_Zoza_Node(n), test);
  Zoza_LL::Set_Zoza_Node(m, init);
  Zoza_LL::Set_Zoza_Node(m, Empty);
  EXPECT_EQ(Zoza_LL::Get_Zoza_Node(m), Empty);

  // Any other node, or a value that names no node, fails the check with
  // this file's line.
  for (Node_Id bad : {m, Node_Id{99'999}, Node_Id{-5}}) {
    // The three bad values are a node of the wrong kind, an id far beyond the nodes made here and
    // a negative id. Searching for the text at position 0 only makes this a prefix test, so the
    // line number after the colon may change.
    std::string failure = Failure_Of([&] { Zoza_LL::Set_Zoza_Node(n, bad); });
    EXPECT_EQ(failure.rfind("SYSTEM.ASSERTIONS.ASSERT_FAILURE: zoza_ll.cc:", 0), 0u) << failure;
  }
  // The failed calls left the earlier mapping in place.
  EXPECT_EQ(Zoza_LL::Get_Zoza_Node(n), test);

  // A copy only in the analyser mode, and only from a node.
  Zoza_LL::Copy_Zoza_Node(n, m);
  EXPECT_EQ(Zoza_LL::Get_Zoza_Node(m), Empty);
  Zoza_LL::Analyser_Mode = true;
  Zoza_LL::Copy_Zoza_Node(n, m);
  EXPECT_EQ(Zoza_LL::Get_Zoza_Node(m), test);
  // The target held a Zoza node just before, so an Empty source must clear the entry and not
  // merely skip the copy.
  Zoza_LL::Copy_Zoza_Node(Empty, m);
  EXPECT_EQ(Zoza_LL::Get_Zoza_Node(m), Empty);
}

}  // namespace
