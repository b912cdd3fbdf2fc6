#include "bind/order/bindo_builders.h"

#include <string>

#include "bind/order/bindo_phases.h"
#include "bind/order/bindo_units.h"
#include "bind/order/bindo_validators.h"
#include "bind/order/order_options.h"
#include "core/debug.h"
#include "core/flat_map.h"
#include "core/namet.h"
#include "core/output.h"
#include "libinfo/binderr.h"
#include "libinfo/butil.h"

namespace Bindo {

namespace {

// PLAIN: on the plain path, where the pair's edge is added as any other.
void Add_Vertices_And_Pairs(Library_Graph& g, bool plain) {
  for (U_Id u : Units_To_Elaborate()) g.Add_Library_Vertex(u);
  // (The parts read from the graph's facts, not from the unit records.)
  for (U_Id u : Units_To_Elaborate()) {
    LGV_Id v = g.Vertex_Of_Unit(u);
    switch (g.Part_Of(v)) {
      case ALI::Is_Body: {
        LGV_Id s = g.Vertex_Of_Unit(Spec_Unit_Of(u));
        if (s == 0) break;
        g.Set_Corresponding_Item(v, s);
        // A spec has one body: the pair is not joined yet.
        if (plain)
          g.Add_Library_Edge(s, v, Spec_Before_Body_Edge, false);
        else
          g.Add_Unjoined_Library_Edge(s, v, Spec_Before_Body_Edge);
        break;
      }
      case ALI::Is_Spec: {
        LGV_Id b = g.Vertex_Of_Unit(Body_Unit_Of(u));
        if (b != 0) g.Set_Corresponding_Item(v, b);
        break;
      }
      default:
        break;
    }
  }
}

// The edges of a unit's withs all end at its vertex V, and so far only the
// edge from a body's spec ends there: the pairs already joined to V are
// told by marking each predecessor with V, with no look at the graph.
void Add_With_Edges(Library_Graph& g) {
  const std::vector<U_Id>& units = Units_To_Elaborate();
  const std::vector<Unit_Ranges>& ranges = Ranges_To_Elaborate();
  std::vector<LGV_Id> joined_to(static_cast<size_t>(g.Vertex_Count()) + 1, 0);
  for (size_t i = 0; i < units.size(); ++i) {
    const LGV_Id v = g.Vertex_Of_Unit(units[i]);
    const Unit_Ranges& entry = ranges[i];
    if (g.Part_Of(v) == ALI::Is_Body && g.Corresponding_Item(v) != 0)
      joined_to[static_cast<size_t>(g.Corresponding_Item(v))] = v;
    auto add = [&](LGV_Id p, Library_Edge_Kind kind) {
      LGV_Id& mark = joined_to[static_cast<size_t>(p)];
      if (mark == v) return;
      mark = v;
      g.Add_Unjoined_Library_Edge(p, v, kind);
    };
    for (ALI::With_Index w = entry.First_With; w != 0 && w <= entry.Last_With; ++w) {
      const ALI::With_Entry& with = ALI::Withs[w];
      if (with.Is_Limited) continue;
      U_Id withed = Unit_Of_Name(with.Withed_Unit);
      // Every unit to elaborate, and no other, has a vertex.
      LGV_Id p = g.Vertex_Of_Unit(withed);
      if (p == 0) continue;
      // A unit's with of itself, or a body's Elaborate on its own spec,
      // would make an edge from a vertex to itself, which no unit could
      // pass; only invocations make such edges.
      if (p == v) continue;
      Library_Edge_Kind kind;
      if (with.Elaborate && !Debug::Underscore_Flag('e')) {
        kind = Elaborate_Edge;
        if (g.Part_Of(p) == ALI::Is_Spec) {
          LGV_Id body = g.Vertex_Of_Unit(Body_Unit_Of(withed));
          if (body != 0 && body != v) add(body, Elaborate_Edge);
        }
      } else if (with.Elaborate_All) {
        kind = Debug::Underscore_Flag('a') ? With_Edge : Elaborate_All_Edge;
      } else {
        kind = With_Edge;
      }
      add(p, kind);
    }
  }
}

// The forced-order file named by "-f", as the switch gave it.
const char* Forced_Order_File() {
  if (Butil::Forced_Order_File_Name == nullptr && !Bindo::Order_Opt.Force_Elab_Order_File.empty())
    Butil::Forced_Order_File_Name = Bindo::Order_Opt.Force_Elab_Order_File.c_str();
  return Butil::Forced_Order_File_Name;
}

void Write_Ignored_Name(Types::Unit_Name_Id name, std::string_view why) {
  Output::Put_Char('"');
  Output::Put_String(Namet::Name_View(name));
  Output::Put_Char('"');
  Output::Put_String_Line(why);
}

void Post_Duplicate(const char* file, U_Id unit, int32_t line, int32_t first_line) {
  Binderr::Binder_Insert_Nat_1 = line;
  Binderr::Binder_Insert_Nat_2 = first_line;
  Binderr::Binder_Insert_Unit_1 = ALI::Unit[unit].Full_Unit_Name;
  std::string_view name(file);
  // The file name leads the message as it is; one holding an insertion
  // character goes in through the file-name insertion instead.
  if (name.find_first_of("{$%#?") == std::string_view::npos) {
    Binderr::Binder_Message(std::string(name) + ":#: duplicate unit name $ from line #");
  } else {
    Binderr::Binder_Message("{:#: duplicate unit name $ from line #", name);
  }
}

void Enter_Forced_Edge(Library_Graph& g, U_Id pred, U_Id succ) {
  Butil::Put_Unit_Name(ALI::Unit[pred].Full_Unit_Name);
  Output::Put_String(" <-- ");
  Butil::Put_Unit_Name(ALI::Unit[succ].Full_Unit_Name);
  Output::Put_Line_End();
  g.Add_Library_Edge(g.Vertex_Of_Unit(pred), g.Vertex_Of_Unit(succ), Forced_Edge, false);
}

void Add_Forced_Edges(Library_Graph& g) {
  const char* file = Forced_Order_File();
  if (file == nullptr) return;
  Flat_Maps::Flat_Map<U_Id, int32_t> lines;
  Butil::Forced_Order_Cursor cursor = Butil::Start_Forced_Order_Scan();
  U_Id previous = 0;
  while (Butil::Has_Forced_Order_Unit(cursor)) {
    Butil::Forced_Order_Unit item = Butil::Take_Forced_Order_Unit(cursor);
    U_Id u = Unit_Of_Name(item.Unit);
    if (u == 0 || g.Vertex_Of_Unit(u) == 0) {
      Write_Ignored_Name(item.Unit, ": not present; ignored");
    } else if (ALI::Unit[u].Internal) {
      Write_Ignored_Name(item.Unit, ": predefined unit ignored");
    } else if (const int32_t* seen = lines.Find(u)) {
      Post_Duplicate(file, u, item.Line, *seen);
    } else {
      lines.Set(u, item.Line);
      if (previous != 0) Enter_Forced_Edge(g, previous, u);
      previous = u;
    }
  }
}

}  // namespace

LGV_Id Placement_Vertex(const Library_Graph& graph, LGV_Id vertex, ALI::Placement_Kind placement) {
  return placement == ALI::In_Body ? graph.Body_Side_Of(vertex) : graph.Spec_Side_Of(vertex);
}

std::unique_ptr<Library_Graph> Construct_Library_Graph() {
  Phase_Start_Text(Library_Graph_Construction);
  int32_t n = Number_Of_Elaborable_Units();
  int32_t withs = Number_Of_Collected_Withs();
  // Room for the edges at once: a pair's edge and one for each with.
  auto g = std::make_unique<Library_Graph>(n, n + withs);
  // The lists of the edges leaving each vertex are made once all the
  // edges of pairs and withs are known, each list of the length it takes.
  const bool plain = Debug::Plain_Path();
  if (!plain) g->Defer_Edge_Lists();
  Add_Vertices_And_Pairs(*g, plain);
  Add_With_Edges(*g);
  g->Complete_Edge_Lists();
  Add_Forced_Edges(*g);
  Check_Library_Graph(*g);
  Phase_End_Text(Library_Graph_Construction);
  return g;
}

std::unique_ptr<Invocation_Graph> Construct_Invocation_Graph(Library_Graph& graph) {
  Phase_Start_Text(Invocation_Graph_Construction);
  // Room for a vertex per construct and an edge per relation, at once.
  auto ig = std::make_unique<Invocation_Graph>(Number_Of_Collected_Constructs(),
                                               Number_Of_Collected_Relations(), graph);
  const std::vector<U_Id>& units = Units_To_Elaborate();
  const std::vector<Unit_Ranges>& ranges = Ranges_To_Elaborate();
  for (size_t i = 0; i < units.size(); ++i) {
    LGV_Id v = graph.Vertex_Of_Unit(units[i]);
    const Unit_Ranges& entry = ranges[i];
    for (ALI::IC_Id c = entry.First_Construct; c != 0 && c <= entry.Last_Construct; ++c) {
      const ALI::Invocation_Construct_Entry& ic = ALI::Invocation_Constructs[c];
      ig->Add_Invocation_Vertex(c, Placement_Vertex(graph, v, ic.Body_Placement),
                                Placement_Vertex(graph, v, ic.Spec_Placement));
    }
  }
  for (const Unit_Ranges& entry : ranges) {
    for (ALI::IR_Id r = entry.First_Relation; r != 0 && r <= entry.Last_Relation; ++r) {
      const ALI::Invocation_Relation_Entry& rel = ALI::Invocation_Relation[r];
      if (!Is_Signature_To_Elaborate(rel.Target)) continue;
      IGV_Id source = ig->Vertex_Of_Signature(rel.Invoker);
      IGV_Id target = ig->Vertex_Of_Signature(rel.Target);
      // An invoker that no collected construct declares has no vertex: such
      // a relation cannot be followed from any root.
      if (source == 0 || target == 0) continue;
      ig->Add_Invocation_Edge(source, target, r);
    }
  }
  Check_Invocation_Graph(*ig);
  Phase_End_Text(Invocation_Graph_Construction);
  return ig;
}

}  // namespace Bindo
