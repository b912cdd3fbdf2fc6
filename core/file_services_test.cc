// File services: whole reads and writes, the creation mask, and the staged
// failures of the test file system.
#include "core/file_services.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/fake_file_system.h"
#include "core/os_services.h"
#include "core/osint_test_support.h"

using namespace Osint_Test;

namespace {

class FileServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp.emplace("osint-test");
    dir = temp->Path();
    OS_Services::Initialize();
  }
  void TearDown() override {
    File_Services::Set_File_System(nullptr);
    temp.reset();
  }
  // The names in the directory (the temporary files left behind, if any).
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::optional<Test_Support::Temp_Dir> temp;
  std::string dir;
  File_Services::Fake_File_System fake;
};

TEST_F(FileServicesTest, WholeFileReadAndReplaced) {
  std::string path = dir + "/f";
  std::string text;
  EXPECT_FALSE(File_Services::Read_Whole_File(path, text));
  EXPECT_TRUE(File_Services::Write_Whole_File(path, "first\n").Ok());
  EXPECT_TRUE(File_Services::Write_Whole_File(path, std::string(100'000, 'x')).Ok());
  ASSERT_TRUE(File_Services::Read_Whole_File(path, text));
  EXPECT_EQ(text, std::string(100'000, 'x'));
  EXPECT_EQ(Names(), std::vector<std::string>{"f"});
  EXPECT_FALSE(File_Services::Read_Whole_File(dir, text)) << "a directory holds no text";
  EXPECT_FALSE(File_Services::Read_Whole_File(path + std::string(1, '\0') + "x", text));
}

TEST_F(FileServicesTest, StagedFailures) {
  std::string path = dir + "/kept";
  Write_File(path, "old text\n");
  File_Services::Set_File_System(&fake);
  std::string text;

  fake.Unreadable.insert(path);
  EXPECT_FALSE(File_Services::Read_Whole_File(path, text));
  EXPECT_FALSE(File_Services::Accessible(path, R_OK));
  EXPECT_TRUE(File_Services::Accessible(path, W_OK));
  fake.Unreadable.clear();

  fake.Unwritable.insert(path);
  EXPECT_FALSE(File_Services::Accessible(path, W_OK));
  EXPECT_TRUE(File_Services::Accessible(path, R_OK));
  fake.Unwritable.clear();

  fake.Shorter_At_Read[path] = 3;
  EXPECT_FALSE(File_Services::Read_Whole_File(path, text));
  EXPECT_EQ(text, "");
  fake.Shorter_At_Read.clear();

  fake.Disk_Full.insert(path);
  File_Services::Write_Outcome w = File_Services::Write_Whole_File(path, "new text\n");
  EXPECT_EQ(w.Stage, File_Services::Write_Outcome::Write_Failed);
  EXPECT_EQ(w.Error, ENOSPC);
  fake.Disk_Full.clear();

  fake.Rename_Fails.insert(path);
  w = File_Services::Write_Whole_File(path, "new text\n");
  EXPECT_EQ(w.Stage, File_Services::Write_Outcome::Rename_Failed);
  EXPECT_EQ(w.Error, EXDEV);
  fake.Rename_Fails.clear();

  w = File_Services::Write_Whole_File(dir + "/no/such/dir/f", "x");
  EXPECT_EQ(w.Stage, File_Services::Write_Outcome::Create_Failed);
  EXPECT_EQ(w.Error, ENOENT);

  // Each failure left the old file as it was and no new file behind.
  EXPECT_EQ(Read_File(path), "old text\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
  ASSERT_TRUE(File_Services::Read_Whole_File(path, text));
  EXPECT_EQ(text, "old text\n");
}

TEST_F(FileServicesTest, CreationMaskIsReadOnceAtStartUp) {
  mode_t saved = ::umask(027);
  OS_Services::Initialize();
  ::umask(077);  // a later change of the mask is not seen
  std::string path = dir + "/m";
  bool written = File_Services::Write_Whole_File(path, "x", 0666).Ok();
  ::umask(saved);
  OS_Services::Initialize();
  ASSERT_TRUE(written);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
