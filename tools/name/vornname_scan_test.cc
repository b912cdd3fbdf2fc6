// vornname over directories of sources, end to end with the stand-in
// compiler: the classification of files by the three kinds of pattern, the
// units listed, and the pragmas file that replaces an earlier one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/fake_file_system.h"
#include "tests/e2e/harness.h"

namespace {

const std::string Banner =
    "\nVORNNAME 14.2.0\n"
    "Copyright (C) 2001-2024, The Vorn Developers\n";

using Files = std::vector<std::pair<std::string, std::string>>;

class VornnameScanTest : public ::testing::Test {
 protected:
  E2e::Run_Result Run(std::vector<std::string> args, Files files = {},
                      std::vector<std::string> env = {}, std::string argv0 = "") {
    env.push_back("ZQL_STANDIN_LOG=" + Dir / "zql.log");
    return E2e::Run_Tool("vornname", {.Args = std::move(args),
                                      .Env = std::move(env),
                                      .Argv0 = std::move(argv0),
                                      .Work_Dir = Dir.Path(),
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
  // Verbose mode names the directory of the temporary files once, on the
  // first compilation (the harness sets TMPDIR to the work directory).
  std::string Tmpdir_Line() { return "TMPDIR = \"" + Dir.Path() + "\"\n"; }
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
                          {{"a.c", "int a;\n"},
                           {"notes.txt", "x\n"},
                           {"skip_x.ads", "package S is end S;\n"},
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
  EXPECT_EQ(Listing(),
            (std::vector<std::string>{"a.c", "notes.txt", "skip_x.ads", "sub.ads", "vorn.adc"}));
  EXPECT_FALSE(E2e::File_Exists(Dir / "zql.log"));
}

TEST_F(VornnameScanTest, DirectoriesOncePerSection) {
  // A directory named twice in a section is scanned once, and once more in
  // the next section; "src" and "src/" are two directories.  A section
  // without a directory scans ".".
  E2e::Run_Result r = Run({"-v", "-d", "src", "-dsrc", "-d", "src/", "-f*.c", "--and", "-d", "src",
                           "-f", "*.c", "--and", "-fnone"},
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

TEST_F(VornnameScanTest, PragmasFileNames) {
  // A "-c" written alone takes the next argument, "-x" included; "-c" with
  // one attached character names a one-character file; "-h" shows the
  // usage and the run goes on.
  E2e::Run_Result r = Run({"-c", "-x", "-fnone"});
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"-x"}));
  r = Run({"-h", "-cy", "-fnone"});
  EXPECT_EQ(r.Stdout.substr(0, 7), "Usage: ");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"-x", "y"}));
  // A path without a file name.
  ASSERT_EQ(::mkdir((Dir / "cfg").c_str(), 0755), 0);
  r = Run({"-c", "cfg/", "-fnone"});
  EXPECT_EQ(r.Stderr, "vornname: cannot create new \"cfg/\"\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(Listing("cfg"), std::vector<std::string>{});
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

// The environment that stages failures for the programs a test runs.
std::string Fake_Disk(const std::vector<std::pair<std::string, std::string>>& lines) {
  return std::string(File_Services::Fake_File_System::Environment_Variable) + "=" +
         File_Services::Fake_File_System::Environment_Text(lines);
}

TEST_F(VornnameScanTest, PragmasFileInAReadOnlyDirectory) {
  // Through the fake, so that it holds for root too.
  ASSERT_EQ(::mkdir((Dir / "ro").c_str(), 0755), 0);
  E2e::Write_File(Dir / "ro/vorn.adc", "old\n");
  E2e::Run_Result r =
      Run({"-c", "ro/vorn.adc", "-f*.c"}, {}, {Fake_Disk({{"unwritable-directory", Dir / "ro"}})});
  EXPECT_EQ(r.Stderr, "vornname: cannot create new \"ro/vorn.adc\"\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(E2e::Read_File(Dir / "ro/vorn.adc"), "old\n");
  EXPECT_EQ(Listing("ro"), std::vector<std::string>{"vorn.adc"});
}

// A pragmas file written onto a full disk: "disk full", and the old file
// as it was, with no temporary beside it.
TEST_F(VornnameScanTest, PragmasFileOnAFullDisk) {
  E2e::Write_File(Dir / "vorn.adc", "old\n");
  E2e::Run_Result r = Run({"*.ads"}, {{"a.ads", "package A is\nend A;\n"}},
                          {Fake_Disk({{"disk-full", Dir / "vorn.adc"}})});
  EXPECT_EQ(r.Stderr, "vornname: disk full\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(E2e::Read_File(Dir / "vorn.adc"), "old\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.ads", "vorn.adc"}));
}

// A compiler that cannot write its unit listing (the file system of
// TMPDIR full): an error naming the temporary file and the cause, and the
// old pragmas file as it was, with no temporary left.
TEST_F(VornnameScanTest, ListingOnAFullDisk) {
  E2e::Write_File(Dir / "names.adc", "old\n");
  const std::string temp = Dir / "VORN-TEMP-000001.TMP";
  E2e::Run_Result r = Run({"-cnames.adc", "*.ada"}, {{"a.ada", "package A is\nend A;\n"}},
                          {Fake_Disk({{"stdout-full", ""}, {"disk-full", temp}})});
  EXPECT_EQ(r.Stderr,
            "vornname: could not write temporary file " + temp + ": No space left on device\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(E2e::Read_File(Dir / "names.adc"), "old\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.ada", "names.adc"}));
}

// An interrupt signal while the compiler runs (one that blocks): the run
// ends by the signal, its listing temporary removed, the old pragmas file
// as it was.
TEST_F(VornnameScanTest, InterruptRemovesTheListingTemporary) {
  ASSERT_EQ(::mkdir((Dir / "bin").c_str(), 0755), 0);
  const std::string compiler = E2e::Write_Blocking_Program(Dir / "bin", "mipsel-linux-qob-zql-14");
  E2e::Write_File(Dir / "names.adc", "old\n");
  E2e::Write_File(Dir / "a.ada", "package A is\nend A;\n");
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool group : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (group ? " to the group" : ""));
      E2e::Run_Result r =
          E2e::Run_Tool("vornname", {.Args = {"-cnames.adc", "*.ada"},
                                     .Env = {"PATH=" + Dir / "bin" + ":/usr/bin:/bin"},
                                     .Argv0 = "vornname",
                                     .Work_Dir = Dir.Path(),
                                     .Interrupt_Signal = sig,
                                     .Interrupt_When = compiler + ".ready",
                                     .Interrupt_Group = group});
      E2e::Stop_Blocking_Program(compiler + ".ready");
      EXPECT_TRUE(E2e::File_Exists(compiler + ".ready"));
      ::unlink((compiler + ".ready").c_str());
      EXPECT_EQ(r.Signal, sig);
      EXPECT_EQ(r.Status, 128 + sig);
      EXPECT_EQ(E2e::Read_File(Dir / "names.adc"), "old\n");
      EXPECT_EQ(Listing(), (std::vector<std::string>{"a.ada", "bin", "names.adc"}));
    }
  }
}

std::string Pragma(std::string_view unit, std::string_view kind, std::string_view file,
                   std::string_view index = "") {
  return "pragma Source_File_Name\n  (" + std::string(unit) + ",\n   " + std::string(kind) +
         "_File_Name => \"" + std::string(file) + "\"" +
         (index.empty() ? std::string() : ", Index => " + std::string(index)) + ");\n";
}

const Files Sources = {
    {"a.ads", "package A is\nend A;\n"},
    {"a.adb", "package body A is\nend A;\n"},
    {"multi.ada",
     "--  two units\npackage P is\n   procedure Q;\nend P;\n\npackage body P is\n"
     "   procedure Q is null;\nend P;\n"},
    {"broken.ads", "package Broken is\n   garbage here\n"},
    {"readme.txt", "not Ada\n"},
};

TEST_F(VornnameScanTest, UnitsOfADirectory) {
  // A file of one unit gives a pragma without index, a file of two units
  // one with index 1 and one with index 2; a file the compiler rejects and
  // a symbolic link to a source are compiled like the others.
  ASSERT_EQ(::symlink("a.ads", (Dir / "link.ads").c_str()), 0);
  E2e::Run_Result r = Run({"-v", "*.ad?", "*.ada"}, Sources);
  EXPECT_EQ(r.Stdout, Banner +
                          "Processing directory \".\"\n"
                          "   Checking \"a.adb\":\n" +
                          Tmpdir_Line() +
                          "      body of A\n"
                          "   Checking \"a.ads\":\n"
                          "      spec of A\n"
                          "   Checking \"broken.ads\":\n"
                          "      not a unit\n"
                          "   Checking \"link.ads\":\n"
                          "      spec of A\n"
                          "   Checking \"multi.ada\":\n"
                          "      spec of P\n"
                          "      body of P\n"
                          "Creating new file \"vorn.adc\"\n"
                          "\n");
  // The compiler's diagnostics went into its listing, not to the user.
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(E2e::Read_File(Dir / "vorn.adc"),
            Pragma("A", "Body", "a.adb") + Pragma("A", "Spec", "a.ads") +
                Pragma("A", "Spec", "link.ads") + Pragma("P", "Spec", "multi.ada", "1") +
                Pragma("P", "Body", "multi.ada", "2"));
  // No temporary file is left behind.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.adb", "a.ads", "broken.ads", "link.ads",
                                                 "multi.ada", "readme.txt", "vorn.adc"}));
}

