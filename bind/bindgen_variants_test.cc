// The generated main program of a closure with elaboration code, counters
// and finalizers, under the switch variants, compared with golden files and
// in the lines that each variant changes.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <csignal>

#include "bind/bind_env.h"
#include "bind/bindgen.h"
#include "bind/bindgen_internal.h"
#include "bind/bindgen_test_support.h"
#include "core/output.h"
#include "libinfo/binderr.h"

namespace {

using Bind_Test::Exists;
using Bind_Test::Read_File;

// Main withs Pkg (a body with elaboration code), Fin (a body with a
// finalizer) and Sfin (a spec with a finalizer, its body without one); the
// compiler's files are given the counters and finalizer flags.
class ElabClosureTest : public Bind_Test::Generator_Fixture {
 protected:
  // Writes and compiles the closure, then edits the library files on disk. The edits take effect
  // when Read_Closure scans those files, so Build and any further Patch call have to come before
  // it. Compile skips each spec whose body is in the list, so pkg.adb, fin.adb, sfin.adb and
  // main.adb are compiled and each library file describes both spec and body.
  void Build(const std::string& main_extra_p_codes = "") {
    Compile({{"pkg.ads", "package Pkg is\n   procedure Run;\nend Pkg;\n"},
             {"pkg.adb",
              "with Ada.Text_IO;\npackage body Pkg is\n   procedure Run is\n   begin\n"
              "      Ada.Text_IO.Put_Line (\"Run\");\n   end Run;\nbegin\n"
              "   Ada.Text_IO.Put_Line (\"Pkg elaborated\");\nend Pkg;\n"},
             {"fin.ads", "package Fin is\n   procedure Go;\nend Fin;\n"},
             {"fin.adb",
              "package body Fin is\n   procedure Go is\n   begin\n      null;\n"
              "   end Go;\nend Fin;\n"},
             {"sfin.ads", "package Sfin is\n   procedure Go;\nend Sfin;\n"},
             {"sfin.adb",
              "package body Sfin is\n   procedure Go is\n   begin\n      null;\n"
              "   end Go;\nend Sfin;\n"},
             {"main.adb",
              "with Pkg;\nwith Fin;\nwith Sfin;\nprocedure Main is\nbegin\n"
              "   Pkg.Run;\n   Fin.Go;\n   Sfin.Go;\nend Main;\n"}});
    // Patch changes the first match. Once that unit line ends in " PK EE" it no longer matches "
    // PK\n", so the next patch, looking for " NE PK\n", lands on a later unit line. The order of
    // the two calls for each file therefore matters. A text that isn't found is a fatal assertion
    // inside Patch, which ends Patch but not the test that called Build.
    Patch("pkg.ali", " PK\n", " PK EE\n");
    Patch("pkg.ali", " NE PK\n", " NE PK EE\n");
    Patch("fin.ali", " PK\n", " PK PF EE\n");
    Patch("fin.ali", " NE PK\n", " NE PK EE\n");
    Patch("sfin.ali", " PK\n", " PK EE\n");
    // Unlike the matching lines for Pkg and Fin, this replacement drops NE as well as adding
    // codes. PF goes on the second unit line here and on the first one in fin.ali, which gives one
    // finalizer in a spec and one in a body.
    Patch("sfin.ali", " NE PK\n", " PK PF EE\n");
    // Needs a P line without codes in main.ali: with "SS" the line "P" becomes "P SS". An empty
    // argument leaves the file as compiled.
    if (!main_extra_p_codes.empty()) Patch("main.ali", "\nP\n", "\nP " + main_extra_p_codes + "\n");
  }

  // Names must match Full_Unit_Name exactly, with %s for a spec and %b for a body, and each spec
  // stands before its body. Order records a failure for a name that the closure doesn't hold, so a
  // test that reads a different closure passes a list of its own.
  const std::vector<std::string> Elab_Order = {"system%s",
                                               "system.standard_library%s",
                                               "system.standard_library%b",
                                               "ada%s",
                                               "ada.text_io%s",
                                               "ada.text_io%b",
                                               "pkg%s",
                                               "pkg%b",
                                               "fin%s",
                                               "fin%b",
                                               "sfin%s",
                                               "sfin%b",
                                               "main%b"};

  // An empty output name gives b~main.ads and b~main.adb in the current directory. Order is worked
  // out anew at each call and writes the same positions again, so a test can change options and
  // generate repeatedly from one Read_Closure; the files of the earlier call are overwritten.
  void Generate(const std::string& output = "") {
    Bindgen::Generate_Main_Source(output, Order(Elab_Order));
  }

