// Style-check settings and the decoder of the style switch letters (the
// part of a style switch after "-vorny").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Stylesw {

// One Boolean per style letter; all False at start-up.
extern bool Style_Check_Attribute_Casing;        // a
extern bool Style_Check_Array_Attribute_Index;   // A (recorded only)
extern bool Style_Check_Blanks_At_End;           // b
extern bool Style_Check_Boolean_And_Or;          // B
extern bool Style_Check_Comments;                // c, C
extern bool Style_Check_Line_Terminator;         // d
extern bool Style_Check_Mixed_Case_Decls;        // D
extern bool Style_Check_End_Labels;              // e
extern bool Style_Check_Form_Feeds;              // f
extern bool Style_Check_Horizontal_Tabs;         // h
extern bool Style_Check_If_Then_Layout;          // i
extern bool Style_Check_Mode_In;                 // I (recorded only)
extern bool Style_Check_Keyword_Casing;          // k
extern bool Style_Check_Layout;                  // l
extern bool Style_Check_Standard_Casing;         // n (recorded only)
extern bool Style_Check_Subprogram_Order;        // o (recorded only)
extern bool Style_Check_Missing_Overriding;      // O (recorded only)
extern bool Style_Check_Pragma_Casing;           // p
extern bool Style_Check_References;              // r (recorded only)
extern bool Style_Check_Specs;                   // s (recorded only)
extern bool Style_Check_Separate_Statements;     // S
extern bool Style_Check_Tokens;                  // t
extern bool Style_Check_Blank_Lines;             // u
extern bool Style_Check_Extra_Parens;            // x
extern bool Style_Check_Extra_Parens_Precedence; // z

extern int16_t Style_Check_Indentation;          // a digit; 0 = no check
extern int32_t Style_Check_Comments_Spacing;     // 1 ('C') or 2 ('c')
extern bool Style_Check_Max_Line_Length;         // m, M
extern int32_t Style_Max_Line_Length;
extern bool Style_Check_Max_Nesting_Level;       // L
extern int32_t Style_Max_Nesting_Level;

inline constexpr int32_t Max_Line_Length = 32'766;
inline constexpr int32_t Max_Nesting_Level = 999;

// The reason of the last decoding failure.
struct Message_Buffer {
  char Text[64];
  int32_t Length;
  std::string_view View() const { return {Text, static_cast<size_t>(Length)}; }
};
extern Message_Buffer Style_Message;

struct Decode_Result {
  bool Success;
  // On failure the index (from 0) of the offending character in the text;
  // on success the length of the text.
  int32_t Position;
};

// Applies the letters of a style switch, left to right.  On failure
// Style_Message holds the reason.
Decode_Result Decode_Style_Letters(std::string_view text);
// The same; a failure is an internal check failure.
void Decode_Style_Letters_Or_Fail(std::string_view text);

// Reset, then "3aAbcefhiklmnprst".
void Set_Default_Style_Checks();
// Reset, then "3aAbcefhiklmnprstdISuxz".
void Set_Tool_Set_Style_Checks();
// All checks off, indentation 0, line length and nesting limits off.
void Reset_Style_Checks();

// Style checking is on and so is the layout check ('l').
bool Layout_Check_Active();

// The current settings written back as letters, blank-padded to 64.
std::string Style_Options_Text();

void Initialize();

}  // namespace Stylesw
