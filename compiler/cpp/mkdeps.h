// Dependency output: the names a translation unit depends on (its targets,
// the files it read, the modules it provides and imports), written as make
// rules wrapped at a column limit, or as a JSON module-dependency
// description; and the prerequisite list saved to a stream and read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "compiler/cpp/reader.h"

namespace mkdeps {

// A growing list of private heap copies of names.
struct name_list {
  char** names = nullptr;
  size_t count = 0;
  size_t capacity = 0;
};

// A directory prefix stripped from the names added.
struct search_prefix {
  char* text;
  size_t length;
};

struct deps_record {
  // The targets added unquoted come first, then the quoted ones.
  name_list target_names;
  // The first is the main source file.
  name_list prerequisites;
  char* primary_output_name = nullptr;
  name_list other_outputs;
  search_prefix* search_prefixes = nullptr;
  size_t search_prefix_count = 0;
  size_t search_prefix_capacity = 0;
  name_list required_modules;
  char* provided_module = nullptr;
  char* module_output = nullptr;
  uint8_t header_unit_flag = 0;
  uint8_t interface_flag = 0;
  // How many leading entries of target_names are unquoted.
  uint16_t unquoted_targets = 0;
};

// Nothing to set up: the escaping buffer is made on first use.
void initialize();

deps_record* deps_create();
void deps_destroy(deps_record* record);

// NAME without the first search prefix (from the last added) that it
// starts with, followed by '/' and not by "../", and without leading "./".
const char* strip_search_prefix(const deps_record* record, const char* name);

void add_target_name(deps_record* record, const char* name, bool quote);
// The default target "<base>.o" of SOURCE_NAME ("-" for an empty name),
// only while the record has no targets.
void add_object_target(deps_record* record, const char* source_name);
void add_output_name(deps_record* record, const char* name, bool is_primary);
void deps_add_dep(deps_record* record, const char* name);
// Splits TEXT at every ':' into prefixes (an empty piece included).
void add_search_prefixes(deps_record* record, const char* text);
void deps_add_module_target(deps_record* record, const char* module_name,
                            const char* module_file_name, bool is_header_unit, bool is_exported);
void add_required_module(deps_record* record, const char* module_name);

// NAME then SUFFIX (null for none) escaped for make: spaces and tabs with a
// backslash (the backslashes right before them doubled), '#' with a
// backslash, '$' as "$$".
std::string escape_for_make(const char* name, const char* suffix);
// Writes NAME (escaped with SUFFIX when QUOTE) after COLUMN, breaking the
// line first when it would pass LIMIT (0: never); the new column.
unsigned write_wrapped_name(const char* name, FILE* stream, unsigned column, unsigned limit,
                            bool quote, const char* suffix);
// The make rules of RECORD under OPTIONS, wrapped at LIMIT (0: never; 1 to
// 33 are taken as 34).
void write_make_rules(const deps_record* record, const reader::dependency_options& options,
                      FILE* stream, unsigned limit);
void write_module_json(const deps_record* record, FILE* stream);
// TEXT as a JSON string; a text that is not valid UTF-8 is written as null.
void emit_json_text(const char* text, FILE* stream);

// 0, or -1 when writing or reading fails.  Restoring adds every name that
// differs from OWN_NAME; with no OWN_NAME the names are read and dropped.
int save_prerequisites(const deps_record* record, FILE* stream);
int restore_prerequisites(deps_record* record, FILE* stream, const char* own_name);

// The same outputs as files through the disk seam: the make rules and the
// JSON description replace PATH whole or leave it as it was; false with
// errno set on failure.
bool write_make_rules_file(const deps_record* record, const reader::dependency_options& options,
                           const std::string& path, unsigned limit);
bool write_module_json_file(const deps_record* record, const std::string& path);
bool save_prerequisites_file(const deps_record* record, const std::string& path);
bool restore_prerequisites_file(deps_record* record, const std::string& path, const char* own_name);

}  // namespace mkdeps
