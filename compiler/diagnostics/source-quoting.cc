/*
 * Turns a computed layout into text on a printer. quote_source_lines builds the locus_layout,
 * prints the ruler if wanted, and gives the layout to line_printer, which walks the spans and
 * writes, from top to bottom, inserted lines, the source line, its annotation, captions and
 * corrections. What stands under a source line is placed by display column, counted from 1 over
 * the unscrolled line, while the source itself is coloured by byte column. The steps that colour
 * share the layout's colourer and return it to normal before they end a row. maybe_quote_source
 * filters out repeats first, and the engine functions build its environment.
 */
#include "compiler/diagnostics/source-quoting.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/diagnostics/diagnostic.h"

namespace source_quoting {

using line_map::expanded_locus;
using line_map::fixit_item;
using line_map::location_t;
using pretty_print::pp_writer;
using source_layout::column_range;
using source_layout::line_span;
using source_layout::point_status;
using source_layout::quoted_range;

namespace {

void put_char(pp_writer* printer, char c) { pretty_print::pw_put_char(printer, c); }

void put_text(pp_writer* printer, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) put_char(printer, text[i]);
}

void put_text(pp_writer* printer, const char* text) { put_text(printer, text, std::strlen(text)); }

// A count of zero or less prints nothing, so callers can pass a difference of columns without
// testing it first.
void put_spaces(pp_writer* printer, int n) {
  for (int i = 0; i < n; ++i) put_char(printer, ' ');
}

void new_line(pp_writer* printer) { pretty_print::pw_end_line(printer); }

// Measures the whole text in display columns under the layout's policy, so captions and fix-its
// are laid out with the same character widths as the source above them. The result differs from
// LENGTH as soon as the text has multibyte characters.
int text_width(const locus_layout& layout, const char* text, size_t length) {
  return charset::byte_to_display_column(reinterpret_cast<const unsigned char*>(text),
                                         static_cast<ptrdiff_t>(length), static_cast<int>(length),
                                         layout.policy());
}

expanded_locus expand(const locus_layout& layout, location_t location) {
  return line_map::expand_location_1(layout.maps(), location, true, line_map::ASPECT_CARET);
}

// What a printed source line leaves for the lines under it.
struct line_bounds {
  // A line of nothing but blanks keeps these start values, an interval whose first column lies
  // past its last. Otherwise both are 1-based display columns and the last one is inclusive.
  int first_non_blank = INT_MAX;
  int last_non_blank = 0;
};

// One caption shown under a line.
struct caption_record {
  // Index into the layout's ranges: it picks the colour and orders captions that share a column.
  int range_index;
  int column;
  char* text;
  // True if the text has to go to std::free once the last caption row is printed.
  bool owned;
  int width;
  // The row of the text: row 0 holds bars alone, so captions start at 1 and higher numbers stand
  // further down.
  int caption_line;
  // False when another caption at the same column draws the bar for both.
  bool vertical_bar;
};

// One group of fix-it hints printed under a line.
struct correction {
  // 1-based and inclusive at both ends. An insertion before byte 10 is held as 10 to 9, which is
  // how insertion() recognises it.
  column_range affected_bytes;
  column_range affected_columns;
  // Reaches to the end of the new text or of the replaced source, whichever is further right. The
  // next hint is tested against it for a collision.
  column_range printed_columns;
  std::string text;
  // Display width of the text, measured again whenever another hint is merged into it.
  int width;
  bool insertion() const { return affected_bytes.start == affected_bytes.finish + 1; }
};

// Prints one layout. It holds references to the layout and its settings rather than copies, so the
// layout must outlive it.
class line_printer {
 public:
  explicit line_printer(locus_layout& layout)
      : layout_(layout), printer_(layout.printer()), settings_(layout.settings()) {}

  void print_spans();

 private:
  void start_span(size_t index);
  void print_line(int line, const input::text_span& text);
  void print_leading_fixits(int line);
  line_bounds print_source_line(int line, const input::text_span& text);
  void print_annotation_line(int line, const line_bounds& bounds);
  void print_any_labels(int line);
  void print_fixit_corrections(int line);
  void move_to_column(int* column, int destination);
  bool annotation_showed_range(int line, const column_range& columns) const;

