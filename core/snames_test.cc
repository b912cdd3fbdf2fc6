/*
 * Checks the predefined names and their classification after a normal start-up. The fixture enters
 * the names, and the tests then look up spellings with Find and pass the resulting ids to the
 * Snames queries. Expected ids and codes are mostly written as plain numbers, so moving a name in
 * the list shows up here even when the generated constants move with it. Some tests also set
 * language version, debug or mode flags in Opt and Debug, because certain answers depend on them.
 */
#include "core/snames.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "tests/support/support.h"

namespace {

using Types::Name_Id;

// The tests share one precondition: the name table exists and holds the predefined names before
// the body runs.
class SnamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Test_Support::Start_Basic_Units();
    // Has to follow the basic units, since entering names requires a name table that is already
    // initialised.
    Snames::Initialize();
  }
};

// Goes from spelling to id through the name table, so expectations can be written with the text of
// a name.
Name_Id Find(std::string_view text) { return Namet::Find_Name_For_Text(text); }

TEST_F(SnamesTest, PredefinedIdsAreConstants) {
  // Reads what set-up left in the shared buffer, so it belongs ahead of lookups that might refill
  // it.
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "some");  // the last one entered
  EXPECT_EQ(Find("_parent"), -399'999'741);
  // First and last id are 929 apart, which makes 930 names counting both ends.
  EXPECT_EQ(Find("some"), -399'998'812);
  // The offsets count from "_parent", the first name, at offset 0; inserting a name earlier in the
  // list shifts them.
  EXPECT_EQ(Find("Oabs"), -399'999'741 + 165);
  EXPECT_EQ(Find("ada_83"), -399'999'741 + 184);
  EXPECT_EQ(Find("abort_signal"), -399'999'741 + 576);
  EXPECT_EQ(Find("abort"), -399'999'741 + 817);
  EXPECT_EQ(Find("RESULT"), -399'999'741 + 908);
  EXPECT_EQ(Find("text_io"), Snames::Name_Text_Io);
  EXPECT_EQ(Find("_result"), Snames::Name_Internal_Result);
  EXPECT_EQ(Find("result"), Snames::Name_Result);
  // 256 entries precede the 930 predefined ones, giving 1186. Counting after the lookups also
  // shows that finding these names added no entry.
  EXPECT_EQ(Namet::Name_Count(), 256 + 930);
  EXPECT_EQ(Namet::Last_Name_Id(), Snames::Last_Predefined_Name);
  // Every id holds the name at its place in the list.
  std::string_view list(Snames::Predefined_Name_Text);
  // Ids are consecutive, so stepping the id once per '#'-terminated name keeps both in line. An
  // empty name, a '#' right where a name would start, ends the list.
  Name_Id id = Snames::First_Predefined_Name;
  for (size_t start = 0; list[start] != '#'; ++id) {
    size_t end = list.find('#', start);
    // Stops at the first mismatch, because one misplaced name would make the following ids fail as
    // well.
    ASSERT_EQ(Namet::Name_View(id), list.substr(start, end - start));
    start = end + 1;
  }
  // The id has moved one past the last name, so the text holds exactly as many names as the
  // constants span.
  EXPECT_EQ(id, Snames::Last_Predefined_Name + 1);
}