  // The lines of a file, for membership checks.
  static std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::string text = Read_File(file);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  // Compares whole lines, indentation included. A statement nested one level deeper is a different
  // line, which the tests use to tell a guarded call from an unguarded one.
  static bool Has_Line(const std::string& file, const std::string& line) {
    for (const std::string& l : Lines(file))
      if (l == line) return true;
    return false;
  }
};

TEST_F(ElabClosureTest, CountersFinalizersAndElaborationCalls) {
  Build();
  Read_Closure({"main.ali"});
  Generate();
  Expect_Golden("b~main.ads", "elab.ads");
  Expect_Golden("b~main.adb", "elab.adb");
}

// Main is a procedure and sets no exit status of its own, so the program's status is the binder's
// default: 0 at first, then 3. The second Generate replaces the body, and Link_And_Run compiles
// and links it again under the same names.
TEST_F(ElabClosureTest, RunsEndToEndWithItsExitStatus) {
  Build();
  Read_Closure({"main.ali"});
  Generate();
  EXPECT_EQ(Bind_Test::Link_And_Run("b~main.adb", "main"),
            std::make_pair(std::string("Pkg elaborated\nRun\n"), 0));
  Bind_Opt::Default_Exit_Status = 3;
  Generate();
  EXPECT_EQ(Bind_Test::Link_And_Run("b~main.adb", "main"),
            std::make_pair(std::string("Pkg elaborated\nRun\n"), 3));
}

TEST_F(ElabClosureTest, NoMainProgram) {
  Bind_Opt::No_Main_Program = true;
  Build();
  Read_Closure({"main.ali"});
  Generate();
  Expect_Golden("b~main.ads", "elab_n.ads");
  Expect_Golden("b~main.adb", "elab_n.adb");

  // "-k": the same counters, no tests of them.
  Bind_Opt::Elab_Flags_Not_Tested = true;
  Generate();
  // The counter is still incremented, but its test is gone. The call is expected at six spaces;
  // inside the "if" it would stand at nine, as the "-F" case of SmallerVariants shows.
  EXPECT_FALSE(Has_Line("b~main.adb", "      if E07 = 0 then"));
  EXPECT_TRUE(Has_Line("b~main.adb", "      Pkg'Elab_Body;"));
  EXPECT_TRUE(Has_Line("b~main.adb", "      E07 := E07 + 1;"));
}

// The prefix and the missing main program are set before Read_Closure, which looks at both options
// before it finishes.
TEST_F(ElabClosureTest, LibraryBuildWithAutomaticElaboration) {
  Bind_Opt::Library_Prefix = "lib";
  Bind_Opt::No_Main_Program = true;
  Bind_Opt::Automatic_Elaboration = true;
  Build();
  Read_Closure({"main.ali"});
  Generate();
  Expect_Golden("b~main.ads", "elab_lib.ads");
  Expect_Golden("b~main.adb", "elab_lib.adb");
}

// Sets many options together so that one pair of golden files covers the whole elaboration routine
// with its assignments in sequence. The second environment value holds a quotation mark, which has
// to be doubled inside an Ada string literal.
TEST_F(ElabClosureTest, EverySettingOfTheElaborationRoutine) {
  Bind_Opt::Traceback_Mode = 's';
  Bind_Opt::Leap_Seconds_Support = true;
  Bind_Opt::Use_XDR_Stream_Attributes = true;
  Bind_Opt::Default_Exit_Status = 3;
  Bind_Opt::Dynamic_Stack_Measurement = true;
  Bind_Opt::Dynamic_Stack_Measurement_Array_Size = 50;
  Bind_Opt::Default_Stack_Size = 65536;
  Bind_Opt::Default_Sec_Stack_Size = 4096;
  Bind_Opt::Quantity_Of_Default_Size_Sec_Stacks = 2;
  Bind_Opt::Time_Slice_Value = 5000;
  Bind_Opt::Wide_Character_Encoding_Letter = '8';
  Bind_Opt::Initialize_Scalars_Mode1 = 'H';
  Bind_Opt::Initialize_Scalars_Mode2 = 'I';
  Bind_Opt::Main_Program_Name = "my_main";
  Bind_Env::Store_Bind_Environment_Pair("key", "val");
  Bind_Env::Store_Bind_Environment_Pair("q", "a\"b");
  Build("SS UA DB LC QP TF");
  Patch("main.ali", " NE SU\n", " NE SU IS\n");
  // Inserted before the first unit line: states for interrupts 2 and 5, and a dispatching policy
  // for priorities 1 to 3. InterruptStatesAndDispatching shows how such lines become strings.
  Patch("main.ali", "\nU ", "\nI 2 s 10\nI 5 r 11\nS F 1 3 12\nU ");
  // The number is an offset from the first letter after "R ", counted from 0, so 53 changes the
  // 54th letter. One letter is overwritten in place, and the positions of the others stay as they
  // were.
  Patch_Restriction("main.ali", 53, 'r');  // No_Standard_Allocators_After_Elaboration
  Patch_Restriction("main.ali", 22, 'r');  // No_Exception_Handlers
  Patch_Restriction("pkg.ali", 2, 'v');
  // The closure holds the restrictions unit of the run time.
  Compile({{"s-restri.ads", "package System.Restrictions is\nend System.Restrictions;\n"}});
  // No source withs this unit, so a dependency line is added to main.ali by hand, giving the unit,
  // its source file and its library file. Through it Read_Closure loads s-restri.ali; without it
  // Order couldn't find the unit.
  Patch("main.ali", "W pkg%s", "W system.restrictions%s s-restri.ads s-restri.ali\nW pkg%s");
  Read_Closure({"main.ali"});
  std::vector<std::string> order = Elab_Order;
  // Elab_Order is const, so the test extends a copy. Position 1 is just after system%s, which
  // keeps the parent package ahead of its child.
  order.insert(order.begin() + 1, "system.restrictions%s");
  Bindgen::Generate_Main_Source("", Order(order));
  Expect_Golden("b~main.ads", "settings.ads");
  Expect_Golden("b~main.adb", "settings.adb");
}

// An empty package spec of that unit.
std::string Package_Text(const std::string& unit) {
  // Capitalises the first letter and each letter after a dot or underscore: "system.os_interface"
  // gives "System.Os_Interface".
  std::string name;
  bool up = true;
  for (char c : unit) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, and plain char may be signed.
    name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    up = c == '.' || c == '_';
  }
  return "package " + name + " is\nend " + name + ";\n";
}