  locus_layout& layout_;
  pp_writer* printer_;
  const source_layout::quoting_settings& settings_;
};

// Separates spans in one of two ways. With line numbers a row of dots, one more than the number
// column is wide, stands for the gap: width 3 gives four dots. Without them start_span announces
// each later span, and also the first one if it ends above the primary line, because it then does
// not show the place the diagnostic is about.
void line_printer::print_spans() {
  const std::vector<line_span>& spans = layout_.spans();
  for (size_t i = 0; i < spans.size(); ++i) {
    if (settings_.number_lines) {
      if (i > 0) {
        pretty_print::pw_emit_prefix_text(printer_);
        for (int k = 0; k < layout_.linenum_width() + 1; ++k) put_char(printer_, '.');
        new_line(printer_);
      }
    } else if (i > 0 || static_cast<int>(spans[i].last_line) < layout_.primary().line) {
      start_span(i);
    }
    for (uint32_t line = spans[i].first_line; line <= spans[i].last_line; ++line) {
      const input::text_span text = layout_.file_cache()->source_line_text(
          layout_.primary().file, static_cast<uint64_t>(line));
      // Without text there are no columns to align to, so the annotation, captions and fix-its of
      // the line are skipped with it.
      if (!text.has_text()) continue;
      print_line(static_cast<int>(line), text);
    }
  }
}

// Finds a location inside the span to announce. The primary is preferred, then the first range
// that starts in the span, then the first fix-it that does; the order of the tests is the order of
// preference.
void line_printer::start_span(size_t index) {
  const line_span& span = layout_.spans()[index];
  const auto holds = [&span](int line) {
    return line >= static_cast<int>(span.first_line) && line <= static_cast<int>(span.last_line);
  };
  const expanded_locus& primary = layout_.primary();
  expanded_locus location{};
  bool found = false;
  if (holds(primary.line)) {
    location = primary;
    found = true;
  }
  for (size_t i = 0; !found && i < layout_.ranges().size(); ++i) {
    const quoted_range& range = layout_.ranges()[i];
    if (!holds(range.start.line)) continue;
    // The layout's range supplies line and byte column, and the primary supplies the remaining
    // fields, among them the file name.
    location = {primary.file, range.start.line, range.start.byte_column, primary.data,
                primary.in_system_header};
    found = true;
  }
  for (size_t i = 0; !found && i < layout_.fixits().size(); ++i) {
    const expanded_locus start = expand(layout_, layout_.fixits()[i]->start);
    if (!holds(start.line)) continue;
    location = start;
    found = true;
  }
  // A span exists because of the primary, a range or a fix-it, so finding none of them in it is an
  // internal error.
  ICE_CHECK(found, "get_expanded_location");
  const quoting_environment& environment = layout_.environment();
  if (environment.start_span != nullptr)
    environment.start_span(environment.start_span_context, location);
}

// The order is the order on the page. Whole inserted lines go above the source, and
// print_source_line has to run before the annotation because it returns the bounds that the
// annotation is limited by.
void line_printer::print_line(int line, const input::text_span& text) {
  print_leading_fixits(line);
  const line_bounds bounds = print_source_line(line, text);
  if (layout_.annotation_line_wanted(line)) print_annotation_line(line, bounds);
  if (settings_.show_captions) print_any_labels(line);
  print_fixit_corrections(line);
}

// Handles the hints whose text ends in a newline; print_fixit_corrections skips exactly these, so
// a hint is never shown both ways.
void line_printer::print_leading_fixits(int line) {
  for (const fixit_item* hint : layout_.fixits()) {
    if (!line_map::fixit_ends_with_newline(hint)) continue;
    if (!line_map::fixit_affects_line(hint, layout_.maps(), layout_.primary().file, line)) continue;
    // A whole new line can be inserted but cannot replace anything, so such a hint must have an
    // empty extent.
    ICE_CHECK(hint->start == hint->next_location, "print_leading_fixits");
    layout_.colourer().set_normal();
    print_margin(layout_, '+');
    // This plus takes the cell that is blank in front of a source line, which keeps the inserted
    // text in line with the source.
    put_char(printer_, '+');
    layout_.colourer().begin_state(source_layout::state_fixit_insert);
    // The last character is the hint's newline; it is left out because new_line ends the row.
    put_text(printer_, hint->text, hint->length - 1);
    layout_.colourer().set_normal();
    new_line(printer_);
  }
}

// Prints one source line from the horizontal offset on and records where its visible text starts
// and ends. Tabs come out as spaces, so the columns computed for the rows below hold on any
// terminal.
line_bounds line_printer::print_source_line(int line, const input::text_span& text) {
  layout_.colourer().set_normal();
  pretty_print::pw_emit_prefix_text(printer_);
  if (settings_.number_lines) {
    put_spaces(printer_, layout_.linenum_width() - source_layout::num_digits(line));
    char number[32];
    std::snprintf(number, sizeof number, "%i | ", line);
    put_text(printer_, number);
  } else {
    put_char(printer_, ' ');
  }
  // Trailing whitespace is dropped here, so the walker never reaches it and it cannot count
  // towards the bounds.
  const int length = source_layout::get_line_bytes_without_trailing_whitespace(
      text.data, static_cast<int>(text.length));
  charset::cpp_display_width_computation walker(reinterpret_cast<const unsigned char*>(text.data),
                                                length, layout_.policy());
  const int offset = layout_.horizontal_offset();
  // A wide character cut by the left edge is skipped whole, and blanks replace the part that
  // should have stayed. With an offset of 41 and characters two columns wide, 21 characters or 42
  // columns are skipped and one blank is printed.
  put_spaces(printer_, walker.skip_display_columns(offset) - offset);
  line_bounds bounds;
  while (!walker.done()) {
    if (settings_.colour_source) {
      // The walker has not yet consumed the character, so the bytes processed so far plus one give
      // its 1-based byte column.
      const int byte_column = static_cast<int>(walker.bytes_processed()) + 1;
      const point_status status =
          layout_.point_status_at(line, byte_column, 0, INT_MAX, source_layout::unit_byte);
      if (status.coloured) {
        layout_.colourer().set_range(status.range_index, layout_.is_path_kind());
      } else {
        layout_.colourer().set_normal();
      }
    }
    const int before = walker.display_cols_processed();
    charset::decoded_char c{};
    const int width = walker.advance_one_codepoint(&c);
    // A tab prints as many spaces as the policy gives it columns, and it leaves the bounds alone,
    // as a space does.
    if (*c.start == '\t') {
      put_spaces(printer_, width);
      continue;
    }
    layout_.printer_function()(printer_, c);
    if (*c.start != ' ') {
      // BEFORE counts the columns to the left of the character, hence the plus one; the count
      // after it is already the column of its last cell.
      if (bounds.first_non_blank == INT_MAX) bounds.first_non_blank = before + 1;
      bounds.last_non_blank = walker.display_cols_processed();
    }
  }
  layout_.colourer().set_normal();
  new_line(printer_);
  return bounds;
}

// Draws carets and underlines under the columns from the left edge up to, but not including, the
// bound. A column where no range is coloured still gets a blank, so that later marks stay in
// place.
void line_printer::print_annotation_line(int line, const line_bounds& bounds) {
  const int bound = layout_.annotation_x_bound(line, bounds.last_non_blank);
  pretty_print::pw_emit_prefix_text(printer_);
  if (settings_.number_lines) {
    put_spaces(printer_, layout_.linenum_width());
    put_text(printer_, " |");
  }
  put_char(printer_, ' ');
  for (int column = layout_.horizontal_offset() + 1; column < bound; ++column) {
    const point_status status = layout_.point_status_at(
        line, column, bounds.first_non_blank, bounds.last_non_blank, source_layout::unit_display);
    if (!status.coloured) {
      layout_.colourer().set_normal();
      put_char(printer_, ' ');
      continue;
    }
    layout_.colourer().set_range(status.range_index, layout_.is_path_kind());
    if (status.caret) {
      // Three caret glyphs can be configured, for the first three ranges; carets of later ranges
      // are plain.
      put_char(printer_, status.range_index < 3 ? settings_.caret_glyphs[status.range_index] : '^');
    } else {
      put_char(printer_, '~');
    }
  }
  layout_.colourer().set_normal();
  new_line(printer_);
}

// Captions hang from the carets of their ranges. They are collected, sorted from left to right,
// given rows from right to left, and then printed row by row. Captions whose caret is on another
// line or scrolled off to the left are left out.
void line_printer::print_any_labels(int line) {
  std::vector<caption_record> records;
  const std::vector<quoted_range>& ranges = layout_.ranges();
  for (size_t i = 0; i < ranges.size(); ++i) {
    const quoted_range& range = ranges[i];
    if (range.caption == nullptr || range.caret.line != line ||
        range.caret.display_column <= layout_.horizontal_offset()) {
      continue;
    }
    const line_map::caption_text text = range.caption->text_for_range(range.entry_index);
    if (text.text == nullptr) continue;
    records.push_back({static_cast<int>(i), range.caret.display_column, text.text,
                       text.receiver_frees, text_width(layout_, text.text, std::strlen(text.text)),
                       0, true});
  }
  if (records.empty()) return;
  // At equal columns the higher range index goes first. The walk below runs backwards, so the
  // lower index is met first and gets the upper row and the bar.
  std::stable_sort(records.begin(), records.end(),
                   [](const caption_record& a, const caption_record& b) {
                     if (a.column != b.column) return a.column < b.column;
                     return a.range_index > b.range_index;
                   });
  int next_column = INT_MAX;
  int caption_line = 1;
  for (size_t i = records.size(); i-- > 0;) {
    caption_record& record = records[i];
    // A caption stays in the current row only if at least one blank is left before its right
    // neighbour. "aaa" at column 5 ends before column 8, which is not below a neighbour at 7, so
    // it moves down a row; "a" at column 1 beside "z" at 13 stays.
    if (record.column + record.width >= next_column) {
      ++caption_line;
      if (record.column == next_column) record.vertical_bar = false;
    }
    record.caption_line = caption_line;
    next_column = record.column;
  }
  // Rows never decrease towards the left, so the leftmost caption has the lowest row on the page.
  const int last_line = records.front().caption_line;
  for (int printed = 0; printed <= last_line; ++printed) {
    print_margin(layout_, ' ');
    put_char(printer_, ' ');
    int column = layout_.horizontal_offset() + 1;
    for (const caption_record& record : records) {
      // Captions further right have the same row or an earlier one, so once one is finished, the
      // rest of the list is too.
      if (printed > record.caption_line) break;
      if (printed != record.caption_line && !record.vertical_bar) continue;
      // Holds because the row assignment keeps captions apart and lets one bar stand for a shared
      // column.
      ICE_CHECK(column <= record.column, "print_any_labels");
      put_spaces(printer_, record.column - column);
      column = record.column;
      if (printed == record.caption_line) {
        if (!layout_.is_path_kind())
          layout_.colourer().set_range(record.range_index, layout_.is_path_kind());
        put_text(printer_, record.text);
        layout_.colourer().set_normal();
        column += record.width;
      } else {
        layout_.colourer().set_range(record.range_index, layout_.is_path_kind());
        put_char(printer_, '|');
        layout_.colourer().set_normal();
        ++column;
      }
    }
    layout_.colourer().set_normal();
    new_line(printer_);
  }
  // Texts are freed only now because bars and captions of several rows walk over the same records.
  for (caption_record& record : records) {
    if (record.owned) std::free(record.text);
  }
}

// True only for a range on this one line with exactly the given display columns. A range that
// merely covers or overlaps them does not count.
bool line_printer::annotation_showed_range(int line, const column_range& columns) const {
  for (const quoted_range& range : layout_.ranges()) {
    if (range.start.line == line && range.finish.line == line &&
        range.start.display_column == columns.start &&
        range.finish.display_column == columns.finish) {
      return true;
    }
  }
  return false;
}

// Brings the output to DESTINATION, starting a fresh margin row if that column has been passed.
// *COLUMN is the next cell to be written, and the horizontal offset itself stands for the blank
// cell after the margin: from offset 0 to column 5 five spaces are printed.
void line_printer::move_to_column(int* column, int destination) {
  if (*column > destination) {
    layout_.colourer().set_normal();
    new_line(printer_);
    print_margin(layout_, ' ');
    *column = layout_.horizontal_offset();
  }
  put_spaces(printer_, destination - *column);
  if (destination > *column) *column = destination;
}

// Shows the hints that change part of a line. The first loop turns them into corrections, merging
// those whose printed text would collide; the second prints them from left to right, opening a new
// row whenever the column it needs is already taken.
void line_printer::print_fixit_corrections(int line) {
  std::vector<correction> corrections;
  input::source_file_cache* cache = layout_.file_cache();
  for (const fixit_item* hint : layout_.fixits()) {
    if (line_map::fixit_ends_with_newline(hint)) continue;
    if (!line_map::fixit_affects_line(hint, layout_.maps(), layout_.primary().file, line)) continue;
    const expanded_locus start = expand(layout_, hint->start);
    expanded_locus next = expand(layout_, hint->next_location);
    // The next location is exclusive, so one is taken off. For an insertion this leaves the finish
    // one below the start.
    const column_range bytes(start.column, next.column - 1);
    const int display_start = cache->display_column_of_location(layout_.policy(), start);
    int display_finish = display_start - 1;
    if (hint->start != hint->next_location) {
      // The display column is wanted for the last byte replaced, not for the byte after it.
      // Insertions skip this and keep their empty column range.
      --next.column;
      display_finish = cache->display_column_of_location(layout_.policy(), next);
    }
    const column_range columns(display_start, display_finish);
    const int width = text_width(layout_, hint->text, hint->length);
    int printed_finish = display_start + width - 1;
    if (hint->start != hint->next_location)
      printed_finish = std::max(printed_finish, display_finish);
    const column_range printed(display_start, printed_finish);
    if (!corrections.empty()) {
      correction& previous = corrections.back();
      // Hints have to arrive ordered by their start, as each one is compared with the last
      // correction alone.
      ICE_CHECK(bytes.start >= previous.affected_bytes.start, "add_hint");
      ICE_CHECK(printed.start >= previous.printed_columns.start, "add_hint");
      const input::text_span text =
          cache->source_line_text(layout_.primary().file, static_cast<uint64_t>(line));
      // Merges if the previous output reaches the new start, the replaced bytes do not overlap and
      // the gap between them lies within the line. Replacing byte 5 by "abcde" prints columns 5 to
      // 9 and so runs into a change at 9. The three bytes between, " = ", are copied from the
      // source, which gives "abcde = b".
      if (previous.printed_columns.finish >= printed.start &&
          bytes.start > previous.affected_bytes.finish && text.has_text() &&
          static_cast<uint64_t>(bytes.start - 1) < text.length) {
        const int gap = bytes.start - 1 - previous.affected_bytes.finish;
        ICE_CHECK(gap >= 0, "add_hint");
        previous.text.append(text.data + previous.affected_bytes.finish, static_cast<size_t>(gap));
        previous.text.append(hint->text, hint->length);
        previous.affected_bytes.finish = bytes.finish;
        previous.affected_columns.finish = columns.finish;
        const int old_width = previous.width;
        previous.width = text_width(layout_, previous.text.data(), previous.text.size());
        // The printed end moves by the growth in width. In the example above the width goes from 5
        // to 9 and the end from 9 to 13.
        previous.printed_columns.finish += previous.width - old_width;
        continue;
      }
    }
    corrections.push_back({bytes, columns, printed, std::string(hint->text, hint->length), width});
  }
  if (corrections.empty()) return;
  print_margin(layout_, ' ');
  int column = layout_.horizontal_offset();
  for (const correction& c : corrections) {
    if (c.insertion()) {
      move_to_column(&column, c.printed_columns.start);
    } else if (annotation_showed_range(line, c.affected_columns) && !c.text.empty()) {
      move_to_column(&column, c.affected_columns.start);
    } else {
      move_to_column(&column, c.affected_columns.start);
      layout_.colourer().begin_state(source_layout::state_fixit_delete);
      for (; column <= c.affected_columns.finish; ++column) put_char(printer_, '-');
      layout_.colourer().set_normal();
      if (c.text.empty()) continue;
      // The dashes have moved the column past the start, so this opens a new row and the text
      // stands under what it replaces.
      move_to_column(&column, c.affected_columns.start);
    }
    layout_.colourer().begin_state(source_layout::state_fixit_insert);
    put_text(printer_, c.text.data(), c.text.size());
    layout_.colourer().set_normal();
    column += c.width;
  }
  layout_.colourer().set_normal();
  new_line(printer_);
}

}  // namespace

