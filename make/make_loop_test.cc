// The compile loop over the scripted process runner: exit statuses and
// orders chosen by the test, a failure while others run, a wait that finds
// no child, a start that fails, and the interrupt.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core_units.h"
#include "core/fake_file_system.h"
#include "core/fake_process_runner.h"
#include "core/namet.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/osint_build.h"
#include "libinfo/libinfo_units.h"
#include "make/make.h"
#include "source/source_units.h"
#include "tests/support/support.h"
#include "toolkit/switch_m.h"
#include "toolkit/temp_files.h"
#include "toolkit/vidorud.h"
#include "tree/tree_messages.h"

namespace {

using Process_Services::Fake_Process_Runner;

// Each test queues source names, scripts the fake runner through its hooks, runs the compile loop
// or single steps of it, and checks the recorded starts and Bad_Compilation. SetUp moves into a
// fresh directory with four small sources and resets the global state of the loop, because that
// state outlives a test. The main is a.adb, which Compile_Sources adds behind the names a test has
// queued. The fake produces no library files, so a scripted exit status of 0 alone does not make a
// compilation good.
class Make_Loop_Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Core_Units::Initialize();
    Source_Units::Initialize();
    Tree_Messages::Initialize();
    Libinfo_Units::Initialize();
    Switch::M::Initialize();
    Vidorud::Initialize();
    Temp_Files::Initialize();
    Osint::Build::Initialize();
  }

  void SetUp() override {
    Dir = Test_Support::Make_Temp_Dir("vorn-make-loop");
    ASSERT_FALSE(Dir.empty());
    // The loop is given relative names, so the test has to run inside Dir; the old directory is
    // kept for TearDown.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    Old_Dir = cwd;
    ASSERT_EQ(::chdir(Dir.c_str()), 0);
    for (const char* name : {"a.adb", "b.adb", "c.adb", "d.adb"}) {
      FILE* f = std::fopen(name, "w");
      ASSERT_NE(f, nullptr);
      std::fputs("procedure X is begin null; end X;\n", f);
      std::fclose(f);
    }
    // Comes after the change of directory; the mapping file test expects its file under Dir.
    Temp_Files::Choose_Temp_Directory(false);
    // Gives Locate_Programs a real program to find, while the starts themselves go to the fake
    // runner.
    Make::Compiler_Program = "/bin/true";
    Make::Locate_Programs();
    Make::Zql_Switches.clear();
    Make::Bad_Compilation.clear();
    Make::Obsoleted_Reset();
    Make::Continue_After_Errors = false;
    Make::Temp_Mapping_Files_Wanted = false;
    Opt::Terse_Output = true;
    Vidorud::Queue_Init(true);
    Vidorud::Reset_Queued_Set();
    Make::Main_Source = Namet::Find_Name_For_Text("a.adb");
    Make::Main_Index = 0;
    Process_Services::Set_Runner(&Fake);
  }

  void TearDown() override {
    // The runner is a member of this fixture, so the global pointer to it must be dropped before
    // the fixture is destroyed.
    Process_Services::Set_Runner(nullptr);
    Make::Max_Parallel_Compiles = 1;
    // Leave the directory before it is removed.
    ASSERT_EQ(::chdir(Old_Dir.c_str()), 0);
    Test_Support::Remove_Tree(Dir);
  }

  static void Queue(std::initializer_list<const char*> names) {
    for (const char* n : names)
      Vidorud::Queue_Push(Namet::Find_Name_For_Text(n), Types::No_Name, 0);
  }

  // The source compiled by a start (the argument before "-vornez").
  static std::string Source_Of(const Fake_Process_Runner::Start& s) {
    // Needs at least two arguments. For "-vornea -c b.adb -vornez" the size is 4, and index 2 is
    // the source.
    return s.Arguments[s.Arguments.size() - 2];
  }

  // Keeps the order in which the failures were recorded; an entry without a file shows as "?".
  std::vector<std::string> Bad_Files() const {
    std::vector<std::string> files;
    for (const Make::Bad_Compilation_Entry& e : Make::Bad_Compilation)
      files.push_back(e.File == Types::No_Name ? "?" : Namet::Name_Text(e.File));
    return files;
  }

  Fake_Process_Runner Fake;
  std::string Dir, Old_Dir;
};

