// Program names, companion names, fatal messages, exit statuses, the
// guarded output file and the relocation of the installation.
#include "core/osint.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "core/default_paths.h"
#include "core/fake_file_system.h"
#include "core/process_services.h"
#include "tests/support/osint_fixture.h"

using namespace Osint_Test;

namespace {

// Gives each test a temporary directory, the command name vornmake and freshly started units.
// Tests may replace the OS services or the file system; TearDown puts both back, so that a
// replacement does not reach the next test.
class OsintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A root set in the caller's environment would change the expected paths, so both variables
    // start unset and a test that needs one sets it itself.
    env.Set("PLMQ_ROOT", std::nullopt);
    env.Set("ZQL_ROOT", std::nullopt);
    Set_Command_Name("vornmake");
    Start_Units();
    temp.emplace("osint-test");
    dir = temp->Path();
  }
  void TearDown() override {
    OS_Services::Reset_Services();
    File_Services::Set_File_System(nullptr);
    temp.reset();
  }
  Env_Guard env;
  std::optional<Test_Support::Temp_Dir> temp;
  std::string dir;
};

// Warnings share status 0 with success. A kind outside the table, such as 9, must end by SIGABRT
// just as E_Abort does, not with some exit status.
TEST_F(OsintTest, ExitKindsGiveTheirStatuses) {
  struct Case {
    Osint::Exit_Kind kind;
    int status;
  } cases[] = {{Osint::E_Success, 0},    {Osint::E_Warnings, 0}, {Osint::E_No_Code, 6},
               {Osint::E_No_Compile, 1}, {Osint::E_Errors, 5},   {Osint::E_Fatal, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(Osint::Exit_Status_Of(c.kind), c.status);
    EXPECT_EXIT(Osint::Terminate_With_Code(c.kind), ::testing::ExitedWithCode(c.status), "");
  }
  EXPECT_EXIT(Osint::Terminate_With_Code(Osint::E_Abort), ::testing::KilledBySignal(SIGABRT), "");
  EXPECT_EXIT(Osint::Terminate_With_Code(static_cast<Osint::Exit_Kind>(9)),
              ::testing::KilledBySignal(SIGABRT), "");
}

TEST_F(OsintTest, TerminateFlushesNothing) {
  // Standard error is what EXPECT_EXIT matches, so a flush of the half line would show there and
  // break the empty pattern.
  Output::Select_Error_Output();
  EXPECT_EXIT(
      {
        Output::Put_String("half a line");
        Osint::Terminate_With_Code(Osint::E_Success);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// The loaded name loses its directory and an .exe ending in either case but keeps its own letters;
// lowering happens when it is put. "tools/Vorn-Make.eXe" is thus loaded as "Vorn-Make" and put as
// "vorn-make".
TEST_F(OsintTest, OwnNameWithoutDirectoryAndExe) {
  struct Case {
    const char* argv0;
    const char* loaded;
    const char* put;
  } cases[] = {
      {"/opt/x/bin/VORNMAKE.EXE", "VORNMAKE", "vornmake"},
      {"tools/Vorn-Make.eXe", "Vorn-Make", "vorn-make"},
      {"a.exe", "a", "a"},
      {".exe", ".exe", ".exe"},  // not longer than four characters
      {"dir/", "", ""},
      {"", "", ""},
      {"\xC0x", "\xC0x", "\xC0x"},  // only A..Z are lowered
  };
  for (const Case& c : cases) {
    Set_Command_Name(c.argv0);
    Osint::Load_Program_Name();
    EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), c.loaded) << c.argv0;
    Namet::Shared_Name_Buffer.Clear();
    // Put_Program_Name must leave the shared buffer as the caller had it, which this text checks
    // after the call.
    Namet::Append_Text("kept");
    Start_Capture();
    Osint::Put_Program_Name();
    // The line end is what sends the buffered name to the capture, so it has to come before the
    // hook is cleared.
    Output::Put_Line_End();
    Output::Clear_Output_Hook();
    EXPECT_EQ(Captured_Text(), std::string(c.put) + "\n") << c.argv0;
    EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "kept");
  }
}

// The target prefix and the -14 suffix are each optional in the program's own name, and a
// directory or "host:" before it is ignored. The companion name has both parts whichever form was
// used.
TEST_F(OsintTest, AcceptedOwnNamesGiveTheCompanionNames) {
  for (const char* name :
       {"vornmake", "vornmake-14", "mipsel-linux-qob-vornmake", "mipsel-linux-qob-vornmake-14",
        "/opt/x/bin/mipsel-linux-qob-vornmake-14", "host:vornmake",
        "host:mipsel-linux-qob-vornmake-14"}) {
    Set_Command_Name(name);
    EXPECT_EQ(Osint::Program_Name("zql", "vornmake"), "mipsel-linux-qob-zql-14") << name;
    EXPECT_EQ(Osint::Program_Name("vornbind", "vornmake"), "mipsel-linux-qob-vornbind-14");
  }
}

// The ending is tested as well as the start: "vornmake-13" fails on its ending, while
// "x86-vornmake" ends correctly and fails on its prefix. The prefix must stand at the very start,
// so one extra "x" is enough to reject a name. Status 4 is that of E_Fatal.
TEST_F(OsintTest, RejectedOwnNamesStopWithTheirMessage) {
  struct Case {
    const char* argv0;
    const char* message;
  } cases[] = {
      {"vornmake-13", "^vornmake-13: Osint.Program_Name: must end with vornmake or vornmake-14\n$"},
      {"/x/VORNMAKE.EXE",
       "^vornmake: Osint.Program_Name: must end with vornmake or vornmake-14\n$"},
      {"x86-vornmake",
       "^x86-vornmake: Osint.Program_Name: must start with vornmake or "
       "mipsel-linux-qob-vornmake\n$"},
      {"xmipsel-linux-qob-vornmake-14",
       "^xmipsel-linux-qob-vornmake-14: Osint.Program_Name: must start with vornmake or "
       "mipsel-linux-qob-vornmake\n$"},
  };
  for (const Case& c : cases) {
    Set_Command_Name(c.argv0);
    EXPECT_EXIT(Osint::Program_Name("zql", "vornmake"), ::testing::ExitedWithCode(4), c.message);
  }
}

TEST_F(OsintTest, FailToolAndSecondSetProgram) {
  Set_Command_Name("/usr/bin/Vornbind.exe");
  EXPECT_EXIT(Osint::Fail_Tool("boom"), ::testing::ExitedWithCode(4), "^vornbind: boom\n$");
  // The first call is made in the test's own process and must succeed; the second, in the child of
  // the death test, finds the kind already set and stops.
  Osint::Set_Program(Osint::Binder);
  EXPECT_EQ(Osint::Running_Tool_Kind, Osint::Binder);
  EXPECT_EXIT(Osint::Set_Program(Osint::Binder), ::testing::ExitedWithCode(4),
              "^vornbind: Set_Program called twice\n$");
}

TEST_F(OsintTest, GuardedOutputFileAppearsWhenClosed) {
  std::string name = dir + "/b~main.adb";
  // Create_Output_File takes the file name from the shared name buffer, so the buffer is filled
  // before each call.
  Namet::Shared_Name_Buffer.Clear();
  Namet::Append_Text(name);
  Osint::Guarded_Output_Descriptor = Osint::Create_Output_File(Osint::File_Mode::Text);
  Osint::Write_Output_Line("package body X is");
  Osint::Write_Output_Line("end X;");
  // Lines go to a temporary file until the close, so a reader does not find a half-written file
  // under the final name.
  EXPECT_FALSE(Exists(name));
  Osint::Close_Output_File();
  EXPECT_EQ(Read_File(name), "package body X is\nend X;\n");
  EXPECT_EQ(T(Osint::Guarded_Output_Name), name);

  // A final name as long as a name may be.
  std::string longest = dir + "/" + std::string(255, 'b');
  // A file name may have 255 characters on the usual Linux file systems. A temporary name made by
  // adding to this one would be too long to create.
  Namet::Shared_Name_Buffer.Clear();
  Namet::Append_Text(longest);
  Osint::Guarded_Output_Descriptor = Osint::Create_Output_File(Osint::File_Mode::Text);
  Osint::Write_Output_Line("x");
  Osint::Close_Output_File();
  EXPECT_EQ(Read_File(longest), "x\n");

  // With no parent directory the creation itself fails, and the message gives the full requested
  // path.
  Namet::Shared_Name_Buffer.Clear();
  Namet::Append_Text(dir + "/no/such/dir/out");
  EXPECT_EXIT(Osint::Create_Output_File(Osint::File_Mode::Text), ::testing::ExitedWithCode(4),
              "^vornmake: Cannot create: " + dir + "/no/such/dir/out\n$");
}

TEST_F(OsintTest, DiskFullRemovesThePartialFile) {
  std::string name = dir + "/out.adb";
  std::string report = dir + "/report";
  EXPECT_EXIT(
      {
        Namet::Shared_Name_Buffer.Clear();
        Namet::Append_Text(name);
        Osint::Create_Output_File(Osint::File_Mode::Text);
        Osint::Write_Output_Line("first");
        int full = ::open("/dev/full", O_WRONLY);
        int out = ::open(report.c_str(), O_WRONLY | O_CREAT, 0666);
        Output::Select_Output_Descriptor(out);  // the current output, not stderr
        Osint::Guarded_Output_Descriptor = full;
        Osint::Write_Output_Line("second");
      },
      ::testing::ExitedWithCode(4), "^$");
  EXPECT_EQ(Read_File(report), "error: disk full writing " + name + "\n");
  std::vector<std::string> left;
  Remove_Tree(report);
  // rmdir succeeds only on an empty directory, which shows that the temporary file is gone. The
  // report is removed beforehand because it would keep the directory from being empty.
  EXPECT_EQ(::rmdir(dir.c_str()), 0) << "a temporary file was left behind";
  // The directory is made again so that TearDown finds the one it is to remove.
  Make_Dirs(dir);
}

// Both failures are set on the fake before the child process starts, since the child works on its
// own copy of the test's memory. The old file must survive each of them.
TEST_F(OsintTest, GuardedOutputThroughTheFileServices) {
  std::string name = dir + "/b~main.adb";
  Write_File(name, "old\n");
  File_Services::Fake_File_System fake;
  File_Services::Set_File_System(&fake);
  // A full disk: the report on the current output, nothing left behind.
  fake.Disk_Full.insert(name);
  EXPECT_EXIT(
      {
        Namet::Shared_Name_Buffer.Clear();
        Namet::Append_Text(name);
        Osint::Create_Output_File(Osint::File_Mode::Text);
        Output::Select_Output_Descriptor(2);
        Osint::Write_Output_Line("first");
      },
      ::testing::ExitedWithCode(4), "^error: disk full writing " + name + "\n$");
  // A rename that fails: "Cannot create: ".
  fake.Disk_Full.clear();
  // With the full disk cleared, the write succeeds and the failure comes at the close, when the
  // temporary file is to take the final name.
  fake.Rename_Fails.insert(name);
  EXPECT_EXIT(
      {
        Namet::Shared_Name_Buffer.Clear();
        Namet::Append_Text(name);
        Osint::Create_Output_File(Osint::File_Mode::Text);
        Osint::Write_Output_Line("first");
        Osint::Close_Output_File();
      },
      ::testing::ExitedWithCode(4), "^vornmake: Cannot create: " + name + "\n$");
  // The fake is local to this test, so it must be taken out of use before it goes out of scope.
  File_Services::Set_File_System(nullptr);
  EXPECT_EQ(Read_File(name), "old\n");
  Remove_Tree(name);
  EXPECT_EQ(::rmdir(dir.c_str()), 0) << "a temporary file was left behind";
  Make_Dirs(dir);
}

TEST_F(OsintTest, SharedLibrarySwitch) {
  EXPECT_EQ(Osint::Shared_Library_Switch("vorn"), "-lvorn-14");
  EXPECT_EQ(Osint::Shared_Library_Switch("plovd"), "-lplovd-14");
}

// Gives the name back as it came, so that made-up paths such as /opt/x/bin/tool do not depend on
// what the disk holds.
std::string Identity_Normalize(std::string_view name, std::string_view) {
  return std::string(name);
}

TEST_F(OsintTest, InstallationPrefixOfAPath) {
  OS_Services::Service_Table services = OS_Services::Platform_Services;
  services.Normalize_Pathname = Identity_Normalize;
  OS_Services::Set_Services(services);
  // The prefix keeps its final separator, and directory names are compared without regard to case.
  // In "/usr/lib/zql/bin/tool" both lib and bin could end a prefix and the later one counts.
  // "Library" shows that a longer name beginning with "lib" is accepted too. "bin/x" has five
  // characters, one too few.
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"/opt/x/bin/tool", "/opt/x/"},
      {"/opt/x/BIN/tool", "/opt/x/"},
      {"/opt/x/bin/x", ""},  // fewer than six characters after the separator
      {"/usr/lib/zql/bin/tool", "/usr/lib/zql/"},
      {"/a/Library/pgm", "/a/"},
      {"/nothing/here", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Osint::Installation_Prefix_Of(c.path), c.root) << c.path;
}

