// The typed node and entity accessors: generated properties over every field
// and kind, the messages of sample accessors, value mappings, child handling
// and flag isolation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/snames_data.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Atree;
using namespace Sinfo::Nodes;
namespace E = Einfo::Entities;
using Tree_Testing::Failure_Of;

// Expands the tree's field list twice, into one table of node fields and one of entity fields,
// where each row pairs the expected checks of a field with lambdas that call its real getter and
// setter. The sweeping tests run these rows over the node or entity kinds and compare the outcome
// with the field lists of each kind and with the line numbers quoted in failure messages. The
// later tests build a few nodes by hand for behaviour a table cannot express. They share a fixture
// that sets up the tree first and the lists after it.
struct Node_Row {
  Tree_Field Field;
  Field_Kind Kind;
  // True when the setter also makes the node the parent of the stored node or list, so a test
  // value has to be a real one.
  bool Child;
  // Lines quoted by the precondition messages. A Get_Line of 0 marks a row that the kind-check
  // sweep passes over.
  int32_t Get_Line, Set_Line;
  Node_Kind_Set Kinds;
  // Results are widened to 64 bits so that signed, unsigned, enumeration and flag values compare
  // in one way. Captureless lambdas convert to these plain pointers.
  int64_t (*Get)(Node_Id);
  void (*Set)(Node_Id, uint32_t);
};

struct Entity_Row {
  Tree_Field Field;
  Field_Kind Kind;
  // Anything but No_Type_Only means the setter accepts, among the kinds that have the field, only
  // base types.
  Type_Only_Kind Type_Only;
  // Base_Line is the line in the assertion raised when a type-only field is set on a kind that is
  // not a base type; the other two belong to preconditions.
  int32_t Base_Line, Get_Line, Set_Line;
  // No_Check getters take any kind, Entity_Check wants some entity, and Kind_Check wants a kind
  // listed in Kinds.
  E::Entity_Check_Kind Check;
  E::Entity_Kind_Set Kinds;
  // The accessor has a condition beyond the kind, which a freshly made entity may not meet, so the
  // sweeps leave the success case to AddedChecks.
  bool Added;
  int64_t (*Get)(Node_Id);
  void (*Set)(Node_Id, uint32_t);
};

// Builds one initializer. The raw 32-bit value is cast to the value type belonging to the field
// kind, so one Set signature serves flags, small fields and full slots alike.
#define NODE_ROW(name, kind, offset, child, get, set, kinds)                         \
  {F_##name,                                                                         \
   kind,                                                                             \
   child,                                                                            \
   get,                                                                              \
   set,                                                                              \
   kinds,                                                                            \
   [](Node_Id n) -> int64_t { return static_cast<int64_t>(Sinfo::Nodes::name(n)); }, \
   [](Node_Id n, uint32_t v) {                                                       \
     Sinfo::Nodes::Set_##name(n, static_cast<Tree_Access::Value<Atree::kind>>(v));   \
   }},
// Row order matters: the setter test looks up field F at index F - 1, so the first field, numbered
// 1, must be row 0.
const std::vector<Node_Row> Node_Rows = {
#define TREE_NODE_FIELD(...) TREE_NODE_IF_ACCESSED(NODE_ROW, __VA_ARGS__)
#include "tree/tree_fields.def"
};

// Entity fields are numbered after the node fields, so field Node_Field_Count + 1 must be row 0
// here.
const std::vector<Entity_Row> Entity_Rows = {
#define TREE_ENTITY_FIELD(name, kind, offset, type_only, base_line, get, set, check, kinds, added) \
  {F_##name,                                                                                       \
   kind,                                                                                           \
   type_only,                                                                                      \
   base_line,                                                                                      \
   get,                                                                                            \
   set,                                                                                            \
   E::check,                                                                                       \
   kinds,                                                                                          \
   added,                                                                                          \
   [](Node_Id n) -> int64_t { return static_cast<int64_t>(E::name(n)); },                          \
   [](Node_Id n, uint32_t v) {                                                                     \
     E::Set_##name(n, static_cast<Tree_Access::Value<Atree::kind>>(v));                            \
   }},
#include "tree/tree_fields.def"
};

