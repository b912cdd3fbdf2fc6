// Readers on threads of their own: each reading gives exactly what it
// gives alone, however the readings of other threads interleave with it.
// The build with the thread sanitizer runs this test alone.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "compiler/cpp/assertions.h"
#include "compiler/cpp/charset-conversion.h"
#include "compiler/cpp/directives.h"
#include "compiler/cpp/line-map_test_support.h"
#include "compiler/cpp/macro-expand.h"
#include "compiler/cpp/multi-range-location.h"
#include "compiler/cpp/reader.h"
#include "compiler/cpp/spelling.h"
#include "compiler/cpp/traditional.h"
#include "tests/support/support.h"

namespace reader {
namespace {

// One reading: the main file, its language and modes.
struct reading {
  // Full path in the test's temporary directory, so that quoted includes such as "guarded.h" are
  // found beside it.
  std::string main_file;
  int32_t language;
  // Chooses the loop in read_all as well as the reader's mode: output lines when true, expanded
  // tokens when false.
  bool traditional;
  uint8_t bidi_warning_level;
};

// The text of the reading on this thread, which its diagnostics join.
thread_local std::string* transcript = nullptr;

// Appends one line to the running thread's transcript, in the form "[level reason line:column
// text]". Since read_all appends tokens to the same string, a message stands among the tokens at
// the point where it was raised, and a change of order shows up as a difference too.
bool record(preproc_reader* reader, int level, int reason, line_map::multi_range_location* where,
            const char* message, va_list* arguments) {
  va_list copy;
  // The list belongs to the caller and vsnprintf uses up the one it is given, so a copy is
  // formatted. Text beyond 511 characters is cut, in the same way for every reading.
  va_copy(copy, *arguments);
  char text[512];
  std::vsnprintf(text, sizeof text, message, copy);
  va_end(copy);
  // The place is looked up in the reader's own maps, and just the first range of the location is
  // used.
  const line_map::expanded_locus at = line_map::expand_location_with_aspect(
      reader->line_maps, where->range_location_at(0), line_map::ASPECT_CARET);
  *transcript += "[" + std::to_string(level) + " " + std::to_string(reason) + " " +
                 std::to_string(at.line) + ":" + std::to_string(at.column) + " " + text + "]\n";
  return true;
}

// What reading R gives: its tokens after expansion (or, in traditional
// mode, its output lines) and its diagnostics, as one text.
std::string read_all(const reading& r) {
  std::string out;
  // From here on record() on this thread writes into this string, so the pointer is set before the
  // reader exists.
  transcript = &out;
  // Maps, reader and output belong to this one call, so two threads in here share nothing through
  // it but the files on disk.
  line_map::location_maps maps{};
  line_map::init_location_maps(&maps, 1);
  preproc_reader* reader = create_reader(r.language, nullptr, &maps, nullptr);
  get_reader_callbacks(reader)->on_diagnostic = record;
  // The modes go in before finish_reader_options, and the converters and standard macros follow
  // that call, so the set-up works from the final options.
  reader_options& o = *get_reader_options(reader);
  o.traditional_mode = r.traditional;
  o.bidi_warning_level = r.bidi_warning_level;
  o.warn_unused_macros = true;
  finish_reader_options(reader);
  charset::open_reader_converters(reader);
  define_standard_macros(reader, true);
  // The #if in c.c tests this macro and the assertion below, so both must stand before the main
  // file is read.
  directives::define_macro_from_text(reader, "FROM_COMMAND_LINE=1");
  directives::assert_predicate(reader, "machine=mips");
  // When the main file can't be read the loops are skipped, but the tear-down below still runs.
  if (read_main_file(reader, r.main_file.c_str(), false) != nullptr) {
    if (r.traditional) {
      while (traditional::read_logical_line_traditional(reader)) {
        size_t length = 0;
        const unsigned char* text = traditional::traditional_output(reader, &length);
        // The line is appended by its length and not as a C string.
        out.append(reinterpret_cast<const char*>(text), length);
        out += '\n';
      }
    } else {
      for (;;) {
        const preproc_token* token = macro_expand::expanded_token(reader);
        if (token->kind == lex::CPP_EOF) break;
        // Padding is dropped and each token gets one space after it, so the text doesn't depend on
        // the spacing in the source: CAT(x, y) left unexpanded comes out as "CAT ( x , y ) ".
        if (token->kind == lex::CPP_PADDING) continue;
        out += reinterpret_cast<const char*>(spelling::token_spelling_text(reader, token));
        out += ' ';
      }
    }
  }
  // The transcript and the maps are still in place here, so messages given while finishing are
  // recorded. The reader goes before the maps because it holds a pointer to them.
  finish_reader(reader, nullptr, nullptr);
  destroy_reader(reader);
  line_map::release_test_maps(&maps);
  transcript = nullptr;
  return out;
}

TEST(ReaderThreadsTest, TwoReadersOnTwoThreadsGiveWhatEachGivesAlone) {
  Test_Support::Temp_Dir temp;
  const std::string dir = temp.Path() + "/";
  // c.c includes this twice, so the second pass exercises the guard. TWICE is used by both c.c and
  // cxx.cc.
  Test_Support::Write_File(dir + "guarded.h",
                           "#ifndef GUARDED\n#define GUARDED\nint guarded_line = __LINE__;\n"
                           "#define TWICE(x) x x\n#endif\n");
  // VA(TWICE, 7) becomes TWICE(7) and then 7 7, and the two counters give 0 and 1. (1 << 20) / 3
  // is 1048576 / 3, or 349525, so "taken" is kept. CAT(x, y) stays as written after the #undef and
  // gives xy once the pop restores the macro.
  Test_Support::Write_File(
      dir + "c.c",
      "#include \"guarded.h\"\n#include \"guarded.h\"\n"
      "#define CAT(a, b) a ## b\n#define STR(x) #x\n#define VA(f, ...) f(__VA_ARGS__)\n"
      "CAT(left, right) STR(some text) VA(TWICE, 7) __COUNTER__ __COUNTER__ __FILE_NAME__\n"
      "#if defined(FROM_COMMAND_LINE) && #machine(mips) && (1 << 20) / 3 == 349525\n"
      "taken\n#elif 1\nnot_taken\n#endif\n"
      "#pragma push_macro(\"CAT\")\n#undef CAT\nCAT(x, y)\n#pragma pop_macro(\"CAT\")\n"
      "CAT(x, y) _Pragma(\"once\") __INCLUDE_LEVEL__\n"
      "/* \xE2\x80\xAE unclosed override */ 'ab' 0x1p-3 1.5e+3 unused\n"
      "#define UNUSED 1\n#warning end of the C file\n");
  Test_Support::Write_File(
      dir + "cxx.cc",
      "#define OP(a, b) ((a) <=> (b))\n#define OPT(...) f(0 __VA_OPT__(,) __VA_ARGS__)\n"
      "OP(1, 2) OPT() OPT(1, 2) u8\"\xC3\xA9t\xC3\xA9\" R\"x(raw)x\" 1'000'000 and_eq\n"
      "// \xE2\x81\xA7 isolate left open\nint \xF0\x9F\x98\x80;\n"
      "#if __cplusplus >= 202002L && __has_include(\"guarded.h\")\nmodern\n#endif\n"
      "#include \"guarded.h\"\nTWICE(guarded_line)\n#error the C++ file ends\n");
  // In traditional mode the argument is replaced inside the string too, so s(quoted) gives
  // "quoted". f(1) is 1 + 1, which makes the #if true.
  Test_Support::Write_File(dir + "trad.c",
                           "#define f(x) x + x\n#define s(x) \"x\"\nf(1) s(quoted) __LINE__\n"
                           "#if f(1) == 2\nyes\n#endif\n/* comment */ f(f(2))\n");
  const std::vector<reading> readings = {
      {dir + "c.c", c17_extended, false, 1},
      {dir + "cxx.cc", cxx20_iso, false, 3},
      {dir + "trad.c", c89_extended, true, 0},
  };
  // The expected texts are made on this thread before another one starts. The checks on their
  // content matter because the comparisons below would also hold if every reading came out empty.
  std::vector<std::string> alone;
  for (const reading& r : readings) alone.push_back(read_all(r));
  // Each reading does what it is meant to: its tokens and its messages.
  EXPECT_NE(alone[0].find("leftright \"some text\" 7 7 0 1 \"c.c\""), std::string::npos)
      << alone[0];
  EXPECT_NE(alone[0].find("taken CAT ( x , y ) xy"), std::string::npos) << alone[0];
  EXPECT_NE(alone[0].find("unpaired UTF-8 bidirectional control character"), std::string::npos);
  EXPECT_NE(alone[0].find("end of the C file"), std::string::npos);
  EXPECT_NE(alone[1].find("modern"), std::string::npos) << alone[1];
  EXPECT_NE(alone[1].find("the C++ file ends"), std::string::npos) << alone[1];
  EXPECT_NE(alone[2].find("1 + 1"), std::string::npos) << alone[2];

  // Every pair of readings, again and again, on two threads at once.
  constexpr int rounds = 40;
  for (size_t a = 0; a < readings.size(); ++a) {
    // Starting at b = a pairs each reading with itself as well, so both threads then work on the
    // same files. Three readings make 6 pairs, and 40 rounds on two threads make 480 readings.
    for (size_t b = a; b < readings.size(); ++b) {
      // Both vectors have their full size before the threads start, and each thread writes to its
      // own, so no lock is needed.
      std::vector<std::string> first(rounds), second(rounds);
      std::thread one([&] {
        for (int i = 0; i < rounds; ++i) first[i] = read_all(readings[a]);
      });
      std::thread two([&] {
        for (int i = 0; i < rounds; ++i) second[i] = read_all(readings[b]);
      });
      // Both threads are joined before the first assertion: the results may then be read, and a
      // failing ASSERT_EQ, which returns from the test, leaves no joinable std::thread to be
      // destroyed.
      one.join();
      two.join();
      for (int i = 0; i < rounds; ++i) {
        ASSERT_EQ(first[i], alone[a]) << "reading " << a << " beside " << b << ", round " << i;
        ASSERT_EQ(second[i], alone[b]) << "reading " << b << " beside " << a << ", round " << i;
      }
    }
  }
}

}  // namespace
}  // namespace reader
