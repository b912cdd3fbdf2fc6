/*
 * Feeds the lexer one logical line at a time from a stack of input buffers, and lends out scratch
 * memory from chained pool blocks. fetch_next_line keeps the current line, prepares the next or
 * pops to the buffer below. prepare_line joins continued lines and replaces trigraphs in place,
 * leaving notes at those spots; _cpp_process_line_notes replays them as the position passes, to
 * warn and to keep lines and columns right. The text must be writable and have a line-ending
 * character at its end. Buffers and pools keep their state in the reader's lexer.
 */
#include "compiler/cpp/buffers.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/symtab.h"
#include "core/util.h"

#if defined(__SANITIZE_ADDRESS__)
// The vector scan loads whole 16-byte blocks and so can touch bytes outside the text, which
// AddressSanitizer would report. Builds with it use the byte loop.
#define VORN_LINE_SCAN_SCALAR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_LINE_SCAN_SCALAR 1
#endif
#endif

namespace buffers {
namespace {

constexpr size_t pool_minimum = 8000;

// The characters at which line preparation must stop: a possible continuation, a possible trigraph
// and the two line endings.
inline bool is_special(unsigned char c) { return c == '\\' || c == '?' || c == '\n' || c == '\r'; }

// Horizontal white space as line preparation sees it.
inline bool is_nvspace(unsigned char c) {
  // NUL counts as white space here. Newline and carriage return do not, so a scan over white space
  // stops at the end of the line.
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\0';
}

lex::lexer_state& state(preproc_reader* reader) { return reader->lexer; }

void* buffer_chunk(size_t size) { return Util::checked_malloc(size); }

// One allocation holds the usable bytes and, behind them, the descriptor, so freeing START frees
// both. SIZE must be a multiple of the descriptor's alignment; acquire_pool_block sees to that by
// using 8000 or rounding up to 8.
pool_block* new_pool_block(size_t size) {
  unsigned char* base =
      static_cast<unsigned char*>(Util::checked_malloc(size + sizeof(pool_block)));
  pool_block* block = reinterpret_cast<pool_block*>(base + size);
  block->chain = nullptr;
  block->start = base;
  block->fill = base;
  block->end = base + size;
  return block;
}

uint32_t current_line(preproc_reader* reader) {
  line_map::location_maps* maps = reader->line_maps;
  return line_map::line_in_map(line_map::last_ordinary_map(maps), maps->top_line_location);
}

}  // namespace

// There is no bounds test. The line-ending character at the end of the text stops the loop, which
// is why the second parameter goes unused.
const unsigned char* scan_line_specials_scalar(const unsigned char* from, const unsigned char*) {
  while (!is_special(*from)) ++from;
  return from;
}

#if defined(__SSE2__)
const unsigned char* scan_line_specials_vector(const unsigned char* from, const unsigned char*) {
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i question = _mm_set1_epi8('?');
  const __m128i newline = _mm_set1_epi8('\n');
  const __m128i carriage = _mm_set1_epi8('\r');
  // Reading starts at the 16-byte boundary at or before FROM. An aligned block cannot straddle two
  // pages, so the extra bytes before and after the text are readable.
  const uintptr_t offset = reinterpret_cast<uintptr_t>(from) & 15;
  const unsigned char* block = from - offset;
  // Drops hits before FROM: with an offset of 5, bits 0 to 4 are cleared and byte 5 of the block
  // is the first that can count. Later blocks use the full mask.
  unsigned mask = ~0u << offset;
  for (;;) {
    const __m128i data = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(data, backslash), _mm_cmpeq_epi8(data, question)),
                     _mm_or_si128(_mm_cmpeq_epi8(data, newline), _mm_cmpeq_epi8(data, carriage)));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(hits)) & mask;
    // The lowest set bit is the first special character in the block.
    if (found != 0) return block + __builtin_ctz(found);
    block += 16;
    mask = ~0u;
  }
}
#else
const unsigned char* scan_line_specials_vector(const unsigned char* from,
                                               const unsigned char* end) {
  return scan_line_specials_scalar(from, end);
}
#endif

// Starts with the byte loop, so lines can be scanned even before choose_line_scanner has run.
line_scanner scan_line_specials = scan_line_specials_scalar;

void choose_line_scanner() {
#if defined(VORN_LINE_SCAN_SCALAR)
  scan_line_specials = scan_line_specials_scalar;
#else
  scan_line_specials = scan_line_specials_vector;
#endif
}

