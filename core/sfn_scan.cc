#include "core/sfn_scan.h"

#include <string>
#include <utility>

#include "core/namet.h"
#include "core/types.h"

namespace Sfn_Scan {

namespace {

constexpr char EOF_Char = '\x1A';

// A view of the caller's text, not a copy; it is set for the length of one scan and emptied on
// both ways out.
std::string_view Pragma_Text;
int32_t Text_Position = 0;  // 0-based index of the next character
int32_t Current_Line = 1;
int32_t Current_Line_Start = 0;
// Survives the end of a scan, even a later successful one; Initialize alone sets it back to 0.
int32_t Last_Error_Offset = 0;

// Gives -1 for an empty text, so position 0 is already past the end there.
int32_t Last() { return static_cast<int32_t>(Pragma_Text.size()) - 1; }

bool At_End() {
  return Text_Position > Last() ||
         (Text_Position == Last() && Pragma_Text[static_cast<size_t>(Last())] == EOF_Char);
}

// The character at a position, NUL past the end.
char Char_At(int32_t position) {
  return position >= 0 && position <= Last() ? Pragma_Text[static_cast<size_t>(position)] : '\0';
}

// Plain char may be signed, which would turn bytes above 127 negative and break the comparisons
// with 96 and 127.
unsigned char Code_At(int32_t position) { return static_cast<unsigned char>(Char_At(position)); }

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
bool Is_Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Reports at Text_Position, so callers leave it on the offending character. The column comes from
// walking the line up to and including that character: in a tab followed by x, the tab gives (0 /
// 8 + 1) * 8 = 8 and x gives 9. Past the end, the missing character still counts as one column.
[[noreturn]] void Raise_Syntax_Error(std::string_view text) {
  int32_t column = 0;
  for (int32_t p = Current_Line_Start; p <= Text_Position; ++p) {
    if (p <= Last() && Char_At(p) == '\t')
      column = (column / 8 + 1) * 8;
    else
      ++column;
  }
  std::string message =
      "vorn.adc:" + std::to_string(Current_Line) + ":" + std::to_string(column) + ": ";
  message.append(text);
  if (message.size() > 80) message.resize(80);
  Last_Error_Offset = Text_Position + 1;
  Types::Raise(Syntax_Error_In_Vorn_Adc, std::move(message));
}

void Skip_Blanks_And_Comments() {
  while (!At_End()) {
    char c = Char_At(Text_Position);
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
      ++Text_Position;
    } else if (c == '\r' || c == '\n') {
      while (!At_End() && (Char_At(Text_Position) == '\r' || Char_At(Text_Position) == '\n')) {
        ++Text_Position;
        ++Current_Line;
      }
      // Columns are counted from here, so this waits until the whole run of line breaks has been
      // passed.
      Current_Line_Start = Text_Position;
    } else if (c == '-') {
      if (Text_Position == Last() || Char_At(Text_Position + 1) == EOF_Char)
        Raise_Syntax_Error("bad comment");
      // A single minus is left for the caller to judge as a token.
      if (Char_At(Text_Position + 1) != '-') return;
      // Stops in front of the line break, which the outer loop must see to count the line.
      while (!At_End()) {
        char d = Char_At(Text_Position);
        if (d == '\n' || d == '\v' || d == '\f' || d == '\r') break;
        ++Text_Position;
      }
    } else {
      return;
    }
  }
}

// The word (lower case) at the next token, letters folded; it must not run
// on into a letter, digit, underscore or character above 127.
bool Check_Keyword(std::string_view word) {
  Skip_Blanks_And_Comments();
  int32_t p = Text_Position;
  for (char w : word) {
    if (p > Last()) return false;
    char c = Char_At(p);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != w) return false;
    ++p;
  }
  // Makes source_file_name fail on source_file_name_project, where an underscore follows. The test
  // also holds for the one-character word ",": it matches in ", 2" but not in ",2".
  if (p <= Last()) {
    char next = Char_At(p);
    if (Is_Letter(next) || Is_Digit(next) || next == '_' || Code_At(p) > 127) return false;
  }
  Text_Position = p;
  return true;
}

void Require_Symbol(std::string_view symbol) {
  Skip_Blanks_And_Comments();
  // substr throws for a start beyond the text, hence the bound; at the end it yields an empty
  // piece, which fails the comparison.
  if (Pragma_Text.substr(static_cast<size_t>(std::min<int32_t>(Text_Position, Last() + 1)),
                         symbol.size()) != symbol) {
    Raise_Syntax_Error("missing \"" + std::string(symbol) + "\"");
  }
  Text_Position += static_cast<int32_t>(symbol.size());
}

