#include "tree/errout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug.h"
#include "core/err_vars.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/widechar.h"
#include "libinfo/uname.h"
#include "source/erroutc.h"
#include "source/message_test_fixture.h"
#include "source/sinput.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/sinfo_nodes.h"
#include "tree/tree_units.h"

namespace {

using Erroutc::Error;
using Message_Testing::Err;
using Message_Testing::Out;

class ErroutTest : public Message_Testing::Message_Test {
 protected:
  void SetUp() override {
    Message_Test::SetUp();
    Tree_Units::Initialize();
    Atree::Atree_Initialize();  // Empty and Error_Node
  }
  void TearDown() override {
    Errout::Initialize();
    Message_Test::TearDown();
  }
  static int32_t Stored() { return Erroutc::Last_Error_Entry(); }
  static std::string Expanded(std::string_view text, Types::Source_Ptr flag = -1) {
    Errout::Expand_Tree_Message(text, flag);
    return std::string(Erroutc::Message_Buffer_Text());
  }
  static std::string Emitted() {
    Errout::Finish_Tree_Messages(true);
    Errout::Emit_Error_Messages();
    Output::Flush_Buffer();
    return Err;
  }
};

TEST_F(ErroutTest, ScannerPostStoresTwoSeriousEntriesAndKeepsTheMode) {
  Load("X := @ + 1;\n");
  Errout::Post_Scanner_Ada_2022_Feature_Error("target name", At("@"));
  ASSERT_EQ(Stored(), 2);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"target name is an Ada 2022 feature",
                                               "unit must be compiled with -vorn2022 switch"}));
  EXPECT_FALSE(Error[1].Msg_Cont);
  EXPECT_TRUE(Error[2].Msg_Cont);
  EXPECT_TRUE(Error[1].Serious && Error[2].Serious);
  EXPECT_EQ(Erroutc::Error_Count, 2);
  EXPECT_EQ(Erroutc::Serious_Error_Count, 2);
  EXPECT_EQ(Opt::Front_End_Mode, Opt::Generate_Code);
  EXPECT_EQ(Errout::Non_Instance_Msgs.Last_Index(), 2);
  EXPECT_EQ(Errout::Non_Instance_Text(1), "target name is an Ada 2022 feature");
  EXPECT_TRUE(Out.empty() && Err.empty());  // nothing is written

  // Posted through the general entry point, a serious error stops code
  // generation; under Ada 2022 nothing is posted.
  Errout::Reset_Tree_Messages();
  Errout::Post_Ada_2022_Feature_Error("target name", At("@"));
  EXPECT_EQ(Opt::Front_End_Mode, Opt::Check_Semantics);
  Opt::Language_Version_In_Force = Opt::Ada_2022;
  Errout::Post_Ada_2022_Feature_Error("target name", At("@"));
  EXPECT_EQ(Stored(), 2);
}

