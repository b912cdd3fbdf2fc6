// Atomic files: a file appears whole on commit or not at all, and no way
// out of a program, an interrupt included, leaves a temporary behind.  The
// new operations of the disk seam and its fake come with them.
#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/fake_file_system.h"
#include "core/file_services.h"
#include "core/osint.h"
#include "core/process_services.h"
#include "tests/support/osint_fixture.h"

using namespace Osint_Test;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp.emplace("atomic-file-test");
    dir = temp->Path();
    File_Services::Initialize();
  }
  void TearDown() override {
    File_Services::Set_File_System(nullptr);
    temp.reset();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    EXPECT_TRUE(File_Services::List_Directory(dir, names));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::optional<Test_Support::Temp_Dir> temp;
  std::string dir;
  File_Services::Fake_File_System fake;
};

TEST_F(AtomicFileTest, AppearsOnlyWhenCommitted) {
  std::string path = dir + "/out.adb";
  Write_File(path, "old\n");
  Atomic_File::File file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(Names().size(), 2u);  // the old file and the temporary
  // More than a block, so that part of it is written before the commit.
  std::string big(100'000, 'x');
  ASSERT_TRUE(file.Write(big));
  ASSERT_TRUE(file.Write('\n'));
  EXPECT_EQ(Read_File(path), "old\n");
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Read_File(path), big + "\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.adb"});

  // Abandoned (here by the destructor): the file is as it was.
  {
    Atomic_File::File again;
    ASSERT_TRUE(again.Open(path));
    ASSERT_TRUE(again.Write("new"));
  }
  EXPECT_EQ(Read_File(path), big + "\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.adb"});
}

