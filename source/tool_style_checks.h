// The style checks that a scanner calls at tokens, comments and line ends.
// Each runs only when its style letter is on (Stylesw) and posts, through
// the tool message poster, a message whose text begins with "(style)" and
// whose warning letter is that style letter.  A check called after a token
// finds Scans::Token_Position at the token's first character and
// Scans::Scan_Position after it; the text read is Sinput::Scanned_Text.
#pragma once

#include <cstdint>

#include "core/types.h"

namespace Tool_Style_Checks {

using Types::Node_Id;
using Types::Source_Ptr;

void Style_Apostrophe_Spacing();
void Style_Comma_Spacing();
void Style_Semicolon_Spacing();
void Style_Left_Paren_Spacing();
void Style_Right_Paren_Spacing();
void Style_Vertical_Bar_Spacing();
void Style_Colon_Spacing();
void Style_Colon_Equal_Spacing();
void Style_Dot_Dot_Spacing();
void Style_Binary_Operator_Spacing();
void Style_Box_Spacing();
void Style_Arrow_Spacing(bool plus_may_follow);
void Style_Comment_Layout();  // Scan_Position at the comment's first '-'
void Style_No_Tabs();         // Scan_Position at the tab
// At each line end, with the length of the line without its terminator.
void Style_Line_Length(int32_t length);
void Style_Line_End_Checks(int32_t length);  // Scan_Position at the terminator
void Style_Blank_Lines_At_End();
void Style_Nothing_After_Then_Else();
void Style_Reserved_Word_Case();
void Style_Not_In_Spacing();
void Style_Space_Required_After();
void Style_Unary_Operator_Spacing(bool blank_required);
void Style_End_Label(Node_Id name_node);
void Style_Exit_Label(Node_Id name_node);
void Style_Attribute_Casing();
void Style_Pragma_Casing();
void Style_Defining_Identifier_Casing();
void Style_Indentation();
void Style_Then_Placement(Source_Ptr if_location);
// Checks of tree nodes; the tools never make a node, so these do nothing.
void Style_Short_Circuit_Operator(Node_Id node);
void Style_Redundant_Parens(Node_Id node);
void Style_Redundant_Parens_Second(Node_Id node);

// Shared rules.
void Require_Blank_Before();
void Require_Blank_After();
void Style_No_Blank_After();
void Style_No_Blank_Before();
bool Comment_Ends_With_Dashes();
void Nothing_After_Then_Else_Check();
bool Style_Letter_I_Active();

}  // namespace Tool_Style_Checks