// PLMQ_ROOT supplies the root, to which a missing final separator is added, and the default
// directories all lie below it.
TEST_F(OsintTest, RootFromPlmqRoot) {
  env.Set("PLMQ_ROOT", "/opt/y");
  EXPECT_EQ(Osint::Installation_Root(), "/opt/y/");
  EXPECT_EQ(Default_Paths::Default_Include_Dir(), "/opt/y/lib/zql/mipsel-linux-qob/14/adainclude/");
  EXPECT_EQ(Default_Paths::Default_Object_Dir(), "/opt/y/lib/zql/mipsel-linux-qob/14/adalib/");
  EXPECT_EQ(Default_Paths::Default_Search_Dir_Prefix(), "/opt/y/lib/zql/mipsel-linux-qob/14/");
  // A path that does not begin with the configured prefix comes back unchanged.
  EXPECT_EQ(Osint::Relocate_Configured_Path("/usr/", "/elsewhere/x"), "/elsewhere/x");
  // The standard prefix is the root less its separator.
  EXPECT_EQ(Osint::Relocate_Run_Time_Path("/opt/y/lib/x"), "/opt/y/lib/x");
  env.Set("ZQL_ROOT", "/z");
  // Only the standard prefix is exchanged: "/opt/y" gives way to "/z" and "/lib/x" stays.
  EXPECT_EQ(Osint::Relocate_Run_Time_Path("/opt/y/lib/x"), "/z/lib/x");
}

