// The two graphs of the graph-based elaboration order.
//
// The library graph has one vertex per unit record (spec or body) that takes
// part in elaboration and one edge per ordering constraint: an edge from A
// to B means that A must be elaborated before B.  On top of its edges it
// keeps its strongly connected components, with the pending predecessors of
// each, and, after a failed elaboration, the cycles found in it ordered by
// how well each explains the failure.
//
// The invocation graph joins the invocation constructs and relations of all
// library files into one graph: a vertex per construct signature, an edge
// per invoker-to-target relation; its roots stand for elaboration code.
//
// Ids are dense from 1 (0 means none) and never reused within a graph;
// tables are arrays indexed by them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "libinfo/ali.h"

namespace Bindo {

using ALI::U_Id;
using LGV_Id = int32_t;   // library graph vertex
using LGE_Id = int32_t;   // library graph edge
using LGC_Id = int32_t;   // recorded cycle
using Comp_Id = int32_t;  // strongly connected component
using IGV_Id = int32_t;   // invocation graph vertex
using IGE_Id = int32_t;   // invocation graph edge

// A set of ordered pairs of ids (both above 0), as one 64-bit key each:
// open addressing with linear probing, so that the test for a pair already
// joined costs one or two probes of one array.  It stays beside the flat map
// (core/flat_map.h) while bench_hash_tables finds it at least 10 % faster.
class Pair_Set {
 public:
  void Reserve(size_t count);
  bool Contains(uint64_t key) const;
  bool Insert(uint64_t key);  // false when present
  void Erase(uint64_t key);

 private:
  size_t Slot_Of(uint64_t key) const {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> Shift);
  }
  void Grow();
  std::vector<uint64_t> Slots;  // 0: empty
  size_t Used = 0;
  int Shift = 64;
};

// Lists of ids, one for each owner numbered from 0, all in one pool: a list
// lies in one stretch of the pool and, when it outgrows its stretch, moves
// to a stretch twice as long at the pool's end.  Beside each id lies a tag
// that its owner chooses (what the id stands for that its walks read most),
// so that a walk along a list needs no look-up of the records the ids name.
// A list's views are good until the next Append to any list.
class Id_Lists {
 public:
  void Reserve(size_t lists, size_t ids);
  void Add_List() { Places.push_back({0, 0, 0}); }
  size_t List_Count() const { return Places.size(); }
  void Append(size_t list, int32_t id, uint32_t tag = 0) {
    Place& p = Places[list];
    if (p.Size == p.Capacity) Grow(p);
    Pool[p.Start + p.Size] = id;
    Tags[p.Start + p.Size] = tag;
    ++p.Size;
  }
  // Removes the last occurrence of Id (and its tag) from the list, keeping
  // the order of the others.
  void Erase(size_t list, int32_t id);
  // Lays the lists out anew, one after the other, each in a stretch that
  // holds its ids and exactly ROOM_FOR[list] more (by list).
  void Lay_Out(const std::vector<uint32_t>& room_for);
  std::span<const int32_t> Of(size_t list) const {
    const Place& p = Places[list];
    return {Pool.get() + p.Start, p.Size};
  }
  std::span<const uint32_t> Tags_Of(size_t list) const {
    const Place& p = Places[list];
    return {Tags.get() + p.Start, p.Size};
  }

 private:
  struct Place {
    uint32_t Start;
    uint32_t Size;
    uint32_t Capacity;
  };
  // Moves the list to a stretch twice as long (or grows the last stretch).
  void Grow(Place& p);
  // Makes the pool hold at least Count ids, keeping the Used ones.
  void Make_Room(size_t count);
  std::vector<Place> Places;
  // The pool's storage is left unset until a list takes it.
  std::unique_ptr<int32_t[]> Pool;
  std::unique_ptr<uint32_t[]> Tags;  // beside Pool
  size_t Used = 0;
  size_t Room = 0;
};

enum Precedence_Order : uint8_t { Lower_Precedence, Equal_Precedence, Higher_Precedence };

enum Library_Edge_Kind : uint8_t {
  Spec_Before_Body_Edge,
  Elaborate_Edge,
  Elaborate_All_Edge,
  With_Edge,
  Forced_Edge,
  Invocation_Edge,
  Body_Before_Spec_Edge,
  No_Edge,
};
inline constexpr int Library_Edge_Kind_Count = 8;
std::string_view Image(Library_Edge_Kind kind);