void init_buffer_state(preproc_reader* reader) {
  buffer_state& b = state(reader).buffers;
  Util::_obstack_begin(&b.buffer_obstack, 0, 0, buffer_chunk, std::free);
  // acquire_pool_block searches the spare list, so that list must already be null or a proper
  // chain. A minimum of 0 gives a block of 8000 bytes.
  b.definition_block = acquire_pool_block(reader, 0);
  b.spelling_block = acquire_pool_block(reader, 0);
}

// The buffers go first, because popping one still uses its record on the obstack. Then the obstack
// is freed whole and the three chains after it.
void release_buffer_state(preproc_reader* reader) {
  buffer_state& b = state(reader).buffers;
  while (b.top != nullptr) pop_input_buffer(reader);
  Util::_obstack_free(&b.buffer_obstack, nullptr);
  free_pool_blocks(b.definition_block);
  free_pool_blocks(b.spelling_block);
  free_pool_blocks(b.spare_blocks);
  b.definition_block = b.spelling_block = b.spare_blocks = nullptr;
}

input_buffer* push_input_buffer(preproc_reader* reader, unsigned char* text, size_t length,
                                bool already_preprocessed) {
  buffer_state& b = state(reader).buffers;
  input_buffer* buffer =
      static_cast<input_buffer*>(Util::obstack_alloc(&b.buffer_obstack, sizeof(input_buffer)));
  // Zeroing leaves an empty note array, no owned storage and no source file; a caller that wants
  // either of the last two sets it on the returned record.
  std::memset(static_cast<void*>(buffer), 0, sizeof *buffer);
  buffer->text_start = buffer->next_line_start = text;
  buffer->text_end = text + length;
  // There is no line yet, so the first fetch_next_line must prepare one instead of returning the
  // current line.
  buffer->line_exhausted = 1;
  buffer->already_preprocessed = already_preprocessed;
  buffer->below = b.top;
  b.top = buffer;
  return buffer;
}

void pop_input_buffer(preproc_reader* reader) {
  lex::lexer_state& s = state(reader);
  input_buffer* buffer = s.buffers.top;
  CPP_CHECK(buffer != nullptr, "pop_input_buffer");
  // Called while the buffer is still on top and its record intact.
  directives::close_open_conditionals(reader, buffer);
  // A group being skipped must not go on into the buffer below.
  s.skipping = false;
  s.buffers.top = buffer->below;
  std::free(buffer->line_notes);
  // Both fields are read now, because the record is gone once the obstack is cut back to it. That
  // also frees anything allocated there later, which suits the stack order of the buffers.
  void* storage = buffer->owned_storage;
  auto* file = static_cast<files::include_file*>(buffer->source_file);
  Util::_obstack_free(&s.buffers.buffer_obstack, buffer);
  if (file != nullptr) {
    // A file's buffer ends: its guard is recorded and the line maps leave it.
    files::pop_file_buffer(reader, file, storage);
    directives::signal_file_change(reader, line_map::LC_LEAVE, nullptr, 0, 0);
  } else {
    std::free(storage);
  }
  // A fallthrough comment does not carry into another buffer.
  s.seen_fallthrough = false;
}

void add_line_note(input_buffer* buffer, unsigned char* where, uint32_t kind) {
  // The array grows from 0 to 200 and then to 600 notes. It is kept from line to line, as
  // prepare_line resets only the count.
  if (buffer->note_count == buffer->note_capacity) {
    buffer->note_capacity = buffer->note_count * 2 + 200;
    buffer->line_notes = static_cast<line_note*>(
        Util::checked_realloc(buffer->line_notes, buffer->note_capacity * sizeof(line_note)));
  }
  buffer->line_notes[buffer->note_count++] = {where, kind};
}

