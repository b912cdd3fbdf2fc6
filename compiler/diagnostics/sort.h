// The merge sort that every sorting call of the diagnostics code uses:
// sorting networks for the smallest runs, merges that take the left run on
// ties, and a scratch area of half the elements (on the stack up to 256
// bytes).  The stable entries keep equal elements in input order.
#pragma once

#include <cstddef>

namespace sort {

using compare_function = int (*)(const void* a, const void* b);
using compare_with_data = int (*)(const void* a, const void* b, void* data);

// A negative SIZE is the bit-inverted element size and asks for the stable
// network limit (what the stable entries pass).
void merge_sort(void* base, size_t count, ptrdiff_t size, compare_function compare);
void merge_sort_with_data(void* base, size_t count, ptrdiff_t size, compare_with_data compare,
                          void* data);
void stable_merge_sort(void* base, size_t count, size_t size, compare_function compare);
void stable_merge_sort_with_data(void* base, size_t count, size_t size, compare_with_data compare,
                                 void* data);

// The scratch bytes a sort of COUNT elements of SIZE bytes needs, and the
// most that it keeps on the stack.
inline constexpr size_t local_scratch_limit = 256;
inline constexpr size_t scratch_bytes(size_t count, size_t size) { return size * (count / 2); }

}  // namespace sort
