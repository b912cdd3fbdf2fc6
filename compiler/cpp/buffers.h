// Input buffers, line preparation and line notes, and the pool blocks of
// scratch memory.
//
// Every level of input is an input_buffer on the reader's stack.  A line is
// prepared in place before it is lexed: trigraphs are replaced (when
// enabled), backslash-newlines removed, the line ending made a single
// newline.  Each change leaves a line note at the position where it took
// effect; the lexer processes a note when it passes it, issuing the
// deferred warnings and stepping the line table over removed line breaks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/buffers-state.h"

struct preproc_reader;

namespace buffers {

// The first character at or after FROM that is a backslash, '?', newline
// or carriage return; the sentinel at the text's end stops it.  The vector
// form reads the aligned 16-byte blocks that hold FROM and what follows,
// up to 15 bytes past the sentinel: every producer of a buffer's text
// keeps those bytes readable.
using line_scanner = const unsigned char* (*)(const unsigned char* from, const unsigned char* end);
extern line_scanner scan_line_specials;
const unsigned char* scan_line_specials_scalar(const unsigned char* from, const unsigned char* end);
const unsigned char* scan_line_specials_vector(const unsigned char* from, const unsigned char* end);
// Chooses the scanner: the vector one, or the scalar one in a build with
// the address sanitizer (whose checks the aligned reads before FROM
// would trip).  One scanner for the process, chosen at start-up by the
// first reader made; the line-preparation benchmark and the lexer's fuzz
// target switch it before they read.
void choose_line_scanner();

// The reader's buffers and pools: set up at creation, freed at its end.
void init_buffer_state(preproc_reader* reader);
void release_buffer_state(preproc_reader* reader);

// Pushes the LENGTH bytes of TEXT (followed by a line-ending sentinel and
// readable bytes up to the next 16-byte boundary) as the top buffer.
input_buffer* push_input_buffer(preproc_reader* reader, unsigned char* text, size_t length,
                                bool already_preprocessed);
void pop_input_buffer(preproc_reader* reader);

void prepare_line(preproc_reader* reader);
bool fetch_next_line(preproc_reader* reader);
// The same for the traditional mode's reader of logical lines.
inline bool fetch_next_line_traditional(preproc_reader* reader) { return fetch_next_line(reader); }
void _cpp_process_line_notes(preproc_reader* reader, bool in_comment);
// Adds a note to BUFFER (growing its array).
void add_line_note(input_buffer* buffer, unsigned char* where, uint32_t kind);
// The line table's next line after its highest one, with COLUMN_HINT.
void start_next_line(preproc_reader* reader, uint32_t column_hint);

// Pool blocks.
pool_block* acquire_pool_block(preproc_reader* reader, size_t minimum);
void release_pool_blocks(preproc_reader* reader, pool_block* chain);
pool_block* grow_pool_block_chained(preproc_reader* reader, pool_block* block, size_t extra);
void grow_pool_block_in_place(preproc_reader* reader, pool_block** block, size_t extra);
void free_pool_blocks(pool_block* chain);
unsigned char* spelling_alloc(preproc_reader* reader, size_t length);
unsigned char* definition_alloc(preproc_reader* reader, size_t length);
unsigned char* commit_definition_area(preproc_reader* reader, size_t length);
unsigned char* copy_to_spelling_pool(preproc_reader* reader, const unsigned char* text,
                                     size_t length);

}  // namespace buffers
