/*
 * Holds the tables that the preprocessor's set-up reads and the small functions that look things
 * up in them or change a reader's record. A -std= value becomes a language kind, and that kind
 * selects a row of options to copy into the reader. The builtin and named operator tables are
 * walked when names are entered into the identifier tables. The trigraph map starts empty here and
 * is filled by the library's start-up.
 */
#include "compiler/cpp/reader.h"

#include <cstring>

#include "compiler/cpp/token.h"

namespace reader {

// A row's position is its language kind, because set_reader_language uses the kind as the index.
// The order in the .def file must therefore match the kinds' values.
const language_row language_table[language_kind_count] = {
#define LANGUAGE_KIND(kind, ...) {__VA_ARGS__},
#include "compiler/cpp/language-kinds.def"
};

namespace {

struct std_name {
  const char* name;
  language_kind kind;
};

// The values of -std= and the language kinds they choose.
const std_name std_names[] = {
    {"c89", c89_iso},
    {"c90", c89_iso},
    {"iso9899:1990", c89_iso},
    {"gnu89", c89_extended},
    {"gnu90", c89_extended},
    {"iso9899:199409", c94_iso},
    {"c99", c99_iso},
    {"c9x", c99_iso},
    {"iso9899:1999", c99_iso},
    {"gnu99", c99_extended},
    {"gnu9x", c99_extended},
    {"c11", c11_iso},
    {"c1x", c11_iso},
    {"iso9899:2011", c11_iso},
    {"gnu11", c11_extended},
    {"gnu1x", c11_extended},
    {"c17", c17_iso},
    {"c18", c17_iso},
    {"iso9899:2017", c17_iso},
    {"iso9899:2018", c17_iso},
    {"gnu17", c17_extended},
    {"gnu18", c17_extended},
    {"c2x", c23_iso},
    {"c23", c23_iso},
    {"gnu2x", c23_extended},
    {"gnu23", c23_extended},
    {"c++98", cxx98_iso},
    {"c++03", cxx98_iso},
    {"gnu++98", cxx98_extended},
    {"gnu++03", cxx98_extended},
    {"c++11", cxx11_iso},
    {"c++0x", cxx11_iso},
    {"gnu++11", cxx11_extended},
    {"gnu++0x", cxx11_extended},
    {"c++14", cxx14_iso},
    {"c++1y", cxx14_iso},
    {"gnu++14", cxx14_extended},
    {"gnu++1y", cxx14_extended},
    {"c++17", cxx17_iso},
    {"c++1z", cxx17_iso},
    {"gnu++17", cxx17_extended},
    {"gnu++1z", cxx17_extended},
    {"c++20", cxx20_iso},
    {"c++2a", cxx20_iso},
    {"gnu++20", cxx20_extended},
    {"gnu++2a", cxx20_extended},
    {"c++23", cxx23_iso},
    {"c++2b", cxx23_iso},
    {"gnu++23", cxx23_extended},
    {"gnu++2b", cxx23_extended},
    {"c++26", cxx26_iso},
    {"c++2c", cxx26_iso},
    {"gnu++26", cxx26_extended},
    {"gnu++2c", cxx26_extended},
    {"assembler-with-cpp", assembler},
};

}  // namespace

// The whole name must match, case included: "c18" gives c17_iso, "C18" gives -1. Test for -1
// before passing the result to set_reader_language.
int32_t language_for_std_name(const char* name) {
  for (const std_name& row : std_names)
    if (std::strcmp(name, row.name) == 0) return row.kind;
  return -1;
}

// The length leaves out the terminating null, so a three-letter spelling has sizeof 4 and length
// 3. This works for string literals, not for pointers.
const named_operator named_operator_table[named_operator_count] = {
#define NAMED_OPERATOR(spelling, kind) {spelling, sizeof spelling - 1, lex::kind},
#include "compiler/cpp/named-operators.def"
};

// The columns are name, length, kind and whether redefinition warns. The kind is not the row
// number: __TIMESTAMP__ is row 0 with kind 9. install_special_builtins takes rows by count from
// the front, so _Pragma and __STDC__ must stay last, and a new row means changing its counts.
const special_builtin special_builtin_table[special_builtin_count] = {
    {"__TIMESTAMP__", 13, 9, false},
    {"__TIME__", 8, 6, false},
    {"__DATE__", 8, 1, false},
    {"__FILE__", 8, 2, false},
    {"__FILE_NAME__", 13, 3, false},
    {"__BASE_FILE__", 13, 4, false},
    {"__LINE__", 8, 0, true},
    {"__INCLUDE_LEVEL__", 17, 5, true},
    {"__COUNTER__", 11, 10, true},
    {"__has_attribute", 15, 11, true},
    {"__has_c_attribute", 17, 12, true},
    {"__has_cpp_attribute", 19, 11, true},
    {"__has_builtin", 13, 13, true},
    {"__has_include", 13, 14, true},
    {"__has_include_next", 18, 15, true},
    {"__has_feature", 13, 16, true},
    {"__has_extension", 15, 17, true},
    {"_Pragma", 7, 8, true},
    {"__STDC__", 8, 7, true},
};

// Indexed by a trigraph's third character; zero means that the byte ends no trigraph.
unsigned char trigraph_map[256];

// Overwrites each option that has a column in the table, so individual choices must be made after
// this call. LANGUAGE must be a valid kind, as the index is not checked.
void set_reader_language(preproc_reader* reader, int32_t language) {
  reader_options& o = reader->options;
  o.language = language;
  const language_row& row = language_table[language];
#define LANGUAGE_COLUMN(option) o.option = row.option;
#include "compiler/cpp/language-kinds.def"
}

void set_reader_line_maps(preproc_reader* reader, line_map::location_maps* maps) {
  reader->line_maps = maps;
}

reader_options* get_reader_options(preproc_reader* reader) { return &reader->options; }

reader_callbacks* get_reader_callbacks(preproc_reader* reader) { return &reader->callbacks; }

// Replaces the whole set by copying it, so the caller's structure need not outlive the call.
void set_reader_callbacks(preproc_reader* reader, const reader_callbacks* callbacks) {
  reader->callbacks = *callbacks;
}

// If several spellings share a token kind, the first in the table is returned; a kind with no
// named spelling gives null.
const char* named_operator_spelling(int token_kind) {
  for (const named_operator& row : named_operator_table)
    if (row.token_kind == token_kind) return row.spelling;
  return nullptr;
}

}  // namespace reader
