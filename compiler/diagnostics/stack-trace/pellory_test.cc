/*
 * Exercises the stack-trace library from its allocator up to whole stack walks, comparing exact
 * sizes, addresses and messages. The memory tests start from zeroed states and read the free list
 * directly, so they depend on the allocator's rounding and splitting rules. Tests that pass
 * handlers give them a log as opaque data; the handlers append to it, so the expected lists also
 * fix the order and number of calls. Walks and lookups that succeed read the running test program
 * itself.
 */
#include "compiler/diagnostics/stack-trace/pellory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace pellory {
namespace {

// What the handlers of one call saw (frame and error handlers share their
// data).
struct error_log {
  std::vector<std::pair<std::string, int>> errors;
  std::vector<uintptr_t> pcs;
  std::vector<bool> with_file_or_function;
  int stop_at = 0;  // 1-based frame to stop at, 0 for none
  int stop_result = 0;
};
using frame_log = error_log;

void log_error(void* data, const char* message, int error_number) {
  static_cast<error_log*>(data)->errors.emplace_back(message, error_number);
}

std::vector<uint64_t> free_sizes(const pellory_state& state) {
  std::vector<uint64_t> sizes;
  for (const free_block* b = state.free_list; b != nullptr; b = b->next) sizes.push_back(b->size);
  return sizes;
}

// Sixteen blocks of SIZE bytes on the free list of STATE, from one page.
std::vector<char*> fill_free_list(pellory_state& state, size_t size) {
  // A zeroed state has nothing to reuse, so this maps fresh memory. The 4096 bytes hold exactly 16
  // slots of 256, which keeps the blocks apart as long as SIZE + 2 is at most 256.
  char* page = static_cast<char*>(pellory_allocate(&state, 4096, nullptr, nullptr));
  state.free_list = nullptr;
  std::vector<char*> blocks;
  for (int i = 0; i < 16; ++i) {
    blocks.push_back(page + i * 256);
    // The added 0, 1 or 2 makes the sizes unequal: six blocks get SIZE, five SIZE + 1 and five
    // SIZE + 2.
    pellory_release(&state, page + i * 256, size + i % 3, nullptr, nullptr);
  }
  return blocks;
}

TEST(PelloryMemory, AllocatingFromAnEmptyStateMapsAPageAndKeepsTheRest) {
  pellory_state state{};
  void* block = pellory_allocate(&state, 100, nullptr, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % pellory_page_size(), 0u);
  // The request of 100 is rounded up to a multiple of 8, so the rest starts at 104 and is 3992
  // bytes long with 4096-byte pages.
  ASSERT_EQ(free_sizes(state), std::vector<uint64_t>{pellory_page_size() - 104});
  EXPECT_EQ(reinterpret_cast<char*>(state.free_list), static_cast<char*>(block) + 104);
  // The next small request is carved from that rest, first fit.
  void* next = pellory_allocate(&state, 30, nullptr, nullptr);
  EXPECT_EQ(next, static_cast<char*>(block) + 104);
  EXPECT_EQ(free_sizes(state), std::vector<uint64_t>{pellory_page_size() - 104 - 32});
}

TEST(PelloryMemory, ReleasedBlocksUnderSixteenBytesAreDropped) {
  pellory_state state{};
  alignas(16) char room[64];
  // A free block stores its next pointer and size inside itself, which takes 16 bytes, so 12 bytes
  // could not be linked into the list.
  pellory_release(&state, room, 12, nullptr, nullptr);
  EXPECT_TRUE(free_sizes(state).empty());
  pellory_release(&state, room, 24, nullptr, nullptr);
  EXPECT_EQ(free_sizes(state), std::vector<uint64_t>{24});
  // A block off an 8-byte boundary is kept from the next one.
  state.free_list = nullptr;
  pellory_release(&state, room + 3, 40, nullptr, nullptr);
  // The start moves up 5 bytes, from room + 3 to room + 8, and the 40 bytes shrink by the same 5
  // to 35.
  EXPECT_EQ(reinterpret_cast<char*>(state.free_list), room + 8);
  EXPECT_EQ(free_sizes(state), std::vector<uint64_t>{35});
  // The earlier block overlaps the one released next, so it must leave the list first.
  state.free_list = nullptr;
  pellory_release(&state, room, 24, nullptr, nullptr);
  // A surplus of 15 bytes or less stays with the block handed out.
  void* block = pellory_allocate(&state, 9, nullptr, nullptr);
  EXPECT_EQ(block, room);
  // 9 rounds up to 16, leaving 8 of the 24 bytes. That is too few for a free block's header, so
  // the block is handed out whole.
  EXPECT_TRUE(free_sizes(state).empty());
}

TEST(PelloryMemory, AFullFreeListKeepsItsLargestBlocks) {
  pellory_state state{};
  fill_free_list(state, 40);  // sizes 40, 41 and 42
  ASSERT_EQ(free_sizes(state).size(), 16u);
  const std::vector<uint64_t> before = free_sizes(state);
  alignas(16) char smaller[32];
  pellory_release(&state, smaller, 32, nullptr, nullptr);
  // On a full list a newcomer must be larger than the smallest entry, here 40. Neither 32 nor the
  // tie at 40 below is, so the list stays the same down to its order.
  EXPECT_EQ(free_sizes(state), before);
  alignas(16) char equal[40];
  pellory_release(&state, equal, 40, nullptr, nullptr);
  EXPECT_EQ(free_sizes(state), before);

  alignas(16) char larger[64];
  pellory_release(&state, larger, 64, nullptr, nullptr);
  std::vector<uint64_t> after = free_sizes(state);
  ASSERT_EQ(after.size(), 16u);
  EXPECT_EQ(after.front(), 64u);
  // The first of the equal smallest blocks (size 40) went; the last pushed
  // of them is the first on the list.
  EXPECT_EQ(std::count(before.begin(), before.end(), 40u) - 1,
            std::count(after.begin(), after.end(), 40u));
}

TEST(PelloryMemory, LargePageAlignedBlocksGoBackToTheSystem) {
  pellory_state state{};
  const size_t size = 65536;
  void* block = pellory_allocate(&state, size, nullptr, nullptr);
  ASSERT_NE(block, nullptr);
  // The size is a whole number of pages, so the mapping leaves no rest to put on the list.
  EXPECT_TRUE(free_sizes(state).empty());
  pellory_release(&state, block, size, nullptr, nullptr);
  EXPECT_TRUE(free_sizes(state).empty());
  // One page less is kept.
  void* smaller = pellory_allocate(&state, size - pellory_page_size(), nullptr, nullptr);
  pellory_release(&state, smaller, size - pellory_page_size(), nullptr, nullptr);
  EXPECT_EQ(free_sizes(state), std::vector<uint64_t>{size - pellory_page_size()});
}

TEST(PelloryMemory, ASharedStateThatFindsTheLockTakenMapsAndDrops) {
  pellory_state state{};
  state.multi_threaded = 1;
  alignas(16) char room[64];
  pellory_release(&state, room, 64, nullptr, nullptr);
  ASSERT_EQ(free_sizes(state), std::vector<uint64_t>{64});
  // Imitates another thread that holds the lock. It is a try-lock, so both calls below go on
  // without it instead of waiting.
  state.allocator_busy = 1;
  void* block = pellory_allocate(&state, 32, nullptr, nullptr);
  EXPECT_NE(block, room);  // mapped afresh, the free list untouched
  alignas(16) char other[64];
  pellory_release(&state, other, 64, nullptr, nullptr);
  EXPECT_EQ(free_sizes(state), std::vector<uint64_t>{64});
  state.allocator_busy = 0;
  EXPECT_EQ(pellory_allocate(&state, 32, nullptr, nullptr), room);
}

TEST(PelloryVector, GrowthRule) {
  pellory_state state{};
  pellory_vector vector{};
  const size_t page = pellory_page_size();
  char* first = static_cast<char*>(pellory_vector_extend(&state, 10, nullptr, nullptr, &vector));
  ASSERT_NE(first, nullptr);
  std::memcpy(first, "0123456789", 10);
  EXPECT_EQ(vector.size, 10u);
  EXPECT_EQ(vector.alc, 150u);  // 16 x 10 allocated
  pellory_vector_extend(&state, 150, nullptr, nullptr, &vector);
  EXPECT_EQ(vector.alc, 0u);
  // 161 in use: twice that.
  pellory_vector_extend(&state, 1, nullptr, nullptr, &vector);
  EXPECT_EQ(vector.size + vector.alc, 322u);
  EXPECT_EQ(std::memcmp(vector.base, "0123456789", 10), 0);
  // Near the page size: the page.
  pellory_vector_extend(&state, page - 400, nullptr, nullptr, &vector);
  // With 4096-byte pages 3857 bytes are needed. Twice that would pass the page, so one page is
  // allocated and 239 bytes stay spare.
  EXPECT_EQ(vector.size + vector.alc, page);
  // Beyond it: twice the total in whole pages.
  pellory_vector_extend(&state, page, nullptr, nullptr, &vector);
  const size_t total = page - 400 + 161 + page;
  EXPECT_EQ(vector.size, total);
  // With 4096-byte pages the total is 3857 + 4096 = 7953, doubled to 15906 and rounded up to four
  // pages, 16384.
  EXPECT_EQ(vector.size + vector.alc, (2 * total + page - 1) / page * page);
  EXPECT_EQ(std::memcmp(vector.base, "0123456789", 10), 0);
}

TEST(PelloryVector, DetachAndTrim) {
  pellory_state state{};
  pellory_vector vector{};
  pellory_vector_extend(&state, 13, nullptr, nullptr, &vector);  // 208 allocated
  char* base = static_cast<char*>(vector.base);
  EXPECT_EQ(pellory_vector_detach(&state, &vector, nullptr, nullptr), base);
  EXPECT_EQ(vector.base, base + 13);
  EXPECT_EQ(vector.size, 0u);
  EXPECT_EQ(vector.alc, 195u);
  pellory_vector_extend(&state, 3, nullptr, nullptr, &vector);
  // Bytes are handed out back to back, so base + 13 is not aligned, and a reader that needs
  // alignment cannot assume it after a detach.
  EXPECT_EQ(vector.base, base + 13);  // the spare room is used in place

  state.free_list = nullptr;
  EXPECT_EQ(pellory_vector_trim(&state, &vector, nullptr, nullptr), 1);
  EXPECT_EQ(vector.alc, 0u);
  // From the 8-byte boundary after the 16 bytes used since the base (13
  // detached, 3 in use) to the end of the 208 allocated.
  EXPECT_EQ(free_sizes(state), std::vector<uint64_t>{208 - 16});
  EXPECT_EQ(reinterpret_cast<char*>(state.free_list), base + 16);

  pellory_vector empty{};
  pellory_vector_extend(&state, 4, nullptr, nullptr, &empty);
  // Moves the four bytes from used to spare, keeping size + alc equal to the 64 allocated. This
  // gives a vector that owns memory but holds no data.
  empty.size = 0;
  empty.alc += 4;
  pellory_vector_trim(&state, &empty, nullptr, nullptr);
  EXPECT_EQ(empty.base, nullptr);
}

// Compares instead of subtracting, which could overflow for distant keys. It also serves records
// whose first member is an int key, since a pointer to such a record points to that member.
int compare_keys(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a);
  const int y = *static_cast<const int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

TEST(PellorySort, SortsInPlace) {
  std::mt19937 random(7);
  for (size_t count : {0, 1, 2, 3, 10, 1000}) {
    for (int range : {3, 1000000}) {
      std::vector<int> keys(count);
      for (int& k : keys) k = static_cast<int>(random() % range);
      std::vector<int> expected = keys;
      std::sort(expected.begin(), expected.end());
      pellory_sort(keys.data(), keys.size(), sizeof(int), compare_keys);
      EXPECT_EQ(keys, expected) << count << " keys below " << range;
    }
  }
}

TEST(PellorySort, ManyEqualKeysAndWideRecords) {
  std::vector<int> equal(3000, 42);
  pellory_sort(equal.data(), equal.size(), sizeof(int), compare_keys);
  EXPECT_EQ(equal, std::vector<int>(3000, 42));

  struct wide {
    int key;
    char payload[13];
  };
  std::vector<wide> records(200);
  for (size_t i = 0; i < records.size(); ++i) {
    // 37 and 101 share no factor, so the first 101 records get the keys 0 to 100 once each in
    // mixed order (0, 37, 74, 10 and so on), and the other 99 repeat the sequence.
    records[i].key = static_cast<int>((i * 37) % 101);
    std::snprintf(records[i].payload, sizeof records[i].payload, "%d", records[i].key);
  }
  pellory_sort(records.data(), records.size(), sizeof(wide), compare_keys);
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) {
      EXPECT_LE(records[i - 1].key, records[i].key);
    }
    // The payload was written from the key before sorting, so a mismatch would mean that a record
    // was split while it moved.
    EXPECT_EQ(std::to_string(records[i].key), records[i].payload);
  }
}

