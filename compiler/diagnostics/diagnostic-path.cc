/*
 * Stores the events, threads and rules attached to a diagnostic and prints the parts of them that
 * follow its message. A recorded path formats each event through a borrowed printer, copies the
 * text and keeps the event on the heap until the path is destroyed. The suffix printers write to
 * the engine's printer instead, setting its prefix aside while a bracketed part is open and
 * putting it back before the part is closed. Two queries at the end work on the abstract path, so
 * they serve other implementations as well.
 */
#include "compiler/diagnostics/diagnostic-path.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "compiler/cpp/multi-range-location.h"
#include "compiler/diagnostics/diagnostic-color.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/input.h"
#include "core/util.h"

// Copies the name because the caller frees the result. A null result makes print_rules_suffix skip
// the rule.
char* predefined_rule::make_description() const {
  return name_ != nullptr ? Util::checked_strdup(name_) : nullptr;
}

// Null when the rule has no URL; its description is then printed without a link.
char* predefined_rule::make_url() const {
  return url_ != nullptr ? Util::checked_strdup(url_) : nullptr;
}

// Releases the vector but not the rules in it, which are borrowed.
diagnostic_metadata::~diagnostic_metadata() { vec::vec_release(rules_); }

void diagnostic_metadata::add_sarif_properties(json::json_object*) const {}

// RULE must outlive this object, since just the pointer is kept. The vector is null until the
// first push.
void diagnostic_metadata::add_rule(const metadata_rule* rule) { vec::vec_push(rules_, rule); }

int diagnostic_metadata::get_num_rules() const { return static_cast<int>(vec::vec_length(rules_)); }

const metadata_rule& diagnostic_metadata::get_rule(int index) const {
  // Checked while the index is still signed; after the cast below, a negative one would be a huge
  // position.
  ICE_CHECK(index >= 0 && index < get_num_rules(), "get_rule");
  return *(*rules_)[static_cast<uint32_t>(index)];
}

// Missing metadata and metadata without an identifier both give 0, so callers need no null test of
// their own.
int diagnostic_metadata_cwe(const diagnostic_metadata* metadata) {
  return metadata != nullptr ? metadata->get_cwe() : 0;
}

