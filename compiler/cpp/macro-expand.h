// Macro expansion: the stack of expansion contexts that feeds the clients'
// reader of expanded tokens, the loop that hands out the next token
// (entering macros, ending finished expansions, pasting with "##",
// inserting padding), stepping back over tokens, and the token buffers
// that carry virtual locations.  Starting an expansion (arguments and
// replacement) lives in macro-args.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/buffers-state.h"
#include "compiler/cpp/line-map.h"
#include "compiler/cpp/token.h"

struct preproc_reader;

namespace symtab {
struct ident_node;
}

namespace macro_expand {

// How a context holds its tokens.
enum context_form : uint8_t {
  pointer_tokens = 0,  // an array of token pointers
  value_tokens = 1,    // an array of tokens
  tracked_tokens = 2,  // token pointers with a parallel array of virtual locations
};

// The virtual locations of a tracked context.
struct tracked_token_locations {
  symtab::ident_node* macro;
  line_map::location_t* locations;
  line_map::location_t* current;
};

union token_cursor {
  const preproc_token* token;     // value_tokens
  const preproc_token** pointer;  // pointer_tokens, tracked_tokens
  const unsigned char* text;      // the traditional mode's macro text
};

struct expansion_context {
  expansion_context* next;
  expansion_context* previous;  // none only for the base context
  token_cursor first;
  token_cursor last;
  buffers::pool_block* buffer;  // released with the context
  union {
    symtab::ident_node* macro;         // pointer_tokens, value_tokens
    tracked_token_locations* tracked;  // tracked_tokens
  } owner;
  uint8_t form;
  // An argument pushed for pre-expansion where it was collected, inside
  // another context's tokens: the end-of-argument token, at
  // argument_end_location, follows the last token without being stored
  // there (argument_end 1 while it is still to come, 2 once handed out,
  // 0 for every other context).
  uint8_t argument_end;
  line_map::location_t argument_end_location;
};

// The expansion's state in the reader.
struct expansion_state {
  // The base context stands for the lexer.
  expansion_context base;
  expansion_context* current;
  uint32_t discarding_output;
  // Set while a macro's name is being looked at for expansion.
  bool about_to_expand;
  // Set while an argument is pre-expanded: _Pragma stays a name.
  bool ignore_pragma;
  // Set by directives that want padding in their macro-expanded operands.
  bool directive_wants_padding;
  // Where the outermost expansion under way started, and its macro.
  line_map::location_t invocation_location;
  symtab::ident_node* top_most_macro;
  // How many arguments are being pre-expanded, one inside another's
  // expansion; the most that may be (default_max_pre_expansion_depth,
  // lowered by tests); and whether the limit was reported for the
  // outermost one under way.
  uint32_t pre_expansion_depth;
  uint32_t max_pre_expansion_depth;
  bool nesting_limit_reported;
};

// The deepest nesting of argument pre-expansion: one argument's
// expansion inside another's, each in the expansion of a macro invocation
// in the argument around it.  Each level takes about half a kilobyte of
// the stack.
inline constexpr uint32_t default_max_pre_expansion_depth = 12000;

// The reader's state.
void init_expansion_state(preproc_reader* reader);
void release_expansion_state(preproc_reader* reader);

// Built-in macros other than _Pragma (which goes to the pragma unit's
// operator, outside directives and argument pre-expansion) expand through
// builtins::expand_builtin_macro.  The name of a module header unit is
// found through the client's find_header_unit callback; without one the
// name's token is left as it is.

// The next token after macro expansion; LOCATION (when given) receives
// its virtual location.
const preproc_token* next_expanded_token(preproc_reader* reader, line_map::location_t* location);
const preproc_token* expanded_token(preproc_reader* reader);
const preproc_token* expanded_token_with_location(preproc_reader* reader,
                                                  line_map::location_t* location);
// The token INDEX places ahead in the contexts and then in the lexer,
// consuming nothing.
const preproc_token* peek_token(preproc_reader* reader, uint32_t index);

// Pushing contexts; a MACRO of none means the current context's macro.
void push_value_tokens(preproc_reader* reader, symtab::ident_node* macro,
                       const preproc_token* first, uint32_t count);
void push_pointer_tokens(preproc_reader* reader, symtab::ident_node* macro,
                         buffers::pool_block* buffer, const preproc_token** first, uint32_t count);
void push_tracked_tokens(preproc_reader* reader, symtab::ident_node* macro,
                         buffers::pool_block* buffer, line_map::location_t* locations,
                         const preproc_token** first, uint32_t count);
// The traditional mode's macro text; sets the macro's disabled flag.
void push_macro_text(preproc_reader* reader, symtab::ident_node* macro, const unsigned char* text,
                     size_t length);
void _cpp_pop_context(preproc_reader* reader);
// Pops every macro context down to the base context.
void pop_all_contexts(preproc_reader* reader);
// Saves the current context and makes a fresh empty one current, one that
// reads from the lexer and counts as the base context (while a pragma
// operator's text is read); the saved context goes back to
// leave_fresh_context, which pops what is left above the fresh one.
void* enter_fresh_context(preproc_reader* reader);
void leave_fresh_context(preproc_reader* reader, void* saved);
// Steps back COUNT tokens (one only in a macro context).
void _cpp_backup_tokens(preproc_reader* reader, uint32_t count);

// The macro of CONTEXT (for a tracked one, of its record); none for the
// base context and for contexts without macro.
symtab::ident_node* macro_of_context(const expansion_context* context);
bool in_macro_expansion(const preproc_reader* reader);
// The current macro context; none for the base context.
const expansion_context* current_macro_context(const preproc_reader* reader);
// Whether the current context carries virtual locations.
bool current_context_tracked(const preproc_reader* reader);

// Pasting: pushes the result of the chain of "##" that starts at LEFT.
void paste_all_tokens(preproc_reader* reader, const preproc_token* left);
// Joins *LEFT and RIGHT into one token (replacing *LEFT); false after the
// error, with *LEFT a copy without the paste flag.
bool paste_token_pair(preproc_reader* reader, line_map::location_t location,
                      const preproc_token** left, const preproc_token* right);

// Lexes the first token of LENGTH bytes of TEXT, pushed as an input buffer
// of already processed text, into a new temporary token; *WHOLE tells
// whether the token took all the text.
preproc_token* lex_token_from_text(preproc_reader* reader, const unsigned char* text, size_t length,
                                   bool* whole);

// Token buffers: a pool block holding COUNT token pointers and, when
// *LOCATIONS is asked for, an array of COUNT virtual locations (released
// with the context that owns the buffer).
buffers::pool_block* new_token_buffer(preproc_reader* reader, uint32_t count,
                                      line_map::location_t** locations);
// The buffer's tokens so far, and how many there are.
inline const preproc_token** token_buffer_tokens(buffers::pool_block* buffer) {
  return reinterpret_cast<const preproc_token**>(buffer->start);
}
inline uint32_t token_buffer_count(const buffers::pool_block* buffer) {
  return static_cast<uint32_t>((buffer->fill - buffer->start) / sizeof(const preproc_token*));
}
// Appends TOKEN; with LOCATIONS, its virtual location (a location of MAP
// at INDEX when a map is given) is stored at the token's position.
void tokens_buff_add_token(preproc_reader* reader, buffers::pool_block* buffer,
                           line_map::location_t* locations, const preproc_token* token,
                           line_map::location_t virtual_location,
                           line_map::location_t definition_location, const line_map::macro_map* map,
                           uint32_t index);
// Drops the last token of BUFFER.
void tokens_buff_remove_last_token(buffers::pool_block* buffer);

// *TOKEN replaced by a temporary copy whose paste flag is MODEL's.
void set_paste_flag_like(preproc_reader* reader, const preproc_token** token,
                         const preproc_token* model);
// A temporary padding token standing for SOURCE's white space.
const preproc_token* make_padding(preproc_reader* reader, const preproc_token* source);

bool macro_defined_in_system_header(preproc_reader* reader);
// Reads the rest of the current file without output and without expansion.
void scan_without_output(preproc_reader* reader);

}  // namespace macro_expand
