/*
 * Runs small warnings through the global diagnostic engine and compares the SARIF or JSON text
 * that comes out with literal fragments. The SarifOutput fixture builds a line map over a one-line
 * source, starts the engine and points its SARIF sink at a memory stream; a test then reports at
 * columns made by at() and calls log(), which finishes the engine, checks the schema and returns
 * the text. Stub clients, events, threads and paths feed fixed answers to the sink, so the
 * expected members can be traced back to them. Because the engine and the line table are global,
 * set-up and tear-down have to pair up around each fixture test. The last two tests need no
 * engine: one checks a kind table, the other file writing over a fake file system.
 */
#include "compiler/diagnostics/diagnostic-format-sarif.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler/cpp/line-map_test_support.h"
#include "compiler/diagnostics/diagnostic-format-json.h"
#include "compiler/diagnostics/diagnostic-path.h"
#include "compiler/diagnostics/input.h"
#include "compiler/diagnostics/text-art/canvas.h"
#include "compiler/diagnostics/text-art/styled-string.h"
#include "core/fake_file_system.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/sarif_schema_e2e_support.h"
#include "tests/support/support.h"

namespace diagnostic_format_sarif {
namespace {

using diagnostic::global_engine;

// The global engine with a SARIF sink writing to a memory stream, over one
// source file "f.c" of a temporary directory.
class SarifOutput : public testing::Test {
 protected:
  // The order matters: the maps are complete before the global line table points at them, and the
  // engine and the stream both exist before the sink that joins them is installed.
  void SetUp() override {
    directory_ = Test_Support::Make_Temp_Dir("vorn-sarif");
    file_ = Test_Support::Write_File(directory_ + "/f.c", "int x;\n");
    line_map::init_location_maps(&maps_, line_map::builtin_location);
    maps_.default_range_bits = 5;
    line_map::add_ordinary_map(&maps_, line_map::LC_ENTER, 0, file_.c_str(), 1);
    line_map::start_line(&maps_, 2, 80);
    input::line_table = &maps_;
    diagnostic::diagnostic_engine_initialize(global_engine, 4);
    // open_memstream brings text_ and length_ up to date only on a flush or close, so neither may
    // be read before one of those.
    stream_ = open_memstream(&text_, &length_);
    use_sarif_output_on_stream(global_engine, false, stream_);
  }
  // Undoes SetUp in reverse. The engine goes first because finishing it can still write to the
  // stream, and the global table pointer is cleared before the maps it points to are released.
  void TearDown() override {
    // A test that called log() has already finished the engine, and the null printer shows it;
    // finishing a second time is avoided this way.
    if (global_engine->printer != nullptr) diagnostic::diagnostic_engine_finish(global_engine);
    std::fclose(stream_);
    // The buffer was allocated by open_memstream and belongs to the caller. It is freed after
    // fclose, which may still write to it or move it.
    std::free(text_);
    input::line_table = nullptr;
    line_map::release_test_maps(&maps_);
    Test_Support::Remove_Tree(directory_);
  }
  location_t at(uint32_t column) {
    return line_map::location_for_line_and_column(&maps_, line_map::last_ordinary_map(&maps_), 1,
                                                  column);
  }
  // Finishes the engine and gives the log, which must be valid.
  std::string log() {
    // The sink writes the log when the engine finishes, so this comes before the flush. The engine
    // must be initialised again before a test reports anything more.
    diagnostic::diagnostic_engine_finish(global_engine);
    std::fflush(stream_);
    // Copies the text, since the stream's buffer is freed in TearDown. The explicit length keeps
    // the copy independent of a terminating null.
    const std::string text(text_, length_);
    // A non-fatal check, because fatal gtest assertions cannot be used in a function that returns
    // a value.
    EXPECT_EQ(E2e::Sarif_Schema_Errors(text), "");
    return text;
  }
  // The member of the log that starts with KEY, up to the end of its value
  // (balanced brackets), or "".
  static std::string member(const std::string& text, const std::string& key) {
    // Finds the first member with this key. The opening quote is part of the search, so a longer
    // key that merely ends in KEY does not match.
    const size_t start = text.find("\"" + key + "\": ");
    if (start == std::string::npos) return "";
    int depth = 0;
    bool quoted = false;
    // The 4 covers the two quotes, the colon and the space around the key, which puts the scan on
    // the first character of the value.
    for (size_t i = start + key.size() + 4; i < text.size(); ++i) {
      const char c = text[i];
      if (quoted) {
        // Skips the escaped character, so an escaped quote does not end the string. Brackets and
        // commas inside strings are ignored for the same reason.
        if (c == '\\') ++i;
        if (c == '"') quoted = false;
        continue;
      }
      if (c == '"') quoted = true;
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') --depth;
      // A bracket that brings the depth back to 0 closes the value and is kept, while a comma at
      // depth 0 follows it and is dropped. In "rules": [], the '[' gives depth 1 and the ']' gives
      // 0, so the result ends with the ']'.
      if (depth == 0 && (c == ',' || c == ']' || c == '}'))
        return text.substr(start, i + (c == ',' ? 0 : 1) - start);
    }
    // The text ended before the value did.
    return "";
  }

