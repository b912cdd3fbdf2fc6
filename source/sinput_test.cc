#include "source/sinput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/types.h"
#include "core/widechar.h"
#include "source/scans.h"
#include "tests/support/support.h"

namespace {

using namespace Sinput;

// Collects what the output hook receives. It is shared by the tests, so SetUp and the helpers
// clear it before a new comparison.
std::string Written;
void Capture(std::string_view piece) { Written += piece; }

class SinputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    Wide_Chars::Initialize();
    Scans::Initialize();
    Sinput::Initialize();
    Temp = std::make_unique<Test_Support::Temp_Dir>("sinput-test");
    Dir = Temp->Path();
    // A fatal failure in SetUp keeps the test body from running, so no test writes to a path built
    // on an empty directory name.
    ASSERT_FALSE(Dir.empty());
    Written.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override {
    Sinput::Clear_Source_Files();
    Output::Initialize();
    Opt::Initialize();
    Temp.reset();
  }

  std::string Write_File(const std::string& name, std::string_view text) {
    return Test_Support::Write_File(Dir + "/" + name, text);
  }

  // The default name means that a second load without a name overwrites a.adb on disk. The check
  // is an EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
  // value.
  Source_Index Load(std::string_view text, const std::string& name = "a.adb") {
    Source_Index s = C::Load_File(Write_File(name, text));
    EXPECT_NE(s, No_Source);
    return s;
  }

  // Scans the line ends of a source as a scanner does, recording its lines.
  static void Pass_Line_Ends(Source_Index s) {
    // Skip_Line_End reads Scanned_Text but records into Scanned_Source, so both must be set to the
    // same source before the loop.
    Scanned_Source = s;
    Scanned_Text = Text_Of(s);
    Source_Ptr p = Scanned_Text.First;
    // Stops before Last, which holds the end-of-file character and not a character of the file.
    while (p < Scanned_Text.Last) {
      unsigned char c = Char_At(Scanned_Text, p);
      if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) {
        bool ended;
        // Moves p past the whole terminator itself. A further step here would skip the first
        // character of the next line.
        Skip_Line_End(p, ended);
      } else {
        ++p;
      }
    }
  }

  static std::string Location_Image(Source_Ptr p) {
    Written.clear();
    Write_Source_Location(p);
    // Ends the line so that the text reaches the hook; the newline this adds is cut off again
    // below.
    Output::Put_Line_End();
    return Written.substr(0, Written.size() - 1);
  }

  std::unique_ptr<Test_Support::Temp_Dir> Temp;
  std::string Dir;
};