TEST(PelloryFiles, OpenReportsOrFlagsFailures) {
  error_log log;
  // Starts out true so that the check below proves a successful open clears it.
  bool missing = true;
  int fd = pellory_open_file("/proc/self/exe", log_error, &log, &missing);
  EXPECT_GE(fd, 0);
  EXPECT_FALSE(missing);
  EXPECT_EQ(pellory_close_file(fd, log_error, &log), 1);

  EXPECT_EQ(pellory_open_file("/nonexistent/file", log_error, &log, &missing), -1);
  EXPECT_TRUE(missing);
  EXPECT_TRUE(log.errors.empty());

  EXPECT_EQ(pellory_open_file("/nonexistent/file", log_error, &log, nullptr), -1);
  // /etc/passwd is a regular file, so a path below it fails with ENOTDIR. That is neither absence
  // nor missing permission, so it is reported although the flag is supplied.
  EXPECT_EQ(pellory_open_file("/etc/passwd/below", log_error, &log, &missing), -1);
  EXPECT_FALSE(missing);
  const std::vector<std::pair<std::string, int>> expected{{"/nonexistent/file", ENOENT},
                                                          {"/etc/passwd/below", ENOTDIR}};
  EXPECT_EQ(log.errors, expected);

  // The descriptor was closed above and no open has succeeded since, so its number is still unused
  // and closing it again fails with EBADF.
  EXPECT_EQ(pellory_close_file(fd, log_error, &log), 0);
  EXPECT_EQ(log.errors.back(), std::make_pair(std::string("close"), EBADF));
}

