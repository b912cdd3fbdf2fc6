/*
 * Sizes and frees the heap blocks of growable vectors.
 */
#include "compiler/diagnostics/vec.h"

#include <cstdlib>

#include "compiler/diagnostics/diagnostic.h"

namespace vec {

uint32_t calculate_allocation_1(uint32_t capacity, uint32_t needed) {
  ICE_CHECK(needed > capacity, "calculate_allocation_1");
  uint32_t grown;
  if (capacity == 0)
    grown = 4;
  else if (capacity < 16)
    grown = capacity * 2;
  else
    grown = (capacity * 3) >> 1;
  // NEEDED wins when growth falls short or wraps: capacity 0 needing 9 gives 9, not 4.
  return grown < needed ? needed : grown;
}

void release_block(void* block) { std::free(block); }

}  // namespace vec
