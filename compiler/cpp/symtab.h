// The identifier table: an open-addressing hash table over a power of two
// of slots whose entries begin with a spelling, its length and its hash.
// Entries never move; growing the table moves only the slots.  The
// preprocessor's identifiers (ident_node) and its poison records are such
// entries.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/util_obstack.h"

struct preproc_reader;

namespace symtab {

// What every entry begins with.
struct ident_header {
  const unsigned char* spelling;  // NUL-terminated
  uint32_t length;                // NUL excluded
  uint32_t hash;
};

// Node flags.
enum : uint32_t {
  NODE_OPERATOR = 0x001,
  NODE_POISONED = 0x002,
  NODE_DIAGNOSTIC = 0x004,
  NODE_WARN = 0x008,
  NODE_DISABLED = 0x010,
  NODE_USED = 0x020,
  NODE_CONDITIONAL = 0x040,
  NODE_WARN_OPERATOR = 0x080,
  NODE_MODULE = 0x100,
};

// Node kinds.
enum : uint32_t {
  NODE_PLAIN = 0,
  NODE_MACRO_ARGUMENT = 1,
  NODE_USER_MACRO = 2,
  NODE_BUILTIN_MACRO = 3,
};

struct macro_definition;
struct assert_answer;

struct ident_node : ident_header {
  uint8_t is_directive : 1;
  uint8_t directive_index : 7;  // or a named operator's token kind
  uint8_t keyword_code;         // the client's
  uint32_t flags : 9;
  uint32_t kind : 2;
  union {
    macro_definition* macro;  // kind 2
    uint32_t builtin;         // kind 3
    uint32_t argument_index;  // kind 1, from 1
    assert_answer* answers;   // a "#" predicate's, newest first
  } value;
};

inline bool node_is_macro(const ident_node* node) {
  return node->kind == NODE_USER_MACRO || node->kind == NODE_BUILTIN_MACRO;
}

struct poison_record : ident_header {
  uint32_t location;  // where the identifier was poisoned; 0 when unknown
};

struct ident_table;
using node_allocator = ident_header* (*)(ident_table* table);
using string_allocator = void* (*)(size_t bytes);
// Callbacks of for_each and purge.
using entry_callback = int (*)(preproc_reader* reader, ident_header* entry, void* data);

struct ident_table {
  Util::obstack string_pool;
  ident_header** slots;
  node_allocator allocate_node;
  string_allocator allocate_string;
  uint32_t slot_count;
  uint32_t element_count;
  preproc_reader* reader;
  uint32_t search_count;
  uint32_t collision_count;
  bool slots_owned;
  // Where the node allocator takes its entries from (the reader's
  // identifier obstack).
  Util::obstack* node_obstack;
};

// The slot of a purged entry.
inline ident_header* const deleted_slot = reinterpret_cast<ident_header*>(~uintptr_t{0});

// The hash of a spelling: from 0, r := r x 67 + c - 113 for each byte c,
// plus the length (modulo 2 to the 32).  The lexer computes the same value
// while it scans, with these two steps.
inline uint32_t hash_step(uint32_t r, unsigned char c) { return r * 67 + c - 113; }
inline uint32_t hash_finish(uint32_t r, uint32_t length) { return r + length; }
uint32_t spelling_hash(const unsigned char* text, uint32_t length);

ident_table* ident_table_create(unsigned order);
void ident_table_destroy(ident_table* table);
ident_header* ident_table_lookup(ident_table* table, const unsigned char* text, uint32_t length,
                                 bool insert);
ident_header* ident_table_lookup_with_hash(ident_table* table, const unsigned char* text,
                                           uint32_t length, uint32_t hash, bool insert);
void ident_table_for_each(ident_table* table, entry_callback callback, void* data);
void ident_table_purge(ident_table* table, entry_callback callback, void* data);
void ident_table_load(ident_table* table, ident_header** slots, uint32_t slot_count,
                      uint32_t element_count, bool owned);
// The statistics, on standard error (the second form onto STREAM).
void dump_identifier_table_statistics(ident_table* table);
void dump_identifier_table_statistics_to(ident_table* table, FILE* stream);
// The square root by Newton's steps, to within 0.0001.
double approx_sqrt(double x);

}  // namespace symtab