TEST_F(ElabClosureTest, TaskingClosureUnderSequentialElaboration) {
  Build("ES");
  std::vector<std::pair<std::string, std::string>> units = {
      {"s-osinte.ads", "system.os_interface"},
      {"s-tarest.ads", "system.tasking.restricted.stages"},
      {"s-interr.ads", "system.interrupts"},
      {"s-mudido.ads", "system.multiprocessors.dispatching_domains"},
      {"s-bbcpmu.ads", "system.bb.cpu_primitives.multiprocessors"}};
  // The parents of the child units, compiled first.
  std::vector<std::pair<std::string, std::string>> parents = {
      {"s-taskin.ads", "system.tasking"},
      {"s-tasres.ads", "system.tasking.restricted"},
      {"s-multip.ads", "system.multiprocessors"},
      {"s-bb.ads", "system.bb"},
      {"s-bbcppr.ads", "system.bb.cpu_primitives"}};
  // The parents are compiled and added to the closure, but they get no place in this order. The
  // units of the second list do.
  std::vector<std::string> order = Elab_Order;
  for (const auto& [file, unit] : parents) {
    Compile({{file, Package_Text(unit)}});
    // Replaces the four characters of ".ads": "s-taskin.ads" gives "s-taskin.ali".
    std::string ali = file.substr(0, file.size() - 4) + ".ali";
    // Each new line goes directly before the one for pkg%s, so the added dependencies stay in the
    // order of the list.
    Patch("main.ali", "W pkg%s", "W " + unit + "%s " + file + " " + ali + "\nW pkg%s");
  }
  for (const auto& [file, unit] : units) {
    Compile({{file, Package_Text(unit)}});
    std::string ali = file.substr(0, file.size() - 4) + ".ali";
    Patch("main.ali", "W pkg%s", "W " + unit + "%s " + file + " " + ali + "\nW pkg%s");
    // Every insertion is at position 1, ahead of the earlier ones, so the units end up in reverse:
    // system.bb.cpu_primitives.multiprocessors follows system%s and system.os_interface comes last
    // of the five.
    order.insert(order.begin() + 1, unit + "%s");
  }
  Read_Closure({"main.ali"});
  Bindgen::Generate_Main_Source("", Order(order));
  Expect_Golden("b~main.adb", "tasking.adb");
}

TEST_F(ElabClosureTest, AnalyserForm) {
  Bind_Opt::Quillmap_Binder = true;
  Build();
  Read_Closure({"main.ali"});
  Generate();
  Expect_Golden("b~main.ads", "analyser.ads");
  Expect_Golden("b~main.adb", "analyser.adb");
}

TEST_F(ElabClosureTest, RestrictedRunTime) {
  // Use_Target parses the whole of system.ads again, replacing the parameters that SetUp had
  // loaded. The standard library's units are still scanned by Read_Closure and still listed in
  // Elab_Order, so what is missing from the output is due to this parameter and not to a smaller
  // closure.
  Use_Target({Set_True("Suppress_Standard_Library")});
  Build("SS");
  Read_Closure({"main.ali"});
  Generate();
  Expect_Golden("b~main.adb", "restricted.adb");
  // Neither the standard library's with clause nor its declarations.
  EXPECT_FALSE(Has_Line("b~main.ads", "with System.Standard_Library;"));
}

