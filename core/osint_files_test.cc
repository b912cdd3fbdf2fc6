// Main files and the operations on file names.
#include "core/osint_files.h"

#include <gtest/gtest.h>

#include "core/osint_build.h"
#include "tests/support/osint_fixture.h"

using namespace Osint_Test;

namespace {

using FilesTest = Unit_Fixture;

// Index 0 adds no "~0", "a.b.adb" loses just its last suffix, and a directory part stays in the
// result.
TEST_F(FilesTest, LibraryAndObjectFileNames) {
  struct Case {
    const char* source;
    int32_t index;
    const char* lib;
  } cases[] = {{"main.adb", 0, "main.ali"},     {"multi.adb", 3, "multi~3.ali"},
               {".profile", 0, ".profile.ali"}, {"a.b.adb", 0, "a.b.ali"},
               {"noext", 0, "noext.ali"},       {"dir/x.ads", 12, "dir/x~12.ali"}};
  for (const Case& c : cases) EXPECT_EQ(T(Osint::Library_File_Of(N(c.source), c.index)), c.lib);
  // A caller that holds -1 for "no unit index" passes 0.
  int32_t held = -1;
  EXPECT_EQ(T(Osint::Library_File_Of(N("main.adb"), held < 0 ? 0 : held)), "main.ali");

  EXPECT_EQ(T(Osint::Object_File_Of(N("x.ali"))), "x.o");
  // The last four characters go whatever they are: "abcdef" leaves "ab", then ".o" is added.
  EXPECT_EQ(T(Osint::Object_File_Of(N("abcdef"))), "ab.o");
  EXPECT_EQ(T(Osint::Object_File_Of(N("ab"))), ".o");  // shorter than the suffix
  EXPECT_EQ(Osint::Object_File_Of(Types::No_Name), Types::No_Name);
  // The same text is entered anew by each call, so object file names must be compared by text, as
  // the lines above do through T.
  EXPECT_NE(Osint::Object_File_Of(N("x.ali")), Osint::Object_File_Of(N("x.ali")));
  EXPECT_EQ(T(Osint::Build::Build_Object_File_Of(N("y.ali"))), "y.o");
}

TEST_F(FilesTest, DirectoryAndSuffixStripping) {
  EXPECT_EQ(T(Osint::Directory_Of(N("a/b/c.adb"))), "a/b/");
  EXPECT_EQ(T(Osint::Directory_Of(N("c.adb"))), "./");
  EXPECT_EQ(T(Osint::Without_Directory(N("/x"))), "x");
  // The only separator is the last character, which the search leaves out.
  EXPECT_EQ(T(Osint::Without_Directory(N("a/"))), "a/");
  EXPECT_EQ(T(Osint::Without_Directory(N("p/q/r"))), "r");
  EXPECT_EQ(T(Osint::Without_Suffix(N("a.b.c"))), "a.b");
  // Ids are compared here, not texts: Take_Next_File relies on getting the same id back to
  // recognise a main file named without a suffix.
  for (const char* same : {".x", "abc", "a"})
    EXPECT_EQ(Osint::Without_Suffix(N(same)), N(same)) << same;
  EXPECT_EQ(T(Osint::Append_To_File_Name(N("main"), ".adb")), "main.adb");
}

// These functions work on plain texts, so the test needs no fixture. In each row directory and
// simple name joined give the path again.
TEST(PathTexts, BothSidesOfTheLastSeparator) {
  const struct {
    std::string_view path, directory, simple;
  } cases[] = {
      {"a/b/c.adb", "a/b/", "c.adb"},
      {"c.adb", "", "c.adb"},
      {"/x", "/", "x"},
      {"a/", "a/", ""},
      {"/", "/", ""},
      {"", "", ""},
      {"a//b", "a//", "b"},
      {"./c", "./", "c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Osint::Directory_Of_Text(c.path), c.directory) << c.path;
    EXPECT_EQ(Osint::Without_Directory_Text(c.path), c.simple) << c.path;
    // Views of the path itself.
    EXPECT_EQ(Osint::Directory_Of_Text(c.path).data(), c.path.data()) << c.path;
  }
}

TEST_F(FilesTest, ExecutableSuffix) {
  // Comparing ids shows that the name itself comes back, not a second entry with the same text.
  EXPECT_EQ(Osint::Add_Executable_Suffix(N("prog"), false), N("prog"));  // none on this target
  Osint::Set_Executable_Extension(".exe");
  EXPECT_EQ(T(Osint::Add_Executable_Suffix(N("prog"), false)), "prog.exe");
  EXPECT_EQ(T(Osint::Add_Executable_Suffix(N("prog.exe"), false)), "prog.exe");
  // With case-sensitive names ".EXE" does not match ".exe", so the extension is added; the last
  // check of this test repeats the call with folding on.
  EXPECT_EQ(T(Osint::Add_Executable_Suffix(N("prog.EXE"), false)), "prog.EXE.exe");
  EXPECT_EQ(T(Osint::Add_Executable_Suffix(N("prog.out"), true)), "prog.out");
  // The dot belongs to the directory, so the file name still counts as having no suffix.
  EXPECT_EQ(T(Osint::Add_Executable_Suffix(N("d.x/prog"), true)), "d.x/prog.exe");
  EXPECT_EQ(Osint::Add_Executable_Suffix_Text("", false), ".exe");
  EXPECT_EQ(Osint::Add_Executable_Suffix(Types::No_Name, false), Types::No_Name);
  Osint::Case_Sensitive_File_Names = false;
  EXPECT_EQ(T(Osint::Add_Executable_Suffix(N("prog.EXE"), false)), "prog.EXE");
}

TEST_F(FilesTest, CaseFoldingFollowsTheEnvironment) {
  // Only the exact text "0" turns case sensitivity off; "00" and "no" leave it on.
  for (auto [value, sensitive] :
       {std::pair<const char*, bool>{"0", false}, {"1", true}, {"no", true}, {"00", true}}) {
    env.Set("VORN_FILE_NAME_CASE_SENSITIVE", value);
    // The variable is read during initialisation, so each new value needs another call to take
    // effect.
    Osint::Initialize();
    EXPECT_EQ(Osint::Case_Sensitive_File_Names, sensitive) << value;
    EXPECT_EQ(Osint::File_Names_Match("Main.ADB", "main.adb"), !sensitive);
  }
  env.Set("VORN_FILE_NAME_CASE_SENSITIVE", "0");
  Osint::Initialize();
  // Holds the ends of the folded ranges, C0, D6, D8 and DE, which move up by 20 hex, and their
  // neighbours D7 and DF, which must stay. The hyphen also ends the last hex escape, which would
  // otherwise take in the digit 1.
  std::string text = "AZ\xC0\xD6\xD7\xD8\xDE\xDF-1";
  Osint::Fold_File_Name_Case(text);
  EXPECT_EQ(text, "az\xE0\xF6\xD7\xF8\xFE\xDF-1");
  EXPECT_FALSE(Osint::File_Names_Match("a", "ab"));

  // The binder probes no suffixes, so the name taken below shows the folding alone.
  Osint::Set_Program(Osint::Binder);
  Osint::Add_Command_Line_File("Main.ALI", -1);
  EXPECT_EQ(T(Osint::Take_Next_File()), "main.ali");
}

TEST_F(FilesTest, BuildToolMainFilesProbeSuffixes) {
  Osint::Build::Initialize();
  ASSERT_EQ(Osint::Running_Tool_Kind, Osint::Make);
  Write_File(dir + "/src/both.adb", "");
  Write_File(dir + "/src/both.ads", "");
  Write_File(dir + "/src/spec.ads", "");
  Write_File(dir + "/src/plain.adb", "");
  // "both" must settle on .adb, which is tried first; "spec" has just .ads; "none" has no file and
  // stays bare; "plain.adb" already has a suffix and is not probed.
  for (const char* f : {"both", "spec", "none", "plain.adb"})
    Osint::Add_Command_Line_File(dir + "/src/" + f, -1);
  EXPECT_EQ(Osint::Command_Line_File_Count(), 4);
  EXPECT_EQ(Osint::First_Command_Line_File(), dir + "/src/both");

  std::vector<std::string> taken;
  while (Osint::Build::Build_More_Sources()) {
    taken.push_back(T(Osint::Build::Build_Next_Source()));
    EXPECT_EQ(Osint::Primary_Source_Directory(), dir + "/src/");
    EXPECT_TRUE(Osint::Main_Only_In_Primary_Dir);
  }
  EXPECT_EQ(taken, (std::vector<std::string>{"both.adb", "spec.ads", "none", "plain.adb"}));
  // With the list used up the internal check raises an exception, before the cursor moves.
  EXPECT_THROW(Osint::Take_Next_File(), Types::Ada_Exception);

  // Without a directory: the primary directory is the empty one.
  Osint::Add_Command_Line_File("m.adb", 2);
  // A file may be added after the list has run out: the cursor stands at 4, and the new file goes
  // into slot 4.
  EXPECT_EQ(T(Osint::Take_Next_File()), "m.adb");
  EXPECT_EQ(Osint::Current_File_Index(), 2);
  EXPECT_EQ(Osint::Primary_Source_Directory(), "");
  EXPECT_FALSE(Osint::Main_Only_In_Primary_Dir);

  Osint::Add_Command_Line_File("src/", -1);
  // Fail_Tool ends the process, so the call runs in a child process; the parent's cursor does not
  // move. Status 4 is that of E_Fatal.
  EXPECT_EXIT(Osint::Take_Next_File(), ::testing::ExitedWithCode(4),
              "^vornmake: File name missing\n$");
}

TEST_F(FilesTest, BinderMainFilesSetTheLibraryPrimaryDirectory) {
  Osint::Set_Program(Osint::Binder);
  Osint::Add_Command_Line_File("main.ali", -1);
  Osint::Add_Command_Line_File("obj/other.ali", -1);
  Osint::Take_Next_File();
  // The binder's empty directory part is recorded as "./", where the build tool's stays "".
  EXPECT_EQ(Osint::Library_Search_Dir(1), "./");
  Osint::Take_Next_File();
  EXPECT_EQ(Osint::Library_Search_Dir(1), "obj/");
  // Taking library files leaves the source path's primary entry alone.
  EXPECT_EQ(Osint::Primary_Source_Directory(), "");
}

TEST_F(FilesTest, MainFileListGrows) {
  // Fifty files outgrow the room of a short command line: from 2 slots the lists double to 4, 8,
  // 16, 32 and 64. Using i as the unit index shows that names and indexes stay paired through each
  // growth.
  for (int i = 0; i < 50; ++i) Osint::Add_Command_Line_File("f" + std::to_string(i) + ".adb", i);
  EXPECT_EQ(Osint::Command_Line_File_Count(), 50);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(T(Osint::Take_Next_File()), "f" + std::to_string(i) + ".adb");
    EXPECT_EQ(Osint::Current_File_Index(), i);
  }
}

TEST_F(FilesTest, CanonicalNamesOnThisHost) {
  EXPECT_EQ(Osint::Host_Dir_Name_As_Canonical("a/b", false), "a/b");
  // An empty name gives no value at all, which differs from a value holding an empty string.
  EXPECT_EQ(Osint::Host_Dir_Name_As_Canonical("", true), std::nullopt);
  EXPECT_EQ(Osint::Host_File_Name_As_Canonical("x"), "x");
  EXPECT_EQ(Osint::Host_File_Name_As_Canonical(""), std::nullopt);
}

}  // namespace
