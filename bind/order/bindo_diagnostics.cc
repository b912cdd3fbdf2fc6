/*
 * Turns the cycles of a library graph into binder messages. Report_Cycles has the graph find its
 * cycles, then hands one or all of them to a Diagnosis, which writes the reason, one explanation
 * per edge and the suggestions. An invocation edge may be expanded further into the paths through
 * the invocation graph that give rise to it. Message texts take their names and numbers from the
 * global insertion slots of Binderr, so the slots must be filled before each message that uses
 * them.
 */
#include "bind/order/bindo_diagnostics.h"

#include <string_view>
#include <vector>

#include "bind/order/bindo_phases.h"
#include "bind/order/bindo_validators.h"
#include "bind/order/bindo_writers.h"
#include "core/debug.h"
#include "libinfo/binderr.h"

namespace Bindo {

namespace {

// The restriction No_Entry_Calls_In_Elaboration_Code.
constexpr int No_Entry_Calls_In_Elaboration_Code = 20;

void Info(std::string_view text) { Binderr::Binder_Info_Message(text); }

// Both slots are written on every call: with one name given, the second becomes No_Name, so no
// unit from an earlier message lingers there. The first $ of a text takes FIRST, the next takes
// SECOND.
void Units(Types::Unit_Name_Id first, Types::Unit_Name_Id second = Types::No_Name) {
  Binderr::Binder_Insert_Unit_1 = first;
  Binderr::Binder_Insert_Unit_2 = second;
}

// Holds references only, so the invocation graph and its library graph must outlive it.
class Diagnosis {
 public:
  explicit Diagnosis(const Invocation_Graph& graph) : IG(graph), G(graph.Owner_Library_Graph()) {}

  void Diagnose_One_Cycle(LGC_Id cycle);

 private:
  Types::Unit_Name_Id Name(LGV_Id v) const { return G.Unit_Name_Of(v); }
  void Write_Cycle_Explanation(LGE_Id first);
  void Write_Cycle_Transition(LGE_Id current, LGE_Id next, bool elaborate_all_active);
  void Write_Invocation_Transition(LGV_Id source, LGV_Id destination);
  void Write_Invocation_Paths(LGV_Id source, LGV_Id destination);
  void Write_One_Invocation_Path(LGV_Id source, const std::vector<IGE_Id>& path, int32_t number);
  void Write_Invocation_Step(IGE_Id edge);
  void Write_Cycle_Suggestions(LGC_Id cycle, LGE_Id first);

