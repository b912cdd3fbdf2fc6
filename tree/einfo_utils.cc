#include "tree/einfo_utils.h"

#include <string>

#include "core/namet.h"
#include "core/output.h"
#include "source/erroutc.h"
#include "source/uintp.h"
#include "source/urealp.h"
#include "tree/atree.h"
#include "tree/elists.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/sinfo_utils.h"
#include "tree/stand.h"

namespace Einfo::Utils {

using namespace Einfo::Entities;
using namespace Sinfo::Nodes;
using Atree::Empty;
using Atree::Parent_Of;
using Types::No_Uint;
using Types::No_Ureal;

namespace {

// Hides the function of the same name in Einfo::Entities, so that checks made here report the
// einfo-utils tag.
[[noreturn]] void Fail_Check(int line) {
  Types::Raise(Types::Assert_Failure, "einfo-utils:" + std::to_string(line));
}
inline void Require(bool condition, int line) {
  if (!condition) Fail_Check(line);
}
// Used for states that the callers must not produce, such as a second invariant procedure on one
// type, whereas Require reports an unsuitable argument.
[[noreturn]] void Raise_Program_Error(int line) {
  Types::Raise(Types::Program_Error, "einfo-utils:" + std::to_string(line));
}

// Every walk below is bounded by the number of nodes, so a cyclic chain ends.
Node_Id Walk_Limit() { return Atree::Highest_Node_Id() + 1; }

// The node test comes first, because values that are not nodes have no header for Node_Is_Entity
// to read.
bool Is_Entity_Value(Node_Id n) { return Atree::Is_Node_Value(n) && Node_Is_Entity(n); }
bool Is_Entity_Or_Empty(Node_Id n) { return n == Empty || Is_Entity_Value(n); }
// Compares the raw node kind with a range, so it depends on the expression kinds being numbered
// without a gap.
bool Is_Subexpression(Node_Id n) {
  if (!Atree::Is_Node_Value(n)) return false;
  uint8_t k = Atree::Nkind_Of(n);
  return k >= Expression_Kinds_First && k <= Expression_Kinds_Last;
}
bool Is_Kind(Node_Id e, Entity_Kind_Type k) { return Ekind(e) == k; }

}  // namespace

// Hands the three views to Atree under the same keys that the type-only accessors pass to
// Atree::Type_Holder. It has to run before such a field is read, because the getter finds the node
// that holds the value through these functions.
void Initialize() {
  Atree::Set_Type_View_Function(Atree::Base_Type_Only, Base_Type_Of);
  Atree::Set_Type_View_Function(Atree::Impl_Base_Type_Only, Implementation_Base_Type_Of);
  Atree::Set_Type_View_Function(Atree::Root_Type_Only, Root_Type_Of);
}

// ---- Type views ----

Node_Id Base_Type_Of(Node_Id e) { return Kind_Is_Base_Type(e) ? e : Etype(e); }

// Goes one step further than Base_Type_Of: when the base is private or incomplete, it moves to the
// base of the underlying type. If no underlying type is available yet, the private base itself is
// the answer, so the result is not Empty on that account.
Node_Id Implementation_Base_Type_Of(Node_Id e) {
  Node_Id b = Base_Type_Of(e);
  if (Is_Incomplete_Or_Private_Type_Kinds(b)) {
    Node_Id u = Underlying_Type_Of(b);
    if (u != Empty) return Base_Type_Of(u);
  }
  return b;
}

// Climbs the Etype links from the base type until a type is its own Etype, which marks the root.
// For a type C derived from B, itself derived from A, the walk goes C, B, A and stops because
// Etype(A) is A.
Node_Id Root_Type_Of(Node_Id e) {
  if (!Is_Entity_Value(e)) Fail_Check(2506);
  Node_Id start = Base_Type_Of(e);
  Node_Id t = start;
  // For a class-wide type the Etype already is the root of the class, so no climb is needed.
  if (Ekind(t) == E_CLASS_WIDE_TYPE) return Etype(t);
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    Node_Id etyp = Etype(t);
    if (etyp == t) return t;
    if (etyp == Empty) {
      // A missing Etype is tolerated only after an error has been reported; the last type reached
      // then serves as the root.
      Atree::Require_Previous_Error();
      return t;
    }
    // A private type and its full view can name each other through Etype. Both directions are
    // tested, since otherwise the climb would swing between the two views.
    if (Is_Private_Type_Kinds(t) && Full_View(t) == etyp) return t;
    if (Is_Private_Type_Kinds(etyp) && Full_View(etyp) == t) return t;
    t = etyp;
    // Coming back to the starting type means the derivations form a circle, so the climb stops
    // there.
    if (t == start) return t;
  }
  return t;
}

// Follows views until it meets a type that is neither incomplete nor private. Empty means that no
// such type is known yet, so callers must test the result.
Node_Id Underlying_Type_Of(Node_Id t) {
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    Entity_Kind_Type kind = Ekind(t);
    // A record type with a private part leaves the walk at once with its full view, even when that
    // view is Empty.
    if (kind == E_RECORD_TYPE_WITH_PRIVATE) return Full_View(t);
    if (kind == E_CLASS_WIDE_TYPE && From_Limited_With(t) && Non_Limited_View(t) != Empty) {
      t = Non_Limited_View(t);
      continue;
    }
    if (!Is_Incomplete_Or_Private_Type_Kinds(t)) return t;
    Node_Id full = Full_View(t);
    if (full != Empty) {
      // A type that is its own full view can lead no further and counts as having no underlying
      // type.
      if (full == t) return Empty;
      t = full;
      continue;
    }
    // Without a full view, the sources are tried in a fixed order: the underlying full view of a
    // private type, then the non-limited view, then the Etype. The Etype is taken only if it
    // differs from the type, as the walk would otherwise stand still.
    if (Is_Private_Type_Kinds(t) && Underlying_Full_View(t) != Empty) {
      t = Underlying_Full_View(t);
    } else if (From_Limited_With(t) && Non_Limited_View(t) != Empty) {
      t = Non_Limited_View(t);
    } else if (Etype(t) != Empty && Etype(t) != t) {
      t = Etype(t);
    } else {
      return Empty;
    }
  }
  return Empty;
}

// Replaces an incomplete type by its full view where there is one and returns other entities
// unchanged. A class-wide type is judged by its root: if the root is incomplete but completed
// later, the class-wide type of the full view is returned.
Node_Id Full_View_If_Incomplete(Node_Id e) {
  Entity_Kind_Type k = Ekind(e);
  if ((k == E_INCOMPLETE_TYPE || k == E_INCOMPLETE_SUBTYPE) && Full_View(e) != Empty)
    return Full_View(e);
  if (k == E_CLASS_WIDE_TYPE || k == E_CLASS_WIDE_SUBTYPE) {
    Node_Id root = Root_Type_Of(e);
    if (Is_Incomplete_Type_Kinds(root) && Full_View(root) != Empty)
      return Class_Wide_Type(Full_View(root));
  }
  return e;
}

// Gives the type an access type points to, preferring the completed view over an incomplete one.
// The field itself is not updated, so Directly_Designated_Type still returns the stored view.
Node_Id Designated_Type_Of(Node_Id e) {
  Node_Id d = Directly_Designated_Type(e);
  if (d == Empty) {
    // After a reported error, Any_Type takes the place of the missing type so that analysis can go
    // on. Without such an error a missing type is a failed check.
    if (Error_Posted(e)) return Stand::Any_Type_Entity();
    Fail_Check(743);
  }
  if (Is_Incomplete_Type_Kinds(d) && Full_View(d) != Empty) return Full_View(d);
  if (Is_Class_Wide_Type_Kinds(d)) {
    // An access to a class-wide type of an incomplete type is redirected to the class-wide type of
    // the full view. This happens only when both the full view and its class-wide type exist;
    // otherwise the stored type is returned.
    Node_Id et = Etype(d);
    if (Is_Entity_Value(et) && Is_Incomplete_Type_Kinds(et) && Full_View(et) != Empty &&
        Class_Wide_Type(Full_View(et)) != Empty)
      return Class_Wide_Type(Full_View(et));
  }
  return d;
}

// Maps the kind of a type to the kind its subtypes have. Most subtype kinds map to themselves, so
// a subtype of a subtype keeps its kind. A kind without a case raises Program_Error.
Entity_Kind_Type Subtype_Kind_Of(Entity_Kind_Type k) {
  switch (k) {
    case E_ENUMERATION_TYPE:
    case E_ENUMERATION_SUBTYPE:
      return E_ENUMERATION_SUBTYPE;
    case E_SIGNED_INTEGER_TYPE:
    case E_SIGNED_INTEGER_SUBTYPE:
      return E_SIGNED_INTEGER_SUBTYPE;
    case E_MODULAR_INTEGER_TYPE:
    case E_MODULAR_INTEGER_SUBTYPE:
      return E_MODULAR_INTEGER_SUBTYPE;
    case E_ORDINARY_FIXED_POINT_TYPE:
    case E_ORDINARY_FIXED_POINT_SUBTYPE:
      return E_ORDINARY_FIXED_POINT_SUBTYPE;
    case E_DECIMAL_FIXED_POINT_TYPE:
    case E_DECIMAL_FIXED_POINT_SUBTYPE:
      return E_DECIMAL_FIXED_POINT_SUBTYPE;
    case E_FLOATING_POINT_TYPE:
    case E_FLOATING_POINT_SUBTYPE:
      return E_FLOATING_POINT_SUBTYPE;
    // All the access kinds listed here fall together into one subtype kind, so the result no
    // longer tells a general access type from an access to subprogram.
    case E_ACCESS_TYPE:
    case E_ACCESS_SUBTYPE:
    case E_ACCESS_ATTRIBUTE_TYPE:
    case E_ALLOCATOR_TYPE:
    case E_GENERAL_ACCESS_TYPE:
    case E_ACCESS_SUBPROGRAM_TYPE:
    case E_ACCESS_PROTECTED_SUBPROGRAM_TYPE:
    case E_ANONYMOUS_ACCESS_PROTECTED_SUBPROGRAM_TYPE:
    case E_ANONYMOUS_ACCESS_SUBPROGRAM_TYPE:
    case E_ANONYMOUS_ACCESS_TYPE:
      return E_ACCESS_SUBTYPE;
    case E_ARRAY_TYPE:
    case E_ARRAY_SUBTYPE:
      return E_ARRAY_SUBTYPE;
    case E_CLASS_WIDE_TYPE:
    case E_CLASS_WIDE_SUBTYPE:
      return E_CLASS_WIDE_SUBTYPE;
    case E_RECORD_TYPE:
    case E_RECORD_SUBTYPE:
      return E_RECORD_SUBTYPE;
    case E_RECORD_TYPE_WITH_PRIVATE:
    case E_RECORD_SUBTYPE_WITH_PRIVATE:
      return E_RECORD_SUBTYPE_WITH_PRIVATE;
    case E_PRIVATE_TYPE:
    case E_PRIVATE_SUBTYPE:
      return E_PRIVATE_SUBTYPE;
    case E_LIMITED_PRIVATE_TYPE:
    case E_LIMITED_PRIVATE_SUBTYPE:
      return E_LIMITED_PRIVATE_SUBTYPE;
    case E_INCOMPLETE_TYPE:
      return E_INCOMPLETE_SUBTYPE;
    case E_TASK_TYPE:
    case E_TASK_SUBTYPE:
      return E_TASK_SUBTYPE;
    case E_PROTECTED_TYPE:
    case E_PROTECTED_SUBTYPE:
      return E_PROTECTED_SUBTYPE;
    default:
      Raise_Program_Error(2937);
  }
}

