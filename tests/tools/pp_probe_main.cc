// pp_probe: the test client of the C preprocessor library.  It takes the
// usual preprocessor switches into a reader's options, defines the
// standard macros of the chosen language, the -D and -U macros and the -A
// assertions in command-line order, reads the main file and prints the
// preprocessed text (with line markers unless -P), or the tokens as lexed
// under --lex, or the macro definitions at the end under -dM.  Messages go
// through the diagnostic engine, the column shown, colour and source quoting off
// unless asked for; the status is 1 once an error was reported.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/cpp/assertions.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directives-only.h"
#include "compiler/cpp/directives.h"
#include "compiler/cpp/errors.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/line-map.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/mkdeps.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling-lines.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/token-stream.h"
#include "compiler/cpp/traditional.h"
#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/input.h"
#include "compiler/diagnostics/intl.h"
#include "compiler/diagnostics/start-up.h"
#include "core/debug.h"
#include "core/util_text.h"
#include "tests/tools/pp_probe_output.h"

namespace {

constexpr const char* program = "pp_probe";

// What the switches ask for beyond the reader's options.
struct probe_settings {
  reader::language_kind language = reader::c17_extended;
  // -D, -U and -A in command-line order: 'D', 'U' or 'A' and the text
  // (for -A, a leading '-' asks to unassert).
  std::vector<std::pair<char, std::string>> definitions;
  std::vector<std::string> quote_dirs, bracket_dirs, system_dirs;
  std::vector<std::pair<std::string, bool>> dependency_targets;  // name, quoted
  std::string dependency_file;
  int diagnostics_format = diagnostic::output_text;
  std::string diagnostics_color = "never";
  std::string file;
  bool no_line_markers = false, dump_macros = false, lex = false, show_caret = false;
  bool warnings_are_errors = false, fatal_errors = false, pedantic_errors = false;
  long max_errors = 0;
  // Options of the reader, applied after its language.
  bool pedantic = false, report_includes = false, directives_only = false;
  bool traditional = false, preprocessed = false, trigraphs = false;
  bool module_directives = false;
  int dependency_rule_level = 0;
  bool phony_rules = false, missing_headers_generated = false;
  long max_include_depth = -1;
  // -funsigned-char / -fsigned-char and -fshort-wchar / -fno-short-wchar.
  bool unsigned_char = false, short_wchar = false;
};

void report_usage_error(const char* format, const char* argument) {
  std::fprintf(stderr, "%s: error: ", program);
  std::fprintf(stderr, format, argument);
  std::fputc('\n', stderr);
}

// The library's messages go to the diagnostic engine, each level as the
// engine's kind.
int kind_of_level(int level) {
  switch (level) {
    case errors::level_warning:
    case errors::level_warning_syshdr:
      return diagnostic::kind_warning;
    case errors::level_pedwarn:
      return diagnostic::kind_pedwarn;
    case errors::level_error:
      return diagnostic::kind_error;
    case errors::level_ice:
      return diagnostic::kind_internal_error;
    case errors::level_note:
      return diagnostic::kind_note;
    default:
      return diagnostic::kind_fatal;
  }
}

bool report(preproc_reader*, int level, int, line_map::multi_range_location* where,
            const char* message, va_list* arguments) {
  diagnostic::diagnostic_record record;
  diagnostic::diagnostic_set_info_translated(&record, message, arguments, where,
                                             kind_of_level(level));
  return diagnostic::report_diagnostic(diagnostic::global_engine, &record);
}

void set_up_engine(const probe_settings& s, line_map::location_maps* maps) {
  diagnostic::set_program_name(program);
  intl::init_message_catalogue();
  input::line_table = maps;
  diagnostic::diagnostic_engine* engine = diagnostic::global_engine;
  diagnostic::diagnostic_engine_initialize(engine, 0);
  diagnostic::set_color_mode(engine,
                             s.diagnostics_color == "always" ? diagnostic_color::color_always
                             : s.diagnostics_color == "auto" ? diagnostic_color::color_auto
                                                             : diagnostic_color::color_never);
  diagnostic::set_url_mode(engine, diagnostic_color::color_never);
  engine->show_column = true;
  engine->source_quoting.enabled = s.show_caret;
  engine->max_errors = static_cast<int32_t>(s.max_errors);
  engine->warning_as_error_requested = s.warnings_are_errors;
  engine->fatal_errors = s.fatal_errors;
  engine->pedantic_errors = s.pedantic_errors;
  if (s.diagnostics_format != diagnostic::output_text) {
    diagnostic::diagnostic_output_format_init(engine, Util::base_name_of(s.file.c_str()),
                                              s.diagnostics_format, false);
  }
}

bool source_date_epoch_failed = false;

// SOURCE_DATE_EPOCH as a count of seconds when it is set; else none, and
// the reader reads the clock (in local time).
time_t build_epoch(preproc_reader*) {
  const char* value = std::getenv("SOURCE_DATE_EPOCH");
  if (value == nullptr || *value == '\0') return static_cast<time_t>(-1);
  char* end = nullptr;
  errno = 0;
  const long long seconds = std::strtoll(value, &end, 10);
  if (errno != 0 || *end != '\0' || seconds < 0 || seconds > 253402300799LL) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "%s: error: environment variable SOURCE_DATE_EPOCH must expand to a non-negative "
                 "integer less than or equal to 253402300799\n",
                 program);
    source_date_epoch_failed = true;
    return static_cast<time_t>(-1);
  }
  return static_cast<time_t>(seconds);
}

