// The staged clean-up tool over projects compiled with the staged build tool
// and the stand-in compiler driver, with the binder's and the linker's
// products laid down as the binder and the linker leave them; project
// command lines handed to the generic companion stand-in.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

using E2e::Run_Result;
using Strings = std::vector<std::string>;

// The whole text is compared, from the two banner lines to the empty line at the end, so a change
// to the tool's help has to be made here as well. The help case appends the line for bug reports
// to it, while a run without arguments and one with -h expect exactly this text.
const std::string Usage =
    "VORNCLEAN 14.2.0\n"
    "Copyright (C) 2003-2024, The Vorn Developers\n"
    "Usage: vornclean [switches] {[-innn] name}\n"
    "\n"
    "  --version   Display version and exit\n"
    "  --help      Display usage and exit\n"
    "\n"
    "  names is one or more file names from which the .adb or .ads suffix may be omitted\n"
    "  names may be omitted if -P<project> is specified\n"
    "\n"
    "  --subdirs=dir real obj/lib/exec dirs are subdirs\n"
    "  --unchecked-shared-lib-imports\n"
    "       Allow shared libraries to import static libraries\n"
    "\n"
    "  -c       Only delete compiler generated files\n"
    "  -D dir   Specify dir as the object library\n"
    "  -eL      Follow symbolic links when processing project files\n"
    "  -f       Force deletions of unwritable files\n"
    "  -F       Full project path name in brief error messages\n"
    "  -h       Display this message\n"
    "  -innn    Index of unit in source for following names\n"
    "  -n       Nothing to do: only list files to delete\n"
    "  -Pproj   Use VORN Project File proj\n"
    "  -q       Be quiet/terse\n"
    "  -r       Clean all projects recursively\n"
    "  -v       Verbose mode\n"
    "  -vPx     Specify verbosity when parsing VORN Project Files\n"
    "  -Xnm=val Specify an external reference for VORN Project Files\n"
    "\n"
    "  -aPdir   Add directory dir to project search path\n"
    "\n"
    "  -aOdir   Specify ALI/object files search path\n"
    "  -Idir    Like -aOdir\n"
    "  -I-      Don't look for source/library files in the default directory\n"
    "\n";

// Expected on standard error whenever the switches were accepted but no name followed. With -h it
// comes in addition to the usage text, which goes to standard output.
const std::string Hint = "try \"vornclean --help\" for more information.\n";

// The prefix is the name the tool was started under, so this helper fits runs as "vornclean".
// Under another name the prefix differs: the late hand-over test expects "vornclean-14: multiple
// -P switches".
std::string Fatal(const std::string& message) { return "vornclean: " + message + "\n"; }

// Resolves symbolic links, because the tool prints the binder's files with the resolved path of
// its working directory, and a temporary directory may be reached through a link. When the path
// cannot be resolved, it is returned as given; free accepts the null pointer of that case.
std::string Real_Path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  std::string result = real != nullptr ? real : path;
  std::free(real);
  return result;
}

// Every file under DIR, as paths relative to it, sorted.
void Collect(const std::string& dir, const std::string& prefix, Strings& into) {
  // A directory that cannot be opened adds nothing, so a missing directory and an empty one give
  // the same result.
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    // lstat does not follow links, so a symbolic link to a directory is recorded as an entry and
    // never descended into. The recursion therefore stays inside the tree and cannot run in a
    // circle. Directories themselves are not recorded: an empty one leaves no trace in the list.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      // The prefix grows with the depth while the path stays usable for system calls: for
      // obj/hello.o the inner call gets the prefix "obj/" and records "obj/hello.o".
      Collect(path, prefix + name + "/", into);
    } else {
      into.push_back(prefix + name);
    }
  }
  ::closedir(d);
}

// readdir promises no order, so the list is sorted once after the whole tree has been read. Two
// snapshots can then be compared with == as plain vectors.
Strings Files_In(const std::string& dir) {
  Strings files;
  Collect(dir, "", files);
  std::sort(files.begin(), files.end());
  return files;
}

// Works on its own copy, so that an expected list can be written in any convenient order, or
// joined from several parts, and still match what Files_In returns. Duplicates are kept and count
// in the comparison.
Strings Sorted(Strings s) {
  std::sort(s.begin(), s.end());
  return s;
}

