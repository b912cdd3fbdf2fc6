// The staged binder as one program: the switches reaching the order and
// the generator, the two order models and their listings, where each
// listing goes, the phases that an error stops, and a generated program
// that the staged link driver links and that runs.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bind/bind_e2e_support.h"
#include "core/fake_file_system.h"
#include "tests/e2e/harness.h"

namespace {

using Bind_E2e::Bind;
using Strings = std::vector<std::string>;

// The files of DIR, hidden ones included.
std::set<std::string> Files_In(const std::string& dir) {
  std::set<std::string> names;
  // A directory that cannot be opened gives an empty set, the same as one without files. Only
  // names are kept, so two equal sets say nothing about contents; the tests that care read the
  // files as well.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
        names.insert(e->d_name);
    ::closedir(d);
  }
  return names;
}

// True when LINE is a whole line of TEXT. The newline put in front of TEXT lets its first line
// match too, and the one after LINE means that a last line without a newline does not count.
// Leading blanks are part of the match: "      adainit;" is not found where the text has "
// adainit;".
bool Has_Line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Hello withs Greet, whose body has elaboration code, and Quiet, a spec
// without a body; all compiled by the stand-in with real objects.
class HelloProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    E2e::Write_File(Dir / "greet.ads", "package Greet is\n   procedure Hi;\nend Greet;\n");
    // The statements after the body's "begin" run when Greet is elaborated, not when Hi is called.
    // The program's output therefore shows whether that elaboration came before the main
    // procedure.
    E2e::Write_File(Dir / "greet.adb",
                    "with Ada.Text_IO;\npackage body Greet is\n   procedure Hi is\n   begin\n"
                    "      Ada.Text_IO.Put_Line (\"Hi\");\n   end Hi;\nbegin\n"
                    "   Ada.Text_IO.Put_Line (\"Greet elaborated\");\nend Greet;\n");
    E2e::Write_File(Dir / "quiet.ads", "package Quiet is\n   X : Integer;\nend Quiet;\n");
    E2e::Write_File(
        Dir / "hello.adb",
        "with Greet;\nwith Quiet;\nprocedure Hello is\nbegin\n   Greet.Hi;\nend Hello;\n");
    // Greet's spec is not compiled by itself: greet.ali, made from the body, holds the units of
    // both. Quiet has no body, so its spec is the source to compile. The assertion macro is needed
    // because a fatal failure inside a helper returns from that helper only, and the tests would
    // then bind an incomplete set of library files.
    for (const char* source : {"greet.adb", "quiet.ads", "hello.adb"}) {
      ASSERT_NO_FATAL_FAILURE(Bind_E2e::Compile(Dir, source));
    }
  }

  // Body and Spec read the files anew at each call, under the default names for a main called
  // hello. Call them after the run in question; a run with "-o" writes elsewhere and is not seen
  // here.
  std::string Body() { return E2e::Read_File(Dir / "b~hello.adb"); }
  std::string Spec() { return E2e::Read_File(Dir / "b~hello.ads"); }

  E2e::Temp_Dir Dir;
};

// The "-l" listing of the closure, the same in the graph model and the
// optimistic legacy one.
const std::string Listed_Order =
    "\nELABORATION ORDER\n"
    "   ada (spec)\n"
    "   system (spec)\n"
    "   system.standard_library (spec)\n"
    "   system.standard_library (body)\n"
    "   ada.text_io (spec)\n"
    "   ada.text_io (body)\n"
    "   greet (spec)\n"
    "   greet (body)\n"
    "   quiet (spec)\n"
    "   hello (body)\n"
    "\n";

// The same ten units in the form that "-Z" gives: no title, no indentation and no empty lines.
// Keep it in step with Listed_Order.
const std::string Plain_Order =
    "ada (spec)\nsystem (spec)\nsystem.standard_library (spec)\nsystem.standard_library (body)\n"
    "ada.text_io (spec)\nada.text_io (body)\ngreet (spec)\ngreet (body)\nquiet (spec)\n"
    "hello (body)\n";

