// The legacy order on library files written by the stand-in compiler.

#include <gtest/gtest.h>

#include <string>

#include "bind/order/legacy_test_support.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

using Legacy_Test::Err;

class Legacy_Standin : public Legacy_Test::Legacy_Order_Test {
 protected:
  void Write(const std::string& name, const std::string& text) {
    Test_Support::Write_File(Dir / name, text);
  }
  // Compiles SOURCE in the test's directory with the staged stand-in.
  void Compile(const std::string& source) {
    // The test's directory is the working directory, so the library files land where
    // Read_Library_File looks for them.
    E2e::Run_Result r = E2e::Run(E2e::Stage_Program("mipsel-linux-qob-zql-14"),
                                 {.Args = {"-c", source}, .Work_Dir = Dir.Path()});
    ASSERT_EQ(r.Status, 0) << source << ": " << r.Stderr;
  }
  // A failed assertion leaves only this function, so the caller goes on to the next file. The end
  // mark is added to the compiler's text just as Read adds it to a hand-written one.
  void Read_Library_File(const std::string& name) {
    std::string text = Test_Support::Read_File(Dir / name);
    ASSERT_NE(text, "<missing>") << name;
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_NE(ALI::Scan_ALI(Namet::Find_Name_For_Text(name), text + '\x1A', {.Skip_Keys = "X"}), 0)
        << name;
  }
};

TEST_F(Legacy_Standin, ElaborateBodyAndElaborateAll) {
  Write("q.ads", "package Q is\n   procedure Run;\nend Q;\n");
  Write("q.adb",
        "package body Q is\n   procedure Run is\n   begin\n      null;\n   end Run;\nend Q;\n");
  Write("p.ads", "package P is\n   pragma Elaborate_Body;\n   procedure Go;\nend P;\n");
  Write("p.adb",
        "with Q;\npackage body P is\n   procedure Go is\n   begin\n      Q.Run;\n   end Go;\nend "
        "P;\n");
  Write("main.adb",
        "with P;\nwith Q;\npragma Elaborate_All (Q);\nprocedure Main is\nbegin\n   P.Go;\nend "
        "Main;\n");
  for (const char* source : {"q.adb", "p.adb", "main.adb"}) Compile(source);

  auto read_all = [this] {
    for (const char* lib : {"main.ali", "p.ali", "q.ali"}) Read_Library_File(lib);
  };
  read_all();
  EXPECT_EQ(Run().Order, "q%s q%b p%s p%b main%b");

  // Pessimistic: the Elaborate_All closure keeps q's body before the main,
  // which a plain with would not.
  Legacy_Order_Test::SetUp();
  // SetUp emptied the tables but not the directory, so the compiled library files are read again
  // rather than made again.
  read_all();
  Bindo::Order_Opt.Pessimistic_Elaboration_Order = true;
  // q's body waits longer than before yet stays ahead of the main; p's body does not move, because
  // Elaborate_Body ties it to its spec.
  EXPECT_EQ(Run().Order, "q%s p%s p%b q%b main%b");
  EXPECT_EQ(Binderr::Binder_Error_Count(), 0);
  EXPECT_EQ(Binderr::Binder_Warning_Count(), 2);
}

}  // namespace
