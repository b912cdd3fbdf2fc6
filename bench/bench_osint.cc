// File lookup along the source search path: 10,000 names over 20
// directories, found (first lookup and cached) and missing, beside the cost
// of one stat() measured in the same run.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/core_units.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/osint.h"

namespace {

constexpr int Names = 10'000;
constexpr int Dirs = 20;

// The value counts from the clock's own epoch, so it has meaning only as the difference of two
// calls.
double Now_Ns() {
  return std::chrono::duration<double, std::nano>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main() {
  Core_Units::Initialize();

  std::string root = Bench_Support::Make_Dir("bench-osint");
  for (int d = 0; d < Dirs; ++d) {
    std::string dir = root + "/d" + std::to_string(d);
    ::mkdir(dir.c_str(), 0777);
    // Directories join the path in the order d0 to d19, so a file in a later one takes a longer
    // search to find.
    Osint::Add_To_Source_Path(dir);
  }
  std::vector<Types::Name_Id> hits, misses;
  for (int i = 0; i < Names; ++i) {
    std::string name = "unit_" + std::to_string(i) + ".adb";
    // File i goes into directory i % 20, so unit_47.adb lands in d7. This spreads the hits evenly
    // over the path, which the mean depth printed below relies on.
    std::string path = root + "/d" + std::to_string(i % Dirs) + "/" + name;
    ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0666));
    // Both sets of names are entered here, outside the timed loops, which then work on ready Ids.
    hits.push_back(Namet::Find_Name_For_Text(name));
    misses.push_back(Namet::Find_Name_For_Text("missing_" + std::to_string(i) + ".adb"));
  }
  // The cache is switched on before the first timed round, so that round can fill it and the
  // second round of hits can use it.
  Osint::Enable_Lookup_Cache(true);

  // One stat() of an existing file.
  std::string probe = root + "/d7/unit_7.adb";
  // The probe exists because 7 % 20 is 7, which puts unit_7.adb in d7. The contents of st are not
  // looked at; the calls need a place to write.
  struct stat st;
  double t0 = Now_Ns();
  for (int i = 0; i < Names; ++i) ::stat(probe.c_str(), &st);
  double stat_ns = (Now_Ns() - t0) / Names;
  // Its directory exists and only the last component is missing, so this times a stat that fails
  // at the file name itself.
  std::string absent = root + "/d7/absent.adb";
  t0 = Now_Ns();
  for (int i = 0; i < Names; ++i) ::stat(absent.c_str(), &st);
  double absent_ns = (Now_Ns() - t0) / Names;

  // The count runs on through both rounds of hits, so a full success is 2 * 10'000 = 20'000;
  // missing is kept the same way for the misses.
  int found = 0;
  t0 = Now_Ns();
  for (Types::Name_Id n : hits) found += Osint::Source_Path_Of(n) != Types::No_Name;
  double first_ns = (Now_Ns() - t0) / Names;

  t0 = Now_Ns();
  for (Types::Name_Id n : hits) found += Osint::Source_Path_Of(n) != Types::No_Name;
  double cached_ns = (Now_Ns() - t0) / Names;

  int missing = 0;
  t0 = Now_Ns();
  for (Types::Name_Id n : misses) missing += Osint::Source_Path_Of(n) == Types::No_Name;
  double miss_ns = (Now_Ns() - t0) / Names;
  // Again, now that the kernel knows these names are absent.
  t0 = Now_Ns();
  for (Types::Name_Id n : misses) missing += Osint::Source_Path_Of(n) == Types::No_Name;
  double miss_again_ns = (Now_Ns() - t0) / Names;
  // The same stats made directly, for comparison.
  std::vector<std::string> dirs;
  // The prefixes are built with their slash before timing, which leaves one concatenation per stat
  // in the loop below.
  for (int d = 0; d < Dirs; ++d) dirs.push_back(root + "/d" + std::to_string(d) + "/");
  t0 = Now_Ns();
  for (Types::Name_Id n : misses) {
    ::stat(Namet::Name_Text(n).c_str(), &st);
    // With the stat of the bare name above, each missing name costs 1 + 20 = 21 stats, the Dirs +
    // 1 printed later. The time also includes building the path strings.
    for (const std::string& d : dirs) ::stat((d + Namet::Name_Text(n)).c_str(), &st);
  }
  double raw_miss_ns = (Now_Ns() - t0) / Names;

  std::printf("one stat():                  %8.1f ns (of a missing file: %.1f ns)\n", stat_ns,
              absent_ns);
  std::printf("hit, first lookup:           %8.1f ns (%.1f stats; mean depth %d dirs)\n", first_ns,
              first_ns / stat_ns, Dirs / 2);
  std::printf("hit, cached:                 %8.1f ns (%.2f stats)\n", cached_ns,
              cached_ns / stat_ns);
  std::printf("miss (searched every time):  %8.1f ns (%.1f stats over %d dirs + primary)\n",
              miss_ns, miss_ns / stat_ns, Dirs);
  std::printf("miss, second round:          %8.1f ns (the same %d stats made directly: %.1f ns)\n",
              miss_again_ns, Dirs + 1, raw_miss_ns);
  std::printf("found %d of %d, missing %d of %d\n", found, 2 * Names, missing, 2 * Names);

  // Library directories are checked against every one already present.
  constexpr int Library_Dirs = 500;
  // The directories are made in a loop of their own so that mkdir stays out of the time per added
  // directory.
  for (int d = 0; d < Library_Dirs; ++d) ::mkdir((root + "/l" + std::to_string(d)).c_str(), 0777);
  t0 = Now_Ns();
  for (int d = 0; d < Library_Dirs; ++d) Osint::Add_Library_Dir(root + "/l" + std::to_string(d));
  double add_ns = (Now_Ns() - t0) / Library_Dirs;
  std::printf("library directory added:     %8.1f ns each (%d directories, %d kept)\n", add_ns,
              Library_Dirs, Osint::Library_Dir_Count() - 1);

  Bench_Support::Remove_Tree(root);
  // Removal comes first so the tree goes away whatever the result. Success needs 20'000 hits and
  // 20'000 misses; one wrong answer in any round gives status 1.
  return found == 2 * Names && missing == 2 * Names ? 0 : 1;
}
