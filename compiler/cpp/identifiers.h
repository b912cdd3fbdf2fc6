// The reader's identifier tables: the main table of ident_nodes and the
// table of poison records, with the obstack their entries live in, and the
// special nodes the reader keeps at hand.  The reader holds one such
// record.
#pragma once

#include <cstdint>

#include "compiler/cpp/symtab.h"
#include "core/util_obstack.h"

namespace identifiers {

struct identifier_tables {
  symtab::ident_table* hash_table;
  symtab::ident_table* poison_table;
  bool own_hash_table;
  bool own_poison_table;
  Util::obstack ident_obstack;
  symtab::ident_node* n_defined;
  symtab::ident_node* n_true;
  symtab::ident_node* n_false;
  symtab::ident_node* n_va_args;
  symtab::ident_node* n_va_opt;
};

// The tables of a reader (made here when MAIN_TABLE or POISON_TABLE is
// null), then the nodes the reader keeps at hand (defined, true, false,
// __VA_ARGS__, __VA_OPT__).  A reader names its directives and pragmas
// between the two steps; init_identifier_tables takes both at once.
void open_identifier_tables(preproc_reader* reader, identifier_tables& tables,
                            symtab::ident_table* main_table, symtab::ident_table* poison_table);
void name_special_identifiers(identifier_tables& tables);
void init_identifier_tables(preproc_reader* reader, identifier_tables& tables,
                            symtab::ident_table* main_table, symtab::ident_table* poison_table);
void destroy_identifier_tables(identifier_tables& tables);
symtab::ident_node* lookup_identifier(identifier_tables& tables, const unsigned char* text,
                                      uint32_t length);
bool identifier_is_macro(identifier_tables& tables, const unsigned char* text, uint32_t length);
void for_each_identifier(identifier_tables& tables, symtab::entry_callback callback, void* data);

// Poisoning: records where NODE was poisoned; the place recorded (0 when
// none is).
void record_poisoning(identifier_tables& tables, const symtab::ident_node* node, uint32_t location);
uint32_t poisoned_at(identifier_tables& tables, const symtab::ident_node* node);

}  // namespace identifiers
