/*
 * Feeds small system.ads texts to the target parameter parser and checks the values, restrictions,
 * option settings and messages that result. The results live in globals of Targparm and Opt, so
 * the fixture initializes Targparm before each test, and a test that parses more than once must do
 * so again itself. Parse turns a raised exception into its name, while Error_Text gathers what
 * went to standard error. The last three tests instead go through Read_Target_Parameters and a
 * directory on the source path.
 */
#include "core/targparm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/namet.h"
#include "core/opt.h"
#include "core/osint_search.h"
#include "core/output.h"
#include "core/types.h"
#include "tests/support/osint_fixture.h"

namespace {

using namespace Osint_Test;
using Targparm::Parameter;

class TargparmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Set_Command_Name("vornbind");
    Start_Units();
    // Makes the parser willing to read again; once the parameters count as read, a further parse
    // returns at once and the test would see old values.
    Targparm::Initialize();
    Start_Capture();
  }
  // Runs even when a fatal assertion has ended the test body early.
  void TearDown() override { Output::Initialize(); }

  // Parses Text; returns the exception name raised, or "" when none.
  std::string Parse(std::string_view text) {
    // Another exception type is not caught here and so fails the test; an empty result means that
    // the parser returned normally.
    try {
      Targparm::Parse_Target_Parameters(text);
    } catch (const Types::Ada_Exception& e) {
      return e.Name;
    }
    return "";
  }
  // Joins the captured pieces for destination 2 in the order they came, so a comparison with the
  // result also fixes the order of the messages.
  static std::string Error_Text() {
    std::string all;
    for (auto& p : Captured)
      if (p.Destination == 2) all += p.Text;
    return all;
  }
};

// Parsing stops at this line, and a text that ends without it is an error, so nearly every text
// here closes with it.
const std::string Tail = "end System;\n";

TEST_F(TargparmTest, ParametersPragmasAndNames) {
  // Parameter lines count with exactly three leading blanks. The carriage return after the
  // run-time name and the extra blanks before the last True must do no harm, and the line after
  // Tail must not be read.
  std::string text =
      "--  header\n"
      "package System is\n"
      "   pragma Pure (System);\n"
      "pragma Pure (System);\n"
      "pragma Style_Checks (Off);\n"
      "   type Address is private;\n"
      "pragma Detect_Blocking;\n"
      "pragma Discard_Names;\n"
      "pragma Normalize_Scalars;\n"
      "pragma Suppress_Exception_Locations;\n"
      "pragma Queuing_Policy (Priority_Queuing);\n"
      "pragma Partition_Elaboration_Policy (Sequential);\n"
      "   Run_Time_Name : constant String := \"Small Run_Time 2\";\r\n"
      "   Executable_Extension : constant String := \".exe\";\n"
      "   ZCX_By_Default : constant Boolean := True;\n"
      "   Machine_Rounds            : constant Boolean := False;\n"
      "   Signed_Zeros : constant Boolean := true;\n"
      "  Denorm : constant Boolean := True;\n"    // two blanks: ignored
      "    Denorm : constant Boolean := True;\n"  // four blanks: ignored
      "   Suppress_Standard_Library : constant Boolean :=    True;\n" +
      Tail + "   Command_Line_Args : constant Boolean := False;\n";
  ASSERT_EQ(Parse(text), "");
  EXPECT_EQ(Error_Text(), "");
  EXPECT_TRUE(Targparm::Parameters_Read);
  EXPECT_TRUE(Targparm::Private_Address_Type);
  // Most of these expectations differ from the defaults, which shows that the line was read:
  // Signed_Zeros is True by default, so False here comes from the lower-case spelling and not from
  // a skipped line.
  EXPECT_TRUE(Targparm::Value_Of(Targparm::ZCX_By_Default));
  EXPECT_FALSE(Targparm::Value_Of(Targparm::Machine_Rounds));
  EXPECT_FALSE(Targparm::Value_Of(Targparm::Signed_Zeros));  // only an upper-case T counts
  EXPECT_FALSE(Targparm::Value_Of(Targparm::Denorm));
  EXPECT_TRUE(Targparm::Value_Of(Targparm::Suppress_Standard_Library));
  EXPECT_TRUE(Targparm::Value_Of(Targparm::Command_Line_Args));  // after the end: default
  EXPECT_EQ(Namet::Name_Text(Targparm::Run_Time_Name), "Small Run_Time 2");
  EXPECT_EQ(Namet::Name_Text(Targparm::Executable_Extension), ".exe");
  // Normalize_Scalars alone turns on two options, itself and Init_Or_Norm_Scalars.
  EXPECT_TRUE(Opt::Detect_Blocking && Opt::Discard_Names && Opt::Normalize_Scalars &&
              Opt::Init_Or_Norm_Scalars && Opt::Suppress_Exception_Locations);
  EXPECT_EQ(Opt::Queuing_Policy, 'P');
  EXPECT_EQ(Opt::Queuing_Policy_Sloc, Types::System_Location);
  EXPECT_EQ(Opt::Partition_Elaboration_Policy, 'S');
  EXPECT_EQ(Opt::Locking_Policy, ' ');
}

