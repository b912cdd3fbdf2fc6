/*
 * Interns spellings, so that equal identifiers share one entry and can be compared by pointer. A
 * lookup probes the slot array from the hash's home slot; on a miss it can take an entry from
 * allocate_node, which the creator of the table must set before the first insertion, copy the
 * spelling, and double the array once three quarters are used. Purging leaves deleted_slot marks,
 * which lookups step over and growth drops. The table frees its slots and string pool but not its
 * entries.
 */
#include "compiler/cpp/symtab.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/cpp/internal-error.h"
#include "core/util.h"

namespace symtab {

namespace {

void* pool_chunk(size_t size) { return Util::checked_malloc(size); }

bool is_live(const ident_header* slot) { return slot != nullptr && slot != deleted_slot; }

// The step is odd and the slot count a power of two, so a probe path visits each slot before it
// repeats. With hash 2 and mask 15: 34 & 15 = 2, and setting the low bit makes it 3.
uint32_t probe_step(uint32_t hash, uint32_t mask) { return ((hash * 17) & mask) | 1; }

void grow(ident_table* table) {
  const uint32_t size = table->slot_count * 2;
  const uint32_t mask = size - 1;
  ident_header** slots =
      static_cast<ident_header**>(Util::checked_calloc(size, sizeof(ident_header*)));
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    ident_header* entry = table->slots[i];
    if (!is_live(entry)) continue;
    // The old entries are distinct and the new array has no deleted marks, so the first empty slot
    // will do, with no spelling compared.
    uint32_t index = entry->hash & mask;
    while (slots[index] != nullptr) index = (index + probe_step(entry->hash, mask)) & mask;
    slots[index] = entry;
  }
  // An array taken over by ident_table_load may belong to the caller; the doubled one is the
  // table's own.
  if (table->slots_owned) std::free(table->slots);
  table->slots = slots;
  table->slot_count = size;
  table->slots_owned = true;
}

// A byte count as the statistics print it: the number and its unit.
struct scaled {
  unsigned long value;
  char unit;
};

scaled scale(size_t bytes) {
  if (bytes < 10 * 1024) return {static_cast<unsigned long>(bytes), ' '};
  if (bytes < 10 * 1024 * 1024) return {static_cast<unsigned long>(bytes >> 10), 'k'};
  return {static_cast<unsigned long>(bytes >> 20), 'M'};
}

}  // namespace

uint32_t spelling_hash(const unsigned char* text, uint32_t length) {
  uint32_t r = 0;
  for (uint32_t i = 0; i < length; ++i) r = hash_step(r, text[i]);
  return hash_finish(r, length);
}

ident_table* ident_table_create(unsigned order) {
  ident_table* table = static_cast<ident_table*>(Util::checked_calloc(1, sizeof(ident_table)));
  table->slot_count = 1u << order;
  table->slots =
      static_cast<ident_header**>(Util::checked_calloc(table->slot_count, sizeof(ident_header*)));
  Util::_obstack_begin(&table->string_pool, 0, 0, pool_chunk, std::free);
  // No alignment padding: a spelling of three bytes and its NUL takes four bytes in the pool.
  table->string_pool.alignment_mask = 0;
  table->slots_owned = true;
  return table;
}

void ident_table_destroy(ident_table* table) {
  Util::_obstack_free(&table->string_pool, nullptr);
  if (table->slots_owned) std::free(table->slots);
  std::free(table);
}

ident_header* ident_table_lookup(ident_table* table, const unsigned char* text, uint32_t length,
                                 bool insert) {
  return ident_table_lookup_with_hash(table, text, length, spelling_hash(text, length), insert);
}

// HASH must be what spelling_hash gives for TEXT; with another value an existing entry would be
// missed and the spelling entered twice. Without INSERT a miss returns null.
ident_header* ident_table_lookup_with_hash(ident_table* table, const unsigned char* text,
                                           uint32_t length, uint32_t hash, bool insert) {
  table->search_count++;
  const uint32_t mask = table->slot_count - 1;
  uint32_t index = hash & mask;
  ident_header** first_deleted = nullptr;
  auto matches = [&](const ident_header* entry) {
    return entry->hash == hash && entry->length == length &&
           std::memcmp(entry->spelling, text, length) == 0;
  };
  ident_header* entry = table->slots[index];
  if (entry != nullptr) {
    if (entry == deleted_slot)
      first_deleted = &table->slots[index];
    else if (matches(entry))
      return entry;
    const uint32_t step = probe_step(hash, mask);
    // The loop ends at an empty slot. A purge does not lower element_count, so live and deleted
    // slots together stay under three quarters, provided a loaded array came with a count that
    // covers both.
    for (;;) {
      index = (index + step) & mask;
      table->collision_count++;
      entry = table->slots[index];
      if (entry == nullptr) break;
      if (entry == deleted_slot) {
        // Remember the mark but go on: the spelling may still lie further along the path.
        if (first_deleted == nullptr) first_deleted = &table->slots[index];
      } else if (matches(entry)) {
        return entry;
      }
    }
  }
  if (!insert) return nullptr;
  ident_header** slot = first_deleted != nullptr ? first_deleted : &table->slots[index];
  CPP_CHECK(table->allocate_node != nullptr, "ident_table_lookup_with_hash");
  // The slot pointer refers to the current array, so the allocator must not insert into this
  // table: growth could free the array under it.
  entry = table->allocate_node(table);
  *slot = entry;
  entry->length = length;
  entry->hash = hash;
  unsigned char* copy;
  if (table->allocate_string != nullptr) {
    copy = static_cast<unsigned char*>(table->allocate_string(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
  } else {
    copy = static_cast<unsigned char*>(Util::obstack_copy0(&table->string_pool, text, length));
  }
  entry->spelling = copy;
  table->element_count++;
  // With 16 slots the twelfth insertion grows the table: 12 x 4 = 16 x 3. The new entry stays
  // valid, as growth moves just the slots.
  if (static_cast<uint64_t>(table->element_count) * 4 >=
      static_cast<uint64_t>(table->slot_count) * 3)
    grow(table);
  return entry;
}

void ident_table_for_each(ident_table* table, entry_callback callback, void* data) {
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    ident_header* entry = table->slots[i];
    if (is_live(entry) && callback(table->reader, entry, data) == 0) return;
  }
}

void ident_table_purge(ident_table* table, entry_callback callback, void* data) {
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    ident_header* entry = table->slots[i];
    // An empty slot here would cut the probe path of entries placed beyond it.
    if (is_live(entry) && callback(table->reader, entry, data) != 0) table->slots[i] = deleted_slot;
  }
}

