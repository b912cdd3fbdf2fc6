/*
 * Builds diagnostic text in a growing store and sends it to a stream, handling prefixes, wrapping,
 * quotes, colour and hyperlinks. A message passes through three phases: the format is split into
 * literal and conversion chunks, the arguments are rendered in number order, and the chunks are
 * appended to the output. pp_format does the first two and pushes a record that
 * pp_output_formatted_text pops, so the calls must pair up. Output and arguments share the same
 * append functions, which write to the store current_store names and keep line_length for
 * wrapping.
 */
#include "compiler/diagnostics/pretty-print.h"

#include <iconv.h>

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/intl.h"
#include "compiler/diagnostics/memory-block.h"
#include "core/util.h"
#include "core/util_text.h"

namespace pretty_print {

namespace {

// Leaves line_length alone, as append_byte does; callers have to update it themselves.
void append_bytes(pp_text_buffer* buffer, const char* data, size_t length) {
  Util::obstack_grow(buffer->current_store, data, length);
}

void append_byte(pp_text_buffer* buffer, char c) { Util::obstack_1grow(buffer->current_store, c); }

bool is_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Writes no prefix: with line_length back at 0, the next pw_append_raw sees an empty line and adds
// it.
void new_line(pp_writer* printer) {
  append_byte(printer->buffer, '\n');
  printer->need_newline = false;
  printer->buffer->line_length = 0;
}

// Under prefix_every_line a long prefix leaves little room for text, so the cutoff is raised by 32
// when fewer than 32 columns would remain. With a maximum of 80, a 50-byte prefix leaves 30 and
// the cutoff becomes 112; a 20-byte prefix leaves it at 80.
void compute_cutoff(pp_writer* printer) {
  printer->line_cutoff = printer->max_line_length;
  if (printer->max_line_length > 0 && printer->prefix_rule == prefix_every_line) {
    const int prefix_length =
        printer->prefix != nullptr ? static_cast<int>(std::strlen(printer->prefix)) : 0;
    if (printer->max_line_length - prefix_length < 32) printer->line_cutoff += 32;
  }
}

pp_text_buffer* new_buffer() {
  auto* buffer = static_cast<pp_text_buffer*>(Util::checked_calloc(1, sizeof(pp_text_buffer)));
  // Two stores are needed because an obstack grows one object at a time, and arguments are
  // rendered while unfinished output may still be growing in formatted_text.
  Util::_obstack_begin(&buffer->formatted_text, 0, 0, memory_block::pool_chunk_allocate,
                       memory_block::pool_chunk_free);
  Util::_obstack_begin(&buffer->chunk_store, 0, 0, memory_block::pool_chunk_allocate,
                       memory_block::pool_chunk_free);
  buffer->current_store = &buffer->formatted_text;
  buffer->stream = stderr;
  buffer->flush_after_output = true;
  return buffer;
}

}  // namespace

// An explicit pw_destroy beforehand is allowed: it leaves the owned pointers null, so this second
// pass finds nothing to free.
pp_writer::~pp_writer() { pw_destroy(this); }

// The caller owns the result, which has an empty buffer of its own: buffered text, prefix and
// indentation are not carried over.
pp_writer* pp_writer::make_copy() const {
  auto* copy = new pp_writer;
  pw_init_copy(copy, this);
  return copy;
}

// The writer must own nothing yet, since buffer, prefix and post_processor are overwritten without
// being freed.
void pw_init(pp_writer* printer, int max_line_length) {
  printer->buffer = new_buffer();
  printer->prefix = nullptr;
  printer->pending_space = 0;
  printer->line_cutoff = max_line_length;
  printer->indentation = 0;
  printer->prefix_rule = prefix_once;
  printer->max_line_length = max_line_length;
  printer->format_decoder = nullptr;
  printer->post_processor = nullptr;
  printer->prefix_emitted = false;
  printer->need_newline = false;
  printer->translate_identifiers = true;
  printer->show_color = false;
  printer->url_format = 0;
  printer->skipping_null_url = false;
}

void pw_init_copy(pp_writer* printer, const pp_writer* source) {
  pw_init(printer, source->max_line_length);
  printer->pending_space = source->pending_space;
  printer->prefix_rule = source->prefix_rule;
  printer->format_decoder = source->format_decoder;
  printer->need_newline = source->need_newline;
  printer->translate_identifiers = source->translate_identifiers;
  printer->show_color = source->show_color;
  printer->url_format = source->url_format;
  // The rule copied above may be prefix_every_line, which changes the cutoff. The prefix is null
  // here and counts as length 0, so a maximum of 20 gives 52.
  compute_cutoff(printer);
  // Cloned because each writer deletes its own post_processor in pw_destroy.
  if (source->post_processor != nullptr) printer->post_processor = source->post_processor->clone();
}

void pw_destroy(pp_writer* printer) {
  // The records are allocated with new, outside the obstacks, so they must be deleted while buffer
  // still leads to them.
  if (printer->buffer != nullptr) pp_release_chunk_stack(printer);
  delete printer->post_processor;
  printer->post_processor = nullptr;
  if (printer->buffer != nullptr) {
    Util::_obstack_free(&printer->buffer->formatted_text, nullptr);
    Util::_obstack_free(&printer->buffer->chunk_store, nullptr);
    std::free(printer->buffer);
  }
  std::free(printer->prefix);
  printer->buffer = nullptr;
  printer->prefix = nullptr;
}

// Discards the growing object's bytes but keeps its memory. It acts on current_store, so while an
// argument is being formatted it clears that argument and not the output.
void pw_clear_output(pp_writer* printer) {
  // A growing object lies in one chunk (a new chunk takes it over whole).
  Util::obstack* store = printer->buffer->current_store;
  store->next_free = store->object_base;
  printer->buffer->line_length = 0;
}

// The buffer keeps ownership of the text, which holds until the next append: that overwrites the
// NUL and may move the object.
const char* pw_finished_text(pp_writer* printer) {
  Util::obstack* store = printer->buffer->current_store;
  // The NUL lies just past the object, so that text appended later follows
  // the text and not the NUL.
  Util::obstack_1grow(store, '\0');
  --store->next_free;
  return store->object_base;
}

const char* pw_last_char_position(pp_writer* printer) {
  const Util::obstack* store = printer->buffer->current_store;
  return Util::obstack_object_size(store) == 0 ? nullptr : store->next_free - 1;
}

// Goes to zero or below once a long word has passed the cutoff. With wrapping off the cutoff is 0,
// so 12 bytes on the line give -12.
int pw_room_on_line(const pp_writer* printer) {
  return printer->line_cutoff - printer->buffer->line_length;
}

void pw_write_to_stream(pp_writer* printer) {
  std::fputs(pw_finished_text(printer), printer->buffer->stream);
  pw_clear_output(printer);
}

// Resetting prefix_emitted and indentation makes the next line begin afresh: under prefix_once it
// shows the prefix again.
void pw_flush_now(pp_writer* printer) {
  printer->prefix_emitted = false;
  printer->indentation = 0;
  pw_write_to_stream(printer);
  std::fflush(printer->buffer->stream);
}

// The prefix state is reset even when flush_after_output is false; the text then stays in the
// buffer and later output is added to it.
void pw_flush_if_requested(pp_writer* printer) {
  printer->prefix_emitted = false;
  printer->indentation = 0;
  if (printer->buffer->flush_after_output) {
    pw_write_to_stream(printer);
    std::fflush(printer->buffer->stream);
  }
}

void pw_end_line(pp_writer* printer) { new_line(printer); }

void pw_end_line_and_flush(pp_writer* printer) {
  pw_end_line(printer);
  pw_flush_if_requested(printer);
}

// The change to indentation lasts beyond this line, and a negative n steps back out. With
// indentation 2 and n 3, the new line starts with 5 spaces.
void pw_end_line_and_indent(pp_writer* printer, int n) {
  printer->indentation += n;
  pw_end_line(printer);
  pw_put_indentation(printer);
}

// Breaks the line before c once the cutoff is reached, and drops c if it is whitespace, so the
// blank at the break does not open the next line.
void pw_put_char(pp_writer* printer, char c) {
  pp_text_buffer* buffer = printer->buffer;
  // Bytes 0x80 to 0xBF continue a UTF-8 character; a break before one would split the character
  // over two lines.
  const bool continuation = (static_cast<unsigned char>(c) & 0xc0) == 0x80;
  if (printer->max_line_length > 0 && !continuation &&
      buffer->line_length >= printer->line_cutoff) {
    new_line(printer);
    if (is_whitespace(c)) return;
  }
  append_byte(buffer, c);
  ++buffer->line_length;
}

void pw_put_char_and_space(pp_writer* printer, char c) {
  pw_put_char(printer, c);
  pw_put_char(printer, ' ');
}

void pw_pending_space(pp_writer* printer) {
  if (printer->pending_space != 0) {
    pw_put_char(printer, ' ');
    printer->pending_space = 0;
  }
}

void pw_put_text(pp_writer* printer, const char* text) {
  const char* end = text + std::strlen(text);
  if (printer->max_line_length > 0) {
    pw_append_wrapped(printer, text, end);
  } else {
    pw_append_raw(printer, text, end);
  }
}

// Appends without breaking lines. The prefix is added here, at the first text on an empty line,
// even when the range itself is empty. line_length counts bytes, not characters.
void pw_append_raw(pp_writer* printer, const char* start, const char* end) {
  pp_text_buffer* buffer = printer->buffer;
  if (buffer->line_length == 0) {
    pw_emit_prefix_text(printer);
    // When wrapping, spaces left over from the break are dropped so that they do not indent the
    // new line.
    if (printer->max_line_length > 0) {
      while (start != end && *start == ' ') ++start;
      if (start == end) return;
    }
  }
  append_bytes(buffer, start, static_cast<size_t>(end - start));
  // A newline inside the text restarts the count, but the line it begins gets no prefix in this
  // call, since that test is made once at the top.
  for (const char* p = start; p != end; ++p) {
    buffer->line_length = *p == '\n' ? 0 : buffer->line_length + 1;
  }
}

// Places one word at a time with pw_append_raw, which also supplies the prefix after each break.
// Tabs come out as single spaces.
void pw_append_wrapped(pp_writer* printer, const char* start, const char* end) {
  const bool wrapping = printer->max_line_length > 0;
  while (start != end) {
    const char* p = start;
    while (p != end && *p != ' ' && *p != '\t' && *p != '\n') ++p;
    // A word that does not fit goes to a new line, unless nothing is on
    // this one yet (it would only leave an empty line behind).
    if (wrapping && printer->buffer->line_length > 0 &&
        p - start >= printer->line_cutoff - printer->buffer->line_length) {
      // With a cutoff of 80 and 75 bytes on the line, a 4-byte word stays and a 5-byte word moves
      // down: the >= keeps one column free for the blank that follows.
      new_line(printer);
    }
    pw_append_raw(printer, start, p);
    start = p;
    if (start == end) break;
    if (*start == ' ' || *start == '\t') {
      pw_put_char(printer, ' ');
      ++start;
      // A newline after the blank is consumed in the same pass. In the next pass it would come
      // with an empty word, and on a line the blank has just filled (80 of 80) that counts as not
      // fitting, giving an extra empty line.
      if (start != end && *start == '\n') {
        new_line(printer);
        ++start;
      }
    } else {  // a newline
      new_line(printer);
      ++start;
    }
  }
}

// Once spaces are written line_length is no longer 0, so the next pw_append_raw adds no prefix to
// this line.
void pw_put_indentation(pp_writer* printer) {
  for (int i = 0; i < printer->indentation; ++i) {
    if (printer->max_line_length > 0 && printer->buffer->line_length >= printer->line_cutoff) {
      new_line(printer);
    } else {
      append_byte(printer->buffer, ' ');
      ++printer->buffer->line_length;
    }
  }
}

void pw_put_u16_number(pp_writer* printer, uint16_t value) { pw_put_u64_number(printer, value); }

// number_buffer is scratch space shared by the number functions; its text is copied to the store
// at once, so the next number may overwrite it.
void pw_put_i64_number(pp_writer* printer, int64_t value) {
  std::snprintf(printer->buffer->number_buffer, sizeof printer->buffer->number_buffer, "%" PRId64,
                value);
  pw_put_text(printer, printer->buffer->number_buffer);
}

void pw_put_u64_number(pp_writer* printer, uint64_t value) {
  std::snprintf(printer->buffer->number_buffer, sizeof printer->buffer->number_buffer, "%" PRIu64,
                value);
  pw_put_text(printer, printer->buffer->number_buffer);
}

// Takes ownership of the prefix, which must be null or come from malloc, and must not be the
// current one, as that is freed first. The resets make the new prefix appear on the next line even
// if the old one was already shown.
void pw_replace_prefix(pp_writer* printer, char* prefix) {
  std::free(printer->prefix);
  printer->prefix = prefix;
  compute_cutoff(printer);
  printer->prefix_emitted = false;
  printer->indentation = 0;
}

// The caller has to free the result; clearing the field keeps pw_destroy from freeing it as well.
char* pw_detach_prefix(pp_writer* printer) {
  char* prefix = printer->prefix;
  printer->prefix = nullptr;
  return prefix;
}

void pw_discard_prefix(pp_writer* printer) {
  std::free(printer->prefix);
  printer->prefix = nullptr;
}

// A value of 0 or less turns wrapping off.
void pw_set_max_line_length(pp_writer* printer, int n) {
  printer->max_line_length = n;
  compute_cutoff(printer);
}

void pw_emit_prefix_text(pp_writer* printer) {
  if (printer->prefix == nullptr) return;
  switch (printer->prefix_rule) {
    case prefix_once:
      // Lines after the first get spaces in place of the prefix. The 3 added below when the prefix
      // is first shown sets them further in than before.
      if (printer->prefix_emitted) {
        for (int i = 0; i < printer->indentation; ++i) pw_put_char(printer, ' ');
        return;
      }
      printer->indentation += 3;
      break;
    case prefix_never:
      return;
    default:
      break;
  }
  pp_text_buffer* buffer = printer->buffer;
  // Appended directly, not through pw_put_char, so that a prefix longer than the cutoff is not
  // broken.
  for (const char* p = printer->prefix; *p != '\0'; ++p) {
    append_byte(buffer, *p);
    buffer->line_length = *p == '\n' ? 0 : buffer->line_length + 1;
  }
  printer->prefix_emitted = true;
}

}  // namespace pretty_print

