// The node store: every node of the syntax tree, its kind, header flags and
// fields packed into 32-bit slots.  Nodes are named by Node_Id and never
// freed.  Header slots 0 .. 2 live in the node's Node_Offsets entry; slot i of
// 3 or more is Slots (Slots_Base + i).
#pragma once

#include <cstdint>

#include "core/table.h"
#include "core/types.h"
#include "tree/tree_tables.h"

namespace Atree {

using Types::Elist_Id;
using Types::Elmt_Id;
using Types::List_Id;
using Types::Node_Id;
using Types::Source_Ptr;
using Types::Union_Id;
using Entity_Id = Types::Node_Id;
using Node_Or_Entity_Id = Types::Node_Id;
using Einfo::Entities::Entity_Kind_Type;
using Sinfo::Nodes::Node_Kind_Type;

inline constexpr Node_Id Empty = 0;
inline constexpr Node_Id Error_Node = 1;
inline constexpr Node_Id Last_Node_Id = 1'999'999'999;
inline constexpr List_Id No_Node_List = 0;
inline constexpr List_Id Error_Node_List = -99'999'999;
inline constexpr Elist_Id No_Element_List = -199'999'999;
inline constexpr Elmt_Id No_Element = -299'999'999;

// A 32-bit value names a node when, compared as unsigned, it is at most
// Last_Node_Id; a list when it lies in -99_999_999 .. 0.
constexpr bool Is_Node_Value(int32_t value) {
  return static_cast<uint32_t>(value) <= static_cast<uint32_t>(Last_Node_Id);
}
constexpr bool Is_List_Value(int32_t value) { return value >= Error_Node_List && value <= 0; }

struct Node_Header_Entry {
  uint32_t Header_Slots[3];
  int32_t Slots_Base;
};

struct Paren_Count_Pair {
  Node_Id Counted_Node;
  int32_t Paren_Total;
};

// A kind's field list: Items[1 .. Last] in ascending field order.
struct Field_Sequence {
  const Tree_Field* Items = nullptr;
  int32_t Last = 0;
  Tree_Field operator()(int32_t index) const { return Items[index - 1]; }
};

extern Tables::Table<Node_Header_Entry, 0, 500'000, 100> Node_Offsets;
extern Tables::Table<uint32_t, 1, 2'000'000, 100> Slots;
extern Tables::Table<Node_Id, 0, 500'000, 100> Orig_Nodes;
extern Tables::Table<Node_Id, 1, 256, 100> Parents_Stack;
extern Tables::Table<Paren_Count_Pair, 0, 10, 200> Paren_Counts;

// Ghost region in force while nodes are created.
enum class Ghost_Mode_Type : uint8_t { None, Check, Ignore };
extern Ghost_Mode_Type Ghost_Region_Mode;
// Run-time restriction violations counted by the front end (read by
// Require_Previous_Error beside the serious errors of the message table).
extern int32_t Run_Time_Violation_Count;

// ---- Start-up ----
// The declaration part: empties Node_Offsets and Slots.
void Initialize_Declarations();
// The body: empties Orig_Nodes, Parents_Stack and Paren_Counts, clears the
// original-node lock and puts the presence sets in force (built from the
// field lists at the first question about a field, or by
// Build_Field_Presence_Maps).
void Initialize_Body();
void Build_Field_Presence_Maps();
// Whether the presence sets are in force (built or not yet).
bool Field_Presence_Built();

// Creates Empty (node 0) and Error_Node (node 1).
void Atree_Initialize();

// ---- Creation ----
Node_Id Allocate_Node_Slots(Node_Kind_Type kind);
Node_Id Create_Node(Node_Kind_Type kind, Source_Ptr location);
Entity_Id Create_Entity(Node_Kind_Type kind, Source_Ptr location);

constexpr bool Is_Defining_Kind(uint32_t kind) {
  return kind >= Sinfo::Nodes::N_DEFINING_CHARACTER_LITERAL &&
         kind <= Sinfo::Nodes::N_DEFINING_OPERATOR_SYMBOL;
}

// ---- Raw header reads (no checks; a node beyond the last reads as zero) ----
inline uint32_t Header_Word(Node_Id n, int slot) {
  if (n < 0 || n > Node_Offsets.Last_Index()) return 0;
  return Node_Offsets[n].Header_Slots[slot];
}
inline uint8_t Nkind_Of(Node_Id n) { return static_cast<uint8_t>(Header_Word(n, 0)); }
inline uint8_t Ekind_Of(Node_Id n) { return static_cast<uint8_t>(Header_Word(n, 0) >> 8); }

// ---- Generic field access ----
uint32_t Read_Tree_Field(Node_Id n, Tree_Field field);
void Write_Tree_Field(Node_Id n, Tree_Field field, uint32_t value);
inline bool Field_Is_Zero(Node_Id n, Tree_Field field) { return Read_Tree_Field(n, field) == 0; }
inline void Reset_Field_To_Zero(Node_Id n, Tree_Field field) { Write_Tree_Field(n, field, 0); }
void Reset_Entity_Field_For_Kinds(Node_Id n, Tree_Field field,
                                  Einfo::Entities::Entity_Kind_Set kinds);
void Reset_Entity_Field_For_Kind(Node_Id n, Tree_Field field, Entity_Kind_Type kind);
bool Kind_Has_Field(Node_Id n, Tree_Field field);
bool Node_Kind_Has_Field(Node_Kind_Type kind, Tree_Field field);
bool Entity_Kind_Has_Field(Entity_Kind_Type kind, Tree_Field field);

// The entity that holds a type-only field of a type: its base type,
// implementation base type or root type.  The entity utilities install the
// full views; until then the base type is E itself for a base kind and its
// Etype otherwise, the implementation base type is the base type, and the
// root type follows the base types' Etype chain to its end.
using Type_View_Function = Node_Id (*)(Node_Id);
void Set_Type_View_Function(Type_Only_Kind which, Type_View_Function function);
Node_Id Type_Holder(Node_Id n, Type_Only_Kind which);

// ---- Size primitives (offsets in units of the size) ----
uint32_t Read_1_Bit_Field(Node_Id n, int32_t offset);
uint32_t Read_2_Bit_Field(Node_Id n, int32_t offset);
uint32_t Read_4_Bit_Field(Node_Id n, int32_t offset);
uint32_t Read_8_Bit_Field(Node_Id n, int32_t offset);
uint32_t Node_Slot_Value(Node_Id n, int32_t slot);
void Write_1_Bit_Field(Node_Id n, int32_t offset, uint32_t value);
void Write_2_Bit_Field(Node_Id n, int32_t offset, uint32_t value);
void Write_4_Bit_Field(Node_Id n, int32_t offset, uint32_t value);
void Write_8_Bit_Field(Node_Id n, int32_t offset, uint32_t value);
inline void Write_Node_Kind_Field(Node_Id n, int32_t offset, uint32_t value) {
  Write_8_Bit_Field(n, offset, value);
}
inline void Write_Entity_Kind_Field(Node_Id n, int32_t offset, uint32_t value) {
  Write_8_Bit_Field(n, offset, value);
}
inline void Write_Convention_Field(Node_Id n, int32_t offset, uint32_t value) {
  Write_8_Bit_Field(n, offset, value);
}
void Set_Node_Slot_Value(Node_Id n, int32_t slot, uint32_t value);
// Twins without the optional slot-index check.
uint32_t Read_1_Bit_Field_Unchecked(Node_Id n, int32_t offset);
uint32_t Read_2_Bit_Field_Unchecked(Node_Id n, int32_t offset);
uint32_t Read_4_Bit_Field_Unchecked(Node_Id n, int32_t offset);
uint32_t Read_8_Bit_Field_Unchecked(Node_Id n, int32_t offset);
uint32_t Node_Slot_Value_Unchecked(Node_Id n, int32_t slot);
void Write_1_Bit_Field_Unchecked(Node_Id n, int32_t offset, uint32_t value);
void Write_2_Bit_Field_Unchecked(Node_Id n, int32_t offset, uint32_t value);
void Write_4_Bit_Field_Unchecked(Node_Id n, int32_t offset, uint32_t value);
void Write_8_Bit_Field_Unchecked(Node_Id n, int32_t offset, uint32_t value);
void Set_Node_Slot_Value_Unchecked(Node_Id n, int32_t slot, uint32_t value);

// ---- Node queries ----
int32_t Node_Slot_Count(Node_Id n);
int32_t Kind_Slot_Count(Node_Kind_Type kind);
inline int32_t Non_Header_Slot_Count(Node_Id n) { return Node_Slot_Count(n) - 3; }
inline int32_t Kind_Non_Header_Slot_Count(Node_Kind_Type kind) { return Kind_Slot_Count(kind) - 3; }
inline bool Is_Entity_Node(Node_Id n) { return Is_Defining_Kind(Nkind_Of(n)); }
inline Node_Id Highest_Node_Id() { return Node_Offsets.Last_Index(); }
inline bool Node_Id_In_Use(Node_Id n) { return n <= Highest_Node_Id(); }
int32_t Slots_Base_Of(Node_Id n);
inline int32_t First_Field_Slot_Index(Node_Id n) { return Slots_Base_Of(n) + 3; }
inline int32_t Last_Slot_Index(Node_Id n) { return Slots_Base_Of(n) + Node_Slot_Count(n) - 1; }
inline Node_Header_Entry* Node_Offsets_Address() { return Node_Offsets.Data(); }
inline uint32_t* Slots_Address() { return Slots.Data(); }
inline bool Node_Present(Node_Id n) { return n != Empty; }
inline bool Node_Absent(Node_Id n) { return n == Empty; }

// ---- Header fields of every node (no checks) ----
// A failed internal check of the store's slot arithmetic.
[[noreturn]] void Fail_Store_Check(int line);
inline bool Node_Exists(Node_Id n) { return n >= 0 && n <= Node_Offsets.Last_Index(); }
// The word of slot `slot` of an existing node; the index is computed in 64
// bits and must lie inside the Slots table.
inline uint32_t& Slot_Word(Node_Id n, int32_t slot) {
  if (!Node_Exists(n) || slot < 0) Fail_Store_Check(__LINE__);
  Node_Header_Entry& entry = Node_Offsets[n];
  if (slot <= 2) return entry.Header_Slots[slot];
  int64_t index = int64_t{entry.Slots_Base} + slot;
  if (index < 1 || index > Slots.Last_Index()) Fail_Store_Check(__LINE__);
  return Slots[static_cast<int32_t>(index)];
}
// For reading: a node beyond the last reads as zero.
inline uint32_t Slot_Value(Node_Id n, int32_t slot) {
  return Node_Exists(n) ? Slot_Word(n, slot) : 0;
}

inline Source_Ptr Sloc_Of(Node_Id n) { return static_cast<Source_Ptr>(Slot_Value(n, 3)); }
inline Union_Id Link_Of(Node_Id n) { return static_cast<Union_Id>(Slot_Value(n, 4)); }
inline bool In_List_Of(Node_Id n) { return ((Header_Word(n, 0) >> 20) & 1) != 0; }
inline bool Comes_From_Source_Of(Node_Id n) { return ((Header_Word(n, 0) >> 22) & 1) != 0; }
inline uint32_t Small_Paren_Count_Of(Node_Id n) { return (Header_Word(n, 0) >> 26) & 3; }
inline void Set_Sloc_Of(Node_Id n, Source_Ptr location) {
  Slot_Word(n, 3) = static_cast<uint32_t>(location);
}
inline void Set_Link_Of(Node_Id n, Union_Id link) { Slot_Word(n, 4) = static_cast<uint32_t>(link); }
inline void Set_Header_Bit(Node_Id n, int bit, bool value) {
  uint32_t& word = Slot_Word(n, 0);
  word = (word & ~(1u << bit)) | (static_cast<uint32_t>(value) << bit);
}
inline void Set_In_List_Of(Node_Id n, bool value) { Set_Header_Bit(n, 20, value); }
// In_List and Link together, as the node lists change them.
inline void Set_List_Membership(Node_Id n, bool in_list, Union_Id link) {
  if (!Node_Exists(n)) Fail_Store_Check(__LINE__);
  Node_Header_Entry& entry = Node_Offsets[n];
  int64_t index = int64_t{entry.Slots_Base} + 4;
  if (index < 1 || index > Slots.Last_Index()) Fail_Store_Check(__LINE__);
  entry.Header_Slots[0] =
      (entry.Header_Slots[0] & ~(1u << 20)) | (static_cast<uint32_t>(in_list) << 20);
  Slots[static_cast<int32_t>(index)] = static_cast<uint32_t>(link);
}
inline void Set_Comes_From_Source_Of(Node_Id n, bool value) { Set_Header_Bit(n, 22, value); }

// ---- Tree relations ----
Node_Id Parent_Of(Node_Id n);
void Set_Parent_Of(Node_Id n, Node_Id parent);
Node_Id Original_Of(Node_Id n);
void Set_Original_Of(Node_Id n, Node_Id original);
inline bool Is_Rewritten(Node_Id n) { return Original_Of(n) != n; }
bool Is_Rewrite_Inserted(Node_Id n);
void Mark_Rewrite_Inserted(Node_Id n);
int32_t Paren_Count(Node_Id n);
void Store_Paren_Count(Node_Id n, int32_t count);

// ---- Settings and hooks ----
bool Default_Comes_From_Source();
void Set_Default_Comes_From_Source(bool value);
Node_Id Last_Source_Node_Created();
using Report_Proc = void (*)(Node_Id n, Node_Id source);
using Node_Proc = void (*)(Node_Id n);
void Set_Node_Report_Hook(Report_Proc hook);
void Set_Rewrite_Hook(Report_Proc hook);
void Set_Ignored_Ghost_Hook(Node_Proc hook);
void Call_Node_Report_Hook(Node_Id n, Node_Id source);
void Call_Rewrite_Hook(Node_Id n, Node_Id source);
bool Tree_Locked();
void Lock_Tree();
void Unlock_Tree();
bool Orig_Nodes_Locked();
void Lock_Orig_Nodes();
void Unlock_Orig_Nodes();
void Note_Ghost_Node(Node_Id n);
void Require_Previous_Error();

// ---- Debugging ----
void Dump_Node_Slots(Node_Id n);
// The optional node-consistency check: off at start, and nothing in the
// tools turns it on.  While on (it is off while it runs), the id must be a
// node id and at most the highest node created.
extern bool Node_Consistency_Checks;
void Check_Node_Consistency(Node_Id n);

// ---- Statistics ----
extern int64_t Field_Get_Counts[Tree_Field_Count];
extern int64_t Field_Set_Counts[Tree_Field_Count];
extern int64_t Original_Node_Get_Count;
extern int64_t Original_Node_Set_Count;
void Put_Fraction(int64_t part, int64_t total);
void Print_Tree_Statistics();
void Print_Field_Statistics();

}  // namespace Atree
