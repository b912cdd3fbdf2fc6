// Aspect identifiers of the front end, with the table from aspect names to
// identifiers, the canonical aspect of each identifier and the map from an
// aspect specification to its entity.  Carried by the binder beside the
// tree store it works on; nothing in the binder calls it, and start-up does
// not initialise it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "core/types.h"

namespace Aspect_Lookup {

using Types::Name_Id;
using Types::Node_Id;

// 153 identifiers: No_Aspect, then the aspects in the order of their
// names, Aspect_Abstract_State first and Aspect_Yield last.
using Aspect_Id = uint8_t;
inline constexpr Aspect_Id No_Aspect = 0;
inline constexpr Aspect_Id Aspect_Abstract_State = 1;
inline constexpr Aspect_Id Aspect_Address = 2;
inline constexpr Aspect_Id Aspect_Aggregate = 3;
inline constexpr Aspect_Id Aspect_Alignment = 4;
inline constexpr Aspect_Id Aspect_Yield = 152;
inline constexpr int32_t Aspect_Count = 153;

// Fills the canonical-aspect table (every aspect its own), empties the
// aspect-specification map and the name table, and enters the name of
// No_Aspect.
void Initialize();

// The name table: 113 buckets from a name to an aspect.
Aspect_Id Get_Aspect_Of_Name(Name_Id name);  // No_Aspect when absent
void Set_Aspect_Of_Name(Name_Id name, Aspect_Id aspect);
void Remove_Aspect_Of_Name(Name_Id name);
void Reset_Aspect_Names();
std::optional<std::pair<Name_Id, Aspect_Id>> First_Aspect_Name();
std::optional<std::pair<Name_Id, Aspect_Id>> Next_Aspect_Name();
bool Is_Aspect_Name(Name_Id name);

// Two identifiers that are variants of one aspect.
Aspect_Id Canonical_Aspect(Aspect_Id aspect);
void Set_Canonical_Aspect(Aspect_Id aspect, Aspect_Id canonical);
bool Same_Aspect(Aspect_Id a, Aspect_Id b);

// The aspect-specification map: 511 buckets from a specification to its
// entity (Empty when absent).
Node_Id Entity_Of_Aspect(Node_Id specification);
void Set_Entity_Of_Aspect(Node_Id specification, Node_Id entity);

}  // namespace Aspect_Lookup
