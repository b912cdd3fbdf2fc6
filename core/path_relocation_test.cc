/*
 * Exercises reference expansion, relocation and folding with environment variables and a temporary
 * directory. The fixture resets the prefix before and after each test, since Set_Standard_Prefix
 * changes it for the whole process. Its two helpers copy the returned C string and free it, so the
 * tests compare plain strings.
 */
#include "core/path_relocation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/util.h"
#include "tests/support/osint_fixture.h"

using namespace Osint_Test;

namespace {

class PathRelocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Path_Relocation::Initialize();
    env.Set("ZQL_ROOT", std::nullopt);
    temp.emplace("osint-test");
    dir = temp->Path();
  }
  void TearDown() override {
    Path_Relocation::Initialize();
    temp.reset();
  }
  static std::string Relocate(const std::string& path, const char* key) {
    char* r = Path_Relocation::relocate_prefixed_path(path.c_str(), key);
    std::string s(r);
    std::free(r);
    return s;
  }
  static std::string Expand(const std::string& path) {
    // Expand_Prefix_Roots frees its argument, so it is given a heap copy and not the string's own
    // buffer.
    char* r = Path_Relocation::Expand_Prefix_Roots(Util::checked_strdup(path.c_str()));
    std::string s(r);
    std::free(r);
    return s;
  }
  Env_Guard env;
  std::optional<Test_Support::Temp_Dir> temp;
  std::string dir;
};

TEST_F(PathRelocationTest, PrefixReferencesExpand) {
  EXPECT_STREQ(Path_Relocation::Standard_Prefix(), "/usr");
  env.Set("VORN_TEST_VAR", std::nullopt);
  EXPECT_EQ(Expand("@ZQL/lib"), "/usr/lib");
  EXPECT_EQ(Expand("$VORN_TEST_VAR/lib"), "/usr/lib");
  env.Set("ZQL_ROOT", "/z");
  env.Set("VORN_TEST_VAR", "/v");
  EXPECT_EQ(Expand("@ZQL/lib"), "/z/lib");
  EXPECT_EQ(Expand("$VORN_TEST_VAR"), "/v");
  EXPECT_EQ(Expand("/plain/@ZQL"), "/plain/@ZQL");
  // The first round gives "$VORN_TEST_VAR/r/lib", which begins with "$" and so goes through a
  // second round.
  env.Set("ZQL_ROOT", "$VORN_TEST_VAR/r");  // expanded again
  EXPECT_EQ(Expand("@ZQL/lib"), "/v/r/lib");
  env.Set("ZQL_ROOT", "@ZQL");  // refers to itself: used as it stands after 16 rounds
  EXPECT_EQ(Expand("@ZQL/lib"), "@ZQL/lib");
  // Only the first six characters, "/opt/q", become the prefix; with ZQL_ROOT unset below, "@ZQL"
  // falls back on it.
  Path_Relocation::Set_Standard_Prefix("/opt/q/xyz", 6);
  env.Set("ZQL_ROOT", std::nullopt);
  EXPECT_EQ(Expand("@ZQL/lib"), "/opt/q/lib");
}

TEST_F(PathRelocationTest, OnlyPathsUnderTheStandardPrefixMove) {
  env.Set("ZQL_ROOT", "/z");
  EXPECT_EQ(Relocate("/usr/lib/zql/x", "ZQL"), "/z/lib/zql/x");
  EXPECT_EQ(Relocate("/usr", "ZQL"), "/z");
  // The prefix is followed by 'l' here, not by a separator or the end, so the path stays.
  EXPECT_EQ(Relocate("/usrlib/x", "ZQL"), "/usrlib/x");
  EXPECT_EQ(Relocate("/usr/lib/x", nullptr), "/usr/lib/x");
  EXPECT_EQ(Relocate("/opt/lib/x", "ZQL"), "/opt/lib/x");
}

TEST_F(PathRelocationTest, UnsearchableDirectoriesBeforeDotDotAreFolded) {
  struct Case {
    std::string path, result;
  } cases[] = {
      {"/no-such-dir/lib/../x", "/no-such-dir/x"},
      {"/no-such-dir/a/./../x", "/no-such-dir/x"},
      {"/no-such-dir/a/b/../../x", "/no-such-dir/x"},
      {"/no-such-dir/a/..//x", "/no-such-dir/x"},
      {"/../x", "/../x"},
      {"no-such-dir/../x", "x"},
      {"/no-such-dir/x/..", "/no-such-dir/x/.."},  // no "../" component
      {dir + "/lib/../x", dir + "/lib/../x"},      // "lib" itself may be missing: its parent is not
  };
  // Makes "lib" searchable, so the last case keeps its "../"; "gone" below is not made, so that
  // step is folded.
  Make_Dirs(dir + "/lib");
  for (const Case& c : cases) EXPECT_EQ(Relocate(c.path, nullptr), c.result) << c.path;
  EXPECT_EQ(Relocate(dir + "/gone/../x", nullptr), dir + "/x");
}

}  // namespace
