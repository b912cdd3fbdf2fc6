// Which file names belong to the language's predefined library, to the
// renaming units kept for the old language version, or to the tool set's own
// library ("internal" files: predefined or the tool set's).
#pragma once

#include <string_view>

#include "core/types.h"

namespace File_Name_Kinds {

using Types::File_Name_Id;

bool Text_Is_Predefined_File(std::string_view Name, bool Renamings_Included = true);
bool Text_Is_Renaming_File(std::string_view Name);
bool Text_Is_Toolset_Library_File(std::string_view Name);
bool Text_Is_Internal_File(std::string_view Name, bool Renamings_Included = true);

// The same on the text of a name of the name table.
bool Names_Predefined_File(File_Name_Id Name, bool Renamings_Included = true);
bool Names_Renaming_File(File_Name_Id Name);
bool Names_Toolset_Library_File(File_Name_Id Name);
bool Names_Internal_File(File_Name_Id Name, bool Renamings_Included = true);

}  // namespace File_Name_Kinds