bool parse_count(const char* text, const char* switch_text, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || errno != 0 || value < 0) {
    std::fprintf(stderr, "%s: error: invalid integral value '%s' in '%s'\n", program, text,
                 switch_text);
    return false;
  }
  return true;
}

// Reads the command line into S; false after a message.
bool parse_switches(int argc, char** argv, probe_settings& s) {
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A switch whose value is glued to it or is the next argument.
    auto value_of = [&](std::string_view name, std::string& value) {
      if (arg.size() > name.size()) {
        value = std::string(arg.substr(name.size()));
        return true;
      }
      if (i + 1 >= argc) {
        report_usage_error("argument to '%s' is missing", std::string(name).c_str());
        return false;
      }
      value = argv[++i];
      return true;
    };
    auto starts = [&](std::string_view prefix) { return arg.substr(0, prefix.size()) == prefix; };
    std::string value;
    if (arg.empty() || arg[0] != '-' || arg == "-") {
      if (have_file) {
        report_usage_error("more than one input file: '%s'", argv[i]);
        return false;
      }
      s.file = argv[i];
      have_file = true;
    } else if (starts("-std=")) {
      const std::string name(arg.substr(5));
      const int32_t found = reader::language_for_std_name(name.c_str());
      if (found < 0) {
        std::fprintf(stderr, "%s: error: invalid value '%s' in '%s'\n", program, name.c_str(),
                     argv[i]);
        return false;
      }
      s.language = static_cast<reader::language_kind>(found);
    } else if (starts("-D") || starts("-U") || starts("-A")) {
      if (!value_of(arg.substr(0, 2), value)) return false;
      s.definitions.emplace_back(arg[1], value);
    } else if (starts("-iquote")) {
      if (!value_of("-iquote", value)) return false;
      s.quote_dirs.push_back(value);
    } else if (starts("-isystem")) {
      if (!value_of("-isystem", value)) return false;
      s.system_dirs.push_back(value);
    } else if (starts("-I")) {
      if (!value_of("-I", value)) return false;
      s.bracket_dirs.push_back(value);
    } else if (arg == "-undef") {
      // No target macros are ever defined.
    } else if (arg == "-P") {
      s.no_line_markers = true;
    } else if (arg == "-dM") {
      s.dump_macros = true;
    } else if (arg == "-M") {
      s.dependency_rule_level = 2;
    } else if (arg == "-MM") {
      s.dependency_rule_level = 1;
    } else if (arg == "-MP") {
      s.phony_rules = true;
    } else if (arg == "-MG") {
      s.missing_headers_generated = true;
    } else if (starts("-MT") || starts("-MQ")) {
      if (!value_of(arg.substr(0, 3), value)) return false;
      s.dependency_targets.emplace_back(value, arg[2] == 'Q');
    } else if (starts("-MF")) {
      if (!value_of("-MF", s.dependency_file)) return false;
    } else if (arg == "-H") {
      s.report_includes = true;
    } else if (arg == "-fdirectives-only") {
      s.directives_only = true;
    } else if (arg == "-fmodules-ts") {
      s.module_directives = true;
    } else if (arg == "-traditional-cpp") {
      s.traditional = true;
    } else if (arg == "-fpreprocessed") {
      s.preprocessed = true;
    } else if (arg == "-funsigned-char" || arg == "-fsigned-char") {
      s.unsigned_char = arg == "-funsigned-char";
    } else if (arg == "-fshort-wchar" || arg == "-fno-short-wchar") {
      s.short_wchar = arg == "-fshort-wchar";
    } else if (arg == "-trigraphs") {
      s.trigraphs = true;
    } else if (starts("-fmax-include-depth=")) {
      if (!parse_count(argv[i] + 20, argv[i], s.max_include_depth)) return false;
    } else if (starts("-fdiagnostics-format=")) {
      const char* name = argv[i] + 21;
      s.diagnostics_format = diagnostic::output_format_named(name);
      if (s.diagnostics_format < 0) {
        std::fprintf(stderr, "%s: error: invalid value '%s' in '%s'\n", program, name, argv[i]);
        return false;
      }
    } else if (starts("-fdiagnostics-color=")) {
      s.diagnostics_color = std::string(arg.substr(20));
      if (s.diagnostics_color != "never" && s.diagnostics_color != "always" &&
          s.diagnostics_color != "auto") {
        std::fprintf(stderr, "%s: error: invalid value '%s' in '%s'\n", program,
                     s.diagnostics_color.c_str(), argv[i]);
        return false;
      }
    } else if (arg == "-fdiagnostics-show-caret") {
      s.show_caret = true;
    } else if (starts("-fmax-errors=")) {
      if (!parse_count(argv[i] + 13, argv[i], s.max_errors)) return false;
    } else if (arg == "-Werror") {
      s.warnings_are_errors = true;
    } else if (arg == "-Wfatal-errors") {
      s.fatal_errors = true;
    } else if (arg == "-pedantic") {
      s.pedantic = true;
    } else if (arg == "-pedantic-errors") {
      s.pedantic = s.pedantic_errors = true;
    } else if (arg == "--lex") {
      s.lex = true;
    } else {
      report_usage_error("unknown argument: '%s'", argv[i]);
      return false;
    }
  }
  if (!have_file) {
    report_usage_error("%s", "no input file");
    return false;
  }
  return true;
}