TEST_F(SinputTest, TextsStartOnChunksInLoadOrderWithPadding) {
  Source_Index a = Load(std::string(10, 'x'), "a.adb");
  // 4,095 characters and the end-of-file character fill exactly one chunk of 4,096, the edge case
  // for where the next text may start.
  Source_Index b = Load(std::string(4'095, 'y'), "b.adb");
  Source_Index c = Load("", "c.adb");
  Source_Index d = Load("z", "d.adb");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(d, 4);
  EXPECT_EQ(Source_Count(), 4);
  EXPECT_EQ(Text_First_Of(a), 0);
  EXPECT_EQ(Text_Last_Of(a), 10);
  EXPECT_EQ(Text_First_Of(c), Text_Last_Of(c));  // an empty file: the end-of-file character only
  for (Source_Index s = a; s <= d; ++s) {
    Source_Buffer t = Text_Of(s);
    EXPECT_EQ(t.First, Text_First_Of(s));
    EXPECT_EQ(t.Last, Text_Last_Of(s));
    EXPECT_EQ(t.First % Chunk_Size, 0);
    if (s > a) {
      EXPECT_GT(t.First, Text_Last_Of(s - 1));
    }
    // Nine bytes are read: the end-of-file character at Last, then the eight padding bytes, which
    // lie outside the text's bounds but inside its block.
    for (int k = 0; k <= Text_Padding; ++k) EXPECT_EQ(Char_At(t, t.Last + k), 0x1A) << s;
    EXPECT_EQ(Source_Index_Of(t.First), s);
    EXPECT_EQ(Source_Index_Of(t.Last), s);
  }
  EXPECT_EQ(Char_At(Text_Of(b), Text_First_Of(b) + 4'094), 'y');
}

TEST_F(SinputTest, LoadFieldsAndNames) {
  Source_Index s = Load("x", "p.ads");
  std::string path = Dir + "/p.ads";
  EXPECT_EQ(Namet::Name_Text(Base_Name_Of(s)), "p.ads");
  EXPECT_EQ(Namet::Name_Text(Message_Name_Of(s)), "p.ads");
  EXPECT_EQ(Namet::Name_Text(Location_Name_Of(s)), "p.ads");
  EXPECT_EQ(Namet::Name_Text(Path_Name_Of(s)), path);
  EXPECT_EQ(Namet::Name_Text(Full_Location_Name_Of(s)), path);
  EXPECT_EQ(Namet::Name_Text(Full_Message_Name_Of(s)), path);
  EXPECT_EQ(Line_Count_Of(s), 1);
  EXPECT_EQ(Owning_Unit_Of(s), No_Unit_Index);
  EXPECT_EQ(Template_Source_Of(s), No_Source);
  EXPECT_EQ(Instance_Index_Of(s), 0);
  // The kind does not follow from the file name: a load gives this value even for p.ads.
  EXPECT_EQ(Content_Kind_Of(s), Configuration_Pragmas);
  EXPECT_EQ(Identifier_Case_Of(s), 3);
  EXPECT_EQ(Stamp_Of(s), Osint::Empty_Time_Stamp);
  EXPECT_EQ(Instantiation_Site_Of_Source(s), Unknown_Location);
  EXPECT_EQ(Entry_Of(s).Own_Index, s);
  EXPECT_EQ(Line_Start_Location(1, s), 0);
}

TEST_F(SinputTest, UnloadableFilesGiveNoSourceAndKeepTheIndex) {
  EXPECT_EQ(C::Load_File(""), No_Source);
  EXPECT_EQ(C::Load_File(Dir + "/missing.adb"), No_Source);
  EXPECT_EQ(C::Load_File(Dir), No_Source);  // a directory
  EXPECT_EQ(Source_Count(), 0);
  EXPECT_EQ(Load("x"), 1);
  EXPECT_EQ(C::Load_File(Dir + "/missing.adb"), No_Source);
  // Index 2 directly follows 1, so the failed load in between used up no index.
  EXPECT_EQ(Load("y", "b.adb"), 2);
}

// A text that would pass the last location is refused, never wrapped.  The
// files are sparse: they are refused before anything is read.
TEST_F(SinputTest, TextsBeyondTheLocationSpaceAreRefused) {
  // Extends an empty file to the given size without writing data, so files of about 2 GB cost next
  // to nothing.
  auto sparse = [&](const std::string& name, off_t size) {
    std::string path = Write_File(name, "");
    EXPECT_EQ(truncate(path.c_str(), size), 0);
    return path;
  };
  EXPECT_EQ(C::Load_File(sparse("whole.adb", off_t{1} << 31)), No_Source);
  Load("x");
  // The text already loaded occupies the first chunk, so this one could start at 4,096 at the
  // earliest. Its end-of-file character would then be at 4,096 + 2^31 - 4,096 = 2^31, one past the
  // largest 32-bit location.
  EXPECT_EQ(C::Load_File(sparse("rest.adb", (off_t{1} << 31) - 4'096)), No_Source);
  EXPECT_EQ(Source_Count(), 1);
}

TEST_F(SinputTest, SpecialLocations) {
  Load("x");
  EXPECT_EQ(Source_Index_Of(-1), 1);
  EXPECT_EQ(Source_Index_Of(-4), 1);
  try {
    Source_Index_Of(-5);
    ADD_FAILURE() << "no check failed";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Types::Assert_Failure);
  }
  // The text is "x" at 0 with its end at 1. Location 2 is in the same chunk but past the text, so
  // finding the chunk is not enough: the bounds count too.
  EXPECT_THROW(Source_Index_Of(Text_Last_Of(1) + 1), Types::Ada_Exception);
  EXPECT_EQ(Line_Of_Any_Location(0), 1);
  EXPECT_EQ(Column_Of_Any_Location(0), 1);
  EXPECT_EQ(Location_Image(-1), "<no location>");
  EXPECT_EQ(Location_Image(-2), "<standard location>");
  EXPECT_EQ(Location_Image(-4), "<standard location>");
  EXPECT_EQ(Location_Image(0), "a.adb:1:1");
}

// The literal is split after \x0B and \x0C because the letters that follow, e and f, are
// hexadecimal digits and would be read as part of the escape.
TEST_F(SinputTest, LineEndsRecordLines) {
  // Lines: "a" LF, "b" CR LF, "c" LF CR (two ends), VT and FF inside line 5.
  Source_Index s = Load(
      "a\nb\r\nc\n\rd\x0B"
      "e\x0C"
      "f\ng\n");
  EXPECT_EQ(Line_Count_Of(s), 1);  // nothing scanned yet
  EXPECT_EQ(Line_Of_Location(6), 1);
  Pass_Line_Ends(s);
  EXPECT_EQ(Line_Count_Of(s), 6);  // the end before the end-of-file character adds none
  const struct {
    Source_Ptr Location;
    int32_t Line;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {7, 4}, {8, 5}, {12, 5}, {14, 6}};
  for (const auto& c : cases) EXPECT_EQ(Line_Of_Location(c.Location), c.Line) << c.Location;
  Pass_Line_Ends(s);  // a second pass records nothing twice
  EXPECT_EQ(Line_Count_Of(s), 6);
  EXPECT_EQ(Line_Start_Location(3, s), 5);

  // Previous_Line_Start: CR LF and LF CR are one terminator there.
  EXPECT_EQ(Previous_Line_Start(5), 2);
  // The line table has a line starting at 7, but stepping back over LF CR as one terminator leads
  // from 8 to 5.
  EXPECT_EQ(Previous_Line_Start(8), 5);
  EXPECT_EQ(Previous_Line_Start(2), 0);
  EXPECT_EQ(Line_Start_Of(12), 8);
  // d is at 8, VT at 9 and e at 10, so the VT takes one column and e is in column 3.
  EXPECT_EQ(Location_Image(10), "a.adb:5:3");
}

TEST_F(SinputTest, LineTablesGrowAndSearch) {
  std::string text;
  for (int i = 0; i < 3'000; ++i) text += "line " + std::to_string(i) + "\n";
  Source_Index s = Load(text);
  Pass_Line_Ends(s);
  EXPECT_EQ(Line_Count_Of(s), 3'000);
  EXPECT_GE(Entry_Of(s).Line_Table_Size, 3'000);
  for (int line = 1; line <= 3'000; line += 7) {
    Source_Ptr start = Line_Start_Location(line, s);
    EXPECT_EQ(Line_Of_Location(start), line);
    // Four characters on is the blank after "line", so the search is also tried with a location
    // between two recorded starts.
    EXPECT_EQ(Line_Of_Location(start + 4), line);
  }
  Trim_Line_Table(s);
  EXPECT_EQ(Entry_Of(s).Line_Table_Size, 3'000);
}

TEST_F(SinputTest, ColumnsFollowTabStops) {
  // x: "ab", tab, "c"; y: 8 characters, tab, "d"; z: tab, tab, "e".
  Source_Index s = Load("ab\tc\n12345678\td\n\t\te\n");
  Pass_Line_Ends(s);
  EXPECT_EQ(Column_Of_Location(3), 9);
  EXPECT_EQ(Column_Of_Location(2), 3);
  EXPECT_EQ(Column_Of_Location(5 + 9), 17);
  EXPECT_EQ(Column_Of_Location(16 + 2), 17);
  EXPECT_EQ(Column_Of_Location(5), 1);
}

TEST_F(SinputTest, WideCharactersCountAsOneColumnButBracketsAsWritten) {
  Opt::Wide_Char_Method = Wide_Chars::Wide_Char_UTF_8;
  Load(
      "\xC3\xA9\xE2\x82\xAC"
      "x [\"00e9\"]y");
  EXPECT_EQ(Column_Of_Location(5), 3);    // x after two wide characters
  // x is in column 3 and the blank in 4; the eight characters of the brackets notation take 5 to
  // 12, which leaves 13 for y.
  EXPECT_EQ(Column_Of_Location(15), 13);  // y after the brackets notation
  EXPECT_EQ(Wide_Chars::Wide_Char_Extra_Bytes, 0);
}

TEST_F(SinputTest, SourceReferencesMapLines) {
  Source_Index s = Load("a\nb\nc\nd\n");
  Pass_Line_Ends(s);
  Scanned_Source = s;
  Register_Source_Reference(Namet::Find_Name_For_Text("/x/orig.adb"),
                            Namet::Find_Name_For_Text("orig.adb"), 100, 3);
  EXPECT_EQ(Reference_Pragma_Count_Of(s), 1);
  EXPECT_EQ(First_Referenced_Line_Of(s), 100);
  EXPECT_EQ(Mapped_Line_Number(3, s), 100);
  EXPECT_EQ(Mapped_Line_Number(4, s), 101);
  EXPECT_EQ(Mapped_Line_Of_Location(6), 101);
  EXPECT_EQ(Location_Image(6), "orig.adb:101:1");
  EXPECT_EQ(Namet::Name_Text(Full_Message_Name_Of(s)), "/x/orig.adb");
}

// A reference without a file name still makes the mapped lines, which must
// then grow with the line table.
TEST_F(SinputTest, MappedLinesGrowWithTheLineTable) {
  std::string text;
  for (int i = 0; i < 1'200; ++i) text += "x\n";
  Source_Index s = Load(text);
  Scanned_Source = s;
  Register_Source_Reference(Types::No_Name, Types::No_Name, 10, 1);
  EXPECT_EQ(Reference_Pragma_Count_Of(s), 0);
  Pass_Line_Ends(s);
  EXPECT_EQ(Line_Count_Of(s), 1'200);
  EXPECT_EQ(Entry_Of(s).Mapped_Lines[1'199], 10 + 1'199);
}

TEST_F(SinputTest, StampsInBothForms) {
  Source_Index s = Load("x");
  // The array type admits only literals of 14 characters and the closing null, so a stamp of the
  // wrong length does not compile.
  auto image = [&](const char(&stamp)[15]) {
    Osint::Time_Stamp_Text t;
    std::memcpy(t.Chars, stamp, 14);
    Set_Stamp(s, t);
    Written.clear();
    Write_Source_Stamp(s);
    // The image of a blank stamp ends in two blanks, which the comparison expects to find before
    // the newline.
    Output::Put_Line_End_Keep_Blanks();
    return Written;
  };
  EXPECT_EQ(image("20240131235959"), "2024-01-31 23:59:59\n");
  EXPECT_EQ(image("951231235959  "), "1995-12-31 23:59:59\n");
  EXPECT_EQ(image("              "), "    -  -     :  :  \n");
}

TEST_F(SinputTest, CopiesChainToTheirSites) {
  Source_Index t = Load("generic\nbody\n", "g.adb");
  Pass_Line_Ends(t);
  Source_Index user = Load("x\ninstance\n", "u.adb");
  Pass_Line_Ends(user);
  Source_Ptr site = Text_First_Of(user) + 2;  // line 2 of u.adb
  Source_Index copy = Create_Copy(t, site, Copy_Kind::Instance);
  Source_Index inner = Create_Copy(t, Text_First_Of(copy) + 8, Copy_Kind::Instance);
  Source_Ptr in_inner = Text_First_Of(inner) + 9;

  // The chain runs from inner to copy to u.adb: two steps outward, and the last site is the
  // outermost location.
  EXPECT_EQ(Instance_Nesting_Level(in_inner), 2);
  EXPECT_EQ(Outermost_Location(in_inner), site);
  EXPECT_EQ(Location_In_Template(in_inner), Text_First_Of(t) + 9);
  EXPECT_EQ(Location_In_Template(site), site);
  EXPECT_EQ(Location_In_Template(-2), -2);
  EXPECT_EQ(Line_Of_Location(in_inner), 2);
  EXPECT_EQ(Location_Chain_Text(in_inner),
            "g.adb:2 instantiated at g.adb:2 instantiated at u.adb:2");
  EXPECT_EQ(Location_Image(in_inner), "g.adb:2:2 [g.adb:2:1 [u.adb:2:1]]");

  Source_Index inlined = Create_Copy(t, site, Copy_Kind::Inlined);
  EXPECT_TRUE(Inlined_Flag_Of(inlined));
  EXPECT_TRUE(Inlined_Flag_Of_Location(Text_First_Of(inlined)));
  EXPECT_EQ(Instantiation_Site_Of_Source(inlined), site);
  EXPECT_EQ(Instance_Index_Of(inlined), 0);
}

TEST_F(SinputTest, ClearingStartsAgainAtOneAndZero) {
  Load("first");
  Load("second", "b.adb");
  // The copy shares the characters of source 1 and does not own them, so clearing has to release
  // that block once for two entries.
  Create_Copy(1, 0, Copy_Kind::Instance);
  Clear_Source_Files();
  EXPECT_EQ(Source_Count(), 0);
  Source_Index s = Load("third", "c.adb");
  EXPECT_EQ(s, 1);
  EXPECT_EQ(Text_First_Of(s), 0);
  EXPECT_EQ(Source_Index_Of(4), 1);
}

TEST_F(SinputTest, LockedTableRefusesGrowth) {
  Load("x");
  Lock_Source_File_Table();
  EXPECT_THROW(C::Load_File(Write_File("b.adb", "y")), Types::Ada_Exception);
  Unlock_Source_File_Table();
  // Index 2 shows that the load refused under the lock left no entry behind.
  EXPECT_EQ(Load("z", "c.adb"), 2);
}

TEST_F(SinputTest, ByteOrderMarks) {
  Source_Index s = Load("\xEF\xBB\xBFwith X;");
  Scanned_Source = s;
  Scanned_Text = Text_Of(s);
  Scans::Scan_Position = 0;
  Check_Byte_Order_Mark();
  EXPECT_EQ(Scans::Scan_Position, 3);
  EXPECT_EQ(Opt::Wide_Char_Method, Wide_Chars::Wide_Char_UTF_8);
  EXPECT_TRUE(Opt::Upper_Half_Is_Encoding);

  const struct {
    const char* Text;
    const char* Message;
  } stops[] = {{"\xFF\xFEw\0i\0t\0", "UTF-16 encoding format not recognized\n"},
               {"\xFF\xFE\0\0w\0\0\0", "UTF-32 encoding format not recognized\n"}};
  for (const auto& c : stops) {
    Source_Index t = Load(std::string_view(c.Text, 8), "u.adb");
    Scanned_Source = t;
    Scanned_Text = Text_Of(t);
    Scans::Scan_Position = Text_First_Of(t);
    Written.clear();
    EXPECT_THROW(Check_Byte_Order_Mark(), Types::Ada_Exception);
    EXPECT_EQ(Written, c.Message);
    Clear_Source_Files();
  }

  Source_Index short_text = Load("\xFF\xFE", "v.adb");  // fewer than five characters
  Scanned_Text = Text_Of(short_text);
  Scans::Scan_Position = Text_First_Of(short_text);
  EXPECT_NO_THROW(Check_Byte_Order_Mark());
}

TEST_F(SinputTest, LoadTraceUnderDebugFlag) {
  Debug::Store_Debug_Flag('l', true);
  std::string path = Write_File("t.adb", "x");
  C::Load_File(path);
  EXPECT_EQ(Written, "Sinput.C.Load_File: created source 1 for " + path + "\n");
}

}  // namespace
