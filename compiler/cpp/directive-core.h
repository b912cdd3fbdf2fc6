// The directive layer as the units below and beside its handlers see it:
// the records of a directive's table row, of the open conditionals and of
// the reader's directive state, and the calls that the token stream, the
// buffers, the file stack and the handlers share.  The table of directive
// names and its dispatch sit above them (directive-dispatch.h); these
// calls are defined in directive-dispatch.cc, and the change of file and
// the next directive token in directives-line.cc.
#pragma once

#include <cstdint>

#include "compiler/cpp/line-map.h"

struct preproc_reader;
struct preproc_token;

namespace symtab {
struct ident_node;
}
namespace buffers {
struct input_buffer;
}

namespace directives {

using directive_handler = void (*)(preproc_reader* reader);

// Where a directive name comes from.
enum directive_origin : uint8_t {
  origin_traditional = 0,
  origin_c89 = 1,
  origin_c23 = 2,
  origin_extension = 3,
};

// Bits of directive_entry::flags.
enum : uint8_t {
  conditional = 0x01,
  opens_conditional = 0x02,
  header_operand = 0x04,
  kept_when_preprocessed = 0x08,
  expands_operands = 0x10,
  deprecated_directive = 0x20,
  elifdef_family = 0x40,
};

struct directive_entry {
  directive_handler handler;
  const char* name;
  uint16_t length;
  uint8_t origin;
  uint8_t flags;
};

// Row indexes of the directive table.
enum directive_kind : uint32_t {
  kind_define = 0,
  kind_include = 1,
  kind_endif = 2,
  kind_ifdef = 3,
  kind_if = 4,
  kind_else = 5,
  kind_ifndef = 6,
  kind_undef = 7,
  kind_line = 8,
  kind_elif = 9,
  kind_elifdef = 10,
  kind_elifndef = 11,
  kind_error = 12,
  kind_pragma = 13,
  kind_warning = 14,
  kind_include_next = 15,
  kind_ident = 16,
  kind_import = 17,
  kind_assert = 18,
  kind_unassert = 19,
  kind_sccs = 20,
  directive_count = 21,
};

// The row of KIND (0 to 20), and the row of a line marker ("#" and a number).
const directive_entry& directive_row(uint32_t kind);
const directive_entry& linemarker_row();

// One open conditional of a buffer, newest first.
struct conditional_frame {
  conditional_frame* next;
  line_map::location_t line;
  symtab::ident_node* guard_candidate;
  bool later_groups_skipped;
  bool outer_skipping;
  uint32_t kind;
};

// The directive layer's state in the reader.
struct directive_state {
  const directive_entry* current;
  line_map::location_t location;
  // Whether the file read so far can still be wrapped in one guard, and
  // the guard found when its outermost #endif was met.
  bool guard_state_valid;
  symtab::ident_node* guard_macro;
  // Released frames, reused before allocating.
  conditional_frame* spare_frames;
};

// Run after the lexer consumed a '#' at the start of a line: 1 when the line
// was consumed as a directive (or ignored), 0 when it is ordinary text.
int process_directive_line(preproc_reader* reader, bool indented);

void begin_directive_state(preproc_reader* reader);
void finish_directive_state(preproc_reader* reader, bool discard_rest);
void open_conditional_group(preproc_reader* reader, bool skip, uint32_t kind,
                            symtab::ident_node* candidate);
void expect_end_of_directive(preproc_reader* reader, bool expand, int reason);
// Reads the rest of the directive line and drops it.
void discard_directive_rest(preproc_reader* reader);
symtab::ident_node* read_macro_name(preproc_reader* reader, bool is_define_or_undef);

// A new file starts: it may be guarded until a token or directive says not.
void start_guard_detection(preproc_reader* reader);
// The buffer BUFFER ends: each conditional still open is unterminated.
void close_open_conditionals(preproc_reader* reader, buffers::input_buffer* buffer);

// Records a change of file (REASON, NAME, LINE, the system-header KIND) as
// a new ordinary map, or reuses the map of a file's start, and tells the
// client's on_file_change.
void signal_file_change(preproc_reader* reader, int reason, const char* name, uint32_t line,
                        unsigned kind);

// The next token of the directive after macro expansion, padding skipped.
const preproc_token* next_directive_token(preproc_reader* reader);

}  // namespace directives
