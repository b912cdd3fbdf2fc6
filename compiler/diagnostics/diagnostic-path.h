// Event paths of the diagnostics: the events, possibly on several named
// threads, that lead to a problem, each with a location, an enclosing
// function, a stack depth and a description.  The engine and the
// machine-readable outputs read paths through the abstract interfaces
// below (their virtual operations keep this order); the recorded path is
// the concrete one that the compiler-tree code builds.
//
// The interfaces live at the global scope, where the multi-range locations
// and the engine name them; the operations on them are in diagnostic_path.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "compiler/cpp/line-map.h"
#include "compiler/diagnostics/pretty-print.h"
#include "compiler/diagnostics/vec.h"

namespace json {
class json_object;
}
namespace diagnostic {
struct diagnostic_engine;
struct diagnostic_record;
}  // namespace diagnostic

// What an event says it does: a verb, a noun and a property, each 0 for
// none.
struct meaning_record {
  uint32_t verb;
  uint32_t noun;
  uint32_t property;
};

enum meaning_verb : uint32_t {
  verb_none = 0,
  verb_acquire = 1,
  verb_release = 2,
  verb_enter = 3,
  verb_exit = 4,
  verb_call = 5,
  verb_return = 6,
  verb_branch = 7,
  verb_danger = 8,
};
enum meaning_noun : uint32_t {
  noun_none = 0,
  noun_taint = 1,
  noun_sensitive = 2,
  noun_function = 3,
  noun_lock = 4,
  noun_memory = 5,
  noun_resource = 6,
};
enum meaning_property : uint32_t { property_none = 0, property_true = 1, property_false = 2 };

// A place in the program's logical structure (a function, a namespace);
// opaque here.
class logical_location;

class diagnostic_event {
 public:
  virtual ~diagnostic_event() = default;
  virtual line_map::location_t event_location() const = 0;
  // An opaque handle of the enclosing function, or null.
  virtual const void* event_function() const = 0;
  virtual int event_depth() const = 0;
  // Borrowed from the event.
  virtual const char* event_text() const = 0;
  virtual const logical_location* event_logical_location() const = 0;
  virtual meaning_record event_meaning() const = 0;
  virtual uint32_t event_thread() const = 0;
  // Adds properties to the event's SARIF object.
  virtual void extend_sarif_object(json::json_object* object) const = 0;
};

class diagnostic_thread {
 public:
  virtual ~diagnostic_thread() = default;
  // Borrowed from the thread.
  virtual const char* thread_name() const = 0;
};

class event_path {
 public:
  virtual ~event_path() = default;
  virtual int event_count() const = 0;
  virtual const diagnostic_event& event_at(int index) const = 0;
  virtual int thread_count() const = 0;
  virtual const diagnostic_thread& thread_at(int index) const = 0;
};

// A rule that a diagnostic's metadata names.
class metadata_rule {
 public:
  // New texts (freed by the caller), or null.
  virtual char* make_description() const = 0;
  virtual char* make_url() const = 0;

 protected:
  ~metadata_rule() = default;
};

// A rule given by its name and URL (either may be null).
class predefined_rule : public metadata_rule {
 public:
  predefined_rule(const char* name, const char* url) : name_(name), url_(url) {}
  char* make_description() const override;
  char* make_url() const override;

 private:
  const char* name_;
  const char* url_;
};

// What a diagnostic carries besides its message: a CWE weakness
// identifier (0 for none) and the rules it concerns.
class diagnostic_metadata {
 public:
  diagnostic_metadata() = default;
  virtual ~diagnostic_metadata();
  diagnostic_metadata(const diagnostic_metadata&) = delete;
  diagnostic_metadata& operator=(const diagnostic_metadata&) = delete;
  // Adds properties to the SARIF result object; nothing by default.
  virtual void add_sarif_properties(json::json_object* result) const;

  void add_cwe(int cwe) { cwe_ = cwe; }
  int get_cwe() const { return cwe_; }
  // RULE stays its owner's.
  void add_rule(const metadata_rule* rule);
  int get_num_rules() const;
  const metadata_rule& get_rule(int index) const;

