// Shared set-up of the elaboration-order tests: the units initialised, the
// library tables filled from small hand-written library files, standard
// output and standard error captured apart, and a temporary directory for
// the files a test hands the binder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bind/order/bindo.h"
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

namespace Bindo_Test {

inline std::string& Out() {
  static std::string text;
  return text;
}
inline std::string& Err() {
  static std::string text;
  return text;
}
inline void Capture(std::string_view piece) {
  (Output::Current_Destination() == 2 ? Err() : Out()) += piece;
}

// One unit record of a library file: its U line and W lines.
struct Unit_Line {
  std::string Name;  // with "%s" or "%b"
  std::string File;
  std::string Attrs;               // the U line's attributes ("EB", "DE PR", ...)
  std::vector<std::string> Withs;  // the text after "W " of each with line
};

// A library file of the units (a body first, then its spec) with TAIL (G
// lines, for instance) after its D line.
inline std::string Library_File(const std::vector<Unit_Line>& units, const std::string& tail = "",
                                const std::string& p_line = "P") {
  std::string t = std::string(Test_Support::Library_Version_Line) + p_line + "\nR " +
                  std::string(110, 'n') + "\n";
  for (const Unit_Line& u : units) {
    t += "U " + u.Name + " " + u.File + " 00000000";
    if (!u.Attrs.empty()) t += " " + u.Attrs;
    t += "\n";
    for (const std::string& w : u.Withs) t += "W " + w + "\n";
  }
  t += "D " + units.front().File + " 20240101120000 0123abcd\n";
  t += tail;
  t += '\x1A';
  return t;
}

class Order_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    ALI::Initialize();
    Binderr::Initialize();
    Binderr::Reset_Binder_Counts();
    Bindo::Order_Opt = {};
    Butil::Initialize();
    Out().clear();
    Err().clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override {
    Butil::Forced_Order_File_Name = nullptr;
    Output::Initialize();
  }

  // Writes TEXT as the file NAME of the test's directory; its path.
  std::string Write(const std::string& name, const std::string& text) {
    return Test_Support::Write_File(Dir / name, text);
  }

  // Reads one library file into the tables.
  void Read(const std::string& ali_name, const std::vector<Unit_Line>& units,
            const std::string& tail = "", const std::string& p_line = "P") {
    ALI::ALI_Index a = ALI::Scan_ALI(Namet::Find_Name_For_Text(ali_name),
                                     Library_File(units, tail, p_line), {.Skip_Keys = "X"});
    ASSERT_NE(a, 0) << ali_name;
  }

  // Computes the order; false when it ended with the unrecoverable error.
  bool Bind(Bindo::Elaboration_Order& order) {
    try {
      Bindo::Select_Elaboration_Order(order, Types::No_Name);
    } catch (const Types::Ada_Exception& e) {
      Output::Flush_Buffer();
      if (!e.Is(Types::Unrecoverable_Error)) throw;
      return false;
    }
    Output::Flush_Buffer();
    return true;
  }

  static std::string Names(const Bindo::Elaboration_Order& order) {
    std::string text;
    for (ALI::U_Id u : order) {
      if (!text.empty()) text += ' ';
      text += Namet::Name_Text(ALI::Unit[u].Full_Unit_Name);
    }
    return text;
  }

  // The order's unit names, and the same computed again with the traced
  // search of every set member, which must choose alike.
  std::string Order_Names() {
    Bindo::Elaboration_Order order;
    EXPECT_TRUE(Bind(order)) << Err();
    std::string first = Names(order);
    std::string out = Out(), err = Err();
    Debug::Store_Underscore_Debug_Flag('T', true);
    Bindo::Elaboration_Order traced;
    EXPECT_TRUE(Bind(traced));
    Debug::Store_Underscore_Debug_Flag('T', false);
    EXPECT_EQ(Names(traced), first) << "traced search chose otherwise";
    Out() = out;
    Err() = err;
    return first;
  }

  Test_Support::Temp_Dir Dir{"bindo-test"};
};

}  // namespace Bindo_Test