// The target of this client is the host, x86-64 Linux: little-endian,
// 8-bit signed char, 32-bit int, 64-bit long and intmax_t, and wchar_t a
// signed 32-bit int (an unsigned 16-bit one under -fshort-wchar).
void set_target_parameters(reader::reader_options& o, const probe_settings& s) {
  o.target_big_endian = false;
  o.target_char_bits = 8;
  o.target_int_bits = 32;
  o.target_intmax_bits = 64;
  o.target_char_unsigned = s.unsigned_char;
  o.target_char8_unsigned = true;
  o.target_wchar_bits = s.short_wchar ? 16 : 32;
  o.target_wchar_unsigned = s.short_wchar;
}

void apply_options(preproc_reader* r, const probe_settings& s) {
  reader::reader_options& o = *reader::get_reader_options(r);
  set_target_parameters(o, s);
  // VORN_PLAIN_PATH turns the reader's and the printer's shortcuts off.
  r->plain_paths = Debug::Plain_Path();
  o.pedantic_warnings = s.pedantic;
  o.report_include_names = s.report_includes;
  o.directives_only = s.directives_only;
  o.traditional_mode = s.traditional;
  o.input_preprocessed = s.preprocessed;
  if (s.module_directives) o.module_directives = true;
  if (s.trigraphs) o.trigraph_replacement = true;
  if (s.max_include_depth >= 0) o.max_include_depth = static_cast<uint32_t>(s.max_include_depth);
  o.dependency_options.rule_level = s.dependency_rule_level;
  o.dependency_options.phony_rules = s.phony_rules;
  o.dependency_options.missing_header_flag = s.missing_headers_generated;
  // -M and -MM ask for the rules alone.
  if (s.dependency_rule_level != 0) o.preprocessed_output_needed = false;
}

