/*
 * Sorts an array by halving it until a run fits a network, then merging the halves on the way back
 * up. The entries wrap the caller's comparison in a sorter and reach sort_with, which decodes the
 * element size, picks the network limit and provides the scratch area before the recursion starts.
 * Each merge writes straight into the output, because the left half has been sorted somewhere else
 * first.
 */
#include "compiler/diagnostics/sort.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/util.h"

namespace sort {

namespace {

struct sorter {
  size_t size;
  size_t network_limit;  // 5, or 3 for the stable entries
  compare_function plain;
  compare_with_data with_data;
  void* data;

  // The entries set exactly one of plain and with_data; data matters only for the second.
  int compare(const void* a, const void* b) const {
    return plain != nullptr ? plain(a, b) : with_data(a, b, data);
  }

  void move(char* to, const char* from) const {
    if (size == 8)
      std::memcpy(to, from, 8);
    else if (size == 4)
      std::memcpy(to, from, 4);
    else
      std::memcpy(to, from, size);
  }

  void swap(char* a, char* b) const {
    for (size_t i = 0; i < size; ++i) {
      const char c = a[i];
      a[i] = b[i];
      b[i] = c;
    }
  }

  // Sorts N (at most 5) elements of IN into OUT, which may be IN itself.
  void network(char* in, size_t n, char* out) const {
    // Only these pointers are exchanged while comparing; the elements stay put until the order is
    // known.
    const char* e[5];
    for (size_t i = 0; i < n; ++i) e[i] = in + i * size;
    auto exchange = [&](int i, int j) {
      // Equal elements are not exchanged, but the networks of 4 and 5 also compare places that are
      // not adjacent. With keys 2, 2, 1, 3 the first 2 changes places with the 1 and lands behind
      // the second 2, so stable sorts stop at 3.
      if (compare(e[j], e[i]) < 0) {
        const char* t = e[i];
        e[i] = e[j];
        e[j] = t;
      }
    };
    switch (n) {
      case 5:
        exchange(0, 1), exchange(3, 4), exchange(2, 4), exchange(2, 3), exchange(0, 3);
        exchange(1, 4), exchange(0, 2), exchange(1, 3), exchange(1, 2);
        break;
      case 4:
        exchange(0, 1), exchange(2, 3), exchange(0, 2), exchange(1, 3), exchange(1, 2);
        break;
      case 3:
        exchange(0, 1), exchange(1, 2), exchange(0, 1);
        break;
      case 2:
        exchange(0, 1);
        break;
      default:
        break;
    }
    if (out != in) {
      for (size_t i = 0; i < n; ++i) move(out + i * size, e[i]);
      return;
    }
    // In place: every element is read before its place is written, by
    // swaps that follow the order found.
    size_t where[5];  // the place that each original element has now
    size_t whose[5];  // the original element at each place
    for (size_t i = 0; i < n; ++i) where[i] = whose[i] = i;
    // For keys 2, 3, 1 the order found is originals 2, 0, 1. Place 0 swaps with place 2, giving 1,
    // 3, 2; where[0] is now 2, so place 1 swaps with place 2 and the run is sorted.
    for (size_t k = 0; k < n; ++k) {
      const size_t original = static_cast<size_t>(e[k] - in) / size;
      const size_t from = where[original];
      if (from == k) continue;
      swap(in + k * size, in + from * size);
      const size_t displaced = whose[k];
      whose[from] = displaced;
      where[displaced] = from;
      whose[k] = original;
      where[original] = k;
    }
  }

  // Sorts N elements from IN into OUT with scratch TMP (IN and OUT may be
  // the same array).
  void run(char* in, size_t n, char* out, char* tmp) const {
    if (n <= network_limit) {
      network(in, n, out);
      return;
    }
    const size_t nl = n / 2;
    const size_t nr = n - nl;
    run(in + nl * size, nr, out + nl * size, tmp);
    char* left = in == out ? tmp : in;
    // If IN is not OUT, the right half of IN has already been sorted into OUT and is free as
    // scratch. If IN is OUT, that half holds sorted data, but this call then writes to TMP, and a
    // call with distinct arrays never touches the scratch it is given.
    run(in, nl, left, in + nl * size);
    char* right = out + nl * size;
    char* const right_end = out + n * size;
    char* const left_end = left + nl * size;
    // The right half already lies in its final place, so when its least element is not below the
    // greatest of the left, copying the left half finishes the merge.
    if (compare(right, left_end - size) >= 0) {
      std::memcpy(out, left, nl * size);
      return;
    }
    char* to = out;
    // The write position cannot pass the unread right elements while left ones remain, and right
    // elements left over at the end are already in place.
    while (left < left_end && right < right_end) {
      if (compare(right, left) < 0) {
        move(to, right);
        right += size;
      } else {
        move(to, left);
        left += size;
      }
      to += size;
    }
    if (left < left_end) std::memcpy(to, left, static_cast<size_t>(left_end - left));
  }
};

void sort_with(void* base, size_t count, ptrdiff_t size, sorter s) {
  if (count < 2) return;
  s.network_limit = 5;
  if (size < 0) {
    // Bit inversion undoes itself: 8 arrives as -9 and becomes 8 again.
    size = ~size;
    s.network_limit = 3;
  }
  s.size = static_cast<size_t>(size);
  const size_t scratch = scratch_bytes(count, s.size);
  // The comparison function also reads elements that lie in the scratch area, so it has to be
  // aligned for them.
  alignas(16) char local[local_scratch_limit];
  char* tmp =
      scratch <= local_scratch_limit ? local : static_cast<char*>(Util::checked_malloc(scratch));
  s.run(static_cast<char*>(base), count, static_cast<char*>(base), tmp);
  if (tmp != local) std::free(tmp);
}

}  // namespace

void merge_sort(void* base, size_t count, ptrdiff_t size, compare_function compare) {
  sort_with(base, count, size, sorter{0, 0, compare, nullptr, nullptr});
}

void merge_sort_with_data(void* base, size_t count, ptrdiff_t size, compare_with_data compare,
                          void* data) {
  sort_with(base, count, size, sorter{0, 0, nullptr, compare, data});
}

void stable_merge_sort(void* base, size_t count, size_t size, compare_function compare) {
  merge_sort(base, count, ~static_cast<ptrdiff_t>(size), compare);
}

void stable_merge_sort_with_data(void* base, size_t count, size_t size, compare_with_data compare,
                                 void* data) {
  merge_sort_with_data(base, count, ~static_cast<ptrdiff_t>(size), compare, data);
}

}  // namespace sort