namespace {
// A range given by a subtype indication keeps its bounds inside the constraint, one level deeper
// than a plain range. Both bound functions go through here, so they agree on which node holds the
// pair.
Node_Id Scalar_Range_Bounds(Node_Id e) {
  Node_Id r = Scalar_Range(e);
  if (Nkind(r) == N_SUBTYPE_INDICATION) return Range_Expression(Constraint(r));
  return r;
}
}  // namespace

Node_Id Type_Low_Bound_Of(Node_Id e) { return Low_Bound(Scalar_Range_Bounds(e)); }
Node_Id Type_High_Bound_Of(Node_Id e) { return High_Bound(Scalar_Range_Bounds(e)); }

// ---- Views of the alias field ----

Node_Id Overloadable_Alias(Node_Id e) {
  // Three views share the field Renamed_Or_Alias: the alias of an overloadable entity, a renamed
  // entity and a renamed object. The paired getters and setters keep them apart by checking the
  // kind of the entity and the kind of the stored value.
  Require(Is_Overloadable_Kinds(e) || Is_Kind(e, E_SUBPROGRAM_TYPE), 53);
  Node_Id v = Renamed_Or_Alias(e);
  Require(Is_Entity_Or_Empty(v), 54);
  return v;
}

void Set_Overloadable_Alias(Node_Id e, Node_Id v) {
  Require(Is_Overloadable_Kinds(e) || Is_Kind(e, E_SUBPROGRAM_TYPE), 61);
  Require(Is_Entity_Or_Empty(v), 62);
  Set_Renamed_Or_Alias(e, v);
}

Node_Id Renamed_Entity_Value(Node_Id e) {
  // An object normally stores an expression in this field. Reading it as an entity is accepted
  // only if its type is Any_Type.
  if (Is_Object_Kinds(e)) Require(Etype(e) == Stand::Any_Type_Entity(), 70);
  Node_Id v = Renamed_Or_Alias(e);
  Require(Is_Entity_Or_Empty(v), 71);
  return v;
}

void Set_Renamed_Entity_Value(Node_Id e, Node_Id v) {
  // The setter is stricter than the getter: it takes no object at all, and the value must be a
  // real entity, not Empty.
  Require(!Is_Object_Kinds(e), 77);
  Require(v != Empty && Is_Entity_Value(v), 78);
  Set_Renamed_Or_Alias(e, v);
}

Node_Id Renamed_Object_Expression(Node_Id e) {
  // Formal parameters skip the checks on the value, so for them the result need not be a
  // subexpression.
  if (Is_Formal_Parameter_Kinds(e)) return Renamed_Or_Alias(e);
  Require(Is_Object_Kinds(e), 91);
  Node_Id v = Renamed_Or_Alias(e);
  Require(v == Empty || Is_Subexpression(v), 92);
  return v;
}

void Set_Renamed_Object_Expression(Node_Id e, Node_Id v) {
  if (!Is_Formal_Parameter_Kinds(e)) {
    Require(Is_Object_Kinds(e), 101);
    Require(v == Empty || Is_Subexpression(v), 102);
  }
  Set_Renamed_Or_Alias(e, v);
}

// Picks the view by kind, so a caller that does not know whether it holds an object avoids the
// check of the wrong getter.
Node_Id Renamed_Entity_Or_Object(Node_Id e) {
  return Is_Object_Kinds(e) ? Renamed_Object_Expression(e) : Renamed_Entity_Value(e);
}

// Leaves the kind of E unchecked and demands only that V be a subexpression. It therefore allows
// an expression on an entity for which Set_Renamed_Object_Expression would fail.
void Set_Renamed_Expression_Any_Kind(Node_Id e, Node_Id v) {
  Require(v != Empty && Is_Subexpression(v), 122);
  Set_Renamed_Or_Alias(e, v);
}

bool Id_Denotes_Entity(Node_Id n) {
  return Atree::Is_Node_Value(n) && Node_Has_Etype(n) && Node_Is_Entity(n);
}

// True also for a nonzero value that is not a node at all, so it is not the plain opposite of
// Id_Denotes_Entity: for Empty both can be false.
bool Id_Denotes_Non_Entity(Node_Id n) { return n != Empty && !Is_Entity_Value(n); }

// ---- Class tests ----

bool Entity_Is_Access_Type(Node_Id e) { return Is_Access_Type_Kinds(e); }
namespace {
// Checks that the designated value is an entity before asking for its kind, because Ekind raises
// on other nodes.
bool Designates_Subprogram_Type(Node_Id e) {
  Node_Id d = Directly_Designated_Type(e);
  return Is_Entity_Value(d) && Node_Has_Etype(d) && Ekind(d) == E_SUBPROGRAM_TYPE;
}
}  // namespace
// An access type whose designated value is not an entity counts as access to object, because only
// a designated E_SUBPROGRAM_TYPE moves it to the other group. For an access type exactly one of
// the two tests is true, and for other entities both are false.
bool Entity_Is_Access_To_Object_Type(Node_Id e) {
  return Is_Access_Type_Kinds(e) && !Designates_Subprogram_Type(e);
}
bool Entity_Is_Access_To_Subprogram_Type(Node_Id e) {
  return Is_Access_Type_Kinds(e) && Designates_Subprogram_Type(e);
}
bool Entity_Is_Protected_Subprogram_Access(Node_Id e) {
  return Is_Access_Protected_Subprogram_Type_Kinds(e);
}
bool Entity_Is_Anonymous_Access_Type(Node_Id e) { return Is_Anonymous_Access_Type_Kinds(e); }
bool Entity_Is_Named_Access_Type(Node_Id e) { return Is_Named_Access_Type_Kinds(e); }
bool Entity_Is_Aggregate_Kind(Node_Id e) { return Is_Array_Class_Wide_Or_Record_Type_Kinds(e); }
bool Entity_Is_Array_Type(Node_Id e) { return Is_Array_Type_Kinds(e); }
bool Entity_Is_Assignable(Node_Id e) { return Is_Variable_Or_Out_Parameter_Kinds(e); }
bool Entity_Is_Class_Wide_Type(Node_Id e) { return Is_Class_Wide_Type_Kinds(e); }
bool Entity_Is_Composite_Type(Node_Id e) { return Is_Composite_Type_Kinds(e); }
bool Entity_Is_Concurrent_Body(Node_Id e) { return Is_Concurrent_Body_Kinds(e); }
bool Entity_Is_Concurrent_Type(Node_Id e) { return Is_Concurrent_Type_Kinds(e); }
// Loop parameters and parameters of mode in count as constants along with declared ones, since
// none of them can be assigned.
bool Entity_Is_Constant_Object(Node_Id e) {
  Entity_Kind_Type k = Ekind(e);
  return k == E_CONSTANT || k == E_LOOP_PARAMETER || k == E_IN_PARAMETER;
}
bool Entity_Is_Decimal_Fixed_Point_Type(Node_Id e) { return Is_Decimal_Fixed_Point_Type_Kinds(e); }
bool Entity_Is_Digits_Type(Node_Id e) { return Is_Decimal_Fixed_Or_Floating_Point_Type_Kinds(e); }
bool Entity_Is_Discrete_Or_Fixed_Point_Type(Node_Id e) {
  return Is_Discrete_Or_Fixed_Point_Type_Kinds(e);
}
bool Entity_Is_Discrete_Type(Node_Id e) { return Is_Discrete_Type_Kinds(e); }
bool Entity_Is_Elementary_Type(Node_Id e) { return Is_Elementary_Type_Kinds(e); }
bool Entity_Is_Entry(Node_Id e) { return Is_Entry_Kinds(e); }
bool Entity_Is_Enumeration_Type(Node_Id e) { return Is_Enumeration_Type_Kinds(e); }
bool Entity_Is_Fixed_Point_Type(Node_Id e) { return Is_Fixed_Point_Type_Kinds(e); }
bool Entity_Is_Floating_Point_Type(Node_Id e) { return Is_Floating_Point_Type_Kinds(e); }
bool Entity_Is_Formal_Parameter(Node_Id e) { return Is_Formal_Parameter_Kinds(e); }
bool Entity_Is_Generic_Formal_Object(Node_Id e) { return Is_Generic_Formal_Object_Kinds(e); }
bool Entity_Is_Generic_Subprogram(Node_Id e) { return Is_Generic_Subprogram_Kinds(e); }
bool Entity_Is_Generic_Unit(Node_Id e) { return Is_Generic_Unit_Kinds(e); }
bool Entity_Is_Incomplete_Or_Private_Type(Node_Id e) {
  return Is_Incomplete_Or_Private_Type_Kinds(e);
}
bool Entity_Is_Incomplete_Type(Node_Id e) { return Is_Incomplete_Type_Kinds(e); }
bool Entity_Is_Integer_Type(Node_Id e) { return Is_Integer_Type_Kinds(e); }
bool Entity_Is_Modular_Type(Node_Id e) { return Is_Modular_Integer_Type_Kinds(e); }
bool Entity_Is_Named_Number(Node_Id e) { return Is_Named_Number_Kinds(e); }
bool Entity_Is_Numeric_Type(Node_Id e) { return Is_Numeric_Type_Kinds(e); }
bool Entity_Is_Object(Node_Id e) { return Is_Object_Kinds(e); }
bool Entity_Is_Ordinary_Fixed_Point_Type(Node_Id e) {
  return Is_Ordinary_Fixed_Point_Type_Kinds(e);
}
bool Entity_Is_Overloadable(Node_Id e) { return Is_Overloadable_Kinds(e); }
bool Entity_Is_Package(Node_Id e) {
  Entity_Kind_Type k = Ekind(e);
  return k == E_GENERIC_PACKAGE || k == E_PACKAGE;
}
bool Entity_Is_Private_Type(Node_Id e) { return Is_Private_Type_Kinds(e); }
bool Entity_Is_Protected_Type(Node_Id e) { return Is_Protected_Type_Kinds(e); }
bool Entity_Is_Real_Type(Node_Id e) { return Is_Real_Type_Kinds(e); }
bool Entity_Is_Record_Type(Node_Id e) { return Is_Class_Wide_Or_Record_Type_Kinds(e); }
bool Entity_Is_Scalar_Type(Node_Id e) { return Is_Scalar_Type_Kinds(e); }
bool Entity_Is_Signed_Integer_Type(Node_Id e) { return Is_Signed_Integer_Type_Kinds(e); }
bool Entity_Is_Subprogram(Node_Id e) { return Is_Subprogram_Kinds(e); }
bool Entity_Is_Subprogram_Or_Entry(Node_Id e) {
  return Is_Subprogram_Kinds(e) || Is_Entry_Kinds(e);
}
bool Entity_Is_Subprogram_Or_Generic_Subprogram(Node_Id e) {
  return Is_Subprogram_Kinds(e) || Is_Generic_Subprogram_Kinds(e);
}
bool Entity_Is_Task_Type(Node_Id e) { return Is_Task_Type_Kinds(e); }
bool Entity_Is_Type(Node_Id e) { return Is_Type_Kinds(e); }

// ---- Predicates on fields and related entities ----

