/*
 * Checks the writer in two ways. The format tests fill in records and compare the rendered text
 * with text spelled out by hand, without touching the disk. The writing tests work in temporary
 * directories, read the result back and list the directory to show that no temporary file stays
 * behind. Minimal_File and Minimal_Text describe the same file as record and as text, so a change
 * to one needs the matching change to the other.
 */
#include "libinfo/ali_writer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fake_file_system.h"
#include "tests/support/support.h"

namespace {

const std::string Version_Line(Test_Support::Library_Version_Line);

using namespace Ali_Writer;

using Test_Support::Read_File;

// The names in a directory, sorted.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, which fails the comparisons below
  // because they all expect a name.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    ::closedir(d);
  }
  // readdir promises no order, so the names are sorted to make the lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// A library file of one unit, and its text.
Library_File Minimal_File() {
  Library_File f;
  Unit_Line u;
  u.Unit_Name = "hello%b";
  u.Source_File = "hello.adb";
  f.Units.push_back(u);
  return f;
}
// The 110 letters are 90 boolean states plus two 'n' for each of the ten valued restrictions.
// Version_Line has to stay defined above this, since constants in one file are initialized in the
// order of their definitions.
const std::string Minimal_Text =
    Version_Line + "P\nR " + std::string(110, 'n') + "\nU hello%b hello.adb 00000000\n";

TEST(AliWriter, MinimalFileHasVersionConfigurationRestrictionsAndUnit) {
  EXPECT_EQ(Render_Library_File(Minimal_File()), Minimal_Text);
}

TEST(AliWriter, EveryLineKindInFormatOrder) {
  Library_File f;
  f.Has_Main_Line = true;
  f.Main.Kind = 'F';
  f.Main.Priority = 10;
  f.Main.Time_Slice = 5;
  f.Main.CPU = 2;
  f.Arguments = {"-O2 -g", "-vornwa"};
  f.Kernels = {"kern"};
  f.Configuration = {"NO", "ZX"};
  // Positions 0 and 89 are the two ends of the boolean states, so a shift by one at either end
  // shows up.
  f.Restrictions.Boolean_States[0] = 'r';
  f.Restrictions.Boolean_States[89] = 'v';
  f.Restrictions.Valued[0].Applies = true;
  f.Restrictions.Valued[0].Value = 10;
  f.Restrictions.Valued[1].Violated = true;
  f.Restrictions.Valued[1].Count = 3;
  f.Restrictions.Valued[1].Count_Is_Lower_Bound = true;
  f.Restrictions.No_Dependences = {"ada.calendar"};
  f.Interrupt_States.push_back({2, 'u', 7});
  f.Dispatching.push_back({'F', 1, 9, 12});
  Unit_Line b;
  b.Unit_Name = "p%b";
  b.Source_File = "p.adb";
  b.Version = "0123abcd";
  b.Attributes = {"NE", "PK"};
  With_Line w;
  w.Unit_Name = "q%s";
  w.Source_File = "q.adb";
  w.Library_File = "q.ali";
  w.Elaborate = true;
  w.Elaborate_All = true;
  w.Elab_All_Desirable = true;
  w.Elab_Desirable = true;
  b.Withs.push_back(w);
  With_Line y;
  // With no source file set, this line has to end after the unit name.
  y.Key = 'Y';
  y.Unit_Name = "r%s";
  b.Withs.push_back(y);
  b.Has_Stacks_Line = true;
  b.Primary_Stacks = 1;
  b.Secondary_Stacks = 2;
  // The second option covers each treatment: the quotes are doubled, the line feed becomes {0A}
  // and the opening brace {7B}, while '}' and '~' stay. '~' is 0x7E, the last character written as
  // it is.
  b.Linker_Options = {"-lm", "say \"hi\"\n{x}~"};
  b.Notes.push_back({'a', 3, 4, "", ""});
  b.Notes.push_back({'b', 5, 6, "other.adb", "some text"});
  Unit_Line s;
  s.Unit_Name = "p%s";
  s.Source_File = "p.ads";
  s.Attributes = {"EB", "PK", "PR"};
  f.Units = {b, s};
  f.Tokens = {"tok"};
  // The checksum starts with a zero digit, which must not be lost, and the reference line of 0
  // must leave no reference behind.
  f.Dependencies.push_back({"p.ads", "20240102030405", 0x0a1b2c3d, "p%s", 0, ""});
  f.Dependencies.push_back({"my file.adb", "20240102030405", 0xffffffff, "p.sub", 12, "x.prep"});
  Graph_Line ga;
  ga.Kind = 'a';
  ga.Encoding = 'e';
  Graph_Line gc;
  gc.Kind = 'c';
  gc.Construct_Kind = 'b';
  gc.Spec_Placement = 's';
  gc.Body_Placement = 'b';
  gc.First = {"p", "p", 1, 9, "none"};
  Graph_Line gr;
  gr.Kind = 'r';
  gr.Relation_Kind = 'c';
  // Extra_Name keeps its default here, which is the "none" before the first signature in the
  // expected line.
  gr.First = {"p", "p", 1, 9, "none"};
  gr.Target = {"q", "q", 2, 4, "none"};
  f.Graph = {ga, gc, gr};
  f.Cross_References = {"1 p.ads"};

  // One 'r', 88 'n' and one 'v' make the 90 boolean states. "r10n" and "nv3+" are the first two
  // valued restrictions, and the other eight give 16 'n'.
  std::string positional =
      std::string("r") + std::string(88, 'n') + "v" + "r10n" + "nv3+" + std::string(16, 'n');
  EXPECT_EQ(Render_Library_File(f),
            Version_Line +
                "M F 10 T=5 C=2 W=b\n"
                "A -O2 -g\n"
                "A -vornwa\n"
                "K kern\n"
                "P NO ZX\n"
                "R " +
                positional +
                "\n"
                "R ada.calendar\n"
                "I 2 u 7\n"
                "S F 1 9 12\n"
                "U p%b p.adb 0123abcd NE PK\n"
                "W q%s q.adb q.ali E EA AD ED\n"
                "Y r%s\n"
                "T 1 2\n"
                "L \"-lm\"\n"
                "L \"say \"\"hi\"\"{0A}{7B}x}~\"\n"
                "N a3:4\n"
                "N b5:6:other.adb some text\n"
                "U p%s p.ads 00000000 EB PK PR\n"
                "E tok\n"
                "D p.ads 20240102030405 0a1b2c3d p%s\n"
                "D \"my file.adb\" 20240102030405 ffffffff p.sub 12:x.prep\n"
                "G a e\n"
                "G c b s b [p p 1 9 none]\n"
                "G r c none [p p 1 9 none] [q q 2 4 none]\n"
                "X 1 p.ads\n");
}

