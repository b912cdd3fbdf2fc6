/*
 * Checks spacing, casing, layout and line rules in the text being scanned and posts a message
 * through Errutil for each breach found. The functions take few arguments: they read the scanner's
 * current positions, so each must be called while the scanner stands at the token, comment or line
 * end concerned. Characters are fetched through C, which lets the checks look ahead and back
 * without bounds tests of their own. Errutil's Blank_Line_Count and First_Blank_Line_Location
 * carry blank-line state from one line end to the next and on to the end-of-file check.
 */
#include "source/tool_style_checks.h"

#include <string_view>

#include "core/casing.h"
#include "core/csets.h"
#include "core/err_vars.h"
#include "core/opt.h"
#include "core/stylesw.h"
#include "core/warnsw.h"
#include "source/errutil.h"
#include "source/scans.h"
#include "source/sinput.h"

namespace Tool_Style_Checks {

namespace {
using namespace Stylesw;
using Scans::Previous_Token_Position;
using Scans::Scan_Position;
using Scans::Token_Position;

constexpr unsigned char Eof = Sinput::End_Of_File_Character;

// The character of the scanned text at P (the end-of-file character past
// either end).
unsigned char C(Source_Ptr p) {
  const Sinput::Source_Buffer& t = Sinput::Scanned_Text;
  // With no buffer set, every position reads as Eof, so the loops that skip ahead stop at once.
  if (t.Chars == nullptr || p < t.First || p > t.Last) return Eof;
  return Sinput::Char_At(t, p);
}

Source_Ptr Text_First() { return Sinput::Scanned_Text.First; }

// Vertical tab and form feed end a line too, which is why Style_Line_End_Checks can look for them
// at Scan_Position.
bool Is_Terminator(unsigned char c) { return c == '\n' || c == 0x0B || c == 0x0C || c == '\r'; }

// The ranges run from '!' to '/' and from ':' to '?'. Comments such as "--#" or "---" thus count
// as special and need no blank after the dashes.
bool Is_Special(unsigned char c) { return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x3F); }

void Post(std::string_view templ, Source_Ptr at) { Errutil::Post_Message_At(templ, at); }

// The view points into the buffer and is not a copy. A token at 10 with the scan at 14 gives 4
// characters; a token outside the buffer gives an empty view.
std::string_view Token_Text() {
  const Sinput::Source_Buffer& t = Sinput::Scanned_Text;
  if (t.Chars == nullptr || Token_Position < t.First || Scan_Position - 1 > t.Last) return {};
  return {t.Chars + (Token_Position - t.First),
          static_cast<size_t>(Scan_Position - Token_Position)};
}

void Spacing_Around() {
  if (!Style_Check_Tokens) return;
  Require_Blank_Before();
  Require_Blank_After();
}

// Is the comment at P at the column of the next non-blank after its line,
// or of the first non-blank of the previous line?
bool Comment_Lines_Up(Source_Ptr p) {
  int16_t column = Sinput::Column_Of_Any_Location(p);
  Source_Ptr q = p;
  while (!Is_Terminator(C(q)) && C(q) != Eof) ++q;
  if (C(q) != Eof) {
    // Line ends are at most 32 as well, so this skip crosses blank lines and may stop several
    // lines further down.
    ++q;
    while (C(q) <= 32 && C(q) != Eof) ++q;
  }
  if (Sinput::Column_Of_Any_Location(q) == column) return true;
  Source_Ptr start = Sinput::Line_Start_Of(p);
  // A comment on the first line has no previous line to compare with.
  if (start <= Text_First()) return false;
  // Only the line directly above counts; blank lines are not skipped in this direction.
  Source_Ptr r = Sinput::Previous_Line_Start(start);
  while (C(r) == ' ' || C(r) == '\t') ++r;
  return Sinput::Column_Of_Any_Location(r) == column;
}
}  // namespace

// Any character up to 32 serves as the blank, so a tab or a line end before the token passes. The
// first character of the text has nothing before it and is exempt.
void Require_Blank_Before() {
  if (Token_Position > Text_First() && C(Token_Position - 1) > 32)
    Errutil::Post_Space_Required_At(Token_Position);
}

void Require_Blank_After() {
  if (C(Scan_Position) > 32) Errutil::Post_Space_Required_At(Scan_Position);
}

