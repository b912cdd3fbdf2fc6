// The reader's quick paths against the plain ones they stand for: the
// name look-up, the signature hash, repeated signatures, the line-end
// search, the argument storage and the dummy-stamp test.  Each test runs
// twice: as the reader goes, and with every line read by its general path
// alone (without the one-pass forms of the common lines).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/namet.h"
#include "core/osint_files.h"
#include "core/osint_search.h"
#include "libinfo/ali.h"
#include "libinfo/ali_test_support.h"

namespace {

using namespace ALI;

class ALI_Fast_Path : public Ali_Test::Reader_Test, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Reader_Test::SetUp();
    General_Path_Only = GetParam();
  }
};
INSTANTIATE_TEST_SUITE_P(BothPaths, ALI_Fast_Path, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "GeneralPathOnly" : "AsTheReaderGoes";
                         });

const std::string Head =
    std::string(Test_Support::Library_Version_Line) + "P\nR " + std::string(110, 'n') + "\n";
const std::string Unit_And_Dep = "U pkg%b pkg.adb\nD pkg.adb 20240101120000 0123abcd\n";

TEST_P(ALI_Fast_Path, VersionTextsAndUnitVersionsAtTheirLimits) {
  // The longest version text, and a closing mark only on the next line,
  // which the text takes in with its line end; a unit's eight digits that
  // end the text, and seven, the eighth character being the end-of-file
  // character.
  const std::string rest = "P\nR " + std::string(110, 'n') + "\n" + Unit_And_Dep;
  const std::string v255(255, 'v');
  ASSERT_EQ(Scan("V \"" + v255 + "\"\n" + rest), 1);
  EXPECT_EQ(ALIs[1].Version(), v255);
  ASSERT_EQ(Scan("V \"two\nlines\"\n" + rest, false, false, "X", "y.ali"), 2);
  EXPECT_EQ(ALIs[2].Version(), "two\nlines");
  ASSERT_EQ(Scan(Head + "U pkg%b pkg.adb 1a2b3c4d", false, false, "X", "z.ali"), 3);
  EXPECT_EQ(std::string(Unit[3].Version, 8), "1a2b3c4d");
  ASSERT_EQ(Scan(Head + "U pkg%b pkg.adb 1a2b3c4", false, false, "X", "w.ali"), 4);
  EXPECT_EQ(std::string(Unit[4].Version, 8), "1a2b3c4\x1A");
}

TEST_P(ALI_Fast_Path, SignatureHashIsTheHashOfTheAssembledText) {
  auto text_hash = [](const std::string& text) {
    uint32_t h = 0;
    for (unsigned char c : text) h = h * 65599u + c;
    return h;
  };
  struct Case {
    const char* Scope;
    const char* Name;
    int32_t Line;
    int32_t Column;
    const char* Locations;  // null: none
  };
  const Case cases[] = {
      {"standard", "pkg", 1, 9, nullptr},
      {"lib__inner", "\"+\"", 0, 0, "1:2"},
      {"s", "p", 2147483647, 1000000000, "a.adb:10:4_b.adb:3:1"},
      {"x", "y", 10, 99, "loc"},
  };
  for (const Case& c : cases) {
    Types::Name_Id locations =
        c.Locations ? Namet::Find_Name_For_Text(c.Locations) : Types::No_Name;
    std::string text = std::string(c.Scope) + "__" + c.Name + "__" + std::to_string(c.Line) + "_" +
                       std::to_string(c.Column);
    if (c.Locations) text += std::string("__") + c.Locations;
    EXPECT_EQ(Signature_Hash(c.Column, c.Line, locations, Namet::Find_Name_For_Text(c.Name),
                             Namet::Find_Name_For_Text(c.Scope)),
              text_hash(text))
        << text;
  }
  // The longest text the hash takes.
  std::string scope(2052 - 2 - 1 - 2 - 1 - 1 - 1, 's');
  std::string text = scope + "__n__1_2";
  ASSERT_EQ(text.size(), 2052u);
  EXPECT_EQ(Signature_Hash(2, 1, Types::No_Name, Namet::Find_Name_For_Text("n"),
                           Namet::Find_Name_For_Text(scope)),
            text_hash(text));
}

TEST_P(ALI_Fast_Path, InterningStopsOnASignatureTooLongForItsBuffer) {
  // 2052 characters fit the signature buffer; one more overflows it.
  std::string fits(2052 - std::string("__n__1_2").size(), 's');
  Types::Name_Id n = Namet::Find_Name_For_Text("n");
  IS_Id id =
      Find_Or_Add_Invocation_Signature(2, 1, Types::No_Name, n, Namet::Find_Name_For_Text(fits));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(
      Find_Or_Add_Invocation_Signature(2, 1, Types::No_Name, n, Namet::Find_Name_For_Text(fits)),
      id);
  Types::Name_Id longer = Namet::Find_Name_For_Text(fits + "s");
  Ali_Test::Captured().clear();
  EXPECT_THROW(Find_Or_Add_Invocation_Signature(2, 1, Types::No_Name, n, longer),
               Types::Ada_Exception);
  EXPECT_EQ(Ali_Test::Captured(), "Name buffer overflow; Max_Length = 2052\n");
  EXPECT_EQ(Invocation_Signatures.Last_Index(), 1);
  // Long locations count as well ("n__n__1_2__" and 2045 characters).
  Types::Name_Id locations = Namet::Find_Name_For_Text(std::string(2045, 'l'));
  EXPECT_THROW(Find_Or_Add_Invocation_Signature(2, 1, locations, n, n), Types::Ada_Exception);
  EXPECT_EQ(Invocation_Signatures.Last_Index(), 1);
}

