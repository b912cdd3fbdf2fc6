// Tests only: sets the entities of package Standard, which start-up leaves
// Empty, so that the queries that compare with them can be reached.
#pragma once

#include "tree/stand.h"

namespace Tree_Testing {

inline void Set_Standard_Entity(Stand::Standard_Entity_Type code, Types::Node_Id e) {
  Stand::Standard_Entities.Package_Standard_Entities[code] = e;
}
inline void Set_Standard_Unsigned_Type(Stand::Unsigned_Type_Code code, Types::Node_Id e) {
  Stand::Standard_Entities.Unsigned_Types[code] = e;
}
inline void Set_Any_Type_Entity(Types::Node_Id e) { Stand::Standard_Entities.Any_Type_Entity = e; }
inline void Set_Address_Type_Entity(Types::Node_Id e) {
  Stand::Standard_Entities.Address_Type_Entity = e;
}
inline void Set_String_Test_Placeholder_Entity(Types::Node_Id e) {
  Stand::Standard_Entities.String_Test_Placeholder_Entity = e;
}

}  // namespace Tree_Testing
