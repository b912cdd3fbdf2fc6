/*
 * Tests the name table and the text helpers built on it: entering and finding names, their
 * per-name infos, encoding and decoding, stripping of qualifiers, and the written reports. The
 * tests share the process-wide table, Shared_Name_Buffer and the output text gathered in Captured,
 * so the fixture sets all of this up anew before each one. Many checks rest on exact ids: the 256
 * one-character names come first, and the first longer or empty text gets First_Name_Id + 256. An
 * extra look-up in the middle of a test can therefore shift the ids, counts and character totals
 * expected further down.
 */
#include "core/namet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/snames_data.h"
#include "core/types.h"
#include "core/widechar.h"
#include "tests/support/support.h"

namespace {

using Namet::Name_Id;
using Types::First_Name_Id;

std::string Captured;
// The pieces are joined without separators, so an expected text must hold the spaces and line ends
// that the writer itself produced.
void Capture(std::string_view piece) { Captured += piece; }

class NametTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The id arithmetic in the tests needs this start to leave just the 256 one-character names in
    // the table.
    Test_Support::Start_Basic_Units();
    Captured.clear();
    Output::Set_Output_Hook(Capture);
  }
  void TearDown() override { Output::Initialize(); }
};

// Runs the action and gives the name of the Ada_Exception it raised, or "none" when it returns
// normally. The parameter is a plain function pointer, so a lambda passed here can capture
// nothing; it may use constants such as First_Name_Id but no local of the test. The std::string
// result makes EXPECT_EQ compare characters, not pointers.
std::string Exception_Name(void (*action)()) {
  try {
    action();
  } catch (const Types::Ada_Exception& e) {
    return e.Name;
  }
  return "none";
}

TEST_F(NametTest, OneCharacterNamesAreNeverEntered) {
  EXPECT_EQ(Namet::Name_Count(), 256);
  EXPECT_EQ(Namet::Find_Name_For_Text("a"), First_Name_Id + 97);
  // The character counts as unsigned: '\xff' must give 255, not -1, which would lie below
  // First_Name_Id.
  EXPECT_EQ(Namet::Find_Name_For_Text(std::string(1, '\xff')), First_Name_Id + 255);
  EXPECT_EQ(Namet::Name_Count(), 256);
  EXPECT_EQ(Namet::Name_View(First_Name_Id + 'q'), "q");
  // The length is given because a view made from the literal alone would stop at the NUL and be
  // empty.
  EXPECT_EQ(Namet::Name_View(First_Name_Id), std::string_view("\0", 1));
  EXPECT_FALSE(Namet::Is_Valid_Name_Id(Types::No_Name));
  EXPECT_FALSE(Namet::Is_Valid_Name_Id(Types::Error_Name));
  EXPECT_FALSE(Namet::Is_Valid_Name_Id(First_Name_Id + 256));
}

TEST_F(NametTest, EmptyTextIsEnteredOnceInBucketZero) {
  EXPECT_EQ(Namet::Name_Hash(""), 0);
  Name_Id e = Namet::Find_Name_For_Text("");
  EXPECT_EQ(e, First_Name_Id + 256);
  EXPECT_EQ(Namet::Find_Name_For_Text(""), e);
  EXPECT_EQ(Namet::Find_Name_For_Text(std::string_view()), e);  // a view without storage
  // Nothing is checked afterwards: the call just has to accept a view whose data pointer is null.
  Namet::Append_Text(std::string_view());
  EXPECT_NE(Namet::Enter_Name_For_Text(std::string_view()), e);
  EXPECT_EQ(Namet::Name_Length_Of(e), 0);
}

