// The staged link driver, run with the stand-in compiler driver on a hello
// program whose generated main program is written here as the binder
// writes it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "core/fake_file_system.h"
#include "core/process_services.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace {

using E2e::Run_Result;
using Strings = std::vector<std::string>;

// Compared with the whole of standard output, so a change to the text that Show_Link_Usage prints,
// blank lines included, has to be made here too.
const std::string Usage =
    "Usage: vornlink switches mainprog.ali [non-Ada-objects] [linker-options]\n"
    "\n"
    "  mainprog.ali   the ALI file of the main program\n"
    "\n"
    "\n"
    "  --version   Display version and exit\n"
    "  --help      Display usage and exit\n"
    "\n"
    "  -f    Force object file list to be generated\n"
    "  -g    Compile binder source file with debug information\n"
    "  -n    Do not compile the binder source file\n"
    "  -P    Process files for use by Quillmap\n"
    "  -R    Do not use a run_path_option\n"
    "  -v    Verbose mode\n"
    "  -v -v Very verbose mode\n"
    "\n"
    "  -o nam     Use 'nam' as the name of the executable\n"
    "  -Bdir      Load compiler executables from dir\n"
    "  -Mmap      Create map file map\n"
    "  -M         Create map file mainprog.map\n"
    "  --ZQL=comp Use 'comp' as the compiler rather than 'zql'\n"
    "  --LINK=lnk Use 'lnk' as the linker rather than 'zql'\n"
    "\n"
    "  [non-Ada-objects]  list of non Ada object files\n"
    "  [linker-options]   other options for the linker\n";

const std::string Version_Text =
    "VORNLINK 14.2.0\n"
    "Copyright (C) 1996-2024, The Vorn Developers\n"
    "This is free software; see the source for copying conditions.\n"
    "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.\n"
    "\n";

// Each of these runs ends before a library file is read, at the latest when Link finds that the
// main's name is no regular file. That is why the table needs no compiled program or work
// directory of its own.
TEST(VornlinkE2e, CommandLineErrorsAndTexts) {
  const std::vector<E2e::Case> cases = {
      {.Name = "no argument", .Stdout = Usage, .Status = 4},
      {.Name = "lone -v",
       .Args = {"-v"},
       .Stdout = "\nVORNLINK 14.2.0\nCopyright (C) 1995-2024, The Vorn Developers\n" + Usage,
       .Status = 4},
      {.Name = "two -v",
       .Args = {"-v", "-v"},
       .Stdout = "vornlink: -v.ali not found\n",
       .Status = 4},
      {.Name = "version wins", .Args = {"--help", "x", "--version"}, .Stdout = Version_Text},
      {.Name = "help",
       .Args = {"m.ali", "--help"},
       .Stdout = Usage + "\nReport bugs to bugs@vorn.example.org\n"},
      {.Name = "vorn switch",
       .Args = {"m.ali", "-vornx"},
       .Stdout = "vornlink: invalid switch: \"-vornx\" (vorn not needed here)\n",
       .Status = 4},
      {.Name = "-o last",
       .Args = {"m.ali", "-o"},
       .Stdout = "vornlink: Missing argument for -o\n",
       .Status = 4},
      {.Name = "empty link",
       .Args = {"--LINK="},
       .Stdout = "vornlink: Missing argument for --LINK=\n",
       .Status = 4},
      {.Name = "unknown linker",
       .Args = {"--LINK=no-such-linker -x"},
       .Stdout = "vornlink: Could not locate linker: no-such-linker\n",
       .Status = 4},
      {.Name = "empty compiler",
       .Args = {"--ZQL="},
       .Stdout = "vornlink: Missing argument for --ZQL=\n",
       .Status = 4},
      {.Name = "two mains",
       .Args = {"a.ali", "b.ali"},
       .Stdout = "vornlink: cannot handle more than one ALI file\n",
       .Status = 4},
      {.Name = "no main",
       .Args = {"x.o"},
       .Stdout = "vornlink: no ali file given for link\n",
       .Status = 4},
      {.Name = "missing main",
       .Args = {"m.ali"},
       .Stdout = "vornlink: m.ali not found\n",
       .Status = 4},
      {.Name = "name without suffix",
       .Args = {"prog"},
       .Stdout = "vornlink: prog.ali not found\n",
       .Status = 4},
      {.Name = "main in a missing directory",
       .Args = {"/dev/null/x.ali"},
       .Stdout = "vornlink: /dev/null/x.ali not found\n",
       .Status = 4},
  };
  E2e::Expect_Cases("vornlink", cases);
}

