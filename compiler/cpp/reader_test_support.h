// Tests' reader over a line-map set of its own: make_reader() gives a fresh
// one of a language, with the diagnostics callback when one is named, and
// release() destroys the reader, then its maps; it runs after every test.
// Counting_File_System counts the files opened through the disk seam.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/line-map_test_support.h"
// The reader and every unit state its record refers to, which tests read.
#include "compiler/cpp/buffers-state.h"
#include "compiler/cpp/builtins.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directive-core.h"
#include "compiler/cpp/expr.h"
#include "compiler/cpp/files.h"
#include "compiler/cpp/identifiers.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/macro.h"
#include "compiler/cpp/pragmas.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/symtab.h"
#include "compiler/cpp/token.h"
#include "compiler/cpp/traditional.h"
#include "core/fake_file_system.h"

namespace reader_test {

// The text of a message the reader hands its diagnostics callback.
inline std::string formatted_message(const char* message, va_list* arguments) {
  va_list copy;
  va_copy(copy, *arguments);
  const int length = std::vsnprintf(nullptr, 0, message, copy);
  va_end(copy);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  va_copy(copy, *arguments);
  std::vsnprintf(text.data(), text.size(), message, copy);
  va_end(copy);
  text.resize(static_cast<size_t>(length));
  return text;
}

using diagnostic_callback = decltype(reader::reader_callbacks::on_diagnostic);

class ReaderFixture : public ::testing::Test {
 protected:
  void TearDown() override { release(); }
  void release() {
    if (r == nullptr) return;
    reader::destroy_reader(r);
    line_map::release_test_maps(&maps);
    maps = {};
    r = nullptr;
  }
  preproc_reader* make_reader(int32_t language, diagnostic_callback report = nullptr) {
    release();
    line_map::init_location_maps(&maps, 1);
    r = reader::create_reader(language, nullptr, &maps, nullptr);
    if (report != nullptr) reader::get_reader_callbacks(r)->on_diagnostic = report;
    return r;
  }

  line_map::location_maps maps{};
  preproc_reader* r = nullptr;
};

// Counts the opens of each path, on top of the fake's staged failures.
class Counting_File_System : public File_Services::Fake_File_System {
 public:
  std::map<std::string, int> opens;
  int Open_For_Reading(const std::string& path, File_Services::Read_Kind kind) override {
    ++opens[path];
    return Fake_File_System::Open_For_Reading(path, kind);
  }
};

}  // namespace reader_test
