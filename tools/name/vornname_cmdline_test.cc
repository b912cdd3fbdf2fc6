// vornname's command line, run end to end: switches, sections, patterns,
// the usage and version texts, the statuses, and the hand-over of a
// project-file command line to wuxname.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

// The tests compare this text whole with standard output, so a change to the wording, spacing or
// blank lines of the tool's usage has to be made here too.
const std::string Usage_Text =
    "Usage: vornname [switches] naming-pattern [naming-patterns]\n"
    "   {--and [switches] naming-pattern [naming-patterns]}\n"
    "\n"
    "switches:\n"
    "  --version   Display version and exit\n"
    "  --help      Display usage and exit\n"
    "\n"
    "  --subdirs=dir real obj/lib/exec dirs are subdirs\n"
    "  --no-backup   do not create backup of project file\n"
    "\n"
    "  --and        use different patterns\n"
    "\n"
    "  -cfile       create configuration pragmas file\n"
    "  -ddir        use dir as one of the source directories\n"
    "  -Dfile       get source directories from file\n"
    "  -eL          follow symbolic links when processing project files\n"
    "  -fpat        foreign pattern\n"
    "  -vorneDsym=v preprocess with symbol definition\n"
    "  -vornep=data preprocess files with data file\n"
    "  -h           output this help message\n"
    "  -Pproj       update or create project file proj\n"
    "  -v           verbose output\n"
    "  -v -v        very verbose output\n"
    "  -xpat        exclude pattern pat\n";
// The empty line that a verbose run writes before the banner is not part of it, because
// "--version" begins straight with the name; the verbose case adds it itself.
const std::string Banner =
    "VORNNAME 14.2.0\n"
    "Copyright (C) 2001-2024, The Vorn Developers\n";
// Built from Banner when the program starts. Constants of one file are initialised in the order of
// their definitions, so Banner has to stay above this one, and Usage_Text above Help_Text.
const std::string Version_Text =
    Banner +
    "This is free software; see the source for copying conditions.\n"
    "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
    "\n";
// Only "--help" ends with the report line; an empty command line and "-h" give Usage_Text alone.
const std::string Help_Text = Usage_Text + "\nReport bugs to bugs@vorn.example.org\n";
const std::string Try_Help = "try \"vornname --help\" for more information.\n";

// Puts the tool's name before a message and a newline after it: "directory name missing" becomes
// "vornname: directory name missing\n".
std::string Fails(std::string_view message) { return "vornname: " + std::string(message) + "\n"; }

// "--help" wins over "-z", which is no switch of the usage text, and "--version" wins over
// "--help" even when it comes later. Two empty arguments do not count as an empty command line:
// they get the short hint on standard error, not the usage.
TEST(VornnameCommandLineTest, TextsAndEarlyEnds) {
  E2e::Expect_Cases(
      "vornname",
      {
          {.Name = "no argument", .Stdout = Usage_Text},
          {.Name = "version", .Args = {"*.ads", "--version"}, .Stdout = Version_Text},
          {.Name = "help", .Args = {"-z", "--help"}, .Stdout = Help_Text},
          {.Name = "version wins", .Args = {"--help", "--version"}, .Stdout = Version_Text},
          {.Name = "only a directory", .Args = {"-d", "."}, .Stderr = Try_Help},
          {.Name = "only empty arguments", .Args = {"", ""}, .Stderr = Try_Help},
          {.Name = "-h alone", .Args = {"-h"}, .Stdout = Usage_Text},
          {.Name = "final --and", .Args = {"*.ads", "--and"}, .Stderr = Try_Help},
          // The scan stops at an "--and" that closes an empty section, and the
          // end of the run writes the line once more.
          {.Name = "leading --and",
           .Args = {"--and", "*.ads", "-z"},
           .Stderr = Try_Help + Try_Help},
          {.Name = "verbose without pattern",
           .Args = {"-v", "-d", "."},
           .Stdout = "\n" + Banner,
           .Stderr = Try_Help},
      });
}