// An earlier literal has the higher precedence.
enum Library_Cycle_Kind : uint8_t {
  Elaborate_Body_Cycle,
  Elaborate_Cycle,
  Elaborate_All_Cycle,
  Forced_Cycle,
  Invocation_Cycle,
  No_Cycle_Kind,
};
std::string_view Image(Library_Cycle_Kind kind);

// The most cycles a failed elaboration records.
inline constexpr int32_t Cycle_Search_Limit = 64;

struct Library_Vertex_Record {
  LGV_Id Corresponding_Item = 0;
  bool In_Elaboration_Order = false;
  int32_t Pending_Strong_Predecessors = 0;
  int32_t Pending_Weak_Predecessors = 0;
  U_Id Unit = 0;
};

struct Library_Edge_Record {
  bool Passes_Task_Activation = false;
  Library_Edge_Kind Kind = No_Edge;
  bool Live = false;  // false once removed
  LGV_Id Predecessor = 0;
  LGV_Id Successor = 0;
};

struct Component_Record {
  int32_t Pending_Strong_Predecessors = 0;
  int32_t Pending_Weak_Predecessors = 0;
};

struct Cycle_Record {
  int32_t Invocation_Edge_Count = 0;
  Library_Cycle_Kind Kind = No_Cycle_Kind;
  std::vector<LGE_Id> Path;  // starts with the cycle's most significant edge
};

// The facts of a vertex's unit that the order asks for, as bits.
enum Fact_Bit : uint8_t {
  Elaborate_Body_Fact = 1,
  No_Elab_Code_Fact = 2,
  Dynamic_Elab_Fact = 4,
  Internal_Fact = 8,
  Predefined_Fact = 16,
  Preelaborated_Fact = 32,
};

class Library_Graph {
 public:
  Library_Graph(int32_t vertex_estimate, int32_t edge_estimate);

  // --- Building.
  void Add_Library_Vertex(U_Id unit);
  // Returns the new edge, or 0 when P and S are already joined in this
  // direction (the existing edge then gets the task-activation mark when
  // asked for, keeping its kind).
  LGE_Id Add_Library_Edge(LGV_Id pred, LGV_Id succ, Library_Edge_Kind kind, bool activates_task);
  // The same for a pair its caller knows not to be joined yet.
  LGE_Id Add_Unjoined_Library_Edge(LGV_Id pred, LGV_Id succ, Library_Edge_Kind kind);
  // Between these two, unjoined edges alone are added, and the lists of
  // the edges leaving each vertex are left as they were: the second enters
  // the new edges in them, each list laid out to hold them exactly.
  void Defer_Edge_Lists();
  void Complete_Edge_Lists();
  void Remove_Library_Edge(LGE_Id edge);
  void Set_Corresponding_Item(LGV_Id vertex, LGV_Id item);
  void Mark_In_Order(LGV_Id vertex);
  void Mark_Task_Activation(LGE_Id edge);
  // Lowers the vertex's weak counter for an invocation edge, else the strong.
  void Decrement_Pending(LGV_Id vertex, LGE_Id edge);
  void Decrement_Pending_Of_Component(Comp_Id comp, LGE_Id edge);
  // The same, told whether the edge is an invocation edge.
  void Decrement_Pending_For(LGV_Id vertex, bool invocation);
  void Decrement_Pending_Of_Component_For(Comp_Id comp, bool invocation);

