/*
 * Exercises the prime table, the two hashes and the open hash table, reading the table's fields
 * directly as well as calling its functions. Most table tests store plain C strings, so one
 * pointer serves as both entry and lookup key, and the texts must outlive the table that borrows
 * them. Insertion goes through a local helper that asks for a slot and fills it if empty.
 * File-level records of deleted texts and of blocks allocated let the tests see which callbacks
 * ran.
 */
#include "core/util_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace Util {
namespace {

// Trial division up to the square root. The 64-bit type keeps d * d from wrapping for values near
// 2 to the 32, where d reaches about 65536.
bool is_prime(uint64_t n) {
  if (n < 2) return false;
  for (uint64_t d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

TEST(PrimeTable, RowsAreTheLargestPrimesBelowPowersOfTwo) {
  for (int row = 0; row < prime_table_rows; ++row) {
    const uint64_t p = prime_table[row].prime;
    // Row 0 stands for 8 and row 29 for 2 to the 32, which only a 64-bit value can hold.
    const uint64_t power = uint64_t{1} << (row + 3);
    EXPECT_LT(p, power);
    EXPECT_TRUE(is_prime(p)) << p;
    // Having no prime between p and the power is what makes p the largest one below it.
    for (uint64_t q = p + 1; q < power; ++q) EXPECT_FALSE(is_prime(q)) << q;
    EXPECT_EQ(prime_table[row].shift, static_cast<uint32_t>(row + 2));
  }
}

TEST(PrimeTable, MultipliersDivideEveryHash) {
  // The fixed seed gives the same samples on every run, so a failure can be repeated.
  std::mt19937 random(11);
  std::vector<uint32_t> samples = {0, 1,          2,          6,          7,
                                   8, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff};
  for (int i = 0; i < 2000; ++i) samples.push_back(static_cast<uint32_t>(random()));
  for (int row = 0; row < prime_table_rows; ++row) {
    const uint32_t p = prime_table[row].prime;
    std::vector<uint32_t> hashes = samples;
    // These values sit where the remainder falls from p - 1 to 0: 6, 7, 13 and 14 for the prime 7.
    // For the last row p * 2 wraps modulo 2 to the 32, which still gives a valid sample.
    for (uint32_t k = 1; k < 3; ++k) hashes.push_back(p * k - 1), hashes.push_back(p * k);
    for (uint32_t h : hashes) {
      ASSERT_EQ(prime_mod(h, row), h % p) << "row " << row << " h " << h;
      // The step lies between 1 and p - 2, so it is never 0 and shares no factor with the prime
      // size; repeated steps can therefore reach every slot. For hash 13 and prime 7 it is 1 + 13
      // mod 5 = 4.
      ASSERT_EQ(prime_probe_step(h, row), 1 + h % (p - 2)) << "row " << row << " h " << h;
    }
  }
}

TEST(PrimeTable, SizeIndex) {
  // The cases pair a prime with the number just above it: 1021 is itself the prime of row 7, while
  // 1022 has to move on to row 8.
  const struct {
    size_t n;
    unsigned row;
  } cases[] = {{0, 0},    {7, 0},    {8, 1},           {13, 1},          {14, 2},
               {1021, 7}, {1022, 8}, {2147483647, 28}, {2147483648, 29}, {4294967291, 29}};
  for (const auto& c : cases) EXPECT_EQ(prime_size_index(c.n), c.row) << c.n;
}

TEST(PrimeTableDeathTest, NoPrimeIsLargeEnough) {
  // The argument is one more than the last prime of the table. The anchors require the message to
  // be all that standard error receives.
  EXPECT_DEATH(prime_size_index(4294967292), "^Cannot find prime bigger than 4294967292\n$");
}

TEST(HashCString, RunsTheRecurrence) {
  EXPECT_EQ(hash_c_string(""), 0u);
  EXPECT_EQ(hash_c_string("a"), static_cast<uint32_t>('a' - 113));
  // The unsigned operand makes the arithmetic wrap as the hash does: -16 * 67 + 98 - 113 is -1087,
  // taken modulo 2 to the 32.
  EXPECT_EQ(hash_c_string("ab"), (uint32_t{'a'} - 113) * 67 + 'b' - 113);
  uint32_t expected = 0;
  // Bytes of 0xff show that characters are read as unsigned: each contributes 255 - 113 = 142,
  // where a signed reading would give -114.
  const std::string long_text(1000, '\xff');
  for (unsigned char c : long_text) expected = expected * 67 + c - 113;
  EXPECT_EQ(hash_c_string(long_text.c_str()), expected);
}

TEST(MixHashBytes, EveryByteAndTheLengthCount) {
  // With every byte zero, the contents cannot tell two lengths apart; only the length itself and
  // the rounds it causes can.
  unsigned char block[40] = {};
  std::set<uint32_t> seen;
  // Every length from 0 to 40 (rounds of 12 and every tail) differs, and
  // so does a change of any one byte of a 25-byte block.
  for (size_t length = 0; length <= 40; ++length) seen.insert(mix_hash_bytes(block, length, 0));
  EXPECT_EQ(seen.size(), 41u);
  // 25 bytes make two full rounds and a tail of one byte, so the loop below reaches both paths.
  const uint32_t base = mix_hash_bytes(block, 25, 0);
  for (size_t i = 0; i < 25; ++i) {
    block[i] = 1;
    EXPECT_NE(mix_hash_bytes(block, 25, 0), base) << i;
    // Restoring the byte keeps each comparison to a difference of one byte from the base.
    block[i] = 0;
  }
  EXPECT_NE(mix_hash_bytes(block, 25, 1), base);
  // Bytes beyond the length do not count.
  block[25] = 7;
  EXPECT_EQ(mix_hash_bytes(block, 25, 0), base);
  // Empty: one mix of the constants, the initial value and no length.
  uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = 5;
  mix_hash_words(a, b, c);
  EXPECT_EQ(mix_hash_bytes(block, 0, 5), c);
}

uint32_t text_hash(const void* entry) { return hash_c_string(static_cast<const char*>(entry)); }
int text_equal(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
}
std::vector<std::string> Deleted;
// Copies the text and frees nothing, since the entries given to it are string literals.
void note_delete(void* entry) { Deleted.emplace_back(static_cast<const char*>(entry)); }

// A hash that sends every entry to the same first slot.
uint32_t same_hash(const void*) { return 3; }

// The assertion returns from this helper only, so the calling test carries on after a failure
// here.
void insert(open_hash* table, const char* text) {
  void** slot = open_hash_find_slot(table, text, true);
  ASSERT_NE(slot, nullptr);
  // A slot that already holds an equal text keeps its first pointer.
  if (*slot == nullptr) *slot = const_cast<char*>(text);
}

TEST(OpenHash, InsertFindAndGrow) {
  open_hash* table = open_hash_create(10, text_hash, text_equal, nullptr);
  EXPECT_EQ(table->size, 13u);
  std::vector<std::string> texts;
  // All texts are made before the first insertion. The table keeps their c_str pointers, and a
  // later push_back could move the strings and leave those pointers dangling.
  for (int i = 0; i < 100; ++i) texts.push_back("entry" + std::to_string(i));
  for (size_t i = 0; i < texts.size(); ++i) {
    // The table grows on the insertion that finds it three quarters full.
    const size_t before = table->size;
    // Has to be worked out before the insertion, from the state the table will test. At 13 slots,
    // 9 entries give 36 against 39 and 10 give 40, so the eleventh insertion grows it.
    const bool full = table->n_elements * 4 >= table->size * 3;
    insert(table, texts[i].c_str());
    EXPECT_EQ(table->size != before, full) << i;
  }
  EXPECT_EQ(open_hash_element_count(table), 100u);
  // The last growth comes at 96 entries in 127 slots (384 against 381); twice 96 is 192, and the
  // first prime of the table not below that is 251.
  EXPECT_EQ(table->size, 251u);
  for (const std::string& t : texts) {
    // The copy has another address, so the lookup must succeed by comparing text, yet return the
    // stored pointer.
    const std::string copy = t;
    EXPECT_EQ(open_hash_find_hashed(table, copy.c_str(), hash_c_string(copy.c_str())), t.c_str());
  }
  EXPECT_EQ(open_hash_find_hashed(table, "absent", hash_c_string("absent")), nullptr);
  EXPECT_EQ(open_hash_find_slot(table, "absent", false), nullptr);
  // Inserting an equal text finds the slot that holds it.
  EXPECT_EQ(*open_hash_find_slot(table, std::string("entry7").c_str(), true), texts[7].c_str());
  EXPECT_EQ(open_hash_element_count(table), 100u);
  open_hash_delete(table);
}

TEST(OpenHash, DeletionReusesTheFirstDeletedSlot) {
  Deleted.clear();
  // One hash for all entries puts them on a single probe path, with "a" first, then "b" and "c".
  open_hash* table = open_hash_create(7, same_hash, text_equal, note_delete);
  insert(table, "a");
  insert(table, "b");
  insert(table, "c");
  // The slot pointers stay valid because nothing rebuilds the table: three elements in seven slots
  // give 12 against 21.
  void** a = open_hash_find_slot(table, "a", false);
  void** b = open_hash_find_slot(table, "b", false);
  open_hash_clear_slot(table, a);
  open_hash_clear_slot(table, b);
  EXPECT_EQ(Deleted, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(open_hash_element_count(table), 1u);
  EXPECT_EQ(table->n_elements, 3u);
  EXPECT_EQ(table->n_deleted, 2u);
  // Still found past the deleted slots.
  EXPECT_STREQ(static_cast<char*>(open_hash_find_hashed(table, "c", 3)), "c");
  // A new entry takes the first deleted slot met, without a new element.
  void** slot = open_hash_find_slot(table, "d", true);
  EXPECT_EQ(slot, a);
  EXPECT_EQ(*slot, nullptr);
  *slot = const_cast<char*>("d");
  // The deleted slot was already counted as an element, so reuse lowers only n_deleted and the
  // live count goes from 1 to 2.
  EXPECT_EQ(table->n_elements, 3u);
  EXPECT_EQ(table->n_deleted, 1u);
  open_hash_delete(table);
  // The final deletions follow slot order, so order is ignored, but the multiset still catches a
  // text deleted twice.
  EXPECT_EQ(std::multiset<std::string>(Deleted.begin(), Deleted.end()),
            (std::multiset<std::string>{"a", "b", "c", "d"}));
}

TEST(OpenHashDeathTest, ClearingASlotWithoutAnEntryAborts) {
  open_hash* table = open_hash_create(7, text_hash, text_equal, nullptr);
  // A new table's slots are all null. The death statement runs in a child process, which leaves
  // this table usable for the next check and the final delete.
  EXPECT_DEATH(open_hash_clear_slot(table, &table->entries[0]), "");
  void* outside = nullptr;
  EXPECT_DEATH(open_hash_clear_slot(table, &outside), "");
  open_hash_delete(table);
}

// Answers 1 for the first two slots and 0 at the third. It reads the slot as text, so it relies on
// being given live entries only.
int count_and_stop(void** slot, void* data) {
  auto* seen = static_cast<std::vector<std::string>*>(data);
  seen->emplace_back(static_cast<const char*>(*slot));
  return seen->size() < 3;
}

TEST(OpenHash, TraversalShrinksASparseTableAndStopsOnZero) {
  open_hash* table = open_hash_create(100, text_hash, text_equal, nullptr);
  EXPECT_EQ(table->size, 127u);
  const char* texts[] = {"one", "two", "three", "four", "five", "six"};
  for (const char* t : texts) insert(table, t);
  open_hash_clear_slot(table, open_hash_find_slot(table, "six", false));
  std::vector<std::string> seen;
  open_hash_traverse(table, count_and_stop, &seen);
  // 127 slots for 5 live entries: rebuilt at 13 (the first prime not below
  // 10), the deleted slot gone.
  EXPECT_EQ(table->size, 13u);
  EXPECT_EQ(table->n_elements, 5u);
  EXPECT_EQ(table->n_deleted, 0u);
  EXPECT_EQ(seen.size(), 3u);
  // Rebuilding places every entry anew for 13 slots, so each survivor must be looked up again.
  for (const char* t : texts) {
    if (std::strcmp(t, "six") != 0) {
      EXPECT_NE(open_hash_find_hashed(table, t, text_hash(t)), nullptr);
    }
  }
  open_hash_delete(table);
}

TEST(OpenHash, RemoveEmptyAndCounts) {
  Deleted.clear();
  open_hash* table = open_hash_try_create(3, text_hash, c_strings_equal, note_delete);
  ASSERT_NE(table, nullptr);
  insert(table, "x");
  insert(table, "y");
  EXPECT_STREQ(static_cast<char*>(open_hash_find(table, "x")), "x");
  open_hash_remove(table, "x");
  // Removing a missing text must not run the delete function; the exact list checked below would
  // show it.
  open_hash_remove(table, "absent");
  EXPECT_EQ(open_hash_find(table, "x"), nullptr);
  EXPECT_EQ(open_hash_element_count(table), 1u);
  EXPECT_GE(open_hash_collision_ratio(table), 0.0);
  open_hash_empty(table);
  EXPECT_EQ(open_hash_element_count(table), 0u);
  // Emptying keeps the seven slots, being far below the size at which they are replaced.
  EXPECT_EQ(open_hash_size(table), 7u);
  EXPECT_EQ(Deleted, (std::vector<std::string>{"x", "y"}));
  // The table must be empty here, as entries placed by the old hash would not be found by the new
  // one. The null deleter also keeps note_delete from reading an int as text.
  open_hash_set_callbacks(table, pointer_hash, pointer_equal, nullptr);
  static int a, b;
  void** slot = open_hash_find_slot(table, &a, true);
  *slot = &a;
  EXPECT_EQ(open_hash_find(table, &a), &a);
  EXPECT_EQ(open_hash_find(table, &b), nullptr);
  open_hash_delete(table);
}

// Blocks taken less blocks released.
int Custom_Allocations = 0;
void* counting_calloc(size_t count, size_t size) {
  ++Custom_Allocations;
  return std::calloc(count, size);
}
void counting_free(void* block) {
  --Custom_Allocations;
  std::free(block);
}

TEST(OpenHash, CustomAllocatorServesTableAndSlots) {
  open_hash* table =
      open_hash_create_custom(0, text_hash, text_equal, nullptr, counting_calloc, counting_free);
  EXPECT_EQ(table->size, 7u);
  // One block for the table's record and one for its slots.
  EXPECT_EQ(Custom_Allocations, 2);
  // Six calls but two distinct texts, so only two elements; the four below bring it to six, still
  // at 7 slots because the sixth finds 5 * 4 = 20 against 21.
  for (int i = 0; i < 6; ++i) insert(table, i % 2 ? "odd" : "even");
  insert(table, "x");
  insert(table, "y");
  insert(table, "z");
  insert(table, "w");
  EXPECT_EQ(table->size, 7u);
  insert(table, "v");
  EXPECT_EQ(Custom_Allocations, 2);  // grown: the old slots were released
  EXPECT_EQ(table->size, 13u);
  open_hash_delete(table);
  EXPECT_EQ(Custom_Allocations, 0);
}

// Allocators with an argument: the argument counts the blocks out, and
// refuses to give more than its limit.
struct Allocation_Budget {
  int live = 0;
  int limit = 100;
};
void* budget_calloc(void* arg, size_t count, size_t size) {
  auto* budget = static_cast<Allocation_Budget*>(arg);
  // Tests for equality, so a limit must not be set below the number of blocks already out.
  if (budget->live == budget->limit) return nullptr;
  ++budget->live;
  return std::calloc(count, size);
}
void budget_free(void* arg, void* block) {
  --static_cast<Allocation_Budget*>(arg)->live;
  std::free(block);
}

TEST(OpenHash, AllocatorsWithAnArgumentServeTheTableAndItsGrowth) {
  Allocation_Budget budget;
  open_hash* table =
      open_hash_create_full(5, text_hash, text_equal, nullptr, &budget, budget_calloc, budget_free);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->size, 7u);
  EXPECT_EQ(budget.live, 2);
  // The seventh entry finds six in seven slots: the table grows.
  for (const char* t : {"a", "b", "c", "d", "e", "f", "g"}) insert(table, t);
  EXPECT_EQ(table->size, 13u);
  EXPECT_EQ(budget.live, 2);  // the old slots went back
  // No slots to grow into: no slot for a new entry, the table as it was.
  budget.limit = budget.live;
  // These three fit without growing, the last finding 9 * 4 = 36 against 39. With ten entries "k"
  // needs a larger table, which the budget refuses.
  for (const char* t : {"h", "i", "j"}) insert(table, t);
  EXPECT_EQ(open_hash_find_slot(table, "k", true), nullptr);
  EXPECT_EQ(table->size, 13u);
  EXPECT_EQ(open_hash_element_count(table), 10u);
  for (const char* t : {"a", "f", "j"})
    EXPECT_STREQ(static_cast<char*>(open_hash_find(table, t)), t);
  open_hash_delete(table);
  EXPECT_EQ(budget.live, 0);
  // Neither the record nor the slots to be had: null, nothing kept.
  for (int limit : {0, 1}) {
    // Limit 0 refuses the first block; limit 1 grants it and refuses the second, so the granted
    // one has to be returned.
    budget.limit = limit;
    EXPECT_EQ(open_hash_create_full(5, text_hash, text_equal, nullptr, &budget, budget_calloc,
                                    budget_free),
              nullptr)
        << limit;
    EXPECT_EQ(budget.live, 0) << limit;
  }
}

// Counts the calls only; releasing a record does not lower it.
int Table_Records = 0;
void* record_calloc(size_t count, size_t size) {
  ++Table_Records;
  return std::calloc(count, size);
}
void* no_block(size_t, size_t) { return nullptr; }

TEST(OpenHash, TypedFormTakesItsRecordAndItsSlotsFromTwoAllocators) {
  Table_Records = 0;
  Custom_Allocations = 0;
  open_hash* table = open_hash_create_typed(0, text_hash, text_equal, nullptr, record_calloc,
                                            counting_calloc, counting_free);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Table_Records, 1);
  EXPECT_EQ(Custom_Allocations, 1);
  for (const char* t : {"a", "b", "c", "d", "e", "f", "g"}) insert(table, t);
  EXPECT_EQ(table->size, 13u);
  EXPECT_EQ(Table_Records, 1);
  EXPECT_EQ(Custom_Allocations, 1);  // new slots taken, old ones released
  open_hash_delete(table);
  // The record, then the slots, released with the one function.
  EXPECT_EQ(Custom_Allocations, -1);
  Custom_Allocations = 0;
  EXPECT_EQ(open_hash_create_typed(0, text_hash, text_equal, nullptr, record_calloc, no_block,
                                   counting_free),
            nullptr);
  EXPECT_EQ(Custom_Allocations, -1);  // the record went back
}

}  // namespace
}  // namespace Util