// Every row is run with "-c" and compared in full on both streams. In the row with "-p", hello's
// body comes before greet's body: that is still a valid order, because hello withs only the spec
// of Greet, and nothing there asks for its body first.
TEST_F(HelloProgram, BothModelsAndTheirListings) {
  struct Case {
    const char* Name;
    Strings Args;
    std::string Stdout;
    // Empty unless a row says otherwise, so an unexpected warning fails the row; only the "-p" row
    // expects any.
    std::string Stderr = "";
  } cases[] = {
      {"graph -l", {"-l"}, Listed_Order},
      {"legacy -l", {"-H", "-l"}, Listed_Order},
      {"legacy -p -l",
       {"-H", "-p", "-l"},
       "\nELABORATION ORDER\n"
       "   system (spec)\n"
       "   system.standard_library (spec)\n"
       "   ada (spec)\n"
       "   system.standard_library (body)\n"
       "   ada.text_io (spec)\n"
       "   ada.text_io (body)\n"
       "   quiet (spec)\n"
       "   greet (spec)\n"
       "   hello (body)\n"
       "   greet (body)\n"
       "\n",
       "warning: use of -p switch questionable\n"
       "warning: since all units compiled with static elaboration model\n"},
      {"legacy -l -Z", {"-H", "-l", "-Z"}, Plain_Order},
      {"legacy -e",
       {"-H", "-e"},
       "\n                 ELABORATION ORDER DEPENDENCIES\n\n"
       "  \"greet (spec)\" must be elaborated before \"hello (body)\"\n"
       "     reason: with clause\n\n"
       "  \"quiet (spec)\" must be elaborated before \"hello (body)\"\n"
       "     reason: with clause\n\n"
       "  \"greet (spec)\" must be elaborated before \"greet (body)\"\n"
       "     reason: spec always elaborated before body\n\n"
       "\n"},
      {"graph -e",
       {"-e"},
       "\nELABORATION ORDER DEPENDENCIES\n\n"
       "   unit \"greet (spec)\" must be elaborated before unit \"greet (body)\"\n"
       "     reason: spec must be elaborated before body\n"
       "   unit \"greet (spec)\" must be elaborated before unit \"hello (body)\"\n"
       "     reason: unit \"hello (body)\" has with clause for unit \"greet (spec)\"\n"
       "   unit \"quiet (spec)\" must be elaborated before unit \"hello (body)\"\n"
       "     reason: unit \"hello (body)\" has with clause for unit \"quiet (spec)\"\n"
       "\n"},
      {"legacy -R",
       {"-H", "-R"},
       "\nREFERENCED SOURCES\n   hello.adb\n   quiet.ads\n   greet.adb\n   greet.ads\n\n"},
      {"graph -R -Z", {"-R", "-Z"}, "hello.adb\nquiet.ads\ngreet.adb\ngreet.ads\n"},
      {"legacy -Ra -Z",
       {"-H", "-Ra", "-Z"},
       "hello.adb\nquiet.ads\ngreet.adb\ngreet.ads\na-textio.adb\na-textio.ads\ns-stalib.adb\n"
       "s-stalib.ads\nsystem.ads\nada.ads\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Strings args = c.Args;
    // The row's switches go between "-c" and the main unit's name, so the row's own switch order
    // is kept. The copy in args leaves the table itself unchanged.
    args.insert(args.begin(), "-c");
    args.push_back("hello");
    E2e::Run_Result r = Bind(Dir, args);
    EXPECT_EQ(r.Stdout, c.Stdout);
    EXPECT_EQ(r.Stderr, c.Stderr);
    EXPECT_EQ(r.Status, 0);
  }
}

// "-f" reaches both models: quiet's spec is forced before greet's.
TEST_F(HelloProgram, ForcedOrderInBothModels) {
  // This is the reverse of what both models choose by themselves, where quiet's spec comes after
  // greet's body. A file that was ignored would therefore show in the listing. The forced pair is
  // itself listed first, as "quiet (spec) <-- greet (spec)", even with "-Z".
  E2e::Write_File(Dir / "forced.txt", "quiet (spec)\ngreet (spec)\n");
  for (const Strings& model : {Strings{}, Strings{"-H"}}) {
    SCOPED_TRACE(model.empty() ? "graph" : "legacy");
    Strings args = model;
    args.insert(args.end(), {"-c", "-l", "-Z", "-fforced.txt", "hello"});
    E2e::Run_Result r = Bind(Dir, args);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Stderr, "");
    EXPECT_EQ(r.Stdout,
              "quiet (spec) <-- greet (spec)\n"
              "ada (spec)\nsystem (spec)\nsystem.standard_library (spec)\n"
              "system.standard_library (body)\nada.text_io (spec)\nada.text_io (body)\n"
              "quiet (spec)\ngreet (spec)\ngreet (body)\nhello (body)\n");
  }
}

