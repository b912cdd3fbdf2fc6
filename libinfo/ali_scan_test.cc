/*
 * Checks a reader that turns the text of library information files into entries of global tables
 * such as ALIs, Unit, Withs and Sdep. A test builds a file as a string from shared pieces, passes
 * it to Scan, then looks into the tables by index, or into Captured() for the messages. The tables
 * live on between scans, so a second file gets the following indexes until ALI::Initialize or
 * Reset_ALI_Tables starts them over. A malformed file gives index 0 when read quietly and
 * Fatal_End otherwise; the last test lets the process really exit.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "core/debug.h"
#include "libinfo/ali.h"
#include "libinfo/ali_test_support.h"

namespace {

using namespace ALI;
using Ali_Test::Captured;
using Ali_Test::Fatal_End;

// The 110 letters are one for each id from 0 to 89 and two for each id from 90 to 99 (90 + 20 =
// 110). With n everywhere the line states no restriction. One letter fewer makes it malformed, as
// a case below shows.
const std::string Positional_R = "R " + std::string(110, 'n') + "\n";
const std::string Head = std::string(Test_Support::Library_Version_Line) + "P\n" + Positional_R;
const std::string Body_Unit = "U pkg%b pkg.adb 1a2b3c4d\n";
const std::string Dep = "D pkg.adb 20240101120000 0123abcd\n";

// A well-formed file with Middle placed between the R line and the U line.
std::string File_With(const std::string& before_units, const std::string& after_unit = "",
                      const std::string& tail = "") {
  // Lines in after_unit still belong to the unit, while tail follows the D line, where G lines are
  // accepted but a W line is already out of order.
  return Head + before_units + Body_Unit + after_unit + Dep + tail;
}

// The tests count on the base class to hand them tables in their initial state: the first file a
// test scans is expected to become entry 1.
class ALI_Scan : public Ali_Test::Reader_Test {};

TEST_F(ALI_Scan, MinimalFileGivesItsEntryUnitAndDefaults) {
  ALI_Index a = Scan(File_With(""));
  ASSERT_EQ(a, 1);
  const ALI_Entry& e = ALIs[a];
  EXPECT_EQ(Text_Of(e.Lib_Info_File), "x.ali");
  EXPECT_EQ(e.Version(), "VORN Lib v14");
  EXPECT_EQ(e.Main_Kind, None);
  // No M line was given, so the numeric main program fields keep -1, which stands for "not
  // specified" and cannot be mistaken for a value of 0.
  EXPECT_EQ(e.Main_Priority, -1);
  EXPECT_EQ(e.Main_CPU, -1);
  EXPECT_EQ(e.Time_Slice, -1);
  EXPECT_EQ(e.WC_Encoding, 'b');
  EXPECT_EQ(e.Locking_Policy, ' ');
  EXPECT_EQ(e.First_Unit_Index, 1);
  EXPECT_EQ(e.Last_Unit_Index, 1);
  EXPECT_EQ(Text_Of(e.Sfile), "pkg.adb");
  EXPECT_EQ(e.First_Sdep_Index, 1);
  EXPECT_EQ(e.Last_Sdep_Index, 1);
  // An empty range is stored as first = last + 1, so a loop from first to last runs zero times
  // without a special case.
  EXPECT_EQ(e.First_Kernel_Index, e.Last_Kernel_Index + 1);
  EXPECT_EQ(e.First_Interrupt_State_Index, e.Last_Interrupt_State_Index + 1);
  EXPECT_EQ(e.First_Dispatching_Index, e.Last_Dispatching_Index + 1);
  EXPECT_EQ(e.Invocation_Graph_Encoding, No_Encoding);
  EXPECT_TRUE(Seen_Without_Normalize_Scalars);

  const Unit_Entry& u = Unit[1];
  EXPECT_EQ(u.Owner_ALI, 1);
  EXPECT_EQ(Text_Of(u.Full_Unit_Name), "pkg%b");
  EXPECT_EQ(u.Part, Is_Body_Only);
  // The version is a field of exactly 8 characters, so the length is passed instead of relying on
  // a terminating null.
  EXPECT_EQ(std::string(u.Version, 8), "1a2b3c4d");
  EXPECT_EQ(u.Identifier_Casing, Letter_Case::Mixed_Case);
  EXPECT_EQ(u.Keyword_Casing, Letter_Case::All_Lower_Case);
  EXPECT_EQ(u.Optimize_Alignment, 'O');
  EXPECT_EQ(u.First_With_Index, u.Last_With_Index + 1);
  EXPECT_EQ(u.First_Arg_Index, u.Last_Arg_Index + 1);
  EXPECT_EQ(u.Last_Invocation_Construct, 0);
  EXPECT_EQ(u.First_Invocation_Construct, 1);

  const Sdep_Entry& d = Sdep[1];
  EXPECT_EQ(Text_Of(d.Sfile), "pkg.adb");
  EXPECT_EQ(d.Time_Stamp.View(), "20240101120000");
  EXPECT_EQ(d.Source_Checksum, 0x0123abcdu);
  EXPECT_FALSE(d.Dummy_Stamp);
  EXPECT_EQ(d.Subunit_Ref, No_Name);
  EXPECT_EQ(d.Unit_Ref, No_Name);
  EXPECT_EQ(d.Reference_File, d.Sfile);
  EXPECT_EQ(d.Reference_Line, 1);

  // The integer attached to a name leads back to its table entry: the ALIs index for a file name,
  // the Unit index for a unit name.
  EXPECT_EQ(Namet::Name_Int_Info(Namet::Find_Name_For_Text("x.ali")), 1);
  EXPECT_EQ(Namet::Name_Int_Info(Namet::Find_Name_For_Text("pkg%b")), 1);
  EXPECT_EQ(Captured(), "");
}

TEST_F(ALI_Scan, UnitWithoutAttributesHasZeroVersion) {
  ASSERT_EQ(Scan(Head + "U pkg%s pkg.ads\n"), 1);
  EXPECT_EQ(std::string(Unit[1].Version, 8), "00000000");
  EXPECT_EQ(Unit[1].Part, Is_Spec_Only);
  EXPECT_EQ(ALIs[1].First_Sdep_Index, ALIs[1].Last_Sdep_Index + 1);
  EXPECT_FALSE(Unit[1].Predefined || Unit[1].Internal);
  // The tables are not reset here, so this unit becomes Unit[2]. Its linker option is entry 0,
  // because Linker_Options is numbered from 0 until a reset.
  ASSERT_NE(
      Scan(Head + "U ada.text_io%s a-textio.ads\nL \"-lx\"\n", false, false, "X", "a-textio.ali"),
      0);
  EXPECT_TRUE(Unit[2].Predefined && Unit[2].Internal);
  EXPECT_TRUE(Linker_Options[0].From_Internal_Unit);
}

struct Bad_Case {
  const char* What;
  std::string Text;
};

// Several cases sit just past a limit that other tests meet: a version of 256 characters against
// 255, a checksum of 7 digits against 8, an R line of 109 letters against 110. The long names of
// 70,000 letters exceed the 65532 allowed for a name, and 3,000 exceed the 2052 for a signature.
std::vector<Bad_Case> Malformed_Files() {
  std::string v256(256, 'v');
  return {
      {"first line empty", "\n" + File_With("")},
      {"version of 256 characters", "V \"" + v256 + "\"\nP\n" + Positional_R + Body_Unit},
      {"blank before the A text missing", std::string(File_With("")).insert(17, "A\n")},
      {"M line with priority and no W=", std::string(File_With("")).insert(17, "M P 10\n")},
      {"M line with another letter", std::string(File_With("")).insert(17, "M X\n")},
      {"unknown key", std::string(File_With("")).insert(17, "Q what\n")},
      {"missing P line", "V \"VORN Lib v14\"\n" + Positional_R + Body_Unit},
      {"unknown P code", "V \"VORN Lib v14\"\nP XY\n" + Positional_R + Body_Unit},
      {"letter other than r v n",
       "V \"VORN Lib v14\"\nP\nR x" + std::string(109, 'n') + "\n" + Body_Unit},
      {"positional R one short",
       "V \"VORN Lib v14\"\nP\nR " + std::string(109, 'n') + "\n" + Body_Unit},
      {"named R with a second letter X", "V \"VORN Lib v14\"\nP\nRN\nRX NO_DELAY\n" + Body_Unit},
      {"named R value without =", "V \"VORN Lib v14\"\nP\nRN\nRR MAX_TASKS\n" + Body_Unit},
      {"no U line", Head + Dep},
      {"unit name without suffix", Head + "U pkg pkg.adb\n"},
      {"unknown U attribute", Head + "U pkg%b pkg.adb QQ\n"},
      {"unknown W attribute", File_With("", "W a%s a.ads a.ali XY\n")},
      {"escape in lower case", File_With("", "L \"a{7e}\"\n")},
      {"text after the L quote", File_With("", "L \"a\" b\n")},
      {"control character in E line",
       File_With("", "", "").insert(Head.size() + Body_Unit.size(), "E \t\n")},
      {"D line without stamp", Head + Body_Unit + "D pkg.adb\n"},
      {"checksum in upper case", Head + Body_Unit + "D pkg.adb 20240101120000 0123ABCD\n"},
      {"checksum of 7 digits", Head + Body_Unit + "D pkg.adb 20240101120000 0123abc\n"},
      {"checksum followed by a letter", Head + Body_Unit + "D pkg.adb 20240101120000 0123abcdx\n"},
      {"unknown G line kind", File_With("", "", "G q x\n")},
      {"unknown relation kind", File_With("", "", "G r Z none [a b 1 1 none] [c d 2 2 none]\n")},
      {"unknown encoding", File_With("", "", "G a q\n")},
      {"line out of order", File_With("", "", "W b%s\n")},
      {"natural beyond 32 bits", File_With("", "T 99999999999 1\n")},
      {"unit name too long", Head + "U " + std::string(70'000, 'p') + "%b pkg.adb\n"},
      {"file name too long", Head + Body_Unit + "D " + std::string(70'000, 'p') + " 1 0\n"},
      {"invocation signature too long",
       File_With("", "", "G c s s s [" + std::string(3'000, 'a') + " b 1 1 none]\n")},
  };
}

TEST_F(ALI_Scan, MalformedFilesAreRejectedQuietlyAndFatally) {
  for (const Bad_Case& c : Malformed_Files()) {
    SCOPED_TRACE(c.What);
    // Each text is read twice, quietly and then loudly, and the tables are emptied before both
    // readings so that nothing left by an earlier one can affect the result.
    ALI::Initialize();
    Captured().clear();
    EXPECT_EQ(Scan(c.Text, /*quiet=*/true), 0);
    EXPECT_EQ(Captured(), "");
    ALI::Initialize();
    EXPECT_THROW(Scan(c.Text, false), Fatal_End);
    // With a start position of 0, rfind can match only at the very beginning. The test is for a
    // prefix, since a report may go on with the offending line or with the text that was too long.
    EXPECT_EQ(Captured().rfind("fatal error: file x.ali is incorrectly formatted\n"
                               "make sure you are using consistent versions of zql/vornbind\n",
                               0),
              0u)
        << Captured();
  }
}