// The search chains: -iquote, then -I, then -isystem (system headers); the
// bracket chain starts at the first of the last two.
void set_chains(preproc_reader* r, const probe_settings& s, std::vector<files::include_dir>& dirs) {
  dirs.clear();
  dirs.reserve(s.quote_dirs.size() + s.bracket_dirs.size() + s.system_dirs.size());
  auto add = [&](const std::vector<std::string>& names, uint8_t system_kind) {
    for (const std::string& name : names) {
      files::include_dir dir{};
      dir.name = name.c_str();
      dir.system_kind = system_kind;
      dirs.push_back(dir);
    }
  };
  add(s.quote_dirs, 0);
  add(s.bracket_dirs, 0);
  add(s.system_dirs, 1);
  for (size_t i = 0; i + 1 < dirs.size(); ++i) dirs[i].next = &dirs[i + 1];
  files::include_dir* quote = dirs.empty() ? nullptr : &dirs[0];
  files::include_dir* bracket =
      s.quote_dirs.size() < dirs.size() ? &dirs[s.quote_dirs.size()] : nullptr;
  files::set_include_chains(r, quote, bracket, false);
}

// The user macros, "#define " and their text, in name order.
int collect_macro(preproc_reader*, symtab::ident_header* entry, void* data) {
  auto* node = static_cast<symtab::ident_node*>(entry);
  if (node->kind == symtab::NODE_USER_MACRO)
    static_cast<std::vector<symtab::ident_node*>*>(data)->push_back(node);
  return 1;
}

void dump_macros(preproc_reader* r) {
  std::vector<symtab::ident_node*> nodes;
  identifiers::for_each_identifier(r->tables, collect_macro, &nodes);
  std::sort(nodes.begin(), nodes.end(),
            [](const symtab::ident_node* a, const symtab::ident_node* b) {
              return std::strcmp(reinterpret_cast<const char*>(a->spelling),
                                 reinterpret_cast<const char*>(b->spelling)) < 0;
            });
  for (const symtab::ident_node* node : nodes)
    std::printf("#define %s\n",
                reinterpret_cast<const char*>(macro::macro_definition_text(r, node)));
}

// --lex: every token to the end of input, one a line: its kind, its
// spelling (none for the kinds without one), its flags in hexadecimal and
// the line and column where it starts.
void print_tokens(preproc_reader* r) {
  for (;;) {
    const preproc_token* t = token_stream::_cpp_lex_token(r);
    std::fputs(lex::token_kind_table[t->kind].text, stdout);
    if (lex::token_kind_table[t->kind].category != lex::category_none)
      std::printf(" %s", reinterpret_cast<const char*>(spelling::token_spelling_text(r, t)));
    const line_map::expanded_locus at =
        line_map::expand_location_with_aspect(r->line_maps, t->location, line_map::ASPECT_CARET);
    std::printf(" %#x %d:%d\n", static_cast<unsigned>(t->flags), at.line, at.column);
    if (t->kind == lex::CPP_EOF) break;
  }
}

// -traditional-cpp: the logical lines of the traditional scanner, each as
// one line of output, with #ident lines and unknown pragmas again.
// Unless PRINT is off (-dM) or under -P, the output keeps to the source
// lines: up to eight blank lines, or else a line marker, bring it to the
// line each logical line starts on.
struct traditional_printer {
  preproc_reader* reader = nullptr;
  bool line_markers = true;
  // The source line the next output line stands for.
  int current_line = 0;
  std::string current_file;
  bool started = false;

  // Brings the output to the line of LOCATION.
  void move_to(line_map::location_t location) {
    if (!line_markers) return;
    const line_map::expanded_locus at =
        line_map::expand_location_with_aspect(reader->line_maps, location, line_map::ASPECT_CARET);
    const std::string file = at.file != nullptr ? at.file : "";
    if (!started || file != current_file || at.line < current_line || at.line > current_line + 8) {
      std::printf("# %d \"%s\"\n", at.line, file.c_str());
      current_line = at.line;
      current_file = file;
      started = true;
    }
    for (; current_line < at.line; ++current_line) std::putchar('\n');
  }
  // A line of LENGTH bytes of TEXT has been written.
  void wrote(const unsigned char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
      if (text[i] == '\n') ++current_line;
    ++current_line;
  }
};
traditional_printer* active_traditional_printer = nullptr;