// The generated elaboration calls, in their order.
Strings Elaboration_Calls(const std::string& body) {
  Strings calls;
  size_t start = 0;
  while (start < body.size()) {
    size_t end = body.find('\n', start);
    std::string line = body.substr(start, end - start);
    start = end + 1;
    // The mark is found in spec and body calls alike, so an unexpected 'Elab_Spec call would be
    // returned too. The line is kept with its indentation, which the expected strings must repeat.
    if (line.find("'Elab_") != std::string::npos) calls.push_back(line);
  }
  return calls;
}

TEST_F(HelloProgram, LinksAndRunsWithTheDefaultExitStatus) {
  // The third model, "-H" with "-p", orders the units differently from the other two, yet the
  // generated calls and the program's output must be the same for all three. Each round binds,
  // links and runs anew over the files of the round before.
  for (const Strings& model : {Strings{}, Strings{"-H"}, Strings{"-H", "-p"}}) {
    SCOPED_TRACE(model.empty() ? "graph" : model.back());
    Strings args = model;
    args.insert(args.end(), {"-X3", "hello"});
    E2e::Run_Result r = Bind(Dir, args);
    ASSERT_EQ(r.Status, 0) << r.Stderr;
    EXPECT_EQ(r.Stdout, "");
    // Three calls for ten units: a unit without elaboration code gets none. The main procedure is
    // not elaborated by such a call either, which is why moving hello's body in the order does not
    // change this list.
    const Strings calls = Elaboration_Calls(Body());
    EXPECT_EQ(calls, (Strings{"      System.Standard_Library'Elab_Body;",
                              "      Ada.Text_Io'Elab_Body;", "      Greet'Elab_Body;"}));
    EXPECT_TRUE(Has_Line(Body(), "      Set_Exit_Status (3);"));

    r = E2e::Run_Tool("vornlink", {.Args = {"hello.ali"}, .Work_Dir = Dir.Path()});
    ASSERT_EQ(r.Status, 0) << r.Stdout << r.Stderr;
    EXPECT_EQ(r.Stdout + r.Stderr, "");
    E2e::Run_Result program = E2e::Run(Dir / "hello", {.Work_Dir = Dir.Path()});
    // Greet's elaboration line must come before "Hi", which the main prints through Greet. The
    // status 3 comes from "-X3" alone, since Hello is a procedure and returns no value.
    EXPECT_EQ(program.Stdout, "Greet elaborated\nHi\n");
    EXPECT_EQ(program.Status, 3);
  }
}

