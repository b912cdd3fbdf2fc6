// The legacy elaboration order: the component pass, the older pass, the
// preference predicates and the entry that runs them.

#include "bind/order/legacy_order.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bind/order/legacy_graph.h"
#include "bind/order/order_options.h"
#include "core/debug.h"
#include "core/output.h"
#include "libinfo/binderr.h"
#include "libinfo/butil.h"

namespace Bindo {

namespace Legacy {

using ALI::Unit;

namespace {

void Put_Unit(U_Id u) { Butil::Put_Unit_Name(Unit[u].Full_Unit_Name); }

void Trace(std::string_view text) { Output::Put_String_Line(text); }

}  // namespace

// --- The ready list, doubly linked so that a unit leaves it at once.

void Push_Ready(U_Id u) {
  // A unit already listed must not be linked again: relinking it would overwrite its own links and
  // cut off whatever stands behind it.
  if (UNR[u].On_Ready_List) return;
  UNR[u].Next_Ready = Ready_List;
  UNR[u].Prev_Ready = 0;
  if (Ready_List != 0) UNR[Ready_List].Prev_Ready = u;
  Ready_List = u;
  UNR[u].On_Ready_List = true;
}

void Remove_Ready(U_Id u) {
  // The guard matters because an unlisted unit has both links 0. Without it the code below would
  // take that unit for the head and set Ready_List to 0, losing the whole list.
  if (!UNR[u].On_Ready_List) return;
  const U_Id next = UNR[u].Next_Ready, prev = UNR[u].Prev_Ready;
  // Prev_Ready is 0 just for the head, since Push_Ready numbers a backward link only when another
  // unit is pushed in front.
  if (prev == 0) {
    Ready_List = next;
  } else {
    UNR[prev].Next_Ready = next;
  }
  if (next != 0) UNR[next].Prev_Ready = prev;
  UNR[u].Next_Ready = UNR[u].Prev_Ready = 0;
  UNR[u].On_Ready_List = false;
}

// --- Placing a unit.

void Select_Next_Unit(Elaboration_Order& order, U_Id u, std::string_view trace_text) {
  // An Elaborate_Body spec is followed at once by its body: a loop rather
  // than a call of itself.
  for (;;) {
    if (Debug::Plain_Flag('c')) {
      Output::Put_String("Choosing Unit ");
      Put_Unit(u);
      Output::Put_String(trace_text);
    }
    order.push_back(u);

    Remove_Ready(u);

    // Every outgoing edge is released once, so Num_Pred reaches 0 on the last pending edge and the
    // later unit is pushed a single time. A unit with two edges from U is decremented twice,
    // matching how its edges were counted.
    for (Edge_Id e = UNR[u].Succ_List; e != 0; e = Succ[e].Next_Edge) {
      const U_Id v = Succ[e].Later;
      --UNR[v].Num_Pred;
      if (Debug::Plain_Flag('n')) {
        Output::Put_String("  decrementing Num_Pred for unit ");
        Put_Unit(v);
        Output::Put_String(" new value = ");
        Output::Put_Int(UNR[v].Num_Pred);
        Output::Put_Line_End();
      }
      if (UNR[v].Num_Pred == 0) Push_Ready(v);
      // Takes back, edge by edge, what Count_Component_Preds added to the later unit's
      // representative. Both must use the same test on Component_Root, or a component would never
      // reach 0 or would reach it too early.
      if (Component_Pass && UNR[v].Component_Root != UNR[u].Component_Root) {
        const U_Id root = UNR[v].Component_Root;
        --UNR[root].SCC_Num_Pred;
        if (Debug::Plain_Flag('n')) {
          Output::Put_String("  decrementing SCC_Num_Pred for unit ");
          Put_Unit(v);
          Output::Put_String(" new value = ");
          Output::Put_Int(UNR[root].SCC_Num_Pred);
          Output::Put_Line_End();
        }
      }
    }

    // The trace prints these as a sum, units placed plus units left against the size of UNR, such
    // as 2+3=5.
    --Units_Left;
    ++Units_Chosen;
    if (Debug::Plain_Flag('c')) {
      Output::Put_Char(' ');
      Output::Put_Int(Units_Chosen);
      Output::Put_Char('+');
      Output::Put_Int(Units_Left);
      Output::Put_Char('=');
      Output::Put_Int(UNR.Last_Index());
      Output::Put_Line_End();
    }
    // Positions are 1-based because 0 means "not placed" to Is_Placed and Is_Waiting_Body.
    UNR[u].Order_Index = Units_Chosen;

    // Only a spec with a body record before it has a body to place.
    const ALI::Unit_Entry& entry = Unit[u];
    // The body's record is U - 1. The spec's edge to it was released in the loop above, and edges
    // aimed at such a body were moved to the spec when the graph was built, so nothing else holds
    // the body back.
    if (entry.Elaborate_Body && entry.Part == ALI::Is_Spec && !entry.SAL_Interface) {
      u = u - 1;
      trace_text = " [Elaborate_Body]";
      continue;
    }
    return;
  }
}

// --- Preference predicates.

namespace {

// True for a body whose spec is already placed. The test of Part comes first because U + 1 is the
// spec's record only for Is_Body; an Is_Body_Only unit has no spec there.
bool Is_Waiting_Body(U_Id u) { return Unit[u].Part == ALI::Is_Body && UNR[u + 1].Order_Index != 0; }

bool Is_Body_Unit(U_Id u) {
  return Unit[u].Part == ALI::Is_Body || Unit[u].Part == ALI::Is_Body_Only;
}

bool Is_Pure_Or_Preelab(U_Id u) {
  // For a body with a spec record the flags are read from the spec, so both halves of a pair rank
  // alike under this rule.
  const U_Id s = Unit[u].Part == ALI::Is_Body ? u + 1 : u;
  return Unit[s].Preelaborable || Unit[s].Pure;
}

bool Is_Body_Desirable(U_Id u) { return Unit[u].Body_Elab_Desirable; }

// The result of a deciding rule, with its trace line under -db.
bool Decide(bool result, std::string_view trace) {
  if (Debug::Plain_Flag('b')) Trace(trace);
  return result;
}

void Trace_Header(std::string_view name, U_Id u1, U_Id u2) {
  if (!Debug::Plain_Flag('b')) return;
  Output::Put_String(name);
  Output::Put_String(" (");
  Put_Unit(u1);
  Output::Put_String(", ");
  Put_Unit(u2);
  Output::Put_String(")");
  Output::Put_Line_End();
}

// What both choices prefer, in this order: predefined units, internal
// units, then pure or preelaborated ones; nothing when these do not decide.
std::optional<bool> Shared_Preference(U_Id u1, U_Id u2) {
  // Each rule decides only when exactly one of the two units has the property. When both or
  // neither have it, control falls to the next rule.
  if (Unit[u1].Predefined && !Unit[u2].Predefined)
    return Decide(true, "  True: u1 is predefined, u2 is not");
  if (Unit[u2].Predefined && !Unit[u1].Predefined)
    return Decide(false, "  False: u2 is predefined, u1 is not");

  if (Unit[u1].Internal && !Unit[u2].Internal)
    return Decide(true, "  True: u1 is internal, u2 is not");
  if (Unit[u2].Internal && !Unit[u1].Internal)
    return Decide(false, "  False: u2 is internal, u1 is not");

  const bool p1 = Is_Pure_Or_Preelab(u1), p2 = Is_Pure_Or_Preelab(u2);
  if (p1 && !p2) return Decide(true, "  True: u1 is pure/preelab, u2 is not");
  if (p2 && !p1) return Decide(false, "  False: u2 is pure/preelab, u1 is not");
  return std::nullopt;
}

}  // namespace

bool Better_Choice_Optimistic(U_Id u1, U_Id u2) {
  Trace_Header("Better_Choice_Optimistic", u1, u2);
  // Waiting bodies outrank everything, even predefined units, so that a body follows its spec as
  // soon as it is ready. The pessimistic choice asks the shared rules first instead.
  const bool w1 = Is_Waiting_Body(u1), w2 = Is_Waiting_Body(u2);
  if (w1 && !w2) return Decide(true, "  True: u1 is waiting body, u2 is not");
  if (w2 && !w1) return Decide(false, "  False: u2 is waiting body, u1 is not");

  if (std::optional<bool> r = Shared_Preference(u1, u2)) return *r;

  const bool b1 = Is_Body_Unit(u1), b2 = Is_Body_Unit(u2);
  if (b1 && !b2) return Decide(true, "  True: u1 is body, u2 is not");
  if (b2 && !b1) return Decide(false, "  False: u2 is body, u1 is not");

  // The body whose spec was placed later goes first.
  if (w1 && w2) {
    // With the specs at positions 3 and 7, the body of the spec at 7 is chosen. Both units are
    // Is_Body here, so U + 1 is a valid spec id.
    const bool r = UNR[u1 + 1].Order_Index > UNR[u2 + 1].Order_Index;
    return Decide(r, r ? "  True: based on waiting body elab positions"
                       : "  False: based on waiting body elab positions");
  }

  // Specs that want their body right after them are delayed.
  if (!Debug::Plain_Flag('o')) {
    const bool d1 = Is_Body_Desirable(u1), d2 = Is_Body_Desirable(u2);
    if (d1 && !d2) return Decide(false, "  False: u1 is elab body desirable, u2 is not");
    if (d2 && !d1) return Decide(true, "  True: u2 is elab body desirable, u1 is not");
    if (d1 && d2) {
      // Between two such specs, the one whose body has fewer pending edges wins, as its body can
      // follow sooner: 1 beats 3. Equal counts answer false, which leaves the unit already held as
      // best in place.
      const bool r = Num_Pred_Of(u1 - 1) < Num_Pred_Of(u2 - 1);
      return Decide(r,
                    r ? "  True based on Num_Pred compare" : "  False based on Num_Pred compare");
    }
  }

  // Limited to the component pass because Component_Root is filled in by Find_Unit_Components,
  // which the older pass does not run. Both units must be Is_Spec so that U - 1 is really their
  // body; equal counts go on to the name rule.
  if (Component_Pass && UNR[u1].Component_Root == UNR[u2].Component_Root &&
      Unit[u1].Part == ALI::Is_Spec && Unit[u2].Part == ALI::Is_Spec) {
    const int32_t n1 = Num_Pred_Of(u1 - 1), n2 = Num_Pred_Of(u2 - 1);
    if (n1 != n2) {
      const bool r = n1 < n2;
      if (Debug::Plain_Flag('b')) {
        Output::Put_String(r ? "  True: same SCC; " : "  False: same SCC; ");
        Output::Put_Int(n1);
        Output::Put_String(r ? " < " : " > ");
        Output::Put_Int(n2);
        Output::Put_Line_End();
      }
      return r;
    }
  }

  // The last resort compares names, so the choice between two differently named units does not
  // depend on their place in the ready list.
  return Decide(Butil::Unit_Name_Less(Unit[u1].Full_Unit_Name, Unit[u2].Full_Unit_Name),
                "  choose on alpha order");
}

bool Better_Choice_Pessimistic(U_Id u1, U_Id u2) {
  Trace_Header("Better_Choice_Pessimistic", u1, u2);
  if (std::optional<bool> r = Shared_Preference(u1, u2)) return *r;

  // Bodies, waiting ones included, as late as possible; of two waiting
  // bodies the one whose spec was placed earlier.
  const bool w1 = Is_Waiting_Body(u1), w2 = Is_Waiting_Body(u2);
  // With the specs at positions 3 and 7, the body of the spec at 3 is chosen, the reverse of the
  // optimistic rule. This case must come before the two single tests below, which assume that only
  // one unit is waiting.
  if (w1 && w2) {
    const bool r = UNR[u1 + 1].Order_Index < UNR[u2 + 1].Order_Index;
    return Decide(r, r ? "  True: based on waiting body elab positions"
                       : "  False: based on waiting body elab positions");
  }
  if (w1) return Decide(false, "  False: u1 is waiting body, u2 is not");
  if (w2) return Decide(true, "  True: u2 is waiting body, u1 is not");
  const bool b1 = Is_Body_Unit(u1), b2 = Is_Body_Unit(u2);
  if (b1 && !b2) return Decide(false, "  False: u1 is body, u2 is not");
  if (b2 && !b1) return Decide(true, "  True: u2 is body, u1 is not");

  // Here the specs that want their body next go first, and of two such specs the one whose body
  // has more pending edges. With equal counts the answer is true, so the unit passed as u1
  // replaces the best so far.
  if (!Debug::Plain_Flag('o')) {
    const bool d1 = Is_Body_Desirable(u1), d2 = Is_Body_Desirable(u2);
    if (d1 && !d2) return Decide(true, "  True: u1 is elab body desirable, u2 is not");
    if (d2 && !d1) return Decide(false, "  False: u2 is elab body desirable, u1 is not");
    if (d1 && d2) {
      const bool r = Num_Pred_Of(u1 - 1) >= Num_Pred_Of(u2 - 1);
      return Decide(r,
                    r ? "  True based on Num_Pred compare" : "  False based on Num_Pred compare");
    }
  }

  return Decide(Butil::Unit_Name_Less(Unit[u2].Full_Unit_Name, Unit[u1].Full_Unit_Name),
                "  choose on reverse alpha order");
}

namespace {

bool Better_Choice(U_Id u1, U_Id u2) {
  // Callers pass the candidate as u1 and the best so far as u2; true means that the candidate
  // replaces it.
  return Bindo::Order_Opt.Pessimistic_Elaboration_Order ? Better_Choice_Pessimistic(u1, u2)
                                                        : Better_Choice_Optimistic(u1, u2);
}

void Build_Ready_List() {
  Ready_List = 0;
  // Needs the finished edge counts, so it runs after Collect_Unit_Dependencies. As each push goes
  // to the head, the scan meets the highest id first: ready units 1, 2 and 5 are seen as 5, 2, 1.
  for (U_Id u = 1; u <= UNR.Last_Index(); ++u) {
    // Cleared before the push, since Push_Ready ignores a unit whose flag is still set.
    UNR[u].On_Ready_List = false;
    if (UNR[u].Num_Pred == 0) Push_Ready(u);
  }
}

// The candidate lines of -dn.
void Trace_Candidate(U_Id u) {
  if (!Debug::Plain_Flag('n')) return;
  Output::Put_String("  considering choice of ");
  Put_Unit(u);
  Output::Put_Line_End();
  if (Unit[u].Elaborate_Body) {
    Output::Put_String("    Elaborate_Body = True, Num_Pred for body = ");
    Output::Put_Int(Num_Pred_Of(u - 1));
    Output::Put_Line_End();
  } else {
    Trace("    Elaborate_Body = False");
  }
}

void Trace_Tentative() {
  if (Debug::Plain_Flag('n')) Trace("    tentatively chosen (best so far)");
}

void Put_Unit_Line(std::string_view lead, U_Id u) {
  Output::Put_String(lead);
  Output::Put_Int(u);
  Output::Put_Char(' ');
  Put_Unit(u);
}

}  // namespace

// --- The component pass.

// Tarjan's algorithm with an explicit stack of walk frames.  The steps out
// of a unit: to its spec when it is a body with a spec record (so that every
// spec/body pair is one component), then along its edges in list order.
void Find_Unit_Components() {
  // The arrays have n + 1 places so that they can be indexed by unit id, which starts at 1. A
  // number of 0 means not yet visited.
  const int32_t n = UNR.Last_Index();
  std::vector<int32_t> number(static_cast<size_t>(n) + 1, 0);
  std::vector<int32_t> low(static_cast<size_t>(n) + 1, 0);
  std::vector<bool> on_stack(static_cast<size_t>(n) + 1, false);
  std::vector<U_Id> scc_stack;
  struct Frame {
    U_Id Unit_Id;
    bool Spec_Step_Done;
    Edge_Id Next;  // the next edge to follow
  };
  std::vector<Frame> walk;
  int32_t counter = 0;

  auto visit = [&](U_Id u) {
    number[u] = low[u] = ++counter;
    scc_stack.push_back(u);
    on_stack[u] = true;
    // Only an Is_Body unit starts with its spec step pending; for the others the step counts as
    // done, because U + 1 is not their spec.
    walk.push_back(Frame{u, Unit[u].Part != ALI::Is_Body, UNR[u].Succ_List});
  };

  for (U_Id start = 1; start <= n; ++start) {
    if (number[start] != 0) continue;
    visit(start);
    while (!walk.empty()) {
      Frame& f = walk.back();
      const U_Id u = f.Unit_Id;
      U_Id w = 0;
      // With body 1 and spec 2, the walk goes from 1 to 2 by this step and back by the SPEC_FIRST
      // edge. That lowers low[2] to 1, so 2 is no root and both end in the component of unit 1.
      if (!f.Spec_Step_Done) {
        f.Spec_Step_Done = true;
        w = u + 1;
      } else if (f.Next != 0) {
        w = Succ[f.Next].Later;
        f.Next = Succ[f.Next].Next_Edge;
      }
      if (w != 0) {
        if (number[w] == 0) {
          visit(w);  // f is not used again before the child's frame ends
        } else if (on_stack[w]) {
          low[u] = std::min(low[u], number[w]);
        }
        continue;
      }

      // Every step out of U taken.
      walk.pop_back();
      // The child's low value reaches the parent only now, when all the child's steps are taken.
      if (!walk.empty()) {
        const U_Id parent = walk.back().Unit_Id;
        low[parent] = std::min(low[parent], low[u]);
      }
      // U is a representative only if nothing below it reached an earlier unit still on the stack.
      // Otherwise it stays on scc_stack for the representative further down.
      if (low[u] != number[u]) continue;

      // The members are U and all that lies above it on scc_stack. Copying upward from U puts the
      // representative first and keeps each component contiguous in Component_Members.
      size_t pos = scc_stack.size();
      while (scc_stack[pos - 1] != u) --pos;
      --pos;
      UNR[u].First_Member = static_cast<int32_t>(Component_Members.size());
      UNR[u].Member_Count = static_cast<int32_t>(scc_stack.size() - pos);
      for (size_t k = pos; k < scc_stack.size(); ++k) {
        const U_Id m = scc_stack[k];
        UNR[m].Component_Root = u;
        on_stack[m] = false;
        Component_Members.push_back(m);
      }
      scc_stack.resize(pos);

      if (Debug::Plain_Flag('v')) {
        Put_Unit_Line("Root = ", u);
        Output::Put_String(" -- ");
        Output::Put_Int(UNR[u].Member_Count);
        Output::Put_String(" units:");
        Output::Put_Line_End();
        for (int32_t k = 0; k < UNR[u].Member_Count; ++k) {
          Put_Unit_Line("   ", Component_Members[static_cast<size_t>(UNR[u].First_Member + k)]);
          Output::Put_Line_End();
        }
      }
    }
  }
}

// Every edge between two components is counted once on the later one's
// representative; a depth-first walk from each unit in turn, with an
// explicit stack, each unit's edges taken once.
void Count_Component_Preds() {
  struct Frame {
    U_Id Unit_Id;
    Edge_Id Next;
    Edge_Id Returning;  // the edge whose later unit is being walked
  };
  std::vector<Frame> walk;
  auto count = [](Edge_Id e) {
    const U_Id u = Succ[e].Earlier, v = Succ[e].Later;
    // Parallel edges between the same two components count separately, because Select_Next_Unit
    // also takes them off one at a time.
    if (UNR[v].Component_Root != UNR[u].Component_Root) ++UNR[UNR[v].Component_Root].SCC_Num_Pred;
  };
  for (U_Id start = 1; start <= UNR.Last_Index(); ++start) {
    // Relies on Mark being false for all units on entry: a unit marked beforehand would have its
    // edges left out of the counts.
    if (UNR[start].Mark) continue;
    UNR[start].Mark = true;
    walk.push_back(Frame{start, UNR[start].Succ_List, 0});
    while (!walk.empty()) {
      Frame& f = walk.back();
      // An edge that led to a new unit is counted here, once that unit's walk has ended; an edge
      // to a marked unit is counted at once below.
      if (f.Returning != 0) {
        count(f.Returning);
        f.Returning = 0;
      }
      if (f.Next == 0) {
        walk.pop_back();
        continue;
      }
      const Edge_Id e = f.Next;
      f.Next = Succ[e].Next_Edge;
      const U_Id v = Succ[e].Later;
      if (UNR[v].Mark) {
        count(e);
        continue;
      }
      // Set before the push, which may move the frames and leave f pointing at freed memory.
      f.Returning = e;
      UNR[v].Mark = true;
      walk.push_back(Frame{v, UNR[v].Succ_List, 0});
    }
  }
}

void Check_Elab_All_In_Components() {
  // The component pass adds no edges for the closure of Elaborate_All. Where such a with line
  // points into the unit's own component, the order of the components says nothing about it, so
  // the older pass is asked for.
  for (U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) {
    if (Unit[u].SAL_Interface) continue;
    for (ALI::With_Index w = Unit[u].First_With_Index; w <= Unit[u].Last_With_Index; ++w) {
      const ALI::With_Entry& with = ALI::Withs[w];
      if (with.Sfile == Types::No_Name || with.With_Mark) continue;
      if (!with.Elaborate_All && !with.Elab_All_Desirable) continue;
      const U_Id x = Unit_Id_Of(with.Withed_Unit);
      // The test for 0 comes first because UNR starts at 1 and has no entry for "no unit".
      if (x != 0 && UNR[x].Component_Root == UNR[u].Component_Root) Older_Pass_Needed = true;
    }
  }
}

void Elab_By_Components(Elaboration_Order& order) {
  // The order is fixed: components are found by following edges, their pending counts need the
  // representatives, and the ready list needs the final Num_Pred values.
  Collect_Unit_Dependencies();
  Find_Unit_Components();
  Count_Component_Preds();
  Build_Ready_List();

  for (;;) {
    if (Debug::Plain_Flag('n')) Trace("Outer loop");
    if (Ready_List == 0) {
      // Does not return, so the Elaborate_All check runs only after a complete order. Units left
      // with none ready means that those remaining wait for each other.
      if (Units_Left > 0) Diagnose_Elaboration_Problem(order);
      Check_Elab_All_In_Components();
      return;
    }

    U_Id best = 0;
    for (U_Id u = Ready_List; u != 0; u = UNR[u].Next_Ready) {
      Trace_Candidate(u);
      // A unit may have no pending edges while its component still waits for another one. It stays
      // on the list and is looked at again in a later round.
      if (UNR[UNR[u].Component_Root].SCC_Num_Pred != 0) {
        if (Debug::Plain_Flag('n')) Trace("    SCC not ready");
        continue;
      }
      if (best == 0 || Better_Choice(u, best)) {
        best = u;
        Trace_Tentative();
      }
    }
    // Units are ready, but each sits in a component that waits for an outside one. The pass stops
    // with a partial order, which Legacy_Elaboration_Order recognises by its size and replaces.
    if (best == 0) {
      Older_Pass_Needed = true;
      return;
    }

    Select_Next_Unit(order, best, " [Best_So_Far]");

    // Select_Next_Unit has already placed the body of an Elaborate_Body spec, hence the test of
    // Is_Placed. For other specs the body follows directly if nothing else holds it back.
    if (Unit[best].Part == ALI::Is_Spec && !Is_Placed(best - 1)) {
      const bool ready = UNR[best - 1].Num_Pred == 0;
      if (Debug::Plain_Flag('b')) {
        Output::Put_String("Can we choose the body?... ");
        Trace(ready ? "Yes!" : "No.");
      }
      if (ready) Select_Next_Unit(order, best - 1, " [body]");
    }

    const U_Id root = UNR[best].Component_Root;
    // Finishes the chosen component before another is considered. Sweeps repeat until one places
    // nothing, because a unit placed late may release an earlier member: if the first waits for
    // the third, it goes in the second sweep. Members still blocked are left to the outer loop.
    for (bool placed = true; placed;) {
      placed = false;
      for (int32_t k = 0; k < UNR[root].Member_Count; ++k) {
        const U_Id m = Component_Members[static_cast<size_t>(UNR[root].First_Member + k)];
        // Num_Pred stays 0 after a unit is placed, so it cannot tell alone whether the unit still
        // has to be chosen.
        if (!Is_Placed(m) && UNR[m].Num_Pred == 0) {
          Select_Next_Unit(order, m, " [same SCC]");
          placed = true;
        }
      }
    }
  }
}

// --- The older pass.

void Elab_Old(Elaboration_Order& order) {
  // Runs with Component_Pass false, so the edges include the closures of Elaborate_All, and
  // Select_Next_Unit leaves the component counts alone.
  Collect_Unit_Dependencies();
  Build_Ready_List();
  while (Ready_List != 0) {
    // The head is the first best, and the scan starts from the unit behind it. No component filter
    // applies, so each round places at least one unit.
    U_Id best = Ready_List;
    Trace_Candidate(best);
    Trace_Tentative();
    for (U_Id u = UNR[Ready_List].Next_Ready; u != 0; u = UNR[u].Next_Ready) {
      Trace_Candidate(u);
      if (Better_Choice(u, best)) {
        best = u;
        Trace_Tentative();
      }
    }
    Select_Next_Unit(order, best, " [Elab_Old Best_So_Far]");
  }
  // The list ran dry with units unplaced, so these units wait for each other; the call reports
  // that and does not return.
  if (Units_Left > 0) Diagnose_Elaboration_Problem(order);
}

// --- The self-check.

void Validate_Legacy_Order(const Elaboration_Order& order, bool component_result) {
  // Reads Order_Index and the components from UNR, so it must run while UNR still holds the pass
  // that made the order. Findings are only written out; nothing is stopped or corrected.
  const std::string_view prefix = component_result ? "New: " : "Old: ";
  auto member_list = [](U_Id root) {
    for (int32_t k = 0; k < UNR[root].Member_Count; ++k) {
      const U_Id m = Component_Members[static_cast<size_t>(UNR[root].First_Member + k)];
      Output::Put_Int(UNR[m].Order_Index);
      Output::Put_String(". ");
      Put_Unit(m);
      Output::Put_Line_End();
    }
    Output::Put_Line_End();
  };

  for (U_Id u : order) {
    for (Edge_Id e = UNR[u].Succ_List; e != 0; e = Succ[e].Next_Edge) {
      // An unplaced later unit has index 0 and therefore also counts as a failure. One line is
      // written for each broken edge.
      if (UNR[u].Order_Index >= UNR[Succ[e].Later].Order_Index) {
        Output::Put_String(prefix);
        Output::Put_String_Line(" elab order failed");
      }
    }
  }
  if (!component_result) return;

  for (size_t i = 0; i < order.size(); ++i) {
    const U_Id u = order[i];
    const U_Id root = UNR[u].Component_Root;
    // A component of two that holds an Is_Spec or Is_Body unit is exactly that spec and its body,
    // so nothing has a reason to stand between them. Body U - 1 must come right after spec U.
    if (root == 0 || UNR[root].Member_Count != 2) continue;
    if (Unit[u].Part == ALI::Is_Spec && (i + 1 >= order.size() || order[i + 1] != u - 1)) {
      Output::Put_String(prefix);
      Output::Put_String_Line("Bad spec with SCC of size 2:");
      member_list(root);
    }
    if (Unit[u].Part == ALI::Is_Body && (i == 0 || order[i - 1] != u + 1)) {
      Output::Put_String(prefix);
      Output::Put_String_Line("Bad body with SCC of size 2:");
      member_list(root);
    }
  }

  U_Id current = 0;
  for (U_Id u : order) {
    const U_Id root = UNR[u].Component_Root;
    if (root == current) continue;
    current = root;
    if (root == 0) continue;
    // Each component should form one unbroken run. With representatives 4, 4, 9, 4 in the order,
    // the return to 4 is reported, because its first run had set the flag.
    if (UNR[root].Seen_In_Check) {
      Output::Put_String(prefix);
      Output::Put_String_Line("SCC not elaborated together:");
      member_list(root);
    }
    UNR[root].Seen_In_Check = true;
  }
}

}  // namespace Legacy

// --- The entry.

void Legacy_Elaboration_Order(Elaboration_Order& order) {
  using namespace Legacy;
  const bool pessimistic = Bindo::Order_Opt.Pessimistic_Elaboration_Order;
  // With either flag the component pass is skipped altogether. Flag o also switches off the
  // body-desirable rule in both preference predicates.
  const bool old_only = Debug::Plain_Flag('o') || Debug::Plain_Flag('p');
  Older_Pass_Needed = false;

  if (pessimistic && !ALI::Seen_Dynamic_Elab) {
    Binderr::Binder_Message("?use of -p switch questionable");
    Binderr::Binder_Message("?since all units compiled with static elaboration model");
  }

  if (!old_only) {
    if (Debug::Plain_Flag('v')) Output::Put_String_Line("Doing new...");
    Component_Pass = true;
    Reset_Legacy_Graph();
    // Units are appended, so the order must arrive empty; leftover entries would also upset the
    // size test that detects a partial result.
    Elab_By_Components(order);
  }

  if (old_only || pessimistic || Older_Pass_Needed) {
    if (Debug::Plain_Flag('v')) Output::Put_String_Line("Doing old...");
    Component_Pass = false;
    Reset_Legacy_Graph();
    // A separate list keeps a complete component order intact. When only Older_Pass_Needed led
    // here and that order is complete, the older result is dropped, and the run matters only for
    // the circularity it may report.
    Elaboration_Order old_order;
    Elab_Old(old_order);
    // The older pass's order is kept when it was asked for, and in place of
    // a component pass that gave up before placing every unit.
    const bool component_incomplete = static_cast<int32_t>(order.size()) < ALI::Units_Last_Used();
    if (old_only || pessimistic || component_incomplete) order = std::move(old_order);
  }
  // Reset because Select_Next_Unit and the optimistic choice read this global on every call.
  Component_Pass = false;

  // Positions come from the list itself, since after a second run the Order_Index values in UNR
  // belong to the older pass, whose order may not be the one kept. The first unit gets 1.
  for (size_t i = 0; i < order.size(); ++i)
    Unit[order[i]].Order_Position = static_cast<int32_t>(i + 1);

  if (Binderr::Binder_Error_Count() == 0) {
    if (Bindo::Order_Opt.Elab_Order_Output)
      List_Legacy_Order(order, Bindo::Order_Opt.Zero_Formatting ? "" : "ELABORATION ORDER");
    if (Bindo::Order_Opt.List_Closure || Bindo::Order_Opt.List_Closure_All)
      List_Closure_Sources(order);
  }
}

}  // namespace Bindo
