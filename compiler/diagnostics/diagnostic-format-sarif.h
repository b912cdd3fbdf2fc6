// Diagnostics as a SARIF 2.1.0 log: one run with the tool and the rules
// that produced results, the CWE taxonomy, the invocation, the source
// files and one result per diagnostic group, written once when the sink is
// destroyed, to a stream or to "<base>.sarif".
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "compiler/diagnostics/diagnostic-path.h"
#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/json.h"

// A named entity of the code that a location lies in (an event's logical
// location, the client's current entity).
class logical_location {
 public:
  virtual ~logical_location() = default;
  virtual const char* short_name() const = 0;
  virtual const char* scoped_name() const = 0;
  virtual const char* internal_name() const = 0;
  // 0 none, 1 function, 2 member, 3 module, 4 namespace, 5 type, 6 return
  // type, 7 parameter, 8 variable.
  virtual int entity_kind() const = 0;
};

namespace diagnostic_format_sarif {

using diagnostic::diagnostic_engine;
using diagnostic::diagnostic_record;
using line_map::fixit_item;
using line_map::location_t;
using line_map::multi_range_location;
using program_entity = ::logical_location;

// The SARIF "kind" of an entity kind, or null for 0.
const char* maybe_get_sarif_kind(int kind);

// A plug-in of the tool, as its description reports it.
class plugin_record {
 public:
  virtual ~plugin_record() = default;
  virtual const char* short_name() const = 0;
  virtual const char* full_name() const = 0;
  virtual const char* version_text() const = 0;
};

class plugin_visitor {
 public:
  virtual ~plugin_visitor() = default;
  virtual void add_plugin_component(const plugin_record& plugin) = 0;
};

// The tool's name and version.
class version_record {
 public:
  virtual ~version_record() = default;
  virtual const char* short_name() const = 0;
  virtual char* full_name() const = 0;  // new text or null
  virtual const char* version_text() const = 0;
  virtual char* information_address() const = 0;  // new text or null
  virtual void visit_plugins(plugin_visitor& visitor) const = 0;
};

// What a client tells machine-readable output about the tool, the code
// and the files.
class tool_description_hooks : public diagnostic::diagnostic_client_hooks {
 public:
  virtual const version_record* tool_version_record() const = 0;
  virtual const program_entity* current_program_entity() const = 0;
  virtual const char* source_language_of(const char* file_name) const = 0;
  virtual void add_invocation_properties(json::json_object* invocation) const = 0;
};

// Objects that may later carry a property bag.
class sarif_node : public json::json_object {};
class sarif_properties_node : public json::json_object {};

class sarif_invocation_node : public sarif_node {
 public:
  sarif_invocation_node() : notifications_(new json::json_array()) {}
  ~sarif_invocation_node() override { delete notifications_; }
  void add_notification(json::json_object* notification) { notifications_->append(notification); }
  void record_failure() { success_ = false; }
  // Sets "executionSuccessful" and "toolExecutionNotifications".
  void finish(diagnostic_engine* engine);

 private:
  json::json_array* notifications_;  // owned until finished
  bool success_ = true;
};

class sarif_result_node : public sarif_node {
 public:
  // Appends to "relatedLocations", made on first use.
  void add_related_location(json::json_object* location);

 private:
  json::json_array* related_locations_ = nullptr;  // a member once made
};

class sarif_flow_node : public sarif_node {
 public:
  explicit sarif_flow_node(const char* thread_name);
  void add_location(json::json_object* location) { locations_->append(location); }

 private:
  json::json_array* locations_;  // a member
};

class sarif_notification_node : public sarif_node {};

// The member "properties" of OBJECT, made (replacing any other value) when
// it is no object.
sarif_properties_node* properties_bag_of(json::json_object* object);

// Collects the log while diagnostics arrive.
class sarif_writer {
 public:
  sarif_writer(diagnostic_engine* engine, bool formatted);
  ~sarif_writer();
  sarif_writer(const sarif_writer&) = delete;
  sarif_writer& operator=(const sarif_writer&) = delete;

  void record_diagnostic(diagnostic_record* record, int initial_kind);
  void emit_diagram(const diagnostic::diagnostic_diagram& diagram);
  void end_group() { current_result_ = nullptr; }
  // Builds the log and writes it to STREAM, or as the file PATH.
  void flush_to_stream(FILE* stream);
  void flush_to_file(const char* path);

