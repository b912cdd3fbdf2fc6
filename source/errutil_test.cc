/*
 * Checks posting and reporting through the public functions, with the source loading and the
 * captured output streams supplied by the shared fixture. The posting tests compare the chain of
 * stored texts, the counters or the last entry with what the dropping rules should give, once
 * against a simple model fed with random posts. The report tests set options, post, call
 * Finish_Error_Report and compare the exact text of Out and Err. Since the options and counters
 * are global, a test that runs several rounds calls Reset_Tool_Messages between them.
 */
#include "source/errutil.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "source/message_test_fixture.h"

namespace {

using namespace Errutil;
using Erroutc::Error_Count;
using Erroutc::Warning_Count;
using Message_Testing::Err;
using Message_Testing::Out;
using Strings = std::vector<std::string>;

class ErrutilTest : public Message_Testing::Message_Test {};

// The three posts of each round are on one line and go from left to right, so every post meets the
// one kept before it as its predecessor.
TEST_F(ErrutilTest, SecondMessageOnALineIsDroppedByTheRuleOfItsPredecessor) {
  Load("aaaa bbbb cccc\nnext line\n");
  Types::Source_Ptr a = At("aaaa"), b = At("bbbb"), c = At("cccc");
  Post_Message_At("first error", a);
  Post_Message_At("second error", b);  // dropped: an error after an error
  Post_Message_At("careful?", c);      // dropped: a warning after an error
  EXPECT_EQ(Chain(), Strings{"first error"});
  EXPECT_EQ(Error_Count, 1);
  EXPECT_EQ(Warning_Count, 0);

  Reset_Tool_Messages();
  Post_Message_At("careful?", a);
  Post_Message_At("an error", b);      // kept: an error after a warning
  Post_Message_At("careful too?", c);  // dropped: its predecessor is the error
  // The exclamation mark passes the line rule and clears Last_Post_Dropped, which the warning just
  // before had set. Without that the continuation on the next line would be discarded.
  Post_Message_At("!loud", c);         // unconditional
  Post_Message_At("\\continued", c);   // continuation
  EXPECT_EQ(Chain(), (Strings{"careful", "an error", "loud", "continued"}));
  EXPECT_EQ(Error_Count, 2);  // the continuation is part of its message
  EXPECT_EQ(Warning_Count, 1);

  Reset_Tool_Messages();
  Post_Message_At("one?", a);
  Post_Message_At("two?", b);      // dropped: a warning after a warning
  Post_Message_At("\\of two", b);  // goes with it
  // A predecessor on a different line does not count for the rule, so this error is kept.
  Post_Message_At("other line", At("next"));
  EXPECT_EQ(Chain(), (Strings{"one", "other line"}));
}

// Posts out of order to show that the chain sorts by location. The two messages on l2 share a
// location and must stay in posting order; their exclamation marks keep the second from being
// dropped.
TEST_F(ErrutilTest, ChainIsInLocationOrderAndPostingOrderAtOneLocation) {
  Load("l1\nl2\nl3\n");
  Post_Message_At("!third", At("l3"));
  Post_Message_At("!first", At("l1"));
  Post_Message_At("!second a", At("l2"));
  Post_Message_At("!second b", At("l2"));
  EXPECT_EQ(Chain(), (Strings{"first", "second a", "second b", "third"}));
}

TEST_F(ErrutilTest, SuppressedWarnings) {
  Load("x\n");
  Erroutc::Warnings_Off_At(0, Stringt::Empty_String_Id);
  Post_Message_At("hidden?", 0);
  // A suppressed warning is not stored, so Last_Posted holds the number that means no message. The
  // error posted next at the same place is unaffected.
  EXPECT_EQ(Erroutc::Last_Posted, 0);
  Post_Message_At("shown", 0);
  EXPECT_EQ(Chain(), Strings{"shown"});

  Opt::Warnings_Handling = Opt::Suppress;
  // The reset comes after the mode change because it is the reset that enters the range covering
  // all locations.
  Reset_Tool_Messages();
  Post_Message_At("hidden?", 1);
  Post_Message_At("(style) also hidden?t?", 1);  // style messages are not warnings
  EXPECT_EQ(Chain(), Strings{"(style) also hidden"});
}

// Messages posted in random order over two sources keep the chain that the
// plain walk from the first message gives, with its dropping rules, also
// when some are purged.
TEST_F(ErrutilTest, ChainMatchesThePlainWalkInRandomOrder) {
  std::string text;
  // Thirty lines of ten characters, terminator included, give 300 characters, so the random
  // offsets 0 to 299 below stay inside the text.
  for (int i = 0; i < 30; ++i) text += "abcdefghi\n";
  const Types::Source_Index sources[2] = {Load(text, "a.adb"), Load(text, "b.adb")};
  // Holds what the dropping rule and the ordering need, plus the text as it should appear in the
  // chain.
  struct Model_Entry {
    Types::Source_Index Sfile;
    Types::Source_Ptr Flag;
    int32_t Line;
    bool Warning;
    std::string Text;
  };
  // A fixed seed makes a failing run repeatable.
  std::mt19937 random(11);
  bool last_dropped = false;  // like the kind flags, kept from run to run
  bool last_warning = false;
  for (int run = 0; run < 100; ++run) {
    Reset_Tool_Messages();
    std::vector<Model_Entry> model;
    // Every tenth run is long enough to fill the index's blocks.
    int count = run % 10 == 0 ? 3'000 : 1 + static_cast<int>(random() % 300);
    for (int k = 0; k < count; ++k) {
      if (k == count / 2) {  // a range of messages purged half-way
        Types::Source_Ptr from = Sinput::Text_First_Of(sources[0]) + 100;
        Types::Source_Ptr to = from + static_cast<int32_t>(random() % 100);
        Erroutc::Purge_Messages_In(from, to);
        // Both ends are exclusive: a message exactly at from or at to stays.
        std::erase_if(model, [&](const Model_Entry& m) { return m.Flag > from && m.Flag < to; });
      }
      Types::Source_Index sfile = sources[random() % 2];
      Types::Source_Ptr flag = Sinput::Text_First_Of(sfile) + static_cast<int32_t>(random() % 300);
      enum {
        Error,
        Warning,
        Style,
        Unconditional,
        Continuation
      } kind = static_cast<decltype(kind)>(random() % 5);
      std::string t = "m" + std::to_string(k);
      // The style prefix is part of the stored text, while the question mark, exclamation mark and
      // backslash are consumed by the expansion.
      std::string stored = kind == Style ? "(style) " + t : t;
      Post_Message_At(kind == Warning         ? t + "?"
                      : kind == Style         ? stored
                      : kind == Unconditional ? "!" + t
                      : kind == Continuation  ? "\\" + t
                                              : t,
                      flag);

      bool continuation = kind == Continuation;
      // A continuation carries no kind of its own and takes that of the message before it, so the
      // last kind is remembered here.
      if (!continuation) last_warning = kind == Warning || kind == Style;
      // Mirrors the early return in Post_Message_At and leaves last_dropped set, so a whole row of
      // continuations goes with its message.
      if (continuation && last_dropped) continue;
      int32_t line = Sinput::Line_Of_Any_Location(flag);
      size_t place = 0;
      // Finds the place after all entries at or before this location. Using <= puts a new message
      // behind those at the same location, which gives posting order there.
      while (place < model.size() && (model[place].Sfile < sfile ||
                                      (model[place].Sfile == sfile && model[place].Flag <= flag)))
        ++place;
      bool warning = continuation ? last_warning : kind == Warning || kind == Style;
      if (place > 0 && kind != Unconditional && !continuation) {
        const Model_Entry& p = model[place - 1];
        // The same test as in Post_Tool_Message, applied to the direct neighbour in the model: a
        // message is kept beside its predecessor on one line when that is a warning and the new
        // one is not.
        if (p.Line == line && p.Sfile == sfile && !(p.Warning && !warning)) {
          last_dropped = true;
          continue;
        }
      }
      // Reached by kept messages alone; from here on their continuations are accepted.
      if (!continuation) last_dropped = false;
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(place),
                   {sfile, flag, line, warning, stored});
    }
    Strings expected;
    for (const Model_Entry& m : model) expected.push_back(m.Text);
    ASSERT_EQ(Chain(), expected) << "run " << run;
  }
}

