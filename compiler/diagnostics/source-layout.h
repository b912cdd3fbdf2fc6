// The layout of the source quoted under a diagnostic: which ranges and
// fix-it hints can be shown, how their lines group into spans, the width
// of the line-number margin, how far a long line scrolls to the left, how
// characters map to display columns, and which colour each column takes.
// A layout is built, printed (source-quoting) and discarded per
// diagnostic.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/cpp/charset.h"
#include "compiler/cpp/line-map.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/diagnostics/input.h"
#include "compiler/diagnostics/pretty-print.h"

namespace source_layout {

using line_map::expanded_locus;
using line_map::fixit_item;
using line_map::location_maps;
using line_map::location_t;
using line_map::multi_range_location;
using line_map::range_caption;
using line_map::range_entry;
using pretty_print::pp_writer;

// The engine's source-quoting settings.
struct quoting_settings {
  bool quoting_enabled = false;
  int width_limit = 0;  // 0: no limit
  char caret_glyphs[3] = {'^', '^', '^'};
  bool colour_source = false;
  bool show_captions = false;
  bool number_lines = false;
  int margin_min_width = 0;
  bool draw_ruler = false;
};

// What a layout takes from the engine: its settings, tab stop and escape
// format, its printer and file cache, the colour name of the diagnostic's
// kind, and its start-of-span callback.
struct quoting_environment {
  const quoting_settings* settings = nullptr;
  int tab_stop = 8;
  int escape_format = 0;  // 0 Unicode escapes, 1 byte escapes
  pp_writer* printer = nullptr;
  input::source_file_cache* file_cache = nullptr;
  const char* kind_color = nullptr;  // or null
  void (*start_span)(void* context, expanded_locus location) = nullptr;
  void* start_span_context = nullptr;
};

// The diagnostic-path kind, whose ranges all take the caret colour.
inline constexpr int path_kind = 10;

struct range_point {
  int line;
  int byte_column;
  int display_column;
};

struct quoted_range {
  range_point start;
  range_point finish;
  uint32_t display_kind;  // 0 with caret, 1 without, 2 lines only
  range_point caret;
  int entry_index;
  const range_caption* caption;
};

struct line_span {
  line_span(uint32_t first, uint32_t last);
  uint32_t first_line;
  uint32_t last_line;
};

struct column_range {
  column_range(int start, int finish);
  int start;
  int finish;
};

// A caption of one fixed text (not copied), the same for every range.
class fixed_text_caption : public range_caption {
 public:
  explicit fixed_text_caption(const char* text) : text_(text) {}
  line_map::caption_text text_for_range(int) const override {
    return {const_cast<char*>(text_), false};
  }

 private:
  const char* text_;
};

// The colour states of the quoted text and its annotation.
enum colour_state : int {
  state_normal = -1,
  state_fixit_insert = -2,
  state_fixit_delete = -3,
  state_caret = 0,  // the kind's colour; n >= 1 is range n
};

class quote_colourer {
 public:
  quote_colourer(pp_writer* printer, const char* kind_color);
  void begin_state(int state);
  void set_range(int range_index, bool path_kind) {
    begin_state(path_kind ? state_caret : range_index);
  }
  void set_normal() { begin_state(state_normal); }
  int state() const { return state_; }

 private:
  pp_writer* printer_;
  const char* kind_start_;
  int state_ = state_normal;
  const char* range1_;
  const char* range2_;
  const char* fixit_insert_;
  const char* fixit_delete_;
  const char* stop_;
};

// How one decoded character is written.
using print_function = void (*)(pp_writer* printer, const charset::decoded_char& c);

struct point_status {
  bool coloured = false;
  int range_index = -1;
  bool caret = false;
};

enum column_unit : int { unit_byte = 0, unit_display = 1 };

class locus_layout {
 public:
  // PRINTER null: the environment's printer.
  locus_layout(const quoting_environment& environment, multi_range_location* location, int kind,
               pp_writer* printer);
  // A colourer left in a colour writes its stop text.
  ~locus_layout();
  locus_layout(const locus_layout&) = delete;
  locus_layout& operator=(const locus_layout&) = delete;

  bool maybe_add_location_range(const range_entry* entry, int entry_index, bool restrict_to_spans);
  point_status point_status_at(int line, int column, int first_non_blank, int last_non_blank,
                               column_unit unit) const;
  bool annotation_line_wanted(int line) const;
  int annotation_x_bound(int line, int last_non_blank) const;
  // The display column of byte column COLUMN of LOCATION's line: that of
  // the byte before it, plus 1.
  int point_display_column(const expanded_locus& location) const;

  const quoting_environment& environment() const { return environment_; }
  const quoting_settings& settings() const { return *environment_.settings; }
  input::source_file_cache* file_cache() const { return environment_.file_cache; }
  pp_writer* printer() const { return printer_; }
  const charset::column_policy& policy() const { return policy_; }
  print_function printer_function() const { return print_; }
  location_maps* maps() const { return maps_; }
  const expanded_locus& primary() const { return primary_; }
  location_t primary_location() const { return primary_location_; }
  int caret_display_column() const { return caret_display_column_; }
  quote_colourer& colourer() { return colourer_; }
  bool is_path_kind() const { return path_kind_; }
  const std::vector<quoted_range>& ranges() const { return ranges_; }
  const std::vector<const fixit_item*>& fixits() const { return fixits_; }
  const std::vector<line_span>& spans() const { return spans_; }
  int linenum_width() const { return linenum_width_; }
  int horizontal_offset() const { return horizontal_offset_; }
  bool escape() const { return escape_; }

  // The steps of building, open for the tests.
  void calculate_line_spans();
  void calculate_linenum_width();
  void calculate_horizontal_offset();

 private:
  quoting_environment environment_;
  location_maps* maps_;
  pp_writer* printer_;
  charset::column_policy policy_;
  print_function print_;
  location_t primary_location_;
  expanded_locus primary_;
  int caret_display_column_ = 0;
  quote_colourer colourer_;
  bool path_kind_;
  std::vector<quoted_range> ranges_;
  std::vector<const fixit_item*> fixits_;
  std::vector<line_span> spans_;
  int linenum_width_ = 0;
  int horizontal_offset_ = 0;
  bool escape_;
};

bool locations_are_compatible(const location_maps* maps, location_t a, location_t b);
// Adds LOCATION to MULTI as a range without caret, with CAPTION, only
// when a layout of MULTI would accept it.
void add_range_if_quotable(const quoting_environment& environment, multi_range_location* multi,
                           location_t location, bool restrict_to_spans,
                           const range_caption* caption);
// LENGTH without the trailing spaces, tabs and carriage returns of TEXT.
int get_line_bytes_without_trailing_whitespace(const char* text, int length);
// The digits of N (0 for a negative N).
int num_digits(int n);

// The column policy and print function of the escape flag and format.
void make_policy(bool escape, int escape_format, int tab_stop, charset::column_policy* policy,
                 print_function* print);

}  // namespace source_layout
