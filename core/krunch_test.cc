/*
 * Checks the shortening of unit and file names against fixed results and against a slow reference,
 * then checks how file names are sorted into predefined, renaming and toolset kinds. Most
 * shortening cases go through Crunched, which works on its own copy of the name.
 * Shortened_Step_By_Step repeats only the word-cutting rule, so it is compared with results made
 * with the unit rules off. The last test passes name-table ids instead of plain text, after a
 * set-up call.
 */
#include "core/krunch.h"

#include <gtest/gtest.h>

#include <string>

#include "core/file_name_kinds.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/types.h"
#include "tests/support/support.h"

namespace {

struct Crunch_Case {
  const char* Name;
  int32_t Maximum;
  const char* Expected;
};

// Takes the name by value because Crunch_Name changes its argument in place; a caller can
// therefore compare the result with the string it passed in.
std::string Crunched(std::string name, int32_t maximum, bool no_predefined = false) {
  Krunch::Crunch_Name(name, maximum, no_predefined);
  return name;
}

TEST(KrunchTest, PredefinedAndUserNames) {
  // Letters come off the end of the longest word until the words together fit. The words of
  // "my_very_long_package_name" have 2, 4, 4, 7 and 4 letters; cutting them to 2 each leaves 10,
  // and the first two then lose one more, which gives m, v, lo, pa, na. A user name such as "a-b"
  // gets '~' for its hyphen, so that it differs from the short form of a predefined unit.
  const Crunch_Case cases[] = {
      {"ada-text_io", 8, "a-textio"},
      {"ada-strings-unbounded", 8, "a-strunb"},
      {"ada-characters-handling", 8, "a-chahan"},
      {"ada-wide_wide_text_io", 8, "a-ztexio"},
      {"ada-wide_text_io-editing", 8, "a-wtedit"},
      {"ada-wide_wide_text_io-editing", 8, "a-ztedit"},
      {"ada-wide_text_io-c", 8, "a-wt-c"},  // short enough after the rewrite
      {"ada-long_long_long_integer_text_io", 8, "a-llltio"},
      {"unchecked_conversion", 8, "unchconv"},
      {"unchecked_deallocation", 8, "unchdeal"},
      {"sequential_io", 8, "sequenio"},
      {"interfaces-c-strings", 8, "i-cstrin"},
      {"interfaces-c", 8, "i-c"},
      {"interfaces-vxworks", 8, "i-vxwork"},
      {"interfaces-java", 8, "i-java"},
      {"interfaces-fortran", 8, "i-fortra"},
      {"interfaces-packed_decimal", 8, "i-pacdec"},
      {"interfaces-cobol", 8, "i-cobol"},  // any other child keeps the maximum
      {"interfaces-x", 2, "i-"},           // fewer than 4 but over the maximum
      {"system-pack_100", 8, "s-pack100"},
      {"system-arith_128", 8, "s-arit128"},
      {"system-img_lll", 8, "s-img_lll"},
      {"system-compare_array_signed_128", 8, "s-casi128"},
      {"system-compare_array_8_128", 8, "s-ca8128"},
      {"system-tasking", 8, "s-taskin"},
      {"system-stalib", 8, "s-stalib"},
      {"system-storage_elements", 8, "s-stoele"},
      {"system-x", 8, "s-x"},
      {"system-", 8, "s-"},
      {"vorn-os_lib", 8, "v-os_lib"},
      {"vorn-directory_operations", 8, "v-dirope"},
      {"ada", 8, "ada"},
      {"my_very_long_package_name", 8, "mvlopana"},
      {"a-b", 8, "a~b"},
      {"s-x", 8, "s~x"},
      {"a-bcdefghij", 8, "abcdefgh"},
      {"short", 8, "short"},
      {"exactly8", 8, "exactly8"},
      {"wide_wide_char_sets", 8, "zchasets"},
      {"awide_wide_x_yyyyyyyy", 8, "awwixyyy"},  // "wide_wide" not a whole word
      {"abcdefghij", 0, ""},
  };
  for (const Crunch_Case& c : cases)
    EXPECT_EQ(Crunched(c.Name, c.Maximum), c.Expected) << c.Name << " / " << c.Maximum;
}

// With the unit rules off, "ada" is an ordinary word: 3 + 4 + 2 letters are one too many for 8, so
// "text" loses its last.
TEST(KrunchTest, NoPredefinedFlagSkipsTheUnitRules) {
  EXPECT_EQ(Crunched("ada-text_io", 8, true), "adatexio");
  EXPECT_EQ(Crunched("a-b", 8, true), "a-b");
  // The largest int32_t as maximum means that the name already fits, so its separators stay.
  EXPECT_EQ(Crunched("ada-text_io", 2'147'483'647, true), "ada-text_io");
  // Without the flag, a predefined name is crunched to 8 whatever the maximum.
  EXPECT_EQ(Crunched("ada-text_io", 2'147'483'647), "a-textio");
  EXPECT_EQ(Crunched("ada-strings", 2'147'483'647), "a-string");
}

TEST(KrunchTest, TiesCutTheFirstLongestWord) {
  // Four words of four letters to eight letters: each loses two, left first.
  EXPECT_EQ(Crunched("abcd_efgh_ijkl_mnop", 8), "abefijmn");
  // One cut beyond the result for 8: all words have two letters by then, and the first gives one
  // up.
  EXPECT_EQ(Crunched("abcd_efgh_ijkl_mnop", 7), "aefijmn");
  // Here the cutting stops before the last word's turn, so "mno" keeps three letters.
  EXPECT_EQ(Crunched("abcd_efgh_ijkl_mnop", 9), "abefijmno");
  // "bbbbb" drops to three letters first; it then ties with "aaa", and each loses one.
  EXPECT_EQ(Crunched("aaa_bbbbb_cc", 6), "aabbcc");
  // Blanks already in the text separate words but are not among the
  // separators subtracted from the length.
  EXPECT_EQ(Crunched("abc def", 4), "ade");
}

// The shortening done one character at a time, as the rule states it.
std::string Shortened_Step_By_Step(std::string name, int32_t maximum) {
  // The whole length, separators included, decides whether anything is done: "a_b" is kept at
  // maximum 3 but becomes "ab" at 2.
  if (static_cast<int32_t>(name.size()) <= maximum) return name;
  int32_t separators = 0;
  for (char& c : name)
    if (c == '-' || c == '_') {
      c = ' ';
      ++separators;
    }
  // Only blanks made from separators are subtracted. "abc def" at maximum 4 starts at 7, its own
  // blank included, and is cut down to "a de" before the blank is dropped.
  while (static_cast<int32_t>(name.size()) - separators > maximum) {
    size_t best_end = 0, best_length = 0, start = 0;
    // J also takes the value one past the end, which closes the last word as a blank would.
    for (size_t j = 0; j <= name.size(); ++j) {
      if (j == name.size() || name[j] == ' ') {
        // The strict comparison keeps the first of equally long words, which is the tie rule under
        // test.
        if (j - start > best_length) {
          best_length = j - start;
          best_end = j;
        }
        start = j + 1;
      }
    }
    // Blanks that were in the name from the start can keep the count above the maximum when no
    // letters remain, as with " " at maximum 0. Without this exit, best_end - 1 would wrap around.
    if (best_length == 0) break;
    name.erase(best_end - 1, 1);
  }
  std::string result;
  for (char c : name)
    if (c != ' ') result.push_back(c);
  return result;
}

TEST(KrunchTest, ShorteningAgreesWithTheStepByStepRule) {
  uint32_t seed = 12345;
  // A fixed seed and wrapping unsigned arithmetic give the same names on each run. The comma
  // operator updates the seed first, then yields 15 of its bits.
  auto next = [&seed] { return seed = seed * 1'103'515'245u + 12'345u, (seed >> 16) & 0x7fff; };
  for (int round = 0; round < 3000; ++round) {
    std::string name;
    int32_t length = 1 + static_cast<int32_t>(next() % 40);
    for (int32_t i = 0; i < length; ++i) {
      uint32_t r = next() % 10;
      // Letters run from 'b' to 'u', so no escape character can turn the shortening off. Blanks
      // appear only in every fourth round.
      name.push_back(r == 0   ? '_'
                     : r == 1 ? '-'
                     : r == 2 && round % 4 == 0
                         ? ' '  // a blank breaks words but counts as a character
                         : static_cast<char>('b' + next() % 20));
    }
    int32_t maximum = static_cast<int32_t>(next() % 12);
    // The flag is true because the reference knows nothing of the unit rules.
    EXPECT_EQ(Crunched(name, maximum, true), Shortened_Step_By_Step(name, maximum))
        << name << " / " << maximum;
  }
}

// The escape character stops the prefix rewrite as well as the shortening: "ada-" survives, and
// the name stays longer than 8.
TEST(KrunchTest, EscapeCharacterLeavesTheNameAsGiven) {
  std::string name =
      "ada-very_long\x1b"
      "name_here";
  std::string given = name;
  EXPECT_EQ(Crunched(name, 8), given);
  std::string user = "user_\x1b_long_unit_name";
  EXPECT_EQ(Crunched(user, 8), user);
}

TEST(KrunchTest, BufferMustStartAtIndexOne) {
  char text[] = "abc";
  int32_t length = 3;
  try {
    Krunch::Crunch_Name(text, 0, length, 8, false);
    // FAIL also leaves the test, so a call that raises nothing cannot pass unnoticed.
    FAIL() << "no check";
  } catch (const Types::Ada_Exception& e) {
    EXPECT_STREQ(e.Name, Types::Assert_Failure);
    EXPECT_EQ(e.Message, "krunch:32");
  }
}

TEST(KrunchTest, LongNamesAndOddBytes) {
  std::string many(10'000, 'x');
  // This makes 1250 words of seven letters, far more words than the 8 characters allowed, so most
  // must vanish entirely.
  for (size_t i = 7; i < many.size(); i += 8) many[i] = '_';
  EXPECT_EQ(Crunched(many, 8).size(), 8u);
  std::string binary;
  // 37 is odd, so the first 256 products modulo 256 take each byte value once, NUL and escape
  // included.
  for (int i = 0; i < 300; ++i) binary.push_back(static_cast<char>(i * 37));
  EXPECT_EQ(Crunched(binary, 8), binary);  // it holds an escape character
  for (char& c : binary)
    if (c == '\x1b') c = 'e';
  EXPECT_LE(Crunched(binary, 8).size(), 8u);
  EXPECT_EQ(Crunched("", 8), "");
  // Four characters exceed 2, so the separators are removed, and nothing else is left.
  EXPECT_EQ(Crunched("----", 2), "");
}

TEST(KrunchTest, FileNameKeepsItsExtension) {
  EXPECT_EQ(Krunch::Crunch_File_Name("ada-text_io.ads", 8), "a-textio.ads");
  // Only the last '.' starts the extension; ".1" belongs to the final word "name.1", which is cut
  // to "na".
  EXPECT_EQ(Krunch::Crunch_File_Name("my_very_long_package_name.1.ada", 8), "mvlopana.ada");
  // A leading '.' does not start an extension, so all four characters are the name, and they fit.
  EXPECT_EQ(Krunch::Crunch_File_Name(".adb", 8), ".adb");
}

TEST(FileNameKindsTest, PredefinedRenamingAndToolsetTexts) {
  using namespace File_Name_Kinds;
  // The first two flags are the expected answers with renamings counted as predefined and with
  // them left out.
  struct Kind_Case {
    const char* Name;
    bool Predefined, Predefined_No_Renamings, Renaming, Toolset;
  };
  // A one-letter prefix is accepted at any length tried here, even 21 characters, while
  // "interfaces.ads" is refused. The rows without an extension or with ".o" show that the
  // extension matters too.
  const Kind_Case cases[] = {
      {"a-textio.ads", true, true, false, false},
      {"s-arit128.ads", true, true, false, false},
      {"i-cstrings_longer.adb", true, true, false, false},
      {"system.ads", true, true, false, false},
      {"ada.ads", true, true, false, false},
      {"interfac.ali", true, true, false, false},
      {"interfaces.ads", false, false, false, false},  // 14 characters
      {"calendar.ads", true, false, true, false},
      {"text_io.ads", true, false, true, false},
      {"text_io", false, false, false, false},
      {"x-foo.ads", false, false, false, false},
      {"a-textio.o", false, false, false, false},
      {".ads", false, false, false, false},
      {"v-os_lib.ads", false, false, false, true},
      {"vorn.ads", false, false, false, true},
      {"vorn.o", false, false, false, false},
      {"vornx.ads", false, false, false, false},
  };
  for (const Kind_Case& c : cases) {
    EXPECT_EQ(Text_Is_Predefined_File(c.Name, true), c.Predefined) << c.Name;
    EXPECT_EQ(Text_Is_Predefined_File(c.Name, false), c.Predefined_No_Renamings) << c.Name;
    EXPECT_EQ(Text_Is_Renaming_File(c.Name), c.Renaming) << c.Name;
    EXPECT_EQ(Text_Is_Toolset_Library_File(c.Name), c.Toolset) << c.Name;
    // Internal has no column of its own: with renamings left out, it must equal predefined or
    // toolset.
    EXPECT_EQ(Text_Is_Internal_File(c.Name, false), c.Predefined_No_Renamings || c.Toolset)
        << c.Name;
  }
}

// Enter_Name_For_Text makes a new entry at each call, so the two "calendar.ads" lines pass
// different ids with the same text; only the flag should change the answer.
TEST(FileNameKindsTest, NameForms) {
  Test_Support::Start_Basic_Units();
  using namespace File_Name_Kinds;
  EXPECT_TRUE(Names_Internal_File(Namet::Enter_Name_For_Text("v-os_lib.adb")));
  EXPECT_TRUE(Names_Internal_File(Namet::Enter_Name_For_Text("calendar.ads"), true));
  EXPECT_FALSE(Names_Internal_File(Namet::Enter_Name_For_Text("calendar.ads"), false));
  EXPECT_TRUE(Names_Renaming_File(Namet::Enter_Name_For_Text("unchconv.ads")));
  EXPECT_TRUE(Names_Predefined_File(Namet::Enter_Name_For_Text("a-chahan.ads"), false));
  EXPECT_TRUE(Names_Toolset_Library_File(Namet::Enter_Name_For_Text("vorn.ali")));
  EXPECT_FALSE(Names_Toolset_Library_File(Namet::Enter_Name_For_Text("main.adb")));
}

}  // namespace