  std::string directory_;
  std::string file_;
  line_map::location_maps maps_;
  FILE* stream_ = nullptr;
  // Allocated and updated by stream_, freed by TearDown; the pointer can change whenever the
  // stream is flushed.
  char* text_ = nullptr;
  size_t length_ = 0;
};

// Paints "ab" on the first row and a red "c" one column in on the second. In the markdown each row
// is indented by four spaces, so "c" follows five; trailing blanks and the colour are gone.
TEST_F(SarifOutput, ADiagramIsARelatedLocationWithItsMarkdown) {
  text_art::art_style_registry registry;
  text_art::art_canvas canvas;
  text_art::init_art_canvas(canvas, {3, 2}, registry);
  text_art::paint_styled_text(canvas, {0, 0}, text_art::parse_sgr_styled_text(registry, "ab"));
  text_art::paint_styled_text(canvas, {1, 1},
                              text_art::parse_sgr_styled_text(registry, "\033[31mc"));
  diagnostic::open_diagnostic_group(global_engine);
  // The warning creates the result that the diagram attaches to, so it must come before
  // show_diagram and in the same group.
  diagnostic::warning_at_loc(at(5), 0, "w");
  global_engine->sink->show_diagram({&canvas, "a picture"});
  diagnostic::close_diagnostic_group(global_engine);
  const std::string text = log();
  EXPECT_NE(text.find("\"relatedLocations\": [{\"message\": {\"text\": \"a picture\", "
                      "\"markdown\": \"    ab\\n     c\\n\"}}]}]"),
            std::string::npos)
      << text;
  // log() finished the engine, which must also have let go of its sink.
  EXPECT_TRUE(global_engine->sink == nullptr);
}

// No warning is reported first, so there is no result to hold the diagram. The death test runs the
// call in a child process, which leaves this process's engine running for TearDown to finish.
TEST_F(SarifOutput, ADiagramNeedsAResult) {
  text_art::art_style_registry registry;
  text_art::art_canvas canvas;
  text_art::init_art_canvas(canvas, {1, 1}, registry);
  // With the engine, the failed check is an internal error: the log is
  // written, then the notice.
  EXPECT_EXIT(global_engine->sink->show_diagram({&canvas, "x"}), testing::ExitedWithCode(4),
              "^Internal compiler error:\n");
}

// A client that describes the tool, the code and the files.
class described_plugin : public plugin_record {
 public:
  const char* short_name() const override { return "plug"; }
  // A null full name leaves "fullName" out of the extension object, as the expected text for
  // "plug" shows.
  const char* full_name() const override { return nullptr; }
  const char* version_text() const override { return "0.1"; }
};

class described_version : public version_record {
 public:
  const char* short_name() const override { return "tool"; }
  // Returns a new allocated text on each call, unlike the neighbouring names, which are literals.
  char* full_name() const override { return strdup("the tool 1.2"); }
  const char* version_text() const override { return "1.2"; }
  // With no address, the expected driver object goes straight from "version" to "rules".
  char* information_address() const override { return nullptr; }
  // Each component handed to the visitor becomes an entry of the tool's "extensions"; here there
  // is one.
  void visit_plugins(plugin_visitor& visitor) const override {
    visitor.add_plugin_component(plugin_);
  }

