// Stacking a found file as input: once-only files, include guards,
// precompiled headers, files whose contents were seen under another name,
// header units, and the list of files a precompiled header saw.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/internal-error.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/mkdeps.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/symtab.h"
#include "core/file_services.h"
#include "core/util.h"
#include "core/util_md5.h"

namespace files {
namespace {

// One file of a precompiled header's list, compared bytewise whole.
struct file_entry {
  // Sizes are compared through their bytes, not as numbers, so the order depends on the host: on a
  // little-endian one 256 (bytes 00 01) sorts before 1 (bytes 01 00). That does no harm as long as
  // sorting and searching both use memcmp on this field.
  uint64_t size;
  unsigned char digest[16];
  // Last of the fields that can differ. Of two entries with equal size and digest, the one with 0
  // therefore sorts before the one with 1, and in_loaded_list relies on that.
  uint8_t once_only;
  // Named filler in place of compiler padding: left zero, it keeps stray bytes out of the
  // whole-entry memcmp and out of the saved stream.
  uint8_t zero[7];
};
// 8 + 16 + 1 + 7 = 32, so there is no hidden padding. Entries are written and read back as raw
// memory, and a change of layout makes older lists unreadable.
static_assert(sizeof(file_entry) == 32);

struct file_entries_header {
  uint64_t count;
  // The OR of the entries' once_only flags. When it is 0 a plain #include cannot match the list,
  // and stack_file skips the search.
  uint8_t any_once_only;
  uint8_t zero[7];
};
static_assert(sizeof(file_entries_header) == 16);

include_state* state_of(preproc_reader* reader) { return &reader->includes; }

// The list read back: its header, then its entries.
file_entries_header* loaded_header(preproc_reader* reader) {
  // Null until read_file_entries has stored a list, and again after forget_file_entries. Test this
  // pointer before calling loaded_entries, which adds an offset to it without looking.
  return static_cast<file_entries_header*>(state_of(reader)->loaded_file_entries);
}
file_entry* loaded_entries(preproc_reader* reader) {
  return reinterpret_cast<file_entry*>(reinterpret_cast<unsigned char*>(loaded_header(reader)) +
                                       sizeof(file_entries_header));
}

// Copies LENGTH bytes of TEXT into storage that a buffer can own: a
// newline after them and readable bytes up to the next 16-byte boundary.
unsigned char* buffer_text(const char* text, size_t length) {
  // The 17 extra bytes are one for the newline and 16 that stay zero from calloc. For a length of
  // 2 that is 19 bytes: the newline at offset 2, zeros from 3 to 18.
  auto* storage = static_cast<unsigned char*>(Util::checked_calloc(1, length + 17));
  std::memcpy(storage, text, length);
  storage[length] = '\n';
  return storage;
}

// The search of the loaded list for FILE's size and digest: a match
// counts when IMPORTING or the entry is once-only, otherwise the search
// goes on among the larger entries.
bool in_loaded_list(preproc_reader* reader, include_file* file, bool importing) {
  // FILE's text must already be in memory and the loaded list must exist, since neither is checked
  // here. The binary search holds only because save_file_entries sorted the entries with the same
  // bytewise order.
  const uint64_t size = static_cast<uint64_t>(file->file_status.Length);
  unsigned char digest[16];
  bool digest_made = false;
  size_t low = 0;
  size_t high = static_cast<size_t>(loaded_header(reader)->count);
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const file_entry& entry = loaded_entries(reader)[middle];
    int order = std::memcmp(&size, &entry.size, sizeof size);
    if (order == 0) {
      // The digest is made at the first entry of equal size and then kept, so a file whose size is
      // not met in the search costs no hashing.
      if (!digest_made) {
        Util::md5_digest_buffer(file->text, static_cast<size_t>(file->file_status.Length), digest);
        digest_made = true;
      }
      order = std::memcmp(digest, entry.digest, sizeof digest);
      if (order == 0) {
        if (importing || entry.once_only) return true;
        // Example for a plain #include: three entries share size and digest, with once_only 0, 0,
        // 1. The middle one (index 1) matches but is not once-only, so low becomes 2 and the next
        // probe finds the last entry.
        order = 1;
      }
    }
    if (order < 0)
      high = middle;
    else
      low = middle + 1;
  }
  return false;
}

// Whether FILE's text is that of another file already read once-only (any
// file, when IMPORTING) under another name.
bool seen_under_another_name(preproc_reader* reader, include_file* file, bool importing) {
  const size_t size = static_cast<size_t>(file->file_status.Length);
  for (include_file* f = state_of(reader)->all_files; f != nullptr; f = f->next_file) {
    if (f == file || !(f->once_only || importing) || f->error != 0) continue;
    // Time and length are cheap to compare and rule out a candidate before its text has to be
    // read. Equal contents with different modification times therefore count as different files.
    if (f->file_status.Modification_Time != file->file_status.Modification_Time ||
        f->file_status.Length != file->file_status.Length)
      continue;
    // A file whose buffer is being read holds its text in that buffer: a
    // copy of its record reads it afresh.
    include_file* other = f;
    include_file copy{};
    // stack_file clears text_valid when it hands the text to a buffer but leaves the pointer set
    // until pop_file_buffer, so this pair of values marks a file that is still on the stack.
    const bool being_read = f->text != nullptr && !f->text_valid;
    if (being_read) {
      copy.dir = f->dir;
      copy.name = f->name;
      copy.path = f->path;
      // The copy does not share the descriptor of the original, so the close below touches just
      // one that was opened for the copy. Reading into the original would replace text_storage,
      // which pop_file_buffer still has to compare with the buffer's storage.
      copy.fd = -1;
      copy.file_status = f->file_status;
      other = &copy;
    }
    bool same = false;
    if (other->text_valid || read_cached_file(reader, other, 0))
      same = other->text_valid && static_cast<size_t>(other->file_status.Length) == size &&
             std::memcmp(other->text, file->text, size) == 0;
    if (being_read) {
      // The copy's text was needed for this one comparison. Its storage is null if nothing was
      // read, and free accepts that.
      std::free(copy.text_storage);
      if (copy.fd > 0) File_Services::Close(copy.fd);
    }
    if (same) return true;
  }
  return false;
}

// Returns a reference into the line maps, not a value: stack_file moves the highest location back
// through it.
line_map::location_t& highest_location(preproc_reader* reader) {
  return reader->line_maps->top_location;
}

}  // namespace