  // --- Vertices.
  int32_t Vertex_Count() const { return Vertex_Total; }
  // (One unsigned comparison: 0 and the negative ids wrap above the count.)
  bool Present_Vertex(LGV_Id v) const {
    return static_cast<uint32_t>(v) - 1u < static_cast<uint32_t>(Vertex_Total);
  }
  LGV_Id Vertex_Of_Unit(U_Id unit) const;
  const Library_Vertex_Record& Vertex(LGV_Id v) const;
  U_Id Unit(LGV_Id v) const { return Vertex(v).Unit; }
  LGV_Id Corresponding_Item(LGV_Id v) const { return Vertex(v).Corresponding_Item; }
  bool In_Elaboration_Order(LGV_Id v) const { return Vertex(v).In_Elaboration_Order; }
  int32_t Pending_Strong_Predecessors(LGV_Id v) const {
    return Vertex(v).Pending_Strong_Predecessors;
  }
  int32_t Pending_Weak_Predecessors(LGV_Id v) const { return Vertex(v).Pending_Weak_Predecessors; }
  Comp_Id Component(LGV_Id v) const;
  Types::Name_Id Unit_Name_Of(LGV_Id v) const;
  Types::Name_Id Unit_File_Of(LGV_Id v) const;
  LGV_Id Spec_Side_Of(LGV_Id v) const;
  LGV_Id Body_Side_Of(LGV_Id v) const;
  LGV_Id Bound_Partner(LGV_Id v, bool forced = false) const;
  ALI::Unit_Part_Kind Part_Of(LGV_Id v) const { return Facts_Of(v).Part; }
  bool Is_Spec_Vertex(LGV_Id v) const;
  bool Is_Body_Vertex(LGV_Id v) const;
  bool Is_Spec_Of_Pair(LGV_Id v) const;
  bool Is_Body_Of_Pair(LGV_Id v) const;
  bool Elaborate_Body_Applies(LGV_Id v) const;
  bool Is_Elaborate_Body_Spec(LGV_Id v) const;
  bool Completes_Elaborate_Body_Spec(LGV_Id v) const;
  bool In_Elaborate_Body_Pair(LGV_Id v) const;
  bool Forms_Elaborate_Body_Pair(LGV_Id spec, LGV_Id body) const;
  bool Lacks_Elaboration_Code(LGV_Id v) const;
  bool Uses_Dynamic_Model(LGV_Id v) const;
  bool Is_Internal_Vertex(LGV_Id v) const;
  bool Is_Predefined_Vertex(LGV_Id v) const;
  bool Is_Preelaborated_Vertex(LGV_Id v) const;
  ALI::Graph_Encoding_Kind Encoding_Of(LGV_Id v) const;
  struct Pending_Counts {
    int32_t Strong;
    int32_t Weak;
  };
  Pending_Counts Pending_For_Elaboration(LGV_Id v) const;
  bool Same_Component(LGV_Id a, LGV_Id b) const { return Component(a) == Component(b); }

  // --- Edges.
  int32_t Edge_Count() const { return Live_Edges; }
  LGE_Id Last_Edge_Id() const { return static_cast<LGE_Id>(Edges.size()) - 1; }
  bool Present_Edge(LGE_Id e) const;
  const Library_Edge_Record& Edge(LGE_Id e) const;
  Library_Edge_Kind Kind(LGE_Id e) const { return Edge(e).Kind; }
  bool Passes_Task_Activation(LGE_Id e) const { return Edge(e).Passes_Task_Activation; }
  LGV_Id Predecessor(LGE_Id e) const { return Edge(e).Predecessor; }
  LGV_Id Successor(LGE_Id e) const { return Edge(e).Successor; }
  // The edges leaving a vertex, in the order they were added.
  std::span<const LGE_Id> Edges_Of(LGV_Id v) const;
  // Beside each of these, in the same order, a word that gives the edge's
  // successor and whether it is an invocation edge.
  std::span<const uint32_t> Successor_Words_Of(LGV_Id v) const;
  static LGV_Id Word_Successor(uint32_t word) { return static_cast<LGV_Id>(word >> 1); }
  static bool Word_Is_Invocation(uint32_t word) { return (word & 1) != 0; }
  LGE_Id Find_Library_Edge(LGV_Id pred, LGV_Id succ) const;
  bool Joins_One_Component(LGE_Id e) const;
  bool Targets_Elaborate_Body_Unit(LGE_Id e) const;
  bool Is_Static_Invocation_Edge(LGE_Id e) const;
  bool Is_Cycle_Edge(LGE_Id e) const;
  Library_Cycle_Kind Edge_Cycle_Kind(LGE_Id e) const;
  int32_t Edge_Count_Of_Kind(Library_Edge_Kind kind) const { return Kind_Counts[kind]; }

  // --- Components.
  void Discover_Components();
  int32_t Component_Count() const { return Component_Total; }
  const Component_Record& Component_Of(Comp_Id c) const;
  // The component's vertices in increasing order.
  std::span<const LGV_Id> Vertices_Of(Comp_Id c) const;
  bool Is_Free_Component(Comp_Id c) const;
  bool Has_Elaborate_All_Inside() const;
  bool Has_Elaborate_All_Inside_Component(Comp_Id c) const;
  bool Has_Elaborate_All_Inside_Vertex(LGV_Id v) const;

