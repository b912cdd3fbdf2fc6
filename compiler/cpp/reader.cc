#include "compiler/cpp/reader.h"

#include <libintl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "compiler/cpp/assertions.h"
#include "compiler/cpp/builtins.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directive-dispatch.h"
#include "compiler/cpp/directives-include.h"
#include "compiler/cpp/directives-line.h"
#include "compiler/cpp/directives.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/mkdeps.h"
#include "compiler/cpp/traditional.h"
#include "core/file_services.h"
#include "core/util.h"

namespace reader {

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

int32_t language_for_std_name(const char* name) {
  for (const std_name& row : std_names)
    if (std::strcmp(name, row.name) == 0) return row.kind;
  return -1;
}

const named_operator named_operator_table[named_operator_count] = {
#define NAMED_OPERATOR(spelling, kind) {spelling, sizeof spelling - 1, lex::kind},
#include "compiler/cpp/named-operators.def"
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

namespace {

bool library_ready = false;

void init_preprocessor_library() {
  if (library_ready) return;
  library_ready = true;
  buffers::choose_line_scanner();
  directives::init_directive_dispatch();
  directives::init_include_directives();
  directives::init_line_directives();
  directives::init_assertions();
  builtins::init_builtins();
  pragmas::init_pragmas();
  macro_expand::init_macro_expansion();
  traditional::init_traditional_mode();
  static const char pairs[][2] = {{'=', '#'}, {'(', '['}, {'/', '\\'}, {')', ']'}, {'\'', '^'},
                                  {'<', '{'}, {'!', '|'}, {'>', '}'},  {'-', '~'}};
  for (const auto& pair : pairs)
    trigraph_map[static_cast<unsigned char>(pair[0])] = static_cast<unsigned char>(pair[1]);
  bindtextdomain("morvet-14", "/usr/share/locale");
}

symtab::ident_node* node_of(preproc_reader* reader, const char* name, size_t length) {
  return identifiers::lookup_identifier(
      reader->tables, reinterpret_cast<const unsigned char*>(name), static_cast<uint32_t>(length));
}

void* chunk_allocate(size_t size) { return Util::checked_malloc(size); }

void mark_builtin(preproc_reader* reader, const special_builtin& row) {
  symtab::ident_node* node = node_of(reader, row.name, row.length);
  node->kind = symtab::NODE_BUILTIN_MACRO;
  if (row.warn_if_redefined) node->flags |= symtab::NODE_WARN;
  node->value.builtin = row.kind;
}

}  // namespace

preproc_reader* create_reader(int32_t language, symtab::ident_table* main_table,
                              line_map::location_maps* maps, symtab::ident_table* poison_table) {
  init_preprocessor_library();
  void* block = Util::checked_calloc(1, sizeof(preproc_reader));
  preproc_reader* reader = new (block) preproc_reader{};
  set_reader_language(reader, language);
  reader->line_maps = maps;
  reader->keep_comments = !reader->options.drop_comments;
  reader->build_time = static_cast<time_t>(-1);
  reader->build_time_status = 0;
  reader->padding_template.kind = lex::CPP_PADDING;
  reader->padding_template.val.source = nullptr;
  reader->end_argument_template.kind = lex::CPP_EOF;
  lex::init_lexer(reader);
  expr::init_expression_state(reader);
  files::init_file_cache(reader);
  macro_expand::init_expansion_state(reader);
  Util::_obstack_begin(&reader->definition_storage, 0, 0, chunk_allocate, std::free);
  identifiers::init_identifier_tables(reader, reader->tables, main_table, poison_table);
  return reader;
}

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

void set_reader_callbacks(preproc_reader* reader, const reader_callbacks* callbacks) {
  reader->callbacks = *callbacks;
}

void finish_reader_options(preproc_reader* reader) {
  reader_options& o = reader->options;
  if (o.cxx_mode) o.warn_traditional_c = false;
  if (o.input_preprocessed) {
    if (!o.directives_only) reader->expansion_prevented = true;
    o.traditional_mode = false;
    if (o.warn_trigraph_use == 2) o.warn_trigraph_use = !o.trigraph_replacement;
  } else {
    if (o.warn_trigraph_use == 2) o.warn_trigraph_use = !o.trigraph_replacement;
    if (o.traditional_mode) {
      o.trigraph_replacement = false;
      o.warn_trigraph_use = 0;
    }
  }
  if (o.module_directives) {
    static const char* const keywords[] = {"export ", "module ", "import "};
    for (int i = 0; i < 3; ++i) {
      const size_t length = std::strlen(keywords[i]);
      module_keyword_pair& pair = reader->module_keyword_nodes[i];
      pair.with_blank = node_of(reader, keywords[i], length);
      pair.keyword = node_of(reader, keywords[i], length - 1);
      pair.keyword->flags |= symtab::NODE_MODULE;
    }
    symtab::ident_node* import = node_of(reader, "__import", 8);
    import->flags |= symtab::NODE_MODULE;
    reader->module_keyword_nodes[3] = {import, import};
  }
  uint32_t flags = 0;
  if (o.cxx_mode && o.cxx_operator_names)
    flags = o.warn_cxx_operator_names
                ? symtab::NODE_OPERATOR | symtab::NODE_DIAGNOSTIC | symtab::NODE_WARN_OPERATOR
                : symtab::NODE_OPERATOR;
  else if (o.warn_cxx_operator_names)
    flags = symtab::NODE_DIAGNOSTIC | symtab::NODE_WARN_OPERATOR;
  if (flags == 0) return;
  for (const named_operator& row : named_operator_table) {
    symtab::ident_node* node = node_of(reader, row.spelling, row.length);
    node->flags |= flags;
    node->is_directive = 0;
    node->directive_index = static_cast<uint8_t>(row.token_kind);
  }
}

void install_special_builtins(preproc_reader* reader) {
  const reader_options& o = reader->options;
  int rows = o.traditional_mode ? 17 : (o.stdc_is_builtin && !o.strict_iso) ? 19 : 18;
  for (int i = 0; i < rows; ++i) {
    const special_builtin& row = special_builtin_table[i];
    if ((row.kind == 11 || row.kind == 12 || row.kind == 13) &&
        (o.language == assembler || reader->callbacks.query_attribute == nullptr))
      continue;
    mark_builtin(reader, row);
  }
}

void reinstall_special_builtin(preproc_reader* reader, const char* name) {
  for (const special_builtin& row : special_builtin_table) {
    if (std::strcmp(name, row.name) == 0) {
      mark_builtin(reader, row);
      return;
    }
  }
}

const char* named_operator_spelling(int token_kind) {
  for (const named_operator& row : named_operator_table)
    if (row.token_kind == token_kind) return row.spelling;
  return nullptr;
}

void define_standard_macros(preproc_reader* reader, bool hosted) {
  const reader_options& o = reader->options;
  install_special_builtins(reader);
  if (!o.traditional_mode && (!o.stdc_is_builtin || o.strict_iso))
    directives::define_builtin_text(reader, "__STDC__ 1");
  const int32_t kind = o.language;
  if (o.cxx_mode) {
    static const char* const versions[] = {"199711L", "201103L", "201402L", "201703L",
                                           "202002L", "202302L", "202400L"};
    const std::string text = std::string("__cplusplus ") + versions[(kind - cxx98_extended) / 2];
    directives::define_builtin_text(reader, text.c_str());
  } else if (kind == assembler) {
    directives::define_builtin_text(reader, "__ASSEMBLER__ 1");
  } else {
    const char* version = nullptr;
    switch (kind) {
      case c11_extended:
      case c11_iso:
        version = "201112L";
        break;
      case c17_extended:
      case c17_iso:
        version = "201710L";
        break;
      case c23_extended:
      case c23_iso:
        version = "202000L";
        break;
      case c94_iso:
        version = "199409L";
        break;
      default:
        if (o.c99_semantics) version = "199901L";
    }
    if (version != nullptr)
      directives::define_builtin_text(reader, (std::string("__STDC_VERSION__ ") + version).c_str());
  }
  if (o.unicode_string_prefixes && !(o.cxx_mode && (kind == cxx98_extended || kind == cxx98_iso))) {
    directives::define_builtin_text(reader, "__STDC_UTF_16__ 1");
    directives::define_builtin_text(reader, "__STDC_UTF_32__ 1");
  }
  directives::define_builtin_text(reader, hosted ? "__STDC_HOSTED__ 1" : "__STDC_HOSTED__ 0");
  if (o.objc_mode) directives::define_builtin_text(reader, "__OBJC__ 1");
}

namespace {

// Whether TEXT starts as a line marker does: '#', a blank, '0' or '1', a
// blank.
bool starts_with_line_marker(const unsigned char* text, size_t length) {
  return length > 4 && text[0] == '#' && text[1] == ' ' && (text[2] == '0' || text[2] == '1') &&
         text[3] == ' ';
}

}  // namespace

mkdeps::deps_record* dependency_record(preproc_reader* reader) {
  const dependency_options& d = reader->options.dependency_options;
  if (reader->deps == nullptr && (d.rule_level != 0 || d.json_layout != 0))
    reader->deps = mkdeps::deps_create();
  return reader->deps;
}

const char* read_main_file(preproc_reader* reader, const char* file_name, bool injecting) {
  const reader_options& o = reader->options;
  if (mkdeps::deps_record* deps = dependency_record(reader))
    mkdeps::add_object_target(deps, file_name);
  files::include_state& includes = reader->includes;
  files::include_dir* start = &includes.no_search_dir;
  if (!o.input_preprocessed) {
    if (o.main_file_search == 2 && includes.quote_head != nullptr) start = includes.quote_head;
    if (o.main_file_search == 3 && includes.bracket_head != nullptr) start = includes.bracket_head;
  }
  // A directory named as the main file says so; the search would only
  // find no file there.
  if (start == &includes.no_search_dir && file_name[0] != '\0' &&
      File_Services::Is_Directory(file_name)) {
    errno = EISDIR;
    errors::preproc_errno_file_error(reader, errors::level_fatal, file_name, 0);
    return nullptr;
  }
  files::include_file* file =
      files::find_file(reader, file_name, start, false, files::lookup_normal, 0);
  if (file == nullptr || files::lookup_failed(file)) return nullptr;
  includes.main_file = file;
  const bool injected = injecting || o.input_preprocessed;
  if (!files::stack_file(reader, file,
                         injected ? files::include_main_preprocessed : files::include_main_file, 0))
    return nullptr;
  std::free(reader->main_file_name);
  reader->main_file_name = Util::checked_strdup(file_name);
  const buffers::input_buffer* input = reader->lexer.buffers.top;
  if (o.input_preprocessed &&
      !starts_with_line_marker(input->text_start,
                               static_cast<size_t>(input->text_end - input->text_start)))
    directives::signal_file_change(reader, line_map::LC_RENAME_VERBATIM, file->path, 1,
                                   input->system_level);
  const line_map::ordinary_map* newest = line_map::last_ordinary_map(reader->line_maps);
  reader->main_file_location = newest->first_location;
  return newest->file_name;
}

line_map::location_t main_file_location(preproc_reader* reader) {
  return reader->main_file_location;
}

void finish_reader(preproc_reader* reader, FILE* dependency_stream, FILE* json_stream) {
  const reader_options& o = reader->options;
  if (o.warn_unused_macros)
    identifiers::for_each_identifier(reader->tables, macro::report_unused_macro, nullptr);
  while (reader->lexer.buffers.top != nullptr) buffers::pop_input_buffer(reader);
  const dependency_options& d = o.dependency_options;
  if (reader->deps != nullptr) {
    if (d.json_layout == 1 && json_stream != nullptr)
      mkdeps::write_module_json(reader->deps, json_stream);
    if (d.rule_level != 0 && dependency_stream != nullptr)
      mkdeps::write_make_rules(reader->deps, d, dependency_stream, 72);
  }
  if (o.report_include_names) files::report_missing_guards(reader);
}

void destroy_reader(preproc_reader* reader) {
  macro_expand::release_expansion_state(reader);
  traditional::release_traditional_state(reader);
  lex::release_lexer(reader);
  expr::release_expression_state(reader);
  mkdeps::deps_destroy(reader->deps);
  reader->deps = nullptr;
  files::destroy_file_cache(reader);
  pragmas::release_pragma_state(reader);
  std::free(reader->main_file_name);
  std::free(reader->macro_buffer);
  Util::_obstack_free(&reader->definition_storage, nullptr);
  identifiers::destroy_identifier_tables(reader->tables);
  charset::close_reader_converters(reader);
  reader->~preproc_reader();
  std::free(reader);
}

}  // namespace reader
