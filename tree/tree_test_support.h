// A fresh tree for each test: the core units the tree reads, the tree units
// in their start-up order, and the current output captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/types.h"
#include "tree/atree.h"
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
