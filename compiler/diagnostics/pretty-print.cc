#include "compiler/diagnostics/pretty-print.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "compiler/diagnostics/diagnostic.h"
#include "core/util.h"

namespace pretty_print {

namespace {

void reserve(pp_text_buffer* buffer, size_t more) {
  const size_t needed = buffer->text_length + more + 1;  // room for a NUL
  if (needed <= buffer->text_capacity) return;
  size_t capacity = buffer->text_capacity < 256 ? 256 : buffer->text_capacity;
  while (capacity < needed) capacity *= 2;
  buffer->text = static_cast<char*>(Util::checked_realloc(buffer->text, capacity));
  buffer->text_capacity = capacity;
}

void append_bytes(pp_text_buffer* buffer, const char* data, size_t length) {
  reserve(buffer, length);
  std::memcpy(buffer->text + buffer->text_length, data, length);
  buffer->text_length += length;
}

void append_byte(pp_text_buffer* buffer, char c) {
  reserve(buffer, 1);
  buffer->text[buffer->text_length++] = c;
}

bool is_whitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void new_line(pp_writer* printer) {
  append_byte(printer->buffer, '\n');
  printer->need_newline = false;
  printer->buffer->line_length = 0;
}

void compute_cutoff(pp_writer* printer) {
  printer->line_cutoff = printer->max_line_length;
  if (printer->max_line_length > 0 && printer->prefix_rule == prefix_every_line) {
    const int prefix_length =
        printer->prefix != nullptr ? static_cast<int>(std::strlen(printer->prefix)) : 0;
    if (printer->max_line_length - prefix_length < 32) printer->line_cutoff += 32;
  }
}

}  // namespace

void pw_init(pp_writer* printer, int max_line_length) {
  auto* buffer = static_cast<pp_text_buffer*>(Util::checked_calloc(1, sizeof(pp_text_buffer)));
  buffer->stream = stderr;
  buffer->flush_after_output = true;
  *printer = pp_writer{};
  printer->buffer = buffer;
  printer->line_cutoff = max_line_length;
  printer->max_line_length = max_line_length;
}

void pw_destroy(pp_writer* printer) {
  if (printer->buffer != nullptr) std::free(printer->buffer->text);
  std::free(printer->buffer);
  std::free(printer->prefix);
  printer->buffer = nullptr;
  printer->prefix = nullptr;
}

void pw_clear_output(pp_writer* printer) {
  printer->buffer->text_length = 0;
  printer->buffer->line_length = 0;
}

const char* pw_finished_text(pp_writer* printer) {
  reserve(printer->buffer, 0);
  printer->buffer->text[printer->buffer->text_length] = '\0';
  return printer->buffer->text;
}

const char* pw_last_char_position(pp_writer* printer) {
  const pp_text_buffer* buffer = printer->buffer;
  return buffer->text_length == 0 ? nullptr : buffer->text + buffer->text_length - 1;
}

int pw_room_on_line(const pp_writer* printer) {
  return printer->line_cutoff - printer->buffer->line_length;
}

void pw_write_to_stream(pp_writer* printer) {
  std::fputs(pw_finished_text(printer), printer->buffer->stream);
  pw_clear_output(printer);
}

void pw_flush_now(pp_writer* printer) {
  printer->prefix_emitted = false;
  printer->indentation = 0;
  pw_write_to_stream(printer);
  std::fflush(printer->buffer->stream);
}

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

void pw_end_line_and_indent(pp_writer* printer, int n) {
  printer->indentation += n;
  pw_end_line(printer);
  pw_put_indentation(printer);
}

void pw_put_char(pp_writer* printer, char c) {
  pp_text_buffer* buffer = printer->buffer;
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

void pw_append_raw(pp_writer* printer, const char* start, const char* end) {
  pp_text_buffer* buffer = printer->buffer;
  if (buffer->line_length == 0) {
    pw_emit_prefix_text(printer);
    if (printer->max_line_length > 0) {
      while (start != end && *start == ' ') ++start;
      if (start == end) return;
    }
  }
  append_bytes(buffer, start, static_cast<size_t>(end - start));
  for (const char* p = start; p != end; ++p) {
    buffer->line_length = *p == '\n' ? 0 : buffer->line_length + 1;
  }
}

void pw_append_wrapped(pp_writer* printer, const char* start, const char* end) {
  const bool wrapping = printer->max_line_length > 0;
  while (start != end) {
    const char* p = start;
    while (p != end && *p != ' ' && *p != '\t' && *p != '\n') ++p;
    // A word that does not fit goes to a new line, unless nothing is on
    // this one yet (it would only leave an empty line behind).
    if (wrapping && printer->buffer->line_length > 0 &&
        p - start >= printer->line_cutoff - printer->buffer->line_length) {
      new_line(printer);
    }
    pw_append_raw(printer, start, p);
    start = p;
    if (start == end) break;
    if (*start == ' ' || *start == '\t') {
      pw_put_char(printer, ' ');
      ++start;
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

void pw_replace_prefix(pp_writer* printer, char* prefix) {
  std::free(printer->prefix);
  printer->prefix = prefix;
  compute_cutoff(printer);
  printer->prefix_emitted = false;
  printer->indentation = 0;
}

char* pw_detach_prefix(pp_writer* printer) {
  char* prefix = printer->prefix;
  printer->prefix = nullptr;
  return prefix;
}

void pw_discard_prefix(pp_writer* printer) {
  std::free(printer->prefix);
  printer->prefix = nullptr;
}

void pw_set_max_line_length(pp_writer* printer, int n) {
  printer->max_line_length = n;
  compute_cutoff(printer);
}

void pw_emit_prefix_text(pp_writer* printer) {
  if (printer->prefix == nullptr) return;
  switch (printer->prefix_rule) {
    case prefix_once:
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
  for (const char* p = printer->prefix; *p != '\0'; ++p) {
    append_byte(buffer, *p);
    buffer->line_length = *p == '\n' ? 0 : buffer->line_length + 1;
  }
  printer->prefix_emitted = true;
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

void pw_put_escaped(pp_writer* printer, const char* text, int64_t length) {
  const size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  const char* end = text + size;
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
    for (int i = n; i > 0; --i) {
      bytes[i] = static_cast<char>(0x80 | (code_point & 0x3f));
      code_point >>= 6;
    }
    bytes[0] = static_cast<char>(((0xff00u >> (n + 1)) & 0xff) | code_point);
    ++n;
  }
  pp_text_buffer* buffer = printer->buffer;
  for (int i = 0; i < n; ++i) {
    append_byte(buffer, bytes[i]);
    buffer->line_length = bytes[i] == '\n' ? 0 : buffer->line_length + 1;
  }
}

void pp_write_text_as_dot_label_to_stream(pp_writer* printer, bool record) {
  const char* text = pw_finished_text(printer);
  FILE* stream = printer->buffer->stream;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    switch (c) {
      case '\n':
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

int decode_utf8_char(const unsigned char* bytes, size_t length, int32_t* out) {
  ICE_CHECK(length > 0, "decode_utf8_char");
  const unsigned char first = bytes[0];
  if (first < 0x80) {
    *out = first;
    return 1;
  }
  int n = 0;  // continuation bytes expected
  for (unsigned char mask = 0x40; (first & mask) != 0 && n < 6; mask >>= 1) ++n;
  if (n >= 1 && n <= 5 && length >= static_cast<size_t>(n) + 1) {
    uint32_t value = first & ((1u << (6 - n)) - 1);
    bool valid = true;
    for (int i = 1; i <= n; ++i) {
      if ((bytes[i] & 0xc0) != 0x80) {
        valid = false;
        break;
      }
      value = (value << 6) | (bytes[i] & 0x3f);
    }
    static constexpr uint32_t smallest[6] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    if (valid && value >= smallest[n] && !(value >= 0xd800 && value <= 0xdfff)) {
      *out = static_cast<int32_t>(value);
      return n + 1;
    }
  }
  *out = -1;
  return 0;
}

}  // namespace pretty_print
