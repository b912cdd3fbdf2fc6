// Style-check settings and the decoder of the style switch letters (the
// part of a style switch after "-vorny").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Stylesw {

inline constexpr int32_t Max_Line_Length = 32'766;
inline constexpr int32_t Max_Nesting_Level = 999;

// The reason of the last decoding failure.
struct Message_Buffer {
  char Text[64];
  int32_t Length;
  std::string_view View() const { return {Text, static_cast<size_t>(Length)}; }
};

// The style checks in force, with their defaults: Initialize puts them back
// by assignment.
struct Style_State {
  // One Boolean per style letter; all False at start-up.
  bool Style_Check_Attribute_Casing = false;         // a
  bool Style_Check_Array_Attribute_Index = false;    // A (recorded only)
  bool Style_Check_Blanks_At_End = false;            // b
  bool Style_Check_Boolean_And_Or = false;           // B
  bool Style_Check_Comments = false;                 // c, C
  bool Style_Check_Line_Terminator = false;          // d
  bool Style_Check_Mixed_Case_Decls = false;         // D
  bool Style_Check_End_Labels = false;               // e
  bool Style_Check_Form_Feeds = false;               // f
  bool Style_Check_Horizontal_Tabs = false;          // h
  bool Style_Check_If_Then_Layout = false;           // i
  bool Style_Check_Mode_In = false;                  // I (recorded only)
  bool Style_Check_Keyword_Casing = false;           // k
  bool Style_Check_Layout = false;                   // l
  bool Style_Check_Standard_Casing = false;          // n (recorded only)
  bool Style_Check_Subprogram_Order = false;         // o (recorded only)
  bool Style_Check_Missing_Overriding = false;       // O (recorded only)
  bool Style_Check_Pragma_Casing = false;            // p
  bool Style_Check_References = false;               // r (recorded only)
  bool Style_Check_Specs = false;                    // s (recorded only)
  bool Style_Check_Separate_Statements = false;      // S
  bool Style_Check_Tokens = false;                   // t
  bool Style_Check_Blank_Lines = false;              // u
  bool Style_Check_Extra_Parens = false;             // x
  bool Style_Check_Extra_Parens_Precedence = false;  // z

  int16_t Style_Check_Indentation = 0;       // a digit; 0 = no check
  int32_t Style_Check_Comments_Spacing = 2;  // 1 ('C') or 2 ('c')
  bool Style_Check_Max_Line_Length = false;  // m, M
  int32_t Style_Max_Line_Length = 0;
  bool Style_Check_Max_Nesting_Level = false;  // L
  int32_t Style_Max_Nesting_Level = 0;

  Message_Buffer Style_Message = {{}, 0};
};
extern Style_State State;

// Each setting by its own name, as the checks read them.
constinit inline bool& Style_Check_Attribute_Casing = State.Style_Check_Attribute_Casing;
constinit inline bool& Style_Check_Array_Attribute_Index = State.Style_Check_Array_Attribute_Index;
constinit inline bool& Style_Check_Blanks_At_End = State.Style_Check_Blanks_At_End;
constinit inline bool& Style_Check_Boolean_And_Or = State.Style_Check_Boolean_And_Or;
constinit inline bool& Style_Check_Comments = State.Style_Check_Comments;
constinit inline bool& Style_Check_Line_Terminator = State.Style_Check_Line_Terminator;
constinit inline bool& Style_Check_Mixed_Case_Decls = State.Style_Check_Mixed_Case_Decls;
constinit inline bool& Style_Check_End_Labels = State.Style_Check_End_Labels;
constinit inline bool& Style_Check_Form_Feeds = State.Style_Check_Form_Feeds;
constinit inline bool& Style_Check_Horizontal_Tabs = State.Style_Check_Horizontal_Tabs;
constinit inline bool& Style_Check_If_Then_Layout = State.Style_Check_If_Then_Layout;
constinit inline bool& Style_Check_Mode_In = State.Style_Check_Mode_In;
constinit inline bool& Style_Check_Keyword_Casing = State.Style_Check_Keyword_Casing;
constinit inline bool& Style_Check_Layout = State.Style_Check_Layout;
constinit inline bool& Style_Check_Standard_Casing = State.Style_Check_Standard_Casing;
constinit inline bool& Style_Check_Subprogram_Order = State.Style_Check_Subprogram_Order;
constinit inline bool& Style_Check_Missing_Overriding = State.Style_Check_Missing_Overriding;
constinit inline bool& Style_Check_Pragma_Casing = State.Style_Check_Pragma_Casing;
constinit inline bool& Style_Check_References = State.Style_Check_References;
constinit inline bool& Style_Check_Specs = State.Style_Check_Specs;
constinit inline bool& Style_Check_Separate_Statements = State.Style_Check_Separate_Statements;
constinit inline bool& Style_Check_Tokens = State.Style_Check_Tokens;
constinit inline bool& Style_Check_Blank_Lines = State.Style_Check_Blank_Lines;
constinit inline bool& Style_Check_Extra_Parens = State.Style_Check_Extra_Parens;
constinit inline bool& Style_Check_Extra_Parens_Precedence =
    State.Style_Check_Extra_Parens_Precedence;
constinit inline int16_t& Style_Check_Indentation = State.Style_Check_Indentation;
constinit inline int32_t& Style_Check_Comments_Spacing = State.Style_Check_Comments_Spacing;
constinit inline bool& Style_Check_Max_Line_Length = State.Style_Check_Max_Line_Length;
constinit inline int32_t& Style_Max_Line_Length = State.Style_Max_Line_Length;
constinit inline bool& Style_Check_Max_Nesting_Level = State.Style_Check_Max_Nesting_Level;
constinit inline int32_t& Style_Max_Nesting_Level = State.Style_Max_Nesting_Level;
constinit inline Message_Buffer& Style_Message = State.Style_Message;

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
