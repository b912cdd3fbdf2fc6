// The binder over the realistic fixture project (tests/e2e/projects/
// realistic), compiled file by file by the stand-in in empty-object mode:
// each of its four mains binds cleanly, and a changed spec makes exactly
// the library files that depend on it stale.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bind/bind_e2e_support.h"
#include "tests/e2e/harness.h"

namespace {

const std::vector<std::string> Source_Dirs = {"common", "engine", "apps"};
const std::vector<std::string> Mains = {"shelf_cli", "shelf_import", "shelf_summary",
                                        "shelf_check"};

std::filesystem::path Project_Dir() {
  return std::filesystem::path(VORN_SOURCE_DIR) / "tests" / "e2e" / "projects" / "realistic";
}

bool Ends_With(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool Is_Subunit(const std::string& text) {
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("separate", 0) == 0) return true;
  }
  return false;
}

class VornbindProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(Project_Dir(), Work.Path(), std::filesystem::copy_options::recursive);
    std::filesystem::create_directory(Work / "obj");
    std::set<std::string> files;
    for (const std::string& dir : Source_Dirs) {
      for (const auto& entry : std::filesystem::directory_iterator(Work / dir)) {
        files.insert(dir + "/" + entry.path().filename().string());
      }
    }
    for (const std::string& file : files) {
      const bool spec = Ends_With(file, ".ads");
      if (!spec && !Ends_With(file, ".adb")) continue;
      const std::string stem = file.substr(0, file.size() - 4);
      if (spec && files.count(stem + ".adb")) continue;                // compiled with its body
      if (!spec && Is_Subunit(E2e::Read_File(Work / file))) continue;  // with its parent
      Compile(file);
    }
  }

  void Compile(const std::string& file) {
    std::vector<std::string> args = {"-c"};
    for (const std::string& dir : Source_Dirs) args.push_back("-I" + dir);
    const std::string stem = std::filesystem::path(file).stem().string();
    args.insert(args.end(), {"-o", "obj/" + stem + ".o", file});
    E2e::Run_Result r = E2e::Run_Tool(
        "mipsel-linux-qob-zql-14",
        {.Args = args, .Env = {"ZQL_STANDIN_OBJECTS=empty"}, .Work_Dir = Work.Path()});
    ASSERT_EQ(r.Status, 0) << file << ": " << r.Stderr;
  }

  E2e::Run_Result Bind(std::vector<std::string> args) {
    for (const std::string& dir : Source_Dirs) args.insert(args.begin(), "-aI" + dir);
    return Bind_E2e::Bind(Work, args);
  }

  // The project's library files that record a dependency on SOURCE, by the
  // source of their first unit, in the order the binder reads them for MAIN
  // (its "-A" list).
  std::vector<std::string> Dependents_In_Closure(const std::string& main,
                                                 const std::string& source) {
    E2e::Run_Result list = Bind({"-c", "-A", "obj/" + main});
    std::vector<std::string> out;
    std::istringstream in(list.Stdout);
    for (std::string path; std::getline(in, path);) {
      if (path.rfind("obj/", 0) != 0) continue;  // the run time's
      const std::string text = E2e::Read_File(Work / path);
      if (text.find("\nD " + source + " ") == std::string::npos) continue;
      std::istringstream lines(text);
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("U ", 0) == 0) {
          std::istringstream fields(line);
          std::string key, unit, sfile;
          fields >> key >> unit >> sfile;
          out.push_back(sfile);
          break;
        }
      }
    }
    return out;
  }

  E2e::Temp_Dir Work;
};

TEST_F(VornbindProjectTest, EveryMainBinds) {
  for (const std::string& main : Mains) {
    E2e::Run_Result r = Bind({"-c", "obj/" + main});
    EXPECT_EQ(r.Stdout, "") << main;
    EXPECT_EQ(r.Stderr, "") << main;
    EXPECT_EQ(r.Status, 0) << main;

    // The closure holds the main, project units from obj/ and run-time units.
    r = Bind({"-c", "-A", "obj/" + main});
    EXPECT_EQ(r.Stdout.rfind("obj/" + main + ".ali\n", 0), 0u) << r.Stdout;
    EXPECT_NE(r.Stdout.find("/adalib/s-stalib.ali\n"), std::string::npos) << r.Stdout;

    r = Bind({"obj/" + main});
    EXPECT_EQ(r.Status, 0) << main << r.Stderr;
    EXPECT_TRUE(E2e::File_Exists(Work / ("b~" + main + ".adb"))) << main;
  }

  // All four mains at once, without a main program: the last one names
  // the generated files.
  std::vector<std::string> all = {"-n"};
  for (const std::string& main : Mains) all.push_back("obj/" + main);
  E2e::Run_Result r = Bind(all);
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(r.Status, 0);
}

// "shelf.log%b" for the listing line "shelf.log (body)".
std::string Listed_Unit(const std::string& line) {
  const bool body = Ends_With(line, " (body)");
  return line.substr(0, line.size() - 7) + (body ? "%b" : "%s");
}

// The unit of a generated elaboration call, "Shelf.Log'Elab_Body;" giving
// "shelf.log%b"; empty for any other line.
std::string Called_Unit(const std::string& line) {
  const size_t tick = line.find("'Elab_");
  if (tick == std::string::npos) return "";
  std::string unit = line.substr(line.find_first_not_of(' '), tick - line.find_first_not_of(' '));
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return unit + (line.compare(tick, 11, "'Elab_Spec;") == 0 ? "%s" : "%b");
}