TEST(PelloryFiles, WindowsStartAtTheRequestedByte) {
  Test_Support::Temp_Dir dir;
  std::string text(3 * pellory_page_size(), '.');
  // Five bytes into the second page. mmap accepts only page-aligned offsets, so the window must
  // map from the page's start and point data 5 bytes into it.
  const size_t offset = pellory_page_size() + 5;
  std::memcpy(&text[offset], "window", 6);
  const std::string path = Test_Support::Write_File(dir / "data", text);
  error_log log;
  const int fd = pellory_open_file(path.c_str(), log_error, &log, nullptr);
  ASSERT_GE(fd, 0);
  pellory_state state{};
  file_window window{};
  ASSERT_EQ(pellory_map_window(&state, fd, offset, 6, log_error, &log, &window), 1);
  EXPECT_EQ(std::string(static_cast<const char*>(window.data), 6), "window");
  EXPECT_EQ(window.length, pellory_page_size());
  EXPECT_EQ(static_cast<const char*>(window.data) - static_cast<char*>(window.base), 5);
  pellory_unmap_window(&state, &window, log_error, &log);
  // A range that crosses a page boundary maps both pages.
  ASSERT_EQ(pellory_map_window(&state, fd, pellory_page_size() - 2, 4, log_error, &log, &window),
            1);
  EXPECT_EQ(window.length, 2 * pellory_page_size());
  pellory_unmap_window(&state, &window, log_error, &log);
  pellory_close_file(fd, log_error, &log);
  EXPECT_EQ(pellory_map_window(&state, fd, 0, 6, log_error, &log, &window), 0);
  EXPECT_EQ(log.errors, (std::vector<std::pair<std::string, int>>{{"mmap", EBADF}}));
}