// The scanner's posts leave the table, its texts, the chain, the counters,
// the messages recorded outside instances and the posting state exactly as
// the general poster does, post after post: at new lines, at a line that
// already holds an error or a warning, out of order, beside other messages,
// in a second source, and as the limit falls between a message and its
// continuation.
TEST_F(ErroutTest, ScannerPostsAsTheGeneralPoster) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "   X" + std::to_string(i) + " := @ + @;\n";
  Load(text);
  std::vector<Types::Source_Ptr> at_signs;  // two a line
  for (size_t k = 0; k < 24; ++k) at_signs.push_back(At("@", k));
  Load("Y := @;\nZ := @;\n", "b.adb");
  Types::Source_Ptr second = At("@");
  auto line = [&](int i, int at = 0) { return at_signs[static_cast<size_t>(2 * i + at)]; };
  auto run = [&](bool scanner, int32_t limit) {
    Errout::Initialize();
    Errout::Reset_Tree_Messages();
    Opt::Maximum_Message_Count = limit;
    Opt::Warnings_Handling = Opt::Normal;
    auto post = [&](Types::Source_Ptr at) {
      if (scanner) {
        Errout::Post_Scanner_Ada_2022_Feature_Error("target name", at);
      } else {
        Errout::State.Scanner_Posting = true;
        Errout::Post_Ada_2022_Feature_Error("target name", at);
        Errout::State.Scanner_Posting = false;
      }
    };
    post(line(0));
    post(line(1));
    post(line(1, 1));  // a second error of the line
    post(line(2));
    Errout::Post_At_Location("a warning?", line(4));
    post(line(4, 1));
    post(line(3));  // before the last
    Errout::Post_At_Location("an error", line(5));
    post(line(5, 1));
    post(second);
    post(line(6));
    post(second + 7);
    for (int i = 7; i < 12; ++i) post(line(i));
    std::string state;
    auto add = [&](auto... values) { ((state += std::to_string(values) + " "), ...); };
    for (Erroutc::Message_Id m = 1; m <= Stored(); ++m) {
      const Erroutc::Message_Entry& e = Error[m];
      state += "[" + std::string(Erroutc::Message_Text(m)) + "] ";
      add(e.Text_Start, e.Text_Length, e.Next, e.Prev, e.Sfile, e.Sptr.Ptr, e.Sptr.First,
          e.Sptr.Last, e.Optr.Ptr, e.Optr.First, e.Optr.Last, e.Insertion_Location, e.Line, e.Col,
          e.Warn_Exempt, e.Warn, e.Info_Message, e.Check_Message, e.Warn_Err, e.Warn_Runtime_Raise,
          e.Warn_Chr[0], e.Warn_Chr[1], e.Style, e.Serious, e.Uncond, e.Msg_Cont, e.Deleted, e.Node,
          e.Message_Name, e.Full_Message_Name, e.Path_Name, e.Mapped_Line);
      state += "\n";
    }
    for (int32_t i = 1; i <= Errout::Non_Instance_Msgs.Last_Index(); ++i) {
      state += "[" + std::string(Errout::Non_Instance_Text(i)) + "] ";
      add(Errout::Non_Instance_Msgs[i].Text_Start, Errout::Non_Instance_Msgs[i].Location);
    }
    state += "\n[" + std::string(Erroutc::Message_Buffer_Text()) + "] ";
    add(Erroutc::First_Message, Erroutc::Last_Message, Erroutc::Error_Count,
        Erroutc::Serious_Error_Count, Erroutc::Warning_Count, Erroutc::Message_Texts.Last_Index(),
        Erroutc::Error.Allocated(), Errout::Non_Instance_Msgs.Allocated(),
        Erroutc::Flag_Source_Index, Erroutc::Literal_Quotes_Mode, Erroutc::Kind_Serious,
        Erroutc::Kind_Warning, Erroutc::Kind_Unconditional, Erroutc::Kind_Location_Mark,
        Errout::State.Current_Message, Errout::State.Last_Message_Killed,
        Errout::State.Continuation, Errout::State.Suppress_Message, Errout::State.Kill_Message,
        Errout::State.Last_Warning_Message, Errout::State.Warn_On_Instance, Opt::Warnings_Handling,
        Opt::Front_End_Mode);
    return state;
  };
  for (int32_t limit : {0, 9, 10, 12, 13}) {
    std::string general = run(false, limit);
    EXPECT_EQ(run(true, limit), general) << "limit " << limit;
    if (limit == 0) {
      EXPECT_NE(general.find("[unit must be compiled with -vorn2022 switch]"), std::string::npos);
      EXPECT_EQ(Erroutc::Error_Count, 2 * 13 + 1);  // two pairs dropped as cascades
    }
  }
}

TEST_F(ErroutTest, MessageLimit) {
  Load("a;\nb;\nc;\nd;\n");
  Opt::Maximum_Message_Count = 3;
  Errout::Post_At_Location("first", At("a"));
  Errout::Post_At_Location("second", At("b"));
  try {
    Errout::Post_At_Location("third", At("c"));
    ADD_FAILURE() << "no exception at the limit";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_TRUE(e.Is(Types::Unrecoverable_Error));
  }
  EXPECT_EQ(Erroutc::Error_Count, 3);

  // The scanner's posts return at the limit and store nothing more.
  Errout::Post_Scanner_Ada_2022_Feature_Error("target name", At("d"));
  EXPECT_EQ(Stored(), 3);
  EXPECT_EQ(Erroutc::Error_Count, 3);

  // Warnings stop at the limit.
  Errout::Reset_Tree_Messages();
  for (const char* at : {"a", "b", "c"}) Errout::Post_At_Location("?w", At(at));
  EXPECT_EQ(Opt::Warnings_Handling, Opt::Suppress);
}

