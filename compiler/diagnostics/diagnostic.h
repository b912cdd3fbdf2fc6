// Internal errors of the compiler support code: the handler that every
// failed consistency check calls, the notice printer it shares with the
// diagnostic engine, and the stack-trace handlers that print its backtrace.
#pragma once

#include <cstdint>
#include <cstdio>

namespace diagnostic {

// Called by a failed check with the source path of its unit, the line of
// the check and the operation's name; never returns.  With an engine the
// error is reported through it; without one the notice and a backtrace go
// to standard error and the process aborts.
[[noreturn]] void internal_assertion_failed(const char* path, unsigned line, const char* operation);

// PATH relative to the root of the compiler support sources: a pointer into
// PATH, past its leading "../" steps and the directories it shares with this
// unit's own path.  The second form trims against OWN_PATH instead.
const char* trim_source_path(const char* path);
const char* trim_source_path_against(const char* path, const char* own_path);
// This unit's source path as the build records it.
const char* own_source_path();

// A frame handler of the stack-trace library: COUNTER points to the
// caller's frame count (0 before the walk).  Prints the frames of an
// internal-error backtrace, at most 20, dropping the leading frames of this
// unit and ending at the program's main procedures; 1 ends the walk.
int print_backtrace_frame(void* counter, uintptr_t pc, const char* file, int line,
                          const char* function);
// The error handler of such a walk: prints the message and the system's
// text of a positive error number; nothing for absent information (-1).
void report_backtrace_error(void* data, const char* message, int error_number);

// The notice MESSAGE_ID, translated, formatted with the arguments onto
// STREAM; nothing when STREAM is standard error and it carries only
// machine-readable output.
void print_notice(FILE* stream, const char* message_id, ...) __attribute__((format(printf, 2, 3)));

// The engine's side, set once an engine is initialised (none is in this
// system): the report of an internal error, which does not come back, and
// whether standard error carries machine-readable output only.
using internal_error_reporter = void (*)(const char* operation, const char* trimmed_path,
                                         unsigned line);
extern internal_error_reporter engine_internal_error;
using machine_readable_query = bool (*)();
extern machine_readable_query stderr_machine_readable;

// The frame limit and the names that end a backtrace.
inline constexpr int backtrace_frame_limit = 20;
inline constexpr const char* backtrace_stop_names[4] = {"main", "toplev::main", "execute_one_pass",
                                                        "compile_file"};

}  // namespace diagnostic

// A consistency check: a false CONDITION reports the operation OPERATION
// (a text) at this file and line.
#define ICE_CHECK(condition, operation) \
  ((condition) ? (void)0 : ::diagnostic::internal_assertion_failed(__FILE__, __LINE__, operation))
// A check that has failed.
#define ICE_FAIL(operation) ::diagnostic::internal_assertion_failed(__FILE__, __LINE__, operation)

// The diagnostic engine: kinds, the record of one report, output sinks,
// the central report operation and what follows a fatal kind.
#include <cstdarg>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/diagnostics/input.h"
#include "compiler/diagnostics/pretty-print.h"
#include "compiler/diagnostics/vec.h"

class diagnostic_metadata;
namespace edit_context {
class edit_workspace;
}
namespace json {
class json_value;
}
namespace text_art {
struct art_canvas;
class art_theme;
}  // namespace text_art

namespace diagnostic {

using line_map::expanded_locus;
using line_map::location_t;
using line_map::multi_range_location;
using pretty_print::message_text;
using pretty_print::pp_writer;

enum diagnostic_kind : int32_t {
  kind_unspecified = 0,
  kind_ignored = 1,
  kind_fatal = 2,
  kind_internal_error = 3,
  kind_error = 4,
  kind_sorry = 5,
  kind_warning = 6,
  kind_anachronism = 7,
  kind_note = 8,
  kind_debug = 9,
  kind_path = 10,
  kind_pedwarn = 11,
  kind_permerror = 12,
  kind_werror = 13,  // a counter only: warnings turned into errors
  kind_internal_error_no_backtrace = 14,
  kind_end = 15,
  // Only in the option classifier: a pop of its history, and an option
  // whose state was recorded without an override.
  kind_pop = 16,
  kind_recorded = 17,
};

// The number of kind counters (kinds 0 to 14).
inline constexpr int kind_counter_count = 15;

// The untranslated text of KIND (0 to 15), and its colour name or null.
const char* kind_text(int kind);
const char* kind_color_name(int kind);

// One report, built on the caller's stack.
struct diagnostic_record {
  diagnostic_record() = default;
  diagnostic_record(const diagnostic_record&) = delete;
  diagnostic_record& operator=(const diagnostic_record&) = delete;
  ~diagnostic_record() { vec::vec_release(locations); }