TEST_P(ALI_Fast_Path, RepeatedSignaturesGiveOneEntry) {
  std::string graph =
      "G r c none [p pkg 1 2 none] [q r 3 4 loc]\n"
      "G r c none [p pkg 1 2 none] [q r 3 5 loc]\n"
      "G r c none [q r 3 4 loc] [p pkg 1 2 none]\n"
      "G r c none [p pkg 1 2 none] [p pkg 1 2 nonf]\n"
      "G c Z s b [p pkg 1 2 none]\n";
  for (bool tolerate : {false, true}) {
    ALI::Initialize();
    ASSERT_EQ(Scan(Head + Unit_And_Dep + graph, false, tolerate), 1);
    ASSERT_EQ(Invocation_Signatures.Last_Index(), 4);
    IS_Id p = Invocation_Relation[1].Invoker;
    EXPECT_EQ(Text_Of(Name(p)), "p");
    EXPECT_EQ(Locations(p), Types::No_Name);
    EXPECT_EQ(Invocation_Relation[2].Invoker, p);
    EXPECT_EQ(Invocation_Relation[3].Target, p);
    EXPECT_EQ(Invocation_Relation[3].Invoker, Invocation_Relation[1].Target);
    EXPECT_NE(Invocation_Relation[2].Target, Invocation_Relation[1].Target);
    EXPECT_EQ(Invocation_Relation[4].Invoker, p);
    EXPECT_EQ(Text_Of(Locations(Invocation_Relation[4].Target)), "nonf");
    EXPECT_EQ(Signature(1), p);
  }
}

TEST_P(ALI_Fast_Path, ArgumentLinesEndAtTheirLineEnd) {
  // Lines of every length about the word size, with tabs and other control
  // characters inside, and a last line that ends the text.
  std::string lines;
  std::vector<std::string> expected;
  for (int n = 0; n <= 20; ++n) {
    std::string arg(static_cast<size_t>(n), 'x');
    if (n > 3) arg[static_cast<size_t>(n / 2)] = '\t';
    if (n > 9) arg[3] = '\x01';
    expected.push_back(arg);
    lines += "A " + arg + (n % 2 ? "\r\n" : "\n");
  }
  ASSERT_EQ(
      Scan("V \"VORN Lib v14\"\n" + lines + "P\nR " + std::string(110, 'n') + "\n" + Unit_And_Dep),
      1);
  ASSERT_EQ(Args.Last_Index(), static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Args[static_cast<int32_t>(i) + 1].Text(), expected[i]);
    EXPECT_EQ(Args[static_cast<int32_t>(i) + 1].Chars[expected[i].size()], '\0');
  }

  // A long argument gets storage of its own; all survive later files and
  // are emptied by the reset.
  std::string longer(20000, 'y');
  ASSERT_EQ(Scan("V \"VORN Lib v14\"\nA " + longer + "\nA z\nP\nR " + std::string(110, 'n') + "\n" +
                     Unit_And_Dep,
                 false, false, "X", "y.ali"),
            2);
  int32_t last = Args.Last_Index();
  EXPECT_EQ(Args[last - 1].Text(), longer);
  EXPECT_EQ(Args[last].Text(), "z");
  EXPECT_EQ(Args[1].Text(), expected[0]);
  EXPECT_EQ(Args[3].Text(), expected[2]);
  Reset_ALI_Tables();
  EXPECT_EQ(Args.Last_Index(), last);
  EXPECT_EQ(Args[last].Chars, nullptr);
  EXPECT_EQ(Args[last].Length, 0);
}

TEST_P(ALI_Fast_Path, AnArgumentLineCanEndTheText) {
  // No P line follows: the format error points at the end of the text.
  EXPECT_EQ(Scan("V \"VORN Lib v14\"\nA -O2 -g -fno-inline", true), No_ALI_Id);
  EXPECT_EQ(Scan("V \"VORN Lib v14\"\nA -O2\tand more", true), No_ALI_Id);
}

TEST_P(ALI_Fast_Path, DummyStampsWithinTwoSecondsOfZero) {
  struct Case {
    const char* Stamp;
    bool Dummy;
  };
  const Case cases[] = {
      {"00000000000000", true},  {"00000000000002", true},  {"00000000000003", false},
      {"00000000000100", false}, {"00000001000000", false}, {"10000000000000", false},
      {"20240101120000", false},
  };
  for (const Case& c : cases) {
    ALI::Initialize();
    ASSERT_EQ(Scan(Head + "U pkg%b pkg.adb\nD pkg.adb " + c.Stamp + " 0123abcd\n"), 1);
    EXPECT_EQ(Sdep[1].Dummy_Stamp, c.Dummy) << c.Stamp;
  }
}

