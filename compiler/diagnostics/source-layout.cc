/*
 * Decides what part of the source a diagnostic quotes and answers the questions asked while it is
 * printed. The locus_layout constructor does the work in a fixed order: column policy, ranges,
 * fix-it hints, line spans, margin width, horizontal offset, each step reading what earlier ones
 * stored. The first accepted range gets special treatment, and later ones must fit the primary
 * location. Afterwards the const queries tell, per line and column, which range applies and how
 * far annotations reach, while the colourer writes colour changes to the same printer.
 */
#include "compiler/diagnostics/source-layout.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/diagnostic.h"

namespace source_layout {

namespace {

const char* colour_text(const pp_writer* printer, const char* name) {
  if (name == nullptr) return "";
  return diagnostic_color::color_start_sequence(printer->show_color, name, std::strlen(name));
}

void put_text(pp_writer* printer, const char* text) {
  for (; *text != '\0'; ++text) pretty_print::pw_put_char(printer, *text);
}

bool printable_ascii(uint32_t code_point) { return code_point >= 0x20 && code_point <= 0x7e; }

// Must agree with what print_unicode_escapes writes, or carets drift away from their characters.
// The escape has at least four hex digits: U+00E9 prints as <U+00E9>, 8 columns, and U+1F600 as
// <U+1F600>, 9 columns.
int unicode_escape_width(uint32_t code_point) {
  if (printable_ascii(code_point)) return charset::codepoint_display_width(code_point);
  if (code_point <= 0xffff) return 8;
  if (code_point <= 0xfffff) return 9;
  return 10;
}

// Four columns for each byte of the UTF-8 form, to match print_byte_escapes: U+00E9 is the two
// bytes c3 a9 and prints as <c3><a9>, 8 columns.
int byte_escape_width(uint32_t code_point) {
  if (printable_ascii(code_point)) return charset::codepoint_display_width(code_point);
  if (code_point < 0x80) return 4;
  if (code_point < 0x800) return 8;
  if (code_point < 0x10000) return 12;
  return 16;
}

void put_byte_escapes(pp_writer* printer, const charset::decoded_char& c) {
  for (const unsigned char* p = c.start; p != c.next; ++p) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "<%02x>", *p);
    put_text(printer, escape);
  }
}

void print_raw(pp_writer* printer, const charset::decoded_char& c) {
  for (const unsigned char* p = c.start; p != c.next; ++p) {
    // A raw carriage return would send the terminal's cursor back to the start of the line, so it
    // becomes a space, as does a null byte.
    pretty_print::pw_put_char(printer, *p == '\0' || *p == '\r' ? ' ' : static_cast<char>(*p));
  }
}

void print_unicode_escapes(pp_writer* printer, const charset::decoded_char& c) {
  if (!c.decoded) {
    put_byte_escapes(printer, c);
  } else if (printable_ascii(c.code_point)) {
    pretty_print::pw_put_char(printer, static_cast<char>(c.code_point));
  } else {
    char escape[16];
    std::snprintf(escape, sizeof escape, "<U+%04X>", static_cast<unsigned>(c.code_point));
    put_text(printer, escape);
  }
}

void print_byte_escapes(pp_writer* printer, const charset::decoded_char& c) {
  if (c.decoded && printable_ascii(c.code_point)) {
    pretty_print::pw_put_char(printer, static_cast<char>(c.code_point));
  } else {
    put_byte_escapes(printer, c);
  }
}

bool span_holds(const std::vector<line_span>& spans, int line) {
  for (const line_span& span : spans) {
    if (static_cast<uint32_t>(line) >= span.first_line &&
        static_cast<uint32_t>(line) <= span.last_line) {
      return true;
    }
  }
  return false;
}

}  // namespace

line_span::line_span(uint32_t first, uint32_t last) : first_line(first), last_line(last) {
  ICE_CHECK(first <= last, "line_span");
}

column_range::column_range(int start_column, int finish_column)
    : start(start_column), finish(finish_column) {
  // A finish one below the start is allowed and denotes an empty range: 5 to 4 passes, 5 to 3 does
  // not.
  ICE_CHECK(start <= finish || start == finish + 1, "column_range");
}

