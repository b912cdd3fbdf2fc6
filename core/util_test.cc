/*
 * Tests the functions that join a null-terminated list of strings, whether they measure, write to
 * a given or shared buffer, or allocate. Each case goes through all of these forms and must give
 * the same text.
 */
#include "core/util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Util {
namespace {

TEST(Concat, LengthsCopiesAndNewBlocks) {
  const std::string long_text(5000, 'q');
  const struct {
    const char* a;
    const char* b;
    const char* c;
    std::string joined;
  } cases[] = {
      {nullptr, nullptr, nullptr, ""},  {"", nullptr, nullptr, ""},
      {"one", nullptr, nullptr, "one"}, {"one", "", "three", "onethree"},
      {"a/", "b/", "c", "a/b/c"},       {long_text.c_str(), "!", nullptr, long_text + "!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(concat_length(c.a, c.b, c.c, nullptr), c.joined.size()) << c.joined;
    std::string buffer(c.joined.size() + 2, '#');
    EXPECT_EQ(concat_into(buffer.data(), c.a, c.b, c.c, nullptr), buffer.data());
    // The text and its NUL, nothing past them.
    EXPECT_EQ(buffer, c.joined + std::string(1, '\0') + "#");
    std::string shared(c.joined.size() + 1, '#');
    concat_shared_buffer = shared.data();
    EXPECT_EQ(concat_into_shared(c.a, c.b, c.c, nullptr), shared.data());
    EXPECT_STREQ(shared.c_str(), c.joined.c_str());
    char* made = concat_strings(c.a, c.b, c.c, nullptr);
    EXPECT_EQ(made, c.joined);
    std::free(made);
  }
  // The last buffer it pointed to was local to the loop and is gone.
  concat_shared_buffer = nullptr;
}

TEST(Concat, FreeingFormReleasesItsFirstArgument) {
  // Under the address sanitizer, a block read after it was freed, or one
  // never freed, is a failure.
  char* text = checked_strdup("dir");
  // The block to release is also the first piece, so it must be read before it is freed.
  text = concat_strings_freeing(text, text, "/", "sub", nullptr);
  text = concat_strings_freeing(text, text, "/file", nullptr);
  EXPECT_STREQ(text, "dir/sub/file");
  // With null there is nothing to release, so text stays valid and is freed below.
  char* other = concat_strings_freeing(nullptr, "x", text, nullptr);
  EXPECT_STREQ(other, "xdir/sub/file");
  std::free(text);
  std::free(other);
}

}  // namespace
}  // namespace Util
