// The legacy order on library files written by the stand-in compiler.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bind/order/legacy_test_support.h"
#include "core/process_services.h"

namespace {

using Legacy_Test::Err;

class Legacy_Standin : public Legacy_Test::Legacy_Order_Test {
 protected:
  void SetUp() override {
    Legacy_Order_Test::SetUp();
    const char* stage = std::getenv("VORN_STAGE_DIR");
    if (stage == nullptr) GTEST_SKIP() << "VORN_STAGE_DIR not set";
    Compiler = std::string(stage) + "/bin/mipsel-linux-qob-zql-14";
    Dir = testing::TempDir() + "legacy_standin_" + std::to_string(::getpid());
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    if (!Dir.empty()) std::filesystem::remove_all(Dir);
    Legacy_Order_Test::TearDown();
  }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Dir + "/" + name) << text;
  }
  void Compile(const std::string& source) {
    Process_Services::Spawn_Options options;
    options.Working_Directory = Dir;
    ASSERT_EQ(Process_Services::Spawn_And_Wait(Compiler, {"-c", source}, options), 0) << source;
  }
  void Read_Library_File(const std::string& name) {
    std::ifstream in(Dir + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty()) << name;
    std::string whole = text.str() + '\x1A';
    EXPECT_NE(ALI::Scan_ALI(Namet::Find_Name_For_Text(name), whole, {.Skip_Keys = "X"}), 0) << name;
  }

  std::string Compiler;
  std::string Dir;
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
  read_all();
  Bind_Opt::Pessimistic_Elaboration_Order = true;
  EXPECT_EQ(Run().Order, "q%s p%s p%b q%b main%b");
  EXPECT_EQ(Binderr::Binder_Error_Count(), 0);
  EXPECT_EQ(Binderr::Binder_Warning_Count(), 2);
}

}  // namespace
