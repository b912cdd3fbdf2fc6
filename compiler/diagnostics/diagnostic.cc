/*
 * Carries a report from the call that raises it to printed output and, for serious kinds, to the
 * end of the process. Entry points such as error_at pack their arguments, open a group on
 * global_engine and reach report_diagnostic, which filters and reclassifies the record, counts it,
 * prints it through the engine's printer and sink, and hands the final kind to
 * action_after_output. diagnostic_engine_initialize must come first, as it creates the printer,
 * sink, file cache and option classifier. The engine's lock counter is raised while a report is
 * printed, which is how reports raised from inside another are noticed.
 */
#include "compiler/diagnostics/diagnostic.h"

#include <cxxabi.h>
#include <libintl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/cpp/charset.h"
#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/diagnostic-path.h"
#include "compiler/diagnostics/edit-context.h"
#include "compiler/diagnostics/hash-table.h"
#include "compiler/diagnostics/intl.h"
#include "compiler/diagnostics/source-quoting.h"
#include "compiler/diagnostics/stack-trace/pellory.h"
#include "compiler/diagnostics/text-art/canvas.h"
#include "compiler/diagnostics/text-art/theme.h"
#include "core/util.h"
#include "core/util_text.h"

namespace diagnostic {

// Set while the global engine is initialized and null otherwise. internal_assertion_failed uses it
// to choose between a full diagnostic and its own plain stderr message.
internal_error_reporter engine_internal_error = nullptr;
// Lets print_notice ask whether stderr carries a machine-readable document. Null means that plain
// text may be written there.
machine_readable_query stderr_machine_readable = nullptr;

namespace {

constexpr int Backtrace_Skip = 2;

// Paths from __FILE__ depend on the directory the build ran in. Dropping the leading "../" steps
// makes two such paths comparable from their first real directory.
const char* skip_parent_steps(const char* path) {
  while (std::strncmp(path, "../", 3) == 0) path += 3;
  return path;
}

}  // namespace

const char* own_source_path() { return __FILE__; }

// Removes the directories that path shares with own_path and returns a pointer into path, so
// nothing is allocated. Against "../src/compiler/diagnostics/diagnostic.cc", the path
// "../src/core/util.cc" matches as far as "src/co", and backing up to the last slash gives
// "core/util.cc".
const char* trim_source_path_against(const char* path, const char* own_path) {
  const char* start = skip_parent_steps(path);
  const char* p = start;
  const char* q = skip_parent_steps(own_path);
  // own_path needs no end test of its own: at its terminator the characters differ unless path has
  // ended too.
  while (*p != '\0' && *p == *q) {
    ++p;
    ++q;
  }
  // Nothing is shared, so the path stays whole apart from its leading parent steps.
  if (p == start) return start;
  while (p > start && p[-1] != '/') --p;
  return p;
}

const char* trim_source_path(const char* path) {
  return trim_source_path_against(path, own_source_path());
}

// Prints one stack frame and counts it in the int behind counter_pointer. It returns 1 at the
// frame limit or on reaching a stop name and 0 otherwise; frames that are skipped do not use up
// the limit.
int print_backtrace_frame(void* counter_pointer, uintptr_t pc, const char* file, int line,
                          const char* function) {
  int& counter = *static_cast<int*>(counter_pointer);
  if (file == nullptr && function == nullptr) return 0;
  // Until something has been printed, frames from this source file are the reporting machinery
  // itself, so the trace starts at the code that raised the error. Once counter is above 0, frames
  // from this file are shown like others.
  if (counter == 0 && file != nullptr &&
      std::strcmp(Util::base_name_of(file), Util::base_name_of(own_source_path())) == 0)
    return 0;
  if (counter >= backtrace_frame_limit) return 1;
  ++counter;
  const char* shown_file = file != nullptr ? file : "???";
  if (function == nullptr) {
    std::fprintf(stderr, "0x%lx %s\n\t%s:%d\n", static_cast<unsigned long>(pc), "???", shown_file,
                 line);
    return 0;
  }
  int status = 0;
  // Names that are not mangled, such as main, give null here, and the raw name is used. A result
  // comes from malloc, so each later way out has to free it.
  char* demangled = abi::__cxa_demangle(function, nullptr, nullptr, &status);
  const char* name = demangled != nullptr ? demangled : function;
  for (const char* stop : backtrace_stop_names) {
    const size_t length = std::strlen(stop);
    // The stop name has to be the whole function name, with or without a parameter list. A stop
    // name "main" would match "main" and "main(int, char**)" but not "main_loop".
    if (std::strncmp(name, stop, length) == 0 && (name[length] == '\0' || name[length] == '(')) {
      std::free(demangled);
      return 1;
    }
  }
  std::fprintf(stderr, "0x%lx %s\n\t%s:%d\n", static_cast<unsigned long>(pc), name, shown_file,
               line);
  std::free(demangled);
  return 0;
}

// Error callback for the stack walker. A negative number is dropped silently, zero prints the
// message alone, and a positive one appends the system's text for that errno value.
void report_backtrace_error(void*, const char* message, int error_number) {
  if (error_number < 0) return;
  std::fprintf(stderr, "%s%s%s\n", message, error_number != 0 ? ": " : "",
               error_number != 0 ? Util::error_text(error_number) : "");
}

// Writes translated text straight to the stream, past the engine's printer, and adds no newline.
// On stderr it stays silent if a machine-readable sink writes there, since stray text would break
// that document.
void print_notice(FILE* stream, const char* message_id, ...) {
  if (stream == stderr && stderr_machine_readable != nullptr && stderr_machine_readable()) return;
  va_list arguments;
  va_start(arguments, message_id);
  std::vfprintf(stream, translate(message_id), arguments);
  va_end(arguments);
}

// Ends the process after a failed internal check. With the global engine running, the failure
// becomes an ordinary internal error diagnostic; without it, the message and backtrace are printed
// here by hand, because there is no printer to use.
void internal_assertion_failed(const char* path, unsigned line, const char* operation) {
  const char* trimmed = trim_source_path(path);
  if (engine_internal_error != nullptr) {
    engine_internal_error(operation, trimmed, line);
    std::abort();  // the engine's report does not come back
  }
  print_notice(stderr, "internal compiler error: ");
  print_notice(stderr, "in %s, at %s:%d", operation, trimmed, static_cast<int>(line));
  std::fputc('\n', stderr);
  pellory::pellory_state* state =
      pellory::pellory_new_state(nullptr, 0, report_backtrace_error, nullptr);
  // print_backtrace_frame relies on the count starting at 0 to skip the frames of the reporting
  // code.
  int counter = 0;
  if (state != nullptr)
    pellory::pellory_walk_stack(state, Backtrace_Skip, print_backtrace_frame,
                                report_backtrace_error, &counter);
  std::abort();
}

}  // namespace diagnostic

