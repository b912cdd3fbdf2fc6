// Shared set-up of the legacy elaboration-order tests: the units
// initialised, library files read from hand-written texts, both output
// destinations captured, and a run of the order that catches the binder's
// end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "bind/order/bindo_test_support.h"
#include "bind/order/legacy_graph.h"
#include "bind/order/legacy_order.h"
#include "bind/order/order_options.h"
#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/types.h"
#include "libinfo/ali.h"
#include "libinfo/binderr.h"
#include "libinfo/butil.h"
#include "tests/support/support.h"

namespace Legacy_Test {

// Standard output and standard error captured apart, as in the graph
// model's tests.
using Bindo_Test::Capture;
using Bindo_Test::Err;
using Bindo_Test::Out;

struct Run_Result {
  std::string Order;   // full unit names, blank-separated
  std::string Raised;  // the exception that ended the run, empty when none
};

class Legacy_Order_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    ALI::Initialize();
    Binderr::Initialize();
    Butil::Initialize();
    Bindo::Order_Opt = {};
    Bindo::Legacy::Initialize();
    Out().clear();
    Err().clear();
    Output::Set_Output_Hook(Capture);
    ALI::Fatal_Exit = Throw_Bad_File;
  }
  void TearDown() override {
    ALI::Fatal_Exit = nullptr;
    Output::Initialize();
  }

  struct Bad_File {};
  [[noreturn]] static void Throw_Bad_File() { throw Bad_File{}; }

  // Reads one library file made of the common head and UNITS (its U, W, Y
  // and D lines).
  static void Read(std::string_view file, std::string_view units) {
    std::string text =
        std::string(Test_Support::Library_Version_Line) + "P\nR " + std::string(110, 'n') + "\n";
    text += units;
    text += '\x1A';
    ALI::ALI_Index a = 0;
    try {
      a = ALI::Scan_ALI(Namet::Find_Name_For_Text(file), text, {.Skip_Keys = "X"});
    } catch (const Bad_File&) {
      ADD_FAILURE() << file << " is malformed: " << Err() << Out();
    }
    ASSERT_NE(a, 0) << file;
  }

  static std::string Names(const Bindo::Elaboration_Order& order) {
    std::string text;
    for (ALI::U_Id u : order) {
      if (!text.empty()) text += ' ';
      text += Namet::Name_Text(ALI::Unit[u].Full_Unit_Name);
    }
    return text;
  }

  static Run_Result Run() {
    Bindo::Elaboration_Order order;
    Run_Result result;
    try {
      Bindo::Legacy_Elaboration_Order(order);
    } catch (const Types::Ada_Exception& e) {
      result.Raised = e.Name;
    }
    result.Order = Names(order);
    return result;
  }

  // Sets the debug flags named by LETTERS ("co" for -dc -do).
  static void Debug_Flags(std::string_view letters) {
    for (char c : letters) Debug::Store_Debug_Flag(c, true);
  }

  // The files a test hands the binder or compiles.
  Test_Support::Temp_Dir Dir{"legacy-test"};
};

}  // namespace Legacy_Test
