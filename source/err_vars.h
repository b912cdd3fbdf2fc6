// The values that message templates insert, filled by a poster's caller
// before each post, and the exception raised by posting while messages are
// refused.
//
// Note: these belong with the shared option units; they live here until
// those units carry them, and move there unchanged.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/types.h"

namespace Err_Vars {

inline constexpr const char* Error_Msg_Exception = "ERR_VARS.ERROR_MSG_EXCEPTION";

// '%', '%%' and '*' take name 1; after '%' and '%%' names 2 .. 6 move down
// one place (name 6 keeps its value).
extern Types::Name_Id Insert_Name_1, Insert_Name_2, Insert_Name_3, Insert_Name_4,
    Insert_Name_5, Insert_Name_6;
// '{' takes file 1, then 2 and 3 move down.
extern Types::Name_Id Insert_File_1, Insert_File_2, Insert_File_3;
// '^' takes Uint 1, then 2 moves down.
extern Types::Uint Insert_Uint_1, Insert_Uint_2;
extern Types::Source_Ptr Insert_Location;  // '#'
extern int16_t Insert_Column;              // the at sign
inline constexpr int32_t Insert_String_Max = 4'096;
extern char Insert_String[Insert_String_Max];  // '~': characters 0 .. length - 1
extern int32_t Insert_String_Length;
extern int32_t Insert_Code;
extern Types::Node_Id Insert_Node;
extern bool Class_Suffix_Pending;

void Initialize();

// Sets Insert_String (cut at Insert_String_Max characters).
void Set_Insert_String(std::string_view text);
std::string_view Insert_String_Text();

}  // namespace Err_Vars
