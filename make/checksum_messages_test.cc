// End-to-end tests of the messages that at signs post while "-m" computes
// checksums: the staged vornmake with the stand-in compiler driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

const std::string Greet_Spec = "package Greet is\n   procedure Say_Hello;\nend Greet;\n";
const std::string Greet_Body =
    "package body Greet is\n   procedure Say_Hello is\n   begin\n      null;\n"
    "   end Say_Hello;\nend Greet;\n";

// A main whose declarative part holds LINES pragmas with an at sign each
// (the stand-in passes pragma arguments over; the checksum scan sees them).
std::string Hello_With_At_Signs(int lines) {
  std::string text = "with Greet;\nprocedure Hello is\n";
  for (int i = 0; i < lines; ++i) text += "   pragma Annotate (X, @);\n";
  return text + "begin\n   Greet.Say_Hello;\nend Hello;\n";
}

E2e::Run_Result Make_In(const E2e::Temp_Dir& dir, std::vector<std::string> args) {
  return E2e::Run_Tool(
      "vornmake",
      {.Args = std::move(args), .Env = {"ZQL_STANDIN_OBJECTS=empty"}, .Work_Dir = dir.Path()});
}

E2e::Run_Result Zql_In(const E2e::Temp_Dir& dir, std::vector<std::string> args) {
  return E2e::Run_Tool(
      "mipsel-linux-qob-zql-14",
      {.Args = std::move(args), .Env = {"ZQL_STANDIN_OBJECTS=empty"}, .Work_Dir = dir.Path()});
}

using Test_Support::Move_Stamp;

// Hello (with at signs) and Greet compiled; Hello's stamp moved on.
void Build_Project(const E2e::Temp_Dir& dir, int lines,
                   const std::string& greet_body = Greet_Body) {
  E2e::Write_File(dir / "hello.adb", Hello_With_At_Signs(lines));
  E2e::Write_File(dir / "greet.ads", Greet_Spec);
  E2e::Write_File(dir / "greet.adb", greet_body);
  E2e::Run_Result r = Make_In(dir, {"-c", "-q", "hello"});
  ASSERT_EQ(r.Status, 0) << r.Stderr;
  Move_Stamp(dir / "hello.adb", 30);
}

// The messages are stored and counted, never written; and they leave the
// operating mode alone, so a later library file without its object is
// still recompiled.
TEST(VornmakeChecksumMessages, NothingWrittenAndObjectsStillChecked) {
  E2e::Temp_Dir dir;
  Build_Project(dir, 3);
  ASSERT_EQ(Zql_In(dir, {"-c", "-vornc", "greet.adb"}).Status, 0);
  E2e::Run_Result r = Make_In(dir, {"-m", "-c", "-v", "hello"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Stderr.find("   hello.adb: up to date, different timestamps but same checksum\n"
                          "  \"greet.ali\" being checked ...\n"
                          "  -> \"greet.ali\" has no corresponding object\n"
                          "mipsel-linux-qob-zql-14 -c greet.adb\n"),
            std::string::npos)
      << r.Stderr;
  EXPECT_EQ(r.Stderr.find("Ada 2022"), std::string::npos) << r.Stderr;
  EXPECT_EQ(r.Stdout.find("Ada 2022"), std::string::npos) << r.Stdout;
}

// "-dO" writes each message at once, with its source line and flag, where
// the build tool's messages go; each source gets its heading.
TEST(VornmakeChecksumMessages, ImmediateOutput) {
  E2e::Temp_Dir dir;
  Build_Project(dir, 1,
                "package body Greet is\n   pragma Annotate (Y, @);\n" + Greet_Body.substr(22));
  Move_Stamp(dir / "greet.adb", 30);
  E2e::Run_Result r = Make_In(dir, {"-m", "-c", "-dO", "hello"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr,
            "==============Error messages for configuration pragmas file: hello.adb\n"
            "     3.    pragma Annotate (X, @);\n"
            "                               |\n"
            "        >>> target name is an Ada 2022 feature\n"
            "     3.    pragma Annotate (X, @);\n"
            "                               |\n"
            "        >>> unit must be compiled with -vorn2022 switch\n"
            "==============Error messages for configuration pragmas file: greet.adb\n"
            "     2.    pragma Annotate (Y, @);\n"
            "                               |\n"
            "        >>> target name is an Ada 2022 feature\n"
            "     2.    pragma Annotate (Y, @);\n"
            "                               |\n"
            "        >>> unit must be compiled with -vorn2022 switch\n"
            "vornmake: objects up to date.\n");
}

// "-dd" traces the growth of the table of messages posted outside
// instances: 60 at signs post 120 messages, past its first 100 entries.
TEST(VornmakeChecksumMessages, TableGrowthTrace) {
  E2e::Temp_Dir dir;
  Build_Project(dir, 60);
  E2e::Run_Result r = Make_In(dir, {"-m", "-c", "-dd", "hello"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr,
            "--> Allocating new Non_Instance_Msgs table, size = 200\n"
            "vornmake: objects up to date.\n");
  // With 50 at signs the first allocation holds them all.
  Move_Stamp(dir / "hello.adb", 30);
  E2e::Write_File(dir / "hello.adb", Hello_With_At_Signs(50));
  r = Make_In(dir, {"-m", "-c", "-dd", "-q", "hello"});
  EXPECT_EQ(r.Stderr.find("Non_Instance_Msgs"), std::string::npos) << r.Stderr;
}

}  // namespace