namespace diagnostic_path {

using pretty_print::pw_put_char;
using pretty_print::pw_put_text;

namespace {

// Message ids go through the catalogue, which this system never loads.
const char* translated(const char* format) { return format; }

}  // namespace

// The table is indexed by the values of meaning_verb, so its order must follow that enumeration: 1
// gives "acquire", 8 "danger", and 9 fails the check. A new enumerator needs a text at the same
// position.
const char* maybe_get_verb_str(uint32_t verb) {
  static constexpr const char* texts[] = {nullptr, "acquire", "release", "enter", "exit",
                                          "call",  "return",  "branch",  "danger"};
  ICE_CHECK(verb < sizeof texts / sizeof texts[0], "maybe_get_verb_str");
  return texts[verb];
}

// Follows meaning_noun in the same way: 4 gives "lock", and 7 is the first value that fails.
const char* maybe_get_noun_str(uint32_t noun) {
  static constexpr const char* texts[] = {nullptr, "taint",  "sensitive", "function",
                                          "lock",  "memory", "resource"};
  ICE_CHECK(noun < sizeof texts / sizeof texts[0], "maybe_get_noun_str");
  return texts[noun];
}

// Follows meaning_property; the texts are words, so 2 gives "false" and not a null.
const char* maybe_get_property_str(uint32_t property) {
  static constexpr const char* texts[] = {nullptr, "true", "false"};
  ICE_CHECK(property < sizeof texts / sizeof texts[0], "maybe_get_property_str");
  return texts[property];
}

// Pairs each format with its text and leaves out the pairs whose text is null. An acquire verb
// with a lock noun and no property prints {verb: 'acquire', noun: 'lock'}; an empty meaning prints
// {}.
void print_event_meaning(meaning_record meaning, pp_writer* printer) {
  const char* const parts[3][2] = {{"verb: %qs", maybe_get_verb_str(meaning.verb)},
                                   {"noun: %qs", maybe_get_noun_str(meaning.noun)},
                                   {"property: %qs", maybe_get_property_str(meaning.property)}};
  pw_put_char(printer, '{');
  bool first = true;
  for (const auto& part : parts) {
    if (part[1] == nullptr) continue;
    // The comma depends on what has been printed, not on the position, so a meaning with just a
    // noun does not begin with one.
    if (!first) pw_put_text(printer, ", ");
    first = false;
    pretty_print::pw_printf_raw(printer, part[0], part[1]);
  }
  pw_put_char(printer, '}');
}

// Copies the text, because append_thread_event_va passes the printer's own buffer and clears it
// straight afterwards.
recorded_event::recorded_event(location_t location, const void* function, int depth,
                               const char* text, uint32_t thread)
    : location_(location),
      function_(function),
      depth_(depth),
      description_(Util::checked_strdup(text)),
      thread_(thread) {}

recorded_event::~recorded_event() { std::free(description_); }

// Makes "main" thread 0, the thread that append_event uses; the first thread a caller adds is
// therefore 1.
recorded_event_path::recorded_event_path(pp_writer* printer) : printer_(printer) {
  append_thread("main");
}

// Deletes the elements before the vectors, which hold plain pointers and do not free what they
// point to.
recorded_event_path::~recorded_event_path() {
  for (uint32_t i = 0; i < vec::vec_length(events_); ++i) delete (*events_)[i];
  for (uint32_t i = 0; i < vec::vec_length(threads_); ++i) delete (*threads_)[i];
  vec::vec_release(events_);
  vec::vec_release(threads_);
}

int recorded_event_path::event_count() const { return static_cast<int>(vec::vec_length(events_)); }

// The vector holds pointers to heap objects, so a returned reference stays valid while more events
// are added, until the path is destroyed.
const diagnostic_event& recorded_event_path::event_at(int index) const {
  ICE_CHECK(index >= 0 && index < event_count(), "event_at");
  return *(*events_)[static_cast<uint32_t>(index)];
}

int recorded_event_path::thread_count() const {
  return static_cast<int>(vec::vec_length(threads_));
}

const diagnostic_thread& recorded_event_path::thread_at(int index) const {
  ICE_CHECK(index >= 0 && index < thread_count(), "thread_at");
  return *(*threads_)[static_cast<uint32_t>(index)];
}

// The count before the push is the new thread's index. NAME is borrowed by the thread and must
// outlive the path.
int recorded_event_path::append_thread(const char* name) {
  const int index = thread_count();
  vec::vec_push(threads_, new recorded_thread(name));
  return index;
}

// The other append functions end here. THREAD and LOCATION are stored as given, and the printer
// serves as scratch space, so text still pending in it is lost.
int recorded_event_path::append_thread_event_va(uint32_t thread, location_t location,
                                                const void* function, int depth, const char* format,
                                                va_list* arguments) {
  // Anything left in the printer would otherwise become the start of this event's text.
  pretty_print::pw_clear_output(printer_);
  // The formatter takes a location with the message. This one is a placeholder at location 0; the
  // event's own location goes directly to its constructor.
  line_map::multi_range_location where(input::line_table, 0);
  pretty_print::message_text message{translated(format), arguments, 0, nullptr, &where};
  pretty_print::pp_format(printer_, &message);
  pretty_print::pp_output_formatted_text(printer_);
  vec::vec_push(events_, new recorded_event(location, function, depth,
                                            pretty_print::pw_finished_text(printer_), thread));
  // The event has its copy by now; without this the text would lead the next message printed.
  pretty_print::pw_clear_output(printer_);
  return event_count() - 1;
}

// The argument list is passed by address, and va_end stays in the function that called va_start,
// as the language requires.
int recorded_event_path::append_event(location_t location, const void* function, int depth,
                                      const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int index = append_thread_event_va(0, location, function, depth, format, &arguments);
  va_end(arguments);
  return index;
}

int recorded_event_path::append_thread_event(uint32_t thread, location_t location,
                                             const void* function, int depth, const char* format,
                                             ...) {
  va_list arguments;
  va_start(arguments, format);
  const int index = append_thread_event_va(thread, location, function, depth, format, &arguments);
  va_end(arguments);
  return index;
}

const char* cwe_catalogue_host = "cwe.mitre.org";

// Puts the number into the page name, so 119 ends in "119.html". The buffer has room to spare: a
// 32-bit int needs at most 11 characters and the terminating null.
char* cwe_url(int cwe) {
  char number[16];
  std::snprintf(number, sizeof number, "%i", cwe);
  // The cast gives the end marker pointer type, which a bare 0 would not have in a variable
  // argument list.
  return Util::concat_strings("https://", cwe_catalogue_host, "/data/definitions/", number, ".html",
                              static_cast<const char*>(nullptr));
}

namespace {

// " [" in the colour of the record's kind, with the printer's prefix put
// aside (a line broken inside gets none); the prefix to put back.
char* open_suffix(diagnostic::diagnostic_engine* engine, diagnostic::diagnostic_record* record) {
  pp_writer* printer = engine->printer;
  // The caller now holds the prefix and must give it back with pw_replace_prefix, or later lines
  // lose it.
  char* prefix = pretty_print::pw_detach_prefix(printer);
  pw_put_text(printer, " [");
  const char* name = diagnostic::kind_color_name(record->kind);
  // A kind without a colour name gets no start sequence. The opening bracket is already written,
  // so it stays outside the colour.
  if (name != nullptr) {
    pw_put_text(printer, diagnostic_color::color_start_sequence(printer->show_color, name,
                                                                std::strlen(name)));
  }
  return prefix;
}

// Ends the colour before the bracket, matching the uncoloured one that open_suffix wrote.
void close_suffix(pp_writer* printer) {
  pw_put_text(printer, diagnostic_color::color_stop_sequence(printer->show_color));
  pw_put_char(printer, ']');
}

}  // namespace

void print_cwe_suffix(diagnostic::diagnostic_engine* engine,
                      diagnostic::diagnostic_record* record) {
  const int cwe = diagnostic_metadata_cwe(record->metadata);
  // Returns before open_suffix, so that the prefix is not detached with nothing to restore it.
  if (cwe == 0) return;
  pp_writer* printer = engine->printer;
  char* prefix = open_suffix(engine, record);
  if (printer->url_format != 0) {
    char* url = cwe_url(cwe);
    pretty_print::pp_begin_url(printer, url);
    std::free(url);
  }
  pretty_print::pw_printf_raw(printer, "CWE-%i", cwe);
  pretty_print::pw_replace_prefix(printer, prefix);
  // Tests the same condition as the opening above, so a link that was begun is also finished, and
  // before the colour stops.
  if (printer->url_format != 0) pretty_print::pp_finish_url(printer);
  close_suffix(printer);
}

// Needs metadata that is not null; print_rules_if_any makes that test. Rules are printed in the
// order they were added, each in its own brackets.
void print_rules_suffix(diagnostic::diagnostic_engine* engine,
                        diagnostic::diagnostic_record* record) {
  pp_writer* printer = engine->printer;
  const diagnostic_metadata* metadata = record->metadata;
  for (int i = 0; i < metadata->get_num_rules(); ++i) {
    const metadata_rule& rule = metadata->get_rule(i);
    char* description = rule.make_description();
    // Skips the rule before anything is written or detached, so no empty brackets appear.
    if (description == nullptr) continue;
    char* prefix = open_suffix(engine, record);
    // The URL is requested just when the printer makes links. Null from either cause leads to the
    // plain branch, and freeing it later does nothing.
    char* url = printer->url_format != 0 ? rule.make_url() : nullptr;
    if (url != nullptr) {
      pretty_print::pp_begin_url(printer, url);
      pw_put_text(printer, description);
      pretty_print::pw_replace_prefix(printer, prefix);
      pretty_print::pp_finish_url(printer);
    } else {
      pw_put_text(printer, description);
      pretty_print::pw_replace_prefix(printer, prefix);
    }
    std::free(url);
    close_suffix(printer);
    std::free(description);
  }
}

void print_rules_if_any(diagnostic::diagnostic_engine* engine,
                        diagnostic::diagnostic_record* record) {
  if (record->metadata != nullptr) print_rules_suffix(engine, record);
}

// Prints nothing when the record has no location, the location has no path, or the engine has no
// callback.
void print_path_if_any(diagnostic::diagnostic_engine* engine,
                       diagnostic::diagnostic_record* record) {
  const event_path* path = record->location != nullptr ? record->location->path : nullptr;
  if (path != nullptr && engine->print_path_callback != nullptr)
    engine->print_path_callback(engine, path);
}

// Passes over leading events that have neither a function nor a depth. INDEX is written just when
// the result is true.
bool first_event_in_function(const event_path& path, int* index) {
  for (int i = 0; i < path.event_count(); ++i) {
    const diagnostic_event& event = path.event_at(i);
    if (event.event_function() != nullptr || event.event_depth() != 0) {
      *index = i;
      return true;
    }
  }
  return false;
}

// Compares later events with the first one in a function, by handle and by depth. Events (none,
// 0), (f, 1), (f, 1) give false; a further (g, 2) gives true, and so does a return to (none, 0). A
// path with no event in a function gives false.
bool path_is_interprocedural(const event_path& path) {
  int first = 0;
  if (!first_event_in_function(path, &first)) return false;
  const diagnostic_event& start = path.event_at(first);
  for (int i = first + 1; i < path.event_count(); ++i) {
    const diagnostic_event& event = path.event_at(i);
    if (event.event_function() != start.event_function() ||
        event.event_depth() != start.event_depth()) {
      return true;
    }
  }
  return false;
}

}  // namespace diagnostic_path
