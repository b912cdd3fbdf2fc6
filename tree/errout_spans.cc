#include "tree/errout_spans.h"

#include <vector>

#include "source/sinput.h"
#include "source/stringt.h"
#include "tree/atree.h"
#include "tree/lib.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_tables.h"

namespace Errout {

using namespace Sinfo::Nodes;
using Atree::Empty;
using Types::Source_Index;

// ---- Traversal ----

namespace {

// A node whose children are being walked: the next entry of its kind's
// child row, and the next member of the list child being walked (Empty
// when none).
struct Walk_Frame {
  Node_Id Parent;
  int32_t Next_Child;
  Node_Id Next_Member;
};

}  // namespace

Traverse_Result Traverse_Syntactic_Tree(Node_Id n, Visit_Function visit, void* context) {
  std::vector<Walk_Frame> frames;
  // Visits one node and, unless the visit says otherwise, schedules its
  // children.  False when the walk is abandoned.
  auto enter = [&](Node_Id node) {
    Traverse_Result result = visit(node, context);
    if (result == Traverse_Result::Abandon) return false;
    if (result == Traverse_Result::Skip) return true;
    Node_Id parent = result == Traverse_Result::Descend_Original ? Atree::Original_Of(node) : node;
    frames.push_back({parent, 0, Empty});
    return true;
  };

  if (!enter(n)) return Traverse_Result::Abandon;
  while (!frames.empty()) {
    Walk_Frame& frame = frames.back();
    if (frame.Next_Member != Empty) {
      Node_Id member = frame.Next_Member;
      frame.Next_Member = Nlists::Next_In_List(member);
      if (!enter(member)) return Traverse_Result::Abandon;
      continue;
    }
    uint32_t kind = Atree::Nkind_Of(frame.Parent);
    const int32_t* row =
        kind < static_cast<uint32_t>(Node_Kind_Count) ? Syntactic_Child_Slots[kind] : nullptr;
    if (row == nullptr || frame.Next_Child >= 7 || row[frame.Next_Child] == -1) {
      frames.pop_back();
      continue;
    }
    int32_t value = static_cast<int32_t>(Atree::Slot_Value(frame.Parent, row[frame.Next_Child]));
    ++frame.Next_Child;
    if (value == Empty) continue;
    if (Atree::Is_Node_Value(value)) {
      if (!enter(value)) return Traverse_Result::Abandon;
    } else if (Atree::Is_List_Value(value)) {
      frame.Next_Member = Nlists::First_Of_List(value);
    } else {
      Types::Raise(Types::Program_Error, "atree:2644");
    }
  }
  return Traverse_Result::Descend;
}

// ---- First and last nodes ----

namespace {

// The kinds whose subtree is searched: the other kinds stand for their text
// by their own location.
bool Subtree_Is_Searched(Node_Kind_Type kind) {
  if (kind == N_ATTRIBUTE_DEFINITION_CLAUSE) return true;
  if (kind >= N_EXPANDED_NAME && kind <= N_GENERIC_PROCEDURE_RENAMING_DECLARATION) return true;
  switch (kind) {
    case N_ASSIGNMENT_STATEMENT:
    case N_RAISE_STATEMENT:
    case N_SIMPLE_RETURN_STATEMENT:
    case N_EXIT_STATEMENT:
    case N_PRAGMA:
    case N_USE_TYPE_CLAUSE:
    case N_WITH_CLAUSE:
      return true;
    default:
      return false;
  }
}

struct Search_State {
  Source_Index Source;
  Node_Id First, Last;
  Source_Ptr Earliest, Latest;
};

}  // namespace

std::pair<Node_Id, Node_Id> First_And_Last_Nodes_Of(Node_Id n) {
  Node_Id original = Atree::Original_Of(n);
  Source_Ptr location = Atree::Sloc_Of(original);
  Search_State state{Lib::Source_Of_Location(location), original, original, location, location};
  if (Subtree_Is_Searched(Nkind(original))) {
    Traverse_Syntactic_Tree(original, [&state](Node_Id v) {
      if (Nkind(v) == N_PARAMETER_ASSOCIATION && Is_Accessibility_Actual(v))
        return Traverse_Result::Skip;
      Node_Id w = Atree::Original_Of(v);
      Source_Ptr x = Atree::Sloc_Of(w);
      bool usable = x != Sinput::Standard_Package_Location && x != Sinput::Unknown_Location &&
                    Lib::Source_Of_Location(x) == state.Source;
      if (usable && x < state.Earliest) {
        state.First = w;
        state.Earliest = x;
      }
      if (usable && x > state.Latest) {
        state.Last = w;
        state.Latest = x;
      }
      return Traverse_Result::Descend_Original;
    });
  }
  return {state.First, state.Last};
}

Node_Id First_Node_Of(Node_Id n) { return First_And_Last_Nodes_Of(n).first; }
Node_Id Last_Node_Of(Node_Id n) { return First_And_Last_Nodes_Of(n).second; }

// ---- Start and end locations ----

namespace {

// The text of the source that holds N's location, with its bounds; no
// text (First > Last) when that location lies in no loaded source.
struct Text_Window {
  Sinput::Source_Buffer Text = Sinput::No_Text;
  Source_Ptr First = 0, Last = -1;