// The diagnostic engine.
namespace diagnostic {

namespace {

// Only global_engine gives other code access to this object.
diagnostic_engine engine_object;

const char* program_name_text = nullptr;

// The heading printed before a message and the name of its color; a null color leaves the heading
// plain.
struct kind_entry {
  const char* text;
  const char* color;
};

// Indexed directly by kind, so the rows must stay in the order of the kind values. The extra row
// lets kind_end itself be looked up. Pedwarns and permerrors have no color because they are turned
// into errors or warnings before a report's prefix is built.
constexpr kind_entry kind_table[kind_end + 1] = {
    {"", nullptr},
    {"", nullptr},
    {"fatal error: ", "error"},
    {"internal compiler error: ", "error"},
    {"error: ", "error"},
    {"sorry, unimplemented: ", "error"},
    {"warning: ", "warning"},
    {"anachronism: ", "warning"},
    {"note: ", "note"},
    {"debug: ", "note"},
    {"path: ", "path"},
    {"pedwarn: ", nullptr},
    {"permerror: ", nullptr},
    {"error: ", nullptr},
    {"internal compiler error: ", "error"},
    {"must-not-happen", nullptr},
};

bool machine_readable_stderr() {
  return global_engine->sink != nullptr && global_engine->sink->writes_machine_readable_stderr();
}

[[noreturn]] void report_internal_error_through_engine(const char* operation,
                                                       const char* trimmed_path, unsigned line);

// The total compared with max_errors. Warnings promoted to errors count here, although
// errors_were_reported leaves them out.
int error_count(const diagnostic_engine* engine) {
  return engine->kind_counts[kind_error] + engine->kind_counts[kind_sorry] +
         engine->kind_counts[kind_werror];
}

[[noreturn]] void exit_process(int status) { std::exit(status); }

// Clearing the pointer makes a repeated call harmless, which matters because both
// set_text_art_charset and diagnostic_engine_finish come through here.
void release_text_art_theme(diagnostic_engine* engine) {
  delete engine->text_art_theme;
  engine->text_art_theme = nullptr;
}

void release_edit_workspace(diagnostic_engine* engine) {
  delete engine->edit_workspace;
  engine->edit_workspace = nullptr;
}

}  // namespace

// report_diagnostic tests both pointers before each use, so setting one to null turns that suffix
// off.
cwe_suffix_function cwe_suffix_printer = diagnostic_path::print_cwe_suffix;
cwe_suffix_function rules_suffix_printer = diagnostic_path::print_rules_suffix;

// Replaces the theme used for diagrams. Charset 0 leaves it null, and emit_diagram then drops
// diagrams; values outside 0 to 3 fail an internal check.
void set_text_art_charset(diagnostic_engine* engine, int charset) {
  release_text_art_theme(engine);
  switch (charset) {
    case 0:
      break;
    case 1:
      engine->text_art_theme = new text_art::ascii_art_theme;
      break;
    case 2:
      engine->text_art_theme = new text_art::unicode_art_theme;
      break;
    case 3:
      engine->text_art_theme = new text_art::emoji_art_theme;
      break;
    default:
      ICE_FAIL("set_text_art_charset");
  }
}

// Starts collecting fix-its afresh, discarding a previous workspace with its edits. The engine
// keeps ownership, so the returned pointer is good until the next call or until the engine is
// finished.
edit_context::edit_workspace* create_edit_context(diagnostic_engine* engine) {
  release_edit_workspace(engine);
  ICE_CHECK(engine->file_cache != nullptr, "create_edit_context");
  engine->edit_workspace = new edit_context::edit_workspace(engine->file_cache);
  return engine->edit_workspace;
}

// The pointer is constant, so setup and teardown can compare an engine with it to decide whether
// the process-wide hooks are theirs to change.
diagnostic_engine* const global_engine = &engine_object;
// The place used by reports that take no location, such as error_here and internal_error.
location_t current_location = 0;

const char* program_name() {
  if (program_name_text != nullptr) return program_name_text;
  return program_invocation_short_name != nullptr ? program_invocation_short_name : "";
}

// Keeps the pointer without copying the text, so the string has to outlive later reports. Null
// brings back the name supplied by the C library.
void set_program_name(const char* name) { program_name_text = name; }

// An empty string must not reach dgettext, which would answer with the catalogue's header entry
// instead of an empty text.
const char* translate(const char* message_id) {
  if (message_id == nullptr || *message_id == '\0') return message_id;
  return dgettext(intl::text_domain, message_id);
}

// Fails an internal check on a kind outside the table, unlike kind_color_name, which answers null
// and so means "no color".
const char* kind_text(int kind) {
  ICE_CHECK(kind >= 0 && kind <= kind_end, "diagnostic_build_prefix");
  return kind_table[kind].text;
}

const char* kind_color_name(int kind) {
  if (kind < 0 || kind > kind_end) return nullptr;
  return kind_table[kind].color;
}

// The printer exists from initialization until diagnostic_engine_finish, which makes it a usable
// sign of a live engine.
bool engine_initialized(const diagnostic_engine* engine) { return engine->printer != nullptr; }

// Prefers COLUMNS, then asks the terminal on standard input, and finally returns INT_MAX for no
// limit. COLUMNS counts only if it is entirely a positive number that fits an int: "80x" and "0"
// are both passed over.
int terminal_width() {
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old value
    // would look like a failure.
    errno = 0;
    const long n = std::strtol(columns, &end, 10);
    if (end != columns && *end == '\0' && errno == 0 && n > 0 && n <= INT_MAX)
      return static_cast<int>(n);
  }
  struct winsize size {};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return INT_MAX;
}

// Sets how wide quoted source lines may be. Width 0 means the terminal's width, or no limit if the
// printer's stream is not a terminal. One column is held back, so 80 becomes 79, while a width of
// 1 would leave nothing and therefore counts as unlimited.
void set_caret_max_width(diagnostic_engine* engine, int width) {
  if (width == 0) {
    if (!isatty(fileno(engine->printer->buffer->stream))) {
      engine->source_quoting.max_width = INT_MAX;
      return;
    }
    width = terminal_width();
  }
  engine->source_quoting.max_width = width - 1 > 0 ? width - 1 : INT_MAX;
}

// Resets the engine to defaults and creates the objects it owns. The reset frees nothing, so an
// engine that is already initialized has to go through diagnostic_engine_finish first.
void diagnostic_engine_initialize(diagnostic_engine* engine, int option_count) {
  *engine = diagnostic_engine{};
  engine->printer = new pp_writer;
  pretty_print::pw_init(engine->printer, 0);
  engine->file_cache = new input::source_file_cache;
  engine->option_count = option_count;
  init_option_classifier(&engine->classifier, option_count);
  // Has to follow the creation of the printer, because a line length of 0 makes this look at the
  // printer's stream.
  set_caret_max_width(engine, engine->printer->max_line_length);
  engine->start_callback = default_start_callback;
  engine->start_span_callback = default_start_span_callback;
  engine->end_callback = default_end_callback;
  // Requests machine-readable fix-it lines after each diagnostic. The first form reports the
  // location's own columns and the second display columns; other values leave the setting alone.
  if (const char* extra = std::getenv("ZQL_EXTRA_DIAGNOSTIC_OUTPUT")) {
    if (std::strcmp(extra, "fixits-v1") == 0) engine->extra_output = 1;
    if (std::strcmp(extra, "fixits-v2") == 0) engine->extra_output = 2;
  }
  engine->sink = new text_sink(engine);
  const char* lang = std::getenv("LANG");
  // The ASCII theme is chosen only if LANG is exactly "C". An unset LANG or another locale gets
  // the emoji theme.
  set_text_art_charset(engine, lang != nullptr && std::strcmp(lang, "C") == 0 ? 1 : 3);
  // A private engine, such as one made for a test, must not redirect failed internal checks or
  // silence notices for the whole process.
  if (engine == global_engine) {
    engine_internal_error = report_internal_error_through_engine;
    stderr_machine_readable = machine_readable_stderr;
  }
}

// Frees what the engine owns and clears the pointers, leaving it ready to be initialized again.
void diagnostic_engine_finish(diagnostic_engine* engine) {
  // The sink goes first because its destructor may still print: text_sink writes its closing line
  // about promoted warnings through the printer, which is freed further down.
  delete engine->sink;
  engine->sink = nullptr;
  release_text_art_theme(engine);
  delete engine->file_cache;
  engine->file_cache = nullptr;
  release_option_classifier(&engine->classifier);
  if (engine->printer != nullptr) {
    pretty_print::pw_destroy(engine->printer);
    delete engine->printer;
    engine->printer = nullptr;
  }
  release_edit_workspace(engine);
  release_reported_includes(engine);
  delete engine->client_hooks;
  engine->client_hooks = nullptr;
  delete engine->url_lookup;
  engine->url_lookup = nullptr;
  // From here on a failed check must take the plain stderr route, since the engine can no longer
  // print a diagnostic.
  if (engine == global_engine) {
    engine_internal_error = nullptr;
    stderr_machine_readable = nullptr;
  }
}

// Takes ownership of sink. Deleting the old one runs its destructor, so a text_sink that saw
// promoted warnings prints its closing line at this moment, and the printer must still exist.
void set_output_sink(diagnostic_engine* engine, diagnostic_sink* sink) {
  delete engine->sink;
  engine->sink = sink;
}

// The engine owns the lookup and frees it on replacement or when it finishes; report_diagnostic
// passes it to the formatter.
void set_url_lookup(diagnostic_engine* engine, pretty_print::url_lookup* lookup) {
  delete engine->url_lookup;
  engine->url_lookup = lookup;
}

void set_client_hooks(diagnostic_engine* engine, diagnostic_client_hooks* hooks) {
  delete engine->client_hooks;
  engine->client_hooks = hooks;
}

// Connects the engine to the option tables of its client. Without an enabled callback options
// count as enabled, and without a name callback messages carry no option tag. option_state is
// handed back to the callback and is not freed by the engine.
void set_option_hooks(diagnostic_engine* engine, option_enabled_function enabled,
                      void* option_state, option_name_function name, option_url_function url,
                      unsigned language_mask) {
  engine->option_enabled_callback = enabled;
  engine->option_state = option_state;
  engine->option_name_callback = name;
  engine->option_url_callback = url;
  engine->language_mask = language_mask;
}