// Every stored flag has the line and column that the source table gives,
// whatever the line holds and in whatever order the flags come: plain runs
// longer than a word, tabs, brackets, bytes past 127, and each kind of line
// end; over enough lines that finding a far line takes a search.
TEST_F(ErroutTest, LinesAndColumnsAgreeWithTheSourceTable) {
  std::string text = "procedure Main is\n\tX : Integer;\n   Y := [\"00E9\"] & 1;\r\n";
  text += "   Z := \"\xC3\xA9t\xC3\xA9\";\n\r  V\fW\vU;\n\n";
  for (int i = 0; i < 40; ++i) text += "   A" + std::to_string(i) + " := B + C;\n";
  text += "\t\t  end;\n";
  Load(text);
  Types::Source_Ptr first = At("procedure");
  Types::Source_Ptr last = At("end;") + 3;
  std::vector<Types::Source_Ptr> order;
  for (Types::Source_Ptr p = first; p <= last; ++p) order.push_back(p);
  for (Types::Source_Ptr p = last; p >= first; p -= 7) order.push_back(p);
  for (Types::Source_Ptr p = first; p <= last; p += 61) order.push_back(p);
  // Under UTF-8 a letter of two bytes takes one column.
  for (uint8_t method : {Wide_Chars::Wide_Char_Brackets, Wide_Chars::Wide_Char_UTF_8}) {
    Opt::Wide_Char_Method = method;
    for (Types::Source_Ptr p : order) {
      Errout::Post_At_Location("!flag", p);
      const Erroutc::Message_Entry& e = Error[Stored()];
      ASSERT_EQ(e.Sptr.Ptr, p);
      EXPECT_EQ(e.Line, Sinput::Line_Of_Any_Location(p)) << "at " << p - first;
      EXPECT_EQ(e.Col, Sinput::Column_Of_Any_Location(p)) << "at " << p - first;
      Errout::Reset_Tree_Messages();
    }
  }
}

TEST_F(ErroutTest, UnknownLocationAfterAnErrorIsDropped) {
  Errout::Post_At_Location("first", -1);
  Errout::Post_At_Location("second", -1);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"first"}));
}

TEST_F(ErroutTest, SameLineCascadeFilter) {
  struct Case {
    const char* First;
    const char* Second;
    bool Kept;
  } cases[] = {
      {"one", "two", false},   // a second error of a line is a cascade
      {"one", "!two", true},   // unless it is unconditional
      {"one?", "two", true},   // or the first is a warning and the second an error
      {"one", "two?", false},  // a warning after an error goes
      {"one", "\\two", true},  // continuations are never filtered
  };
  Load("abc def\n");
  for (const Case& c : cases) {
    Errout::Reset_Tree_Messages();
    Errout::Post_At_Location(c.First, At("abc"));
    Errout::Post_At_Location(c.Second, At("def"));
    EXPECT_EQ(Chain().size(), c.Kept ? 2u : 1u) << c.First << " / " << c.Second;
  }
}

TEST_F(ErroutTest, ContinuationsFollowTheFateOfTheirMessage) {
  Load("abc def\n");
  Errout::Post_At_Location("one", At("abc"));
  Errout::Post_At_Location("\\of one", At("abc"));
  Errout::Post_At_Location("two", At("def"));  // dropped (same line)
  Errout::Post_At_Location("\\of two", At("def"));
  EXPECT_EQ(Chain(), (std::vector<std::string>{"one", "of one"}));
  // A continuation counts as a message.
  EXPECT_EQ(Erroutc::Error_Count, 2);
}

