// The semantic queries over entities and types built in the test.
#include "tree/sem_aux.h"

#include <gtest/gtest.h>

#include "core/snames.h"
#include "source/uintp.h"
#include "tree/einfo_utils.h"
#include "tree/entity_test_support.h"
#include "tree/nlists.h"
#include "tree/standard_entities_test_support.h"

namespace {

using namespace Atree;
using namespace Einfo::Entities;
using namespace Einfo::Utils;
using namespace Sinfo::Nodes;
using namespace Sem_Aux;
using Tree_Testing::Failure_Of;

// The tests build small trees by hand and set just the fields that a query reads. Because of that,
// several tests change one field and ask again, and the order of statements inside a test matters.
class SemAuxTest : public Tree_Testing::Entity_Test {
 protected:
  // Entities join the scope's list in the order of the calls, and that order is what the
  // discriminant, tag and component queries walk. A component that should have a type needs the
  // third argument.
  Node_Id Chained(Entity_Kind_Type k, Node_Id s, Node_Id etype = Empty) {
    Node_Id e = Make(k, etype);
    Chain_Entity_Last(e, s);
    return e;
  }
  // Gives a plain name that already refers to its entity, the form in which subtype marks and
  // called names are read.
  static Node_Id Identifier_For(Node_Id e) {
    Node_Id id = Node(N_IDENTIFIER);
    Set_Entity_Or_Associated_Node(id, e);
    return id;
  }
  static Node_Id Named_Node(Node_Kind_Type k, Types::Name_Id name) {
    Node_Id n = Node(k);
    Set_Chars(n, name);
    return n;
  }
  static Node_Id Pragma(Types::Name_Id name) {
    Node_Id p = Node(N_PRAGMA);
    Node_Id id = Named_Node(N_IDENTIFIER, name);
    Set_Pragma_Identifier(p, id);
    return p;
  }
};

TEST_F(SemAuxTest, TableStartsEmpty) {
  EXPECT_EQ(Obsolescent_Warnings.Last_Index(), -1);
  // Storage is already there although this test never calls Initialize(), so set-up outside the
  // test body has done so.
  EXPECT_EQ(Obsolescent_Warnings.Allocated(), 50);
  // The record's values are arbitrary numbers; the table stores them without asking whether they
  // are nodes.
  Obsolescent_Warnings.Add_Item({1, 2});
  Reset_Obsolescent_Warnings();
  EXPECT_EQ(Obsolescent_Warnings.Last_Index(), -1);
}

TEST_F(SemAuxTest, DynamicScopes) {
  Node_Id standard = Make(E_PACKAGE);
  // Standard must be registered first, because the walk compares each scope with this entity and
  // also falls back to it.
  Tree_Testing::Set_Standard_Entity(Stand::S_STANDARD, standard);
  Node_Id outer = Make(E_PACKAGE);
  Node_Id inner = Make(E_PACKAGE);
  Set_Scope(inner, outer);
  Node_Id v = Make(E_VARIABLE);
  Set_Scope(v, inner);
  // The scope chain ends in Empty: Standard answers.
  EXPECT_EQ(Enclosing_Dynamic_Scope_Of(v), standard);
  EXPECT_EQ(Enclosing_Dynamic_Scope_Of(standard), standard);
  Node_Id procedure = Make(E_PROCEDURE);
  // The chain is now v, inner, outer, procedure. The two packages are not dynamic scopes, so the
  // walk passes both.
  Set_Scope(outer, procedure);
  EXPECT_EQ(Enclosing_Dynamic_Scope_Of(v), procedure);
  EXPECT_EQ(Nearest_Dynamic_Scope_Of(v), procedure);
  // The procedure is its own nearest dynamic scope, whereas the enclosing query would begin
  // outside it.
  EXPECT_EQ(Nearest_Dynamic_Scope_Of(procedure), procedure);
  // Now the chain reaches Standard itself instead of running out, with the same answer.
  Set_Scope(outer, standard);
  EXPECT_EQ(Enclosing_Dynamic_Scope_Of(v), standard);
  // A private type whose full view is a task type is a dynamic scope.
  Node_Id priv = Make(E_PRIVATE_TYPE);
  Set_Full_View(priv, Make(E_TASK_TYPE));
  Set_Scope(inner, priv);
  // The answer is the private type on the chain, not the task type behind it.
  EXPECT_EQ(Enclosing_Dynamic_Scope_Of(v), priv);

  Node_Id generic = Make(E_GENERIC_PACKAGE);
  Set_Scope(inner, generic);
  // Being inside a generic package is not enough while its body flag is clear.
  EXPECT_FALSE(Inside_Generic_Body(v));
  Set_In_Package_Body(generic, true);
  EXPECT_TRUE(Inside_Generic_Body(v));
}

TEST_F(SemAuxTest, ViewsAndGenericFormals) {
  Node_Id incomplete = Make(E_INCOMPLETE_TYPE);
  // With no non-limited view set, the type comes back unchanged.
  EXPECT_EQ(Available_View_Of(incomplete), incomplete);
  Node_Id non_limited = Make(E_INCOMPLETE_TYPE);
  Node_Id full = Make(E_RECORD_TYPE);
  Set_Full_View(non_limited, full);
  // Two links are followed: from the limited view to non_limited, and from that incomplete type to
  // the record.
  Set_Non_Limited_View(incomplete, non_limited);
  EXPECT_TRUE(Non_Limited_View_Present(incomplete));
  EXPECT_EQ(Available_View_Of(incomplete), full);
  // A type of another kind must give false here, since Available_View_Of and the limitedness
  // queries ask this of whatever type they are given.
  EXPECT_FALSE(Non_Limited_View_Present(Make(E_RECORD_TYPE)));

  EXPECT_FALSE(Entity_Is_Generic_Formal(Empty));
  Node_Id object = Make(E_GENERIC_IN_PARAMETER);
  Node_Id declaration = Node(N_FORMAL_OBJECT_DECLARATION);
  Set_Defining_Identifier(declaration, object);
  EXPECT_TRUE(Entity_Is_Generic_Formal(object));
  Node_Id actual = Make(E_PACKAGE);
  Node_Id spec = Node(N_PACKAGE_SPECIFICATION);
  Set_Defining_Unit_Name(spec, actual);
  Node_Id formal_package = Node(N_FORMAL_PACKAGE_DECLARATION);
  // The climb goes from actual to the specification and on to this declaration, whose kind marks
  // the package as formal.
  Hang(spec, formal_package);
  EXPECT_TRUE(Entity_Is_Generic_Formal(actual));
  Node_Id subprogram = Make(E_FUNCTION);
  Hang(subprogram, Node(N_FUNCTION_SPECIFICATION));
  // A function under an ordinary specification is not formal; only the flag set next makes it so.
  EXPECT_FALSE(Entity_Is_Generic_Formal(subprogram));
  Set_Is_Formal_Subprogram(subprogram, true);
  EXPECT_TRUE(Entity_Is_Generic_Formal(subprogram));

  // A generic formal private type with discriminants, inside a generic body.
  Node_Id generic = Make(E_GENERIC_PACKAGE);
  Node_Id formal = Make(E_PRIVATE_TYPE);
  Set_Is_Generic_Type(formal, true);
  Set_Has_Discriminants(formal, true);
  // The type already qualifies, but the generic is not in its body yet. The scope passed is the
  // generic itself, which the walk includes.
  EXPECT_FALSE(Has_Constrained_Partial_View_In(formal, generic));
  Set_In_Package_Body(generic, true);
  EXPECT_TRUE(Has_Constrained_Partial_View_In(formal, generic));
  // Being tagged removes a formal type from the rule, even inside the body.
  Set_Is_Tagged_Type(formal, true);
  EXPECT_FALSE(Has_Constrained_Partial_View_In(formal, generic));
  Set_Has_Constrained_Partial_View(formal, true);
  // The flag on the type wins over everything else: the type is still tagged and the scope is now
  // an ordinary package.
  EXPECT_TRUE(Has_Constrained_Partial_View_In(formal, Make(E_PACKAGE)));
}

TEST_F(SemAuxTest, FirstSubtypes) {
  Node_Id integer = Make(E_SIGNED_INTEGER_SUBTYPE);
  Node_Id integer_base = Make(E_SIGNED_INTEGER_TYPE);
  Set_Etype(integer, integer_base);
  // The subtype is registered as Integer, not its base, so it can be found as the first subtype of
  // everything built on that base.
  Tree_Testing::Set_Standard_Entity(Stand::S_INTEGER, integer);
  Node_Id natural = Make(E_SIGNED_INTEGER_SUBTYPE, integer_base);
  EXPECT_EQ(First_Subtype_Of(integer_base), integer);
  // natural shares Integer's base, and as there is no freeze node the answer comes from the
  // comparison with the standard types.
  EXPECT_EQ(First_Subtype_Of(natural), integer);

  Node_Id base = Make(E_RECORD_TYPE);
  Node_Id first = Make(E_RECORD_SUBTYPE, base);
  Node_Id sub = Make(E_RECORD_SUBTYPE, base);
  // Without a freeze node, a standard match or a generic type, the base type itself is the answer.
  EXPECT_EQ(First_Subtype_Of(sub), base);
  Node_Id freeze = Node(N_FREEZE_ENTITY);
  Set_Freeze_Node(base, freeze);
  // A freeze node whose link is not set leaves the answer at the base type.
  EXPECT_EQ(First_Subtype_Of(sub), base);
  Set_First_Subtype_Link(freeze, first);
  EXPECT_EQ(First_Subtype_Of(sub), first);

  // A generic formal type answers the entity its declaration defines.
  Node_Id formal = Make(E_PRIVATE_TYPE);
  Set_Is_Generic_Type(formal, true);
  Node_Id declaration = Node(N_FORMAL_TYPE_DECLARATION);
  Set_Defining_Identifier(declaration, formal);
  // The formal is its own base, so its parent is the declaration and the defining identifier leads
  // back to it.
  EXPECT_EQ(First_Subtype_Of(formal), formal);

  Node_Id derived = Make(E_RECORD_TYPE, base);
  // Having base as its Etype gives the record a root other than itself, which is all a non-numeric
  // type needs.
  EXPECT_TRUE(Type_Is_Derived(derived));
  EXPECT_FALSE(Type_Is_Derived(base));
  EXPECT_FALSE(Type_Is_Derived(Make(E_VARIABLE)));
  // A numeric type is derived only by a derived type definition.
  Node_Id numeric = Make(E_SIGNED_INTEGER_TYPE, integer_base);
  // The numeric type also has another root, yet without a declaration nothing shows that it was
  // written as derived.
  EXPECT_FALSE(Type_Is_Derived(numeric));
  Node_Id full_declaration = Node(N_FULL_TYPE_DECLARATION);
  Set_Defining_Identifier(full_declaration, numeric);
  Node_Id definition = Node(N_DERIVED_TYPE_DEFINITION);
  Set_Type_Definition(full_declaration, definition);
  EXPECT_TRUE(Type_Is_Derived(numeric));

  // The ancestor named by a derived type definition.
  Set_Subtype_Indication(definition, Identifier_For(natural));
  EXPECT_EQ(Nearest_Ancestor_Of(numeric), natural);
  Node_Id subtype = Make(E_SIGNED_INTEGER_SUBTYPE, numeric);
  Node_Id subtype_declaration = Node(N_SUBTYPE_DECLARATION);
  Set_Defining_Identifier(subtype_declaration, subtype);
  // Here the name is wrapped in a constrained indication, while the derived definition above names
  // natural directly, so both forms are covered.
  Node_Id indication = Node(N_SUBTYPE_INDICATION);
  Set_Subtype_Mark(indication, Identifier_For(numeric));
  Set_Subtype_Indication(subtype_declaration, indication);
  EXPECT_EQ(Ancestor_Subtype_Of(subtype), numeric);
  EXPECT_EQ(Nearest_Ancestor_Of(subtype), numeric);
  // The same subtype loses its ancestor once it is marked as a first subtype, although its
  // declaration has not changed.
  Set_Is_First_Subtype(subtype, true);
  EXPECT_EQ(Ancestor_Subtype_Of(subtype), Empty);
  // numeric is a base type and so has no ancestor subtype, even though its nearest ancestor is
  // natural.
  EXPECT_EQ(Ancestor_Subtype_Of(numeric), Empty);
}

TEST_F(SemAuxTest, UnsignedTypes) {
  Node_Id signed_types[3], unsigned_types[3];
  const Stand::Standard_Entity_Type codes[] = {Stand::S_SHORT_SHORT_INTEGER, Stand::S_SHORT_INTEGER,
                                               Stand::S_LONG_INTEGER};
  const Stand::Unsigned_Type_Code unsigned_codes[] = {
      Stand::U_SHORT_SHORT_UNSIGNED, Stand::U_SHORT_UNSIGNED, Stand::U_LONG_UNSIGNED};
  // The sizes leave gaps at 16 and 64 bits, and the first of these gaps is used below to make the
  // search fail.
  for (int i = 0; i < 3; ++i) {
    signed_types[i] = Make(E_SIGNED_INTEGER_TYPE);
    Set_Esize(signed_types[i], Uintp::Uint_Of_Int(8 << (i * 2)));  // 8, 32, 128
    Tree_Testing::Set_Standard_Entity(codes[i], signed_types[i]);
    unsigned_types[i] = Make(E_MODULAR_INTEGER_TYPE);
    Tree_Testing::Set_Standard_Unsigned_Type(unsigned_codes[i], unsigned_types[i]);
  }
  Node_Id t = Make(E_SIGNED_INTEGER_TYPE);
  // The subtype gets no size of its own; the match at 32 bits shows that the size comes from the
  // base.
  Node_Id sub = Make(E_SIGNED_INTEGER_SUBTYPE, t);
  Set_Esize(t, Uintp::Uint_Of_Int(32));
  EXPECT_EQ(Unsigned_Type_For(sub), unsigned_types[1]);
  Set_Esize(t, Uintp::Uint_Of_Int(128));
  EXPECT_EQ(Unsigned_Type_For(t), unsigned_types[2]);
  Set_Esize(t, Uintp::Uint_Of_Int(16));
  // A signed type of unmatched size is a failed search and gives Program_Error. A modular type,
  // tried next, breaks the precondition and gives Assert_Failure.
  EXPECT_EQ(Failure_Of([&] { Unsigned_Type_For(t); }), "PROGRAM_ERROR: sem_aux: Unsigned_Type_For");
  EXPECT_EQ(Failure_Of([&] { Unsigned_Type_For(unsigned_types[0]); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sem_aux: Unsigned_Type_For");
}

TEST_F(SemAuxTest, DiscriminantsAndTags) {
  Node_Id unknown = Make(E_RECORD_TYPE);
  Set_Has_Unknown_Discriminants(unknown, true);
  // The flag for unknown discriminants satisfies the precondition although the entity list is
  // empty.
  EXPECT_EQ(First_Discriminant_Of(unknown), Empty);
  EXPECT_EQ(Discriminant_Count(unknown), 0);
  EXPECT_EQ(Failure_Of([&] { First_Discriminant_Of(Make(E_RECORD_TYPE)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sem_aux: First_Discriminant_Of");

  Node_Id r = Make(E_RECORD_TYPE);
  Set_Has_Discriminants(r, true);
  Set_Is_Tagged_Type(r, true);
  // The list is built as tag, hidden, d1, d2, second_tag, and the expected answers below depend on
  // this order.
  Node_Id tag = Chained(E_COMPONENT, r);
  Set_Chars(tag, Snames::Name_Internal_Tag);
  Set_Is_Tag(tag, true);
  Node_Id hidden = Chained(E_DISCRIMINANT, r);
  Set_Is_Completely_Hidden(hidden, true);
  Node_Id d1 = Chained(E_DISCRIMINANT, r);
  Node_Id d2 = Chained(E_DISCRIMINANT, r);
  Node_Id second_tag = Chained(E_COMPONENT, r);
  // The second tag keeps a name other than the internal one; with that name Next_Tag_Component_Of
  // would raise on reaching it.
  Set_Is_Tag(second_tag, true);
  EXPECT_EQ(First_Discriminant_Of(r), d1);
  // Only d1 and d2 count, because the hidden discriminant is passed over.
  EXPECT_EQ(Discriminant_Count(r), 2);
  EXPECT_EQ(First_Stored_Discriminant_Of(r), hidden);
  Set_Is_Completely_Hidden(hidden, false);
  // The same entity is returned for a different reason: nothing is hidden any more, so the first
  // entity after the tag is the stored discriminant.
  EXPECT_EQ(First_Stored_Discriminant_Of(r), hidden);
  EXPECT_EQ(First_Discriminant_Of(r), hidden);
  EXPECT_EQ(Discriminant_Count(r), 3);
  (void)d2;

  EXPECT_EQ(First_Tag_Component_Of(r), tag);
  EXPECT_EQ(Next_Tag_Component_Of(tag), second_tag);
  EXPECT_EQ(Next_Tag_Component_Of(second_tag), Empty);
  Node_Id cw = Make(E_CLASS_WIDE_TYPE, r);
  Set_Is_Tagged_Type(cw, true);
  // The class-wide type has no entities of its own; the tag is found in the list of its root type.
  EXPECT_EQ(First_Tag_Component_Of(cw), tag);
  EXPECT_EQ(Failure_Of([&] { First_Tag_Component_Of(unknown); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sem_aux: First_Tag_Component_Of");
}

TEST_F(SemAuxTest, DefiniteSubtypesAndVariantParts) {
  EXPECT_FALSE(Subtype_Is_Definite(Make(E_ARRAY_TYPE)));
  EXPECT_FALSE(Subtype_Is_Definite(Make(E_CLASS_WIDE_TYPE)));
  Node_Id constrained = Make(E_ARRAY_SUBTYPE);
  Set_Is_Constrained(constrained, true);
  EXPECT_TRUE(Subtype_Is_Definite(constrained));
  EXPECT_TRUE(Subtype_Is_Definite(Make(E_SIGNED_INTEGER_TYPE)));
  Node_Id base = Make(E_RECORD_TYPE);
  Node_Id sub = Make(E_RECORD_SUBTYPE, base);
  Set_Has_Discriminants(sub, true);
  Node_Id d = Chained(E_DISCRIMINANT, sub);
  // The one discriminant has no default yet, so an object would need a value for it from
  // elsewhere.
  EXPECT_FALSE(Subtype_Is_Definite(sub));
  Set_Discriminant_Default_Value(d, Node(N_INTEGER_LITERAL));
  EXPECT_TRUE(Subtype_Is_Definite(sub));
  // d is an entity but not a type, so the precondition stops it.
  EXPECT_EQ(Failure_Of([&] { Subtype_Is_Definite(d); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sem_aux: Subtype_Is_Definite");

  Set_Has_Discriminants(base, true);
  // The discriminants are in place, but the base has no declaration in which to look for a variant
  // part.
  EXPECT_FALSE(Type_Has_Variant_Part(sub));
  Node_Id declaration = Node(N_FULL_TYPE_DECLARATION);
  Set_Defining_Identifier(declaration, base);
  Node_Id definition = Node(N_RECORD_DEFINITION);
  Set_Type_Definition(declaration, definition);
  Node_Id components = Node(N_COMPONENT_LIST);
  Set_Component_List(definition, components);
  // The definition now has a component list, but a list alone does not mean a variant part.
  EXPECT_FALSE(Type_Has_Variant_Part(sub));
  Set_Variant_Part(components, Node(N_VARIANT_PART));
  EXPECT_TRUE(Type_Has_Variant_Part(sub));

  // A record is judged directly; no array around it is needed.
  EXPECT_TRUE(Type_Has_Unconstrained_Elements(base));
  Node_Id array = Make(E_ARRAY_TYPE);
  Set_Component_Type(array, base);
  EXPECT_TRUE(Type_Has_Unconstrained_Elements(array));
  // Constraining the record changes the answer for the array, which shows that the array's own
  // state plays no part.
  Set_Is_Constrained(base, true);
  EXPECT_FALSE(Type_Has_Unconstrained_Elements(array));
  // A private type without a completion has no underlying type, so the answer is false.
  EXPECT_FALSE(Type_Has_Unconstrained_Elements(Make(E_PRIVATE_TYPE)));
}

TEST_F(SemAuxTest, ByCopyAndByReference) {
  Node_Id integer = Make(E_SIGNED_INTEGER_TYPE);
  EXPECT_TRUE(Type_Is_By_Copy(integer));
  Node_Id priv = Make(E_PRIVATE_TYPE);
  EXPECT_FALSE(Type_Is_By_Copy(priv));
  EXPECT_FALSE(Type_Is_By_Reference(priv));  // no completion
  Set_Full_View(priv, integer);
  EXPECT_TRUE(Type_Is_By_Copy(priv));
  // A completed private type takes both answers from its full view, here an integer.
  EXPECT_FALSE(Type_Is_By_Reference(priv));

  Node_Id record = Make(E_RECORD_TYPE);
  Chained(E_COMPONENT, record, integer);
  EXPECT_FALSE(Type_Is_By_Reference(record));
  Node_Id tagged = Make(E_RECORD_TYPE);
  Set_Is_Tagged_Type(tagged, true);
  EXPECT_TRUE(Type_Is_By_Reference(tagged));
  Node_Id holder = Make(E_RECORD_TYPE);
  Chained(E_COMPONENT, holder, integer);
  // The tagged component comes second, so the query has to go past the harmless first one.
  Chained(E_COMPONENT, holder, tagged);
  EXPECT_TRUE(Type_Is_By_Reference(holder));
  Node_Id array = Make(E_ARRAY_TYPE);
  Set_Component_Type(array, record);
  EXPECT_FALSE(Type_Is_By_Reference(array));
  // The element type is still by copy; the flag on the array alone turns the answer.
  Set_Has_Volatile_Components(array, true);
  EXPECT_TRUE(Type_Is_By_Reference(array));
  EXPECT_TRUE(Type_Is_By_Reference(Make(E_TASK_TYPE)));
  // An incomplete type without completion answers whether it is tagged.
  Node_Id incomplete = Make(E_INCOMPLETE_TYPE);
  EXPECT_FALSE(Type_Is_By_Reference(incomplete));
  Set_Is_Tagged_Type(incomplete, true);
  EXPECT_TRUE(Type_Is_By_Reference(incomplete));
  // A record that holds itself ends.
  Node_Id cyclic = Make(E_RECORD_TYPE);
  Chained(E_COMPONENT, cyclic, cyclic);
  // The component type leads back to the record itself, so the recursion runs to its depth limit
  // and both questions then answer false.
  EXPECT_FALSE(Type_Is_By_Reference(cyclic));
  EXPECT_FALSE(Type_Is_Limited(cyclic));

  Node_Id suppressed = Make(E_SIGNED_INTEGER_SUBTYPE, integer);
  EXPECT_FALSE(Initialization_Is_Suppressed(suppressed));
  Set_Suppress_Initialization(integer, true);
  // The subtype has no flag of its own; the one on its base type is enough.
  EXPECT_TRUE(Initialization_Is_Suppressed(suppressed));
}

TEST_F(SemAuxTest, Limitedness) {
  Node_Id integer = Make(E_SIGNED_INTEGER_TYPE);
  EXPECT_FALSE(Type_Is_Limited(integer));
  // An entity that is not a type gives false instead of raising.
  EXPECT_FALSE(Type_Is_Limited(Make(E_VARIABLE)));
  Node_Id limited = Make(E_LIMITED_PRIVATE_TYPE);
  EXPECT_TRUE(Type_Is_Limited(limited));
  Node_Id record = Make(E_RECORD_TYPE);
  Chained(E_COMPONENT, record, integer);
  EXPECT_FALSE(Type_Is_Limited(record));
  // The limited component follows an integer one, so limitedness comes from a later component of
  // the same record.
  Chained(E_COMPONENT, record, limited);
  EXPECT_TRUE(Type_Is_Limited(record));
  Set_Error_Posted(record, true);
  // The record still holds the limited component; the posted error keeps the components from being
  // examined.
  EXPECT_FALSE(Type_Is_Limited(record));
  Node_Id array = Make(E_ARRAY_TYPE);
  Set_Component_Type(array, Make(E_TASK_TYPE));
  EXPECT_TRUE(Type_Is_Limited(array));
  Node_Id root = Make(E_RECORD_TYPE);
  Set_Is_Limited_Record(root, true);
  Node_Id cw = Make(E_CLASS_WIDE_TYPE, root);
  // The class-wide type carries no limited flag; its root does.
  EXPECT_TRUE(Type_Is_Limited(cw));
  // A limited interface that is none of protected, synchronized or task.
  Node_Id interface = Make(E_RECORD_TYPE);
  Set_Is_Limited_Record(interface, true);
  Set_Is_Interface(interface, true);
  Node_Id declaration = Node(N_FULL_TYPE_DECLARATION);
  Set_Defining_Identifier(declaration, interface);
  Node_Id definition = Node(N_RECORD_DEFINITION);
  Set_Type_Definition(declaration, definition);
  Node_Id extension = Make(E_RECORD_TYPE, interface);
  // The extension's root is flagged as a limited record, but as a merely limited interface it does
  // not pass that on.
  EXPECT_FALSE(Type_Is_Limited(extension));
  // Marking the definition as a task interface also makes it synchronized but not protected, and
  // limitedness now reaches the extension.
  Set_Task_Present(definition, true);
  EXPECT_TRUE(Interface_Is_Task(interface));
  EXPECT_TRUE(Interface_Is_Synchronized(interface));
  EXPECT_FALSE(Interface_Is_Protected(interface));
  EXPECT_TRUE(Type_Is_Limited(extension));

  EXPECT_TRUE(Type_Is_Limited_By_Declaration(root));
  EXPECT_TRUE(Type_Is_Limited_By_Declaration(Make(E_PROTECTED_TYPE)));
  // record still has its limited component, but this query does not look at components.
  EXPECT_FALSE(Type_Is_Limited_By_Declaration(record));
  EXPECT_FALSE(Type_Is_Limited_By_Declaration(Make(E_PRIVATE_TYPE)));
  EXPECT_TRUE(Type_Is_Limited_Throughout(root));
  Node_Id priv = Make(E_PRIVATE_TYPE);
  Set_Full_View(priv, array);
  // The walk goes from the private type to the array and on to its component, a task type. By
  // declaration alone a private type would not be limited.
  EXPECT_TRUE(Type_Is_Limited_Throughout(priv));
  EXPECT_FALSE(Type_Is_Limited_Throughout(integer));
  // A formal limited private type, outside the generic body.
  Node_Id generic = Make(E_GENERIC_PACKAGE);
  Node_Id formal = Make(E_LIMITED_PRIVATE_TYPE);
  // The scope is needed because the answer for a formal type depends on the body flag of the
  // generic that holds it.
  Set_Scope(formal, generic);
  Node_Id formal_declaration = Node(N_FORMAL_TYPE_DECLARATION);
  Set_Defining_Identifier(formal_declaration, formal);
  EXPECT_TRUE(Type_Is_Limited_By_Declaration(formal));
  EXPECT_TRUE(Type_Is_Limited_Throughout(formal));
  Set_In_Package_Body(generic, true);
  EXPECT_FALSE(Type_Is_Limited_By_Declaration(formal));
}

TEST_F(SemAuxTest, PackagesAndSubprograms) {
  Node_Id package = Make(E_PACKAGE);
  Node_Id spec = Node(N_PACKAGE_SPECIFICATION);
  Set_Defining_Unit_Name(spec, package);
  Node_Id declaration = Node(N_PACKAGE_DECLARATION);
  Set_Specification(declaration, spec);
  EXPECT_EQ(Package_Specification_Of(package), spec);
  EXPECT_EQ(Package_Declaration_Of(package), declaration);
  // A package without a body gives Empty; that is not a failure.
  EXPECT_EQ(Package_Body_Of(package), Empty);
  EXPECT_EQ(Unit_Declaration_Node_Of(package), declaration);
  Node_Id body_entity = Make(E_PACKAGE_BODY);
  Node_Id body = Node(N_PACKAGE_BODY);
  Set_Defining_Unit_Name(body, body_entity);
  // The link is set to the body's entity, as the query expects, and the climb from there finds the
  // body node.
  Set_Corresponding_Body(declaration, body_entity);
  EXPECT_EQ(Package_Body_Of(package), body);
  EXPECT_EQ(Failure_Of([&] { Package_Specification_Of(Make(E_PROCEDURE)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sem_aux: Package_Specification_Of");
  // The procedure hangs under nothing, so the climb ends without finding a unit.
  EXPECT_EQ(Failure_Of([&] { Unit_Declaration_Node_Of(Make(E_PROCEDURE)); }),
            "PROGRAM_ERROR: sem_aux: Unit_Declaration_Node_Of");

  Node_Id p = Make(E_PROCEDURE);
  Node_Id p_spec = Node(N_PROCEDURE_SPECIFICATION);
  Set_Defining_Unit_Name(p_spec, p);
  Node_Id p_declaration = Node(N_SUBPROGRAM_DECLARATION);
  Set_Specification(p_declaration, p_spec);
  EXPECT_EQ(Subprogram_Specification_Of(p), p_spec);
  EXPECT_EQ(Subprogram_Declaration_Of(p), p_declaration);
  // The declaration exists but has no corresponding body yet, so both body queries give Empty.
  EXPECT_EQ(Subprogram_Body_Entity_Of(p), Empty);
  EXPECT_EQ(Subprogram_Body_Of(p), Empty);
  Node_Id p_body_entity = Make(E_SUBPROGRAM_BODY);
  Node_Id p_body_spec = Node(N_PROCEDURE_SPECIFICATION);
  Set_Defining_Unit_Name(p_body_spec, p_body_entity);
  Node_Id p_body = Node(N_SUBPROGRAM_BODY);
  Set_Specification(p_body, p_body_spec);
  Set_Corresponding_Body(p_declaration, p_body_entity);
  EXPECT_EQ(Subprogram_Body_Entity_Of(p), p_body_entity);
  EXPECT_EQ(Subprogram_Body_Of(p), p_body);
  // Starting from the body's entity gives that same entity, and no separate declaration is found
  // from it.
  EXPECT_EQ(Subprogram_Body_Entity_Of(p_body_entity), p_body_entity);
  EXPECT_EQ(Subprogram_Declaration_Of(p_body_entity), Empty);

  // An alias gives its specification; an entity that is its own alias fails.
  Node_Id renaming = Make(E_PROCEDURE);
  Set_Overloadable_Alias(renaming, p);
  EXPECT_EQ(Subprogram_Specification_Of(renaming), p_spec);
  Node_Id twice = Make(E_PROCEDURE);
  Set_Overloadable_Alias(twice, renaming);
  // Two steps are taken, from twice to renaming to p, and p without an alias ends the walk.
  EXPECT_EQ(Ultimate_Alias_Of(twice), p);
  EXPECT_EQ(Ultimate_Alias_Of(p), p);
  Node_Id selfish = Make(E_PROCEDURE);
  Set_Overloadable_Alias(selfish, selfish);
  EXPECT_EQ(Failure_Of([&] { Ultimate_Alias_Of(selfish); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sem_aux: Ultimate_Alias_Of");
  // This procedure has no specification either, so the query turns to the alias and fails because
  // it is the entity itself.
  EXPECT_EQ(Failure_Of([&] { Subprogram_Specification_Of(selfish); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sem_aux: Subprogram_Specification_Of");

  EXPECT_TRUE(Node_Is_Body(Node(N_TASK_BODY_STUB)));
  EXPECT_TRUE(Node_Is_Body(Node(N_ENTRY_BODY)));
  EXPECT_FALSE(Node_Is_Body(p_declaration));
}

TEST_F(SemAuxTest, ConstantValuesAndCalls) {
  Node_Id c = Make(E_CONSTANT);
  Node_Id declaration = Node(N_OBJECT_DECLARATION);
  Set_Defining_Identifier(declaration, c);
  // A declaration without an expression gives Empty, as does the constant with no declaration at
  // all further down.
  EXPECT_EQ(Constant_Value_Of(c), Empty);
  Node_Id value = Node(N_INTEGER_LITERAL);
  Set_Expression(declaration, value);
  EXPECT_EQ(Constant_Value_Of(c), value);
  EXPECT_EQ(Constant_Value_Of(Make(E_CONSTANT)), Empty);
  // A deferred constant answers the expression of its full declaration.
  Node_Id deferred = Make(E_CONSTANT);
  Node_Id deferred_declaration = Node(N_OBJECT_DECLARATION);
  Set_Defining_Identifier(deferred_declaration, deferred);
  Node_Id full = Make(E_CONSTANT);
  // The first declaration has no expression, so the query crosses to the full view and reads the
  // expression from that declaration.
  Set_Full_View(deferred, full);
  Node_Id full_declaration = Node(N_OBJECT_DECLARATION);
  Set_Defining_Identifier(full_declaration, full);
  Node_Id full_value = Node(N_INTEGER_LITERAL);
  Set_Expression(full_declaration, full_value);
  EXPECT_EQ(Constant_Value_Of(deferred), full_value);

  Node_Id f = Make(E_FUNCTION);
  Node_Id call = Node(N_FUNCTION_CALL);
  Set_Name(call, Identifier_For(f));
  EXPECT_EQ(Called_Entity_Of(call), f);
  Node_Id selected = Node(N_SELECTED_COMPONENT);
  Set_Selector_Name(selected, Identifier_For(f));
  Set_Name(call, selected);
  EXPECT_EQ(Called_Entity_Of(call), f);
  Node_Id dereference = Node(N_EXPLICIT_DEREFERENCE);
  Node_Id profile = Make(E_SUBPROGRAM_TYPE);
  Set_Etype(dereference, profile);
  Set_Name(call, dereference);
  // With no name to follow, the subprogram type of the dereferenced value is the result.
  EXPECT_EQ(Called_Entity_Of(call), profile);
  // A function is an entity but not a subprogram type, so the check in the dereference case fails.
  Set_Etype(dereference, f);
  EXPECT_EQ(Failure_Of([&] { Called_Entity_Of(call); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sem_aux: Called_Entity_Of");
}

TEST_F(SemAuxTest, RepresentationItemsByName) {
  using Snames::Name_Interrupt_Priority;
  using Snames::Name_Priority;
  Node_Id t = Make(E_TASK_TYPE);
  Node_Id pragma = Pragma(Name_Interrupt_Priority);
  Push_Rep_Item(t, pragma);
  EXPECT_EQ(Rep_Item_Of(t, Name_Priority, true), pragma);
  EXPECT_EQ(Rep_Item_Of(t, Name_Priority, false), pragma);
  EXPECT_EQ(Rep_Pragma_Of(t, Name_Priority, true), pragma);
  EXPECT_TRUE(Has_Rep_Pragma_Named(t, Name_Interrupt_Priority, true));

  // The reverse holds for pragmas only.
  Node_Id u = Make(E_TASK_TYPE);
  Node_Id clause = Named_Node(N_ATTRIBUTE_DEFINITION_CLAUSE, Name_Priority);
  Push_Rep_Item(u, clause);
  EXPECT_EQ(Rep_Item_Of(u, Name_Interrupt_Priority, true), Empty);
  EXPECT_EQ(Rep_Item_Of(u, Name_Priority, true), clause);
  // Without the parents, a clause must be for the entity itself.
  EXPECT_EQ(Rep_Item_Of(u, Name_Priority, false), Empty);
  Set_Entity_Or_Associated_Node(clause, u);
  EXPECT_EQ(Rep_Item_Of(u, Name_Priority, false), clause);
  EXPECT_EQ(Rep_Pragma_Of(u, Name_Priority, true), Empty);
  Node_Id priority_pragma = Pragma(Name_Priority);
  Push_Rep_Item(u, priority_pragma);
  EXPECT_EQ(Rep_Item_Of(u, Name_Interrupt_Priority, true), priority_pragma);

  Node_Id v = Make(E_TASK_TYPE);
  Node_Id aspect = Node(N_ASPECT_SPECIFICATION);
  // An aspect is matched by the name of its identifier, unlike a clause, which carries the name
  // itself.
  Set_Identifier(aspect, Named_Node(N_IDENTIFIER, Name_Interrupt_Priority));
  Push_Rep_Item(v, aspect);
  EXPECT_EQ(Rep_Item_Of(v, Name_Priority, true), aspect);
  // A rewritten item: the walk goes on after the one it replaced.
  Node_Id w = Make(E_TASK_TYPE);
  Node_Id original = Pragma(Snames::Name_Inline);
  Node_Id after = Pragma(Snames::Name_Inline);
  Set_Next_Rep_Item(original, after);
  Node_Id rewritten = Node(N_NULL_STATEMENT);
  Set_Original_Of(rewritten, original);
  Push_Rep_Item(w, rewritten);
  EXPECT_EQ(Rep_Item_Of(w, Snames::Name_Inline, true), after);

  // The earlier of two in the chain.
  Node_Id x = Make(E_TASK_TYPE);
  Node_Id later = Pragma(Snames::Name_Inline);
  Node_Id first = Pragma(Snames::Name_Priority);
  Push_Rep_Item(x, later);
  Push_Rep_Item(x, first);
  EXPECT_EQ(Earlier_Rep_Item_Of(x, Snames::Name_Inline, Name_Priority, true), first);
  // When only one of the two names is present, its item is the answer without comparing positions.
  EXPECT_EQ(Earlier_Rep_Pragma_Of(x, Snames::Name_Inline, Snames::Name_External_Tag, true), later);
  EXPECT_TRUE(Has_Either_Rep_Item(x, Snames::Name_External_Tag, Snames::Name_Inline, true));
  EXPECT_FALSE(Has_Either_Rep_Pragma(x, Snames::Name_External_Tag, Snames::Name_Ada, true));
  EXPECT_FALSE(Has_Rep_Item_Named(x, Snames::Name_External_Tag, true));

  // x is a task type and not tagged, so the precondition fails before the chain is read.
  EXPECT_EQ(Failure_Of([&] { Has_External_Tag_Item(x); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: sem_aux: Has_External_Tag_Item");
  Node_Id tagged = Make(E_RECORD_TYPE);
  Set_Is_Tagged_Type(tagged, true);
  EXPECT_FALSE(Has_External_Tag_Item(tagged));
  Node_Id external = Named_Node(N_ATTRIBUTE_DEFINITION_CLAUSE, Snames::Name_External_Tag);
  // The clause must name the type, because the query leaves out parents and then accepts only
  // clauses for the entity itself.
  Set_Entity_Or_Associated_Node(external, tagged);
  Push_Rep_Item(tagged, external);
  EXPECT_TRUE(Has_External_Tag_Item(tagged));
}

}  // namespace
