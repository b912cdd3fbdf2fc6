/*
 * Builds a tree of JSON values as diagnostics end and serialises it from the sink's destructor.
 * The engine formats a message into its printer; on_end_diagnostic takes that text, adds what the
 * record and the engine's callbacks supply, and files the object either at top level or under the
 * group's first diagnostic. group_ and children_ point into the tree owned by toplevel_ and are
 * dropped when the group closes. The two derived sinks send the finished tree to different places.
 * The use_ functions quiet the engine before they install a sink.
 */
#include "compiler/diagnostics/diagnostic-format-json.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/diagnostics/diagnostic-path.h"
#include "compiler/diagnostics/input.h"
#include "core/atomic_file.h"
#include "core/util.h"
#include "core/util_text.h"

namespace diagnostic_format_json {

namespace {

// The object of one range of LOCATION, or null when its caret is unknown.
json::json_object* range_to_json(diagnostic_engine* engine,
                                 line_map::multi_range_location* location, int index) {
  const line_map::range_entry& range = location->range_at(index);
  line_map::location_maps* maps = location->line_maps();
  // The range's location may carry packed range bits. They are stripped so that the caret can be
  // compared with the plain start and finish of the span below.
  const location_t caret = line_map::location_without_range_bits(maps, range.location);
  // Returns before anything is allocated; on_end_diagnostic skips the null.
  if (caret == 0) return nullptr;
  auto* object = new json::json_object();
  object->set("caret", json_from_expanded_location(engine, caret));
  const line_map::source_span span = line_map::source_range_of_location(maps, range.location);
  // An end is written where it is known and differs from the caret. With caret 500 and span 500 to
  // 504 the object has "caret" and "finish" but no "start".
  if (span.start != caret && span.start != 0)
    object->set("start", json_from_expanded_location(engine, span.start));
  if (span.finish != caret && span.finish != 0)
    object->set("finish", json_from_expanded_location(engine, span.finish));
  if (range.caption != nullptr) {
    const line_map::caption_text caption = range.caption->text_for_range(index);
    if (caption.text != nullptr) {
      object->set_text_member("label", caption.text);
      // The caption says whether its text was allocated for the receiver. The free has to follow
      // set_text_member, which still reads the text.
      if (caption.receiver_frees) std::free(caption.text);
    }
  }
  return object;
}

// The end of a hint goes out as "next", taken straight from next_location, whereas a range has a
// "finish".
json::json_array* fixits_to_json(diagnostic_engine* engine,
                                 const line_map::multi_range_location* location) {
  auto* fixits = new json::json_array();
  for (int i = 0; i < location->fixit_count(); ++i) {
    const line_map::fixit_item* hint = location->fixit_at(i);
    auto* object = new json::json_object();
    object->set("start", json_from_expanded_location(engine, hint->start));
    object->set("next", json_from_expanded_location(engine, hint->next_location));
    object->set_text_member("string", hint->text);
    fixits->append(object);
  }
  return fixits;
}

}  // namespace

// Copies all but the last two characters into the caller's buffer and returns that buffer, so the
// result lives as long as the caller's array. A text such as "error: " has length 7: five
// characters are copied and the terminator goes to index 5.
const char* kind_name(int kind, const char* operation, char (&buffer)[32]) {
  const char* text = diagnostic::kind_text(kind);
  const size_t length = std::strlen(text);
  // The length test comes first because length - 2 is unsigned and would wrap for shorter texts.
  // The second test leaves room for the terminator: at most 31 characters fit in the 32.
  if (length < 3 || length - 2 >= sizeof buffer || std::strcmp(text + length - 2, ": ") != 0)
    diagnostic::internal_assertion_failed(__FILE__, __LINE__, operation);
  std::memcpy(buffer, text, length - 2);
  buffer[length - 2] = '\0';
  return buffer;
}

// The array exists from the start, so a run without diagnostics still has an empty array to write.
json_sink::json_sink(diagnostic_engine* engine, bool formatted)
    : diagnostic::diagnostic_sink(engine),
      toplevel_(new json::json_array()),
      formatted_(formatted) {}

// The derived destructors have already deleted the tree and set toplevel_ to null, which makes
// this delete do nothing after them.
json_sink::~json_sink() { delete toplevel_; }

// Both pointers are borrowed from the tree, so they are forgotten here and not deleted. The next
// diagnostic then starts a new top-level object.
void json_sink::on_close_group() {
  group_ = nullptr;
  children_ = nullptr;
}

// Turns one finished diagnostic into an object. It relies on the printer still holding the
// formatted message, and clears it so that the next message starts empty.
void json_sink::on_end_diagnostic(diagnostic_record* record, int initial_kind) {
  diagnostic_engine* engine = engine_;
  auto* object = new json::json_object();
  char kind_buffer[32];
  object->set_text_member("kind", kind_name(record->kind, "on_end_diagnostic", kind_buffer));
  object->set_text_member("message", pretty_print::pw_finished_text(engine->printer));
  pretty_print::pw_clear_output(engine->printer);
  if (engine->option_name_callback != nullptr) {
    // The callback sees the kind before and after any change. The string it returns is freed here;
    // null leaves "option" out.
    if (char* option =
            engine->option_name_callback(engine, record->option, initial_kind, record->kind)) {
      object->set_text_member("option", option);
      std::free(option);
    }
  }
  if (engine->option_url_callback != nullptr) {
    if (char* url = engine->option_url_callback(engine, record->option, engine->language_mask)) {
      object->set_text_member("option_url", url);
      std::free(url);
    }
  }
  // The first diagnostic of a group becomes the parent. For A, B and C in one group, A goes to the
  // top-level array and B and C into its "children"; they get no "children" or "column-origin" of
  // their own.
  if (group_ != nullptr) {
    ICE_CHECK(children_ != nullptr, "on_end_diagnostic");
    children_->append(object);
  } else {
    toplevel_->append(object);
    group_ = object;
    children_ = new json::json_array();
    // Attached while still empty and filled later through children_, so a parent has "children"
    // even if nothing follows it.
    object->set("children", children_);
    object->set_integer_member("column-origin", engine->column_origin);
  }
  line_map::multi_range_location* location = record->location;
  auto* locations = new json::json_array();
  object->set("locations", locations);
  for (int i = 0; i < location->range_count(); ++i)
    if (json::json_object* range = range_to_json(engine, location, i)) locations->append(range);
  if (location->fixit_count() > 0) object->set("fixits", fixits_to_json(engine, location));
  // Metadata without a CWE number still yields an empty "metadata" object.
  if (record->metadata != nullptr) {
    auto* metadata = new json::json_object();
    if (const int cwe = record->metadata->get_cwe(); cwe != 0)
      metadata->set_integer_member("cwe", cwe);
    object->set("metadata", metadata);
  }
  if (location->path != nullptr && engine->path_to_json_callback != nullptr)
    object->set("path", engine->path_to_json_callback(engine, location->path));
  object->set_bool_member("escape-source", location->escape_on_output);
}

// Asks column_to_report for the column once in each unit by changing engine->column_unit, then
// repeats the value of the configured unit as "column". If the display column is 9 and the byte
// column 2, unit 0 gives 9 and unit 1 gives 2. Without a file name, "file" is left out but the
// numbers remain.
json::json_object* json_from_expanded_location(diagnostic_engine* engine, location_t location) {
  const line_map::expanded_locus expanded = input::expand_location_at_expansion_point(location);
  auto* object = new json::json_object();
  if (expanded.file != nullptr) object->set_text_member("file", expanded.file);
  object->set_integer_member("line", expanded.line);
  const int32_t unit = engine->column_unit;
  // Indexed by the unit's value, so the order has to match: 0 for display, 1 for byte.
  static const char* const names[2] = {"display-column", "byte-column"};
  int kept = 0;
  bool found = false;
  for (int32_t each = 0; each < 2; ++each) {
    engine->column_unit = each;
    const int column = diagnostic::column_to_report(engine, expanded);
    object->set_integer_member(names[each], column);
    if (each == unit) {
      kept = column;
      found = true;
    }
  }
  // Without this the engine would stay at unit 1, the last one tried.
  engine->column_unit = unit;
  // Fails for a configured unit other than 0 and 1, for which no column was kept.
  ICE_CHECK(found, "json_from_expanded_location");
  object->set_integer_member("column", kept);
  return object;
}

// Writes before the base destructor runs, since that would delete the tree. The null assignment
// keeps the base from deleting it a second time.
json_stderr_sink::~json_stderr_sink() {
  write_document(stderr, toplevel_, formatted_);
  delete toplevel_;
  toplevel_ = nullptr;
}

json_file_sink::json_file_sink(diagnostic_engine* engine, bool formatted, const char* base_name)
    : json_sink(engine, formatted), base_name_(Util::checked_strdup(base_name)) {}

// With base name "foo" the path is "foo.zql.json". The null ends the argument list of
// concat_strings, and base_name_ can go once the path is built.
json_file_sink::~json_file_sink() {
  char* path = Util::concat_strings(base_name_, ".zql.json", nullptr);
  std::free(base_name_);
  write_document_file(path, toplevel_, formatted_);
  delete toplevel_;
  toplevel_ = nullptr;
  std::free(path);
}

void prepare_engine_for_machine_output(diagnostic_engine* engine) {
  engine->show_cwe = false;
  engine->show_rules = false;
  // The separate path_to_json_callback is left in place: on_end_diagnostic needs it for "path".
  engine->print_path_callback = nullptr;
  engine->show_option_requested = false;
  engine->printer->show_color = false;
}

void use_json_output_on_stderr(diagnostic_engine* engine, bool formatted) {
  prepare_engine_for_machine_output(engine);
  diagnostic::set_output_sink(engine, new json_stderr_sink(engine, formatted));
}

void use_json_output_to_file(diagnostic_engine* engine, bool formatted, const char* base_name) {
  prepare_engine_for_machine_output(engine);
  diagnostic::set_output_sink(engine, new json_file_sink(engine, formatted, base_name));
}

void install_output_formats() {
  // The hook passes a base name too, which this format has no use for.
  diagnostic::json_stderr_installer = [](diagnostic_engine* engine, bool formatted, const char*) {
    use_json_output_on_stderr(engine, formatted);
  };
  diagnostic::json_file_installer = use_json_output_to_file;
}

void write_document(FILE* stream, const json::json_value* document, bool formatted) {
  document->write_to_stream(stream, formatted);
  std::fputc('\n', stream);
}

// Renders the whole document in memory first, so that the file is replaced in a single call and
// not filled piece by piece.
void write_document_file(const char* path, const json::json_value* document, bool formatted) {
  pretty_print::pp_writer printer;
  pretty_print::pw_init(&printer, 0);
  document->print(&printer, formatted);
  pretty_print::pw_put_char(&printer, '\n');
  // The outcome is taken before pw_destroy, because the text passed here belongs to the printer.
  const Atomic_File::Write_Outcome outcome =
      Atomic_File::Write_Whole_File(path, pretty_print::pw_finished_text(&printer));
  pretty_print::pw_destroy(&printer);
  if (outcome.Ok()) return;
  // A file that cannot be made or put in place could not be opened; one
  // whose text did not all reach the disk was not written.
  if (outcome.Stage == Atomic_File::Write_Outcome::Create_Failed ||
      outcome.Stage == Atomic_File::Write_Outcome::Rename_Failed) {
    diagnostic::print_notice(stderr, "error: unable to open '%s' for writing: %s\n", path,
                             Util::error_text(outcome.Error));
  } else {
    diagnostic::print_notice(stderr, "error: unable to write '%s': %s\n", path,
                             Util::error_text(outcome.Error));
  }
}

}  // namespace diagnostic_format_json
