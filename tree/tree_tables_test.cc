/*
 * Checks the generated node and entity tables against pinned totals, hand-written samples and each
 * other. Field descriptors give a field's kind and offset, field lists give the fields of a kind,
 * and slot counts must follow from the two. Sequence and Slot_Of turn table entries into lists and
 * slot numbers that the tests can compare. The kind sets are then held against the lists, so a
 * change in one table has to be matched in the others.
 */
#include "tree/tree_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tree/einfo_entities.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Sinfo::Nodes;
using namespace Einfo::Entities;
using Atree::Field_Descriptors;
using Atree::Tree_Field;

// Copies a field list into a vector. The source counts from 1 and includes Last, so a Last of 0
// gives an empty vector.
std::vector<Tree_Field> Sequence(const Atree::Field_Sequence& seq) {
  std::vector<Tree_Field> out;
  for (int32_t i = 1; i <= seq.Last; ++i) out.push_back(seq(i));
  return out;
}

// Offsets count in units of the field's own size, so they are turned into bits first and then into
// 32-bit slots. F_Chars, 32 bits at offset 6, is in slot 6; F_Component_Alignment, 2 bits at
// offset 486, starts at bit 972 and so lies in slot 30.
int32_t Slot_Of(Tree_Field f) {
  return Field_Descriptors[f].Offset * Atree::Field_Bits(Field_Descriptors[f].Kind) / 32;
}

class TreeTablesTest : public Tree_Testing::Tree_Test {};

// Pins the numeric values that other tables are indexed by; inserting a kind or field in the
// middle would shift them. Node fields end at 381 and entity fields begin with F_Ekind at 382, a
// border that the list tests below rely on.
TEST_F(TreeTablesTest, KindValuesAndImages) {
  EXPECT_EQ(N_EMPTY, 7);
  EXPECT_EQ(N_ERROR, 9);
  EXPECT_EQ(N_DEFINING_CHARACTER_LITERAL, 10);
  EXPECT_EQ(N_EXPANDED_NAME, 13);
  EXPECT_EQ(N_IDENTIFIER, 14);
  EXPECT_EQ(N_ATTRIBUTE_REFERENCE, 43);
  EXPECT_EQ(N_PRAGMA_ARGUMENT_ASSOCIATION, 8);
  EXPECT_EQ(N_SUBTYPE_INDICATION, 78);
  EXPECT_EQ(N_UNUSED_AT_END, 240);
  EXPECT_STREQ(Node_Kind_Image(N_IF_STATEMENT), "N_IF_STATEMENT");
  EXPECT_EQ(E_COMPONENT, 44);
  EXPECT_EQ(E_SUBPROGRAM_BODY, 76);
  EXPECT_STREQ(Entity_Kind_Image(E_ANONYMOUS_ACCESS_TYPE), "E_ANONYMOUS_ACCESS_TYPE");
  EXPECT_EQ(Atree::F_Was_Originally_Stub, 381);
  EXPECT_EQ(Atree::F_Ekind, 382);
  EXPECT_EQ(Atree::F_Basic_Convention, 383);
  EXPECT_EQ(Atree::F_Wrapped_Statements, 886);
  EXPECT_STREQ(Atree::Tree_Field_Image(Atree::F_Comes_From_Source), "F_COMES_FROM_SOURCE");
  EXPECT_STREQ(Atree::Tree_Field_Image(Atree::F_Sloc), "F_SLOC");
}