// With a null FILE just the reader-wide flag is set. That flag is what makes stack_file compare
// contents with other files, so once_only should not be set without it.
void mark_once_only(preproc_reader* reader, include_file* file) {
  state_of(reader)->seen_once_only = true;
  if (file != nullptr) file->once_only = 1;
}

include_file* current_buffer_file(preproc_reader* reader) {
  buffers::input_buffer* top = reader->lexer.buffers.top;
  return top == nullptr ? nullptr : static_cast<include_file*>(top->source_file);
}

// True means that a buffer was pushed, with either the file's text or an import line. False covers
// both "nothing to read" and a failed read. The tests run from cheap to costly: flags and guard
// first, then the client's callbacks, then the contents.
bool stack_file(preproc_reader* reader, include_file* file, int include_kind,
                line_map::location_t location) {
  const reader::reader_options& o = reader->options;
  include_state* s = state_of(reader);
  // Already known: nothing to stack.
  if (file->once_only) return false;
  // An #import makes the file once-only even if it came in by #include before. The first entry by
  // #import goes on below, while a file that was already entered stops here.
  if (include_kind == include_import) {
    const bool stacked_before = file->stack_count != 0;
    mark_once_only(reader, file);
    if (stacked_before) return false;
  }
  // The guard macro must be defined at this moment. After an #undef of it the file is entered
  // again.
  if (file->guard_macro != nullptr && symtab::node_is_macro(file->guard_macro)) return false;
  if (file->pch_path != nullptr) {
    if (reader->callbacks.read_precompiled_header != nullptr)
      reader->callbacks.read_precompiled_header(reader, file->pch_path, file->fd, file->path);
    // The callback has received the descriptor, so the record lets go of it. Clearing pch_path as
    // well means that a later request for this file passes this block and is handled as ordinary
    // text.
    file->fd = -1;
    std::free(file->pch_path);
    file->pch_path = nullptr;
    return false;
  }
  unsigned sys = 0;
  bool header_unit = false;
  // header_unit_state is 0 before the client is asked, 1 once the file stands for an import and -1
  // when the client declined. Since either answer replaces the 0, the question is not put again
  // for the same record.
  if (file->header_unit_state == 0 && include_kind != include_next &&
      include_kind != include_main_file && include_kind != include_main_preprocessed &&
      reader->callbacks.replace_include_with_import != nullptr) {
    char* text = reader->callbacks.replace_include_with_import(reader, reader->line_maps, location,
                                                               file->path);
    if (text != nullptr) {
      // Buffers are read from the top down, so the gap is pushed first and read last: the import
      // line comes out before these blank lines.
      buffers::input_buffer* gap =
          buffers::push_input_buffer(reader, buffer_text("\n\n", 2), 2, true);
      gap->owned_storage = gap->text_start;
      // Counts the newline appended below: for "imported" the length is 9. buffer_text then adds
      // its own newline after that, outside the counted length.
      const size_t length = std::strlen(text) + 1;
      std::string line(text);
      line += '\n';
      std::free(text);
      buffers::input_buffer* import =
          buffers::push_input_buffer(reader, buffer_text(line.c_str(), length), length, true);
      import->owned_storage = import->text_start;
      file->header_unit_state = 1;
      // A second #include of the same unit then ends at the once_only test and pushes no second
      // import.
      mark_once_only(reader, file);
      header_unit = true;
    } else {
      file->header_unit_state = -1;
    }
  }
  if (!header_unit) {
    if (!file->text_valid && !read_cached_file(reader, file, location)) return false;
    if (!file->text_valid) return false;
    // A list loaded with a precompiled header can match files this reader has not entered itself.
    // An #import matches any entry, a plain #include just the once-only ones.
    const file_entries_header* loaded = loaded_header(reader);
    if (loaded != nullptr && (include_kind == include_import || loaded->any_once_only) &&
        in_loaded_list(reader, file, include_kind == include_import)) {
      // Remembers the match on the record, so the next request needs neither the read nor the
      // search. An #import was marked further up.
      if (include_kind != include_import) mark_once_only(reader, file);
      return false;
    }
    if (s->seen_once_only && seen_under_another_name(reader, file, include_kind == include_import))
      return false;
    buffers::input_buffer* top = reader->lexer.buffers.top;
    // The higher of the includer's level and the directory's level wins. A file from an ordinary
    // directory (0) included by a system header (1) gets 1, and so is treated as part of the
    // system header.
    if (top != nullptr) sys = top->system_level;
    if (file->dir != nullptr && file->dir->system_kind > sys) sys = file->dir->system_kind;
    const reader::dependency_options& d = o.dependency_options;
    // Rule level 1 lists files with system level 0, and a level of 2 or more lists system headers
    // too. The stack_count test keeps a file that is entered again from being listed twice.
    if (d.rule_level > (sys != 0 ? 1 : 0) && file->stack_count == 0 && file->path[0] != '\0' &&
        !(file == s->main_file && d.include_code_flags[0] != 0)) {
      if (mkdeps::deps_record* deps = reader::dependency_record(reader))
        mkdeps::deps_add_dep(deps, file->path);
    }
    // From here the text belongs to the buffer. If the file is stacked again while it is being
    // read, as in a recursive include, it gets a fresh text instead of sharing this one.
    file->text_valid = 0;
    // Stops at 65535. Wrapping to 0 would make the file look never entered to the #import test, to
    // the dependency list and to save_file_entries.
    if (file->stack_count != UINT16_MAX) file->stack_count++;
    buffers::input_buffer* buffer = buffers::push_input_buffer(
        reader, const_cast<unsigned char*>(file->text),
        static_cast<size_t>(file->file_status.Length), o.input_preprocessed && !o.directives_only);
    buffer->system_level = static_cast<uint8_t>(sys);
    buffer->source_file = file;
    buffer->owned_storage = file->text_storage;
    // Belongs right after the push: the guard found from here on is collected by pop_file_buffer
    // when this file ends.
    directives::start_guard_detection(reader);
  }
  bool decremented = false;
  // For the kinds up to include_import, the location of the line after the directive is given
  // back, as that line really starts when the file is left. The comparison depends on the order of
  // the include kinds.
  if (file->pch_path == nullptr && include_kind <= include_import &&
      highest_location(reader) != 0x6fffffff) {
    highest_location(reader)--;
    decremented = true;
  }
  if (header_unit) {
    if (decremented) {
      line_map::location_maps* maps = reader->line_maps;
      const uint32_t line =
          line_map::line_in_map(line_map::last_ordinary_map(maps), maps->top_line_location);
      line_map::start_line(maps, line > 1 ? line - 1 : 1, 0);
    }
    return true;
  }
  directives::signal_file_change(reader, line_map::LC_ENTER, file->path,
                                 include_kind == include_main_preprocessed ? 0 : 1, sys);
  return true;
}

