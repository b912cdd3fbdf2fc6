/*
 * Collects diagnostics into the parts of a SARIF 2.1.0 log and writes the log when the writer is
 * flushed. record_diagnostic turns the first diagnostic of a group into a result, hangs later ones
 * on it as related locations, and sends internal errors to the invocation's notifications. While
 * results are built, the helpers also note the rules, CWE numbers, file names and relative paths
 * they meet, and run_to_json turns these into the run's own tables. Flushing moves the invocation,
 * results and rules into the log, so it comes last and happens once per writer.
 */
#include "compiler/diagnostics/diagnostic-format-sarif.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "compiler/cpp/charset.h"
#include "compiler/diagnostics/diagnostic-format-json.h"
#include "compiler/diagnostics/diagnostic-path.h"
#include "compiler/diagnostics/input.h"
#include "compiler/diagnostics/text-art/canvas.h"
#include "core/util.h"
#include "core/util_text.h"

namespace diagnostic_format_sarif {

namespace {

using diagnostic_format_json::kind_name;

constexpr const char* schema_address =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// The "level" of a result of KIND, or null.
const char* level_of_kind(int kind) {
  switch (kind) {
    case diagnostic::kind_error:
      return "error";
    case diagnostic::kind_warning:
      return "warning";
    case diagnostic::kind_anachronism:
    case diagnostic::kind_note:
      return "note";
    // build_sarif_result leaves "level" out for a null.
    default:
      return nullptr;
  }
}

std::string decimal(int value) { return std::to_string(value); }

// Both kinds describe a failure of the tool itself, so record_diagnostic reports them in the
// invocation and not among the results.
bool is_internal_error(int kind) {
  return kind == diagnostic::kind_internal_error ||
         kind == diagnostic::kind_internal_error_no_backtrace;
}

}  // namespace

// The array is indexed by the entity's kind number, so its order must follow that numbering: 2
// gives "member". Kind 0 gives null, and the caller then writes no "kind".
const char* maybe_get_sarif_kind(int kind) {
  static const char* const texts[9] = {nullptr, "function",   "member",    "module",  "namespace",
                                       "type",  "returnType", "parameter", "variable"};
  ICE_CHECK(kind >= 0 && kind <= 8, "maybe_get_sarif_kind");
  return texts[kind];
}

// Completes the invocation just before it goes into the log. Failures and notifications have to be
// recorded earlier, since success_ is read and the notification array given away here.
void sarif_invocation_node::finish(diagnostic_engine* engine) {
  set_bool_member("executionSuccessful", success_);
  set("toolExecutionNotifications", notifications_);
  notifications_ = nullptr;
  // The cast yields null when the client has no hooks or hooks of another type; the invocation
  // then gets no extra properties.
  if (const auto* hooks = dynamic_cast<const tool_description_hooks*>(engine->client_hooks))
    hooks->add_invocation_properties(this);
}

// Creates the array on first use, so a result without related locations has no such member.
// Afterwards related_locations_ points at the array held by this node.
void sarif_result_node::add_related_location(json::json_object* location) {
  if (related_locations_ == nullptr) {
    related_locations_ = new json::json_array();
    set("relatedLocations", related_locations_);
  }
  related_locations_->append(location);
}

// The array is attached empty; events are added to it through locations_ as the path is walked.
sarif_flow_node::sarif_flow_node(const char* thread_name) : locations_(new json::json_array()) {
  set_text_member("id", thread_name);
  set("locations", locations_);
}

// Returns the object's existing bag, so that several contributors share one, or sets a new one
// under "properties". The bag belongs to the object, and callers must not delete it.
sarif_properties_node* properties_bag_of(json::json_object* object) {
  if (auto* bag = dynamic_cast<sarif_properties_node*>(object->get("properties"))) return bag;
  auto* bag = new sarif_properties_node();
  object->set("properties", bag);
  return bag;
}

// The invocation and both arrays are made up front, so "rules" and "results" appear in the log
// even when they stay empty.
sarif_writer::sarif_writer(diagnostic_engine* engine, bool formatted)
    : engine_(engine),
      invocation_(new sarif_invocation_node()),
      results_(new json::json_array()),
      rules_(new json::json_array()),
      tab_stop_(engine->tab_stop),
      formatted_(formatted) {}

// Frees what was not flushed. Flushing sets all three pointers to null once the log holds the
// objects, and these deletes then do nothing.
sarif_writer::~sarif_writer() {
  delete invocation_;
  delete results_;
  delete rules_;
}

// Null when the client's hooks are missing or of another type, so callers test the result before
// using it.
const tool_description_hooks* sarif_writer::hooks() const {
  return dynamic_cast<const tool_description_hooks*>(engine_->client_hooks);
}

// The message the engine formatted, as {"text": ...}; the printer is
// cleared.
json::json_object* sarif_writer::message_object() {
  // Each branch of record_diagnostic gets here once per diagnostic. Skipping the call would leave
  // the text in the printer for the next message to run into.
  auto* message = new json::json_object();
  message->set_text_member("text", pretty_print::pw_finished_text(engine_->printer));
  pretty_print::pw_clear_output(engine_->printer);
  return message;
}

// Sorts a diagnostic into one of three places: a notification, a related location of the open
// result, or a new result. A warning followed by a note in the same group gives one result with
// one related location.
void sarif_writer::record_diagnostic(diagnostic_record* record, int initial_kind) {
  // Tested before the open group, so that an internal error raised within a group still becomes a
  // notification.
  if (is_internal_error(record->kind)) {
    invocation_->record_failure();
    auto* notification = new sarif_notification_node();
    notification->set("locations", locations_array_of(record));
    notification->set("message", message_object());
    notification->set_text_member("level", "error");
    invocation_->add_notification(notification);
    return;
  }
  if (current_result_ != nullptr) {
    // A nested diagnostic keeps its location and message; its kind and option are not carried
    // over.
    add_nested_diagnostic(current_result_, record);
    return;
  }
  // results_ owns the result. current_result_ is a borrowed pointer through which nested
  // diagnostics and diagrams reach it.
  current_result_ = build_sarif_result(record, initial_kind);
  results_->append(current_result_);
}

// Builds the full result for a group's first diagnostic. Besides returning it, the call may extend
// rules_, cwe_ids_ and the artifact list, which run_to_json reads at flush.
sarif_result_node* sarif_writer::build_sarif_result(diagnostic_record* record, int initial_kind) {
  auto* result = new sarif_result_node();
  char* option = nullptr;
  if (engine_->option_name_callback != nullptr)
    option = engine_->option_name_callback(engine_, record->option, initial_kind, record->kind);
  if (option != nullptr) {
    result->set_text_member("ruleId", option);
    // The insert reports true the first time an option is seen. Two warnings under the same option
    // therefore give two results but one rule. The option string is still needed here, so it is
    // freed afterwards.
    if (rule_ids_.insert(option).second) rules_->append(rule_descriptor_for_option(record, option));
    std::free(option);
  } else {
    char buffer[32];
    // Uses the initial kind, while "level" below uses the final one. A warning without an option
    // that was turned into an error gets the rule id "warning" and the level "error". No rule
    // descriptor is made for such an id.
    result->set_text_member("ruleId",
                            kind_name(initial_kind, "make_rule_id_for_diagnostic_kind", buffer));
  }
  if (record->metadata != nullptr) {
    if (const int cwe = record->metadata->get_cwe(); cwe != 0) {
      auto* taxa = new json::json_array();
      taxa->append(make_reporting_descriptor_reference_object_for_cwe_id(cwe));
      result->set("taxa", taxa);
    }
    // Runs whether or not there is a CWE number, so metadata can add its own properties to the
    // result.
    record->metadata->add_sarif_properties(result);
  }
  if (const char* level = level_of_kind(record->kind)) result->set_text_member("level", level);
  result->set("message", message_object());
  result->set("locations", locations_array_of(record));
  // A path without events makes no code flow: a flow needs a thread.
  if (record->location->path != nullptr && record->location->path->event_count() > 0) {
    auto* flows = new json::json_array();
    flows->append(code_flow_to_json(*record->location->path));
    result->set("codeFlows", flows);
  }
  if (record->location->fixit_count() > 0) {
    auto* fixes = new json::json_array();
    // All hints go into a single fix, which presents them as one change to be applied together.
    fixes->append(fix_to_json(record->location));
    result->set("fixes", fixes);
  }
  return result;
}

// Called once per distinct option. The link comes from the callback as an allocated string, freed
// here; without one the rule has just its id.
json::json_object* sarif_writer::rule_descriptor_for_option(diagnostic_record* record,
                                                            const char* id) {
  auto* descriptor = new json::json_object();
  descriptor->set_text_member("id", id);
  if (engine_->option_url_callback != nullptr) {
    if (char* url = engine_->option_url_callback(engine_, record->option, engine_->language_mask)) {
      descriptor->set_text_member("helpUri", url);
      std::free(url);
    }
  }
  return descriptor;
}

// Besides making the reference it records the number in cwe_ids_, from which cwe_taxonomy_to_json
// later builds the matching entry. It has to run before the log is built. The number must be
// positive; the caller filters out 0, which stands for none.
json::json_object* sarif_writer::make_reporting_descriptor_reference_object_for_cwe_id(int cwe) {
  ICE_CHECK(cwe > 0, "make_reporting_descriptor_reference_object_for_cwe_id");
  auto* reference = new json::json_object();
  reference->set_text_member("id", decimal(cwe).c_str());
  auto* component = new json::json_object();
  component->set_text_member("name", "cwe");
  reference->set("toolComponent", component);
  cwe_ids_.insert(cwe);
  return reference;
}

// Passes no entity, so a nested diagnostic has no logical location. Its message sits on the
// location itself, as a related location has no result of its own.
void sarif_writer::add_nested_diagnostic(sarif_result_node* result, diagnostic_record* record) {
  json::json_object* location = location_to_json(record->location, nullptr);
  location->set("message", message_object());
  result->add_related_location(location);
}

// Adds the diagram to the open result as a related location that has a message but no place in a
// file. It needs a result in progress, and a printer that message_object has already emptied,
// since all the printer's text becomes the markdown.
void sarif_writer::emit_diagram(const diagnostic::diagnostic_diagram& diagram) {
  ICE_CHECK(current_result_ != nullptr, "emit_diagram");
  auto* message = new json::json_object();
  message->set_text_member("text", diagram.alt_text);
  pretty_print::pp_writer* printer = engine_->printer;
  // The prefix is taken off while the canvas is printed, so that it does not end up in the
  // drawing, and is put back right after.
  char* prefix = pretty_print::pw_detach_prefix(printer);
  // Four spaces before each line make Markdown treat the drawing as a code block, which keeps its
  // alignment.
  text_art::print_canvas(*diagram.canvas, printer, "    ");
  pretty_print::pw_replace_prefix(printer, prefix);
  message->set_text_member("markdown", pretty_print::pw_finished_text(printer));
  // Without this the drawing would become part of the next message.
  pretty_print::pw_clear_output(printer);
  auto* location = new json::json_object();
  location->set("message", message);
  current_result_->add_related_location(location);
}

// The entity is the one the client names as current at the time of the call, so this has to run
// while the diagnostic is being reported.
json::json_array* sarif_writer::locations_array_of(diagnostic_record* record) {
  const tool_description_hooks* client = hooks();
  auto* locations = new json::json_array();
  locations->append(location_to_json(
      record->location, client != nullptr ? client->current_program_entity() : nullptr));
  return locations;
}

// Both parts are optional: a location without a file and without an entity gives an empty object.
json::json_object* sarif_writer::location_to_json(multi_range_location* location,
                                                  const program_entity* entity) {
  auto* object = new json::json_object();
  const location_t primary = location->range_location_at(0);
  // Locations 0 and 1 are treated as having no source position. The file is checked as well
  // because physical_location_to_json uses the name without testing it.
  if (primary > 1 && input::expand_location_at_expansion_point(primary).file != nullptr)
    object->set("physicalLocation",
                physical_location_to_json(primary, location->column_override()));
  if (entity != nullptr) {
    auto* logical = new json::json_array();
    logical->append(logical_location_to_json(*entity));
    object->set("logicalLocations", logical);
  }
  return object;
}

// The location must expand to a file name that is not null. Naming a file here also enters it in
// the run's artifact table.
json::json_object* sarif_writer::physical_location_to_json(location_t location,
                                                           int column_override) {
  auto* object = new json::json_object();
  const char* file = input::expand_location_at_expansion_point(location).file;
  object->set("artifactLocation", artifact_location_to_json(file));
  // The set detects repeats, while the list keeps the files in the order they were first met.
  if (artifact_names_.insert(file).second) artifacts_.emplace_back(file);
  if (json::json_object* region = region_to_json(location, column_override))
    object->set("region", region);
  if (json::json_object* context = context_region_to_json(location))
    object->set("contextRegion", context);
  return object;
}

// A name that does not start with a slash is marked as relative to "PWD". "src/a.c" gets the
// "uriBaseId" and "/usr/include/a.h" does not. The flag makes run_to_json define that base.
json::json_object* sarif_writer::artifact_location_to_json(const char* file_name) {
  auto* object = new json::json_object();
  object->set_text_member("uri", file_name);
  if (file_name[0] != '/') {
    object->set_text_member("uriBaseId", "PWD");
    relative_path_ = true;
  }
  return object;
}

// Describes the directory that "PWD" stands for. If it cannot be found, the object stays empty.
json::json_object* sarif_writer::make_artifact_location_object_for_pwd() {
  auto* object = new json::json_object();
  const char* directory = Util::current_directory_cached();
  if (directory == nullptr) return object;
  std::string uri = std::string("file://") + directory;
  if (uri.back() != '/') uri += '/';
  ICE_CHECK(!uri.empty() && uri.back() == '/', "make_artifact_location_object_for_pwd");
  object->set_text_member("uri", uri.c_str());
  return object;
}

// Converts a column of the given line into a display column, with tabs counted by tab_stop_. The
// column is a separate argument so that region_to_json can pass an override in place of the
// location's own.
int sarif_writer::display_column(const line_map::expanded_locus& location, int column) {
  ICE_CHECK(engine_->file_cache != nullptr, "get_file_cache");
  line_map::expanded_locus at = location;
  at.column = column;
  return engine_->file_cache->display_column_of_location(
      charset::default_column_policy(tab_stop_, 1), at);
}

namespace {

// The caret, start and finish of LOCATION expanded, when all three lie in
// one file and the start has a line.
struct region_ends {
  // Just the two ends are kept; the caret is checked in expand_region and then dropped.
  line_map::expanded_locus start;
  line_map::expanded_locus finish;
};

// On false the ends may be partly filled, so callers must not read them. On true the start line is
// positive, but the finish line is not checked and callers test it themselves.
bool expand_region(location_t location, region_ends& ends) {
  const location_t caret = line_map::location_without_range_bits(input::line_table, location);
  if (caret <= 1) return false;
  const line_map::source_span span =
      line_map::source_range_of_location(input::line_table, location);
  const line_map::expanded_locus at = input::expand_location_at_expansion_point(caret);
  ends.start = input::expand_location_at_expansion_point(span.start);
  ends.finish = input::expand_location_at_expansion_point(span.finish);
  if (at.file == nullptr || ends.start.file == nullptr || ends.finish.file == nullptr) return false;
  // The names are compared by content. A range whose caret and ends fall in different files cannot
  // be described by one region.
  if (std::strcmp(at.file, ends.start.file) != 0 || std::strcmp(at.file, ends.finish.file) != 0)
    return false;
  return ends.start.line > 0;
}

}  // namespace

// Describes the exact range, or returns null when expand_region rejects it. "endLine" is written
// when it differs from the start line.
json::json_object* sarif_writer::region_to_json(location_t location, int column_override) {
  region_ends ends;
  if (!expand_region(location, ends)) return nullptr;
  auto* region = new json::json_object();
  region->set_integer_member("startLine", ends.start.line);
  // The override counts only when the start has no column. If that is not positive either,
  // "startColumn" is left out.
  const int column = ends.start.column != 0 ? ends.start.column : column_override;
  if (column > 0) region->set_integer_member("startColumn", display_column(ends.start, column));
  if (ends.finish.line != ends.start.line && ends.finish.line > 0)
    region->set_integer_member("endLine", ends.finish.line);
  // The finish is the last column inside the range, while SARIF's "endColumn" is the one after it.
  // A range over columns 5 to 7 gets "startColumn" 5 and "endColumn" 8.
  if (ends.finish.column > 0)
    region->set_integer_member("endColumn", display_column(ends.finish, ends.finish.column) + 1);
  return region;
}

// Covers the whole lines the range touches, so it has no columns. The snippet holds those lines
// and is dropped when they cannot be read or are not valid UTF-8.
json::json_object* sarif_writer::context_region_to_json(location_t location) {
  region_ends ends;
  if (!expand_region(location, ends)) return nullptr;
  auto* region = new json::json_object();
  region->set_integer_member("startLine", ends.start.line);
  if (ends.finish.line != ends.start.line && ends.finish.line > 0)
    region->set_integer_member("endLine", ends.finish.line);
  if (json::json_object* snippet =
          lines_content_to_json(ends.start.file, ends.start.line, ends.finish.line))
    region->set("snippet", snippet);
  return region;
}

// Joins the lines first to last, both included, each ended by a line feed. If one of them has no
// text the result is null, not a partial snippet. The caller frees the returned string.
char* sarif_writer::read_source_lines(const char* file_name, int first, int last) {
  ICE_CHECK(engine_->file_cache != nullptr, "get_file_cache");
  std::string text;
  for (int line = first; line <= last; ++line) {
    const input::text_span span = engine_->file_cache->source_line_text(file_name, line);
    if (!span.has_text()) return nullptr;
    text.append(span.data, span.length);
    text += '\n';
  }
  return Util::checked_strdup(text.c_str());
}

json::json_object* sarif_writer::lines_content_to_json(const char* file_name, int first, int last) {
  char* text = read_source_lines(file_name, first, last);
  if (text == nullptr) return nullptr;
  json::json_object* object = nullptr;
  // JSON text has to be valid Unicode, so source in another encoding is left out and not written
  // damaged. The text is freed either way.
  if (charset::utf8_buffer_is_valid(reinterpret_cast<const unsigned char*>(text),
                                    std::strlen(text))) {
    object = new json::json_object();
    object->set_text_member("text", text);
  }
  std::free(text);
  return object;
}

// Runs at flush, once per recorded file. Contents and language are left out when they are not
// available; the location is always there.
json::json_object* sarif_writer::artifact_to_json(const char* file_name) {
  auto* artifact = new json::json_object();
  artifact->set("location", artifact_location_to_json(file_name));
  if (json::json_object* contents = artifact_content_to_json(file_name))
    artifact->set("contents", contents);
  if (const tool_description_hooks* client = hooks())
    if (const char* language = client->source_language_of(file_name))
      artifact->set_text_member("sourceLanguage", language);
  return artifact;
}

// Returns the whole file as one string, or null when it could not be read or is not valid UTF-8.
// The text belongs to the file cache, so unlike the result of read_source_lines it is not freed.
json::json_object* sarif_writer::artifact_content_to_json(const char* file_name) {
  ICE_CHECK(engine_->file_cache != nullptr, "get_file_cache");
  const input::text_span content = engine_->file_cache->whole_file_text(file_name);
  if (!content.has_text()) return nullptr;
  if (!charset::utf8_buffer_is_valid(reinterpret_cast<const unsigned char*>(content.data),
                                     content.length))
    return nullptr;
  auto* object = new json::json_object();
  // Built from pointer and length, so the content needs no terminator.
  object->set("text", json::string(content.data, content.length));
  return object;
}

// Members whose text is null are skipped, so an unnamed entity can still give an object with just
// a "kind".
json::json_object* sarif_writer::logical_location_to_json(const program_entity& entity) {
  auto* object = new json::json_object();
  if (const char* name = entity.short_name()) object->set_text_member("name", name);
  if (const char* name = entity.scoped_name()) object->set_text_member("fullyQualifiedName", name);
  if (const char* name = entity.internal_name()) object->set_text_member("decoratedName", name);
  if (const char* kind = maybe_get_sarif_kind(entity.entity_kind()))
    object->set_text_member("kind", kind);
  return object;
}

// The fix has a single artifact change, which lists the hints of the location.
json::json_object* sarif_writer::fix_to_json(multi_range_location* location) {
  auto* fix = new json::json_object();
  auto* changes = new json::json_array();
  changes->append(artifact_change_to_json(location));
  fix->set("artifactChanges", changes);
  return fix;
}

// The file is taken from the primary range, and the hints are all listed under it, so they are
// expected to lie in that file.
json::json_object* sarif_writer::artifact_change_to_json(multi_range_location* location) {
  auto* change = new json::json_object();
  const char* file = input::expand_location_at_expansion_point(location->range_location_at(0)).file;
  change->set("artifactLocation", artifact_location_to_json(file != nullptr ? file : ""));
  auto* replacements = new json::json_array();
  for (int i = 0; i < location->fixit_count(); ++i)
    replacements->append(replacement_to_json(location->fixit_at(i)));
  change->set("replacements", replacements);
  return change;
}

// A replacement deletes a region and puts text in its place. For a pure insertion the region is
// empty, with the start and next positions equal.
json::json_object* sarif_writer::replacement_to_json(const fixit_item* hint) {
  auto* replacement = new json::json_object();
  replacement->set("deletedRegion", fixit_region_to_json(hint));
  auto* inserted = new json::json_object();
  inserted->set_text_member("text", hint->text);
  replacement->set("insertedContent", inserted);
  return replacement;
}

json::json_object* sarif_writer::fixit_region_to_json(const fixit_item* hint) {
  const line_map::expanded_locus start = input::expand_location_at_expansion_point(hint->start);
  const line_map::expanded_locus next =
      input::expand_location_at_expansion_point(hint->next_location);
  auto* region = new json::json_object();
  region->set_integer_member("startLine", start.line);
  region->set_integer_member("startColumn", display_column(start, start.column));
  if (next.line != start.line) region->set_integer_member("endLine", next.line);
  // No 1 is added, unlike in region_to_json, because next_location is already the place after the
  // replaced text. Replacing columns 5 to 7 has its next position at 8, which is written as it is.
  region->set_integer_member("endColumn", display_column(next, next.column));
  return region;
}

// Splits the events of a path into one thread flow per thread. Events on threads 0, 1, 0 give two
// flows: the first holds events 1 and 3, the second event 2. The map just finds a thread's node
// again; the array holds the nodes.
json::json_object* sarif_writer::code_flow_to_json(const event_path& path) {
  auto* flow = new json::json_object();
  auto* thread_flows = new json::json_array();
  std::map<uint32_t, sarif_flow_node*> flows_by_thread;
  for (int i = 0; i < path.event_count(); ++i) {
    const diagnostic_event& event = path.event_at(i);
    const uint32_t thread = event.event_thread();
    // A reference into the map, so that the assignment below also stores the new node. Flows thus
    // appear in the order of each thread's first event.
    sarif_flow_node*& node = flows_by_thread[thread];
    if (node == nullptr) {
      node = new sarif_flow_node(path.thread_at(static_cast<int>(thread)).thread_name());
      thread_flows->append(node);
    }
    node->add_location(thread_flow_location_to_json(event, i));
  }
  flow->set("threadFlows", thread_flows);
  return flow;
}

// The index counts along the whole path and not within the thread, so "executionOrder" tells a
// reader how the threads interleave.
json::json_object* sarif_writer::thread_flow_location_to_json(const diagnostic_event& event,
                                                              int index) {
  auto* location = new sarif_node();
  event.extend_sarif_object(location);
  location->set("location", event_location_to_json(event));
  const meaning_record meaning = event.event_meaning();
  // "kinds" is written when at least one part of the meaning is set; parts without a text are
  // skipped.
  if (meaning.verb != 0 || meaning.noun != 0 || meaning.property != 0) {
    auto* kinds = new json::json_array();
    for (const char* text : {diagnostic_path::maybe_get_verb_str(meaning.verb),
                             diagnostic_path::maybe_get_noun_str(meaning.noun),
                             diagnostic_path::maybe_get_property_str(meaning.property)})
      if (text != nullptr) kinds->append(json::string(text));
    location->set("kinds", kinds);
  }
  location->set_integer_member("nestingLevel", event.event_depth());
  // The index starts at 0 and the written order at 1.
  location->set_integer_member("executionOrder", index + 1);
  return location;
}

// Like location_to_json, but for an event, which also brings its own entity and message. The 0
// passed on means that there is no column override.
json::json_object* sarif_writer::event_location_to_json(const diagnostic_event& event) {
  auto* object = new json::json_object();
  const location_t where = event.event_location();
  if (where > 1 && input::expand_location_at_expansion_point(where).file != nullptr)
    object->set("physicalLocation", physical_location_to_json(where, 0));
  if (const program_entity* entity = event.event_logical_location()) {
    auto* logical = new json::json_array();
    logical->append(logical_location_to_json(*entity));
    object->set("logicalLocations", logical);
  }
  auto* message = new json::json_object();
  message->set_text_member("text", event.event_text());
  object->set("message", message);
  return object;
}

// Describes the tool as a driver plus its plugins. driver_to_json gives rules_ away, so this can
// run once per writer.
json::json_object* sarif_writer::tool_to_json() {
  auto* tool = new json::json_object();
  tool->set("driver", driver_to_json());
  const tool_description_hooks* client = hooks();
  const version_record* version = client != nullptr ? client->tool_version_record() : nullptr;
  if (version != nullptr) {
    // The visitor gathers one component per plugin and makes the array at the first one. Without
    // plugins it stays null and "extensions" is left out.
    struct collector : plugin_visitor {
      json::json_array* extensions = nullptr;
      void add_plugin_component(const plugin_record& plugin) override {
        auto* component = new json::json_object();
        if (const char* text = plugin.short_name()) component->set_text_member("name", text);
        if (const char* text = plugin.full_name()) component->set_text_member("fullName", text);
        if (const char* text = plugin.version_text()) component->set_text_member("version", text);
        if (extensions == nullptr) extensions = new json::json_array();
        extensions->append(component);
      }
    } visitor;
    version->visit_plugins(visitor);
    if (visitor.extensions != nullptr) tool->set("extensions", visitor.extensions);
  }
  return tool;
}

json::json_object* sarif_writer::driver_to_json() {
  auto* driver = new json::json_object();
  const tool_description_hooks* client = hooks();
  const version_record* version = client != nullptr ? client->tool_version_record() : nullptr;
  // The schema asks for a name, which the hooks may not give.
  const char* name = version != nullptr ? version->short_name() : nullptr;
  // Null and empty names are both passed over: first the hooks' name, then the program's, then a
  // fixed one.
  if (name == nullptr || *name == '\0') name = diagnostic::program_name();
  if (name == nullptr || *name == '\0') name = "zql";
  driver->set_text_member("name", name);
  if (version != nullptr) {
    // The full name and the information address are allocated for the caller and freed here; the
    // short name and the version text are not.
    if (char* text = version->full_name()) {
      driver->set_text_member("fullName", text);
      std::free(text);
    }
    if (const char* text = version->version_text()) driver->set_text_member("version", text);
    if (char* text = version->information_address()) {
      driver->set_text_member("informationUri", text);
      std::free(text);
    }
  }
  // The rules now belong to the driver, and the null keeps the destructor from deleting them
  // again. Diagnostics recorded after this point would have no array to add their rules to.
  driver->set("rules", rules_);
  rules_ = nullptr;
  return driver;
}

// Lists the numbers that results referred to. Returns null when there were none, and the run then
// has no "taxonomies".
json::json_object* sarif_writer::cwe_taxonomy_to_json() {
  if (cwe_ids_.empty()) return nullptr;
  auto* taxonomy = new json::json_object();
  taxonomy->set_text_member("name", "CWE");
  taxonomy->set_text_member("version", "4.7");
  taxonomy->set_text_member("organization", "MITRE");
  auto* description = new json::json_object();
  description->set_text_member("text", "The MITRE Common Weakness Enumeration");
  taxonomy->set("shortDescription", description);
  auto* taxa = new json::json_array();
  for (int cwe : cwe_ids_) {
    auto* descriptor = new json::json_object();
    descriptor->set_text_member("id", decimal(cwe).c_str());
    char* url = diagnostic_path::cwe_url(cwe);
    descriptor->set_text_member("helpUri", url);
    std::free(url);
    taxa->append(descriptor);
  }
  taxonomy->set("taxa", taxa);
  return taxonomy;
}

// Assembles the run from what was recorded, and moves the invocation, rules and results into it.
// It expects finish to have been called on the invocation already.
json::json_object* sarif_writer::run_to_json() {
  auto* run = new json::json_object();
  run->set("tool", tool_to_json());
  if (json::json_object* taxonomy = cwe_taxonomy_to_json()) {
    auto* taxonomies = new json::json_array();
    taxonomies->append(taxonomy);
    run->set("taxonomies", taxonomies);
  }
  auto* invocations = new json::json_array();
  invocations->append(invocation_);
  invocation_ = nullptr;
  run->set("invocations", invocations);
  // Artifacts are described first: that marks relative names.
  auto* artifacts = new json::json_array();
  // Describing an artifact does not add to artifacts_, so the list stays unchanged during the
  // loop.
  for (const std::string& file : artifacts_) artifacts->append(artifact_to_json(file.c_str()));
  if (relative_path_) {
    auto* bases = new json::json_object();
    bases->set("PWD", make_artifact_location_object_for_pwd());
    run->set("originalUriBaseIds", bases);
  }
  run->set("artifacts", artifacts);
  run->set("results", results_);
  results_ = nullptr;
  return run;
}

json::json_object* sarif_writer::log_to_json() {
  auto* log = new json::json_object();
  log->set_text_member("$schema", schema_address);
  log->set_text_member("version", "2.1.0");
  auto* runs = new json::json_array();
  runs->append(run_to_json());
  log->set("runs", runs);
  return log;
}

// The invocation has to be finished first, because log_to_json hands it over and clears the
// pointer. The log owns all parts by then, so one delete frees them, results included; nothing may
// be recorded or flushed afterwards.
void sarif_writer::flush_to_stream(FILE* stream) {
  invocation_->finish(engine_);
  json::json_object* log = log_to_json();
  diagnostic_format_json::write_document(stream, log, formatted_);
  delete log;
}

// Follows the same order as flush_to_stream. Failures to create or write the file are reported by
// write_document_file.
void sarif_writer::flush_to_file(const char* path) {
  invocation_->finish(engine_);
  json::json_object* log = log_to_json();
  diagnostic_format_json::write_document_file(path, log, formatted_);
  delete log;
}

sarif_file_sink::sarif_file_sink(diagnostic_engine* engine, bool formatted, const char* base_name)
    : sarif_sink(engine, formatted), base_name_(Util::checked_strdup(base_name)) {}

// The flush happens in the destructor body, while writer_ still exists. Base name "foo" gives the
// path "foo.sarif".
sarif_file_sink::~sarif_file_sink() {
  char* path = Util::concat_strings(base_name_, ".sarif", nullptr);
  std::free(base_name_);
  writer_.flush_to_file(path);
  std::free(path);
}

namespace {

// Shared by the three use_ functions, so that each sink gets the same quieted engine and the same
// internal error hook.
void install(diagnostic_engine* engine, diagnostic::diagnostic_sink* sink) {
  diagnostic_format_json::prepare_engine_for_machine_output(engine);
  engine->internal_error_hook = sarif_ice_callback;
  diagnostic::set_output_sink(engine, sink);
}

}  // namespace

void use_sarif_output_on_stderr(diagnostic_engine* engine, bool formatted) {
  install(engine, new sarif_stream_sink(engine, formatted, stderr));
}

void use_sarif_output_to_file(diagnostic_engine* engine, bool formatted, const char* base_name) {
  install(engine, new sarif_file_sink(engine, formatted, base_name));
}

void use_sarif_output_on_stream(diagnostic_engine* engine, bool formatted, FILE* stream) {
  install(engine, new sarif_stream_sink(engine, formatted, stream));
}

void install_output_formats() {
  // The base name passed by the hook is ignored, as this format writes to standard error.
  diagnostic::sarif_stderr_installer = [](diagnostic_engine* engine, bool formatted, const char*) {
    use_sarif_output_on_stderr(engine, formatted);
  };
  diagnostic::sarif_file_installer = use_sarif_output_to_file;
}

// Finishes the engine before printing, so that anything finishing writes to standard error comes
// ahead of this notice. The second argument is not used.
void sarif_ice_callback(diagnostic_engine* engine, int) {
  diagnostic::diagnostic_engine_finish(engine);
  diagnostic::print_notice(stderr, "Internal compiler error:\n");
}

}  // namespace diagnostic_format_sarif