// Ends after the prefix when lines are not numbered, so the blank cell before the text is left to
// the callers. With numbers, a width of 5 gives two blanks and three fill characters, and a width
// below 3 is all fill.
void print_margin(const locus_layout& layout, char fill) {
  pp_writer* printer = layout.printer();
  pretty_print::pw_emit_prefix_text(printer);
  if (!layout.settings().number_lines) return;
  const int width = layout.linenum_width();
  int i = 0;
  for (; i < width - 3; ++i) put_char(printer, ' ');
  for (; i < width; ++i) put_char(printer, fill);
  put_text(printer, " |");
}

// Numbers the columns above the source, read downwards. It starts after the horizontal offset, so
// the digits are those of the unscrolled line. Column 120 reads 1, 2, 0; the hundreds row is left
// out while the last column is below 100.
void print_ruler(locus_layout& layout) {
  pp_writer* printer = layout.printer();
  const int offset = layout.horizontal_offset();
  const int end = layout.settings().width_limit + offset;
  const auto row = [&](int divisor, bool only_tens) {
    print_margin(layout, ' ');
    put_char(printer, ' ');
    for (int k = offset + 1; k <= end; ++k) {
      if (only_tens && k % 10 != 0) {
        put_char(printer, ' ');
      } else {
        put_char(printer, static_cast<char>('0' + (k / divisor) % 10));
      }
    }
    new_line(printer);
  };
  if (end > 99) row(100, true);
  row(10, true);
  row(1, false);
}

