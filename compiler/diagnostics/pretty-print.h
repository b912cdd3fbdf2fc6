// The text printer of the diagnostics: text is built in a printer's buffer,
// tracked line by line, wrapped at a cut-off column with a line prefix, and
// then flushed to a stream.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "compiler/cpp/multi-range-location.h"
#include "core/util_obstack.h"

namespace pretty_print {

struct format_chunks;
struct pp_writer;
struct message_text;
class format_post_processor;

// A client's handler of the format directives that pp_format does not know:
// it appends the directive's output to the printer and answers false for a
// directive it does not know either.  SPEC is the directive after its
// modifiers; LENGTH_CLASS is 0 (none), 1 (l), 2 (ll), 3 (z) or 4 (t); the
// decoder may switch *QUOTED; SLOT is the argument's chunk.
using pp_format_decoder = bool (*)(pp_writer* printer, message_text* message, const char* spec,
                                   int length_class, bool wide, bool plus, bool hash, bool* quoted,
                                   const char** slot);

// The printer's output buffer: the text being built, the chunks of a
// message being formatted, the stream they go to and the characters on the
// current line.
struct pp_text_buffer {
  Util::obstack formatted_text;  // the text being built for output
  Util::obstack chunk_store;     // format chunks and argument texts
  Util::obstack* current_store;  // where appended text goes
  format_chunks* chunk_stack;    // innermost pending formatted message, or null
  FILE* stream;
  int32_t line_length;
  char number_buffer[128];
  bool flush_after_output;
};

// When the prefix is written: once per message (continuation lines are
// indented), never, or on every line.
enum prefix_rule_kind : int { prefix_once = 0, prefix_never = 1, prefix_every_line = 2 };

struct pp_writer {
  pp_writer() = default;
  pp_writer(const pp_writer&) = delete;
  pp_writer& operator=(const pp_writer&) = delete;
  // Destroys the buffer, the prefix and the post-processor (a no-op after
  // pw_destroy).
  virtual ~pp_writer();
  // A new printer with this one's settings and an empty buffer.
  virtual pp_writer* make_copy() const;

  pp_text_buffer* buffer = nullptr;
  char* prefix = nullptr;  // owned, or null
  int pending_space = 0;
  int line_cutoff = 0;
  int indentation = 0;
  int prefix_rule = prefix_once;
  int max_line_length = 0;  // 0 or negative: no wrapping
  pp_format_decoder format_decoder = nullptr;
  format_post_processor* post_processor = nullptr;  // owned, or null
  bool prefix_emitted = false;
  bool need_newline = false;
  bool translate_identifiers = true;
  bool show_color = false;
  int url_format = 0;  // 0 none, 1 ended by ST, 2 ended by BEL
  bool skipping_null_url = false;
};

// Sets PRINTER up with a new buffer (stderr, flushed after output) and
// wrapping at MAX_LINE_LENGTH; whatever PRINTER held before is not freed.
void pw_init(pp_writer* printer, int max_line_length);
// Sets PRINTER up as a copy of SOURCE's settings (not its text, prefix or
// indentation), with a clone of its post-processor.
void pw_init_copy(pp_writer* printer, const pp_writer* source);
void pw_destroy(pp_writer* printer);

// The output area.
void pw_clear_output(pp_writer* printer);
// The text built so far, NUL-terminated; it stays until cleared.
const char* pw_finished_text(pp_writer* printer);
// The last character built, or null.
const char* pw_last_char_position(pp_writer* printer);
int pw_room_on_line(const pp_writer* printer);
void pw_write_to_stream(pp_writer* printer);
void pw_flush_if_requested(pp_writer* printer);
void pw_flush_now(pp_writer* printer);
void pw_end_line(pp_writer* printer);
void pw_end_line_and_flush(pp_writer* printer);
void pw_end_line_and_indent(pp_writer* printer, int n);

// Appending text.
void pw_put_char(pp_writer* printer, char c);
void pw_put_char_and_space(pp_writer* printer, char c);
void pw_pending_space(pp_writer* printer);
void pw_put_text(pp_writer* printer, const char* text);
void pw_append_raw(pp_writer* printer, const char* start, const char* end);
void pw_append_wrapped(pp_writer* printer, const char* start, const char* end);
void pw_put_indentation(pp_writer* printer);
void pw_put_u16_number(pp_writer* printer, uint16_t value);
void pw_put_i64_number(pp_writer* printer, int64_t value);
void pw_put_u64_number(pp_writer* printer, uint64_t value);

// The prefix.
void pw_replace_prefix(pp_writer* printer, char* prefix);
char* pw_detach_prefix(pp_writer* printer);
void pw_discard_prefix(pp_writer* printer);
void pw_set_max_line_length(pp_writer* printer, int n);
void pw_emit_prefix_text(pp_writer* printer);

}  // namespace pretty_print

