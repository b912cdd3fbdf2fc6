// The pool of 64 KiB memory blocks behind the scratch text buffers: blocks
// given back are kept on a free list (linked through their first word) for
// the next request of that size, until a trim frees them.
#pragma once

#include <cstddef>

namespace memory_block {

inline constexpr size_t block_size = 65536;

struct block_pool {
  void* free_list;
};

// The program's pool (empty until blocks come back to it).
extern block_pool pool;

// Empties the free list without freeing (start-up).
void block_pool_clear();
// Keeps the first KEEP blocks of the free list and frees the rest (all of
// them when KEEP is 0 or less).
void block_pool_trim(int keep);
void block_pool_trim(block_pool& pool, int keep);
// The number of blocks on the free list.
size_t block_pool_free_count(const block_pool& pool);

// The chunk functions of obstacks that serve as scratch buffers: a chunk
// starts with its limit pointer.
void* pool_chunk_allocate(size_t size);
void pool_chunk_free(void* chunk);

}  // namespace memory_block
