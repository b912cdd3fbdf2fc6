/*
 * Collects what a diagnostic points at, as a list of ranges and a list of proposed edits, each
 * held in a small inline array first and in a heap array once that is full. Insertions,
 * replacements and removals are all reduced to a start, an exclusive end and a text, and go
 * through add_fixit_edit. That either extends the newest hint, pushes a new one, or gives up
 * through stop_fixits, which frees the hints gathered so far. Calls that name the caret work on
 * range 0, which the constructor adds.
 */
#include "compiler/cpp/multi-range-location.h"

#include <cstdlib>
#include <cstring>

#include "compiler/cpp/internal-error.h"
#include "core/util.h"

namespace line_map {

fixit_item* init_fixit_item(location_t start, location_t next_location, const char* text) {
  fixit_item* item = static_cast<fixit_item*>(Util::checked_malloc(sizeof(fixit_item)));
  item->start = start;
  item->next_location = next_location;
  item->length = std::strlen(text);
  // The stored length leaves out the terminator, so one more byte is allocated and copied.
  item->text = static_cast<char*>(Util::checked_malloc(item->length + 1));
  std::memcpy(item->text, text, item->length + 1);
  return item;
}

// Keeps the start and moves the end to NEXT_LOCATION. TEXT must not point into the item's own
// buffer, which the reallocation may move.
void fixit_append_text(fixit_item* item, location_t next_location, const char* text) {
  const size_t added = std::strlen(text);
  item->next_location = next_location;
  item->text = static_cast<char*>(Util::checked_realloc(item->text, item->length + added + 1));
  std::memcpy(item->text + item->length, text, added);
  item->length += added;
  item->text[item->length] = '\0';
}

// Joins only when START is exactly the item's current end. A trailing newline is not looked at
// here; add_fixit_edit makes that test itself.
bool fixit_try_append(fixit_item* item, location_t start, location_t next_location,
                      const char* text) {
  if (start != item->next_location) return false;
  fixit_append_text(item, next_location, text);
  return true;
}

bool fixit_affects_line(const fixit_item* item, const location_maps* maps, const char* file_name,
                        int line) {
  const expanded_locus start = expand_location_with_aspect(maps, item->start, ASPECT_START);
  // File names are compared by address, so FILE_NAME has to be the pointer the line maps use, not
  // a copy of its text.
  if (start.file != file_name || line < start.line) return false;
  const expanded_locus next = expand_location_with_aspect(maps, item->next_location, ASPECT_START);
  return next.file == file_name && line <= next.line;
}

// The length test comes first because a removal has empty text, and length - 1 would wrap.
bool fixit_ends_with_newline(const fixit_item* item) {
  return item->length > 0 && item->text[item->length - 1] == '\n';
}

multi_range_location::multi_range_location(location_maps* maps, location_t primary,
                                           const range_caption* caption)
    : maps_(maps) {
  add_location_range(primary, SHOW_RANGE_WITH_CARET, caption);
}

multi_range_location::~multi_range_location() {
  for (int i = 0; i < fixit_count_; ++i) {
    fixit_item* item = fixit_at(i);
    std::free(item->text);
    std::free(item);
  }
  std::free(extra_ranges_);
  std::free(extra_fixits_);
}

// Does no bounds check, so callers validate the index or grow the array first. Index 3 is
// extra_ranges_[0].
range_entry& multi_range_location::range_slot(int index) {
  return index < 3 ? inline_ranges_[index] : extra_ranges_[index - 3];
}

const range_entry& multi_range_location::range_at(int index) const {
  CPP_CHECK(index >= 0 && index < range_count_, "range_at");
  return index < 3 ? inline_ranges_[index] : extra_ranges_[index - 3];
}

// Only range 0 is cached and subject to the column override; other ranges are expanded anew on
// each call.
expanded_locus multi_range_location::expanded_range_location(int index) {
  if (index != 0) return expand_location_with_aspect(maps_, range_location_at(index), ASPECT_CARET);
  if (!have_expanded_location_) {
    expanded_location_ = expand_location_with_aspect(maps_, range_location_at(0), ASPECT_CARET);
    // An override of 0 means that there is none.
    if (column_override_ != 0) expanded_location_.column = column_override_;
    have_expanded_location_ = true;
  }
  return expanded_location_;
}

void multi_range_location::set_column_override(int column) {
  column_override_ = column;
  have_expanded_location_ = false;
}

// The first spill allocates 16 entries, enough for 19 ranges in all. Adding index 19 finds 19 - 3
// == 16 and doubles the array. Growth may move it, so references from range_at must not be kept
// across this call.
void multi_range_location::add_location_range(location_t location, uint32_t display_kind,
                                              const range_caption* caption) {
  const int index = range_count_;
  if (index >= 3) {
    if (extra_ranges_ == nullptr) {
      range_capacity_ = 16;
      extra_ranges_ =
          static_cast<range_entry*>(Util::checked_malloc(range_capacity_ * sizeof(range_entry)));
    } else if (index - 3 == range_capacity_) {
      range_capacity_ *= 2;
      extra_ranges_ = static_cast<range_entry*>(
          Util::checked_realloc(extra_ranges_, range_capacity_ * sizeof(range_entry)));
    }
  }
  range_count_++;
  range_slot(index) = {location, display_kind, caption};
}

// An index equal to the count appends a range without a caption; a smaller one replaces the
// location and display kind only.
void multi_range_location::set_location_range(int index, location_t location,
                                              uint32_t display_kind) {
  if (index == range_count_) {
    add_location_range(location, display_kind, nullptr);
  } else {
    CPP_CHECK(index >= 0 && index < range_count_, "set_location_range");
    range_slot(index).location = location;
    range_slot(index).display_kind = display_kind;
  }
  if (index == 0) have_expanded_location_ = false;
}

fixit_item* multi_range_location::fixit_at(int index) const {
  CPP_CHECK(index >= 0 && index < fixit_count_, "fixit_at");
  return index < 2 ? inline_fixits_[index] : extra_fixits_[index - 2];
}

fixit_item* multi_range_location::last_fixit() const {
  return fixit_count_ == 0 ? nullptr : fixit_at(fixit_count_ - 1);
}

// Takes ownership of ITEM. Two hints fit inline and 16 in the first heap array, so index 18 is the
// first to double it.
void multi_range_location::push_fixit(fixit_item* item) {
  const int index = fixit_count_;
  if (index < 2) {
    inline_fixits_[index] = item;
  } else {
    if (extra_fixits_ == nullptr) {
      fixit_capacity_ = 16;
      extra_fixits_ =
          static_cast<fixit_item**>(Util::checked_malloc(fixit_capacity_ * sizeof(fixit_item*)));
    } else if (index - 2 == fixit_capacity_) {
      fixit_capacity_ *= 2;
      extra_fixits_ = static_cast<fixit_item**>(
          Util::checked_realloc(extra_fixits_, fixit_capacity_ * sizeof(fixit_item*)));
    }
    extra_fixits_[index - 2] = item;
  }
  fixit_count_++;
}

// Not a pure query: a location above column_limit also drops the hints already collected.
bool multi_range_location::refuse_fixit_location(location_t location) {
  if (seen_impossible_fixit_) return true;
  if (location <= column_limit) return false;
  stop_fixits();
  return true;
}

void multi_range_location::stop_fixits() {
  seen_impossible_fixit_ = true;
  for (int i = 0; i < fixit_count_; ++i) {
    fixit_item* item = fixit_at(i);
    std::free(item->text);
    std::free(item);
  }
  // With the count at 0 the destructor does not free these items again; the pointer array itself
  // stays allocated until then.
  fixit_count_ = 0;
}

void multi_range_location::add_fixit_edit(location_t start, location_t next_location,
                                          const char* text) {
  if (seen_impossible_fixit_) return;
  if (start > column_limit || next_location > column_limit) {
    stop_fixits();
    return;
  }
  const expanded_locus from = expand_location_with_aspect(maps_, start, ASPECT_START);
  const expanded_locus to = expand_location_with_aspect(maps_, next_location, ASPECT_START);
  // An edit has to stay on one line of one file, run forwards and have a real column at both ends.
  if (from.file != to.file || from.line != to.line || to.column < from.column || from.column == 0 ||
      to.column == 0) {
    stop_fixits();
    return;
  }
  // A newline is accepted only as the last character of a pure insertion at column 1. There "x;\n"
  // passes, while "x\ny" fails because y follows the newline.
  if (const char* newline = std::strchr(text, '\n')) {
    if (start != next_location || from.column != 1 || newline[1] != '\0') {
      stop_fixits();
      return;
    }
  }
  // Touching edits become one hint: replacing columns 3 to 6 ends at 7, so an insertion at 7
  // extends it. Text ending in a newline is left alone, which keeps inserted lines as separate
  // hints.
  fixit_item* previous = last_fixit();
  if (previous != nullptr && !fixit_ends_with_newline(previous) &&
      start == previous->next_location) {
    fixit_append_text(previous, next_location, text);
    return;
  }
  push_fixit(init_fixit_item(start, next_location, text));
}

void multi_range_location::fixit_insert_before_location(location_t location, const char* text) {
  const location_t start = source_range_of_location(maps_, location).start;
  add_fixit_edit(start, start, text);
}

void multi_range_location::fixit_insert_before_caret(const char* text) {
  fixit_insert_before_location(range_location_at(0), text);
}

void multi_range_location::fixit_insert_after_location(location_t location, const char* text) {
  const location_t finish = source_range_of_location(maps_, location).finish;
  const location_t next = location_with_column_offset(maps_, finish, 1);
  // An unchanged location means the column could not be advanced. Going on would put the text
  // before the last character instead of after it.
  if (next == finish) {
    stop_fixits();
    return;
  }
  add_fixit_edit(next, next, text);
}

void multi_range_location::fixit_insert_after_caret(const char* text) {
  fixit_insert_after_location(range_location_at(0), text);
}

// SPAN includes its finish, whereas a hint ends one past it: columns 3 to 6 give a next location
// at column 7. Range bits are stripped before the column is advanced.
void multi_range_location::fixit_replace_span(source_span span, const char* text) {
  const location_t start = location_without_range_bits(maps_, span.start);
  const location_t finish = location_without_range_bits(maps_, span.finish);
  const location_t next = location_with_column_offset(maps_, finish, 1);
  if (next == finish) {
    stop_fixits();
    return;
  }
  add_fixit_edit(start, next, text);
}

void multi_range_location::fixit_replace_location(location_t location, const char* text) {
  fixit_replace_span(source_range_of_location(maps_, location), text);
}

void multi_range_location::fixit_replace_caret(const char* text) {
  fixit_replace_location(range_location_at(0), text);
}

void multi_range_location::fixit_remove_span(source_span span) { fixit_replace_span(span, ""); }

void multi_range_location::fixit_remove_location(location_t location) {
  fixit_replace_location(location, "");
}

void multi_range_location::fixit_remove_caret() { fixit_replace_caret(""); }

}  // namespace line_map
