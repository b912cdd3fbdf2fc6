// Every line kind written by the library-file writer reads back into the
// tables with the values written.
#include <gtest/gtest.h>

#include <string>

#include "libinfo/ali.h"
#include "libinfo/ali_test_support.h"
#include "libinfo/ali_writer.h"

namespace {

using namespace ALI;

class ALI_Round_Trip : public Ali_Test::Reader_Test {};

// Builds the content that both tests render. A value changed here must also change in the checks
// that name it; the second test replaces only the restrictions.
Ali_Writer::Library_File Every_Line_Kind() {
  using namespace Ali_Writer;
  Library_File f;
  f.Has_Main_Line = true;
  f.Main = Main_Line{'F', 10, 5, 2, '8', true};
  f.Arguments = {"-O2 -g", "-fstack-check"};
  f.Kernels = {"kern"};
  f.Configuration = {"CE", "LC", "NS", "QP", "TF", "ZX"};
  f.Restrictions.Boolean_States[0] = 'r';
  f.Restrictions.Boolean_States[11] = 'v';
  // Slot 6 is restriction id 96 (90 + 6): the value 8, the count 3 and the last flag come back in
  // Value[6], Count[6] and Unknown[6].
  f.Restrictions.Valued[6] = Valued_Restriction{true, 8, true, 3, true};
  f.Restrictions.No_Dependences = {"ada.calendar"};
  f.Interrupt_States = {Interrupt_State_Line{5, 's', 12}};
  f.Dispatching = {Dispatching_Line{'F', 1, 10, 40}};
  Unit_Line body;
  body.Unit_Name = "pkg%b";
  body.Source_File = "pkg.adb";
  body.Version = "0badbeef";
  body.Attributes = {"EB", "PK", "IU"};
  With_Line w;
  w.Unit_Name = "other%s";
  w.Source_File = "other.ads";
  w.Library_File = "other.ali";
  w.Elaborate_All = true;
  w.Elab_Desirable = true;
  With_Line y;
  // A Y line reads back as Is_Limited.
  y.Key = 'Y';
  y.Unit_Name = "lim%s";
  body.Withs = {w, y};
  body.Has_Stacks_Line = true;
  body.Primary_Stacks = 1;
  body.Secondary_Stacks = 2;
  // The reader joins a unit's L lines into one entry, each text closed by a NUL. Strict reading
  // takes a quote inside the text only when doubled, and a line feed only as {0A}.
  body.Linker_Options = {"-lm", "say \"hi\"\n"};
  body.Notes = {Note_Line{'w', 3, 4, "", "a note"}};
  Unit_Line spec;
  spec.Unit_Name = "pkg%s";
  spec.Source_File = "pkg.ads";
  spec.Attributes = {"PR"};
  f.Units = {body, spec};
  f.Tokens = {"tok"};
  // The reader drops the '%b' and keeps pkg as Unit_Ref, but takes a name without '%' as
  // Subunit_Ref. A file name with a blank must be quoted to stay one field.
  f.Dependencies = {
      Source_Dependency{"pkg.adb", "20240102030405", 0xdeadbeef, "pkg%b", 0, ""},
      Source_Dependency{"my file.ads", "20240102030406", 0x00000001, "pkg.sub", 9, "x.prep"}};
  Graph_Line a;
  a.Kind = 'a';
  a.Encoding = 'e';
  Graph_Line c;
  c.Kind = 'c';
  c.Construct_Kind = 'b';
  c.Spec_Placement = 'Z';
  c.Body_Placement = 'b';
  c.First = Ali_Writer::Signature{"pkg", "standard", 1, 9, "none"};
  Graph_Line r;
  r.Kind = 'r';
  r.Relation_Kind = 'c';
  r.Extra_Name = "none";
  // The construct's own signature again: interning must give both uses one id, which the Invoker
  // check relies on.
  r.First = c.First;
  r.Target = Ali_Writer::Signature{"proc", "pkg", 7, 4, "pkg.adb:7"};
  f.Graph = {a, c, r};
  f.Cross_References = {"1pkg 2b4 pkg 1*"};
  return f;
}

TEST_F(ALI_Round_Trip, EveryLineKindReadsBack) {
  std::string text = Ali_Writer::Render_Library_File(Every_Line_Kind());
  ALI_Index a = Scan(text, false, false, "X", "pkg.ali", true);
  // Fixed indexes below, such as Args[1] and Unit[1], hold only when the tables were empty before
  // this scan.
  ASSERT_EQ(a, 1) << text << Ali_Test::Captured();
  const ALI_Entry& e = ALIs[a];
  EXPECT_EQ(e.Version(), Ali_Writer::Current_Version);
  EXPECT_EQ(e.Main_Kind, Func);
  EXPECT_EQ(e.Main_Priority, 10);
  EXPECT_EQ(e.Time_Slice, 5);
  EXPECT_EQ(e.Main_CPU, 2);
  EXPECT_EQ(e.WC_Encoding, '8');
  EXPECT_EQ(Args[1].Text(), "-O2 -g");
  // Set by the second argument: the reader accepts whatever starts with -fstack-check, except
  // -fstack-check=no.
  EXPECT_TRUE(Seen_Stack_Check);
  EXPECT_EQ(Text_Of(Cuda_Kernels[e.First_Kernel_Index]), "kern");
  EXPECT_TRUE(e.Had_Compile_Errors && e.Normalize_Scalars && e.Zero_Cost_Handling);
  EXPECT_EQ(e.Locking_Policy, 'C');
  EXPECT_EQ(e.Queuing_Policy, 'P');
  EXPECT_EQ(e.Task_Dispatching_Policy, 'F');
  EXPECT_TRUE(e.Restrictions().Set[0]);
  EXPECT_TRUE(e.Restrictions().Violated[11]);
  EXPECT_EQ(e.Restrictions().Value[6], 8);
  EXPECT_EQ(e.Restrictions().Count[6], 3);
  EXPECT_TRUE(e.Restrictions().Unknown[6]);
  EXPECT_EQ(Text_Of(No_Deps[0].Forbidden_Unit), "ada.calendar");
  EXPECT_EQ(Interrupt_States[e.First_Interrupt_State_Index].State, 's');
  EXPECT_EQ(Priority_Specific_Dispatching[e.First_Dispatching_Index].Pragma_Line, 40);

  ASSERT_EQ(e.Last_Unit_Index, 2);
  const Unit_Entry& b = Unit[1];
  // With two units the reader sets the parts by position, not by suffix: the first is the body,
  // the last the spec.
  EXPECT_EQ(b.Part, Is_Body);
  EXPECT_EQ(Unit[2].Part, Is_Spec);
  EXPECT_TRUE(Unit[2].Preelaborable);
  EXPECT_TRUE(b.Directly_Named);
  EXPECT_EQ(std::string(b.Version, 8), "0badbeef");
  EXPECT_TRUE(b.Elaborate_Body);
  EXPECT_EQ(b.Kind, 'p');
  EXPECT_EQ(b.Identifier_Casing, Letter_Case::All_Upper_Case);
  EXPECT_EQ(b.Last_With_Index - b.First_With_Index, 1);
  const With_Entry& w = Withs[b.First_With_Index];
  EXPECT_EQ(Text_Of(w.Lib_Info_File), "other.ali");
  EXPECT_TRUE(w.Elaborate_All && w.Elab_Desirable && !w.Elaborate && !w.Elab_All_Desirable);
  EXPECT_TRUE(Withs[b.Last_With_Index].Is_Limited);
  EXPECT_EQ(b.Secondary_Stacks_Needed, 2);
  // The length is given because a plain C string would end at the first NUL: 4 characters for -lm
  // and its NUL, then 10 for the second text.
  EXPECT_EQ(Text_Of(Linker_Options[0].Name), std::string("-lm\0say \"hi\"\n\0", 14));
  EXPECT_EQ(Text_Of(Notes[0].Text), "a note");

  ASSERT_EQ(e.Last_Sdep_Index - e.First_Sdep_Index, 1);
  const Sdep_Entry& d1 = Sdep[e.First_Sdep_Index];
  EXPECT_EQ(d1.Source_Checksum, 0xdeadbeefu);
  EXPECT_EQ(Text_Of(d1.Unit_Ref), "pkg");
  const Sdep_Entry& d2 = Sdep[e.Last_Sdep_Index];
  EXPECT_EQ(Text_Of(d2.Sfile), "my file.ads");
  EXPECT_EQ(Text_Of(d2.Subunit_Ref), "pkg.sub");
  EXPECT_EQ(d2.Reference_Line, 9);

  EXPECT_EQ(e.Invocation_Graph_Encoding, Endpoints_Encoding);
  ASSERT_EQ(Invocation_Constructs.Last_Index(), 1);
  EXPECT_EQ(Kind(1), Elaborate_Body_Procedure);
  EXPECT_EQ(Body_Placement(1), In_Body);
  ASSERT_EQ(Invocation_Relation.Last_Index(), 1);
  EXPECT_EQ(Invoker(1), Signature(1));
  EXPECT_EQ(Text_Of(Locations(Target(1))), "pkg.adb:7");
  EXPECT_EQ(Unit[2].Last_Invocation_Relation, 1);  // the last unit read
}

TEST_F(ALI_Round_Trip, NamedRestrictionsReadBack) {
  Ali_Writer::Library_File f = Every_Line_Kind();
  // Clears the positional states, so that the values checked below can come only from the named
  // lines.
  f.Restrictions = {};
  f.Restrictions.Named_Form = true;
  // The first entry gives the value 4, the last the count 2 with its unknown mark. MAX_TASKS must
  // land in slot 6 and NO_DELAY in id 11, as in the positional form.
  f.Restrictions.Named = {{false, "MAX_TASKS", true, 4, false},
                          {true, "NO_DELAY", false, 0, false},
                          {true, "MAX_TASKS", true, 2, true}};
  // The reader leaves the named form at the first R line with a blank after its key, and reads
  // No_Dependence lines from there.
  f.Restrictions.No_Dependences = {"x.y"};
  ALI_Index a = Scan(Ali_Writer::Render_Library_File(f));
  ASSERT_NE(a, 0);
  EXPECT_EQ(ALIs[a].Restrictions().Value[6], 4);
  EXPECT_EQ(ALIs[a].Restrictions().Count[6], 2);
  EXPECT_TRUE(ALIs[a].Restrictions().Unknown[6]);
  EXPECT_TRUE(ALIs[a].Restrictions().Violated[11]);
  EXPECT_EQ(Text_Of(No_Deps[0].Forbidden_Unit), "x.y");
}

}  // namespace
