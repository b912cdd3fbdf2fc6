/*
 * Holds the style-check variables and the warning flag word, and puts them back to their start
 * values. The style defaults stand both in the definitions and in Reset_Style_Checks, so a changed
 * default must be changed in both places. The warning flags share one word and are restored by a
 * single assignment.
 */
#include "source/switch_settings.h"

namespace Stylesw {

bool Check_Attribute_Casing = false;
bool Check_Trailing_Blanks = false;
bool Check_Boolean_Operators = false;
bool Check_Comments = false;
int32_t Comment_Spacing = 2;
bool Check_Line_Terminator = false;
bool Check_Mixed_Case_Identifiers = false;
bool Check_End_Labels = false;
bool Check_Form_Feeds = false;
bool Check_Horizontal_Tabs = false;
bool Check_If_Then_Layout = false;
bool Check_Mode_In = false;
bool Check_Keyword_Casing = false;
bool Check_Layout = false;
bool Check_Max_Line_Length = false;
int32_t Max_Line_Length = 0;
bool Check_Pragma_Casing = false;
bool Check_Separate_Statements = false;
bool Check_Token_Spacing = false;
bool Check_Blank_Lines = false;
bool Check_Redundant_Parens = false;
bool Check_Redundant_Parens_Second = false;
int16_t Indentation_Level = 0;

// Every variable defined above must be set here, or its value would survive a reset.
void Reset_Style_Checks() {
  Check_Attribute_Casing = Check_Trailing_Blanks = Check_Boolean_Operators = false;
  Check_Comments = false;
  Comment_Spacing = 2;
  Check_Line_Terminator = Check_Mixed_Case_Identifiers = Check_End_Labels = false;
  Check_Form_Feeds = Check_Horizontal_Tabs = Check_If_Then_Layout = Check_Mode_In = false;
  Check_Keyword_Casing = Check_Layout = Check_Max_Line_Length = false;
  Max_Line_Length = 0;
  Check_Pragma_Casing = Check_Separate_Statements = Check_Token_Spacing = false;
  Check_Blank_Lines = Check_Redundant_Parens = Check_Redundant_Parens_Second = false;
  Indentation_Level = 0;
}

void Initialize() { Reset_Style_Checks(); }

}  // namespace Stylesw

namespace Warnsw {

// The start value has bit 11 set and bit 56 clear, so Warning_Doc_Switch begins true and
// Warn_On_Warnings_Off false.
uint64_t Warning_Flag_Word = Initial_Flag_Word;

void Initialize() { Warning_Flag_Word = Initial_Flag_Word; }

}  // namespace Warnsw