void Style_No_Blank_After() {
  unsigned char c = C(Scan_Position);
  if (c != ' ' && c != '\t') return;
  // Blanks that lead to a comment are allowed, so the whole run is skipped before looking for the
  // dashes. Blanks that run to the end of the line are still reported.
  Source_Ptr s = Scan_Position;
  while (C(s) == ' ' || C(s) == '\t') ++s;
  if (C(s) == '-' && C(s + 1) == '-') return;
  Post("(style) space not allowed?t?", Scan_Position);
}

void Style_No_Blank_Before() {
  // Blanks before the first token of a line are its indentation and are not reported.
  if (Token_Position > Scans::First_Nonblank_Position && C(Token_Position - 1) <= 32)
    Post("(style) space not allowed?t?", Token_Position - 1);
}

// The comment must start at Scan_Position and have at least one character after its two dashes;
// otherwise the search would begin beyond the line end. For "--x--" it stops five characters on
// and finds the last two dashes.
bool Comment_Ends_With_Dashes() {
  Source_Ptr q = Scan_Position + 3;
  while (!Is_Terminator(C(q)) && C(q) != Eof) ++q;
  return C(q - 1) == '-' && C(q - 2) == '-';
}

void Style_Apostrophe_Spacing() {
  if (Style_Check_Tokens) Style_No_Blank_After();
}

void Style_Comma_Spacing() {
  if (!Style_Check_Tokens) return;
  Style_No_Blank_Before();
  Require_Blank_After();
}

void Style_Semicolon_Spacing() { Style_Comma_Spacing(); }

void Style_Left_Paren_Spacing() {
  if (!Style_Check_Tokens) return;
  // Only an identifier character touching the parenthesis is reported: "F(" is, "((" is not.
  if (Token_Position > Text_First() &&
      Csets::Is_Identifier_Char(static_cast<char>(C(Token_Position - 1))))
    Errutil::Post_Space_Required_At(Token_Position);
  Style_No_Blank_After();
}

void Style_Right_Paren_Spacing() {
  if (!Style_Check_Tokens) return;
  // The token is one character long, so the next position holds what follows it: ")Y" is reported,
  // "))" and ");" are not.
  if (Csets::Is_Identifier_Char(static_cast<char>(C(Token_Position + 1))))
    Errutil::Post_Space_Required_At(Token_Position + 1);
  Style_No_Blank_Before();
}

void Style_Vertical_Bar_Spacing() { Spacing_Around(); }
void Style_Colon_Spacing() { Spacing_Around(); }
void Style_Colon_Equal_Spacing() { Spacing_Around(); }
void Style_Dot_Dot_Spacing() { Spacing_Around(); }
void Style_Binary_Operator_Spacing() { Spacing_Around(); }

void Style_Box_Spacing() {
  // Directly after a left parenthesis no blank is asked for, so "(<>" passes.
  if (Style_Check_Tokens && Scans::Previous_Token != Scans::TOK_LEFT_PAREN) Require_Blank_Before();
}

void Style_Arrow_Spacing(bool plus_may_follow) {
  if (!Style_Check_Tokens) return;
  Require_Blank_Before();
  if (!plus_may_follow) {
    Require_Blank_After();
    return;
  }
  // Where a plus may follow, "=>+" passes and "=> +" is reported at the blank. "=> X" passes, and
  // "=>X" gets the usual message for a missing blank.
  unsigned char c = C(Scan_Position);
  if (c == ' ' && C(Scan_Position + 1) == '+')
    Post("(style) space not allowed?t?", Scan_Position);
  else if (c != ' ' && c != '+')
    Require_Blank_After();
}

// Scan_Position must be at the first dash. A comment after code is checked only for a blank on
// each side of the dashes; one alone on its line is checked first for its column and then for the
// spacing of its text.
void Style_Comment_Layout() {
  Source_Ptr p = Scan_Position;
  if (Style_Check_Comments && p > Text_First() + 3 && C(p - 1) > 32)
    Post("(style) space required?c?", p);
  if (p != Scans::First_Nonblank_Position) {
    if (Style_Check_Comments && C(p + 2) > 32 && !Is_Special(C(p + 2)))
      Post("(style) space required?c?", p + 2);
    return;
  }
  int32_t level = Style_Check_Indentation;
  // The test for zero also guards the division. With a level of 3, columns 0, 3 and 6 go on to the
  // spacing rules, while column 4 is accepted only if the comment lines up with a neighbouring
  // line. Either way, an off-level comment gets no spacing check.
  if (level != 0 && Scans::Token_Column % level != 0) {
    if (!Comment_Lines_Up(p)) Post("(style) bad column?0?", p);
    return;
  }
  if (!Style_Check_Comments) return;
  unsigned char c = C(p + 2);
  if (c == ' ') {
    // One blank is enough if nothing visible follows it, if the spacing is set to 1, or if the
    // comment closes with dashes, as in "-- text --". Otherwise "-- text" is reported where the
    // second blank belongs.
    if (C(p + 3) <= 32 || Style_Check_Comments_Spacing == 1 || Comment_Ends_With_Dashes()) return;
    Errutil::Post_Space_Required_At(p + 3);
  } else if (c <= 31 || Is_Special(c)) {
    return;
  } else if (Comment_Ends_With_Dashes() || Style_Check_Comments_Spacing == 1) {
    Errutil::Post_Space_Required_At(p + 2);
  } else {
    Post("(style) two spaces required?c?", p + 2);
  }
}