// Both switches act before anything is stored, so the table must still be empty after each
// attempt.
TEST_F(ErrutilTest, IgnoredAndRefusedPosts) {
  Load("x\n");
  Ignore_Tool_Messages = true;
  Post_Message_At("nothing", 0);
  EXPECT_EQ(Erroutc::Last_Error_Entry(), 0);
  Ignore_Tool_Messages = false;
  Raise_On_Message = 1;
  try {
    Post_Message_At("refused", 0);
    // Reached when the post did not raise, which is a failure. The explicit catch is there so that
    // the name of the exception can be compared.
    ADD_FAILURE();
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, "ERR_VARS.ERROR_MSG_EXCEPTION");
  }
  EXPECT_EQ(Erroutc::Last_Error_Entry(), 0);
}

// Storing a message must leave both streams untouched. The brief form then goes to the error
// output and leaves the standard output empty.
TEST_F(ErrutilTest, NothingIsWrittenBeforeTheReport) {
  Load("x\n");
  Post_Message_At("an error", 0);
  EXPECT_EQ(Out + Err, "");
  Finish_Error_Report("input");
  EXPECT_EQ(Err, "a.adb:1:01: an error\n");
  EXPECT_EQ(Out, "");
}

TEST_F(ErrutilTest, BriefLines) {
  Load("\n\n\n\n\n\n\n\n\n\n\n      x    y   z\n", "brief.adb");
  Post_Message_At("!at seven", At("x"));
  Post_Message_At("!at ten?", At("y") - 2);
  Opt::Full_Paths_In_Brief_Messages = false;
  Finish_Error_Report("input");
  EXPECT_EQ(Err, "brief.adb:12:07: at seven\nbrief.adb:12:10: warning: at ten\n");
  Err.clear();
  Reset_Tool_Messages();
  // Both names are kept in the entry, and the option picks one when the report is written.
  Opt::Full_Paths_In_Brief_Messages = true;
  Post_Message_At("full", 0);
  Finish_Error_Report("input");
  EXPECT_EQ(Err, Dir + "/brief.adb:1:01: full\n");
}