std::string Precondition(const char* unit, int32_t line) {
  return "SYSTEM.ASSERTIONS.ASSERT_FAILURE: failed precondition from " + std::string(unit) + ":" +
         std::to_string(line);
}
// Assertions inside a body carry only unit and line, so 186 ends in "einfo-entities:186" without
// the precondition wording. The two forms let a test tell which check fired.
std::string Check_Message(int32_t line) {
  return "SYSTEM.ASSERTIONS.ASSERT_FAILURE: einfo-entities:" + std::to_string(line);
}

class AccessorsTest : public Tree_Testing::Tree_Test {
 protected:
  void SetUp() override {
    Tree_Test::SetUp();
    Atree_Initialize();
    Nlists::Nlists_Initialize();
  }
  // Defining kinds are entities and have to come from Create_Entity; the other kinds are made as
  // plain nodes.
  static Node_Id Make(Node_Kind_Type kind) {
    return Is_Defining_Kind(kind) ? Create_Entity(kind, 0) : Create_Node(kind, 0);
  }
  // An entity of kind K that is its own type (so every type view is itself).
  static Node_Id Make_Entity(E::Entity_Kind_Type k) {
    Node_Id e = Create_Entity(N_DEFINING_IDENTIFIER, 0);
    // Writes the entity kind raw, as the 8-bit field at offset 1, the second byte-sized field of
    // the node.
    Write_8_Bit_Field(e, 1, k);
    Set_Etype(e, e);
    return e;
  }
  // The largest value a field can hold, for example 255 for 8 bits. The 32-bit case is separate
  // because shifting a 32-bit value by 32 is undefined in C++.
  static uint32_t Ones(Field_Kind kind) {
    int bits = Field_Bits(kind);
    return bits == 32 ? 0xFFFF'FFFFu : (1u << bits) - 1;
  }
};