// Every main binds with either order model; the generated files are
// written, and their elaboration calls come in the order "-l" lists.
TEST_F(VornbindProjectTest, GeneratedCallsFollowTheListedOrder) {
  for (const std::string model : {"", "-H"}) {
    for (const std::string& main : Mains) {
      SCOPED_TRACE(main + " " + model);
      std::vector<std::string> args = {"-l", "-Z", "obj/" + main};
      if (!model.empty()) args.insert(args.begin(), model);
      E2e::Run_Result r = Bind(args);
      ASSERT_EQ(r.Status, 0) << r.Stderr;
      EXPECT_EQ(r.Stderr, "");
      std::map<std::string, size_t> position;
      std::vector<std::string> listed;
      std::istringstream listing(r.Stdout);
      for (std::string line; std::getline(listing, line);) {
        listed.push_back(Listed_Unit(line));
        position.emplace(listed.back(), position.size());
      }
      EXPECT_EQ(position.count(main + "%b"), 1u);
      EXPECT_GT(position.size(), 20u);

      // The spec's comment block names every unit in the same order.
      std::vector<std::string> commented;
      bool inside = false;
      std::istringstream spec(E2e::Read_File(Work / ("b~" + main + ".ads")));
      for (std::string line; std::getline(spec, line);) {
        if (line == "   --  BEGIN ELABORATION ORDER")
          inside = true;
        else if (line == "   --  END ELABORATION ORDER")
          inside = false;
        else if (inside)
          commented.push_back(line.substr(7));
      }
      EXPECT_EQ(commented, listed);

      std::istringstream body(E2e::Read_File(Work / ("b~" + main + ".adb")));
      size_t calls = 0, last = 0;
      for (std::string line; std::getline(body, line);) {
        const std::string unit = Called_Unit(line);
        if (unit.empty()) continue;
        ASSERT_EQ(position.count(unit), 1u) << line;
        EXPECT_TRUE(calls == 0 || position[unit] > last) << line;
        last = position[unit];
        ++calls;
      }
      EXPECT_GE(calls, 2u);
    }
  }
}

TEST_F(VornbindProjectTest, ChangedSpecMakesItsDependentsStale) {
  const std::string spec = "shelf-log.ads";
  std::string text = E2e::Read_File(Work / ("common/" + spec));
  const size_t end = text.rfind("end Shelf.Log;");
  ASSERT_NE(end, std::string::npos);
  text.insert(end, "   procedure Added_Later;\n");
  E2e::Write_File(Work / ("common/" + spec), text);
  Bind_E2e::Set_File_Time(Work / ("common/" + spec), 1'900'000'000);

  size_t stale_mains = 0;
  for (const std::string& main : Mains) {
    std::vector<std::string> dependents = Dependents_In_Closure(main, spec);
    if (!dependents.empty()) ++stale_mains;
    std::string expected;
    for (const std::string& sfile : dependents) {
      expected +=
          "error: \"" + sfile + "\" must be recompiled (\"" + spec + "\" has been modified)\n";
    }
    E2e::Run_Result r = Bind({"-c", "obj/" + main});
    EXPECT_EQ(r.Stderr, expected) << main;
    EXPECT_EQ(r.Status, dependents.empty() ? 0 : 5) << main;

    // Tolerated, the same as warnings, and the program is generated.
    r = Bind({"-t", "obj/" + main});
    EXPECT_EQ(r.Status, 0) << main;
    EXPECT_EQ(std::count(r.Stderr.begin(), r.Stderr.end(), '\n'),
              static_cast<std::ptrdiff_t>(dependents.size()))
        << r.Stderr;
  }
  EXPECT_EQ(stale_mains, 2u);  // shelf_cli and shelf_check use the log
}

// Every shortcut off (the plain path) changes none of the binder's outputs:
// the generated program, the listings and the messages of a stale closure.
TEST_F(VornbindProjectTest, PlainPathGivesTheSameOutputs) {
  std::vector<Bind_E2e::Plain_Path_Case> cases;
  for (const std::string& main : Mains) {
    const std::string ali = "obj/" + main;
    cases.push_back({.Args = {ali}, .Main = main});
    cases.push_back({.Args = {"-H", ali}, .Main = main});
    for (const std::string listing : {"-l", "-e", "-A"})
      cases.push_back({.Args = {"-c", listing, ali}});
    cases.push_back({.Args = {"-x", "-c", "-v", "-l", "-H", ali}});
  }
  std::vector<std::string> dirs;
  for (const std::string& dir : Source_Dirs) dirs.push_back("-aI" + dir);
  Bind_E2e::Expect_Same_On_Plain_Path(Work, cases, dirs);

  // A changed spec: the stale files' messages.
  const std::string spec = Work / "common/shelf-log.ads";
  std::string text = E2e::Read_File(spec);
  text.insert(text.rfind("end "), "   procedure Added_Later;\n");
  E2e::Write_File(spec, text);
  Bind_E2e::Set_File_Time(spec, 1'900'000'000);
  Bind_E2e::Expect_Same_On_Plain_Path(Work,
                                      {{.Args = {"-c", "obj/shelf_cli"}, .Status = 5},
                                       {.Args = {"-t", "obj/shelf_check"}, .Main = "shelf_check"}},
                                      dirs);
}

}  // namespace
