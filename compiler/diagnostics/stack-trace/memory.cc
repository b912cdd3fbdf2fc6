// The stack-trace library's memory: blocks carved from anonymous pages, a
// free list of at most 16 blocks, growable byte vectors over them, and an
// in-place sort.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "compiler/diagnostics/stack-trace/pellory.h"

namespace pellory {

namespace {

constexpr size_t Smallest_Kept_Block = sizeof(free_block);  // 16 bytes
constexpr int Free_List_Limit = 16;
constexpr size_t Unmapped_Block_Size = 65536;

size_t round_up(size_t n, size_t unit) { return (n + unit - 1) & ~(unit - 1); }

// The try-lock of a shared state: false when another thread holds it.
bool take_lock(pellory_state* state) {
  if (!state->multi_threaded) return true;
  return __atomic_exchange_n(&state->allocator_busy, 1, __ATOMIC_ACQUIRE) == 0;
}

void drop_lock(pellory_state* state) {
  if (state->multi_threaded) __atomic_store_n(&state->allocator_busy, 0, __ATOMIC_RELEASE);
}

// Puts a block on the free list (the lock held).  The list keeps at most 16
// blocks: a full list gives up its smallest block for a larger new one, and
// drops a new one that is no larger than its smallest.
void keep_free_block(pellory_state* state, void* block, size_t size) {
  // The bookkeeping needs an 8-byte boundary: a block that starts off one
  // (the rest of a detached vector) gives up its first bytes.
  const size_t misalignment = reinterpret_cast<uintptr_t>(block) % 8;
  if (misalignment != 0) {
    const size_t skipped = 8 - misalignment;
    if (size <= skipped) return;
    block = static_cast<char*>(block) + skipped;
    size -= skipped;
  }
  if (size < Smallest_Kept_Block) return;
  int count = 0;
  free_block** smallest = nullptr;
  for (free_block** link = &state->free_list; *link != nullptr; link = &(*link)->next) {
    ++count;
    if (smallest == nullptr || (*link)->size < (*smallest)->size) smallest = link;
  }
  if (count >= Free_List_Limit) {
    if ((*smallest)->size >= size) return;
    *smallest = (*smallest)->next;
  }
  free_block* fresh = static_cast<free_block*>(block);
  fresh->next = state->free_list;
  fresh->size = size;
  state->free_list = fresh;
}

}  // namespace

size_t pellory_page_size() { return static_cast<size_t>(::getpagesize()); }

void* pellory_allocate(pellory_state* state, size_t size, error_handler on_error, void* data) {
  const size_t rounded = round_up(size, 8);
  if (take_lock(state)) {
    for (free_block** link = &state->free_list; *link != nullptr; link = &(*link)->next) {
      free_block* block = *link;
      if (block->size < size) continue;
      *link = block->next;
      const size_t block_size = block->size;
      if (block_size > rounded && block_size - rounded > Smallest_Kept_Block - 1)
        keep_free_block(state, reinterpret_cast<char*>(block) + rounded, block_size - rounded);
      drop_lock(state);
      return block;
    }
    drop_lock(state);
  }
  const size_t mapped = round_up(size, pellory_page_size());
  void* page = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    if (on_error != nullptr) on_error(data, "mmap", errno);
    return nullptr;
  }
  if (mapped > rounded)
    pellory_release(state, static_cast<char*>(page) + rounded, mapped - rounded, on_error, data);
  return page;
}

void pellory_release(pellory_state* state, void* block, size_t size, error_handler, void*) {
  const size_t page = pellory_page_size();
  if (size >= Unmapped_Block_Size && reinterpret_cast<uintptr_t>(block) % page == 0 &&
      size % page == 0) {
    const int saved = errno;
    const bool unmapped = ::munmap(block, size) == 0;
    errno = saved;
    if (unmapped) return;
  }
  if (!take_lock(state)) return;
  keep_free_block(state, block, size);
  drop_lock(state);
}

void* pellory_vector_extend(pellory_state* state, size_t n, error_handler on_error, void* data,
                            pellory_vector* vector) {
  if (vector->alc < n) {
    const size_t page = pellory_page_size();
    size_t allocation;
    if (vector->size == 0) {
      allocation = 16 * n;
    } else {
      const size_t total = vector->size + n;
      allocation = total < page ? (2 * total < page ? 2 * total : page) : round_up(2 * total, page);
    }
    void* base = pellory_allocate(state, allocation, on_error, data);
    if (base == nullptr) return nullptr;
    if (vector->base != nullptr) {
      std::memcpy(base, vector->base, vector->size);
      pellory_release(state, vector->base, vector->size + vector->alc, on_error, data);
    }
    vector->base = base;
    vector->alc = allocation - vector->size;
  }
  void* fresh = static_cast<char*>(vector->base) + vector->size;
  vector->size += n;
  vector->alc -= n;
  return fresh;
}

void* pellory_vector_detach(pellory_state*, pellory_vector* vector, error_handler, void*) {
  void* detached = vector->base;
  vector->base = static_cast<char*>(vector->base) + vector->size;
  vector->size = 0;
  return detached;
}

int pellory_vector_trim(pellory_state* state, pellory_vector* vector, error_handler on_error,
                        void* data) {
  // From the first 8-byte boundary after the used bytes (the base of a
  // detached vector need not lie on one); spare room that does not reach
  // it stays as it is.
  if (vector->base != nullptr) {
    const uintptr_t used_end = reinterpret_cast<uintptr_t>(vector->base) + vector->size;
    const uintptr_t end = used_end + vector->alc;
    const uintptr_t from = round_up(used_end, 8);
    if (end > from)
      pellory_release(state, reinterpret_cast<void*>(from), end - from, on_error, data);
  }
  vector->alc = 0;
  if (vector->size == 0) vector->base = nullptr;
  return 1;
}

namespace {

void swap_records(char* a, char* b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const char c = a[i];
    a[i] = b[i];
    b[i] = c;
  }
}

}  // namespace

void pellory_sort(void* base_pointer, size_t count, size_t size,
                  int (*compare)(const void*, const void*)) {
  char* base = static_cast<char*>(base_pointer);
  // The smaller side is sorted by recursion, the larger one by the loop, so
  // the depth stays logarithmic.
  while (count > 1) {
    swap_records(base, base + (count / 2) * size, size);
    size_t m = 0;
    for (size_t i = 1; i < count; ++i) {
      if (compare(base, base + i * size) > 0) {
        ++m;
        if (i != m) swap_records(base + i * size, base + m * size, size);
      }
    }
    if (m != 0) swap_records(base, base + m * size, size);
    if (2 * m >= count) {
      pellory_sort(base + (m + 1) * size, count - m - 1, size, compare);
      count = m;
    } else {
      pellory_sort(base, m, size, compare);
      base += (m + 1) * size;
      count = count - m - 1;
    }
  }
}

}  // namespace pellory