// The callback is stored in the file cache, so this works only between initialization and finish.
void set_input_charset_callback(diagnostic_engine* engine, input::charset_callback callback,
                                bool skip_bom) {
  engine->file_cache->set_charset_callback(callback, skip_bom);
}

// A negative mode means automatic. The answer is stored in the printer, so the engine has to be
// initialized already.
void set_color_mode(diagnostic_engine* engine, int mode) {
  if (mode < 0) mode = diagnostic_color::color_auto;
  engine->printer->show_color = diagnostic_color::colorize_init(mode);
}

void set_url_mode(diagnostic_engine* engine, int mode) {
  if (mode < 0) mode = diagnostic_color::color_auto;
  engine->printer->url_format = diagnostic_color::determine_url_format(mode);
}

// These four start out null and are filled by whoever provides the formats. While one is null,
// asking for its format leaves the current sink in place.
output_sink_installer json_stderr_installer = nullptr;
output_sink_installer json_file_installer = nullptr;
output_sink_installer sarif_stderr_installer = nullptr;
output_sink_installer sarif_file_installer = nullptr;

// Maps an exact, case-sensitive name to its output code, or to -1 for an unknown name. Plain
// "json" means the same as "json-stderr".
int output_format_named(const char* name) {
  static const struct {
    const char* name;
    int code;
  } formats[] = {
      {"text", output_text},
      {"json", output_json_stderr},
      {"json-stderr", output_json_stderr},
      {"json-file", output_json_file},
      {"sarif-stderr", output_sarif_stderr},
      {"sarif-file", output_sarif_file},
  };
  for (const auto& f : formats)
    if (std::strcmp(name, f.name) == 0) return f.code;
  return -1;
}

// Switches the engine to another output format by calling the matching installer. Text needs no
// work because initialization has already installed a text_sink.
void diagnostic_output_format_init(diagnostic_engine* engine, const char* base_name, int format,
                                   bool formatted) {
  output_sink_installer installer = nullptr;
  switch (format) {
    case output_text:
      return;
    case output_json_stderr:
      installer = json_stderr_installer;
      break;
    case output_json_file:
      installer = json_file_installer;
      break;
    case output_sarif_stderr:
      installer = sarif_stderr_installer;
      break;
    case output_sarif_file:
      installer = sarif_file_installer;
      break;
    default:
      ICE_FAIL("diagnostic_output_format_init");
  }
  if (installer != nullptr) installer(engine, formatted, base_name);
}

void emit_diagram(diagnostic_engine* engine, const diagnostic_diagram& diagram) {
  if (engine->text_art_theme == nullptr) return;
  ICE_CHECK(engine->sink != nullptr, "emit_diagram");
  engine->sink->show_diagram(diagram);
}

// Promoted warnings do not count here, so this can be false even though the error limit has
// already counted some.
bool errors_were_reported(const diagnostic_engine* engine) {
  return engine->kind_counts[kind_error] > 0 || engine->kind_counts[kind_sorry] > 0;
}

// Raises the nesting depth without telling the sink. report_diagnostic announces the group at its
// first diagnostic, so a group in which nothing is shown leaves no trace.
void open_diagnostic_group(diagnostic_engine* engine) { ++engine->group_depth; }

// Only the outermost close ends the group. After two opens, the first close brings the depth to 1
// and does nothing more, and the second tells the sink, provided something was shown.
void close_diagnostic_group(diagnostic_engine* engine) {
  if (--engine->group_depth == 0) {
    if (engine->group_diagnostic_count > 0) engine->sink->on_close_group();
    engine->group_diagnostic_count = 0;
  }
}

void open_diagnostic_group_global() { open_diagnostic_group(global_engine); }
void close_diagnostic_group_global() { close_diagnostic_group(global_engine); }

// Ends the process with status 1 once the error count has reached max_errors, where 0 means no
// limit. Passing finish as true closes the engine first, which gives the sink its chance to write
// what it still holds.
void stop_at_error_limit(diagnostic_engine* engine, bool finish) {
  if (engine->max_errors == 0 || error_count(engine) < engine->max_errors) return;
  print_notice(stderr, "compilation terminated due to -fmax-errors=%u.\n",
               static_cast<unsigned>(engine->max_errors));
  if (finish) diagnostic_engine_finish(engine);
  exit_process(1);
}

namespace {

// Expands LOCATION in the translation unit's maps (nothing without them).
expanded_locus expand(location_t location) {
  if (input::line_table == nullptr) return expanded_locus{};
  return input::expand_location_at_expansion_point(location);
}

// The last steps of an internal error: hook, backtrace, request for a bug report and exit with
// status 4.
[[noreturn]] void internal_error_sequence(diagnostic_engine* engine, int kind) {
  if (engine->internal_error_hook != nullptr) {
    internal_error_hook_function hook = engine->internal_error_hook;
    // Cleared before the call, so an internal error raised inside the hook does not start the hook
    // again.
    engine->internal_error_hook = nullptr;
    hook(engine, kind);
  }
  int counter = 0;
  // The kind without a backtrace skips the walk. counter then stays 0, which also suppresses the
  // request to include the backtrace.
  if (kind == kind_internal_error) {
    pellory::pellory_state* state =
        pellory::pellory_new_state(nullptr, 0, report_backtrace_error, nullptr);
    if (state != nullptr)
      pellory::pellory_walk_stack(state, 2, print_backtrace_frame, report_backtrace_error,
                                  &counter);
  }
  // Checked after the walk, so the backtrace is printed even if the process is to abort.
  if (engine->abort_on_error) std::abort();
  if (engine->report_bug) {
    print_notice(stderr, "Please submit a full bug report, with preprocessed source.\n");
  } else {
    print_notice(stderr,
                 "Please submit a full bug report, with preprocessed source (by using "
                 "-freport-bug).\n");
  }
  if (counter > 0)
    print_notice(stderr, "Please include the complete backtrace with any bug report.\n");
  std::string address = std::string("<") + bug_report_url + ">";
  print_notice(stderr, "See %s for instructions.\n", address.c_str());
  exit_process(4);
}

}  // namespace

// Decides by kind whether the process survives the report. The kind must be settled by now: a
// pedwarn or permerror arriving here would fall through to the failing default case.
void action_after_output(diagnostic_engine* engine, int kind) {
  switch (kind) {
    case kind_warning:
    case kind_anachronism:
    case kind_note:
    case kind_debug:
      return;
    case kind_error:
    case kind_sorry:
      if (engine->abort_on_error) std::abort();
      if (engine->fatal_errors) {
        print_notice(stderr, "compilation terminated due to -Wfatal-errors.\n");
        // Finishing the engine before leaving lets the sink write its closing output, which
        // exiting alone would lose.
        diagnostic_engine_finish(engine);
        exit_process(1);
      }
      return;
    case kind_fatal:
      if (engine->abort_on_error) std::abort();
      print_notice(stderr, "compilation terminated.\n");
      diagnostic_engine_finish(engine);
      exit_process(1);
    case kind_internal_error:
    case kind_internal_error_no_backtrace:
      internal_error_sequence(engine, kind);
    default:
      ICE_FAIL("action_after_output");
  }
}

// Handles a report raised while another is being printed and does not return. Up to a lock of 2
// the half-written line is flushed first; at a deeper level the printer is left alone, as flushing
// it may be what keeps failing.
void report_reentry(diagnostic_engine* engine) {
  if (engine->lock <= 2) pretty_print::pw_end_line_and_flush(engine->printer);
  print_notice(stderr, "internal compiler error: error reporting routines re-entered.\n");
  action_after_output(engine, kind_internal_error);
  std::abort();
}

