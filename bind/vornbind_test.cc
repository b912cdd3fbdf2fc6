// End-to-end tests of the binder's command line and main procedure: the
// staged vornbind over library files that the stand-in compiler writes and
// over hand-written ones.
#include "bind/vornbind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "bind/bind_e2e_support.h"
#include "tests/e2e/harness.h"

namespace {

using Bind_E2e::Bind;
using Bind_E2e::Compile;

// The tests compare this text whole, so a changed space or a reordered line fails them. It is the
// entire output of a run without arguments (status 4), it is followed by the line on reporting
// bugs under "--help", and under "-h" it is printed once and the run goes on.
const std::string Usage =
    "Usage: vornbind switches lfile\n"
    "\n"
    "  --version   Display version and exit\n"
    "  --help      Display usage and exit\n"
    "\n"
    "  @<resp_file> Get arguments from response file\n"
    "\n"
    "  -aOdir    Specify library files search path\n"
    "  -aIdir    Specify source files search path\n"
    "  -a        Automatically initialize elaboration procedure\n"
    "  -A        Give list of ALI files in partition\n"
    "  -A=file   Write ALI file list to named file\n"
    "  -b        Generate brief messages to stderr even if verbose mode set\n"
    "  -c        Check only, no generation of binder output file\n"
    "  -dnn[k|m] Default primary stack size = nn [kilo|mega] bytes\n"
    "  -Dnn[k|m] Default secondary stack size = nn [kilo|mega] bytes\n"
    "  -e        Output complete list of elaboration order dependencies\n"
    "  -Ea       Store tracebacks in exception occurrences\n"
    "  -Es       Store tracebacks in exception occurrences,\n"
    "            and enable symbolic tracebacks\n"
    "  -E        Same as -Ea\n"
    "  -ffile    Force elaboration order from given file\n"
    "  -F        Force checking of elaboration Flags\n"
    "  -G        Generate binder file suitable for KVT\n"
    "  -h        Output this usage (help) information\n"
    "  -H        Legacy elaboration order model enabled\n"
    "  -Idir     Specify library and source files search path\n"
    "  -I-       Don't look for sources & library files in default directory\n"
    "  -k        Disable checking of elaboration flags\n"
    "  -K        Give list of linker options specified for link\n"
    "  -l        Output chosen elaboration order\n"
    "  -Lxyz     Library build: adainit/final renamed to xyzinit/final, implies -n\n"
    "  -mnnn     Limit number of detected errors/warnings to nnn (1-999999)\n"
    "  -minimal  Generate binder file suitable for space-constrained applications\n"
    "  -Mxyz     Rename generated main program from main to xyz\n"
    "  -n        No Ada main program (foreign main routine)\n"
    "  -nostdinc Don't look for source files in the system default directory\n"
    "  -nostdlib Don't look for library files in the system default directory\n"
    "  -o file   Give the output file name (default is b~xxx.adb)\n"
    "  -O        Give list of objects required for link\n"
    "  -p        Pessimistic (worst-case) elaboration order\n"
    "  -P        Generate binder file suitable for Quillmap\n"
    "  -Qnnn     Generate nnn additional default-sized secondary stacks\n"
    "  -r        List restrictions that could be applied to this partition\n"
    "  -R        List sources referenced in closure\n"
    "  -s        Require all source files to be present\n"
    "  -S??      Sin/lo/hi/xx/ev Initialize_Scalars invalid/low/high/hex/env var\n"
    "  -static   Link against a static VORN run time\n"
    "  -shared   Link against a shared VORN run time\n"
    "  -t        Tolerate time stamp and other consistency errors\n"
    "  -Tn       Set time slice value to n milliseconds (n >= 0)\n"
    "  -un       Enable dynamic stack analysis, with n results stored\n"
    "  -v        Verbose mode. Error messages, header, summary output to stdout\n"
    "  -Vkey=val Record bind-time variable key with value val\n"
    "  -wx       Warning mode. (x=s/e for suppress/treat as error)\n"
    "  -W?       Wide character encoding method (h/u/s/e/8/b)\n"
    "  -x        Exclude source files (check object consistency only)\n"
    "  -xdr      Use the XDR protocol for streaming\n"
    "  -Xnnn     Default exit status value = nnn\n"
    "  -y        Enable leap seconds\n"
    "  -z        No main subprogram (zero main)\n"
    "  -Z        Zero formatting in auxiliary outputs (-e, -K, -l, -R)\n"
    "  --RTS=dir Specify the default source and object search path\n"
    "  lfile     Library file names\n";

const std::string Version_Text =
    "VORNBIND 14.2.0\n"
    "Copyright (C) 1992-2024, The Vorn Developers\n"
    "This is free software; see the source for copying conditions.\n"
    "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
    "\n";

// Comes right after the echoed command line, so its leading newline is the blank line between the
// two.
const std::string Verbose_Banner =
    "\n"
    "VORNBIND 14.2.0\n"
    "Copyright (C) 1995-2024, The Vorn Developers\n";

// Expected on standard output, not on standard error, when arguments were given but none of them
// names a main file. The status is then 4.
const std::string Try_Help = "try \"vornbind --help\" for more information.\n";

// Builds the whole standard error text of a run that fails: Fatal("invalid switch: -vv") gives
// "vornbind: invalid switch: -vv" and a newline. As the tests compare for equality, any second
// message after the first failure would be noticed.
std::string Fatal(const std::string& message) { return "vornbind: " + message + "\n"; }

// The one with clause decides what the closure holds: a-textio.ali and its parent ada.ali are
// listed because of it. Changing it means changing Hello_Closure_List too.
const std::string Hello_Source =
    "with Ada.Text_IO; use Ada.Text_IO;\n"
    "procedure Hello is\n"
    "begin\n"
    "   Put_Line (\"Hello\");\n"
    "end Hello;\n";

// The library files of hello's closure, as "-A" lists them.
std::string Hello_Closure_List() {
  // File names are appended to this string directly, so it has to end with its own directory
  // separator.
  const std::string lib = Bind_E2e::Run_Time_Library_Dir();
  // The order counts, since callers compare the list as one string: the main file comes first,
  // with "./" for the current directory, then the run time's files. MainFileInAnotherDirectory
  // also relies on the main file being exactly the first line.
  return "./hello.ali\n" + lib + "s-stalib.ali\n" + lib + "a-textio.ali\n" + lib + "ada.ali\n" +
         lib + "system.ali\n";
}

// Three outcomes without a main file are told apart here: no argument at all prints the usage,
// arguments that name no file print only the hint, and "-h" prints both. An empty argument or a
// lone "@" names no file but still counts as an argument, so it gets the hint and not the usage.
TEST(VornbindStartTest, VersionHelpAndMissingMainFile) {
  E2e::Expect_Cases(
      "vornbind",
      {
          {.Name = "version", .Args = {"--version"}, .Stdout = Version_Text},
          {.Name = "version wins over help",
           .Args = {"--help", "x", "--version"},
           .Stdout = Version_Text},
          // The pre-scan looks at every argument, even the value of "-o".
          {.Name = "version as the output name",
           .Args = {"-o", "--version"},
           .Stdout = Version_Text},
          {.Name = "help",
           .Args = {"--help", "-vv"},
           .Stdout = Usage + "\nReport bugs to bugs@vorn.example.org\n"},
          {.Name = "no argument", .Stdout = Usage, .Status = 4},
          {.Name = "switches only", .Args = {"-c"}, .Stdout = Try_Help, .Status = 4},
          {.Name = "usage once, then no main",
           .Args = {"-h", "-h"},
           .Stdout = Usage + Try_Help,
           .Status = 4},
          {.Name = "empty argument and lone @", .Args = {"", "@"}, .Stdout = Try_Help, .Status = 4},
      });
}

// The command line is echoed and the banner printed before the main file is found to be missing,
// so both precede the hint. The repeated "-v" is echoed twice, as it was given.
TEST(VornbindStartTest, VerboseWithoutMainFile) {
  // The echoed line starts with the program's name, so Argv0 is set to make that first word
  // predictable.
  E2e::Run_Result r = E2e::Run_Tool("vornbind", {.Args = {"-v", "-v"}, .Argv0 = "vornbind"});
  EXPECT_EQ(r.Stdout, "vornbind -v -v\n" + Verbose_Banner + Try_Help);
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 4);
}

