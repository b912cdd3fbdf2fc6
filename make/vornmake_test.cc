// End-to-end tests of vornmake: the staged build tool with the stand-in
// compiler driver (its log gives the argument vectors) and the generic
// companion stand-in in place of the binder and the link driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/osint_files.h"
#include "core/process_services.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

const std::string Version_Text =
    "VORNMAKE 14.2.0\n"
    "Copyright (C) 1995-2024, The Vorn Developers\n"
    "This is free software; see the source for copying conditions.\n"
    "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
    "\n";

const std::string Verbose_Banner =
    "\nVORNMAKE 14.2.0\nCopyright (C) 1992-2024, The Vorn Developers\n";

const std::vector<std::pair<std::string, std::string>> Hello = {
    {"hello.adb", "with Greet;\nprocedure Hello is\nbegin\n   Greet.Say_Hello;\nend Hello;\n"},
    {"greet.ads", "package Greet is\n   procedure Say_Hello;\nend Greet;\n"},
    {"greet.adb",
     "with Ada.Text_IO; use Ada.Text_IO;\npackage body Greet is\n   procedure Say_Hello is\n"
     "   begin\n      Put_Line (\"Hello\");\n   end Say_Hello;\nend Greet;\n"},
};

// Runs vornmake in DIR with the stand-in's logs in DIR.
E2e::Run_Result Make_In(const E2e::Temp_Dir& dir, std::vector<std::string> args,
                        std::vector<std::string> env = {}) {
  env.push_back("ZQL_STANDIN_LOG=" + (dir / "zql.log"));
  env.push_back("STANDIN_LOG=" + (dir / "companion.log"));
  env.push_back("ZQL_STANDIN_OBJECTS=empty");
  return E2e::Run_Tool("vornmake", {.Args = args, .Env = env, .Work_Dir = dir.Path()});
}

void Write_Files(const E2e::Temp_Dir& dir,
                 const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, text] : files) E2e::Write_File(dir / name, text);
}

// The argument vectors (without argument 0) of the log lines of MODE, in
// order, as their JSON text.
std::vector<std::string> Logged(const std::string& log, std::string_view mode = "compile") {
  std::vector<std::string> found;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    std::string key = " " + std::string(mode) + " [";
    size_t at = line.find(key);
    if (mode.empty()) at = line.find(" [");
    if (at == std::string::npos) continue;
    std::string json = line.substr(line.find('[', at));
    size_t comma = json.find("\",");
    found.push_back(comma == std::string::npos ? "[]" : "[" + json.substr(comma + 2));
  }
  return found;
}

// The companion's lines: its name and arguments (without argument 0).
std::vector<std::string> Companion_Calls(const E2e::Temp_Dir& dir) {
  std::vector<std::string> calls;
  std::istringstream in(E2e::Read_File(dir / "companion.log"));
  std::string line;
  while (std::getline(in, line)) {
    std::string name = line.substr(0, line.find(' '));
    std::string json = line.substr(line.find('['));
    json = json.substr(0, json.rfind(']') + 1);
    size_t comma = json.find("\",");
    calls.push_back(name + " " +
                    (comma == std::string::npos ? "[]" : "[" + json.substr(comma + 2)));
  }
  return calls;
}

