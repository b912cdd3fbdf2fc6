/*
 * Maps names to aspects, aspects to their canonical form and specification nodes to entities, and
 * uses these tables to find, move and copy the aspect specifications of tree nodes. A lookup first
 * picks the view of the entity that holds the aspect, then walks its chain of representation
 * items, then the list on its declaration. Items are matched by name through the canonical aspect,
 * so variants of one aspect find each other. The tables are shared by the whole program, and
 * Initialize must run first: until then Canonical is all zero and any two valid aspects would
 * compare as the same.
 */
#include "bind/aspect_lookup.h"

#include "bind/chained_map.h"
#include "tree/atree.h"
#include "tree/atree_copies.h"
#include "tree/einfo_entities.h"
#include "tree/einfo_utils.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/sinfo_utils.h"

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
Aspect_Search Searches[Aspect_Count];

// Guards each index into Canonical and Searches.
bool Valid(Aspect_Id a) { return a < Aspect_Count; }

}  // namespace

void Initialize() {
  for (int32_t a = 0; a < Aspect_Count; ++a) {
    // An aspect stands for itself until Set_Canonical_Aspect says otherwise.
    Canonical[a] = static_cast<Aspect_Id>(a);
    Searches[a] = {};
  }
  Specifications().Reset();
  Names().Reset();
  Names().Set(Types::No_Name, No_Aspect);
}

// An unknown name and a name set to No_Aspect give the same answer.
Aspect_Id Get_Aspect_Of_Name(Name_Id name) { return Names().Get(name).value_or(No_Aspect); }
void Set_Aspect_Of_Name(Name_Id name, Aspect_Id aspect) { Names().Set(name, aspect); }
void Remove_Aspect_Of_Name(Name_Id name) { Names().Remove(name); }
void Reset_Aspect_Names() { Names().Reset(); }
std::optional<std::pair<Name_Id, Aspect_Id>> First_Aspect_Name() { return Names().Get_First(); }
// The table itself keeps the position, so a walk must begin with First_Aspect_Name, and starting
// another one disturbs it.
std::optional<std::pair<Name_Id, Aspect_Id>> Next_Aspect_Name() { return Names().Get_Next(); }
bool Is_Aspect_Name(Name_Id name) { return Get_Aspect_Of_Name(name) != No_Aspect; }

// One step only, with no chain followed: after B is set to A and C to B, C gives B and not A, so C
// and A do not compare as the same. Pass the final canonical aspect when setting one.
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

// ---- Aspects in the tree ----

namespace {

using namespace Sinfo::Nodes;
using Types::Empty;

// A name's aspect matches ASPECT when it is an aspect and a variant of it.
bool Names_Aspect(Name_Id name, Aspect_Id aspect) {
  // Without the first test, a name that is no aspect would match an ASPECT that is out of range,
  // since both come down to No_Aspect.
  Aspect_Id named = Get_Aspect_Of_Name(name);
  return named != No_Aspect && Same_Aspect(named, aspect);
}

bool Is_Specification_Of(Node_Id item, Aspect_Id aspect, bool class_present) {
  // The kind is tested first because the fields read after it belong to that kind. The class flag
  // must be equal, so a search for the plain aspect does not find its class-wide form, nor the
  // reverse.
  return Nkind(item) == N_ASPECT_SPECIFICATION && Names_Aspect(Chars(Identifier(item)), aspect) &&
         Class_Present(item) == class_present;
}

bool Is_Rep_Item_Of(Node_Id item, Aspect_Id aspect, bool class_present) {
  switch (Nkind(item)) {
    case N_PRAGMA:
      return Names_Aspect(Sinfo::Utils::Pragma_Identifier_Name(item), aspect) &&
             Class_Present(item) == class_present;
    case N_ATTRIBUTE_DEFINITION_CLAUSE:
      // An attribute definition clause can only answer a search for the plain aspect.
      return !class_present && Names_Aspect(Chars(item), aspect);
    default:
      return false;
  }
}

// The view of ID whose items hold ASPECT.
Node_Id Owner_Of(Node_Id id, Aspect_Id aspect) {
  using namespace Einfo::Utils;
  const Aspect_Search search = Search_Of(aspect);
  Node_Id owner = id;
  // Each step works on the result of the one before: a class-wide type gives its root, which gives
  // its base type, which gives its full view. A private type whose full view is not yet known
  // stands for itself.
  if (search.Specific_Type && Entity_Is_Class_Wide_Type(owner)) owner = Root_Type_Of(owner);
  if (search.Base_Type && Entity_Is_Type(owner)) owner = Base_Type_Of(owner);
  if (search.Full_View && Entity_Is_Incomplete_Or_Private_Type(owner) &&
      Einfo::Entities::Full_View(owner) != Empty)
    owner = Einfo::Entities::Full_View(owner);
  return owner;
}

}  // namespace

