// Macro definitions: the record a #define leaves on an identifier, its
// text form and the bookkeeping of unused macros.  A definition read from
// a directive line keeps its replacement as lexed tokens; one made from a
// client's text (built-in macros, -D) keeps the text after the name, the
// form the traditional kind keeps too.
#pragma once

#include <cstdint>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token.h"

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
  // The replacement tokens (token_count of them) of a lexed definition;
  // null for a text replacement.
  preproc_token* tokens;
  // Without parameters: the token locations of the macro map of its first
  // expansion that tracks locations (line_map::no_token_locations before
  // it), shared by the macro maps of the expansions after it.
  uint32_t expansion_locations;
  // A padding for each replacement token, standing for its white space
  // before each expansion that the token starts (made at the first).
  preproc_token* paddings;
};

}  // namespace symtab

namespace macro {

// Reads the rest of the directive line after NODE's name as its new
// definition (NAME_LOCATION, when not 0, becomes the definition's
// location): true when NODE now holds it.  On failure the messages are
// given and NODE keeps what it had.
bool create_macro_definition(preproc_reader* reader, symtab::ident_node* node,
                             line_map::location_t name_location);

// A definition made from a client's text gets its replacement tokens,
// lexed from the text once (the text is dropped then): false after an
// error in it, which leaves the replacement empty.  Other definitions are
// left as they are.
bool lex_text_replacement(preproc_reader* reader, symtab::macro_definition* definition);

// The number of replacement tokens without the extra '##' tokens kept at
// the end.
uint32_t real_token_count(const symtab::macro_definition* definition);

// Makes DEFINITION NODE's: the redefinition checks and their messages,
// the old definition dropped, the warn-on-redefinition flag of the
// reserved "__STDC_" names.
void install_macro_definition(preproc_reader* reader, symtab::ident_node* node,
                              symtab::macro_definition* definition);

// What #undef does to NODE once its name was read: the warnings of a
// protected or built-in name and of an unused macro, then the definition
// dropped.  A plain identifier is left alone.
void undefine_macro(preproc_reader* reader, symtab::ident_node* node);

// True when the definitions differ in the sense of the redefinition rule;
// a replacement kept as text is lexed by READER to be compared with one
// kept as tokens (without a reader the two differ).
bool macros_differ(preproc_reader* reader, const symtab::macro_definition* a,
                   const symtab::macro_definition* b);

// Sets the lazy index of NODE's definition to INDEX + 1.
void mark_macro_lazy(symtab::ident_node* node, unsigned index);
// The client's definition of a deferred macro (none makes NODE plain).
symtab::macro_definition* load_deferred_macro_definition(preproc_reader* reader,
                                                         symtab::ident_node* node,
                                                         line_map::location_t location);
// NODE's definition, a lazy one completed or a deferred one loaded.
symtab::macro_definition* complete_macro_definition(preproc_reader* reader,
                                                    symtab::ident_node* node,
                                                    line_map::location_t location);
// Marks NODE used and tells the client; 0 when a deferred definition
// could not be loaded.
int _cpp_notify_macro_use(preproc_reader* reader, symtab::ident_node* node,
                          line_map::location_t location);

// The __VA_OPT__ tracker's answers.
enum va_opt_answer { VA_OPT_FAILED, VA_OPT_SKIP, VA_OPT_KEEP, VA_OPT_OPEN, VA_OPT_CLOSE };

// Follows __VA_OPT__ through a replacement list.  While a definition is
// read there is no variadic argument and the contents are kept; in an
// expansion DECIDE tells whether the argument has a token other than
// padding.
struct va_opt_tracker {
  preproc_reader* reader;
  const void* argument;  // the variadic argument, null while defining
  bool (*decide)(preproc_reader* reader, const void* argument);
  bool variadic;
  bool last_was_paste;
  bool stringify;
  unsigned state;  // 0 outside, 1 after __VA_OPT__, 2 its '(', then 2 + depth
  line_map::location_t paste_location;
  line_map::location_t location;
  va_opt_answer inside;  // VA_OPT_FAILED while undecided
};
va_opt_tracker make_va_opt_tracker(preproc_reader* reader, bool variadic);
va_opt_answer va_opt_tracker_update(va_opt_tracker& tracker, const preproc_token* token);

// A cleared definition at LOCATION, allocated in the reader's definition
// storage (freed with the reader).
symtab::macro_definition* new_macro_definition(preproc_reader* reader,
                                               line_map::location_t location);
// Bytes that live as long as the reader's definitions.
void* definition_storage(preproc_reader* reader, size_t bytes);

// NAME, for a function-like macro its parameter list, one blank and the
// replacement (as -dM prints it): valid until the next call for this
// reader; null when a deferred definition cannot be loaded.
const unsigned char* macro_definition_text(preproc_reader* reader, const symtab::ident_node* node);

// The warning for a user macro of the main file that was never used;
// always 1, so that it can walk the identifier table.
int report_unused_macro(preproc_reader* reader, symtab::ident_header* entry, void* data);

// Drops NODE's definition: it becomes a plain identifier.
void free_macro_definition(symtab::ident_node* node);

}  // namespace macro
