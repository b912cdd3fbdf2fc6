// The units table and the location-to-unit queries, over units, sources and
// trees made in the test.
#include "tree/lib.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/csets.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/widechar.h"
#include "libinfo/uname.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "tests/support/support.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"
#include "tree/standard_entities_test_support.h"
#include "tree/tree_test_support.h"

namespace {

using namespace Lib;
using namespace Sinfo::Nodes;
using Atree::Create_Node;
using Atree::Empty;
using Tree_Testing::Failure_Of;
using Tree_Testing::Written;

// Fixture for tests that drive the global unit tables directly. Its static helpers append records,
// tie them to sources and hang compilation unit nodes on them, so the indexes a test uses follow
// from the order of its Add_Unit calls, counting from 0.
class LibTest : public Tree_Testing::Source_Tree_Test {
 protected:
  void SetUp() override {
    Source_Tree_Test::SetUp();
    Uname::Initialize();
  }

  Source_Index Load(const std::string& name, std::string_view text) {
    return Load_Source(name, text);
  }

  // A unit named NAME whose source (when given) it owns.
  static Unit_Index Add_Unit(std::string_view name, Source_Index source = 0) {
    // Value initialization zeroes the fields not set below, so a new unit starts with no flags and
    // with zero counts.
    Unit_Table_Entry entry{};
    entry.Unit_Name = Types::No_Name;
    entry.Unit_Source_Index = source;
    Units.Add_Item(entry);
    Unit_Index u = Last_Unit_Index();
    // The name goes in through Enter_Unit_Name so that the record and the name map agree. With an
    // empty name the record keeps No_Name and the map is left alone.
    if (!name.empty()) Enter_Unit_Name(u, Namet::Find_Name_For_Text(name));
    // Records the reverse link as well: the unit knows its source and the source knows its owner,
    // which is what leads a location back to its unit.
    if (source != 0) Sinput::Set_Owning_Unit(source, u);
    return u;
  }

  // A compilation unit at LOCATION whose library item has kind ITEM.
  static Node_Id Compilation_Unit(Unit_Index u, Node_Kind_Type item, Source_Ptr location) {
    Node_Id cu = Create_Node(N_COMPILATION_UNIT, location);
    // The library item shares its parent's location, so a location query gives the same answer for
    // both nodes.
    Set_Unit(cu, Create_Node(item, location));
    Set_Compilation_Unit_Node(u, cu);
    return cu;
  }

  // U becomes a subunit whose stub lies at STUB_LOCATION.
  static void Make_Subunit(Unit_Index u, Source_Ptr location, Source_Ptr stub_location) {
    Node_Id cu = Compilation_Unit(u, N_SUBUNIT, location);
    // The stub is a free node outside any tree. The comparisons need just its location, which
    // stands for the place of the whole subunit in its parent.
    Set_Corresponding_Stub(Unit(cu), Create_Node(N_PACKAGE_BODY_STUB, stub_location));
  }