// Formatting messages.
namespace pretty_print {

namespace {

constexpr int Max_Arguments = 30;
// Literals take the even chunk numbers and conversions the odd ones, so chunks 0 to 59 hold 30
// conversions if the last one ends the format.
constexpr int Max_Chunks = 60;

// A "%<" to "%>" region with at least one conversion inside. Offsets are byte positions in the
// literal chunks, and the end is exclusive.
struct quoted_span {
  int32_t start_chunk;
  int64_t start_offset;
  int32_t end_chunk;
  int64_t end_offset;
};

// The end of a hyperlink written by "%}" into a literal chunk, dropped
// when its hyperlink was begun without an address.
struct url_end_mark {
  int32_t chunk;
  // Where the end sequence begins in the chunk's text; it moves when a hyperlink opening is
  // inserted before it.
  size_t offset;
  bool dropped;
};

}  // namespace

// One message being formatted: its chunks (literal text and conversions
// alternate, each conversion in a chunk of its own), the quoted regions
// that span chunks, and the enclosing record.
struct format_chunks {
  // The record below this one on the stack, or null.
  format_chunks* previous = nullptr;
  // A conversion's chunk first holds its directive, without the '%' and argument numbers, and
  // after phase 2 the formatted argument.
  std::string texts[Max_Chunks];
  int count = 0;
  // Where the quote begun by "%<" starts, or -1 when none is open; it is set only when a lookup is
  // given.
  int32_t open_chunk = -1;
  int64_t open_offset = -1;
  std::vector<quoted_span> spans;
  std::vector<url_end_mark> url_ends;
  bool arguments_pending = true;
};

namespace {

const char* quote_color_start(const pp_writer* printer) {
  return diagnostic_color::color_start_sequence(printer->show_color, "quote", 5);
}

const char* color_stop(const pp_writer* printer) {
  return diagnostic_color::color_stop_sequence(printer->show_color);
}

const char* url_terminator(const pp_writer* printer) {
  switch (printer->url_format) {
    case diagnostic_color::url_st:
      return "\033\\";
    case diagnostic_color::url_bel:
      return "\a";
    default:
      ICE_FAIL("urlify_quoted_string");
  }
}

// Turns the bytes from START to END of TEXT into a hyperlink when the
// lookup knows them; answers where the text after them now starts.
size_t urlify_quoted_string(const pp_writer* printer, std::string& text, const url_lookup* lookup,
                            size_t start, size_t end) {
  if (printer->url_format == diagnostic_color::url_none || lookup == nullptr || start == end)
    return end;
  // The address belongs to this function, which frees it after copying. Null means the text is not
  // known, and returning end unchanged tells the caller nothing was inserted.
  char* url = lookup->url_for_quoted_text(text.data() + start, end - start);
  if (url == nullptr) return end;
  // The layout is ESC ]8;; with the address and a terminator, then the visible text, then the same
  // sequence with an empty address.
  std::string linked = "\033]8;;";
  linked += url;
  linked += url_terminator(printer);
  linked.append(text, start, end - start);
  linked += get_end_url_string(printer);
  const size_t after = start + linked.size();
  text.replace(start, end - start, linked);
  std::free(url);
  return after;
}

// The quote opened at OPEN_OFFSET of chunk OPEN_CHUNK closes at the end
// of chunk CHUNK, whose text so far is TEXT.
void close_quote_span(const pp_writer* printer, format_chunks* record, const url_lookup* lookup,
                      int32_t chunk, std::string& text) {
  if (record->open_chunk < 0) return;
  // With both ends in one literal chunk the quoted text is complete and can be linked now.
  // Otherwise an argument in between is still unformatted, and the span waits for handle_phase_3.
  if (record->open_chunk == chunk) {
    const size_t start = static_cast<size_t>(record->open_offset);
    const size_t end = text.size();
    const size_t after = urlify_quoted_string(printer, text, lookup, start, end);
    // A "%}" inside the quote moved with the quoted text.
    const size_t moved = after - end - std::strlen(after != end ? get_end_url_string(printer) : "");
    // The shift is the length of the opening sequence alone. With BEL endings and an 8-byte
    // address, 5 + 8 + 1 = 14 bytes go in front of the text and 6 behind it, so after - end is 20
    // and moved is 14.
    for (url_end_mark& mark : record->url_ends)
      if (mark.chunk == chunk && mark.offset >= start) mark.offset += moved;
  } else {
    record->spans.push_back(
        {record->open_chunk, record->open_offset, chunk, static_cast<int64_t>(text.size())});
  }
  record->open_chunk = -1;
  record->open_offset = -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal number at *P, moving past it.
int read_number(const char*& p) {
  int n = 0;
  while (is_digit(*p)) {
    // Digits are no longer added once n exceeds 30, so a long number cannot overflow: 4294967297
    // stops at 42, which is still out of range.
    if (n <= Max_Arguments) n = n * 10 + (*p - '0');
    ++p;
  }
  return n;
}

// Phase 1: the format split into chunks; SLOTS[N] is the chunk of argument
// N (1-based).
void split_format(pp_writer* printer, message_text* message, const url_lookup* lookup,
                  format_chunks* record, int (&slots)[Max_Arguments + 2]) {
  // SLOTS must arrive filled with -1, the mark of an argument not yet seen. "a %s b" gives the
  // chunks "a ", "s" and " b", with slots[1] = 1.
  const char* p = message->format;
  int chunk = 0;
  int previous_number = 0;
  bool any_numbered = false;
  bool any_unnumbered = false;
  std::string* text = &record->texts[0];
  for (;;) {
    while (*p != '\0' && *p != '%') *text += *p++;
    if (*p == '\0') break;
    ++p;  // the '%'
    // The cases below need no argument from the va_list, so they expand straight into the current
    // literal chunk.
    switch (*p) {
      case '%':
        *text += '%';
        ++p;
        continue;
      case '\'':
        *text += intl::close_quote;
        ++p;
        continue;
      case '<':
        *text += intl::open_quote;
        *text += quote_color_start(printer);
        // The offset is taken after the quote mark and colour, and "%>" closes the span before
        // adding its own, so a hyperlink covers the quoted text alone.
        if (lookup != nullptr) {
          record->open_chunk = chunk;
          record->open_offset = static_cast<int64_t>(text->size());
        }
        ++p;
        continue;
      case '>':
        if (lookup != nullptr) close_quote_span(printer, record, lookup, chunk, *text);
        *text += color_stop(printer);
        *text += intl::close_quote;
        ++p;
        continue;
      case 'R':
        *text += color_stop(printer);
        ++p;
        continue;
      // Uses the errno kept with the message, since calls made in the meantime may have changed
      // the global one.
      case 'm':
        *text += Util::error_text(message->saved_errno);
        ++p;
        continue;
      case '}':
        record->url_ends.push_back({chunk, text->size(), false});
        *text += get_end_url_string(printer);
        ++p;
        continue;
      case '\0':
        ICE_FAIL("pp_format");
      default:
        break;
    }
    // A conversion: a chunk of its own.
    ++chunk;
    ICE_CHECK(chunk < Max_Chunks, "pp_format");
    text = &record->texts[chunk];
    int number;
    if (is_digit(*p)) {
      number = read_number(p);
      ICE_CHECK(*p == '$', "pp_format");
      ++p;
      // A format numbers all its arguments or none; mixing the two fails here or in the branch
      // below.
      ICE_CHECK(!any_unnumbered, "pp_format");
      any_numbered = true;
    } else {
      ICE_CHECK(!any_numbered, "pp_format");
      any_unnumbered = true;
      number = previous_number + 1;
    }
    ICE_CHECK(number > 0 && number <= Max_Arguments, "pp_format");
    // An argument may be named once, because va_arg can read it once.
    ICE_CHECK(slots[number] < 0, "pp_format");
    slots[number] = chunk;
    previous_number = number;
    while (*p != '\0' && std::strchr("qwlzt+#", *p) != nullptr) *text += *p++;
    if (*p == '.') {
      *text += *p++;
      if (is_digit(*p)) {
        while (is_digit(*p)) *text += *p++;
        ICE_CHECK(*p == 's', "pp_format");
      } else {
        ICE_CHECK(*p == '*', "pp_format");
        *text += *p++;
        if (is_digit(*p)) {
          // N$.*M$s: the precision is argument M = N - 1.
          ICE_CHECK(any_numbered, "pp_format");
          const int precision_number = read_number(p);
          ICE_CHECK(*p == '$', "pp_format");
          ++p;
          ICE_CHECK(precision_number == number - 1 && precision_number > 0, "pp_format");
          ICE_CHECK(slots[precision_number] < 0, "pp_format");
          slots[precision_number] = chunk;
        } else {
          // The precision takes this number, the text the next one.
          ICE_CHECK(!any_numbered, "pp_format");
          // In "%.*s %d", slots 1 and 2 both hold chunk 1 and slot 3 holds chunk 3.
          ++number;
          ICE_CHECK(number <= Max_Arguments, "pp_format");
          ICE_CHECK(slots[number] < 0, "pp_format");
          slots[number] = chunk;
          previous_number = number;
        }
        ICE_CHECK(*p == 's', "pp_format");
      }
    }
    ICE_CHECK(*p != '\0', "pp_format");
    *text += *p++;
    // A final conversion gets no empty literal chunk after it, so the last chunk can be a
    // conversion.
    if (*p == '\0') break;
    ++chunk;
    ICE_CHECK(chunk < Max_Chunks, "pp_format");
    text = &record->texts[chunk];
  }
  record->count = chunk + 1;
}

// The directive's modifiers.
struct directive_modifiers {
  bool hash = false;
  bool plus = false;
  bool quote = false;
  bool wide = false;
  int length_class = 0;  // 0 none, 1 l, 2 ll, 3 z, 4 t
};

// Accepts the modifiers in any order. Each may occur once, except 'l', whose second occurrence
// turns class 1 into 2. Returns the position of the conversion character.
const char* parse_modifiers(const char* p, directive_modifiers& m) {
  for (;; ++p) {
    switch (*p) {
      case '#':
        ICE_CHECK(!m.hash, "pp_format");
        m.hash = true;
        continue;
      case '+':
        ICE_CHECK(!m.plus, "pp_format");
        m.plus = true;
        continue;
      case 'q':
        ICE_CHECK(!m.quote, "pp_format");
        m.quote = true;
        continue;
      case 'w':
        ICE_CHECK(!m.wide, "pp_format");
        m.wide = true;
        continue;
      case 'l':
        ICE_CHECK(m.length_class == 0 || m.length_class == 1, "pp_format");
        m.length_class = m.length_class == 0 ? 1 : 2;
        continue;
      case 'z':
        ICE_CHECK(m.length_class == 0, "pp_format");
        m.length_class = 3;
        continue;
      case 't':
        ICE_CHECK(m.length_class == 0, "pp_format");
        m.length_class = 4;
        continue;
      default:
        break;
    }
    break;
  }
  // 'w' already fixes the width at 64 bits, so it excludes the length modifiers.
  ICE_CHECK(!(m.wide && m.length_class != 0), "pp_format");
  return p;
}

void put_number(pp_writer* printer, const char* format, ...) __attribute__((format(printf, 2, 3)));
void put_number(pp_writer* printer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(printer->buffer->number_buffer, sizeof printer->buffer->number_buffer, format,
                 arguments);
  va_end(arguments);
  pw_put_text(printer, printer->buffer->number_buffer);
}

// The type given to va_arg must match what the caller passed, or the arguments after it would be
// misread too. 'l', 'z' and 't' all read a long.
void put_signed(pp_writer* printer, const directive_modifiers& m, va_list* arguments) {
  if (m.wide) {
    put_number(printer, "%" PRId64, va_arg(*arguments, int64_t));
    return;
  }
  switch (m.length_class) {
    case 0:
      put_number(printer, "%d", va_arg(*arguments, int));
      break;
    case 2:
      put_number(printer, "%lld", va_arg(*arguments, long long));
      break;
    default:
      put_number(printer, "%ld", va_arg(*arguments, long));
      break;
  }
}

// CONVERSION is 'o', 'u' or 'x'.
void put_unsigned(pp_writer* printer, const directive_modifiers& m, char conversion,
                  va_list* arguments) {
  if (m.wide) {
    const uint64_t value = va_arg(*arguments, uint64_t);
    if (conversion == 'o') put_number(printer, "%" PRIo64, value);
    if (conversion == 'u') put_number(printer, "%" PRIu64, value);
    // The '#' puts 0x in front, so a wide 255 prints as 0xff; the narrower forms below print ff.
    if (conversion == 'x') put_number(printer, "%#" PRIx64, value);
    return;
  }
  const char format[] = {'%', conversion, '\0'};
  const char long_format[] = {'%', 'l', conversion, '\0'};
  const char long_long_format[] = {'%', 'l', 'l', conversion, '\0'};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // 'l' and 'z' read an unsigned long, 'll' and 't' an unsigned long long.
  switch (m.length_class) {
    case 0:
      put_number(printer, format, va_arg(*arguments, unsigned));
      break;
    case 1:
    case 3:
      put_number(printer, long_format, va_arg(*arguments, unsigned long));
      break;
    default:
      put_number(printer, long_long_format, va_arg(*arguments, unsigned long long));
      break;
  }
#pragma GCC diagnostic pop
}

bool is_printable(int c) { return c >= 0x20 && c <= 0x7e; }

// Phase 2 for one argument chunk: the directive DIRECTIVE formatted into
// the printer's (empty) current store.  The quoted region, when the
// argument is quoted and a lookup is given, is left in *QUOTE_START and
// *QUOTE_END (else they stay -1).
void format_argument(pp_writer* printer, message_text* message, const url_lookup* lookup,
                     const char* directive, const char** slot, int64_t& quote_start,
                     int64_t& quote_end) {
  // The va_list is shared through a pointer, so each va_arg leaves it in place for the next
  // argument.
  va_list* arguments = message->arguments;
  directive_modifiers m;
  const char* p = parse_modifiers(directive, m);
  // Kept apart from m.quote because format_decoder gets its address and can change it, which
  // decides whether the closing quote is written.
  bool quoted = m.quote;
  pp_text_buffer* buffer = printer->buffer;
  if (quoted) {
    pw_open_quote(printer, printer->show_color);
    if (lookup != nullptr)
      quote_start = static_cast<int64_t>(Util::obstack_object_size(buffer->current_store));
  }
  switch (*p) {
    case 'c': {
      const int c = va_arg(*arguments, int);
      if (quoted && !is_printable(c & 0xff)) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", c & 0xff);
        pw_put_text(printer, escape);
      } else {
        pw_put_char(printer, static_cast<char>(c));
      }
      break;
    }
    case 'd':
    case 'i':
      put_signed(printer, m, arguments);
      break;
    case 'o':
    case 'u':
    case 'x':
      put_unsigned(printer, m, *p, arguments);
      break;
    case 'f':
      put_number(printer, "%f", va_arg(*arguments, double));
      break;
    case 'p':
      put_number(printer, "%p", va_arg(*arguments, void*));
      break;
    case 's': {
      const char* s = va_arg(*arguments, const char*);
      if (quoted) {
        pw_put_escaped(printer, s, -1);
      } else {
        pw_put_text(printer, s);
      }
      break;
    }
    case '.': {
      int precision;
      // The directive reads ".*s" or, for instance, ".3s", where strtol stops at the 's'.
      ++p;
      if (*p == '*') {
        precision = va_arg(*arguments, int);
      } else {
        precision = static_cast<int>(std::strtol(p, nullptr, 10));
      }
      const char* s = va_arg(*arguments, const char*);
      // A negative precision takes the whole string. Otherwise strnlen looks no further than the
      // limit, so text of at least that length needs no NUL.
      const size_t length = precision < 0 ? std::strlen(s) : strnlen(s, size_t(precision));
      if (quoted) {
        pw_put_escaped(printer, s, static_cast<int64_t>(length));
      } else {
        pw_append_raw(printer, s, s + length);
      }
      break;
    }
    case 'r': {
      const char* name = va_arg(*arguments, const char*);
      pw_put_text(printer, diagnostic_color::color_start_sequence(printer->show_color, name,
                                                                  std::strlen(name)));
      break;
    }
    case '{':
      // A null address sets skipping_null_url, which format_arguments tests after this argument to
      // drop the matching "%}".
      pp_begin_url(printer, va_arg(*arguments, const char*));
      break;
    case '@': {
      const int32_t* event_id = va_arg(*arguments, const int32_t*);
      // Event ids count from 0 but are shown from 1: id 0 prints as (1).
      ICE_CHECK(*event_id >= 0, "pp_format");
      pw_put_text(printer, diagnostic_color::color_start_sequence(printer->show_color, "path", 4));
      put_number(printer, "(%d)", *event_id + 1);
      pw_put_text(printer, color_stop(printer));
      break;
    }
    case 'Z': {
      // Reads two values under one argument number, the array and its count: {4, 7} and 2 give "4,
      // 7".
      const int* values = va_arg(*arguments, const int*);
      const int count = va_arg(*arguments, int);
      for (int i = 0; i < count; ++i) {
        if (i > 0) pw_put_text(printer, ", ");
        put_number(printer, "%i", values[i]);
      }
      break;
    }
    default: {
      const bool known = printer->format_decoder != nullptr &&
                         printer->format_decoder(printer, message, p, m.length_class, m.wide,
                                                 m.plus, m.hash, &quoted, slot);
      ICE_CHECK(known, "pp_format");
      break;
    }
  }
  if (quoted) {
    // Without a lookup quote_start is still -1, and so is quote_end, which makes format_arguments
    // skip the hyperlink.
    if (quote_start >= 0)
      quote_end = static_cast<int64_t>(Util::obstack_object_size(buffer->current_store));
    pw_close_quote(printer, printer->show_color);
  }
}

// The hyperlink ends of "%}" whose hyperlink had no address are taken out
// of their literal chunks; the quoted spans after them move back.
void drop_skipped_url_ends(const pp_writer* printer, format_chunks* record) {
  const size_t length = std::strlen(get_end_url_string(printer));
  if (length == 0) return;
  // Going backwards keeps the offsets of earlier marks in the same chunk valid while text behind
  // them is erased.
  for (size_t i = record->url_ends.size(); i-- > 0;) {
    const url_end_mark& mark = record->url_ends[i];
    if (!mark.dropped) continue;
    record->texts[mark.chunk].erase(mark.offset, length);
    for (quoted_span& span : record->spans) {
      if (span.start_chunk == mark.chunk && span.start_offset > int64_t(mark.offset))
        span.start_offset -= int64_t(length);
      if (span.end_chunk == mark.chunk && span.end_offset > int64_t(mark.offset))
        span.end_offset -= int64_t(length);
    }
  }
}

// A hyperlink begun without an address in chunk CHUNK: the next "%}" after
// it writes nothing.
void skip_next_url_end(pp_writer* printer, format_chunks* record, int chunk) {
  // Marks are in text order, so the first match is the nearest. If none follows, the flag stays
  // set and a later pp_finish_url writes nothing.
  for (url_end_mark& mark : record->url_ends) {
    if (mark.chunk > chunk && !mark.dropped) {
      mark.dropped = true;
      printer->skipping_null_url = false;
      return;
    }
  }
}

// Phase 2: each argument, in number order, formatted into its chunk.
void format_arguments(pp_writer* printer, message_text* message, const url_lookup* lookup,
                      format_chunks* record, const int (&slots)[Max_Arguments + 2]) {
  pp_text_buffer* buffer = printer->buffer;
  // The text being built waits aside; arguments build in a store of their
  // own, with neither prefix nor wrapping.
  const int saved_line_length = buffer->line_length;
  const int saved_prefix_rule = printer->prefix_rule;
  const int saved_max_line_length = printer->max_line_length;
  const int saved_cutoff = printer->line_cutoff;
  // A message formatted while an argument of another one is (by a client's
  // decoder) keeps that argument's text aside.
  Util::obstack* const saved_store = buffer->current_store;
  // chunk_store has a single growing object, so the outer argument's bytes are copied out here and
  // put back once this message is done.
  std::string saved_argument;
  if (saved_store == &buffer->chunk_store) {
    saved_argument.assign(saved_store->object_base, Util::obstack_object_size(saved_store));
  }
  buffer->current_store = &buffer->chunk_store;
  printer->prefix_rule = prefix_never;
  printer->max_line_length = 0;
  printer->line_cutoff = 0;
  bool done[Max_Chunks] = {};
  // A va_list can be read only front to back, so arguments go by number and not by place: "%2$s
  // %1$d" formats chunk 3 before chunk 1.
  for (int number = 1; number <= Max_Arguments && slots[number] >= 0; ++number) {
    const int chunk = slots[number];
    if (done[chunk]) continue;  // the text of a "%.*s"
    done[chunk] = true;
    const std::string directive = record->texts[chunk];
    const char* slot = nullptr;
    int64_t quote_start = -1;
    int64_t quote_end = -1;
    // Starting from an empty store means the whole object afterwards is this argument's text.
    pw_clear_output(printer);
    format_argument(printer, message, lookup, directive.c_str(), &slot, quote_start, quote_end);
    std::string& text = record->texts[chunk];
    text.assign(buffer->chunk_store.object_base, Util::obstack_object_size(&buffer->chunk_store));
    if (quote_end >= 0) {
      urlify_quoted_string(printer, text, lookup, size_t(quote_start), size_t(quote_end));
    }
    if (printer->skipping_null_url) skip_next_url_end(printer, record, chunk);
  }
  pw_clear_output(printer);
  Util::obstack_grow(&buffer->chunk_store, saved_argument.data(), saved_argument.size());
  buffer->current_store = saved_store;
  // Has to wait until the arguments are done, since a missing address shows up only when its
  // argument is read.
  drop_skipped_url_ends(printer, record);
  record->arguments_pending = false;
  // Runs once the chunks are complete and before they are output, while wrapping and prefixes are
  // still switched off.
  if (printer->post_processor != nullptr) printer->post_processor->handle(printer);
  buffer->line_length = saved_line_length;
  printer->prefix_rule = saved_prefix_rule;
  printer->max_line_length = saved_max_line_length;
  printer->line_cutoff = saved_cutoff;
  // The message's output starts its prefix afresh, so under prefix_once its first line shows it
  // again.
  printer->prefix_emitted = false;
  printer->indentation = 0;
}

void append_output(pp_writer* printer, const std::string& text) {
  const char* start = text.data();
  if (printer->max_line_length > 0) {
    pw_append_wrapped(printer, start, start + text.size());
  } else {
    pw_append_raw(printer, start, start + text.size());
  }
}

// Phase 3 with hyperlinks over quoted spans that cross chunks.
void handle_phase_3(pp_writer* printer, format_chunks* record, const url_lookup* lookup) {
  // A quote that crosses chunks has no single chunk to be linked in, so the chunks are joined
  // first and hyperlinks inserted into the whole.
  std::string joined;
  size_t next_span = 0;
  bool span_open = false;
  size_t span_start = 0;
  for (int chunk = 0; chunk < record->count; ++chunk) {
    size_t chunk_start = joined.size();
    joined += record->texts[chunk];
    // Spans were recorded in closing order and do not overlap, so one index moving forward is
    // enough. Looping lets a chunk end one span and start the next.
    while (next_span < record->spans.size()) {
      const quoted_span& span = record->spans[next_span];
      if (!span_open && span.start_chunk == chunk) {
        span_start = chunk_start + size_t(span.start_offset);
        span_open = true;
      }
      if (span_open && span.end_chunk == chunk) {
        const size_t end = chunk_start + size_t(span.end_offset);
        const size_t after = urlify_quoted_string(printer, joined, lookup, span_start, end);
        ICE_CHECK(after >= end, "handle_phase_3");
        // Recorded offsets do not count inserted bytes. After an insertion of 20 bytes, a span
        // starting at offset 9 of the same chunk is found at the old chunk_start + 29.
        chunk_start += after - end;
        span_open = false;
        ++next_span;
        continue;
      }
      break;
    }
  }
  append_output(printer, joined);
}

}  // namespace

// Gives a location for index 0 alone; any other index, or a message without a location, yields
// unknown_location.
line_map::location_t message_location(const message_text* message, int index) {
  if (index != 0 || message->location == nullptr) return line_map::unknown_location;
  return message->location->range_location_at(0);
}

// Requires message->location to be set; there is no null test as in message_location.
void message_set_range(message_text* message, int index, line_map::location_t location,
                       uint32_t display_kind) {
  message->location->set_location_range(index, location, display_kind);
}

// Leaves the formatted chunks on the stack without adding them to the output. A message formatted
// inside a format_decoder has to be output before the decoder returns, or the enclosing message
// would pop the wrong record.
void pp_format(pp_writer* printer, message_text* message, const url_lookup* lookup) {
  pp_text_buffer* buffer = printer->buffer;
  auto* record = new format_chunks;
  record->previous = buffer->chunk_stack;
  buffer->chunk_stack = record;
  int slots[Max_Arguments + 2];
  for (int& slot : slots) slot = -1;
  split_format(printer, message, lookup, record, slots);
  format_arguments(printer, message, lookup, record, slots);
}

// Pops and deletes the record, so a formatted message can be output once.
void pp_output_formatted_text(pp_writer* printer, const url_lookup* lookup) {
  pp_text_buffer* buffer = printer->buffer;
  format_chunks* record = buffer->chunk_stack;
  ICE_CHECK(record != nullptr && !record->arguments_pending, "pp_output_formatted_text");
  // Joining is needed only for quotes that cross chunks; quotes within one chunk were linked
  // earlier.
  if (lookup != nullptr && printer->url_format != diagnostic_color::url_none &&
      !record->spans.empty()) {
    handle_phase_3(printer, record, lookup);
  } else {
    for (int chunk = 0; chunk < record->count; ++chunk)
      append_output(printer, record->texts[chunk]);
  }
  buffer->chunk_stack = record->previous;
  delete record;
}

// Deletes the records of messages that were formatted but not output.
void pp_release_chunk_stack(pp_writer* printer) {
  pp_text_buffer* buffer = printer->buffer;
  while (buffer->chunk_stack != nullptr) {
    format_chunks* record = buffer->chunk_stack;
    buffer->chunk_stack = record->previous;
    delete record;
  }
}

void pw_format_unwrapped(pp_writer* printer, message_text* message) {
  const int saved_prefix_rule = printer->prefix_rule;
  const int saved_max_line_length = printer->max_line_length;
  printer->prefix_rule = prefix_never;
  pw_set_max_line_length(printer, 0);
  pp_format(printer, message);
  pp_output_formatted_text(printer);
  // The rule goes back first, because pw_set_max_line_length computes the cutoff from it.
  printer->prefix_rule = saved_prefix_rule;
  pw_set_max_line_length(printer, saved_max_line_length);
}

// The caller still ends the va_list with va_end; after this call it stands past the arguments
// read. errno is captured before formatting starts, for "%m".
void pw_print_unwrapped_va(pp_writer* printer, const char* format, va_list* arguments) {
  message_text message{format, arguments, errno, nullptr, nullptr};
  pw_format_unwrapped(printer, &message);
}

void pw_print_unwrapped(pp_writer* printer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  pw_print_unwrapped_va(printer, format, &arguments);
  va_end(arguments);
}

// Unlike pw_print_unwrapped, it leaves the writer's prefix rule and wrapping in force for the
// output.
void pw_printf_raw(pp_writer* printer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  message_text message{format, &arguments, errno, nullptr, nullptr};
  pp_format(printer, &message);
  pp_output_formatted_text(printer);
  va_end(arguments);
}

// The colour starts after the opening mark, and pw_close_quote stops it before the closing one, so
// the marks themselves stay uncoloured.
void pw_open_quote(pp_writer* printer, bool show_color) {
  pw_put_text(printer, intl::open_quote);
  pw_put_text(printer, diagnostic_color::color_start_sequence(show_color, "quote", 5));
}

void pw_close_quote(pp_writer* printer, bool show_color) {
  pw_put_text(printer, diagnostic_color::color_stop_sequence(show_color));
  pw_put_text(printer, intl::close_quote);
}

// An empty address ends the current hyperlink. drop_skipped_url_ends erases by the length of this
// string, so url_format must not change while a message is being formatted.
const char* get_end_url_string(const pp_writer* printer) {
  switch (printer->url_format) {
    case diagnostic_color::url_none:
      return "";
    case diagnostic_color::url_st:
      return "\033]8;;\033\\";
    case diagnostic_color::url_bel:
      return "\033]8;;\a";
    default:
      ICE_FAIL("get_end_url_string");
  }
}

// A null address writes nothing but sets skipping_null_url, so that the matching end is left out
// too.
void pp_begin_url(pp_writer* printer, const char* url) {
  if (url == nullptr) {
    printer->skipping_null_url = true;
    return;
  }
  switch (printer->url_format) {
    case diagnostic_color::url_none:
      return;
    case diagnostic_color::url_st:
    case diagnostic_color::url_bel:
      pw_put_text(printer, "\033]8;;");
      pw_put_text(printer, url);
      pw_put_text(printer, printer->url_format == diagnostic_color::url_st ? "\033\\" : "\a");
      return;
    default:
      ICE_FAIL("pp_begin_url");
  }
}

void pp_finish_url(pp_writer* printer) {
  if (printer->skipping_null_url) {
    printer->skipping_null_url = false;
    return;
  }
  pw_put_text(printer, get_end_url_string(printer));
}

}  // namespace pretty_print

