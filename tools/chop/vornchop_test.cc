// The reading of the compiler's unit listing, over listings written by hand
// (line ends, bad lines and pragma blocks the stand-in never writes).
#include "tools/chop/vornchop.h"

#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace {

using Vornchop::Chop_Unit;
using Vornchop::State;

// What one unit of a listing must become. The last two members have defaults, so a case names them
// only when it concerns source references or compilation mode.
struct Expected_Entry {
  std::string Target_Name;
  Vornchop::Entry_Kind Kind;
  // Text_Length is the distance to the start of the next entry: A at offset 10 and B at 30 give
  // 20. The last unit has no following start and is expected to keep 0, as is a unit whose
  // successor was rejected.
  int32_t First_Line, Text_Offset, Text_Length;
  bool Has_Source_Reference = false;
  std::optional<std::string> Pragma_Text = std::nullopt;
};

// One listing with the state it must leave behind. Stderr names the input as f.ada, which the test
// replaces by the real path; an empty Stderr also stands for exit status 0.
struct Listing_Case {
  const char* Name;
  std::string Listing;
  std::vector<Expected_Entry> Entries;
  std::string Stderr = "";
  bool Config_Mode = false;
  std::string Reference_Name = "";
};

// The input file the listings describe: 10 bytes of pragmas, then units.
const std::string Input = "pragma X;\npackage A is end A;\npackage B is end B;\n";

// Runs each listing through the parser from a fresh state and compares messages, exit status,
// reference name and entries. A bad line must stop the parsing with one message, while the entries
// read before it stay.
TEST(Vornchop_Listing, Parse_Listing) {
  using Vornchop::Body_Unit;
  using Vornchop::Pragma_Block;
  using Vornchop::Spec_Unit;
  const std::string unit_a = "Unit A (spec) line 2, file offset 10, file name a.ads";
  const std::string unit_b = "Unit B (body) line 3, file offset 30, file name b.adb";
  const Listing_Case cases[] = {
      {"LF",
       unit_a + "\n" + unit_b + "\n",
       {{"a.ads", Spec_Unit, 2, 10, 20}, {"b.adb", Body_Unit, 3, 30, 0}}},
      {"CR LF",
       unit_a + "\r\n" + unit_b + "\r\n",
       {{"a.ads", Spec_Unit, 2, 10, 20}, {"b.adb", Body_Unit, 3, 30, 0}}},
      {"LF CR, no final line end",
       unit_a + "\n\r" + unit_b,
       {{"a.ads", Spec_Unit, 2, 10, 20}, {"b.adb", Body_Unit, 3, 30, 0}}},
      {"CR",
       unit_a + "\r" + unit_b + "\r",
       {{"a.ads", Spec_Unit, 2, 10, 20}, {"b.adb", Body_Unit, 3, 30, 0}}},
      {"two line ends make an empty line, which is bad",
       unit_a + "\n\n" + unit_b,
       {{"a.ads", Spec_Unit, 2, 10, 0}},
       "f.ada: error parsing offset info\n"},
      {"missing file name keyword keeps the earlier entries",
       unit_a + "\nUnit B (body) line 3, file offset 30, b.adb\n",
       {{"a.ads", Spec_Unit, 2, 10, 0}},
       "f.ada: error parsing offset info\n"},
      {"kind missing",
       "Unit A line 2, file offset 10, file name a.ads\n",
       {},
       "f.ada: error parsing offset info\n"},
      {"offset not decimal",
       "Unit A (spec) line 2, file offset 1x, file name a.ads\n",
       {},
       "f.ada: error parsing offset info\n"},
      {"offset beyond 31 bits",
       "Unit A (spec) line 2, file offset 2147483648, file name a.ads\n",
       {},
       "f.ada: error parsing offset info\n"},
      {"offset beyond the input",
       "Unit A (spec) line 2, file offset 51, file name a.ads\n",
       {},
       "f.ada: error parsing offset info\n"},
      {"offset going back",
       unit_b + "\n" + unit_a + "\n",
       {{"b.adb", Body_Unit, 3, 30, 0}},
       "f.ada: error parsing offset info\n"},
      {"file name with a directory",
       "Unit A (spec) line 2, file offset 10, file name ../a.ads\n",
       {},
       "f.ada: error parsing offset info\n"},
      {"other text", "warning: something\n", {}, "f.ada: error parsing offset info\n"},
      {"SR marker and reference line",
       "Source_Reference pragma for file \"orig name.ada\"\n"
       "Unit A (spec) line 2, file offset 10, SR, file name a.ads\n",
       {{"a.ads", Spec_Unit, 2, 10, 0, true}},
       "",
       false,
       "orig name.ada"},
      {"pragmas before the first unit join it",
       "Configuration pragmas at line 1, file offset 0\n" + unit_a + "\n" + unit_b + "\n",
       {{"a.ads", Spec_Unit, 1, 0, 30}, {"b.adb", Body_Unit, 3, 30, 0}}},
      {"pragmas between units join the next one",
       unit_a + "\nConfiguration pragmas at line 3, file offset 29\n" + unit_b + "\n",
       {{"a.ads", Spec_Unit, 2, 10, 19}, {"b.adb", Body_Unit, 3, 29, 0}}},
      {"pragmas after the last unit are dropped",
       unit_a + "\nConfiguration pragmas at line 3, file offset 30\n",
       {{"a.ads", Spec_Unit, 2, 10, 20}}},
      {"pragmas only, without compilation mode",
       "Configuration pragmas at line 1, file offset 0\n",
       {},
       "f.ada: no units found (only pragmas)\n"},
      {"compilation mode: the head pragmas in front of every unit",
       "Configuration pragmas at line 1, file offset 0\n" + unit_a +
           "\nConfiguration pragmas at line 3, file offset 29\n" + unit_b + "\n",
       {{"a.ads", Spec_Unit, 2, 10, 20, false, "pragma X;\n"},
        {"b.adb", Body_Unit, 3, 30, 0, false, "pragma X;\n"}},
       "",
       true},
  };
  Test_Support::Temp_Dir dir;
  const std::string path = dir / "f.ada";
  Test_Support::Write_File(path, Input);
  for (const Listing_Case& c : cases) {
    // State is shared by the whole program, so without this reset the entries and exit status of
    // one case would leak into the next.
    Vornchop::Reset_State();
    State.Config_Mode = c.Config_Mode;
    // After a reset the first file pushed has index 1, which is the index passed to Parse_Listing
    // and expected in each entry. Chop_Units likewise holds its first real entry at 1, hence the
    // size of Entries plus one below.
    State.Input_Files.push_back({path, ""});
    testing::internal::CaptureStderr();
    // The listing text has to end with End_Marker, so the marker is added here and the cases need
    // not carry it. The input size gives the parser the upper limit for offsets.
    Vornchop::Parse_Listing(c.Listing + std::string(1, Vornchop::End_Marker), 1,
                            static_cast<int64_t>(Input.size()));
    std::string err = testing::internal::GetCapturedStderr();
    std::string expected_err = c.Stderr;
    // Messages carry the path in the temporary directory, which is known only at run time, so the
    // placeholder is replaced before comparing.
    if (size_t at = expected_err.find("f.ada"); at != std::string::npos)
      expected_err.replace(at, 5, path);
    EXPECT_EQ(err, expected_err) << c.Name;
    EXPECT_EQ(State.Exit_Status, c.Stderr.empty() ? 0 : 1) << c.Name;
    EXPECT_EQ(State.Input_Files[1].Reference_Name, c.Reference_Name) << c.Name;
    // This must be an ASSERT: the loop below indexes Chop_Units by the expected count and would
    // read past its end if entries were missing.
    ASSERT_EQ(State.Chop_Units.size(), c.Entries.size() + 1) << c.Name;
    for (size_t i = 0; i < c.Entries.size(); ++i) {
      const Chop_Unit& u = State.Chop_Units[i + 1];
      const Expected_Entry& e = c.Entries[i];
      EXPECT_EQ(u.Target_Name, e.Target_Name) << c.Name << " " << i;
      EXPECT_EQ(u.Kind, e.Kind) << c.Name << " " << i;
      EXPECT_EQ(u.First_Line, e.First_Line) << c.Name << " " << i;
      EXPECT_EQ(u.Text_Offset, e.Text_Offset) << c.Name << " " << i;
      EXPECT_EQ(u.Text_Length, e.Text_Length) << c.Name << " " << i;
      EXPECT_EQ(u.Has_Source_Reference, e.Has_Source_Reference) << c.Name << " " << i;
      EXPECT_EQ(u.Pragma_Text, e.Pragma_Text) << c.Name << " " << i;
      EXPECT_EQ(u.Input_Index, 1) << c.Name << " " << i;
    }
  }
}