TEST_F(NametTest, FindAndEnter) {
  Name_Id a = Namet::Find_Name_For_Text("alpha");
  EXPECT_EQ(Namet::Find_Name_For_Text("alpha"), a);
  Name_Id e1 = Namet::Enter_Name_For_Text("beta");
  Name_Id e2 = Namet::Enter_Name_For_Text("beta");
  EXPECT_NE(e1, e2);
  // Names made by Enter_Name_For_Text stay invisible to look-ups, so this one adds a third "beta".
  // With "alpha" at offset 256, the three take offsets 257, 258 and 259, which gives the count of
  // 256 + 4.
  Name_Id f = Namet::Find_Name_For_Text("beta");
  EXPECT_NE(f, e1);
  EXPECT_NE(f, e2);
  EXPECT_EQ(f, Namet::Last_Name_Id());
  EXPECT_EQ(Namet::Name_Count(), 256 + 4);
  EXPECT_TRUE(Namet::Names_Equal(e1, f));
  EXPECT_FALSE(Namet::Names_Equal(a, f));
  // The stored text is followed by a NUL for C interfaces.
  EXPECT_EQ(Namet::Name_View(a).data()[5], '\0');
}

// The hash by its rule: each character's code xored into the 16-bit value
// rotated left by 7.
uint16_t Model_Hash(std::string_view text) {
  uint16_t h = 0;
  // The loop variable is unsigned char so that codes from 16#80# up are not sign-extended into the
  // upper byte. The shift is done in int, and the cast drops what passed bit 15; h >> 9 brings
  // those seven bits back at the right.
  for (unsigned char c : text) h = static_cast<uint16_t>(((h << 7) | (h >> 9)) ^ c);
  return h;
}

TEST_F(NametTest, HashOfTheRule) {
  // For "ab", 16#61# shifted left by 7 is 16#3080#, and xor 16#62# gives 16#30E2#. For "abc", that
  // value rotated is 16#7100# or 16#18#, and xor 16#63# gives 16#717B#.
  EXPECT_EQ(Namet::Name_Hash("ab"), 0x30E2);
  EXPECT_EQ(Namet::Name_Hash("abc"), 0x717B);  // the bits rotated out come back at the right
  for (std::string_view text :
       {"x", "standard_library", "ada.strings.wide_wide_unbounded%s", "\xff\xfe\x80\x01",
        "a_rather_longer_name_that_rotates_every_bit_round_the_value_several_times"})
    EXPECT_EQ(Namet::Name_Hash(text), Model_Hash(text)) << text;
}

// Every entry's text, and whether it was entered by a look-up (a name the
// look-ups find and the chains of "-dh" count).
std::vector<std::string> Table_Image() {
  std::vector<std::string> image;
  // The image runs in id order, so equal images mean that every text has the same id in both
  // tables. The flag bits include the hashed bit, which tells looked-up names from those merely
  // entered.
  for (Name_Id id = First_Name_Id; id <= Namet::Last_Name_Id(); ++id)
    image.push_back(std::string(Namet::Name_View(id)) + "|" +
                    std::to_string(Namet::Storage::Entry(id).Flag_Bits));
  return image;
}

