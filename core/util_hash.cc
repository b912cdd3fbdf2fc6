/*
 * Implements an open-addressing hash table of pointers and the hash functions that go with it. A
 * slot is null when empty, open_hash_deleted_entry after a removal, and otherwise holds a live
 * entry. The hash modulo a prime size picks the first slot, and a second remainder gives the step
 * to the next. n_elements counts live and deleted slots together, and insertion rebuilds the table
 * when it reaches three quarters of the size. A rebuild moves the entries, so slot pointers must
 * not be kept across a later insertion or open_hash_traverse.
 */
#include "core/util_hash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/util.h"

namespace Util {

// A row holds a prime just below a power of two, the multipliers for dividing by it and by it less
// 2, and the shift both share. The rows must ascend for the bisection in prime_size_index.
const prime_entry prime_table[prime_table_rows] = {
    {7, 0x24924925, 0x9999999b, 2},           {13, 0x3b13b13c, 0x745d1747, 3},
    {31, 0x08421085, 0x1a7b9612, 4},          {61, 0x0c9714fc, 0x15b1e5f8, 5},
    {127, 0x02040811, 0x0624dd30, 6},         {251, 0x05197f7e, 0x073260a5, 7},
    {509, 0x01824366, 0x02864fc8, 8},         {1021, 0x00c0906d, 0x014191f7, 9},
    {2039, 0x0121456f, 0x0161e69e, 10},       {4093, 0x00300902, 0x00501908, 11},
    {8191, 0x00080041, 0x00180241, 12},       {16381, 0x000c0091, 0x00140191, 13},
    {32749, 0x002605a5, 0x002a06e6, 14},      {65521, 0x000f00e2, 0x00110122, 15},
    {131071, 0x00008001, 0x00018003, 16},     {262139, 0x00014002, 0x0001c004, 17},
    {524287, 0x00002001, 0x00006001, 18},     {1048573, 0x00003001, 0x00005001, 19},
    {2097143, 0x00004801, 0x00005801, 20},    {4194301, 0x00000c01, 0x00001401, 21},
    {8388593, 0x00001e01, 0x00002201, 22},    {16777213, 0x00000301, 0x00000501, 23},
    {33554393, 0x00001381, 0x00001481, 24},   {67108859, 0x00000141, 0x000001c1, 25},
    {134217689, 0x000004e1, 0x00000521, 26},  {268435399, 0x00000391, 0x000003b1, 27},
    {536870909, 0x00000019, 0x00000029, 28},  {1073741789, 0x0000008d, 0x00000095, 29},
    {2147483647, 0x00000003, 0x00000007, 30}, {4294967291u, 0x00000006, 0x00000008, 31},
};

unsigned prime_size_index(size_t n) {
  unsigned low = 0;
  unsigned high = prime_table_rows;
  // Rows before LOW have primes below N, and rows from HIGH on have primes of at least N. For 100
  // the search ends at the row of 127; 0 gives the row of 7.
  while (low != high) {
    const unsigned mid = low + (high - low) / 2;
    if (n > prime_table[mid].prime)
      low = mid + 1;
    else
      high = mid;
  }
  // HIGH is past the last row when N exceeds 4294967291; testing that first keeps the second test
  // from reading beyond the table.
  if (high >= prime_table_rows || n > prime_table[high].prime) {
    std::fprintf(stderr, "Cannot find prime bigger than %lu\n", static_cast<unsigned long>(n));
    std::abort();
  }
  return high;
}

namespace {

// X divided by a row's divisor through its multiplier.
uint32_t divide(uint32_t x, uint32_t inverse, uint32_t shift) {
  // The full multiplier is 2^32 + INVERSE, one bit too wide for 32 bits, so the next line forms
  // half of x + high without overflow. For x = 100 and the prime 7, high is 14, t is 43 + 14 = 57,
  // and 57 >> 2 gives 14.
  const uint32_t high = static_cast<uint32_t>((static_cast<uint64_t>(x) * inverse) >> 32);
  const uint32_t t = ((x - high) >> 1) + high;
  return t >> shift;
}

}  // namespace

uint32_t prime_mod(uint32_t x, unsigned row) {
  const prime_entry& p = prime_table[row];
  return x - divide(x, p.inverse, p.shift) * p.prime;
}

uint32_t prime_probe_step(uint32_t x, unsigned row) {
  const prime_entry& p = prime_table[row];
  // The step is 1 + x mod (prime - 2), from 1 to prime - 2. It shares no factor with the prime
  // size, so probing reaches every slot: with 7 slots and x = 102 the order is 4, 0, 3, 6, 2, 5,
  // 1.
  return 1 + x - divide(x, p.inverse_less_2, p.shift) * (p.prime - 2);
}

// Bytes are read as unsigned, so the result does not depend on the sign of char, and the
// arithmetic wraps modulo 2^32: "a" gives 97 - 113, which is 0xFFFFFFF0.
uint32_t hash_c_string(const char* text) {
  uint32_t hash = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != '\0'; ++c)
    hash = hash * 67 + *c - 113;
  return hash;
}