Aspect_Id Get_Aspect_Id(Node_Id specification) {
  return Get_Aspect_Of_Name(Chars(Identifier(specification)));
}
bool Is_Aspect(Node_Id specification) { return Get_Aspect_Id(specification) != No_Aspect; }

bool Permits_Aspect_Specifications(Node_Id n) {
  return n != Empty && Atree::Node_Kind_Has_Field(Nkind(n), Atree::F_Aspect_Specifications);
}
// The kind is checked before the field is read, so Empty and nodes of kinds without the field give
// false.
bool Has_Aspects(Node_Id n) {
  return Permits_Aspect_Specifications(n) && Aspect_Specifications(n) != Atree::No_Node_List;
}

Aspect_Search Search_Of(Aspect_Id aspect) {
  return Valid(aspect) ? Searches[aspect] : Aspect_Search{};
}
void Set_Search_Of(Aspect_Id aspect, Aspect_Search search) {
  if (Valid(aspect)) Searches[aspect] = search;
}

Node_Id Find_Aspect(Node_Id id, Aspect_Id aspect, bool class_present, bool or_rep_item) {
  if (!Valid(aspect) || aspect == No_Aspect) return Empty;
  const Node_Id owner = Owner_Of(id, aspect);

  // A chain longer than the nodes that exist has a cycle: it ends there.
  Node_Id item = Einfo::Entities::First_Rep_Item(owner);
  for (Node_Id steps = 0; item != Empty && steps <= Atree::Highest_Node_Id(); ++steps) {
    if (Is_Specification_Of(item, aspect, class_present) ||
        (or_rep_item && Is_Rep_Item_Of(item, aspect, class_present)))
      return item;
    item = Next_Rep_Item(item);
  }

  // Not every aspect is put on the chain: the declaration's own list.
  Node_Id declaration = Atree::Parent_Of(owner);
  // Climbs one level at most, for an entity whose direct parent carries no aspects but whose
  // grandparent may. The result can be Empty, which Has_Aspects then turns down.
  if (declaration != Empty && !Has_Aspects(declaration))
    declaration = Atree::Parent_Of(declaration);
  if (!Has_Aspects(declaration)) return Empty;
  for (Node_Id s = Nlists::First_Of_List(Aspect_Specifications(declaration)); s != Empty;
       s = Nlists::Next_In_List(s)) {
    if (Is_Specification_Of(s, aspect, class_present)) return s;
  }
  return Empty;
}

Node_Id Find_Value_Of_Aspect(Node_Id id, Aspect_Id aspect, bool class_present) {
  Node_Id specification = Find_Aspect(id, aspect, class_present);
  // Empty means either that the aspect was not found or that it was given without an expression;
  // Has_Aspect tells the two apart.
  return specification == Empty ? Empty : Expression(specification);
}

bool Has_Aspect(Node_Id id, Aspect_Id aspect, bool class_present) {
  return Find_Aspect(id, aspect, class_present) != Empty;
}

// The list is taken off FROM before TO receives it, so the two never share it. The specification
// nodes stay the same, so their entries in the entity map still hold. TO must have no aspects yet,
// while a FROM without any leaves TO untouched.
void Move_Aspects(Node_Id from, Node_Id to) {
  if (!Has_Aspects(from)) return;
  Types::Internal_Check(!Has_Aspects(to), "aspect_lookup.cc: Move_Aspects");
  Types::List_Id list = Aspect_Specifications(from);
  Set_Aspect_Specifications(from, Atree::No_Node_List);
  Set_Aspect_Specifications(to, list);
}

void Copy_Aspects(Node_Id from, Node_Id to) {
  if (!Has_Aspects(from)) return;
  Types::Internal_Check(!Has_Aspects(to), "aspect_lookup.cc: Copy_Aspects");
  Types::List_Id original = Aspect_Specifications(from);
  Types::List_Id copy = Atree::Duplicate_List_Subtrees(original);
  // The copies are new nodes that the entity map does not know, so both lists are walked in step
  // to carry the entries over: if specification 40 has entity 90 and its copy is 70, then 70 is
  // given 90 as well. The entity is shared, not copied.
  for (Node_Id o = Nlists::First_Of_List(original), c = Nlists::First_Of_List(copy);
       o != Empty && c != Empty; o = Nlists::Next_In_List(o), c = Nlists::Next_In_List(c)) {
    Node_Id entity = Entity_Of_Aspect(o);
    if (entity != Empty) Set_Entity_Of_Aspect(c, entity);
  }
  Set_Aspect_Specifications(to, copy);
}

}  // namespace Aspect_Lookup