TEST(AliWriter, MainLineForms) {
  struct Case {
    // The initializers follow the field order: kind, priority, time slice, CPU, encoding letter,
    // Write_Encoding.
    Main_Line main;
    const char* text;
  } cases[] = {
      {{'P', -1, -1, -1, 'b', false}, "M P\n"},
      {{'P', -1, -1, -1, 'b', true}, "M P W=b\n"},
      {{'P', 7, -1, -1, '8', true}, "M P 7 W=8\n"},
      {{'F', -1, -1, 3, 'b', true}, "M F C=3 W=b\n"},
  };
  for (const Case& c : cases) {
    Library_File f;
    f.Has_Main_Line = true;
    f.Main = c.main;
    std::string text = Render_Library_File(f);
    // The version line comes first, so the M line always has a line feed before it to search for.
    size_t at = text.find("\nM ");
    ASSERT_NE(at, std::string::npos);
    // The text starts one past the line feed at "at", so the distance from "at" to the next line
    // feed is just the length that includes that line feed.
    EXPECT_EQ(text.substr(at + 1, text.find('\n', at + 1) - at), c.text);
  }
}

TEST(AliWriter, NamedRestrictionsForm) {
  Library_File f;
  f.Restrictions.Named_Form = true;
  f.Restrictions.Named.push_back({false, "MAX_TASKS", true, 4, false});
  // Has_Value is false, so the value 0 must not appear as "=0".
  f.Restrictions.Named.push_back({true, "NO_DELAY", false, 0, false});
  f.Restrictions.Named.push_back({true, "MAX_TASKS", true, 2, true});
  f.Restrictions.No_Dependences = {"ada.text_io"};
  // The file has no units or dependencies, so the text ends with the restrictions.
  EXPECT_EQ(Render_Library_File(f), Version_Line +
                                        "P\nRN\nRR MAX_TASKS=4\nRV NO_DELAY\nRV MAX_TASKS=2+\n"
                                        "R ada.text_io\n");
}

