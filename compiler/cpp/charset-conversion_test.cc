/*
 * Tests the conversion routines directly and then through a reader. Direct tests feed bytes to a
 * routine with an empty buffer and compare success, errno and output, including what was written
 * before a failure. Reader tests share a fixture that diverts diagnostics into a list, so that a
 * test can check both the result and what was reported. Most inputs sit in tables whose rows carry
 * a label or key that is printed on a mismatch.
 */
#include "compiler/cpp/charset-conversion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/cpp/line-map.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/reader_test_support.h"

namespace charset {
namespace {

struct reported {
  int level;
  std::string text;
};

// The diagnostic callback is a plain function with no access to the fixture, so this points it at
// the running test's list. It is null outside SetUp and TearDown.
std::vector<reported>* reports = nullptr;

// Formats at once, because the argument list is valid only during the call. It writes through
// reports without a check, so it may be installed only while the fixture is active.
bool record_diagnostic(preproc_reader*, int level, int, line_map::multi_range_location*,
                       const char* message, va_list* arguments) {
  const std::string text = reader_test::formatted_message(message, arguments);
  reports->push_back({level, text});
  return true;
}

class ReaderFixture : public ::testing::Test {
 protected:
  // The maps are initialised before the reader that is given their address. The callback goes in
  // after creation, so only later diagnostics are recorded.
  void SetUp() override {
    reports = &seen;
    line_map::init_location_maps(&maps, 1);
    rdr = reader::create_reader(reader::c89_extended, nullptr, &maps, nullptr);
    rdr->callbacks.on_diagnostic = record_diagnostic;
  }
  // Undoes SetUp in reverse: the reader goes before the maps it points to, and reports is cleared
  // last so that the callback has a list until the reader is gone.
  void TearDown() override {
    reader::destroy_reader(rdr);
    line_map::release_test_maps(&maps);
    reports = nullptr;
  }
  std::vector<reported> seen;
  line_map::location_maps maps{};
  preproc_reader* rdr = nullptr;
};

// Uses the stored length, since UTF-16 and UTF-32 output contains zero bytes that would end a C
// string.
std::string bytes_of(const conversion_buffer& out) {
  return std::string(reinterpret_cast<const char*>(out.text), out.length);
}

struct run_result {
  bool ok;
  int error;
  std::string output;
};

// Starts with no allocation, so each routine also has to make its first buffer. The braces
// evaluate left to right, which saves errno before bytes_of allocates memory and could change it.
run_result run(conversion_routine routine, iconv_t descriptor, const std::string& input) {
  conversion_buffer out;
  errno = 0;
  const bool ok =
      routine(descriptor, reinterpret_cast<const unsigned char*>(input.data()), input.size(), &out);
  run_result result{ok, ok ? 0 : errno, bytes_of(out)};
  std::free(out.text);
  return result;
}

TEST(ConversionRoutines, BuiltInRoutinesTable) {
  const iconv_t le = little_endian_descriptor;
  const iconv_t be = big_endian_descriptor;
  using S = std::string;
  struct Case {
    const char* what;
    conversion_routine routine;
    iconv_t order;
    // Data with zero bytes is built with an explicit length, because a string made from a bare
    // literal ends at the first zero.
    S input;
    bool ok;
    int error;
    // For a failing row this is the part converted before the error: "a" followed by an encoded
    // surrogate leaves the four bytes of "a" in UTF-32. The five-byte form F8 88 80 80 80 decodes
    // to 0x200000, hence 00 20 00 00.
    S output;
  } cases[] = {
      {"ascii to UTF-32LE", convert_utf8_to_utf32, le, "Ab", true, 0, S("A\0\0\0b\0\0\0", 8)},
      {"U+20AC to UTF-32BE", convert_utf8_to_utf32, be, "\xE2\x82\xAC", true, 0,
       S("\0\0\x20\xAC", 4)},
      {"5-byte form accepted", convert_utf8_to_utf32, be, "\xF8\x88\x80\x80\x80", true, 0,
       S("\0\x20\0\0", 4)},
      {"6-byte form 0x7FFFFFFF", convert_utf8_to_utf32, be, "\xFD\xBF\xBF\xBF\xBF\xBF", true, 0,
       S("\x7F\xFF\xFF\xFF", 4)},
      {"overlong 2-byte", convert_utf8_to_utf32, le, "\xC0\x80", false, EILSEQ, S()},
      {"overlong 3-byte", convert_utf8_to_utf32, le, "\xE0\x81\xBF", false, EILSEQ, S()},
      {"overlong 4-byte", convert_utf8_to_utf32, le, "\xF0\x8F\xBF\xBF", false, EILSEQ, S()},
      {"surrogate", convert_utf8_to_utf32, le, "a\xED\xA0\x80", false, EILSEQ, S("a\0\0\0", 4)},
      {"bad lead byte", convert_utf8_to_utf32, le, "\xFE", false, EILSEQ, S()},
      {"stray continuation", convert_utf8_to_utf32, le, "\x80", false, EILSEQ, S()},
      {"bad continuation", convert_utf8_to_utf32, le, "\xC3(", false, EILSEQ, S()},
      {"truncated", convert_utf8_to_utf32, le, "x\xE2\x82", false, EINVAL, S("x\0\0\0", 4)},
      {"U+1F600 to UTF-16LE", convert_utf8_to_utf16, le, "\xF0\x9F\x98\x80", true, 0,
       S("\x3D\xD8\x00\xDE", 4)},
      {"U+1F600 to UTF-16BE", convert_utf8_to_utf16, be, "\xF0\x9F\x98\x80", true, 0,
       S("\xD8\x3D\xDE\x00", 4)},
      {"U+FFFF one unit", convert_utf8_to_utf16, be, "\xEF\xBF\xBF", true, 0, S("\xFF\xFF")},
      {"above U+10FFFF", convert_utf8_to_utf16, le, "\xF4\x90\x80\x80", false, EILSEQ, S()},
      {"UTF-32LE to UTF-8", convert_utf32_to_utf8, le, S("\xAC\x20\0\0", 4), true, 0,
       "\xE2\x82\xAC"},
      {"UTF-32BE 0x200000 as 5 bytes", convert_utf32_to_utf8, be, S("\0\x20\0\0", 4), true, 0,
       "\xF8\x88\x80\x80\x80"},
      {"UTF-32 0x7FFFFFFE as 6 bytes", convert_utf32_to_utf8, be, "\x7F\xFF\xFF\xFE", true, 0,
       "\xFD\xBF\xBF\xBF\xBF\xBE"},
      {"UTF-32 0x7FFFFFFF", convert_utf32_to_utf8, be, "\x7F\xFF\xFF\xFF", false, EILSEQ, S()},
      {"UTF-32 surrogate", convert_utf32_to_utf8, be, S("\0\0\xD8\0", 4), false, EILSEQ, S()},
      {"UTF-32 of 5 bytes", convert_utf32_to_utf8, le, S("A\0\0\0B", 5), false, EINVAL, "A"},
      {"UTF-32 empty", convert_utf32_to_utf8, le, S(), true, 0, S()},
      {"UTF-16LE pair", convert_utf16_to_utf8, le, S("\x3D\xD8\x00\xDE", 4), true, 0,
       "\xF0\x9F\x98\x80"},
      {"UTF-16BE unit", convert_utf16_to_utf8, be, S("\x00\x41\x20\xAC", 4), true, 0,
       "A\xE2\x82\xAC"},
      {"UTF-16 low surrogate first", convert_utf16_to_utf8, be, S("\xDC\x00\x00\x41", 4), false,
       EILSEQ, S()},
      {"UTF-16 high surrogate alone", convert_utf16_to_utf8, be, "\xD8\x3D", false, EINVAL, S()},
      {"UTF-16 high then not low", convert_utf16_to_utf8, be, S("\xD8\x3D\0A", 4), false, EILSEQ,
       S()},
      {"UTF-16 odd byte", convert_utf16_to_utf8, be, S("\0A\0", 3), false, EINVAL, "A"},
      {"count chars", convert_utf8_count_chars, le, "a\xC3\xA9\xE2\x82\xAC", true, 0, "   "},
      {"count chars invalid", convert_utf8_count_chars, le, "a\xFF", false, EILSEQ, " "},
      {"identity", convert_identity, identity_descriptor, S("a\0\xFF", 3), true, 0,
       S("a\0\xFF", 3)},
  };
  for (const Case& c : cases) {
    const run_result result = run(c.routine, c.order, c.input);
    EXPECT_EQ(result.ok, c.ok) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
    EXPECT_EQ(result.output, c.output) << c.what;
  }
}

// 3000 input bytes become 4000 output bytes. The buffer grows 256 bytes at a time, 64 units each,
// so it is reallocated 16 times and any loss at a move would show.
TEST(ConversionRoutines, GrowAcrossManyCharacters) {
  std::string input;
  for (int i = 0; i < 1000; ++i) input += "\xE2\x82\xAC";
  const run_result result = run(convert_utf8_to_utf32, big_endian_descriptor, input);
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.output.size(), 4000u);
  // The last four bytes are checked because they come after every reallocation.
  EXPECT_EQ(result.output.substr(3996), std::string("\0\0\x20\xAC", 4));
  // Converting back and comparing with the input covers all the characters in between, and the
  // UTF-8 encoder as well.
  const run_result back = run(convert_utf32_to_utf8, big_endian_descriptor, result.output);
  EXPECT_EQ(back.output, input);
}

TEST(ConversionRoutines, IdentityAppendsAndGrowsByAQuarter) {
  conversion_buffer out;
  const unsigned char text[] = "abcdefgh";
  ASSERT_TRUE(convert_identity(identity_descriptor, text, 8, &out));
  // 8 bytes plus a quarter.
  EXPECT_EQ(out.allocated, 10u);
  // The second append needs exactly 10 bytes, which equals the allocation, so the buffer must not
  // grow.
  ASSERT_TRUE(convert_identity(identity_descriptor, text, 2, &out));
  EXPECT_EQ(out.allocated, 10u);
  EXPECT_EQ(bytes_of(out), "abcdefghab");
  std::free(out.text);
}

TEST(ConversionRoutines, IconvConvertsLatin1AndFailsOnBadInput) {
  iconv_t to_utf8 = iconv_open("UTF-8", "ISO-8859-1");
  ASSERT_NE(to_utf8, reinterpret_cast<iconv_t>(-1));
  // Each 0xE9 becomes the two bytes C3 A9, so 600 bytes give 1200. That exceeds the growth step
  // several times over and forces the path that resumes after a full output buffer.
  std::string latin(600, '\xE9');
  const run_result result = run(convert_with_iconv, to_utf8, latin);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.output.size(), 1200u);
  EXPECT_EQ(result.output.substr(0, 2), "\xC3\xA9");
  // The routine only borrows the descriptor, so the test that opened it closes it.
  iconv_close(to_utf8);