TEST_F(NametTest, DistinctNamesEnterAsFindNameEntersThemOneByOne) {
  // More names than the first index holds, twins on one chain, an empty one.
  std::vector<std::string> texts = {"ab", "\x60\xE2", ""};
  for (int i = 0; i < 3'000; ++i) texts.push_back("name_" + std::to_string(i));
  std::string list;
  // Adding the character '\0' appends a real NUL; adding the literal "\0" would append nothing.
  for (const std::string& t : texts) list += t + '\0';

  Namet::Reset_Name_Table();
  // One name is entered ahead of the list in both runs, so that the single step is tried on a
  // table already in use and its ids must go on from there.
  Name_Id before = Namet::Find_Name_For_Text("before");
  for (const std::string& t : texts) Namet::Find_Name_For_Text(t);
  std::vector<std::string> one_by_one = Table_Image();

  Namet::Reset_Name_Table();
  // The second run has to start from the same id, or the ids computed from it below would mean
  // nothing.
  ASSERT_EQ(Namet::Find_Name_For_Text("before"), before);
  Namet::Enter_Distinct_Names(list);
  EXPECT_EQ(Table_Image(), one_by_one);
  for (size_t i = 0; i < texts.size(); ++i)
    ASSERT_EQ(Namet::Find_Name_For_Text(texts[i]), before + 1 + static_cast<int32_t>(i));
  // 257 is the 256 one-character names and "before"; the list adds 3 + 3,000 more.
  EXPECT_EQ(Namet::Name_Count(), 257 + static_cast<int32_t>(texts.size()));
}

// A fresh table takes the predefined names from an image made when the
// program is compiled: the same entries and chains as entering them one by
// one, each found again, and names entered after them get the same ids.
TEST_F(NametTest, PredefinedNamesFromTheirImageAsEnteredOneByOne) {
  // The last two characters of the array are left out, and what remains must still end in '#'. The
  // loop below relies on that: after a text without a closing NUL, find gives npos, npos + 1 wraps
  // to 0, and the splitting would start over without end.
  std::string list(Snames::Predefined_Name_Text, sizeof Snames::Predefined_Name_Text - 2);
  std::replace(list.begin(), list.end(), '#', '\0');
  std::vector<std::string> texts;
  for (size_t start = 0; start < list.size(); start = list.find('\0', start) + 1)
    texts.push_back(list.substr(start, list.find('\0', start) - start));
  ASSERT_EQ(static_cast<int32_t>(texts.size()), Snames::Predefined_Name_Count);
  // These go in after the predefined names in the same order in both runs, since each new one
  // takes the next id. "x" takes no new entry, being a one-character name.
  const std::vector<std::string> later = {"later", "ab", "", "x", "attribute_definition_clause"};

  Namet::Reset_Name_Table();
  for (const std::string& t : texts) Namet::Find_Name_For_Text(t);
  std::vector<Name_Id> later_ids;
  for (const std::string& t : later) later_ids.push_back(Namet::Find_Name_For_Text(t));
  std::vector<std::string> one_by_one = Table_Image();

  Namet::Reset_Name_Table();
  Namet::Enter_Distinct_Names(list);
  for (size_t i = 0; i < texts.size(); ++i)
    ASSERT_EQ(Namet::Find_Name_For_Text(texts[i]), First_Name_Id + 256 + static_cast<int32_t>(i))
        << texts[i];
  for (size_t i = 0; i < later.size(); ++i)
    EXPECT_EQ(Namet::Find_Name_For_Text(later[i]), later_ids[i]) << later[i];
  EXPECT_EQ(Table_Image(), one_by_one);
}

TEST_F(NametTest, DistinctNamesRefuseTwinsAndSingleCharacters) {
  // One list for each refusal: a text already in the table, a text given twice, a single
  // character, and a text without its closing NUL. The explicit lengths keep the NULs inside the
  // strings.
  for (std::string list : {std::string("known\0", 6), std::string("new\0new\0", 8),
                           std::string("x\0", 2), std::string("open", 4)}) {
    // Each list meets a fresh table, so nothing from the refused list before it can cause the
    // failure.
    Namet::Initialize();
    Namet::Find_Name_For_Text("known");
    try {
      Namet::Enter_Distinct_Names(list);
      ADD_FAILURE() << list;
    } catch (const Types::Ada_Exception& e) {
      EXPECT_STREQ(e.Name, Types::Assert_Failure) << list;
    }
  }
}

TEST_F(NametTest, ManyNamesKeepTheirIds) {
  std::vector<Name_Id> ids;
  for (int i = 0; i < 100'000; ++i)
    ids.push_back(Namet::Find_Name_For_Text("n" + std::to_string(i)));
  // Checking waits until all the names are in, so that an id or a text spoiled by later growth
  // would show.
  for (int i = 0; i < 100'000; ++i) {
    ASSERT_EQ(Namet::Find_Name_For_Text("n" + std::to_string(i)), ids[i]);
    ASSERT_EQ(Namet::Name_View(ids[i]), "n" + std::to_string(i));
  }
  EXPECT_EQ(Namet::Name_Count(), 256 + 100'000);
}

TEST_F(NametTest, LookUpAtEveryLengthAroundTheWordSize) {
  // Every length around the word sizes, texts that differ only in their
  // last or first character, and texts not yet entered.
  std::vector<std::string> texts;
  for (int n = 0; n <= 26; ++n) {
    std::string t;
    // Steps of 7 run through all 26 letters before one repeats, and n shifts the start, so texts
    // of neighbouring lengths are not prefixes of each other. For n = 3 the text is "dkr".
    for (int i = 0; i < n; ++i) t += static_cast<char>('a' + (i * 7 + n) % 26);
    texts.push_back(t);
    if (n > 0) {
      std::string last = t, first = t;
      last.back() = '#';
      first.front() = '#';
      texts.push_back(last);
      texts.push_back(first);
    }
  }
  texts.push_back(std::string("a\0b", 3));
  texts.push_back("\xff\xfe\xfd\xfc\xfb");
  // Entering every second text leaves a mix: for n = 2 the plain text and the one with a changed
  // first character are entered, for n = 3 just the one with a changed last character. The loop
  // below then meets close relatives of stored texts that are themselves still new.
  for (size_t i = 0; i < texts.size(); i += 2) Namet::Find_Name_For_Text(texts[i]);
  for (const std::string& t : texts) {
    // The first look-up may enter the text and the second must find it; the view then shows that
    // no similar text was taken for it.
    Types::Name_Id found = Namet::Find_Name_For_Text(t);
    EXPECT_EQ(found, Namet::Find_Name_For_Text(t)) << t;
    EXPECT_EQ(Namet::Name_View(found), t);
  }
  // A text inside a longer buffer is compared by its own characters only.
  std::string buffer = "standard_library";
  Types::Name_Id whole = Namet::Find_Name_For_Text("standard");
  EXPECT_EQ(Namet::Find_Name_For_Text(std::string_view(buffer).substr(0, 8)), whole);
}

TEST_F(NametTest, EnteringAViewOfTheTableItself) {
  Name_Id big = Namet::Find_Name_For_Text(std::string(2'000, 'z'));
  std::vector<Name_Id> parts;
  // The argument points into the character table that the call itself enlarges, so the text must
  // survive a move of its own storage. The view is taken anew each time because an entry may
  // invalidate an older one. The lengths 1,999 down to 1,900 add 194,950 characters, besides the
  // NULs.
  for (int i = 1; i <= 100; ++i)  // grows the character table several times
    parts.push_back(Namet::Find_Name_For_Text(Namet::Name_View(big).substr(0, 2'000 - i)));
  for (int i = 1; i <= 100; ++i) {
    EXPECT_EQ(Namet::Name_View(parts[i - 1]), std::string(2'000 - i, 'z'));
    EXPECT_EQ(Namet::Find_Name_For_Text(std::string(2'000 - i, 'z')), parts[i - 1]);
  }
}

TEST_F(NametTest, NameInfos) {
  Name_Id n = Namet::Find_Name_For_Text("info");
  Namet::Set_Name_Flag_2(n, true);
  Namet::Set_Name_Byte_Info(n, 200);
  Namet::Set_Name_Int_Info(n, -7);
  EXPECT_FALSE(Namet::Name_Flag_1(n));
  EXPECT_TRUE(Namet::Name_Flag_2(n));
  EXPECT_FALSE(Namet::Name_Flag_3(n));
  EXPECT_EQ(Namet::Name_Byte_Info(n), 200);
  EXPECT_EQ(Namet::Name_Int_Info(n), -7);
  Namet::Clear_Name_Infos();
  EXPECT_EQ(Namet::Name_Byte_Info(n), 0);
  EXPECT_EQ(Namet::Name_Int_Info(n), 0);
  // Clearing resets the byte and integer infos but leaves the flags as they were.
  EXPECT_TRUE(Namet::Name_Flag_2(n));
  EXPECT_EQ(Exception_Name([] { Namet::Name_Int_Info(Types::No_Name); }), Types::Assert_Failure);
  // "info" is the last entry, at offset 256, so offset 300 is past the end, while No_Name above
  // fails as lying before the first id.
  EXPECT_EQ(Exception_Name([] { Namet::Load_Name(First_Name_Id + 300); }), Types::Assert_Failure);
}

TEST_F(NametTest, SharedBufferOverflowStopsTheProgram) {
  // Filling the buffer exactly to its maximum is allowed; the next single character is what
  // overflows.
  Namet::Append_Text(std::string(Namet::Shared_Name_Buffer_Length, 'x'));
  EXPECT_EQ(Namet::Shared_Name_Buffer.Current_Length, 131'064);
  EXPECT_EQ(Exception_Name([] { Namet::Append_Char('y'); }), Types::Program_Error);
  EXPECT_EQ(Captured, "Name buffer overflow; Max_Length = 131064\n");
  Captured.clear();
  Namet::Local_Name_Builder<4> small;
  Namet::Append_Text_To(small, "abc");
  try {
    Namet::Append_Text_To(small, "de");
    FAIL();
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Types::Program_Error);
  }
  EXPECT_EQ(Captured, "Name buffer overflow; Max_Length = 4\n");
  // "abc" and "de" need 5 characters where 4 fit. The append is refused as a whole: not even the
  // 'd', which had room, is left behind.
  EXPECT_EQ(small.Text(), "abc");
}

TEST_F(NametTest, BuildingTexts) {
  Namet::Append_Text("ab");
  Namet::Append_Nat(0);
  Namet::Append_Nat(2'147'483'647);
  EXPECT_EQ(Namet::Buffer_Text(Namet::Shared_Name_Buffer), "ab02147483647");
  Namet::Local_Name_Builder<32> b;
  Namet::Append_Text_To(b, "abef");
  // Positions count from 1, so 3 puts "cd" before the 'e'. The next call uses 7, the length of 6
  // plus one, which appends.
  Namet::Insert_Text(b, "cd", 3);
  Namet::Insert_Text(b, "!", 7);
  Namet::Insert_Text(b, "", 1);
  EXPECT_EQ(b.Text(), "abcdef!");
  // The inserted text is a view of the builder's own characters, so the insertion must cope with
  // source and target in the same storage.
  Namet::Insert_Text(b, b.Text().substr(0, 2), 1);
  EXPECT_EQ(b.Text(), "ababcdef!");
  Namet::Poison_Name_Buffer();
  EXPECT_EQ(Namet::Shared_Name_Buffer.Current_Length, Namet::Shared_Name_Buffer_Length);
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text().find_first_not_of('!'), std::string_view::npos);
  Name_Id n = Namet::Find_Name_For_Text("xyz");
  // The buffer is still full from the poisoning, so this works only because loading replaces the
  // content; appending would overflow.
  Namet::Load_Name(n);
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "xyz");
  Namet::Append_Name_To_Shared_Buffer(n);
  EXPECT_EQ(Namet::Name_Text(Namet::Find_Name(Namet::Shared_Name_Buffer)), "xyzxyz");
  EXPECT_EQ(Namet::Last_Two_Chars(n).First, 'y');
  EXPECT_EQ(Namet::Last_Two_Chars(n).Second, 'z');
  EXPECT_EQ(Namet::Last_Two_Chars(First_Name_Id + 'a').First, '\0');
}

TEST_F(NametTest, EncodingCharacters) {
  // Lower-case letters and digits stand for themselves. A capital is encoded because the stored
  // form uses capitals as markers. The size of the code picks the form: 16#E9# fits two digits,
  // 16#3B1# is padded to four, 16#FFFF# is the last to fit four, and 16#1F600# takes eight.
  struct Case {
    Types::Character_Code Code;
    const char* Encoded;
  } cases[] = {
      {'a', "a"},    {'7', "7"},       {'A', "U41"},      {'_', "U5f"},
      {0xE9, "Ue9"}, {0x3B1, "W03b1"}, {0xFFFF, "Wffff"}, {0x1F600, "WW0001f600"},
  };
  for (const Case& c : cases) {
    Namet::Shared_Name_Buffer.Clear();
    Namet::Append_Encoded_Char(c.Code);
    EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), c.Encoded) << c.Code;
  }
  Namet::Load_Char_Literal_Name('a');
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "Qa");
  // No clearing is needed before this: the call replaces the "Qa" left by the one before.
  Namet::Load_Char_Literal_Name('A');
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "QU41");
}

struct Decoding_Case {
  const char* Stored;
  const char* Decoded;
};

// Enters each stored text, decodes it and compares the shared buffer. The second round guards
// against anything the first decoding might leave on the entry or in the buffer.
void Expect_Decodings(std::initializer_list<Decoding_Case> cases) {
  for (const Decoding_Case& c : cases) {
    Name_Id n = Namet::Find_Name_For_Text(c.Stored);
    Namet::Load_Name_Decoded(n);
    EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), c.Decoded) << c.Stored;
    Namet::Load_Name_Decoded(n);  // a second decoding gives the same
    EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), c.Decoded) << c.Stored;
  }
}

TEST_F(NametTest, DecodingWellFormedNames) {
  // Operators come out as quoted symbols, also after a qualification, which is kept. Wide
  // characters appear in brackets with upper-case digits, and the eight digits of a WW code shrink
  // to six. A marker followed by a capital or an underscore, as in "OK", "UX" or "W_x", is
  // ordinary text.
  Expect_Decodings({
      {"Oadd", "\"+\""},
      {"Oabs", "\"abs\""},
      {"Osubtract", "\"-\""},
      {"Oexpon", "\"**\""},
      {"One", "\"/=\""},
      {"Oge", "\">=\""},
      {"Oconcat", "\"&\""},
      {"Oxor", "\"xor\""},
      {"Qa", "'a'"},
      {"QU41", "'A'"},
      {"QW03b1", "'[\"03B1\"]'"},
      {"U41", "A"},
      {"xUe9y", "x\xE9y"},
      {"Wabcd", "[\"ABCD\"]"},
      {"WW0001f600", "[\"01F600\"]"},
      {"pkg__Oadd", "pkg__\"+\""},
      {"plain", "plain"},
      {"OK", "OK"},
      {"UX", "UX"},
      {"W_x", "W_x"},
      {"fooWW", "fooWW"},
      {"TxT", "TxT"},
  });
}

TEST_F(NametTest, DecodingUnderUpperHalfEncoding) {
  Opt::Wide_Char_Method = Wide_Chars::Wide_Char_UTF_8;
  Opt::Upper_Half_Is_Encoding = true;
  // Codes from 16#80# up now become UTF-8 bytes instead of one raw byte or brackets: 16#E9# gives
  // C3 A9 and 16#3B1# gives CE B1. 16#41# stays the single byte 'A'.
  Expect_Decodings({{"Ue9", "\xC3\xA9"}, {"W03b1", "\xCE\xB1"}, {"U41", "A"}});
}

TEST_F(NametTest, InvalidEncodingsAreCopiedUnchanged) {
  // The sequences fail in different ways: no such operator, too few digits ("aU4", "W12"), or
  // characters that are not hexadecimal ("QUzz"). "WWffffffff" has all its digits, but the value
  // lies beyond the last Unicode code point.
  Expect_Decodings({
      {"Ofoo", "Ofoo"},
      {"Oa", "Oa"},
      {"Wide", "Wide"},
      {"Ux", "Ux"},
      {"aU4", "aU4"},
      {"QUzz", "QUzz"},
      {"W12", "W12"},
      {"WWffffffff", "WWffffffff"},
      {"Oadd_Wide", "Oadd_Wide"},
      {"UAB", "UAB"} /* U before a capital is no encoding */,
  });
}

TEST_F(NametTest, BracketedForms) {
  // Unlike the plain decoding, this form writes upper-half characters in brackets too, and keeps
  // the digits in lower case. Operators and character literals are decoded as before.
  struct Case {
    const char* Stored;
    const char* Bracketed;
  } cases[] = {
      {"aUe9b", "a[\"e9\"]b"},
      {"xW03b1", "x[\"03b1\"]"},
      {"UXy", "UXy"},
      {"W_x", "W_x"},
      {"Oadd", "\"+\""},
      {"Qa", "'a'"},
      {"U4", "U4"},
  };
  for (const Case& c : cases) {
    Namet::Load_Name_Decoded_Bracketed(Namet::Find_Name_For_Text(c.Stored));
    EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), c.Bracketed) << c.Stored;
  }
}

TEST_F(NametTest, StripQualifiers) {
  // Suffixes go first and may follow one another, then the qualification: "a__b__1" loses "__1"
  // and then "a__", leaving "b". A leading "__" is no qualification, and an 'X' counts as a suffix
  // just when nothing but 'b', 'n' or 'p' follows it, so "aXz" stays.
  struct Case {
    const char* Text;
    const char* Stripped;
  } cases[] = {
      {"ada__text_io__put", "put"},
      {"fooXb", "foo"},
      {"foo$3", "foo"},
      {"fooXbnp", "foo"},
      {"fooX", "foo"},
      {"a__b__1", "b"},
      {"a$1$2", "a"},
      {"pkg__'a'", "'a'"},
      {"plain", "plain"},
      {"x", "x"},
      {"__x", "__x"},
      {"aXz", "aXz"},
      {"p__q__2__r", "r"},
      // The scan goes on with the character right before a suffix.
      {"ab$$1", "ab"},
      {"a$__1", "a"},
      {"p__q$$2", "q"},
  };
  for (const Case& c : cases) {
    Namet::Local_Name_Builder<64> b;
    Namet::Append_Text_To(b, c.Text);
    Namet::Strip_Qualifiers(b);
    EXPECT_EQ(b.Text(), c.Stripped) << c.Text;
  }
  Name_Id n = Namet::Find_Name_For_Text("pkg__Oadd");
  Namet::Load_Unqualified_Name(n);
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "Oadd");
  // Stripping comes before decoding: "pkg__Oadd" becomes "Oadd" and then the quoted "+". The
  // stored name is untouched, so the same id serves for both calls.
  Namet::Load_Unqualified_Decoded_Name(n);
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "\"+\"");
  Namet::Load_Unqualified_Decoded_Name(Namet::Find_Name_For_Text("pkg__Qa"));
  EXPECT_EQ(Namet::Shared_Name_Buffer.Text(), "'a'");
}

