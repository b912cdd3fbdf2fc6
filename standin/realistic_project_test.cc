// The realistic fixture project (tests/e2e/projects/realistic): every
// source that a build compiles is compiled on its own by the staged
// stand-in in empty-object mode, every library file is read back by the
// tools' reader in strict mode, and following the W lines from the four
// mains, as the build tool does, reaches every unit that a build compiles.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/osint_search.h"
#include "core/output.h"
#include "libinfo/ali.h"
#include "libinfo/ali_writer.h"
#include "libinfo/checksum_scanner.h"
#include "standin/ada_subset.h"
#include "standin/host.h"
#include "tests/e2e/harness.h"

namespace {

// Gives each test its own copy of the project, works out which files are compiled by themselves,
// and runs the staged compiler on them as a child process. SetUp fills Dir_Of first and Compiled
// from it. Both tests then run Compile over all of Compiled before they open a library file under
// obj/. The first test reads those files through the ALI reader and then walks their W lines as
// plain text, while the second looks at plain lines only. The reader's hooks and Reader_Messages
// are global, so the first test resets the hooks once it has read everything.
const std::vector<std::string> Source_Dirs = {"common", "engine", "apps"};
const std::vector<std::string> Mains = {"shelf_cli.adb", "shelf_import.adb", "shelf_summary.adb",
                                        "shelf_check.adb"};

std::string Zql() { return E2e::Stage_Program("mipsel-linux-qob-zql-14"); }
// Ends in "/" because Path_Of_Source appends the file name directly.
std::string Adainclude() { return E2e::Stage_Dir() + "/lib/zql/mipsel-linux-qob/14/adainclude/"; }

std::vector<std::string> Files_In(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    ::closedir(d);
  }
  // readdir promises no order; sorting keeps runs alike. A directory that cannot be opened gives
  // an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Lines_Of(const std::string& text, char key) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == key) out.push_back(line);
  return out;
}

// Splits at white space, so a run of blanks counts as one separator. For "W shelf.store%s
// shelf-store.adb shelf-store.ali EA", field 1 is the unit, 2 the source and 3 the library file.
std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// Carries a fatal format error out of Scan_ALI, so that EXPECT_NO_THROW reports it against the
// file being read.
struct Strict_Format_Error {};
[[noreturn]] void Throw_Format_Error() { throw Strict_Format_Error{}; }
// Global because the output hook is a plain function and can capture nothing.
std::string Reader_Messages;
void Capture_Reader_Message(std::string_view text) { Reader_Messages += text; }

class Realistic_Project : public ::testing::Test {
 protected:
  E2e::Temp_Dir Work;
  // Keyed by simple name, so names must differ across the three directories: a repeated one would
  // keep only the last directory.
  std::map<std::string, std::string> Dir_Of;  // source file -> its directory
  std::vector<std::string> Compiled;          // the sources a build compiles

  void SetUp() override {
    Standin_Host::Initialize();
    // The "/." makes cp copy the project's contents, so that common, engine and apps lie directly
    // under Work.
    E2e::Run_Result copy =
        E2e::Run("/bin/cp", {.Args = {"-R", VORN_REALISTIC_PROJECT "/.", Work.Path()}});
    ASSERT_EQ(copy.Status, 0) << copy.Stderr;
    ::mkdir((Work / "obj").c_str(), 0755);
    for (const std::string& dir : Source_Dirs)
      for (const std::string& file : Files_In(Work / dir)) {
        if (file.size() < 5 ||
            (file.substr(file.size() - 4) != ".ads" && file.substr(file.size() - 4) != ".adb"))
          continue;
        Dir_Of[file] = dir;
      }
    // Needs Dir_Of complete, since the test for a matching body looks up a name that may come from
    // any of the directories.
    for (const auto& [file, dir] : Dir_Of) {
      std::string stem = file.substr(0, file.size() - 4);
      bool is_spec = file.substr(file.size() - 4) == ".ads";
      if (is_spec && Dir_Of.count(stem + ".adb")) continue;  // compiled with its body
      std::vector<Ada_Subset::Unit> units;
      Ada_Subset::Error err;
      ASSERT_TRUE(Ada_Subset::Recognise_Source(E2e::Read_File(Work / (dir + "/" + file)), false,
                                               units, err))
          << file << ":" << err.Line << ": " << err.Text;
      ASSERT_EQ(units.size(), 1u) << file;
      // Only parsing shows that a file is a subunit; its name looks like that of any other body.
      if (!units[0].Separate_Parent.empty()) continue;  // compiled with its parent
      Compiled.push_back(file);
    }
  }

