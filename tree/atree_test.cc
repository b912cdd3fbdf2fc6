/*
 * Exercises the node store from creation through raw bits, checked fields, parents, locks and
 * hooks to the printed statistics. Most tests call Atree_Initialize first, which makes nodes 0 and
 * 1, so their own nodes start at id 2; a few deliberately look at the state before it. A failing
 * call is turned into text by Failure_Of, which answers "no failure" when nothing was raised, and
 * printed output is collected and read through Output_Text. Entity kinds are mostly stamped
 * directly into byte 1 of the header. Ghost mode, debug flag and consistency checks are global, so
 * the tests that switch them on switch them off again.
 */
#include "tree/atree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug.h"
#include "source/erroutc.h"
#include "tree/einfo_entities.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Atree;
using namespace Sinfo::Nodes;
using namespace Einfo::Entities;
using Tree_Testing::Failure_Of;

// Reads a field by its position alone, with no check that the kind has it and no detour to the
// base type. The offset counts in units of the field's own size: 2-bit offset 13 means bits 26 and
// 27.
uint32_t Raw_Read(Node_Id n, Tree_Field f) {
  const Tree_Field_Layout& l = Field_Descriptors[f];
  switch (Field_Bits(l.Kind)) {
    case 1:
      return Read_1_Bit_Field(n, l.Offset);
    case 2:
      return Read_2_Bit_Field(n, l.Offset);
    case 8:
      return Read_8_Bit_Field(n, l.Offset);
    default:
      return Node_Slot_Value(n, l.Offset);
  }
}

uint32_t Ones(Tree_Field f) {
  int bits = Field_Bits(Field_Descriptors[f].Kind);
  // The full width is a case of its own because shifting a 32-bit value by 32 is undefined. For 2
  // bits the formula gives (1 << 2) - 1 = 3.
  return bits == 32 ? 0xFFFF'FFFFu : (1u << bits) - 1;
}

// Adds no set-up, unlike the fixture for the copies, so that a test can look at the store before
// any node exists.
class AtreeTest : public Tree_Testing::Tree_Test {};

TEST_F(AtreeTest, StartUpAloneHasNoNodeButPresenceSets) {
  // The highest id is -1 while there is no node, as ids start at 0. The presence sets are built
  // already, so questions about kinds and fields do not depend on Atree_Initialize.
  EXPECT_EQ(Highest_Node_Id(), -1);
  EXPECT_EQ(Slots.Last_Index(), 0);
  EXPECT_TRUE(Field_Presence_Built());
  EXPECT_TRUE(Node_Kind_Has_Field(N_EMPTY, F_Chars));
  EXPECT_FALSE(Node_Kind_Has_Field(N_EMPTY, F_Etype));
  EXPECT_TRUE(Entity_Kind_Has_Field(E_VOID, F_Ekind));
  EXPECT_TRUE(Entity_Kind_Has_Field(E_VOID, F_Basic_Convention));
  // Reads of node 0 before it exists see zero.
  EXPECT_EQ(Nkind(Empty), N_UNUSED_AT_START);
  EXPECT_EQ(Sloc_Of(Empty), 0);
  EXPECT_EQ(Original_Of(Empty), Empty);
  EXPECT_FALSE(In_List_Of(Empty));
}

TEST_F(AtreeTest, InitializeMakesEmptyAndErrorNode) {
  Atree_Initialize();
  EXPECT_EQ(Highest_Node_Id(), 1);
  EXPECT_EQ(Nkind(Empty), N_EMPTY);
  EXPECT_EQ(static_cast<Types::Name_Id>(Read_Tree_Field(Empty, F_Chars)), Types::No_Name);
  EXPECT_EQ(Nkind(Error_Node), N_ERROR);
  EXPECT_EQ(static_cast<Types::Name_Id>(Read_Tree_Field(Error_Node, F_Chars)), Types::Error_Name);
  EXPECT_EQ(Read_Tree_Field(Error_Node, F_Error_Posted), 1u);
  EXPECT_EQ(Sloc_Of(Error_Node), -1);
}

