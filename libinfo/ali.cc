#include "libinfo/ali.h"

#include <cstdlib>
#include <deque>
#include <string>

#include "core/namet.h"
#include "core/util.h"

namespace ALI {

constinit Tables::Table<ALI_Entry, 1, 500, 200> ALIs{"ALIs"};
constinit Tables::Table<Name_Id, 0, 100, 200> Cuda_Kernels{"Cuda_Kernels"};
constinit Tables::Table<Unit_Entry, 1, 100, 200> Unit{"Unit"};
constinit Tables::Table<Interrupt_State_Entry, 0, 100, 200> Interrupt_States{"Interrupt_States"};
constinit Tables::Table<Dispatching_Range_Entry, 0, 100, 200> Priority_Specific_Dispatching{
    "Priority_Specific_Dispatching"};
constinit Tables::Table<With_Entry, 1, 5000, 200> Withs{"Withs"};
constinit Tables::Table<Arg_String, 1, 1000, 100> Args{"Args"};
constinit Tables::Table<Linker_Option_Entry, 0, 200, 400> Linker_Options{"Linker_Options"};
constinit Tables::Table<Note_Entry, 0, 200, 400> Notes{"Notes"};
constinit Tables::Table<No_Dep_Entry, 0, 200, 400> No_Deps{"No_Deps"};
constinit Sdep_Table Sdep{"Sdep"};
constinit Tables::Table<ALI_Restriction_Info, 1, 16, 100> Restriction_Sets{"Restriction_Sets"};

namespace {

// The distinct version texts, by number from 1 (a deque, so that a text
// stays where it is as others are added), and the number last given.
std::deque<std::string> Version_Texts;
int32_t Last_Version = 0;

void Forget_Version_Texts() {
  Version_Texts.clear();
  Last_Version = 0;
}

}  // namespace

int32_t Keep_Version_Text(std::string_view text) {
  if (text.empty()) return 0;
  if (Last_Version != 0 && Version_Texts[static_cast<size_t>(Last_Version) - 1] == text)
    return Last_Version;
  int32_t found = 0;
  for (size_t i = 0; i < Version_Texts.size() && found == 0; ++i)
    if (Version_Texts[i] == text) found = static_cast<int32_t>(i) + 1;
  if (found == 0) {
    Version_Texts.emplace_back(text);
    found = static_cast<int32_t>(Version_Texts.size());
  }
  Last_Version = found;
  return found;
}

std::string_view Version_Text_Of(int32_t version) {
  if (version <= 0 || static_cast<size_t>(version) > Version_Texts.size()) return {};
  return Version_Texts[static_cast<size_t>(version) - 1];
}

char Seen_Locking_Policy = ' ';
char Seen_Partition_Elaboration_Policy = ' ';
char Seen_Queuing_Policy = ' ';
char Seen_Task_Dispatching_Policy = ' ';
bool Seen_Zero_Cost_Handling = false;
bool Seen_Unreserve_All_Interrupts = false;
bool Seen_Default_Storage_Order = false;
bool Seen_Normalize_Scalars = false;
bool Seen_Without_Normalize_Scalars = false;
bool Seen_No_Object = false;
bool Seen_No_Component_Reordering = false;
bool Seen_Proof_Mode = false;
bool Seen_Initialize_Scalars = false;
bool Seen_Dynamic_Elab = false;
bool Seen_Stack_Check = false;
ALI_Restriction_Info Merged_Restrictions = {};

Fatal_Exit_Routine Fatal_Exit = nullptr;

namespace {

// The characters of the Args strings, taken from large blocks so that a
// file's arguments cost no allocation each; a string longer than a block's
// share gets a block of its own.  All are released together.
struct Arg_Block {
  Arg_Block* Next;
  size_t Size;
  size_t Used;
  // The characters follow the header.
  char* Chars() { return reinterpret_cast<char*>(this + 1); }
};
constexpr size_t Arg_Block_Size = 32 * 1024;
Arg_Block* Arg_Blocks = nullptr;  // the current block first
int32_t Args_Emptied = 0;         // the Args entries emptied by the last reset

void Release_Arg_Storage() {
  while (Arg_Blocks != nullptr) {
    Arg_Block* next = Arg_Blocks->Next;
    std::free(Arg_Blocks);
    Arg_Blocks = next;
  }
}

void Clear_Seen_Variables() {
  Seen_Locking_Policy = ' ';
  Seen_Partition_Elaboration_Policy = ' ';
  Seen_Queuing_Policy = ' ';
  Seen_Task_Dispatching_Policy = ' ';
  Seen_Zero_Cost_Handling = false;
  Seen_Unreserve_All_Interrupts = false;
  Seen_Default_Storage_Order = false;
  Seen_Normalize_Scalars = false;
  Seen_Without_Normalize_Scalars = false;
  Seen_No_Object = false;
  Seen_No_Component_Reordering = false;
  Seen_Proof_Mode = false;
  Seen_Initialize_Scalars = false;
  Seen_Dynamic_Elab = false;
}

}  // namespace

char* New_Arg_Chars(size_t length) {
  size_t size = length + 1;
  if (Arg_Blocks == nullptr || Arg_Blocks->Size - Arg_Blocks->Used < size) {
    if (size > Arg_Block_Size / 4) {
      // A block of its own, kept behind the current one.
      auto* own = static_cast<Arg_Block*>(Util::checked_malloc(sizeof(Arg_Block) + size));
      *own = Arg_Block{nullptr, size, size};
      if (Arg_Blocks == nullptr) {
        Arg_Blocks = own;
      } else {
        own->Next = Arg_Blocks->Next;
        Arg_Blocks->Next = own;
      }
      return own->Chars();
    }
    auto* block = static_cast<Arg_Block*>(Util::checked_malloc(sizeof(Arg_Block) + Arg_Block_Size));
    *block = Arg_Block{Arg_Blocks, Arg_Block_Size, 0};
    Arg_Blocks = block;
  }
  char* chars = Arg_Blocks->Chars() + Arg_Blocks->Used;
  Arg_Blocks->Used += size;
  return chars;
}

void Initialize() {
  // Strings left by an earlier run of the initialisation (tests run it more
  // than once in one process) are released first.
  Release_Arg_Storage();
  Args_Emptied = 0;
  Forget_Version_Texts();
  ALIs.Reset_Table();
  Cuda_Kernels.Reset_Table();
  Unit.Reset_Table();
  Interrupt_States.Reset_Table();
  Priority_Specific_Dispatching.Reset_Table();
  Withs.Reset_Table();
  Args.Reset_Table();
  Linker_Options.Reset_Table();
  Notes.Reset_Table();
  No_Deps.Reset_Table();
  Sdep.Reset_Table();
  Restriction_Sets.Reset_Table();
  Reset_Invocation_Tables();
  Forget_Read_Texts();
  Clear_Seen_Variables();
  Seen_Stack_Check = false;
  Merged_Restrictions = No_Restrictions;
}

void Reset_ALI_Tables() {
  // A tolerated unit line without a name holds Error_Name, which has no info.
  for (ALI_Index a = 1; a <= ALIs.Last_Index(); ++a) {
    if (Namet::Is_Valid_Name_Id(ALIs[a].Lib_Info_File)) {
      Namet::Set_Name_Int_Info(ALIs[a].Lib_Info_File, 0);
    }
  }
  for (U_Id u = 1; u <= Unit.Last_Index(); ++u) {
    if (Namet::Is_Valid_Name_Id(Unit[u].Full_Unit_Name)) {
      Namet::Set_Name_Int_Info(Unit[u].Full_Unit_Name, 0);
    }
  }
  // The entries up to the last reset are already empty.
  for (int32_t i = Args_Emptied + 1; i <= Args.Last_Index(); ++i) Args[i] = Arg_String{nullptr, 0};
  Args_Emptied = Args.Last_Index();
  Release_Arg_Storage();
  Forget_Version_Texts();
  ALIs.Reset_Table();
  Reset_Invocation_Tables();
  Linker_Options.Reset_Table();
  No_Deps.Reset_Table();
  Notes.Reset_Table();
  Sdep.Reset_Table();
  Restriction_Sets.Reset_Table();
  Unit.Reset_Table();
  Withs.Reset_Table();
  Linker_Options.Add_Slot();
  Notes.Add_Slot();
  Clear_Seen_Variables();
}

}  // namespace ALI
