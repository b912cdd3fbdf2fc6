// Unit names: a name-table entry whose text is the unit's expanded name in
// lower case (parents joined by '.') followed by "%s" for a spec or "%b" for
// a body.  Suffix tests and conversions, parent and child names, the sort
// order of units, the language-defined and implementation-unit tests, and
// the display form written in messages.
// The unit name that a syntax-tree node denotes is read from the tree
// store, which the tools never hand a node.
#pragma once

#include <string_view>

#include "core/casing.h"
#include "core/namet.h"
#include "core/types.h"

namespace Uname {

using Types::Name_Id;
using Types::Unit_Name_Id;

// No state of its own beyond the casing source below; installs the display
// form and the order of unit names as the units table's name services.
void Initialize();

// Suffix tests: true when the text is longer than 2 characters and ends in
// "%b" (or "%s").
bool Is_Body_Unit_Name(Unit_Name_Id name);
bool Is_Spec_Unit_Name(Unit_Name_Id name);

// Conversions; the name must end in the other suffix (internal check).
Unit_Name_Id Body_Unit_Name_Of(Unit_Name_Id spec_name);
Unit_Name_Id Spec_Unit_Name_Of(Unit_Name_Id body_name);
// The name without suffix followed by "%s".
Unit_Name_Id Spec_Unit_Name_For(Name_Id name);

// The text before the last '.' followed by "%b"; the name must hold a '.'
// after its first character (internal check).
Unit_Name_Id Parent_Body_Unit_Name(Unit_Name_Id child);
// The text before the last '.' followed by "%s"; No_Name without a parent.
Unit_Name_Id Parent_Spec_Unit_Name(Unit_Name_Id name);
bool Is_Child_Unit_Name(Unit_Name_Id name);
// The new parent without its suffix, then the old name from its last '.'
// (suffix included); the old name must hold a '.' (internal check).
Unit_Name_Id New_Child_Unit_Name(Unit_Name_Id old_child, Unit_Name_Id new_parent);

// Shared_Name_Buffer := the text without its suffix, each '.' written as
// "__".  No name is entered.
void Load_External_Unit_Name(Unit_Name_Id name);

// The order of units: character by character (unsigned) up to the '%', a
// parent before its children, and for one name the spec before the body.
bool Unit_Name_Precedes(Unit_Name_Id left, Unit_Name_Id right);
bool Unit_Name_Follows(Unit_Name_Id left, Unit_Name_Id right);
bool Unit_Name_Precedes_Or_Equal(Unit_Name_Id left, Unit_Name_Id right);
bool Unit_Name_Follows_Or_Equal(Unit_Name_Id left, Unit_Name_Id right);

bool Has_Name_Prefix(std::string_view text, std::string_view prefix);

// On texts without suffix: the units of the language ("ada", "interfaces",
// "system" and their children; with Renamings also the old top-level
// names), and those units or the tool set's own ("vorn" and its children).
bool Is_Language_Defined_Unit_Name(std::string_view text, bool renamings = true);
bool Is_Implementation_Unit_Name(std::string_view text, bool renamings = true);

// The display form: the name in source form (decoded when Decode is set,
// else the stored text), without its suffix, in the identifier casing of
// the main unit's source (mixed case when that is unknown), then " (spec)"
// or " (body)" when With_Kind is set; every '-' is shown as '.'.  The
// builder is emptied first.
void Append_Unit_Display_Name(Namet::Name_Builder& buffer, Unit_Name_Id name, bool with_kind,
                              bool decode = true);
// Writes the display form with its kind through Output; afterwards the
// length of Shared_Name_Buffer is the number of characters written.
void Write_Unit_Name(Unit_Name_Id name);
// Write_Unit_Name for a valid name id, else the name's debug image.
void Write_Unit_Name_Debug(Name_Id id);

// Where the display form takes its casing from: by default the identifier
// casing of the main unit's source, read from the units table of the tree
// store (Unknown, so mixed case, when the main unit has no source); a test
// may install a source of its own, and Initialize removes it.
using Main_Unit_Casing_Source = Letter_Case::Letter_Casing (*)();
void Set_Main_Unit_Casing_Source(Main_Unit_Casing_Source source);

// The unit name of the compilation unit that a tree node denotes: a
// defining identifier by its declaration, an expanded name by the
// declaration of its entity, a subprogram or package specification by its
// parent; then the expanded name, '%' and 's' for a declaration, renaming,
// instantiation, pragma or with clause, 'b' for a body, stub, subunit,
// identifier or selected component.  Another kind raises Program_Error.
Unit_Name_Id Unit_Name_Of_Node(Types::Node_Id node);
// Appends the expanded name (parents joined by '.') of the unit that NODE
// names; the error node appends nothing, a kind without a unit name raises
// Program_Error.
void Append_Node_Unit_Name(Namet::Name_Builder& buffer, Types::Node_Id node);

}  // namespace Uname