void prepare_line(preproc_reader* reader) {
  input_buffer* buffer = state(reader).buffers.top;
  const bool trigraphs = reader->options.trigraph_replacement;
  unsigned char* s = buffer->next_line_start;
  unsigned char* const end = buffer->text_end;
  unsigned char* d;
  // The notes describe one prepared line, so those of the line before are dropped here.
  buffer->next_note = buffer->note_count = 0;
  buffer->position = buffer->line_start = s;
  buffer->line_exhausted = 0;

  // Text that has been preprocessed already gets neither trigraphs nor continuations; just the
  // line ending is found.
  if (buffer->already_preprocessed) {
    while (*s != '\n' && *s != '\r') ++s;
    d = s;
    if (*s == '\r' && s + 1 != end && s[1] == '\n') ++s;
    goto done;
  }

  {
    // The fast path: nothing has changed yet, the line is used in place.
    const unsigned char* backslash = nullptr;
    unsigned char c;
    for (;;) {
      s = const_cast<unsigned char*>(scan_line_specials(s, end));
      c = *s;
      if (c == '\\') {
        // Only the last backslash matters, since a continuation has nothing but white space
        // between it and the line ending.
        backslash = s++;
      } else if (c == '?') {
        if (s[1] == '?' && reader::trigraph_map[s[2]] != 0) {
          // The note is made even when trigraphs are not replaced, so that the ignored trigraph
          // can be warned of later.
          add_line_note(buffer, s, s[2]);
          if (trigraphs) {
            d = s;
            *d = reader::trigraph_map[s[2]];
            // Three characters have become one, so from here the text must be copied down; S stays
            // on the third character because the slow path advances before it reads.
            s += 2;
            goto slow_path;
          }
        }
        ++s;
      } else {
        break;
      }
    }
    d = s;
    // The line was ended by the sentinel at the text's end, so there is no further line to join.
    if (s == end) goto done;
    if (c == '\r' && s[1] == '\n') {
      ++s;
      if (s == end) goto done;
    }
    if (backslash == nullptr) goto done;
    {
      // Stepping back over white space needs no lower bound, because a backslash on this line is
      // known to lie before D and stops it.
      unsigned char* p = d;
      while (is_nvspace(p[-1])) --p;
      if (p - 1 != backslash) goto done;
      add_line_note(buffer, p - 1, p != d ? note_backslash_space_newline : note_backslash_newline);
      // The next character written takes the backslash's place. For "ab\", newline, "cd", the
      // backslash is at 2, D becomes 1 and the c goes to 2.
      d = p - 2;
      // For now this marks where the joined line begins, as a bound for the slow path's backward
      // scan; the real value is set at the end.
      buffer->next_line_start = p - 1;
    }
  }

slow_path:
  // The prepared text now lags behind the source: D is the last character
  // written, S the last one read.
  for (;;) {
    // S moves at least as fast as D, so the copy does not overwrite text that is still to be read.
    const unsigned char c = *++s;
    *++d = c;
    if (c == '\n' || c == '\r') {
      if (c == '\r' && s != end && s[1] == '\n') ++s;
      if (s == end) break;
      // The backward scan stays within the line just joined. If it finds only white space there,
      // no backslash of this line precedes the newline and the logical line ends.
      unsigned char* p = d;
      while (p != buffer->next_line_start && is_nvspace(p[-1])) --p;
      if (p == buffer->next_line_start || p[-1] != '\\') break;
      add_line_note(buffer, p - 1, p != d ? note_backslash_space_newline : note_backslash_newline);
      d = p - 2;
      buffer->next_line_start = p - 1;
    } else if (c == '?' && s[1] == '?' && reader::trigraph_map[s[2]] != 0) {
      add_line_note(buffer, d, s[2]);
      if (trigraphs) {
        *d = reader::trigraph_map[s[2]];
        s += 2;
      }
    }
  }

done:
  *d = '\n';
  // This last note lies just past the newline and stops _cpp_process_line_notes, so the array
  // always ends with one.
  add_line_note(buffer, d + 1, note_sentinel);
  // If the sentinel ended the line, S is the text's end and this becomes one more than text_end, a
  // sign that the last line had no newline of its own or was joined to nothing. Text that ends in
  // a newline gives text_end exactly.
  buffer->next_line_start = s + 1;
}

void start_next_line(preproc_reader* reader, uint32_t column_hint) {
  line_map::start_line(reader->line_maps, current_line(reader) + 1, column_hint);
}