  // The members of the log (new objects owned by the caller, or null).
  json::json_array* locations_array_of(diagnostic_record* record);
  json::json_object* location_to_json(multi_range_location* location, const program_entity* entity);
  json::json_object* physical_location_to_json(location_t location, int column_override);
  json::json_object* artifact_location_to_json(const char* file_name);
  json::json_object* make_artifact_location_object_for_pwd();
  json::json_object* region_to_json(location_t location, int column_override);
  json::json_object* context_region_to_json(location_t location);
  json::json_object* fixit_region_to_json(const fixit_item* hint);
  // A new text of the lines FIRST to LAST, each with a line feed, or null.
  char* read_source_lines(const char* file_name, int first, int last);
  json::json_object* lines_content_to_json(const char* file_name, int first, int last);
  json::json_object* artifact_to_json(const char* file_name);
  json::json_object* artifact_content_to_json(const char* file_name);
  json::json_object* logical_location_to_json(const program_entity& entity);
  json::json_object* fix_to_json(multi_range_location* location);
  json::json_object* artifact_change_to_json(multi_range_location* location);
  json::json_object* replacement_to_json(const fixit_item* hint);
  json::json_object* code_flow_to_json(const event_path& path);
  json::json_object* make_reporting_descriptor_reference_object_for_cwe_id(int cwe);

  bool relative_path_seen() const { return relative_path_; }

 private:
  sarif_result_node* build_sarif_result(diagnostic_record* record, int initial_kind);
  void add_nested_diagnostic(sarif_result_node* result, diagnostic_record* record);
  json::json_object* message_object();
  json::json_object* rule_descriptor_for_option(diagnostic_record* record, const char* id);
  json::json_object* thread_flow_location_to_json(const diagnostic_event& event, int index);
  json::json_object* event_location_to_json(const diagnostic_event& event);
  json::json_object* tool_to_json();
  json::json_object* driver_to_json();
  json::json_object* cwe_taxonomy_to_json();
  json::json_object* run_to_json();
  json::json_object* log_to_json();
  const tool_description_hooks* hooks() const;
  int display_column(const line_map::expanded_locus& location, int column);

  diagnostic_engine* engine_;
  sarif_invocation_node* invocation_;  // owned until the log is built
  json::json_array* results_;          // likewise
  sarif_result_node* current_result_ = nullptr;
  std::vector<std::string> artifacts_;  // in the order first named
  std::set<std::string> artifact_names_;
  bool relative_path_ = false;
  std::set<std::string> rule_ids_;
  json::json_array* rules_;  // owned until the log is built
  std::set<int> cwe_ids_;
  int tab_stop_;
  bool formatted_;
};

// The sinks: the log goes to a stream (not closed) or to a file.
class sarif_sink : public diagnostic::diagnostic_sink {
 public:
  sarif_sink(diagnostic_engine* engine, bool formatted)
      : diagnostic_sink(engine), writer_(engine, formatted) {}
  void on_open_group() override {}
  void on_close_group() override { writer_.end_group(); }
  void on_start_diagnostic(diagnostic_record*) override {}
  void on_end_diagnostic(diagnostic_record* record, int initial_kind) override {
    writer_.record_diagnostic(record, initial_kind);
  }
  void show_diagram(const diagnostic::diagnostic_diagram& diagram) override {
    writer_.emit_diagram(diagram);
  }

 protected:
  sarif_writer writer_;
};

class sarif_stream_sink : public sarif_sink {
 public:
  sarif_stream_sink(diagnostic_engine* engine, bool formatted, FILE* stream)
      : sarif_sink(engine, formatted), stream_(stream) {}
  ~sarif_stream_sink() override { writer_.flush_to_stream(stream_); }
  bool writes_machine_readable_stderr() const override { return stream_ == stderr; }

 private:
  FILE* stream_;
};

class sarif_file_sink : public sarif_sink {
 public:
  sarif_file_sink(diagnostic_engine* engine, bool formatted, const char* base_name);
  ~sarif_file_sink() override;
  bool writes_machine_readable_stderr() const override { return false; }

 private:
  char* base_name_;  // owned
};

// Makes the engine's SARIF output formats write through these sinks.
void install_output_formats();

void use_sarif_output_on_stderr(diagnostic_engine* engine, bool formatted);
void use_sarif_output_to_file(diagnostic_engine* engine, bool formatted, const char* base_name);
void use_sarif_output_on_stream(diagnostic_engine* engine, bool formatted, FILE* stream);

// The engine's internal-error hook while a SARIF sink is installed: the
// log is written (the engine finished) before the notice.
void sarif_ice_callback(diagnostic_engine* engine, int kind);

}  // namespace diagnostic_format_sarif
