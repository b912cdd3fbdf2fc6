/*
 * Checks the Uintp functions against fixed expectations, compiler-provided __int128 arithmetic and
 * a table of prepared cases. Values pass between the two sides as base-32_768 digit vectors:
 * From_I128 and From_Hex build handles from digits, To_I128 reads them back, so these conversions
 * do not lean on the arithmetic being tested. Table-held results are usually compared by value,
 * because two entries with equal values have different handles; a direct handle can be compared as
 * it stands. The fixture starts each test with fresh tables, and the tests that watch the output
 * share the vector Captured, which they clear first.
 */
#include "source/uintp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/output.h"
#include "core/program.h"

namespace {

using namespace Uintp;
using i128 = __int128;

class UintpTest : public ::testing::Test {
 protected:
  // Reset_Uint_Tables must follow Initialize: Initialize leaves the 32-bit bounds unmade, and
  // range checks such as Uint_In_Int_Range fail until the reset has entered them.
  void SetUp() override {
    Opt::Initialize();
    Output::Initialize();
    Initialize();
    Reset_Uint_Tables();
  }
};

// Independent conversions: digit vectors built with plain bit arithmetic.
std::vector<int32_t> Digits(Uint u) {
  // Digits_Of_Uint fills a span that the caller has sized, so the vector gets its full length
  // first.
  std::vector<int32_t> d(Uint_Digit_Count(u));
  Digits_Of_Uint(u, d);
  return d;
}

// Splits the magnitude into digits from the low end, putting each new one in front: 32_768 gives
// 0, then 1, hence {1, 0}.
Uint From_I128(i128 v) {
  bool negative = v < 0;
  // Negating after the cast to unsigned keeps even the most negative __int128 from overflowing.
  unsigned __int128 a = negative ? -static_cast<unsigned __int128>(v) : v;
  std::vector<int32_t> d;
  // The test comes after the body so that zero still yields one digit, {0}.
  do {
    d.insert(d.begin(), static_cast<int32_t>(a % 32768));
    a /= 32768;
  } while (a != 0);
  return Uint_From_Digits(d, negative);
}

// Rebuilds the value from its magnitude, taking the sign from the first digit: {-2, 0, 0} becomes
// 2 * 32_768 * 32_768 = 2**31, then -2**31. The magnitude must stay below 2**127, as nothing here
// checks for overflow.
i128 To_I128(Uint u) {
  std::vector<int32_t> d = Digits(u);
  bool negative = d[0] < 0;
  i128 v = 0;
  for (int32_t x : d) v = v * 32768 + (x < 0 ? -x : x);
  return negative ? -v : v;
}

std::string I128_Text(i128 v) {
  // The loop below produces no characters for zero.
  if (v == 0) return "0";
  bool negative = v < 0;
  unsigned __int128 a = negative ? -static_cast<unsigned __int128>(v) : v;
  std::string s;
  while (a != 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(a % 10)));
    a /= 10;
  }
  return negative ? "-" + s : s;
}

// Spreads the text into single bits and regroups them by fifteen, since hex digits and base-32_768
// digits do not line up. "8000" gives 16 bits and two digits; bit 15 lands in the upper one, so
// the result is {1, 0}. Only upper-case hex digits and a leading minus are understood, without
// underscores.
Uint From_Hex(const std::string& text) {
  bool negative = !text.empty() && text[0] == '-';
  std::vector<int> bits;  // least significant first
  // The index is compared before it is decremented, so with a sign the last character read is
  // text[1] and the minus is left out.
  for (size_t k = text.size(); k-- > (negative ? 1u : 0u);) {
    char c = text[k];
    int v = c <= '9' ? c - '0' : c - 'A' + 10;
    for (int b = 0; b < 4; ++b) bits.push_back((v >> b) & 1);
  }
  // Rounds up to whole digits. Spare high bits may leave a leading zero digit, as "0001" gives {0,
  // 1}; Uint_From_Digits removes it.
  std::vector<int32_t> d((bits.size() + 14) / 15, 0);
  for (size_t b = 0; b < bits.size(); ++b) d[d.size() - 1 - b / 15] |= bits[b] << (b % 15);
  return Uint_From_Digits(d, negative);
}