bool fetch_next_line(preproc_reader* reader) {
  lex::lexer_state& s = state(reader);
  // A directive ends with its line, so no further line is fetched inside one.
  if (s.in_directive != 0) return false;
  for (;;) {
    input_buffer* buffer = s.buffers.top;
    if (!buffer->line_exhausted) return true;
    if (buffer->next_line_start < buffer->text_end) {
      prepare_line(reader);
      return true;
    }
    // Buffers are not popped while arguments are being collected; the caller gets false and the
    // buffer stays on top.
    if (s.collecting_args != lex::collecting_none) return false;
    if (buffer->text_start != buffer->text_end && buffer->next_line_start > buffer->text_end &&
        !buffer->already_preprocessed)
      buffer->next_line_start = buffer->text_end;
    // The bottom buffer, or one marked to stop, stays on the stack. The line number moves on by
    // one, so the end of the text gets a line of its own.
    if (buffer->below == nullptr || buffer->stop_at_end) {
      start_next_line(reader, 0);
      return false;
    }
    // The loop then looks at the buffer below, whose current line may still be unfinished and is
    // simply resumed.
    pop_input_buffer(reader);
  }
}

void _cpp_process_line_notes(preproc_reader* reader, bool in_comment) {
  // The notes belong to the buffer's own text, not to a traditional-mode
  // overlay.
  if (state(reader).traditional_overlay) return;
  input_buffer* buffer = state(reader).buffers.top;
  const reader::reader_options& o = reader->options;
  for (;;) {
    line_note* note = &buffer->line_notes[buffer->next_note];
    // Notes are in the order of their places, so the first one beyond the position ends the work
    // for now.
    if (note->where > buffer->position || note->kind == note_sentinel) break;
    // Moved on before the note is handled, so the branches that continue early do not meet it
    // again.
    buffer->next_note++;
    const unsigned column = static_cast<unsigned>(note->where - buffer->line_start + 1);
    const line_map::location_t line = reader->line_maps->top_line_location;
    if (note->kind == note_backslash_newline || note->kind == note_backslash_space_newline) {
      if (note->kind == note_backslash_space_newline && !in_comment)
        errors::preproc_warning_with_line(reader, 0, line, column,
                                          "backslash and newline separated by space");
      // Only a continuation that joined nothing, the line's newline right
      // after it, is the backslash-newline at the end of the text; one that
      // joined the text's last line without a final newline is not.
      const unsigned char* newline = buffer->line_notes[buffer->note_count - 1].where - 1;
      // For "ab\" and a newline as the whole text, the backslash is at 2, nothing is joined, and
      // the prepared newline lands at 2 as well. The places match, and next_line_start is 5 where
      // text_end is 4.
      if (buffer->next_line_start > buffer->text_end && note->where == newline) {
        errors::preproc_pedantic_warning_with_line(reader, 0, line, column,
                                                   "backslash-newline at end of file");
        buffer->next_line_start = buffer->text_end;
      }
      // The joined line's first character now stands where the backslash was, so columns count
      // from there. This follows the warnings, which use the old line and column.
      buffer->line_start = note->where;
      start_next_line(reader, 0);
    } else if (note->kind < 256 && reader::trigraph_map[note->kind] != 0) {
      if (!o.warn_trigraph_use) continue;
      bool warn = !in_comment;
      if (in_comment && note->kind == '/') {
        const line_note* following = note + 1;
        if (o.trigraph_replacement) {
          // The replaced character became a continuation if the next note has the same place.
          warn = following->where == note->where;
        } else {
          // The trigraph is still in the text: skip its three characters and any white space, and
          // see whether the line ends there. The newline must lie before the next note, at the
          // latest the sentinel just past it.
          const unsigned char* p = note->where + 3;
          while (is_nvspace(*p)) ++p;
          warn = *p == '\n' && p < following->where;
        }
      }
      if (!warn) continue;
      if (o.trigraph_replacement)
        errors::preproc_warning_with_line(reader, 4, line, column, "trigraph ??%c converted to %c",
                                          static_cast<int>(note->kind),
                                          static_cast<int>(reader::trigraph_map[note->kind]));
      else
        errors::preproc_warning_with_line(reader, 4, line, column,
                                          "trigraph ??%c ignored, use -trigraphs to enable",
                                          static_cast<int>(note->kind));
    } else if (note->kind == note_consumed) {
      continue;
    } else {
      CPP_FAIL("_cpp_process_line_notes");
    }
  }
}

