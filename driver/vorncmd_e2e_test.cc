// The staged command driver, started from a bin directory of the test's
// own in which every tool it may start is the generic companion stand-in,
// which logs its argument vector and $VORN_DRIVER_COMMAND_LINE.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/harness.h"

namespace {

using E2e::Run_Result;
using Strings = std::vector<std::string>;

// The names under which the driver starts its tools: 16 for 17 commands, because compile and make
// share one. The prefix and "-14" are expected even when the driver is called plain "vorn"; check,
// stack and test go by bare names.
const Strings Tool_Names = {"mipsel-linux-qob-vornbind-14",
                            "mipsel-linux-qob-vornchop-14",
                            "mipsel-linux-qob-vornclean-14",
                            "mipsel-linux-qob-vornmake-14",
                            "vorncheck",
                            "mipsel-linux-qob-vornelim-14",
                            "mipsel-linux-qob-vornkr-14",
                            "mipsel-linux-qob-vornlink-14",
                            "mipsel-linux-qob-vornls-14",
                            "mipsel-linux-qob-vornmetric-14",
                            "mipsel-linux-qob-vornname-14",
                            "mipsel-linux-qob-vornprep-14",
                            "mipsel-linux-qob-vornpp-14",
                            "vornstack",
                            "mipsel-linux-qob-vornstub-14",
                            "vorntest"};
// Kept apart from Tool_Names because their presence on PATH changes what "-P" does; only the test
// that needs them links them.
const Strings Project_Tools = {"wuxbuild", "wuxclean", "wuxls", "wuxname"};

// Escapes quotes and backslashes alone, which is enough for the arguments used here; control
// characters would pass unchanged.
std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The whole expected standard output of a listing, closing blank line included. Its rows show
// companion names throughout, so check appears as "mipsel-linux-qob-vorncheck-14" although the
// driver starts "vorncheck".
std::string Command_List() {
  const char* rows[][2] = {
      {"bind", "mipsel-linux-qob-vornbind-14"},
      {"chop", "mipsel-linux-qob-vornchop-14"},
      {"clean", "mipsel-linux-qob-vornclean-14"},
      {"compile", "mipsel-linux-qob-vornmake-14 -f -u -c"},
      {"check", "mipsel-linux-qob-vorncheck-14"},
      {"elim", "mipsel-linux-qob-vornelim-14"},
      {"krunch", "mipsel-linux-qob-vornkr-14"},
      {"link", "mipsel-linux-qob-vornlink-14"},
      {"list", "mipsel-linux-qob-vornls-14"},
      {"make", "mipsel-linux-qob-vornmake-14"},
      {"metric", "mipsel-linux-qob-vornmetric-14"},
      {"name", "mipsel-linux-qob-vornname-14"},
      {"preprocess", "mipsel-linux-qob-vornprep-14"},
      {"pretty", "mipsel-linux-qob-vornpp-14"},
      {"stack", "mipsel-linux-qob-vornstack-14"},
      {"stub", "mipsel-linux-qob-vornstub-14"},
      {"test", "mipsel-linux-qob-vorntest-14"},
  };
  std::string text =
      "VORN 14.2.0\nCopyright (C) 1996-2024, The Vorn Developers\n\n"
      "To list Ada build switches use --help-ada\n\nList of available commands\n\n";
  for (const auto& row : rows) {
    std::string line = std::string("vorn ") + row[0];
    // "vorn bind" has 9 characters, so 15 blanks bring the tool's name to column 24, counted from
    // 0.
    line.resize(24, ' ');
    text += line + row[1] + "\n";
  }
  return text + "\n";
}

// Separate from Command_List because it follows the listing on standard output for "--help" but
// goes to standard error for an empty command line.
const std::string Report_Line = "Report bugs to bugs@vorn.example.org\n";

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    Bin = Dir / "bin";
    ASSERT_EQ(::mkdir(Bin.c_str(), 0777), 0);
    std::string driver = E2e::Stage_Program("vorn");
    // One staged driver under five names, since the name it is called by decides the target switch
    // and whether companion names can be made. "foo-vorn" has a target prefix but is refused for
    // companions.
    for (const char* name :
         {"vorn", "vorn-14", "mipsel-linux-qob-vorn", "mipsel-linux-qob-vorn-14", "foo-vorn"})
      ASSERT_EQ(::symlink(driver.c_str(), (Bin + "/" + name).c_str()), 0);
    for (const std::string& name : Tool_Names) Add_Companion(name);
  }

  void Add_Companion(const std::string& name) {
    ASSERT_EQ(::symlink(E2e::Stage_Program("wuxbuild").c_str(), (Bin + "/" + name).c_str()), 0);
  }

  // Runs the driver under NAME (in the test's bin directory) with the
  // companions' log in the work directory.
  Run_Result Drive(const Strings& args, const std::string& name = "vorn", const Strings& env = {}) {
    // PATH leaves out the test's bin directory on purpose: the tools are found only if the driver
    // puts its own directory there.
    Strings environment = {"PATH=/usr/bin:/bin", "STANDIN_LOG=" + Dir / "log"};
    environment.insert(environment.end(), env.begin(), env.end());
    ::unlink((Dir / "log").c_str());
    return E2e::Run(Bin + "/" + name, {.Args = args, .Env = environment, .Work_Dir = Dir.Path()});
  }

  // Drive removes the old log before it runs the driver, so an empty text means that no tool was
  // started.
  std::string Log() { return E2e::Read_File(Dir / "log"); }

  // The log line of TOOL started with ARGUMENTS by the driver named NAME
  // with the command line ARGS.
  std::string Line(const std::string& tool, const Strings& arguments, const Strings& args,
                   const std::string& name = "vorn") {
    // For tool "vornstack", argument "x" and command line {"stack", "x"} the result is vornstack
    // ["BIN/vornstack","x"] "BIN/vorn stack x", with BIN for the directory. The first element is
    // the full path that the driver found.
    std::string line = tool + " [" + Json(Bin + "/" + tool);
    for (const std::string& a : arguments) line += "," + Json(a);
    std::string command_line = Bin + "/" + name;
    // The same unquoted joining as in the driver, so an empty argument leaves two blanks here as
    // well.
    for (const std::string& a : args) command_line += " " + a;
    return line + "] " + Json(command_line) + "\n";
  }

  E2e::Temp_Dir Dir;
  std::string Bin;
};