namespace pretty_print {

namespace {

void append_escaped_run(pp_writer* printer, const char* start, const char* end) {
  if (printer->max_line_length > 0) {
    pw_append_wrapped(printer, start, end);
  } else {
    pw_append_raw(printer, start, end);
  }
}

}  // namespace

// Keeps printable ASCII and valid UTF-8, and writes other bytes, tabs and newlines included, as
// \xNN: a tab between a and b gives a\x09b. A negative length means up to the NUL.
void pw_put_escaped(pp_writer* printer, const char* text, int64_t length) {
  const size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  const char* end = text + size;
  // Start of the bytes not yet appended; they go out in one piece when an escape is needed or the
  // text ends.
  const char* run = text;
  const char* p = text;
  while (p != end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c <= 0x7e) {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      int32_t value;
      // A result of 0 means the sequence is invalid. One byte is then escaped and decoding resumes
      // at the next, so a stray byte does not spoil valid text after it.
      const int n = decode_utf8_char(reinterpret_cast<const unsigned char*>(p),
                                     static_cast<size_t>(end - p), &value);
      if (n > 0) {
        p += n;
        continue;
      }
    }
    if (run != p) append_escaped_run(printer, run, p);
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", c);
    append_escaped_run(printer, escape, escape + 4);
    ++p;
    run = p;
  }
  if (run != p) append_escaped_run(printer, run, p);
}

