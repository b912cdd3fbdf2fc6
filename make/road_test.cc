// End-to-end tests of the whole road: vornmake from the staged tree with the
// stand-in compiler driver making real code, the real binder and the real
// link driver, and the programs they make run afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sstream>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

const std::string Sample_Dir = VORN_REALISTIC_PROJECT "/../../../../samples/hello";
const std::string Zql = "mipsel-linux-qob-zql-14";
const std::string Bind = "mipsel-linux-qob-vornbind-14";
const std::string Link = "mipsel-linux-qob-vornlink-14";
const std::string Greeting = "Hello from a program built with the vorn tools\n";
const std::string Second_Source =
    "with Ada.Text_IO;\nprocedure Second is\nbegin\n   Ada.Text_IO.Put_Line (\"Second\");\nend "
    "Second;\n";

// A fresh directory holding samples/hello.
struct Sample {
  E2e::Temp_Dir Dir;
  Sample() {
    for (const char* name : {"hello.adb", "greet.ads", "greet.adb"})
      E2e::Write_File(Dir / name, E2e::Read_File(Sample_Dir + "/" + name));
  }
  std::string operator/(const std::string& name) const { return Dir / name; }
  E2e::Run_Result Make(std::vector<std::string> args, std::vector<std::string> env = {}) const {
    return E2e::Run_Tool("vornmake", {.Args = args, .Env = env, .Work_Dir = Dir.Path()});
  }
  // Runs a program made in the directory.
  std::string Run(const std::string& program) const {
    E2e::Run_Result r = E2e::Run(Dir / program, {.Work_Dir = Dir.Path()});
    EXPECT_EQ(r.Status, 0) << program << ": " << r.Stderr << r.Error;
    return r.Stdout;
  }
};

using Test_Support::Move_Stamp;

