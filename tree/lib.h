// The units table: one record for every compilation unit the front end has
// loaded, the map from unit names to records, the companion tables
// (linker options, notes, compilation switches, load stack, version
// references, restriction dependences), the sorted unit listing and the
// unit trace; and the queries that map a source location or a node to the
// unit that holds it and order two locations within an extended unit.
//
// The tools never add a unit: Units stays empty, and every lookup ends in
// the fallback to the main unit.  A read of a record that does not exist
// (index 0 of the empty table among them) yields a record of zeros, so a
// source index read from there is 0, which callers take as no source.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/namet.h"
#include "core/table.h"
#include "core/types.h"

namespace Lib {

using Entity_Id = Types::Node_Id;
using Types::File_Name_Id;
using Types::Node_Id;
using Types::Source_Index;
using Types::Source_Ptr;
using Types::String_Id;
using Types::Unit_Name_Id;

using Unit_Index = int32_t;
inline constexpr Unit_Index Main_Unit_Index = 0;
inline constexpr Unit_Index No_Unit_Index = -1;

struct Unit_Table_Entry {
  File_Name_Id Unit_File;
  Unit_Name_Id Unit_Name;
  int32_t Unit_Value_1;
  int32_t Unit_Value_2;
  Source_Index Unit_Source_Index;
  Node_Id Compilation_Unit_Node;
  Entity_Id Compilation_Unit_Entity;
  int32_t Unit_Value_3;
  int32_t Unit_Value_4;
  int32_t Unit_Value_5;
  int32_t Unit_Value_6;
  int32_t Added_Count_1;
  int32_t Added_Count_2;
  int32_t Sequence_Number;
  uint32_t Version_Word;
  int32_t Unit_Value_7;
  uint8_t Unit_Error_State;  // 0: no error recorded for the unit
  bool Unit_Flag_1;
  bool Unit_Flag_2;
  bool Unit_Flag_3;
  bool Unit_Flag_4;
  uint8_t Unit_Byte;
  bool Unit_Flag_5;
  bool Auxiliary_Unit_Flag;
  bool Internal_Unit;
  bool Qualified_Type_Names;
};

struct Linker_Option_Line {
  String_Id Option;
  Unit_Index Option_Unit;
};

struct Load_Stack_Entry {
  int32_t Value_1;
  int32_t Value_2;
};

extern Tables::Table<int32_t, 0, 10, 100> Restriction_Attribute_Dependences;
// Records are appended by whoever loads a unit; the name of a unit is set
// through Assign_Unit_Name or Enter_Unit_Name only, which keep the name map
// in step.
extern Tables::Table<Unit_Table_Entry, 0, 30, 100> Units;
extern Tables::Table<Linker_Option_Line, 1, 5, 200> Linker_Option_Lines;
extern Tables::Table<Node_Id, 1, 100, 200> Notes;
// Each entry owns a heap copy of the switch text (null for none).
extern Tables::Table<const std::string*, 1, 30, 100> Compilation_Switches;
extern Tables::Table<Load_Stack_Entry, 0, 10, 100> Load_Stack;
extern Tables::Table<int32_t, 1, 20, 100> Version_Ref;

enum Front_End_States : uint8_t { Parsing, Analyzing };
const char* Front_End_State_Image(Front_End_States state);  // "PARSING", "ANALYZING"

// ---- State of the unit (none of it is set by the tools) ----
extern Unit_Index Current_Unit_Index;
extern Entity_Id Main_Entity;
extern Front_End_States Front_End_State;
extern bool Parsing_In_Main_Unit;
extern bool Switch_Recording;

// Allocates every table at its initial size, empties the name map and
// resets the state above.
void Initialize();

// ---- Field access ----
// Getters read a zero record for an index with no record; setters refuse
// (internal check) an index outside 0 .. Last_Unit_Index.
File_Name_Id Unit_File(Unit_Index u);
Unit_Name_Id Unit_Name(Unit_Index u);
int32_t Unit_Value_1(Unit_Index u);
int32_t Unit_Value_2(Unit_Index u);
Source_Index Unit_Source_Index(Unit_Index u);
Node_Id Compilation_Unit_Node(Unit_Index u);
Entity_Id Compilation_Unit_Entity(Unit_Index u);
int32_t Unit_Value_3(Unit_Index u);
int32_t Unit_Value_4(Unit_Index u);
int32_t Unit_Value_5(Unit_Index u);
int32_t Unit_Value_6(Unit_Index u);
int32_t Added_Count_1(Unit_Index u);
int32_t Added_Count_2(Unit_Index u);
int32_t Unit_Value_7(Unit_Index u);
uint8_t Unit_Error_State(Unit_Index u);
bool Unit_Flag_1(Unit_Index u);
bool Unit_Flag_2(Unit_Index u);
bool Unit_Flag_3(Unit_Index u);
bool Unit_Flag_4(Unit_Index u);
uint8_t Unit_Byte(Unit_Index u);
bool Unit_Flag_5(Unit_Index u);
bool Auxiliary_Unit_Flag(Unit_Index u);
bool Internal_Unit(Unit_Index u);
bool Is_Internal_Unit(Unit_Index u);  // the same answer
bool Qualified_Type_Names(Unit_Index u);

void Set_Compilation_Unit_Node(Unit_Index u, Node_Id n);
// Also sets Is_Compilation_Unit of the entity.
void Set_Compilation_Unit_Entity(Unit_Index u, Entity_Id e);
void Set_Unit_Value_4(Unit_Index u, int32_t value);
void Set_Unit_Value_5(Unit_Index u, int32_t value);
void Set_Unit_Value_6(Unit_Index u, int32_t value);
void Set_Unit_Value_7(Unit_Index u, int32_t value);
void Set_Unit_Error_State(Unit_Index u, uint8_t state);
void Set_Unit_Flag_1(Unit_Index u, bool value);
void Set_Unit_Flag_2(Unit_Index u, bool value);
void Set_Unit_Flag_3(Unit_Index u, bool value);
void Set_Unit_Flag_4(Unit_Index u, bool value);
void Set_Unit_Byte(Unit_Index u, uint8_t value);
void Set_Unit_Flag_5(Unit_Index u, bool value);

// ---- Names ----
// U's present name loses its mapping when it maps to U; U takes N; N maps
// to U unless it maps to another unit already (the first unit keeps it).
void Assign_Unit_Name(Unit_Index u, Unit_Name_Id n);
// U takes N and N maps to U, unconditionally.
void Enter_Unit_Name(Unit_Index u, Unit_Name_Id n);
bool Unit_Is_Registered(Unit_Name_Id n);
// The unit N maps to, No_Unit_Index when none.
Unit_Index Unit_Of_Name(Unit_Name_Id n);

Unit_Index Last_Unit_Index();
int32_t Unit_Count();
// U must be the last unit (internal check); its name maps to no unit.
void Remove_Last_Unit(Unit_Index u);

// The first unit whose compilation-unit node is N; the main unit when N is
// the partner (Library_Unit) of the main unit's node; else Program_Error.
Unit_Index Unit_Of_Unit_Node(Node_Id n);
// The first unit whose entity is E, else the main unit.
Unit_Index Unit_Of_Unit_Entity(Entity_Id e);
bool Entity_In_Main_Unit(Entity_Id e);

// ---- The current unit ----
void Add_To_Count_1(int32_t amount);
void Add_To_Count_2(int32_t amount);
int32_t Next_Sequence_Number();
void Raise_Sequence_Number(int32_t n);       // N below the present value: internal check
std::string Version_Image_Of(Unit_Index u);  // 8 lower-case hexadecimal digits

// ---- Compilation switches ----
void Enable_Switch_Recording();
void Disable_Switch_Recording();
// Stores a copy while recording; a copy of a switch that starts with "-fRTS"
// reads "--RTS" and the rest.
void Record_Compilation_Switch(std::string_view text);
int32_t Compilation_Switch_Count();
// The N-th stored switch (from 1), null for an N outside 1 .. the count.
const std::string* Compilation_Switch_At(int32_t n);

// ---- Linker options and version references ----
void Add_Linker_Option(String_Id s);
// The first option whose text begins with Match gets S; with an empty Match
// or no such option, S is appended.
void Replace_Linker_Option(String_Id s, std::string_view match);
void Add_Version_Reference(int32_t value);

// ---- Table maintenance ----
void Reset_Unit_Tables();
void Lock_Unit_Tables();
void Unlock_Unit_Tables();

// ---- Listings ----
// Sorted by unit name (a spec before its body); units without a name last.
void Sort_Unit_Indexes(std::span<Unit_Index> indexes);
void List_Units(bool file_names_only);
void Trace_Unit(Unit_Index u, Node_Id n, std::string_view prefix, bool with_withs);

// The unit-name services of the library-information units (the display
// form of a unit name with its kind, and the order of two unit names),
// which those units install at their start-up.  Until then the display form
// is the stored text and names are ordered by their texts.
struct Unit_Name_Services {
  void (*Append_Display_Name)(Namet::Name_Builder& buffer, Unit_Name_Id name, bool with_kind);
  bool (*Name_Precedes)(Unit_Name_Id left, Unit_Name_Id right);
};
void Set_Unit_Name_Services(const Unit_Name_Services& services);
// The display form of NAME into BUFFER (which it replaces), through the
// installed services; with its " (spec)" or " (body)" when WITH_KIND.
void Append_Unit_Display_Name(Namet::Name_Builder& buffer, Unit_Name_Id name, bool with_kind);

// ---- Location-to-unit queries ----
enum Extended_Unit_Relation : uint8_t {
  Earlier_In_Unit = 0,
  Same_Location = 1,
  Later_In_Unit = 2,
  Not_Same_Unit = 3,
};

// The loaded source whose text holds S, 0 for a location in no loaded source
// (No_Location among them); the locations of the predefined packages (below
// -1) belong to source 1 once a source is loaded, as the source table has it.
Source_Index Source_Of_Location(Source_Ptr s);

Unit_Index Unit_Of_Location(Source_Ptr s, bool unwind_instances, bool unwind_subunits);
Unit_Index Source_Unit_Of_Location(Source_Ptr s);
Unit_Index Source_Unit_Of_Node(Node_Id n);
Unit_Index Code_Unit_Of_Location(Source_Ptr s);
Unit_Index Code_Unit_Of_Node(Node_Id n);
Unit_Index Top_Code_Unit_Of_Location(Source_Ptr s);
Unit_Index Top_Code_Unit_Of_Node(Node_Id n);

// Ends in Program_Error after 2 x Instantiation_Limit passes, or answers
// Not_Same_Unit then in the compilation mode of the external analyser.
Extended_Unit_Relation Compare_Extended_Unit_Locations(Source_Ptr s1, Source_Ptr s2);
bool Location_Earlier_In_Extended_Unit(Source_Ptr s1, Source_Ptr s2);
bool Node_Earlier_In_Extended_Unit(Node_Id n1, Node_Id n2);
bool Locations_In_Same_Extended_Unit(Source_Ptr s1, Source_Ptr s2);
bool Nodes_In_Same_Extended_Unit(Node_Id n1, Node_Id n2);
bool Nodes_In_Same_Code_Unit(Node_Id n1, Node_Id n2);
bool Nodes_In_Same_Source_Unit(Node_Id n1, Node_Id n2);

bool Location_In_Extended_Main_Code_Unit(Source_Ptr s);
bool Node_In_Extended_Main_Code_Unit(Node_Id n);
bool Location_In_Extended_Main_Source_Unit(Source_Ptr s);
bool Node_In_Extended_Main_Source_Unit(Node_Id n);

bool Location_In_Internal_Unit(Source_Ptr s);
bool Node_In_Internal_Unit(Node_Id n);
bool Location_In_Auxiliary_Unit(Source_Ptr s);
bool Node_In_Auxiliary_Unit(Node_Id n);
bool Location_In_Qualified_Names_Unit(Source_Ptr s);
bool Node_In_Qualified_Names_Unit(Node_Id n);
bool Node_In_Qualified_Type_Names_Unit(Node_Id n);  // the same answer

// Appends N to Notes when it lies in the extended main code unit, outside
// any instantiated copy.
void Record_Note(Node_Id n);

// The name as written at L: a string literal or an operator symbol in '"'
// or '%' quotes (up to the closing quote, or to the end of the text when
// none comes), a character literal, or an identifier.  Empty when L lies
// in no source that has a text.
std::string Source_Text_At(Source_Ptr l);

}  // namespace Lib
