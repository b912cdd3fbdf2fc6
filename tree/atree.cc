/*
 * Stores the syntax tree: a node id indexes Node_Offsets, whose entry holds three header words and
 * a base into the shared Slots table for the remaining words. Creation reserves the words, makes
 * the node its own original, then sets location and ghost flags. Named fields are first checked
 * against presence sets per kind, then turned into a slot and bit position.
 * Initialize_Declarations must run before Initialize_Body, and both before Atree_Initialize, which
 * creates the two fixed nodes. Hooks, locks and counters are global state shared by these steps.
 */
#include "tree/atree.h"

#include <cmath>
#include <string>

#include "core/output.h"
#include "source/erroutc.h"
#include "tree/einfo_entities.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/sinfo_utils.h"

namespace Atree {

// Indexed by node id from 0. Orig_Nodes gains its entry in the same allocation, so both tables
// must grow in step for one id to index both.
constinit Tables::Table<Node_Header_Entry, 0, 500'000, 100> Node_Offsets{"Node_Offsets"};
// Words of all nodes lie here one after another. A node finds its own through Slots_Base, so an
// entry must never be moved or removed singly.
constinit Tables::Table<uint32_t, 1, 2'000'000, 100> Slots{"Slots"};
constinit Tables::Table<Node_Id, 0, 500'000, 100> Orig_Nodes{"Orig_Nodes"};
constinit Tables::Table<Node_Id, 1, 256, 100> Parents_Stack{"Parents_Stack"};
// Holds pairs only for nodes whose parenthesis count has reached 3; smaller counts fit in the node
// header.
constinit Tables::Table<Paren_Count_Pair, 0, 10, 200> Paren_Counts{"Paren_Counts"};

// Read by Note_Ghost_Node as each node is finished, so it must be set before the nodes of a region
// are created; changing it later does not touch existing nodes.
Ghost_Mode_Type Ghost_Region_Mode = Ghost_Mode_Type::None;
int32_t Run_Time_Violation_Count = 0;

int64_t Field_Get_Counts[Tree_Field_Count];
int64_t Field_Set_Counts[Tree_Field_Count];
int64_t Original_Node_Get_Count = 0;
int64_t Original_Node_Set_Count = 0;

namespace {

bool Default_CFS = false;
Node_Id Last_Source_Node = Empty;
bool Tree_Is_Locked = false;
bool Orig_Is_Locked = false;
Report_Proc Node_Report_Hook = nullptr;
Report_Proc Rewrite_Hook = nullptr;
Node_Proc Ignored_Ghost_Hook = nullptr;

// Presence sets: 384 bits a node kind, 512 an entity kind.  The body's
// start-up puts them in force; they are worked out from the field lists at
// the first question, so that a program that never asks one (the build tool
// starts the tree units for its checksums only) does not pay for them.
enum class Presence_State : uint8_t { Off, In_Force, Built };
// Off allows every field, In_Force means the sets are wanted but not yet filled, and Built means
// they can be read.
Presence_State Presence = Presence_State::Off;

// True when every field is allowed (no sets in force); builds the sets on
// the first question otherwise.
inline bool Presence_Off() {
  // Built is tested first because field accesses come here constantly once the sets exist.
  if (Presence == Presence_State::Built) [[likely]]
    return false;
  if (Presence == Presence_State::Off) return true;
  // Moves Presence to Built itself, so the work is done once and later questions take the first
  // exit.
  Build_Field_Presence_Maps();
  return false;
}
uint64_t Node_Field_Presence[Sinfo::Nodes::Node_Kind_Count][6];
uint64_t Entity_Field_Presence[Einfo::Entities::Entity_Kind_Count][8];

// Indexed by Type_Only_Kind masked to two bits. A null entry selects the default walk in
// Type_Holder.
Type_View_Function Type_Views[4] = {nullptr, nullptr, nullptr, nullptr};

// The message carries the source position of the check that failed, so its text changes when code
// above the check is added or removed.
[[noreturn]] void Check_Failed(int line) {
  Types::Raise(Types::Assert_Failure, "atree:" + std::to_string(line));
}
#define ATREE_CHECK(condition)                \
  do {                                        \
    if (!(condition)) Check_Failed(__LINE__); \
  } while (false)

uint32_t& Word_For_Write(Node_Id n, int32_t slot) { return Slot_Word(n, slot); }
uint32_t Word_For_Read(Node_Id n, int32_t slot) { return Slot_Value(n, slot); }

// 32 is handled apart because shifting a 32-bit value by 32 is undefined in C++. For 4 bits the
// result is 16 - 1 = 15.
uint32_t Mask_Of(int32_t bits) { return bits == 32 ? 0xFFFF'FFFFu : (1u << bits) - 1; }

uint32_t Read_Sized(Node_Id n, int32_t offset, int32_t bits) {
  // The offset counts fields of this size, not bits. An 8-bit field at offset 5 starts at bit 40,
  // which is slot 1, bit 8. Sizes 1, 2, 4, 8 and 32 divide a word evenly, so a field never crosses
  // into the next slot. The product is 64 bits wide so that it cannot overflow.
  int64_t position = int64_t{offset} * bits;
  int32_t slot = static_cast<int32_t>(position / 32);
  int32_t bit = static_cast<int32_t>(position % 32);
  uint32_t word = Word_For_Read(n, slot);
  if (bits == 32) return word;
  return (word >> bit) & Mask_Of(bits);
}

void Write_Sized(Node_Id n, int32_t offset, int32_t bits, uint32_t value) {
  int64_t position = int64_t{offset} * bits;
  int32_t slot = static_cast<int32_t>(position / 32);
  int32_t bit = static_cast<int32_t>(position % 32);
  uint32_t& word = Word_For_Write(n, slot);
  if (bits == 32) {
    word = value;
    return;
  }
  // Only the field's own bits change; its neighbours in the word are kept. Bits of value too high
  // for the field are cut off by the mask, without an error: writing 5 to a 2-bit field stores 1.
  uint32_t mask = Mask_Of(bits) << bit;
  word = (word & ~mask) | ((value << bit) & mask);
}

// Goes straight to the slot, without the presence check or Type_Holder. The default type walks
// rely on this, since a checked read could itself need a type holder.
Node_Id Etype_Raw(Node_Id n) {
  return static_cast<Node_Id>(Read_Sized(n, Field_Descriptors[F_Etype].Offset, 32));
}

Node_Id Default_Base_Type(Node_Id e) {
  // The remainder keeps the index inside the table even if the stored kind is out of range. A kind
  // marked in the table is its own base type; for the others Etype leads to it.
  if (Einfo::Entities::Kind_Is_Base_Type_Table[Ekind_Of(e) % Einfo::Entities::Entity_Kind_Count])
    return e;
  return Etype_Raw(e);
}

Node_Id Default_Root_Type(Node_Id e) {
  Node_Id t = Default_Base_Type(e);
  // Follow the parent types until a type is its own parent; the walk is
  // bounded by the number of nodes.
  for (Node_Id steps = 0; steps <= Highest_Node_Id(); ++steps) {
    Node_Id parent = Etype_Raw(t);
    // Besides a type that is its own parent, an empty or nonexistent parent also ends the walk,
    // and the last good type is the answer.
    if (parent == t || parent == Empty || !Node_Exists(parent)) return t;
    t = Default_Base_Type(parent);
  }
  // Reached only when the step limit runs out, as with a cycle of parents longer than one; the
  // type held at that moment is returned.
  return t;
}

void Zero_Counters() {
  for (int32_t i = 0; i < Tree_Field_Count; ++i) Field_Get_Counts[i] = Field_Set_Counts[i] = 0;
  Original_Node_Get_Count = Original_Node_Set_Count = 0;
}

}  // namespace

// Gives code outside this file the same failure as ATREE_CHECK, with a position supplied by the
// caller.
void Fail_Store_Check(int line) { Check_Failed(line); }

// ---- Start-up ----

void Initialize_Declarations() {
  // Emptying the tables makes ids start from 0 again, so node ids held from an earlier run no
  // longer mean anything.
  Node_Offsets.Reset_Table();
  Slots.Reset_Table();
  Default_CFS = false;
  Last_Source_Node = Empty;
  Tree_Is_Locked = false;
  Node_Report_Hook = Rewrite_Hook = nullptr;
  Ignored_Ghost_Hook = nullptr;
  Ghost_Region_Mode = Ghost_Mode_Type::None;
  Run_Time_Violation_Count = 0;
  // Field checks stay off until Initialize_Body runs. Calling the two in the opposite order would
  // leave them off.
  Presence = Presence_State::Off;
  Node_Consistency_Checks = false;
  Zero_Counters();
}

void Initialize_Body() {
  Orig_Nodes.Reset_Table();
  Parents_Stack.Reset_Table();
  Paren_Counts.Reset_Table();
  Orig_Is_Locked = false;
  // Only asks for the sets; the first field question after this fills them.
  Presence = Presence_State::In_Force;
}

void Build_Field_Presence_Maps() {
  for (int32_t k = 0; k < Sinfo::Nodes::Node_Kind_Count; ++k) {
    // Cleared first so that a rebuild does not keep bits from an earlier one.
    for (uint64_t& w : Node_Field_Presence[k]) w = 0;
    const Field_Sequence& seq = Sinfo::Nodes::Node_Field_Lists[k];
    // Field sequences count from 1 to Last, so an empty list leaves the kind with no fields.
    for (int32_t i = 1; i <= seq.Last; ++i) {
      Tree_Field f = seq(i);
      // The high part of the number picks the word and the low six bits the bit: field 70 is bit 6
      // of word 1.
      Node_Field_Presence[k][f >> 6] |= uint64_t{1} << (f & 63);
    }
  }
  for (int32_t e = 0; e < Einfo::Entities::Entity_Kind_Count; ++e) {
    for (uint64_t& w : Entity_Field_Presence[e]) w = 0;
    const Field_Sequence& seq = Einfo::Entities::Entity_Field_Lists[e];
    for (int32_t i = 1; i <= seq.Last; ++i) {
      // Entity fields are numbered after the node fields, so the node count is taken off to make
      // the entity sets start at bit 0.
      int32_t f = seq(i) - Node_Field_Count;
      Entity_Field_Presence[e][f >> 6] |= uint64_t{1} << (f & 63);
    }
  }
  // Set last, when both sets are complete. A direct call puts the sets in force even if Presence
  // was Off.
  Presence = Presence_State::Built;
}

// Also true in state In_Force, before the sets are filled, because any question asked then fills
// them.
bool Field_Presence_Built() { return Presence != Presence_State::Off; }

// Needs empty tables: the first node created must get the id Empty and the second Error_Node,
// which the checks confirm. Creating any other node earlier would shift both.
void Atree_Initialize() {
  Node_Id n = Create_Node(Sinfo::Nodes::N_EMPTY, Types::No_Location);
  Write_Tree_Field(n, F_Chars, static_cast<uint32_t>(Types::No_Name));
  ATREE_CHECK(n == Empty);
  n = Create_Node(Sinfo::Nodes::N_ERROR, Types::No_Location);
  Write_Tree_Field(n, F_Chars, static_cast<uint32_t>(Types::Error_Name));
  Write_Tree_Field(n, F_Error_Posted, 1);
  ATREE_CHECK(n == Error_Node);
}

// ---- Creation ----

Node_Id Allocate_Node_Slots(Node_Kind_Type kind) {
  ATREE_CHECK(kind < Sinfo::Nodes::Node_Kind_Count);
  Node_Offsets.Add_Slot();
  Node_Id n = Node_Offsets.Last_Index();
  // Counts only the words beyond the three kept in the header entry.
  int32_t count = Kind_Non_Header_Slot_Count(kind);
  int32_t base = Slots.Last_Index();
  // Zero words give each field of a new node the value zero until it is written.
  for (int32_t i = 0; i < count; ++i) Slots.Add_Item(0);
  // Taken after Add_Slot, since growing a table may move its entries and leave an older reference
  // dangling.
  Node_Header_Entry& entry = Node_Offsets[n];
  // The first added word is at base + 1 and has slot number 3, as slots 0 to 2 are in the header.
  // With base 10, Slots_Base is 8 and slot 3 falls on index 11.
  entry.Slots_Base = base - 2;
  entry.Header_Slots[0] = entry.Header_Slots[1] = entry.Header_Slots[2] = 0;
  ATREE_CHECK(Nkind_Of(n) == 0);
  // Overwrites the whole first header word, so it must come before the flags set below.
  entry.Header_Slots[0] = kind;
  // While the originals are locked no node can be created, because each one needs its own entry in
  // Orig_Nodes.
  ATREE_CHECK(!Orig_Is_Locked);
  // A new node is its own original until Set_Original_Of says otherwise.
  Orig_Nodes.Add_Item(n);
  Set_Comes_From_Source_Of(n, Default_CFS);
  Nlists::Allocate_List_Links(n);
  // The hook runs before Finish_Creation stores the location, so it must not rely on it. Empty
  // stands for having no source node.
  if (Node_Report_Hook != nullptr) Node_Report_Hook(n, Empty);
  return n;
}

namespace {
Node_Id Finish_Creation(Node_Id n, Source_Ptr location) {
  // The node being finished must still be the newest one. A report hook that created nodes of its
  // own would fail here.
  ATREE_CHECK(Orig_Nodes[Orig_Nodes.Last_Index()] == n);
  Set_Sloc_Of(n, location);
  // Only nodes with a real location, created while the default flag is on, are remembered;
  // negative locations are skipped.
  if (location >= 0 && Default_CFS) Last_Source_Node = n;
  Note_Ghost_Node(n);
  Sinfo::Utils::Node_Watch_Report(n);
  return n;
}
}  // namespace

// Defining kinds are refused here and must go through Create_Entity, which in turn refuses all
// others; the work behind both is the same.
Node_Id Create_Node(Node_Kind_Type kind, Source_Ptr location) {
  ATREE_CHECK(!Is_Defining_Kind(kind));
  return Finish_Creation(Allocate_Node_Slots(kind), location);
}

Entity_Id Create_Entity(Node_Kind_Type kind, Source_Ptr location) {
  ATREE_CHECK(Is_Defining_Kind(kind));
  return Finish_Creation(Allocate_Node_Slots(kind), location);
}

// ---- Generic field access ----

bool Node_Kind_Has_Field(Node_Kind_Type kind, Tree_Field field) {
  if (Presence_Off()) return true;
  // Numbers out of range answer false, but only once the sets are in force; before that every
  // question answers true.
  if (field >= Node_Field_Count || kind >= Sinfo::Nodes::Node_Kind_Count) return false;
  return ((Node_Field_Presence[kind][field >> 6] >> (field & 63)) & 1) != 0;
}

bool Entity_Kind_Has_Field(Entity_Kind_Type kind, Tree_Field field) {
  if (Presence_Off()) return true;
  if (field < Node_Field_Count || field >= Tree_Field_Count ||
      kind >= Einfo::Entities::Entity_Kind_Count)
    return false;
  int32_t f = field - Node_Field_Count;
  return ((Entity_Field_Presence[kind][f >> 6] >> (f & 63)) & 1) != 0;
}

bool Kind_Has_Field(Node_Id n, Tree_Field field) {
  if (Presence_Off()) return true;
  // Node fields are decided by the node kind, even for entities. Entity fields are decided by the
  // Ekind, so the answer can change when an entity's Ekind does.
  if (field < Node_Field_Count)
    return Node_Kind_Has_Field(static_cast<Node_Kind_Type>(Nkind_Of(n)), field);
  // Entity fields belong to entities only.
  if (!Is_Entity_Node(n)) return false;
  return Entity_Kind_Has_Field(static_cast<Entity_Kind_Type>(Ekind_Of(n)), field);
}

// Passing null brings back the default walk for that kind of view.
void Set_Type_View_Function(Type_Only_Kind which, Type_View_Function function) {
  Type_Views[which & 3] = function;
}

Node_Id Type_Holder(Node_Id n, Type_Only_Kind which) {
  // An installed function takes precedence over the switch, for No_Type_Only as well, though
  // Read_Tree_Field does not come here for that case.
  if (Type_Views[which & 3] != nullptr) return Type_Views[which & 3](n);
  switch (which) {
    case No_Type_Only:
      return n;
    case Base_Type_Only:
    case Impl_Base_Type_Only:
      return Default_Base_Type(n);
    case Root_Type_Only:
      return Default_Root_Type(n);
  }
  return n;
}

uint32_t Read_Tree_Field(Node_Id n, Tree_Field field) {
  ATREE_CHECK(field < Tree_Field_Count && Kind_Has_Field(n, field));
  const Tree_Field_Layout& layout = Field_Descriptors[field];
  // Presence was checked on n, but the value may come from its base or root type, so reading a
  // derived type can return what is stored on another node.
  Node_Id holder = layout.Type_Only == No_Type_Only ? n : Type_Holder(n, layout.Type_Only);
  return Read_Sized(holder, layout.Offset, Field_Bits(layout.Kind));
}

// Writes to n itself, unlike a read, which may go to a type holder. To change what reads return
// for such a field, pass the holder.
void Write_Tree_Field(Node_Id n, Tree_Field field, uint32_t value) {
  ATREE_CHECK(field < Tree_Field_Count && Kind_Has_Field(n, field));
  const Tree_Field_Layout& layout = Field_Descriptors[field];
  Write_Sized(n, layout.Offset, Field_Bits(layout.Kind), value);
}

void Reset_Entity_Field_For_Kinds(Node_Id n, Tree_Field field,
                                  Einfo::Entities::Entity_Kind_Set kinds) {
  // The Ekind must be in the given set, or the call raises with the kind's image and writes
  // nothing.
  uint8_t kind = Ekind_Of(n);
  if (!kinds.Contains(kind)) {
    Types::Raise(Types::Assert_Failure,
                 std::string("Reinit: ") +
                     Einfo::Entities::Entity_Kind_Image(static_cast<Entity_Kind_Type>(kind)));
  }
  Write_Tree_Field(n, field, 0);
}

void Reset_Entity_Field_For_Kind(Node_Id n, Tree_Field field, Entity_Kind_Type kind) {
  Einfo::Entities::Entity_Kind_Set set{};
  // Builds a set of one kind: kind 70 becomes bit 6 of word 1.
  set.Words[kind >> 6] = uint64_t{1} << (kind & 63);
  Reset_Entity_Field_For_Kinds(n, field, set);
}

// ---- Size primitives ----

uint32_t Read_1_Bit_Field_Unchecked(Node_Id n, int32_t offset) { return Read_Sized(n, offset, 1); }
// Offsets count in the form's own size. Offset 9 is bit 9 of slot 0 for 1 bit, bits 18 and 19 of
// slot 0 for 2 bits, bits 4 to 7 of slot 1 for 4 bits, and bits 8 to 15 of slot 2 for 8 bits.
uint32_t Read_2_Bit_Field_Unchecked(Node_Id n, int32_t offset) { return Read_Sized(n, offset, 2); }
uint32_t Read_4_Bit_Field_Unchecked(Node_Id n, int32_t offset) { return Read_Sized(n, offset, 4); }
uint32_t Read_8_Bit_Field_Unchecked(Node_Id n, int32_t offset) { return Read_Sized(n, offset, 8); }
uint32_t Node_Slot_Value_Unchecked(Node_Id n, int32_t slot) { return Read_Sized(n, slot, 32); }
void Write_1_Bit_Field_Unchecked(Node_Id n, int32_t offset, uint32_t v) {
  Write_Sized(n, offset, 1, v);
}
void Write_2_Bit_Field_Unchecked(Node_Id n, int32_t offset, uint32_t v) {
  Write_Sized(n, offset, 2, v);
}
void Write_4_Bit_Field_Unchecked(Node_Id n, int32_t offset, uint32_t v) {
  Write_Sized(n, offset, 4, v);
}
void Write_8_Bit_Field_Unchecked(Node_Id n, int32_t offset, uint32_t v) {
  Write_Sized(n, offset, 8, v);
}
void Set_Node_Slot_Value_Unchecked(Node_Id n, int32_t slot, uint32_t v) {
  Write_Sized(n, slot, 32, v);
}

// The optional slot-index checks are off in these tools (no switch turns
// them on), so the checked forms are the unchecked ones; the slot
// arithmetic itself is always bounded by the Slots table.
uint32_t Read_1_Bit_Field(Node_Id n, int32_t offset) {
  return Read_1_Bit_Field_Unchecked(n, offset);
}
uint32_t Read_2_Bit_Field(Node_Id n, int32_t offset) {
  return Read_2_Bit_Field_Unchecked(n, offset);
}
uint32_t Read_4_Bit_Field(Node_Id n, int32_t offset) {
  return Read_4_Bit_Field_Unchecked(n, offset);
}
uint32_t Read_8_Bit_Field(Node_Id n, int32_t offset) {
  return Read_8_Bit_Field_Unchecked(n, offset);
}
uint32_t Node_Slot_Value(Node_Id n, int32_t slot) { return Node_Slot_Value_Unchecked(n, slot); }
void Write_1_Bit_Field(Node_Id n, int32_t offset, uint32_t v) {
  Write_1_Bit_Field_Unchecked(n, offset, v);
}
void Write_2_Bit_Field(Node_Id n, int32_t offset, uint32_t v) {
  Write_2_Bit_Field_Unchecked(n, offset, v);
}
void Write_4_Bit_Field(Node_Id n, int32_t offset, uint32_t v) {
  Write_4_Bit_Field_Unchecked(n, offset, v);
}
void Write_8_Bit_Field(Node_Id n, int32_t offset, uint32_t v) {
  Write_8_Bit_Field_Unchecked(n, offset, v);
}
void Set_Node_Slot_Value(Node_Id n, int32_t slot, uint32_t v) {
  Set_Node_Slot_Value_Unchecked(n, slot, v);
}

// ---- Node queries ----

int32_t Kind_Slot_Count(Node_Kind_Type kind) {
  // Defining kinds answer 64 whatever the Ekind. A kind number out of range answers 5 rather than
  // reading past the table.
  if (Is_Defining_Kind(kind)) return 64;
  return kind < Sinfo::Nodes::Node_Kind_Count ? Sinfo::Nodes::Kind_Slot_Counts[kind] : 5;
}

int32_t Node_Slot_Count(Node_Id n) {
  return Kind_Slot_Count(static_cast<Node_Kind_Type>(Nkind_Of(n)));
}

int32_t Slots_Base_Of(Node_Id n) { return Node_Exists(n) ? Node_Offsets[n].Slots_Base : 0; }

// ---- Tree relations ----

Node_Id Parent_Of(Node_Id n) {
  ATREE_CHECK(n != Empty);
  // The link holds either a list or a parent, and the in-list flag tells which. A list member has
  // no parent of its own and takes that of its list.
  if (In_List_Of(n)) return Nlists::Parent_Of_List(Link_Of(n));
  return Link_Of(n);
}

void Set_Parent_Of(Node_Id n, Node_Id parent) {
  ATREE_CHECK(n != Empty);
  // Storing a parent in a list member would overwrite its link to the list, so it must be taken
  // off the list first.
  ATREE_CHECK(!In_List_Of(n));
  Set_Link_Of(n, parent);
}

Node_Id Original_Of(Node_Id n) {
  // An id out of range gives Empty here, whereas Set_Original_Of raises for it.
  if (n < 0 || n > Orig_Nodes.Last_Index()) return Empty;
  return Orig_Nodes[n];
}

void Set_Original_Of(Node_Id n, Node_Id original) {
  ATREE_CHECK(!Orig_Is_Locked);
  ATREE_CHECK(n >= 0 && n <= Orig_Nodes.Last_Index());
  Orig_Nodes[n] = original;
}

bool Is_Rewrite_Inserted(Node_Id n) { return ((Header_Word(n, 0) >> 21) & 1) != 0; }
// A 1-bit field at offset 21 is bit 21 of slot 0, the bit that Is_Rewrite_Inserted tests.
void Mark_Rewrite_Inserted(Node_Id n) { Write_Sized(n, 21, 1, 1); }

int32_t Paren_Count(Node_Id n) {
  uint32_t c = Small_Paren_Count_Of(n);
  // The header field has two bits: 0 to 2 are the count itself, and 3 means that the real count is
  // in Paren_Counts.
  if (c < 3) return static_cast<int32_t>(c);
  for (int32_t i = 0; i <= Paren_Counts.Last_Index(); ++i) {
    if (Paren_Counts[i].Counted_Node == n) return Paren_Counts[i].Paren_Total;
  }
  // The header promised a table entry and none was found, so the two are out of step.
  Types::Raise(Types::Program_Error, "atree:" + std::to_string(__LINE__));
}

void Store_Paren_Count(Node_Id n, int32_t count) {
  uint8_t kind = Nkind_Of(n);
  // Relies on the kinds that may be parenthesized lying next to each other in the enumeration;
  // reordering the kinds can break it.
  ATREE_CHECK(kind >= Sinfo::Nodes::N_EXPANDED_NAME &&
              kind <= Sinfo::Nodes::N_UNCHECKED_TYPE_CONVERSION);
  if (count < 3) {
    // A table entry from an earlier, larger count stays but is ignored. Going from 5 to 1 leaves
    // the pair with 5 and puts 1 in the header, which is what Paren_Count reads first.
    Write_Sized(n, 13, 2, static_cast<uint32_t>(count));
    return;
  }
  Write_Sized(n, 13, 2, 3);
  // An existing entry is reused, so a node has at most one pair and the search in Paren_Count is
  // unambiguous.
  for (int32_t i = 0; i <= Paren_Counts.Last_Index(); ++i) {
    if (Paren_Counts[i].Counted_Node == n) {
      Paren_Counts[i].Paren_Total = count;
      return;
    }
  }
  Paren_Counts.Add_Item(Paren_Count_Pair{n, count});
}

// ---- Settings and hooks ----

bool Default_Comes_From_Source() { return Default_CFS; }
void Set_Default_Comes_From_Source(bool value) { Default_CFS = value; }
Node_Id Last_Source_Node_Created() { return Last_Source_Node; }

void Set_Node_Report_Hook(Report_Proc hook) {
  // A hook already in place cannot be replaced; Initialize_Declarations clears all three.
  ATREE_CHECK(Node_Report_Hook == nullptr);
  Node_Report_Hook = hook;
}
void Set_Rewrite_Hook(Report_Proc hook) {
  ATREE_CHECK(Rewrite_Hook == nullptr);
  Rewrite_Hook = hook;
}
void Set_Ignored_Ghost_Hook(Node_Proc hook) {
  ATREE_CHECK(Ignored_Ghost_Hook == nullptr);
  Ignored_Ghost_Hook = hook;
}
void Call_Rewrite_Hook(Node_Id n, Node_Id source) {
  if (Rewrite_Hook != nullptr) Rewrite_Hook(n, source);
}
void Call_Node_Report_Hook(Node_Id n, Node_Id source) {
  if (Node_Report_Hook != nullptr) Node_Report_Hook(n, source);
}

bool Tree_Locked() { return Tree_Is_Locked; }
void Lock_Tree() {
  // Locks do not nest: a second lock, or an unlock without a lock, raises.
  ATREE_CHECK(!Tree_Is_Locked);
  Tree_Is_Locked = true;
}
void Unlock_Tree() {
  ATREE_CHECK(Tree_Is_Locked);
  Tree_Is_Locked = false;
}
bool Orig_Nodes_Locked() { return Orig_Is_Locked; }
void Lock_Orig_Nodes() {
  Orig_Is_Locked = true;
  // The flag stops changes made through this unit, and the table's own lock stops growth. Both
  // must be switched together. Unlike the tree lock, this may be repeated.
  Orig_Nodes.Growth_Locked = true;
}
void Unlock_Orig_Nodes() {
  Orig_Is_Locked = false;
  Orig_Nodes.Growth_Locked = false;
}

void Note_Ghost_Node(Node_Id n) {
  switch (Ghost_Region_Mode) {
    case Ghost_Mode_Type::None:
      return;
    case Ghost_Mode_Type::Check:
      if (Is_Entity_Node(n)) Write_Tree_Field(n, F_Is_Checked_Ghost_Entity, 1);
      return;
    case Ghost_Mode_Type::Ignore:
      // An ignored entity gets both the entity flag and the node flag; other nodes get only the
      // latter.
      if (Is_Entity_Node(n)) Write_Tree_Field(n, F_Is_Ignored_Ghost_Entity, 1);
      Write_Tree_Field(n, F_Is_Ignored_Ghost_Node, 1);
      // Called after the flags are set, so the hook sees the node already marked.
      if (Ignored_Ghost_Hook != nullptr) Ignored_Ghost_Hook(n);
      return;
  }
}

void Require_Previous_Error() {
  // Returns only if an error or run-time violation was already counted, which can account for a
  // damaged tree; otherwise the state is an internal failure.
  if (Erroutc::Serious_Error_Count > 0 || Run_Time_Violation_Count > 0) return;
  Types::Raise(Types::Program_Error, "atree:" + std::to_string(__LINE__));
}

// ---- Debugging ----

bool Node_Consistency_Checks = false;

void Check_Node_Consistency(Node_Id n) {
  if (!Node_Consistency_Checks) return;
  // Switched off during the test so that a nested call returns at once instead of recursing. It is
  // on again before the check below, so a raise does not leave checking disabled.
  Node_Consistency_Checks = false;
  bool good = Is_Node_Value(n) && n <= Highest_Node_Id();
  Node_Consistency_Checks = true;
  ATREE_CHECK(good);
}

void Dump_Node_Slots(Node_Id n) {
  int32_t count = Node_Slot_Count(n);
  int32_t base = Slots_Base_Of(n);
  Output::Put_Int(count);
  Output::Put_String(" slots (");
  Output::Put_Int(base);
  Output::Put_String(" .. ");
  Output::Put_Long_Int(int64_t{base} + count - 1);
  Output::Put_String("):");
  for (int32_t slot = 0; slot < count; ++slot) {
    Output::Put_Char(' ');
    // Words are printed as signed numbers, so one with its top bit set appears negative.
    Output::Put_Int(static_cast<int32_t>(Word_For_Read(n, slot)));
  }
  Output::Put_Line_End();
}

// ---- Statistics ----

void Put_Fraction(int64_t part, int64_t total) {
  ATREE_CHECK(part <= total);
  // Works in thousandths, rounded to nearest: 1 of 3 gives 333 and prints 0.333, while 1 of 200
  // gives 5 and prints 0.005. A total of zero counts as 0 and avoids the division.
  double ratio = total == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(total) * 1000.0;
  int64_t m = static_cast<int64_t>(std::llround(ratio));
  Output::Put_String(" (");
  if (m == 0) {
    Output::Put_String("0.000");
  } else if (m < 10) {
    Output::Put_String("0.00");
    Output::Put_Long_Int(m);
  } else if (m < 100) {
    Output::Put_String("0.0");
    Output::Put_Long_Int(m);
  } else if (m < 1000) {
    Output::Put_String("0.");
    Output::Put_Long_Int(m);
  } else {
    // Reached when the rounded share is the whole, so 9999 of 10000 also prints as 1.
    Output::Put_Long_Int(m / 1000);
  }
  Output::Put_String(")");
}

namespace {

// Heap sort of the indexes 0 .. count - 1 by decreasing key.
template <typename Key>
void Sort_Decreasing(int32_t* order, int32_t count, Key key) {
  // The comparison is reversed, so the smallest key rises to the root and is moved to the end each
  // round. Keys 5, 9, 2 leave the indexes as 1, 0, 2. Equal keys may come out in either order.
  auto less = [&](int32_t a, int32_t b) { return key(order[a]) > key(order[b]); };
  auto sift = [&](int32_t start, int32_t end) {
    int32_t root = start;
    while (2 * root + 1 <= end) {
      int32_t child = 2 * root + 1;
      if (child + 1 <= end && less(child, child + 1)) ++child;
      if (!less(root, child)) return;
      std::swap(order[root], order[child]);
      root = child;
    }
  };
  // Starts at the last index that has a child and works back to the root. With a count of 0 or 1
  // neither loop does anything.
  for (int32_t start = count / 2 - 1; start >= 0; --start) sift(start, count - 1);
  for (int32_t end = count - 1; end > 0; --end) {
    std::swap(order[0], order[end]);
    sift(0, end - 1);
  }
}

}  // namespace

void Print_Tree_Statistics() {
  Node_Id highest = Highest_Node_Id();
  Output::Put_Int(highest);
  Output::Put_String(" nodes (including entities)");
  Output::Put_Line_End();
  Output::Put_Int(Slots.Last_Index());
  Output::Put_String(" non-header slots");
  Output::Put_Line_End();

  // An entity is counted twice, once under its node kind and once under its Ekind, so the two
  // listings overlap and should not be added together.
  int64_t node_counts[Sinfo::Nodes::Node_Kind_Count] = {};
  int64_t entity_counts[Einfo::Entities::Entity_Kind_Count] = {};
  for (Node_Id n = 0; n <= highest; ++n) {
    uint8_t kind = Nkind_Of(n);
    if (kind < Sinfo::Nodes::Node_Kind_Count) ++node_counts[kind];
    if (Is_Defining_Kind(kind)) {
      uint8_t ekind = Ekind_Of(n);
      if (ekind < Einfo::Entities::Entity_Kind_Count) ++entity_counts[ekind];
    }
  }
  int32_t order[Sinfo::Nodes::Node_Kind_Count];
  for (int32_t i = 0; i < Sinfo::Nodes::Node_Kind_Count; ++i) order[i] = i;
  Sort_Decreasing(order, Sinfo::Nodes::Node_Kind_Count, [&](int32_t k) { return node_counts[k]; });
  for (int32_t i = 0; i < Sinfo::Nodes::Node_Kind_Count; ++i) {
    int32_t k = order[i];
    // Counts are in decreasing order, so the first zero means that only unused kinds remain.
    if (node_counts[k] == 0) break;
    Output::Put_Long_Int(node_counts[k]);
    Put_Fraction(node_counts[k], highest);
    Output::Put_Char(' ');
    Output::Put_String(Sinfo::Nodes::Node_Kind_Image(static_cast<Node_Kind_Type>(k)));
    Output::Put_Char(' ');
    Output::Put_Int(Sinfo::Nodes::Kind_Slot_Counts[k]);
    Output::Put_String(" slots");
    Output::Put_Line_End();
  }
  int32_t eorder[Einfo::Entities::Entity_Kind_Count];
  for (int32_t i = 0; i < Einfo::Entities::Entity_Kind_Count; ++i) eorder[i] = i;
  Sort_Decreasing(eorder, Einfo::Entities::Entity_Kind_Count,
                  [&](int32_t k) { return entity_counts[k]; });
  for (int32_t i = 0; i < Einfo::Entities::Entity_Kind_Count; ++i) {
    int32_t k = eorder[i];
    if (entity_counts[k] == 0) break;
    Output::Put_Long_Int(entity_counts[k]);
    Put_Fraction(entity_counts[k], highest);
    Output::Put_Char(' ');
    Output::Put_String(Einfo::Entities::Entity_Kind_Image(static_cast<Entity_Kind_Type>(k)));
    Output::Put_Char(' ');
    Output::Put_Int(Einfo::Entities::Ekind_Slot_Counts[k]);
    Output::Put_String(" slots");
    Output::Put_Line_End();
  }
}

void Print_Field_Statistics() {
  Output::Put_Line_End();
  Output::Put_Line_End();
  Print_Tree_Statistics();
  Output::Put_Line_End();
  Output::Put_Long_Int(Original_Node_Get_Count);
  Output::Put_String(" + ");
  Output::Put_Long_Int(Original_Node_Set_Count);
  Output::Put_String(" Original_Node_Count getter and setter calls");
  Output::Put_Line_End();
  Output::Put_Line_End();
  Output::Put_String("Frequency of field getter and setter calls:");
  Output::Put_Line_End();
  int64_t gets = 0, sets = 0;
  for (int32_t f = 0; f < Tree_Field_Count; ++f) {
    gets += Field_Get_Counts[f];
    sets += Field_Set_Counts[f];
  }
  int64_t total = gets + sets;
  // At least one counted call is required. With none this raises, after the tree statistics have
  // already been printed.
  ATREE_CHECK(total >= 1);
  Output::Put_Long_Int(total);
  Output::Put_String(" (100%) = ");
  Output::Put_Long_Int(gets);
  Output::Put_String(" + ");
  Output::Put_Long_Int(sets);
  Output::Put_String(" total getter and setter calls");
  Output::Put_Line_End();
  static int32_t order[Tree_Field_Count];
  // Filled again on each call, because the array is static and keeps the order of the previous
  // sort.
  for (int32_t i = 0; i < Tree_Field_Count; ++i) order[i] = i;
  auto sum = [](int32_t f) { return Field_Get_Counts[f] + Field_Set_Counts[f]; };
  Sort_Decreasing(order, Tree_Field_Count, sum);
  for (int32_t i = 0; i < Tree_Field_Count; ++i) {
    int32_t f = order[i];
    if (sum(f) == 0) break;
    const Tree_Field_Layout& layout = Field_Descriptors[f];
    Output::Put_Long_Int(sum(f));
    Put_Fraction(sum(f), total);
    Output::Put_String(" = ");
    Output::Put_Long_Int(Field_Get_Counts[f]);
    Output::Put_String(" + ");
    Output::Put_Long_Int(Field_Set_Counts[f]);
    Output::Put_Char(' ');
    Output::Put_String(Tree_Field_Image(static_cast<Tree_Field>(f)));
    Output::Put_String(" in slot ");
    // The offset in fields becomes bits and then a slot: offset 5 of size 8 is bit 40, in slot 1.
    Output::Put_Long_Int(int64_t{layout.Offset} * Field_Bits(layout.Kind) / 32);
    Output::Put_String(" size ");
    Output::Put_Int(Field_Bits(layout.Kind));
    Output::Put_Line_End();
  }
}

}  // namespace Atree
