// Obstacks: stacks of objects carved from chunks.  An object grows at the
// top (from object_base to next_free) until it is finished; freeing an
// object frees it and everything allocated after it.  Callers may touch
// object_base, next_free, chunk_limit and alignment_mask directly.
#pragma once

#include <cstddef>
#include <cstring>

namespace Util {

struct obstack_chunk {
  char* limit;  // the end of this chunk
  obstack_chunk* prev;
  alignas(16) char contents[];
};

struct obstack {
  size_t chunk_size;  // what a new chunk gets at least
  obstack_chunk* chunk;
  char* object_base;  // the object being grown
  char* next_free;
  char* chunk_limit;
  size_t alignment_mask;
  void* (*chunk_allocate)(size_t size);
  void (*chunk_release)(void* chunk);
  bool maybe_empty_object;  // a chunk may hold an empty object only
  // The allocator pair that takes the caller's argument first, in force
  // when use_extra_arg is set.
  bool use_extra_arg;
  void* extra_arg;
  void* (*chunk_allocate_with_arg)(void* arg, size_t size);
  void (*chunk_release_with_arg)(void* arg, void* chunk);
};

inline constexpr size_t obstack_default_chunk_size = 4064;
inline constexpr size_t obstack_default_alignment = 16;

// Called when a chunk cannot be had; the default writes "memory exhausted"
// and ends the process with status 1.
extern void (*obstack_alloc_failed_handler)();

// Chunk size and alignment 0 take the defaults.  Answers 1.
int _obstack_begin(obstack* h, size_t chunk_size, size_t alignment, void* (*chunk_allocate)(size_t),
                   void (*chunk_release)(void*));
// The same with allocation and release functions that get EXTRA_ARG first.
int _obstack_begin_1(obstack* h, size_t chunk_size, size_t alignment,
                     void* (*chunk_allocate)(void* extra_arg, size_t size),
                     void (*chunk_release)(void* extra_arg, void* chunk), void* extra_arg);
// Moves the growing object into a new chunk with room for LENGTH more bytes.
void _obstack_newchunk(obstack* h, size_t length);
// Frees OBJECT and everything above it (null: everything); an address in no
// chunk ends the process with abort.
void _obstack_free(obstack* h, void* object);
size_t _obstack_memory_used(obstack* h);
// Whether ADDRESS lies in one of the chunks.
bool _obstack_allocated_p(obstack* h, const void* address);

// The usual operations over the fields.
inline size_t obstack_object_size(const obstack* h) {
  return static_cast<size_t>(h->next_free - h->object_base);
}
inline size_t obstack_room(const obstack* h) {
  return static_cast<size_t>(h->chunk_limit - h->next_free);
}
inline void obstack_blank(obstack* h, size_t length) {
  if (obstack_room(h) < length) _obstack_newchunk(h, length);
  h->next_free += length;
}
inline void obstack_grow(obstack* h, const void* data, size_t length) {
  if (obstack_room(h) < length) _obstack_newchunk(h, length);
  if (length > 0) std::memcpy(h->next_free, data, length);
  h->next_free += length;
}
inline void obstack_1grow(obstack* h, char c) {
  if (obstack_room(h) < 1) _obstack_newchunk(h, 1);
  *h->next_free++ = c;
}
// Ends the growing object: its address (the next object starts aligned).
void* obstack_finish(obstack* h);
inline void* obstack_alloc(obstack* h, size_t length) {
  obstack_blank(h, length);
  return obstack_finish(h);
}
inline void* obstack_copy0(obstack* h, const void* data, size_t length) {
  obstack_grow(h, data, length);
  obstack_1grow(h, '\0');
  return obstack_finish(h);
}

}  // namespace Util