std::string OS_Normalized(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

using Test_Support::Move_Stamp;

TEST(VornmakeCommandLine, BadSwitches) {
  E2e::Expect_Cases(
      "vornmake",
      {
          {.Name = "-j alone",
           .Args = {"-j"},
           .Stderr = "vornmake: invalid switch: -j\n",
           .Status = 4},
          {.Name = "-j letter",
           .Args = {"-jx"},
           .Stderr = "vornmake: missing numeric value for switch: j\n",
           .Status = 4},
          {.Name = "-j4x",
           .Args = {"-j4x"},
           .Stderr = "vornmake: invalid switch: -j4x\n",
           .Status = 4},
          {.Name = "-j too large",
           .Args = {"-j1000000"},
           .Stderr = "vornmake: numeric value out of range for switch: j\n",
           .Status = 4},
          {.Name = "lower-case letter",
           .Args = {"-t"},
           .Stderr = "vornmake: invalid switch: -t\n",
           .Status = 4},
          {.Name = "unknown double dash",
           .Args = {"--source-info=f"},
           .Stderr = "vornmake: invalid switch: --source-info=f\n",
           .Status = 4},
          {.Name = "blank compiler command",
           .Args = {"--ZQL=  "},
           .Stderr = "vornmake: invalid switch: --ZQL=\n",
           .Status = 4},
          {.Name = "empty compiler command",
           .Args = {"--ZQL="},
           .Stderr = "vornmake: invalid switch: --ZQL=\n",
           .Status = 4},
          {.Name = "trailing hyphen",
           .Args = {"-x-"},
           .Stderr = "vornmake: trailing \"-\" at the end of -x- forbidden.\n",
           .Status = 4},
          {.Name = "one dash",
           .Args = {"-RTS=x"},
           .Stderr = "vornmake: option -RTS=x should start with '--'\n",
           .Status = 4},
          {.Name = "lone dash",
           .Args = {"-"},
           .Stderr = "vornmake: switch character cannot be followed by a blank\n",
           .Status = 4},
          {.Name = "verbosity level",
           .Args = {"-vP3"},
           .Stderr = "vornmake: invalid verbosity level 3\n",
           .Status = 4},
          {.Name = "-o then switch",
           .Args = {"-o", "-x"},
           .Stderr = "vornmake: output file name missing after -o\n",
           .Status = 4},
          {.Name = "-o at the end",
           .Args = {"a.adb", "-o"},
           .Stderr = "vornmake: output file name missing after -o\n",
           .Status = 4},
          {.Name = "two -o",
           .Args = {"-o", "a", "-o", "b"},
           .Stderr = "vornmake: duplicate -o switch\n",
           .Status = 4},
          {.Name = "-o in linker section",
           .Args = {"-largs", "-o"},
           .Stderr = "vornmake: switch -o not allowed within a -largs. Use -o directly.\n",
           .Status = 4},
          {.Name = "missing object directory",
           .Args = {"-p", "-D", "nodir"},
           .Stderr = "vornmake: cannot find object directory \"nodir\"\n",
           .Status = 4},
          {.Name = "-D then switch",
           .Args = {"-D", "-x"},
           .Stderr = "vornmake: object directory path name missing after -D\n",
           .Status = 4},
          {.Name = "mapping file and -j",
           .Args = {"-j2", "-C=map"},
           .Stderr = "vornmake: -C= switch is not compatible with -jnnn switch\n",
           .Status = 4},
          {.Name = "-C letter",
           .Args = {"-Cx"},
           .Stderr = "vornmake: illegal switch -Cx\n",
           .Status = 4},
          {.Name = "--RTS= empty",
           .Args = {"--RTS="},
           .Stderr = "vornmake: missing path for --RTS\n",
           .Status = 4},
          {.Name = "two run times",
           .Args = {"--RTS=a", "--RTS=b"},
           .Stderr = "vornmake: RTS path not valid: missing adainclude and adalib directories\n",
           .Status = 4},
          {.Name = "silenced build failure", .Args = {"--no-exit-message", "-x-"}, .Status = 4},
          {.Name = "switch failures are never silenced",
           .Args = {"--no-exit-message", "-t"},
           .Stderr = "vornmake: invalid switch: -t\n",
           .Status = 4},
          {.Name = "no run time",
           .Args = {"-q"},
           .Stderr = "fatal error, run-time library not installed correctly\ncannot locate file "
                     "system.ads\n"
                     "vornmake: *** make failed.\n",
           .Status = 4,
           .Env = {"ZQL_ROOT=/nonexistent"}},
          {.Name = "accepted switches, no main",
           .Args = {"-vP1", "-p", "-x", "-aPdir", "-Xa=b"},
           .Stderr = "try \"vornmake --help\" for more information.\n"},
      });
}

TEST(VornmakeCommandLine, VersionHelpAndUsage) {
  E2e::Run_Result help = E2e::Run_Tool("vornmake", {.Args = {"--help"}});
  EXPECT_EQ(help.Status, 0);
  const std::string tail = "\nReport bugs to bugs@vorn.example.org\n";
  ASSERT_GT(help.Stdout.size(), tail.size());
  EXPECT_EQ(help.Stdout.substr(help.Stdout.size() - tail.size()), tail);
  EXPECT_EQ(help.Stdout.substr(0, 16), "Usage: vornmake ");
  E2e::Run_Result usage = E2e::Run_Tool("vornmake");
  EXPECT_EQ(usage.Status, 0);
  EXPECT_EQ(usage.Stdout, "");
  EXPECT_EQ(usage.Stderr, help.Stdout.substr(0, help.Stdout.size() - tail.size()));
  E2e::Expect_Cases("vornmake",
                    {
                        {.Name = "version", .Args = {"--version"}, .Stdout = Version_Text},
                        {.Name = "version wins",
                         .Args = {"-cargs", "--help", "-bargs", "--version", "-j"},
                         .Stdout = Version_Text},
                    });
}

TEST(VornmakeCommandLine, OwnNameChecked) {
  E2e::Run_Result r =
      E2e::Run_Tool("vornmake", {.Args = {"--version"}, .Argv0 = "x86_64-linux-qob-vornmake"});
  EXPECT_EQ(r.Stderr,
            "x86_64-linux-qob-vornmake: Osint.Program_Name: must start with vornmake or "
            "mipsel-linux-qob-vornmake\n");
  EXPECT_EQ(r.Status, 4);
  r = E2e::Run_Tool("vornmake",
                    {.Args = {"--version"}, .Argv0 = "/some/dir/mipsel-linux-qob-vornmake-14"});
  EXPECT_EQ(r.Stdout, Version_Text);
  EXPECT_EQ(r.Status, 0);
}

TEST(VornmakeCommandLine, ProjectHandOver) {
  E2e::Temp_Dir dir;
  const std::string log = dir / "companion.log";
  auto run = [&](std::vector<std::string> args, std::vector<std::string> env, std::string argv0) {
    env.push_back("STANDIN_LOG=" + log);
    return E2e::Run_Tool("vornmake", {.Args = args, .Env = env, .Argv0 = argv0});
  };
  E2e::Run_Result r =
      run({"-cargs", "-O2", "-margs", "-Pprj", "x.adb"}, {}, "mipsel-linux-qob-vornmake");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(Companion_Calls(dir),
            (std::vector<std::string>{
                "wuxbuild [\"--target=mipsel-linux-qob\",\"-cargs\",\"-O2\",\"-margs\","
                "\"-Pprj\",\"x.adb\"]"}));
  r = run({"-Pprj"}, {"STANDIN_STATUS=3"}, "");
  EXPECT_EQ(r.Status, 5);
  // A -P of the compiler section is no project switch.
  r = run({"-cargs", "-Pprj"}, {}, "");
  EXPECT_EQ(r.Stderr, "try \"vornmake --help\" for more information.\n");
  // Without the project builder on PATH.
  ASSERT_EQ(::mkdir((dir / "bin").c_str(), 0755), 0);
  const std::string copy = dir / "bin/vornmake";
  ASSERT_TRUE(std::filesystem::copy_file(E2e::Stage_Program("vornmake"), copy));
  r = E2e::Run(copy, {.Args = {"-Pprj"}, .Env = {"PATH=/usr/bin:/bin"}});
  EXPECT_EQ(r.Stderr,
            "vornmake: project files are no longer supported by vornmake; use wuxbuild instead\n");
  EXPECT_EQ(r.Status, 4);
  // An empty element of PATH names no directory: a project builder in the
  // current directory is not taken.
  E2e::Write_File(dir / "wuxbuild", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(::chmod((dir / "wuxbuild").c_str(), 0755), 0);
  r = E2e::Run(copy, {.Args = {"-Pprj"}, .Env = {"PATH=:/usr/bin:/bin"}, .Work_Dir = dir.Path()});
  EXPECT_EQ(r.Stderr,
            "vornmake: project files are no longer supported by vornmake; use wuxbuild instead\n");
  EXPECT_EQ(r.Status, 4);
}

TEST(VornmakeCommandLine, LibraryVariantQuery) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  // An answer of "." adds nothing; the query is logged once.
  E2e::Run_Result r = Make_In(dir, {"-c", "-q", "hello.adb", "-cargs", "-mcpu=x"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  std::vector<std::string> queries = Logged(E2e::Read_File(dir / "zql.log"), "query");
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0], "[\"-mcpu=x\",\"-print-multi-directory\"]");
  EXPECT_EQ(Logged(E2e::Read_File(dir / "zql.log"))[0],
            "[\"-vornea\",\"-c\",\"-mcpu=x\",\"hello.adb\",\"-vornez\"]");
  // An answer becomes --RTS= (here one that does not exist).
  r = Make_In(dir, {"-c", "hello.adb", "-mcpu=y", "-cargs", "-O2"},
              {"ZQL_STANDIN_MULTIDIR=lib64\n"});
  EXPECT_EQ(r.Stderr, "vornmake: RTS path not valid: missing adainclude and adalib directories\n");
  EXPECT_EQ(r.Status, 4);
  // A failing query leaves the command line alone; no temporary file stays.
  r = Make_In(dir, {"-c", "hello.adb", "-mcpu=y"},
              {"ZQL_STANDIN_MULTIDIR=lib64", "ZQL_STANDIN_QUERY_STATUS=1", "TMPDIR=" + dir.Path()});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_FALSE(E2e::File_Exists(dir / "VORN-TEMP-000001.TMP"));
}

TEST(VornmakeBuild, CompileBindLinkAndUpToDate) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  const std::vector<std::string> tools = {"--VORNBIND=vorncheck", "--VORNLINK=vornstack -v"};
  std::vector<std::string> args = {"hello", "-j4",    "-bargs", "-shared",          "-largs",
                                   "-lm",   "-margs", "-R",     "--create-map-file"};
  args.insert(args.end(), tools.begin(), tools.end());
  E2e::Run_Result r = Make_In(dir, args);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr,
            "mipsel-linux-qob-zql-14 -c hello.adb\n"
            "mipsel-linux-qob-zql-14 -c greet.adb\n"
            "vorncheck -shared -x hello.ali\n"
            "vornstack hello.ali -shared-libzql -lm -v -R -M\n");
  EXPECT_EQ(Logged(E2e::Read_File(dir / "zql.log")),
            (std::vector<std::string>{"[\"-vornea\",\"-c\",\"hello.adb\",\"-vornez\"]",
                                      "[\"-vornea\",\"-c\",\"greet.adb\",\"-vornez\"]"}));
  EXPECT_EQ(Companion_Calls(dir),
            (std::vector<std::string>{
                "vorncheck [\"-shared\",\"-x\",\"hello.ali\"]",
                "vornstack [\"hello.ali\",\"-shared-libzql\",\"-lm\",\"-v\",\"-R\",\"-M\"]"}));
  // Nothing to compile, no executable: bound and linked again, with the reason.
  r = Make_In(dir, {"-v", "hello", "--VORNBIND=vorncheck", "--VORNLINK=vornstack"});
  EXPECT_EQ(r.Stderr, Verbose_Banner +
                          "  \"hello.ali\" being checked ...\n"
                          "  \"greet.ali\" being checked ...\n"
                          "End of compilation\n"
                          "  \"hello\" missing.\n"
                          "vorncheck -x hello.ali\n"
                          "vornstack hello.ali\n");
  // A newer executable: up to date; "-q" silences it; "-c" says the objects are.
  E2e::Write_File(dir / "hello", "");
  Move_Stamp(dir / "hello", 100);
  r = Make_In(dir, {"hello", "-q", "--VORNBIND=false"});
  EXPECT_EQ(r.Stderr, "");
  r = Make_In(dir, {"hello", "--VORNBIND=false"});
  EXPECT_EQ(r.Stderr, "vornmake: \"hello\" up to date.\n");
  EXPECT_EQ(r.Status, 0);
  r = Make_In(dir, {"-c", "hello"});
  EXPECT_EQ(r.Stderr, "vornmake: objects up to date.\n");
  // A body a minute newer: exactly that body is compiled, then bound and linked.
  Move_Stamp(dir / "greet.adb", 160);
  r = Make_In(dir, {"hello", "--VORNBIND=true", "--VORNLINK=true"});
  EXPECT_EQ(r.Stderr, "mipsel-linux-qob-zql-14 -c greet.adb\ntrue -x hello.ali\ntrue hello.ali\n");
  // "-n" names the first source to compile and starts nothing.
  Move_Stamp(dir / "greet.ads", 300);
  r = Make_In(dir, {"-n", "hello"});
  EXPECT_EQ(r.Stderr, "hello.adb\n");
  EXPECT_EQ(r.Status, 0);
  // The bind fails, then the link.
  ::unlink((dir / "hello").c_str());
  r = Make_In(dir, {"hello", "--VORNBIND=false", "-q"});
  EXPECT_EQ(r.Stderr, "vornmake: *** bind failed.\n");
  EXPECT_EQ(r.Status, 4);
  r = Make_In(dir, {"hello", "-q", "--VORNLINK=false", "--VORNBIND=true"});
  EXPECT_EQ(r.Stderr, "vornmake: *** link failed.\n");
  EXPECT_EQ(r.Status, 4);
}

