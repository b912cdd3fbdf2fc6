#include "libinfo/ali_util.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/csets.h"
#include "core/debug.h"
#include "core/fmap.h"
#include "core/osint.h"
#include "core/snames.h"
#include "core/widechar.h"
#include "libinfo/ali_test_support.h"
#include "libinfo/binderr.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "source/uintp.h"
#include "source/urealp.h"
#include "tests/support/osint_fixture.h"
#include "tests/support/support.h"
#include "tree/tree_messages.h"

namespace {

using namespace ALI;
using namespace ALI::Util;
using Ali_Test::Captured;

class Source_Records : public Ali_Test::Reader_Test {
 protected:
  void SetUp() override {
    Reader_Test::SetUp();
    Fmap::Initialize();
    Osint::Initialize();
    Csets::Initialize();
    Wide_Chars::Initialize();
    Snames::Initialize();
    Sinput::Initialize();
    Stringt::Initialize();
    Stringt::Reset_String_Tables();
    Uintp::Initialize();
    Uintp::Reset_Uint_Tables();
    Urealp::Initialize();
    Scans::Initialize();
    Tree_Messages::Initialize();
    ALI::Util::Initialize();
    Binderr::Initialize();
    Initialize_Source_Records();
    Osint::Add_To_Source_Path(Dir);
    Osint::Add_Library_Dir(Dir);
  }
  void TearDown() override {
    Sinput::Clear_Source_Files();  // the sources loaded for checksums
    Reader_Test::TearDown();
  }

  void Make_File(const std::string& name, const std::string& text) {
    Test_Support::Write_File(Dir + "/" + name, text);
  }

  static std::string Library_Text(const std::string& unit, const std::string& deps,
                                  const std::string& withs = "", const std::string& p = "P") {
    return std::string(Test_Support::Library_Version_Line) + p + "\nR " + std::string(110, 'n') +
           "\nU " + unit + " " + unit.substr(0, unit.size() - 2) + ".adb\n" + withs + deps;
  }

