// Helpers of the binder's end-to-end tests: library files written by hand,
// sources compiled by the stand-in compiler, and runs of the staged binder
// in a prepared directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace Bind_E2e {

// A positional restrictions line in which nothing is set or violated.
inline std::string No_Restrictions() { return "R " + std::string(110, 'n') + "\n"; }

// The pieces of a hand-written library file that the tests vary.
struct Ali_Parts {
  std::string Version = "";      // empty: the compiler's own version line
  std::string P_Codes = "";      // " QF", " NC", ...
  std::string R_Lines = "";      // empty: No_Restrictions ()
  std::string Extra_Lines = "";  // I and S lines
  std::string Unit_Attrs = "";   // " DE", " OT", ...
};

inline std::string Head(const Ali_Parts& p, bool main) {
  std::string text = p.Version.empty() ? std::string(Test_Support::Library_Version_Line)
                                       : "V \"" + p.Version + "\"\n";
  if (main) text += "M P W=b\n";
  text += "P" + p.P_Codes + "\n";
  text += p.R_Lines.empty() ? No_Restrictions() : p.R_Lines;
  text += p.Extra_Lines;
  return text;
}

// The library file of a main procedure body "main" that withs the package
// specs WITHS; its sources are not on disk, so their recorded stamps stand.
inline std::string Main_Ali(const std::vector<std::string>& withs, const Ali_Parts& p = {}) {
  std::string text = Head(p, true);
  text += "U main%b main.adb 11111111 NE SU" + p.Unit_Attrs + "\n";
  for (const std::string& w : withs) text += "W " + w + "%s " + w + ".ads " + w + ".ali\n";
  text += "D main.adb 20200101000000 11111111 main%b\n";
  for (const std::string& w : withs)
    text += "D " + w + ".ads 20200101000000 22222222 " + w + "%s\n";
  return text;
}

// The library file of a package spec NAME (source NAME.ads).
inline std::string Package_Ali(const std::string& name, const Ali_Parts& p = {},
                               const std::vector<std::string>& withs = {}) {
  std::string text = Head(p, false);
  text += "U " + name + "%s " + name + ".ads 22222222 NE PK" + p.Unit_Attrs + "\n";
  for (const std::string& w : withs) text += "W " + w + "%s " + w + ".ads " + w + ".ali\n";
  text += "D " + name + ".ads 20200101000000 22222222 " + name + "%s\n";
  for (const std::string& w : withs)
    text += "D " + w + ".ads 20200101000000 22222222 " + w + "%s\n";
  return text;
}

// Runs the staged binder in DIR under the name "vornbind".
inline E2e::Run_Result Bind(const E2e::Temp_Dir& dir, std::vector<std::string> args) {
  return E2e::Run_Tool("vornbind",
                       {.Args = std::move(args), .Argv0 = "vornbind", .Work_Dir = dir.Path()});
}

// Compiles SOURCE in DIR with the stand-in compiler; the test fails when it
// does not succeed.
inline void Compile(const E2e::Temp_Dir& dir, const std::string& source,
                    std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-c"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(source);
  E2e::Run_Result r =
      E2e::Run_Tool("mipsel-linux-qob-zql-14", {.Args = args, .Work_Dir = dir.Path()});
  ASSERT_EQ(r.Status, 0) << source << ": " << r.Stderr;
}

// Sets the modification time of a file (seconds since the epoch, UTC).
inline void Set_File_Time(const std::string& path, long seconds) {
  struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

// One run of the binder over prepared files, with its exact outcome.
struct Check_Case {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Files;
  std::string Stderr;
  std::string Stdout = "";
  int Status = 5;
  std::vector<std::string> Args = {"-c", "main"};
  std::vector<std::pair<std::string, long>> Times = {};  // modification times to set
};

inline void Expect_Check(const Check_Case& c) {
  E2e::Temp_Dir dir;
  for (const auto& [name, text] : c.Files) E2e::Write_File(dir / name, text);
  for (const auto& [name, seconds] : c.Times) Set_File_Time(dir / name, seconds);
  E2e::Run_Result r = Bind(dir, c.Args);
  EXPECT_EQ(r.Stderr, c.Stderr) << c.Name;
  EXPECT_EQ(r.Stdout, c.Stdout) << c.Name;
  EXPECT_EQ(r.Status, c.Status) << c.Name;
}

// One run of the binder that the plain path must not change: its
// arguments, the status it must end with, and the file names of the main
// program it writes (none under "-c").
struct Plain_Path_Case {
  std::vector<std::string> Args;
  int Status = 0;
  std::string Main = "";  // b~MAIN.ads and b~MAIN.adb are compared
};

// Runs each case in DIR three times: as the binder goes, with every
// shortcut off through the environment (VORN_PLAIN_PATH=1), and through the
// debug switch "-dP" (but under "-v"); standard output, standard error, status and the
// generated files must be the same.  EXTRA precedes each case's arguments.
inline void Expect_Same_On_Plain_Path(const E2e::Temp_Dir& dir,
                                      const std::vector<Plain_Path_Case>& cases,
                                      const std::vector<std::string>& extra = {}) {
  struct Outcome {
    E2e::Run_Result Run;
    std::string Spec, Body;
  };
  for (const Plain_Path_Case& c : cases) {
    std::string image;
    for (const std::string& a : c.Args) image += " " + a;
    SCOPED_TRACE("vornbind" + image);
    auto run = [&](std::vector<std::string> env, bool switched) {
      const std::string spec = dir / ("b~" + c.Main + ".ads");
      const std::string body = dir / ("b~" + c.Main + ".adb");
      std::remove(spec.c_str());
      std::remove(body.c_str());
      std::vector<std::string> args = extra;
      if (switched) args.push_back("-dP");
      args.insert(args.end(), c.Args.begin(), c.Args.end());
      Outcome o;
      o.Run = E2e::Run_Tool("vornbind", {.Args = args,
                                         .Env = std::move(env),
                                         .Argv0 = "vornbind",
                                         .Work_Dir = dir.Path(),
                                         .Timeout_Seconds = 300});
      if (!c.Main.empty()) {
        o.Spec = E2e::Read_File(spec);
        o.Body = E2e::Read_File(body);
      }
      return o;
    };
    const Outcome quick = run({}, false);
    EXPECT_EQ(quick.Run.Status, c.Status) << quick.Run.Stderr;
    if (!c.Main.empty() && c.Status == 0) {
      EXPECT_NE(quick.Body, "");
    }
    std::vector<Outcome> plain;
    plain.push_back(run({"VORN_PLAIN_PATH=1"}, false));
    // (Under "-v" the command line echoed shows the switch.)
    if (std::find(c.Args.begin(), c.Args.end(), "-v") == c.Args.end())
      plain.push_back(run({}, true));
    for (const Outcome& other : plain) {
      EXPECT_EQ(other.Run.Stdout, quick.Run.Stdout);
      EXPECT_EQ(other.Run.Stderr, quick.Run.Stderr);
      EXPECT_EQ(other.Run.Status, quick.Run.Status);
      EXPECT_EQ(other.Spec, quick.Spec);
      EXPECT_EQ(other.Body, quick.Body);
    }
  }
}

// The library directory of the staged run time, with its final separator.
inline std::string Run_Time_Library_Dir() {
  return E2e::Stage_Dir() + "/lib/zql/mipsel-linux-qob/14/adalib/";
}

}  // namespace Bind_E2e