void traditional_ident(preproc_reader* r, line_map::location_t location, const void* string) {
  traditional_printer* p = active_traditional_printer;
  if (p == nullptr) return;
  p->move_to(location);
  const unsigned char* text =
      spelling::token_spelling_text(r, static_cast<const preproc_token*>(string));
  std::printf("#ident %s\n", reinterpret_cast<const char*>(text));
  p->wrote(text, 0);
}

void traditional_pragma(preproc_reader* r, line_map::location_t location) {
  traditional_printer* p = active_traditional_printer;
  if (p == nullptr) return;
  p->move_to(location);
  std::fputs("#pragma ", stdout);
  spelling::print_token_line(r, stdout);
  p->wrote(nullptr, 0);
}

void print_traditional(preproc_reader* r, bool print, bool line_markers) {
  traditional_printer printer;
  printer.reader = r;
  printer.line_markers = line_markers;
  if (print) {
    active_traditional_printer = &printer;
    r->callbacks.on_ident = traditional_ident;
    r->callbacks.on_unknown_pragma = traditional_pragma;
  }
  while (traditional::read_logical_line_traditional(r)) {
    if (!print) continue;
    size_t length = 0;
    const unsigned char* text = traditional::traditional_output(r, &length);
    printer.move_to(traditional::traditional_output_line(r));
    std::fwrite(text, 1, length, stdout);
    std::putchar('\n');
    printer.wrote(text, length);
  }
  active_traditional_printer = nullptr;
}

// The operand of __has_attribute, __has_builtin, __has_feature and their
// kin, which the client reads: the parenthesised tokens after the name,
// read without expansion.  This client knows no attributes, built-in
// functions or features, so every query answers 0; without a '(' nothing
// is read and the expression reports what follows.
int answer_query(preproc_reader* r) {
  r->lexer.prevent_expansion++;
  auto next = [r] {
    line_map::location_t location = 0;
    const preproc_token* token;
    do token = macro_expand::expanded_token_with_location(r, &location);
    while (token->kind == lex::CPP_PADDING);
    return token;
  };
  const preproc_token* token = next();
  if (token->kind != lex::CPP_OPEN_PAREN) {
    macro_expand::_cpp_backup_tokens(r, 1);
  } else {
    for (int depth = 1; depth > 0;) {
      token = next();
      if (token->kind == lex::CPP_EOF) {
        macro_expand::_cpp_backup_tokens(r, 1);
        break;
      }
      if (token->kind == lex::CPP_OPEN_PAREN) ++depth;
      if (token->kind == lex::CPP_CLOSE_PAREN) --depth;
    }
  }
  r->lexer.prevent_expansion--;
  return 0;
}

int query_attribute(preproc_reader* r, int) { return answer_query(r); }
int query_builtin(preproc_reader* r) { return answer_query(r); }
int query_feature(preproc_reader* r, int) { return answer_query(r); }

// -dM alone: the translation unit is read for its definitions only.
void read_without_output(preproc_reader* r) {
  for (;;) {
    line_map::location_t location = 0;
    if (macro_expand::expanded_token_with_location(r, &location)->kind == lex::CPP_EOF) break;
  }
}

// -fdirectives-only: what the scan hands over, as text.  Passed text is
// written as it is, a new location as a line marker on a line of its own
// (none under -P), and the tokens of a control line spelled on one line.
struct directives_only_printer {
  preproc_reader* reader;
  bool line_markers;
  // Under -dM only the definitions are printed.
  bool quiet;
  unsigned char last = '\n';
  bool first_token = true;
  // The line and file of the last marker, while nothing followed it.
  std::string last_marker;

