/*
 * Tests the escape reader, the name lookups, the identifier and normalization checks and the
 * interning of escaped identifiers, mostly by walking tables of inputs with their expected
 * results. A test that needs a reader calls make for one language, sets options on it, and then
 * runs the code under test. Diagnostics travel from the reader through record_diagnostic and the
 * global reports pointer into the fixture's seen vector, which messages flattens into one string
 * for comparison. Since seen keeps growing until it is cleared, table loops that share a reader
 * clear it before each row. The pure lookups need no reader and are called directly.
 */
#include "compiler/cpp/charset-ucn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/reader_test_support.h"
#include "compiler/cpp/symtab.h"

namespace charset {
namespace {

// One diagnostic as the callback received it. The text is stored already formatted, because the
// argument list it is built from is usable only during the callback.
struct reported {
  int level;
  int reason;
  std::string text;
};

// Where record_diagnostic stores its entries. The callback is a plain function with no fixture
// argument, so the current test's vector has to be reached through a global. It is non-null only
// between make and TearDown.
std::vector<reported>* reports = nullptr;

// Diagnostic callback handed to make_reader. It writes through reports without a null check, so a
// diagnostic may only arrive once make has set that pointer.
bool record_diagnostic(preproc_reader*, int level, int reason, line_map::multi_range_location*,
                       const char* message, va_list* arguments) {
  const std::string text = reader_test::formatted_message(message, arguments);
  reports->push_back({level, reason, text});
  return true;
}

// Passing a null loose state selects the exact comparison, so case, blanks and hyphens all count.
int32_t exact(const std::string& name) {
  return lookup_unicode_name(name.data(), name.size(), nullptr);
}

// Owns the recorded diagnostics and ties them to the reader that the base fixture creates.
class UcnTest : public reader_test::ReaderFixture {
 protected:
  // The reader is released before reports is cleared, so a diagnostic raised during the release
  // still finds a live vector. This also runs after tests that never called make.
  void TearDown() override {
    release();
    reports = nullptr;
  }
  // Replaces the current reader with a new one for the given language and starts with an empty
  // record. Options set on the previous reader do not carry over, so a test has to set them after
  // this call.
  preproc_reader* make(int32_t language) {
    reports = nullptr;
    make_reader(language, record_diagnostic);
    seen.clear();
    // Recording starts only here, after the reader is complete, so seen holds nothing from its
    // construction.
    reports = &seen;
    return r;
  }

  struct escape_result {
    bool consumed;
    uint32_t code_point;
    size_t used;  // bytes consumed after the escape letter
  };
  // Reads the escape TEXT (starting with its backslash) at POSITION.
  escape_result escape(const std::string& text, int position = in_literal,
                       normalization_state* state = nullptr) {
    // Callers that don't care about normalization get a fresh state for each escape; passing one
    // in lets a test look at it afterwards or carry it over several escapes.
    normalization_state local;
    if (state == nullptr) state = &local;
    const unsigned char* start = reinterpret_cast<const unsigned char*>(text.data()) + 2;
    const unsigned char* p = start;
    // A value no table expects, so a call that forgets to write the code point shows up instead of
    // passing as 0.
    uint32_t c = 0xDEAD;
    const bool ok =
        _cpp_valid_ucn(r, &p, start + text.size() - 2, position, state, &c, nullptr, nullptr);
    return {ok, c, static_cast<size_t>(p - start)};
  }
  // Joins the records as level:text, one per line and in order of arrival, so one string
  // comparison checks the number, order, level and wording of the diagnostics. The reason is not
  // included; a test that cares about it reads seen directly.
  std::string messages() const {
    std::string all;
    for (const reported& m : seen) all += std::to_string(m.level) + ":" + m.text + "\n";
    return all;
  }