// Each switch that the generator reads, given on the real command line,
// changes the generated files as it should.
TEST_F(HelloProgram, GeneratorSwitchesOnTheCommandLine) {
  // The main uses the secondary stack and Initialize_Scalars, so that the
  // settings of both are generated.
  std::string ali = E2e::Read_File(Dir / "hello.ali");
  // The newline in the pattern ties the match to the start of a line, so a "P" elsewhere in the
  // file is not taken for the key.
  const size_t p_line = ali.find("\nP");
  ASSERT_NE(p_line, std::string::npos);
  // Position p_line + 2 is just past the newline and the "P", so the new parameter becomes the
  // first on that line. The unit line is looked up only after this insertion, because the
  // insertion moves everything behind it by three characters.
  ali.insert(p_line + 2, " SS");
  // The match starts at the newline before "U", so the search for the line's end must begin one
  // further on; otherwise it would find that same newline. With a match at 100, the search starts
  // at 101 and gives the end of the unit line, where " IS" is then appended.
  const size_t u_end = ali.find('\n', ali.find("\nU hello%b") + 1);
  ali.insert(u_end, " IS");
  E2e::Write_File(Dir / "hello.ali", ali);
  // Greet keeps an elaboration counter, which "-F" and "-k" decide to test.
  std::string greet = E2e::Read_File(Dir / "greet.ali");
  // Both units of greet.ali are marked, the body's line and the spec's. Each position is searched
  // for in the text as already changed, so the first insertion cannot make the second one land in
  // the wrong place.
  for (const char* line : {"greet%b greet.adb", "greet%s greet.ads"}) {
    const size_t start = greet.find(std::string("\nU ") + line);
    ASSERT_NE(start, std::string::npos) << line;
    const size_t end = greet.find('\n', start + 1);
    greet.insert(end, " EE");
  }
  E2e::Write_File(Dir / "greet.ali", greet);

  // Several rows check a conversion and not just a copy: "-d64k" is 64 * 1024 = 65536, "-D2m" is 2
  // * 1024 * 1024 = 2097152, "-T5" is 5 * 1000 = 5000, and the letters of "-Shi" arrive in upper
  // case.
  struct Case {
    Strings Args;
    // Spec_Lines and Absent may be left out of a row. Indentation carries meaning in the rows on
    // Greet's call: six blanks mean an unconditional call, nine mean a call inside an "if" that
    // tests the elaboration counter. So "-F" expects the nine-blank form, while "-n" with "-k"
    // expects six and forbids nine.
    Strings Body_Lines, Spec_Lines = {}, Absent = {};
  } cases[] = {
      {{"-X7"}, {"      Set_Exit_Status (7);"}},
      {{"-u50"}, {"      Initialize_Stack_Analysis (50);", "      Output_Results;"}},
      {{"-d64k"}, {"      Default_Stack_Size := 65536;"}},
      {{"-D2m", "-Q2"},
       {"      Default_Secondary_Stack_Size := 2097152;", "      Binder_Sec_Stacks_Count := 2;"}},
      {{"-T5"}, {"      Time_Slice_Value := 5000;"}},
      {{"-W8"}, {"      WC_Encoding := '8';"}},
      {{"-Shi"}, {"      System.Scalar_Values.Initialize ('H', 'I');"}},
      {{"-S0A"}, {"      System.Scalar_Values.Initialize ('0', 'A');"}},
      {{"-Es"}, {"      Exception_Tracebacks := 1;", "      Exception_Tracebacks_Symbolic := 1;"}},
      {{"-E"},
       {"      Exception_Tracebacks := 1;"},
       {},
       {"      Exception_Tracebacks_Symbolic := 1;"}},
      {{"-y"}, {"      Leap_Seconds_Support := 1;"}},
      {{"-xdr"}, {"      XDR_Stream := 1;"}},
      {{"-Vmode=fast"},
       {"      Bind_Env_Addr := Bind_Env'Address;",
        "     Character'Val (4) & \"mode\" & Character'Val (4) & \"fast\""}},
      {{"-Mgo"}, {}, {"   function go", "   pragma Export (C, go, \"go\");"}},
      {{"-z"}, {"      return (vorn_exit_status);"}, {}, {"      Ada_Main_Program;"}},
      {{"-n"}, {}, {"   procedure adainit;"}, {"   function main", "      adainit;"}},
      {{"-Llib"}, {}, {"   procedure libinit;", "   procedure libfinal;"}},
      {{"-n", "-a"}, {}, {"   pragma Linker_Constructor (adainit);"}},
      {{"-minimal"}, {}, {}, {"   VORN_Version : constant String :="}},
      {{"-G"}, {}, {}, {"      pragma Volatile (Ensure_Reference);"}},
      {{}, {"      Greet'Elab_Body;"}},
      {{"-F"}, {"         Greet'Elab_Body;", "      end if;"}},
      {{"-n"}, {"         Greet'Elab_Body;"}},
      {{"-n", "-k"}, {"      Greet'Elab_Body;"}, {}, {"         Greet'Elab_Body;"}},
      {{"-P"}, {"package body ada_main_for_hello is", "   procedure call_main_subprogram is "}},
      {{"-static"}, {"   --   -static", "   --   -lvorn"}, {}, {"   --   -shared"}},
      {{}, {"   --   -shared", "   --   -lvorn-14"}},
      {{"-nostdlib"}, {"--  BEGIN Object file/option list"}, {}, {"   --   -lvorn-14"}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& a : c.Args) name += a + " ";
    SCOPED_TRACE(name);
    Strings args = c.Args;
    args.push_back("hello");
    E2e::Run_Result r = Bind(Dir, args);
    // A failed run has to end the test here: all rows share one directory, and the files read next
    // could be those of an earlier row.
    ASSERT_EQ(r.Status, 0) << r.Stderr;
    const std::string body = Body(), spec = Spec();
    for (const std::string& line : c.Body_Lines) EXPECT_TRUE(Has_Line(body, line)) << line;
    for (const std::string& line : c.Spec_Lines) EXPECT_TRUE(Has_Line(spec, line)) << line;
    // A line of this list must be missing from the body and from the spec, whichever of them would
    // normally hold it.
    for (const std::string& line : c.Absent)
      EXPECT_FALSE(Has_Line(body, line) || Has_Line(spec, line)) << line;
  }

  // "-o": the named files instead of the default ones.
  ::unlink((Dir / "b~hello.adb").c_str());
  ::unlink((Dir / "b~hello.ads").c_str());
  // The rows above left a default pair behind, so it had to be removed first for the last check to
  // say anything about this run. Only the body's name is given; the spec takes the same name with
  // the ending ".ads".
  E2e::Run_Result r = Bind(Dir, {"-o", "main_bind.adb", "hello"});
  ASSERT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_TRUE(E2e::File_Exists(Dir / "main_bind.ads"));
  EXPECT_TRUE(E2e::File_Exists(Dir / "main_bind.adb"));
  EXPECT_FALSE(E2e::File_Exists(Dir / "b~hello.adb"));
}

