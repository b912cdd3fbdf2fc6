// Search paths, lookup, whole-file reading and time stamps.
#include "core/osint_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/fake_file_system.h"
#include "core/fmap.h"
#include "tests/support/osint_fixture.h"

using namespace Osint_Test;
using Osint::Empty_File_Attributes;
using Osint::File_Attributes;

namespace {

// Each test builds its own files in a fresh temporary directory and runs the lookup, reading and
// stamp code on them. SetUp first sets the environment and the command name, then starts the
// units, and TearDown takes out the hooks and fakes before the directory goes. The search paths,
// options and debug flags are state shared by the whole process, so tests that change the
// environment for stamps or reuse the paths call Osint::Initialize again. Fatal errors are tested
// in a child process by exit code and message, and the other outcomes by returned values.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These variables feed the default directories and the stamp limit. A value left from the
    // caller's shell would add directories to the expected lists or hold back the stamps.
    for (const char* v :
         {"ADA_INCLUDE_PATH", "ADA_OBJECTS_PATH", "ADA_PRJ_INCLUDE_FILE", "ADA_PRJ_OBJECTS_FILE",
          "SOURCE_DATE_EPOCH", "ZQL_ROOT", "VORN_FILE_NAME_CASE_SENSITIVE"})
      env.Set(v, std::nullopt);
    temp.emplace("osint-test");
    dir = temp->Path();
    // The run-time root lies inside the temporary directory, so a test decides for itself which
    // list files and default subdirectories exist there. Rts() spells out the prefix that results
    // from this root.
    env.Set("PLMQ_ROOT", dir + "/root");
    Set_Command_Name("vornmake");
    Start_Units();
    char cwd[4096];
    saved_cwd = ::getcwd(cwd, sizeof cwd);
  }
  void TearDown() override {
    // Several tests change into the temporary directory. The old directory is restored first, so
    // that the process does not stand in a directory about to be removed.
    if (::chdir(saved_cwd.c_str()) != 0) {
    }
    Output::Clear_Output_Hook();
    OS_Services::Reset_Services();
    // The fake file systems are locals of the test bodies and are gone by now. Clearing the
    // pointer here covers a body that ended before its own reset.
    File_Services::Set_File_System(nullptr);
    temp.reset();
  }
  std::vector<std::string> Source_Dirs() {
    std::vector<std::string> dirs;
    // Numbers start at 1 and take in the primary directory, which is why the expected lists begin
    // with "" until a test sets one. With Primary_Dir_Lookup off, number 1 is the first added
    // directory instead.
    for (int32_t n = 1; n <= Osint::Source_Dir_Count(); ++n)
      dirs.push_back(Osint::Source_Search_Dir(n));
    return dirs;
  }
  std::vector<std::string> Library_Dirs() {
    std::vector<std::string> dirs;
    for (int32_t n = 1; n <= Osint::Library_Dir_Count(); ++n)
      dirs.push_back(Osint::Library_Search_Dir(n));
    return dirs;
  }
  std::string Rts() { return dir + "/root/lib/zql/mipsel-linux-qob/14/"; }
  Env_Guard env;
  std::optional<Test_Support::Temp_Dir> temp;
  std::string dir, saved_cwd;
};

// The empty name becomes "./", since a bare separator would mean the root directory. Quotes are
// dropped only as a matching pair around the name: 'a b' loses them, while a name opening with one
// kind and closing with the other keeps both. A lone quote is its own first and last character, so
// it must not count as a pair.
TEST_F(SearchTest, DirectoryNamesGetTheirSeparator) {
  EXPECT_EQ(Osint::Dir_Name_With_Separator(""), "./");
  EXPECT_EQ(Osint::Dir_Name_With_Separator("a/"), "a/");
  EXPECT_EQ(Osint::Dir_Name_With_Separator("a"), "a/");
  EXPECT_EQ(Osint::Dir_Name_With_Separator("'a b'"), "a b/");
  EXPECT_EQ(Osint::Dir_Name_With_Separator("\"q\""), "q/");
  EXPECT_EQ(Osint::Dir_Name_With_Separator("'a\""), "'a\"/");
  EXPECT_EQ(Osint::Dir_Name_With_Separator("'"), "'/");
}

TEST_F(SearchTest, PathElementsSkipEmptyOnes) {
  // Split at the separators this list has six elements, four of them empty; only "a" and "b c"
  // come out, and the blank inside the second is no separator. The position in the list is kept
  // between calls, so each new list has to begin with Start_Path_Elements.
  Osint::Start_Path_Elements("::a::b c:");
  std::vector<std::string> got;
  while (auto e = Osint::Next_Path_Element()) got.push_back(*e);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b c"}));
  Osint::Start_Path_Elements("");
  EXPECT_FALSE(Osint::Next_Path_Element());
}