TEST(VornmakeBuild, DependencyListing) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  ASSERT_EQ(Make_In(dir, {"-c", "hello"}).Status, 0);
  E2e::Run_Result r = Make_In(dir, {"-M", "-q", "hello"});
  EXPECT_EQ(r.Stdout, "hello.o : greet.ads hello.adb\ngreet.o : greet.adb greet.ads\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  // Long paths wrap before column 77.
  const std::string sub = "long_directory_of_sources";
  ASSERT_EQ(::mkdir((dir / sub).c_str(), 0755), 0);
  for (const auto& [name, text] : Hello) E2e::Write_File(dir / (sub + "/" + name), text);
  for (const char* name :
       {"hello.ali", "greet.ali", "hello.o", "greet.o", "hello.adb", "greet.adb", "greet.ads"})
    ::unlink((dir / name).c_str());
  ASSERT_EQ(Make_In(dir, {"-c", "-q", "hello", "-aI" + sub}).Status, 0);
  r = Make_In(dir, {"-M", "hello", "-aI" + sub});
  std::istringstream in(r.Stdout);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    EXPECT_LT(line.size(), 77u) << line;
    ++lines;
  }
  EXPECT_GT(lines, 2);
}

TEST(VornmakeBuild, LibraryFileReasons) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  auto reasons = [&](std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-vl", "-c", "-q", "hello"};
    args.insert(args.end(), extra.begin(), extra.end());
    E2e::Run_Result r = Make_In(dir, args);
    std::string out = r.Stderr;
    return out.substr(Verbose_Banner.size());
  };
  EXPECT_EQ(reasons(),
            "  -> \"hello.ali\" missing.\n  -> \"greet.ali\" missing.\nEnd of compilation\n");
  EXPECT_EQ(reasons(), "End of compilation\n");
  ::unlink((dir / "greet.o").c_str());
  EXPECT_EQ(reasons(), "  -> \"greet.o\" missing.\nEnd of compilation\n");
  // An object older than its library file.
  Move_Stamp(dir / "greet.o", -100);
  std::string line = reasons();
  EXPECT_EQ(line.substr(0, 20), "  -> \"greet.ali\" (20") << line;
  EXPECT_NE(line.find(") newer than \"greet.o\" (20"), std::string::npos) << line;
  // Another version of the format.
  std::string ali = E2e::Read_File(dir / "greet.ali");
  E2e::Write_File(dir / "greet.ali", "V \"VORN Lib v13\"" + ali.substr(ali.find('\n')));
  Move_Stamp(dir / "greet.o", 200);
  EXPECT_EQ(reasons(), "  -> \"greet.ali\" compiled with old VORN version\nEnd of compilation\n");
  // Compilation errors, no object, another source: a library file rewritten
  // with its object kept newer.
  auto rewrite = [&](const std::string& from, const std::string& to) {
    std::string text = E2e::Read_File(dir / "greet.ali");
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    E2e::Write_File(dir / "greet.ali", text.replace(at, from.size(), to));
    Move_Stamp(dir / "greet.o", 300);
  };
  Make_In(dir, {"-q", "-c", "hello"});
  rewrite("\nP\n", "\nP CE\n");
  EXPECT_EQ(reasons(), "  -> \"greet.ali\" had errors, must be recompiled\nEnd of compilation\n");
  rewrite("\nP\n", "\nP NO\n");
  EXPECT_EQ(reasons(), "  -> \"greet.ali\" has no corresponding object\nEnd of compilation\n");
  rewrite(" greet.adb ", " other.adb ");
  rewrite(" greet.ads ", " other.ads ");
  EXPECT_EQ(reasons({"-vornc"}),
            "  -> \"greet.ali\" not generated for the same source\nEnd of compilation\n");
  E2e::Write_File(dir / "greet.ali", "garbage\n");
  Move_Stamp(dir / "greet.o", 200);
  EXPECT_EQ(reasons(), "  -> \"greet.ali\" incorrectly formatted ALI file\nEnd of compilation\n");
  // A with line whose unit lacks its "%s" or "%b" (which the binder takes),
  // and a unit name too long for the name buffers: malformed files too.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\nW greet%s", "\nW greet"},
                                 {"\nU hello%b", "\nU " + std::string(131'000, 'h') + "%b"}}) {
    std::string text = E2e::Read_File(dir / "hello.ali");
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    E2e::Write_File(dir / "hello.ali", text.replace(at, from.size(), to));
    Move_Stamp(dir / "hello.o", 300);
    EXPECT_EQ(reasons(), "  -> \"hello.ali\" incorrectly formatted ALI file\nEnd of compilation\n");
  }
  // Switches under "-s": another optimisation level, then the same.
  EXPECT_EQ(
      reasons({"-s", "-cargs", "-O2"}),
      "  -> \"hello.adb\" switch mismatch \"-O2\"\n  -> \"greet.adb\" switch mismatch \"-O2\"\n"
      "End of compilation\n");
  EXPECT_EQ(
      reasons({"-s", "-cargs", "-O1"}),
      "  -> \"hello.adb\" switch mismatch \"-O1\"\n  -> \"greet.adb\" switch mismatch \"-O1\"\n"
      "End of compilation\n");
  EXPECT_EQ(reasons({"-s", "-cargs", "-O1"}), "End of compilation\n");
  // Fewer switches than recorded: both lists follow the reason.
  EXPECT_EQ(reasons({"-s"}),
            "  -> \"hello.adb\" different number of switches\n-O1\n\n"
            "  -> \"greet.adb\" different number of switches\n-O1\n\n"
            "End of compilation\n");
  // Switch families: the order of different families does not matter, the
  // order within one does.
  Make_In(dir, {"-q", "-f", "-c", "hello", "-cargs", "-O2", "-vornwe", "-vornwa"});
  EXPECT_EQ(reasons({"-s", "-cargs", "-vornwe", "-O2", "-vornwa"}), "End of compilation\n");
  EXPECT_EQ(reasons({"-s", "-cargs", "-vornwa", "-vornwe", "-O2"}),
            "  -> \"hello.adb\" switch mismatch \"-vornwe\"\n  -> \"greet.adb\" switch mismatch "
            "\"-vornwe\"\n"
            "End of compilation\n");
  // A newer source.
  Move_Stamp(dir / "greet.ads", 100);
  EXPECT_EQ(reasons(),
            "  -> \"greet.ads\" time stamp mismatch\n  -> \"greet.ads\" time stamp mismatch\n"
            "End of compilation\n");
}