// The name check is part of building the compiler's name, which Link does before it scans the
// arguments. So the missing m.ali is not reported, and the message goes to standard error under
// the name the tool was started with.
TEST(VornlinkE2e, OwnNameIsChecked) {
  Run_Result r = E2e::Run_Tool("vornlink", {.Args = {"m.ali"}, .Argv0 = "linker"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "linker: Osint.Program_Name: must end with vornlink or vornlink-14\n");
}

// Resolves symbolic links, because the driver shows the generated body by its resolved absolute
// path and the temporary directory may be reached through a link. A path that cannot be resolved
// is returned as it was given.
std::string Real_Path(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  std::string result = real != nullptr ? real : path;
  // Given a null buffer, realpath allocates the result, which the caller has to free; freeing null
  // after a failure does nothing.
  std::free(real);
  return result;
}

// The run time's library directory, "adalib" below this one, is where the "-L" items of the tests
// lead and where Find_Run_Time_Archive finds libvorn.a.
std::string Runtime_Dir() { return E2e::Stage_Dir() + "/lib/zql/mipsel-linux-qob/14"; }

// The files of the work directory whose names begin with "VORN-".
Strings Response_Files(const std::string& dir) {
  // The prefix is that of the "VORN-XXXXXX" pattern from which Make_Response_File_If_Needed makes
  // its names. A directory that cannot be opened gives an empty list.
  Strings found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string_view(e->d_name).substr(0, 5) == "VORN-") found.emplace_back(e->d_name);
    ::closedir(d);
  }
  return found;
}

// Every name in the directory, "." and ".." left out.
std::set<std::string> Names_In(const std::string& dir) {
  std::vector<std::string> names;
  File_Services::List_Directory(dir, names);
  // A set makes two listings of one directory comparable whatever order the names were read in.
  return {names.begin(), names.end()};
}

// Gives each test a directory of its own with a compiled hello program and hand-written binder
// files, so that the driver can be run without the binder. A test changes what it needs, by
// another Compile or another object and option list, and then calls Link and looks at the output
// and at the files left behind.
class HelloLink : public ::testing::Test {
 protected:
  void SetUp() override {
    E2e::Write_File(Dir / "hello.adb",
                    "with Ada.Text_IO;\nprocedure Hello is\nbegin\n   Ada.Text_IO.Put_Line "
                    "(\"Hello\");\nend Hello;\n");
    // Leaves hello.o and hello.ali, the object and the library file that the links below start
    // from.
    Compile({});
    // This list asks for the shared run time. "-shared" sets a flag and is not passed on, and
    // "-lvorn-14" is looked up without its "-14", as libvorn.a. With the archive found and the
    // flag set, the line itself goes to the linker, so "-shared" has to stand before it.
    Write_Generated_Files(
        {"./hello.o", "-L./", "-L" + Runtime_Dir() + "/adalib/", "-shared", "-lvorn-14"});
  }

  // The switches end up in hello.ali, from where the driver takes them for the generated body. A
  // failed ASSERT leaves just this function, so a test that must stop then wraps the call in
  // ASSERT_NO_FATAL_FAILURE.
  void Compile(const Strings& switches) {
    Strings args = {"-c"};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back("hello.adb");
    Run_Result r = E2e::Run_Tool("mipsel-linux-qob-zql-14", {.Args = args, .Work_Dir = Dir.Path()});
    ASSERT_EQ(r.Status, 0) << r.Stderr;
  }