void quote_source_lines(const quoting_environment& environment,
                        line_map::multi_range_location* location, int kind, pp_writer* printer) {
  pp_writer* target = printer != nullptr ? printer : environment.printer;
  // Quoted lines are never wrapped.
  const int saved_max_line_length = target->max_line_length;
  pretty_print::pw_set_max_line_length(target, 0);
  {
    // The block ends the life of the layout and its line_printer before the line length is
    // restored.
    locus_layout layout(environment, location, kind, target);
    if (layout.settings().draw_ruler) print_ruler(layout);
    line_printer(layout).print_spans();
  }
  pretty_print::pw_set_max_line_length(target, saved_max_line_length);
}

// Needs a location with at least one range. *LAST_QUOTED changes only when the source is really
// quoted, so a call made while quoting is off does not suppress a later one.
void maybe_quote_source(const quoting_environment& environment, location_t* last_quoted,
                        line_map::multi_range_location* location, int kind, pp_writer* printer) {
  const location_t primary = location->range_location_at(0);
  if (!environment.settings->quoting_enabled || primary <= 1) return;
  if (primary == *last_quoted && location->fixit_count() == 0 && location->range_count() == 1 &&
      location->range_at(0).caption == nullptr) {
    return;
  }
  *last_quoted = primary;
  quote_source_lines(environment, location, kind, printer);
}