// Each case expects exactly one message. With "-B -m0" both switches are bad, but only "-B" is
// reported, which shows that switches are handled from left to right and that the first failure
// ends the run.
TEST(VornbindSwitchTest, FailuresEndTheRunAtTheSwitch) {
  // One character past the longest accepted key; AcceptedSwitchesReachTheMainFileCheck covers the
  // other side of the limit with 255.
  const std::string key(256, 'k');
  // Many cases sit right at a limit. "-d4096m" is 4096 * 1024 * 1024 = 2^32 bytes, one more than
  // 32 bits can hold, and "-m1000000" is one above the largest limit. "-d" is a stack size only
  // when a digit follows and is otherwise a debug switch, so "-d" alone is an invalid switch while
  // "-D" alone lacks its number.
  const std::vector<E2e::Case> cases = {
      {.Name = "trailing letter", .Args = {"-vv"}, .Stderr = Fatal("invalid switch: -vv")},
      {.Name = "first failure wins", .Args = {"-B", "-m0"}, .Stderr = Fatal("invalid switch: -B")},
      {.Name = "dash alone is a file, the next is not",
       .Args = {"-", "-j"},
       .Stderr = Fatal("invalid switch: -j")},
      {.Name = "vorn prefix",
       .Args = {"-vornatic"},
       .Stderr = Fatal("invalid switch: \"-vornatic\" (vorn not needed here)")},
      {.Name = "vorn itself",
       .Args = {"-vorn"},
       .Stderr = Fatal("invalid switch: \"-vorn\" (vorn not needed here)")},
      {.Name = "vor", .Args = {"-vor"}, .Stderr = Fatal("invalid switch: -vor")},
      {.Name = "stack size zero",
       .Args = {"-d0"},
       .Stderr = Fatal("numeric value out of range for switch: d")},
      {.Name = "stack size past 32 bits",
       .Args = {"-d4096m"},
       .Stderr = Fatal("numeric value out of range for switch: d")},
      {.Name = "stack size trailing",
       .Args = {"-d64kk"},
       .Stderr = Fatal("invalid switch: -d64kk")},
      {.Name = "secondary stack missing",
       .Args = {"-D"},
       .Stderr = Fatal("missing numeric value for switch: D")},
      {.Name = "debug alone", .Args = {"-d"}, .Stderr = Fatal("invalid switch: -d")},
      {.Name = "debug zero", .Args = {"-da0"}, .Stderr = Fatal("invalid switch: -da0")},
      {.Name = "debug dot at end", .Args = {"-d."}, .Stderr = Fatal("invalid switch: -d.")},
      {.Name = "device prefix missing", .Args = {"-d_c"}, .Stderr = Fatal("invalid switch: -d_c")},
      {.Name = "host and device modes",
       .Args = {"-d_c=", "-d_d"},
       .Stderr = Fatal("invalid switch: -d_d")},
      {.Name = "message limit zero",
       .Args = {"-m0"},
       .Stderr = Fatal("numeric value out of range for switch: m")},
      {.Name = "message limit too large",
       .Args = {"-m1000000"},
       .Stderr = Fatal("numeric value out of range for switch: m")},
      {.Name = "message limit missing",
       .Args = {"-m"},
       .Stderr = Fatal("missing numeric value for switch: m")},
      {.Name = "exit status zero",
       .Args = {"-X0"},
       .Stderr = Fatal("numeric value out of range for switch: X")},
      {.Name = "output name is a switch",
       .Args = {"-o", "-v"},
       .Stderr = Fatal("output File_Name missing after -o")},
      {.Name = "output name missing",
       .Args = {"-o"},
       .Stderr = Fatal("output file name missing after -o")},
      {.Name = "output name .ads",
       .Args = {"-o", "x.ads", "m"},
       .Stderr = Fatal("output file name should have .adb extension")},
      {.Name = "output name .adb alone",
       .Args = {"-o", ".adb", "m"},
       .Stderr = Fatal("output file name should have .adb extension")},
      {.Name = "two -o",
       .Args = {"-o", "a.adb", "-o", "b.adb"},
       .Stderr = Fatal("duplicate -o switch")},
      {.Name = "scalars named wrongly", .Args = {"-Sxy"}, .Stderr = Fatal("invalid switch: -Sxy")},
      {.Name = "scalars one character", .Args = {"-S1"}, .Stderr = Fatal("invalid switch: -S1")},
      {.Name = "wide upper case", .Args = {"-WE"}, .Stderr = Fatal("invalid switch: -WE")},
      {.Name = "wide missing", .Args = {"-W"}, .Stderr = Fatal("invalid switch: -W")},
      {.Name = "warning letter", .Args = {"-wx"}, .Stderr = Fatal("invalid switch: -wx")},
      {.Name = "traceback letter", .Args = {"-Ex"}, .Stderr = Fatal("invalid switch: -Ex")},
      {.Name = "closure letter", .Args = {"-Rb"}, .Stderr = Fatal("invalid switch: -Rb")},
      {.Name = "identifier set", .Args = {"-ix"}, .Stderr = Fatal("invalid switch: -ix")},
      {.Name = "debug level", .Args = {"-g4"}, .Stderr = Fatal("invalid switch: -g4")},
      {.Name = "list file name missing", .Args = {"-A="}, .Stderr = Fatal("invalid switch: -A=")},
      {.Name = "object list stray", .Args = {"-Ox"}, .Stderr = Fatal("invalid switch: -Ox")},
      {.Name = "mapping file name missing",
       .Args = {"-F="},
       .Stderr = Fatal("invalid switch: -F=")},
      {.Name = "two mapping files",
       .Args = {"-F=a", "-F=b"},
       .Stderr = Fatal("cannot specify several mapping files")},
      {.Name = "library prefix missing",
       .Args = {"-L"},
       .Stderr = Fatal("Prefix of initialization and finalization procedure names missing in -L")},
      {.Name = "main name missing", .Args = {"-M"}, .Stderr = Fatal("invalid switch: -M")},
      {.Name = "source dir missing",
       .Args = {"-aI"},
       .Stderr = Fatal("missing source directory name")},
      {.Name = "both dirs missing",
       .Args = {"-I"},
       .Stderr = Fatal("missing source directory name")},
      {.Name = "library dir missing",
       .Args = {"-aO"},
       .Stderr = Fatal("missing library directory name")},
      {.Name = "run time alone", .Args = {"--RTS"}, .Stderr = Fatal("invalid switch: --RTS")},
      {.Name = "run time empty", .Args = {"--RTS="}, .Stderr = Fatal("missing path for --RTS")},
      {.Name = "run time no equal", .Args = {"--RTSx"}, .Stderr = Fatal("missing path for --RTS")},
      {.Name = "run time not there",
       .Args = {"--RTS=/nonexistent/rts"},
       .Stderr = Fatal("RTS path not valid: missing adainclude and adalib directories")},
      {.Name = "forced order file missing",
       .Args = {"-fnone.txt"},
       .Stderr = Fatal("none.txt: file not found")},
      {.Name = "forced order file is a directory",
       .Args = {"-f/"},
       .Stderr = Fatal("/: file not found")},
      {.Name = "environment empty key", .Args = {"-V=x"}, .Stderr = Fatal("invalid switch: -V=x")},
      {.Name = "environment empty value",
       .Args = {"-Vk="},
       .Stderr = Fatal("invalid switch: -Vk=")},
      {.Name = "environment alone", .Args = {"-V"}, .Stderr = Fatal("invalid switch: -V")},
      {.Name = "environment key too long",
       .Args = {"-V" + key + "=v"},
       .Stderr = Fatal("bind environment key \"" + key + "\" too long")},
      {.Name = "automatic elaboration of a main program",
       .Args = {"-a", "m"},
       .Stderr = Fatal("switch -a must be used in conjunction with -n or -Lxxx")},
  };
  // The cases leave the status out because it is 4 for all of them. The loop takes a copy, as the
  // table is const and the status is filled in here.
  for (E2e::Case c : cases) {
    c.Status = 4;
    E2e::Expect_Case("vornbind", c);
  }
}

