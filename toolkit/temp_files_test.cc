// Where temporary files are made (TMPDIR when it names a directory, links
// resolved, else the current directory), their names, and a taken name
// skipped.
#include "toolkit/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/core_units.h"
#include "core/namet.h"
#include "core/os_services.h"
#include "core/osint_files.h"
#include "core/types.h"
#include "source/source_units.h"
#include "tests/support/support.h"

namespace {

// Each test works inside a fresh directory of its own, which is also the current directory, so
// files made by default land there.
class Temp_Files_Test : public ::testing::Test {
 protected:
  // Temp_Files comes last and sets its counter to 0, so the first file made by the suite has the
  // number 000001.
  static void SetUpTestSuite() {
    Core_Units::Initialize();
    Source_Units::Initialize();
    Temp_Files::Initialize();
  }

  void SetUp() override {
    Dir = Here.Path();
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    Old_Dir = cwd;
    ASSERT_EQ(::chdir(Dir.c_str()), 0);
  }

  // Leaves the directory before Here is destroyed, which happens after TearDown.
  void TearDown() override { ASSERT_EQ(::chdir(Old_Dir.c_str()), 0); }

  Test_Support::Temp_Dir Here{"vorn-temp-files"};
  std::string Dir, Old_Dir;
};

TEST_F(Temp_Files_Test, TemporaryFileDirectories) {
  // Expected paths start from the normalised form, because the module normalises its paths and Dir
  // itself might lead through a link.
  const std::string real = OS_Services::Normalize_Pathname(Dir);
  ASSERT_EQ(::mkdir("tmp", 0755), 0);
  ASSERT_EQ(::symlink((real + "/tmp").c_str(), "link"), 0);
  FILE* plain = std::fopen("plain", "w");
  ASSERT_NE(plain, nullptr);
  std::fclose(plain);
  struct Case {
    std::string Tmpdir;
    std::string Directory;  // where the file is made
  };
  const Case cases[] = {
      {real + "/link", real + "/tmp"},  // links resolved
      {"tmp", real},                    // relative: the current directory
      {real + "/plain", real},          // not a directory
      {"", real},
  };
  const char* saved = std::getenv("TMPDIR");
  // The text is copied because setenv may invalidate what getenv returned; later the old pointer
  // is just compared with null.
  std::string saved_text = saved != nullptr ? saved : "";
  for (const Case& c : cases) {
    ::setenv("TMPDIR", c.Tmpdir.c_str(), 1);
    // TMPDIR is read in this call alone, so each change of the variable needs it.
    Temp_Files::Choose_Temp_Directory(true);
    int fd = -1;
    Types::Name_Id name = Types::No_Name;
    Temp_Files::Make_Temp_File(fd, name);
    ASSERT_GE(fd, 0) << c.Tmpdir;
    ::close(fd);
    std::string path = Namet::Name_Text(name);
    // The directory part keeps its final separator.
    EXPECT_EQ(Osint::Directory_Of_Text(path), c.Directory + "/") << c.Tmpdir;
    std::string simple(Osint::Without_Directory_Text(path));
    EXPECT_EQ(simple.substr(0, 10), "VORN-TEMP-") << path;
    EXPECT_EQ(simple.substr(simple.size() - 4), ".TMP") << path;
  }
  // An existing file of the next name is skipped, never reused.
  ::setenv("TMPDIR", (real + "/tmp").c_str(), 1);
  Temp_Files::Choose_Temp_Directory(true);
  int fd = -1;
  Types::Name_Id first = Types::No_Name, second = Types::No_Name;
  Temp_Files::Make_Temp_File(fd, first);
  ::close(fd);
  std::string next = Namet::Name_Text(first);
  // The last ten characters are six digits and ".TMP". The four cases above used up numbers 1 to
  // 4, so this file is 000005, the name taken by hand is 000006, and the next call must arrive at
  // 000007.
  int number = std::atoi(next.substr(next.size() - 10, 6).c_str()) + 1;
  char name[32];
  std::snprintf(name, sizeof name, "/VORN-TEMP-%06d.TMP", number);
  FILE* taken = std::fopen((real + "/tmp" + name).c_str(), "w");
  ASSERT_NE(taken, nullptr);
  std::fclose(taken);
  Temp_Files::Make_Temp_File(fd, second);
  ::close(fd);
  std::snprintf(name, sizeof name, "/VORN-TEMP-%06d.TMP", number + 1);
  EXPECT_EQ(Namet::Name_Text(second), real + "/tmp" + name);
  if (saved != nullptr)
    ::setenv("TMPDIR", saved_text.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  // Forgets the chosen directory, so that none from this test remains in use.
  Temp_Files::Choose_Temp_Directory(false);
}

}  // namespace