// Each step can be undone from the other two words, so different triples stay different.
void mix_hash_words(uint32_t& a, uint32_t& b, uint32_t& c) {
  // clang-format off
  a -= b; a -= c; a ^= c >> 13;
  b -= c; b -= a; b ^= a << 8;
  c -= a; c -= b; c ^= b >> 13;
  a -= b; a -= c; a ^= c >> 12;
  b -= c; b -= a; b ^= a << 16;
  c -= a; c -= b; c ^= b >> 5;
  a -= b; a -= c; a ^= c >> 3;
  b -= c; b -= a; b ^= a << 10;
  c -= a; c -= b; c ^= b >> 15;
  // clang-format on
}

namespace {

uint32_t little_word(const unsigned char* k) {
  // Takes the lowest byte first whatever the host's byte order, and K needs no alignment. The
  // casts come before the shifts so that the top byte does not run into a sign bit.
  return k[0] | (uint32_t{k[1]} << 8) | (uint32_t{k[2]} << 16) | (uint32_t{k[3]} << 24);
}

}  // namespace

// INITIAL lets a caller chain several blocks by passing the previous result.
uint32_t mix_hash_bytes(const void* bytes, size_t length, uint32_t initial) {
  const unsigned char* k = static_cast<const unsigned char*>(bytes);
  uint32_t a = 0x9e3779b9;
  uint32_t b = 0x9e3779b9;
  uint32_t c = initial;
  size_t left = length;
  for (; left >= 12; left -= 12, k += 12) {
    a += little_word(k);
    b += little_word(k + 4);
    c += little_word(k + 8);
    mix_hash_words(a, b, c);
  }
  // The length separates inputs that differ only in trailing zero bytes, which the zero-filled
  // tail would otherwise make equal.
  c += static_cast<uint32_t>(length);
  // The last bytes; the lowest byte of C is the length's.
  unsigned char tail[12] = {};
  std::memcpy(tail, k, left);
  a += little_word(tail);
  b += little_word(tail + 4);
  // LEFT is at most 11, so tail[11] is 0 and the shift loses nothing. A length of 23 takes one
  // full block and leaves 11 bytes.
  c += little_word(tail + 8) << 8;
  mix_hash_words(a, b, c);
  return c;
}