// Covers the table's words and the short ones, and with "Bind", " BIND " and "LS" also letter case
// and surrounding blanks.
TEST_F(Driver, EveryCommandWordStartsItsTool) {
  struct Case {
    std::string Word, Tool;
    Strings First;
  };
  const Case cases[] = {
      {"bind", "mipsel-linux-qob-vornbind-14", {}},
      {"Bind", "mipsel-linux-qob-vornbind-14", {}},
      {" BIND ", "mipsel-linux-qob-vornbind-14", {}},
      {"chop", "mipsel-linux-qob-vornchop-14", {}},
      {"clean", "mipsel-linux-qob-vornclean-14", {}},
      {"compile", "mipsel-linux-qob-vornmake-14", {"-f", "-u", "-c"}},
      {"comp", "mipsel-linux-qob-vornmake-14", {"-f", "-u", "-c"}},
      {"check", "vorncheck", {}},
      {"elim", "mipsel-linux-qob-vornelim-14", {}},
      {"krunch", "mipsel-linux-qob-vornkr-14", {}},
      {"kr", "mipsel-linux-qob-vornkr-14", {}},
      {"link", "mipsel-linux-qob-vornlink-14", {}},
      {"list", "mipsel-linux-qob-vornls-14", {}},
      {"LS", "mipsel-linux-qob-vornls-14", {}},
      {"make", "mipsel-linux-qob-vornmake-14", {}},
      {"metric", "mipsel-linux-qob-vornmetric-14", {}},
      {"name", "mipsel-linux-qob-vornname-14", {}},
      {"preprocess", "mipsel-linux-qob-vornprep-14", {}},
      {"prep", "mipsel-linux-qob-vornprep-14", {}},
      {"pretty", "mipsel-linux-qob-vornpp-14", {}},
      {"pp", "mipsel-linux-qob-vornpp-14", {}},
      {"stack", "vornstack", {}},
      {"stub", "mipsel-linux-qob-vornstub-14", {}},
      {"test", "vorntest", {}},
  };
  for (const Case& c : cases) {
    // The empty argument must not reach the tool, yet it stays visible in the logged command line
    // as two blanks between "x.adb" and "-g".
    Strings args = {c.Word, "x.adb", "", "-g"};
    Run_Result r = Drive(args);
    EXPECT_EQ(r.Status, 0) << c.Word << r.Stderr;
    // Without "-v" the driver itself prints nothing on a successful run.
    EXPECT_EQ(r.Stdout + r.Stderr, "") << c.Word;
    Strings arguments = c.First;
    arguments.insert(arguments.end(), {"x.adb", "-g"});
    EXPECT_EQ(Log(), Line(c.Tool, arguments, args)) << c.Word;
  }
}