bool Entity_Is_Address_Compatible_Type(Node_Id e) {
  return Is_Descendant_Of_Address(e) || e == Stand::Address_Type_Entity();
}
bool Entity_Is_Controlled(Node_Id e) { return Is_Controlled_Active(e) && !Disable_Controlled(e); }
bool Entity_Is_Discriminal(Node_Id e) {
  Entity_Kind_Type k = Ekind(e);
  // The kind is tested before the link is read, which limits Discriminal_Link to constants and in
  // parameters.
  return (k == E_CONSTANT || k == E_IN_PARAMETER) && Discriminal_Link(e) != Empty;
}
bool Entity_Is_Elaboration_Target(Node_Id e) {
  Entity_Kind_Type k = Ekind(e);
  // Lists the entities that can be the target of an elaboration scenario: objects, packages,
  // entries, generic units, subprograms and task types.
  return k == E_CONSTANT || k == E_VARIABLE || k == E_PACKAGE || Is_Entry_Kinds(e) ||
         Is_Generic_Unit_Kinds(e) || Is_Subprogram_Kinds(e) || Is_Task_Type_Kinds(e);
}
bool Entity_Is_Finalizer(Node_Id e) {
  // The name alone is not enough; the entity must also be a procedure.
  return Ekind(e) == E_PROCEDURE && Chars(e) == Snames::Name_Internal_Finalizer;
}
bool Entity_Is_Full_Access(Node_Id e) { return Is_Atomic(e) || Is_Volatile_Full_Access(e); }
bool Entity_Is_Ghost(Node_Id e) { return Is_Checked_Ghost_Entity(e) || Is_Ignored_Ghost_Entity(e); }
bool Entity_Is_Packed_Array(Node_Id e) { return Is_Array_Type_Kinds(e) && Is_Packed(e); }
bool Entity_Is_Prival(Node_Id e) {
  Entity_Kind_Type k = Ekind(e);
  return (k == E_CONSTANT || k == E_VARIABLE) && Prival_Link(e) != Empty;
}
bool Entity_Is_Protected_Component(Node_Id e) {
  // The scope has to be an entity before its kind can be tested, so the order of the three
  // conditions matters.
  return Ekind(e) == E_COMPONENT && Is_Entity_Value(Scope(e)) && Is_Protected_Type_Kinds(Scope(e));
}
namespace {
// Finds the task or protected type that a record stands for and lets Test judge it. A record
// without that flag, or without a valid link back, gives false and Test is not called.
template <typename Test>
bool Concurrent_Record_Of(Node_Id e, Test test) {
  if (!Is_Concurrent_Record_Type(e)) return false;
  Node_Id c = Corresponding_Concurrent_Type(e);
  return Is_Entity_Value(c) && test(c);
}
}  // namespace
bool Entity_Is_Protected_Record_Type(Node_Id e) {
  return Concurrent_Record_Of(e, [](Node_Id c) { return Is_Protected_Type_Kinds(c); });
}
bool Entity_Is_Task_Record_Type(Node_Id e) {
  return Concurrent_Record_Of(e, [](Node_Id c) { return Is_Task_Type_Kinds(c); });
}
bool Entity_Is_Wrapper_Package(Node_Id e) {
  // A package counts as a wrapper when it is linked to a related instance; the kind is checked
  // first so that the link is read on packages only.
  return Ekind(e) == E_PACKAGE && Related_Instance(e) != Empty;
}
bool Entity_Is_Boolean_Type(Node_Id e) {
  // Comparing roots makes subtypes of Boolean and types derived from it count as Boolean too. The
  // argument must be an entity, because Root_Type_Of raises on others.
  return Root_Type_Of(e) == Stand::Standard_Entity(Stand::S_BOOLEAN);
}
bool Entity_Is_Standard_Character_Type(Node_Id e) {
  // Leaves before Root_Type_Of is called, so an object or subprogram gives false instead of an
  // attempt to climb from it.
  if (!Is_Type_Kinds(e)) return false;
  Node_Id r = Root_Type_Of(e);
  return r == Stand::Standard_Entity(Stand::S_CHARACTER) ||
         r == Stand::Standard_Entity(Stand::S_WIDE_CHARACTER) ||
         r == Stand::Standard_Entity(Stand::S_WIDE_WIDE_CHARACTER);
}
bool Entity_Is_Standard_String_Type(Node_Id e) {
  if (!Is_Type_Kinds(e)) return false;
  Node_Id r = Root_Type_Of(e);
  return r == Stand::Standard_Entity(Stand::S_STRING) ||
         r == Stand::Standard_Entity(Stand::S_WIDE_STRING) ||
         r == Stand::Standard_Entity(Stand::S_WIDE_WIDE_STRING);
}
// An array counts as a string type when it has exactly one index and its component type is a
// character type. An array with two index subtypes fails even if its components are characters.
bool Entity_Is_String_Type(Node_Id e) {
  if (!Is_Array_Type_Kinds(e) || e == Stand::String_Test_Placeholder_Entity()) return false;
  // A string literal subtype is taken as one-dimensional without looking at its indexes, in the
  // same way as in Dimension_Count.
  if (Ekind(e) != E_STRING_LITERAL_SUBTYPE) {
    Node_Id index = First_Index(e);
    if (index == Empty || Following_Index(index) != Empty) return false;
  }
  Node_Id c = Component_Type(e);
  return Is_Entity_Value(c) && Is_Character_Type(c);
}
// Types and objects keep this property in different flags. For a type the flag of the base type
// decides, so every subtype gives the same answer as its base.
bool Entity_Is_Volatile(Node_Id e) {
  Require(Is_Entity_Value(e), 3068);
  if (Is_Type_Kinds(e)) return Is_Volatile_Type(Base_Type_Of(e));
  return Is_Volatile_Object(e);
}
void Set_Entity_Volatile(Node_Id e, bool v) {
  Require(Is_Entity_Value(e), 3079);
  // Writes the flag on E itself, while Entity_Is_Volatile reads the one on the base type. To
  // change the answer for a type, pass its base type.
  if (Is_Type_Kinds(e))
    Set_Is_Volatile_Type(e, v);
  else
    Set_Is_Volatile_Object(e, v);
}
bool Scope_Is_Dynamic(Node_Id e) {
  switch (Ekind(e)) {
    case E_TASK_TYPE:
    case E_FUNCTION:
    case E_PROCEDURE:
    case E_ENTRY:
    case E_ENTRY_FAMILY:
    case E_BLOCK:
    case E_RETURN_STATEMENT:
    case E_SUBPROGRAM_BODY:
      return true;
    // A limited private type counts only when its full view is already known to be a task type;
    // before the completion is seen the answer is false.
    case E_LIMITED_PRIVATE_TYPE: {
      Node_Id full = Full_View(e);
      return full != Empty && Ekind(full) == E_TASK_TYPE;
    }
    default:
      return false;
  }
}

namespace {
// Selects which keywords of an interface definition Interface_Answer accepts. Synchronized is the
// widest question, as it also accepts protected and task interfaces.
enum Interface_Question { Ask_Protected, Ask_Synchronized, Ask_Task };
// Looks up the definition of an interface and reads the keyword flags there. A class-wide type has
// no definition of its own, so the loop moves to its Etype and tries again.
bool Interface_Answer(Node_Id t, Interface_Question q) {
  for (Node_Id steps = 0; steps <= Walk_Limit(); ++steps) {
    t = Base_Type_Of(t);
    // Tested after each step, so a class-wide type whose chain leaves the interfaces gives false
    // before a definition is looked for.
    if (!Is_Interface(t)) return false;
    if (!Is_Class_Wide_Type_Kinds(t)) {
      Node_Id def = Type_Definition(Parent_Of(t));
      switch (q) {
        case Ask_Protected:
          return Protected_Present(def);
        case Ask_Task:
          return Task_Present(def);
        case Ask_Synchronized:
          return Protected_Present(def) || Synchronized_Present(def) || Task_Present(def);
      }
    }
    t = Etype(t);
  }
  return false;
}
}  // namespace
bool Interface_Is_Protected(Node_Id t) { return Interface_Answer(t, Ask_Protected); }
bool Interface_Is_Synchronized(Node_Id t) { return Interface_Answer(t, Ask_Synchronized); }
bool Interface_Is_Task(Node_Id t) { return Interface_Answer(t, Ask_Task); }

bool Type_Has_Dic(Node_Id e) { return Has_Own_Dic(e) || Has_Inherited_Dic(e); }
bool Type_Has_Invariants(Node_Id e) { return Has_Own_Invariants(e) || Has_Inherited_Invariants(e); }
bool Package_Has_Limited_View(Node_Id e) {
  // Instances are excluded even when the field is filled, and the kind test keeps Limited_View
  // from being read on anything but a package.
  return Ekind(e) == E_PACKAGE && !Is_Generic_Instance(e) && Limited_View(e) != Empty;
}
bool Non_Limited_View_Present(Node_Id e) {
  // The field is read only for the kinds listed here; others give false rather than failing the
  // check of the getter.
  if (!(Is_Incomplete_Type_Kinds(e) || Is_Class_Wide_Type_Kinds(e) || Ekind(e) == E_ABSTRACT_STATE))
    return false;
  return Non_Limited_View(e) != Empty;
}
bool Node_Names_Entity(Node_Id n) {
  switch (Nkind(n)) {
    case N_EXPANDED_NAME:
    case N_IDENTIFIER:
    case N_OPERATOR_SYMBOL:
      return true;
    case N_ATTRIBUTE_REFERENCE:
      // An attribute reference names an entity only for certain attributes, and the name table
      // decides which.
      return Snames::Names_Entity_Attribute(Attribute_Name(n));
    default:
      return false;
  }
}

// ---- Sizes, alignment and component location ----

namespace {
// No_Uint stands for a value that was never set. Zero and negative numbers are known; Static below
// also demands that the value is not negative. A size of 0 is thus both known and static, while -1
// is known but not static.
bool Known(Uint u) { return u != No_Uint; }
bool Static(Uint u) { return Known(u) && Uintp::Uint_Greater_Or_Equal_Int(u, 0); }
}  // namespace