  iconv_t to_latin = iconv_open("ISO-8859-1", "UTF-8");
  // The euro sign has no place in ISO-8859-1, so iconv stops there and the two letters before it
  // must survive in the output.
  const run_result bad = run(convert_with_iconv, to_latin, "ab\xE2\x82\xAC");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, EILSEQ);
  EXPECT_EQ(bad.output, "ab");
  iconv_close(to_latin);
}

// Mixed-case names show that matching ignores case, both for equal names and for the built-in
// pairs.
TEST_F(ReaderFixture, ConverterChoice) {
  // Target comes before source, as in the arguments of open_charset_converter; the built-in
  // table's keys have them the other way round.
  struct Case {
    const char* target;
    const char* source;
    conversion_routine routine;
    iconv_t descriptor;
  } cases[] = {
      {"UTF-8", "utf-8", convert_identity, identity_descriptor},
      {"latin1", "LATIN1", convert_identity, identity_descriptor},
      {"utf-32le", "Utf-8", convert_utf8_to_utf32, little_endian_descriptor},
      {"UTF-32BE", "UTF-8", convert_utf8_to_utf32, big_endian_descriptor},
      {"UTF-16LE", "UTF-8", convert_utf8_to_utf16, little_endian_descriptor},
      {"UTF-16BE", "UTF-8", convert_utf8_to_utf16, big_endian_descriptor},
      {"UTF-8", "UTF-32LE", convert_utf32_to_utf8, little_endian_descriptor},
      {"UTF-8", "UTF-32BE", convert_utf32_to_utf8, big_endian_descriptor},
      {"UTF-8", "UTF-16LE", convert_utf16_to_utf8, little_endian_descriptor},
      {"UTF-8", "utf-16be", convert_utf16_to_utf8, big_endian_descriptor},
  };
  for (const Case& c : cases) {
    const charset_converter converter = open_charset_converter(rdr, c.target, c.source);
    EXPECT_EQ(converter.routine, c.routine) << c.source << "/" << c.target;
    EXPECT_EQ(converter.descriptor, c.descriptor) << c.source << "/" << c.target;
    EXPECT_EQ(converter.width, -1);
    // The names are stored as the caller spelled them, not in the spelling of the table.
    EXPECT_STREQ(converter.source_name, c.source);
    EXPECT_STREQ(converter.target_name, c.target);
  }
  // A pair outside the table, so it has to hold a real iconv descriptor until it is closed.
  charset_converter latin = open_charset_converter(rdr, "ISO-8859-1", "UTF-8");
  EXPECT_EQ(latin.routine, convert_with_iconv);
  EXPECT_TRUE(converter_uses_iconv(latin));
  close_charset_converter(&latin);
  // Closing replaces the descriptor with the failure value, so the converter no longer counts as
  // owning one.
  EXPECT_FALSE(converter_uses_iconv(latin));
  EXPECT_TRUE(seen.empty());
}