  // --- Cycles.
  void Discover_Cycles();
  LGC_Id Top_Cycle() const { return Cycle_List.empty() ? 0 : Cycle_List.front(); }
  int32_t Cycle_Count() const { return static_cast<int32_t>(Cycle_List.size()); }
  const std::vector<LGC_Id>& Cycles() const { return Cycle_List; }
  const Cycle_Record& Cycle(LGC_Id c) const;
  int32_t Length(LGC_Id c) const { return static_cast<int32_t>(Cycle(c).Path.size()); }
  bool Cycle_Has_Elaborate_All_Edge(LGC_Id c) const;
  bool Cycle_Has_Static_Invocation(LGC_Id c) const;
  bool Cycle_Has_Task_Activation(LGC_Id c) const;
  Precedence_Order Compare_Cycle_Kinds(Library_Cycle_Kind k, Library_Cycle_Kind c) const;
  Precedence_Order Compare_Vertex_Names(LGV_Id v, LGV_Id c) const;
  Precedence_Order Compare_Cycle_Edges(LGE_Id e, LGE_Id c) const;
  Precedence_Order Compare_Cycle_Paths(const std::vector<LGE_Id>& p,
                                       const std::vector<LGE_Id>& c) const;
  Precedence_Order Compare_Cycles(LGC_Id c, LGC_Id d) const;
  LGE_Id Stronger_Cycle_Edge(LGE_Id l, LGE_Id r) const;

 private:
  struct Search_State;
  void Search_Component_Cycles(Search_State& s, Comp_Id comp, int32_t& count);
  void Store_Cycle(Search_State& s, LGE_Id most_significant, int32_t invocations, int32_t indent);
  void Trace_Vertex(LGV_Id v, int32_t indent) const;
  void Trace_Edge(LGE_Id e, int32_t indent) const;
  void Trace_Cycle(LGC_Id c, int32_t indent) const;

  std::vector<Component_Record> Components;  // by Comp_Id; [0] unused
  int32_t Component_Total = 0;               // Components.size() - 1
  // The vertices of every component in one array, component after
  // component: those of C from Component_Start[C] up to Component_Start[C+1].
  std::vector<LGV_Id> Component_Members;
  std::vector<int32_t> Component_Start;      // by Comp_Id, and one past the last
  std::vector<Comp_Id> Component_Of_Vertex;  // by LGV_Id; 0 before discovery
  int32_t Kind_Counts[Library_Edge_Kind_Count] = {};
  std::vector<Cycle_Record> Cycle_Table;  // by LGC_Id; [0] the default record
  std::vector<LGC_Id> Cycle_List;
  std::vector<Library_Edge_Record> Edges;  // by LGE_Id; removed edges keep No_Edge
  // The Elaborate_All edges as they were added, with their ends, removed
  // ones among them.
  struct Edge_Ends {
    LGV_Id Predecessor;
    LGV_Id Successor;
    LGE_Id Edge;
  };
  std::vector<Edge_Ends> Elaborate_All_Edges;
  int32_t Live_Edges = 0;
  Id_Lists Out_Edges;  // by LGV_Id, tagged with their successor words
  // Whether a predecessor and a successor are joined is told by a look
  // through the predecessor's successor words while it has few edges;
  // the pairs of a vertex with more are kept in the pair set, entered
  // there when the first edge that may be joined already is added to it.
  static constexpr size_t Scan_Limit = 16;
  Pair_Set Known_Pairs;
  std::vector<uint8_t> Pairs_Hashed;  // by LGV_Id: its pairs are in Known_Pairs
  bool Joined(LGV_Id pred, LGV_Id succ) const;
  // On the plain path, a vertex's pairs are hashed once it has many edges,
  // and the lists of edges are given room for twice the edges expected.
  const bool Plain;
  LGE_Id Deferred_From = 0;  // the first edge not in its list yet, or 0
  // Enters the pairs of PRED's edges in the pair set.
  void Hash_Pairs(LGV_Id pred);
  // Makes the edge of a pair not joined yet; HASHED tells whether the
  // predecessor's pairs are in the pair set (the new one already entered).
  LGE_Id Record_Edge(LGV_Id pred, LGV_Id succ, Library_Edge_Kind kind, bool activates_task,
                     bool hashed);
  std::vector<LGV_Id> Unit_Vertex_Map;          // by U_Id
  std::vector<Library_Vertex_Record> Vertices;  // by LGV_Id; [0] unused
  int32_t Vertex_Total = 0;                     // Vertices.size() - 1
  // What the order asks of each vertex's unit, kept beside it.
  struct Vertex_Facts {
    ALI::Unit_Part_Kind Part;
    uint8_t Flags;
  };
  std::vector<Vertex_Facts> Facts;    // by LGV_Id
  std::vector<Types::Name_Id> Names;  // by LGV_Id: its unit's name
  const Vertex_Facts& Facts_Of(LGV_Id v) const;
};

