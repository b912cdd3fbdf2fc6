// Universal integers: integers of unbounded size handled as 32-bit Uint
// handles.  Values from -32_767 to 32_767 squared are held in the handle
// itself; larger ones are base-32_768 digit vectors in the tables "Uints" and
// "Udigits".  Values are never freed one by one: take a mark, compute, and
// release back to it keeping the results.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/table.h"
#include "core/types.h"

namespace Uintp {

using Types::Int;
using Types::Uint;

inline constexpr Uint No_Uint = Types::No_Uint;

// The representation.
inline constexpr int32_t Base = 32'768;                                   // 2**15
inline constexpr int32_t Min_Direct = -(Base - 1);                        // -32_767
inline constexpr int32_t Max_Direct = (Base - 1) * (Base - 1);            // 1_073_676_289
inline constexpr int32_t Uint_Direct_Bias = 2'099'967'232;                // value = handle + bias
inline constexpr Uint Uint_Direct_First = Min_Direct - Uint_Direct_Bias;  // -2_099_999_999
inline constexpr Uint Uint_Direct_Last = Max_Direct - Uint_Direct_Bias;   // -1_026_290_943
inline constexpr Uint Uint_First_Entry = Types::First_Uint_Table_Value;   // -699_999_999

constexpr Uint Direct_Uint(int32_t value) { return value - Uint_Direct_Bias; }
inline constexpr Uint Uint_0 = Direct_Uint(0);
inline constexpr Uint Uint_1 = Direct_Uint(1);
inline constexpr Uint Uint_2 = Direct_Uint(2);
inline constexpr Uint Uint_10 = Direct_Uint(10);
inline constexpr Uint Uint_16 = Direct_Uint(16);
inline constexpr Uint Uint_Minus_1 = Direct_Uint(-1);

struct Uint_Table_Record {
  int32_t Digit_Count;  // at least 2
  int32_t First_Digit;  // index in Udigits of the most significant digit
};

extern Tables::Table<Uint_Table_Record, Uint_First_Entry, 5'000, 100> Uints;
extern Tables::Table<int32_t, 0, 10'000, 100> Udigits;

struct Uint_Mark {
  Uint Save_Uint;       // last Uints id
  int32_t Save_Udigit;  // last Udigits index
};

enum Uint_Image_Format : uint8_t { Hex, Decimal, Auto };

inline constexpr int32_t Uint_Image_Buffer_Length = 1'024;
extern char Uint_Image_Buffer[Uint_Image_Buffer_Length];  // characters 1 .. length at [0 ..]
extern int32_t Uint_Image_Length;

// The bounds of the 32-bit range; zero until Reset_Uint_Tables makes them.
extern Uint Int_First_As_Uint;
extern Uint Int_Last_As_Uint;

// The run-time error of out-of-range conversions.
inline constexpr Types::Exception_Id Constraint_Error{Types::Exception_Kind::Constraint_Error,
                                                      "CONSTRAINT_ERROR"};

// Program start: empty cache, empty tables, power caches holding one only.
void Initialize();

// Set-up and storage.
void Reset_Uint_Tables();
Uint_Mark Mark_Uints();
void Release_Uints(Uint_Mark mark);
Uint Release_Uints_Keeping(Uint_Mark mark, Uint u);
void Release_Uints_Keeping_Two(Uint_Mark mark, Uint& u1, Uint& u2);
// Increases whenever a release cuts off values (lets caches of handles notice).
uint64_t Uint_Release_Generation();

Uint Uint_From_Digits(std::span<const int32_t> digits, bool negative);
// Fills digits(1 .. count) (here digits[0 ..]) with U's digits, the sign on
// the first; the span must hold Uint_Digit_Count (U) places.
void Digits_Of_Uint(Uint u, std::span<int32_t> digits);
int32_t Uint_Digit_Count(Uint u);
int32_t Lowest_Digit(Uint u);

// Handle classes.
inline bool Is_Direct(Uint u) { return u >= Uint_Direct_First && u <= Uint_Direct_Last; }
inline int32_t Direct_Value(Uint u) { return u + Uint_Direct_Bias; }

// Membership tests of the parameter subtypes.
bool Is_No_Uint(Uint u);
bool Is_Valid_Uint(Uint u);     // any value but No_Uint
bool Is_Unat(Uint u);           // >= 0
bool Is_Upos(Uint u);           // >= 1
bool Is_Nonzero_Uint(Uint u);   // /= 0
bool Is_Negative_Uint(Uint u);  // < 0
bool Is_Uint_0_Or_1(Uint u);
bool Is_No_Uint_Or_0_Or_1(Uint u);

// Conversions.
Uint Uint_Of_Int(Int i);
Uint Uint_Of_Char_Code(Types::Character_Code c);
Int Int_Of_Uint(Uint u);
Types::Character_Code Char_Code_Of_Uint(Uint u);
uint64_t Unsigned_64_Of_Uint(Uint u);
bool Uint_In_Int_Range(Uint u);
int32_t Uint_Bit_Count(Uint u);
int32_t Decimal_Digits_Upper_Bound(Uint u);
int32_t Decimal_Digits_Lower_Bound(Uint u);

// Comparisons and selections.
bool Uint_Equal(Uint l, Uint r);
bool Uint_Equal_Int(Uint l, Int r);
bool Int_Equal_Uint(Int l, Uint r);
bool Uint_Not_Equal(Uint l, Uint r);
bool Uint_Not_Equal_Int(Uint l, Int r);
bool Int_Not_Equal_Uint(Int l, Uint r);
bool Uint_Less(Uint l, Uint r);
bool Uint_Less_Int(Uint l, Int r);
bool Int_Less_Uint(Int l, Uint r);
bool Uint_Less_Or_Equal(Uint l, Uint r);
bool Uint_Less_Or_Equal_Int(Uint l, Int r);
bool Int_Less_Or_Equal_Uint(Int l, Uint r);
bool Uint_Greater(Uint l, Uint r);
bool Uint_Greater_Int(Uint l, Int r);
bool Int_Greater_Uint(Int l, Uint r);
bool Uint_Greater_Or_Equal(Uint l, Uint r);
bool Uint_Greater_Or_Equal_Int(Uint l, Int r);
bool Int_Greater_Or_Equal_Uint(Int l, Uint r);
Uint Uint_Max(Uint l, Uint r);
Uint Uint_Max_Int(Uint l, Int r);
Uint Int_Max_Uint(Int l, Uint r);
Uint Uint_Min(Uint l, Uint r);
Uint Uint_Min_Int(Uint l, Int r);
Uint Int_Min_Uint(Int l, Uint r);

// Arithmetic.
Uint Uint_Plus(Uint l, Uint r);
Uint Uint_Plus_Int(Uint l, Int r);
Uint Int_Plus_Uint(Int l, Uint r);
Uint Uint_Minus(Uint l, Uint r);
Uint Uint_Minus_Int(Uint l, Int r);
Uint Int_Minus_Uint(Int l, Uint r);
Uint Uint_Times(Uint l, Uint r);
Uint Uint_Times_Int(Uint l, Int r);
Uint Int_Times_Uint(Int l, Uint r);
Uint Uint_Divided_By(Uint l, Uint r);
Uint Uint_Divided_By_Int(Uint l, Int r);
Uint Int_Divided_By_Uint(Int l, Uint r);
Uint Uint_Rem(Uint l, Uint r);
Uint Uint_Rem_Int(Uint l, Int r);
Uint Int_Rem_Uint(Int l, Uint r);
Uint Uint_Mod(Uint l, Uint r);
Uint Uint_Mod_Int(Uint l, Int r);
Uint Int_Mod_Uint(Int l, Uint r);
Uint Uint_Power(Uint b, Uint n);
Uint Uint_Power_Int(Uint b, Int n);
Uint Int_Power_Uint(Int b, Uint n);
Uint Int_Power_Int(Int b, Int n);
Uint Uint_Negated(Uint u);
Uint Uint_Abs(Uint u);

struct Uint_Quotient_Remainder {
  Uint Quotient;
  Uint Remainder;
};
Uint_Quotient_Remainder Uint_Div_Rem(Uint l, Uint r, bool skip_quotient = false,
                                     bool skip_remainder = false);
Uint Uint_Gcd(Uint u, Uint v);
Int Int_Gcd(Int j, Int k);
Uint Uint_Power_Mod(Uint b, Uint e, Uint m);
Uint Uint_Inverse_Mod(Uint n, Uint m);

// Images.
void Put_Uint_Image(Uint value, bool to_buffer, Uint_Image_Format format);
void Uint_Image_To_Buffer(Uint value, Uint_Image_Format format);
std::string Uint_Image(Uint value, Uint_Image_Format format);
void Write_Uint(Uint value, Uint_Image_Format format);
void Print_Uint_Decimal(Uint value);
void Print_Uint_Hex(Uint value);

}  // namespace Uintp
