/*
 * Copies, rekeys and replaces nodes in place inside the Atree tables, on the principle that a
 * node's id stays fixed while its header entry and slot area may change underneath it. Growing a
 * node appends a zeroed area to Slots and repoints Slots_Base. Replace_Node and Rewrite_Node go
 * through Copy_Node_Contents, which relies on Transfer_Slots for the raw copy, and then call
 * Reparent_Children so that children link to the surviving id. Duplicate_Subtree builds on
 * Duplicate_Node, which itself copies one node and leaves its children shared. Initialize_Copies
 * must run before the node lists copy nodes through their installed function.
 */
#include "tree/atree_copies.h"

#include <string>
#include <vector>

#include "core/osint_files.h"
#include "core/output.h"
#include "source/erroutc.h"
#include "tree/einfo_entities.h"
#include "tree/einfo_utils.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/sinfo_utils.h"

namespace Atree {

using namespace Sinfo::Nodes;
using Sinfo::Utils::Node_Watch_Report;

// While true, Duplicate_Keeping_Parent hands the actuals list of a copied function or procedure
// call to the copy, whatever parent the list had before.
bool Reparent_Call_Actuals = false;

namespace {

[[noreturn]] void Check_Failed(int line) {
  Types::Raise(Types::Assert_Failure, "atree:" + std::to_string(line));
}
// Stays active in every build, unlike assert, and raises Assert_Failure. The do/while wrapper
// makes it a single statement, so it can be used unbraced after an if.
#define COPY_CHECK(condition)                 \
  do {                                        \
    if (!(condition)) Check_Failed(__LINE__); \
  } while (false)

// Slots_Base of a node destroyed by Replace_Node. Adding a slot number of 3 or more in 64 bits
// gives an index past the end of Slots, so Slot_Word fails instead of reaching another node's
// data.
constexpr int32_t Dead_Slots_Base = 2'147'483'647;

// Relies on the subexpression kinds being contiguous in the kind numbering; a kind added outside
// this range would lose its paren count handling here.
bool Is_Subexpression(Node_Id n) {
  uint8_t k = Nkind_Of(n);
  return k >= N_EXPANDED_NAME && k <= N_UNCHECKED_TYPE_CONVERSION;
}
bool Is_Subexpression_Kind(Node_Kind_Type k) {
  return k >= N_EXPANDED_NAME && k <= N_UNCHECKED_TYPE_CONVERSION;
}

// Appends COUNT zero slots and returns the new area's Slots_Base.
int32_t New_Slot_Area(int32_t count) {
  // The minus 2 makes slot 3, the first one outside the header, land on the first appended item.
  // With Last_Index 100 and a count of 5, the base is 98 and slots 3 to 7 are items 101 to 105.
  int32_t last = Slots.Last_Index();
  for (int32_t i = 0; i < count; ++i) Slots.Add_Item(0);
  return last - 2;
}

// Must run before Clear_Header, because the node's kind sits in the header and the slot count is
// asked of the node.
void Zero_Non_Header_Slots(Node_Id n) {
  int32_t base = Node_Offsets[n].Slots_Base;
  int32_t count = Non_Header_Slot_Count(n);
  if (count > 0) Clear_Slot_Range(base + 3, base + 2 + count);
}

// Prints the text before raising Program_Error, since the exception's own message does not say
// which field or node was involved.
[[noreturn]] void Vanishing(const std::string& text) {
  Output::Put_String(text);
  Output::Put_Line_End();
  Types::Raise(Types::Program_Error, "atree: vanishing field");
}

}  // namespace

// Gives the node lists Duplicate_Node as a function pointer, which is how they copy list members.
void Initialize_Copies() { Nlists::Set_Node_Copy_Function(Duplicate_Node); }

// Guards a kind change against silent data loss: the first nonzero field of the old kind that the
// new kind lacks raises Program_Error. It must run while the node still has its old kind, as that
// selects the field list. Without presence sets in force it does nothing.
void Check_Dropped_Fields(Node_Id n, Node_Kind_Type new_kind) {
  if (!Field_Presence_Built()) return;
  Node_Kind_Type old_kind = Nkind(n);
  const Field_Sequence& seq = Node_Field_Lists[old_kind];
  for (int32_t i = 1; i <= seq.Last; ++i) {
    Tree_Field f = seq(i);
    if (Node_Kind_Has_Field(new_kind, f) || Read_Tree_Field(n, f) == 0) continue;
    Vanishing(std::string(Node_Kind_Image(old_kind)) + " --> " + Node_Kind_Image(new_kind) +
              " Nonzero field " + Tree_Field_Image(f) + " is vanishing for node " +
              std::to_string(n));
  }
}

void Check_Dropped_Entity_Fields(Entity_Id e, Entity_Kind_Type new_ekind) {
  if (!Field_Presence_Built()) return;
  Entity_Kind_Type old_ekind = static_cast<Entity_Kind_Type>(Ekind_Of(e));
  const Field_Sequence& seq = Einfo::Entities::Entity_Field_Lists[old_ekind];
  for (int32_t i = 1; i <= seq.Last; ++i) {
    Tree_Field f = seq(i);
    Type_Only_Kind only = Field_Descriptors[f].Type_Only;
    // A type-only field may be held by another entity, such as the base type. Its value then does
    // not belong to e and cannot vanish with e's change of kind.
    if (only != No_Type_Only && Type_Holder(e, only) != e) continue;
    if (Entity_Kind_Has_Field(new_ekind, f) || Read_Tree_Field(e, f) == 0) continue;
    // Affects only the wording of the message; both cases end in Program_Error.
    bool void_case = old_ekind == Einfo::Entities::E_VOID || new_ekind == Einfo::Entities::E_VOID;
    Output::Put_String("# " + Osint::First_Command_Line_File() + ": " +
                       Einfo::Entities::Entity_Kind_Image(old_ekind) + " --> " +
                       Einfo::Entities::Entity_Kind_Image(new_ekind) + " Nonzero field " +
                       Tree_Field_Image(f) + " is vanishing ");
    Output::Put_Line_End_Keep_Blanks();
    Output::Put_String(void_case ? "(E_Void case)" : "(non-E_Void case)");
    Output::Put_Line_End();
    Vanishing("    ...mutating node " + std::to_string(e));
  }
}

void Change_Node_Kind(Node_Id n, Node_Kind_Type new_kind) {
  Change_Node_Kind(n, new_kind, Non_Header_Slot_Count(n));
}

// Keeps the field values and header flags; only the kind byte changes, plus the slot area when the
// new kind needs more slots. A smaller kind keeps its old area. old_count is the number of
// non-header slots currently held, and the new kind must differ from the present one.
void Change_Node_Kind(Node_Id n, Node_Kind_Type new_kind, int32_t old_count) {
  COPY_CHECK(new_kind != Nkind(n));
  Check_Dropped_Fields(n, new_kind);
  int32_t new_count = Kind_Non_Header_Slot_Count(new_kind);
  if (old_count < new_count) {
    int32_t base = Node_Offsets[n].Slots_Base;
    // True when the node's area is the last in Slots, so it can grow without moving. With base 96
    // and old_count 4 the area is items 99 to 102; if 102 is the last item, growing to 6 just
    // appends 103 and 104.
    if (base + 2 + old_count == Slots.Last_Index()) {
      for (int32_t i = old_count; i < new_count; ++i) Slots.Add_Item(0);
    } else {
      // Otherwise the values move to a new area at the end and the old one is zeroed. The old
      // items are not reused, since the node store never frees.
      int32_t fresh = New_Slot_Area(new_count);
      for (int32_t i = 1; i <= old_count; ++i) {
        Slots[fresh + 2 + i] = Slots[base + 2 + i];
        Slots[base + 2 + i] = 0;
      }
      Node_Offsets[n].Slots_Base = fresh;
    }
    base = Node_Offsets[n].Slots_Base;
    for (int32_t i = old_count + 1; i <= new_count; ++i) Slots[base + 2 + i] = 0;
  }
  Write_8_Bit_Field(n, 0, new_kind);
  Node_Watch_Report(n);
}

// Setting the present kind again is a no-op, and going back to E_VOID is refused. The entity kind
// is the second byte of header slot 0, hence offset 1 in the 8-bit write. No slots are added here.
void Change_Entity_Kind(Entity_Id e, Entity_Kind_Type new_ekind) {
  if (new_ekind == Ekind_Of(e)) return;
  COPY_CHECK(new_ekind != Einfo::Entities::E_VOID);
  Check_Dropped_Entity_Fields(e, new_ekind);
  Write_8_Bit_Field(e, 1, new_ekind);
  Node_Watch_Report(e);
}

void Change_To_Defining_Kind(Node_Id n) {
  COPY_CHECK(n != Empty && !Is_Entity_Node(n));
  Node_Kind_Type k = Nkind(n);
  // N_EMPTY stands for "no defining counterpart" and makes the next check fail, so only
  // identifiers, operator symbols and character literals are accepted.
  Node_Kind_Type target = k == N_IDENTIFIER          ? N_DEFINING_IDENTIFIER
                          : k == N_OPERATOR_SYMBOL   ? N_DEFINING_OPERATOR_SYMBOL
                          : k == N_CHARACTER_LITERAL ? N_DEFINING_CHARACTER_LITERAL
                                                     : N_EMPTY;
  COPY_CHECK(target != N_EMPTY);
  Set_Check_Actuals(n, false);
  Change_Node_Kind(n, target);
  Call_Node_Report_Hook(n, n);
}

// Turns n into a blank node of new_kind under the same id. Everything is zeroed except the
// location, list membership, link and the few flags saved first; syntactic children are dropped,
// not checked for as in Change_Node_Kind. Entities are refused on both sides.
void Reinitialize_Node_As(Node_Id n, Node_Kind_Type new_kind) {
  COPY_CHECK(!Is_Entity_Node(n) && !Is_Defining_Kind(new_kind));
  Source_Ptr loc = Sloc(n);
  bool in_list = In_List(n), cfs = Comes_From_Source(n), posted = Error_Posted(n),
       actuals = Check_Actuals(n), ghost = Is_Ignored_Ghost_Node(n);
  Union_Id link = Link(n);
  // The count survives only if both the old and the new kind are subexpressions; a statement
  // turned into an expression starts with 0.
  int32_t parens = Is_Subexpression(n) ? Paren_Count(n) : 0;
  int32_t new_count = Kind_Non_Header_Slot_Count(new_kind);
  if (Non_Header_Slot_Count(n) < new_count) {
    int32_t fresh = New_Slot_Area(new_count);
    Zero_Non_Header_Slots(n);
    Node_Offsets[n].Slots_Base = fresh;
  } else {
    Zero_Non_Header_Slots(n);
  }
  Clear_Header(n);
  // Stores the kind in the low byte and leaves every other bit of the word zero, so the saved
  // flags have to be set after this.
  Node_Offsets[n].Header_Slots[0] = new_kind;
  Set_Sloc(n, loc);
  Set_In_List(n, in_list);
  Set_Comes_From_Source(n, cfs);
  Set_Error_Posted(n, posted);
  Set_Check_Actuals(n, actuals);
  Set_Is_Ignored_Ghost_Node(n, ghost);
  Set_Link(n, link);
  if (Is_Subexpression_Kind(new_kind)) Store_Paren_Count(n, parens);
}

// Raw copy of header and slots, including In_List, Link and the small paren count, which callers
// then correct. The target's area must already hold the source's slot count. If the source is
// Empty or the target is Empty or Error_Node, nothing is copied, and that is tolerated only once a
// serious error has been counted.
void Transfer_Slots(Node_Id source, Node_Id target) {
  COPY_CHECK(source != target);
  if (target == Empty || target == Error_Node || source == Empty) {
    COPY_CHECK(Erroutc::Serious_Error_Count > 0);
    return;
  }
  int32_t count = Non_Header_Slot_Count(source);
  int32_t from = Node_Offsets[source].Slots_Base, to = Node_Offsets[target].Slots_Base;
  // Two nodes sharing one area would mean that writing one changes the other.
  COPY_CHECK(count == 0 || from != to);
  for (int32_t i = 3; i < 3 + count; ++i) Slots[to + i] = Slots[from + i];
  for (int s = 0; s < 3; ++s)
    Node_Offsets[target].Header_Slots[s] = Node_Offsets[source].Header_Slots[s];
}

// Counts 0 to 2 fit in the two header bits and arrived with Transfer_Slots. The value 3 means the
// real count is kept per node outside the header, so it must be stored again under the target's
// id.
void Copy_Paren_Count(Node_Id target, Node_Id source) {
  if (Is_Subexpression(source) && Small_Paren_Count_Of(source) == 3)
    Store_Paren_Count(target, Paren_Count(source));
  COPY_CHECK(Paren_Count(target) == Paren_Count(source));
}

void Copy_Node_Contents(Node_Id source, Node_Id target) {
  COPY_CHECK(source != target);
  // The target keeps its own place in the tree: the transfer overwrites both In_List and Link with
  // the source's, so they are saved here and put back afterwards.
  bool in_list = In_List_Of(target);
  Union_Id link = Link_Of(target);
  Node_Watch_Report(source);
  Node_Watch_Report(target);
  int32_t count = Non_Header_Slot_Count(source);
  if (Non_Header_Slot_Count(target) < count) {
    // The old area is zeroed while the target's header still gives its old kind; the header is
    // cleared only after that.
    Zero_Non_Header_Slots(target);
    Clear_Header(target);
    Node_Offsets[target].Slots_Base = New_Slot_Area(count);
  }
  Transfer_Slots(source, target);
  Set_List_Membership(target, in_list, link);
  Copy_Paren_Count(target, source);
}

// Shallow copy: fields still name the source's children, whose parent links are not changed. Empty
// and Error_Node are returned as themselves.
Node_Id Duplicate_Node(Node_Id source) {
  if (source == Empty || source == Error_Node) return source;
  Node_Offsets.Add_Slot();
  Node_Id n = Node_Offsets.Last_Index();
  Node_Offsets[n] = Node_Header_Entry{{0, 0, 0}, New_Slot_Area(Non_Header_Slot_Count(source))};
  // Orig_Nodes grows in step with Node_Offsets, so that entry n belongs to node n; a new node
  // starts as its own original.
  Orig_Nodes.Add_Item(n);
  Transfer_Slots(source, n);
  Set_Check_Actuals(n, false);
  Copy_Paren_Count(n, source);
  Nlists::Allocate_List_Links(n);
  Call_Node_Report_Hook(n, source);
  // The transfer brought along the source's In_List and Link. The copy belongs to no list and has
  // no parent until the caller attaches it.
  Set_List_Membership(n, false, Empty);
  Set_Rewrite_Ins(n, false);
  if (Is_Subexpression(source)) Set_Is_Overloaded(n, false);
  if (Is_Entity_Node(n)) {
    Einfo::Entities::Set_Is_Checked_Ghost_Entity(n, false);
    Einfo::Entities::Set_Is_Ignored_Ghost_Entity(n, false);
  }
  Note_Ghost_Node(n);
  Node_Watch_Report(n);
  return n;
}

// The copy takes over the source's place: children that linked to the source now link to the copy,
// although the source's fields still name them. The copy also gets the source's parent and, if the
// source was rewritten, its original node.
Node_Id Duplicate_Keeping_Parent(Node_Id source) {
  if (source == Empty) return Empty;
  Node_Id n = Duplicate_Node(source);
  Reparent_Children(source, n);
  Set_Parent_Of(n, Parent_Of(source));
  if (Original_Of(source) != source) Set_Original_Of(n, Original_Of(source));
  Node_Kind_Type k = Nkind(source);
  if ((k == N_FUNCTION_CALL || k == N_PROCEDURE_CALL_STATEMENT) && Reparent_Call_Actuals) {
    List_Id actuals = Parameter_Associations(source);
    if (actuals != No_Node_List) {
      Nlists::Set_Parent_Of_List(actuals, n);
      Set_Parameter_Associations(n, actuals);
    }
  }
  return n;
}

// Walks the fields of fix and moves to fix those children and lists whose parent is still ref.
// Both nodes must have the same kind, as one field list serves both. Children with another parent
// are merely referenced, not owned, and are left alone.
void Reparent_Children(Node_Id ref, Node_Id fix) {
  COPY_CHECK(Nkind(ref) == Nkind(fix));
  const Field_Sequence& seq = Node_Field_Lists[Nkind(fix)];
  for (int32_t i = 1; i <= seq.Last; ++i) {
    Tree_Field f = seq(i);
    Field_Kind kind = Field_Descriptors[f].Kind;
    if (kind != Node_Id_Field && kind != List_Id_Field) continue;
    int32_t v = static_cast<int32_t>(Read_Tree_Field(fix, f));
    if (Is_Node_Value(v)) {
      // For a list member, Link does not give the parent directly, so In_List is tested before
      // Link is compared with ref.
      if (v != Empty && Node_Exists(v) && !In_List_Of(v) && Link_Of(v) == ref)
        Set_Parent_Of(v, fix);
    } else if (v >= Error_Node_List && v <= -1) {
      if (Nlists::Parent_Of_List(v) == ref) Nlists::Set_Parent_Of_List(v, fix);
    }
  }
}

// Also accepts a child shared by a declaration of several names. For "A, B, C : T" there are three
// chained declarations and T is linked to the last one, so asking about A's declaration walks from
// A to C and compares with C.
bool Is_Direct_Child(Node_Id parent, Node_Id child) {
  COPY_CHECK(child != Empty);
  if (Parent_Of(child) == parent) return true;
  switch (Nkind(parent)) {
    case N_COMPONENT_DECLARATION:
    case N_FORMAL_OBJECT_DECLARATION:
    case N_OBJECT_DECLARATION:
    case N_EXCEPTION_DECLARATION:
    case N_USE_PACKAGE_CLAUSE:
    case N_DISCRIMINANT_SPECIFICATION:
    case N_NUMBER_DECLARATION:
    case N_PARAMETER_SPECIFICATION:
    case N_USE_TYPE_CLAUSE:
      break;
    default:
      return false;
  }
  if (!More_Ids(parent)) return false;
  Node_Id p = parent;
  while (p != Empty && More_Ids(p)) p = Nlists::Next_In_List(p);
  COPY_CHECK(p != Empty && Prev_Ids(p));
  return Parent_Of(child) == p;
}

// The deep copy, walked with an explicit stack in the order of a recursive
// descent: the fields of a node in field-list order, list members in order.
Node_Id Duplicate_Subtree(Node_Id source) {
  // Takes the place of a recursive call. Index says which field comes next; while In_List is set,
  // that field is a list and Member is the next source member to copy.
  struct Frame {
    Node_Id Source, New;
    int32_t Index;        // position in the field list of the kind
    List_Id Source_List;  // while copying the members of a list field
    List_Id New_List;
    Node_Id Member;
    bool In_List;
  };
  std::vector<Frame> stack;
  // Starts the copy of V: returns true with the copy in `copy` when it is
  // made at once, false when a frame was pushed.
  auto begin = [&](Node_Id v, Node_Id& copy) {
    // A value beyond the last node (never a node of this tree) is kept as
    // it is rather than read.
    if (v == Empty || v == Error_Node || !Node_Exists(v)) {
      copy = v;
      return true;
    }
    if (Is_Entity_Node(v)) {
      // Entities are not descended into: the copy is a fresh entity with only the kind, location
      // and Chars of the old one.
      copy = Create_Entity(Nkind(v), Sloc(v));
      Set_Chars(copy, Chars(v));
      return true;
    }
    Node_Id n = Duplicate_Node(v);
    if (Nkind(n) != Nkind(v))
      Types::Raise(Types::Assert_Failure, "sinfo-utils:294 instantiated at atree:1456");
    stack.push_back(Frame{v, n, 1, No_Node_List, No_Node_List, Empty, false});
    return false;
  };
  // Stores a finished copy in the frame that asked for it and advances that frame, by one list
  // member or by one field. It looks the frame up by position because a push may have moved the
  // vector's storage.
  auto deliver = [&](size_t at, Node_Id copy) {
    Frame& f = stack[at];
    if (f.In_List) {
      Nlists::Append_To_List(copy, f.New_List);
      f.Member = Nlists::Next_In_List(f.Member);
      return;
    }
    Tree_Field field = Node_Field_Lists[Nkind(f.New)](f.Index);
    Node_Id v = static_cast<Node_Id>(Read_Tree_Field(f.Source, field));
    // Must precede the recording of further fields only in that it reads the source, which stays
    // unchanged; the copy is linked to the new node only where the source was the real parent, not
    // where it merely referred to v.
    if (v != Empty && Is_Direct_Child(f.Source, v)) Set_Parent_Of(copy, f.New);
    Write_Tree_Field(f.New, field, static_cast<uint32_t>(copy));
    ++f.Index;
  };
  Node_Id result;
  if (begin(source, result)) return result;
  for (;;) {
    size_t at = stack.size() - 1;
    // This reference is dead once begin returns false, since the push may reallocate the stack.
    // The code below then goes straight to the next round.
    Frame& f = stack[at];
    const Field_Sequence& seq = Node_Field_Lists[Nkind(f.New)];
    Node_Id copy;
    if (f.In_List) {
      // List finished: the new list is stored, and it gets the new node as parent only if the old
      // list had the source as parent.
      if (f.Member == Empty) {
        if (Nlists::Parent_Of_List(f.Source_List) == f.Source)
          Nlists::Set_Parent_Of_List(f.New_List, f.New);
        Write_Tree_Field(f.New, seq(f.Index), static_cast<uint32_t>(f.New_List));
        f.In_List = false;
        ++f.Index;
      } else if (begin(f.Member, copy)) {
        deliver(at, copy);
      }
      continue;
    }
    if (f.Index <= seq.Last) {
      Tree_Field field = seq(f.Index);
      Field_Kind kind = Field_Descriptors[field].Kind;
      // Skipped fields keep the value Duplicate_Node gave them. Following Link would climb to the
      // parent and leave the subtree.
      if (field == F_Link || !Sinfo::Utils::Is_Id_Or_Number_Field_Kind(kind)) {
        ++f.Index;
        continue;
      }
      if (Field_Descriptors[field].Type_Only != No_Type_Only)
        Types::Raise(Types::Assert_Failure, "sinfo-utils:305 instantiated at atree:1456");
      int32_t v = static_cast<int32_t>(Read_Tree_Field(f.Source, field));
      // Zero counts as a node value, so an absent list (No_Node_List) also passes here, and begin
      // returns it unchanged as Empty. Real lists are the negative values down to Error_Node_List.
      if (Is_Node_Value(v)) {
        if (begin(v, copy)) deliver(at, copy);
      } else if (v >= Error_Node_List && v <= -1) {
        f.Source_List = v;
        f.New_List = Nlists::Create_Node_List();
        f.Member = Nlists::First_Of_List(v);
        f.In_List = true;
      } else {
        Write_Tree_Field(f.New, field, static_cast<uint32_t>(v));
        ++f.Index;
      }
      continue;
    }
    // The node is complete.
    Node_Id n = f.New;
    Node_Kind_Type k = Nkind(n);
    // The copy has to be analyzed afresh, so the entity, the Etype and the Analyzed flag are
    // removed.
    if ((k >= N_EXPANDED_NAME && k <= N_ATTRIBUTE_REFERENCE) || k == N_FREEZE_ENTITY)
      Set_Entity_Or_Associated_Node(n, Empty);
    if (k >= N_ERROR && k <= N_SUBTYPE_INDICATION) Write_Tree_Field(n, F_Etype, 0);
    Set_Analyzed(n, false);
    if (k == N_EXPANDED_NAME) {
      // Every field the selected component lacks is reset before the change.
      const Field_Sequence& old = Node_Field_Lists[N_EXPANDED_NAME];
      // Otherwise Check_Dropped_Fields would raise Program_Error for a nonzero field that is about
      // to vanish.
      for (int32_t i = 1; i <= old.Last; ++i) {
        if (!Node_Kind_Has_Field(N_SELECTED_COMPONENT, old(i))) Reset_Field_To_Zero(n, old(i));
      }
      Change_Node_Kind(n, N_SELECTED_COMPONENT);
    }
    stack.pop_back();
    if (stack.empty()) return n;
    deliver(stack.size() - 1, n);
  }
}

// The result is always a new list, even for No_Node_List, which yields an empty one.
List_Id Duplicate_List_Subtrees(List_Id l) {
  List_Id copy = Nlists::Create_Node_List();
  if (l == No_Node_List) return copy;
  for (Node_Id m = Nlists::First_Of_List(l); m != Empty; m = Nlists::Next_In_List(m)) {
    Nlists::Append_To_List(Duplicate_Subtree(m), copy);
  }
  return copy;
}

// Moves new_node's contents into old_node's id, so existing references to old_node see the
// replacement. No original is kept, and new_node is unusable afterwards. Both must be
// non-entities, and new_node must not be in a list.
void Replace_Node(Node_Id old_node, Node_Id new_node) {
  bool posted = Error_Posted(old_node), cfs = Comes_From_Source(old_node);
  Node_Watch_Report(old_node);
  Node_Watch_Report(new_node);
  COPY_CHECK(!In_List_Of(new_node) && old_node != new_node && !Is_Entity_Node(old_node) &&
             !Is_Entity_Node(new_node));
  Copy_Node_Contents(new_node, old_node);
  Set_Error_Posted(old_node, posted);
  Set_Comes_From_Source(old_node, cfs);
  // Must come before new_node's header is cleared, since Reparent_Children checks that both nodes
  // have the same kind.
  Reparent_Children(new_node, old_node);
  Zero_Non_Header_Slots(new_node);
  Clear_Header(new_node);
  Node_Offsets[new_node].Slots_Base = Dead_Slots_Base;
  Set_Original_Of(old_node, old_node);
  Call_Node_Report_Hook(old_node, new_node);
}

// Like Replace_Node, but the former contents are saved as the original node and new_node is not
// destroyed. Comes_From_Source is taken from new_node here, while the paren count and
// Must_Not_Freeze of old_node are kept if the result is a subexpression.
void Rewrite_Node(Node_Id old_node, Node_Id new_node) {
  bool actuals = Check_Actuals(old_node), ghost = Is_Ignored_Ghost_Node(old_node),
       posted = Error_Posted(old_node);
  bool subexpression = Is_Subexpression(old_node);
  bool must_not_freeze = subexpression && Must_Not_Freeze(old_node);
  int32_t parens = subexpression ? Paren_Count(old_node) : 0;
  Node_Watch_Report(old_node);
  Node_Watch_Report(new_node);
  COPY_CHECK(!In_List_Of(new_node) && !Is_Entity_Node(old_node) && !Is_Entity_Node(new_node));
  // Only the first rewrite saves a copy. If X is rewritten to Y and then to Z, Original_Of still
  // yields X.
  if (Original_Of(old_node) == old_node) {
    Node_Id saved = Duplicate_Node(old_node);
    Set_Original_Of(saved, saved);
    Set_Original_Of(old_node, saved);
  }
  Copy_Node_Contents(new_node, old_node);
  Set_Error_Posted(old_node, posted);
  Set_Check_Actuals(old_node, actuals);
  Set_Is_Ignored_Ghost_Node(old_node, ghost);
  if (Is_Subexpression(new_node)) {
    Store_Paren_Count(old_node, parens);
    Set_Must_Not_Freeze(old_node, must_not_freeze);
  }
  Reparent_Children(new_node, old_node);
  Call_Node_Report_Hook(old_node, new_node);
  Call_Rewrite_Hook(old_node, new_node);
}

// Exchanges the contents of two entities by swapping their header entries, which carry the slot
// bases, so no slots are copied.
void Swap_Entities(Entity_Id e1, Entity_Id e2) {
  COPY_CHECK(Is_Entity_Node(e1) && Is_Entity_Node(e2) && !In_List_Of(e1) && !In_List_Of(e2));
  Node_Header_Entry saved = Node_Offsets[e1];
  Node_Offsets[e1] = Node_Offsets[e2];
  Node_Offsets[e2] = saved;
  // Link moved with the contents, so the parents are read after the swap. If entity 10 had parent
  // 50 and entity 11 had parent 60, Parent_Of(10) is now 60, and node 60 is made to name 10. If
  // either parent is Empty, neither declaration is updated.
  Node_Id p1 = Parent_Of(e1), p2 = Parent_Of(e2);
  if (p1 != Empty && p2 != Empty) {
    Write_Tree_Field(p1, F_Defining_Identifier, static_cast<uint32_t>(e1));
    Write_Tree_Field(p2, F_Defining_Identifier, static_cast<uint32_t>(e2));
  }
  Node_Watch_Report(e1);
  Node_Watch_Report(e2);
}

void Clear_Slot_Range(int32_t first, int32_t last) {
  for (int32_t i = first; i <= last; ++i) Slots[i] = 0;
}

void Clear_Header(Node_Id n) {
  for (uint32_t& word : Node_Offsets[n].Header_Slots) word = 0;
}

void Clear_Node(Node_Id n) {
  Zero_Non_Header_Slots(n);
  Clear_Header(n);
}

}  // namespace Atree