TEST_F(SnamesTest, ReservedWordsByLanguageVersion) {
  // Sets by hand the byte info that the scanner would normally set, since no scanner runs here.
  // "range" is left unmarked on purpose for the last case.
  for (const char* word :
       {"abort", "xor", "abstract", "tagged", "interface", "overriding", "synchronized", "some"})
    Namet::Set_Name_Byte_Info(Find(word), 1);
  struct Case {
    const char* Word;
    Opt::Language_Version Version;
    bool Reserved;
  } cases[] = {
      {"abort", Opt::Ada_83, true},
      {"abstract", Opt::Ada_83, false},
      {"tagged", Opt::Ada_83, false},
      {"interface", Opt::Ada_83, false},
      {"overriding", Opt::Ada_83, false},
      {"abstract", Opt::Ada_95, true},
      {"interface", Opt::Ada_95, false},
      {"synchronized", Opt::Ada_95, false},
      {"some", Opt::Ada_95, false},
      {"overriding", Opt::Ada_95, false},
      {"interface", Opt::Ada_2005, true},
      {"overriding", Opt::Ada_2005, true},
      {"some", Opt::Ada_2005, false},
      {"some", Opt::Ada_2012, true},
      {"some", Opt::Ada_With_All_Extensions, true},
      {"range", Opt::Ada_2012, false} /* its byte info is 0 */,
  };
  for (const Case& c : cases) {
    // The answer depends on this global as well as on the name, so it is set before each query.
    Opt::Language_Version_In_Force = c.Version;
    EXPECT_EQ(Snames::Is_Reserved_Word_Name(Find(c.Word)), c.Reserved)
        << c.Word << " in version " << c.Version;
  }
  Opt::Language_Version_In_Force = Opt::Ada_95;
  // With this flag on, "overriding" counts as reserved in Ada 95 and Ada 83, where the table above
  // expects false.
  Debug::Store_Dotted_Debug_Flag('D', true);
  EXPECT_TRUE(Snames::Is_Reserved_Word_Name(Find("overriding")));
  Opt::Language_Version_In_Force = Opt::Ada_83;
  EXPECT_TRUE(Snames::Is_Reserved_Word_Name(Find("overriding")));
}

TEST_F(SnamesTest, PragmaAndAttributeCodes) {
  EXPECT_EQ(Snames::Pragma_Id_Of(Find("ada_83")), 0);
  EXPECT_EQ(Snames::Pragma_Id_Of(Find("abort_defer")), 77);
  EXPECT_EQ(Snames::Pragma_Id_Of(Find("weak_external")), 236);
  EXPECT_EQ(Snames::Pragma_Id_Of(Find("cpu")), 237);
  EXPECT_EQ(Snames::Pragma_Id_Of(Find("interface")), 241);
  EXPECT_EQ(Snames::Pragma_Id_Of(Find("storage_unit")), 247);
  EXPECT_EQ(Snames::Pragma_Id_Of(Find("abort")), Snames::Unknown_Pragma);
  EXPECT_EQ(Snames::Pragma_Id_Of(Find("not_a_name_at_all")), 248);
  EXPECT_EQ(Snames::Attribute_Id_Of(Find("abort_signal")), 0);
  EXPECT_EQ(Snames::Attribute_Id_Of(Find("stub_type")), 182);
  EXPECT_EQ(Snames::Attribute_Id_Of(Find("cpu")), 183);
  EXPECT_EQ(Snames::Attribute_Id_Of(Find("dispatching_domain")), 184);
  EXPECT_EQ(Snames::Attribute_Id_Of(Find("interrupt_priority")), 185);
}

