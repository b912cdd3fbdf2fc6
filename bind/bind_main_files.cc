#include <vector>

#include "bind/bind_files.h"
#include "core/osint.h"

namespace Bind_Files {

namespace {

// The main files taken so far, in order, and the current index into them.
std::vector<Types::File_Name_Id> Taken_Main_Files;
int Current_Index = 0;

}  // namespace

void Initialize() {
  Osint::Set_Program(Osint::Binder);
  Taken_Main_Files.clear();
  Current_Index = 0;
}

bool More_Main_ALI_Files() { return Osint::Files_Remain(); }

Types::File_Name_Id Next_Main_ALI_File() {
  Types::File_Name_Id name = Osint::Take_Next_File();
  Taken_Main_Files.push_back(name);
  Current_Index = static_cast<int>(Taken_Main_Files.size());
  return name;
}

void Set_File_Index(int index) { Current_Index = index; }

Types::File_Name_Id Current_Main_ALI_File() {
  if (Current_Index < 1 || Current_Index > static_cast<int>(Taken_Main_Files.size())) {
    return Types::No_File;
  }
  return Taken_Main_Files[static_cast<size_t>(Current_Index - 1)];
}

}  // namespace Bind_Files
