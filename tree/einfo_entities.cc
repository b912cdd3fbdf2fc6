#include "tree/einfo_entities.h"

#include <string>

namespace Einfo::Entities {

Atree::Field_Sequence Entity_Field_Lists[Entity_Kind_Count];

void Fail_Precondition(int32_t line) {
  Types::Raise(Types::Assert_Failure, "failed precondition from einfo-entities:" + std::to_string(line));
}

void Build_Entity_Field_Table() {
  for (int32_t k = 0; k < Entity_Kind_Count; ++k) {
    Entity_Field_Lists[k].Items = &Atree::Entity_Field_Data[Atree::Entity_Field_Starts[k]];
    Entity_Field_Lists[k].Last = Atree::Entity_Field_Starts[k + 1] - Atree::Entity_Field_Starts[k];
  }
}

}  // namespace Einfo::Entities
