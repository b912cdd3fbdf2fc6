#include "compiler/diagnostics/diagnostic-path.h"

#include <cstdio>
#include <cstdlib>

#include "compiler/cpp/multi-range-location.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/input.h"
#include "core/util.h"

char* predefined_rule::make_description() const {
  return name_ != nullptr ? Util::checked_strdup(name_) : nullptr;
}

char* predefined_rule::make_url() const {
  return url_ != nullptr ? Util::checked_strdup(url_) : nullptr;
}

diagnostic_metadata::~diagnostic_metadata() { vec::vec_release(rules_); }

void diagnostic_metadata::add_sarif_properties(json::json_object*) const {}

void diagnostic_metadata::add_rule(const metadata_rule* rule) { vec::vec_push(rules_, rule); }

int diagnostic_metadata::get_num_rules() const { return static_cast<int>(vec::vec_length(rules_)); }

const metadata_rule& diagnostic_metadata::get_rule(int index) const {
  ICE_CHECK(index >= 0 && index < get_num_rules(), "get_rule");
  return *(*rules_)[static_cast<uint32_t>(index)];
}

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

const char* maybe_get_verb_str(uint32_t verb) {
  static constexpr const char* texts[] = {nullptr, "acquire", "release", "enter", "exit",
                                          "call",  "return",  "branch",  "danger"};
  ICE_CHECK(verb < sizeof texts / sizeof texts[0], "maybe_get_verb_str");
  return texts[verb];
}

const char* maybe_get_noun_str(uint32_t noun) {
  static constexpr const char* texts[] = {nullptr, "taint",  "sensitive", "function",
                                          "lock",  "memory", "resource"};
  ICE_CHECK(noun < sizeof texts / sizeof texts[0], "maybe_get_noun_str");
  return texts[noun];
}

const char* maybe_get_property_str(uint32_t property) {
  static constexpr const char* texts[] = {nullptr, "true", "false"};
  ICE_CHECK(property < sizeof texts / sizeof texts[0], "maybe_get_property_str");
  return texts[property];
}

void print_event_meaning(meaning_record meaning, pp_writer* printer) {
  const char* const parts[3][2] = {{"verb: %qs", maybe_get_verb_str(meaning.verb)},
                                   {"noun: %qs", maybe_get_noun_str(meaning.noun)},
                                   {"property: %qs", maybe_get_property_str(meaning.property)}};
  pw_put_char(printer, '{');
  bool first = true;
  for (const auto& part : parts) {
    if (part[1] == nullptr) continue;
    if (!first) pw_put_text(printer, ", ");
    first = false;
    pretty_print::pw_printf_raw(printer, part[0], part[1]);
  }
  pw_put_char(printer, '}');
}

recorded_event::recorded_event(location_t location, const void* function, int depth,
                               const char* text, uint32_t thread)
    : location_(location),
      function_(function),
      depth_(depth),
      description_(Util::checked_strdup(text)),
      thread_(thread) {}

recorded_event::~recorded_event() { std::free(description_); }

recorded_event_path::recorded_event_path(pp_writer* printer) : printer_(printer) {
  append_thread("main");
}

recorded_event_path::~recorded_event_path() {
  for (uint32_t i = 0; i < vec::vec_length(events_); ++i) delete (*events_)[i];
  for (uint32_t i = 0; i < vec::vec_length(threads_); ++i) delete (*threads_)[i];
  vec::vec_release(events_);
  vec::vec_release(threads_);
}

int recorded_event_path::event_count() const { return static_cast<int>(vec::vec_length(events_)); }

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

int recorded_event_path::append_thread(const char* name) {
  const int index = thread_count();
  vec::vec_push(threads_, new recorded_thread(name));
  return index;
}

int recorded_event_path::append_thread_event_va(uint32_t thread, location_t location,
                                                const void* function, int depth, const char* format,
                                                va_list* arguments) {
  pretty_print::pw_clear_output(printer_);
  line_map::multi_range_location where(input::line_table, 0);
  pretty_print::message_text message{translated(format), arguments, 0, nullptr, &where};
  pretty_print::pp_format(printer_, &message);
  pretty_print::pp_output_formatted_text(printer_);
  vec::vec_push(events_, new recorded_event(location, function, depth,
                                            pretty_print::pw_finished_text(printer_), thread));
  pretty_print::pw_clear_output(printer_);
  return event_count() - 1;
}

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

char* cwe_url(int cwe) {
  char number[16];
  std::snprintf(number, sizeof number, "%i", cwe);
  return Util::concat_strings("https://", cwe_catalogue_host, "/data/definitions/", number, ".html",
                              static_cast<const char*>(nullptr));
}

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
