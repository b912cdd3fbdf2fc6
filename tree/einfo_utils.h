// Entity utilities: the type views through which the type-only entity
// fields are read (base, implementation base, root and underlying types),
// the views of the shared alias field, the class tests and predicates, the
// size, alignment and floating-point model values, the scope depth; and the
// walks over entity chains, formals, indexes, representation items, pragmas
// and the subprograms of a type, abstract states, conventions, the
// declaration node and the debug dump of an entity.
#pragma once

#include <string_view>

#include "core/snames.h"
#include "core/types.h"
#include "tree/einfo_entities.h"

namespace Einfo::Utils {

using Types::Elist_Id;
using Types::Name_Id;
using Types::Node_Id;
using Types::Uint;
using Types::Ureal;

// Installs the type views into the node store.
void Initialize();

// ---- Type views ----
inline bool Kind_Is_Base_Type(Node_Id e) {
  return Einfo::Entities::Kind_Is_Base_Type(Einfo::Entities::Ekind(e));
}
// E itself for a base kind, else its Etype.
Node_Id Base_Type_Of(Node_Id e);
// The base type of the full view of an incomplete or private base type.
Node_Id Implementation_Base_Type_Of(Node_Id e);
// The first type of the derivation chain; E must be an entity node.
Node_Id Root_Type_Of(Node_Id e);
// The full view of a private or incomplete type, or Empty when it is not known.
Node_Id Underlying_Type_Of(Node_Id t);
Node_Id Full_View_If_Incomplete(Node_Id e);
Node_Id Designated_Type_Of(Node_Id e);
Einfo::Entities::Entity_Kind_Type Subtype_Kind_Of(Einfo::Entities::Entity_Kind_Type k);
Node_Id Type_Low_Bound_Of(Node_Id e);
Node_Id Type_High_Bound_Of(Node_Id e);

// ---- Views of the alias field ----
Node_Id Overloadable_Alias(Node_Id e);
void Set_Overloadable_Alias(Node_Id e, Node_Id v);
Node_Id Renamed_Entity_Value(Node_Id e);
void Set_Renamed_Entity_Value(Node_Id e, Node_Id v);
Node_Id Renamed_Object_Expression(Node_Id e);
void Set_Renamed_Object_Expression(Node_Id e, Node_Id v);
Node_Id Renamed_Entity_Or_Object(Node_Id e);
void Set_Renamed_Expression_Any_Kind(Node_Id e, Node_Id v);
bool Id_Denotes_Entity(Node_Id n);
bool Id_Denotes_Non_Entity(Node_Id n);

// ---- Class tests ----
bool Entity_Is_Access_Type(Node_Id e);
bool Entity_Is_Access_To_Object_Type(Node_Id e);
bool Entity_Is_Access_To_Subprogram_Type(Node_Id e);
bool Entity_Is_Protected_Subprogram_Access(Node_Id e);
bool Entity_Is_Anonymous_Access_Type(Node_Id e);
bool Entity_Is_Named_Access_Type(Node_Id e);
bool Entity_Is_Aggregate_Kind(Node_Id e);
bool Entity_Is_Array_Type(Node_Id e);
bool Entity_Is_Assignable(Node_Id e);
bool Entity_Is_Class_Wide_Type(Node_Id e);
bool Entity_Is_Composite_Type(Node_Id e);
bool Entity_Is_Concurrent_Body(Node_Id e);
bool Entity_Is_Concurrent_Type(Node_Id e);
bool Entity_Is_Constant_Object(Node_Id e);
bool Entity_Is_Decimal_Fixed_Point_Type(Node_Id e);
bool Entity_Is_Digits_Type(Node_Id e);
bool Entity_Is_Discrete_Or_Fixed_Point_Type(Node_Id e);
bool Entity_Is_Discrete_Type(Node_Id e);
bool Entity_Is_Elementary_Type(Node_Id e);
bool Entity_Is_Entry(Node_Id e);
bool Entity_Is_Enumeration_Type(Node_Id e);
bool Entity_Is_Fixed_Point_Type(Node_Id e);
bool Entity_Is_Floating_Point_Type(Node_Id e);
bool Entity_Is_Formal_Parameter(Node_Id e);
bool Entity_Is_Generic_Formal_Object(Node_Id e);
bool Entity_Is_Generic_Subprogram(Node_Id e);
bool Entity_Is_Generic_Unit(Node_Id e);
bool Entity_Is_Incomplete_Or_Private_Type(Node_Id e);
bool Entity_Is_Incomplete_Type(Node_Id e);
bool Entity_Is_Integer_Type(Node_Id e);
bool Entity_Is_Modular_Type(Node_Id e);
bool Entity_Is_Named_Number(Node_Id e);
bool Entity_Is_Numeric_Type(Node_Id e);
bool Entity_Is_Object(Node_Id e);
bool Entity_Is_Ordinary_Fixed_Point_Type(Node_Id e);
bool Entity_Is_Overloadable(Node_Id e);
bool Entity_Is_Package(Node_Id e);
bool Entity_Is_Private_Type(Node_Id e);
bool Entity_Is_Protected_Type(Node_Id e);
bool Entity_Is_Real_Type(Node_Id e);
bool Entity_Is_Record_Type(Node_Id e);
bool Entity_Is_Scalar_Type(Node_Id e);
bool Entity_Is_Signed_Integer_Type(Node_Id e);
bool Entity_Is_Subprogram(Node_Id e);
bool Entity_Is_Subprogram_Or_Entry(Node_Id e);
bool Entity_Is_Subprogram_Or_Generic_Subprogram(Node_Id e);
bool Entity_Is_Task_Type(Node_Id e);
bool Entity_Is_Type(Node_Id e);

// ---- Predicates on fields and related entities ----
bool Entity_Is_Address_Compatible_Type(Node_Id e);
bool Entity_Is_Controlled(Node_Id e);
bool Entity_Is_Discriminal(Node_Id e);
bool Entity_Is_Elaboration_Target(Node_Id e);
bool Entity_Is_Finalizer(Node_Id e);
bool Entity_Is_Full_Access(Node_Id e);
bool Entity_Is_Ghost(Node_Id e);
bool Entity_Is_Packed_Array(Node_Id e);
bool Entity_Is_Prival(Node_Id e);
bool Entity_Is_Protected_Component(Node_Id e);
bool Entity_Is_Protected_Record_Type(Node_Id e);
bool Entity_Is_Task_Record_Type(Node_Id e);
bool Entity_Is_Wrapper_Package(Node_Id e);
bool Entity_Is_Boolean_Type(Node_Id e);
bool Entity_Is_Standard_Character_Type(Node_Id e);
bool Entity_Is_Standard_String_Type(Node_Id e);
bool Entity_Is_String_Type(Node_Id e);
bool Entity_Is_Volatile(Node_Id e);
void Set_Entity_Volatile(Node_Id e, bool v);
bool Scope_Is_Dynamic(Node_Id e);
bool Interface_Is_Protected(Node_Id t);
bool Interface_Is_Synchronized(Node_Id t);
bool Interface_Is_Task(Node_Id t);
bool Type_Has_Dic(Node_Id e);
bool Type_Has_Invariants(Node_Id e);
bool Package_Has_Limited_View(Node_Id e);
bool Non_Limited_View_Present(Node_Id e);
bool Node_Names_Entity(Node_Id n);

// ---- Sizes, alignment and component location ----
bool Alignment_Is_Known(Node_Id e);
void Clear_Alignment(Node_Id e);
void Copy_Alignment_From(Node_Id to, Node_Id from);
bool Esize_Is_Known(Node_Id e);
bool Rm_Size_Is_Known(Node_Id e);
bool Component_Size_Is_Known(Node_Id e);
bool Component_Bit_Offset_Is_Known(Node_Id e);
bool Normalized_First_Bit_Is_Known(Node_Id e);
bool Normalized_Position_Is_Known(Node_Id e);
bool Esize_Is_Static(Node_Id e);
bool Rm_Size_Is_Static(Node_Id e);
bool Component_Size_Is_Static(Node_Id e);
bool Component_Bit_Offset_Is_Static(Node_Id e);
bool Normalized_First_Bit_Is_Static(Node_Id e);
bool Normalized_Position_Is_Static(Node_Id e);
void Clear_Esize(Node_Id e);
void Clear_Rm_Size(Node_Id e);
void Copy_Esize_From(Node_Id to, Node_Id from);
void Copy_Rm_Size_From(Node_Id to, Node_Id from);
void Clear_Component_Location(Node_Id e);
void Clear_Object_Size_And_Alignment(Node_Id e);
void Clear_Size_And_Alignment(Node_Id e);
void Establish_Size(Node_Id e, int32_t v);
Uint Fixed_Aft_Value(Node_Id e);

// ---- Floating-point model values (No_Uint, or No_Ureal for the reals,
// when the digits are outside 1 .. 33) ----
Uint Float_Machine_Radix(Node_Id e);
Uint Float_Machine_Emax(Node_Id e);
Uint Float_Machine_Emin(Node_Id e);
Uint Float_Machine_Mantissa(Node_Id e);
Uint Float_Model_Emin(Node_Id e);
Uint Float_Model_Mantissa(Node_Id e);
Uint Float_Safe_Emax(Node_Id e);
Ureal Float_Model_Epsilon(Node_Id e);
Ureal Float_Model_Small(Node_Id e);
Ureal Float_Safe_Last(Node_Id e);
Ureal Float_Safe_First(Node_Id e);

// ---- Scope depth ----
Uint Scope_Depth_Of(Node_Id e);
Uint Scope_Depth_Or_Zero(Node_Id e);
bool Scope_Depth_Is_Set(Node_Id e);

// ---- Entity chain maintenance ----
void Chain_Entity_Last(Node_Id e, Node_Id s);
void Link_Entity_Pair(Node_Id first, Node_Id second);
void Cut_Entity_Chain_After(Node_Id e);
void Unchain_Entity(Node_Id e);

// ---- Walks along the entity chain ----
Node_Id First_Component_Of_Type(Node_Id t);
Node_Id First_Component_Or_Discriminant_Of_Type(Node_Id t);
Node_Id Following_Component(Node_Id e);
inline void Advance_To_Next_Component(Node_Id& e) { e = Following_Component(e); }
Node_Id Following_Component_Or_Discriminant(Node_Id e);
inline void Advance_To_Next_Component_Or_Discriminant(Node_Id& e) {
  e = Following_Component_Or_Discriminant(e);
}
Node_Id Following_Discriminant(Node_Id e);
inline void Advance_To_Next_Discriminant(Node_Id& e) { e = Following_Discriminant(e); }
inline Node_Id Following_Stored_Discriminant(Node_Id e) { return Following_Discriminant(e); }
inline void Advance_To_Next_Stored_Discriminant(Node_Id& e) { e = Following_Discriminant(e); }
Node_Id First_Formal_Of(Node_Id e);
Node_Id First_Formal_With_Extras_Of(Node_Id e);
Node_Id Following_Formal(Node_Id f);
inline void Advance_To_Next_Formal(Node_Id& f) { f = Following_Formal(f); }
Node_Id Following_Formal_With_Extras(Node_Id f);
inline void Advance_To_Next_Formal_With_Extras(Node_Id& f) { f = Following_Formal_With_Extras(f); }
Node_Id Last_Formal_Of(Node_Id e);
int32_t Formal_Count(Node_Id e);
Einfo::Entities::Entity_Kind_Type Formal_Mode_Of(Node_Id f);
bool Type_Has_Entries(Node_Id t);
int32_t Entry_Count(Node_Id t);
Node_Id Entry_Family_Index_Type(Node_Id e);

// ---- Walks along node lists ----
Node_Id Following_Index(Node_Id n);
inline void Advance_To_Next_Index(Node_Id& n) { n = Following_Index(n); }
int32_t Dimension_Count(Node_Id t);
Node_Id Following_Literal(Node_Id l);
inline void Advance_To_Next_Literal(Node_Id& l) { l = Following_Literal(l); }
void Advance_To_Next_Inlined_Subprogram(Node_Id& e);

// ---- Representation items and pragmas ----
Node_Id Find_Attribute_Clause(Node_Id e, Snames::Attribute_Id a);
Node_Id Address_Clause_Of(Node_Id e);
Node_Id Alignment_Clause_Of(Node_Id e);
Node_Id Object_Size_Clause_Of(Node_Id e);
Node_Id Stream_Size_Clause_Of(Node_Id e);
Node_Id Size_Clause_Of(Node_Id e);
Node_Id Record_Rep_Clause_Of(Node_Id e);
bool In_Rep_Item_Chain(Node_Id e, Node_Id n);
void Push_Rep_Item(Node_Id e, Node_Id n);
Node_Id Find_Entity_Pragma(Node_Id e, Snames::Pragma_Id p);
Node_Id Find_Class_Wide_Pragma(Node_Id e, Snames::Pragma_Id p);
bool Type_Has_Attach_Handler(Node_Id t);
bool Type_Has_Interrupt_Handler(Node_Id t);

// ---- Subprograms of a type ----
Node_Id Invariant_Procedure_Of(Node_Id t);
Node_Id Partial_Invariant_Procedure_Of(Node_Id t);
Node_Id Dic_Procedure_Of(Node_Id t);
Node_Id Partial_Dic_Procedure_Of(Node_Id t);
bool Is_Partial_Dic_Name(Node_Id s);
Node_Id Predicate_Function_Of(Node_Id t);
void Attach_Dic_Procedure(Node_Id t, Node_Id s);
inline void Attach_Partial_Dic_Procedure(Node_Id t, Node_Id s) { Attach_Dic_Procedure(t, s); }
void Attach_Invariant_Procedure(Node_Id t, Node_Id s);
void Attach_Partial_Invariant_Procedure(Node_Id t, Node_Id s);
void Attach_Predicate_Function(Node_Id t, Node_Id s);
Elist_Id Primitive_Operations_Of(Node_Id t);

// ---- Abstract states ----
bool State_Has_Option(Node_Id s, Name_Id name);
bool State_Is_External(Node_Id e);
bool State_Is_Synchronized(Node_Id e);
bool State_Is_Relaxed_Initialization(Node_Id e);
bool State_Is_Null(Node_Id e);
bool Has_Null_State(Node_Id p);
bool Has_Non_Null_State(Node_Id p);
bool Has_Null_Refinement(Node_Id s);
bool Has_Non_Null_Refinement(Node_Id s);
Elist_Id Visible_Refinement_Constituents(Node_Id s);

// ---- Convention and warnings ----
bool Convention_Is_Foreign(Node_Id e);
void Set_Entity_Convention(Node_Id e, Snames::Convention_Id c);
bool Test_And_Mark_Warnings_Off(Node_Id e);
bool Test_And_Mark_Unmodified(Node_Id e);
bool Test_And_Mark_Unreferenced(Node_Id e);

// ---- Declarations and debugging ----
// The declaration that holds E, or Empty; fails on an unexpected kind while
// no serious error has been counted.
Node_Id Declaration_Node(Node_Id e);
// Writes a description of E on the current output, each line led by Prefix.
void Dump_Entity(Node_Id e, std::string_view prefix);

}  // namespace Einfo::Utils