bool Alignment_Is_Known(Node_Id e) {
  // Reads the raw slot, in which zero means not set, instead of going through Alignment. Empty
  // counts as known, so callers may pass it without a test of their own.
  return e == Empty || Atree::Read_Tree_Field(e, Atree::F_Alignment) != 0;
}
void Clear_Alignment(Node_Id e) { Atree::Write_Tree_Field(e, Atree::F_Alignment, 0); }
void Copy_Alignment_From(Node_Id to, Node_Id from) {
  // Clearing in the other branch matters: an alignment that To had before would otherwise survive
  // a copy from an entity without one.
  if (Alignment_Is_Known(from))
    Set_Alignment(to, Alignment(from));
  else
    Clear_Alignment(to);
}
bool Esize_Is_Known(Node_Id e) { return Known(Esize(e)); }
bool Rm_Size_Is_Known(Node_Id e) { return Known(Rm_Size(e)); }
bool Component_Size_Is_Known(Node_Id e) { return Known(Component_Size(e)); }
bool Component_Bit_Offset_Is_Known(Node_Id e) { return Known(Component_Bit_Offset(e)); }
bool Normalized_First_Bit_Is_Known(Node_Id e) { return Known(Normalized_First_Bit(e)); }
bool Normalized_Position_Is_Known(Node_Id e) { return Known(Normalized_Position(e)); }
// A generic formal type has no size fixed at compile time, so it is refused even if the field
// holds a plausible number.
bool Esize_Is_Static(Node_Id e) { return Static(Esize(e)) && !Is_Generic_Type(e); }
bool Rm_Size_Is_Static(Node_Id e) { return Static(Rm_Size(e)) && !Is_Generic_Type(e); }
bool Component_Size_Is_Static(Node_Id e) { return Static(Component_Size(e)); }
bool Component_Bit_Offset_Is_Static(Node_Id e) { return Static(Component_Bit_Offset(e)); }
bool Normalized_First_Bit_Is_Static(Node_Id e) { return Static(Normalized_First_Bit(e)); }
bool Normalized_Position_Is_Static(Node_Id e) { return Static(Normalized_Position(e)); }
void Clear_Esize(Node_Id e) { Atree::Write_Tree_Field(e, Atree::F_Esize, 0); }
void Clear_Rm_Size(Node_Id e) { Atree::Write_Tree_Field(e, Atree::F_Rm_Size, 0); }
void Copy_Esize_From(Node_Id to, Node_Id from) {
  // An unknown size is copied as unknown, which removes any earlier size of To.
  if (Esize_Is_Known(from))
    Set_Esize(to, Esize(from));
  else
    Clear_Esize(to);
}
void Copy_Rm_Size_From(Node_Id to, Node_Id from) {
  if (Rm_Size_Is_Known(from))
    Set_Rm_Size(to, Rm_Size(from));
  else
    Clear_Rm_Size(to);
}
// Forgets where a component lies and how large it is. The fields describe one placement together,
// so resetting only some of them would leave an offset that no longer fits the rest.
void Clear_Component_Location(Node_Id e) {
  Set_Normalized_First_Bit(e, No_Uint);
  Set_Component_Bit_Offset(e, No_Uint);
  Clear_Esize(e);
  Set_Normalized_Position(e, No_Uint);
}
void Clear_Object_Size_And_Alignment(Node_Id e) {
  Clear_Esize(e);
  Clear_Alignment(e);
}
void Clear_Size_And_Alignment(Node_Id e) {
  // Void is accepted along with types, so an entity whose kind is not yet decided can be cleared
  // too.
  Require(Is_Void_Or_Type_Kinds(e), 590);
  Clear_Esize(e);
  Clear_Rm_Size(e);
  Clear_Alignment(e);
}
void Establish_Size(Node_Id e, int32_t v) {
  Require(Is_Type_Kinds(e), 576);
  // Each size may be unset or already equal to V; another value is refused. Both checks precede
  // both stores, so a failure leaves the two fields as they were. Repeating the call with the same
  // V does no harm.
  Require(!Esize_Is_Known(e) || Uintp::Uint_Equal_Int(Esize(e), v), 577);
  Require(!Rm_Size_Is_Known(e) || Uintp::Uint_Equal_Int(Rm_Size(e), v), 578);
  Set_Esize(e, Uintp::Uint_Of_Int(v));
  Set_Rm_Size(e, Uintp::Uint_Of_Int(v));
}

// Counts the decimal digits needed after the point for a fixed-point delta, with one as the
// minimum. A delta of 0.01 is below a tenth, becomes 0.1 after one multiplication and gives 2; a
// delta of 0.125 gives 1 at once.
Uint Fixed_Aft_Value(Node_Id e) {
  int32_t r = 1;
  Ureal v = Delta_Value(e);
  // A delta that is absent, zero or negative would never reach a tenth.
  if (v == No_Ureal || !Urealp::Ureal_Is_Positive(v)) return Uintp::Uint_Of_Int(r);
  // The value 1 / 10 ** 1 is exact, so the comparison cannot be upset by rounding: a delta of
  // exactly 0.1 does not enter the loop.
  Ureal tenth = Urealp::Make_Ureal(Uintp::Uint_1, Uintp::Uint_1, 10, false);
  Ureal ten = Urealp::Ureal_Of_Uint(Uintp::Uint_10);
  while (Urealp::Ureal_Less(v, tenth)) {
    v = Urealp::Ureal_Times(v, ten);
    ++r;
  }
  return Uintp::Uint_Of_Int(r);
}

// ---- Floating-point model values ----

namespace {
// Every floating-point attribute starts here. Zero stands for digits that are absent or too large
// for an integer, and the tables below turn zero into no value, so such a type gives No_Uint or
// No_Ureal instead of a failure.
int32_t Float_Digits(Node_Id e) {
  Entity_Kind_Type k = Ekind(e);
  if (k != E_VOID && k != E_FLOATING_POINT_TYPE && k != E_FLOATING_POINT_SUBTYPE)
    Types::Raise(Types::Assert_Failure, "failed precondition from einfo-utils:166");
  // Digits are taken from the base type, because the model of a subtype with fewer digits is still
  // that of its base.
  Uint d = Digits_Value(Base_Type_Of(e));
  if (d == No_Uint || !Uintp::Uint_In_Int_Range(d)) return 0;
  return Uintp::Int_Of_Uint(d);
}
// Chooses the machine format by the number of decimal digits: up to 6, up to 15 and up to 33.
// Outside 1 to 33 the result is zero, meaning that no format fits.
int32_t Emax_For(int32_t d) {
  if (d >= 1 && d <= 6) return 128;
  if (d >= 7 && d <= 15) return 1024;
  if (d >= 16 && d <= 33) return 16384;
  return 0;
}
// Has one more step than Emax_For: 16 to 18 digits and 19 to 33 digits share the exponent limit
// 16384 but differ in mantissa, 64 against 113 bits. The outer limits of both tables must stay the
// same.
int32_t Mantissa_For(int32_t d) {
  if (d >= 1 && d <= 6) return 24;
  if (d >= 7 && d <= 15) return 53;
  if (d >= 16 && d <= 18) return 64;
  if (d >= 19 && d <= 33) return 113;
  return 0;
}
// The powers of two are computed as the universal integers they are.
Uint Emax_Uint(int32_t d) {
  switch (Emax_For(d)) {
    case 128:
      return Uintp::Uint_Of_Int(128);
    case 1024:
      return Uintp::Int_Power_Int(2, 10);
    case 16384:
      return Uintp::Int_Power_Int(2, 14);
    default:
      return No_Uint;
  }
}
}  // namespace

Uint Float_Machine_Radix(Node_Id e) {
  // Called only for its check of the kind; the radix is two whatever the digits are.
  Float_Digits(e);
  return Uintp::Uint_2;
}
Uint Float_Machine_Emax(Node_Id e) { return Emax_Uint(Float_Digits(e)); }
Uint Float_Machine_Emin(Node_Id e) {
  Uint emax = Float_Machine_Emax(e);
  // For 6 digits this gives 3 - 128 = -125, and for 15 digits 3 - 1024 = -1021. An unknown maximum
  // is passed on as No_Uint, since no arithmetic may be done on it.
  return emax == No_Uint ? No_Uint : Uintp::Int_Minus_Uint(3, emax);
}
Uint Float_Machine_Mantissa(Node_Id e) {
  int32_t m = Mantissa_For(Float_Digits(e));
  return m == 0 ? No_Uint : Uintp::Uint_Of_Int(m);
}
Uint Float_Model_Emin(Node_Id e) { return Float_Machine_Emin(e); }
Uint Float_Model_Mantissa(Node_Id e) { return Float_Machine_Mantissa(e); }
Uint Float_Safe_Emax(Node_Id e) { return Float_Machine_Emax(e); }

Ureal Float_Model_Epsilon(Node_Id e) {
  int32_t m = Mantissa_For(Float_Digits(e));
  if (m == 0) return No_Ureal;
  // 2.0 ** (1 - Mantissa)
  return Urealp::Make_Ureal(Uintp::Uint_1, Uintp::Uint_Of_Int(m - 1), 2, false);
}
Ureal Float_Model_Small(Node_Id e) {
  int32_t emax = Emax_For(Float_Digits(e));
  if (emax == 0) return No_Ureal;
  // 2.0 ** (Model_Emin - 1), with Model_Emin = 3 - Emax
  return Urealp::Make_Ureal(Uintp::Uint_1, Uintp::Uint_Of_Int(emax - 2), 2, false);
}
// Computes the largest finite value, (2 ** mantissa - 1) * 2 ** (emax - mantissa), as an exact
// number in base 16. For 6 digits the exponent is 104, giving (2 ** 24 - 1) * 16 ** 26. For 15
// digits it is 971 = 4 * 242 + 3, so the numerator is multiplied by 8 and the power is 16 ** 242.
Ureal Float_Safe_Last(Node_Id e) {
  int32_t d = Float_Digits(e);
  int32_t mantissa = Mantissa_For(d);
  int32_t emax = Emax_For(d);
  if (mantissa == 0 || emax == 0) return No_Ureal;
  Uint significand = Uintp::Uint_Minus_Int(Uintp::Int_Power_Int(2, mantissa), 1);
  int32_t exponent = emax - mantissa;
  // The remainder takes the sign of the divisor, the quotient truncates.
  int32_t remainder = ((exponent % 4) + 4) % 4;
  int32_t quotient = exponent / 4;
  Uint numerator = Uintp::Uint_Times(significand, Uintp::Int_Power_Int(2, remainder));
  // The exponent belongs to the denominator, so it is negated to make the power of 16 a factor.
  return Urealp::Make_Ureal(numerator, Uintp::Uint_Of_Int(-quotient), 16, false);
}
// The range is symmetric, so the lower end is the negated upper end; an unknown upper end is
// passed on unchanged.
Ureal Float_Safe_First(Node_Id e) {
  Ureal last = Float_Safe_Last(e);
  return last == No_Ureal ? No_Ureal : Urealp::Ureal_Negated(last);
}

// ---- Scope depth ----

Uint Scope_Depth_Of(Node_Id e) {
  // Record and class-wide types carry no depth of their own, so the walk moves outward to the
  // first scope of another kind and uses its depth.
  Node_Id s = e;
  for (Node_Id steps = 0; steps <= Walk_Limit() && Is_Class_Wide_Or_Record_Type_Kinds(s); ++steps)
    s = Scope(s);
  return Scope_Depth_Value(s);
}
Uint Scope_Depth_Or_Zero(Node_Id e) {
  // Gives zero for record types instead of climbing as Scope_Depth_Of does, and zero for a raw
  // slot that was never filled. The getter is reached only when there is a value to read.
  if (Is_Class_Wide_Or_Record_Type_Kinds(e) ||
      Atree::Read_Tree_Field(e, Atree::F_Scope_Depth_Value) == 0)
    return Uintp::Uint_0;
  return Scope_Depth_Value(e);
}
bool Scope_Depth_Is_Set(Node_Id e) {
  if (Is_Class_Wide_Or_Record_Type_Kinds(e)) return false;
  // The raw slot is compared, so a depth of zero that has been stored can still be told from no
  // depth at all, provided that its raw form is not zero.
  return Atree::Read_Tree_Field(e, Atree::F_Scope_Depth_Value) != 0;
}

// ---- Entity chain maintenance ----