int log_frame(void* data, uintptr_t pc, const char* file, int, const char* function) {
  frame_log* log = static_cast<frame_log*>(data);
  log->pcs.push_back(pc);
  log->with_file_or_function.push_back(file != nullptr || function != nullptr);
  // The count is taken after the push, so it is at least 1 and a stop_at of 0 never matches.
  return static_cast<int>(log->pcs.size()) == log->stop_at ? log->stop_result : 0;
}

// Walks from here and records where it must come back to.
__attribute__((noinline)) int walk_from_here(pellory_state* state, int skip, frame_log& frames,
                                             uintptr_t& return_address) {
  // Not being inlined gives this function its own frame, so its return address is the place in the
  // test where the next frame of the walk must lie.
  return_address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  const int result = pellory_walk_stack(state, skip, log_frame, log_error, &frames);
  asm volatile("" ::: "memory");  // no tail call
  return result;
}

TEST(PelloryWalk, SkipsFramesAndStopsOnTheHandlersResult) {
  error_log errors;
  pellory_state* state = pellory_new_state(nullptr, 0, log_error, &errors);
  ASSERT_NE(state, nullptr);
  frame_log all;
  uintptr_t back = 0;
  EXPECT_EQ(walk_from_here(state, 0, all, back), 0);
  ASSERT_GE(all.pcs.size(), 3u);
  // The first frame is the caller of the walk, at its call instruction.
  const uintptr_t start = reinterpret_cast<uintptr_t>(&walk_from_here);
  EXPECT_GT(all.pcs[0], start);
  EXPECT_LT(all.pcs[0], start + 512);
  // The walk reports a return address minus one, which falls inside the call instruction.
  EXPECT_EQ(all.pcs[1], back - 1);
  // The frames of this test program are resolved.
  EXPECT_TRUE(all.with_file_or_function[0]);
  EXPECT_TRUE(all.with_file_or_function[1]);

  frame_log skipped;
  walk_from_here(state, 1, skipped, back);
  ASSERT_FALSE(skipped.pcs.empty());
  EXPECT_EQ(skipped.pcs[0], back - 1);

  frame_log stopped;
  stopped.stop_at = 3;
  stopped.stop_result = 7;
  EXPECT_EQ(walk_from_here(state, 0, stopped, back), 7);
  EXPECT_EQ(stopped.pcs.size(), 3u);
  EXPECT_TRUE(errors.errors.empty());
  EXPECT_TRUE(all.errors.empty());
}