TEST_F(ElabClosureTest, RestrictedRunTimeSettings) {
  Use_Target({Set_True("Suppress_Standard_Library")});
  Build("SS");
  // Gives the main program a priority of 10 and a CPU of 2, which come back below as the
  // assignments to Main_Priority and Main_CPU.
  Patch("main.ali", "M P W=b", "M P 10 C=2 W=b");
  Read_Closure({"main.ali"});
  // Zero is a value to be written out, not a sign that nothing was set: the body must contain
  // "Binder_Sec_Stacks_Count := 0;". Both options are read at generation, so setting them after
  // Read_Closure is early enough.
  Bind_Opt::Quantity_Of_Default_Size_Sec_Stacks = 0;
  Bind_Opt::Default_Stack_Size = 4096;
  Generate();
  for (const char* line :
       {"      Main_Priority : Integer;", "      Main_CPU : Integer;",
        "      Default_Stack_Size : Integer;", "      Binder_Sec_Stacks_Count : Natural;",
        "      Default_Stack_Size := 4096;", "      Main_Priority := 10;", "      Main_CPU := 2;",
        "      Binder_Sec_Stacks_Count := 0;",
        "      Default_Sized_SS_Pool := Sec_Default_Sized_Stacks'Address;"})
    EXPECT_TRUE(Has_Line("b~main.adb", line)) << line;
  // With settings to assign, no routine is left with a bare null statement at this indentation.
  EXPECT_FALSE(Has_Line("b~main.adb", "      null;"));
}

TEST_F(ElabClosureTest, NoRunTimeClosure) {
  Build("NR");
  Read_Closure({"main.ali"});
  // When the mode without a run time is in force, Read_Closure scans system.ali in place of
  // s-stalib.ali. The two units of system.standard_library are therefore left out of this order,
  // as Order would fail on them.
  Bindgen::Generate_Main_Source(
      "", Order({"system%s", "ada%s", "ada.text_io%s", "ada.text_io%b", "pkg%s", "pkg%b", "fin%s",
                 "fin%b", "sfin%s", "sfin%b", "main%b"}));
  Expect_Golden("b~main.ads", "no_run_time.ads");
  Expect_Golden("b~main.adb", "no_run_time.adb");
}

TEST_F(ElabClosureTest, SmallerVariants) {
  Build();
  Read_Closure({"main.ali"});
  // One option with the lines it must bring into one file and those it must keep out. A case looks
  // at a single file, the body unless another is named, so an option that affects both the spec
  // and the body has two cases.
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; they set global
    // options.
    void (*set)();
    std::vector<std::string> present, absent;
    const char* file = "b~main.adb";
  } cases[] = {
      {"-minimal",
       [] { Bind_Opt::Minimal_Binder = true; },
       {},
       {"   VORN_Version : constant String :=",
        "   Ada_Main_Program_Name : constant String := "
        "\"_ada_main\" & ASCII.NUL;",
        "      pragma Volatile (Ensure_Reference);"},
       "b~main.ads"},
      {"-minimal body",
       [] { Bind_Opt::Minimal_Binder = true; },
       {},
       {"      pragma Volatile (Ensure_Reference);"}},
      {"-G",
       [] { Bind_Opt::KVT_Binder = true; },
       {},
       {"      pragma Volatile (Ensure_Reference);"}},
      {"-G spec",
       [] { Bind_Opt::KVT_Binder = true; },
       {"   VORN_Version : constant String :="},
       {},
       "b~main.ads"},
      {"-z",
       [] { Bind_Opt::No_Main_Subprogram = true; },
       {"      WC_Encoding := 'b';", "      Initialize (System.Null_Address);",
        "      return (vorn_exit_status);"},
       {"   procedure Ada_Main_Program;", "      Ada_Main_Program;",
        "      SEH : aliased array (1 .. 2) of Integer;"}},
      {"-E",
       [] { Bind_Opt::Traceback_Mode = 'a'; },
       {"      Exception_Tracebacks := 1;"},
       {"      Exception_Tracebacks_Symbolic := 1;"}},
      {"-F",
       [] { Bind_Opt::Elab_Flags_Always_Tested = true; },
       {"      if E07 = 0 then", "         Pkg'Elab_Body;", "      end if;"},
       {}},
      {"-static",
       [] { Bind_Opt::Static_Run_Time = true; },
       {"   --   -static", "   --   -lvorn"},
       {"   --   -shared", "   --   -lvorn-14"}},
      {"-nostdlib",
       [] { Bind_Opt::No_Run_Time_Library_Options = true; },
       {"--  BEGIN Object file/option list"},
       {"   --   -shared", "   --   -lvorn-14"}},
  };
  for (const Case& c : cases) {
    // Drops the option of the previous case. Without this, "-minimal" would still be set for "-G
    // spec", which expects the version string that "-minimal" removes. The library tables are left
    // alone, so the closure is read once for all cases.
    Bind_Opt::Initialize();
    c.set();
    Generate();
    for (const std::string& l : c.present) EXPECT_TRUE(Has_Line(c.file, l)) << c.name << ": " << l;
    for (const std::string& l : c.absent) EXPECT_FALSE(Has_Line(c.file, l)) << c.name << ": " << l;
  }
}