// --- The invocation graph.

struct Invocation_Vertex_Record {
  LGV_Id Body_Vertex = 0;
  ALI::IC_Id Construct = 0;
  LGV_Id Spec_Vertex = 0;
};

struct Invocation_Edge_Record {
  ALI::IR_Id Relation = 0;
  IGV_Id Source = 0;
  IGV_Id Target = 0;
};

inline constexpr int Relation_Kind_Count = 20;
std::string_view Image(ALI::Relation_Kind kind);
std::string_view Image(ALI::Construct_Kind kind);
std::string_view Image(ALI::Placement_Kind kind);
std::string_view Image(ALI::Graph_Encoding_Kind kind);

class Invocation_Graph {
 public:
  Invocation_Graph(int32_t vertex_estimate, int32_t edge_estimate, Library_Graph& owner);

  void Add_Invocation_Vertex(ALI::IC_Id construct, LGV_Id body_vertex, LGV_Id spec_vertex);
  void Add_Invocation_Edge(IGV_Id source, IGV_Id target, ALI::IR_Id relation);

  IGV_Id Vertex_Of_Signature(ALI::IS_Id signature) const;
  int32_t Vertex_Count() const { return static_cast<int32_t>(Vertices.size()) - 1; }
  int32_t Edge_Count() const { return static_cast<int32_t>(Edges.size()) - 1; }
  int32_t Root_Count() const { return static_cast<int32_t>(Roots.size()); }
  const Invocation_Vertex_Record& Vertex(IGV_Id v) const;
  LGV_Id Body_Vertex(IGV_Id v) const { return Vertex(v).Body_Vertex; }
  ALI::IC_Id Construct(IGV_Id v) const { return Vertex(v).Construct; }
  LGV_Id Spec_Vertex(IGV_Id v) const { return Vertex(v).Spec_Vertex; }
  bool Is_Root_Vertex(IGV_Id v) const;
  Types::Name_Id Construct_Name(IGV_Id v) const;
  int32_t Construct_Line(IGV_Id v) const;
  int32_t Construct_Column(IGV_Id v) const;
  const Invocation_Edge_Record& Edge(IGE_Id e) const;
  ALI::IR_Id Relation(IGE_Id e) const { return Edge(e).Relation; }
  IGV_Id Target(IGE_Id e) const { return Edge(e).Target; }
  ALI::Relation_Kind Relation_Kind_Of(IGE_Id e) const;
  // The edges to targets of a vertex, in the order they were added.
  std::span<const IGE_Id> Edges_Of(IGV_Id v) const;
  // Beside each of these, in the same order, a word that gives the edge's
  // target and its relation's kind.
  std::span<const uint32_t> Target_Words_Of(IGV_Id v) const;
  static IGV_Id Word_Target(uint32_t word) { return static_cast<IGV_Id>(word >> 5); }
  static ALI::Relation_Kind Word_Kind(uint32_t word) {
    return static_cast<ALI::Relation_Kind>(word & 31);
  }
  // The elaboration roots in the order their vertices were made.
  const std::vector<IGV_Id>& Elaboration_Roots() const { return Roots; }
  IGV_Id Root_Of_Library_Vertex(LGV_Id v) const;
  int32_t Edge_Count_Of_Relation_Kind(ALI::Relation_Kind kind) const { return Kind_Counts[kind]; }
  Library_Graph& Owner_Library_Graph() const { return *Owner; }

 private:
  int32_t Kind_Counts[Relation_Kind_Count] = {};
  std::vector<Invocation_Edge_Record> Edges;  // by IGE_Id; [0] unused
  Id_Lists Out_Edges;                         // by IGV_Id
  // As in the library graph: a look through the source's few edges, the
  // pair set for sources with more.
  Pair_Set Known_Relations;
  std::vector<uint8_t> Relations_Hashed;  // by IGV_Id
  std::vector<IGV_Id> Roots;
  std::vector<IGV_Id> Signature_Vertex_Map;        // by IS_Id
  std::vector<Invocation_Vertex_Record> Vertices;  // by IGV_Id; [0] unused
  Library_Graph* Owner;
};