 private:
  described_plugin plugin_;
};

class described_function : public program_entity {
 public:
  const char* short_name() const override { return "f"; }
  const char* scoped_name() const override { return "n::f"; }
  // Null, so the logical location has just a name, a qualified name and a kind.
  const char* internal_name() const override { return nullptr; }
  // Kind 1 is written as "function", the entry at index 1 of the table checked in EntityKinds.
  int entity_kind() const override { return 1; }
};

class described_client : public tool_description_hooks {
 public:
  const version_record* tool_version_record() const override { return &version_; }
  const program_entity* current_program_entity() const override { return &function_; }
  const char* source_language_of(const char*) const override { return "c"; }
  // Adds to the "properties" object of the invocation, which the expected text has as its last
  // member, after the notifications.
  void add_invocation_properties(json::json_object* invocation) const override {
    properties_bag_of(invocation)->set_text_member("seen", "yes");
  }

 private:
  described_version version_;
  described_function function_;
};

TEST_F(SarifOutput, TheClientDescribesTheToolTheCodeAndTheFiles) {
  // Installed before the warning, so that the result, with its logical location, and the log as a
  // whole are both built with the client in place.
  diagnostic::set_client_hooks(global_engine, new described_client());
  diagnostic::warning_at_loc(at(5), 0, "w");
  const std::string text = log();
  // One fragment for each source of answers: the version record with its plugin, the invocation
  // properties, the source language and the current entity. They are searched for separately, so
  // the members between them may change.
  const char* const expected_members[] = {
      "\"tool\": {\"driver\": {\"name\": \"tool\", \"fullName\": \"the tool 1.2\", \"version\": "
      "\"1.2\", \"rules\": []}, \"extensions\": [{\"name\": \"plug\", \"version\": \"0.1\"}]}",
      "\"toolExecutionNotifications\": [], \"properties\": {\"seen\": \"yes\"}}",
      "\"sourceLanguage\": \"c\"}",
      "\"logicalLocations\": [{\"name\": \"f\", \"fullyQualifiedName\": \"n::f\", \"kind\": "
      "\"function\"}]",
  };
  for (const char* member_text : expected_members)
    EXPECT_NE(text.find(member_text), std::string::npos) << member_text << "\n" << text;
}

// Identifier 119 is reported twice, 20 once, and one warning has metadata without an identifier.
// Results keep their own references, while the taxonomy merges the repeats.
TEST_F(SarifOutput, TheCweTaxonomyListsEachIdentifierOnce) {
  diagnostic_metadata weak;
  weak.add_cwe(119);
  diagnostic_metadata other;
  other.add_cwe(20);
  diagnostic_metadata none;
  line_map::multi_range_location first(&maps_, at(1));
  line_map::multi_range_location second(&maps_, at(2));
  line_map::multi_range_location third(&maps_, at(3));
  line_map::multi_range_location fourth(&maps_, at(4));
  diagnostic::warning_meta(&first, &weak, 0, "a");
  diagnostic::warning_meta(&second, &weak, 0, "b");
  diagnostic::warning_meta(&third, &other, 0, "c");
  diagnostic::warning_meta(&fourth, &none, 0, "d");
  const std::string text = log();
  const std::string reference =
      "\"taxa\": [{\"id\": \"119\", \"toolComponent\": {\"name\": \"cwe\"}}]";
  // Warnings "a" and "b" each refer to 119, so the reference must occur twice; the second search
  // starts one character after the first match.
  const size_t once = text.find(reference);
  ASSERT_NE(once, std::string::npos) << text;
  EXPECT_NE(text.find(reference, once + 1), std::string::npos);
  // The list has 20 before 119, although 119 was reported first and would also sort first as text,
  // so the order is by number.
  EXPECT_EQ(member(text, "taxonomies"),
            "\"taxonomies\": [{\"name\": \"CWE\", \"version\": \"4.7\", \"organization\": "
            "\"MITRE\", \"shortDescription\": {\"text\": \"The MITRE Common Weakness "
            "Enumeration\"}, \"taxa\": [{\"id\": \"20\", \"helpUri\": \"https://" +
                std::string(diagnostic_path::cwe_catalogue_host) +
                "/data/definitions/20.html\"}, {\"id\": \"119\", \"helpUri\": \"https://" +
                diagnostic_path::cwe_catalogue_host + "/data/definitions/119.html\"}]}]");
  // Metadata without an identifier adds no taxa.
  EXPECT_NE(text.find("{\"ruleId\": \"warning\", \"level\": \"warning\", \"message\": {\"text\": "
                      "\"d\"}"),
            std::string::npos);
}

TEST_F(SarifOutput, JsonObjectsCarryTheMetadataAndThePath) {
  const std::string base = directory_ + "/out";
  // Replaces the sink that the fixture installed, so these warnings go to a JSON file. The name
  // given is a base, to which ".zql.json" is added.
  diagnostic_format_json::use_json_output_to_file(global_engine, false, base.c_str());
  // Stands in for a real path printer by returning the number of events. The path below has none,
  // so "path": 0 shows that the callback runs even for an empty path.
  global_engine->path_to_json_callback = [](diagnostic::diagnostic_engine*,
                                            const event_path* path) {
    return static_cast<json::json_value*>(new json::json_integer(path->event_count()));
  };
  diagnostic_metadata weak;
  weak.add_cwe(119);
  diagnostic_metadata none;
  // Holds on to the engine's printer but uses it just to format added events. Its destructor
  // leaves the printer alone, so the path may outlive the engine's run.
  diagnostic_path::recorded_event_path path(global_engine->printer);
  line_map::multi_range_location first(&maps_, at(1));
  first.path = &path;
  first.escape_on_output = true;
  line_map::multi_range_location second(&maps_, at(2));
  diagnostic::warning_meta(&first, &weak, 0, "a");
  diagnostic::warning_meta(&second, &none, 0, "b");
  // The document has to be complete before it is read back, so the engine is finished here;
  // TearDown then finds it already finished.
  diagnostic::diagnostic_engine_finish(global_engine);
  const std::string json = Test_Support::Read_File(base + ".zql.json");
  EXPECT_NE(json.find("\"metadata\": {\"cwe\": 119}, \"path\": 0, \"escape-source\": true}"),
            std::string::npos)
      << json;
  // Metadata that is present but empty still gives an object, whereas a missing path gives no
  // member at all.
  EXPECT_NE(json.find("\"metadata\": {}, \"escape-source\": false}"), std::string::npos) << json;
}

// A path whose events say what they mean and where in the code they lie.
class annotated_event : public diagnostic_event {
 public:
  annotated_event(location_t where, int depth, const char* text, uint32_t thread,
                  meaning_record meaning, const logical_location* entity)
      : where_(where),
        depth_(depth),
        text_(text),
        thread_(thread),
        meaning_(meaning),
        entity_(entity) {}
  location_t event_location() const override { return where_; }
  const void* event_function() const override { return nullptr; }
  int event_depth() const override { return depth_; }
  const char* event_text() const override { return text_; }
  const logical_location* event_logical_location() const override { return entity_; }
  meaning_record event_meaning() const override { return meaning_; }
  uint32_t event_thread() const override { return thread_; }
  void extend_sarif_object(json::json_object* object) const override {
    // Marks the depth 2 event alone. In the expected text "properties" comes before "location", so
    // the event is asked for its additions before the other members are set.
    if (depth_ == 2) properties_bag_of(object)->set_integer_member("deep", 1);
  }

