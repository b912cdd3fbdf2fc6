// Id types shared by every unit, time stamps, and the internal exceptions.
#pragma once

#include <cstdint>
#include <string>

namespace Types {

using Int = int32_t;
using Nat = int32_t;  // by convention >= 0
using Pos = int32_t;  // by convention >= 1

// Every id is a 32-bit signed integer; the kinds use disjoint ranges so that a
// single 32-bit field can hold an id of any kind.
using Name_Id = int32_t;
using File_Name_Id = Name_Id;
using Unit_Name_Id = Name_Id;
using Path_Name_Id = Name_Id;
inline constexpr Name_Id No_Name = -399'999'999;
inline constexpr Name_Id Error_Name = -399'999'998;
inline constexpr Name_Id First_Name_Id = -399'999'997;
inline constexpr File_Name_Id No_File = No_Name;
inline constexpr Unit_Name_Id No_Unit_Name = No_Name;
inline constexpr Path_Name_Id No_Path = No_Name;

using String_Id = int32_t;
inline constexpr String_Id No_String = -499'999'999;
inline constexpr String_Id First_String_Id = -499'999'998;

using Ureal = int32_t;
inline constexpr Ureal No_Ureal = -599'999'999;
inline constexpr Ureal First_Ureal = -599'999'998;

using Uint = int32_t;
inline constexpr Uint No_Uint = -2'100'000'000;
inline constexpr Uint First_Uint_Table_Value = -699'999'999;

using Elist_Id = int32_t;
using Elmt_Id = int32_t;
inline constexpr Elist_Id No_Elist = -199'999'999;
inline constexpr Elmt_Id No_Elmt = -299'999'999;
inline constexpr Elmt_Id First_Elmt_Id = -299'999'998;

using List_Id = int32_t;
inline constexpr List_Id First_List_Id = -99'999'999;

using Node_Id = int32_t;
inline constexpr Node_Id Empty = 0;
using Union_Id = int32_t;

using Source_Ptr = int32_t;
inline constexpr Source_Ptr No_Location = -1;
inline constexpr Source_Ptr Standard_Location = -2;
inline constexpr Source_Ptr Standard_ASCII_Location = -3;
inline constexpr Source_Ptr System_Location = -4;

using Source_Index = int32_t;
inline constexpr Source_Index No_Source_Index = 0;

using Character_Code = uint32_t;  // 0 .. 16#7FFF_FFFF#

// Internal exceptions.  A raised exception that no tool handles ends the
// program through the entry wrapper (core/program.h) with one line naming
// it and status 4.
struct Ada_Exception {
  const char* Name;      // upper-case image, for example "TYPES.UNRECOVERABLE_ERROR"
  std::string Message;   // may be empty
};

inline constexpr const char* Unrecoverable_Error = "TYPES.UNRECOVERABLE_ERROR";
inline constexpr const char* Terminate_Program = "TYPES.TERMINATE_PROGRAM";
inline constexpr const char* Assert_Failure = "SYSTEM.ASSERTIONS.ASSERT_FAILURE";
// The language's program error, raised with the unit and line as message.
inline constexpr const char* Program_Error = "PROGRAM_ERROR";

[[noreturn]] void Raise(const char* name, std::string message = {});

// Check of an internal invariant: raises Assert_Failure with the site text.
inline void Internal_Check(bool condition, const char* site) {
  if (!condition) Raise(Assert_Failure, site);
}

}  // namespace Types