// Takes a filled record through filtering, counting and printing, and returns whether it was
// shown. A suppressed record leaves the counts and the lock as they were. For some kinds, or at
// the error limit, the call does not return.
bool report_diagnostic(diagnostic_engine* engine, diagnostic_record* record) {
  ICE_CHECK(engine->sink != nullptr, "report_diagnostic");
  const int entry_kind = record->kind;
  // Remembers the kind before options promote it. A warning turned into an error is thus counted
  // under kind_werror, while a pedwarn made an error by pedantic_errors updates this value and
  // counts as a plain error.
  int initial_kind = entry_kind;
  const bool entered_as_warning = entry_kind == kind_warning || entry_kind == kind_pedwarn;
  if (entered_as_warning) {
    if (engine->inhibit_warnings) return false;
    if (entry_kind == kind_pedwarn) {
      record->kind = engine->pedantic_errors ? kind_error : kind_warning;
      initial_kind = record->kind;
    }
    // Tested after the inhibit flag, so a warning that would be silent anyway does not count as
    // reentry.
    if (engine->lock > 0) report_reentry(engine);
  } else if (entry_kind == kind_note) {
    if (engine->inhibit_notes) return false;
    if (engine->lock > 0) report_reentry(engine);
  } else if (engine->lock > 0) {
    const bool internal =
        entry_kind == kind_internal_error || entry_kind == kind_internal_error_no_backtrace;
    // One internal error may interrupt an ordinary report, since it usually explains what went
    // wrong in it. The unfinished line is flushed and reporting goes on with the lock at 2.
    if (internal && engine->lock == 1) {
      pretty_print::pw_end_line_and_flush(engine->printer);
    } else {
      report_reentry(engine);
    }
  }
  // The general promotion comes before the option lookup on purpose: an option explicitly
  // classified as a warning then sets the kind back and stays a warning.
  if (entry_kind != kind_note && engine->warning_as_error_requested && record->kind == kind_warning)
    record->kind = kind_error;
  // Points into the record itself, so the record must stay where it is while the message is
  // formatted.
  record->message.client_data = &record->client_slot;
  // Besides deciding, this call fills in the record's locations and in_system_header, which the
  // next test reads, so the two cannot change places.
  if (!option_allows_diagnostic(engine, record)) return false;
  // A warning that was promoted to an error is still dropped in a system header. inhibit_warnings
  // is tested again because the option lookup may have turned another kind into a warning.
  if (entered_as_warning || record->kind == kind_warning) {
    if (!engine->warn_system_headers && record->in_system_header) return false;
    if (engine->inhibit_warnings) return false;
  }
  // The limit is checked before the new record is counted. With max_errors at 2, two errors are
  // printed and the next error or warning ends the process, while notes belonging to the second
  // error still get through.
  if (record->kind != kind_note && record->kind != kind_internal_error && engine->max_errors != 0 &&
      error_count(engine) >= engine->max_errors) {
    print_notice(stderr, "compilation terminated due to -fmax-errors=%u.\n",
                 static_cast<unsigned>(engine->max_errors));
    // A machine-readable sink writes its document when the engine finishes.
    if (dynamic_cast<text_sink*>(engine->sink) == nullptr) diagnostic_engine_finish(engine);
    exit_process(1);
  }
  // Reports raised from here until the lock is lowered count as reentry. The suppressing returns
  // lie above this point and so have no lock to undo.
  ++engine->lock;
  if (record->kind == kind_internal_error || record->kind == kind_internal_error_no_backtrace) {
    // After ordinary errors an internal failure is probably a consequence of them, so one short
    // line replaces the full report. With abort_on_error the full report is kept.
    if ((engine->kind_counts[kind_error] > 0 || engine->kind_counts[kind_sorry] > 0) &&
        !engine->abort_on_error) {
      const expanded_locus where = expand(record->location->range_location_at(0));
      print_notice(stderr, "%s:%d: confused by earlier errors, bailing out\n",
                   where.file != nullptr ? where.file : program_name(), where.line);
      exit_process(4);
    }
    if (engine->internal_error_callback != nullptr)
      engine->internal_error_callback(engine, record->message.format, record->message.arguments);
    ++engine->kind_counts[record->kind];
  } else if (record->kind == kind_error && initial_kind == kind_warning) {
    ++engine->kind_counts[kind_werror];
  } else {
    ++engine->kind_counts[record->kind];
  }
  // The sink hears of the group at its first visible diagnostic.
  if (engine->group_diagnostic_count == 0) engine->sink->on_open_group();
  ++engine->group_diagnostic_count;
  // Formatting prepares the message without writing it. The sink's start step can therefore still
  // print the include chain and install the prefix before the text goes out.
  pretty_print::pp_format(engine->printer, &record->message, engine->url_lookup);
  engine->sink->on_start_diagnostic(record);
  pretty_print::pp_output_formatted_text(engine->printer, engine->url_lookup);
  // The suffixes belong on the message's line, so they are written before the sink's end step
  // finishes that line.
  if (engine->show_cwe && cwe_suffix_printer != nullptr) cwe_suffix_printer(engine, record);
  if (engine->show_rules && record->metadata != nullptr && rules_suffix_printer != nullptr)
    rules_suffix_printer(engine, record);
  if (engine->show_option_requested) print_controlling_option(engine, record, initial_kind);
  engine->sink->on_end_diagnostic(record, initial_kind);
  if (engine->extra_output == 1 || engine->extra_output == 2) {
    ICE_CHECK(engine->file_cache != nullptr, "report_diagnostic");
    print_parseable_fixits(engine->file_cache, engine->printer, record->location,
                           engine->extra_output == 1 ? 1 : 0, engine->tab_stop);
    pretty_print::pw_flush_if_requested(engine->printer);
  }
  // May end the process. The steps after it run only for kinds that let the program go on.
  action_after_output(engine, record->kind);
  record->client_slot = nullptr;
  // A location whose fix-its are marked as not automatically applicable contributes nothing to the
  // collected edits.
  if (engine->edit_workspace != nullptr && !record->location->fixits_cannot_be_auto_applied)
    engine->edit_workspace->apply_hints(record->location);
  // Lowered before the path is printed, so that the path callback can issue reports of its own
  // without being taken for reentry.
  --engine->lock;
  if (record->location->path != nullptr && engine->print_path_callback != nullptr)
    engine->print_path_callback(engine, record->location->path);
  return true;
}

// Ends the text output with a remark if warnings were promoted to errors. It uses the engine's
// printer, so the sink must be destroyed before the printer.
text_sink::~text_sink() {
  if (engine_->kind_counts[kind_werror] == 0) return;
  // "All" is used if promotion was requested for warnings in general, and "some" if the promotions
  // came from single options.
  pretty_print::pw_print_unwrapped(
      engine_->printer,
      translate(engine_->warning_as_error_requested ? "%s: all warnings being treated as errors"
                                                    : "%s: some warnings being treated as errors"),
      program_name());
  pretty_print::pw_end_line_and_flush(engine_->printer);
}

// Goes through the engine's callback, so a client can change how messages begin without writing a
// sink of its own.
void text_sink::on_start_diagnostic(diagnostic_record* record) {
  engine_->start_callback(engine_, record);
}

void text_sink::on_end_diagnostic(diagnostic_record* record, int initial_kind) {
  engine_->end_callback(engine_, record, initial_kind);
}

// Prints the diagram on lines of its own. The prefix is set aside meanwhile, as it would otherwise
// appear before the rows of the canvas, and put back afterwards.
void text_sink::show_diagram(const diagnostic_diagram& diagram) {
  pp_writer* printer = engine_->printer;
  char* saved_prefix = pretty_print::pw_detach_prefix(printer);
  pretty_print::pw_replace_prefix(printer, nullptr);
  pretty_print::pw_end_line(printer);
  text_art::print_canvas(*diagram.canvas, printer, "  ");
  pretty_print::pw_end_line(printer);
  pretty_print::pw_replace_prefix(printer, saved_prefix);
  pretty_print::pw_flush_if_requested(printer);
}

// A replaceable hook for quoting source lines; null switches quoting off.
source_quoting_function source_quoter = source_quoting::quote_source_for_engine;

void maybe_quote_source(diagnostic_engine* engine, multi_range_location* location, int kind) {
  if (source_quoter != nullptr) source_quoter(engine, location, kind);
}

namespace {

// Connects internal_assertion_failed with the engine: the failed check becomes an internal error
// at current_location.
[[noreturn]] void report_internal_error_through_engine(const char* operation,
                                                       const char* trimmed_path, unsigned line) {
  internal_error("in %s, at %s:%d", operation, trimmed_path, static_cast<int>(line));
}

}  // namespace

}  // namespace diagnostic

