/*
 * Runs string literals, character constants and source ranges through the interpretation functions
 * of a real reader and compares the results as short texts. A test first calls make(), which
 * empties the shared list of diagnostics, builds a reader for one language, lets the test adjust
 * options and only then opens the converters. The helpers units(), constant() and ranges_of() wrap
 * source spellings in the structures the functions expect and turn the results into hexadecimal or
 * columns. Diagnostics arrive through a callback in the shared list, so a test can check both the
 * value and what was said about it.
 */
#include "compiler/cpp/charset-literals.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/lexer-state.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/reader_test_support.h"

namespace charset {
namespace {

// The diagnostics since the last clear, in order of arrival. make() empties the list; a test that
// keeps one reader for several checks must empty it itself.
std::vector<std::string> reported;

// Formats the message during the callback, while ARGUMENTS is still valid, and stores plain text.
// An entry reads like "2:0: unknown escape sequence: '\q' [escaped]": level, reason, text, and a
// suffix when the location asks for escaped output.
bool record(preproc_reader*, int level, int reason, line_map::multi_range_location* where,
            const char* message, va_list* arguments) {
  const std::string text = reader_test::formatted_message(message, arguments);
  reported.push_back(std::to_string(level) + ":" + std::to_string(reason) + ": " + text +
                     (where->escape_on_output ? " [escaped]" : ""));
  return true;
}

std::string hex(const unsigned char* bytes, size_t length) {
  std::string out;
  // A blank, two digits and the terminating null fill the four bytes exactly.
  char digits[4];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%s%02X", i == 0 ? "" : " ", bytes[i]);
    out += digits;
  }
  return out;
}

class LiteralInterpretationTest : public reader_test::ReaderFixture {
 protected:
  // A reader of LANGUAGE whose options SET may change before its
  // converters open.
  template <typename Set>
  void make(int32_t language, Set set) {
    // Emptied before the reader exists, so anything reported while it is set up also counts
    // against the test.
    reported.clear();
    make_reader(language, record);
    set(*reader::get_reader_options(r));
    reader::finish_reader_options(r);
    open_reader_converters(r);
  }
  // The language's defaults with no option changed. The expected units after such a call are in
  // big-endian order.
  void make(int32_t language = reader::c17_extended) {
    make(language, [](reader::reader_options&) {});
  }
  // The code units of SPELLINGS as one literal of KIND, in hexadecimal;
  // "failed" when interpretation fails.
  std::string units(std::vector<std::string> spellings, int kind = lex::CPP_STRING) {
    // The entries point into SPELLINGS, which is a by-value parameter and so outlives the call
    // below.
    std::vector<literal_string> from;
    for (const std::string& s : spellings)
      from.push_back(
          {static_cast<uint32_t>(s.size()), reinterpret_cast<const unsigned char*>(s.data())});
    literal_string to{};
    // On failure TO is not read or freed; on success its text is a malloc block that belongs to
    // this helper. The length includes the terminator, so "a" gives "61 00".
    if (!interpret_string(r, from.data(), from.size(), &to, kind)) return "failed";
    std::string out = hex(to.text, to.length);
    std::free(const_cast<unsigned char*>(to.text));
    return out;
  }
  // The value of the character constant SPELLING of KIND, its characters
  // and signedness as "value/characters/u or s".
  std::string constant(const std::string& spelling, int kind = lex::CPP_CHAR) {
    preproc_token token{};
    token.kind = static_cast<uint8_t>(kind);
    token.val.str.length = static_cast<uint32_t>(spelling.size());
    token.val.str.text = reinterpret_cast<const unsigned char*>(spelling.data());
    // Starts at 99 so that a character count left unwritten would show up in the compared text.
    unsigned characters = 99;
    int is_unsigned = 99;
    const uint32_t value = interpret_char_constant(r, &token, &characters, &is_unsigned);
    char text[64];
    // The value prints as 32 unsigned bits, so a negative constant shows its sign extension: -1
    // becomes FFFFFFFF.
    std::snprintf(text, sizeof text, "%X/%u/%s", value, characters, is_unsigned ? "u" : "s");
    return text;
  }
};

TEST_F(LiteralInterpretationTest, EscapesInPlainStrings) {
  make();
  // The last unit of each expectation is the terminator. In "\18" the octal escape stops at 8,
  // which is no octal digit, and leaves 01 followed by the character 38.
  const struct {
    const char* spelling;
    const char* units;
  } cases[] = {
      {R"("a\x41")", "61 41 00"},
      {R"("\\\'\"\?")", "5C 27 22 3F 00"},
      {R"("\a\b\f\n\r\t\v\e\E")", "07 08 0C 0A 0D 09 0B 1B 1B 00"},
      {R"("\(\[\{\%")", "28 5B 7B 25 00"},
      {R"("\101\0\18\o{101}\x{41}")", "41 00 01 38 41 41 00"},
      // Octal escapes take three digits at most.
      {R"("\1012")", "41 32 00"},
      {R"("\u00E9\U0001F600")", "C3 A9 F0 9F 98 80 00"},
      {R"(u8"\u00E9")", "C3 A9 00"},
      // Raw strings keep their backslashes; the delimiter goes.
      {R"(R"x(a\n)x")", "61 5C 6E 00"},
      {R"*(u8R"(\)")*", "5C 00"},
      {R"("")", "00"},
  };
  for (const auto& c : cases) EXPECT_EQ(units({c.spelling}), c.units) << c.spelling;
  // Adjacent literals become one string with a single terminator. The \x63 cannot run on into the
  // next literal, because each spelling is interpreted on its own.
  EXPECT_EQ(units({R"("ab")", R"("\x63")", R"(u8"d")"}), "61 62 63 64 00");
  EXPECT_EQ(reported, std::vector<std::string>{});
}

TEST_F(LiteralInterpretationTest, WideAndUnicodeStringsTakeTheTargetsByteOrder) {
  make(reader::c17_extended, [](reader::reader_options& o) { o.target_big_endian = false; });
  // The wide character has four bytes here, so 0x100 is 00 01 00 00 with the low byte first.
  EXPECT_EQ(units({R"(L"\x100")"}, lex::CPP_WSTRING), "00 01 00 00 00 00 00 00");
  EXPECT_EQ(units({R"(u"\U0001F600")"}, lex::CPP_STRING16), "3D D8 00 DE 00 00");
  make();
  // U+1F600 needs a surrogate pair in UTF-16: less 0x10000 it is 0xF600, whose upper ten bits 0x3D
  // give D83D and whose lower ten bits 0x200 give DE00.
  EXPECT_EQ(units({R"(u"\U0001F600")"}, lex::CPP_STRING16), "D8 3D DE 00 00 00");
  EXPECT_EQ(units({R"(U"a")"}, lex::CPP_STRING32), "00 00 00 61 00 00 00 00");
  // Octal 777 is 0x1FF, which fits a wide unit, so no range message is expected; the same escape
  // in a narrow string is reported in the next test.
  EXPECT_EQ(units({R"(L"\777")"}, lex::CPP_WSTRING), "00 00 01 FF 00 00 00 00");
  // The user-defined kinds read as their plain kinds.
  EXPECT_EQ(units({R"(u"a"_s)"}, lex::CPP_STRING16_USERDEF), "00 61 00 00");
  EXPECT_EQ(reported, std::vector<std::string>{});
}

TEST_F(LiteralInterpretationTest, EscapeDiagnostics) {
  // An out-of-range escape keeps its low bits: \x100 leaves 00, \777 (0x1FF) leaves FF and
  // \x123456789 leaves 89. Even a level 3 message doesn't fail the literal. Empty or unterminated
  // braces add no unit, so only the terminator remains.
  const struct {
    const char* spelling;
    const char* units;
    std::vector<std::string> reported;
  } cases[] = {
      {R"("\x100")", "00 00", {"2:0: hex escape sequence out of range"}},
      {R"("\777")", "FF 00", {"2:0: octal escape sequence out of range"}},
      {R"("\x123456789")", "89 00", {"2:0: hex escape sequence out of range"}},
      {R"("\xg")", "67 00", {"3:0: \\x used with no following hex digits"}},
      {R"("\x{}")", "00", {"3:0: empty delimited escape sequence"}},
      {R"("\x{41")", "00", {"3:0: '\\x{' not terminated with '}' after \\x{41"}},
      {R"("\o7")", "37 00", {"3:0: '\\o' not followed by '{'"}},
      {R"("\o{}")", "00", {"3:0: empty delimited escape sequence"}},
      {R"("\o{7")", "00", {"3:0: '\\o{' not terminated with '}' after \\o{7"}},
      {R"("\q")", "71 00", {"2:0: unknown escape sequence: '\\q' [escaped]"}},
      {"\"\\\x01\"", "01 00", {"2:0: unknown escape sequence: '\\001' [escaped]"}},
  };
  // A fresh reader for each case also empties the list, so a message can't leak into the next
  // comparison.
  for (const auto& c : cases) {
    make();
    EXPECT_EQ(units({c.spelling}), c.units) << c.spelling;
    EXPECT_EQ(reported, c.reported) << c.spelling;
  }
}

TEST_F(LiteralInterpretationTest, UniversalCharacterNames) {
  make(reader::cxx23_iso);
  EXPECT_EQ(units({R"("\N{LATIN SMALL LETTER A}\u{E9}")"}), "61 C3 A9 00");
  // A named character goes through the same conversion as a numbered one; U+1F600 fits one 32-bit
  // unit and needs no surrogates.
  EXPECT_EQ(units({R"(U"\N{GRINNING FACE}")"}, lex::CPP_STRING32), "00 01 F6 00 00 00 00 00");
  EXPECT_EQ(reported, std::vector<std::string>{});
  // C takes no escape for a basic character: the placeholder 1 stands in.
  make();
  EXPECT_EQ(units({R"("\u0041")"}), "01 00");
  EXPECT_EQ(reported, std::vector<std::string>{"3:0: \\u0041 is not a valid universal character"});
}

TEST_F(LiteralInterpretationTest, PedanticAndTraditionalEscapeWarnings) {
  make(reader::c17_iso, [](reader::reader_options& o) {
    o.pedantic_warnings = true;
    o.warn_traditional_c = true;
  });
  EXPECT_EQ(units({R"("\e\(\a\x{41}\o{7}")"}), "1B 28 07 41 07 00");
  // Five escapes give six messages, in source order: \x{41} draws both the traditional warning and
  // the C++23 one, while \o{7} draws only the latter.
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "2:0: non-ISO-standard escape sequence, '\\e'",
                          "2:0: unknown escape sequence: '\\(' [escaped]",
                          "0:6: the meaning of '\\a' is different in traditional C",
                          "0:6: the meaning of '\\x' is different in traditional C",
                          "2:0: delimited escape sequences are only valid in C++23",
                          "2:0: delimited escape sequences are only valid in C++23",
                      }));
  reported.clear();
  // In an unevaluated string the numeric escapes are reported but still translated. The octal
  // message quotes just the first digit, as '\1'.
  EXPECT_EQ(units({R"("\x41\101")"}, lex::CPP_UNEVAL_STRING), "41 41 00");
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "2:0: numeric escape sequence in unevaluated string: '\\x'",
                          "0:6: the meaning of '\\x' is different in traditional C",
                          "2:0: numeric escape sequence in unevaluated string: '\\1'",
                      }));
  // C++23 has the braced forms.
  make(reader::cxx23_iso, [](reader::reader_options& o) { o.pedantic_warnings = true; });
  EXPECT_EQ(units({R"("\x{41}")"}), "41 00");
  EXPECT_EQ(reported, std::vector<std::string>{});
}

TEST_F(LiteralInterpretationTest, ConversionFailuresFailTheLiteral) {
  // ASCII has no unit for U+00E9, so the conversion fails whether the character is written as
  // UTF-8 bytes or as an escape. The two routes report different messages.
  make(reader::c17_extended, [](reader::reader_options& o) { o.narrow_charset_name = "ASCII"; });
  EXPECT_EQ(units({"\"\xC3\xA9\""}), "failed");
  EXPECT_EQ(units({R"("\u00E9")"}), "failed");
  ASSERT_EQ(reported.size(), 2u);
  // rfind with position 0 is a prefix test; the rest of the message is left free to vary.
  EXPECT_EQ(reported[0].rfind("3:0: converting to execution character set: ", 0), 0u)
      << reported[0];
  EXPECT_EQ(reported[1].rfind("3:0: converting UCN to execution character set: ", 0), 0u)
      << reported[1];
  // Untranslated, the text stays in the source character set.
  reported.clear();
  const std::string s = "\"\xC3\xA9\"";
  const literal_string from{static_cast<uint32_t>(s.size()),
                            reinterpret_cast<const unsigned char*>(s.data())};
  literal_string to{};
  // The wide kind is passed on purpose: the result still has one-byte units, C3 A9 00, which shows
  // that the kind's converter was not used.
  ASSERT_TRUE(interpret_string_untranslated(r, &from, 1, &to, lex::CPP_WSTRING));
  EXPECT_EQ(hex(to.text, to.length), "C3 A9 00");
  std::free(const_cast<unsigned char*>(to.text));
  EXPECT_EQ(units({"\"\xC3\xA9\""}), "failed");  // the converter is back
}

TEST_F(LiteralInterpretationTest, CharacterConstants) {
  make();
  const struct {
    const char* spelling;
    int kind;
    const char* value;
    std::vector<std::string> reported;
  } cases[] = {
      {"'a'", lex::CPP_CHAR, "61/1/s", {}},
      {R"('\377')", lex::CPP_CHAR, "FFFFFFFF/1/s", {}},
      {"'ab'", lex::CPP_CHAR, "6162/2/s", {"0:5: multi-character character constant"}},
      {"'abcde'",
       lex::CPP_CHAR,
       "62636465/4/s",
       {"0:0: multi-character literal with 5 characters exceeds 'int' size of 4 bytes"}},
      {"''", lex::CPP_CHAR, "0/0/s", {"3:0: empty character constant"}},
      {"L''", lex::CPP_WCHAR, "0/0/s", {"3:0: empty character constant"}},
      {"u8''", lex::CPP_UTF8CHAR, "0/0/s", {"3:0: empty character constant"}},
      {"u8'a'", lex::CPP_UTF8CHAR, "61/1/u", {}},
      {"u8'ab'",
       lex::CPP_UTF8CHAR,
       "62/1/u",
       {"3:0: multi-character literal cannot have an encoding prefix"}},
      {R"(u8'\u00E9')",
       lex::CPP_UTF8CHAR,
       "A9/1/u",
       {"3:0: character not encodable in a single code unit"}},
      {"L'ab'",
       lex::CPP_WCHAR,
       "62/1/u",
       {"0:0: multi-character literal cannot have an encoding prefix"}},
      {R"(L'\xFFFFFFFF')", lex::CPP_WCHAR, "FFFFFFFF/1/u", {}},
      {"u'a'", lex::CPP_CHAR16, "61/1/u", {}},
      {R"(u'\xFFFF')", lex::CPP_CHAR16, "FFFF/1/u", {}},
      {"U'\xF0\x9F\x98\x80'", lex::CPP_CHAR32, "1F600/1/u", {}},
      {"'a'_x", lex::CPP_CHAR_USERDEF, "61/1/s", {}},
  };
  for (const auto& c : cases) {
    // One reader serves all the cases, so the list has to be emptied for each.
    reported.clear();
    EXPECT_EQ(constant(c.spelling, c.kind), c.value) << c.spelling;
    EXPECT_EQ(reported, c.reported) << c.spelling;
  }
}

TEST_F(LiteralInterpretationTest, CharacterConstantsFollowTheTarget) {
  // Turns round the signedness of both char types and narrows wchar_t to 16 bits, so '\377' is now
  // zero-extended to FF and L'\xFFFF' is sign-extended to FFFFFFFF. A multi-character constant has
  // type int and stays signed even when char is unsigned.
  make(reader::c17_extended, [](reader::reader_options& o) {
    o.target_char_unsigned = true;
    o.target_wchar_unsigned = false;
    o.target_wchar_bits = 16;
    o.warn_multichar_constants = false;
  });
  EXPECT_EQ(constant(R"('\377')"), "FF/1/u");
  EXPECT_EQ(constant(R"(L'\xFFFF')", lex::CPP_WCHAR), "FFFFFFFF/1/s");
  EXPECT_EQ(constant("'ab'"), "6162/2/s");
  EXPECT_EQ(reported, std::vector<std::string>{});
  // A 16-bit int holds two characters, sign-extended from its width.
  make(reader::c17_extended, [](reader::reader_options& o) { o.target_int_bits = 16; });
  // The two characters make 0xFFFF, which is -1 in a 16-bit int.
  EXPECT_EQ(constant(R"('\377\377')"), "FFFFFFFF/2/s");
  // In C++ a multi-character u or U constant is an error; L only with
  // C++23.
  make(reader::cxx17_iso);
  EXPECT_EQ(constant("u'ab'", lex::CPP_CHAR16), "62/1/u");
  EXPECT_EQ(constant("L'ab'", lex::CPP_WCHAR), "62/1/u");
  // make() also drops what the C++17 constants above reported, so the list compared below holds
  // just the message for this reader.
  make(reader::cxx23_iso);
  EXPECT_EQ(constant("L'ab'", lex::CPP_WCHAR), "62/1/u");
  EXPECT_EQ(
      reported,
      (std::vector<std::string>{"3:0: multi-character literal cannot have an encoding prefix"}));
  // Pedantic C++ says when a character takes more than one unit.
  make(reader::cxx17_iso, [](reader::reader_options& o) { o.pedantic_warnings = true; });
  // The count is in code units, not source characters: U+00E9 alone gives C3 A9 and counts 2. The
  // wording of the message depends on whether the constant holds one source character or several.
  EXPECT_EQ(constant(R"('\u00E9')"), "C3A9/2/s");
  EXPECT_EQ(constant(R"('a\u00E9')"), "61C3A9/3/s");
  EXPECT_EQ(reported,
            (std::vector<std::string>{
                "2:0: character not encodable in a single execution character code unit",
                "2:0: at least one character in a multi-character literal not encodable in a "
                "single execution character code unit"}));
}

TEST_F(LiteralInterpretationTest, CountLiteralChars) {
  make();
  // The count includes the terminator, so '' gives 1. It is in characters rather than bytes:
  // U+00E9 adds one whether written as an escape or as two UTF-8 bytes.
  const struct {
    const char* spelling;
    size_t count;
  } cases[] = {
      {"'ab'", 3}, {R"('\u00E9')", 2}, {"'\xC3\xA9'", 2}, {R"('\x41\n')", 3}, {"''", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        count_literal_chars(r, std::strlen(c.spelling),
                            reinterpret_cast<const unsigned char*>(c.spelling), lex::CPP_CHAR),
        c.count)
        << c.spelling;
  EXPECT_EQ(reported, std::vector<std::string>{});
}

TEST_F(LiteralInterpretationTest, EmitCodeUnit) {
  make();
  conversion_buffer out;
  // Only the low WIDTH bits are written, so 0x1FF at width 8 leaves FF. The byte order is read at
  // each call, which is why switching the option midway reverses just the last unit.
  emit_code_unit(r, 0x1234, &out, 16);
  emit_code_unit(r, 0x1FF, &out, 8);
  reader::get_reader_options(r)->target_big_endian = false;
  emit_code_unit(r, 0x01020304, &out, 32);
  EXPECT_EQ(hex(out.text, out.length), "12 34 FF 04 03 02 01");
  EXPECT_GE(out.allocated, 256u);
  // The buffer grew inside emit_code_unit, and its storage is left to the caller to release.
  std::free(out.text);
}

// The source range of each character of literals written on line 3 from
// column 1 on, a blank between two, as "start-finish" columns; the
// terminator's is the closing quote's.
class LiteralRangesTest : public LiteralInterpretationTest {
 protected:
  std::string ranges_of(std::vector<std::string> spellings, int kind, const char** error) {
    line_map::add_ordinary_map(&maps, line_map::LC_ENTER, 0, "x.c", 1);
    line_map::start_line(&maps, 3, 100);
    std::vector<literal_string> from;
    std::vector<literal_location_walker> walkers(spellings.size());
    uint32_t column = 1;
    for (size_t i = 0; i < spellings.size(); ++i) {
      from.push_back({static_cast<uint32_t>(spellings[i].size()),
                      reinterpret_cast<const unsigned char*>(spellings[i].data())});
      init_literal_location_walker(&walkers[i], line_map::location_for_column(&maps, column),
                                   &maps);
      // Steps over the literal and one blank. R"d(x)d" fills columns 1 to 8, so a second literal
      // starts at column 10.
      column += static_cast<uint32_t>(spellings[i].size()) + 1;
    }
    substring_range_list list;
    init_substring_range_list(&list);
    *error = literal_substring_ranges(r, from.data(), walkers.data(), from.size(), &list, kind);
    std::string out;
    // On failure the tests expect an empty list, which leaves the text empty; the reason is in
    // *ERROR.
    for (uint32_t i = 0; i < list.count; ++i) {
      const auto start = line_map::expand_location_with_aspect(&maps, list.ranges[i].start,
                                                               line_map::ASPECT_START);
      const auto finish = line_map::expand_location_with_aspect(&maps, list.ranges[i].finish,
                                                                line_map::ASPECT_START);
      out += (i ? " " : "") + std::to_string(start.column) + "-" + std::to_string(finish.column);
    }
    return out;
  }
};

TEST_F(LiteralRangesTest, EveryCharacterHasItsRange) {
  make();
  // Not null at first, so that the check for null proves a successful call resets it.
  const char* error = "none";
  // The opening quote is column 1 and has no range. The escape \x41 covers its four columns 3 to
  // 6, and column 8 is the closing quote.
  EXPECT_EQ(ranges_of({R"("a\x41g")"}, lex::CPP_STRING, &error), "2-2 3-6 7-7 8-8");
  EXPECT_EQ(error, nullptr);
  // A universal character name stands for each of its UTF-8 bytes.
  EXPECT_EQ(ranges_of({R"(u8"\u00E9")"}, lex::CPP_UTF8STRING, &error), "4-9 4-9 10-10");
  // A raw string: each byte of its body; two strings: each its own.
  EXPECT_EQ(ranges_of({R"(R"d(x)d")", R"("y")"}, lex::CPP_STRING, &error), "5-5 11-11 12-12");
  EXPECT_EQ(error, nullptr);
  // A spelling without quotes can't be interpreted, which forces the failure path.
  EXPECT_EQ(ranges_of({"x"}, lex::CPP_STRING, &error), "");
  EXPECT_STREQ(error, "cpp_interpret_string_1 failed");
  EXPECT_EQ(ranges_of({R"(u"a")"}, lex::CPP_STRING16, &error), "");
  EXPECT_STREQ(error, "execution character set != source character set");
  // Quietly, and with the client's callback put back.
  EXPECT_EQ(reported, std::vector<std::string>{});
  EXPECT_EQ(reader::get_reader_callbacks(r)->on_diagnostic, record);
}

}  // namespace
}  // namespace charset
