// The entity views, class tests, predicates, sizes and floating-point model
// values.
#include <gtest/gtest.h>

#include "core/snames.h"
#include "source/uintp.h"
#include "source/urealp.h"
#include "tree/einfo_utils.h"
#include "tree/entity_test_support.h"
#include "tree/nlists.h"
#include "tree/standard_entities_test_support.h"

namespace {

using namespace Atree;
using namespace Einfo::Entities;
using namespace Einfo::Utils;
using namespace Sinfo::Nodes;
using Tree_Testing::Failure_Of;
using Types::No_Uint;
using Types::No_Ureal;
using Uintp::Uint_Of_Int;

// Tests build small entities with Make, set a few fields through the setters, and then read them
// back through the views under test. The fixture adds nothing to its base. Expected failures are
// compared as full text, so the unit name and number inside a message are part of what is checked
// and must stay in step with the code that raises it.
class EntityPropertiesTest : public Tree_Testing::Entity_Test {};

// Follows an incomplete type to its full view, first directly, then from a class-wide type built
// on it, and then through an access type that designates either one.
TEST_F(EntityPropertiesTest, ViewsOfIncompleteAndAccessTypes) {
  Node_Id full = Make(E_RECORD_TYPE);
  Node_Id cw = Make(E_CLASS_WIDE_TYPE, full);
  // This link is what the class-wide case depends on: the view goes from cw_of_incomplete to its
  // Etype, incomplete, then to full, and returns the class-wide type stored there.
  Set_Class_Wide_Type(full, cw);
  Node_Id incomplete = Make(E_INCOMPLETE_TYPE);
  // Without a full view the entity itself comes back, so a caller gets a usable entity rather than
  // Empty.
  EXPECT_EQ(Full_View_If_Incomplete(incomplete), incomplete);
  Set_Full_View(incomplete, full);
  EXPECT_EQ(Full_View_If_Incomplete(incomplete), full);
  Node_Id cw_of_incomplete = Make(E_CLASS_WIDE_TYPE, incomplete);
  EXPECT_EQ(Full_View_If_Incomplete(cw_of_incomplete), cw);

  Node_Id access = Make(E_ACCESS_TYPE);
  // A missing designated type is a failure on an access type that carries no posted error.
  EXPECT_EQ(Failure_Of([&] { Designated_Type_Of(access); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:743");
  Node_Id any = Make(E_VOID);
  Tree_Testing::Set_Any_Type_Entity(any);
  // Once an error is posted on the access type, the same missing field yields the Any_Type entity
  // instead of a failure. That entity has to be installed beforehand for the comparison to mean
  // anything.
  Set_Error_Posted(access, true);
  EXPECT_EQ(Designated_Type_Of(access), any);
  // The field holds the incomplete type, but the view answers with its full view; the raw field
  // and the view therefore differ here.
  Set_Directly_Designated_Type(access, incomplete);
  EXPECT_EQ(Designated_Type_Of(access), full);
  Set_Directly_Designated_Type(access, cw_of_incomplete);
  EXPECT_EQ(Designated_Type_Of(access), cw);
  EXPECT_TRUE(Entity_Is_Access_To_Object_Type(access));
  EXPECT_FALSE(Entity_Is_Access_To_Subprogram_Type(access));
  // The object and subprogram tests depend on what is designated, not on the kind of the access
  // type: the same entity changes sides when the field changes.
  Set_Directly_Designated_Type(access, Make(E_SUBPROGRAM_TYPE));
  EXPECT_FALSE(Entity_Is_Access_To_Object_Type(access));
  EXPECT_TRUE(Entity_Is_Access_To_Subprogram_Type(access));
  // Only access types read the designated type.
  EXPECT_FALSE(Entity_Is_Access_To_Subprogram_Type(full));
}

// A type kind maps to its subtype kind, and the subtype kinds in the table map to themselves. An
// anonymous access type has no subtype kind of its own here and gives E_ACCESS_SUBTYPE.
TEST_F(EntityPropertiesTest, SubtypeKinds) {
  const struct {
    Entity_Kind_Type From, To;
  } rows[] = {
      {E_ENUMERATION_TYPE, E_ENUMERATION_SUBTYPE},
      {E_FLOATING_POINT_SUBTYPE, E_FLOATING_POINT_SUBTYPE},
      {E_ANONYMOUS_ACCESS_TYPE, E_ACCESS_SUBTYPE},
      {E_ACCESS_SUBTYPE, E_ACCESS_SUBTYPE},
      {E_ARRAY_TYPE, E_ARRAY_SUBTYPE},
      {E_RECORD_TYPE_WITH_PRIVATE, E_RECORD_SUBTYPE_WITH_PRIVATE},
      {E_INCOMPLETE_TYPE, E_INCOMPLETE_SUBTYPE},
      {E_PROTECTED_TYPE, E_PROTECTED_SUBTYPE},
  };
  for (const auto& row : rows) EXPECT_EQ(Subtype_Kind_Of(row.From), row.To) << row.From;
  // Kinds without an answer raise Program_Error. E_INCOMPLETE_SUBTYPE is among them although it is
  // the result for E_INCOMPLETE_TYPE, so feeding a result back in does not work for that kind.
  for (Entity_Kind_Type k : {E_VOID, E_INCOMPLETE_SUBTYPE, E_STRING_LITERAL_SUBTYPE,
                             E_EXCEPTION_TYPE, E_SUBPROGRAM_TYPE, E_VARIABLE})
    EXPECT_EQ(Failure_Of([k] { Subtype_Kind_Of(k); }), "PROGRAM_ERROR: einfo-utils:2937") << k;
}

// The views check the kind of the entity on reading and writing, and the setters also check the
// value. The failing calls pin which check fires.
TEST_F(EntityPropertiesTest, AliasViewsCheckKindsAndValues) {
  Node_Id f = Make(E_FUNCTION);
  Node_Id g = Make(E_FUNCTION);
  Set_Overloadable_Alias(f, g);
  EXPECT_EQ(Overloadable_Alias(f), g);
  Node_Id expression = Node(N_IDENTIFIER);
  // An alias must be an entity, so an identifier node is refused although the kind of f is right.
  EXPECT_EQ(Failure_Of([&] { Set_Overloadable_Alias(f, expression); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:62");
  Node_Id v = Make(E_VARIABLE);
  EXPECT_EQ(Failure_Of([&] { Overloadable_Alias(v); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:53");
  Set_Renamed_Object_Expression(v, expression);
  EXPECT_EQ(Renamed_Object_Expression(v), expression);
  // The combined view chooses by kind: for a variable it returns the renamed expression, and for
  // the package below the renamed entity.
  EXPECT_EQ(Renamed_Entity_Or_Object(v), expression);
  // The reverse of the alias rule: a renamed object expression may not be an entity.
  EXPECT_EQ(Failure_Of([&] { Set_Renamed_Object_Expression(v, g); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:102");
  // Here the kind is wrong and the value is right; for the package below the kind is right and
  // Empty is the wrong value. The two numbers show that these are separate checks.
  EXPECT_EQ(Failure_Of([&] { Set_Renamed_Entity_Value(v, g); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:77");
  Node_Id package = Make(E_PACKAGE);
  EXPECT_EQ(Failure_Of([&] { Set_Renamed_Entity_Value(package, Empty); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:78");
  Node_Id other = Make(E_PACKAGE);
  Set_Renamed_Entity_Value(package, other);
  EXPECT_EQ(Renamed_Entity_Or_Object(package), other);
  // Any kind may be given an expression, E_VOID included.
  Node_Id vacant = Make(E_VOID);
  Set_Renamed_Expression_Any_Kind(vacant, expression);
  EXPECT_EQ(Failure_Of([&] { Set_Renamed_Expression_Any_Kind(vacant, Empty); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:122");
  EXPECT_TRUE(Id_Denotes_Entity(f));
  EXPECT_FALSE(Id_Denotes_Entity(expression));
  EXPECT_TRUE(Id_Denotes_Non_Entity(expression));
  // A negative id other than Empty counts as a non-entity. Empty does not, so a false answer from
  // this test does not show that the id is an entity.
  EXPECT_TRUE(Id_Denotes_Non_Entity(-5));
  EXPECT_FALSE(Id_Denotes_Non_Entity(Empty));
  EXPECT_FALSE(Id_Denotes_Non_Entity(f));
}

TEST_F(EntityPropertiesTest, ClassTestsAndPredicates) {
  EXPECT_FALSE(Scope_Is_Dynamic(Make(E_OPERATOR)));
  EXPECT_TRUE(Scope_Is_Dynamic(Make(E_RETURN_STATEMENT)));
  Node_Id limited = Make(E_LIMITED_PRIVATE_TYPE);
  EXPECT_FALSE(Scope_Is_Dynamic(limited));
  // A limited private type takes its answer from its full view: not dynamic while that is unset,
  // dynamic once it is a task type.
  Set_Full_View(limited, Make(E_TASK_TYPE));
  EXPECT_TRUE(Scope_Is_Dynamic(limited));

  EXPECT_TRUE(Entity_Is_Constant_Object(Make(E_LOOP_PARAMETER)));
  EXPECT_FALSE(Entity_Is_Constant_Object(Make(E_VARIABLE)));
  EXPECT_TRUE(Entity_Is_Package(Make(E_GENERIC_PACKAGE)));
  EXPECT_TRUE(Entity_Is_Subprogram_Or_Entry(Make(E_ENTRY_FAMILY)));
  EXPECT_TRUE(Entity_Is_Modular_Type(Make(E_MODULAR_INTEGER_SUBTYPE)));
  EXPECT_FALSE(Entity_Is_Record_Type(Make(E_ARRAY_TYPE)));

  // Both the kind and the name matter: a function with the same name is not a finalizer.
  EXPECT_TRUE(Entity_Is_Finalizer(Named(E_PROCEDURE, "_finalizer")));
  EXPECT_FALSE(Entity_Is_Finalizer(Named(E_FUNCTION, "_finalizer")));

  // The Standard entities compared with are Empty until someone sets them.
  Node_Id boolean = Make(E_ENUMERATION_TYPE);
  // The subtype is compared through its base type, so installing boolean as the Standard entity
  // below also changes the answer for flag.
  Node_Id flag = Make(E_ENUMERATION_SUBTYPE, boolean);
  EXPECT_FALSE(Entity_Is_Boolean_Type(flag));
  Tree_Testing::Set_Standard_Entity(Stand::S_BOOLEAN, boolean);
  EXPECT_TRUE(Entity_Is_Boolean_Type(flag));

  Node_Id address = Make(E_MODULAR_INTEGER_TYPE);
  EXPECT_FALSE(Entity_Is_Address_Compatible_Type(address));
  Tree_Testing::Set_Address_Type_Entity(address);
  EXPECT_TRUE(Entity_Is_Address_Compatible_Type(address));

  // Volatility of a type is read from its base type, set on the type itself.
  Node_Id base = Make(E_SIGNED_INTEGER_TYPE);
  Node_Id sub = Make(E_SIGNED_INTEGER_SUBTYPE, base);
  Set_Entity_Volatile(base, true);
  EXPECT_TRUE(Entity_Is_Volatile(sub));
  // A variable does not inherit volatility from its type in this test; its own flag must be set,
  // even though base is already volatile.
  Node_Id object = Make(E_VARIABLE, base);
  EXPECT_FALSE(Entity_Is_Volatile(object));
  Set_Entity_Volatile(object, true);
  EXPECT_TRUE(Entity_Is_Volatile(object));
  EXPECT_EQ(Failure_Of([&] { Entity_Is_Volatile(Node(N_NULL_STATEMENT)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:3068");

  Node_Id attribute = Node(N_ATTRIBUTE_REFERENCE);
  // For an attribute reference the answer depends on which attribute it is: Elab_Body names an
  // entity, First does not.
  Set_Attribute_Name(attribute, Snames::Name_Elab_Body);
  EXPECT_TRUE(Node_Names_Entity(attribute));
  Set_Attribute_Name(attribute, Snames::Name_First);
  EXPECT_FALSE(Node_Names_Entity(attribute));
  EXPECT_TRUE(Node_Names_Entity(Node(N_OPERATOR_SYMBOL)));
}

TEST_F(EntityPropertiesTest, StringTypes) {
  Node_Id character = Make(E_ENUMERATION_TYPE);
  Set_Is_Character_Type(character, true);
  Node_Id index_type = Make(E_SIGNED_INTEGER_TYPE);
  // Builds a character array with the given number of dimensions. The index nodes must share one
  // list, because the count starts at First_Index and moves along the list siblings.
  auto array_of = [&](int dimensions) {
    Node_Id a = Make(E_ARRAY_TYPE);
    Set_Component_Type(a, character);
    List_Id indexes = Nlists::Create_Node_List();
    for (int i = 0; i < dimensions; ++i) {
      Node_Id index = Node(N_IDENTIFIER);
      Set_Etype(index, index_type);
      Nlists::Append_To_List(index, indexes);
    }
    // Set after the loop, since the list has no first element until an index has been appended.
    Set_First_Index(a, Nlists::First_Of_List(indexes));
    return a;
  };
  Node_Id one = array_of(1);
  Node_Id two = array_of(2);
  EXPECT_TRUE(Entity_Is_String_Type(one));
  // Character components are not enough: an array with two dimensions is no string type.
  EXPECT_FALSE(Entity_Is_String_Type(two));
  EXPECT_EQ(Dimension_Count(two), 2);
  Node_Id literal = Make(E_STRING_LITERAL_SUBTYPE, one);
  Set_Component_Type(one, character);
  EXPECT_TRUE(Entity_Is_String_Type(literal));
  // No First_Index was set on the literal subtype, yet it counts as one-dimensional.
  EXPECT_EQ(Dimension_Count(literal), 1);
  // The array installed as the placeholder is excluded from the string types, even though its
  // component and its single dimension would qualify.
  Tree_Testing::Set_String_Test_Placeholder_Entity(one);
  EXPECT_FALSE(Entity_Is_String_Type(one));
  Set_Is_Character_Type(character, false);
  EXPECT_FALSE(Entity_Is_String_Type(literal));
}

TEST_F(EntityPropertiesTest, SizesAndAlignment) {
  // Empty is accepted and gives true, so a true answer does not prove that there is an entity to
  // read.
  EXPECT_TRUE(Alignment_Is_Known(Empty));
  Node_Id t = Make(E_SIGNED_INTEGER_TYPE);
  Node_Id u = Make(E_SIGNED_INTEGER_TYPE);
  EXPECT_FALSE(Alignment_Is_Known(t));
  Set_Alignment(t, Uint_Of_Int(4));
  Copy_Alignment_From(u, t);
  EXPECT_TRUE(Uintp::Uint_Equal_Int(Alignment(u), 4));
  Clear_Alignment(t);
  // Copying an unknown alignment also wipes the target: u held 4 and ends up unknown.
  Copy_Alignment_From(u, t);
  EXPECT_FALSE(Alignment_Is_Known(u));

  EXPECT_FALSE(Esize_Is_Known(t));
  Set_Esize(t, Uint_Of_Int(32));
  EXPECT_TRUE(Esize_Is_Static(t));
  // A size of 32 on a generic type stays known but is no longer static, so callers that need a
  // compile-time number must ask for the static test.
  Set_Is_Generic_Type(t, true);
  EXPECT_FALSE(Esize_Is_Static(t));
  // A negative size is the other way to be known without being static.
  Set_Esize(u, Uint_Of_Int(-1));
  EXPECT_TRUE(Esize_Is_Known(u));
  EXPECT_FALSE(Esize_Is_Static(u));
  Clear_Esize(u);
  EXPECT_EQ(Esize(u), No_Uint);
  Copy_Esize_From(u, t);
  EXPECT_TRUE(Uintp::Uint_Equal_Int(Esize(u), 32));

  Node_Id v = Make(E_SIGNED_INTEGER_TYPE);
  // Sets Esize and Rm_Size together, and requires both to be unset beforehand. The calls below
  // reach the two checks in turn: the first stops at Esize, and after Clear_Esize the next stops
  // at Rm_Size, which is still 16.
  Establish_Size(v, 16);
  EXPECT_TRUE(Uintp::Uint_Equal_Int(Rm_Size(v), 16));
  EXPECT_EQ(Failure_Of([&] { Establish_Size(v, 8); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:577");
  Clear_Esize(v);
  EXPECT_EQ(Failure_Of([&] { Establish_Size(v, 8); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:578");
  EXPECT_EQ(Failure_Of([&] { Establish_Size(Make(E_VARIABLE), 8); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:576");
  EXPECT_EQ(Failure_Of([&] { Clear_Size_And_Alignment(Make(E_VARIABLE)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-utils:590");

  Node_Id c = Make(E_COMPONENT);
  Set_Normalized_First_Bit(c, Uint_Of_Int(3));
  // Position zero is a real, static value, distinct from an unset one.
  Set_Normalized_Position(c, Uint_Of_Int(0));
  EXPECT_TRUE(Normalized_Position_Is_Static(c));
  Clear_Component_Location(c);
  EXPECT_FALSE(Normalized_First_Bit_Is_Known(c));
  EXPECT_FALSE(Normalized_Position_Is_Known(c));
  EXPECT_FALSE(Component_Bit_Offset_Is_Known(c));
}

// The rows fit the smallest N, at least 1, for which 10 ** N x delta reaches 1. For 5 x 10 ** -2,
// N = 1 gives 0.5 and N = 2 gives 5, so the result is 2; for a delta of 5 the lower limit of 1
// applies.
TEST_F(EntityPropertiesTest, FixedAftValue) {
  Node_Id t = Make(E_ORDINARY_FIXED_POINT_TYPE);
  const struct {
    int Numerator, Exponent, Aft;  // delta = Numerator x 10 ** -Exponent
  } rows[] = {{1, 1, 1}, {5, 0, 1}, {1, 2, 2}, {5, 2, 2}, {1, 6, 6}};
  for (const auto& row : rows) {
    Set_Delta_Value(
        t, Urealp::Make_Ureal(Uint_Of_Int(row.Numerator), Uint_Of_Int(row.Exponent), 10, false));
    EXPECT_TRUE(Uintp::Uint_Equal_Int(Fixed_Aft_Value(t), row.Aft)) << row.Numerator;
  }
  // A zero or negative delta gives 1 rather than looping for ever.
  Set_Delta_Value(t, Urealp::Ureal_Zero());
  EXPECT_TRUE(Uintp::Uint_Equal_Int(Fixed_Aft_Value(t), 1));
  Set_Delta_Value(t, Urealp::Ureal_Negated(Urealp::Ureal_One()));
  EXPECT_TRUE(Uintp::Uint_Equal_Int(Fixed_Aft_Value(t), 1));
}

TEST_F(EntityPropertiesTest, FloatModelValues) {
  Node_Id t = Make(E_FLOATING_POINT_TYPE);
  // Digits are set on t but the values are asked of sub, so the test also shows that a subtype
  // reads them from its base type.
  Node_Id sub = Make(E_FLOATING_POINT_SUBTYPE, t);
  // The rows sit on the edges of the digit ranges: 1 to 6, 7 to 15, 16 to 18 and 19 to 33 share
  // their Emax and Mantissa, and the last two rows lie outside.
  const struct {
    int Digits, Emax, Mantissa;  // 0 for No_Uint
  } rows[] = {{1, 128, 24},    {6, 128, 24},     {7, 1024, 53},    {15, 1024, 53}, {16, 16384, 64},
              {18, 16384, 64}, {19, 16384, 113}, {33, 16384, 113}, {0, 0, 0},      {34, 0, 0}};
  for (const auto& row : rows) {
    // Digits 0 in the table stands for an unset value, not for a type with zero digits.
    Set_Digits_Value(t, row.Digits == 0 ? No_Uint : Uint_Of_Int(row.Digits));
    if (row.Digits == 34) Set_Digits_Value(t, Uint_Of_Int(34));
    if (row.Emax == 0) {
      EXPECT_EQ(Float_Machine_Emax(sub), No_Uint) << row.Digits;
      EXPECT_EQ(Float_Machine_Mantissa(sub), No_Uint) << row.Digits;
      EXPECT_EQ(Float_Model_Emin(sub), No_Uint) << row.Digits;
      EXPECT_EQ(Float_Safe_Last(sub), No_Ureal) << row.Digits;
      EXPECT_EQ(Float_Model_Epsilon(sub), No_Ureal) << row.Digits;
      // The checks below would build powers of two from a Mantissa of 0, giving a negative
      // exponent, so rows without a model stop here.
      continue;
    }
    EXPECT_TRUE(Uintp::Uint_Equal_Int(Float_Machine_Emax(sub), row.Emax)) << row.Digits;
    EXPECT_TRUE(Uintp::Uint_Equal_Int(Float_Safe_Emax(sub), row.Emax)) << row.Digits;
    // For Emax 128 this gives -125, for 1024 it gives -1021.
    EXPECT_TRUE(Uintp::Uint_Equal_Int(Float_Machine_Emin(sub), 3 - row.Emax)) << row.Digits;
    EXPECT_TRUE(Uintp::Uint_Equal_Int(Float_Model_Mantissa(sub), row.Mantissa)) << row.Digits;
    EXPECT_TRUE(Uintp::Uint_Equal_Int(Float_Machine_Radix(sub), 2));
    // Safe_Last = (2 ** Mantissa - 1) x 2 ** (Emax - Mantissa), exactly.
    Ureal last = Float_Safe_Last(sub);
    Types::Uint expected =
        Uintp::Uint_Times(Uintp::Uint_Minus_Int(Uintp::Int_Power_Int(2, row.Mantissa), 1),
                          Uintp::Int_Power_Int(2, row.Emax - row.Mantissa));
    EXPECT_TRUE(Urealp::Ureal_Equal(last, Urealp::Ureal_Of_Uint(expected))) << row.Digits;
    EXPECT_TRUE(Urealp::Ureal_Equal(Float_Safe_First(sub), Urealp::Ureal_Negated(last)));
    // Epsilon x 2 ** (Mantissa - 1) = 1 and Small x 2 ** (Emax - 2) = 1.
    Ureal epsilon = Urealp::Ureal_Times_Uint(Float_Model_Epsilon(sub),
                                             Uintp::Int_Power_Int(2, row.Mantissa - 1));
    EXPECT_TRUE(Urealp::Ureal_Equal(epsilon, Urealp::Ureal_One())) << row.Digits;
    // Multiplying up to 1 keeps the powers of two whole. With 6 digits, epsilon is 2 ** -23 and
    // small is 2 ** -126, and both products are exactly 1.
    Ureal small =
        Urealp::Ureal_Times_Uint(Float_Model_Small(sub), Uintp::Int_Power_Int(2, row.Emax - 2));
    EXPECT_TRUE(Urealp::Ureal_Equal(small, Urealp::Ureal_One())) << row.Digits;
  }
  EXPECT_EQ(Failure_Of([&] { Float_Machine_Emax(Make(E_SIGNED_INTEGER_TYPE)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: failed precondition from einfo-utils:166");
  // A node that is not an entity fails an earlier precondition, raised from another unit, before
  // the floating-point kind is looked at.
  EXPECT_EQ(Failure_Of([&] { Float_Safe_Last(Node(N_NULL_STATEMENT)); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: failed precondition from einfo-entities:218");
}

TEST_F(EntityPropertiesTest, ScopeDepth) {
  Node_Id package = Make(E_PACKAGE);
  Node_Id record = Make(E_RECORD_TYPE);
  Set_Scope(record, package);
  EXPECT_FALSE(Scope_Depth_Is_Set(package));
  EXPECT_TRUE(Uintp::Uint_Equal_Int(Scope_Depth_Or_Zero(package), 0));
  Set_Scope_Depth_Value(package, Uint_Of_Int(2));
  EXPECT_TRUE(Scope_Depth_Is_Set(package));
  EXPECT_FALSE(Scope_Depth_Is_Set(record));
  // The record has no depth of its own, so Scope_Depth_Of climbs through its Scope to the package
  // and finds 2. The other two functions look at the entity alone, which is why they report unset
  // and zero for the same record.
  EXPECT_TRUE(Uintp::Uint_Equal_Int(Scope_Depth_Of(record), 2));
  EXPECT_TRUE(Uintp::Uint_Equal_Int(Scope_Depth_Or_Zero(record), 0));
}

}  // namespace