// Samples one descriptor for most field kinds, then counts all fields by kind and by type
// restriction, so that a row changed outside the samples still shows up in a total.
TEST_F(TreeTablesTest, DescriptorSamplesAndFieldCensus) {
  struct Row {
    Tree_Field field;
    Atree::Field_Kind kind;
    int32_t offset;
  };
  // The last offset is written out as a calculation: slot 30, bit 12, in units of 2 bits, which
  // gives (960 + 12) / 2 = 486.
  const Row rows[] = {
      {Atree::F_Nkind, Atree::Node_Kind_Type_Field, 0},
      {Atree::F_Sloc, Atree::Source_Ptr_Field, 3},
      {Atree::F_In_List, Atree::Flag_Field, 20},
      {Atree::F_Small_Paren_Count, Atree::Small_Paren_Count_Type_Field, 13},
      {Atree::F_Link, Atree::Union_Id_Field, 4},
      {Atree::F_Ekind, Atree::Entity_Kind_Type_Field, 1},
      {Atree::F_Chars, Atree::Name_Id_Field, 6},
      {Atree::F_Etype, Atree::Node_Id_Field, 5},
      {Atree::F_Basic_Convention, Atree::Convention_Id_Field, 32},
      {Atree::F_Component_Alignment, Atree::Component_Alignment_Kind_Field, (30 * 32 + 12) / 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Atree::Tree_Field_Image(r.field));
    EXPECT_EQ(Field_Descriptors[r.field].Kind, r.kind);
    EXPECT_EQ(Field_Descriptors[r.field].Offset, r.offset);
  }
  // Indexing a map creates a missing count as 0, so the loop needs no set-up and a kind that never
  // occurs would compare as 0.
  std::map<int, int> by_kind, by_type_only;
  for (int f = 0; f < Atree::Tree_Field_Count; ++f) {
    ++by_kind[Field_Descriptors[f].Kind];
    ++by_type_only[Field_Descriptors[f].Type_Only];
  }
  EXPECT_EQ(by_kind[Atree::Flag_Field], 489);
  EXPECT_EQ(by_kind[Atree::Node_Id_Field], 286);
  EXPECT_EQ(by_kind[Atree::List_Id_Field], 47);
  EXPECT_EQ(by_kind[Atree::Elist_Id_Field], 26);
  EXPECT_EQ(by_type_only[Atree::Base_Type_Only], 32);
  EXPECT_EQ(by_type_only[Atree::Impl_Base_Type_Only], 27);
  EXPECT_EQ(by_type_only[Atree::Root_Type_Only], 4);
  EXPECT_EQ(Field_Descriptors[Atree::F_Component_Size].Type_Only, Atree::Impl_Base_Type_Only);
  EXPECT_EQ(Field_Descriptors[Atree::F_Lit_Hash].Type_Only, Atree::Root_Type_Only);
}

// Counts how many node kinds have each size. The groups add up to 241, the kinds 0 to 240. No kind
// has fewer than 5 slots, because the common fields include F_Link in slot 4.
TEST_F(TreeTablesTest, KindSlotCountDistribution) {
  std::map<int, int> histogram;
  for (int k = 0; k < Node_Kind_Count; ++k) ++histogram[Kind_Slot_Counts[k]];
  EXPECT_EQ(histogram,
            (std::map<int, int>{{5, 40}, {6, 25}, {7, 31}, {8, 79}, {9, 40}, {10, 18}, {11, 8}}));
  const std::pair<Node_Kind_Type, int> samples[] = {{N_UNUSED_AT_START, 5},
                                                    {N_AT_CLAUSE, 6},
                                                    {N_COMPONENT_CLAUSE, 7},
                                                    {N_EMPTY, 7},
                                                    {N_ERROR, 7},
                                                    {N_EXPANDED_NAME, 8},
                                                    {N_IDENTIFIER, 7},
                                                    {N_SUBPROGRAM_BODY, 11},
                                                    {N_WITH_CLAUSE, 11},
                                                    {N_UNUSED_AT_END, 5},
                                                    {N_DEFINING_IDENTIFIER, 8}};
  for (auto [kind, count] : samples)
    EXPECT_EQ(Kind_Slot_Counts[kind], count) << Node_Kind_Image(kind);
}

