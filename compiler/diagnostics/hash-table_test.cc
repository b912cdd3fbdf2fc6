/*
 * Checks the hash table's prime rows, its growth and its handling of deleted slots. The first
 * tests recompute the multipliers of each prime row and probe the row search at its boundaries,
 * including a size past the last prime. The later ones drive a small table whose keys are their
 * own hashes, so a test can choose which entries collide. They go through the insert helper or
 * hash_table_find_slot, then read the table's counters, and each releases its table at the end.
 */
#include "compiler/diagnostics/hash-table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hash_table {
namespace {

// Location-keyed slots: the location itself is the hash.
struct location_slot {
  uint32_t key;
  int value;
};
struct location_descriptor {
  using slot_type = location_slot;
  using compare_type = uint32_t;
  // The key is widened to 64 bits here and cut back to 32 in set_key_word, so only words that fit
  // 32 bits survive the round trip.
  static uint64_t key_word(const location_slot& s) { return s.key; }
  static void set_key_word(location_slot& s, uint64_t w) { s.key = static_cast<uint32_t>(w); }
  static uint32_t hash(const location_slot& s) { return s.key; }
  static bool equal(const location_slot& s, uint32_t key) { return s.key == key; }
};
using table_type = typed_hash_table<location_descriptor>;

void insert(table_type& t, uint32_t key, int value) {
  location_slot* slot = hash_table_find_slot(t, key, key, true);
  ASSERT_NE(slot, nullptr);
  // An insert search returns either the slot that already holds the key or one marked empty.
  // Testing for empty_key means a second insert of the same key keeps the first value.
  if (slot->key == empty_key) *slot = {key, value};
}

TEST(PrimeSizeTable, MultipliersFollowTheirRule) {
  for (int row = 0; row < Util::prime_table_rows; ++row) {
    const uint64_t p = prime_size_table[row].prime;
    const uint32_t s = prime_size_table[row].shift;
    // The shift is one less than the bits needed for the prime: 7 gives ceil(2.81) - 1 = 2, and 13
    // gives 3.
    EXPECT_EQ(s, static_cast<uint32_t>(std::ceil(std::log2(static_cast<double>(p)))) - 1);
    // For p = 7 and s = 2 this is 2^32 * (8 - 7) / 7 + 1 = 613566757, with the division rounding
    // down before the 1 is added.
    auto rule = [&](uint64_t d) {
      return static_cast<uint32_t>(static_cast<unsigned __int128>((uint64_t{1} << 32)) *
                                       ((uint64_t{1} << (s + 1)) - d) / d +
                                   1);
    };
    EXPECT_EQ(prime_size_table[row].inverse, rule(p)) << row;
    // The first two rows hold one more than the rule gives. For 7 the divisor is 5, the rule
    // yields 0x9999999a and the row holds 0x9999999b.
    EXPECT_EQ(prime_size_table[row].inverse_less_2, rule(p - 2) + (row < 2 ? 1 : 0)) << row;
  }
  EXPECT_EQ(prime_size_table[0].inverse_less_2, 0x9999999bu);
  EXPECT_EQ(prime_size_table[1].inverse_less_2, 0x745d1747u);
}

TEST(HigherPrimeIndex, FirstPrimeNotBelow) {
  // Both ends of a row are probed: its low end is one above the previous prime and its high end is
  // the prime itself, which must still select its own row.
  const struct {
    uint64_t from, to;
    unsigned row;
  } ranges[] = {{0, 7, 0}, {8, 13, 1}, {14, 31, 2}, {2147483648u, 4294967291u, 29}};
  for (const auto& r : ranges) {
    EXPECT_EQ(hash_table_higher_prime_index(r.from), r.row) << r.from;
    EXPECT_EQ(hash_table_higher_prime_index(r.to), r.row) << r.to;
  }
  for (int row = 1; row < Util::prime_table_rows; ++row) {
    EXPECT_EQ(hash_table_higher_prime_index(prime_size_table[row - 1].prime + 1),
              static_cast<unsigned>(row));
  }
}

TEST(HigherPrimeIndexDeathTest, BeyondTheTableIsAnInternalError) {
  // The size is one above the last prime, 4294967291. The pattern is anchored at both ends, so
  // besides the message only backtrace entries may appear: an address line, then a tabbed file and
  // line.
  EXPECT_DEATH(hash_table_higher_prime_index(4294967292u),
               "^internal compiler error: in hash_table_higher_prime_index, at "
               "hash-table\\.cc:[0-9]+\n"
               "(0x[0-9a-f]+ [^\n]+\n\t[^\n]+:[0-9]+\n)*$");
}

TEST(TypedHashTable, ExpandsOnTheInsertThatFindsThreeQuartersOccupied) {
  table_type t;
  hash_table_create(t, 13);
  EXPECT_EQ(t.size, 13u);
  // Ten keys, 200 to 1100. The last of these inserts finds nine slots occupied, and 9 x 4 = 36 is
  // below 13 x 3 = 39, so the size stays 13.
  for (uint32_t k = 2; k < 12; ++k) insert(t, k * 100, static_cast<int>(k));
  EXPECT_EQ(t.n_elements, 10u);
  EXPECT_EQ(t.size, 13u);
  // A deleted slot still counts as occupied: 10 x 4 >= 13 x 3, so the next
  // insert rebuilds the table for its 9 live entries at 31 slots.
  hash_table_clear_slot(t, hash_table_lookup(t, 200u, 200u));
  insert(t, 6000, 60);
  EXPECT_EQ(t.size, 31u);
  // Nine survivors plus the new key 6000. The count matches the earlier one only because the
  // rebuild dropped the deleted slot.
  EXPECT_EQ(t.n_elements, 10u);
  EXPECT_EQ(t.n_deleted, 0u);
  EXPECT_EQ(hash_table_lookup(t, 200u, 200u), nullptr);
  for (uint32_t k = 3; k < 12; ++k) {
    ASSERT_NE(hash_table_lookup(t, k * 100, k * 100), nullptr);
    EXPECT_EQ(hash_table_lookup(t, k * 100, k * 100)->value, static_cast<int>(k));
  }
  hash_table_release(t);
}

TEST(TypedHashTable, ExpandingASparseTableShrinksIt) {
  table_type t;
  // The requested size is rounded up to a prime of the table, here 127.
  hash_table_create(t, 100);
  EXPECT_EQ(t.size, 127u);
  for (uint32_t k = 2; k < 7; ++k) insert(t, k, 0);
  // Expanding re-picks the size from the live entries, so it can also shrink. The 40 and the 10
  // below are eight times and twice the five entries.
  hash_table_expand(t);
  EXPECT_EQ(t.size, 13u);  // 127 > 40: the row of 10
  EXPECT_EQ(t.size_prime_index, 1u);
  hash_table_expand(t);
  EXPECT_EQ(t.size, 13u);  // neither too small nor too large: kept
  int seen = 0;
  hash_table_traverse(t, [&](location_slot&) { ++seen; });
  EXPECT_EQ(seen, 5);
  hash_table_release(t);
}

TEST(TypedHashTable, InsertReusesAPassedDeletedSlot) {
  table_type t;
  hash_table_create(t, 7, /*collected=*/true);
  // 3, 10 and 17 share their first slot (mod 7) and probe step.
  insert(t, 3, 1);
  // 10 mod 7 is 3, the slot key 3 already holds, so this entry lands further along the probe path.
  insert(t, 10, 2);
  location_slot* first = hash_table_lookup(t, 3u, 3u);
  hash_table_clear_slot(t, first);
  const uint64_t elements = t.n_elements;
  // The search for 17 meets the deleted slot first but must go on to an empty one to learn that 17
  // is absent. Only then may it hand back the deleted slot.
  location_slot* slot = hash_table_find_slot(t, 17u, 17u, true);
  EXPECT_EQ(slot, first);
  EXPECT_EQ(slot->key, empty_key);
  // A deleted slot is still counted in n_elements, so reusing it leaves that count alone and
  // lowers n_deleted instead.
  EXPECT_EQ(t.n_elements, elements);
  EXPECT_EQ(t.n_deleted, 0u);
  *slot = {17, 3};
  // Key 10 was placed beyond the first slot, so finding it shows that the reuse did not break its
  // path.
  EXPECT_EQ(hash_table_lookup(t, 10u, 10u)->value, 2);
  EXPECT_EQ(hash_table_find_slot(t, 99u, 99u, false), nullptr);
  EXPECT_GT(t.collisions, 0u);
  hash_table_release(t);
}

}  // namespace
}  // namespace hash_table
