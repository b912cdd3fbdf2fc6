// Comparing runs of characters a machine word at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Word_Compare {

// Whether characters FROM to N - 1 of A and B are the same, where N is at
// least 8: whole words from FROM on, the last one ending at N (it may
// overlap the words compared before).
inline bool Same_Words(const char* a, const char* b, size_t n, size_t from = 0) {
  for (size_t i = from; i + 8 < n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  uint64_t x, y;
  std::memcpy(&x, a + n - 8, 8);
  std::memcpy(&y, b + n - 8, 8);
  return x == y;
}

}  // namespace Word_Compare
