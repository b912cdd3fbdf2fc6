/*
 * Checks the exact text of the message output by loading small sources, posting messages at places
 * found by their text, and comparing what was captured. A shared helper finishes the messages,
 * emits them and flushes, after which Err holds the error stream and Out the standard one. Two
 * tests also call the writers of excerpts and of the summary directly. Options and debug flags are
 * set in each test before anything is emitted, since they choose the output form.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/debug.h"
#include "core/err_vars.h"
#include "core/opt.h"
#include "core/output.h"
#include "source/erroutc.h"
#include "source/message_test_fixture.h"
#include "tree/atree.h"
#include "tree/errout.h"
#include "tree/tree_units.h"

namespace {

using Message_Testing::Err;
using Message_Testing::Out;

class ErroutOutputTest : public Message_Testing::Message_Test {
 protected:
  void SetUp() override {
    Message_Test::SetUp();
    Tree_Units::Initialize();
    Atree::Atree_Initialize();
  }
  // Errout is initialized again before the base fixture is torn down, so options set by one test
  // do not reach the next.
  void TearDown() override {
    Errout::Initialize();
    Message_Test::TearDown();
  }
  static void Emit() {
    // Emit_Error_Messages raises unless the messages are finished, and the captured strings are
    // complete only after the flush.
    Errout::Finish_Tree_Messages(true);
    Errout::Emit_Error_Messages();
    Output::Flush_Buffer();
  }
};

TEST_F(ErroutOutputTest, BriefForm) {
  Load("1\n2\n3\n4\n5\n6\n  x\n          y\n", "p.adb");
  Errout::Post_At_Location("first", At("x"));
  // The leading backslash makes this a continuation; without debug flag F it still gets its own
  // location.
  Errout::Post_At_Location("\\second", At("x"));
  Errout::Post_At_Location("later?", At("y"));
  Emit();
  EXPECT_EQ(Err,
            "p.adb:7:03: first\n"
            "p.adb:7:03: second\n"
            "p.adb:8:11: warning: later\n");
  // The brief form must leave standard output untouched.
  EXPECT_TRUE(Out.empty());
  // Nothing may be written before the messages are finished.
  Errout::Reset_Tree_Messages();
  Errout::State.Finish_Done = false;
  EXPECT_THROW(Errout::Emit_Error_Messages(), Types::Ada_Exception);
}

TEST_F(ErroutOutputTest, JsonForm) {
  Load("abc def\nghi\n");
  Errout::Options.Json_Messages = true;
  // The tab replaces the ~ in the next message and has to come out as an escape.
  Err_Vars::Set_Insert_String("tab\there");
  // The backquotes become double quotes in the text, which the JSON form then escapes.
  Errout::Post_At_Location("say `x` ~", At("def"));
  Errout::Post_At_Location("\\one", At("def"));
  Errout::Post_At_Location("\\two", At("def"));
  // The caret is in column 2 and the ends in columns 1 and 3, so both start and finish are
  // expected.
  Errout::Post_At_Span("bad?", {At("ghi") + 1, At("ghi"), At("ghi") + 2});
  Emit();
  std::string file = "{\"file\":\"" + Dir + "/a.adb\",\"line\":1, \"column\":";
  std::string line_2 = "{\"file\":\"" + Dir + "/a.adb\",\"line\":2, \"column\":";
  EXPECT_EQ(Err, "[{\"kind\":\"error\",\"locations\":[{\"caret\":" + file +
                     "5}}],\"message\":\"say \\\"x\\\" tab\\u0009here\",\"children\": ["
                     "{\"kind\":\"error\",\"locations\":[{\"caret\":" +
                     file +
                     "5}}],\"message\":\"one\"}, "
                     "{\"kind\":\"error\",\"locations\":[{\"caret\":" +
                     file +
                     "5}}],\"message\":\"two\"}]},"
                     "{\"kind\":\"warning\",\"locations\":[{\"caret\":" +
                     line_2 + "2},\"start\":" + line_2 + "1},\"finish\":" + line_2 +
                     "3}}],\"message\":\"bad\"}]");
}

TEST_F(ErroutOutputTest, SourceExcerpts) {
  // The letters a, c and e are in columns 3, 5 and 7.
  Load("  abcdefg\n");
  // A single point gets the caret with "here"; the wider span below gets tildes on both sides
  // instead.
  Errout::Write_Source_Excerpt({At("a"), At("a"), At("a")}, "");
  Errout::Write_Source_Excerpt({At("c"), At("a"), At("e")}, "");
  Output::Flush_Buffer();
  EXPECT_EQ(Out,
            "    1 |  abcdefg\n"
            "      |  ^ here\n"
            "    1 |  abcdefg\n"
            "      |  ~~^~~\n");
  // The brief form with debug flag F shows them under each message.
  Out.clear();
  Debug::Store_Debug_Flag('F', true);
  Errout::Post_At_Location("here", At("c"));
  Emit();
  EXPECT_EQ(Err,
            "\na.adb:1:05: here\n"
            "    1 |  abcdefg\n"
            "      |    ^ here\n");
}

TEST_F(ErroutOutputTest, VerboseListingAndSummary) {
  Types::Source_Index s = Load("line one\nline two\nline three\n");
  Errout::Options.Verbose_Messages = true;
  Errout::Options.Main_Source_Index = s;
  Debug::Store_Debug_Flag('7', true);  // no time stamps
  Errout::Post_At_Location("first", At("one"));
  Errout::Post_At_Location("second", At("three"));
  // Posted last but expected second in the listing, which shows that the messages are ordered by
  // place and not by time of posting.
  Errout::Post_At_Location("careful?", At("two"));
  Emit();
  EXPECT_EQ(Out, "\nCompiling: " + Dir +
                     "/a.adb\n"
                     "\n"
                     "==============Error messages for configuration pragmas file: " +
                     Dir +
                     "/a.adb\n"
                     "     1. line one\n"
                     "             |\n"
                     "        >>> first\n"
                     "\n"
                     "     2. line two\n"
                     "             |\n"
                     "        >>> warning: careful\n"
                     "\n"
                     "     3. line three\n"
                     "             |\n"
                     "        >>> second\n"
                     "\n");
  // The summary goes to the error stream while the listing stays on standard output. The line end
  // written before the switch is the last one in Out.
  EXPECT_EQ(Err, " 3 lines: 2 errors, 1 warning\n");

  // With no main source and no message the summary is "No errors" alone.
  Out.clear();
  Err.clear();
  Errout::Reset_Tree_Messages();
  Errout::Options.Main_Source_Index = 0;
  Errout::Write_Message_Summary();
  Output::Flush_Buffer();
  // With a total of zero there is no leading line end and no switch to the error stream.
  EXPECT_EQ(Out, "No errors\n");
}

TEST_F(ErroutOutputTest, LimitNotes) {
  Load("a;\nb;\n");
  // Two warnings just reach the limit, which is enough for the note. The error note is absent
  // because no error was counted.
  Opt::Maximum_Message_Count = 2;
  Errout::Post_At_Location("w1?", At("a"));
  Errout::Post_At_Location("w2?", At("b"));
  Emit();
  EXPECT_EQ(Err,
            "a.adb:1:01: warning: w1\n"
            "a.adb:2:01: warning: w2\n"
            "maximum number of warnings output\n"
            "any further warnings suppressed\n");
}

TEST_F(ErroutOutputTest, FullSourceListing) {
  Types::Source_Index s = Load("line one\nline two\n");
  Errout::Options.Full_Source_Listing = true;
  Errout::Options.Main_Source_Index = s;
  Debug::Store_Debug_Flag('7', true);
  Errout::Post_At_Location("bad", At("two"));
  Emit();
  // No heading with equals signs is expected, as the listing header already names the file. Of the
  // two line ends at the close, one follows the message and one comes from the summary.
  EXPECT_EQ(Out, "\nCompiling: " + Dir +
                     "/a.adb\n"
                     "\n"
                     "     1. line one\n"
                     "     2. line two\n"
                     "             |\n"
                     "        >>> bad\n"
                     "\n"
                     "\n");
  EXPECT_EQ(Err, " 2 lines: 1 error\n");
}

}  // namespace