TEST_F(ReaderFixture, UnknownCharsetIsReportedAndCopies) {
  charset_converter converter = open_charset_converter(rdr, "UTF-8", "NO-SUCH-SET");
  EXPECT_EQ(converter.routine, convert_identity);
  EXPECT_FALSE(converter_uses_iconv(converter));
  ASSERT_EQ(seen.size(), 1u);
  // The number under which errors::level_error reaches the callback.
  EXPECT_EQ(seen[0].level, 3);
  EXPECT_EQ(seen[0].text, "conversion from NO-SUCH-SET to UTF-8 not supported by iconv");
  // Harmless on a fallback converter: its routine is the identity, so nothing is handed to
  // iconv_close.
  close_charset_converter(&converter);
  // Without a reader nothing is reported.
  open_charset_converter(nullptr, "UTF-8", "NO-SUCH-SET");
  EXPECT_EQ(seen.size(), 1u);
}

// The first three rows leave the wide charset unset, so it follows the wchar_t width: 32 bits
// gives UTF-32, 16 gives UTF-16 and 8 gives UTF-8. The last row names one, which wins over the
// width and over the target's byte order.
TEST_F(ReaderFixture, ReaderConvertersFollowTheOptions) {
  struct Case {
    const char* narrow;
    const char* wide;
    uint64_t wchar_bits;
    bool big;
    // In the order of the reader's converter array: execution, UTF-8, UTF-16, UTF-32, wide.
    const char* targets[5];
  } cases[] = {
      {"UTF-8", nullptr, 32, true, {"UTF-8", "UTF-8", "UTF-16BE", "UTF-32BE", "UTF-32BE"}},
      {nullptr, nullptr, 16, false, {"UTF-8", "UTF-8", "UTF-16LE", "UTF-32LE", "UTF-16LE"}},
      {"ISO-8859-1", nullptr, 8, false, {"ISO-8859-1", "UTF-8", "UTF-16LE", "UTF-32LE", "UTF-8"}},
      {"UTF-8", "UTF-16BE", 32, false, {"UTF-8", "UTF-8", "UTF-16LE", "UTF-32LE", "UTF-16BE"}},
  };
  for (const Case& c : cases) {
    rdr->options.narrow_charset_name = c.narrow;
    rdr->options.wide_charset_name = c.wide;
    rdr->options.target_wchar_bits = c.wchar_bits;
    rdr->options.target_big_endian = c.big;
    // Reads the options at this moment, so they have to be set first.
    open_reader_converters(rdr);
    // The wide width follows the option even when a charset is named: the last row pairs UTF-16BE
    // with 32. The first two entries rely on the reader's char being 8 bits.
    const int32_t widths[5] = {8, 8, 16, 32, static_cast<int32_t>(c.wchar_bits)};
    for (int i = 0; i < 5; ++i) {
      EXPECT_STREQ(rdr->converters[i].source_name, "UTF-8");
      EXPECT_STREQ(rdr->converters[i].target_name, c.targets[i]) << i;
      EXPECT_EQ(rdr->converters[i].width, widths[i]) << i;
    }
    // Needed in every round, since the ISO-8859-1 row holds an iconv descriptor that the next
    // opening would overwrite.
    close_reader_converters(rdr);
  }
  EXPECT_TRUE(seen.empty());
}