TEST_F(ElabClosureTest, NoFinalizationRestriction) {
  Build();
  // The letter has to be changed before Read_Closure, since the restriction reaches the generator
  // through the scanned library file and not through an option.
  Patch_Restriction("main.ali", 26, 'r');
  Read_Closure({"main.ali"});
  Generate();
  for (const char* line :
       {"   procedure adafinal;", "   pragma Export (C, adafinal, \"adafinal\");"})
    EXPECT_FALSE(Has_Line("b~main.ads", line)) << line;
  // The definitions and the calls are checked together, because a call left behind without its
  // routine would make the body fail to compile.
  for (const char* line : {"   procedure adafinal is", "   procedure finalize_library is",
                           "      adafinal;", "      Initialize (SEH'Address);", "      Finalize;"})
    EXPECT_FALSE(Has_Line("b~main.adb", line)) << line;
  // The hook for library-level finalization is still assigned, but to null, as there is no
  // finalize_library to point it at.
  EXPECT_TRUE(Has_Line("b~main.adb", "      Finalize_Library_Objects := null;"));
}

TEST_F(ElabClosureTest, InterruptStatesAndDispatching) {
  Build();
  // Interrupt 2 is given twice, and the later "u" replaces "s". The string has one letter for each
  // number from 0 to the highest, 5, with "n" where nothing is given: "nnunnr", length 6. For
  // dispatching, priorities 1 to 3 are F and 6 is R; the gaps 0, 4 and 5 are filled with F, which
  // gives "FFFFFFR", length 7.
  Patch("main.ali", "\nU ", "\nI 2 s 10\nI 5 r 11\nI 2 u 12\nS F 1 3 12\nS R 6 6 13\nU ");
  Read_Closure({"main.ali"});
  Generate();
  EXPECT_TRUE(Has_Line("b~main.adb", "   Local_Interrupt_States : constant String := \"nnunnr\";"));
  EXPECT_TRUE(Has_Line("b~main.adb",
                       "   Local_Priority_Specific_Dispatching : constant String := \"FFFFFFR\";"));
  EXPECT_TRUE(Has_Line("b~main.adb", "      Num_Interrupt_States := 6;"));
  EXPECT_TRUE(Has_Line("b~main.adb", "      Num_Specific_Dispatching := 7;"));
}

TEST_F(ElabClosureTest, InterruptNumberBeyondMemoryEndsBeforeAnyFile) {
  Build();
  // The table of states runs from 0 to the highest interrupt number, so the largest 32-bit value
  // asks for more than two thousand million entries. The failure has to come before the spec is
  // opened, or a partial file would be left.
  Patch("main.ali", "\nU ", "\nI 2147483647 s 10\nU ");
  Read_Closure({"main.ali"});
  testing::internal::CaptureStderr();
  EXPECT_THROW(Generate(), Types::Ada_Exception);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "available memory exhausted\n");
  EXPECT_FALSE(Exists("b~main.ads"));
}

TEST_F(ElabClosureTest, OutputNameAndPackageNameCollision) {
  Build();
  Compile({{"ada_main.ads", "package Ada_Main is\nend Ada_Main;\n"}});
  // Brings a unit called Ada_Main into the closure, so the generated package can't take its usual
  // name and becomes ada_main_01. The unit needs no place in the elaboration order for the clash
  // to be noticed.
  Patch("main.ali", "W pkg%s", "W ada_main%s ada_main.ads ada_main.ali\nW pkg%s");
  ::mkdir("out", 0777);
  Read_Closure({"main.ali"});
  Generate("out/bound.adb");
  EXPECT_TRUE(Has_Line("out/bound.ads", "package ada_main_01 is"));
  EXPECT_TRUE(
      Has_Line("out/bound.adb",
               "pragma Source_File_Name (ada_main_01, Spec_File_Name => \"out/bound.ads\");"));
  EXPECT_TRUE(
      Has_Line("out/bound.adb",
               "pragma Source_File_Name (ada_main_01, Body_File_Name => \"out/bound.adb\");"));
  EXPECT_TRUE(Has_Line("out/bound.adb", "end ada_main_01;"));
}

