/*
 * Checks which chunks the pool keeps, how a trim shortens its free list and that an obstack can
 * use it. The pool is shared by the whole program, so each test first trims it to nothing to make
 * the counts start from 0.
 */
#include "compiler/diagnostics/memory-block.h"

#include <gtest/gtest.h>

#include "core/util_obstack.h"

namespace memory_block {
namespace {

TEST(BlockPool, FullBlocksAreKeptOthersFreed) {
  block_pool_trim(0);
  // An obstack chunk starts with its limit pointer.
  char* small = static_cast<char*>(pool_chunk_allocate(4064));
  *reinterpret_cast<char**>(small) = small + 4064;
  pool_chunk_free(small);
  EXPECT_EQ(block_pool_free_count(pool), 0u);

  char* block = static_cast<char*>(pool_chunk_allocate(block_size));
  *reinterpret_cast<char**>(block) = block + block_size;
  pool_chunk_free(block);
  EXPECT_EQ(block_pool_free_count(pool), 1u);
  // The same block comes back. Its first word now holds the list link, so the limit is written
  // again before the block is returned.
  EXPECT_EQ(pool_chunk_allocate(block_size), block);
  EXPECT_EQ(block_pool_free_count(pool), 0u);
  *reinterpret_cast<char**>(block) = block + block_size;
  pool_chunk_free(block);
}

TEST(BlockPool, TrimKeepsTheFirstBlocks) {
  block_pool_trim(0);
  std::vector<char*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(static_cast<char*>(pool_chunk_allocate(block_size)));
  for (char* b : blocks) {
    *reinterpret_cast<char**>(b) = b + block_size;
    pool_chunk_free(b);
  }
  EXPECT_EQ(block_pool_free_count(pool), 4u);
  // Keeping more than there are frees nothing.
  block_pool_trim(9);
  EXPECT_EQ(block_pool_free_count(pool), 4u);
  block_pool_trim(2);
  EXPECT_EQ(block_pool_free_count(pool), 2u);
  EXPECT_EQ(pool.free_list, blocks[3]);  // the last given back is first
  block_pool_trim(-1);
  EXPECT_EQ(block_pool_free_count(pool), 0u);
}

TEST(BlockPool, ServesObstacksAsScratchBuffers) {
  block_pool_trim(0);
  Util::obstack h{};
  Util::_obstack_begin(&h, block_size, 0, pool_chunk_allocate, pool_chunk_free);
  Util::obstack_copy0(&h, "scratch", 7);
  // Freeing with null releases the obstack's only chunk, which has exactly the block size and so
  // lands in the pool. The next begin takes it out again.
  Util::_obstack_free(&h, nullptr);
  EXPECT_EQ(block_pool_free_count(pool), 1u);
  Util::_obstack_begin(&h, block_size, 0, pool_chunk_allocate, pool_chunk_free);
  EXPECT_EQ(block_pool_free_count(pool), 0u);
  Util::_obstack_free(&h, nullptr);
  block_pool_trim(0);
}

}  // namespace
}  // namespace memory_block
