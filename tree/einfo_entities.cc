/*
 * Supplies the run-time side of the entity field accessors: the functions that raise on a failed
 * check, the table of fields per entity kind, and the extra conditions that some fields add. An
 * accessor from the header first checks the kind of its node, then calls the added getter or
 * setter check of its field, and reads or stores only when both have passed. Entity_Field_Lists
 * has no useful contents until Build_Entity_Field_Table has run. A failed check raises
 * Assert_Failure, and the number in the message tells which check it was.
 */
#include "tree/einfo_entities.h"

#include <string>

#include "core/snames_data.h"

namespace Einfo::Entities {

// Indexed by entity kind. Each entry only points into the shared Atree::Entity_Field_Data, so the
// table owns no storage.
Atree::Field_Sequence Entity_Field_Lists[Entity_Kind_Count];
// The F_Nonzero_Is_True checks compare a root type with this value, so it has to be set before
// that field is used on Boolean types.
Types::Node_Id Predefined_Boolean_Type = Atree::Empty;

void Fail_Precondition(int32_t line) {
  Types::Raise(Types::Assert_Failure,
               "failed precondition from einfo-entities:" + std::to_string(line));
}

void Fail_Check(int32_t line) {
  Types::Raise(Types::Assert_Failure, "einfo-entities:" + std::to_string(line));
}

void Build_Entity_Field_Table() {
  for (int32_t k = 0; k < Entity_Kind_Count; ++k) {
    Entity_Field_Lists[k].Items = &Atree::Entity_Field_Data[Atree::Entity_Field_Starts[k]];
    // Starts of 10 for kind k and 14 for kind k + 1 give a Last of 4. The final kind reads
    // Entity_Field_Starts[Entity_Kind_Count], so that table needs one closing entry beyond the
    // kinds.
    Entity_Field_Lists[k].Last = Atree::Entity_Field_Starts[k + 1] - Atree::Entity_Field_Starts[k];
  }
}

namespace {

void Require(bool condition, int32_t line) {
  if (!condition) Fail_Check(line);
}

// Whether the entity chain of concurrent type T holds an entry or entry
// family.  The walk is bounded by the number of nodes.
bool Has_Entries(Types::Node_Id t) {
  // The text is the one that Type_Has_Entries raises for a type that is not concurrent, hence the
  // einfo-utils tag here.
  if (!Is_Concurrent_Type_Kinds(t)) Types::Raise(Types::Assert_Failure, "einfo-utils:1152");
  Types::Node_Id e = First_Entity(t);
  for (Types::Node_Id steps = 0; e != Atree::Empty && steps <= Atree::Highest_Node_Id(); ++steps) {
    if (Is_Entry_Kinds(e)) return true;
    e = Sinfo::Nodes::Next_Entity(e);
  }
  return false;
}

// An entity named Name_Op_Ne passes only when it does not come from source; an inequality written
// by the user is refused.
bool Is_Inequality_Operator(Types::Node_Id id) {
  return !Sinfo::Nodes::Comes_From_Source(id) && Sinfo::Nodes::Chars(id) == Snames::Name_Op_Ne;
}

bool Is_Component_Of_Protected(Types::Node_Id id) {
  // The kind is tested first, so the scope is examined for components only.
  return Ekind(id) == E_COMPONENT && Is_Protected_Type_Kinds(Sinfo::Nodes::Scope(id));
}

}  // namespace

// ---- The added checks ----

template <>
void Added_Getter_Check<Atree::F_Can_Use_Internal_Rep>(Types::Node_Id id) {
  // The test is made on the base type, so a subtype passes whenever its base is an
  // access-to-subprogram type.
  Require(Is_Access_Subprogram_Type_Kinds(Atree::Type_Holder(id, Atree::Base_Type_Only)), 946);
}
template <>
void Added_Setter_Check<Atree::F_Can_Use_Internal_Rep>(Types::Node_Id id) {
  Require(Is_Access_Subprogram_Type_Kinds(Atree::Type_Holder(id, Atree::Base_Type_Only)), 965);
}
template <>
void Added_Getter_Check<Atree::F_Corresponding_Equality>(Types::Node_Id id) {
  Require(Is_Inequality_Operator(id), 1481);
}
template <>
void Added_Setter_Check<Atree::F_Corresponding_Equality>(Types::Node_Id id) {
  Require(Is_Inequality_Operator(id), 1497);
}
template <>
void Added_Getter_Check<Atree::F_Dependent_Instances>(Types::Node_Id id) {
  Require(Is_Generic_Instance(id), 2080);
}
template <>
void Added_Setter_Check<Atree::F_Dependent_Instances>(Types::Node_Id id) {
  Require(Is_Generic_Instance(id), 2096);
}
template <>
void Added_Getter_Check<Atree::F_Discriminant_Constraint>(Types::Node_Id id) {
  Require(Has_Discriminants(id) || Is_Constrained(id), 2525);
}
// Reading needs discriminants or a constraint, but storing adds no condition, so the field can be
// filled before either flag is set.
template <>
void Added_Setter_Check<Atree::F_Discriminant_Constraint>(Types::Node_Id) {}
template <>
void Added_Getter_Check<Atree::F_Dt_Entry_Count>(Types::Node_Id id) {
  Require(Is_Tag(id), 2689);
}
template <>
void Added_Setter_Check<Atree::F_Dt_Entry_Count>(Types::Node_Id id) {
  Require(Is_Tag(id), 2705);
}
template <>
void Added_Getter_Check<Atree::F_Dt_Offset_To_Top_Func>(Types::Node_Id id) {
  Require(Is_Tag(id), 2723);
}
template <>
void Added_Setter_Check<Atree::F_Dt_Offset_To_Top_Func>(Types::Node_Id id) {
  Require(Is_Tag(id), 2739);
}
template <>
void Added_Getter_Check<Atree::F_Dt_Position>(Types::Node_Id id) {
  Require(Dtc_Entity(id) != Atree::Empty, 2758);
}
// Storing is allowed while Dtc_Entity is still Empty; only the getter insists on it.
template <>
void Added_Setter_Check<Atree::F_Dt_Position>(Types::Node_Id) {}
template <>
void Added_Getter_Check<Atree::F_Entry_Bodies_Array>(Types::Node_Id id) {
  Require(Has_Entries(id), 3033);
}
template <>
void Added_Setter_Check<Atree::F_Entry_Bodies_Array>(Types::Node_Id id) {
  Require(Has_Entries(id), 3049);
}
template <>
void Added_Getter_Check<Atree::F_Has_Dispatch_Table>(Types::Node_Id id) {
  Require(Is_Tagged_Type(id), 4839);
}
template <>
void Added_Setter_Check<Atree::F_Has_Dispatch_Table>(Types::Node_Id id) {
  Require(Is_Tagged_Type(id), 4858);
}
template <>
void Added_Getter_Check<Atree::F_Has_Private_Extension>(Types::Node_Id id) {
  Require(Is_Tagged_Type(id), 6676);
}
template <>
void Added_Setter_Check<Atree::F_Has_Private_Extension>(Types::Node_Id id) {
  Require(Is_Tagged_Type(id), 6695);
}
template <>
void Added_Getter_Check<Atree::F_Itype_Printed>(Types::Node_Id id) {
  Require(Is_Itype(id), 13269);
}
template <>
void Added_Setter_Check<Atree::F_Itype_Printed>(Types::Node_Id id) {
  Require(Is_Itype(id), 13288);
}
template <>
void Added_Getter_Check<Atree::F_No_Tagged_Streams_Pragma>(Types::Node_Id id) {
  Require(Is_Tagged_Type(id), 14482);
}
template <>
void Added_Setter_Check<Atree::F_No_Tagged_Streams_Pragma>(Types::Node_Id id) {
  Require(Is_Tagged_Type(id), 14498);
}
template <>
void Added_Getter_Check<Atree::F_Nonzero_Is_True>(Types::Node_Id id) {
  // The root type is compared, not the entity itself, so types derived from Boolean pass as well.
  Require(Atree::Type_Holder(id, Atree::Root_Type_Only) == Predefined_Boolean_Type, 14590);
}
template <>
void Added_Setter_Check<Atree::F_Nonzero_Is_True>(Types::Node_Id id) {
  Require(Atree::Type_Holder(id, Atree::Root_Type_Only) == Predefined_Boolean_Type, 14609);
}
template <>
void Added_Getter_Check<Atree::F_Prival>(Types::Node_Id id) {
  Require(Is_Component_Of_Protected(id), 15336);
}
template <>
void Added_Setter_Check<Atree::F_Prival>(Types::Node_Id id) {
  Require(Is_Component_Of_Protected(id), 15352);
}
template <>
void Added_Getter_Check<Atree::F_Static_Initialization>(Types::Node_Id id) {
  // The condition is negated here: a dispatching operation is refused, and other entities of the
  // right kind pass.
  Require(!Is_Dispatching_Operation(id), 17029);
}
template <>
void Added_Setter_Check<Atree::F_Static_Initialization>(Types::Node_Id id) {
  Require(!Is_Dispatching_Operation(id), 17045);
}
template <>
void Added_Getter_Check<Atree::F_Thunk_Entity>(Types::Node_Id id) {
  Require(Is_Thunk(id), 17583);
}
template <>
void Added_Setter_Check<Atree::F_Thunk_Entity>(Types::Node_Id id) {
  Require(Is_Thunk(id), 17599);
}
template <>
void Added_Getter_Check<Atree::F_Wrapped_Entity>(Types::Node_Id id) {
  Require(Is_Primitive_Wrapper(id), 18126);
}
template <>
void Added_Setter_Check<Atree::F_Wrapped_Entity>(Types::Node_Id id) {
  Require(Is_Primitive_Wrapper(id), 18142);
}

}  // namespace Einfo::Entities