// Report entry points and option control.
namespace diagnostic {

// Gives each option a kind of 0 to begin with. At least one entry is allocated, so a total of 0
// still yields a block to free.
void init_option_classifier(option_classifier* classifier, int option_total) {
  classifier->option_total = option_total;
  classifier->option_kinds = static_cast<int32_t*>(Util::checked_calloc(
      static_cast<size_t>(option_total > 0 ? option_total : 1), sizeof(int32_t)));
  classifier->history = nullptr;
  classifier->history_length = 0;
  classifier->push_stack = nullptr;
  classifier->push_depth = 0;
}

void release_option_classifier(option_classifier* classifier) {
  std::free(classifier->option_kinds);
  classifier->option_kinds = nullptr;
  vec::vec_release(classifier->history);
  classifier->history_length = 0;
  vec::vec_release(classifier->push_stack);
  classifier->push_depth = 0;
}

namespace {

// Without a callback there is nobody to ask, and the option counts as enabled.
bool option_enabled(const diagnostic_engine* engine, int option) {
  return engine->option_enabled_callback == nullptr ||
         engine->option_enabled_callback(option, engine->language_mask, engine->option_state) != 0;
}

}  // namespace

// Sets the kind of an option and returns the one it had. Location 0 changes the base kind for the
// whole run, while a real location adds a history entry that takes effect from that point in the
// source. Options and kinds out of range change nothing and return 0.
int classify_option(option_classifier* classifier, const diagnostic_engine* engine, int option,
                    int kind, location_t where) {
  if (option < 0 || option >= classifier->option_total || kind < 0 || kind > kind_end - 1) return 0;
  int old_kind = classifier->option_kinds[option];
  if (where == 0) {
    classifier->option_kinds[option] = kind;
    return old_kind;
  }
  if (old_kind == kind_unspecified) {
    old_kind = option_enabled(engine, option) ? kind_recorded : kind_ignored;
    classifier->option_kinds[option] = old_kind;
  }
  for (int32_t i = classifier->history_length - 1; i >= 0; --i) {
    const option_history_entry& entry = (*classifier->history)[uint32_t(i)];
    // A pop entry keeps a history length in its option field, so it must not be compared with an
    // option number.
    if (entry.option == option && entry.kind != kind_pop) {
      old_kind = entry.kind;
      break;
    }
  }
  vec::vec_push(classifier->history, option_history_entry{where, option, kind});
  ++classifier->history_length;
  return old_kind;
}

// Remembers how long the history is now; the matching pop uses that length to jump back.
void push_option_state(option_classifier* classifier) {
  vec::vec_push(classifier->push_stack, classifier->history_length);
  ++classifier->push_depth;
}

void pop_option_state(option_classifier* classifier, location_t where) {
  int32_t length = 0;
  if (classifier->push_depth > 0) {
    length = (*classifier->push_stack)[uint32_t(classifier->push_depth - 1)];
    --classifier->push_depth;
    vec::vec_truncate(classifier->push_stack, uint32_t(classifier->push_depth));
  }
  vec::vec_push(classifier->history, option_history_entry{where, length, kind_pop});
  ++classifier->history_length;
}

// Gives the client a chance to supply several locations for one record. By default there is a
// single location, and the system header flag stays false without a line table.
void fill_record_locations(diagnostic_engine* engine, diagnostic_record* record) {
  if (engine->set_locations_callback != nullptr) {
    engine->set_locations_callback(engine, record);
    return;
  }
  const location_t location = pretty_print::message_location(&record->message, 0);
  vec::vec_push(record->locations, location);
  record->in_system_header = input::line_table != nullptr && line_map::location_is_in_system_header(
                                                                 input::line_table, location) != 0;
}

// Finds the newest history entry that covers the record and applies its kind; 0 means that the
// base kinds decide. If a push happened at length 2, two entries followed and the pop is entry 4,
// a location after the pop reads 2 from it, the loop steps to entry 1, and entries 2 and 3 are
// passed over.
int kind_from_pragmas(const option_classifier* classifier, diagnostic_record* record) {
  if (classifier->history_length <= 0 || vec::vec_length(record->locations) == 0) return 0;
  // The first location with a matching entry settles the matter, and later ones are consulted only
  // if the earlier ones have none.
  for (uint32_t l = 0; l < record->locations->length; ++l) {
    const location_t location = (*record->locations)[l];
    for (int32_t i = classifier->history_length - 1; i >= 0; --i) {
      const option_history_entry& entry = (*classifier->history)[uint32_t(i)];
      if (input::line_table != nullptr &&
          line_map::linemap_compare_locations(input::line_table, location, entry.location) > 0)
        continue;
      if (entry.kind == kind_pop) {
        i = entry.option;  // the loop steps to the entry before the push
        continue;
      }
      // An entry for option 0 applies to whichever option the record has.
      if (entry.option != 0 && entry.option != record->option) continue;
      if (entry.kind != 0) record->kind = entry.kind;
      return entry.kind;
    }
  }
  return 0;
}

bool option_allows_diagnostic(diagnostic_engine* engine, diagnostic_record* record) {
  fill_record_locations(engine, record);
  const int option = record->option;
  if (option == 0 || option == engine->permissive_option) return true;
  if (!option_enabled(engine, option)) return false;
  if (kind_from_pragmas(&engine->classifier, record) == 0) {
    ICE_CHECK(option < engine->classifier.option_total, "option_allows_diagnostic");
    const int kind = engine->classifier.option_kinds[option];
    // Unspecified and recorded both mean that no other kind was asked for, so the record keeps the
    // one it came with.
    if (kind != kind_unspecified && kind != kind_recorded) record->kind = kind;
  }
  return record->kind != kind_ignored;
}

// Runs the same option test as a real warning on a temporary record, without printing or counting.
// Callers can use it to avoid costly work for a warning that would be dropped. The lock and the
// error limit are not considered.
bool warning_would_be_reported(diagnostic_engine* engine, location_t location, int option) {
  if (engine->inhibit_warnings) return false;
  if (!engine->warn_system_headers && input::line_table != nullptr &&
      line_map::location_is_in_system_header(input::line_table, location) != 0)
    return false;
  multi_range_location where(input::line_table, location);
  diagnostic_record record;
  record.message.location = &where;
  record.location = &where;
  record.kind = kind_warning;
  record.option = option;
  return option_allows_diagnostic(engine, &record);
}

namespace {

// Resets option and metadata, so callers have to set theirs afterwards. errno is saved now because
// later steps may change it before the message is formatted.
void fill_record(diagnostic_record* record, const char* translated_format, va_list* arguments,
                 multi_range_location* location, int kind) {
  record->message.format = translated_format;
  record->message.arguments = arguments;
  record->message.saved_errno = errno;
  record->message.client_data = nullptr;
  record->message.location = location;
  record->location = location;
  record->metadata = nullptr;
  record->kind = kind;
  record->option = 0;
}

}  // namespace

// For text that is already translated, such as a plural form picked by dngettext;
// diagnostic_set_info does the translation itself.
void diagnostic_set_info_translated(diagnostic_record* record, const char* format,
                                    va_list* arguments, multi_range_location* location, int kind) {
  ICE_CHECK(location != nullptr, "diagnostic_set_info_translated");
  fill_record(record, format, arguments, location, kind);
}

void diagnostic_set_info(diagnostic_record* record, const char* format, va_list* arguments,
                         multi_range_location* location, int kind) {
  ICE_CHECK(location != nullptr, "diagnostic_set_info");
  fill_record(record, translate(format), arguments, location, kind);
}

namespace {

// The common end of the reporting entry points. Only warnings, pedwarns and permerrors take over
// the option argument; errors and notes keep option 0 and so cannot be switched off by an option.
bool issue_translated(multi_range_location* location, const diagnostic_metadata* metadata,
                      int option, const char* translated_format, va_list* arguments, int kind) {
  ICE_CHECK(location != nullptr, "diagnostic_set_info_translated");
  diagnostic_record record;
  fill_record(&record, translated_format, arguments, location, kind);
  record.metadata = metadata;
  if (kind == kind_permerror) {
    // A permerror is settled here, as a warning in permissive mode and an error otherwise, so
    // report_diagnostic does not see that kind. Option -1 stands for the permissive option.
    record.kind = global_engine->permissive ? kind_warning : kind_error;
    record.option = option == -1 ? global_engine->permissive_option : option;
  } else if (kind == kind_warning || kind == kind_pedwarn) {
    record.option = option;
  }
  return report_diagnostic(global_engine, &record);
}

// A report at a plain location, in a group of its own.
bool issue_at(location_t location, int option, const char* format, va_list* arguments, int kind) {
  multi_range_location where(input::line_table, location);
  open_diagnostic_group(global_engine);
  const bool shown = issue_diagnostic(&where, nullptr, option, format, arguments, kind);
  close_diagnostic_group(global_engine);
  return shown;
}

// If the caller already has a group open, this one merely nests inside it and the report joins the
// outer group.
bool issue_in_group(multi_range_location* location, const diagnostic_metadata* metadata, int option,
                    const char* format, va_list* arguments, int kind) {
  open_diagnostic_group(global_engine);
  const bool shown = issue_diagnostic(location, metadata, option, format, arguments, kind);
  close_diagnostic_group(global_engine);
  return shown;
}

// dngettext chooses the form by the rules of the target language, which can have more than two.
// Its result is already translated and therefore goes to issue_translated, as issue_diagnostic
// would look it up a second time.
bool issue_plural_at(location_t location, int option, unsigned long count, const char* singular,
                     const char* plural, va_list* arguments, int kind) {
  multi_range_location where(input::line_table, location);
  open_diagnostic_group(global_engine);
  const bool shown =
      issue_translated(&where, nullptr, option,
                       dngettext(intl::text_domain, singular, plural, count), arguments, kind);
  close_diagnostic_group(global_engine);
  return shown;
}

bool issue_plural(multi_range_location* location, int option, unsigned long count,
                  const char* singular, const char* plural, va_list* arguments, int kind) {
  open_diagnostic_group(global_engine);
  const bool shown =
      issue_translated(location, nullptr, option,
                       dngettext(intl::text_domain, singular, plural, count), arguments, kind);
  close_diagnostic_group(global_engine);
  return shown;
}

}  // namespace

// Opens no group, so callers that want one have to open it around this call.
bool issue_diagnostic(multi_range_location* location, const diagnostic_metadata* metadata,
                      int option, const char* format, va_list* arguments, int kind) {
  ICE_CHECK(location != nullptr, "diagnostic_set_info");
  return issue_translated(location, metadata, option, translate(format), arguments, kind);
}

// Body shared by the variadic functions that return a result. The call has to run between va_start
// and va_end because it uses arguments, so its result is held until the list is closed. The
// missing final semicolon comes from the place of use.
#define WITH_ARGUMENTS(last, call) \
  va_list arguments;               \
  va_start(arguments, last);       \
  const bool shown = call;         \
  va_end(arguments);               \
  return shown

bool report_at_loc(int kind, location_t location, int option, const char* format, ...) {
  WITH_ARGUMENTS(format, issue_at(location, option, format, &arguments, kind));
}

bool report_at(int kind, multi_range_location* location, int option, const char* format, ...) {
  WITH_ARGUMENTS(format, issue_in_group(location, nullptr, option, format, &arguments, kind));
}

// Takes an argument list the caller has already started, and leaves both va_end and grouping to
// the caller.
bool report_at_loc_va(int kind, location_t location, int option, const char* format,
                      va_list* arguments) {
  multi_range_location where(input::line_table, location);
  return issue_diagnostic(&where, nullptr, option, format, arguments, kind);
}

bool report_with_metadata_va(int kind, multi_range_location* location,
                             const diagnostic_metadata* metadata, int option, const char* format,
                             va_list* arguments) {
  return issue_diagnostic(location, metadata, option, format, arguments, kind);
}

// A note has no option, so only inhibit_notes can suppress it.
void inform(multi_range_location* location, const char* format, ...) {
  ICE_CHECK(location != nullptr, "inform");
  va_list arguments;
  va_start(arguments, format);
  issue_in_group(location, nullptr, 0, format, &arguments, kind_note);
  va_end(arguments);
}

void inform_loc(location_t location, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  issue_at(location, 0, format, &arguments, kind_note);
  va_end(arguments);
}

void inform_n_loc(location_t location, unsigned long count, const char* singular,
                  const char* plural, ...) {
  va_list arguments;
  va_start(arguments, plural);
  issue_plural_at(location, 0, count, singular, plural, &arguments, kind_note);
  va_end(arguments);
}

namespace {

// Exists to supply a valid va_list for a fixed text without arguments, since the layers below
// expect one.
bool issue_text(multi_range_location* location, const char* format, int kind, ...) {
  WITH_ARGUMENTS(kind, issue_in_group(location, nullptr, 0, format, &arguments, kind));
}

}  // namespace

// The message itself is only a carrier. The path travels on the location, and report_diagnostic
// hands it to print_path_callback after the note is printed.
void inform_debug_path(const event_path* path) {
  multi_range_location where(input::line_table, 0);
  where.path = path;
  issue_text(&where, "debug path", kind_note);
}

// The result tells whether the warning was shown, so a caller can attach explanatory notes only in
// that case. The check is made here so that a null location is blamed on this function.
bool warning_at(multi_range_location* location, int option, const char* format, ...) {
  ICE_CHECK(location != nullptr, "warning_at");
  WITH_ARGUMENTS(format,
                 issue_in_group(location, nullptr, option, format, &arguments, kind_warning));
}

bool warning_at_loc(location_t location, int option, const char* format, ...) {
  WITH_ARGUMENTS(format, issue_at(location, option, format, &arguments, kind_warning));
}

bool warning_here(int option, const char* format, ...) {
  WITH_ARGUMENTS(format, issue_at(current_location, option, format, &arguments, kind_warning));
}

bool warning_meta(multi_range_location* location, const diagnostic_metadata* metadata, int option,
                  const char* format, ...) {
  ICE_CHECK(location != nullptr, "warning_meta");
  WITH_ARGUMENTS(format,
                 issue_in_group(location, metadata, option, format, &arguments, kind_warning));
}

bool warning_n(multi_range_location* location, int option, unsigned long count,
               const char* singular, const char* plural, ...) {
  ICE_CHECK(location != nullptr, "warning_n");
  WITH_ARGUMENTS(plural,
                 issue_plural(location, option, count, singular, plural, &arguments, kind_warning));
}

bool warning_n_loc(location_t location, int option, unsigned long count, const char* singular,
                   const char* plural, ...) {
  WITH_ARGUMENTS(
      plural, issue_plural_at(location, option, count, singular, plural, &arguments, kind_warning));
}

// Whether this ends up as an error or a warning depends on pedantic_errors and is decided in
// report_diagnostic.
bool pedwarn(multi_range_location* location, int option, const char* format, ...) {
  ICE_CHECK(location != nullptr, "pedwarn");
  WITH_ARGUMENTS(format,
                 issue_in_group(location, nullptr, option, format, &arguments, kind_pedwarn));
}

bool pedwarn_loc(location_t location, int option, const char* format, ...) {
  WITH_ARGUMENTS(format, issue_at(location, option, format, &arguments, kind_pedwarn));
}

bool permerror(multi_range_location* location, const char* format, ...) {
  ICE_CHECK(location != nullptr, "permerror");
  WITH_ARGUMENTS(format, issue_in_group(location, nullptr, global_engine->permissive_option, format,
                                        &arguments, kind_permerror));
}

bool permerror_loc(location_t location, const char* format, ...) {
  WITH_ARGUMENTS(format, issue_at(location, global_engine->permissive_option, format, &arguments,
                                  kind_permerror));
}

bool permerror_opt(multi_range_location* location, int option, const char* format, ...) {
  ICE_CHECK(location != nullptr, "permerror_opt");
  WITH_ARGUMENTS(format,
                 issue_in_group(location, nullptr, option, format, &arguments, kind_permerror));
}

bool permerror_opt_loc(location_t location, int option, const char* format, ...) {
  WITH_ARGUMENTS(format, issue_at(location, option, format, &arguments, kind_permerror));
}

void error_at(multi_range_location* location, const char* format, ...) {
  ICE_CHECK(location != nullptr, "error_at");
  va_list arguments;
  va_start(arguments, format);
  issue_in_group(location, nullptr, 0, format, &arguments, kind_error);
  va_end(arguments);
}

void error_at_loc(location_t location, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  issue_at(location, 0, format, &arguments, kind_error);
  va_end(arguments);
}

void error_here(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  issue_at(current_location, 0, format, &arguments, kind_error);
  va_end(arguments);
}

void error_n_loc(location_t location, unsigned long count, const char* singular, const char* plural,
                 ...) {
  va_list arguments;
  va_start(arguments, plural);
  issue_plural_at(location, 0, count, singular, plural, &arguments, kind_error);
  va_end(arguments);
}

bool error_meta(multi_range_location* location, const diagnostic_metadata* metadata,
                const char* format, ...) {
  ICE_CHECK(location != nullptr, "error_meta");
  WITH_ARGUMENTS(format, issue_in_group(location, metadata, 0, format, &arguments, kind_error));
}

// Counts toward the error limit and is subject to fatal_errors, just like an error.
void sorry_at_loc(location_t location, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  issue_at(location, 0, format, &arguments, kind_sorry);
  va_end(arguments);
}

void sorry_here(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  issue_at(current_location, 0, format, &arguments, kind_sorry);
  va_end(arguments);
}

#undef WITH_ARGUMENTS

// The report ends the process in action_after_output, so the last line is reached only if the
// report came back unexpectedly.
void fatal_error(location_t location, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  issue_at(location, 0, format, &arguments, kind_fatal);
  va_end(arguments);
  ICE_FAIL("fatal_error");
}

// Reports at current_location, as the failing code usually has no better place to offer. The
// process ends inside the report, and the final check catches a return.
void internal_error(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  issue_at(current_location, 0, format, &arguments, kind_internal_error);
  va_end(arguments);
  ICE_FAIL("internal_error");
}

void internal_error_no_backtrace(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  issue_at(current_location, 0, format, &arguments, kind_internal_error_no_backtrace);
  va_end(arguments);
  ICE_FAIL("internal_error_no_backtrace");
}

// Prints text without prefix, line wrapping or source quoting. It bypasses report_diagnostic, so
// nothing is counted or filtered and the lock is not involved.
void report_verbatim(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  message_text message{translate(format), &arguments, errno, nullptr, nullptr};
  pretty_print::pw_format_unwrapped(global_engine->printer, &message);
  pretty_print::pw_end_line_and_flush(global_engine->printer);
  va_end(arguments);
}

}  // namespace diagnostic