void pw_put_code_point(pp_writer* printer, uint32_t code_point) {
  char bytes[6];
  int n;
  if (code_point < 0x80) {
    bytes[0] = static_cast<char>(code_point);
    n = 1;
  } else {
    // The number of continuation bytes, and the lead byte's marker.
    n = code_point < 0x800       ? 1
        : code_point < 0x10000   ? 2
        : code_point < 0x200000  ? 3
        : code_point < 0x4000000 ? 4
                                 : 5;
    // Fills from the last byte backwards, six bits at a time. For 0xE9, n is 1: the low bits 0x29
    // give 0xA9, and the 3 left over joins the marker 0xC0 to make 0xC3.
    for (int i = n; i > 0; --i) {
      bytes[i] = static_cast<char>(0x80 | (code_point & 0x3f));
      code_point >>= 6;
    }
    // The shift leaves n + 1 one bits at the top of the low byte: 0xC0 for n = 1, 0xE0 for n = 2.
    bytes[0] = static_cast<char>(((0xff00u >> (n + 1)) & 0xff) | code_point);
    ++n;
  }
  pp_text_buffer* buffer = printer->buffer;
  for (int i = 0; i < n; ++i) {
    append_byte(buffer, bytes[i]);
    buffer->line_length = bytes[i] == '\n' ? 0 : buffer->line_length + 1;
  }
}