TEST_F(ALI_Scan, FormatReportShowsTheLineAndTheColumn) {
  // The reader stands at column 3 of line 7 (after "T ").
  std::string text =
      "V \"VORN Lib v14\"\nA -g\nP\n" + Positional_R + "U pkg%b pkg.adb\nW a%s\nT x\n";
  EXPECT_THROW(Scan(text), Fatal_End);
  EXPECT_EQ(Captured(),
            "fatal error: file x.ali is incorrectly formatted\n"
            "make sure you are using consistent versions of zql/vornbind\n"
            "7.   T x\n"
            "       |\n")
      << Captured();
  // A tab is written as blanks up to the next multiple of 8, in both lines.
  Captured().clear();
  // The failed scan above may have left partial entries, so the tables start over before the next
  // one.
  ALI::Initialize();
  EXPECT_THROW(Scan(Head + "U p%b\tp.adb QQ\n"), Fatal_End);
  // "U p%b" is 5 characters, so the tab becomes 3 blanks and p.adb starts at offset 8. QQ then
  // fills offsets 14 and 15, and the reader stands at 16, just after it. With the 5 characters of
  // "4.   " in front, the mark needs 21 blanks.
  EXPECT_NE(Captured().find("\n4.   U p%b   p.adb QQ\n" + std::string(21, ' ') + "|\n"),
            std::string::npos)
      << Captured();
}