// Checks the shape of all node field lists and then their totals. A list starts with the 11 common
// fields in order, rises strictly, so it has no duplicates, and stays below the entity fields.
TEST_F(TreeTablesTest, NodeFieldListsTotalsAndShape) {
  std::set<std::vector<Tree_Field>> distinct;
  std::map<int, int> by_length;
  int total = 0;
  for (int k = 0; k < Node_Kind_Count; ++k) {
    auto seq = Sequence(Node_Field_Lists[k]);
    SCOPED_TRACE(Node_Kind_Image(static_cast<Node_Kind_Type>(k)));
    total += static_cast<int>(seq.size());
    distinct.insert(seq);
    ++by_length[static_cast<int>(seq.size())];
    // This has to be a fatal check, since the next loop reads the first 11 elements without
    // looking at the size.
    ASSERT_GE(seq.size(), 11u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(seq[i], i);
    // Tracks the highest slot that any field of this kind uses. Slots count from 0, so the kind's
    // slot count must be one more: an identifier whose highest slot is 6 needs 7 slots.
    int highest = 0;
    for (size_t i = 0; i < seq.size(); ++i) {
      if (i > 0) {
        EXPECT_LT(seq[i - 1], seq[i]);
      }
      EXPECT_LT(seq[i], Atree::F_Ekind);
      // Base-type and root-type restrictions make sense for entities alone, so no node field may
      // carry one.
      EXPECT_EQ(Field_Descriptors[seq[i]].Type_Only, Atree::No_Type_Only);
      highest = std::max(highest, Slot_Of(seq[i]));
    }
    EXPECT_EQ(highest + 1, Kind_Slot_Counts[k]);
  }
  EXPECT_EQ(total, 4420);
  // Of the 241 lists, 195 differ; the others are shared by kinds with the same fields.
  EXPECT_EQ(distinct.size(), 195u);
  EXPECT_EQ(by_length, (std::map<int, int>{
                           {11, 11}, {12, 18}, {13, 31}, {14, 17}, {15, 26}, {16, 20}, {17, 17},
                           {18, 12}, {19, 4},  {20, 5},  {21, 7},  {22, 9},  {23, 7},  {24, 12},
                           {25, 5},  {26, 4},  {27, 4},  {28, 20}, {29, 4},  {30, 4},  {31, 4}}));
}

// Spells out whole rows for a few kinds, so that a missing, extra or reordered field is reported
// by name and not just as a changed total.
TEST_F(TreeTablesTest, SpelledOutNodeRows) {
  using namespace Atree;
  // Drops the 11 common fields and leaves those particular to the kind. N_EMPTY, for instance,
  // keeps just F_Chars.
  auto own = [](Node_Kind_Type k) {
    auto seq = Sequence(Node_Field_Lists[k]);
    return std::vector<Tree_Field>(seq.begin() + 11, seq.end());
  };
  EXPECT_EQ(own(N_EMPTY), (std::vector<Tree_Field>{F_Chars}));
  EXPECT_EQ(own(N_ERROR), (std::vector<Tree_Field>{F_Chars, F_Etype}));
  EXPECT_EQ(own(N_DEFINING_IDENTIFIER),
            (std::vector<Tree_Field>{F_Chars, F_Etype, F_Next_Entity, F_Scope}));
  EXPECT_EQ(own(N_PRAGMA_ARGUMENT_ASSOCIATION),
            (std::vector<Tree_Field>{F_Chars, F_Expression, F_Expression_Copy}));
  EXPECT_EQ(own(N_COMPILATION_UNIT_AUX),
            (std::vector<Tree_Field>{F_Actions, F_Config_Pragmas, F_Declarations,
                                     F_Default_Storage_Pool, F_Pragmas_After}));
  // The expected order is that of the Tree_Field values, which is not strictly alphabetical:
  // F_Atomic_Sync_Required comes before F_Assignment_Ok.
  EXPECT_EQ(own(N_IDENTIFIER),
            (std::vector<Tree_Field>{
                F_Atomic_Sync_Required, F_Assignment_Ok, F_Chars, F_Do_Range_Check,
                F_Entity_Or_Associated_Node, F_Etype, F_Has_Dynamic_Length_Check,
                F_Has_Private_View, F_Has_Secondary_Private_View, F_Is_Controlling_Actual,
                F_Is_Elaboration_Checks_Ok_Node, F_Is_Elaboration_Warnings_Ok_Node, F_Is_Overloaded,
                F_Is_KORAL_Mode_On_Node, F_Is_Static_Expression, F_Must_Not_Freeze,
                F_Original_Discriminant, F_Raises_Constraint_Error, F_Redundant_Use}));
  // Identical rows the tables name.
  EXPECT_EQ(Sequence(Node_Field_Lists[N_OP_ADD]), Sequence(Node_Field_Lists[N_OP_SUBTRACT]));
  EXPECT_EQ(Sequence(Node_Field_Lists[N_CODE_STATEMENT]),
            Sequence(Node_Field_Lists[N_MODULAR_TYPE_DEFINITION]));
  EXPECT_NE(Sequence(Node_Field_Lists[N_OP_ADD]), Sequence(Node_Field_Lists[N_OP_MULTIPLY]));
  // Walking N_OP_DIVIDE.
  auto divide = Sequence(Node_Field_Lists[N_OP_DIVIDE]);
  // Gives a field's position in the divide list, or the list's length when the field does not
  // occur there.
  auto at = [&](Tree_Field f) {
    return std::find(divide.begin(), divide.end(), f) - divide.begin();
  };
  EXPECT_LT(at(F_Do_Division_Check), at(F_Do_Overflow_Check));
  EXPECT_GT(at(F_Rounded_Result), at(F_Right_Opnd));
  // The field table holds against the count list where the two differ.
  EXPECT_EQ(Node_Field_Lists[N_IF_STATEMENT].Last, 18);
}

// Ties the kind sets to the field lists in both directions: a kind is in the set exactly when its
// list holds the field. Adding a kind to one side alone therefore fails here, with the field and
// the kind in the message.
TEST_F(TreeTablesTest, ClassesCarryTheirFields) {
  using namespace Atree;
  struct Claim {
    Node_Kind_Set set;
    Tree_Field field;
  };
  const Claim claims[] = {{Etype_Bearing_Kinds_Set, F_Etype},
                          {Defining_Name_Kinds_Set, F_Next_Entity},
                          {Defining_Name_Kinds_Set, F_Scope},
                          {Expression_Kinds_Set, F_Do_Range_Check},
                          {Expression_Kinds_Set, F_Is_Static_Expression},
                          {Relational_Operator_Kinds_Set, F_Compare_Type},
                          {Shift_And_Rotate_Kinds_Set, F_Shift_Count_Ok},
                          {Membership_Kinds_Set, F_No_Minimize_Eliminate},
                          {Call_Kinds_Set, F_Controlling_Argument},
                          {Raise_Predefined_Error_Kinds_Set, F_Reason},
                          {Stub_Kinds_Set, F_Corresponding_Spec_Of_Stub},
                          {Body_Kinds_Set, F_Was_Originally_Stub},
                          {Generic_Unit_Declaration_Kinds_Set, F_Generic_Formal_Declarations},
                          {Formal_Subprogram_Kinds_Set, F_Default_Name},
                          {ZOZA_Kinds_Set, F_ZOZA_Entity},
                          {Chars_Bearing_Kinds_Set, F_Chars},
                          {Bounds_Bearing_Kinds_Set, F_Low_Bound}};
  for (const Claim& c : claims) {
    for (int k = 0; k < Node_Kind_Count; ++k) {
      auto seq = Sequence(Node_Field_Lists[k]);
      bool has = std::find(seq.begin(), seq.end(), c.field) != seq.end();
      EXPECT_EQ(has, c.set.Contains(k))
          << Tree_Field_Image(c.field) << " " << Node_Kind_Image(static_cast<Node_Kind_Type>(k));
    }
  }
}

// Does for the entity lists what the node test does for node lists. They hold entity fields only,
// start with F_Ekind and F_Basic_Convention, and rise strictly.
TEST_F(TreeTablesTest, EntityFieldListsTotalsAndCounts) {
  // Indexed by the entity kind's value, so the order must follow the enumeration. E_COMPONENT, 44,
  // has 206 fields, and the last entry, 201, belongs to E_SUBPROGRAM_BODY, 76.
  const int counts[77] = {235, 273, 272, 266, 266, 268, 268, 266, 266, 269, 269, 264, 264,
                          273, 273, 273, 273, 273, 275, 274, 274, 273, 273, 275, 276, 276,
                          277, 276, 279, 280, 279, 277, 265, 264, 265, 264, 264, 263, 274,
                          270, 271, 266, 261, 264, 206, 207, 220, 232, 201, 212, 212, 214,
                          195, 194, 196, 191, 191, 202, 262, 230, 262, 206, 217, 214, 198,
                          191, 210, 209, 212, 194, 196, 194, 228, 204, 193, 195, 201};
  std::set<std::vector<Tree_Field>> distinct;
  // Gathers the fields that occur in at least one list. Its final size of 505 equals the range 382
  // to 886, so no entity field is left without a kind.
  std::set<Tree_Field> union_of_all;
  // Tallies, for each field, the number of kinds that have it. A tally of 77 means the field is on
  // all entity kinds, which holds for 190 fields.
  std::vector<int> every(Atree::Tree_Field_Count, 0);
  int total = 0;
  for (int e = 0; e < Entity_Kind_Count; ++e) {
    auto seq = Sequence(Entity_Field_Lists[e]);
    SCOPED_TRACE(Entity_Kind_Image(static_cast<Entity_Kind_Type>(e)));
    EXPECT_EQ(static_cast<int>(seq.size()), counts[e]);
    total += static_cast<int>(seq.size());
    distinct.insert(seq);
    ASSERT_GE(seq.size(), 2u);
    EXPECT_EQ(seq[0], Atree::F_Ekind);
    EXPECT_EQ(seq[1], Atree::F_Basic_Convention);
    for (size_t i = 0; i < seq.size(); ++i) {
      if (i > 0) {
        EXPECT_LT(seq[i - 1], seq[i]);
      }
      EXPECT_GE(seq[i], Atree::F_Ekind);
      union_of_all.insert(seq[i]);
      ++every[seq[i]];
    }
  }
  EXPECT_EQ(total, 18755);
  EXPECT_EQ(distinct.size(), 61u);
  EXPECT_EQ(union_of_all.size(), 505u);
  EXPECT_EQ(std::count(every.begin(), every.end(), 77), 190);
  // These two kinds differ in meaning but must have identical fields.
  EXPECT_EQ(Sequence(Entity_Field_Lists[E_PRIVATE_TYPE]),
            Sequence(Entity_Field_Lists[E_LIMITED_PRIVATE_TYPE]));
  // Full_View: every type kind and E_CONSTANT.
  for (int e = 0; e < Entity_Kind_Count; ++e) {
    auto seq = Sequence(Entity_Field_Lists[e]);
    bool has = std::find(seq.begin(), seq.end(), Atree::F_Full_View) != seq.end();
    EXPECT_EQ(has, Type_Kinds_Set.Contains(e) || e == E_CONSTANT) << e;
  }
}

// Samples the slot counts of entity kinds and bounds them all between 19 and 64, then checks which
// kinds count as base types.
TEST_F(TreeTablesTest, EkindSlotCountsAndBaseTypes) {
  EXPECT_EQ(Ekind_Slot_Counts[E_VOID], 58);
  EXPECT_EQ(Ekind_Slot_Counts[E_ENUMERATION_TYPE], 49);
  EXPECT_EQ(Ekind_Slot_Counts[E_ENUMERATION_SUBTYPE], 48);
  EXPECT_EQ(Ekind_Slot_Counts[E_SIGNED_INTEGER_TYPE], 46);
  for (int e = 0; e < Entity_Kind_Count; ++e) {
    EXPECT_GE(Ekind_Slot_Counts[e], 19);
    EXPECT_LE(Ekind_Slot_Counts[e], 64);
  }
  int subtypes = 0;
  // Counts the kinds that are not base types. Kinds that are no types at all, such as E_VOID and
  // E_PACKAGE, answer true, so the 17 are subtype kinds like E_RECORD_SUBTYPE.
  for (int e = 0; e < Entity_Kind_Count; ++e)
    subtypes += !Kind_Is_Base_Type(static_cast<Entity_Kind_Type>(e));
  EXPECT_EQ(subtypes, 17);
  EXPECT_FALSE(Kind_Is_Base_Type(E_RECORD_SUBTYPE));
  EXPECT_TRUE(Kind_Is_Base_Type(E_VOID));
  EXPECT_TRUE(Kind_Is_Base_Type(E_PACKAGE));
}

// A row lists the slots that hold a kind's syntactic children and ends with -1. The test checks
// that the slots lie inside the node and that the end mark is present.
TEST_F(TreeTablesTest, SyntacticChildSlots) {
  int with_children = 0;
  for (int k = 0; k < Node_Kind_Count; ++k) {
    // A row that opens with -1 has no children and is left out of the count.
    with_children += Syntactic_Child_Slots[k][0] != -1;
    int i = 0;
    // The bound comes first in the condition, so a row without an end mark stops the loop at 7
    // instead of reading on, and the check after the loop then fails. A row thus holds at most 6
    // children.
    while (i < 7 && Syntactic_Child_Slots[k][i] != -1) {
      EXPECT_GE(Syntactic_Child_Slots[k][i], 1);
      EXPECT_LT(Syntactic_Child_Slots[k][i], Kind_Slot_Counts[k]);
      ++i;
    }
    EXPECT_LE(i, 6);
  }
  EXPECT_EQ(with_children, 201);
  // Right_Opnd before Left_Opnd.
  EXPECT_EQ(Syntactic_Child_Slots[N_OP_AND][0], Slot_Of(Atree::F_Right_Opnd));
  EXPECT_EQ(Syntactic_Child_Slots[N_OP_AND][1], Slot_Of(Atree::F_Left_Opnd));
  EXPECT_EQ(Syntactic_Child_Slots[N_OP_AND][0], 2);
  EXPECT_EQ(Syntactic_Child_Slots[N_OP_AND][1], 7);
  EXPECT_EQ(Syntactic_Child_Slots[N_OP_AND][2], -1);
}

// Checks how the node kind sets relate: operators are the binary and the unary ones together, and
// the sets with an added kind, such as others choices, differ from their base set by just that
// kind.
TEST_F(TreeTablesTest, NodeClassAndSetMembership) {
  auto count = [](const Node_Kind_Set& s) {
    int n = 0;
    // Runs over all 256 bits of the set and not just the 241 kinds, so a stray bit above the last
    // kind would change the count.
    for (int k = 0; k < 256; ++k) n += s.Contains(k);
    return n;
  };
  EXPECT_EQ(count(Etype_Bearing_Kinds_Set), 70);
  EXPECT_EQ(count(Declaring_Kinds_Set), 60);
  for (int k = 0; k < Node_Kind_Count; ++k) {
    EXPECT_EQ(Operator_Kinds_Set.Contains(k),
              Binary_Operator_Kinds_Set.Contains(k) || Unary_Operator_Kinds_Set.Contains(k));
    EXPECT_EQ(Choice_Value_Or_Others_Kinds_Set.Contains(k),
              Choice_Value_Kinds_Set.Contains(k) || k == N_OTHERS_CHOICE);
    EXPECT_EQ(Etype_Bearing_Kinds_Set.Contains(k),
              k == N_ERROR || Defining_Name_Kinds_Set.Contains(k) ||
                  Expression_Kinds_Set.Contains(k) || k == N_SUBTYPE_INDICATION);
  }
  // Concatenation is a binary operator but belongs to none of the four narrower operator classes
  // tested next.
  EXPECT_TRUE(Binary_Operator_Kinds_Set.Contains(N_OP_CONCAT));
  for (const Node_Kind_Set& s :
       {Multiplicative_Operator_Kinds_Set, Boolean_Valued_Operator_Kinds_Set,
        Relational_Operator_Kinds_Set, Shift_And_Rotate_Kinds_Set})
    EXPECT_FALSE(s.Contains(N_OP_CONCAT));
  EXPECT_TRUE(Kind_In_Declaring_Kinds(N_IDENTIFIER));
  EXPECT_FALSE(Kind_In_Declaring_Kinds(N_EXPANDED_NAME));
  EXPECT_TRUE(Kind_In_Alternative_With_Choices_Kinds(N_VARIANT));
}

// The same for entity kinds: two sets must equal a base set plus one kind, and the samples below
// sit where neighbouring classes part.
TEST_F(TreeTablesTest, EntityClassAndSetMembership) {
  for (int e = 0; e < Entity_Kind_Count; ++e) {
    EXPECT_EQ(Void_Or_Type_Kinds_Set.Contains(e), Type_Kinds_Set.Contains(e) || e == E_VOID);
    EXPECT_EQ(Object_Or_Exception_Kinds_Set.Contains(e),
              Object_Kinds_Set.Contains(e) || e == E_EXCEPTION);
  }
  EXPECT_TRUE(Overloadable_Kinds_Set.Contains(E_ABSTRACT_STATE));
  // An entry can be overloaded but an entry family cannot, although the names are close.
  EXPECT_TRUE(Kind_In_Entry_Kinds(E_ENTRY) && Overloadable_Kinds_Set.Contains(E_ENTRY));
  EXPECT_FALSE(Overloadable_Kinds_Set.Contains(E_ENTRY_FAMILY));
  EXPECT_TRUE(Kind_In_Variable_Or_Out_Parameter_Kinds(E_IN_OUT_PARAMETER));
  EXPECT_FALSE(Kind_In_Variable_Or_Out_Parameter_Kinds(E_IN_PARAMETER));
  // A subprogram body entity counts as a subprogram here, while an entry does not.
  EXPECT_TRUE(Kind_In_Subprogram_Or_Subprogram_Type_Kinds(E_SUBPROGRAM_BODY));
  EXPECT_FALSE(Kind_In_Subprogram_Or_Subprogram_Type_Kinds(E_ENTRY));
  // An anonymous access-to-subprogram type is in two classes at once, the anonymous access types
  // and the access-to-subprogram types.
  EXPECT_TRUE(Kind_In_Anonymous_Access_Type_Kinds(E_ANONYMOUS_ACCESS_SUBPROGRAM_TYPE));
  EXPECT_TRUE(Access_Subprogram_Type_Kinds_Set.Contains(E_ANONYMOUS_ACCESS_SUBPROGRAM_TYPE));
}

}  // namespace