// The listings go to standard output, the "-A=" and "-O=" lists to their
// files; "-c" computes the order and lists it but writes no file.
TEST_F(HelloProgram, WhereEachListingGoes) {
  // Taken before the first bind, so it holds only sources and what their compilation made. Any
  // file that a "-c" run adds beyond the list it was asked for shows up as a difference.
  const std::set<std::string> before = Files_In(Dir.Path());
  E2e::Run_Result r = Bind(Dir, {"-c", "-Z", "-l", "-A=ali.txt", "-r", "hello"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  // After the list file, the suggestions and the order on standard output.
  EXPECT_EQ(r.Stdout.rfind(
                "\n--  The following additional restrictions may be applied to this partition:\n"
                "pragma Restrictions (",
                0),
            0u)
      << r.Stdout;
  // The next check subtracts the two sizes to find where the tail starts. With a shorter output
  // the unsigned difference would wrap round and substr would throw, so the test stops here
  // instead.
  ASSERT_GT(r.Stdout.size(), Plain_Order.size());
  EXPECT_EQ(r.Stdout.substr(r.Stdout.size() - Plain_Order.size()), Plain_Order);
  std::set<std::string> after = Files_In(Dir.Path());
  // Erasing returns the number of names removed, so this checks that the list file was created and
  // at the same time takes it out of the comparison that follows.
  EXPECT_EQ(after.erase("ali.txt"), 1u);
  EXPECT_EQ(after, before);
  // The text is put directly in front of file names below, so it has to end with a slash.
  const std::string adalib = Bind_E2e::Run_Time_Library_Dir();
  // The order here is not the elaboration order: the main's library file comes first and
  // system.ali last. There are seven lines for ten units, because greet, s-stalib and a-textio
  // each hold a spec and a body.
  EXPECT_EQ(E2e::Read_File(Dir / "ali.txt"),
            "./hello.ali\n" + adalib + "s-stalib.ali\n./greet.ali\n" + adalib + "a-textio.ali\n" +
                adalib + "ada.ali\n./quiet.ali\n" + adalib + "system.ali\n");

  // Objects to their file, linker options and the order on standard output.
  r = Bind(Dir, {"-O=objects.txt", "-K", "-Z", "-l", "-e", "hello"});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  // Objects do follow the elaboration order. Only the three units of the program are named; the
  // run-time units are covered by the library options that "-K" lists.
  EXPECT_EQ(E2e::Read_File(Dir / "objects.txt"), "./greet.o\n./quiet.o\n./hello.o\n");
  // The three listings come in a fixed order whatever the order of the switches: dependencies,
  // then the elaboration order, then the linker options, although "-K" is given first.
  EXPECT_EQ(r.Stdout,
            "   unit \"greet (spec)\" must be elaborated before unit \"greet (body)\"\n"
            "     reason: spec must be elaborated before body\n"
            "   unit \"greet (spec)\" must be elaborated before unit \"hello (body)\"\n"
            "     reason: unit \"hello (body)\" has with clause for unit \"greet (spec)\"\n"
            "   unit \"quiet (spec)\" must be elaborated before unit \"hello (body)\"\n"
            "     reason: unit \"hello (body)\" has with clause for unit \"quiet (spec)\"\n" +
                Plain_Order + "-L./\n-L" + adalib + "\n-lvorn-14\n");

  // The graph dumps go to standard output too, even with a list file.
  r = Bind(Dir, {"-c", "-d_L", "-A=ali.txt", "hello"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Stderr, "");
  // Searching backwards from position 0 can match only at the very start, so this checks how the
  // output begins without comparing the whole dump.
  EXPECT_EQ(r.Stdout.rfind("Library Graph Augmentation\n", 0), 0u) << r.Stdout;
  EXPECT_NE(r.Stdout.find("\nLibrary Graph\n\nComponents: "), std::string::npos);
  EXPECT_NE(r.Stdout.find("Library Graph end\n"), std::string::npos);
}

// An "-O=" list file that cannot be created ends the run while the body is
// being written: neither that body (nor its temporary) nor the spec of the
// run is left behind.
TEST_F(HelloProgram, ObjectListFileThatCannotBeCreated) {
  // SetUp binds nothing, so no generated pair is in this set, and an equal set afterwards shows
  // that none was left. The list file's directory does not exist, which makes its creation fail
  // whatever rights the user has.
  const std::set<std::string> before = Files_In(Dir.Path());
  E2e::Run_Result r = Bind(Dir, {"-O=nodir/objects.txt", "hello"});
  EXPECT_EQ(r.Status, 4);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(r.Stderr, "vornbind: cannot create list file: nodir/objects.txt\n");
  EXPECT_EQ(Files_In(Dir.Path()), before);
}

// Every file the binder writes, written onto a full disk: the run ends
// with the message and status of a full disk, and the directory is as it
// was, with no generated file, list file or temporary left.  An older
// generated pair is kept as it was too.
TEST_F(HelloProgram, FullDiskLeavesTheDirectoryAsItWas) {
  // The setting is the fault's name, a blank and the path it applies to. With nothing after the
  // blank it applies to every file.
  const std::string full_disk =
      std::string(File_Services::Fake_File_System::Environment_Variable) + "=disk-full ";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool stdout_full;  // standard output on /dev/full
    std::string full;  // the file whose disk is full, or "" for every disk
    int status;
    std::string stdout_text, stderr_text;
  };
  // A generated file that cannot be written ends with status 4 and a message naming it; standard
  // output and the list files end with status 2 and the general message. With every disk full the
  // spec is the file named, so the failure of the body needs a row in which only the body's disk
  // is full.
  const Case cases[] = {
      {"linker options onto a full standard output",
       {"-K", "hello"},
       true,
       "",
       2,
       "",
       "fatal error: disk full\n"},
      {"order listing onto a full standard output",
       {"-l", "hello"},
       true,
       "",
       2,
       "",
       "fatal error: disk full\n"},
      {"generated files",
       {"-K", "hello"},
       false,
       "",
       4,
       "",
       "error: disk full writing b~hello.ads\n"},
      {"generated body",
       {"hello"},
       false,
       Dir / "b~hello.adb",
       4,
       "",
       "error: disk full writing b~hello.adb\n"},
      {"library-file list",
       {"-A=ali.txt", "hello"},
       false,
       Dir / "ali.txt",
       2,
       "",
       "fatal error: disk full\n"},
      {"object list",
       {"-O=objects.txt", "hello"},
       false,
       Dir / "objects.txt",
       2,
       "",
       "fatal error: disk full\n"},
  };
  // The round without an older pair must come first, since the pair written for the second round
  // stays in the directory.
  for (bool older_pair : {false, true}) {
    if (older_pair) {
      E2e::Write_File(Dir / "b~hello.ads", "old spec\n");
      E2e::Write_File(Dir / "b~hello.adb", "old body\n");
    }
    // Taken after the older pair is written, so in the second round that pair belongs to the
    // expected state and losing it is an error too.
    const std::set<std::string> before = Files_In(Dir.Path());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (older_pair ? ", over an older pair" : ""));
      E2e::Run_Options o{.Args = c.args, .Argv0 = "vornbind", .Work_Dir = Dir.Path()};
      // Writes to /dev/full fail as on a full disk, which tests the real standard output; the
      // other rows leave it alone and have the fake file system fail instead.
      if (c.stdout_full)
        o.Stdout_File = "/dev/full";
      else
        o.Env = {full_disk + c.full};
      E2e::Run_Result r = E2e::Run_Tool("vornbind", o);
      EXPECT_EQ(r.Status, c.status);
      EXPECT_EQ(r.Stdout, c.stdout_text);
      EXPECT_EQ(r.Stderr, c.stderr_text);
      EXPECT_EQ(Files_In(Dir.Path()), before);
      if (older_pair) {
        // The set of names cannot tell an old file from one overwritten in place, so the contents
        // are compared as well.
        EXPECT_EQ(Spec(), "old spec\n");
        EXPECT_EQ(Body(), "old body\n");
      }
    }
  }
}