TEST_F(ErrutilTest, VerboseListingWithSummary) {
  Types::Source_Index s = Load("procedure P is\n   X : Integer\nbegin\n\tnull;\nend P;\n");
  Sinput::Report_Source = s;
  Opt::Verbose_Reasons = true;
  Post_Message_At("!missing \";\"", At("Integer") + 7);
  Post_Message_At("!bad type", At("Integer"));
  Post_Message_At("odd?", At("null"));
  Finish_Error_Report("input");
  EXPECT_EQ(Out,
            "\n"
            "==============Error messages for input file: " +
                Dir +
                "/a.adb\n"
                "     2.    X : Integer\n"
                "               1      2\n"
                "        >>> bad type\n"
                "        >>> missing \";\"\n"
                "\n"
                "     4. \tnull;\n"
                "        \t|\n"
                "        >>> warning: odd\n"
                "\n");
  // The counts go to the error output, while the blank line before them is written before the
  // switch and so ends the expected Out text.
  EXPECT_EQ(Err, " 5 lines: 2 errors, 1 warning\n");
}

TEST_F(ErrutilTest, SummaryWording) {
  // One row per wording: singular and plural lines, errors and warnings, the treated-as-error
  // suffix, info messages left out of the counts, and no line count when there is no report
  // source.
  struct Case {
    const char* Text;
    int Errors, Warnings, Infos;
    bool Treat_As_Error, Report_Source;
    const char* Summary;
  };
  const Case cases[] = {
      {"one line\n", 0, 0, 0, false, true, " 1 line: No errors\n"},
      {"a\nb\n", 1, 0, 0, false, true, " 2 lines: 1 error\n"},
      {"a\nb\nc\n", 2, 2, 1, true, true, " 3 lines: 2 errors, 2 warnings (treated as errors)\n"},
      {"a\nb\nc\n", 0, 1, 0, true, true, " 3 lines: No errors, 1 warning (treated as error)\n"},
      {"a\nb\nc\n", 0, 0, 1, false, true, " 3 lines: No errors\n"},
      {"a\nb\nc\n", 1, 0, 0, false, false, " 1 error\n"},
  };
  for (const Case& c : cases) {
    Reset_Tool_Messages();
    Sinput::Clear_Source_Files();
    Types::Source_Index s = Load(c.Text);
    Sinput::Report_Source = c.Report_Source ? s : Sinput::No_Source;
    Opt::Verbose_Reasons = true;
    Opt::Warnings_Handling = c.Treat_As_Error ? Opt::Treat_As_Error : Opt::Normal;
    // The two texts differ because equal messages at one location would be merged and the count
    // would fall to 1.
    for (int i = 0; i < c.Errors; ++i) Post_Message_At(i == 0 ? "!e1" : "!e2", 0);
    for (int i = 0; i < c.Warnings; ++i) Post_Message_At(i == 0 ? "!w1?" : "!w2?", 0);
    for (int i = 0; i < c.Infos; ++i) Post_Message_At("info: note?!", 0);
    Out.clear();
    Err.clear();
    Finish_Error_Report("input");
    // A report without messages writes its summary to the standard output. A lone info message
    // already sends it to the error output, although the text then says there are no errors.
    std::string& where = (c.Errors + c.Warnings + c.Infos) > 0 ? Err : Out;
    EXPECT_EQ(where, c.Summary) << c.Text << c.Errors << c.Warnings;
  }
}