TEST_F(SnamesTest, Conventions) {
  using namespace Snames;
  EXPECT_EQ(Convention_Id_Of(Find("ada")), Convention_Ada);
  EXPECT_EQ(Convention_Id_Of(Find("c")), Convention_C);
  EXPECT_EQ(Convention_Id_Of(Find("cpp")), Convention_CPP);
  EXPECT_EQ(Convention_Id_Of(Find("c_variadic_16")), Convention_C_Variadic_16);
  EXPECT_EQ(Convention_Id_Of(Find("stubbed")), Convention_Stubbed);
  // Several spellings can lead to one convention: "external" gives the same result as "c".
  EXPECT_EQ(Convention_Id_Of(Find("asm")), Convention_Assembler);
  EXPECT_EQ(Convention_Id_Of(Find("external")), Convention_C);
  EXPECT_EQ(Convention_Id_Of(Find("win32")), Convention_Stdcall);
  try {
    // Must raise; if it returns, FAIL on the next line ends the test.
    Convention_Id_Of(Find("abort"));
    FAIL();
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Types::Program_Error);
  }
  EXPECT_FALSE(Names_Convention(Find("mine")));
  Add_Convention_Identifier(Find("mine"), Convention_Fortran);
  EXPECT_TRUE(Names_Convention(Find("mine")));
  EXPECT_EQ(Convention_Id_Of(Find("mine")), Convention_Fortran);
  // Convention_Name_Of is the inverse; "entry" and "protected" are reserved
  // words, not convention names.
  for (int c = 0; c < Convention_Count; ++c) {
    // The loop also covers 10 to 24, the variadic conventions between the two named ends, 9 and
    // 25. The enum has a fixed underlying type, so these values are valid without enumerators.
    auto convention = static_cast<Convention_Id>(c);
    Name_Id name = Convention_Name_Of(convention);
    // Passing these two names to Convention_Id_Of would raise, so the round trip is skipped for
    // them.
    if (convention == Convention_Entry || convention == Convention_Protected) {
      EXPECT_FALSE(Names_Convention(name));
      continue;
    }
    EXPECT_EQ(Convention_Id_Of(name), convention) << Namet::Name_Text(name);
  }
  EXPECT_EQ(Convention_Name_Of(Convention_Entry), Find("entry"));
  // 30 is one past the last convention and shows the fallback for a value outside the enum.
  EXPECT_EQ(Convention_Name_Of(static_cast<Convention_Id>(30)), Name_Stubbed);
  // Entering the names again resets the added identifiers.
  Enter_Predefined_Names();
  EXPECT_FALSE(Names_Convention(Find("mine")));
}

TEST_F(SnamesTest, Classes) {
  using namespace Snames;
  EXPECT_TRUE(Names_Attribute(Find("access")));
  // "elab_subp_body" counts as an attribute only while Quillmap_Mode is on, hence the same query
  // on both sides of the assignment.
  EXPECT_FALSE(Names_Attribute(Find("elab_subp_body")));
  Opt::Quillmap_Mode = true;
  EXPECT_TRUE(Names_Attribute(Find("elab_subp_body")));
  // Dual names have attribute codes, yet Names_Attribute rejects them; they are recognised by
  // their own query.
  EXPECT_FALSE(Names_Attribute(Find("cpu")));
  EXPECT_TRUE(Names_Dual_Pragma_Attribute(Find("cpu")));
  EXPECT_TRUE(Names_Configuration_Pragma(Find("wide_character_encoding")));
  EXPECT_TRUE(Names_Configuration_Pragma(Find("fast_math")));
  EXPECT_FALSE(Names_Configuration_Pragma(Find("abort_defer")));
  EXPECT_TRUE(Names_Pragma(Find("abort_defer")));
  EXPECT_TRUE(Names_Pragma(Find("priority")));
  EXPECT_FALSE(Names_Pragma(Find("ada")));
  EXPECT_TRUE(Names_Convention(Find("c")));
  EXPECT_TRUE(Names_Convention(Find("dll")));
  EXPECT_TRUE(Names_Function_Attribute(Find("image")));
  EXPECT_TRUE(Names_Procedure_Attribute(Find("put_image")));
  EXPECT_TRUE(Names_Entity_Attribute(Find("storage_pool")));
  // Entity and type attributes are separate classes: "storage_pool" belongs to the first, "class"
  // to the second.
  EXPECT_FALSE(Names_Type_Attribute(Find("storage_pool")));
  EXPECT_TRUE(Names_Type_Attribute(Find("class")));
  EXPECT_TRUE(Names_Predefined_Operator(Find("Oexpon")));
  EXPECT_FALSE(Names_Predefined_Operator(Find("ada_83")));
  EXPECT_TRUE(Names_Locking_Policy(Find("concurrent_readers_locking")));
  EXPECT_TRUE(Names_Queuing_Policy(Find("fifo_queuing")));
  EXPECT_TRUE(Names_Task_Dispatching_Policy(Find("edf_across_priorities")));
  // "concurrent" is the first partition elaboration policy, so it must fall outside the
  // dispatching policies.
  EXPECT_FALSE(Names_Task_Dispatching_Policy(Find("concurrent")));
  EXPECT_TRUE(Names_Partition_Elaboration_Policy(Find("sequential")));
}

}  // namespace