// Prefixes, include chains and fix-it lines.
namespace diagnostic {

namespace {

// The line part of a location text ("" or ":L" or ":L:C").
const char* line_part(int line, int column) {
  // The result lives in this shared buffer and is overwritten by the next call, so it has to be
  // used or copied before then. Two ints with their colons need at most 23 characters, which fits.
  static char buffer[32];
  if (line == 0) {
    buffer[0] = '\0';
  } else if (column >= 0) {
    std::snprintf(buffer, sizeof buffer, ":%d:%d", line, column);
  } else {
    std::snprintf(buffer, sizeof buffer, ":%d", line);
  }
  return buffer;
}

// The 5 is the length of "locus".
const char* locus_color(const pp_writer* printer) {
  return diagnostic_color::color_start_sequence(printer->show_color, "locus", 5);
}

charset::column_policy display_policy(int tab_stop) {
  return charset::default_column_policy(tab_stop, 1);
}

}  // namespace

// Converts a location's column to the configured unit and origin, or returns -1 to leave it out.
// Stored columns start at 1, so column 5 is reported as 5 with an origin of 1 and as 4 with an
// origin of 0. Display columns require the file cache, as tabs and wide characters depend on the
// line's text.
int column_to_report(diagnostic_engine* engine, const expanded_locus& location) {
  ICE_CHECK(engine->file_cache != nullptr, "get_file_cache");
  if (location.column == 0) return -1;
  switch (engine->column_unit) {
    case 1:
      return location.column + engine->column_origin - 1;
    case 0: {
      const int column = engine->file_cache->display_column_of_location(
          display_policy(engine->tab_stop), location);
      return column > 0 ? column + engine->column_origin - 1 : -1;
    }
    default:
      ICE_FAIL("convert_column_unit");
  }
}

// Builds "file:line:column:" in the locus color; the caller frees it. A location without a file
// shows the program's name, and the built-in pseudo file gets no line number because it has no
// lines to point at.
char* location_text(diagnostic_engine* engine, const expanded_locus& location) {
  const pp_writer* printer = engine->printer;
  const char* file = location.file != nullptr ? location.file : program_name();
  const char* part = "";
  if (std::strcmp(file, translate(input::builtin_file_name())) != 0) {
    const int column = engine->show_column ? column_to_report(engine, location) : -1;
    part = line_part(location.line, column);
  }
  return Util::format_new_string("%s%s%s:%s", locus_color(printer), file, part,
                                 diagnostic_color::color_stop_sequence(printer->show_color));
}

// Builds a heading such as "a.c:3:7: error: " from the first location and the kind, coloring the
// two parts separately. The result is heap memory that its callers here pass on to the printer.
char* diagnostic_build_prefix(diagnostic_engine* engine, diagnostic_record* record) {
  ICE_CHECK(record->kind >= 0 && record->kind <= kind_internal_error_no_backtrace,
            "diagnostic_build_prefix");
  const char* text = translate(kind_text(record->kind));
  const char* color = kind_color_name(record->kind);
  const bool show_color = engine->printer->show_color;
  const char* start = color != nullptr ? diagnostic_color::color_start_sequence(show_color, color,
                                                                                std::strlen(color))
                                       : "";
  const char* stop = color != nullptr ? diagnostic_color::color_stop_sequence(show_color) : "";
  char* where = location_text(engine, record->location->expanded_range_location(0));
  char* prefix = Util::format_new_string("%s %s%s%s", where, start, text, stop);
  std::free(where);
  return prefix;
}

namespace {

// The include locations already described: open addressing over the
// prime sizes, 0 for an empty slot and 1 for a deleted one.
struct include_descriptor {
  using slot_type = location_t;
  using compare_type = location_t;
  // The slot's value doubles as the marker for empty and deleted slots, so locations 0 and 1
  // cannot be stored as keys.
  static uint64_t key_word(const location_t& slot) { return slot; }
  static void set_key_word(location_t& slot, uint64_t word) { slot = location_t(word); }
  static bool equal(const location_t& slot, const location_t& key) { return slot == key; }
  static uint32_t hash(const location_t& slot) { return slot; }
};

}  // namespace

struct reported_include_set {
  hash_table::typed_hash_table<include_descriptor> table;
};

// The set exists only if an include chain was examined, so an engine without one has nothing to
// release.
void release_reported_includes(diagnostic_engine* engine) {
  if (engine->reported_includes == nullptr) return;
  hash_table::hash_table_release(engine->reported_includes->table);
  delete engine->reported_includes;
  engine->reported_includes = nullptr;
}

// Answers whether the chain can stop at this map and, if not, records its includer. Asking
// therefore changes the answer: a second call for the same includer returns true. A map without an
// includer is the top of the chain and also returns true.
bool include_already_reported(diagnostic_engine* engine, const line_map::ordinary_map* map) {
  if (map->includer == 0) return true;
  const line_map::ordinary_map* probe = map;
  // A renamed map has its own reason, so the map that includes it is the one to test for a module.
  if (map->reason == line_map::LC_RENAME) probe = line_map::map_of_includer(input::line_table, map);
  // Modules are not entered in the set and so are described anew for each chain.
  if (probe != nullptr && probe->reason == line_map::LC_MODULE) return false;
  if (engine->reported_includes == nullptr) {
    engine->reported_includes = new reported_include_set;
    hash_table::hash_table_create(engine->reported_includes->table, 13);
  }
  auto& table = engine->reported_includes->table;
  // With insertion requested, the slot holds either the same location or room for it, and the
  // comparison below tells which.
  location_t* slot = hash_table::hash_table_find_slot(table, map->includer, map->includer, true);
  if (*slot == map->includer) return true;
  *slot = map->includer;
  return false;
}

// Prints the "In file included from" lines above a message, from the innermost file outward.
// last_module and the set of reported includes keep a chain from being repeated for further
// messages in the same file.
void report_include_chain(diagnostic_engine* engine, location_t location) {
  pp_writer* printer = engine->printer;
  if (printer->need_newline) {
    pretty_print::pw_end_line(printer);
    printer->need_newline = false;
  }
  // Built-in locations lie in no file and so have no chain.
  if (location <= line_map::builtin_location || input::line_table == nullptr) return;
  const line_map::ordinary_map* map = nullptr;
  line_map::linemap_resolve_location(input::line_table, location, line_map::RESOLVE_TO_DEFINITION,
                                     &map);
  // Same map as for the previous message, so its chain is already on the screen.
  if (map == nullptr || map == engine->last_module) return;
  engine->last_module = map;
  if (include_already_reported(engine, map)) return;
  // Arranged in pairs: the even entry begins a chain and the odd one continues it. Entry 0 is
  // never used, because the first step cannot pick the pair at 0.
  static const char* const messages[] = {
      nullptr,
      "                 from",
      "In file included from",
      "        included from",
      "In module",
      "of module",
      "In module imported at",
      "imported at",
  };
  bool first = true;
  // Starting as true makes the first step choose at least the pair at 2.
  bool previous_module = true;
  do {
    const location_t where = map->includer;
    const bool this_module = map->reason == line_map::LC_MODULE;
    const line_map::ordinary_map* includer = line_map::map_of_includer(input::line_table, map);
    const bool next_module = includer->reason == line_map::LC_MODULE;
    const int line = static_cast<int>(line_map::line_in_map(includer, where));
    int column = -1;
    // Only the first line shows a column; further lines give just file and line.
    if (first && engine->show_column)
      column = column_to_report(
          engine, line_map::linemap_expand_location(input::line_table, includer, where));
    // For a header included by another header, the first step gives 2 + 0, "In file included
    // from", and the second gives 0 + 1, the aligned "from" line.
    const int index = (this_module ? 6 : next_module ? 4 : previous_module ? 2 : 0) + !first;
    const char* separator = first ? "" : this_module ? ", " : ",\n";
    pretty_print::pw_print_unwrapped(printer, "%s%s %r%s%s%R", separator,
                                     translate(messages[index]), "locus", includer->file_name,
                                     line_part(line, column));
    first = false;
    previous_module = this_module;
    // Moves one level outward. The loop ends at the top file or at an includer described earlier,
    // where the rest of the chain has been printed before.
    map = includer;
  } while (!include_already_reported(engine, map));
  pretty_print::pw_print_unwrapped(printer, ":");
  pretty_print::pw_end_line(printer);
}

// The include chain goes out before the prefix is replaced, so its lines do not carry the new
// message's heading.
void default_start_callback(diagnostic_engine* engine, diagnostic_record* record) {
  report_include_chain(engine, record->location->range_location_at(0));
  pretty_print::pw_replace_prefix(engine->printer, diagnostic_build_prefix(engine, record));
}

void default_start_span_callback(diagnostic_engine* engine, expanded_locus location) {
  char* text = location_text(engine, location);
  pretty_print::pw_put_text(engine->printer, text);
  std::free(text);
  pretty_print::pw_end_line(engine->printer);
}

// Ends the message line and quotes the source below it. The prefix is set aside while this
// happens, so that the quoted lines begin with source and not with the heading.
void default_end_callback(diagnostic_engine* engine, diagnostic_record* record, int) {
  pp_writer* printer = engine->printer;
  char* saved_prefix = pretty_print::pw_detach_prefix(printer);
  pretty_print::pw_replace_prefix(printer, nullptr);
  pretty_print::pw_end_line(printer);
  ICE_CHECK(record->location != nullptr, "diagnostic_show_locus");
  maybe_quote_source(engine, record->location, record->kind);
  pretty_print::pw_replace_prefix(printer, saved_prefix);
  pretty_print::pw_flush_if_requested(printer);
}

// Appends the controlling option in brackets, as a link if the printer supports links. The name
// and URL from the callbacks are heap strings that this function frees; a null name means no tag.
void print_controlling_option(diagnostic_engine* engine, diagnostic_record* record,
                              int initial_kind) {
  if (engine->option_name_callback == nullptr) return;
  // Both kinds are passed so that the callback can tell a promoted warning from a plain error when
  // it chooses the name.
  char* name = engine->option_name_callback(engine, record->option, initial_kind, record->kind);
  if (name == nullptr) return;
  pp_writer* printer = engine->printer;
  const char* color = kind_color_name(record->kind);
  pretty_print::pw_put_text(printer, " [");
  if (color != nullptr)
    pretty_print::pw_put_text(printer, diagnostic_color::color_start_sequence(
                                           printer->show_color, color, std::strlen(color)));
  char* url = nullptr;
  if (printer->url_format != 0 && engine->option_url_callback != nullptr)
    url = engine->option_url_callback(engine, record->option, engine->language_mask);
  if (url != nullptr) {
    pretty_print::pp_begin_url(printer, url);
    pretty_print::pw_put_text(printer, name);
    pretty_print::pp_finish_url(printer);
    std::free(url);
  } else {
    pretty_print::pw_put_text(printer, name);
  }
  pretty_print::pw_put_text(printer, diagnostic_color::color_stop_sequence(printer->show_color));
  pretty_print::pw_put_text(printer, "]");
  std::free(name);
}

// Writes text in double quotes with escapes, so a parser can read it back byte by byte. Bytes
// outside printable ASCII become three octal digits: 0xC3 splits into 3, 0 and 3 and prints as
// \303. The fixed width keeps a digit that follows from being read as part of the escape.
void print_escaped_string(pp_writer* printer, const char* text) {
  ICE_CHECK(printer != nullptr, "print_escaped_string");
  ICE_CHECK(text != nullptr, "print_escaped_string");
  pretty_print::pw_put_char(printer, '"');
  for (const char* p = text; *p != '\0'; ++p) {
    // Where char is signed, bytes above 0x7f would be negative and break the range test and the
    // shifts, hence the conversion.
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '\t':
        pretty_print::pw_put_text(printer, "\\t");
        break;
      case '\n':
        pretty_print::pw_put_text(printer, "\\n");
        break;
      case '"':
        pretty_print::pw_put_text(printer, "\\\"");
        break;
      case '\\':
        pretty_print::pw_put_text(printer, "\\\\");
        break;
      default:
        if (c >= 0x20 && c <= 0x7e) {
          pretty_print::pw_put_char(printer, static_cast<char>(c));
        } else {
          char octal[8];
          std::snprintf(octal, sizeof octal, "\\%o%o%o", (c >> 6) & 7, (c >> 3) & 7, c & 7);
          pretty_print::pw_put_text(printer, octal);
        }
    }
  }
  pretty_print::pw_put_char(printer, '"');
}

