// A fresh tree for each test: the core units the tree reads, the tree units
// in their start-up order, and the current output captured.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/types.h"
#include "core/widechar.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "tests/support/support.h"
#include "tree/atree.h"
#include "tree/nlists.h"
#include "tree/tree_units.h"

namespace Tree_Testing {

inline std::string Written;
inline void Capture(std::string_view piece) { Written.append(piece); }

class Tree_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Opt::Initialize();
    Opt::Table_Size_Factor = 1;
    Debug::Initialize();
    Output::Initialize();
    Namet::Initialize();
    Tree_Units::Initialize();
    Written.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override {
    Output::Flush_Buffer();
    Output::Initialize();
    Debug::Initialize();
    Opt::Initialize();
  }
  static std::string Output_Text() {
    Output::Flush_Buffer();
    return Written;
  }
};

// A fresh tree over sources loaded in the test: the source units too, and a
// temporary directory for the source files.
class Source_Tree_Test : public Tree_Test {
 protected:
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    Wide_Chars::Initialize();
    Scans::Initialize();
    Sinput::Initialize();
    Stringt::Initialize();
    Tree_Test::SetUp();
    Atree::Atree_Initialize();
    Nlists::Nlists_Initialize();
    Temp = std::make_unique<Test_Support::Temp_Dir>("tree-test");
    ASSERT_FALSE(Temp->Path().empty());
  }
  void TearDown() override {
    Tree_Test::TearDown();
    Sinput::Clear_Source_Files();
    Temp.reset();
  }
  // Writes TEXT as the file NAME and loads it.
  Types::Source_Index Load_Source(const std::string& name, std::string_view text) {
    Types::Source_Index s = Sinput::C::Load_File(Test_Support::Write_File(*Temp / name, text));
    EXPECT_NE(s, Sinput::No_Source);
    return s;
  }
  std::unique_ptr<Test_Support::Temp_Dir> Temp;
};

// The message of the internal failure that running `body` raises.
template <typename Body>
std::string Failure_Of(Body body) {
  try {
    body();
  } catch (const Types::Ada_Exception& e) {
    return std::string(e.Name) + ": " + e.Message;
  }
  return "no failure";
}

}  // namespace Tree_Testing