 private:
  int cwe_ = 0;
  vec::growable_vector<const metadata_rule*>* rules_ = nullptr;
};

// The CWE identifier of METADATA (0 for none or no metadata).
int diagnostic_metadata_cwe(const diagnostic_metadata* metadata);

namespace diagnostic_path {

using line_map::location_t;
using pretty_print::pp_writer;

// The texts of meanings, null for 0; a value beyond its table fails a
// check.
const char* maybe_get_verb_str(uint32_t verb);
const char* maybe_get_noun_str(uint32_t noun);
const char* maybe_get_property_str(uint32_t property);
// "{verb: 'V', noun: 'N', property: 'P'}" with only the parts there are.
void print_event_meaning(meaning_record meaning, pp_writer* printer);

class recorded_thread : public diagnostic_thread {
 public:
  explicit recorded_thread(const char* name) : name_(name) {}
  const char* thread_name() const override { return name_; }

 private:
  const char* name_;  // borrowed
};

class recorded_event : public diagnostic_event {
 public:
  recorded_event(location_t location, const void* function, int depth, const char* text,
                 uint32_t thread);
  ~recorded_event() override;
  recorded_event(const recorded_event&) = delete;
  recorded_event& operator=(const recorded_event&) = delete;

  location_t event_location() const override { return location_; }
  const void* event_function() const override { return function_; }
  int event_depth() const override { return depth_; }
  const char* event_text() const override { return description_; }
  const logical_location* event_logical_location() const override { return nullptr; }
  meaning_record event_meaning() const override { return {}; }
  uint32_t event_thread() const override { return thread_; }
  void extend_sarif_object(json::json_object*) const override {}

 private:
  location_t location_;
  const void* function_;
  int depth_;
  char* description_;  // owned
  uint32_t thread_;
};

// A path that owns its threads and events; event texts are formatted with
// PRINTER (not owned).  It starts with the thread "main".
class recorded_event_path : public event_path {
 public:
  explicit recorded_event_path(pp_writer* printer);
  ~recorded_event_path() override;
  recorded_event_path(const recorded_event_path&) = delete;
  recorded_event_path& operator=(const recorded_event_path&) = delete;

  int event_count() const override;
  const diagnostic_event& event_at(int index) const override;
  int thread_count() const override;
  const diagnostic_thread& thread_at(int index) const override;

  // The index of the new thread.
  int append_thread(const char* name);
  // The index of the new event, formatted from FORMAT (translated) and its
  // arguments; on thread 0, or on THREAD.
  int append_event(location_t location, const void* function, int depth, const char* format, ...);
  int append_thread_event(uint32_t thread, location_t location, const void* function, int depth,
                          const char* format, ...);
  int append_thread_event_va(uint32_t thread, location_t location, const void* function, int depth,
                             const char* format, va_list* arguments);

 private:
  vec::growable_vector<recorded_thread*>* threads_ = nullptr;
  vec::growable_vector<recorded_event*>* events_ = nullptr;
  pp_writer* printer_;
};

// The first event that has a function or a non-zero depth; false when
// none has.
bool first_event_in_function(const event_path& path, int* index);
// Whether the events after the first in a function change function or
// depth.
bool path_is_interprocedural(const event_path& path);

// The public host of the CWE catalogue, and the address of the page of
// CWE identifier CWE there (a new text, freed by the caller).
extern const char* cwe_catalogue_host;
char* cwe_url(int cwe);

// What the engine prints after a message: " [CWE-N]" for the record's CWE
// identifier and " [RULE]" for each rule with a description, in the
// colour of the record's kind and linked when the printer makes
// hyperlinks; and the record's path through the engine's callback.
void print_cwe_suffix(diagnostic::diagnostic_engine* engine, diagnostic::diagnostic_record* record);
void print_rules_suffix(diagnostic::diagnostic_engine* engine,
                        diagnostic::diagnostic_record* record);
void print_rules_if_any(diagnostic::diagnostic_engine* engine,
                        diagnostic::diagnostic_record* record);
void print_path_if_any(diagnostic::diagnostic_engine* engine,
                       diagnostic::diagnostic_record* record);

}  // namespace diagnostic_path
