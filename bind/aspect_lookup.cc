#include "bind/aspect_lookup.h"

#include "bind/chained_map.h"

namespace Aspect_Lookup {

namespace {

using Name_Table = Chained_Map::Map<Name_Id, Aspect_Id, 113>;
using Specification_Map = Chained_Map::Map<Node_Id, Node_Id, 511>;

// Made on first use: no work before start-up.
Name_Table& Names() {
  static Name_Table table;
  return table;
}
Specification_Map& Specifications() {
  static Specification_Map map;
  return map;
}

Aspect_Id Canonical[Aspect_Count];

bool Valid(Aspect_Id a) { return a < Aspect_Count; }

}  // namespace

void Initialize() {
  for (int32_t a = 0; a < Aspect_Count; ++a) Canonical[a] = static_cast<Aspect_Id>(a);
  Specifications().Reset();
  Names().Reset();
  Names().Set(Types::No_Name, No_Aspect);
}

Aspect_Id Get_Aspect_Of_Name(Name_Id name) { return Names().Get(name).value_or(No_Aspect); }
void Set_Aspect_Of_Name(Name_Id name, Aspect_Id aspect) { Names().Set(name, aspect); }
void Remove_Aspect_Of_Name(Name_Id name) { Names().Remove(name); }
void Reset_Aspect_Names() { Names().Reset(); }
std::optional<std::pair<Name_Id, Aspect_Id>> First_Aspect_Name() { return Names().Get_First(); }
std::optional<std::pair<Name_Id, Aspect_Id>> Next_Aspect_Name() { return Names().Get_Next(); }
bool Is_Aspect_Name(Name_Id name) { return Get_Aspect_Of_Name(name) != No_Aspect; }

Aspect_Id Canonical_Aspect(Aspect_Id aspect) {
  return Valid(aspect) ? Canonical[aspect] : No_Aspect;
}
void Set_Canonical_Aspect(Aspect_Id aspect, Aspect_Id canonical) {
  if (Valid(aspect) && Valid(canonical)) Canonical[aspect] = canonical;
}
bool Same_Aspect(Aspect_Id a, Aspect_Id b) { return Canonical_Aspect(a) == Canonical_Aspect(b); }

Node_Id Entity_Of_Aspect(Node_Id specification) {
  return Specifications().Get(specification).value_or(Types::Empty);
}
void Set_Entity_Of_Aspect(Node_Id specification, Node_Id entity) {
  Specifications().Set(specification, entity);
}

}  // namespace Aspect_Lookup
