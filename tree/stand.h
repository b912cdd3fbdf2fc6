// The entities of package Standard that the entity utilities and the
// semantic queries compare with.  No tool builds package Standard, so every
// entry stays Empty; start-up empties them, and tests set them through
// tree/standard_entities_test_support.h.
#pragma once

#include <cstdint>

#include "core/types.h"

namespace Stand {

using Types::Node_Id;

// The codes of the entities of package Standard, S_STANDARD .. S_DEL.  Only
// the codes that the queries read are named; the others lie between.
enum Standard_Entity_Type : uint8_t {
  S_STANDARD = 0,
  S_ASCII = 1,
  S_BOOLEAN = 2,
  S_CHARACTER = 3,
  S_WIDE_CHARACTER = 4,
  S_WIDE_WIDE_CHARACTER = 5,
  S_STRING = 6,
  S_WIDE_STRING = 7,
  S_WIDE_WIDE_STRING = 8,
  S_SHORT_SHORT_INTEGER = 9,
  S_SHORT_INTEGER = 10,
  S_INTEGER = 11,
  S_LONG_INTEGER = 12,
  S_LONG_LONG_INTEGER = 13,
  S_LONG_LONG_LONG_INTEGER = 14,
  S_DEL = 130,
};
inline constexpr int32_t Standard_Entity_Count = 131;

// The predefined unsigned types kept beside the table, one for each size of
// the signed types and the plain one.
enum Unsigned_Type_Code : uint8_t {
  U_SHORT_SHORT_UNSIGNED,
  U_SHORT_UNSIGNED,
  U_UNSIGNED,
  U_LONG_UNSIGNED,
  U_LONG_LONG_UNSIGNED,
  U_LONG_LONG_LONG_UNSIGNED,
};
inline constexpr int32_t Unsigned_Type_Count = 6;

struct Standard_Entity_Store {
  Node_Id Package_Standard_Entities[Standard_Entity_Count];
  Node_Id Unsigned_Types[Unsigned_Type_Count];
  Node_Id Any_Type_Entity;
  Node_Id Address_Type_Entity;
  Node_Id String_Test_Placeholder_Entity;
};
// Written only by Initialize and by the test support.
extern Standard_Entity_Store Standard_Entities;

// Empties every entry.
void Initialize();

inline Node_Id Standard_Entity(Standard_Entity_Type code) {
  return Standard_Entities.Package_Standard_Entities[code];
}
inline Node_Id Package_Standard_Entity() { return Standard_Entity(S_STANDARD); }
inline Node_Id Standard_Unsigned_Type(Unsigned_Type_Code code) {
  return Standard_Entities.Unsigned_Types[code];
}
inline Node_Id Any_Type_Entity() { return Standard_Entities.Any_Type_Entity; }
inline Node_Id Address_Type_Entity() { return Standard_Entities.Address_Type_Entity; }
inline Node_Id String_Test_Placeholder_Entity() {
  return Standard_Entities.String_Test_Placeholder_Entity;
}

}  // namespace Stand
