#include <gtest/gtest.h>

#include <string>

#include "core/casing.h"
#include "core/csets.h"
#include "core/debug.h"
#include "core/fmap.h"
#include "core/osint_search.h"
#include "core/sfn_scan.h"
#include "libinfo/fname_sf.h"
#include "libinfo/fname_uf.h"
#include "tests/support/osint_fixture.h"

namespace {

using Osint_Test::N;
using Osint_Test::T;
using Osint_Test::Write_File;
namespace UF = Fname::UF;

class FnameTest : public Osint_Test::Unit_Fixture {
 protected:
  void SetUp() override {
    Osint_Test::Unit_Fixture::SetUp();
    Csets::Initialize();
    Csets::Build_Character_Tables();
    Sfn_Scan::Initialize();
    UF::Initialize();
    Osint::Add_To_Source_Path(dir);
  }
  void TearDown() override {
    UF::Initialize();
    Osint_Test::Unit_Fixture::TearDown();
  }

  // The file name of a unit name, through the mapping-aware entry.
  std::string File_Of(const char* unit, bool subunit = false, bool may_fail = false) {
    return T(UF::Unit_File_Name_With_Mapping(N(unit), subunit, may_fail));
  }
};

TEST_F(FnameTest, DefaultScheme) {
  struct Case {
    const char* unit;
    const char* file;
  } cases[] = {
      {"p.q%s", "p-q.ads"},
      {"p.q%b", "p-q.adb"},
      {"main%b", "main.adb"},
      // A one-letter parent would look like a predefined file: '-' is '~'.
      {"a.b%s", "a~b.ads"},
      {"a.b%b", "a~b.adb"},
      // Predefined units go through the cruncher's own rules.
      {"ada.text_io%s", "a-textio.ads"},
      {"ada.strings.unbounded%b", "a-strunb.adb"},
      {"system.pack_100%s", "s-pack100.ads"},
      {"unchecked_conversion%s", "unchconv.ads"},
      // Operator symbols are named by their stored form.
      {"Oand%s", "_and_.ads"},
      // An upper-half character stays as its source form.
      {"pUe9%s", "p\xe9.ads"},
  };
  for (const Case& c : cases) EXPECT_EQ(File_Of(c.unit), c.file) << c.unit;
  EXPECT_EQ(T(UF::Unit_Spec_File_Name(N("p.q"))), "p-q.ads");
  EXPECT_EQ(T(UF::Unit_Body_File_Name(N("p.q"))), "p-q.adb");
  // With only the defaults no file is looked for, and may-fail gives nothing.
  EXPECT_EQ(File_Of("p.r%s", false, true), "<none>");
  // A subunit without subunit patterns is named by the body pattern.
  EXPECT_EQ(File_Of("p.q.r%b", true), "p-q-r.adb");
}

TEST_F(FnameTest, DebugFlagFourSkipsThePredefinedRules) {
  Debug::Store_Debug_Flag('4', true);
  EXPECT_EQ(File_Of("ada.text_io%s"), "ada-text_io.ads");
  EXPECT_EQ(File_Of("a.b%s"), "a-b.ads");
}

TEST_F(FnameTest, FileNameLengthLimitCrunchesTheBase) {
  Opt::File_Name_Length_Limit = 8;
  EXPECT_EQ(File_Of("my_very_long_package_name%s"), "mvlopana.ads");
}

TEST_F(FnameTest, UnitNamesThatAreNoneRaise) {
  for (Types::Name_Id bad : {Types::No_Name, Types::Error_Name}) {
    try {
      UF::Unit_File_Name_With_Mapping(bad, false, false);
      ADD_FAILURE() << "no exception";
    } catch (const Types::Ada_Exception& e) {
      EXPECT_STREQ(e.Name, Types::Unrecoverable_Error);
    }
  }
}

TEST_F(FnameTest, PatternsDotsAndCasing) {
  UF::Add_Naming_Pattern("*.1.ada", 's', "__", Letter_Case::All_Lower_Case);
  UF::Add_Naming_Pattern("*.2.ada", 'b', ".", Letter_Case::All_Upper_Case);
  UF::Add_Naming_Pattern("sub_*.ada", 'u', "-", Letter_Case::Mixed_Case);
  // None of the files exist: the second pass takes the first pattern of the
  // kind, which is the user's.
  EXPECT_EQ(File_Of("a.b%s"), "a__b.1.ada");
  EXPECT_EQ(File_Of("a.b%b"), "A.B.2.ada");
  EXPECT_EQ(File_Of("p.q_r%b", true), "sub_P-Q_R.ada");
  // Language-defined units keep lower case under any pattern.
  EXPECT_EQ(File_Of("ada.text_io%b"), "ada.text_io.2.ada");
  EXPECT_EQ(File_Of("text_io%b"), "text_io.2.ada");
  EXPECT_EQ(File_Of("p%b", false, true), "<none>");
}

TEST_F(FnameTest, PatternsKeepEveryCharacterOfTheirTexts) {
  // A NUL inside a pattern or a dot replacement (a string of "vorn.adc" may
  // hold one) neither cuts the text short nor loses the star after it.
  using namespace std::string_literals;
  UF::Add_Naming_Pattern("x\0*.ads"s, 's', "\0."s, Letter_Case::All_Lower_Case);
  EXPECT_EQ(File_Of("p.q%s"), "x\0p\0.q.ads"s);
}

TEST_F(FnameTest, OnlyThePartBeforeTheLastDotIsCrunched) {
  UF::Add_Naming_Pattern("*.1.ada", 's', "__", Letter_Case::All_Lower_Case);
  Opt::File_Name_Length_Limit = 8;
  // "abcdefghij.1" is shortened to 8 characters; ".ada" is put back.
  EXPECT_EQ(File_Of("abcdefghij%s"), "abcdefgh.ada");
  EXPECT_EQ(File_Of("abc%s"), "abc.1.ada");
}

TEST_F(FnameTest, ExistingFilesWinInTheFirstPass) {
  UF::Add_Naming_Pattern("*.first", 's', "-", Letter_Case::All_Lower_Case);
  UF::Add_Naming_Pattern("*.second", 's', "-", Letter_Case::All_Lower_Case);
  Write_File(dir + "/p-q.second", "");
  EXPECT_EQ(File_Of("p.q%s"), "p-q.second");
  // Found files are added to the mappings.
  EXPECT_EQ(T(Fmap::Mapped_File_Of_Unit(N("p.q%s"))), "p-q.second");
  EXPECT_EQ(T(Fmap::Mapped_Path_Of_File(N("p-q.second"))), dir + "/p-q.second");

  // The default pattern also takes part in the first pass.
  Write_File(dir + "/x.ads", "");
  EXPECT_EQ(File_Of("x%s"), "x.ads");
  EXPECT_EQ(File_Of("x%s", false, true), "x.ads");
  // Nothing exists: the first user pattern, or nothing when may fail.
  EXPECT_EQ(File_Of("y%s"), "y.first");
  EXPECT_EQ(File_Of("y%s", false, true), "<none>");
}

TEST_F(FnameTest, SubunitsFallBackToBodyPatternsInEachPass) {
  UF::Add_Naming_Pattern("*.sep", 'u', "-", Letter_Case::All_Lower_Case);
  UF::Add_Naming_Pattern("*.body", 'b', "-", Letter_Case::All_Lower_Case);
  Write_File(dir + "/p-s.body", "");
  EXPECT_EQ(File_Of("p.s%b", true), "p-s.body");
  EXPECT_EQ(File_Of("p.t%b", true), "p-t.sep");
}

TEST_F(FnameTest, ExplicitNamesWinOverPatternsAndMappingsOverExplicitNames) {
  UF::Add_Naming_Pattern("*.x", 's', "-", Letter_Case::All_Lower_Case);
  UF::Add_Explicit_File_Name(N("p%s"), N("Pspec.ada"), 0);
  UF::Add_Explicit_File_Name(N("m%b"), N("multi.ada"), 2);
  UF::Add_Explicit_File_Name(N("m%b"), N("multi2.ada"), 3);  // the later one counts
  EXPECT_EQ(File_Of("p%s"), "Pspec.ada");
  EXPECT_EQ(File_Of("m%b"), "multi2.ada");
  EXPECT_EQ(UF::Explicit_Unit_Index(N("m%b")), 3);
  EXPECT_EQ(UF::Explicit_Unit_Index(N("p%s")), 0);
  EXPECT_EQ(UF::Explicit_Unit_Index(N("q%s")), 0);

  Fmap::Add_Mapping(N("p%s"), N("mapped.ads"), N("/m/mapped.ads"));
  EXPECT_EQ(File_Of("p%s"), "mapped.ads");
  EXPECT_EQ(T(UF::Unit_To_File_Name(N("p%s"), false, false)), "Pspec.ada");
}

TEST_F(FnameTest, ManyExplicitNamesShareTheHashChains) {
  for (int i = 0; i < 500; ++i) {
    std::string unit = "u" + std::to_string(i) + "%s";
    UF::Add_Explicit_File_Name(N(unit), N("f" + std::to_string(i) + ".ada"), i % 7);
  }
  for (int i = 0; i < 500; i += 37) {
    std::string unit = "u" + std::to_string(i) + "%s";
    EXPECT_EQ(File_Of(unit.c_str()), "f" + std::to_string(i) + ".ada");
    EXPECT_EQ(UF::Explicit_Unit_Index(N(unit)), i % 7);
  }
}

TEST_F(FnameTest, PartOfFileName) {
  UF::Add_Explicit_File_Name(N("p%b"), N("p.ads"), 0);  // a body in a ".ads" file
  UF::Add_Explicit_File_Name(N("q%s"), N("q.txt"), 0);
  struct Case {
    const char* file;
    UF::File_Part_Kind part;
  } cases[] = {
      {"x.ads", UF::Spec_File},   {"x.adb", UF::Body_File}, {"x.ada", UF::Unknown_File},
      {".ads", UF::Unknown_File}, {"p.ads", UF::Body_File}, {"q.txt", UF::Spec_File},
  };
  for (const Case& c : cases) EXPECT_EQ(UF::Part_Of_File_Name(N(c.file)), c.part) << c.file;

  Opt::Main_Unit_Index = 2;
  EXPECT_EQ(UF::Part_Of_File_Name(N("x.ads")), UF::Unknown_File);
  Opt::Main_Unit_Index = 0;
  Opt::Front_End_Mode = Opt::Check_Syntax;
  EXPECT_EQ(UF::Part_Of_File_Name(N("x.adb")), UF::Unknown_File);
}

TEST_F(FnameTest, InitNamingSchemesForgetsEverythingOfTheUser) {
  UF::Add_Naming_Pattern("*.x", 's', "-", Letter_Case::All_Lower_Case);
  UF::Add_Explicit_File_Name(N("p%s"), N("special.ada"), 4);
  UF::Init_Naming_Schemes();
  EXPECT_EQ(File_Of("p%s"), "p.ads");
  EXPECT_EQ(UF::Explicit_Unit_Index(N("p%s")), 0);
  EXPECT_EQ(File_Of("r%s"), "r.ads");
}

TEST_F(FnameTest, LockedTablesTakeNoMoreNames) {
  UF::Add_Explicit_File_Name(N("p%s"), N("special.ada"), 0);
  UF::Lock_Naming_Tables();
  EXPECT_EQ(File_Of("p%s"), "special.ada");
  try {
    UF::Add_Explicit_File_Name(N("q%s"), N("other.ada"), 0);
    ADD_FAILURE() << "no exception";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Types::Assert_Failure);
  }
}

