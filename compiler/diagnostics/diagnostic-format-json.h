// Diagnostics as one JSON document: an array of one object per top-level
// diagnostic, the other diagnostics of its group nested in its "children".
// The document is written when the sink is destroyed, to standard error or
// to "<base>.zql.json".
#pragma once

#include <cstdio>

#include "compiler/diagnostics/diagnostic.h"
#include "compiler/diagnostics/json.h"

namespace diagnostic_format_json {

using diagnostic::diagnostic_engine;
using diagnostic::diagnostic_record;
using line_map::location_t;

class json_sink : public diagnostic::diagnostic_sink {
 public:
  json_sink(diagnostic_engine* engine, bool formatted);
  ~json_sink() override;
  void on_open_group() override {}
  void on_close_group() override;
  void on_start_diagnostic(diagnostic_record*) override {}
  void on_end_diagnostic(diagnostic_record* record, int initial_kind) override;
  void show_diagram(const diagnostic::diagnostic_diagram&) override {}

 protected:
  json::json_array* toplevel_;
  json::json_object* group_ = nullptr;
  json::json_array* children_ = nullptr;
  bool formatted_;
};

class json_stderr_sink : public json_sink {
 public:
  using json_sink::json_sink;
  ~json_stderr_sink() override;
  bool writes_machine_readable_stderr() const override { return true; }
};

class json_file_sink : public json_sink {
 public:
  json_file_sink(diagnostic_engine* engine, bool formatted, const char* base_name);
  ~json_file_sink() override;
  bool writes_machine_readable_stderr() const override { return false; }

 private:
  char* base_name_;  // owned
};

// Clears what the engine's text output would add to what the objects
// carry: CWE and rule suffixes, printed paths, option suffixes, colour.
void prepare_engine_for_machine_output(diagnostic_engine* engine);

// Makes the engine's JSON output formats write through these sinks.
void install_output_formats();

void use_json_output_on_stderr(diagnostic_engine* engine, bool formatted);
void use_json_output_to_file(diagnostic_engine* engine, bool formatted, const char* base_name);

// The object of LOCATION: file, line, display-column, byte-column, column.
json::json_object* json_from_expanded_location(diagnostic_engine* engine, location_t location);

// The untranslated text of KIND without its ": "; OPERATION names the
// check of a kind without one.
const char* kind_name(int kind, const char* operation, char (&buffer)[32]);

// Writes DOCUMENT and a line feed to STREAM.
void write_document(FILE* stream, const json::json_value* document, bool formatted);
// Writes DOCUMENT and a line feed as the whole new content of PATH; a file
// that cannot be made or written is reported on standard error and keeps
// what it held.
void write_document_file(const char* path, const json::json_value* document, bool formatted);

}  // namespace diagnostic_format_json