// Walks one buffer word by word, each search starting where the last word stopped. Leading blanks
// and commas are skipped: the first word is found at index 3, stops at 7, and the quoted word then
// covers 8 to 12.
TEST(Vornchop_Listing, Words) {
  const std::string b = std::string("  ,Unit \"a b\",x\tq\"x\ny") + Vornchop::End_Marker;
  Vornchop::Word w = Vornchop::Next_Listing_Word(b, 0);
  EXPECT_EQ(b.substr(w.Start, w.Stop - w.Start), "Unit");
  w = Vornchop::Next_Listing_Word(b, w.Stop);
  EXPECT_EQ(b.substr(w.Start, w.Stop - w.Start), "\"a b\"");  // blanks inside quotes
  w = Vornchop::Next_Listing_Word(b, w.Stop);
  EXPECT_EQ(b.substr(w.Start, w.Stop - w.Start), "x");  // a control character ends it
  // The word x stops at the tab, index 15, and the search goes on one past it, at 16.
  w = Vornchop::Next_Listing_Word(b, w.Stop + 1);
  EXPECT_EQ(b.substr(w.Start, w.Stop - w.Start), "q\"x");  // even inside quotes
  EXPECT_EQ(Vornchop::Next_Line_Start(b, 0), b.find('y'));
  EXPECT_EQ(Vornchop::Next_Line_Start(b, b.find('y')), b.size() - 1);  // the end marker
}

}  // namespace

namespace {

// An input that became shorter than its listing said: the text that would
// run past it is not read, and the write phase ends.
TEST(Vornchop_Write, Text_Beyond_The_Input) {
  Test_Support::Temp_Dir dir;
  const std::string path = dir / "f.ada";
  Test_Support::Write_File(path, "package A is end A;\n");
  Vornchop::Reset_State();
  State.Quiet = true;
  State.Input_Files.push_back({path, ""});
  Chop_Unit u;
  // The target is given with its directory, so that the last check looks at the very place where
  // the unit would have been written.
  u.Target_Name = dir / "a.ads";
  u.Input_Index = 1;
  // Bytes 5 to 34 are asked for, but the file has only 20, so the read cannot be satisfied.
  u.Text_Offset = 5;
  u.Text_Length = 30;
  State.Chop_Units.push_back(u);
  Vornchop::Sort_Chop_Units();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Vornchop::Write_Input_File(1));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot read " + path + "\n");
  EXPECT_EQ(State.Exit_Status, 1);
  // The failure must come before the target is created; an empty or partial a.ads would count as
  // an error here.
  EXPECT_FALSE(Test_Support::File_Exists(dir / "a.ads"));
}

}  // namespace
