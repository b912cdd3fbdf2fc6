/*
 * Exercises arithmetic, comparison, conversion and printing of real numbers held as entries of the
 * Ureals table. An entry with base 0 is numerator / denominator; with another base the denominator
 * field is an exponent and the value is numerator / base**denominator, so (3, -2, base 2) is 3 *
 * 2**2 = 12. Most tests walk a table of records: they append the operands, run one operation and
 * compare the resulting entry field by field, which fixes the chosen representation as well as the
 * value. Printed text is checked by sending the output through a hook into one shared string.
 */
#include "source/urealp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/output.h"

namespace {

using namespace Urealp;
using namespace Uintp;

// Shared between Capture, which appends to it, and Written, which clears it before a run and
// copies it out afterwards.
std::string Captured;
void Capture(std::string_view piece) { Captured += piece; }

class UrealpTest : public ::testing::Test {
 protected:
  // Runs before each test, so entry numbering starts afresh: StorageAndSigns and Constants expect
  // the first entry they make to be Ureal_First_Entry.
  void SetUp() override {
    Opt::Initialize();
    Output::Initialize();
    Uintp::Initialize();
    Reset_Uint_Tables();
    Urealp::Initialize();
  }
};

// Goes through Make_Ureal and so makes a table entry; Rec below builds the bare record, with the
// fields exactly as given and nothing appended.
Ureal R(int32_t num, int32_t den, int32_t base, bool negative = false) {
  return Make_Ureal(Uint_Of_Int(num), Uint_Of_Int(den), base, negative);
}

Ureal_Table_Record Rec(int32_t num, int32_t den, int32_t base, bool negative = false) {
  return {Uint_Of_Int(num), Uint_Of_Int(den), base, negative};
}

// Stricter than Ureal_Equal: (1, 1, base 2) and (5, 1, base 10) are both 0.5 and compare equal
// there, but differ here. Use it where the form of a result matters, and Ureal_Equal where just
// the value does.
bool Same_Record(Ureal u, const Ureal_Table_Record& want) {
  const Ureal_Table_Record& got = Ureals[u];
  return Uint_Equal(got.Numerator, want.Numerator) &&
         Uint_Equal(got.Denominator, want.Denominator) && got.Base == want.Base &&
         got.Is_Negative == want.Is_Negative;
}

// Shows the stored fields rather than the value, so a failure message tells apart two forms of the
// same number.
std::string Record_Text(Ureal u) {
  const Ureal_Table_Record& v = Ureals[u];
  return "(" + Uint_Image(v.Numerator, Decimal) + ", " + Uint_Image(v.Denominator, Decimal) +
         ", base " + std::to_string(v.Base) + (v.Is_Negative ? ", negative)" : ")");
}

template <typename F>
std::string Written(F write) {
  // Starts empty, so text left by an earlier call cannot leak into this result.
  Captured.clear();
  Output::Set_Output_Hook(Capture);
  write();
  // Ends the pending line, which puts a line end at the back of Captured; the pop_back below takes
  // that one character off again. A line end written by the callback itself stays in the result,
  // as the Print_Ureal check in WrittenForms expects.
  Output::Put_Line_End();
  Output::Clear_Output_Hook();
  Captured.pop_back();
  return Captured;
}

std::string Text(Ureal u, bool brackets = false) {
  return Written([&] { Write_Ureal(u, brackets); });
}

TEST_F(UrealpTest, StorageAndSigns) {
  // A negative numerator is stored as its absolute value with the sign flag set: -5 becomes (5, 1,
  // base 0, negative).
  Ureal u = Make_Ureal(Uint_Of_Int(-5), Uint_1, 0, false);
  EXPECT_EQ(u, Ureal_First_Entry);
  EXPECT_TRUE(Same_Record(u, Rec(5, 1, 0, true)));
  EXPECT_TRUE(Same_Record(Ureal_Of_Uint(Uint_Of_Int(-7)), Rec(7, 1, 0, true)));
  Ureal zero = Ureal_Of_Uint(Uint_0);
  EXPECT_TRUE(Ureal_Is_Zero(zero));
  EXPECT_FALSE(Ureal_Is_Positive(zero));
  // Negating zero gives a distinct minus zero: its sign flag is set and it prints as "-0.0", yet
  // it compares equal to plain zero and not less than it.
  Ureal minus_zero = Ureal_Negated(zero);
  EXPECT_TRUE(Ureal_Is_Negative(minus_zero));
  EXPECT_EQ(Text(minus_zero), "-0.0");
  EXPECT_TRUE(Ureal_Equal(zero, minus_zero));
  EXPECT_FALSE(Ureal_Less(minus_zero, zero));
  EXPECT_TRUE(Same_Record(Ureal_Abs(R(3, 2, 10, true)), Rec(3, 2, 10)));
  // The mark is the index of the last entry. R appends one more, and releasing to the mark must
  // drop it, so that Last_Index returns to the old value.
  Ureal mark = Mark_Ureals();
  R(1, 1, 0);
  Release_Ureals(mark);
  EXPECT_EQ(Ureals.Last_Index(), mark);
}

TEST_F(UrealpTest, SumsKeepTheCommonBase) {
  struct Case {
    Ureal_Table_Record l, r, sum;
  };
  // With equal bases the operand with the smaller exponent field is scaled up to the larger: 1/10
  // + 25/10**2 gives 10 + 25 = 35 over 10**2. With unequal bases, or base 0, the sum is a reduced
  // fraction. A sum of zero becomes (0, 1, base 0) with the sign of the left operand, so 1.5 +
  // -1.5 is zero but -1.5 + 1.5 is minus zero.
  const Case cases[] = {
      {Rec(15, 1, 10), Rec(15, 1, 10, true), Rec(0, 1, 0)},
      {Rec(15, 1, 10, true), Rec(15, 1, 10), Rec(0, 1, 0, true)},  // minus zero
      {Rec(1, 1, 10), Rec(25, 2, 10), Rec(35, 2, 10)},
      {Rec(25, 2, 10), Rec(1, 1, 10), Rec(35, 2, 10)},
      {Rec(1, 1, 10), Rec(25, 2, 10, true), Rec(15, 2, 10, true)},
      {Rec(3, -2, 2), Rec(1, 1, 2), Rec(25, 1, 2)},  // 12 + 0.5
      {Rec(1, 1, 2), Rec(1, 1, 10), Rec(3, 5, 0)},   // 0.5 + 0.1
      {Rec(1, 3, 0), Rec(1, 6, 0), Rec(1, 2, 0)},
      {Rec(1, 3, 0), Rec(2, 6, 0, true), Rec(0, 1, 0)},
      {Rec(1, 3, 0, true), Rec(2, 6, 0), Rec(0, 1, 0, true)},
  };
  for (const Case& c : cases) {
    // C++ leaves open which of the two operands is appended first; the check does not depend on
    // it, since it looks at the fields of the sum and not at its index.
    Ureal sum = Ureal_Plus(Append_Ureal(c.l), Append_Ureal(c.r));
    EXPECT_TRUE(Same_Record(sum, c.sum)) << Record_Text(sum);
  }
  EXPECT_EQ(Text(Ureal_Plus(R(1, 1, 10), R(25, 2, 10))), "0.35");
  // These compare by value, because the expected number may be given in another form than the
  // result: 2 - 0.5 is checked against the plain fraction 3/2.
  EXPECT_TRUE(Ureal_Equal(Ureal_Minus(R(1, 1, 10), R(25, 2, 10)), R(15, 2, 10, true)));
  EXPECT_TRUE(Ureal_Equal(Uint_Minus_Ureal(Uint_2, R(1, 1, 2)), R(3, 2, 0)));
  EXPECT_TRUE(Ureal_Equal(Ureal_Minus_Uint(R(1, 1, 2), Uint_2), R(3, 2, 0, true)));
  EXPECT_TRUE(Ureal_Equal(Uint_Plus_Ureal(Uint_1, R(1, 1, 2)), R(3, 1, 2)));
}

TEST_F(UrealpTest, ProductsFollowTheBaseRules) {
  struct Case {
    Ureal_Table_Record l, r, product;
  };
  // When one factor has base 0, the product keeps the base of the other as long as the fraction's
  // denominator divides the product of the numerators: 1/3 x 3*10 gives 3/3 = 1 and stays (1, -1,
  // base 10). For 1/3 x 2*10 the 2 is not divisible by 3, so the result is the fraction 20/3. Two
  // different nonzero bases give a reduced fraction.
  const Case cases[] = {
      {Rec(2, 3, 0), Rec(3, 4, 0, true), Rec(1, 2, 0, true)},
      {Rec(3, 1, 2), Rec(5, 1, 0), Rec(15, 1, 2)},  // 1.5 x 5 = 7.5 stays in base 2
      {Rec(5, 1, 0), Rec(3, 1, 2), Rec(15, 1, 2)},
      {Rec(1, 3, 0), Rec(3, -1, 10), Rec(1, -1, 10)},   // divisible
      {Rec(1, 3, 0), Rec(2, -1, 10), Rec(20, 3, 0)},    // not divisible, negative exponent
      {Rec(1, 3, 0), Rec(2, 1, 10), Rec(1, 15, 0)},     // not divisible, positive exponent
      {Rec(3, 2, 10), Rec(7, -1, 10), Rec(21, 1, 10)},  // same base: exponents add
      {Rec(2, -1, 10), Rec(1, 3, 0), Rec(20, 3, 0)},
      {Rec(2, 1, 10), Rec(1, 3, 0), Rec(1, 15, 0)},
      {Rec(1, 1, 2), Rec(1, 1, 10), Rec(1, 20, 0)},  // different bases
      {Rec(3, -2, 2), Rec(1, 1, 10, true), Rec(6, 5, 0, true)},
  };
  for (const Case& c : cases) {
    Ureal p = Ureal_Times(Append_Ureal(c.l), Append_Ureal(c.r));
    EXPECT_TRUE(Same_Record(p, c.product)) << Record_Text(p);
  }
  EXPECT_EQ(Text(Ureal_Times(R(3, 1, 2), R(5, 1, 0))), "7.5");
  EXPECT_TRUE(Same_Record(Uint_Times_Ureal(Uint_2, R(3, 1, 10)), Rec(6, 1, 10)));
}

TEST_F(UrealpTest, QuotientsFollowTheBaseRules) {
  struct Case {
    Ureal_Table_Record l, r, quotient;
  };
  // Dividing a fraction by a based value moves the exponent to the other side: 6 / (3/10**2) is
  // 6/3 = 2 with exponent -2, that is 200. A based dividend keeps its base if the numerators
  // divide evenly: 6/10**3 / (3/4) is 6 * 4 / 3 = 8 over 10**3. The rows marked as not reduced fix
  // the exact fields: 60 / 12 is stored as 20/4 and not as 5/1.
  const Case cases[] = {
      {Rec(2, 3, 0), Rec(4, 9, 0), Rec(3, 2, 0)},
      {Rec(6, 1, 0), Rec(3, 2, 10), Rec(2, -2, 10)},  // divisible: exponent negated
      {Rec(1, 3, 0), Rec(2, -1, 10), Rec(1, 60, 0)},  // not divisible, negative exponent
      {Rec(1, 3, 0), Rec(2, 1, 10), Rec(5, 3, 0)},
      {Rec(6, 3, 10), Rec(3, 1, 10), Rec(2, 2, 10)},   // same base, divisible
      {Rec(6, 3, 10), Rec(3, 4, 0), Rec(8, 3, 10)},    // fraction divisor, divisible
      {Rec(6, 3, 10), Rec(3, 2, 2), Rec(8, 3, 10)},    // other base, exponent >= 0
      {Rec(6, -1, 10), Rec(3, -2, 2), Rec(20, 4, 0)},  // not reduced
      {Rec(6, 1, 10), Rec(3, -2, 2), Rec(2, 40, 0)},   // not reduced
      {Rec(1, 1, 10), Rec(3, 1, 10), Rec(1, 3, 0)},    // not divisible
      {Rec(1, -1, 10), Rec(3, 2, 2), Rec(40, 3, 0)},
      {Rec(1, 1, 10), Rec(3, 5, 0, true), Rec(1, 6, 0, true)},
  };
  for (const Case& c : cases) {
    Ureal q = Ureal_Divided_By(Append_Ureal(c.l), Append_Ureal(c.r));
    EXPECT_TRUE(Same_Record(q, c.quotient)) << Record_Text(q);
  }
  EXPECT_TRUE(Ureal_Equal(Ureal_Divided_By_Uint(R(1, 1, 0), Uint_Of_Int(4)), R(25, 2, 10)));
  EXPECT_TRUE(Ureal_Equal(Uint_Divided_By_Ureal(Uint_1, R(25, 2, 10)), R(4, 1, 0)));
  // A zero divisor must raise an assertion failure. ADD_FAILURE is reached if the division returns
  // normally, since without it a missing exception would let the test pass.
  try {
    Ureal_Divided_By(R(1, 1, 0), R(0, 1, 10));
    ADD_FAILURE() << "no check";
  } catch (const Types::Ada_Exception& e) {
    // Compares the characters of the two names, not their addresses.
    EXPECT_STREQ(e.Name, Types::Assert_Failure);
  }
}

TEST_F(UrealpTest, Powers) {
  struct Case {
    Ureal_Table_Record value;
    int32_t n;
    Ureal_Table_Record power;
  };
  // A small integer value raised to a power becomes 1 over a power of that base: 2**3 is (1, -3,
  // base 2). 17 is past that range and gives the plain 289. A based value keeps its base for a
  // power of zero or more, so 0.3**2 is 9 over 10**2, while a negative power inverts it into a
  // fraction: (-0.3)**(-3) is -1000/27. Anything to the power 0 is 1, zero included.
  const Case cases[] = {
      {Rec(2, 1, 0), 3, Rec(1, -3, 2)},
      {Rec(2, 1, 0, true), 3, Rec(1, -3, 2, true)},
      {Rec(2, 1, 0, true), 4, Rec(1, -4, 2)},
      {Rec(1, -1, 10), -2, Rec(1, 2, 10)},  // 10 is a small integer: based form
      {Rec(17, 1, 0), 2, Rec(289, 1, 0)},
      {Rec(2, 3, 0), -2, Rec(9, 4, 0)},
      {Rec(3, 1, 10), 2, Rec(9, 2, 10)},
      {Rec(3, 1, 10, true), -3, Rec(1000, 27, 0, true)},
      {Rec(3, 1, 10), 0, Rec(1, 0, 10)},
      {Rec(0, 1, 0), 0, Rec(1, 1, 0)},
      {Rec(0, 1, 0), 5, Rec(0, 1, 0)},
      {Rec(0, 1, 0, true), 5, Rec(0, 1, 0, true)},
  };
  for (const Case& c : cases) {
    Ureal p = Ureal_Power(Append_Ureal(c.value), Uint_Of_Int(c.n));
    EXPECT_TRUE(Same_Record(p, c.power)) << Record_Text(p);
  }
}

TEST_F(UrealpTest, ConversionsToIntegers) {
  struct Case {
    Ureal_Table_Record value;
    int32_t truncated, floor, ceiling, nearest;
  };
  // The halfway rows fix the rounding of the last column: 2.5 goes to 3 and -2.5 to -3, so halves
  // move away from zero. Truncation drops the fraction toward zero, whereas floor takes -2.5 to
  // -3.
  const Case cases[] = {
      {Rec(25, 1, 10), 2, 2, 3, 3},    {Rec(25, 1, 10, true), -2, -3, -2, -3},
      {Rec(7, 3, 0), 2, 2, 3, 2},      {Rec(7, 3, 0, true), -2, -3, -2, -2},
      {Rec(3, -2, 2), 12, 12, 12, 12}, {Rec(0, 1, 0, true), 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Ureal u = Append_Ureal(c.value);
    SCOPED_TRACE(Record_Text(u));
    EXPECT_EQ(Int_Of_Uint(Ureal_Truncated(u)), c.truncated);
    EXPECT_EQ(Int_Of_Uint(Ureal_Floor(u)), c.floor);
    EXPECT_EQ(Int_Of_Uint(Ureal_Ceiling(u)), c.ceiling);
    EXPECT_EQ(Int_Of_Uint(Uint_Of_Ureal(u)), c.nearest);
  }
  // 10/30 normalizes to 1/3. The numerator is asked for before the mark and the denominator after
  // the release, so the second call must still give 3 although Uint storage was cut back in
  // between.
  Ureal third = R(10, 30, 0);
  EXPECT_EQ(Normalized_Numerator(third), Uint_1);
  Uint_Mark mark = Mark_Uints();
  // 7**40 is far beyond 32 bits; it serves to make the Uint computation use storage between the
  // mark and the release.
  Uint_Power_Int(Uint_Of_Int(7), 40);
  Release_Uints(mark);  // may cut what the cache held; it notices
  EXPECT_EQ(Normalized_Denominator(third), Uint_Of_Int(3));
  EXPECT_EQ(Normalized_Numerator(R(6, -2, 10)), Uint_Of_Int(600));
}

TEST_F(UrealpTest, OrderingAndEquality) {
  struct Case {
    Ureal_Table_Record l, r;
    int order;  // -1 less, 0 equal, 1 greater
  };
  // Several rows are too close for a rough estimate to decide: 333_333_333/10**9 lies just below
  // 1/3 and 333_333_334/10**9 just above. Others have huge exponents in different bases, such as
  // 16**100 = 2**400 against 3 * 2**399, which is 1.5 times as large.
  const Case cases[] = {
      {Rec(1, 1, 2), Rec(5, 1, 10), 0},
      {Rec(1, 3, 0), Rec(333'333'333, 9, 10), 1},
      {Rec(1, 3, 0, true), Rec(333'333'333, 9, 10, true), -1},
      {Rec(1, 3, 0), Rec(333'333'334, 9, 10), -1},
      {Rec(1, -30, 10), Rec(1, 30, 10), 1},
      {Rec(1, 30, 10, true), Rec(1, -30, 10), -1},
      {Rec(5, 1, 10), Rec(51, 2, 10), -1},
      {Rec(50, 2, 10), Rec(5, 1, 10), 0},
      {Rec(0, 1, 0), Rec(0, 5, 10, true), 0},
      {Rec(0, 1, 0), Rec(1, 100, 2), -1},
      {Rec(0, 1, 0), Rec(1, 100, 2, true), 1},
      {Rec(3, -2, 2), Rec(12, 1, 0), 0},
      {Rec(1, -100, 16), Rec(1, -400, 2), 0},
      {Rec(1, -100, 16), Rec(3, -399, 2), -1},
      // Exponents whose estimate truncates to zero: 294_903 and 100_000, 0.5
      // and 0.99999.
      {Rec(32'767, -1, 9), Rec(1, -5, 10), 1},
      {Rec(1, 1, 2), Rec(99'999, 5, 10), -1},
  };
  for (const Case& c : cases) {
    Ureal l = Append_Ureal(c.l), r = Append_Ureal(c.r);
    SCOPED_TRACE(Record_Text(l) + " vs " + Record_Text(r));
    Ureal last = Mark_Ureals();
    EXPECT_EQ(Ureal_Less(l, r), c.order < 0);
    EXPECT_EQ(Ureal_Greater(l, r), c.order > 0);
    EXPECT_EQ(Ureal_Equal(l, r), c.order == 0);
    EXPECT_EQ(Ureal_Not_Equal(r, l), c.order != 0);
    EXPECT_EQ(Ureal_Less_Or_Equal(l, r), c.order <= 0);
    EXPECT_EQ(Ureal_Greater_Or_Equal(l, r), c.order >= 0);
    EXPECT_EQ(Mark_Ureals(), last);  // comparisons leave no entries behind
    // On a tie both Max and Min must return the left operand itself, which matters here because
    // equal values can sit in different entries.
    EXPECT_EQ(Ureal_Max(l, r), c.order < 0 ? r : l);
    EXPECT_EQ(Ureal_Min(l, r), c.order > 0 ? r : l);
    // The estimates bracket each other consistently.
    EXPECT_LE(Decimal_Exponent_Low(l), Decimal_Exponent_High(l));
  }
  // Comparing with the absent value must answer "not equal". An entry compared with itself must
  // not be less.
  Ureal x = R(1, 1, 0);
  EXPECT_TRUE(Ureal_Not_Equal(x, Absent_Ureal));
  EXPECT_FALSE(Ureal_Less(x, x));
}

TEST_F(UrealpTest, DecimalExponentEstimatesBracketTheValue) {
  struct Case {
    Ureal_Table_Record value;
    int32_t exponent;  // of the leading digit
  };
  // The exponent is that of the first significant digit in scientific notation: 12345/10**7 =
  // 1.2345E-3 gives -3, and 2**100, about 1.27E30, gives 30. The estimates may be loose, but the
  // low one must not exceed this number nor the high one fall below it.
  const Case cases[] = {
      {Rec(12345, 7, 10), -3}, {Rec(7, -3, 10), 3},   {Rec(1, 1, 2), -1},
      {Rec(1, -100, 2), 30},   {Rec(1, 100, 2), -31}, {Rec(2, 3, 0), -1},
      {Rec(1000, 7, 0), 2},    {Rec(255, -3, 16), 6}, {Rec(1, 40, 3), -20},
  };
  for (const Case& c : cases) {
    Ureal u = Append_Ureal(c.value);
    SCOPED_TRACE(Record_Text(u));
    EXPECT_LE(Decimal_Exponent_Low(u), c.exponent);
    EXPECT_GE(Decimal_Exponent_High(u), c.exponent);
  }
  // Zero has no leading digit; both estimates give 0 for it, whatever the exponent field holds.
  EXPECT_EQ(Decimal_Exponent_High(R(0, 5, 10)), 0);
  EXPECT_EQ(Decimal_Exponent_Low(R(0, 5, 10)), 0);
}

TEST_F(UrealpTest, WrittenForms) {
  struct Case {
    Ureal_Table_Record value;
    const char* plain;
    const char* bracketed;
  };
  // Brackets appear just where the output is an expression and not a single literal, and a minus
  // sign stays outside them: -[2.0/3.0]. In base 10 the printed exponent is digits - 1 -
  // denominator, so 12345 with 7 gives 5 - 1 - 7 = -3. The base 16 form puts the digits after the
  // point, so its exponent is digits - denominator: 0xABCDE with 2 gives E3.
  const Case cases[] = {
      {Rec(1, 1, 2), "0.5", "0.5"},
      {Rec(3, 2, 2), "0.75", "0.75"},
      {Rec(1, 3, 2), "0.125", "0.125"},
      {Rec(4, 3, 2), "0.5", "0.5"},
      {Rec(2, 3, 2), "0.25", "0.25"},
      {Rec(9, 3, 2), "1.125", "1.125"},
      {Rec(2, 1, 2), "1.0", "1.0"},
      {Rec(5, -4, 2), "80.0", "80.0"},
      {Rec(1, -16, 2), "65536.0", "65536.0"},
      {Rec(1, -17, 2), "1.0*2**17", "[1.0*2**17]"},
      {Rec(1, 4, 2), "1.0*2**(-4)", "[1.0*2**(-4)]"},
      {Rec(12345, 2, 10), "123.45", "123.45"},
      {Rec(12345, 1, 10), "1234.5", "1234.5"},
      {Rec(12345, 7, 10), "1.2345E-3", "1.2345E-3"},
      {Rec(7, 5, 10), "7.0E-5", "7.0E-5"},
      {Rec(7, -3, 10), "7.0E3", "7.0E3"},
      {Rec(7, -1, 10), "70.0", "70.0"},
      {Rec(7, -2, 10), "700.0", "700.0"},
      {Rec(7, 0, 10), "7.0", "7.0"},
      {Rec(0xABCDE, 2, 16), "16#0.ABCD_E#E3", "16#0.ABCD_E#E3"},
      {Rec(0xAB, -3, 16), "16#0.AB#E5", "16#0.AB#E5"},
      {Rec(3, -1, 16), "48.0", "48.0"},
      {Rec(1, 2, 3), "1.0*3**(-2)", "[1.0*3**(-2)]"},
      {Rec(1, -2, 3), "1.0*3**2", "[1.0*3**2]"},
      {Rec(2, 3, 0), "2.0/3.0", "[2.0/3.0]"},
      {Rec(6, 3, 0), "2.0", "2.0"},
      {Rec(0, 3, 7, true), "-0.0", "-0.0"},
      {Rec(5, 1, 10, true), "-0.5", "-0.5"},
      {Rec(2, 3, 0, true), "-2.0/3.0", "-[2.0/3.0]"},
  };
  for (const Case& c : cases) {
    Ureal u = Append_Ureal(c.value);
    EXPECT_EQ(Text(u), c.plain) << Record_Text(u);
    EXPECT_EQ(Text(u, true), c.bracketed) << Record_Text(u);
  }
  // Print_Ureal ends its own line; Written removes just the line end it added itself, so one
  // remains.
  EXPECT_EQ(Written([] { Print_Ureal(R(1, 1, 2)); }), "0.5\n");
}

TEST_F(UrealpTest, LargeNumeratorsInBase10And16) {
  // Base 10 takes its fixed forms up to 3_263 bits, then the general form.
  Uint small = Uint_Power_Int(Uint_2, 3'262);
  // 2**n takes n + 1 bits, so the value above is exactly at the limit of 3_263 bits and this one
  // is a single bit past it.
  Uint large = Uint_Power_Int(Uint_2, 3'263);
  std::string digits = Uint_Image(small, Decimal);
  EXPECT_EQ(
      Text(Make_Ureal(small, Uint_Of_Int(5), 10, false)),
      digits.substr(0, 1) + "." + digits.substr(1) + "E" + std::to_string(digits.size() - 1 - 5));
  EXPECT_EQ(Text(Make_Ureal(large, Uint_Of_Int(5), 10, false), true),
            "[" + Uint_Image(large, Decimal) + ".0*10**(-5)]");
  // Base 16 keeps "16#0.digits#E.." while the whole image fits the buffer
  // (812 digits, 3_248 bits); longer numerators take the general form.
  Uint fits = Uint_Minus_Int(Uint_Power_Int(Uint_2, 3'248), 1);
  // 2**3248 - 1 is 812 hexadecimal digits, each an F, which just fills the buffer. With
  // denominator 1 the exponent is 812 - 1 = 811.
  std::string text = Text(Make_Ureal(fits, Uint_1, 16, false));
  EXPECT_EQ(text.substr(0, 10), "16#0.FFFF_");
  EXPECT_TRUE(text.ends_with("_FFFF#E811"));
  // 2**3250 needs 3_251 bits, hence 813 hexadecimal digits, one too many.
  Uint cut = Uint_Power_Int(Uint_2, 3'250);
  EXPECT_EQ(Text(Make_Ureal(cut, Uint_1, 16, false)), Uint_Image(cut, Decimal) + ".0*16**(-1)");
  // With the exponent -1 the value is written whole.
  EXPECT_EQ(Text(Make_Ureal(cut, Uint_Minus_1, 16, false)),
            Uint_Image(Uint_Times_Int(cut, 16), Decimal) + ".0");
}

TEST_F(UrealpTest, JsonForms) {
  struct Case {
    Ureal_Table_Record value;
    const char* json;
  };
  // A number with a plain decimal form is written as such; the rest become a division of two real
  // literals. Based values have their power multiplied out: 1/3**2 gives the operands 1.0 and 9.0,
  // and 2 * 3**2 gives 18.0 and 1.0. A minus sign goes to the first operand.
  const Case cases[] = {
      {Rec(2, 3, 0), "{ \"code\": \"/\", \"operands\": [ 2.0, 3.0 ] }"},
      {Rec(2, 3, 0, true), "{ \"code\": \"/\", \"operands\": [ -2.0, 3.0 ] }"},
      {Rec(6, 3, 0), "2.0"},
      {Rec(3, 2, 2), "0.75"},
      {Rec(12345, 7, 10), "1.2345E-3"},
      {Rec(1, 2, 3), "{ \"code\": \"/\", \"operands\": [ 1.0, 9.0 ] }"},
      {Rec(2, -2, 3), "{ \"code\": \"/\", \"operands\": [ 18.0, 1.0 ] }"},
      {Rec(1, 2, 16), "{ \"code\": \"/\", \"operands\": [ 1.0, 256.0 ] }"},
      {Rec(0, 2, 3), "0.0"},
  };
  for (const Case& c : cases) {
    Ureal u = Append_Ureal(c.value);
    EXPECT_EQ(Written([&] { Write_Ureal_As_Json(u); }), c.json) << Record_Text(u);
  }
}

TEST_F(UrealpTest, Constants) {
  EXPECT_EQ(Ureal_Zero(), Absent_Ureal);  // only after Initialize_Ureals
  Initialize_Ureals();
  struct Case {
    Ureal value;
    const char* text;
  };
  // The order of the rows matters: the loop expects row k to be entry Ureal_First_Entry + k, so it
  // must follow the order in which Initialize_Ureals makes the constants.
  const Case cases[] = {
      {Ureal_Zero(), "0.0"},
      {Ureal_Minus_Zero(), "-0.0"},
      {Ureal_Half(), "0.5"},
      {Ureal_One_Tenth(), "0.1"},
      {Ureal_One(), "1.0"},
      {Ureal_Two(), "2.0"},
      {Ureal_Ten(), "10.0"},
      {Ureal_2_Times_10_18(), "2.0E18"},
      {Ureal_9_Times_10_36(), "9.0E36"},
      {Ureal_10_To_76(), "1.0E76"},
      {Ureal_Minus_2_Times_10_18(), "-2.0E18"},
      {Ureal_Minus_9_Times_10_36(), "-9.0E36"},
      {Ureal_Minus_10_To_76(), "-1.0E76"},
      {Ureal_Hundred(), "100.0"},
      {Ureal_2_To_127(), "1.0*2**127"},
      {Ureal_2_To_Minus_127(), "1.0*2**(-127)"},
      {Ureal_2_To_128(), "1.0*2**128"},
      {Ureal_2_To_Minus_128(), "1.0*2**(-128)"},
      {Ureal_2_To_31(), "1.0*2**31"},
      {Ureal_2_To_63(), "1.0*2**63"},
      {Ureal_2_To_80(), "1.0*2**80"},
      {Ureal_2_To_Minus_80(), "1.0*2**(-80)"},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(cases[k].value, Ureal_First_Entry + static_cast<int32_t>(k));
    EXPECT_EQ(Text(cases[k].value), cases[k].text);
  }
  // Checked by value, since the product of two constants may be stored in another form than the
  // expected number.
  EXPECT_TRUE(Ureal_Equal(Ureal_Times(Ureal_2_To_63(), Ureal_Two()),
                          Ureal_Of_Uint(Uint_Power_Int(Uint_2, 64))));
  EXPECT_TRUE(Ureal_Equal(Ureal_Times(Ureal_2_To_80(), Ureal_2_To_Minus_80()), Ureal_One()));
}

}  // namespace
