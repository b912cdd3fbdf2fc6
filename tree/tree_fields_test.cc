// The X-macro lines of the fields, as the typed accessors will expand them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Atree;

// Names used in the check column of the entity lines, so they must be declared before
// tree_fields.def is included. Entity_Check fields belong to every entity kind, Kind_Check fields
// to the kinds of their set, and No_Check lines have a Get of 0.
enum Check_Kind { No_Check, Entity_Check, Kind_Check };

// One node field line as data. The members must stay in the order of the TREE_NODE_FIELD
// arguments, since each line becomes a brace initializer. A Get of 0 marks a field whose getter
// has no kind check.
struct Node_Line {
  const char* Name;
  Field_Kind Kind;
  int32_t Offset;
  bool Child;
  int32_t Get, Set;
  Sinfo::Nodes::Node_Kind_Set Kinds;
};
// One entity field line as data, again in the order of the macro's arguments. Base_Line is nonzero
// exactly when Type_Only names a restriction.
struct Entity_Line {
  const char* Name;
  Field_Kind Kind;
  int32_t Offset;
  Type_Only_Kind Type_Only;
  int32_t Base_Line, Get, Set;
  Check_Kind Check;
  Einfo::Entities::Entity_Kind_Set Kinds;
  bool Added;
};

// File order is kept, so the position of a line in this vector is also its Tree_Field value.
const std::vector<Node_Line> Node_Lines = {
#define TREE_NODE_FIELD(name, kind, offset, child, get, set, kinds) \
  {#name, kind, offset, child, get, set, kinds},
#include "tree/tree_fields.def"
};
const std::vector<Entity_Line> Entity_Lines = {
#define TREE_ENTITY_FIELD(name, kind, offset, type_only, base_line, get, set, check, kinds, added) \
  {#name, kind, offset, type_only, base_line, get, set, check, kinds, added},
#include "tree/tree_fields.def"
};

class TreeFieldsTest : public Tree_Testing::Tree_Test {};

// Compares the 382 node lines, fields 0 to 381, with the descriptor table and the field lists of
// the kinds, then pins totals so that a changed line is noticed even when the tables agree.
TEST_F(TreeFieldsTest, NodeLinesAgreeWithDescriptorsAndLists) {
  ASSERT_EQ(Node_Lines.size(), 382u);
  int checked = 0, node_children = 0, list_children = 0, node_refs = 0, list_refs = 0;
  for (size_t f = 0; f < Node_Lines.size(); ++f) {
    const Node_Line& l = Node_Lines[f];
    SCOPED_TRACE(l.Name);
    EXPECT_EQ(l.Kind, Field_Descriptors[f].Kind);
    EXPECT_EQ(l.Offset, Field_Descriptors[f].Offset);
    if (l.Get != 0) {
      ++checked;
      // A checked field admits exactly the kinds whose list holds it.
      for (int k = 0; k < Sinfo::Nodes::Node_Kind_Count; ++k) {
        EXPECT_EQ(l.Kinds.Contains(k),
                  Node_Kind_Has_Field(static_cast<Node_Kind_Type>(k), static_cast<Tree_Field>(f)));
      }
    }
    // The first 11 fields are common to all node kinds and are left out of this census. The four
    // sums separate syntactic children from plain references, for nodes and for lists.
    if (f >= 11) {
      node_children += l.Child && l.Kind == Node_Id_Field;
      list_children += l.Child && l.Kind == List_Id_Field;
      node_refs += !l.Child && l.Kind == Node_Id_Field;
      list_refs += !l.Child && l.Kind == List_Id_Field;
    }
  }
  EXPECT_EQ(checked, 149);
  EXPECT_EQ(node_children, 74);
  EXPECT_EQ(list_children, 40);
  EXPECT_EQ(node_refs, 64);
  EXPECT_EQ(list_refs, 5);
  // Spot checks on single lines: a checked list child, a checked name that even N_EMPTY has, and
  // Abortable_Part, whose Get of 0 means unchecked.
  const Node_Line& actions = Node_Lines[F_Actions];
  EXPECT_EQ(actions.Get, 3224);
  EXPECT_EQ(actions.Set, 3232);
  EXPECT_TRUE(actions.Child);
  EXPECT_TRUE(actions.Kinds.Contains(Sinfo::Nodes::N_AND_THEN));
  EXPECT_FALSE(actions.Kinds.Contains(Sinfo::Nodes::N_IF_STATEMENT));
  EXPECT_EQ(Node_Lines[F_Chars].Get, 3490);
  EXPECT_TRUE(Node_Lines[F_Chars].Kinds.Contains(Sinfo::Nodes::N_EMPTY));
  EXPECT_EQ(Node_Lines[F_Abortable_Part].Get, 0);
}

// The same comparison for entity fields. Their 504 lines run from F_Basic_Convention, 383, to 886;
// F_Ekind, 382, has no line of its own.
TEST_F(TreeFieldsTest, EntityLinesAgreeWithDescriptorsAndLists) {
  ASSERT_EQ(Entity_Lines.size(), 504u);
  int entity = 0, kind = 0, none = 0, added = 0, flag_entity = 0, flag_kind = 0, flag_none = 0;
  for (size_t i = 0; i < Entity_Lines.size(); ++i) {
    const Entity_Line& l = Entity_Lines[i];
    Tree_Field f = static_cast<Tree_Field>(F_Basic_Convention + i);
    SCOPED_TRACE(l.Name);
    EXPECT_EQ(
        Tree_Field_Image(f), "F_" + [&] {
          // The field image is the upper-case form of the accessor name, so the name is folded
          // before the comparison, for example Ekind to EKIND.
          std::string s = l.Name;
          for (char& c : s) c = static_cast<char>(toupper(c));
          return s;
        }());
    EXPECT_EQ(l.Kind, Field_Descriptors[f].Kind);
    EXPECT_EQ(l.Offset, Field_Descriptors[f].Offset);
    EXPECT_EQ(l.Type_Only, Field_Descriptors[f].Type_Only);
    EXPECT_EQ(l.Type_Only != No_Type_Only, l.Base_Line != 0);
    added += l.Added;
    if (l.Kind == Flag_Field) {
      flag_entity += l.Check == Entity_Check;
      flag_kind += l.Check == Kind_Check;
      flag_none += l.Check == No_Check;
    }
    switch (l.Check) {
      case Entity_Check:
        ++entity;
        for (int k = 0; k < Einfo::Entities::Entity_Kind_Count; ++k)
          EXPECT_TRUE(Entity_Kind_Has_Field(static_cast<Entity_Kind_Type>(k), f));
        break;
      case Kind_Check:
        ++kind;
        for (int k = 0; k < Einfo::Entities::Entity_Kind_Count; ++k)
          EXPECT_EQ(l.Kinds.Contains(k),
                    Entity_Kind_Has_Field(static_cast<Entity_Kind_Type>(k), f));
        break;
      case No_Check:
        ++none;
        EXPECT_EQ(l.Get, 0);
        break;
    }
  }
  // The three classes cover all lines: 189 + 134 + 181 = 504. The 189 fields here and F_Ekind
  // together make the 190 that the table tests find on all entity kinds.
  EXPECT_EQ(entity, 189);
  EXPECT_EQ(kind, 134);
  EXPECT_EQ(none, 172 + 9);
  EXPECT_EQ(flag_entity, 183);
  EXPECT_EQ(flag_kind, 41);
  EXPECT_EQ(flag_none, 86);
  EXPECT_EQ(added, 17);
  const Entity_Line& states = Entity_Lines[F_Abstract_States - F_Basic_Convention];
  EXPECT_EQ(states.Get, 1606);
  EXPECT_EQ(states.Set, 1609);
  const Entity_Line& disp = Entity_Lines[F_Access_Disp_Table - F_Basic_Convention];
  EXPECT_EQ(disp.Type_Only, Impl_Base_Type_Only);
  EXPECT_EQ(disp.Base_Line, 186);
  EXPECT_EQ(Entity_Lines[F_Component_Type - F_Basic_Convention].Base_Line, 1335);
  EXPECT_EQ(Entity_Lines[0].Get, 1601);
}

}  // namespace