// The counterpart of the failure table above: a switch that becomes too strict fails here, one
// that becomes too lax fails there. When a limit moves, both tables need the change.
TEST(VornbindSwitchTest, AcceptedSwitchesReachTheMainFileCheck) {
  // Every one of these is accepted; the run then ends for want of a main file.
  const std::string key(255, 'k');
  // The values at the edge of their range are "-m999999", "-X255", "-D1" and the 255-character
  // key. Zero is fine for "-Q", "-T" and "-u", though not for "-d", "-m" or "-X". "-Vk=a=b" is
  // accepted with a second equal sign in the value, and "-Vflag" with none, while an empty key or
  // value is refused. "-a" shares its row with "-Lxyz" because it needs that switch or "-n".
  const std::vector<std::vector<std::string>> accepted = {
      {"-d64k", "-d2m", "-D1", "-Q0", "-T0", "-u0", "-X255"},
      {"-da", "-d.x_y", "-d_c="},
      {"-d_c=prefix"},
      {"-m=5", "-m999999"},
      {"-Sff", "-S0A", "-Sin", "-Slo", "-Shi", "-Sev"},
      {"-We", "-W8", "-Wb"},
      {"-ws", "-we", "-wE"},
      {"-E", "-Ea", "-Es", "-R", "-Ra", "-g", "-g0", "-g3"},
      {"-I-", "-Idir", "-aIsrc", "-aOobj", "-nostdlib"},
      {"-Lxyz", "-a", "-Mmain2", "-minimal", "-static", "-shared", "-xdr"},
      {"-A", "-A=list.txt", "-O", "-O=objs.txt", "-F=map.txt"},
      {"-Vmode=fast", "-Vk=a=b", "-Vflag", "-V" + key + "=v"},
      {"-b", "-c", "-e", "-F", "-G", "-H", "-i1", "-iw", "-k", "-K", "-l",
       "-n", "-p", "-P", "-q", "-r", "-s", "-t",  "-x",  "-y", "-z", "-Z"},
  };
  // A whole row goes into one run, and a failure is labelled with the row's first switch only; the
  // standard error text tells which switch was really refused. Expecting nothing but the hint also
  // shows that listing switches such as "-A", "-O" and "-r" print nothing before a main file is
  // known.
  for (const std::vector<std::string>& args : accepted) {
    E2e::Run_Result r = E2e::Run_Tool("vornbind", {.Args = args});
    EXPECT_EQ(r.Stderr, "") << args.front();
    EXPECT_EQ(r.Stdout, Try_Help) << args.front();
    EXPECT_EQ(r.Status, 4) << args.front();
  }

  // Without the default source directories the run time's system.ads is
  // not found.
  E2e::Expect_Case("vornbind", {.Args = {"-nostdinc", "x"},
                                .Stdout = "fatal error, run-time library not installed correctly\n"
                                          "cannot locate file system.ads\n",
                                .Status = 4});
}

