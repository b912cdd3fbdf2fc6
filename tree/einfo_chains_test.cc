// The entity chains, formals, discriminants, representation items, pragmas,
// subprograms of a type, abstract states, conventions, the declaration node
// and the dump of an entity.
#include <gtest/gtest.h>

#include <vector>

#include "core/snames.h"
#include "source/erroutc.h"
#include "tree/einfo_utils.h"
#include "tree/elists.h"
#include "tree/entity_test_support.h"
#include "tree/nlists.h"
#include "tree/sinfo_utils.h"

namespace {

using namespace Atree;
using namespace Einfo::Entities;
using namespace Einfo::Utils;
using namespace Sinfo::Nodes;
using Tree_Testing::Failure_Of;
using Tree_Testing::Written;

// Fixture for the entity tests. Each test builds a small tree with Make, Named, Node and Hang,
// calls the entity helpers, and compares the links or ids they give back. Refused calls go through
// Failure_Of and are compared with the whole failure text, its trailing number included, so a
// change to that text breaks the test.
class EntityChainsTest : public Tree_Testing::Entity_Test {
 protected:
  // The error count is global state, and the DeclarationNode test raises it to 1. It is put back
  // to 0 here so that a later test does not run with the relaxed checking it brings.
  void TearDown() override {
    Erroutc::Serious_Error_Count = 0;
    Entity_Test::TearDown();
  }
  // Scope S with the entities of KINDS chained in order.
  std::vector<Node_Id> Chain(Node_Id s, std::initializer_list<Entity_Kind_Type> kinds) {
    std::vector<Node_Id> chained;
    for (Entity_Kind_Type k : kinds) {
      chained.push_back(Make(k));
      // Appending at the end keeps the result in step with KINDS: the entity at index i of the
      // vector has the i-th kind, and the tests rely on that for c[0], c[1] and so on.
      Chain_Entity_Last(chained.back(), s);
    }
    return chained;
  }
  static std::vector<Node_Id> Entities_Of(Node_Id s) {
    std::vector<Node_Id> found;
    // Follows the forward links alone, so backward links need their own checks. A chain that loops
    // back would keep this walk going for ever; do not use it on one.
    for (Node_Id e = First_Entity(s); e != Empty; e = Next_Entity(e)) found.push_back(e);
    return found;
  }
  // A pragma named NAME.
  static Node_Id Pragma(Types::Name_Id name) {
    Node_Id p = Node(N_PRAGMA);
    Node_Id id = Node(N_IDENTIFIER);
    Set_Chars(id, name);
    Set_Pragma_Identifier(p, id);
    return p;
  }
};

TEST_F(EntityChainsTest, ChainAndUnchain) {
  Node_Id s = Make(E_PACKAGE);
  Node_Id only = Make(E_VARIABLE);
  // With a single entity, both ends of the scope's chain point at it, and removing it must clear
  // both ends.
  Chain_Entity_Last(only, s);
  EXPECT_EQ(First_Entity(s), only);
  EXPECT_EQ(Last_Entity(s), only);
  EXPECT_EQ(Prev_Entity(only), Empty);
  EXPECT_EQ(Scope(only), s);
  Unchain_Entity(only);
  EXPECT_EQ(First_Entity(s), Empty);
  EXPECT_EQ(Last_Entity(s), Empty);
  // Unchaining cuts the links but leaves Scope as it was; the loop over the removed entities below
  // checks the same.
  EXPECT_EQ(Scope(only), s);

  // The scope was just emptied, so this also shows that a chain can be built again after its last
  // entity has gone.
  std::vector<Node_Id> c = Chain(s, {E_VARIABLE, E_CONSTANT, E_PROCEDURE, E_FUNCTION});
  EXPECT_EQ(Entities_Of(s), c);
  EXPECT_EQ(Prev_Entity(c[2]), c[1]);
  Unchain_Entity(c[3]);  // the last
  EXPECT_EQ(Last_Entity(s), c[2]);
  EXPECT_EQ(Next_Entity(c[2]), Empty);
  Unchain_Entity(c[1]);  // a middle one
  // Four entities minus c[3] and c[1] leave c[0] and c[2], which must now be joined in both
  // directions.
  EXPECT_EQ(Entities_Of(s), (std::vector<Node_Id>{c[0], c[2]}));
  EXPECT_EQ(Prev_Entity(c[2]), c[0]);
  Unchain_Entity(c[0]);  // the first
  EXPECT_EQ(First_Entity(s), c[2]);
  EXPECT_EQ(Prev_Entity(c[2]), Empty);
  // A removed entity must keep no link into the chain it left, or a walk started from it would
  // wander back into the scope.
  for (Node_Id removed : {c[0], c[1], c[3]}) {
    EXPECT_EQ(Next_Entity(removed), Empty);
    EXPECT_EQ(Prev_Entity(removed), Empty);
    EXPECT_EQ(Scope(removed), s);
  }

  // An entity that its scope's chain does not list: the Empty node is
  // never written.
  Node_Id stray = Make(E_VARIABLE);
  Node_Id after = Make(E_VARIABLE);
  // The stray names s as its scope without being on its chain, which at this point holds c[2]
  // alone. The chain must come out unchanged.
  Set_Scope(stray, s);
  Set_Next_Entity(stray, after);
  // Read before the call, so that the check compares the link of Empty with its own earlier value
  // instead of assuming one.
  Node_Id empty_link = Next_Entity(Empty);
  Unchain_Entity(stray);
  EXPECT_EQ(Next_Entity(Empty), empty_link);
  EXPECT_EQ(Prev_Entity(after), Empty);
  EXPECT_EQ(First_Entity(s), c[2]);

  Node_Id a = Make(E_VARIABLE), b = Make(E_VARIABLE);
  // Linking a pair and cutting after its first half work without any scope, and the cut clears
  // both the forward and the backward link.
  Link_Entity_Pair(a, b);
  EXPECT_EQ(Prev_Entity(b), a);
  Cut_Entity_Chain_After(a);
  EXPECT_EQ(Next_Entity(a), Empty);
  EXPECT_EQ(Prev_Entity(b), Empty);
}

TEST_F(EntityChainsTest, Formals) {
  // An enumeration literal is accepted and has no formals, whereas the package tried at the end of
  // this test is refused with a failure.
  EXPECT_EQ(First_Formal_Of(Make(E_ENUMERATION_LITERAL)), Empty);
  EXPECT_EQ(Last_Formal_Of(Make(E_ENUMERATION_LITERAL)), Empty);

  Node_Id p = Make(E_PROCEDURE);
  std::vector<Node_Id> c =
      Chain(p, {E_IN_PARAMETER, E_VARIABLE, E_OUT_PARAMETER, E_CONSTANT, E_IN_OUT_PARAMETER});
  // The mark is what lets the walk pass c[1]. The constant c[3] has no such mark and stops it, so
  // the in out parameter c[4] is out of reach.
  Set_Is_Internal(c[1], true);
  EXPECT_EQ(First_Formal_Of(p), c[0]);
  EXPECT_EQ(Following_Formal(c[0]), c[2]);   // the internal entity is skipped
  EXPECT_EQ(Following_Formal(c[2]), Empty);  // a local entity ends the formals
  EXPECT_EQ(Last_Formal_Of(p), c[2]);
  // Counts c[0] and c[2]. The chain holds three parameters, but the third stands behind the local
  // constant.
  EXPECT_EQ(Formal_Count(p), 2);
  EXPECT_EQ(Formal_Mode_Of(c[2]), E_OUT_PARAMETER);

  Node_Id extra = Make(E_IN_PARAMETER);
  // The extra formal hangs on c[0] and is not on the chain of p. The walk with extras turns aside
  // to it before going on to c[2], and from c[2], which has no extra, it ends.
  Set_Extra_Formal(c[0], extra);
  EXPECT_EQ(Following_Formal_With_Extras(c[0]), extra);
  EXPECT_EQ(Following_Formal_With_Extras(c[2]), Empty);

  // A local entity first: no formals, except that a generic subprogram
  // passes its generic formals.
  Node_Id q = Make(E_FUNCTION);
  // The constant comes first, so the parameter behind it does not count as a formal.
  Chain(q, {E_CONSTANT, E_IN_PARAMETER});
  EXPECT_EQ(First_Formal_Of(q), Empty);
  // With no ordinary formal to start from, the walk with extras takes the subprogram's own
  // Extra_Formals instead.
  Set_Extra_Formals(q, extra);
  EXPECT_EQ(First_Formal_With_Extras_Of(q), extra);
  Node_Id g = Make(E_GENERIC_PROCEDURE);
  std::vector<Node_Id> gc = Chain(g, {E_GENERIC_IN_PARAMETER, E_VOID, E_IN_PARAMETER});
  // The search steps over the generic formal gc[0] and the void entity gc[1] to reach the first
  // real parameter.
  EXPECT_EQ(First_Formal_Of(g), gc[2]);
  // A generic subprogram is good enough for First_Formal_Of but is refused here, so the two do not
  // accept the same kinds.
  EXPECT_EQ(Failure_Of([&] { Last_Formal_Of(g); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:1782");
  EXPECT_EQ(Failure_Of([&] { First_Formal_Of(Make(E_PACKAGE)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:828");
  EXPECT_EQ(Failure_Of([&] { First_Formal_With_Extras_Of(Make(E_PACKAGE)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:869");
}

TEST_F(EntityChainsTest, ComponentsDiscriminantsAndEntries) {
  Node_Id r = Make(E_RECORD_TYPE);
  // The positions matter below: c[0] is a plain discriminant, c[1] an itype, c[2] a hidden
  // discriminant, c[3] a plain one, c[4] the component, and c[5] a discriminant placed after it.
  std::vector<Node_Id> c = Chain(
      r, {E_DISCRIMINANT, E_VOID, E_DISCRIMINANT, E_DISCRIMINANT, E_COMPONENT, E_DISCRIMINANT});
  Set_Is_Itype(c[1], true);
  Set_Is_Completely_Hidden(c[2], true);
  EXPECT_EQ(First_Component_Of_Type(r), c[4]);
  EXPECT_EQ(First_Component_Or_Discriminant_Of_Type(r), c[0]);
  // The component search passes over discriminants, and c[5] is all that is left after c[4]. The
  // wider search on the next line does stop at c[5].
  EXPECT_EQ(Following_Component(c[4]), Empty);
  EXPECT_EQ(Following_Component_Or_Discriminant(c[4]), c[5]);
  // The itype and the hidden discriminant are skipped; the component ends.
  EXPECT_EQ(Following_Discriminant(c[0]), c[3]);
  // The component c[4] ends the run of discriminants, so c[5] is not found even though it is one.
  EXPECT_EQ(Following_Discriminant(c[3]), Empty);
  // The plain discriminant c[3] comes after c[2], but it is not completely hidden as c[2] is, and
  // the stored walk does not return it.
  EXPECT_EQ(Following_Stored_Discriminant(c[2]), Empty);
  EXPECT_EQ(Failure_Of([&] { Following_Discriminant(c[4]); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:1974");
  EXPECT_EQ(First_Component_Of_Type(Make(E_RECORD_TYPE)), Empty);
  // A chain that loops back on itself ends.
  Node_Id looped = Make(E_RECORD_TYPE);
  std::vector<Node_Id> loop = Chain(looped, {E_DISCRIMINANT, E_VOID});
  Set_Is_Itype(loop[1], true);
  // The loop is made by hand after chaining: loop[0] leads to loop[1], which leads back to
  // loop[0]. There is no component, so the search must notice that it has come round and give
  // Empty.
  Set_Next_Entity(loop[1], loop[0]);
  EXPECT_EQ(First_Component_Of_Type(looped), Empty);
  // Skipping the itype brings the walk back to where it began. A caller repeating this until Empty
  // would not stop on such a chain.
  EXPECT_EQ(Following_Discriminant(loop[0]), loop[0]);
  EXPECT_EQ(Failure_Of([&] { First_Component_Of_Type(Make(E_ARRAY_TYPE)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:783");

  Node_Id task = Make(E_TASK_TYPE);
  EXPECT_FALSE(Type_Has_Entries(task));
  // The variable between the entry and the entry family is passed over, unlike a local entity
  // among formals, and the family counts as one: 1 + 1 = 2.
  Chain(task, {E_ENTRY, E_VARIABLE, E_ENTRY_FAMILY});
  EXPECT_TRUE(Type_Has_Entries(task));
  EXPECT_EQ(Entry_Count(task), 2);
  EXPECT_EQ(Failure_Of([&] { Entry_Count(r); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:2095");
}

TEST_F(EntityChainsTest, IndexesLiteralsAndOperations) {
  Node_Id range = Node(N_RANGE);
  Node_Id pragma = Node(N_PRAGMA);
  Nlists::New_List_Of(range, pragma);
  EXPECT_EQ(Failure_Of([&] { Following_Index(range); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:2037");
  EXPECT_EQ(Failure_Of([&] { Following_Index(pragma); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:2036");

  Node_Id red = Make(E_ENUMERATION_LITERAL);
  Node_Id green = Make(E_ENUMERATION_LITERAL);
  // Literals follow one another through the node list they share, not through an entity chain, so
  // no scope is needed here.
  Nlists::New_List_Of(red, green);
  EXPECT_EQ(Following_Literal(red), green);
  EXPECT_EQ(Following_Literal(green), Empty);
  EXPECT_EQ(Failure_Of([&] { Following_Literal(range); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:2047");

  Node_Id family = Make(E_ENTRY_FAMILY);
  Node_Id declaration = Node(N_ENTRY_DECLARATION);
  // Ties the family to its declaration. The index type is then read from the declaration's subtype
  // definition, by way of the Etype of the mark.
  Set_Defining_Identifier(declaration, family);
  Node_Id index_type = Make(E_SIGNED_INTEGER_TYPE);
  Node_Id subtype_mark = Node(N_IDENTIFIER);
  Set_Etype(subtype_mark, index_type);
  Set_Discrete_Subtype_Definition(declaration, subtype_mark);
  EXPECT_EQ(Entry_Family_Index_Type(family), index_type);
  EXPECT_EQ(Failure_Of([&] { Entry_Family_Index_Type(Make(E_ENTRY)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:770");

  // A concurrent type answers the operations of its record type.
  Node_Id task = Make(E_TASK_TYPE);
  Node_Id record = Make(E_RECORD_TYPE);
  Types::Elist_Id operations = Elists::New_Elist_Of(Make(E_PROCEDURE));
  Set_Direct_Primitive_Operations(record, operations);
  EXPECT_EQ(Primitive_Operations_Of(record), operations);
  // Without a record type to ask, a task gives No_Element_List instead of failing. Once linked, it
  // answers with the very same list id as the record.
  EXPECT_EQ(Primitive_Operations_Of(task), No_Element_List);
  Set_Corresponding_Record_Type(task, record);
  EXPECT_EQ(Primitive_Operations_Of(task), operations);
}

TEST_F(EntityChainsTest, RepresentationItemsAndPragmas) {
  Node_Id e = Make(E_FUNCTION);
  Node_Id precondition = Pragma(Snames::Name_Precondition);
  Node_Id inline_pragma = Pragma(Snames::Name_Inline);
  Node_Id size = Node(N_ATTRIBUTE_DEFINITION_CLAUSE);
  Set_Chars(size, Snames::Name_Value_Size);
  Node_Id record_clause = Node(N_RECORD_REPRESENTATION_CLAUSE);
  // Each push puts its item in front, so the items are listed backwards: the precondition, pushed
  // last, ends up as First_Rep_Item.
  for (Node_Id item : {record_clause, size, inline_pragma, precondition}) Push_Rep_Item(e, item);
  EXPECT_EQ(First_Rep_Item(e), precondition);
  EXPECT_TRUE(In_Rep_Item_Chain(e, size));
  EXPECT_FALSE(In_Rep_Item_Chain(e, Node(N_PRAGMA)));
  EXPECT_EQ(Size_Clause_Of(e), size);  // Value_Size when there is no Size
  // The one attribute clause on the chain is named Value_Size, so a search for an address clause
  // must pass it by.
  EXPECT_EQ(Address_Clause_Of(e), Empty);
  EXPECT_EQ(Record_Rep_Clause_Of(e), record_clause);
  EXPECT_EQ(Find_Entity_Pragma(e, Snames::Pragma_Inline), inline_pragma);
  // Preconditions are looked for in the contract only.
  EXPECT_EQ(Find_Entity_Pragma(e, Snames::Pragma_Precondition), Empty);
  Node_Id contract = Node(N_CONTRACT);
  Set_Contract(e, contract);
  Node_Id pre = Pragma(Snames::Name_Precondition);
  Node_Id post = Pragma(Snames::Name_Postcondition);
  Set_Pre_Post_Conditions(contract, post);
  Set_Next_Pragma(post, pre);
  EXPECT_EQ(Find_Entity_Pragma(e, Snames::Pragma_Precondition), pre);
  EXPECT_EQ(Find_Entity_Pragma(e, Snames::Pragma_Depends), Empty);
  EXPECT_EQ(Find_Class_Wide_Pragma(e, Snames::Pragma_Precondition), Empty);
  Set_Class_Present(pre, true);
  EXPECT_EQ(Find_Class_Wide_Pragma(e, Snames::Pragma_Precondition), pre);

  Node_Id protected_type = Make(E_PROTECTED_TYPE);
  EXPECT_FALSE(Type_Has_Interrupt_Handler(protected_type));
  Push_Rep_Item(protected_type, Pragma(Snames::Name_Interrupt_Handler));
  EXPECT_TRUE(Type_Has_Interrupt_Handler(protected_type));
  EXPECT_FALSE(Type_Has_Attach_Handler(protected_type));
  EXPECT_EQ(Failure_Of([&] { Type_Has_Attach_Handler(e); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:1119");
}

TEST_F(EntityChainsTest, SubprogramsOfAType) {
  // The name must end in Partial_DIC, in exactly that case, with at least one character before it.
  // An underscore is not required, as xPartial_DIC shows, and the bare Partial_DIC is too short.
  const struct {
    const char* Name;
    bool Partial;
  } names[] = {{"Partial_DIC", false},
               {"T_Partial_DIC", true},
               {"xPartial_DIC", true},
               {"T_Partial_Dic", false},
               {"T_DIC", false}};
  for (const auto& row : names)
    EXPECT_EQ(Is_Partial_Dic_Name(Named(E_PROCEDURE, row.Name)), row.Partial) << row.Name;
  EXPECT_EQ(Failure_Of([&] { Is_Partial_Dic_Name(Make(E_VARIABLE)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:2214");

  Node_Id base = Make(E_RECORD_TYPE);
  Node_Id sub = Make(E_RECORD_SUBTYPE, base);
  EXPECT_EQ(Invariant_Procedure_Of(sub), Empty);
  Node_Id dic = Named(E_PROCEDURE, "T_DIC");
  Node_Id partial_dic = Named(E_PROCEDURE, "T_Partial_DIC");
  // Both procedures carry the same flag, so the name alone tells the partial one from the full
  // one.
  Set_Is_Dic_Procedure(dic, true);
  Set_Is_Dic_Procedure(partial_dic, true);
  Attach_Dic_Procedure(sub, dic);
  Attach_Partial_Dic_Procedure(sub, partial_dic);
  EXPECT_EQ(Dic_Procedure_Of(sub), dic);
  // Attached through the subtype and read from the base type: the two share one list of these
  // subprograms. Predicate functions, further down, behave differently.
  EXPECT_EQ(Partial_Dic_Procedure_Of(base), partial_dic);

  Node_Id invariant = Make(E_PROCEDURE);
  Set_Is_Invariant_Procedure(invariant, true);
  Attach_Invariant_Procedure(sub, invariant);
  EXPECT_EQ(Invariant_Procedure_Of(sub), invariant);
  // A second one is refused, after it has been prepended.
  Node_Id second = Make(E_PROCEDURE);
  Set_Is_Invariant_Procedure(second, true);
  EXPECT_EQ(Failure_Of([&] { Attach_Invariant_Procedure(sub, second); }),
            "PROGRAM_ERROR: einfo-utils:2759");
  // The failure does not undo the prepend. The second procedure now stands in front, and a lookup
  // finds it before the first.
  EXPECT_EQ(Invariant_Procedure_Of(base), second);

  // Neither the function nor the type is marked for predicates yet. Both marks are set below
  // before the attachment is tried again.
  EXPECT_EQ(Failure_Of([&] { Attach_Predicate_Function(sub, Make(E_FUNCTION)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:2813");
  Node_Id predicate = Make(E_FUNCTION);
  Set_Is_Predicate_Function(predicate, true);
  Set_Has_Predicates(sub, true);
  Attach_Predicate_Function(sub, predicate);  // on the subtype's own list
  EXPECT_EQ(Predicate_Function_Of(sub), predicate);
  // Because the function is on the subtype's own list, the base type does not see it.
  EXPECT_EQ(Predicate_Function_Of(base), Empty);
  // A private type without predicates of its own asks its full view; a
  // record subtype asks its predicated parent.
  Node_Id priv = Make(E_PRIVATE_TYPE);
  Set_Full_View(priv, sub);
  EXPECT_EQ(Predicate_Function_Of(priv), predicate);
  Node_Id derived = Make(E_RECORD_SUBTYPE, base);
  Set_Predicated_Parent(derived, sub);
  EXPECT_EQ(Predicate_Function_Of(derived), predicate);
  EXPECT_EQ(Failure_Of([&] { Predicate_Function_Of(predicate); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:2356");
}

TEST_F(EntityChainsTest, AbstractStates) {
  Node_Id package = Make(E_PACKAGE);
  // A package with no list of states has neither a null nor a non-null state, so one answer is not
  // simply the opposite of the other.
  EXPECT_FALSE(Has_Null_State(package));
  EXPECT_FALSE(Has_Non_Null_State(package));
  Node_Id state = Make(E_ABSTRACT_STATE);
  Set_Abstract_States(package, Elists::New_Elist_Of(state));
  EXPECT_TRUE(Has_Non_Null_State(package));
  Node_Id null_state = Make(E_ABSTRACT_STATE);
  // The parent node decides: a state hanging from a null node is the null state, while the earlier
  // one, with no parent, counts as non-null.
  Hang(null_state, Node(N_NULL));
  EXPECT_TRUE(State_Is_Null(null_state));
  Set_Abstract_States(package, Elists::New_Elist_Of(null_state));
  EXPECT_TRUE(Has_Null_State(package));
  EXPECT_FALSE(Has_Non_Null_State(package));

  // Options: an expression, or the first choice of an association.
  Node_Id aggregate = Node(N_EXTENSION_AGGREGATE);
  Node_Id synchronous = Node(N_IDENTIFIER);
  Set_Chars(synchronous, Snames::Name_Synchronous);
  Set_Expressions(aggregate, Nlists::New_List_From(synchronous));
  Node_Id association = Node(N_COMPONENT_ASSOCIATION);
  Node_Id relaxed = Node(N_IDENTIFIER);
  Set_Chars(relaxed, Snames::Name_Relaxed_Initialization);
  Set_Choices(association, Nlists::New_List_From(relaxed));
  Set_Component_Associations(aggregate, Nlists::New_List_From(association));
  Hang(state, aggregate);
  EXPECT_TRUE(State_Is_Synchronized(state));
  // Synchronous is enough to make a state external; the check two lines down confirms that no
  // External option is present.
  EXPECT_TRUE(State_Is_External(state));
  EXPECT_TRUE(State_Is_Relaxed_Initialization(state));
  EXPECT_FALSE(State_Has_Option(state, Snames::Name_External));
  EXPECT_FALSE(State_Is_External(null_state));
  // A package is not a state, yet the query answers false instead of failing.
  EXPECT_FALSE(State_Is_External(package));

  // Refinements.
  EXPECT_EQ(Failure_Of([&] { Visible_Refinement_Constituents(state); }),
            "PROGRAM_ERROR: einfo-utils:2339");
  // Asking whether there is a refinement is allowed when none is visible, but asking for its
  // constituents, as just above, raises an error.
  EXPECT_FALSE(Has_Non_Null_Refinement(state));
  Node_Id x = Make(E_VARIABLE), y = Make(E_VARIABLE), z = Make(E_VARIABLE);
  Node_Id refined = Make(E_ABSTRACT_STATE);
  Set_Has_Visible_Refinement(refined, true);
  Set_Refinement_Constituents(refined, Elists::New_Elist_Of(y));
  Node_Id partial = Make(E_ABSTRACT_STATE);
  Set_Has_Partial_Visible_Refinement(partial, true);
  Set_Part_Of_Constituents(partial, Elists::New_Elist_Of(z));
  Set_Has_Partial_Visible_Refinement(state, true);
  // The three members cover the three cases: x has no refinement, refined is fully visible, and
  // partial is visible in part.
  Set_Part_Of_Constituents(state, Elists::New_Elist_Of(x, refined, partial));
  EXPECT_TRUE(Has_Non_Null_Refinement(state));
  std::vector<Node_Id> seen;
  Types::Elist_Id visible = Visible_Refinement_Constituents(state);
  for (Types::Elmt_Id m = Elists::Elist_Head(visible); m != No_Element;
       m = Elists::Elmt_Successor(m))
    seen.push_back(Elists::Elmt_Node(m));
  // The variable x stands for itself, refined gives way to its constituent y, and partial stays in
  // the list followed by its own constituent z.
  EXPECT_EQ(seen, (std::vector<Node_Id>{x, y, partial, z}));
  // A fully visible refinement gives back the stored list itself, with the same id, so changing
  // the result would change the state.
  EXPECT_EQ(Visible_Refinement_Constituents(refined), Refinement_Constituents(refined));
  Node_Id null_refined = Make(E_ABSTRACT_STATE);
  Set_Has_Visible_Refinement(null_refined, true);
  // A null refinement is a list whose element is a null node, not an empty or absent list.
  Set_Refinement_Constituents(null_refined, Elists::New_Elist_Of(Node(N_NULL)));
  EXPECT_TRUE(Has_Null_Refinement(null_refined));
  EXPECT_FALSE(Has_Non_Null_Refinement(null_refined));
}

TEST_F(EntityChainsTest, ConventionsAndWarnings) {
  Node_Id access = Make(E_ANONYMOUS_ACCESS_SUBPROGRAM_TYPE);
  Node_Id profile = Make(E_SUBPROGRAM_TYPE);
  Set_Directly_Designated_Type(access, profile);
  Node_Id object = Make(E_VARIABLE, access);
  Set_Entity_Convention(object, Snames::Convention_C);
  EXPECT_EQ(Basic_Convention(object), Snames::Convention_C);
  EXPECT_EQ(Basic_Convention(access), Snames::Convention_C);
  EXPECT_EQ(Basic_Convention(profile), Snames::Convention_C);
  EXPECT_TRUE(Has_Convention_Pragma(access));
  EXPECT_TRUE(Has_Convention_Pragma(profile));
  EXPECT_TRUE(Convention_Is_Foreign(access));
  EXPECT_FALSE(Can_Use_Internal_Rep(access));
  // Once the type has its pragma, a second object leaves it alone.
  Node_Id other = Make(E_VARIABLE, access);
  Set_Entity_Convention(other, Snames::Convention_Ada);
  EXPECT_EQ(Basic_Convention(access), Snames::Convention_C);

  Node_Id intrinsic = Make(E_PROCEDURE);
  Set_Basic_Convention(intrinsic, Snames::Convention_Intrinsic);
  EXPECT_FALSE(Convention_Is_Foreign(intrinsic));
  // An intrinsic subprogram does not count as foreign until it is given an interface name.
  Set_Interface_Name(intrinsic, Node(N_STRING_LITERAL));
  EXPECT_TRUE(Convention_Is_Foreign(intrinsic));

  Node_Id v = Make(E_VARIABLE);
  EXPECT_FALSE(Test_And_Mark_Warnings_Off(v));
  Set_Has_Pragma_Unmodified(v, true);
  EXPECT_TRUE(Test_And_Mark_Unmodified(v));
  EXPECT_FALSE(Warnings_Off_Used_Unmodified(v));
  Set_Warnings_Off(v, true);
  EXPECT_TRUE(Test_And_Mark_Unreferenced(v));
  EXPECT_TRUE(Warnings_Off_Used_Unreferenced(v));
  EXPECT_TRUE(Test_And_Mark_Warnings_Off(v));
  EXPECT_TRUE(Warnings_Off_Used(v));
}

TEST_F(EntityChainsTest, DeclarationNode) {
  Node_Id v = Make(E_VARIABLE);
  EXPECT_EQ(Declaration_Node(v), Empty);
  Node_Id declaration = Node(N_OBJECT_DECLARATION);
  Set_Defining_Identifier(declaration, v);
  EXPECT_EQ(Declaration_Node(v), declaration);
  // Through a selected component and, for a child unit, a program unit name.
  Node_Id child = Make(E_PACKAGE);
  Set_Is_Child_Unit(child, true);
  Node_Id unit_name = Node(N_DEFINING_PROGRAM_UNIT_NAME);
  // The climb takes two steps, from the child to its unit name and from there to the
  // specification, and the unit name itself is not the answer.
  Hang(child, unit_name);
  Node_Id spec = Node(N_PACKAGE_SPECIFICATION);
  Hang(unit_name, spec);
  EXPECT_EQ(Declaration_Node(child), spec);
  // An itype outside a type or subtype declaration has none.
  Node_Id itype = Make(E_ARRAY_SUBTYPE);
  Set_Is_Itype(itype, true);
  Hang(itype, Node(N_OBJECT_DECLARATION));
  EXPECT_EQ(Declaration_Node(itype), Empty);
  Node_Id in_call = Make(E_VARIABLE);
  // A call statement is a parent but not a declaration, and the result is Empty without a failure.
  Hang(in_call, Node(N_PROCEDURE_CALL_STATEMENT));
  EXPECT_EQ(Declaration_Node(in_call), Empty);
  // An incomplete type answers for its full view.
  Node_Id incomplete = Make(E_INCOMPLETE_TYPE);
  Node_Id full = Make(E_RECORD_TYPE);
  Node_Id full_declaration = Node(N_FULL_TYPE_DECLARATION);
  Set_Defining_Identifier(full_declaration, full);
  // The incomplete type has no parent of its own, so the answer can come only by way of the full
  // view.
  Set_Full_View(incomplete, full);
  EXPECT_EQ(Declaration_Node(incomplete), full_declaration);

  Node_Id in_pragma = Make(E_VARIABLE);
  Node_Id pragma = Node(N_PRAGMA);
  Hang(in_pragma, pragma);
  EXPECT_EQ(Failure_Of([&] { Declaration_Node(in_pragma); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: Declaration_Node incorrect kind: N_PRAGMA");
  // With a serious error already counted, the unexpected parent is tolerated and returned as it
  // is. With a count of zero, the same call failed just above.
  Erroutc::Serious_Error_Count = 1;
  EXPECT_EQ(Declaration_Node(in_pragma), pragma);
}

TEST_F(EntityChainsTest, DumpEntity) {
  Node_Id package = Named(E_PACKAGE, "pkg");
  Dump_Entity(package, "");
  // Node ids depend on how many nodes were made before, so the expected text is built from the
  // actual ids. An entity made without a type shows itself as its type, and a missing scope prints
  // as 0.
  std::string p = std::to_string(package);
  EXPECT_EQ(Output_Text(), "\nName " + p + " pkg " + p + "\n   Kind    PACKAGE\n   Type    " + p +
                               " pkg\n   Scope   0\n");

  // Written gathers the output, so it is emptied before each new group of dumps; otherwise the
  // earlier text would be compared again.
  Written.clear();
  Node_Id base = Named(E_SIGNED_INTEGER_TYPE, "int");
  Set_Scope(base, package);
  Node_Id range = Node(N_RANGE);
  Node_Id low = Node(N_INTEGER_LITERAL), high = Node(N_INTEGER_LITERAL);
  Set_Low_Bound(range, low);
  Set_High_Bound(range, high);
  Set_Scalar_Range(base, range);
  // The prefix goes in front of the entity's own lines, but not on the leading blank line or on
  // the Bounds line, which shows the ids of the bounds and not their values.
  Dump_Entity(base, "> ");
  std::string b = std::to_string(base);
  EXPECT_EQ(Output_Text(), "\n> Name " + b + " int " + b + "\n>    Kind    SIGNED_INTEGER_TYPE\n" +
                               ">    Type    " + b + " int\n>    Scope   " + p + " pkg\n" +
                               "Bounds: Id = " + std::to_string(low) +
                               " .. Id = " + std::to_string(high) + "\n");

  Written.clear();
  Node_Id tagged = Named(E_RECORD_TYPE, "rec");
  Set_Is_Tagged_Type(tagged, true);
  Set_Depends_On_Private(tagged, true);
  Node_Id array = Named(E_ARRAY_TYPE, "arr");
  Set_Component_Type(array, tagged);
  Node_Id index = Node(N_IDENTIFIER);
  Set_Etype(index, base);
  // The index is put in a list because later indexes are found as its successors; with one member,
  // the dump shows one index.
  Set_First_Index(array, Nlists::First_Of_List(Nlists::New_List_From(index)));
  Dump_Entity(tagged, "");
  Dump_Entity(array, "");
  std::string r = std::to_string(tagged), a = std::to_string(array);
  EXPECT_EQ(Output_Text(), "\nName " + r + " rec " + r +
                               "\n   Kind    TAGGED RECORD_TYPE Depends_On_Private\n   Type    " +
                               r + " rec\n   Scope   0\n" + "\nName " + a + " arr " + a +
                               "\n   Kind    ARRAY_TYPE\n   Type    " + a +
                               " arr\n   Scope   0\n   Component Type    " + r + " rec\n" +
                               "   Indexes  " + b + " int\n");

  Written.clear();
  Node_Id f = Named(E_FUNCTION, "f");
  Node_Id g = Named(E_FUNCTION, "f");
  // The homonym link goes one way, from f to g. Both are named f, so the id printed after the name
  // is what tells them apart.
  Set_Homonym(f, g);
  Node_Id component = Named(E_COMPONENT, "c");
  Set_Scope(component, tagged);
  // A component that is its own original still gets the line for it, naming its own id.
  Set_Original_Record_Component(component, component);
  Dump_Entity(f, "");
  Dump_Entity(component, "");
  std::string fs = std::to_string(f), gs = std::to_string(g), c = std::to_string(component);
  EXPECT_EQ(Output_Text(), "\nName " + fs + " f " + fs + "\n   Kind    FUNCTION\n   Type    " + fs +
                               " f\n   Scope   0\n   Homonym   f   " + gs + "\n" + "\nName " + c +
                               " c " + c + "\n   Kind    COMPONENT\n   Type    " + c +
                               " c\n   Scope   " + r + " rec\n   Original_Record_Component   " + c +
                               " c " + c + "\n");
}

}  // namespace
