/*
 * Calls the Vornlink routines in-process and checks the tables and flags they leave behind.
 * Arguments go through Process_Link_Arguments, list lines through Classify_Option_Line, and a
 * generated binder body through Binder_Output_Reader; the results are read back as plain string
 * vectors. Link_State and the tables are shared by all these routines, so a test that runs several
 * cases calls Vornlink::Initialize between them. The second fixture also moves the process into a
 * temporary directory, because the body and the response file are named relative to it.
 */
#include "link/vornlink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/osint.h"
#include "tests/support/support.h"

namespace {

using Vornlink::Link_State;
using Strings = std::vector<std::string>;

class VornlinkTest : public ::testing::Test {
 protected:
  // The names are assigned after Initialize_Units. Tests that call Initialize again and depend on
  // one of them assign it again too.
  void SetUp() override {
    Vornlink::Initialize_Units();
    Link_State.Tool_Base_Name = "vornlink";
    Link_State.Compiler_Name = "mipsel-linux-qob-zql-14";
  }
};

// The cut is at the last dot after the last slash, unless that dot opens the name. So ".profile"
// stays whole, "x/y.z/w" gives "w" because its dot belongs to a directory, and "..ali" is cut at
// its second dot, leaving ".".
TEST_F(VornlinkTest, BaseNameWithoutExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"main.ali", "main"},
      {"obj/dir/main.ali", "main"},
      {"a.b.c", "a.b"},
      {".profile", ".profile"},
      {"dir/.ali", ".ali"},
      {"dir/", ""},
      {"noext", "noext"},
      {"x/y.z/w", "w"},
      {"", ""},
      {"..ali", "."},
  };
  for (const auto& [name, base] : cases)
    EXPECT_EQ(Vornlink::Base_Name_No_Extension(name), base) << name;
}

