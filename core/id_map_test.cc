// The id map against an ordinary ordered map as its model.
#include "core/id_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

using Id_Maps::Id_Map;

// Checks Id_Map first on small fixed cases, then against std::map over long random runs, and last
// with record keys under a good hash and a constant one. The constinit here stops the build if the
// map ever needs construction at run time.
constinit Id_Map<int32_t, int32_t> Global_Map;  // no Clear before first use

TEST(IdMapTest, EmptyAnswersAbsentAndAcceptsEntriesWithoutClear) {
  EXPECT_EQ(Global_Map.Find(7), nullptr);
  EXPECT_EQ(Global_Map.Get(7, -1), -1);
  Global_Map.Set(7, 70);
  EXPECT_EQ(Global_Map.Get(7, -1), 70);
  // Clear drops the heads too, so the next Find takes the same early return as before the first
  // Set.
  Global_Map.Clear();
  EXPECT_FALSE(Global_Map.Contains(7));
  EXPECT_EQ(Global_Map.Size(), 0);
}

TEST(IdMapTest, SetReplacesAndNegativeAndExtremeKeysAreKeys) {
  Id_Map<int32_t, int32_t> m;
  const int32_t keys[] = {0, -1, 1, INT32_MIN, INT32_MAX, 64, -64, 1 << 20};
  for (int32_t k : keys) m.Set(k, k ^ 5);
  for (int32_t k : keys) EXPECT_EQ(m.Get(k, 0), k ^ 5) << k;
  m.Set(-1, 99);
  EXPECT_EQ(m.Get(-1, 0), 99);
  // Eight distinct keys were entered; setting -1 again replaced its value and added no node.
  EXPECT_EQ(m.Size(), 8);
  *m.Find(0) = 3;
  EXPECT_EQ(m.Get(0, 0), 3);
}

// Random keys in a narrow and a wide range, well past several growths,
// against the model; Clear in the middle empties both.
TEST(IdMapTest, AgreesWithModelThroughGrowthAndClear) {
  // The narrow range has only 601 keys, so most calls of Set replace; in the wide one nearly all
  // insert, and the 6,667 after the Clear take the heads from 64 to 4,096.
  for (int32_t range : {300, 2'000'000'000}) {
    std::mt19937 random(static_cast<uint32_t>(range));
    std::uniform_int_distribution<int32_t> key(-range, range);
    Id_Map<int32_t, int64_t> m;
    std::map<int32_t, int64_t> model;
    for (int32_t step = 0; step < 20'000; ++step) {
      if (step == 10'000) {
        m.Clear();
        model.clear();
      }
      int32_t k = key(random);
      if (step % 3 == 0) {
        auto it = model.find(k);
        const int64_t* v = m.Find(k);
        ASSERT_EQ(v != nullptr, it != model.end()) << k;
        if (v != nullptr) {
          ASSERT_EQ(*v, it->second);
        }
      } else {
        m.Set(k, int64_t{step} * 7);
        model[k] = int64_t{step} * 7;
      }
    }
    ASSERT_EQ(static_cast<size_t>(m.Size()), model.size());
    // With equal sizes, finding every model key also proves that the map holds no extra one.
    for (auto [k, v] : model) ASSERT_EQ(m.Get(k, -1), v);
  }
}

struct Pair_Key {
  int32_t File;
  int32_t Index;
  bool operator==(const Pair_Key&) const = default;
};
struct Pair_Hash {
  // The casts keep a negative field from spreading its sign over the upper 32 bits.
  uint64_t operator()(const Pair_Key& k) const {
    return Id_Maps::Combine(static_cast<uint32_t>(k.File), static_cast<uint32_t>(k.Index));
  }
};
// Every key in one chain: only equality tells them apart.
struct Same_Hash {
  uint64_t operator()(const Pair_Key&) const { return 42; }
};

template <typename Hash>
void Check_Record_Keys() {
  Id_Map<Pair_Key, int32_t, Hash> m;
  for (int32_t f = 0; f < 40; ++f)
    for (int32_t i = 0; i < 5; ++i) m.Set({f, i}, f * 10 + i);
  m.Set({3, 4}, -7);
  // 40 times 5 keys, with {3, 4} replaced rather than added. Passing 128 entries also makes the
  // heads double once.
  EXPECT_EQ(m.Size(), 200);
  EXPECT_EQ(m.Get({3, 4}, 0), -7);
  // 4 * 10 + 3: the swapped pair is a key of its own.
  EXPECT_EQ(m.Get({4, 3}, 0), 43);
  EXPECT_FALSE(m.Contains({0, 5}));
  EXPECT_TRUE(m.Contains({5, 0}));
}

TEST(IdMapTest, RecordKeysWithTheirHashOrAllInOneChain) {
  Check_Record_Keys<Pair_Hash>();
  Check_Record_Keys<Same_Hash>();
}

}  // namespace