// --- The accessors every step of the order calls.

inline const Library_Vertex_Record& Library_Graph::Vertex(LGV_Id v) const {
  Types::Internal_Check(Present_Vertex(v), "bindo_graphs.h: absent library vertex");
  return Vertices[static_cast<size_t>(v)];
}

inline const Library_Graph::Vertex_Facts& Library_Graph::Facts_Of(LGV_Id v) const {
  Types::Internal_Check(Present_Vertex(v), "bindo_graphs.h: absent library vertex");
  return Facts[static_cast<size_t>(v)];
}

inline Comp_Id Library_Graph::Component(LGV_Id v) const {
  Types::Internal_Check(Present_Vertex(v), "bindo_graphs.h: absent library vertex");
  if (static_cast<size_t>(v) >= Component_Of_Vertex.size()) return 0;
  return Component_Of_Vertex[static_cast<size_t>(v)];
}

inline bool Library_Graph::Present_Edge(LGE_Id e) const {
  return e > 0 && e <= Last_Edge_Id() && Edges[static_cast<size_t>(e)].Live;
}

inline const Library_Edge_Record& Library_Graph::Edge(LGE_Id e) const {
  Types::Internal_Check(Present_Edge(e), "bindo_graphs.h: absent library edge");
  return Edges[static_cast<size_t>(e)];
}

inline std::span<const LGE_Id> Library_Graph::Edges_Of(LGV_Id v) const {
  Types::Internal_Check(Present_Vertex(v), "bindo_graphs.h: absent library vertex");
  return Out_Edges.Of(static_cast<size_t>(v));
}

inline std::span<const uint32_t> Library_Graph::Successor_Words_Of(LGV_Id v) const {
  Types::Internal_Check(Present_Vertex(v), "bindo_graphs.h: absent library vertex");
  return Out_Edges.Tags_Of(static_cast<size_t>(v));
}

inline const Component_Record& Library_Graph::Component_Of(Comp_Id c) const {
  Types::Internal_Check(static_cast<uint32_t>(c) - 1u < static_cast<uint32_t>(Component_Total),
                        "bindo_graphs.h: absent component");
  return Components[static_cast<size_t>(c)];
}

inline LGV_Id Library_Graph::Vertex_Of_Unit(U_Id unit) const {
  if (unit <= 0 || static_cast<size_t>(unit) >= Unit_Vertex_Map.size()) return 0;
  return Unit_Vertex_Map[static_cast<size_t>(unit)];
}

inline bool Library_Graph::Uses_Dynamic_Model(LGV_Id v) const {
  return (Facts_Of(v).Flags & Dynamic_Elab_Fact) != 0;
}

inline void Library_Graph::Mark_In_Order(LGV_Id vertex) {
  Types::Internal_Check(Present_Vertex(vertex), "bindo_graphs.cc: absent vertex");
  Vertices[static_cast<size_t>(vertex)].In_Elaboration_Order = true;
}

inline void Library_Graph::Decrement_Pending_For(LGV_Id vertex, bool invocation) {
  Library_Vertex_Record& r = Vertices[static_cast<size_t>(vertex)];
  if (invocation)
    --r.Pending_Weak_Predecessors;
  else
    --r.Pending_Strong_Predecessors;
}

inline void Library_Graph::Decrement_Pending_Of_Component_For(Comp_Id comp, bool invocation) {
  Component_Record& r = Components[static_cast<size_t>(comp)];
  if (invocation)
    --r.Pending_Weak_Predecessors;
  else
    --r.Pending_Strong_Predecessors;
}

inline void Library_Graph::Decrement_Pending(LGV_Id vertex, LGE_Id edge) {
  Decrement_Pending_For(vertex, Kind(edge) == Invocation_Edge);
}

inline void Library_Graph::Decrement_Pending_Of_Component(Comp_Id comp, LGE_Id edge) {
  Types::Internal_Check(comp > 0 && comp <= Component_Count(), "bindo_graphs.cc: component");
  Decrement_Pending_Of_Component_For(comp, Kind(edge) == Invocation_Edge);
}

inline bool Library_Graph::Is_Free_Component(Comp_Id c) const {
  const Component_Record& r = Component_Of(c);
  return r.Pending_Strong_Predecessors == 0 && r.Pending_Weak_Predecessors == 0;
}

}  // namespace Bindo
