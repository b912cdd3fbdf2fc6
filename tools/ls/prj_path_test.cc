/*
 * Checks how a search path is begun, completed and normalised, calling the functions directly with
 * a controlled environment. The expected strings use ':' and '/', so they hold for a host with
 * those separators.
 */
#include "tools/ls/prj_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/support.h"

namespace {

class Project_Path : public ::testing::Test {
 protected:
  // The three variables are unset first, since values from the developer's own shell would
  // otherwise appear in the completed paths.
  void SetUp() override {
    for (const char* name : {"WUX_PROJECT_PATH_FILE", "WUX_PROJECT_PATH", "ADA_PROJECT_PATH"})
      Env.Set(name, std::nullopt);
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    Cwd = buffer;
  }
  std::string Cwd;
  Test_Support::Env_Guard Env;
};

TEST_F(Project_Path, AppendMarksThePathIncomplete) {
  std::string p = Prj_Path::Append_Project_Dir(std::nullopt, "one");
  EXPECT_EQ(p, "#:one");
  EXPECT_EQ(Prj_Path::Append_Project_Dir(p, "/two"), "#:one:/two");
}

TEST_F(Project_Path, TargetOfAHyphenAddsNoDefaultsAndCompletionHappensOnce) {
  // The doubled separator leaves an empty element, which must vanish, and "rel" must be resolved
  // against the current directory.
  Env.Set("ADA_PROJECT_PATH", "/a/./b/../c::rel");
  std::string p = Prj_Path::Build_Project_Search_Path(std::string("#:/x/y/.."), "-", "");
  EXPECT_EQ(p, ".:/x:/a/c:" + Cwd + "/rel");
  // A complete path comes back as it is, the environment not added again.
  EXPECT_EQ(Prj_Path::Build_Project_Search_Path(p, "-", ""), p);
  EXPECT_EQ(Prj_Path::Build_Project_Search_Path(std::nullopt, "-", ""), ".:/a/c:" + Cwd + "/rel");
  // A lone "-" is itself removed, so just the leading "." and its separator remain.
  Env.Set("ADA_PROJECT_PATH", "-");
  EXPECT_EQ(Prj_Path::Build_Project_Search_Path(std::nullopt, "-", ""), ".:");
}

TEST_F(Project_Path, NormalisedWithoutResolvingLinks) {
  // A ".." above the root stays at the root, and the trailing separator goes.
  EXPECT_EQ(Prj_Path::Absolute_Without_Links("/a/../../b/./c/"), "/b/c");
  EXPECT_EQ(Prj_Path::Absolute_Without_Links("/"), "/");
  EXPECT_EQ(Prj_Path::Absolute_Without_Links("x/.."), Cwd);
}

}  // namespace
