// End-to-end tests of the staged vornchop with the stand-in compiler: each
// run happens in a fresh directory holding its fixture files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fake_file_system.h"
#include "tests/e2e/harness.h"

namespace {

const std::string Version_Text =
    "VORNCHOP 14.2.0\n"
    "Copyright (C) 1998-2024, The Vorn Developers\n"
    "This is free software; see the source for copying conditions.\n"
    "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
    "\n";

const std::string Usage_Text =
    "Usage: vornchop [-c] [-h] [-k#] [-r] [-p] [-q] [-v] [-w] [-x] [--ZQL=xx] file [file ...] "
    "[dir]\n"
    "\n"
    "  --version   Display version and exit\n"
    "  --help      Display usage and exit\n"
    "\n"
    "  -c       compilation mode, configuration pragmas follow RM rules\n"
    "  -vornxxx passes the -vornxxx switch to vorn parser\n"
    "  -h       help: output this usage information\n"
    "  -k#      krunch file names of generated files to no more than # characters\n"
    "  -k       krunch file names of generated files to no more than 8 characters\n"
    "  -p       preserve time stamp, output files will have same stamp as input\n"
    "  -q       quiet mode, no output of generated file names\n"
    "  -r       generate Source_Reference pragmas referencing original source file\n"
    "  -v       verbose mode, output version and generated commands\n"
    "  -w       overwrite existing filenames\n"
    "  -x       exit on error\n"
    "  --ZQL=xx specify the path of the vorn parser to be used\n"
    "\n"
    "  file...  list of source files to be chopped\n"
    "  dir      directory location for split files (default = current directory)\n";

// A spec and its body; the body's file starts with the blank line and the
// comment in front of it.
const std::string Alpha_Spec = "with Ada.Text_IO;\npackage Alpha is\n   procedure P;\nend Alpha;\n";
const std::string Alpha_Body =
    "\n-- the body\npackage body Alpha is\n   procedure P is\n   begin\n      null;\n   end "
    "P;\nend Alpha;\n";
const std::string Two_Units = Alpha_Spec + Alpha_Body;

const std::string Beta = "package Beta is\nend Beta;\n";

struct Chop_Run {
  E2e::Temp_Dir Dir;
  E2e::Run_Result Result;
  std::string Read(const std::string& name) const { return E2e::Read_File(Dir / name); }
  bool Exists(const std::string& name) const { return E2e::File_Exists(Dir / name); }
};

// Runs vornchop in a fresh directory holding Files.
void Chop(Chop_Run& run, std::vector<std::string> args,
          std::vector<std::pair<std::string, std::string>> files = {},
          std::vector<std::string> env = {}) {
  for (const auto& [name, text] : files) E2e::Write_File(run.Dir / name, text);
  run.Result = E2e::Run_Tool("vornchop", {.Args = args, .Env = env, .Work_Dir = run.Dir.Path()});
}

// The files of the directory besides the ones named, sorted.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  E2e::Run_Result r = E2e::Run("/bin/ls", {.Args = {"-A", dir}});
  size_t start = 0;
  while (start < r.Stdout.size()) {
    size_t end = r.Stdout.find('\n', start);
    names.push_back(r.Stdout.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

TEST(Vornchop, Command_Line) {
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::string Stdout, Stderr;
    int Status;
  };
  const Case cases[] = {
      {"version wins over help", {"--help", "x", "--version"}, Version_Text, "", 0},
      {"help", {"--help"}, Usage_Text + "\nReport bugs to bugs@vorn.example.org\n", "", 0},
      {"-h", {"-h", "f.ada"}, Usage_Text, "", 0},
      {"empty command line", {}, Usage_Text, "", 1},
      {"no file", {"-q"}, "", "try \"vornchop --help\" for more information.\n", 1},
      {"-k with a letter", {"-k1x", "f.ada"}, "", "-k# requires numeric parameter\n", 1},
      {"-k with a letter under -x",
       {"-x", "-k1x", "f.ada"},
       "",
       "-k# requires numeric parameter\n",
       1},
      {"unknown switch", {"-z", "f.ada"}, "", "invalid switch -z\n", 1},
      {"unknown letter in a group", {"-qz", "f.ada"}, "", "invalid switch -z\n", 1},
      {"unknown long switch", {"--zql=x", "f.ada"}, "", "invalid switch --zql=x\n", 1},
      {"--ZQL= without a name",
       {"--ZQL=", "f.ada"},
       "",
       "-k switch requires numeric parameter\n",
       1},
      {"a directory alone", {"sub"}, "", "sub is a directory, cannot be chopped\n", 1},
      {"a missing file", {"f.ada", "missing.ada"}, "", "missing.ada not found\n", 1},
      {"no compiler",
       {"--ZQL=no-such-zql", "f.ada"},
       "",
       "no-such-zql: installation problem, executable not found\nno source files written\n",
       1},
      {"no compiler under -x",
       {"-x", "--ZQL=no-such-zql", "f.ada"},
       "",
       "no-such-zql: installation problem, executable not found\n",
       1},
  };
  for (const Case& c : cases) {
    Chop_Run run;
    ::mkdir((run.Dir / "sub").c_str(), 0755);
    Chop(run, c.Args, {{"f.ada", Two_Units}});
    EXPECT_EQ(run.Result.Stdout, c.Stdout) << c.Name;
    EXPECT_EQ(run.Result.Stderr, c.Stderr) << c.Name;
    EXPECT_EQ(run.Result.Status, c.Status) << c.Name;
    EXPECT_FALSE(run.Exists("alpha.ads")) << c.Name;
  }
}

// The own-name check comes with the compiler's name: another name ends the
// run with status 4.
TEST(Vornchop, Own_Name) {
  E2e::Temp_Dir dir;
  E2e::Write_File(dir / "f.ada", Two_Units);
  E2e::Run_Result r = E2e::Run(E2e::Stage_Program("vornchop"),
                               {.Args = {"f.ada"}, .Argv0 = "chopper", .Work_Dir = dir.Path()});
  EXPECT_EQ(r.Stderr, "chopper: Osint.Program_Name: must end with vornchop or vornchop-14\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_FALSE(E2e::File_Exists(dir / "alpha.ads"));
}

TEST(Vornchop, Splits_Units_With_Source_References) {
  Chop_Run run;
  Chop(run, {"-r", "f.ada"}, {{"f.ada", Two_Units}});
  EXPECT_EQ(run.Result.Stdout, "splitting f.ada into:\n   alpha.ads\n   alpha.adb\n");
  EXPECT_EQ(run.Result.Stderr, "");
  EXPECT_EQ(run.Result.Status, 0);
  EXPECT_EQ(run.Read("alpha.ads"), "pragma Source_Reference (000001, \"f.ada\");\n" + Alpha_Spec);
  EXPECT_EQ(run.Read("alpha.adb"), "pragma Source_Reference (000005, \"f.ada\");\n" + Alpha_Body);
  // No temporary file is left behind.
  EXPECT_EQ(Listing(run.Dir.Path()), (std::vector<std::string>{"alpha.adb", "alpha.ads", "f.ada"}));
}

TEST(Vornchop, Crlf_Input_And_Source_Reference_Of_The_Input) {
  // The pragma lines end as the units' first lines do; a unit that carries
  // the input's own Source_Reference pragma gets none, the others name the
  // file it names, with its line numbers.
  Chop_Run run;
  const std::string head =
      "pragma Source_Reference (40, \"orig.ada\");\r\npackage A is\r\nend A;\r\n";
  const std::string tail = "package B is\r\nend B;\r\n";
  Chop(run, {"-r", "-q", "f.ada"}, {{"f.ada", head + tail}});
  EXPECT_EQ(run.Result.Stdout, "");
  EXPECT_EQ(run.Result.Status, 0);
  EXPECT_EQ(run.Read("a.ads"), head);
  EXPECT_EQ(run.Read("b.ads"), "pragma Source_Reference (000042, \"orig.ada\");\r\n" + tail);
}

TEST(Vornchop, Target_Directory_Several_Inputs_And_Wildcards) {
  Chop_Run run;
  ::mkdir((run.Dir / "out").c_str(), 0755);
  Chop(run, {"f.ada", "g.ada", "out"}, {{"f.ada", Two_Units}, {"g.ada", Beta}});
  EXPECT_EQ(run.Result.Stdout,
            "splitting f.ada into:\n   out/alpha.ads\n   out/alpha.adb\nsplitting g.ada into:\n   "
            "out/beta.ads\n");
  EXPECT_EQ(run.Result.Status, 0);
  EXPECT_EQ(run.Read("out/alpha.ads"), Alpha_Spec);
  EXPECT_EQ(run.Read("out/alpha.adb"), Alpha_Body);
  EXPECT_EQ(run.Read("out/beta.ads"), Beta);

  Chop_Run glob;
  Chop(glob, {"-q", "*.ada"}, {{"f.ada", Two_Units}, {"g.ada", Beta}});
  EXPECT_EQ(glob.Result.Status, 0);
  EXPECT_EQ(glob.Read("beta.ads"), Beta);
  EXPECT_EQ(glob.Read("alpha.adb"), Alpha_Body);
}

TEST(Vornchop, Compiler_Arguments) {
  Chop_Run run;
  Chop(run, {"-vorn95", "-k12", "-q", "-vornwa", "f.ada"}, {{"f.ada", Two_Units}},
       {"ZQL_STANDIN_LOG=" + (run.Dir / "log")});
  EXPECT_EQ(run.Result.Status, 0);
  std::string log = run.Read("log");
  EXPECT_NE(
      log.find(
          "[\"" + E2e::Stage_Program("mipsel-linux-qob-zql-14") +
          "\",\"-c\",\"-x\",\"ada\",\"-vorns\",\"-vornu\",\"-vorn95\",\"-vornk12\",\"-vornwa\","
          "\"f.ada\"]"),
      std::string::npos)
      << log;

  // -k alone shortens to 8 characters; -v shows the banner and the command.
  Chop_Run krunched;
  Chop(krunched, {"-k", "-v", "f.ada"},
       {{"f.ada", "package Long_Package_Name is\nend Long_Package_Name;\n"}});
  EXPECT_EQ(krunched.Result.Stdout,
            "VORNCHOP 14.2.0\nCopyright (C) 1998-2024, The Vorn Developers\n" +
                E2e::Stage_Program("mipsel-linux-qob-zql-14") +
                " -c -x ada -vorns -vornu -vornk8 f.ada\n"
                "splitting f.ada into:\n   lopacnam.ads\n");
  EXPECT_TRUE(krunched.Exists("lopacnam.ads"));
}

// The compiler is found beside the tool, whatever PATH holds.
TEST(Vornchop, Own_Directory_In_Front_Of_Path) {
  Chop_Run run;
  Chop(run, {"-q", "f.ada"}, {{"f.ada", Two_Units}}, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(run.Result.Stderr, "");
  EXPECT_EQ(run.Result.Status, 0);
  EXPECT_EQ(run.Read("alpha.ads"), Alpha_Spec);
  Chop(run, {"-q", "-w", "f.ada"}, {}, {"PATH"});
  EXPECT_EQ(run.Result.Status, 0);
}

TEST(Vornchop, Duplicates) {
  const std::string twice = Beta + Beta;
  {
    Chop_Run run;
    Chop(run, {"f.ada"}, {{"f.ada", twice}});
    EXPECT_EQ(run.Result.Stdout, "use -w to overwrite files and keep last version\n");
    EXPECT_EQ(run.Result.Stderr, "beta.ads is duplicated in f.ada\nno source files written\n");
    EXPECT_EQ(run.Result.Status, 1);
    EXPECT_FALSE(run.Exists("beta.ads"));
  }
  {
    Chop_Run run;
    Chop(run, {"f.ada", "g.ada"}, {{"f.ada", Beta}, {"g.ada", Beta}});
    EXPECT_EQ(run.Result.Stderr,
              "beta.ads in f.ada is duplicated in g.ada\nno source files written\n");
    EXPECT_EQ(run.Result.Status, 1);
  }
  {
    // Three of one name: one report, the first two skipped, the last kept.
    Chop_Run run;
    const std::string third = "package Beta is\n   --  the last\nend Beta;\n";
    Chop(run, {"-w", "f.ada"}, {{"f.ada", twice + third}});
    EXPECT_EQ(run.Result.Stdout,
              "splitting f.ada into:\n   beta.ads skipped\n   beta.ads skipped\n   beta.ads\n");
    EXPECT_EQ(run.Result.Stderr,
              "warning: beta.ads is duplicated (all but last will be skipped)\n1 warning(s)\n");
    EXPECT_EQ(run.Result.Status, 0);
    EXPECT_EQ(run.Read("beta.ads"), third);
  }
  {
    // "skipped" is written under -q too.
    Chop_Run run;
    Chop(run, {"-w", "-q", "f.ada"}, {{"f.ada", twice}});
    EXPECT_EQ(run.Result.Stdout, "   beta.ads skipped\n");
    EXPECT_EQ(run.Result.Status, 0);
  }
}

TEST(Vornchop, Existing_Files) {
  {
    Chop_Run run;
    Chop(run, {"f.ada"}, {{"f.ada", Two_Units}, {"alpha.adb", "old\n"}});
    EXPECT_EQ(run.Result.Stdout, "");
    EXPECT_EQ(run.Result.Stderr,
              "alpha.adb already exists, use -w to overwrite\nno source files written\n");
    EXPECT_EQ(run.Result.Status, 1);
    EXPECT_EQ(run.Read("alpha.adb"), "old\n");
    EXPECT_FALSE(run.Exists("alpha.ads"));
  }
  {
    // With -w the file is replaced and keeps its mode.
    Chop_Run run;
    E2e::Write_File(run.Dir / "alpha.adb", "old\n");
    ::chmod((run.Dir / "alpha.adb").c_str(), 0640);
    Chop(run, {"-w", "-q", "f.ada"}, {{"f.ada", Two_Units}});
    EXPECT_EQ(run.Result.Status, 0);
    EXPECT_EQ(run.Read("alpha.adb"), Alpha_Body);
    struct stat st;
    ASSERT_EQ(::stat((run.Dir / "alpha.adb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  {
    // An input whose only unit goes to its own name is rewritten from the
    // copy read before writing.
    Chop_Run run;
    Chop(run, {"beta.ads"}, {{"beta.ads", Beta}});
    EXPECT_EQ(run.Result.Stderr,
              "beta.ads already exists, use -w to overwrite\nno source files written\n");
    Chop(run, {"-w", "-r", "beta.ads"});
    EXPECT_EQ(run.Result.Stdout, "splitting beta.ads into:\n   beta.ads\n");
    EXPECT_EQ(run.Result.Status, 0);
    EXPECT_EQ(run.Read("beta.ads"), "pragma Source_Reference (000001, \"beta.ads\");\n" + Beta);
  }
}

// A read-only file passes the existence check (it cannot be written), and
// its creation then fails; the other units are still written.  Root may
// write any file, so the check refuses it there: skipped under root.
// The environment that stages failures for the programs a test runs.
std::string Fake_Disk(const std::vector<std::pair<std::string, std::string>>& lines) {
  return std::string(File_Services::Fake_File_System::Environment_Variable) + "=" +
         File_Services::Fake_File_System::Environment_Text(lines);
}

TEST(Vornchop, Read_Only_Existing_File) {
  Chop_Run run;
  E2e::Write_File(run.Dir / "alpha.ads", "old\n");
  ::chmod((run.Dir / "alpha.ads").c_str(), 0444);
  // Through the fake, so that it holds for root too.
  const std::vector<std::string> read_only = {Fake_Disk({{"unwritable", run.Dir / "alpha.ads"}})};
  Chop(run, {"f.ada"}, {{"f.ada", Two_Units}}, read_only);
  EXPECT_EQ(run.Result.Stdout, "splitting f.ada into:\n   alpha.adb\n");
  EXPECT_EQ(run.Result.Stderr, "cannot create alpha.ads\n");
  EXPECT_EQ(run.Result.Status, 1);
  EXPECT_EQ(run.Read("alpha.ads"), "old\n");
  EXPECT_EQ(run.Read("alpha.adb"), Alpha_Body);
  // Nor does -w replace it.
  Chop(run, {"-w", "-q", "f.ada"}, {}, read_only);
  EXPECT_EQ(run.Result.Stderr, "cannot create alpha.ads\n");
  EXPECT_EQ(run.Result.Status, 1);
  EXPECT_EQ(run.Read("alpha.ads"), "old\n");
}

// A current directory that takes no new file: no temporary file for the
// listing, nothing written (staged through the fake, for root too).
TEST(Vornchop, Temporary_File_Cannot_Be_Made) {
  Chop_Run run;
  ::mkdir((run.Dir / "out").c_str(), 0755);
  E2e::Write_File(run.Dir / "f.ada", Two_Units);
  Chop(run, {"f.ada", "out"}, {}, {Fake_Disk({{"unwritable-directory", run.Dir.Path()}})});
  EXPECT_EQ(run.Result.Stderr, "vornchop: cannot create temporary file\nno source files written\n");
  EXPECT_EQ(run.Result.Status, 1);
  EXPECT_FALSE(run.Exists("out/alpha.ads"));
}

// Split units and the pragma file written onto a full disk: each is
// reported, none is left half written, and no temporary stays.
TEST(Vornchop, Full_Disk_Leaves_No_File) {
  Chop_Run run;
  E2e::Write_File(run.Dir / "f.ada", Two_Units);
  E2e::Write_File(run.Dir / "alpha.ads", "old\n");
  const std::vector<std::string> before = Listing(run.Dir.Path());
  Chop(run, {"-w", "-q", "f.ada"}, {}, {Fake_Disk({{"disk-full", ""}})});
  EXPECT_EQ(run.Result.Stderr, "disk full writing alpha.ads\ndisk full writing alpha.adb\n");
  EXPECT_EQ(run.Result.Status, 1);
  EXPECT_EQ(Listing(run.Dir.Path()), before);
  EXPECT_EQ(run.Read("alpha.ads"), "old\n");

  // The configuration pragmas appended to the pragma file: its old text
  // stays whole.
  E2e::Write_File(run.Dir / "vorn.adc", "pragma Ada_2012;\n");
  E2e::Write_File(run.Dir / "p.adc", "pragma Suppress (All_Checks);\n");
  const std::vector<std::string> with_pragmas = Listing(run.Dir.Path());
  Chop(run, {"-c", "-q", "p.adc"}, {}, {Fake_Disk({{"disk-full", run.Dir / "vorn.adc"}})});
  EXPECT_EQ(run.Result.Stderr, "error writing vorn.adc\n");
  EXPECT_EQ(run.Result.Status, 1);
  EXPECT_EQ(Listing(run.Dir.Path()), with_pragmas);
  EXPECT_EQ(run.Read("vorn.adc"), "pragma Ada_2012;\n");
}

// A compiler that cannot write its unit listing (the disk full): an error
// that names the listing's temporary file and the cause, in place of the
// parse errors, with status 1; no unit is written or replaced, under -x
// too, and no temporary stays.
TEST(Vornchop, Listing_On_A_Full_Disk) {
  for (bool stop_on_error : {false, true}) {
    SCOPED_TRACE(stop_on_error ? "-x" : "");
    Chop_Run run;
    E2e::Write_File(run.Dir / "f.ada", Two_Units);
    E2e::Write_File(run.Dir / "alpha.ads", "old\n");
    const std::vector<std::string> before = Listing(run.Dir.Path());
    std::vector<std::string> args = {"-w", "f.ada"};
    if (stop_on_error) args.insert(args.begin(), "-x");
    Chop(run, args, {}, {Fake_Disk({{"stdout-full", ""}, {"disk-full", ""}})});
    const std::string prefix =
        "zql: cannot write the unit listing\n"
        "vornchop: could not write temporary file VORN-";
    const std::string suffix = ": No space left on device\nno source files written\n";
    const std::string& err = run.Result.Stderr;
    ASSERT_EQ(err.size(), prefix.size() + 6 + suffix.size()) << err;
    EXPECT_EQ(err.substr(0, prefix.size()), prefix);
    EXPECT_EQ(err.substr(prefix.size() + 6), suffix);
    EXPECT_EQ(run.Result.Stdout, "");
    EXPECT_EQ(run.Result.Status, 1);
    EXPECT_EQ(Listing(run.Dir.Path()), before);
    EXPECT_EQ(run.Read("alpha.ads"), "old\n");
  }
}

TEST(Vornchop, Byte_Order_Mark) {
  const std::string mark = "\xEF\xBB\xBF";
  // The first unit's text holds the mark; every other file gets it in front.
  Chop_Run one;
  Chop(one, {"-q", "f.ada", "g.ada"}, {{"f.ada", mark + Two_Units}, {"g.ada", mark + Beta}});
  EXPECT_EQ(one.Result.Status, 0);
  EXPECT_EQ(one.Read("alpha.ads"), mark + Alpha_Spec);
  EXPECT_EQ(one.Read("alpha.adb"), mark + Alpha_Body);
  EXPECT_EQ(one.Read("beta.ads"), mark + Beta);
  // With a Source_Reference line in front, the mark comes first.
  Chop_Run ref;
  Chop(ref, {"-q", "-r", "f.ada"}, {{"f.ada", mark + Two_Units}});
  EXPECT_EQ(ref.Read("alpha.ads"),
            mark + "pragma Source_Reference (000001, \"f.ada\");\n" + Alpha_Spec);
  EXPECT_EQ(ref.Read("alpha.adb"),
            mark + "pragma Source_Reference (000005, \"f.ada\");\n" + Alpha_Body);
}

// In compilation mode the pragmas at the head of a file with a mark follow
// the mark, once; "vorn.adc" holds a mark at its head only.
// An interrupt signal while the compiler lists the units (one that
// blocks), and while a split unit is half written (the fake sends it at
// the temporary's first write): the run ends by the signal, and neither
// the listing's temporary nor the unit's stays; an older unit is kept.
TEST(Vornchop, Interrupts_Leave_No_Temporary) {
  Chop_Run run;
  ::mkdir((run.Dir / "out").c_str(), 0755);
  E2e::Write_File(run.Dir / "f.ada", Two_Units);
  E2e::Write_File(run.Dir / "out/alpha.ads", "old\n");
  const std::string compiler = E2e::Write_Blocking_Program(run.Dir.Path(), "blocking-zql");
  const std::vector<std::string> before = Listing(run.Dir.Path());
  const std::vector<std::string> out_before = Listing(run.Dir / "out");
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    E2e::Run_Result r =
        E2e::Run_Tool("vornchop", {.Args = {"-w", "--ZQL=" + compiler, "f.ada", "out"},
                                   .Work_Dir = run.Dir.Path(),
                                   .Interrupt_Signal = sig,
                                   .Interrupt_When = compiler + ".ready"});
    E2e::Stop_Blocking_Program(compiler + ".ready");
    EXPECT_TRUE(E2e::File_Exists(compiler + ".ready"));
    ::unlink((compiler + ".ready").c_str());
    EXPECT_EQ(r.Signal, sig);
    EXPECT_EQ(r.Status, 128 + sig);
    EXPECT_EQ(Listing(run.Dir.Path()), before);

    Chop(run, {"-w", "-q", "f.ada", "out"}, {},
         {Fake_Disk({{"signal-" + std::to_string(sig), run.Dir / "out/alpha.ads"}})});
    EXPECT_EQ(run.Result.Signal, sig);
    EXPECT_EQ(Listing(run.Dir.Path()), before);
    EXPECT_EQ(Listing(run.Dir / "out"), out_before);
    EXPECT_EQ(run.Read("out/alpha.ads"), "old\n");
  }
}

TEST(Vornchop, Byte_Order_Mark_And_Configuration_Pragmas) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string pragmas = "pragma Ada_2012;\n";
  Chop_Run run;
  Chop(run, {"-q", "-c", "f.ada"}, {{"f.ada", mark + pragmas + Two_Units}});
  EXPECT_EQ(run.Result.Status, 0);
  EXPECT_EQ(run.Read("alpha.ads"), mark + pragmas + Alpha_Spec);
  EXPECT_EQ(run.Read("alpha.adb"), mark + pragmas + Alpha_Body);
  Chop(run, {"-q", "-c", "p.adc", "p.adc"}, {{"p.adc", mark + pragmas}});
  EXPECT_EQ(run.Result.Status, 0);
  EXPECT_EQ(run.Read("vorn.adc"), mark + pragmas + pragmas);
}

TEST(Vornchop, Time_Stamps) {
  Chop_Run run;
  E2e::Write_File(run.Dir / "f.ada", Two_Units);
  struct timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (run.Dir / "f.ada").c_str(), old, 0), 0);
  Chop(run, {"-q", "-p", "f.ada"});
  EXPECT_EQ(run.Result.Status, 0);
  struct stat st;
  ASSERT_EQ(::stat((run.Dir / "alpha.adb").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1'000'000'000);
  Chop(run, {"-q", "-w", "f.ada"});
  ASSERT_EQ(::stat((run.Dir / "alpha.adb").c_str(), &st), 0);
  EXPECT_GT(st.st_mtime, 1'000'000'000);
}

const std::string Pragmas = "pragma Ada_2012;\npragma Restrictions (No_Abort_Statements);\n";

TEST(Vornchop, Configuration_Pragmas) {
  {
    // Without -c the pragmas become part of the first unit's text.
    Chop_Run run;
    Chop(run, {"-q", "f.ada"}, {{"f.ada", Pragmas + Two_Units}});
    EXPECT_EQ(run.Result.Status, 0);
    EXPECT_EQ(run.Read("alpha.ads"), Pragmas + Alpha_Spec);
    EXPECT_EQ(run.Read("alpha.adb"), Alpha_Body);
    EXPECT_FALSE(run.Exists("vorn.adc"));
  }
  {
    // With -c they stand in front of every unit of the file (after the
    // Source_Reference line of line 1 with -r).
    Chop_Run run;
    Chop(run, {"-q", "-c", "-r", "f.ada"}, {{"f.ada", Pragmas + Two_Units}});
    EXPECT_EQ(run.Result.Status, 0);
    EXPECT_EQ(run.Read("alpha.ads"), "pragma Source_Reference (000001, \"f.ada\");\n" + Pragmas +
                                         "pragma Source_Reference (000003, \"f.ada\");\n" +
                                         Alpha_Spec);
    EXPECT_EQ(run.Read("alpha.adb"), "pragma Source_Reference (000001, \"f.ada\");\n" + Pragmas +
                                         "pragma Source_Reference (000007, \"f.ada\");\n" +
                                         Alpha_Body);
  }
  {
    // Files of pragmas only: an error without -c; with -c appended to
    // vorn.adc in order, and no closing warnings.
    Chop_Run run;
    Chop(run, {"p1.adc"}, {{"p1.adc", Pragmas}});
    EXPECT_EQ(run.Result.Stderr,
              "p1.adc: no units found (only pragmas)\nno compilation units found\nno source files "
              "written\n");
    EXPECT_EQ(run.Result.Status, 1);
    const std::string second = "pragma Suppress (All_Checks);\n";
    Chop(run, {"-c", "p1.adc", "p2.adc"}, {{"p2.adc", second}});
    EXPECT_EQ(run.Result.Stdout,
              "writing configuration pragmas from p1.adc to vorn.adc\n"
              "appending configuration pragmas from p2.adc to vorn.adc\n");
    EXPECT_EQ(run.Result.Stderr, "");
    EXPECT_EQ(run.Result.Status, 0);
    EXPECT_EQ(run.Read("vorn.adc"), Pragmas + second);
    // An earlier vorn.adc keeps its text in front.
    Chop(run, {"-c", "-q", "p2.adc"});
    EXPECT_EQ(run.Read("vorn.adc"), Pragmas + second + second);
    EXPECT_EQ(run.Result.Stdout, "");
  }
  {
    // A vorn.adc that cannot be written: the error, and no closing warning.
    Chop_Run run;
    ::mkdir((run.Dir / "vorn.adc").c_str(), 0755);
    Chop(run, {"-c", "p.adc"}, {{"p.adc", Pragmas}});
    EXPECT_EQ(run.Result.Stdout, "writing configuration pragmas from p.adc to vorn.adc\n");
    EXPECT_EQ(run.Result.Stderr, "cannot create vorn.adc\n");
    EXPECT_EQ(run.Result.Status, 1);
  }
}

TEST(Vornchop, Parse_Errors) {
  const std::string broken = Beta + "package Gamma is\n";
  {
    // The units listed before the error are written; the status is 1.
    Chop_Run run;
    Chop(run, {"-q", "f.ada", "g.ada"}, {{"f.ada", broken}, {"g.ada", Two_Units}});
    EXPECT_EQ(run.Result.Stderr,
              "f.ada:4:1: error: unexpected end of file, \"end\" expected\n"
              "f.ada: parse errors detected\nf.ada: chop may not be successful\n");
    EXPECT_EQ(run.Result.Status, 1);
    EXPECT_EQ(run.Read("beta.ads"), Beta + "package Gamma is\n");
    EXPECT_TRUE(run.Exists("alpha.adb"));
  }
  {
    // Under -x the first error ends the parsing; nothing is written.
    Chop_Run run;
    Chop(run, {"-x", "f.ada", "g.ada"}, {{"f.ada", broken}, {"g.ada", Two_Units}});
    EXPECT_EQ(run.Result.Stderr,
              "f.ada:4:1: error: unexpected end of file, \"end\" expected\n"
              "f.ada: parse errors detected\nno source files written\n");
    EXPECT_EQ(run.Result.Stdout, "");
    EXPECT_EQ(run.Result.Status, 1);
    EXPECT_EQ(Listing(run.Dir.Path()), (std::vector<std::string>{"f.ada", "g.ada"}));
  }
  {
    // A file without units.
    Chop_Run run;
    Chop(run, {"f.ada"}, {{"f.ada", "-- nothing\n"}});
    EXPECT_EQ(run.Result.Stderr,
              "f.ada:2:1: error: compilation unit expected\n"
              "f.ada: parse errors detected\nf.ada: chop may not be successful\n"
              "no compilation units found\nno source files written\n");
    EXPECT_EQ(run.Result.Status, 1);
  }
}

TEST(Vornchop, Line_Number_Too_Large_For_Source_Reference) {
  Chop_Run run;
  // Beta ends on line 1,000,002, so Gamma's text starts on the next line.
  Chop(run, {"-r", "f.ada"},
       {{"f.ada", "package Beta is\n" + std::string(1'000'000, '\n') +
                      "end Beta;\npackage Gamma is\nend Gamma;\n"}});
  EXPECT_EQ(run.Result.Stdout, "splitting f.ada into:\n   beta.ads\n");
  EXPECT_EQ(run.Result.Stderr, "gamma.ads: line number too large for Source_Reference pragma\n");
  EXPECT_EQ(run.Result.Status, 1);
  EXPECT_FALSE(run.Exists("gamma.ads"));
  EXPECT_EQ(Listing(run.Dir.Path()), (std::vector<std::string>{"beta.ads", "f.ada"}));
}

}  // namespace
