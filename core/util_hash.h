// The utility library's hashing: the prime table of hash-table sizes with
// its division constants, the string and byte-block hashes, and open hash
// tables (open addressing with double hashing over a prime number of slots;
// a slot holds null when empty and a marker when its entry was deleted).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Util {

// One row of the prime table: the prime p, the multipliers for division by
// p and by p - 2, and the shift of both divisions.
struct prime_entry {
  uint32_t prime;
  uint32_t inverse;
  uint32_t inverse_less_2;
  uint32_t shift;
};
inline constexpr int prime_table_rows = 30;
// For k = 3 to 32, the largest prime below 2 to the power k.
extern const prime_entry prime_table[prime_table_rows];

// The row of the first prime not below N; none ends the process (a message
// on standard error, then abort).
unsigned prime_size_index(size_t n);
// X mod the row's prime, and X mod (prime - 2) plus 1, by multiplication.
uint32_t prime_mod(uint32_t x, unsigned row);
uint32_t prime_probe_step(uint32_t x, unsigned row);

// From 0, for each byte c: hash := hash x 67 + c - 113 (modulo 2 to the 32).
uint32_t hash_c_string(const char* text);
// A 32-bit hash of LENGTH bytes from an initial value: a three-word
// add-shift-xor mix, 12 bytes a round, the length added into the last one.
uint32_t mix_hash_bytes(const void* bytes, size_t length, uint32_t initial);
// One round of that mix over the three words (the last is the result).
void mix_hash_words(uint32_t& a, uint32_t& b, uint32_t& c);

using open_hash_function = uint32_t (*)(const void* entry);
using open_hash_equality = int (*)(const void* entry, const void* element);
using open_hash_deleter = void (*)(void* entry);
using open_hash_allocator = void* (*)(size_t count, size_t size);
using open_hash_releaser = void (*)(void* block);
// Allocators that take the caller's argument first.
using open_hash_allocator_with_arg = void* (*)(void* arg, size_t count, size_t size);
using open_hash_releaser_with_arg = void (*)(void* arg, void* block);

struct open_hash {
  void** entries;
  size_t size;        // a prime of the table
  size_t n_elements;  // entries, deleted ones included
  size_t n_deleted;
  unsigned searches;
  unsigned collisions;
  open_hash_function hash;
  open_hash_equality equal;
  open_hash_deleter delete_entry;  // may be null
  open_hash_allocator allocate;    // null when the pair below serves
  open_hash_releaser release;
  unsigned size_prime_index;
  void* alloc_arg;
  open_hash_allocator_with_arg allocate_with_arg;
  open_hash_releaser_with_arg release_with_arg;
};

// The marker of a slot whose entry was deleted.
inline void* const open_hash_deleted_entry = reinterpret_cast<void*>(1);

// A table of the first prime size not below INITIAL_SIZE.  The first form
// allocates with checked_calloc and releases with free.
open_hash* open_hash_create(size_t initial_size, open_hash_function hash, open_hash_equality equal,
                            open_hash_deleter delete_entry);
open_hash* open_hash_create_custom(size_t initial_size, open_hash_function hash,
                                   open_hash_equality equal, open_hash_deleter delete_entry,
                                   open_hash_allocator allocate, open_hash_releaser release);

// The forms below answer null when an allocation fails (an allocator
// answers null).  The first takes allocators that get ALLOC_ARG; the
// second takes the table's record from ALLOCATE_TABLE and its slots (now
// and as it grows) from ALLOCATE_SLOTS, both released with RELEASE; the
// third allocates with calloc and releases with free.
open_hash* open_hash_create_full(size_t initial_size, open_hash_function hash,
                                 open_hash_equality equal, open_hash_deleter delete_entry,
                                 void* alloc_arg, open_hash_allocator_with_arg allocate,
                                 open_hash_releaser_with_arg release);
open_hash* open_hash_create_typed(size_t initial_size, open_hash_function hash,
                                  open_hash_equality equal, open_hash_deleter delete_entry,
                                  open_hash_allocator allocate_table,
                                  open_hash_allocator allocate_slots, open_hash_releaser release);
open_hash* open_hash_try_create(size_t initial_size, open_hash_function hash,
                                open_hash_equality equal, open_hash_deleter delete_entry);
// Replaces the table's callbacks.
void open_hash_set_callbacks(open_hash* table, open_hash_function hash, open_hash_equality equal,
                             open_hash_deleter delete_entry);

// The slot of an entry equal to ELEMENT; when none is and INSERT is set, a
// free slot for it (the table grows first when three quarters full), which
// the caller fills; else null (and null when the table must grow and
// cannot).
void** open_hash_find_slot_hashed(open_hash* table, const void* element, uint32_t hash,
                                  bool insert);
void** open_hash_find_slot(open_hash* table, const void* element, bool insert);
// The entry equal to ELEMENT, or null.
void* open_hash_find_hashed(open_hash* table, const void* element, uint32_t hash);
void* open_hash_find(open_hash* table, const void* element);
// Removes the entry equal to ELEMENT, if any (the delete function runs on
// it).
void open_hash_remove_hashed(open_hash* table, const void* element, uint32_t hash);
void open_hash_remove(open_hash* table, const void* element);
// Removes the entry of SLOT (the delete function runs on it); a slot that
// holds no entry of the table ends the process with abort.
void open_hash_clear_slot(open_hash* table, void** slot);
// Rebuilds the table for its live entries (see the .cc for the size):
// false, the table left as it was, when the new slots cannot be had.
bool open_hash_expand(open_hash* table);
// Shrinks a sparse table, then calls CALLBACK on each live slot until it
// answers 0.
void open_hash_traverse(open_hash* table, int (*callback)(void** slot, void* data), void* data);
// The same without the shrinking.
void open_hash_traverse_no_resize(open_hash* table, int (*callback)(void** slot, void* data),
                                  void* data);
size_t open_hash_element_count(const open_hash* table);
size_t open_hash_size(const open_hash* table);
// Extra probes per search (0 before any search).
double open_hash_collision_ratio(const open_hash* table);
// Runs the delete function on every entry and empties the table; slots of
// more than 131072 give way to 251.
void open_hash_empty(open_hash* table);

// Callbacks for tables of pointers and of texts.
uint32_t pointer_hash(const void* p);
int pointer_equal(const void* a, const void* b);
int c_strings_equal(const void* a, const void* b);
// Runs the delete function on every entry, then frees slots and table.
void open_hash_delete(open_hash* table);

}  // namespace Util