// SLOT_COUNT must be a power of two, the entries must sit on their probe paths, and at least one
// slot must be empty or a failed lookup would not end. With OWNED the array is later passed to
// std::free.
void ident_table_load(ident_table* table, ident_header** slots, uint32_t slot_count,
                      uint32_t element_count, bool owned) {
  if (table->slots_owned) std::free(table->slots);
  table->slots = slots;
  table->slot_count = slot_count;
  table->element_count = element_count;
  table->slots_owned = owned;
}

double approx_sqrt(double x) {
  if (x < 0) CPP_FAIL("approx_sqrt");
  if (x == 0) return 0;
  double s = x;
  double d;
  do {
    d = (s * s - x) / (2 * s);
    s -= d;
    // Below 1 the first step overshoots downward (d < 0): keep going until
    // the step is small either way.
  } while (std::fabs(d) > 0.0001);
  return s;
}

void dump_identifier_table_statistics(ident_table* table) {
  dump_identifier_table_statistics_to(table, stderr);
}

void dump_identifier_table_statistics_to(ident_table* table, FILE* stream) {
  size_t deleted = 0, identifiers = 0, bytes = 0, longest = 0;
  double squares = 0;
  for (uint32_t i = 0; i < table->slot_count; ++i) {
    const ident_header* entry = table->slots[i];
    if (entry == deleted_slot) {
      deleted++;
    } else if (entry != nullptr) {
      identifiers++;
      bytes += entry->length;
      squares += static_cast<double>(entry->length) * entry->length;
      if (entry->length > longest) longest = entry->length;
    }
  }
  const unsigned long elements = table->element_count;
  std::fprintf(stream, "\nString pool\n%-32s%lu\n", "entries:", elements);
  std::fprintf(stream, "%-32s%lu (%.2f%%)\n",
               "identifiers:", static_cast<unsigned long>(identifiers),
               identifiers * 100.0 / elements);
  std::fprintf(stream, "%-32s%lu\n", "slots:", static_cast<unsigned long>(table->slot_count));
  std::fprintf(stream, "%-32s%lu\n", "deleted:", static_cast<unsigned long>(deleted));
  const scaled total = scale(bytes);
  if (table->allocate_string != nullptr) {
    std::fprintf(stream, "%-32s%lu%c\n", "QTM bytes:", total.value, total.unit);
  } else {
    // The terminating NULs and the spellings of purged entries count as overhead, since the byte
    // total sums just the lengths of live entries.
    const scaled overhead = scale(Util::_obstack_memory_used(&table->string_pool) - bytes);
    std::fprintf(stream, "%-32s%lu%c (%lu%c overhead)\n", "obstack bytes:", total.value, total.unit,
                 overhead.value, overhead.unit);
  }
  const scaled slots = scale(table->slot_count * sizeof(void*));
  std::fprintf(stream, "%-32s%lu%c\n", "table size:", slots.value, slots.unit);
  std::fprintf(stream, "%-32s%.4f\n",
               "coll/search:", static_cast<double>(table->collision_count) / table->search_count);
  std::fprintf(stream, "%-32s%.4f\n",
               "ins/search:", static_cast<double>(elements) / table->search_count);
  // The variance is the mean of the squares less the square of the mean: lengths 3 and 5 give 34 /
  // 2 - 16 = 1.
  const double mean = static_cast<double>(bytes) / elements;
  // Rounding may leave an exact zero slightly below it.
  double variance = squares / elements - mean * mean;
  if (variance < 0) variance = 0;
  std::fprintf(stream, "%-32s%.2f bytes (+/- %.2f)\n", "avg. entry:", mean, approx_sqrt(variance));
  std::fprintf(stream, "%-32s%lu\n", "longest entry:", static_cast<unsigned long>(longest));
}

}  // namespace symtab