pool_block* acquire_pool_block(preproc_reader* reader, size_t minimum) {
  buffer_state& b = state(reader).buffers;
  for (pool_block** link = &b.spare_blocks; *link != nullptr; link = &(*link)->chain) {
    pool_block* block = *link;
    const size_t size = pool_block_size(block);
    // The upper limit keeps a small request from taking a very large block: for 1000 bytes, spare
    // blocks of 1000 to 9500 will do. The first that fits is taken.
    if (size >= minimum && size <= minimum * 3 / 2 + pool_minimum) {
      *link = block->chain;
      block->chain = nullptr;
      block->fill = block->start;
      return block;
    }
  }
  // Sizes above the minimum are rounded up to a multiple of 8, so 8001 becomes 8008.
  const size_t size = minimum < pool_minimum ? pool_minimum : (minimum + 7) & ~size_t{7};
  return new_pool_block(size);
}

// Puts the whole chain at the front of the spare list without freeing it. Pointers into its blocks
// must no longer be used, as the next request may hand them out again.
void release_pool_blocks(preproc_reader* reader, pool_block* chain) {
  if (chain == nullptr) return;
  buffer_state& b = state(reader).buffers;
  pool_block* last = chain;
  while (last->chain != nullptr) last = last->chain;
  last->chain = b.spare_blocks;
  b.spare_blocks = chain;
}

// For data still being written behind FILL: the whole unclaimed rest moves to a larger block, and
// claimed bytes stay where they are. BLOCK must be the last of its chain, since its link is
// overwritten.
pool_block* grow_pool_block_chained(preproc_reader* reader, pool_block* block, size_t extra) {
  const size_t room = pool_block_room(block);
  pool_block* fresh = acquire_pool_block(reader, extra + room * 2);
  std::memcpy(fresh->start, block->fill, room);
  block->chain = fresh;
  return fresh;
}

// The same move, but the new block goes in front of the old one and REFERENCE follows it. Pointers
// to claimed bytes stay valid; pointers into the unfinished part must be taken again from the new
// block.
void grow_pool_block_in_place(preproc_reader* reader, pool_block** reference, size_t extra) {
  pool_block* old = *reference;
  const size_t room = pool_block_room(old);
  pool_block* fresh = acquire_pool_block(reader, extra + room * 2);
  std::memcpy(fresh->start, old->fill, room);
  fresh->chain = old;
  *reference = fresh;
}

void free_pool_blocks(pool_block* chain) {
  while (chain != nullptr) {
    // Read before the free, because the descriptor lies in the same allocation as the bytes.
    pool_block* next = chain->chain;
    std::free(chain->start);
    chain = next;
  }
}

namespace {

unsigned char* pool_alloc(preproc_reader* reader, pool_block** reference, size_t length) {
  pool_block* block = *reference;
  // When the room is too small, the rest of the old block is left unused and a new block becomes
  // the head of the chain. No alignment is applied: the result follows the last byte handed out.
  if (pool_block_room(block) < length) {
    pool_block* fresh = acquire_pool_block(reader, length);
    fresh->chain = block;
    *reference = block = fresh;
  }
  unsigned char* result = block->fill;
  block->fill += length;
  return result;
}

}  // namespace

unsigned char* spelling_alloc(preproc_reader* reader, size_t length) {
  return pool_alloc(reader, &state(reader).buffers.spelling_block, length);
}

unsigned char* definition_alloc(preproc_reader* reader, size_t length) {
  return pool_alloc(reader, &state(reader).buffers.definition_block, length);
}

// The caller has already written LENGTH bytes at the block's fill point, and they must fit in its
// room. This step makes them permanent.
unsigned char* commit_definition_area(preproc_reader* reader, size_t length) {
  pool_block* block = state(reader).buffers.definition_block;
  symtab::ident_table* table = reader->tables.hash_table;
  if (table != nullptr && table->allocate_string != nullptr) {
    unsigned char* copy = static_cast<unsigned char*>(table->allocate_string(length));
    // With the table's own allocator the bytes are copied out and FILL stays put, so the same area
    // serves the next definition. Otherwise they are claimed where they stand.
    std::memcpy(copy, block->fill, length);
    return copy;
  }
  unsigned char* result = block->fill;
  block->fill += length;
  return result;
}

unsigned char* copy_to_spelling_pool(preproc_reader* reader, const unsigned char* text,
                                     size_t length) {
  // One byte more than LENGTH, for the terminating NUL. The text is copied by length, so it need
  // not be terminated itself.
  unsigned char* copy = spelling_alloc(reader, length + 1);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

}  // namespace buffers