// An interrupt signal while a generated file is half written (the fake
// sends it at the temporary's first write): the run ends by the signal,
// and the directory is as it was, an older pair kept.
TEST_F(HelloProgram, InterruptLeavesTheDirectoryAsItWas) {
  for (bool older_pair : {false, true}) {
    if (older_pair) {
      E2e::Write_File(Dir / "b~hello.ads", "old spec\n");
      E2e::Write_File(Dir / "b~hello.adb", "old body\n");
    }
    const std::set<std::string> before = Files_In(Dir.Path());
    // Each signal is tried at each of the two files, and all of it again over an older pair:
    // twelve runs, each of which must leave the directory ready for the next.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
      for (const char* file : {"b~hello.ads", "b~hello.adb"}) {
        SCOPED_TRACE(std::string(file) + ", " + strsignal(sig) +
                     (older_pair ? ", over an older pair" : ""));
        // The "/" binds tighter than the "+", so the path is joined first and the setting reads,
        // for SIGTERM, "=signal-15 ", then the full path of the file.
        E2e::Run_Result r = E2e::Run_Tool(
            "vornbind",
            {.Args = {"hello"},
             .Env = {std::string(File_Services::Fake_File_System::Environment_Variable) +
                     "=signal-" + std::to_string(sig) + " " + Dir / file},
             .Argv0 = "vornbind",
             .Work_Dir = Dir.Path()});
        EXPECT_EQ(r.Signal, sig);
        // The status follows the shell's convention of 128 plus the signal's number: 130 for
        // SIGINT, 143 for SIGTERM and 129 for SIGHUP.
        EXPECT_EQ(r.Status, 128 + sig);
        EXPECT_EQ(Files_In(Dir.Path()), before);
        if (older_pair) {
          EXPECT_EQ(Spec(), "old spec\n");
          EXPECT_EQ(Body(), "old body\n");
        }
      }
    }
  }
}

