/*
 * Forwards each call to the matching Osint function; Initialize fixes the tool kind that
 * Take_Next_File later switches on.
 */
#include "core/osint_build.h"

#include "core/osint.h"

namespace Osint::Build {

void Initialize() { Set_Program(Make); }
bool Build_More_Sources() { return Files_Remain(); }
Types::File_Name_Id Build_Next_Source() { return Take_Next_File(); }
Types::File_Name_Id Build_Object_File_Of(Types::File_Name_Id lib_file) {
  return Object_File_Of(lib_file);
}

}  // namespace Osint::Build