TEST(VornCleanE2e, CommandLineTextsAndErrors) {
  const std::string version =
      "VORNCLEAN 14.2.0\nCopyright (C) 2003-2024, The Vorn Developers\n"
      "This is free software; see the source for copying conditions.\n"
      "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
      "\n";
  // Without wuxclean on PATH, so that "-P" reaches the switch checks.
  const Strings no_companion = {"PATH=/usr/bin:/bin"};
  // Several cases fix an order of precedence. --version wins over an earlier --help and an unknown
  // switch, and --help wins over an unknown one. A repeated -h prints the usage once. When -P and
  // -D meet, the message names first the switch that came first. "-P=a" and "-Pb" are two forms of
  // the same switch and so count as a duplicate. After -i nothing but digits may follow: "-i3"
  // passes, "-i2x" does not. The missing run time is reported on standard output, unlike the
  // switch errors.
  const std::vector<E2e::Case> cases = {
      {.Name = "no argument", .Stdout = Usage},
      {.Name = "version wins", .Args = {"--help", "-x", "--version"}, .Stdout = version},
      {.Name = "help",
       .Args = {"-zz", "--help"},
       .Stdout = Usage + "\nReport bugs to bugs@vorn.example.org\n"},
      {.Name = "switches only", .Args = {"-c", "-n"}, .Stderr = Hint},
      {.Name = "-h without names", .Args = {"-h"}, .Stdout = Usage, .Stderr = Hint},
      {.Name = "-h twice", .Args = {"-h", "-h", "-v"}, .Stdout = Usage, .Stderr = Hint},
      {.Name = "verbose banner",
       .Args = {"-v"},
       .Stdout = "VORNCLEAN 14.2.0\nCopyright (C) 2003-2024, The Vorn Developers\n",
       .Stderr = Hint},
      {.Name = "accepted switches",
       .Args = {"-eL", "-F", "-r", "-vP1", "-Xa=b", "-aPdir", "--subdirs=x",
                "--unchecked-shared-lib-imports", "-i3", "-I-", "-q", "-f"},
       .Stderr = Hint},
      {.Name = "lone hyphen",
       .Args = {"-"},
       .Stderr = Fatal("invalid argument \"-\""),
       .Status = 4},
      {.Name = "unknown", .Args = {"-x"}, .Stderr = Fatal("invalid argument \"-x\""), .Status = 4},
      {.Name = "-e other",
       .Args = {"-eX"},
       .Stderr = Fatal("invalid argument \"-eX\""),
       .Status = 4},
      {.Name = "-i alone", .Args = {"-i"}, .Stderr = Fatal("invalid argument \"-i\""), .Status = 4},
      {.Name = "-i letter",
       .Args = {"-i2x"},
       .Stderr = Fatal("invalid argument \"-i2x\""),
       .Status = 4},
      {.Name = "-I alone", .Args = {"-I"}, .Stderr = Fatal("invalid argument \"-I\""), .Status = 4},
      {.Name = "-aO alone",
       .Args = {"-aO"},
       .Stderr = Fatal("invalid argument \"-aO\""),
       .Status = 4},
      {.Name = "-aX",
       .Args = {"-aXdir"},
       .Stderr = Fatal("invalid argument \"-aXdir\""),
       .Status = 4},
      {.Name = "-vP3", .Args = {"-vP3"}, .Stderr = Fatal("invalid argument \"-vP3\""), .Status = 4},
      {.Name = "-vv", .Args = {"-vv"}, .Stderr = Fatal("invalid argument \"-vv\""), .Status = 4},
      {.Name = "-X alone", .Args = {"-X"}, .Stderr = Fatal("invalid argument \"-X\""), .Status = 4},
      {.Name = "--subdirs empty",
       .Args = {"--subdirs="},
       .Stderr = Fatal("invalid argument \"--subdirs=\""),
       .Status = 4},
      {.Name = "-- other",
       .Args = {"--foo"},
       .Stderr = Fatal("invalid argument \"--foo\""),
       .Status = 4},
      {.Name = "-D last",
       .Args = {"-D"},
       .Stderr = Fatal("no directory specified after -D"),
       .Status = 4},
      {.Name = "-D missing",
       .Args = {"-D", "nodir"},
       .Stderr = Fatal("nodir is not a directory"),
       .Status = 4},
      {.Name = "-D joined missing",
       .Args = {"-Dnodir"},
       .Stderr = Fatal("nodir is not a directory"),
       .Status = 4},
      {.Name = "two -D",
       .Args = {"-D", ".", "-D."},
       .Stderr = Fatal("duplicate -D switch"),
       .Status = 4},
      {.Name = "-D after -P",
       .Args = {"-Pp.gpr", "-D", "."},
       .Stderr = Fatal("-P and -D cannot be used simultaneously"),
       .Status = 4,
       .Env = no_companion},
      {.Name = "-P after -D",
       .Args = {"-D.", "-P", "p.gpr"},
       .Stderr = Fatal("-D and -P cannot be used simultaneously"),
       .Status = 4,
       .Env = no_companion},
      {.Name = "two -P",
       .Args = {"-P=a", "-Pb"},
       .Stderr = Fatal("multiple -P switches"),
       .Status = 4,
       .Env = no_companion},
      {.Name = "-P last",
       .Args = {"-P"},
       .Stderr = Fatal("no project specified after -P"),
       .Status = 4,
       .Env = no_companion},
      {.Name = "no project tool, no name",
       .Args = {"-P", "p.gpr"},
       .Stderr = Fatal("project files are no longer supported by vornclean; use wuxclean instead"),
       .Status = 4,
       .Env = no_companion},
      {.Name = "no project tool, a name",
       .Args = {"-Pp.gpr", "main"},
       .Stderr = Fatal("project files are no longer supported by vornclean; use wuxclean instead"),
       .Status = 4,
       .Env = no_companion},
      {.Name = "nothing found",
       .Args = {"-v", "nosuch"},
       .Stdout = "VORNCLEAN 14.2.0\nCopyright (C) 2003-2024, The Vorn Developers\n\n\nNo file has "
                 "been deleted\n"},
      {.Name = "nothing to list",
       .Args = {"-n", "-v", "nosuch"},
       .Stdout = "VORNCLEAN 14.2.0\nCopyright (C) 2003-2024, The Vorn Developers\n\n\nNo file "
                 "needs to be deleted\n"},
      {.Name = "nothing found, quiet", .Args = {"nosuch"}},
      {.Name = "no run time",
       .Args = {"x"},
       .Stdout =
           "fatal error, run-time library not installed correctly\ncannot locate file system.ads\n",
       .Status = 4,
       .Env = {"PLMQ_ROOT=/nonexistent"}},
  };
  E2e::Expect_Cases("vornclean", cases);
}