// Positions of the opening and the closing delimiter.
std::pair<int32_t, int32_t> Scan_String_Literal() {
  Skip_Blanks_And_Comments();
  if (At_End()) Raise_Syntax_Error("unexpected end of file");
  char delimiter = Char_At(Text_Position);
  if (delimiter != '"' && delimiter != '%') Raise_Syntax_Error("bad string");
  int32_t opening = Text_Position;
  ++Text_Position;
  for (;;) {
    if (At_End()) Raise_Syntax_Error("missing string quote");
    char c = Char_At(Text_Position);
    if (c == delimiter) {
      // Two delimiters in a row are content, so both are passed and the literal goes on.
      if (Text_Position < Last() && Char_At(Text_Position + 1) == delimiter) {
        Text_Position += 2;
        continue;
      }
      ++Text_Position;
      return {opening, Text_Position - 1};
    }
    if (c == '\t') Raise_Syntax_Error("tab character in string");
    if (c == '\r' || c == '\n') Raise_Syntax_Error("missing string quote");
    ++Text_Position;
  }
}

std::string Extract_String_Value(std::pair<int32_t, int32_t> literal) {
  char delimiter = Char_At(literal.first);
  std::string value;
  // The literal "a""b" has its delimiters at 0 and 5: position 1 gives a, 2 gives the quote and
  // skips 3, and 4 gives b.
  for (int32_t p = literal.first + 1; p < literal.second; ++p) {
    value.push_back(Char_At(p));
    if (Char_At(p) == delimiter) ++p;  // a doubled delimiter stands for one
  }
  return value;
}

std::string Scan_String_Value() { return Extract_String_Value(Scan_String_Literal()); }

char Scan_Name_Kind() {
  if (Check_Keyword("spec_file_name")) return 's';
  if (Check_Keyword("body_file_name")) return 'b';
  if (Check_Keyword("subunit_file_name")) return 'u';
  return ' ';
}

// Codes from 96 up take in the lower case letters and the bytes above 127. A quote counts just
// beside a bracket, as in Wide["03b1"], so a comma, blank or parenthesis ends the name.
bool Is_Unit_Name_Character(int32_t p) {
  char c = Char_At(p);
  unsigned char code = Code_At(p);
  if (c == '.' || Is_Digit(c) || (c >= 'A' && c <= 'Z') || c == '[' || c == '\\' || c == ']' ||
      c == '^' || c == '_' || code >= 96)
    return true;
  return c == '"' && (Char_At(p - 1) == '[' || Char_At(p + 1) == ']');
}

void Skip_Other_Pragma() {
  for (;;) {
    Skip_Blanks_And_Comments();
    if (At_End()) return;
    char c = Char_At(Text_Position);
    if (c == ';') {
      ++Text_Position;
      return;
    }
    if (c == '"' || c == '%')
      Scan_String_Literal();
    else
      ++Text_Position;
  }
}

// The longest name or string a naming pragma may give: half the shared name
// buffer, where its users build file and unit names from it.
constexpr size_t Longest_Text = Namet::Shared_Name_Buffer_Length / 2;

// A string value that fits, else the error at its start.
std::string Scan_Bounded_String_Value(std::string_view what) {
  Skip_Blanks_And_Comments();
  int32_t start = Text_Position;
  std::string value = Scan_String_Value();
  if (value.size() > Longest_Text) {
    // The scan has passed the literal, so step back to make the error point at its opening
    // delimiter.
    Text_Position = start;
    Raise_Syntax_Error(std::string(what) + " too long");
  }
  return value;
}

