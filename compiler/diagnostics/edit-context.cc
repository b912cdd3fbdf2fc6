/*
 * Applies fix-it hints to in-memory copies of source lines and renders the result as a whole file
 * or as a unified diff. A workspace finds an edited file by name, and that file finds its edited
 * lines by number; a line is copied from the file cache when a hint first touches it. Hints give
 * columns of the original text, so each line records its shifts and translates later columns
 * through them. Unedited and deleted lines are read from the cache again at output time. One hint
 * that cannot be applied invalidates the workspace, which then yields no text or diff.
 */
#include "compiler/diagnostics/edit-context.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/diagnostic.h"
#include "core/util.h"

namespace edit_context {

using pretty_print::pw_append_raw;
using pretty_print::pw_put_char;
using pretty_print::pw_put_text;

namespace {

// Files are keyed by the text of their names, so two pointers to equal names reach the same entry.
int compare_names(const char* a, const char* b) { return std::strcmp(a, b); }
// Stored line numbers are at least 1, so the difference of two of them cannot overflow.
int compare_lines(int a, int b) { return a - b; }

void put_color(pp_writer* printer, const char* name) {
  pw_put_text(printer,
              diagnostic_color::color_start_sequence(printer->show_color, name, std::strlen(name)));
}

void put_color_stop(pp_writer* printer) {
  pw_put_text(printer, diagnostic_color::color_stop_sequence(printer->show_color));
}

void put_bytes(pp_writer* printer, const char* text, size_t length) {
  pw_append_raw(printer, text, text + length);
}

// A new copy of the printer's text; the printer is left empty.
char* take_text(pp_writer* printer) {
  // The copy comes first because clearing the printer discards the text it is read from. The
  // caller owns the copy.
  char* text = Util::checked_strdup(pretty_print::pw_finished_text(printer));
  pretty_print::pw_clear_output(printer);
  return text;
}

}  // namespace

// Edited lines.

edited_source_line::edited_source_line(int line_number, const char* text, int length)
    : line_number_(line_number), length_(length), allocated_(2 * length + 2) {
  // Twice the length plus two leaves room for small edits and the terminator: a line of 10 bytes
  // gets 22, an empty one 2.
  text_ = static_cast<char*>(Util::checked_malloc(static_cast<size_t>(allocated_)));
  std::memcpy(text_, text, static_cast<size_t>(length));
  text_[length] = '\0';
}

edited_source_line::~edited_source_line() {
  std::free(text_);
  for (inserted_line& line : inserted_) std::free(line.text);
}

// Replaces the original columns from START up to but not including NEXT, counted from 1; equal
// columns make an insertion. Text of more than one byte that ends in a newline becomes a whole
// line before this one instead, and its columns are not examined. A range that is reversed or runs
// past the line's end answers false and changes nothing.
bool edited_source_line::apply_fixit(int start, int next, const char* text, int length) {
  if (length > 1 && text[length - 1] == '\n') {
    char* copy = static_cast<char*>(Util::checked_malloc(static_cast<size_t>(length)));
    std::memcpy(copy, text, static_cast<size_t>(length - 1));
    // The newline's place takes the terminator, since the writers add the line end themselves:
    // "int x;\n" has 7 bytes and is stored with length 6.
    copy[length - 1] = '\0';
    inserted_.push_back(inserted_line{copy, length - 1});
    return true;
  }
  start = shifted_column(start);
  next = shifted_column(next);
  ICE_CHECK(start - 1 >= 0 && next - 1 >= 0, "apply_fixit");
  // START may be one past the last byte, which appends to the line.
  if (next < start || length_ < std::max(start - 1, next - 1)) return false;
  const int new_length = length_ + length - (next - start);
  // Equality also needs a larger buffer, because the terminator takes one byte beyond the new
  // length.
  if (new_length >= allocated_) {
    allocated_ = 2 * new_length + 2;
    text_ = static_cast<char*>(Util::checked_realloc(text_, static_cast<size_t>(allocated_)));
  }
  const int tail = length_ - (next - 1);
  ICE_CHECK(start - 1 + length + tail <= new_length, "apply_fixit");
  // The tail has to move before the new text is copied in, or a longer replacement would overwrite
  // it. Source and target can overlap, hence memmove. Replacing "foo" in "foo(a)" with "barbaz"
  // moves the 3 bytes "(a)" from offset 3 to offset 6.
  std::memmove(text_ + start - 1 + length, text_ + next - 1, static_cast<size_t>(tail));
  std::memcpy(text_ + start - 1, text, static_cast<size_t>(length));
  length_ = new_length;
  ICE_CHECK(length_ < allocated_, "ensure_terminated");
  text_[length_] = '\0';
  // START is already shifted here, so an entry is valid only after those before it have been
  // applied. A replacement of equal length is recorded too, with a delta of 0.
  shifts_.push_back(column_shift{start, length - (next - start)});
  return true;
}

// Replays the shifts in the order they were made, each on the result of the one before. After
// "foo" at column 1 became "barbaz", original column 5 gives 8. A column equal to a shift's start
// moves as well, so two insertions at one column appear in the order they were applied.
int edited_source_line::shifted_column(int column) const {
  for (const column_shift& shift : shifts_) {
    if (shift.start <= column) column += shift.delta;
  }
  return column;
}

void edited_source_line::write_plus_lines(pp_writer* printer) const {
  for (const inserted_line& line : inserted_) {
    pw_put_char(printer, '+');
    put_bytes(printer, line.text, static_cast<size_t>(line.length));
    pretty_print::pw_end_line(printer);
  }
  // A line without shifts is unchanged itself and serves as context after the lines inserted
  // before it.
  pw_put_char(printer, has_shifts() ? '+' : ' ');
  put_bytes(printer, text_, static_cast<size_t>(length_));
  pretty_print::pw_end_line(printer);
}

// Edited files.

edited_source::edited_source(edit_workspace* workspace, const char* file_name)
    : workspace_(workspace), file_name_(file_name), lines_(compare_lines) {}

// Returns the copy that earlier hints have edited, or makes one from the cached file. Null means
// that the file has no such line, and the hint then fails.
edited_source_line* edited_source::line_for_editing(int line_number) {
  if (edited_source_line* line = lines_.lookup(line_number)) return line;
  if (line_number < 1) return nullptr;
  const input::text_span text =
      workspace_->file_cache()->source_line_text(file_name_, static_cast<uint64_t>(line_number));
  if (!text.has_text()) return nullptr;
  auto* line = new edited_source_line(line_number, text.data, static_cast<int>(text.length));
  lines_.insert(line_number, line);
  return line;
}

edited_source_line* edited_source::edited_line_at(int line_number) {
  return lines_.lookup(line_number);
}

int edited_source::get_num_lines(bool* missing_newline) {
  ICE_CHECK(missing_newline != nullptr, "get_num_lines");
  input::source_file_cache* cache = workspace_->file_cache();
  // Counting reads the file line by line up to the first missing one, so the result is kept; a
  // negative count means it has not been done yet.
  if (line_count_ < 0) {
    int count = 0;
    while (cache->source_line_text(file_name_, static_cast<uint64_t>(count) + 1).has_text())
      ++count;
    line_count_ = count;
  }
  *missing_newline = cache->missing_trailing_newline_p(file_name_);
  return line_count_;
}

// Writes the original text even for an edited line, which is what the '-' lines of a diff need.
// The caller adds the line end.
bool edited_source::write_file_line(pp_writer* printer, int number) {
  const input::text_span text =
      workspace_->file_cache()->source_line_text(file_name_, static_cast<uint64_t>(number));
  if (!text.has_text()) return false;
  put_bytes(printer, text.data, text.length);
  return true;
}

// On failure the printer keeps what was written so far, so the caller must discard it.
bool edited_source::write_edited_text(pp_writer* printer) {
  bool missing_newline = false;
  const int count = get_num_lines(&missing_newline);
  for (int number = 1; number <= count; ++number) {
    if (const edited_source_line* line = edited_line_at(number)) {
      for (const inserted_line& inserted : line->inserted_lines()) {
        put_bytes(printer, inserted.text, static_cast<size_t>(inserted.length));
        pretty_print::pw_end_line(printer);
      }
      put_bytes(printer, line->text(), static_cast<size_t>(line->length()));
    } else if (!write_file_line(printer, number)) {
      return false;
    }
    // The last line gets a line end only if the original file had one.
    if (number < count || !missing_newline) pretty_print::pw_end_line(printer);
  }
  return true;
}

char* edited_source::edited_source_text() {
  pp_writer printer;
  pretty_print::pw_init(&printer, 0);
  if (!write_edited_text(&printer)) return nullptr;
  return take_text(&printer);
}

void edited_source::write_file_diff(pp_writer* printer, bool show_file_names) {
  if (show_file_names) {
    put_color(printer, "diff-filename");
    pw_put_text(printer, "--- ");
    pw_put_text(printer, file_name_);
    pretty_print::pw_end_line(printer);
    pw_put_text(printer, "+++ ");
    pw_put_text(printer, file_name_);
    pretty_print::pw_end_line(printer);
    put_color_stop(printer);
  }
  if (lines_.empty()) return;
  bool missing_newline = false;
  const int count = get_num_lines(&missing_newline);
  // The edited line numbers in order.
  std::vector<int> edited;
  lines_.for_each([&edited](int number, const edited_source_line*) { edited.push_back(number); });
  // The last old line that the trailing context covers. A line that only has insertions before it
  // is itself the first of the three context lines, so two more suffice.
  auto reach = [this](int number) {
    return number + (edited_line_at(number)->has_shifts() ? 3 : 2);
  };
  int line_delta = 0;
  for (size_t first = 0; first < edited.size();) {
    size_t last = first;
    while (last + 1 < edited.size() && reach(edited[last]) >= edited[last + 1] - 3) ++last;
    const int old_start = std::max(1, edited[first] - 3);
    const int old_end = std::min(count, reach(edited[last]));
    line_delta += write_diff_hunk(printer, old_start, old_end, old_start + line_delta);
    first = last + 1;
  }
}

int edited_source::write_diff_hunk(pp_writer* printer, int old_start, int old_end, int new_start) {
  const int old_count = old_end - old_start + 1;
  const int new_count = new_line_count(old_start, old_end);
  put_color(printer, "diff-hunk");
  char header[96];
  std::snprintf(header, sizeof header, "%s -%i,%i +%i,%i %s", "@@", old_start, old_count, new_start,
                new_count, "@@\n");
  pw_put_text(printer, header);
  put_color_stop(printer);
  for (int number = old_start; number <= old_end;) {
    if (edited_line_at(number) != nullptr) {
      int last = number;
      while (last + 1 <= old_end && edited_line_at(last + 1) != nullptr) ++last;
      print_run_of_changed_lines(printer, number, last);
      number = last + 1;
    } else {
      pw_put_char(printer, ' ');
      write_file_line(printer, number);
      pretty_print::pw_end_line(printer);
      ++number;
    }
  }
  return new_count - old_count;
}

void edited_source::print_run_of_changed_lines(pp_writer* printer, int first, int last) {
  // The loops below use each line's record without a null check, so the whole range must be
  // edited.
  for (int number = first; number <= last; ++number) {
    ICE_CHECK(edited_line_at(number) != nullptr, "print_run_of_changed_lines");
  }
  // A line that only has lines inserted before it stays as a context line,
  // so the '-' and '+' lines of the run before it come first: the old
  // lines then keep their order.
  for (int start = first; start <= last;) {
    // A part ends at the first line without shifts. With 5 and 7 changed and a line inserted
    // before 6, the parts are 5 to 6 and then 7.
    int end = start;
    while (end < last && edited_line_at(end)->has_shifts()) ++end;
    put_color(printer, "diff-delete");
    for (int number = start; number <= end; ++number) {
      // An unchanged line gets no '-', since write_plus_lines prints it once as context.
      if (!edited_line_at(number)->has_shifts()) continue;
      pw_put_char(printer, '-');
      write_file_line(printer, number);
      pretty_print::pw_end_line(printer);
    }
    put_color_stop(printer);
    put_color(printer, "diff-insert");
    for (int number = start; number <= end; ++number)
      edited_line_at(number)->write_plus_lines(printer);
    put_color_stop(printer);
    start = end + 1;
  }
}

// An edited line still counts as one line, plus those inserted before it, so the new count is
// never below the old one.
int edited_source::new_line_count(int old_start, int old_end) {
  int count = 0;
  for (int number = old_start; number <= old_end; ++number) {
    const edited_source_line* line = edited_line_at(number);
    count += line != nullptr ? static_cast<int>(line->inserted_lines().size()) + 1 : 1;
  }
  return count;
}

// The workspace.

edit_workspace::edit_workspace(input::source_file_cache* file_cache)
    : file_cache_(file_cache), files_(compare_names) {}

// Edits made before a failure are not undone. The workspace stays invalid instead, and later calls
// return at once.
void edit_workspace::apply_hints(multi_range_location* location) {
  if (!valid_) return;
  if (location->seen_impossible_fixit()) {
    valid_ = false;
    return;
  }
  for (int i = 0; i < location->fixit_count(); ++i) {
    if (!apply_hint(location->fixit_at(i))) valid_ = false;
  }
}

bool edit_workspace::apply_hint(const fixit_item* hint) {
  const line_map::expanded_locus start = input::expand_location_at_expansion_point(hint->start);
  const line_map::expanded_locus next =
      input::expand_location_at_expansion_point(hint->next_location);
  // A hint has to stay within one line of one file, and both ends need a column.
  if (start.file != next.file || start.line != next.line || start.column == 0 || next.column == 0) {
    return false;
  }
  edited_source* file = get_or_insert_file(start.file);
  // Stops the remaining hints of a location after one has failed, before they touch a line.
  if (!valid_) return false;
  edited_source_line* line = file->line_for_editing(start.line);
  if (line == nullptr) return false;
  return line->apply_fixit(start.column, next.column, hint->text, static_cast<int>(hint->length));
}

edited_source* edit_workspace::get_file(const char* file_name) {
  ICE_CHECK(file_name != nullptr, "get_file");
  return files_.lookup(file_name);
}

edited_source* edit_workspace::get_or_insert_file(const char* file_name) {
  ICE_CHECK(file_name != nullptr, "get_or_insert_file");
  if (edited_source* file = files_.lookup(file_name)) return file;
  auto* file = new edited_source(this, file_name);
  files_.insert(file_name, file);
  return file;
}

char* edit_workspace::edited_text(const char* file_name) {
  if (!valid_) return nullptr;
  if (edited_source* file = get_file(file_name)) return file->edited_source_text();
  // A file without edits is read as it is, and stays out of the diff.
  edited_source unedited(this, file_name);
  return unedited.edited_source_text();
}

// Does not look at validity, so it also answers after a failed hint. Columns of unedited files and
// lines come back unchanged.
int edit_workspace::shifted_column_in_file(const char* file_name, int line, int column) {
  edited_source* file = get_file(file_name);
  if (file == nullptr) return column;
  const edited_source_line* edited = file->edited_line_at(line);
  return edited != nullptr ? edited->shifted_column(column) : column;
}

void edit_workspace::write_unified_diff(pp_writer* printer, bool show_file_names) {
  if (!valid_) return;
  files_.for_each([printer, show_file_names](const char*, edited_source* file) {
    file->write_file_diff(printer, show_file_names);
  });
}

// Null stands for an invalid workspace. Colour is switched off so that the text holds the plain
// diff; the caller owns it.
char* edit_workspace::unified_diff_text(bool show_file_names) {
  if (!valid_) return nullptr;
  pp_writer printer;
  pretty_print::pw_init(&printer, 0);
  printer.show_color = false;
  write_unified_diff(&printer, show_file_names);
  return take_text(&printer);
}

}  // namespace edit_context
