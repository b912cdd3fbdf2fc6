/*
 * Allocates objects in stack order out of larger chunks that come from the caller's allocator. The
 * chunks form a list from the newest down through prev, and the obstack's own pointers describe
 * the newest one, where the current object grows. When room runs out the unfinished object is
 * copied to a new chunk, so its address is settled only once it is finished. Freeing walks the
 * same list downwards, releasing chunks until it reaches the one that holds the address.
 */
#include "core/util_obstack.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Util {

namespace {

[[noreturn]] void memory_exhausted() {
  std::fputs("memory exhausted\n", stderr);
  std::exit(1);
}

// Works for power-of-two alignments only, as the mask must be all ones below the alignment: with
// mask 15, 0x1009 becomes 0x1010. A zero mask leaves P as it is.
char* align_up(const obstack* h, char* p) {
  const uintptr_t mask = h->alignment_mask;
  return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + mask) & ~mask);
}

void release_chunk(obstack* h, obstack_chunk* chunk) {
  if (h->use_extra_arg)
    h->chunk_release_with_arg(h->extra_arg, chunk);
  else
    h->chunk_release(chunk);
}

obstack_chunk* new_chunk(obstack* h, size_t size) {
  obstack_chunk* chunk = static_cast<obstack_chunk*>(
      h->use_extra_arg ? h->chunk_allocate_with_arg(h->extra_arg, size) : h->chunk_allocate(size));
  if (chunk == nullptr) {
    obstack_alloc_failed_handler();
    std::abort();  // a handler must not come back
  }
  chunk->limit = reinterpret_cast<char*>(chunk) + size;
  return chunk;
}

}  // namespace

void (*obstack_alloc_failed_handler)() = memory_exhausted;

namespace {

// Starts H, whose allocators are set, with its first chunk.
int start_obstack(obstack* h, size_t chunk_size, size_t alignment) {
  if (alignment == 0) alignment = obstack_default_alignment;
  if (chunk_size == 0) chunk_size = obstack_default_chunk_size;
  h->chunk_size = chunk_size;
  h->alignment_mask = alignment - 1;
  obstack_chunk* chunk = new_chunk(h, chunk_size);
  chunk->prev = nullptr;
  h->chunk = chunk;
  h->object_base = h->next_free = align_up(h, chunk->contents);
  h->chunk_limit = chunk->limit;
  h->maybe_empty_object = false;
  return 1;
}

}  // namespace

int _obstack_begin(obstack* h, size_t chunk_size, size_t alignment, void* (*chunk_allocate)(size_t),
                   void (*chunk_release)(void*)) {
  // The allocators must be in place before start_obstack, which takes the first chunk at once.
  h->chunk_allocate = chunk_allocate;
  h->chunk_release = chunk_release;
  h->use_extra_arg = false;
  return start_obstack(h, chunk_size, alignment);
}

int _obstack_begin_1(obstack* h, size_t chunk_size, size_t alignment,
                     void* (*chunk_allocate)(void* extra_arg, size_t size),
                     void (*chunk_release)(void* extra_arg, void* chunk), void* extra_arg) {
  h->chunk_allocate_with_arg = chunk_allocate;
  h->chunk_release_with_arg = chunk_release;
  h->extra_arg = extra_arg;
  h->use_extra_arg = true;
  return start_obstack(h, chunk_size, alignment);
}

void _obstack_newchunk(obstack* h, size_t length) {
  obstack_chunk* old = h->chunk;
  const size_t object_size = obstack_object_size(h);
  // The mask covers what aligning the start may skip, and the 100 bytes also cover the chunk
  // header. The eighth gives a growing object slack, so that it moves less often.
  const size_t wanted = object_size + length + h->alignment_mask + object_size / 8 + 100;
  if (wanted < object_size || wanted < length) {  // the sum overflowed
    obstack_alloc_failed_handler();
    std::abort();
  }
  const size_t size = wanted < h->chunk_size ? h->chunk_size : wanted;
  obstack_chunk* chunk = new_chunk(h, size);
  chunk->prev = old;
  h->chunk = chunk;
  h->chunk_limit = chunk->limit;
  char* object = align_up(h, chunk->contents);
  if (object_size > 0) std::memcpy(object, h->object_base, object_size);
  // The old chunk goes when the object was all it held.
  if (!h->maybe_empty_object && h->object_base == align_up(h, old->contents)) {
    chunk->prev = old->prev;
    release_chunk(h, old);
  }
  h->object_base = object;
  h->next_free = object + object_size;
  h->maybe_empty_object = false;
}

void _obstack_free(obstack* h, void* object) {
  char* p = static_cast<char*>(object);
  obstack_chunk* chunk = h->chunk;
  // An address equal to the limit counts as inside, since an empty object can sit at the very end
  // of a chunk. Null matches no chunk, so the loop releases them all.
  while (chunk != nullptr && (p <= reinterpret_cast<char*>(chunk) || p > chunk->limit)) {
    obstack_chunk* below = chunk->prev;
    release_chunk(h, chunk);
    chunk = below;
    // What the chunk below holds is not recorded, so it is assumed that an empty object may be
    // there.
    h->maybe_empty_object = true;
  }
  if (chunk != nullptr) {
    h->object_base = h->next_free = p;
    h->chunk_limit = chunk->limit;
    h->chunk = chunk;
  } else if (object != nullptr) {
    std::abort();
  } else {
    h->chunk = nullptr;
    h->object_base = h->next_free = h->chunk_limit = nullptr;
  }
}

size_t _obstack_memory_used(obstack* h) {
  size_t total = 0;
  for (obstack_chunk* chunk = h->chunk; chunk != nullptr; chunk = chunk->prev)
    total += static_cast<size_t>(chunk->limit - reinterpret_cast<char*>(chunk));
  return total;
}

bool _obstack_allocated_p(obstack* h, const void* address) {
  const char* p = static_cast<const char*>(address);
  for (obstack_chunk* chunk = h->chunk; chunk != nullptr; chunk = chunk->prev)
    if (p > reinterpret_cast<char*>(chunk) && p <= chunk->limit) return true;
  return false;
}

void* obstack_finish(obstack* h) {
  char* value = h->object_base;
  if (h->next_free == value) h->maybe_empty_object = true;
  h->next_free = align_up(h, h->next_free);
  // Rounding up can step past the end of the chunk; without this clamp obstack_room would turn a
  // negative difference into a huge size.
  if (h->next_free > h->chunk_limit) h->next_free = h->chunk_limit;
  h->object_base = h->next_free;
  return value;
}

}  // namespace Util