// The library path recognises a directory under another spelling: a trailing separator, a "/./" in
// the middle or a symbolic link. The source path makes no such check and keeps both entries, so
// the two lists differ after the same kind of calls.
TEST_F(SearchTest, LibraryDirectoriesAreNotRepeated) {
  Make_Dirs(dir + "/d");
  Osint::Add_Library_Dir(dir + "/d");
  Osint::Add_Library_Dir(dir + "/d/");
  Osint::Add_Library_Dir(dir + "/./d");
  Osint::Add_To_Source_Path(dir + "/d");
  Osint::Add_To_Source_Path(dir + "/d");
  EXPECT_EQ(Library_Dirs(), (std::vector<std::string>{"", dir + "/d/"}));
  EXPECT_EQ(Source_Dirs(), (std::vector<std::string>{"", dir + "/d/", dir + "/d/"}));
  // Entry 0 counts, as it stands when the directory is added.
  Make_Dirs(dir + "/e");
  ::symlink((dir + "/e").c_str(), (dir + "/link").c_str());
  // With entry 0 set to e, the link leads to a directory already present and is dropped.
  Osint::Set_Primary_Directory(Osint::Library, dir + "/e/");
  Osint::Add_Library_Dir(dir + "/link");
  EXPECT_EQ(Library_Dirs(), (std::vector<std::string>{dir + "/e/", dir + "/d/"}));
  // Setting entry 0 replaces it without a duplicate check, so d now stands twice. As e is no
  // longer in the list, the same link is accepted this time, under its own spelling and not that
  // of its target.
  Osint::Set_Primary_Directory(Osint::Library, dir + "/d/");
  Osint::Add_Library_Dir(dir + "/link");
  EXPECT_EQ(Library_Dirs(), (std::vector<std::string>{dir + "/d/", dir + "/d/", dir + "/link/"}));
  // The call runs in a child process, because the error ends the program with code 4. The anchored
  // pattern demands that this message is all that is written to standard error.
  EXPECT_EXIT(Osint::Add_To_Source_Path(""), ::testing::ExitedWithCode(4),
              "^vornmake: missing source directory name\n$");
  EXPECT_EXIT(Osint::Add_Library_Dir(""), ::testing::ExitedWithCode(4),
              "^vornmake: missing library directory name\n$");
}

TEST_F(SearchTest, DefaultDirectoriesInTheirOrder) {
  // The list file mixes a blank line, a carriage return with line feed, and a last line without an
  // end. None of these may produce an empty directory or leave a control character in a name. The
  // object list below uses a form feed as its line end.
  Write_File(dir + "/prj_inc", "/p1\n\n/p2\r\n/p3");
  Write_File(dir + "/prj_obj", "/o1\x0c/o2");
  env.Set("ADA_PRJ_INCLUDE_FILE", dir + "/prj_inc");
  env.Set("ADA_PRJ_OBJECTS_FILE", dir + "/prj_obj");
  env.Set("ADA_INCLUDE_PATH", ":/e1::/e2:");
  env.Set("ADA_OBJECTS_PATH", "/eo1");
  Write_File(Rts() + "ada_source_path", "adainclude\n\n/abs\n");  // no object list file
  Osint::Add_To_Source_Path("cmd");
  Osint::Add_Library_Dir("/cmdlib");
  Osint::Add_Default_Dirs();
  // The order decides which of two equal file names wins: the primary entry, directories added by
  // hand, the list file, the environment variable, and last the run-time directories. In the
  // run-time list a relative line is put behind the Rts() prefix, while "/abs" stays as it is.
  EXPECT_EQ(Source_Dirs(), (std::vector<std::string>{"", "cmd/", "/p1/", "/p2/", "/p3/", "/e1/",
                                                     "/e2/", Rts() + "adainclude/", "/abs/"}));
  // No ada_object_path exists under Rts(), so the object side falls back to the adalib
  // subdirectory. It is added although no such directory was made.
  EXPECT_EQ(Library_Dirs(),
            (std::vector<std::string>{"", "/cmdlib/", "/o1/", "/o2/", "/eo1/", Rts() + "adalib/"}));
}

TEST_F(SearchTest, RunTimeSwitchesAndNoStandardDirs) {
  Opt::No_Standard_Source_Dirs = true;
  Opt::No_Standard_Object_Dirs = true;
  Osint::Add_Default_Dirs();
  EXPECT_EQ(Source_Dirs(), std::vector<std::string>{""});
  EXPECT_EQ(Library_Dirs(), std::vector<std::string>{""});

  Osint::Initialize();
  // The switches hold plain character pointers, so the texts live in local arrays. Both pointers
  // are set to null again before the arrays go out of scope.
  char src[] = "/rs1:/rs2", obj[] = "/ro";
  Opt::Run_Time_Source_Dirs = src;
  Opt::Run_Time_Object_Dirs = obj;
  Osint::Add_Default_Dirs();
  Opt::Run_Time_Source_Dirs = Opt::Run_Time_Object_Dirs = nullptr;
  // The switch text is split like any other path list, and no directory under Rts() is added
  // beside its entries.
  EXPECT_EQ(Source_Dirs(), (std::vector<std::string>{"", "/rs1/", "/rs2/"}));
  EXPECT_EQ(Library_Dirs(), (std::vector<std::string>{"", "/ro/"}));
}

TEST_F(SearchTest, RuntimeDirOfLooksInItsThreePlaces) {
  // Absolute: the list file, else the default subdirectory.
  Make_Dirs(dir + "/abs/adainclude");
  // Without a list file the answer is the default subdirectory, with no separator at its end, and
  // only if it exists: abs has adainclude but no adalib, so the object query gives nothing.
  EXPECT_EQ(Osint::Runtime_Dir_Of(dir + "/abs", Osint::Include), dir + "/abs/adainclude");
  EXPECT_EQ(Osint::Runtime_Dir_Of(dir + "/abs", Osint::Objects), std::nullopt);
  Write_File(dir + "/abs/ada_object_path", "lib1\n/x");
  // With a list file the answer is a path list: "lib1" is resolved against the directory, "/x" is
  // kept, and each entry is closed by a separator, the last one too.
  EXPECT_EQ(Osint::Runtime_Dir_Of(dir + "/abs/", Osint::Objects), dir + "/abs/lib1:/x:");
  // Relative: the current directory, the run-time prefix, its "rts-" form.
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  EXPECT_EQ(Osint::Runtime_Dir_Of("abs", Osint::Include), dir + "/abs/adainclude");
  Make_Dirs(Rts() + "sjlj/adalib");
  // Nothing named sjlj lies in the current directory, so the search goes on to the run-time
  // prefix. For zfp below, the plain name fails there as well and only "rts-zfp" exists.
  EXPECT_EQ(Osint::Runtime_Dir_Of("sjlj", Osint::Objects), Rts() + "sjlj/adalib");
  Make_Dirs(Rts() + "rts-zfp/adainclude");
  EXPECT_EQ(Osint::Runtime_Dir_Of("zfp", Osint::Include), Rts() + "rts-zfp/adainclude");
  EXPECT_EQ(Osint::Runtime_Dir_Of("nowhere", Osint::Include), std::nullopt);

  OS_Services::Service_Table services = OS_Services::Platform_Services;
  // The table is a copy of the platform's with one entry replaced, so the other services keep
  // working. A relative name cannot be resolved without a current directory, and that raises an
  // exception rather than counting as not found.
  services.Get_Current_Dir = []() -> std::optional<std::string> { return std::nullopt; };
  OS_Services::Set_Services(services);
  EXPECT_THROW(Osint::Runtime_Dir_Of("abs", Osint::Include), Types::Ada_Exception);
}