TEST_F(ErroutTest, OutOfOrderPostsAreLinkedInSourceOrder) {
  Load("a;\nb;\nc;\nd;\n");
  Errout::Post_At_Location("at c", At("c"));
  Errout::Post_At_Location("at a", At("a"));
  Errout::Post_At_Location("\\of a", At("a"));
  Errout::Post_At_Location("at d", At("d"));
  Errout::Post_At_Location("at b", At("b"));
  EXPECT_EQ(Chain(), (std::vector<std::string>{"at a", "of a", "at b", "at c", "at d"}));
  EXPECT_EQ(Erroutc::Last_Message, 4);

  // Sources in the order they were loaded, whatever the order of the posts.
  Errout::Reset_Tree_Messages();
  Types::Source_Ptr a = At("a");
  Load("e;\n", "e.adb");
  Types::Source_Ptr e = At("e");
  Load("f;\n", "f.adb");
  Errout::Post_At_Location("at e", e);
  Errout::Post_At_Location("at f", At("f"));
  Errout::Post_At_Location("at a", a);
  Errout::Post_At_Location("\\of e", e);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"at a", "at e", "of e", "at f"}));
}

TEST_F(ErroutTest, ImmediateModeWritesAtOnceAndCounts) {
  Load("X := @ + 1;\n");
  Debug::Store_Debug_Flag('O', true);
  Errout::Post_Scanner_Ada_2022_Feature_Error("target name", At("@"));
  Output::Flush_Buffer();
  // A source loaded for its checksum is of the configuration-pragmas kind.
  EXPECT_EQ(Out, "==============Error messages for configuration pragmas file: " + Dir +
                     "/a.adb\n"
                     "     1. X := @ + 1;\n"
                     "             |\n"
                     "        >>> target name is an Ada 2022 feature\n"
                     "     1. X := @ + 1;\n"
                     "             |\n"
                     "        >>> unit must be compiled with -vorn2022 switch\n");
  EXPECT_EQ(Erroutc::First_Message, 0);  // not linked
  EXPECT_EQ(Erroutc::Error_Count, 2);
  EXPECT_EQ(Erroutc::Serious_Error_Count, 2);
}

TEST_F(ErroutTest, JoinedContinuations) {
  Load("abc\n");
  Erroutc::Message_Line_Length = 72;
  Errout::Post_At_Location("one (first)", At("abc"));
  Errout::Post_At_Location("\\(second)", At("abc"));
  Errout::Post_At_Location("\\third", At("abc"));
  Erroutc::Message_Line_Length = 0;
  EXPECT_EQ(Chain(), (std::vector<std::string>{"one (first, second), third"}));
}

