/*
 * Checks the library graph, the invocation graph, the cycles and the final order for
 * inconsistencies when the debug flag is set, and returns at once otherwise. Each check opens its
 * phase, walks its whole subject, writes a report for each inconsistency and remembers in a local
 * flag that there was one. Finish then closes the phase and raises the check's own condition if
 * the flag is set, so one run shows the reports for the whole subject and not just the first.
 */
#include "bind/order/bindo_validators.h"

#include <string_view>

#include "bind/order/bindo_phases.h"
#include "bind/order/bindo_units.h"
#include "core/debug.h"
#include "core/flat_map.h"
#include "core/namet.h"
#include "core/output.h"

namespace Bindo {

namespace {

bool Active() { return Debug::Underscore_Flag('V'); }

void Write_Validation_Error_Head(std::string_view routine) {
  Output::Put_String("ERROR: ");
  Output::Put_String_Line(routine);
}

void Detail(std::string_view before, int32_t id, std::string_view after, bool empty_line = true) {
  Output::Put_String(before);
  Output::Put_Int(id);
  Output::Put_String_Line(after);
  if (empty_line) Output::Put_Line_End();
}

void Plain_Detail(std::string_view text) {
  Output::Put_String_Line(text);
  Output::Put_Line_End();
}

// Closes the phase in both outcomes. The flush comes before the raise so that the reports are
// written out before control leaves for a handler.
void Finish(bool invalid, Elaboration_Phase_Kind phase, const Types::Exception_Id& condition) {
  Phase_End_Text(phase);
  if (invalid) {
    Output::Flush_Buffer();
    Types::Raise(condition);
  }
}

}  // namespace

void Check_Library_Graph(const Library_Graph& g) {
  if (!Active()) return;
  Phase_Start_Text(Library_Graph_Validation);
  bool invalid = false;
  const std::string_view vertex_routine = "Validate_Library_Graph_Vertex";
  for (LGV_Id v = 1; v <= g.Vertex_Count(); ++v) {
    const Library_Vertex_Record& r = g.Vertex(v);
    // The remaining test looks up the unit's record, which a vertex without a unit does not have,
    // so the vertex is left after this report.
    if (r.Unit == 0) {
      Write_Validation_Error_Head(vertex_routine);
      Detail("  library graph vertex (LGV_Id_", v, ") lacks Unit");
      invalid = true;
      continue;
    }
    // Only units split into a spec and a body need a counterpart; a vertex whose unit has another
    // part kind passes with Corresponding_Item 0.
    ALI::Unit_Part_Kind part = ALI::Unit[r.Unit].Part;
    if ((part == ALI::Is_Spec || part == ALI::Is_Body) && r.Corresponding_Item == 0) {
      Write_Validation_Error_Head(vertex_routine);
      Detail("  library graph vertex (LGV_Id_", v, ") lacks Corresponding_Item");
      invalid = true;
    }
  }
  const std::string_view edge_routine = "Validate_Library_Graph_Edge";
  for (LGE_Id e = 1; e <= g.Last_Edge_Id(); ++e) {
    // Edge ids run up to Last_Edge_Id but may have gaps, so an absent id is passed over before its
    // record is read.
    if (!g.Present_Edge(e)) continue;
    const Library_Edge_Record& r = g.Edge(e);
    // The two kind reports exclude each other, while the tests of the ends run for every present
    // edge. One edge can thus draw up to three reports: its kind, its predecessor and its
    // successor.
    if (r.Kind == No_Edge) {
      Write_Validation_Error_Head(edge_routine);
      Detail("  library graph edge (LGE_Id_", e, ") is not a valid edge");
      invalid = true;
    } else if (r.Kind == Body_Before_Spec_Edge) {
      Write_Validation_Error_Head(edge_routine);
      Detail("  library graph edge (LGE_Id_", e, ") is a Body_Before_Spec edge");
      invalid = true;
    }
    if (r.Predecessor == 0) {
      Write_Validation_Error_Head(edge_routine);
      Detail("  library graph edge (LGE_Id_", e, ") lacks Predecessor");
      invalid = true;
    }
    if (r.Successor == 0) {
      Write_Validation_Error_Head(edge_routine);
      Detail("  library graph edge (LGE_Id_", e, ") lacks Successor");
      invalid = true;
    }
  }
  Finish(invalid, Library_Graph_Validation, Invalid_Library_Graph);
}

void Check_Invocation_Graph(const Invocation_Graph& g) {
  if (!Active()) return;
  Phase_Start_Text(Invocation_Graph_Validation);
  bool invalid = false;
  const std::string_view vertex_routine = "Validate_Invocation_Graph_Vertex";
  for (IGV_Id v = 1; v <= g.Vertex_Count(); ++v) {
    const Invocation_Vertex_Record& r = g.Vertex(v);
    // Nothing is looked up through these ids, so the three tests are independent and a vertex that
    // lacks all three links gets three reports.
    if (r.Body_Vertex == 0) {
      Write_Validation_Error_Head(vertex_routine);
      Detail("  invocation graph vertex (IGV_Id_", v, ") lacks Body_Vertex");
      invalid = true;
    }
    if (r.Construct == 0) {
      Write_Validation_Error_Head(vertex_routine);
      Detail("  invocation graph vertex (IGV_Id_", v, ") lacks Construct");
      invalid = true;
    }
    if (r.Spec_Vertex == 0) {
      Write_Validation_Error_Head(vertex_routine);
      Detail("  invocation graph vertex (IGV_Id_", v, ") lacks Spec_Vertex");
      invalid = true;
    }
  }
  const std::string_view edge_routine = "Validate_Invocation_Graph_Edge";
  for (IGE_Id e = 1; e <= g.Edge_Count(); ++e) {
    const Invocation_Edge_Record& r = g.Edge(e);
    if (r.Relation == 0) {
      Write_Validation_Error_Head(edge_routine);
      Detail("  invocation graph edge (IGE_Id_", e, ") lacks Relation");
      invalid = true;
    }
    if (r.Target == 0) {
      Write_Validation_Error_Head(edge_routine);
      Detail("  invocation graph edge (IGE_Id_", e, ") lacks Target");
      invalid = true;
    }
  }
  Finish(invalid, Invocation_Graph_Validation, Invalid_Invocation_Graph);
}

void Check_All_Cycles(const Library_Graph& g) {
  if (!Active()) return;
  Phase_Start_Text(Cycle_Validation);
  bool invalid = false;
  for (LGC_Id c : g.Cycles()) {
    // Id 0 stands for no cycle and has no record to examine, hence the jump to the next one.
    if (c == 0) {
      Write_Validation_Error_Head("Validate_Cycle");
      Plain_Detail("  empty cycle");
      invalid = true;
      continue;
    }
    const Cycle_Record& r = g.Cycle(c);
    if (r.Kind == No_Cycle_Kind) {
      Write_Validation_Error_Head("Validate_Cycle");
      Detail("  cycle (LGC_Id_", c, ") is a No_Cycle");
      invalid = true;
    }
    if (r.Path.empty()) {
      Write_Validation_Error_Head("Validate_Cycle");
      Detail("  cycle (LGC_Id_", c, ") does not contain enough edges");
      invalid = true;
    }
    // The set is made anew for each cycle, since an edge may rightly occur in several cycles but
    // only once within a path. A path 4, 7, 4 draws one report, for the second 4.
    Flat_Maps::Flat_Set<LGE_Id> seen;
    seen.Reserve(static_cast<uint32_t>(r.Path.size()));
    for (LGE_Id e : r.Path) {
      if (seen.Insert(e)) continue;
      Write_Validation_Error_Head("Validate_Cycle_Path");
      Output::Put_String("  library graph edge (LGE_Id_");
      Output::Put_Int(e);
      Output::Put_String(") is repeated in cycle (LGC_Id_");
      Output::Put_Int(c);
      Output::Put_String_Line(")");
      invalid = true;
    }
  }
  Finish(invalid, Cycle_Validation, Invalid_Cycle);
}

// Compares the order with the collected units, so it has to run before Release_Unit_Sets; with
// those emptied, each unit of the order would be reported as spurious.
void Check_Elaboration_Order(const Elaboration_Order& order) {
  if (!Active()) return;
  Phase_Start_Text(Elaboration_Order_Validation);
  bool invalid = false;
  // Starts with every collected unit and loses each one as the order names it. With units 1, 2, 3
  // and the order 1, 3, 3, the second 3 is no longer pending and is reported as spurious, and 2 is
  // left over as missing.
  Flat_Maps::Flat_Set<U_Id> pending;
  for (U_Id u : Units_To_Elaborate()) pending.Insert(u);
  auto report = [&](std::string_view routine, U_Id u, std::string_view tail) {
    Write_Validation_Error_Head(routine);
    Output::Put_String("unit (U_Id_");
    Output::Put_Int(u);
    Output::Put_String(") name = ");
    Output::Put_String(Namet::Name_View(ALI::Unit[u].Full_Unit_Name));
    Output::Put_String_Line(tail);
    invalid = true;
  };
  for (U_Id u : order) {
    if (!pending.Remove(u)) report("Report_Spurious_Elaboration", u, " must not be elaborated");
  }
  // Walks the collected units and not the set, so that the missing ones are reported in increasing
  // unit order.
  for (U_Id u : Units_To_Elaborate()) {
    if (pending.Contains(u)) report("Report_Missing_Elaboration", u, " must be elaborated");
  }
  Finish(invalid, Elaboration_Order_Validation, Invalid_Elaboration_Order);
}

}  // namespace Bindo