TEST_F(ElabClosureTest, ObjectAndLinkerOptionListings) {
  Build();
  // Pkg is elaborated before Fin: Fin's options come first; the run time's
  // own unit's options come after the run-time library.
  Patch("pkg.ali", "\nD ", "\nL \"-lpkg\"\nD ");
  // Two options of one unit keep their own order, -lfoo before -lbar, although the units
  // themselves are taken in reverse order of elaboration.
  Patch("fin.ali", "\nD ", "\nL \"-lfoo\"\nL \"-lbar\"\nD ");
  // The empty option must leave no line behind, neither in the listing nor in the generated body.
  Patch("sfin.ali", "\nD ", "\nL \"\"\nL \"-lsfin\"\nD ");
  Read_Closure({"main.ali"});
  // The standard library's unit stands for an internal unit with an option.
  ALI::U_Id stalib_body = 0;
  for (ALI::U_Id u = 1; u <= ALI::Units_Last_Used(); ++u)
    if (Namet::Name_Text(ALI::Unit[u].Full_Unit_Name) == "system.standard_library%b")
      stalib_body = u;
  // Added after Read_Closure, which resets the library tables when it starts. The name ends in a
  // NUL that terminates the option; it must not show in the output, where the item is plain
  // "-lrt".
  ALI::Linker_Options.Add_Item(
      {Namet::Find_Name_For_Text(std::string("-lrt") + '\0'), stalib_body, true});
  Bind_Opt::List_Objects = true;
  Bind_Opt::List_Linker_Options = true;
  testing::internal::CaptureStdout();
  Generate();
  // The generator writes its listing through Output's own buffer. Text still held there when the
  // capture ends would be missing from the comparison.
  Output::Flush_Buffer();
  std::string listing = testing::internal::GetCapturedStdout();
  // The listing has no "-shared", while the list in the generated body has it directly after the
  // directories.
  EXPECT_EQ(listing,
            "./pkg.o\n./fin.o\n./sfin.o\n./main.o\n"
            "\n     LINKER OPTION LIST\n\n"
            "   -L./\n"
            "   -L" +
                Bind_Test::Run_Time_Dir() +
                "/adalib/\n"
                "   -lsfin\n   -lfoo\n   -lbar\n   -lpkg\n   -lvorn-14\n   -lrt\n\n");
  std::vector<std::string> lines = Lines("b~main.adb");
  // Takes everything from the opening marker to the end of the file, so the comparison also proves
  // that only a blank line and the package's end follow the list. If the marker is missing, the
  // result is empty and the comparison fails.
  std::vector<std::string> list(
      std::find(lines.begin(), lines.end(), "--  BEGIN Object file/option list"), lines.end());
  std::vector<std::string> expected = {"--  BEGIN Object file/option list",
                                       "   --   ./pkg.o",
                                       "   --   ./fin.o",
                                       "   --   ./sfin.o",
                                       "   --   ./main.o",
                                       "   --   -L./",
                                       "   --   -L" + Bind_Test::Run_Time_Dir() + "/adalib/",
                                       "   --   -shared",
                                       "   --   -lsfin",
                                       "   --   -lfoo",
                                       "   --   -lbar",
                                       "   --   -lpkg",
                                       "   --   -lvorn-14",
                                       "   --   -lrt",
                                       "--  END Object file/option list   ",
                                       "",
                                       "end ada_main;"};
  EXPECT_EQ(list, expected);
}

TEST_F(ElabClosureTest, ListingsUnderZeroFormattingAndListFile) {
  Build();
  Patch("pkg.ali", "\nD ", "\nL \"-lpkg\"\nD ");
  Read_Closure({"main.ali"});
  Bind_Opt::List_Objects = true;
  Bind_Opt::Object_List_File_Name = "objects.txt";
  Bind_Opt::List_Linker_Options = true;
  Bind_Opt::Zero_Formatting = true;
  testing::internal::CaptureStdout();
  Generate();
  Output::Flush_Buffer();
  // Zero formatting removes the heading, the blank lines and the three-space indentation. The
  // objects don't appear here because a list file is named; they go to objects.txt, one to a line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "-L./\n-L" + Bind_Test::Run_Time_Dir() + "/adalib/\n-lpkg\n-lvorn-14\n");
  EXPECT_EQ(Read_File("objects.txt"), "./pkg.o\n./fin.o\n./sfin.o\n./main.o\n");
}

TEST_F(ElabClosureTest, MissingObjectIsLeftOut) {
  Build();
  Read_Closure({"main.ali"});
  ::unlink("fin.o");
  // The object is deleted after the closure has been read, so fin.ali is already in the tables and
  // it is the generator that finds the file missing. Sfin's object, next in the order, must still
  // be listed.
  Generate();
  EXPECT_FALSE(Has_Line("b~main.adb", "   --   ./fin.o"));
  EXPECT_TRUE(Has_Line("b~main.adb", "   --   ./sfin.o"));
}