bool stack_include(preproc_reader* reader, const char* name, bool angle, int include_kind,
                   line_map::location_t location) {
  if (include_kind == include_command_line) {
    lex::lexer_state& s = reader->lexer;
    // The test avoids reaching in front of the run when no token has been lexed into it yet.
    if (s.current_token != s.current_run->first) (s.current_token - 1)->location = 0;
  }
  include_dir* start = search_start(reader, name, angle, include_kind, false);
  if (start == nullptr) return false;
  include_file* file = find_file(
      reader, name, start, angle,
      include_kind == include_default_preinclude ? lookup_preinclude : lookup_normal, location);
  if (file == nullptr) return false;
  return stack_file(reader, file, include_kind, location);
}

void push_command_line_include(preproc_reader* reader, const char* name) {
  stack_include(reader, name, false, include_command_line, reader->line_maps->top_line_location);
}

// Quote directories are not searched: an absolute name uses the directory that stands for no
// search, other names the bracket chain. An empty chain is an error, but an absent file is not
// reported, because of lookup_preinclude.
bool push_default_include(preproc_reader* reader, const char* name) {
  include_state* s = state_of(reader);
  include_dir* start = name[0] == '/' ? &s->no_search_dir : s->bracket_head;
  if (start == nullptr) {
    errors::preproc_error(reader, errors::level_error, "no include path in which to search for %s",
                          name);
    return false;
  }
  include_file* file = find_file(reader, name, start, true, lookup_preinclude, 0);
  if (file == nullptr) return false;
  return stack_file(reader, file, include_default_preinclude, 0);
}