  std::vector<reported> seen;
};

// Covers both listed names and names computed from the code point. Hangul syllables follow 0xAC00
// + 588 * lead + 28 * vowel + tail: GAG is lead 0, vowel 0, tail 1, giving 0xAC01, while A has the
// nameless lead 11, giving 0xAC00 + 6468 = 0xC544. Ideograph names must carry the full hexadecimal
// code point and lie inside an ideograph range, so 4E0 and 4DC0 both fail. A trailing blank or
// lower case also fails.
TEST_F(UcnTest, ExactNames) {
  struct Case {
    const char* name;
    int32_t code_point;
  } cases[] = {
      {"LATIN SMALL LETTER A", 0x61},
      {"LATIN CAPITAL LETTER A WITH GRAVE", 0xC0},
      {"SPACE", 0x20},
      {"HANGUL SYLLABLE GAG", 0xAC01},
      {"HANGUL SYLLABLE GA", 0xAC00},
      {"HANGUL SYLLABLE HIH", 0xD7A3},
      {"HANGUL SYLLABLE A", 0xC544},
      {"CJK UNIFIED IDEOGRAPH-4E00", 0x4E00},
      {"CJK UNIFIED IDEOGRAPH-2EBF0", 0x2EBF0},
      {"CJK UNIFIED IDEOGRAPH-4DC0", -1},
      {"CJK UNIFIED IDEOGRAPH-", -1},
      {"CJK UNIFIED IDEOGRAPH-4E0", -1},
      {"CJK COMPATIBILITY IDEOGRAPH-F900", 0xF900},
      {"TANGUT IDEOGRAPH-18D08", 0x18D08},
      {"KHITAN SMALL SCRIPT CHARACTER-18CD5", 0x18CD5},
      {"NUSHU CHARACTER-1B170", 0x1B170},
      {"IDEOGRAPHIC DESCRIPTION CHARACTER SUBTRACTION", 0x31EF},
      {"LATIN CAPITAL LETTER GHA", 0x1A2},  // correction alias
      {"NULL", 0},                          // control alias
      {"LINE FEED", 0x0A},
      {"BYTE ORDER MARK", 0xFEFF},  // alternate alias
      {"NBSP", -1},                 // abbreviation
      {"LATIN SMALL LETTER", -1},
      {"LATIN SMALL LETTER A ", -1},
      {"latin small letter a", -1},
      {"", -1},
      {"ZZZZ", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(exact(c.name), c.code_point) << c.name;
}

// The fields of each data line of a Unicode Character Database file.
std::vector<std::vector<std::string>> database_lines(const std::string& file) {
  // A file that cannot be opened yields no lines and so an empty result, which EveryDatabaseName
  // uses to decide whether to skip.
  std::vector<std::vector<std::string>> lines;
  std::ifstream in("/usr/share/unicode/" + file);
  std::string line;
  while (std::getline(in, line)) {
    // Cuts a trailing comment. Without a '#', find returns npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, ';')) {
      // Trims blanks on both sides. For an all-blank field the first erase removes everything; the
      // second then computes npos + 1 = 0 and erases from 0 of an empty string, which is harmless.
      field.erase(0, field.find_first_not_of(' '));
      field.erase(field.find_last_not_of(' ') + 1);
      fields.push_back(field);
    }
    lines.push_back(fields);
  }
  return lines;
}

// Formats a code point as computed names spell it: upper case, padded to at least four digits and
// longer when needed, so 0x4E00 gives 4E00 and 0x2EBF0 gives 2EBF0.
std::string upper_hex(uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", c);
  return text;
}

// Every name of the Unicode Character Database (a superset of what
// Python's unicodedata knows here), every name alias of the kinds
// correction, control and alternate, and the names 15.1 adds: each maps to
// its code point, exactly and loosely; abbreviations and figments do not.
TEST_F(UcnTest, EveryDatabaseName) {
  const auto data = database_lines("UnicodeData.txt");
  if (data.empty()) GTEST_SKIP() << "no Unicode Character Database here";
  std::map<std::string, uint32_t> names;
  // The tail list starts with an empty name, so that index 0 means a syllable without a final
  // consonant. The lists are filled in file order and later indexed by jamo number, so they rely
  // on Jamo.txt being in ascending order.
  std::vector<std::string> jamo_l, jamo_v, jamo_t{""};
  for (const auto& fields : database_lines("Jamo.txt")) {
    const uint32_t c = std::stoul(fields[0], nullptr, 16);
    // getline yields no final field when a line ends right at its ';', so a jamo with an empty
    // name may have only one field.
    const std::string name = fields.size() > 1 ? fields[1] : "";
    if (c >= 0x1100 && c < 0x1100 + 19) jamo_l.push_back(name);
    if (c >= 0x1161 && c < 0x1161 + 21) jamo_v.push_back(name);
    if (c >= 0x11A8 && c < 0x11A8 + 27) jamo_t.push_back(name);
  }
  // 19 leads, 21 vowels and 27 tails plus the empty one make 68. The syllable arithmetic below
  // indexes these lists unchecked, so a missing or incomplete Jamo.txt has to stop the test here.
  ASSERT_EQ(jamo_l.size() + jamo_v.size() + jamo_t.size(), 68u);
  // Large ranges are given as two lines, First and Last. The start is remembered here until the
  // Last line arrives, and the names of the whole range are then generated.
  uint32_t first = 0;
  for (const auto& fields : data) {
    const uint32_t c = std::stoul(fields[0], nullptr, 16);
    const std::string& name = fields[1];
    if (name.find(", First>") != std::string::npos) {
      first = c;
      continue;
    }
    if (name.find(", Last>") != std::string::npos) {
      for (uint32_t x = first; x <= c; ++x) {
        // The prefix also matches the ideograph extensions, whose range labels go on after these
        // words. Ranges that match none of the three prefixes add no names.
        if (name.rfind("<CJK Ideograph", 0) == 0)
          names["CJK UNIFIED IDEOGRAPH-" + upper_hex(x)] = x;
        if (name.rfind("<Tangut Ideograph", 0) == 0) names["TANGUT IDEOGRAPH-" + upper_hex(x)] = x;
        if (name.rfind("<Hangul Syllable", 0) == 0) {
          // Splits the syllable index into lead, vowel and tail, with 588 = 21 * 28 syllables for
          // each lead. For 0xAC01 the index is 1, so the parts are 0, 0 and 1, which spell G + A +
          // G.
          const uint32_t s = x - 0xAC00;
          names["HANGUL SYLLABLE " + jamo_l[s / 588] + jamo_v[s % 588 / 28] + jamo_t[s % 28]] = x;
        }
      }
      continue;
    }
    // Labels in angle brackets, such as the one for control characters, are not names. Controls
    // get their names from the alias file below.
    if (name[0] != '<') names[name] = c;
  }
  // Added by hand so that the test also works with an installed database older than 15.1. With a
  // newer one these assignments only repeat entries that are already there.
  for (uint32_t x = 0x2EBF0; x <= 0x2EE5D; ++x) names["CJK UNIFIED IDEOGRAPH-" + upper_hex(x)] = x;
  names["IDEOGRAPHIC DESCRIPTION CHARACTER SURROUND FROM RIGHT"] = 0x2FFC;
  names["IDEOGRAPHIC DESCRIPTION CHARACTER ROTATION"] = 0x2FFF;
  std::set<std::string> excluded_aliases;
  for (const auto& fields : database_lines("NameAliases.txt")) {
    // The fields are code point, alias and kind. A kept alias becomes a further key for its code
    // point, next to the regular name if there is one.
    if (fields[2] == "abbreviation" || fields[2] == "figment")
      excluded_aliases.insert(fields[1]);
    else
      names[fields[1]] = std::stoul(fields[0], nullptr, 16);
  }
  // Guards against a truncated or misparsed database, with which the loop below would pass while
  // checking very little.
  ASSERT_GT(names.size(), 140000u);
  for (const auto& [name, c] : names) {
    ASSERT_EQ(exact(name), static_cast<int32_t>(c)) << name;
    std::string loose = name;
    // Changes case and blanks but keeps hyphens, so LATIN SMALL LETTER A becomes
    // latin_small_letter_a, and names that differ only in a significant hyphen stay distinct.
    for (char& ch : loose) ch = ch == ' ' ? '_' : static_cast<char>(std::tolower(ch));
    char canonical[max_unicode_name_length + 1];
    ASSERT_EQ(_cpp_uname2c_uax44_lm2(loose.data(), loose.size(), canonical),
              static_cast<int32_t>(c))
        << loose;
    // The canonical name has to be the very key that was looked up. For an alias that is the alias
    // itself, not the character's regular name.
    ASSERT_EQ(name, canonical) << loose;
  }
  // An excluded alias may have the same spelling as a real name or a kept alias; the lookup then
  // rightly succeeds, so such spellings are left out.
  for (const std::string& alias : excluded_aliases)
    if (names.count(alias) == 0) {
      EXPECT_EQ(exact(alias), -1) << alias;
    }
}

// Medial hyphens are ignored, with the exception that O-E and OE name the two different vowels
// U+1180 and U+116C. The hyphen in TIBETAN LETTER -A follows a blank and so is not medial: it must
// count, or U+0F60 and U+0F68 could not be told apart.
TEST_F(UcnTest, LooseNames) {
  struct Case {
    const char* name;
    int32_t code_point;
    const char* canonical;
  } cases[] = {
      {"latin small letter a", 0x61, "LATIN SMALL LETTER A"},
      {"LatinSmall_Letter_A", 0x61, "LATIN SMALL LETTER A"},
      {"hangul syllable gag", 0xAC01, "HANGUL SYLLABLE GAG"},
      {"cjk unified ideograph-4e00", 0x4E00, "CJK UNIFIED IDEOGRAPH-4E00"},
      {"HANGUL JUNGSEONG O-E", 0x1180, "HANGUL JUNGSEONG O-E"},
      {"hangul jungseong oe", 0x116C, "HANGUL JUNGSEONG OE"},
      {"hangul_jungseong_o-e", 0x1180, "HANGUL JUNGSEONG O-E"},
      {"tibetan letter -a", 0xF60, "TIBETAN LETTER -A"},
      {"tibetan letter a", 0xF68, "TIBETAN LETTER A"},
      {"no such character", -1, ""},
  };
  for (const Case& c : cases) {
    // Left uninitialised on purpose of the check: the failing row expects an empty string, so the
    // lookup must terminate the buffer even when nothing matches.
    char canonical[max_unicode_name_length + 1];
    EXPECT_EQ(_cpp_uname2c_uax44_lm2(c.name, std::strlen(c.name), canonical), c.code_point)
        << c.name;
    EXPECT_STREQ(canonical, c.canonical) << c.name;
  }
}

// In a literal even a malformed escape is consumed and yields a placeholder, so reading can go on
// behind it; the placeholder depends on the error, for instance 1 for missing digits and 0xC0 for
// an unknown name. Leading zeros don't count towards overflow: ten digits ending in 41 are fine,
// while 110000000 needs more than 32 bits and is rejected. An unknown name that matches loosely
// yields the matched character along with a suggestion.
TEST_F(UcnTest, LiteralEscapes) {
  make(reader::cxx23_iso);
  struct Case {
    const char* text;
    bool consumed;
    uint32_t code_point;
    size_t used;
    const char* messages;
  } cases[] = {
      {"\\u00E9", true, 0xE9, 4, ""},
      {"\\U0001F600", true, 0x1F600, 8, ""},
      {"\\u{0000000041}", true, 0x41, 12, ""},
      {"\\u{110000000}", true, 1, 11, "3:\\u{110000000} is not a valid universal character\n"},
      {"\\u{}", true, 0, 2, "3:empty delimited escape sequence\n"},
      {"\\u{41", true, 1, 3, "3:'\\u{' not terminated with '}' after \\u{41\n"},
      {"\\u12", true, 1, 2, "3:incomplete universal character name \\u12\n"},
      {"\\uD800", true, 1, 4, "3:\\uD800 is not a valid universal character\n"},
      {"\\U00110000", true, 0x110000, 8, "2:\\U00110000 is outside the UCS codespace\n"},
      {"\\N{LATIN SMALL LETTER A}", true, 0x61, 22, ""},
      {"\\N{latin small letter a}", true, 0x61, 22,
       "3:\\N{latin small letter a} is not a valid universal character\n"
       "5:did you mean \\N{LATIN SMALL LETTER A}?\n"},
      {"\\N{NO SUCH THING}", true, 0xC0, 15,
       "3:\\N{NO SUCH THING} is not a valid universal character\n"},
      {"\\N{}", true, 0x40, 2, "3:empty named universal character escape sequence\n"},
      {"\\N{ABC", true, 1, 4, "3:'\\N{' not terminated with '}' after \\N{ABC\n"},
      {"\\N12", true, 1, 2,
       "3:'\\N' not followed by '{'\n3:incomplete universal character name \\N12\n"},
  };
  for (const Case& c : cases) {
    seen.clear();
    const escape_result got = escape(c.text);
    EXPECT_EQ(got.consumed, c.consumed) << c.text;
    EXPECT_EQ(got.code_point, c.code_point) << c.text;
    EXPECT_EQ(got.used, c.used) << c.text;
    EXPECT_EQ(messages(), c.messages) << c.text;
  }
}

TEST_F(UcnTest, LiteralEscapesInC) {
  make(reader::c23_iso);
  EXPECT_EQ(escape("\\N{LATIN SMALL LETTER A}").code_point, 1u);
  EXPECT_EQ(messages(), "3:\\N{LATIN SMALL LETTER A} is not a valid universal character\n");
  seen.clear();
  EXPECT_EQ(escape("\\u0024").code_point, 0x24u);
  EXPECT_EQ(messages(), "");
  seen.clear();
  EXPECT_EQ(escape("\\N{ABC").code_point, 1u);
  EXPECT_EQ(messages(),
            "3:'\\N{' not terminated with '}' after \\N{ABC\n"
            "3:\\N{ABC is not a valid universal character\n");
  make(reader::c89_iso);
  escape("\\u00C0");
  EXPECT_EQ(messages(), "0:universal character names are only valid in C++ and C99\n");
}

// The language notes, the pedantic warnings and the forms a language
// does not allow.
TEST_F(UcnTest, EscapesByLanguage) {
  // Each row gets its own reader, since both the language and the pedantic option are part of the
  // case.
  struct Case {
    int32_t language;
    bool pedantic;
    const char* text;
    int position;
    bool consumed;
    uint32_t code_point;
    const char* messages;
  } cases[] = {
      {reader::c99_iso, false, "\\u00C0", in_literal, true, 0xC0, ""},
      {reader::cxx20_iso, true, "\\u{41}", in_literal, true, 0x41,
       "2:delimited escape sequences are only valid in C++23\n"},
      {reader::cxx20_iso, true, "\\N{LATIN SMALL LETTER A}", in_literal, true, 0x61,
       "2:named universal character escapes are only valid in C++23\n"},
      {reader::cxx23_iso, true, "\\u{41}", in_literal, true, 0x41, ""},
      {reader::cxx17_iso, false, "\\U00110000", in_literal, true, 0x110000, ""},
      {reader::cxx20_extended, false, "\\U00110000", in_literal, true, 0x110000,
       "2:\\U00110000 is outside the UCS codespace\n"},
      // Strict ISO before C++23 has no braces in identifiers.
      {reader::cxx20_iso, false, "\\u{C0}", identifier_later, false, 0, ""},
      {reader::cxx20_iso, false, "\\N{LATIN CAPITAL LETTER A WITH GRAVE}", identifier_later, false,
       0, ""},
      {reader::cxx20_extended, false, "\\N{LATIN CAPITAL LETTER A WITH GRAVE}", identifier_later,
       true, 0xC0, ""},
      {reader::cxx20_extended, false, "\\N{LATIN CAPITAL LETTER A WITH-GRAVE}", identifier_later,
       false, 0,
       "0:\\N{LATIN CAPITAL LETTER A WITH-GRAVE} is not a valid universal character; treating it "
       "as separate tokens\n5:did you mean \\N{LATIN CAPITAL LETTER A WITH GRAVE}?\n"},
      {reader::c11_iso, false, "\\u0040", identifier_later, true, 0x40,
       "3:universal character \\u0040 is not valid in an identifier\n"},
      {reader::c11_iso, false, "\\u0041", identifier_later, true, 1,
       "3:\\u0041 is not a valid universal character\n"},
  };
  for (const Case& c : cases) {
    make(c.language);
    // Has to follow make, which replaces the reader and its options.
    r->options.pedantic_warnings = c.pedantic;
    const escape_result got = escape(c.text, c.position);
    EXPECT_EQ(got.consumed, c.consumed) << c.language << " " << c.text;
    EXPECT_EQ(got.code_point, c.code_point) << c.language << " " << c.text;
    EXPECT_EQ(messages(), c.messages) << c.language << " " << c.text;
  }

  make(reader::c99_iso);
  r->options.warn_c90_c99_compat = 1;
  escape("\\u00C0");
  EXPECT_EQ(messages(), "0:C99's universal character names are incompatible with C90\n");
  make(reader::cxx11_iso);
  r->options.warn_traditional_c = true;
  escape("\\u00C0");
  escape("\\u00C0", identifier_later);
  // One escape in a literal and one in an identifier must together raise a single diagnostic. The
  // assertion also protects the indexing of seen below.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].reason, 6);
  EXPECT_EQ(seen[0].text, "the meaning of '\\u' is different in traditional C");
}

// '$' written as an escape: accepted with the pedantic warning once.
TEST_F(UcnTest, DollarEscape) {
  make(reader::c11_extended);
  normalization_state state;
  // A starting value other than '$', so that the check for 0x24 at the end proves that the escape
  // updated the state.
  state.previous = 0xC0;
  EXPECT_EQ(escape("\\u0024", identifier_later, &state).code_point, 0x24u);
  EXPECT_EQ(escape("\\u0024", identifier_later, &state).code_point, 0x24u);
  EXPECT_EQ(messages(), "2:'$' in identifier or number\n");
  EXPECT_EQ(state.previous, 0x24u);
  make(reader::c11_extended);
  // With dollars disallowed, the same escape draws the ordinary message for invalid characters
  // instead of the pedantic one about '$'.
  r->options.dollars_in_identifiers = false;
  escape("\\u0024", identifier_later);
  EXPECT_EQ(messages(), "3:universal character \\u0024 is not valid in an identifier\n");
}

// With a walker that stands at the first character after the escape
// letter, the character's range ends at the escape's last character.
TEST_F(UcnTest, EscapeRanges) {
  make(reader::cxx23_iso);
  struct Case {
    const char* text;
    line_map::location_t finish;
  } cases[] = {{"\\u00E9", 103},
               {"\\U0001F600", 107},
               {"\\u{E9}", 103},
               {"\\N{LATIN SMALL LETTER E WITH ACUTE}", 132}};
  for (const Case& c : cases) {
    // The backslash stands at 98, the letter at 99 and the next character at 100. The finish is
    // thus 99 plus the characters after the letter: four digits end at 103, and the 31-character
    // name with its two braces ends at 132.
    literal_location_walker walker{100, 1};
    line_map::source_span range{98, 99};
    normalization_state state;
    const std::string text = c.text;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + 2;
    uint32_t code_point;
    EXPECT_TRUE(_cpp_valid_ucn(r, &p, p + text.size() - 2, in_literal, &state, &code_point, &range,
                               &walker));
    EXPECT_EQ(range.start, 98u) << c.text;
    EXPECT_EQ(range.finish, c.finish) << c.text;
  }
  // The boundary where locations stop carrying columns: the first call returns 0x60000000 and
  // still advances by one step, but from 0x60000040 on the walker stays put.
  literal_location_walker walker{0x60000000, 0x40};
  EXPECT_EQ(next_literal_location(&walker), 0x60000000u);
  EXPECT_EQ(next_literal_location(&walker), 0x60000040u);
  EXPECT_EQ(next_literal_location(&walker), 0x60000040u);
}

// In an identifier a malformed escape is refused rather than replaced, so that its characters can
// be lexed as separate tokens. A well-formed escape for an unsuitable character is still consumed
// and keeps its code point, with a message. Unknown names go both ways: the lower-case spelling is
// refused, while the upper-case one ending in GRAV is consumed as 0xC0.
TEST_F(UcnTest, IdentifierEscapes) {
  make(reader::cxx23_iso);
  struct Case {
    const char* text;
    int position;
    bool consumed;
    uint32_t code_point;
    const char* messages;
  } cases[] = {
      {"\\u00C0", identifier_start, true, 0xC0, ""},
      {"\\u0300", identifier_later, true, 0x300, ""},
      {"\\u0300", identifier_start, true, 0x300,
       "3:universal character \\u0300 is not valid at the start of an identifier\n"},
      {"\\u0041", identifier_later, true, 0x41,
       "3:universal character \\u0041 is not valid in an identifier\n"},
      {"\\u00D7", identifier_later, true, 0xD7,
       "3:universal character \\u00D7 is not valid in an identifier\n"},
      {"\\u12", identifier_later, false, 0, ""},
      {"\\u{}", identifier_later, false, 0,
       "0:empty delimited escape sequence; treating it as separate tokens\n"},
      {"\\u{C0", identifier_later, false, 0,
       "0:'\\u{' not terminated with '}' after \\u{C0; treating it as separate tokens\n"},
      {"\\N{LATIN CAPITAL LETTER A WITH GRAVE}", identifier_start, true, 0xC0, ""},
      {"\\N{latin capital letter a with grave}", identifier_later, false, 0,
       "0:\\N{latin capital letter a with grave} is not a valid universal character; treating "
       "it as separate tokens\n"},
      {"\\N{LATIN CAPITAL LETTER A WITH GRAV}", identifier_later, true, 0xC0,
       "3:\\N{LATIN CAPITAL LETTER A WITH GRAV} is not a valid universal character\n"},
      {"\\N{}", identifier_later, false, 0,
       "0:empty named universal character escape sequence; treating it as separate tokens\n"},
      {"\\N12", identifier_later, false, 0, ""},
  };
  for (const Case& c : cases) {
    seen.clear();
    const escape_result got = escape(c.text, c.position);
    EXPECT_EQ(got.consumed, c.consumed) << c.text;
    EXPECT_EQ(got.code_point, c.code_point) << c.text;
    // A refused escape must leave the position where it was, because the caller goes on lexing
    // from there.
    if (!got.consumed) {
      EXPECT_EQ(got.used, 0u) << c.text;
    }
    EXPECT_EQ(messages(), c.messages) << c.text;
  }
}

// Feeds whole identifiers through one state and checks the level after the last character. A
// Hangul syllable without a tail composes with a following tail, as U+AC00 and U+11A8 make U+AC01;
// U+AC01 already has its tail, so nothing composes there and the level stays at its best.
TEST_F(UcnTest, NormalizationLevels) {
  make(reader::cxx23_iso);
  struct Case {
    std::vector<uint32_t> identifier;
    int32_t level;
  } cases[] = {
      {{0xE9}, normalized_kc},
      {{0x212B}, normalized_none},                // ANGSTROM SIGN, not in NFC
      {{'e', 0x301}, normalized_none},            // composes to U+00E9
      {{0xFB01}, normalized_c},                   // LATIN SMALL LIGATURE FI: NFC, not NFKC
      {{0x1100, 0x1161}, normalized_identifier},  // jamo that compose to a syllable
      {{0xAC00, 0x11A8}, normalized_identifier},
      {{0xAC01, 0x11A8}, normalized_kc},
      {{0xE0, 0x323, 0x301}, normalized_kc},
      {{0xE0, 0x301, 0x323}, normalized_none},  // combining classes out of order
  };
  for (const Case& c : cases) {
    normalization_state state;
    for (uint32_t ch : c.identifier) {
      // identifier_char_validity answers 0 for ASCII letters, so the state is set by hand to what
      // a plain letter leaves behind. Without it the accent after 'e' would have no base to
      // compose with.
      if (ch < 0x80) {
        state.previous = ch;
        state.previous_class = 0;
      } else {
        EXPECT_NE(identifier_char_validity(r, ch, &state), 0) << std::hex << ch;
      }
    }
    EXPECT_EQ(state.level, c.level) << std::hex << c.identifier[0];
  }
  EXPECT_EQ(messages(), "");
}

// The same character can differ by language: U+1F600 is valid in C11 but not in C99 or C++23.
// ASCII letters give 0, so callers have to deal with them before asking.
TEST_F(UcnTest, ValidityByLanguage) {
  struct Case {
    int32_t language;
    bool pedantic;
    uint32_t c;
    int validity;
  } cases[] = {
      {reader::cxx23_iso, false, 0xC0, 1},   {reader::cxx23_iso, false, 0x300, 2},
      {reader::cxx23_iso, false, 0xD7, 0},   {reader::cxx23_iso, false, 0x41, 0},
      {reader::c99_iso, true, 0x660, 2},      // a C99 digit
      {reader::c99_iso, true, 0x1F600, 0},    // not in C99's list
      {reader::c11_iso, true, 0x1F600, 1},    // in C11's ranges
      {reader::c11_iso, true, 0x300, 2},      // C11: not first
      {reader::cxx23_iso, true, 0x1F600, 0},  // not XID
      {reader::cxx23_iso, true, 0x200D, 2},   // ZERO WIDTH JOINER: XID_Continue in 15.1
      {reader::cxx23_iso, true, 0x2EBF0, 1},  // CJK Extension I, new in 15.1
  };
  for (const Case& c : cases) {
    make(c.language);
    r->options.pedantic_warnings = c.pedantic;
    normalization_state state;
    EXPECT_EQ(identifier_char_validity(r, c.c, &state), c.validity)
        << c.language << " " << std::hex << c.c;
  }
}

// Unlike identifier_char_validity, this property covers ASCII too and depends on no reader or
// language. Values beyond the last code point give 0 rather than being an error.
TEST_F(UcnTest, XidProperty) {
  struct Case {
    uint32_t c;
    int property;
  } cases[] = {{'a', 3},     {'Z', 3},      {'5', 2},      {'_', 2},    {'$', 0},
               {0xC0, 3},    {0x300, 2},    {0xD7, 0},     {0x200D, 2}, {0x4E00, 3},
               {0x1F600, 0}, {0x10FFFF, 0}, {0x110000, 0}, {0x2EBF0, 3}};
  for (const Case& c : cases) EXPECT_EQ(codepoint_xid_property(c.c), c.property) << std::hex << c.c;
}

TEST_F(UcnTest, Utf8IdentifierCharacters) {
  // The two bytes decode as (0x03 << 6) | 0x17 = 0xD7, the multiplication sign, which is valid in
  // a literal but not in an identifier.
  const std::string times = "\xC3\x97";  // U+00D7
  // Returns the result together with the number of bytes consumed, so that each check also shows
  // whether the position moved.
  const auto read = [&](const std::string& text, int position, uint32_t* c) {
    normalization_state state;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* start = p;
    const bool ok = read_utf8_identifier_char(r, &p, start + text.size(), position, &state, c);
    return std::make_pair(ok, static_cast<size_t>(p - start));
  };
  uint32_t c;
  make(reader::c23_iso);
  // C ends the identifier silently before such a character and leaves it unread, whereas C++ below
  // consumes it and reports an error.
  EXPECT_EQ(read(times, identifier_later, &c), std::make_pair(false, size_t{0}));
  EXPECT_EQ(messages(), "");
  EXPECT_EQ(read(times, in_literal, &c), std::make_pair(true, size_t{2}));
  EXPECT_EQ(c, 0xD7u);
  EXPECT_EQ(read("\xFF", identifier_later, &c), std::make_pair(false, size_t{0}));
  EXPECT_EQ(read("", identifier_later, &c), std::make_pair(false, size_t{0}));
  make(reader::cxx23_iso);
  EXPECT_EQ(read(times, identifier_later, &c), std::make_pair(true, size_t{2}));
  EXPECT_EQ(messages(), "3:extended character " + times + " is not valid in an identifier\n");
  seen.clear();
  EXPECT_EQ(read("\xCC\x80", identifier_start, &c), std::make_pair(true, size_t{2}));
  EXPECT_EQ(messages(),
            "3:extended character \xCC\x80 is not valid at the start of an identifier\n");
}

TEST_F(UcnTest, InternIdentifier) {
  make(reader::cxx23_iso);
  // Copies the node's spelling by its length, giving the UTF-8 form under which the identifier was
  // interned.
  const auto intern = [&](const std::string& spelling) {
    const symtab::ident_node* node =
        intern_ucn_identifier(r, reinterpret_cast<const unsigned char*>(spelling.data()),
                              static_cast<uint32_t>(spelling.size()));
    return std::string(reinterpret_cast<const char*>(node->spelling), node->length);
  };
  EXPECT_EQ(intern("a\\u00C0b"),
            "a\xC3\x80"
            "b");
  // U+1F600 is no identifier character in C++23, yet it is converted without complaint: interning
  // only rewrites the escapes.
  EXPECT_EQ(intern("\\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(intern("x\\u{E9}"), "x\xC3\xA9");
  EXPECT_EQ(intern("\\N{LATIN SMALL LETTER E WITH ACUTE}z"), "\xC3\xA9z");
  // An unknown name becomes code point 1 here, not the 0xC0 placeholder that _cpp_valid_ucn
  // yields, and no diagnostic is raised.
  EXPECT_EQ(intern("\\N{NO SUCH}"), "\x01");
  EXPECT_EQ(intern("d\\u0024"), "d$");
  EXPECT_EQ(messages(), "");
}

}  // namespace
}  // namespace charset
