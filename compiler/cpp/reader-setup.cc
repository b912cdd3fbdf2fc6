// Making, starting and ending readers: the block that holds a reader's
// record and its units' states, the library's start-up, the standard
// macros and the main file, and the end of the translation unit.  The
// one unit that knows every other; reader.cc holds the record's tables.
#include <libintl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "compiler/cpp/buffers.h"
#include "compiler/cpp/builtins.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directive-dispatch.h"
#include "compiler/cpp/directives.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/expr.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/lex.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/mkdeps.h"
#include "compiler/cpp/pragmas.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/traditional.h"
#include "core/file_services.h"
#include "core/util.h"
namespace reader {

namespace {

// The library's start-up, run once for the process by the first reader
// made (whichever thread makes it): the line scanner of the machine, the
// trigraph map and the message catalogue, none changed afterwards.
std::once_flag library_ready;

void set_up_library() {
  buffers::choose_line_scanner();
  static const char pairs[][2] = {{'=', '#'}, {'(', '['}, {'/', '\\'}, {')', ']'}, {'\'', '^'},
                                  {'<', '{'}, {'!', '|'}, {'>', '}'},  {'-', '~'}};
  // The casts keep a char above 127 from becoming a negative index where char is signed; bytes
  // without a pair keep the zero of static storage.
  for (const auto& pair : pairs)
    trigraph_map[static_cast<unsigned char>(pair[0])] = static_cast<unsigned char>(pair[1]);
  // Binding tells gettext where this domain's catalogues lie but does not make it the current
  // domain.
  bindtextdomain("morvet-14", "/usr/share/locale");
}

// Threads that arrive while the first is still inside set_up_library wait for it, so each caller
// returns to a filled trigraph map and a chosen line scanner.
void init_preprocessor_library() { std::call_once(library_ready, set_up_library); }

// The length is passed apart from the text, so NAME may be the front of a longer string:
// finish_reader_options gets "export" from "export " by passing 6 instead of 7. The reader's
// identifier tables must already be open.
symtab::ident_node* node_of(preproc_reader* reader, const char* name, size_t length) {
  return identifiers::lookup_identifier(
      reader->tables, reinterpret_cast<const unsigned char*>(name), static_cast<uint32_t>(length));
}

// Gives the obstack an allocator of the one-argument form it expects. Its chunks are released with
// std::free.
void* chunk_allocate(size_t size) { return Util::checked_malloc(size); }

// A reader and its units' states, in one block.  The record is made
// first, referring to the states, which are made right after it.
struct reader_block : preproc_reader {
  struct unit_states {
    charset::charset_converter converters[converter_count];
    builtins::builtin_state builtins;
    preproc_token padding_template;
    preproc_token end_argument_template;
    identifiers::identifier_tables tables;
    lex::lexer_state lexer;
    expr::expression_state expression;
    directives::directive_state directive;
    files::include_state includes;
    pragmas::pragma_state pragma;
    macro_expand::expansion_state expansion;
    traditional::traditional_state traditional;
  };
  // The base is built before the member, so these references bind to storage whose objects do not
  // exist yet. That is allowed as long as nothing reads through them until states{} has run. They
  // point into this very block, so a copied or moved block would still refer to the old one's
  // states.
  reader_block()
      : preproc_reader{.converters = states.converters,
                       .builtins = states.builtins,
                       .padding_template = states.padding_template,
                       .end_argument_template = states.end_argument_template,
                       .tables = states.tables,
                       .lexer = states.lexer,
                       .expression = states.expression,
                       .directive = states.directive,
                       .includes = states.includes,
                       .pragma = states.pragma,
                       .expansion = states.expansion,
                       .traditional = states.traditional},
        states{} {}
  unit_states states;
};

// Turns the name's node into a builtin macro, overwriting its kind and value. The warning flag is
// added to the flags already there, and a row without warn_if_redefined does not clear it.
void mark_builtin(preproc_reader* reader, const special_builtin& row) {
  symtab::ident_node* node = node_of(reader, row.name, row.length);
  node->kind = symtab::NODE_BUILTIN_MACRO;
  if (row.warn_if_redefined) node->flags |= symtab::NODE_WARN;
  node->value.builtin = row.kind;
}

}  // namespace

// Makes the block, applies the language's options, starts the units, then opens the identifier
// tables and enters the reserved names. The options may still be changed afterwards;
// finish_reader_options then settles those that depend on one another. The result must be ended
// with destroy_reader, which knows how the block was allocated.
preproc_reader* create_reader(int32_t language, symtab::ident_table* main_table,
                              line_map::location_maps* maps, symtab::ident_table* poison_table) {
  init_preprocessor_library();
  // The storage comes from the C allocator and the object is built in place, so it is ended by an
  // explicit destructor call and std::free, not by delete.
  void* block = Util::checked_calloc(1, sizeof(reader_block));
  preproc_reader* reader = new (block) reader_block();
  set_reader_language(reader, language);
  reader->line_maps = maps;
  // Taken from the option as it stands after the language row is applied; finish_reader_options
  // does not compute it again.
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
  traditional::init_traditional_state(reader);
  // The two zeros ask the obstack for its default chunk size and alignment.
  Util::_obstack_begin(&reader->definition_storage, 0, 0, chunk_allocate, std::free);
  // The name lookups need open tables, so this comes before name_special_identifiers and before
  // any use of node_of.
  identifiers::open_identifier_tables(reader, reader->tables, main_table, poison_table);
  directives::register_directive_names(reader);
  pragmas::register_builtin_pragmas(reader);
  identifiers::name_special_identifiers(reader->tables);
  return reader;
}

// Call this once the options are chosen and before define_standard_macros, which reads the
// results. With preprocessed input, for example, traditional_mode is cleared here, and that
// changes which builtins are installed.
void finish_reader_options(preproc_reader* reader) {
  reader_options& o = reader->options;
  if (o.cxx_mode) o.warn_traditional_c = false;
  if (o.input_preprocessed) {
    if (!o.directives_only) reader->expansion_prevented = true;
    o.traditional_mode = false;
    // The value 2 means undecided: the warning is then turned on exactly when trigraphs are not
    // replaced. A value of 0 or 1 stays as given.
    if (o.warn_trigraph_use == 2) o.warn_trigraph_use = !o.trigraph_replacement;
  } else {
    if (o.warn_trigraph_use == 2) o.warn_trigraph_use = !o.trigraph_replacement;
    if (o.traditional_mode) {
      o.trigraph_replacement = false;
      o.warn_trigraph_use = 0;
    }
  }
  // Each keyword is kept as two nodes, one spelled with its trailing blank and one without; just
  // the plain one is flagged. "module " has length 7, so its plain spelling takes 6 characters.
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
    // This name has no form with a blank, so the same node fills both halves of the pair.
    reader->module_keyword_nodes[3] = {import, import};
  }
  // In C++ with operator names on, the names become operators, with the diagnostic flags added if
  // the warning is wanted. Otherwise the warning alone gives them the diagnostic flags and leaves
  // them identifiers.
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
    // The directive index field is reused for the operator's token kind, so the node must not
    // count as a directive. The kind has to fit in eight bits.
    node->is_directive = 0;
    node->directive_index = static_cast<uint8_t>(row.token_kind);
  }
}