TEST_F(AtreeTest, CreateNodeOfIdentifier) {
  Atree_Initialize();
  int32_t slots_before = Slots.Last_Index();
  Node_Id n = Create_Node(N_IDENTIFIER, 100);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Nkind(n), 14);
  EXPECT_EQ(Sloc_Of(n), 100);
  EXPECT_EQ(Link_Of(n), 0);
  // The kind fills the low byte of the first header word, so a new identifier without flags reads
  // as plain 14.
  EXPECT_EQ(Header_Word(n, 0), 14u);  // every flag False
  EXPECT_EQ(Original_Of(n), n);
  EXPECT_FALSE(Is_Rewritten(n));
  EXPECT_EQ(Node_Slot_Count(n), 7);
  EXPECT_EQ(Node_Slot_Value(n, 5), 0u);
  EXPECT_EQ(Node_Slot_Value(n, 6), 0u);
  // Of the seven slots three are in the header, which leaves four to be added to the slot table.
  // The first field slot is therefore the one right after the old end.
  EXPECT_EQ(Slots.Last_Index(), slots_before + 4);
  EXPECT_EQ(First_Field_Slot_Index(n), slots_before + 1);
  EXPECT_EQ(Last_Slot_Index(n), slots_before + 4);
  // The list links are kept in a table indexed by node id and have to grow with every node, or the
  // new node could not be put into a list.
  EXPECT_EQ(Nlists::Next_Node.Last_Index(), n);
}

TEST_F(AtreeTest, CreateEntityTakes61Slots) {
  Atree_Initialize();
  int32_t slots_before = Slots.Last_Index();
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 7);
  // An entity gets its full size at once, 64 slots less three in the header, although it is still
  // E_VOID.
  EXPECT_EQ(Slots.Last_Index(), slots_before + 61);
  EXPECT_EQ(Node_Slot_Count(e), 64);
  EXPECT_EQ(Ekind(e), E_VOID);
  EXPECT_TRUE(Is_E_VOID(e));
  EXPECT_TRUE(Is_Entity_Node(e));
}

TEST_F(AtreeTest, CreationChecksTheKind) {
  Atree_Initialize();
  // The two creators divide the kinds between them: defining kinds only through Create_Entity, the
  // others only through Create_Node.
  EXPECT_NE(Failure_Of([] { Create_Node(N_DEFINING_IDENTIFIER, 0); }), "no failure");
  EXPECT_NE(Failure_Of([] { Create_Entity(N_IDENTIFIER, 0); }), "no failure");
}

TEST_F(AtreeTest, DefaultComesFromSourceAndLastSourceNode) {
  Atree_Initialize();
  Set_Default_Comes_From_Source(true);
  Node_Id a = Create_Node(N_NULL_STATEMENT, 10);
  Create_Node(N_NULL_STATEMENT, -1);
  EXPECT_TRUE(Comes_From_Source_Of(a));
  // The node created later has location -1 and does not count as a source node, so the answer is
  // still the one at location 10.
  EXPECT_EQ(Last_Source_Node_Created(), a);
}

TEST_F(AtreeTest, SizePrimitivesTouchTheirBitsOnly) {
  Atree_Initialize();
  Node_Id n = Create_Node(N_IDENTIFIER, 0);
  // Each write is compared with the whole header word, so a change to the kind or to a
  // neighbouring bit would show. The 1-bit offset 20 is bit 20, which is also the In_List flag.
  Write_1_Bit_Field(n, 20, 1);
  EXPECT_EQ(Header_Word(n, 0), 14u | (1u << 20));
  EXPECT_TRUE(In_List_Of(n));
  Write_1_Bit_Field(n, 20, 0);
  // Two-bit offset 13 starts at bit 26, hence the shift in the expected word. The field is reset
  // before the next size is tried.
  Write_2_Bit_Field(n, 13, 3);
  EXPECT_EQ(Header_Word(n, 0), 14u | (3u << 26));
  Write_2_Bit_Field(n, 13, 0);
  Write_8_Bit_Field(n, 1, 0xAB);
  EXPECT_EQ(Header_Word(n, 0), 14u | (0xABu << 8));
  EXPECT_EQ(Read_8_Bit_Field(n, 1), 0xABu);
  // Four-bit offset 7 is the top of the word, bits 28 to 31. The 0xAB from the step before is
  // still there, so the last comparison covers two fields at once.
  Write_4_Bit_Field(n, 7, 0xF);
  EXPECT_EQ(Read_4_Bit_Field(n, 7), 0xFu);
  EXPECT_EQ(Header_Word(n, 0), 14u | (0xABu << 8) | (0xFu << 28));
}