TEST_F(AtomicFileTest, KeepsPermissionsAndTime) {
  std::string path = dir + "/unit.ads";
  Atomic_File::File file;
  ASSERT_TRUE(file.Open(path));
  file.Keep_Permissions(0640);
  file.Keep_Modification_Time(1'700'000'000, 5000);
  ASSERT_TRUE(file.Write("package P is end P;\n"));
  ASSERT_TRUE(file.Commit());
  File_Services::File_Status status;
  ASSERT_TRUE(File_Services::Status_Of(path, status));
  EXPECT_EQ(status.Permissions, 0640);
  EXPECT_EQ(status.Modification_Time, 1'700'000'000);
  EXPECT_EQ(status.Modification_Nanoseconds, 5000);
}

// A full disk, a close that fails and a rename that fails each leave the
// directory as it was, with errno and the failing step told.
TEST_F(AtomicFileTest, EveryFailureLeavesTheDirectoryAsItWas) {
  std::string path = dir + "/kept";
  Write_File(path, "old text\n");
  File_Services::Set_File_System(&fake);
  struct Case {
    const char* what;
    bool full, rename_fails, big;
    Atomic_File::File::Failure_Kind failure;
    int error;
  };
  const Case cases[] = {
      {"full at a block", true, false, true, Atomic_File::File::Write_Failed, ENOSPC},
      {"full at commit", true, false, false, Atomic_File::File::Write_Failed, ENOSPC},
      {"rename", false, true, false, Atomic_File::File::Rename_Failed, EXDEV},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.All_Disks_Full = c.full;
    fake.Rename_Fails.clear();
    if (c.rename_fails) fake.Rename_Fails.insert(path);
    Atomic_File::File file;
    ASSERT_TRUE(file.Open(path));
    bool written = file.Write(std::string(c.big ? 70'000 : 10, 'y'));
    EXPECT_EQ(written, !c.big);
    if (written) {
      EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(file.Failure(), c.failure);
    EXPECT_FALSE(file.Is_Open());
    EXPECT_EQ(Read_File(path), "old text\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
  }
  fake.All_Disks_Full = false;
  fake.Rename_Fails.clear();

  // No temporary can be made in a directory where nothing may be made:
  // the name tried is there for the message.
  fake.Unwritable_Directories.insert(dir);
  Atomic_File::File file;
  EXPECT_FALSE(file.Open(path));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(file.Temporary(), dir + "/.vorn-XXXXXX");
  EXPECT_FALSE(File_Services::Make_Directory(dir + "/sub"));
  EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
}

// Named as an open for writing would name it: through a symbolic link, in
// place for a device, never over a directory; a file replaced keeps its
// permissions.
TEST_F(AtomicFileTest, ThroughLinks) {
  std::string real = dir + "/real.txt", link = dir + "/link.txt";
  Write_File(real, "old\n");
  ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
  ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
  Atomic_File::File file;
  ASSERT_TRUE(file.Open_Through_Links(link));
  ASSERT_TRUE(file.Write("new\n"));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Read_File(real), "new\n");
  File_Services::File_Status status;
  ASSERT_TRUE(File_Services::Link_Status_Of(link, status));
  EXPECT_TRUE(status.Symbolic_Link);
  ASSERT_TRUE(File_Services::Status_Of(real, status));
  EXPECT_EQ(status.Permissions, 0604);

  ASSERT_TRUE(file.Open_Through_Links("/dev/null"));
  EXPECT_TRUE(file.Is_In_Place());
  ASSERT_TRUE(file.Write("x"));
  EXPECT_TRUE(file.Commit());

  ASSERT_TRUE(File_Services::Make_Directory(dir + "/d"));
  EXPECT_FALSE(file.Open_Through_Links(dir + "/d"));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "link.txt", "real.txt"}));
}

// The ways out that skip destructors remove the temporaries of the files
// still open, and the names held for removal, and nothing else.
TEST_F(AtomicFileTest, WaysOutRemoveTheTemporaries) {
  std::string path = dir + "/b~main.adb";
  std::string held = dir + "/VORN-RESPONSE";
  Write_File(held, "x\n");
  auto open_and_leave = [&] {
    static Atomic_File::File* file = new Atomic_File::File;
    if (!file->Open(path) || !file->Write("partial")) std::_Exit(9);
    Atomic_File::Remove_On_Exit(held);
  };
  EXPECT_EXIT(
      {
        open_and_leave();
        Osint::Terminate_With_Code(Osint::E_Fatal);
      },
      ::testing::ExitedWithCode(4), "");
  EXPECT_EQ(Names(), std::vector<std::string>{});

  // Each interrupt signal, which then ends the program as it would have.
  for (int sig : Process_Services::Interrupt_Signals) {
    SCOPED_TRACE(strsignal(sig));
    Write_File(held, "x\n");
    EXPECT_EXIT(
        {
          open_and_leave();
          Atomic_File::Forget_On_Exit(held);
          ::raise(sig);
        },
        ::testing::KilledBySignal(sig), "");
    EXPECT_EQ(Names(), std::vector<std::string>{"VORN-RESPONSE"});
  }
}

// However many temporaries a program holds (a mapping file for each of a
// hundred parallel compilations), an interrupt removes every one; a slot
// given back is taken again, and a file committed or a name forgotten in
// any part of the table is left alone.
TEST_F(AtomicFileTest, AnInterruptRemovesEveryTemporary) {
  constexpr int Count = 200;
  EXPECT_EXIT(
      {
        static auto* files = new std::vector<std::unique_ptr<Atomic_File::File>>;
        for (int i = 0; i < Count; ++i) {
          auto& file = files->emplace_back(std::make_unique<Atomic_File::File>());
          if (!file->Open(dir + "/u" + std::to_string(i) + ".adb") || !file->Write("partial"))
            std::_Exit(9);
          const std::string held = dir + "/VORN-TEMP-" + std::to_string(i);
          Write_File(held, "x\n");
          Atomic_File::Remove_On_Exit(held);
        }
        (*files)[3]->Abandon();
        if (!(*files)[3]->Open(dir + "/again.adb") || !(*files)[150]->Commit()) std::_Exit(9);
        Atomic_File::Forget_On_Exit(dir + "/VORN-TEMP-180");
        ::raise(SIGTERM);
        std::_Exit(8);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"VORN-TEMP-180", "u150.adb"}));
}

TEST_F(AtomicFileTest, DirectoriesTimesAndNamesThroughTheSeam) {
  ASSERT_TRUE(File_Services::Make_Directory(dir + "/d"));
  EXPECT_TRUE(File_Services::Is_Directory(dir + "/d"));
  EXPECT_FALSE(File_Services::Is_Regular_File(dir + "/d"));
  Write_File(dir + "/d/f", "x");
  EXPECT_TRUE(File_Services::Is_Regular_File(dir + "/d/f"));
  EXPECT_TRUE(File_Services::Same_File(dir + "/d/f", dir + "/d/../d/f"));
  EXPECT_FALSE(File_Services::Same_File(dir + "/d/f", dir + "/d"));
  std::vector<std::string> names;
  ASSERT_TRUE(File_Services::List_Directory(dir + "/d", names));
  EXPECT_EQ(names, std::vector<std::string>{"f"});
  EXPECT_FALSE(File_Services::List_Directory(dir + "/none", names));
  ASSERT_TRUE(File_Services::Set_Modification_Time(dir + "/d/f", 1'000'000'000));
  File_Services::File_Status status;
  ASSERT_TRUE(File_Services::Status_Of(dir + "/d/f", status));
  EXPECT_EQ(status.Modification_Time, 1'000'000'000);
  std::string real;
  ASSERT_TRUE(File_Services::Real_Path(dir + "/d/../d/f", real));
  EXPECT_TRUE(File_Services::Same_File(real, dir + "/d/f"));
  EXPECT_FALSE(File_Services::Remove_Directory(dir + "/d"));  // not empty
  ASSERT_TRUE(File_Services::Remove(dir + "/d/f"));
  EXPECT_TRUE(File_Services::Remove_Directory(dir + "/d"));
  EXPECT_FALSE(File_Services::Exists(dir + "/d"));

  std::string pattern = dir + "/VORN-XXXXXX";
  int fd = File_Services::Create_Unique(pattern);
  ASSERT_GE(fd, 0);
  EXPECT_NE(pattern, dir + "/VORN-XXXXXX");
  EXPECT_TRUE(File_Services::Close(fd));
  EXPECT_TRUE(File_Services::Is_Regular_File(pattern));
}

// The fake that a test build's program takes from its environment knows
// its files by their absolute paths, whatever the program calls them.
TEST_F(AtomicFileTest, FakeFromTheEnvironment) {
  File_Services::Fake_File_System from_env;
  std::string text = File_Services::Fake_File_System::Environment_Text(
      {{"unwritable", dir + "/ro.ali"}, {"unwritable-directory", dir + "/locked"}});
  ASSERT_TRUE(from_env.From_Environment(text));
  EXPECT_FALSE(from_env.From_Environment("nonsense\n"));
  Write_File(dir + "/ro.ali", "x");
  ASSERT_TRUE(File_Services::Make_Directory(dir + "/locked"));
  File_Services::Set_File_System(&from_env);
  std::string saved = *OS_Services::Get_Current_Dir();
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  EXPECT_FALSE(File_Services::Accessible("./ro.ali", W_OK));
  EXPECT_FALSE(File_Services::Accessible(dir + "/ro.ali", W_OK));
  EXPECT_TRUE(File_Services::Accessible("ro.ali", R_OK));
  Atomic_File::File file;
  EXPECT_FALSE(file.Open("locked/vorn.adc"));
  EXPECT_TRUE(file.Open("vorn.adc"));
  ASSERT_EQ(::chdir(saved.c_str()), 0);
}

}  // namespace
