/*
 * Finds, opens and loads the files that preprocessing includes, and remembers the outcome.
 * search_start picks the directory where a search begins, find_file walks the chain from there
 * with try_directory, and read_cached_file later loads the text of the record found. Lookups
 * normally leave a cache entry keyed by name and start directory, failed ones too, so that a
 * repeat needs no disk access. init_file_cache has to run before a lookup, and set_include_chains
 * before directory_for, which links new directories to the quote chain. File records live in
 * all_files until destroy_file_cache frees them.
 */
#include "compiler/cpp/files.h"

#include <libintl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compiler/cpp/buffers-state.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/mkdeps.h"
#include "compiler/cpp/reader.h"
#include "core/osint_files.h"
#include "core/util.h"

namespace files {

namespace {

// A cache entry: the file found for a name from START, or a directory.
struct file_cache_entry {
  file_cache_entry* next;
  // Part of the key: the same name searched from another directory may be another file. Null marks
  // an entry of the dirs table.
  include_dir* start;
  // Where the lookup was made, as passed to find_file; included_before compares it with its limit.
  line_map::location_t location;
  // The table holding the entry decides which member is live: file for files, dir for dirs.
  union {
    include_file* file;
    include_dir* dir;
  } u;
};

constexpr size_t pool_entries = 127;

}  // namespace

struct cache_tables {
  // Slot heads by name; a slot may be empty.
  std::unordered_map<std::string, file_cache_entry*> files;
  std::unordered_map<std::string, file_cache_entry*> dirs;
  // Entries are handed out from fixed arrays that never move, so the next pointers and slot heads
  // stay valid as more pools are added.
  std::vector<std::unique_ptr<file_cache_entry[]>> pools;
  // Starting at the full mark makes the first new_entry call allocate a pool.
  size_t pool_used = pool_entries;
  // Full paths, not names, that turned out to be missing. Searches for different names or from
  // different starts share them.
  std::unordered_set<std::string> not_found;
  // The name maps read, freed with the cache.
  std::vector<char**> name_maps;

