// Display widths and UTF-8 utilities: how many terminal columns a line's
// characters take (tabs to the next stop, East Asian wide characters two,
// combining marks none, undecodable bytes a width the caller chooses), the
// conversions between byte and display columns, three Unicode properties,
// and whole-buffer UTF-8 checks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace charset {

using width_callback = int (*)(uint32_t code_point);

struct column_policy {
  int tab_stop;           // at least 1
  int undecodable_width;  // of a byte that is not valid UTF-8
  width_callback width;   // codepoint_display_width by default
};

// The policy with tab stop TAB_STOP, undecodable bytes of width
// UNDECODABLE_WIDTH and the default width callback.
column_policy default_column_policy(int tab_stop = 8, int undecodable_width = 1);

struct decoded_char {
  const unsigned char* start;
  const unsigned char* next;
  bool decoded;
  uint32_t code_point;
};

class cpp_display_width_computation {
 public:
  cpp_display_width_computation(const unsigned char* text, ptrdiff_t length,
                                const column_policy& policy);
  // Consumes one tab, code point or undecodable byte; its width.
  int advance_one_codepoint(decoded_char* out = nullptr);
  // Advances while bytes are left and fewer than N more columns are
  // consumed; the columns consumed by this call.
  int skip_display_columns(int n);
  bool done() const { return bytes_left_ <= 0; }
  int display_cols_processed() const { return columns_; }
  const unsigned char* position() const { return position_; }
  ptrdiff_t bytes_processed() const { return position_ - start_; }

 private:
  const unsigned char* start_;
  const unsigned char* position_;
  ptrdiff_t bytes_left_;
  column_policy policy_;
  int columns_;
};

int byte_to_display_column(const unsigned char* text, ptrdiff_t length, int byte_column,
                           const column_policy& policy);
int display_to_byte_column(const unsigned char* text, ptrdiff_t length, int display_column,
                           const column_policy& policy);

int codepoint_display_width(uint32_t code_point);
bool codepoint_is_combining(uint32_t code_point);
bool codepoint_is_printable(uint32_t code_point);
// The Unicode version of the three tables.
const char* unicode_tables_version();

// One code point of TEXT: its value and byte count, or false for a byte
// that starts no valid sequence (values above U+10FFFF up to 0x7FFFFFFF are
// decoded here).
bool decode_utf8_char(const unsigned char* text, size_t length, uint32_t& code_point,
                      size_t& bytes);
bool utf8_buffer_is_valid(const unsigned char* bytes, size_t length);
int utf8_bom_length(const unsigned char* bytes, size_t length);

}  // namespace charset
