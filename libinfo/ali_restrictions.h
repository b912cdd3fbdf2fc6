// Restriction ids as the library files name them, and the restriction
// records of one file and of all files read.
#pragma once

#include <cstdint>
#include <string_view>

namespace ALI {

// Ids 0 .. 89 carry no value; 90 .. 99 carry a value and a violation count.
inline constexpr int32_t Restriction_Count = 100;
inline constexpr int32_t First_Parameter_Restriction = 90;
inline constexpr int32_t Parameter_Restriction_Count = 10;
inline constexpr int32_t Not_A_Restriction_Id = 100;

// Upper-case names of the ids 0 .. 99, then "NOT_A_RESTRICTION_ID".
extern const std::string_view Restriction_Names[Restriction_Count + 1];

// The id of a name written exactly as in the table, or Not_A_Restriction_Id.
int32_t Restriction_Id_Of(std::string_view name);

// One file's restrictions, and the merged ones.  Value, Count and Unknown are
// indexed by id - First_Parameter_Restriction.
struct ALI_Restriction_Info {
  bool Set[Restriction_Count];
  int32_t Value[Parameter_Restriction_Count];
  bool Violated[Restriction_Count];
  int32_t Count[Parameter_Restriction_Count];
  bool Unknown[Parameter_Restriction_Count];
};

inline constexpr ALI_Restriction_Info No_Restrictions = {};

}  // namespace ALI