void Style_No_Tabs() {
  if (Style_Check_Horizontal_Tabs) Post("(style) horizontal tab not allowed?h?", Scan_Position);
}

void Style_Line_Length(int32_t length) {
  // The message points past the permitted part: with a limit of 79 it goes to Line_Position + 79.
  if (Style_Check_Max_Line_Length && length > Style_Max_Line_Length)
    Post("(style) this line is too long?M?", Scans::Line_Position + Style_Max_Line_Length);
}

// Scan_Position must be at the line's terminator, with length characters of the line just before
// it. The order matters: trailing blanks are taken off the length before the line is judged blank
// or not.
void Style_Line_End_Checks(int32_t length) {
  using Errutil::Blank_Line_Count;
  using Errutil::First_Blank_Line_Location;
  if (Sinput::Mapped_Line_Of_Location(Scan_Position) == 1) Blank_Line_Count = 0;
  unsigned char c = C(Scan_Position);
  if (Style_Check_Form_Feeds) {
    if (c == 0x0C)
      Post("(style) form feed not allowed?f?", Scan_Position);
    else if (c == 0x0B)
      Post("(style) vertical tab not allowed?f?", Scan_Position);
  }
  if (Style_Check_Line_Terminator && c != '\n' && c != Eof)
    Post("(style) incorrect line terminator?d?", Scan_Position);
  if (length > 0) {
    int32_t blanks = 0;
    // Counts back from the terminator, and the length keeps it within this line. For "ab" and two
    // blanks, the length 4 becomes 2 and the message goes to the first trailing blank; a line of
    // blanks alone comes down to 0 and counts as blank.
    while (blanks < length &&
           (C(Scan_Position - 1 - blanks) == ' ' || C(Scan_Position - 1 - blanks) == '\t'))
      ++blanks;
    if (blanks > 0 && Style_Check_Blanks_At_End)
      Post("(style) trailing spaces not permitted?b?", Scan_Position - blanks);
    length -= blanks;
  }
  if (length > 0) {
    // A run of blank lines is judged when the next non-blank line arrives, and a single blank line
    // is allowed. A run with no such line after it is left to Style_Blank_Lines_At_End.
    if (Style_Check_Blank_Lines && Blank_Line_Count > 1)
      Post("(style) multiple blank lines?u?", First_Blank_Line_Location);
    Blank_Line_Count = 0;
  } else {
    ++Blank_Line_Count;
    if (Blank_Line_Count == 1) First_Blank_Line_Location = Scan_Position;
  }
}

// Must run after the last line's end check, whose count it reads. A count of 1 is not reported.
void Style_Blank_Lines_At_End() {
  if (!Style_Check_Blank_Lines) return;
  if (Errutil::Blank_Line_Count == 2)
    Post("(style) blank line not allowed at end of file?u?", Errutil::First_Blank_Line_Location);
  else if (Errutil::Blank_Line_Count > 2)
    Post("(style) blank lines not allowed at end of file?u?", Errutil::First_Blank_Line_Location);
}

void Nothing_After_Then_Else_Check() {
  Source_Ptr p = Scan_Position;
  while (C(p) == ' ' || C(p) == '\t') ++p;
  if (Is_Terminator(C(p)) || C(p) == Eof) return;
  if (C(p) == '-' && C(p + 1) == '-') return;
  bool after_then = Scans::Current_Token == Scans::TOK_THEN;
  std::string_view word = after_then ? "abort" : "pragma";
  bool same = true;
  // Letters are folded before comparing, so "ABORT" matches, and the loop ends at the first
  // difference.
  for (size_t i = 0; i < word.size() && same; ++i)
    same = Csets::Fold_Lower(static_cast<char>(C(p + static_cast<Source_Ptr>(i)))) == word[i];
  if (same) {
    // The word must also end here, so "abort_now" does not pass as "abort".
    unsigned char next = C(p + static_cast<Source_Ptr>(word.size()));
    if (next == ' ' || next == '\t' || Is_Terminator(next)) return;
  }
  Post(after_then ? "(style) no statements may follow THEN on same line?S?"
                  : "(style) no statements may follow ELSE on same line?S?",
       p);
}

