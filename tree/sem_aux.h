// Semantic queries on entities and types that need more than one field:
// dynamic scopes, first subtypes and ancestors, discriminants and tag
// components, limitedness and parameter passing, the declarations, bodies
// and aliases of packages and subprograms, and the representation items of
// an entity by name.  The queries read the tree and change nothing.
#pragma once

#include <cstdint>

#include "core/table.h"
#include "core/types.h"

namespace Sem_Aux {

using Types::Name_Id;
using Types::Node_Id;

struct Obsolescent_Warning_Record {
  Node_Id Ent;
  Node_Id Msg;
};
// Nothing appends to it; start-up allocates it.
extern Tables::Table<Obsolescent_Warning_Record, 0, 50, 200> Obsolescent_Warnings;

void Initialize();
void Reset_Obsolescent_Warnings();

// ---- Scopes ----
Node_Id Enclosing_Dynamic_Scope_Of(Node_Id e);
Node_Id Nearest_Dynamic_Scope_Of(Node_Id e);
bool Inside_Generic_Body(Node_Id e);
bool Entity_Is_Generic_Formal(Node_Id e);

// ---- Subtypes, views and ancestors ----
Node_Id Ancestor_Subtype_Of(Node_Id t);
Node_Id Available_View_Of(Node_Id t);
Node_Id First_Subtype_Of(Node_Id t);
Node_Id Nearest_Ancestor_Of(Node_Id t);
Node_Id Unsigned_Type_For(Node_Id t);

// ---- Discriminants and components ----
Node_Id First_Discriminant_Of(Node_Id t);
Node_Id First_Stored_Discriminant_Of(Node_Id t);
int32_t Discriminant_Count(Node_Id t);
Node_Id First_Tag_Component_Of(Node_Id t);
Node_Id Next_Tag_Component_Of(Node_Id c);
bool Type_Has_Variant_Part(Node_Id t);
bool Type_Has_Unconstrained_Elements(Node_Id t);
bool Subtype_Is_Definite(Node_Id t);
bool Has_Constrained_Partial_View_In(Node_Id t, Node_Id s);

// ---- Type properties ----
bool Initialization_Is_Suppressed(Node_Id t);
bool Type_Is_By_Copy(Node_Id t);
bool Type_Is_By_Reference(Node_Id t);
bool Type_Is_Derived(Node_Id t);
bool Type_Is_Limited(Node_Id t);
bool Type_Is_Limited_By_Declaration(Node_Id t);
bool Type_Is_Limited_Throughout(Node_Id t);

// ---- Declarations, bodies and aliases ----
Node_Id Constant_Value_Of(Node_Id e);
Node_Id Called_Entity_Of(Node_Id call);
Node_Id Unit_Declaration_Node_Of(Node_Id e);
Node_Id Package_Specification_Of(Node_Id p);
Node_Id Package_Declaration_Of(Node_Id p);
Node_Id Package_Body_Of(Node_Id p);
Node_Id Subprogram_Specification_Of(Node_Id s);
Node_Id Subprogram_Body_Entity_Of(Node_Id s);
Node_Id Subprogram_Body_Of(Node_Id s);
Node_Id Subprogram_Declaration_Of(Node_Id s);
Node_Id Ultimate_Alias_Of(Node_Id s);
bool Node_Is_Body(Node_Id n);

// ---- Representation items ----
Node_Id Rep_Item_Of(Node_Id e, Name_Id name, bool check_parents);
Node_Id Earlier_Rep_Item_Of(Node_Id e, Name_Id name1, Name_Id name2, bool check_parents);
Node_Id Rep_Pragma_Of(Node_Id e, Name_Id name, bool check_parents);
Node_Id Earlier_Rep_Pragma_Of(Node_Id e, Name_Id name1, Name_Id name2, bool check_parents);
bool Has_Rep_Item_Named(Node_Id e, Name_Id name, bool check_parents);
bool Has_Either_Rep_Item(Node_Id e, Name_Id name1, Name_Id name2, bool check_parents);
bool Has_Rep_Pragma_Named(Node_Id e, Name_Id name, bool check_parents);
bool Has_Either_Rep_Pragma(Node_Id e, Name_Id name1, Name_Id name2, bool check_parents);
bool Has_External_Tag_Item(Node_Id t);

}  // namespace Sem_Aux
