// `cmake --install` gives the staged tree under any prefix: the same files,
// the second names of a program as hard links to it, as in the stage, and
// the programs without their debugging information (unless the build keeps
// it); the installed tree is small and still works after it has been moved.
#include <dirent.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

struct Entry {
  bool Directory = false;
  bool Executable = false;
  bool Writable = false;
  std::pair<dev_t, ino_t> Inode;
  off_t Bytes = 0;  // on disk
  std::string Contents;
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
    entry.Inode = {st.st_dev, st.st_ino};
    entry.Bytes = st.st_blocks * 512;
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

// The section names of a 64-bit ELF file; none for any other file.
std::vector<std::string> Section_Names(const std::string& file) {
  Elf64_Ehdr h;
  if (file.size() < sizeof h || file.compare(0, SELFMAG, ELFMAG) != 0 ||
      file[EI_CLASS] != ELFCLASS64)
    return {};
  std::memcpy(&h, file.data(), sizeof h);
  auto header = [&](size_t i, Elf64_Shdr& s) {
    size_t at = h.e_shoff + i * sizeof s;
    if (h.e_shentsize != sizeof s || at > file.size() || file.size() - at < sizeof s) return false;
    std::memcpy(&s, file.data() + at, sizeof s);
    return true;
  };
  Elf64_Shdr strings;
  if (!header(h.e_shstrndx, strings) || strings.sh_offset > file.size()) return {};
  std::vector<std::string> names;
  for (size_t i = 0; i < h.e_shnum; ++i) {
    Elf64_Shdr s;
    if (!header(i, s) || s.sh_name >= strings.sh_size ||
        strings.sh_offset + s.sh_name >= file.size())
      return {};
    names.emplace_back(file.c_str() + strings.sh_offset + s.sh_name);
  }
  return names;
}

bool Has_Debug_Info(const std::string& file) {
  for (const std::string& name : Section_Names(file))
    if (name.rfind(".debug_", 0) == 0) return true;
  return false;
}

// The paths that share their file with another path, each with the first
// of them in path order.
std::map<std::string, std::string> Links(const std::map<std::string, Entry>& tree) {
  std::map<std::pair<dev_t, ino_t>, std::string> first;
  std::map<std::string, std::string> links;
  for (const auto& [path, entry] : tree) {
    if (entry.Directory) continue;
    auto [it, fresh] = first.emplace(entry.Inode, path);
    if (!fresh) links[path] = it->second;
  }
  return links;
}

off_t Size_On_Disk(const std::map<std::string, Entry>& tree) {
  std::set<std::pair<dev_t, ino_t>> seen;
  off_t total = 0;
  for (const auto& [path, entry] : tree)
    if (seen.insert(entry.Inode).second) total += entry.Bytes;
  return total;
}

TEST(InstallTreeTest, InstallGivesTheStagedTreeAndMoves) {
  E2e::Temp_Dir dir;
  const std::string prefix = dir / "first";
  E2e::Run_Options install;
  install.Args = {"--install", VORN_BINARY_DIR, "--prefix", prefix};
  install.Timeout_Seconds = 300;
  E2e::Run_Result r = E2e::Run(VORN_CMAKE_COMMAND, install);
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;

  auto staged = Tree(E2e::Stage_Dir());
  // The test clients are staged beside the programs for the tests only.
  for (const char* probe : {"/bin/trace_probe", "/bin/pp_probe", "/bin/diag_probe"})
    staged.erase(probe);
  auto installed = Tree(prefix);
  ASSERT_TRUE(staged.count("/bin/vornkr"));
  EXPECT_TRUE(staged.count("/bin/mipsel-linux-qob-vornkr-14"));
  ASSERT_FALSE(Section_Names(staged["/bin/vornkr"].Contents).empty());
  for (const auto& [path, entry] : staged) {
    auto it = installed.find(path);
    if (it == installed.end()) {
      ADD_FAILURE() << "not installed: " << path;
      continue;
    }
    const Entry& copy = it->second;
    EXPECT_EQ(copy.Directory, entry.Directory) << path;
    EXPECT_EQ(copy.Executable, entry.Executable) << path;
    EXPECT_EQ(copy.Writable, entry.Writable) << path;
    if (path.rfind("/bin/", 0) == 0 && !Section_Names(entry.Contents).empty()) {
      EXPECT_EQ(Has_Debug_Info(copy.Contents),
                VORN_INSTALL_DEBUG_INFO != 0 && Has_Debug_Info(entry.Contents))
          << path;
      EXPECT_LE(copy.Contents.size(), entry.Contents.size()) << path;
    } else {
      EXPECT_TRUE(copy.Contents == entry.Contents) << "installed differently: " << path;
    }
  }
  for (const auto& [path, entry] : installed) {
    EXPECT_TRUE(staged.count(path)) << "installed but not staged: " << path;
  }
  // A program's second names are links to it, in the stage and installed.
  EXPECT_EQ(Links(installed), Links(staged));
  for (const char* alias :
       {"/bin/vornkr", "/bin/mipsel-linux-qob-vornkr-14", "/bin/wuxbuild", "/bin/wuxclean"}) {
    ASSERT_TRUE(installed.count(alias)) << alias;
  }
  EXPECT_EQ(installed["/bin/mipsel-linux-qob-vornkr-14"].Inode, installed["/bin/vornkr"].Inode);
  EXPECT_EQ(installed["/bin/wuxclean"].Inode, installed["/bin/wuxbuild"].Inode);
  if (VORN_INSTALL_SIZE_LIMIT_MB > 0) {
    EXPECT_LE(Size_On_Disk(installed), off_t{VORN_INSTALL_SIZE_LIMIT_MB} << 20);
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
