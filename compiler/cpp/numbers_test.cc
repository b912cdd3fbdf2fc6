/*
 * Table-driven checks of how number spellings are classified and evaluated. A row gives a
 * spelling, the word or value it must produce and the exact diagnostics, in order. For each row
 * start() makes a reader, applies the row's options and drops earlier messages; number() then
 * wraps the text in a token directly, without lexing it. The value tests feed the word from
 * classify_number into interpret_integer, so both must agree on radix and suffix. The user-defined
 * literal helpers and sign extension are checked with single calls instead of tables.
 */
#include "compiler/cpp/numbers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compiler/cpp/lex_test_support.h"

namespace numbers {
namespace {

using lines = std::vector<std::string>;

// Options are changed between make() and open(), so they are in force when the buffer is opened.
// The messages are cleared last, which keeps anything reported during setup out of a row's
// comparison.
class NumbersTest : public lex_test::LexFixture {
 protected:
  // A reader of LANGUAGE with SETUP applied, and a number token of TEXT.
  void start(int32_t language, const std::function<void(reader::reader_options&)>& setup) {
    make(language);
    if (setup) setup(r->options);
    open("");
    diagnostics.clear();
  }
  // The token borrows TEXT, so the string must outlive it; the literals used here do. Because the
  // spelling is NUL-terminated, a suffix pointer into it can also be compared as a C string.
  preproc_token number(const char* text) {
    preproc_token t{};
    t.kind = lex::CPP_NUMBER;
    t.val.str.text = reinterpret_cast<const unsigned char*>(text);
    t.val.str.length = static_cast<uint32_t>(std::strlen(text));
    return t;
  }
};

// The word of a plain decimal integer without suffix: 0x0001 | 0x0010 | 0x0100 = 0x0111.
constexpr uint32_t INT_DEC = NUM_INTEGER | NUM_SMALL | NUM_DECIMAL;

// In the tables of this type a word of 0 comes with exactly one error, while a nonzero word may
// still come with a warning, as "1z" does before C++23.
struct classification {
  const char* text;
  uint32_t word;
  lines messages;
};

void separators(reader::reader_options& o) { o.digit_separator_quotes = true; }

// Rows that differ by one character pin down where a rule changes. "08" is a bad octal constant,
// yet "08.5" and "08e1" are decimal, because a leading 0 means octal only if the number turns out
// to be an integer. "0b2" is 0 with the suffix "b2", since no binary digit follows the prefix,
// whereas "0b102" has begun as binary and fails on its digit 2.
TEST_F(NumbersTest, ClassifiesCForms) {
  // The N of an fN suffix is stored from bit 24 up: f32 gives 32 << 24 = 0x20000000. For 16, 32
  // and 64 that lies above NUM_BITINT, the highest named flag. Paired letters must match in case,
  // so "1uLL" passes but "1lL" and "1.0dF" do not. A fixed-point suffix makes even "017ullk" a
  // decimal NUM_FLOATING constant.
  const classification cases[] = {
      {"7", INT_DEC, {}},
      {"0x1fu", NUM_INTEGER | NUM_SMALL | NUM_HEX | NUM_UNSIGNED, {}},
      {"017L", NUM_INTEGER | NUM_MEDIUM | NUM_OCTAL, {}},
      {"0b101", NUM_INTEGER | NUM_SMALL | NUM_BINARY, {}},
      {"1uLL", NUM_INTEGER | NUM_LARGE | NUM_UNSIGNED | NUM_DECIMAL, {}},
      {"1LLu", NUM_INTEGER | NUM_LARGE | NUM_UNSIGNED | NUM_DECIMAL, {}},
      {"1wb", NUM_INTEGER | NUM_SMALL | NUM_BITINT | NUM_DECIMAL, {}},
      {"2i", NUM_INTEGER | NUM_SMALL | NUM_IMAGINARY | NUM_DECIMAL, {}},
      {"1.5", NUM_FLOATING | NUM_DEFAULTED | NUM_DECIMAL, {}},
      {"08.5", NUM_FLOATING | NUM_DEFAULTED | NUM_DECIMAL, {}},
      {"08e1", NUM_FLOATING | NUM_DEFAULTED | NUM_DECIMAL, {}},
      {"1e+5f", NUM_FLOATING | NUM_SMALL | NUM_DECIMAL, {}},
      {"0x1.8p3L", NUM_FLOATING | NUM_LARGE | NUM_HEX, {}},
      {"1.0dd", NUM_FLOATING | NUM_DFLOAT | NUM_MEDIUM | NUM_DECIMAL, {}},
      {"1.0DL", NUM_FLOATING | NUM_DFLOAT | NUM_LARGE | NUM_DECIMAL, {}},
      {"1.0d", NUM_FLOATING | NUM_MEDIUM | NUM_DECIMAL, {}},
      {"1.0f32", NUM_FLOATING | NUM_FLOATN | (32u << 24) | NUM_DECIMAL, {}},
      {"1.0f16", NUM_FLOATING | NUM_FLOATN | (16u << 24) | NUM_DECIMAL, {}},
      {"1.0f64x", NUM_FLOATING | NUM_FLOATNX | (64u << 24) | NUM_DECIMAL, {}},
      {"1.0bf16", NUM_FLOATING | NUM_BFLOAT16 | NUM_DECIMAL, {}},
      {"1.0wi", NUM_FLOATING | NUM_MD_W | NUM_IMAGINARY | NUM_DECIMAL, {}},
      {"1.0q", NUM_FLOATING | NUM_MD_Q | NUM_DECIMAL, {}},
      {"0.5hr", NUM_FLOATING | NUM_SMALL | NUM_FRACT | NUM_DECIMAL, {}},
      {"017ullk", NUM_FLOATING | NUM_UNSIGNED | NUM_LARGE | NUM_ACCUM | NUM_DECIMAL, {}},
      {"0x", 0, {"3 0 0:0 invalid suffix \"x\" on integer constant"}},
      {"0b2", 0, {"3 0 0:0 invalid suffix \"b2\" on integer constant"}},
      {"08", 0, {"3 0 0:0 invalid digit \"8\" in octal constant"}},
      {"0b102", 0, {"3 0 0:0 invalid digit \"2\" in binary constant"}},
      {"0b1.1", 0, {"3 0 0:0 invalid prefix \"0b\" for floating constant"}},
      {"0b12.1", 0, {"3 0 0:0 invalid digit \"2\" in binary constant"}},
      {"0x1.8", 0, {"3 0 0:0 hexadecimal floating constants require an exponent"}},
      {"0x.p1", 0, {"3 0 0:0 no digits in hexadecimal floating constant"}},
      {"1.2.3", 0, {"3 0 0:0 too many decimal points in number"}},
      {"1e", 0, {"3 0 0:0 exponent has no digits"}},
      {"1e+", 0, {"3 0 0:0 exponent has no digits"}},
      {"1.0f96", 0, {"3 0 0:0 invalid suffix \"f96\" on floating constant"}},
      {"1.0f33", 0, {"3 0 0:0 invalid suffix \"f33\" on floating constant"}},
      {"1.0f16x", 0, {"3 0 0:0 invalid suffix \"f16x\" on floating constant"}},
      {"1.0f2400", 0, {"3 0 0:0 invalid suffix \"f2400\" on floating constant"}},
      {"1.0fl", 0, {"3 0 0:0 invalid suffix \"fl\" on floating constant"}},
      {"1.0dF", 0, {"3 0 0:0 invalid suffix \"dF\" on floating constant"}},
      {"1lL", 0, {"3 0 0:0 invalid suffix \"lL\" on integer constant"}},
      {"1lul", 0, {"3 0 0:0 invalid suffix \"lul\" on integer constant"}},
      {"1llu"
       "u",
       0,
       {"3 0 0:0 invalid suffix \"lluu\" on integer constant"}},
      {"1uz", 0, {"3 0 0:0 invalid suffix \"uz\" on integer constant"}},
      {"1w", 0, {"3 0 0:0 invalid suffix \"w\" on integer constant"}},
      {"0x1.0p1dd", 0, {"3 0 0:0 invalid suffix \"dd\" with hexadecimal floating constant"}},
  };
  for (const classification& c : cases) {
    // A new reader for each row keeps the diagnostics of one spelling from appearing under the
    // next.
    start(reader::c17_extended, nullptr);
    const preproc_token t = number(c.text);
    EXPECT_EQ(classify_number(r, &t, nullptr, 0), c.word) << c.text;
    EXPECT_EQ(diagnostics, c.messages) << c.text;
  }
}

// A separator must have a digit on both sides, and the message depends on what it touches instead:
// the base prefix, the decimal point, the exponent letter or the end of the number. The remaining
// rows show suffixes whose meaning depends on the language or on the extended suffix option.
TEST_F(NumbersTest, DigitSeparatorsAndLanguageRules) {
  // The language is part of the row because the same spelling can change sides: "1i" is imaginary
  // in C++11 but an invalid suffix in C++14.
  struct with_options {
    int32_t language;
    std::function<void(reader::reader_options&)> setup;
    classification expected;
  } cases[] = {
      {reader::cxx14_iso, separators, {"1'000'000", INT_DEC, {}}},
      {reader::cxx14_iso,
       separators,
       {"0x'1", 0, {"3 0 0:0 digit separator after base indicator"}}},
      {reader::cxx14_iso,
       separators,
       {"1'.5", 0, {"3 0 0:0 digit separator adjacent to decimal point"}}},
      {reader::cxx14_iso,
       separators,
       {"1.'5", 0, {"3 0 0:0 digit separator adjacent to decimal point"}}},
      {reader::cxx14_iso,
       separators,
       {"1e'5", 0, {"3 0 0:0 digit separator adjacent to exponent"}}},
      {reader::cxx14_iso,
       separators,
       {"1'e5", 0, {"3 0 0:0 digit separator adjacent to exponent"}}},
      {reader::cxx14_iso,
       separators,
       {"1e5'", 0, {"3 0 0:0 digit separator outside digit sequence"}}},
      {reader::cxx14_iso,
       separators,
       {"1'", 0, {"3 0 0:0 digit separator outside digit sequence"}}},
      {reader::cxx23_iso,
       nullptr,
       {"1uz", NUM_INTEGER | NUM_SMALL | NUM_SIZE | NUM_UNSIGNED | NUM_DECIMAL, {}}},
      {reader::cxx17_iso,
       nullptr,
       {"1z",
        NUM_INTEGER | NUM_SMALL | NUM_SIZE | NUM_DECIMAL,
        {"0 20 0:0 use of C++23 %<make_signed_t<size_t>%> integer constant"}}},
      {reader::cxx17_iso,
       nullptr,
       {"1wb", 0, {"3 0 0:0 invalid suffix \"wb\" on integer constant"}}},
      // In C++14 and later i and il belong to the library's literals.
      {reader::cxx14_iso, nullptr, {"1i", 0, {"3 0 0:0 invalid suffix \"i\" on integer constant"}}},
      {reader::cxx11_iso,
       nullptr,
       {"1i", NUM_INTEGER | NUM_SMALL | NUM_IMAGINARY | NUM_DECIMAL, {}}},
      {reader::cxx14_iso,
       nullptr,
       {"1.0if", 0, {"3 0 0:0 invalid suffix \"if\" on floating constant"}}},
      {reader::c17_extended,
       [](reader::reader_options& o) { o.extended_numeric_suffixes = false; },
       {"1.0q", 0, {"3 0 0:0 invalid suffix \"q\" on floating constant"}}},
      {reader::c17_extended,
       [](reader::reader_options& o) { o.extended_numeric_suffixes = false; },
       {"1.0r", 0, {"3 0 0:0 invalid suffix \"r\" on floating constant"}}},
  };
  for (const with_options& c : cases) {
    // The setting changed below has to follow start(), as it overrides what the language and the
    // row's setup have chosen.
    start(c.language, c.setup);
    // Without user-defined literals, so that a bad suffix is an error.
    r->options.user_literal_suffixes = false;
    const preproc_token t = number(c.expected.text);
    EXPECT_EQ(classify_number(r, &t, nullptr, 0), c.expected.word) << c.expected.text;
    EXPECT_EQ(diagnostics, c.expected.messages) << c.expected.text;
  }
}

// These constants are accepted and still reported. The options decide both the wording and the
// leading number of the message: "0b1" gives one text under pedantic_warnings and another under
// warn_c11_c23_compat with binary literals on.
TEST_F(NumbersTest, ExtensionWarnings) {
  struct warned {
    std::function<void(reader::reader_options&)> setup;
    const char* text;
    lines messages;
  } cases[] = {
      {[](reader::reader_options& o) { o.pedantic_warnings = true; },
       "0b1",
       {"2 0 0:0 binary constants are a C23 feature or ZQL extension"}},
      {[](reader::reader_options& o) {
         o.warn_c11_c23_compat = 1;
         o.binary_literals = true;
       },
       "0b1",
       {"0 24 0:0 binary constants are a C23 feature"}},
      {[](reader::reader_options& o) {
         o.pedantic_warnings = true;
         o.extended_pp_numbers = false;
       },
       "0x1p1",
       {"2 0 0:0 use of C99 hexadecimal floating constant"}},
      {[](reader::reader_options& o) { o.pedantic_warnings = true; },
       "1.0d",
       {"2 0 0:0 suffix for double constant is a ZQL extension"}},
      {[](reader::reader_options& o) { o.pedantic_warnings = true; },
       "3i",
       {"2 0 0:0 imaginary constants are a ZQL extension"}},
      {[](reader::reader_options& o) { o.pedantic_warnings = true; },
       "1.0df",
       {"2 0 0:0 decimal float constants are a C23 feature"}},
      {[](reader::reader_options& o) { o.pedantic_warnings = true; },
       "07k",
       {"2 0 0:0 fixed-point constants are a ZQL extension"}},
      {[](reader::reader_options& o) {
         // With c99_semantics off the long long message starts with 2; the next row turns it on
         // and gets the same text starting with 0.
         o.warn_long_long_constants = true;
         o.c99_semantics = false;
       },
       "1ll",
       {"2 7 0:0 use of C99 long long integer constant"}},
      {[](reader::reader_options& o) {
         // Two checks fire for "1ull". Messages are compared as an ordered list, so the
         // traditional C one has to come before the long long one.
         o.warn_long_long_constants = true;
         o.c99_semantics = true;
         o.warn_traditional_c = true;
       },
       "1ull",
       {"0 7 0:0 traditional C rejects the \"ull\" suffix",
        "0 7 0:0 use of C99 long long integer constant"}},
      {[](reader::reader_options& o) { o.warn_traditional_c = true; },
       "1u",
       {"0 6 0:0 traditional C rejects the \"u\" suffix"}},
      {[](reader::reader_options& o) { o.warn_traditional_c = true; },
       "1.5f",
       {"0 6 0:0 traditional C rejects the \"f\" suffix"}},
      {[](reader::reader_options& o) { o.warn_c11_c23_compat = 1; },
       "1wb",
       {"0 24 0:0 ISO C does not support literal %<wb%> suffixes before C23"}},
      {[](reader::reader_options& o) { o.pedantic_warnings = true; },
       "1wb",
       {"2 0 0:0 ISO C does not support literal %<wb%> suffixes before C23"}},
  };
  for (const warned& c : cases) {
    start(reader::c17_extended, c.setup);
    const preproc_token t = number(c.text);
    // Any nonzero word passes, since these rows are about the messages; 0 would mean that the
    // extension was refused and not merely warned about.
    EXPECT_NE(classify_number(r, &t, nullptr, 0), 0u) << c.text;
    EXPECT_EQ(diagnostics, c.messages) << c.text;
  }
}

// With user-defined suffixes on, an unknown suffix is no error. The word gets NUM_USERDEF and the
// caller receives a pointer to the suffix inside the token's spelling.
TEST_F(NumbersTest, UserDefinedSuffixes) {
  start(reader::cxx11_iso, [](reader::reader_options& o) {
    o.cxx_mode = true;
    o.user_literal_suffixes = true;
  });
  const unsigned char* suffix = nullptr;
  preproc_token t = number("12_km");
  // The small value 12 is still classified as unsigned and large: a user-defined suffix fixes
  // these bits whatever the digits are.
  EXPECT_EQ(classify_number(r, &t, &suffix, 0),
            NUM_USERDEF | NUM_UNSIGNED | NUM_LARGE | NUM_INTEGER | NUM_DECIMAL);
  // A fatal assertion, because the comparison after it reads through the pointer.
  ASSERT_NE(suffix, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(suffix), "_km");
  t = number("1.5_m");
  // SUFFIX still points at "_km" from the call before, so finding "_m" afterwards proves that it
  // was written again.
  EXPECT_EQ(classify_number(r, &t, &suffix, 0),
            NUM_USERDEF | NUM_LARGE | NUM_FLOATING | NUM_DECIMAL);
  EXPECT_STREQ(reinterpret_cast<const char*>(suffix), "_m");
  EXPECT_TRUE(diagnostics.empty());

  EXPECT_EQ(userdef_string_to_plain(lex::CPP_STRING16_USERDEF), lex::CPP_STRING16);
  // A kind that is no user-defined string comes back unchanged.
  EXPECT_EQ(userdef_string_to_plain(lex::CPP_NAME), lex::CPP_NAME);
  EXPECT_EQ(plain_char_to_userdef(lex::CPP_UTF8CHAR), lex::CPP_UTF8CHAR_USERDEF);
  EXPECT_EQ(userdef_char_to_plain(lex::CPP_WCHAR_USERDEF), lex::CPP_WCHAR);
  EXPECT_EQ(plain_string_to_userdef(lex::CPP_WSTRING), lex::CPP_WSTRING_USERDEF);
  EXPECT_TRUE(is_userdef_char(lex::CPP_CHAR32_USERDEF));
  EXPECT_FALSE(is_userdef_char(lex::CPP_STRING_USERDEF));
  EXPECT_TRUE(is_userdef_string(lex::CPP_UTF8STRING_USERDEF));
  // The first delimiter in the spelling is '"', so the search is for the last '"'. That passes
  // over the quote inside a"b and stops just before _s. The token's kind is CPP_NUMBER here, which
  // shows that the function goes by the spelling alone.
  preproc_token s = number("R\"x(a\"b)x\"_s");
  EXPECT_STREQ(reinterpret_cast<const char*>(userdef_suffix_of(&s)), "_s");
  // Here the first delimiter is '\'' and the suffix starts after the last one of those.
  s = number("u8'c'_c");
  EXPECT_STREQ(reinterpret_cast<const char*>(userdef_suffix_of(&s)), "_c");
  // Without any delimiter the result is the end of the spelling, an empty suffix: text + 3 for
  // "abc".
  s = number("abc");
  EXPECT_EQ(userdef_suffix_of(&s), s.val.str.text + 3);
}

// HIGH and LOW are the expected words after truncation to PRECISION bits, so a constant that is
// too large is listed with what remains of it.
struct integer_value {
  const char* text;
  uint64_t precision;
  uint64_t high, low;
  bool is_unsigned;
  lines messages;
};

// The rows sit on both sides of each limit. At 64 bits 2^64 - 1 fits but needs the top bit, so it
// becomes unsigned with a note; 2^64 loses its only set bit and leaves 0 with an error-like
// message, still signed. At 128 bits the same 2^64 is simply high 1, low 0.
TEST_F(NumbersTest, InterpretsIntegersAtThePrecision) {
  const integer_value cases[] = {
      {"5", 64, 0, 5, false, {}},
      {"0x7fffffffffffffff", 64, 0, 0x7fffffffffffffff, false, {}},
      {"0b1010", 64, 0, 10, false, {}},
      {"0777u", 64, 0, 0777, true, {}},
      {"18446744073709551615",
       64,
       0,
       ~uint64_t{0},
       true,
       {"2 0 0:0 integer constant is so large that it is unsigned"}},
      {"18446744073709551616",
       64,
       0,
       0,
       false,
       {"2 0 0:0 integer constant is too large for its type"}},
      // Bits above 64 survive in the high word at the wider precision.
      {"18446744073709551616", 128, 1, 0, false, {}},
      {"0x123456789abcdef0123", 128, 0x123, 0x456789abcdef0123, false, {}},
      {"0xffffffffffffffffffffffffffffffff", 128, ~uint64_t{0}, ~uint64_t{0}, true, {}},
      {"0x100000000000000000000000000000000",
       128,
       0,
       0,
       false,
       {"2 0 0:0 integer constant is too large for its type"}},
      // A hexadecimal constant with the sign bit becomes unsigned quietly.
      {"0x80000000", 32, 0, 0x80000000, true, {}},
      {"4294967296", 32, 0, 0, false, {"2 0 0:0 integer constant is too large for its type"}},
      {"1'234'567", 64, 0, 1234567, false, {}},
  };
  for (const integer_value& c : cases) {
    start(reader::cxx14_iso, [&](reader::reader_options& o) {
      // The precision belongs to the reader and not to the token, so it must be set before the
      // constant is evaluated.
      o.target_intmax_bits = c.precision;
      o.digit_separator_quotes = true;
    });
    const preproc_token t = number(c.text);
    const uint32_t word = classify_number(r, &t, nullptr, 0);
    // Evaluation needs a word that names a radix; an invalid number has none, so the test stops
    // here.
    ASSERT_NE(word, 0u) << c.text;
    const preproc_number n = interpret_integer(r, &t, word);
    EXPECT_EQ(n.high, c.high) << c.text;
    EXPECT_EQ(n.low, c.low) << c.text;
    EXPECT_EQ(n.unsigned_flag, c.is_unsigned) << c.text;
    EXPECT_EQ(diagnostics, c.messages) << c.text;
  }
  // Before C99 the unsigned note is a plain warning.
  start(reader::c89_iso, nullptr);
  // This is 2^63, one more than the largest signed 64-bit value. No precision is set here, so the
  // expected note relies on the reader's default being 64 bits.
  const preproc_token t = number("9223372036854775808");
  interpret_integer(r, &t, classify_number(r, &t, nullptr, 0));
  EXPECT_EQ(diagnostics, lines{"0 0 0:0 integer constant is so large that it is unsigned"});
}

// The cases cover a sign bit inside the low word, at its top, clear, on an unsigned number, and a
// precision beyond the two words.
TEST(SignExtend, CopiesTheSignBitUpwards) {
  const preproc_number minus_one_32{0, 0xffffffff, false, false};
  // Bit 31 is set, so bits 32 to 127 are filled with ones and both words become all ones.
  preproc_number n = sign_extend_number(minus_one_32, 32);
  EXPECT_EQ(n.low, ~uint64_t{0});
  EXPECT_EQ(n.high, ~uint64_t{0});
  // At 64 bits the sign is the top bit of LOW, so LOW stays as it is and only HIGH is filled.
  n = sign_extend_number(preproc_number{0, 0x8000000000000000, false, false}, 64);
  EXPECT_EQ(n.high, ~uint64_t{0});
  EXPECT_EQ(n.low, 0x8000000000000000);
  // The sign bit, bit 63, is 0 here. Copying it upwards clears the stray 0x7 in HIGH.
  n = sign_extend_number(preproc_number{0x7, 0x1, false, false}, 64);
  EXPECT_EQ(n.high, 0u);
  // An unsigned number is left alone although its bit 31 is set.
  n = sign_extend_number(preproc_number{0, 0xffffffff, true, false}, 32);
  EXPECT_EQ(n.low, 0xffffffffu);
  EXPECT_EQ(n.high, 0u);
  // A precision of 200 exceeds the 128 bits available, so there is nothing above the sign bit to
  // fill and the number comes back unchanged.
  n = sign_extend_number(preproc_number{0x5, 0x1, false, false}, 200);
  EXPECT_EQ(n.high, 0x5u);
}

}  // namespace
}  // namespace numbers