  // The binder's files for the program, with the given object and option list.
  void Write_Generated_Files(const Strings& items) {
    E2e::Write_File(Dir / "b~hello.ads", "package ada_main is\nend ada_main;\n");
    // The text follows the binder's layout because it is used twice: the driver reads the list at
    // its end, and the compiler compiles the whole.
    std::string body =
        "pragma Warnings (Off);\n"
        "package body ada_main is\n"
        "   procedure adainit is\n"
        "   begin\n"
        "      Ada.Text_Io'Elab_Body;\n"
        "      System.Standard_Library'Elab_Body;\n"
        "   end adainit;\n"
        "\n"
        "   procedure Ada_Main_Program;\n"
        "   pragma Import (Ada, Ada_Main_Program, \"_ada_hello\");\n"
        "\n"
        "   function main (argc : Integer; argv : System.Address; envp : System.Address)\n"
        "      return Integer\n"
        "   is\n"
        "   begin\n"
        "      adainit;\n"
        "      Ada_Main_Program;\n"
        "      return (vorn_exit_status);\n"
        "   end;\n"
        "\n"
        "--  BEGIN Object file/option list\n";
    // Each item is an Ada comment, so the list does not disturb the compilation of the body.
    for (const std::string& item : items) body += "   --   " + item + "\n";
    // The three blanks after "list" belong to the marker: End_List_Line has them too.
    body += "--  END Object file/option list   \n\nend ada_main;\n";
    E2e::Write_File(Dir / "b~hello.adb", body);
  }

  // Runs in the work directory, so tests can give plain file names and the generated files are
  // found beside hello.ali.
  Run_Result Link(const Strings& args, const Strings& env = {}) {
    return E2e::Run_Tool("vornlink", {.Args = args, .Env = env, .Work_Dir = Dir.Path()});
  }

  // True with all three files present, so it also shows that the body was compiled. It is not the
  // opposite of No_Generated_File: with one or two of the files left, both are false.
  bool Generated_Files_Stay() {
    return E2e::File_Exists(Dir / "b~hello.ads") && E2e::File_Exists(Dir / "b~hello.adb") &&
           E2e::File_Exists(Dir / "b~hello.o");
  }
  bool No_Generated_File() {
    return !E2e::File_Exists(Dir / "b~hello.ads") && !E2e::File_Exists(Dir / "b~hello.adb") &&
           !E2e::File_Exists(Dir / "b~hello.o");
  }

  // The link command is echoed with this full path, while the compile command is echoed with the
  // bare program name.
  std::string Compiler() { return E2e::Stage_Dir() + "/bin/mipsel-linux-qob-zql-14"; }
  std::string Body_Path() { return Real_Path(Dir.Path()) + "/b~hello.adb"; }
  std::string Banner() {
    return "\nVORNLINK 14.2.0\nCopyright (C) 1995-2024, The Vorn Developers\n";
  }

  E2e::Temp_Dir Dir;
};