  message_text message{};
  multi_range_location* location = nullptr;
  const diagnostic_metadata* metadata = nullptr;
  void* client_slot = nullptr;
  int32_t kind = kind_unspecified;
  int32_t option = 0;
  // The locations checked against option pragmas.
  vec::embedded_vector<location_t, 8> location_storage;
  vec::growable_vector<location_t>* locations = location_storage.get();
  bool in_system_header = false;
};

struct diagnostic_engine;

// A diagram: a canvas and the text that stands for it.
struct diagnostic_diagram {
  const text_art::art_canvas* canvas;
  const char* alt_text;
};

// Where diagnostics go.  The virtual operations keep this order.
class diagnostic_sink {
 public:
  explicit diagnostic_sink(diagnostic_engine* engine) : engine_(engine) {}
  virtual ~diagnostic_sink() = default;
  diagnostic_sink(const diagnostic_sink&) = delete;
  diagnostic_sink& operator=(const diagnostic_sink&) = delete;
  // Before the first diagnostic of an outermost group, and when such a
  // group closes after holding diagnostics.
  virtual void on_open_group() = 0;
  virtual void on_close_group() = 0;
  virtual void on_start_diagnostic(diagnostic_record* record) = 0;
  virtual void on_end_diagnostic(diagnostic_record* record, int initial_kind) = 0;
  virtual void show_diagram(const diagnostic_diagram& diagram) = 0;
  virtual bool writes_machine_readable_stderr() const = 0;

  diagnostic_engine* engine() const { return engine_; }

