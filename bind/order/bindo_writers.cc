/*
 * Writes the listings that binder options ask for and the debug dumps of the library tables,
 * graphs and cycles, on the current output. Each entry point tests its own option or flag first
 * and returns without a trace when it is off, so callers need no test of their own. The listings
 * drop their headings and blank lines under Zero_Formatting, while the dumps have one fixed
 * layout. The graphs and the order are only read; the one state changed here is Binderr's
 * insertions and prefix switch, which the dependency listing sets.
 */
#include "bind/order/bindo_writers.h"

#include <string_view>

#include "bind/order/bindo_phases.h"
#include "bind/order/bindo_units.h"
#include "bind/order/order_options.h"
#include "core/debug.h"
#include "core/file_name_kinds.h"
#include "core/flat_map.h"
#include "core/namet.h"
#include "core/output.h"
#include "libinfo/binderr.h"
#include "libinfo/butil.h"

namespace Bindo {

namespace {

using Output::Put_Int;
using Output::Put_Line_End;
using Output::Put_String;
using Output::Put_String_Line;

void Put_Name(Types::Name_Id name) { Put_String(Namet::Name_View(name)); }

// Writes a word even for No_Name, so that the label before it does not stand without a value.
void Put_Name_Or_None(Types::Name_Id name) {
  if (name == Types::No_Name)
    Put_String("none");
  else
    Put_Name(name);
}

// The default AFTER closes the parenthesis that BEFORE leaves open: "  Construct (IC_Id_" with 12
// gives "  Construct (IC_Id_12)".
void Put_Id_Line(std::string_view before, int32_t id, std::string_view after = ")") {
  Put_String(before);
  Put_Int(id);
  Put_String_Line(after);
}

// The fixed field of 6 lines the counts up under one another, provided the labels of a group are
// padded to the same length.
void Put_Counted(std::string_view label, int32_t count) {
  Put_String(label);
  Put_Int_In_Field(count, 6);
  Put_Line_End();
}

bool Is_User_Vertex(const Library_Graph& g, LGV_Id v) {
  return !g.Is_Internal_Vertex(v) && !g.Is_Predefined_Vertex(v);
}

// One line of the "-e" listing: the binder's message text with its
// insertions, on the current output like the rest of the listing.
void Entry_Line(std::string_view text) { Binderr::Write_Binder_Message_Text(text, true); }

}  // namespace

// Goes through the edges by predecessor, so that the entries are grouped by the unit that has to
// come first. An edge is listed only when both of its ends are user vertices; a dependency on a
// predefined or internal unit does not appear.
void List_Order_Dependencies(const Library_Graph& g) {
  if (!Bindo::Order_Opt.Elab_Dependency_Output) return;
  const bool plain = Bindo::Order_Opt.Zero_Formatting;
  if (!plain) {
    Put_Line_End();
    Put_String_Line("ELABORATION ORDER DEPENDENCIES");
    Put_Line_End();
  }
  // Holds for the whole loop and is cleared after it. A return added in between would leave the
  // prefix suppressed for later messages.
  Binderr::Info_Prefix_Suppressed = true;
  for (LGV_Id v = 1; v <= g.Vertex_Count(); ++v) {
    if (!Is_User_Vertex(g, v)) continue;
    for (LGE_Id e : g.Edges_Of(v)) {
      LGV_Id s = g.Successor(e);
      if (!Is_User_Vertex(g, s)) continue;
      // The insertions fill the "$" marks of the text in turn, the first with the predecessor and
      // the second with the successor.
      Binderr::Binder_Insert_Unit_1 = g.Unit_Name_Of(v);
      Binderr::Binder_Insert_Unit_2 = g.Unit_Name_Of(s);
      Entry_Line("   unit $ must be elaborated before unit $");
      // The reason is told from the successor's side, so the insertions change places. For an edge
      // from A to B the first line says that A must be elaborated before B, the second that B has
      // a with clause for A.
      Binderr::Binder_Insert_Unit_1 = g.Unit_Name_Of(s);
      Binderr::Binder_Insert_Unit_2 = g.Unit_Name_Of(v);
      switch (g.Kind(e)) {
        case Elaborate_All_Edge:
          Entry_Line("     reason: unit $ has with clause and pragma Elaborate_All for unit $");
          break;
        case Elaborate_Edge:
          Entry_Line("     reason: unit $ has with clause and pragma Elaborate for unit $");
          break;
        case Forced_Edge:
          Entry_Line("     reason: unit $ has a dependency on unit $ forced by -f switch");
          break;
        case Invocation_Edge:
          Entry_Line("     reason: unit $ invokes a construct of unit $ at elaboration time");
          break;
        // This text has no "$", so the insertions set above do not show in it.
        case Spec_Before_Body_Edge:
          Entry_Line("     reason: spec must be elaborated before body");
          break;
        // Plain with edges arrive here, along with any kind that has no case of its own.
        default:
          Entry_Line("     reason: unit $ has with clause for unit $");
          break;
      }
    }
  }
  Binderr::Info_Prefix_Suppressed = false;
  if (!plain) Put_Line_End();
}

// With Zero_Formatting the result is just one unit name per line, without heading, indentation or
// blank lines.
void List_Elaboration_Order(const Elaboration_Order& order) {
  if (!Bindo::Order_Opt.Elab_Order_Output) return;
  const bool plain = Bindo::Order_Opt.Zero_Formatting;
  if (!plain) {
    Put_Line_End();
    Put_String_Line("ELABORATION ORDER");
  }
  for (U_Id u : order) {
    if (!plain) Put_String("   ");
    Butil::Put_Unit_Name(ALI::Unit[u].Full_Unit_Name);
    Put_Line_End();
  }
  if (!plain) Put_Line_End();
}

// Lists each source file once, in two passes that share the set of files already written: first
// the files of the ordered units, then those of subunits taken from the source dependency table.
void Write_Closure_Sources(const Elaboration_Order& order) {
  if (!Bindo::Order_Opt.List_Closure && !Bindo::Order_Opt.List_Closure_All) return;
  const bool plain = Bindo::Order_Opt.Zero_Formatting;
  const bool all = Bindo::Order_Opt.List_Closure_All;
  if (!plain) {
    Put_Line_End();
    Put_String_Line("REFERENCED SOURCES");
  }
  Flat_Maps::Flat_Set<Types::File_Name_Id> seen;
  seen.Reserve(static_cast<uint32_t>(Number_Of_Elaborable_Units()));
  // Puts the file in the set but does not look whether it is there already; both loops test that
  // before they call.
  auto write = [&](Types::File_Name_Id file) {
    seen.Insert(file);
    if (!plain) Put_String("   ");
    Put_Name(file);
    Put_Line_End();
  };
  // Walks the order from its end, so the units elaborated last have their files listed first. When
  // several units share a file, it appears at the place of the one met first on this backward
  // walk.
  for (auto at = order.rbegin(); at != order.rend(); ++at) {
    Types::File_Name_Id file = ALI::Unit[*at].Sfile;
    if (seen.Contains(file)) continue;
    // Internal files of ordered units are listed only under List_Closure_All.
    if (!all && File_Name_Kinds::Names_Internal_File(file, true)) continue;
    write(file);
  }
  for (ALI::Sdep_Index d = 1; d <= ALI::Sdep.Last_Index(); ++d) {
    const ALI::Sdep_Entry& dep = ALI::Sdep[d];
    // Only entries that name a subunit matter here, as the files of the units themselves come from
    // the loop above.
    if (dep.Subunit_Ref == Types::No_Name) continue;
    // This test does not depend on the option, so internal subunit files stay out of both forms of
    // the listing.
    if (seen.Contains(dep.Sfile) || File_Name_Kinds::Names_Internal_File(dep.Sfile, true)) continue;
    write(dep.Sfile);
  }
  if (!plain) Put_Line_End();
}

namespace {

// Shared by constructs and by both ends of a relation, which is why its indentation is fixed for a
// block nested under either. Only the locations may be absent and then read "none".
void Put_Signature_Block(ALI::IS_Id s) {
  Put_Id_Line("    Signature (IS_Id_", s);
  Put_String("      Column = ");
  Put_Int(ALI::Column(s));
  Put_Line_End();
  Put_String("      Line = ");
  Put_Int(ALI::Line(s));
  Put_Line_End();
  Put_String("      Locations = ");
  Put_Name_Or_None(ALI::Locations(s));
  Put_Line_End();
  Put_String("      Name = ");
  Put_Name(ALI::Name(s));
  Put_Line_End();
  Put_String("      Scope = ");
  Put_Name(ALI::Scope(s));
  Put_Line_End();
}

}  // namespace

// Covers every unit record, those of a stand-alone library's interface included, so the two counts
// at the head can differ: 10 records of which 2 are interface units give 10 and 8.
void Dump_ALI_Tables() {
  if (!Debug::Underscore_Flag('A')) return;
  Put_String_Line("ALI Tables");
  Put_Line_End();
  Put_Counted("Units             : ", Number_Of_Units());
  Put_Counted("Units to elaborate: ", Number_Of_Elaborable_Units());
  Put_Line_End();
  for (U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) {
    const ALI::Unit_Entry& entry = ALI::Unit[u];
    Put_String("unit (U_Id_");
    Put_Int(u);
    Put_String(") name = ");
    Put_Name(entry.Full_Unit_Name);
    Put_Line_End();
    if (entry.SAL_Interface) Put_String_Line("  SAL_Interface = True");
    Put_Id_Line("  First_Invocation_Construct (IC_Id_", entry.First_Invocation_Construct);
    Put_Id_Line("  Last_Invocation_Construct  (IC_Id_", entry.Last_Invocation_Construct);
    Put_Id_Line("  First_Invocation_Relation  (IR_Id_", entry.First_Invocation_Relation);
    Put_Id_Line("  Last_Invocation_Relation   (IR_Id_", entry.Last_Invocation_Relation);
    Put_String("  Invocation_Graph_Encoding = ");
    // The encoding is kept with the library file and not with the unit, so it is reached through
    // the owner; a unit without an owner shows the image of No_Encoding.
    Put_String_Line(entry.Owner_ALI > 0
                        ? Image(ALI::ALIs[entry.Owner_ALI].Invocation_Graph_Encoding)
                        : Image(ALI::No_Encoding));
    Put_Line_End();
    // A first index of 0 means that the unit has no constructs; the test for it keeps the loop
    // from reading entry 0. The relations below follow the same rule.
    for (ALI::IC_Id c = entry.First_Invocation_Construct;
         c != 0 && c <= entry.Last_Invocation_Construct; ++c) {
      const ALI::Invocation_Construct_Entry& ic = ALI::Invocation_Constructs[c];
      Put_Id_Line("  invocation construct (IC_Id_", c);
      Put_String("    Body_Placement = ");
      Put_String_Line(Image(ic.Body_Placement));
      Put_String("    Kind = ");
      Put_String_Line(Image(ic.Kind));
      Put_String("    Spec_Placement = ");
      Put_String_Line(Image(ic.Spec_Placement));
      Put_Signature_Block(ic.Signature);
      Put_Line_End();
    }
    for (ALI::IR_Id r = entry.First_Invocation_Relation;
         r != 0 && r <= entry.Last_Invocation_Relation; ++r) {
      const ALI::Invocation_Relation_Entry& ir = ALI::Invocation_Relation[r];
      Put_Id_Line("  invocation relation (IR_Id_", r);
      Put_String("    Extra = ");
      Put_Name_Or_None(ir.Extra);
      Put_Line_End();
      Put_String_Line("    Invoker");
      Put_Signature_Block(ir.Invoker);
      Put_String("    Kind = ");
      Put_String_Line(Image(ir.Kind));
      Put_String_Line("    Target");
      Put_Signature_Block(ir.Target);
      Put_Line_End();
    }
  }
  Put_String_Line("ALI Tables end");
  Put_Line_End();
}

void Dump_Invocation_Graph(const Invocation_Graph& g) {
  if (!Debug::Underscore_Flag('I')) return;
  // Body and spec vertices are ids of the library graph, so their names have to be asked of that
  // graph and not of this one.
  const Library_Graph& lg = g.Owner_Library_Graph();
  Put_String_Line("Invocation Graph");
  Put_Line_End();
  Put_Counted("Edges   : ", g.Edge_Count());
  Put_Counted("Roots   : ", g.Root_Count());
  Put_Counted("Vertices: ", g.Vertex_Count());
  Put_Line_End();
  // Relies on the kinds being numbered from 0 without gaps. Kinds with no edges are written too,
  // with a count of 0, so the table always has the same rows.
  for (int k = 0; k < Relation_Kind_Count; ++k) {
    Put_String("  ");
    Put_Int_In_Field(g.Edge_Count_Of_Relation_Kind(static_cast<ALI::Relation_Kind>(k)), 6);
    Put_String(" - ");
    Put_String_Line(Image(static_cast<ALI::Relation_Kind>(k)));
  }
  Put_Line_End();
  for (IGV_Id v = 1; v <= g.Vertex_Count(); ++v) {
    Put_String("invocation graph vertex (IGV_Id_");
    Put_Int(v);
    Put_String(") name = ");
    Put_Name(g.Construct_Name(v));
    Put_Line_End();
    Put_String("  Body_Vertex (LGV_Id_");
    Put_Int(g.Body_Vertex(v));
    Put_String(") name = ");
    Put_Name(lg.Unit_Name_Of(g.Body_Vertex(v)));
    Put_Line_End();
    Put_Id_Line("  Construct (IC_Id_", g.Construct(v));
    Put_String("  Spec_Vertex (LGV_Id_");
    Put_Int(g.Spec_Vertex(v));
    Put_String(") name = ");
    Put_Name(lg.Unit_Name_Of(g.Spec_Vertex(v)));
    Put_Line_End();
    const std::span<const IGE_Id> out = g.Edges_Of(v);
    Put_String("  Edges to targets: ");
    Put_Int(static_cast<int32_t>(out.size()));
    Put_Line_End();
    // Each edge block ends with its own blank line; a vertex without edges needs one here to stay
    // apart from the next vertex.
    if (out.empty()) Put_Line_End();
    for (IGE_Id e : out) {
      Put_Id_Line("    invocation graph edge (IGE_Id_", e);
      Put_Id_Line("      Relation (IR_Id_", g.Relation(e));
      Put_String("      Target (IGV_Id_");
      Put_Int(g.Target(e));
      Put_String(") name = ");
      Put_Name(g.Construct_Name(g.Target(e)));
      Put_Line_End();
      // The first call ended the target's line, this one leaves the blank line between edge
      // blocks.
      Put_Line_End();
    }
  }
  Put_String("Elaboration roots: ");
  Put_Int(g.Root_Count());
  Put_Line_End();
  // Stands in for the list when there are no roots, so that the closing line does not follow the
  // count directly.
  if (g.Root_Count() == 0) Put_Line_End();
  for (IGV_Id r : g.Elaboration_Roots()) {
    Put_String("elaboration root (IGV_Id_");
    Put_Int(r);
    Put_String(") name = ");
    Put_Name(g.Construct_Name(r));
    Put_Line_End();
  }
  Put_String_Line("Invocation Graph end");
  Put_Line_End();
}

// Shows the graph as it stands at the moment of the call: the pending predecessor counts and the
// In_Elaboration_Order marks are values read from the vertex records, so dumps taken at different
// times may differ.
void Dump_Library_Graph(const Library_Graph& g) {
  if (!Debug::Underscore_Flag('L')) return;
  Put_String_Line("Library Graph");
  Put_Line_End();
  Put_Counted("Components: ", g.Component_Count());
  Put_Counted("Edges     : ", g.Edge_Count());
  Put_Counted("Vertices  : ", g.Vertex_Count());
  Put_Line_End();
  // Goes through the edge kinds by number, as the invocation graph dump does with relation kinds,
  // and keeps rows whose count is 0.
  for (int k = 0; k < Library_Edge_Kind_Count; ++k) {
    Put_String("  ");
    Put_Int_In_Field(g.Edge_Count_Of_Kind(static_cast<Library_Edge_Kind>(k)), 6);
    Put_String(" - ");
    Put_String_Line(Image(static_cast<Library_Edge_Kind>(k)));
  }
  Put_Line_End();
  for (LGV_Id v = 1; v <= g.Vertex_Count(); ++v) {
    const Library_Vertex_Record& r = g.Vertex(v);
    Put_String("library graph vertex (LGV_Id_");
    Put_Int(v);
    Put_String(") name = ");
    Put_Name(g.Unit_Name_Of(v));
    Put_Line_End();
    // Only a real counterpart has a name to look up; 0 is written as "none".
    if (r.Corresponding_Item != 0) {
      Put_String("  Corresponding_Item (LGV_Id_");
      Put_Int(r.Corresponding_Item);
      Put_String(") name = ");
      Put_Name(g.Unit_Name_Of(r.Corresponding_Item));
      Put_Line_End();
    } else {
      Put_String_Line("  Corresponding_Item = none");
    }
    Put_String("  In_Elaboration_Order = ");
    Put_String_Line(r.In_Elaboration_Order ? "True" : "False");
    Put_String("  Pending_Strong_Predecessors = ");
    Put_Int(r.Pending_Strong_Predecessors);
    Put_Line_End();
    Put_String("  Pending_Weak_Predecessors   = ");
    Put_Int(r.Pending_Weak_Predecessors);
    Put_Line_End();
    Put_Id_Line("  Component (Comp_Id_", g.Component(v));
    Put_String("  Unit (U_Id_");
    Put_Int(r.Unit);
    Put_String(") name = ");
    Put_Name(g.Unit_Name_Of(v));
    Put_Line_End();
    const std::span<const LGE_Id> out = g.Edges_Of(v);
    Put_String("  Edges to successors: ");
    Put_Int(static_cast<int32_t>(out.size()));
    Put_Line_End();
    if (out.empty()) Put_Line_End();
    // The predecessor is read back from the edge although it should be the vertex at the head of
    // the block, so an edge filed under another vertex would show in the dump.
    for (LGE_Id e : out) {
      Put_Id_Line("    library graph edge (LGE_Id_", e);
      Put_String("      Kind = ");
      Put_String_Line(Image(g.Kind(e)));
      Put_String("      Predecessor (LGV_Id_");
      Put_Int(g.Predecessor(e));
      Put_String(") name = ");
      Put_Name(g.Unit_Name_Of(g.Predecessor(e)));
      Put_Line_End();
      Put_String("      Successor   (LGV_Id_");
      Put_Int(g.Successor(e));
      Put_String(") name = ");
      Put_Name(g.Unit_Name_Of(g.Successor(e)));
      Put_Line_End();
      Put_Line_End();
    }
  }
  Put_String_Line("Library Graph components");
  Put_Line_End();
  // With no components there is nothing between the two component headings but blank lines, and
  // the count is not repeated.
  if (g.Component_Count() == 0) {
    Put_Line_End();
  } else {
    Put_Counted("Components: ", g.Component_Count());
    for (Comp_Id c = 1; c <= g.Component_Count(); ++c) {
      // These pending counts belong to the component as a whole and are stored apart from those of
      // its vertices written above.
      const Component_Record& r = g.Component_Of(c);
      Put_Id_Line("component (Comp_", c);
      Put_String("  Pending_Strong_Predecessors = ");
      Put_Int(r.Pending_Strong_Predecessors);
      Put_Line_End();
      Put_String("  Pending_Weak_Predecessors   = ");
      Put_Int(r.Pending_Weak_Predecessors);
      Put_Line_End();
      std::span<const LGV_Id> members = g.Vertices_Of(c);
      Put_String("  Vertices: ");
      Put_Int(static_cast<int32_t>(members.size()));
      Put_Line_End();
      if (members.empty()) Put_Line_End();
      for (LGV_Id v : members) {
        Put_String("    library graph vertex (LGV_Id_");
        Put_Int(v);
        Put_String(") name = ");
        Put_Name(g.Unit_Name_Of(v));
        Put_Line_End();
      }
      Put_Line_End();
    }
  }
  Put_String_Line("Library Graph components end");
  Put_Line_End();
  Put_String_Line("Library Graph end");
  Put_Line_End();
}

// Writes each cycle as its edges in path order, followed by a blank line.
void Dump_Cycles(const Library_Graph& g) {
  if (!Debug::Underscore_Flag('P')) return;
  for (LGC_Id c : g.Cycles()) {
    Put_Id_Line("cycle (LGC_Id_", c);
    for (LGE_Id e : g.Cycle(c).Path) {
      // An edge is written against its direction, from the unit that waits to the one it waits
      // for. If A must be elaborated before B, the line reads "B --> A".
      Put_String("  ");
      Put_Name(g.Unit_Name_Of(g.Successor(e)));
      Put_String(" --> ");
      Put_Name(g.Unit_Name_Of(g.Predecessor(e)));
      Put_String("   ");
      switch (g.Kind(e)) {
        case Elaborate_All_Edge:
          Put_String("Elaborate_All edge");
          break;
        case Elaborate_Edge:
          Put_String("Elaborate edge");
          break;
        case Forced_Edge:
          Put_String("forced edge");
          break;
        case Invocation_Edge:
          Put_String("invocation edge");
          break;
        case With_Edge:
          // An Elaborate_Body pair has no edge kind of its own in this switch: it is told from a
          // plain with edge by asking whether the successor belongs to such a pair.
          Put_String(g.In_Elaborate_Body_Pair(g.Successor(e)) ? "Elaborate_Body edge"
                                                              : "with edge");
          break;
        // The remaining kinds, Spec_Before_Body_Edge among them, share the wording of a plain with
        // edge.
        default:
          Put_String("with edge");
          break;
      }
      Put_Line_End();
    }
    Put_Line_End();
  }
}

}  // namespace Bindo