// Outlives the single test, hence the clear before each use.
std::vector<std::string> Captured;
void Capture(std::string_view piece) { Captured.emplace_back(piece); }

// ---------------------------------------------------------------------------

TEST_F(UintpTest, HandleBoundariesAndDigitVectors) {
  struct Case {
    int32_t value;
    bool direct;
    std::vector<int32_t> digits;
  };
  // The direct range is lopsided: 32_768 is direct but -32_768 is not. At the upper end, 32_767
  // squared is 32_766 * 32_768 + 1, digits {32_766, 1}, and one more needs a table entry.
  const Case cases[] = {
      {0, true, {0}},
      {1, true, {1}},
      {-1, true, {-1}},
      {32'767, true, {32'767}},
      {32'768, true, {1, 0}},
      {-32'767, true, {-32'767}},
      {-32'768, false, {-1, 0}},
      {1'073'676'289, true, {32'766, 1}},
      {1'073'676'290, false, {32'766, 2}},
      {INT32_MIN, false, {-2, 0, 0}},
      {INT32_MAX, false, {1, 32'767, 32'767}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Uint u = Uint_Of_Int(c.value);
    EXPECT_EQ(Is_Direct(u), c.direct);
    // Table ids all lie above the direct handles, so comparing with the first id is enough to tell
    // the two classes apart.
    EXPECT_EQ(u >= Uint_First_Entry, !c.direct);
    EXPECT_EQ(Digits(u), c.digits);
    EXPECT_EQ(Int_Of_Uint(u), c.value);
    EXPECT_EQ(Uint_Digit_Count(u), static_cast<int32_t>(c.digits.size()));
    EXPECT_EQ(Lowest_Digit(u), c.digits.size() == 1 ? c.value : c.digits.back());
  }
  EXPECT_EQ(Uint_0, -2'099'967'232);
  EXPECT_EQ(Uint_1, -2'099'967'231);
  EXPECT_EQ(Uint_Of_Int(-32'767), -2'099'999'999);
  EXPECT_EQ(Uint_Of_Int(1'073'676'289), -1'026'290'943);
  EXPECT_EQ(Uints[Uint_First_Entry].Digit_Count, 3);  // the first entry: -2**31
  // The digit form normalises to the direct form whenever it fits.
  EXPECT_EQ(Uint_From_Digits(std::vector<int32_t>{0, 0, 32'766, 1}, false),
            Uint_Of_Int(Max_Direct));
  // Zero has a single form: the negative flag is dropped and the same handle comes back.
  EXPECT_EQ(Uint_From_Digits(std::vector<int32_t>{0, 0}, true), Uint_0);
  EXPECT_EQ(Uint_From_Digits(std::vector<int32_t>{}, false), Uint_0);
  EXPECT_EQ(Uint_Negated(Uint_Of_Int(-32'768)), Uint_Of_Int(32'768));
}

TEST_F(UintpTest, ConversionsAndBitCounts) {
  // The count is that of the magnitude, without the sign: 2**31 takes 32 bits, 2**31 - 1 takes 31
  // and -1 takes one.
  EXPECT_EQ(Uint_Bit_Count(Uint_Of_Int(INT32_MIN)), 32);
  EXPECT_EQ(Uint_Bit_Count(Uint_Of_Int(INT32_MAX)), 31);
  EXPECT_EQ(Uint_Bit_Count(Uint_0), 0);
  EXPECT_EQ(Uint_Bit_Count(Uint_Of_Int(-1)), 1);
  EXPECT_EQ(Uint_Bit_Count(Uint_Power_Int(Uint_2, 100)), 101);
  EXPECT_EQ(Uint_Bit_Count(Uint_Negated(Uint_Power_Int(Uint_2, 31))), 32);  // -2**31 built anew
  EXPECT_TRUE(Uint_In_Int_Range(Uint_Of_Int(INT32_MIN)));
  EXPECT_FALSE(Uint_In_Int_Range(Uint_Minus_Int(Uint_Of_Int(INT32_MIN), 1)));
  EXPECT_FALSE(Uint_In_Int_Range(Uint_Plus_Int(Uint_Of_Int(INT32_MAX), 1)));
  EXPECT_EQ(Unsigned_64_Of_Uint(Uint_Minus_Int(Uint_Power_Int(Uint_2, 64), 1)), UINT64_MAX);
  EXPECT_EQ(Char_Code_Of_Uint(Uint_Of_Char_Code(0x7FFF'FFFF)), 0x7FFF'FFFFu);
  // The bounds follow the number of base-32_768 digits, not the exact value. One digit gives 5 and
  // 1, two give 10 and 5, three give 15 and 9; the true lengths here, 3, 5 and 10, lie between.
  EXPECT_EQ(Decimal_Digits_Upper_Bound(Uint_Of_Int(100)), 5);
  EXPECT_EQ(Decimal_Digits_Lower_Bound(Uint_Of_Int(100)), 1);
  EXPECT_EQ(Decimal_Digits_Upper_Bound(Uint_Of_Int(40'000)), 10);
  EXPECT_EQ(Decimal_Digits_Lower_Bound(Uint_Of_Int(40'000)), 5);
  EXPECT_EQ(Decimal_Digits_Upper_Bound(Uint_Of_Int(INT32_MIN)), 15);
  EXPECT_EQ(Decimal_Digits_Lower_Bound(Uint_Of_Int(INT32_MIN)), 9);

  // Gives the name of the Ada exception raised, or "nothing", so that a failed expectation shows
  // what happened instead.
  auto raises = [](auto f) {
    try {
      f();
    } catch (const Types::Ada_Exception& e) {
      return std::string(e.Name);
    }
    return std::string("nothing");
  };
  Uint two_31 = Uint_Power_Int(Uint_2, 31);
  EXPECT_EQ(raises([&] { Int_Of_Uint(two_31); }), "CONSTRAINT_ERROR");
  // -(2**31 + 1) is the first value below the range; -2**31 itself still converts.
  EXPECT_EQ(raises([&] { Int_Of_Uint(Uint_Negated(Uint_Plus_Int(two_31, 1))); }),
            "CONSTRAINT_ERROR");
  EXPECT_EQ(raises([&] { Char_Code_Of_Uint(Uint_Minus_1); }), "CONSTRAINT_ERROR");
  EXPECT_EQ(raises([&] { Unsigned_64_Of_Uint(Uint_Minus_1); }), "CONSTRAINT_ERROR");
  EXPECT_EQ(raises([&] { Unsigned_64_Of_Uint(Uint_Power_Int(Uint_2, 64)); }), "CONSTRAINT_ERROR");
}

TEST_F(UintpTest, IntOfUintOutOfRangeEndsTheProgram) {
  testing::internal::CaptureStderr();
  char name[] = "tool";
  char* argv[] = {name, nullptr};
  // The second function raises before it can return, so the status comes from how Program::Run
  // handles the exception and not from the converted value.
  int status = Program::Run(
      1, argv, nullptr, [] { Initialize(), Reset_Uint_Tables(); },
      [] { return Int_Of_Uint(Uint_Power_Int(Uint_2, 40)); });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 4);
  EXPECT_THAT(err, testing::StartsWith("raised CONSTRAINT_ERROR"));
}

TEST_F(UintpTest, FailedChecks) {
  Uint big = Uint_Power_Int(Uint_2, 70);
  // True only for an assertion failure whose message names uintp.cc, so a check that fires in
  // another source, or a different exception, does not count.
  auto fails = [](auto f) {
    try {
      f();
    } catch (const Types::Ada_Exception& e) {
      return e.Is(Types::Assert_Failure) && std::string(e.Message).starts_with("uintp.cc:");
    }
    return false;
  };
  EXPECT_TRUE(fails([] { Uint_Plus(No_Uint, Uint_1); }));
  EXPECT_TRUE(fails([] { Uint_Less(Uint_1, No_Uint); }));
  EXPECT_TRUE(fails([&] { Uint_Divided_By(big, Uint_0); }));
  EXPECT_TRUE(fails([] { Uint_Rem(Uint_1, Uint_0); }));
  EXPECT_TRUE(fails([] { Uint_Power(Uint_2, Uint_Minus_1); }));
  // The first operand must not be smaller than the second, and the second must not be negative.
  EXPECT_TRUE(fails([&] { Uint_Gcd(Uint_1, big); }));
  EXPECT_TRUE(fails([&] { Uint_Gcd(big, Uint_Minus_1); }));
  EXPECT_TRUE(fails([] { Int_Gcd(3, 5); }));
  std::vector<int32_t> one(1);
  // 2**70 has 71 bits and so needs five digits; one place is too few.
  EXPECT_TRUE(fails([&] { Digits_Of_Uint(big, one); }));
  Uint_Mark mark = Mark_Uints();
  Uint gone = Uint_Times(big, big);
  Release_Uints(mark);
  // Must directly follow the release: a new table entry could take over the freed id, and the
  // stale handle would then pass the check.
  EXPECT_TRUE(fails([&] { Uint_Plus(gone, Uint_1); }));    // cut off by the release
  // The number falls in the gap between the last direct handle, -1_026_290_943, and the first
  // table id, -699_999_999.
  EXPECT_TRUE(fails([] { Uint_Negated(-800'000'000); }));  // in no range of handles
  // Has to stay at the end, because emptying the tables also cuts off big. The checks after it use
  // direct values or make their own.
  Initialize();  // program start: the 32-bit bounds are not made yet
  EXPECT_TRUE(fails([] { Uint_In_Int_Range(Uint_1); }));
  EXPECT_TRUE(fails([] { Uint_Bit_Count(Uint_1); }));
  EXPECT_TRUE(fails([] { Int_Of_Uint(Uint_Of_Int(INT32_MAX)); }));
  EXPECT_EQ(Int_Of_Uint(Uint_Of_Int(12)), 12);  // a direct value needs no bounds
}

TEST_F(UintpTest, CacheAndFloorsSurviveReleases) {
  Uint_Mark mark = Mark_Uints();
  Uint first = Uint_Of_Int(2'000'000'000);
  Uint p128 = Uint_Power_Int(Uint_2, 128);
  Uint temp = Uint_Times(first, first);
  Release_Uints(mark);
  // Both values were made after the mark, yet the same handles are expected back: converted
  // integers and cached powers outlive a release, while a plain product such as temp does not.
  EXPECT_EQ(Uint_Of_Int(2'000'000'000), first);
  EXPECT_EQ(Uint_Power_Int(Uint_2, 128), p128);
  EXPECT_EQ(Uint_Image(p128, Decimal), "340282366920938463463374607431768211456");
  EXPECT_EQ(Uint_Image(Uint_Power_Int(Uint_10, 20), Decimal), "100000000000000000000");
  (void)temp;  // cut off by the release
  // Two keepers pass the release in order; a direct value passes unchanged.
  mark = Mark_Uints();
  Uint a = Uint_Times(first, Uint_Of_Int(3));
  Uint b = Uint_Minus(Uint_0, a);
  Uint c = Uint_Of_Int(7);
  Release_Uints_Keeping_Two(mark, a, b);
  EXPECT_EQ(To_I128(a), i128{6'000'000'000});
  EXPECT_EQ(To_I128(b), -i128{6'000'000'000});
  // Compares handles, not values: a is the larger number but must keep the earlier table entry.
  EXPECT_LT(a, b);
  EXPECT_EQ(Release_Uints_Keeping(Mark_Uints(), c), c);
  // The mark is taken in its own statement because the order in which arguments are evaluated is
  // unspecified; taken inside the call, it could come after the product was entered.
  Uint_Mark m2 = Mark_Uints();
  Uint kept = Release_Uints_Keeping(m2, Uint_Times(a, a));
  // Exactly one entry remains above the mark, the kept product.
  EXPECT_EQ(Uints.Last_Index(), m2.Save_Uint + 1);
  EXPECT_EQ(To_I128(kept), i128{6'000'000'000} * 6'000'000'000);
}

TEST_F(UintpTest, DivisionSignsAndIntOperands) {
  struct Case {
    int32_t l, r, quotient, rem, mod;
  };
  // Quotients truncate toward zero, rem takes the sign of the left operand and mod that of the
  // right. For -7 and 2: quotient -3, rem -1, and mod -1 + 2 = 1.
  const Case cases[] = {{-7, 2, -3, -1, 1}, {7, -2, -3, 1, -1}, {-7, -2, 3, -1, -1},
                        {7, 2, 3, 1, 1},    {-6, 3, -2, 0, 0},  {5, -1, -5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.l) + "/" + std::to_string(c.r));
    // Direct, and the same values made table-held by a factor 2**40.
    Uint f = Uint_Power_Int(Uint_2, 40);
    EXPECT_EQ(Int_Of_Uint(Uint_Divided_By_Int(Uint_Of_Int(c.l), c.r)), c.quotient);
    EXPECT_EQ(Int_Of_Uint(Uint_Rem_Int(Uint_Of_Int(c.l), c.r)), c.rem);
    EXPECT_EQ(Int_Of_Uint(Uint_Mod_Int(Uint_Of_Int(c.l), c.r)), c.mod);
    // Scaling both operands by 2**40 leaves the quotient unchanged and scales rem and mod by the
    // same factor, so one table of expectations serves both representations.
    Uint l = Uint_Times_Int(f, c.l), r = Uint_Times_Int(f, c.r);
    EXPECT_EQ(Int_Of_Uint(Uint_Divided_By(l, r)), c.quotient);
    EXPECT_TRUE(Uint_Equal(Uint_Rem(l, r), Uint_Times_Int(f, c.rem)));
    EXPECT_TRUE(Uint_Equal(Uint_Mod(l, r), Uint_Times_Int(f, c.mod)));
  }
  Uint u = Uint_Power_Int(Uint_2, 50);
  // INT32_MIN is the operand that cannot be negated within 32 bits, so subtracting it cannot
  // simply become adding its negation as an Int.
  EXPECT_EQ(To_I128(Uint_Minus_Int(u, INT32_MIN)), (i128{1} << 50) + (i128{1} << 31));
  EXPECT_EQ(To_I128(Int_Minus_Uint(INT32_MIN, u)), -(i128{1} << 50) - (i128{1} << 31));
  // A skipped half comes back as No_Uint and must not be used as a number.
  auto [q, r] = Uint_Div_Rem(u, Uint_Of_Int(3), true, false);
  EXPECT_EQ(q, No_Uint);
  EXPECT_EQ(Int_Of_Uint(r), static_cast<int32_t>((i128{1} << 50) % 3));
  // Max and min keep the left operand on ties.
  Uint x = Uint_Of_Int(INT32_MAX), y = Uint_Plus(Uint_Of_Int(INT32_MAX - 1), Uint_1);
  EXPECT_EQ(Uint_Max(x, y), x);
  EXPECT_EQ(Uint_Min(y, x), y);
  EXPECT_TRUE(Uint_Equal(x, y));
  EXPECT_NE(x, y);
  EXPECT_TRUE(Uint_Less_Or_Equal_Int(x, INT32_MAX));
  EXPECT_TRUE(Int_Greater_Uint(5, Uint_Of_Int(4)));
}

TEST_F(UintpTest, PowersAndModularOperations) {
  EXPECT_EQ(Int_Power_Int(3, 0), Uint_1);
  EXPECT_EQ(Int_Power_Int(0, 5), Uint_0);
  EXPECT_EQ(Int_Power_Int(1, 1'000'000), Uint_1);
  EXPECT_EQ(To_I128(Int_Power_Int(-3, 5)), -243);
  // 7**40 needs about 113 bits and so still fits __int128; the even exponent removes the sign.
  EXPECT_EQ(To_I128(Int_Power_Int(-7, 40)), [] {
    i128 v = 1;
    for (int k = 0; k < 40; ++k) v *= 7;
    return v;
  }());
  EXPECT_EQ(Int_Of_Uint(Uint_Power_Mod(Uint_Of_Int(4), Uint_Of_Int(13), Uint_Of_Int(497))), 445);
  // 3 * 5 = 15 = 2 * 7 + 1; likewise below, 10 * 12 = 120 = 7 * 17 + 1.
  EXPECT_EQ(Int_Of_Uint(Uint_Inverse_Mod(Uint_Of_Int(3), Uint_Of_Int(7))), 5);
  EXPECT_EQ(Int_Of_Uint(Uint_Inverse_Mod(Uint_Of_Int(10), Uint_Of_Int(17))), 12);
  EXPECT_EQ(Uint_Inverse_Mod(Uint_1, Uint_Of_Int(17)), Uint_1);
}

TEST_F(UintpTest, ImagesInEveryFormat) {
  struct Case {
    Uint value;
    Uint_Image_Format format;
    const char* image;
  };
  // Auto does not go by size alone: 65_536 and 2**32 - 1 come out in hex, 65_537 and 196_608 in
  // decimal. Hex digits are grouped by four from the left, so 65_536 reads 1000_0 and not 1_0000.
  const Case cases[] = {
      {Uint_Of_Int(255), Decimal, "255"},
      {Uint_Of_Int(255), Hex, "16#FF#"},
      {Uint_Of_Int(255), Auto, "255"},
      {Uint_Of_Int(65'535), Auto, "65535"},
      {Uint_Of_Int(65'536), Auto, "16#1000_0#"},
      {Uint_Of_Int(65'537), Auto, "65537"},
      {Uint_Of_Int(3 * 65'536), Auto, "196608"},
      {Uint_Minus_Int(Uint_Power_Int(Uint_2, 32), 1), Auto, "16#FFFF_FFFF#"},
      {Uint_Minus_1, Hex, "-16#1#"},
      {Uint_0, Hex, "16#0#"},
      {Uint_0, Decimal, "0"},
      {Uint_Of_Int(INT32_MIN), Decimal, "-2147483648"},
      {Uint_Of_Int(INT32_MIN), Auto, "-16#8000_0000#"},
      {No_Uint, Hex, "No_Uint"},
  };
  for (const Case& c : cases) EXPECT_EQ(Uint_Image(c.value, c.format), c.image);

  Captured.clear();
  // The expected pieces are whole lines: Write_Uint leaves the line open for more text, while the
  // Print functions end it themselves.
  Output::Set_Output_Hook(Capture);
  Write_Uint(Uint_Of_Int(-1234), Decimal);
  Output::Put_Char(' ');
  Write_Uint(No_Uint, Auto);
  Output::Put_Line_End();
  Print_Uint_Hex(Uint_Of_Int(0x12345));
  Print_Uint_Decimal(Uint_Power_Int(Uint_10, 30));
  Output::Clear_Output_Hook();
  EXPECT_EQ(Captured, (std::vector<std::string>{"-1234 No_Uint\n", "16#1234_5#\n",
                                                "1000000000000000000000000000000\n"}));
}

TEST_F(UintpTest, LongImagesAreCutToTheBuffer) {
  Uint_Image_To_Buffer(Uint_Power_Int(Uint_10, 1'018), Decimal);  // 1_019 digits fit
  EXPECT_EQ(Uint_Image_Length, 1'019);
  Uint_Image_To_Buffer(Uint_Power_Int(Uint_10, 1'019), Decimal);  // one character too many
  // Of the 1_020 digits the first 1_019 are kept, and the number after E counts those left out,
  // here one.
  EXPECT_EQ(std::string(Uint_Image_Buffer + 1'018, 3), "0E1");

  Uint v = Uint_Minus_Int(Uint_Power_Int(Uint_10, 2'000), 1);  // 2_000 nines
  std::string image = Uint_Image(v, Decimal);
  // 1_019 digits kept and 981 dropped make 2_000. The kept part leaves room for E and a four-digit
  // count within 1_024 characters.
  EXPECT_EQ(image, std::string(1'019, '9') + "E981");
  Uint_Image_To_Buffer(No_Uint, Decimal);
  EXPECT_EQ(std::string(Uint_Image_Buffer, Uint_Image_Length), "No_Uint");

  // A count of five digits: one character fewer is kept, and it all fits.
  image = Uint_Image(Uint_Negated(Uint_Power_Int(Uint_10, 12'000)), Decimal);
  // The sign takes a place too: 1_017 of the 12_001 digits are kept, leaving 10_984, and 1_018
  // characters plus "E10984" fill the buffer exactly.
  EXPECT_EQ(image, "-1" + std::string(1'016, '0') + "E10984");
  EXPECT_EQ(image.size(), 1'024u);
  // Writing to the output is never cut.
  Captured.clear();
  Output::Set_Output_Hook(Capture);
  Write_Uint(v, Decimal);
  Output::Put_Line_End();
  Output::Clear_Output_Hook();
  std::string written;
  // Joined first, so that the check does not depend on how the output splits a long line into
  // pieces.
  for (auto& p : Captured) written += p;
  EXPECT_EQ(written, std::string(2'000, '9') + "\n");
}

TEST_F(UintpTest, RandomDifferentialAgainst128BitArithmetic) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937_64 rng(12345);
  auto random_value = [&](int bits) -> i128 {
    unsigned __int128 v = (static_cast<unsigned __int128>(rng()) << 64) | rng();
    if (bits < 128) v &= (static_cast<unsigned __int128>(1) << bits) - 1;
    // The shift keeps the magnitude below 2**(bits - 1), so negating it cannot overflow.
    i128 s = static_cast<i128>(v >> 1);
    return (rng() & 1) ? -s : s;
  };
  // Sizes cluster around the changes of representation: 16 fills one digit, 17 reaches a second,
  // 31 just passes the direct limit, and 32 and 33 lie on either side of the 32-bit range.
  const int sizes[] = {3, 15, 16, 17, 30, 31, 32, 33, 46, 62, 64, 90, 120, 126};
  for (int iter = 0; iter < 20'000; ++iter) {
    Uint_Mark mark = Mark_Uints();
    int sa = sizes[rng() % std::size(sizes)], sb = sizes[rng() % std::size(sizes)];
    i128 a = random_value(sa), b = random_value(sb);
    Uint ua = From_I128(a), ub = From_I128(b);
    ASSERT_EQ(To_I128(ua), a);
    SCOPED_TRACE(I128_Text(a) + " " + I128_Text(b));
    EXPECT_EQ(Uint_Less(ua, ub), a < b);
    EXPECT_EQ(Uint_Equal(ua, ub), a == b);
    EXPECT_EQ(To_I128(Uint_Max(ua, ub)), a > b ? a : b);
    if (sa < 126 && sb < 126) {
      EXPECT_EQ(To_I128(Uint_Plus(ua, ub)), a + b);
      EXPECT_EQ(To_I128(Uint_Minus(ua, ub)), a - b);
    }
    // Keeps the __int128 reference itself from overflowing: with these sizes the product stays
    // below 2**123.
    if (sa + sb < 126) {
      EXPECT_EQ(To_I128(Uint_Times(ua, ub)), a * b);
    }
    if (b != 0) {
      auto [q, r] = Uint_Div_Rem(ua, ub);
      ASSERT_EQ(To_I128(q), a / b);
      ASSERT_EQ(To_I128(r), a % b);
      i128 m = a % b;
      // The C++ remainder takes the sign of the dividend; adding b when the signs differ gives the
      // modulus, which follows the divisor.
      if (m != 0 && ((a < 0) != (b < 0))) m += b;
      EXPECT_EQ(To_I128(Uint_Mod(ua, ub)), m);
    }
    if (a != 0 && b != 0) {
      i128 x = a < 0 ? -a : a, y = b < 0 ? -b : b;
      // Meets the operand order that Uint_Gcd demands.
      if (x < y) std::swap(x, y);
      i128 g1 = x, g2 = y;
      while (g2 != 0) {
        i128 t = g1 % g2;
        g1 = g2;
        g2 = t;
      }
      EXPECT_EQ(To_I128(Uint_Gcd(From_I128(x), From_I128(y))), g1);
    }
    EXPECT_EQ(Uint_Image(ua, Decimal), I128_Text(a));
    // Keeps the low 32 bits, so the whole Int range can occur, negative values included.
    Int small = static_cast<Int>(rng());
    // The largest size below 120 is 90, so a * small stays below 2**120.
    if (sa < 120) {
      EXPECT_EQ(To_I128(Uint_Plus_Int(ua, small)), a + small);
      EXPECT_EQ(To_I128(Uint_Minus_Int(ua, small)), a - small);
      EXPECT_EQ(To_I128(Int_Times_Uint(small, ua)), a * small);
      if (small != 0) {
        EXPECT_EQ(To_I128(Uint_Divided_By_Int(ua, small)), a / small);
      }
    }
    EXPECT_EQ(Int_Of_Uint(Uint_Of_Int(small)), small);
    // Without this the entries of 20_000 rounds would pile up.
    Release_Uints(mark);
  }
}

// Operands are hex text, and op decides how the results are read: hex for arithmetic, a signed
// number for cmp, finished images for image. All three operands are converted in every case, so
// even unused ones need a string and not a null pointer; r2 is read only by divrem and image.
struct Table_Case {
  const char* op;
  const char* a;
  const char* b;
  const char* c;
  const char* r1;
  const char* r2;
};
const Table_Case Large_Cases[] = {
#include "source/uintp_cases.inc"
};

TEST_F(UintpTest, LargeCasesComputedIndependently) {
  for (const Table_Case& t : Large_Cases) {
    SCOPED_TRACE(std::string(t.op) + " " + t.a + " " + t.b + " " + t.c);
    Uint_Mark mark = Mark_Uints();
    Uint a = From_Hex(t.a), b = From_Hex(t.b), c = From_Hex(t.c);
    std::string op = t.op;
    auto expect = [&](Uint got, const char* want) {
      EXPECT_TRUE(Uint_Equal(got, From_Hex(want)))
          << "got " << Uint_Image(got, Hex) << " want " << want;
    };
    if (op == "add") {
      expect(Uint_Plus(a, b), t.r1);
    } else if (op == "sub") {
      expect(Uint_Minus(a, b), t.r1);
    } else if (op == "mul") {
      expect(Uint_Times(a, b), t.r1);
    } else if (op == "divrem") {
      auto [q, r] = Uint_Div_Rem(a, b);
      expect(q, t.r1);
      expect(r, t.r2);
      expect(Uint_Divided_By(a, b), t.r1);
      expect(Uint_Rem(a, b), t.r2);
    } else if (op == "mod") {
      expect(Uint_Mod(a, b), t.r1);
    } else if (op == "cmp") {
      // Only the sign matters: below zero means a < b, zero means equal.
      int want = std::stoi(t.r1);
      EXPECT_EQ(Uint_Less(a, b), want < 0);
      EXPECT_EQ(Uint_Equal(a, b), want == 0);
      EXPECT_EQ(Uint_Greater(a, b), want > 0);
    } else if (op == "pow") {
      expect(Uint_Power(a, b), t.r1);
    } else if (op == "gcd") {
      expect(Uint_Gcd(a, b), t.r1);
    } else if (op == "powmod") {
      expect(Uint_Power_Mod(a, b, c), t.r1);
    } else if (op == "invmod") {
      expect(Uint_Inverse_Mod(a, b), t.r1);
    } else if (op == "image") {
      std::string images = t.r2;
      // The part before the bar is the hex image and the part after it the Auto image. With no
      // bar, find returns npos, npos + 1 wraps to 0, and both images are compared with the whole
      // text.
      size_t bar = images.find('|');
      EXPECT_EQ(Uint_Image(a, Decimal), t.r1);
      EXPECT_EQ(Uint_Image(a, Hex), images.substr(0, bar));
      EXPECT_EQ(Uint_Image(a, Auto), images.substr(bar + 1));
    } else {
      // A misspelt operation fails here instead of passing unchecked.
      ADD_FAILURE() << "unknown case";
    }
    // Taken before the release, so it counts what this case left in the table. Operands, results
    // and expected values that are table-held count too, hence the allowance of 40.
    Uint_Mark after = Mark_Uints();
    Release_Uints(mark);
    // Long computations leave only their results behind.
    EXPECT_LE(after.Save_Uint - mark.Save_Uint, 40);
  }
}

TEST_F(UintpTest, GcdKeepsTheTablesSmall) {
  // Consecutive Fibonacci numbers of some 2_000 bits take far more than 101
  // passes; the periodic release keeps the tables from growing with them.
  Uint a = Uint_1, b = Uint_0;
  for (int k = 0; k < 3'000; ++k) {
    Uint t = Uint_Plus(a, b);
    b = a;
    a = t;
  }
  // Set after the loop, so the numbers built there do not count toward the growth.
  Uint_Mark mark = Mark_Uints();
  EXPECT_EQ(Uint_Gcd(a, b), Uint_1);
  EXPECT_LT(Udigits.Last_Index() - mark.Save_Udigit, 10'000);
}

}  // namespace