TEST_F(AccessorsTest, NodeGettersAndSettersAdmitExactlyTheKindsOfTheirField) {
  // Pins the table size, so that fields added or dropped in the field list show up here.
  ASSERT_EQ(Node_Rows.size(), 381u);
  int checked = 0;
  for (int k = 0; k < Node_Kind_Count; ++k) {
    Node_Id n = Make(static_cast<Node_Kind_Type>(k));
    for (const Node_Row& row : Node_Rows) {
      if (row.Get_Line == 0) continue;
      // Counts each checked row once, during the first kind only, for the total compared after the
      // loops.
      if (k == 0) ++checked;
      bool has = Node_Kind_Has_Field(static_cast<Node_Kind_Type>(k), row.Field);
      // The kind set in the row and the field lists of the kinds must describe the same
      // membership.
      ASSERT_EQ(row.Kinds.Contains(k), has) << Tree_Field_Image(row.Field);
      std::string get = Failure_Of([&] { row.Get(n); });
      ASSERT_EQ(get, has ? "no failure" : Precondition("sinfo-nodes", row.Get_Line))
          << Tree_Field_Image(row.Field);
      if (!has) {
        // A refused setter must fail before it writes. The header word is compared because it also
        // holds the kind.
        uint32_t before = Header_Word(n, 0);
        ASSERT_EQ(Failure_Of([&] { row.Set(n, 0); }), Precondition("sinfo-nodes", row.Set_Line));
        ASSERT_EQ(Header_Word(n, 0), before);
      }
    }
  }
  EXPECT_EQ(checked, 149);
  // Out-of-range ids fail with the getter's line before any read.
  for (int32_t bad : {-1, -99'999'999, 2'000'000'000}) {
    for (const Node_Row& row : Node_Rows) {
      if (row.Get_Line == 0) continue;
      ASSERT_EQ(Failure_Of([&] { row.Get(bad); }), Precondition("sinfo-nodes", row.Get_Line));
    }
  }
}

TEST_F(AccessorsTest, EveryNodeSetterStoresItsFieldAndKeepsTheKind) {
  // One child and one list serve all fields: each store overwrites the parent set by the previous
  // one.
  Node_Id child = Create_Node(N_NULL_STATEMENT, 0);
  List_Id list = Nlists::Create_Node_List();
  for (int k = 0; k < Node_Kind_Count; ++k) {
    Node_Kind_Type kind = static_cast<Node_Kind_Type>(k);
    Node_Id n = Make(kind);
    uint8_t ekind = Ekind_Of(n);
    const Field_Sequence& seq = Node_Field_Lists[k];
    // Field sequences are indexed from 1 up to and including Last.
    for (int32_t i = 1; i <= seq.Last; ++i) {
      Tree_Field f = seq(i);
      // Storing test values here would change the kind itself and upset the remaining checks.
      if (f == F_Nkind) continue;
      const Node_Row& row = Node_Rows[f - 1];
      ASSERT_EQ(row.Field, f);
      // Child setters write a parent link into their argument, so they need an existing node or
      // list. Other fields get all ones, which would expose a write spilling into neighbouring
      // bits.
      uint32_t value = row.Child ? static_cast<uint32_t>(row.Kind == List_Id_Field ? list : child)
                                 : Ones(row.Kind);
      row.Set(n, value);
      ASSERT_EQ(Nkind(n), kind) << Tree_Field_Image(f);
      if (Is_Defining_Kind(kind)) {
        ASSERT_EQ(Ekind_Of(n), ekind) << Tree_Field_Image(f);
      }
      // Read back raw, since a getter may map stored values to others.
      ASSERT_EQ(Read_Tree_Field(n, f), value) << Tree_Field_Image(f);
      if (row.Child) {
        ASSERT_EQ(row.Kind == List_Id_Field ? Nlists::Parent_Of_List(list) : Parent_Of(child), n);
      }
      // Clearing catches a setter that can only turn bits on, and leaves empty storage for the
      // next field.
      row.Set(n, 0);
      ASSERT_EQ(Read_Tree_Field(n, f), 0u);
    }
  }
}

TEST_F(AccessorsTest, EntityGettersCheckAsTheirLinesSay) {
  ASSERT_EQ(Entity_Rows.size(), 504u);
  Node_Id not_entity = Create_Node(N_NULL_STATEMENT, 0);
  for (int k = 0; k < E::Entity_Kind_Count; ++k) {
    Node_Id e = Make_Entity(static_cast<E::Entity_Kind_Type>(k));
    for (const Entity_Row& row : Entity_Rows) {
      if (row.Check == E::No_Check) continue;
      bool has = Entity_Kind_Has_Field(static_cast<E::Entity_Kind_Type>(k), row.Field);
      if (row.Check == E::Kind_Check) {
        ASSERT_EQ(row.Kinds.Contains(k), has) << Tree_Field_Image(row.Field);
      }
      // An Entity_Check getter admits any entity kind, which is right only if each kind really has
      // the field.
      if (row.Check == E::Entity_Check) {
        ASSERT_TRUE(has) << Tree_Field_Image(row.Field);
      }
      std::string get = Failure_Of([&] { row.Get(e); });
      if (row.Added && has) continue;  // the added checks have a test of their own
      ASSERT_EQ(get, has ? "no failure" : Precondition("einfo-entities", row.Get_Line))
          << Tree_Field_Image(row.Field);
      if (!has) {
        ASSERT_EQ(Failure_Of([&] { row.Set(e, 0); }), Precondition("einfo-entities", row.Set_Line));
      }
    }
  }
  for (const Entity_Row& row : Entity_Rows) {
    if (row.Check == E::No_Check) continue;
    SCOPED_TRACE(Tree_Field_Image(row.Field));
    // A bad id fails on the accessor's own line even for a kind check, which shows that the range
    // is tested before the entity kind is fetched.
    ASSERT_EQ(Failure_Of([&] { row.Get(2'000'000'000); }),
              Precondition("einfo-entities", row.Get_Line));
    ASSERT_EQ(Failure_Of([&] { row.Set(-1, 0); }), Precondition("einfo-entities", row.Set_Line));
    // A node that is no entity: the entity check's own line, or Ekind's.
    int32_t line = row.Check == E::Entity_Check ? row.Get_Line : 218;
    ASSERT_EQ(Failure_Of([&] { row.Get(not_entity); }), Precondition("einfo-entities", line));
    // Empty is a valid node but no entity, so it fails on the same line as the null statement.
    ASSERT_EQ(Failure_Of([&] { row.Get(Empty); }), Precondition("einfo-entities", line));
  }
}

TEST_F(AccessorsTest, EveryEntitySetterStoresItsFieldAndKeepsTheKinds) {
  for (int k = 0; k < E::Entity_Kind_Count; ++k) {
    E::Entity_Kind_Type kind = static_cast<E::Entity_Kind_Type>(k);
    Node_Id e = Make_Entity(kind);
    const Field_Sequence& seq = E::Entity_Field_Lists[k];
    for (int32_t i = 1; i <= seq.Last; ++i) {
      Tree_Field f = seq(i);
      if (f == F_Ekind) continue;
      // Skips the node fields that come first in the numbering, then turns the 1-based field
      // number into an index.
      const Entity_Row& row = Entity_Rows[f - Node_Field_Count - 1];
      ASSERT_EQ(row.Field, f);
      if (row.Added) continue;
      SCOPED_TRACE(std::string(Tree_Field_Image(f)) + " in " + E::Entity_Kind_Image(kind));
      uint32_t ones = Ones(row.Kind);
      // For these kinds success is not expected: the setter must raise its base-type assertion and
      // leave the storage alone.
      if (row.Type_Only != No_Type_Only && !E::Kind_Is_Base_Type(kind)) {
        // Offsets count in units of the field's own width. A flag at offset 540 gives 540 * 1 / 32
        // = slot 16, and an 8-bit field at offset 1 gives 8 / 32 = slot 0.
        uint32_t before = Slot_Value(e, Field_Descriptors[f].Offset * Field_Bits(row.Kind) / 32);
        ASSERT_EQ(Failure_Of([&] { row.Set(e, ones); }), Check_Message(row.Base_Line));
        ASSERT_EQ(Slot_Value(e, Field_Descriptors[f].Offset * Field_Bits(row.Kind) / 32), before);
        continue;
      }
      row.Set(e, ones);
      ASSERT_EQ(Nkind(e), N_DEFINING_IDENTIFIER);
      ASSERT_EQ(Ekind_Of(e), k);
      ASSERT_EQ(Read_Tree_Field(e, f), ones);
      // All ones reads as true for a flag, as -1 for a signed 32-bit value, and as the plain
      // number for narrower fields, such as 255 for 8 bits.
      int64_t expected = row.Kind == Flag_Field       ? 1
                         : Field_Bits(row.Kind) == 32 ? int64_t{-1}
                                                      : int64_t{ones};
      ASSERT_EQ(row.Get(e), expected);
      row.Set(e, 0);
    }
  }
}

// The expected lines are written out by hand here, so a wrong number in the field table cannot
// confirm itself as it could in the sweeps.
TEST_F(AccessorsTest, SampleMessages) {
  Node_Id if_statement = Create_Node(N_IF_STATEMENT, 0);
  Node_Id package = Make_Entity(E::E_PACKAGE);
  struct Case {
    std::string Got, Want;
  } cases[] = {
      {Failure_Of([] { Actions(Empty); }), Precondition("sinfo-nodes", 3224)},
      {Failure_Of([] { Chars(Empty); }), "no failure"},
      {Failure_Of([&] { Actions(if_statement); }), Precondition("sinfo-nodes", 3224)},
      {Failure_Of([&] { Set_Actions(if_statement, No_Node_List); }),
       Precondition("sinfo-nodes", 3232)},
      {Failure_Of([] { E::Abstract_States(Empty); }), Precondition("einfo-entities", 218)},
      {Failure_Of([] { E::Abstract_States(2'000'000'000); }), Precondition("einfo-entities", 1606)},
      {Failure_Of([] { E::Basic_Convention(Empty); }), Precondition("einfo-entities", 1601)},
      {Failure_Of([] { E::Is_Frozen(Empty); }), Precondition("einfo-entities", 3172)},
      {Failure_Of([&] { E::Abstract_States(package); }), "no failure"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Want);
  // Empty has a readable name field, unlike most fields asked of it above.
  EXPECT_EQ(Chars(Empty), Types::No_Name);
}

TEST_F(AccessorsTest, ValueMappingsOnlyInGetters) {
  Node_Id range_spec = Create_Node(N_PRAGMA_ARGUMENT_ASSOCIATION, 0);
  (void)range_spec;
  Node_Id literal = Create_Node(N_INTEGER_LITERAL, 0);
  EXPECT_EQ(Intval(literal), 0);
  Node_Id freeze = Create_Node(N_FREEZE_ENTITY, 0);
  EXPECT_EQ(Access_Types_To_Process(freeze), No_Element_List);
  Node_Id e = Make_Entity(E::E_SIGNED_INTEGER_TYPE);
  // What an unset field reads as depends on the field: No_Uint for this one, but plain 0 for
  // Alignment.
  EXPECT_EQ(E::Esize(e), Types::No_Uint);
  EXPECT_EQ(E::Alignment(e), 0);
  E::Set_Esize(e, Types::No_Uint);
  // The setter stores No_Uint as its own number instead of turning it back into zero. Unset and
  // explicitly set fields thus differ in storage, yet the getter gives No_Uint for both.
  EXPECT_EQ(static_cast<int32_t>(Read_Tree_Field(e, F_Esize)), -2'100'000'000);
  EXPECT_EQ(E::Esize(e), Types::No_Uint);
  Node_Id floating = Make_Entity(E::E_FLOATING_POINT_TYPE);
  EXPECT_EQ(E::Digits_Value(floating), 0);
  Node_Id package = Make_Entity(E::E_PACKAGE);
  EXPECT_EQ(E::Abstract_States(package), No_Element_List);
  // Slot 20 means another field in other kinds: the unchecked getter reads
  // the same bits.
  E::Set_Abstract_States(package, 12345);
  EXPECT_EQ(E::Enumeration_Pos(package), 12345);
}

TEST_F(AccessorsTest, ChildFieldsSetParents) {
  Node_Id n = Create_Node(N_ASYNCHRONOUS_SELECT, 0);
  Node_Id v = Create_Node(N_NULL_STATEMENT, 0);
  // A marker value: if storing Empty or Error_Node touched this unrelated node, 77 would be gone.
  Set_Link(v, 77);
  Set_Abortable_Part(n, Empty);
  Set_Abortable_Part(n, Error_Node);
  EXPECT_EQ(Link(v), 77);
  // Error_Node is accepted as a child but is shared, so it must not be given a parent.
  EXPECT_EQ(Link(Error_Node), 0);
  Set_Abortable_Part(n, v);
  EXPECT_EQ(Link(v), n);
  EXPECT_EQ(Abortable_Part(n), v);
  // A node in a list is refused and the field keeps its value.
  List_Id l = Nlists::Create_Node_List();
  Node_Id member = Create_Node(N_NULL_STATEMENT, 0);
  Nlists::Append_To_List(member, l);
  EXPECT_NE(Failure_Of([&] { Set_Abortable_Part(n, member); }), "no failure");
  EXPECT_EQ(Abortable_Part(n), v);
  // Lists: Error_Node_List is stored as it is; another list gets N as parent.
  Node_Id and_then = Create_Node(N_AND_THEN, 0);
  Set_Actions(and_then, Error_Node_List);
  EXPECT_EQ(Actions(and_then), Error_Node_List);
  Set_Actions(and_then, l);
  EXPECT_EQ(Nlists::Parent_Of_List(l), and_then);
  // A semantic link is no parent.
  Node_Id id = Create_Node(N_IDENTIFIER, 0);
  Node_Id t = Make_Entity(E::E_VOID);
  // Another marker, which would be replaced by the identifier if Set_Etype treated its argument as
  // a child.
  Set_Link(t, 5);
  Set_Etype(id, t);
  EXPECT_EQ(Link(t), 5);
}

TEST_F(AccessorsTest, FlagsAreIsolated) {
  Node_Id n = Create_Node(N_REQUEUE_STATEMENT, 0);
  Set_Abort_Present(n, true);
  uint32_t before = Header_Word(n, 0);
  Set_Comes_From_Source(n, !Comes_From_Source(n));
  // The exclusive or keeps only changed bits, so equality with one shifted bit proves that nothing
  // else in the word moved.
  EXPECT_EQ(Header_Word(n, 0) ^ before, 1u << 22);
  EXPECT_TRUE(Abort_Present(n));
  Node_Id e = Make_Entity(E::E_VARIABLE);
  uint32_t word = Header_Word(e, 0);
  E::Set_Address_Taken(e, true);
  EXPECT_EQ(Header_Word(e, 0) ^ word, 1u << 29);
  EXPECT_EQ(E::Ekind(e), E::E_VARIABLE);
  // A no-check flag reads its bit whatever the kind.
  Node_Id other = Make_Entity(E::E_CONSTANT);
  // Flags are numbered by bit across the slots: bit 28 of slot 16 is 16 * 32 + 28 = 540. Writing
  // it raw leaves the getter as the only accessor under test.
  Write_1_Bit_Field(other, 16 * 32 + 28, 1);
  EXPECT_TRUE(E::Body_Needed_For_Inlining(other));
}

TEST_F(AccessorsTest, TypeOnlyFieldsGoThroughTheirHolder) {
  Node_Id base = Make_Entity(E::E_RECORD_TYPE);
  Node_Id sub = Make_Entity(E::E_RECORD_SUBTYPE);
  // Redirects the subtype to the record type, so that a getter called on the subtype reads the
  // base type's storage.
  Set_Etype(sub, base);
  E::Set_Access_Disp_Table(base, 42);
  EXPECT_EQ(E::Access_Disp_Table(sub), 42);
  // Reading through the subtype works, but writing must name the base type itself.
  EXPECT_EQ(Failure_Of([&] { E::Set_Access_Disp_Table(sub, 1); }), Check_Message(186));
  E::Set_Has_Volatile_Components(base, true);
  EXPECT_TRUE(E::Has_Volatile_Components(sub));
  EXPECT_NE(Failure_Of([&] { E::Set_Has_Volatile_Components(sub, false); }), "no failure");
  // The refused store of false must not have reached the base type either.
  EXPECT_TRUE(E::Has_Volatile_Components(base));
}

// The order is essential: failing calls run while the entities lack the needed properties, and the
// second half then supplies those properties one by one on the same entities.
TEST_F(AccessorsTest, AddedChecks) {
  Node_Id v = Make_Entity(E::E_VARIABLE);
  Node_Id f = Make_Entity(E::E_FUNCTION);
  Node_Id pkg = Make_Entity(E::E_PACKAGE);
  Node_Id rec = Make_Entity(E::E_RECORD_TYPE);
  Node_Id ptr = Make_Entity(E::E_ACCESS_SUBPROGRAM_TYPE);
  Node_Id comp = Make_Entity(E::E_COMPONENT);
  Node_Id prot = Make_Entity(E::E_PROTECTED_TYPE);
  Node_Id boolean = Make_Entity(E::E_ENUMERATION_TYPE);
  Node_Id statement = Create_Node(N_NULL_STATEMENT, 0);
  // A package is the wrong scope for Prival; the component is moved into the protected type
  // further down.
  Set_Scope(comp, pkg);
  // The calls run while the array is being initialized, so the results are fixed before any later
  // setup changes the entities.
  struct Case {
    std::string Got, Want;
  } failing[] = {
      {Failure_Of([&] { E::Dependent_Instances(pkg); }), Check_Message(2080)},
      {Failure_Of([&] { E::Set_Dependent_Instances(pkg, 0); }), Check_Message(2096)},
      {Failure_Of([&] { E::Dependent_Instances(statement); }),
       Precondition("einfo-entities", 3187)},
      {Failure_Of([&] { E::Discriminant_Constraint(rec); }), Check_Message(2525)},
      {Failure_Of([&] { E::Dt_Entry_Count(v); }), Check_Message(2689)},
      {Failure_Of([&] { E::Set_Dt_Entry_Count(v, 0); }), Check_Message(2705)},
      {Failure_Of([&] { E::Dt_Offset_To_Top_Func(v); }), Check_Message(2723)},
      {Failure_Of([&] { E::Set_Dt_Offset_To_Top_Func(v, 0); }), Check_Message(2739)},
      {Failure_Of([&] { E::Dt_Position(f); }), Check_Message(2758)},
      {Failure_Of([&] { E::Entry_Bodies_Array(prot); }), Check_Message(3033)},
      {Failure_Of([&] { E::Set_Entry_Bodies_Array(prot, 0); }), Check_Message(3049)},
      {Failure_Of([&] { E::Has_Dispatch_Table(rec); }), Check_Message(4839)},
      {Failure_Of([&] { E::Set_Has_Dispatch_Table(rec, true); }), Check_Message(4858)},
      {Failure_Of([&] { E::Has_Private_Extension(rec); }), Check_Message(6676)},
      {Failure_Of([&] { E::Set_Has_Private_Extension(rec, true); }), Check_Message(6695)},
      {Failure_Of([&] { E::Itype_Printed(rec); }), Check_Message(13269)},
      {Failure_Of([&] { E::Set_Itype_Printed(rec, true); }), Check_Message(13288)},
      {Failure_Of([&] { E::No_Tagged_Streams_Pragma(rec); }), Check_Message(14482)},
      {Failure_Of([&] { E::Set_No_Tagged_Streams_Pragma(rec, 0); }), Check_Message(14498)},
      {Failure_Of([&] { E::Nonzero_Is_True(boolean); }), Check_Message(14590)},
      {Failure_Of([&] { E::Set_Nonzero_Is_True(boolean, true); }), Check_Message(14609)},
      {Failure_Of([&] { E::Prival(comp); }), Check_Message(15336)},
      {Failure_Of([&] { E::Set_Prival(comp, 0); }), Check_Message(15352)},
      {Failure_Of([&] { E::Can_Use_Internal_Rep(rec); }), Check_Message(946)},
      {Failure_Of([&] { E::Set_Can_Use_Internal_Rep(rec, true); }), Check_Message(965)},
      {Failure_Of([&] { E::Corresponding_Equality(f); }), Check_Message(1481)},
      {Failure_Of([&] { E::Set_Corresponding_Equality(f, 0); }), Check_Message(1497)},
  };
  for (const Case& c : failing) EXPECT_EQ(c.Got, c.Want);
  // Each check passes once its condition holds.
  E::Set_Is_Generic_Instance(pkg, true);
  E::Set_Dependent_Instances(pkg, 0);
  EXPECT_EQ(E::Dependent_Instances(pkg), No_Element_List);
  // Only the getter depends on Is_Constrained, so storing before that flag is set is allowed.
  E::Set_Discriminant_Constraint(rec, 0);
  E::Set_Is_Constrained(rec, true);
  EXPECT_EQ(E::Discriminant_Constraint(rec), No_Element_List);
  E::Set_Is_Tag(v, true);
  E::Set_Dt_Entry_Count(v, 3);
  EXPECT_EQ(E::Dt_Entry_Count(v), 3);
  // The position getter wants a Dtc_Entity on the function, which the failing case above did not
  // have.
  E::Set_Dtc_Entity(f, v);
  E::Set_Dt_Position(f, 4);
  EXPECT_EQ(E::Dt_Position(f), 4);
  Node_Id entry = Make_Entity(E::E_ENTRY);
  // The protected type must have an entry among its entities; being the first one is enough.
  E::Set_First_Entity(prot, entry);
  E::Set_Entry_Bodies_Array(prot, v);
  EXPECT_EQ(E::Entry_Bodies_Array(prot), v);
  // Being tagged satisfies the dispatch table check for both the setter and the getter.
  E::Set_Is_Tagged_Type(rec, true);
  E::Set_Has_Dispatch_Table(rec, true);
  EXPECT_TRUE(E::Has_Dispatch_Table(rec));
  E::Set_Is_Itype(rec, true);
  E::Set_Itype_Printed(rec, true);
  EXPECT_TRUE(E::Itype_Printed(rec));
  // This condition depends on a global rather than on a field: the entity must be the one
  // registered as the predefined Boolean.
  E::Predefined_Boolean_Type = boolean;
  E::Set_Nonzero_Is_True(boolean, true);
  EXPECT_TRUE(E::Nonzero_Is_True(boolean));
  Set_Scope(comp, prot);
  E::Set_Prival(comp, v);
  EXPECT_EQ(E::Prival(comp), v);
  // Here the kind decides: the access-to-subprogram type passes where the record type failed.
  E::Set_Can_Use_Internal_Rep(ptr, true);
  EXPECT_TRUE(E::Can_Use_Internal_Rep(ptr));
  // The function has to be named as the inequality operator and must not come from source before
  // the equality link is accepted.
  Set_Chars(f, Snames::Name_Op_Ne);
  Set_Comes_From_Source(f, false);
  E::Set_Corresponding_Equality(f, v);
  EXPECT_EQ(E::Corresponding_Equality(f), v);
  // This check works the other way round: the store succeeds first, and marking the function as
  // dispatching then makes the getter fail.
  E::Set_Static_Initialization(f, v);
  E::Set_Is_Dispatching_Operation(f, true);
  EXPECT_EQ(Failure_Of([&] { E::Static_Initialization(f); }), Check_Message(17029));
}

}  // namespace