TEST(VornmakeBuild, NewSpecAndChecksums) {
  E2e::Temp_Dir dir;
  E2e::Write_File(dir / "main.adb", "with P;\nprocedure Main is\nbegin\n   P;\nend Main;\n");
  E2e::Write_File(dir / "p.adb", "procedure P is\nbegin\n   null;\nend P;\n");
  ASSERT_EQ(Make_In(dir, {"-c", "-q", "main"}).Status, 0);
  E2e::Write_File(dir / "p.ads", "procedure P;\n");
  E2e::Run_Result r = Make_In(dir, {"-vl", "-c", "-q", "main"});
  EXPECT_NE(r.Stderr.find("  -> \"p.ads\" new spec\n"), std::string::npos) << r.Stderr;
  EXPECT_EQ(Make_In(dir, {"-c", "main"}).Stderr, "vornmake: objects up to date.\n");
  // Under "-m" a comment changes nothing; a new statement does.
  E2e::Write_File(dir / "p.adb", "--  a comment\nprocedure P is\nbegin\n   null;\nend P;\n");
  Move_Stamp(dir / "p.adb", 100);
  EXPECT_EQ(Make_In(dir, {"-m", "-c", "main"}).Stderr, "vornmake: objects up to date.\n");
  E2e::Write_File(dir / "p.adb", "procedure P is\nbegin\n   null;\n   null;\nend P;\n");
  Move_Stamp(dir / "p.adb", 200);
  EXPECT_EQ(Make_In(dir, {"-m", "-c", "main"}).Stderr, "mipsel-linux-qob-zql-14 -c p.adb\n");
}

