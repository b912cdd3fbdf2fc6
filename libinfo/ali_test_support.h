// Shared set-up of the library-file reader's tests: the units initialised,
// output captured, the fatal end turned into an exception.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "libinfo/ali.h"
#include "tests/support/support.h"

namespace Ali_Test {

// Carries no data: a test recognises the fatal end by this type alone.
struct Fatal_End {};

// The string is a static of an inline function, so every source file that includes this header
// shares one copy, which outlives each test.
inline std::string& Captured() {
  static std::string text;
  return text;
}

inline void Capture(std::string_view piece) { Captured() += piece; }
[[noreturn]] inline void Throw_Fatal_End() { throw Fatal_End{}; }

class Reader_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    ALI::Initialize();
    // Without this, text captured by an earlier test in the same process would still be here.
    Captured().clear();
    Output::Set_Output_Hook(Capture);
    ALI::Fatal_Exit = Throw_Fatal_End;
  }
  void TearDown() override {
    // The pointer is global, so left set it would go on throwing after this test.
    ALI::Fatal_Exit = nullptr;
    Output::Initialize();
  }

  // Appends the end mark 0x1A, so "ab" becomes three characters; callers of Scan pass text without
  // it.
  static std::string With_EOF(std::string_view text) {
    std::string t(text);
    t += '\x1A';
    return t;
  }

  ALI::ALI_Index Scan(std::string_view text, bool quiet = false, bool tolerate = false,
                      std::string_view skip = "X", std::string_view file = "x.ali",
                      bool directly_named = false) {
    // The marked text is a temporary that lives only until Scan_ALI returns.
    return ALI::Scan_ALI(Namet::Find_Name_For_Text(file), With_EOF(text),
                         {.Quiet_Format_Errors = quiet,
                          .Skip_Keys = skip,
                          .Tolerate_Errors = tolerate,
                          .Directly_Named = directly_named,
                          .General_Path_Only = General_Path_Only});
  }
  // Set by tests that read by the reader's general path alone.
  bool General_Path_Only = false;

  static std::string Text_Of(Types::Name_Id id) {
    return id == Types::No_Name ? "<none>" : Namet::Name_Text(id);
  }
};

}  // namespace Ali_Test
