// The staged library browser over projects compiled with the staged build
// tool and the stand-in compiler driver, and over library files written
// here by hand for the attributes the stand-in does not produce.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

using E2e::Run_Result;
using Strings = std::vector<std::string>;

// The full text of -h, which --help also begins with. The lines for --version and --help come from
// the shared switch code, the rest from Show_Browser_Usage, so a change to either has to be
// repeated here.
const std::string Usage =
    "Usage: vornls  switches  [list of object files]\n"
    "\n"
    "switches:\n"
    "  --version   Display version and exit\n"
    "  --help      Display usage and exit\n"
    "\n"
    "  -a         also output relevant predefined units\n"
    "  -u         output only relevant unit names\n"
    "  -h         output this help message\n"
    "  -s         output only relevant source names\n"
    "  -o         output only relevant object names\n"
    "  -d         output sources on which specified units depend\n"
    "  -l         output license information\n"
    "  -v         verbose output, full path and unit information\n"
    "\n"
    "  -files=fil files are listed in text file 'fil'\n"
    "  -aIdir     specify source files search path\n"
    "  -aOdir     specify object files search path\n"
    "  -aPdir     specify project search path\n"
    "  -Idir      like -aIdir -aOdir\n"
    "  -I-        do not look for sources & object files in the default directory\n"
    "  -nostdinc  do not look for source files in the system default directory\n"
    "  --RTS=dir  specify the default source and object search path\n"
    "\n"
    " file status can be:\n"
    "     OK  ==>  unchanged\n"
    "    MOK  ==>  slightly modified\n"
    "    ???  ==>  file not found\n"
    "    DIF  ==>  modified\n"
    "    HID  ==>  unchanged version not first on PATH\n";

// Written on standard error when the command line gives the browser nothing to do.
const std::string Hint = "try \"vornls --help\" for more information.\n";

// Fatal messages begin with the name of the tool.
std::string Fatal(const std::string& message) { return "vornls: " + message + "\n"; }

// Resolves symbolic links, since the tool prints paths built on the current directory, which the
// system reports without links. A path that cannot be resolved comes back as given, and free
// accepts the null pointer of that case.
std::string Real_Path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  std::string result = real != nullptr ? real : path;
  std::free(real);
  return result;
}

std::string Stage() { return Real_Path(E2e::Stage_Dir()); }
// The default run time's directory in the stage; its sources lie in adainclude and its objects in
// adalib.
std::string Rts() { return Stage() + "/lib/zql/mipsel-linux-qob/14"; }

// The heading of the verbose report, which gives 1997 as first year where --version gives 1992.
std::string Banner() { return "\nVORNLS 14.2.0\nCopyright (C) 1997-2024, The Vorn Developers\n\n"; }

// The verbose report's two search paths over the default run time, and the
// project search path with its default directories after EXTRA.
std::string Report(const std::string& extra_sources = "", const std::string& extra_objects = "",
                   const std::string& extra_projects = "") {
  // Extra directories stand before the run time's, because the command line's are added ahead of
  // the defaults. The last four lines follow the order in Build_Project_Search_Path: lib/vorn then
  // share/wux for the target, and the reverse for the common pair.
  return Banner() + "Source Search Path:\n   <Current_Directory>\n" + extra_sources + "   " +
         Rts() + "/adainclude\n\n\nObject Search Path:\n   <Current_Directory>\n" + extra_objects +
         "   " + Rts() + "/adalib\n\n\nProject Search Path:\n   <Current_Directory>\n" +
         extra_projects + "   " + Stage() + "/mipsel-linux-qob/lib/vorn\n   " + Stage() +
         "/mipsel-linux-qob/share/wux\n   " + Stage() + "/share/wux\n   " + Stage() +
         "/lib/vorn\n\n";
}