TEST_P(ALI_Fast_Path, PositionalRestrictionLettersAtEveryOffset) {
  // A letter other than 'n' at each position of the 90, alone or in a run,
  // is recorded at its own id; a bad letter anywhere is rejected.
  for (int32_t id = 0; id < 90; ++id) {
    for (char letter : {'r', 'v', 'x'}) {
      ALI::Initialize();
      std::string letters(90, 'n');
      letters[static_cast<size_t>(id)] = letter;
      std::string text =
          "V \"VORN Lib v14\"\nP\nR " + letters + std::string(20, 'n') + "\n" + Unit_And_Dep;
      if (letter == 'x') {
        EXPECT_EQ(Scan(text, true), No_ALI_Id) << id;
        continue;
      }
      ASSERT_EQ(Scan(text), 1) << id << letter;
      const ALI_Restriction_Info& r = ALIs[1].Restrictions();
      for (int32_t k = 0; k < 90; ++k) {
        EXPECT_EQ(r.Set[k], k == id && letter == 'r') << id << ' ' << k;
        EXPECT_EQ(r.Violated[k], k == id && letter == 'v') << id << ' ' << k;
      }
    }
  }
  // All 90 letters short of the end of the text.
  EXPECT_EQ(Scan("V \"VORN Lib v14\"\nP\nR " + std::string(85, 'n'), true), No_ALI_Id);
  // A line of nothing but 'n' letters: only the full 110 are a line.
  for (size_t count : {109, 110, 111}) {
    ALI::Initialize();
    std::string text = "V \"VORN Lib v14\"\nP\nR " + std::string(count, 'n') + "\n" + Unit_And_Dep;
    EXPECT_EQ(Scan(text, true), count == 110 ? 1 : No_ALI_Id) << count;
  }
}

TEST_P(ALI_Fast_Path, NamesAndFileNamesEndWhereTheRulesSay) {
  // File names of every length about the word size, ended by a blank, a
  // tab, a control character or the line end; the unit name beside them
  // ends at punctuation and keeps its bracket notation.
  const char* ends[] = {" ", "\t", "\x01", ""};
  for (int n = 1; n <= 19; ++n) {
    for (const char* end : ends) {
      ALI::Initialize();
      std::string file(static_cast<size_t>(n), 'f');
      file[0] = 'F';
      std::string text = Head + "U pkg%b pkg.adb\nW w[\"03c0\"]x%s " + file + " " + file + "L" +
                         end + "\nD " + file + " 20240101120000 0123abcd\n";
      bool control = end[0] == '\x01';
      ALI_Index a = Scan(text, true);
      if (control) {
        // The control character is no attribute: a format error.
        EXPECT_EQ(a, No_ALI_Id) << n;
        continue;
      }
      ASSERT_EQ(a, 1) << n << " [" << end << "]";
      EXPECT_EQ(Text_Of(Withs[1].Withed_Unit), "w[\"03c0\"]x%s");
      EXPECT_EQ(Text_Of(Withs[1].Sfile), file);
      EXPECT_EQ(Text_Of(Withs[1].Lib_Info_File), file + "L");
      EXPECT_EQ(Text_Of(Sdep[1].Sfile), file);
    }
  }
  // Names that run to the end of the text end there.
  ALI::Initialize();
  ASSERT_EQ(Scan(Head + "U pkg%b pkg.adb\nW lib%s lib.ads lib.ali_of_some_length"), 1);
  EXPECT_EQ(Text_Of(Withs[1].Lib_Info_File), "lib.ali_of_some_length");
  ASSERT_EQ(
      Scan(Head + "U pkg%b pkg.adb\nW unit_name_longer_than_a_word%s", false, false, "X", "y.ali"),
      2);
  EXPECT_EQ(Text_Of(Withs[2].Withed_Unit), "unit_name_longer_than_a_word%s");
  EXPECT_EQ(Withs[2].Sfile, Types::No_Name);
}

