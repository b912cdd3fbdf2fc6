#include "bind/order/bindo_elaborators.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "bind/order/bindo_augmentors.h"
#include "bind/order/bindo_builders.h"
#include "bind/order/bindo_diagnostics.h"
#include "bind/order/bindo_graphs.h"
#include "bind/order/bindo_phases.h"
#include "bind/order/bindo_units.h"
#include "bind/order/bindo_validators.h"
#include "bind/order/bindo_writers.h"
#include "core/debug.h"
#include "core/namet.h"
#include "core/output.h"

namespace Bindo {

namespace {

// A name to sort by: its first sixteen characters as two numbers that
// compare as the texts do (a shorter text padded with zeros); the texts
// themselves are compared only for the names that these do not tell apart.
struct Name_Sort_Key {
  uint64_t High;
  uint64_t Low;
  LGV_Id Vertex;
};

uint64_t Big_Endian_Word(std::string_view text, size_t from) {
  if (from + 8 <= text.size()) {
    uint64_t raw;
    std::memcpy(&raw, text.data() + from, 8);
    if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(raw);
    return raw;
  }
  uint64_t word = 0;
  for (size_t i = 0; i < 8; ++i) {
    unsigned char c = from + i < text.size() ? static_cast<unsigned char>(text[from + i]) : 0;
    word = word << 8 | c;
  }
  return word;
}

// Where the numbers differ, the first character that differs (or the end
// of the shorter text, padded by a zero that no character lies below) lies
// within them, so that they order the names as the texts do.
// (Vertex V stands for the unit UNITS[V - 1].)
struct Name_Sort_Less {
  const std::vector<U_Id>& Units;
  std::string_view Name_Of(LGV_Id v) const {
    return Namet::Name_View(ALI::Unit[Units[static_cast<size_t>(v) - 1]].Full_Unit_Name);
  }
  bool operator()(const Name_Sort_Key& a, const Name_Sort_Key& b) const {
    if (a.High != b.High) return a.High < b.High;
    if (a.Low != b.Low) return a.Low < b.Low;
    const int c = Name_Of(a.Vertex).compare(Name_Of(b.Vertex));
    // Two records of one unit (read from two library files of the same
    // source) keep the order of their vertices.
    return c != 0 ? c < 0 : a.Vertex < b.Vertex;
  }
};

// By vertex, the place of its unit's name among the names, from 1, every
// one distinct (Unit_Name_Less on the stored texts), for the vertices of
// the units UNITS in their order.  (Told before the graphs are built, the
// sort's room is taken again by them.)
std::vector<int32_t> Name_Ranks(const std::vector<U_Id>& units) {
  const int32_t n = static_cast<int32_t>(units.size());
  const Name_Sort_Less less{units};
  std::vector<Name_Sort_Key> by_name;
  by_name.reserve(static_cast<size_t>(n));
  for (LGV_Id v = 1; v <= n; ++v) {
    std::string_view text = less.Name_Of(v);
    by_name.push_back({Big_Endian_Word(text, 0), Big_Endian_Word(text, 8), v});
  }
  // A merge sort: the quick sort's pivots fare badly on the names of a
  // closure numbered in its order, and fall back on the heap sort.  (The
  // keys are all distinct, so the result is the same.)
  std::stable_sort(by_name.begin(), by_name.end(), less);
  std::vector<int32_t> name_rank(static_cast<size_t>(n) + 1, 0);
  for (size_t i = 0; i < by_name.size(); ++i)
    name_rank[static_cast<size_t>(by_name[i].Vertex)] = static_cast<int32_t>(i) + 1;
  return name_rank;
}

// The elaboration of one library graph.
//
// The four vertex sets keep their membership in one byte of flags per
// vertex.  The best member is not looked for by going through a set: each
// set keeps a heap of the keys of its candidates, a key giving the order of
// the comparators, so that the best is on top.  The key of an elaborable
// vertex never changes (its unit's kind, then its name); that of a weakly
// elaborable one (its weak pending count, then its name) is brought up to
// date whenever a count, a mark or the component it depends on changes, and
// pushed again.  Keys of members that left, or that no longer hold, are
// dropped when they come to the top.
// Under "-d_T", and on the plain path (Debug::Plain_Path), the members are
// gone through one by one instead, which gives the same choices (and under
// "-d_T" the trace of every candidate).
class Elaborator {
 public:
  // NAME_RANK: by vertex, the place of its name (Name_Ranks).
  Elaborator(Library_Graph& graph, Elaboration_Order& order, const std::vector<int32_t>& name_rank);
  // True when every vertex was placed.
  bool Elaborate();

