// vornname over directories of sources, end to end with the stand-in
// compiler: the classification of files by the three kinds of pattern, the
// units listed, and the pragmas file that replaces an earlier one.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

const std::string Banner =
    "\nVORNNAME 14.2.0\n"
    "Copyright (C) 2001-2024, The Vorn Developers\n";

using Files = std::vector<std::pair<std::string, std::string>>;

class VornnameScanTest : public ::testing::Test {
 protected:
  E2e::Run_Result Run(std::vector<std::string> args, Files files = {}, std::vector<std::string> env = {},
                      std::string argv0 = "") {
    env.push_back("ZQL_STANDIN_LOG=" + Dir / "zql.log");
    return E2e::Run_Tool("vornname", {.Args = std::move(args), .Env = std::move(env),
                                      .Argv0 = std::move(argv0), .Work_Dir = Dir.Path(),
                                      .Files = std::move(files)});
  }
  // The names in the work directory, sorted, without the compiler's log.
  std::vector<std::string> Listing(const std::string& sub = "") {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir / sub))
      if (e.path().filename() != "zql.log") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  E2e::Temp_Dir Dir;
};

TEST_F(VornnameScanTest, ExcludedForeignAndUnmatchedFiles) {
  // An excluded file that a naming pattern also matches is excluded; a
  // subdirectory that a pattern matches is not looked at; a foreign source
  // is recorded but gives no pragma.  Nothing is compiled, so the compiler
  // is never looked for (the tool's name would not do for it).
  ASSERT_EQ(::mkdir((Dir / "sub.ads").c_str(), 0755), 0);
  E2e::Write_File(Dir / "vorn.adc", "pragma Old;\n");
  E2e::Run_Result r = Run({"-v", "-v", "*.ads", "-x", "*_x.ads", "-f*.c"},
                          {{"a.c", "int a;\n"}, {"notes.txt", "x\n"}, {"skip_x.ads", "package S is end S;\n"},
                           {"sub.ads/inner.ads", "package I is end I;\n"}},
                          {}, "namer");
  EXPECT_EQ(r.Stdout, Banner +
                          "Processing directory \".\"\n"
                          "   Checking \"a.c\":\n"
                          "foreign source\n"
                          "   Checking \"notes.txt\":\n"
                          "no match\n"
                          "   Checking \"skip_x.ads\":\n"
                          "excluded\n"
                          "   Checking \"vorn.adc\":\n"
                          "no match\n"
                          "Creating new file \"vorn.adc\"\n"
                          "\n");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  // The earlier file is replaced by an empty one.
  EXPECT_EQ(E2e::Read_File(Dir / "vorn.adc"), "");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.c", "notes.txt", "skip_x.ads", "sub.ads", "vorn.adc"}));
  EXPECT_FALSE(E2e::File_Exists(Dir / "zql.log"));
}

TEST_F(VornnameScanTest, DirectoriesOncePerSection) {
  // A directory named twice in a section is scanned once, and once more in
  // the next section; "src" and "src/" are two directories.  A section
  // without a directory scans ".".
  E2e::Run_Result r = Run({"-v", "-d", "src", "-dsrc", "-d", "src/", "-f*.c", "--and", "-d", "src", "-f",
                           "*.c", "--and", "-fnone"},
                          {{"src/a.c", "int a;\n"}});
  EXPECT_EQ(r.Stdout, Banner +
                          "Processing directory \"src\"\n"
                          "Processing directory \"src/\"\n"
                          "Processing directory \"src\"\n"
                          "Processing directory \".\"\n"
                          "Creating new file \"vorn.adc\"\n"
                          "\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(E2e::Read_File(Dir / "vorn.adc"), "");
}

TEST_F(VornnameScanTest, DirectoryListFile) {
  // Every non-empty line of the "-D" file names a directory.
  E2e::Run_Result r = Run({"-v", "-D", "dirs.txt", "-f*.c"},
                          {{"dirs.txt", "one\n\ntwo\nthree"}, {"one/a.c", ""}, {"two/b.c", ""}});
  EXPECT_EQ(r.Stdout, Banner +
                          "Processing directory \"one\"\n"
                          "Processing directory \"two\"\n"
                          "Processing directory \"three\"\n");
  EXPECT_EQ(r.Stderr, "vornname: cannot open directory \"three\"\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_FALSE(E2e::File_Exists(Dir / "vorn.adc"));
}

TEST_F(VornnameScanTest, PragmasFileInAnotherDirectory) {
  // The tool moves into the pragmas file's directory: relative source
  // directories are taken from there, and a section without one scans it.
  ASSERT_EQ(::mkdir((Dir / "cfg").c_str(), 0755), 0);
  E2e::Run_Result r = Run({"-v", "-c", "cfg/names.adc", "-d", "../src", "-f*.c", "--and", "-f*.c"},
                          {{"src/a.c", ""}, {"vorn.adc", "kept\n"}});
  EXPECT_EQ(r.Stdout, Banner +
                          "Processing directory \"../src\"\n"
                          "Processing directory \".\"\n"
                          "Creating new file \"names.adc\"\n"
                          "\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(E2e::Read_File(Dir / "cfg/names.adc"), "");
  EXPECT_EQ(E2e::Read_File(Dir / "vorn.adc"), "kept\n");
  EXPECT_EQ(Listing("cfg"), (std::vector<std::string>{"names.adc"}));
}

TEST_F(VornnameScanTest, PragmasFileThatCannotBeReplaced) {
  // A directory where the pragmas file should be: the message, status 4,
  // and neither the directory nor anything else changed.
  ASSERT_EQ(::mkdir((Dir / "names.adc").c_str(), 0755), 0);
  E2e::Run_Result r = Run({"-cnames.adc", "-f*.c"}, {{"a.c", ""}, {"names.adc/keep", "k"}});
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "vornname: cannot create new \"names.adc\"\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(E2e::Read_File(Dir / "names.adc/keep"), "k");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.c", "names.adc"}));
}

TEST_F(VornnameScanTest, PragmasFileInAReadOnlyDirectory) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only directory";
  ASSERT_EQ(::mkdir((Dir / "ro").c_str(), 0755), 0);
  E2e::Write_File(Dir / "ro/vorn.adc", "old\n");
  ASSERT_EQ(::chmod((Dir / "ro").c_str(), 0555), 0);
  E2e::Run_Result r = Run({"-c", "ro/vorn.adc", "-f*.c"});
  ::chmod((Dir / "ro").c_str(), 0755);
  EXPECT_EQ(r.Stderr, "vornname: cannot create new \"ro/vorn.adc\"\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(E2e::Read_File(Dir / "ro/vorn.adc"), "old\n");
}

}  // namespace