void install_special_builtins(preproc_reader* reader) {
  const reader_options& o = reader->options;
  // The count takes rows from the front of the table, whose last two are _Pragma and __STDC__.
  // Thus 17 leaves out both, 18 leaves out __STDC__, and 19 takes the whole table.
  int rows = o.traditional_mode ? 17 : (o.stdc_is_builtin && !o.strict_iso) ? 19 : 18;
  for (int i = 0; i < rows; ++i) {
    const special_builtin& row = special_builtin_table[i];
    // Kinds 11 to 13 are the attribute and __has_builtin queries. They are left undefined for
    // assembler or without a query_attribute callback, so callbacks must be set before this runs.
    if ((row.kind == 11 || row.kind == 12 || row.kind == 13) &&
        (o.language == assembler || reader->callbacks.query_attribute == nullptr))
      continue;
    mark_builtin(reader, row);
  }
}

// Searches the whole table, without the mode and callback tests of install_special_builtins. A
// name that is not there changes nothing.
void reinstall_special_builtin(preproc_reader* reader, const char* name) {
  for (const special_builtin& row : special_builtin_table) {
    if (std::strcmp(name, row.name) == 0) {
      mark_builtin(reader, row);
      return;
    }
  }
}

void define_standard_macros(preproc_reader* reader, bool hosted) {
  const reader_options& o = reader->options;
  install_special_builtins(reader);
  // This is the counterpart of the 19-row case above: outside traditional mode __STDC__ is either
  // a special builtin or this plain text, not both. In traditional mode it is neither.
  if (!o.traditional_mode && (!o.stdc_is_builtin || o.strict_iso))
    directives::define_builtin_text(reader, "__STDC__ 1");
  const int32_t kind = o.language;
  if (o.cxx_mode) {
    static const char* const versions[] = {"199711L", "201103L", "201402L", "201703L",
                                           "202002L", "202302L", "202400L"};
    // The C++ kinds must run from cxx98_extended in steps of two per standard, since halving the
    // distance picks the version. A distance of 2 or 3 gives index 1, "201103L". A new standard
    // needs a new entry here.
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
        // Kinds without a case of their own reach this test; without C99 semantics,
        // __STDC_VERSION__ stays undefined.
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
  // The length test asks for at least one byte after the second blank. Text such as # 1 "a.c"
  // passes, while # 12 "a.c" fails because its fourth byte is '2'.
  return length > 4 && text[0] == '#' && text[1] == ' ' && (text[2] == '0' || text[2] == '1') &&
         text[3] == ' ';
}

}  // namespace

