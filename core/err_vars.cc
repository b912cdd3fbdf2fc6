/*
 * Holds the values for message templates as globals: a poster fills them, and using one up shifts
 * the later ones of its kind down. Initialize restores the empty values but leaves the bytes of
 * Insert_String, because the length alone decides what is read from it.
 */
#include "core/err_vars.h"

#include <cstring>

namespace Err_Vars {

using Types::No_Name;

Types::Name_Id Insert_Name_1 = No_Name, Insert_Name_2 = No_Name, Insert_Name_3 = No_Name,
               Insert_Name_4 = No_Name, Insert_Name_5 = No_Name, Insert_Name_6 = No_Name;
Types::Name_Id Insert_File_1 = No_Name, Insert_File_2 = No_Name, Insert_File_3 = No_Name;
Types::Name_Id Insert_Unit_Name = No_Name;
Types::Uint Insert_Uint_1 = Types::No_Uint, Insert_Uint_2 = Types::No_Uint;
Types::Source_Ptr Insert_Location = 0;
int16_t Insert_Column = 0;
char Insert_String[Insert_String_Max];
int32_t Insert_String_Length = 0;
int32_t Insert_Code = 0;
Types::Node_Id Insert_Node = Types::Empty;
bool Class_Suffix_Pending = false;

void Set_Insert_String(std::string_view text) {
  // Longer text is cut silently, so 5000 characters become 4096. No terminator is stored, and
  // readers must go by the length.
  size_t n = text.size() < static_cast<size_t>(Insert_String_Max) ? text.size() : Insert_String_Max;
  if (n != 0) std::memcpy(Insert_String, text.data(), n);  // an empty view may be storage-less
  Insert_String_Length = static_cast<int32_t>(n);
}

void Shift_Names() {
  // The order matters: each slot is read before it is overwritten. Going from the last pair
  // upwards would copy name 6 into every slot.
  Insert_Name_1 = Insert_Name_2;
  Insert_Name_2 = Insert_Name_3;
  Insert_Name_3 = Insert_Name_4;
  Insert_Name_4 = Insert_Name_5;
  Insert_Name_5 = Insert_Name_6;
}

void Shift_Files() {
  Insert_File_1 = Insert_File_2;
  Insert_File_2 = Insert_File_3;
}

// Uint 2 keeps its value, so after one shift both slots hold the same number.
void Shift_Uints() { Insert_Uint_1 = Insert_Uint_2; }

void Initialize() {
  Insert_Name_1 = Insert_Name_2 = Insert_Name_3 = No_Name;
  Insert_Name_4 = Insert_Name_5 = Insert_Name_6 = No_Name;
  Insert_File_1 = Insert_File_2 = Insert_File_3 = No_Name;
  Insert_Unit_Name = No_Name;
  Insert_Uint_1 = Insert_Uint_2 = Types::No_Uint;
  Insert_Location = 0;
  Insert_Column = 0;
  Insert_String_Length = 0;
  Insert_Code = 0;
  Insert_Node = Types::Empty;
  Class_Suffix_Pending = false;
}

}  // namespace Err_Vars