void Chain_Entity_Last(Node_Id e, Node_Id s) {
  // The old end of the chain is read first, because Set_Last_Entity below replaces it. E must not
  // be in another chain any more: its scope and both links are overwritten, while its former
  // neighbours are left alone.
  Node_Id last = Last_Entity(s);
  Set_Scope(e, s);
  Set_Prev_Entity(e, Empty);
  // An empty scope gets E as its first entity as well as its last; otherwise the old last entity
  // and E are linked in both directions.
  if (last == Empty) {
    Set_First_Entity(s, e);
  } else {
    Set_Next_Entity(last, e);
    Set_Prev_Entity(e, last);
  }
  Set_Next_Entity(e, Empty);
  Set_Last_Entity(s, e);
}

// Joins two entities in both directions, or ends the chain at First when Second is Empty. The
// first and last entity of the scope are not adjusted, nor are former neighbours, so the caller
// must see to them.
void Link_Entity_Pair(Node_Id first, Node_Id second) {
  Set_Next_Entity(first, second);
  if (second != Empty) Set_Prev_Entity(second, first);
}

// Everything after E is split off, and the first entity split off loses its link back. Last_Entity
// of the scope stays as it was, so the caller has to set it.
void Cut_Entity_Chain_After(Node_Id e) {
  Node_Id next = Next_Entity(e);
  if (next != Empty) Set_Prev_Entity(next, Empty);
  Set_Next_Entity(e, Empty);
}

void Unchain_Entity(Node_Id e) {
  // All links are read before E is cleared, as the repairs below depend on them. The scope of E is
  // kept, so E still names the scope that no longer lists it.
  Node_Id next = Next_Entity(e);
  Node_Id prev = Prev_Entity(e);
  Node_Id s = Scope(e);
  Node_Id first = First_Entity(s);
  Node_Id last = Last_Entity(s);
  Set_Prev_Entity(e, Empty);
  Set_Next_Entity(e, Empty);
  // A broken chain (an entity that its scope does not list, or an end
  // without a neighbour) never makes the store write into the Empty node.
  if (e == first && e == last) {
    Set_First_Entity(s, Empty);
    Set_Last_Entity(s, Empty);
  } else if (e == first) {
    Set_First_Entity(s, next);
    if (next != Empty) Set_Prev_Entity(next, Empty);
  } else if (e == last) {
    Set_Last_Entity(s, prev);
    if (prev != Empty) Set_Next_Entity(prev, Empty);
  } else {
    // In the middle of the chain A, E, B this makes A and B neighbours and leaves both ends of the
    // scope untouched.
    if (next != Empty) Set_Prev_Entity(next, prev);
    if (prev != Empty) Set_Next_Entity(prev, next);
  }
}

// ---- Walks along the entity chain ----

namespace {
// The first entity from E on (E included) that Test accepts, or Empty.
template <typename Test>
Node_Id First_From(Node_Id e, Test test) {
  // Stops on Empty or when the step limit is reached, and both give Empty. Test may therefore rely
  // on being handed a node.
  for (Node_Id steps = 0; e != Empty && steps <= Walk_Limit(); ++steps) {
    if (test(e)) return e;
    e = Next_Entity(e);
  }
  return Empty;
}
bool Is_Component(Node_Id e) { return Ekind(e) == E_COMPONENT; }
bool Is_Component_Or_Discriminant(Node_Id e) {
  Entity_Kind_Type k = Ekind(e);
  return k == E_COMPONENT || k == E_DISCRIMINANT;
}
// Uses the order of the entity kinds: everything from E_CLASS_WIDE_TYPE to E_PROTECTED_SUBTYPE is
// accepted. A kind added between the two would be accepted without further change.
bool Is_Record_Like_Kind(Node_Id t) {
  Entity_Kind_Type k = Ekind(t);
  return k >= E_CLASS_WIDE_TYPE && k <= E_PROTECTED_SUBTYPE;
}
}  // namespace

Node_Id First_Component_Of_Type(Node_Id t) {
  Require(Is_Record_Like_Kind(t), 783);
  return First_From(First_Entity(t), Is_Component);
}
Node_Id First_Component_Or_Discriminant_Of_Type(Node_Id t) {
  // Types outside the record-like range are admitted if they have discriminants, for example a
  // private type with a discriminant part.
  Require(Is_Record_Like_Kind(t) || Has_Discriminants(t), 805);
  return First_From(First_Entity(t), Is_Component_Or_Discriminant);
}
// Starts after E, as First_From would otherwise return E itself. Together with
// First_Component_Of_Type it visits the components in declaration order and skips other entities
// between them.
Node_Id Following_Component(Node_Id e) { return First_From(Next_Entity(e), Is_Component); }
Node_Id Following_Component_Or_Discriminant(Node_Id e) {
  return First_From(Next_Entity(e), Is_Component_Or_Discriminant);
}

Node_Id Following_Discriminant(Node_Id e) {
  Require(Is_Entity_Value(e) && Ekind(e) == E_DISCRIMINANT, 1974);
  // Hidden and visible discriminants can stand in the same chain. The walk returns only those that
  // match the one it started from, so a caller sees one of the two sets and not a mixture.
  bool hidden = Is_Completely_Hidden(e);
  Node_Id d = Next_Entity(e);
  for (Node_Id steps = 0; d != Empty && steps <= Walk_Limit(); ++steps) {
    if (Ekind(d) == E_DISCRIMINANT) {
      if (Is_Completely_Hidden(d) == hidden) return d;
    } else if (!Is_Itype(d)) {
      return Empty;
    }
    d = Next_Entity(d);
  }
  return Empty;
}

namespace {
bool Formal_Kinds_With_Generics(Node_Id e) {
  Entity_Kind_Type k = Ekind(e);
  return Is_Overloadable_Kinds(e) || Is_Generic_Subprogram_Kinds(e) || k == E_SUBPROGRAM_TYPE ||
         k == E_ENTRY_FAMILY || k == E_SUBPROGRAM_BODY;
}
// The first formal parameter of E, whose kind is already checked.
Node_Id First_Formal_Unchecked(Node_Id e) {
  // A literal is overloadable but has no parameters and no entity chain to look into.
  if (Ekind(e) == E_ENUMERATION_LITERAL) return Empty;
  Node_Id f = First_Entity(e);
  // For most entities the parameters come first, so the first entity tells whether there are any.
  // An empty chain also ends here, with Empty.
  if (f == Empty || Is_Formal_Parameter_Kinds(f)) return f;
  // In a generic subprogram the generic formals can precede the parameters, so the chain is
  // searched instead of judged by its first entity.
  if (Is_Generic_Subprogram_Kinds(e))
    return First_From(f, [](Node_Id x) { return Is_Formal_Parameter_Kinds(x); });
  return Empty;
}
}  // namespace

Node_Id First_Formal_Of(Node_Id e) {
  Require(Formal_Kinds_With_Generics(e), 828);
  return First_Formal_Unchecked(e);
}

Node_Id First_Formal_With_Extras_Of(Node_Id e) {
  Require(Formal_Kinds_With_Generics(e), 869);
  if (Ekind(e) == E_ENUMERATION_LITERAL) return Empty;
  Node_Id f = First_Formal_Unchecked(e);
  // Extra formals are consulted only if there is no ordinary one, since otherwise the walk reaches
  // them through Extra_Formal of the parameters.
  return f != Empty ? f : Extra_Formals(e);
}

Node_Id Following_Formal(Node_Id f) {
  Node_Id p = Next_Entity(f);
  for (Node_Id steps = 0; p != Empty && steps <= Walk_Limit(); ++steps) {
    if (Is_Formal_Parameter_Kinds(p)) return p;
    // Internal entities may lie between two parameters and are skipped. The first other entity
    // that is not a parameter ends the list, as it belongs to the local declarations.
    if (!Is_Internal(p)) return Empty;
    p = Next_Entity(p);
  }
  return Empty;
}

// An extra formal directly follows the parameter it is attached to. Only when there is none does
// the walk go on with the next declared parameter.
Node_Id Following_Formal_With_Extras(Node_Id f) {
  Node_Id extra = Extra_Formal(f);
  return extra != Empty ? extra : Following_Formal(f);
}

Node_Id Last_Formal_Of(Node_Id e) {
  Entity_Kind_Type k = Ekind(e);
  // Generic subprograms are not among the kinds accepted here, although First_Formal_Of below
  // would take them.
  Require(Is_Overloadable_Kinds(e) || k == E_SUBPROGRAM_TYPE || k == E_ENTRY_FAMILY ||
              k == E_SUBPROGRAM_BODY,
          1782);
  if (k == E_ENUMERATION_LITERAL) return Empty;
  Node_Id last = Empty;
  Node_Id f = First_Formal_Of(e);
  for (Node_Id steps = 0; f != Empty && steps <= Walk_Limit(); ++steps) {
    // Remembers the parameter before stepping on, so the last one is still at hand when the walk
    // ends. With no parameters the result stays Empty.
    last = f;
    f = Following_Formal(f);
  }
  return last;
}

int32_t Formal_Count(Node_Id e) {
  int32_t count = 0;
  // The kind of E is checked inside First_Formal_Of. Extra formals are not counted.
  Node_Id f = First_Formal_Of(e);
  for (Node_Id steps = 0; f != Empty && steps <= Walk_Limit(); ++steps) {
    ++count;
    f = Following_Formal(f);
  }
  return count;
}

// The mode is the entity kind itself, as in, out and in out parameters have separate kinds. F is
// not checked to be a parameter.
Entity_Kind_Type Formal_Mode_Of(Node_Id f) { return Ekind(f); }

bool Type_Has_Entries(Node_Id t) {
  Require(Is_Concurrent_Type_Kinds(t), 1152);
  return First_From(First_Entity(t), [](Node_Id x) { return Is_Entry_Kinds(x); }) != Empty;
}

int32_t Entry_Count(Node_Id t) {
  Require(Is_Concurrent_Type_Kinds(t), 2095);
  int32_t count = 0;
  Node_Id e = First_Entity(t);
  for (Node_Id steps = 0; e != Empty && steps <= Walk_Limit(); ++steps) {
    // An entry family counts as one entry, whatever the size of its index range.
    if (Is_Entry_Kinds(e)) ++count;
    e = Next_Entity(e);
  }
  return count;
}

Node_Id Entry_Family_Index_Type(Node_Id e) {
  Require(Ekind(e) == E_ENTRY_FAMILY, 770);
  // The index is not stored in the entity; it is taken from the declaration that is the parent of
  // the family.
  return Etype(Discrete_Subtype_Definition(Parent_Of(e)));
}

// ---- Walks along node lists ----

namespace {
bool Is_Index_Node(Node_Id n) {
  if (!Atree::Is_Node_Value(n) || n == Empty) return false;
  uint8_t k = Atree::Nkind_Of(n);
  // The first part is a range of node kinds, so it depends on their numbering between
  // N_EXPANDED_NAME and N_ATTRIBUTE_REFERENCE.
  return (k >= N_EXPANDED_NAME && k <= N_ATTRIBUTE_REFERENCE) || k == N_RANGE ||
         k == N_SUBTYPE_INDICATION || k == N_REAL_RANGE_SPECIFICATION ||
         k == N_SIGNED_INTEGER_TYPE_DEFINITION;
}
}  // namespace

// Indexes are plain members of a node list, not entities. Both the given node and its successor
// are checked, so a list that mixes in something else fails here rather than in a caller.
Node_Id Following_Index(Node_Id n) {
  Require(Is_Index_Node(n), 2036);
  Node_Id next = Nlists::Next_In_List(n);
  Require(next == Empty || Is_Index_Node(next), 2037);
  return next;
}

