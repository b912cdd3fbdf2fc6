// Every main of the realistic fixture project (tests/e2e/projects/realistic)
// bound by the staged binder, its "-l" listing checked against the library
// files directly: every unit after the units it withs, specs before bodies,
// the bodies of Elaborate withs and the closures of Elaborate_All withs
// before the withing unit.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bind/order/bindo_units.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "libinfo/ali.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

const std::vector<std::string> Source_Dirs = {"common", "engine", "apps"};
const std::vector<std::string> Mains = {"shelf_cli", "shelf_import", "shelf_summary",
                                        "shelf_check"};

// Gives bare names without the directory and skips those that start with a dot. A directory that
// cannot be opened gives an empty list. The names are sorted because readdir promises no order,
// and compiling and reading should go the same way on each run.
std::vector<std::string> Files_In(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Ends_With(const std::string& text, const std::string& tail) {
  // The sizes are compared first, because the subtraction is unsigned and would wrap for a text
  // shorter than the tail.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "p.q (spec)" gives "p.q%s".
std::string Unit_Name_Of_Listing(const std::string& line) {
  // Seven is the length of " (spec)" and of " (body)". A line with neither ending is passed on
  // unchanged, and Check_Order then reports it if it names no unit.
  if (Ends_With(line, " (spec)")) return line.substr(0, line.size() - 7) + "%s";
  if (Ends_With(line, " (body)")) return line.substr(0, line.size() - 7) + "%b";
  return line;
}

void Ignore_Output(std::string_view) {}

class Realistic_Order : public ::testing::Test {
 protected:
  // Holds the sources, the objects and the library files. The binder runs in it, and
  // Read_Library_Files reads from it later, so it has to last for the whole test.
  E2e::Temp_Dir Work;

  // Copies and compiles the project.
  void Compile_Project() {
    // The "/." at the end copies what is in the project directory, so that common, engine and apps
    // lie directly under Work.
    E2e::Run_Result copy =
        E2e::Run("/bin/cp", {.Args = {"-R", VORN_REALISTIC_PROJECT "/.", Work.Path()}});
    ASSERT_EQ(copy.Status, 0) << copy.Stderr;
    ::mkdir((Work / "obj").c_str(), 0755);
    std::set<std::string> sources;
    std::map<std::string, std::string> dir_of;
    for (const std::string& dir : Source_Dirs)
      for (const std::string& file : Files_In(Work / dir))
        if (Ends_With(file, ".ads") || Ends_With(file, ".adb")) dir_of[file] = dir;
    for (const auto& [file, dir] : dir_of) {
      std::string stem = file.substr(0, file.size() - 4);
      // A spec that has a body is covered by compiling the body. What is left to compile are
      // bodies and specs without one.
      if (Ends_With(file, ".ads") && dir_of.count(stem + ".adb")) continue;
      // A subunit is compiled with its parent.
      if (E2e::Read_File(Work / (dir + "/" + file)).find("separate (") != std::string::npos)
        continue;
      std::vector<std::string> args = {"-vornea", "-c"};
      for (const std::string& d : Source_Dirs) args.push_back("-I" + d);
      args.insert(args.end(), {"-o", "obj/" + stem + ".o", dir + "/" + file, "-vornez"});
      E2e::Run_Result r =
          E2e::Run(E2e::Stage_Program("mipsel-linux-qob-zql-14"),
                   {.Args = args, .Env = {"ZQL_STANDIN_OBJECTS=empty"}, .Work_Dir = Work.Path()});
      ASSERT_EQ(r.Status, 0) << file << ": " << r.Stderr;
    }
  }

  // What is kept of one run of the binder, so that all runs can be made first and checked
  // afterwards.
  struct Bound {
    int Status;
    std::vector<std::string> Order;  // unit names with their suffix
    std::string Stderr;
  };

  Bound Bind_Main(const std::string& main, const std::vector<std::string>& model = {}) {
    std::vector<std::string> args = model;
    args.insert(args.end(), {"-x", "-c", "-l", "-Z", "obj/" + main + ".ali"});
    E2e::Run_Result r =
        E2e::Run_Tool("vornbind", {.Args = args, .Argv0 = "vornbind", .Work_Dir = Work.Path()});
    Bound b{r.Status, {}, r.Stderr};
    std::istringstream in(r.Stdout);
    // Each line of output is taken as one unit, so the switches must give a listing without
    // headings or blank lines.
    for (std::string line; std::getline(in, line);) b.Order.push_back(Unit_Name_Of_Listing(line));
    return b;
  }

  void Check_Order(const std::vector<std::string>& names);

  // The library files of the project and of the run time, read into the
  // tables of this process.
  void Read_Library_Files() {
    Test_Support::Start_Basic_Units();
    Output::Set_Output_Hook(Ignore_Output);
    ALI::Initialize();
    std::string adalib = E2e::Stage_Dir() + "/lib/zql/mipsel-linux-qob/14/adalib/";
    // The run time's files are needed as well, since the listed orders hold its units and the
    // units of the project with them.
    for (const std::string& dir : {Work / "obj/", adalib}) {
      for (const std::string& file : Files_In(dir)) {
        if (!Ends_With(file, ".ali")) continue;
        std::string text = E2e::Read_File(dir + file) + '\x1A';
        ASSERT_NE(ALI::Scan_ALI(Namet::Find_Name_For_Text(file), text, {.Skip_Keys = "X"}), 0)
            << file;
      }
    }
    Output::Initialize();
  }
};

// Needs the tables filled by Read_Library_Files. It first gives each listed unit its place,
// refusing unknown and repeated names, and then goes through the withs of the listed units and
// compares places. A needed unit that is not listed is a failure too, so the order is checked for
// completeness as well as for sequence.
void Realistic_Order::Check_Order(const std::vector<std::string>& names) {
  std::map<ALI::U_Id, size_t> place;
  for (size_t i = 0; i < names.size(); ++i) {
    ALI::U_Id u = Bindo::Unit_Of_Name(Namet::Find_Name_For_Text(names[i]));
    ASSERT_NE(u, 0) << names[i];
    EXPECT_TRUE(place.emplace(u, i).second) << names[i] << " listed twice";
  }
  auto name = [](ALI::U_Id u) { return Namet::Name_Text(ALI::Unit[u].Full_Unit_Name); };
  // The second unit must be one that is listed, since place.at throws otherwise; the callers pass
  // the unit being visited in place.
  auto before = [&](ALI::U_Id first, ALI::U_Id then, const char* why) {
    auto at = place.find(first);
    if (at == place.end()) {
      ADD_FAILURE() << name(first) << " missing, needed by " << name(then) << " (" << why << ")";
      return;
    }
    EXPECT_LT(at->second, place.at(then))
        << name(first) << " before " << name(then) << " (" << why << ")";
  };
  // Gives 0 for a unit that is not a spec, which the callers read as no body to check.
  auto body_of = [](ALI::U_Id spec) {
    return ALI::Unit[spec].Part == ALI::Is_Spec ? Bindo::Body_Unit_Of(spec) : 0;
  };
  // The units a with names, when it names a library file (generic units
  // are withed without one and are not elaborated).
  auto withed_unit = [](const ALI::With_Entry& w) {
    return w.Is_Limited || w.Lib_Info_File == Types::No_Name ? 0
                                                             : Bindo::Unit_Of_Name(w.Withed_Unit);
  };
  size_t withs_checked = 0;
  for (const auto& [u, at] : place) {
    const ALI::Unit_Entry& e = ALI::Unit[u];
    if (e.Part == ALI::Is_Body) before(Bindo::Spec_Unit_Of(u), u, "spec before body");
    // A first index of 0 means that the unit has no withs; otherwise the range includes its last
    // index.
    for (ALI::With_Index w = e.First_With_Index; w != 0 && w <= e.Last_With_Index; ++w) {
      const ALI::With_Entry& with = ALI::Withs[w];
      ALI::U_Id withed = withed_unit(with);
      if (withed == 0) continue;
      ++withs_checked;
      before(withed, u, "with");
      if (with.Elaborate && body_of(withed) != 0) before(body_of(withed), u, "Elaborate");
      if (!with.Elaborate_All) continue;
      std::set<ALI::U_Id> closure;
      // A work list in place of recursion. If u has Elaborate_All on p and p's body withs q, it
      // gathers p's spec and body, then q's spec and body, and all must precede u. Zeros are
      // pushed freely and dropped when taken out, and a unit already in the set is not followed
      // again, which ends the walk on circular withs.
      std::vector<ALI::U_Id> work{withed};
      while (!work.empty()) {
        ALI::U_Id x = work.back();
        work.pop_back();
        if (x == 0 || !closure.insert(x).second) continue;
        if (body_of(x) != 0) work.push_back(body_of(x));
        const ALI::Unit_Entry& xe = ALI::Unit[x];
        for (ALI::With_Index v = xe.First_With_Index; v != 0 && v <= xe.Last_With_Index; ++v)
          work.push_back(withed_unit(ALI::Withs[v]));
      }
      for (ALI::U_Id x : closure) before(x, u, "Elaborate_All closure");
    }
  }
  // Keeps the test from passing without having compared anything, as it would if the with clauses
  // were not read.
  EXPECT_GT(withs_checked, 20u);
}

TEST_F(Realistic_Order, EveryMainBinds) {
  Compile_Project();
  // The graph model, and the legacy one optimistic and pessimistic.
  std::map<std::string, Bound> bound;
  // Four mains in three models make twelve runs, each in a process of its own. The key holds the
  // switches after a blank, and the checks below read them from it.
  for (const std::string& main : Mains) {
    bound[main] = Bind_Main(main);
    bound[main + " -H"] = Bind_Main(main, {"-H"});
    bound[main + " -H -p"] = Bind_Main(main, {"-H", "-p"});
  }
  // Read once, after the binds: the tables hold all units and serve each of the twelve orders.
  Read_Library_Files();
  for (const auto& [main, b] : bound) {
    SCOPED_TRACE(main);
    ASSERT_EQ(b.Status, 0) << b.Stderr;
    const bool pessimistic = main.find(" -p") != std::string::npos;
    EXPECT_EQ(b.Stderr, pessimistic ? "warning: use of -p switch questionable\n"
                                      "warning: since all units compiled with static "
                                      "elaboration model\n"
                                    : "");
    // The pessimistic model may put bodies that nothing waits for after the main, so the last
    // place is not checked there.
    if (!pessimistic) {
      // Cuts the switches off the key: "shelf_cli -H" gives "shelf_cli%b". A key without a blank
      // is taken whole, as find then gives npos.
      EXPECT_EQ(b.Order.back(), main.substr(0, main.find(' ')) + "%b");
    }
    Check_Order(b.Order);
  }
}

}  // namespace
