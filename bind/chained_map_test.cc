/*
 * Exercises the chained map's lookup, replacement, negative keys, iteration order, removal and
 * reset on a seven-bucket instance, then the aspect tables' defaults, setters and canonical-aspect
 * comparison.
 */
#include "bind/chained_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "bind/aspect_lookup.h"

namespace {

using Small_Map = Chained_Map::Map<int32_t, int32_t, 7>;

TEST(ChainedMapTest, SetGetRemoveAndIterate) {
  Small_Map map;
  EXPECT_FALSE(map.Get(3).has_value());
  map.Set(3, 30);
  map.Set(10, 100);  // same bucket as 3, at the head of its chain
  map.Set(-4, -40);  // a negative key lands in bucket 3 as well
  map.Set(3, 31);    // replaced in place
  EXPECT_EQ(map.Get(3), 31);
  // -4 % 7 is -4 in C++, and adding 7 gives 3, the bucket that 10 % 7 also gives.
  EXPECT_EQ(Small_Map::Bucket_Of(-4), 3);

  std::vector<int32_t> keys;
  for (auto e = map.Get_First(); e; e = map.Get_Next()) keys.push_back(e->first);
  // All three keys share bucket 3, so the entry set last comes first. Setting 3 again kept its
  // sequence number 0, behind 10 with 1 and -4 with 2, so it stays at the tail.
  EXPECT_EQ(keys, (std::vector<int32_t>{-4, 10, 3}));

  map.Remove(10);
  EXPECT_FALSE(map.Get(10).has_value());
  EXPECT_EQ(map.Get(-4), -40);
  map.Reset();
  EXPECT_FALSE(map.Get_First().has_value());
}

TEST(ChainedMapTest, FrontEndUnits) {
  Aspect_Lookup::Initialize();
  EXPECT_EQ(Aspect_Lookup::Get_Aspect_Of_Name(Types::No_Name), Aspect_Lookup::No_Aspect);
  Aspect_Lookup::Set_Aspect_Of_Name(12345, Aspect_Lookup::Aspect_Address);
  EXPECT_TRUE(Aspect_Lookup::Is_Aspect_Name(12345));
  EXPECT_FALSE(
      Aspect_Lookup::Same_Aspect(Aspect_Lookup::Aspect_Address, Aspect_Lookup::Aspect_Alignment));
  Aspect_Lookup::Set_Canonical_Aspect(Aspect_Lookup::Aspect_Alignment,
                                      Aspect_Lookup::Aspect_Address);
  EXPECT_TRUE(
      Aspect_Lookup::Same_Aspect(Aspect_Lookup::Aspect_Address, Aspect_Lookup::Aspect_Alignment));
  Aspect_Lookup::Set_Entity_Of_Aspect(7, 8);
  EXPECT_EQ(Aspect_Lookup::Entity_Of_Aspect(7), 8);
  EXPECT_EQ(Aspect_Lookup::Entity_Of_Aspect(9), Types::Empty);
}

}  // namespace