void pop_file_buffer(preproc_reader* reader, include_file* file, void* storage) {
  directives::directive_state& d = reader->directive;
  // The first guard found is kept. The state is then made invalid so that this file's guard is not
  // credited to the includer when its own buffer ends.
  if (d.guard_state_valid && file->guard_macro == nullptr) file->guard_macro = d.guard_macro;
  d.guard_state_valid = false;
  if (storage != nullptr) {
    // With a recursive include the record holds the storage of the newest entry. Popping that
    // entry clears the record, while popping the outer one finds a different pointer and just
    // frees its own storage.
    if (storage == file->text_storage) {
      file->text_storage = nullptr;
      file->text = nullptr;
      file->text_valid = 0;
    }
    std::free(storage);
  }
}

// Works on the file being read from the current line on. The buffer's level is what nested files
// inherit in stack_file, and the rename with unchanged name and line gives later locations the new
// level. Level 2 needs both flags.
void make_system_header(preproc_reader* reader, bool system, bool implicit_extern_c) {
  buffers::input_buffer* top = reader->lexer.buffers.top;
  const unsigned kind = system ? (implicit_extern_c ? 2 : 1) : 0;
  if (top != nullptr) top->system_level = static_cast<uint8_t>(kind);
  line_map::location_maps* maps = reader->line_maps;
  const line_map::ordinary_map* map = line_map::last_ordinary_map(maps);
  if (map == nullptr) return;
  directives::signal_file_change(reader, line_map::LC_RENAME, map->file_name,
                                 line_map::line_in_map(map, maps->top_line_location), kind);
}

void change_file(preproc_reader* reader, int reason, const char* name) {
  directives::signal_file_change(reader, static_cast<line_map::map_reason>(reason), name, 1, 0);
}

// Treats a main file that is already stacked as if the quote chain had found it, which is why just
// one buffer may exist. The first matching directory wins.
void cpp_retrofit_as_include(preproc_reader* reader) {
  buffers::input_buffer* top = reader->lexer.buffers.top;
  CPP_CHECK(top != nullptr && top->below == nullptr, "cpp_retrofit_as_include");
  include_state* s = state_of(reader);
  include_file* main = s->main_file;
  if (main != nullptr && main->name != nullptr && main->name[0] != '\0') {
    const size_t length = std::strlen(main->name);
    for (include_dir* dir = s->quote_head; dir != nullptr; dir = dir->next) {
      // Also keeps the index into main->name below within the string.
      if (dir->name_length >= length) continue;
      if (Util::compare_file_names_upto(dir->name, main->name, dir->name_length) != 0) continue;
      // The prefix must end at a path separator: "inc" matches "inc/m.c" but not "include/m.c".
      if (main->name[dir->name_length] != '/') continue;
      main->dir = dir;
      if (dir->system_kind != 0) make_system_header(reader, true, false);
      break;
    }
  }
  directives::start_guard_detection(reader);
}