// Writes straight to the stream and clears the store without flushing. RECORD is for record-shaped
// nodes, where angle brackets, braces, bars and spaces have a meaning and need a backslash.
void pp_write_text_as_dot_label_to_stream(pp_writer* printer, bool record) {
  const char* text = pw_finished_text(printer);
  FILE* stream = printer->buffer->stream;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    switch (c) {
      case '\n':
        // In DOT, \l ends a left-aligned line; the backslash before the real newline continues the
        // quoted string on the next source line.
        std::fputs("\\l\\\n", stream);
        break;
      case '\\':
        ICE_CHECK(p[1] != '\0', "pp_write_text_as_dot_label_to_stream");
        std::fputc('\\', stream);
        std::fputc(c, stream);
        break;
      case '"':
        std::fputc('\\', stream);
        std::fputc(c, stream);
        break;
      case '<':
      case '>':
      case '{':
      case '|':
      case '}':
      case ' ':
        if (record) std::fputc('\\', stream);
        std::fputc(c, stream);
        break;
      default:
        std::fputc(c, stream);
    }
  }
  pw_clear_output(printer);
}

// Ampersands are escaped as well, so an entity already in the text is displayed literally.
void pw_write_html_escaped(pp_writer* printer) {
  const char* text = pw_finished_text(printer);
  FILE* stream = printer->buffer->stream;
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '"':
        std::fputs("&quot;", stream);
        break;
      case '&':
        std::fputs("&amp;", stream);
        break;
      case '<':
        std::fputs("&lt;", stream);
        break;
      case '>':
        std::fputs("&gt;", stream);
        break;
      default:
        std::fputc(*p, stream);
    }
  }
  pw_clear_output(printer);
}

