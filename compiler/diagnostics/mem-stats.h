// Allocation statistics: an accounting record for one family of containers
// (the vectors, the hash tables), by allocation site and by the address of
// each container's storage, with a report on standard error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "compiler/diagnostics/hash-table.h"

namespace mem_stats {

enum origin : int {
  origin_hash_tables,
  origin_hash_maps,
  origin_hash_sets,
  origin_heap_vectors,
  origin_bitmaps,
  origin_qtm_memory,
  origin_allocation_pool,
};
extern const char* const origin_names[7];

struct allocation_site {
  const char* file;
  const char* function;
  int line;
  int origin;
  bool collected;
};
uint32_t allocation_site_hash(const allocation_site& site);

// The counters of one site's vectors.
struct usage_record {
  uint64_t allocated;
  uint64_t times;
  uint64_t peak;
  uint64_t instances;
  uint64_t items;
  uint64_t peak_items;
  uint64_t element_size;
};

// The counters of one site's hash tables.
struct table_usage_record {
  uint64_t allocated;
  uint64_t times;
  uint64_t peak;
  uint64_t instances;
};

struct site_slot {
  allocation_site* key;
  usage_record* usage;
};
struct site_descriptor {
  using slot_type = site_slot;
  using compare_type = const allocation_site*;
  static uint64_t key_word(const site_slot& s) { return reinterpret_cast<uintptr_t>(s.key); }
  static void set_key_word(site_slot& s, uint64_t w) {
    s.key = reinterpret_cast<allocation_site*>(static_cast<uintptr_t>(w));
  }
  static uint32_t hash(const site_slot& s) { return allocation_site_hash(*s.key); }
  static bool equal(const site_slot& s, const allocation_site* site) {
    return s.key->file == site->file && s.key->function == site->function &&
           s.key->line == site->line;
  }
};

struct address_slot {
  const void* key;
  usage_record* usage;
  uint64_t size;
};
struct address_descriptor {
  using slot_type = address_slot;
  using compare_type = const void*;
  static uint64_t key_word(const address_slot& s) { return reinterpret_cast<uintptr_t>(s.key); }
  static void set_key_word(address_slot& s, uint64_t w) {
    s.key = reinterpret_cast<const void*>(static_cast<uintptr_t>(w));
  }
  static uint32_t hash(const address_slot& s) { return hash_table::pointer_hash(s.key); }
  static bool equal(const address_slot& s, const void* address) { return s.key == address; }
};

struct allocation_statistics {
  hash_table::typed_hash_table<site_descriptor> sites;
  hash_table::typed_hash_table<address_descriptor> addresses;
  hash_table::typed_hash_table<address_descriptor> unused;  // created and destroyed only
};

// A record with its three tables at 13 slots, and its destruction (site
// keys and usage records, then the slot arrays).
allocation_statistics* create_statistics();
void destroy_statistics(allocation_statistics* statistics);

// The vectors' record, made at start-up and destroyed at exit.
extern allocation_statistics* vector_statistics;
void create_vector_statistics();
// The hash tables' record, made on the first request (safe against
// concurrent first requests) and destroyed at exit.
allocation_statistics* hash_table_statistics();

void record_vector_allocation(allocation_statistics* statistics, const void* address,
                              uint64_t elements, uint64_t element_size);
void release_overhead(allocation_statistics* statistics, const void* address, uint64_t size,
                      uint64_t elements, bool in_destructor);
// The report of ORIGIN's sites onto STREAM (standard error by default).
void dump_origin(allocation_statistics* statistics, int origin, FILE* stream = stderr);

// An amount as the reports print it: below 10240 as it is (with ' '),
// above 0x9fffff in mebibytes ('M'), else in kibibytes ('k').
struct scaled {
  unsigned long value;
  char letter;
};
scaled scale(uint64_t value);

}  // namespace mem_stats
