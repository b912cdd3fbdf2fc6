#include "core/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug.h"
#include "core/output.h"
#include "core/types.h"

namespace {

std::vector<std::string> Pieces;
void Capture(std::string_view piece) { Pieces.emplace_back(piece); }

struct Rec {
  int32_t A;
  int32_t B;
};

// Tables are unit-level state that lives as long as the process; the local
// ones of these tests give their storage back when they go out of scope.
template <typename T, int32_t L, int32_t I, int32_t G>
struct Local_Table : Tables::Table<T, L, I, G> {
  using Tables::Table<T, L, I, G>::Table;
  ~Local_Table() { this->Discard_Storage(); }
};

class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Opt::Initialize();
    Debug::Initialize();
    Output::Initialize();
    Pieces.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override {
    Output::Initialize();
    Debug::Initialize();
    Tables::Storage_Realloc = Tables::Platform_Storage;
  }
};

TEST_F(TableTest, EmptyTableAndFirstItem) {
  Local_Table<Rec, 1, 10, 100> t{"T"};
  t.Reset_Table();
  EXPECT_EQ(t.Last_Index(), 0);
  t.Add_Item({7, 8});
  EXPECT_EQ(t.Last_Index(), 1);
  EXPECT_EQ(t[1].A, 7);
}

TEST_F(TableTest, EleventhElementGrowsTo20WithOneTraceLine) {
  Debug::Store_Debug_Flag('d', true);
  Local_Table<Rec, 1, 10, 100> t{"Unit.Things"};
  t.Reset_Table();
  for (int i = 0; i < 11; ++i) t.Add_Item({i, i});
  EXPECT_EQ(t.Allocated(), 20);
  ASSERT_EQ(Pieces, std::vector<std::string>{"--> Allocating new Unit.Things table, size = 20\n"});
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(t[i].A, i - 1);
}

TEST_F(TableTest, GrowthRule) {
  struct Case {
    int32_t growth, initial, last, expect;
  };
  // Put_Item far beyond the end repeats the step; +10 beats small growth.
  Local_Table<Rec, 0, 10, 100> a{"A"};
  a.Reset_Table();
  a.Put_Item(1000, {1, 1});
  EXPECT_EQ(a.Allocated(), 1280);
  EXPECT_EQ(a.Last_Index(), 1000);
  Local_Table<Rec, 1, 5, 100> b{"B"};
  b.Reset_Table();
  b.Set_Last_Index(6);
  EXPECT_EQ(b.Allocated(), 15);
  Local_Table<Rec, 1, 1000, 1000> c{"C"};
  c.Reset_Table();
  c.Set_Last_Index(1001);
  EXPECT_EQ(c.Allocated(), 11000);
  Local_Table<Rec, 1, 2500, 150> d{"D"};
  d.Reset_Table();
  d.Set_Last_Index(2501);
  EXPECT_EQ(d.Allocated(), 6250);
}

TEST_F(TableTest, AddingOwnElementSurvivesGrowth) {
  Local_Table<Rec, 1, 1, 100> t{"T"};
  t.Reset_Table();
  t.Add_Item({42, 43});
  for (int i = 0; i < 20; ++i) t.Add_Item(t[t.Last_Index()]);
  EXPECT_EQ(t[t.Last_Index()].A, 42);
}

TEST_F(TableTest, TrimResetDetachReattach) {
  Debug::Store_Debug_Flag('d', true);
  Local_Table<Rec, 1, 10, 100> t{"T"};
  t.Reset_Table();
  t.Trim_Storage();
  EXPECT_EQ(t.Allocated(), 0);
  t.Reset_Table();
  EXPECT_EQ(t.Allocated(), 10);
  t.Add_Item({1, 2});
  t.Add_Item({3, 4});
  auto snap = t.Detach_Contents();
  EXPECT_EQ(t.Last_Index(), 0);
  t.Reattach_Contents(snap);
  EXPECT_EQ(t.Last_Index(), 2);
  EXPECT_EQ(t[2].A, 3);
  EXPECT_TRUE(Pieces.empty());  // no trace from reset, trim or detach
}

TEST_F(TableTest, LockedTable) {
  Local_Table<Rec, 1, 10, 100> t{"T"};
  t.Reset_Table();
  t.Add_Item({1, 1});
  t.Add_Item({2, 2});
  t.Growth_Locked = true;
  t.Set_Last_Index(1);  // smaller is allowed
  EXPECT_THROW(t.Set_Last_Index(2), Types::Ada_Exception);
  EXPECT_THROW(t.Add_Item({3, 3}), Types::Ada_Exception);
}

