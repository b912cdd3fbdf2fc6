// File services: whole reads and writes, the creation mask, and the staged
// failures of the test file system.
#include "core/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "core/atomic_file.h"
#include "core/fake_file_system.h"
#include "core/os_services.h"
#include "tests/support/osint_fixture.h"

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
  EXPECT_TRUE(Atomic_File::Write_Whole_File(path, "first\n").Ok());
  EXPECT_TRUE(Atomic_File::Write_Whole_File(path, std::string(100'000, 'x')).Ok());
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
  Atomic_File::Write_Outcome w = Atomic_File::Write_Whole_File(path, "new text\n");
  EXPECT_EQ(w.Stage, Atomic_File::Write_Outcome::Write_Failed);
  EXPECT_EQ(w.Error, ENOSPC);
  fake.Disk_Full.clear();

  fake.Rename_Fails.insert(path);
  w = Atomic_File::Write_Whole_File(path, "new text\n");
  EXPECT_EQ(w.Stage, Atomic_File::Write_Outcome::Rename_Failed);
  EXPECT_EQ(w.Error, EXDEV);
  fake.Rename_Fails.clear();

  w = Atomic_File::Write_Whole_File(dir + "/no/such/dir/f", "x");
  EXPECT_EQ(w.Stage, Atomic_File::Write_Outcome::Create_Failed);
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
  bool written = Atomic_File::Write_Whole_File(path, "x", 0666).Ok();
  ::umask(saved);
  OS_Services::Initialize();
  ASSERT_TRUE(written);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace

namespace {

bool Is_Open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Descriptors released after reading may stay open for a while, but never
// past Close_Waiting_Descriptors, never so many that opens would fail, and
// not at all under a test's file system; runs of neighbouring numbers and
// lone ones are closed alike.
TEST_F(FileServicesTest, DescriptorsReleasedAfterReadingAreAllClosed) {
  std::string path = dir + "/f";
  ASSERT_TRUE(Atomic_File::Write_Whole_File(path, "text\n").Ok());
  std::vector<int> fds, kept;
  for (int i = 0; i < 300; ++i) {
    fds.push_back(File_Services::Open_For_Reading(path));
    ASSERT_GE(fds.back(), 0);
    // Every seventh one stays open a while, so that the released ones do
    // not all neighbour each other.
    if (i % 7 == 0) {
      kept.push_back(File_Services::Open_For_Reading(path));
      ASSERT_GE(kept.back(), 0);
    }
    File_Services::Close_After_Reading(fds.back());
  }
  // (A number released and closed early may have been taken again by one
  // of those kept, or by a later one.)
  auto released = [&](int fd) { return std::find(kept.begin(), kept.end(), fd) == kept.end(); };
  // At most 64 wait at any time.
  std::set<int> waiting;
  for (int fd : fds)
    if (released(fd) && Is_Open(fd)) waiting.insert(fd);
  EXPECT_LE(waiting.size(), 64u);
  File_Services::Close_Waiting_Descriptors();
  for (int fd : fds) {
    if (!released(fd)) continue;
    EXPECT_FALSE(Is_Open(fd)) << fd;
  }
  for (int fd : kept) {
    EXPECT_TRUE(Is_Open(fd)) << fd;
    File_Services::Close(fd);
  }

  File_Services::Set_File_System(&fake);
  int fd = File_Services::Open_For_Reading(path);
  ASSERT_GE(fd, 0);
  File_Services::Close_After_Reading(fd);
  EXPECT_FALSE(Is_Open(fd));
}

}  // namespace

namespace {

// A status shows a file writable only where access () says so: a file of the
// process's own user with the owner's write bit (the answer the status
// gives, on the file systems the status trusts), one without that bit
// (which root may still write: only access () can tell), one of another
// user, a directory, a file of the process file system, and one that the
// test's file system makes unwritable.
TEST_F(FileServicesTest, StatusShowsAFileWritableOnlyWhereAccessAgrees) {
  struct Case {
    const char* name;
    int mode;
    bool other_user;
  } cases[] = {{"own", 0644, false}, {"no-write-bit", 0444, false}, {"other", 0666, true}};
  for (const Case& c : cases) {
    std::string path = dir + "/" + c.name;
    ASSERT_TRUE(Atomic_File::Write_Whole_File(path, "x").Ok());
    ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.mode)), 0);
    if (c.other_user && ::chown(path.c_str(), ::getuid() + 4242, ::getgid()) != 0) continue;
    File_Services::File_Status status;
    ASSERT_TRUE(File_Services::Status_Of(path, status));
    EXPECT_TRUE(std::string(c.name) == "own" || !status.Surely_Writable) << c.name;
    EXPECT_TRUE(!status.Surely_Writable || File_Services::Accessible(path, W_OK)) << c.name;
  }
  for (const std::string& path : {dir, std::string("/proc/self/status")}) {
    File_Services::File_Status status;
    ASSERT_TRUE(File_Services::Status_Of(path, status));
    EXPECT_FALSE(status.Surely_Writable) << path;
  }
  fake.Unwritable.insert(dir + "/own");
  File_Services::Set_File_System(&fake);
  File_Services::File_Status status;
  ASSERT_TRUE(File_Services::Status_Of(dir + "/own", status));
  EXPECT_FALSE(status.Surely_Writable);
  EXPECT_FALSE(File_Services::Accessible(dir + "/own", W_OK));
}

}  // namespace