  void write(const unsigned char* text, size_t length) {
    if (length == 0 || quiet) return;
    std::fwrite(text, 1, length, stdout);
    last = text[length - 1];
    last_marker.clear();
  }
  void end_line() {
    if (last != '\n') write(reinterpret_cast<const unsigned char*>("\n"), 1);
  }
  // A line marker for LINE of FILE with FLAGS, unless the last thing
  // printed was a marker of the same place.
  void marker(uint32_t line, const char* file, const char* flags) {
    if (!line_markers || quiet) return;
    end_line();
    std::string place = "# " + std::to_string(line) + " \"";
    for (const char* c = file != nullptr ? file : ""; *c != '\0'; ++c) {
      if (*c == '"' || *c == '\\') place += '\\';
      place += *c;
    }
    place += '"';
    if (place == last_marker) return;
    const std::string text = place + flags + "\n";
    write(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    last_marker = place;
  }
};
void print_directives_only_part(preproc_reader* r, directives_only::directives_only_task task,
                                void* data, ...) {
  auto& out = *static_cast<directives_only_printer*>(data);
  va_list arguments;
  va_start(arguments, data);
  if (task == directives_only::pass_text) {
    va_arg(arguments, uint32_t);
    const auto* text = va_arg(arguments, const unsigned char*);
    out.write(text, va_arg(arguments, size_t));
  } else if (task == directives_only::new_location) {
    const line_map::location_t where = va_arg(arguments, line_map::location_t);
    const line_map::expanded_locus at =
        line_map::expand_location_with_aspect(r->line_maps, where, line_map::ASPECT_CARET);
    out.marker(static_cast<uint32_t>(at.line), at.file, "");
  } else {
    const auto* token = va_arg(arguments, const preproc_token*);
    if (token->kind == lex::CPP_PRAGMA_EOL) {
      out.end_line();
      out.first_token = true;
    } else if (token->kind != lex::CPP_PADDING) {
      const auto* spelling = spelling::token_spelling_text(r, token);
      const size_t length = std::strlen(reinterpret_cast<const char*>(spelling));
      if (!out.first_token && (token->flags & lex::PREV_WHITE) && out.last != ' ')
        out.write(reinterpret_cast<const unsigned char*>(" "), 1);
      out.write(spelling, length);
      out.first_token = false;
    }
  }
  va_end(arguments);
}

// The directive lines the library hands back to the client, printed
// again at their places: unknown pragmas and #ident.
directives_only_printer* active_directives_only_printer = nullptr;

void print_unknown_pragma(preproc_reader* r, line_map::location_t) {
  directives_only_printer* out = active_directives_only_printer;
  if (out == nullptr || out->quiet) return;
  out->end_line();
  out->write(reinterpret_cast<const unsigned char*>("#pragma "), 8);
  spelling::print_token_line(r, stdout);
  out->last = '\n';
}

void print_ident(preproc_reader*, line_map::location_t, const void* string) {
  directives_only_printer* out = active_directives_only_printer;
  if (out == nullptr || out->quiet) return;
  out->end_line();
  out->write(reinterpret_cast<const unsigned char*>("#ident "), 7);
  const auto* token = static_cast<const preproc_token*>(string);
  out->write(token->val.str.text, token->val.str.length);
  out->write(reinterpret_cast<const unsigned char*>("\n"), 1);
}

// A change of file: its marker, with " 1" on entering an included file
// and " 2" on returning to the includer.
void print_file_change(preproc_reader*, const line_map::ordinary_map* map) {
  directives_only_printer* out = active_directives_only_printer;
  if (out == nullptr || map == nullptr) return;
  const char* flags = map->reason == line_map::LC_ENTER && map->includer != 0 ? " 1"
                      : map->reason == line_map::LC_LEAVE                     ? " 2"
                                                                              : "";
  out->marker(map->first_line, map->file_name, flags);
}

void print_directives_only(preproc_reader* r, bool line_markers, bool quiet) {
  directives_only_printer printer{r, line_markers, quiet, '\n', true, {}};
  active_directives_only_printer = &printer;
  r->callbacks.on_unknown_pragma = print_unknown_pragma;
  r->callbacks.on_ident = print_ident;
  r->callbacks.on_file_change = print_file_change;
  directives_only::cpp_directive_only_process(r, &printer, print_directives_only_part);
  active_directives_only_printer = nullptr;
}

// The printer in use, whose text so far is written out when a fatal
// error ends the process from inside the library.
probe_output::text_printer* live_printer = nullptr;

void flush_live_printer() {
  if (live_printer != nullptr) live_printer->finish_output();
}

}  // namespace