namespace {

// A block of COUNT x SIZE zeroed bytes from the table's allocator, and its
// release.
void* allocate_block(const open_hash* table, size_t count, size_t size) {
  // The block must come back zeroed, since null marks an empty slot. Without a plain allocator the
  // one with an argument is called, so one of them must be set.
  if (table->allocate != nullptr) return table->allocate(count, size);
  return table->allocate_with_arg(table->alloc_arg, count, size);
}

void release_block(const open_hash* table, void* block) {
  if (table->release != nullptr)
    table->release(block);
  else
    table->release_with_arg(table->alloc_arg, block);
}

// Fills in TABLE, whose allocators are set, with its first slots: TABLE,
// or null (TABLE released) when the slots cannot be had.
open_hash* start_table(open_hash* table, size_t initial_size, open_hash_function hash,
                       open_hash_equality equal, open_hash_deleter delete_entry) {
  // The size is rounded up to a prime from the table: 100 gives 127 slots.
  const unsigned row = prime_size_index(initial_size);
  const size_t size = prime_table[row].prime;
  table->entries = static_cast<void**>(allocate_block(table, size, sizeof(void*)));
  if (table->entries == nullptr) {
    // The table goes back through its own release function, which must therefore accept blocks
    // from the allocator that made the table.
    release_block(table, table);
    return nullptr;
  }
  table->size = size;
  table->hash = hash;
  table->equal = equal;
  table->delete_entry = delete_entry;
  table->size_prime_index = row;
  return table;
}

open_hash* create_table(size_t initial_size, open_hash_function hash, open_hash_equality equal,
                        open_hash_deleter delete_entry, open_hash_allocator allocate_table,
                        open_hash_allocator allocate, open_hash_releaser release) {
  open_hash* table = static_cast<open_hash*>(allocate_table(1, sizeof(open_hash)));
  if (table == nullptr) return nullptr;
  *table = open_hash{};
  // Set before start_table, which already allocates and releases through the table.
  table->allocate = allocate;
  table->release = release;
  return start_table(table, initial_size, hash, equal, delete_entry);
}

bool live(const void* entry) { return entry != nullptr && entry != open_hash_deleted_entry; }

// The first empty slot on the probe sequence of HASH (no entry compared).
void** find_empty_slot(open_hash* table, uint32_t hash) {
  // Meant for a table without deleted slots, as open_hash_expand has just made; a deleted slot
  // would be passed over. The loop ends because the entries fill at most half of the slots there.
  uint32_t index = prime_mod(hash, table->size_prime_index);
  void** slot = &table->entries[index];
  if (*slot == nullptr) return slot;
  const uint32_t step = prime_probe_step(hash, table->size_prime_index);
  for (;;) {
    index += step;
    if (index >= table->size) index -= static_cast<uint32_t>(table->size);
    slot = &table->entries[index];
    if (*slot == nullptr) return slot;
  }
}

}  // namespace

open_hash* open_hash_create(size_t initial_size, open_hash_function hash, open_hash_equality equal,
                            open_hash_deleter delete_entry) {
  // checked_calloc ends the program when memory runs out, so the caller need not test for null,
  // unlike with open_hash_try_create.
  return create_table(initial_size, hash, equal, delete_entry, checked_calloc, checked_calloc,
                      std::free);
}

open_hash* open_hash_try_create(size_t initial_size, open_hash_function hash,
                                open_hash_equality equal, open_hash_deleter delete_entry) {
  return create_table(initial_size, hash, equal, delete_entry, std::calloc, std::calloc, std::free);
}

open_hash* open_hash_create_full(size_t initial_size, open_hash_function hash,
                                 open_hash_equality equal, open_hash_deleter delete_entry,
                                 void* alloc_arg, open_hash_allocator_with_arg allocate,
                                 open_hash_releaser_with_arg release) {
  open_hash* table = static_cast<open_hash*>(allocate(alloc_arg, 1, sizeof(open_hash)));
  if (table == nullptr) return nullptr;
  *table = open_hash{};
  table->alloc_arg = alloc_arg;
  table->allocate_with_arg = allocate;
  table->release_with_arg = release;
  return start_table(table, initial_size, hash, equal, delete_entry);
}

open_hash* open_hash_create_typed(size_t initial_size, open_hash_function hash,
                                  open_hash_equality equal, open_hash_deleter delete_entry,
                                  open_hash_allocator allocate_table,
                                  open_hash_allocator allocate_slots, open_hash_releaser release) {
  return create_table(initial_size, hash, equal, delete_entry, allocate_table, allocate_slots,
                      release);
}

void open_hash_set_callbacks(open_hash* table, open_hash_function hash, open_hash_equality equal,
                             open_hash_deleter delete_entry) {
  // Stored entries are not moved, so a new hash function must agree with the old one on the
  // entries already present.
  table->hash = hash;
  table->equal = equal;
  table->delete_entry = delete_entry;
}

open_hash* open_hash_create_custom(size_t initial_size, open_hash_function hash,
                                   open_hash_equality equal, open_hash_deleter delete_entry,
                                   open_hash_allocator allocate, open_hash_releaser release) {
  return create_table(initial_size, hash, equal, delete_entry, allocate, allocate, release);
}

