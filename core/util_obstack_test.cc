/*
 * Tests the obstack by watching which chunks are alive while objects grow, move and are freed. The
 * allocators used by the fixture and by the test with an argument enter each chunk in a set and
 * expect to find it there on release, so a double or foreign release fails. The fixture begins an
 * obstack with the defaults and frees everything at the end, when its set must be empty.
 */
#include "core/util_obstack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace Util {
namespace {

std::set<void*> Live_Chunks;
void* chunk_allocate(size_t size) {
  void* chunk = std::malloc(size);
  Live_Chunks.insert(chunk);
  return chunk;
}
void chunk_release(void* chunk) {
  EXPECT_EQ(Live_Chunks.erase(chunk), 1u);
  std::free(chunk);
}

class ObstackTest : public testing::Test {
 protected:
  void SetUp() override {
    Live_Chunks.clear();
    ASSERT_EQ(_obstack_begin(&h, 0, 0, chunk_allocate, chunk_release), 1);
  }
  void TearDown() override {
    _obstack_free(&h, nullptr);
    EXPECT_TRUE(Live_Chunks.empty());
  }
  obstack h{};
};

TEST_F(ObstackTest, DefaultsAndAlignedObjects) {
  EXPECT_EQ(h.chunk_size, 4064u);
  EXPECT_EQ(h.alignment_mask, 15u);
  EXPECT_EQ(_obstack_memory_used(&h), 4064u);
  char* a = static_cast<char*>(obstack_copy0(&h, "abc", 3));
  char* b = static_cast<char*>(obstack_alloc(&h, 1));
  EXPECT_STREQ(a, "abc");
  // "abc" and its NUL take 4 bytes, and finishing rounds the next start up to 16.
  EXPECT_EQ(b - a, 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_TRUE(_obstack_allocated_p(&h, a));
  EXPECT_FALSE(_obstack_allocated_p(&h, &h));
}

TEST_F(ObstackTest, PackedTextsWithAZeroMask) {
  // Changing the mask after the start affects later objects: "ab" and its NUL take 3 bytes and the
  // next text follows directly.
  h.alignment_mask = 0;
  char* a = static_cast<char*>(obstack_copy0(&h, "ab", 2));
  char* b = static_cast<char*>(obstack_copy0(&h, "cd", 2));
  EXPECT_EQ(b, a + 3);
}

TEST_F(ObstackTest, AGrowingObjectMovesToALargerChunk) {
  obstack_grow(&h, "first", 5);
  obstack_finish(&h);
  // An object that outgrows the first chunk moves whole into a new one of
  // its size, an eighth more, the mask and 100 bytes.
  std::string big(5000, 'x');
  for (int i = 0; i < 5000; ++i) big[i] = static_cast<char>('a' + i % 26);
  obstack_grow(&h, big.data(), 3000);
  // The first 3000 bytes still fit in the 4064-byte chunk, but these 2000 do not. The new chunk
  // gets 3000 + 2000 + 375 + 15 + 100 = 5490 bytes, and the old one stays because "first" lives in
  // it.
  obstack_grow(&h, big.data() + 3000, 2000);
  EXPECT_EQ(Live_Chunks.size(), 2u);
  EXPECT_EQ(_obstack_memory_used(&h), 4064u + 3000 + 2000 + 3000 / 8 + 15 + 100);
  char* object = static_cast<char*>(obstack_finish(&h));
  EXPECT_EQ(std::string(object, 5000), big);
}

TEST_F(ObstackTest, AnObjectAloneInItsChunkTakesTheChunkWithIt) {
  obstack_grow(&h, "x", 1);
  std::string big(5000, 'y');
  obstack_grow(&h, big.data(), big.size());
  // The first chunk held only the growing object: released.
  EXPECT_EQ(Live_Chunks.size(), 1u);
  EXPECT_EQ(h.chunk->prev, nullptr);
  char* object = static_cast<char*>(obstack_finish(&h));
  EXPECT_EQ(object[0], 'x');
  EXPECT_EQ(std::string(object + 1, 5000), big);
}

TEST_F(ObstackTest, FreeingAnObjectFreesTheChunksAboveIt) {
  char* first = static_cast<char*>(obstack_alloc(&h, 10));
  // 8000 bytes exceed the default chunk, so this object and the next get a chunk each, while the
  // first keeps the original.
  char* second = static_cast<char*>(obstack_alloc(&h, 8000));
  obstack_alloc(&h, 8000);
  EXPECT_EQ(Live_Chunks.size(), 3u);
  // The chunk that holds the freed object is kept and becomes the current one; only the chunk
  // above it goes.
  _obstack_free(&h, second);
  EXPECT_EQ(Live_Chunks.size(), 2u);
  EXPECT_EQ(h.next_free, second);
  EXPECT_EQ(h.object_base, second);
  _obstack_free(&h, first);
  EXPECT_EQ(Live_Chunks.size(), 1u);
  EXPECT_EQ(obstack_alloc(&h, 10), first);
}

TEST_F(ObstackTest, FreeingAnAddressInNoChunkAborts) {
  int outside = 0;
  // The aborting call runs in a child process, so the chunks released there are still held here
  // for TearDown to free.
  EXPECT_DEATH(_obstack_free(&h, &outside), "");
}

// Chunks of an allocator with an argument: the argument keeps their list.
void* listed_allocate(void* arg, size_t size) {
  void* chunk = std::malloc(size);
  static_cast<std::set<void*>*>(arg)->insert(chunk);
  return chunk;
}
void listed_release(void* arg, void* chunk) {
  EXPECT_EQ(static_cast<std::set<void*>*>(arg)->erase(chunk), 1u);
  std::free(chunk);
}

TEST(Obstack, AllocatorsWithAnArgumentServeEveryChunk) {
  const struct {
    size_t chunk_size, alignment;
    size_t used, mask;
  } cases[] = {{0, 0, 4064, 15}, {1000, 8, 1000, 7}, {256, 1, 256, 0}};
  for (const auto& c : cases) {
    std::set<void*> chunks;
    obstack h{};
    ASSERT_EQ(
        _obstack_begin_1(&h, c.chunk_size, c.alignment, listed_allocate, listed_release, &chunks),
        1);
    EXPECT_EQ(_obstack_memory_used(&h), c.used);
    EXPECT_EQ(h.alignment_mask, c.mask);
    EXPECT_EQ(chunks.size(), 1u);
    char* first = static_cast<char*>(obstack_copy0(&h, "kept", 4));
    obstack_alloc(&h, 5000);
    EXPECT_EQ(chunks.size(), 2u) << c.chunk_size;
    // This address is just past "kept" and its NUL, so the text survives while the chunk of the
    // 5000-byte object is released.
    _obstack_free(&h, first + 5);
    EXPECT_EQ(chunks.size(), 1u) << c.chunk_size;
    EXPECT_STREQ(first, "kept");
    _obstack_free(&h, nullptr);
    EXPECT_TRUE(chunks.empty()) << c.chunk_size;
  }
}

}  // namespace
}  // namespace Util

namespace Util {
namespace {

void* no_chunk(size_t) { return nullptr; }

TEST(ObstackDeathTest, AChunkThatCannotBeHadEndsTheProcess) {
  obstack h{};
  // The exit status and message are those of the default handler, which ends the process before
  // new_chunk reaches its abort.
  EXPECT_EXIT(_obstack_begin(&h, 0, 0, no_chunk, std::free), testing::ExitedWithCode(1),
              "^memory exhausted\n$");
}

}  // namespace
}  // namespace Util
