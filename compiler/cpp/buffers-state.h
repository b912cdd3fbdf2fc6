// The records of input buffers, their line notes and the pool blocks of
// scratch memory, and the buffer state of a reader's lexer: what units that
// read a buffer's position or hold a pool need (buffers.h pushes, prepares
// and allocates them).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/util_obstack.h"

namespace buffers {

// Note kinds besides the trigraphs' third characters.
enum : uint32_t {
  note_consumed = 0,
  note_sentinel = '\n',
  note_backslash_newline = '\\',
  note_backslash_space_newline = ' ',
};

struct line_note {
  unsigned char* where;  // in the prepared line
  uint32_t kind;
};

struct input_buffer {
  unsigned char* position;         // next character to lex
  unsigned char* line_start;       // columns count from here (1-based)
  unsigned char* next_line_start;  // next physical line to prepare
  unsigned char* text_start;
  unsigned char* text_end;  // the character here is a line-ending sentinel
  void* owned_storage;      // freed when the buffer is popped
  line_note* line_notes;
  uint32_t next_note;
  uint32_t note_count;
  uint32_t note_capacity;
  input_buffer* below;
  void* source_file;  // the include_file of the text, none for a string
  void* include_link;
  void* open_conditionals;
  uint8_t line_exhausted : 1;
  uint8_t cxx_comment_warned : 1;
  uint8_t already_preprocessed : 1;
  uint8_t stop_at_end : 1;
  uint8_t system_level;
  // Directory and search state of the include files.
  void* directory;
  void* search_state;
  // The quoted modification time of the file (__TIMESTAMP__), once made.
  const unsigned char* timestamp_text;
};

// Scratch memory: SIZE usable bytes followed by this descriptor.
struct pool_block {
  pool_block* chain;
  unsigned char* start;
  unsigned char* fill;
  unsigned char* end;  // the descriptor's own address
};

inline size_t pool_block_room(const pool_block* block) {
  return static_cast<size_t>(block->end - block->fill);
}
inline size_t pool_block_size(const pool_block* block) {
  return static_cast<size_t>(block->end - block->start);
}

// What the reader keeps of its buffers and pools.
struct buffer_state {
  input_buffer* top;
  pool_block* spare_blocks;
  pool_block* spelling_block;
  pool_block* definition_block;
  Util::obstack buffer_obstack;  // the input_buffer records
};

}  // namespace buffers