// Only check and test take the target as a switch. Stack runs under its bare name without one, and
// bind carries the target in its companion's name.
TEST_F(Driver, TargetSwitchFromTheDriversName) {
  struct Case {
    std::string Name, Word, Tool;
    Strings First;
  };
  const Case cases[] = {
      {"mipsel-linux-qob-vorn", "check", "vorncheck", {"--target=mipsel-linux-qob"}},
      {"mipsel-linux-qob-vorn-14", "test", "vorntest", {"--target=mipsel-linux-qob"}},
      {"foo-vorn", "check", "vorncheck", {"--target=foo"}},
      {"vorn-14", "check", "vorncheck", {}},
      {"mipsel-linux-qob-vorn", "stack", "vornstack", {}},
      {"mipsel-linux-qob-vorn-14", "bind", "mipsel-linux-qob-vornbind-14", {}},
  };
  for (const Case& c : cases) {
    Strings args = {c.Word, "x"};
    Run_Result r = Drive(args, c.Name);
    EXPECT_EQ(r.Status, 0) << c.Name << r.Stderr;
    Strings arguments = c.First;
    arguments.push_back("x");
    EXPECT_EQ(Log(), Line(c.Tool, arguments, args, c.Name)) << c.Name;
  }
  // A companion named after the driver needs a driver name of the set.
  Run_Result r = Drive({"bind", "x"}, "foo-vorn");
  // Status 4 is that of Osint's failures, against 1 for the driver's own Error_Exit. The same
  // driver name works for check above because a bare base name needs no companion name.
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr,
            "foo-vorn: Osint.Program_Name: must start with vorn or mipsel-linux-qob-vorn\n");
  EXPECT_EQ(Log(), "");
}

// With the project tools on PATH, a "-P" anywhere among the arguments changes the program, and the
// user's arguments still come last.
TEST_F(Driver, ProjectFilesGoToTheProjectTools) {
  for (const std::string& name : Project_Tools) Add_Companion(name);
  struct Case {
    Strings Args;
    std::string Name, Tool;
    Strings Arguments;
  };
  // The order in front is the mode switch, then the target, then the row's fixed switches: bind
  // gives "-b", "--target=mipsel-linux-qob", and compile gives the target before "-f", "-u", "-c".
  // Chop has no project tool and keeps its companion.
  const Case cases[] = {
      {{"bind", "-Pp"}, "vorn", "wuxbuild", {"-b", "-Pp"}},
      {{"bind", "-Pp"},
       "mipsel-linux-qob-vorn",
       "wuxbuild",
       {"-b", "--target=mipsel-linux-qob", "-Pp"}},
      {{"link", "-P", "prj"}, "vorn", "wuxbuild", {"-l", "-P", "prj"}},
      {{"compile", "x", "-Pp"},
       "mipsel-linux-qob-vorn",
       "wuxbuild",
       {"--target=mipsel-linux-qob", "-f", "-u", "-c", "x", "-Pp"}},
      {{"make", "-Pp"}, "vorn", "wuxbuild", {"-Pp"}},
      {{"clean", "-Pp"}, "vorn", "wuxclean", {"-Pp"}},
      {{"ls", "-Pp"}, "mipsel-linux-qob-vorn", "wuxls", {"--target=mipsel-linux-qob", "-Pp"}},
      {{"name", "-Pp"}, "vorn", "wuxname", {"-Pp"}},
      {{"chop", "-Pp"}, "vorn", "mipsel-linux-qob-vornchop-14", {"-Pp"}},
      // A lone "-" is no project switch.
      {{"make", "-"}, "vorn", "mipsel-linux-qob-vornmake-14", {"-"}},
  };
  for (const Case& c : cases) {
    Run_Result r = Drive(c.Args, c.Name);
    EXPECT_EQ(r.Status, 0) << c.Args[0] << r.Stderr;
    EXPECT_EQ(Log(), Line(c.Tool, c.Arguments, c.Args, c.Name)) << c.Args[0];
  }
}