TEST_F(TargparmTest, DefaultsWithoutLines) {
  ASSERT_EQ(Parse(Tail), "");
  // Indexed by the Parameter enumeration, so a parameter added or moved there needs the same
  // change here. Entry 4, true, is Command_Line_Args.
  const bool expected[Targparm::Parameter_Count] = {
      true, true,  false, false, true,  false, false, false, true, false, true,  false,
      true, false, true,  true,  false, false, false, true,  true, false, false, false};
  for (int32_t k = 0; k < Targparm::Parameter_Count; ++k)
    EXPECT_EQ(Targparm::Value_Of(static_cast<Parameter>(k)), expected[k]) << k;
  EXPECT_EQ(Targparm::Parameter_Name(Targparm::Duration_32_Bits), "Duration_32_Bits");
  EXPECT_EQ(Targparm::Run_Time_Name, Types::No_Name);
  EXPECT_FALSE(Targparm::Private_Address_Type);
}

TEST_F(TargparmTest, RestrictionsAndProfiles) {
  // Restriction names match in either case, and underscores in a number are skipped, so 1_000 is
  // read as 1000.
  std::string text =
      "pragma Restrictions (No_Elaboration_Code);\n"
      "pragma Restrictions (no_task_hierarchy_implicit);\n"
      "pragma Restrictions (Max_Tasks => 1_000);\n"
      "pragma Restrictions (No_Dependence => Ada.Text_IO);\n"
      "pragma Restrictions (No_Use_Of_Pragma => Foo);\n"
      "pragma Profile (Ravenscar);\n" +
      Tail;
  ASSERT_EQ(Parse(text), "");
  EXPECT_EQ(Error_Text(), "");
  const auto& r = Targparm::Target_Restrictions;
  EXPECT_TRUE(r.Set[83]);  // NO_ELABORATION_CODE
  EXPECT_TRUE(r.Set[62]);  // NO_TASK_HIERARCHY_IMPLICIT
  EXPECT_TRUE(r.Set[96]);
  EXPECT_EQ(r.Value[96], 1000);
  // None of these ids has a line of its own in the text: 0, 8 and 93 are set through Ravenscar, 93
  // with the value 1.
  EXPECT_TRUE(r.Set[0] && r.Set[8] && r.Set[93]);  // from the profile
  EXPECT_EQ(r.Value[93], 1);
  EXPECT_FALSE(r.Set[1]);
  // The No_Use_Of_Pragma line is accepted without a message but leaves its id, 92, unset.
  EXPECT_FALSE(r.Set[92]);
  EXPECT_EQ(Opt::Task_Dispatching_Policy, 'F');
  EXPECT_EQ(Opt::Locking_Policy, 'C');
}

TEST_F(TargparmTest, RestrictionNamesAndProfileTables) {
  // The ids looked at lie at the edges of the groups: 89 ends those without a value, 90 starts the
  // named ones and 93 the numeric ones. A name added or dropped before them shifts the table and
  // fails here.
  EXPECT_EQ(Targparm::Restriction_Names[0], "SIMPLE_BARRIERS");
  EXPECT_EQ(Targparm::Restriction_Names[83], "NO_ELABORATION_CODE");
  EXPECT_EQ(Targparm::Restriction_Names[89], "KORAL_05");
  EXPECT_EQ(Targparm::Restriction_Names[90], "NO_SPECIFICATION_OF_ASPECT");
  EXPECT_EQ(Targparm::Restriction_Names[93], "MAX_PROTECTED_ENTRIES");
  EXPECT_EQ(Targparm::Restriction_Names[99], "MAX_STORAGE_AT_BLOCKING");
  EXPECT_EQ(Targparm::Restriction_Names[100], "NOT_A_RESTRICTION_ID");
  int counts[5] = {};
  // Each bool adds 0 or 1, so a count is the number of restrictions that the profile sets.
  for (int p = 0; p < 5; ++p)
    for (bool set : Targparm::Profile_Restrictions(static_cast<Targparm::Profile_Name>(p)).Set)
      counts[p] += set;
  EXPECT_EQ(counts[Targparm::Restricted], 17);
  EXPECT_EQ(counts[Targparm::Ravenscar], 25);
  EXPECT_EQ(counts[Targparm::Jorvik], 22);
  EXPECT_EQ(counts[Targparm::Vorn_Extended_Ravenscar], 22);
  EXPECT_EQ(counts[Targparm::Vorn_Ravenscar_EDF], 25);
  ASSERT_EQ(Parse("pragma Profile (VORN_Ravenscar_EDF);\n" + Tail), "");
  EXPECT_EQ(Opt::Task_Dispatching_Policy, 'E');
  Targparm::Initialize();
  // The first profile left E in the dispatching policy. Restricted is expected to set none, so the
  // blank below can be seen only after the options are reset too.
  Opt::Initialize();
  ASSERT_EQ(Parse("pragma Profile (Restricted);\n" + Tail), "");
  EXPECT_EQ(Opt::Task_Dispatching_Policy, ' ');
  EXPECT_TRUE(Targparm::Target_Restrictions.Set[21]);  // NO_ENTRY_QUEUE
}

