#include "bind/bind_files.h"

namespace Bind_Files {

// Not written yet: the main files come with the binder's main procedure.
void Initialize() {}
bool More_Main_ALI_Files() { return false; }
Types::File_Name_Id Next_Main_ALI_File() { return Types::No_File; }
void Set_File_Index(int) {}

}  // namespace Bind_Files