TEST(VornmakeBuild, FailedCompilations) {
  E2e::Temp_Dir dir;
  std::string withs, calls;
  for (int i = 1; i <= 4; ++i) {
    std::string name = "u" + std::to_string(i);
    withs += "with " + name + ";\n";
    calls += "   " + name + ";\n";
    std::string body = "procedure " + name + " is\nbegin\n" +
                       (i == 2 ? "   pragma Stand_In_Error;\n" : "") + "   null;\nend " + name +
                       ";\n";
    E2e::Write_File(dir / (name + ".adb"), body);
  }
  E2e::Write_File(dir / "main.adb", withs + "procedure Main is\nbegin\n" + calls + "end Main;\n");
  E2e::Run_Result r = Make_In(dir, {"-q", "main"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr,
            "u2.adb:3:1: error: stand-in error marker\nvornmake: \"u2.adb\" compilation error\n");
  EXPECT_FALSE(E2e::File_Exists(dir / "u3.ali"));
  r = Make_In(dir, {"-q", "-k", "main", "--no-exit-message"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr, "u2.adb:3:1: error: stand-in error marker\n");
  r = Make_In(dir, {"-q", "-k", "-j3", "main"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr,
            "u2.adb:3:1: error: stand-in error marker\nvornmake: \"u2.adb\" compilation error\n");
  EXPECT_TRUE(E2e::File_Exists(dir / "u4.ali"));
  // A missing source.
  ::unlink((dir / "u2.adb").c_str());
  r = Make_In(dir, {"-q", "-k", "main"});
  // The main depends on it, so the main is compiled again and fails too.
  EXPECT_EQ(
      r.Stderr,
      "main.adb:2:6: error: file \"u2.ads\" not found\nvornmake: \"main.adb\" compilation error\n"
      "vornmake: \"u2.adb\" not found\n");
  r = Make_In(dir, {"-vl", "-q", "-k", "main"});
  EXPECT_EQ(r.Stderr,
            Verbose_Banner +
                "  -> \"u2.adb\" missing\n"
                "main.adb:2:6: error: file \"u2.ads\" not found\nEnd of compilation\n"
                "vornmake: \"main.adb\" compilation error\nvornmake: \"u2.adb\" not found\n");
  EXPECT_EQ(r.Status, 4);
}

TEST(VornmakeBuild, ParallelCompilations) {
  E2e::Temp_Dir dir;
  std::string withs;
  for (int i = 1; i <= 8; ++i) {
    std::string name = "p" + std::to_string(i);
    withs += "with " + name + ";\n";
    E2e::Write_File(dir / (name + ".ads"), "package " + name + " is\nend " + name + ";\n");
  }
  E2e::Write_File(dir / "main.adb", withs + "procedure Main is\nbegin\n   null;\nend Main;\n");
  auto most_at_once = [&](const std::string& j) {
    ::unlink((dir / "zql.log").c_str());
    E2e::Run_Result r = Make_In(dir, {"-q", "-f", "-c", j, "main"}, {"ZQL_STANDIN_DELAY_MS=150"});
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    std::vector<std::pair<double, double>> spans;
    std::istringstream in(E2e::Read_File(dir / "zql.log"));
    std::string pid;
    double start, end;
    std::string rest;
    while (in >> pid >> start >> end && std::getline(in, rest)) spans.emplace_back(start, end);
    EXPECT_EQ(spans.size(), 9u);
    int most = 0;
    for (const auto& s : spans) {
      int running = 0;
      for (const auto& t : spans) running += t.first <= s.first && s.first < t.second;
      most = std::max(most, running);
    }
    return most;
  };
  EXPECT_EQ(most_at_once("-j1"), 1);
  int four = most_at_once("-j4");
  EXPECT_GE(four, 2);
  EXPECT_LE(four, 4);
}

}  // namespace

namespace {

TEST(VornmakeBuild, SeveralMains) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  E2e::Write_File(dir / "second.adb", "procedure Second is\nbegin\n   null;\nend Second;\n");
  // The second link fails: reported at once, then in the final report.
  E2e::Run_Result r =
      Make_In(dir, {"-q", "-k", "hello", "second", "--VORNBIND=true", "--VORNLINK=vornstack"},
              {"ZQL_STANDIN_OBJECTS=empty"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  // A link driver that fails for the second main only.
  E2e::Write_File(dir / "link.sh", "#!/bin/sh\n[ \"$1\" != second.ali ]\n");
  ASSERT_EQ(::chmod((dir / "link.sh").c_str(), 0755), 0);
  r = E2e::Run_Tool("vornmake", {.Args = {"-q", "-k", "hello", "second", "--VORNBIND=true",
                                          "--VORNLINK=" + (dir / "link.sh")},
                                 .Work_Dir = dir.Path()});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stderr,
            "*** link failed\n"
            "Linking of \"hello.ali\" succeeded.\nLinking of \"second.ali\" failed.\n");
  r = E2e::Run_Tool("vornmake", {.Args = {"-q", "-k", "-eS", "hello", "second", "--VORNBIND=true",
                                          "--VORNLINK=" + (dir / "link.sh")},
                                 .Work_Dir = dir.Path()});
  EXPECT_EQ(r.Stdout, "Linking of \"hello.ali\" succeeded.\n");
  EXPECT_EQ(r.Stderr, "*** link failed\nLinking of \"second.ali\" failed.\n");
  // Without "-k" the first failing link ends the run.
  r = E2e::Run_Tool("vornmake",
                    {.Args = {"-q", "hello", "second", "--VORNBIND=true", "--VORNLINK=false"},
                     .Work_Dir = dir.Path()});
  EXPECT_EQ(r.Stderr, "vornmake: *** link failed.\n");
  EXPECT_EQ(r.Status, 4);
  E2e::Expect_Cases(
      "vornmake", {
                      {.Name = "one executable for two mains",
                       .Args = {"-q", "a.adb", "b.adb", "-o", "x"},
                       .Stderr = "vornmake: cannot specify a single executable for several mains\n",
                       .Status = 4},
                      {.Name = "unit index with two mains",
                       .Args = {"-q", "-eI2", "a.adb", "b.adb"},
                       .Stderr = "vornmake: cannot specify several mains with a multi-unit index\n",
                       .Status = 4},
                  });
  // Both links succeed: the linker switches added for one main do not reach the next.
  ::unlink((dir / "companion.log").c_str());
  r = Make_In(dir, {"-q", "hello", "second", "-R", "--VORNBIND=true", "--VORNLINK=vornstack"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(Companion_Calls(dir), (std::vector<std::string>{"vornstack [\"hello.ali\",\"-R\"]",
                                                            "vornstack [\"second.ali\",\"-R\"]"}));
}

TEST(VornmakeBuild, ObjectDirectories) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  ASSERT_EQ(::mkdir((dir / "obj").c_str(), 0755), 0);
  const std::string obj = OS_Normalized(dir / "obj");
  E2e::Run_Result r =
      Make_In(dir, {"hello", "-D", "obj", "--VORNBIND=vorncheck", "--VORNLINK=vornstack"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "mipsel-linux-qob-zql-14 -c -o " + obj +
                          "/hello.o hello.adb\n"
                          "mipsel-linux-qob-zql-14 -c -o " +
                          obj +
                          "/greet.o greet.adb\n"
                          "vorncheck -aO" +
                          obj + " -x " + obj +
                          "/hello.ali\n"
                          "vornstack " +
                          obj + "/hello.ali\n");
  EXPECT_TRUE(E2e::File_Exists(dir / "obj/greet.ali"));
  // "--subdirs=" makes the directory; the companions run in it.
  r = Make_In(dir,
              {"-q", "hello", "--subdirs=sub/dir", "--VORNBIND=vorncheck", "--VORNLINK=vornstack"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_TRUE(E2e::File_Exists(dir / "sub/dir/hello.ali"));
  E2e::Expect_Cases("vornmake",
                    {
                        {.Name = "-i and -D",
                         .Args = {"-i", "-D", "."},
                         .Stderr = "vornmake: -i and -D cannot be used simultaneously\n",
                         .Status = 4},
                        {.Name = "--subdirs and -i",
                         .Args = {"-i", "--subdirs=x"},
                         .Stderr = "vornmake: --subdirs and -i cannot be used simultaneously\n",
                         .Status = 4},
                        {.Name = "two -D",
                         .Args = {"-D", ".", "-D"},
                         .Stderr = "vornmake: duplicate -D switch\n",
                         .Status = 4},
                    });
}

TEST(VornmakeBuild, TemporaryMappingFiles) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  ASSERT_EQ(::mkdir((dir / "tmp").c_str(), 0755), 0);
  const std::string tmp = OS_Normalized(dir / "tmp");
  E2e::Run_Result r = Make_In(dir, {"-vl", "-C", "-c", "hello"}, {"TMPDIR=" + tmp});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  const std::string map = "-vornem=" + tmp + "/VORN-TEMP-000001.TMP";
  EXPECT_EQ(r.Stderr, Verbose_Banner + "  -> \"hello.ali\" missing.\nTMPDIR = \"" + tmp +
                          "\"\n"
                          "mipsel-linux-qob-zql-14 -c " +
                          map +
                          " hello.adb\n"
                          "  -> \"greet.ali\" missing.\n"
                          "mipsel-linux-qob-zql-14 -c " +
                          map +
                          " greet.adb\n"
                          "End of compilation\n");
  EXPECT_FALSE(E2e::File_Exists(tmp + "/VORN-TEMP-000001.TMP"));
  // A relative TMPDIR: the current directory; the file is kept on request.
  r = Make_In(dir, {"-q", "-f", "-C", "-c", "hello", "--keep-temp-files"}, {"TMPDIR=tmp"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_TRUE(E2e::File_Exists(dir / "VORN-TEMP-000001.TMP"));
  // A number taken by a regular file is skipped.
  r = Make_In(dir, {"-f", "-C", "-c", "greet.adb"}, {"TMPDIR=" + tmp + "/none"});
  EXPECT_EQ(r.Stderr, "mipsel-linux-qob-zql-14 -c -vornem=" + OS_Normalized(dir.Path()) +
                          "/VORN-TEMP-000002.TMP greet.adb\n");
}

}  // namespace

namespace {

TEST(VornmakeBuild, ProgressAndQueueTrace) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  E2e::Run_Result r = Make_In(dir, {"-d", "-q", "-c", "hello"});
  EXPECT_EQ(r.Stderr, "completed 1 out of 2 (50%)...\ncompleted 2 out of 2 (100%)...\n");
  r = Make_In(dir, {"-dqm", "-q", "-c", "-f", "hello"});
  EXPECT_EQ(r.Stderr,
            "Maximum number of simultaneous compilations = 1\n"
            "   Q := Q + [ hello.adb ]\n   Q_First =1\n   Q.Last =1\n"
            "   Q := Q - [ hello.adb ]\n   Q_First =2\n   Q.Last =1\n"
            "   Q := Q + [ greet.adb ]\n   Q_First =2\n   Q.Last =2\n"
            "   Q := Q - [ greet.adb ]\n   Q_First =3\n   Q.Last =2\n");
  // "-eS" sends the echo to standard output.
  r = Make_In(dir, {"-eS", "-f", "-c", "hello"});
  EXPECT_EQ(r.Stdout,
            "mipsel-linux-qob-zql-14 -c hello.adb\nmipsel-linux-qob-zql-14 -c greet.adb\n");
  EXPECT_EQ(r.Stderr, "");
}

}  // namespace

namespace {

// The stems of the sources compiled in a run, from the stand-in's log.
std::set<std::string> Compiled_Stems(const E2e::Temp_Dir& dir) {
  std::set<std::string> stems;
  for (const std::string& json : Logged(E2e::Read_File(dir / "zql.log"))) {
    size_t end = json.rfind("\",\"-vornez\"");
    size_t start = json.rfind('"', end - 1) + 1;
    std::string source = json.substr(start, end - start);
    source = std::string(Osint::Without_Directory_Text(source));
    stems.insert(source.substr(0, source.rfind('.')));
  }
  return stems;
}

// The objects of the fixture's library files that a main's closure holds:
// the main's library file and those its W lines name, transitively (the
// run time's are not in the object directory).
std::set<std::string> Closure_Objects(const std::string& obj, const std::string& main) {
  std::set<std::string> seen;
  std::vector<std::string> work = {main + ".ali"};
  while (!work.empty()) {
    std::string ali = work.back();
    work.pop_back();
    if (!E2e::File_Exists(obj + "/" + ali) || !seen.insert(ali).second) continue;
    std::istringstream in(E2e::Read_File(obj + "/" + ali));
    std::string line;
    while (std::getline(in, line)) {
      if (line.compare(0, 2, "W ") != 0) continue;
      std::istringstream words(line);
      std::string w, unit, source, file;
      if (words >> w >> unit >> source >> file) work.push_back(file);
    }
  }
  std::set<std::string> objects;
  for (const std::string& ali : seen)
    objects.insert(obj + "/" + ali.substr(0, ali.size() - 4) + ".o");
  return objects;
}

// The link commands that the link driver gave the logging companion, by
// executable: the objects between the binder's object and "-o".
std::map<std::string, std::vector<std::string>> Final_Links(const E2e::Temp_Dir& dir) {
  std::map<std::string, std::vector<std::string>> links;
  for (const std::string& call : Companion_Calls(dir)) {
    std::vector<std::string> args;
    std::string json = call.substr(call.find('['));
    for (size_t at = json.find('"'); at != std::string::npos;
         at = json.find('"', json.find('"', at + 1) + 1))
      args.push_back(json.substr(at + 1, json.find('"', at + 1) - at - 1));
    auto o = std::find(args.begin(), args.end(), "-o");
    if (o == args.end() || o + 1 == args.end() || args.empty()) continue;
    std::vector<std::string>& objects = links[*(o + 1)];
    objects.assign(args.begin(), o);
  }
  return links;
}

// Every main of the fixture, built by the real binder and link driver.  The
// objects are empty, so the link driver compiles the binder's generated body
// (an empty object too) and hands the final link to the logging companion
// ("--LINK="): what is checked is the object list it read back from the
// binder's output.  The companion makes no executable, so the test makes
// them where the executable check looks.
TEST(VornmakeRealisticProject, AllMainsThenOnlyWhatChanged) {
  E2e::Temp_Dir dir;
  E2e::Run_Result copy =
      E2e::Run("/bin/cp", {.Args = {"-R", VORN_REALISTIC_PROJECT "/.", dir.Path()}});
  ASSERT_EQ(copy.Status, 0) << copy.Stderr;
  ASSERT_EQ(::mkdir((dir / "obj").c_str(), 0755), 0);
  const std::string obj = OS_Normalized(dir / "obj");
  const std::vector<std::string> mains = {"shelf_cli", "shelf_import", "shelf_summary",
                                          "shelf_check"};
  std::vector<std::string> args = {"-j4", "-Icommon", "-Iengine", "-Iapps", "-D", "obj"};
  args.insert(args.end(), mains.begin(), mains.end());
  args.insert(args.end(), {"-largs", "--LINK=vornstack", "-margs"});
  auto build = [&](std::vector<std::string> extra = {}) {
    ::unlink((dir / "zql.log").c_str());
    ::unlink((dir / "companion.log").c_str());
    std::vector<std::string> all = args;
    all.insert(all.end(), extra.begin(), extra.end());
    E2e::Run_Result r = Make_In(dir, all);
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    return r;
  };
  auto make_executables = [&] {
    for (const std::string& m : mains) {
      E2e::Write_File(dir / m, "");
      Move_Stamp(dir / m, 1000);
    }
  };
  auto up_to_date = [&](const std::set<std::string>& linked) {
    std::string lines;
    for (const std::string& m : mains)
      if (!linked.count(m)) lines += "vornmake: \"" + m + "\" up to date.\n";
    return lines;
  };
  // Every library unit of the four closures: the 56 less the four generic
  // units, which no W line names with files.  Bound and linked in order.
  E2e::Run_Result r = build({"-q"});
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(Compiled_Stems(dir).size(), 52u);
  std::map<std::string, std::vector<std::string>> links = Final_Links(dir);
  ASSERT_EQ(links.size(), 4u) << E2e::Read_File(dir / "companion.log");
  std::set<std::string> all_objects;
  for (const std::string& m : mains) {
    const std::vector<std::string>& objects = links[m];
    ASSERT_GE(objects.size(), 3u) << m;
    // The binder's object first, the main's own last: the elaboration order.
    EXPECT_EQ(objects.front(), "b~" + m + ".o");
    EXPECT_EQ(objects.back(), obj + "/" + m + ".o");
    std::set<std::string> listed(objects.begin() + 1, objects.end());
    EXPECT_EQ(listed.size(), objects.size() - 1) << m;
    EXPECT_EQ(listed, Closure_Objects(obj, m)) << m;
    all_objects.insert(listed.begin(), listed.end());
  }
  EXPECT_EQ(all_objects.size(), 52u);
  // The binder's files went with the link.
  EXPECT_FALSE(E2e::File_Exists(dir / "b~shelf_cli.adb"));
  // Nothing to compile, no executables: bound and linked again.
  EXPECT_EQ(build({"-q"}).Stderr, "");
  EXPECT_TRUE(Compiled_Stems(dir).empty());
  EXPECT_EQ(Final_Links(dir).size(), 4u);
  // With executables newer than every object: nothing is started.
  make_executables();
  EXPECT_EQ(build().Stderr, up_to_date({}));
  EXPECT_TRUE(Compiled_Stems(dir).empty());
  EXPECT_FALSE(E2e::File_Exists(dir / "companion.log"));
  // A spec a minute newer: exactly the units whose library files list it,
  // then exactly the mains whose closures hold one of them are linked.
  Move_Stamp(dir / "common/shelf-text.ads", 60);
  std::set<std::string> expected;
  E2e::Run_Result listing =
      E2e::Run("/bin/grep", {.Args = {"-l", "^D shelf-text.ads ", "-r", dir / "obj"}});
  std::istringstream files(listing.Stdout);
  std::string file;
  while (std::getline(files, file)) {
    std::string stem(Osint::Without_Directory_Text(file));
    expected.insert(stem.substr(0, stem.rfind('.')));
  }
  EXPECT_GT(expected.size(), 5u);
  std::set<std::string> relinked;
  for (const std::string& m : mains)
    for (const std::string& o : Closure_Objects(obj, m))
      if (expected.count(o.substr(obj.size() + 1, o.size() - obj.size() - 3))) relinked.insert(m);
  EXPECT_FALSE(relinked.empty());
  make_executables();
  build({"-q"});
  EXPECT_EQ(Compiled_Stems(dir), expected);
  std::set<std::string> linked;
  for (const auto& [name, objects] : Final_Links(dir)) linked.insert(name);
  EXPECT_EQ(linked, relinked);
  make_executables();
  EXPECT_EQ(build().Stderr, up_to_date({}));
  // Under "-m" a comment changes nothing.
  std::string text = E2e::Read_File(dir / "common/shelf-text.ads");
  E2e::Write_File(dir / "common/shelf-text.ads", "--  A comment only.\n" + text);
  Move_Stamp(dir / "common/shelf-text.ads", 120);
  EXPECT_EQ(build({"-m"}).Stderr, up_to_date({}));
  EXPECT_TRUE(Compiled_Stems(dir).empty());
  // Without it, the stamps decide.
  build({"-q"});
  EXPECT_EQ(Compiled_Stems(dir), expected);
}

}  // namespace

namespace {

// A terminal's interrupt ends the build with status 1, SIGTERM and SIGHUP
// end it by the signal: each after the message, with the compilations
// interrupted.
TEST(VornmakeBuild, InterruptStopsTheCompilations) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    E2e::Temp_Dir dir;
    Write_Files(dir, Hello);
    Process_Services::Spawn_Options options;
    options.Working_Directory = dir.Path();
    options.Stderr_File = dir / "stderr";
    options.Stdout_File = dir / "stdout";
    options.Environment_Changes = {"PATH=" + E2e::Stage_Dir() + "/bin:/usr/bin:/bin",
                                   "ZQL_STANDIN_LOG=" + (dir / "zql.log"),
                                   "ZQL_STANDIN_DELAY_MS=5000", "ZQL_STANDIN_OBJECTS=empty"};
    Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait(
        E2e::Stage_Program("vornmake"), {"-q", "-c", "hello"}, options);
    ASSERT_NE(pid, Process_Services::Invalid_Pid);
    // Until the compilation has started and catches interrupts: a child that
    // runs the compiler driver, not one still between its fork and its exec
    // (which holds the build tool's handler).
    EXPECT_TRUE(Test_Support::Wait_Until([&] {
      for (int child : Test_Support::Children_Of(pid))
        if (Test_Support::Command_Of(child).rfind("mipsel-linux", 0) == 0 &&
            Test_Support::Catches_Signal(child, SIGINT))
          return true;
      return false;
    }));
    ASSERT_EQ(::kill(pid, sig), 0);
    int status = -1;
    for (;;) {
      Process_Services::Wait_Result r = Process_Services::Wait_Any_Child();
      if (r.Outcome != Process_Services::Wait_Result::Child_Ended) break;
      if (r.Pid == pid) {
        status = r.Status;
        break;
      }
    }
    EXPECT_EQ(status, sig == SIGINT ? 1 : 128 + sig);
    EXPECT_EQ(E2e::Read_File(dir / "stderr"), "*** Interrupted ***\n");
    // The compilation was interrupted too (it logs that before it ends).
    std::string log;
    EXPECT_TRUE(Test_Support::Wait_Until([&] {
      log = E2e::Read_File(dir / "zql.log");
      return log.find(" interrupted ") != std::string::npos;
    })) << log;
  }
}

}  // namespace

namespace {

// SIGINT to the build tool alone, again and again at different moments of
// a parallel build that runs the host C compiler: the compilations it
// interrupts leave no temporary, in the object directory or under TMPDIR.
TEST(VornmakeBuild, RepeatedInterruptsLeaveNoTemporary) {
  E2e::Temp_Dir dir;
  ASSERT_EQ(::mkdir((dir / "tmp").c_str(), 0755), 0);
  std::string main_text = "procedure Main is\nbegin\n";
  std::string withs;
  for (int i = 1; i <= 12; ++i) {
    std::string p = "P" + std::to_string(i);
    E2e::Write_File(dir / ("p" + std::to_string(i) + ".ads"),
                    "package " + p + " is\n   procedure Run;\nend " + p + ";\n");
    E2e::Write_File(dir / ("p" + std::to_string(i) + ".adb"),
                    "package body " + p + " is\n   procedure Run is\n   begin\n      null;\n" +
                        "   end Run;\nend " + p + ";\n");
    withs += "with " + p + ";\n";
    main_text += "   " + p + ".Run;\n";
  }
  E2e::Write_File(dir / "main.adb", withs + main_text + "end Main;\n");
  // The compilations that the build tool leaves behind are handed to this
  // process when it ends, so that they can be waited for.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
  auto leftovers = [&] {
    std::vector<std::string> found;
    for (const std::string& d : {dir.Path(), dir / "tmp"})
      for (const auto& e : std::filesystem::directory_iterator(d)) {
        std::string name = e.path().filename();
        if (name.rfind(".vorn-", 0) == 0 || name.rfind("vorn-", 0) == 0) found.push_back(name);
      }
    return found;
  };
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Process_Services::Spawn_Options options;
    options.Working_Directory = dir.Path();
    options.Stderr_File = dir / "stderr";
    options.Stdout_File = dir / "stdout";
    options.Environment_Changes = {"PATH=" + E2e::Stage_Dir() + "/bin:/usr/bin:/bin",
                                   "TMPDIR=" + (dir / "tmp")};
    Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait(
        E2e::Stage_Program("vornmake"), {"-q", "-c", "-j4", "main"}, options);
    ASSERT_NE(pid, Process_Services::Invalid_Pid);
    // Until a compilation runs the host C compiler, then a little later
    // each round.
    bool host_compiler = Test_Support::Wait_Until([&] {
      for (int child : Test_Support::Children_Of(pid))
        if (Test_Support::Command_Of(child).rfind("mipsel-linux", 0) == 0 &&
            !Test_Support::Children_Of(child).empty())
          return true;
      return false;
    });
    EXPECT_TRUE(host_compiler);
    timespec pause{0, (round % 10) * 3'000'000L};
    ::nanosleep(&pause, nullptr);
    ::kill(pid, SIGINT);
    // The build tool, and every compilation and host compiler it started.
    while (Process_Services::Wait_Any_Child().Outcome ==
           Process_Services::Wait_Result::Child_Ended) {
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      if (e.path().extension() == ".o" || e.path().extension() == ".ali")
        std::filesystem::remove(e.path());
  }
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0), 0);
}

// SIGTERM to a build of seventy compilations at once, each with its
// mapping file under TMPDIR: the build ends by the signal, and no mapping
// file is left.
TEST(VornmakeBuild, InterruptRemovesEveryMappingFile) {
  constexpr int Units = 70;
  E2e::Temp_Dir dir;
  ASSERT_EQ(::mkdir((dir / "tmp").c_str(), 0755), 0);
  std::string withs;
  for (int i = 1; i <= Units; ++i) {
    const std::string p = "P" + std::to_string(i);
    E2e::Write_File(dir / ("p" + std::to_string(i) + ".ads"),
                    "package " + p + " is\nend " + p + ";\n");
    withs += "with " + p + ";\n";
  }
  E2e::Write_File(dir / "main.adb", withs + "procedure Main is\nbegin\n   null;\nend Main;\n");
  // The compilations that the build tool leaves behind are handed to this
  // process when it ends, so that they can be waited for.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
  Process_Services::Spawn_Options options;
  options.Working_Directory = dir.Path();
  options.Stderr_File = dir / "stderr";
  options.Stdout_File = dir / "stdout";
  options.Environment_Changes = {"PATH=" + E2e::Stage_Dir() + "/bin:/usr/bin:/bin",
                                 "TMPDIR=" + (dir / "tmp"), "ZQL_STANDIN_DELAY_MS=2000",
                                 "ZQL_STANDIN_OBJECTS=empty"};
  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait(
      E2e::Stage_Program("vornmake"), {"-q", "-c", "-C", "-j80", "main"}, options);
  ASSERT_NE(pid, Process_Services::Invalid_Pid);
  auto mapping_files = [&] {
    return std::distance(std::filesystem::directory_iterator(dir / "tmp"),
                         std::filesystem::directory_iterator());
  };
  // Until every package's compilation has started.
  EXPECT_TRUE(Test_Support::Wait_Until([&] { return mapping_files() >= Units; }));
  ::kill(pid, SIGTERM);
  int status = -1;
  for (;;) {
    Process_Services::Wait_Result r = Process_Services::Wait_Any_Child();
    if (r.Outcome != Process_Services::Wait_Result::Child_Ended) break;
    if (r.Pid == pid) status = r.Status;
  }
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0), 0);
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(mapping_files(), 0);
}

// A terminal's interrupt while the link writes the executable (a linker
// that writes part of it and blocks): no executable is left, once the
// link driver has ended too, and the next build links again.
TEST(VornmakeBuild, InterruptedLinkIsDoneAgain) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  const std::string blocking = E2e::Write_Blocking_Program(dir.Path(), "blocking-linker");
  const std::string linker = dir / "linker";
  E2e::Write_File(linker,
                  "#!/bin/sh\n"
                  "while [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then out=$2; fi; shift; done\n"
                  "printf linked > \"$out\"\n");
  ASSERT_EQ(::chmod(linker.c_str(), 0755), 0);
  // The link driver that the build tool leaves behind is handed to this
  // process when it ends, so that it can be waited for.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
  E2e::Run_Result r =
      E2e::Run_Tool("vornmake", {.Args = {"-q", "hello", "-largs", "--LINK=" + blocking},
                                 .Env = {"ZQL_STANDIN_OBJECTS=empty"},
                                 .Work_Dir = dir.Path(),
                                 .Interrupt_Signal = SIGINT,
                                 .Interrupt_When = blocking + ".ready",
                                 .Interrupt_Group = true});
  while (Process_Services::Wait_Any_Child().Outcome == Process_Services::Wait_Result::Child_Ended) {
  }
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0), 0);
  E2e::Stop_Blocking_Program(blocking + ".ready");
  EXPECT_TRUE(E2e::File_Exists(blocking + ".ready"));
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Stderr, "*** Interrupted ***\n");
  EXPECT_FALSE(E2e::File_Exists(dir / "hello"));

  r = Make_In(dir, {"-q", "hello", "-largs", "--LINK=" + linker});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(E2e::Read_File(dir / "hello"), "linked");
}

