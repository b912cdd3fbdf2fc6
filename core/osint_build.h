// The build tool's and the clean-up tool's view of the main files.
#pragma once

#include "core/types.h"

namespace Osint::Build {

// Records the running tool as Make.
void Initialize();
bool Build_More_Sources();
Types::File_Name_Id Build_Next_Source();
Types::File_Name_Id Build_Object_File_Of(Types::File_Name_Id lib_file);

}  // namespace Osint::Build