// Three posts count as warnings, one of them an info message. The report moves the other two into
// the errors, leaves the info message where it was and empties the chain without resetting the
// counters.
TEST_F(ErrutilTest, TreatAsErrorMovesWarningsIntoErrors) {
  Load("x\n");
  Opt::Warnings_Handling = Opt::Treat_As_Error;
  Post_Message_At("!w1?", 0);
  Post_Message_At("!w2?", 0);
  Post_Message_At("info: i?!", 0);
  Finish_Error_Report("input");
  EXPECT_EQ(Error_Count, 2);
  EXPECT_EQ(Warning_Count, Erroutc::Warning_Info_Count);
  EXPECT_EQ(Warning_Count, 1);
  EXPECT_EQ(Erroutc::First_Posted, 0);
}

TEST_F(ErrutilTest, MessageLimits) {
  Load("x\n");
  // Two errors and two warnings reach the limit exactly, which must be enough to trigger both
  // lines.
  Opt::Maximum_Message_Count = 2;
  Post_Message_At("!e1", 0);
  Post_Message_At("!e2", 0);
  Post_Message_At("!w1?", 0);
  Post_Message_At("!w2?", 0);
  Finish_Error_Report("input");
  EXPECT_TRUE(
      Err.ends_with("maximum number of warnings detected\n"
                    "fatal error: maximum errors reached\n"));
  EXPECT_EQ(Opt::Warnings_Handling, Opt::Suppress);
  Err.clear();
  // Zero turns the limits off. The mode is still Suppress from the first report, so this round
  // posts errors, which suppression leaves alone.
  Opt::Maximum_Message_Count = 0;
  Reset_Tool_Messages();
  for (int i = 0; i < 5; ++i) Post_Message_At("!e", 0);
  Finish_Error_Report("input");
  EXPECT_EQ(Err.find("maximum"), std::string::npos);
}

// The third text differs by its instance suffix and is still merged with the others. Posting
// counts all three; the merge at the start of the report brings the count down to 1.
TEST_F(ErrutilTest, DuplicatesAtOneLocationAreMergedInTheReport) {
  Load("x\n");
  Post_Message_At("!same", 0);
  Post_Message_At("!same", 0);
  Post_Message_At("!same, instance at x.adb:3", 0);
  EXPECT_EQ(Error_Count, 3);
  Finish_Error_Report("input");
  EXPECT_EQ(Err, "a.adb:1:01: same\n");
  EXPECT_EQ(Error_Count, 1);
}