// All three slots are filled before the first wait, so c.adb fails while b.adb and the third
// source still run. The main a.adb is then never started, which leaves 3 starts instead of 4.
TEST_F(Make_Loop_Test, FailureWhileOthersRunStopsStarting) {
  Make::Max_Parallel_Compiles = 3;
  Queue({"b.adb", "c.adb", "d.adb"});
  Fake.Exit_Status = [](const Fake_Process_Runner::Start& s) {
    return Source_Of(s) == "c.adb" ? 1 : 0;
  };
  // The second child ends first.
  Fake.Next_To_End = [](const std::vector<Process_Services::Process_Id>& running) {
    // The result is an index into the running children: 1 picks c.adb while three run, and 0 then
    // ends the other two in order.
    return running.size() == 3 ? size_t{1} : size_t{0};
  };
  Make::Compile_Sources();
  ASSERT_EQ(Fake.Starts.size(), 3u);
  EXPECT_EQ(Source_Of(Fake.Starts[0]), "b.adb");
  EXPECT_EQ(Fake.Starts[0].Arguments,
            (std::vector<std::string>{"-vornea", "-c", "b.adb", "-vornez"}));
  EXPECT_EQ(Bad_Files(), (std::vector<std::string>{"c.adb"}));
  EXPECT_TRUE(Make::Bad_Compilation[0].Found);
  // The children left after the failure were waited for, not killed: no slot is in use and no
  // signal was sent.
  EXPECT_EQ(Make::Outstanding_Compiles, 0);
  EXPECT_TRUE(Fake.Running().empty());
  EXPECT_TRUE(Fake.Kills.empty());
}

// Here the failure of b.adb stops nothing: the three queued sources and the main make 4 starts,
// with no more than two running at once.
TEST_F(Make_Loop_Test, KeepGoingStartsEverySource) {
  Make::Max_Parallel_Compiles = 2;
  Make::Continue_After_Errors = true;
  Queue({"b.adb", "c.adb", "d.adb"});
  Fake.Exit_Status = [](const Fake_Process_Runner::Start& s) {
    return Source_Of(s) == "b.adb" ? 1 : 0;
  };
  size_t most = 0;
  Fake.On_Start = [&](const Fake_Process_Runner::Start&) {
    // The hook runs before the new child is counted among the running ones, hence the 1 added.
    most = std::max(most, Fake.Running().size() + 1);
  };
  Make::Compile_Sources();
  ASSERT_EQ(Fake.Starts.size(), 4u);
  EXPECT_EQ(most, 2u);
  // The failure, then the compilations that left no library file.
  ASSERT_FALSE(Make::Bad_Compilation.empty());
  EXPECT_EQ(Bad_Files()[0], "b.adb");
  // One failed exit and three missing library files make 4; b.adb is not entered a second time for
  // its own missing library file.
  EXPECT_EQ(Make::Bad_Compilation.size(), 4u);
}

// A wait that finds no child cannot tell which compilation ended, so both occupied slots are
// entered as failures, in slot order, and a.adb is not started.
TEST_F(Make_Loop_Test, NoChildLeftFailsEveryRunningSlot) {
  Make::Max_Parallel_Compiles = 2;
  Queue({"b.adb", "c.adb"});
  Fake.Forced_Wait_Outcomes = {Process_Services::Wait_Result::No_Child};
  Make::Compile_Sources();
  EXPECT_EQ(Fake.Starts.size(), 2u);
  EXPECT_EQ(Bad_Files(), (std::vector<std::string>{"b.adb", "c.adb"}));
  EXPECT_EQ(Make::Outstanding_Compiles, 0);
}

