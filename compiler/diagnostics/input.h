// The source-file cache of the diagnostics machinery, and location
// expansion.
//
// The cache keeps up to 16 files open and partly read, hands out any line
// by number, remembers where some lines start so that going back is cheap,
// and knows whether a file's last line lacks its newline.  Files are read
// through the disk seam (core/file_services.h).
//
// Expansion turns a location of the translation unit's line maps into
// file, line and column, at the macro expansion point or at the spelling,
// at the caret, the start or the finish of its range.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/charset.h"
#include "compiler/cpp/line-map.h"
#include "compiler/diagnostics/vec.h"

namespace input {

using line_map::expanded_locus;
using line_map::location_maps;
using line_map::location_t;
using line_map::source_span;

// The translation unit's line maps (none until the client sets them).
extern location_maps* line_table;

// A view of bytes; a null pointer with length 0 is no text.
struct text_span {
  const char* data = nullptr;
  uint64_t length = 0;
  bool has_text() const { return data != nullptr; }
  char operator[](uint64_t index) const;
  text_span subspan(uint64_t offset, uint64_t count) const;
};

struct line_record {
  uint64_t line_num;
  uint64_t start_offset;
  uint64_t end_offset;  // the terminator excluded
};

struct file_slot {
  uint32_t use_count = 0;
  const char* file_path = nullptr;  // not owned; null for an empty slot
  int stream = -1;                  // a descriptor of the disk seam, -1 once closed
  bool stream_at_end = false;
  bool stream_in_error = false;
  char* data = nullptr;
  int alloc_offset = 0;
  uint64_t size = 0;
  uint64_t nb_read = 0;
  uint64_t line_start_idx = 0;
  uint64_t line_num = 0;
  uint64_t total_lines = 0;
  bool missing_trailing_newline = true;
  vec::growable_vector<line_record>* line_records = nullptr;
};

// The name of a file's input character set, or null.
using charset_callback = const char* (*)(const char* file_name);

// A whole file converted from CHARSET to UTF-8: the allocation, the text's
// place in it and its length; false when the file cannot be read or
// converted.  The default reads through the disk seam and converts with
// iconv.
using converted_source_loader = bool (*)(const char* file_name, const char* charset,
                                         char*& allocation, char*& text, size_t& length);
extern converted_source_loader load_converted_source;

class source_file_cache {
 public:
  static constexpr int slot_count = 16;
  static constexpr int max_line_records = 100;

  source_file_cache();
  ~source_file_cache();
  source_file_cache(const source_file_cache&) = delete;
  source_file_cache& operator=(const source_file_cache&) = delete;

  void set_charset_callback(charset_callback callback, bool skip_bom);

  text_span source_line_text(const char* file_name, uint64_t line);
  text_span whole_file_text(const char* file_name);
  bool missing_trailing_newline_p(const char* file_name);
  file_slot* lookup_file(const char* file_name);
  void forcibly_evict_file(const char* file_name);
  // A new NUL-terminated copy of the text from the start of START to the
  // finish of END, or null; the caller frees it.
  char* source_text_between(location_t start, location_t end);
  int display_column_of_location(const charset::column_policy& policy,
                                 const expanded_locus& location);

  const file_slot& slot(int index) const { return slots_[index]; }

 private:
  file_slot* find_or_open_file_slot(const char* file_name);
  file_slot* open_file_slot(const char* file_name);
  file_slot* slot_to_reuse(uint32_t& highest_use_count);
  bool fill_slot(file_slot& slot, const char* file_name, int stream, uint32_t highest_use_count);

  file_slot* slots_;
  charset_callback charset_callback_;
  bool skip_bom_ = false;
};

// One slot's reading (exposed for the tests).
bool get_next_line(file_slot& slot, const char*& line, uint64_t& length);
bool read_line_num(file_slot& slot, uint64_t line, const char*& text, uint64_t& length);
void empty_slot(file_slot& slot);

// Expansion (in the translation unit's maps unless a set is given).
using line_map::expand_location_1;
using line_map::expand_location_with_aspect;
expanded_locus expand_location_at_expansion_point(location_t location);
expanded_locus expand_location_at_spelling(location_t location, int aspect);
const char* builtin_file_name();
bool location_is_builtin(location_t location);
location_t expansion_point_of(location_t location);
location_t system_header_expansion_point(location_t location);
location_t build_range_location(location_t caret, location_t start, location_t finish);
location_t build_range_location_from_range(location_t location, source_span range);
location_t discriminated_location(location_t location, uint32_t discriminator);
bool location_has_discriminator(location_t location);
uint32_t location_discriminator(location_t location);

}  // namespace input