namespace {

// The column for a fix-it line, or -1 if there is none. column_origin plays no part here, so these
// columns do not follow the setting used in message headings.
int fixit_column(input::source_file_cache* file_cache, const expanded_locus& location,
                 int column_unit, int tab_stop) {
  if (location.column <= 0) return -1;
  if (column_unit == 1) return location.column;
  return file_cache->display_column_of_location(display_policy(tab_stop), location);
}

}  // namespace

void print_parseable_fixits(input::source_file_cache* file_cache, pp_writer* printer,
                            multi_range_location* location, int column_unit, int tab_stop) {
  ICE_CHECK(printer != nullptr, "print_parseable_fixits");
  ICE_CHECK(location != nullptr, "print_parseable_fixits");
  char* saved_prefix = pretty_print::pw_detach_prefix(printer);
  pretty_print::pw_replace_prefix(printer, nullptr);
  for (int i = 0; i < location->fixit_count(); ++i) {
    const line_map::fixit_item* hint = location->fixit_at(i);
    const expanded_locus start = expand(hint->start);
    const expanded_locus next = expand(hint->next_location);
    pretty_print::pw_put_text(printer, "fix-it:");
    print_escaped_string(printer, start.file != nullptr ? start.file : "");
    char range[128];
    std::snprintf(range, sizeof range, ":{%i:%i-%i:%i}:", start.line,
                  fixit_column(file_cache, start, column_unit, tab_stop), next.line,
                  fixit_column(file_cache, next, column_unit, tab_stop));
    pretty_print::pw_put_text(printer, range);
    print_escaped_string(printer, hint->text);
    pretty_print::pw_end_line(printer);
  }
  pretty_print::pw_replace_prefix(printer, saved_prefix);
}