int32_t Dimension_Count(Node_Id t) {
  // A string literal subtype has one dimension by definition, and its index list is not consulted.
  if (Ekind(t) == E_STRING_LITERAL_SUBTYPE) return 1;
  int32_t count = 0;
  Node_Id index = First_Index(t);
  for (Node_Id steps = 0; index != Empty && steps <= Walk_Limit(); ++steps) {
    ++count;
    index = Following_Index(index);
  }
  return count;
}

Node_Id Following_Literal(Node_Id l) {
  Require(Is_Entity_Value(l), 2047);
  return Nlists::Next_In_List(l);
}

// Changes the variable of the caller in place, so a loop over the inlined subprograms needs no
// assignment of its own.
void Advance_To_Next_Inlined_Subprogram(Node_Id& e) { e = Next_Inlined_Subprogram(e); }

// ---- Representation items and pragmas ----

namespace {
// The first item of E's chain that Test accepts, or Empty.
template <typename Test>
Node_Id First_Rep_Item_Where(Node_Id e, Test test) {
  Node_Id n = First_Rep_Item(e);
  for (Node_Id steps = 0; n != Empty && steps <= Walk_Limit(); ++steps) {
    if (test(n)) return n;
    // Moves n itself forward, which is what lets the loop make progress.
    Sinfo::Utils::Advance_To_Next_Rep_Item(n);
  }
  return Empty;
}
// The first pragma of a contract list whose code is P and that Test accepts.
template <typename Test>
Node_Id First_Pragma_In(Node_Id first, Snames::Pragma_Id p, Test test) {
  Node_Id n = first;
  for (Node_Id steps = 0; n != Empty && steps <= Walk_Limit(); ++steps) {
    if (Nkind(n) == N_PRAGMA &&
        Snames::Pragma_Id_Of(Sinfo::Utils::Pragma_Identifier_Name(n)) == p && test(n))
      return n;
    n = Next_Pragma(n);
  }
  return Empty;
}
}  // namespace

Node_Id Find_Attribute_Clause(Node_Id e, Snames::Attribute_Id a) {
  // Items are visited from the head of the chain. Push_Rep_Item adds at the head, so of two
  // clauses for the same attribute the one pushed later is found.
  return First_Rep_Item_Where(e, [a](Node_Id n) {
    return Nkind(n) == N_ATTRIBUTE_DEFINITION_CLAUSE && Snames::Attribute_Id_Of(Chars(n)) == a;
  });
}
Node_Id Address_Clause_Of(Node_Id e) { return Find_Attribute_Clause(e, Snames::Attribute_Address); }
Node_Id Alignment_Clause_Of(Node_Id e) {
  return Find_Attribute_Clause(e, Snames::Attribute_Alignment);
}
Node_Id Object_Size_Clause_Of(Node_Id e) {
  return Find_Attribute_Clause(e, Snames::Attribute_Object_Size);
}
Node_Id Stream_Size_Clause_Of(Node_Id e) {
  return Find_Attribute_Clause(e, Snames::Attribute_Stream_Size);
}
Node_Id Size_Clause_Of(Node_Id e) {
  Node_Id n = Find_Attribute_Clause(e, Snames::Attribute_Size);
  // A Size clause wins over a Value_Size clause wherever the two stand in the chain, because the
  // whole chain is searched for Size first.
  return n != Empty ? n : Find_Attribute_Clause(e, Snames::Attribute_Value_Size);
}
Node_Id Record_Rep_Clause_Of(Node_Id e) {
  return First_Rep_Item_Where(e,
                              [](Node_Id n) { return Nkind(n) == N_RECORD_REPRESENTATION_CLAUSE; });
}
bool In_Rep_Item_Chain(Node_Id e, Node_Id n) {
  // Compares node identities, not contents. Empty is refused at the start, since it is the mark
  // for the end of the chain and not an item.
  return n != Empty && First_Rep_Item_Where(e, [n](Node_Id x) { return x == n; }) != Empty;
}
void Push_Rep_Item(Node_Id e, Node_Id n) {
  // The old head has to be linked behind N before N becomes the head, or the rest of the chain
  // would be lost. N must not be in the chain already: pushing the current head again would link
  // it to itself.
  Set_Next_Rep_Item(n, First_Rep_Item(e));
  Set_First_Rep_Item(e, n);
}

Node_Id Find_Entity_Pragma(Node_Id e, Snames::Pragma_Id p) {
  using namespace Snames;
  enum { In_Classifications, In_Test_Cases, In_Pre_Post, In_Rep_Items } where;
  switch (p) {
    case Pragma_Abstract_State:
    case Pragma_Async_Readers:
    case Pragma_Async_Writers:
    case Pragma_Attach_Handler:
    case Pragma_Constant_After_Elaboration:
    case Pragma_Depends:
    case Pragma_Effective_Reads:
    case Pragma_Effective_Writes:
    case Pragma_Extensions_Visible:
    case Pragma_Global:
    case Pragma_Initial_Condition:
    case Pragma_Initializes:
    case Pragma_Interrupt_Handler:
    case Pragma_No_Caching:
    case Pragma_Part_Of:
    case Pragma_Refined_Depends:
    case Pragma_Refined_Global:
    case Pragma_Refined_State:
    case Pragma_Side_Effects:
    case Pragma_Volatile_Function:
      where = In_Classifications;
      break;
    case Pragma_Always_Terminates:
    case Pragma_Contract_Cases:
    case Pragma_Exceptional_Cases:
    case Pragma_Subprogram_Variant:
    case Pragma_Test_Case:
      where = In_Test_Cases;
      break;
    case Pragma_Postcondition:
    case Pragma_Precondition:
    case Pragma_Refined_Post:
      where = In_Pre_Post;
      break;
    default:
      where = In_Rep_Items;
  }
  auto any = [](Node_Id) { return true; };
  if (where == In_Rep_Items) {
    return First_Rep_Item_Where(e, [p](Node_Id n) {
      return Nkind(n) == N_PRAGMA &&
             Snames::Pragma_Id_Of(Sinfo::Utils::Pragma_Identifier_Name(n)) == p;
    });
  }
  Node_Id c = Contract(e);
  if (c == Empty) return Empty;
  switch (where) {
    case In_Classifications:
      return First_Pragma_In(Classifications(c), p, any);
    case In_Test_Cases:
      return First_Pragma_In(Contract_Test_Cases(c), p, any);
    default:
      return First_Pragma_In(Pre_Post_Conditions(c), p, any);
  }
}

Node_Id Find_Class_Wide_Pragma(Node_Id e, Snames::Pragma_Id p) {
  Node_Id c = Contract(e);
  if (c == Empty) return Empty;
  return First_Pragma_In(Pre_Post_Conditions(c), p, [](Node_Id n) { return Class_Present(n); });
}

namespace {
bool Has_Pragma_Effectively_Named(Node_Id t, Name_Id name) {
  return First_Rep_Item_Where(t, [name](Node_Id n) {
           return Nkind(n) == N_PRAGMA && Sinfo::Utils::Effective_Pragma_Name(n) == name;
         }) != Empty;
}
}  // namespace
bool Type_Has_Attach_Handler(Node_Id t) {
  Require(Is_Protected_Type_Kinds(t), 1119);
  return Has_Pragma_Effectively_Named(t, Snames::Name_Attach_Handler);
}
bool Type_Has_Interrupt_Handler(Node_Id t) {
  Require(Is_Protected_Type_Kinds(t), 1189);
  return Has_Pragma_Effectively_Named(t, Snames::Name_Interrupt_Handler);
}

// ---- Subprograms of a type ----

namespace {
// The first element of L that Test accepts, or Empty.
template <typename Test>
Node_Id First_Element_Where(Elist_Id l, Test test) {
  if (l == Atree::No_Element_List) return Empty;
  // The list is tested for absence before its head is read. An existing list without elements
  // simply gives Empty.
  for (Types::Elmt_Id m = Elists::Elist_Head(l); m != Atree::No_Element;
       m = Elists::Elmt_Successor(m)) {
    if (test(Elists::Elmt_Node(m))) return Elists::Elmt_Node(m);
  }
  return Empty;
}
Node_Id First_Subprogram_For(Node_Id t, bool (*test)(Node_Id)) {
  // Reads the list of the base type, which is where Prepend_Subprogram stores unless own_list is
  // set. A subtype therefore finds the procedures of its base.
  return First_Element_Where(Subprograms_For_Type(Base_Type_Of(t)), test);
}
// Prepends S to the subprograms of T (of T's base type unless own_list), and
// tells whether an element already there passes Test.
bool Prepend_Subprogram(Node_Id t, Node_Id s, bool own_list, bool (*test)(Node_Id)) {
  Node_Id holder = own_list ? t : Base_Type_Of(t);
  Elist_Id l = Subprograms_For_Type(holder);
  // The list is created on first use and stored in the holder at once, so the element added below
  // is visible through the field.
  if (l == Atree::No_Element_List) {
    l = Elists::Create_Elist();
    Set_Subprograms_For_Type(holder, l);
  }
  // The search comes before the insertion, as otherwise S could be found itself and reported as a
  // duplicate. S is added in either case; the caller decides what an earlier match means.
  bool earlier = First_Element_Where(l, test) != Empty;
  Elists::Prepend_To_Elist(s, l);
  return earlier;
}
bool Is_Invariant(Node_Id s) { return Is_Invariant_Procedure(s); }
bool Is_Partial_Invariant(Node_Id s) { return Is_Partial_Invariant_Procedure(s); }
// The flag is read on functions only, so other entities in the shared list are passed over.
bool Is_Predicate(Node_Id s) { return Ekind(s) == E_FUNCTION && Is_Predicate_Function(s); }
}  // namespace

Node_Id Invariant_Procedure_Of(Node_Id t) {
  Require(Is_Type_Kinds(t), 1399);
  return First_Subprogram_For(t, Is_Invariant);
}
Node_Id Partial_Invariant_Procedure_Of(Node_Id t) {
  Require(Is_Type_Kinds(t), 2242);
  return First_Subprogram_For(t, Is_Partial_Invariant);
}
Node_Id Dic_Procedure_Of(Node_Id t) {
  Require(Is_Type_Kinds(t), 2157);
  // Full and partial procedures share one list and are told apart by name. The flag is tested
  // first, so entities without it never reach the name test, which accepts only functions and
  // procedures.
  return First_Subprogram_For(
      t, [](Node_Id s) { return Is_Dic_Procedure(s) && !Is_Partial_Dic_Name(s); });
}
Node_Id Partial_Dic_Procedure_Of(Node_Id t) {
  Require(Is_Type_Kinds(t), 2189);
  return First_Subprogram_For(t, Is_Partial_Dic_Name);
}

bool Is_Partial_Dic_Name(Node_Id s) {
  Entity_Kind_Type k = Ekind(s);
  Require(k == E_FUNCTION || k == E_PROCEDURE, 2214);
  Name_Id name = Chars(s);
  if (!Namet::Is_Valid_Name_Id(name)) return false;
  std::string_view text = Namet::Name_View(name);
  constexpr std::string_view suffix = "Partial_DIC";
  // At least 12 characters are needed, one more than the suffix has, so a name that is nothing but
  // the suffix does not count. The length test also keeps the subtraction from going below zero.
  return text.size() >= 12 && text.substr(text.size() - suffix.size()) == suffix;
}

