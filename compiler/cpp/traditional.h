// Traditional mode: text is not tokenized but copied a logical line at a
// time into an output buffer, with macro names recognised in the running
// text and replaced by their replacement text.  Arguments are collected as
// raw text and parameters are substituted even inside string literals of
// the replacement.  Directives are recognised only with '#' as the very
// first character of a line; they are still run by the standard directive
// machinery, which reads the line through an overlay of the buffer.
//
// A traditional definition (kind 2 of macro_definition) keeps, without
// parameters, its replacement text followed by a newline (token_count is
// its length); with parameters, a sequence of blocks {text length (u32),
// parameter index (u16, 0 ends the sequence), the text}, each padded to a
// multiple of 8 bytes (token_count is their total size).
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/line-map.h"

struct preproc_reader;

namespace buffers {
struct input_buffer;
struct pool_block;
}  // namespace buffers
namespace symtab {
struct ident_node;
struct macro_definition;
}  // namespace symtab

namespace traditional {

// One level of replacement text being scanned.
struct text_context {
  symtab::ident_node* node;
  const unsigned char* position;
  const unsigned char* end;
  buffers::pool_block* block;  // the text's storage, released at the pop
};

// What the reader keeps of traditional mode.
// The text of a built-in macro at LOCATION; the function-like ones read
// their operand from the top buffer.
using builtin_text_hook = const unsigned char* (*)(preproc_reader* reader, symtab::ident_node* node,
                                                   line_map::location_t location);

struct traditional_state {
  // The output of the logical line, and the line it began on.
  unsigned char* out_start;
  unsigned char* out_limit;
  unsigned char* out_cursor;
  line_map::location_t out_line;
  // The buffer a directive's text is overlaid on, and what it had.
  buffers::input_buffer* overlay_owner;
  unsigned char* saved_position;
  unsigned char* saved_end;
  unsigned char* saved_next_line;
  // The replacement texts being scanned, innermost last; the ones from
  // base_depth on belong to the scan under way.
  text_context* contexts;
  uint32_t context_count;
  uint32_t context_capacity;
  uint32_t base_depth;
  // Set while the operands of #if and #elif are scanned.
  bool in_expression;
  // Replacement texts pushed for the logical line being scanned, and
  // whether it ran out of them.
  uint32_t expansions;
  size_t expanded_bytes;
  bool expansion_limit_reported;
  // Built-in invocations whose arguments are being scanned, each inside
  // the one before.
  uint32_t builtin_depth;
  // Where built-in macros get their text: the library's built-ins, or a
  // test's stand-in; with none built-ins stay as they are.
  builtin_text_hook builtin_macro_text;
};

// How many replacement texts, and how many bytes of them, one logical
// line may push: past either, macro names are left as they are (an error
// says so once).  Recursion that branches, or arguments used many times
// over, otherwise take time exponential in their depth.  Limits of the
// process, as the other limits are; tests and fuzz targets lower them
// before they read.
extern uint32_t expansion_limit;
extern size_t expansion_byte_limit;

// A new reader's state: the library's built-ins.
void init_traditional_state(preproc_reader* reader);
// The preparation of a directive's line before its handler runs (its
// operands scanned and, when it expands them, expanded), and what follows
// when the directive ends (the overlay removed).
void scan_traditional_directive(preproc_reader* reader);
void finish_traditional_directive(preproc_reader* reader);
// Frees what a reader's traditional mode allocated.
void release_traditional_state(preproc_reader* reader);

// Reads the next logical line that is not a directive into the output
// buffer, skipping lines of skipped groups: false at the end of input.
bool read_logical_line_traditional(preproc_reader* reader);
// The output of the last logical line (not NUL-terminated), and where it
// began.
const unsigned char* traditional_output(const preproc_reader* reader, size_t* length);
line_map::location_t traditional_output_line(const preproc_reader* reader);

// The definition of a #define whose name was just read, from the rest of
// the line; none after "syntax error in macro parameter list".
symtab::macro_definition* create_traditional_definition(preproc_reader* reader);
// Whether two definitions differ, white space runs outside quotes counted
// as one blank; A or B is traditional, neither has lexed tokens.
bool traditional_expansions_differ(const symtab::macro_definition* a,
                                   const symtab::macro_definition* b);
// The replacement of a traditional definition with its parameters spelled
// by name: its length, and the text written at DESTINATION (the end is
// returned).
size_t traditional_replacement_length(const symtab::macro_definition* macro);
unsigned char* copy_traditional_replacement(const symtab::macro_definition* macro,
                                            unsigned char* destination);

// Makes the top buffer read LENGTH bytes of TEXT (followed by a newline)
// and gives it back what it had.
void push_overlay(preproc_reader* reader, unsigned char* text, size_t length);
void pop_overlay(preproc_reader* reader);

}  // namespace traditional