int main(int argc, char** argv) {
  compiler_support::initialize();
  Debug::Initialize();
  probe_settings settings;
  if (!parse_switches(argc, argv, settings)) return 1;

  line_map::location_maps maps{};
  line_map::init_location_maps(&maps, 1);
  // Short token ranges are packed into their locations, as a compiler's
  // front end asks, rather than each taking an entry of the ad-hoc table.
  maps.default_range_bits = 5;
  set_up_engine(settings, &maps);
  preproc_reader* r = reader::create_reader(settings.language, nullptr, &maps, nullptr);
  reader::reader_callbacks& callbacks = *reader::get_reader_callbacks(r);
  callbacks.on_diagnostic = report;
  callbacks.query_build_epoch = build_epoch;
  callbacks.query_attribute = query_attribute;
  callbacks.query_builtin = query_builtin;
  callbacks.query_feature = query_feature;
  apply_options(r, settings);
  std::vector<files::include_dir> dirs;
  set_chains(r, settings, dirs);
  reader::finish_reader_options(r);
  charset::open_reader_converters(r);
  // The text printer follows the changes of file from the main file on.
  std::optional<probe_output::text_printer> printer;
  if (!settings.lex && !settings.dump_macros && !settings.directives_only &&
      settings.dependency_rule_level == 0 && !settings.traditional)
    printer.emplace(r, stdout, !settings.no_line_markers);
  if (printer) {
    live_printer = &*printer;
    std::atexit(flush_live_printer);
  }
  reader::define_standard_macros(r, true);
  for (const auto& [kind, text] : settings.definitions) {
    if (kind == 'D')
      directives::define_macro_from_text(r, text.c_str());
    else if (kind == 'U')
      directives::undefine_macro_by_name(r, text.c_str());
    else if (text[0] == '-')
      directives::unassert_predicate(r, text.c_str() + 1);
    else
      directives::assert_predicate(r, text.c_str());
  }
  bool rules_failed = false;
  if (mkdeps::deps_record* deps = reader::dependency_record(r))
    for (const auto& [target, quoted] : settings.dependency_targets)
      mkdeps::add_target_name(deps, target.c_str(), quoted);
  if (reader::read_main_file(r, settings.file.c_str(), false) != nullptr) {
    // -H: the files entered from here on, with a dot for each level.
    maps.print_includes = settings.report_includes;
    if (settings.traditional)
      print_traditional(r, !settings.dump_macros && settings.dependency_rule_level == 0,
                        !settings.no_line_markers);
    else if (settings.lex)
      print_tokens(r);
    else if (settings.dependency_rule_level != 0)
      read_without_output(r);
    else if (settings.directives_only)
      print_directives_only(r, !settings.no_line_markers, settings.dump_macros);
    else if (settings.dump_macros)
      read_without_output(r);
    else
      printer->print_all();
    if (settings.dump_macros) dump_macros(r);
    const bool rules_only = settings.dependency_rule_level != 0;
    const bool to_file = !settings.dependency_file.empty();
    reader::finish_reader(r, rules_only && !to_file ? stdout : nullptr, nullptr);
    if (rules_only && to_file &&
        !mkdeps::write_make_rules_file(reader::dependency_record(r),
                                       reader::get_reader_options(r)->dependency_options,
                                       settings.dependency_file, 72)) {
      std::fprintf(stderr, "%s: error: cannot write '%s': %s\n", program,
                   settings.dependency_file.c_str(), std::strerror(errno));
      rules_failed = true;
    }
  }
  live_printer = nullptr;
  reader::destroy_reader(r);
  diagnostic::diagnostic_engine* engine = diagnostic::global_engine;
  const bool failed = diagnostic::errors_were_reported(engine) ||
                      engine->kind_counts[diagnostic::kind_werror] > 0 ||
                      source_date_epoch_failed || rules_failed;
  diagnostic::diagnostic_engine_finish(engine);
  line_map::release_test_maps(&maps);
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: fatal error: cannot write the output\n", program);
    return 1;
  }
  return failed ? 1 : 0;
}
