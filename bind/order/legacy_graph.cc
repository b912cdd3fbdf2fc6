// The legacy unit graph: its tables and how its edges are made.

#include "bind/order/legacy_graph.h"

#include <string>
#include <vector>

#include "bind/order/order_options.h"
#include "core/debug.h"
#include "core/file_name_kinds.h"
#include "core/flat_map.h"
#include "core/namet.h"
#include "core/osint.h"
#include "core/output.h"
#include "libinfo/binderr.h"
#include "libinfo/butil.h"

namespace Bindo::Legacy {

constinit Tables::Table<Legacy_Edge, 1, 500, 200> Succ{"Succ"};
constinit Tables::Table<Elab_All_Link_Entry, 1, 2000, 200> Elab_All_Entries{"Elab_All_Entries"};
constinit Tables::Table<Legacy_Unit_Node, 1, 500, 200> UNR{"UNR"};
std::vector<U_Id> Component_Members;

U_Id Current_Unit = 0;
bool Component_Pass = false;
bool Older_Pass_Needed = false;
U_Id Ready_List = 0;
int32_t Units_Left = 0;
int32_t Units_Chosen = 0;

using ALI::Unit;
using ALI::Withs;

void Initialize() {
  Succ.Reset_Table();
  Elab_All_Entries.Reset_Table();
  UNR.Reset_Table();
  Component_Members.clear();
  Current_Unit = 0;
  Component_Pass = false;
  Older_Pass_Needed = false;
  Ready_List = 0;
  Units_Left = 0;
  Units_Chosen = 0;
}

int32_t Num_Pred_Of(U_Id u) { return u >= 1 && u <= UNR.Last_Index() ? UNR[u].Num_Pred : 0; }

void Reset_Legacy_Graph() {
  Units_Chosen = 0;
  Units_Left = ALI::Units_Last_Used();
  Succ.Reset_Table();
  Elab_All_Entries.Reset_Table();
  UNR.Reset_Table();
  Component_Members.clear();
  Ready_List = 0;
  for (U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) UNR.Add_Item(Legacy_Unit_Node{});
}

void Add_Successor_Edge(U_Id earlier, U_Id later, Legacy_Edge_Reason reason, Link_Id chain) {
  Legacy_Edge e{};
  e.Earlier = earlier;
  e.Reason = reason;
  e.Chain = chain;
  e.Pragma_Unit = Current_Unit;
  e.Via_Body = false;
  e.Next_Edge = UNR[earlier].Succ_List;
  // The predecessors of a body whose spec has Elaborate_Body are charged to
  // the spec, which is always placed together with its body.
  if (Unit[later].Part == ALI::Is_Body && later + 1 != earlier && Unit[later + 1].Elaborate_Body) {
    e.Later = later + 1;
    e.Via_Body = true;
  } else {
    e.Later = later;
  }
  Succ.Add_Item(e);
  UNR[earlier].Succ_List = Succ.Last_Index();
  ++UNR[e.Later].Num_Pred;
}

Link_Id Make_Elab_All_Entry(Types::Unit_Name_Id needed_unit, Link_Id next_link) {
  Elab_All_Entries.Add_Item(Elab_All_Link_Entry{needed_unit, next_link});
  return Elab_All_Entries.Last_Index();
}

U_Id Unit_Id_Of(Types::Unit_Name_Id name) {
  int32_t info = Namet::Name_Int_Info(name);
  return info >= 1 && info <= ALI::Units_Last_Used() ? info : 0;
}

namespace {

// A unit name without its "%s"/"%b" suffix (when longer than the suffix).
std::string Without_Suffix(Types::Unit_Name_Id name) {
  std::string text = Namet::Name_Text(name);
  if (text.size() > 2) text.resize(text.size() - 2);
  return text;
}

// The with lines that an Elaborate_All closure follows.
bool Followed_By_Closure(const ALI::With_Entry& w) {
  return !w.With_Mark && !w.Is_Limited && w.Lib_Info_File != Types::No_Name;
}

}  // namespace

// A depth-first walk with an explicit stack.  Each frame is one unit
// reached; its with lines are taken in order, then (for a spec) its body,
// exactly as the recursive definition visits them: a unit gets its edge
// when it is first reached, and the chain entry of a step is made even when
// the unit it reaches was reached before.
void Propagate_Elaborate_All(U_Id earlier, U_Id later, Legacy_Edge_Reason reason, Link_Id chain) {
  struct Frame {
    U_Id Unit_Id;
    Link_Id Chain;
    ALI::With_Index Next_With;
    bool Body_Done;
  };
  std::vector<Frame> stack;
  auto enter = [&](U_Id u, Link_Id c) {
    if (UNR[u].Mark) return;
    UNR[u].Mark = true;
    Add_Successor_Edge(u, later, reason, c);
    stack.push_back(Frame{u, c, Unit[u].First_With_Index, false});
  };
  enter(earlier, chain);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const U_Id u = f.Unit_Id;
    if (f.Next_With <= Unit[u].Last_With_Index) {
      const ALI::With_Index w = f.Next_With++;
      if (!Followed_By_Closure(Withs[w])) continue;
      const U_Id x = Unit_Id_Of(Withs[w].Withed_Unit);
      if (x == 0) {
        const bool body = Unit[u].Part == ALI::Is_Body || Unit[u].Part == ALI::Is_Body_Only;
        Osint::Fail_Tool("could not find unit " + Without_Suffix(Withs[w].Withed_Unit) +
                         " needed by " + Without_Suffix(Unit[u].Full_Unit_Name) +
                         (body ? " (Body)" : " (Spec)"));
      }
      const Link_Id c = Make_Elab_All_Entry(Withs[w].Withed_Unit, f.Chain);
      enter(x, c);  // may invalidate f
      continue;
    }
    if (!f.Body_Done && Unit[u].Part == ALI::Is_Spec) {
      f.Body_Done = true;
      const Link_Id c = Make_Elab_All_Entry(Unit[u - 1].Full_Unit_Name, f.Chain);
      enter(u - 1, c);
      continue;
    }
    stack.pop_back();
  }
}