TEST_F(TargparmTest, EveryErrorReportedThenOneException) {
  std::string text =
      "pragma Restrictions (No_Tasking, No_IO);\n"
      "pragma Restrictions (Max_Tasks => 99999999999);\n"
      "pragma Restrictions (Max_Tasks => x)\n"
      "pragma Restrictions (Whatever\n"
      "pragma Inline_Always (Foo);\n"
      "pragma Unknown;\n"
      "   Run_Time_Name : constant String := \"bad-name\";\n"
      "   Executable_Extension : constant String := \".exe\n"
      "   Denorm : constant Boolean := True;\n"
      "   Denorm : constant Boolean := False;\n"
      "   Stack_Check_Probes : constant Boolean\n"
      "   := True;\n" +
      Tail;
  EXPECT_EQ(Parse(text), Types::Unrecoverable_Error);
  EXPECT_EQ(Error_Text(),
            "fatal error: system.ads is incorrectly formatted\n"
            "unrecognized or incorrect restrictions pragma: (No_Tasking, No_IO)\n"
            "fatal error: system.ads is incorrectly formatted\n"
            "unrecognized or incorrect restrictions pragma: (Max_Tasks => 99999999999)\n"
            "fatal error: system.ads is incorrectly formatted\n"
            "unrecognized or incorrect restrictions pragma: (Max_Tasks => x)\n"
            "fatal error: system.ads is incorrectly formatted\n"
            "unrecognized or incorrect restrictions pragma: (Whatever\n"
            "unrecognized line in system.ads:\n"
            "pragma Inline_Always (Foo\n"
            "unrecognized line in system.ads:\n"
            "pragma Unknown;\n"
            "incorrectly formatted Run_Time_Name in system.ads\n"
            "incorrectly formatted Executable_Extension in system.ads\n"
            "fatal error: system.ads is incorrectly formatted\n"
            "duplicate line for parameter: Denorm\n"
            "unrecognized line in system.ads:\n"
            "   Stack_Check_Probes : constant Boolean\n");
  EXPECT_FALSE(Targparm::Value_Of(Targparm::Denorm));  // the last line stands
  // The second half of the split line, := True, is ignored on its own, so the default stays and no
  // second message appears.
  EXPECT_FALSE(Targparm::Value_Of(Targparm::Stack_Check_Probes));
}

TEST_F(TargparmTest, MissingEndLine) {
  EXPECT_EQ(Parse("package System is\n   Denorm : constant Boolean := True;\n"),
            Types::Unrecoverable_Error);
  EXPECT_EQ(Error_Text(),
            "fatal error, system.ads not formatted correctly\nunexpected end of file\n");
  // Values read before the text ran out are kept although the exception is raised.
  EXPECT_TRUE(Targparm::Value_Of(Targparm::Denorm));
}

