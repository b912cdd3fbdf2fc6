/*
 * Drives the message posters' shared code from a template to its final text and compares what
 * comes out at each step. A template is classified into kind flags, expanded into the one message
 * buffer, stored as an entry, linked into the chain and at last written to the captured output,
 * and different tests stop at different points of that path. Flags, buffer, counters, insertion
 * values and option switches are global, so an insertion value has to be set before the expansion
 * that consumes it. Tests that expect zero counts or Id 1 need empty tables when they begin.
 */
#include "source/erroutc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/casing.h"
#include "core/targparm.h"
#include "source/message_test_fixture.h"

namespace {

using namespace Erroutc;
using Message_Testing::Err;
using Message_Testing::Out;

// Post takes a template all the way to a stored message, while Expanded stops at the buffer and
// adds no entry, so insertions can be tested without touching counters or chain.
class ErroutcTest : public Message_Testing::Message_Test {
 protected:
  // Posts through the tool poster and gives the message's id.
  static Message_Id Post(std::string_view templ, Types::Source_Ptr flag = 0) {
    Errutil::Post_Message_At(templ, flag);
    // The id comes from Last_Posted rather than from the end of the chain, because the flag
    // position decides where in the chain a message is put.
    return Last_Posted;
  }
  static std::string Written_Text(Message_Id m) {
    // Cleared before and after the write, so that the result holds this message alone and a later
    // look at Out does not find it again.
    Out.clear();
    Write_Message_Text(m);
    Output::Put_Line_End();
    std::string s = Out;
    Out.clear();
    return s;
  }
  static std::string Expanded(std::string_view templ, Types::Source_Ptr flag = 0) {
    // Classification has to come first, since the expansion works on the template whose kinds it
    // has just set. Repeated calls give only the new text, but the buffer stays filled after the
    // return.
    Classify_Message_Text(templ);
    Errutil::Expand_Tool_Message(templ, flag);
    return std::string(Message_Buffer_Text());
  }
};

TEST_F(ErroutcTest, ClassificationOfPrefixesAndLetters) {
  struct Case {
    const char* Templ;
    bool Warning, Style, Info, Check, Serious;
    const char* Warn_Chr;
  };
  const Case cases[] = {
      {"info: ", false, false, false, false, true, "  "},  // exactly the prefix
      {"info: x", false, false, true, false, false, "  "},
      {"(style)", false, false, false, false, true, "  "},
      {"(style) x?M?", false, true, false, false, false, "M "},
      {"odd?", true, false, false, false, false, "  "},
      {"odd??", true, false, false, false, false, "? "},
      {"unused?u?", true, false, false, false, false, "u "},
      {"off?.w?", true, false, false, false, false, ".w"},
      {"high: x", false, false, false, true, false, "  "},
      {"low: x", false, false, false, true, false, "  "},
      {"medium: x", false, false, false, true, false, "  "},
      {"plain|", false, false, false, false, false, "  "},
      {"bad '? no warning", false, false, false, false, true, "  "},
  };
  for (const Case& c : cases) {
    // Each row also checks that nothing leaks from the row before: "(style)" must clear the Info
    // flag that "info: x" has just set.
    Classify_Message_Text(c.Templ);
    EXPECT_EQ(Kind_Warning, c.Warning) << c.Templ;
    EXPECT_EQ(Kind_Style, c.Style) << c.Templ;
    EXPECT_EQ(Kind_Info, c.Info) << c.Templ;
    EXPECT_EQ(Kind_Check, c.Check) << c.Templ;
    EXPECT_EQ(Kind_Serious, c.Serious) << c.Templ;
    EXPECT_EQ(std::string(Kind_Warn_Chr, 2), c.Warn_Chr) << c.Templ;
  }
  Classify_Message_Text("x!!y[]#");
  EXPECT_TRUE(Kind_Unconditional);
  EXPECT_TRUE(Kind_Double_Bang);
  EXPECT_TRUE(Kind_Empty_Brackets);
  EXPECT_TRUE(Kind_Location_Mark);
  // A continuation keeps the kind of the message it continues.
  Classify_Message_Text("w?u?");
  // The text "more" has no '?' of its own, so the warning flag and letter seen below can only be
  // left from the call before. The order of the two calls matters.
  Classify_Message_Text("\\more");
  EXPECT_TRUE(Kind_Warning);
  EXPECT_EQ(std::string(Kind_Warn_Chr, 2), "u ");
}

TEST_F(ErroutcTest, MalformedWarningLetterFailsTheCheck) {
  // '%' is not a warning letter, and after a dot the capital W is refused although ".w" is
  // accepted.
  EXPECT_THROW(Classify_Message_Text("bad?%?"), Types::Ada_Exception);
  EXPECT_THROW(Classify_Message_Text("bad?.W?"), Types::Ada_Exception);
}

TEST_F(ErroutcTest, TagsAndWrittenTexts) {
  Load("x\n");
  EXPECT_EQ(Written_Text(Post("one?")), "warning: one\n");
  EXPECT_EQ(Written_Text(Post("two??", 1)), "warning: two [enabled by default]\n");
  Message_Id u = Post("three?u?", 2);
  EXPECT_EQ(Warning_Switch_Tag(u), "-vornwu");
  EXPECT_EQ(Written_Text(u), "warning: three [-vornwu]\n");
  Message_Id w = Post("four?.w?", Types::No_Location);
  EXPECT_EQ(Message_Tag_Text(w), "[-vornw.w]");
  Message_Id s = Post("(style) this line is too long?M?", 3);
  EXPECT_EQ(Message_Text(s), "(style) this line is too long");
  EXPECT_EQ(std::string(Error[s].Warn_Chr, 2), "M ");
  // A style message keeps its letter but is not marked as a warning. The letter then follows
  // "-vorny" in the tag, where a warning's letter follows "-vornw".
  EXPECT_FALSE(Error[s].Warn);
  EXPECT_EQ(Written_Text(s), "(style) this line is too long [-vornyM]\n");
  EXPECT_EQ(Message_Tag_Text(s), "[-vornyM]");
  EXPECT_EQ(Written_Text(Post("info: note", 4)), "info: note\n");
  EXPECT_EQ(Written_Text(Post("plain", 5)), "plain\n");
  // The tag is made when the message is written, not when it is posted: the same entry u loses its
  // "[-vornwu]" once the switch is off.
  Warnsw::Set_Warning(Warnsw::Warning_Doc_Switch, false);
  EXPECT_EQ(Written_Text(u), "warning: three\n");
}

TEST_F(ErroutcTest, WarningsTreatedAsErrors) {
  Load("x\n");
  Opt::Warnings_Handling = Opt::Treat_As_Error;
  Message_Id w = Post("careful?u?");
  Message_Id e = Post("broken", 1);
  // The prefix changes to "error: " and the extra mark follows the switch tag, which is kept.
  EXPECT_EQ(Written_Text(w), "error: careful [-vornwu] [warning-as-error]\n");
  EXPECT_EQ(Warnings_As_Errors_Count, 1);
  EXPECT_EQ(Written_Text(e), "broken\n");  // an error stays an error
  EXPECT_EQ(Warnings_As_Errors_Count, 1);
  EXPECT_TRUE(Errors_Were_Found());
}

TEST_F(ErroutcTest, ErrorsWereFound) {
  Load("x\n");
  EXPECT_FALSE(Errors_Were_Found());
  Post("careful?");
  EXPECT_FALSE(Errors_Were_Found());
  // The setting is read at the time of the question, so a warning posted earlier turns into a
  // found error without being posted again.
  Opt::Warnings_Handling = Opt::Treat_As_Error;
  EXPECT_TRUE(Errors_Were_Found());
}

TEST_F(ErroutcTest, NameFileNumberAndWordInsertions) {
  Types::Source_Index s = Load("x\n");
  Err_Vars::Insert_Name_1 = Namet::Find_Name_For_Text("pkg__my_unit");
  Err_Vars::Insert_Name_2 = Namet::Find_Name_For_Text("other%s");
  Err_Vars::Insert_Name_3 = Namet::Find_Name_For_Text("\"+\"");
  // Successive '%' take names 1, 2 and 3. The qualifier "pkg__" and the suffix "%s" are dropped
  // and the case is adjusted, while an operator name that already has its quotes gets no second
  // pair.
  EXPECT_EQ(Expanded("unit % and % and %"), "unit \"My_Unit\" and \"Other\" and \"+\"");
  Err_Vars::Insert_Name_1 = Namet::Find_Name_For_Text("As_Is");
  Err_Vars::Insert_Name_2 = Types::Error_Name;
  // "%%" keeps the spelling as given, and draws on the same sequence as '%', so the next '%' takes
  // name 2. The error name is written without quotes.
  EXPECT_EQ(Expanded("name %% then %"), "name \"As_Is\" then <error>");
  Err_Vars::Insert_File_1 = Namet::Find_Name_For_Text("a.adb");
  Err_Vars::Insert_File_2 = Namet::Find_Name_For_Text("b.ads");
  EXPECT_EQ(Expanded("file { needs {"), "file \"a.adb\" needs \"b.ads\"");
  Err_Vars::Insert_Uint_1 = Uintp::Uint_Of_Int(42);
  EXPECT_EQ(Expanded("value^"), "value 42");
  Err_Vars::Insert_Uint_1 = Uintp::Uint_Of_Int(65'536);
  Err_Vars::Insert_Uint_2 = Uintp::No_Uint;
  // 65,536 is 16 to the power 4, hexadecimal 10000, and the underscore falls after four digits
  // counted from the left. An absent number is named instead of failing.
  EXPECT_EQ(Expanded("from ^ to ^"), "from 16#1000_0# to No_Uint");
  EXPECT_EQ(Expanded("missing IS in RM"), "missing \"is\" in RM");
  // The case of a reserved word follows the source that holds the flag, here s at location 0. "RM"
  // above stays as it is, because it is no reserved word.
  Sinput::Set_Reserved_Word_Case(s, Letter_Case::All_Upper_Case);
  EXPECT_EQ(Expanded("missing IS"), "missing \"IS\"");
  EXPECT_EQ(Expanded("a `quoted IS` word"), "a \"quoted IS\" word");
  // Of the three quotes the first protects the second and the third protects the 's', giving
  // "it's". A lone capital such as 'A' is not taken as a reserved word.
  EXPECT_EQ(Expanded("it'''s A 'W"), "it's A W");
  Err_Vars::Set_Insert_String("given");
  EXPECT_EQ(Expanded("text ~!$&}|"), "text given");
  EXPECT_EQ(Expanded("info: x?u?"), "x");
  Stylesw::Style_Check_Layout = true;
  Opt::Style_Checking_On = true;
  // The column is counted from 0 and shown from 1, so 4 becomes 5. The layout check set above is
  // what makes '@' expand.
  Err_Vars::Insert_Column = 4;
  EXPECT_EQ(Expanded("bad@"), "bad in column 5");
  // Appends to the buffer that the last expansion left, hence the test of the ending only.
  // Add_Message_Text itself changes the capitals of this one name.
  Add_Message_Text("Koral_Mode");
  EXPECT_TRUE(Message_Buffer_Text().ends_with("KORAL_Mode"));
}

TEST_F(ErroutcTest, LocationInsertions) {
  Load("line one\nline two\n", "a.adb");
  Types::Source_Ptr second = At("line two");
  Load("b\n", "b.adb");
  Types::Source_Ptr in_b = At("b");
  Err_Vars::Insert_Location = second;
  EXPECT_EQ(Expanded("declared#", 0), "declared at line 2");
  // The file name appears only when the flag lies in another source than the location. The word
  // "at" is supplied unless the text already ends in "from", as the next cases show.
  EXPECT_EQ(Expanded("declared#", in_b), "declared at a.adb:2");
  Err_Vars::Insert_Location = Types::No_Location;
  EXPECT_EQ(Expanded("taken from #", 0), "taken from unknown location");
  EXPECT_EQ(Expanded("found#", 0), "found at unknown location");
  Err_Vars::Insert_Location = Types::Standard_Location;
  EXPECT_EQ(Expanded("defined#", 0), "defined in package Standard");
  Err_Vars::Insert_Location = Types::System_Location;
  Targparm::Run_Time_Name = Namet::Find_Name_For_Text("light");
  EXPECT_EQ(Expanded("defined#", 0), "defined in package System (Light)");
  // Put back because the name is global: a later mention of System would otherwise still carry
  // "(Light)".
  Targparm::Run_Time_Name = Types::No_Name;
}

TEST_F(ErroutcTest, BufferLimitsAndEnds) {
  // The ten characters beyond the limit are dropped silently, and the length stops at the maximum.
  for (int i = 0; i < Message_Buffer_Max + 10; ++i) Add_Message_Char('x');
  EXPECT_EQ(Message_Length, Message_Buffer_Max);
  // Setting the length is enough to empty the buffer, as characters are read only below it.
  Message_Length = 0;
  Add_Message_Text("end of word");
  EXPECT_TRUE(Message_Ends_With_Word("word"));
  // "ord" is preceded by 'w', so it is the end of a word and not a word.
  EXPECT_FALSE(Message_Ends_With_Word("ord"));
  Drop_Trailing_Message_Word("word");
  EXPECT_EQ(Message_Buffer_Text(), "end of ");
  Add_Message_Blank();
  EXPECT_EQ(Message_Buffer_Text(), "end of ");
  Add_Message_Int(1234);
  EXPECT_EQ(Message_Buffer_Text(), "end of 1234");
}

TEST_F(ErroutcTest, DuplicatesDifferingByInstanceSuffixAreMerged) {
  Load("x\n");
  Message_Id a = Post("!clash, instance at line 3");
  Message_Id b = Post("!clash");
  ASSERT_EQ(Error_Count, 2);
  Merge_Duplicate_Messages(a, b);
  EXPECT_TRUE(Error[a].Deleted);  // M1's continuations end first
  EXPECT_FALSE(Error[b].Deleted);
  EXPECT_EQ(Message_Text(b), "clash");
  EXPECT_EQ(Error_Count, 1);
  Message_Id c = Post("!other");
  // The texts differ by exactly the ten characters of ", instance". At that difference the answer
  // depends on the order: the longer text given first counts as the same message, the shorter
  // given first does not.
  Message_Id d = Post("!other, instance");  // only 10 more characters
  EXPECT_FALSE(Same_Message_Text(c, d));
  EXPECT_TRUE(Same_Message_Text(d, c));
}

// The chain's index answers for the messages linked at the end of the chain
// as for those linked inside it, and forgets those unlinked or forgotten.
TEST_F(ErroutcTest, ChainPredecessorsAfterLinkingPurgingAndForgetting) {
  // Appends an entry without linking it, so that the test chooses the place itself. Only source
  // and flag position are filled, which is what the chain is ordered by.
  auto add = [](Types::Source_Index s, Types::Source_Ptr p) {
    Message_Entry e{};
    e.Sfile = s;
    e.Sptr = e.Optr = {p, p, p};
    Append_Error_Entry(e);
    return Last_Error_Entry();
  };
  // Follows the Next links themselves, so the chain is checked apart from the index that answers
  // Chain_Predecessor.
  auto chain = [] {
    std::vector<Message_Id> ids;
    for (Message_Id m = First_Posted; m != No_Message; m = Error[m].Next) ids.push_back(m);
    return ids;
  };
  Message_Id a = add(1, 10), b = add(1, 20), c = add(2, 5);
  Link_After(No_Message, a);
  Link_After(a, b);
  Link_After(b, c);
  EXPECT_EQ(Chain_Predecessor(1, 9), No_Message);
  EXPECT_EQ(Chain_Predecessor(1, 15), a);
  // Source 2 has its one message at 5, after 4, so the answer falls back to the last message of
  // source 1.
  EXPECT_EQ(Chain_Predecessor(2, 4), b);
  EXPECT_EQ(Chain_Predecessor(2, 100), c);
  Message_Id d = add(1, 15);
  Link_After(Chain_Predecessor(1, 15), d);
  Message_Id e = add(3, 1);
  Link_After(c, e);
  EXPECT_EQ(chain(), (std::vector<Message_Id>{a, d, b, c, e}));
  EXPECT_EQ(Chain_Predecessor(1, 17), d);
  Message_Id f = add(3, 2);
  Link_After(e, f);
  // The range is compared with flag positions whatever the source: 5, 1 and 2 lie within 0 .. 8.
  Purge_Messages_In(0, 8);  // c, e and f
  EXPECT_EQ(chain(), (std::vector<Message_Id>{a, d, b}));
  EXPECT_EQ(Chain_Predecessor(3, 100), b);
  Purge_Messages_In(14, 16);  // d
  EXPECT_EQ(Chain_Predecessor(1, 17), a);
  Message_Id g = add(4, 30);
  Link_After(b, g);
  EXPECT_EQ(Chain_Predecessor(4, 29), b);
  Forget_Chain();
  Message_Id h = add(1, 40);
  // With the chain forgotten the predecessor is 0, so h becomes the first message although the
  // older entries are still in the table.
  Link_After(Chain_Predecessor(1, 40), h);
  EXPECT_EQ(chain(), (std::vector<Message_Id>{h}));
  EXPECT_EQ(Chain_Predecessor(4, 100), h);
  // Linked inside the run of messages linked at the end since the last
  // search, then unlinked.
  Message_Id i = add(5, 10), j = add(5, 30), k = add(5, 20);
  Link_After(h, i);
  Link_After(i, j);
  Link_After(i, k);
  Purge_Messages_In(19, 21);  // k
  EXPECT_EQ(chain(), (std::vector<Message_Id>{h, i, j}));
  // Position 25 lies after the purged k at 20 and before j at 30, so an index still holding k
  // would give the wrong answer here.
  EXPECT_EQ(Chain_Predecessor(5, 25), i);
}

TEST_F(ErroutcTest, WriteLineNumberColumn) {
  Write_Line_Number_Column(7);
  Output::Put_Char('|');
  Write_Line_Number_Column(0);
  Output::Put_Char('|');
  Output::Put_Line_End();
  EXPECT_EQ(Out, "     7. |        |\n");
}

TEST_F(ErroutcTest, PatternMatching) {
  EXPECT_TRUE(Pattern_Matches("*", ""));
  EXPECT_TRUE(Pattern_Matches("abc*", "ABC"));
  EXPECT_TRUE(Pattern_Matches("a*c", "AxyC"));
  EXPECT_TRUE(Pattern_Matches("a*c", "ac"));
  EXPECT_FALSE(Pattern_Matches("a*c", "a"));
  // The pattern has to cover the whole text; a match at the start is not enough without a '*'.
  EXPECT_FALSE(Pattern_Matches("abc", "abcd"));
}

TEST_F(ErroutcTest, WarningRangesAndPatterns) {
  Load("one\ntwo\nthree\n");
  Types::Source_Ptr two = At("two");
  Types::Source_Ptr three = At("three");
  // Absent_String means that warnings are on, whereas Empty_String_Id means that they are off with
  // no reason given. The two must not be confused.
  EXPECT_EQ(Warning_Suppression_Reason(two), Stringt::Absent_String);
  Warnings_Off_At(two, Stringt::Empty_String_Id);
  Warnings_On_At(three);
  EXPECT_EQ(Warning_Suppression_Reason(two + 1), Stringt::Empty_String_Id);
  EXPECT_EQ(Warning_Suppression_Reason(three + 1), Stringt::Absent_String);
  EXPECT_EQ(Warning_Suppression_Reason(0), Stringt::Absent_String);

  Types::String_Id why = Stringt::Empty_String_Id;
  Specific_Warning_Off(0, "*unused*", why, false, false);
  EXPECT_EQ(Specific_Warning_Suppresses(two, "x is unused", ""), why);
  EXPECT_EQ(Specific_Warning_Suppresses(two, "x is used", "[-vornwu]"), Stringt::Absent_String);
  // False means that a matching Off was found and ended; true reports an On without one. The
  // pattern ended here is therefore missing from the report below.
  EXPECT_FALSE(Specific_Warning_On(three, "*unused*"));
  EXPECT_TRUE(Specific_Warning_On(three, "*other*"));
  Specific_Warning_Off(two, "never", why, false, false);
  Specific_Warning_Off(two, "[-W", why, false, false);
  // Static, because a lambda passed as a plain function pointer cannot capture a local variable;
  // cleared since it outlives a single run of the test.
  static std::vector<std::string> posted;
  posted.clear();
  Report_Unmatched_Warning_Pragmas(
      [](std::string_view t, Types::Source_Ptr) { posted.emplace_back(t); });
  EXPECT_TRUE(posted.empty());  // the flag is off by default
  Warnsw::Set_Warning(Warnsw::Warn_On_Warnings_Off, true);
  Report_Unmatched_Warning_Pragmas(
      [](std::string_view t, Types::Source_Ptr) { posted.emplace_back(t); });
  EXPECT_EQ(posted,
            (std::vector<std::string>{"?.w?pragma Warnings Off with no matching Warnings On",
                                      "?.w?pragma Warnings Off with no matching Warnings On"}));
}

TEST_F(ErroutcTest, DumpMessage) {
  Load("x\n");
  Message_Id m = Post("odd?u?");
  Out.clear();
  Dump_Message(m);
  // Id 1 holds only if this is the first message in the table. The stored text has already lost
  // the "?u?", which survives as Warn_Chr.
  EXPECT_NE(Out.find("Dumping error message, Id = 1\n  Text               = odd\n"),
            std::string::npos);
  EXPECT_NE(Out.find("  Sptr               = a.adb:1:1\n"), std::string::npos);
  EXPECT_NE(Out.find("  Warn_Chr           = 'u '\n"), std::string::npos);
  EXPECT_NE(Out.find("  Warn               = True\n"), std::string::npos);
}

}  // namespace
