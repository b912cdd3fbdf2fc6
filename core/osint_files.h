// The OS interface: the main files named on the command line, and the
// operations that derive one file name from another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/types.h"

namespace Osint {

using Types::File_Name_Id;
using Types::Name_Id;

// --- Main files.
void Add_Command_Line_File(std::string_view name, int32_t index);  // -1: no unit index
bool Files_Remain();
// The next main file: sets the primary directory from its directory part
// by the running tool's kind, and Current_Main_File.  "File name missing"
// for a name that ends in a separator.
File_Name_Id Take_Next_File();
int32_t Current_File_Index();
int32_t Command_Line_File_Count();
std::string First_Command_Line_File();
// The main file at POSITION (from 1) as it was added; "" outside 1 .. count.
std::string Command_Line_File(int32_t position);

// --- File names.
// Source up to its last "." (not a leading one), "~N" when Unit_Index is not
// 0, then ".ali".  Callers that hold -1 for "no unit index" pass 0.
File_Name_Id Library_File_Of(File_Name_Id source, int32_t unit_index);
// Lib_File less its last four characters (as many as it has), then ".o";
// a new entry at every call.
File_Name_Id Object_File_Of(File_Name_Id lib_file);
// The same of the text of a library file's name.
File_Name_Id Object_File_Of_Text(std::string_view lib_file);
File_Name_Id Directory_Of(File_Name_Id name);
File_Name_Id Without_Directory(File_Name_Id name);
// The two sides of a path's last directory separator, as texts: what
// precedes it, the separator included ("" when there is none), and what
// follows it (the whole path when there is none; "" after a final one).
std::string_view Directory_Of_Text(std::string_view path);
std::string_view Without_Directory_Text(std::string_view path);
File_Name_Id Without_Suffix(File_Name_Id name);  // Name itself when there is no suffix
File_Name_Id Append_To_File_Name(File_Name_Id name, std::string_view suffix);
File_Name_Id Add_Executable_Suffix(File_Name_Id name, bool only_if_no_suffix);
std::string Add_Executable_Suffix_Text(std::string_view name, bool only_if_no_suffix);
// The executable extension that the run time's target parameters give
// ("" when none; the target's own suffix is empty).
void Set_Executable_Extension(std::string_view extension);

bool File_Names_Match(std::string_view a, std::string_view b);
void Fold_File_Name_Case(char* text, size_t length);
void Fold_File_Name_Case(std::string& text);
inline bool Separates_Directories(char c) { return c == '/'; }
std::optional<std::string> Host_Dir_Name_As_Canonical(std::string_view dir, bool prefix_style);
std::optional<std::string> Host_File_Name_As_Canonical(std::string_view file);

// The main files' part of the unit's initialisation.
void Initialize_Main_Files();

}  // namespace Osint