TEST_F(TargparmTest, TruncatedBinaryAndOverlongTexts) {
  std::string text =
      "pragma Restrictions (Max_Tasks => 1_0);\n"
      "pragma Locking_Policy (Ceiling_Locking);\n"
      "   Run_Time_Name : constant String := \"rt\";\n"
      "   Executable_Extension : constant String := \"\";\n"
      "   ZCX_By_Default : constant Boolean := True;\n" +
      Tail;
  // Tries every prefix, from the empty text to the whole. Two lengths succeed: the full text and
  // the one without its final newline, since end System; is then already complete.
  for (size_t n = 0; n <= text.size(); ++n) {
    Targparm::Initialize();
    std::string result = Parse(std::string_view(text).substr(0, n));
    EXPECT_EQ(result, n == text.size() || n == text.size() - 1 ? "" : Types::Unrecoverable_Error)
        << n;
  }
  // A fixed seed gives the same noise on every run, so a failure can be repeated. The 32-bit
  // product wraps by design, and the top byte is used because the low bits of such a generator
  // repeat quickly.
  uint32_t seed = 99;
  for (int round = 0; round < 300; ++round) {
    Targparm::Initialize();
    // A valid opening carries the noise past the first keyword match, into the handling of
    // restrictions in odd rounds and of parameters in even ones.
    std::string noise = round % 2 ? "pragma Restrictions (" : "   Denorm";
    for (int i = 0; i < 80; ++i) {
      seed = seed * 1'103'515'245u + 12'345u;
      noise.push_back(static_cast<char>(seed >> 24));
    }
    std::string result = Parse(noise);
    // Either outcome is fine for noise; what matters is that the parser returns or raises this one
    // exception.
    EXPECT_TRUE(result == "" || result == Types::Unrecoverable_Error);
  }
  Targparm::Initialize();
  // One very long line without an assignment and 2000 bad lines must still end in the single
  // exception at Tail.
  std::string long_line = "   Denorm" + std::string(500'000, ' ') + "\n";
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "   Machine_Rounds no assignment here\n";
  EXPECT_EQ(Parse(long_line + many + Tail), Types::Unrecoverable_Error);
}

TEST_F(TargparmTest, ReadsSystemAlongTheSourcePathOnce) {
  Test_Support::Temp_Dir temp("targparm");
  const std::string& dir = temp.Path();
  Write_File(dir + "/system.ads", "   Denorm : constant Boolean := True;\n" + Tail);
  Osint::Add_To_Source_Path(dir);
  Targparm::Read_Target_Parameters();
  EXPECT_TRUE(Targparm::Value_Of(Targparm::Denorm));
  // This text would raise an exception if it were parsed, so a quiet second call proves that the
  // file is not read again.
  Write_File(dir + "/system.ads", "garbage without end");
  Targparm::Read_Target_Parameters();  // read already: nothing happens
  EXPECT_TRUE(Targparm::Value_Of(Targparm::Denorm));
}

TEST_F(TargparmTest, MissingSystemIsFatal) {
  Test_Support::Temp_Dir temp("targparm");
  const std::string& dir = temp.Path();
  Osint::Add_To_Source_Path(dir);
  Opt::No_Standard_Source_Dirs = true;
  try {
    Targparm::Read_Target_Parameters();
    // Records a fatal failure and leaves the test, so the output check below is then skipped.
    FAIL() << "no exception";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Types::Unrecoverable_Error);
  }
  // These messages go to the current output, not to standard error, hence Captured_Text and not
  // Error_Text.
  EXPECT_EQ(Captured_Text(),
            "fatal error, run-time library not installed correctly\n"
            "cannot locate file system.ads\n");
}

TEST_F(TargparmTest, StandInRunTimeSystemParsesCleanly) {
  std::filesystem::path root = VORN_SOURCE_DIR;
  std::string dir = (root / "standin/rts/adainclude").string();
  // Stops here if the file is absent, so that the checks below do not fail for a less obvious
  // reason.
  ASSERT_TRUE(Exists(dir + "/system.ads"));
  Osint::Add_To_Source_Path(dir);
  Targparm::Read_Target_Parameters();
  EXPECT_EQ(Captured_Text(), "");
  EXPECT_TRUE(Targparm::Value_Of(Targparm::Command_Line_Args));
  EXPECT_TRUE(Targparm::Value_Of(Targparm::Exit_Status_Supported));
  EXPECT_TRUE(Targparm::Private_Address_Type);
  EXPECT_NE(Targparm::Run_Time_Name, Types::No_Name);
  std::string text = Read_File(dir + "/system.ads");
  for (int32_t k = 0; k < Targparm::Parameter_Count; ++k) {
    // The newline and three blanks tie the name to the start of a line, and the blank after it
    // keeps a longer name from matching. The value checks above cannot replace this, as both
    // parameters are True by default.
    std::string line =
        "\n   " + std::string(Targparm::Parameter_Name(static_cast<Parameter>(k))) + " ";
    EXPECT_NE(text.find(line), std::string::npos) << "not given explicitly: " << line;
  }
}

}  // namespace
