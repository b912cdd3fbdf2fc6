// The file cache: every file the preprocessor reads is found here.  The
// include directories form chains (the quote chain continues into the
// bracket chain); a lookup starts at a directory of a chain and walks it,
// and its result is cached per (name, starting directory), so that a header
// included from many places is searched once.  Paths known not to exist
// are never opened again, a directory's "header.zql" map may redirect
// names, and a precompiled header next to a found file may replace it.
// Files are opened and read through the disk seam, converted from the
// input character set, and failures are reported through the reader's
// diagnostics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "compiler/cpp/line-map.h"
#include "core/file_services.h"

struct preproc_reader;

namespace symtab {
struct ident_node;
}

namespace buffers {
struct input_buffer;
}

namespace files {

// One directory of a search chain, made by the client for the chains or by
// the cache for the directory of a file.
struct include_dir {
  include_dir* next;
  const char* name;  // no trailing '/' required
  uint32_t name_length;
  // 0 a user directory, 1 a system one, 2 a system one whose headers are
  // C code in C++.
  uint8_t system_kind;
  uint8_t client_bytes[2];
  // Pairs of (short name, full path), ended by a null entry; read on first
  // use, null until then.
  char** name_map;
  // When present, makes the path of NAME in DIR (null: not in DIR).
  char* (*make_path)(const char* name, include_dir* dir);
  uint64_t client_device;
  uint64_t client_inode;
};

// One file found or looked for.
struct include_file {
  char* name;      // as written
  char* path;      // the path used; NAME itself while not found
  char* pch_path;  // the precompiled header chosen, or null
  char* dir_name;  // the directory part of PATH, on first need
  include_file* next_file;
  const unsigned char* text;
  unsigned char* text_storage;
  symtab::ident_node* guard_macro;
  include_dir* dir;  // where the search stands, or where it was found
  File_Services::File_Status file_status;
  int fd;
  int error;  // errno of the last failed open; ENOENT when not found
  uint16_t stack_count;
  uint8_t once_only : 1;
  uint8_t dont_read : 1;
  uint8_t text_valid : 1;
  uint8_t implicit_preinclude : 1;
  uint8_t deferred_error : 1;
  int8_t header_unit_state : 2;  // 0 unknown, 1 header unit, -1 ordinary
};

// What stacks a file.
enum include_kind {
  include_plain,
  include_next,
  include_import,
  include_command_line,
  include_default_preinclude,
  include_main_file,
  include_main_preprocessed,
};

// How find_file looks.
enum lookup_kind {
  lookup_normal,
  lookup_fake,        // record the name without reading it
  lookup_preinclude,  // a missing file is no error
  lookup_presence,    // a failure is remembered, not reported
};

struct cache_tables;

// The reader's include state: the chains and the cache.
struct include_state {
  include_dir* quote_head;
  include_dir* bracket_head;
  // The directory of absolute names, and of a main file not searched for.
  include_dir no_search_dir;
  // The directory of the files a precompiled header's user fakes having
  // included.
  include_dir fake_include_dir;
  bool quote_ignores_source_dir;
  bool seen_once_only;
  include_file* main_file;
  include_file* all_files;  // newest first
  cache_tables* tables;
  // The list of files read back from a precompiled header (one a reader),
  // null until read.
  void* loaded_file_entries;
};

void init_file_cache(preproc_reader* reader);
void destroy_file_cache(preproc_reader* reader);
void clear_file_cache(preproc_reader* reader);

// Installs the chains: the bracket chain is the tail of the quote chain
// that starts at BRACKET.
void set_include_chains(preproc_reader* reader, include_dir* quote, include_dir* bracket,
                        bool quote_ignores_source_dir);

// Where a lookup of NAME starts, or null (reported unless QUIET).
include_dir* search_start(preproc_reader* reader, const char* name, bool angle, int include_kind,
                          bool quiet);
// The file of NAME searched from START: cached, found, or with its error.
// Null for a missing pre-include, or after an internal error.
include_file* find_file(preproc_reader* reader, const char* name, include_dir* start, bool angle,
                        int lookup_kind, line_map::location_t location);
// The directory record of NAME, made once per name.
include_dir* directory_for(preproc_reader* reader, const char* name, uint8_t system_kind);

bool open_cached_file(include_file* file);
bool read_cached_file(preproc_reader* reader, include_file* file, line_map::location_t location);
// Reads an open FILE whole and converts it from CHARSET; READER may be
// null, then nothing is reported.
bool read_whole_file(preproc_reader* reader, include_file* file, line_map::location_t location,
                     const char* charset);
void report_open_failure(preproc_reader* reader, include_file* file, bool angle,
                         line_map::location_t location);

bool has_header(preproc_reader* reader, const char* name, bool angle, int include_kind);
// -1 when NAME is not found, 1 when it is newer than the current file, else 0.
int compare_file_date(preproc_reader* reader, const char* name, bool angle);
bool included(preproc_reader* reader, const char* name);
bool included_before(preproc_reader* reader, const char* name, line_map::location_t location);
inline bool lookup_failed(const include_file* file) { return file->error != 0; }
void fake_include(preproc_reader* reader, const char* name);
const char* probe_header_path(preproc_reader* reader, const char* name, bool angle,
                              line_map::location_t location);

// One file read and converted outside any reader; all empty on failure.
struct converted_source {
  unsigned char* storage;  // to free
  const unsigned char* text;
  size_t length;
};
converted_source load_converted_source(const char* path, const char* charset);

// Stacking files as input.  Each answers whether a buffer was pushed: a
// file that is once-only, guarded by a macro now defined, replaced by a
// precompiled header or seen before under another name is not.
bool stack_include(preproc_reader* reader, const char* name, bool angle, int include_kind,
                   line_map::location_t location);
void push_command_line_include(preproc_reader* reader, const char* name);
bool push_default_include(preproc_reader* reader, const char* name);
bool stack_file(preproc_reader* reader, include_file* file, int include_kind,
                line_map::location_t location);
// Marks FILE once-only (#pragma once, #import: it is never entered
// again) and notes in the reader that some file is.  FILE may be null (a
// buffer of no file).
void mark_once_only(preproc_reader* reader, include_file* file);
// The current buffer's file, none inside a string buffer.
include_file* current_buffer_file(preproc_reader* reader);
// A file's buffer ends: its include guard is recorded, STORAGE freed.
void pop_file_buffer(preproc_reader* reader, include_file* file, void* storage);
// The current buffer becomes a system header (IMPLICIT_EXTERN_C: one whose
// contents are C code in C++) or an ordinary file again, from its current
// line on: the line maps and the client are told of the change.
void make_system_header(preproc_reader* reader, bool system, bool implicit_extern_c);
void change_file(preproc_reader* reader, int reason, const char* name);
// Makes the main file, already entered, what an include would have made.
void cpp_retrofit_as_include(preproc_reader* reader);
const char* find_header_unit(preproc_reader* reader, const char* name, bool angle,
                             line_map::location_t location);
// Lists on standard error the files read once without a guard.
void report_missing_guards(preproc_reader* reader);
// The list of files a precompiled header saw: written by its producer,
// read back (one list a reader) by its user.
bool save_file_entries(preproc_reader* reader, FILE* stream);
bool read_file_entries(preproc_reader* reader, FILE* stream);
// Forgets the list read back; the reader's destruction does too.
void forget_file_entries(preproc_reader* reader);

// The directory part of FILE's path (up to and including its last '/').
const char* file_dir_name(include_file* file);
inline const char* file_name(const include_file* file) { return file->name; }
inline const char* file_path(const include_file* file) { return file->path; }
inline include_dir* file_dir(const include_file* file) { return file->dir; }
inline const File_Services::File_Status& file_status(const include_file* file) {
  return file->file_status;
}
buffers::input_buffer* current_buffer(preproc_reader* reader);
include_file* buffer_file(const buffers::input_buffer* buffer);
buffers::input_buffer* buffer_below(const buffers::input_buffer* buffer);

}  // namespace files