 private:
  struct Vertex_Set {
    uint8_t Bit;
    bool Waiting;                 // keyed by the weak key of its candidates
    std::vector<LGV_Id> Members;  // in insertion order; deleted ones stay
    int32_t Size = 0;
    std::vector<int64_t> Candidates;  // a heap, least key on top
  };

  bool Member(const Vertex_Set& set, LGV_Id v) const {
    return (Bits[static_cast<size_t>(v)] & set.Bit) != 0;
  }
  bool Insert(Vertex_Set& set, LGV_Id v);
  void Delete(Vertex_Set& set, LGV_Id v);
  void Clear(Vertex_Set& set);
  LGV_Id Vertex_Of_Key(int64_t key) const {
    return Vertex_Of_Rank[static_cast<size_t>(key & 0xFFFFFFFF)];
  }
  int64_t Weak_Key_Now(LGV_Id v) const;
  static void Push(Vertex_Set& set, int64_t key) {
    set.Candidates.push_back(key);
    std::push_heap(set.Candidates.begin(), set.Candidates.end(), std::greater<int64_t>());
  }
  LGV_Id Top(Vertex_Set& set, bool weak);
  LGV_Id Partner(LGV_Id v) const { return Partners[static_cast<size_t>(v)]; }
  Comp_Id Component(LGV_Id v) const { return Comp[static_cast<size_t>(v)]; }
  bool In_Order(LGV_Id v) const { return Placed[static_cast<size_t>(v)] != 0; }
  Library_Graph::Pending_Counts Pending(LGV_Id v) const;
  void Refresh(LGV_Id v) {
    // A vertex of the static model never has a weak key.
    if (v != 0 && Dynamic[static_cast<size_t>(v)]) Refresh_Weak_Key(v);
  }
  void Refresh_Weak_Key(LGV_Id v);

  bool Can_Elaborate_Vertex(LGV_Id v) const;
  bool Can_Weakly_Elaborate_Vertex(LGV_Id v) const;
  LGV_Id Choose_Best_Elaborable_Vertex(Vertex_Set& set, int32_t indent);
  LGV_Id Choose_Best_Weakly_Elaborable_Vertex(Vertex_Set& set, int32_t indent);
  LGV_Id Choose_Best_Vertex(const Vertex_Set& set, bool weak, std::string_view first_text,
                            std::string_view better_text, int32_t indent);

  void Partition_Graph_Vertices();
  void Order_Component_Vertices(Comp_Id comp);
  void Put_Vertex_In_Order(LGV_Id v, int32_t indent);
  // P's edge, given by its successor word.
  void Release_Successor(LGV_Id p, uint32_t word, int32_t indent);
  void Move_To_Elaborable_Set(LGV_Id v, Vertex_Set& target, std::string_view text, int32_t indent);

  void Trace_Step_Number() const;
  void Trace_Vertex_Step(std::string_view text, LGV_Id v, int32_t indent) const;
  void Trace_Vertex_Set(std::string_view set_text, const Vertex_Set& set,
                        std::string_view member_text, int32_t indent) const;
  void Trace_Component_Step(std::string_view text, Comp_Id comp) const;