TEST_F(VornnameScanTest, SectionsAndTheCompilerArguments) {
  // Each section has its own patterns; a unit found in two sections gives
  // two identical pragmas.  Every compilation gets the same switches, the
  // preprocessor switches among them, and the file's path.
  E2e::Run_Result r = Run({"-d", "src", "*.ads", "-vorneDX=1", "--and", "-dsrc", "-d", "other",
                           "*.ad?", "-vornep=prep.txt", "-x", "*b"},
                          {{"src/a.ads", "package A is\nend A;\n"},
                           {"src/a.adb", "package body A is\nend A;\n"},
                           {"other/b.ads", "package B is\nend B;\n"}});
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(
      E2e::Read_File(Dir / "vorn.adc"),
      Pragma("A", "Spec", "a.ads") + Pragma("A", "Spec", "a.ads") + Pragma("B", "Spec", "b.ads"));
  std::string log = E2e::Read_File(Dir / "zql.log");
  std::vector<std::string> argvs;
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    std::string line = log.substr(start, end - start);
    size_t args = line.find("\",");
    argvs.push_back(args == std::string::npos ? line : line.substr(args + 2));
    start = end == std::string::npos ? log.size() : end + 1;
  }
  const std::string fixed =
      "\"-c\",\"-vorns\",\"-vornu\",\"-vorneDX=1\",\"-vornep=prep.txt\",\"-x\",\"ada\",";
  EXPECT_EQ(argvs, (std::vector<std::string>{fixed + "\"src/a.ads\"]", fixed + "\"src/a.ads\"]",
                                             fixed + "\"other/b.ads\"]"}));
}