// Returns the number of bytes used, 1 to 6, or 0 with *out set to -1 when the sequence is
// malformed, cut short, overlong or a surrogate.
int decode_utf8_char(const unsigned char* bytes, size_t length, int32_t* out) {
  ICE_CHECK(length > 0, "decode_utf8_char");
  const unsigned char first = bytes[0];
  if (first < 0x80) {
    *out = first;
    return 1;
  }
  int n = 0;  // continuation bytes expected
  // Counts the one bits below the top one: 0xE2 gives 2. A stray continuation byte gives 0, and
  // 0xFE and 0xFF give 6, so the range test rejects them.
  for (unsigned char mask = 0x40; (first & mask) != 0 && n < 6; mask >>= 1) ++n;
  if (n >= 1 && n <= 5 && length >= static_cast<size_t>(n) + 1) {
    // For E2 82 AC the lead byte contributes its low 4 bits, 2; then 2 * 64 + 2 = 0x82, and 0x82 *
    // 64 + 0x2C = 0x20AC.
    uint32_t value = first & ((1u << (6 - n)) - 1);
    bool valid = true;
    for (int i = 1; i <= n; ++i) {
      if ((bytes[i] & 0xc0) != 0x80) {
        valid = false;
        break;
      }
      value = (value << 6) | (bytes[i] & 0x3f);
    }
    // The least value for each number of continuation bytes. C0 80 decodes to 0, below 0x80, and
    // is refused as overlong.
    static constexpr uint32_t smallest[6] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    if (valid && value >= smallest[n] && !(value >= 0xd800 && value <= 0xdfff)) {
      *out = static_cast<int32_t>(value);
      return n + 1;
    }
  }
  *out = -1;
  return 0;
}

