/*
 * Pins down the capacity rule as plain arithmetic, then watches it at work through pushes, and
 * checks who owns the storage when a vector outgrows or releases it.
 */
#include "compiler/diagnostics/vec.h"

#include <gtest/gtest.h>

namespace vec {
namespace {

TEST(CalculateAllocation, GrowthRule) {
  const struct {
    uint32_t capacity, needed, result;
  } cases[] = {
      {0, 1, 4},      {0, 9, 9},       {1, 2, 2},
      {4, 5, 8},      {15, 16, 30},    {16, 17, 24},
      {16, 100, 100}, {100, 101, 150}, {0x7fffffff, 0x80000000, 0x80000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(calculate_allocation_1(c.capacity, c.needed), c.result)
        << c.capacity << " " << c.needed;
  // Computed in 32 bits: three halves of a capacity past 2^31 / 3 wrap.
  EXPECT_EQ(calculate_allocation_1(0xB0000000u, 0xB0000001u), 0xB0000001u);
}

TEST(CalculateAllocationDeathTest, GrowthWithoutNeedIsAnInternalError) {
  // Equal values already break the precondition. The pattern allows backtrace lines after the
  // message, but nothing else.
  EXPECT_DEATH(calculate_allocation_1(8, 8),
               "^internal compiler error: in calculate_allocation_1, at vec\\.cc:[0-9]+\n"
               "(0x[0-9a-f]+ [^\n]+\n\t[^\n]+:[0-9]+\n)*$");
}

TEST(GrowableVector, PushGrowsByTheRule) {
  growable_vector<int>* v = nullptr;
  EXPECT_EQ(vec_length(v), 0u);
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 40; ++i) {
    vec_push(v, i);
    // Records a capacity only when it changes, so the list shows each growth once: 24 gives 36,
    // and 36 gives 54, which holds all 40 elements.
    if (capacities.empty() || capacities.back() != v->capacity())
      capacities.push_back(v->capacity());
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 8, 16, 24, 36, 54}));
  for (int i = 0; i < 40; ++i) EXPECT_EQ((*v)[i], i);
  EXPECT_TRUE(v->owned());
  vec_truncate(v, 3);
  EXPECT_EQ(vec_length(v), 3u);
  vec_release(v);
  EXPECT_EQ(v, nullptr);

  growable_vector<double>* exact = nullptr;
  vec_reserve_exact(exact, 7);
  EXPECT_EQ(exact->capacity(), 7u);
  EXPECT_EQ(exact->length, 0u);
  vec_release(exact);
}

TEST(GrowableVector, StorageThatIsNotOwnedIsCopiedOutNotFreed) {
  embedded_vector<int, 2> inside;
  growable_vector<int>* v = inside.get();
  EXPECT_FALSE(v->owned());
  vec_push(v, 1);
  // Fills the second and last embedded place, so the pointer must still be the embedded one.
  vec_push(v, 2);
  EXPECT_EQ(v, inside.get());
  vec_push(v, 3);  // a fresh owned block of max(4, 3) places
  EXPECT_NE(v, inside.get());
  EXPECT_TRUE(v->owned());
  EXPECT_EQ(v->capacity(), 4u);
  EXPECT_EQ(vec_length(v), 3u);
  EXPECT_EQ((*v)[0] + (*v)[1] + (*v)[2], 6);
  EXPECT_EQ(inside.get()->length, 2u);  // the old storage is left alone
  // Frees only the heap block; the embedded vector keeps its two elements until it is released
  // through its own pointer below.
  vec_release(v);
  growable_vector<int>* again = inside.get();
  // Storage that is not owned is emptied in place, so the pointer stays usable instead of becoming
  // null.
  vec_release(again);
  EXPECT_EQ(again, inside.get());
  EXPECT_EQ(inside.get()->length, 0u);
}

}  // namespace
}  // namespace vec