TEST_F(SearchTest, LookupOrderAndPrimaryDirectory) {
  Write_File(dir + "/main/a.adb", "main");
  Write_File(dir + "/one/a.adb", "one");
  Write_File(dir + "/two/b.adb", "two");
  Osint::Add_To_Source_Path(dir + "/one");
  Osint::Add_To_Source_Path(dir + "/two");
  Osint::Set_Primary_Directory(Osint::Source, dir + "/main/");
  File_Attributes attr;
  // The file a.adb exists in both main and one, and the primary directory wins. The file b.adb is
  // reached only after main and one have failed. An absolute name is found as it stands.
  EXPECT_EQ(T(Osint::Find_Path(N("a.adb"), Osint::Source, attr)), dir + "/main/a.adb");
  EXPECT_EQ(T(Osint::Find_Path(N("b.adb"), Osint::Source, attr)), dir + "/two/b.adb");
  EXPECT_EQ(T(Osint::Find_Path(N("c.adb"), Osint::Source, attr)), "<none>");
  EXPECT_EQ(T(Osint::Find_Path(N("a.adb"), Osint::Library, attr)), "<none>");
  EXPECT_EQ(T(Osint::Find_Path(N(dir + "/two/b.adb"), Osint::Source, attr)), dir + "/two/b.adb");

  // "-I-": entry 0 is neither searched nor counted.
  Opt::Primary_Dir_Lookup = false;
  EXPECT_EQ(Osint::Source_Dir_Count(), 2);
  EXPECT_EQ(Osint::Source_Search_Dir(1), dir + "/one/");
  EXPECT_EQ(T(Osint::Find_Path(N("a.adb"), Osint::Source, attr)), dir + "/one/a.adb");
  Opt::Primary_Dir_Lookup = true;

  // The main file looked for in the primary directory only.
  Osint::Current_Main_File = N("b.adb");
  // The file b.adb does exist in two, but as the current main file it may now come from the
  // primary directory only, so the lookup fails instead of going on along the path.
  Osint::Main_Only_In_Primary_Dir = true;
  EXPECT_EQ(T(Osint::Find_Path(N("b.adb"), Osint::Source, attr)), "<none>");
  Osint::Main_Only_In_Primary_Dir = false;

  // Config: the name itself, made absolute when asked.
  ASSERT_EQ(::chdir((dir + "/two").c_str()), 0);
  // A configuration file is looked for under its own name, here relative to the current directory.
  // That is why a.adb, which lies in main and one on the source path, is not found from two.
  EXPECT_EQ(T(Osint::Find_Path(N("b.adb"), Osint::Config, attr)), "b.adb");
  EXPECT_EQ(T(Osint::Find_Path(N("b.adb"), Osint::Config, attr, true)), dir + "/two/b.adb");
  EXPECT_EQ(T(Osint::Find_Path(N("a.adb"), Osint::Config, attr, true)), "<none>");
}

// A name with a NUL in it is not cut there: it names no file, whatever
// exists under the part in front of the NUL.
TEST_F(SearchTest, NameWithNulNamesNoFile) {
  Write_File(dir + "/src/a.adb", "a");
  Write_File(dir + "/lib/a.ali", "V");
  Osint::Add_To_Source_Path(dir + "/src");
  Osint::Add_Library_Dir(dir + "/lib");
  ASSERT_EQ(::chdir((dir + "/src").c_str()), 0);
  // The explicit length of 8 keeps the NUL and the two characters after it. Cut at the NUL the
  // name would be "a.adb", which exists both on the source path and in the current directory, so a
  // lookup that passed on only the C string would succeed here.
  std::string with_nul("a.adb\0.x", 8);
  File_Attributes attr;
  for (Osint::Search_File_Kind kind : {Osint::Source, Osint::Config}) {
    EXPECT_EQ(T(Osint::Find_Path(N(with_nul), kind, attr)), "<none>");
    EXPECT_EQ(T(Osint::Find_Path(N(with_nul), kind, attr, true)), "<none>");
  }
  EXPECT_EQ(Osint::Load_Text_File(N(with_nul), 1, Osint::Source).Status, -2);
  EXPECT_EQ(Osint::File_Stamp_Of(N(with_nul)), Osint::Empty_Time_Stamp);
  std::string full = dir + "/src/" + with_nul;
  File_Attributes none = Empty_File_Attributes;
  EXPECT_FALSE(Osint::File_Exists_From_Attributes(full, none));
  EXPECT_FALSE(Osint::File_Readable_From_Attributes(full, none));
  EXPECT_FALSE(Osint::Symbolic_Link_From_Attributes(full, none));
  EXPECT_EQ(
      Osint::Load_Library_File_From_Path(N(dir + "/lib/a.ali" + std::string(1, '\0')), attr, false),
      nullptr);
}