TEST_F(ElabClosureTest, LineTerminatorsInListItemsAreErrors) {
  Build();
  // {0A} is the coded form of a line feed within the quoted option. Each item takes one comment
  // line in the generated body, so a line feed would end the comment and put "-lbar" into the Ada
  // text.
  Patch("fin.ali", "\nD ", "\nL \"-lfoo{0A}-lbar\"\nD ");
  Read_Closure({"main.ali"});
  testing::internal::CaptureStderr();
  Generate();
  Output::Flush_Buffer();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error: linker option of unit \"fin\" contains a line terminator\n");
  // Generate returns normally here: the problem is counted as a binder error, and neither file is
  // written.
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
  EXPECT_FALSE(Exists("b~main.ads"));
  EXPECT_FALSE(Exists("b~main.adb"));
}

TEST_F(ElabClosureTest, NoMultipleElaborationFailuresLeaveNoFiles) {
  Build();
  // Makes No_Multiple_Elaboration active, the restriction that both messages below name.
  Patch_Restriction("main.ali", 42, 'r');
  Read_Closure({"main.ali"});
  struct Case {
    void (*set)();
    std::string message;
  } cases[] = {
      {[] { Bind_Opt::Elab_Flags_Always_Tested = true; },
       "-F \\(force elaboration checks\\) switch not allowed with restriction "
       "No_Multiple_Elaboration "
       "active"},
      {[] { Bind_Opt::No_Main_Program = true; },
       "non-Ada main program not allowed with restriction No_Multiple_Elaboration active"},
  };
  for (const Case& c : cases) {
    Bind_Opt::Initialize();
    c.set();
    // Generate ends the process with status 4, so it runs in a child process. Should it return
    // instead, the child exits with 9 if a file exists and 0 if none does, and both differ from
    // the expected 4. The pattern is anchored at both ends, so nothing else may be printed to
    // standard error.
    EXPECT_EXIT(
        {
          Generate();
          std::exit(Exists("b~main.ads") || Exists("b~main.adb") ? 9 : 0);
        },
        ::testing::ExitedWithCode(4), "^vornbind: " + c.message + "\n$");
    // The child works in the same directory, so a file that it left behind would be seen here.
    EXPECT_FALSE(Exists("b~main.ads"));
    EXPECT_FALSE(Exists("b~main.adb"));
  }
  // Without the switches the restriction is kept.
  Bind_Opt::Initialize();
  Generate();
  // The six-space indentation shows that the call stands outside any test of a counter.
  EXPECT_TRUE(Has_Line("b~main.adb", "      Pkg'Elab_Body;"));
}

TEST_F(ElabClosureTest, ShortWriteDeletesTheFile) {
  Build();
  Read_Closure({"main.ali"});
  auto limited = [this] {
    struct rlimit limit;
    // Files can't grow beyond 4096 bytes. With SIGXFSZ ignored, a write past the limit fails with
    // an error that the generator can handle, where the default action would kill the process. The
    // test relies on the body being longer than the limit.
    limit.rlim_cur = limit.rlim_max = 4096;
    ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Generate();
  };
  // The lambda runs in the child process, so the limit and the ignored signal don't carry over to
  // the tests that follow. The empty pattern accepts any message.
  EXPECT_EXIT(limited(), ::testing::ExitedWithCode(4), "");
  // The pair appears together or not at all: the complete spec waited for
  // its body, and neither is left.
  EXPECT_FALSE(Exists("b~main.adb"));
  EXPECT_FALSE(Exists("b~main.ads"));
}

TEST_F(ElabClosureTest, BindEnvironmentTextsStayInTheirLiterals) {
  Build();
  Read_Closure({"main.ali"});
  // The value has five characters: a, line feed, b, quotation mark, c. Key and value are each
  // preceded by their length, 1 and 5. The line feed leaves the literal as Character'Val (10), and
  // the quotation mark is doubled within it; the length counts it once.
  Bind_Env::Store_Bind_Environment_Pair("k", std::string("a\nb\"c"));
  Generate();
  EXPECT_TRUE(Has_Line("b~main.adb",
                       "     Character'Val (1) & \"k\" & Character'Val (5) & \"a\" & "
                       "Character'Val (10) & \"b\"\"c\""));
}