  // Must agree with the -o name in Compile: "shelf-store.adb" goes with obj/shelf-store.o and
  // obj/shelf-store.ali.
  std::string Library_File(const std::string& source) {
    return Work / ("obj/" + source.substr(0, source.rfind('.')) + ".ali");
  }

  // The -I, -o and source paths are relative, so the child has to run in Work. File must be a key
  // of Dir_Of.
  E2e::Run_Result Compile(const std::string& file) {
    std::vector<std::string> args = {"-vornea", "-c"};
    for (const std::string& dir : Source_Dirs) args.push_back("-I" + dir);
    std::string stem = file.substr(0, file.rfind('.'));
    args.insert(args.end(), {"-o", "obj/" + stem + ".o", Dir_Of[file] + "/" + file, "-vornez"});
    return E2e::Run(Zql(),
                    {.Args = args, .Env = {"ZQL_STANDIN_OBJECTS=empty"}, .Work_Dir = Work.Path()});
  }

  // A name that is not the project's is taken to be a run-time source of the stage.
  std::string Path_Of_Source(const std::string& file) {
    auto it = Dir_Of.find(file);
    return it != Dir_Of.end() ? Work / (it->second + "/" + file) : Adainclude() + file;
  }
};

TEST_F(Realistic_Project, CompilesFileByFileAndFollowsToEveryUnit) {
  // Its shape: three source directories, four mains, some sixty units.
  EXPECT_EQ(Dir_Of.size(), 101u);
  EXPECT_EQ(Compiled.size(), 56u);
  // Indexing adds an entry for an unknown name, so the size of Dir_Of is checked before this.
  for (const std::string& main : Mains) EXPECT_EQ(Dir_Of[main], "apps") << main;

  for (const std::string& file : Compiled) {
    E2e::Run_Result r = Compile(file);
    EXPECT_EQ(r.Status, 0) << file << ": " << r.Stderr;
    EXPECT_EQ(r.Stdout + r.Stderr, "") << file;
  }

  // Every library file, read strictly; its D lines carry the stamps and
  // checksums of the sources as the tools compute them.
  ALI::Initialize();
  ALI::Fatal_Exit = Throw_Format_Error;
  Reader_Messages.clear();
  Output::Set_Output_Hook(Capture_Reader_Message);
  std::set<std::string> generic_sources;
  for (const std::string& file : Compiled) {
    SCOPED_TRACE(file);
    std::string lib = Library_File(file);
    std::string text = E2e::Read_File(lib);
    // Stays 0 when Scan_ALI throws, and the ASSERT_NE below then ends the test before ALIs is
    // indexed.
    ALI::ALI_Index id = 0;
    EXPECT_NO_THROW(id = ALI::Scan_ALI(Namet::Find_Name_For_Text(lib), text + '\x1A',
                                       {.Directly_Named = true}));
    ASSERT_NE(id, 0);
    const ALI::ALI_Entry& entry = ALI::ALIs[id];
    // Both index ranges include their last element. One generic unit is enough to put the whole
    // file into generic_sources.
    for (ALI::U_Id u = entry.First_Unit_Index; u <= entry.Last_Unit_Index; ++u)
      if (ALI::Unit[u].Is_Generic) generic_sources.insert(file);
    for (ALI::Sdep_Index d = entry.First_Sdep_Index; d <= entry.Last_Sdep_Index; ++d) {
      std::string source = Namet::Name_Text(ALI::Sdep[d].Sfile);
      std::string path = Path_Of_Source(source);
      EXPECT_EQ(ALI::Sdep[d].Source_Checksum, ALI::Util::Compute_Source_Checksum(path)) << source;
      // cp -R without -p gives the copies new modification times, so the stamp is compared with
      // the copy in Work, not with the original fixture.
      EXPECT_EQ(ALI::Sdep[d].Time_Stamp.View(), Osint::File_Stamp_Of_Path(path).View()) << source;
    }
    bool is_main = std::find(Mains.begin(), Mains.end(), file) != Mains.end();
    EXPECT_EQ(entry.Main_Kind, is_main ? ALI::Proc : ALI::None);
  }
  Output::Clear_Output_Hook();
  ALI::Fatal_Exit = nullptr;
  EXPECT_EQ(Reader_Messages, "");
  EXPECT_EQ(generic_sources,
            (std::set<std::string>{"shelf-containers-iteration.adb", "shelf-containers-sorting.adb",
                                   "shelf-containers.adb", "shelf-ids.adb"}));

  // Following the W lines from the mains, as a build does (generic units
  // have no files and lead on through what they record), reaches every
  // source a build compiles but the generic units', and every file named
  // is there.
  std::set<std::string> reached;
  std::vector<std::string> queue(Mains.begin(), Mains.end());
  while (!queue.empty()) {
    std::string file = queue.back();
    queue.pop_back();
    // Units may name each other in a circle; skipping a file already reached ends the walk.
    if (!reached.insert(file).second) continue;
    for (const std::string& w : Lines_Of(E2e::Read_File(Library_File(file)), 'W')) {
      std::vector<std::string> f = Fields(w);
      // "W shelf.ids%s" has two fields and names no file to check or follow.
      if (f.size() < 4) continue;  // a generic unit
      EXPECT_TRUE(E2e::File_Exists(Path_Of_Source(f[2]))) << file << ": " << w;
      // Run-time sources must exist but are not followed, as this test compiles no library file
      // for them.
      if (Dir_Of.count(f[2])) queue.push_back(f[2]);
    }
  }
  std::set<std::string> expected(Compiled.begin(), Compiled.end());
  // With 56 compiled files and 4 generic ones, 52 must be reached, the mains included.
  for (const std::string& g : generic_sources) expected.erase(g);
  EXPECT_EQ(reached, expected);
}