// Text longer than the buffers it goes into is told with the file, the
// line and what is too long (a fatal format error; quietly, no entry).
TEST_F(ALI_Scan, TooLongTextIsToldWithItsLine) {
  struct Case {
    std::string Text, Report;
  } cases[] = {
      {Head + "U " + std::string(131'000, 'p') + "%b pkg.adb\n",
       "x.ali:4: name too long (131002 characters, at most 65532)\n"},
      {File_With("", "", "G c s s s [" + std::string(5'000, 'a') + " b 12 1 none]\n"),
       "x.ali:6: invocation signature too long (5009 characters, at most 2052)\n"},
  };
  for (const Case& c : cases) {
    ALI::Initialize();
    Captured().clear();
    EXPECT_THROW(Scan(c.Text, false), Fatal_End);
    EXPECT_EQ(Captured(),
              "fatal error: file x.ali is incorrectly formatted\n"
              "make sure you are using consistent versions of zql/vornbind\n" +
                  c.Report);
  }
}

// Files of several versions, read in turn, each keep their own text, also
// when an earlier version comes again; a text runs to 256 characters at most.
TEST_F(ALI_Scan, EachFileKeepsItsVersionText) {
  const std::string texts[] = {"VORN Lib v14", "other", "VORN Lib v14", std::string(300, 'w'),
                               "other"};
  std::vector<ALI_Index> files;
  for (size_t i = 0; i < std::size(texts); ++i) {
    std::string name = "f" + std::to_string(i) + ".ali";
    std::string unit = "U f" + std::to_string(i) + "%b f" + std::to_string(i) + ".adb 1a2b3c4d\n";
    // Errors are tolerated here (third argument), which lets the 300-character version through;
    // strict reading refuses 256. Unit and file names differ per round to keep the duplicate unit
    // check out of play.
    files.push_back(
        Scan("V \"" + texts[i] + "\"\nP\n" + Positional_R + unit, true, true, "X", name));
  }
  // The versions are compared only after the last file has been read, because a text shared
  // between entries would show its damage only then.
  for (size_t i = 0; i < files.size(); ++i) {
    ASSERT_NE(files[i], 0) << i;
    EXPECT_EQ(ALIs[files[i]].Version(), std::string_view(texts[i]).substr(0, 256)) << i;
  }
}

TEST_F(ALI_Scan, AcceptedVariants) {
  std::string v255(255, 'v');
  // 255 characters is the longest version that strict reading accepts.
  EXPECT_NE(Scan("V \"" + v255 + "\"\nP\n" + Positional_R + Body_Unit), 0);
  EXPECT_EQ(ALIs[1].Version(), v255);
  // CR LF line ends, blank lines, form feeds between lines, and an X line.
  EXPECT_NE(Scan("V \"VORN Lib v14\"\r\n\r\n\fP\r\n" + Positional_R + Body_Unit +
                 "X 1 pkg.adb\nnot read at all\n"),
            0);
}

TEST_F(ALI_Scan, MainLine) {
  // A value of -1 means the line does not give that item. In the second case "M F 10 T=5 C=2 W=b"
  // yields priority 10, time slice 5 and CPU 2.
  struct {
    const char* Line;
    Main_Program_Kind Kind;
    int32_t Priority, Time_Slice, CPU;
    char Encoding;
  } cases[] = {
      {"M P\n", Proc, -1, -1, -1, 'b'},
      {"M F 10 T=5 C=2 W=b\n", Func, 10, 5, 2, 'b'},
      {"M P W=8\n", Proc, -1, -1, -1, '8'},
      {"M P C=3 W=h\n", Proc, -1, -1, 3, 'h'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    ALI::Initialize();
    // Offset 17 puts the M line directly after the V line, before P.
    ALI_Index a = Scan(std::string(File_With("")).insert(17, c.Line));
    ASSERT_NE(a, 0);
    EXPECT_EQ(ALIs[a].Main_Kind, c.Kind);
    EXPECT_EQ(ALIs[a].Main_Priority, c.Priority);
    EXPECT_EQ(ALIs[a].Time_Slice, c.Time_Slice);
    EXPECT_EQ(ALIs[a].Main_CPU, c.CPU);
    EXPECT_EQ(ALIs[a].WC_Encoding, c.Encoding);
  }
}

TEST_F(ALI_Scan, ArgumentsKernelsConfigurationInterruptsDispatching) {
  std::string text =
      "V \"VORN Lib v14\"\nA -O2 -g\nA  x\nA -fstack-check=no\nK kern_1\n"
      "P CE DB EB FX GP LC NC NO NR NS OH QP SL SS TF UA UX ZX\n" +
      Positional_R + "I 5 u 12\nI7 s 3\nS F 1 10 40\n" + Body_Unit;
  ALI_Index a = Scan(text);
  ASSERT_NE(a, 0);
  EXPECT_EQ(Args.Last_Index(), 3);
  EXPECT_EQ(Args[1].Text(), "-O2 -g");
  EXPECT_EQ(Args[2].Text(), " x");
  // The argument -fstack-check=no begins with the switch but must not count as it; only the plain
  // form further down sets the flag.
  EXPECT_FALSE(Seen_Stack_Check);
  // The A lines stand before any unit, yet the unit that follows takes them as its argument range,
  // here 1 to 3.
  EXPECT_EQ(Unit[1].First_Arg_Index, 1);
  EXPECT_EQ(Unit[1].Last_Arg_Index, 3);
  EXPECT_EQ(Text_Of(Cuda_Kernels[ALIs[a].First_Kernel_Index]), "kern_1");
  EXPECT_EQ(ALIs[a].Last_Kernel_Index, ALIs[a].First_Kernel_Index);
  const ALI_Entry& e = ALIs[a];
  EXPECT_TRUE(e.Had_Compile_Errors && e.Proof_Mode && e.No_Component_Reordering &&
              e.No_Object_File && e.Normalize_Scalars && e.SAL_Interface && e.Flag_UX &&
              e.Zero_Cost_Handling);
  // A policy is stored as the second letter of its code on the P line: EB gives 'B', LC gives 'C',
  // QP gives 'P', TF gives 'F' and OH gives 'H'.
  EXPECT_EQ(e.Partition_Elaboration_Policy, 'B');
  EXPECT_EQ(e.Locking_Policy, 'C');
  EXPECT_EQ(e.Queuing_Policy, 'P');
  EXPECT_EQ(e.Task_Dispatching_Policy, 'F');
  EXPECT_EQ(e.Default_Storage_Order, 'H');
  EXPECT_EQ(Seen_Locking_Policy, 'C');
  EXPECT_TRUE(Seen_Proof_Mode && Seen_No_Object && Seen_Normalize_Scalars &&
              Seen_Default_Storage_Order && Seen_Unreserve_All_Interrupts &&
              Seen_Zero_Cost_Handling && Seen_No_Component_Reordering);
  // This flag is raised by a file that lacks NS, and the one file read so far has it.
  EXPECT_FALSE(Seen_Without_Normalize_Scalars);
  EXPECT_TRUE(Opt::Detect_Blocking_In_Force && Opt::No_Run_Time_Mode_In_Force &&
              Opt::Configurable_Run_Time_In_Force && Opt::Secondary_Stack_In_Use);
  // Last minus first is 1, so the range holds two entries.
  EXPECT_EQ(e.Last_Interrupt_State_Index - e.First_Interrupt_State_Index, 1);
  const Interrupt_State_Entry& i = Interrupt_States[e.First_Interrupt_State_Index + 1];
  EXPECT_EQ(i.Interrupt_Number, 7);
  EXPECT_EQ(i.State, 's');
  EXPECT_EQ(i.Pragma_Line, 3);
  const Dispatching_Range_Entry& s = Priority_Specific_Dispatching[e.First_Dispatching_Index];
  EXPECT_EQ(s.Policy, 'F');
  EXPECT_EQ(s.First_Priority, 1);
  EXPECT_EQ(s.Last_Priority, 10);
  EXPECT_EQ(s.Pragma_Line, 40);

  ALI::Initialize();
  ASSERT_NE(Scan(std::string(File_With("")).insert(17, "A -fstack-check\n")), 0);
  EXPECT_TRUE(Seen_Stack_Check);
  // The secondary stack of the four interface units does not count.
  ALI::Initialize();
  // The first scan of this test turned the flag on, so it is cleared by hand; otherwise the
  // expectation below would not depend on this scan.
  Opt::Secondary_Stack_In_Use = false;
  ASSERT_NE(
      Scan("V \"VORN Lib v14\"\nP SS\n" + Positional_R + Body_Unit, false, false, "X", "i-c.ali"),
      0);
  EXPECT_FALSE(Opt::Secondary_Stack_In_Use);
}

TEST_F(ALI_Scan, UnitAttributesWithsStacksLinkerOptionsNotes) {
  std::string text = Head +
                     "U pkg%b pkg.adb 0badbeef BD BN DE EB EE GE IU IS KU NE OT PF PK PR PU RA "
                     "RC RT SE SP\n"
                     "W a%s a.adb a.ali E EA AD ED\n"
                     "Y b%s\n"
                     "Z c%s c.ads c.ali\n"
                     "T 3 4\n"
                     "L \"-la\"\n"
                     "L \"q\"\"{7E}{0A}\"\n"
                     "N w 12:4\n"
                     "N x 3:5:other.adb the text\n" +
                     Dep;
  // The codes come in any mix after the version. Some are plain flags, others choose a value: IU
  // and KU the casings, OT the alignment letter 'T', PK the unit kind 'p'.
  ASSERT_NE(Scan(text), 0);
  const Unit_Entry& u = Unit[1];
  EXPECT_EQ(std::string(u.Version, 8), "0badbeef");
  EXPECT_TRUE(u.Body_Elab_Desirable && u.Body_Needed_For_SAL && u.Dynamic_Elab &&
              u.Elaborate_Body && u.Has_Elaboration_Counter && u.Is_Generic && u.Init_Scalars &&
              u.No_Elab_Code && u.Unit_Flag_PF && u.Preelaborable && u.Pure && u.Has_RACW &&
              u.RCI && u.Remote_Types && u.Unit_Flag_SE && u.Shared_Passive);
  EXPECT_EQ(u.Identifier_Casing, Letter_Case::All_Upper_Case);
  EXPECT_EQ(u.Keyword_Casing, Letter_Case::All_Upper_Case);
  EXPECT_EQ(u.Optimize_Alignment, 'T');
  EXPECT_EQ(u.Kind, 'p');
  EXPECT_TRUE(Seen_Dynamic_Elab && Seen_Initialize_Scalars);
  EXPECT_EQ(u.Primary_Stacks_Needed, 3);
  EXPECT_EQ(u.Secondary_Stacks_Needed, 4);

  // Three lines with three different keys, W, Y and Z, land in one range in file order; the key is
  // kept as Is_Limited for Y and Z_Key_Flag for Z.
  ASSERT_EQ(u.Last_With_Index - u.First_With_Index, 2);
  const With_Entry& w = Withs[u.First_With_Index];
  EXPECT_EQ(Text_Of(w.Withed_Unit), "a%s");
  EXPECT_EQ(Text_Of(w.Sfile), "a.adb");
  EXPECT_EQ(Text_Of(w.Lib_Info_File), "a.ali");
  EXPECT_TRUE(w.Elaborate && w.Elaborate_All && w.Elab_All_Desirable && w.Elab_Desirable);
  EXPECT_FALSE(w.Is_Limited || w.Z_Key_Flag || w.With_Mark);
  const With_Entry& y = Withs[u.First_With_Index + 1];
  EXPECT_TRUE(y.Is_Limited);
  EXPECT_EQ(y.Sfile, No_Name);
  EXPECT_EQ(y.Lib_Info_File, No_Name);
  EXPECT_TRUE(Withs[u.Last_With_Index].Z_Key_Flag);

  ASSERT_EQ(Linker_Options.Last_Index(), 0);  // no reset: the first entry is 0
  // Both L lines of the unit are joined into one entry, each option ended by a null. In the
  // second, the doubled quote stands for one quote, {7E} for a tilde and {0A} for a newline. That
  // makes 3 + 1 + 4 + 1 = 9 characters, and the length must be given because the text contains
  // nulls.
  EXPECT_EQ(Text_Of(Linker_Options[0].Name), std::string("-la\0q\"~\n\0", 9));
  EXPECT_EQ(Linker_Options[0].Unit, 1);
  ASSERT_EQ(Notes.Last_Index(), 1);
  EXPECT_EQ(Notes[0].Kind, 'w');
  EXPECT_EQ(Notes[0].Line, 12);
  EXPECT_EQ(Notes[0].Column, 4);
  // A note without a file part takes the source file of its unit, and its missing text is No_Name.
  EXPECT_EQ(Text_Of(Notes[0].Source_File), "pkg.adb");
  EXPECT_EQ(Notes[0].Text, No_Name);
  EXPECT_EQ(Text_Of(Notes[1].Source_File), "other.adb");
  EXPECT_EQ(Text_Of(Notes[1].Text), "the text");
}

TEST_F(ALI_Scan, NamesStopAtPunctuationButKeepBracketsAndOperators) {
  std::string text =
      File_With("", "W a[\"03c0\"]b%s x.ads x.ali\n", "G c Z s b [\"and\" pkg 1 2 none]\n");
  // The brackets in the W line are part of the unit name, whereas in the G line the outer bracket
  // opens a signature and is left out of the name. The quotes of the operator "and" stay in its
  // name.
  ASSERT_NE(Scan(text), 0);
  EXPECT_EQ(Text_Of(Withs[1].Withed_Unit), "a[\"03c0\"]b%s");
  EXPECT_EQ(Text_Of(Invocation_Signatures[1].Name), "\"and\"");
}

TEST_F(ALI_Scan, SourceDependencies) {
  std::string text = Head + Body_Unit +
                     "D \"a \"\"b\"\".adb\" 990101120000 ffffffff\n"
                     "D pkg.adb 00000000000000 00000001 pkg%b\n"
                     "D pkg-sep.adb 20240101120000 00000002 pkg.sep 12:x.prep\n"
                     "D q.adb 20240101120000 00000003 7:q.pp\n";
  // What follows the checksum is told apart by its form: pkg%b is a unit and loses its suffix,
  // pkg.sep is a subunit, and text starting with digits is a line number and file. The last two
  // can stand together, as on the third line.
  ASSERT_NE(Scan(text), 0);
  ASSERT_EQ(ALIs[1].Last_Sdep_Index, 4);
  EXPECT_EQ(Text_Of(Sdep[1].Sfile), "a \"b\".adb");
  // A stamp of 12 digits has a two-digit year; 99 is completed to 1999.
  EXPECT_EQ(Sdep[1].Time_Stamp.View(), "19990101120000");
  EXPECT_EQ(Sdep[1].Source_Checksum, 0xFFFFFFFFu);
  // A stamp of zeros is accepted as a dummy rather than refused as an invalid date.
  EXPECT_TRUE(Sdep[2].Dummy_Stamp);
  EXPECT_EQ(Text_Of(Sdep[2].Unit_Ref), "pkg");
  EXPECT_EQ(Text_Of(Sdep[3].Subunit_Ref), "pkg.sep");
  EXPECT_EQ(Sdep[3].Reference_Line, 12);
  EXPECT_EQ(Text_Of(Sdep[3].Reference_File), "x.prep");
  EXPECT_EQ(Sdep[4].Subunit_Ref, No_Name);
  EXPECT_EQ(Sdep[4].Reference_Line, 7);
  EXPECT_EQ(Text_Of(Sdep[4].Reference_File), "q.pp");
}

TEST_F(ALI_Scan, RestrictionsPositionalNamedAndMerged) {
  // File 1: restriction 0 applies, 1 violated, 96 (MAX_TASKS) value 8 and
  // count 3, 93 count 3 with '+'.
  std::string r1 = "R rv" + std::string(88, 'n') + "nnnnnnr8v3+nnnnr8v3nnnnnn\nR no.such\n";
  // After r and v, the 88 n cover ids 2 to 89. The next six n are ids 90 to 92, "r8v3+" is 93,
  // "nnnn" is 94 and 95, "r8v3" is 96, and the last six n are 97 to 99.
  std::string f1 = "V \"VORN Lib v14\"\nP\n" + r1 + Body_Unit;
  ASSERT_NE(Scan(f1), 0);
  const ALI_Restriction_Info& a = ALIs[1].Restrictions();
  EXPECT_TRUE(a.Set[0]);
  EXPECT_TRUE(a.Violated[1]);
  EXPECT_TRUE(a.Set[93]);
  // Value, Count and Unknown cover only the ids with a number, so their index is the id minus 90:
  // 93 is at 3 and 96 at 6. Set and Violated use the id itself.
  EXPECT_EQ(a.Value[3], 8);
  EXPECT_EQ(a.Count[3], 3);
  EXPECT_TRUE(a.Unknown[3]);
  EXPECT_EQ(a.Value[6], 8);
  EXPECT_EQ(a.Count[6], 3);
  EXPECT_FALSE(a.Unknown[6]);
  ASSERT_EQ(No_Deps.Last_Index(), 0);
  EXPECT_EQ(Text_Of(No_Deps[0].Forbidden_Unit), "no.such");
  EXPECT_EQ(No_Deps[0].Owner_ALI, 1);

  // File 2, named form: 96 value 5 count 4, 93 count 4, NO_DELAY violated,
  // a lower-case name ignored.
  std::string f2 =
      "V \"VORN Lib v14\"\nP\nRN\nRR MAX_TASKS=5\nRV MAX_TASKS=4\n"
      "RV MAX_PROTECTED_ENTRIES=4\nRV NO_DELAY\nRR no_abort_statements\n"
      "R other.unit\nU q%b q.adb\n";
  ASSERT_NE(Scan(f2, false, false, "X", "y.ali"), 0);
  const ALI_Restriction_Info& b = ALIs[2].Restrictions();
  EXPECT_TRUE(b.Violated[11]);
  EXPECT_FALSE(b.Set[2]);
  EXPECT_EQ(b.Value[6], 5);
  EXPECT_EQ(No_Deps.Last_Index(), 1);
  // A reference, not a copy, so the checks after the third scan below see the updated totals. Here
  // id 96 has the smaller of 8 and 5 as value, and 3 + 4 = 7 as count.
  const ALI_Restriction_Info& m = Merged_Restrictions;
  EXPECT_EQ(m.Value[6], 5);  // the smaller value
  EXPECT_EQ(m.Count[6], 7);  // summed
  EXPECT_EQ(m.Count[3], 4);  // the larger, for ids 93 to 95
  EXPECT_TRUE(m.Unknown[3]);
  EXPECT_TRUE(m.Violated[11] && m.Violated[1] && m.Set[0]);

  // A sum beyond 32 bits saturates and marks the count unknown.
  std::string big = "R " + std::string(102, 'n') + "nv2147483647nnnnnn\n";
  // The 102 n cover ids 0 to 95, so the large count belongs to id 96. Adding it to the 7 already
  // there would overflow, and the total stays at 2147483647.
  ASSERT_NE(Scan("V \"VORN Lib v14\"\nP\n" + big + "U r%b r.adb\n", false, false, "X", "z.ali"), 0);
  EXPECT_EQ(m.Count[6], 2147483647);
  EXPECT_TRUE(m.Unknown[6]);
}

TEST_F(ALI_Scan, ToleratedErrors) {
  // If a scan throws in this test, the destructor runs during unwinding and prints the captured
  // messages, which would otherwise be missing from the test output. On a normal return it prints
  // nothing.
  struct Show {
    ~Show() {
      if (std::uncaught_exceptions() > 0) std::fprintf(stderr, "%s", Captured().c_str());
    }
  } show;
  // An unknown key between the A lines is skipped.
  std::string q = "V \"VORN Lib v14\"\nA -g\nQ junk\nA -O\nP\n" + Positional_R + Body_Unit;
  ASSERT_NE(Scan(q, false, true), 0);
  EXPECT_EQ(Args.Last_Index(), 2);

  // A malformed positional R line: no restrictions, no No_Dependence lines,
  // the merged restrictions as before the file.
  ALI::Initialize();
  ASSERT_NE(Scan(File_With("")), 0);
  // A restriction set by hand makes the earlier state recognizable: the comparison below then
  // fails if the bad line clears the merged data as well as if it adds to it.
  Merged_Restrictions.Set[4] = true;
  ALI_Restriction_Info before = Merged_Restrictions;
  std::string bad = "V \"VORN Lib v14\"\nP\nR rrx\nR dep.a\nR dep.b\nI 1 u 2\n" + Body_Unit;
  ALI_Index a = Scan(bad, false, true, "X", "y.ali");
  ASSERT_NE(a, 0);
  EXPECT_FALSE(ALIs[a].Restrictions().Set[0]);
  EXPECT_EQ(No_Deps.Last_Index(), -1);
  EXPECT_EQ(0, std::memcmp(&before, &Merged_Restrictions, sizeof before));
  EXPECT_EQ(ALIs[a].Last_Interrupt_State_Index, ALIs[a].First_Interrupt_State_Index);

  // Unknown attributes and G lines are skipped; a missing P line is found
  // further on.
  ALI::Initialize();
  std::string skip = "V \"VORN Lib v14\"\nW x\nP\n" + Positional_R + "U pkg%b pkg.adb QQ EB\n" +
                     Dep + "G q x\nG a f\n";
  a = Scan(skip, false, true);
  ASSERT_NE(a, 0);
  // Only the unknown attribute QQ is passed over; EB behind it on the same line still takes
  // effect.
  EXPECT_TRUE(Unit[1].Elaborate_Body);
  EXPECT_EQ(ALIs[a].Invocation_Graph_Encoding, Full_Path_Encoding);

  // A unit line without a name keeps Error_Name, which a reset steps over.
  ALI::Initialize();
  ASSERT_NE(Scan(Head + "U \n", false, true), 0);
  EXPECT_EQ(Unit[1].Full_Unit_Name, Types::Error_Name);
  // There is nothing to compare afterwards: the check is that the reset gets through a unit that
  // has no real name.
  Reset_ALI_Tables();

  // Still rejected when tolerating: an M line letter, no U line, a bad
  // checksum.
  for (std::string text : {std::string(File_With("")).insert(17, "M X\n"), Head + Dep,
                           Head + Body_Unit + "D a.adb 20240101120000 0123ABCD\n"}) {
    ALI::Initialize();
    EXPECT_EQ(Scan(text, true, true), 0) << text;
  }
}

TEST_F(ALI_Scan, SkippedKeys) {
  std::string text =
      "V \"VORN Lib v14\"\nP\nR " + std::string(110, 'n') + "\nR dep\n" + Body_Unit + Dep;
  // The fourth argument lists the keys whose lines are passed over; D and R lines then leave no
  // entries behind.
  ALI_Index a = Scan(text, false, false, "DR");
  ASSERT_NE(a, 0);
  EXPECT_EQ(ALIs[a].First_Sdep_Index, ALIs[a].Last_Sdep_Index + 1);
  EXPECT_EQ(No_Deps.Last_Index(), -1);
  // U lines cannot be skipped. The request itself is an error of the caller, so it throws even
  // though the scan is quiet.
  EXPECT_THROW(Scan(text, true, false, "U"), Types::Ada_Exception);
}

TEST_F(ALI_Scan, UnknownKeysSkippedOtherErrorsFatal) {
  // Calls Scan_ALI directly in order to set Skip_Unknown_Keys. The text must end with the
  // character 1A, and the buffer takes its first and last index, so the last is size minus 1. The
  // buffer points into t, which therefore has to live until the call returns.
  auto scan = [](const std::string& text) {
    std::string t = text + '\x1A';
    Osint::Text_Buffer buffer{0, static_cast<int32_t>(t.size()) - 1, t.data()};
    return Scan_ALI(Namet::Find_Name_For_Text("x.ali"), buffer,
                    {.Skip_Keys = "X", .Skip_Unknown_Keys = true});
  };
  // Lines of unknown keys, before the version line and among the others.
  const std::string unknown =
      "F future line\n" + Head + "Q another\n" + Body_Unit + Dep + "J end\n";
  ALI_Index a = scan(unknown);
  ASSERT_NE(a, 0);
  EXPECT_EQ(ALIs[a].Last_Unit_Index, ALIs[a].First_Unit_Index);
  EXPECT_EQ(ALIs[a].Last_Sdep_Index, ALIs[a].First_Sdep_Index);
  EXPECT_EQ(Captured(), "");
  // The plain strict reading still refuses them.
  ALI::Initialize();
  EXPECT_THROW(Scan(unknown, false), Fatal_End);
  // A known key out of its place, or a malformed line, stays fatal.
  ALI::Initialize();
  EXPECT_THROW(scan(Head + Body_Unit + "D pkg.adb notastamp\n"), Fatal_End);
  ALI::Initialize();
  // U is a known key, but it comes here without the P and R lines before it.
  EXPECT_THROW(scan("V \"VORN Lib v14\"\n" + Body_Unit), Fatal_End);
}

TEST_F(ALI_Scan, UnitParts) {
  ASSERT_NE(Scan(Head + "U p%b p.adb\nU p%s p.ads\n"), 0);
  EXPECT_EQ(Unit[1].Part, Is_Body);
  EXPECT_EQ(Unit[2].Part, Is_Spec);
  EXPECT_EQ(ALIs[1].Last_Unit_Index, 2);
  ASSERT_NE(Scan(Head + "U q%b q.adb\nU r%b r.adb\nU t%s t.ads\nU q%s q.ads\n", false, false, "X",
                 "q.ali"),
            0);
  // Body and spec of one unit are matched within the file even when they are not neighbours: q%b
  // is unit 3 and q%s is unit 6. Units r and t have no partner and get the "only" kinds.
  EXPECT_EQ(Unit[3].Part, Is_Body);
  EXPECT_EQ(Unit[4].Part, Is_Body_Only);
  EXPECT_EQ(Unit[5].Part, Is_Spec_Only);
  EXPECT_EQ(Unit[6].Part, Is_Spec);
  EXPECT_EQ(ALIs[2].First_Unit_Index, ALIs[1].Last_Unit_Index + 1);
}

TEST_F(ALI_Scan, DuplicateUnits) {
  ASSERT_NE(Scan(Head + "U p%s p.ads\n"), 0);
  // The same unit from the same source file is not a conflict. The name then leads to the later
  // entry, unit 2.
  ASSERT_NE(Scan(Head + "U p%s p.ads\n", false, false, "X", "y.ali"), 0);
  EXPECT_EQ(Namet::Name_Int_Info(Namet::Find_Name_For_Text("p%s")), 2);
  // A different source file is let through when reading quietly, and the name now leads to this
  // entry. That is why the report below names other.ads and not p.ads.
  EXPECT_NE(Scan(Head + "U p%s other.ads\n", true, false, "X", "q.ali"), 0);
  EXPECT_THROW(Scan(Head + "U p%s other2.ads\n", false, false, "X", "z.ali"), Fatal_End);
  EXPECT_EQ(Captured(),
            "error: duplicate unit name:\n"
            "error: unit \"p (spec)\" found in file \"other2.ads\"\n"
            "error: unit \"p (spec)\" found in file \"other.ads\"\n");
}

TEST_F(ALI_Scan, TraceOfUnitsUnderDebugFlagU) {
  ASSERT_NE(Scan(Head + "U a%b a.adb\nU a%s a.ads\n"), 0);
  // Set after the first scan, so its two units leave no trace and the output starts with unit 3.
  Debug::Store_Debug_Flag('u', true);
  ASSERT_NE(Scan(Head + "U x%s x.adb\n", false, false, "X", "y.ali"), 0);
  EXPECT_EQ(Captured(), " ----> reading unit 3  x (spec) from file x.adb\n");
}

TEST_F(ALI_Scan, ResetKeepsWhatItShould) {
  ASSERT_NE(Scan(std::string(File_With("I 1 u 1\n", "W a%s a.adb a.ali\nL \"x\"\nN a 1:1\n"))
                     .insert(17, "A -g\nK k\n")),
            0);
  // Noted before the reset, because the kernels are meant to survive it and the next file has to
  // continue after them.
  int32_t kernels = Cuda_Kernels.Last_Index();
  Reset_ALI_Tables();
  EXPECT_EQ(ALIs.Last_Index(), 0);
  EXPECT_EQ(Unit.Last_Index(), 0);
  EXPECT_EQ(Withs.Last_Index(), 0);
  EXPECT_EQ(Sdep.Last_Index(), 0);
  // Last index 0 does not mean one option is left over. After a reset the table is numbered from
  // 1, unlike after Initialize, so the next option below becomes entry 1.
  EXPECT_EQ(Linker_Options.Last_Index(), 0);
  EXPECT_EQ(Notes.Last_Index(), 0);
  EXPECT_EQ(Cuda_Kernels.Last_Index(), kernels);
  // The argument table keeps one empty entry, so the first argument of the next file is number 2.
  EXPECT_EQ(Args.Last_Index(), 1);
  EXPECT_EQ(Args[1].Text(), "");
  EXPECT_EQ(Seen_Locking_Policy, ' ');
  EXPECT_FALSE(Seen_Without_Normalize_Scalars);
  // The links from names to entries must go as well; otherwise reading x.ali again would meet
  // numbers of entries that no longer exist.
  EXPECT_EQ(Namet::Name_Int_Info(Namet::Find_Name_For_Text("x.ali")), 0);
  EXPECT_EQ(Namet::Name_Int_Info(Namet::Find_Name_For_Text("pkg%b")), 0);

  ASSERT_EQ(Scan(std::string(File_With("", "L \"y\"\n")).insert(17, "A -O\n")), 1);
  EXPECT_EQ(Unit[1].First_Arg_Index, 2);
  EXPECT_EQ(Linker_Options.Last_Index(), 1);
  // The new file has no K line, so its empty range starts just after the kernels that were kept.
  EXPECT_EQ(ALIs[1].First_Kernel_Index, kernels + 1);
}

TEST_F(ALI_Scan, InvocationGraphLines) {
  std::string text = File_With("", "",
                               "G a f\n"
                               "G c Z s b [p pkg 10 4 none]\n"
                               "G r c none [q pkg 3 1 none] [p pkg 10 4 none]\n"
                               "G r i inst [p  pkg 10 4 none] [r pkg 2 2 loc]\n");
  ALI_Index a = Scan(text);
  ASSERT_NE(a, 0);
  EXPECT_EQ(ALIs[a].Invocation_Graph_Encoding, Full_Path_Encoding);
  ASSERT_EQ(Invocation_Constructs.Last_Index(), 1);
  EXPECT_EQ(Kind(1), Regular_Construct);
  // On the construct line the placement of the spec comes before that of the body, here s and then
  // b.
  EXPECT_EQ(Spec_Placement(1), In_Spec);
  EXPECT_EQ(Body_Placement(1), In_Body);
  IS_Id p = Signature(1);
  EXPECT_EQ(Locations(p), No_Name);
  EXPECT_EQ(Line(p), 10);
  EXPECT_EQ(Column(p), 4);
  EXPECT_EQ(Text_Of(Scope(p)), "pkg");
  ASSERT_EQ(Invocation_Relation.Last_Index(), 2);
  // A relation line names the invoker first and the target second: p is the target of the first
  // relation and the invoker of the second.
  EXPECT_EQ(Target(1), p);
  EXPECT_EQ(Invoker(2), p);
  EXPECT_EQ(Extra(1), No_Name);
  EXPECT_EQ(Text_Of(Extra(2)), "inst");
  EXPECT_EQ(Relation_Kind_Of(2), Instantiation);
  EXPECT_EQ(Text_Of(Locations(Target(2))), "loc");
  // Four signatures are written but three are stored. The three mentions of p share one entry,
  // although one has an extra blank, since the parsed parts are compared and not the raw text.
  EXPECT_EQ(Invocation_Signatures.Last_Index(), 3);
  EXPECT_EQ(Unit[1].First_Invocation_Construct, 1);
  EXPECT_EQ(Unit[1].Last_Invocation_Construct, 1);
  EXPECT_EQ(Unit[1].Last_Invocation_Relation, 2);
}

TEST_F(ALI_Scan, InvocationCodesAndInterning) {
  // Runs through the relation kinds up to No_Invocation, turning each into its code and back, so
  // two kinds sharing a code would be noticed.
  for (int k = 0; k <= No_Invocation; ++k) {
    Relation_Kind r;
    ASSERT_TRUE(Relation_Kind_Of_Code(Code_Of_Relation_Kind(static_cast<Relation_Kind>(k)), r));
    EXPECT_EQ(r, k);
  }
  EXPECT_EQ(Code_Of_Relation_Kind(Task_Activation), 'q');
  Placement_Kind pk;
  EXPECT_FALSE(Placement_Of_Code('x', pk));
  // Interning survives the growth of the index.
  Name_Id n = Namet::Find_Name_For_Text("n");
  for (int i = 0; i < 3000; ++i) Find_Or_Add_Invocation_Signature(i, 1, No_Name, n, n);
  // Signatures are numbered from 1, so the one added with i = 1234 has id 1235. Asking for it
  // again must return that id and leave the table at 3000 entries.
  EXPECT_EQ(Find_Or_Add_Invocation_Signature(1234, 1, No_Name, n, n), 1235);
  EXPECT_EQ(Invocation_Signatures.Last_Index(), 3000);
  // Id 0 stands for no construct, and asking for its kind throws instead of giving a default.
  EXPECT_THROW(Kind(0), Types::Ada_Exception);
}

// Uses plain TEST, so the process ends for real with status 4 instead of throwing Fatal_End. The
// statement runs in a child process, and the message is matched against its standard error.
TEST(ALI_Scan_Exit, FatalFormatErrorEndsWithStatus4) {
  EXPECT_EXIT(
      {
        Opt::Initialize();
        Debug::Initialize();
        Output::Initialize();
        Namet::Initialize();
        ALI::Initialize();
        std::string text = "V \"VORN Lib v14\"\n\x1A";
        ALI::Scan_ALI(Namet::Find_Name_For_Text("bad.ali"), text, {.Skip_Keys = "X"});
      },
      ::testing::ExitedWithCode(4), "fatal error: file bad.ali is incorrectly formatted");
}

}  // namespace