TEST_F(SearchTest, CacheKeepsFoundPathsAndSearchesMissesAgain) {
  Osint::Add_To_Source_Path(dir + "/src");
  Write_File(dir + "/src/x.adb", "x");
  Osint::Enable_Lookup_Cache(true);
  File_Attributes attr;
  EXPECT_EQ(T(Osint::Find_Path_Cached(N("x.adb"), Osint::Source, attr)), dir + "/src/x.adb");
  ::unlink((dir + "/src/x.adb").c_str());
  // The file is gone by now, so the path can only come from the cache. Status is set to 0
  // beforehand to show that the lookup really resets the record; otherwise a caller would take old
  // attributes for a finished query.
  attr.Status = 0;
  EXPECT_EQ(T(Osint::Source_Path_With_Attributes(N("x.adb"), attr)), dir + "/src/x.adb");
  EXPECT_EQ(attr.Status, Empty_File_Attributes.Status) << "attributes are queried afresh";

  // The failed lookup must leave nothing in the cache, or the file written next would stay
  // invisible for the rest of the run.
  EXPECT_EQ(T(Osint::Source_Path_Of(N("y.adb"))), "<none>");
  Write_File(dir + "/src/y.adb", "y");  // made by a compilation in between
  EXPECT_EQ(T(Osint::Source_Path_Of(N("y.adb"))), dir + "/src/y.adb");
}

TEST_F(SearchTest, AttributesAreFilledOnFirstUse) {
  Write_File(dir + "/f", "12345");
  File_Attributes attr = Empty_File_Attributes;
  EXPECT_EQ(attr.Status, -2);
  // This first question fills type, length and time from one status query. The answers after the
  // file is removed therefore come from the record, while the second, empty record queries again
  // and finds nothing.
  EXPECT_TRUE(Osint::Regular_File_From_Attributes(dir + "/f", attr));
  ::unlink((dir + "/f").c_str());
  EXPECT_EQ(Osint::Length_From_Attributes(dir + "/f", attr), 5) << "from the first query";
  EXPECT_FALSE(Osint::Directory_From_Attributes(dir + "/f", attr));
  File_Attributes none = Empty_File_Attributes;
  EXPECT_FALSE(Osint::File_Exists_From_Attributes(dir + "/f", none));
  EXPECT_EQ(Osint::Modification_Time_From_Attributes(dir + "/f", none), Osint::Invalid_Time);
}

TEST_F(SearchTest, TextFilesEndWithTheEndOfFileCharacter) {
  // The text holds a NUL, an end-of-file character and a byte above 127, so its end can be told
  // only from the buffer's bounds. The length 6 is given explicitly because of the NUL.
  std::string binary("a\0b\x1A\xff\n", 6);
  Write_File(dir + "/src/bin.adb", binary);
  Write_File(dir + "/src/empty.adb", "");
  Osint::Add_To_Source_Path(dir + "/src");

  Osint::Text_File_Result r = Osint::Load_Text_File(N("bin.adb"), 1, Osint::Source);
  ASSERT_NE(r.Buffer, nullptr);
  // Six characters from position 1 fill positions 1 to 6, and the added end-of-file character
  // stands at 7, which is High. The empty file read from position 0 has only that character, so
  // High equals Low.
  EXPECT_EQ(r.High, 7);
  EXPECT_EQ(r.Buffer->Low, 1);
  EXPECT_EQ(r.Buffer->Text(), binary);
  EXPECT_EQ(r.Buffer->At(7), '\x1A');
  EXPECT_GE(r.Status, 0);
  EXPECT_EQ(T(Osint::Last_Text_Path()), dir + "/src/bin.adb");
  Osint::Free_Text_Buffer(r.Buffer);

  r = Osint::Load_Text_File(N("empty.adb"), 0, Osint::Source);
  ASSERT_NE(r.Buffer, nullptr);
  EXPECT_EQ(r.High, 0);
  EXPECT_EQ(r.Buffer->At(0), '\x1A');
  Osint::Free_Text_Buffer(r.Buffer);

  r = Osint::Load_Text_File(N("missing.adb"), 1, Osint::Source);
  EXPECT_EQ(r.Buffer, nullptr);
  EXPECT_EQ(r.High, -1);
  EXPECT_EQ(r.Status, -2);
  EXPECT_EQ(Osint::Last_Text_Stamp(), Osint::Empty_Time_Stamp);

  // A missing file is normally reported through Status -2 and a null buffer. For the current main
  // file the same failure ends the program instead.
  Osint::Current_Main_File = N("main.adb");
  EXPECT_EXIT(Osint::Load_Text_File(N("main.adb"), 1, Osint::Source), ::testing::ExitedWithCode(4),
              "^vornmake: Cannot find: main.adb\n$");
}

TEST_F(SearchTest, LoadTraceBelongsToTheDottedFlag) {
  Write_File(dir + "/src/t.adb", "t");
  Osint::Add_To_Source_Path(dir + "/src");
  Start_Capture();
  // The plain and the dotted flag of one letter are separate switches. The first load must print
  // nothing, so the captured text at the end holds the path once and not twice.
  Debug::Store_Debug_Flag('n', true);
  Osint::Free_Text_Buffer(Osint::Load_Text_File(N("t.adb"), 1, Osint::Source).Buffer);
  EXPECT_EQ(Captured_Text(), "");
  Debug::Store_Dotted_Debug_Flag('n', true);
  Osint::Free_Text_Buffer(Osint::Load_Text_File(N("t.adb"), 1, Osint::Source).Buffer);
  EXPECT_EQ(Captured_Text(), dir + "/src/t.adb\n");
}

TEST_F(SearchTest, UnreadableTextFile) {
  // The test file system refuses the read, as permissions would for anyone
  // but root.
  File_Services::Fake_File_System fake;
  // The fake is keyed by full path, so the name must be spelled just as the lookup builds it from
  // the search directory. The file does exist, hence Status -1 for unreadable and not -2 for
  // missing.
  fake.Unreadable.insert(dir + "/locked.adb");
  File_Services::Set_File_System(&fake);
  Write_File(dir + "/locked.adb", "x");
  Osint::Add_To_Source_Path(dir);
  Osint::Text_File_Result r = Osint::Load_Text_File(N("locked.adb"), 1, Osint::Source);
  File_Services::Set_File_System(nullptr);
  EXPECT_EQ(r.Buffer, nullptr);
  EXPECT_EQ(r.Status, -1);
}