// Two specs that with each other, a main that withs one of them.
std::vector<std::pair<std::string, std::string>> Cycle_Files() {
  return {{"main.ali", Bind_E2e::Main_Ali({"a"})},
          {"a.ali", Bind_E2e::Package_Ali("a", {}, {"b"})},
          {"b.ali", Bind_E2e::Package_Ali("b", {}, {"a"})}};
}

// The library files are written by hand and have no sources beside them, so every run here passes
// "-x".
TEST(VornbindPhasesTest, CircularityEndsAtTheSummary) {
  Bind_E2e::Expect_Check({.Name = "graph model",
                          .Files = Cycle_Files(),
                          .Stderr =
                              "error: Elaboration circularity detected\n"
                              "info:\n"
                              "info:    Reason:\n"
                              "info:\n"
                              "info:      unit \"a (spec)\" depends on its own elaboration\n"
                              "info:\n"
                              "info:    Circularity:\n"
                              "info:\n"
                              "info:      unit \"a (spec)\" has with clause for unit \"b (spec)\"\n"
                              "info:      unit \"b (spec)\" has with clause for unit \"a (spec)\"\n"
                              "info:\n"
                              "info:    Suggestions:\n"
                              "info:\n"
                              "info:\n",
                          .Args = {"-x", "main"}});
  Bind_E2e::Expect_Check({.Name = "legacy model",
                          .Files = Cycle_Files(),
                          .Stderr = "error: elaboration circularity detected\n"
                                    "info:    \"b (spec)\" must be elaborated before \"a (spec)\"\n"
                                    "info:       reason: with clause\n"
                                    "\n"
                                    "info:    \"a (spec)\" must be elaborated before \"b (spec)\"\n"
                                    "info:       reason: with clause\n"
                                    "\n",
                          .Args = {"-x", "-H", "-l", "main"}});
  // Verbose: the summary counts the one error; nothing is generated.
  E2e::Temp_Dir dir;
  for (const auto& [name, text] : Cycle_Files()) E2e::Write_File(dir / name, text);
  // Both models bind in the same directory, and "-c" is left out on purpose: a run that went on
  // past the error would write b~main.adb.
  for (const Strings& model : {Strings{}, Strings{"-H"}}) {
    Strings args = model;
    args.insert(args.end(), {"-v", "-x", "-l", "main"});
    E2e::Run_Result r = Bind(dir, args);
    EXPECT_EQ(r.Status, 5);
    EXPECT_GE(r.Stdout.size(), 9u);
    // The summary "\n1 error\n" is nine characters long, hence the 9. The newline in front makes
    // sure that the count is exactly 1 and not the end of a larger number such as 11.
    EXPECT_EQ(r.Stdout.substr(r.Stdout.size() - 9), "\n1 error\n") << r.Stdout;
    // Without "-Z" a listing would carry its title in capitals, so the missing title shows that
    // "-l" printed nothing. The circularity messages do not contain these words in capitals.
    EXPECT_EQ(r.Stdout.find("ELABORATION ORDER"), std::string::npos) << r.Stdout;
    EXPECT_FALSE(E2e::File_Exists(dir / "b~main.adb"));
  }
}

// An error counted before the order: no order listing, no generated file.
TEST(VornbindPhasesTest, ErrorBeforeTheOrderStopsOrderAndGeneration) {
  // Only p's library file gets the older version; the main keeps the default of the helper, so the
  // two disagree.
  Bind_E2e::Ali_Parts old;
  old.Version = "VORN Lib v13";
  for (const Strings& model : {Strings{}, Strings{"-H"}}) {
    Strings args = model;
    // Three listings are asked for and "-c" is not given, so there is output of each kind that the
    // error has to hold back.
    args.insert(args.end(), {"-x", "-l", "-e", "-R", "main"});
    Bind_E2e::Expect_Check({.Name = model.empty() ? "graph" : "legacy",
                            .Files = {{"main.ali", Bind_E2e::Main_Ali({"p"})},
                                      {"p.ali", Bind_E2e::Package_Ali("p", old)}},
                            .Stderr = "error: \"p.ads\" and \"main.adb\" compiled with different "
                                      "VORN versions, v13 and v14\n",
                            .Args = args});
  }
}

}  // namespace
