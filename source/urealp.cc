/*
 * Computes with exact real values held as table entries and named by handles. A based record
 * stands for Numerator / Base**Denominator, so a negative exponent multiplies: 2 with base 10 and
 * exponent -18 is 2 * 10**18. Arithmetic copies its operands' records through Get, works on their
 * Uint parts, keeps a base where the result allows it and otherwise falls back on a fraction,
 * usually reduced by Normalize_Ureal, before Append_Ureal stores the result. Comparisons and
 * output mark the Uint storage and release their scratch numbers when done. Initialize_Ureals has
 * to run before the named constants are read, and it empties the table first, so handles from
 * before that call are void.
 */
#include "source/urealp.h"

#include <string>

#include "core/output.h"

#define UREALP_STRINGIFY_(x) #x
// The extra step lets __LINE__ expand to its number before # turns it into text; used directly, #
// would give the text "__LINE__".
#define UREALP_STRINGIFY(x) UREALP_STRINGIFY_(x)
#define UREALP_CHECK(condition) \
  Types::Internal_Check((condition), "urealp.cc:" UREALP_STRINGIFY(__LINE__))

namespace Urealp {

using namespace Uintp;

constinit Tables::Table<Ureal_Table_Record, Ureal_First_Entry, 200, 100> Ureals{"Ureals"};

namespace {

// log10 of the bases 1 .. 16 as ratios, for the decimal exponent estimates.
struct Ratio {
  int32_t Num, Den;
};
// Indexed by base - 1, so base 1 finds 0/1 and base 10 the exact 1/1.
constexpr Ratio Log_Ten_Ratios[16] = {
    {0, 1},
    {15'392'313, 51'132'157},
    {731'111'920, 1'532'339'867},
    {30'784'626, 51'132'157},
    {111'488'153, 159'503'487},
    {84'253'929, 108'274'489},
    {35'275'468, 41'741'273},
    {46'176'939, 51'132'157},
    {417'620'173, 437'645'744},
    {1, 1},
    {136'507'510, 131'081'687},
    {26'797'783, 24'831'587},
    {73'333'297, 65'832'160},
    {102'941'258, 89'816'543},
    {53'385'559, 45'392'361},
    {78'897'839, 65'523'237},
};

// The one-entry cache of Normalized_Numerator and Normalized_Denominator.  It
// holds while neither table has been cut back since it was filled.
constinit Ureal Cached_Real = Absent_Ureal;
constinit Uint Cached_Num = No_Uint;
constinit Uint Cached_Den = No_Uint;
// A handle alone can't prove the cache valid: after a release the same handle may name a new
// value, and the cached Uints may be gone. Both generations are therefore compared as well.
constinit uint64_t Cached_Uint_Generation = 0;
constinit uint64_t Cached_Ureal_Generation = 0;
// Goes up whenever this table is emptied or cut back.
constinit uint64_t Ureal_Release_Generation = 0;

// The order is shared with the Values table in Initialize_Ureals, which is read by position; a new
// constant needs its place in both.
enum Constant_Index {
  K_Zero,
  K_Minus_Zero,
  K_Half,
  K_One_Tenth,
  K_One,
  K_Two,
  K_Ten,
  K_2_Times_10_18,
  K_9_Times_10_36,
  K_10_To_76,
  K_Minus_2_Times_10_18,
  K_Minus_9_Times_10_36,
  K_Minus_10_To_76,
  K_Hundred,
  K_2_To_127,
  K_2_To_Minus_127,
  K_2_To_128,
  K_2_To_Minus_128,
  K_2_To_31,
  K_2_To_63,
  K_2_To_80,
  K_2_To_Minus_80,
  Constant_Count
};
// Initialize sets these to Absent_Ureal and Initialize_Ureals replaces them with real handles.
constinit Ureal Constants[Constant_Count] = {};

void Forget_Constants() {
  for (Ureal& c : Constants) c = Absent_Ureal;
}

// Hands back a copy, so callers such as Ureal_Negated can alter the record without touching the
// stored entry. A handle outside the current table fails the check.
Ureal_Table_Record Get(Ureal real) {
  UREALP_CHECK(real >= Ureal_First_Entry && real <= Ureals.Last_Index());
  return Ureals[real];
}

Uint Power_Of(int32_t base, Uint exponent) { return Int_Power_Uint(base, exponent); }

Uint Signed_Numerator(const Ureal_Table_Record& v) {
  return v.Is_Negative ? Uint_Negated(v.Numerator) : v.Numerator;
}

// Tests for a zero remainder by multiplying the quotient back: 7 by 2 gives 3, and 3 * 2 is not 7.
// The divisor must not be zero.
bool Divisible(Uint dividend, Uint divisor) {
  return Uint_Equal(Uint_Times(Uint_Divided_By(dividend, divisor), divisor), dividend);
}

// Stores num / den as a base 0 entry in lowest terms; both parts are magnitudes and the sign comes
// separately.
Ureal Append_Reduced(Uint num, Uint den, bool negative) {
  return Append_Ureal(Normalize_Ureal({num, den, 0, negative}));
}

Ureal_Table_Record Normalized(Ureal real) { return Normalize_Ureal(Get(real)); }

}  // namespace

// Raising the generation along with clearing Cached_Real keeps the cache from answering for a
// handle that is about to be reused.
void Initialize() {
  Ureals.Reset_Table();
  Cached_Real = Absent_Ureal;
  ++Ureal_Release_Generation;
  Forget_Constants();
}

// The table is emptied first, so the constants take its first entries and outlive any later
// Release_Ureals to a mark taken after this call.
void Initialize_Ureals() {
  Initialize();
  struct Constant {
    int32_t num, den, base;
    bool negative;
  };
  // The second number is the exponent of a divisor, so its sign looks reversed: {1, -127, 2} is
  // 2**127 and {1, 127, 2} is 2**-127. Base 0 rows are plain fractions.
  static constexpr Constant Values[Constant_Count] = {
      {0, 1, 0, false},    {0, 1, 0, true},     {1, 1, 2, false},    {1, 1, 10, false},
      {1, 1, 0, false},    {1, -1, 2, false},   {1, -1, 10, false},  {2, -18, 10, false},
      {9, -36, 10, false}, {1, -76, 10, false}, {2, -18, 10, true},  {9, -36, 10, true},
      {1, -76, 10, true},  {1, -2, 10, false},  {1, -127, 2, false}, {1, 127, 2, false},
      {1, -128, 2, false}, {1, 128, 2, false},  {1, -31, 2, false},  {1, -63, 2, false},
      {1, -80, 2, false},  {1, 80, 2, false},
  };
  for (int k = 0; k < Constant_Count; ++k) {
    const Constant& c = Values[k];
    Constants[k] = Make_Ureal(Uint_Of_Int(c.num), Uint_Of_Int(c.den), c.base, c.negative);
  }
}

// Keeps the rule that a stored numerator is a magnitude. A negative numerator sets the sign and
// does not flip it: -3 passed with Is_Negative true is stored as minus 3, not plus 3.
Ureal Append_Ureal(Ureal_Table_Record record) {
  if (Is_Negative_Uint(record.Numerator)) {
    record.Numerator = Uint_Negated(record.Numerator);
    record.Is_Negative = true;
  }
  Ureals.Add_Item(record);
  return Ureals.Last_Index();
}

// Stores the parts as given apart from the sign, without reducing: 2/4 stays 2/4 until something
// normalizes it.
Ureal Make_Ureal(Uint numerator, Uint denominator, int32_t base, bool is_negative) {
  return Append_Ureal({numerator, denominator, base, is_negative});
}

Ureal Ureal_Of_Uint(Uint value) {
  return Append_Ureal({Uint_Abs(value), Uint_1, 0, Is_Negative_Uint(value)});
}

// These return the stored parts unreduced. For a based value Denominator_Of gives the exponent, so
// it means little without Base_Of.
Uint Numerator_Of(Ureal real) { return Get(real).Numerator; }
Uint Denominator_Of(Ureal real) { return Get(real).Denominator; }
int32_t Base_Of(Ureal real) { return Get(real).Base; }

namespace {

// Makes the cache describe real. A caller that asks for the numerator and then the denominator of
// one value pays for a single normalization, provided nothing is released in between.
void Fill_Normalized_Cache(Ureal real) {
  if (real == Cached_Real && Cached_Uint_Generation == Uint_Release_Generation() &&
      Cached_Ureal_Generation == Ureal_Release_Generation) {
    return;
  }
  Ureal_Table_Record n = Normalized(real);
  Cached_Real = real;
  Cached_Num = n.Numerator;
  Cached_Den = n.Denominator;
  // Read after Normalized, because normalizing itself releases Uints and a generation taken
  // earlier could already be out of date.
  Cached_Uint_Generation = Uint_Release_Generation();
  Cached_Ureal_Generation = Ureal_Release_Generation;
}

}  // namespace

Uint Normalized_Numerator(Ureal real) {
  Fill_Normalized_Cache(real);
  return Cached_Num;
}

Uint Normalized_Denominator(Ureal real) {
  Fill_Normalized_Cache(real);
  return Cached_Den;
}

// Turns a record into an equal base 0 fraction in lowest terms, without adding a table entry. For
// 15 with base 10 and exponent 1, den becomes 10, the common divisor is 5 and the result is 3/2.
// For 3 with exponent -2, num becomes 300 over 1. The numerator must be a magnitude; the sign is
// passed through untouched.
Ureal_Table_Record Normalize_Ureal(Ureal_Table_Record value) {
  Uint_Mark mark = Mark_Uints();
  Uint num = value.Numerator;
  Uint den = value.Denominator;
  if (value.Base != 0) {
    if (Is_Negative_Uint(den)) {
      num = Uint_Times(num, Power_Of(value.Base, Uint_Negated(den)));
      den = Uint_1;
    } else {
      den = Power_Of(value.Base, den);
    }
  }
  // The larger number goes first. With a zero numerator the divisor is den itself, so zero comes
  // out as 0/1.
  Uint g = Uint_Gcd(Uint_Max(num, den), Uint_Min(num, den));
  num = Uint_Divided_By(num, g);
  den = Uint_Divided_By(den, g);
  // Drops the powers and products made since the mark while num and den survive; the result is
  // built from them after the call.
  Release_Uints_Keeping_Two(mark, num, den);
  return {num, den, 0, value.Is_Negative};
}

// Reports the stored sign, so it is true for a minus zero, while Ureal_Is_Positive is false for
// both zeros.
bool Ureal_Is_Negative(Ureal real) { return Get(real).Is_Negative; }
bool Ureal_Is_Zero(Ureal real) { return Get(real).Numerator == Uint_0; }
bool Ureal_Is_Positive(Ureal real) { return !Ureal_Is_Negative(real) && !Ureal_Is_Zero(real); }

Ureal Mark_Ureals() { return Ureals.Last_Index(); }

// Drops the entries appended after the mark, so their handles must no longer be used. When nothing
// was appended the generation stays as it is and the normalized cache remains usable.
void Release_Ureals(Ureal mark) {
  if (mark < Ureals.Last_Index()) {
    Ureals.Set_Last_Index(mark);
    ++Ureal_Release_Generation;
  }
}

namespace {
// Exponent x log10 (base), truncated toward zero.
Int Truncated_Log_Ten_Of_Power(const Ureal_Table_Record& v) {
  const Ratio& ratio = Log_Ten_Ratios[v.Base - 1];
  return Int_Of_Uint(Uint_Divided_By_Int(Uint_Times_Int(v.Denominator, ratio.Num), ratio.Den));
}
}  // namespace

int32_t Decimal_Exponent_High(Ureal real) {
  Ureal_Table_Record v = Get(real);
  // Zero has no leading digit; both bounds report 0 for it by convention.
  if (v.Numerator == Uint_0) return 0;
  switch (v.Base) {
    case 0:
      return Decimal_Digits_Upper_Bound(v.Numerator) - Decimal_Digits_Lower_Bound(v.Denominator);
    case 10:
      return Decimal_Digits_Upper_Bound(v.Numerator) - Int_Of_Uint(v.Denominator) - 1;
    default: {
      Int e = Truncated_Log_Ten_Of_Power(v);
      // The truncated product can sit up to one above the true exponent of
      // the base's power when the exponent is negative (E = 0 included).
      if (Is_Negative_Uint(v.Denominator)) --e;
      return Decimal_Digits_Upper_Bound(v.Numerator) - e - 1;
    }
  }
}

// The matching lower bound: each digit count and correction leans the other way from
// Decimal_Exponent_High. For 1 over 2**10 the truncated 3 is raised to 4, giving 1 - 4 - 1 = -4,
// while the true exponent of 0.00097... is also -4.
int32_t Decimal_Exponent_Low(Ureal real) {
  Ureal_Table_Record v = Get(real);
  if (v.Numerator == Uint_0) return 0;
  switch (v.Base) {
    case 0:
      return Decimal_Digits_Lower_Bound(v.Numerator) - Decimal_Digits_Upper_Bound(v.Denominator) -
             1;
    case 10:
      return Decimal_Digits_Lower_Bound(v.Numerator) - Int_Of_Uint(v.Denominator) - 1;
    default: {
      Int e = Truncated_Log_Ten_Of_Power(v);
      // ... and up to one below it when the exponent is positive.
      if (Uint_Greater(v.Denominator, Uint_0)) ++e;
      return Decimal_Digits_Lower_Bound(v.Numerator) - e - 1;
    }
  }
}

// Arithmetic.

Ureal Ureal_Plus(Ureal l, Ureal r) {
  Ureal_Table_Record lv = Get(l), rv = Get(r);
  if (lv.Base != 0 && lv.Base == rv.Base) {
    Uint ln = Signed_Numerator(lv), rn = Signed_Numerator(rv);
    // Both numerators are brought to the larger exponent, which needs only a whole multiplication.
    // 1.5 is 15 over 10**1 and 0.25 is 25 over 10**2, so 15 becomes 150 and the sum is 175 over
    // 10**2.
    Uint e = Uint_Max(lv.Denominator, rv.Denominator);
    if (Uint_Less(lv.Denominator, e)) {
      ln = Uint_Times(ln, Power_Of(lv.Base, Uint_Minus(e, lv.Denominator)));
    } else if (Uint_Less(rv.Denominator, e)) {
      rn = Uint_Times(rn, Power_Of(rv.Base, Uint_Minus(e, rv.Denominator)));
    }
    Uint sum = Uint_Plus(ln, rn);
    // A zero sum takes the sign of the left operand, so x - x is a minus zero when x is negative.
    if (sum == Uint_0) return Append_Ureal({Uint_0, Uint_1, 0, lv.Is_Negative});
    return Append_Ureal({Uint_Abs(sum), e, lv.Base, Is_Negative_Uint(sum)});
  }
  Ureal_Table_Record ln = Normalize_Ureal(lv), rn = Normalize_Ureal(rv);
  // Cross multiplication: 1/2 + 1/3 gives (3 + 2) / 6.
  Uint sum = Uint_Plus(Uint_Times(Signed_Numerator(ln), rn.Denominator),
                       Uint_Times(Signed_Numerator(rn), ln.Denominator));
  if (sum == Uint_0) return Append_Ureal({Uint_0, Uint_1, 0, lv.Is_Negative});
  return Append_Reduced(Uint_Abs(sum), Uint_Times(ln.Denominator, rn.Denominator),
                        Is_Negative_Uint(sum));
}

// The Uint operand becomes a base 0 entry, so these mixed forms take the fraction path and a based
// operand loses its base: 15 over 10**1 plus 1 is stored as 5/2. The converted operand also stays
// in the table as an entry of its own.
Ureal Uint_Plus_Ureal(Uint l, Ureal r) { return Ureal_Plus(Ureal_Of_Uint(l), r); }
Ureal Ureal_Plus_Uint(Ureal l, Uint r) { return Ureal_Plus(l, Ureal_Of_Uint(r)); }
Ureal Ureal_Minus(Ureal l, Ureal r) { return Ureal_Plus(l, Ureal_Negated(r)); }
Ureal Uint_Minus_Ureal(Uint l, Ureal r) { return Ureal_Plus(Ureal_Of_Uint(l), Ureal_Negated(r)); }
Ureal Ureal_Minus_Uint(Ureal l, Uint r) { return Ureal_Plus(l, Ureal_Of_Uint(Uint_Negated(r))); }

// Multiplies numerators and combines signs, so a zero product can be a minus zero. The base
// survives when both operands share it or when a fraction's denominator divides the product of the
// numerators.
Ureal Ureal_Times(Ureal l, Ureal r) {
  Ureal_Table_Record lv = Get(l), rv = Get(r);
  Uint n = Uint_Times(lv.Numerator, rv.Numerator);
  bool negative = lv.Is_Negative != rv.Is_Negative;
  if (lv.Base == 0 && rv.Base == 0) {
    return Append_Reduced(n, Uint_Times(lv.Denominator, rv.Denominator), negative);
  }
  if (lv.Base == 0 || rv.Base == 0) {
    // One fraction F and one based value B (the table's two symmetric rows).
    const Ureal_Table_Record& f = lv.Base == 0 ? lv : rv;
    const Ureal_Table_Record& b = lv.Base == 0 ? rv : lv;
    // For 2/3 times 15 over 10**1, n is 30 and 30 / 3 is whole, so the result is 10 over 10**1 and
    // stays in base 10.
    if (Divisible(n, f.Denominator)) {
      return Append_Ureal({Uint_Divided_By(n, f.Denominator), b.Denominator, b.Base, negative});
    }
    // The base can't be kept, so its power moves to the numerator for a negative exponent and to
    // the denominator otherwise.
    if (Is_Negative_Uint(b.Denominator)) {
      return Append_Reduced(Uint_Times(n, Power_Of(b.Base, Uint_Negated(b.Denominator))),
                            f.Denominator, negative);
    }
    return Append_Reduced(n, Uint_Times(f.Denominator, Power_Of(b.Base, b.Denominator)), negative);
  }
  if (lv.Base == rv.Base) {
    // Equal bases add their exponents: 15 over 10**1 times 25 over 10**2 is 375 over 10**3.
    return Append_Ureal({n, Uint_Plus(lv.Denominator, rv.Denominator), lv.Base, negative});
  }
  // Two different bases have no common form, so each power is multiplied out: 1 over 2**1 times 1
  // over 10**1 becomes 1/20.
  Uint num = n, den = Uint_1;
  for (const Ureal_Table_Record* v : {&lv, &rv}) {
    if (Is_Negative_Uint(v->Denominator)) {
      num = Uint_Times(num, Power_Of(v->Base, Uint_Negated(v->Denominator)));
    } else {
      den = Uint_Times(den, Power_Of(v->Base, v->Denominator));
    }
  }
  return Append_Reduced(num, den, negative);
}

Ureal Uint_Times_Ureal(Uint l, Ureal r) { return Ureal_Times(Ureal_Of_Uint(l), r); }
Ureal Ureal_Times_Uint(Ureal l, Uint r) { return Ureal_Times(l, Ureal_Of_Uint(r)); }

// Divides exactly, trying first to keep a base by finding a whole quotient of the numerators and
// multiplying powers out only when that fails. A zero divisor fails the check.
Ureal Ureal_Divided_By(Ureal l, Ureal r) {
  Ureal_Table_Record lv = Get(l), rv = Get(r);
  UREALP_CHECK(rv.Numerator != Uint_0);
  bool negative = lv.Is_Negative != rv.Is_Negative;
  const int32_t a = lv.Base, b = rv.Base;
  if (a == 0) {
    if (b == 0) {
      return Append_Reduced(Uint_Times(lv.Numerator, rv.Denominator),
                            Uint_Times(lv.Denominator, rv.Numerator), negative);
    }
    Uint divisor = Uint_Times(rv.Numerator, lv.Denominator);
    // Dividing by a based value turns its exponent around: 6 divided by 3 over 10**1 has quotient
    // 2 and exponent -1, which is 20.
    if (Divisible(lv.Numerator, divisor)) {
      return Append_Ureal(
          {Uint_Divided_By(lv.Numerator, divisor), Uint_Negated(rv.Denominator), b, negative});
    }
    if (Is_Negative_Uint(rv.Denominator)) {
      return Append_Reduced(
          lv.Numerator, Uint_Times(Power_Of(b, Uint_Negated(rv.Denominator)), divisor), negative);
    }
    return Append_Reduced(Uint_Times(lv.Numerator, Power_Of(b, rv.Denominator)), divisor, negative);
  }
  if (Divisible(lv.Numerator, rv.Numerator)) {
    Uint q = Uint_Divided_By(lv.Numerator, rv.Numerator);
    // Equal bases subtract exponents: 15 over 10**1 divided by 5 over 10**2 is 3 with exponent -1,
    // or 30.
    if (b == a) return Append_Ureal({q, Uint_Minus(lv.Denominator, rv.Denominator), a, negative});
    if (b == 0) return Append_Ureal({Uint_Times(q, rv.Denominator), lv.Denominator, a, negative});
    // The divisor's power belongs in the numerator here and is a whole number, so the left
    // operand's base can stay.
    if (!Is_Negative_Uint(rv.Denominator)) {
      return Append_Ureal(
          {Uint_Times(q, Power_Of(b, rv.Denominator)), lv.Denominator, a, negative});
    }
    // Here the divisor's power belongs below the line, so neither base is kept. The fraction is
    // stored as it stands: 1 * 10**1 divided by 1 * 2**1 becomes 10/2, which Normalize_Ureal
    // reduces when lowest terms are wanted.
    Uint b_power = Power_Of(b, Uint_Negated(rv.Denominator));
    if (Is_Negative_Uint(lv.Denominator)) {
      return Append_Ureal(
          {Uint_Times(q, Power_Of(a, Uint_Negated(lv.Denominator))), b_power, 0, negative});
    }
    return Append_Ureal({q, Uint_Times(Power_Of(a, lv.Denominator), b_power), 0, negative});
  }
  // No whole quotient: each power goes to the side its exponent gives, then the fraction is
  // reduced. 15 over 10**1 divided by 7 over 10**1 becomes 150/70 and then 15/7. The left base is
  // nonzero here, as fractions returned above.
  Uint n, d;
  if (Is_Negative_Uint(lv.Denominator)) {
    n = Uint_Times(lv.Numerator, Power_Of(a, Uint_Negated(lv.Denominator)));
    d = rv.Numerator;
  } else {
    n = lv.Numerator;
    d = Uint_Times(rv.Numerator, Power_Of(a, lv.Denominator));
  }
  if (b != 0) {
    if (Is_Negative_Uint(rv.Denominator)) {
      d = Uint_Times(d, Power_Of(b, Uint_Negated(rv.Denominator)));
    } else {
      n = Uint_Times(n, Power_Of(b, rv.Denominator));
    }
  } else {
    n = Uint_Times(n, rv.Denominator);
  }
  return Append_Reduced(n, d, negative);
}

Ureal Uint_Divided_By_Ureal(Uint l, Ureal r) { return Ureal_Divided_By(Ureal_Of_Uint(l), r); }
Ureal Ureal_Divided_By_Uint(Ureal l, Uint r) { return Ureal_Divided_By(l, Ureal_Of_Uint(r)); }

// Flips the sign of zero too, which is how a minus zero can arise.
Ureal Ureal_Negated(Ureal real) {
  Ureal_Table_Record v = Get(real);
  v.Is_Negative = !v.Is_Negative;
  return Append_Ureal(v);
}

Ureal Ureal_Abs(Ureal real) {
  Ureal_Table_Record v = Get(real);
  v.Is_Negative = false;
  return Append_Ureal(v);
}

// Raises the magnitude of real to the power n and applies the sign at the end; the result is
// negative just when real is negative and n is odd.
Ureal Ureal_Power(Ureal real, Uint n) {
  Uint x = Uint_Abs(n);
  bool negative = false;
  Ureal base = real;
  if (Ureal_Is_Negative(real)) {
    negative = Uint_Mod(n, Uint_2) != Uint_0;
    base = Ureal_Negated(real);
  }
  if (Ureal_Is_Zero(base)) {
    // Zero to a positive power is zero and to the power zero one; a negative
    // power of zero is a division by zero.
    UREALP_CHECK(!Is_Negative_Uint(n));
    if (n == Uint_0) return Append_Ureal({Uint_1, Uint_1, 0, false});
    return Append_Ureal({Uint_0, Uint_1, 0, negative});
  }
  // A whole base from 1 to 16 needs no power at all: 2**10 is stored as numerator 1, base 2 and
  // exponent -10. Zero was handled above, so an equal i is at least 1 and is a valid Base; 1/2
  // truncates to 0 and fails the equality.
  Uint i = Ureal_Truncated(base);
  if (Uint_Less_Or_Equal_Int(i, 16) && Ureal_Equal(base, Ureal_Of_Uint(i))) {
    return Append_Ureal({Uint_1, Uint_Negated(n), Int_Of_Uint(i), negative});
  }
  if (Is_Negative_Uint(n)) {
    // A negative power inverts the fraction: (2/3)**-2 is 9/4. The numerator can't be zero here,
    // so the new denominator is valid.
    Ureal_Table_Record v = Normalized(base);
    return Append_Ureal({Uint_Power(v.Denominator, x), Uint_Power(v.Numerator, x), 0, negative});
  }
  Ureal_Table_Record v = Get(base);
  if (v.Base != 0) {
    // Only the numerator is raised and the exponent multiplied: 15 over 10**1 squared is 225 over
    // 10**2.
    return Append_Ureal(
        {Uint_Power(v.Numerator, x), Uint_Times(v.Denominator, x), v.Base, negative});
  }
  return Append_Ureal({Uint_Power(v.Numerator, x), Uint_Power(v.Denominator, x), 0, negative});
}

// Conversions.

Uint Ureal_Truncated(Ureal real) {
  Ureal_Table_Record v = Normalized(real);
  Uint q = Uint_Divided_By(v.Numerator, v.Denominator);
  return v.Is_Negative ? Uint_Negated(q) : q;
}

namespace {
// Rounds the magnitude up by adding den - 1 before dividing: 7/2 gives 8 / 2 = 4, and 6/2 gives 7
// / 2 = 3. The sign is ignored, so callers apply it.
Uint Ceiling_Quotient(const Ureal_Table_Record& v) {
  return Uint_Divided_By(Uint_Minus_Int(Uint_Plus(v.Numerator, v.Denominator), 1), v.Denominator);
}
}  // namespace

// Since the division works on magnitudes, a negative value must round its magnitude up to go down:
// -7/2 gives -4. Ureal_Ceiling mirrors this and gives -3.
Uint Ureal_Floor(Ureal real) {
  Ureal_Table_Record v = Normalized(real);
  if (!v.Is_Negative) return Uint_Divided_By(v.Numerator, v.Denominator);
  return Uint_Negated(Ceiling_Quotient(v));
}

Uint Ureal_Ceiling(Ureal real) {
  Ureal_Table_Record v = Normalized(real);
  if (!v.Is_Negative) return Ceiling_Quotient(v);
  return Uint_Negated(Uint_Divided_By(v.Numerator, v.Denominator));
}

// Adds half the denominator before dividing: 5/2 gives (5 + 1) / 2 = 3 and -5/2 gives -3. An odd
// denominator has no exact halves, so losing the remainder of den / 2 does no harm.
Uint Uint_Of_Ureal(Ureal real) {
  Ureal_Table_Record v = Normalized(real);
  Uint q =
      Uint_Divided_By(Uint_Plus(v.Numerator, Uint_Divided_By_Int(v.Denominator, 2)), v.Denominator);
  return v.Is_Negative ? Uint_Negated(q) : q;
}

// Comparisons.

bool Ureal_Less(Ureal l, Ureal r) {
  if (l == r) return false;
  // Zeros are settled before the signs are compared; otherwise a minus zero would count as less
  // than a plain zero.
  if (Ureal_Is_Zero(l)) return Ureal_Is_Positive(r);
  if (Ureal_Is_Zero(r)) return Ureal_Is_Negative(l);
  bool ln = Ureal_Is_Negative(l), rn = Ureal_Is_Negative(r);
  if (ln != rn) return ln;
  // The signs are equal from here on. A smaller magnitude means less for positive values and
  // greater for negative ones.
  if (Decimal_Exponent_High(l) < Decimal_Exponent_Low(r)) return Ureal_Is_Positive(l);
  if (Decimal_Exponent_Low(l) > Decimal_Exponent_High(r)) return Ureal_Is_Negative(l);
  Uint_Mark uint_mark = Mark_Uints();
  Ureal ureal_mark = Mark_Ureals();
  Ureal_Table_Record lv = Get(l), rv = Get(r);
  if (lv.Base != 0 && lv.Base == rv.Base) {
    // Taking the same amount off both exponents scales both values alike and keeps their order,
    // while the powers stay small: exponents 1000 and 1002 become 0 and 2.
    Uint smaller = Uint_Min(lv.Denominator, rv.Denominator);
    lv.Denominator = Uint_Minus(lv.Denominator, smaller);
    rv.Denominator = Uint_Minus(rv.Denominator, smaller);
  }
  Ureal_Table_Record a = Normalize_Ureal(lv), b = Normalize_Ureal(rv);
  Uint left = Uint_Times(a.Numerator, b.Denominator);
  Uint right = Uint_Times(b.Numerator, a.Denominator);
  // The products compare magnitudes, so the test is reversed when both values are negative.
  bool result = ln ? Uint_Greater(left, right) : Uint_Less(left, right);
  Release_Uints(uint_mark);
  Release_Ureals(ureal_mark);
  return result;
}

bool Ureal_Not_Equal(Ureal l, Ureal r) {
  if (l == r) return false;
  // Tested before the table is read, because the absent handle names no entry. It equals itself,
  // through the handle test above, and nothing else.
  if (l == Absent_Ureal || r == Absent_Ureal) return true;
  if (Decimal_Exponent_High(l) < Decimal_Exponent_Low(r) ||
      Decimal_Exponent_Low(l) > Decimal_Exponent_High(r)) {
    return true;
  }
  Uint_Mark uint_mark = Mark_Uints();
  Ureal ureal_mark = Mark_Ureals();
  Ureal_Table_Record a = Normalized(l), b = Normalized(r);
  bool result;
  // The sign is not looked at when a numerator is zero, so plain zero and minus zero are equal.
  if (a.Numerator == Uint_0) {
    result = b.Numerator != Uint_0;
  } else if (b.Numerator == Uint_0) {
    result = true;
  } else {
    // Lowest terms are unique, so comparing the parts is enough: 5 over 10**1 and 1/2 both
    // normalize to 1 and 2.
    result = a.Is_Negative != b.Is_Negative || Uint_Not_Equal(a.Numerator, b.Numerator) ||
             Uint_Not_Equal(a.Denominator, b.Denominator);
  }
  Release_Uints(uint_mark);
  Release_Ureals(ureal_mark);
  return result;
}

bool Ureal_Equal(Ureal l, Ureal r) { return !Ureal_Not_Equal(l, r); }
bool Ureal_Less_Or_Equal(Ureal l, Ureal r) { return !Ureal_Less(r, l); }
bool Ureal_Greater(Ureal l, Ureal r) { return Ureal_Less(r, l); }
bool Ureal_Greater_Or_Equal(Ureal l, Ureal r) { return !Ureal_Less(l, r); }
// Both selections return one of the given handles without a new entry, and the left one when the
// values are equal.
Ureal Ureal_Max(Ureal l, Ureal r) { return Ureal_Less(l, r) ? r : l; }
Ureal Ureal_Min(Ureal l, Ureal r) { return Ureal_Less(r, l) ? r : l; }

// Output.

namespace {

void Put_Uint(Uint u) { Write_Uint(u, Decimal); }

// Largest numerator, in bits, whose hexadecimal image fits the image buffer
// whole (812 digits with their underscores and "16#" .. "#").
constexpr int32_t Hex_Image_Bits_Max = 3'248;
constexpr int32_t Fixed_Form_Bits_Max = 3'263;

// The test lets exponent 0 through; Write_Ureal and Write_Ureal_As_Json deal with that case before
// or alongside it, so Write_Base_2 never receives it.
bool Is_Base_2_Fixed(const Ureal_Table_Record& v) {
  return v.Base == 2 && Uint_Greater_Or_Equal_Int(v.Denominator, -16) &&
         Uint_Less_Or_Equal_Int(v.Denominator, 3);
}

// Base 2 with an exponent from -16 to 3 (not 0): a fixed-point form.
void Write_Base_2(Uint num, Int den) {
  if (den < 0) {
    Put_Uint(Uint_Times(num, Int_Power_Int(2, -den)));
    Output::Put_String(".0");
    return;
  }
  // Rewrites num / 2**den as num * 5**den / 10**den, so the decimal is exact: 13 over 2**3 gives t
  // = 1625 with scale 1000, written as 1.625.
  const int32_t scale = den == 1 ? 10 : den == 2 ? 100 : 1'000;  // 10 ** den
  Uint t = Uint_Times_Int(num, den == 1 ? 5 : den == 2 ? 25 : 125);
  Put_Uint(Uint_Divided_By_Int(t, scale));
  Output::Put_Char('.');
  Uint fraction = Uint_Mod_Int(t, scale);
  // Writes a digit per step and stops once the rest is zero, so 4 over 2**3 appears as 0.5 and not
  // 0.500. The first digit is written before the test, so a whole value still gets its ".0".
  for (int32_t place = scale / 10; place >= 1; place /= 10) {
    Put_Uint(Uint_Divided_By_Int(fraction, place));
    fraction = Uint_Mod_Int(fraction, place);
    if (fraction == Uint_0) break;
  }
}

// The general form: Num.0*Base**Exp.
void Write_General(const Ureal_Table_Record& v, bool brackets) {
  if (brackets) Output::Put_Char('[');
  Put_Uint(v.Numerator);
  Output::Put_String(".0");
  if (v.Denominator != Uint_0) {
    Output::Put_Char('*');
    Output::Put_Int(v.Base);
    Output::Put_String("**");
    // The stored exponent divides, so its sign is reversed in the text: exponent -20 in base 2 is
    // written as 2**20 and exponent 5 as 2**(-5).
    if (Uint_Less_Or_Equal(v.Denominator, Uint_0)) {
      Put_Uint(Uint_Negated(v.Denominator));
    } else {
      Output::Put_String("(-");
      Put_Uint(v.Denominator);
      Output::Put_Char(')');
    }
  }
  if (brackets) Output::Put_Char(']');
}

std::string Buffer_Image(Uint u, Uint_Image_Format format) { return Uint_Image(u, format); }

// Bases 10 and 16 with a numerator the fixed forms can hold.
void Write_Base_10_Or_16(const Ureal_Table_Record& v) {
  Uint num = v.Numerator, den = v.Denominator;
  if ((v.Base == 10 && (den == Uint_Minus_1 || den == Direct_Uint(-2))) ||
      (v.Base == 16 && den == Uint_Minus_1)) {
    // With these small negative exponents the value is whole and is multiplied out: 3 with base 10
    // and exponent -2 is written as 300.0.
    Put_Uint(Uint_Times(num, Int_Power_Uint(v.Base, Uint_Negated(den))));
    Output::Put_String(".0");
  } else if (v.Base == 16) {
    std::string image = Buffer_Image(num, Hex);  // "16#" digits '#'
    Output::Put_String("16#0.");
    Output::Put_String(std::string_view(image).substr(3));
    // Takes off the four characters of "16#" and "#", then one underscore for each group of four
    // digits: "1234_5678" has 9 characters and 9 - 9 / 5 = 8 digits. The digit count makes up for
    // moving the point to the front: 16#1A# with exponent 3 is written as 16#0.1A#E-1.
    Int length = static_cast<Int>(image.size()) - 4;
    length -= length / 5;
    Output::Put_Char('E');
    Put_Uint(Uint_Minus(Uint_Of_Int(length), den));
  } else if (den == Uint_1) {
    Put_Uint(Uint_Divided_By_Int(num, 10));
    Output::Put_Char('.');
    Put_Uint(Uint_Mod_Int(num, 10));
  } else if (den == Uint_2) {
    Put_Uint(Uint_Divided_By_Int(num, 100));
    Output::Put_Char('.');
    // The two decimals are written one by one so that a zero between is kept: 1205 gives 12.05,
    // where the remainder 5 alone would give 12.5.
    Put_Uint(Uint_Mod_Int(Uint_Divided_By_Int(num, 10), 10));
    Put_Uint(Uint_Mod_Int(num, 10));
  } else {
    // Puts the point after the first digit: 12345 with exponent 7 gives 1.2345E-3, as 4 - 7 is -3.
    // A single digit gets a 0 after the point, as in 5.0E-7. The count relies on the image holding
    // nothing but digits.
    std::string image = Buffer_Image(num, Decimal);
    Output::Put_Char(image[0]);
    Output::Put_Char('.');
    Output::Put_String(image.size() == 1 ? std::string_view("0")
                                         : std::string_view(image).substr(1));
    Output::Put_Char('E');
    Put_Uint(Uint_Minus(Uint_Of_Int(static_cast<Int>(image.size()) - 1), den));
  }
}

bool Fits_Base_10_Or_16_Form(const Ureal_Table_Record& v) {
  if (v.Base != 10 && v.Base != 16) return false;
  int32_t bits = Uint_Bit_Count(v.Numerator);
  // Longer numerators in either base are left to Write_General.
  if (bits > Fixed_Form_Bits_Max) return false;
  // A hexadecimal image that the buffer would cut takes the general form.
  if (v.Base == 16 && v.Denominator != Uint_Minus_1 && bits > Hex_Image_Bits_Max) return false;
  return true;
}

}  // namespace

// Chooses the first form that suits the value, and the order matters: an exponent of 0 has to be
// caught before the base 2 test. The sign is written first because every form below writes
// magnitudes, so a minus zero appears as -0.0.
void Write_Ureal(Ureal real, bool brackets) {
  Ureal_Table_Record v = Get(real);
  Uint_Mark mark = Mark_Uints();
  if (v.Is_Negative) Output::Put_Char('-');
  if (v.Numerator == Uint_0) {
    Output::Put_String("0.0");
  } else if (v.Denominator == Uint_0) {
    Put_Uint(v.Numerator);
    Output::Put_String(".0");
  } else if (Is_Base_2_Fixed(v)) {
    Write_Base_2(v.Numerator, Int_Of_Uint(v.Denominator));
  } else if (Fits_Base_10_Or_16_Form(v)) {
    Write_Base_10_Or_16(v);
  } else if (v.Base == 0) {
    // An unreduced fraction may still be whole: 6/2 is written as 3.0, while 1/3 becomes 1.0/3.0,
    // in square brackets if asked for.
    if (Uint_Mod(v.Numerator, v.Denominator) == Uint_0) {
      Put_Uint(Uint_Divided_By(v.Numerator, v.Denominator));
      Output::Put_String(".0");
    } else {
      if (brackets) Output::Put_Char('[');
      Put_Uint(v.Numerator);
      Output::Put_String(".0/");
      Put_Uint(v.Denominator);
      Output::Put_String(".0");
      if (brackets) Output::Put_Char(']');
    }
  } else {
    Write_General(v, brackets);
  }
  Release_Uints(mark);
}

void Print_Ureal(Ureal real) {
  Write_Ureal(real, false);
  Output::Put_Line_End();
}

// Passes the cases tested first to Write_Ureal without brackets and writes the others as a
// division object; 1/3 has the operands 1.0 and 3.0. The fraction is not reduced, and the sign
// goes on the first operand.
void Write_Ureal_As_Json(Ureal real) {
  Ureal_Table_Record v = Get(real);
  if (v.Numerator == Uint_0 || v.Denominator == Uint_0 || Is_Base_2_Fixed(v) || v.Base == 10 ||
      (v.Base == 0 && Uint_Mod(v.Numerator, v.Denominator) == Uint_0)) {
    Write_Ureal(real, false);
    return;
  }
  Uint_Mark mark = Mark_Uints();
  // The value's own numerator and denominator: a based value's power of its
  // base goes to the side its exponent gives.
  Uint num = v.Numerator, den = v.Denominator;
  // For base 2, 3 with exponent 5 gives the operands 3.0 and 32.0, and 3 with exponent -20 gives
  // 3145728.0 and 1.0.
  if (v.Base != 0) {
    if (Is_Negative_Uint(den)) {
      num = Uint_Times(num, Int_Power_Uint(v.Base, Uint_Negated(den)));
      den = Uint_1;
    } else {
      den = Int_Power_Uint(v.Base, den);
    }
  }
  Output::Put_String("{ \"code\": \"/\", \"operands\": [ ");
  if (v.Is_Negative) Output::Put_Char('-');
  Put_Uint(num);
  Output::Put_String(".0, ");
  Put_Uint(den);
  Output::Put_String(".0 ] }");
  Release_Uints(mark);
}

// Constants.

Ureal Ureal_Zero() { return Constants[K_Zero]; }
Ureal Ureal_Minus_Zero() { return Constants[K_Minus_Zero]; }
Ureal Ureal_Half() { return Constants[K_Half]; }
Ureal Ureal_One_Tenth() { return Constants[K_One_Tenth]; }
Ureal Ureal_One() { return Constants[K_One]; }
Ureal Ureal_Two() { return Constants[K_Two]; }
Ureal Ureal_Ten() { return Constants[K_Ten]; }
Ureal Ureal_2_Times_10_18() { return Constants[K_2_Times_10_18]; }
Ureal Ureal_9_Times_10_36() { return Constants[K_9_Times_10_36]; }
Ureal Ureal_10_To_76() { return Constants[K_10_To_76]; }
Ureal Ureal_Minus_2_Times_10_18() { return Constants[K_Minus_2_Times_10_18]; }
Ureal Ureal_Minus_9_Times_10_36() { return Constants[K_Minus_9_Times_10_36]; }
Ureal Ureal_Minus_10_To_76() { return Constants[K_Minus_10_To_76]; }
Ureal Ureal_Hundred() { return Constants[K_Hundred]; }
Ureal Ureal_2_To_127() { return Constants[K_2_To_127]; }
Ureal Ureal_2_To_Minus_127() { return Constants[K_2_To_Minus_127]; }
Ureal Ureal_2_To_128() { return Constants[K_2_To_128]; }
Ureal Ureal_2_To_Minus_128() { return Constants[K_2_To_Minus_128]; }
Ureal Ureal_2_To_31() { return Constants[K_2_To_31]; }
Ureal Ureal_2_To_63() { return Constants[K_2_To_63]; }
Ureal Ureal_2_To_80() { return Constants[K_2_To_80]; }
Ureal Ureal_2_To_Minus_80() { return Constants[K_2_To_Minus_80]; }

}  // namespace Urealp
