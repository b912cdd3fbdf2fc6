/*
 * Checks the glob compiler and matcher together through their two public functions. One test runs
 * a table of patterns and names, one feeds in malformed patterns, and one guards the cost of
 * matching patterns with many stars.
 */
#include "tools/name/file_globs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileGlobsTest, MatchesWholeNames) {
  struct Case {
    std::string_view Pattern, Name;
    bool Match;
  };
  // Rows come in near pairs that differ in one respect, so a failure points at one rule. The
  // "\xE9" row covers bytes above 127.
  const Case cases[] = {
      {"*.ads", "a.ads", true},
      {"*.ads", ".ads", true},
      {"*.ads", "a.adb", false},
      {"*.ads", "a.ads.bak", false},  // the whole name must be covered
      {"*.ad?", "pkg.adb", true},
      {"*.ad?", "pkg.ad", false},
      {"a*b*c", "abc", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"?", "", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[a-cx-z_]*", "_q", true},
      {"[a-cx-z_]*", "y", true},
      {"[a-cx-z_]*", "m", false},
      {"[-a]", "-", true},  // a '-' at an end of the set stands for itself
      {"[a-]", "-", true},
      {"*.{ads,adb}", "p.adb", true},
      {"*.{ads,adb}", "p.ada", false},
      {"{*_s,spec_*}.ada", "x_s.ada", true},
      {"{*_s,spec_*}.ada", "spec_x.ada", true},
      {"{*_s,spec_*}.ada", "x_b.ada", false},
      {"{,pre_}a", "a", true},  // an empty alternative
      {"a,b", "a,b", true},     // a comma outside braces is itself
      {"A*", "abc", false},     // case-sensitive
      {"\xE9*", "\xE9t\xE9", true},
  };
  for (const Case& c : cases) {
    File_Globs::Compiled_Glob glob;
    // Stops the whole test on a refused pattern, as the match result would then say nothing about
    // the matcher.
    ASSERT_TRUE(File_Globs::Compile_Glob(c.Pattern, glob)) << c.Pattern;
    EXPECT_EQ(File_Globs::Matches(glob, c.Name), c.Match) << c.Pattern << " / " << c.Name;
  }
}

TEST(FileGlobsTest, RefusesBadPatterns) {
  for (std::string_view p :
       {"[a", "[]", "[z-a]", "a]", "{a,b", "a}", "{a,{b}}", "x{", "*[", "{a,b]}"}) {
    File_Globs::Compiled_Glob glob;
    EXPECT_FALSE(File_Globs::Compile_Glob(p, glob)) << p;
    // A refused pattern must also leave a glob that matches nothing, even where the part before
    // the error, as in "a]", would have matched "a".
    EXPECT_FALSE(File_Globs::Matches(glob, "a")) << p;
  }
}

TEST(FileGlobsTest, ManyStarsStayCheap) {
  // A backtracking matcher would take exponential time here.
  std::string pattern;
  // Forty "*a" pieces can share out 200 'a's in a vast number of ways, and without a final 'b' all
  // of them fail.
  for (int i = 0; i < 40; ++i) pattern += "*a";
  pattern += "b";
  File_Globs::Compiled_Glob glob;
  ASSERT_TRUE(File_Globs::Compile_Glob(pattern, glob));
  EXPECT_FALSE(File_Globs::Matches(glob, std::string(200, 'a')));
  EXPECT_TRUE(File_Globs::Matches(glob, std::string(200, 'a') + "b"));
}

}  // namespace
