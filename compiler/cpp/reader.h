// The preprocessor's reader: the record a client creates to read one
// translation unit, with its options, the callbacks it reports through and
// the built-in tables every reader shares.  The units' states are the
// units' own: the record refers to each, and only reader-setup.cc, which makes
// and destroys readers, knows them all.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "compiler/cpp/line-map.h"
#include "core/util_obstack.h"

namespace line_map {
class multi_range_location;
}  // namespace line_map

namespace symtab {
struct ident_node;
struct ident_table;
struct macro_definition;
}  // namespace symtab

namespace mkdeps {
struct deps_record;
}

// The states of the units, each declared in its unit's header.
namespace charset {
struct charset_converter;
}
namespace builtins {
struct builtin_state;
}
namespace identifiers {
struct identifier_tables;
}
namespace lex {
struct lexer_state;
}
namespace expr {
struct expression_state;
}
namespace directives {
struct directive_state;
}
namespace files {
struct include_state;
}
namespace pragmas {
struct pragma_state;
}
namespace macro_expand {
struct expansion_state;
}
namespace traditional {
struct traditional_state;
}

struct preproc_token;
struct preproc_reader;

namespace reader {

// The language kinds, in their fixed order (language-kinds.def).
enum language_kind : int32_t {
#define LANGUAGE_KIND(kind, ...) kind,
#include "compiler/cpp/language-kinds.def"
  language_kind_count
};
static_assert(language_kind_count == 26 && assembler == 25);

// One row of language_table: the value of each option the language sets,
// one byte each, named after the option.
struct language_row {
#define LANGUAGE_COLUMN(option) uint8_t option = 0;
#include "compiler/cpp/language-kinds.def"
};
inline constexpr int language_columns = 0
#define LANGUAGE_COLUMN(option) +1
#include "compiler/cpp/language-kinds.def"
    ;
static_assert(language_columns == 23 && sizeof(language_row) == language_columns);

// One row per language kind, in kind order.
extern const language_row language_table[language_kind_count];

// The language kind that NAME stands for as the value of a driver's -std=
// switch ("c99", "gnu++17", ...; "assembler-with-cpp" for assembler
// source), or -1 when it names none.
int32_t language_for_std_name(const char* name);

struct dependency_options {
  int32_t rule_level;
  int32_t json_layout;
  uint8_t missing_header_flag;
  uint8_t phony_rules;
  uint8_t module_make_rules;
  // Read by the file stacking: [0] leaves the main file out of the
  // prerequisites.
  uint8_t include_code_flags[2];
};

struct reader_options {
  int32_t language = 0;  // a language_kind
  bool cxx_mode = false;
  bool objc_mode = false;
  bool drop_comments = true;
  bool drop_comments_in_macros = true;
  bool trigraph_replacement = false;
  bool digraph_spellings = false;
  bool extended_pp_numbers = false;
  bool unicode_string_prefixes = false;
  bool utf8_char_prefix = false;
  bool raw_string_prefixes = false;
  bool report_include_names = false;
  bool warn_deprecated_features = true;
  bool warn_comment_nesting = false;
  bool warn_date_time_macros = false;
  uint8_t warn_trigraph_use = 2;
  bool warn_multichar_constants = true;
  bool warn_traditional_c = false;
  bool warn_long_long_constants = false;
  bool warn_endif_label_tokens = true;
  bool warn_sign_change_in_if = false;
  bool warn_variadic_macros = true;
  bool warn_builtin_redefinition = true;
  uint8_t fallthrough_comment_level = 0;
  bool remap_file_names = false;
  bool dollars_in_identifiers = true;
  bool ucn_in_identifiers = false;
  bool warn_dollar_identifiers = true;
  bool warn_undefined_in_if = false;
  bool warn_defined_in_expansion = false;
  bool warn_unused_macros = false;
  bool c99_semantics = false;
  bool strict_iso = false;
  bool pedantic_warnings = false;
  bool input_preprocessed = false;
  uint8_t macro_expansion_tracking = 2;
  bool cxx_operator_names = true;
  bool warn_cxx_operator_names = false;
  bool traditional_mode = false;
  bool user_literal_suffixes = false;
  bool warn_literal_suffix_spacing = true;
  bool extended_numeric_suffixes = true;
  bool c11_ucn_ranges = false;
  bool xid_ucn_ranges = false;
  bool binary_literals = false;
  bool digit_separator_quotes = false;
  bool decimal_float_literals = false;
  bool va_opt_support = false;
  bool scope_token = false;
  bool elifdef_directives = false;
  bool warning_directive = false;
  bool module_directives = false;
  bool size_t_literal_suffixes = false;
  bool delimited_escape_sequences = false;
  bool true_false_in_if = false;
  const char* narrow_charset_name = "UTF-8";
  const char* wide_charset_name = nullptr;
  const char* input_charset_name = "UTF-8";
  int32_t normalization_warning_level = 1;
  int8_t warn_c90_c99_compat = -1;
  int8_t warn_c11_c23_compat = -1;
  bool warn_cxx11_compat = false;
  uint8_t bidi_warning_level = 1;
  uint8_t invalid_utf8_warning = 0;
  reader::dependency_options dependency_options{};
  uint64_t target_intmax_bits = 64;
  uint64_t target_char_bits = 8;
  uint64_t target_int_bits = 32;
  uint64_t target_wchar_bits = 32;
  bool target_char_unsigned = false;
  bool target_wchar_unsigned = true;
  bool target_char8_unsigned = true;
  bool target_big_endian = true;
  bool stdc_is_builtin = false;
  bool directives_only = false;
  bool shorten_system_paths = true;
  uint32_t max_include_depth = 200;
  uint8_t main_file_search = 0;
  bool warn_invalid_pch = false;
  // Off when only dependencies are wanted: a missing header then is one.
  bool preprocessed_output_needed = true;
};

struct reader_callbacks {
  void (*on_line_change)(preproc_reader*, const preproc_token*, int collecting_arguments);
  void (*on_file_change)(preproc_reader*, const line_map::ordinary_map*);
  void (*on_directory_hint)(preproc_reader*, const char* directory);
  void (*on_include)(preproc_reader*, line_map::location_t, const unsigned char* directive,
                     const char* file_name, int angle_brackets, const preproc_token** comments);
  void (*on_define)(preproc_reader*, line_map::location_t, symtab::ident_node*);
  void (*on_undef)(preproc_reader*, line_map::location_t, symtab::ident_node*);
  void (*on_ident)(preproc_reader*, line_map::location_t, const void* string);
  void (*on_unknown_pragma)(preproc_reader*, line_map::location_t);
  bool (*check_precompiled_header)(preproc_reader*, const char* path, int fd);
  void (*read_precompiled_header)(preproc_reader*, const char* path, int fd,
                                  const char* header_name);
  const char* (*find_missing_header)(preproc_reader*, const char* header_name, void** directory);
  preproc_token* (*confirm_macro_expansion)(preproc_reader*, preproc_token*);
  bool (*on_diagnostic)(preproc_reader*, int level, int reason,
                        line_map::multi_range_location* location, const char* message,
                        va_list* arguments);
  void (*on_macro_used)(preproc_reader*, line_map::location_t, symtab::ident_node*);
  void (*on_undefined_macro_used)(preproc_reader*, line_map::location_t, symtab::ident_node*);
  void (*before_definition_change)(preproc_reader*);
  void (*on_macro_reference)(preproc_reader*, line_map::location_t, symtab::ident_node*);
  int (*query_attribute)(preproc_reader*, int c_attribute);
  int (*query_builtin)(preproc_reader*);
  int (*query_feature)(preproc_reader*, int feature);
  void (*define_lazy_macro)(preproc_reader*, symtab::macro_definition*, unsigned lazy_index);
  symtab::macro_definition* (*load_deferred_macro)(preproc_reader*, line_map::location_t,
                                                   symtab::ident_node*);
  time_t (*query_build_epoch)(preproc_reader*);
  const char* (*suggest_directive)(preproc_reader*, const char* name, const char** candidates);
  void (*on_comment)(preproc_reader*, line_map::location_t, const unsigned char* text,
                     size_t length);
  const char* (*map_file_name)(const char* file_name);
  char* (*replace_include_with_import)(preproc_reader*, line_map::location_maps*,
                                       line_map::location_t, const char* path);
  // The path of the module header unit NAME (ANGLE: written in '<' and
  // '>') named at LOCATION, null when not found (after the diagnostic);
  // files::find_header_unit searches as #include does.  Without it the
  // name after "import" stays as it is.
  const char* (*find_header_unit)(preproc_reader*, const char* name, bool angle,
                                  line_map::location_t location);
};

// The reader's five converters, in this order.
enum converter_index {
  execution_converter,
  utf8_converter,
  utf16_converter,
  utf32_converter,
  wide_converter,
  converter_count
};

// The node of a module keyword and of its spelling with a trailing blank.
struct module_keyword_pair {
  symtab::ident_node* keyword;
  symtab::ident_node* with_blank;
};

struct named_operator {
  const char* spelling;
  uint32_t length;
  int token_kind;
};
// The C++ named operators (named-operators.def), in their order.
inline constexpr int named_operator_count = 0
#define NAMED_OPERATOR(spelling, kind) +1
#include "compiler/cpp/named-operators.def"
    ;
static_assert(named_operator_count == 11);
extern const named_operator named_operator_table[named_operator_count];

struct special_builtin {
  const char* name;
  uint32_t length;
  uint32_t kind;
  bool warn_if_redefined;
};
inline constexpr int special_builtin_count = 19;
extern const special_builtin special_builtin_table[special_builtin_count];

// Indexed by the third character of a trigraph: what it stands for, or 0.
// Filled once for the process when the first reader is made, constant
// afterwards.
extern unsigned char trigraph_map[256];

preproc_reader* create_reader(int32_t language, symtab::ident_table* main_table,
                              line_map::location_maps* maps, symtab::ident_table* poison_table);
void set_reader_language(preproc_reader* reader, int32_t language);
void set_reader_line_maps(preproc_reader* reader, line_map::location_maps* maps);
reader_options* get_reader_options(preproc_reader* reader);
reader_callbacks* get_reader_callbacks(preproc_reader* reader);
void set_reader_callbacks(preproc_reader* reader, const reader_callbacks* callbacks);
void finish_reader_options(preproc_reader* reader);
void install_special_builtins(preproc_reader* reader);
// Re-marks the node of NAME when it names a special built-in.
void reinstall_special_builtin(preproc_reader* reader, const char* name);
const char* named_operator_spelling(int token_kind);
// Installs the special built-ins and defines the standard predefined
// macros of the reader's language; HOSTED gives __STDC_HOSTED__.
void define_standard_macros(preproc_reader* reader, bool hosted);
// Reads FILE_NAME as the main file (INJECTING: it stands for text the
// client injects); the name it was entered under in the line maps, or null
// when it could not be read (after the diagnostic).
const char* read_main_file(preproc_reader* reader, const char* file_name, bool injecting);
// Where the main file's line map starts.
line_map::location_t main_file_location(preproc_reader* reader);
// Ends the translation unit: unused macros, the input buffers, and the
// dependency output onto the streams given (each may be null).
void finish_reader(preproc_reader* reader, FILE* dependency_stream, FILE* json_stream);
// The dependency record, made on the first request while make rules or
// the JSON description are asked for; null otherwise.
mkdeps::deps_record* dependency_record(preproc_reader* reader);
void destroy_reader(preproc_reader* reader);

}  // namespace reader