// Replaces the search of PATH with one that knows a single program, so the result does not depend
// on the machine.
std::optional<std::string> Locate_In_Test_Tree(std::string_view name) {
  if (name == "vornmake") return std::string("/opt/w/bin/vornmake");
  return std::nullopt;
}

TEST_F(OsintTest, RootFromTheProgramOnPath) {
  OS_Services::Service_Table services = OS_Services::Platform_Services;
  services.Locate_Program_On_Path = Locate_In_Test_Tree;
  services.Normalize_Pathname = Identity_Normalize;
  OS_Services::Set_Services(services);
  Set_Command_Name("vornmake");
  EXPECT_EQ(Osint::Installation_Root(), "/opt/w/");

  Osint::Initialize();
  Set_Command_Name("unknown-tool");
  // A program that is not found gives an empty root, and the default directories then stay below
  // /usr. ZQL_ROOT can still move them, as "/usr" is then the prefix that "/moved" replaces.
  EXPECT_EQ(Osint::Installation_Root(), "");
  EXPECT_EQ(Default_Paths::Default_Include_Dir(), "/usr/lib/zql/mipsel-linux-qob/14/adainclude/");
  env.Set("ZQL_ROOT", "/moved");
  EXPECT_EQ(Osint::Relocate_Run_Time_Path(Default_Paths::Default_Include_Dir()),
            "/moved/lib/zql/mipsel-linux-qob/14/adainclude/");
}

