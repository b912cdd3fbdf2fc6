/*
 * Wraps the C allocator so that a failed request ends the program, and joins strings on top of
 * that. The checked functions pass a failure to report_out_of_memory, which prints the size asked
 * for and the growth of the heap and leaves through exit_with_cleanup, where the registered hook
 * runs. The joining functions are built from two passes over a null-terminated argument list, one
 * that measures and one that copies. The program name, the hook and the shared buffer are global
 * state set by the caller.
 */
#include "core/util.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace Util {

namespace {
const char* Oom_Name = "";
char* Heap_Start = nullptr;
void (*Cleanup_Hook)() = nullptr;
}  // namespace

// NAME is kept as a pointer, so it must outlive later reports. The heap's start is recorded once,
// by the first call, and the reported total counts from it.
void set_out_of_memory_name(const char* name) {
  Oom_Name = name;
  if (Heap_Start == nullptr) Heap_Start = static_cast<char*>(sbrk(0));
}

void set_cleanup_hook(void (*hook)()) { Cleanup_Hook = hook; }

void report_out_of_memory(size_t size) {
  // Without a recorded start the address of the environment array is used, and a break below the
  // start gives a total of 0.
  char* start = Heap_Start != nullptr ? Heap_Start : reinterpret_cast<char*>(environ);
  char* brk = static_cast<char*>(sbrk(0));
  unsigned long total = brk > start ? static_cast<unsigned long>(brk - start) : 0;
  std::fprintf(stderr, "\n%s%sout of memory allocating %lu bytes after a total of %lu bytes\n",
               Oom_Name, *Oom_Name ? ": " : "", static_cast<unsigned long>(size), total);
  exit_with_cleanup(1);
}

// The hook stays set while it runs, so it must not call this function itself.
void exit_with_cleanup(int status) {
  if (Cleanup_Hook != nullptr) Cleanup_Hook();
  std::exit(status);
}

void* checked_malloc(size_t size) {
  // malloc may answer null for 0 bytes, which would look like a failure; asking for 1 avoids that.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) report_out_of_memory(size);
  return p;
}

void* checked_calloc(size_t count, size_t size) {
  if (count == 0 || size == 0) count = size = 1;
  void* p = std::calloc(count, size);
  if (p == nullptr) report_out_of_memory(count * size);
  return p;
}

void* checked_realloc(void* block, size_t size) {
  // realloc with size 0 could free the block and return null, so 0 becomes 1 here too.
  void* p = block == nullptr ? std::malloc(size == 0 ? 1 : size)
                             : std::realloc(block, size == 0 ? 1 : size);
  if (p == nullptr) report_out_of_memory(size);
  return p;
}

char* checked_strdup(const char* text) {
  size_t len = std::strlen(text) + 1;
  char* p = static_cast<char*>(checked_malloc(len));
  std::memcpy(p, text, len);
  return p;
}

namespace {

size_t concat_length_va(const char* first, va_list args) {
  size_t total = 0;
  for (const char* s = first; s != nullptr; s = va_arg(args, const char*)) total += std::strlen(s);
  return total;
}

char* concat_copy_va(char* buffer, const char* first, va_list args) {
  char* end = buffer;
  for (const char* s = first; s != nullptr; s = va_arg(args, const char*)) {
    const size_t len = std::strlen(s);
    std::memcpy(end, s, len);
    end += len;
  }
  *end = '\0';
  return buffer;
}

// The concatenation in a new checked block; ARGS is read twice.
char* concat_new_va(const char* first, va_list args) {
  // Reading a va_list uses it up, so the measuring pass works on a copy and ARGS is still at its
  // start for the copying pass. For "ab" and "c" the total is 3 and the block 4 bytes.
  va_list scan;
  va_copy(scan, args);
  const size_t total = concat_length_va(first, scan);
  va_end(scan);
  return concat_copy_va(static_cast<char*>(checked_malloc(total + 1)), first, args);
}

}  // namespace

// Must point at a buffer with room for the text and its NUL before concat_into_shared is called,
// which writes without a check.
char* concat_shared_buffer = nullptr;

char* concat_strings(const char* first, ...) {
  va_list args;
  va_start(args, first);
  char* result = concat_new_va(first, args);
  va_end(args);
  return result;
}

char* concat_strings_freeing(char* block, const char* first, ...) {
  va_list args;
  va_start(args, first);
  char* result = concat_new_va(first, args);
  va_end(args);
  // BLOCK is freed last because its text may have just been read for the result.
  std::free(block);
  return result;
}

size_t concat_length(const char* first, ...) {
  va_list args;
  va_start(args, first);
  const size_t total = concat_length_va(first, args);
  va_end(args);
  return total;
}

char* concat_into(char* buffer, const char* first, ...) {
  va_list args;
  va_start(args, first);
  concat_copy_va(buffer, first, args);
  va_end(args);
  return buffer;
}

char* concat_into_shared(const char* first, ...) {
  va_list args;
  va_start(args, first);
  concat_copy_va(concat_shared_buffer, first, args);
  va_end(args);
  return concat_shared_buffer;
}

int compare_file_names_upto(const char* a, const char* b, size_t n) {
  return std::strncmp(a, b, n);
}

void prefer_large_pages(size_t room) {
  // Large blocks from the heap rather than mappings of their own, the heap
  // never given back in part, and grown by ROOM at a time.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, -1);
  mallopt(M_TOP_PAD, static_cast<int>(room));
  // A block of ROOM makes the heap reach that far; once given back, its
  // region asks for large pages (advice only: nothing changes where they
  // are not to be had).  An allocator of its own elsewhere (a sanitizer's)
  // is left as it is.
  void* block = std::malloc(room);
  if (block == nullptr) return;
  constexpr uintptr_t Page = 4096;
  // Rounds up to a page boundary, which madvise needs for its start: 0x1234 becomes 0x2000.
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + Page - 1) & ~(Page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(::sbrk(0)) & ~(Page - 1);
  std::free(block);
  // A block taken from the heap lies about ROOM below the break. For 64 MiB the accepted distance
  // is 32 to 256 MiB; outside it no advice is given.
  if (to > from && to - from >= room / 2 && to - from <= 4 * room)
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace Util