// Gives each test a fresh directory with hello compiled in it. GoogleTest builds a new fixture
// object for each test, so files that one test writes or overwrites are not seen by the next.
class VornbindTest : public ::testing::Test {
 protected:
  // The source has to be written before it is compiled. The tests then bind the resulting
  // hello.ali, by its bare name or with the extension.
  void SetUp() override {
    E2e::Write_File(dir / "hello.adb", Hello_Source);
    Compile(dir, "hello.adb");
  }
  // Joining a name with "/" gives a full path as a string, while the binder runs inside the
  // directory and is mostly given bare names.
  E2e::Temp_Dir dir;
};

// Under "-v" everything goes to standard output in a fixed order: the echoed command, the banner,
// the line naming the main file, the closure list, then the summary. Standard error stays empty.
TEST_F(VornbindTest, VerboseCheckListsTheClosure) {
  E2e::Run_Result r = Bind(dir, {"-v", "-c", "-A", "hello"});
  EXPECT_EQ(r.Stdout, "vornbind -v -c -A hello\n" + Verbose_Banner + "\nChecking: hello.ali\n" +
                          Hello_Closure_List() + "\nNo errors\n");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  // A binding writes a spec and a body, so both have to be absent after a check.
  EXPECT_FALSE(E2e::File_Exists(dir / "b~hello.adb"));
  EXPECT_FALSE(E2e::File_Exists(dir / "b~hello.ads"));

  // Without -c the line says what is done.
  r = Bind(dir, {"-v", "hello.ali"});
  // The main file is named with its extension here and without it above, and the line shows
  // "hello.ali" both times. No closure list appears, since "-A" is not given.
  EXPECT_EQ(r.Stdout, "vornbind -v hello.ali\n" + Verbose_Banner + "\nBinding: hello.ali\n" +
                          "\nNo errors\n");
  EXPECT_EQ(r.Status, 0);
}

TEST_F(VornbindTest, ListFileTakesTheClosureList) {
  // The old content is there to show that the file is emptied first. If a list shorter than 5000
  // bytes were merely written over the start, the remaining x's would break the comparison below.
  E2e::Write_File(dir / "list.txt", std::string(5000, 'x'));
  E2e::Run_Result r = Bind(dir, {"-c", "-A=list.txt", "-r", "hello"});
  EXPECT_EQ(E2e::Read_File(dir / "list.txt"), Hello_Closure_List());
  // What follows the list goes to standard output again.
  EXPECT_EQ(r.Stdout.rfind("\n--  The following additional restrictions may be applied", 0), 0u)
      << r.Stdout;
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
}

TEST_F(VornbindTest, MainFileInAnotherDirectory) {
  // The binder runs in this empty directory and gets the main file by its full path, so nothing
  // can be found by looking in the current directory.
  E2e::Temp_Dir elsewhere;
  E2e::Run_Result r = Bind(elsewhere, {"-c", "-A", dir / "hello.ali"});
  const std::string list = Hello_Closure_List();
  // The main file is listed by the path it was given, not with "./". The "/" binds tighter than
  // the "+", so the path is built first; the substr drops "./hello.ali" and keeps the newline
  // after it and the run time's lines.
  EXPECT_EQ(r.Stdout, dir / "hello.ali" + list.substr(list.find('\n')));
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
}