void make_policy(bool escape, int escape_format, int tab_stop, charset::column_policy* policy,
                 print_function* print) {
  if (!escape) {
    *policy = charset::default_column_policy(tab_stop, 1);
    *print = print_raw;
    return;
  }
  *policy = charset::default_column_policy(tab_stop, 4);
  // Width function and print function are chosen as a pair, because columns are computed with one
  // and text is written with the other.
  switch (escape_format) {
    case 0:
      policy->width = unicode_escape_width;
      *print = print_unicode_escapes;
      return;
    case 1:
      policy->width = byte_escape_width;
      *print = print_byte_escapes;
      return;
    default:
      ICE_FAIL("make_policy");
  }
}

// A line of nothing but blanks gives 0.
int get_line_bytes_without_trailing_whitespace(const char* text, int length) {
  ICE_CHECK(length >= 0, "get_line_bytes_without_trailing_whitespace");
  while (length > 0) {
    const char c = text[length - 1];
    if (c != ' ' && c != '\t' && c != '\r') break;
    --length;
  }
  return length;
}

int num_digits(int n) {
  // A negative number counts as 0, so the result is at least 1; 9 gives 1 and 10 gives 2.
  if (n < 0) n = 0;
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// The colourer.

quote_colourer::quote_colourer(pp_writer* printer, const char* kind_color)
    : printer_(printer),
      kind_start_(colour_text(printer, kind_color)),
      range1_(colour_text(printer, "range1")),
      range2_(colour_text(printer, "range2")),
      fixit_insert_(colour_text(printer, "fixit-insert")),
      fixit_delete_(colour_text(printer, "fixit-delete")),
      stop_(diagnostic_color::color_stop_sequence(printer->show_color)) {}

void quote_colourer::begin_state(int state) {
  // Asking for the current state writes nothing, so a caller may ask again for each column without
  // filling the output with escape sequences.
  if (state == state_) return;
  ICE_CHECK(state >= state_fixit_delete, "begin_state");
  // The old colour is stopped before the new one starts, so colours do not nest; a change to
  // state_normal writes the stop text alone.
  if (state_ != state_normal) put_text(printer_, stop_);
  switch (state) {
    case state_normal:
      break;
    case state_fixit_insert:
      put_text(printer_, fixit_insert_);
      break;
    case state_fixit_delete:
      put_text(printer_, fixit_delete_);
      break;
    case state_caret:
      put_text(printer_, kind_start_);
      break;
    default:
      // Ranges from 1 up alternate between two colours: 1 and 3 take range1_, 2 and 4 take
      // range2_.
      put_text(printer_, state % 2 == 1 ? range1_ : range2_);
      break;
  }
  state_ = state;
}

// Compatible locations.

bool locations_are_compatible(const location_maps* maps, location_t a, location_t b) {
  // Each pass strips ad-hoc wrappers and then compares maps. Different ordinary maps need the same
  // file name, while a macro map matches only itself. Within one macro map both tokens must come
  // from the definition, or neither; the loop then moves both one level out, to their token
  // locations, and tries again.
  for (;;) {
    if (line_map::is_adhoc_location(a)) a = line_map::adhoc_location_locus(maps, a);
    if (line_map::is_adhoc_location(b)) b = line_map::adhoc_location_locus(maps, b);
    // Such small values are compared directly, before any map is looked up.
    if (a < 2 || b < 2) return a == b;
    const line_map::line_map_header* map_a = line_map::map_for_location(maps, a);
    const line_map::line_map_header* map_b = line_map::map_for_location(maps, b);
    if (map_a != map_b) {
      if (line_map::map_is_macro_map(map_a) || line_map::map_is_macro_map(map_b)) return false;
      return static_cast<const line_map::ordinary_map*>(map_a)->file_name ==
             static_cast<const line_map::ordinary_map*>(map_b)->file_name;
    }
    if (!line_map::map_is_macro_map(map_a)) return true;
    if (line_map::macro_token_from_definition(maps, a) !=
        line_map::macro_token_from_definition(maps, b)) {
      return false;
    }
    const auto* macro = static_cast<const line_map::macro_map*>(map_a);
    a = line_map::macro_map_token_location(maps, macro, a);
    b = line_map::macro_map_token_location(maps, macro, b);
  }
}

// The layout.

locus_layout::locus_layout(const quoting_environment& environment, multi_range_location* location,
                           int kind, pp_writer* printer)
    : environment_(environment),
      maps_(location->line_maps()),
      printer_(printer != nullptr ? printer : environment.printer),
      primary_location_(location->range_location_at(0)),
      primary_(location->expanded_range_location(0)),
      colourer_(printer_, environment.kind_color),
      path_kind_(kind == path_kind),
      escape_(location->escape_on_output) {
  ICE_CHECK(environment_.file_cache != nullptr, "get_file_cache");
  // Must come first, since every display column computed below depends on the policy.
  make_policy(escape_, environment_.escape_format, environment_.tab_stop, &policy_, &print_);
  caret_display_column_ = point_display_column(primary_);
  // Range 0 is offered first, with spans_ still empty, so the restriction to spans has to be off
  // here.
  ranges_.reserve(static_cast<size_t>(location->range_count()));
  for (int i = 0; i < location->range_count(); ++i)
    maybe_add_location_range(&location->range_at(i), i, false);
  for (int i = 0; i < location->fixit_count(); ++i) {
    const fixit_item* hint = location->fixit_at(i);
    const expanded_locus start = line_map::expand_location_1(maps_, hint->start, true, 0);
    const expanded_locus next = line_map::expand_location_1(maps_, hint->next_location, true, 0);
    // A hint is kept only if both its ends lie in the primary file.
    if (start.file == primary_.file && next.file == primary_.file) fixits_.push_back(hint);
  }
  // Hints that start at the same location keep the order in which they were added.
  std::stable_sort(fixits_.begin(), fixits_.end(),
                   [](const fixit_item* a, const fixit_item* b) { return a->start < b->start; });
  // The margin width reads the last span and the offset reads the margin width, so these three
  // calls cannot be reordered.
  calculate_line_spans();
  calculate_linenum_width();
  calculate_horizontal_offset();
}

// This can write to the printer, so the printer must outlive the layout.
locus_layout::~locus_layout() { colourer_.set_normal(); }

int locus_layout::point_display_column(const expanded_locus& location) const {
  if (location.column <= 0) {
    return environment_.file_cache->display_column_of_location(policy_, location);
  }
  // Going through the previous byte yields the first display column of a character that fills
  // several. With a tab stop of 8 and a leading tab, byte column 2 maps to 8 + 1 = 9. The finish
  // of a range uses its own byte instead and so gets the last column.
  expanded_locus before = location;
  --before.column;
  return environment_.file_cache->display_column_of_location(policy_, before) + 1;
}

// Stores the entry as a quoted_range, or returns false and leaves the layout unchanged. The spans
// are not recomputed, so a range added after construction can only be relied on to lie within
// quoted lines if RESTRICT_TO_SPANS is set.
bool locus_layout::maybe_add_location_range(const range_entry* entry, int entry_index,
                                            bool restrict_to_spans) {
  ICE_CHECK(entry != nullptr, "maybe_add_location_range");
  const line_map::source_span span = line_map::source_range_of_location(maps_, entry->location);
  expanded_locus start =
      line_map::expand_location_with_aspect(maps_, span.start, line_map::ASPECT_START);
  expanded_locus finish =
      line_map::expand_location_with_aspect(maps_, span.finish, line_map::ASPECT_FINISH);
  const expanded_locus caret =
      line_map::expand_location_with_aspect(maps_, entry->location, line_map::ASPECT_CARET);
  if (start.file != primary_.file || finish.file != primary_.file) return false;
  uint32_t display_kind = entry->display_kind;
  // A further caret must be compatible with the primary location; the first accepted range is
  // exempt.
  if (display_kind == line_map::SHOW_RANGE_WITH_CARET) {
    if (caret.file != primary_.file) return false;
    if (!ranges_.empty() && !locations_are_compatible(maps_, entry->location, primary_location_))
      return false;
  }
  // Without a column there is nothing to underline, so only the lines are shown.
  if (start.column == 0 || finish.column == 0 || caret.column == 0)
    display_kind = line_map::SHOW_LINES_WITHOUT_RANGE;
  quoted_range range{};
  range.caret = {caret.line, caret.column, point_display_column(caret)};
  range.start = {start.line, start.column, point_display_column(start)};
  range.finish = {finish.line, finish.column,
                  environment_.file_cache->display_column_of_location(policy_, finish)};
  if (!(finish.line >= start.line &&
        locations_are_compatible(maps_, span.start, primary_location_) &&
        locations_are_compatible(maps_, span.finish, primary_location_))) {
    // A range that runs backwards or is incompatible with the primary location is refused, unless
    // it is the first: that one shrinks to its caret, so the diagnostic still has a place to point
    // at. Either way a stored range never finishes on a line before its start, which the checks in
    // later methods rely on.
    if (!ranges_.empty()) return false;
    range.start = range.caret;
    range.finish = range.caret;
  }
  if (restrict_to_spans) {
    // Both ends must fall on lines already quoted, and so must the caret if it is to be drawn.
    if (spans_.empty()) return false;
    if (!span_holds(spans_, range.start.line) || !span_holds(spans_, range.finish.line))
      return false;
    if (display_kind == line_map::SHOW_RANGE_WITH_CARET && !span_holds(spans_, range.caret.line))
      return false;
  }
  range.display_kind = display_kind;
  range.entry_index = entry_index;
  range.caption = entry->caption;
  ranges_.push_back(range);
  return true;
}

void locus_layout::calculate_line_spans() {
  // Spans are built only once per layout; a second call fails here.
  ICE_CHECK(spans_.empty(), "calculate_line_spans");
  std::vector<line_span> gathered;
  // The primary line is always included, so there is at least one span even without ranges or
  // hints.
  gathered.emplace_back(static_cast<uint32_t>(primary_.line), static_cast<uint32_t>(primary_.line));
  for (const quoted_range& range : ranges_) {
    ICE_CHECK(range.start.line <= range.finish.line, "calculate_line_spans");
    gathered.emplace_back(static_cast<uint32_t>(range.start.line),
                          static_cast<uint32_t>(range.finish.line));
  }
  for (const fixit_item* hint : fixits_) {
    ICE_CHECK(hint != nullptr, "calculate_line_spans");
    const expanded_locus start = line_map::expand_location_1(maps_, hint->start, true, 0);
    const expanded_locus next = line_map::expand_location_1(maps_, hint->next_location, true, 0);
    int first = start.line;
    // A hint that ends with a newline also brings in the line above it, if there is one.
    if (line_map::fixit_ends_with_newline(hint) && first > 1) --first;
    gathered.emplace_back(static_cast<uint32_t>(first), static_cast<uint32_t>(next.line));
  }
  std::stable_sort(gathered.begin(), gathered.end(), [](const line_span& a, const line_span& b) {
    return a.first_line != b.first_line ? a.first_line < b.first_line : a.last_line < b.last_line;
  });
  const uint32_t merge_gap = settings().number_lines ? 1 : 0;
  spans_.push_back(gathered.front());
  // Since the spans are sorted by first line, each needs comparing only with the last one kept;
  // one that lies wholly inside it changes nothing.
  for (size_t i = 1; i < gathered.size(); ++i) {
    line_span& current = spans_.back();
    if (gathered[i].first_line > current.last_line + 1 + merge_gap) {
      spans_.push_back(gathered[i]);
    } else if (gathered[i].last_line > current.last_line) {
      current.last_line = gathered[i].last_line;
    }
  }
  ICE_CHECK(!spans_.empty(), "calculate_line_spans");
  for (size_t i = 0; i < spans_.size(); ++i) {
    ICE_CHECK(spans_[i].first_line <= spans_[i].last_line, "calculate_line_spans");
    if (i > 0)
      ICE_CHECK(spans_[i - 1].last_line + 1 < spans_[i].first_line, "calculate_line_spans");
  }
}

void locus_layout::calculate_linenum_width() {
  ICE_CHECK(!spans_.empty(), "calculate_linenum_width");
  // The spans ascend, so the last one holds the longest line number.
  linenum_width_ = num_digits(static_cast<int>(spans_.back().last_line));
  if (spans_.size() > 1) linenum_width_ = std::max(linenum_width_, 3);
  // If the last line is 120 and margin_min_width is 6, the width is 5 rather than 3.
  linenum_width_ = std::max(linenum_width_, settings().margin_min_width - 1);
}

// Finds how many columns to drop on the left so that the caret of a long line stays within the
// width limit. The offset stays 0 without a limit, without source text, when the line fits, or
// when the caret lies outside the trimmed line.
void locus_layout::calculate_horizontal_offset() {
  horizontal_offset_ = 0;
  const int limit = settings().width_limit;
  if (limit == 0) return;
  const input::text_span line = environment_.file_cache->source_line_text(
      primary_.file, static_cast<uint64_t>(primary_.line));
  if (!line.has_text()) return;
  const int length =
      get_line_bytes_without_trailing_whitespace(line.data, static_cast<int>(line.length));
  const int extent = charset::byte_to_display_column(
      reinterpret_cast<const unsigned char*>(line.data), length, length, policy_);
  const int caret = caret_display_column_;
  const int left = settings().number_lines ? linenum_width_ + 3 : 1;
  if (caret == 0 || caret > extent || extent + left <= limit) return;
  const int right = std::min(extent - caret, 10);
  // Margin and right-hand context already use up the limit, so scrolling could not help.
  if (left + right >= limit) return;
  // With limit 80, no line numbers, extent 200 and caret 150, left is 1 and right is 10. The caret
  // may stand at column 69 at most, so the offset is 150 - 69 = 81.
  if (caret > limit - right - left) {
    const int offset = caret - (limit - right - left);
    // Scrolling is given up if it would leave fewer than two columns of the line.
    horizontal_offset_ = extent - offset < 2 ? 0 : offset;
  }
}

point_status locus_layout::point_status_at(int line, int column, int first_non_blank,
                                           int last_non_blank, column_unit unit) const {
  point_status status;
  // The first range that holds the point wins, so earlier ranges hide later ones where they
  // overlap. The index returned is the place in ranges_, not entry_index, and stays -1 if no range
  // matches.
  for (size_t i = 0; i < ranges_.size(); ++i) {
    const quoted_range& range = ranges_[i];
    if (range.display_kind == line_map::SHOW_LINES_WITHOUT_RANGE) continue;
    ICE_CHECK(range.start.line <= range.finish.line, "contains_point");
    if (line < range.start.line || line > range.finish.line) continue;
    const int start = unit == unit_byte ? range.start.byte_column : range.start.display_column;
    const int finish = unit == unit_byte ? range.finish.byte_column : range.finish.display_column;
    // Columns limit a range only on its first and last lines; on lines between them every column
    // belongs to it.
    if (line == range.start.line && column < start) continue;
    if (line == range.finish.line && column > finish) continue;
    const int caret = unit == unit_byte ? range.caret.byte_column : range.caret.display_column;
    status.range_index = static_cast<int>(i);
    status.caret = range.display_kind == line_map::SHOW_RANGE_WITH_CARET &&
                   line == range.caret.line && column == caret;
    // Indentation and trailing blanks inside a range stay uncoloured, but a caret is coloured
    // wherever it stands.
    status.coloured = status.caret || (first_non_blank <= column && column <= last_non_blank);
    return status;
  }
  return status;
}

bool locus_layout::annotation_line_wanted(int line) const {
  for (const quoted_range& range : ranges_) {
    // Ranges are tried in order, and a lines-only range ends the search.
    if (range.display_kind == line_map::SHOW_LINES_WITHOUT_RANGE) return false;
    ICE_CHECK(range.start.line <= range.finish.line, "intersects_line_p");
    if (range.start.line <= line && line <= range.finish.line) return true;
  }
  return false;
}

// Returns the first column past the annotation. With the caret at 5 and a range that finishes on
// this line at 12, the bound is 13; a range that continues below the line reaches to the last
// non-blank column instead.
int locus_layout::annotation_x_bound(int line, int last_non_blank) const {
  int bound = caret_display_column_ + 1;
  for (const quoted_range& range : ranges_) {
    if (range.start.line > line) continue;
    if (range.finish.line == line) {
      bound = std::max(bound, range.finish.display_column + 1);
    } else if (line < range.finish.line && last_non_blank >= bound) {
      bound = last_non_blank + 1;
    }
  }
  return bound;
}

void add_range_if_quotable(const quoting_environment& environment, multi_range_location* multi,
                           location_t location, bool restrict_to_spans,
                           const range_caption* caption) {
  bool accepted;
  {
    // A throwaway layout of the current ranges makes the decision. Its scope closes before MULTI
    // is changed, so it never sees the new range, and a refusal leaves MULTI as it was.
    locus_layout layout(environment, multi, 4, nullptr);
    const range_entry entry{location, line_map::SHOW_RANGE_WITHOUT_CARET, nullptr};
    accepted = layout.maybe_add_location_range(&entry, 0, restrict_to_spans);
  }
  if (accepted) multi->add_location_range(location, line_map::SHOW_RANGE_WITHOUT_CARET, caption);
}

}  // namespace source_layout