// Makes the record on the first call that finds dependency output wanted and hands back the same
// one later. The result is null when neither kind of output was asked for.
mkdeps::deps_record* dependency_record(preproc_reader* reader) {
  const dependency_options& d = reader->options.dependency_options;
  if (reader->deps == nullptr && (d.rule_level != 0 || d.json_layout != 0))
    reader->deps = mkdeps::deps_create();
  return reader->deps;
}

// Finds the file, stacks it as the first input and returns the name held by the newest line map,
// which need not be FILE_NAME. Null means the file was not found or could not be stacked. The
// reader's line maps must be set beforehand.
const char* read_main_file(preproc_reader* reader, const char* file_name, bool injecting) {
  const reader_options& o = reader->options;
  if (mkdeps::deps_record* deps = dependency_record(reader))
    mkdeps::add_object_target(deps, file_name);
  files::include_state& includes = reader->includes;
  // Without a search option, or when the chosen chain is empty, the name is looked up as it
  // stands. Preprocessed input ignores the search option.
  files::include_dir* start = &includes.no_search_dir;
  if (!o.input_preprocessed) {
    if (o.main_file_search == 2 && includes.quote_head != nullptr) start = includes.quote_head;
    if (o.main_file_search == 3 && includes.bracket_head != nullptr) start = includes.bracket_head;
  }
  // A directory named as the main file says so; the search would only
  // find no file there.
  if (start == &includes.no_search_dir && file_name[0] != '\0' &&
      File_Services::Is_Directory(file_name)) {
    // The error routine reports through errno, which the directory test does not set to this
    // reason by itself.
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
  // Frees the name of an earlier call, or null on the first; the reader owns the copy until
  // destroy_reader.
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

// Reports and writes what was gathered but frees neither the record nor the streams, so it must
// run before destroy_reader. Either stream may be null, and its output is then skipped.
void finish_reader(preproc_reader* reader, FILE* dependency_stream, FILE* json_stream) {
  const reader_options& o = reader->options;
  if (o.warn_unused_macros)
    identifiers::for_each_identifier(reader->tables, macro::report_unused_macro, nullptr);
  while (reader->lexer.buffers.top != nullptr) buffers::pop_input_buffer(reader);
  const dependency_options& d = o.dependency_options;
  if (reader->deps != nullptr) {
    // Layout 1 alone is written here, although any nonzero layout makes dependency_record create
    // the record.
    if (d.json_layout == 1 && json_stream != nullptr)
      mkdeps::write_module_json(reader->deps, json_stream);
    if (d.rule_level != 0 && dependency_stream != nullptr)
      mkdeps::write_make_rules(reader->deps, d, dependency_stream, 72);
  }
  if (o.report_include_names) files::report_missing_guards(reader);
}

// The units' states lie inside the block, so their release calls must all come before the
// destructor and the final free. READER must come from create_reader, since the cast below assumes
// a reader_block.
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
  // Freeing an obstack down to null releases all its chunks, so macro definitions stored there end
  // here.
  Util::_obstack_free(&reader->definition_storage, nullptr);
  identifiers::destroy_identifier_tables(reader->tables);
  charset::close_reader_converters(reader);
  reader_block* block = static_cast<reader_block*>(reader);
  block->~reader_block();
  std::free(block);
}

}  // namespace reader