// The tool under several names in a bin directory of the test, beside the
// companion stand-in as "wuxclean".
class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    // A directory of the test's own is needed because the tool looks at the name it was started
    // under, and links can give one staged program several names.
    Bin = Dir / "bin";
    ASSERT_EQ(::mkdir(Bin.c_str(), 0777), 0);
    // The three names cover the cases the tests tell apart: the plain name, one that does not end
    // in "vornclean", and one with a target in front of it.
    for (const char* name : {"vornclean", "vornclean-14", "mipsel-linux-qob-vornclean"})
      ASSERT_EQ(::symlink(E2e::Stage_Program("vornclean").c_str(), (Bin + "/" + name).c_str()), 0);
    ASSERT_EQ(::symlink(E2e::Stage_Program("wuxbuild").c_str(), (Bin + "/wuxclean").c_str()), 0);
  }

  Run_Result Clean(const std::string& name, const Strings& args, const Strings& env = {}) {
    Strings environment = {"PATH=" + Bin + ":/usr/bin:/bin", "STANDIN_LOG=" + Dir / "log"};
    environment.insert(environment.end(), env.begin(), env.end());
    ::unlink((Dir / "log").c_str());
    // The link is started by its full path, since the tool has to see the name of the link and not
    // that of the staged program behind it.
    return E2e::Run(Bin + "/" + name, {.Args = args, .Env = environment, .Work_Dir = Dir.Path()});
  }

  // The log was removed before the run, so an empty string here means that the companion was not
  // started. The test for two -P switches relies on this.
  std::string Log() { return E2e::Read_File(Dir / "log"); }

  E2e::Temp_Dir Dir;
  std::string Bin;
};