// Looks in the list of the chosen type itself and not of its base, because
// Attach_Predicate_Function stores it there. Most of the work is choosing which view or parent
// holds the function.
Node_Id Predicate_Function_Of(Node_Id t) {
  Require(Is_Type_Kinds(t), 2356);
  Node_Id typ = t;
  bool at_full_view = false;
  // A private type that has predicates and a list of its own is searched directly. Otherwise the
  // full view is used, if there is one.
  if (Is_Private_Type_Kinds(typ) &&
      !(Has_Predicates(typ) && Subprograms_For_Type(typ) != Atree::No_Element_List)) {
    if (Full_View(typ) != Empty) {
      typ = Full_View(typ);
      at_full_view = true;
    }
  }
  // A subtype made for a constrained array or record may take its predicate from another type.
  // This step is left out after moving to a full view, which is then searched as it is.
  if (!at_full_view) {
    Entity_Kind_Type k = Ekind(typ);
    if ((k == E_ARRAY_SUBTYPE || k == E_RECORD_SUBTYPE || k == E_RECORD_SUBTYPE_WITH_PRIVATE) &&
        Predicated_Parent(typ) != Empty)
      typ = Predicated_Parent(typ);
  }
  return First_Element_Where(Subprograms_For_Type(typ), Is_Predicate);
}

void Attach_Dic_Procedure(Node_Id t, Node_Id s) {
  Require(Is_Type_Kinds(t), 2699);
  // The test accepts nothing, so no duplicate is reported: the full and the partial procedure may
  // both be attached to one type.
  Prepend_Subprogram(t, s, false, [](Node_Id) { return false; });
}
void Attach_Invariant_Procedure(Node_Id t, Node_Id s) {
  Require(Is_Type_Kinds(t), 2740);
  // A second invariant procedure raises Program_Error, since the lookup would return only the
  // newest. The check covers the base type, so attaching one to each of two subtypes of the same
  // base also fails.
  if (Prepend_Subprogram(t, s, false, Is_Invariant)) Raise_Program_Error(2759);
}
void Attach_Partial_Invariant_Procedure(Node_Id t, Node_Id s) {
  Require(Is_Type_Kinds(t), 2777);
  if (Prepend_Subprogram(t, s, false, Is_Partial_Invariant)) Raise_Program_Error(2796);
}
void Attach_Predicate_Function(Node_Id t, Node_Id s) {
  Require(Is_Type_Kinds(t) && Has_Predicates(t), 2813);
  // Keeps the function in the list of T itself, so a subtype can have a predicate different from
  // that of its base type.
  if (Prepend_Subprogram(t, s, true, Is_Predicate)) Raise_Program_Error(2833);
}

Elist_Id Primitive_Operations_Of(Node_Id t) {
  // The operations of a task or protected type are kept on its corresponding record. Before that
  // record exists, the list of the type itself is used.
  if (Is_Concurrent_Type_Kinds(t) && Corresponding_Record_Type(t) != Empty)
    return Direct_Primitive_Operations(Corresponding_Record_Type(t));
  return Direct_Primitive_Operations(t);
}

// ---- Abstract states ----

namespace {
bool Is_Identifier_Named(Node_Id n, Name_Id name) {
  return n != Empty && Nkind(n) == N_IDENTIFIER && Chars(n) == name;
}
bool Is_Null_State(Node_Id e) {
  return Is_Entity_Value(e) && Ekind(e) == E_ABSTRACT_STATE && Nkind(Parent_Of(e)) == N_NULL;
}
bool Has_Option(Node_Id e, Name_Id name) {
  // The kind is checked first, so entities that are not abstract states give false, where
  // State_Has_Option alone would raise.
  return Ekind(e) == E_ABSTRACT_STATE && State_Has_Option(e, name);
}
Node_Id First_Element_Of(Elist_Id l) {
  if (l == Atree::No_Element_List) return Empty;
  Types::Elmt_Id m = Elists::Elist_Head(l);
  return m == Atree::No_Element ? Empty : Elists::Elmt_Node(m);
}
}  // namespace

bool State_Has_Option(Node_Id s, Name_Id name) {
  Require(Ekind(s) == E_ABSTRACT_STATE, 139);
  Node_Id p = Parent_Of(s);
  // Options exist only if the state is declared in the form (State with ...), which is parsed as
  // an extension aggregate. A state declared by its name alone has none.
  if (Nkind(p) != N_EXTENSION_AGGREGATE) return false;
  Node_Id n = Nlists::First_Of_List(Expressions(p));
  for (Node_Id steps = 0; n != Empty && steps <= Walk_Limit(); ++steps) {
    if (Is_Identifier_Named(n, name)) return true;
    n = Nlists::Next_In_List(n);
  }
  // Simple options such as External are expressions, while options with a value, such as External
  // => (...), are component associations. Both lists are searched, and of an association only the
  // first choice is compared.
  n = Nlists::First_Of_List(Component_Associations(p));
  for (Node_Id steps = 0; n != Empty && steps <= Walk_Limit(); ++steps) {
    if (Is_Identifier_Named(Nlists::First_Of_List(Choices(n)), name)) return true;
    n = Nlists::Next_In_List(n);
  }
  return false;
}
bool State_Is_External(Node_Id e) {
  // A synchronous state counts as external even if External is not written.
  return Has_Option(e, Snames::Name_External) || Has_Option(e, Snames::Name_Synchronous);
}
bool State_Is_Synchronized(Node_Id e) { return Has_Option(e, Snames::Name_Synchronous); }
bool State_Is_Relaxed_Initialization(Node_Id e) {
  return Has_Option(e, Snames::Name_Relaxed_Initialization);
}
bool State_Is_Null(Node_Id e) { return Is_Null_State(e); }

bool Has_Null_State(Node_Id p) {
  Entity_Kind_Type k = Ekind(p);
  Require(k == E_GENERIC_PACKAGE || k == E_PACKAGE, 1279);
  Elist_Id states = Abstract_States(p);
  if (states == Atree::No_Element_List) return false;
  // A null state can only stand alone, so the first element decides. With an empty list both this
  // test and Has_Non_Null_State are false, so one is not the opposite of the other.
  Node_Id first = First_Element_Of(states);
  return first != Empty && Is_Null_State(first);
}
bool Has_Non_Null_State(Node_Id p) {
  Entity_Kind_Type k = Ekind(p);
  Require(k == E_GENERIC_PACKAGE || k == E_PACKAGE, 1243);
  Elist_Id states = Abstract_States(p);
  if (states == Atree::No_Element_List) return false;
  Node_Id first = First_Element_Of(states);
  return first != Empty && !Is_Null_State(first);
}
bool Has_Null_Refinement(Node_Id s) {
  Require(Ekind(s) == E_ABSTRACT_STATE, 1302);
  if (!Has_Visible_Refinement(s)) return false;
  // Without a visible refinement the answer is false and the constituents are not read. A null
  // refinement is a null literal as the first constituent, not an empty list.
  Node_Id first = First_Element_Of(Refinement_Constituents(s));
  return first != Empty && Nkind(first) == N_NULL;
}
bool Has_Non_Null_Refinement(Node_Id s) {
  Require(Ekind(s) == E_ABSTRACT_STATE, 1261);
  // A partial refinement is known through real constituents, so it counts as non-null without
  // looking at the list.
  if (Has_Partial_Visible_Refinement(s)) return true;
  if (!Has_Visible_Refinement(s)) return false;
  Node_Id first = First_Element_Of(Refinement_Constituents(s));
  return first != Empty && Nkind(first) != N_NULL;
}

namespace {
// Appends the visible constituents of L to Result; Depth bounds the nesting
// of refinements, so that a state refined into itself ends.
void Collect_Visible_Constituents(Elist_Id l, Elist_Id& result, Node_Id depth) {
  if (l == Atree::No_Element_List || depth > Walk_Limit()) return;
  for (Types::Elmt_Id m = Elists::Elist_Head(l); m != Atree::No_Element;
       m = Elists::Elmt_Successor(m)) {
    Node_Id c = Elists::Elmt_Node(m);
    if (!Is_Entity_Value(c) || Ekind(c) != E_ABSTRACT_STATE) {
      // A constituent that is not an abstract state, such as a variable, cannot be refined further
      // and goes straight into the result.
      Elists::Append_Creating_Elist(c, result);
    } else if (Has_Visible_Refinement(c)) {
      // A state whose refinement is fully visible is replaced by its constituents and does not
      // appear itself. If S has the constituents X and T, and T is refined into Y, the result is
      // X, Y.
      Collect_Visible_Constituents(Refinement_Constituents(c), result, depth + 1);
    } else if (Has_Partial_Visible_Refinement(c)) {
      // With a partial refinement only some constituents are known, so the state is kept to stand
      // for the hidden ones and the known ones follow it.
      Elists::Append_Creating_Elist(c, result);
      Collect_Visible_Constituents(Part_Of_Constituents(c), result, depth + 1);
    } else {
      Elists::Append_Creating_Elist(c, result);
    }
  }
}
}  // namespace

Elist_Id Visible_Refinement_Constituents(Node_Id s) {
  Require(Ekind(s) == E_ABSTRACT_STATE, 2324);
  // A full refinement returns the list held by the state, so changes to it would change the state.
  // A partial one gives a list built by this call, or No_Element_List when nothing was collected.
  if (Has_Visible_Refinement(s)) return Refinement_Constituents(s);
  if (Has_Partial_Visible_Refinement(s)) {
    Elist_Id result = Atree::No_Element_List;
    Collect_Visible_Constituents(Part_Of_Constituents(s), result, 0);
    return result;
  }
  // Callers must make sure that a full or partial refinement is visible; a state with neither has
  // no list to give.
  Raise_Program_Error(2339);
}

// ---- Convention and warnings ----

bool Convention_Is_Foreign(Node_Id e) {
  Snames::Convention_Id c = Basic_Convention(e);
  // Depends on the order of the conventions: those from Convention_Assembler on are foreign.
  // Intrinsic comes under the rule below and is foreign only with an interface name.
  if (c >= Snames::Convention_Assembler) return true;
  return c == Snames::Convention_Intrinsic && Interface_Name(e) != Empty;
}

void Set_Entity_Convention(Node_Id e, Snames::Convention_Id c) {
  Set_Basic_Convention(e, c);
  // Reads the convention just stored, so it must follow Set_Basic_Convention. A foreign convention
  // rules out the internal representation for access-to-subprogram values.
  if (Is_Access_Subprogram_Type_Kinds(e) && Convention_Is_Foreign(e))
    Set_Can_Use_Internal_Rep(e, false);
  if (Etype(e) == Empty) return;
  // Only objects and void entities pass the convention on to their type. This also ends the
  // recursion: the calls below are made for types, which leave here.
  if (!Is_Object_Kinds(e) && Ekind(e) != E_VOID) return;
  Node_Id t = Etype(e);
  Entity_Kind_Type k = Ekind(t);
  if ((k != E_ANONYMOUS_ACCESS_SUBPROGRAM_TYPE && k != E_ANONYMOUS_ACCESS_TYPE) ||
      Has_Convention_Pragma(t))
    return;
  Set_Entity_Convention(t, c);
  Set_Has_Convention_Pragma(t, true);
  if (k == E_ANONYMOUS_ACCESS_SUBPROGRAM_TYPE) {
    Node_Id d = Designated_Type_Of(t);
    if (Ekind(d) == E_SUBPROGRAM_TYPE) {
      Require(!Has_Convention_Pragma(d), 2679);
      Set_Entity_Convention(d, c);
      Set_Has_Convention_Pragma(d, true);
    }
  }
}