// --- The probe program started from install trees of its own.

struct Run_Result {
  // It is -1 when the program could not be started; Err then says so and Out is empty.
  int Status;
  std::string Out;
  std::string Err;
};

// The file to start and the name it sees as argv[0] are separate, so a test can start the probe by
// its full path and still let it believe it was called by a bare name. Runs with the same out_dir
// use the same two files, which are read back before returning.
Run_Result Run_Probe(const std::string& program, const std::string& argv0,
                     const std::vector<std::string>& args, const std::string& out_dir) {
  Process_Services::Spawn_Options options;
  options.Stdout_File = out_dir + "/stdout";
  options.Stderr_File = out_dir + "/stderr";
  options.Argv0 = argv0;
  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait(program, args, options);
  if (pid == Process_Services::Invalid_Pid) return {-1, "", "spawn failed"};
  // The output files are complete only once the child has ended, so the wait comes before the
  // reads.
  Process_Services::Wait_Result w = Process_Services::Wait_Child(pid);
  return {w.Status, Read_File(options.Stdout_File), Read_File(options.Stderr_File)};
}

// Builds a small installation, dir/opt/x/ with the probe in its bin directory, so that the probe
// can find its root from its own location in a real process.
class ProbeTest : public OsintTest {
 protected:
  void SetUp() override {
    OsintTest::SetUp();
    // These variables would add entries of the caller's to the search lists that the probe prints.
    env.Set("ADA_INCLUDE_PATH", std::nullopt);
    env.Set("ADA_OBJECTS_PATH", std::nullopt);
    env.Set("ADA_PRJ_INCLUDE_FILE", std::nullopt);
    env.Set("ADA_PRJ_OBJECTS_FILE", std::nullopt);
    // The final separator matches the form in which the root is printed, so the expected texts can
    // simply be joined to it.
    root = dir + "/opt/x/";
    tool = root + "bin/mipsel-linux-qob-vornmake-14";
    // A symbolic link would lead to the directory of the build, as the linked run in
    // BareNameOnPathAndSymbolicLink shows, and the root would not be this one.
    Write_File(tool, Read_File(OSINT_PROBE_PATH));  // a real copy, not a link
    ::chmod(tool.c_str(), 0755);
  }
  std::string root, tool;
};