  Test_Support::Temp_Dir Temp{"ali-util"};
  const std::string Dir = Temp.Path();
};

TEST_F(Source_Records, StampsWithinTwoSecondsAgreeAndChecksumsAreCompared) {
  Opt::Locate_Sources = false;
  ALI_Index a = Scan(Library_Text("p%b", "D s.adb 20240101120000 00000001\n"));
  ALI_Index b =
      Scan(Library_Text("q%b", "D s.adb 20240101120001 00000002\n"), false, false, "X", "q.ali");
  Register_Sources_Of_Library(a);
  Register_Sources_Of_Library(b);
  ASSERT_EQ(Source.Last_Index(), 1);
  EXPECT_TRUE(Source[1].Stamps_Agree);
  EXPECT_FALSE(Source[1].Checksums_Agree);
  EXPECT_EQ(Source[1].Source_Checksum, 2u);
  EXPECT_FALSE(Source[1].Found_On_Disk);
  EXPECT_EQ(Namet::Name_Int_Info(Namet::Find_Name_For_Text("s.adb")), 1);
  ALI_Index c =
      Scan(Library_Text("r%b", "D s.adb 20240101130000 00000002\n"), false, false, "X", "r.ali");
  Register_Sources_Of_Library(c);
  EXPECT_FALSE(Source[1].Stamps_Agree);
  EXPECT_EQ(Source[1].Time_Stamp.View(), "20240101130000");  // the later one
  EXPECT_EQ(Source[1].Stamp_Origin, Namet::Find_Name_For_Text("r.ali"));
  Reset_Source_Records();
  EXPECT_EQ(Source.Last_Index(), 0);
  EXPECT_EQ(Namet::Name_Int_Info(Namet::Find_Name_For_Text("s.adb")), 0);
  EXPECT_FALSE(Source_Checksums_Equal(No_Checksum, No_Checksum));
  EXPECT_TRUE(Source_Checksums_Equal(5, 5));
}

TEST_F(Source_Records, StaleMissingAndChecksumModeSources) {
  Make_File("s.adb", "procedure S is begin null; end S;\n");
  Osint_Test::Set_Mtime(Dir + "/s.adb", Osint_Test::Utc(2024, 3, 7, 9, 5, 1));
  const std::string on_disk = "20240307090501";
  // The CRC of "procedure", 5, "s", 5, "is", 5, "begin", 5, "null", 5, ";",
  // "end", 5, "s", 5, ";" (each word in lower case and ended by the byte 5).
  EXPECT_EQ(Compute_File_Checksum(Namet::Find_Name_For_Text("s.adb")), 0x94d8'a2fau);
  const std::string hex = "94d8a2fa";

  // Up to date, then a different stamp, then a missing source.
  std::string current = "D s.adb " + on_disk + " " + hex + "\n";
  std::string old = std::string("D s.adb 20000101000000 ") + hex + "\n";
  ALI_Index a = Scan(Library_Text("p%b", current));
  Register_Sources_Of_Library(a);
  EXPECT_EQ(Find_Stale_Source(a), No_Name);

  Reset_Source_Records();
  ALI_Index b = Scan(Library_Text("q%b", old), false, false, "X", "q.ali");
  Register_Sources_Of_Library(b);
  Debug::Store_Debug_Flag('t', true);
  EXPECT_EQ(Text_Of(Find_Stale_Source(b)), "s.adb");
  EXPECT_EQ(Captured(),
            "Source: \"s.adb\"\n   time stamp expected: 20000101000000\n"
            "      time stamp found: " +
                on_disk + "\n");
  Debug::Store_Debug_Flag('t', false);

  // Under "-m" the same tokens make the source up to date.
  Captured().clear();
  Opt::Minimal_Rebuild = true;
  Opt::Verbose_Reasons = true;
  EXPECT_EQ(Find_Stale_Source(b), No_Name);
  EXPECT_EQ(Captured(), "   s.adb: up to date, different timestamps but same checksum\n");
  EXPECT_EQ(Sdep[ALIs[b].First_Sdep_Index].Time_Stamp.View(), on_disk);

  // A recorded checksum of all ones never matches.
  Reset_Source_Records();
  ALI_Index c =
      Scan(Library_Text("r%b", "D s.adb 20000101000000 ffffffff\n"), false, false, "X", "r.ali");
  Register_Sources_Of_Library(c);
  EXPECT_EQ(Text_Of(Find_Stale_Source(c)), "s.adb");

  // A source that is not on disk: missing, unless read only.
  Reset_Source_Records();
  ALI_Index d =
      Scan(Library_Text("t%b", "D gone.adb 20000101000000 00000000\n"), false, false, "X", "t.ali");
  Register_Sources_Of_Library(d);
  EXPECT_EQ(Text_Of(Find_Stale_Source(d, false)), "gone.adb");
  EXPECT_EQ(Find_Stale_Source(d, true), No_Name);
  EXPECT_EQ(Compute_File_Checksum(Namet::Find_Name_For_Text("gone.adb")), No_Checksum);
}

TEST_F(Source_Records, WithedLibrariesAreReadRecursively) {
  Make_File("b.ali", Library_Text("b%s", "", "W c%s c.ads c.ali\nW d%s d.ads d.ali\n"));
  Make_File("d.ali", Library_Text("d%s", "", "", "P CE"));
  Make_File("e.ali", Library_Text("e%s", "", "", "P SL"));
  ALI_Index a = Scan(Library_Text("a%b", "", "W b%s b.ads b.ali\nW e%s e.ads e.ali\n"), false,
                     false, "X", "a.ali");
  Load_Imported_Libraries(a);
  // c.ali is missing: b's remaining withs are not read, a's are.
  EXPECT_EQ(Captured(), "error: \"c.ali\" not found, \"c.ads\" must be compiled\n");
  EXPECT_EQ(Namet::Name_Int_Info(Namet::Find_Name_For_Text("d.ali")), 0);
  EXPECT_NE(Namet::Name_Int_Info(Namet::Find_Name_For_Text("b.ali")), 0);
  EXPECT_TRUE(Interface_Library_Seen);
  EXPECT_TRUE(Is_Interface_Library_Unit(Namet::Find_Name_For_Text("e.ali")));
  EXPECT_TRUE(Withs[Unit[ALIs[a].First_Unit_Index].Last_With_Index].With_Mark);
}

// The single walk gives what registration then the stale search give, and
// leaves the same records: duplicated lines, a source found only on disk,
// missing sources, with and without the source search, read only or not.
TEST_F(Source_Records, RegisteringWhileFindingTheStaleSourceAgreesWithTheTwoSteps) {
  Make_File("s.adb", "procedure S is begin null; end S;\n");
  Osint_Test::Set_Mtime(Dir + "/s.adb", Osint_Test::Utc(2024, 3, 7, 9, 5, 1));
  const std::string now = " 20240307090501 00000001\n", old = " 20000101000000 00000002\n";
  struct Case {
    std::string Deps;
    std::string Stale_Read_Only;  // locating sources
  };
  const Case cases[] = {
      {"D s.adb" + now, "<none>"},
      {"D s.adb" + now + "D s.adb" + now, "<none>"},
      {"D s.adb" + old, "s.adb"},
      {"D s.adb" + now + "D s.adb" + old, "s.adb"},
      {"D s.adb" + old + "D s.adb" + now, "s.adb"},
      {"D gone.adb" + old + "D s.adb" + now, "<none>"},
      {"D s.adb" + now + "D gone.adb" + old + "D s.adb" + old, "s.adb"},
  };
  int n = 0;
  for (const Case& c : cases) {
    ALI_Index a =
        Scan(Library_Text("p%b", c.Deps), false, false, "X", "c" + std::to_string(++n) + ".ali");
    for (bool locate : {true, false}) {
      for (bool read_only : {true, false}) {
        SCOPED_TRACE(c.Deps + (locate ? " locating" : "") + (read_only ? " read only" : ""));
        Opt::Locate_Sources = locate;
        Reset_Source_Records();
        Register_Sources_Of_Library(a);
        const std::string two_steps = Text_Of(Find_Stale_Source(a, read_only));
        std::vector<Source_Entry> records(Source.Data(), Source.Data() + Source.Count());
        Reset_Source_Records();
        EXPECT_EQ(Text_Of(Register_Sources_And_Find_Stale(a, read_only)), two_steps);
        ASSERT_EQ(Source.Count(), static_cast<int32_t>(records.size()));
        for (int32_t s = 1; s <= Source.Last_Index(); ++s) {
          const Source_Entry &now_e = Source[s], &then = records[static_cast<size_t>(s - 1)];
          EXPECT_EQ(now_e.Sfile, then.Sfile);
          EXPECT_EQ(now_e.Time_Stamp, then.Time_Stamp);
          EXPECT_EQ(now_e.Found_On_Disk, then.Found_On_Disk);
          EXPECT_EQ(now_e.Stamp_Origin, then.Stamp_Origin);
          EXPECT_EQ(now_e.Stamps_Agree, then.Stamps_Agree);
          EXPECT_EQ(now_e.Checksums_Agree, then.Checksums_Agree);
          EXPECT_EQ(now_e.Source_Checksum, then.Source_Checksum);
        }
        if (locate && read_only) {
          EXPECT_EQ(two_steps, c.Stale_Read_Only);
        }
      }
    }
  }
}

// Registering every file at once takes a line that shares its stored entry
// with a line registered before, its record unchanged since, as that line
// was found; a record changed on the way (a checksum or a stamp that
// differs) has such lines looked at again.  The records come out as on the
// plain path, which looks at every line.
TEST_F(Source_Records, RegisteringEveryFileAgreesWithThePlainPath) {
  Make_File("s.adb", "procedure S is begin null; end S;\n");
  Osint_Test::Set_Mtime(Dir + "/s.adb", Osint_Test::Utc(2024, 3, 7, 9, 5, 1));
  const std::string s1 = "D s.adb 20240307090501 00000001\n",
                    s2 = "D s.adb 20240307090501 00000002\n",
                    t1 = "D t.adb 20240101000000 00000005\n",
                    t2 = "D t.adb 20240202000000 00000005\n";
  const std::string files[] = {s1 + t1, t2, t1 + s1, s1, s2, s1};
  int n = 0;
  for (const std::string& deps : files) {
    const std::string k = std::to_string(++n);
    Scan(Library_Text("p" + k + "%b", deps), false, false, "X", "f" + k + ".ali");
  }
  ASSERT_LT(Sdep.Last_Stored(), Sdep.Last_Index());  // lines share entries
  for (bool locate : {false, true}) {
    SCOPED_TRACE(locate ? "locating" : "not locating");
    Opt::Locate_Sources = locate;
    std::string seen[2];
    for (bool plain : {false, true}) {
      Debug::Store_Debug_Flag('P', plain);
      Reset_Source_Records();
      Register_Sources_Of_All_Libraries();
      for (int32_t s = 1; s <= Source.Last_Index(); ++s) {
        const Source_Entry& e = Source[s];
        seen[plain] += Text_Of(e.Sfile) + " " + std::string(e.Time_Stamp.View()) + " " +
                       Text_Of(e.Stamp_Origin) + " " + std::to_string(e.Source_Checksum) +
                       (e.Found_On_Disk ? " disk" : "") + (e.Stamps_Agree ? " stamps" : "") +
                       (e.Checksums_Agree ? " checksums" : "") + "\n";
      }
      for (ALI_Index a = 1; a <= ALIs.Last_Index(); ++a) {
        seen[plain] += Text_Of(Find_Stale_Source(a, true)) + " ";
      }
    }
    Debug::Store_Debug_Flag('P', false);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[0].find("s.adb 20240307090501"), std::string::npos) << seen[0];
  }
}

// A line found current while it was registered is judged again when a later
// line of the same file has the source's record stamped anew: here the
// source changed on disk after an earlier file had its record stamped.
TEST_F(Source_Records, ALaterLineThatRestampsTheRecordReopensTheSearch) {
  Make_File("s.adb", "procedure S is begin null; end S;\n");
  const std::string now = "20240307090501", later = "20240307100000";
  Osint_Test::Set_Mtime(Dir + "/s.adb", Osint_Test::Utc(2024, 3, 7, 9, 5, 1));
  Opt::Locate_Sources = false;
  // Without the source search a source is looked for in the current
  // directory.
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir(Dir.c_str()), 0);
  struct Back {
    const char* Dir;
    ~Back() { EXPECT_EQ(::chdir(Dir), 0); }
  } back{here};
  ALI_Index earlier =
      Scan(Library_Text("p%b", "D s.adb 20000101000000 00000001\nD s.adb " + now + " 00000001\n"),
           false, false, "X", "p.ali");
  ALI_Index a =
      Scan(Library_Text("q%b", "D s.adb " + now + " 00000001\nD s.adb " + later + " 00000001\n"),
           false, false, "X", "q.ali");
  for (bool single_walk : {false, true}) {
    SCOPED_TRACE(single_walk);
    Osint_Test::Set_Mtime(Dir + "/s.adb", Osint_Test::Utc(2024, 3, 7, 9, 5, 1));
    Reset_Source_Records();
    Register_Sources_Of_Library(earlier);
    ASSERT_TRUE(Source[1].Found_On_Disk);
    Osint_Test::Set_Mtime(Dir + "/s.adb", Osint_Test::Utc(2024, 3, 7, 10, 0, 0));
    File_Name_Id stale = No_Name;
    if (single_walk) {
      stale = Register_Sources_And_Find_Stale(a);
    } else {
      Register_Sources_Of_Library(a);
      stale = Find_Stale_Source(a);
    }
    EXPECT_EQ(Source[1].Time_Stamp.View(), later);
    EXPECT_EQ(Text_Of(stale), "s.adb");
  }
}

}  // namespace
