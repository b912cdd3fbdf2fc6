/*
 * Checks the sorts against std::stable_sort or a known order, with inputs chosen to reach the
 * networks, the merges and both kinds of scratch area. Records carry their input position beside
 * the key, so a test can tell whether equal keys kept their order. The counting comparisons take
 * their counter through the data pointer, which also shows that the pointer gets through.
 */
#include "compiler/diagnostics/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace sort {
namespace {

struct record {
  int key;
  int order;  // the input position
};

int by_key(const void* a, const void* b) {
  const int x = static_cast<const record*>(a)->key, y = static_cast<const record*>(b)->key;
  // Gives -1, 0 or 1 without the overflow that subtracting two ints could cause.
  return (x > y) - (x < y);
}

int by_key_counting(const void* a, const void* b, void* calls) {
  ++*static_cast<int*>(calls);
  return by_key(a, b);
}

// The same seed gives the same records, so a test can rebuild an input that it has sorted in
// place.
std::vector<record> records(size_t n, int range, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<record> r(n);
  for (size_t i = 0; i < n; ++i) r[i] = {static_cast<int>(random() % range), static_cast<int>(i)};
  return r;
}

TEST(MergeSort, SortsEveryCountUpToSeventy) {
  for (size_t n = 0; n <= 70; ++n) {
    // Two possible keys give many ties, while a thousand give few.
    for (int range : {2, 1000}) {
      std::vector<record> r = records(n, range, static_cast<unsigned>(n));
      std::vector<record> expected = r;
      std::stable_sort(expected.begin(), expected.end(),
                       [](const record& a, const record& b) { return a.key < b.key; });
      merge_sort(r.data(), r.size(), sizeof(record), by_key);
      // Only keys are compared here, since merge_sort does not promise the order of ties; the
      // stable sort below must match in position too.
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(r[i].key, expected[i].key) << n;
      std::vector<record> stable = records(n, range, static_cast<unsigned>(n));
      stable_merge_sort(stable.data(), stable.size(), sizeof(record), by_key);
      for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(stable[i].key, expected[i].key) << n;
        ASSERT_EQ(stable[i].order, expected[i].order) << n;
      }
    }
  }
}

TEST(MergeSort, StableSortKeepsEqualElementsInOrder) {
  // With a network limit of 3, three elements take one network, six take two networks and a merge,
  // and the larger counts take several levels of merges.
  for (size_t n : {3, 6, 33, 1000}) {
    std::vector<record> r(n);
    for (size_t i = 0; i < n; ++i) r[i] = {7, static_cast<int>(i)};
    stable_merge_sort(r.data(), n, sizeof(record), by_key);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(r[i].order, static_cast<int>(i)) << n;
  }
}

TEST(MergeSort, WordAndOddSizedElementsWithData) {
  // Eight-byte words use a fixed-size move, while the three-byte struct below needs the general
  // one.
  std::vector<uint64_t> words = {9, 3, 7, 1, 8, 2, 6, 4, 5, 0, 11, 10};
  merge_sort(words.data(), words.size(), sizeof(uint64_t), [](const void* a, const void* b) {
    const uint64_t x = *static_cast<const uint64_t*>(a), y = *static_cast<const uint64_t*>(b);
    return (x > y) - (x < y);
  });
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end()));

  struct odd {
    char key;
    char tail[2];
  };
  std::vector<odd> odds;
  for (char c : std::string("zyxwvutsrq")) odds.push_back({c, {c, '!'}});
  int calls = 0;
  merge_sort_with_data(
      odds.data(), odds.size(), sizeof(odd),
      [](const void* a, const void* b, void* data) {
        ++*static_cast<int*>(data);
        // Both chars are promoted to int, so the difference cannot overflow.
        return static_cast<const odd*>(a)->key - static_cast<const odd*>(b)->key;
      },
      &calls);
  EXPECT_GT(calls, 0);
  for (size_t i = 0; i < odds.size(); ++i) {
    EXPECT_EQ(odds[i].key, 'q' + static_cast<int>(i));
    // The tail must have travelled with its key.
    EXPECT_EQ(odds[i].tail[0], odds[i].key);
  }
  std::vector<record> r = records(50, 5, 3);
  calls = 0;
  stable_merge_sort_with_data(r.data(), r.size(), sizeof(record), by_key_counting, &calls);
  EXPECT_GT(calls, 0);
  // Strictly rising pairs of key and position prove both the sorting and the stability.
  for (size_t i = 1; i < r.size(); ++i)
    EXPECT_TRUE(r[i - 1].key < r[i].key ||
                (r[i - 1].key == r[i].key && r[i - 1].order < r[i].order));
}

TEST(MergeSort, SortedInputTakesOneComparisonAMerge) {
  // Runs already in order are copied, not merged.
  std::vector<record> r(64);
  // Ascending keys let each merge stop after its first comparison, and 64 halves evenly down to
  // runs of 4.
  for (int i = 0; i < 64; ++i) r[i] = {i, i};
  int calls = 0;
  merge_sort_with_data(r.data(), r.size(), sizeof(record), by_key_counting, &calls);
  // 16 networks of 4 (5 comparisons each) and 15 merges of one comparison.
  EXPECT_EQ(calls, 16 * 5 + 15);
}

TEST(MergeSort, ScratchOnTheStackUpTo256Bytes) {
  EXPECT_EQ(scratch_bytes(33, 16), 256u);
  EXPECT_LE(scratch_bytes(33, 16), local_scratch_limit);
  EXPECT_EQ(scratch_bytes(34, 16), 272u);
  EXPECT_GT(scratch_bytes(34, 16), local_scratch_limit);
  // With 16-byte elements, 33 need 16 * 16 = 256 scratch bytes and 34 need 17 * 16 = 272, so the
  // sort runs once on each side of the limit.
  for (size_t n : {33, 34}) {
    std::vector<std::pair<int64_t, int64_t>> v(n);
    // The keys fall from n to 1, so after sorting, place i holds i + 1.
    for (size_t i = 0; i < n; ++i) v[i] = {static_cast<int64_t>(n - i), static_cast<int64_t>(i)};
    merge_sort(v.data(), n, sizeof v[0], [](const void* a, const void* b) {
      const int64_t x = static_cast<const std::pair<int64_t, int64_t>*>(a)->first;
      const int64_t y = static_cast<const std::pair<int64_t, int64_t>*>(b)->first;
      return (x > y) - (x < y);
    });
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(v[i].first, static_cast<int64_t>(i + 1));
  }
}

}  // namespace
}  // namespace sort
