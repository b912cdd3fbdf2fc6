// The hash tables against std::unordered_map as their model: random
// entries, look-ups and removals, through growth and emptying.
#include "core/flat_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Flat_Maps::Flat_Index;
using Flat_Maps::Flat_Map;
using Flat_Maps::Flat_Set;

constinit Flat_Map<int32_t, int32_t> Global_Map;  // no Clear before first use

TEST(FlatMapTest, EmptyAnswersAbsentAndAcceptsEntriesWithoutClear) {
  EXPECT_EQ(Global_Map.Find(7), nullptr);
  EXPECT_EQ(Global_Map.Get(7, -1), -1);
  EXPECT_FALSE(Global_Map.Remove(7));
  Global_Map.Set(7, 70);
  EXPECT_EQ(Global_Map.Get(7, -1), 70);
  Global_Map.Clear();
  EXPECT_FALSE(Global_Map.Contains(7));
  EXPECT_EQ(Global_Map.Size(), 0);
}

TEST(FlatMapTest, SetReplacesAndNegativeAndExtremeKeysAreKeys) {
  Flat_Map<int32_t, int32_t> m;
  const int32_t keys[] = {0, -1, 1, INT32_MIN, INT32_MAX, 64, -64, 1 << 20};
  for (int32_t k : keys) m.Set(k, k ^ 5);
  for (int32_t k : keys) EXPECT_EQ(m.Get(k, 0), k ^ 5) << k;
  m.Set(-1, 99);
  EXPECT_EQ(m.Get(-1, 0), 99);
  EXPECT_EQ(m.Size(), 8);
  *m.Find(0) = 3;
  EXPECT_EQ(m.Get(0, 0), 3);
  auto [v, entered] = m.Insert(64, 1);
  EXPECT_FALSE(entered);
  EXPECT_EQ(*v, 64 ^ 5);
}

// Random keys in a narrow range (many hits, many removals of present keys)
// and a wide one, well past several growths, against the model; Clear in
// the middle empties both.  The entries, walked, are the model's.
TEST(FlatMapTest, AgreesWithModelThroughGrowthRemovalAndClear) {
  for (int32_t range : {300, 5'000, 2'000'000'000}) {
    std::mt19937 random(static_cast<uint32_t>(range));
    std::uniform_int_distribution<int32_t> key(-range, range);
    std::uniform_int_distribution<int> operation(0, 9);
    Flat_Map<int32_t, int64_t> m;
    std::unordered_map<int32_t, int64_t> model;
    for (int32_t step = 0; step < 60'000; ++step) {
      if (step == 30'000) {
        m.Clear();
        model.clear();
      }
      const int32_t k = key(random);
      const int op = operation(random);
      if (op < 3) {
        auto it = model.find(k);
        const int64_t* v = m.Find(k);
        ASSERT_EQ(v != nullptr, it != model.end()) << k;
        if (v != nullptr) {
          ASSERT_EQ(*v, it->second);
        }
      } else if (op < 5) {
        ASSERT_EQ(m.Remove(k), model.erase(k) == 1) << k;
      } else {
        m.Set(k, int64_t{step} * 7);
        model[k] = int64_t{step} * 7;
      }
      ASSERT_EQ(static_cast<size_t>(m.Size()), model.size());
    }
    for (auto [k, v] : model) ASSERT_EQ(m.Get(k, -1), v);
    std::unordered_map<int32_t, int64_t> walked;
    for (const auto& e : m) walked.emplace(e.K, e.V);
    EXPECT_EQ(walked, model);
  }
}

TEST(FlatMapTest, EntriesAreWalkedInTheOrderEntered) {
  Flat_Map<int32_t, int32_t> m;
  for (int32_t k : {50, -3, 7, 1000}) m.Set(k, k);
  m.Set(7, 8);  // a replaced value keeps its place
  std::vector<int32_t> keys;
  for (const auto& e : m) keys.push_back(e.K);
  EXPECT_EQ(keys, (std::vector<int32_t>{50, -3, 7, 1000}));
  m.Remove(-3);  // the last entry takes the gap
  keys.clear();
  for (const auto& e : m) keys.push_back(e.K);
  EXPECT_EQ(keys, (std::vector<int32_t>{50, 1000, 7}));
}