  // The entry comes back uninitialized, so the caller must set every field.
  file_cache_entry* new_entry() {
    if (pool_used == pool_entries) {
      pools.emplace_back(new file_cache_entry[pool_entries]);
      pool_used = 0;
    }
    return &pools.back()[pool_used++];
  }
};

namespace {

include_state* state_of(preproc_reader* reader) { return &reader->includes; }

char* copy_text(const std::string& text) { return Util::checked_strdup(text.c_str()); }

// The path often is the same pointer as the name, so the two are compared before either is freed.
// Descriptor 0 stands for standard input and is left open.
void free_file(include_file* file) {
  if (file->path != file->name) std::free(file->path);
  std::free(file->name);
  std::free(file->pch_path);
  std::free(file->dir_name);
  std::free(file->text_storage);
  if (file->fd > 0) File_Services::Close(file->fd);
  std::free(file);
}

// The zeroed record starts with error 0 and no text. Its path shares the name's storage until a
// directory is tried, which is why code replacing path first checks whether it differs from name.
include_file* make_file(const char* name, include_dir* dir) {
  auto* file = static_cast<include_file*>(Util::checked_calloc(1, sizeof(include_file)));
  file->name = Util::checked_strdup(name);
  file->path = file->name;
  file->dir = dir;
  file->fd = -1;
  return file;
}

// Pushes at the front, so a slot's list runs from newest to oldest. HEAD is a reference into the
// table and is updated in place.
void add_entry(cache_tables& tables, file_cache_entry*& head, include_dir* start,
               line_map::location_t location, include_file* file) {
  file_cache_entry* entry = tables.new_entry();
  entry->next = head;
  entry->start = start;
  entry->location = location;
  entry->u.file = file;
  head = entry;
}

// find_file creates the slot before it knows the outcome. An exit that adds no entry calls this,
// after which its reference to the slot head may dangle.
void release_empty_slot(cache_tables& tables, const char* name) {
  auto slot = tables.files.find(name);
  if (slot != tables.files.end() && slot->second == nullptr) tables.files.erase(slot);
}

// Between buffers the main file stands in, and that may be null as well.
include_file* current_file(preproc_reader* reader) {
  buffers::input_buffer* top = reader->lexer.buffers.top;
  if (top != nullptr) return static_cast<include_file*>(top->source_file);
  return state_of(reader)->main_file;
}

// Joins DIR and NAME with a '/' unless DIR is empty or ends with one.
std::string join(const char* dir, size_t dir_length, const char* name) {
  std::string path(dir, dir_length);
  if (dir_length != 0 && dir[dir_length - 1] != '/') path += '/';
  path += name;
  return path;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The directory's "header.zql" map: pairs of short name and full path.
char** read_name_map(cache_tables& tables, include_dir* dir) {
  std::vector<char*> pairs;
  pairs.reserve(16);
  std::string text;
  const std::string map_path = join(dir->name, dir->name_length, "header.zql");
  if (File_Services::Read_Whole_File(map_path, text)) {
    size_t i = 0;
    const size_t n = text.size();
    for (;;) {
      while (i < n && is_space(text[i])) ++i;
      if (i == n) break;
      size_t start = i;
      while (i < n && !is_space(text[i])) ++i;
      std::string short_name = text.substr(start, i - start);
      while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
      start = i;
      while (i < n && !is_space(text[i])) ++i;
      std::string full = text.substr(start, i - start);
      while (i < n && text[i] != '\n') ++i;
      if (full.empty()) continue;  // a line with one token maps nothing
      if (full[0] != '/') full = join(dir->name, dir->name_length, full.c_str());
      pairs.push_back(copy_text(short_name));
      pairs.push_back(copy_text(full));
    }
  }
  auto** map = static_cast<char**>(Util::checked_malloc((pairs.size() + 1) * sizeof(char*)));
  for (size_t k = 0; k < pairs.size(); ++k) map[k] = pairs[k];
  map[pairs.size()] = nullptr;
  tables.name_maps.push_back(map);
  return map;
}

// The path the name maps give FILE, or null.
char* remap_name(preproc_reader* reader, include_file* file) {
  cache_tables& tables = *state_of(reader)->tables;
  include_dir* dir = file->dir;
  const char* name = file->name;
  for (;;) {
    if (dir->name_map == nullptr) dir->name_map = read_name_map(tables, dir);
    for (char** pair = dir->name_map; *pair != nullptr; pair += 2)
      if (std::strcmp(pair[0], name) == 0) return Util::checked_strdup(pair[1]);
    const char* slash = std::strchr(name, '/');
    if (name[0] == '/' || slash == nullptr) return nullptr;
    std::string sub(dir->name, dir->name_length);
    if (!sub.empty() && sub.back() != '/') sub += '/';
    sub.append(name, static_cast<size_t>(slash - name) + 1);
    dir = directory_for(reader, sub.c_str(), dir->system_kind);
    name = slash + 1;
  }
}

void print_include_dots(preproc_reader* reader) {
  // The outermost file has depth 1 and gets no dot; depth 3 prints two.
  for (int depth = reader->line_maps->depth; depth > 1; --depth) std::fputc('.', stderr);
}

// Opens CANDIDATE under FILE's record and asks the client whether it is a
// usable precompiled header.
bool validate_pch(preproc_reader* reader, include_file* file, char* candidate) {
  char* saved = file->path;
  // open_cached_file opens whatever path holds, so the candidate is swapped in for the call. The
  // old path is put back on success and failure alike, and on success the descriptor stays open on
  // the precompiled header.
  file->path = candidate;
  bool valid = false;
  if (open_cached_file(file)) {
    valid = reader->callbacks.check_precompiled_header(reader, candidate, file->fd);
    if (!valid) {
      File_Services::Close(file->fd);
      file->fd = -1;
    }
  }
  file->path = saved;
  if (reader->options.report_include_names) {
    print_include_dots(reader);
    std::fprintf(stderr, "%c %s\n", valid ? '!' : 'x', candidate);
  }
  return valid;
}

// Looks for path plus ".gch", so "inc/a.h" is tried as "inc/a.h.gch". That may be one file or a
// directory of variants, of which the first valid one wins. INVALID_PCH is set when candidates
// exist but none passes, letting find_file explain a later failure.
bool try_precompiled_header(preproc_reader* reader, include_file* file, bool* invalid_pch) {
  if (file->name[0] == '\0' || reader->callbacks.check_precompiled_header == nullptr) return false;
  include_state* s = state_of(reader);
  // A precompiled header is considered only while nothing but implicit preincludes has been
  // recorded since the main file. The list has the newest file first, so the walk can stop at
  // main_file.
  for (include_file* f = s->all_files; f != nullptr && f != s->main_file; f = f->next_file)
    if (!f->implicit_preinclude) return false;
  const std::string candidate = std::string(file->path) + ".gch";
  File_Services::File_Status status;
  if (!File_Services::Status_Of(candidate, status)) return false;
  bool valid = false;
  if (status.Directory) {
    std::vector<std::string> names;
    if (File_Services::List_Directory(candidate, names)) {
      for (const std::string& entry : names) {
        char* path = copy_text(candidate + '/' + entry);
        if (validate_pch(reader, file, path)) {
          // The record takes over the string, and free_file releases it; rejected candidates are
          // freed here.
          file->pch_path = path;
          valid = true;
          break;
        }
        std::free(path);
      }
    }
  } else {
    char* path = copy_text(candidate);
    if (validate_pch(reader, file, path)) {
      file->pch_path = path;
      valid = true;
    } else {
      std::free(path);
    }
  }
  if (!valid) *invalid_pch = true;
  return valid;
}

// True means the search is over, which includes a file that exists but can't be opened: that is
// reported at once and error stays set. False means missing here, so find_file goes on to the next
// directory.
bool try_directory(preproc_reader* reader, include_file* file, line_map::location_t location,
                   bool* invalid_pch) {
  include_state* s = state_of(reader);
  include_dir* dir = file->dir;
  char* path = nullptr;
  if (reader->options.remap_file_names) path = remap_name(reader, file);
  if (path == nullptr) {
    if (dir->make_path != nullptr) {
      path = dir->make_path(file->name, dir);
      // The directory's own path builder declined the name. The path becomes null, which is why
      // report_open_failure can fall back on the name.
      if (path == nullptr) {
        file->error = ENOENT;
        if (file->path != file->name) std::free(file->path);
        file->path = nullptr;
        return false;
      }
    } else {
      path = copy_text(join(dir->name, dir->name_length, file->name));
    }
  }
  if (reader->options.shorten_system_paths && dir->system_kind != 0) {
    std::string canonical;
    // The resolved path is taken only when strictly shorter; on a tie the path as searched is
    // kept.
    if (File_Services::Real_Path(path, canonical) && canonical.size() < std::strlen(path)) {
      std::free(path);
      path = copy_text(canonical);
    }
  }
  // A path gets into not_found only after both its precompiled header and the plain file were
  // looked for, so a hit skips both.
  if (s->tables->not_found.count(path) != 0) {
    std::free(path);
    file->error = ENOENT;
    return false;
  }
  if (file->path != file->name) std::free(file->path);
  file->path = path;
  if (try_precompiled_header(reader, file, invalid_pch)) return true;
  if (open_cached_file(file)) return true;
  if (file->error != ENOENT) {
    report_open_failure(reader, file, false, location);
    return true;
  }
  // The set stores its own copy of the text, so the path can be freed right after. Resetting path
  // to name leaves no dangling pointer for the next directory.
  s->tables->not_found.insert(path);
  std::free(path);
  file->path = file->name;
  return false;
}

}  // namespace

void init_file_cache(preproc_reader* reader) {
  include_state* s = state_of(reader);
  s->tables = new cache_tables;
  s->tables->files.reserve(127);
  s->tables->dirs.reserve(127);
  s->tables->not_found.reserve(127);
  // Both pseudo directories have an empty name, so joining leaves a file name unchanged, and no
  // next, so a search ends after one try. Their distinct addresses serve as separate cache keys.
  s->no_search_dir = include_dir{};
  s->no_search_dir.name = "";
  s->fake_include_dir = include_dir{};
  s->fake_include_dir.name = "";
}

void destroy_file_cache(preproc_reader* reader) {
  include_state* s = state_of(reader);
  // Makes a second call, or one before init_file_cache, do nothing.
  if (s->tables == nullptr) return;
  // Directories made by directory_for belong to the cache and are freed here. Those of the include
  // chains belong to the caller and merely lose their map pointer below.
  for (auto& slot : s->tables->dirs) {
    include_dir* dir = slot.second->u.dir;
    std::free(const_cast<char*>(dir->name));
    std::free(dir);
  }
  for (char** map : s->tables->name_maps) {
    for (char** p = map; *p != nullptr; ++p) std::free(*p);
    std::free(map);
  }
  // A directory of a chain may outlive the reader: it forgets the map.
  for (include_dir* dir = s->quote_head; dir != nullptr; dir = dir->next) dir->name_map = nullptr;
  s->no_search_dir.name_map = nullptr;
  s->fake_include_dir.name_map = nullptr;
  forget_file_entries(reader);
  for (include_file* file = s->all_files; file != nullptr;) {
    include_file* next = file->next_file;
    free_file(file);
    file = next;
  }
  s->all_files = nullptr;
  s->main_file = nullptr;
  delete s->tables;
  s->tables = nullptr;
}

// The include chains survive, as init_file_cache leaves their heads alone. Pointers to file
// records obtained earlier become invalid.
void clear_file_cache(preproc_reader* reader) {
  destroy_file_cache(reader);
  init_file_cache(reader);
}

// The bracket chain is a tail of the quote chain: with A, B, C and BRACKET at B, quoted names
// search all three and angled names B and C. If BRACKET isn't found on the chain, both searches
// start at QUOTE. The name lengths that path joining relies on are set here.
void set_include_chains(preproc_reader* reader, include_dir* quote, include_dir* bracket,
                        bool quote_ignores_source_dir) {
  include_state* s = state_of(reader);
  s->quote_head = quote;
  s->bracket_head = quote;
  s->quote_ignores_source_dir = quote_ignores_source_dir;
  for (include_dir* dir = quote; dir != nullptr; dir = dir->next) {
    if (dir == bracket) s->bracket_head = bracket;
    dir->name_map = nullptr;
    dir->name_length = static_cast<uint32_t>(std::strlen(dir->name));
  }
}

// Directories are keyed by exact spelling, so "inc" and "inc/" are two records. SYSTEM_KIND counts
// only on the first call for a name; later calls get the existing record unchanged.
include_dir* directory_for(preproc_reader* reader, const char* name, uint8_t system_kind) {
  include_state* s = state_of(reader);
  file_cache_entry*& head = s->tables->dirs[name];
  if (head != nullptr) return head->u.dir;
  auto* dir = static_cast<include_dir*>(Util::checked_calloc(1, sizeof(include_dir)));
  // A search starting in this directory continues along the quote chain. The link is taken once,
  // from the chain in force at creation.
  dir->next = s->quote_head;
  dir->name = Util::checked_strdup(name);
  dir->name_length = static_cast<uint32_t>(std::strlen(name));
  dir->system_kind = system_kind;
  file_cache_entry* entry = s->tables->new_entry();
  entry->next = nullptr;
  entry->start = nullptr;
  entry->location = 0;
  entry->u.dir = dir;
  head = entry;
  return dir;
}

const char* file_dir_name(include_file* file) {
  if (file->dir_name == nullptr) {
    // The directory is a leading part of the path, so its length alone is enough to copy it. The
    // result is kept in the record, and a later change of path doesn't update it.
    const size_t length = Osint::Directory_Of_Text(file->path).size();
    file->dir_name = static_cast<char*>(Util::checked_malloc(length + 1));
    std::memcpy(file->dir_name, file->path, length);
    file->dir_name[length] = '\0';
  }
  return file->dir_name;
}

include_dir* search_start(preproc_reader* reader, const char* name, bool angle, int include_kind,
                          bool quiet) {
  include_state* s = state_of(reader);
  // Absolute names share one start, so they hit the same cache entry wherever they are included
  // from.
  if (name[0] == '/') return &s->no_search_dir;
  include_file* file = current_file(reader);
  include_dir* dir = nullptr;
  if (include_kind == include_next && file != nullptr && file->dir != nullptr &&
      file->dir != &s->no_search_dir) {
    // Resumes just after the directory where the current file was found. This is null when that
    // was the last one, which the check at the end reports unless QUIET.
    dir = file->dir->next;
  } else if (angle) {
    dir = s->bracket_head;
  } else if (include_kind == include_command_line) {
    dir = directory_for(reader, "./", 0);
  } else if (s->quote_ignores_source_dir) {
    dir = s->quote_head;
  } else {
    buffers::input_buffer* top = reader->lexer.buffers.top;
    // A header beside a system header inherits its system level, since the directory takes the
    // level of the including buffer.
    const uint8_t system_kind = top == nullptr ? 0 : top->system_level;
    dir = directory_for(reader, file == nullptr ? "" : file_dir_name(file), system_kind);
  }
  if (dir == nullptr && !quiet)
    errors::preproc_error(reader, errors::level_error, "no include path in which to search for %s",
                          name);
  return dir;
}

include_file* find_file(preproc_reader* reader, const char* name, include_dir* start, bool angle,
                        int lookup_kind, line_map::location_t location) {
  if (start == nullptr) {
    errors::preproc_error_at(reader, errors::level_ice, location, "NULL directory in find_file");
    return nullptr;
  }
  include_state* s = state_of(reader);
  cache_tables& tables = *s->tables;
  // Creates an empty slot for a new name. The reference survives later insertions into the table,
  // even a rehash, but not erasure of this slot.
  file_cache_entry*& head = tables.files[name];
  for (file_cache_entry* e = head; e != nullptr; e = e->next) {
    if (e->start != start) continue;
    include_file* cached = e->u.file;
    // An earlier presence test found nothing and kept silent. The first real lookup reports the
    // failure, and clearing the flag keeps it from being repeated.
    if (cached->deferred_error && lookup_kind == lookup_normal) {
      report_open_failure(reader, cached, angle, location);
      cached->deferred_error = 0;
    }
    return cached;
  }
  include_file* file = make_file(name, start);
  include_file* current = current_file(reader);
  // Files pulled in by an implicit preinclude count as implicit too, so they don't stop
  // try_precompiled_header from considering later candidates.
  file->implicit_preinclude =
      lookup_kind == lookup_preinclude || (current != nullptr && current->implicit_preinclude);
  bool invalid_pch = false;
  bool passed_bracket = false;
  bool passed_quote = false;
  include_file* reused = nullptr;
  include_dir* reused_start = nullptr;
  if (lookup_kind == lookup_fake) {
    // No disk access takes place. The error stays 0, so included sees the name as found, while
    // read_cached_file refuses to read it.
    file->dont_read = 1;
  } else {
    for (;;) {
      if (try_directory(reader, file, location, &invalid_pch)) break;
      // The record's directory moves along with the search, so in the end it names where the file
      // was found, which include_next needs.
      file->dir = file->dir->next;
      if (file->dir == nullptr) {
        // The chain is exhausted, and the client gets a last chance to supply a path and, through
        // WHERE, a directory.
        if (reader->callbacks.find_missing_header != nullptr) {
          void* where = file->dir;
          const char* found = reader->callbacks.find_missing_header(reader, name, &where);
          if (found != nullptr) {
            file->dir = static_cast<include_dir*>(where);
            if (file->path != file->name) std::free(file->path);
            file->path = Util::checked_strdup(found);
            if (open_cached_file(file)) {
              // The client's answer may depend on more than name and start, so no cache entry is
              // made and the next lookup asks again. The record still joins all_files so that it
              // gets freed.
              release_empty_slot(tables, name);
              file->next_file = s->all_files;
              s->all_files = file;
              return file;
            }
          }
        }
        if (invalid_pch) {
          errors::preproc_error(reader, errors::level_error,
                                "one or more PCH files were found, but they were invalid");
          if (!reader->options.warn_invalid_pch)
            errors::preproc_error(reader, errors::level_note,
                                  "use -Winvalid-pch for more information");
        }
        // A missing preinclude is no error. Nothing is recorded for the name, though the paths
        // tried remain in not_found.
        if (lookup_kind == lookup_preinclude) {
          free_file(file);
          release_empty_slot(tables, name);
          return nullptr;
        }
        if (lookup_kind == lookup_presence)
          file->deferred_error = 1;
        else
          report_open_failure(reader, file, angle, location);
        break;
      }
      if (file->dir == s->bracket_head) passed_bracket = true;
      if (file->dir == s->quote_head) passed_quote = true;
      // Only the chain heads get extra entries, so the cache is consulted again just there. If the
      // name was already searched from this head, the rest of the walk would repeat that search,
      // and its result is taken over.
      if (file->dir != s->bracket_head && file->dir != s->quote_head) continue;
      file_cache_entry* e = head;
      while (e != nullptr && e->start != file->dir) e = e->next;
      if (e != nullptr) {
        reused = e->u.file;
        reused_start = e->start;
        free_file(file);
        file = reused;
        break;
      }
    }
  }
  // A reused record is already linked; linking it twice would corrupt the list and free it twice.
  if (reused == nullptr) {
    file->next_file = s->all_files;
    s->all_files = file;
  }
  // Besides the start, each chain head passed on the way gets an entry. If a search from D runs
  // through A (quote head) and B (bracket head) and succeeds in C, entries for D, B and A are
  // added, and a later angled include hits B's. The conditions below leave out a head that already
  // has an entry.
  add_entry(tables, head, start, location, file);
  if (passed_bracket && s->bracket_head != start && s->bracket_head != reused_start)
    add_entry(tables, head, s->bracket_head, location, file);
  if (passed_quote && s->quote_head != start && s->quote_head != reused_start &&
      s->quote_head != s->bracket_head)
    add_entry(tables, head, s->quote_head, location, file);
  return file;
}

// Fills file_status and leaves the descriptor open for read_cached_file. On failure fd is -1 and
// error holds the cause.
bool open_cached_file(include_file* file) {
  // An empty path means standard input.
  if (file->path[0] == '\0') {
    file->fd = 0;
  } else {
    file->fd = File_Services::Open_For_Reading(file->path);
    if (file->fd < 0) {
      // A path running through something that isn't a directory counts as missing, so the search
      // continues instead of stopping with an error.
      file->error = errno == ENOTDIR ? ENOENT : errno;
      return false;
    }
  }
  if (File_Services::Status_Of_Open(file->fd, file->file_status)) {
    if (!file->file_status.Directory) {
      file->error = 0;
      return true;
    }
    // A directory with the header's name also counts as missing, so later directories are still
    // tried.
    errno = ENOENT;
  }
  // Saved before the close, which may change errno.
  file->error = errno;
  if (file->fd > 0) File_Services::Close(file->fd);
  file->fd = -1;
  return false;
}

// READER may be null, as from load_converted_source, and failures to read are then silent. True
// means the bytes were read; whether conversion gave text is told by text_valid.
bool read_whole_file(preproc_reader* reader, include_file* file, line_map::location_t location,
                     const char* charset) {
  if (file->file_status.Block_Device) {
    if (reader != nullptr)
      errors::preproc_error_at(reader, errors::level_error, location, "%s is a block device",
                               file->path);
    return false;
  }
  const bool regular = file->file_status.Regular;
  // A regular file has a known size and gets one read. Other inputs, such as pipes, start with
  // 8192 bytes and double when full: 10000 bytes end up in a buffer of 16384, and a read returning
  // nothing ends the loop.
  size_t size = regular ? static_cast<size_t>(file->file_status.Length) : 8192;
  auto* buffer = static_cast<unsigned char*>(Util::checked_malloc(size + 16));
  size_t total = 0;
  for (;;) {
    int64_t got = 0;
    if (!File_Services::Read(file->fd, reinterpret_cast<char*>(buffer) + total,
                             static_cast<int64_t>(size - total), got)) {
      if (reader != nullptr)
        errors::preproc_errno_file_error(reader, errors::level_error, file->path, location);
      std::free(buffer);
      return false;
    }
    total += static_cast<size_t>(got);
    // A regular file is read up to its size at open: growth is ignored.
    if (regular || got == 0) break;
    if (total == size) {
      size *= 2;
      buffer = static_cast<unsigned char*>(Util::checked_realloc(buffer, size + 16));
    }
  }
  if (regular && total < size && reader != nullptr)
    errors::preproc_warning_with_line(reader, errors::reason_none, location, 0,
                                      "%s is shorter than expected", file->path);
  const charset::converted_file converted =
      charset::convert_source_file(reader, charset, buffer, size + 16, total);
  file->text = converted.text;
  file->text_storage = converted.buffer;
  // From here on Length is the size of the converted text, no longer that on disk.
  file->file_status.Length = static_cast<int64_t>(converted.length);
  file->text_valid = converted.text != nullptr;
  return true;
}

bool read_cached_file(preproc_reader* reader, include_file* file, line_map::location_t location) {
  // A file that failed earlier isn't tried again, nor is a fake one.
  if (file->dont_read || file->error != 0) return false;
  if (file->fd == -1 && !open_cached_file(file)) {
    report_open_failure(reader, file, false, location);
    return false;
  }
  const bool read = read_whole_file(reader, file, location, reader->options.input_charset_name);
  // A failed read is remembered, so the error comes up once.
  file->dont_read = !read;
  if (file->fd > 0) File_Services::Close(file->fd);
  // Marks the file as closed, so a later read opens it anew.
  file->fd = -1;
  return read;
}

void report_open_failure(preproc_reader* reader, include_file* file, bool angle,
                         line_map::location_t location) {
  buffers::input_buffer* top = reader->lexer.buffers.top;
  // Before the first line is entered there is no system header to speak of.
  const bool sys =
      top != nullptr && reader->line_maps->top_line_location > 1 && top->system_level != 0;
  const int rule_level = reader->options.dependency_options.rule_level;
  // Level 0 never qualifies, level 1 covers quoted names outside system headers, and a higher
  // level covers all. At level 1, a missing angled header thus gets just a warning below, unless
  // preprocessed output is needed.
  const bool print_dependency = rule_level > ((angle || sys) ? 1 : 0);
  const int error = file->error;
  if (!print_dependency && rule_level != 0 && !reader->options.preprocessed_output_needed) {
    errors::preproc_error_at(reader, errors::level_warning, location, "%s: %s",
                             file->path != nullptr ? file->path : file->name, std::strerror(error));
    return;
  }
  if (print_dependency && error == ENOENT &&
      reader->options.dependency_options.missing_header_flag) {
    // A header that will be made later: a prerequisite all the same.
    if (mkdeps::deps_record* deps = reader::dependency_record(reader))
      mkdeps::deps_add_dep(deps, file->name);
    // With output to produce, the missing text matters, so the fatal error below follows even
    // though the dependency was recorded.
    if (!reader->options.preprocessed_output_needed) return;
  }
  errors::preproc_error_at(reader, errors::level_fatal, location, "%s: %s",
                           file->path != nullptr ? file->path : file->name, std::strerror(error));
}

bool has_header(preproc_reader* reader, const char* name, bool angle, int include_kind) {
  include_dir* start = search_start(reader, name, angle, include_kind, true);
  if (start == nullptr) return false;
  include_file* file = find_file(reader, name, start, angle, lookup_presence, 0);
  // A file that exists but can't be opened still counts as present; only a missing one doesn't.
  return file != nullptr && file->error != ENOENT;
}

// Returns 1 if the named file is newer than the current one, 0 if not or if there is no current
// file, and -1 if it can't be found or opened.
int compare_file_date(preproc_reader* reader, const char* name, bool angle) {
  include_dir* start = search_start(reader, name, angle, include_plain, false);
  if (start == nullptr) return -1;
  include_file* file = find_file(reader, name, start, angle, lookup_normal, 0);
  if (file == nullptr || file->error != 0) return -1;
  // The date was taken when the file was opened, so the descriptor isn't needed; read_cached_file
  // reopens the file if its text is wanted.
  if (file->fd > 0) {
    File_Services::Close(file->fd);
    file->fd = -1;
  }
  include_file* current = current_file(reader);
  if (current == nullptr) return 0;
  return file->file_status.Modification_Time > current->file_status.Modification_Time ? 1 : 0;
}

namespace {

bool included_up_to(preproc_reader* reader, const char* name, const line_map::location_t* limit) {
  cache_tables& tables = *state_of(reader)->tables;
  // Uses find rather than indexing, so that asking about an unknown name leaves no empty slot
  // behind.
  auto slot = tables.files.find(name);
  if (slot == tables.files.end()) return false;
  for (file_cache_entry* e = slot->second; e != nullptr; e = e->next)
    if (e->start != nullptr && e->u.file->error == 0 && (limit == nullptr || e->location <= *limit))
      return true;
  return false;
}

}  // namespace

bool included(preproc_reader* reader, const char* name) {
  return included_up_to(reader, name, nullptr);
}

bool included_before(preproc_reader* reader, const char* name, line_map::location_t location) {
  // Ad hoc locations don't sort with ordinary ones, so the underlying position is compared
  // instead.
  if (line_map::is_adhoc_location(location))
    location = line_map::adhoc_location_locus(reader->line_maps, location);
  return included_up_to(reader, name, &location);
}

void fake_include(preproc_reader* reader, const char* name) {
  // search_start never returns this start directory, so the entry satisfies included without
  // hiding a real file of the same name from later lookups.
  find_file(reader, name, &state_of(reader)->fake_include_dir, false, lookup_fake, 0);
}

const char* probe_header_path(preproc_reader* reader, const char* name, bool angle,
                              line_map::location_t location) {
  include_dir* start = search_start(reader, name, angle, include_plain, false);
  if (start == nullptr) return nullptr;
  include_file* file = find_file(reader, name, start, angle, lookup_normal, location);
  // The string belongs to the file record and lasts no longer than the cache.
  return file == nullptr ? nullptr : file->path;
}

converted_source load_converted_source(const char* path, const char* charset) {
  // A temporary record on the stack lets the normal open and read code work without a reader or
  // cache. Its name and path are the caller's string, so free_file must not be used on it.
  include_file file{};
  file.name = const_cast<char*>(path);
  file.path = file.name;
  file.fd = -1;
  converted_source result{nullptr, nullptr, 0};
  if (open_cached_file(&file)) {
    if (read_whole_file(nullptr, &file, 0, charset) && file.text_valid) {
      // The storage passes to the caller. On failure all fields of the result stay null or zero.
      result.storage = file.text_storage;
      result.text = file.text;
      result.length = static_cast<size_t>(file.file_status.Length);
    } else {
      std::free(file.text_storage);
    }
    if (file.fd > 0) File_Services::Close(file.fd);
  }
  return result;
}

void report_missing_guards(preproc_reader* reader) {
  include_state* s = state_of(reader);
  std::vector<const char*> paths;
  for (const auto& slot : s->tables->files) {
    const file_cache_entry* newest = slot.second;
    if (newest == nullptr || newest->start == nullptr) continue;
    const include_file* file = newest->u.file;
    // Picks files entered exactly once that have neither a guard macro nor a once-only mark. The
    // main file is left out, as it isn't included by another.
    if (!file->once_only && file->guard_macro == nullptr && file->stack_count == 1 &&
        file != s->main_file)
      paths.push_back(file->path);
  }
  if (paths.empty()) return;
  // The hash table has no fixed order; sorting makes the listing the same from run to run. The
  // elements are pointers, so the comparison dereferences once more to reach the text.
  std::qsort(paths.data(), paths.size(), sizeof(const char*), [](const void* a, const void* b) {
    return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b));
  });
  std::fputs(dgettext("morvet-14", "Multiple include guards may be useful for:\n"), stderr);
  for (const char* path : paths) {
    std::fputs(path, stderr);
    std::fputc('\n', stderr);
  }
}

buffers::input_buffer* current_buffer(preproc_reader* reader) { return reader->lexer.buffers.top; }

// BUFFER must not be null, though current_buffer can return null when no buffer is active.
include_file* buffer_file(const buffers::input_buffer* buffer) {
  return static_cast<include_file*>(buffer->source_file);
}

buffers::input_buffer* buffer_below(const buffers::input_buffer* buffer) { return buffer->below; }

}  // namespace files