TEST_F(ElabClosureTest, DeviceRegistration) {
  Bind_Opt::CUDA_Host_Mode = true;
  Bind_Opt::CUDA_Device_Prefix = "dev";
  Build();
  // The kernel lines go before the first line that starts with P, in the order in which they are
  // written here.
  Patch("main.ali", "\nP", "\nK kernel_one\nK kernel_two\nP");
  Read_Closure({"main.ali"});
  Generate();
  Expect_Golden("b~main.ads", "host.ads");
  Expect_Golden("b~main.adb", "host.adb");

  // An empty prefix names the device routine __device_init.
  Bind_Opt::CUDA_Device_Prefix = "";
  Generate();
  EXPECT_TRUE(
      Has_Line("b~main.ads",
               "   pragma Export (C, Device_Initialization, Link_Name => \"__device_init\");"));

  // Goes from host to device mode on the same closure; the reset clears the host options first.
  // The library prefix gives the routine names, "gpu" with "init" or "final", and the link names
  // put "__device_" before them.
  Bind_Opt::Initialize();
  Bind_Opt::CUDA_Device_Mode = true;
  Bind_Opt::Library_Prefix = "gpu";
  Bind_Opt::No_Main_Program = true;
  Generate();
  for (const char* line : {"   procedure gpuinit;",
                           "   pragma Export (C, gpuinit, Link_Name => \"__device_gpuinit\");",
                           "   pragma CUDA_Global (gpuinit);", "   procedure gpufinal;",
                           "   pragma Export (C, gpufinal, Link_Name => \"__device_gpufinal\");",
                           "   pragma CUDA_Global (gpufinal);"})
    EXPECT_TRUE(Has_Line("b~main.ads", line)) << line;
}

using UnitNumberTest = Bind_Test::Binder_Fixture;

// Target parameters that change the entry and the elaboration routine.
class TargetVariantTest : public Bind_Test::Generator_Fixture {};

TEST_F(TargetVariantTest, EntryAndStackLimit) {
  struct Case {
    std::vector<std::string> true_parameters;
    // Full pairs of old and new text, spaced exactly as in system.ads, because Use_Target searches
    // for the literal text. The parameters to be turned on need just their names, since Set_True
    // builds the pair.
    std::vector<std::pair<std::string, std::string>> false_parameters;
    std::vector<std::string> spec_lines, body_lines;
  } cases[] = {
      {{"Use_Ada_Main_Program_Name"},
       {},
       {"   function hello", "   pragma Export (C, hello, \"hello\");"},
       {"   function hello"}},
      {{"Stack_Check_Limits", "Stack_Check_Default"},
       {},
       {},
       {"      procedure Initialize_Stack_Limit;", "      Initialize_Stack_Limit;"}},
      {{},
       {{"   Exit_Status_Supported     : constant Boolean := True;",
         "   Exit_Status_Supported     : constant Boolean := False;"},
        {"   Command_Line_Args         : constant Boolean := True;",
         "   Command_Line_Args         : constant Boolean := False;"}},
       {"   procedure main;"},
       {"   procedure main is"}},
  };
  bool first = true;
  for (const Case& c : cases) {
    if (!first) {
      // The framework sets the fixture up once for the whole test, so each later case ends the
      // previous set-up and begins another by hand. The first case uses the framework's own SetUp,
      // and its TearDown at the end closes the last case.
      TearDown();
      SetUp();
    }
    first = false;
    std::vector<std::pair<std::string, std::string>> changes = c.false_parameters;
    for (const std::string& p : c.true_parameters) changes.push_back(Set_True(p));
    // Must follow SetUp, which loads the unchanged parameters and would undo these changes.
    Use_Target(changes);
    Compile({{"hello.adb", "procedure Hello is\nbegin\n   null;\nend Hello;\n"}});
    Read_Closure({"hello.ali"});
    Bindgen::Generate_Main_Source("", Order({"system%s", "system.standard_library%s",
                                             "system.standard_library%b", "hello%b"}));
    std::string spec = Read_File("b~hello.ads"), body = Read_File("b~hello.adb");
    // The newline on both sides makes this a match of a whole line.
    for (const std::string& l : c.spec_lines)
      EXPECT_NE(spec.find("\n" + l + "\n"), std::string::npos) << l;
    for (const std::string& l : c.body_lines)
      EXPECT_NE(body.find("\n" + l + "\n"), std::string::npos) << l;
  }
}

// Numbers are padded to the width of the table's size, but to no more than three digits: with 12
// units 1 is "01", with 150 units 7 is "007", and with 1200 units 3 is still "003" while 1200
// keeps its four digits.
TEST_F(UnitNumberTest, LeadingZerosFollowTheTableSize) {
  struct Case {
    int32_t units;
    ALI::U_Id id;
    const char* number;
  } cases[] = {{5, 1, "1"},       {5, 5, "5"},      {12, 1, "01"},
               {12, 12, "12"},    {150, 7, "007"},  {150, 42, "042"},
               {150, 150, "150"}, {1200, 3, "003"}, {1200, 1200, "1200"}};
  for (const Case& c : cases) {
    // Sets just the size of the table. No unit is filled in, as the number depends on the size and
    // the id.
    ALI::Unit.Set_Last_Index(c.units);
    EXPECT_EQ(Bindgen::Internal::Unit_Number(c.id), c.number) << c.units << " " << c.id;
  }
  // The table is global, so it is emptied again for whatever runs next in this process.
  ALI::Unit.Set_Last_Index(0);
}

}  // namespace