struct Pair_Key {
  int32_t File;
  int32_t Index;
  bool operator==(const Pair_Key&) const = default;
};
struct Pair_Hash {
  uint64_t operator()(const Pair_Key& k) const {
    return Flat_Maps::Combine(static_cast<uint32_t>(k.File), static_cast<uint32_t>(k.Index));
  }
};
// Every key on one probe run: only equality tells them apart, and a
// removal must keep the run whole for the keys after it.
struct Same_Hash {
  uint64_t operator()(const Pair_Key&) const { return 42; }
};

template <typename Hash>
void Check_Record_Keys() {
  Flat_Map<Pair_Key, int32_t, Hash> m;
  for (int32_t f = 0; f < 40; ++f)
    for (int32_t i = 0; i < 5; ++i) m.Set({f, i}, f * 10 + i);
  m.Set({3, 4}, -7);
  EXPECT_EQ(m.Size(), 200);
  EXPECT_EQ(m.Get({3, 4}, 0), -7);
  EXPECT_EQ(m.Get({4, 3}, 0), 43);
  EXPECT_FALSE(m.Contains({0, 5}));
  EXPECT_TRUE(m.Contains({5, 0}));
  for (int32_t f = 0; f < 40; f += 2) EXPECT_TRUE(m.Remove({f, 1}));
  EXPECT_EQ(m.Size(), 180);
  for (int32_t f = 0; f < 40; ++f) EXPECT_EQ(m.Contains({f, 1}), f % 2 == 1) << f;
  EXPECT_EQ(m.Get({38, 4}, 0), 384);
}

TEST(FlatMapTest, RecordKeysWithTheirHashOrAllOnOneProbeRun) {
  Check_Record_Keys<Pair_Hash>();
  Check_Record_Keys<Same_Hash>();
}

TEST(FlatMapTest, SetAgreesWithModel) {
  std::mt19937 random(11);
  std::uniform_int_distribution<uint64_t> key(1, 3'000);
  Flat_Set<uint64_t> s;
  std::unordered_set<uint64_t> model;
  for (int step = 0; step < 30'000; ++step) {
    uint64_t k = key(random) << 32 | key(random) % 4;
    switch (step % 3) {
      case 0:
        ASSERT_EQ(s.Insert(k), model.insert(k).second);
        break;
      case 1:
        ASSERT_EQ(s.Contains(k), model.count(k) == 1);
        break;
      default:
        ASSERT_EQ(s.Remove(k), model.erase(k) == 1);
    }
    ASSERT_EQ(static_cast<size_t>(s.Size()), model.size());
  }
}

// The index over texts kept by its caller, with colliding hashes among
// them, at three quarters full: what a probe finds, where it inserts, and
// what the slots hold after growths and removals.
TEST(FlatIndexTest, TextsKeptByTheCallerAgreeWithModel) {
  std::vector<std::string> texts;  // entry N is texts[N - 1]
  std::unordered_map<std::string, uint32_t> model;
  Flat_Index index(16, 3);
  std::mt19937 random(5);
  std::uniform_int_distribution<int> word(0, 4'000);
  auto hash = [](const std::string& t) { return Flat_Maps::Text_Hash(t) & 0x3FF; };  // collisions
  for (int step = 0; step < 20'000; ++step) {
    const std::string text = "w" + std::to_string(word(random));
    const uint32_t h = hash(text);
    auto same = [&](uint32_t entry) { return texts[entry - 1] == text; };
    if (step % 5 == 4) {
      ASSERT_EQ(index.Erase(h, same), model.erase(text) == 1) << text;
      continue;
    }
    Flat_Index::Place p = index.Probe(h, same);
    auto it = model.find(text);
    ASSERT_EQ(p.Entry, it == model.end() ? 0u : it->second) << text;
    if (p.Entry == 0) {
      texts.push_back(text);
      index.Insert_At(p, static_cast<uint32_t>(texts.size()), h);
      model.emplace(text, static_cast<uint32_t>(texts.size()));
    }
    ASSERT_EQ(index.Size(), model.size());
    ASSERT_LE(uint64_t{index.Size()} * 4, uint64_t{index.Slot_Count()} * 3);
  }
  for (const auto& [text, entry] : model) {
    const std::string& wanted = text;
    EXPECT_EQ(index.Find(hash(wanted), [&](uint32_t e) { return texts[e - 1] == wanted; }), entry);
  }
  index.Clear();
  EXPECT_EQ(index.Find(hash("w1"), [](uint32_t) { return true; }), 0u);
  EXPECT_EQ(index.Slot_Count(), 0u);
}

}  // namespace
