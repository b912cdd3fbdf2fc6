/*
 * Measures text by walking it one tab, code point or undecodable byte at a time and adding up
 * columns; both position conversions are loops over that walk. The walker decodes through
 * decode_utf8_char and asks the policy's callback for each decoded character's width, while tabs
 * depend on the columns already counted. The property lookups are searches over tables of runs.
 * The whole-buffer check reuses the step decoder and adds the U+10FFFF limit itself.
 */
#include "compiler/cpp/charset.h"

#include <algorithm>

#include "compiler/cpp/internal-error.h"

namespace charset {

namespace {

#include "compiler/cpp/charset_tables.inc"

// The value of the first run whose end is at or above CODE_POINT, or BEYOND
// past the last one.
template <int N>
unsigned char table_value(const uint32_t (&ends)[N], const unsigned char (&values)[N],
                          uint32_t code_point, unsigned char beyond) {
  // Run ends are inclusive and must ascend, as lower_bound requires. With ends 0x0F and 0x1F, 0x0F
  // falls in run 0 and 0x10 in run 1.
  const uint32_t* end = std::lower_bound(ends, ends + N, code_point);
  return end == ends + N ? beyond : values[end - ends];
}

// The length a lead byte announces (2 to 6), or 0.
size_t sequence_length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  if ((lead & 0xFC) == 0xF8) return 5;
  if ((lead & 0xFE) == 0xFC) return 6;
  return 0;
}

// The fewest bytes that encode VALUE.
size_t shortest_length(uint32_t value) {
  if (value < 0x80) return 1;
  if (value < 0x800) return 2;
  if (value < 0x10000) return 3;
  if (value < 0x200000) return 4;
  if (value < 0x4000000) return 5;
  return 6;
}

}  // namespace

column_policy default_column_policy(int tab_stop, int undecodable_width) {
  return {tab_stop, undecodable_width, codepoint_display_width};
}

// The outputs are written only on success, so a caller must not rely on them after false.
bool decode_utf8_char(const unsigned char* text, size_t length, uint32_t& code_point,
                      size_t& bytes) {
  if (length == 0) return false;
  const unsigned char lead = text[0];
  if (lead < 0x80) {
    code_point = lead;
    bytes = 1;
    return true;
  }
  const size_t n = sequence_length(lead);
  // A sequence cut off by the end of the text is refused before its absent bytes would be read.
  if (n == 0 || n > length) return false;
  // The mask keeps the lead's payload bits. For E4 B8 80, n is 3 and the mask 0x0F, so the value
  // goes 0x4, 0x138, 0x4E00.
  uint32_t value = lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((text[i] & 0xC0) != 0x80) return false;
    value = (value << 6) | (text[i] & 0x3F);
  }
  // Overlong forms are refused: E0 9F BF yields 0x7FF, which fits in two bytes, not three.
  if (value < 0x80 || shortest_length(value) < n) return false;
  if (value >= 0xD800 && value <= 0xDFFF) return false;
  code_point = value;
  bytes = n;
  return true;
}

cpp_display_width_computation::cpp_display_width_computation(const unsigned char* text,
                                                             ptrdiff_t length,
                                                             const column_policy& policy)
    : start_(text), position_(text), bytes_left_(length), policy_(policy), columns_(0) {
  // The tab stop is a divisor in advance_one_codepoint, which also calls width without a null
  // test.
  CPP_CHECK(policy.tab_stop >= 1 && policy.width != nullptr, "cpp_display_width_computation");
}

int cpp_display_width_computation::advance_one_codepoint(decoded_char* out) {
  CPP_CHECK(bytes_left_ > 0, "advance_one_codepoint");
  const unsigned char* start = position_;
  int width;
  bool decoded = true;
  uint32_t code_point = 0;
  if (*position_ == '\t') {
    // At column 3 with stops every 8 a tab takes 5 columns; on a stop it takes the full 8, never
    // 0.
    width = policy_.tab_stop - columns_ % policy_.tab_stop;
    code_point = '\t';
    ++position_;
    --bytes_left_;
  } else {
    size_t bytes = 0;
    if (decode_utf8_char(position_, static_cast<size_t>(bytes_left_), code_point, bytes)) {
      width = policy_.width(code_point);
    } else {
      decoded = false;
      // A bad byte is consumed alone, so decoding resumes at the very next byte and each step
      // makes progress.
      bytes = 1;
      width = policy_.undecodable_width;
    }
    position_ += bytes;
    bytes_left_ -= static_cast<ptrdiff_t>(bytes);
  }
  columns_ += width;
  if (out != nullptr) {
    out->start = start;
    out->next = position_;
    out->decoded = decoded;
    out->code_point = code_point;
  }
  return width;
}

int cpp_display_width_computation::skip_display_columns(int n) {
  // The last character may overshoot: asking for 1 in front of a two-column character consumes and
  // returns 2.
  const int target = columns_ + n;
  while (bytes_left_ > 0 && columns_ < target) advance_one_codepoint();
  return columns_ - (target - n);
}

int byte_to_display_column(const unsigned char* text, ptrdiff_t length, int byte_column,
                           const column_policy& policy) {
  const int extra = std::max<ptrdiff_t>(0, byte_column - length);
  // The walk sees only the bytes before BYTE_COLUMN, so a character split there counts as
  // undecodable bytes. Bytes past the end count one column each: "abc" at 5 gives 3 + 2.
  const ptrdiff_t walk = std::min<ptrdiff_t>(byte_column, length);
  cpp_display_width_computation walker(text, walk, policy);
  while (!walker.done()) walker.advance_one_codepoint();
  return extra + walker.display_cols_processed();
}

int display_to_byte_column(const unsigned char* text, ptrdiff_t length, int display_column,
                           const column_policy& policy) {
  if (display_column <= 0) return 0;
  cpp_display_width_computation walker(text, length, policy);
  while (walker.display_cols_processed() < display_column && !walker.done())
    walker.advance_one_codepoint();
  // Negative when a tab or wide character reached past DISPLAY_COLUMN; the maximum below then adds
  // nothing.
  const int missing = display_column - walker.display_cols_processed();
  return static_cast<int>(walker.bytes_processed()) + std::max(0, missing);
}

int codepoint_display_width(uint32_t code_point) {
  if (code_point < 0x300) return 1;
  return table_value(display_width_ends, display_width_values, code_point, 1);
}

bool codepoint_is_combining(uint32_t code_point) {
  if (code_point < 0x300) return false;
  return table_value(combining_ends, combining_values, code_point, 0) != 0;
}

bool codepoint_is_printable(uint32_t code_point) {
  if (code_point < 0x20) return false;
  return table_value(printable_ends, printable_values, code_point, 0) != 0;
}

const char* unicode_tables_version() { return unicode_version; }

bool utf8_buffer_is_valid(const unsigned char* bytes, size_t length) {
  size_t i = 0;
  while (i < length) {
    const unsigned char lead = bytes[i];
    // F5 and above can only start values past U+10FFFF. F4 can start values on both sides of the
    // limit, so the decoded value is tested as well.
    if (lead >= 0xF5) return false;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    uint32_t value = 0;
    size_t n = 0;
    if (!decode_utf8_char(bytes + i, length - i, value, n) || value > 0x10FFFF) return false;
    i += n;
  }
  return true;
}

int utf8_bom_length(const unsigned char* bytes, size_t length) {
  return length > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
}

}  // namespace charset
