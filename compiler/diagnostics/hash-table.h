// Open-addressing hash tables over a prime number of slots, sized from the
// prime table and reduced by its multipliers (no division instruction).
// A slot's key word is 0 when empty and 1 when its entry was deleted, so
// keys are pointers or source locations.
//
// A table type is a descriptor D with:
//   slot_type, compare_type
//   static uint64_t key_word(const slot_type&);
//   static void set_key_word(slot_type&, uint64_t);   // 0 or 1
//   static uint32_t hash(const slot_type&);           // a live slot's hash
//   static bool equal(const slot_type&, const compare_type&);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/qtm-none.h"
#include "core/util.h"
#include "core/util_hash.h"

namespace hash_table {

// The sizes and division constants shared with the utility library.
inline const Util::prime_entry (&prime_size_table)[Util::prime_table_rows] = Util::prime_table;

// The row of the first prime not below N.
unsigned hash_table_higher_prime_index(uint64_t n);

// Reports a table type whose equality holds for keys of different hashes;
// does not return.
[[noreturn]] void hashtab_chk_error();

// The hash of a pointer key, and of a location key.
inline uint32_t pointer_hash(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 3);
}

inline constexpr uint64_t empty_key = 0;
inline constexpr uint64_t deleted_key = 1;

template <typename D>
struct typed_hash_table {
  typename D::slot_type* entries;
  uint64_t size;
  uint64_t n_elements;  // deleted slots included
  uint64_t n_deleted;
  uint32_t searches;
  uint32_t collisions;
  uint32_t size_prime_index;
  bool collected;  // slots from collected memory rather than the checked heap
};

template <typename D>
typename D::slot_type* hash_table_alloc_entries(const typed_hash_table<D>& table, uint64_t size) {
  using slot = typename D::slot_type;
  slot* entries;
  if (table.collected) {
    entries = static_cast<slot*>(
        qtm_none::qtm_internal_cleared_alloc(size * sizeof(slot), nullptr, sizeof(slot), size));
    ICE_CHECK(entries != nullptr, "alloc_entries");
  } else {
    entries = static_cast<slot*>(Util::checked_calloc(size, sizeof(slot)));
  }
  return entries;
}

template <typename D>
void hash_table_free_entries(const typed_hash_table<D>& table, typename D::slot_type* entries) {
  if (table.collected)
    qtm_none::qtm_release(entries);
  else
    std::free(entries);
}

template <typename D>
void hash_table_create(typed_hash_table<D>& table, uint64_t initial_size, bool collected = false) {
  table = {};
  table.collected = collected;
  table.size_prime_index = hash_table_higher_prime_index(initial_size);
  table.size = prime_size_table[table.size_prime_index].prime;
  table.entries = hash_table_alloc_entries(table, table.size);
}

template <typename D>
void hash_table_release(typed_hash_table<D>& table) {
  hash_table_free_entries(table, table.entries);
  table.entries = nullptr;
}

template <typename D>
inline bool hash_table_live(const typename D::slot_type& slot) {
  const uint64_t key = D::key_word(slot);
  return key != empty_key && key != deleted_key;
}

template <typename D>
typename D::slot_type* hash_table_lookup(typed_hash_table<D>& table,
                                         const typename D::compare_type& key, uint32_t hash) {
  ++table.searches;
  const unsigned row = table.size_prime_index;
  uint32_t index = Util::prime_mod(hash, row);
  uint32_t step = 0;
  for (;;) {
    typename D::slot_type& slot = table.entries[index];
    const uint64_t word = D::key_word(slot);
    if (word == empty_key) return nullptr;
    if (word != deleted_key && D::equal(slot, key)) return &slot;
    if (step == 0) step = Util::prime_probe_step(hash, row);
    ++table.collisions;
    index += step;
    if (index >= table.size) index -= static_cast<uint32_t>(table.size);
  }
}

template <typename D>
void hash_table_expand(typed_hash_table<D>& table) {
  using slot = typename D::slot_type;
  slot* old_entries = table.entries;
  const uint64_t old_size = table.size;
  const uint64_t live = table.n_elements - table.n_deleted;
  if (old_size < 2 * live || (old_size > 32 && old_size > static_cast<uint32_t>(8 * live))) {
    table.size_prime_index = hash_table_higher_prime_index(2 * live);
    table.size = prime_size_table[table.size_prime_index].prime;
  }
  table.entries = hash_table_alloc_entries(table, table.size);
  table.n_elements = live;
  table.n_deleted = 0;
  const unsigned row = table.size_prime_index;
  for (uint64_t i = 0; i < old_size; ++i) {
    const slot& entry = old_entries[i];
    if (!hash_table_live<D>(entry)) continue;
    const uint32_t hash = D::hash(entry);
    uint32_t index = Util::prime_mod(hash, row);
    if (D::key_word(table.entries[index]) != empty_key) {
      const uint32_t step = Util::prime_probe_step(hash, row);
      do {
        index += step;
        if (index >= table.size) index -= static_cast<uint32_t>(table.size);
      } while (D::key_word(table.entries[index]) != empty_key);
    }
    table.entries[index] = entry;
  }
  hash_table_free_entries(table, old_entries);
}

// The slot of an equal key; with INSERT and none equal, a free slot that
// the caller fills (the counts already adjusted); else null.
template <typename D>
typename D::slot_type* hash_table_find_slot(typed_hash_table<D>& table,
                                            const typename D::compare_type& key, uint32_t hash,
                                            bool insert) {
  if (insert && table.n_elements * 4 >= table.size * 3) hash_table_expand(table);
  ++table.searches;
  const unsigned row = table.size_prime_index;
  uint32_t index = Util::prime_mod(hash, row);
  uint32_t step = 0;
  typename D::slot_type* first_deleted = nullptr;
  for (;;) {
    typename D::slot_type& slot = table.entries[index];
    const uint64_t word = D::key_word(slot);
    if (word == empty_key) {
      if (!insert) return nullptr;
      if (first_deleted != nullptr) {
        --table.n_deleted;
        D::set_key_word(*first_deleted, empty_key);
        return first_deleted;
      }
      ++table.n_elements;
      return &slot;
    }
    if (word == deleted_key) {
      if (first_deleted == nullptr) first_deleted = &slot;
    } else if (D::equal(slot, key)) {
      return &slot;
    }
    if (step == 0) step = Util::prime_probe_step(hash, row);
    ++table.collisions;
    index += step;
    if (index >= table.size) index -= static_cast<uint32_t>(table.size);
  }
}

template <typename D>
void hash_table_clear_slot(typed_hash_table<D>& table, typename D::slot_type* slot) {
  D::set_key_word(*slot, deleted_key);
  ++table.n_deleted;
}

// Calls VISIT on every live slot in array order.
template <typename D, typename F>
void hash_table_traverse(typed_hash_table<D>& table, F&& visit) {
  for (uint64_t i = 0; i < table.size; ++i)
    if (hash_table_live<D>(table.entries[i])) visit(table.entries[i]);
}

template <typename D>
uint64_t hash_table_elements(const typed_hash_table<D>& table) {
  return table.n_elements - table.n_deleted;
}

}  // namespace hash_table