TEST_F(AtreeTest, SlotAccessOutsideTheTableFails) {
  Atree_Initialize();
  Node_Id n = Create_Node(N_IDENTIFIER, 0);
  // With this base the slot index lies far outside the table, which reads as well as writes must
  // detect.
  Node_Offsets[n].Slots_Base = 2'147'483'647;  // a node whose slots are gone
  EXPECT_EQ(Failure_Of([&] {
              Node_Slot_Value(n, 3);
            }).rfind("SYSTEM.ASSERTIONS.ASSERT_FAILURE: atree:", 0),
            0u);
  EXPECT_NE(Failure_Of([&] { Set_Node_Slot_Value(n, 6, 1); }), "no failure");
  // Writing to a node that does not exist fails; reading it gives zero.
  EXPECT_NE(Failure_Of([] { Set_Node_Slot_Value(1000, 0, 1); }), "no failure");
  EXPECT_EQ(Node_Slot_Value(1000, 5), 0u);
}

TEST_F(AtreeTest, FieldAccessFollowsThePresenceSets) {
  Atree_Initialize();
  Node_Id n = Create_Node(N_IF_STATEMENT, 0);
  EXPECT_TRUE(Kind_Has_Field(n, F_Condition));
  EXPECT_FALSE(Kind_Has_Field(n, F_Actions));
  EXPECT_FALSE(Kind_Has_Field(n, F_Esize));
  // A field that the kind lacks may not even be read: its position can belong to another field of
  // this kind, and the value would be misleading.
  EXPECT_NE(Failure_Of([&] { Read_Tree_Field(n, F_Actions); }), "no failure");
  EXPECT_NE(Failure_Of([&] { Write_Tree_Field(n, F_Actions, 1); }), "no failure");
  Write_Tree_Field(n, F_Condition, 77);
  EXPECT_EQ(Read_Tree_Field(n, F_Condition), 77u);
  EXPECT_FALSE(Field_Is_Zero(n, F_Condition));
  Reset_Field_To_Zero(n, F_Condition);
  EXPECT_TRUE(Field_Is_Zero(n, F_Condition));
}