TEST_F(VornnameScanTest, FileNamesThatCannotInjectPragmas) {
  // A double quote in a file name is doubled in the pragma's string; a file
  // whose name holds a control character is left out (with a note in very
  // verbose mode).
  E2e::Run_Result r = Run({"-v", "-v", "*.ads"}, {{"q\"x.ads", "package Q is\nend Q;\n"},
                                                  {"t\tab.ads", "package T is\nend T;\n"}});
  EXPECT_EQ(r.Stdout, Banner +
                          "Processing directory \".\"\n"
                          "   Checking \"q\"x.ads\":\n" +
                          Tmpdir_Line() +
                          "      spec of Q\n"
                          "   skipping a file whose name holds a control character\n"
                          "Creating new file \"vorn.adc\"\n"
                          "\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(E2e::Read_File(Dir / "vorn.adc"), Pragma("Q", "Spec", "q\"\"x.ads"));
}

TEST_F(VornnameScanTest, FileNamesNotCaseSensitive) {
  // Names and naming patterns are folded before they are matched; excluded
  // and foreign patterns are not.  The pragma keeps the name as listed; the
  // pragmas file's path is folded.
  E2e::Run_Result r = Run({"*.ADS", "-x", "UP*", "-f", "*.C", "-c", "Names.ADC"},
                          {{"UPPER.ADS", "package Upper is\nend Upper;\n"}, {"X.C", ""}},
                          {"VORN_FILE_NAME_CASE_SENSITIVE=0"});
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(E2e::Read_File(Dir / "names.adc"), Pragma("Upper", "Spec", "UPPER.ADS"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"UPPER.ADS", "X.C", "names.adc"}));
}

TEST_F(VornnameScanTest, CompilerProblems) {
  Files one = {{"a.ads", "package A is\nend A;\n"}};
  // The compiler is looked for on the first file to compile, under the name
  // that the tool's own name allows.
  E2e::Run_Result r = Run({"*.ads"}, one, {}, "namer");
  EXPECT_EQ(r.Stderr, "namer: Osint.Program_Name: must end with vornname or vornname-14\n");
  EXPECT_EQ(r.Status, 4);
  r = Run({"*.ads"}, one, {"PATH=/nonexistent"}, "vornname");
  EXPECT_EQ(r.Stderr, "vornname: could not locate zql\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_FALSE(E2e::File_Exists(Dir / "vorn.adc"));

  // A compiler that dies without a word.
  ASSERT_EQ(::mkdir((Dir / "bin").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("/bin/false", (Dir / "bin/mipsel-linux-qob-zql-14").c_str()), 0);
  r = Run({"-v", "*.ads"}, one, {"PATH=" + Dir / "bin"}, "vornname");
  EXPECT_EQ(r.Stdout, Banner +
                          "Processing directory \".\"\n"
                          "   Checking \"a.ads\":\n" +
                          Tmpdir_Line() +
                          "      (process died)       not a unit\n"
                          "Creating new file \"vorn.adc\"\n"
                          "\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(E2e::Read_File(Dir / "vorn.adc"), "");
}

}  // namespace
