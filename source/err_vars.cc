/*
 * Holds the values that message templates insert, and resets them; callers set them before a post,
 * and the insertion string is a fixed buffer whose live part is told by its length alone.
 */
#include "source/err_vars.h"

#include <cstring>

namespace Err_Vars {

Types::Name_Id Insert_Name_1 = Types::No_Name, Insert_Name_2 = Types::No_Name,
               Insert_Name_3 = Types::No_Name, Insert_Name_4 = Types::No_Name,
               Insert_Name_5 = Types::No_Name, Insert_Name_6 = Types::No_Name;
Types::Name_Id Insert_File_1 = Types::No_Name, Insert_File_2 = Types::No_Name,
               Insert_File_3 = Types::No_Name;
Types::Uint Insert_Uint_1 = Types::No_Uint, Insert_Uint_2 = Types::No_Uint;
Types::Source_Ptr Insert_Location = 0;
int16_t Insert_Column = 0;
char Insert_String[Insert_String_Max] = {};
int32_t Insert_String_Length = 0;
int32_t Insert_Code = 0;
Types::Node_Id Insert_Node = Types::Empty;
bool Class_Suffix_Pending = false;

void Initialize() {
  Insert_Name_1 = Insert_Name_2 = Insert_Name_3 = Types::No_Name;
  Insert_Name_4 = Insert_Name_5 = Insert_Name_6 = Types::No_Name;
  Insert_File_1 = Insert_File_2 = Insert_File_3 = Types::No_Name;
  Insert_Uint_1 = Insert_Uint_2 = Types::No_Uint;
  Insert_Location = 0;
  Insert_Column = 0;
  // Zero length empties the string; the old characters stay in the buffer but are out of reach of
  // Insert_String_Text.
  Insert_String_Length = 0;
  Insert_Code = 0;
  Insert_Node = Types::Empty;
  Class_Suffix_Pending = false;
}

void Set_Insert_String(std::string_view text) {
  // Longer text is cut without notice: 5,000 characters leave the first 4,096, so the length stays
  // within the buffer.
  size_t n = text.size() < size_t{Insert_String_Max} ? text.size() : size_t{Insert_String_Max};
  std::memcpy(Insert_String, text.data(), n);
  Insert_String_Length = static_cast<int32_t>(n);
}

std::string_view Insert_String_Text() {
  return {Insert_String, static_cast<size_t>(Insert_String_Length)};
}

}  // namespace Err_Vars