// The record of one reading.  What a client sets and reads comes first
// (through the functions above, or directly: the line maps, the options,
// the callbacks); then the reader's own bookkeeping; then each unit's
// state, declared in the unit's header and kept beside the record in the
// block create_reader allocates.
struct preproc_reader {
  line_map::location_maps* line_maps = nullptr;
  reader::reader_callbacks callbacks{};
  reader::reader_options options{};
  bool keep_comments = false;
  bool expansion_prevented = false;
  // Set by tests: argument collection reads every token through
  // next_expanded_token and copies it, popped contexts are freed, the
  // lexer's token runs are never reused in the middle of a line and block
  // comments are passed byte by byte, so that the shortcuts can be
  // compared with the plain way.
  bool plain_paths = false;
  // Where definitions and their parameter lists live; freed with the
  // reader.
  Util::obstack definition_storage{};
  // The text form of a definition (macro_definition_text).
  unsigned char* macro_buffer = nullptr;
  size_t macro_buffer_length = 0;
  // The main file's name as entered in the line maps.
  char* main_file_name = nullptr;
  line_map::location_t main_file_location = 0;
  time_t build_time = 0;
  int build_time_status = 0;
  reader::module_keyword_pair module_keyword_nodes[4] = {};
  // The names dependency output writes; null until first needed.
  mkdeps::deps_record* deps = nullptr;

  // The reader's converters (converter_index order).
  charset::charset_converter* converters;
  // The built-in macros' date and time texts and __COUNTER__.
  builtins::builtin_state& builtins;
  // What macro expansion puts between tokens that must not paste, and at
  // the end of an argument.
  preproc_token& padding_template;
  preproc_token& end_argument_template;
  identifiers::identifier_tables& tables;
  lex::lexer_state& lexer;
  // The #if evaluator's operator stack and skip-evaluation counter.
  expr::expression_state& expression;
  // The directive being run, and include-guard detection.
  directives::directive_state& directive;
  // The include chains and the file cache.
  files::include_state& includes;
  // The pragma registry and the macro states #pragma push_macro saved.
  pragmas::pragma_state& pragma;
  // The stack of macro expansion contexts.
  macro_expand::expansion_state& expansion;
  // The output buffer, overlay and replacement texts of traditional mode.
  traditional::traditional_state& traditional;
};