TEST(VornmakeBuild, LibraryDirectories) {
  E2e::Temp_Dir dir;
  ASSERT_EQ(::mkdir((dir / "lib").c_str(), 0755), 0);
  E2e::Write_File(dir / "hello.adb", Hello[0].second);
  E2e::Write_File(dir / "lib/greet.ads", Hello[1].second);
  E2e::Write_File(dir / "lib/greet.adb", Hello[2].second);
  // Compiled in place beside its source.
  E2e::Run_Result r = Make_In(dir, {"-i", "-c", "-Ilib", "hello"});
  const std::string lib = OS_Normalized(dir / "lib");
  EXPECT_EQ(r.Stderr,
            "mipsel-linux-qob-zql-14 -c -Ilib hello.adb\n"
            "mipsel-linux-qob-zql-14 -c -I./ -Ilib -I- -o " +
                lib + "/greet.o " + lib + "/greet.adb\n");
  EXPECT_TRUE(E2e::File_Exists(dir / "lib/greet.ali"));
  // A newer body in a directory of "-aL" is left alone.
  Move_Stamp(dir / "lib/greet.adb", 100);
  r = Make_In(dir, {"-vh", "-c", "-aLlib", "-aIlib", "hello"});
  EXPECT_NE(r.Stderr.find("  \"greet.ali\" is in an Ada library\n"), std::string::npos) << r.Stderr;
  EXPECT_EQ(r.Stderr.find("greet.adb\n"), std::string::npos) << r.Stderr;
  EXPECT_EQ(r.Status, 0);
}

}  // namespace

