/*
 * Does integer arithmetic of any length on handles: a small value is coded in the handle itself,
 * and a larger one names an entry of Uints that points to its base 32_768 digits in Udigits.
 * Operations unpack their operands into vectors of magnitude digits, work on those and go back
 * through From_Magnitudes, which settles the form of the result. The tables grow like a stack:
 * Mark_Uints notes their height and the release functions cut back to it, though not below the
 * floors that protect cached values. After Initialize, Reset_Uint_Tables has to run before any
 * range test, because it makes the 32-bit bounds.
 */
#include "source/uintp.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "core/flat_map.h"
#include "core/output.h"

#define UINTP_STRINGIFY_(x) #x
// The second level makes the preprocessor replace __LINE__ by its number before # turns it into
// text; with one level the message would contain the word __LINE__.
#define UINTP_STRINGIFY(x) UINTP_STRINGIFY_(x)
#define UINTP_CHECK(condition) \
  Types::Internal_Check((condition), "uintp.cc:" UINTP_STRINGIFY(__LINE__))

namespace Uintp {

constinit Tables::Table<Uint_Table_Record, Uint_First_Entry, 5'000, 100> Uints{"Uints"};
// Holds the digits of the entries one after another, most significant first. A negative number
// carries its sign on the first digit only: -100_000 is stored as -3, 1_696, since 3 x 32_768 +
// 1_696 = 100_000.
constinit Tables::Table<int32_t, 0, 10'000, 100> Udigits{"Udigits"};

// One shared result for all callers: the next image overwrites it, and only the first
// Uint_Image_Length characters count.
char Uint_Image_Buffer[Uint_Image_Buffer_Length];
int32_t Uint_Image_Length = 0;

// Uint_0 means that the bounds have not been made yet; neither real bound is zero, so
// Check_Bounds_Made can tell the two states apart.
Uint Int_First_As_Uint = Uint_0;
Uint Int_Last_As_Uint = Uint_0;

namespace {

using Digit_Vector = std::vector<int32_t>;

// The last entry and the last digit that a release has to leave in place. Whatever a cache refers
// to must lie at or below these floors.
constinit Uint Uints_Floor = Uint_First_Entry - 1;
constinit int32_t Udigits_Floor = -1;
// Goes up when a reset or a release cuts handles off. An old handle can name another number once
// the table has filled again, so code that keeps handles can compare this count to learn that they
// may be stale.
constinit uint64_t Release_Generation = 0;

// Int_Uint_Cache: from a 32-bit integer to its table-held value.
constinit Flat_Maps::Flat_Map<Int, Uint> Int_Uint_Cache;

void Empty_Cache() { Int_Uint_Cache.Clear(); }

Uint Cache_Lookup(Int key) { return Int_Uint_Cache.Get(key, No_Uint); }

void Cache_Enter(Int key, Uint value) { Int_Uint_Cache.Set(key, value); }

constexpr int32_t Max_Power_Index = 128;
// Slot k holds the k-th power, but only slots 0 up to the filled count are meaningful; the others
// must not be read.
constinit Uint Powers_Of_Two[Max_Power_Index + 1] = {Uint_1};
constinit Uint Powers_Of_Ten[Max_Power_Index + 1] = {Uint_1};
constinit int32_t Two_Powers_Filled = 0;
constinit int32_t Ten_Powers_Filled = 0;

// Lowering the counts is enough: old handles in the higher slots are not read again before
// Cached_Power has overwritten them.
void Reset_Power_Caches() {
  Powers_Of_Two[0] = Uint_1;
  Powers_Of_Ten[0] = Uint_1;
  Two_Powers_Filled = 0;
  Ten_Powers_Filled = 0;
}

// Makes everything now in the tables outlast later releases, temporaries included. It has to
// follow at once when a handle is stored in a cache.
void Raise_Floors() {
  Uints_Floor = Uints.Last_Index();
  Udigits_Floor = Udigits.Last_Index();
}

void Check_Value(Uint u) { UINTP_CHECK(u != No_Uint); }

// The entry of a table-held handle; a handle that no entry holds (one cut
// off by a release, or no handle at all) fails the check.
const Uint_Table_Record& Entry(Uint u) {
  UINTP_CHECK(u >= Uint_First_Entry && u <= Uints.Last_Index());
  return Uints[u];
}
void Check_Bounds_Made() { UINTP_CHECK(Int_First_As_Uint != Uint_0); }

// Enters a normalised magnitude of at least two digits as a table entry.
Uint Enter_Entry(const int32_t* magnitude, int32_t count, bool negative) {
  // Makes a new entry without looking for an equal one, so the same number can have several
  // handles.
  int32_t first = Udigits.Last_Index() + 1;
  Udigits.Set_Last_Index(first + count - 1);
  int32_t* out = &Udigits[first];
  std::copy(magnitude, magnitude + count, out);
  // The first digit must not be zero, or the sign would be lost; that is why leading zeros are
  // stripped before this point.
  if (negative) out[0] = -out[0];
  Uints.Add_Item({count, first});
  return Uints.Last_Index();
}

// Uint_From_Digits on magnitudes that do not live in Udigits.
Uint From_Magnitudes(const int32_t* digits, int32_t count, bool negative) {
  // Strips leading zeros and chooses the form by the digits left: none gives Uint_0, one is held
  // directly with its sign, and two are held directly only if the number is positive and at most
  // Max_Direct. So -32_768, with the digits 1, 0, gets an entry. Uint_Equal relies on this choice.
  int32_t k = 0;
  while (k < count && digits[k] == 0) ++k;
  int32_t left = count - k;
  if (left == 0) return Uint_0;
  if (left == 1) return Direct_Uint(negative ? -digits[k] : digits[k]);
  if (left == 2 && !negative) {
    int64_t v = int64_t{digits[k]} * Base + digits[k + 1];
    if (v <= Max_Direct) return Direct_Uint(static_cast<int32_t>(v));
  }
  return Enter_Entry(digits + k, left, negative);
}

Uint From_Magnitudes(const Digit_Vector& v, bool negative) {
  return From_Magnitudes(v.data(), static_cast<int32_t>(v.size()), negative);
}

// The magnitude digits of U (most significant first); returns U < 0.
bool Get_Magnitude(Uint u, Digit_Vector& v) {
  Check_Value(u);
  if (Is_Direct(u)) {
    int32_t value = Direct_Value(u);
    int32_t a = std::abs(value);
    if (a < Base) {
      v.assign(1, a);
    } else {
      v.assign({a / Base, a % Base});
    }
    return value < 0;
  }
  const Uint_Table_Record& rec = Entry(u);
  const int32_t* d = &Udigits[rec.First_Digit];
  v.assign(d, d + rec.Digit_Count);
  bool negative = v[0] < 0;
  // Only the copy loses its sign; the digits in the table stay as they are.
  v[0] = std::abs(v[0]);
  return negative;
}

bool Is_Negative_Value(Uint u) {
  if (Is_Direct(u)) return Direct_Value(u) < 0;
  return Udigits[Entry(u).First_Digit] < 0;
}

// -1, 0, 1 as magnitude A is below, equal to or above magnitude B (both
// without leading zeros).
int Compare_Magnitudes(const Digit_Vector& a, const Digit_Vector& b) {
  // The longer number is the larger one only because leading zeros are absent. Operands padded to
  // the same length, as in Uint_Plus, also compare correctly.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

int Compare(Uint l, Uint r) {
  Check_Value(l);
  Check_Value(r);
  // Direct handles are ordered like their values, so the handles themselves can be compared.
  if (Is_Direct(l) && Is_Direct(r)) return l < r ? -1 : (l > r ? 1 : 0);
  Digit_Vector a, b;
  bool ln = Get_Magnitude(l, a);
  bool rn = Get_Magnitude(r, b);
  if (ln != rn) return ln ? -1 : 1;  // a table-held value is never zero
  int c = Compare_Magnitudes(a, b);
  // Of two negative numbers, the one with the larger magnitude is the smaller.
  return ln ? -c : c;
}

// Short division of a magnitude by 1 <= divisor < Base, in place; returns the
// remainder.
int32_t Short_Divide(Digit_Vector& v, int32_t divisor) {
  int32_t r = 0;
  for (int32_t& digit : v) {
    // The remainder stays below the divisor, so t is below 2**30 and fits. Dividing the digits 3,
    // 1_696 by 10 gives 0 with remainder 3, then 98_304 + 1_696 = 100_000 gives 10_000 with
    // remainder 0.
    int32_t t = digit + r * Base;
    digit = t / divisor;
    r = t % divisor;
  }
  return r;
}

int Bits_Of(uint64_t magnitude) {
  int bits = 0;
  while (magnitude != 0) {
    ++bits;
    magnitude >>= 1;
  }
  return bits;
}

}  // namespace

uint64_t Uint_Release_Generation() { return Release_Generation; }

void Initialize() {
  Empty_Cache();
  Uints.Reset_Table();
  Udigits.Reset_Table();
  // Range tests fail their check from here on until Reset_Uint_Tables has made the bounds again.
  Int_First_As_Uint = Uint_0;
  Int_Last_As_Uint = Uint_0;
  Reset_Power_Caches();
  // Has to come after the table resets, so that the floors drop to the height of the emptied
  // tables.
  Raise_Floors();
  Uint_Image_Length = 0;
  ++Release_Generation;
}

void Reset_Uint_Tables() {
  // The cache is emptied first as well: an entry made before the reset would
  // name a handle that the reset has cut off.
  Empty_Cache();
  Uints.Reset_Table();
  Udigits.Reset_Table();
  ++Release_Generation;
  // Both bounds need entries: INT32_MIN has the digits -2, 0, 0 and INT32_MAX has 1, 32_767,
  // 32_767. They are made after the tables are reset and lie below the floors raised afterwards,
  // so no release can cut them off.
  Int_First_As_Uint = Uint_Of_Int(INT32_MIN);
  Int_Last_As_Uint = Uint_Of_Int(INT32_MAX);
  Reset_Power_Caches();
  Raise_Floors();
  Empty_Cache();
}

Uint_Mark Mark_Uints() { return {Uints.Last_Index(), Udigits.Last_Index()}; }

void Release_Uints(Uint_Mark mark) {
  // A mark older than the last raising of the floors is lifted to them. Cached values survive that
  // way, and so do temporaries that were made before the floors rose.
  Uint new_uint = std::max(mark.Save_Uint, Uints_Floor);
  int32_t new_digit = std::max(mark.Save_Udigit, Udigits_Floor);
  bool cut = false;
  if (new_uint < Uints.Last_Index()) {
    Uints.Set_Last_Index(new_uint);
    cut = true;
  }
  if (new_digit < Udigits.Last_Index()) {
    Udigits.Set_Last_Index(new_digit);
    cut = true;
  }
  if (cut) ++Release_Generation;
}

namespace {

// A value that a release to MARK would cut off, with its signed digits saved.
struct Saved_Value {
  bool Needs_Entry = false;
  bool Negative = false;
  Digit_Vector Magnitude;
};

Saved_Value Save_Above(Uint_Mark mark, Uint u) {
  Saved_Value s;
  // A handle at or below the cut survives as it is, so only one above it needs its digits copied
  // out.
  if (!Is_Direct(u) && u != No_Uint && u > std::max(mark.Save_Uint, Uints_Floor)) {
    s.Needs_Entry = true;
    s.Negative = Get_Magnitude(u, s.Magnitude);
  }
  return s;
}

Uint Restore(const Saved_Value& s, Uint u) {
  // A saved number comes back as a new entry, usually under another handle, so callers have to go
  // on with the result and drop the old handle.
  if (!s.Needs_Entry) return u;
  return Enter_Entry(s.Magnitude.data(), static_cast<int32_t>(s.Magnitude.size()), s.Negative);
}

}  // namespace

Uint Release_Uints_Keeping(Uint_Mark mark, Uint u) {
  Saved_Value s = Save_Above(mark, u);
  Release_Uints(mark);
  return Restore(s, u);
}

void Release_Uints_Keeping_Two(Uint_Mark mark, Uint& u1, Uint& u2) {
  // Both numbers are copied before the release, because restoring the first one writes into the
  // freed space where the digits of the second may have been.
  Saved_Value s1 = Save_Above(mark, u1);
  Saved_Value s2 = Save_Above(mark, u2);
  Release_Uints(mark);
  u1 = Restore(s1, u1);
  u2 = Restore(s2, u2);
}

Uint Uint_From_Digits(std::span<const int32_t> digits, bool negative) {
  Digit_Vector copy(digits.begin(), digits.end());  // the digits may live in Udigits
  // Digits come in without a sign here. Digits_Of_Uint puts the sign on the first digit, so its
  // result for a negative number has to be split into magnitude and sign first.
  for (int32_t d : copy) UINTP_CHECK(d >= 0 && d < Base);
  return From_Magnitudes(copy, negative);
}

void Digits_Of_Uint(Uint u, std::span<int32_t> digits) {
  Check_Value(u);
  int32_t count = Uint_Digit_Count(u);
  UINTP_CHECK(static_cast<int32_t>(digits.size()) >= count);
  if (Is_Direct(u)) {
    int32_t value = Direct_Value(u);
    if (count == 1) {
      digits[0] = value;
    } else {
      digits[0] = value / Base;
      digits[1] = value % Base;
    }
    return;
  }
  const int32_t* d = &Udigits[Entry(u).First_Digit];
  std::copy(d, d + count, digits.begin());
}

int32_t Uint_Digit_Count(Uint u) {
  Check_Value(u);
  if (Is_Direct(u)) return std::abs(Direct_Value(u)) < Base ? 1 : 2;
  return Entry(u).Digit_Count;
}

int32_t Lowest_Digit(Uint u) {
  Check_Value(u);
  if (Is_Direct(u)) {
    int32_t value = Direct_Value(u);
    // A direct negative value gives a negative digit, while an entry has at least two digits and
    // so its last one carries no sign. Callers therefore test for odd with % 2 != 0, which also
    // holds for -1.
    return std::abs(value) < Base ? value : value % Base;
  }
  const Uint_Table_Record& rec = Entry(u);
  return Udigits[rec.First_Digit + rec.Digit_Count - 1];
}

bool Is_No_Uint(Uint u) { return u == No_Uint; }
bool Is_Valid_Uint(Uint u) { return u != No_Uint; }
bool Is_Unat(Uint u) { return u != No_Uint && !Is_Negative_Value(u); }
// Comparing handles is a full test for zero, since From_Magnitudes has just one form for it.
bool Is_Upos(Uint u) { return Is_Unat(u) && u != Uint_0; }
bool Is_Nonzero_Uint(Uint u) { return u != No_Uint && u != Uint_0; }
bool Is_Negative_Uint(Uint u) { return u != No_Uint && Is_Negative_Value(u); }
bool Is_Uint_0_Or_1(Uint u) { return u == Uint_0 || u == Uint_1; }
bool Is_No_Uint_Or_0_Or_1(Uint u) { return u == No_Uint || Is_Uint_0_Or_1(u); }

// Conversions.

Uint Uint_Of_Int(Int i) {
  if (i >= Min_Direct && i <= Max_Direct) return Direct_Uint(i);
  Uint cached = Cache_Lookup(i);
  if (cached != No_Uint) return cached;
  // Magnitudes of the truncating division and remainder of I itself, so
  // that -2**31 needs no negation.
  int32_t digits[3] = {std::abs(i / (1 << 30)), std::abs((i / Base) % Base), std::abs(i % Base)};
  // For -100_000 the digits are 0, 3, 1_696; the leading zero is stripped and an entry with -3,
  // 1_696 is made.
  Uint value = From_Magnitudes(digits, 3, i < 0);
  Cache_Enter(i, value);
  // The cache now refers to this entry, so it has to be protected at once; a release below it
  // would leave the cache with a handle that is cut off.
  Raise_Floors();
  return value;
}

Uint Uint_Of_Char_Code(Types::Character_Code c) { return Uint_Of_Int(static_cast<Int>(c)); }

bool Uint_In_Int_Range(Uint u) {
  Check_Value(u);
  // The bounds are demanded even for a direct value, so a forgotten reset shows at the first call
  // and not only at the first large number.
  Check_Bounds_Made();
  if (Is_Direct(u)) return true;
  return !Uint_Less(u, Int_First_As_Uint) && !Uint_Less(Int_Last_As_Uint, u);
}

Int Int_Of_Uint(Uint u) {
  Check_Value(u);
  if (Is_Direct(u)) return Direct_Value(u);
  if (!Uint_In_Int_Range(u)) Types::Raise(Constraint_Error, "uintp.cc: value out of 32-bit range");
  const Uint_Table_Record& rec = Entry(u);
  int64_t r = 0;
  for (int32_t k = 0; k < rec.Digit_Count; ++k) {
    // The sum is built below zero and turned round at the end for a positive number. For the
    // digits -2, 0, 0 it reaches -2_147_483_648, which is returned without being negated.
    r = r * Base - std::abs(Udigits[rec.First_Digit + k]);
  }
  return static_cast<Int>(Udigits[rec.First_Digit] < 0 ? r : -r);
}

Types::Character_Code Char_Code_Of_Uint(Uint u) {
  Check_Value(u);
  if (Is_Negative_Value(u)) Types::Raise(Constraint_Error, "uintp.cc: negative character code");
  return static_cast<Types::Character_Code>(Int_Of_Uint(u));
}

uint64_t Unsigned_64_Of_Uint(Uint u) {
  Digit_Vector v;
  bool negative = Get_Magnitude(u, v);
  if (negative) Types::Raise(Constraint_Error, "uintp.cc: negative value");
  unsigned __int128 r = 0;
  for (int32_t d : v) {
    r = r * Base + static_cast<unsigned>(d);
    // Tested after each digit, so r is at most 2**64 - 1 when the next step multiplies it by
    // 2**15, and 128 bits cannot overflow.
    if (r > UINT64_MAX) Types::Raise(Constraint_Error, "uintp.cc: value out of 64-bit range");
  }
  return static_cast<uint64_t>(r);
}

int32_t Uint_Bit_Count(Uint u) {
  Check_Value(u);
  Check_Bounds_Made();
  if (Uint_Equal(u, Int_First_As_Uint)) return 32;
  if (Uint_In_Int_Range(u))
    return Bits_Of(static_cast<uint64_t>(std::abs(int64_t{Int_Of_Uint(u)})));
  const Uint_Table_Record& rec = Entry(u);
  // Each digit after the first stands for 15 bits: 2**31 has the digits 2, 0, 0, which gives 2 x
  // 15 + 2 = 32.
  return (rec.Digit_Count - 1) * 15 +
         Bits_Of(static_cast<uint64_t>(std::abs(Udigits[rec.First_Digit])));
}

// A digit is at most 32_767, which has five decimal places. For two digits the bounds are 10 and
// 5, and the smallest such magnitude, 32_768, does have five places.
int32_t Decimal_Digits_Upper_Bound(Uint u) { return 5 * Uint_Digit_Count(u); }
int32_t Decimal_Digits_Lower_Bound(Uint u) { return 4 * Uint_Digit_Count(u) - 3; }

// Comparisons and selections.

bool Uint_Equal(Uint l, Uint r) {
  Check_Value(l);
  Check_Value(r);
  // A number that can be held directly gets no entry, so a direct handle equals only itself. Two
  // entries can hold the same number, which is why their digits are compared below.
  if (Is_Direct(l) || Is_Direct(r)) return l == r;
  if (l == r) return true;
  const Uint_Table_Record& a = Entry(l);
  const Uint_Table_Record& b = Entry(r);
  if (a.Digit_Count != b.Digit_Count) return false;
  // The sign needs no test of its own, because it is part of the first digit.
  return std::equal(&Udigits[a.First_Digit], &Udigits[a.First_Digit] + a.Digit_Count,
                    &Udigits[b.First_Digit]);
}

// The variants that take an Int convert it first. Outside the direct range this makes an entry on
// first use and raises the floors, even when the caller only wants a comparison.
bool Uint_Equal_Int(Uint l, Int r) { return Uint_Equal(l, Uint_Of_Int(r)); }
bool Int_Equal_Uint(Int l, Uint r) { return Uint_Equal(Uint_Of_Int(l), r); }
bool Uint_Not_Equal(Uint l, Uint r) { return !Uint_Equal(l, r); }
bool Uint_Not_Equal_Int(Uint l, Int r) { return !Uint_Equal_Int(l, r); }
bool Int_Not_Equal_Uint(Int l, Uint r) { return !Int_Equal_Uint(l, r); }
bool Uint_Less(Uint l, Uint r) { return Compare(l, r) < 0; }
bool Uint_Less_Int(Uint l, Int r) { return Uint_Less(l, Uint_Of_Int(r)); }
bool Int_Less_Uint(Int l, Uint r) { return Uint_Less(Uint_Of_Int(l), r); }
bool Uint_Less_Or_Equal(Uint l, Uint r) { return !Uint_Less(r, l); }
bool Uint_Less_Or_Equal_Int(Uint l, Int r) { return Uint_Less_Or_Equal(l, Uint_Of_Int(r)); }
bool Int_Less_Or_Equal_Uint(Int l, Uint r) { return Uint_Less_Or_Equal(Uint_Of_Int(l), r); }
bool Uint_Greater(Uint l, Uint r) { return Uint_Less(r, l); }
bool Uint_Greater_Int(Uint l, Int r) { return Uint_Greater(l, Uint_Of_Int(r)); }
bool Int_Greater_Uint(Int l, Uint r) { return Uint_Greater(Uint_Of_Int(l), r); }
bool Uint_Greater_Or_Equal(Uint l, Uint r) { return !Uint_Less(l, r); }
bool Uint_Greater_Or_Equal_Int(Uint l, Int r) { return Uint_Greater_Or_Equal(l, Uint_Of_Int(r)); }
bool Int_Greater_Or_Equal_Uint(Int l, Uint r) { return Uint_Greater_Or_Equal(Uint_Of_Int(l), r); }
// On a tie the left operand's handle comes back, here and in Uint_Min.
Uint Uint_Max(Uint l, Uint r) { return Uint_Less(l, r) ? r : l; }
Uint Uint_Max_Int(Uint l, Int r) { return Uint_Max(l, Uint_Of_Int(r)); }
Uint Int_Max_Uint(Int l, Uint r) { return Uint_Max(Uint_Of_Int(l), r); }
Uint Uint_Min(Uint l, Uint r) { return Uint_Less(r, l) ? r : l; }
Uint Uint_Min_Int(Uint l, Int r) { return Uint_Min(l, Uint_Of_Int(r)); }
Uint Int_Min_Uint(Int l, Uint r) { return Uint_Min(Uint_Of_Int(l), r); }

// Arithmetic.

Uint Uint_Plus(Uint l, Uint r) {
  Check_Value(l);
  Check_Value(r);
  if (Is_Direct(l) && Is_Direct(r)) return Uint_Of_Int(Direct_Value(l) + Direct_Value(r));
  if (l == Uint_0) return r;
  if (r == Uint_0) return l;
  Digit_Vector a, b;
  bool ln = Get_Magnitude(l, a);
  bool rn = Get_Magnitude(r, b);
  // Right-aligned in N = the larger count + 1 digits.
  size_t n = std::max(a.size(), b.size()) + 1;
  // The additional leading zero takes the last carry; if there is none, From_Magnitudes strips it
  // again.
  a.insert(a.begin(), n - a.size(), 0);
  b.insert(b.begin(), n - b.size(), 0);
  Digit_Vector s(n);
  if (ln == rn) {
    int32_t carry = 0;
    for (size_t k = n; k-- > 0;) {
      int32_t t = a[k] + b[k] + carry;
      carry = t >= Base ? 1 : 0;
      s[k] = t - carry * Base;
    }
    return From_Magnitudes(s, ln);
  }
  // With different signs the smaller magnitude is taken from the larger, so no borrow is left at
  // the end, and the result has the sign of the larger. For 2**31 - 1, the digits 0, 2, 0, 0 less
  // 0, 0, 0, 1 give 0, 1, 32_767, 32_767.
  int c = Compare_Magnitudes(a, b);
  if (c == 0) return Uint_0;
  const Digit_Vector& big = c > 0 ? a : b;
  const Digit_Vector& small = c > 0 ? b : a;
  int32_t borrow = 0;
  for (size_t k = n; k-- > 0;) {
    int32_t t = big[k] - small[k] - borrow;
    borrow = t < 0 ? 1 : 0;
    s[k] = t + borrow * Base;
  }
  return From_Magnitudes(s, c > 0 ? ln : rn);
}

Uint Uint_Plus_Int(Uint l, Int r) { return Uint_Plus(l, Uint_Of_Int(r)); }
Uint Int_Plus_Uint(Int l, Uint r) { return Uint_Plus(Uint_Of_Int(l), r); }

Uint Uint_Negated(Uint u) {
  Check_Value(u);
  if (Is_Direct(u)) return Uint_Of_Int(-Direct_Value(u));
  Digit_Vector v;
  bool negative = Get_Magnitude(u, v);
  // Through the normaliser: the negation of -32_768 is held directly.
  return From_Magnitudes(v, !negative);
}

Uint Uint_Abs(Uint u) {
  Check_Value(u);
  return Is_Negative_Value(u) ? Uint_Negated(u) : u;
}

Uint Uint_Minus(Uint l, Uint r) {
  Check_Value(l);
  Check_Value(r);
  if (Is_Direct(l) && Is_Direct(r)) return Uint_Of_Int(Direct_Value(l) - Direct_Value(r));
  // The negated operand may take an entry of its own, which stays until the caller releases it.
  return Uint_Plus(l, Uint_Negated(r));
}

Uint Uint_Minus_Int(Uint l, Int r) { return Uint_Minus(l, Uint_Of_Int(r)); }
Uint Int_Minus_Uint(Int l, Uint r) { return Uint_Minus(Uint_Of_Int(l), r); }

Uint Uint_Times(Uint l, Uint r) {
  Check_Value(l);
  Check_Value(r);
  constexpr Uint Small_Limit = Direct_Uint(Base);  // -2_099_934_464
  // Handles of entries lie above the direct ones, so this test keeps them out as well. Both
  // magnitudes are at most 32_768, hence the product is at most 2**30 and fits an Int.
  if (l <= Small_Limit && r <= Small_Limit) {
    return Uint_Of_Int(Direct_Value(l) * Direct_Value(r));
  }
  Digit_Vector a, b;
  bool ln = Get_Magnitude(l, a);
  bool rn = Get_Magnitude(r, b);
  size_t m = a.size(), n = b.size();
  Digit_Vector p(m + n, 0);
  // 0-based: digit k of L and j of R meet at position j + k + 1.
  // Digits are below 2**15, so every t fits in 31 bits: unsigned shifts and
  // masks compute the same rem and quotient by 32_768.
  for (size_t j = n; j-- > 0;) {
    uint32_t carry = 0;
    const uint32_t rj = static_cast<uint32_t>(b[j]);
    int32_t* out = p.data() + j + 1;
    for (size_t k = m; k-- > 0;) {
      // The largest case is 32_767 x 32_767 + 32_767 + 32_767 = 2**30 - 1, so the carry is again a
      // single digit.
      uint32_t t = static_cast<uint32_t>(a[k]) * rj + static_cast<uint32_t>(out[k]) + carry;
      out[k] = static_cast<int32_t>(t & (Base - 1));
      carry = t >> 15;
    }
    // Earlier rows ended to the right of position j, so the carry can be stored there without
    // adding.
    p[j] = static_cast<int32_t>(carry);
  }
  return From_Magnitudes(p, ln != rn);
}

Uint Uint_Times_Int(Uint l, Int r) { return Uint_Times(l, Uint_Of_Int(r)); }
Uint Int_Times_Uint(Int l, Uint r) { return Uint_Times(Uint_Of_Int(l), r); }

Uint_Quotient_Remainder Uint_Div_Rem(Uint l, Uint r, bool skip_quotient, bool skip_remainder) {
  Check_Value(l);
  Check_Value(r);
  UINTP_CHECK(r != Uint_0);
  auto result = [&](Uint q, Uint rem) {
    // A part that was skipped comes back as No_Uint, which the caller must not use as a number.
    return Uint_Quotient_Remainder{skip_quotient ? No_Uint : q, skip_remainder ? No_Uint : rem};
  };
  if (Is_Direct(l) && Is_Direct(r)) {
    int32_t lv = Direct_Value(l), rv = Direct_Value(r);
    return result(skip_quotient ? No_Uint : Uint_Of_Int(lv / rv),
                  skip_remainder ? No_Uint : Uint_Of_Int(rv == -1 ? 0 : lv % rv));
  }
  // Fewer digits mean a smaller magnitude, so the truncated quotient is zero and the remainder is
  // L itself, sign included.
  if (Uint_Digit_Count(l) < Uint_Digit_Count(r)) return result(Uint_0, l);

  Digit_Vector lm, v;
  bool ln = Get_Magnitude(l, lm);
  bool rn = Get_Magnitude(r, v);

  if (v.size() == 1) {
    int32_t rem = Short_Divide(lm, v[0]);
    Uint q = skip_quotient ? No_Uint : From_Magnitudes(lm, ln != rn);
    // Division truncates towards zero, so the remainder takes the sign of L, while the quotient is
    // negative when the signs differ. The direct case above behaves the same: -7 by 2 gives -3 and
    // -1.
    return result(q, skip_remainder ? No_Uint : Uint_Of_Int(ln ? -rem : rem));
  }

  // Long division in base 32_768 (Knuth's Algorithm D).  1-based, as
  // U (1 .. m + 1) and V (1 .. n), held 0-based with index - 1.
  const int32_t m = static_cast<int32_t>(lm.size());
  const int32_t n = static_cast<int32_t>(v.size());
  Digit_Vector u(m + 1);
  u[0] = 0;
  std::copy(lm.begin(), lm.end(), u.begin() + 1);
  auto U = [&](int32_t i) -> int32_t& { return u[i - 1]; };
  auto V = [&](int32_t i) -> int32_t& { return v[i - 1]; };

  // Scaling makes the first digit of V at least 16_384, which keeps the estimated quotient digits
  // close to the true ones. For V (1) = 5, d is 32_768 / 6 = 5_461 and the new first digit is at
  // least 27_305. The quotient is not changed by this, but the remainder ends up multiplied by d.
  const int32_t d = Base / (V(1) + 1);
  auto scale = [d](Digit_Vector& w) {
    int32_t carry = 0;
    for (size_t k = w.size(); k-- > 0;) {
      int32_t t = w[k] * d + carry;
      w[k] = t % Base;
      carry = t / Base;
    }
  };
  if (d >= 2) {
    scale(u);
    // No carry is lost here, since d x (V (1) + 1) is at most 32_768. In U the additional first
    // digit takes the carry.
    scale(v);
  }
  const int64_t v1 = V(1), v2 = V(2);
  Digit_Vector quotient(m - n + 1);
  for (int32_t j = 1; j <= m - n + 1; ++j) {
    int64_t t = int64_t{U(j)} * Base + U(j + 1);
    int64_t q = t / v1;
    int64_t rh = t % v1;
    // The estimate looks at only one digit of V and can be too high; the second digit brings it
    // down. Once rh reaches Base, the right side exceeds any possible v2 x q, so the loop can
    // stop.
    while (q >= Base || v2 * q > rh * Base + U(j + 2)) {
      --q;
      rh += v1;
      if (rh >= Base) break;
    }
    // U (j .. j + n) -= q x V, from the last position.
    int32_t* uj = &U(j);            // uj[k] is U (j + k)
    const int32_t* v0 = &V(1) - 1;  // v0[k] is V (k)
    uint32_t borrow = 0;
    for (int32_t k = n; k >= 1; --k) {
      uint32_t prod = static_cast<uint32_t>(q) * static_cast<uint32_t>(v0[k]) + borrow;
      int32_t diff = uj[k] - static_cast<int32_t>(prod & (Base - 1));
      int32_t negative = diff >> 31;  // all ones when diff < 0 (no branch)
      // What exceeds 15 bits of the product goes on to the next digit, plus one if this digit had
      // fallen below zero.
      borrow = (prod >> 15) + static_cast<uint32_t>(negative & 1);
      uj[k] = diff + (negative & Base);
    }
    U(j) -= static_cast<int32_t>(borrow);
    if (U(j) < 0) {
      // Add back: q was one too large.
      --q;
      int32_t carry = 0;
      for (int32_t k = n; k >= 1; --k) {
        int32_t s = uj[k] + v0[k] + carry;
        carry = s >= Base ? 1 : 0;
        uj[k] = s - carry * Base;
      }
      // The carry out of the addition lifts U (j) from -1 back to 0.
      U(j) += carry;
    }
    quotient[j - 1] = static_cast<int32_t>(q);
  }
  Uint q = skip_quotient ? No_Uint : From_Magnitudes(quotient, ln != rn);
  Uint rem = No_Uint;
  if (!skip_remainder) {
    // The last n digits hold the remainder, still multiplied by d, so this division comes out
    // even.
    Digit_Vector rest(u.end() - n, u.end());
    Short_Divide(rest, d);
    rem = From_Magnitudes(rest, ln);
  }
  return result(q, rem);
}

Uint Uint_Divided_By(Uint l, Uint r) { return Uint_Div_Rem(l, r, false, true).Quotient; }
Uint Uint_Divided_By_Int(Uint l, Int r) { return Uint_Divided_By(l, Uint_Of_Int(r)); }
Uint Int_Divided_By_Uint(Int l, Uint r) { return Uint_Divided_By(Uint_Of_Int(l), r); }

Uint Uint_Rem(Uint l, Uint r) {
  Check_Value(l);
  Check_Value(r);
  UINTP_CHECK(r != Uint_0);
  if (Is_Direct(l) && Is_Direct(r)) {
    int32_t rv = Direct_Value(r);
    return Uint_Of_Int(rv == -1 ? 0 : Direct_Value(l) % rv);
  }
  return Uint_Div_Rem(l, r, true, false).Remainder;
}

Uint Uint_Rem_Int(Uint l, Int r) { return Uint_Rem(l, Uint_Of_Int(r)); }
Uint Int_Rem_Uint(Int l, Uint r) { return Uint_Rem(Uint_Of_Int(l), r); }

Uint Uint_Mod(Uint l, Uint r) {
  Uint rem = Uint_Rem(l, r);
  // The remainder has the sign of L but the modulus needs that of R: -7 and 3 leave -1, and -1 + 3
  // = 2. A zero remainder is left alone, or the result would be R itself.
  if (rem != Uint_0 && Is_Negative_Value(l) != Is_Negative_Value(r)) return Uint_Plus(rem, r);
  return rem;
}

Uint Uint_Mod_Int(Uint l, Int r) { return Uint_Mod(l, Uint_Of_Int(r)); }
Uint Int_Mod_Uint(Int l, Uint r) { return Uint_Mod(Uint_Of_Int(l), r); }

namespace {

// Fills the missing powers in order, each from the one before, so asking for the 100th also stores
// those below it. N must not exceed Max_Power_Index.
Uint Cached_Power(Uint* powers, int32_t& filled, int32_t factor, int32_t n) {
  while (filled < n) {
    powers[filled + 1] = Uint_Times_Int(powers[filled], factor);
    ++filled;
    // The cache refers to the new entry from now on, so a caller's later release must not reach
    // it.
    Raise_Floors();
  }
  return powers[n];
}

}  // namespace

Uint Uint_Power(Uint b, Uint n) {
  Check_Value(b);
  Check_Value(n);
  UINTP_CHECK(!Is_Negative_Value(n));
  if (n == Uint_0) return Uint_1;
  if (b == Uint_0 || b == Uint_1 || n == Uint_1) return b;
  if (Is_Direct(n) && Direct_Value(n) <= Max_Power_Index) {
    if (b == Uint_2) return Cached_Power(Powers_Of_Two, Two_Powers_Filled, 2, Direct_Value(n));
    if (b == Uint_10) return Cached_Power(Powers_Of_Ten, Ten_Powers_Filled, 10, Direct_Value(n));
  }
  Uint_Mark mark = Mark_Uints();
  Uint result = Uint_1;
  Uint base = b;
  Uint exponent = n;
  for (;;) {
    // Reads the exponent bit by bit from the low end. For b**5 the result becomes b, the base goes
    // on to b**2 and b**4, and the result then becomes b x b**4. Since Base is even, the lowest
    // digit alone tells whether the exponent is odd.
    if (Lowest_Digit(exponent) % 2 != 0) result = Uint_Times(result, base);
    exponent = Uint_Divided_By(exponent, Uint_2);
    // Leaving here avoids one more squaring, which would be the largest product of all and would
    // not be used.
    if (exponent == Uint_0) return Release_Uints_Keeping(mark, result);
    base = Uint_Times(base, base);
  }
}

Uint Uint_Power_Int(Uint b, Int n) { return Uint_Power(b, Uint_Of_Int(n)); }
Uint Int_Power_Uint(Int b, Uint n) { return Uint_Power(Uint_Of_Int(b), n); }
Uint Int_Power_Int(Int b, Int n) { return Uint_Power(Uint_Of_Int(b), Uint_Of_Int(n)); }

Int Int_Gcd(Int j, Int k) {
  // The larger number has to come first. 12 and 8 become 8 and 4, then 4 and 0, and the result is
  // 4.
  UINTP_CHECK(j >= k && k >= 0);
  while (k != 0) {
    Int t = j % k;  // j mod k: both are non-negative
    j = k;
    k = t;
  }
  return j;
}

Uint Uint_Gcd(Uint u0, Uint v0) {
  Check_Value(u0);
  Check_Value(v0);
  UINTP_CHECK(Uint_Greater_Or_Equal(u0, v0) && !Is_Negative_Value(v0));
  Uint_Mark mark = Mark_Uints();
  Uint u = u0, v = v0;
  Digit_Vector ud, vd;
  for (int32_t passes = 1;; ++passes) {
    if (Is_Direct(v)) {
      // When V is zero, U is the answer. Otherwise the remainder is smaller than V, which gives
      // Int_Gcd the order it demands and lets the value fit an Int.
      Uint g = v == Uint_0 ? u : Uint_Of_Int(Int_Gcd(Direct_Value(v), Int_Of_Uint(Uint_Rem(u, v))));
      return Release_Uints_Keeping(mark, g);
    }
    // V is table-held, so U (at least V) is too: both have two digits or more.
    Get_Magnitude(u, ud);
    Get_Magnitude(v, vd);
    // Lehmer's method: Euclid's steps are tried on the two leading digits of U and the matching
    // part of V, and a, b, c, d record their combined effect. If V is shorter by two digits or
    // more, vh stays 0 and a full division follows.
    int64_t uh = int64_t{ud[0]} * Base + ud[1];
    int64_t vh = 0;
    if (vd.size() == ud.size()) {
      vh = int64_t{vd[0]} * Base + vd[1];
    } else if (vd.size() + 1 == ud.size()) {
      vh = vd[0];
    }
    int64_t a = 1, b = 0, c = 0, d = 1;
    for (;;) {
      if (vh + c == 0 || vh + d == 0) break;
      int64_t q = (uh + a) / (vh + c);
      // A quotient is trusted only if both limits for the digits left out give the same one; the
      // first difference ends the run.
      if (q != (uh + b) / (vh + d)) break;
      int64_t t;
      t = a - q * c, a = c, c = t;
      t = b - q * d, b = d, d = t;
      t = uh - q * vh, uh = vh, vh = t;
    }
    // A zero b means that not even one step was certain, so one exact division is made. Otherwise
    // the recorded steps are applied to the full numbers at once.
    if (b == 0) {
      Uint r = Uint_Rem(u, v);
      u = v;
      v = r;
    } else {
      auto as_uint = [](int64_t x) { return Uint_Of_Int(static_cast<Int>(x)); };
      Uint nu = Uint_Plus(Uint_Times(as_uint(a), u), Uint_Times(as_uint(b), v));
      Uint nv = Uint_Plus(Uint_Times(as_uint(c), u), Uint_Times(as_uint(d), v));
      u = nu;
      v = nv;
    }
    // Each pass leaves temporaries in the tables. Clearing them every 101st pass limits the
    // growth, and U and V go on under new handles.
    if (passes % 101 == 0) Release_Uints_Keeping_Two(mark, u, v);
  }
}

Uint Uint_Power_Mod(Uint b, Uint e, Uint m) {
  Check_Value(b);
  Check_Value(e);
  Check_Value(m);
  UINTP_CHECK(!Is_Negative_Value(e));
  Uint_Mark mark = Mark_Uints();
  Uint result = Uint_1;
  while (e != Uint_0) {
    // Reducing after each product keeps the numbers near the size of M. For 3**5 mod 7 the result
    // is 3, the base goes to 2 and then 4, and 3 x 4 = 12 leaves 5. An exponent of zero gives 1
    // without looking at M.
    if (Lowest_Digit(e) % 2 != 0) result = Uint_Rem(Uint_Times(result, b), m);
    e = Uint_Divided_By(e, Uint_2);
    b = Uint_Rem(Uint_Times(b, b), m);
  }
  return Release_Uints_Keeping(mark, result);
}

Uint Uint_Inverse_Mod(Uint n, Uint m) {
  Check_Value(n);
  Check_Value(m);
  // One is its own inverse; the loop below would divide by zero on it.
  if (n == Uint_1) return Uint_1;
  // N and M must have no common factor; otherwise a remainder of zero comes before one, and the
  // next division fails its check.
  Uint_Mark mark = Mark_Uints();
  Uint u = m, v = n, x = Uint_1, y = Uint_0;
  int32_t s = 1;
  for (;;) {
    Uint_Quotient_Remainder qr = Uint_Div_Rem(u, v);
    u = v;
    v = qr.Remainder;
    Uint t = x;
    x = Uint_Plus(y, Uint_Times(qr.Quotient, x));
    y = t;
    s = -s;
    if (qr.Remainder == Uint_1) break;
  }
  // The loop keeps cofactors without a sign and lets s record it. For N = 3 and M = 7 the first
  // division gives quotient 2 and remainder 1, so x = 2 and s = -1; the result is 7 - 2 = 5, and 3
  // x 5 = 15 leaves 1.
  if (s == -1) x = Uint_Minus(m, x);
  return Release_Uints_Keeping(mark, x);
}

// Images.

namespace {

// Hexadecimal suits 2**k and 2**k - 1 for k >= 16.
bool Better_In_Hex(Uint a) {
  constexpr int32_t Two_16 = 65'536;
  if (Uint_Less_Int(a, Two_16)) return false;
  // Turns 2**k - 1 into 2**k, so one test serves both: 131_071 becomes 131_072, which leaves 2
  // after one division by 65_536 and is accepted. 196_608 leaves 3 and is refused below.
  if (Lowest_Digit(a) % 2 != 0) a = Uint_Plus(a, Uint_1);
  while (!Uint_Less_Int(a, Two_16)) {
    Uint_Quotient_Remainder qr = Uint_Div_Rem(a, Uint_Of_Int(Two_16));
    if (qr.Remainder != Uint_0) return false;
    a = qr.Quotient;
  }
  while (Uint_Greater_Int(a, 2)) {
    if (Lowest_Digit(a) % 2 != 0) return false;
    a = Uint_Divided_By(a, Uint_2);
  }
  return true;
}

// The digits of the magnitude A in BASE, most significant first.
std::string Digits_In_Base(Uint a, int32_t base) {
  static constexpr char Digit_Chars[] = "0123456789ABCDEF";
  std::string reversed;
  Uint divisor = Uint_Of_Int(base);
  Uint_Mark mark = Mark_Uints();
  for (;;) {
    Uint_Quotient_Remainder qr = Uint_Div_Rem(a, divisor);
    reversed.push_back(Digit_Chars[Direct_Value(qr.Remainder)]);
    // The test follows the storing of a digit, so zero still gives the one digit '0'.
    if (!Uint_Greater(qr.Quotient, Uint_0)) break;
    a = Release_Uints_Keeping(mark, qr.Quotient);  // keeps at most one quotient alive
  }
  Release_Uints(mark);
  return {reversed.rbegin(), reversed.rend()};
}

int32_t Decimal_Length(int32_t n) {
  int32_t len = 1;
  while (n >= 10) {
    n /= 10;
    ++len;
  }
  return len;
}

// Stores an image into the buffer: 1_019 characters at most, then 'E' and
// the count of characters left out.  When that count has five digits or
// more, fewer characters are kept so that the count always fits whole.
void Store_Image(const std::string& image) {
  constexpr int32_t Stored_Max = 1'019;
  int32_t total = static_cast<int32_t>(image.size());
  if (total <= Stored_Max) {
    std::copy(image.begin(), image.end(), Uint_Image_Buffer);
    Uint_Image_Length = total;
    return;
  }
  // Keeping one character fewer raises the count by one, so its length is worked out anew at each
  // step. An image of 1_500 characters keeps 1_019 and ends in E481.
  int32_t kept = Stored_Max;
  while (kept + 1 + Decimal_Length(total - kept) > Uint_Image_Buffer_Length) --kept;
  std::string count = std::to_string(total - kept);
  std::copy(image.begin(), image.begin() + kept, Uint_Image_Buffer);
  Uint_Image_Buffer[kept] = 'E';
  std::copy(count.begin(), count.end(), Uint_Image_Buffer + kept + 1);
  Uint_Image_Length = kept + 1 + static_cast<int32_t>(count.size());
}

}  // namespace

void Put_Uint_Image(Uint value, bool to_buffer, Uint_Image_Format format) {
  Uint_Mark mark = Mark_Uints();
  // Also cleared when the text goes to the output, so Write_Uint makes an earlier image in the
  // buffer count as empty.
  Uint_Image_Length = 0;
  std::string image;
  if (value == No_Uint) {
    image = "No_Uint";
  } else {
    Uint a = value;
    if (Is_Negative_Value(value)) {
      image.push_back('-');
      a = Uint_Negated(value);
    }
    if (format == Hex || (format == Auto && Better_In_Hex(a))) {
      image += "16#";
      std::string digits = Digits_In_Base(a, 16);
      for (size_t k = 0; k < digits.size(); ++k) {
        // Groups of four are counted from the left, so 65_536 appears as 16#1000_0#.
        if (k != 0 && k % 4 == 0) image.push_back('_');
        image.push_back(digits[k]);
      }
      image.push_back('#');
    } else {
      image += Digits_In_Base(a, 10);
    }
  }
  if (to_buffer) {
    Store_Image(image);
  } else {
    for (char c : image) Output::Put_Char(c);
  }
  // Only text leaves this function, so the numbers made on the way can be cut off again.
  Release_Uints(mark);
}

void Uint_Image_To_Buffer(Uint value, Uint_Image_Format format) {
  Put_Uint_Image(value, true, format);
}

std::string Uint_Image(Uint value, Uint_Image_Format format) {
  // Goes through the shared buffer, so an image stored there before is lost and a very long number
  // is shortened in the same way.
  Uint_Image_To_Buffer(value, format);
  return std::string(Uint_Image_Buffer, static_cast<size_t>(Uint_Image_Length));
}

void Write_Uint(Uint value, Uint_Image_Format format) { Put_Uint_Image(value, false, format); }

void Print_Uint_Decimal(Uint value) {
  Write_Uint(value, Decimal);
  Output::Put_Line_End();
}

void Print_Uint_Hex(Uint value) {
  Write_Uint(value, Hex);
  Output::Put_Line_End();
}

}  // namespace Uintp