TEST(PelloryWalk, AnExecutableThatCannotBeReadFailsEveryLookup) {
  error_log errors;
  pellory_state* state = pellory_new_state("/etc/passwd/below", 0, log_error, &errors);
  ASSERT_NE(state, nullptr);
  frame_log frames;
  uintptr_t back = 0;
  walk_from_here(state, 0, frames, back);
  // Each frame's lookup fails, the first with the reason and every later
  // one at once; none reaches the frame handler.
  EXPECT_TRUE(frames.pcs.empty());
  // A failed lookup answers 0, which does not stop the walk, so later frames add their own errors.
  ASSERT_GE(frames.errors.size(), 2u);
  EXPECT_EQ(frames.errors[0], std::make_pair(std::string("/etc/passwd/below"), ENOTDIR));
  for (size_t i = 1; i < frames.errors.size(); ++i)
    EXPECT_EQ(frames.errors[i],
              std::make_pair(std::string("failed to read executable information"), -1));
}

TEST(PelloryPreparation, FindsTheExecutableAndRemembersAFailure) {
  error_log errors;
  frame_log frames;
  frames.stop_at = 1;
  frames.stop_result = 9;
  pellory_state* found = pellory_new_state(nullptr, 0, log_error, &errors);
  EXPECT_EQ(pellory_describe_pc(found, 0x1234, log_frame, log_error, &frames), 9);
  EXPECT_NE(found->location_lookup, nullptr);
  EXPECT_EQ(frames.pcs, std::vector<uintptr_t>{0x1234});

  // A missing path falls back to the process's own executable.
  pellory_state* fallback = pellory_new_state("/nonexistent/exe", 0, log_error, &errors);
  // The same log is used again, so this is its second frame; stop_at is 1, hence the answer 0.
  EXPECT_EQ(pellory_describe_pc(fallback, 0x10, log_frame, log_error, &frames), 0);
  EXPECT_TRUE(frames.errors.empty());
  EXPECT_TRUE(errors.errors.empty());

  pellory_state* broken = pellory_new_state("/etc/passwd/below", 1, log_error, &errors);
  // The null symbol handler is not reached, because the preparation fails before the lookup.
  EXPECT_EQ(pellory_symbolize_pc(broken, 0x10, nullptr, log_error, &errors), 0);
  EXPECT_EQ(pellory_describe_pc(broken, 0x10, log_frame, log_error, &errors), 0);
  const std::vector<std::pair<std::string, int>> expected{
      {"/etc/passwd/below", ENOTDIR}, {"failed to read executable information", -1}};
  EXPECT_EQ(errors.errors, expected);
  EXPECT_EQ(broken->init_failed, 1);
}