  static std::string Listing(bool file_names_only) {
    // Output collects in Written, so without this a second listing in the same test would still
    // begin with the first one.
    Written.clear();
    List_Units(file_names_only);
    return Output_Text();
  }
};

TEST_F(LibTest, EmptyTableAnswersTheMainUnit) {
  // A last index of -1 means that the first unit added gets index 0, and the count is the last
  // index plus one.
  EXPECT_EQ(Last_Unit_Index(), -1);
  EXPECT_EQ(Unit_Count(), 0);
  // The never-written first record reads as zeros: no source, no flags.
  EXPECT_EQ(Unit_Source_Index(Main_Unit_Index), 0);
  EXPECT_FALSE(Location_In_Internal_Unit(0));
  EXPECT_FALSE(Location_In_Internal_Unit(Sinput::Unknown_Location));
  EXPECT_EQ(Unit_Of_Location(Sinput::Unknown_Location, true, true), Main_Unit_Index);
  EXPECT_EQ(Source_Unit_Of_Location(12345), Main_Unit_Index);  // in no loaded source
  EXPECT_EQ(Source_Text_At(0), "");
  EXPECT_EQ(Listing(false),
            "\n"
            "Unit name                        File name                     Time stamp\n"
            "---------                        ---------                     ----------\n"
            "\n"
            "\n");
  // The names-only form has no heading, so an empty table leaves just its opening and closing
  // blank lines.
  EXPECT_EQ(Listing(true), "\n\n");
  // Writes outside the table are refused.
  EXPECT_EQ(Failure_Of([] { Set_Unit_Flag_1(0, true); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: lib: unit index out of range");
}

TEST_F(LibTest, NameMapKeepsTheFirstUnitOfAName) {
  Unit_Index a = Add_Unit("a%s");
  Unit_Index b = Add_Unit("b%s");
  Types::Name_Id name_a = Unit_Name(a), name_b = Unit_Name(b);
  // Every name id is negative: the buckets are chosen by the mathematical
  // modulo, so neighbouring ids and ids 257 apart share no confusion.
  EXPECT_LT(name_a, 0);
  EXPECT_EQ(Unit_Of_Name(name_a), a);
  // In C++ the remainder of a negative number is negative: -300 % 257 is -43, no usable bucket,
  // while the mathematical modulo is 214. The id -557 also gives 214, so a lookup must compare the
  // id itself and not stop at a filled bucket.
  EXPECT_EQ(Unit_Of_Name(name_a - 257), No_Unit_Index);
  EXPECT_FALSE(Unit_Is_Registered(name_a + 257));

  Assign_Unit_Name(b, name_a);  // held by A: B's record changes, the map does not
  EXPECT_EQ(Unit_Name(b), name_a);
  EXPECT_EQ(Unit_Of_Name(name_a), a);
  EXPECT_FALSE(Unit_Is_Registered(name_b));  // B's old name lost its mapping

  Types::Name_Id name_c = Namet::Find_Name_For_Text("c%b");
  // B's record holds name_a here, but the map gives that name to A. Dropping B's old name must
  // therefore check who holds the mapping; otherwise A could no longer be found.
  Assign_Unit_Name(b, name_c);
  EXPECT_EQ(Unit_Of_Name(name_c), b);
  EXPECT_EQ(Unit_Of_Name(name_a), a);  // A kept its name

  // Takes name_a over from A in the map although A's record still carries it. B is now reachable
  // by two names, while its record holds one.
  Enter_Unit_Name(b, name_a);  // unconditional
  EXPECT_EQ(Unit_Of_Name(name_a), b);
  EXPECT_EQ(Unit_Of_Name(name_c), b);  // the old mapping stays

  // A is unit 0 and B, unit 1, is the last. Units are known by their position, so removal works
  // only from the end of the table.
  EXPECT_EQ(
      Failure_Of([&] { Remove_Last_Unit(a); }),
      "SYSTEM.ASSERTIONS.ASSERT_FAILURE: lib: Remove_Last_Unit of a unit other than the last");
  // The map gave name_a to B at this point, so the mapping goes with B, even though A's record
  // still holds the same name.
  Remove_Last_Unit(b);
  EXPECT_EQ(Unit_Count(), 1);
  EXPECT_FALSE(Unit_Is_Registered(name_a));
  // The removed record is gone: it reads as zeros.
  EXPECT_EQ(Unit_Name(b), 0);
}

TEST_F(LibTest, CountersSequenceNumbersAndVersions) {
  Unit_Index u = Add_Unit("p%s");
  Units[u].Version_Word = 0x0012ABCF;
  // The counting calls name no unit. Their sums land on unit 0, the only one here: 3 + 4 = 7 in
  // the first count, and -2 in the second, which may go below zero.
  Add_To_Count_1(3);
  Add_To_Count_1(4);
  Add_To_Count_2(-2);
  EXPECT_EQ(Added_Count_1(u), 7);
  EXPECT_EQ(Added_Count_2(u), -2);
  EXPECT_EQ(Next_Sequence_Number(), 1);
  EXPECT_EQ(Next_Sequence_Number(), 2);
  // Raising to the present value is allowed and changes nothing. Raising to 10 makes the next
  // number 11, after which 5 lies below the present value and is refused.
  Raise_Sequence_Number(2);
  Raise_Sequence_Number(10);
  EXPECT_EQ(Next_Sequence_Number(), 11);
  EXPECT_EQ(Failure_Of([] { Raise_Sequence_Number(5); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: lib: Raise_Sequence_Number below the present value");
  // The image is eight lower-case hexadecimal digits, with the leading zeros kept.
  EXPECT_EQ(Version_Image_Of(u), "0012abcf");
}

TEST_F(LibTest, CompilationSwitches) {
  Record_Compilation_Switch("-O2");  // not recording yet
  EXPECT_EQ(Compilation_Switch_Count(), 0);
  Enable_Switch_Recording();
  // A switch that starts with the whole of -fRTS has its "-f" turned into "--", with or without a
  // value after it. The shorter -fRT is stored as given, which shows that a partial match is not
  // enough.
  struct Case {
    const char* Given;
    const char* Stored;
  } cases[] = {
      {"-fRTS=sjlj", "--RTS=sjlj"},
      {"-fRTS", "--RTS"},
      {"-fRT", "-fRT"},
      {"-O2", "-O2"},
  };
  for (const Case& c : cases) Record_Compilation_Switch(c.Given);
  Disable_Switch_Recording();
  // Dropped, since recording is off again: the count stays at the four cases.
  Record_Compilation_Switch("-g");
  ASSERT_EQ(Compilation_Switch_Count(), 4);
  // Switches are numbered from 1 and the cases array from 0, hence the i - 1. An index just
  // outside the range, 0 or 5, gives a null pointer and no failure.
  for (int32_t i = 1; i <= 4; ++i) {
    ASSERT_NE(Compilation_Switch_At(i), nullptr);
    EXPECT_EQ(*Compilation_Switch_At(i), cases[i - 1].Stored);
  }
  EXPECT_EQ(Compilation_Switch_At(5), nullptr);
  EXPECT_EQ(Compilation_Switch_At(0), nullptr);
  // The recorded switches are cleared together with the unit tables.
  Reset_Unit_Tables();
  EXPECT_EQ(Compilation_Switch_Count(), 0);
}

TEST_F(LibTest, LockedTablesRefuseToGrow) {
  Add_Unit("p%s");
  Lock_Unit_Tables();
  // Only the start of the message is compared, because more text follows it. The failure comes
  // from Add_Item, before Add_Unit enters the name, so the refused unit leaves neither a record
  // nor a mapping.
  EXPECT_TRUE(Failure_Of([] {
                Add_Unit("q%s");
              }).starts_with("SYSTEM.ASSERTIONS.ASSERT_FAILURE: failed check in Add_Item"));
  EXPECT_TRUE(Failure_Of([] {
                Add_Linker_Option(0);
              }).starts_with("SYSTEM.ASSERTIONS.ASSERT_FAILURE: failed check in Add_Item"));
  Notes.Add_Item(Empty);  // not among the locked tables
  Unlock_Unit_Tables();
  Add_Unit("q%s");
  // Two units, not three: the attempt made under the lock added nothing.
  EXPECT_EQ(Unit_Count(), 2);
  EXPECT_EQ(Unit_Name(0), Namet::Find_Name_For_Text("p%s"));  // kept through the release
}

TEST_F(LibTest, LinkerOptions) {
  auto text = [](std::string_view t) {
    // A string is built in the string table between Begin_String and Finish_String, and the latter
    // returns its id.
    Stringt::Begin_String();
    Stringt::Add_String_Text(t);
    return Stringt::Finish_String();
  };
  Add_Unit("p%s");
  Add_Unit("q%s");
  // Each option line remembers the unit that was current when it was added. Using 1 instead of 0
  // tells a recorded unit apart from a zeroed field.
  Current_Unit_Index = 1;
  Types::String_Id lm = text("-lm"), lfoo = text("-lfoo"), lbar = text("-lbar");
  Add_Linker_Option(lm);
  Add_Linker_Option(lfoo);
  // The lines are -lm and -lfoo, and "-lf" matches the second, so -lbar takes its place and the
  // count stays 2. The next two calls append, which gives four lines.
  Replace_Linker_Option(lbar, "-lf");  // replaces the first that matches
  Replace_Linker_Option(lm, "");       // an empty match always appends
  Replace_Linker_Option(lfoo, "-x");   // nothing matches: appended
  ASSERT_EQ(Linker_Option_Lines.Last_Index(), 4);
  std::vector<std::string> options;
  for (int32_t i = 1; i <= 4; ++i) {
    options.push_back(Stringt::String_To_Text(Linker_Option_Lines[i].Option));
    EXPECT_EQ(Linker_Option_Lines[i].Option_Unit, 1);
  }
  EXPECT_EQ(options, (std::vector<std::string>{"-lm", "-lbar", "-lm", "-lfoo"}));
}

TEST_F(LibTest, UnitListingIsSortedAndAligned) {
  // 32 characters with " (spec)": padded with one blank; 33: the file name
  // moves to a line of its own.
  std::string name_32(25, 'a'), name_33(26, 'b');
  Source_Index short_source = Load("p.adb", "package body P is end P;\n");
  // Thirty letters before the extension make the path longer than 29 characters whatever directory
  // precedes it, so this file always forces the time stamp onto its own line.
  std::string long_file(30, 'l');
  Source_Index long_source = Load(long_file + ".ads", "package L is end L;\n");
  Sinput::Set_Stamp(short_source, Types::Compose_Time_Stamp(2024, 1, 2, 3, 4, 5));
  Sinput::Set_Stamp(long_source, Types::Compose_Time_Stamp(2025, 6, 7, 8, 9, 10));
  // The units are added out of order on purpose. In the listing the spec of P comes before its
  // body, although "p%b" sorts before "p%s" as plain text.
  Add_Unit("", short_source);  // no name: listed last
  Add_Unit("p%b", short_source);
  Add_Unit(name_33 + "%s", short_source);
  Unit_Index internal = Add_Unit(name_32 + "%s", long_source);
  Add_Unit("p%s", long_source);
  // The internal unit still appears in the full listing and is left out only when file names alone
  // are asked for.
  Units[internal].Internal_Unit = true;

  std::string short_path(Namet::Name_View(Sinput::Path_Name_Of(short_source)));
  std::string long_path(Namet::Name_View(Sinput::Path_Name_Of(long_source)));
  ASSERT_GT(long_path.size(), 29u);
  // Pads on the right and never cuts, so a text that is already wide enough comes back unchanged.
  auto pad = [](std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
  };
  // The name column is 33 wide and the file column 30, so time stamps begin after 63 characters. A
  // stamp moved to a new line needs that many blanks to stay in its column.
  std::string blanks_63(63, ' ');
  // The directory part of the path depends on where the test runs, so the short file may or may
  // not fit its column. Both layouts are allowed for.
  std::string short_line =
      short_path.size() > 29 ? short_path + "\n" + blanks_63 : pad(short_path, 30);
  std::string expected =
      "\n"
      "Unit name                        File name                     Time stamp\n"
      "---------                        ---------                     ----------\n"
      "\n" +
      pad("Aaaaaaaaaaaaaaaaaaaaaaaaa (spec)", 33) + long_path + "\n" + blanks_63 +
      "20250607080910\n"
      "Bbbbbbbbbbbbbbbbbbbbbbbbbb (spec)\n" +
      std::string(33, ' ') + short_line + "20240102030405\n" + pad("P (spec)", 33) + long_path +
      "\n" + blanks_63 + "20250607080910\n" + pad("P (body)", 33) + short_line + "20240102030405\n";
  std::string listing = Listing(false);
  ASSERT_TRUE(listing.starts_with(expected)) << listing;
  // The unnamed unit closes the list, then one blank line.
  EXPECT_TRUE(listing.ends_with("20240102030405\n\n")) << listing;

  // With the internal unit gone, the order is the b-name, the spec of P, its body and the unnamed
  // unit. A file is printed once for each unit, so the short path appears three times.
  EXPECT_EQ(Listing(true),
            "\n" + short_path + "\n" + long_path + "\n" + short_path + "\n" + short_path + "\n\n")
      << "internal units are left out";
}

TEST_F(LibTest, DisplayNamesTakeTheMainSourceCasing) {
  Source_Index s = Load("p.ads", "package P is end P;\n");
  Sinput::Set_Identifier_Case(s, Letter_Case::All_Upper_Case);
  Add_Unit("pkg.child%s", s);
  Namet::Local_Name_Builder<100> buffer;
  Uname::Append_Unit_Display_Name(buffer, Unit_Name(0), true);
  EXPECT_EQ(buffer.Text(), "PKG.CHILD (spec)");
  Units[0].Unit_Source_Index = 0;  // no source: mixed case
  // The buffer still holds the first name, yet it ends up with the second alone: the call replaces
  // the text in spite of its name.
  Uname::Append_Unit_Display_Name(buffer, Unit_Name(0), true);
  EXPECT_EQ(buffer.Text(), "Pkg.Child (spec)");
}

TEST_F(LibTest, UnitsOfNodesAndEntities) {
  Unit_Index main = Add_Unit("m%b");
  Unit_Index other = Add_Unit("o%s");
  Node_Id main_cu = Compilation_Unit(main, N_PACKAGE_BODY, 0);
  Node_Id other_cu = Compilation_Unit(other, N_PACKAGE_DECLARATION, 0);
  // This node is in no unit record. It can be reached only through the Library_Unit link of the
  // main unit's node, and that link is what makes the lookup answer the main unit.
  Node_Id spec_cu = Create_Node(N_COMPILATION_UNIT, 0);
  Set_Library_Unit(main_cu, spec_cu);
  EXPECT_EQ(Unit_Of_Unit_Node(other_cu), other);
  EXPECT_EQ(Unit_Of_Unit_Node(spec_cu), Main_Unit_Index);  // the main unit's partner
  EXPECT_EQ(Failure_Of([] { Unit_Of_Unit_Node(Create_Node(N_COMPILATION_UNIT, 0)); }),
            "PROGRAM_ERROR: lib: Unit_Of_Unit_Node of a node that is no unit");

  Node_Id e = Atree::Create_Entity(N_DEFINING_IDENTIFIER, 0);
  // Besides filling the unit record, this marks the entity itself as a compilation unit.
  Set_Compilation_Unit_Entity(other, e);
  EXPECT_TRUE(Einfo::Entities::Is_Compilation_Unit(e));
  EXPECT_EQ(Unit_Of_Unit_Entity(e), other);
  // An entity that belongs to no unit yields the main unit, whereas an unknown node raises an
  // error above.
  EXPECT_EQ(Unit_Of_Unit_Entity(Atree::Create_Entity(N_DEFINING_IDENTIFIER, 0)), Main_Unit_Index);
}

TEST_F(LibTest, EntityInMainUnitWalksTheScopes) {
  auto entity = [](Einfo::Entities::Entity_Kind_Type kind, Node_Id scope) {
    Node_Id e = Atree::Create_Entity(N_DEFINING_IDENTIFIER, 0);
    // The entity kind is written straight into the 8-bit field at offset 1.
    Atree::Write_8_Bit_Field(e, 1, kind);
    Set_Scope(e, scope);
    return e;
  };
  using namespace Einfo::Entities;
  Node_Id standard = entity(E_PACKAGE, Empty);
  Node_Id main = entity(E_PACKAGE, standard);
  Node_Id child = entity(E_PACKAGE, main);
  // The walk upwards stops at a child unit. From in_child it reaches the child and answers false,
  // while from the child itself it starts at the scope, which is the main unit, and answers true.
  Set_Is_Child_Unit(child, true);
  Node_Id in_main = entity(E_PROCEDURE, entity(E_BLOCK, main));
  Node_Id in_child = entity(E_VARIABLE, child);
  Node_Id elsewhere = entity(E_VARIABLE, entity(E_PACKAGE, standard));
  Tree_Testing::Set_Standard_Entity(Stand::S_STANDARD, standard);
  Main_Entity = main;
  EXPECT_TRUE(Entity_In_Main_Unit(in_main));
  EXPECT_TRUE(Entity_In_Main_Unit(child));  // a child's scope is the main unit
  EXPECT_FALSE(Entity_In_Main_Unit(in_child));
  EXPECT_FALSE(Entity_In_Main_Unit(elsewhere));
  Tree_Testing::Set_Standard_Entity(Stand::S_STANDARD,
                                    Empty);  // as in the tools: the walk ends at Empty
  EXPECT_FALSE(Entity_In_Main_Unit(elsewhere));
  // A's scope is B and B's scope is A, so neither Standard nor Empty is ever reached and the walk
  // needs a bound of its own.
  Node_Id a = entity(E_PACKAGE, Empty), b = entity(E_PACKAGE, a);
  Set_Scope(a, b);  // a cycle of scopes ends the walk too
  EXPECT_FALSE(Entity_In_Main_Unit(b));
}

TEST_F(LibTest, TraceUnitWithItsWiths) {
  Unit_Index main = Add_Unit("main%b");
  Unit_Index used = Add_Unit("used%s");
  Unit_Index implicit = Add_Unit("implicit%s");
  Node_Id cu = Compilation_Unit(main, N_SUBPROGRAM_BODY, 0);
  Node_Id used_cu = Compilation_Unit(used, N_PACKAGE_DECLARATION, 0);
  Node_Id implicit_cu = Compilation_Unit(implicit, N_PACKAGE_DECLARATION, 0);
  auto with = [](Node_Id unit, bool limited, bool is_implicit) {
    Node_Id w = Create_Node(N_WITH_CLAUSE, 0);
    Set_Library_Unit(w, unit);
    Set_Limited_Present(w, limited);
    Set_Implicit_With(w, is_implicit);
    return w;
  };
  // Four context items give two printed lines. The use clause is no with clause, and the Used unit
  // appears once although a limited and a plain with clause both name it.
  Set_Context_Items(
      cu, Nlists::New_List_Of(Create_Node(N_USE_PACKAGE_CLAUSE, 0), with(used_cu, true, false),
                              with(used_cu, false, false), with(implicit_cu, false, true)));
  // The prefix starts the first line only; the lines for the with clauses have a fixed
  // indentation.
  Trace_Unit(main, cu, "-- ", true);
  EXPECT_EQ(Output_Text(), "-- Main (body), unit 0, " + std::to_string(cu) +
                               "=N_COMPILATION_UNIT\n"
                               "   withs:\n"
                               "      Used (spec)\n"
                               "      Implicit (spec) -- implicit\n"
                               "   end withs\n");
  Written.clear();
  Trace_Unit(used, used_cu, "", true);  // no withs: the first line alone
  EXPECT_EQ(Output_Text(),
            "Used (spec), unit 1, " + std::to_string(used_cu) + "=N_COMPILATION_UNIT\n");
}

// ---- Location queries ----

class LocationTest : public LibTest {
 protected:
  void SetUp() override {
    LibTest::SetUp();
    Spec_Source = Load("p.ads", "package P is\n   X : Integer;\nend P;\n");
    Body_Source = Load("p.adb", "package body P is\nend P;\n");
    // The body must be added first: index 0 is the main unit, and the extended main unit queries
    // start from it.
    Main = Add_Unit("p%b", Body_Source);
    Spec = Add_Unit("p%s", Spec_Source);
    Node_Id body_cu = Compilation_Unit(Main, N_PACKAGE_BODY, Text_First(Body_Source));
    Node_Id spec_cu = Compilation_Unit(Spec, N_PACKAGE_DECLARATION, Text_First(Spec_Source));
    // This link makes body and spec one extended unit. Without it their locations would compare as
    // Not_Same_Unit.
    Set_Library_Unit(body_cu, spec_cu);
    // In the Parsing state the main source test ignores locations and answers the parser's flag,
    // so the queries need a later state.
    Front_End_State = Analyzing;
  }
  static Source_Ptr Text_First(Source_Index s) { return Sinput::Text_First_Of(s); }

  Source_Index Spec_Source = 0, Body_Source = 0;
  Unit_Index Main = 0, Spec = 0;
};

TEST_F(LocationTest, CompareExtendedUnitLocations) {
  Source_Ptr in_spec = Text_First(Spec_Source) + 5, in_body = Text_First(Body_Source) + 3;
  // Location -1 does not even match itself, while -2 equals itself but shares no unit with a
  // location in a source.
  struct Case {
    Source_Ptr Left, Right;
    Extended_Unit_Relation Relation;
  } cases[] = {
      {in_spec, in_spec, Same_Location},
      {-2, -2, Same_Location},
      {-1, -1, Not_Same_Unit},
      {-1, in_spec, Not_Same_Unit},
      {-2, in_spec, Not_Same_Unit},
      {in_body, -2, Not_Same_Unit},
      {in_spec, in_spec + 4, Earlier_In_Unit},
      {in_spec + 4, in_spec, Later_In_Unit},
      {in_body, in_spec, Later_In_Unit},  // the body follows its spec
      {in_spec, in_body, Earlier_In_Unit},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Compare_Extended_Unit_Locations(c.Left, c.Right), c.Relation)
        << c.Left << " " << c.Right;
  EXPECT_TRUE(Location_Earlier_In_Extended_Unit(in_spec, in_body));
  EXPECT_TRUE(Locations_In_Same_Extended_Unit(in_body, in_spec));

  // A unit that is not the body's spec.
  Source_Index other = Load("q.ads", "package Q is end Q;\n");
  Unit_Index q = Add_Unit("q%s", other);
  // No Library_Unit link ties Q to the body of P, so the two stay separate extended units.
  Compilation_Unit(q, N_PACKAGE_DECLARATION, Text_First(other));
  EXPECT_EQ(Compare_Extended_Unit_Locations(in_body, Text_First(other)), Not_Same_Unit);
  EXPECT_EQ(Compare_Extended_Unit_Locations(Text_First(other), in_spec), Not_Same_Unit);
  EXPECT_TRUE(Location_In_Extended_Main_Code_Unit(in_spec));
  EXPECT_FALSE(Location_In_Extended_Main_Code_Unit(Text_First(other)));
  EXPECT_FALSE(Location_In_Extended_Main_Code_Unit(-2));
}

TEST_F(LocationTest, SubunitsAndInstances) {
  // A subunit of the body, whose stub lies in the body.
  Source_Index sub_source = Load("p-s.adb", "separate (P) package body S is end S;\n");
  Unit_Index sub = Add_Unit("p.s%b", sub_source);
  // A subunit location is compared as if it stood at its stub. With the stub at offset 10 of the
  // body, in_sub comes after offset 9 and before offset 11, however far into its own source it
  // lies.
  Source_Ptr stub_location = Text_First(Body_Source) + 10;
  Make_Subunit(sub, Text_First(sub_source), stub_location);
  Source_Ptr in_sub = Text_First(sub_source) + 4;
  EXPECT_EQ(Source_Unit_Of_Location(in_sub), sub);
  // The source unit is the subunit itself, while the top code unit is found by climbing from the
  // stub to the body that holds it.
  EXPECT_EQ(Top_Code_Unit_Of_Location(in_sub), Main);
  EXPECT_EQ(Compare_Extended_Unit_Locations(in_sub, stub_location - 1), Later_In_Unit);
  EXPECT_EQ(Compare_Extended_Unit_Locations(in_sub, stub_location + 1), Earlier_In_Unit);
  EXPECT_EQ(Compare_Extended_Unit_Locations(in_sub, Text_First(Spec_Source)), Later_In_Unit);

  // A copy of the spec instantiated in the body belongs to the spec's unit
  // as source, and sits at its instantiation in the code.
  Source_Ptr site = Text_First(Body_Source) + 2;
  Source_Index copy = Sinput::Create_Copy(Spec_Source, site, Sinput::Copy_Kind::Instance);
  Source_Ptr in_copy = Text_First(copy) + 1;
  EXPECT_EQ(Source_Unit_Of_Location(in_copy), Spec);
  EXPECT_EQ(Code_Unit_Of_Location(in_copy), Main);
  EXPECT_EQ(Unit_Of_Location(in_copy, false, false), Spec);  // the copy's own owner
  EXPECT_EQ(Compare_Extended_Unit_Locations(in_copy, site + 1), Earlier_In_Unit);
  EXPECT_EQ(Compare_Extended_Unit_Locations(in_copy, site - 1), Later_In_Unit);
  EXPECT_EQ(Compare_Extended_Unit_Locations(in_copy, in_sub), Earlier_In_Unit);
  EXPECT_TRUE(Location_In_Extended_Main_Code_Unit(in_copy));

  // A note is recorded for the main unit, never in an instantiated copy.
  Record_Note(Create_Node(N_PRAGMA, Text_First(Body_Source)));
  Record_Note(Create_Node(N_PRAGMA, in_copy));
  Record_Note(Create_Node(N_PRAGMA, -2));
  EXPECT_EQ(Notes.Last_Index(), 1);
}

TEST_F(LocationTest, EndlessComparisonIsBounded) {
  // Two subunits each of whose stub lies in the other's source: the walk
  // never meets the other location.
  Source_Index a = Load("a.adb", "separate (X) procedure A is begin null; end A;\n");
  Source_Index b = Load("b.adb", "separate (X) procedure B is begin null; end B;\n");
  Unit_Index ua = Add_Unit("x.a%b", a), ub = Add_Unit("x.b%b", b);
  // Climbing from A leads to offset 5 of B, from there to offset 5 of A, and so on. The spec of P
  // is never reached, so only a limit on the steps ends the comparison.
  Make_Subunit(ua, Text_First(a), Text_First(b) + 5);
  Make_Subunit(ub, Text_First(b), Text_First(a) + 5);
  Source_Ptr in_spec = Text_First(Spec_Source);
  EXPECT_EQ(Failure_Of([&] { Compare_Extended_Unit_Locations(Text_First(a), in_spec); }),
            "PROGRAM_ERROR: lib: extended unit comparison does not end");
  // In this mode the same exhausted comparison returns Not_Same_Unit and raises nothing.
  Opt::Quillmap_Mode = true;
  EXPECT_EQ(Compare_Extended_Unit_Locations(Text_First(a), in_spec), Not_Same_Unit);
  // The lookup that unwinds subunits stops on the cycle too.
  EXPECT_GE(Top_Code_Unit_Of_Location(Text_First(a)), 0);
}

TEST_F(LocationTest, NodeFormsAndFlags) {
  Source_Ptr in_spec = Text_First(Spec_Source) + 3;
  // Two distinct nodes at the same special location -2 count as one code unit, while a node at -1
  // is not even in the same unit as itself.
  Node_Id at_standard_1 = Create_Node(N_IDENTIFIER, -2),
          at_standard_2 = Create_Node(N_IDENTIFIER, -2);
  Node_Id nowhere = Create_Node(N_IDENTIFIER, -1);
  Node_Id n_spec = Create_Node(N_IDENTIFIER, in_spec),
          n_body = Create_Node(N_IDENTIFIER, Text_First(Body_Source));
  EXPECT_TRUE(Nodes_In_Same_Code_Unit(at_standard_1, at_standard_2));
  EXPECT_FALSE(Nodes_In_Same_Code_Unit(at_standard_1, n_spec));
  EXPECT_FALSE(Nodes_In_Same_Source_Unit(n_spec, at_standard_1));
  EXPECT_FALSE(Nodes_In_Same_Source_Unit(nowhere, nowhere));
  EXPECT_TRUE(Nodes_In_Same_Source_Unit(n_spec, Create_Node(N_IDENTIFIER, in_spec + 5)));
  // Spec and body are two units, so this is false, yet they form one extended unit, in which the
  // spec comes first.
  EXPECT_FALSE(Nodes_In_Same_Code_Unit(n_spec, n_body));
  EXPECT_TRUE(Nodes_In_Same_Extended_Unit(n_spec, n_body));
  EXPECT_TRUE(Node_Earlier_In_Extended_Unit(n_spec, n_body));

  // The flags are spread over both units, so a query that read the wrong unit's record would give
  // the wrong answer.
  Units[Spec].Internal_Unit = true;
  Units[Spec].Auxiliary_Unit_Flag = true;
  Units[Main].Qualified_Type_Names = true;
  EXPECT_TRUE(Location_In_Internal_Unit(in_spec));
  EXPECT_TRUE(Node_In_Auxiliary_Unit(n_spec));
  EXPECT_FALSE(Node_In_Qualified_Names_Unit(n_spec));
  EXPECT_TRUE(Node_In_Qualified_Type_Names_Unit(n_body));
  EXPECT_FALSE(Location_In_Internal_Unit(-1));  // the main unit's flag

  // An itype stands for its associated node.
  Node_Id itype = Atree::Create_Entity(N_DEFINING_IDENTIFIER, -2);
  Atree::Write_8_Bit_Field(itype, 1, Einfo::Entities::E_SIGNED_INTEGER_SUBTYPE);
  Einfo::Entities::Set_Is_Itype(itype, true);
  Einfo::Entities::Set_Associated_Node_For_Itype(itype, n_spec);
  EXPECT_TRUE(Node_In_Extended_Main_Code_Unit(itype));
  EXPECT_TRUE(Node_In_Extended_Main_Source_Unit(itype));

  // While parsing, the main-source test answers the parser's flag.
  Front_End_State = Parsing;
  for (bool flag : {false, true}) {
    Parsing_In_Main_Unit = flag;
    // Even -1, -2 and a location inside the main unit's spec make no difference here: the answer
    // is the flag alone.
    for (Source_Ptr s : {Source_Ptr{-1}, Source_Ptr{-2}, in_spec})
      EXPECT_EQ(Location_In_Extended_Main_Source_Unit(s), flag) << s;
  }
  EXPECT_EQ(Failure_Of([&] { Node_In_Extended_Main_Source_Unit(itype); }),
            "SYSTEM.ASSERTIONS.ASSERT_FAILURE: lib: itype followed while parsing");
}

TEST_F(LocationTest, SourceTextAt) {
  // The offsets below count characters in this text: the first quote is at 5, the apostrophe at
  // 15, Foo_Bar2 at 21 and the plus sign at 29.
  Source_Index s = Load("t.adb", "X := \"ab\"\"c\" & 'q' & Foo_Bar2+\"*\" %op% \"open");
  Unit_Index u = Add_Unit("t%b", s);
  (void)u;
  Source_Ptr first = Text_First(s);
  // The string at offset 5 ends at the first quote of the doubled pair, so the c is not taken. The
  // \x1A in the last case is not in the text given above; it is the character at the source's last
  // location, where an unclosed string stops.
  struct Case {
    int32_t Offset;
    const char* Text;
  } cases[] = {
      {0, "X"},      {5, "\"ab\""},                         // up to the next quote
      {15, "'q'"},   {21, "Foo_Bar2"}, {29, ""},            // an operator character: nothing taken
      {30, "\"*\""}, {34, "%op%"},     {39, "\"open\x1A"},  // never closed: up to the last location
  };
  for (const Case& c : cases) EXPECT_EQ(Source_Text_At(first + c.Offset), c.Text) << c.Offset;
}

}  // namespace
