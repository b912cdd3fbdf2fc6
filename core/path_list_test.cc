/*
 * Checks both splits against one table, rendering each result as bracketed text so that empty
 * elements and their positions show.
 */
#include "core/path_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The brackets keep a result with no elements ("") apart from one holding a single empty element
// ("[]").
std::string Joined(const std::vector<std::string_view>& elements) {
  std::string out;
  for (std::string_view e : elements) out += "[" + std::string(e) + "]";
  return out;
}

TEST(PathListTest, ElementsWithAndWithoutTheEmptyOnes) {
  struct Case {
    std::string_view List, All, Nonempty;
  };
  const Case cases[] = {
      {"", "[]", ""},
      {":", "[][]", ""},
      {"a", "[a]", "[a]"},
      {"a:", "[a][]", "[a]"},
      {":a", "[][a]", "[a]"},
      {"a::b", "[a][][b]", "[a][b]"},
      {"/usr/lib:./x y:/opt", "[/usr/lib][./x y][/opt]", "[/usr/lib][./x y][/opt]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Joined(Path_Lists::Elements(c.List)), c.All) << c.List;
    EXPECT_EQ(Joined(Path_Lists::Nonempty_Elements(c.List)), c.Nonempty) << c.List;
  }
}

}  // namespace