std::string OS_Normalized(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

TEST(VornmakeRoad, BuildRunRebuildUpToDate) {
  Sample s;
  E2e::Run_Result r = s.Make({"hello"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, Zql + " -c hello.adb\n" + Zql + " -c greet.adb\n" + Bind + " -x hello.ali\n" +
                          Link + " hello.ali\n");
  EXPECT_EQ(s.Run("hello"), Greeting);
  // The binder's generated files are gone after a good link.
  EXPECT_FALSE(E2e::File_Exists(s / "b~hello.adb"));
  r = s.Make({"hello"});
  EXPECT_EQ(r.Stderr, "vornmake: \"hello\" up to date.\n");
  EXPECT_EQ(r.Status, 0);
  // Within the two-second tolerance a newer body is not seen.
  Move_Stamp(s / "greet.adb", 1);
  EXPECT_EQ(s.Make({"hello"}).Stderr, "vornmake: \"hello\" up to date.\n");
  // A minute newer: exactly that body, then the bind and the link.
  Move_Stamp(s / "greet.adb", 60);
  r = s.Make({"hello"});
  EXPECT_EQ(r.Stderr, Zql + " -c greet.adb\n" + Bind + " -x hello.ali\n" + Link + " hello.ali\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(s.Run("hello"), Greeting);
  EXPECT_EQ(s.Make({"hello"}).Stderr, "vornmake: \"hello\" up to date.\n");
  EXPECT_EQ(s.Make({"-q", "hello"}).Stderr, "");
}

// The build tool puts its own directory in front of PATH, so that the
// compiler driver, the binder and the link driver beside it are found.
TEST(VornmakeRoad, CompanionsFoundBesideTheTool) {
  Sample s;
  E2e::Run_Result r = s.Make({"-q", "hello"}, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(s.Run("hello"), Greeting);
}

// Under "-m" a spec changed in its comments only is not compiled again while
// the body beside it is: the library files then record two stamps of the
// spec with one checksum, and the binder accepts them.
TEST(VornmakeRoad, MinimalRebuildIsBound) {
  Sample s;
  ASSERT_EQ(s.Make({"-q", "hello"}).Status, 0);
  E2e::Write_File(s / "greet.ads", "--  Said by the main.\n" + E2e::Read_File(s / "greet.ads"));
  std::string body = E2e::Read_File(s / "greet.adb");
  body.replace(body.find("Hello from"), 10, "Hi from");
  E2e::Write_File(s / "greet.adb", body);
  Move_Stamp(s / "greet.ads", 60);
  Move_Stamp(s / "greet.adb", 60);
  E2e::Run_Result r = s.Make({"-m", "hello"});
  EXPECT_EQ(r.Stderr, Zql + " -c greet.adb\n" + Bind + " -x hello.ali\n" + Link + " hello.ali\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(s.Run("hello"), "Hi from a program built with the vorn tools\n");
  EXPECT_EQ(s.Make({"-m", "hello"}).Stderr, "vornmake: \"hello\" up to date.\n");
}

TEST(VornmakeRoad, LinkerInputs) {
  Sample s;
  ASSERT_EQ(s.Make({"-q", "hello"}).Status, 0);
  // An archive that "-l" names along the library search path, newer than
  // the executable: the reason, then the bind and the link with it.
  ASSERT_EQ(::mkdir((s / "libs").c_str(), 0755), 0);
  E2e::Write_File(s / "libs/libextra.a", "!<arch>\n");
  Move_Stamp(s / "libs/libextra.a", 100);
  E2e::Run_Result r = s.Make({"-v", "-aOlibs", "hello", "-largs", "-Llibs", "-lextra"});
  const std::string archive = OS_Normalized(s / "libs") + "/libextra.a";
  size_t at = r.Stderr.find("End of compilation\n  -> \"" + archive + "\" (");
  ASSERT_NE(at, std::string::npos) << r.Stderr;
  EXPECT_NE(r.Stderr.find(") newer than \"hello\" (", at), std::string::npos) << r.Stderr;
  EXPECT_NE(r.Stderr.find(Link + " hello.ali -Llibs -lextra\n"), std::string::npos) << r.Stderr;
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(s.Run("hello"), Greeting);
  // Elements after "-u", "-L" and "-Xlinker" are no inputs; a missing file
  // named on its own is.
  for (const char* after : {"-u", "-L", "-Xlinker"}) {
    r = s.Make({"hello", "-largs", after, "no_such_file"});
    EXPECT_EQ(r.Stderr, "vornmake: \"hello\" up to date.\n") << after;
  }
  r = s.Make({"-v", "hello", "-largs", "no_such.o"});
  EXPECT_NE(
      r.Stderr.find("End of compilation\n  \"no_such.o\" missing.\n" + Bind + " -x hello.ali\n"),
      std::string::npos)
      << r.Stderr;
  EXPECT_EQ(r.Stderr.substr(r.Stderr.size() - 27), "vornmake: *** link failed.\n");
  EXPECT_EQ(r.Status, 4);
}

TEST(VornmakeRoad, BindAndLinkFailures) {
  Sample s;
  ASSERT_EQ(s.Make({"-q", "hello"}).Status, 0);
  // A spec changed and only its body compiled again by hand: the main's
  // library file no longer agrees, and the binder says so ("-b": no compile
  // step to mend it).
  E2e::Write_File(
      s / "greet.ads",
      "package Greet is\n   procedure Say_Hello;\n   pragma Inline (Say_Hello);\nend Greet;\n");
  Move_Stamp(s / "greet.ads", 60);
  E2e::Run_Result c = E2e::Run_Tool(Zql, {.Args = {"-c", "greet.adb"}, .Work_Dir = s.Dir.Path()});
  ASSERT_EQ(c.Status, 0) << c.Stderr;
  E2e::Run_Result r = s.Make({"-b", "hello"});
  EXPECT_EQ(r.Stderr,
            Bind +
                " -x hello.ali\n"
                "error: \"hello.adb\" must be recompiled (\"greet.ads\" has been modified)\n"
                "vornmake: *** bind failed.\n");
  EXPECT_EQ(r.Status, 4);
  r = s.Make({"-q", "--no-exit-message", "-b", "hello"});
  EXPECT_EQ(r.Stderr,
            "error: \"hello.adb\" must be recompiled (\"greet.ads\" has been modified)\n");
  EXPECT_EQ(r.Status, 4);
  // The build tool mends it; then the link driver's compiler refuses the
  // link (the link driver writes its messages on standard output).
  ::unlink((s / "hello").c_str());
  auto calling = [](const std::string& main) {
    return std::pair<std::string, std::string>{
        Link + ": error when calling " + E2e::Stage_Program(Zql) + "\n",
        "zql: link of " + main + " failed (ZQL_STANDIN_LINK_FAIL)\n"};
  };
  r = s.Make({"-q", "hello"}, {"ZQL_STANDIN_LINK_FAIL=hello"});
  EXPECT_EQ(r.Stdout, calling("hello").first);
  EXPECT_EQ(r.Stderr, calling("hello").second + "vornmake: *** link failed.\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_FALSE(E2e::File_Exists(s / "hello"));
  // Two mains with "-k", the second link failing: the first program is made,
  // and the report names both library files.
  E2e::Write_File(s / "second.adb", Second_Source);
  const auto [link_out, link_err] = calling("second");
  r = s.Make({"-q", "-k", "hello", "second"}, {"ZQL_STANDIN_LINK_FAIL=second"});
  EXPECT_EQ(r.Stdout, link_out);
  EXPECT_EQ(r.Stderr,
            link_err +
                "*** link failed\n"
                "Linking of \"hello.ali\" succeeded.\nLinking of \"second.ali\" failed.\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(s.Run("hello"), Greeting);
  EXPECT_FALSE(E2e::File_Exists(s / "second"));
  // The executable of the first main is up to date now, so only the second
  // is linked; "-eS" puts the successes on standard output.
  r = s.Make({"-q", "-k", "-eS", "hello", "second"}, {"ZQL_STANDIN_LINK_FAIL=second"});
  EXPECT_EQ(r.Stdout, link_out);
  EXPECT_EQ(r.Stderr, link_err + "*** link failed\nLinking of \"second.ali\" failed.\n");
  ::unlink((s / "hello").c_str());
  r = s.Make({"-q", "-k", "-eS", "hello", "second"}, {"ZQL_STANDIN_LINK_FAIL=second"});
  EXPECT_EQ(r.Stdout, link_out + "Linking of \"hello.ali\" succeeded.\n");
  EXPECT_EQ(r.Stderr, link_err + "*** link failed\nLinking of \"second.ali\" failed.\n");
  EXPECT_EQ(r.Status, 4);
  // Without "-k" the first failing link ends the run.
  r = s.Make({"-q", "second", "hello"}, {"ZQL_STANDIN_LINK_FAIL=second"});
  EXPECT_EQ(r.Stderr, link_err + "vornmake: *** link failed.\n");
  EXPECT_EQ(r.Status, 4);
  // A failed compilation under "-k": the later mains are compiled, neither
  // bound nor linked, and the failure is listed at the end.
  E2e::Write_File(s / "bad.adb",
                  "procedure Bad is\nbegin\n   pragma Stand_In_Error;\n   null;\nend Bad;\n");
  ::unlink((s / "hello").c_str());
  Move_Stamp(s / "greet.adb", 100);
  r = s.Make({"-k", "bad", "hello"});
  EXPECT_EQ(r.Stderr, Zql + " -c bad.adb\nbad.adb:3:1: error: stand-in error marker\n" + Zql +
                          " -c greet.adb\nvornmake: \"bad.adb\" compilation error\n");
  EXPECT_EQ(r.Status, 4);
  EXPECT_FALSE(E2e::File_Exists(s / "hello"));
}

TEST(VornmakeRoad, EndingsBeforeTheLink) {
  Sample s;
  const std::string banner = "\nVORNMAKE 14.2.0\nCopyright (C) 1992-2024, The Vorn Developers\n";
  struct Row {
    std::vector<std::string> Args;
    std::string Stderr;
    int Status;
  };
  const Row before[] = {
      {{"-M", "hello"},
       "vornmake: \"hello.adb\" must be recompiled. Can't generate dependence list.\n",
       0},
      {{"-b", "hello"}, "vornmake: could not find the main ALI file\n", 4},
  };
  for (const Row& row : before) {
    E2e::Run_Result r = s.Make(row.Args);
    EXPECT_EQ(r.Stderr, row.Stderr) << row.Args[0];
    EXPECT_EQ(r.Status, row.Status) << row.Args[0];
  }
  ASSERT_EQ(s.Make({"-q", "-c", "hello"}).Status, 0);
  const Row after[] = {
      {{"-c", "hello"}, "vornmake: objects up to date.\n", 0},
      {{"-q", "-c", "hello"}, "", 0},
      {{"-c", "hello", "hello.adb"}, "", 0},
      {{"hello", "--VORNBIND=no_such_binder"},
       "no_such_binder -x hello.ali\nvornmake: error, unable to locate no_such_binder\n",
       4},
      {{"-q", "hello", "--VORNLINK=no_such_linker"},
       "vornmake: error, unable to locate no_such_linker\n",
       4},
      {{"-v", "hello", "-o", "prog"},
       banner +
           "  -> \"prog\" final executable\n  \"hello.ali\" being checked ...\n"
           "  \"greet.ali\" being checked ...\nEnd of compilation\n  \"prog\" missing.\n" +
           Bind + " -x hello.ali\n" + Link + " hello.ali -o prog\n",
       0},
      {{"hello", "-o", "prog"}, "vornmake: \"prog\" up to date.\n", 0},
  };
  for (const Row& row : after) {
    E2e::Run_Result r = s.Make(row.Args);
    EXPECT_EQ(r.Stderr, row.Stderr) << row.Args[1];
    EXPECT_EQ(r.Status, row.Status) << row.Args[1];
  }
  EXPECT_EQ(s.Run("prog"), Greeting);
  EXPECT_FALSE(E2e::File_Exists(s / "hello"));
  // Under "-z" a missing executable gives no reason line.
  E2e::Run_Result r = s.Make({"-v", "-z", "hello"});
  const std::string tail =
      "End of compilation\n" + Bind + " -z -x hello.ali\n" + Link + " hello.ali\n";
  ASSERT_GE(r.Stderr.size(), tail.size()) << r.Stderr;
  EXPECT_EQ(r.Stderr.substr(r.Stderr.size() - tail.size()), tail);
  EXPECT_EQ(r.Status, 0);
}

TEST(VornmakeRoad, LinkSwitchesOfEachMain) {
  Sample s;
  E2e::Write_File(s / "second.adb", Second_Source);
  E2e::Run_Result r = s.Make({"-k", "hello", "second", "-bargs", "-shared", "-margs", "-R",
                              "--create-map-file=prog.map", "-largs", "-lm"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, Zql + " -c hello.adb\n" + Zql + " -c greet.adb\n" + Bind +
                          " -shared -x hello.ali\n" + Link +
                          " hello.ali -shared-libzql -lm -R -Mprog.map\n" + Zql +
                          " -c second.adb\n" + Bind + " -shared -x second.ali\n" + Link +
                          " second.ali -shared-libzql -lm -R -Mprog.map\n");
  EXPECT_EQ(s.Run("hello"), Greeting);
  EXPECT_EQ(s.Run("second"), "Second\n");
  // The map file of the host linker; "--create-map-file" alone names it
  // after the main.
  EXPECT_TRUE(E2e::File_Exists(s / "prog.map"));
  ::unlink((s / "second").c_str());
  r = s.Make({"-q", "second", "--create-map-file"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_TRUE(E2e::File_Exists(s / "second.map"));
}

TEST(VornmakeRoad, ExecutableOfALaterMainRebuilt) {
  Sample s;
  E2e::Write_File(s / "hello2.adb",
                  "with Greet;\nprocedure Hello2 is\nbegin\n   Greet.Say_Hello;\nend Hello2;\n");
  // Executables newer than any object; the shared body a minute newer.  The
  // first main compiles it; the second compiles nothing but needs the body
  // compiled in this run, so its executable is rebuilt too.
  E2e::Run_Result r = s.Make({"-q", "hello", "hello2"});
  ASSERT_EQ(r.Status, 0) << r.Stderr;
  Move_Stamp(s / "hello", 1000);
  Move_Stamp(s / "hello2", 1000);
  Move_Stamp(s / "greet.adb", 60);
  r = s.Make({"-vl", "hello", "hello2"});
  EXPECT_EQ(r.Stderr,
            "\nVORNMAKE 14.2.0\nCopyright (C) 1992-2024, The Vorn Developers\n"
            "  -> \"greet.adb\" time stamp mismatch\n" +
                Zql +
                " -c greet.adb\n"
                "End of compilation\n" +
                Bind + " -x hello.ali\n" + Link +
                " hello.ali\n"
                "End of compilation\n  \"hello2\" needs to be rebuilt\n" +
                Bind + " -x hello2.ali\n" + Link + " hello2.ali\n");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(s.Run("hello2"), Greeting);
}

TEST(VornmakeRoad, ObjectSubdirectory) {
  Sample s;
  E2e::Write_File(s / "second.adb", Second_Source);
  const std::string sub = OS_Normalized(s.Dir.Path()) + "/sub";
  E2e::Run_Result r = s.Make({"hello", "second", "--subdirs=sub"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, Zql + " -c -o " + sub + "/hello.o hello.adb\n" + Zql + " -c -o " + sub +
                          "/greet.o greet.adb\n" + Bind + " -aO" + sub + " -x " + sub +
                          "/hello.ali\n" + Link + " " + sub + "/hello.ali\n" + Zql + " -c -o " +
                          sub + "/second.o second.adb\n" + Bind + " -aO" + sub + " -x " + sub +
                          "/second.ali\n" + Link + " " + sub + "/second.ali\n");
  // The binder and the link driver ran in the object directory.
  EXPECT_EQ(s.Run("sub/hello"), Greeting);
  EXPECT_EQ(s.Run("sub/second"), "Second\n");
  EXPECT_FALSE(E2e::File_Exists(s / "hello"));
  EXPECT_FALSE(E2e::File_Exists(s / "b~hello.adb"));
  // The executables are looked for where they were made.
  r = s.Make({"hello", "second", "--subdirs=sub"});
  EXPECT_EQ(r.Stderr, "vornmake: \"hello\" up to date.\nvornmake: \"second\" up to date.\n");
  EXPECT_EQ(r.Status, 0);
  ::unlink((sub + "/second").c_str());
  r = s.Make({"-v", "second", "--subdirs=sub"});
  EXPECT_NE(r.Stderr.find("End of compilation\n  \"second\" missing.\n" + Bind), std::string::npos)
      << r.Stderr;
  EXPECT_EQ(s.Run("sub/second"), "Second\n");
}

}  // namespace