TEST_F(NametTest, GeneratedNames) {
  // An underscore at either end marks a name, as does a capital other than O, Q, U, W and X in its
  // last part: "x__yT" counts, "xT__y" does not. Capitals inside a bracketed code are passed over,
  // so "a[\"ABCD\"]" is not generated, while the 'B' before the bracket in the last case is seen.
  struct Case {
    const char* Text;
    bool Generated;
  } cases[] = {
      {"_x", true},     {"x_", true},           {"xP", true},         {"x__yT", true},
      {"xy", false},    {"'a'", false},         {"Oadd", false},      {"aX", false},
      {"xT__y", false}, {"a[\"ABCD\"]", false}, {"aB[\"00\"]", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Namet::Is_Generated_Name(Namet::Find_Name_For_Text(c.Text)), c.Generated) << c.Text;
  }
  Namet::Shared_Name_Buffer.Clear();
  Namet::Append_Text("abcT");
  EXPECT_TRUE(Namet::Is_Generated_Name_In_Buffer());
  EXPECT_TRUE(Namet::Marks_Generated_Name('P'));
  EXPECT_FALSE(Namet::Marks_Generated_Name('W'));
  EXPECT_TRUE(Namet::Names_Operator_Symbol(Namet::Find_Name_For_Text("Oadd")));
  EXPECT_FALSE(Namet::Names_Operator_Symbol(Namet::Find_Name_For_Text("add")));
}