TEST(AliWriter, FragmentsQuoteAndEscape) {
  EXPECT_EQ(Render_Checksum(0), "00000000");
  EXPECT_EQ(Render_Checksum(0xDEADBEEF), "deadbeef");
  EXPECT_EQ(Quote_File_Name_If_Needed("a.adb"), "a.adb");
  EXPECT_EQ(Quote_File_Name_If_Needed("a b.adb"), "\"a b.adb\"");
  // Three quotes come out in front: the opening one and the name's own quote doubled.
  EXPECT_EQ(Quote_File_Name_If_Needed("\"q.adb"), "\"\"\"q.adb\"");
  // The length is given because a string built from the pointer alone would end at the zero byte.
  EXPECT_EQ(Escape_Linker_Option(std::string("a\0b", 3)), "a{00}b");
  EXPECT_EQ(Escape_Linker_Option("\x7f"), "{7F}");
}

TEST(AliWriter, WritesThroughRenameAndReplacesOldFile) {
  Test_Support::Temp_Dir dir;
  std::string path = Test_Support::Write_File(dir / "x.ali", "old");
  std::string error;
  ASSERT_TRUE(Write_Library_File(path, Minimal_File(), error)) << error;
  EXPECT_EQ(Read_File(path), Minimal_Text);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"x.ali"});  // only the file is there
}

TEST(AliWriter, FinalNameAtTheLengthLimit) {
  // The temporary file's name must not be longer than the final one.
  Test_Support::Temp_Dir dir;
  // 251 letters and ".ali" make 255 characters, the usual limit for one file name on Linux.
  const std::string name = std::string(251, 'n') + ".ali";
  std::string error;
  ASSERT_TRUE(Write_Library_File(dir / name, Minimal_File(), error)) << error;
  EXPECT_EQ(Read_File(dir / name), Minimal_Text);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{name});
}

TEST(AliWriter, FailureLeavesNothingBehind) {
  Test_Support::Temp_Dir temp;
  const std::string& dir = temp.Path();
  std::string error;
  Library_File f;
  // The parent directory does not exist, so the very first step, creating the temporary file,
  // fails.
  EXPECT_FALSE(Write_Library_File(dir + "/missing/x.ali", f, error));
  EXPECT_NE(error.find("cannot create"), std::string::npos);
  // A directory in the way of the rename: the temporary file is removed.
  std::string blocked = dir + "/blocked.ali";
  ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0);
  // The inner directory makes the blocking one non-empty, and the last check shows that its
  // contents survive.
  ASSERT_EQ(::mkdir((blocked + "/inner").c_str(), 0755), 0);
  EXPECT_FALSE(Write_Library_File(blocked, f, error));
  EXPECT_NE(error.find("cannot rename"), std::string::npos);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"blocked.ali"});
  EXPECT_EQ(Entries(blocked), std::vector<std::string>{"inner"});
}

TEST(AliWriter, FullDiskKeepsTheOldFile) {
  Test_Support::Temp_Dir dir;
  std::string path = dir / "p.ali";
  Library_File f;
  std::string error;
  // The old file is written before the fake file system is installed, so that this write succeeds.
  ASSERT_TRUE(Write_File_Atomically(path, "old\n", error)) << error;
  File_Services::Fake_File_System fake;
  fake.Disk_Full.insert(path);
  File_Services::Set_File_System(&fake);
  // The result is kept and checked only after the fake is taken out again. An ASSERT that returned
  // early in between would leave a pointer to a destroyed local object installed.
  bool written = Write_Library_File(path, f, error);
  File_Services::Set_File_System(nullptr);
  EXPECT_FALSE(written);
  // The message names the final path, although the text goes to a temporary file first.
  EXPECT_EQ(error, "cannot write " + path + ": No space left on device");
  EXPECT_EQ(Read_File(path), "old\n");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"p.ali"})
      << "a temporary file was left behind";
}

}  // namespace