 private:
  location_t where_;
  int depth_;
  // Borrowed, as is entity_ below; what they point to must outlive the event and its copies in the
  // path's vector.
  const char* text_;
  uint32_t thread_;
  meaning_record meaning_;
  const logical_location* entity_;
};

class named_thread : public diagnostic_thread {
 public:
  explicit named_thread(const char* name) : name_(name) {}
  const char* thread_name() const override { return name_; }

 private:
  const char* name_;
};

// Keeps events and threads by value and returns references into the vectors. Growing a vector can
// invalidate those references, so a path is filled before it is attached to a location.
class annotated_path : public event_path {
 public:
  int event_count() const override { return static_cast<int>(events.size()); }
  const diagnostic_event& event_at(int index) const override { return events[index]; }
  int thread_count() const override { return static_cast<int>(threads.size()); }
  const diagnostic_thread& thread_at(int index) const override { return threads[index]; }
  std::vector<annotated_event> events;
  std::vector<named_thread> threads;
};

// Thread 0 is "main" and thread 1 "worker", but the first event is on thread 1, so the worker's
// flow comes first. The execution order numbers events across the whole path: the worker has 1 and
// 3, main has 2.
TEST_F(SarifOutput, CodeFlowsFollowTheThreadsInTheOrderTheyFirstOccur) {
  annotated_path path;
  path.threads = {named_thread("main"), named_thread("worker")};
  path.events.emplace_back(at(1), 0, "start", 1, meaning_record{}, nullptr);
  // Location 0 leaves this event without a physical location, and its verb and noun become the
  // kinds "acquire" and "lock".
  path.events.emplace_back(0, 1, "nowhere", 0, meaning_record{verb_acquire, noun_lock, 0}, nullptr);
  // A property on its own gives the single kind "true"; the first event, with an empty meaning,
  // has no "kinds" member.
  path.events.emplace_back(at(3), 2, "again", 1, meaning_record{0, 0, property_true}, nullptr);
  line_map::multi_range_location location(&maps_, at(5));
  location.path = &path;
  diagnostic::warning_at(&location, 0, "w");
  diagnostic_path::recorded_event_path empty(global_engine->printer);
  line_map::multi_range_location quiet(&maps_, at(2));
  quiet.path = &empty;
  diagnostic::warning_at(&quiet, 0, "no events");
  const std::string text = log();
  const std::string region = "\"region\": {\"startLine\": 1, \"startColumn\": ";
  // Builds the opening of a one-character location and leaves its object open for the message. The
  // end column is exclusive: place(3) runs from column 3 to 4.
  auto place = [&](int column) {
    return "{\"physicalLocation\": {\"artifactLocation\": {\"uri\": \"" + file_ + "\"}, " + region +
           std::to_string(column) + ", \"endColumn\": " + std::to_string(column + 1) +
           "}, \"contextRegion\": {\"startLine\": 1, \"snippet\": {\"text\": \"int x;\\n\"}}}, ";
  };
  EXPECT_EQ(
      member(text, "codeFlows"),
      "\"codeFlows\": [{\"threadFlows\": [{\"id\": \"worker\", \"locations\": [{\"location\": " +
          place(1) +
          "\"message\": {\"text\": \"start\"}}, \"nestingLevel\": 0, \"executionOrder\": "
          "1}, {\"properties\": {\"deep\": 1}, \"location\": " +
          place(3) +
          "\"message\": {\"text\": \"again\"}}, \"kinds\": [\"true\"], \"nestingLevel\": 2, "
          "\"executionOrder\": 3}]}, {\"id\": \"main\", \"locations\": [{\"location\": "
          "{\"message\": {\"text\": \"nowhere\"}}, \"kinds\": [\"acquire\", \"lock\"], "
          "\"nestingLevel\": 1, \"executionOrder\": 2}]}]}]");
  // The path without events has no code flow.
  EXPECT_EQ(text.find("codeFlows", text.find("no events")), std::string::npos) << text;
}

// The range starts in f.c and ends in g.c, and no single region can describe that. The file of the
// caret is still given, without "region" or "contextRegion".
TEST_F(SarifOutput, ARangeOverTwoFilesHasNoRegion) {
  // Taken before g.c is added, because at() follows the last map; later it would land in g.c like
  // the finish.
  const location_t start = at(1);
  const std::string other = Test_Support::Write_File(directory_ + "/g.c", "int y;\n");
  line_map::add_ordinary_map(&maps_, line_map::LC_ENTER, 0, other.c_str(), 1);
  line_map::start_line(&maps_, 2, 80);
  const location_t finish = at(3);
  line_map::multi_range_location location(&maps_,
                                          input::build_range_location(start, start, finish));
  diagnostic::warning_at(&location, 0, "w");
  EXPECT_EQ(member(log(), "locations"),
            "\"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": \"" + file_ +
                "\"}}}]");
}

// Option 1 is used twice and option 2 once. Rules are listed once each in order of first use, and
// option 2 has no address, so its rule has no "helpUri".
TEST_F(SarifOutput, OptionNamesAndAddressesGiveRulesAndJsonMembers) {
  diagnostic::set_option_hooks(
      global_engine, nullptr, nullptr,
      [](diagnostic::diagnostic_engine*, int option, int, int) -> char* {
        // Returns a new text or null; option 0 stands for a warning that belongs to no option.
        return option == 0 ? nullptr : strdup(option == 1 ? "-Wone" : "-Wtwo");
      },
      [](diagnostic::diagnostic_engine*, int option, unsigned) -> char* {
        return option == 1 ? strdup("https://h/one") : nullptr;
      },
      0);
  diagnostic::warning_at_loc(at(1), 1, "a");
  diagnostic::warning_at_loc(at(2), 2, "b");
  diagnostic::warning_at_loc(at(3), 1, "c");
  EXPECT_EQ(member(log(), "rules"),
            "\"rules\": [{\"id\": \"-Wone\", \"helpUri\": \"https://h/one\"}, {\"id\": "
            "\"-Wtwo\"}]");
  const std::string base = directory_ + "/out";
  // log() has finished the engine, so the JSON half starts a fresh run with its own hooks and
  // sink.
  diagnostic::diagnostic_engine_initialize(global_engine, 4);
  diagnostic::set_option_hooks(
      global_engine, nullptr, nullptr,
      [](diagnostic::diagnostic_engine*, int, int, int) -> char* { return strdup("-Wone"); },
      [](diagnostic::diagnostic_engine*, int, unsigned) -> char* {
        return strdup("https://h/one");
      },
      0);
  diagnostic_format_json::use_json_output_to_file(global_engine, false, base.c_str());
  diagnostic::warning_at_loc(at(1), 1, "a");
  diagnostic::diagnostic_engine_finish(global_engine);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test; the rest of the document is left open.
  EXPECT_EQ(Test_Support::Read_File(base + ".zql.json")
                .rfind("[{\"kind\": \"warning\", \"message\": \"a\", \"option\": \"-Wone\", "
                       "\"option_url\": \"https://h/one\", \"children\": []",
                       0),
            0u);
}

// The answer depends on where the sink writes, not on its class: the same stream sink gives true
// for stderr and false for the memory stream.
TEST_F(SarifOutput, WhichSinksCarryStandardErrorAlone) {
  using diagnostic_format_json::json_file_sink;
  using diagnostic_format_json::json_stderr_sink;
  const struct {
    diagnostic::diagnostic_sink* sink;
    bool machine_readable;
  } cases[] = {
      {new sarif_stream_sink(global_engine, false, stderr), true},
      {new sarif_stream_sink(global_engine, false, stream_), false},
      {new sarif_file_sink(global_engine, false, (directory_ + "/x").c_str()), false},
      {new json_stderr_sink(global_engine, false), true},
      {new json_file_sink(global_engine, false, (directory_ + "/x").c_str()), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.sink->writes_machine_readable_stderr(), c.machine_readable);
    // Destroying a sink may write out its document, so whatever reaches standard error meanwhile
    // is captured and dropped.
    testing::internal::CaptureStderr();
    delete c.sink;
    testing::internal::GetCapturedStderr();
  }
}

TEST(SarifKinds, EntityKinds) {
  const char* const expected[] = {nullptr, "function",   "member",    "module",  "namespace",
                                  "type",  "returnType", "parameter", "variable"};
  // Kind 0 has no text. EXPECT_STREQ accepts two null pointers as equal, so it needs no separate
  // case.
  for (int kind = 0; kind <= 8; ++kind) {
    const char* text = maybe_get_sarif_kind(kind);
    EXPECT_STREQ(text, expected[kind]);
  }
  // 9 is the first value past the table, and the failed check names the function.
  EXPECT_DEATH(maybe_get_sarif_kind(9), "in maybe_get_sarif_kind");
}

// Makes the write fail in two ways, then lets it succeed, with the old text as the witness that a
// failed write leaves the file alone.
TEST(DocumentFile, FailuresAreReportedAndTheFileKeepsItsText) {
  const std::string directory = Test_Support::Make_Temp_Dir("vorn-document");
  const std::string path = Test_Support::Write_File(directory + "/d.json", "old\n");
  json::json_array document;
  document.append(new json::json_integer(1));
  File_Services::Fake_File_System fake;
  File_Services::Set_File_System(&fake);
  fake.Disk_Full.insert(path);
  testing::internal::CaptureStderr();
  diagnostic_format_json::write_document_file(path.c_str(), &document, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error: unable to write '" + path + "': No space left on device\n");
  // Cleared so that the second attempt can fail for one reason only. Making the directory
  // unwritable, not the file, is enough to stop the open.
  fake.Disk_Full.clear();
  fake.Unwritable_Directories.insert(directory);
  testing::internal::CaptureStderr();
  diagnostic_format_json::write_document_file(path.c_str(), &document, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error: unable to open '" + path + "' for writing: Permission denied\n");
  // Drops the pointer to the local fake before it goes out of scope, and lets the last write reach
  // the disk.
  File_Services::Set_File_System(nullptr);
  EXPECT_EQ(Test_Support::Read_File(path), "old\n");
  diagnostic_format_json::write_document_file(path.c_str(), &document, true);
  EXPECT_EQ(Test_Support::Read_File(path), "[1]\n");
  // There is no fixture here, so the test removes its own directory.
  Test_Support::Remove_Tree(directory);
}

}  // namespace
}  // namespace diagnostic_format_sarif
