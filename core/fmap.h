// Mapping files: which source file holds a unit and where that file lies,
// loaded from a file of three-line entries (unit name ending in "%s" or
// "%b", file name, path; a lone "/" for no file or a file known to be
// absent) and consulted by file lookup before any directory search.
#pragma once

#include <string_view>

#include "core/types.h"

namespace Fmap {

using Types::File_Name_Id;
using Types::Path_Name_Id;
using Types::Unit_Name_Id;

void Initialize();

// Clears the mappings and reads the file.  Problems are reported as
// warnings on the current output and leave no mapping at all.
void Load_Mapping_File(std::string_view file_name);

void Add_Mapping(Unit_Name_Id unit, File_Name_Id file, Path_Name_Id path);
// The file of the unit's latest entry (Error_Name for none), No_Name when
// the unit is not mapped.
File_Name_Id Mapped_File_Of_Unit(Unit_Name_Id unit);
// Error_Name when the file is known to be absent, else the path of its
// latest entry; No_Name when the file is not mapped.
Path_Name_Id Mapped_Path_Of_File(File_Name_Id file);
void Mark_File_Absent(File_Name_Id file);

// Writes the entries added since the last load to the mapping file: at its
// end after a load that brought entries, from its start (truncating it)
// after a load of a file without entries, and not at all when no load
// succeeded.
void Append_Mapping_Entries(std::string_view file_name);

void Reset_Mappings();

// Whether the last load failed to find or to read its file.
bool Mapping_File_Unreadable();

}  // namespace Fmap