TEST_F(SearchTest, FileShorterAtReadThanAtStatIsUnreadable) {
  File_Services::Fake_File_System fake;
  fake.Shorter_At_Read[dir + "/cut.adb"] = 2;
  fake.Shorter_At_Read[dir + "/map"] = 1;
  File_Services::Set_File_System(&fake);
  Write_File(dir + "/cut.adb", "procedure Cut is begin null; end;\n");
  Osint::Add_To_Source_Path(dir);
  // A read that delivers less than the status query promised is treated as a failure. Handing out
  // the part that was read would pass a truncated source off as a whole one.
  Osint::Text_File_Result r = Osint::Load_Text_File(N("cut.adb"), 1, Osint::Source);
  EXPECT_EQ(r.Buffer, nullptr);
  EXPECT_EQ(r.Status, -1);
  // Through a caller: the mapping file's message for a file it cannot read.
  Write_File(dir + "/map", "a%s\na.ads\n/a\n");
  Start_Capture();
  Fmap::Load_Mapping_File(dir + "/map");
  Output::Clear_Output_Hook();
  File_Services::Set_File_System(nullptr);
  EXPECT_EQ(Captured_Text(), "warning: no read access for mapping file \"" + dir + "/map\"\n");
  EXPECT_TRUE(Fmap::Mapping_File_Unreadable());
  // Read whole, the same files load.
  r = Osint::Load_Text_File(N("cut.adb"), 1, Osint::Source);
  ASSERT_NE(r.Buffer, nullptr);
  Osint::Free_Text_Buffer(r.Buffer);
}

TEST_F(SearchTest, LibraryFilesAndTheirMessages) {
  Osint::Add_Library_Dir(dir + "/obj");
  Write_File(dir + "/obj/p.ali", "V \"VORN Lib v14\"\n");
  Osint::Source_Text_Buffer b = Osint::Load_Library_File(N("p.ali"), true);
  ASSERT_NE(b, nullptr);
  // Library texts start at position 0. The object path is derived from the library path by
  // exchanging the suffix, p.ali to p.o, and needs no object file to exist.
  EXPECT_EQ(b->Low, 0);
  EXPECT_EQ(b->Text(), "V \"VORN Lib v14\"\n");
  EXPECT_EQ(b->At(b->High), '\x1A');
  EXPECT_EQ(T(Osint::Last_Library_Path()), dir + "/obj/p.ali");
  EXPECT_EQ(T(Osint::Last_Object_Path()), dir + "/obj/p.o");
  Osint::Free_Text_Buffer(b);

  EXPECT_EQ(Osint::Load_Library_File(N("q.ali"), false), nullptr);
  // A failed lookup also clears the object path left by p.ali, so a caller cannot pair the old
  // object with the new name.
  EXPECT_EQ(Osint::Last_Object_Path(), Types::No_Name);
  // The message names the library file, whatever the name buffer holds.
  EXPECT_EXIT(
      {
        Namet::Shared_Name_Buffer.Clear();
        Namet::Append_Text("something else");
        Osint::Load_Library_File(N("q.ali"), true);
      },
      ::testing::ExitedWithCode(4), "^vornmake: Cannot find: q.ali\n$");
  File_Attributes attr = Empty_File_Attributes;
  // Here a full path is given, so the message is "Cannot open" with that path. "Cannot find" above
  // belongs to a name for which the lookup gave no path.
  EXPECT_EXIT(Osint::Load_Library_File_From_Path(N(dir + "/obj/gone.ali"), attr, true),
              ::testing::ExitedWithCode(4), "^vornmake: Cannot open: " + dir + "/obj/gone.ali\n$");
}