// Writing all ones to one field of a kind leaves every other field of the
// kind at zero, for every node kind and every field of it.
TEST_F(AtreeTest, EveryNodeFieldIsApart) {
  Atree_Initialize();
  for (int k = 0; k < Node_Kind_Count; ++k) {
    auto kind = static_cast<Node_Kind_Type>(k);
    if (Is_Defining_Kind(kind)) continue;
    Node_Id n = Create_Node(kind, 0);
    Set_Node_Slot_Value(n, 3, 0);
    const Field_Sequence& seq = Node_Field_Lists[k];
    // Starts at entry 2, so entries below it are not overwritten with ones. The kind is verified
    // separately through Nkind after every write.
    for (int32_t i = 2; i <= seq.Last; ++i) {
      Tree_Field f = seq(i);
      // All 32 bits are passed whatever the width of the field, so the write also has to cut the
      // value down: a 1-bit field must read back as 1.
      Write_Tree_Field(n, f, 0xFFFF'FFFFu);
      ASSERT_EQ(Read_Tree_Field(n, f), Ones(f))
          << Node_Kind_Image(kind) << " " << Tree_Field_Image(f);
      for (int32_t j = 2; j <= seq.Last; ++j) {
        if (j != i) {
          ASSERT_EQ(Read_Tree_Field(n, seq(j)), 0u)
              << Node_Kind_Image(kind) << " " << Tree_Field_Image(f) << " "
              << Tree_Field_Image(seq(j));
        }
      }
      ASSERT_EQ(Nkind(n), kind);
      // Back to zero, because the next round expects every other field to be empty.
      Write_Tree_Field(n, f, 0);
    }
  }
}

TEST_F(AtreeTest, EveryEntityFieldIsApart) {
  Atree_Initialize();
  // One entity serves for all kinds, since an entity always has room for the largest. Only its
  // kind byte changes from round to round.
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  Set_Node_Slot_Value(e, 3, 0);
  const Field_Sequence& node_fields = Node_Field_Lists[N_DEFINING_IDENTIFIER];
  for (int k = 0; k < Entity_Kind_Count; ++k) {
    Write_8_Bit_Field(e, 1, static_cast<uint32_t>(k));
    const Field_Sequence& seq = Entity_Field_Lists[k];
    // An entity has the fields of its node kind as well as those of its entity kind in the same
    // slots, so both sets are tested against each other.
    std::vector<Tree_Field> all;
    for (int32_t i = 2; i <= node_fields.Last; ++i) all.push_back(node_fields(i));
    for (int32_t i = 2; i <= seq.Last; ++i) all.push_back(seq(i));
    for (Tree_Field f : all) {
      // Writing ones here would change the very kind that the round is about.
      if (f == F_Ekind) continue;
      const Tree_Field_Layout& l = Field_Descriptors[f];
      // Uses the raw writers and Raw_Read, because a checked read of a base-type field would
      // answer from another entity and hide what is stored here.
      switch (Field_Bits(l.Kind)) {
        case 1:
          Write_1_Bit_Field(e, l.Offset, 1);
          break;
        case 2:
          Write_2_Bit_Field(e, l.Offset, 3);
          break;
        case 8:
          Write_8_Bit_Field(e, l.Offset, 0xFF);
          break;
        default:
          Set_Node_Slot_Value(e, l.Offset, 0xFFFF'FFFFu);
          break;
      }
      ASSERT_EQ(Raw_Read(e, f), Ones(f));
      for (Tree_Field g : all) {
        if (g != f && g != F_Ekind) {
          ASSERT_EQ(Raw_Read(e, g), 0u) << Entity_Kind_Image(static_cast<Entity_Kind_Type>(k))
                                        << " " << Tree_Field_Image(f) << " " << Tree_Field_Image(g);
        }
      }
      ASSERT_EQ(Ekind(e), k);
      ASSERT_EQ(Nkind(e), N_DEFINING_IDENTIFIER);
      switch (Field_Bits(l.Kind)) {
        case 1:
          Write_1_Bit_Field(e, l.Offset, 0);
          break;
        case 2:
          Write_2_Bit_Field(e, l.Offset, 0);
          break;
        case 8:
          Write_8_Bit_Field(e, l.Offset, 0);
          break;
        default:
          Set_Node_Slot_Value(e, l.Offset, 0);
          break;
      }
    }
  }
}

TEST_F(AtreeTest, TypeOnlyFieldReadsTheBaseType) {
  Atree_Initialize();
  Node_Id base = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  Write_8_Bit_Field(base, 1, E_RECORD_TYPE);
  Node_Id sub = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  Write_8_Bit_Field(sub, 1, E_RECORD_SUBTYPE);
  Write_Tree_Field(sub, F_Etype, static_cast<uint32_t>(base));
  ASSERT_EQ(Field_Descriptors[F_Has_Pragma_Pack].Type_Only, Impl_Base_Type_Only);
  Tree_Field base_only = F_Wrapped_Statements;
  // Looks for a base-type field that record types and record subtypes share. F_Wrapped_Statements
  // means that none was found, which the assertion below turns into a failure.
  for (int f = F_Basic_Convention; f < Tree_Field_Count; ++f) {
    if (Field_Descriptors[f].Type_Only == Base_Type_Only &&
        Entity_Kind_Has_Field(E_RECORD_SUBTYPE, static_cast<Tree_Field>(f)) &&
        Entity_Kind_Has_Field(E_RECORD_TYPE, static_cast<Tree_Field>(f))) {
      base_only = static_cast<Tree_Field>(f);
      break;
    }
  }
  ASSERT_NE(base_only, F_Wrapped_Statements);
  Write_Tree_Field(base, base_only, 1);
  // The read on the subtype goes through its Etype to base and returns the 1 stored there,
  // although the subtype's own bit was never set.
  EXPECT_EQ(Read_Tree_Field(sub, base_only), 1u);
  // Reads and writes are not symmetric: the write stays on the subtype, so the base keeps its 1
  // and only a raw read sees the 0.
  Write_Tree_Field(sub, base_only, 0);  // written on the subtype itself
  EXPECT_EQ(Read_Tree_Field(base, base_only), 1u);
  EXPECT_EQ(Raw_Read(sub, base_only), 0u);
}

TEST_F(AtreeTest, ParenCounts) {
  Atree_Initialize();
  Node_Id n = Create_Node(N_IDENTIFIER, 0);
  Store_Paren_Count(n, 5);
  EXPECT_EQ(Paren_Count(n), 5);
  // Three in the header bits means "look in the table", where the real count of 5 is. Counts up to
  // 2 are held in the bits themselves.
  EXPECT_EQ(Small_Paren_Count_Of(n), 3u);
  int32_t entries = Paren_Counts.Last_Index();
  Store_Paren_Count(n, 7);
  EXPECT_EQ(Paren_Count(n), 7);
  // The second large count overwrites the node's existing entry, so the table does not grow.
  EXPECT_EQ(Paren_Counts.Last_Index(), entries);
  Store_Paren_Count(n, 2);
  EXPECT_EQ(Paren_Count(n), 2);
  Node_Id s = Create_Node(N_IF_STATEMENT, 0);
  EXPECT_NE(Failure_Of([&] { Store_Paren_Count(s, 1); }), "no failure");
  // Sets the mark for a table entry without making one. The lookup then finds nothing for this
  // node and raises an error instead of returning 3.
  Write_2_Bit_Field(s, 13, 3);
  EXPECT_EQ(Failure_Of([&] { Paren_Count(s); }).rfind("PROGRAM_ERROR", 0), 0u);
}

TEST_F(AtreeTest, ParentsAndOriginals) {
  Atree_Initialize();
  Nlists::Nlists_Initialize();
  Node_Id p = Create_Node(N_BLOCK_STATEMENT, 0);
  Node_Id c = Create_Node(N_NULL_STATEMENT, 0);
  Node_Id m = Create_Node(N_NULL_STATEMENT, 0);
  Set_Parent_Of(c, p);
  EXPECT_EQ(Parent_Of(c), p);
  List_Id l = Nlists::Create_Node_List();
  Nlists::Set_Parent_Of_List(l, p);
  Nlists::Append_To_List(m, l);
  EXPECT_EQ(Link_Of(m), l);
  // A list member has the list id in its link and not a parent id, so the parent is taken from the
  // list.
  EXPECT_EQ(Parent_Of(m), p);
  // Storing a parent in a member would overwrite the link to its list, so this is refused.
  EXPECT_NE(Failure_Of([&] { Set_Parent_Of(m, c); }), "no failure");
  EXPECT_NE(Failure_Of([] { Parent_Of(Empty); }), "no failure");
  EXPECT_NE(Failure_Of([] { Set_Parent_Of(Empty, 1); }), "no failure");
  Set_Original_Of(c, m);
  EXPECT_TRUE(Is_Rewritten(c));
  // A different original alone makes a node rewritten. Being inserted by a rewrite is a separate
  // mark that has to be set explicitly.
  EXPECT_FALSE(Is_Rewrite_Inserted(c));
  Mark_Rewrite_Inserted(c);
  EXPECT_TRUE(Is_Rewrite_Inserted(c));
  // After this the table of originals may not grow. Every new node needs an entry there, so
  // creation fails as well.
  Lock_Orig_Nodes();
  EXPECT_NE(Failure_Of([] { Create_Node(N_NULL_STATEMENT, 0); }), "no failure");
}

TEST_F(AtreeTest, LocksAndHooks) {
  Lock_Tree();
  EXPECT_TRUE(Tree_Locked());
  // The lock does not nest: locking twice and unlocking twice are both errors.
  EXPECT_NE(Failure_Of([] { Lock_Tree(); }), "no failure");
  Unlock_Tree();
  EXPECT_NE(Failure_Of([] { Unlock_Tree(); }), "no failure");
  static std::vector<Node_Id> reported;
  reported.clear();
  Set_Node_Report_Hook([](Node_Id n, Node_Id) { reported.push_back(n); });
  // A hook can be installed once, and even a null one is refused afterwards, so it cannot be
  // removed in this way.
  EXPECT_NE(Failure_Of([] { Set_Node_Report_Hook(nullptr); }), "no failure");
  Atree_Initialize();
  // The two special nodes are reported as well, in the order of their creation.
  EXPECT_EQ(reported, (std::vector<Node_Id>{0, 1}));
  Set_Rewrite_Hook([](Node_Id, Node_Id) {});
  EXPECT_NE(Failure_Of([] { Set_Rewrite_Hook(nullptr); }), "no failure");
}

TEST_F(AtreeTest, GhostMarking) {
  Atree_Initialize();
  static int hooked = 0;
  hooked = 0;
  Set_Ignored_Ghost_Hook([](Node_Id) { ++hooked; });
  Ghost_Region_Mode = Ghost_Mode_Type::Check;
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  EXPECT_EQ(Read_Tree_Field(e, F_Is_Checked_Ghost_Entity), 1u);
  Ghost_Region_Mode = Ghost_Mode_Type::Ignore;
  Node_Id n = Create_Node(N_NULL_STATEMENT, 0);
  Node_Id i = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  EXPECT_EQ(Read_Tree_Field(n, F_Is_Ignored_Ghost_Node), 1u);
  EXPECT_EQ(Read_Tree_Field(i, F_Is_Ignored_Ghost_Entity), 1u);
  // Called for the plain node and the entity made in Ignore mode, but not for the one made in
  // Check mode, so three creations give two calls.
  EXPECT_EQ(hooked, 2);
  // The mode is global, and later tests would otherwise create marked nodes.
  Ghost_Region_Mode = Ghost_Mode_Type::None;
}

TEST_F(AtreeTest, ResetEntityFieldForKinds) {
  Atree_Initialize();
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  Write_8_Bit_Field(e, 1, E_VARIABLE);
  Write_Tree_Field(e, F_Esize, 9);
  Reset_Entity_Field_For_Kind(e, F_Esize, E_VARIABLE);
  EXPECT_EQ(Read_Tree_Field(e, F_Esize), 0u);
  // E_VARIABLE belongs to the object kinds, so resetting by set is accepted too.
  EXPECT_EQ(Failure_Of([&] { Reset_Entity_Field_For_Kinds(e, F_Esize, Object_Kinds_Set); }),
            "no failure");
  // The message names the kind that the entity has, E_VARIABLE, and not the kind that was asked
  // for.
  EXPECT_EQ(Failure_Of([&] { Reset_Entity_Field_For_Kind(e, F_Esize, E_CONSTANT); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: Reinit: E_VARIABLE");
}

TEST_F(AtreeTest, RequirePreviousError) {
  EXPECT_EQ(Failure_Of([] { Require_Previous_Error(); }).rfind("PROGRAM_ERROR", 0), 0u);
  // One recorded violation is enough to count as the previous error, and the same call then
  // passes.
  Run_Time_Violation_Count = 1;
  EXPECT_EQ(Failure_Of([] { Require_Previous_Error(); }), "no failure");
}

TEST_F(AtreeTest, NodeConsistencyCheckOnlyWhenArmed) {
  Atree_Initialize();
  // Node 5 does not exist, since the highest id is 1, but the check does nothing until it is
  // armed.
  Check_Node_Consistency(5);
  Node_Consistency_Checks = true;
  Check_Node_Consistency(1);
  EXPECT_NE(Failure_Of([] { Check_Node_Consistency(5); }), "no failure");
  EXPECT_NE(Failure_Of([] { Check_Node_Consistency(-1); }), "no failure");
  EXPECT_TRUE(Node_Consistency_Checks);
  Node_Consistency_Checks = false;
}

TEST_F(AtreeTest, DumpNodeSlots) {
  Atree_Initialize();
  Node_Id n = Create_Node(N_IDENTIFIER, 100);
  Write_Tree_Field(n, F_Chars, 5);
  Set_Node_Slot_Value(n, 5, 0xFFFF'FFFFu);
  int32_t base = Slots_Base_Of(n);
  Dump_Node_Slots(n);
  // Each slot as the signed value the slot query answers.
  EXPECT_EQ(static_cast<int32_t>(Node_Slot_Value(n, 5)), -1);
  // The three header words are printed as slots 0 to 2, followed by the slots from the table: 14
  // is the kind, 100 the location, -1 the slot filled with ones and 5 the name in slot 6.
  EXPECT_EQ(Output_Text(), "7 slots (" + std::to_string(base) + " .. " + std::to_string(base + 6) +
                               "): 14 0 0 100 0 -1 5\n");
}

TEST_F(AtreeTest, CreationWritesTheNodeWatchReportUnderFlagN) {
  // Switched on before initialization so that nodes 0 and 1 are written too, and off before the
  // last creation, which must leave no line.
  Debug::Store_Debug_Flag('n', true);
  Atree_Initialize();
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, -2);
  Debug::Store_Debug_Flag('n', false);
  Create_Node(N_IDENTIFIER, -1);
  EXPECT_EQ(Output_Text(),
            "Node node Id = 0  <no location>  N_EMPTY\n"
            "Node node Id = 1  <no location>  N_ERROR\n"
            "Node entity Id = " +
                std::to_string(e) + "  <standard location>  N_DEFINING_IDENTIFIER\n");
}

// Strict and optional tests.
TEST_F(AtreeTest, NodeTestsStrictAndOptional) {
  Atree_Initialize();
  EXPECT_TRUE(Is_N_EMPTY(Empty));
  EXPECT_TRUE(Is_Chars_Bearing_Kinds(Empty));
  EXPECT_FALSE(Is_Expression_Kinds(Empty));
  // For ids that no node has, the optional tests answer false without failing. Empty, in contrast,
  // passes every optional test, although the strict test for an expression rejects it.
  for (int32_t bad : {-1, -99'999'999, 2'000'000'000}) {
    EXPECT_FALSE(Is_Optional_Expression_Kinds(bad));
    EXPECT_FALSE(Is_Optional_N_IDENTIFIER(bad));
    EXPECT_FALSE(Is_Optional_Declaring_Kinds(bad));
  }
  EXPECT_TRUE(Is_Optional_Expression_Kinds(Empty));
  EXPECT_TRUE(Is_Optional_N_IF_STATEMENT(Empty));
  EXPECT_TRUE(Is_Optional_Declaring_Kinds(Empty));
  Node_Id id = Create_Node(N_IDENTIFIER, 0);
  EXPECT_TRUE(Is_Declaring_Kinds(id));
  EXPECT_TRUE(Is_Optional_Simple_Name_Kinds(id));
  EXPECT_FALSE(Is_Optional_Operator_Kinds(id));
  EXPECT_TRUE(Node_Has_Etype(id));
  EXPECT_FALSE(Node_Is_Entity(id));
}

TEST_F(AtreeTest, EntityTestsAndEkindPrecondition) {
  Atree_Initialize();
  const std::string failure =
      "SYSTEM.ASSERTIONS.ASSERT_FAILURE: failed precondition from einfo-entities:218";
  Node_Id id = Create_Node(N_IDENTIFIER, 0);
  // Everything that is not an entity fails in the same way: the empty node, ids out of range, the
  // error node and an ordinary identifier.
  for (Node_Id bad : {Empty, -1, -99'999'999, 2'000'000'000, Error_Node, id}) {
    EXPECT_EQ(Failure_Of([&] { Ekind(bad); }), failure) << bad;
  }
  // An existing node that is not an entity is an error even for the optional test, whereas the
  // impossible ids below simply give false.
  EXPECT_EQ(Failure_Of([&] { Is_Optional_Type_Kinds(id); }), failure);
  for (Node_Id bad : {-1, -199'999'999, 2'000'000'000}) {
    EXPECT_FALSE(Is_Optional_E_VOID(bad));
    EXPECT_FALSE(Is_Optional_Type_Kinds(bad));
    EXPECT_FALSE(Is_Optional_Void_Or_Scope_Kinds(bad));
  }
  EXPECT_TRUE(Is_Optional_E_VOID(Empty));
  EXPECT_TRUE(Is_Optional_Concurrent_Body_Kinds(Empty));
  Node_Id e = Create_Entity(N_DEFINING_OPERATOR_SYMBOL, 0);
  EXPECT_TRUE(Is_E_VOID(e));
  EXPECT_TRUE(Is_Void_Or_Type_Kinds(e));
  EXPECT_FALSE(Is_Type_Kinds(e));
  EXPECT_TRUE(Is_Void_Or_Scope_Kinds(e));
  Write_8_Bit_Field(e, 1, E_MODULAR_INTEGER_SUBTYPE);
  EXPECT_TRUE(Is_Optional_Modular_Integer_Type_Kinds(e));
  EXPECT_TRUE(Is_Discrete_Or_Fixed_Point_Type_Kinds(e));
}

TEST_F(AtreeTest, TreeStatisticsBeforeAndAfterInitialization) {
  Print_Tree_Statistics();
  // The figure printed is the highest id and not a count, which explains the -1 here and the 1
  // after initialization, when two nodes exist.
  EXPECT_EQ(Output_Text(), "-1 nodes (including entities)\n0 non-header slots\n");
  Tree_Testing::Written.clear();
  Atree_Initialize();
  Print_Tree_Statistics();
  std::string text = Output_Text();
  // Two nodes with seven slots each, three of them in the header, make 2 * 4 = 8 slots in the
  // table.
  EXPECT_EQ(text.rfind("1 nodes (including entities)\n8 non-header slots\n", 0), 0u) << text;
  EXPECT_NE(text.find("1 (1) N_EMPTY 7 slots\n"), std::string::npos) << text;
  EXPECT_NE(text.find("1 (1) N_ERROR 7 slots\n"), std::string::npos) << text;
}

TEST_F(AtreeTest, TreeStatisticsCountEntities) {
  Atree_Initialize();
  for (int i = 0; i < 3; ++i) Create_Node(N_NULL_STATEMENT, 0);
  Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 0);
  Write_8_Bit_Field(e, 1, E_PACKAGE);
  Print_Tree_Statistics();
  std::string text = Output_Text();
  // The highest id is 5, after two special nodes, three statements and one entity. Shares are
  // taken of that number: 3 / 5 = 0.600 and 1 / 5 = 0.200.
  EXPECT_NE(text.find("\n3 (0.600) N_NULL_STATEMENT " +
                      std::to_string(Kind_Slot_Counts[N_NULL_STATEMENT]) + " slots\n"),
            std::string::npos)
      << text;
  // An entity is listed under its entity kind and with the slot count of that kind, not under
  // N_DEFINING_IDENTIFIER.
  EXPECT_NE(text.find("\n1 (0.200) E_PACKAGE " + std::to_string(Ekind_Slot_Counts[E_PACKAGE]) +
                      " slots\n"),
            std::string::npos)
      << text;
  // Decreasing counts.
  EXPECT_LT(text.find("N_NULL_STATEMENT"), text.find("N_EMPTY"));
}

TEST_F(AtreeTest, PutFraction) {
  const struct {
    int64_t part, total;
    const char* text;
  } rows[] = {{5, 1000, " (0.005)"}, {42, 1000, " (0.042)"},  {1000, 1000, " (1)"},
              {0, 7, " (0.000)"},    {123, 1000, " (0.123)"}, {1, 2000, " (0.001)"},
              {1, 3, " (0.333)"}};
  // Three decimals, rounded to the nearest with halves going up: 1 / 2000 = 0.0005 prints as
  // 0.001. A whole prints as a bare 1, and a part larger than the total is refused.
  for (const auto& r : rows) {
    Tree_Testing::Written.clear();
    Put_Fraction(r.part, r.total);
    EXPECT_EQ(Output_Text(), r.text) << r.part << "/" << r.total;
  }
  EXPECT_NE(Failure_Of([] { Put_Fraction(2, 1); }), "no failure");
}

TEST_F(AtreeTest, FieldStatistics) {
  // Before initialization there is no node to relate the figures to, and the call fails.
  EXPECT_NE(Failure_Of([] { Print_Field_Statistics(); }), "no failure");
  Tree_Testing::Written.clear();
  Atree_Initialize();
  Field_Get_Counts[F_Chars] = 3;
  Field_Set_Counts[F_Chars] = 1;
  Field_Get_Counts[F_Sloc] = 1;
  Original_Node_Get_Count = 2;
  Print_Field_Statistics();
  std::string text = Output_Text();
  EXPECT_EQ(text.rfind("\n\n1 nodes (including entities)\n", 0), 0u) << text;
  // The total is 3 + 1 getter calls and 1 setter call, so 5, of which F_CHARS has 4 (0.800) and
  // F_SLOC 1 (0.200). The two calls for original nodes have their own line and are not part of it.
  const std::string tail =
      "\n2 + 0 Original_Node_Count getter and setter calls\n\n"
      "Frequency of field getter and setter calls:\n"
      "5 (100%) = 4 + 1 total getter and setter calls\n"
      "4 (0.800) = 3 + 1 F_CHARS in slot 6 size 32\n"
      "1 (0.200) = 1 + 0 F_SLOC in slot 3 size 32\n";
  ASSERT_GE(text.size(), tail.size());
  // Only the end is compared, because other statistics come before it and are not spelled out
  // here.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

}  // namespace