// The new size is the first prime not below twice the live entries when
// the table is too small for them, or more than eight times too large (and
// over 32 slots); else the size stays and the deleted slots are dropped.
bool open_hash_expand(open_hash* table) {
  void** old_entries = table->entries;
  const size_t old_size = table->size;
  const size_t live_entries = table->n_elements - table->n_deleted;
  unsigned row = table->size_prime_index;
  // With 127 slots, 96 used and none deleted, 192 are wanted and 251 chosen. With 50 of the 96
  // deleted, 46 are live, 92 fits and the size stays 127.
  if (old_size < 2 * live_entries || (old_size > 32 && old_size > 8 * live_entries))
    row = prime_size_index(2 * live_entries);
  const size_t size = prime_table[row].prime;
  void** entries = static_cast<void**>(allocate_block(table, size, sizeof(void*)));
  // The table is still unchanged here, so a failed allocation loses no entry.
  if (entries == nullptr) return false;
  table->entries = entries;
  table->size = size;
  table->size_prime_index = row;
  table->n_elements = live_entries;
  table->n_deleted = 0;
  for (size_t i = 0; i < old_size; ++i) {
    void* entry = old_entries[i];
    if (live(entry)) *find_empty_slot(table, table->hash(entry)) = entry;
  }
  release_block(table, old_entries);
  return true;
}

void** open_hash_find_slot_hashed(open_hash* table, const void* element, uint32_t hash,
                                  bool insert) {
  // Deleted slots count as used, because a search has to pass them too. A table of 7 expands once
  // 6 are used (24 >= 21), even if ELEMENT proves to be present. Null here means no memory;
  // without INSERT it means not found.
  if (insert && table->n_elements * 4 >= table->size * 3 && !open_hash_expand(table))
    return nullptr;
  ++table->searches;
  const unsigned row = table->size_prime_index;
  uint32_t index = prime_mod(hash, row);
  void** first_deleted = nullptr;
  void** slot = &table->entries[index];
  uint32_t step = 0;
  for (;;) {
    void* entry = *slot;
    if (entry == nullptr) break;
    if (entry == open_hash_deleted_entry) {
      // Kept for reuse, but the search goes on, since the element may lie further along.
      if (first_deleted == nullptr) first_deleted = slot;
    } else if (table->equal(entry, element)) {
      return slot;
    }
    // A real step is at least 1, so 0 means not yet computed; a hit in the first slot saves the
    // work.
    if (step == 0) step = prime_probe_step(hash, row);
    ++table->collisions;
    index += step;
    // Index and step are both below the size, so one subtraction brings the index back into range.
    if (index >= table->size) index -= static_cast<uint32_t>(table->size);
    slot = &table->entries[index];
  }
  if (!insert) return nullptr;
  if (first_deleted != nullptr) {
    // The slot is already counted in n_elements, so only n_deleted changes. It is set to null so
    // that the caller sees it as new.
    --table->n_deleted;
    *first_deleted = nullptr;
    return first_deleted;
  }
  // Counted before it is filled, so the caller must store an entry in the returned slot.
  ++table->n_elements;
  return slot;
}

void** open_hash_find_slot(open_hash* table, const void* element, bool insert) {
  return open_hash_find_slot_hashed(table, element, table->hash(element), insert);
}

// Looks up without resizing or handing out a slot. Deleted markers are skipped before EQUAL is
// called, which gets the stored entry first and ELEMENT second. Null means not found.
void* open_hash_find_hashed(open_hash* table, const void* element, uint32_t hash) {
  ++table->searches;
  const unsigned row = table->size_prime_index;
  uint32_t index = prime_mod(hash, row);
  void* entry = table->entries[index];
  if (entry == nullptr || (entry != open_hash_deleted_entry && table->equal(entry, element)))
    return entry;
  const uint32_t step = prime_probe_step(hash, row);
  for (;;) {
    ++table->collisions;
    index += step;
    if (index >= table->size) index -= static_cast<uint32_t>(table->size);
    entry = table->entries[index];
    if (entry == nullptr || (entry != open_hash_deleted_entry && table->equal(entry, element)))
      return entry;
  }
}

void* open_hash_find(open_hash* table, const void* element) {
  return open_hash_find_hashed(table, element, table->hash(element));
}