TEST_F(ErroutTest, Insertions) {
  Load("procedure P is begin null; end;\n");
  Err_Vars::Set_Insert_String("tilde");
  struct Case {
    const char* Text;
    const char* Expanded;
  } cases[] = {
      {"value of & is", "value of <empty> is"},
      {"use NULL here", "use \"null\" here"},
      {"a B c", "a B c"},
      {"quote 'A'B and ~", "quote AB and tilde"},
      {"`literal` text", "\"literal\" text"},
      {"warn?x? now", "warn now"},
      {"style?.z? now", "style now"},
      {"code []", "code E0000"},
      {"info: text", "text"},
      {"exception ]", "exception might have been raised at run time"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expanded(c.Text, At("null")), c.Expanded) << c.Text;

  // Error_Node inserts "<error>" and makes the message suppressible; so
  // does Empty, which stands for the placeholder type of Standard here.
  Errout::Insert.Node[0] = Atree::Error_Node;
  EXPECT_EQ(Expanded("bad &"), "bad <error>");
  EXPECT_TRUE(Errout::State.Suppress_Message);
  Errout::State.Suppress_Message = false;
  Errout::Insert.Node[0] = Atree::Empty;
  Expanded("bad &");
  EXPECT_TRUE(Errout::State.Suppress_Message);

  // A warning's '[' under run-time warnings as errors becomes an error.
  Opt::Warnings_Handling = Opt::Treat_Run_Time_Warnings_As_Errors;
  Erroutc::Classify_Message_Text("Constraint_Error [?");
  EXPECT_EQ(Expanded("Constraint_Error [?"), "Constraint_Error would have been raised at run time");
  EXPECT_FALSE(Erroutc::Kind_Warning);
  EXPECT_TRUE(Erroutc::Kind_Runtime_Raise);
}

TEST_F(ErroutTest, UnitNamesInTheirDisplayForm) {
  Load("procedure P is begin null; end;\n");
  Uname::Initialize();  // the display form of the library-information units
  Errout::Insert.Unit_1 = Namet::Find_Name_For_Text("pkg.child%b");
  Errout::Insert.Unit_2 = Namet::Find_Name_For_Text("other%s");
  EXPECT_EQ(Expanded("$ withs $$"), "\"Pkg.Child (body)\" withs \"Other\"");
  Errout::Insert.Unit_1 = Types::Error_Name;
  EXPECT_EQ(Expanded("unit $"), "unit <error>");
}

TEST_F(ErroutTest, NodeNamesInSourceCasing) {
  Load("Alpha := Beta_Two;\n");
  Types::Node_Id a = Atree::Create_Node(Sinfo::Nodes::N_IDENTIFIER, At("Alpha"));
  Types::Node_Id b = Atree::Create_Node(Sinfo::Nodes::N_IDENTIFIER, At("Beta_Two"));
  Sinfo::Nodes::Set_Chars(a, Namet::Find_Name_For_Text("alpha"));
  Sinfo::Nodes::Set_Chars(b, Namet::Find_Name_For_Text("beta_two"));
  Errout::Insert.Node[0] = a;
  Errout::Insert.Node[1] = b;
  EXPECT_EQ(Expanded("& is not &", At("Alpha")), "\"Alpha\" is not \"Beta_Two\"");

  // Posting on a node marks it, and later errors on it are suppressed.
  Errout::Post_On_Node("& is undefined", a);
  EXPECT_TRUE(Sinfo::Nodes::Error_Posted(a));
  Errout::Post_On_Node("another error on &", a);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"\"Alpha\" is undefined"}));
}

TEST_F(ErroutTest, FinishingMergesDuplicatesAndDeletesWarnings) {
  Load("abc def\n");
  EXPECT_THROW(Errout::Compilation_Had_Errors(), Types::Ada_Exception);
  Errout::Post_At_Location("!same", At("abc"));
  Errout::Post_At_Location("!same", At("abc"));
  EXPECT_EQ(Erroutc::Error_Count, 2);
  Errout::Finish_Tree_Messages(false);
  EXPECT_EQ(Chain().size(), 1u);
  EXPECT_EQ(Erroutc::Error_Count, 1);
  EXPECT_TRUE(Errout::Compilation_Had_Errors());

  // With continuations, the deleted copy's continuations come off too.
  Errout::Reset_Tree_Messages();
  Errout::Post_At_Location("!again", At("abc"));
  Errout::Post_At_Location("\\more", At("abc"));
  Errout::Post_At_Location("!again", At("abc"));
  Errout::Post_At_Location("\\more", At("abc"));
  EXPECT_EQ(Erroutc::Error_Count, 4);
  Errout::Finish_Tree_Messages(false);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"again", "more"}));
  EXPECT_EQ(Erroutc::Error_Count, 2);
  EXPECT_EQ(Erroutc::Serious_Error_Count, 2);

  Errout::Reset_Tree_Messages();
  Errout::Post_At_Location("warning?", At("def"));
  Errout::Post_At_Location("\\more?", At("def"));
  EXPECT_EQ(Erroutc::Warning_Count, 2);
  Errout::Delete_Warning_With_Continuations(1);
  EXPECT_EQ(Erroutc::Warning_Count, 0);
  EXPECT_TRUE(Error[1].Deleted && Error[2].Deleted);
}