 protected:
  diagnostic_engine* engine_;
};

// Plain text through the engine's callbacks; its destructor says when
// warnings were treated as errors.
class text_sink : public diagnostic_sink {
 public:
  explicit text_sink(diagnostic_engine* engine) : diagnostic_sink(engine) {}
  ~text_sink() override;
  void on_open_group() override {}
  void on_close_group() override {}
  void on_start_diagnostic(diagnostic_record* record) override;
  void on_end_diagnostic(diagnostic_record* record, int initial_kind) override;
  void show_diagram(const diagnostic_diagram& diagram) override;
  bool writes_machine_readable_stderr() const override { return false; }
};

// Client data for machine-readable sinks.
class diagnostic_client_hooks {
 public:
  virtual ~diagnostic_client_hooks() = default;
};

// Per-option kinds and the pragma history.
struct option_history_entry {
  location_t location;
  int32_t option;  // 0: every option; for a pop, the history length of its push
  int32_t kind;
};

struct option_classifier {
  int32_t option_total = 0;
  int32_t* option_kinds = nullptr;
  vec::growable_vector<option_history_entry>* history = nullptr;
  int32_t history_length = 0;
  vec::growable_vector<int32_t>* push_stack = nullptr;
  int32_t push_depth = 0;
};

struct source_quoting_options {
  bool enabled = false;
  int32_t max_width = 0;
  char caret_chars[3] = {'^', '^', '^'};
  bool colorize_source = false;
  bool show_labels = false;
  bool show_line_numbers = false;
  int32_t min_margin_width = 0;
  bool show_ruler = false;
};

using start_function = void (*)(diagnostic_engine* engine, diagnostic_record* record);
using start_span_function = void (*)(diagnostic_engine* engine, expanded_locus location);
using end_function = void (*)(diagnostic_engine* engine, diagnostic_record* record,
                              int initial_kind);
using internal_error_function = void (*)(diagnostic_engine* engine, const char* format,
                                         va_list* arguments);
using option_enabled_function = int (*)(int option, unsigned language_mask, void* option_state);
using option_name_function = char* (*)(diagnostic_engine* engine, int option, int initial_kind,
                                       int kind);
using option_url_function = char* (*)(diagnostic_engine* engine, int option,
                                      unsigned language_mask);
using print_path_function = void (*)(diagnostic_engine* engine, const event_path* path);
using path_to_json_function = json::json_value* (*)(diagnostic_engine* engine,
                                                    const event_path* path);
using set_locations_function = void (*)(diagnostic_engine* engine, diagnostic_record* record);
using internal_error_hook_function = void (*)(diagnostic_engine* engine, int kind);

// The set of include locations already described.
struct reported_include_set;

struct diagnostic_engine {
  pp_writer* printer = nullptr;
  input::source_file_cache* file_cache = nullptr;
  int32_t kind_counts[kind_counter_count] = {};
  bool warning_as_error_requested = false;
  int32_t option_count = 0;
  option_classifier classifier{};
  bool show_cwe = false;
  bool show_rules = false;
  bool show_option_requested = false;
  bool abort_on_error = false;
  bool show_column = false;
  bool pedantic_errors = false;
  bool permissive = false;
  int32_t permissive_option = 0;
  bool fatal_errors = false;
  bool inhibit_warnings = false;
  bool warn_system_headers = false;
  int32_t max_errors = 0;
  start_function start_callback = nullptr;
  start_span_function start_span_callback = nullptr;
  end_function end_callback = nullptr;
  internal_error_function internal_error_callback = nullptr;
  option_enabled_function option_enabled_callback = nullptr;
  void* option_state = nullptr;
  option_name_function option_name_callback = nullptr;
  option_url_function option_url_callback = nullptr;
  unsigned language_mask = 0;
  pretty_print::url_lookup* url_lookup = nullptr;
  print_path_function print_path_callback = nullptr;
  path_to_json_function path_to_json_callback = nullptr;
  location_t last_quoted_location = 0;
  const line_map::ordinary_map* last_module = nullptr;
  int32_t lock = 0;
  bool inhibit_notes = false;
  source_quoting_options source_quoting{};
  bool report_bug = false;
  int32_t extra_output = 0;  // 0 none, 1 "fixits-v1", 2 "fixits-v2"
  int32_t column_unit = 0;   // 0 display columns, 1 bytes
  int32_t column_origin = 1;
  int32_t tab_stop = 8;
  int32_t escape_format = 0;
  edit_context::edit_workspace* edit_workspace = nullptr;
  int32_t group_depth = 0;
  int32_t group_diagnostic_count = 0;
  diagnostic_sink* sink = nullptr;
  set_locations_function set_locations_callback = nullptr;
  internal_error_hook_function internal_error_hook = nullptr;
  reported_include_set* reported_includes = nullptr;
  diagnostic_client_hooks* client_hooks = nullptr;
  text_art::art_theme* text_art_theme = nullptr;
};

// The process-wide engine; usable once initialised.
extern diagnostic_engine* const global_engine;

// The process-wide current location, and the program name: the running
// tool's base name until a client sets another (never null).
extern location_t current_location;
const char* program_name();
void set_program_name(const char* name);

// The installation's bug-report address.
inline constexpr const char* bug_report_url = "file:///usr/share/doc/zql-14/bugs.html";

bool engine_initialized(const diagnostic_engine* engine);
void diagnostic_engine_initialize(diagnostic_engine* engine, int option_count);
void diagnostic_engine_finish(diagnostic_engine* engine);
bool report_diagnostic(diagnostic_engine* engine, diagnostic_record* record);
void action_after_output(diagnostic_engine* engine, int kind);
[[noreturn]] void report_reentry(diagnostic_engine* engine);
void stop_at_error_limit(diagnostic_engine* engine, bool finish);
bool errors_were_reported(const diagnostic_engine* engine);
void open_diagnostic_group(diagnostic_engine* engine);
void close_diagnostic_group(diagnostic_engine* engine);
void open_diagnostic_group_global();
void close_diagnostic_group_global();
void set_output_sink(diagnostic_engine* engine, diagnostic_sink* sink);
void set_url_lookup(diagnostic_engine* engine, pretty_print::url_lookup* lookup);
void set_client_hooks(diagnostic_engine* engine, diagnostic_client_hooks* hooks);
void set_option_hooks(diagnostic_engine* engine, option_enabled_function enabled,
                      void* option_state, option_name_function name, option_url_function url,
                      unsigned language_mask);
void set_input_charset_callback(diagnostic_engine* engine, input::charset_callback callback,
                                bool skip_bom);
void set_text_art_charset(diagnostic_engine* engine, int charset);
// A new edit workspace over the engine's file cache, replacing any other;
// the fix-its of later diagnostics are applied to it.
edit_context::edit_workspace* create_edit_context(diagnostic_engine* engine);
void diagnostic_output_format_init(diagnostic_engine* engine, const char* base_name, int format,
                                   bool formatted);
void emit_diagram(diagnostic_engine* engine, const diagnostic_diagram& diagram);
void set_color_mode(diagnostic_engine* engine, int mode);
void set_url_mode(diagnostic_engine* engine, int mode);
void set_caret_max_width(diagnostic_engine* engine, int width);
int terminal_width();

// The output formats of diagnostic_output_format_init: text, JSON on
// standard error or in a file, SARIF on standard error or in a file.
enum output_format_code : int {
  output_text = 0,
  output_json_stderr = 1,
  output_json_file = 2,
  output_sarif_stderr = 3,
  output_sarif_file = 4,
};
// The output format that NAME of "-fdiagnostics-format=" selects ("text",
// "json", "json-stderr", "json-file", "sarif-stderr", "sarif-file"), or -1.
int output_format_named(const char* name);
// The machine-readable sinks, installed by their units when they exist
// (null until then: such a format then keeps text output).
using output_sink_installer = void (*)(diagnostic_engine* engine, bool formatted,
                                       const char* base_name);
extern output_sink_installer json_stderr_installer;
extern output_sink_installer json_file_installer;
extern output_sink_installer sarif_stderr_installer;
extern output_sink_installer sarif_file_installer;

// The source quoting of a diagnostic's location (nothing is printed until
// a locus printer is installed).
using source_quoting_function = void (*)(diagnostic_engine* engine, multi_range_location* location,
                                         int kind);
extern source_quoting_function source_quoter;
void maybe_quote_source(diagnostic_engine* engine, multi_range_location* location, int kind);

// The message catalogue's translation of a message id.
const char* translate(const char* message_id);

}  // namespace diagnostic