void open_hash_remove_hashed(open_hash* table, const void* element, uint32_t hash) {
  // An absent element gives null, and the removal does nothing.
  void** slot = open_hash_find_slot_hashed(table, element, hash, false);
  if (slot != nullptr) open_hash_clear_slot(table, slot);
}

void open_hash_remove(open_hash* table, const void* element) {
  open_hash_remove_hashed(table, element, table->hash(element));
}

void open_hash_clear_slot(open_hash* table, void** slot) {
  // Aborts for a slot outside the array or one without a live entry, for instance when the same
  // slot is cleared twice.
  if (slot < table->entries || slot >= table->entries + table->size || !live(*slot)) std::abort();
  if (table->delete_entry != nullptr) table->delete_entry(*slot);
  *slot = open_hash_deleted_entry;
  // The marker, unlike null, keeps searches going to entries stored beyond this slot. n_elements
  // still counts it.
  ++table->n_deleted;
}

void open_hash_traverse_no_resize(open_hash* table, int (*callback)(void** slot, void* data),
                                  void* data) {
  // A callback result of 0 stops the walk. The callback may clear the slot it is given, but an
  // insertion could rebuild the table during the loop.
  for (size_t i = 0; i < table->size; ++i)
    if (live(table->entries[i]) && callback(&table->entries[i], data) == 0) return;
}

void open_hash_traverse(open_hash* table, int (*callback)(void** slot, void* data), void* data) {
  const size_t live_entries = table->n_elements - table->n_deleted;
  // 1021 slots with 100 live entries shrink to 251 first. The result can be ignored, as a failed
  // rebuild leaves the table usable.
  if (table->size > 32 && table->size > 8 * live_entries) open_hash_expand(table);
  open_hash_traverse_no_resize(table, callback, data);
}

size_t open_hash_element_count(const open_hash* table) {
  return table->n_elements - table->n_deleted;
}

size_t open_hash_size(const open_hash* table) { return table->size; }

double open_hash_collision_ratio(const open_hash* table) {
  // Avoids dividing by zero before the first search.
  if (table->searches == 0) return 0.0;
  return static_cast<double>(table->collisions) / table->searches;
}

void open_hash_empty(open_hash* table) {
  if (table->delete_entry != nullptr)
    for (size_t i = 0; i < table->size; ++i)
      if (live(table->entries[i])) table->delete_entry(table->entries[i]);
  constexpr size_t Large_Table = 131072;
  // 131071 slots are cleared in place, while 262139 are exchanged for 251, so that later walks and
  // clearings stay short.
  if (table->size > Large_Table) {
    const unsigned row = prime_size_index(251);
    // Obtained before the old slots are released, so that on failure those can be cleared and
    // kept.
    void** entries =
        static_cast<void**>(allocate_block(table, prime_table[row].prime, sizeof(void*)));
    if (entries == nullptr) {
      std::memset(table->entries, 0, table->size * sizeof(void*));
    } else {
      release_block(table, table->entries);
      table->entries = entries;
      table->size = prime_table[row].prime;
      table->size_prime_index = row;
    }
  } else {
    std::memset(table->entries, 0, table->size * sizeof(void*));
  }
  // searches and collisions are left alone, so the collision ratio covers the table's whole life.
  table->n_elements = 0;
  table->n_deleted = 0;
}

uint32_t pointer_hash(const void* p) {
  // The address's bytes through the block mix.
  const uintptr_t value = reinterpret_cast<uintptr_t>(p);
  // An 8-byte address is handled entirely by the tail of the mix. Addresses can differ between
  // runs, and the traversal order with them.
  return mix_hash_bytes(&value, sizeof value, 0);
}

int pointer_equal(const void* a, const void* b) { return a == b; }

// Nonzero means equal, the reverse of strcmp. It suits hash_c_string, as equal strings hash alike.
int c_strings_equal(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
}

void open_hash_delete(open_hash* table) {
  if (table->delete_entry != nullptr)
    for (size_t i = 0; i < table->size; ++i)
      if (live(table->entries[i])) table->delete_entry(table->entries[i]);
  // The slots go first, since their address and the release function are read from the table.
  release_block(table, table->entries);
  release_block(table, table);
}

}  // namespace Util