// A library file is looked for by opening each candidate (a small one read
// at once without a status query), or on the plain path by querying its
// status first: directories, FIFOs, devices and unreadable files on the
// way are passed over or reported alike, and the file found, its text and
// its stamps are the same, small, empty, large or not a library file.
TEST_F(SearchTest, LibraryLookupByOpeningMatchesTheStatusQueries) {
  for (const char* d : {"/a", "/b", "/c", "/d"}) Osint::Add_Library_Dir(dir + d);
  Make_Dirs(dir + "/a/x.ali");  // a directory of that name
  Make_Dirs(dir + "/b");
  // Opening a FIFO for reading normally waits until a writer comes, and none ever does here. A
  // lookup that opened it in the ordinary way would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo((dir + "/b/x.ali").c_str(), 0600), 0);
  Write_File(dir + "/c/x.ali", "V \"from c\"\n");
  Write_File(dir + "/d/x.ali", "V \"from d\"\n");
  Write_File(dir + "/d/y.ali", "V \"locked\"\n");
  Write_File(dir + "/c/x.o", "");
  ASSERT_EQ(::symlink("/dev/null", (dir + "/a/w.ali").c_str()), 0);
  // Reading /dev/zero never reaches an end, and /dev/null looks like an empty file. Both must be
  // passed over so that the truly empty w.ali in c is the one found.
  ASSERT_EQ(::symlink("/dev/zero", (dir + "/b/w.ali").c_str()), 0);
  Write_File(dir + "/c/w.ali", "");
  Write_File(dir + "/a/v.ali", "V \"large\"\n" + std::string(70'000, 'X') + "\n");
  Write_File(dir + "/a/u.ali", "no library file\n");
  Set_Mtime(dir + "/c/x.ali", Utc(2024, 3, 7, 9, 5, 1));
  Set_Mtime(dir + "/c/x.o", Utc(2024, 3, 7, 9, 5, 3));
  File_Services::Fake_File_System fake;
  fake.Unreadable.insert(dir + "/d/y.ali");
  File_Services::Set_File_System(&fake);
  // One string gathers all that a load leaves behind: both paths, both stamps and the text. A
  // single comparison then covers every effect. The buffer is null when nothing was read, and it
  // is released all the same.
  auto load = [&](const char* name) {
    Osint::Source_Text_Buffer b = Osint::Load_Library_File(N(name), false);
    std::string seen = T(Osint::Last_Library_Path()) + " " + T(Osint::Last_Object_Path()) + " " +
                       std::string(Osint::Last_Library_Stamp().View()) + " " +
                       std::string(Osint::Last_Object_Stamp().View()) + " " +
                       (b != nullptr ? std::string(b->Text()) : "(none)");
    Osint::Free_Text_Buffer(b);
    return seen;
  };
  for (bool checked : {false, true}) {
    Opt::Object_Consistency_Checked = checked;
    for (const char* name : {"x.ali", "y.ali", "z.ali", "w.ali", "v.ali", "u.ali"}) {
      Debug::Store_Debug_Flag('P', false);
      const std::string fast = load(name);
      // Flag P selects the plain path with its status queries. Each name is loaded once each way
      // under the same settings, so any difference comes from the manner of lookup.
      Debug::Store_Debug_Flag('P', true);
      EXPECT_EQ(fast, load(name)) << name << (checked ? " checked" : "");
    }
  }
  Debug::Store_Debug_Flag('P', false);
  // The loop leaves the consistency check on, so the stamps are filled in: the object is two
  // seconds newer than the library file. With the check off below, both stamps stay at 14 blanks.
  EXPECT_EQ(load("x.ali"),
            dir + "/c/x.ali " + dir + "/c/x.o 20240307090501 20240307090503 V \"from c\"\n");
  Opt::Object_Consistency_Checked = false;
  const std::string no_stamps = std::string(14, ' ') + " " + std::string(14, ' ') + " ";
  EXPECT_EQ(load("x.ali"), dir + "/c/x.ali " + dir + "/c/x.o " + no_stamps + "V \"from c\"\n");
  EXPECT_EQ(load("w.ali"), dir + "/c/w.ali " + dir + "/c/w.o " + no_stamps);
  EXPECT_EQ(load("v.ali"), dir + "/a/v.ali " + dir + "/a/v.o " + no_stamps + "V \"large\"\n" +
                               std::string(70'000, 'X') + "\n");
  // Found where it is, then refused as unreadable.
  const std::string locked = load("y.ali");
  EXPECT_EQ(locked.rfind(dir + "/d/y.ali ", 0), 0u) << locked;
  EXPECT_TRUE(locked.ends_with(" (none)")) << locked;
  File_Services::Set_File_System(nullptr);
}

// A mapped path is taken without a search, so it may name a FIFO or a
// directory: neither stalls the read nor passes for a text.
TEST_F(SearchTest, MappedPathThatIsNoRegularFile) {
  std::string fifo = dir + "/pipe.adb";
  Make_Dirs(dir + "/obj");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The mapping supplies the path directly, and no search directory is added. Status is -1, not
  // -2, because the path was found and only the read was refused.
  Fmap::Add_Mapping(N("pipe%b"), N("pipe.adb"), N(fifo));
  Fmap::Add_Mapping(N("sub%b"), N("sub.adb"), N(dir + "/obj"));
  for (const char* file : {"pipe.adb", "sub.adb"}) {
    Osint::Text_File_Result r = Osint::Load_Text_File(N(file), 1, Osint::Source);
    EXPECT_EQ(r.Buffer, nullptr) << file;
    EXPECT_EQ(r.Status, -1) << file;
  }
  File_Attributes attr = Empty_File_Attributes;
  EXPECT_EQ(Osint::Load_Library_File_From_Path(N(fifo), attr, false), nullptr);
  EXPECT_EXIT(Osint::Load_Library_File_From_Path(N(dir + "/obj"), attr, true),
              ::testing::ExitedWithCode(4), "^vornmake: Cannot open: " + dir + "/obj\n$");
}

TEST_F(SearchTest, LengthComesFromTheOpenFile) {
  std::string path = dir + "/obj/r.ali";
  Write_File(path, "short");
  File_Attributes attr = Empty_File_Attributes;
  // The record now holds length 5. If the load relied on it, the text after the rewrite would be
  // cut to "rewri"; this entry point has to measure the file it has opened.
  EXPECT_EQ(Osint::Length_From_Attributes(path, attr), 5);
  Write_File(path, "rewritten by a compilation");
  Osint::Source_Text_Buffer b = Osint::Load_Library_File_From_Path(N(path), attr, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Text(), "rewritten by a compilation");
  Osint::Free_Text_Buffer(b);
}

TEST_F(SearchTest, LibraryFilesReadInTurnOrHeldTogetherKeepTheirOwnTexts) {
  // One after another (each freed before the next, growing then shrinking),
  // and two held at once: every buffer holds its own file whole.
  std::string big(10000, 'x');
  // The lengths are 5, 10000, 1 and 0. If storage were used again after a release, the short texts
  // after the long one would show leftover characters or a wrong High. The second round starts
  // from the state that the empty file left.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.ali", "first"}, {"b.ali", big}, {"c.ali", "3"}, {"d.ali", ""}};
  for (const auto& [name, text] : files) Write_File(dir + "/obj/" + name, text);
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, text] : files) {
      File_Attributes attr = Empty_File_Attributes;
      Osint::Source_Text_Buffer b =
          Osint::Load_Library_File_From_Path(N(dir + "/obj/" + name), attr, false);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_EQ(b->Text(), text) << name;
      Osint::Free_Text_Buffer(b);
    }
  }
  File_Attributes attr = Empty_File_Attributes;
  Osint::Source_Text_Buffer held =
      Osint::Load_Library_File_From_Path(N(dir + "/obj/a.ali"), attr, false);
  // The record still describes a.ali, so it is emptied before it serves for another path.
  attr = Empty_File_Attributes;
  Osint::Source_Text_Buffer other =
      Osint::Load_Library_File_From_Path(N(dir + "/obj/b.ali"), attr, false);
  ASSERT_NE(held, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(held, other);
  EXPECT_EQ(held->Text(), "first");
  EXPECT_EQ(other->Text(), big);
  // One buffer is released while the other is still held. The next load may take over the released
  // storage but must not touch the text of b.ali.
  Osint::Free_Text_Buffer(held);
  attr = Empty_File_Attributes;
  Osint::Source_Text_Buffer again =
      Osint::Load_Library_File_From_Path(N(dir + "/obj/c.ali"), attr, false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Text(), "3");
  EXPECT_EQ(other->Text(), big);
  Osint::Free_Text_Buffer(other);
  Osint::Free_Text_Buffer(again);
}

TEST_F(SearchTest, AFoundLibraryFileIsReadWithTheLookupsStatus) {
  // The status query of the lookup gives the length and the stamp; the
  // file is read whole, as when it is queried again after opening.
  Opt::Object_Consistency_Checked = true;
  std::string ali = dir + "/obj/f.ali", obj = dir + "/obj/f.o";
  Write_File(ali, "V \"text of the library file\"\n");
  Write_File(obj, "");
  Set_Mtime(ali, Utc(2024, 3, 7, 9, 5, 1));
  Set_Mtime(obj, Utc(2024, 3, 7, 9, 5, 3));
  File_Attributes attr = Empty_File_Attributes;
  // This query is what Load_Found_Library_File expects of its caller: the record has to describe
  // the same path, as its length and time are used for the read and the stamp.
  ASSERT_TRUE(Osint::Regular_File_From_Attributes(ali, attr));
  Osint::Source_Text_Buffer b = Osint::Load_Found_Library_File(N(ali), attr, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Text(), "V \"text of the library file\"\n");
  Osint::Free_Text_Buffer(b);
  EXPECT_EQ(Osint::Last_Library_Stamp().View(), "20240307090501");
  EXPECT_EQ(Osint::Last_Object_Stamp().View(), "20240307090503");
  // Without a status query it is queried once opened.
  attr = Empty_File_Attributes;
  b = Osint::Load_Found_Library_File(N(ali), attr, false);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Text(), "V \"text of the library file\"\n");
  Osint::Free_Text_Buffer(b);
  Opt::Object_Consistency_Checked = false;
}

TEST_F(SearchTest, ObjectConsistencyChecks) {
  Opt::Object_Consistency_Checked = true;
  std::string ali = dir + "/obj/u.ali", obj = dir + "/obj/u.o";
  Write_File(ali, "V\n");
  Set_Mtime(ali, Utc(2024, 3, 7, 9, 5, 1));
  File_Attributes attr = Empty_File_Attributes;
  // Object missing, library file writable: out of date, or fatal.
  EXPECT_EQ(Osint::Load_Library_File_From_Path(N(ali), attr, false), nullptr);
  EXPECT_EXIT(Osint::Load_Library_File_From_Path(N(ali), attr, true), ::testing::ExitedWithCode(4),
              "^vornmake: Cannot find: " + obj + "\n$");
  // Object older: out of date; within two seconds or newer: read, with the stamps.
  Write_File(obj, "");
  // The library file is stamped 09:05:01. An object of 09:04:58 is three seconds older and
  // refused; one of 09:04:59 is exactly two seconds older and still accepted.
  Set_Mtime(obj, Utc(2024, 3, 7, 9, 4, 58));
  EXPECT_EQ(Osint::Load_Library_File_From_Path(N(ali), attr, false), nullptr);
  Set_Mtime(obj, Utc(2024, 3, 7, 9, 4, 59));
  Osint::Source_Text_Buffer b = Osint::Load_Library_File_From_Path(N(ali), attr, false);
  ASSERT_NE(b, nullptr);
  Osint::Free_Text_Buffer(b);
  EXPECT_EQ(Osint::Last_Library_Stamp().View(), "20240307090501");
  EXPECT_EQ(Osint::Last_Object_Stamp().View(), "20240307090459");
}

// The stamp's calendar is computed without the C library: it must agree with
// the library's UTC at the ends of the year range, around leap days and
// century years, and at times in between.
TEST_F(SearchTest, StampsFromModificationTimesInUtc) {
  std::string f = dir + "/s.adb";
  Write_File(f, "");
  Set_Mtime(f, Utc(2024, 3, 7, 9, 5, 1));
  EXPECT_EQ(Osint::File_Stamp_Of(N(f)).View(), "20240307090501");
  EXPECT_EQ(Osint::File_Stamp_Of(Types::No_Name), Osint::Empty_Time_Stamp);
  EXPECT_EQ(Osint::File_Stamp_Of(N(dir + "/none")), Osint::Empty_Time_Stamp);
  // The value -1 means an invalid time and gives the empty stamp, although it would also be a
  // second before 1970. Time 0 is an ordinary time.
  EXPECT_EQ(Osint::Stamp_Of_Time(-1), Osint::Empty_Time_Stamp);
  EXPECT_EQ(Osint::Stamp_Of_Time(0).View(), "19700101000000");

  struct Case {
    const char* epoch;
    const char* stamp;
  } cases[] = {{"1700000000", "20231114221320"},
               {"17e8", "20240307090501"},
               {"-5", "20240307090501"},
               {"", "20240307090501"},
               {"99999999999999999999", "20240307090501"}};
  for (const Case& c : cases) {
    env.Set("SOURCE_DATE_EPOCH", c.epoch);
    // The variable is read during initialisation, so setting it has no effect on stamps until this
    // call.
    Osint::Initialize();
    EXPECT_EQ(Osint::File_Stamp_Of(N(f)).View(), c.stamp) << c.epoch;
  }

  env.Set("SOURCE_DATE_EPOCH", "1700000000");
  Osint::Initialize();
  Osint::Add_To_Source_Path(dir);
  EXPECT_EQ(Osint::Source_Stamp_Of(N("s.adb")).View(), "20231114221320");
  // The source's stamp is held to 22:13:20. A request for 22:13:22 is within the two seconds
  // allowed and finds the file; 22:13:23 is three seconds off and finds none.
  EXPECT_EQ(T(Osint::Find_Source_With_Stamp(N("s.adb"),
                                            Osint::Compose_Time_Stamp(2023, 11, 14, 22, 13, 22))),
            dir + "/s.adb");
  EXPECT_EQ(T(Osint::Find_Source_With_Stamp(N("s.adb"),
                                            Osint::Compose_Time_Stamp(2023, 11, 14, 22, 13, 23))),
            "<none>");
}

// Stamps are worked out without the C library's broken-down time: they must
// agree with it at the ends of the four-digit years, around leap days and
// century years, before 1970, and at times spread over the whole range.
TEST_F(SearchTest, StampsAgreeWithTheBrokenDownUtcTime) {
  auto expected = [](int64_t time) {
    time_t t = static_cast<time_t>(time);
    struct tm parts;
    EXPECT_NE(::gmtime_r(&t, &parts), nullptr);
    // The C library counts years from 1900 and months from 0, hence the two corrections.
    return Osint::Compose_Time_Stamp(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                                     parts.tm_hour, parts.tm_min, parts.tm_sec);
  };
  constexpr int64_t Latest = 253'402'300'799, Earliest = -62'167'219'200;
  // Among these are the first and last second of 29 February 2000, a leap day in a century year,
  // and the start of 1 March 2100, where the century year has none. The value -1 is left out
  // because it stands for an invalid time.
  for (int64_t t : {Earliest, Earliest + 1, int64_t{-86401}, int64_t{-86400}, int64_t{-2},
                    int64_t{0}, int64_t{1}, int64_t{86399}, int64_t{951'782'400},
                    int64_t{951'868'799}, int64_t{4'107'542'400}, Latest - 1, Latest})
    EXPECT_EQ(Osint::Stamp_Of_Time(t), expected(t)) << t;
  // The step is 366 days less one second, so the samples drift through the calendar and the time
  // of day and do not keep hitting the same date.
  for (int64_t t = Earliest; t <= Latest; t += 31'622'399)
    EXPECT_EQ(Osint::Stamp_Of_Time(t), expected(t)) << t;
  for (int64_t t = -400 * 86400; t <= 800 * 86400; t += 86'399)
    EXPECT_EQ(Osint::Stamp_Of_Time(t), expected(t)) << t;
  // Asked again, and alternating with times that share the low bits.
  for (int round = 0; round < 3; ++round)
    for (int64_t t : {int64_t{1'700'000'000}, int64_t{1'700'000'008}, int64_t{1'700'000'001},
                      int64_t{1'700'000'016}, int64_t{-7}, int64_t{1}})
      EXPECT_EQ(Osint::Stamp_Of_Time(t), expected(t)) << t;
  // Times outside the four-digit years are held to the nearest end of the range, which keeps the
  // text at 14 digits.
  EXPECT_EQ(Osint::Stamp_Of_Time(Latest + 100).View(), "99991231235959");
  EXPECT_EQ(Osint::Stamp_Of_Time(Earliest - 100).View(), "00000101000000");
}

TEST_F(SearchTest, StampComparisons) {
  auto s = [](int h, int m, int sec, int day = 7) {
    return Osint::Compose_Time_Stamp(2024, 3, day, h, m, sec);
  };
  EXPECT_EQ(s(9, 5, 1).View(), "20240307090501");
  EXPECT_TRUE(Osint::Stamps_Match(s(12, 0, 0), s(12, 0, 2)));
  EXPECT_FALSE(Osint::Stamps_Match(s(12, 0, 0), s(12, 0, 3)));
  // These two are one second apart but on different days, and they do not match: the tolerance of
  // two seconds does not reach across midnight.
  EXPECT_FALSE(Osint::Stamps_Match(s(23, 59, 59), s(0, 0, 0, 8)));
  EXPECT_TRUE(Osint::Stamps_Match(Osint::Empty_Time_Stamp, Osint::Empty_Time_Stamp));
  EXPECT_FALSE(Osint::Stamps_Match(Osint::Empty_Time_Stamp, s(1, 0, 0)));
  // The empty stamp counts as earlier than a real one and matches only another empty one. Between
  // real stamps, a difference within the tolerance is a match and therefore not "before".
  EXPECT_TRUE(Osint::Stamp_Before(Osint::Empty_Time_Stamp, s(1, 0, 0)));
  EXPECT_FALSE(Osint::Stamp_Before(s(12, 0, 0), s(12, 0, 2)));
  EXPECT_TRUE(Osint::Stamp_Before(s(12, 0, 0), s(12, 0, 3)));
}

TEST_F(SearchTest, ReadOnlyLibraryFile) {
  EXPECT_THROW(Osint::Library_File_Is_Read_Only(N("x.o")), Types::Ada_Exception);
  Write_File(dir + "/w.ali", "");
  EXPECT_FALSE(Osint::Library_File_Is_Read_Only(N(dir + "/w.ali")));
  // The test file system denies the write, as permissions would for anyone
  // but root.
  File_Services::Fake_File_System fake;
  fake.Unwritable.insert(dir + "/w.ali");
  File_Services::Set_File_System(&fake);
  // The answer is stored first and tested after the real file system is back, so the fake is in
  // place for this one query only.
  bool read_only = Osint::Library_File_Is_Read_Only(N(dir + "/w.ali"));
  File_Services::Set_File_System(nullptr);
  EXPECT_TRUE(read_only);
}

}  // namespace