TEST_F(ReaderFixture, ConverterForTokenKind) {
  open_reader_converters(rdr);
  // 57, 63, 68 and 70 have no case of their own and reach the default, the execution converter.
  const struct {
    int kind;
    int converter;
  } cases[] = {
      {57, reader::execution_converter}, {63, reader::execution_converter},
      {70, reader::execution_converter}, {68, reader::execution_converter},
      {58, reader::wide_converter},      {64, reader::wide_converter},
      {59, reader::utf16_converter},     {65, reader::utf16_converter},
      {60, reader::utf32_converter},     {66, reader::utf32_converter},
      {61, reader::utf8_converter},      {67, reader::utf8_converter},
  };
  // Compares addresses, so the result must be the reader's own entry and not a copy.
  for (const auto& c : cases)
    EXPECT_EQ(converter_for_token_kind(rdr, c.kind), &rdr->converters[c.converter]) << c.kind;
}

// Calls the routine with the descriptor stored beside it, which shows that the byte order chosen
// from the options reaches the output: U+1F600 comes out as 3D D8 00 DE.
TEST_F(ReaderFixture, Utf16ConverterOfALittleEndianTarget) {
  rdr->options.target_big_endian = false;
  open_reader_converters(rdr);
  const charset_converter& utf16 = rdr->converters[reader::utf16_converter];
  const run_result result = run(utf16.routine, utf16.descriptor, "\xF0\x9F\x98\x80");
  EXPECT_EQ(result.output, std::string("\x3D\xD8\x00\xDE", 4));
}