// Replaceable, but the two must change together: iconv_converted releases with one what it got
// from the other.
void* (*identifier_allocate)(size_t size) = Util::checked_malloc;
void (*identifier_release)(void* block) = std::free;

namespace {

// TEXT with every byte outside 0x20..0x7E written as "\ooo".
char* octal_escaped(const char* text, size_t length) {
  // At worst each byte takes four characters; the extra one is for the NUL.
  char* result = static_cast<char*>(identifier_allocate(4 * length + 1));
  char* out = result;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c <= 0x7e) {
      *out++ = static_cast<char>(c);
    } else {
      // The size 5 includes a NUL that the next byte's text overwrites. 0xC3 becomes \303.
      out += std::snprintf(out, 5, "\\%03o", c);
    }
  }
  *out = '\0';
  return result;
}

// TEXT (valid UTF-8) converted to CHARSET, or null when iconv cannot.
char* iconv_converted(const char* text, size_t length, const char* charset) {
  iconv_t conversion = iconv_open(charset, "UTF-8");
  if (conversion == reinterpret_cast<iconv_t>(-1)) return nullptr;
  size_t size = 4 * length + 1;
  for (;;) {
    char* result = static_cast<char*>(identifier_allocate(size));
    char* in = const_cast<char*>(text);
    size_t in_left = length;
    char* out = result;
    size_t out_left = size - 1;  // room for the NUL
    // A failed attempt may have left the descriptor in a shifted state, so each attempt begins by
    // resetting it.
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);
    size_t status = iconv(conversion, &in, &in_left, &out, &out_left);
    // Null input makes iconv write the closing shift sequence that stateful charsets need.
    if (status != static_cast<size_t>(-1))
      status = iconv(conversion, nullptr, nullptr, &out, &out_left);
    if (status != static_cast<size_t>(-1)) {
      iconv_close(conversion);
      *out = '\0';
      return result;
    }
    // Saved first, since releasing the block may change errno.
    const int error = errno;
    identifier_release(result);
    // E2BIG means the output did not fit, so the conversion restarts with twice the room: 10 bytes
    // of text get 41, then 82. Other errors would recur, so they end the attempts.
    if (error != E2BIG) break;
    size *= 2;
  }
  iconv_close(conversion);
  return nullptr;
}

}  // namespace