// The generated files' name can come from three places: the first main file, the last one under
// "-n", or the argument of "-o". The directory is always the one the binder runs in.
TEST_F(VornbindTest, GeneratedFileNames) {
  for (const char* name : {"a", "b"}) {
    E2e::Write_File(dir / (std::string(name) + ".adb"),
                    std::string("procedure ") + name + " is\nbegin\n   null;\nend " + name + ";\n");
    Compile(dir, std::string(name) + ".adb");
  }
  // Returns which of the known output files exist and removes them, so each call reports only what
  // was written since the call before. Without the removal, the files of the first binding would
  // turn up again in the check of the second. Names come back in the order of the list below, and
  // a new output name has to be added there to be noticed.
  const auto generated = [&] {
    std::vector<std::string> names;
    for (const char* f : {"b~a.ads", "b~a.adb", "b~b.ads", "b~b.adb", "b~hello.ads", "b~hello.adb",
                          "out.ads", "out.adb"}) {
      if (E2e::File_Exists(dir / f)) {
        names.push_back(f);
        std::remove((dir / f).c_str());
      }
    }
    return names;
  };

  // The first main file names the program, the last one without a main
  // program.
  E2e::Run_Result r = Bind(dir, {"a", "b"});
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(generated(), (std::vector<std::string>{"b~a.ads", "b~a.adb"}));
  r = Bind(dir, {"-n", "a", "b"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(generated(), (std::vector<std::string>{"b~b.ads", "b~b.adb"}));

  // Only the body's name is given; the spec takes the same name with .ads for .adb, so "out.adb"
  // also yields "out.ads".
  r = Bind(dir, {"-o", "out.adb", "hello"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(generated(), (std::vector<std::string>{"out.ads", "out.adb"}));

  // A main file elsewhere: the program is written here.
  E2e::Temp_Dir elsewhere;
  r = Bind(elsewhere, {dir / "hello.ali"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(E2e::File_Exists(elsewhere / "b~hello.adb"));
  EXPECT_TRUE(E2e::File_Exists(elsewhere / "b~hello.ads"));
  // Shows that nothing was written beside hello.ali. The earlier calls removed their files, so the
  // list really is empty unless this last binding added to it.
  EXPECT_EQ(generated(), std::vector<std::string>{});
}

// With a main file "-h" is no reason to stop: the usage is printed, the check is done and the
// status is 0. Without one, the same switch ends in the hint and status 4.
TEST_F(VornbindTest, UsageWithAMainFileThenBinds) {
  E2e::Run_Result r = Bind(dir, {"-h", "-c", "hello"});
  EXPECT_EQ(r.Stdout, Usage);
  EXPECT_EQ(r.Status, 0);
  // With -o the name is checked after the usage is printed.
  r = Bind(dir, {"-h", "-o", "x.ads", "hello"});
  EXPECT_EQ(r.Stdout, Usage);
  EXPECT_EQ(r.Stderr, Fatal("output file name should have .adb extension"));
  EXPECT_EQ(r.Status, 4);
}

// Both failures end the run with status 4, as a bad switch does. Errors found while checking files
// that could be read give status 5 in the tests below.
TEST_F(VornbindTest, MissingAndMalformedMainFiles) {
  E2e::Run_Result r = Bind(dir, {"-c", "nothere"});
  // The name was given without an extension; the message shows it with ".ali" added.
  EXPECT_EQ(r.Stderr, Fatal("Cannot find: nothere.ali"));
  EXPECT_EQ(r.Status, 4);

  // The file opens with the expected version line, so that it is rejected for its format and not
  // for its version.
  E2e::Write_File(dir / "bad.ali", std::string(Test_Support::Library_Version_Line) + "Q\n");
  r = Bind(dir, {"-c", "bad.ali"});
  // rfind with position 0 can match only at the start, so this is a "starts with" test. The rest
  // of the message is left open and is printed if the test fails.
  EXPECT_EQ(r.Stderr.rfind("fatal error: file bad.ali is incorrectly formatted\n", 0), 0u)
      << r.Stderr;
  EXPECT_EQ(r.Status, 4);
}

TEST_F(VornbindTest, ArgumentFiles) {
  // Traced through: "-v" is taken, the empty line is skipped, "-c" loses its carriage return,
  // inner.txt adds "-A", the missing file adds nothing and the quotes around hello are removed.
  // That leaves "-v -c -A hello".
  E2e::Write_File(dir / "args.txt", "-v\n\n-c\r\n@inner.txt\n@missing.txt\n\"hello\"\n");
  E2e::Write_File(dir / "inner.txt", "-A\n@\n");
  E2e::Run_Result r = Bind(dir, {"@args.txt", "", "@", "@nothere"});
  // The echoed command shows the arguments after expansion. The empty argument, the lone "@" and
  // the unreadable "@nothere" have left no trace in it and caused no message.
  EXPECT_EQ(r.Stdout, "vornbind -v -c -A hello\n" + Verbose_Banner + "\nChecking: hello.ali\n" +
                          Hello_Closure_List() + "\nNo errors\n");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);

  // loop2.txt names the first file as "./loop.txt", so the loop cannot be found by comparing names
  // as text. The message uses the spelling that closed the loop.
  E2e::Write_File(dir / "loop.txt", "-c\n@loop2.txt\n");
  E2e::Write_File(dir / "loop2.txt", "@./loop.txt\n");
  r = Bind(dir, {"@loop.txt", "hello"});
  EXPECT_EQ(r.Stderr, Fatal("argument file \"./loop.txt\" includes itself"));
  EXPECT_EQ(r.Status, 4);
  // A bad switch before it ends the run first.
  r = Bind(dir, {"-B", "@loop.txt"});
  // An error in an argument file takes its turn among the arguments: "-B" stands before the file,
  // so it is the one reported.
  EXPECT_EQ(r.Stderr, Fatal("invalid switch: -B"));

  E2e::Write_File(dir / "quote.txt", "\"hello\n");
  r = Bind(dir, {"@quote.txt"});
  EXPECT_EQ(r.Stderr, Fatal("missing closing quote in argument file \"quote.txt\""));
  EXPECT_EQ(r.Status, 4);

  // The same file twice, one after the other, is no loop.
  E2e::Write_File(dir / "c.txt", "-c\n");
  // Only a file that is still being expanded counts as including itself. The first "@c.txt" is
  // finished when the second begins, and a repeated "-c" does no harm.
  r = Bind(dir, {"@c.txt", "@c.txt", "hello"});
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
}

TEST_F(VornbindTest, UnitWithoutMainSubprogram) {
  E2e::Write_File(dir / "my_pkg.ads", "package My_Pkg is\nend My_Pkg;\n");
  Compile(dir, "my_pkg.ads");
  E2e::Run_Result r = Bind(dir, {"my_pkg"});
  // This message gives a source position and goes to standard output, even without "-v". Standard
  // error stays empty, yet the status is 5.
  EXPECT_EQ(r.Stdout, "my_pkg.ads:1: My_Pkg cannot be used as a main program\n");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 5);
  EXPECT_FALSE(E2e::File_Exists(dir / "b~my_pkg.adb"));

  // Each of these switches gives up the main program in its own way, so a package is good enough
  // as the main file.
  for (const char* accepting : {"-z", "-n", "-Lmy"}) {
    r = Bind(dir, {"-c", accepting, "my_pkg"});
    EXPECT_EQ(r.Stdout, "") << accepting;
    EXPECT_EQ(r.Status, 0) << accepting;
  }
}

TEST_F(VornbindTest, NoObjectStopsAfterReading) {
  E2e::Write_File(dir / "pkg.ads", "package Pkg is\n   procedure P;\nend Pkg;\n");
  E2e::Write_File(dir / "pkg.adb",
                  "package body Pkg is\n   procedure P is\n   begin\n      null;\n"
                  "   end P;\nend Pkg;\n");
  E2e::Write_File(dir / "main.adb", "with Pkg;\nprocedure Main is\nbegin\n   Pkg.P;\nend Main;\n");
  // In this test "-vornc" leaves a library file that records that no object was made. The file can
  // be read, so the binder gets as far as reporting the lack of an object.
  Compile(dir, "pkg.adb", {"-vornc"});
  Compile(dir, "main.adb");

  // A withed file without object: both the reader's and the binder's error.
  E2e::Run_Result r = Bind(dir, {"-A", "-r", "main"});
  // "-A" and "-r" were both asked for, but the run stops once the files are read, before either
  // list is written.
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "error: \"pkg.adb\" must be recompiled\nerror: no object specified\n");
  EXPECT_EQ(r.Status, 5);

  // A main file without object: only the binder's, then the summary.
  Compile(dir, "main.adb", {"-vornc"});
  Compile(dir, "pkg.adb");
  r = Bind(dir, {"-v", "-A", "main"});
  // Under "-v" the error itself moves to standard output, between the "Binding:" line and the
  // count. The closure list is missing here as well.
  EXPECT_EQ(r.Stdout, "vornbind -v -A main\n" + Verbose_Banner +
                          "\nBinding: main.ali\nerror: no object specified\n\n1 error\n");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 5);
  EXPECT_FALSE(E2e::File_Exists(dir / "b~main.adb"));
}

// A changed time stamp alone does not make a unit stale; the checksum decides. The steps build on
// each other, since each edits the files the one before left, so their order matters.
TEST_F(VornbindTest, SameChecksumAcceptsAModifiedStamp) {
  E2e::Write_File(dir / "pkg.ads", "package Pkg is\n   procedure P;\nend Pkg;\n");
  E2e::Write_File(dir / "pkg.adb",
                  "package body Pkg is\n   procedure P is\n   begin\n      null;\n"
                  "   end P;\nend Pkg;\n");
  E2e::Write_File(dir / "main.adb", "with Pkg;\nprocedure Main is\nbegin\n   Pkg.P;\nend Main;\n");
  // The times are set by hand so that the stamps surely differ. Two writes in quick succession
  // could otherwise get the same one, and the checksum would never be needed.
  Bind_E2e::Set_File_Time(dir / "pkg.ads", 1'600'000'000);
  Compile(dir, "pkg.adb");
  Compile(dir, "main.adb");
  // The spec is touched (a comment added) and its body recompiled: the
  // main's library file keeps the old stamp.
  E2e::Write_File(dir / "pkg.ads", "--  touched\npackage Pkg is\n   procedure P;\nend Pkg;\n");
  Bind_E2e::Set_File_Time(dir / "pkg.ads", 1'700'000'000);
  // Now pkg.ali records the new stamp and main.ali still the old one. The checksums in both are
  // equal because the edit only added a comment.
  Compile(dir, "pkg.adb");

  E2e::Run_Result r = Bind(dir, {"-c", "main"});
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);

  // Without the sources the recorded checksums decide: they agree.
  r = Bind(dir, {"-c", "-x", "main"});
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  // A real change of the spec, its body compiled again: the recorded
  // checksums differ, with or without the sources.
  E2e::Write_File(dir / "pkg.ads", "package Pkg is\n   procedure P;\n   procedure Q;\nend Pkg;\n");
  // The body has to gain Q along with the spec, or it would no longer compile. main is left as it
  // was, so main.ali keeps the checksum of the old spec.
  E2e::Write_File(dir / "pkg.adb",
                  "package body Pkg is\n   procedure P is\n   begin\n      null;\n"
                  "   end P;\n   procedure Q is\n   begin\n      null;\n   end Q;\nend Pkg;\n");
  Bind_E2e::Set_File_Time(dir / "pkg.ads", 1'700'000'100);
  Compile(dir, "pkg.adb");
  // With "-c" as the mode the switch is just given twice, which makes it the plain run with the
  // sources; "-x" is the one without them.
  for (const char* mode : {"-c", "-x"}) {
    r = Bind(dir, {"-c", mode, "main"});
    EXPECT_EQ(r.Stderr, "error: \"main.adb\" must be recompiled (\"pkg.ads\" has been modified)\n")
        << mode;
    EXPECT_EQ(r.Status, 5) << mode;
  }

  // A real change is found in the main's own source as well.
  E2e::Write_File(dir / "main.adb", "with Pkg;\nprocedure Main is\nbegin\n   null;\nend Main;\n");
  Bind_E2e::Set_File_Time(dir / "main.adb", 1'700'000'000);
  r = Bind(dir, {"-c", "main"});
  // pkg.ads still differs from what main.ali records, but only the change to main's own source is
  // reported.
  EXPECT_EQ(r.Stderr, "error: \"main.adb\" has been modified and must be recompiled\n");
  EXPECT_EQ(r.Status, 5);
  // "-t" turns the error into a warning: "must be" becomes "should be", and the status drops from
  // 5 to 0.
  r = Bind(dir, {"-c", "-t", "main"});
  EXPECT_EQ(r.Stderr, "warning: \"main.adb\" has been modified and should be recompiled\n");
  EXPECT_EQ(r.Status, 0);
}

TEST(VornbindSampleTest, BindsTheHelloSample) {
  E2e::Temp_Dir dir;
  // VORN_SOURCE_DIR has to be defined by the build. The sample is copied first, so that compiling
  // and binding write only into the temporary directory.
  const std::filesystem::path sample = std::filesystem::path(VORN_SOURCE_DIR) / "samples" / "hello";
  for (const char* f : {"greet.ads", "greet.adb", "hello.adb"}) {
    E2e::Write_File(dir / f, E2e::Read_File((sample / f).string()));
  }
  Compile(dir, "greet.adb");
  Compile(dir, "hello.adb");
  const std::string lib = Bind_E2e::Run_Time_Library_Dir();
  E2e::Run_Result r = Bind(dir, {"-A", "hello"});
  // The sample's own greet.ali is listed between files of the run time, so the list is not grouped
  // by directory. "./" marks the files found in the current directory.
  EXPECT_EQ(r.Stdout, "./hello.ali\n" + lib + "s-stalib.ali\n./greet.ali\n" + lib +
                          "a-textio.ali\n" + lib + "ada.ali\n" + lib + "system.ali\n");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  EXPECT_TRUE(E2e::File_Exists(dir / "b~hello.ads"));
  EXPECT_TRUE(E2e::File_Exists(dir / "b~hello.adb"));

  // Its spec changed after the body was compiled: both users are stale.
  E2e::Write_File(dir / "greet.ads",
                  "package Greet is\n   procedure Say_Hello;\n"
                  "   procedure Say_Goodbye;\nend Greet;\n");
  // The new stamp has to differ from the one recorded when greet.adb and hello.adb were compiled;
  // setting it by hand keeps that from depending on how fast the test runs.
  Bind_E2e::Set_File_Time(dir / "greet.ads", 1'900'000'000);
  r = Bind(dir, {"-c", "hello"});
  // One error for each unit that used the old spec, in the order of the closure list above: hello
  // first, then greet's own body.
  EXPECT_EQ(r.Stderr,
            "error: \"hello.adb\" must be recompiled (\"greet.ads\" has been modified)\n"
            "error: \"greet.adb\" must be recompiled (\"greet.ads\" has been modified)\n");
  EXPECT_EQ(r.Status, 5);
}

// Four ways to reach lib/pkg.ali have to give the same closure: "-aO", "-I", a mapping file, and
// "-aO" with a named run time. The run without any of them comes first and shows that the file is
// not found by default.
TEST(VornbindPathsTest, LibrarySearchPathAndMappingFile) {
  E2e::Temp_Dir dir;
  E2e::Write_File(dir / "main.ali", Bind_E2e::Main_Ali({"pkg"}));
  ASSERT_EQ(::mkdir((dir / "lib").c_str(), 0755), 0);
  E2e::Write_File(dir / "lib/pkg.ali", Bind_E2e::Package_Ali("pkg"));
  const std::string lib = Bind_E2e::Run_Time_Library_Dir();
  // A file found through a search directory is listed with that directory as it was given,
  // "lib/pkg.ali". The closure is shorter than hello's because main withs only pkg.
  const std::string closure =
      "./main.ali\n" + lib + "s-stalib.ali\nlib/pkg.ali\n" + lib + "system.ali\n";

  E2e::Run_Result r = Bind(dir, {"-c", "main"});
  EXPECT_EQ(r.Stderr, "error: \"pkg.ali\" not found, \"pkg.ads\" must be compiled\n");
  EXPECT_EQ(r.Status, 5);

  for (const char* path : {"-aOlib", "-Ilib"}) {
    r = Bind(dir, {"-c", "-A", path, "main"});
    EXPECT_EQ(r.Stdout, closure) << path;
    EXPECT_EQ(r.Status, 0) << path;
  }

  // An entry takes three lines: the unit name with "%s" for its spec, the file name, and the path
  // where it is. No search directory is given in this run, so only the mapping can lead to
  // pkg.ali.
  E2e::Write_File(dir / "map.txt", "pkg%s\npkg.ali\nlib/pkg.ali\n");
  r = Bind(dir, {"-c", "-A", "-F=map.txt", "main"});
  EXPECT_EQ(r.Stdout, closure);
  EXPECT_EQ(r.Status, 0);

  // A mapping file that cannot be read is a warning; lookup goes on without it.
  r = Bind(dir, {"-c", "-F=nomap.txt", "-aOlib", "main"});
  // This warning is expected on standard output, although neither "-v" nor a list was asked for.
  // "-aOlib" is what lets pkg be found all the same.
  EXPECT_EQ(r.Stdout, "warning: could not locate mapping file \"nomap.txt\"\n");
  EXPECT_EQ(r.Status, 0);

  // The run time named by "--RTS=" stands in for the default one.
  r = Bind(dir, {"-c", "-A", "-aOlib", "--RTS=" + E2e::Stage_Dir() + "/lib/zql/mipsel-linux-qob/14",
                 "main"});
  // The closure was built with the default library directory, so this also shows that the named
  // run time leads to the same directory, spelled the same way.
  EXPECT_EQ(r.Stdout, closure);
  EXPECT_EQ(r.Status, 0);
}

TEST(VornbindReadingTest, RunTimeKindAndStopsAfterReading) {
  const std::string lib = Bind_E2e::Run_Time_Library_Dir();
  Bind_E2e::Ali_Parts no_run_time;
  // The codes set here and below are what the cases differ in: this one takes s-stalib.ali out of
  // the closure, the next marks a file as compiled in VORNprove mode, and the last marks it as
  // compiled with errors.
  no_run_time.P_Codes = " NR";
  Bind_E2e::Ali_Parts proof;
  proof.P_Codes = " GP";
  Bind_E2e::Ali_Parts errors;
  errors.P_Codes = " CE";
  // The hand-written library files name sources that mostly do not exist. That is accepted until
  // "-s" asks for them. Where main.adb is present, its text does not match what main.ali records,
  // so it is reported as changed.
  const std::vector<Bind_E2e::Check_Case> cases = {
      // Without the run time the closure starts from system.ali.
      {.Name = "no run time",
       .Files = {{"main.ali", Bind_E2e::Main_Ali({}, no_run_time)}},
       .Stderr = "",
       .Stdout = "./main.ali\n" + lib + "system.ali\n",
       .Status = 0,
       .Args = {"-c", "-A", "main"}},
      {.Name = "proof mode",
       .Files = {{"main.ali", Bind_E2e::Main_Ali({"pkg"})},
                 {"pkg.ali", Bind_E2e::Package_Ali("pkg", proof)}},
       .Stderr = "error: one or more files compiled in VORNprove mode\n",
       .Args = {"-c", "-A", "main"}},
      // A withed file with errors is reported; the checks still run.
      {.Name = "compile errors",
       .Files = {{"main.ali", Bind_E2e::Main_Ali({"pkg"})},
                 {"pkg.ali", Bind_E2e::Package_Ali("pkg", errors)}},
       .Stderr = "error: \"pkg.ads\" had errors, must be fixed, and recompiled\n"},
      // Every source must be there under -s.
      {.Name = "source present, and changed",
       .Files = {{"main.ali", Bind_E2e::Main_Ali({})},
                 {"main.adb", "procedure Main is begin null; end;\n"}},
       .Stderr = "error: \"main.adb\" has been modified and must be recompiled\n",
       .Args = {"-c", "-s", "main"}},
      {.Name = "sources missing",
       .Files = {{"main.ali", Bind_E2e::Main_Ali({})}},
       .Stderr = "error: cannot locate \"main.adb\"\n",
       .Args = {"-c", "-s", "main"}},
      // Tolerated errors in a main file (-di), not in a withed one.
      {.Name = "errors ignored in the main file",
       .Files = {{"main.ali", Bind_E2e::Main_Ali({}) + "Q unknown line\n"}},
       .Stderr = "",
       .Status = 0,
       .Args = {"-c", "-di", "main"}},
  };
  for (const Bind_E2e::Check_Case& c : cases) Bind_E2e::Expect_Check(c);

  E2e::Temp_Dir dir;
  E2e::Write_File(dir / "main.ali", Bind_E2e::Main_Ali({"pkg"}));
  // The same unknown line that "-di" tolerates in main.ali above is put into the withed file,
  // where it remains a fatal error with status 4.
  E2e::Write_File(dir / "pkg.ali", Bind_E2e::Package_Ali("pkg") + "Q unknown line\n");
  E2e::Run_Result r = Bind(dir, {"-c", "-di", "main"});
  EXPECT_EQ(r.Stderr.rfind("fatal error: file pkg.ali is incorrectly formatted\n", 0), 0u)
      << r.Stderr;
  EXPECT_EQ(r.Status, 4);
}

TEST(VornbindRestrictionsTest, SuggestionsListWhatNoFileViolates) {
  E2e::Temp_Dir dir;
  // Everything violated but No_Abort_Statements (2) and
  // No_Exception_Handlers (22); parameter counts only lower bounds except
  // Max_Tasks (96), violated 3 times.
  std::string letters(90, 'v');
  // The first 90 restrictions, 0 to 89, take one letter each: 'v' for violated, 'n' for neither
  // set nor violated, and further down 'r' for set. Only an 'n' leads to a suggestion.
  letters[2] = letters[22] = 'n';
  std::string parameters;
  // Restrictions 90 to 99 carry a count. "nv3" means not set and violated exactly 3 times, so
  // Max_Tasks => 3 would still hold. In "nv1+" the plus makes the count a mere lower bound, so no
  // value can be suggested.
  for (int r = 90; r < 100; ++r) parameters += r == 96 ? "nv3" : "nv1+";
  Bind_E2e::Ali_Parts parts;
  parts.R_Lines = "R " + letters + parameters + "\n";
  E2e::Write_File(dir / "main.ali", Bind_E2e::Main_Ali({}, parts));

  const std::string suggestions =
      "\n"
      "--  The following additional restrictions may be applied to this partition:\n"
      "pragma Restrictions (No_Abort_Statements);\n"
      "pragma Restrictions (No_Exception_Handlers);\n"
      "pragma Restrictions (Max_Tasks => 3);\n";
  E2e::Run_Result r = Bind(dir, {"-c", "-r", "main"});
  EXPECT_EQ(r.Stdout, suggestions);
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);

  // Written even after consistency errors.
  E2e::Write_File(dir / "main.ali", Bind_E2e::Main_Ali({"pkg"}, parts));
  Bind_E2e::Ali_Parts old;
  old.Version = "VORN Lib v13";
  E2e::Write_File(dir / "pkg.ali", Bind_E2e::Package_Ali("pkg", old));
  r = Bind(dir, {"-c", "-r", "main"});
  EXPECT_EQ(r.Stdout, suggestions);
  EXPECT_EQ(
      r.Stderr,
      "error: \"pkg.ads\" and \"main.adb\" compiled with different VORN versions, v13 and v14\n");
  EXPECT_EQ(r.Status, 5);

  // Nothing at all when every restriction is set or violated.
  letters[2] = letters[22] = 'r';
  parameters.clear();
  // This time 96 gets a lower bound like the others, so there is no exact count left to suggest
  // from.
  for (int k = 90; k < 100; ++k) parameters += "nv1+";
  parts.R_Lines = "R " + letters + parameters + "\n";
  // Writing the main file without pkg also removes the version error of the step before, which is
  // why the status is 0 again.
  E2e::Write_File(dir / "main.ali", Bind_E2e::Main_Ali({}, parts));
  r = Bind(dir, {"-c", "-r", "main"});
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Status, 0);
}

TEST(VornbindMessagesTest, LimitAndWarningModes) {
  E2e::Temp_Dir dir;
  // An older version is an easy error to repeat: a and b each give one message, in the order in
  // which main withs them, so the limit and the counts can be checked with two.
  Bind_E2e::Ali_Parts old;
  old.Version = "VORN Lib v13";
  E2e::Write_File(dir / "main.ali", Bind_E2e::Main_Ali({"a", "b"}));
  E2e::Write_File(dir / "a.ali", Bind_E2e::Package_Ali("a", old));
  E2e::Write_File(dir / "b.ali", Bind_E2e::Package_Ali("b", old));
  const std::string a_error =
      "error: \"a.ads\" and \"main.adb\" compiled with different VORN versions, v13 and v14\n";
  const std::string b_error =
      "error: \"b.ads\" and \"main.adb\" compiled with different VORN versions, v13 and v14\n";

  // The limit ends the binding at the summary.
  E2e::Run_Result r = Bind(dir, {"-c", "-m1", "main"});
  // With a limit of 1 the first error is printed and b's is not. Although the last line says
  // "fatal error", the status is 5 and not the 4 of other fatal errors.
  EXPECT_EQ(r.Stderr, a_error + "fatal error: maximum number of errors exceeded\n");
  EXPECT_EQ(r.Status, 5);

  r = Bind(dir, {"-c", "-t", "-m1", "main"});
  // substr(5) cuts off the five letters of "error" and keeps the colon and the rest, so the same
  // text reads as a warning. Reaching the limit with warnings only silences later ones: the run
  // goes on and ends with status 0.
  EXPECT_EQ(r.Stderr,
            "warning" + a_error.substr(5) +
                "maximum number of warnings reached\nfurther warnings will be suppressed\n");
  EXPECT_EQ(r.Status, 0);

  // Tolerated errors are warnings, dropped under -ws, errors again under -we.
  r = Bind(dir, {"-c", "-t", "-v", "main"});
  EXPECT_EQ(r.Stdout, "vornbind -c -t -v main\n" + Verbose_Banner + "\nChecking: main.ali\n" +
                          "warning" + a_error.substr(5) + "warning" + b_error.substr(5) +
                          "\nNo errors, 2 warnings\n");
  EXPECT_EQ(r.Status, 0);
  r = Bind(dir, {"-c", "-t", "-ws", "main"});
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  r = Bind(dir, {"-c", "-t", "-we", "main"});
  // "-we" changes the status and not the wording: the messages still begin with "warning", but the
  // run ends with 5.
  EXPECT_EQ(r.Stderr, "warning" + a_error.substr(5) + "warning" + b_error.substr(5));
  EXPECT_EQ(r.Status, 5);

  // Verbose and brief: on both outputs.
  r = Bind(dir, {"-c", "-v", "-b", "main"});
  EXPECT_EQ(r.Stderr, a_error + b_error);
  // The count follows the messages on standard output only; the brief copy on standard error is
  // the two errors and nothing else.
  EXPECT_NE(r.Stdout.find(a_error + b_error + "\n2 errors\n"), std::string::npos) << r.Stdout;

  // "-P" runs none of the checks.
  r = Bind(dir, {"-c", "-P", "main"});
  // The mismatched versions of a and b are still there and "-t" is not given, so a single version
  // check would have put a message here.
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
}

}  // namespace
