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

// ---- Aspects in the tree ----
// The aspect of an aspect specification, by the name of its identifier
// (No_Aspect for a name that is no aspect's); whether it is one.
Aspect_Id Get_Aspect_Id(Node_Id specification);
bool Is_Aspect(Node_Id specification);

// The node kinds whose nodes may carry a list of aspect specifications
// (False for Empty); whether N carries such a list.
bool Permits_Aspect_Specifications(Node_Id n);
bool Has_Aspects(Node_Id n);

// Which views of an entity hold the items of an aspect: a search from a
// class-wide type goes on from its root type, from a subtype from its base
// type, and from an incomplete or private type with a full view from that
// view, each only when the aspect says so.  No aspect moves at start.
struct Aspect_Search {
  bool Specific_Type = false;
  bool Base_Type = false;
  bool Full_View = false;
};
Aspect_Search Search_Of(Aspect_Id aspect);
void Set_Search_Of(Aspect_Id aspect, Aspect_Search search);

// The first item of aspect ASPECT (or one of its variants) of entity ID:
// an aspect specification on the representation-item chain of the view the
// search moves to, with Or_Rep_Item also a pragma or an attribute
// definition clause named by the aspect, and failing those an aspect
// specification of the view's declaration (its parent, or the parent's
// parent when the parent carries no aspects).  Class_Present asks for the
// class-wide form ('Class), which an attribute definition clause never is.
// Empty when none.
Node_Id Find_Aspect(Node_Id id, Aspect_Id aspect, bool class_present = false,
                    bool or_rep_item = false);
// The expression of the aspect specification that Find_Aspect finds; Empty
// when there is none.
Node_Id Find_Value_Of_Aspect(Node_Id id, Aspect_Id aspect, bool class_present = false);
bool Has_Aspect(Node_Id id, Aspect_Id aspect, bool class_present = false);

// TO takes FROM's list of aspect specifications, which FROM loses.  TO must
// carry none (internal check); nothing happens when FROM carries none.
void Move_Aspects(Node_Id from, Node_Id to);
// TO gets a copy of FROM's aspect specifications, each copy bound to the
// entity of the specification it copies in the specification map.  TO must
// carry none (internal check); nothing happens when FROM carries none.
void Copy_Aspects(Node_Id from, Node_Id to);

}  // namespace Aspect_Lookup