// A switch at the end of the line has no value to take, and "-P" also refuses a following "-c" as
// its value. "-c" fails at once on an empty argument, whereas "-d" passes over it and waits for
// the next. When "-c" and "-P" are combined or repeated, the second switch decides the wording: a
// second "-c" gives "-P or -c", a "-P" after "-c" gives "-c or -P".
TEST(VornnameCommandLineTest, Failures) {
  E2e::Expect_Cases(
      "vornname",
      {
          {.Name = "-c",
           .Args = {"*.ads", "-c"},
           .Stderr = Fails("configuration pragmas file name missing"),
           .Status = 4},
          {.Name = "-c then empty",
           .Args = {"-c", ""},
           .Stderr = Fails("configuration pragmas file name missing"),
           .Status = 4},
          {.Name = "-d", .Args = {"-d"}, .Stderr = Fails("directory name missing"), .Status = 4},
          {.Name = "-D",
           .Args = {"-D"},
           .Stderr = Fails("directory list file name missing"),
           .Status = 4},
          {.Name = "-f", .Args = {"-f"}, .Stderr = Fails("foreign pattern missing"), .Status = 4},
          {.Name = "-x", .Args = {"-x"}, .Stderr = Fails("excluded pattern missing"), .Status = 4},
          {.Name = "-P", .Args = {"-P"}, .Stderr = Fails("project file name missing"), .Status = 4},
          {.Name = "-P -c",
           .Args = {"-P", "-c", "x"},
           .Stderr = Fails("project file name missing"),
           .Status = 4},
          {.Name = "two -c",
           .Args = {"-c", "a.adc", "-cb.adc"},
           .Stderr = Fails("only one -P or -c switch may be specified"),
           .Status = 4},
          {.Name = "-c then -P",
           .Args = {"-ca.adc", "-P", "p.gpr"},
           .Stderr = Fails("only one -c or -P switch may be specified"),
           .Status = 4},
          {.Name = "-vornep alone",
           .Args = {"-vornep"},
           .Stderr = Fails("wrong switch: -vornep"),
           .Status = 4},
          {.Name = "--subdirs= alone",
           .Args = {"--subdirs="},
           .Stderr = Fails("wrong switch: --subdirs="),
           .Status = 4},
          {.Name = "-eL with more",
           .Args = {"-eLx"},
           .Stderr = Fails("wrong switch: -eLx"),
           .Status = 4},
          {.Name = "-h with more",
           .Args = {"-hv"},
           .Stderr = Fails("wrong switch: -hv"),
           .Status = 4},
          {.Name = "-vornex",
           .Args = {"-vornex=1"},
           .Stderr = Fails("wrong switch: -vornex=1"),
           .Status = 4},
          {.Name = "bad naming pattern",
           .Args = {"[a"},
           .Stderr = Fails("invalid regular expression \"[a\""),
           .Status = 4},
          {.Name = "bad excluded pattern",
           .Args = {"-x{a", "*"},
           .Stderr = Fails("invalid regular expression \"{a\""),
           .Status = 4},
          {.Name = "bad foreign pattern",
           .Args = {"-f", "a]"},
           .Stderr = Fails("invalid regular expression \"a]\""),
           .Status = 4},
          {.Name = "missing -D file",
           .Args = {"-D", "dirs.txt", "*.ads"},
           .Stderr = Fails("cannot open source directory file \"dirs.txt\""),
           .Status = 4},
          {.Name = "missing directory",
           .Args = {"-d", "nodir", "*.ads"},
           .Stderr = Fails("cannot open directory \"nodir\""),
           .Status = 4},
          {.Name = "missing directory of the pragmas file",
           .Args = {"-c", "nodir/x.adc", "-d", "also-missing", "*.ads"},
           .Stderr = Fails("unknown directory \"nodir/\""),
           .Status = 4},
          // Accepted switches; a pending value takes the next non-empty argument
          // whatever it begins with.
          {.Name = "accepted switches",
           .Args = {"-eL", "--no-backup", "--subdirs=obj", "-d", "", "--and", "-f", "-x"},
           .Stderr = Fails("cannot open directory \"--and\""),
           .Status = 4},
      });
}

