/*
 * Serves source text by file and line from a fixed set of cached file slots, and wraps the
 * line-map calls that expand, resolve and combine locations. A request finds the file's slot or
 * opens one, and the slot then reads its stream in blocks as lines are asked for, noting line
 * offsets so that earlier lines can be found again. Files for which the charset callback names a
 * charset are converted whole instead. The slot's buffer can move whenever more is read, so spans
 * handed out point into memory that a later request may replace. The location functions share the
 * global line_table.
 */
#include "compiler/diagnostics/input.h"

#include <iconv.h>
#include <libintl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/intl.h"
#include "core/file_services.h"
#include "core/util.h"

namespace input {

// Nothing here assigns it. total_lines_num takes null to mean that no line count is known, while
// the location wrappers pass the pointer on as it is.
location_maps* line_table = nullptr;

namespace {

constexpr uint64_t initial_buffer_size = 4096;

// The whole of FILE_NAME through the disk seam, or false.
bool read_whole_file(const char* file_name, std::string& text) {
  const int fd = File_Services::Open_For_Reading(file_name);
  if (fd < 0) return false;
  char block[65536];
  bool ok = true;
  for (;;) {
    int64_t got = 0;
    if (!File_Services::Read(fd, block, sizeof block, got)) {
      ok = false;
      break;
    }
    text.append(block, static_cast<size_t>(got));
    // A short read is taken as the end of the file. A file of exactly 65536 bytes needs a second
    // read, which gets 0.
    if (got < static_cast<int64_t>(sizeof block)) break;
  }
  File_Services::Close(fd);
  return ok;
}

// On success the caller owns ALLOCATION, which comes from malloc, and TEXT points to its start. On
// failure the output arguments are left as they were.
bool iconv_converted_source(const char* file_name, const char* charset, char*& allocation,
                            char*& text, size_t& length) {
  std::string raw;
  if (!read_whole_file(file_name, raw)) return false;
  iconv_t converter = iconv_open("UTF-8", charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // A first guess of four output bytes for each input byte. The extra 16 keeps the request above
  // zero for an empty file.
  size_t room = raw.size() * 4 + 16;
  char* out = static_cast<char*>(Util::checked_malloc(room));
  char* in = raw.data();
  size_t in_left = raw.size();
  char* cursor = out;
  size_t out_left = room;
  bool ok = true;
  while (in_left > 0) {
    if (iconv(converter, &in, &in_left, &cursor, &out_left) != static_cast<size_t>(-1)) continue;
    // E2BIG only says that the output is full. iconv has already advanced both cursors, so after
    // growing, the loop carries on where it stopped. Other errors, such as an invalid sequence,
    // end the conversion.
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    const size_t used = static_cast<size_t>(cursor - out);
    room *= 2;
    out = static_cast<char*>(Util::checked_realloc(out, room));
    // The block may have moved, so the cursor is rebuilt from its offset.
    cursor = out + used;
    out_left = room - used;
  }
  iconv_close(converter);
  if (!ok) {
    std::free(out);
    return false;
  }
  allocation = out;
  text = out;
  length = static_cast<size_t>(cursor - out);
  return true;
}

// Stands in for a missing callback, so fill_slot can call charset_callback_ without testing it.
const char* no_charset(const char*) { return nullptr; }

// Null matches nothing, so an unused slot, whose path is null, is never taken for a hit.
bool same_name(const char* a, const char* b) {
  return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

void close_stream(file_slot& slot) {
  if (slot.stream >= 0) File_Services::Close(slot.stream);
  slot.stream = -1;
  slot.stream_at_end = false;
  slot.stream_in_error = false;
}

// More is wanted when nothing has been read, when the buffer is full, or when at most one unread
// byte is left. A partly filled buffer otherwise means that the last read came up short and the
// stream has ended.
bool wants_more_data(const file_slot& slot) {
  return slot.stream >= 0 && (slot.nb_read == 0 || slot.nb_read == slot.size ||
                              slot.line_start_idx + 1 >= slot.nb_read);
}

void maybe_grow(file_slot& slot) {
  if (slot.nb_read != slot.size) return;
  if (slot.data == nullptr) {
    ICE_CHECK(slot.size == 0 && slot.alloc_offset == 0, "maybe_grow");
    slot.data = static_cast<char*>(Util::checked_malloc(initial_buffer_size));
    slot.size = initial_buffer_size;
    return;
  }
  // Doubles the whole allocation, counting the bytes skipped in front of the data: with size 4093
  // and offset 3 the new block is 8192 bytes and the size becomes 8189.
  const uint64_t allocation = 2 * (slot.size + slot.alloc_offset);
  char* block =
      static_cast<char*>(Util::checked_realloc(slot.data - slot.alloc_offset, allocation));
  slot.data = block + slot.alloc_offset;
  slot.size = allocation - slot.alloc_offset;
}

// Asks for as many bytes as the buffer has free. Returns true only if new bytes arrived, so end of
// file and a failed read look alike here, and stream_in_error tells them apart.
bool read_more_data(file_slot& slot) {
  if (slot.stream < 0 || slot.stream_at_end || slot.stream_in_error) return false;
  maybe_grow(slot);
  const int64_t wanted = static_cast<int64_t>(slot.size - slot.nb_read);
  int64_t got = 0;
  if (!File_Services::Read(slot.stream, slot.data + slot.nb_read, wanted, got)) {
    slot.stream_in_error = true;
    return false;
  }
  if (got < wanted) slot.stream_at_end = true;
  slot.nb_read += static_cast<uint64_t>(got);
  return got > 0;
}

// Moves the start of the data by K bytes, with a negative K undoing an earlier move. data -
// alloc_offset must stay the start of the allocation, since realloc and free need that pointer.
// nb_read is left for the caller to adjust.
void offset_buffer(file_slot& slot, int k) {
  ICE_CHECK(slot.data != nullptr, "offset_buffer");
  if (k < 0)
    ICE_CHECK(slot.alloc_offset + k >= 0, "offset_buffer");
  else
    ICE_CHECK(static_cast<uint64_t>(k) <= slot.size, "offset_buffer");
  slot.data += k;
  slot.alloc_offset += k;
  slot.size -= k;
}

void release_slot(file_slot& slot) {
  close_stream(slot);
  if (slot.data != nullptr) std::free(slot.data - slot.alloc_offset);
  slot.data = nullptr;
  vec::vec_release(slot.line_records);
}

// The line of the last location the maps know for FILE_NAME, or 0.
uint64_t total_lines_num(const char* file_name) {
  location_t last = 0;
  if (line_table == nullptr || !line_map::last_location_of_file(line_table, file_name, &last))
    return 0;
  ICE_CHECK(last >= line_map::reserved_location_count, "total_lines_num");
  const expanded_locus x = expand_location_1(line_table, last, true, line_map::ASPECT_CARET);
  return x.line > 0 ? static_cast<uint64_t>(x.line) : 0;
}

// LINE with its leading blanks and tabs, when it has any, turned into one
// space.
void append_squeezed(std::string& out, const char* line, uint64_t length) {
  uint64_t i = 0;
  while (i < length && (line[i] == ' ' || line[i] == '\t')) ++i;
  // Two tabs before "b;" come out as " b;", and a line without indentation gets no space.
  if (i > 0) out += ' ';
  out.append(line + i, length - i);
}

// The result is allocated with malloc and ends in a NUL; the caller must free it.
char* new_text(const std::string& text) {
  char* copy = static_cast<char*>(Util::checked_malloc(text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace

// Can be pointed at another loader. Its ALLOCATION must come from malloc, because the slot later
// frees it, and TEXT may start some bytes into it: the difference becomes alloc_offset.
converted_source_loader load_converted_source = iconv_converted_source;

char text_span::operator[](uint64_t index) const {
  ICE_CHECK(index < length, "operator[]");
  return data[index];
}

text_span text_span::subspan(uint64_t offset, uint64_t count) const {
  // The offset must be below the length, so an empty span at the very end is refused: with length
  // 5, subspan(2, 3) passes and subspan(5, 0) fails.
  ICE_CHECK(offset < length && offset + count <= length, "subspan");
  return {data + offset, count};
}

// Makes the slot free by clearing its path. The data buffer and its offset are kept for the next
// file, and fill_slot undoes the offset.
void empty_slot(file_slot& slot) {
  close_stream(slot);
  slot.file_path = nullptr;
  slot.use_count = 0;
  slot.nb_read = 0;
  slot.line_start_idx = 0;
  slot.line_num = 0;
  slot.total_lines = 0;
  slot.missing_trailing_newline = true;
  vec::vec_truncate(slot.line_records, 0);
}

// Steps over one line ended by LF, CRLF or a lone CR. For CRLF only the LF is left out of the
// length, so "ab\r\n" gives 3 bytes, while "ab\r" followed by other text gives 2. Positions are
// held as offsets because a read can move the buffer.
bool get_next_line(file_slot& slot, const char*& line, uint64_t& length) {
  if (wants_more_data(slot)) read_more_data(slot);
  if (slot.line_start_idx == slot.nb_read) return false;
  uint64_t line_end = 0;
  uint64_t next_start = 0;
  for (;;) {
    const char* start = slot.data + slot.line_start_idx;
    const char* end = slot.data + slot.nb_read;
    const char* p = start;
    bool found = false;
    for (; p < end; ++p) {
      if (*p == '\n') {
        line_end = p - slot.data;
        next_start = line_end + 1;
        found = true;
        break;
      }
      if (*p == '\r') {
        if (p + 1 == end) break;  // an LF may follow once more is read
        if (p[1] == '\n') {
          line_end = p + 1 - slot.data;
          next_start = line_end + 1;
        } else {
          line_end = p - slot.data;
          next_start = line_end + 1;
        }
        found = true;
        break;
      }
    }
    if (found) {
      slot.missing_trailing_newline = false;
      break;
    }
    // After a successful read the scan starts again from the beginning of the line, with its
    // pointers taken afresh from the buffer.
    if (slot.stream >= 0 && wants_more_data(slot) && read_more_data(slot)) continue;
    // The end of the file: the rest is the last line.
    line_end = slot.nb_read;
    // A CR as the last byte of the file ends its line, so it is dropped from the text and the
    // newline does not count as missing.
    if (line_end > slot.line_start_idx && slot.data[line_end - 1] == '\r') {
      line_end--;
      slot.missing_trailing_newline = false;
    } else {
      slot.missing_trailing_newline = true;
    }
    next_start = slot.nb_read;
    break;
  }
  // Tested before the position moves, so a line cut short by a failed read is not handed out and
  // line_num stays put.
  if (slot.stream_in_error) return false;
  slot.line_num++;
  const uint32_t records = vec::vec_length(slot.line_records);
  if (slot.total_lines >= slot.line_num && records < source_file_cache::max_line_records) {
    const bool record = slot.total_lines <= 100
                            ? records < slot.line_num
                            : records == 0 || slot.line_num * 100 / slot.total_lines >= records;
    if (record) {
      if (slot.line_records == nullptr) vec::vec_reserve_exact(slot.line_records, 4);
      vec::vec_push(slot.line_records, line_record{slot.line_num, slot.line_start_idx, line_end});
    }
  }
  const uint64_t start = slot.line_start_idx;
  slot.line_start_idx = next_start;
  line = start < slot.nb_read ? slot.data + start : nullptr;
  length = line_end - start;
  return true;
}

// N counts from 1. A line past the current one is reached by reading on; an earlier one starts
// from the nearest record, or from the top of the buffer when no record fits. Returns false if the
// file has fewer lines.
bool read_line_num(file_slot& slot, uint64_t n, const char*& text, uint64_t& length) {
  ICE_CHECK(n != 0, "read_line_num");
  if (n <= slot.line_num) {
    const uint32_t records = vec::vec_length(slot.line_records);
    bool rewind = records == 0;
    uint64_t index = 0;
    if (!rewind) {
      if (slot.total_lines <= 100)
        index = std::min(n, slot.total_lines) - 1;
      else
        index = n > slot.total_lines ? records - 1 : n * 100 / slot.total_lines;
      rewind = index >= records;
    }
    if (rewind) {
      slot.line_start_idx = 0;
      slot.line_num = 0;
    } else {
      const line_record& record = (*slot.line_records)[static_cast<uint32_t>(index)];
      ICE_CHECK(record.line_num <= n, "read_line_num");
      // An exact record answers from its stored offsets and leaves the slot's reading position
      // where it was.
      if (record.line_num == n) {
        text = slot.data + record.start_offset;
        length = record.end_offset - record.start_offset;
        return true;
      }
      slot.line_start_idx = record.start_offset;
      // One less than the record's line, because the next get_next_line call counts that line
      // itself.
      slot.line_num = record.line_num - 1;
    }
  }
  const char* line = nullptr;
  uint64_t line_length = 0;
  while (slot.line_num < n - 1)
    if (!get_next_line(slot, line, line_length)) return false;
  if (!get_next_line(slot, line, line_length)) return false;
  text = line;
  length = line_length;
  return true;
}

source_file_cache::source_file_cache() : slots_(new file_slot[slot_count]) {
  charset_callback_ = no_charset;
}

source_file_cache::~source_file_cache() {
  for (int i = slot_count - 1; i >= 0; --i) release_slot(slots_[i]);
  delete[] slots_;
}

// Null restores the default of no conversion. Both settings are read only when a slot is filled,
// so files already cached keep the text they have.
void source_file_cache::set_charset_callback(charset_callback callback, bool skip_bom) {
  charset_callback_ = callback != nullptr ? callback : no_charset;
  skip_bom_ = skip_bom;
}

// A hit raises use_count, which is what slot_to_reuse ranks by.
file_slot* source_file_cache::lookup_file(const char* file_name) {
  ICE_CHECK(file_name != nullptr, "lookup_file");
  file_slot* found = nullptr;
  for (int i = 0; i < slot_count; ++i) {
    if (same_name(slots_[i].file_path, file_name)) {
      slots_[i].use_count++;
      found = &slots_[i];
    }
  }
  if (found != nullptr) found->use_count++;
  return found;
}

// The next request for the file opens and reads it again. A file that is not cached is ignored.
void source_file_cache::forcibly_evict_file(const char* file_name) {
  ICE_CHECK(file_name != nullptr, "forcibly_evict_file");
  file_slot* slot = lookup_file(file_name);
  if (slot != nullptr) empty_slot(*slot);
}

// Picks a free slot if there is one, otherwise the slot with the lowest use count, the earlier one
// on a tie. With counts 5, 2 and 9 the second slot is chosen and 9 is reported, so fill_slot
// starts the new file at 10 and it is not the next to go.
file_slot* source_file_cache::slot_to_reuse(uint32_t& highest_use_count) {
  int candidate = 0;
  highest_use_count = slots_[0].use_count;
  if (slots_[0].file_path != nullptr) {
    for (int i = 1; i < slot_count; ++i) {
      file_slot& s = slots_[i];
      if (s.use_count > highest_use_count) highest_use_count = s.use_count;
      if (s.use_count < slots_[candidate].use_count) candidate = i;
      if (s.file_path == nullptr) {
        candidate = i;
        break;
      }
    }
  }
  return &slots_[candidate];
}

bool source_file_cache::fill_slot(file_slot& slot, const char* file_name, int stream,
                                  uint32_t highest_use_count) {
  slot.file_path = file_name;
  close_stream(slot);
  slot.stream = stream;
  // Takes back the shift left by a byte order mark in the previous file, so the whole allocation
  // can be used again.
  if (slot.alloc_offset != 0) offset_buffer(slot, -slot.alloc_offset);
  slot.nb_read = 0;
  slot.line_start_idx = 0;
  slot.line_num = 0;
  vec::vec_truncate(slot.line_records, 0);
  slot.use_count = highest_use_count + 1;
  slot.total_lines = total_lines_num(file_name);
  slot.missing_trailing_newline = true;
  if (const char* charset = charset_callback_(file_name)) {
    // The loader opens the file by name itself, so the stream is not needed.
    close_stream(slot);
    char* allocation = nullptr;
    char* text = nullptr;
    size_t length = 0;
    if (!load_converted_source(file_name, charset, allocation, text, length)) return false;
    // The old buffer is freed only after the conversion has succeeded. On failure the slot still
    // owns it, and open_file_slot empties the slot.
    if (slot.data != nullptr) std::free(slot.data - slot.alloc_offset);
    slot.data = text;
    slot.alloc_offset = static_cast<int>(text - allocation);
    // With size equal to nb_read and no stream, the text counts as complete and no read is tried.
    slot.size = slot.nb_read = length;
    return true;
  }
  if (skip_bom_ && read_more_data(slot)) {
    const int n = charset::utf8_bom_length(reinterpret_cast<const unsigned char*>(slot.data),
                                           static_cast<size_t>(slot.nb_read));
    if (n > 0) {
      offset_buffer(slot, n);
      // offset_buffer has already lowered size by the same amount, so a full buffer still compares
      // as full: 4096 and 4096 become 4093 and 4093 after a three-byte mark.
      slot.nb_read -= n;
    }
  }
  return true;
}

file_slot* source_file_cache::open_file_slot(const char* file_name) {
  // Opened before a slot is chosen, so a file that cannot be opened pushes no other file out of
  // the cache.
  const int stream = File_Services::Open_For_Reading(file_name);
  if (stream < 0) return nullptr;
  uint32_t highest = 0;
  file_slot* slot = slot_to_reuse(highest);
  if (!fill_slot(*slot, file_name, stream, highest)) {
    empty_slot(*slot);
    return nullptr;
  }
  return slot;
}

file_slot* source_file_cache::find_or_open_file_slot(const char* file_name) {
  file_slot* slot = lookup_file(file_name);
  return slot != nullptr ? slot : open_file_slot(file_name);
}

text_span source_file_cache::source_line_text(const char* file_name, uint64_t line) {
  if (line == 0 || file_name == nullptr) return {};
  file_slot* slot = find_or_open_file_slot(file_name);
  if (slot == nullptr) return {};
  const char* text = nullptr;
  uint64_t length = 0;
  if (!read_line_num(*slot, line, text, length)) return {};
  // An empty last line still has a place.
  return {text != nullptr ? text : slot->data + slot->nb_read, length};
}

text_span source_file_cache::whole_file_text(const char* file_name) {
  if (file_name == nullptr) return {};
  file_slot* slot = find_or_open_file_slot(file_name);
  if (slot == nullptr) return {};
  const char* line = nullptr;
  uint64_t length = 0;
  // Reading to the last line leaves all the text in one buffer. The loop also stops on a failed
  // read, and the span then holds what had arrived.
  while (get_next_line(*slot, line, length)) {
  }
  static const char empty[1] = "";
  return {slot->data != nullptr ? slot->data : empty, slot->nb_read};
}

// The flag follows the reading done so far: it starts as true and get_next_line sets it anew for
// each line, so it is settled only once the last line has been read, as whole_file_text does.
bool source_file_cache::missing_trailing_newline_p(const char* file_name) {
  ICE_CHECK(file_name != nullptr, "missing_trailing_newline_p");
  file_slot* slot = find_or_open_file_slot(file_name);
  return slot != nullptr ? slot->missing_trailing_newline : false;
}

// Both ends are included, and the result is a malloc copy the caller frees, or null if the range
// cannot be read. Lines are joined without newlines, and later lines have their indentation
// squeezed to one space, so "f(" followed by an indented "x)" gives "f( x)".
char* source_file_cache::source_text_between(location_t start, location_t end) {
  const expanded_locus from = expand_location_at_spelling(start, line_map::ASPECT_START);
  const expanded_locus to = expand_location_at_spelling(end, line_map::ASPECT_FINISH);
  if (from.file == nullptr || to.file == nullptr || !same_name(from.file, to.file) ||
      to.line < from.line)
    return nullptr;
  const int64_t c1 = from.column;
  const int64_t c2 = to.column;
  if (from.line == to.line) {
    if (c2 < c1 || c1 == 0 || c2 == 0) return nullptr;
    const text_span line = source_line_text(from.file, static_cast<uint64_t>(from.line));
    if (!line.has_text() || line.length < static_cast<uint64_t>(c2)) return nullptr;
    // Columns count from 1: columns 3 to 5 of "abcdef" copy three bytes from offset 2, "cde".
    return new_text(std::string(line.data + c1 - 1, static_cast<size_t>(c2 - c1 + 1)));
  }
  if (c1 == 0 || c2 == 0) return nullptr;
  std::string text;
  for (int64_t n = from.line; n <= to.line; ++n) {
    // Each span is copied before the next line is asked for, since that request may move the
    // buffer.
    const text_span line = source_line_text(from.file, static_cast<uint64_t>(n));
    if (!line.has_text()) return nullptr;
    if (n == from.line) {
      if (line.length < static_cast<uint64_t>(c1 - 1)) return nullptr;
      if (line.length == 0 && c1 != 1) return nullptr;
      // A line of exactly C1 - 1 bytes adds nothing.
      text.append(line.data + c1 - 1, line.length - (c1 - 1));
    } else if (n < to.line) {
      if (line.length > 0) append_squeezed(text, line.data, line.length);
    } else {
      if (line.length == 0 || line.length < static_cast<uint64_t>(c2)) return nullptr;
      append_squeezed(text, line.data, static_cast<uint64_t>(c2));
    }
  }
  return new_text(text);
}

int source_file_cache::display_column_of_location(const charset::column_policy& policy,
                                                  const expanded_locus& location) {
  // Without a file, line or column there is no text to measure, so the byte column is returned
  // unchanged.
  if (location.file == nullptr || location.file[0] == '\0' || location.line == 0 ||
      location.column == 0)
    return location.column;
  const text_span line = source_line_text(location.file, static_cast<uint64_t>(location.line));
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(line.data);
  return charset::byte_to_display_column(bytes, static_cast<ptrdiff_t>(line.length),
                                         location.column, policy);
}

expanded_locus expand_location_at_expansion_point(location_t location) {
  return expand_location_1(line_table, location, true, line_map::ASPECT_CARET);
}

expanded_locus expand_location_at_spelling(location_t location, int aspect) {
  return expand_location_1(line_table, location, false, aspect);
}

// The name is translated, so its text depends on the message locale.
const char* builtin_file_name() { return dgettext(intl::text_domain, "<built-in>"); }

bool location_is_builtin(location_t location) {
  return line_map::linemap_resolve_location(line_table, location, line_map::RESOLVE_TO_SPELLING,
                                            nullptr) == line_map::builtin_location;
}

location_t expansion_point_of(location_t location) {
  return line_map::linemap_resolve_location(line_table, location, line_map::RESOLVE_TO_EXPANSION,
                                            nullptr);
}

// Moves a location out of a system header only if its expansion point lies outside one, as when
// user code expands a macro defined in such a header. Otherwise the location comes back unchanged.
location_t system_header_expansion_point(location_t location) {
  if (line_map::location_is_in_system_header(line_table, location) == 0) return location;
  const location_t point = expansion_point_of(location);
  return line_map::location_is_in_system_header(line_table, point) == 0 ? point : location;
}

location_t build_range_location(location_t caret, location_t start, location_t finish) {
  return line_map::location_from_caret_and_range(line_table, caret, start, finish);
}

// Any range already packed into LOCATION is stripped before RANGE is attached. Null data and
// discriminator 0 are passed, so earlier ones are not carried over.
location_t build_range_location_from_range(location_t location, source_span range) {
  return line_map::combine_location_with_range(
      line_table, line_map::location_without_range_bits(line_table, location), range, nullptr, 0);
}

location_t discriminated_location(location_t location, uint32_t discriminator) {
  if (location == 0) return 0;
  void* data = line_map::is_adhoc_location(location)
                   ? line_map::adhoc_location_data(line_table, location)
                   : nullptr;
  // Only the discriminator changes. The range and data are read from the original LOCATION,
  // because the caret passed here has been stripped.
  return line_map::combine_location_with_range(
      line_table, line_map::location_without_range_bits(line_table, location),
      line_map::source_range_of_location(line_table, location), data, discriminator);
}

bool location_has_discriminator(location_t location) {
  return location_discriminator(location) != 0;
}

uint32_t location_discriminator(location_t location) {
  return line_map::adhoc_location_discriminator(line_table, location);
}

}  // namespace input
