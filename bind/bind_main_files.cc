/*
 * Steps through the binder's main files, counting each one taken in Current_Main_File_Index so
 * that default output names follow the current main.
 */
#include "bind/bind_files.h"
#include "core/osint.h"

namespace Bind_Files {

void Initialize() {
  Osint::Set_Program(Osint::Binder);
  Current_Main_File_Index = 0;
}

bool More_Main_ALI_Files() { return Osint::Files_Remain(); }

Types::File_Name_Id Next_Main_ALI_File() {
  Types::File_Name_Id name = Osint::Take_Next_File();
  ++Current_Main_File_Index;
  return name;
}

void Set_File_Index(int index) { Current_Main_File_Index = index; }

}  // namespace Bind_Files
