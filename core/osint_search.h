// The OS interface, file half: the source and library search paths, file
// lookup along them (after the mapping files, through an optional cache),
// reading whole files, file attributes and time stamps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/osint_stamps.h"
#include "core/path_list.h"
#include "core/types.h"

namespace Osint {

using Types::File_Name_Id;
using Types::Name_Id;
using Types::Path_Name_Id;

enum Search_File_Kind : uint8_t { Source, Library, Config, Definition, Preprocessing_Data };
enum Path_List_Kind : uint8_t { Include, Objects };

inline constexpr char Directory_Separator = '/';
inline constexpr char Path_Separator = Path_Lists::Separator;
inline constexpr char EOF_Char = '\x1A';

// --- File attributes: one status query of a file, each field on first use.
struct File_Attributes {
  int8_t Status;  // -2 not queried, -1 no such file, 0 queried
  int8_t Regular;
  int8_t Directory;
  int8_t Readable;  // -2 not queried, else 0 / 1 (for this and the next three)
  int8_t Writable;
  int8_t Executable;
  int8_t Symbolic_Link;
  int8_t Unused;
  int64_t Modification_Time;
  int64_t Length;
};
static_assert(sizeof(File_Attributes) <= 32, "the attribute record holds 32 bytes");
inline constexpr File_Attributes Empty_File_Attributes = {-2, 0, 0, -2, -2, -2, -2, 0, -1, 0};

bool File_Exists_From_Attributes(std::string_view path, File_Attributes& attr);
bool Regular_File_From_Attributes(std::string_view path, File_Attributes& attr);
bool Directory_From_Attributes(std::string_view path, File_Attributes& attr);
bool File_Readable_From_Attributes(std::string_view path, File_Attributes& attr);
bool File_Writable_From_Attributes(std::string_view path, File_Attributes& attr);
bool File_Executable_From_Attributes(std::string_view path, File_Attributes& attr);
bool Symbolic_Link_From_Attributes(std::string_view path, File_Attributes& attr);
OS_Time Modification_Time_From_Attributes(std::string_view path, File_Attributes& attr);
int64_t Length_From_Attributes(std::string_view path, File_Attributes& attr);

// --- Unit state read and set by the main files.
extern File_Name_Id Current_Main_File;
extern bool Main_Only_In_Primary_Dir;
extern OS_Time Source_Date_Epoch_Limit;  // -1 when unset
extern bool Case_Sensitive_File_Names;
inline constexpr std::string_view Library_Suffix = "ali";
inline constexpr std::string_view Object_Suffix = ".o";

// --- Search directories.
void Add_To_Source_Path(std::string_view dir);  // "missing source directory name"
void Add_Library_Dir(std::string_view dir);     // "missing library directory name"; no duplicates
std::string Dir_Name_With_Separator(std::string_view dir);
void Start_Path_Elements(std::string_view list);
std::optional<std::string> Next_Path_Element();
void Add_Search_Dirs_From_Path(std::string_view list, Path_List_Kind kind);
void Add_Default_Dirs();
std::optional<std::string> Runtime_Dir_Of(std::string_view search_dir, Path_List_Kind kind);
int32_t Source_Dir_Count();
int32_t Library_Dir_Count();
std::string Source_Search_Dir(int32_t n);   // from 1
std::string Library_Search_Dir(int32_t n);  // from 1
std::string Primary_Source_Directory();
// Entry 0 (the primary directory) of either path; set by the main files.
void Set_Primary_Directory(Search_File_Kind kind, std::string_view dir);

// --- Lookup.  The results are names of the name table, No_Name for none.
Path_Name_Id Find_Path(File_Name_Id name, Search_File_Kind kind, File_Attributes& attr,
                       bool full = false);
Path_Name_Id Find_Path_Direct(File_Name_Id name, Search_File_Kind kind, bool full = false);
// Through the lookup cache when enabled.  A cached path comes back with
// Empty_File_Attributes, so that its attributes are queried afresh; a name
// not found is searched again at every lookup.
Path_Name_Id Find_Path_Cached(File_Name_Id name, Search_File_Kind kind, File_Attributes& attr);
Path_Name_Id Source_Path_Of(File_Name_Id name);
Path_Name_Id Source_Path_With_Attributes(File_Name_Id name, File_Attributes& attr);
Path_Name_Id Library_Path_Of(File_Name_Id name);
Path_Name_Id Library_Path_With_Attributes(File_Name_Id name, File_Attributes& attr);
void Enable_Lookup_Cache(bool on);
Path_Name_Id Find_Source_With_Stamp(File_Name_Id name, const Time_Stamp_Text& stamp);

// --- Reading whole files.  A buffer holds positions Low .. High; position
// High is the end-of-file character 16#1A#.  Release with Free_Text_Buffer.
struct Text_Buffer {
  int32_t Low;
  int32_t High;
  char* Chars;  // Chars[0] is position Low
  char At(int32_t position) const { return Chars[position - Low]; }
  std::string_view Text() const {  // without the end-of-file character
    return {Chars, static_cast<size_t>(High - Low)};
  }
};
using Source_Text_Buffer = Text_Buffer*;
void Free_Text_Buffer(Source_Text_Buffer buffer);

struct Text_File_Result {
  int32_t High;               // -1 when no text
  Source_Text_Buffer Buffer;  // null when no text
  int32_t Status;             // -2 not found, -1 not readable, else the closed descriptor
};
Text_File_Result Load_Text_File(File_Name_Id name, int32_t low, Search_File_Kind kind);
Path_Name_Id Last_Text_Path();
Time_Stamp_Text Last_Text_Stamp();

Source_Text_Buffer Load_Library_File(File_Name_Id lib_name, bool fatal);
// Lib_Name names the file in "Cannot find: " when Full_Path is No_Name.
Source_Text_Buffer Load_Library_File_From_Path(Path_Name_Id full_path, File_Attributes& attr,
                                               bool fatal, File_Name_Id lib_name = Types::No_Name);
// The same, where Attr holds the status query of the lookup that has just
// found Full_Path (Find_Path, Library_Path_With_Attributes): the file's
// length and time are taken from it rather than queried again.
Source_Text_Buffer Load_Found_Library_File(Path_Name_Id full_path, File_Attributes& attr,
                                           bool fatal, File_Name_Id lib_name = Types::No_Name);
Path_Name_Id Last_Library_Path();
Time_Stamp_Text Last_Library_Stamp();
Time_Stamp_Text Last_Object_Stamp();
File_Name_Id Last_Object_Path();

// --- Time stamps and file properties.
Time_Stamp_Text File_Stamp_Of(File_Name_Id name);
Time_Stamp_Text File_Stamp_Of_Path(std::string_view path);
Time_Stamp_Text Source_Stamp_Of(File_Name_Id name);
Time_Stamp_Text Stamp_Of_Time(OS_Time time);
// The stamp of a file whose modification time is known (from a status of
// the file already taken): as File_Stamp_Of_Path gives it, held to
// SOURCE_DATE_EPOCH when that is set.
Time_Stamp_Text Stamp_Of_Modification_Time(OS_Time time);
bool Library_File_Is_Read_Only(File_Name_Id lib_name);

// The file half's part of the unit's initialisation.
void Initialize_Search();

}  // namespace Osint