// Option control and the report entry points.
namespace diagnostic {

void init_option_classifier(option_classifier* classifier, int option_total);
void release_option_classifier(option_classifier* classifier);
// Sets OPTION's kind from WHERE on (everywhere when WHERE is 0); answers
// the previous kind, or 0 for a bad option or kind.
int classify_option(option_classifier* classifier, const diagnostic_engine* engine, int option,
                    int kind, location_t where);
void push_option_state(option_classifier* classifier);
void pop_option_state(option_classifier* classifier, location_t where);
void fill_record_locations(diagnostic_engine* engine, diagnostic_record* record);
int kind_from_pragmas(const option_classifier* classifier, diagnostic_record* record);
bool option_allows_diagnostic(diagnostic_engine* engine, diagnostic_record* record);
bool warning_would_be_reported(diagnostic_engine* engine, location_t location, int option);

void diagnostic_set_info_translated(diagnostic_record* record, const char* format,
                                    va_list* arguments, multi_range_location* location, int kind);
void diagnostic_set_info(diagnostic_record* record, const char* format, va_list* arguments,
                         multi_range_location* location, int kind);
bool issue_diagnostic(multi_range_location* location, const diagnostic_metadata* metadata,
                      int option, const char* format, va_list* arguments, int kind);

// Each answers whether the diagnostic was shown.  A plain location is a
// location of the translation unit's maps; formats are translated.
bool report_at_loc(int kind, location_t location, int option, const char* format, ...);
bool report_at(int kind, multi_range_location* location, int option, const char* format, ...);
bool report_at_loc_va(int kind, location_t location, int option, const char* format,
                      va_list* arguments);
bool report_with_metadata_va(int kind, multi_range_location* location,
                             const diagnostic_metadata* metadata, int option, const char* format,
                             va_list* arguments);
void inform(multi_range_location* location, const char* format, ...);
void inform_loc(location_t location, const char* format, ...);
void inform_n_loc(location_t location, unsigned long count, const char* singular,
                  const char* plural, ...);
void inform_debug_path(const event_path* path);
bool warning_at(multi_range_location* location, int option, const char* format, ...);
bool warning_at_loc(location_t location, int option, const char* format, ...);
bool warning_here(int option, const char* format, ...);
bool warning_meta(multi_range_location* location, const diagnostic_metadata* metadata, int option,
                  const char* format, ...);
bool warning_n(multi_range_location* location, int option, unsigned long count,
               const char* singular, const char* plural, ...);
bool warning_n_loc(location_t location, int option, unsigned long count, const char* singular,
                   const char* plural, ...);
bool pedwarn(multi_range_location* location, int option, const char* format, ...);
bool pedwarn_loc(location_t location, int option, const char* format, ...);
bool permerror(multi_range_location* location, const char* format, ...);
bool permerror_loc(location_t location, const char* format, ...);
// OPTION -1: the engine's permissive option.
bool permerror_opt(multi_range_location* location, int option, const char* format, ...);
bool permerror_opt_loc(location_t location, int option, const char* format, ...);
void error_at(multi_range_location* location, const char* format, ...);
void error_at_loc(location_t location, const char* format, ...);
void error_here(const char* format, ...);
void error_n_loc(location_t location, unsigned long count, const char* singular, const char* plural,
                 ...);
bool error_meta(multi_range_location* location, const diagnostic_metadata* metadata,
                const char* format, ...);
void sorry_at_loc(location_t location, const char* format, ...);
void sorry_here(const char* format, ...);
[[noreturn]] void fatal_error(location_t location, const char* format, ...);
[[noreturn]] void internal_error(const char* format, ...);
[[noreturn]] void internal_error_no_backtrace(const char* format, ...);
// The text on the engine's printer without prefix or wrapping, then a
// line end.
void report_verbatim(const char* format, ...);

}  // namespace diagnostic