// The free room is the allocated storage after the last item: none before
// the first addition or while growth is locked; what is written there and
// taken becomes the next items, and growth afterwards keeps them.
TEST_F(TableTest, FreeRoomTakenBecomesTheNextItems) {
  Debug::Store_Debug_Flag('d', true);
  Local_Table<Rec, 1, 10, 100> t{"T"};
  t.Reset_Table();
  int32_t room = -1;
  t.Free_Room(room);
  EXPECT_EQ(room, 0);
  t.Add_Item({1, 1});
  Rec* free = t.Free_Room(room);
  ASSERT_EQ(room, 9);
  for (int i = 0; i < room; ++i) free[i] = {i + 2, 0};
  t.Take_Room(room);
  EXPECT_EQ(t.Last_Index(), 10);
  t.Free_Room(room);
  EXPECT_EQ(room, 0);
  EXPECT_TRUE(Pieces.empty());  // no growth yet
  t.Add_Item({11, 0});
  EXPECT_EQ(t.Allocated(), 20);
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(t[i].A, i);
  t.Growth_Locked = true;
  t.Free_Room(room);
  EXPECT_EQ(room, 0);
}

// Checking builds refuse an index outside Low .. Last_Index, allocated or
// not; the others leave the index to the caller.
TEST_F(TableTest, IndexOutsideTheTableFailsInCheckingBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "no index checks without assertions";
#else
  Local_Table<Rec, 1, 10, 100> t{"T"};
  t.Reset_Table();
  EXPECT_THROW(t[1], Types::Ada_Exception);  // empty: slot 1 is allocated, not used
  t.Add_Item({1, 1});
  t.Add_Item({2, 2});
  EXPECT_EQ(t[2].A, 2);
  const auto& c = t;
  for (int32_t index : {0, 3, -1, INT32_MIN, INT32_MAX}) {
    try {
      (void)c[index];
      ADD_FAILURE() << index;
    } catch (const Types::Ada_Exception& e) {
      EXPECT_TRUE(e.Is(Types::Assert_Failure));
      EXPECT_NE(e.Message.find("index " + std::to_string(index) + " outside T"), std::string::npos)
          << e.Message;
    }
  }
  t.Drop_Last_Slot();
  EXPECT_THROW(t[2], Types::Ada_Exception);
#endif
}

TEST_F(TableTest, ExhaustionWritesMessageAndRaises) {
  Local_Table<Rec, 1, 10, 100> t{"T"};
  t.Reset_Table();
  Output::Clear_Output_Hook();
  Tables::Storage_Realloc = [](void*, size_t) -> void* { return nullptr; };
  testing::internal::CaptureStderr();
  try {
    t.Set_Last_Index(100);
    FAIL();
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, "TYPES.UNRECOVERABLE_ERROR");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "available memory exhausted\n");
  EXPECT_EQ(Output::Current_Destination(), 1);
}

TEST_F(TableTest, IndexBeyond32BitsEndsAsExhaustion) {
  Local_Table<Rec, 1, 10, 1000> t{"T"};
  t.Reset_Table();
  testing::internal::CaptureStderr();
  Output::Clear_Output_Hook();
  EXPECT_THROW(t.Set_Last_Index(INT32_MAX), Types::Ada_Exception);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "available memory exhausted\n");
}

TEST_F(TableTest, InitialLengthBeyond32BitsEndsAsExhaustion) {
  Tables::Table<Rec, 1, 1000, 100> t{"T"};
  Opt::Table_Size_Factor = 3'000'000;  // 3e9 elements: past the index range
  Output::Clear_Output_Hook();
  testing::internal::CaptureStderr();
  try {
    t.Reset_Table();
    FAIL();
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, "TYPES.UNRECOVERABLE_ERROR");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "available memory exhausted\n");
  Opt::Table_Size_Factor = 1;
}

// Large storage grows where it is, in a region of its own (moved when it
// outgrows it), when the program asks for it; small storage stays on the
// heap, and the plain path keeps all of it on the heap: the items read back the same whichever way
// they were kept.
TEST_F(TableTest, LargeStorageKeepsItsItemsOnEveryPath) {
  struct Page_Rec {
    int32_t Id;
    char Fill[4092];
  };
  Tables::Map_Large_Tables(true);
  for (bool plain : {false, true}) {
    Debug::Store_Debug_Flag('P', plain);
    Local_Table<Page_Rec, 1, 4, 100> t{"T"};
    t.Reset_Table();
    auto id_of = [](int32_t i) { return i * 7 + 3; };
    // Across the size that leaves the heap, item by item.
    for (int32_t i = 1; i <= 600; ++i) {
      Page_Rec r{};
      r.Id = id_of(i);
      t.Add_Item(r);
    }
    // Far past any region of that size (only the pages written are made).
    t.Set_Last_Index(100'000);
    t[100'000].Id = id_of(100'000);
    for (int32_t i = 1; i <= 600; ++i) ASSERT_EQ(t[i].Id, id_of(i)) << i << " plain " << plain;
    EXPECT_EQ(t[100'000].Id, id_of(100'000));
    // Back to its first length, then growing again.
    t.Reset_Table();
    EXPECT_EQ(t.Allocated(), 4);
    for (int32_t i = 1; i <= 300; ++i) {
      Page_Rec r{};
      r.Id = -i;
      t.Add_Item(r);
    }
    EXPECT_EQ(t[1].Id, -1);
    EXPECT_EQ(t[300].Id, -300);
    t.Trim_Storage();
    EXPECT_EQ(t[300].Id, -300);
  }
  Tables::Map_Large_Tables(false);
}

}  // namespace