namespace {

TEST(VornmakeBuild, TemporaryFilesRefused) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  // A directory where nothing can be made, even by root: the line, then the
  // build tool's ending.
  E2e::Run_Result r = Make_In(dir, {"-q", "-C", "-c", "hello"}, {"TMPDIR=/proc"});
  EXPECT_EQ(r.Stderr, "could not create temporary file in /proc\nvornmake: disk full\n");
  EXPECT_EQ(r.Status, 4);
  // A symbolic link in the place of the first name is not followed: the next
  // number is taken, readable by its owner only.
  ASSERT_EQ(::mkdir((dir / "tmp").c_str(), 0755), 0);
  const std::string tmp = OS_Normalized(dir / "tmp");
  ASSERT_EQ(::symlink((dir / "victim").c_str(), (tmp + "/VORN-TEMP-000001.TMP").c_str()), 0);
  r = Make_In(dir, {"-C", "-c", "hello.adb", "--keep-temp-files"}, {"TMPDIR=" + tmp});
  const std::string map = " -vornem=" + tmp + "/VORN-TEMP-000002.TMP ";
  EXPECT_EQ(r.Stderr, "mipsel-linux-qob-zql-14 -c" + map + "hello.adb\nmipsel-linux-qob-zql-14 -c" +
                          map + "greet.adb\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_FALSE(E2e::File_Exists(dir / "victim"));
  struct stat st;
  ASSERT_EQ(::stat((tmp + "/VORN-TEMP-000002.TMP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(VornmakeBuild, OtherSuffixesAndProcessorCount) {
  E2e::Temp_Dir dir;
  E2e::Write_File(dir / "other.ada", "procedure Other is\nbegin\n   null;\nend Other;\n");
  E2e::Run_Result r = Make_In(dir, {"-c", "other.ada"});
  EXPECT_EQ(r.Stderr, "mipsel-linux-qob-zql-14 -c -x ada other.ada\n");
  EXPECT_EQ(
      Logged(E2e::Read_File(dir / "zql.log")),
      (std::vector<std::string>{"[\"-vornea\",\"-c\",\"-x\",\"ada\",\"other.ada\",\"-vornez\"]"}));
  // "-j0": as many compilations as processors.
  r = Make_In(dir, {"-q", "-c", "-j0", "-dm", "other.ada"});
  EXPECT_EQ(r.Stderr, "Maximum number of simultaneous compilations = " +
                          std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + "\n");
}

}  // namespace

namespace {

TEST(VornmakeBuild, StandardLibraryAndChecksumMessages) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  // "-a" queues the standard library and follows the run time's units.
  E2e::Run_Result r = Make_In(dir, {"-a", "-q", "-c", "-dq", "hello"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  std::string added;
  std::istringstream in(r.Stderr);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, 10, "   Q := Q ") == 0 && line[10] == '+') added += line.substr(14) + "\n";
  EXPECT_EQ(added,
            "hello.adb ]\ns-stalib.adb ]\ngreet.adb ]\nsystem.ads ]\na-textio.adb ]\nada.ads ]\n");
  // Under "-m" a body that posts the newer-language message thousands of
  // times while its checksum is computed ends normally.
  // (The at signs sit in pragma arguments, which the stand-in passes over.)
  std::string body = "package body Greet is\n";
  for (int i = 0; i < 20000; ++i) body += "   pragma Annotate (X, @);\n";
  E2e::Write_File(dir / "greet.adb",
                  body +
                      "   procedure Say_Hello is\n   begin\n      null;\n   end Say_Hello;\n"
                      "end Greet;\n");
  Move_Stamp(dir / "greet.adb", 30);
  ASSERT_EQ(Make_In(dir, {"-c", "hello"}).Stderr, "mipsel-linux-qob-zql-14 -c greet.adb\n");
  Move_Stamp(dir / "greet.adb", 60);
  r = Make_In(dir, {"-m", "-c", "hello"});
  EXPECT_EQ(r.Stderr, "vornmake: objects up to date.\n");
  EXPECT_EQ(r.Status, 0);
}

}  // namespace

namespace {

// Only the first line of the library-variant answer counts: here a run time
// of that name in the current directory (the staged one, linked).  Without
// a compiler driver the query is skipped.
TEST(VornmakeCommandLine, LibraryVariantFirstLine) {
  E2e::Temp_Dir dir;
  Write_Files(dir, Hello);
  ASSERT_EQ(::symlink((E2e::Stage_Dir() + "/lib/zql/mipsel-linux-qob/14").c_str(),
                      (dir / "lib64").c_str()),
            0);
  E2e::Run_Result r =
      Make_In(dir, {"-c", "hello", "-mcpu=x"}, {"ZQL_STANDIN_MULTIDIR=lib64\nother\n"});
  EXPECT_EQ(r.Stderr,
            "mipsel-linux-qob-zql-14 -c -mcpu=x --RTS=lib64 hello.adb\n"
            "mipsel-linux-qob-zql-14 -c -mcpu=x --RTS=lib64 greet.adb\n");
  EXPECT_EQ(r.Status, 0);
  // No compiler driver on PATH: no query, and the compilation says why.
  r = Make_In(dir, {"-f", "-c", "hello", "-mcpu=x", "--ZQL=no_such_zql"});
  EXPECT_EQ(r.Stderr,
            "no_such_zql -c -mcpu=x hello.adb\nvornmake: error, unable to locate no_such_zql\n");
  EXPECT_EQ(r.Status, 4);
}

}  // namespace
