/*
 * Checks the binder's messages by the exact text that reaches each destination. An output hook
 * sorts the written pieces into two strings, which the tests compare together with the error and
 * warning counters. Counts, options and insertion values are globals, so within a test each
 * message builds on the state left by those before it, and the order of the calls matters.
 */
#include "libinfo/binderr.h"

#include <gtest/gtest.h>

#include <string>

#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/types.h"
#include "source/erroutc.h"
#include "tests/support/support.h"

namespace {

using Namet::Find_Name_For_Text;

std::string Out;  // standard output
std::string Err;  // standard error
// Destination 2 is standard error; everything else is gathered as standard output. Pieces are
// appended, because one message reaches the hook in several parts.
void Capture(std::string_view piece) { (Output::Current_Destination() == 2 ? Err : Out) += piece; }

class BinderrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    Binderr::Initialize();
    // Both strings outlive a single test, so they are emptied before the hook begins to fill them
    // again.
    Out.clear();
    Err.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override { Output::Initialize(); }
};

TEST_F(BinderrTest, InsertionsTakeFirstThenSecondValues) {
  Binderr::Binder_Insert_Nat_1 = 3;
  Binderr::Binder_Insert_Nat_2 = 42;
  // The '%' inside these stored names is not taken for an insertion code, since only the template
  // is scanned for codes.
  Binderr::Binder_Insert_Unit_1 = Find_Name_For_Text("p.q%s");
  Binderr::Binder_Insert_Unit_2 = Find_Name_For_Text("r%b");
  Binderr::Binder_Insert_File_1 = Find_Name_For_Text("p-q.ali");
  Binderr::Binder_Insert_File_2 = Find_Name_For_Text("r.ali");
  Binderr::Binder_Insert_Name = Find_Name_For_Text("x");
  // The third '#' has no value of its own and repeats 42, while both '%' show the one name there
  // is.
  Binderr::Binder_Message("$ in { line # and $ in { line # # % %");
  EXPECT_EQ(Err,
            "error: \"p.q (spec)\" in \"p-q.ali\" line 3 and \"r (body)\" in \"r.ali\" "
            "line 42 42 \"x\" \"x\"\n");
  EXPECT_EQ(Out, "");
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
  EXPECT_EQ(Binderr::Binder_Warning_Count(), 0);
}

TEST_F(BinderrTest, PrefixesAndCounts) {
  Binderr::Binder_Message("?unit is obsolete");
  Binderr::Binder_Message("mixed ?warning text");  // prefix only: counted as an error
  Binderr::Binder_Info_Message("elaboration order");
  Binderr::Info_Prefix_Suppressed = true;
  Binderr::Binder_Info_Message("plain line");
  Binderr::Info_Prefix_Suppressed = false;
  // A '?' outranks the information prefix, but no counter moves, because Binder_Info_Message does
  // not count.
  Binderr::Binder_Info_Message("?odd info");
  EXPECT_EQ(Err,
            "warning: unit is obsolete\n"
            "warning: mixed warning text\n"
            "info:  elaboration order\n"
            "plain line\n"
            "warning: odd info\n");
  // The error is the mixed text, whose '?' is not its first character; the warning is the first
  // message.
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
  EXPECT_EQ(Binderr::Binder_Warning_Count(), 1);
  Binderr::Reset_Binder_Counts();
  EXPECT_EQ(Binderr::Binder_Error_Count(), 0);
  EXPECT_EQ(Binderr::Binder_Warning_Count(), 0);
}

TEST_F(BinderrTest, CountsAreTheMessageTablesCounters) {
  Binderr::Binder_Message("e");
  Binderr::Binder_Message("?w");
  EXPECT_EQ(Erroutc::Error_Count, 1);
  EXPECT_EQ(Erroutc::Warning_Count, 1);
  // Setting the counter from outside shows that the binder keeps no copy of its own.
  Erroutc::Error_Count = 4;
  EXPECT_EQ(Binderr::Binder_Error_Count(), 4);
  Binderr::Reset_Binder_Counts();
  EXPECT_EQ(Erroutc::Error_Count, 0);
  EXPECT_EQ(Erroutc::Warning_Count, 0);
}

TEST_F(BinderrTest, FileNamesAreInsertedAsText) {
  // A file whose name looks like a template keeps its characters and cannot
  // turn the error into a warning.
  Binderr::Binder_Insert_File_1 = Find_Name_For_Text("?{$#%.txt");
  Binderr::Binder_Message("cannot open {");
  // The name begins with '?' but the template begins with 'c', and only the template decides the
  // prefix and the counter.
  Binderr::Binder_Message("cannot read {", "?order.txt");
  EXPECT_EQ(Err,
            "error: cannot open \"?{$#%.txt\"\n"
            "error: cannot read \"?order.txt\"\n");
  EXPECT_EQ(Binderr::Binder_Error_Count(), 2);
  EXPECT_EQ(Binderr::Binder_Warning_Count(), 0);
}

