#include "compiler/diagnostics/diagnostic-format-sarif.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler/cpp/line-map_test_support.h"
#include "compiler/diagnostics/diagnostic-format-json.h"
#include "compiler/diagnostics/input.h"
#include "compiler/diagnostics/text-art/canvas.h"
#include "compiler/diagnostics/text-art/styled-string.h"
#include "core/fake_file_system.h"
#include "tests/support/support.h"

namespace diagnostic_format_sarif {
namespace {

using diagnostic::global_engine;

// The global engine with a SARIF sink writing to a memory stream, over one
// source file "f.c" of a temporary directory.
class SarifOutput : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = Test_Support::Make_Temp_Dir("vorn-sarif");
    file_ = Test_Support::Write_File(directory_ + "/f.c", "int x;\n");
    line_map::init_location_maps(&maps_, line_map::builtin_location);
    maps_.default_range_bits = 5;
    line_map::add_ordinary_map(&maps_, line_map::LC_ENTER, 0, file_.c_str(), 1);
    line_map::start_line(&maps_, 2, 80);
    input::line_table = &maps_;
    diagnostic::diagnostic_engine_initialize(global_engine, 4);
    stream_ = open_memstream(&text_, &length_);
    use_sarif_output_on_stream(global_engine, false, stream_);
  }
  void TearDown() override {
    if (global_engine->printer != nullptr) diagnostic::diagnostic_engine_finish(global_engine);
    std::fclose(stream_);
    std::free(text_);
    input::line_table = nullptr;
    line_map::release_test_maps(&maps_);
    Test_Support::Remove_Tree(directory_);
  }
  location_t at(uint32_t column) {
    return line_map::location_for_line_and_column(&maps_, line_map::last_ordinary_map(&maps_), 1,
                                                  column);
  }
  // Finishes the engine and gives the log.
  std::string log() {
    diagnostic::diagnostic_engine_finish(global_engine);
    std::fflush(stream_);
    return std::string(text_, length_);
  }

  std::string directory_;
  std::string file_;
  line_map::location_maps maps_;
  FILE* stream_ = nullptr;
  char* text_ = nullptr;
  size_t length_ = 0;
};

TEST_F(SarifOutput, ADiagramIsARelatedLocationWithItsMarkdown) {
  text_art::art_style_registry registry;
  text_art::art_canvas canvas;
  text_art::init_art_canvas(canvas, {3, 2}, registry);
  text_art::paint_styled_text(canvas, {0, 0}, text_art::parse_sgr_styled_text(registry, "ab"));
  text_art::paint_styled_text(canvas, {1, 1},
                              text_art::parse_sgr_styled_text(registry, "\033[31mc"));
  diagnostic::open_diagnostic_group(global_engine);
  diagnostic::warning_at_loc(at(5), 0, "w");
  global_engine->sink->show_diagram({&canvas, "a picture"});
  diagnostic::close_diagnostic_group(global_engine);
  const std::string text = log();
  EXPECT_NE(text.find("\"relatedLocations\": [{\"message\": {\"text\": \"a picture\", "
                      "\"markdown\": \"    ab\\n     c\\n\"}}]}]"),
            std::string::npos)
      << text;
  EXPECT_TRUE(global_engine->sink == nullptr);
}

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
  const char* full_name() const override { return nullptr; }
  const char* version_text() const override { return "0.1"; }
};

class described_version : public version_record {
 public:
  const char* short_name() const override { return "tool"; }
  char* full_name() const override { return strdup("the tool 1.2"); }
  const char* version_text() const override { return "1.2"; }
  char* information_address() const override { return nullptr; }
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
  const char* internal_name() const override { return nullptr; }
  int entity_kind() const override { return 1; }
};

class described_client : public tool_description_hooks {
 public:
  const version_record* tool_version_record() const override { return &version_; }
  const program_entity* current_program_entity() const override { return &function_; }
  const char* source_language_of(const char*) const override { return "c"; }
  void add_invocation_properties(json::json_object* invocation) const override {
    properties_bag_of(invocation)->set_text_member("seen", "yes");
  }

 private:
  described_version version_;
  described_function function_;
};

TEST_F(SarifOutput, TheClientDescribesTheToolTheCodeAndTheFiles) {
  diagnostic::set_client_hooks(global_engine, new described_client());
  diagnostic::warning_at_loc(at(5), 0, "w");
  const std::string text = log();
  const char* const parts[] = {
      "\"tool\": {\"driver\": {\"name\": \"tool\", \"fullName\": \"the tool 1.2\", \"version\": "
      "\"1.2\", \"rules\": []}, \"extensions\": [{\"name\": \"plug\", \"version\": \"0.1\"}]}",
      "\"toolExecutionNotifications\": [], \"properties\": {\"seen\": \"yes\"}}",
      "\"sourceLanguage\": \"c\"}",
      "\"logicalLocations\": [{\"name\": \"f\", \"fullyQualifiedName\": \"n::f\", \"kind\": "
      "\"function\"}]",
  };
  for (const char* part : parts)
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST(SarifKinds, EntityKinds) {
  const char* const expected[] = {nullptr, "function",   "member",    "module",  "namespace",
                                  "type",  "returnType", "parameter", "variable"};
  for (int kind = 0; kind <= 8; ++kind) {
    const char* text = maybe_get_sarif_kind(kind);
    EXPECT_STREQ(text, expected[kind]);
  }
  EXPECT_DEATH(maybe_get_sarif_kind(9), "in maybe_get_sarif_kind");
}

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
  fake.Disk_Full.clear();
  fake.Unwritable_Directories.insert(directory);
  testing::internal::CaptureStderr();
  diagnostic_format_json::write_document_file(path.c_str(), &document, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error: unable to open '" + path + "' for writing: Permission denied\n");
  File_Services::Set_File_System(nullptr);
  EXPECT_EQ(Test_Support::Read_File(path), "old\n");
  diagnostic_format_json::write_document_file(path.c_str(), &document, true);
  EXPECT_EQ(Test_Support::Read_File(path), "[1]\n");
  Test_Support::Remove_Tree(directory);
}

}  // namespace
}  // namespace diagnostic_format_sarif