// Returns TEXT itself when it can be shown as it stands, otherwise a new string from
// identifier_allocate; comparing the pointers tells which.
const char* convert_identifier_for_locale(const char* text) {
  const size_t length = std::strlen(text);
  if (length == 0) return text;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  bool all_single = true;
  for (size_t i = 0; i < length;) {
    int32_t value;
    const int n = decode_utf8_char(bytes + i, length - i, &value);
    // One invalid sequence or control character, DEL and 0x80 to 0x9F included, puts the whole
    // name in octal, its valid multibyte characters too.
    if (n == 0 || value < 0x20 || (value >= 0x7f && value <= 0x9f)) {
      return octal_escaped(text, length);
    }
    if (n > 1) all_single = false;
    i += static_cast<size_t>(n);
  }
  if (all_single || intl::locale_is_utf8) return text;
  if (intl::locale_charset != nullptr) {
    // A charset that iconv does not know, or cannot convert this text to, falls through to the \U
    // escapes.
    if (char* converted = iconv_converted(text, length, intl::locale_charset)) return converted;
  }
  // An escape takes ten characters and replaces at least two bytes, so ten per byte is enough.
  char* result = static_cast<char*>(identifier_allocate(10 * length + 1));
  char* out = result;
  for (size_t i = 0; i < length;) {
    int32_t value;
    // n cannot be 0 here, because the first loop has already decoded the whole text; i therefore
    // advances each time.
    const int n = decode_utf8_char(bytes + i, length - i, &value);
    if (n == 1) {
      *out++ = text[i];
    } else {
      out += std::snprintf(out, 11, "\\U%08x", static_cast<unsigned>(value));
    }
    i += static_cast<size_t>(n);
  }
  *out = '\0';
  return result;
}

}  // namespace pretty_print