void Style_Nothing_After_Then_Else() {
  if (Style_Check_Separate_Statements) Nothing_After_Then_Else_Check();
}

// The word's letters are not examined here, so call this only for a word already known to break
// the rule.
void Style_Reserved_Word_Case() {
  if (Style_Check_Keyword_Casing)
    Errutil::Post_Style_Message_At_Token("(style) reserved words must be all lower case?k?");
}

void Style_Not_In_Spacing() {
  if (!Style_Check_Tokens) return;
  // NOT has three letters, so with one blank IN starts four positions later, as in 10 and 14.
  // Testing the character itself rules out a tab or a line end as the separator.
  if (C(Token_Position - 1) != ' ' || Token_Position - Previous_Token_Position != 4)
    Post("(style) single space must separate NOT and IN?t?", Token_Position - 1);
}

void Style_Space_Required_After() {
  if (!Style_Check_Tokens) return;
  unsigned char c = C(Scan_Position);
  // Stricter than Require_Blank_After: a tab does not count as the space.
  if (c != ' ' && c != '\n' && c != '\r') Errutil::Post_Space_Required_At(Scan_Position);
}

void Style_Unary_Operator_Spacing(bool blank_required) {
  if (!Style_Check_Tokens) return;
  if (blank_required)
    Require_Blank_After();
  else
    Style_No_Blank_After();
}

void Style_End_Label(Node_Id name_node) {
  if (!Style_Check_End_Labels) return;
  // Set before posting, so that the node is in place when the template with & is handled.
  Err_Vars::Insert_Node = name_node;
  Post("(style) `END &` required?e?", Previous_Token_Position);
}

void Style_Exit_Label(Node_Id name_node) {
  if (!Style_Check_End_Labels) return;
  Err_Vars::Insert_Node = name_node;
  Post("(style) `EXIT &` required?e?", Previous_Token_Position);
}

void Style_Attribute_Casing() {
  // Anything but Mixed_Case is reported, whereas the check of defining identifiers reports only
  // all upper and all lower case.
  if (Style_Check_Attribute_Casing &&
      Letter_Case::Detect_Casing(Token_Text()) != Letter_Case::Mixed_Case)
    Errutil::Post_Style_Message_At_Token("(style) bad capitalization, mixed case required?a?");
}

void Style_Pragma_Casing() {
  if (Style_Check_Pragma_Casing &&
      Letter_Case::Detect_Casing(Token_Text()) != Letter_Case::Mixed_Case)
    Errutil::Post_Style_Message_At_Token("(style) bad capitalization, mixed case required?p?");
}

void Style_Defining_Identifier_Casing() {
  if (!Style_Check_Mixed_Case_Decls) return;
  Letter_Case::Letter_Casing c = Letter_Case::Detect_Casing(Token_Text());
  if (c == Letter_Case::All_Upper_Case || c == Letter_Case::All_Lower_Case)
    Errutil::Post_Style_Message_At_Token("(style) bad capitalization, mixed case required?D?");
}

void Style_Indentation() {
  int32_t level = Style_Check_Indentation;
  if (level == 0) return;
  // Only the first token of a line is checked. With a level of 3, column 6 passes and column 7 is
  // reported.
  if (Scans::First_Nonblank_Position == Token_Position && Scans::Token_Column % level != 0)
    Errutil::Post_Style_Message_At_Token("(style) bad indentation?0?");
}

void Style_Then_Placement(Source_Ptr if_location) {
  if (!Style_Check_If_Then_Layout) return;
  // THEN passes on the same line as its IF, or as the first token of a later line.
  if (Sinput::Line_Of_Any_Location(if_location) != Sinput::Line_Of_Any_Location(Token_Position) &&
      Scans::First_Nonblank_Position != Token_Position)
    Errutil::Post_Style_Message_At_Token("(style) misplaced THEN?i?");
}

void Style_Short_Circuit_Operator(Node_Id) {}
void Style_Redundant_Parens(Node_Id) {}
void Style_Redundant_Parens_Second(Node_Id) {}

bool Style_Letter_I_Active() { return Opt::Style_Checking_On && Style_Check_Mode_In; }

}  // namespace Tool_Style_Checks
