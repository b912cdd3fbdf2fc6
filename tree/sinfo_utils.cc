#include "tree/sinfo_utils.h"

#include <string>

#include "core/debug.h"
#include "core/output.h"
#include "source/sinput.h"
#include "source/uintp.h"
#include "tree/atree.h"

namespace Sinfo::Utils {

using namespace Sinfo::Nodes;

Node_Id Watched_Node = -1;

namespace {

struct Pragma_Mapping {
  Name_Id Mapped_Name;
  Name_Id Replacement_Name;
};
// Entries occupy indexes 1 to Mapping_Count; index 0 is unused, hence the extra element.
Pragma_Mapping Mappings[Pragma_Mapping_Limit + 1];
int32_t Mapping_Count = 0;

[[noreturn]] void Fail_Check(int line) {
  Types::Raise(Types::Assert_Failure, "sinfo-utils:" + std::to_string(line));
}

}  // namespace

// Resetting the count is enough, since lookups never read past it.
void Initialize() { Mapping_Count = 0; }

bool Holds_Entity_Reference(Node_Id n) {
  if (!Atree::Is_Node_Value(n)) return false;
  uint8_t k = Atree::Nkind_Of(n);
  return k == N_ATTRIBUTE_DEFINITION_CLAUSE ||
         (k >= Entity_Bearing_Kinds_First && k <= Entity_Bearing_Kinds_Last) ||
         k == N_ASPECT_SPECIFICATION || k == N_FREEZE_ENTITY || k == N_FREEZE_GENERIC_ENTITY;
}

bool Holds_Associated_Node(Node_Id n) {
  if (!Atree::Is_Node_Value(n)) return false;
  uint8_t k = Atree::Nkind_Of(n);
  return (k >= Entity_Bearing_Kinds_First && k <= Entity_Bearing_Kinds_Last) || k == N_AGGREGATE ||
         k == N_EXTENSION_AGGREGATE || k == N_SELECTED_COMPONENT || k == N_USE_PACKAGE_CLAUSE;
}

void Copy_Parent(Node_Id to, Node_Id from) {
  if (to == Atree::Empty) return;
  if (from != Atree::Empty) {
    Atree::Set_Parent_Of(to, Atree::Parent_Of(from));
  } else if (Atree::Parent_Of(to) != Atree::Empty) {
    // With no source node there is no parent to copy, so a target that already has one is refused
    // rather than detached.
    Fail_Check(150);
  }
}

Node_Kind_Type Parent_Kind_Of(Node_Id n) {
  if (n == Atree::Empty) return N_EMPTY;
  return Nkind(Atree::Parent_Of(n));
}

Source_Ptr End_Location_Of(Node_Id n) {
  // The end is stored as a distance from Sloc: with Sloc 100 and span 25 the result is 125, and
  // Set_End_Location turns 125 back into 25.
  Types::Uint span = End_Span(n);
  return Sloc(n) + Uintp::Int_Of_Uint(span);
}

void Set_End_Location(Node_Id n, Source_Ptr location) {
  Set_End_Span(n, Uintp::Uint_Of_Int(location - Sloc(n)));
}

Node_Id Unwrap_Argument_Association(Node_Id n) {
  return Nkind(n) == N_PRAGMA_ARGUMENT_ASSOCIATION ? Expression(n) : n;
}

Name_Id Pragma_Identifier_Name(Node_Id n) { return Chars(Pragma_Identifier(n)); }

void Add_Pragma_Name_Mapping(Name_Id name, Name_Id replacement) {
  // Testing before the increment leaves the table intact when the 101st mapping raises.
  if (Mapping_Count == Pragma_Mapping_Limit)
    Types::Raise(Too_Many_Pragma_Mappings, "sinfo-utils:339");
  ++Mapping_Count;
  Mappings[Mapping_Count] = Pragma_Mapping{name, replacement};
}

Name_Id Effective_Pragma_Name(Node_Id n) {
  Name_Id p = Pragma_Identifier_Name(n);
  for (int32_t i = 1; i <= Mapping_Count; ++i) {
    // The first match wins, so a later mapping of the same name has no effect. Replacements are
    // not looked up again: with A to B and B to C, A yields B.
    if (Mappings[i].Mapped_Name == p) return Mappings[i].Replacement_Name;
  }
  return p;
}

uint32_t Checked_Slot_Value(Node_Id n, int32_t i) {
  if (!Atree::Node_Exists(n) || i < 0 || i >= Atree::Node_Slot_Count(n))
    Atree::Fail_Store_Check(__LINE__);
  return Atree::Slot_Word(n, i);
}

void Set_Checked_Slot_Value(Node_Id n, int32_t i, uint32_t v) {
  if (!Atree::Node_Exists(n) || i < 0 || i >= Atree::Node_Slot_Count(n))
    Atree::Fail_Store_Check(__LINE__);
  // Stores the raw word; unlike the child field setters, it leaves the child's parent link
  // unchanged.
  Atree::Slot_Word(n, i) = v;
}

void Write_Node_Line(std::string_view prefix, Node_Id n) {
  Output::Put_String(prefix);
  Output::Put_String(Atree::Is_Defining_Kind(Atree::Nkind_Of(n)) ? " entity" : " node");
  Output::Put_String(" Id = ");
  Output::Put_Int(n);
  Output::Put_String("  ");
  Sinput::Write_Source_Location(Atree::Sloc_Of(n));
  Output::Put_String("  ");
  Output::Put_String(Node_Kind_Image(Nkind(n)));
  Output::Put_Line_End();
}

void Write_Watched_Node_Line() {
  Output::Put_String("Watched node ");
  Output::Put_Int(Watched_Node);
  Output::Put_Line_End();
}

void Node_Watch_Report(Node_Id n) {
  // The watched node is reported even with the flag off, and gets a second line.
  if (Debug::Plain_Flag('n') || n == Watched_Node) {
    Write_Node_Line("Node", n);
    if (n == Watched_Node) Write_Watched_Node_Line();
  }
}

}  // namespace Sinfo::Utils