// A few facts of the shape that the build tool's, binder's and browser's
// tests rely on.
TEST_F(Realistic_Project, RecordsElaborationPragmasSubunitsAndGenericNeeds) {
  // The fixture is built anew for each test, so obj/ starts without the first test's library
  // files.
  for (const std::string& file : Compiled) ASSERT_EQ(Compile(file).Status, 0) << file;
  struct Case {
    std::string source;
    char key;
    std::string line;
  } cases[] = {
      {"shelf-query.adb", 'W', "W shelf.store%s shelf-store.adb shelf-store.ali EA"},
      {"shelf-clock.adb", 'U', "U shelf.clock%s shelf-clock.ads"},  // prefix; EB checked below
      {"shelf-report-totals.adb", 'D', "shelf.report.totals.sum"},
      {"shelf-report-totals.adb", 'D', "shelf.report.totals.average"},
      {"shelf-store-cache.adb", 'D', "shelf.store.cache.evict"},
      {"shelf-config.adb", 'D', "shelf.config.load"},
      {"shelf_check.adb", 'D', "shelf_check.verify"},
      {"shelf_check.adb", 'W', "W shelf.containers.iteration%s"},
      {"shelf-sorted_names.ads", 'W', "W shelf.containers.sorting%s"},
      {"shelf-sorted_names.ads", 'W', "W shelf.log%s shelf-log.adb shelf-log.ali"},
      {"shelf-store.adb", 'W', "W ada.containers.vectors%s"},
      {"shelf-store.adb", 'D', "shelf-containers.adb"},
      {"import_support.adb", 'W', "W shelf.ids%s"},
      {"cli-usage.adb", 'U', "U cli.usage%b cli-usage.adb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + ": " + c.line);
    std::vector<std::string> lines = Lines_Of(E2e::Read_File(Library_File(c.source)), c.key);
    // A line matches when it equals the text or continues it after a blank, so a longer file name
    // does not pass for a shorter one. On D lines the text may also follow any blank, which finds
    // subunit names further along.
    bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l == c.line || l.rfind(c.line + " ", 0) == 0 ||
             (c.key == 'D' && l.find(" " + c.line) != std::string::npos);
    });
    EXPECT_TRUE(found);
  }
  std::vector<std::string> clock_units =
      Lines_Of(E2e::Read_File(Library_File("shelf-clock.adb")), 'U');
  ASSERT_EQ(clock_units.size(), 2u);
  // The size check above guards the index. The blanks around EB make it a field of its own with
  // more after it.
  EXPECT_NE(clock_units[1].find(" EB "), std::string::npos) << clock_units[1];
  std::vector<std::string> sinks =
      Lines_Of(E2e::Read_File(Library_File("shelf-log-sinks.adb")), 'U');
  ASSERT_EQ(sinks.size(), 2u);
}

}  // namespace