TEST_F(ProbeTest, StartedFromItsInstallTree) {
  Run_Result r = Run_Probe(tool, tool, {}, dir);
  EXPECT_EQ(r.Status, 0) << r.Err;
  // Both search lists begin with an empty entry, followed by the default directory below the root.
  EXPECT_EQ(r.Out,
            "zql=mipsel-linux-qob-zql-14\n"
            "vornbind=mipsel-linux-qob-vornbind-14\n"
            "include=" +
                root +
                "lib/zql/mipsel-linux-qob/14/adainclude/\n"
                "root=" +
                root +
                "\n"
                "src=\n"
                "src=" +
                root +
                "lib/zql/mipsel-linux-qob/14/adainclude/\n"
                "lib=\n"
                "lib=" +
                root + "lib/zql/mipsel-linux-qob/14/adalib/\n");
}

TEST_F(ProbeTest, BareNameOnPathAndSymbolicLink) {
  // Run_Probe is given the full path for the start, so PATH matters just for the probe's own
  // search for its bare argv[0].
  env.Set("PATH", root + "bin");
  Run_Result bare = Run_Probe(tool, "mipsel-linux-qob-vornmake-14", {}, dir);
  EXPECT_EQ(bare.Status, 0) << bare.Err;
  EXPECT_NE(bare.Out.find("root=" + root + "\n"), std::string::npos) << bare.Out;

  // A link elsewhere leads to the tree that holds the program.
  Make_Dirs(dir + "/links");
  std::string link = dir + "/links/vornmake";
  ASSERT_EQ(::symlink(tool.c_str(), link.c_str()), 0);
  Run_Result linked = Run_Probe(link, link, {}, dir);
  EXPECT_EQ(linked.Status, 0) << linked.Err;
  EXPECT_NE(linked.Out.find("root=" + root + "\n"), std::string::npos) << linked.Out;

  // A bare name that is not on PATH: no root, nothing relocated.
  env.Set("PATH", dir + "/links-not-here");
  // The same file is started as before, but its argv[0] leads nowhere, so it cannot tell its root
  // and falls back to /usr.
  Run_Result lost = Run_Probe(tool, "vornmake", {}, dir);
  EXPECT_EQ(lost.Status, 0) << lost.Err;
  EXPECT_NE(lost.Out.find("include=/usr/lib/zql/mipsel-linux-qob/14/adainclude/\nroot=\n"),
            std::string::npos)
      << lost.Out;
}