TEST_F(HelloLink, LinksAndRuns) {
  // A text file in the executable's place: the run at the end can print "Hello" only if the link
  // replaced it.
  E2e::Write_File(Dir / "hello", "an old executable");
  Run_Result r = Link({"hello.ali"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_TRUE(No_Generated_File());
  // The cleanup takes the binder's own object, b~hello.o, and must leave the objects of the
  // program.
  EXPECT_TRUE(E2e::File_Exists(Dir / "hello.o"));
  Run_Result program = E2e::Run(Dir / "hello");
  EXPECT_EQ(program.Status, 0);
  EXPECT_EQ(program.Stdout, "Hello\n");
}

TEST_F(HelloLink, VerboseShowsTheRecordedSwitchesAndBothCommands) {
  // The main's recorded switches: "-I" and "-vorn" ones are dropped, "--RTS="
  // stays (and selects the run time), "-mrtp" goes to the linker too.
  ASSERT_NO_FATAL_FAILURE(Compile({"-O2", "-mrtp", "-vornwa", "-I.", "--RTS=" + Runtime_Dir()}));
  // The map file takes its name from the main, not from "-o", so "-M" gives hello.map although the
  // executable is greeting.
  Run_Result r = Link({"-v", "hello.ali", "-o", "greeting", "-M"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  // The second command shows the order in which Link_And_Finish joins its parts: the binder's
  // object, the other objects, then the options. Among these "-mrtp" comes first, since the
  // library file is read before "-o" is appended, and the binder's lines follow. "-shared-libzql"
  // is added at the end because no linker was named and neither support library switch was
  // present.
  EXPECT_EQ(r.Stdout, Banner() + "mipsel-linux-qob-zql-14 -c -O2 -mrtp --RTS=" + Runtime_Dir() +
                          " -vornA -vornWb -vorniw -vornws " + Body_Path() + "\n" + Compiler() +
                          " b~hello.o ./hello.o -mrtp -o greeting -Wl,-Map,hello.map -L./ -L" +
                          Runtime_Dir() + "/adalib/ -lvorn-14 -shared-libzql\n");
  EXPECT_EQ(E2e::Run(Dir / "greeting").Stdout, "Hello\n");
}

TEST_F(HelloLink, RecordedRunTimeSelectsTheTargetParameters) {
  std::string ali = E2e::Read_File(Dir / "hello.ali");
  ASSERT_NE(ali.find("\nP"), std::string::npos);
  // The position found is that of the line end before the "P" line; one further is the start of
  // that line, so the new "A" line goes in whole just ahead of it.
  ali.insert(ali.find("\nP") + 1, "A --RTS=" + Dir.Path() + "/rts\n");
  E2e::Write_File(Dir / "hello.ali", ali);
  // The parent comes first in the list, as mkdir makes one level at a time. The directories stay
  // empty, so this run time is accepted as a place to look but has no system.ads.
  for (const char* dir : {"rts", "rts/adainclude", "rts/adalib"})
    ASSERT_EQ(::mkdir((Dir / dir).c_str(), 0777), 0);
  Run_Result r = Link({"hello.ali"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(
      r.Stdout,
      "fatal error, run-time library not installed correctly\ncannot locate file system.ads\n");
  // Another compiler, or "-n", takes no recorded switch.
  r = Link({"hello.ali", "-n"});
  EXPECT_EQ(r.Status, 4);  // no object of the generated body to link
  // The run now gets as far as the linker, which shows that the recorded "--RTS=" was left out and
  // the target parameters were found elsewhere.
  EXPECT_EQ(r.Stdout, "vornlink: error when calling " + Compiler() + "\n");
}

TEST_F(HelloLink, ResponseFileListedAndRemoved) {
  // "-f" forces a response file for a command far below the length limit, and the second "-v" has
  // its content listed. That "-v" is also handed on to both the compiler and the linker.
  Run_Result r = Link({"-v", "-v", "-f", "hello.ali"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  size_t at = r.Stdout.find("-Wl,@VORN-");
  ASSERT_NE(at, std::string::npos) << r.Stdout;
  // "-Wl,@" has 5 characters, and the name after it has 11: "VORN-" and the six that replace the
  // X's.
  std::string name = r.Stdout.substr(at + 5, 11);
  // The one object of the list has its place taken by the "-Wl,@" switch and appears in the listed
  // content instead. The binder's object is not part of the response file; it stays the first
  // argument of the command.
  EXPECT_EQ(r.Stdout, Banner() + "mipsel-linux-qob-zql-14 -c -vornA -vornWb -vorniw -v -vornws " +
                          Body_Path() + "\n" + Compiler() + " b~hello.o -Wl,@" + name +
                          " -v -o hello -L./ -L" + Runtime_Dir() +
                          "/adalib/ -lvorn-14 -shared-libzql\n\nResponse file (" + name +
                          ") content :\n./hello.o\n\n");
  EXPECT_EQ(Response_Files(Dir.Path()), Strings{});
  EXPECT_EQ(E2e::Run(Dir / "hello").Stdout, "Hello\n");
}

TEST_F(HelloLink, FailedLinkKeepsTheGeneratedFiles) {
  E2e::Write_File(Dir / "hello", "an old executable");
  // The environment setting makes the link step fail after the body has been compiled.
  Run_Result r = Link({"-f", "hello.ali"}, {"ZQL_STANDIN_LINK_FAIL=hello"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stdout, "vornlink: error when calling " + Compiler() + "\n");
  // Link_And_Finish ends the process on a failed link before it gets to the removal of the
  // binder's files.
  EXPECT_TRUE(Generated_Files_Stay());
  // The old file was removed before the link and the linker's own output after it failed, so
  // nothing that could be taken for a fresh program is left.
  EXPECT_FALSE(E2e::File_Exists(Dir / "hello"));
  EXPECT_EQ(Response_Files(Dir.Path()), Strings{});
}

TEST_F(HelloLink, FailedCompileRemovesTheResponseFile) {
  // The program "false" fails whatever its arguments are. The response file exists by then,
  // because it is made while the list is read, before the compilation.
  Run_Result r = Link({"-f", "hello.ali", "--ZQL=false"});
  EXPECT_EQ(r.Status, 4);
  // The driver adds no message of its own when the compiler fails.
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(Response_Files(Dir.Path()), Strings{});
  EXPECT_TRUE(E2e::File_Exists(Dir / "b~hello.adb"));
}

// A response file written onto a full disk ends the link with its message,
// and neither it nor its temporary is left.
TEST_F(HelloLink, FullDiskLeavesNoResponseFile) {
  // Comparing the whole directory before and after also finds a leftover temporary, whose name the
  // test does not need to know.
  const std::set<std::string> before = Names_In(Dir.Path());
  Run_Result r =
      Link({"-f", "hello.ali"},
           {std::string(File_Services::Fake_File_System::Environment_Variable) + "=disk-full"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stdout, "vornlink: Error generating response file: disk full\n");
  EXPECT_EQ(r.Stderr, "");
  EXPECT_EQ(Names_In(Dir.Path()), before);
}

TEST_F(HelloLink, InterruptedLinkLeavesNoResponseFile) {
  // The harness's probe stands in for a compiler that takes a while.
  Process_Services::Spawn_Options options;
  options.Working_Directory = Dir.Path();
  options.Environment_Changes = {"PATH=" + E2e::Stage_Dir() + "/bin:/usr/bin:/bin"};
  // Started without waiting, because the signal has to be sent while the driver is still at work.
  // The value of "--ZQL=" is split into words, so the probe gets "sleep:3" as its first argument.
  Process_Services::Process_Id pid = Process_Services::Spawn_No_Wait(
      E2e::Stage_Program("vornlink"),
      {"-f", "hello.ali", std::string("--ZQL=") + VORN_E2E_PROBE + " sleep:3"}, options);
  ASSERT_NE(pid, Process_Services::Invalid_Pid);
  // Until the link driver catches interrupts and has written its response
  // file for the compilation.
  EXPECT_TRUE(Test_Support::Wait_Until([&] {
    // Both conditions are needed. Before the driver catches the signal, its default action would
    // end the process without a cleanup; before the file exists, finding none afterwards would
    // prove nothing.
    return Test_Support::Catches_Signal(pid, SIGINT) && !Response_Files(Dir.Path()).empty();
  }));
  EXPECT_EQ(Response_Files(Dir.Path()).size(), 1u);
  EXPECT_TRUE(Process_Services::Kill_Child(pid, false));
  // The limit of 60 seconds keeps a driver that does not end from blocking the test run; it is
  // then killed and waited for, so that no child is left, and the checks below fail.
  Process_Services::Wait_Result r = Process_Services::Wait_Child(pid, 60'000);
  if (r.Timed_Out) {
    Process_Services::Kill_Child(pid, true);
    Process_Services::Wait_Child(pid);
  }
  EXPECT_EQ(r.Pid, pid);
  // The status of a process ended by a signal is 128 plus its number, so 130 for SIGINT.
  EXPECT_EQ(r.Status, 128 + SIGINT);
  EXPECT_EQ(Response_Files(Dir.Path()), Strings{});
}

// An interrupt signal while the linker writes the executable (a linker
// that writes part of it and blocks): the signal reaches the linker, and
// once it has ended the run ends by the signal, leaving neither the
// executable nor a response file; the generated files stay, as after a
// failed link.  The next link makes the executable.
TEST_F(HelloLink, InterruptedLinkLeavesNoExecutable) {
  // The program's path with ".ready" added names the file by which it tells that it is at work;
  // the harness waits for that file before it sends the signal.
  const std::string linker = E2e::Write_Blocking_Program(Dir.Path(), "blocking-linker");
  struct Case {
    int Signal;
    bool Group;
  } cases[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}};
  // The signals are sent both to the driver alone, where the linker depends on On_Interrupt
  // handing them on, and to the whole process group.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.Signal)) + (c.Group ? " to the group" : ""));
    // Written anew for each round, since the round before must have removed it.
    E2e::Write_File(Dir / "hello", "an old executable");
    Run_Result r = E2e::Run_Tool("vornlink", {.Args = {"-f", "hello.ali", "--LINK=" + linker},
                                              .Work_Dir = Dir.Path(),
                                              .Interrupt_Signal = c.Signal,
                                              .Interrupt_When = linker + ".ready",
                                              .Interrupt_Group = c.Group});
    E2e::Stop_Blocking_Program(linker + ".ready");
    // Shows that the signal came while the linker was running. The file is then deleted, because a
    // leftover one would have the next round's signal sent too early.
    EXPECT_TRUE(E2e::File_Exists(linker + ".ready"));
    ::unlink((linker + ".ready").c_str());
    // Run_Linker waits for the linker, removes the executable and then ends the process by the
    // same signal, so a caller sees the signal itself and not an ordinary exit.
    EXPECT_EQ(r.Signal, c.Signal);
    EXPECT_EQ(r.Status, 128 + c.Signal);
    // Run_Linker does not return after an interrupt, so the message about the failed linker call
    // is not printed.
    EXPECT_EQ(r.Stdout, "");
    EXPECT_FALSE(E2e::File_Exists(Dir / "hello"));
    EXPECT_EQ(Response_Files(Dir.Path()), Strings{});
    EXPECT_TRUE(Generated_Files_Stay());
  }
  // "-n" links the b~hello.o that the interrupted rounds left, so this also shows that the kept
  // object is usable.
  Run_Result r = Link({"-n", "hello.ali"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  EXPECT_EQ(E2e::Run(Dir / "hello").Stdout, "Hello\n");
}

TEST_F(HelloLink, DebuggingSwitchKeepsTheGeneratedFilesAndNoCompileReusesThem) {
  Run_Result r = Link({"-g", "hello.ali"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  // "-g" keeps the files for the debugger's sake, and the second link depends on the b~hello.o
  // among them.
  EXPECT_TRUE(Generated_Files_Stay());
  ::unlink((Dir / "hello").c_str());
  r = Link({"-n", "-v", "hello.ali"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  // No compile command is echoed: the link uses the object from the first run.
  EXPECT_EQ(r.Stdout, Banner() + Compiler() + " b~hello.o ./hello.o -o hello -L./ -L" +
                          Runtime_Dir() + "/adalib/ -lvorn-14 -shared-libzql\n");
  // Without "-g" the second run cleans up, even though it did not make these files itself.
  EXPECT_TRUE(No_Generated_File());
  EXPECT_EQ(E2e::Run(Dir / "hello").Stdout, "Hello\n");
}

TEST_F(HelloLink, ExecutableNamedLikeASourceIsRefused) {
  const std::string source = E2e::Read_File(Dir / "hello.adb");
  // The plain name is matched directly against the unit's source name. With "-n" or another
  // compiler no switches are taken from the library file, but its units must still be known.
  // "./hello.adb" and the absolute path differ as text, so they are refused through the comparison
  // of the files themselves.
  for (const Strings& args :
       {Strings{"-o", "hello.adb", "hello.ali"}, Strings{"-n", "-o", "hello.adb", "hello.ali"},
        Strings{"--ZQL=false", "-o", "hello.adb", "hello.ali"},
        Strings{"-o", "./hello.adb", "hello.ali"}, Strings{"-o", Dir / "hello.adb", "hello.ali"}}) {
    Run_Result r = Link(args);
    EXPECT_EQ(r.Status, 4) << args[0];
    // The name follows "-o", which is the first or the second argument: with "-o" first the index
    // is 1 + 0, with "-n" or "--ZQL=false" first it is 1 + 1. The message repeats the name as it
    // was given.
    EXPECT_EQ(r.Stdout, "vornlink: executable name \"" + args[1 + (args[0] != "-o")] +
                            "\" matches source file name \"hello.adb\"\n");
    EXPECT_EQ(E2e::Read_File(Dir / "hello.adb"), source);
    // The refusal comes before the compilation, so b~hello.o need not exist and the body alone is
    // enough.
    EXPECT_TRUE(Generated_Files_Stay() || E2e::File_Exists(Dir / "b~hello.adb"));
  }
}

TEST_F(HelloLink, QuillmapModeCompilesOnly) {
  // "-f" makes a response file although this mode starts no linker, so the early way out of Link
  // has to delete it.
  Run_Result r = Link({"-P", "-f", "-v", "hello.ali"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  EXPECT_EQ(r.Stdout,
            Banner() +
                "mipsel-linux-qob-zql-14 -c -vornA -vornWb -vorniw -x adascil -vorncC -vornws " +
                Body_Path() + "\n");
  EXPECT_TRUE(E2e::File_Exists(Dir / "b~hello.adb"));
  EXPECT_FALSE(E2e::File_Exists(Dir / "hello"));
  EXPECT_EQ(Response_Files(Dir.Path()), Strings{});
}

TEST_F(HelloLink, ExecutableElsewhereWithASourcesNameIsReplaced) {
  ASSERT_EQ(::mkdir((Dir / "out").c_str(), 0777), 0);
  // The last part of the name equals the source's name, but it is a different file, so
  // Remove_Old_Executable has to delete it and not refuse the link.
  E2e::Write_File(Dir / "out/hello.adb", "an old executable");
  Run_Result r = Link({"-o", "out/hello.adb", "hello.ali"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  EXPECT_EQ(E2e::Run(Dir / "out/hello.adb").Stdout, "Hello\n");
}

TEST_F(HelloLink, StaticRunTimeLinksTheArchive) {
  // With "-static" before it, "-lvorn" is replaced by the path of libvorn.a found along the "-L"
  // directories. The name does not end in "14", so it is looked up unshortened.
  Write_Generated_Files({"./hello.o", "-L" + Runtime_Dir() + "/adalib/", "-static", "-lvorn"});
  // "test" draws the warning about the shell command, after which the link goes on.
  Run_Result r = Link({"-v", "hello.ali", "-o", "test"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  // "-static" in the binder's list concerns the run-time library alone; the support library keeps
  // its shared default.
  EXPECT_EQ(r.Stdout,
            Banner() +
                "vornlink: warning: executable name \"test\" may conflict with shell command\n" +
                "mipsel-linux-qob-zql-14 -c -vornA -vornWb -vorniw -vornws " + Body_Path() + "\n" +
                Compiler() + " b~hello.o ./hello.o -o test -L" + Runtime_Dir() + "/adalib/ " +
                Runtime_Dir() + "/adalib/libvorn.a -shared-libzql\n");
  EXPECT_EQ(E2e::Run(Dir / "test").Stdout, "Hello\n");
}

TEST_F(HelloLink, LinkerGivenAddsNoSupportLibrarySwitch) {
  Write_Generated_Files({"./hello.o", "-L" + Runtime_Dir() + "/adalib/", "-static", "-lvorn"});
  // The value is split into words: the first is the program, located on PATH, and "-s" becomes an
  // option, placed after the binder's lines. Naming a linker, even the usual one, also drops the
  // support library switch.
  Run_Result r = Link({"-v", "hello.ali", "--LINK=mipsel-linux-qob-zql-14 -s"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  EXPECT_EQ(r.Stdout, Banner() + "mipsel-linux-qob-zql-14 -c -vornA -vornWb -vorniw -vornws " +
                          Body_Path() + "\n" + Compiler() + " b~hello.o ./hello.o -o hello -L" +
                          Runtime_Dir() + "/adalib/ " + Runtime_Dir() + "/adalib/libvorn.a -s\n");
  EXPECT_EQ(E2e::Run(Dir / "hello").Stdout, "Hello\n");
}

TEST_F(HelloLink, BodyWithoutTheListIsRefused) {
  E2e::Write_File(Dir / "b~hello.adb", "package body ada_main is\nend ada_main;\n");
  Run_Result r = Link({"hello.ali"});
  EXPECT_EQ(r.Status, 4);
  // A body that opens but has no list gives another message than one that cannot be opened, which
  // the second half checks.
  EXPECT_EQ(r.Stdout, "vornlink: Error reading binder output\n");
  ::unlink((Dir / "b~hello.adb").c_str());
  r = Link({"hello.ali"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stdout, "vornlink: Failed to open binder output\n");
}

// The whole chain: the staged binder writes the generated main program of a
// two-unit program, and the link driver compiles it, links and cleans up.
TEST_F(HelloLink, ProgramBoundByTheBinderLinksAndRuns) {
  for (const char* name : {"b~hello.ads", "b~hello.adb"}) ::unlink((Dir / name).c_str());
  E2e::Write_File(Dir / "greet.ads", "package Greet is\n   procedure Say;\nend Greet;\n");
  E2e::Write_File(Dir / "greet.adb",
                  "with Ada.Text_IO;\npackage body Greet is\n   procedure Say is\n   begin\n"
                  "      Ada.Text_IO.Put_Line (\"Hello from Greet\");\n   end Say;\nend Greet;\n");
  E2e::Write_File(Dir / "main.adb",
                  "with Greet;\nprocedure Main is\nbegin\n   Greet.Say;\nend Main;\n");
  for (const char* source : {"greet.adb", "main.adb"}) {
    Run_Result c =
        E2e::Run_Tool("mipsel-linux-qob-zql-14", {.Args = {"-c", source}, .Work_Dir = Dir.Path()});
    ASSERT_EQ(c.Status, 0) << source << c.Stderr;
  }
  Run_Result b = E2e::Run_Tool("vornbind", {.Args = {"main.ali"}, .Work_Dir = Dir.Path()});
  ASSERT_EQ(b.Status, 0) << b.Stdout << b.Stderr;
  ASSERT_TRUE(E2e::File_Exists(Dir / "b~main.ads"));
  ASSERT_TRUE(E2e::File_Exists(Dir / "b~main.adb"));

  Run_Result r = Link({"-v", "main.ali"});
  ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  // The objects and options here come from the binder's own list, so this also checks that the
  // driver reads what the binder really writes.
  EXPECT_EQ(r.Stdout, Banner() + "mipsel-linux-qob-zql-14 -c -vornA -vornWb -vorniw -vornws " +
                          Real_Path(Dir.Path()) + "/b~main.adb\n" + Compiler() +
                          " b~main.o ./greet.o ./main.o -o main -L./ -L" + Runtime_Dir() +
                          "/adalib/ -lvorn-14 -shared-libzql\n");
  // The four names that Link_And_Finish removes, with the library file that the other cleanup
  // checks leave out.
  for (const char* name : {"b~main.ads", "b~main.adb", "b~main.o", "b~main.ali"})
    EXPECT_FALSE(E2e::File_Exists(Dir / name)) << name;
  Run_Result program = E2e::Run(Dir / "main");
  EXPECT_EQ(program.Status, 0);
  EXPECT_EQ(program.Stdout, "Hello from Greet\n");
}

TEST_F(HelloLink, OwnDirectoryComesFirstOnPath) {
  // Started through a path, the driver finds its companions beside itself
  // although PATH names no directory of the tool set.
  Run_Result r =
      E2e::Run(E2e::Stage_Program("vornlink"),
               {.Args = {"hello.ali"}, .Env = {"PATH=/usr/bin:/bin"}, .Work_Dir = Dir.Path()});
  EXPECT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
  // The same program under a name without a directory: Set_Up_Path leaves PATH as it is, and the
  // compiler is not found.
  r = E2e::Run(E2e::Stage_Program("vornlink"),
               {.Args = {"hello.ali"},
                .Env = {"PATH=/usr/bin:/bin", "PLMQ_ROOT=" + E2e::Stage_Dir()},
                .Argv0 = "vornlink",
                .Work_Dir = Dir.Path()});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stdout, "vornlink: Couldn't locate mipsel-linux-qob-zql-14\n");
}

}  // namespace
