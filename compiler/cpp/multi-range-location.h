// Multi-range locations: what a diagnostic points at.  A primary location
// with its caret, further ranges to underline (each possibly captioned),
// and fix-it hints that propose edits of the source.  Fix-its are all or
// nothing: once one edit cannot be expressed, every hint is dropped and
// later ones are ignored.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/cpp/line-map.h"

class event_path;

namespace line_map {

// How a range is shown.
enum range_display_kind : uint32_t {
  SHOW_RANGE_WITH_CARET = 0,
  SHOW_RANGE_WITHOUT_CARET = 1,
  SHOW_LINES_WITHOUT_RANGE = 2,
};

// A caption's text, and whether its receiver frees it.
struct caption_text {
  char* text;
  bool receiver_frees;
};

// The caption of a range; not owned by the location.
class range_caption {
 public:
  virtual ~range_caption() = default;
  virtual caption_text text_for_range(int range_index) const = 0;
};

struct range_entry {
  location_t location;
  uint32_t display_kind;
  const range_caption* caption;
};

// One proposed edit: the text from START up to NEXT_LOCATION is replaced
// by TEXT (an insertion when they are equal, a removal when TEXT is empty).
struct fixit_item {
  location_t start;
  location_t next_location;
  char* text;  // owned, NUL-terminated
  size_t length;
};

fixit_item* init_fixit_item(location_t start, location_t next_location, const char* text);
void fixit_append_text(fixit_item* item, location_t next_location, const char* text);
bool fixit_try_append(fixit_item* item, location_t start, location_t next_location,
                      const char* text);
bool fixit_affects_line(const fixit_item* item, const location_maps* maps, const char* file_name,
                        int line);
bool fixit_ends_with_newline(const fixit_item* item);

class multi_range_location {
 public:
  multi_range_location(location_maps* maps, location_t primary,
                       const range_caption* caption = nullptr);
  ~multi_range_location();
  multi_range_location(const multi_range_location&) = delete;
  multi_range_location& operator=(const multi_range_location&) = delete;

  location_maps* line_maps() const { return maps_; }
  int range_count() const { return range_count_; }
  location_t range_location_at(int index) const { return range_at(index).location; }
  const range_entry& range_at(int index) const;
  expanded_locus expanded_range_location(int index);
  void set_column_override(int column);
  int column_override() const { return column_override_; }
  void add_location_range(location_t location, uint32_t display_kind, const range_caption* caption);
  void set_location_range(int index, location_t location, uint32_t display_kind);

  int fixit_count() const { return fixit_count_; }
  fixit_item* fixit_at(int index) const;
  fixit_item* last_fixit() const;
  void fixit_insert_before_location(location_t location, const char* text);
  void fixit_insert_before_caret(const char* text);
  void fixit_insert_after_location(location_t location, const char* text);
  void fixit_insert_after_caret(const char* text);
  void fixit_replace_span(source_span span, const char* text);
  void fixit_replace_location(location_t location, const char* text);
  void fixit_replace_caret(const char* text);
  void fixit_remove_span(source_span span);
  void fixit_remove_location(location_t location);
  void fixit_remove_caret();
  void add_fixit_edit(location_t start, location_t next_location, const char* text);
  bool refuse_fixit_location(location_t location);
  void stop_fixits();

  bool seen_impossible_fixit() const { return seen_impossible_fixit_; }
  bool fixits_cannot_be_auto_applied = false;
  bool escape_on_output = false;
  const event_path* path = nullptr;

 private:
  range_entry& range_slot(int index);
  void push_fixit(fixit_item* item);

  location_maps* maps_;
  int range_count_ = 0;
  range_entry inline_ranges_[3] = {};
  int range_capacity_ = 0;
  range_entry* extra_ranges_ = nullptr;
  int column_override_ = 0;
  bool have_expanded_location_ = false;
  bool seen_impossible_fixit_ = false;
  expanded_locus expanded_location_ = {};
  int fixit_count_ = 0;
  fixit_item* inline_fixits_[2] = {};
  int fixit_capacity_ = 0;
  fixit_item** extra_fixits_ = nullptr;
};

}  // namespace line_map
