/*
 * Keeps two hash tables, one of identifiers and one of the places where they were poisoned; the
 * entries of tables made here come from one obstack. Opening comes first, since it clears the
 * whole record; naming the special nodes, looking up and poisoning then work on the open tables
 * until they are destroyed. A table supplied by the caller is used but not destroyed here, and two
 * ownership flags keep the cases apart. Lookups cast entries to ident_node or poison_record, so a
 * supplied table must allocate entries of that type.
 */
#include "compiler/cpp/identifiers.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/util.h"

namespace identifiers {

namespace {

void* obstack_chunk(size_t size) { return Util::checked_malloc(size); }

// Obstack memory does not come cleared, so the fill is what gives a new entry null pointers, no
// flags and location 0.
void* zeroed_entry(symtab::ident_table* table, size_t size) {
  void* entry = Util::obstack_alloc(table->node_obstack, size);
  std::memset(entry, 0, size);
  return entry;
}

symtab::ident_header* alloc_ident_node(symtab::ident_table* table) {
  return static_cast<symtab::ident_node*>(zeroed_entry(table, sizeof(symtab::ident_node)));
}

symtab::ident_header* alloc_poison_record(symtab::ident_table* table) {
  return static_cast<symtab::poison_record*>(zeroed_entry(table, sizeof(symtab::poison_record)));
}

symtab::ident_node* special_node(identifier_tables& tables, const char* name) {
  return lookup_identifier(tables, reinterpret_cast<const unsigned char*>(name),
                           static_cast<uint32_t>(std::strlen(name)));
}

}  // namespace

void open_identifier_tables(preproc_reader* reader, identifier_tables& tables,
                            symtab::ident_table* main_table, symtab::ident_table* poison_table) {
  // The ownership flags must start false, as the code below only raises them.
  std::memset(static_cast<void*>(&tables), 0, sizeof tables);
  if (main_table == nullptr) {
    main_table = symtab::ident_table_create(13);
    main_table->allocate_node = alloc_ident_node;
    tables.own_hash_table = true;
  }
  if (poison_table == nullptr) {
    poison_table = symtab::ident_table_create(6);
    poison_table->allocate_node = alloc_poison_record;
    tables.own_poison_table = true;
  }
  // One obstack serves both tables, so making either of them here opens it;
  // destroy_identifier_tables frees it under the same condition.
  if (tables.own_hash_table || tables.own_poison_table)
    Util::_obstack_begin(&tables.ident_obstack, 0, 0, obstack_chunk, std::free);
  for (symtab::ident_table* table : {main_table, poison_table}) {
    table->reader = reader;
    // The table keeps the address of this record's obstack, so the record must stay in place while
    // the table is in use.
    if (table->node_obstack == nullptr) table->node_obstack = &tables.ident_obstack;
  }
  tables.hash_table = main_table;
  tables.poison_table = poison_table;
}

void name_special_identifiers(identifier_tables& tables) {
  tables.n_defined = special_node(tables, "defined");
  tables.n_true = special_node(tables, "true");
  tables.n_false = special_node(tables, "false");
  tables.n_va_args = special_node(tables, "__VA_ARGS__");
  // identifier_diagnostics returns at once for a node without this flag, so misplaced uses are
  // reported only because it is set here.
  tables.n_va_args->flags |= symtab::NODE_DIAGNOSTIC;
  tables.n_va_opt = special_node(tables, "__VA_OPT__");
  tables.n_va_opt->flags |= symtab::NODE_DIAGNOSTIC;
}

void init_identifier_tables(preproc_reader* reader, identifier_tables& tables,
                            symtab::ident_table* main_table, symtab::ident_table* poison_table) {
  open_identifier_tables(reader, tables, main_table, poison_table);
  name_special_identifiers(tables);
}

// The tables go before the obstack that holds their entries. Clearing the flags makes a second
// call do nothing, but the n_ pointers are not reset and must not be used afterwards.
void destroy_identifier_tables(identifier_tables& tables) {
  if (tables.own_hash_table) symtab::ident_table_destroy(tables.hash_table);
  if (tables.own_poison_table) symtab::ident_table_destroy(tables.poison_table);
  if (tables.own_hash_table || tables.own_poison_table)
    Util::_obstack_free(&tables.ident_obstack, nullptr);
  tables.hash_table = nullptr;
  tables.poison_table = nullptr;
  tables.own_hash_table = tables.own_poison_table = false;
}

symtab::ident_node* lookup_identifier(identifier_tables& tables, const unsigned char* text,
                                      uint32_t length) {
  return static_cast<symtab::ident_node*>(
      symtab::ident_table_lookup(tables.hash_table, text, length, true));
}

// Looks up without inserting, so an unknown name answers false and leaves the table as it was.
bool identifier_is_macro(identifier_tables& tables, const unsigned char* text, uint32_t length) {
  const symtab::ident_node* node = static_cast<const symtab::ident_node*>(
      symtab::ident_table_lookup(tables.hash_table, text, length, false));
  return node != nullptr && symtab::node_is_macro(node);
}

void for_each_identifier(identifier_tables& tables, symtab::entry_callback callback, void* data) {
  symtab::ident_table_for_each(tables.hash_table, callback, data);
}

// The node's stored hash is reused, so the name is not hashed again. Poisoning a name twice keeps
// the later location.
void record_poisoning(identifier_tables& tables, const symtab::ident_node* node,
                      uint32_t location) {
  symtab::poison_record* record =
      static_cast<symtab::poison_record*>(symtab::ident_table_lookup_with_hash(
          tables.poison_table, node->spelling, node->length, node->hash, true));
  record->location = location;
}

uint32_t poisoned_at(identifier_tables& tables, const symtab::ident_node* node) {
  const symtab::poison_record* record =
      static_cast<const symtab::poison_record*>(symtab::ident_table_lookup_with_hash(
          tables.poison_table, node->spelling, node->length, node->hash, false));
  return record != nullptr ? record->location : 0;
}

}  // namespace identifiers
