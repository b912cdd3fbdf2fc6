// #pragma lines and the _Pragma operator.  Pragmas are found in a registry
// of names and namespaces (a namespace holds a list of its own).  A pragma
// registered with a handler runs at once; a deferred one is handed to the
// client as a pragma token, the line's tokens and an end-of-pragma token;
// the others go to the client's on_unknown_pragma callback.  The library's
// own pragmas (once, push_macro, pop_macro and, in the "ZQL" namespace,
// poison, system_header, dependency, warning and error) are registered
// with every reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/line-map.h"

struct preproc_reader;
struct preproc_token;

namespace symtab {
struct ident_node;
}

namespace pragmas {

using pragma_handler = void (*)(preproc_reader* reader);

// One name of the registry, in the reader's permanent memory.
struct pragma_entry {
  pragma_entry* next;
  symtab::ident_node* name_node;
  bool is_namespace;
  bool is_builtin;
  bool is_deferred;
  // A pragma's operands are macro-expanded; for a namespace, the pragma
  // name after it is.
  bool allow_expansion;
  union {
    pragma_handler handler;
    pragma_entry* space;  // a namespace's own list
    uint32_t identifier;  // a deferred pragma's, the client's choice
  } value;
};

// The state one "#pragma push_macro" saved, newest first.
struct pushed_macro {
  pushed_macro* next;
  char* name;
  // The definition's text followed by a newline and a NUL; null when none.
  char* definition;
  line_map::location_t definition_line;
  uint8_t flags;
};

// Bits of pushed_macro::flags.
enum : uint8_t {
  pushed_in_system_header = 0x01,
  pushed_used = 0x02,
  pushed_was_undefined = 0x04,
  pushed_was_builtin = 0x08,
};

// The pragma layer's state in the reader.
struct pragma_state {
  pragma_entry* registry;
  pushed_macro* pushed;
};

// Frees the saved macro states still pushed.
void release_pragma_state(preproc_reader* reader);

// Registration.  A conflict is an internal error and leaves the registry
// as it was.  SPACE is a namespace name or null.
void register_pragma_handler(preproc_reader* reader, const char* space, const char* name,
                             pragma_handler handler, bool allow_expansion);
void register_deferred_pragma(preproc_reader* reader, const char* space, const char* name,
                              uint32_t identifier, bool allow_expansion, bool allow_name_expansion);
void register_builtin_pragmas(preproc_reader* reader);

// The handler of #pragma.
void process_pragma_directive(preproc_reader* reader);
// The _Pragma operator after its name (read at EXPANSION_LOCATION): false
// when no parenthesized string followed, after the error.  On success the
// tokens it stands for are pushed as a context of macro expansion.
bool run_pragma_operator(preproc_reader* reader, line_map::location_t expansion_location);

// The names of the registry, in list order with each namespace's names
// right after it, as new NUL-terminated copies; restore_pragma_names puts
// the nodes of such a list back (after the identifier table was replaced)
// and frees it.
char** save_pragma_names(preproc_reader* reader);
void restore_pragma_names(preproc_reader* reader, char** saved);
// The entries of LIST and of the namespaces in it.
size_t count_pragma_entries(const pragma_entry* list);

// The text between the quotes of a pragma's string operand: one leading
// 'L' and the opening quote skipped, a backslash before a backslash or a
// double quote dropped.  A new heap string.
char* unescape_pragma_string(const unsigned char* spelling, size_t length);

}  // namespace pragmas