// The project tools are not linked here, so the two outcomes of a failed search show: link and
// bind are refused before a tool starts, and compile and clean run their companions.
TEST_F(Driver, ProjectFilesWithoutTheProjectTools) {
  Run_Result r = Drive({"link", "-P", "prj"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr, "vorn: 'vorn Link -P' is no longer supported; use 'wuxbuild -l' instead.\n");
  EXPECT_EQ(Log(), "");
  r = Drive({"bind", "-Pp"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr, "vorn: 'vorn bind -P' is no longer supported; use 'wuxbuild -b' instead.\n");
  EXPECT_EQ(Log(), "");
  // The companion gets "-Pp" unchanged behind the fixed switches, as any other argument.
  r = Drive({"compile", "-Pp"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(Log(),
            Line("mipsel-linux-qob-vornmake-14", {"-f", "-u", "-c", "-Pp"}, {"compile", "-Pp"}));
  r = Drive({"clean", "-Pp"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(Log(), Line("mipsel-linux-qob-vornclean-14", {"-Pp"}, {"clean", "-Pp"}));
}

TEST_F(Driver, ArgumentFiles) {
  std::string long_line(300, 'a');
  // Holds an empty line, a long line, a line with a blank and a carriage return, a line of a
  // carriage return alone, and a last line without a newline. Four arguments come of it, and "two
  // words" stays one.
  E2e::Write_File(Dir / "args", "one\n\n" + long_line + "\ntwo words\r\n\r\nlast");
  // The relative name is found because the driver runs in the test's directory. The file's
  // arguments land before "tail", where "@args" stood.
  Strings args = {"make", "@args", "tail"};
  Run_Result r = Drive(args);
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(Log(), Line("mipsel-linux-qob-vornmake-14",
                        {"one", long_line, "two words", "last", "tail"}, args));

  // A file that does not exist, the directory made by SetUp, and an empty name all give the same
  // message.
  for (const std::string name : {"missing", "bin", ""}) {
    r = Drive({"make", "@" + name, "x"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Stdout, "");
    EXPECT_EQ(r.Stderr, "Cannot open argument file \"" + name + "\"\n");
    EXPECT_EQ(Log(), "");
  }
}

TEST_F(Driver, VerboseEchoAndStatus) {
  // The three switches before "ls" are the driver's, repeats allowed. The "-v" after it is the
  // tool's, so it shows in both the echo and the log.
  Strings args = {"-v", "-dn", "-v", "ls", "-v", "x"};
  Run_Result r = Drive(args);
  EXPECT_EQ(r.Status, 0);
  // The echo gives the full path found on PATH and the arguments, without quotes.
  EXPECT_EQ(r.Stdout, Bin + "/mipsel-linux-qob-vornls-14 -v x\n");
  EXPECT_EQ(Log(), Line("mipsel-linux-qob-vornls-14", {"-v", "x"}, args));
  // The tool's own status is the driver's.
  r = Drive({"stub", "x"}, "vorn", {"STANDIN_STATUS=3"});
  EXPECT_EQ(r.Status, 3);
  EXPECT_EQ(r.Stdout + r.Stderr, "");
}

TEST_F(Driver, RelativeDriverPathGoesInFrontOfPath) {
  // The companion logs the PATH it was started with.
  const Strings env = {"PATH=/usr/bin:/bin", "STANDIN_LOG=" + Dir / "log", "STANDIN_LOG_PATH=1"};
  // Calls E2e::Run directly because Drive cannot set argv[0], which here has to differ from the
  // path of the program run.
  Run_Result r =
      E2e::Run(Bin + "/vorn",
               {.Args = {"-v", "elim"}, .Env = env, .Argv0 = "./bin/vorn", .Work_Dir = Dir.Path()});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  // The expected paths are the resolved ones, as the temporary directory may itself lie behind a
  // symbolic link. With a null buffer, realpath allocates the result, hence the free below.
  char* resolved = ::realpath(Bin.c_str(), nullptr);
  ASSERT_NE(resolved, nullptr);
  const std::string real = resolved;
  std::free(resolved);
  const std::string tool = real + "/mipsel-linux-qob-vornelim-14";
  // No arguments follow "elim", so the echo is the tool's path alone.
  EXPECT_EQ(r.Stdout, tool + "\n");
  EXPECT_EQ(Log(), "mipsel-linux-qob-vornelim-14 [" + Json(tool) + "] " +
                       Json("./bin/vorn -v elim") + " " + Json(real + ":/usr/bin:/bin") + "\n");

  // Through a symbolic link to the directory: the resolved directory goes
  // in front, and an empty PATH becomes the directory and ':' alone.
  ASSERT_EQ(::symlink("bin", (Dir / "link").c_str()), 0);
  ::unlink((Dir / "log").c_str());
  r = E2e::Run(Bin + "/vorn", {.Args = {"stack"},
                               .Env = {"PATH=", "STANDIN_LOG=" + Dir / "log", "STANDIN_LOG_PATH=1"},
                               .Argv0 = Dir / "link/vorn",
                               .Work_Dir = Dir.Path()});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  // The path and the log's command line both start from the same directory text: "link/vorn stack"
  // is argv[0], a blank and the command word, not a file name.
  EXPECT_EQ(Log(), "vornstack [" + Json(real + "/vornstack") + "] " +
                       Json(Dir / "link/vorn stack") + " " + Json(real + ":") + "\n");

  // A driver found on PATH (no directory in its name) leaves PATH alone.
  ::unlink((Dir / "log").c_str());
  r = E2e::Run(Bin + "/vorn",
               {.Args = {"stack"},
                .Env = {"PATH=" + Bin, "STANDIN_LOG=" + Dir / "log", "STANDIN_LOG_PATH=1"},
                .Argv0 = "vorn",
                .Work_Dir = Dir.Path()});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  // The tool's path starts with Bin as PATH spells it, not with the resolved directory.
  EXPECT_EQ(Log(), "vornstack [" + Json(Bin + "/vornstack") + "] " + Json("vorn stack") + " " +
                       Json(Bin) + "\n");
}

TEST_F(Driver, ListsVersionHelpAndUnknownCommands) {
  Run_Result r = Drive({});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, Command_List());
  // The listing returns to standard error when it ends, so the blank line and the report line that
  // follow it come out there.
  EXPECT_EQ(r.Stderr, "\n" + Report_Line);

  // Leading switches with no command word count as an empty command line.
  r = Drive({"-v", "-dn"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, Command_List());

  // "--help" after a command word is still the driver's, so make is not started. Here standard
  // output was selected before the listing, and the report line stays on it.
  r = Drive({"make", "x", "--help"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, Command_List() + "\n" + Report_Line);
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(Log(), "");

  // "--version" wins although "--help" comes first, so no listing appears.
  r = Drive({"--help", "make", "--version"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout,
            "VORN 14.2.0\nCopyright (C) 1996-2024, The Vorn Developers\n"
            "This is free software; see the source for copying conditions.\n"
            "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR "
            "PURPOSE.\n\n");

  // "undefined" shows that the name of the enum's last value is no command word, and the empty
  // word takes the same path. The listing goes to standard output and the message to standard
  // error.
  for (const std::string word : {"foo", "undefined", ""}) {
    r = Drive({word, "x"});
    EXPECT_EQ(r.Status, 4) << word;
    EXPECT_EQ(r.Stdout, Command_List()) << word;
    // The line's trailing blank goes, as on every line the output writer ends.
    EXPECT_EQ(r.Stderr,
              word.empty() ? "vorn: unknown command:\n" : "vorn: unknown command: " + word + "\n");
    EXPECT_EQ(Log(), "");
  }

  // "--help-ada" is recognized after the leading switches. The 27 characters compared are the
  // usage text's first line with its newline; the rest is left open.
  r = Drive({"-v", "--help-ada", "x"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr.substr(0, 27), "Usage: vorn switches sfile\n");
}

TEST_F(Driver, MissingToolIsReported) {
  // Takes away a link that SetUp made, so the search on PATH fails and no start is attempted.
  ASSERT_EQ(::unlink((Bin + "/mipsel-linux-qob-vornmetric-14").c_str()), 0);
  Run_Result r = Drive({"metric", "x"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Stdout, "");
  // The message names the companion as searched for, without a directory.
  EXPECT_EQ(r.Stderr, "could not locate mipsel-linux-qob-vornmetric-14\n");
}

// Every program the command list names is staged, and so is every program a
// command word starts: the list tells what the tree has.
TEST(DriverWithTheStagedTools, EveryProgramTheListNamesIsStaged) {
  // Uses the real stage directory instead of the fixture's links, so it checks what is installed
  // there.
  Run_Result r = E2e::Run_Tool("vorn", {.Args = {"--help"}});
  ASSERT_EQ(r.Status, 0) << r.Stderr;
  const std::string bin = E2e::Stage_Dir() + "/bin/";
  int rows = 0;
  for (size_t start = 0; start < r.Stdout.size();) {
    size_t end = r.Stdout.find('\n', start);
    std::string line = r.Stdout.substr(start, end - start);
    start = end + 1;
    // Keeps the command rows: the heading starts with "VORN" in upper case, and a row must reach
    // past column 24 to name a tool.
    if (line.rfind("vorn ", 0) != 0 || line.size() <= 24) continue;
    ++rows;
    // Cuts the fixed switches from a row such as compile's. Where no blank follows, find gives
    // npos, and npos less 24 is still large enough to take the rest of the line.
    std::string listed = line.substr(24, line.find(' ', 24) - 24);
    EXPECT_TRUE(E2e::File_Exists(bin + listed)) << line;
  }
  // One row for each command, so a new command changes this count; it also keeps the loop from
  // passing with no row matched.
  EXPECT_EQ(rows, 17);
  // The three companions started under their own names are there too.
  E2e::Temp_Dir dir;
  for (const std::string word : {"check", "stack", "test"}) {
    // A log of its own for each word, so that one tool's line cannot stand in for another's.
    const std::string log = dir / word;
    r = E2e::Run_Tool("vorn", {.Args = {word}, .Env = {"STANDIN_LOG=" + log}});
    EXPECT_EQ(r.Status, 0) << word << ": " << r.Stderr;
    // The added 6 counts "vorn" and " [": for "check" the 11 characters compared are "vorncheck
    // [".
    EXPECT_EQ(E2e::Read_File(log).substr(0, word.size() + 6), "vorn" + word + " [") << word;
  }
}

// Runs a real tool to its end: what it prints reaches the caller through the standard output it
// shares with the driver.
TEST(DriverWithTheStagedTools, KrunchRunsTheCruncher) {
  Run_Result r = E2e::Run_Tool("vorn", {.Args = {"krunch", "ada.text_io.ads"}});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stdout, "a-textio.ads\n");
}

}  // namespace
