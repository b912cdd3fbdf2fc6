// What the legacy elaboration-order model writes for the user: the
// circularity report, the explanation of single edges, and the "-e", "-l"
// and "-R" listings.

#include <string_view>
#include <vector>

#include "bind/order/legacy_graph.h"
#include "bind/order/order_options.h"
#include "core/debug.h"
#include "core/file_name_kinds.h"
#include "core/namet.h"
#include "core/output.h"
#include "libinfo/binderr.h"
#include "libinfo/butil.h"
#include "source/erroutc.h"

namespace Bindo::Legacy {

using ALI::Unit;

namespace {

void Put_Unit(U_Id u) { Butil::Put_Unit_Name(Unit[u].Full_Unit_Name); }

bool Is_Internal_Source(U_Id u) {
  return File_Name_Kinds::Names_Internal_File(Unit[u].Sfile, true);
}

// One information line with up to two unit-name insertions.
void Info(std::string_view text, Types::Unit_Name_Id first = Types::No_Name,
          Types::Unit_Name_Id second = Types::No_Name) {
  // Both slots are assigned on every call, so a line with one insertion or none cannot pick up a
  // name left by the line before it.
  Binderr::Binder_Insert_Unit_1 = first;
  Binderr::Binder_Insert_Unit_2 = second;
  Binderr::Write_Binder_Message_Text(text, true);
}

Types::Unit_Name_Id Name_Of(U_Id u) { return Unit[u].Full_Unit_Name; }

// Picks out the chain entries that Propagate_Elaborate_All makes when it steps from a spec to its
// body, since those need other wording than a with clause.
bool Ends_In_Body_Suffix(Types::Unit_Name_Id name) {
  return Namet::Name_View(name).ends_with("%b");
}

// The detailed listing of -dn that precedes the report.
void List_Unchosen_Units() {
  Output::Put_Line_End();
  Output::Put_Line_End();
  Output::Put_String_Line("Diagnose_Elaboration_Problem called");
  Output::Put_String_Line("List of remaining unchosen units and predecessors");
  // Unit ids start at 1 and index UNR and Unit alike, so the number printed after # can be matched
  // against either table.
  for (U_Id u = 1; u <= UNR.Last_Index(); ++u) {
    if (Is_Placed(u)) continue;
    Output::Put_Line_End();
    Output::Put_String("  Unchosen unit: #");
    Output::Put_Int(u);
    Output::Put_String("  ");
    Put_Unit(u);
    Output::Put_String(" (Num_Pred = ");
    Output::Put_Int(UNR[u].Num_Pred);
    Output::Put_String(")");
    Output::Put_Line_End();
    // A unit with no predecessors left would normally be ready, so the listing says whether
    // Elaborate_Body explains why it is still waiting.
    if (UNR[u].Num_Pred == 0) {
      if (Unit[u].Elaborate_Body)
        Output::Put_String_Line("    (not chosen because of Elaborate_Body)");
      else
        Output::Put_String_Line("  ****************** why not chosen?");
    }
    int32_t listed = 0;
    // Edges hang from their earlier unit and there is no list of predecessors, so the whole table
    // is scanned. Parallel edges between the same two units are listed once for each edge, just as
    // Add_Successor_Edge counts them in Num_Pred.
    for (Edge_Id e = 1; e <= Succ.Last_Index(); ++e) {
      if (Succ[e].Later != u || Is_Placed(Succ[e].Earlier)) continue;
      ++listed;
      Output::Put_String("    unchosen predecessor: #");
      Output::Put_Int(Succ[e].Earlier);
      Output::Put_String("  ");
      Put_Unit(Succ[e].Earlier);
      Output::Put_Line_End();
    }
    // Num_Pred is kept by increments and decrements; the edges found here are an independent count
    // of what it should still hold.
    if (listed != UNR[u].Num_Pred)
      Output::Put_String_Line("  **************** Num_Pred value wrong!");
  }
}

// A depth-first search from TARGET for a path back to it, over units not
// yet marked, with an explicit stack; edges in list order.  On success the
// edges of the cycle are explained from the one that returns to TARGET back
// to the one that leaves it, each frame's unit placed on the way.
bool Find_Link(Elaboration_Order& order, U_Id target) {
  // Next is the edge to try after this one, 0 at the end of the list; Taken is the edge last
  // followed, kept so that the cycle can be explained once it closes.
  struct Frame {
    U_Id Unit_Id;
    Edge_Id Next;
    Edge_Id Taken;
  };
  std::vector<Frame> walk;
  // Entering U at depth LENGTH: true when it closes the cycle.
  auto enter = [&](U_Id u, size_t length) {
    // This test must precede the mark test: the target was marked when the walk began, so
    // returning to it would otherwise look like an ordinary visited unit. The length condition
    // lets that first entry through.
    if (u == target && length >= 1) {
      Select_Next_Unit(order, u, " [Find_Link: base]");
      return true;
    }
    // Placed units arrive already marked, so the walk stays among the waiting ones. A unit that
    // was left without success stays marked, because another visit could not reach the target
    // either.
    if (UNR[u].Mark) return false;
    UNR[u].Mark = true;
    walk.push_back(Frame{u, UNR[u].Succ_List, 0});
    return false;
  };

  if (enter(target, 0)) return true;
  while (!walk.empty()) {
    Frame& f = walk.back();
    if (f.Next == 0) {
      walk.pop_back();
      continue;
    }
    // Both fields are updated before enter is called, since its push_back may move the frames and
    // leave f dangling.
    f.Taken = f.Next;
    f.Next = Succ[f.Next].Next_Edge;
    if (enter(Succ[f.Taken].Later, walk.size())) {
      // Unwinding from the deepest frame explains the closing edge first. For the cycle a, b, a
      // searched from a, that is "b before a" and then "a before b". The target is selected twice,
      // in enter and again at k = 0, so a Num_Pred can fall below zero here; the caller raises
      // straight afterwards.
      for (size_t k = walk.size(); k-- > 0;) {
        Explain_Elab_Edge(walk[k].Taken);
        Select_Next_Unit(order, walk[k].Unit_Id, " [Find_Link: recursive]");
      }
      return true;
    }
  }
  return false;
}

}  // namespace

// Ends by raising on both paths, so callers get no usable order back. Output is redirected first
// so that the -dn listing, the error line and the explained edges all land together on the error
// output.
void Diagnose_Elaboration_Problem(Elaboration_Order& order) {
  Output::Select_Error_Output();
  if (Debug::Plain_Flag('n')) List_Unchosen_Units();

  // Counted as a binder error, written here, on the report's destination.
  ++Erroutc::Error_Count;
  Binderr::Write_Binder_Message_Text("elaboration circularity detected", false);

  // A waiting unit may merely depend on a cycle without being part of it, so each one is tried as
  // the target until a search succeeds.
  for (U_Id s = 1; s <= UNR.Last_Index(); ++s) {
    if (Is_Placed(s)) continue;
    // Marks left by a failed search would hide units from the next one, so they are rebuilt for
    // every start.
    for (U_Id u = 1; u <= UNR.Last_Index(); ++u) UNR[u].Mark = Is_Placed(u);
    if (Find_Link(order, s)) Types::Raise(Types::Unrecoverable_Error);
  }

  // Every unplaced unit waits for another unplaced one, so some unplaced
  // unit lies on a cycle: a graph where none does is inconsistent.
  Types::Raise(Types::Program_Error, "legacy elaboration order: no cycle among the waiting units");
}

// Shared by the circularity report and the dependency listing; the callers differ only in the
// order of edges and in whether the info prefix is shown.
void Explain_Elab_Edge(Edge_Id e) {
  const Legacy_Edge& edge = Succ[e];
  // One internal end is enough to silence an edge, so a cycle that runs through predefined units
  // may be reported with some or all of its edges left out unless -da is set.
  if (!Debug::Plain_Flag('a') &&
      (Is_Internal_Source(edge.Earlier) || Is_Internal_Source(edge.Later)))
    return;

  // A body's id is one below its spec's. When Add_Successor_Edge moved the edge to the spec,
  // subtracting 1 recovers the body that really had the dependency: Later 3 gives body 2.
  const U_Id later = edge.Via_Body ? edge.Later - 1 : edge.Later;
  Info("  $ must be elaborated before $", Name_Of(edge.Earlier), Name_Of(later));

  // This is the unit whose with lines were being read when the edge was made. For a forced edge it
  // is just the last unit visited, which is why that reason does not print it.
  const Types::Unit_Name_Id pragma_unit = Name_Of(edge.Pragma_Unit);
  switch (edge.Reason) {
    case Withed:
      Info("     reason: with clause");
      break;
    case Forced:
      Info("     reason: forced by -f switch");
      break;
    case Elab:
      Info("     reason: pragma Elaborate in unit $", pragma_unit);
      break;
    case Elab_All:
      Info("     reason: pragma Elaborate_All in unit $", pragma_unit);
      break;
    case Elab_All_Desirable:
      Info("     reason: implicit Elaborate_All in unit $", pragma_unit);
      Info("     recompile $ with -vornel for full details", pragma_unit);
      break;
    case Elab_Desirable:
      Info("     reason: implicit Elaborate in unit $", pragma_unit);
      Info("     recompile $ with -vornel for full details", pragma_unit);
      break;
    case Spec_First:
      Info("     reason: spec always elaborated before body");
      break;
  }

  Explain_Unit_Dependency(e);

  // The first line named the body; these two name the spec that the edge is actually charged to.
  if (edge.Via_Body) {
    Info("  $ must therefore be elaborated before $", Name_Of(edge.Earlier), Name_Of(edge.Later));
    Info("     (because $ has a pragma Elaborate_Body)", Name_Of(edge.Later));
  }

  if (!Bindo::Order_Opt.Zero_Formatting) Output::Put_Line_End();
}

void Explain_Unit_Dependency(Edge_Id e) {
  const Legacy_Edge& edge = Succ[e];
  if (edge.Reason != Elab_All && edge.Reason != Elab_All_Desirable) return;
  bool first = true;
  // The chain runs backwards, from the unit the closure reached to the one named in the with line,
  // whose link is 0. For x's body reached through y it gives x (body), x (spec), y (spec).
  for (Link_Id l = edge.Chain; l != 0; l = Elab_All_Entries[l].Next_Link) {
    const Types::Unit_Name_Id needed = Elab_All_Entries[l].Needed_Unit;
    Info("        $", needed);
    // The text after a name relates it to the name printed next: a body is followed by its own
    // spec, other entries by the unit that withs them.
    if (Ends_In_Body_Suffix(needed)) {
      Info(first ? "           must be elaborated along with its spec:"
                 : "           which must be elaborated along with its spec:");
    } else {
      Info(first ? "           is withed by:" : "           which is withed by:");
    }
    first = false;
  }
  Info("        $", Name_Of(edge.Later));
}

void List_Elab_Dependencies() {
  const bool plain = Bindo::Order_Opt.Zero_Formatting;
  if (!plain) {
    Output::Put_Line_End();
    Output::Put_String_Line("                 ELABORATION ORDER DEPENDENCIES");
    Output::Put_Line_End();
  }
  // The listing reuses the report's messages without their "info:" prefix. The flag is global, so
  // it has to be cleared again or later messages would lose the prefix too.
  Binderr::Info_Prefix_Suppressed = true;
  for (Edge_Id e = 1; e <= Succ.Last_Index(); ++e) Explain_Elab_Edge(e);
  Binderr::Info_Prefix_Suppressed = false;
  if (!plain) Output::Put_Line_End();
}

void List_Legacy_Order(const Elaboration_Order& order, std::string_view title) {
  if (!title.empty()) {
    Output::Put_Line_End();
    Output::Put_String_Line(title);
  }
  // An empty title drops the heading and both blank lines, leaving just the units; stand-alone
  // library interfaces are skipped in either form.
  for (U_Id u : order) {
    if (Unit[u].SAL_Interface) continue;
    if (!Bindo::Order_Opt.Zero_Formatting) Output::Put_String("   ");
    Put_Unit(u);
    Output::Put_Line_End();
  }
  if (!title.empty()) Output::Put_Line_End();
}

namespace {

// The sources written by one closure listing, each once.
constinit Tables::Table<Types::File_Name_Id, 1, 10, 100> Closure_Sources{
    "Vornbind.Closure_Sources"};

bool Listed_Before(Types::File_Name_Id f) {
  for (int32_t k = 1; k <= Closure_Sources.Last_Index(); ++k)
    if (Closure_Sources[k] == f) return true;
  return false;
}

void Put_Source(Types::File_Name_Id f) {
  if (!Bindo::Order_Opt.Zero_Formatting) Output::Put_String("   ");
  Namet::Put_Name(f);
  Output::Put_Line_End();
}

}  // namespace

void List_Closure_Sources(const Elaboration_Order& order) {
  const bool plain = Bindo::Order_Opt.Zero_Formatting;
  // The table outlives the call, so without this reset a second listing would take every file of
  // the first as already written.
  Closure_Sources.Reset_Table();
  if (!plain) {
    Output::Put_Line_End();
    Output::Put_String_Line("REFERENCED SOURCES");
  }
  // The order is walked backwards, so the unit elaborated last comes first. Testing before
  // decrementing keeps the unsigned index from wrapping when the order is empty.
  for (size_t i = order.size(); i-- > 0;) {
    const Types::File_Name_Id f = Unit[order[i]].Sfile;
    if (Listed_Before(f)) continue;
    // The file is recorded even if it is then held back as internal, so the subunit loop below
    // will not consider it again.
    Closure_Sources.Add_Item(f);
    if (Bindo::Order_Opt.List_Closure_All || !File_Name_Kinds::Names_Internal_File(f, true))
      Put_Source(f);
  }
  for (ALI::Sdep_Index d = 1; d <= ALI::Sdep.Last_Index(); ++d) {
    // Dependency lines without a subunit name are passed over here; of the rest, a file already
    // recorded for a unit is not repeated.
    if (ALI::Sdep[d].Subunit_Ref == Types::No_Name) continue;
    const Types::File_Name_Id f = ALI::Sdep[d].Sfile;
    if (Listed_Before(f)) continue;
    Closure_Sources.Add_Item(f);
    if (!File_Name_Kinds::Names_Internal_File(f, true)) Put_Source(f);
  }
  if (!plain) Output::Put_Line_End();
}

}  // namespace Bindo::Legacy