const char* find_header_unit(preproc_reader* reader, const char* name, bool angle,
                             line_map::location_t location) {
  include_dir* start = search_start(reader, name, angle, include_plain, false);
  if (start == nullptr) return nullptr;
  include_file* file = find_file(reader, name, start, angle, lookup_normal, location);
  if (file == nullptr) return nullptr;
  // Just the path is wanted and no text will be read, so the descriptor left open by the lookup is
  // closed here.
  if (file->fd > 0) {
    File_Services::Close(file->fd);
    file->fd = 0;
  }
  // Spares the client the question in stack_file. The once-only mark then makes a later #include
  // of the same record push nothing.
  file->header_unit_state = 1;
  mark_once_only(reader, file);
  return file->path;
}

// Nothing is written until each listed file has its digest, so a file that cannot be read leaves
// the stream untouched. Files that were found but not entered are left out.
bool save_file_entries(preproc_reader* reader, FILE* stream) {
  file_entries_header header{};
  std::vector<file_entry> entries;
  for (include_file* f = state_of(reader)->all_files; f != nullptr; f = f->next_file) {
    if (f->dont_read || f->error != 0 || f->stack_count == 0) continue;
    file_entry entry{};
    entry.size = static_cast<uint64_t>(f->file_status.Length);
    entry.once_only = f->once_only;
    header.any_once_only |= f->once_only;
    if (f->text_valid) {
      Util::md5_digest_buffer(f->text, static_cast<size_t>(f->file_status.Length), entry.digest);
    } else {
      // Text already given to a buffer is gone or not valid, so the file is opened again and
      // hashed in blocks. The record's own descriptor is put back on success and on failure alike.
      const int saved_fd = f->fd;
      if (!open_cached_file(f)) {
        report_open_failure(reader, f, false, 0);
        f->fd = saved_fd;
        return false;
      }
      Util::md5_context context;
      Util::md5_init_state(context);
      char block[8192];
      bool failed = false;
      for (;;) {
        int64_t got = 0;
        if (!File_Services::Read(f->fd, block, sizeof block, got)) {
          failed = true;
          break;
        }
        if (got == 0) break;
        Util::md5_feed_bytes(context, block, static_cast<size_t>(got));
      }
      Util::md5_finish(context, entry.digest);
      if (f->fd > 0) File_Services::Close(f->fd);
      f->fd = saved_fd;
      if (failed) return false;
    }
    entries.push_back(entry);
  }
  // Required by the binary search in in_loaded_list. The comparison covers the whole entry, so
  // once_only decides among equal contents.
  std::qsort(entries.data(), entries.size(), sizeof(file_entry),
             [](const void* a, const void* b) { return std::memcmp(a, b, sizeof(file_entry)); });
  header.count = entries.size();
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(file_entry));
  // Header and entries go out as one item. With no entries the item is still the 16-byte header,
  // so success is always a return of 1.
  return std::fwrite(bytes.data(), bytes.size(), 1, stream) == 1;
}

bool read_file_entries(preproc_reader* reader, FILE* stream) {
  file_entries_header header{};
  if (std::fread(&header, sizeof header, 1, stream) != 1) return false;
  // A count the stream cannot hold, or whose room would overflow, is
  // refused before anything is allocated.
  const uint64_t limit = (SIZE_MAX - sizeof header) / sizeof(file_entry);
  if (header.count > limit) return false;
  const long here = std::ftell(stream);
  // A stream that cannot seek skips this test and relies on the final fread coming up short.
  if (here >= 0 && std::fseek(stream, 0, SEEK_END) == 0) {
    const long end = std::ftell(stream);
    std::fseek(stream, here, SEEK_SET);
    // Example: with 112 bytes in all and 16 read, 96 remain, room for 3 entries, so a count of 4
    // is refused.
    if (end >= here && header.count > static_cast<uint64_t>(end - here) / sizeof(file_entry))
      return false;
  }
  const size_t count = static_cast<size_t>(header.count);
  auto* block = static_cast<unsigned char*>(
      Util::checked_malloc(sizeof header + (count == 0 ? 1 : count) * sizeof(file_entry)));
  std::memcpy(block, &header, sizeof header);
  // Releases a list from an earlier call before its pointer is replaced.
  forget_file_entries(reader);
  state_of(reader)->loaded_file_entries = block;
  // An empty list succeeds as well: fread returns 0, which equals the count.
  return std::fread(loaded_entries(reader), sizeof(file_entry), count, stream) == count;
}

// May be called with no list loaded, as free accepts null. Afterwards stack_file goes back to
// comparing just the files this reader knows.
void forget_file_entries(preproc_reader* reader) {
  std::free(state_of(reader)->loaded_file_entries);
  state_of(reader)->loaded_file_entries = nullptr;
}

}  // namespace files
