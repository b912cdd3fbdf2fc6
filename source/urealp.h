// Universal reals: exact real numbers as 32-bit Ureal handles of entries in
// the table "Ureals".  A value is a fraction (base 0) or a numerator over a
// power of a base 1 .. 16; a value written in a base keeps it while the
// operations allow, so that it can be written back readably.  Entries are
// never changed: every operation appends a new one.
#pragma once

#include <cstdint>

#include "core/table.h"
#include "core/types.h"
#include "source/uintp.h"

namespace Urealp {

using Types::Ureal;
using Uintp::Uint;

inline constexpr Ureal Absent_Ureal = Types::No_Ureal;  // -599_999_999
inline constexpr Ureal Ureal_First_Entry = Types::First_Ureal;

struct Ureal_Table_Record {
  Uint Numerator;    // the magnitude once stored
  Uint Denominator;  // base 0: the denominator (positive); otherwise the exponent
  int32_t Base;      // 0 for a fraction, else 1 .. 16
  bool Is_Negative;  // a zero may carry it
};

extern Tables::Table<Ureal_Table_Record, Ureal_First_Entry, 200, 100> Ureals;

// Program start: the empty table; the constants are absent until
// Initialize_Ureals.
void Initialize();
void Initialize_Ureals();

// Storage and access.
Ureal Append_Ureal(Ureal_Table_Record record);
Ureal Make_Ureal(Uint numerator, Uint denominator, int32_t base, bool is_negative);
Ureal Ureal_Of_Uint(Uint value);
Uint Numerator_Of(Ureal real);
Uint Denominator_Of(Ureal real);
int32_t Base_Of(Ureal real);
Uint Normalized_Numerator(Ureal real);
Uint Normalized_Denominator(Ureal real);
Ureal_Table_Record Normalize_Ureal(Ureal_Table_Record value);
bool Ureal_Is_Negative(Ureal real);
bool Ureal_Is_Zero(Ureal real);
bool Ureal_Is_Positive(Ureal real);
Ureal Mark_Ureals();
void Release_Ureals(Ureal mark);
int32_t Decimal_Exponent_High(Ureal real);
int32_t Decimal_Exponent_Low(Ureal real);

// Arithmetic.
Ureal Ureal_Plus(Ureal l, Ureal r);
Ureal Uint_Plus_Ureal(Uint l, Ureal r);
Ureal Ureal_Plus_Uint(Ureal l, Uint r);
Ureal Ureal_Minus(Ureal l, Ureal r);
Ureal Uint_Minus_Ureal(Uint l, Ureal r);
Ureal Ureal_Minus_Uint(Ureal l, Uint r);
Ureal Ureal_Times(Ureal l, Ureal r);
Ureal Uint_Times_Ureal(Uint l, Ureal r);
Ureal Ureal_Times_Uint(Ureal l, Uint r);
Ureal Ureal_Divided_By(Ureal l, Ureal r);
Ureal Uint_Divided_By_Ureal(Uint l, Ureal r);
Ureal Ureal_Divided_By_Uint(Ureal l, Uint r);
Ureal Ureal_Negated(Ureal real);
Ureal Ureal_Abs(Ureal real);
Ureal Ureal_Power(Ureal real, Uint n);

// Conversions to Uint, on the reduced form.
Uint Ureal_Truncated(Ureal real);
Uint Ureal_Floor(Ureal real);
Uint Ureal_Ceiling(Ureal real);
Uint Uint_Of_Ureal(Ureal real);  // nearest, halves away from zero

// Comparisons and selections.
bool Ureal_Equal(Ureal l, Ureal r);
bool Ureal_Not_Equal(Ureal l, Ureal r);
bool Ureal_Less(Ureal l, Ureal r);
bool Ureal_Less_Or_Equal(Ureal l, Ureal r);
bool Ureal_Greater(Ureal l, Ureal r);
bool Ureal_Greater_Or_Equal(Ureal l, Ureal r);
Ureal Ureal_Max(Ureal l, Ureal r);
Ureal Ureal_Min(Ureal l, Ureal r);

// Output through the output writer.
void Write_Ureal(Ureal real, bool brackets);
void Print_Ureal(Ureal real);
void Write_Ureal_As_Json(Ureal real);

// The constants made by Initialize_Ureals.
Ureal Ureal_Zero();
Ureal Ureal_Minus_Zero();
Ureal Ureal_Half();
Ureal Ureal_One_Tenth();
Ureal Ureal_One();
Ureal Ureal_Two();
Ureal Ureal_Ten();
Ureal Ureal_2_Times_10_18();
Ureal Ureal_9_Times_10_36();
Ureal Ureal_10_To_76();
Ureal Ureal_Minus_2_Times_10_18();
Ureal Ureal_Minus_9_Times_10_36();
Ureal Ureal_Minus_10_To_76();
Ureal Ureal_Hundred();
Ureal Ureal_2_To_127();
Ureal Ureal_2_To_Minus_127();
Ureal Ureal_2_To_128();
Ureal Ureal_2_To_Minus_128();
Ureal Ureal_2_To_31();
Ureal Ureal_2_To_63();
Ureal Ureal_2_To_80();
Ureal Ureal_2_To_Minus_80();

}  // namespace Urealp
