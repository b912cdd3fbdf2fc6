// Mapping files: loading, lookups, the warnings of bad files, appending.
#include "core/fmap.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <random>

#include "core/fake_file_system.h"
#include "tests/support/osint_fixture.h"

using namespace Osint_Test;

namespace {

// Writes mapping text to a file in a scratch directory, loads it through Fmap, and checks the
// lookups, the warnings and what appending leaves on disk. Most tests go through Load, which
// writes the file, drops earlier output and returns only what that one load wrote. The mappings
// live in Fmap itself, so a new load replaces them, while entries made by Add_Mapping wait there
// for Append_Mapping_Entries. Tests that expect the tool to exit run the append in a child
// process, so the parent keeps its entries and can check the file afterwards.
class FmapTest : public Unit_Fixture {
 protected:
  void SetUp() override {
    Unit_Fixture::SetUp();
    map = dir + "/map";
    Start_Capture();
  }
  // Loads Content and answers what was written.
  std::string Load(const std::string& content) {
    Write_File(map, content);
    Captured.clear();
    Fmap::Load_Mapping_File(map);
    return Captured_Text();
  }
  std::string map;
};

TEST_F(FmapTest, EntriesAnswerLookups) {
  // Blank lines before and between entries are skipped, with either kind of line end. The two
  // literals join, so the third entry is Main%b with the file line "/" and the path "/nowhere/x".
  EXPECT_EQ(Load("\r\n\npkg%s\r\npkg.ads\r\n/src/pkg.ads\r\n\r\npkg%b\npkg.adb\n/\nMain%b\n/\n/"
                 "nowhere/x\n"),
            "");
  EXPECT_EQ(T(Fmap::Mapped_File_Of_Unit(N("pkg%s"))), "pkg.ads");
  EXPECT_EQ(T(Fmap::Mapped_Path_Of_File(N("pkg.ads"))), "/src/pkg.ads");
  EXPECT_EQ(Fmap::Mapped_Path_Of_File(N("pkg.adb")), Types::Error_Name);  // known to be absent
  EXPECT_EQ(Fmap::Mapped_File_Of_Unit(N("Main%b")), Types::Error_Name);   // case kept, no file
  EXPECT_EQ(Fmap::Mapped_File_Of_Unit(N("main%b")), Types::No_Name);
  EXPECT_EQ(Fmap::Mapped_Path_Of_File(N("other.adb")), Types::No_Name);
  EXPECT_FALSE(Fmap::Mapping_File_Unreadable());
}

TEST_F(FmapTest, FileLookupAsksTheMappingFirst) {
  Write_File(dir + "/src/pkg.adb", "");
  Write_File(dir + "/src/q.adb", "");
  Osint::Add_To_Source_Path(dir + "/src");
  // Both files exist in the source directory, so an answer other than the one under /src has to
  // come from the mapping.
  Load("pkg%b\npkg.adb\n/\nq%b\nq.adb\n/mapped/q.adb\n");
  Osint::File_Attributes attr;
  EXPECT_EQ(Osint::Find_Path(N("pkg.adb"), Osint::Source, attr), Types::No_Name);
  // The test never creates this path: the mapping's answer is taken without a look at the disk.
  EXPECT_EQ(T(Osint::Find_Path(N("q.adb"), Osint::Source, attr)), "/mapped/q.adb");
  Fmap::Mark_File_Absent(N("q.adb"));
  EXPECT_EQ(Osint::Find_Path(N("q.adb"), Osint::Source, attr), Types::No_Name);
}

TEST_F(FmapTest, LaterMappingsWin) {
  Load("u%s\nf1.ads\n/p1\nu%s\nf2.ads\n/p2\n");
  EXPECT_EQ(T(Fmap::Mapped_File_Of_Unit(N("u%s"))), "f2.ads");
  Fmap::Add_Mapping(N("u%s"), N("f2.ads"), N("/p3"));
  EXPECT_EQ(T(Fmap::Mapped_Path_Of_File(N("f2.ads"))), "/p3");
  // Paths are kept by file, not by unit, so f1.ads keeps its path although u%s has moved on to
  // f2.ads.
  EXPECT_EQ(T(Fmap::Mapped_Path_Of_File(N("f1.ads"))), "/p1");
}

TEST_F(FmapTest, FileNamesAreFoldedWhereNamesIgnoreCase) {
  env.Set("VORN_FILE_NAME_CASE_SENSITIVE", "0");
  Osint::Initialize();
  // Only the file line is folded; the unit name and the path keep their case.
  Load("Pkg%s\nPKG.ADS\n/Src/PKG.ADS\n");
  EXPECT_EQ(T(Fmap::Mapped_File_Of_Unit(N("Pkg%s"))), "pkg.ads");
  EXPECT_EQ(T(Fmap::Mapped_Path_Of_File(N("pkg.ads"))), "/Src/PKG.ADS");
}

TEST_F(FmapTest, BadFilesWarnAndLeaveNoMapping) {
  const std::string q = "\"" + dir + "/map\"";
  // Each case with a warning starts with the sound entry ok%s, so finding that unit unmapped shows
  // that entries read before the fault are dropped too.
  struct Case {
    std::string content, warning;
  } cases[] = {
      {"", ""},
      {"\n\r\n\n", ""},
      {"ok%s\nok.ads\n/ok\n%s\nx\ny\n",
       "warning: mapping file " + q + " is incorrectly formatted\nLine = \"%s\"\n"},
      {"ok%s\nok.ads\n/ok\nunit%x\nx\ny\n",
       "warning: mapping file " + q + " is incorrectly formatted\nLine = \"unit%x\"\n"},
      {"ok%s\nok.ads\n/ok\nu%b", "warning: mapping file " + q + " is truncated\n"},
      {"ok%s\nok.ads\n/ok\nu%b\nu.adb\n", "warning: mapping file " + q + " is truncated\n"},
      {"ok%s\nok.ads\n/ok\nu%b\nu.adb\x1A/p\n", ""},  // 16#1A# separates lines too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.content), c.warning) << c.content;
    if (!c.warning.empty()) {
      EXPECT_EQ(Fmap::Mapped_File_Of_Unit(N("ok%s")), Types::No_Name) << c.content;
    }
  }
  // Relies on the last case of the table having loaded: its entry is still the current mapping.
  EXPECT_EQ(T(Fmap::Mapped_Path_Of_File(N("u.adb"))), "/p");

  ::unlink(map.c_str());
  Captured.clear();
  Output::Select_Error_Output();
  Fmap::Load_Mapping_File(map);
  ASSERT_EQ(Captured.size(), 1u);
  EXPECT_EQ(Captured[0].Text, "warning: could not locate mapping file " + q + "\n");
  EXPECT_EQ(Captured[0].Destination, 2) << "written on the current destination";
  EXPECT_TRUE(Fmap::Mapping_File_Unreadable());
}

TEST_F(FmapTest, BinaryAndOverlongInput) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(4);
  for (int round = 0; round < 50; ++round) {
    std::string noise(static_cast<size_t>(random() % 3000), '\0');
    for (char& c : noise) c = static_cast<char>(random() % 256);
    Load(noise);  // any warning, never a crash
  }
  // An overlong unit or file line is a format error, even though the entry has all its three
  // lines.
  std::string long_unit(200'000, 'u');
  std::string out = Load(long_unit + "%s\nf\np\n");
  // Compares the 22 characters of the prefix and then a phrase, which leaves open how much of the
  // long line the warning quotes.
  EXPECT_EQ(out.substr(0, 22), "warning: mapping file ");
  EXPECT_NE(out.find("is incorrectly formatted\n"), std::string::npos);
  EXPECT_NE(Load("u%s\n" + std::string(200'000, 'f') + "\np\n").find("is incorrectly formatted\n"),
            std::string::npos);
  EXPECT_EQ(Fmap::Mapped_File_Of_Unit(N("u%s")), Types::No_Name);
}

TEST_F(FmapTest, AppendAfterALoadWithEntries) {
  Load("a%s\na.ads\n/a\n");
  std::string long_name(3000, 'n');
  Fmap::Add_Mapping(N("b%b"), N("b.adb"), N("/b"));
  // Error_Name as the path is written as a lone "/", and the reload below must turn it back into
  // Error_Name.
  Fmap::Add_Mapping(N("c%b"), N(long_name), Types::Error_Name);
  Fmap::Append_Mapping_Entries(map);
  EXPECT_EQ(Read_File(map), "a%s\na.ads\n/a\nb%b\nb.adb\n/b\nc%b\n" + long_name + "\n/\n");
  Load(Read_File(map));
  EXPECT_EQ(Fmap::Mapped_Path_Of_File(N(long_name)), Types::Error_Name);
  // Nothing new since the load: nothing written.
  Fmap::Append_Mapping_Entries(map);
  EXPECT_EQ(Read_File(map), "a%s\na.ads\n/a\nb%b\nb.adb\n/b\nc%b\n" + long_name + "\n/\n");
}

TEST_F(FmapTest, AppendAfterAnEmptyLoadRewritesTheFile) {
  // The blank text is longer than the 13 bytes of the new entry, so writing from the start without
  // truncating would leave line ends behind it.
  Load("\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
  Fmap::Add_Mapping(N("b%b"), N("b.adb"), N("/b"));
  Fmap::Append_Mapping_Entries(map);
  EXPECT_EQ(Read_File(map), "b%b\nb.adb\n/b\n");
}

TEST_F(FmapTest, NoAppendAfterAFailedLoad) {
  const std::string bad = "keep%s\nkeep.ads\n/k\nbroken";
  Load(bad);
  Fmap::Add_Mapping(N("b%b"), N("b.adb"), N("/b"));
  Fmap::Append_Mapping_Entries(map);
  EXPECT_EQ(Read_File(map), bad);

  ::unlink(map.c_str());
  Fmap::Load_Mapping_File(map);
  Fmap::Add_Mapping(N("b%b"), N("b.adb"), N("/b"));
  Fmap::Append_Mapping_Entries(map);
  // After a load that found no file, appending must not create one.
  EXPECT_FALSE(Exists(map));

  // Forgets the failed load as well, so this last part covers a map that has entries but never had
  // a load.
  Fmap::Reset_Mappings();
  Fmap::Add_Mapping(N("b%b"), N("b.adb"), N("/b"));
  Write_File(map, "user text");
  Fmap::Append_Mapping_Entries(map);  // no load at all
  EXPECT_EQ(Read_File(map), "user text");
}

TEST_F(FmapTest, AppendToAFileThatWentAway) {
  Load("a%s\na.ads\n/a\n");
  Fmap::Add_Mapping(N("b%b"), N("b.adb"), N("/b"));
  ::unlink(map.c_str());
  Captured.clear();
  Fmap::Append_Mapping_Entries(map);
  EXPECT_EQ(Captured_Text(), "warning: could not open mapping file \"" + map + "\" for update\n");
  Opt::Terse_Output = true;
  Captured.clear();
  Fmap::Append_Mapping_Entries(map);
  EXPECT_EQ(Captured_Text(), "");
}

TEST_F(FmapTest, DiskFullWhileAppendingLeavesTheFileAsItWas) {
  const std::string original = "a%s\na.ads\n/a\n";
  Load(original);
  // The entries take 15 to 19 bytes each, about 7,400 in all, well past the 2,048-byte limit set
  // below.
  for (int i = 0; i < 400; ++i)
    Fmap::Add_Mapping(N("u" + std::to_string(i) + "%b"), N("u.adb"), N("/p" + std::to_string(i)));
  // The exit check matches the child's real standard error, which the capturing hook would keep
  // the message from reaching.
  Output::Clear_Output_Hook();
  // The limit holds in the child process only. Ignoring SIGXFSZ makes the oversized write fail
  // with an error instead of killing the process.
  EXPECT_EXIT(
      {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 2048;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Fmap::Append_Mapping_Entries(map);
      },
      ::testing::ExitedWithCode(4), "^vornmake: disk full\n$");
  EXPECT_EQ(Read_File(map), original);
}

TEST_F(FmapTest, AppendReplacesTheFileWhole) {
  const std::string original = "a%s\na.ads\n/a\n";
  Load(original);
  Fmap::Add_Mapping(N("b%b"), N("b.adb"), N("/b"));
  // A full disk: the tool stops and the file keeps its old text.
  File_Services::Fake_File_System fake;
  fake.Disk_Full.insert(map);
  File_Services::Set_File_System(&fake);
  Output::Clear_Output_Hook();
  EXPECT_EXIT(Fmap::Append_Mapping_Entries(map), ::testing::ExitedWithCode(4),
              "^vornmake: disk full\n$");
  // The old text cut short while read: the file cannot be updated.
  fake.Disk_Full.clear();
  fake.Shorter_At_Read[map] = 1;
  Start_Capture();
  Fmap::Append_Mapping_Entries(map);
  EXPECT_EQ(Captured_Text(), "warning: could not open mapping file \"" + map + "\" for update\n");
  // The real file system must be back before the link and permission checks, and before the fake
  // goes out of scope.
  File_Services::Set_File_System(nullptr);
  EXPECT_EQ(Read_File(map), original);

  // Through a link: the file it names is replaced, with its permissions,
  // and the link stays.
  ::chmod(map.c_str(), 0600);
  std::string link = dir + "/link";
  ASSERT_EQ(::symlink(map.c_str(), link.c_str()), 0);
  // The entry b%b is still pending: the first append ran in a child process and the second gave up
  // with a warning.
  Fmap::Append_Mapping_Entries(link);
  EXPECT_EQ(Read_File(map), original + "b%b\nb.adb\n/b\n");
  struct stat st;
  // lstat looks at the link itself, while the stat below follows it to the file.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(map.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ::unlink(link.c_str());
  Remove_Tree(map);
  // rmdir succeeds only on an empty directory, so the link and the map are removed first and
  // anything left over makes it fail.
  EXPECT_EQ(::rmdir(dir.c_str()), 0) << "a temporary file was left behind";
  Make_Dirs(dir);
}

}  // namespace