struct file_case {
  const char* what;
  const char* charset;
  std::string input;
  std::string text;
  // The byte expected just after the text: a carriage return if the converted text ends in one,
  // otherwise a newline.
  char sentinel;
};

unsigned char* owned_copy(const std::string& text, size_t* allocated) {
  *allocated = text.size() + 1;
  // Comes from malloc because convert_source_file frees or reallocates it. The extra byte keeps
  // the size above zero for an empty file and still leaves too little room for the padding, so the
  // buffer must grow.
  auto* buffer = static_cast<unsigned char*>(std::malloc(*allocated));
  std::memcpy(buffer, text.data(), text.size());
  return buffer;
}

TEST_F(ReaderFixture, SourceFilesConvertedWithSentinelAndPadding) {
  using S = std::string;
  // The sentinel and the mark are judged on converted text: the UTF-16LE row ends in CR only once
  // it is UTF-8, and the UTF-32BE mark is found as EF BB BF.
  const file_case cases[] = {
      {"carriage return at the end", "UTF-8", "x\r", "x\r", '\r'},
      {"empty file", "UTF-8", "", "", '\n'},
      {"plain file", "utf-8", "int a;\n", "int a;\n", '\n'},
      {"byte-order mark dropped", "UTF-8", "\xEF\xBB\xBFint;", "int;", '\n'},
      {"a lone mark is dropped", "UTF-8", "\xEF\xBB\xBF", "", '\n'},
      {"two bytes of a mark are kept", "UTF-8", "\xEF\xBB", "\xEF\xBB", '\n'},
      {"latin-1 through iconv", "ISO-8859-1", "caf\xE9\n", "caf\xC3\xA9\n", '\n'},
      {"UTF-16LE built in", "UTF-16LE", S("a\0\r\0", 4), "a\r", '\r'},
      {"UTF-32BE mark dropped", "UTF-32BE", S("\0\0\xFE\xFF\0\0\0z", 8), "z", '\n'},
  };
  for (const file_case& c : cases) {
    size_t allocated;
    unsigned char* buffer = owned_copy(c.input, &allocated);
    const converted_file file =
        convert_source_file(rdr, c.charset, buffer, allocated, c.input.size());
    ASSERT_NE(file.text, nullptr) << c.what;
    EXPECT_EQ(S(reinterpret_cast<const char*>(file.text), file.length), c.text) << c.what;
    EXPECT_EQ(file.text[file.length], c.sentinel) << c.what;
    const unsigned char* end = file.text + file.length;
    // Starts at 1 because byte 0 is the sentinel, which leaves 15 zeros to check.
    for (int i = 1; i < 16; ++i) EXPECT_EQ(end[i], 0) << c.what << " pad " << i;
    // Frees buffer and not text, which lies three bytes further on when a mark was dropped.
    std::free(file.buffer);
  }
  EXPECT_TRUE(seen.empty());
}