namespace {

// Gives the engine's callback the context-pointer form a quoting_environment expects. The callback
// is tested here because the environment's own pointer is set for every engine, so line_printer
// cannot tell that the engine has none.
void engine_start_span(void* engine, expanded_locus location) {
  auto* e = static_cast<diagnostic::diagnostic_engine*>(engine);
  if (e->start_span_callback != nullptr) e->start_span_callback(e, location);
}

}  // namespace

// The result points to *SETTINGS and to the engine, so both must outlive it. Options are copied
// anew on each call, so a changed option takes effect with the next diagnostic. KIND is used for
// nothing but the name of the colour.
quoting_environment environment_of_engine(diagnostic::diagnostic_engine* engine, int kind,
                                          source_layout::quoting_settings* settings) {
  const diagnostic::source_quoting_options& options = engine->source_quoting;
  settings->quoting_enabled = options.enabled;
  settings->width_limit = options.max_width;
  // The size is that of the destination, so the engine's array must have at least as many glyphs.
  std::memcpy(settings->caret_glyphs, options.caret_chars, sizeof settings->caret_glyphs);
  settings->colour_source = options.colorize_source;
  settings->show_captions = options.show_labels;
  settings->number_lines = options.show_line_numbers;
  settings->margin_min_width = options.min_margin_width;
  settings->draw_ruler = options.show_ruler;
  quoting_environment environment;
  environment.settings = settings;
  environment.tab_stop = engine->tab_stop;
  environment.escape_format = engine->escape_format;
  environment.printer = engine->printer;
  environment.file_cache = engine->file_cache;
  environment.kind_color = diagnostic::kind_color_name(kind);
  environment.start_span = engine_start_span;
  environment.start_span_context = engine;
  return environment;
}

void quote_source_for_engine(diagnostic::diagnostic_engine* engine,
                             line_map::multi_range_location* location, int kind) {
  // Lives on the stack because the environment is used only during this call.
  source_layout::quoting_settings settings;
  const quoting_environment environment = environment_of_engine(engine, kind, &settings);
  maybe_quote_source(environment, &engine->last_quoted_location, location, kind, engine->printer);
}

void add_range_if_quotable(diagnostic::diagnostic_engine* engine,
                           line_map::multi_range_location* location, location_t range,
                           bool restrict_to_spans, const line_map::range_caption* caption) {
  source_layout::quoting_settings settings;
  const quoting_environment environment =
      environment_of_engine(engine, diagnostic::kind_error, &settings);
  source_layout::add_range_if_quotable(environment, location, range, restrict_to_spans, caption);
}

}  // namespace source_quoting