// Quotes hold blanks together and stay in the word, while a backslash is dropped and makes the
// next character literal. Runs of blanks produce no empty words.
TEST_F(VornlinkTest, SplitWords) {
  const std::pair<std::string_view, Strings> cases[] = {
      {"cc -O2  -g ", {"cc", "-O2", "-g"}},
      {"cc \"-DX=a b\" c", {"cc", "\"-DX=a b\"", "c"}},
      {"a\\ b c\\\\d", {"a b", "c\\d"}},
      {"   ", {}},
      {"one", {"one"}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(Vornlink::Split_Words(text), words) << text;
}

struct Scan_Result {
  std::string Main;
  Strings Linker_Options, Linker_Objects, Binder_Options, Zql_Linker_Options;
};

// Does not reset anything, so a second scan within one test needs Initialize first.
Scan_Result Scan(const Strings& arguments) {
  Vornlink::Process_Link_Arguments(arguments);
  // The values are matched to the fields by position. The four tables have the same type, so a
  // swapped order would still compile.
  return {Link_State.Main_ALI_Name, Vornlink::Table_Strings(Vornlink::Linker_Options),
          Vornlink::Table_Strings(Vornlink::Linker_Objects),
          Vornlink::Table_Strings(Vornlink::Binder_Options),
          Vornlink::Table_Strings(Vornlink::Zql_Linker_Options)};
}

// The "-o" after "-Xlinker" is passed on as the linker's own word, which is why Executable_Given
// stays false. Of the three "-v", two reach each option table. "--RTS=rt" goes to the linker
// options but not to the binder options.
TEST_F(VornlinkTest, ArgumentScan) {
  Scan_Result r = Scan({"main.ali", "x.o", "-lm", "-g", "-Bdir", "-Mmap", "-Xlinker", "-o", "-v",
                        "-v", "-v", "--RTS=rt", "-", "extra"});
  EXPECT_EQ(r.Main, "main.ali");
  EXPECT_EQ(r.Linker_Objects, Strings({"x.o"}));
  EXPECT_EQ(r.Linker_Options, Strings({"-lm", "-g", "-Bdir", "-Wl,-Map,map", "-Xlinker", "-o", "-v",
                                       "-v", "--RTS=rt", "-", "extra"}));
  EXPECT_EQ(r.Binder_Options, Strings({"-g", "-Bdir", "-v", "-v", "-vornws"}));
  EXPECT_TRUE(Link_State.Echo_Commands);
  EXPECT_TRUE(Link_State.Echo_Response_File);
  EXPECT_TRUE(Link_State.Keep_Binder_Files);
  EXPECT_FALSE(Link_State.Executable_Given);
}

TEST_F(VornlinkTest, SwitchesWithoutArguments) {
  // "-o" takes "prog.x" as its value, and neither word shows up among the linker options.
  Scan_Result r = Scan({"-M", "-P", "-R", "-f", "-n", "-o", "prog.x", ".ali", "-gvorn", "-Q"});
  EXPECT_TRUE(Link_State.Want_Default_Map && Link_State.Quillmap_Mode &&
              Link_State.Force_Response_File);
  EXPECT_FALSE(Link_State.Use_Run_Path || Link_State.Compile_Main_Body);
  EXPECT_EQ(Link_State.Executable_Name, "prog.x");
  // ".ali" alone is no library file name; the first linker option then names the main.
  EXPECT_EQ(r.Linker_Options, Strings({".ali", "-gvorn", "-Q"}));
  EXPECT_EQ(r.Main, ".ali.ali");
}

// Only "prog" has a library file beside it, so it becomes the main with ".ali" added, while
// "other" falls through to the linker options. The file may be empty.
TEST_F(VornlinkTest, NameWithoutSuffixBecomesTheMainWhenItsLibraryFileExists) {
  Test_Support::Temp_Dir dir;
  Test_Support::Write_File(dir / "prog.ali", "");
  Scan_Result r = Scan({dir / "prog", dir / "other"});
  EXPECT_EQ(r.Main, dir / "prog.ali");
  EXPECT_EQ(r.Linker_Options, Strings({dir / "other"}));
}

// The first word after "--ZQL=" names the compiler. The remaining words go to the link step, and
// to the binder as well except for "-l" and "-L". A bare "--LINK=true" leaves those link words in
// place.
TEST_F(VornlinkTest, CompilerAndLinkerWords) {
  Scan_Result r = Scan({"m.ali", "--ZQL=mycc -g2 -I/inc -lfoo -Lbar -O", "--LINK=true"});
  EXPECT_EQ(Link_State.Compiler_Name, "mycc");
  EXPECT_FALSE(Link_State.Default_Compiler_Used);
  EXPECT_TRUE(Link_State.Keep_Binder_Files);
  EXPECT_EQ(r.Binder_Options, Strings({"-g2", "-I/inc", "-O", "-vornws"}));
  EXPECT_EQ(r.Zql_Linker_Options, Strings({"-g2", "-I/inc", "-lfoo", "-Lbar", "-O"}));
  EXPECT_TRUE(Link_State.Linker_Given);
  // The count doubles as the index of the last directory, so the test stops here if there is none.
  ASSERT_GE(Osint::Source_Dir_Count(), 1);
  EXPECT_EQ(Osint::Source_Search_Dir(Osint::Source_Dir_Count()), "/inc/");
  // A linker with words of its own replaces the earlier words.
  Vornlink::Initialize();
  Link_State.Compiler_Name = "mipsel-linux-qob-zql-14";
  r = Scan({"m.ali", "--ZQL=mipsel-linux-qob-zql-14 -O", "--LINK=true -s"});
  EXPECT_TRUE(Link_State.Default_Compiler_Used);
  EXPECT_EQ(r.Zql_Linker_Options, Strings({"-s"}));
}

// Option lines of the binder's list and the duplicate pass.
Strings Classify(const Strings& lines) {
  for (const std::string& l : lines) Vornlink::Classify_Option_Line(l);
  // A "-shared" line is only remembered as a flag while lines are classified, so the switch is
  // added here, after all other options.
  if (Link_State.Shared_Runtime_Requested)
    Vornlink::Append(Vornlink::Linker_Options, Vornlink::Shared_Support_Switch);
  return Vornlink::Table_Strings(Vornlink::Linker_Options);
}

// The temporary directory holds just libvorn.a, and "-lvorn-14" finds it too, without the version
// suffix. With "-static" the line turns into the archive's path; with "-shared" it stays as
// written. Libraries that are not found, such as "-lplovd", stay as well. A "-static" following
// "-Xlinker" belongs to the linker and requests nothing.
TEST_F(VornlinkTest, OptionLines) {
  Test_Support::Temp_Dir dir;
  Test_Support::Write_File(dir / "libvorn.a", "!<arch>\n");
  std::string l = "-L" + dir.Path();
  EXPECT_EQ(Classify({"-Xlinker", "-static", "-L/x", l, "-lvorn", "-lplovd-14", "-lother"}),
            Strings({"-Xlinker", "-static", "-L/x", l, "-lplovd-14", "-lother"}));
  EXPECT_FALSE(Link_State.Static_Runtime_Requested);
  // Last_Index serves as the length, so the text is taken by count and not up to a terminator.
  EXPECT_EQ(
      std::string(Vornlink::Libpath.Data(), static_cast<size_t>(Vornlink::Libpath.Last_Index())),
      "/x:" + dir.Path());

  Vornlink::Initialize();
  EXPECT_EQ(Classify({"-L/", l, "-static", "-lvorn", "-lplovd"}),
            Strings({"-L/", l, dir / "libvorn.a", "-lplovd"}));

  Vornlink::Initialize();
  EXPECT_EQ(Classify({l, "-shared", "-lvorn-14"}), Strings({l, "-lvorn-14", "-shared-libzql"}));

  // Found with neither run-time kind asked for: the line goes.
  Vornlink::Initialize();
  EXPECT_EQ(Classify({l, "-lvorn-14"}), Strings({l}));
}

// The first stack setting wins. In the first case the pair for 20 is removed, "-Xlinker
// --stack=30" moves up and is removed by a later test, and "-Wl,--stack=40" then moves up past the
// tests and survives. In the second case "-a" moves up instead, so 40 is tested and removed.
// "--stack=" without a number does not count as a setting. "-shared-libzql" is added at the end
// unless a libzql switch is present or a linker was given.
TEST_F(VornlinkTest, DuplicatePass) {
  struct Case {
    Strings Options;
    Strings After;
    bool Linker_Given = false;
  };
  const Case cases[] = {
      {{"-Wl,--stack=10", "-Xlinker", "--stack=20", "-Xlinker --stack=30", "-Wl,--stack=40"},
       {"-Wl,--stack=10", "-Wl,--stack=40", "-shared-libzql"}},
      {{"-Wl,--stack=10", "-Xlinker", "--stack=20", "-a", "-Wl,--stack=40"},
       {"-Wl,--stack=10", "-a", "-shared-libzql"}},
      {{"-Xlinker", "--stack=20", "-Wl,--stack=10", "-Xlinker", "--stack=30"},
       // The entry that moves up after a removal meets only the later tests.
       {"-Xlinker", "--stack=20", "-Xlinker", "--stack=30", "-shared-libzql"}},
      {{"-Xlinker", "--stack=20", "-Xlinker", "--stack=30"},
       {"-Xlinker", "--stack=20", "-shared-libzql"}},
      {{"-shared-libzql", "-shared-libzql", "-shared-libzql", "-x"},
       {"-shared-libzql", "-shared-libzql", "-x"}},
      {{"-static-libzql", "-a", "-static-libzql"}, {"-static-libzql", "-a"}},
      {{"-Wl,--stack=", "-Xlinker", "--stack="},
       {"-Wl,--stack=", "-Xlinker", "--stack=", "-shared-libzql"}},
      {{"-a"}, {"-a"}, true},
  };
  for (const Case& c : cases) {
    Vornlink::Initialize();
    Link_State.Linker_Given = c.Linker_Given;
    for (const std::string& o : c.Options) Vornlink::Append(Vornlink::Linker_Options, o);
    Vornlink::Remove_Duplicate_Switches();
    // The first option labels a failing case, so every case needs at least one.
    EXPECT_EQ(Vornlink::Table_Strings(Vornlink::Linker_Options), c.After) << c.Options[0];
  }
}

// A backslash goes before each blank, tab, backslash and quote of either kind; other characters
// pass unchanged.
TEST_F(VornlinkTest, ResponseEntries) {
  EXPECT_EQ(Vornlink::Response_Entry("a b\\c\td\"e'f.o"), "a\\ b\\\\c\\\td\\\"e\\'f.o");
  EXPECT_EQ(Vornlink::Response_Entry("plain.o"), "plain.o");
}

// The list of a generated body, read in a directory of its own.
class BinderListTest : public VornlinkTest {
 protected:
  void SetUp() override {
    VornlinkTest::SetUp();
    // With a null buffer getcwd allocates the result, so it is copied and then freed.
    char* cwd = ::getcwd(nullptr, 0);
    Saved_Dir = cwd;
    std::free(cwd);
    ASSERT_EQ(::chdir(Dir.Path().c_str()), 0);
  }
  // The response file has a relative name, so it is deleted before the directory is changed back.
  // This also runs after tests that made no such file or have already deleted it.
  void TearDown() override {
    Vornlink::Delete_Response_File();
    EXPECT_EQ(::chdir(Saved_Dir.c_str()), 0);
  }
  void Read(const Strings& items, const std::string& before = "package body ada_main is\n") {
    std::string text = before + std::string(Vornlink::Begin_List_Line) + "\n";
    for (const std::string& i : items) text += "   --   " + i + "\n";
    // The end line closes with a carriage return and line feed, unlike the item lines, so the
    // reader must recognize it in that form too.
    text += std::string(Vornlink::End_List_Line) + "\r\n\nend ada_main;\n";
    Test_Support::Write_File(Dir / "b~main.adb", text);
    Link_State.Binder_Body_Name = "b~main.adb";
    Vornlink::Binder_Output_Reader();
  }
  Test_Support::Temp_Dir Dir;
  std::string Saved_Dir;
};

// Once the first option is met, every later line is an option, even "./late.o". The binder's
// objects occupy entries 2 to 3 because "cmd.o" already holds entry 1.
TEST_F(BinderListTest, ObjectsAndOptions) {
  Vornlink::Append(Vornlink::Linker_Objects, "cmd.o");
  Read({"./a.o", "./b.o", "-lx", "-ly", "./late.o"});
  EXPECT_EQ(Vornlink::Table_Strings(Vornlink::Linker_Objects),
            Strings({"cmd.o", "./a.o", "./b.o"}));
  EXPECT_EQ(Link_State.First_Binder_Object, 2);
  EXPECT_EQ(Link_State.Last_Binder_Object, 3);
  EXPECT_EQ(Vornlink::Table_Strings(Vornlink::Linker_Options), Strings({"-lx", "-ly", "./late.o"}));
  // Objects and the first option without the item prefix, later lines with it.
  EXPECT_EQ(Link_State.Projected_Link_Length, 6 + 6 + 4 + 12 + 17);
  EXPECT_TRUE(Link_State.Response_File_Name.empty());
}

// A name of 5002 characters must come through in one piece, and a list that ends without an option
// leaves the option table empty.
TEST_F(BinderListTest, LongLinesAndAnEmptyOptionList) {
  std::string long_name(5000, 'n');
  Read({long_name + ".o", "short.o"});
  EXPECT_EQ(Vornlink::Table_Strings(Vornlink::Linker_Objects),
            Strings({long_name + ".o", "short.o"}));
  EXPECT_EQ(Vornlink::Linker_Options.Last_Index(), 0);
}

TEST_F(BinderListTest, ResponseFileBeyondTheLimit) {
  // 8192 exactly: no response file; one more character: one.
  for (int extra : {0, 1}) {
    Vornlink::Initialize();
    Link_State.Tool_Base_Name = "vornlink";
    // Subtracted from the limit are the object's own extra one, three for "-x" with its one, and
    // two for ".o". With extra 0 the name has 8188 characters, and 8189 + 3 = 8192.
    std::string object = std::string(8192 - 1 - 3 - 2 + static_cast<size_t>(extra), 'o') + ".o";
    Read({object, "-x"});
    EXPECT_EQ(Link_State.Projected_Link_Length, 8192 + extra);
    EXPECT_EQ(Link_State.Response_File_Name.empty(), extra == 0);
    if (extra == 1) {
      EXPECT_EQ(Link_State.Response_File_Name.size(), 11u);
      EXPECT_EQ(Link_State.Response_File_Name.substr(0, 5), "VORN-");
      EXPECT_EQ(Test_Support::Read_File(Dir / Link_State.Response_File_Name), object + "\n");
      EXPECT_EQ(Vornlink::Table_Strings(Vornlink::Linker_Objects),
                Strings({"-Wl,@" + Link_State.Response_File_Name}));
      Vornlink::Delete_Response_File();
    }
  }
}

// The file holds the escaped names, while Response_File_Objects keeps them as they were read.
// "cmd.o" stays on the command line, ahead of the file reference.
TEST_F(BinderListTest, ForcedResponseFileReplacesOnlyTheBinderObjects) {
  Link_State.Force_Response_File = true;
  Vornlink::Append(Vornlink::Linker_Objects, "cmd.o");
  Read({"dir name/a.o", "b\\.o"});
  ASSERT_FALSE(Link_State.Response_File_Name.empty());
  EXPECT_EQ(Test_Support::Read_File(Dir / Link_State.Response_File_Name),
            "dir\\ name/a.o\nb\\\\.o\n");
  EXPECT_EQ(Vornlink::Table_Strings(Vornlink::Linker_Objects),
            Strings({"cmd.o", "-Wl,@" + Link_State.Response_File_Name}));
  EXPECT_EQ(Vornlink::Table_Strings(Vornlink::Response_File_Objects),
            Strings({"dir name/a.o", "b\\.o"}));
  // The name is copied first so that the check after the deletion does not depend on what is left
  // in Link_State.
  std::string name = Link_State.Response_File_Name;
  Vornlink::Delete_Response_File();
  EXPECT_FALSE(Test_Support::File_Exists(Dir / name));
}

// Even when forced, a response file needs at least one binder object; a lone option does not cause
// one.
TEST_F(BinderListTest, NoBinderObjectMakesNoResponseFile) {
  Link_State.Force_Response_File = true;
  Read({"-lx"});
  EXPECT_TRUE(Link_State.Response_File_Name.empty());
  EXPECT_EQ(Vornlink::Linker_Objects.Last_Index(), 0);
}

}  // namespace