TEST_P(ALI_Fast_Path, SignaturesOfEveryShapeReadAsTheRulesSay) {
  // The common shape and the shapes around it that the general reading
  // takes: more blanks and tabs, quoted and bracketed names, a quotation
  // mark before ']', numbers of nine and ten digits, "none" and its near
  // misses, an empty name.  Null locations: No_Name.
  struct Case {
    const char* Signature;
    const char* Name;  // null: the file is rejected
    const char* Scope;
    int32_t Line;
    int32_t Column;
    const char* Locations;
  };
  const Case cases[] = {
      {"[p pkg 1 2 none]", "p", "pkg", 1, 2, nullptr},
      {"[p  pkg \t3   4 \tloc]", "p", "pkg", 3, 4, "loc"},
      {"[p pkg\t3 4 loc]", nullptr, nullptr, 0, 0, nullptr},
      {"[\"+\" pkg 1 2 none]", "\"+\"", "pkg", 1, 2, nullptr},
      {"[a[\"03c0\"]b s 1 2 none]", "a[\"03c0\"]b", "s", 1, 2, nullptr},
      {"[p s 1 2 a\"]b]", "p", "s", 1, 2, "a\"]b"},
      {"[p s 123456789 987654321 l]", "p", "s", 123456789, 987654321, "l"},
      {"[p s 2147483647 1000000000 none]", "p", "s", 2147483647, 1000000000, nullptr},
      {"[p s 1 2 nonef]", "p", "s", 1, 2, "nonef"},
      {"[p s 1 2 none[\"03c0\"]]", "p", "s", 1, 2, "none[\"03c0\"]"},
      {"[p s 1 2 non]", "p", "s", 1, 2, "non"},
      {"[p s 1 2 \"none\"]", "p", "s", 1, 2, "\"none\""},
      {"[p s 1 2 ]", "p", "s", 1, 2, ""},
      {"[p s 1 2 none ]", nullptr, nullptr, 0, 0, nullptr},
      {"[p s 1 2 none", nullptr, nullptr, 0, 0, nullptr},
      {"[p s 1 2", nullptr, nullptr, 0, 0, nullptr},
      {"[p s 2147483648 2 none]", nullptr, nullptr, 0, 0, nullptr},
      {"[p s x 2 none]", nullptr, nullptr, 0, 0, nullptr},
      {"[p(q) s 1 2 none]", nullptr, nullptr, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    ALI::Initialize();
    std::string text = Head + Unit_And_Dep + "G c Z s b " + c.Signature + "\n";
    ALI_Index a = Scan(text, true);
    if (c.Name == nullptr) {
      EXPECT_EQ(a, No_ALI_Id) << c.Signature;
      continue;
    }
    ASSERT_EQ(a, 1) << c.Signature;
    ASSERT_EQ(Invocation_Constructs.Last_Index(), 1) << c.Signature;
    const Invocation_Signature_Entry& s = Invocation_Signatures[Invocation_Constructs[1].Signature];
    EXPECT_EQ(Text_Of(s.Name), c.Name) << c.Signature;
    EXPECT_EQ(Text_Of(s.Scope), c.Scope) << c.Signature;
    EXPECT_EQ(s.Line, c.Line) << c.Signature;
    EXPECT_EQ(s.Column, c.Column) << c.Signature;
    EXPECT_EQ(Text_Of(s.Locations), c.Locations ? c.Locations : "<none>") << c.Signature;
  }
}

TEST_P(ALI_Fast_Path, GraphLineLettersAfterOneBlankOrMore) {
  for (const char* graph : {"G c Z s b [p pkg 1 2 none]\n", "G  c  Z \ts b [p pkg 1 2 none]\n"}) {
    ALI::Initialize();
    ASSERT_EQ(Scan(Head + Unit_And_Dep + graph), 1) << graph;
    ASSERT_EQ(Invocation_Constructs.Last_Index(), 1) << graph;
    EXPECT_EQ(Invocation_Constructs[1].Kind, Regular_Construct) << graph;
    EXPECT_EQ(Invocation_Constructs[1].Spec_Placement, In_Spec) << graph;
    EXPECT_EQ(Invocation_Constructs[1].Body_Placement, In_Body) << graph;
  }
  // A letter that ends the text, a letter without its blank, a tab for it.
  for (const char* graph :
       {"G c Z s b", "G cZ s b [p pkg 1 2 none]\n", "G c\tZ s b [p pkg 1 2 none]\n"}) {
    ALI::Initialize();
    EXPECT_EQ(Scan(Head + Unit_And_Dep + graph, true), No_ALI_Id) << graph;
  }
}

TEST_P(ALI_Fast_Path, NoneIsEnteredAsANameWhereverItIsRead) {
  // Read as a location or as the extra name of a relation, "none" stands
  // for no name and is entered in the name table all the same.
  for (const char* graph :
       {"G c Z s b [p pkg 1 2 none]\n", "G r c none [p pkg 1 2 l] [q r 3 4 l]\n",
        "G r c \tnone  [p pkg 1 2 l] [q r 3 4 l]\n"}) {
    Namet::Initialize();
    ALI::Initialize();
    ASSERT_EQ(Scan(Head + Unit_And_Dep + graph), 1) << graph;
    int32_t count = Namet::Name_Count();
    Namet::Find_Name_For_Text("none");
    EXPECT_EQ(Namet::Name_Count(), count) << graph;
    if (Invocation_Relation.Last_Index() == 1) {
      EXPECT_EQ(Invocation_Relation[1].Extra, Types::No_Name);
    }
  }
}

TEST_P(ALI_Fast_Path, EveryCharacterEndsANameOrNotAsItsClassSays) {
  // Each character above the blank at each place of a name longer than the
  // sixteen characters looked at together: only the punctuation and the
  // brackets (with a letter beside them) end the name.
  const std::string stops = "(),<=>{}[]";
  for (int c = 0x21; c <= 0xFF; ++c) {
    for (size_t k = 1; k < 20; ++k) {
      ALI::Initialize();
      std::string name(20, 'a');
      name[k] = static_cast<char>(c);
      name += "%s";
      ASSERT_EQ(Scan(Head + "U pkg%b pkg.adb\nW " + name + "\n", true, true), 1) << c << ' ' << k;
      bool stop = stops.find(static_cast<char>(c)) != std::string::npos;
      EXPECT_EQ(Text_Of(Withs[1].Withed_Unit), stop ? name.substr(0, k) : name) << c << ' ' << k;
    }
  }
}

TEST_P(ALI_Fast_Path, ASignatureTooLongForItsBufferMakesTheFileMalformed) {
  // Read from a file, the longest signature text that fits is taken and one
  // more character makes the file malformed, whatever its numbers.
  std::string fits(2052 - std::string("__n__1_2").size(), 's');
  ASSERT_EQ(Scan(Head + Unit_And_Dep + "G c Z s b [n " + fits + " 1 2 none]\n"), 1);
  EXPECT_EQ(Invocation_Signatures.Last_Index(), 1);
  Ali_Test::Captured().clear();
  EXPECT_THROW(Scan(Head + Unit_And_Dep + "G c Z s b [n " + fits + "s 1 2 none]\n", false, false,
                    "X", "y.ali"),
               Ali_Test::Fatal_End);
  EXPECT_NE(Ali_Test::Captured().find(
                "\ny.ali:6: invocation signature too long (2053 characters, at most 2052)\n"),
            std::string::npos)
      << Ali_Test::Captured();
  EXPECT_EQ(Invocation_Signatures.Last_Index(), 1);
}

TEST_P(ALI_Fast_Path, ChecksumsOfEveryDigitAtEveryPlace) {
  // Each hexadecimal digit at each of the eight places gives its value
  // there; the characters just outside the digit ranges, upper-case
  // letters and bytes above 16#7F# are rejected wherever they stand.
  const std::string digits = "0123456789abcdef";
  for (size_t place = 0; place < 8; ++place) {
    for (char c : digits) {
      ALI::Initialize();
      std::string sum = "13579bdf";
      sum[place] = c;
      ASSERT_EQ(Scan(Head + "U pkg%b pkg.adb\nD pkg.adb 20240101120000 " + sum + "\n"), 1) << sum;
      EXPECT_EQ(Sdep[1].Source_Checksum, std::stoul(sum, nullptr, 16)) << sum;
    }
    for (char c : {'/', ':', '`', 'g', 'A', 'F', '\x80', '\xb0', '\xe1'}) {
      std::string sum = "13579bdf";
      sum[place] = c;
      EXPECT_EQ(Scan(Head + "U pkg%b pkg.adb\nD pkg.adb 20240101120000 " + sum + "\n", true),
                No_ALI_Id)
          << sum;
    }
  }
}

TEST_P(ALI_Fast_Path, WithLinesOfEveryShapeReadAsTheRulesSay) {
  struct Case {
    const char* Line;
    const char* Unit;  // null: the file is rejected
    const char* Sfile;
    const char* Lib;
    bool Elaborate_All;
  };
  const Case cases[] = {
      {"W a%s a.ads a.ali", "a%s", "a.ads", "a.ali", false},
      {"W  a%s\ta.ads \t a.ali EA", "a%s", "a.ads", "a.ali", true},
      {"W a%s a.ads a.ali\t", "a%s", "a.ads", "a.ali", false},
      {"W a%s", "a%s", "<none>", "<none>", false},
      {"W a%s  ", "a%s", "<none>", "<none>", false},
      {"W a%s \"q.ads\" a(b).ali", "a%s", "\"q.ads\"", "a(b).ali", false},
      {"W a[\"03c0\"]%s a.ads a.ali", "a[\"03c0\"]%s", "a.ads", "a.ali", false},
      {"W a%s a.ads", nullptr, nullptr, nullptr, false},
      {"W a(b)%s a.ads a.ali", nullptr, nullptr, nullptr, false},
      {"W a%s a.ads a.ali\x01", nullptr, nullptr, nullptr, false},
      {"W a%s a.ads\x01"
       "a.ali",
       nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    ALI::Initialize();
    ALI_Index a = Scan(Head + "U pkg%b pkg.adb\n" + c.Line + "\n", true);
    if (c.Unit == nullptr) {
      EXPECT_EQ(a, No_ALI_Id) << c.Line;
      continue;
    }
    ASSERT_EQ(a, 1) << c.Line;
    ASSERT_EQ(Withs.Last_Index(), 1) << c.Line;
    EXPECT_EQ(Text_Of(Withs[1].Withed_Unit), c.Unit) << c.Line;
    EXPECT_EQ(Text_Of(Withs[1].Sfile), c.Sfile) << c.Line;
    EXPECT_EQ(Text_Of(Withs[1].Lib_Info_File), c.Lib) << c.Line;
    EXPECT_EQ(Withs[1].Elaborate_All, c.Elaborate_All) << c.Line;
  }
  // Every character above the blank inside a unit name that is followed
  // by its file names: only the punctuation and brackets end the name
  // (and leave a line that is not well formed).
  const std::string stops = "(),<=>{}[]";
  for (int ch = 0x21; ch <= 0xFF; ++ch) {
    for (size_t k : {1u, 9u, 15u, 16u, 17u}) {
      ALI::Initialize();
      std::string name(20, 'a');
      name[k] = static_cast<char>(ch);
      name += "%s";
      ALI_Index a = Scan(Head + "U pkg%b pkg.adb\nW " + name + " x.ads x.ali\n", true);
      if (stops.find(static_cast<char>(ch)) != std::string::npos) {
        EXPECT_EQ(a, No_ALI_Id) << ch << ' ' << k;
        continue;
      }
      ASSERT_EQ(a, 1) << ch << ' ' << k;
      EXPECT_EQ(Text_Of(Withs[1].Withed_Unit), name) << ch << ' ' << k;
      EXPECT_EQ(Text_Of(Withs[1].Lib_Info_File), "x.ali") << ch << ' ' << k;
    }
  }
}

TEST_P(ALI_Fast_Path, UnitLinesOfEveryShapeReadAsTheRulesSay) {
  struct Case {
    const char* Line;
    const char* Unit;  // null: the file is rejected
    const char* Sfile;
  };
  const Case cases[] = {
      {"U a%b a.adb", "a%b", "a.adb"},
      {"U  a%s\t a.ads 00000000 PK", "a%s", "a.ads"},
      {"U a[\"03c0\"]%s a.ads", "a[\"03c0\"]%s", "a.ads"},
      {"U unit_name_longer_than_sixteen%s file_name_longer_than_sixteen.ads",
       "unit_name_longer_than_sixteen%s", "file_name_longer_than_sixteen.ads"},
      {"U a%s \"q.ads\"", "a%s", "\"q.ads\""},
      {"U a%s", nullptr, nullptr},
      {"U a%x a.adb", nullptr, nullptr},
      {"U a(b)%s a.ads", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    ALI::Initialize();
    ALI_Index a = Scan(Head + c.Line + "\nD a.ads 20240101120000 0123abcd\n", true);
    if (c.Unit == nullptr) {
      EXPECT_EQ(a, No_ALI_Id) << c.Line;
      continue;
    }
    ASSERT_EQ(a, 1) << c.Line;
    EXPECT_EQ(Text_Of(Unit[1].Full_Unit_Name), c.Unit) << c.Line;
    EXPECT_EQ(Text_Of(Unit[1].Sfile), c.Sfile) << c.Line;
  }
  // A unit name without its suffix is refused once it is read: the file
  // name after it is not looked up (and so not entered).
  Types::Name_Id lib = Namet::Find_Name_For_Text("x.ali");
  ASSERT_NE(lib, Types::No_Name);
  int32_t names = Namet::Name_Count();
  EXPECT_EQ(Scan(Head + "U abc abc_file.adb\n", true), No_ALI_Id);
  EXPECT_EQ(Namet::Name_Count(), names + 1);
  EXPECT_EQ(Namet::Name_Count(), Namet::Find_Name_For_Text("abc") - Types::First_Name_Id + 1);
  // Where case does not count the file name is folded.
  bool saved = Osint::Case_Sensitive_File_Names;
  Osint::Case_Sensitive_File_Names = false;
  ALI::Initialize();
  ALI_Index a = Scan(Head + "U A%b A.ADB\n");
  std::string sfile = "A.ADB";
  Osint::Fold_File_Name_Case(sfile);
  Osint::Case_Sensitive_File_Names = saved;
  ASSERT_EQ(a, 1);
  EXPECT_EQ(Text_Of(Unit[1].Full_Unit_Name), "A%b");
  EXPECT_EQ(Text_Of(Unit[1].Sfile), sfile);
}

TEST_P(ALI_Fast_Path, FileNamesOfWithLinesAreFoldedWhereCaseDoesNotCount) {
  bool saved = Osint::Case_Sensitive_File_Names;
  Osint::Case_Sensitive_File_Names = false;
  ALI_Index a = Scan(Head + "U pkg%b pkg.adb\nW A%s A.ADS A.ALI\n");
  std::string sfile = "A.ADS", lib = "A.ALI";
  Osint::Fold_File_Name_Case(sfile);
  Osint::Fold_File_Name_Case(lib);
  Osint::Case_Sensitive_File_Names = saved;
  ASSERT_EQ(a, 1);
  EXPECT_EQ(Text_Of(Withs[1].Withed_Unit), "A%s");
  EXPECT_NE(sfile, "A.ADS");
  EXPECT_EQ(Text_Of(Withs[1].Sfile), sfile);
  EXPECT_EQ(Text_Of(Withs[1].Lib_Info_File), lib);
}

}  // namespace

namespace {

// The D lines of the last file read, as texts.
std::vector<std::string> Dependencies_Of(ALI_Index a) {
  std::vector<std::string> rows;
  for (Sdep_Index d = ALIs[a].First_Sdep_Index; d <= ALIs[a].Last_Sdep_Index; ++d) {
    const Sdep_Entry& e = Sdep[d];
    auto name = [](Name_Id n) { return n == No_Name ? std::string("-") : Namet::Name_Text(n); };
    rows.push_back(name(e.Sfile) + " " + std::string(e.Time_Stamp.View()) + " " +
                   std::to_string(e.Source_Checksum) + " " + std::to_string(e.Dummy_Stamp) + " " +
                   name(e.Subunit_Ref) + " " + name(e.Unit_Ref) + " " + name(e.Reference_File) +
                   " " + std::to_string(e.Reference_Line));
  }
  return rows;
}

}  // namespace

// Lines read before, met again in another order, in another shape (longer
// or shorter than a line read, other line ends, the end of the text) or
// beside new ones: each file gives what it gives when read alone.
TEST_P(ALI_Fast_Path, DependencyLinesMetAgainGiveWhatTheyGiveReadAlone) {
  const std::string a = "D a.ads 20240101120000 0000000a a%s";
  const std::string b =
      "D b-long_name_of_a_child.ads 20240101120000 0000000b b.long_name_of_a_child%s";
  const std::string c = "D c.adb 20240101120000 0000000c";
  const std::string ref = "D d.adb 20240101120000 0000000d 3:d.pp";
  const std::string first =
      Head + "U pkg%b pkg.adb\n" + a + "\n" + b + "\n" + c + "\n" + ref + "\n";
  const std::vector<std::string> seconds = {
      a + "\n" + b + "\n" + c + "\n" + ref + "\n",                      // the same lines
      c + "\n" + b + "\n" + a + "\n",                                   // another order
      a + "\n" + c + "\n",                                              // one left out
      a + "\n" + b + " 3:x.pp\n" + c + "\n",                            // longer than a line read
      a + "\n" + b.substr(0, b.size() - 4) + "\n" + c + "\n",           // shorter
      a + "\r\n" + b + "\r\n" + c + "\r\n",                             // other line ends
      a + "\n" + b + " \n" + c + "\n",                                  // a blank after the items
      a + "\n" + b + "\nD e.adb 20240101120000 0000000e\n" + c + "\n",  // a new line between
      a + "\n" + b + "\n" + c,                // the last at the end of the text
      a + "\n" + b + "\n" + c + "\nG a e\n",  // then another key
      a + "\n" + ref + "\n" + b + "\n",       // after a line not kept
      a + "\n" + a + "\n" + a + "\n",         // one line again and again
  };
  for (const std::string& second : seconds) {
    ALI::Initialize();
    std::string text = Head + "U pkg%b pkg.adb\n" + second;
    ALI_Index alone = Scan(text, true);
    ASSERT_NE(alone, No_ALI_Id) << second;
    std::vector<std::string> expected = Dependencies_Of(alone);
    ALI::Initialize();
    ASSERT_EQ(Scan(first, true), 1);
    for (int k = 0; k < 3; ++k) {
      ALI_Index again = Scan(text, true);
      ASSERT_NE(again, No_ALI_Id) << second;
      EXPECT_EQ(Dependencies_Of(again), expected) << second << " read " << k;
    }
  }
  // Files whose lines come in runs that part and join again, read in turn:
  // each gives what it gives alone, whichever earlier run its lines follow.
  {
    const std::string d = "D e.adb 20240101120000 0000000e";
    const std::vector<std::string> runs = {
        a + "\n" + b + "\n" + c + "\n",   a + "\n" + c + "\n",
        a + "\n" + b + "\n" + c + "\n",   a + "\n" + b + "\n" + d + "\n",
        a + "\n" + b + "\r\n" + c + "\n", a + "\n" + d + "\n" + c + "\n",
        b + "\n" + c + "\n" + d,          a + "\n" + b + "\n" + c + "\n" + d + "\n",
        a + "\n" + b + "\n" + c,          a + "\n" + b + "\n" + c + "\nX x\n",
    };
    std::vector<std::vector<std::string>> alone;
    for (const std::string& run : runs) {
      ALI::Initialize();
      ALI_Index f = Scan(Head + "U pkg%b pkg.adb\n" + run, true);
      ASSERT_NE(f, No_ALI_Id) << run;
      alone.push_back(Dependencies_Of(f));
    }
    ALI::Initialize();
    for (int round = 0; round < 2; ++round) {
      for (size_t i = 0; i < runs.size(); ++i) {
        ALI_Index f = Scan(Head + "U pkg%b pkg.adb\n" + runs[i], true);
        ASSERT_NE(f, No_ALI_Id) << runs[i];
        EXPECT_EQ(Dependencies_Of(f), alone[i]) << runs[i] << " round " << round;
      }
    }
  }
  // Files read one after the other, past the room the table first has for
  // their lines: every file keeps its own.
  ALI::Initialize();
  ALI_Index one = Scan(first, true);
  ASSERT_EQ(one, 1);
  const std::vector<std::string> rows = Dependencies_Of(one);
  for (int k = 0; k < 2'000; ++k) ASSERT_NE(Scan(first, true), No_ALI_Id);
  for (ALI_Index f = 1; f <= ALIs.Last_Index(); ++f) ASSERT_EQ(Dependencies_Of(f), rows) << f;
  EXPECT_GT(Sdep.Last_Index(), 5'000);
  // A bad line after kept ones is reported with its number.
  const std::string bad = Head + "U pkg%b pkg.adb\n" + a + "\n" + b + "\n" + c + "\nD x.adb\n";
  std::string reports[2];
  for (std::string& report : reports) {
    ALI::Initialize();
    if (&report == &reports[1]) {
      ASSERT_EQ(Scan(first, true), 1);
    }
    Ali_Test::Captured().clear();
    EXPECT_THROW(Scan(bad), Ali_Test::Fatal_End);
    report = Ali_Test::Captured();
  }
  EXPECT_NE(reports[0].find("8.   D x.adb"), std::string::npos) << reports[0];
  EXPECT_EQ(reports[1], reports[0]);
}

// Equal lines of two files may share what they gave: a stamp set on one
// file's line (as a rebuild that finds the same checksum does) is that
// file's alone, and the line read again still gives the stamp written.
// After the tables are emptied without the names (Reset_ALI_Tables), the
// lines read again give their own entries, not what the emptied tables held.
TEST_P(ALI_Fast_Path, ASharedDependencyLineChangedForOneFileStaysForTheOthers) {
  const std::string lines =
      "D a.ads 20240101120000 0000000a a%s\nD b.ads 20240101120000 0000000b b%s\n";
  const std::string text = Head + "U pkg%b pkg.adb\n" + lines;
  ASSERT_EQ(Scan(text, true), 1);
  ASSERT_EQ(Scan(text, true), 2);
  const std::vector<std::string> rows = Dependencies_Of(1);
  ASSERT_EQ(Dependencies_Of(2), rows);
  Osint::Time_Stamp_Text later;
  std::memcpy(later.Chars, "20250202020202", 14);
  Sdep.Set_Time_Stamp(ALIs[1].First_Sdep_Index + 1, later);
  EXPECT_EQ(Sdep[ALIs[1].First_Sdep_Index + 1].Time_Stamp.View(), "20250202020202");
  EXPECT_EQ(Text_Of(Sdep[ALIs[1].First_Sdep_Index + 1].Sfile), "b.ads");
  EXPECT_EQ(Dependencies_Of(2), rows);
  ASSERT_EQ(Scan(text, true), 3);
  EXPECT_EQ(Dependencies_Of(3), rows);
  // Dropping the last file's lines leaves the others as they were.
  Sdep.Set_Last_Index(ALIs[3].First_Sdep_Index - 1);
  EXPECT_EQ(Sdep.Last_Index(), ALIs[2].Last_Sdep_Index);
  EXPECT_EQ(Dependencies_Of(2), rows);

  const std::string other = Head + "U pkg%b pkg.adb\nD c.ads 20240101120000 0000000c c%s\n" + lines;
  ALI::Initialize();
  ASSERT_EQ(Scan(other, true), 1);
  const std::vector<std::string> expected = Dependencies_Of(1);
  ALI::Initialize();
  ASSERT_EQ(Scan(text, true), 1);
  ALI::Reset_ALI_Tables();
  ALI_Index first = Scan(other, true);
  ASSERT_NE(first, No_ALI_Id);
  EXPECT_EQ(Dependencies_Of(first), expected);
  ALI::Reset_ALI_Tables();
  ALI_Index again = Scan(text, true);
  ASSERT_NE(again, No_ALI_Id);
  EXPECT_EQ(Dependencies_Of(again), rows);
  ALI::Reset_ALI_Tables();
  again = Scan(other, true);
  ASSERT_NE(again, No_ALI_Id);
  EXPECT_EQ(Dependencies_Of(again), expected);
}

// Files that give the same restrictions may share them: files read in turn
// with sets that come back, a file without any, a bad line tolerated, and
// more distinct sets than the reader looks back over, each keep what reading
// it alone gives.
TEST_P(ALI_Fast_Path, EveryFileKeepsTheRestrictionsItGives) {
  auto letters = [](int32_t id, char letter) {
    std::string text(110, 'n');
    text[static_cast<size_t>(id)] = letter;
    return text;
  };
  std::vector<std::string> r_lines;
  for (int32_t id : {3, 7, 3, 3, 50, 7}) r_lines.push_back(letters(id, id == 7 ? 'v' : 'r'));
  r_lines.push_back(std::string(110, 'n'));
  r_lines.push_back(letters(3, 'r'));
  for (int32_t id = 10; id < 20; ++id) r_lines.push_back(letters(id, 'r'));
  r_lines.push_back(letters(10, 'r'));
  std::string bad = letters(3, 'r');
  bad[5] = 'x';
  r_lines.push_back(bad);
  auto text_of = [](const std::string& r) {
    return "V \"VORN Lib v14\"\nP\nR " + r + "\n" + Unit_And_Dep;
  };
  auto image = [](const ALI_Restriction_Info& r) {
    std::string s;
    for (int32_t k = 0; k < Restriction_Count; ++k) s += r.Set[k] ? 'r' : r.Violated[k] ? 'v' : 'n';
    for (int32_t k = 0; k < Parameter_Restriction_Count; ++k)
      s += ' ' + std::to_string(r.Value[k]) + '/' + std::to_string(r.Count[k]) +
           (r.Unknown[k] ? "+" : "");
    return s;
  };
  // Read alone by the general path, which keeps every set apart.
  std::vector<std::string> alone;
  const bool asked = General_Path_Only;
  General_Path_Only = true;
  for (const std::string& r : r_lines) {
    ALI::Initialize();
    ASSERT_EQ(Scan(text_of(r), true, true), 1) << r;
    alone.push_back(image(ALIs[1].Restrictions()));
  }
  General_Path_Only = asked;
  ALI::Initialize();
  for (size_t i = 0; i < r_lines.size(); ++i)
    ASSERT_EQ(Scan(text_of(r_lines[i]), true, true, "X", "f" + std::to_string(i) + ".ali"),
              static_cast<ALI_Index>(i + 1));
  for (size_t i = 0; i < r_lines.size(); ++i)
    EXPECT_EQ(image(ALIs[static_cast<ALI_Index>(i + 1)].Restrictions()), alone[i]) << i;
}
