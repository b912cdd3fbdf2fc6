/*
 * Turns a string of style letters into the settings in State, and writes those settings back as
 * letters. Decode_Style_Letters walks the text once, switching between a plus and a minus mode;
 * simple on/off letters go through the Letter_Checks table and the others through a switch for the
 * current mode. The presets reset State and then run the decoder again on a fixed string. A
 * failure leaves its reason in Style_Message and returns the position, while success also decides
 * Opt::Style_Checking_On.
 */
#include "core/stylesw.h"

#include <cstring>

#include "core/opt.h"
#include "core/output.h"
#include "core/types.h"

namespace Stylesw {

// The references in the header and the pointers in Letter_Checks are bound to the members of this
// one object. Resetting therefore assigns to it in place, which keeps them valid.
constinit Style_State State;

namespace {

// Ties a letter to the field it controls; decoding writes through Check and Style_Options_Text
// reads through it.
struct Letter_Check {
  char Letter;
  bool* Check;
};

// The letters that turn one check on or off, in the order in which
// Style_Options_Text writes them (comment checking goes after 'B').
constinit const Letter_Check Letter_Checks[] = {
    {'a', &Style_Check_Attribute_Casing},
    {'A', &Style_Check_Array_Attribute_Index},
    {'b', &Style_Check_Blanks_At_End},
    {'B', &Style_Check_Boolean_And_Or},
    {'d', &Style_Check_Line_Terminator},
    {'D', &Style_Check_Mixed_Case_Decls},
    {'e', &Style_Check_End_Labels},
    {'f', &Style_Check_Form_Feeds},
    {'h', &Style_Check_Horizontal_Tabs},
    {'i', &Style_Check_If_Then_Layout},
    {'I', &Style_Check_Mode_In},
    {'k', &Style_Check_Keyword_Casing},
    {'l', &Style_Check_Layout},
    {'n', &Style_Check_Standard_Casing},
    {'o', &Style_Check_Subprogram_Order},
    {'O', &Style_Check_Missing_Overriding},
    {'p', &Style_Check_Pragma_Casing},
    {'r', &Style_Check_References},
    {'s', &Style_Check_Specs},
    {'S', &Style_Check_Separate_Statements},
    {'t', &Style_Check_Tokens},
    {'u', &Style_Check_Blank_Lines},
    {'x', &Style_Check_Extra_Parens},
    {'z', &Style_Check_Extra_Parens_Precedence},
};

// Case matters: 'a' and 'A' are different checks. Null means that the letter is no simple on/off
// check and the caller must handle it itself.
bool* Check_Of_Letter(char c) {
  for (const Letter_Check& entry : Letter_Checks)
    if (entry.Letter == c) return entry.Check;
  return nullptr;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// Text is cut to the 64 bytes of the buffer and gets no terminating null, so read it through View,
// which uses Length.
Decode_Result Fail(std::string_view message, size_t position) {
  size_t n =
      message.size() < sizeof Style_Message.Text ? message.size() : sizeof Style_Message.Text;
  std::memcpy(Style_Message.Text, message.data(), n);
  Style_Message.Length = static_cast<int32_t>(n);
  return {false, static_cast<int32_t>(position)};
}

// Reads the digits that follow position i into value, saturating just above
// limit so that a long digit string cannot overflow.  False when there is no
// digit.  i is left after the digits.
bool Scan_Limit(std::string_view text, size_t& i, int32_t limit, int32_t& value) {
  if (i >= text.size() || !Is_Digit(text[i])) return false;
  value = 0;
  while (i < text.size() && Is_Digit(text[i])) {
    value = value * 10 + (text[i] - '0');
    // Clamping after each digit bounds the next step: with a limit of 32766 the value stays at
    // 32767 or less, and the next product plus digit is at most 327679.
    if (value > limit) value = limit + 1;
    ++i;
  }
  return true;
}

// The extra '-' shows that the letter was met in minus mode: '%' in "-%" is reported as
// "-vorny-%".
void Report_Ignored(char c, bool minus) {
  Output::Put_String(minus ? "unrecognized switch -vorny-" : "unrecognized switch -vorny");
  Output::Put_Char(c);
  Output::Put_String_Line(" ignored");
}

}  // namespace

// Starts from a default state and copies back only what must survive, so a newly added check is
// switched off here without further work. After "M100N" the length 100 is still stored, but its
// check is off.
void Reset_Style_Checks() {
  // Every check off; the spacing of comments and the limits given last stay.
  Style_State fresh;
  fresh.Style_Check_Comments_Spacing = State.Style_Check_Comments_Spacing;
  fresh.Style_Max_Line_Length = State.Style_Max_Line_Length;
  fresh.Style_Max_Nesting_Level = State.Style_Max_Nesting_Level;
  fresh.Style_Message = State.Style_Message;
  State = fresh;
}

// Letters take effect as they are read and are not undone on failure: "ab#" fails at position 2
// with a and b already on. A failure also leaves Opt::Style_Checking_On as it was.
Decode_Result Decode_Style_Letters(std::string_view text) {
  // An empty switch turns checking on with whatever settings are already in force.
  if (text.empty()) {
    Opt::Style_Checking_On = true;
    return {true, 0};
  }
  bool minus = false;
  char last = '\0';
  size_t i = 0;
  while (i < text.size()) {
    // Keeps the index of the letter itself, since i moves on past it and its digits; "aMx" reports
    // 1, the 'M'.
    const size_t at = i;
    const char c = text[i++];
    last = c;
    if (bool* check = Check_Of_Letter(c)) {
      *check = !minus;
    } else if (!minus) {
      switch (c) {
        case ' ':
        case '+':
          break;
        case '-':
          minus = true;
          break;
        case 'C':
        case 'c':
          Style_Check_Comments = true;
          Style_Check_Comments_Spacing = c == 'C' ? 1 : 2;
          break;
        case 'N':
          // Discards the effect of earlier letters, while later ones still apply: "Na" ends with
          // only a on.
          Reset_Style_Checks();
          break;
        case 'y':
          // Resets first, so "By" loses the B. The preset runs the decoder recursively, which ends
          // there because the preset strings contain neither 'y' nor 'g'.
          Set_Default_Style_Checks();
          break;
        case 'g':
          Set_Tool_Set_Style_Checks();
          break;
        case 'm':
          Style_Max_Line_Length = 79;
          Style_Check_Max_Line_Length = true;
          break;
        case 'M': {
          int32_t value;
          if (!Scan_Limit(text, i, Max_Line_Length, value))
            return Fail("invalid line length in style check", at);
          // The saturated value, limit + 1, is enough to detect the excess however many digits
          // were given.
          if (value > Max_Line_Length) return Fail("max line length allowed is 32766", at);
          Style_Max_Line_Length = value;
          // "M0" is accepted and means no length limit.
          Style_Check_Max_Line_Length = value != 0;
          break;
        }
        case 'L': {
          int32_t value;
          if (!Scan_Limit(text, i, Max_Nesting_Level, value))
            return Fail("invalid nesting level", at);
          if (value > Max_Nesting_Level)
            return Fail("max nesting level (999) exceeded in style check", at);
          Style_Max_Nesting_Level = value;
          Style_Check_Max_Nesting_Level = value != 0;
          break;
        }
        default:
          if (Is_Digit(c)) {
            // One digit is a complete setting, so in "34" the 4 replaces the 3.
            Style_Check_Indentation = static_cast<int16_t>(c - '0');
            break;
          }
          if (!Opt::Ignore_Unknown_Switch_Letters) return Fail("invalid style switch", at);
          Report_Ignored(c, false);
      }
    } else {
      switch (c) {
        case ' ':
        case '-':
          break;
        // Minus mode lasts until a '+': "ab-a+B" ends with b and B on.
        case '+':
          minus = false;
          break;
        case 'C':
        case 'c':
          Style_Check_Comments = false;
          break;
        case 'M':
          Style_Max_Line_Length = 0;
          Style_Check_Max_Line_Length = false;
          break;
        case 'm':
          // Turns off the check but keeps the stored length, whereas minus 'M' also clears the
          // length.
          Style_Check_Max_Line_Length = false;
          break;
        case 'L':
          Style_Max_Nesting_Level = 0;
          break;
        case 'g':
          Reset_Style_Checks();
          break;
        default:
          if (Is_Digit(c)) {
            // Whichever digit follows the minus, the indentation check goes off.
            Style_Check_Indentation = 0;
            break;
          }
          if (!Opt::Ignore_Unknown_Switch_Letters) return Fail("invalid style switch", at);
          Report_Ignored(c, true);
      }
    }
  }
  // Decided by the last letter of the whole text: "yN" turns checking off, "Na" on. A nested
  // preset call sets the flag too, but this outer assignment comes later and wins.
  Opt::Style_Checking_On = last != 'N';
  return {true, static_cast<int32_t>(text.size())};
}

// Meant for texts fixed in the program, where a bad letter is a programming error and not bad
// input.
void Decode_Style_Letters_Or_Fail(std::string_view text) {
  Types::Internal_Check(Decode_Style_Letters(text).Success,
                        "stylesw.cc: Decode_Style_Letters_Or_Fail");
}

void Set_Default_Style_Checks() {
  Reset_Style_Checks();
  // The 3 sets the indentation and the 'm' sets the line length to 79, replacing a limit that the
  // reset kept.
  Decode_Style_Letters_Or_Fail("3aAbcefhiklmnprst");
}

void Set_Tool_Set_Style_Checks() {
  Reset_Style_Checks();
  // The default letters followed by d, I, S, u, x and z.
  Decode_Style_Letters_Or_Fail("3aAbcefhiklmnprstdISuxz");
}

bool Layout_Check_Active() { return Opt::Style_Checking_On && Style_Check_Layout; }

// The order comes from the table, not from the switch: "zba" is written as "abz". The padding is
// harmless when the text is decoded again, since blanks are skipped.
std::string Style_Options_Text() {
  std::string text;
  if (Style_Check_Indentation != 0) text += static_cast<char>('0' + Style_Check_Indentation);
  for (const Letter_Check& entry : Letter_Checks) {
    if (*entry.Check) text += entry.Letter;
    if (entry.Letter == 'B' && Style_Check_Comments) {
      // Only spacings 1 and 2 have a letter, so another value could not be written back.
      Types::Internal_Check(Style_Check_Comments_Spacing == 1 || Style_Check_Comments_Spacing == 2,
                            "stylesw.cc: comment spacing");
      text += Style_Check_Comments_Spacing == 2 ? 'c' : 'C';
    }
  }
  if (Style_Check_Max_Line_Length) text += "M" + std::to_string(Style_Max_Line_Length);
  if (Style_Check_Max_Nesting_Level) text += "L" + std::to_string(Style_Max_Nesting_Level);
  // The longest text is 36 characters: a digit, 24 table letters, one comment letter, "M32766" and
  // "L999".
  Types::Internal_Check(text.size() <= 64, "stylesw.cc: Style_Options_Text");
  text.resize(64, ' ');
  return text;
}

// Goes further than Reset_Style_Checks: stored limits, comment spacing and the message return to
// their defaults too.
void Initialize() { State = Style_State{}; }

}  // namespace Stylesw
