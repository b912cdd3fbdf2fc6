/*
 * Recycles memory blocks through a free list that uses the first word of each free block as its
 * link. That word holds the chunk's limit while the block is in use, so a free reads the limit
 * before overwriting it, and whoever takes a block from the list must store a limit again.
 */
#include "compiler/diagnostics/memory-block.h"

#include <cstdlib>

#include "core/util.h"

namespace memory_block {

block_pool pool = {nullptr};

namespace {

void*& link_of(void* block) { return *static_cast<void**>(block); }

}  // namespace

void block_pool_clear() { pool.free_list = nullptr; }

void block_pool_trim(block_pool& p, int keep) {
  // CUT points at the link to cut, so the list head needs no special case.
  void** cut = &p.free_list;
  for (int i = 0; i < keep; ++i) {
    if (*cut == nullptr) return;
    cut = &link_of(*cut);
  }
  void* block = *cut;
  *cut = nullptr;
  while (block != nullptr) {
    void* next = link_of(block);
    std::free(block);
    block = next;
  }
}

void block_pool_trim(int keep) { block_pool_trim(pool, keep); }

size_t block_pool_free_count(const block_pool& p) {
  size_t count = 0;
  for (void* block = p.free_list; block != nullptr; block = link_of(block)) ++count;
  return count;
}

void* pool_chunk_allocate(size_t size) {
  if (size == block_size && pool.free_list != nullptr) {
    void* block = pool.free_list;
    pool.free_list = link_of(block);
    return block;
  }
  return Util::checked_malloc(size);
}

void pool_chunk_free(void* chunk) {
  char* limit = *static_cast<char**>(chunk);
  // The size is worked out from the limit; just full-size blocks are kept.
  if (limit - static_cast<char*>(chunk) == static_cast<ptrdiff_t>(block_size)) {
    link_of(chunk) = pool.free_list;
    pool.free_list = chunk;
    return;
  }
  std::free(chunk);
}

}  // namespace memory_block
