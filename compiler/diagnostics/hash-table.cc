/*
 * Finds the table size for a requested slot count by binary search over the ascending primes, and
 * reports equality that disagrees with the hash.
 */
#include "compiler/diagnostics/hash-table.h"

#include <cstdio>

namespace hash_table {

unsigned hash_table_higher_prime_index(uint64_t n) {
  unsigned low = 0;
  unsigned high = Util::prime_table_rows;
  while (low != high) {
    const unsigned mid = low + (high - low) / 2;
    if (prime_size_table[mid].prime < n)
      low = mid + 1;
    else
      high = mid;
  }
  // HIGH stays at the row count when N exceeds the largest prime; testing that first avoids
  // reading past the table.
  ICE_CHECK(high < Util::prime_table_rows && prime_size_table[high].prime >= n,
            "hash_table_higher_prime_index");
  return high;
}

void hashtab_chk_error() {
  std::fputs(
      "hash table checking failed: equal operator returns true for a pair of values with a "
      "different hash value\n",
      stderr);
  ICE_FAIL("hashtab_chk_error");
}

}  // namespace hash_table
