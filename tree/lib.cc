/*
 * Keeps one record per compilation unit in Units and answers questions about them, above all which
 * unit holds a source location and which of two locations comes first. Getters go through Read,
 * which gives zeros for a missing record, while setters go through Write, which refuses one. A
 * location query finds the source by binary search, takes that source's owning unit, and may then
 * climb from instances to templates and from subunits to their stubs through the unit's syntax
 * nodes. All state is global: the tables, the name map, the current-unit variables and the
 * replaceable name services, so Initialize has to come before a new run's units are entered.
 */
#include "tree/lib.h"

#include <array>
#include <cstring>
#include <vector>

#include "core/csets.h"
#include "core/flat_map.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/widechar.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/stand.h"

namespace Lib {

using namespace Sinfo::Nodes;
using Atree::Empty;
using Types::Internal_Check;
using Types::No_Name;

// constinit makes the compiler reject a table that would need run-time initialisation, so start-up
// code elsewhere can use these tables whatever order the files are initialised in.
constinit Tables::Table<int32_t, 0, 10, 100> Restriction_Attribute_Dependences{
    "Restriction_Attribute_Dependences"};
constinit Tables::Table<Unit_Table_Entry, 0, 30, 100> Units{"Units"};
constinit Tables::Table<Linker_Option_Line, 1, 5, 200> Linker_Option_Lines{"Linker_Option_Lines"};
constinit Tables::Table<Node_Id, 1, 100, 200> Notes{"Notes"};
constinit Tables::Table<const std::string*, 1, 30, 100> Compilation_Switches{
    "Compilation_Switches"};
constinit Tables::Table<Load_Stack_Entry, 0, 10, 100> Load_Stack{"Load_Stack"};
constinit Tables::Table<int32_t, 1, 20, 100> Version_Ref{"Version_Ref"};

// The unit that Add_To_Count_1, Add_To_Count_2, the sequence-number calls and Add_Linker_Option
// act on; the first three kinds need its record to exist already.
Unit_Index Current_Unit_Index = Main_Unit_Index;
Entity_Id Main_Entity = Empty;
// While this is Parsing, Location_In_Extended_Main_Source_Unit answers from Parsing_In_Main_Unit
// alone, so the two have to be kept in step by whoever drives the front end.
Front_End_States Front_End_State = Parsing;
bool Parsing_In_Main_Unit = false;
bool Switch_Recording = false;

namespace {

// ---- The unit-name map; an entry is never removed.
constinit Flat_Maps::Flat_Map<Unit_Name_Id, Unit_Index> Name_Map;

void Reset_Name_Map() { Name_Map.Clear(); }
// A name is unmapped by storing No_Unit_Index under it. Map_Get passes the same value as its
// default, so a name that was unmapped and one that was never entered look alike to callers.
void Map_Set(Unit_Name_Id name, Unit_Index unit) { Name_Map.Set(name, unit); }
Unit_Index Map_Get(Unit_Name_Id name) { return Name_Map.Get(name, No_Unit_Index); }

// ---- Records.
constexpr Unit_Table_Entry Zero_Entry{};

// Last_Index is -1 for an empty table, as Unit_Count relies on, so even Main_Unit_Index does not
// exist before the first record is added.
bool Unit_Exists(Unit_Index u) { return u >= 0 && u <= Units.Last_Index(); }

// No_Unit_Index can be passed here as well: it reads as zeros, so flags come back false and the
// source index 0. The reference may point into the table, so do not keep it while units are being
// added.
const Unit_Table_Entry& Read(Unit_Index u) { return Unit_Exists(u) ? Units.Data()[u] : Zero_Entry; }

// The check comes before the access because there is no harmless record to write to; handing out
// Zero_Entry would let one caller's write show up in every failed read.
Unit_Table_Entry& Write(Unit_Index u) {
  Internal_Check(Unit_Exists(u), "lib: unit index out of range");
  return Units.Data()[u];
}

// ---- Unit-name services, installed by the library-information units.
void Append_Stored_Name(Namet::Name_Builder& buffer, Unit_Name_Id name, bool) {
  // Services replace what the buffer holds, but Namet::Append_Name adds to it, hence the clearing
  // first. The unnamed flag is ignored: the stored text is used with or without a kind.
  buffer.Clear();
  Namet::Append_Name(buffer, name);
}
bool Stored_Name_Precedes(Unit_Name_Id left, Unit_Name_Id right) {
  return Namet::Name_View(left) < Namet::Name_View(right);
}
// These defaults serve until Set_Unit_Name_Services replaces them. Initialize leaves them alone,
// so services installed at start-up survive it.
Unit_Name_Services Name_Services{Append_Stored_Name, Stored_Name_Precedes};

// A unit without a name (or with a record of zeros) shows no name.
bool Has_Name(Unit_Name_Id name) { return name != No_Name && Namet::Is_Valid_Name_Id(name); }

// The empty result for a nameless unit keeps an invalid name id away from the services and leaves
// a blank column in the listing.
std::string Display_Name(Unit_Name_Id name) {
  if (!Has_Name(name)) return {};
  Namet::Local_Name_Builder<1024> buffer;
  Name_Services.Append_Display_Name(buffer, name, true);
  return std::string(buffer.Text());
}

void Put_Unit_Display_Name(Unit_Name_Id name) { Output::Put_String(Display_Name(name)); }

// The slots keep their now dangling pointers, so the table has to be reset straight afterwards, as
// both callers do. Deleting a null entry has no effect.
void Delete_Switches() {
  for (int32_t i = 1; i <= Compilation_Switches.Last_Index(); ++i) delete Compilation_Switches[i];
}

}  // namespace

const char* Front_End_State_Image(Front_End_States state) {
  return state == Parsing ? "PARSING" : "ANALYZING";
}

void Set_Unit_Name_Services(const Unit_Name_Services& services) { Name_Services = services; }

void Append_Unit_Display_Name(Namet::Name_Builder& buffer, Unit_Name_Id name, bool with_kind) {
  Name_Services.Append_Display_Name(buffer, name, with_kind);
}

void Initialize() {
  Restriction_Attribute_Dependences.Reset_Table();
  Units.Reset_Table();
  Linker_Option_Lines.Reset_Table();
  Notes.Reset_Table();
  // The strings must be freed while the table still lists them; after the reset on the next line
  // nothing would point to them.
  Delete_Switches();
  Compilation_Switches.Reset_Table();
  Load_Stack.Reset_Table();
  Version_Ref.Reset_Table();
  Reset_Name_Map();
  Current_Unit_Index = Main_Unit_Index;
  Main_Entity = Empty;
  Front_End_State = Parsing;
  Parsing_In_Main_Unit = false;
  Switch_Recording = false;
}

// ---- Field access ----

File_Name_Id Unit_File(Unit_Index u) { return Read(u).Unit_File; }
Unit_Name_Id Unit_Name(Unit_Index u) { return Read(u).Unit_Name; }
int32_t Unit_Value_1(Unit_Index u) { return Read(u).Unit_Value_1; }
int32_t Unit_Value_2(Unit_Index u) { return Read(u).Unit_Value_2; }
Source_Index Unit_Source_Index(Unit_Index u) { return Read(u).Unit_Source_Index; }
Node_Id Compilation_Unit_Node(Unit_Index u) { return Read(u).Compilation_Unit_Node; }
Entity_Id Compilation_Unit_Entity(Unit_Index u) { return Read(u).Compilation_Unit_Entity; }
int32_t Unit_Value_3(Unit_Index u) { return Read(u).Unit_Value_3; }
int32_t Unit_Value_4(Unit_Index u) { return Read(u).Unit_Value_4; }
int32_t Unit_Value_5(Unit_Index u) { return Read(u).Unit_Value_5; }
int32_t Unit_Value_6(Unit_Index u) { return Read(u).Unit_Value_6; }
int32_t Added_Count_1(Unit_Index u) { return Read(u).Added_Count_1; }
int32_t Added_Count_2(Unit_Index u) { return Read(u).Added_Count_2; }
int32_t Unit_Value_7(Unit_Index u) { return Read(u).Unit_Value_7; }
uint8_t Unit_Error_State(Unit_Index u) { return Read(u).Unit_Error_State; }
bool Unit_Flag_1(Unit_Index u) { return Read(u).Unit_Flag_1; }
bool Unit_Flag_2(Unit_Index u) { return Read(u).Unit_Flag_2; }
bool Unit_Flag_3(Unit_Index u) { return Read(u).Unit_Flag_3; }
bool Unit_Flag_4(Unit_Index u) { return Read(u).Unit_Flag_4; }
uint8_t Unit_Byte(Unit_Index u) { return Read(u).Unit_Byte; }
bool Unit_Flag_5(Unit_Index u) { return Read(u).Unit_Flag_5; }
bool Auxiliary_Unit_Flag(Unit_Index u) { return Read(u).Auxiliary_Unit_Flag; }
bool Internal_Unit(Unit_Index u) { return Read(u).Internal_Unit; }
bool Is_Internal_Unit(Unit_Index u) { return Read(u).Internal_Unit; }
bool Qualified_Type_Names(Unit_Index u) { return Read(u).Qualified_Type_Names; }

void Set_Compilation_Unit_Node(Unit_Index u, Node_Id n) { Write(u).Compilation_Unit_Node = n; }
void Set_Compilation_Unit_Entity(Unit_Index u, Entity_Id e) {
  // The index is checked before the entity is touched, so a refused index leaves the entity's flag
  // as it was.
  Write(u).Compilation_Unit_Entity = e;
  Einfo::Entities::Set_Is_Compilation_Unit(e, true);
}
void Set_Unit_Value_4(Unit_Index u, int32_t value) { Write(u).Unit_Value_4 = value; }
void Set_Unit_Value_5(Unit_Index u, int32_t value) { Write(u).Unit_Value_5 = value; }
void Set_Unit_Value_6(Unit_Index u, int32_t value) { Write(u).Unit_Value_6 = value; }
void Set_Unit_Value_7(Unit_Index u, int32_t value) { Write(u).Unit_Value_7 = value; }
void Set_Unit_Error_State(Unit_Index u, uint8_t state) { Write(u).Unit_Error_State = state; }
void Set_Unit_Flag_1(Unit_Index u, bool value) { Write(u).Unit_Flag_1 = value; }
void Set_Unit_Flag_2(Unit_Index u, bool value) { Write(u).Unit_Flag_2 = value; }
void Set_Unit_Flag_3(Unit_Index u, bool value) { Write(u).Unit_Flag_3 = value; }
void Set_Unit_Flag_4(Unit_Index u, bool value) { Write(u).Unit_Flag_4 = value; }
void Set_Unit_Byte(Unit_Index u, uint8_t value) { Write(u).Unit_Byte = value; }
void Set_Unit_Flag_5(Unit_Index u, bool value) { Write(u).Unit_Flag_5 = value; }

// ---- Names ----

void Assign_Unit_Name(Unit_Index u, Unit_Name_Id n) {
  Unit_Table_Entry& entry = Write(u);
  // The old name is released only when it leads to U. If units 0 and 1 were both assigned N, N
  // maps to 0, and renaming unit 1 must not take N away from unit 0. Releasing first also lets U
  // be given the name it already has: N is unmapped, then mapped to U again.
  if (Map_Get(entry.Unit_Name) == u) Map_Set(entry.Unit_Name, No_Unit_Index);
  entry.Unit_Name = n;
  if (Map_Get(n) == No_Unit_Index) Map_Set(n, u);
}

void Enter_Unit_Name(Unit_Index u, Unit_Name_Id n) {
  // Unlike Assign_Unit_Name, this leaves the mapping of U's former name alone, so a former name
  // that led to U still does.
  Write(u).Unit_Name = n;
  Map_Set(n, u);
}

bool Unit_Is_Registered(Unit_Name_Id n) { return Map_Get(n) != No_Unit_Index; }
Unit_Index Unit_Of_Name(Unit_Name_Id n) { return Map_Get(n); }

Unit_Index Last_Unit_Index() { return Units.Last_Index(); }
int32_t Unit_Count() { return Units.Last_Index() + 1; }

void Remove_Last_Unit(Unit_Index u) {
  Internal_Check(u >= 0 && u == Units.Last_Index(),
                 "lib: Remove_Last_Unit of a unit other than the last");
  // The name has to be read and unmapped while the slot still exists. Since only the last slot
  // goes, the indexes of the other units stay valid.
  Map_Set(Units[u].Unit_Name, No_Unit_Index);
  Units.Drop_Last_Slot();
}

Unit_Index Unit_Of_Unit_Node(Node_Id n) {
  // A linear search, so the cost grows with the number of units; Trace_Unit runs it once for each
  // with clause it prints.
  for (Unit_Index u = 0; u <= Units.Last_Index(); ++u)
    if (Units[u].Compilation_Unit_Node == n) return u;
  Node_Id main_node = Compilation_Unit_Node(Main_Unit_Index);
  // This covers a main unit that is a body when N is the node of its spec and the spec has no
  // record of its own. The kind is tested first because Library_Unit is asked here only of a
  // compilation-unit node.
  if (Nkind(main_node) == N_COMPILATION_UNIT && n == Library_Unit(main_node))
    return Main_Unit_Index;
  Types::Raise(Types::Program_Error, "lib: Unit_Of_Unit_Node of a node that is no unit");
}

Unit_Index Unit_Of_Unit_Entity(Entity_Id e) {
  for (Unit_Index u = 0; u <= Units.Last_Index(); ++u)
    if (Units[u].Compilation_Unit_Entity == e) return u;
  return Main_Unit_Index;
}

bool Entity_In_Main_Unit(Entity_Id e) {
  // A scope chain never holds more scopes than there are nodes; a longer
  // walk can only be a cycle.
  int64_t steps = int64_t{Atree::Highest_Node_Id()} + 1;
  // The walk starts at E's scope, not at E, so the main entity does not count as lying within
  // itself unless a scope leads back to it.
  for (Entity_Id s = Scope(e); steps-- > 0; s = Scope(s)) {
    // Tested before the comparison with Main_Entity, which is Empty after Initialize; the other
    // way round, the end of any scope chain would then count as a match.
    if (s == Empty || s == Stand::Package_Standard_Entity()) return false;
    if (s == Main_Entity) return true;
    // Entities of a child package do not belong to its parent. The test comes after the one for
    // Main_Entity, so a main unit that is itself a child package is still recognised.
    if (Einfo::Entities::Ekind(s) == Einfo::Entities::E_PACKAGE &&
        Einfo::Entities::Is_Child_Unit(s))
      return false;
  }
  return false;
}

// ---- The current unit ----

void Add_To_Count_1(int32_t amount) { Write(Current_Unit_Index).Added_Count_1 += amount; }
void Add_To_Count_2(int32_t amount) { Write(Current_Unit_Index).Added_Count_2 += amount; }

// The number is raised before it is returned, so a record that starts at zero hands out 1 first,
// and after Raise_Sequence_Number(10) the next number is 11.
int32_t Next_Sequence_Number() { return ++Write(Current_Unit_Index).Sequence_Number; }

void Raise_Sequence_Number(int32_t n) {
  Unit_Table_Entry& entry = Write(Current_Unit_Index);
  Internal_Check(n >= entry.Sequence_Number, "lib: Raise_Sequence_Number below the present value");
  if (n > entry.Sequence_Number) entry.Sequence_Number = n;
}

std::string Version_Image_Of(Unit_Index u) {
  std::array<char, 8> image = Types::Hex_Image_Of_Word(Read(u).Version_Word);
  // Eight digits fill the array and leave no room for a terminator, so the size has to be passed.
  // A unit with no record has a zero word and gives "00000000".
  return std::string(image.data(), image.size());
}

// ---- Compilation switches ----

void Enable_Switch_Recording() { Switch_Recording = true; }
void Disable_Switch_Recording() { Switch_Recording = false; }

void Record_Compilation_Switch(std::string_view text) {
  if (!Switch_Recording) return;
  // The view may refer to storage that the caller reuses, so the table gets its own copy, which
  // Delete_Switches frees.
  auto* copy = new std::string(text);
  // Overwriting position 1 is enough because both spellings have the same length: "-fRTS=abc"
  // becomes "--RTS=abc".
  if (copy->size() >= 5 && copy->compare(0, 5, "-fRTS") == 0) (*copy)[1] = '-';
  Compilation_Switches.Add_Item(copy);
}

int32_t Compilation_Switch_Count() { return Compilation_Switches.Last_Index(); }

const std::string* Compilation_Switch_At(int32_t n) {
  // The string still belongs to the table: the pointer is good until Initialize or
  // Reset_Unit_Tables frees the switches.
  if (n < 1 || n > Compilation_Switches.Last_Index()) return nullptr;
  return Compilation_Switches[n];
}

// ---- Linker options and version references ----

void Add_Linker_Option(String_Id s) { Linker_Option_Lines.Add_Item({s, Current_Unit_Index}); }

void Replace_Linker_Option(String_Id s, std::string_view match) {
  // Every text starts with the empty string, so without this test an empty match would overwrite
  // the first option instead of appending.
  if (!match.empty()) {
    for (int32_t i = 1; i <= Linker_Option_Lines.Last_Index(); ++i) {
      // The option's text is delivered in Shared_Name_Buffer, so whatever the caller had there is
      // lost, and match must not be a view into that buffer.
      Stringt::Load_String(Linker_Option_Lines[i].Option);
      if (Namet::Shared_Name_Buffer.Text().starts_with(match)) {
        // Only the text changes; the line keeps the unit that added it, even when another unit is
        // current.
        Linker_Option_Lines[i].Option = s;
        return;
      }
    }
  }
  Add_Linker_Option(s);
}

void Add_Version_Reference(int32_t value) { Version_Ref.Add_Item(value); }

// ---- Table maintenance ----

void Reset_Unit_Tables() {
  // A narrower reset than Initialize: the name map, Version_Ref, the restriction dependences and
  // the state variables keep their contents.
  Linker_Option_Lines.Reset_Table();
  Notes.Reset_Table();
  Load_Stack.Reset_Table();
  Units.Reset_Table();
  Delete_Switches();
  Compilation_Switches.Reset_Table();
}

void Lock_Unit_Tables() {
  // Storage is trimmed first, then growth is locked. Notes and Compilation_Switches are not
  // locked, so notes and switches can still be recorded, and the unit setters still work because
  // they change records in place.
  Linker_Option_Lines.Trim_Storage();
  Linker_Option_Lines.Growth_Locked = true;
  Load_Stack.Trim_Storage();
  Load_Stack.Growth_Locked = true;
  Units.Trim_Storage();
  Units.Growth_Locked = true;
}

void Unlock_Unit_Tables() {
  // Clears the locks only; the trimming done by Lock_Unit_Tables is not undone here.
  Linker_Option_Lines.Growth_Locked = false;
  Load_Stack.Growth_Locked = false;
  Units.Growth_Locked = false;
}

// ---- Listings ----

namespace {

// Whether unit A is listed before unit B: named units by their names, the
// units without a name after them.
bool Unit_Precedes(Unit_Index a, Unit_Index b) {
  // Testing A first makes two nameless units equal, since neither precedes the other. The sort
  // needs such a strict order.
  if (!Has_Name(Unit_Name(a))) return false;
  if (!Has_Name(Unit_Name(b))) return true;
  return Name_Services.Name_Precedes(Unit_Name(a), Unit_Name(b));
}

// Heap sort of Work (1 .. n); Work (0) is the spare element.
void Heap_Sort(std::vector<Unit_Index>& work, int32_t n) {
  // Sinks the element at start until neither child comes after it. With the heap at 1, the
  // children of i are 2i and 2i + 1. The sinking element waits in work[0] while children move up
  // into the hole, so each level costs one copy rather than a swap.
  auto sift = [&](int32_t start, int32_t max) {
    work[0] = work[start];
    int32_t hole = start;
    for (;;) {
      int32_t child = 2 * hole;
      if (child > max) break;
      // Picks the child that sorts later. The bound keeps a lone last child from being compared
      // with an element already sorted beyond max.
      if (child < max && Unit_Precedes(work[child], work[child + 1])) ++child;
      if (!Unit_Precedes(work[0], work[child])) break;
      work[hole] = work[child];
      hole = child;
    }
    work[hole] = work[0];
  };
  // Elements above n / 2 have no children, so building starts at the last parent: element 2 for n
  // = 5. With n of 0 or 1 neither loop does anything.
  for (int32_t j = n / 2; j >= 1; --j) sift(j, n);
  for (int32_t max = n; max > 1; --max) {
    // The root is the latest of the remaining elements and goes to its final place. For ranks 3,
    // 1, 2 the first swap gives 2, 1, 3 and the second 1, 2, 3. Equal elements may change their
    // relative order.
    std::swap(work[1], work[max]);
    sift(1, max - 1);
  }
}

void Pad_To(int32_t written, int32_t width) {
  if (written < width) Output::Put_Spaces(width - written);
}

}  // namespace

void Sort_Unit_Indexes(std::span<Unit_Index> indexes) {
  int32_t n = static_cast<int32_t>(indexes.size());
  // One element more than the input, because the heap starts at 1 and slot 0 is the spare; the
  // copies below shift by one for the same reason.
  std::vector<Unit_Index> work(indexes.size() + 1);
  for (int32_t i = 0; i < n; ++i) work[i + 1] = indexes[i];
  Heap_Sort(work, n);
  for (int32_t i = 0; i < n; ++i) indexes[i] = work[i + 1];
}

void List_Units(bool file_names_only) {
  std::vector<Unit_Index> order(static_cast<size_t>(Unit_Count()));
  for (Unit_Index u = 0; u < Unit_Count(); ++u) order[u] = u;
  Sort_Unit_Indexes(order);

  Output::Put_Line_End();
  if (!file_names_only) {
    Output::Put_String("Unit name");
    Pad_To(9, 33);
    Output::Put_String("File name");
    Pad_To(9, 30);
    Output::Put_String("Time stamp");
    Output::Put_Line_End();
    Output::Put_String("---------");
    Pad_To(9, 33);
    Output::Put_String("---------");
    Pad_To(9, 30);
    Output::Put_String("----------");
    Output::Put_Line_End();
    Output::Put_Line_End();
  }

  for (Unit_Index u : order) {
    Source_Index source = Unit_Source_Index(u);
    // Guards the source table against index 0, which a unit with no source has, and against an
    // index past the loaded sources.
    bool has_source = source >= 1 && source <= Sinput::Source_Count();
    if (file_names_only) {
      // Internal units are left out of the bare file list but do appear in the full table. A
      // remaining unit with no source still produces an empty line.
      if (Internal_Unit(u)) continue;
      if (has_source) Output::Put_String(Namet::Name_View(Sinput::Path_Name_Of(source)));
      Output::Put_Line_End();
      continue;
    }
    std::string name = Display_Name(Unit_Name(u));
    Output::Put_String(name);
    int32_t length = static_cast<int32_t>(name.size());
    // The column is 33 wide including at least one space. A name of 32 characters gets one space;
    // one of 33 takes a line of its own, and the path starts on the next line below its heading.
    if (length > 32) {
      Output::Put_Line_End();
      Output::Put_Spaces(33);
    } else {
      Pad_To(length, 33);
    }
    std::string_view path;
    if (has_source) path = Namet::Name_View(Sinput::Path_Name_Of(source));
    Output::Put_String(path);
    // The same rule for the 30-wide path column: 29 characters still fit, and a longer path pushes
    // the time stamp to a new line after 63 spaces.
    if (path.size() > 29) {
      Output::Put_Line_End();
      Output::Put_Spaces(33 + 30);
    } else {
      Pad_To(static_cast<int32_t>(path.size()), 30);
    }
    Output::Put_String(has_source ? Sinput::Stamp_Of(source).View()
                                  : Types::Empty_Time_Stamp.View());
    Output::Put_Line_End();
  }
  Output::Put_Line_End();
}

void Trace_Unit(Unit_Index u, Node_Id n, std::string_view prefix, bool with_withs) {
  Output::Put_String(prefix);
  Put_Unit_Display_Name(Unit_Name(u));
  Output::Put_String(", unit ");
  Output::Put_Int(u);
  Output::Put_String(", ");
  Output::Put_Int(n);
  Output::Put_Char('=');
  Output::Put_String(Node_Kind_Image(Nkind(n)));
  // The original node differs from N only when N has replaced another node in the tree, so the
  // extra text marks a rewritten unit.
  Node_Id original = Atree::Original_Of(n);
  if (original != n) {
    Output::Put_String(", orig = ");
    Output::Put_Int(original);
    Output::Put_Char('=');
    Output::Put_String(Node_Kind_Image(Nkind(original)));
  }
  Output::Put_Line_End();
  if (!with_withs) return;

  Node_Id cu = Compilation_Unit_Node(u);
  if (Nkind(cu) != N_COMPILATION_UNIT) return;
  auto is_with = [](Node_Id item) {
    return Nkind(item) == N_WITH_CLAUSE && !Limited_Present(item);
  };
  // Looks ahead for the first clause that will be printed, so that a unit with no with clauses, or
  // only limited ones, gets no empty "withs:" block.
  Node_Id item = Nlists::First_Of_List(Context_Items(cu));
  while (item != Empty && !is_with(item)) item = Nlists::Next_In_List(item);
  if (item == Empty) return;

  Output::Increase_Indent();
  Output::Put_String_Line("withs:");
  Output::Increase_Indent();
  for (; item != Empty; item = Nlists::Next_In_List(item)) {
    if (!is_with(item)) continue;
    Node_Id partner = Library_Unit(item);
    Internal_Check(partner != Empty, "lib: with clause without its library unit");
    // Unit_Of_Unit_Node raises Program_Error for a node it cannot place, so the withed units need
    // their records before a trace asks for withs.
    Put_Unit_Display_Name(Unit_Name(Unit_Of_Unit_Node(partner)));
    if (Implicit_With(item)) Output::Put_String(" -- implicit");
    Output::Put_Line_End();
  }
  Output::Decrease_Indent();
  Output::Put_String_Line("end withs");
  Output::Decrease_Indent();
}

// ---- Location-to-unit queries ----

namespace {

using Sinput::Standard_Package_Location;
using Sinput::Unknown_Location;

}  // namespace

// Texts lie in the location space in the order of their sources.
Source_Index Source_Of_Location(Source_Ptr s) {
  Source_Index count = Sinput::Source_Count();
  if (s == Sinput::Unknown_Location) return 0;
  // Unknown_Location has to be dealt with before this, because it would pass the range test and be
  // taken for a predefined package.
  if (s < 0) return s >= Sinput::System_Package_Location && count >= 1 ? 1 : 0;
  // Finds the last source that starts at or before S. With texts at 0-99, 100-149 and 200-249,
  // location 120 ends with found = 2. Location 170 also ends with 2 but lies past 149, in a gap,
  // so the final test turns it into 0. With no sources the loop is skipped and the answer is 0.
  Source_Index low = 1, high = count, found = 0;
  while (low <= high) {
    Source_Index mid = low + (high - low) / 2;
    if (Sinput::Text_First_Of(mid) <= s) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return found != 0 && s <= Sinput::Text_Last_Of(found) ? found : 0;
}

namespace {

Source_Ptr Instantiation_Site(Source_Index source) {
  return source == 0 ? Unknown_Location : Sinput::Instantiation_Site_Of_Source(source);
}

// This helper and the next two ask Sinput only about locations in a loaded source. Others come
// back unchanged, or as level 0, so callers need no test of their own.
Source_Ptr Outermost(Source_Ptr s) {
  return Source_Of_Location(s) == 0 ? s : Sinput::Outermost_Location(s);
}

Source_Ptr In_Template(Source_Ptr s) {
  return Source_Of_Location(s) == 0 ? s : Sinput::Location_In_Template(s);
}

int32_t Nesting_Level(Source_Ptr s) {
  return Source_Of_Location(s) == 0 ? 0 : Sinput::Instance_Nesting_Level(s);
}

// The library item of U's compilation-unit node; Empty when U has none.
Node_Id Library_Item(Unit_Index u) {
  Node_Id cu = Compilation_Unit_Node(u);
  return cu != Empty && Nkind(cu) == N_COMPILATION_UNIT ? Unit(cu) : Empty;
}

// The stub of a subunit item, Empty for any other item.
Node_Id Stub_Of(Node_Id item) {
  return item != Empty && Nkind(item) == N_SUBUNIT ? Corresponding_Stub(item) : Empty;
}

// The partner of U's compilation-unit node.
Node_Id Partner_Of(Unit_Index u) {
  Node_Id cu = Compilation_Unit_Node(u);
  return cu != Empty && Nkind(cu) == N_COMPILATION_UNIT ? Library_Unit(cu) : Empty;
}

// Used as a measure of subunit depth, since a nested subunit's name extends that of its parent; a
// nameless unit counts as 0.
int32_t Name_Length(Unit_Name_Id name) { return Has_Name(name) ? Namet::Name_Length_Of(name) : 0; }

bool Is_Package_Or_Subprogram_Body(Node_Id item) {
  return item != Empty && (Nkind(item) == N_PACKAGE_BODY || Nkind(item) == N_SUBPROGRAM_BODY);
}

}  // namespace

Unit_Index Unit_Of_Location(Source_Ptr s, bool unwind_instances, bool unwind_subunits) {
  if (s == Unknown_Location) return Main_Unit_Index;
  Source_Index f = Source_Of_Location(s);
  if (unwind_instances) {
    // A chain of templates is never longer than the number of sources.
    for (Source_Index steps = Sinput::Source_Count(); f != 0 && steps > 0; --steps) {
      // Steps from an instantiated copy to the source it was copied from, repeating for instances
      // inside instances, so the answer is the unit in which the template is written.
      Source_Index t = Sinput::Template_Source_Of(f);
      if (t <= 0) break;
      f = t;
    }
  }
  Unit_Index u = f == 0 ? No_Unit_Index : Sinput::Owning_Unit_Of(f);
  // Callers never see No_Unit_Index: a location with no source or no owning unit counts as the
  // main unit. Those for whom that would be wrong test for Unknown_Location beforehand.
  if (u == No_Unit_Index) return Main_Unit_Index;
  if (unwind_subunits) {
    // Each pass moves from a subunit to the unit of its stub; more passes
    // than there are units can only be a cycle.
    for (int32_t steps = Unit_Count() + 1; steps > 0; --steps) {
      Node_Id stub = Stub_Of(Library_Item(u));
      if (stub == Empty) break;
      // For a subunit A.B.C the first pass gives A.B and the second A. The recursive call does not
      // unwind subunits, because this loop does the climbing and the recursion thus stays one
      // level deep.
      u = Unit_Of_Location(Atree::Sloc_Of(stub), unwind_instances, false);
    }
  }
  return u;
}

Unit_Index Source_Unit_Of_Location(Source_Ptr s) { return Unit_Of_Location(s, true, false); }
Unit_Index Source_Unit_Of_Node(Node_Id n) { return Source_Unit_Of_Location(Atree::Sloc_Of(n)); }
Unit_Index Code_Unit_Of_Location(Source_Ptr s) {
  // Outermost has already moved the location out of its instances, so templates are not followed.
  // If unit 5 instantiates a generic written in unit 2, the copy's code unit is 5 while its source
  // unit is 2.
  return Unit_Of_Location(Outermost(s), false, false);
}
Unit_Index Code_Unit_Of_Node(Node_Id n) { return Code_Unit_Of_Location(Atree::Sloc_Of(n)); }
Unit_Index Top_Code_Unit_Of_Location(Source_Ptr s) {
  // Also climbs out of subunits, so code in a subunit A.B is attributed to the unit of A.
  return Unit_Of_Location(Outermost(s), false, true);
}
Unit_Index Top_Code_Unit_Of_Node(Node_Id n) { return Top_Code_Unit_Of_Location(Atree::Sloc_Of(n)); }

Extended_Unit_Relation Compare_Extended_Unit_Locations(Source_Ptr s1, Source_Ptr s2) {
  // Comes before the equality test, so two unknown locations are unrelated rather than the same.
  // The Standard test comes after it, so two Standard locations do count as the same.
  if (s1 == Unknown_Location || s2 == Unknown_Location) return Not_Same_Unit;
  if (s1 == s2) return Same_Location;
  if (s1 == Standard_Package_Location || s2 == Standard_Package_Location) return Not_Same_Unit;

  Source_Ptr l1 = s1, l2 = s2;
  Unit_Index u1 = Source_Unit_Of_Location(s1), u2 = Source_Unit_Of_Location(s2);
  // Computed in 64 bits so that doubling a large Instantiation_Limit cannot overflow.
  int64_t limit = 2 * int64_t{Opt::Instantiation_Limit};
  for (int64_t count = 1;; ++count) {
    Source_Index f1 = Source_Of_Location(l1), f2 = Source_Of_Location(l2);
    // The loop moves one or both locations outward until they meet in one source, where plain
    // comparison gives the order. Two instances made at the same place both arrive there and end
    // as Same_Location.
    if (f1 == f2) {
      if (l1 < l2) return Earlier_In_Unit;
      if (l1 > l2) return Later_In_Unit;
      return Same_Location;
    }
    Node_Id item1 = Library_Item(u1), item2 = Library_Item(u2);
    Source_Ptr i1 = Instantiation_Site(f1), i2 = Instantiation_Site(f2);
    // The stub is looked up only for a location outside any instance; a location in an instance
    // first has to move to its instantiation site.
    Node_Id stub1 = i1 == Unknown_Location ? Stub_Of(item1) : Empty;
    Node_Id stub2 = i2 == Unknown_Location ? Stub_Of(item2) : Empty;

    bool spec_and_body = false;
    if (stub1 != Empty && stub2 != Empty) {
      // The deeper subunit has the longer name: move it to its stub.
      if (Name_Length(Unit_Name(u1)) < Name_Length(Unit_Name(u2))) {
        l2 = Atree::Sloc_Of(stub2);
        Unit_Index v = Source_Unit_Of_Location(l2);
        // A stub that leads back to the same unit means that climbing makes no progress, so the
        // pass goes on to the final tests instead of repeating itself.
        if (v == u2) spec_and_body = true;
        u2 = v;
      } else {
        l1 = Atree::Sloc_Of(stub1);
        Unit_Index v = Source_Unit_Of_Location(l1);
        if (v == u1) spec_and_body = true;
        u1 = v;
      }
      if (!spec_and_body) goto next_pass;
    } else {
      if (stub1 != Empty) {
        l1 = Atree::Sloc_Of(stub1);
        Unit_Index v = Source_Unit_Of_Location(l1);
        if (v != u1) {
          u1 = v;
          goto next_pass;
        }
      } else if (stub2 != Empty) {
        l2 = Atree::Sloc_Of(stub2);
        Unit_Index v = Source_Unit_Of_Location(l2);
        if (v != u2) {
          u2 = v;
          goto next_pass;
        }
      }
      // Instances: the more deeply nested location moves to its
      // instantiation, both when equally deep.
      if (i1 != Unknown_Location && i2 != Unknown_Location) {
        int32_t level1 = Nesting_Level(l1), level2 = Nesting_Level(l2);
        // Both tests hold at equal depth, so both locations move. At levels 1 and 3 only the
        // second moves, to level 2, and later passes bring it down to the first.
        if (level1 <= level2) {
          l2 = i2;
          u2 = Source_Unit_Of_Location(l2);
        }
        if (level1 >= level2) {
          l1 = i1;
          u1 = Source_Unit_Of_Location(l1);
        }
        goto next_pass;
      }
      if (i1 != Unknown_Location) {
        l1 = i1;
        u1 = Source_Unit_Of_Location(l1);
        goto next_pass;
      }
      if (i2 != Unknown_Location) {
        l2 = i2;
        u2 = Source_Unit_Of_Location(l2);
        goto next_pass;
      }
    }

    // A spec and its body.
    if (Is_Package_Or_Subprogram_Body(item1))
      return Partner_Of(u1) != Empty && Partner_Of(u1) == Compilation_Unit_Node(u2) ? Later_In_Unit
                                                                                    : Not_Same_Unit;
    // The mirror case: the second location is in the body, and a spec comes before its body
    // whatever the location values are. When both items are bodies, the test on the first has
    // already decided.
    if (Is_Package_Or_Subprogram_Body(item2))
      return Partner_Of(u2) != Empty && Partner_Of(u2) == Compilation_Unit_Node(u1)
                 ? Earlier_In_Unit
                 : Not_Same_Unit;
    return Not_Same_Unit;

  next_pass:
    // Only a pass that moved a location gets here, since the others return; the bound stops chains
    // that never meet.
    if (count > limit) {
      if (Opt::Quillmap_Mode) return Not_Same_Unit;
      Types::Raise(Types::Program_Error, "lib: extended unit comparison does not end");
    }
  }
}

bool Location_Earlier_In_Extended_Unit(Source_Ptr s1, Source_Ptr s2) {
  // Equal locations are not earlier, so this is a strict order.
  return Compare_Extended_Unit_Locations(s1, s2) == Earlier_In_Unit;
}
bool Node_Earlier_In_Extended_Unit(Node_Id n1, Node_Id n2) {
  return Location_Earlier_In_Extended_Unit(Atree::Sloc_Of(n1), Atree::Sloc_Of(n2));
}
bool Locations_In_Same_Extended_Unit(Source_Ptr s1, Source_Ptr s2) {
  return Compare_Extended_Unit_Locations(s1, s2) != Not_Same_Unit;
}
bool Nodes_In_Same_Extended_Unit(Node_Id n1, Node_Id n2) {
  return Locations_In_Same_Extended_Unit(Atree::Sloc_Of(n1), Atree::Sloc_Of(n2));
}

namespace {

template <typename Lookup>
bool Same_Unit(Node_Id n1, Node_Id n2, Lookup lookup) {
  Source_Ptr l1 = Atree::Sloc_Of(n1), l2 = Atree::Sloc_Of(n2);
  // Unknown and Standard locations are settled before the lookup, which would fall back to the
  // main unit for the first and treat the second as part of source 1, pairing them with unrelated
  // nodes.
  if (l1 == Unknown_Location || l2 == Unknown_Location) return false;
  if (l1 == Standard_Package_Location) return l2 == Standard_Package_Location;
  if (l2 == Standard_Package_Location) return false;
  return lookup(l1) == lookup(l2);
}

// The itype walk of the node forms: an itype stands for its associated node.
Node_Id Skip_Itypes(Node_Id n, bool refuse_while_parsing) {
  // An associated node may itself be an itype, so the walk repeats; the node count bounds it
  // should the links form a cycle.
  for (int64_t steps = int64_t{Atree::Highest_Node_Id()} + 1; steps > 0; --steps) {
    if (n == Empty || Nkind(n) != N_DEFINING_IDENTIFIER || !Einfo::Entities::Is_Itype(n)) break;
    if (refuse_while_parsing)
      Internal_Check(Front_End_State != Parsing, "lib: itype followed while parsing");
    n = Einfo::Entities::Associated_Node_For_Itype(n);
  }
  return n;
}

Source_Ptr Main_Unit_Location() { return Atree::Sloc_Of(Compilation_Unit_Node(Main_Unit_Index)); }

}  // namespace

bool Nodes_In_Same_Code_Unit(Node_Id n1, Node_Id n2) {
  return Same_Unit(n1, n2, Code_Unit_Of_Location);
}
bool Nodes_In_Same_Source_Unit(Node_Id n1, Node_Id n2) {
  return Same_Unit(n1, n2, Source_Unit_Of_Location);
}

bool Location_In_Extended_Main_Code_Unit(Source_Ptr s) {
  // Needed because an unknown location falls back to the main unit in Code_Unit_Of_Location and
  // would be accepted below.
  if (s == Unknown_Location || s == Standard_Package_Location) return false;
  Source_Ptr main = Main_Unit_Location();
  // The direct comparison settles locations in the main unit itself and in instances expanded
  // there; the longer comparison adds its spec or body and its subunits.
  if (Code_Unit_Of_Location(s) == Code_Unit_Of_Location(main)) return true;
  return Compare_Extended_Unit_Locations(s, main) != Not_Same_Unit;
}

bool Node_In_Extended_Main_Code_Unit(Node_Id n) {
  return Location_In_Extended_Main_Code_Unit(Atree::Sloc_Of(Skip_Itypes(n, false)));
}

bool Location_In_Extended_Main_Source_Unit(Source_Ptr s) {
  // During parsing S is not examined at all: even an unknown location gets the flag's value.
  if (Front_End_State == Parsing) return Parsing_In_Main_Unit;
  if (s == Unknown_Location || s == Standard_Package_Location) return false;
  // Both sides are moved to their templates, so code instantiated in the main unit from a generic
  // written elsewhere is not main source, although the code-unit form accepts it.
  return Compare_Extended_Unit_Locations(In_Template(s), In_Template(Main_Unit_Location())) !=
         Not_Same_Unit;
}

bool Node_In_Extended_Main_Source_Unit(Node_Id n) {
  // Unlike the code-unit form, this refuses to follow an itype while parsing, even though the
  // location found would then be ignored.
  return Location_In_Extended_Main_Source_Unit(Atree::Sloc_Of(Skip_Itypes(n, true)));
}

// These queries go by source unit, so code in an instance takes the flags of the unit where its
// template is written, and an unknown location takes those of the main unit.
bool Location_In_Internal_Unit(Source_Ptr s) { return Internal_Unit(Source_Unit_Of_Location(s)); }
bool Node_In_Internal_Unit(Node_Id n) { return Internal_Unit(Source_Unit_Of_Node(n)); }
bool Location_In_Auxiliary_Unit(Source_Ptr s) {
  return Auxiliary_Unit_Flag(Source_Unit_Of_Location(s));
}
bool Node_In_Auxiliary_Unit(Node_Id n) { return Auxiliary_Unit_Flag(Source_Unit_Of_Node(n)); }
bool Location_In_Qualified_Names_Unit(Source_Ptr s) {
  return Qualified_Type_Names(Source_Unit_Of_Location(s));
}
bool Node_In_Qualified_Names_Unit(Node_Id n) {
  return Qualified_Type_Names(Source_Unit_Of_Node(n));
}
bool Node_In_Qualified_Type_Names_Unit(Node_Id n) { return Node_In_Qualified_Names_Unit(n); }

void Record_Note(Node_Id n) {
  if (!Node_In_Extended_Main_Code_Unit(n)) return;
  Source_Index source = Source_Of_Location(Atree::Sloc_Of(n));
  // An instance index other than 0 marks an instantiated copy. A node whose location is in no
  // source passes this test and is recorded.
  if (source != 0 && Sinput::Instance_Index_Of(source) != 0) return;
  Notes.Add_Item(n);
}

std::string Source_Text_At(Source_Ptr l) {
  Source_Index source = Unit_Source_Index(Source_Unit_Of_Location(l));
  if (source < 1 || source > Sinput::Source_Count()) return {};
  Sinput::Source_Buffer text = Sinput::Text_Of(source);
  // The source chosen above is that of the template's unit, so a location inside an instance has
  // to be mapped back to the template before it can index that text.
  Source_Ptr p = In_Template(l);
  if (text.Chars == nullptr || p < text.First || p > text.Last) return {};
  char first = static_cast<char>(Sinput::Char_At(text, p));
  Source_Ptr last = p;
  if (first == '"' || first == '%') {
    // Up to the closing quote; the text's last location when none comes.
    last = p + 1;
    while (last < text.Last && static_cast<char>(Sinput::Char_At(text, last)) != first) ++last;
    // When the opening quote is the last character of the text, last starts one past the end; this
    // brings it back, and the result is the quote alone.
    if (last > text.Last) last = text.Last;
  } else if (first == '\'') {
    // Quote, character, quote: a literal at 10 spans 10 to 12, or less if the text ends sooner.
    last = p + 2 <= text.Last ? p + 2 : text.Last;
  } else {
    Source_Ptr q = p;
    while (q <= text.Last) {
      // Encoded wide characters are tried first because they can take several positions. Only the
      // advanced position is used; the decoded value and the bad flag are not examined.
      if (Wide_Chars::Wide_Char_Starts_At(text, q)) {
        Source_Ptr next = q;
        Types::Character_Code code;
        bool bad;
        Wide_Chars::Read_Wide_Char(text, next, code, bad);
        // A decoder that did not advance would make this loop endless.
        if (next <= q) break;
        q = next;
      } else if (Csets::Is_Identifier_Char(static_cast<char>(Sinput::Char_At(text, q)))) {
        ++q;
      } else {
        break;
      }
    }
    // q stands one past the name. If the very first character cannot be in an identifier, last
    // becomes p - 1 and the result is empty.
    last = q - 1;
    if (last > text.Last) last = text.Last;
  }
  if (last < p) return {};
  // Chars holds the character of location First, so p is turned into an offset; both ends count,
  // so 10 to 12 gives three characters.
  return std::string(text.Chars + (p - text.First), static_cast<size_t>(last - p + 1));
}

}  // namespace Lib