  bool Holds(Source_Ptr p) const { return p >= First && p <= Last; }
  unsigned char At(Source_Ptr p) const { return Sinput::Char_At(Text, p); }
};

Text_Window Window_Of(Node_Id n) {
  Text_Window window;
  Source_Index source = Lib::Source_Of_Location(Atree::Sloc_Of(n));
  if (source == 0) return window;
  window.Text = Sinput::Text_Of(source);
  if (window.Text.Chars == nullptr) return window;
  window.First = window.Text.First;
  window.Last = window.Text.Last;
  return window;
}

bool Is_Subexpression(Node_Id n) {
  Node_Kind_Type kind = Nkind(n);
  return kind >= N_EXPANDED_NAME && kind <= N_UNCHECKED_TYPE_CONVERSION;
}

// F is the operand of a qualified expression: the parentheses are the
// qualified expression's own.
bool Is_Qualified_Operand(Node_Id f) {
  Node_Id parent = Atree::Parent_Of(f);
  return parent != Empty && Nkind(parent) == N_QUALIFIED_EXPRESSION && Expression(parent) == f;
}

bool Is_Blank_Or_Control(unsigned char c) { return c <= ' '; }
bool Is_Digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool Is_Letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Is_Hex_Digit(unsigned char c) {
  return Is_Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Moves S forward while the next character, inside the text, passes TEST.
template <typename Test>
void Advance_While(const Text_Window& w, Source_Ptr& s, Test test) {
  while (s < w.Last && test(w.At(s + 1))) ++s;
}

// S at the first character of a numeric literal: moves it to the last one.
void Skip_Numeric_Literal(const Text_Window& w, Source_Ptr& s, bool real) {
  auto digit = [real](unsigned char c) { return Is_Digit(c) || c == '_' || (real && c == '.'); };
  auto extended = [real](unsigned char c) {
    return Is_Hex_Digit(c) || c == '_' || (real && c == '.');
  };
  Advance_While(w, s, digit);
  if (s < w.Last && w.At(s + 1) == '#') {
    ++s;
    Advance_While(w, s, extended);
    if (s < w.Last && w.At(s + 1) == '#') ++s;
  }
  if (s < w.Last && (w.At(s + 1) == 'e' || w.At(s + 1) == 'E')) {
    ++s;
    if (s < w.Last && (w.At(s + 1) == '+' || w.At(s + 1) == '-')) ++s;
    Advance_While(w, s, [](unsigned char c) { return Is_Digit(c) || c == '_'; });
  }
}

}  // namespace

Source_Ptr Node_Start_Location(Node_Id n) {
  Text_Window w = Window_Of(n);
  Node_Id f = First_Node_Of(n);
  Source_Ptr s = Atree::Sloc_Of(f);
  if (!w.Holds(s)) return s;
  for (;;) {
    if (f == n && Is_Qualified_Operand(f)) return s;
    for (int32_t paren = Atree::Paren_Count(f); paren > 0; --paren) {
      // At most 12 characters back, never before the text.
      for (int32_t k = 1; k <= 12 && s > w.First; ++k) {
        unsigned char before = w.At(s - 1);
        if (before == '(') {
          --s;
          break;
        }
        if (!Is_Blank_Or_Control(before)) break;
        --s;
      }
    }
    if (f == n) break;
    f = Atree::Parent_Of(f);
    if (f == Empty || !Is_Subexpression(f)) break;
  }
  return s;
}

Source_Ptr Node_End_Location(Node_Id n) {
  Text_Window w = Window_Of(n);
  Node_Id f = Last_Node_Of(n);
  Source_Ptr s = Atree::Sloc_Of(f);
  if (!w.Holds(s)) return s;

  switch (Nkind(f)) {
    case N_CHARACTER_LITERAL:
      return s + 2;
    case N_STRING_LITERAL:
      return s + 1 + Stringt::String_Length_Of(Strval(f));
    case N_INTEGER_LITERAL:
      Skip_Numeric_Literal(w, s, false);
      break;
    case N_REAL_LITERAL:
      Skip_Numeric_Literal(w, s, true);
      break;
    default:
      Advance_While(w, s, [](unsigned char c) { return Is_Letter(c) || Is_Digit(c) || c == '_'; });
      break;
  }

  for (;;) {
    if (f == n && Is_Qualified_Operand(f)) break;
    for (int32_t paren = Atree::Paren_Count(f); paren > 0; --paren) {
      // At most 12 characters ahead, never past the text.
      for (int32_t k = 1; k <= 12 && s < w.Last; ++k) {
        unsigned char next = w.At(s + 1);
        if (next == ')') {
          ++s;
          break;
        }
        if (!Is_Blank_Or_Control(next)) break;
        ++s;
      }
    }
    if (f == n) break;
    f = Atree::Parent_Of(f);
    if (f == Empty || !Is_Subexpression(f)) break;
  }

  while (s > w.First && s <= w.Last && w.At(s) == ' ') --s;
  return s;
}

}  // namespace Errout