  const Invocation_Graph& IG;
  const Library_Graph& G;
};

// Each edge is explained together with the one after it, and the last edge with the first, which
// closes the circle: a path of e1, e2, e3 gives the pairs (e1, e2), (e2, e3), (e3, e1). An empty
// path returns before the phase is started, as it has no first edge to read.
void Diagnosis::Diagnose_One_Cycle(LGC_Id cycle) {
  const std::vector<LGE_Id>& path = G.Cycle(cycle).Path;
  if (path.empty()) return;
  const bool elaborate_all_active = G.Cycle_Has_Elaborate_All_Edge(cycle);
  Phase_Start_Text(Cycle_Diagnostics);
  LGE_Id first = path.front();
  Write_Cycle_Explanation(first);
  for (size_t i = 0; i < path.size(); ++i)
    Write_Cycle_Transition(path[i], i + 1 < path.size() ? path[i + 1] : first,
                           elaborate_all_active);
  Write_Cycle_Suggestions(cycle, first);
  Phase_End_Text(Cycle_Diagnostics);
}

// The successor of the first edge, the dependent end, stands for the whole cycle. The transitions
// start from this unit, and the last of them leads back to it.
void Diagnosis::Write_Cycle_Explanation(LGE_Id first) {
  Units(Name(G.Successor(first)));
  Binderr::Binder_Message("Elaboration circularity detected");
  Info("");
  Info("  Reason:");
  Info("");
  Units(Name(G.Successor(first)));
  Info("    unit $ depends on its own elaboration");
  Info("");
  Info("  Circularity:");
  Info("");
}

void Diagnosis::Write_Cycle_Transition(LGE_Id current, LGE_Id next, bool elaborate_all_active) {
  const LGV_Id s = G.Successor(current);
  const LGV_Id a = G.Predecessor(current);
  const LGV_Id x = G.Successor(next);
  const bool same = a == x;
  // The lines of a dependency that reaches the expected destination only
  // through the closure of Elaborate_All or Elaborate_Body.
  auto closure_lines = [&]() {
    // The flag belongs to the cycle, not to this edge: one Elaborate_All edge anywhere in the
    // cycle makes every such gap read as part of its closure.
    if (elaborate_all_active) {
      Units(Name(x));
      Info("    unit $ is in the closure of pragma Elaborate_All");
    } else {
      Units(Name(a));
      Info("    unit $ is subject to pragma Elaborate_Body");
      Units(Name(x));
      Info("    unit $ is in the closure of pragma Elaborate_Body");
    }
  };
  switch (G.Kind(current)) {
    case Elaborate_All_Edge:
      Units(Name(s), Name(same ? x : a));
      Info("    unit $ has with clause and pragma Elaborate_All for unit $");
      if (!same) {
        Units(Name(x));
        Info("    unit $ is in the closure of pragma Elaborate_All");
      }
      break;
    case Elaborate_Edge:
      // An Elaborate on a spec also gives an edge from its body. The with clause names the spec,
      // so the spec is taken from the pair for the first line, and the body is then named as part
      // of the closure.
      if (same && G.Is_Body_Of_Pair(a)) {
        Units(Name(s), Name(G.Corresponding_Item(a)));
        Info("    unit $ has with clause and pragma Elaborate for unit $");
        Units(Name(a));
        Info("    unit $ is in the closure of pragma Elaborate");
      } else {
        Units(Name(s), Name(a));
        Info("    unit $ has with clause and pragma Elaborate for unit $");
        if (!same) {
          Units(Name(x));
          Info("    unit $ is in the closure of pragma Elaborate");
        }
      }
      break;
    case Forced_Edge:
      Units(Name(s), Name(a));
      Info("    unit $ has a dependency on unit $ forced by -f switch");
      if (!same) closure_lines();
      break;
    case Invocation_Edge:
      // The destination is the next edge's successor X rather than this edge's predecessor, so the
      // line joins up with the next one without a closure line.
      Write_Invocation_Transition(s, x);
      break;
    default:
      Units(Name(s), Name(a));
      Info("    unit $ has with clause for unit $");
      if (!same) closure_lines();
      break;
  }
}

void Diagnosis::Write_Invocation_Transition(LGV_Id source, LGV_Id destination) {
  Units(Name(source), Name(destination));
  Info("    unit $ invokes a construct of unit $ at elaboration time");
  // The individual paths are written only for a source unit whose encoding is Full_Path_Encoding;
  // otherwise the single line above is all that is told.
  if (G.Encoding_Of(source) != ALI::Full_Path_Encoding) return;
  Write_Invocation_Paths(source, destination);
}

// Every simple path from the source's elaboration root to the first step
// that enters the destination's unit part from another one, on an explicit
// stack in the order of a recursive search.
void Diagnosis::Write_Invocation_Paths(LGV_Id source, LGV_Id destination) {
  IGV_Id root = IG.Root_Of_Library_Vertex(source);
  if (root == 0) return;
  std::vector<IGE_Id> path;
  std::vector<bool> visited(static_cast<size_t>(IG.Vertex_Count()) + 1, false);
  int32_t number = 1;
  struct Frame {
    IGV_Id V;
    size_t Next;
  };
  std::vector<Frame> frames;
  // Enters V, reached from a vertex whose body lies in FROM. Arrival at the destination is tested
  // before the visited mark, and it ends the path there: the path is written and V is not
  // expanded. Requiring a change of unit part keeps the root from counting as an arrival when
  // source and destination are the same. True means that a frame was pushed.
  auto enter = [&](IGV_Id v, LGV_Id from) {
    LGV_Id body = IG.Body_Vertex(v);
    if (body == destination && body != from) {
      Write_One_Invocation_Path(source, path, number++);
      return false;
    }
    if (visited[static_cast<size_t>(v)]) return false;
    visited[static_cast<size_t>(v)] = true;
    frames.push_back({v, 0});
    return true;
  };
  enter(root, source);
  while (!frames.empty()) {
    Frame& f = frames.back();
    const std::span<const IGE_Id> out = IG.Edges_Of(f.V);
    if (f.Next < out.size()) {
      IGE_Id e = out[f.Next++];
      // Read before enter is called, since its push_back may move the frames and leave F dangling.
      LGV_Id from = IG.Body_Vertex(f.V);
      // The edge goes on the path first, so that a path written by enter includes its final step;
      // it comes off again if no frame was pushed for it.
      path.push_back(e);
      if (!enter(IG.Target(e), from)) path.pop_back();
      continue;
    }
    // Only vertices on the current path stay marked, so a vertex can take part in several paths.
    // With edges R-A, R-B, A-C, B-C and C-D, where D is the destination, both R-A-C-D and R-B-C-D
    // are written.
    visited[static_cast<size_t>(f.V)] = false;
    frames.pop_back();
    // The root's frame was entered without an edge, so there is none to take off when it leaves.
    if (!frames.empty()) path.pop_back();
  }
}

void Diagnosis::Write_One_Invocation_Path(LGV_Id source, const std::vector<IGE_Id>& path,
                                          int32_t number) {
  Binderr::Binder_Insert_Nat_1 = number;
  Info("      path #:");
  Units(Name(source));
  Info("        elaboration of unit $");
  for (IGE_Id e : path) Write_Invocation_Step(e);
}

void Diagnosis::Write_Invocation_Step(IGE_Id edge) {
  const IGV_Id t = IG.Target(edge);
  const ALI::Relation_Kind kind = IG.Relation_Kind_Of(edge);
  Types::Name_Id construct = IG.Construct_Name(t);
  Types::Name_Id extra = ALI::Invocation_Relation[IG.Relation(edge)].Extra;
  // Every step text ends in {:#:#, which takes this file, line and column, so they are set once
  // for all kinds. The file is that of the target's spec vertex.
  Binderr::Binder_Insert_File_1 = G.Unit_File_Of(IG.Spec_Vertex(t));
  Binderr::Binder_Insert_Nat_1 = IG.Construct_Line(t);
  Binderr::Binder_Insert_Nat_2 = IG.Construct_Column(t);
  auto step = [](Types::Name_Id name, std::string_view text) {
    Binderr::Binder_Insert_Name = name;
    Info(text);
  };
  switch (kind) {
    case ALI::Accept_Alternative:
      step(construct, "        selection of entry % declared at {:#:#");
      break;
    case ALI::Access_Taken:
      step(construct, "        aliasing of subprogram % declared at {:#:#");
      break;
    case ALI::Call:
      step(construct, "        call to subprogram % declared at {:#:#");
      break;
    case ALI::Controlled_Adjustment:
    case ALI::Internal_Controlled_Adjustment:
      // For kinds that concern a type, or the subprogram of a postcondition, the name comes from
      // the relation's Extra; the construct's own name is used for calls, entries, aliasing and
      // instantiations.
      step(extra, "        adjustment actions for type % declared at {:#:#");
      break;
    case ALI::Controlled_Finalization:
    case ALI::Internal_Controlled_Finalization:
      step(extra, "        finalization actions for type % declared at {:#:#");
      break;
    case ALI::Controlled_Initialization:
    case ALI::Internal_Controlled_Initialization:
    case ALI::Type_Initialization:
      step(extra, "        initialization actions for type % declared at {:#:#");
      break;
    case ALI::Default_Initial_Condition_Verification:
      step(extra, "        verification of Default_Initial_Condition for type % declared at {:#:#");
      break;
    case ALI::Initial_Condition_Verification:
      step(Types::No_Name, "        verification of Initial_Condition declared at {:#:#");
      break;
    case ALI::Instantiation:
      step(construct, "        instantiation % declared at {:#:#");
      break;
    case ALI::Invariant_Verification:
      step(extra, "        verification of invariant for type % declared at {:#:#");
      break;
    case ALI::Postcondition_Verification:
      step(extra, "        verification of postcondition for subprogram % declared at {:#:#");
      break;
    case ALI::Protected_Entry_Call:
      step(construct, "        call to protected entry % declared at {:#:#");
      break;
    case ALI::Protected_Subprogram_Call:
      step(construct, "        call to protected subprogram % declared at {:#:#");
      break;
    case ALI::Task_Activation:
      step(Types::No_Name, "        activation of local task declared at {:#:#");
      break;
    case ALI::Task_Entry_Call:
      step(construct, "        call to task entry % declared at {:#:#");
      break;
    case ALI::No_Invocation:
      break;
  }
}

void Diagnosis::Write_Cycle_Suggestions(LGC_Id cycle, LGE_Id first) {
  const LGV_Id p = G.Predecessor(first);
  const LGV_Id q = G.Successor(first);
  Info("");
  Info("  Suggestions:");
  Info("");
  switch (G.Kind(first)) {
    case Elaborate_All_Edge:
      Units(Name(p), Name(q));
      Info("    change pragma Elaborate_All for unit $ to Elaborate in unit $");
      Units(Name(p), Name(q));
      Info("    remove pragma Elaborate_All for unit $ in unit $");
      break;
    case With_Edge:
      if (G.In_Elaborate_Body_Pair(q)) {
        Units(Name(G.Is_Body_Of_Pair(q) ? G.Corresponding_Item(q) : q));
        Info("    remove pragma Elaborate_Body in unit $");
      }
      break;
    case Elaborate_Edge:
      Units(Name(p), Name(q));
      Info("    remove pragma Elaborate for unit $ in unit $");
      break;
    case Forced_Edge:
      Units(Name(q), Name(p));
      Info("    remove the dependency of unit $ on unit $ from the argument of switch -f");
      Info("    remove switch -f");
      break;
    default:
      break;
  }
  if (G.Cycle(cycle).Invocation_Edge_Count != 0) {
    // The restriction is suggested only if it is not already set and the cycle has a task
    // activation for it to act on.
    if (!ALI::Merged_Restrictions.Set[No_Entry_Calls_In_Elaboration_Code] &&
        G.Cycle_Has_Task_Activation(cycle))
      Info("    use pragma Restrictions (No_Entry_Calls_In_Elaboration_Code)");
    if (G.Cycle_Has_Static_Invocation(cycle))
      Info("    use the dynamic elaboration model (compiler switch -vornE)");
  }
  if (G.Kind(first) == Invocation_Edge && G.Encoding_Of(q) != ALI::Full_Path_Encoding)
    Info("    use detailed invocation information (compiler switch -vornd_F)");
  // Offered only when further cycles exist and just one of them is being shown.
  if (G.Cycle_Count() > 1 && !Debug::Underscore_Flag('C'))
    Info("    diagnose all circularities (binder switch -d_C)");
  Info("");
}

}  // namespace

// Discovery must come first: the checks, the dump, the count and the top cycle all read what it
// stores in the library graph.
void Report_Cycles(const Invocation_Graph& graph, Order_Status) {
  Library_Graph& lg = graph.Owner_Library_Graph();
  lg.Discover_Cycles();
  Check_All_Cycles(lg);
  Dump_Cycles(lg);
  if (lg.Cycle_Count() == 0) {
    // The elaboration stopped, yet no cycle could be isolated: the bind
    // still fails, and says so.
    Binderr::Binder_Message("Elaboration circularity detected");
    Info("  no cycle could be isolated");
    return;
  }
  Diagnosis diagnosis(graph);
  // With the flag, each cycle found gets its own full diagnosis and error message; without it,
  // only the graph's top cycle does.
  if (Debug::Underscore_Flag('C')) {
    for (LGC_Id c : lg.Cycles()) diagnosis.Diagnose_One_Cycle(c);
  } else {
    diagnosis.Diagnose_One_Cycle(lg.Top_Cycle());
  }
}

}  // namespace Bindo