// A run in a directory of the test's own, whose files it then inspects.
struct Run_In_Dir {
  E2e::Temp_Dir Dir;
  E2e::Run_Result Result;
  E2e::Run_Result Run(std::vector<std::string> args, std::vector<std::string> env = {},
                      std::string argv0 = "",
                      std::vector<std::pair<std::string, std::string>> files = {}) {
    // "/" binds tighter than "+", so the path is formed before the variable's name is joined to
    // it. It must be the same path that Log() reads.
    env.push_back("STANDIN_LOG=" + Dir / "log");
    Result = E2e::Run_Tool("vornname", {.Args = std::move(args),
                                        .Env = std::move(env),
                                        .Argv0 = std::move(argv0),
                                        .Work_Dir = Dir.Path(),
                                        .Files = std::move(files)});
    return Result;
  }
  // Reads the file anew on each call, so call it after the run whose hand-over is to be checked.
  std::string Log() { return E2e::Read_File(Dir / "log"); }
};

// The log line of the companion stand-in: its name and argument vector
// after argument 0.
std::string Logged_Arguments(const std::string& log) {
  // The first quote followed by a comma closes argument 0, whose path may differ between runs.
  // From wuxname ["/dir/wuxname","-Pp.gpr"] null this leaves "-Pp.gpr"] null.
  size_t comma = log.find("\",");
  // rfind from position 0 can match only at the start, so this is a prefix test. An empty log, or
  // a wuxname started without arguments, comes back with its text and shows up in the failed
  // comparison.
  if (log.rfind("wuxname [", 0) != 0 || comma == std::string::npos) return "unexpected log: " + log;
  return log.substr(comma + 2);
}

TEST(VornnameCommandLineTest, ProjectFileHandOver) {
  {
    Run_In_Dir run;
    // The whole command line, after the full scan of its switches.
    E2e::Run_Result r = run.Run({"-v", "-Pprj.gpr", "", "*.ads", "--and", "-d", "src", "*.adb"});
    // Despite "-v" there is no banner: the hand-over comes before any verbose output.
    EXPECT_EQ(r.Stdout, "");
    EXPECT_EQ(r.Stderr, "");
    EXPECT_EQ(r.Status, 0);
    // The empty argument and the "--and" keep their places, since the arguments are passed on as
    // written and not rebuilt from the sections.
    EXPECT_EQ(Logged_Arguments(run.Log()),
              "\"-v\",\"-Pprj.gpr\",\"\",\"*.ads\",\"--and\",\"-d\",\"src\",\"*.adb\"] null\n");
    EXPECT_FALSE(E2e::File_Exists(run.Dir / "vorn.adc"));
  }
  {
    // A tool named after a target hands that target on; a failing wuxname
    // ends the run with status 5 and no message.
    Run_In_Dir run;
    // What stands before "-vornname" in argument 0 becomes "--target=mipsel-linux-qob", placed
    // ahead of the user's own arguments.
    E2e::Run_Result r = run.Run({"-P", "p.gpr"}, {"STANDIN_STATUS=3"}, "mipsel-linux-qob-vornname");
    EXPECT_EQ(r.Stderr, "");
    // The companion is told to end with 3, so 5 is vornname's own status and not one passed
    // through.
    EXPECT_EQ(r.Status, 5);
    EXPECT_EQ(Logged_Arguments(run.Log()),
              "\"--target=mipsel-linux-qob\",\"-P\",\"p.gpr\"] null\n");
  }
  {
    Run_In_Dir run;
    // With a version suffix after "vornname" the prefix is not handed on, so no "--target" is
    // expected.
    E2e::Run_Result r = run.Run({"-Pp.gpr"}, {}, "mipsel-linux-qob-vornname-14");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(Logged_Arguments(run.Log()), "\"-Pp.gpr\"] null\n");
  }
  {
    // No wuxname along PATH: the tool's own directory is searched first.
    Run_In_Dir run;
    E2e::Run_Result r = run.Run({"-Pp.gpr"}, {"PATH=/nonexistent"}, E2e::Stage_Program("vornname"));
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_EQ(Logged_Arguments(run.Log()), "\"-Pp.gpr\"] null\n");
    // A bare name gives no directory to search, and PATH leads nowhere, so wuxname cannot be
    // found.
    r = run.Run({"-Pp.gpr"}, {"PATH=/nonexistent"}, "vornname");
    EXPECT_EQ(r.Stderr,
              Fails("project files are no longer supported by vornname; use wuxname instead"));
    // Status 4 marks a companion that was not found, as against 5 for one that ran and failed.
    EXPECT_EQ(r.Status, 4);
  }
}

}  // namespace
