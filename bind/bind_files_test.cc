// The generated files' names and writing, and the list files.
#include "bind/bind_files.h"

#include "bind/bind_test_support.h"
#include "core/output.h"

namespace {

using Bind_Test::Exists;
using Bind_Test::Read_File;
using Bind_Test::Write_File;

using BindFilesTest = Bind_Test::Binder_Fixture;

// Writes a spec and then its body, in that order: closing the spec only leaves it waiting, and
// closing the body gives both files their names. The trailing blanks in the line show that text is
// written unchanged.
void Write_Both(std::string_view output_name, int32_t index) {
  Bind_Files::Current_Main_File_Index = index;
  for (char kind : {'s', 'b'}) {
    Bind_Files::Create_Generated_File(output_name, kind);
    Bind_Files::Write_Generated_Line(std::string("kind ") + kind + "   ");
    Bind_Files::Close_Generated_File();
  }
}

// A default name loses its directory and only its last suffix, so "a.b.ali" gives "b~a.b". Index 0
// falls back to the first main file. A given name is kept for the body, while its last letter
// becomes 's' for the spec.
TEST_F(BindFilesTest, GeneratedFileNames) {
  struct Case {
    std::vector<std::string> mains;
    int32_t index;
    std::string output;
    std::string spec, body;
  } cases[] = {
      {{"obj/hello.ali"}, 1, "", "b~hello.ads", "b~hello.adb"},
      {{"a.b.ali"}, 1, "", "b~a.b.ads", "b~a.b.adb"},
      {{"a.ali", "b.ali"}, 2, "", "b~b.ads", "b~b.adb"},
      {{"a.ali", "b.ali"}, 1, "", "b~a.ads", "b~a.adb"},
      {{"a.ali"}, 0, "", "b~a.ads", "b~a.adb"},
      {{"m.ali"}, 1, "x/y.adb", "x/y.ads", "x/y.adb"},
  };
  ::mkdir("x", 0777);
  ::mkdir("obj", 0777);
  for (const Case& c : cases) {
    // Starts each case with its own list of main files, so that the index counts only those.
    Osint::Initialize_Main_Files();
    for (const std::string& m : c.mains) Osint::Add_Command_Line_File(m, -1);
    Write_Both(c.output, c.index);
    EXPECT_EQ(Read_File(c.spec), "kind s   \n") << c.spec;
    EXPECT_EQ(Read_File(c.body), "kind b   \n") << c.body;
    // The body is created last, so its name is the one remembered.
    EXPECT_EQ(Namet::Name_Text(Bind_Files::Last_Generated_File()), c.body);
    ::unlink(c.spec.c_str());
    ::unlink(c.body.c_str());
  }
  // The directory of the main file is dropped; the output goes to the working directory.
  EXPECT_FALSE(Exists("obj/b~hello.adb"));
}

TEST_F(BindFilesTest, ExistingFileIsReplacedAndDeletedFileNeverAppears) {
  Osint::Add_Command_Line_File("main.ali", -1);
  Write_File("b~main.ads", "old old old old\n");
  Write_Both("", 1);
  EXPECT_EQ(Read_File("b~main.ads"), "kind s   \n");

  // The earlier pair is already renamed, so this body is open alone. Deleting it abandons the
  // temporary and never touches the finished file.
  Bind_Files::Create_Generated_File("", 'b');
  Bind_Files::Write_Generated_Line("partial");
  Bind_Files::Delete_Generated_File();
  EXPECT_EQ(Read_File("b~main.adb"), "kind b   \n");  // the earlier file stays as it was
  std::string listing;
  for (const char* f : {"b~main.ads", "b~main.adb"}) listing += Exists(f) ? "y" : "n";
  EXPECT_EQ(listing, "yy");
}

TEST_F(BindFilesTest, CreationFailureIsFatal) {
  // The missing directory makes opening fail, which ends the run with status 4 before any line is
  // written.
  EXPECT_EXIT(Bind_Files::Create_Generated_File("no/such/dir/p.adb", 'b'),
              ::testing::ExitedWithCode(4), "^vornbind: Cannot create: no/such/dir/p.adb\n$");
  EXPECT_EXIT(Bind_Files::Open_Listing_File("no/such/list.txt"), ::testing::ExitedWithCode(4),
              "^vornbind: cannot create list file: no/such/list.txt\n$");
}

TEST_F(BindFilesTest, ListFileTakesTheOutputUntilClosed) {
  Write_File("list.txt", "a much longer earlier content\n");
  testing::internal::CaptureStdout();
  Bind_Files::Open_Listing_File("list.txt");
  Output::Put_String_Line("first");
  // No line end follows, so the file must end exactly here once closing has written out what was
  // buffered.
  Output::Put_String("second");
  Bind_Files::Close_Listing_File();
  Output::Put_String_Line("after");
  Bind_Files::Close_Listing_File();  // nothing open: nothing happens
  // Output is buffered, so "after" must be flushed before the captured text is read.
  Output::Flush_Buffer();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "after\n");
  EXPECT_EQ(Read_File("list.txt"), "first\nsecond");
}

}  // namespace
