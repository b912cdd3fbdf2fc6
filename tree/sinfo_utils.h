// Node utilities: the two views of the shared entity-or-associated-node
// field, parent operations, steppers, statement ends, pragma names with
// their mapping table, the checked slot access of subtree copies and the
// node-watch trace.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/types.h"
#include "tree/sinfo_nodes.h"

namespace Sinfo::Utils {

using Types::Name_Id;
using Types::Node_Id;
using Types::Source_Ptr;

inline constexpr Types::Exception_Id Too_Many_Pragma_Mappings{
    Types::Exception_Kind::Too_Many_Pragma_Mappings, "SINFO.UTILS.TOO_MANY_PRAGMA_MAPPINGS"};
inline constexpr int32_t Pragma_Mapping_Limit = 100;

// The node the trace reports beside the others; -1 matches no node.
extern Node_Id Watched_Node;

// Empties the pragma-name mapping table.
void Initialize();

bool Holds_Entity_Reference(Node_Id n);
bool Holds_Associated_Node(Node_Id n);

void Copy_Parent(Node_Id to, Node_Id from);
Sinfo::Nodes::Node_Kind_Type Parent_Kind_Of(Node_Id n);

inline void Advance_To_Next_Entity(Node_Id& n) { n = Sinfo::Nodes::Next_Entity(n); }
inline void Advance_To_Next_Named_Actual(Node_Id& n) { n = Sinfo::Nodes::Next_Named_Actual(n); }
inline void Advance_To_Next_Rep_Item(Node_Id& n) { n = Sinfo::Nodes::Next_Rep_Item(n); }
inline void Advance_To_Next_Use_Clause(Node_Id& n) { n = Sinfo::Nodes::Next_Use_Clause(n); }

Source_Ptr End_Location_Of(Node_Id n);
void Set_End_Location(Node_Id n, Source_Ptr location);

Node_Id Unwrap_Argument_Association(Node_Id n);
Name_Id Pragma_Identifier_Name(Node_Id n);
void Add_Pragma_Name_Mapping(Name_Id name, Name_Id replacement);
Name_Id Effective_Pragma_Name(Node_Id n);

// Slot I of N (a header slot for I <= 2); the index is checked first.
uint32_t Checked_Slot_Value(Node_Id n, int32_t i);
void Set_Checked_Slot_Value(Node_Id n, int32_t i, uint32_t v);
constexpr bool Is_Id_Or_Number_Field_Kind(Atree::Field_Kind k) {
  return (k >= Atree::Node_Id_Field && k <= Atree::Ureal_Field) || k == Atree::Union_Id_Field;
}

void Node_Watch_Report(Node_Id n);
void Write_Node_Line(std::string_view prefix, Node_Id n);
void Write_Watched_Node_Line();

}  // namespace Sinfo::Utils
