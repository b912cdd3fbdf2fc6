// The style-check settings and the warning flag word that the message units
// read.
//
// Note: these belong with the shared option units (the style and warning
// switch decoders); they live here until those units carry them, and move
// there unchanged.
#pragma once

#include <cstdint>

#include "core/opt.h"

namespace Stylesw {

// One Boolean per style letter that has a check.
extern bool Check_Attribute_Casing;        // a
extern bool Check_Trailing_Blanks;         // b
extern bool Check_Boolean_Operators;       // B
extern bool Check_Comments;                // c, C
extern int32_t Comment_Spacing;            // 2 for c, 1 for C
extern bool Check_Line_Terminator;         // d
extern bool Check_Mixed_Case_Identifiers;  // D
extern bool Check_End_Labels;              // e
extern bool Check_Form_Feeds;              // f
extern bool Check_Horizontal_Tabs;         // h
extern bool Check_If_Then_Layout;          // i
extern bool Check_Mode_In;                 // I
extern bool Check_Keyword_Casing;          // k
extern bool Check_Layout;                  // l
extern bool Check_Max_Line_Length;         // m, M
extern int32_t Max_Line_Length;
extern bool Check_Pragma_Casing;           // p
extern bool Check_Separate_Statements;     // S
extern bool Check_Token_Spacing;           // t
extern bool Check_Blank_Lines;             // u
extern bool Check_Redundant_Parens;        // x
extern bool Check_Redundant_Parens_Second; // z
extern int16_t Indentation_Level;          // digit; 0 = no check

void Initialize();       // every check off
void Reset_Style_Checks();  // the same, during a run

inline bool Layout_Check_Active() { return Opt::Style_Checking_On && Check_Layout; }

}  // namespace Stylesw

namespace Warnsw {

// 57 flags in bits 0 .. 56; bits 57 .. 63 belong to other settings.
inline constexpr uint64_t Initial_Flag_Word = 0x005E'C802'0826'78C1ULL;
extern uint64_t Warning_Flag_Word;

inline constexpr int Warning_Doc_Switch_Bit = 11;   // WARNING_DOC_SWITCH
inline constexpr int Warn_On_Warnings_Off_Bit = 56;  // WARN_ON_WARNINGS_OFF

inline bool Flag_On(int bit) { return (Warning_Flag_Word >> bit) & 1; }
inline void Set_Flag(int bit, bool on) {
  if (on)
    Warning_Flag_Word |= uint64_t{1} << bit;
  else
    Warning_Flag_Word &= ~(uint64_t{1} << bit);
}
inline bool Warning_Doc_Switch() { return Flag_On(Warning_Doc_Switch_Bit); }
inline bool Warn_On_Warnings_Off() { return Flag_On(Warn_On_Warnings_Off_Bit); }

void Initialize();

}  // namespace Warnsw