TEST_F(ErroutTest, RemovingWarningsUnderANode) {
  Load("abc;\ndef;\nghi;\n");
  Types::Node_Id n = Atree::Create_Node(Sinfo::Nodes::N_IDENTIFIER, At("ghi"));
  Errout::Remove_Warnings_Under_Node(n);  // no warning: nothing to do
  Errout::Post_At_Location("error", At("abc"));
  Errout::Post_At_Location("other?", At("def"));
  Errout::Post_At_Location("warning?", At("ghi"));
  EXPECT_EQ(Erroutc::Last_Message, 3);
  Errout::Remove_Warnings_Under_Node(n);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"error", "other"}));
  EXPECT_EQ(Erroutc::Last_Message, 2);
  EXPECT_EQ(Erroutc::Warning_Count, 1);
  // A run-time warning counted as an error is taken back off the errors.
  Opt::Warnings_Handling = Opt::Treat_Run_Time_Warnings_As_Errors;
  Errout::Post_At_Location("Constraint_Error [?", At("ghi"));
  EXPECT_EQ(Erroutc::Error_Count, 2);
  Errout::Remove_Warnings_Under_Node(n);
  EXPECT_EQ(Erroutc::Error_Count, 1);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"error", "other"}));
  // The chain's index follows: a later message still finds its place.
  Errout::Post_At_Location("last", At("ghi"));
  EXPECT_EQ(Chain(), (std::vector<std::string>{"error", "other", "last"}));
}

TEST_F(ErroutTest, MessagesInInstances) {
  Types::Source_Index templ = Load("generic\n  bad;\n", "g.ads");
  Types::Source_Ptr bad = At("bad");
  Types::Source_Index main = Load("one;\ntwo;\n", "m.adb");
  Types::Source_Index outer = Sinput::Create_Copy(templ, At("two"), Sinput::Copy_Kind::Instance);
  Types::Source_Index inner =
      Sinput::Create_Copy(templ, Sinput::Text_First_Of(outer) + 2, Sinput::Copy_Kind::Instance);
  ASSERT_NE(main, inner);
  Types::Source_Ptr in_inner = Sinput::Text_First_Of(inner) + (bad - Sinput::Text_First_Of(templ));
  Errout::Post_At_Location("oops", in_inner);
  // Each line names where its instantiation's flag lies, with the sites
  // that enclose it (the flag is in m.adb: "line 2").
  EXPECT_EQ(Chain(), (std::vector<std::string>{
                         "instantiation error at g.ads:2, instance at g.ads:1, instance at line 2",
                         "instantiation error at g.ads:1, instance at line 2", "oops"}));
  for (Erroutc::Message_Id m = 1; m <= 3; ++m) {
    EXPECT_EQ(Error[m].Sptr.Ptr, At("two")) << m;  // all at the outermost instantiation
    EXPECT_EQ(Error[m].Optr.Ptr, in_inner) << m;
    EXPECT_EQ(Error[m].Msg_Cont, m != 1) << m;
  }

  // A message already given on the template is not repeated in an instance,
  // unless debug flag G asks for it.
  Errout::Reset_Tree_Messages();
  Errout::Post_At_Location("twice", bad);
  Errout::Post_At_Location("twice", in_inner);
  EXPECT_EQ(Chain(), (std::vector<std::string>{"twice"}));
  Debug::Store_Debug_Flag('G', true);
  Errout::Post_At_Location("twice", in_inner);
  EXPECT_EQ(Chain().size(), 4u);
}

TEST_F(ErroutTest, TypeReferences) {
  Load("type Count is range 1 .. 10;\nX : Count;\n");
  Types::Node_Id t = Atree::Create_Entity(Sinfo::Nodes::N_DEFINING_IDENTIFIER, At("Count"));
  Atree::Write_8_Bit_Field(t, 1, Einfo::Entities::E_SIGNED_INTEGER_TYPE);
  Sinfo::Nodes::Set_Etype(t, t);
  Sinfo::Nodes::Set_Chars(t, Namet::Find_Name_For_Text("count"));
  Errout::Insert.Node[0] = t;
  EXPECT_EQ(Expanded("expected }", At("X")), "expected type \"Count\" defined at line 1");
  // '}' takes no node off the list; with Empty (the void type here) it
  // names a package or procedure.
  EXPECT_EQ(Errout::Insert.Node[0], t);
  Errout::Insert.Node[0] = Atree::Empty;
  EXPECT_EQ(Expanded("expected }"), "expected package or procedure name");
}

}  // namespace