// Zero counts as one digit, 9 gives 1, 10 gives 2 and 1234 gives 4. A negative number fails the
// check, since the loop would report one digit for it.
int num_digits(int n) {
  ICE_CHECK(n >= 0, "num_digits");
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// Prints a note at once, even in the middle of another report. It bypasses report_diagnostic, so
// the raised lock does not make it reentry, and it is not counted or filtered by option.
void append_note_now(diagnostic_engine* engine, location_t location, const char* format, ...) {
  if (engine->inhibit_notes) return;
  va_list arguments;
  va_start(arguments, format);
  multi_range_location where(input::line_table, location);
  diagnostic_record record;
  diagnostic_set_info(&record, format, &arguments, &where, kind_note);
  pp_writer* printer = engine->printer;
  // The surrounding report may still need its own prefix, so that is kept and restored once the
  // note's text has been written.
  char* saved_prefix = pretty_print::pw_detach_prefix(printer);
  pretty_print::pw_replace_prefix(printer, diagnostic_build_prefix(engine, &record));
  pretty_print::pp_format(printer, &record.message);
  pretty_print::pp_output_formatted_text(printer);
  pretty_print::pw_replace_prefix(printer, saved_prefix);
  pretty_print::pw_end_line(printer);
  maybe_quote_source(engine, &where, kind_note);
  va_end(arguments);
}

// Returns a heap string such as "name: " for the caller to free, with the text and the colon in
// the locus color and the space outside it.
char* locus_label(const pp_writer* printer, const char* text) {
  return Util::format_new_string("%s%s:%s ", locus_color(printer), text,
                                 diagnostic_color::color_stop_sequence(printer->show_color));
}

}  // namespace diagnostic