TEST_F(FnameTest, NamingPragmasOfTheConfigurationFile) {
  Fname::SF::Read_Naming_Pragmas();  // no file: nothing
  EXPECT_EQ(File_Of("p.q%s"), "p-q.ads");

  Write_File(dir + "/vorn.adc",
             "pragma Source_File_Name (My_Pkg.Child, Spec_File_Name => \"MyChild.spec\");\n"
             "pragma Source_File_Name (Unit_Name => Multi, Body_File_Name => \"all.ada\",\n"
             "                         Index => 3);\n"
             "pragma Source_File_Name (Spec_File_Name => \"*.1.ada\", Casing => Uppercase,\n"
             "                         Dot_Replacement => \"__\");\n"
             "pragma Source_File_Name (Body_File_Name => \"*.2.ada\", Casing => MixedCase);\n"
             "pragma Source_File_Name (Subunit_File_Name => \"*.sub\");\n");
  Fname::SF::Read_Naming_Pragmas();
  EXPECT_EQ(File_Of("my_pkg.child%s"), "MyChild.spec");
  EXPECT_EQ(File_Of("multi%b"), "all.ada");
  EXPECT_EQ(UF::Explicit_Unit_Index(N("multi%b")), 3);
  EXPECT_EQ(File_Of("p.q%s"), "P__Q.1.ada");
  EXPECT_EQ(File_Of("p.q%b"), "P.Q.2.ada");
  EXPECT_EQ(File_Of("p.q%b", true), "p.q.sub");  // lower case when no casing is given
}

TEST_F(FnameTest, SyntaxErrorsPassOnAndKeepWhatWasRecorded) {
  Write_File(dir + "/vorn.adc",
             "pragma Source_File_Name (P, Spec_File_Name => \"pp.ads\");\n"
             "pragma Source_File_Name (Q, Spec_File_Name => \"qq.ads\"\n");
  try {
    Fname::SF::Read_Naming_Pragmas();
    ADD_FAILURE() << "no exception";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Sfn_Scan::Syntax_Error_In_Vorn_Adc);
    EXPECT_NE(e.Message.find("vorn.adc:3:"), std::string::npos) << e.Message;
  }
  EXPECT_EQ(File_Of("p%s"), "pp.ads");
  EXPECT_EQ(File_Of("q%s"), "q.ads");
}

}  // namespace