TEST_F(BinderrTest, WarningsHandling) {
  Opt::Warnings_Handling = Opt::Suppress;
  // A suppressed warning returns before the counting, so both the text and the count must be
  // absent.
  Binderr::Binder_Message("?dropped");
  EXPECT_EQ(Err, "");
  EXPECT_EQ(Binderr::Binder_Warning_Count(), 0);

  Opt::Warnings_Handling = Opt::Treat_As_Error;
  // The message moves to the error counter, yet its wording remains that of a warning.
  Binderr::Binder_Message("?counted as error");
  EXPECT_EQ(Err, "warning: counted as error\n");
  EXPECT_EQ(Binderr::Binder_Error_Count(), 1);
  EXPECT_EQ(Binderr::Binder_Warning_Count(), 0);
}

TEST_F(BinderrTest, Destinations) {
  Opt::Verbose_Reasons = true;
  Binderr::Binder_Message("to output");
  Binderr::Binder_Info_Message("info to output");
  EXPECT_EQ(Out, "error: to output\ninfo:  info to output\n");
  EXPECT_EQ(Err, "");

  Out.clear();
  // With both options on, the same message must appear once on each destination.
  Opt::Brief_Binder_Messages = true;
  Binderr::Binder_Message("to both");
  EXPECT_EQ(Out, "error: to both\n");
  EXPECT_EQ(Err, "error: to both\n");
  // The writer must return to standard output after its error copy, or later listing text would
  // land on standard error.
  EXPECT_EQ(Output::Current_Destination(), 1);
}

TEST_F(BinderrTest, WarningLimitSilencesLaterWarnings) {
  // With a limit of 2, "?two" is still written, since 2 > 2 is false, and then brings the notice.
  // "?three" finds the option at Suppress and returns, which keeps the count at 2.
  Opt::Maximum_Message_Count = 2;
  Binderr::Binder_Message("?one");
  Binderr::Binder_Message("?two");
  Binderr::Binder_Message("?three");
  EXPECT_EQ(Err,
            "warning: one\n"
            "warning: two\n"
            "maximum number of warnings reached\n"
            "further warnings will be suppressed\n");
  EXPECT_EQ(Opt::Warnings_Handling, Opt::Suppress);
  EXPECT_EQ(Binderr::Binder_Warning_Count(), 2);

  // An error after that does not repeat the notice; with the counts past
  // the limit the writer says only that the limit is exceeded.
  Err.clear();
  // The sum is now 2 warnings + 1 error = 3, above the limit of 2, so the notice replaces the
  // text. Error_Count is only 1, so nothing is raised.
  Binderr::Binder_Message("err");
  EXPECT_EQ(Err, "error: maximum errors exceeded\n");
}

TEST_F(BinderrTest, ErrorLimitEndsTheBinder) {
  Opt::Maximum_Message_Count = 3;
  // Under this setting "?second" counts as the second of three errors, and "third" reaches the
  // limit.
  Opt::Warnings_Handling = Opt::Treat_As_Error;
  Binderr::Binder_Message("first");
  Binderr::Binder_Message("?second");
  try {
    Binderr::Binder_Message("third");
    FAIL() << "no exception";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Types::Unrecoverable_Error);
  }
  // The third error appears in full because the limit is tested only after the message is written.
  EXPECT_EQ(Err,
            "error: first\n"
            "warning: second\n"
            "error: third\n"
            "fatal error: maximum number of errors exceeded\n");
}

TEST_F(BinderrTest, Summary) {
  Binderr::Binder_Summary();  // not verbose: nothing
  EXPECT_EQ(Out, "");
  Opt::Verbose_Reasons = true;
  struct Case {
    int errors;
    int warnings;
    const char* text;
  } cases[] = {
      {0, 0, "\nNo errors\n"},
      {1, 0, "\n1 error\n"},
      {2, 1, "\n2 errors, 1 warning\n"},
      {0, 3, "\nNo errors, 3 warnings\n"},
      {12, 2, "\n12 errors, 2 warnings\n"},
  };
  for (const Case& c : cases) {
    // Counts carry over from one case to the next, so each case starts again from zero.
    Binderr::Reset_Binder_Counts();
    for (int i = 0; i < c.errors; ++i) Binderr::Binder_Message("e");
    for (int i = 0; i < c.warnings; ++i) Binderr::Binder_Message("?w");
    // The posts that build up the counts also write to standard output under verbose messages;
    // their text is dropped so that only the summary is compared.
    Out.clear();
    Binderr::Binder_Summary();
    EXPECT_EQ(Out, c.text);
  }
}

}  // namespace
