// The values that message templates insert, filled by a poster before it
// posts, and the message exception.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/types.h"

namespace Err_Vars {

// Raised by posting while a caller asks posts to raise instead of storing.
inline constexpr Types::Exception_Id Error_Msg_Exception{Types::Exception_Kind::Error_Msg_Exception,
                                                         "ERR_VARS.ERROR_MSG_EXCEPTION"};

// '%' and '%%' take name 1 and move the others down one place (name 6 keeps
// its value); '*' takes name 1 without moving them.
extern Types::Name_Id Insert_Name_1, Insert_Name_2, Insert_Name_3, Insert_Name_4, Insert_Name_5,
    Insert_Name_6;
// '{' takes file 1, then 2 moves to 1 and 3 to 2.
extern Types::Name_Id Insert_File_1, Insert_File_2, Insert_File_3;
// A further name, inserted by the tree-aware poster.
extern Types::Name_Id Insert_Unit_Name;
// '^' takes Uint 1, then 2 moves to 1.
extern Types::Uint Insert_Uint_1, Insert_Uint_2;
extern Types::Source_Ptr Insert_Location;  // '#'
extern int16_t Insert_Column;              // the at sign

inline constexpr int32_t Insert_String_Max = 4096;
extern char Insert_String[Insert_String_Max];  // '~'
extern int32_t Insert_String_Length;
// Sets the '~' text (cut to Insert_String_Max characters).
void Set_Insert_String(std::string_view text);
inline std::string_view Insert_String_View() {
  return {Insert_String, static_cast<size_t>(Insert_String_Length)};
}

// Values of the tree-aware poster.
extern int32_t Insert_Code;
extern Types::Node_Id Insert_Node;
extern bool Class_Suffix_Pending;

// The consumption of a value: the later ones of the kind move down.
void Shift_Names();
void Shift_Files();
void Shift_Uints();

void Initialize();

}  // namespace Err_Vars
