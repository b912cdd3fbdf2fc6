// `cmake --install` gives the staged tree under any prefix, and the installed
// tree still works after it has been moved.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/e2e/harness.h"

namespace {

struct Entry {
  bool Directory = false;
  bool Executable = false;
  bool Writable = false;
  std::string Contents;
  bool operator==(const Entry&) const = default;
};

void Walk(const std::string& root, const std::string& rel, std::map<std::string, Entry>& out) {
  DIR* d = ::opendir((root + rel).c_str());
  if (d == nullptr) return;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = rel + "/" + name;
    struct stat st;
    ASSERT_EQ(::lstat((root + path).c_str(), &st), 0) << path;
    EXPECT_FALSE(S_ISLNK(st.st_mode)) << "symbolic link in the tree: " << path;
    Entry entry;
    entry.Directory = S_ISDIR(st.st_mode);
    entry.Executable = !entry.Directory && (st.st_mode & S_IXUSR) != 0;
    entry.Writable = !entry.Directory && (st.st_mode & S_IWUSR) != 0;
    if (!entry.Directory) entry.Contents = E2e::Read_File(root + path);
    bool directory = entry.Directory;
    out[path] = std::move(entry);
    if (directory) Walk(root, path, out);
  }
  ::closedir(d);
}

std::map<std::string, Entry> Tree(const std::string& root) {
  std::map<std::string, Entry> tree;
  Walk(root, "", tree);
  return tree;
}

TEST(InstallTreeTest, InstallGivesTheStagedTreeAndMoves) {
  E2e::Temp_Dir dir;
  const std::string prefix = dir / "first";
  E2e::Run_Options install;
  install.Args = {"--install", VORN_BINARY_DIR, "--prefix", prefix};
  E2e::Run_Result r = E2e::Run(VORN_CMAKE_COMMAND, install);
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;

  auto staged = Tree(E2e::Stage_Dir());
  auto installed = Tree(prefix);
  ASSERT_TRUE(staged.count("/bin/vornkr"));
  EXPECT_TRUE(staged.count("/bin/mipsel-linux-qob-vornkr-14"));
  for (const auto& [path, entry] : staged) {
    // The test clients are staged beside the programs for the tests only.
    if (path == "/bin/trace_probe" || path == "/bin/pp_probe" || path == "/bin/diag_probe")
      continue;
    auto it = installed.find(path);
    if (it == installed.end()) {
      ADD_FAILURE() << "not installed: " << path;
    } else {
      EXPECT_TRUE(it->second == entry) << "installed differently: " << path;
    }
  }
  for (const auto& [path, entry] : installed) {
    EXPECT_TRUE(staged.count(path)) << "installed but not staged: " << path;
  }

  // Moved elsewhere, the tree still works, with no trace of the stage on PATH.
  const std::string moved = dir / "moved";
  ASSERT_EQ(std::rename(prefix.c_str(), moved.c_str()), 0);
  E2e::Run_Options run;
  run.Args = {"--version"};
  run.Env = {"PATH=" + moved + "/bin:/usr/bin:/bin"};
  for (const char* tool : {"vornkr", "mipsel-linux-qob-vornkr-14"}) {
    r = E2e::Run(moved + "/bin/" + tool, run);
    EXPECT_EQ(r.Status, 0) << tool;
    EXPECT_EQ(r.Stdout.substr(0, 14), "VORNKR 14.2.0\n") << tool;
  }
}

}  // namespace
