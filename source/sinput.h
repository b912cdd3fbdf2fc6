// Loaded source texts and source locations.  Every character of every text
// that a tool loads has a number of its own, a Source_Ptr, in one location
// space shared by all loaded texts; this unit turns a location back into its
// source, line and column, writes it, and follows it through copies to the
// place the user wrote.  Sinput::C::Load_File loads a file as a new source.
//
// Each text starts on a chunk boundary (a multiple of 4,096), so the source
// of a location is one array lookup.  The character at a text's last
// location is the end-of-file character 16#1A#, and at least Text_Padding
// more bytes of 16#1A# follow it in memory (outside the text's bounds), so
// that a scanner's look-ahead of a few characters never leaves the block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/namet.h"
#include "core/osint_stamps.h"
#include "core/types.h"
#include "core/widechar.h"

namespace Sinput {

using Types::Name_Id;
using Types::Source_Index;
using Types::Source_Ptr;

// Special locations, which lie in no text.  Values below -4 are invalid.
inline constexpr Source_Ptr Unknown_Location = Types::No_Location;                    // -1
inline constexpr Source_Ptr Standard_Package_Location = Types::Standard_Location;     // -2
inline constexpr Source_Ptr Ascii_Package_Location = Types::Standard_ASCII_Location;  // -3
inline constexpr Source_Ptr System_Package_Location = Types::System_Location;         // -4

inline constexpr Source_Index No_Source = Types::No_Source_Index;  // 0

using Instance_Index = int32_t;  // 0: no instantiation copy
using Unit_Index = int32_t;      // the tree store's units table
inline constexpr Unit_Index No_Unit_Index = -1;
using Checksum_Word = uint32_t;

inline constexpr int32_t Chunk_Size = 4'096;
inline constexpr int32_t Chunk_Count = 524'288;  // covers every location from 0 up
inline constexpr char End_Of_File_Character = 0x1A;
inline constexpr int32_t Text_Padding = 8;

enum Source_Content_Kind : uint8_t {
  Ada_Source = 0,
  Configuration_Pragmas = 1,
  Symbol_Definitions = 2,
  Preprocessing_Data = 3,
};

// A text with its bounds: Chars[p - First] is the character at location p,
// for First <= p <= Last.  Chars is null for no text.
using Source_Buffer = Wide_Chars::Text;
inline constexpr Source_Buffer No_Text = {nullptr, 0, -1};
inline unsigned char Char_At(const Source_Buffer& t, Source_Ptr p) {
  return static_cast<unsigned char>(t.Chars[p - t.First]);
}

// The flag byte of an entry.
inline constexpr uint8_t Inlined_Bit = 1;
inline constexpr uint8_t Second_Copy_Bit = 2;

struct Source_File_Entry {
  Name_Id Base_Name;
  Name_Id Message_Name;
  Name_Id Location_Name;
  Name_Id Full_Location_Name;
  Name_Id Path_Name;
  Name_Id Full_Message_Name;
  int32_t Reference_Pragma_Count;
  int32_t First_Referenced_Line;
  Source_Ptr Text_First;
  Source_Ptr Text_Last;
  Checksum_Word Text_Checksum;
  int32_t Line_Count;
  Instance_Index Source_Instance;
  Source_Index Template_Source;
  Unit_Index Owning_Unit;
  Osint::Time_Stamp_Text Stamp;
  uint8_t Content_Kind;
  uint8_t Flags;  // Inlined_Bit, Second_Copy_Bit
  uint8_t Spare_Kind;
  uint8_t Reserved_Word_Case;  // a Casing::Letter_Casing
  uint16_t Identifier_Case;    // a Letter_Casing in the low byte
  int32_t Location_Adjust;
  int32_t Line_Table_Size;
  Source_Ptr Call_Location;
  Source_Index Own_Index;
  Source_Buffer Text;       // owned, unless the source is an instantiation copy
  Source_Ptr* Line_Starts;  // entry n (from 1) at [n - 1]
  int32_t* Mapped_Lines;    // the same indexing; null when absent
};

// --- Variables shared with the scanners.
extern Source_Index Scanned_Source;  // the source a scanner reads (No_Source: a bare text)
extern Source_Buffer Scanned_Text;   // its text
extern Source_Index Report_Source;   // the main source of a tool's run
// Debugging of generated sources: a source reference then leaves the names
// that locations are written with as they were.  False at start.
extern bool Debug_Generated_Code;

void Initialize();  // tables empty, entry 0 of Instances Unknown_Location

// --- Lookup.
Source_Index Source_Index_Of(Source_Ptr location);
Source_Index Source_Count();
// The entry of a source (read only; valid until the next load).
const Source_File_Entry& Entry_Of(Source_Index source);

// --- Lines and columns.
int32_t Line_Of_Location(Source_Ptr location);
int32_t Line_Of_Any_Location(Source_Ptr location);
int32_t Mapped_Line_Of_Location(Source_Ptr location);
int32_t Mapped_Line_Number(int32_t line, Source_Index source);
int16_t Column_Of_Location(Source_Ptr location);
int16_t Column_Of_Any_Location(Source_Ptr location);
Source_Ptr Line_Start_Of(Source_Ptr location);
Source_Ptr Previous_Line_Start(Source_Ptr line_start);
Source_Ptr Line_Start_Location(int32_t line, Source_Index source);
int32_t Last_Line_Of(Source_Index source);
int32_t Line_Count_Of(Source_Index source);
Source_Ptr Offset_In_Source(Source_Ptr location);

// --- Line tables, kept up by the scanners.
// Position is at a line terminator of Scanned_Text: moves it after the
// terminator (CR LF is one; LF CR two) and tells whether a physical line
// ended (not for VT and FF).  A new line start is recorded for
// Scanned_Source unless the end-of-file character follows or the line is
// already known.
void Skip_Line_End(Source_Ptr& position, bool& physical_line_ended);
void Add_Line_Start(Source_File_Entry& entry, Source_Ptr location);
void Allocate_Line_Tables(Source_File_Entry& entry, int32_t size);
void Trim_Line_Table(Source_Index source);
void Register_Source_Reference(Name_Id file, Name_Id short_file, int32_t first_mapped_line,
                               int32_t physical_line);
// At Scans::Scan_Position of Scanned_Text: steps over a UTF-8 byte-order
// mark (and turns on UTF-8), stops with a message on a UTF-16 or UTF-32 one.
// No loader calls it.
void Check_Byte_Order_Mark();

// --- Copies and their sites.  The tools never make copies; Create_Copy is
// the way a copy of a source comes to exist (the template's characters are
// shared, at a new location range), kept for the chain operations.
enum class Copy_Kind : uint8_t { Instance, Inlined, Second };
Source_Index Create_Copy(Source_Index template_source, Source_Ptr site, Copy_Kind kind);

Source_Ptr Instantiation_Site_Of_Source(Source_Index source);
Source_Ptr Instantiation_Site_Of_Location(Source_Ptr location);
int32_t Instance_Nesting_Level(Source_Ptr location);
Source_Ptr Outermost_Location(Source_Ptr location);
Source_Ptr Location_In_Template(Source_Ptr location);
void Append_Location_Chain(Namet::Name_Builder& buffer, Source_Ptr location);
std::string Location_Chain_Text(Source_Ptr location);

// --- The text a node stands for: the lowest and the highest location, from
// 0 up, of the nodes of its subtree (each read through its original node)
// that lie in the node's own source; a node in another source is left out
// with its subtree.  Both start at the node's own location.  Defined beside
// the tree store (tree/node_location_range.cc), which holds the nodes.
struct Location_Range {
  Source_Ptr First;
  Source_Ptr Last;
  bool operator==(const Location_Range&) const = default;
};
Location_Range Location_Range_Of_Node(Types::Node_Id node);

// --- Writers, to the current output destination.
void Write_Source_Location(Source_Ptr location);
void Write_Source_Location_Line(Source_Ptr location);
void Write_Source_Stamp(Source_Index source);

// --- Field readers.
Name_Id Base_Name_Of(Source_Index source);
Name_Id Message_Name_Of(Source_Index source);
Name_Id Location_Name_Of(Source_Index source);
Name_Id Full_Location_Name_Of(Source_Index source);
Name_Id Path_Name_Of(Source_Index source);
Name_Id Full_Message_Name_Of(Source_Index source);
int32_t Reference_Pragma_Count_Of(Source_Index source);
int32_t First_Referenced_Line_Of(Source_Index source);
Source_Ptr Text_First_Of(Source_Index source);
Source_Ptr Text_Last_Of(Source_Index source);
Source_Buffer Text_Of(Source_Index source);
Checksum_Word Text_Checksum_Of(Source_Index source);
Instance_Index Instance_Index_Of(Source_Index source);
Source_Index Template_Source_Of(Source_Index source);
Unit_Index Owning_Unit_Of(Source_Index source);
Osint::Time_Stamp_Text Stamp_Of(Source_Index source);
Source_Content_Kind Content_Kind_Of(Source_Index source);
bool Inlined_Flag_Of(Source_Index source);
bool Second_Copy_Flag_Of(Source_Index source);
uint8_t Spare_Kind_Of(Source_Index source);
uint8_t Reserved_Word_Case_Of(Source_Index source);
uint8_t Identifier_Case_Of(Source_Index source);
Source_Ptr Call_Location_Of(Source_Index source);
bool Inlined_Flag_Of_Location(Source_Ptr location);
bool Second_Copy_Flag_Of_Location(Source_Ptr location);

void Set_Owning_Unit(Source_Index source, Unit_Index unit);
void Set_Reserved_Word_Case(Source_Index source, uint8_t casing);
void Set_Identifier_Case(Source_Index source, uint8_t casing);
void Set_Spare_Kind(Source_Index source, uint8_t value);
// A load leaves the stamp blank; a caller that knows the file's stamp sets it.
void Set_Stamp(Source_Index source, const Osint::Time_Stamp_Text& stamp);

// --- Table maintenance.
void Reset_Source_Tables();
// Releases every loaded source; the next load gets index 1 and location 0.
void Clear_Source_Files();
void Lock_Source_File_Table();
void Unlock_Source_File_Table();
// Releases a text block that a load allocated; returns No_Text.
Source_Buffer Free_Text_Buffer(Source_Buffer text);

namespace C {
// Loads the whole file at Path as a new source; No_Source for an empty
// path, a file that cannot be opened or read, or one that would not fit in
// the location space.
Source_Index Load_File(std::string_view path);
}  // namespace C

}  // namespace Sinput
