#include "libinfo/text_memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextMemoTest, FindsWhatWasKeptByTheWholeText) {
  Text_Memo::Memo<int> memo;
  EXPECT_EQ(memo.Find("abc"), nullptr);
  // Texts of every length up to 40 that differ only in one place: the
  // first, a middle or the last character, or their length.
  int value = 0;
  std::vector<int> base_values;
  for (size_t n = 0; n <= 40; ++n) {
    std::string base(n, 'x');
    base_values.push_back(value);
    memo.Add(base, value++);
    for (size_t at : {size_t{0}, n / 2, n - 1}) {
      if (n == 0) break;
      std::string other = base;
      other[at] = 'y';
      if (memo.Find(other) == nullptr) memo.Add(other, value++);
    }
  }
  for (size_t n = 0; n <= 40; ++n) {
    std::string base(n, 'x');
    ASSERT_NE(memo.Find(base), nullptr) << n;
    EXPECT_EQ(*memo.Find(base), base_values[n]) << n;
    for (size_t at : {size_t{0}, n / 2, n - 1}) {
      if (n == 0) break;
      std::string other = base;
      other[at] = 'y';
      ASSERT_NE(memo.Find(other), nullptr);
    }
  }
  EXPECT_EQ(memo.Find(std::string(41, 'x')), nullptr);
  EXPECT_EQ(memo.Find("zz"), nullptr);
  memo.Clear();
  EXPECT_EQ(memo.Find(""), nullptr);
  EXPECT_EQ(memo.Count(), 0u);
}

TEST(TextMemoTest, GrowsAndEmptiesItselfAtItsLimit) {
  Text_Memo::Memo<int, 10'000> memo;
  for (int k = 0; k < 1'000; ++k) memo.Add("text " + std::to_string(k), k);  // 7,890 characters
  EXPECT_EQ(memo.Count(), 1'000u);
  for (int k = 0; k < 1'000; ++k) ASSERT_EQ(*memo.Find("text " + std::to_string(k)), k);
  // The next texts would pass the limit: the memory starts again.
  for (int k = 1'000; k < 1'400; ++k) memo.Add("text " + std::to_string(k), k);
  EXPECT_LT(memo.Count(), 400u);
  EXPECT_EQ(memo.Find("text 0"), nullptr);
  EXPECT_EQ(*memo.Find("text 1399"), 1'399);
}

TEST(TextMemoTest, KeepsAtMostItsNumberOfTexts) {
  Text_Memo::Memo<int, 1'000'000, 100> memo;
  for (int k = 0; k < 100; ++k) memo.Add(std::to_string(k), k);
  EXPECT_EQ(memo.Count(), 100u);
  memo.Add("100", 100);
  EXPECT_EQ(memo.Count(), 1u);
  EXPECT_EQ(memo.Find("99"), nullptr);
  EXPECT_EQ(*memo.Find("100"), 100);
}

// Entries by number, and the followers that callers record between them:
// gone with the memory, numbers starting again from 1 when it empties at its
// limit, and none for a number not in use.
TEST(TextMemoTest, EntryNumbersAndFollowersLastAsLongAsTheMemory) {
  Text_Memo::Memo<int, 1'000'000, 3> memo;
  const uint32_t a = memo.Add_Entry("alpha", 7, 1);
  const uint32_t b = memo.Add_Entry("beta", 8, 2);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  EXPECT_EQ(memo.Find_Entry("beta", 8), b);
  EXPECT_EQ(memo.Find_Entry("beta", 9), 0u);  // kept with another hash
  EXPECT_EQ(memo.Kept(b), 2);
  EXPECT_EQ(std::string(memo.Texts_Data() + memo.Entries_Data()[b - 1].Offset,
                        memo.Entries_Data()[b - 1].Length),
            "beta");
  EXPECT_EQ(memo.Follower(0), 0u);
  memo.Set_Follower(0, a);
  memo.Set_Follower(a, b);
  EXPECT_EQ(memo.Follower(0), a);
  EXPECT_EQ(memo.Follower(a), b);
  EXPECT_EQ(memo.Follower(b), 0u);
  memo.Set_Follower(9, a);  // not in use: nothing recorded
  EXPECT_EQ(memo.Follower(9), 0u);
  memo.Add_Entry("gamma", 9, 3);
  // The fourth text empties the memory first.
  EXPECT_EQ(memo.Add_Entry("delta", 10, 4), 1u);
  EXPECT_EQ(memo.Follower(0), 0u);
  EXPECT_EQ(memo.Follower(1), 0u);
  EXPECT_EQ(memo.Follower(2), 0u);
  EXPECT_EQ(memo.Find_Entry("alpha", 7), 0u);
  memo.Set_Follower(0, 1);
  memo.Clear();
  EXPECT_EQ(memo.Follower(0), 0u);
}

}  // namespace