// An entry captures its names, line and column when it is posted, so the brief line still names
// gone.adb after that source was released and another one loaded.
TEST_F(ErrutilTest, ReportAfterTheSourcesWereReleased) {
  Load("first\nsecond\n", "gone.adb");
  Post_Message_At("!flagged", At("second"));
  Sinput::Clear_Source_Files();
  Load("other text\nother\n", "new.adb");
  Finish_Error_Report("input");
  EXPECT_EQ(Err, "gone.adb:2:01: flagged\n");
  Err.clear();
  Sinput::Clear_Source_Files();
  Load("zzz\n", "new.adb");
  Reset_Tool_Messages();
  Types::Source_Index s = Load("first\nsecond\n", "gone2.adb");
  (void)s;
  Post_Message_At("!again", At("second"));
  Sinput::Clear_Source_Files();
  Opt::Verbose_Reasons = true;
  // Ensures that the header is written even if the new source has the index of one listed before.
  Last_Listed_Source = Sinput::No_Source;
  Finish_Error_Report("input");
  // With the source released there is a header from the captured path and the bare line number,
  // but no line text. The marker and message follow as usual.
  EXPECT_EQ(Out, "\n==============Error messages for input file: " + Dir +
                     "/gone2.adb\n"
                     "     2.\n"
                     "        |\n"
                     "        >>> again\n"
                     "\n");
  EXPECT_EQ(Err, " 1 error\n");
}

TEST_F(ErrutilTest, FullListing) {
  Types::Source_Index s = Load("alpha\nbeta\ngamma\n");
  Sinput::Report_Source = s;
  Opt::Full_Listing = true;
  Post_Message_At("!bad", At("beta") + 1);
  Finish_Error_Report("input");
  EXPECT_EQ(Out,
            "\n"
            "==============Error messages for input file: " +
                Dir +
                "/a.adb\n"
                "     2. beta\n"
                "         |\n"
                "        >>> bad\n"
                "\n"
                "\n");
  EXPECT_EQ(Err, " 3 lines: 1 error\n");
}

// The text has no final line end, so finding the end of the literal depends on reads past the last
// character giving the end-of-file character. Counting from 0, the literal starts at 5, its
// doubled quote is at 7 and 8, and the flag belongs at 11.
TEST_F(ErrutilTest, StyleMessageAtTheEndOfTheText) {
  Load("X := \"a\"\"b\"");
  Scans::Current_Token = Scans::TOK_EOF;
  Scans::Previous_Token = Scans::TOK_STRING_LITERAL;
  Scans::Previous_Token_Position = At("\"a");
  Post_Style_Message_At_Token("(style) at end");
  EXPECT_EQ(Erroutc::Error[Erroutc::Last_Posted].Sptr.Ptr,
            At("\"b") + 3);  // after the closing quote
  Scans::Previous_Token = Scans::TOK_IDENTIFIER;
  Scans::Previous_Token_Position = At("X");
  // Serves as the upper bound of the walk; the blank right after X stops it earlier, one past the
  // identifier.
  Scans::Token_Position = At("\"a");
  Reset_Tool_Messages();
  Post_Style_Message_At_Token("(style) after X");
  EXPECT_EQ(Erroutc::Error[Erroutc::Last_Posted].Sptr.Ptr, At("X") + 1);
}

// The continuation shares location and line with its message, yet is neither dropped nor counted:
// one serious error is expected, while the brief form writes two lines with the same position.
TEST_F(ErrutilTest, Ada2022FeatureMessage) {
  // The message a scanner posts through the tree store's poster.
  Load("x := @;\n");
  Errutil::Post_Message_At("target name is an Ada 2022 feature", At("@"));
  Errutil::Post_Message_At("\\unit must be compiled with -vorn2022 switch", At("@"));
  EXPECT_EQ(Erroutc::Serious_Error_Count, 1);
  Finish_Error_Report("input");
  EXPECT_EQ(Err,
            "a.adb:1:06: target name is an Ada 2022 feature\n"
            "a.adb:1:06: unit must be compiled with -vorn2022 switch\n");
}

}  // namespace