TEST_F(ProbeTest, RunTimeListFilesAndSelfReferringZqlRoot) {
  std::string rts = root + "lib/zql/mipsel-linux-qob/14/";
  // The list file has a relative name, an empty line, an absolute name ending in a carriage return
  // and a last line without a line end. Relative names are placed below the run-time directory,
  // the empty line is skipped, the carriage return is dropped and each entry gets a final
  // separator.
  Write_File(rts + "ada_source_path", "adainclude\n\n/abs/src\r\nmore");
  Run_Result r = Run_Probe(tool, tool, {}, dir);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(
      r.Out.find("src=\nsrc=" + rts + "adainclude/\nsrc=/abs/src/\nsrc=" + rts + "more/\nlib="),
      std::string::npos)
      << r.Out;

  // The value begins with the very marker it defines. The probe must end with that text left in
  // the path rather than replace it again and again.
  env.Set("ZQL_ROOT", "@ZQL");
  Run_Result loop = Run_Probe(tool, tool, {}, dir);
  EXPECT_EQ(loop.Status, 0) << loop.Err;
  EXPECT_NE(loop.Out.find("include=@ZQL/lib/zql/mipsel-linux-qob/14/adainclude/\n"),
            std::string::npos)
      << loop.Out;
}

TEST_F(ProbeTest, FatalLinesAndUnflushedExit) {
  Run_Result fail = Run_Probe(tool, tool, {"--fail=no luck"}, dir);
  EXPECT_EQ(fail.Status, 4);
  EXPECT_EQ(fail.Err, "mipsel-linux-qob-vornmake-14: no luck\n");
  // The argument is not the status itself: 4 here ends with 5, the status of E_Errors. Empty
  // output is expected, since terminating does not flush.
  Run_Result exited = Run_Probe(tool, tool, {"--exit=4"}, dir);
  EXPECT_EQ(exited.Status, 5);
  EXPECT_EQ(exited.Out, "");

  std::string wrong = root + "bin/x86-vornmake";
  // A hard link has no target to follow, so the program keeps the refused name x86-vornmake; its
  // ending is accepted and its prefix is not.
  ASSERT_EQ(::link(tool.c_str(), wrong.c_str()), 0);
  Run_Result bad = Run_Probe(wrong, wrong, {}, dir);
  EXPECT_EQ(bad.Status, 4);
  EXPECT_EQ(
      bad.Err,
      "x86-vornmake: Osint.Program_Name: must start with vornmake or mipsel-linux-qob-vornmake\n");
}

}  // namespace