TEST_F(HandOver, EarlyHandOverPassesTheWholeCommandLine) {
  // "-x" is a switch this tool rejects when it reads it itself. Status 0 and an empty standard
  // error therefore show that the command line went to the companion unread.
  Run_Result r = Clean("vornclean", {"-c", "-Pprj.gpr", "-x", "main"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(Log(),
            "wuxclean [\"" + Bin + "/wuxclean\",\"-c\",\"-Pprj.gpr\",\"-x\",\"main\"] null\n");

  // The part of the name before "-vornclean" becomes a --target switch, placed ahead of the user's
  // own arguments: "mipsel-linux-qob-vornclean" gives "--target=mipsel-linux-qob".
  r = Clean("mipsel-linux-qob-vornclean", {"-P", "prj.gpr"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(Log(), "wuxclean [\"" + Bin +
                       "/wuxclean\",\"--target=mipsel-linux-qob\",\"-P\",\"prj.gpr\"] null\n");

  // A failure of the project tool, and a switch error that is never seen.
  r = Clean("vornclean", {"-P", "prj.gpr", "-D"}, {"STANDIN_STATUS=3"});
  // The companion ended with 3, but the tool answers with its own failure status 4. The trailing
  // "-D" without a directory would be an error in the tool's own switch reading, which this path
  // never reaches.
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr, "");
}

TEST_F(HandOver, LateHandOverAfterTheSwitches) {
  // Under a name that does not end with "vornclean" the switches are read
  // first; the project tool gets exactly the tool's arguments.
  Run_Result r = Clean("vornclean-14", {"-q", "-Pprj.gpr"});
  // No --target switch appears in the log below, and the arguments arrive in their original order
  // and spelling, even though the tool has already read them.
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(Log(), "wuxclean [\"" + Bin + "/wuxclean\",\"-q\",\"-Pprj.gpr\"] null\n");

  r = Clean("vornclean-14", {"-v", "-P", "prj.gpr", "main"}, {"STANDIN_STATUS=1"});
  // A failing companion gives 5 on this path, where the early hand-over gives 4. The two paths
  // must not be merged without keeping both values.
  EXPECT_EQ(r.Status, 5);
  // Since the switches are read first here, -v already takes effect: the banner and an empty line
  // are printed although the companion does the cleaning.
  EXPECT_EQ(r.Stdout, "VORNCLEAN 14.2.0\nCopyright (C) 2003-2024, The Vorn Developers\n\n");
  EXPECT_EQ(Log(), "wuxclean [\"" + Bin + "/wuxclean\",\"-v\",\"-P\",\"prj.gpr\",\"main\"] null\n");

  r = Clean("vornclean-14", {"-Pa", "-Pb"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr, "vornclean-14: multiple -P switches\n");
  // The switch error ends the run before the hand-over, so nothing was logged.
  EXPECT_EQ(Log(), "");
}

// A compiled project: a main with two packages (one withed twice), a
// subunit, the binder's four files and the executable, the other products
// the compiler leaves on request, and files of the user's own.
class Project : public ::testing::Test {
 protected:
  // The sources are chosen for their dependences. Util is reached both from Hello and from Greet,
  // so it must be handled once and not twice. Say_Hello is a subunit that gets no library file or
  // object of its own, so its listings can be found only through the library file of Greet.
  void SetUp() override {
    Write("hello.adb",
          "with Greet;\nwith Util;\nprocedure Hello is\nbegin\n   Greet.Say_Hello;\n   "
          "Util.Tick;\nend Hello;\n");
    Write("greet.ads", "package Greet is\n   procedure Say_Hello;\nend Greet;\n");
    Write("greet.adb",
          "with Ada.Text_IO;\nwith Util;\npackage body Greet is\n   procedure Say_Hello is "
          "separate;\nend Greet;\n");
    Write("greet-say_hello.adb",
          "separate (Greet)\nprocedure Say_Hello is\nbegin\n   Ada.Text_IO.Put_Line (\"Hello\");\n "
          "  Util.Tick;\nend Say_Hello;\n");
    Write("util.ads", "package Util is\n   procedure Tick;\nend Util;\n");
    Write("util.adb",
          "package body Util is\n   procedure Tick is\n   begin\n      null;\n   end Tick;\nend "
          "Util;\n");
    // Neither this file nor notes.txt belongs to a unit. They stand for files that a clean must
    // leave alone even when their names are given on the command line.
    Write("README", "keep me\n");
    Write("notes.txt", "keep me too\n");
    // Has to come before Build: the snapshot holds the files that must survive, and the products
    // must not be among them.
    Sources = Files_In(Dir.Path());
    Build({"hello"});
  }

  void Write(const std::string& name, const std::string& text) {
    E2e::Write_File(Dir / name, text);
  }

  // Compiles with the build tool, then lays down what the binder and the
  // linker leave for each main.
  void Build(const Strings& mains, const Strings& extra = {}) {
    // Binding and linking produce nothing in this run, which is why the loop below writes their
    // files by hand. The extra switches are placed between these two and the names.
    Strings args = {"--VORNBIND=true", "--VORNLINK=true"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), mains.begin(), mains.end());
    Run_Result r = E2e::Run_Tool(
        "vornmake", {.Args = args, .Env = {"ZQL_STANDIN_OBJECTS=empty"}, .Work_Dir = Dir.Path()});
    // An ASSERT leaves just the function it stands in. When Build is called from a test body, the
    // test goes on after a failure here, though it is already marked as failed.
    ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
    // Each main gets five files: for "hello" these are b~hello.ads, b~hello.adb, b~hello.ali,
    // b~hello.o and the executable "hello". Together with the .ali and .o of the three units, a
    // build leaves 6 + 5 = 11 products.
    for (const std::string& m : mains) {
      for (const char* suffix : {".ads", ".adb", ".ali", ".o"})
        Write("b~" + m + suffix, "generated\n");
      Write(m, "executable\n");
    }
  }

  Run_Result Clean(const Strings& args) {
    return E2e::Run_Tool("vornclean", {.Args = args, .Work_Dir = Dir.Path()});
  }

  // The binder's files are reported with this absolute path, whereas the compiler's files appear
  // with "./" and the executable with its bare name. The slash at the end lets the tests append
  // the file name directly.
  std::string Cwd() { return Real_Path(Dir.Path()) + "/"; }

  E2e::Temp_Dir Dir;
  // Sorted, as Files_In returns it. A test that adds names to a copy has to sort that copy again
  // before comparing.
  Strings Sources;
};

TEST_F(Project, DeletesTheClosureAndTheMainProgramFiles) {
  // Seven products the build does not leave by itself. Those ending in .dg and .rep are named
  // after the full source name, suffix included, such as greet.adb.dg. The .adt and .s files are
  // named after the unit's stem.
  for (const char* name : {"greet.adt", "greet.s", "greet.adb.dg", "greet.ads.rep",
                           "greet-say_hello.adb.dg", "util.adb.rep", "hello.adb.dg"})
    Write(name, "product\n");
  // The seven files written above, a library file and an object for each of three units, and the
  // five files for the main. This makes sure that everything to be deleted exists at the start.
  EXPECT_EQ(Files_In(Dir.Path()).size(), Sources.size() + 7 + 6 + 5);

  Run_Result r = Clean({"hello"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  const std::string c = Cwd();
  // The order is part of the expectation. The units come as they are reached: hello, then greet
  // and util. Within a unit the library file comes first, then the object, the .adt and .s files,
  // and the listings, those of the subunit after its parent's. Util appears once although two
  // units name it. The executable and the binder's files follow when the closure is done.
  EXPECT_EQ(r.Stdout,
            "\"./hello.ali\" has been deleted\n"
            "\"./hello.o\" has been deleted\n"
            "\"./hello.adb.dg\" has been deleted\n"
            "\"./greet.ali\" has been deleted\n"
            "\"./greet.o\" has been deleted\n"
            "\"./greet.adt\" has been deleted\n"
            "\"./greet.s\" has been deleted\n"
            "\"./greet.adb.dg\" has been deleted\n"
            "\"./greet.ads.rep\" has been deleted\n"
            "\"./greet-say_hello.adb.dg\" has been deleted\n"
            "\"./util.ali\" has been deleted\n"
            "\"./util.o\" has been deleted\n"
            "\"./util.adb.rep\" has been deleted\n"
            "\"hello\" has been deleted\n"
            "\"" +
                c +
                "b~hello.ads\" has been deleted\n"
                "\"" +
                c +
                "b~hello.adb\" has been deleted\n"
                "\"" +
                c +
                "b~hello.ali\" has been deleted\n"
                "\"" +
                c + "b~hello.o\" has been deleted\n");
  EXPECT_EQ(Files_In(Dir.Path()), Sources);

  // The run time's library files (read-only, withed by greet) are untouched.
  const std::string adalib = E2e::Stage_Dir() + "/lib/zql/mipsel-linux-qob/14/adalib/";
  EXPECT_TRUE(E2e::File_Exists(adalib + "a-textio.ali"));
  EXPECT_TRUE(E2e::File_Exists(adalib + "ada.ali"));

  // Again: nothing left to do.
  r = Clean({"-v", "hello"});
  EXPECT_EQ(r.Stdout,
            "VORNCLEAN 14.2.0\nCopyright (C) 2003-2024, The Vorn Developers\n\n\nNo file has been "
            "deleted\n");
}

TEST_F(Project, ListingOnlyAndCompilerFilesOnly) {
  // The suffix is dropped from the name, so "hello.adb" finds the same files as "hello".
  Run_Result r = Clean({"-n", "hello.adb"});
  EXPECT_EQ(r.Status, 0);
  const std::string c = Cwd();
  // With -n the paths are printed bare, without quotes or message, in the order in which a real
  // run deletes.
  EXPECT_EQ(r.Stdout,
            "./hello.ali\n./hello.o\n./greet.ali\n./greet.o\n./util.ali\n./util.o\nhello\n" + c +
                "b~hello.ads\n" + c + "b~hello.adb\n" + c + "b~hello.ali\n" + c + "b~hello.o\n");
  Strings all = Files_In(Dir.Path());
  // The count is that of a fresh build, so listing removed nothing.
  EXPECT_EQ(all.size(), Sources.size() + 6 + 5);

  // -c keeps the binder's files and the executable; naming a unit that the
  // main withs cleans only that unit's closure.
  r = Clean({"-c", "-q", "greet"});
  EXPECT_EQ(r.Stdout, "");
  // The closure of greet is greet and util. What stays is the library file and object of hello,
  // which depends on greet but is not depended on by it, and the five files for the main.
  Strings left = Sorted(
      {"hello.ali", "hello.o", "hello", "b~hello.ads", "b~hello.adb", "b~hello.ali", "b~hello.o"});
  left.insert(left.end(), Sources.begin(), Sources.end());
  EXPECT_EQ(Files_In(Dir.Path()), Sorted(left));
}

TEST_F(Project, NamesThatAreNoMainKeepTheUsersFiles) {
  // "README" and "notes.txt" have no library file: their namesakes stay,
  // while the binder's files named after them go.
  Write("b~README.ads", "generated\n");
  // "notes" is the name an executable for "notes.txt" would have. It may go only when a library
  // file marks its unit as a main program, and there is none.
  Write("notes", "a file named like the stem\n");
  Run_Result r = Clean({"README", "notes.txt", "greet"});
  EXPECT_EQ(r.Status, 0);
  // The names are worked through one after the other, including their binder's files: the one for
  // README is deleted before greet is looked at. Files that do not exist, such as b~greet.ads,
  // produce no message.
  EXPECT_EQ(r.Stdout, "\"" + Cwd() +
                          "b~README.ads\" has been deleted\n"
                          "\"./greet.ali\" has been deleted\n\"./greet.o\" has been deleted\n"
                          "\"./util.ali\" has been deleted\n\"./util.o\" has been deleted\n");
  EXPECT_TRUE(E2e::File_Exists(Dir / "README"));
  EXPECT_TRUE(E2e::File_Exists(Dir / "notes"));
  EXPECT_TRUE(E2e::File_Exists(Dir / "notes.txt"));
  EXPECT_TRUE(E2e::File_Exists(Dir / "hello.ali"));
}

TEST_F(Project, NamesWithADirectoryInTheLibraryFileAreIgnored) {
  // A with line and a unit source naming files in another directory: only
  // files found by simple name along the tool's own directories go.
  ASSERT_EQ(::mkdir((Dir / "other").c_str(), 0777), 0);
  // These would be the products of the units named below if the directory part were followed, so
  // deleting one of them is what the test guards against.
  for (const char* name : {"other/v.ali", "other/v.o", "other/x.adb.dg"}) Write(name, "keep\n");
  std::string ali = E2e::Read_File(Dir / "hello.ali");
  // Both edits depend on text found in the file. Without this check a failed search would put the
  // new line at the very start of the library file.
  ASSERT_NE(ali.find("\nW "), std::string::npos);
  // Adding 1 steps over the line feed, so the new line goes in front of the first W line and
  // leaves the existing ones whole. The ordinary dependences can therefore still be followed.
  ali.insert(ali.find("\nW ") + 1, "W v%s other/v.ads other/v.ali\n");
  ASSERT_NE(ali.find("U hello%b hello.adb"), std::string::npos);
  // 19 is the length of "U hello%b hello.adb", the text being replaced. If the searched text
  // changes, the number has to change with it.
  ali.replace(ali.find("U hello%b hello.adb"), 19, "U hello%b other/x.adb");
  Write("hello.ali", ali);
  Run_Result r = Clean({"-q", "hello"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(Files_In(Dir / "other"), Sorted({"v.ali", "v.o", "x.adb.dg"}));
  EXPECT_FALSE(E2e::File_Exists(Dir / "hello.ali"));
  // The names with a directory are skipped one by one: the cleaning of hello and of its other
  // dependences goes on as usual.
  EXPECT_FALSE(E2e::File_Exists(Dir / "greet.o"));
}

TEST_F(Project, WriteProtectedFilesAndForce) {
  // On POSIX systems, removing a file needs write permission on its directory and not on the file.
  // The file stays because the tool checks the file's own mode before it tries.
  ASSERT_EQ(::chmod((Dir / "util.o").c_str(), 0444), 0);
  Run_Result r = Clean({"-c", "util"});
  EXPECT_EQ(r.Status, 0);
  // A protected file is no failure: the status stays 0, the warning goes to standard output among
  // the other messages, and the other files are still deleted.
  EXPECT_EQ(r.Stdout,
            "\"./util.ali\" has been deleted\n"
            "Warning: \"./util.o\" could not be deleted\n");
  EXPECT_TRUE(E2e::File_Exists(Dir / "util.o"));

  // Quiet: nothing written either way; -f deletes it.
  Build({"hello"});
  // The previous run deleted util.ali, so the project is built again. The mode is set after each
  // build, which keeps the object read-only whether or not the build wrote it anew.
  ASSERT_EQ(::chmod((Dir / "util.o").c_str(), 0444), 0);
  r = Clean({"-c", "-q", "util"});
  EXPECT_EQ(r.Stdout, "");
  EXPECT_TRUE(E2e::File_Exists(Dir / "util.o"));
  Build({"hello"});
  ASSERT_EQ(::chmod((Dir / "util.o").c_str(), 0444), 0);
  r = Clean({"-c", "-f", "util"});
  EXPECT_EQ(r.Stdout, "\"./util.ali\" has been deleted\n\"./util.o\" has been deleted\n");
  EXPECT_FALSE(E2e::File_Exists(Dir / "util.o"));
}

TEST_F(Project, ReadOnlyLibraryFileLeavesItsClosureAlone) {
  // greet.ali read-only, as in an installed library: it and its object stay
  // and its withs are not followed (util goes all the same: hello withs it).
  ASSERT_EQ(::chmod((Dir / "greet.ali").c_str(), 0444), 0);
  Run_Result r = Clean({"-c", "-q", "hello"});
  EXPECT_EQ(r.Status, 0);
  // greet.o is writable itself, but it stays because its library file is protected: the check on
  // the .ali decides for the whole unit.
  Strings left = Sorted(
      {"greet.ali", "greet.o", "hello", "b~hello.ads", "b~hello.adb", "b~hello.ali", "b~hello.o"});
  left.insert(left.end(), Sources.begin(), Sources.end());
  EXPECT_EQ(Files_In(Dir.Path()), Sorted(left));
}

TEST_F(Project, MalformedLibraryFileIsDeletedButNotFollowed) {
  // Its withs are not followed, and with no main program read from it the
  // executable stays; the binder's files go by name.
  Write("hello.ali", std::string(Test_Support::Library_Version_Line) + "this is no library file\n");
  // The library file starts with a valid version line and fails after that. It and hello.o are
  // still found by name, but nothing can be learned from its contents.
  Run_Result r = Clean({"hello"});
  EXPECT_EQ(r.Status, 0);
  const std::string c = Cwd();
  EXPECT_EQ(r.Stdout,
            "\"./hello.ali\" has been deleted\n\"./hello.o\" has been deleted\n"
            "\"" +
                c + "b~hello.ads\" has been deleted\n\"" + c +
                "b~hello.adb\" has been deleted\n"
                "\"" +
                c + "b~hello.ali\" has been deleted\n\"" + c + "b~hello.o\" has been deleted\n");
  // Compared with a normal clean, greet and util keep their products because their names stood in
  // the unreadable part, and "hello" stays because nothing marks it as a main program.
  Strings left = Sorted({"greet.ali", "greet.o", "util.ali", "util.o", "hello"});
  left.insert(left.end(), Sources.begin(), Sources.end());
  EXPECT_EQ(Files_In(Dir.Path()), Sorted(left));
}

TEST_F(Project, ObjectsInAnotherDirectory) {
  // Objects moved to obj/: found with -D or -aO; the main-program files are
  // still taken from the current directory.
  ASSERT_EQ(::mkdir((Dir / "obj").c_str(), 0777), 0);
  // Library files and objects move together. The executable and the binder's files stay where
  // Build put them.
  for (const char* name : {"hello.ali", "hello.o", "greet.ali", "greet.o", "util.ali", "util.o"})
    ASSERT_EQ(::rename((Dir / name).c_str(), (Dir / ("obj/" + std::string(name))).c_str()), 0);
  Run_Result r = Clean({"-n", "-D", "obj", "hello"});
  const std::string c = Cwd();
  // The compiler's files carry the directory they were found in, "obj/" in place of "./", while
  // the five files for the main are printed as before.
  EXPECT_EQ(
      r.Stdout,
      "obj/hello.ali\nobj/hello.o\nobj/greet.ali\nobj/greet.o\nobj/util.ali\nobj/util.o\nhello\n" +
          c + "b~hello.ads\n" + c + "b~hello.adb\n" + c + "b~hello.ali\n" + c + "b~hello.o\n");
  r = Clean({"-q", "-aOobj", "hello"});
  EXPECT_EQ(r.Status, 0);
  // obj/ still exists but is empty, and Files_In records no directories, so the list equals the
  // sources again.
  EXPECT_EQ(Files_In(Dir.Path()), Sources);
}

TEST_F(Project, UnitIndexOfAMultiUnitSource) {
  Write("multi.ada",
        "package One is\n   procedure P;\nend One;\npackage Two is\n   procedure Q;\nend Two;\n");
  // The compiler is called directly, once for each unit of the source, and the index becomes part
  // of the product names: unit 2 of multi.ada gives multi~2.ali and multi~2.o.
  for (const char* index : {"-vorneI1", "-vorneI2"}) {
    Run_Result r = E2e::Run(E2e::Stage_Dir() + "/bin/mipsel-linux-qob-zql-14",
                            {.Args = {"-c", index, "multi.ada"},
                             .Env = {"ZQL_STANDIN_OBJECTS=empty"},
                             .Work_Dir = Dir.Path()});
    ASSERT_EQ(r.Status, 0) << r.Stderr;
  }
  ASSERT_TRUE(E2e::File_Exists(Dir / "multi~2.ali"));
  // -i2 applies to the name after it, so the tool looks for multi~2.ali and not for multi.ali.
  Run_Result r = Clean({"-c", "-i2", "multi.ada"});
  EXPECT_EQ(r.Stdout, "\"./multi~2.ali\" has been deleted\n\"./multi~2.o\" has been deleted\n");
  // The products of the other unit come from the same source but have a different index, so they
  // have to stay.
  EXPECT_TRUE(E2e::File_Exists(Dir / "multi~1.ali"));
  EXPECT_TRUE(E2e::File_Exists(Dir / "multi~1.o"));
}

// The realistic fixture project after a full build of its four mains, with
// objects and library files in obj/.
class Realistic : public ::testing::Test {
 protected:
  void SetUp() override {
    // The "/." at the end makes cp copy the contents of the project into the existing directory.
    // Without it the project would end up one level deeper and the relative paths below would not
    // fit.
    Run_Result copy =
        E2e::Run("/bin/cp", {.Args = {"-R", VORN_REALISTIC_PROJECT "/.", Dir.Path()}});
    ASSERT_EQ(copy.Status, 0) << copy.Stderr;
    ASSERT_EQ(::mkdir((Dir / "obj").c_str(), 0777), 0);
    // Taken after the copy and before the build. The new obj/ is empty and does not show up in it.
    Sources = Files_In(Dir.Path());
    Strings args = {"-Icommon", "-Iengine",        "-Iapps",         "-D",
                    "obj",      "--VORNBIND=true", "--VORNLINK=true"};
    args.insert(args.end(), Mains.begin(), Mains.end());
    Run_Result r = E2e::Run_Tool(
        "vornmake", {.Args = args, .Env = {"ZQL_STANDIN_OBJECTS=empty"}, .Work_Dir = Dir.Path()});
    ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
    for (const std::string& m : Mains) {
      for (const char* suffix : {".ads", ".adb", ".ali", ".o"})
        E2e::Write_File(Dir / ("b~" + m + suffix), "generated\n");
      E2e::Write_File(Dir / m, "executable\n");
    }
  }
  // The names of the mains are appended here, so callers pass switches only. A switch with a
  // separate value, such as -D, has to bring that value along, or the first main would be taken
  // for it.
  Run_Result Clean(const Strings& args) {
    Strings all = args;
    all.insert(all.end(), Mains.begin(), Mains.end());
    return E2e::Run_Tool("vornclean", {.Args = all, .Work_Dir = Dir.Path()});
  }
  // The order matters: the messages of the tool follow the order of the names, and the second run
  // below compares them without sorting.
  const Strings Mains = {"shelf_cli", "shelf_import", "shelf_summary", "shelf_check"};
  E2e::Temp_Dir Dir;
  Strings Sources;
};

TEST_F(Realistic, CleansEveryProductOfTheFourMains) {
  Strings built = Files_In(Dir / "obj");
  ASSERT_GT(built.size(), 100u);
  // Listed: every object and library file once, then for each main its
  // executable and the binder's four files.
  Run_Result r = Clean({"-n", "-D", "obj"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  Strings listed;
  size_t start = 0;
  while (start < r.Stdout.size()) {
    size_t end = r.Stdout.find('\n', start);
    listed.push_back(r.Stdout.substr(start, end - start));
    start = end + 1;
  }
  Strings expected;
  // Every file that the build left in obj/ has to be listed, whatever its kind, so the expected
  // list is taken from the directory itself.
  for (const std::string& f : built) expected.push_back("obj/" + f);
  const std::string c = Real_Path(Dir.Path()) + "/";
  for (const std::string& m : Mains)
    for (const std::string& f : {m, c + "b~" + m + ".ads", c + "b~" + m + ".adb",
                                 c + "b~" + m + ".ali", c + "b~" + m + ".o"})
      expected.push_back(f);
  // Sorting leaves the order open but keeps duplicates. A unit shared by several mains and listed
  // twice would make the lists differ in length, which is built.size() + 4 * 5.
  EXPECT_EQ(Sorted(listed), Sorted(expected));
  EXPECT_EQ(Files_In(Dir / "obj"), built);

  // -c: the compiler's files only.  Afterwards no library file says that
  // the executables are main programs, so a second run leaves them.
  r = Clean({"-c", "-q", "-D", "obj"});
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(Files_In(Dir / "obj"), Strings{});
  r = Clean({"-D", "obj"});
  // Four binder's files for each of the four mains, 16 messages in all. These files go by the
  // names on the command line and need no library file, unlike the executables.
  std::string messages;
  for (const std::string& m : Mains)
    for (const char* suffix : {".ads", ".adb", ".ali", ".o"})
      messages += "\"" + c + "b~" + m + suffix + "\" has been deleted\n";
  EXPECT_EQ(r.Stdout, messages);
  // The sources and the four executables are left, the latter appended at the end, which is why
  // the list is sorted before the comparison.
  Strings left = Sources;
  left.insert(left.end(), Mains.begin(), Mains.end());
  EXPECT_EQ(Files_In(Dir.Path()), Sorted(left));
}

TEST_F(Realistic, FullCleanLeavesTheSourcesAlone) {
  // Without -c a single run reads the library files before they are gone, so the executables are
  // recognised as main programs and deleted too. This is the difference from the two runs of the
  // test above.
  Run_Result r = Clean({"-q", "-D", "obj"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(Files_In(Dir.Path()), Sources);
  // The closure of the mains reaches units of the run time, whose library files must still be
  // there after a full clean.
  EXPECT_TRUE(
      E2e::File_Exists(E2e::Stage_Dir() + "/lib/zql/mipsel-linux-qob/14/adalib/a-textio.ali"));
}

}  // namespace
