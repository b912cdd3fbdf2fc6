// The reader's memory of with lines and signatures from file to file: what
// it gives must be what reading the text again gives, and it must not
// outlive the names or invocation tables its entries point into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/namet.h"
#include "core/osint_search.h"
#include "libinfo/ali.h"
#include "libinfo/ali_test_support.h"

namespace {

using namespace ALI;

class ALI_Memory : public Ali_Test::Reader_Test {
 protected:
  std::string File(const std::string& units, const std::string& graph,
                   const std::string& deps = "D pkg.adb 20240101120000 0123abcd\n") {
    return std::string(Test_Support::Library_Version_Line) + "P\nR " + std::string(110, 'n') +
           "\n" + units + deps + graph;
  }

  std::string Signature(IS_Id id) {
    const Invocation_Signature_Entry& s = Invocation_Signatures[id];
    return "[" + Text_Of(s.Name) + " " + Text_Of(s.Scope) + " " + std::to_string(s.Line) + " " +
           std::to_string(s.Column) + " " + Text_Of(s.Locations) + "]";
  }

  // The with and graph tables as texts, ids included.
  std::vector<std::string> Tables() {
    std::vector<std::string> rows;
    for (int32_t i = 1; i <= Withs.Last_Index(); ++i) {
      const With_Entry& w = Withs[i];
      rows.push_back("W " + Text_Of(w.Withed_Unit) + " " + Text_Of(w.Sfile) + " " +
                     Text_Of(w.Lib_Info_File) + " " + std::to_string(w.Elaborate) +
                     std::to_string(w.Elaborate_All) + std::to_string(w.Elab_All_Desirable) +
                     std::to_string(w.Elab_Desirable) + std::to_string(w.Z_Key_Flag) +
                     std::to_string(w.Is_Limited) + " " + std::to_string(w.Withed_Unit));
    }
    for (int32_t i = 1; i <= Sdep.Last_Index(); ++i) {
      const Sdep_Entry& d = Sdep[i];
      rows.push_back("D " + Text_Of(d.Sfile) + " " + std::string(d.Time_Stamp.View()) + " " +
                     std::to_string(d.Source_Checksum) + " " + std::to_string(d.Dummy_Stamp) + " " +
                     Text_Of(d.Unit_Ref) + " " + Text_Of(d.Subunit_Ref) + " " +
                     std::to_string(d.Reference_Line) + " " + Text_Of(d.Reference_File) + " " +
                     std::to_string(d.Sfile) + " " + std::to_string(d.Reference_File));
    }
    for (IS_Id id = 1; id <= Invocation_Signatures.Last_Index(); ++id) {
      rows.push_back(std::to_string(id) + " " + Signature(id));
    }
    for (int32_t i = 1; i <= Invocation_Relation.Last_Index(); ++i) {
      const Invocation_Relation_Entry& r = Invocation_Relation[i];
      rows.push_back("r " + Text_Of(r.Extra) + " " + std::to_string(r.Invoker) + " " +
                     std::to_string(r.Target));
    }
    return rows;
  }
};

const std::string Units_A =
    "U a%b a.adb 00000000 PK\n"
    "W b%s b.ads b.ali EA\n"
    "W c%s\n"
    "Y d%s d.ads d.ali\n"
    "U a%s a.ads 00000000 PK\n"
    "W d%s d.ads d.ali\n"
    "Z b%s b.ads b.ali EA\n";
const std::string Units_B =
    "U e%s e.ads 00000000 PK\n"
    "W d%s d.ads d.ali\n"
    "Y d%s d.ads d.ali\n"
    "W b%s b.ads b.ali EA ED\n"
    "W b%s b.ads b.ali EA\n";
const std::string Deps =
    "D pkg.adb 20240101120000 0123abcd\n"
    "D b.ads 940101120000 0000abcd b%s\n"
    "D sub.adb 00000000000000 ffffffff pkg.sub\n"
    "D gen.adb 20240101120000 0123abcd 12:gen.ads\n"
    "D pkg.adb 20240101120000 0123abcd\n";
const std::string Graph_A =
    "G r c none [p pkg 1 2 none] [q r 3 4 loc]\n"
    "G r c none [\"]\" pkg 5 6 none] [p pkg 1 2 none]\n"
    "G c Z s b [p pkg 1 2 none]\n";
const std::string Graph_B =
    "G r c none [z zz 5 6 none] [\"]\" pkg 5 6 none]\n"
    "G r c none [q r 3 4 loc] [p pkg 1 2 none]\n";

TEST_F(ALI_Memory, GivesWhatReadingAgainGives) {
  const std::vector<std::string> files = {
      File(Units_A, Graph_A, Deps), File(Units_B, Graph_B, Deps), File(Units_A, Graph_B, Deps)};
  // Tolerant reading does not use the memory; strict reading before and
  // after it must still agree.
  for (bool tolerate_second : {false, true}) {
    Namet::Initialize();
    ALI::Initialize();
    for (size_t k = 0; k < files.size(); ++k) {
      ASSERT_NE(
          Scan(files[k], false, k == 1 && tolerate_second, "X", "f" + std::to_string(k) + ".ali"),
          0);
    }
    std::vector<std::string> remembered = Tables();

    Namet::Initialize();
    ALI::Initialize();
    for (size_t k = 0; k < files.size(); ++k) {
      ALI::Forget_Read_Texts();
      ASSERT_NE(
          Scan(files[k], false, k == 1 && tolerate_second, "X", "f" + std::to_string(k) + ".ali"),
          0);
    }
    EXPECT_EQ(remembered, Tables());
  }
  // The limited and the Z with of the same text are their own entries.
  std::vector<std::string> rows = Tables();
  EXPECT_EQ(rows[2].substr(0, 25), "W d%s d.ads d.ali 000001 ");
  EXPECT_EQ(rows[3].substr(0, 25), "W d%s d.ads d.ali 000000 ");
  EXPECT_EQ(rows[4].substr(0, 25), "W b%s b.ads b.ali 010010 ");
}

TEST_F(ALI_Memory, IsForgottenWhenTheNamesOrTheGraphTablesGo) {
  ASSERT_EQ(Scan(File(Units_A, Graph_A)), 1);
  // New names: the ids the memory holds would name other texts.
  Namet::Reset_Name_Table();
  Namet::Find_Name_For_Text("some other name");
  ALI::Reset_ALI_Tables();
  ASSERT_EQ(Scan(File(Units_A, Graph_B)), 1);
  EXPECT_EQ(Text_Of(Withs[1].Withed_Unit), "b%s");
  EXPECT_EQ(Text_Of(Withs[1].Lib_Info_File), "b.ali");
  // The same names, the graph tables emptied: the first signature of the
  // file is now 1, which was another one's id.
  ALI::Reset_ALI_Tables();
  ASSERT_EQ(Scan(File(Units_B, Graph_A)), 1);
  EXPECT_EQ(Signature(Invocation_Relation[1].Invoker), "[p pkg 1 2 <none>]");
  EXPECT_EQ(Signature(Invocation_Relation[1].Target), "[q r 3 4 loc]");
  EXPECT_EQ(Signature(Invocation_Relation[2].Invoker), "[\"]\" pkg 5 6 <none>]");
  EXPECT_EQ(Signature(Invocation_Relation[2].Target), "[p pkg 1 2 <none>]");
}

TEST_F(ALI_Memory, KeepsOnlyWhatWasReadWhole) {
  // A with line with a bad attribute fails each time it is read.
  const std::string bad = File("U a%s a.ads 00000000 PK\nW b%s b.ads b.ali XX\n", "");
  for (int k = 0; k < 2; ++k) EXPECT_EQ(Scan(bad, true), 0) << k;
  const std::string bad_graph = File("U a%s a.ads 00000000 PK\n", "G c Z s b [p pkg 1 x none]\n");
  for (int k = 0; k < 2; ++k) EXPECT_EQ(Scan(bad_graph, true), 0) << k;
  EXPECT_EQ(Ali_Test::Captured(), "");
}

TEST_F(ALI_Memory, FollowsTheFileNameCase) {
  const std::string file = File("U a%s a.ads 00000000 PK\nW b%s B.ads B.ali\n", "");
  ASSERT_NE(Scan(file), 0);
  EXPECT_EQ(Text_Of(Withs[1].Sfile), "B.ads");
  bool saved = Osint::Case_Sensitive_File_Names;
  Osint::Case_Sensitive_File_Names = false;
  ASSERT_NE(Scan(file, false, false, "X", "y.ali"), 0);
  Osint::Case_Sensitive_File_Names = saved;
  EXPECT_EQ(Text_Of(Withs[2].Sfile), "b.ads");
  EXPECT_EQ(Text_Of(Withs[2].Lib_Info_File), "b.ali");
}

}  // namespace