// The text sink's callbacks, prefixes, include chains and fix-it lines.
namespace diagnostic {

void default_start_callback(diagnostic_engine* engine, diagnostic_record* record);
void default_start_span_callback(diagnostic_engine* engine, expanded_locus location);
void default_end_callback(diagnostic_engine* engine, diagnostic_record* record, int initial_kind);
// "FILE:LINE:COLUMN: KIND: " with its colours; the caller frees it.
char* diagnostic_build_prefix(diagnostic_engine* engine, diagnostic_record* record);
char* location_text(diagnostic_engine* engine, const expanded_locus& location);
// The column a location reports in the engine's unit and origin; -1 for
// none.
int column_to_report(diagnostic_engine* engine, const expanded_locus& location);
void report_include_chain(diagnostic_engine* engine, location_t location);
bool include_already_reported(diagnostic_engine* engine, const line_map::ordinary_map* map);
void release_reported_includes(diagnostic_engine* engine);
void print_controlling_option(diagnostic_engine* engine, diagnostic_record* record,
                              int initial_kind);
// "fix-it:" lines of LOCATION's hints, in bytes (unit 1) or display
// columns (unit 0).
void print_parseable_fixits(input::source_file_cache* file_cache, pp_writer* printer,
                            multi_range_location* location, int column_unit, int tab_stop);
void print_escaped_string(pp_writer* printer, const char* text);
int num_digits(int n);
// A note printed at once: neither counted nor filtered.
void append_note_now(diagnostic_engine* engine, location_t location, const char* format, ...);
char* locus_label(const pp_writer* printer, const char* text);

// The suffixes of CWE identifiers and rules after a message, installed by
// their unit (null: nothing).
using cwe_suffix_function = void (*)(diagnostic_engine* engine, diagnostic_record* record);
extern cwe_suffix_function cwe_suffix_printer;
extern cwe_suffix_function rules_suffix_printer;

}  // namespace diagnostic