namespace {

void Elaborate_All_Closure(U_Id x, U_Id u, Legacy_Edge_Reason reason, Types::Unit_Name_Id withed) {
  for (U_Id v = 1; v <= UNR.Last_Index(); ++v) UNR[v].Mark = false;
  const Link_Id l = Make_Elab_All_Entry(withed, 0);
  Propagate_Elaborate_All(x, u, reason, l);
}

}  // namespace

void Collect_Unit_Dependencies() {
  for (U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) {
    Current_Unit = u;
    if (Unit[u].SAL_Interface) continue;
    if (Unit[u].Part == ALI::Is_Body) Add_Successor_Edge(u + 1, u, Spec_First, 0);

    for (ALI::With_Index w = Unit[u].First_With_Index; w <= Unit[u].Last_With_Index; ++w) {
      const ALI::With_Entry& with = Withs[w];
      if (with.Sfile == Types::No_Name || with.With_Mark) continue;
      const U_Id x = Unit_Id_Of(with.Withed_Unit);
      if (x == 0) {
        if (Component_Pass) {
          Binderr::Binder_Insert_File_1 = Unit[u].Sfile;
          Binderr::Binder_Insert_Unit_1 = with.Withed_Unit;
          Binderr::Binder_Message("{ depends on $ which no longer exists");
        }
        continue;
      }
      // The component pass follows no closure: such a with line counts as
      // the ordinary with below, checked afterwards by the pass itself.
      if (!Component_Pass) {
        if (with.Elaborate_All) {
          Elaborate_All_Closure(x, u, Elab_All, with.Withed_Unit);
          continue;
        }
        if (with.Elab_All_Desirable) {
          Elaborate_All_Closure(x, u, Elab_All_Desirable, with.Withed_Unit);
          continue;
        }
      }
      if (with.Elaborate && with.Lib_Info_File != Types::No_Name) {
        Add_Successor_Edge(x, u, Withed, 0);
        if (Unit[x].Part == ALI::Is_Spec) Add_Successor_Edge(x - 1, u, Elab, 0);
      } else if (with.Elab_Desirable) {
        Add_Successor_Edge(x, u, Withed, 0);
        if (Unit[x].Part == ALI::Is_Spec) Add_Successor_Edge(x - 1, u, Elab_Desirable, 0);
      } else if (!with.Is_Limited) {
        Add_Successor_Edge(x, u, Withed, 0);
      }
    }
  }

  if (!Bindo::Order_Opt.Force_Elab_Order_File.empty() || Butil::Forced_Order_File_Name != nullptr)
    Apply_Forced_Order();
  if ((Bindo::Order_Opt.Elab_Dependency_Output || Debug::Plain_Flag('e')) && Component_Pass)
    List_Elab_Dependencies();
}

