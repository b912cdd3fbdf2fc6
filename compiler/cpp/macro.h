// Macro definitions: the record a #define leaves on an identifier, its
// text form and the bookkeeping of unused macros.  Until the lexer hands
// out tokens, a definition keeps its replacement as the text after the
// name (the form the traditional kind keeps); the token form takes over
// that place once replacement lists are lexed.
#pragma once

#include <cstdint>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/symtab.h"

struct preproc_reader;

namespace symtab {

// Bits of macro_definition::flags.
enum : uint8_t {
  MACRO_KIND_MASK = 0x03,  // 0 ISO macro, 1 assertion, 2 traditional macro
  MACRO_FUNCTION_LIKE = 0x04,
  MACRO_VARIADIC = 0x08,
  MACRO_IN_SYSTEM_HEADER = 0x10,
  MACRO_USED = 0x20,
  MACRO_EXTRA_PASTE = 0x40,
  MACRO_IMPORTED = 0x80,
};

struct macro_definition {
  ident_node** parameters;  // parameter_count spelling nodes
  line_map::location_t definition_location;
  uint32_t token_count;  // with a text replacement, its length
  uint16_t parameter_count;
  uint8_t lazy_index;  // 0 complete, else the client's index plus 1
  uint8_t flags;
  const unsigned char* replacement_text;  // NUL-terminated, no leading blank
};

}  // namespace symtab

namespace macro {

// A cleared definition at LOCATION, allocated in the reader's definition
// storage (freed with the reader).
symtab::macro_definition* new_macro_definition(preproc_reader* reader,
                                               line_map::location_t location);
// Bytes that live as long as the reader's definitions.
void* definition_storage(preproc_reader* reader, size_t bytes);

// NAME, for a function-like macro its parameter list, one blank and the
// replacement: valid until the next call for this reader.
const unsigned char* macro_definition_text(preproc_reader* reader, const symtab::ident_node* node);

// The warning for a user macro of the main file that was never used;
// always 1, so that it can walk the identifier table.
int report_unused_macro(preproc_reader* reader, symtab::ident_header* entry, void* data);

// Drops NODE's definition: it becomes a plain identifier.
void free_macro_definition(symtab::ident_node* node);

}  // namespace macro
