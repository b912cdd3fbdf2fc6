#include "compiler/cpp/reader.h"

namespace reader {

const uint8_t language_table[language_kind_count][language_columns] = {
    {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},  // c89_extended
    {1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},  // c99_extended
    {1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},  // c11_extended
    {1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},  // c17_extended
    {1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1},  // c23_extended
    {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // c89_iso
    {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // c94_iso
    {1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // c99_iso
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // c11_iso
    {1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // c17_iso
    {1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1},  // c23_iso
    {0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},  // cxx98_extended
    {0, 1, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1},  // cxx98_iso
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},  // cxx11_extended
    {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1},  // cxx11_iso
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},  // cxx14_extended
    {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1},  // cxx14_iso
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1},  // cxx17_extended
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1},  // cxx17_iso
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1},  // cxx20_extended
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1},  // cxx20_iso
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1},  // cxx23_extended
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1},  // cxx23_iso
    {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1},  // cxx26_extended
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1},  // cxx26_iso
    {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // assembler
};

const named_operator named_operator_table[named_operator_count] = {
    {"and", 3, 15},   {"and_eq", 6, 33}, {"bitand", 6, 9},  {"bitor", 5, 10},
    {"compl", 5, 14}, {"not", 3, 1},     {"not_eq", 6, 24}, {"or", 2, 16},
    {"or_eq", 5, 34}, {"xor", 3, 11},    {"xor_eq", 6, 35},
};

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

unsigned char trigraph_map[256];

void set_reader_language(preproc_reader* reader, int32_t language) {
  reader_options& o = reader->options;
  o.language = language;
  const uint8_t* row = language_table[language];
  o.c99_semantics = row[0];
  o.cxx_mode = row[1];
  o.extended_pp_numbers = row[2];
  o.ucn_in_identifiers = row[3];
  o.c11_ucn_ranges = row[4];
  o.xid_ucn_ranges = row[5];
  o.strict_iso = row[6];
  o.digraph_spellings = row[7];
  o.unicode_string_prefixes = row[8];
  o.raw_string_prefixes = row[9];
  o.user_literal_suffixes = row[10];
  o.binary_literals = row[11];
  o.digit_separator_quotes = row[12];
  o.trigraph_replacement = row[13];
  o.utf8_char_prefix = row[14];
  o.va_opt_support = row[15];
  o.scope_token = row[16];
  o.decimal_float_literals = row[17];
  o.size_t_literal_suffixes = row[18];
  o.elifdef_directives = row[19];
  o.warning_directive = row[20];
  o.delimited_escape_sequences = row[21];
  o.true_false_in_if = row[22];
}

void set_reader_line_maps(preproc_reader* reader, line_map::location_maps* maps) {
  reader->line_maps = maps;
}

reader_options* get_reader_options(preproc_reader* reader) { return &reader->options; }

reader_callbacks* get_reader_callbacks(preproc_reader* reader) { return &reader->callbacks; }

void set_reader_callbacks(preproc_reader* reader, const reader_callbacks* callbacks) {
  reader->callbacks = *callbacks;
}

const char* named_operator_spelling(int token_kind) {
  for (const named_operator& row : named_operator_table)
    if (row.token_kind == token_kind) return row.spelling;
  return nullptr;
}

}  // namespace reader