// Formatting messages: a printf-like format with positional arguments,
// quoting, colours, hyperlinks, event identifiers and integer lists.
namespace pretty_print {

// One message to format.
struct message_text {
  const char* format;  // already translated
  va_list* arguments;  // consumed in argument-number order
  int saved_errno;     // for %m
  void* client_data;   // for client decoders
  line_map::multi_range_location* location;
};

// The location of range 0 of the message's location for INDEX 0; 0 for any
// other index.
line_map::location_t message_location(const message_text* message, int index);
void message_set_range(message_text* message, int index, line_map::location_t location,
                       uint32_t display_kind);

// The client's lookup of hyperlinks for quoted text.
class url_lookup {
 public:
  virtual ~url_lookup() = default;
  // A new URL text (freed by the caller) for LENGTH bytes of TEXT, or null.
  virtual char* url_for_quoted_text(const char* text, size_t length) const = 0;
};

// Run after each pp_format on the printer.
class format_post_processor {
 public:
  virtual ~format_post_processor() = default;
  virtual format_post_processor* clone() const = 0;
  virtual void handle(pp_writer* printer) = 0;
};

// Splits MESSAGE into chunks and formats its arguments; the result waits in
// the printer until pp_output_formatted_text.  With LOOKUP, quoted text may
// become a hyperlink.
void pp_format(pp_writer* printer, message_text* message, const url_lookup* lookup = nullptr);
// Appends the innermost formatted message, with the prefix and wrapping.
void pp_output_formatted_text(pp_writer* printer, const url_lookup* lookup = nullptr);
// Both, without prefix and wrapping.
void pw_format_unwrapped(pp_writer* printer, message_text* message);
void pw_print_unwrapped(pp_writer* printer, const char* format, ...);
void pw_print_unwrapped_va(pp_writer* printer, const char* format, va_list* arguments);
// Both, with the printer's own prefix rule and wrapping.
void pw_printf_raw(pp_writer* printer, const char* format, ...);

void pw_open_quote(pp_writer* printer, bool show_color);
void pw_close_quote(pp_writer* printer, bool show_color);

// Hyperlinks in the printer's url_format; a null URL writes nothing and
// makes the matching end write nothing either.
void pp_begin_url(pp_writer* printer, const char* url);
void pp_finish_url(pp_writer* printer);
const char* get_end_url_string(const pp_writer* printer);

// The format records still pending on the printer, released (by pw_destroy).
void pp_release_chunk_stack(pp_writer* printer);

}  // namespace pretty_print

namespace pretty_print {

// Appends TEXT (LENGTH bytes, or up to its NUL with -1) with every byte
// that is neither printable nor part of a valid UTF-8 sequence written as
// "\xNN".
void pw_put_escaped(pp_writer* printer, const char* text, int64_t length);
// Appends the UTF-8 encoding of CODE_POINT (up to 0x7FFFFFFF).
void pw_put_code_point(pp_writer* printer, uint32_t code_point);

// Writes the text built so far to the stream as a graph-description label
// (RECORD: a record label, whose braces, bars and blanks are escaped too),
// or with the HTML special characters escaped; then clears it.
void pp_write_text_as_dot_label_to_stream(pp_writer* printer, bool record);
void pw_write_html_escaped(pp_writer* printer);

// The length of the UTF-8 sequence at BYTES (LENGTH available, at least 1)
// with its value in *OUT, or 0 with -1 there when it is not valid: too
// short, overlong or a surrogate.
int decode_utf8_char(const unsigned char* bytes, size_t length, int32_t* out);

// The allocation and release hooks of convert_identifier_for_locale
// (checked_malloc and free at first).
extern void* (*identifier_allocate)(size_t size);
extern void (*identifier_release)(void* block);

// The UTF-8 identifier TEXT in the locale's character set: TEXT itself
// when it needs no change, else a new text from identifier_allocate.
// Invalid UTF-8 and control characters are written as "\ooo"; characters
// the locale cannot convert as "\Uxxxxxxxx".
const char* convert_identifier_for_locale(const char* text);

}  // namespace pretty_print