TEST(PelloryState, TheRecordSharesItsPageWithLaterAllocations) {
  error_log errors;
  pellory_state* state = pellory_new_state(nullptr, 0, log_error, &errors);
  ASSERT_NE(state, nullptr);
  const size_t record = (sizeof(pellory_state) + 7) & ~size_t{7};
  // The list head must have been copied into the final record; otherwise the rest of the page
  // would be lost to it.
  EXPECT_EQ(free_sizes(*state), std::vector<uint64_t>{pellory_page_size() - record});
  EXPECT_EQ(pellory_allocate(state, 8, nullptr, nullptr), reinterpret_cast<char*>(state) + record);
  EXPECT_EQ(state->executable_path, nullptr);
  EXPECT_EQ(state->location_lookup, nullptr);
}

TEST(PelloryAdapters, ForwardToTheWrappedHandlers) {
  frame_log frames;
  frames.stop_at = 1;
  frames.stop_result = 3;
  error_log errors;
  symbol_to_frame_record record{log_frame, log_error, &frames, 0};
  symbol_to_frame_adapter(&record, 0x40, "name", 0x30, 0x20);
  EXPECT_EQ(record.result, 3);
  EXPECT_EQ(frames.pcs, std::vector<uintptr_t>{0x40});
  EXPECT_TRUE(frames.with_file_or_function[0]);
  // The adapters read data at call time, so pointing the record at another log redirects the next
  // message.
  record.data = &errors;
  symbol_error_adapter(&record, "no symbol table", -1);
  EXPECT_EQ(errors.errors, (std::vector<std::pair<std::string, int>>{{"no symbol table", -1}}));
}

}  // namespace
}  // namespace pellory