namespace {

// The forced-order file's name as the switch gave it.
std::string Forced_Order_File() {
  if (Butil::Forced_Order_File_Name != nullptr) return Butil::Forced_Order_File_Name;
  return Bindo::Order_Opt.Force_Elab_Order_File;
}

std::optional<std::string> Forced_Order_Text() {
  if (Butil::Forced_Order_File_Name != nullptr) return Butil::Load_Forced_Order_Text();
  // Named by the switch only: read through the same loader.
  Butil::Forced_Order_File_Name = Bindo::Order_Opt.Force_Elab_Order_File.c_str();
  std::optional<std::string> text = Butil::Load_Forced_Order_Text();
  Butil::Forced_Order_File_Name = nullptr;
  return text;
}

// The duplicate-name error starts with the file name as it stands.  A name
// holding an insertion character cannot stand in the template (it would be
// read as one); it is then inserted, in quotes, as the first file name.
std::string Duplicate_Name_Template(const std::string& file) {
  const std::string_view rest = ":#: duplicate unit name $ from line #";
  if (file.find_first_of("{$%#?") != std::string::npos) return "{" + std::string(rest);
  return file + std::string(rest);
}

void Put_Quoted_Unit(Types::Unit_Name_Id name, std::string_view what) {
  Output::Put_Char('"');
  Namet::Put_Name(name);
  Output::Put_Char('"');
  Output::Put_String_Line(what);
}

}  // namespace

void Apply_Forced_Order() {
  std::optional<std::string> text = Forced_Order_Text();
  Butil::Forced_Order_Cursor cursor =
      Butil::Start_Forced_Order_Scan_Of(text ? std::move(*text) : std::string());
  const std::string file = Forced_Order_File();

  Flat_Maps::Flat_Map<Types::Unit_Name_Id, int32_t> first_line;
  U_Id prev = 0;
  bool rejected = false;
  while (Butil::Has_Forced_Order_Unit(cursor)) {
    const Butil::Forced_Order_Unit item = Butil::Take_Forced_Order_Unit(cursor);
    const Types::Unit_Name_Id n = item.Unit;
    if (const int32_t* found = first_line.Find(n)) {
      if (Component_Pass) {
        Binderr::Binder_Insert_Nat_1 = item.Line;
        Binderr::Binder_Insert_Unit_1 = n;
        Binderr::Binder_Insert_Nat_2 = *found;
        Binderr::Binder_Message(Duplicate_Name_Template(file), file);
      }
      rejected = true;
      continue;
    }
    first_line.Set(n, item.Line);
    const U_Id u = Unit_Id_Of(n);
    if (u == 0) {
      if (Component_Pass) Put_Quoted_Unit(n, ": not present; ignored");
      rejected = true;
      continue;
    }
    if (rejected) continue;
    if (File_Name_Kinds::Names_Internal_File(Unit[u].Sfile, true)) {
      if (Component_Pass) Put_Quoted_Unit(n, ": predefined unit ignored");
      rejected = false;
      continue;
    }
    if (prev != 0) {
      if (Component_Pass) {
        Butil::Put_Unit_Name(Unit[prev].Full_Unit_Name);
        Output::Put_String(" <-- ");
        Butil::Put_Unit_Name(Unit[u].Full_Unit_Name);
        Output::Put_Line_End();
      }
      Add_Successor_Edge(prev, u, Forced, 0);
    }
    prev = u;
    rejected = false;
  }
}

}  // namespace Bindo::Legacy
