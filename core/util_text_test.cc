/*
 * Checks the copying, formatting, naming, path and stream functions, mostly by running tables of
 * inputs against expected results. Blocks that the functions allocate are freed by the test that
 * asked for them, as soon as their content has been compared. Tests that need files make them in a
 * temporary directory of their own and read them back once the stream has been closed or moved
 * elsewhere. Calls that would change the whole process, such as filling the current-directory
 * cache or redirecting standard output, run in a child through EXPECT_EXIT, which reports back by
 * exit code.
 */
#include "core/util_text.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fake_file_system.h"
#include "tests/support/support.h"

namespace Util {
namespace {

TEST(CheckedCopies, MemdupZeroFillsAndStrndupStopsAtN) {
  char* block = static_cast<char*>(checked_memdup("abcdef", 3, 6));
  // Only three of the six source characters are asked for, so bytes 3 to 5 must be zeros and not
  // "def". A string comparison would stop at the first NUL and miss them.
  EXPECT_EQ(std::memcmp(block, "abc\0\0\0", 6), 0);
  std::free(block);
  // COPIED exceeds TOTAL here: 6 is cut to 4, which leaves no room for a NUL, so the block may
  // only be compared as bytes.
  block = static_cast<char*>(checked_memdup("abcdef", 6, 4));
  EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
  std::free(block);
  const struct {
    const char* text;
    size_t n;
    const char* copy;
  } cases[] = {
      {"hello", 0, ""}, {"hello", 3, "hel"}, {"hello", 5, "hello"}, {"hello", 99, "hello"}};
  // An N of 99 runs past the five characters of "hello", so the copy ends at the text's own NUL.
  // An N of 0 still gives a block to free, holding just the NUL.
  for (const auto& c : cases) {
    char* copy = checked_strndup(c.text, c.n);
    EXPECT_STREQ(copy, c.copy) << c.n;
    std::free(copy);
  }
}

// The text of a new block, which is freed.
std::string take(char* block) {
  // The text is copied before the block goes, so the returned string does not depend on freed
  // memory.
  std::string text = block;
  std::free(block);
  return text;
}

TEST(FormatNewString, ExactLengthsOfEveryKind) {
  const std::string long_text(10000, 'q');
  const struct {
    // A string of its own, since take has already freed the block when the loop compares.
    std::string made;
    std::string expected;
  } cases[] = {
      {take(format_new_string("%s", "")), ""},
      {take(format_new_string("plain")), "plain"},
      {take(format_new_string("%d:%5s|%-4x|%.3f", -42, "ab", 255, 2.5)), "-42:   ab|ff  |2.500"},
      {take(format_new_string("%s%s", long_text.c_str(), "!")), long_text + "!"},
      {take(format_new_string("%*d", 300, 7)), std::string(299, ' ') + "7"},
      {take(format_new_string("%.1e", 1e300)), "1.0e+300"},
      {take(format_new_string("%c%%", 'x')), "x%"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made, c.expected);
  // The block is exactly as long as the text and its NUL.
  for (size_t length : {0, 1, 15, 16, 4095, 4096, 100000}) {
    const std::string text(length, 'z');
    char* made = format_new_string("%s", text.c_str());
    EXPECT_EQ(std::strlen(made), length);
    // The subtraction is unsigned, so a block too short for the text and its NUL would wrap to a
    // huge number and fail, just as one with 32 or more spare bytes does. On 64-bit glibc, length
    // 0 asks for 1 byte and gets 24 usable ones, 23 to spare.
    EXPECT_EQ(malloc_usable_size(made) - (length + 1) < 32, true) << length;
    std::free(made);
  }
}

TEST(ErrorText, SystemTextOrUndocumented) {
  EXPECT_STREQ(error_text(ENOENT), std::strerror(ENOENT));
  EXPECT_STREQ(error_text(0), "Success");
  // This text and the next share one static buffer, so each is compared before another call
  // overwrites it.
  EXPECT_STREQ(error_text(99999), "undocumented error #99999");
  EXPECT_STREQ(error_text(-3), "undocumented error #-3");
}

TEST(BaseNameOf, AfterTheLastSlash) {
  const struct {
    const char* path;
    const char* base;
  } cases[] = {{"a/b/c.h", "c.h"}, {"c.h", "c.h"}, {"/x/", ""}, {"", ""}, {"/", ""}};
  for (const auto& c : cases) {
    EXPECT_STREQ(base_name_of(c.path), c.base) << c.path;
    // The result must point into the argument and not at a copy: "a/b/c.h" is 7 long and its base
    // 3, so the pointer is the path plus 4.
    EXPECT_EQ(base_name_of(c.path), c.path + std::strlen(c.path) - std::strlen(c.base));
  }
  EXPECT_LT(compare_file_names("a", "b"), 0);
  EXPECT_EQ(compare_file_names("A", "A"), 0);
  // Case counts: 'a' is 97 and 'A' is 65, so the first name sorts after the second.
  EXPECT_GT(compare_file_names("a", "A"), 0);
}

// A drive prefix is exactly one letter and a colon at the start of the whole path. That is why
// "1:x.h" and "ab:x.h" stay whole, and why "d/e:f" gives "e:f": its colon follows a later
// component. The host form knows neither drives nor '\\' and splits at '/' alone.
TEST(BaseNameOf, HostAndDosStyleForms) {
  const struct {
    const char* path;
    const char* host;
    const char* dos;
  } cases[] = {
      {"a/b/c.h", "c.h", "c.h"},
      {"a\\b\\c.h", "a\\b\\c.h", "c.h"},
      {"c:x.h", "c:x.h", "x.h"},
      {"C:\\dir/x.h", "x.h", "x.h"},
      {"Z:", "Z:", ""},
      {"1:x.h", "1:x.h", "1:x.h"},
      {"ab:x.h", "ab:x.h", "ab:x.h"},
      {"d/e:f", "e:f", "e:f"},
      {"", "", ""},
      {"dir\\", "dir\\", ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(base_name_host(c.path), c.host) << c.path;
    EXPECT_STREQ(base_name_dos_style(c.path), c.dos) << c.path;
    // Pointers into the path itself.
    EXPECT_EQ(base_name_dos_style(c.path), c.path + std::strlen(c.path) - std::strlen(c.dos));
  }
}

TEST(FileNameCallbacks, EqualityAndAHashThatEqualNamesShare) {
  EXPECT_EQ(file_name_hash(""), 0u);
  // 'a' is 97, so the hash is -16 modulo 2 to the 32nd, which is 4294967280.
  EXPECT_EQ(file_name_hash("a"), static_cast<uint32_t>('a' - 113));
  // In wrapping 32-bit arithmetic: -16 x 67 + 47 - 113 = -1138 after the slash, then -1138 x 67 +
  // 98 - 113 = -76261 after the 'b'.
  EXPECT_EQ(file_name_hash("a/b"), ((uint32_t{'a'} - 113) * 67 + '/' - 113) * 67 + 'b' - 113);
  // Case and the two separators do not change the hash; other bytes do.
  const struct {
    const char* a;
    const char* b;
    // Held apart from equality because the hash is coarser: names that differ in case or separator
    // share a hash yet are unequal. The reverse, equal names with different hashes, would break
    // lookups in a hash table. Bytes 0xC9 and 0xE9 differ by 32 as ASCII cases do, but are not
    // folded.
    bool same_hash;
    bool equal;
  } cases[] = {
      {"dir/File.ADB", "dir/File.ADB", true, true},
      {"DIR\\file.adb", "dir/FILE.adb", true, false},
      {"dir/file.adb", "dir/file.ads", false, false},
      {"\xC9t\xE9", "\xC9t\xE9", true, true},
      {"\xC9", "\xE9", false, false},
      {"a", "a/", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_name_hash(c.a) == file_name_hash(c.b), c.same_hash) << c.a << " " << c.b;
    EXPECT_EQ(file_names_equal(c.a, c.b), c.equal ? 1 : 0) << c.a << " " << c.b;
  }
}

TEST(FileNameCallbacks, CanonicalFormsCompared) {
  Test_Support::Temp_Dir dir;
  Test_Support::Write_File(dir / "sub/file", "x");
  Test_Support::Write_File(dir / "other", "x");
  ASSERT_EQ(::symlink((dir / "sub").c_str(), (dir / "link").c_str()), 0);
  const struct {
    std::string a;
    std::string b;
    bool equal;
  } cases[] = {
      {dir / "sub/file", dir / "link/file", true},
      {dir / "sub/file", dir / "sub/../sub/./file", true},
      {dir / "sub/file", dir / "other", false},
      // Paths that do not resolve are compared as they are.
      {"/no/such/x", "/no/such/x", true},
      {"/no/such/x", "/no/such/../such/x", false},
  };
  // The last pair would match if ".." were removed from the text alone. As neither path resolves,
  // the plain texts are compared and differ.
  for (const auto& c : cases)
    EXPECT_EQ(canonical_file_names_equal(c.a.c_str(), c.b.c_str()), c.equal) << c.a << " " << c.b;
}

TEST(CanonicalPathCopy, ResolvesOrCopies) {
  Test_Support::Temp_Dir dir;
  Test_Support::Write_File(dir / "sub/file", "x");
  ASSERT_EQ(::symlink((dir / "sub").c_str(), (dir / "link").c_str()), 0);
  char* resolved = canonical_path_copy((dir / "link/../sub/./file").c_str());
  // The temporary directory may itself be reached through a link, so the expected text is built
  // from its resolved form.
  char* real_dir = ::realpath(dir.Path().c_str(), nullptr);
  EXPECT_EQ(std::string(resolved), std::string(real_dir) + "/sub/file");
  std::free(resolved);
  std::free(real_dir);
  char* kept = canonical_path_copy("/no/such/path/../x");
  EXPECT_STREQ(kept, "/no/such/path/../x");
  std::free(kept);
}

TEST(CurrentDirectoryCached, PwdWhenItNamesTheSameDirectory) {
  // Each case runs in a child: the answer is cached for the process.
  Test_Support::Temp_Dir dir;
  // An existing directory other than the current one, so that $PWD is refused for its device and
  // inode and not because it is missing.
  Test_Support::Make_Dirs(dir / "other");
  char* here = ::realpath(dir.Path().c_str(), nullptr);
  ASSERT_NE(here, nullptr);
  const std::string real_here = here;
  std::free(here);
  const struct {
    std::string pwd;
    // In the first case the answer is $PWD exactly as written, links included; in the other two
    // $PWD is refused and the system's resolved path is expected.
    std::string expected;
  } cases[] = {
      {dir.Path(), dir.Path()},
      {dir / "other", real_here},
      {"relative", real_here},
  };
  for (const auto& c : cases) {
    // The exit code tells which step failed: 3 for the preparation, 1 for a wrong first answer, 2
    // for a second call that does not return the same pointer after the directory has changed.
    // Leaving by _Exit runs no destructors, so the child does not destroy the parent's Temp_Dir.
    EXPECT_EXIT(
        {
          if (::chdir(dir.Path().c_str()) != 0) std::_Exit(3);
          ::setenv("PWD", c.pwd.c_str(), 1);
          const char* first = current_directory_cached();
          if (first == nullptr || c.expected != first) std::_Exit(1);
          if (::chdir("/") != 0 || current_directory_cached() != first) std::_Exit(2);
          std::_Exit(0);
        },
        testing::ExitedWithCode(0), "")
        << c.pwd;
  }
  // A directory that has gone: null, remembered with its error.
  EXPECT_EXIT(
      {
        Test_Support::Temp_Dir gone;
        if (::chdir(gone.Path().c_str()) != 0 || ::rmdir(gone.Path().c_str()) != 0) std::_Exit(3);
        ::unsetenv("PWD");
        if (current_directory_cached() != nullptr || errno != ENOENT) std::_Exit(1);
        errno = 0;
        if (current_directory_cached() != nullptr || errno != ENOENT) std::_Exit(2);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
}

TEST(UnlockedStreams, OpenWriteAndRead) {
  Test_Support::Temp_Dir dir;
  const std::string path = dir / "f";
  FILE* out = open_file_unlocked(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  fputs_unlocked("text\n", out);
  // Closing writes out the buffered text, which the next line then reads from the file.
  std::fclose(out);
  EXPECT_EQ(Test_Support::Read_File(path), "text\n");
  EXPECT_EQ(open_file_unlocked((dir / "none/f").c_str(), "r"), nullptr);
  // A duplicate is handed over because closing the stream closes its descriptor, and descriptor 0
  // must stay open.
  FILE* in = open_descriptor_unlocked(::dup(0), "r");
  ASSERT_NE(in, nullptr);
  std::fclose(in);
  EXPECT_EQ(open_descriptor_unlocked(-1, "r"), nullptr);
  // Cleared so that EINVAL can only come from the call below.
  errno = 0;
  EXPECT_EQ(open_file_unlocked(path.c_str(), "r+"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  // Appending makes the file, writing empties it.
  out = open_file_unlocked((dir / "g").c_str(), "a");
  fputs_unlocked("one\n", out);
  std::fclose(out);
  out = open_file_unlocked((dir / "g").c_str(), "ab");
  fputs_unlocked("two\n", out);
  std::fclose(out);
  EXPECT_EQ(Test_Support::Read_File(dir / "g"), "one\ntwo\n");
  // Nothing is written: opening in "wb" alone empties the file.
  out = open_file_unlocked((dir / "g").c_str(), "wb");
  std::fclose(out);
  EXPECT_EQ(Test_Support::Read_File(dir / "g"), "");
}

TEST(UnlockedStreams, ReopenOnAnotherFileAndMode) {
  Test_Support::Temp_Dir dir;
  const std::string first = dir / "first";
  const std::string second = Test_Support::Write_File(dir / "second", "old text\n");
  FILE* stream = open_file_unlocked(first.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  // Noted before the move, since the reopened stream must keep this number.
  const int descriptor = ::fileno(stream);
  fputs_unlocked("pending", stream);
  // Written out before the stream moves; the new file emptied by "w".
  ASSERT_EQ(reopen_file_unlocked(second.c_str(), "w", stream), stream);
  EXPECT_EQ(::fileno(stream), descriptor);
  EXPECT_EQ(Test_Support::Read_File(first), "pending");
  fputs_unlocked("new\n", stream);
  // From writing to reading.
  ASSERT_EQ(reopen_file_unlocked(first.c_str(), "r", stream), stream);
  EXPECT_EQ(Test_Support::Read_File(second), "new\n");
  char line[32] = {};
  // The file has no line end, so the read stops at the end of the file with all seven characters.
  ASSERT_NE(fgets_unlocked(line, sizeof line, stream), nullptr);
  EXPECT_STREQ(line, "pending");
  // Appending to a file that is not there makes it.
  ASSERT_EQ(reopen_file_unlocked((dir / "third").c_str(), "ab", stream), stream);
  fputs_unlocked("one\n", stream);
  ASSERT_EQ(reopen_file_unlocked((dir / "third").c_str(), "a", stream), stream);
  fputs_unlocked("two\n", stream);
  std::fclose(stream);
  EXPECT_EQ(Test_Support::Read_File(dir / "third"), "one\ntwo\n");
  // A file that cannot be opened: null with the cause, the stream closed.
  const struct {
    std::string path;
    const char* mode;
    int error;
  } failures[] = {
      {dir / "none/f", "r", ENOENT}, {dir / "none/f", "w", ENOENT}, {first, "r+", EINVAL}};
  // Each failure closes the stream it was given, so every round opens a fresh one and none is
  // closed here afterwards.
  for (const auto& f : failures) {
    stream = open_file_unlocked(first.c_str(), "r");
    ASSERT_NE(stream, nullptr);
    errno = 0;
    EXPECT_EQ(reopen_file_unlocked(f.path.c_str(), f.mode, stream), nullptr) << f.path;
    EXPECT_EQ(errno, f.error) << f.path;
  }
  // The refused "r+" named this file, and its content must be untouched.
  EXPECT_EQ(Test_Support::Read_File(first), "pending");
}

TEST(UnlockedStreams, ReopenStandardOutputKeepsItsDescriptor) {
  Test_Support::Temp_Dir dir;
  const std::string log = dir / "log";
  // The child flushes standard output itself, because _Exit writes out no buffers and the log
  // would stay empty.
  EXPECT_EXIT(
      {
        if (reopen_file_unlocked(log.c_str(), "w", stdout) != stdout || ::fileno(stdout) != 1)
          std::_Exit(1);
        fputs_unlocked("to the file\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Test_Support::Read_File(log), "to the file\n");
}

TEST(UnlockedStreams, OpenThroughTheFileServices) {
  // Root may read and write anything: the fake says what may not be.
  Test_Support::Temp_Dir dir;
  const std::string locked = Test_Support::Write_File(dir / "locked", "x");
  File_Services::Fake_File_System fake;
  fake.Unreadable.insert(locked);
  fake.Unwritable.insert(locked);
  // The file services keep the address of a local object, so it has to be taken out again before
  // the test ends.
  File_Services::Set_File_System(&fake);
  errno = 0;
  EXPECT_EQ(open_file_unlocked(locked.c_str(), "r"), nullptr);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(open_file_unlocked(locked.c_str(), "w"), nullptr);
  EXPECT_EQ(errno, EACCES);
  // Opening by descriptor names no path, so the fake's lists do not stand in its way.
  FILE* stream = open_descriptor_unlocked(::dup(0), "r");
  ASSERT_NE(stream, nullptr);
  errno = 0;
  EXPECT_EQ(reopen_file_unlocked(locked.c_str(), "a", stream), nullptr);
  EXPECT_EQ(errno, EACCES);
  File_Services::Set_File_System(nullptr);
  // The refused "w" must not have emptied the file on its way to failing.
  EXPECT_EQ(Test_Support::Read_File(locked), "x");
}

}  // namespace
}  // namespace Util