// A question with a side effect: a true answer also records that the Warnings Off was needed. It
// should be asked only where a warning would really have been given, as the mark would otherwise
// be wrong.
bool Test_And_Mark_Warnings_Off(Node_Id e) {
  if (!Warnings_Off(e)) return false;
  Set_Warnings_Off_Used(e, true);
  return true;
}
bool Test_And_Mark_Unmodified(Node_Id e) {
  if (Has_Pragma_Unmodified(e)) return true;
  if (!Warnings_Off(e)) return false;
  Set_Warnings_Off_Used_Unmodified(e, true);
  return true;
}
bool Test_And_Mark_Unreferenced(Node_Id e) {
  if (Has_Pragma_Unreferenced(e)) return true;
  if (!Warnings_Off(e)) return false;
  Set_Warnings_Off_Used_Unreferenced(e, true);
  return true;
}

// ---- Declarations and debugging ----

namespace {
// N_EMPTY is in the list because Declaration_Node may give up and return Empty, which must not
// fail its final check.
bool Is_Declaration_Kind(Node_Kind_Type k) {
  switch (k) {
    case N_EMPTY:
    case N_IDENTIFIER:
    case N_EXPLICIT_DEREFERENCE:
    case N_EXPRESSION_WITH_ACTIONS:
    case N_QUANTIFIED_EXPRESSION:
    case N_AGGREGATE:
    case N_EXTENSION_AGGREGATE:
    case N_COMPONENT_DECLARATION:
    case N_ENTRY_DECLARATION:
    case N_EXPRESSION_FUNCTION:
    case N_FORMAL_OBJECT_DECLARATION:
    case N_FORMAL_TYPE_DECLARATION:
    case N_FULL_TYPE_DECLARATION:
    case N_INCOMPLETE_TYPE_DECLARATION:
    case N_ITERATOR_SPECIFICATION:
    case N_LOOP_PARAMETER_SPECIFICATION:
    case N_OBJECT_DECLARATION:
    case N_PROTECTED_TYPE_DECLARATION:
    case N_PRIVATE_EXTENSION_DECLARATION:
    case N_PRIVATE_TYPE_DECLARATION:
    case N_SUBTYPE_DECLARATION:
    case N_FUNCTION_SPECIFICATION:
    case N_PROCEDURE_SPECIFICATION:
    case N_EXCEPTION_DECLARATION:
    case N_TASK_TYPE_DECLARATION:
    case N_PACKAGE_BODY_STUB:
    case N_PROTECTED_BODY_STUB:
    case N_SUBPROGRAM_BODY_STUB:
    case N_TASK_BODY_STUB:
    case N_FUNCTION_INSTANTIATION:
    case N_PROCEDURE_INSTANTIATION:
    case N_PACKAGE_INSTANTIATION:
    case N_PACKAGE_BODY:
    case N_SUBPROGRAM_BODY:
    case N_PROTECTED_BODY:
    case N_TASK_BODY:
    case N_IMPLICIT_LABEL_DECLARATION:
    case N_PACKAGE_DECLARATION:
    case N_SINGLE_TASK_DECLARATION:
    case N_SUBPROGRAM_DECLARATION:
    case N_USE_PACKAGE_CLAUSE:
    case N_GENERIC_PACKAGE_DECLARATION:
    case N_GENERIC_SUBPROGRAM_DECLARATION:
    case N_EXCEPTION_RENAMING_DECLARATION:
    case N_OBJECT_RENAMING_DECLARATION:
    case N_PACKAGE_RENAMING_DECLARATION:
    case N_SUBPROGRAM_RENAMING_DECLARATION:
    case N_GENERIC_FUNCTION_RENAMING_DECLARATION:
    case N_GENERIC_PACKAGE_RENAMING_DECLARATION:
    case N_GENERIC_PROCEDURE_RENAMING_DECLARATION:
    case N_BLOCK_STATEMENT:
    case N_LOOP_STATEMENT:
    case N_NULL_STATEMENT:
    case N_DISCRIMINANT_SPECIFICATION:
    case N_ENUMERATION_TYPE_DEFINITION:
    case N_ENTRY_INDEX_SPECIFICATION:
    case N_EXCEPTION_HANDLER:
    case N_ITERATED_COMPONENT_ASSOCIATION:
    case N_NUMBER_DECLARATION:
    case N_PACKAGE_SPECIFICATION:
    case N_PARAMETER_SPECIFICATION:
      return true;
    default:
      return false;
  }
}
}  // namespace

// Climbs from the entity to the node that declares it, or returns Empty if there is none. Names
// around the entity are passed over first, then parents that are no declarations are discarded,
// and a last check guards the kind of the result.
Node_Id Declaration_Node(Node_Id e) {
  Node_Id p;
  // An incomplete type that has been completed is taken to be declared where its full view is.
  if (Ekind(e) == E_INCOMPLETE_TYPE && Full_View(e) != Empty)
    p = Parent_Of(Full_View(e));
  else
    p = Parent_Of(e);
  for (Node_Id steps = 0; p != Empty && steps <= Walk_Limit(); ++steps) {
    Node_Kind_Type k = Nkind(p);
    // The entity of a child unit such as P.Q sits inside a compound name, so the walk has to go
    // past that name to reach the declaration.
    if (k == N_SELECTED_COMPONENT || k == N_EXPANDED_NAME ||
        (k == N_DEFINING_PROGRAM_UNIT_NAME && Is_Child_Unit(e)))
      p = Parent_Of(p);
    else
      break;
  }
  // An internal type often has no declaration and hangs on whatever node caused it. Its parent
  // counts only if it really declares a type or subtype.
  if (Is_Itype(e) && Nkind(p) != N_FULL_TYPE_DECLARATION && Nkind(p) != N_SUBTYPE_DECLARATION)
    p = Empty;
  switch (Nkind(p)) {
    // These parents use an entity without declaring it, so the result becomes Empty.
    case N_ASSIGNMENT_STATEMENT:
    case N_INTEGER_LITERAL:
    case N_PROCEDURE_CALL_STATEMENT:
    case N_SUBTYPE_INDICATION:
    case N_TYPE_CONVERSION:
      p = Empty;
      break;
    default:
      break;
  }
  // After a serious error the tree may be malformed, so the kind is enforced only in a program
  // without such errors.
  if (Erroutc::Serious_Error_Count == 0 && !Is_Declaration_Kind(Nkind(p)))
    Types::Raise(Types::Assert_Failure,
                 std::string("Declaration_Node incorrect kind: ") + Node_Kind_Image(Nkind(p)));
  return p;
}

namespace {
void Put_Entity_Name(Node_Id x) {
  // The dump is meant for trees in any state, so each step is tested: the node exists, its kind
  // has a name field, and the name is valid. If one fails, nothing is printed, and Put_Attribute
  // still gives the number.
  if (!Atree::Is_Node_Value(x) || !Atree::Node_Exists(x)) return;
  if (!Atree::Kind_Has_Field(x, Atree::F_Chars)) return;
  Name_Id name = Chars(x);
  if (Namet::Is_Valid_Name_Id(name)) Namet::Put_Name(name);
}
// Prefix, the label, X in decimal, a blank, the name of X and a blank.
void Put_Attribute(std::string_view prefix, std::string_view label, Node_Id x) {
  Output::Put_String(prefix);
  Output::Put_String(label);
  Output::Put_Int(x);
  Output::Put_Char(' ');
  Put_Entity_Name(x);
  Output::Put_Char(' ');
}
}  // namespace

// Prints the name, kind, type and scope of an entity, then the details that fit its class: bounds,
// designated type, component and indexes, original component or homonym. Accessors are called
// directly, so E must be an entity that has these fields.
void Dump_Entity(Node_Id e, std::string_view prefix) {
  Output::Put_Line_End();
  Put_Attribute(prefix, "Name ", e);
  Output::Put_Int(e);
  Output::Put_Line_End();

  Output::Put_String(prefix);
  Output::Put_String("   Kind    ");
  // Kept in a variable because the tagged and private flags are read only for types, on both sides
  // of the kind name.
  bool is_type = Is_Type_Kinds(e);
  if (is_type && Is_Tagged_Type(e)) Output::Put_String("TAGGED ");
  std::string_view image = Entity_Kind_Image(Ekind(e));
  // Drops the first two characters of the image; E_VARIABLE would be printed as VARIABLE. The
  // length test protects remove_prefix, which must not remove more than there is.
  if (image.size() >= 2) image.remove_prefix(2);
  Output::Put_String(image);
  Output::Put_Char(' ');
  if (is_type && Depends_On_Private(e)) Output::Put_String("Depends_On_Private ");
  Output::Put_Line_End();

  Put_Attribute(prefix, "   Type    ", Etype(e));
  Output::Put_Line_End();

  // The package Standard is the outermost scope, so no scope is printed for it; the line end is
  // written all the same.
  if (e != Stand::Package_Standard_Entity()) Put_Attribute(prefix, "   Scope   ", Scope(e));
  Output::Put_Line_End();

  if (Is_Discrete_Type_Kinds(e)) {
    Output::Put_String("Bounds: Id = ");
    // A discrete type under construction may not have a range yet, and the bound functions need
    // one. The numbers printed are node numbers of the bounds, not their values.
    if (Scalar_Range(e) != Empty) {
      Output::Put_Int(Type_Low_Bound_Of(e));
      Output::Put_String(" .. Id = ");
      Output::Put_Int(Type_High_Bound_Of(e));
    } else {
      Output::Put_String("Empty");
    }
    Output::Put_Line_End();
  } else if (Is_Access_Type_Kinds(e)) {
    Put_Attribute(prefix, "   Directly Designated Type ", Directly_Designated_Type(e));
    Output::Put_Line_End();
  } else if (Is_Array_Type_Kinds(e)) {
    Put_Attribute(prefix, "   Component Type    ", Component_Type(e));
    Output::Put_Line_End();
    Output::Put_String(prefix);
    Output::Put_String("   Indexes ");
    Node_Id index = First_Index(e);
    for (Node_Id steps = 0; index != Empty && steps <= Walk_Limit(); ++steps) {
      // Prints the type of each index in order, so a two-dimensional array shows two entries on
      // the line.
      Put_Attribute(prefix, " ", Etype(index));
      index = Following_Index(index);
    }
    Output::Put_Line_End();
  } else if (Ekind(e) == E_COMPONENT) {
    Node_Id s = Scope(e);
    // The original component is printed only for components of records, since components of
    // protected types have another kind of scope.
    if (Is_Entity_Value(s) && s != Empty && Is_Class_Wide_Or_Record_Type_Kinds(s)) {
      Node_Id original = Original_Record_Component(e);
      Put_Attribute(prefix, "   Original_Record_Component   ", original);
      Output::Put_Int(original);
      Output::Put_Line_End();
    }
  } else if (Is_Overloadable_Kinds(e)) {
    Node_Id h = Homonym(e);
    // Prints one homonym only, the next in the chain, and leaves the ones after it for the caller
    // to dump.
    if (h != Empty) {
      Output::Put_String("   Homonym   ");
      Put_Entity_Name(h);
      Output::Put_String("   ");
      Output::Put_Int(h);
    }
    Output::Put_Line_End();
  }
}

}  // namespace Einfo::Utils