TEST(VornlsE2e, CommandLineTextsAndErrors) {
  // Differs from the heading of the verbose report in its first year and in the licence lines.
  const std::string version =
      "VORNLS 14.2.0\nCopyright (C) 1992-2024, The Vorn Developers\n"
      "This is free software; see the source for copying conditions.\n"
      "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
      "\n";
  // Several cases pin down the order of the checks. "-" with --help shows the usage, as help is
  // answered before the scan. Naming "nosuch" twice passes the test for repeated run times and
  // fails only in the lookup. "-I" and "-aO" without a directory pass the scan and fail when the
  // directories are added. In the last case the missing file is reported on standard output, with
  // the directory and the suffix of "dir/nosuch.adb" replaced to give "nosuch.ali".
  const std::vector<E2e::Case> cases = {
      {.Name = "no argument", .Stdout = Usage},
      {.Name = "version wins", .Args = {"--help", "--version"}, .Stdout = version},
      {.Name = "help, switch never examined",
       .Args = {"-", "--help"},
       .Stdout = Usage + "\nReport bugs to bugs@vorn.example.org\n"},
      {.Name = "switch only", .Args = {"-a"}, .Stderr = Hint, .Status = 4},
      {.Name = "-h only", .Args = {"-h"}, .Stdout = Usage},
      {.Name = "licence alone", .Args = {"-l"}, .Stdout = "\n", .Stderr = Hint, .Status = 4},
      {.Name = "licence with a file",
       .Args = {"-l", "x"},
       .Stderr = "Can't use -l with another switch\n" + Hint,
       .Status = 4},
      {.Name = "lone hyphen",
       .Args = {"-"},
       .Stderr = Fatal("switch character cannot be followed by a blank"),
       .Status = 4},
      {.Name = "three with hyphen",
       .Args = {"-a-"},
       .Stderr = Fatal("Trailing \"-\" at the end of -a- forbidden."),
       .Status = 4},
      {.Name = "four with hyphen",
       .Args = {"-aI-"},
       .Stderr = Fatal("Trailing \"-\" at the end of -aI- forbidden."),
       .Status = 4},
      {.Name = "-I- alone", .Args = {"-I-"}, .Stderr = Hint, .Status = 4},
      {.Name = "unknown switches warn",
       .Args = {"-x", "-aP", "-files=", "-zzzzz"},
       .Stdout = "warning: unknown switch \"-x\"\nwarning: unknown switch \"-aP\"\n"
                 "warning: unknown switch \"-files=\"\nwarning: unknown switch \"-zzzzz\"\n",
       .Stderr = Hint,
       .Status = 4},
      {.Name = "-I empty",
       .Args = {"-I", "x"},
       .Stderr = Fatal("missing source directory name"),
       .Status = 4},
      {.Name = "-aO empty",
       .Args = {"-aO", "x"},
       .Stderr = Fatal("missing library directory name"),
       .Status = 4},
      {.Name = "--RTS alone",
       .Args = {"--RTS"},
       .Stderr = Fatal("missing path for --RTS"),
       .Status = 4},
      {.Name = "--RTS= empty",
       .Args = {"--RTS="},
       .Stderr = Fatal("missing path for --RTS"),
       .Status = 4},
      {.Name = "--RTSx",
       .Args = {"--RTSx"},
       .Stderr = Fatal("missing path for --RTS"),
       .Status = 4},
      {.Name = "two run times",
       .Args = {"--RTS=a", "--RTS=b"},
       .Stderr = Fatal("--RTS cannot be specified multiple times"),
       .Status = 4},
      {.Name = "no such run time",
       .Args = {"--RTS=nosuch", "--RTS=nosuch", "x"},
       .Stderr = Fatal("RTS path not valid: missing adainclude and adalib directories"),
       .Status = 4},
      {.Name = "no such absolute run time",
       .Args = {"--RTS=/nonexistent/rts"},
       .Stderr = Fatal("RTS path not valid: missing adainclude and adalib directories"),
       .Status = 4},
      {.Name = "missing list file",
       .Args = {"-files=nosuch"},
       .Stderr = Fatal("could not find text file \"nosuch\""),
       .Status = 4},
      {.Name = "missing library file",
       .Args = {"nosuch"},
       .Stderr = "Can't find library info for \"nosuch\"\n",
       .Status = 4},
      {.Name = "missing library file, keyed",
       .Args = {"-V", "dir/nosuch.adb"},
       .Stdout = "No_ALI       =>\n   Afile        => nosuch.ali\n"},
  };
  E2e::Expect_Cases("vornls", cases);
}

// Runs the browser inside a temporary directory of its own, so relative directories in the
// arguments and the current directory are under the test's control. Each test gets a new fixture
// object and with it a new directory.
class Paths : public ::testing::Test {
 protected:
  Run_Result Ls(const Strings& args, const Strings& env = {}) {
    return E2e::Run_Tool("vornls", {.Args = args, .Env = env, .Work_Dir = Dir.Path()});
  }
  // A failed ASSERT leaves only this helper, not the test that called it; the test goes on with
  // its failure recorded. Parents must be made before their children.
  void Make_Dir(const std::string& name) { ASSERT_EQ(::mkdir((Dir / name).c_str(), 0777), 0); }
  // Resolved, to match the normalised paths in the report.
  std::string Cwd() { return Real_Path(Dir.Path()); }
  E2e::Temp_Dir Dir;
};