TEST_F(NametTest, Writing) {
  Name_Id n = Namet::Find_Name_For_Text("Oadd");
  Namet::Put_Name(n);
  Output::Put_Char(' ');
  Namet::Put_Name_Decoded(n);
  Output::Put_Char(' ');
  Namet::Put_Name_Debug_Image(n, "\"");
  Output::Put_Char(' ');
  // The debug image must cope with ids that have no entry: these three calls write a description
  // in angle brackets, without the quotes, where Put_Name_Debug_Image would write the text of a
  // valid name.
  Namet::Put_Name_Debug_Image(Types::No_Name, "\"");
  Namet::Put_Name_Debug_Image(Types::Error_Name, "\"");
  Namet::Put_Name_Debug_Image(First_Name_Id + 1'000, "\"");
  Namet::Put_Name_Debug_Image(n);
  EXPECT_EQ(Captured, "Oadd \"+\" \"Oadd\" <No_Name><Error_Name><invalid name -399998997>Oadd\n");
}

// What "-dh" writes of a table whose looked-up names lie on two chains, one
// of one name and one of two, with CHARS characters and ENTRIES entries.
std::string Two_Chains_Report(int chars, int entries) {
  // The three chain counts add up to all 65,536 chains. Only the two sizes vary between callers,
  // so a test using this must leave exactly one chain of one name and one of two.
  return "\n"
         "Number of hash chains of length  0 = 65534\n"
         "Number of hash chains of length  1 = 1\n"
         "Number of hash chains of length  2 = 1\n"
         "\n"
         "Average number of probes for lookup = 1.25\n"
         "Max_Chain_Length = 2\n"
         "Name_Chars'Length = " +
         std::to_string(chars) + "\nName_Entries'Length = " + std::to_string(entries) +
         "\nNsyms = 2\n";
}

TEST_F(NametTest, Statistics) {
  Namet::Find_Name_For_Text("ab");
  Namet::Find_Name_For_Text("\x60\xE2");
  Namet::Find_Name_For_Text("cd");
  // The debug flag is still off here, so nothing may be written.
  Namet::Report_Name_Table_Statistics();
  EXPECT_EQ(Captured, "");
  Debug::Store_Debug_Flag('h', true);
  Namet::Report_Name_Table_Statistics();
  // Each stored text takes its length plus one NUL: 256 × 2 = 512 for the one-character names and
  // 3 × 3 = 9 for the others make 521. The entries are 256 + 3. "ab" and its twin share hash
  // 16#30E2#, while "cd" has 16#31E4#.
  EXPECT_EQ(Captured, Two_Chains_Report(521, 259));
}

// The chains counted are those of the names the look-ups entered into the
// table as it is now: a name entered without a look-up is on none, and a
// reset table keeps nothing of what it held.  The hash of "ab" is (16#61#
// rotated left by 7) xor 16#62#; flipping bit 0 of the first character and
// bit 7 of the second keeps it.
TEST_F(NametTest, StatisticsCountTheLookedUpNamesOfTheTableAsItIs) {
  const std::string twin = "\x60\xE2";
  ASSERT_EQ(Namet::Name_Hash(twin), Namet::Name_Hash("ab"));
  for (int i = 0; i < 50; ++i) Namet::Find_Name_For_Text("gone_" + std::to_string(i));
  Namet::Reset_Name_Table();
  Namet::Find_Name_For_Text("ab");
  Namet::Enter_Name_For_Text(twin);
  Namet::Enter_Name_For_Text("cd");
  // The twin entered above is on no chain, so this look-up makes a second entry, which joins "ab"
  // on its chain. The empty text then forms the chain of one.
  Namet::Find_Name_For_Text(twin);
  Namet::Find_Name_For_Text("");
  Debug::Store_Debug_Flag('h', true);
  Namet::Report_Name_Table_Statistics();
  // Both twins, "ab" and "cd" take 3 characters each and the empty text just its NUL, so 512 + 12
  // + 1 = 525, with 256 + 5 entries. The fifty "gone_" names must not show in either number.
  EXPECT_EQ(Captured, Two_Chains_Report(525, 261));
}

TEST_F(NametTest, LockedTableRefusesNewNames) {
  Name_Id known = Namet::Find_Name_For_Text("known");
  Name_Id last = Namet::Last_Name_Id();
  Namet::Lock_Name_Table();
  // Locking moves the last id up by 100, so while the lock holds, Last_Name_Id does not tell the
  // id of the newest name. Unlocking takes the 100 back.
  EXPECT_EQ(Namet::Last_Name_Id(), last + 100);
  EXPECT_EQ(Namet::Find_Name_For_Text("known"), known);
  EXPECT_EQ(Exception_Name([] { Namet::Find_Name_For_Text("unknown"); }), Types::Assert_Failure);
  Namet::Unlock_Name_Table();
  EXPECT_EQ(Namet::Last_Name_Id(), last);
  Name_Id fresh = Namet::Find_Name_For_Text("unknown");
  // The refused look-up must leave nothing behind: the name gets the very next id after unlocking,
  // and a repeated look-up finds that same entry.
  EXPECT_EQ(fresh, last + 1);
  EXPECT_EQ(Namet::Find_Name_For_Text("unknown"), fresh);
}

}  // namespace