void Scan_Pattern_Form(char kind, Pattern_Handler on_pattern) {
  Require_Symbol("=>");
  std::string pattern = Scan_Bounded_String_Value("pattern");
  size_t stars = 0;
  for (char c : pattern) stars += c == '*';
  // A pattern without a star is refused with the same text as one with two.
  if (stars != 1) Raise_Syntax_Error("** not allowed");

  char casing = ' ';
  bool dot_given = false;
  std::string dot;
  for (;;) {
    Skip_Blanks_And_Comments();
    if (At_End()) Raise_Syntax_Error("unexpected end of file");
    if (Char_At(Text_Position) == ')') break;
    Require_Symbol(",");
    if (Check_Keyword("casing")) {
      Require_Symbol("=>");
      // A blank means not given yet. The default is filled in after the loop, so a repeated
      // Lowercase is still caught.
      if (casing != ' ') Raise_Syntax_Error("duplicate casing argument");
      if (Check_Keyword("lowercase"))
        casing = 'l';
      else if (Check_Keyword("uppercase"))
        casing = 'u';
      else if (Check_Keyword("mixedcase"))
        casing = 'm';
      else
        Raise_Syntax_Error("invalid casing argument");
    } else if (Check_Keyword("dot_replacement")) {
      Require_Symbol("=>");
      // Needs a flag of its own, since an empty string is a possible given value.
      if (dot_given) Raise_Syntax_Error("duplicate dot_replacement");
      dot = Scan_Bounded_String_Value("dot replacement");
      dot_given = true;
    } else {
      Raise_Syntax_Error("invalid argument");
    }
  }
  Require_Symbol(")");
  Require_Symbol(";");
  if (casing == ' ') casing = 'l';
  // The views point into local strings, so a handler must copy what it keeps.
  on_pattern(pattern, kind, dot_given ? std::string_view(dot) : std::string_view("."), casing);
}

void Scan_Explicit_Form(Explicit_Name_Handler on_explicit_name) {
  // Whole words count, so a unit called Unit_Name_X is not mistaken for this argument name.
  if (Check_Keyword("unit_name")) Require_Symbol("=>");
  Skip_Blanks_And_Comments();
  if (At_End()) Raise_Syntax_Error("unexpected end of file");
  int32_t start = Text_Position;
  int32_t p = start;
  while (p <= Last() && Is_Unit_Name_Character(p)) ++p;
  if (p == start) Raise_Syntax_Error("null unit name");
  // Text_Position is still at the first character of the name, where this error belongs.
  if (static_cast<size_t>(p - start) > Longest_Text) Raise_Syntax_Error("unit name too long");
  std::string unit(Pragma_Text.substr(static_cast<size_t>(start), static_cast<size_t>(p - start)));
  Text_Position = p;

  Require_Symbol(",");
  char kind = Scan_Name_Kind();
  if (kind != 's' && kind != 'b') Raise_Syntax_Error("bad pragma");
  Require_Symbol("=>");
  std::string file = Scan_Bounded_String_Value("file name");

  int32_t index = 0;
  if (Check_Keyword(",")) {
    if (Check_Keyword("index")) Require_Symbol("=>");
    Skip_Blanks_And_Comments();
    if (At_End() || !Is_Digit(Char_At(Text_Position)))
      Raise_Syntax_Error("missing index parameter");
    while (!At_End() && Is_Digit(Char_At(Text_Position))) {
      index = index * 10 + (Char_At(Text_Position) - '0');
      // Tested after each digit, so index stays at or below 9999 and cannot overflow however many
      // digits follow.
      if (index > 999) Raise_Syntax_Error("index value greater than 999");
      ++Text_Position;
    }
  }
  Require_Symbol(")");
  Require_Symbol(";");
  on_explicit_name(kind, unit, file, index);
}

void Scan_All(Explicit_Name_Handler on_explicit_name, Pattern_Handler on_pattern) {
  for (;;) {
    Skip_Blanks_And_Comments();
    if (At_End()) return;
    if (!Check_Keyword("pragma")) Raise_Syntax_Error("non pragma encountered");
    if (!Check_Keyword("source_file_name") && !Check_Keyword("source_file_name_project")) {
      Skip_Other_Pragma();
      continue;
    }
    Require_Symbol("(");
    char kind = Scan_Name_Kind();
    if (kind != ' ')
      Scan_Pattern_Form(kind, on_pattern);
    else
      Scan_Explicit_Form(on_explicit_name);
  }
}

}  // namespace

void Initialize() {
  Pragma_Text = {};
  Text_Position = 0;
  Current_Line = 1;
  Current_Line_Start = 0;
  Last_Error_Offset = 0;
}

void Scan_Naming_Pragmas(std::string_view Text, Explicit_Name_Handler On_Explicit_Name,
                         Pattern_Handler On_Pattern) {
  Pragma_Text = Text;
  Current_Line = 1;
  Text_Position = 0;
  Current_Line_Start = 0;
  try {
    Scan_All(On_Explicit_Name, On_Pattern);
  } catch (...) {
    Last_Error_Offset = Text_Position + 1;
    Pragma_Text = {};
    throw;
  }
  Pragma_Text = {};
}

int32_t Error_Offset() { return Last_Error_Offset; }

}  // namespace Sfn_Scan
