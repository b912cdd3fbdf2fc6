/*
 * Finds a restriction's id by an exact, case-sensitive linear search of the names.
 */
#include "libinfo/ali_restrictions.h"

namespace ALI {

int32_t Restriction_Id_Of(std::string_view name) {
  for (int32_t id = 0; id < Restriction_Count; ++id) {
    if (Restriction_Names[id] == name) return id;
  }
  return Not_A_Restriction_Id;
}

}  // namespace ALI