  Library_Graph& G;
  Elaboration_Order& Order;
  const bool Tracing;
  const bool Look_Through;  // the best member found by going through a set
  int32_t Step = 0;
  std::vector<uint8_t> Bits;
  std::vector<int64_t> Elab_Key;  // by vertex
  std::vector<int64_t> Weak_Key;  // by vertex; -1 when not weakly elaborable
  std::vector<int32_t> Rank;      // by vertex: its place among the names
  std::vector<LGV_Id> Vertex_Of_Rank;
  std::vector<LGV_Id> Partners;    // by vertex: its bound partner or 0
  std::vector<uint8_t> Pair_Spec;  // by vertex: the spec of its pair
  std::vector<uint8_t> Dynamic;    // by vertex: whether it uses the dynamic model
  // By vertex, beside the graph's own: its component, and whether it is in
  // the order (the elaborator alone places vertices).
  std::vector<Comp_Id> Comp;
  std::vector<uint8_t> Placed;
  Vertex_Set Global_Elaborable{1, false, {}, 0, {}};
  Vertex_Set Global_Waiting{2, true, {}, 0, {}};
  Vertex_Set Component_Elaborable{4, false, {}, 0, {}};
  Vertex_Set Component_Waiting{8, true, {}, 0, {}};
};

Elaborator::Elaborator(Library_Graph& graph, Elaboration_Order& order,
                       const std::vector<int32_t>& name_rank)
    : G(graph),
      Order(order),
      Tracing(Debug::Underscore_Flag('T')),
      Look_Through(Tracing || Debug::Plain_Path()) {
  const int32_t n = G.Vertex_Count();
  Types::Internal_Check(name_rank.size() == static_cast<size_t>(n) + 1,
                        "bindo_elaborators.cc: names ranked for other vertices");
  Bits.assign(static_cast<size_t>(n) + 1, 0);
  // The body of an Elaborate_Body pair takes the place right after its spec
  // (no name lies between the names of the two parts of a unit), so that
  // the spec of the pair always comes first.
  Rank.assign(static_cast<size_t>(n) + 1, 0);
  Vertex_Of_Rank.assign(2 * static_cast<size_t>(n) + 2, 0);
  Elab_Key.assign(static_cast<size_t>(n) + 1, 0);
  Weak_Key.assign(static_cast<size_t>(n) + 1, -1);
  Partners.assign(static_cast<size_t>(n) + 1, 0);
  Pair_Spec.assign(static_cast<size_t>(n) + 1, 0);
  Dynamic.assign(static_cast<size_t>(n) + 1, 0);
  Comp.assign(static_cast<size_t>(n) + 1, 0);
  Placed.assign(static_cast<size_t>(n) + 1, 0);
  for (LGV_Id v = 1; v <= n; ++v) {
    // (The vertices were made for the collected units in their order.)
    Types::Internal_Check(G.Unit(v) == Units_To_Elaborate()[static_cast<size_t>(v) - 1],
                          "bindo_elaborators.cc: a vertex of another unit");
    Comp[static_cast<size_t>(v)] = G.Component(v);
    Placed[static_cast<size_t>(v)] = G.In_Elaboration_Order(v) ? 1 : 0;
    // (The bound partner of each vertex, told from the two tests once.)
    const bool pair_spec = G.Is_Elaborate_Body_Spec(v);
    const bool completes = !pair_spec && G.Completes_Elaborate_Body_Spec(v);
    Partners[static_cast<size_t>(v)] = pair_spec || completes ? G.Corresponding_Item(v) : 0;
    Pair_Spec[static_cast<size_t>(v)] = pair_spec ? 1 : 0;
    Dynamic[static_cast<size_t>(v)] = G.Uses_Dynamic_Model(v) ? 1 : 0;
    LGV_Id own = v;
    int32_t tie = 0;
    if (completes) {
      own = G.Corresponding_Item(v);
      tie = 1;
    }
    int32_t r = 2 * name_rank[static_cast<size_t>(own)] + tie;
    Rank[static_cast<size_t>(v)] = r;
    Vertex_Of_Rank[static_cast<size_t>(r)] = v;
    int64_t kind = (G.Is_Predefined_Vertex(own) ? 0 : 4) + (G.Is_Internal_Vertex(own) ? 0 : 2) +
                   (G.Is_Preelaborated_Vertex(own) ? 0 : 1);
    Elab_Key[static_cast<size_t>(v)] = (kind << 32) | r;
  }
}

bool Elaborator::Insert(Vertex_Set& set, LGV_Id v) {
  if (Member(set, v)) return false;
  Bits[static_cast<size_t>(v)] |= set.Bit;
  set.Members.push_back(v);
  ++set.Size;
  if (!set.Waiting) {
    Push(set, Elab_Key[static_cast<size_t>(v)]);
  } else if (Weak_Key[static_cast<size_t>(v)] >= 0) {
    Push(set, Weak_Key[static_cast<size_t>(v)]);
  }
  return true;
}

void Elaborator::Delete(Vertex_Set& set, LGV_Id v) {
  if (!Member(set, v)) return;
  Bits[static_cast<size_t>(v)] &= static_cast<uint8_t>(~set.Bit);
  --set.Size;
}

void Elaborator::Clear(Vertex_Set& set) {
  for (LGV_Id v : set.Members) Bits[static_cast<size_t>(v)] &= static_cast<uint8_t>(~set.Bit);
  set.Members.clear();
  set.Candidates.clear();
  set.Size = 0;
}

int64_t Elaborator::Weak_Key_Now(LGV_Id v) const {
  if (!Can_Weakly_Elaborate_Vertex(v)) return -1;
  return (static_cast<int64_t>(Pending(v).Weak) << 32) | Rank[static_cast<size_t>(v)];
}

void Elaborator::Refresh_Weak_Key(LGV_Id v) {
  int64_t now = Weak_Key_Now(v);
  int64_t& kept = Weak_Key[static_cast<size_t>(v)];
  if (now == kept) return;
  for (Vertex_Set* set : {&Global_Waiting, &Component_Waiting}) {
    if (!Member(*set, v)) continue;
    if (now >= 0) Push(*set, now);
  }
  kept = now;
}

// The candidate with the least key whose membership and key still hold.
// Keys that no longer hold are dropped; a member that fails the predicate
// (which the bookkeeping does not let happen) is passed over and kept.
LGV_Id Elaborator::Top(Vertex_Set& set, bool weak) {
  std::vector<int64_t>& heap = set.Candidates;
  std::vector<int64_t> passed;
  LGV_Id found = 0;
  while (!heap.empty()) {
    int64_t key = heap.front();
    LGV_Id v = Vertex_Of_Key(key);
    bool holds = Member(set, v) && (!weak || Weak_Key[static_cast<size_t>(v)] == key);
    if (holds && (weak ? Can_Weakly_Elaborate_Vertex(v) : Can_Elaborate_Vertex(v))) {
      found = v;
      break;
    }
    std::pop_heap(heap.begin(), heap.end(), std::greater<int64_t>());
    heap.pop_back();
    if (holds) passed.push_back(key);
  }
  for (int64_t key : passed) Push(set, key);
  return found;
}

inline Library_Graph::Pending_Counts Elaborator::Pending(LGV_Id v) const {
  const Library_Vertex_Record& r = G.Vertex(v);
  LGV_Id partner = Partner(v);
  if (partner == 0) return {r.Pending_Strong_Predecessors, r.Pending_Weak_Predecessors};
  const Library_Vertex_Record& p = G.Vertex(partner);
  LGV_Id spec = Pair_Spec[static_cast<size_t>(v)] != 0 ? v : partner;
  int32_t strong = r.Pending_Strong_Predecessors + p.Pending_Strong_Predecessors;
  if (!In_Order(spec)) --strong;
  return {strong, r.Pending_Weak_Predecessors + p.Pending_Weak_Predecessors};
}

inline bool Elaborator::Can_Elaborate_Vertex(LGV_Id v) const {
  if (In_Order(v)) return false;
  LGV_Id partner = Partner(v);
  if (partner != 0 && In_Order(partner)) return false;
  if (!G.Is_Free_Component(Component(v))) return false;
  Library_Graph::Pending_Counts p = Pending(v);
  return p.Strong == 0 && p.Weak == 0;
}

bool Elaborator::Can_Weakly_Elaborate_Vertex(LGV_Id v) const {
  if (!G.Uses_Dynamic_Model(v) || In_Order(v)) return false;
  LGV_Id partner = Partner(v);
  if (partner != 0 && In_Order(partner)) return false;
  if (!G.Is_Free_Component(Component(v))) return false;
  Library_Graph::Pending_Counts p = Pending(v);
  return p.Strong == 0 && p.Weak >= 1;
}

LGV_Id Elaborator::Choose_Best_Elaborable_Vertex(Vertex_Set& set, int32_t indent) {
  if (Look_Through)
    return Choose_Best_Vertex(set, false, "initial best elaborable vertex",
                              "better elaborable vertex", indent);
  return Top(set, false);
}

LGV_Id Elaborator::Choose_Best_Weakly_Elaborable_Vertex(Vertex_Set& set, int32_t indent) {
  if (Look_Through)
    return Choose_Best_Vertex(set, true, "initial best weakly elaborable vertex",
                              "better weakly elaborable vertex", indent);
  return Top(set, true);
}

// Every member that satisfies the predicate is compared with the best so
// far; the comparators order any two distinct vertices, so the result does
// not depend on the order of the members.
LGV_Id Elaborator::Choose_Best_Vertex(const Vertex_Set& set, bool weak, std::string_view first_text,
                                      std::string_view better_text, int32_t indent) {
  LGV_Id best = 0;
  int64_t best_key = 0;
  for (LGV_Id v : set.Members) {
    if (!Member(set, v)) continue;
    if (weak ? !Can_Weakly_Elaborate_Vertex(v) : !Can_Elaborate_Vertex(v)) continue;
    int64_t key = weak ? Weak_Key_Now(v) : Elab_Key[static_cast<size_t>(v)];
    if (best == 0) {
      best = v;
      best_key = key;
      Trace_Vertex_Step(first_text, v, indent);
    } else if (key < best_key) {
      best = v;
      best_key = key;
      Trace_Vertex_Step(better_text, v, indent);
    }
  }
  return best;
}

void Elaborator::Partition_Graph_Vertices() {
  for (LGV_Id v = 1; v <= G.Vertex_Count(); ++v) Refresh(v);
  for (LGV_Id v = 1; v <= G.Vertex_Count(); ++v) {
    if (Can_Elaborate_Vertex(v)) {
      if (Insert(Global_Elaborable, v) && Tracing) Trace_Vertex_Step("add elaborable vertex", v, 0);
    } else if (Insert(Global_Waiting, v) && Tracing) {
      Trace_Vertex_Step("add waiting vertex", v, 0);
    }
  }
}

bool Elaborator::Elaborate() {
  Partition_Graph_Vertices();
  for (;;) {
    ++Step;
    if (Tracing) {
      Trace_Vertex_Set("elaborable vertices", Global_Elaborable, "elaborable vertex", 0);
      Trace_Vertex_Set("waiting vertices", Global_Waiting, "waiting vertex", 0);
    }
    LGV_Id candidate = Choose_Best_Elaborable_Vertex(Global_Elaborable, 0);
    if (candidate == 0) candidate = Choose_Best_Weakly_Elaborable_Vertex(Global_Waiting, 0);
    if (candidate == 0) break;
    Order_Component_Vertices(Component(candidate));
  }
  return Global_Waiting.Size == 0;
}

void Elaborator::Order_Component_Vertices(Comp_Id comp) {
  if (Tracing) Trace_Component_Step("elaborating component", comp);
  Clear(Component_Elaborable);
  Clear(Component_Waiting);
  for (LGV_Id v : G.Vertices_Of(comp)) {
    if (Can_Elaborate_Vertex(v)) {
      if (Insert(Component_Elaborable, v) && Tracing)
        Trace_Vertex_Step("add elaborable component vertex", v, 0);
    } else if (Insert(Component_Waiting, v) && Tracing) {
      Trace_Vertex_Step("add waiting component vertex", v, 0);
    }
  }
  for (;;) {
    if (Tracing) {
      Trace_Vertex_Set("elaborable component vertices", Component_Elaborable,
                       "elaborable component vertex", 2);
      Trace_Vertex_Set("waiting component vertices", Component_Waiting, "waiting component vertex",
                       2);
    }
    LGV_Id v = Choose_Best_Elaborable_Vertex(Component_Elaborable, 2);
    if (v == 0) v = Choose_Best_Weakly_Elaborable_Vertex(Component_Waiting, 2);
    if (v == 0) break;
    Put_Vertex_In_Order(v, 2);
  }
  Clear(Component_Elaborable);
  Clear(Component_Waiting);
}

void Elaborator::Put_Vertex_In_Order(LGV_Id v, int32_t indent) {
  for (;;) {
    if (Tracing) Trace_Vertex_Step("elaborating vertex", v, indent);
    Delete(Global_Elaborable, v);
    Delete(Component_Elaborable, v);
    Delete(Global_Waiting, v);
    Delete(Component_Waiting, v);
    G.Mark_In_Order(v);
    Placed[static_cast<size_t>(v)] = 1;
    Order.push_back(G.Unit(v));
    Refresh(v);
    Refresh(Partner(v));
    // Release_Successors: the list does not change while it is gone through.
    for (uint32_t word : G.Successor_Words_Of(v)) Release_Successor(v, word, indent + 2);
    // Body_Ready_After_Spec.
    LGV_Id body = G.Is_Spec_Of_Pair(v) ? G.Corresponding_Item(v) : 0;
    if (body == 0 || In_Order(body)) return;
    if (!G.Is_Elaborate_Body_Spec(v) && !Can_Elaborate_Vertex(body)) return;
    v = body;
  }
}

void Elaborator::Release_Successor(LGV_Id p, uint32_t word, int32_t indent) {
  const LGV_Id s = Library_Graph::Word_Successor(word);
  const bool invocation = Library_Graph::Word_Is_Invocation(word);
  Comp_Id pc = Component(p);
  Comp_Id sc = Component(s);
  if (Tracing) Trace_Vertex_Step("updating successor", s, indent);
  G.Decrement_Pending_For(s, invocation);
  bool freed = false;
  if (pc != sc) {
    bool was_free = G.Is_Free_Component(sc);
    G.Decrement_Pending_Of_Component_For(sc, invocation);
    freed = !was_free && G.Is_Free_Component(sc);
  }
  Refresh(s);
  Refresh(Partner(s));
  if (freed)
    for (LGV_Id x : G.Vertices_Of(sc)) Refresh(x);

  // No vertex of a component that still waits for others can be
  // elaborated, the successor least of all.
  if (!G.Is_Free_Component(sc)) return;
  if (Can_Elaborate_Vertex(s)) {
    if (pc == sc) {
      Move_To_Elaborable_Set(s, Component_Elaborable, "add elaborable component successor",
                             indent + 2);
      return;
    }
    Move_To_Elaborable_Set(s, Global_Elaborable, "add elaborable successor", indent + 2);
  }
  if (pc == sc) return;
  for (LGV_Id x : G.Vertices_Of(sc))
    if (Can_Elaborate_Vertex(x))
      Move_To_Elaborable_Set(x, Global_Elaborable, "add elaborable vertex", indent + 2);
}

void Elaborator::Move_To_Elaborable_Set(LGV_Id v, Vertex_Set& target, std::string_view text,
                                        int32_t indent) {
  for (LGV_Id x : {v, Partner(v)}) {
    if (x == 0) continue;
    Delete(Global_Waiting, x);
    Delete(Component_Waiting, x);
    if (!Member(target, x)) {
      if (Tracing) Trace_Vertex_Step(text, x, indent);
      Insert(target, x);
    }
  }
}

// --- Traces ("-d_T").

void Elaborator::Trace_Step_Number() const {
  Put_Int_In_Field(Step, 4);
  Output::Put_String(": ");
}

void Elaborator::Trace_Vertex_Step(std::string_view text, LGV_Id v, int32_t indent) const {
  if (!Tracing) return;
  Trace_Step_Number();
  Output::Put_Spaces(indent);
  Output::Put_String(text);
  Output::Put_String(" (LGV_Id_");
  Output::Put_Int(v);
  Output::Put_String_Line(")");
  auto line = [&](std::string_view label) {
    Trace_Step_Number();
    Output::Put_Spaces(indent + 2);
    Output::Put_String(label);
  };
  line("name = ");
  Output::Put_String_Line(Namet::Name_View(G.Unit_Name_Of(v)));
  Comp_Id c = G.Component(v);
  line("Component (Comp_Id_");
  Output::Put_Int(c);
  Output::Put_String_Line(")");
  const Component_Record& cr = G.Component_Of(c);
  line("pending strong predecessors: ");
  Put_Int_In_Field(G.Pending_Strong_Predecessors(v), 6);
  Output::Put_Line_End();
  line("pending weak predecessors  : ");
  Put_Int_In_Field(G.Pending_Weak_Predecessors(v), 6);
  Output::Put_Line_End();
  line("pending strong components  : ");
  Put_Int_In_Field(cr.Pending_Strong_Predecessors, 6);
  Output::Put_Line_End();
  line("pending weak components    : ");
  Put_Int_In_Field(cr.Pending_Weak_Predecessors, 6);
  Output::Put_Line_End();
}

void Elaborator::Trace_Vertex_Set(std::string_view set_text, const Vertex_Set& set,
                                  std::string_view member_text, int32_t indent) const {
  Trace_Step_Number();
  Output::Put_Spaces(indent);
  Output::Put_String(set_text);
  Output::Put_String(": ");
  Output::Put_Int(set.Size);
  Output::Put_Line_End();
  for (LGV_Id v : set.Members)
    if (Member(set, v)) Trace_Vertex_Step(member_text, v, indent + 2);
}

void Elaborator::Trace_Component_Step(std::string_view text, Comp_Id comp) const {
  const Component_Record& r = G.Component_Of(comp);
  Trace_Step_Number();
  Output::Put_String(text);
  Output::Put_String(" (Comp_Id_");
  Output::Put_Int(comp);
  Output::Put_String_Line(")");
  Trace_Step_Number();
  Output::Put_String("  pending strong predecessors: ");
  Put_Int_In_Field(r.Pending_Strong_Predecessors, 6);
  Output::Put_Line_End();
  Trace_Step_Number();
  Output::Put_String("  pending weak predecessors  : ");
  Put_Int_In_Field(r.Pending_Weak_Predecessors, 6);
  Output::Put_Line_End();
}

// Releases the unit sets however the elaboration ends.
struct Unit_Sets_Guard {
  Unit_Sets_Guard() { Prepare_Unit_Sets(); }
  ~Unit_Sets_Guard() { Release_Unit_Sets(); }
};

}  // namespace

void Graph_Elaboration_Order(Elaboration_Order& order) {
  Phase_Start_Text(Unit_Elaboration);
  Order_Status status;
  {
    Unit_Sets_Guard sets;
    Collect_Units();
    const std::vector<int32_t> name_rank = Name_Ranks(Units_To_Elaborate());
    std::unique_ptr<Library_Graph> lg = Construct_Library_Graph();
    std::unique_ptr<Invocation_Graph> ig = Construct_Invocation_Graph(*lg);
    // (Their room is taken again by the steps that follow.)
    Release_Unit_Ranges();
    Library_Graph_Augmentation(ig.get());
    lg->Discover_Components();
    Dump_ALI_Tables();
    Dump_Invocation_Graph(*ig);
    Dump_Library_Graph(*lg);

    const size_t first = order.size();
    bool all_placed = Elaborator(*lg, order, name_rank).Elaborate();
    if (lg->Has_Elaborate_All_Inside())
      status = Order_Has_Elaborate_All_Circularity;
    else
      status = all_placed ? Order_OK : Order_Has_Circularity;

    if (status == Order_OK) {
      Check_Elaboration_Order(order);
      for (size_t i = first; i < order.size(); ++i)
        ALI::Unit[order[i]].Order_Position = static_cast<int32_t>(i + 1);
      List_Order_Dependencies(*lg);
      List_Elaboration_Order(order);
      Write_Closure_Sources(order);
    } else {
      Report_Cycles(*ig, status);
    }
  }
  Phase_End_Text(Unit_Elaboration);
  if (status != Order_OK) Types::Raise(Types::Unrecoverable_Error);
}

}  // namespace Bindo