TEST_F(Paths, VerboseReportOfTheThreeSearchPaths) {
  Make_Dir("src");
  Make_Dir("obj");
  Make_Dir("one");
  Make_Dir("two");
  // The same directory is given through -aL and -aO and must be listed once. The second -aP has a
  // ".." that must be folded away.
  Run_Result r = Ls({"-v", "-aIsrc", "-aLobj", "-aOobj", "-aPone", "-aP" + Cwd() + "/two/../two"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  const std::string c = Cwd();
  // Relative directories are printed as absolute ones, in the order of the command line.
  EXPECT_EQ(r.Stdout, Report("   " + c + "/src\n", "   " + c + "/obj\n",
                             "   " + c + "/one\n   " + c + "/two\n"));

  // The environment's directories, in order: the list file (CR LF lines),
  // then the two variables; a "-" element drops the default directories.
  E2e::Write_File(Dir / "prj.txt", "one\r\n\r\n/p/file2\r\n");
  // "-I-" takes the current directory off the source and object paths, whereas the project path
  // still shows it.
  r = Ls({"-v", "-I-"}, {"WUX_PROJECT_PATH_FILE=" + Dir / "prj.txt", "WUX_PROJECT_PATH=/p/w1:/p/w2",
                         "ADA_PROJECT_PATH=/p/a:-"});
  // The blank line of the list file leaves no element. The "-" comes last of all and still drops
  // every default directory, while /p/a in the same variable stays.
  EXPECT_EQ(r.Stdout, Banner() + "Source Search Path:\n   " + Rts() +
                          "/adainclude\n\n\nObject Search Path:\n   " + Rts() +
                          "/adalib\n\n\nProject Search Path:\n   <Current_Directory>\n   " + c +
                          "/one\n   /p/file2\n   /p/w1\n   /p/w2\n   /p/a\n\n");
  // A missing list file adds nothing.
  r = Ls({"-v"}, {"WUX_PROJECT_PATH_FILE=" + Dir / "nosuch"});
  // The report equals the one without the variable, and no error is raised.
  EXPECT_EQ(r.Stdout, Report());
}

TEST_F(Paths, RunTimeNamedByRts) {
  // A run time given by its directory: its directories come first, before
  // the command line's, and the defaults are left out.
  Make_Dir("src");
  // The directory contains separators, so it is taken as a path and not looked up by name below
  // the target.
  Run_Result r = Ls({"-v", "--RTS=" + Rts(), "-aIsrc"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  const std::string c = Cwd();
  // The default project directories still follow when a run time is named; only the standard
  // source and object directories are switched off.
  const std::string project_defaults = "   " + Stage() + "/mipsel-linux-qob/lib/vorn\n   " +
                                       Stage() + "/mipsel-linux-qob/share/wux\n   " + Stage() +
                                       "/share/wux\n   " + Stage() + "/lib/vorn\n\n";
  // The run time's lib/vorn and share/wux come ahead of the project defaults. On the source path
  // src follows adainclude, since the queued directories are added after the run time is settled.
  EXPECT_EQ(r.Stdout, Banner() + "Source Search Path:\n   <Current_Directory>\n   " + Rts() +
                          "/adainclude\n   " + c +
                          "/src\n\n\nObject Search Path:\n   <Current_Directory>\n   " + Rts() +
                          "/adalib\n\n\nProject Search Path:\n   <Current_Directory>\n   " + Rts() +
                          "/lib/vorn\n   " + Rts() + "/share/wux\n" + project_defaults);

  // Half a run time.
  Make_Dir("half");
  Make_Dir("half/adainclude");
  // Only adainclude exists, so the message names the other half. The file "x" is never looked at,
  // as the run time is settled before the listing.
  r = Ls({"--RTS=" + Dir / "half", "x"});
  EXPECT_EQ(r.Stderr, Fatal("RTS path not valid: missing adalib directory"));
  EXPECT_EQ(r.Status, 4);
  Make_Dir("other");
  Make_Dir("other/adalib");
  // The mirror image: objects without sources.
  r = Ls({"--RTS=" + Dir / "other", "x"});
  EXPECT_EQ(r.Stderr, Fatal("RTS path not valid: missing adainclude directory"));

  // A run time found along the project search path.
  Make_Dir("prj");
  Make_Dir("prj/myrts");
  Make_Dir("prj/myrts/adainclude");
  Make_Dir("prj/myrts/adalib");
  // This one has objects but no sources, to show that finding a directory of the right name is not
  // enough.
  Make_Dir("prj/nosrc");
  Make_Dir("prj/nosrc/adalib");
  // prj/nosrc is found along the path, but without adainclude the search stops, and the message is
  // that for a run time with neither half.
  r = Ls({"--RTS=nosrc", "-aPprj", "x"});
  EXPECT_EQ(r.Stderr, Fatal("RTS path not valid: missing adainclude and adalib directories"));
  // No myrts lies in the current directory itself, so it has to be found through the "prj"
  // element, which was made absolute when the path was completed.
  r = Ls({"-v", "--RTS=myrts", "-aPprj"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  // The blank lines directly after the directory show that no default directory follows it.
  EXPECT_NE(r.Stdout.find("Source Search Path:\n   <Current_Directory>\n   " + c +
                          "/prj/myrts/adainclude\n\n\n"),
            std::string::npos)
      << r.Stdout;
  // The object half is found in the same candidate directory as the sources.
  EXPECT_NE(r.Stdout.find("Object Search Path:\n   <Current_Directory>\n   " + c +
                          "/prj/myrts/adalib\n\n\n"),
            std::string::npos)
      << r.Stdout;
}

TEST_F(Paths, DefaultRunTimeMissing) {
  // An installation without a run time: only the current directory is
  // listed, and the status stays 0.
  Make_Dir("src");
  // The root points to a directory that does not exist, so the probe for system.ads finds nothing.
  Run_Result r = Ls({"-v", "-aIsrc"}, {"PLMQ_ROOT=" + Dir / "none"});
  // A missing default run time sets the pending code to E_Warnings, which still ends the program
  // with status 0.
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  // The comparison stops before the project directories. Although "-aIsrc" was given, src is not
  // printed: without a run time Put_Search_Directory shows the current directory only.
  EXPECT_EQ(r.Stdout.substr(0, r.Stdout.find("Project Search Path:")),
            Banner() +
                "Default runtime not available. Use --RTS= with a valid runtime\n\n"
                "Source Search Path:\n   <Current_Directory>\n\n\nObject Search Path:\n   "
                "<Current_Directory>\n\n\n");
}

// A compiled project: a main, a package with spec and body that uses the
// run time, and a package compiled without object.
class Listing : public ::testing::Test {
 protected:
  // Builds the project anew for each test, because several of them edit, move or delete its
  // sources afterwards.
  void SetUp() override {
    // The name greet in the with clause is what brings that package into the build of hello.
    Write("hello.adb", "with Greet;\nprocedure Hello is\nbegin\n   Greet.Say_Hello;\nend Hello;\n");
    Write("greet.ads", "package Greet is\n   procedure Say_Hello;\nend Greet;\n");
    Write("greet.adb",
          "with Ada.Text_IO;\npackage body Greet is\n   procedure Say_Hello is\n   begin\n"
          "      Ada.Text_IO.Put_Line (\"Hi\");\n   end Say_Hello;\nend Greet;\n");
    // No other unit names util, so building hello does not compile it and it needs a call of its
    // own below.
    Write("util.ads", "package Util is\n   pragma Pure;\nend Util;\n");
    Run_Result r =
        E2e::Run_Tool("vornmake", {.Args = {"--VORNBIND=true", "--VORNLINK=true", "hello"},
                                   .Env = {"ZQL_STANDIN_OBJECTS=empty"},
                                   .Work_Dir = Dir.Path()});
    // A fatal failure in SetUp keeps the test body from running on a project that was not built.
    ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
    // Compiled with -vornc, util gets a library file but no object, which the listings show as
    // "<no_obj>".
    r = E2e::Run(E2e::Stage_Dir() + "/bin/mipsel-linux-qob-zql-14",
                 {.Args = {"-c", "-vornc", "util.ads"}, .Work_Dir = Dir.Path()});
    ASSERT_EQ(r.Status, 0) << r.Stderr;
  }
  // Replaces a file of the same name, which the tests use to change a source after it was
  // compiled.
  void Write(const std::string& name, const std::string& text) {
    E2e::Write_File(Dir / name, text);
  }
  Run_Result Ls(const Strings& args) {
    return E2e::Run_Tool("vornls", {.Args = args, .Work_Dir = Dir.Path()});
  }
  // Moves a file's modification time by SECONDS.
  void Shift_Time(const std::string& name, int seconds) {
    // The access time is kept and only the modification time moves. Without the shift, a file
    // rewritten within the same second as its compilation could keep the time stamp recorded in
    // the library file.
    struct stat st;
    ASSERT_EQ(::stat((Dir / name).c_str(), &st), 0);
    struct utimbuf times = {st.st_atime, st.st_mtime + seconds};
    ASSERT_EQ(::utime((Dir / name).c_str(), &times), 0);
  }
  E2e::Temp_Dir Dir;
};

TEST_F(Listing, ColumnsAndStatuses) {
  // A unit may be named bare, by its library file or by its source. hello is named twice in
  // different forms and must be listed once, at its first place.
  Run_Result r = Ls({"hello", "greet.ali", "util.ads", "hello.adb"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  // For greet, which has a spec and a body, the line shows the body's source.
  EXPECT_EQ(r.Stdout,
            "./hello.o   hello        OK hello.adb\n"
            "./greet.o   greet        OK greet.adb\n"
            "<no_obj>    util         OK util.ads\n");

  // Touched without change of tokens; changed; removed; and an unchanged
  // copy further along the source path.
  Shift_Time("hello.adb", 60);
  // The new body has other tokens, so neither the time stamp nor the checksum matches and the
  // status is DIF.
  Write("greet.adb", "package body Greet is\n   procedure Say_Hello is null;\nend Greet;\n");
  Shift_Time("greet.adb", 60);
  // With its source gone, util can only be reported as not found.
  ASSERT_EQ(::unlink((Dir / "util.ads").c_str()), 0);
  r = Ls({"hello", "greet", "util"});
  // The time stamp of hello.adb differs but its tokens do not, which gives MOK and not DIF.
  EXPECT_EQ(r.Stdout,
            "./hello.o   hello       MOK hello.adb\n"
            "./greet.o   greet       DIF greet.adb\n"
            "<no_obj>    util        ??? util.ads\n");
}

TEST_F(Listing, UnchangedCopyFurtherAlongThePath) {
  // The compiled source moves to src/ with its time stamp; a changed one
  // takes its place.
  ASSERT_EQ(::mkdir((Dir / "src").c_str(), 0777), 0);
  // Renaming leaves the modification time alone, so the moved copy still matches the time stamp in
  // the library file.
  ASSERT_EQ(::rename((Dir / "hello.adb").c_str(), (Dir / "src/hello.adb").c_str()), 0);
  Write("hello.adb", "with Greet;\nprocedure Hello is\nbegin\n   null;\nend Hello;\n");
  // The changed file must not share the time stamp of the compiled one, or it could pass for
  // unchanged.
  Shift_Time("hello.adb", 60);
  // With src on the path the matching copy is found behind the changed one, and the line names
  // that copy.
  Run_Result r = Ls({"-aIsrc", "hello"});
  EXPECT_EQ(r.Stdout, "./hello.o   hello       HID src/hello.adb\n");
  // Without src only the changed file can be seen, so the same library file now gives DIF.
  r = Ls({"hello"});
  EXPECT_EQ(r.Stdout, "./hello.o   hello       DIF hello.adb\n");
}

TEST_F(Listing, ColumnSelectionsDependenciesAndRunTimeUnits) {
  // A single column is printed without padding, while two or more are lined up. With -d the
  // sources move to lines of their own below the unit, and a blank line closes each block.
  const std::vector<E2e::Case> cases = {
      {.Name = "sources only",
       .Args = {"-s", "hello", "greet"},
       .Stdout = "hello.adb\ngreet.adb\n"},
      {.Name = "units and sources",
       .Args = {"-u", "-s", "hello"},
       .Stdout = "hello      hello.adb\n"},
      {.Name = "objects only", .Args = {"-o", "hello", "util"}, .Stdout = "./hello.o\n<no_obj>\n"},
      {.Name = "dependencies",
       .Args = {"-d", "hello", "greet"},
       .Stdout = "./hello.o   hello\n"
                 "                         OK greet.ads\n"
                 "                         OK hello.adb\n"
                 "\n"
                 "./greet.o   greet\n"
                 "                         OK greet.adb\n"
                 "                         OK greet.ads\n"
                 "\n"},
      {.Name = "dependencies, sources only",
       .Args = {"-d", "-s", "greet"},
       .Stdout = "\ngreet.adb\ngreet.ads\n\n"},
  };
  for (const E2e::Case& c : cases) {
    // Puts the name of the case into a failure message, as the checks in this loop are shared.
    SCOPED_TRACE(c.Name);
    Run_Result r = Ls(c.Args);
    EXPECT_EQ(r.Stdout, c.Stdout);
    EXPECT_EQ(r.Status, 0);
  }

  // Run-time units: hidden without -a, as files and as dependencies.
  const std::string inc = Rts() + "/adainclude/";
  // Naming the run time's library file brings no line without -a, and the dependency of greet on
  // Ada.Text_IO is left out as well.
  Run_Result r = Ls({"-d", "a-textio.ali", "greet"});
  EXPECT_EQ(r.Stdout,
            "./greet.o   greet\n                         OK greet.adb\n                         OK "
            "greet.ads\n\n");
  // With -a the run time's sources appear with their full path, as they lie outside the current
  // directory, and the project's own keep their short names.
  r = Ls({"-a", "-d", "-s", "greet"});
  EXPECT_EQ(r.Stdout, "\n" + inc + "a-textio.ads\n" + inc + "ada.ads\ngreet.adb\ngreet.ads\n\n");
  // A run-time unit can also be listed directly once -a is given.
  r = Ls({"-a", "a-textio"});
  // Long paths: each column on a line of its own.
  EXPECT_EQ(r.Stdout,
            Rts() + "/adalib/a-textio.o\n   ada.text_io\n     OK " + inc + "a-textio.adb\n");
}

TEST_F(Listing, VerboseAndKeyedListings) {
  // Both units of the library file are shown, body before spec, each with its own source and its
  // status in words. The report on the search paths comes first.
  Run_Result r = Ls({"-v", "greet"});
  EXPECT_EQ(r.Stdout, Report() +
                          "./greet.o\n"
                          "   Unit =>\n"
                          "     Name   => greet\n"
                          "     Kind   => package body\n"
                          "     Flags  => No_Elab_Code\n"
                          "     Source => greet.adb unchanged\n"
                          "   Unit =>\n"
                          "     Name   => greet\n"
                          "     Kind   => package spec\n"
                          "     Flags  => No_Elab_Code\n"
                          "     Source => greet.ads unchanged\n"
                          "\n");
  // Switches may follow the file names. The -s does not narrow the keyed listing, which still
  // gives objects and units.
  r = Ls({"-V", "hello", "greet", "-a", "-s"});
  EXPECT_EQ(r.Status, 0);
  // A with clause for a spec names the body's file as its source: greet is shown with greet.adb.
  // The project's sources keep short names, while the body of the run time's unit is given with
  // its full path.
  EXPECT_EQ(r.Stdout,
            "ALI          =>\n"
            "   Afile        => hello.ali\n"
            "   Ofile        => ./hello.o\n"
            "   Sfile        => hello.adb\n"
            "   Main         => procedure\n"
            "   Unit         =>\n"
            "      Name         => hello\n"
            "      Kind         => subprogram body\n"
            "      Sfile        => hello.adb\n"
            "      With         =>\n"
            "         Name         => greet\n"
            "         Kind         => spec\n"
            "         Afile        => greet.ali\n"
            "         Sfile        => greet.adb\n"
            "   Source       => greet.ads\n"
            "   Source       => hello.adb\n"
            "ALI          =>\n"
            "   Afile        => greet.ali\n"
            "   Ofile        => ./greet.o\n"
            "   Sfile        => greet.adb\n"
            "   Unit         =>\n"
            "      Name         => greet\n"
            "      Kind         => package body\n"
            "      Sfile        => greet.adb\n"
            "      With         =>\n"
            "         Name         => ada.text_io\n"
            "         Kind         => spec\n"
            "         Afile        => a-textio.ali\n"
            "         Sfile        => " +
                Rts() +
                "/adainclude/a-textio.adb\n"
                "   Unit         =>\n"
                "      Name         => greet\n"
                "      Kind         => package spec\n"
                "      Sfile        => greet.ads\n"
                "   Source       => a-textio.ads\n"
                "   Source       => ada.ads\n"
                "   Source       => greet.adb\n"
                "   Source       => greet.ads\n");
}

TEST_F(Listing, FilesListAndFilesNamedTwice) {
  // Mixes a bare name, a blank line and a source name, with CR LF line ends.
  Write("list.txt", "hello\r\n\r\ngreet.adb\r\n");
  // The list is read where its switch stands, so its names come after util and before hello.ali,
  // which is then a repetition and adds no line.
  Run_Result r = Ls({"util", "-files=list.txt", "hello.ali", "nosuch"});
  // One missing file sets the failing status, yet the files that exist are still listed.
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr, "Can't find library info for \"nosuch\"\n");
  EXPECT_EQ(r.Stdout,
            "<no_obj>    util         OK util.ads\n"
            "./hello.o   hello        OK hello.adb\n"
            "./greet.o   greet        OK greet.adb\n");
}

TEST(VornlsE2e, RealisticProjectAfterAFullBuild) {
  E2e::Temp_Dir dir;
  // Works on a copy, because the test compiles into the project and later edits and deletes
  // sources.
  Run_Result r = E2e::Run("/bin/cp", {.Args = {"-R", VORN_REALISTIC_PROJECT "/.", dir.Path()}});
  ASSERT_EQ(r.Status, 0) << r.Stderr;
  ASSERT_EQ(::mkdir((dir / "obj").c_str(), 0777), 0);
  // The build and the browser share these source directories. "-aOobj" must stay the fourth
  // element, as it is removed by its position below.
  const Strings paths = {"-Icommon", "-Iengine", "-Iapps", "-aOobj"};
  Strings args = paths;
  args.insert(args.end(), {"-D", "obj", "--VORNBIND=true", "--VORNLINK=true", "shelf_cli",
                           "shelf_import", "shelf_summary", "shelf_check"});
  // Takes "-aOobj" out of the build's arguments, where "-D obj" already says where the results go.
  args.erase(args.begin() + 3);
  r = E2e::Run_Tool("vornmake",
                    {.Args = args, .Env = {"ZQL_STANDIN_OBJECTS=empty"}, .Work_Dir = dir.Path()});
  // The remaining checks mean nothing unless the whole project has compiled.
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;

  // Every library file: every source found unchanged.
  Strings names = paths;
  int32_t files = 0;
  {
    Run_Result list = E2e::Run("/bin/ls", {.Args = {dir / "obj"}});
    size_t start = 0;
    // ls writes one name to a line when its output is not a terminal. The loop relies on the
    // newline after the last name to move past the end.
    while (start < list.Stdout.size()) {
      size_t end = list.Stdout.find('\n', start);
      std::string name = list.Stdout.substr(start, end - start);
      start = end + 1;
      // The length is tested first, so that a name shorter than the suffix does not make substr
      // throw.
      if (name.size() > 4 && name.substr(name.size() - 4) == ".ali") {
        names.push_back(name);
        ++files;
      }
    }
  }
  // Without a lower limit, an empty obj directory would let the comparison of counts below succeed
  // with nothing listed.
  ASSERT_GT(files, 50);
  auto ls = [&](const Strings& a) {
    return E2e::Run_Tool("vornls", {.Args = a, .Work_Dir = dir.Path()});
  };
  r = ls(names);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  int32_t unchanged = 0;
  // With columns this wide each source stands on a line of its own, so counting lines that begin
  // with the OK mark counts the files.
  for (size_t at = r.Stdout.find("\n     OK "); at != std::string::npos;
       at = r.Stdout.find("\n     OK ", at + 1))
    ++unchanged;
  EXPECT_EQ(unchanged, files) << r.Stdout;
  // Looks for the other four statuses as well, so that a failure shows which one turned up.
  for (const char* status : {" MOK ", " DIF ", " ??? ", " HID "})
    EXPECT_EQ(r.Stdout.find(status), std::string::npos);

  // A main's dependencies, its subunit among them, the run time's left out.
  Strings d = paths;
  d.insert(d.end(), {"-d", "shelf_check"});
  r = ls(d);
  // The width of the object and unit columns: "obj/shelf_check.o" and two blanks make 19,
  // "shelf_check" and one blank make 12, together 31.
  const std::string pad(31, ' ');
  std::string expected = "obj/shelf_check.o  shelf_check\n";
  // The order goes by the file name without its directory, so engine/shelf-names.ads stands among
  // the files from common. A '-' sorts before a '.', which puts shelf-config.ads ahead of
  // shelf.ads.
  for (const char* source :
       {"apps/cli-commands-run_check.ads", "apps/cli-commands.ads", "apps/cli.ads",
        "common/shelf-config.ads", "common/shelf-containers-iteration.adb",
        "common/shelf-containers-iteration.ads", "common/shelf-containers-sorting.ads",
        "common/shelf-containers.adb", "common/shelf-containers.ads", "engine/shelf-names.ads",
        "engine/shelf-sorted_names.ads", "common/shelf.ads", "apps/shelf_check-verify.adb",
        "apps/shelf_check.adb"})
    expected += pad + "  OK " + source + "\n";
  EXPECT_EQ(r.Stdout, expected + "\n");

  // An edited subunit and a removed spec.
  E2e::Write_File(dir / "apps/shelf_check-verify.adb",
                  "separate (Shelf_Check)\nprocedure Verify is begin null; end;\n");
  struct stat st;
  ASSERT_EQ(::stat((dir / "apps/shelf_check-verify.adb").c_str(), &st), 0);
  // Moves the edited subunit's time stamp a minute on, so that it cannot equal the compiled one.
  struct utimbuf times = {st.st_atime, st.st_mtime + 60};
  ASSERT_EQ(::utime((dir / "apps/shelf_check-verify.adb").c_str(), &times), 0);
  // No other copy of cli.ads lies on the search path, so the dependency must turn up as not found.
  ASSERT_EQ(::unlink((dir / "apps/cli.ads").c_str()), 0);
  r = ls(d);
  // Only the two lines affected by the edits are looked for here; the full listing was compared
  // above.
  EXPECT_NE(r.Stdout.find(pad + " DIF apps/shelf_check-verify.adb\n"), std::string::npos)
      << r.Stdout;
  // A source that is not found has no directory to show, so just its name is printed.
  EXPECT_NE(r.Stdout.find(pad + " ??? cli.ads\n"), std::string::npos) << r.Stdout;
}

// Library files written by hand: flags and restrictions, unknown lines, a
// unit without its dependency line, a malformed file.
TEST(VornlsE2e, HandWrittenLibraryFiles) {
  E2e::Temp_Dir dir;
  // Neither pkg.adb nor pkg.ads is written, so both sources are reported as not found. The "P NO"
  // line goes with "<no_obj>" in the listing, and the "F" line must be passed over without an
  // error.
  E2e::Write_File(dir / "pkg.ali",
                  std::string(Test_Support::Library_Version_Line) +
                      "P NO\nRN\nRR NO_IO\nRR MAX_TASKS=5\nRV MAX_TASKS=4\nRV NO_DELAY\n"
                      "F a line of a later version\n"
                      "U pkg%b pkg.adb 1a2b3c4d PU PR EB\nU pkg%s pkg.ads 1a2b3c4d PU PR\n"
                      "D pkg.adb 20240101120000 0123abcd\nD pkg.ads 20240101120000 0123abcd\n");
  // The unit's source is bad.adb, but the only dependency line is for other.adb, so the library
  // file contradicts itself.
  E2e::Write_File(dir / "bad.ali", std::string(Test_Support::Library_Version_Line) +
                                       "P\nRN\nU bad%b bad.adb 1a2b3c4d\n"
                                       "D other.adb 20240101120000 0123abcd\n");
  // The unit line breaks off after the unit's name, which makes the file malformed and not merely
  // inconsistent.
  E2e::Write_File(dir / "mal.ali",
                  std::string(Test_Support::Library_Version_Line) + "P\nRN\nU mal%b\n");
  auto ls = [&](const Strings& args) {
    return E2e::Run_Tool("vornls", {.Args = args, .Work_Dir = dir.Path()});
  };

  // The file gives the violated MAX_TASKS before NO_DELAY, yet the report shows them the other way
  // round: restrictions without a value come ahead of those with one. Names are turned into mixed
  // case.
  const std::string restrictions =
      "     pragma Restrictions  =>\n"
      "       No_Io\n"
      "       Max_Tasks => 5\n"
      "     Restrictions violated =>\n"
      "       No_Delay\n"
      "       Max_Tasks => 4\n";
  Run_Result r = ls({"-v", "-u", "-s", "pkg"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  // Cuts off the report on the search paths, which has the same length as Report() when no extra
  // directory is given. Output shorter than that would make substr throw.
  EXPECT_EQ(r.Stdout.substr(Report().size()),
            // Without the object column nothing indents the first block, and
            // the second starts on a line of its own.
            "Unit =>\n"
            "     Name   => pkg\n"
            "     Kind   => subprogram body\n"
            "     Flags  => Preelaborable Pure Elaborate Body\n" +
                restrictions +
                "     Source => pkg.adb file not found\n"
                "\n"
                "Unit =>\n"
                "     Name   => pkg\n"
                "     Kind   => subprogram spec\n"
                "     Flags  => Preelaborable Pure\n" +
                restrictions + "     Source => pkg.ads file not found\n\n");

  // The plain listing shows one source for the library file, that of the body.
  r = ls({"pkg"});
  EXPECT_EQ(r.Stdout, "<no_obj>    pkg         ??? pkg.adb\n");
  r = ls({"-V", "pkg"});
  // The wording differs from the verbose listing: "Preelaborated" in place of "Preelaborable",
  // with the body's EB mark not shown. The object is named ./pkg.o here, although the plain
  // listing says "<no_obj>".
  EXPECT_EQ(r.Stdout,
            "ALI          =>\n   Afile        => pkg.ali\n   Ofile        => ./pkg.o\n"
            "   Unit         =>\n      Name         => pkg\n      Kind         => subprogram body\n"
            "      Flags        => Preelaborated Pure\n"
            "   Unit         =>\n      Name         => pkg\n      Kind         => subprogram spec\n"
            "      Flags        => Preelaborated Pure\n"
            "   Source       => pkg.adb\n   Source       => pkg.ads\n");

  r = ls({"pkg", "bad"});
  EXPECT_EQ(r.Status, 4);
  // The object and unit of bad are already written when its missing dependency line is noticed, so
  // they remain on standard output ahead of the error.
  EXPECT_EQ(r.Stdout, "<no_obj>    pkg         ??? pkg.adb\n./bad.o     bad\n");
  EXPECT_EQ(
      r.Stderr,
      "error: wrong ALI format, can't find dependency line for \"bad (body)\" in \"bad.ali\"\n");

  r = ls({"pkg", "mal"});
  EXPECT_EQ(r.Status, 4);
  // Nothing is printed even for pkg, which is well formed and named first, so the library files
  // are read before the listing starts.
  EXPECT_EQ(r.Stdout, "");
  // Finding the text at position 0 means that standard error begins with it; what follows the
  // first line is not compared.
  EXPECT_EQ(r.Stderr.rfind("fatal error: file mal.ali is incorrectly formatted\n", 0), 0u)
      << r.Stderr;
}

}  // namespace
