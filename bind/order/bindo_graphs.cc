/*
 * Builds two graphs for the elaboration order, one of library units and one of invocation
 * constructs, and finds the components and cycles of the first. Vertices must be added before the
 * edges that join them; each edge gets a record, and its id goes into its predecessor's list
 * beside a tag word that names the other end, so that walks can skip the records. Lists that were
 * deferred must be completed before the components are discovered, and the cycle search works
 * inside those components. Id 0 stands for "none" throughout, which is why the tables begin with a
 * dummy entry.
 */
#include "bind/order/bindo_graphs.h"

#include <algorithm>

#include "bind/order/bindo_phases.h"
#include "bind/order/bindo_units.h"
#include "core/debug.h"
#include "core/output.h"
#include "libinfo/butil.h"

namespace Bindo {

namespace {

// Packs two ids into one key, A in the high half and B in the low half, so (1, 2) and (2, 1)
// differ. The casts through uint32_t keep a sign bit from spreading into the other half. Ids of
// real vertices start at 1, so a key is never 0, the value that Pair_Set takes for a free slot.
uint64_t Pair_Key(int32_t a, int32_t b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

const ALI::Unit_Entry& Unit_Entry_Of(U_Id u) { return ALI::Unit[u]; }

}  // namespace

std::string_view Image(Library_Edge_Kind kind) {
  // Indexed by the enumerator's value, so the names must stay in the order of the enumeration. The
  // same holds for the other Image tables below.
  static constexpr std::string_view images[] = {
      "SPEC_BEFORE_BODY_EDGE", "ELABORATE_EDGE",  "ELABORATE_ALL_EDGE",    "WITH_EDGE",
      "FORCED_EDGE",           "INVOCATION_EDGE", "BODY_BEFORE_SPEC_EDGE", "NO_EDGE"};
  return images[kind];
}

std::string_view Image(Library_Cycle_Kind kind) {
  static constexpr std::string_view images[] = {"ELABORATE_BODY_CYCLE", "ELABORATE_CYCLE",
                                                "ELABORATE_ALL_CYCLE",  "FORCED_CYCLE",
                                                "INVOCATION_CYCLE",     "NO_CYCLE_KIND"};
  return images[kind];
}

std::string_view Image(ALI::Relation_Kind kind) {
  static constexpr std::string_view images[] = {"ACCEPT_ALTERNATIVE",
                                                "ACCESS_TAKEN",
                                                "CALL",
                                                "CONTROLLED_ADJUSTMENT",
                                                "CONTROLLED_FINALIZATION",
                                                "CONTROLLED_INITIALIZATION",
                                                "DEFAULT_INITIAL_CONDITION_VERIFICATION",
                                                "INITIAL_CONDITION_VERIFICATION",
                                                "INSTANTIATION",
                                                "INTERNAL_CONTROLLED_ADJUSTMENT",
                                                "INTERNAL_CONTROLLED_FINALIZATION",
                                                "INTERNAL_CONTROLLED_INITIALIZATION",
                                                "INVARIANT_VERIFICATION",
                                                "POSTCONDITION_VERIFICATION",
                                                "PROTECTED_ENTRY_CALL",
                                                "PROTECTED_SUBPROGRAM_CALL",
                                                "TASK_ACTIVATION",
                                                "TASK_ENTRY_CALL",
                                                "TYPE_INITIALIZATION",
                                                "NO_INVOCATION"};
  return images[kind];
}

std::string_view Image(ALI::Construct_Kind kind) {
  static constexpr std::string_view images[] = {"ELABORATE_BODY_PROCEDURE",
                                                "ELABORATE_SPEC_PROCEDURE", "REGULAR_CONSTRUCT"};
  return images[kind];
}

std::string_view Image(ALI::Placement_Kind kind) {
  static constexpr std::string_view images[] = {"IN_BODY", "IN_SPEC", "NO_DECLARATION_PLACEMENT"};
  return images[kind];
}

std::string_view Image(ALI::Graph_Encoding_Kind kind) {
  static constexpr std::string_view images[] = {"ENDPOINTS_ENCODING", "FULL_PATH_ENCODING",
                                                "NO_ENCODING"};
  return images[kind];
}

// ---------------------------------------------------------------------------
// Pair sets.

void Pair_Set::Reserve(size_t count) {
  // The capacity is a power of two, at least 16 and at least twice COUNT, because the probes wrap
  // with a mask and rely on half the slots being free. For a count of 20 the loop goes 16, 32, 64
  // and stops, since 32 is less than 40.
  size_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;
  // The set never shrinks; a request that the present table already meets changes nothing.
  if (capacity <= Slots.size()) return;
  std::vector<uint64_t> old;
  old.swap(Slots);
  Slots.assign(capacity, 0);
  // For 16 slots this is 64 - 4 = 60, and a 64-bit value shifted right by 60 lies in 0 to 15, a
  // valid slot. Shift has to be set before the keys go back in, as their slots depend on the
  // capacity.
  Shift = 64 - __builtin_ctzll(capacity);
  // Insert counts the keys again as they are put back.
  Used = 0;
  for (uint64_t key : old)
    if (key != 0) Insert(key);
}

// Reserving as many keys as there are slots doubles the table, since Reserve makes room for twice
// the count. An empty set starts with 16 slots.
void Pair_Set::Grow() { Reserve(Slots.empty() ? 8 : Slots.size()); }

// Probes from the key's home slot until it meets the key or a free slot. The search ends because
// Insert keeps at least half the slots free. The key must not be 0, which would match a free slot.
bool Pair_Set::Contains(uint64_t key) const {
  if (Slots.empty()) return false;
  const size_t mask = Slots.size() - 1;
  for (size_t i = Slot_Of(key);; i = (i + 1) & mask) {
    if (Slots[i] == key) return true;
    if (Slots[i] == 0) return false;
  }
}

bool Pair_Set::Insert(uint64_t key) {
  // Growing comes before the probe, as it moves every key. With 16 slots, eight keys fit; for the
  // ninth, 2 * 9 exceeds 16 and the table goes to 32. An empty table has no slots, so this also
  // makes the first allocation.
  if (2 * (Used + 1) > Slots.size()) Grow();
  const size_t mask = Slots.size() - 1;
  for (size_t i = Slot_Of(key);; i = (i + 1) & mask) {
    if (Slots[i] == key) return false;
    if (Slots[i] == 0) {
      Slots[i] = key;
      ++Used;
      return true;
    }
  }
}

// Deletion by moving back the keys of the run that follows, so that no
// search stops early at the freed slot.
void Pair_Set::Erase(uint64_t key) {
  // An empty table has no slot to probe, and the mask below would be meaningless.
  if (Slots.empty()) return;
  const size_t mask = Slots.size() - 1;
  size_t i = Slot_Of(key);
  while (Slots[i] != key) {
    // The key is not in the set, and nothing changes.
    if (Slots[i] == 0) return;
    i = (i + 1) & mask;
  }
  Slots[i] = 0;
  --Used;
  for (size_t j = (i + 1) & mask; Slots[j] != 0; j = (j + 1) & mask) {
    size_t home = Slot_Of(Slots[j]);
    // The key at J may fill the hole at I unless its home lies cyclically
    // in (I, J].
    bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    // With the hole at 3, a key at 5 whose home is 4 stays, while one whose home is 3 moves into
    // the hole. When the run wraps, say the hole at 14 and the key at 1, homes 15, 0 and 1 stay.
    if (stays) continue;
    Slots[i] = Slots[j];
    Slots[j] = 0;
    // The moved key leaves a new hole behind, which the rest of the run must be tested against in
    // turn.
    i = j;
  }
}

// ---------------------------------------------------------------------------
// Id lists.

void Id_Lists::Reserve(size_t lists, size_t ids) {
  // Takes room without adding a list; lists come into being through Add_List.
  Places.reserve(lists);
  Make_Room(ids);
}

// Ensures that the shared pool holds COUNT ids in all, at least doubling it so that repeated
// growth stays cheap. The ids and their tags lie in two arrays with the same positions and are
// always moved together. A move invalidates the pointers and spans into the old arrays.
void Id_Lists::Make_Room(size_t count) {
  if (count <= Room) return;
  const size_t room = std::max({count, 2 * Room, size_t{64}});
  std::unique_ptr<int32_t[]> pool(new int32_t[room]);
  std::unique_ptr<uint32_t[]> tags(new uint32_t[room]);
  // Only the first Used places are copied; beyond them the new arrays are left uninitialised, and
  // nothing may read there before it is written.
  std::copy_n(Pool.get(), Used, pool.get());
  std::copy_n(Tags.get(), Used, tags.get());
  Pool = std::move(pool);
  Tags = std::move(tags);
  Room = room;
}

// Doubles one list's stretch, starting from 8 places. A list that does not lie at the end of the
// pool moves there, and its old stretch stays behind as a gap until Lay_Out packs the lists again.
void Id_Lists::Grow(Place& p) {
  const uint32_t capacity = p.Capacity == 0 ? 8 : 2 * p.Capacity;
  if (p.Capacity != 0 && p.Start + p.Capacity == Used) {
    // The last stretch grows where it is.
    Make_Room(p.Start + capacity);
    Used = p.Start + capacity;
  } else {
    // The room must be made first, because the copy takes its source and its target from the pool
    // as it stands afterwards. The two ranges cannot overlap, since the target begins at Used.
    Make_Room(Used + capacity);
    std::copy_n(Pool.get() + p.Start, p.Size, Pool.get() + Used);
    std::copy_n(Tags.get() + p.Start, p.Size, Tags.get() + Used);
    p.Start = static_cast<uint32_t>(Used);
    Used += capacity;
  }
  p.Capacity = capacity;
}

// Packs the lists afresh in list order, each with room for exactly ROOM_FOR more ids, which closes
// the gaps that Grow left. ROOM_FOR needs an entry for each list. A list with 3 ids and 2 to come
// gets a capacity of 5, and the next one starts 5 places further on.
void Id_Lists::Lay_Out(const std::vector<uint32_t>& room_for) {
  size_t total = 0;
  for (size_t i = 0; i < Places.size(); ++i) total += Places[i].Size + room_for[i];
  // Beside the lists, room for some to move to the end as they grow.
  const size_t room = total + total / 8 + 64;
  std::unique_ptr<int32_t[]> pool(new int32_t[room]);
  std::unique_ptr<uint32_t[]> tags(new uint32_t[room]);
  size_t at = 0;
  for (size_t i = 0; i < Places.size(); ++i) {
    Place& p = Places[i];
    std::copy_n(Pool.get() + p.Start, p.Size, pool.get() + at);
    std::copy_n(Tags.get() + p.Start, p.Size, tags.get() + at);
    p.Start = static_cast<uint32_t>(at);
    p.Capacity = p.Size + room_for[i];
    at += p.Capacity;
  }
  Pool = std::move(pool);
  Tags = std::move(tags);
  // Used counts the capacities, not just the ids present, so a list that moves later lands behind
  // every reserved stretch.
  Used = at;
  Room = room;
}

// Looks for ID from the end of the list and closes the gap by moving the later ids and their tags
// down one place. The order of the others is kept, which the walks over a vertex's edges depend
// on. An id that is not in the list is ignored.
void Id_Lists::Erase(size_t list, int32_t id) {
  Place& p = Places[list];
  int32_t* first = Pool.get() + p.Start;
  uint32_t* tags = Tags.get() + p.Start;
  for (uint32_t i = p.Size; i > 0; --i) {
    if (first[i - 1] != id) continue;
    std::copy(first + i, first + p.Size, first + i - 1);
    std::copy(tags + i, tags + p.Size, tags + i - 1);
    --p.Size;
    return;
  }
}

// ---------------------------------------------------------------------------
// Library graph: building.

Library_Graph::Library_Graph(int32_t vertex_estimate, int32_t edge_estimate)
    : Plain(Debug::Plain_Path()) {
  // Each table gets a dummy entry at 0, so that ids count from 1 and can index the tables
  // directly. The estimates only reserve room; the tables grow past them if need be.
  Vertices.reserve(static_cast<size_t>(vertex_estimate) + 1);
  Vertices.emplace_back();
  Facts.reserve(static_cast<size_t>(vertex_estimate) + 1);
  Facts.push_back({ALI::Is_Spec_Only, 0});
  Names.reserve(static_cast<size_t>(vertex_estimate) + 1);
  Names.push_back(Types::No_Name);
  // Room for the stretches of the edges' lists as they double.
  // (Otherwise the lists take their room as the edges are added, or all at
  // once when they were deferred.)
  Out_Edges.Reserve(static_cast<size_t>(vertex_estimate) + 1,
                    Plain ? 2 * static_cast<size_t>(edge_estimate) : 0);
  Out_Edges.Add_List();
  Edges.reserve(static_cast<size_t>(edge_estimate) + 1);
  Edges.emplace_back();
  Pairs_Hashed.reserve(static_cast<size_t>(vertex_estimate) + 1);
  Pairs_Hashed.push_back(0);
  Cycle_Table.emplace_back();
  Components.emplace_back();
  // Component C spans the members from Component_Start[C] up to Component_Start[C + 1]. Entry 0 is
  // unused and entry 1 is the start of the first component, hence two zeros before any component
  // is known.
  Component_Start.assign(2, 0);
  Unit_Vertex_Map.assign(static_cast<size_t>(ALI::Units_Last_Used()) + 1, 0);
}

// Gives UNIT a vertex and extends all the tables indexed by vertex in step; a table left out here
// would put later ids out of line. A unit that has a vertex already is left alone.
void Library_Graph::Add_Library_Vertex(U_Id unit) {
  Types::Internal_Check(unit > 0, "bindo_graphs.cc: vertex without unit");
  if (static_cast<size_t>(unit) >= Unit_Vertex_Map.size())
    Unit_Vertex_Map.resize(static_cast<size_t>(unit) + 1, 0);
  if (Unit_Vertex_Map[static_cast<size_t>(unit)] != 0) return;
  Library_Vertex_Record record;
  record.Unit = unit;
  Vertices.push_back(record);
  ++Vertex_Total;
  // The part, the flags and the name are copied out of the unit's entry now, so a later change of
  // the entry would not reach the graph.
  const ALI::Unit_Entry& u = Unit_Entry_Of(unit);
  uint8_t flags =
      (u.Elaborate_Body ? Elaborate_Body_Fact : 0) | (u.No_Elab_Code ? No_Elab_Code_Fact : 0) |
      (u.Dynamic_Elab ? Dynamic_Elab_Fact : 0) | (u.Internal ? Internal_Fact : 0) |
      (u.Predefined ? Predefined_Fact : 0) | (u.Preelaborable || u.Pure ? Preelaborated_Fact : 0);
  Facts.push_back({u.Part, flags});
  Names.push_back(u.Full_Unit_Name);
  Out_Edges.Add_List();
  Pairs_Hashed.push_back(0);
  Unit_Vertex_Map[static_cast<size_t>(unit)] = Vertex_Count();
}

// The common end of both ways to add an edge: writes the record, the predecessor's list and all
// the counts. The caller has made sure that the pair is not joined yet; HASHED tells that the pair
// has already gone into Known_Pairs.
[[gnu::always_inline]] inline LGE_Id Library_Graph::Record_Edge(LGV_Id pred, LGV_Id succ,
                                                                Library_Edge_Kind kind,
                                                                bool activates_task, bool hashed) {
  const size_t pi = static_cast<size_t>(pred);
  Library_Edge_Record record;
  record.Passes_Task_Activation = activates_task;
  record.Kind = kind;
  record.Predecessor = pred;
  record.Successor = succ;
  record.Live = true;
  Edges.push_back(record);
  LGE_Id id = Last_Edge_Id();
  // Kept aside so that Has_Elaborate_All_Inside need not go through all edges. Removing an edge
  // does not take its entry out of this list.
  if (kind == Elaborate_All_Edge) Elaborate_All_Edges.push_back({pred, succ, id});
  // The tag word holds the successor with the invocation mark in its lowest bit: successor 5 gives
  // 11 for an invocation edge and 10 for another kind. While lists are deferred only the record is
  // written, and Complete_Edge_Lists makes up for the rest.
  if (Deferred_From == 0)
    Out_Edges.Append(pi, id,
                     static_cast<uint32_t>(succ) << 1 | (kind == Invocation_Edge ? 1u : 0u));
  // On the plain path a vertex's pairs are hashed as soon as it has many
  // edges; otherwise only when an edge is added to it that may be joined
  // already (Hash_Pairs), which the edges of withs never ask.
  if (!hashed && Plain && Out_Edges.Of(pi).size() > Scan_Limit) Hash_Pairs(pred);
  Library_Vertex_Record& s = Vertices[static_cast<size_t>(succ)];
  // Weak and strong predecessors are counted apart, and Remove_Library_Edge must take the same
  // branch to keep the counts true.
  if (kind == Invocation_Edge)
    ++s.Pending_Weak_Predecessors;
  else
    ++s.Pending_Strong_Predecessors;
  ++Kind_Counts[kind];
  ++Live_Edges;
  return id;
}

// Adds an edge unless the pair is joined already, in which case it returns 0 and the kind of the
// first edge stands. The order in which the callers add edges therefore decides which kind a pair
// gets.
LGE_Id Library_Graph::Add_Library_Edge(LGV_Id pred, LGV_Id succ, Library_Edge_Kind kind,
                                       bool activates_task) {
  Types::Internal_Check(Present_Vertex(pred) && Present_Vertex(succ),
                        "bindo_graphs.cc: edge between absent vertices");
  // The test for a joined pair reads the edge lists, and a deferred edge is in none of them, so a
  // duplicate would slip through.
  Types::Internal_Check(Deferred_From == 0, "bindo_graphs.cc: a joined edge while lists wait");
  const size_t pi = static_cast<size_t>(pred);
  // Short lists are scanned; once a list has passed the limit its pairs go into the set, so that
  // adding many edges to one vertex does not take quadratic time.
  if (Pairs_Hashed[pi] == 0 && Out_Edges.Of(pi).size() > Scan_Limit) Hash_Pairs(pred);
  // For a vertex whose pairs are hashed, one probe of the pair set both
  // tests and records the pair.
  const bool hashed = Pairs_Hashed[pi] != 0;
  if (hashed ? !Known_Pairs.Insert(Pair_Key(pred, succ)) : Joined(pred, succ)) {
    // The new edge is dropped, but its task activation must not be lost, so the mark is passed on
    // to the edge that is there.
    if (activates_task) {
      LGE_Id existing = Find_Library_Edge(pred, succ);
      if (existing != 0) Mark_Task_Activation(existing);
    }
    return 0;
  }
  return Record_Edge(pred, succ, kind, activates_task, hashed);
}

// Spares the test for a joined pair: the caller vouches that PRED and SUCC are not joined. This is
// checked only where the pairs of PRED are hashed and the check costs a single probe.
LGE_Id Library_Graph::Add_Unjoined_Library_Edge(LGV_Id pred, LGV_Id succ, Library_Edge_Kind kind) {
  Types::Internal_Check(Present_Vertex(pred) && Present_Vertex(succ),
                        "bindo_graphs.cc: edge between absent vertices");
  const bool hashed = Pairs_Hashed[static_cast<size_t>(pred)] != 0;
  // The argument of the check also records the pair, so the call cannot be left out as a mere
  // test.
  if (hashed)
    Types::Internal_Check(Known_Pairs.Insert(Pair_Key(pred, succ)),
                          "bindo_graphs.cc: an unjoined pair already joined");
  return Record_Edge(pred, succ, kind, false, hashed);
}

// From here on new edges get a record but no place in a list. Deferred_From keeps the id of the
// first such edge, so a second call while edges wait must not move it.
void Library_Graph::Defer_Edge_Lists() {
  if (Deferred_From == 0) Deferred_From = Last_Edge_Id() + 1;
}

// Puts the deferred edges into their lists in one pass, after counting how many each predecessor
// gets. If edges 11, 12 and 13 leave vertices 2, 5 and 2, list 2 gets room for two more and list 5
// for one, so no list has to move while they are appended.
void Library_Graph::Complete_Edge_Lists() {
  if (Deferred_From == 0) return;
  const LGE_Id first = Deferred_From;
  Deferred_From = 0;
  std::vector<uint32_t> room_for(Out_Edges.List_Count(), 0);
  for (LGE_Id e = first; e <= Last_Edge_Id(); ++e)
    ++room_for[static_cast<size_t>(Edges[static_cast<size_t>(e)].Predecessor)];
  Out_Edges.Lay_Out(room_for);
  // Going by ascending id gives each list the order it would have had without deferral. The
  // records can be used unseen, because no edge may be removed while lists wait.
  for (LGE_Id e = first; e <= Last_Edge_Id(); ++e) {
    const Library_Edge_Record& r = Edges[static_cast<size_t>(e)];
    Out_Edges.Append(
        static_cast<size_t>(r.Predecessor), e,
        static_cast<uint32_t>(r.Successor) << 1 | (r.Kind == Invocation_Edge ? 1u : 0u));
  }
}

// Switches a vertex from scanning its list to probing Known_Pairs. Once the flag is set, each edge
// added to or removed from the vertex must update the set too, since Joined then asks nothing
// else.
void Library_Graph::Hash_Pairs(LGV_Id pred) {
  const size_t pi = static_cast<size_t>(pred);
  Pairs_Hashed[pi] = 1;
  for (uint32_t word : Out_Edges.Tags_Of(pi))
    Known_Pairs.Insert(Pair_Key(pred, Word_Successor(word)));
}

// Takes an edge out of the counts, the pair set and its list. The slot in Edges remains, so the
// ids of the other edges do not shift.
void Library_Graph::Remove_Library_Edge(LGE_Id edge) {
  Types::Internal_Check(Present_Edge(edge), "bindo_graphs.cc: removing an absent edge");
  Types::Internal_Check(Deferred_From == 0, "bindo_graphs.cc: removing an edge while lists wait");
  Library_Edge_Record& r = Edges[static_cast<size_t>(edge)];
  --Kind_Counts[r.Kind];
  Library_Vertex_Record& s = Vertices[static_cast<size_t>(r.Successor)];
  if (r.Kind == Invocation_Edge)
    --s.Pending_Weak_Predecessors;
  else
    --s.Pending_Strong_Predecessors;
  if (Pairs_Hashed[static_cast<size_t>(r.Predecessor)] != 0)
    Known_Pairs.Erase(Pair_Key(r.Predecessor, r.Successor));
  Out_Edges.Erase(static_cast<size_t>(r.Predecessor), edge);
  --Live_Edges;
  // Cleared last, because the steps above still read the kind and both ends through R.
  r = Library_Edge_Record{};
}

// Sets one direction only; for a spec and its body to know each other, it takes a call for each.
void Library_Graph::Set_Corresponding_Item(LGV_Id vertex, LGV_Id item) {
  Types::Internal_Check(Present_Vertex(vertex), "bindo_graphs.cc: absent vertex");
  Vertices[static_cast<size_t>(vertex)].Corresponding_Item = item;
}

void Library_Graph::Mark_Task_Activation(LGE_Id edge) {
  Types::Internal_Check(Present_Edge(edge), "bindo_graphs.cc: absent edge");
  Edges[static_cast<size_t>(edge)].Passes_Task_Activation = true;
}

// ---------------------------------------------------------------------------
// Vertices.

Types::Name_Id Library_Graph::Unit_Name_Of(LGV_Id v) const {
  Types::Internal_Check(Present_Vertex(v), "bindo_graphs.cc: absent library vertex");
  return Names[static_cast<size_t>(v)];
}

Types::Name_Id Library_Graph::Unit_File_Of(LGV_Id v) const { return Unit_Entry_Of(Unit(v)).Sfile; }

// Leads from the body of a pair to its spec; any other vertex, a body without a spec included,
// stands for itself. The result is 0 for a body of a pair whose corresponding item has not been
// set.
LGV_Id Library_Graph::Spec_Side_Of(LGV_Id v) const {
  return Facts_Of(v).Part == ALI::Is_Body ? Corresponding_Item(v) : v;
}

LGV_Id Library_Graph::Body_Side_Of(LGV_Id v) const {
  return Facts_Of(v).Part == ALI::Is_Spec ? Corresponding_Item(v) : v;
}

// The vertex that has to be treated as one with V, or 0. Normally only the two parts of an
// Elaborate_Body unit are bound; FORCED binds any spec and body, which the cycle search asks for
// when the component has an Elaborate_All edge inside.
LGV_Id Library_Graph::Bound_Partner(LGV_Id v, bool forced) const {
  if (forced) return Corresponding_Item(v);
  if (Is_Elaborate_Body_Spec(v)) return Corresponding_Item(v);
  if (Completes_Elaborate_Body_Spec(v)) return Corresponding_Item(v);
  return 0;
}

bool Library_Graph::Is_Spec_Vertex(LGV_Id v) const {
  ALI::Unit_Part_Kind p = Facts_Of(v).Part;
  return p == ALI::Is_Spec || p == ALI::Is_Spec_Only;
}

bool Library_Graph::Is_Body_Vertex(LGV_Id v) const {
  ALI::Unit_Part_Kind p = Facts_Of(v).Part;
  return p == ALI::Is_Body || p == ALI::Is_Body_Only;
}

bool Library_Graph::Is_Spec_Of_Pair(LGV_Id v) const { return Facts_Of(v).Part == ALI::Is_Spec; }

bool Library_Graph::Is_Body_Of_Pair(LGV_Id v) const { return Facts_Of(v).Part == ALI::Is_Body; }

bool Library_Graph::Elaborate_Body_Applies(LGV_Id v) const {
  return (Facts_Of(v).Flags & Elaborate_Body_Fact) != 0 && !Debug::Underscore_Flag('b');
}

bool Library_Graph::Is_Elaborate_Body_Spec(LGV_Id v) const {
  return Is_Spec_Of_Pair(v) && Elaborate_Body_Applies(v);
}

bool Library_Graph::Completes_Elaborate_Body_Spec(LGV_Id v) const {
  if (!Is_Body_Of_Pair(v)) return false;
  LGV_Id spec = Corresponding_Item(v);
  return spec != 0 && Is_Elaborate_Body_Spec(spec);
}

bool Library_Graph::In_Elaborate_Body_Pair(LGV_Id v) const {
  return Is_Elaborate_Body_Spec(v) || Completes_Elaborate_Body_Spec(v);
}

bool Library_Graph::Forms_Elaborate_Body_Pair(LGV_Id spec, LGV_Id body) const {
  return Is_Elaborate_Body_Spec(spec) && Completes_Elaborate_Body_Spec(body) &&
         Corresponding_Item(spec) == body;
}

bool Library_Graph::Lacks_Elaboration_Code(LGV_Id v) const {
  return (Facts_Of(v).Flags & No_Elab_Code_Fact) != 0;
}
bool Library_Graph::Is_Internal_Vertex(LGV_Id v) const {
  return (Facts_Of(v).Flags & Internal_Fact) != 0;
}
bool Library_Graph::Is_Predefined_Vertex(LGV_Id v) const {
  return (Facts_Of(v).Flags & Predefined_Fact) != 0;
}
bool Library_Graph::Is_Preelaborated_Vertex(LGV_Id v) const {
  return (Facts_Of(v).Flags & Preelaborated_Fact) != 0;
}

// A unit without an owning ALI has no encoding; index 0 must not be looked up for one.
ALI::Graph_Encoding_Kind Library_Graph::Encoding_Of(LGV_Id v) const {
  ALI::ALI_Index a = Unit_Entry_Of(Unit(v)).Owner_ALI;
  return a > 0 ? ALI::ALIs[a].Invocation_Graph_Encoding : ALI::No_Encoding;
}

// What V still waits for. The two parts of a bound pair are elaborated together, so their counts
// are added up. For example, a spec with 1 strong predecessor and a body with 3, one of them the
// spec, wait for 1 + 3 - 1 = 3.
Library_Graph::Pending_Counts Library_Graph::Pending_For_Elaboration(LGV_Id v) const {
  const Library_Vertex_Record& r = Vertex(v);
  LGV_Id partner = Bound_Partner(v);
  if (partner == 0) return {r.Pending_Strong_Predecessors, r.Pending_Weak_Predecessors};
  const Library_Vertex_Record& p = Vertex(partner);
  LGV_Id spec = Is_Elaborate_Body_Spec(v) ? v : partner;
  int32_t strong = r.Pending_Strong_Predecessors + p.Pending_Strong_Predecessors;
  // The body's wait for its own spec must not hold up the pair, or it could never start. Once the
  // spec is in the order there is nothing left to discount.
  if (!In_Elaboration_Order(spec)) --strong;
  return {strong, r.Pending_Weak_Predecessors + p.Pending_Weak_Predecessors};
}

// ---------------------------------------------------------------------------
// Edges.

LGE_Id Library_Graph::Find_Library_Edge(LGV_Id pred, LGV_Id succ) const {
  const std::span<const uint32_t> words = Successor_Words_Of(pred);
  for (size_t i = 0; i < words.size(); ++i)
    if (Word_Successor(words[i]) == succ) return Edges_Of(pred)[i];
  return 0;
}

bool Library_Graph::Joined(LGV_Id pred, LGV_Id succ) const {
  const size_t pi = static_cast<size_t>(pred);
  if (Pairs_Hashed[pi] != 0) return Known_Pairs.Contains(Pair_Key(pred, succ));
  for (uint32_t word : Out_Edges.Tags_Of(pi))
    if (Word_Successor(word) == succ) return true;
  return false;
}

bool Library_Graph::Joins_One_Component(LGE_Id e) const {
  return Same_Component(Predecessor(e), Successor(e));
}

bool Library_Graph::Targets_Elaborate_Body_Unit(LGE_Id e) const {
  return Kind(e) == With_Edge && In_Elaborate_Body_Pair(Successor(e));
}

bool Library_Graph::Is_Static_Invocation_Edge(LGE_Id e) const {
  return Kind(e) == Invocation_Edge && !Uses_Dynamic_Model(Successor(e));
}

// Whether the cycle search may follow E: it must stay inside a component and be of a kind listed
// here. The edges between a spec and its body are left out, since the search steps from one part
// to the other by itself.
bool Library_Graph::Is_Cycle_Edge(LGE_Id e) const {
  switch (Kind(e)) {
    case Elaborate_Edge:
    case Elaborate_All_Edge:
    case With_Edge:
    case Forced_Edge:
    case Invocation_Edge:
      return Joins_One_Component(e);
    default:
      return false;
  }
}

// The kind of cycle that E would make if it were its most significant edge. A with edge inside a
// component is followed by the search but gives No_Cycle_Kind, unless it leads to an
// Elaborate_Body pair.
Library_Cycle_Kind Library_Graph::Edge_Cycle_Kind(LGE_Id e) const {
  if (!Joins_One_Component(e)) return No_Cycle_Kind;
  switch (Kind(e)) {
    case Elaborate_All_Edge:
      return Elaborate_All_Cycle;
    case With_Edge:
      return Targets_Elaborate_Body_Unit(e) ? Elaborate_Body_Cycle : No_Cycle_Kind;
    case Elaborate_Edge:
      return Elaborate_Cycle;
    case Forced_Edge:
      return Forced_Cycle;
    case Invocation_Edge:
      return Invocation_Cycle;
    default:
      return No_Cycle_Kind;
  }
}

// ---------------------------------------------------------------------------
// Components.

void Library_Graph::Discover_Components() {
  // Numbers the strongly connected components and counts, for each, the edges that come in from
  // outside. Earlier results are discarded, so it can run again after the graph has changed. Only
  // the edge lists are read; edges that are still deferred would be missed.
  Phase_Start_Text(Component_Discovery);
  Components.assign(1, Component_Record{});
  Component_Total = 0;
  Components.reserve(static_cast<size_t>(Vertex_Count()) + 1);
  Component_Members.clear();
  Component_Members.reserve(static_cast<size_t>(Vertex_Count()));
  Component_Start.assign(2, 0);
  Component_Start.reserve(static_cast<size_t>(Vertex_Count()) + 2);
  Component_Of_Vertex.assign(static_cast<size_t>(Vertex_Count()) + 1, 0);

  // Both parts of a unit must fall into one component: the search follows,
  // after the edges leaving a body, a step from the body to its spec, as
  // if an edge from the body to the spec were added last.  (Such a step
  // along a pair already joined changes nothing.)
  // (The walk reads the tables directly: every id it meets is one of the
  // graph's own.)
  auto pair_step = [this](LGV_Id v) -> LGV_Id {
    const size_t i = static_cast<size_t>(v);
    return Facts[i].Part == ALI::Is_Body ? Vertices[i].Corresponding_Item : 0;
  };

  // Tarjan's algorithm with an explicit stack: vertices in id order, the
  // edges of each in their order.
  const size_t n = static_cast<size_t>(Vertex_Count()) + 1;
  // A vertex's number in the walk (0 before it is met), its low link and
  // whether it is on the stack, side by side.
  struct Mark {
    int32_t Index;
    int32_t Low;
    int32_t On_Stack;
  };
  std::vector<Mark> mark(n, Mark{0, 0, 0});
  std::vector<LGV_Id> stack;
  // A frame keeps its vertex's successor words (no edge is added during
  // the walk) and the pair step that follows them.
  struct Frame {
    LGV_Id V;
    LGV_Id Step;
    const uint32_t* Words;
    uint32_t Count;
    uint32_t Next;
  };
  // Takes pointers into the edge lists, which is why no list may grow before the walk is over.
  auto frame_of = [&](LGV_Id v) {
    const std::span<const uint32_t> out = Out_Edges.Tags_Of(static_cast<size_t>(v));
    return Frame{v, pair_step(v), out.data(), static_cast<uint32_t>(out.size()), 0};
  };
  // (The stacks take the room that the walk's depth asks for.)
  std::vector<Frame> frames;
  int32_t counter = 0;
  for (LGV_Id root = 1; root <= Vertex_Count(); ++root) {
    if (mark[static_cast<size_t>(root)].Index != 0) continue;
    frames.push_back(frame_of(root));
    // The elements of a braced list are evaluated from left to right, so Index and Low both get
    // the new number.
    mark[static_cast<size_t>(root)] = {++counter, counter, 1};
    stack.push_back(root);
    while (!frames.empty()) {
      // The frame's edges are gone through until one leads to a vertex not
      // met yet, which the walk enters.
      Frame& f = frames.back();
      Mark& fm = mark[static_cast<size_t>(f.V)];
      // The step to the spec counts as one more edge behind the real ones.
      const uint32_t total = f.Count + (f.Step != 0 ? 1 : 0);
      LGV_Id entered = 0;
      while (f.Next < total) {
        LGV_Id w = f.Next < f.Count ? Word_Successor(f.Words[f.Next]) : f.Step;
        ++f.Next;
        Mark& wm = mark[static_cast<size_t>(w)];
        if (wm.Index == 0) {
          entered = w;
          break;
        }
        // A vertex that is off the stack belongs to a finished component and must not lower the
        // link, or two components would run together.
        if (wm.On_Stack != 0) fm.Low = std::min(fm.Low, wm.Index);
      }
      if (entered != 0) {
        mark[static_cast<size_t>(entered)] = {++counter, counter, 1};
        stack.push_back(entered);
        // This may move the frames, so F must not be used after it; the loop starts over with the
        // new top frame.
        frames.push_back(frame_of(entered));
        continue;
      }
      // The vertex and its low link are saved before the frame goes. FM stays usable afterwards,
      // since it refers to MARK, which does not change size.
      LGV_Id v = f.V;
      const int32_t v_low = fm.Low;
      frames.pop_back();
      if (!frames.empty()) {
        Mark& parent = mark[static_cast<size_t>(frames.back().V)];
        parent.Low = std::min(parent.Low, v_low);
      }
      // V is the first vertex met of its component, and the component is all that lies on the
      // stack from V up. In a ring 1, 2, 3 the link from 3 back to 1 gives all three the low link
      // 1, so only vertex 1, whose number is 1, passes the test and takes 3 and 2 with it.
      if (v_low == fm.Index) {
        Components.emplace_back();
        // A component is finished only after those its edges lead to, so an edge between two
        // components runs from the higher number to the lower.
        Comp_Id c = ++Component_Total;
        const size_t first = Component_Members.size();
        for (;;) {
          LGV_Id w = stack.back();
          stack.pop_back();
          mark[static_cast<size_t>(w)].On_Stack = 0;
          Component_Of_Vertex[static_cast<size_t>(w)] = c;
          Component_Members.push_back(w);
          if (w == v) break;
        }
        // The stack yields the members in the order of the walk; sorting gives id order, in which
        // the cycle search picks its starts.
        if (Component_Members.size() - first > 1)
          std::sort(Component_Members.begin() + static_cast<std::ptrdiff_t>(first),
                    Component_Members.end());
        // Records the end of this component, which is also the start of the next. Components of 3
        // and 1 members give 0, 0, 3, 4, so the second spans places 3 to 4, the end excluded.
        Component_Start.push_back(static_cast<int32_t>(Component_Members.size()));
      }
    }
  }

  // The pending counts of the components, from the edges' lists (which
  // hold the live edges alone, each with its successor and whether it is
  // an invocation edge).
  for (LGV_Id v = 1; v <= Vertex_Count(); ++v) {
    const Comp_Id pc = Component_Of_Vertex[static_cast<size_t>(v)];
    for (uint32_t word : Out_Edges.Tags_Of(static_cast<size_t>(v))) {
      const Comp_Id sc = Component_Of_Vertex[static_cast<size_t>(Word_Successor(word))];
      // Each edge between two components counts, not each pair of components: two edges from one
      // component into another add 2, so the count has to be lowered edge by edge as well.
      if (pc == sc) continue;
      Component_Record& r = Components[static_cast<size_t>(sc)];
      if (Word_Is_Invocation(word))
        ++r.Pending_Weak_Predecessors;
      else
        ++r.Pending_Strong_Predecessors;
    }
  }
  Phase_End_Text(Component_Discovery);
}

// The result points into Component_Members and holds until the components are discovered again.
std::span<const LGV_Id> Library_Graph::Vertices_Of(Comp_Id c) const {
  Types::Internal_Check(c > 0 && c <= Component_Count(), "bindo_graphs.cc: absent component");
  const size_t first = static_cast<size_t>(Component_Start[static_cast<size_t>(c)]);
  const size_t last = static_cast<size_t>(Component_Start[static_cast<size_t>(c) + 1]);
  return {Component_Members.data() + first, last - first};
}

bool Library_Graph::Has_Elaborate_All_Inside() const {
  if (Kind_Counts[Elaborate_All_Edge] == 0) return false;
  // Joins_One_Component for each Elaborate_All edge, read from the tables
  // directly: every id met is one of the graph's own.
  auto component = [this](LGV_Id v) {
    const size_t i = static_cast<size_t>(v);
    return i < Component_Of_Vertex.size() ? Component_Of_Vertex[i] : 0;
  };
  // The list still has entries for edges that were removed, so a hit counts only if the edge's
  // record is live.
  for (const Edge_Ends& ends : Elaborate_All_Edges) {
    if (component(ends.Predecessor) == component(ends.Successor) &&
        Edges[static_cast<size_t>(ends.Edge)].Live)
      return true;
  }
  return false;
}

bool Library_Graph::Has_Elaborate_All_Inside_Component(Comp_Id c) const {
  for (LGV_Id v : Vertices_Of(c))
    if (Has_Elaborate_All_Inside_Vertex(v)) return true;
  return false;
}

bool Library_Graph::Has_Elaborate_All_Inside_Vertex(LGV_Id v) const {
  for (LGE_Id e : Edges_Of(v))
    if (Kind(e) == Elaborate_All_Edge && Joins_One_Component(e)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Cycles.

const Cycle_Record& Library_Graph::Cycle(LGC_Id c) const {
  // An id out of range gives the dummy record at 0, so a caller can ask about "no cycle" without a
  // test of its own.
  if (c <= 0 || static_cast<size_t>(c) >= Cycle_Table.size()) return Cycle_Table[0];
  return Cycle_Table[static_cast<size_t>(c)];
}

bool Library_Graph::Cycle_Has_Elaborate_All_Edge(LGC_Id c) const {
  for (LGE_Id e : Cycle(c).Path)
    if (Kind(e) == Elaborate_All_Edge) return true;
  return false;
}

bool Library_Graph::Cycle_Has_Static_Invocation(LGC_Id c) const {
  for (LGE_Id e : Cycle(c).Path)
    if (Is_Static_Invocation_Edge(e)) return true;
  return false;
}

bool Library_Graph::Cycle_Has_Task_Activation(LGC_Id c) const {
  for (LGE_Id e : Cycle(c).Path)
    if (Passes_Task_Activation(e)) return true;
  return false;
}

Precedence_Order Library_Graph::Compare_Cycle_Kinds(Library_Cycle_Kind k,
                                                    Library_Cycle_Kind c) const {
  if (k == c) return Equal_Precedence;
  // The order of the enumeration is the order of precedence: a kind declared earlier ranks higher,
  // and No_Cycle_Kind, the last, ranks below all others.
  return k < c ? Higher_Precedence : Lower_Precedence;
}

// Never gives Equal_Precedence: a name that is not less than the other ranks lower. A caller
// therefore has to compare the ids first, as Compare_Cycle_Edges does for the successors.
Precedence_Order Library_Graph::Compare_Vertex_Names(LGV_Id v, LGV_Id c) const {
  return Butil::Unit_Name_Less(Unit_Name_Of(v), Unit_Name_Of(c)) ? Higher_Precedence
                                                                 : Lower_Precedence;
}

// The kind decides first, then the name of the successor, and the predecessor's name only where
// both edges lead to the same vertex.
Precedence_Order Library_Graph::Compare_Cycle_Edges(LGE_Id e, LGE_Id c) const {
  Precedence_Order kinds = Compare_Cycle_Kinds(Edge_Cycle_Kind(e), Edge_Cycle_Kind(c));
  if (kinds != Equal_Precedence) return kinds;
  if (Successor(e) != Successor(c)) return Compare_Vertex_Names(Successor(e), Successor(c));
  return Compare_Vertex_Names(Predecessor(e), Predecessor(c));
}

Precedence_Order Library_Graph::Compare_Cycle_Paths(const std::vector<LGE_Id>& p,
                                                    const std::vector<LGE_Id>& c) const {
  Precedence_Order result = Equal_Precedence;
  for (size_t i = 0; i < p.size() && i < c.size() && result == Equal_Precedence; ++i)
    result = Compare_Cycle_Edges(p[i], c[i]);
  return result;
}

// Ranks two cycles for the diagnosis: by kind, then the shorter path, then fewer invocation edges,
// then the paths themselves. A cycle of 5 edges with a higher kind thus comes before one of 2
// edges with a lower kind.
Precedence_Order Library_Graph::Compare_Cycles(LGC_Id c, LGC_Id d) const {
  const Cycle_Record& a = Cycle(c);
  const Cycle_Record& b = Cycle(d);
  Precedence_Order kinds = Compare_Cycle_Kinds(a.Kind, b.Kind);
  if (kinds != Equal_Precedence) return kinds;
  if (a.Path.size() != b.Path.size())
    return a.Path.size() < b.Path.size() ? Higher_Precedence : Lower_Precedence;
  if (a.Invocation_Edge_Count != b.Invocation_Edge_Count)
    return a.Invocation_Edge_Count < b.Invocation_Edge_Count ? Higher_Precedence : Lower_Precedence;
  return Compare_Cycle_Paths(a.Path, b.Path);
}

// Takes 0 as "no edge yet", so the search can begin with nothing. L wins only if it ranks strictly
// higher; otherwise R is kept, which in the search is the edge found earlier on the path.
LGE_Id Library_Graph::Stronger_Cycle_Edge(LGE_Id l, LGE_Id r) const {
  if (l == 0) return r;
  if (r != 0 && Compare_Cycle_Edges(l, r) != Higher_Precedence) return r;
  return l;
}

void Library_Graph::Trace_Vertex(LGV_Id v, int32_t indent) const {
  Output::Put_Spaces(indent);
  Output::Put_String("library graph vertex (LGV_Id_");
  Output::Put_Int(v);
  Output::Put_String_Line(")");
  Output::Put_Spaces(indent + 2);
  Output::Put_String("Unit (U_Id_");
  Output::Put_Int(Unit(v));
  Output::Put_String(") name = ");
  Output::Put_String(Namet::Name_View(Unit_Name_Of(v)));
  Output::Put_Line_End();
}

void Library_Graph::Trace_Edge(LGE_Id e, int32_t indent) const {
  Output::Put_Spaces(indent);
  Output::Put_String("library graph edge (LGE_Id_");
  Output::Put_Int(e);
  Output::Put_String_Line(")");
  Output::Put_Spaces(indent + 2);
  Output::Put_String("kind = ");
  Output::Put_String_Line(Image(Kind(e)));
  Output::Put_Spaces(indent + 2);
  Output::Put_String("Predecessor (LGV_Id_");
  Output::Put_Int(Predecessor(e));
  Output::Put_String(") name = ");
  Output::Put_String_Line(Namet::Name_View(Unit_Name_Of(Predecessor(e))));
  Output::Put_Spaces(indent + 2);
  Output::Put_String("Successor   (LGV_Id_");
  Output::Put_Int(Successor(e));
  Output::Put_String(") name = ");
  Output::Put_String_Line(Namet::Name_View(Unit_Name_Of(Successor(e))));
}

// Lists the path by edge ids alone; Trace_Edge prints what an edge joins.
void Library_Graph::Trace_Cycle(LGC_Id c, int32_t indent) const {
  const Cycle_Record& r = Cycle(c);
  Output::Put_Spaces(indent);
  Output::Put_String("cycle (LGC_Id_");
  Output::Put_Int(c);
  Output::Put_String_Line(")");
  Output::Put_Spaces(indent + 2);
  Output::Put_String("kind = ");
  Output::Put_String_Line(Image(r.Kind));
  Output::Put_Spaces(indent + 2);
  Output::Put_String("invocation edges = ");
  Output::Put_Int(r.Invocation_Edge_Count);
  Output::Put_Line_End();
  Output::Put_Spaces(indent + 2);
  Output::Put_String("length: ");
  Output::Put_Int(static_cast<int32_t>(r.Path.size()));
  Output::Put_Line_End();
  for (LGE_Id e : r.Path) {
    Output::Put_Spaces(indent + 4);
    Output::Put_String("library graph edge (LGE_Id_");
    Output::Put_Int(e);
    Output::Put_String_Line(")");
  }
}

// The containers of one component's search.
struct Library_Graph::Search_State {
  std::vector<LGE_Id> Path;      // the path stack
  std::vector<uint8_t> Deleted;  // by vertex
  std::vector<uint8_t> Visited;  // by vertex
  // The visited vertices in the order they were met, so that the marks can be undone back to a
  // given vertex.
  std::vector<LGV_Id> Visited_Stack;
  // Reaching either of these closes a cycle. End_2 is 0 when the start has no bound partner.
  LGV_Id End_1 = 0, End_2 = 0;  // the end set
  // Whether the component has an Elaborate_All edge inside, in which case every spec is bound to
  // its body.
  bool EA = false;
};

// Turns the current path into a cycle record and files it in Cycle_List by precedence.
void Library_Graph::Store_Cycle(Search_State& s, LGE_Id most_significant, int32_t invocations,
                                int32_t indent) {
  Cycle_Record record;
  record.Path = s.Path;
  // Turns the path until the most significant edge is in front, so that a cycle reads the same
  // wherever the search entered it. With 4 the most significant, the path 7, 4, 9 becomes 4, 9, 7.
  // The bound on the turns ends the loop even if the edge is not on the path.
  for (size_t turns = 0; turns < record.Path.size() && record.Path.front() != most_significant;
       ++turns)
    std::rotate(record.Path.begin(), record.Path.begin() + 1, record.Path.end());
  record.Invocation_Edge_Count = invocations;
  record.Kind = most_significant != 0 ? Edge_Cycle_Kind(most_significant) : No_Cycle_Kind;
  // The record must be in the table before the list is searched, because Compare_Cycles takes ids.
  Cycle_Table.push_back(std::move(record));
  LGC_Id id = static_cast<LGC_Id>(Cycle_Table.size()) - 1;
  if (Debug::Underscore_Flag('t')) Trace_Cycle(id, indent);
  // Walks past every cycle that the new one does not outrank, so among equals the one found first
  // stays in front.
  auto at = Cycle_List.begin();
  while (at != Cycle_List.end() && Compare_Cycles(id, *at) != Higher_Precedence) ++at;
  Cycle_List.insert(at, id);
}

void Library_Graph::Discover_Cycles() {
  Phase_Start_Text(Cycle_Discovery);
  // Shared by all components, so the limit applies to the cycles of the whole graph and not to
  // each component.
  int32_t count = 0;
  Search_State s;
  // The marks are allocated once for all vertices and cleared after each component only for its
  // members, which keeps the cost in line with the size of the component.
  s.Deleted.assign(static_cast<size_t>(Vertex_Count()) + 1, 0);
  s.Visited.assign(static_cast<size_t>(Vertex_Count()) + 1, 0);
  for (Comp_Id c = 1; c <= Component_Count(); ++c) {
    Search_Component_Cycles(s, c, count);
    // A search stays inside its component.
    for (LGV_Id v : Vertices_Of(c))
      s.Deleted[static_cast<size_t>(v)] = s.Visited[static_cast<size_t>(v)] = 0;
    s.Path.clear();
    s.Visited_Stack.clear();
  }
  Phase_End_Text(Cycle_Discovery);
}

// A depth-first search for the elementary cycles through each vertex of the
// component, kept on an explicit stack in the order a recursive search would
// visit.  A start vertex is deleted once all cycles through it are found; a
// vertex from which no cycle was found stays visited for the rest of the
// search from the current start.
void Library_Graph::Search_Component_Cycles(Search_State& s, Comp_Id comp, int32_t& count) {
  const bool trace = Debug::Underscore_Flag('t');
  s.EA = Has_Elaborate_All_Inside_Component(comp);
  if (trace) {
    Output::Put_Line_End();
    Output::Put_String("component (Comp_");
    Output::Put_Int(comp);
    Output::Put_String_Line(")");
  }
  struct Frame {
    LGV_Id V;
    LGE_Id M;
    int32_t I;
    bool Start;
    int32_t N;
    bool Via_Edge;  // entered through an edge on the path stack
    uint8_t Stage;  // 0 entry, 1 edges, 2 after the partner
    size_t Next;
    bool Found;
  };
  std::vector<Frame> frames;

  for (LGV_Id start : Vertices_Of(comp)) {
    s.End_1 = start;
    s.End_2 = 0;
    // If the start is bound to a partner, coming back to either part closes the cycle, since the
    // two are elaborated as one.
    if (s.EA || In_Elaborate_Body_Pair(start)) s.End_2 = Bound_Partner(start, s.EA);
    frames.push_back({start, 0, 0, true, 2, false, 0, 0, false});
    bool result = false;
    bool returned = false;  // a frame just ended with RESULT
    while (!frames.empty()) {
      // Hands the result of the frame that just ended to its parent, which then goes on from the
      // stage and the edge it had reached.
      if (returned) {
        returned = false;
        Frame& parent = frames.back();
        if (result) parent.Found = true;
        continue;
      }
      Frame& f = frames.back();
      const size_t vi = static_cast<size_t>(f.V);
      // Ends the top frame with FOUND as its result. The edge on the path belongs to the frame
      // that was entered through it and must leave with it; a frame entered as a partner put none
      // there. References to the frame are dead after this call.
      auto finish = [&](bool found) {
        bool via = frames.back().Via_Edge;
        frames.pop_back();
        if (via) s.Path.pop_back();
        result = found;
        returned = !frames.empty();
      };
      if (f.Stage == 0) {
        // Once the limit is reached, each new frame ends at once, while the frames below unwind in
        // the usual way and keep the path in step.
        if (count >= Cycle_Search_Limit) {
          finish(false);
          continue;
        }
        // This test must come before the one for visited vertices: the start is itself marked as
        // visited, so a way back to it would otherwise be turned away. The start's own frame is
        // exempt, or it would report a cycle without edges.
        if (!f.Start && (f.V == s.End_1 || f.V == s.End_2)) {
          if (trace) Trace_Vertex(f.V, f.N);
          Store_Cycle(s, f.M, f.I, f.N);
          ++count;
          finish(true);
          continue;
        }
        if (s.Deleted[vi] != 0 || s.Visited[vi] != 0) {
          finish(false);
          continue;
        }
        if (trace) Trace_Vertex(f.V, f.N);
        s.Visited[vi] = 1;
        s.Visited_Stack.push_back(f.V);
        f.Stage = 1;
        continue;
      }
      if (f.Stage == 1) {
        const std::span<const LGE_Id> out = Out_Edges.Of(vi);
        if (f.Next < out.size()) {
          // Next moves on before the child is pushed, because the push may move the frames and
          // leave F dangling.
          LGE_Id e = out[f.Next++];
          if (!Is_Cycle_Edge(e)) continue;
          int32_t i2 = Kind(e) == Invocation_Edge ? f.I + 1 : f.I;
          LGE_Id m2 = Stronger_Cycle_Edge(e, f.M);
          int32_t n = f.N;
          if (trace) Trace_Edge(e, n + 2);
          s.Path.push_back(e);
          frames.push_back({Successor(e), m2, i2, false, n + 4, true, 0, 0, false});
          continue;
        }
        // Set before the partner is pushed, so that the frame resumes behind this step and does
        // not enter the partner twice.
        f.Stage = 2;
        if (s.EA || In_Elaborate_Body_Pair(f.V)) {
          LGV_Id partner = Bound_Partner(f.V, s.EA);
          if (partner != 0) {
            Frame child{partner, f.M, f.I, f.Start, f.N, false, 0, 0, false};
            frames.push_back(child);
            continue;
          }
        }
        continue;
      }
      // Stage 2: the vertex's search is done.
      if (!f.Start && !f.Found) {
        finish(false);
        continue;
      }
      LGV_Id v = f.V;
      // Unmarks V and all that was visited after it, so that another path from the same start can
      // pass through them and find further cycles.
      while (!s.Visited_Stack.empty()) {
        LGV_Id w = s.Visited_Stack.back();
        s.Visited_Stack.pop_back();
        s.Visited[static_cast<size_t>(w)] = 0;
        if (w == v) break;
      }
      // The partner of the start was entered with the same mark, so it is deleted too; when its
      // own turn as a start comes, its frame ends at once.
      if (f.Start) s.Deleted[vi] = 1;
      finish(f.Found);
    }
  }
}

// ---------------------------------------------------------------------------
// Invocation graph.

Invocation_Graph::Invocation_Graph(int32_t vertex_estimate, int32_t edge_estimate,
                                   Library_Graph& owner)
    : Owner(&owner) {
  // As in the library graph, entry 0 of each table is a dummy so that ids count from 1.
  Vertices.reserve(static_cast<size_t>(vertex_estimate) + 1);
  Vertices.emplace_back();
  Out_Edges.Reserve(static_cast<size_t>(vertex_estimate) + 1,
                    2 * static_cast<size_t>(edge_estimate));
  Out_Edges.Add_List();
  Edges.reserve(static_cast<size_t>(edge_estimate) + 1);
  Edges.emplace_back();
  Relations_Hashed.reserve(static_cast<size_t>(vertex_estimate) + 1);
  Relations_Hashed.push_back(0);
  Signature_Vertex_Map.assign(static_cast<size_t>(ALI::Invocation_Signatures.Last_Index()) + 1, 0);
}

void Invocation_Graph::Add_Invocation_Vertex(ALI::IC_Id construct, LGV_Id body_vertex,
                                             LGV_Id spec_vertex) {
  // Vertices are found by signature, one for each; a further construct with the same signature is
  // ignored.
  ALI::IS_Id signature = ALI::Invocation_Constructs[construct].Signature;
  Types::Internal_Check(signature > 0, "bindo_graphs.cc: construct without signature");
  if (static_cast<size_t>(signature) >= Signature_Vertex_Map.size())
    Signature_Vertex_Map.resize(static_cast<size_t>(signature) + 1, 0);
  if (Signature_Vertex_Map[static_cast<size_t>(signature)] != 0) return;
  // A tag word holds the target shifted left by 5 bits, and a target of at most 2 to the 26th
  // still fits into 32 bits that way.
  Types::Internal_Check(Vertex_Count() < (1 << 26), "bindo_graphs.cc: too many constructs");
  Vertices.push_back({body_vertex, construct, spec_vertex});
  Out_Edges.Add_List();
  Relations_Hashed.push_back(0);
  IGV_Id id = Vertex_Count();
  Signature_Vertex_Map[static_cast<size_t>(signature)] = id;
  // The elaboration procedures of specs and bodies are the roots, remembered here so that they
  // need not be searched for among all vertices.
  ALI::Construct_Kind kind = ALI::Invocation_Constructs[construct].Kind;
  if (kind == ALI::Elaborate_Body_Procedure || kind == ALI::Elaborate_Spec_Procedure)
    Roots.push_back(id);
}

// Joins two constructs at most once. A second relation between the same two is dropped even if its
// kind differs, so the first one stands.
void Invocation_Graph::Add_Invocation_Edge(IGV_Id source, IGV_Id target, ALI::IR_Id relation) {
  Types::Internal_Check(
      source > 0 && source <= Vertex_Count() && target > 0 && target <= Vertex_Count(),
      "bindo_graphs.cc: invocation edge between absent vertices");
  const size_t si = static_cast<size_t>(source);
  const bool hashed = Relations_Hashed[si] != 0;
  if (hashed) {
    if (!Known_Relations.Insert(Pair_Key(source, target))) return;
  } else {
    for (uint32_t word : Out_Edges.Tags_Of(si))
      if (Word_Target(word) == target) return;
  }
  Edges.push_back({relation, source, target});
  // The lower 5 bits take the kind of the relation, which has 20 values, and the rest the target:
  // a call to vertex 3 gives 3 * 32 + 2 = 98. Readers get both without touching the edge or its
  // relation.
  Out_Edges.Append(si, Edge_Count(),
                   static_cast<uint32_t>(target) << 5 | ALI::Invocation_Relation[relation].Kind);
  // Up to 16 edges are scanned; the 17th puts all targets of the source into the set, the new one
  // included, and from then on the set alone decides.
  if (!hashed && Out_Edges.Of(si).size() > 16) {
    Relations_Hashed[si] = 1;
    for (uint32_t word : Out_Edges.Tags_Of(si))
      Known_Relations.Insert(Pair_Key(source, Word_Target(word)));
  }
  ++Kind_Counts[ALI::Invocation_Relation[relation].Kind];
}

// Gives 0 both for a signature outside the map and for one without a vertex, so a relation to an
// unknown construct can be told by the result.
IGV_Id Invocation_Graph::Vertex_Of_Signature(ALI::IS_Id signature) const {
  if (signature <= 0 || static_cast<size_t>(signature) >= Signature_Vertex_Map.size()) return 0;
  return Signature_Vertex_Map[static_cast<size_t>(signature)];
}

const Invocation_Vertex_Record& Invocation_Graph::Vertex(IGV_Id v) const {
  Types::Internal_Check(v > 0 && v <= Vertex_Count(), "bindo_graphs.cc: absent invocation vertex");
  return Vertices[static_cast<size_t>(v)];
}

// Must agree with the test in Add_Invocation_Vertex that fills Roots.
bool Invocation_Graph::Is_Root_Vertex(IGV_Id v) const {
  ALI::Construct_Kind kind = ALI::Invocation_Constructs[Construct(v)].Kind;
  return kind == ALI::Elaborate_Body_Procedure || kind == ALI::Elaborate_Spec_Procedure;
}

Types::Name_Id Invocation_Graph::Construct_Name(IGV_Id v) const {
  return ALI::Name(ALI::Invocation_Constructs[Construct(v)].Signature);
}
int32_t Invocation_Graph::Construct_Line(IGV_Id v) const {
  return ALI::Line(ALI::Invocation_Constructs[Construct(v)].Signature);
}
int32_t Invocation_Graph::Construct_Column(IGV_Id v) const {
  return ALI::Column(ALI::Invocation_Constructs[Construct(v)].Signature);
}

const Invocation_Edge_Record& Invocation_Graph::Edge(IGE_Id e) const {
  Types::Internal_Check(e > 0 && e <= Edge_Count(), "bindo_graphs.cc: absent invocation edge");
  return Edges[static_cast<size_t>(e)];
}

// Looked up through the edge's relation; a walk over Target_Words_Of finds the same kind in the
// lower bits of the word.
ALI::Relation_Kind Invocation_Graph::Relation_Kind_Of(IGE_Id e) const {
  return ALI::Invocation_Relation[Relation(e)].Kind;
}

std::span<const IGE_Id> Invocation_Graph::Edges_Of(IGV_Id v) const {
  Types::Internal_Check(v > 0 && v <= Vertex_Count(), "bindo_graphs.cc: absent invocation vertex");
  return Out_Edges.Of(static_cast<size_t>(v));
}

// The words stand in the same order as the ids from Edges_Of, so one index serves for both. Adding
// an edge may move the lists and invalidate either span.
std::span<const uint32_t> Invocation_Graph::Target_Words_Of(IGV_Id v) const {
  Types::Internal_Check(v > 0 && v <= Vertex_Count(), "bindo_graphs.cc: absent invocation vertex");
  return Out_Edges.Tags_Of(static_cast<size_t>(v));
}

// Compares V with the body vertex of each root and gives the first match, or 0 if V has no
// elaboration procedure in the graph.
IGV_Id Invocation_Graph::Root_Of_Library_Vertex(LGV_Id v) const {
  for (IGV_Id r : Roots)
    if (Body_Vertex(r) == v) return r;
  return 0;
}

}  // namespace Bindo