TEST_F(ReaderFixture, SourceFileConversionFailures) {
  // An unknown set is reported at every file and the text is read as it is.
  for (int i = 0; i < 2; ++i) {
    size_t allocated;
    unsigned char* buffer = owned_copy("abc", &allocated);
    // A failed lookup is not remembered, so the second round must report it again.
    const converted_file file = convert_source_file(rdr, "NO-SUCH-SET", buffer, allocated, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.text), file.length), "abc");
    EXPECT_EQ(file.text[3], '\n');
    std::free(file.buffer);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].text, "conversion from NO-SUCH-SET to UTF-8 not supported by iconv");

  // A failing conversion is reported and keeps what was converted.
  seen.clear();
  size_t allocated;
  // In little endian these are the units 0x0061 and 0xDC00. The second is a low surrogate with no
  // high one before it, so conversion fails after "a".
  unsigned char* buffer = owned_copy(std::string("a\0\0\xDC", 4), &allocated);
  const converted_file file = convert_source_file(rdr, "UTF-16LE", buffer, allocated, 4);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].level, 3);
  EXPECT_EQ(seen[0].text, "failure to convert UTF-16LE to UTF-8");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.text), file.length), "a");
  std::free(file.buffer);

  // Without a reader the failure gives no text.
  buffer = owned_copy(std::string("a\0\0\xDC", 4), &allocated);
  // The input and the partial output are both freed inside the call, so nothing is left to release
  // here.
  const converted_file none = convert_source_file(nullptr, "UTF-16LE", buffer, allocated, 4);
  EXPECT_EQ(none.text, nullptr);
  EXPECT_EQ(none.buffer, nullptr);
  EXPECT_EQ(none.length, 0u);
  EXPECT_EQ(seen.size(), 1u);
}

// The 20000 bytes exceed the text by more than 4096, so the buffer is cut to 18. The result does
// not carry the new size, so the test checks that text and sentinel survive the reallocation.
TEST_F(ReaderFixture, LargeBuffersAreTrimmed) {
  const size_t allocated = 20000;
  auto* buffer = static_cast<unsigned char*>(std::malloc(allocated));
  std::memcpy(buffer, "ab", 2);
  const converted_file file = convert_source_file(rdr, "UTF-8", buffer, allocated, 2);
  EXPECT_EQ(file.length, 2u);
  EXPECT_EQ(file.text[2], '\n');
  std::free(file.buffer);
}

TEST_F(ReaderFixture, HostCharToExecution) {
  open_reader_converters(rdr);
  EXPECT_EQ(host_char_to_execution(rdr, 'A'), 'A');
  // The tilde is 126, the highest value accepted, and 127 below is the first one refused.
  EXPECT_EQ(host_char_to_execution(rdr, '~'), '~');
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(host_char_to_execution(rdr, 127), 0);
  ASSERT_EQ(seen.size(), 1u);
  // The number under which errors::level_ice reaches the callback.
  EXPECT_EQ(seen[0].level, 4);
  EXPECT_EQ(seen[0].text, "character 0x7f is not in the basic source character set\n");
  close_reader_converters(rdr);

  seen.clear();
  // In UTF-16LE the letter A becomes the two bytes 41 00. The conversion succeeds, but the result
  // is not a single byte, so 0 comes back with the other message.
  rdr->options.narrow_charset_name = "UTF-16LE";
  open_reader_converters(rdr);
  EXPECT_EQ(host_char_to_execution(rdr, 'A'), 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "character 0x41 is not unibyte in execution character set");
}

// Case is ignored, but the hyphen is required.
TEST(CharsetNames, DefaultAndUtf8) {
  EXPECT_STREQ(default_charset_name(), "UTF-8");
  EXPECT_TRUE(is_utf8_charset_name("utf-8"));
  EXPECT_TRUE(is_utf8_charset_name("UTF-8"));
  EXPECT_FALSE(is_utf8_charset_name("UTF8"));
  EXPECT_FALSE(is_utf8_charset_name("UTF-16"));
}

}  // namespace
}  // namespace charset