// With one slot a single mapping file is enough for the run. If the failed start of b.adb kept its
// file, c.adb would need a second one, and both the path and the count checked below would differ.
TEST_F(Make_Loop_Test, FailedStartGivesItsMappingFileBack) {
  Make::Max_Parallel_Compiles = 1;
  Make::Continue_After_Errors = true;
  Make::Temp_Mapping_Files_Wanted = true;
  Make::Prepare_Compile_Loop();
  Queue({"b.adb", "c.adb"});
  Fake.Start_Fails = [](const Fake_Process_Runner::Start& s) { return Source_Of(s) == "b.adb"; };
  Make::Compile_Sources();
  ASSERT_EQ(Fake.Starts.size(), 3u);
  // A failed start is still recorded by the fake, with an invalid process id.
  EXPECT_EQ(Fake.Starts[0].Pid, Process_Services::Invalid_Pid);
  const std::string mapping =
      "-vornem=" + OS_Services::Normalize_Pathname(Dir) + "/VORN-TEMP-000001.TMP";
  // The mapping switch stands just before the source, third from the end.
  for (const Fake_Process_Runner::Start& s : Fake.Starts)
    EXPECT_EQ(s.Arguments[s.Arguments.size() - 3], mapping);
  EXPECT_EQ(Bad_Files()[0], "b.adb");
  EXPECT_EQ(Make::Temp_File_Paths.size(), 1u);
}

TEST_F(Make_Loop_Test, InterruptSignalsEveryRunningCompilation) {
  Make::Max_Parallel_Compiles = 3;
  // The steps are called directly, so the slots that Compile_Sources would otherwise deal with are
  // set up by hand.
  Make::Running_Compilations.assign(3, Make::Running_Compilation{});
  Make::Outstanding_Compiles = 0;
  Queue({"b.adb", "c.adb"});
  EXPECT_FALSE(Make::Start_Next_Compilation({}));
  EXPECT_FALSE(Make::Start_Next_Compilation({}));
  ASSERT_EQ(Make::Outstanding_Compiles, 2);
  Make::Interrupt_Running_Compilations();
  // Two of the three slots are in use, so exactly two signals are expected, in start order; the
  // empty slot gets none.
  EXPECT_EQ(Fake.Kills, (std::vector<std::pair<Process_Services::Process_Id, bool>>{
                            {Fake.Starts[0].Pid, false}, {Fake.Starts[1].Pid, false}}));
  Make::Running_Compilation data;
  // Interrupted compilations still have to be waited for; each wait frees one slot, until the
  // count is back to 0.
  EXPECT_TRUE(Make::Wait_For_Compilation(data));
  EXPECT_EQ(Namet::Name_Text(data.Full_Source), "b.adb");
  EXPECT_TRUE(Make::Wait_For_Compilation(data));
  EXPECT_EQ(Make::Outstanding_Compiles, 0);
}

// A library file that may not be written is left alone: its source is
// neither checked nor compiled.  One that may (told by its status here: the
// test's own file with the owner's write bit) is checked, and this one,
// malformed, makes its source compiled.
TEST_F(Make_Loop_Test, ReadOnlyLibraryFileIsLeftAlone) {
  FILE* f = std::fopen("a.ali", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a library file\n", f);
  std::fclose(f);
  File_Services::Fake_File_System file_system;
  // Only the fake's answer changes; the file on disk stays as written.
  file_system.Unwritable.insert("a.ali");
  for (bool writable : {true, false}) {
    // Both passes share one fixture, so the starts, failures and queue of the first must not leak
    // into the second.
    Fake.Starts.clear();
    Make::Bad_Compilation.clear();
    Vidorud::Queue_Init(true);
    Vidorud::Reset_Queued_Set();
    if (!writable) File_Services::Set_File_System(&file_system);
    Make::Compile_Sources();
    // The fake file system is local to this test, so the global pointer is taken back right after
    // use.
    File_Services::Set_File_System(nullptr);
    EXPECT_EQ(Fake.Starts.size(), writable ? 1u : 0u) << writable;
  }
  // Left alone, it is no failure either.
  EXPECT_TRUE(Make::Bad_Compilation.empty());
}

}  // namespace
