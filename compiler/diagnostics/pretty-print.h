// The text printer of the diagnostics: text is built in a printer's buffer,
// tracked line by line, wrapped at a cut-off column with a line prefix, and
// then flushed to a stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pretty_print {

// The printer's output buffer: the text being built, the stream it goes to
// and the characters on the current line.
struct pp_text_buffer {
  char* text;  // checked heap, text_length bytes used
  size_t text_length;
  size_t text_capacity;
  FILE* stream;
  int32_t line_length;
  char number_buffer[128];
  bool flush_after_output;
};

// When the prefix is written: once per message (continuation lines are
// indented), never, or on every line.
enum prefix_rule_kind : int { prefix_once = 0, prefix_never = 1, prefix_every_line = 2 };

struct pp_writer {
  pp_text_buffer* buffer;
  char* prefix;  // owned, or null
  int pending_space;
  int line_cutoff;
  int indentation;
  int prefix_rule;
  int max_line_length;  // 0 or negative: no wrapping
  bool prefix_emitted;
  bool need_newline;
  bool show_color;
  int url_format;
};

void pw_init(pp_writer* printer, int max_line_length);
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
void pw_put_i64_number(pp_writer* printer, int64_t value);
void pw_put_u64_number(pp_writer* printer, uint64_t value);

// The prefix.
void pw_replace_prefix(pp_writer* printer, char* prefix);
char* pw_detach_prefix(pp_writer* printer);
void pw_discard_prefix(pp_writer* printer);
void pw_set_max_line_length(pp_writer* printer, int n);
void pw_emit_prefix_text(pp_writer* printer);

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

}  // namespace pretty_print
