/*
 * Reads symbol definitions, evaluates conditions over them, and copies a source line by line,
 * removing unselected branches and replacing $ references by symbol values. Tokens are pulled
 * through the installed Next_Token hook, which leaves its result in the Scans globals
 * Current_Token, Token_Position and Scan_Position that the parsing routines share; text and
 * messages leave through the other hooks. The symbol table and the stack of open #if blocks hold
 * the state between lines. Enter_Boolean_Strings has to run before Install_Preprocessor_Hooks, and
 * that before Preprocess_Source, as internal checks enforce. Definitions are stored before the
 * source is preprocessed, because a reference sees just the symbols known at that moment.
 */
#include "tools/prep/prep.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "core/csets.h"
#include "core/debug.h"
#include "core/err_vars.h"
#include "core/namet.h"
#include "core/osint.h"
#include "core/output.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "source/uintp.h"

namespace Prep {

using namespace Scans;

bool Replace_In_Comments = false;
bool Unix_Line_Ends = false;
// Makes In_Removed_Region answer false, so lines of branches not taken are written and conditions
// nested in them are evaluated; directive lines are still removed.
bool No_Deletion = false;
// Wins over Comment_Deleted_Lines when both are set. With neither, a removed line leaves no output
// line, so later output lines have smaller numbers than in the source.
bool Blank_Deleted_Lines = false;
bool Comment_Deleted_Lines = false;
bool Source_Reference_Pragma = false;
bool List_Preprocessing_Symbols = false;
// Gives an undefined symbol the value False when it stands alone or is compared by '=' with a
// symbol or string. Comparison with an integer still reports it as unknown.
bool Undefined_Symbols_Are_False = false;

// Holds No_String until Enter_Boolean_Strings runs. A switch without '=' copies this id into its
// record, so it must be entered before such a switch is handled.
String_Id True_String = Types::No_String;
String_Id False_String = Types::No_String;

namespace {
const char No_Special = ' ';
}  // namespace
// Tells which character a TOK_SPECIAL token stands for. It starts at a blank, so that it can be
// dereferenced at any time and matches neither '#' nor '$'.
const char* Special_Character = &No_Special;

namespace {

// A Symbol_Index is the position here plus one, which leaves 0 free to mean that a symbol was not
// found.
std::vector<Symbol_Record> Symbol_Table;
bool Strings_Entered = false;
bool Hooks_Installed = false;
Preprocessor_Hooks Hooks{};

// One open #if block.
struct Nesting_State {
  // Kept so that a block still open at the end of the source is reported at its own "if".
  Source_Ptr If_Position = 0;
  // Zero until an #else is seen, so it also serves as the flag that refuses a later #elsif or a
  // second #else.
  Source_Ptr Else_Position = 0;
  bool Skipping = false;
  // True once a branch has been selected, or from the start when the whole block lies in a removed
  // region; either way no later branch can be selected.
  bool Branch_Taken = false;
};
std::vector<Nesting_State> Pp_States;

// --- Hook shorthands.
inline void Next() { Hooks.Next_Token(); }
inline void Post(std::string_view message, Source_Ptr location) {
  Hooks.Post_Error(message, location);
}
// The name for the % in the message travels through a global, so it has to be set right before the
// message is posted.
void Post_For(std::string_view message, Source_Ptr location, Name_Id symbol) {
  Err_Vars::Insert_Name_1 = symbol;
  Hooks.Post_Error(message, location);
}
// The end of the file counts as a line end, so loops over a last line without a terminator stop
// too.
inline bool At_Line_End() { return Current_Token == TOK_END_OF_LINE || Current_Token == TOK_EOF; }
// Passes over the rest of the line, its scanner messages dropped.
void Skip_Rest_Of_Line() {
  // The flag is switched, not counted: on return messages are on again, even if the caller had
  // turned them off.
  Hooks.Ignore_Errors(true);
  while (!At_Line_End()) Next();
  Hooks.Ignore_Errors(false);
}

inline unsigned char Char_At(Source_Ptr p) { return Sinput::Char_At(Sinput::Scanned_Text, p); }
// The result is a view into the source buffer, not a copy. An empty line arrives with its last
// position one before its first and gives an empty view.
std::string_view Source_Text(Source_Ptr from, Source_Ptr to) {  // from .. to inclusive
  if (to < from) return {};
  const Sinput::Source_Buffer& t = Sinput::Scanned_Text;
  return {t.Chars + (from - t.First), static_cast<size_t>(to - from + 1)};
}

void Put_Text(std::string_view text) {
  // Put_Output_Text is optional; without it the text goes out through Put_Output_Char, one
  // character at a time.
  if (Hooks.Put_Output_Text != nullptr) {
    Hooks.Put_Output_Text(text);
    return;
  }
  for (char c : text) Hooks.Put_Output_Char(c);
}

// String characters are numbered from 1. Only the low 8 bits of a code are kept, which is why
// Read_Definition_Line refuses string values with codes above 0xFF.
std::string Text_Of(String_Id s) {
  std::string text;
  int32_t n = Stringt::String_Length_Of(s);
  text.reserve(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i)
    text.push_back(static_cast<char>(Stringt::String_Char_At(s, i) & 0xFF));
  return text;
}

String_Id New_String(std::string_view text) {
  Stringt::Begin_String();
  Stringt::Add_String_Text(text);
  return Stringt::Finish_String();
}

// The value as the output and the listing show it: a string value between
// quotes with its quotes doubled, any other value unchanged.
std::string Value_Image(const Symbol_Record& s) {
  std::string text = Text_Of(s.Value);
  // A value given by a switch in quotes is stored with those quotes and Value_Is_String false, so
  // it passes here unchanged and is not quoted twice.
  if (!s.Value_Is_String) return text;
  // For example, the five characters a "b" are shown as "a ""b""".
  std::string image = "\"";
  for (char c : text) {
    image.push_back(c);
    if (c == '"') image.push_back('"');
  }
  image.push_back('"');
  return image;
}

inline bool Is_Letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool Is_Digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------
// Symbols.

const std::vector<Symbol_Record>& Symbols() { return Symbol_Table; }
Symbol_Index Symbol_Count() { return static_cast<Symbol_Index>(Symbol_Table.size()); }
// Index must come from a successful Find_Symbol or lie in 1 .. Symbol_Count(); 0 would reach
// before the table. The reference can be invalidated when Store_Symbol appends a record.
const Symbol_Record& Symbol_At(Symbol_Index index) {
  return Symbol_Table[static_cast<size_t>(index - 1)];
}

void Enter_Boolean_Strings() {
  // A repeated call keeps the ids already handed out to stored symbols.
  if (Strings_Entered) return;
  True_String = New_String("True");
  False_String = New_String("False");
  Strings_Entered = true;
}

void Install_Preprocessor_Hooks(const Preprocessor_Hooks& hooks) {
  Types::Internal_Check(Strings_Entered, "prep.cc: hooks installed before the Boolean strings");
  Hooks = hooks;
  Hooks_Installed = true;
}

void Reset_Symbol_Table() { Symbol_Table.clear(); }

// Names are matched by id, not by text, so every caller has to use the id of the folded spelling;
// Define_Symbol_From_Switch lowers its name for this reason.
Symbol_Index Find_Symbol(Name_Id name) {
  for (size_t i = 0; i < Symbol_Table.size(); ++i)
    if (Symbol_Table[i].Symbol_Name == name) return static_cast<Symbol_Index>(i + 1);
  return 0;
}

// A known symbol is overwritten in place, so its index stays the same and the table holds no name
// twice.
void Store_Symbol(const Symbol_Record& record) {
  Symbol_Index i = Find_Symbol(record.Symbol_Name);
  if (i != 0)
    Symbol_Table[static_cast<size_t>(i - 1)] = record;
  else
    Symbol_Table.push_back(record);
}

// Lets a reserved word serve as a symbol name by turning its token into an identifier. The words
// listed first keep their own kind, because they shape conditions and directive lines; taking them
// as symbols would break the parsing of both.
void Keyword_As_Symbol() {
  switch (Current_Token) {
    case TOK_IF:
    case TOK_ELSE:
    case TOK_ELSIF:
    case TOK_END:
    case TOK_AND:
    case TOK_OR:
    case TOK_THEN:
      return;
    default:
      break;
  }
  // The words in, not, access, do, interface, some, overriding and
  // synchronized have no name here, nor has any token that is no word.
  Name_Id name = Reserved_Word_Name_Of(Current_Token);
  if (name == Types::No_Name) return;
  Current_Token = TOK_IDENTIFIER;
  Token_Name_Ref = name;
}

// Splits the text at its first '='. Count=31 yields the lookup name count, the display name Count
// and the value 31; X="a=b" yields the name x and a quoted value that holds the second '='.
Symbol_Record Define_Symbol_From_Switch(std::string_view d) {
  auto quoted = [](std::string_view fixed, std::string_view text, std::string_view tail) {
    std::string m(fixed);
    m += '"';
    m += text;
    m += '"';
    m += tail;
    return m;
  };
  Symbol_Record r;
  std::string_view name = d;
  size_t eq = d.find('=');
  if (eq == 0) Osint::Fail_Tool(quoted("invalid symbol definition ", d, ""));
  if (eq == std::string_view::npos) {
    // A name without '=' defines the symbol as True, whereas a name with nothing after the '='
    // gets an empty value.
    r.Value = True_String;
  } else {
    name = d.substr(0, eq);
    std::string_view v = d.substr(eq + 1);
    if (v.empty()) {
      r.Value = New_String("");
    } else if (v.front() == '"' && v.back() == '"') {
      // The quotes stay part of the value, so a reference in the source writes them out again
      // without further work.
      r.Value = New_String(v);
    } else {
      // Outside quotes the same characters are accepted as in a bare value of a definition file:
      // letters, digits, '.' and '_'. A value such as -1 is therefore refused.
      for (char c : v) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!Is_Letter(u) && !Is_Digit(u) && c != '.' && c != '_')
          Osint::Fail_Tool(quoted("illegal value ", v, ""));
      }
      r.Value = New_String(v);
    }
  }
  if (name.empty() || !Is_Letter(static_cast<unsigned char>(name[0])))
    Osint::Fail_Tool(quoted("symbol ", name, " does not start with a letter"));
  for (size_t i = 1; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '_') {
      // Testing for the last position first keeps the look at the next character inside the name.
      if (i + 1 == name.size()) Osint::Fail_Tool(quoted("symbol ", name, " end with a '_'"));
      if (name[i + 1] == '_')
        Osint::Fail_Tool(quoted("symbol ", name, " contains consecutive '_'"));
    } else if (!Is_Letter(c) && !Is_Digit(c)) {
      Osint::Fail_Tool(quoted("symbol ", name, " contains illegal character(s)"));
    }
  }
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  r.Symbol_Name = Namet::Find_Name_For_Text(lower);
  r.Display_Name = Namet::Find_Name_For_Text(name);
  // Read_Definition_Line looks at this mark to let a switch prevail over a definition file.
  r.From_Command_Line = true;
  r.Value_Is_String = false;
  return r;
}

namespace {

// One definition line, from its first token; false after a posted error.
bool Read_Definition_Line() {
  // Stores nothing unless the whole line is right. On success the scanner stands at the line end;
  // after an error the caller still has to skip the rest of the line.
  if (Current_Token != TOK_IDENTIFIER) {
    Post("identifier expected", Token_Position);
    return false;
  }
  Symbol_Record r;
  r.Symbol_Name = Token_Name_Ref;
  // The spelling is cut from the source, between the token's start and the scan position, and has
  // to be taken before Next moves both.
  r.Display_Name = Namet::Find_Name_For_Text(Source_Text(Token_Position, Scan_Position - 1));
  Next();
  if (Current_Token != TOK_COLON_EQUAL) {
    Post("`:=` expected", Token_Position);
    return false;
  }
  Next();
  switch (Current_Token) {
    case TOK_STRING_LITERAL: {
      String_Id s = String_Literal_Value;
      int32_t n = Stringt::String_Length_Of(s);
      for (int32_t i = 1; i <= n; ++i)
        if (Stringt::String_Char_At(s, i) > 0xFF) {
          // Such a value could be neither substituted nor listed.
          Post("illegal character", Token_Position);
          return false;
        }
      r.Value = s;
      // The literal's value has no delimiting quotes, so this mark makes Value_Image put them
      // back. It also bars the symbol from integer comparisons.
      r.Value_Is_String = true;
      Next();
      break;
    }
    case TOK_INTEGER_LITERAL:
      // The literal is kept as written, so 16#FF# is substituted in that form; Integer_Value_Of
      // computes its number when a condition needs it.
      r.Value = New_String(Source_Text(Token_Position, Scan_Position - 1));
      Next();
      break;
    case TOK_END_OF_LINE:
    case TOK_EOF:
      r.Value = Stringt::Empty_String_Id;
      break;
    default: {
      // A bare value is read by characters because it may span several tokens: for v1.2_b the
      // scanner has passed just the first word, while this loop gathers the whole run and then
      // moves the scanner behind it.
      const Source_Ptr last = Sinput::Scanned_Text.Last;
      Source_Ptr p = Token_Position;
      std::string chars;
      for (;;) {
        unsigned char c = Char_At(p);
        if (Is_Letter(c) || Is_Digit(c) || c == '.' || c == '_') {
          chars.push_back(static_cast<char>(c));
          ++p;
        } else if (c == ' ' || (c >= 9 && c <= 13) ||
                   (c == Sinput::End_Of_File_Character && p >= last)) {
          if (!chars.empty()) Scan_Position = p;
          Next();
          break;
        } else {
          // Scanning resumes at the offending character, which lets the caller skip from there to
          // the line end.
          Scan_Position = p;
          Post("illegal character", p);
          return false;
        }
      }
      r.Value = New_String(chars);
      break;
    }
  }
  if (!At_Line_End()) {
    Post("extraneous text in definition", Token_Position);
    return false;
  }
  Symbol_Index i = Find_Symbol(r.Symbol_Name);
  // A switch overrides the file without a message. Between two definitions in the file the later
  // one wins.
  if (i != 0 && Symbol_Table[static_cast<size_t>(i - 1)].From_Command_Line) return true;
  Store_Symbol(r);
  return true;
}

}  // namespace

void Read_Definition_File() {
  for (;;) {
    // After a last line without a terminator this scans once more at the end of the file, so the
    // loop needs the scanner to give TOK_EOF again.
    Next();
    if (Current_Token == TOK_EOF) return;
    if (Current_Token == TOK_END_OF_LINE) continue;
    Keyword_As_Symbol();
    if (!Read_Definition_Line()) Skip_Rest_Of_Line();
  }
}

// Compares the lookup names, not the display names, so the listing does not depend on how a switch
// spelled its capitals.
bool Symbol_Name_Less(Symbol_Index left, Symbol_Index right) {
  std::string_view l = Namet::Name_View(Symbol_At(left).Symbol_Name);
  std::string_view r = Namet::Name_View(Symbol_At(right).Symbol_Name);
  // string_view compares as unsigned bytes, a proper prefix first.
  return l < r;
}

void List_Symbols_Sorted() {
  if (Symbol_Table.empty()) return;
  std::vector<Symbol_Index> order;
  for (Symbol_Index i = 1; i <= Symbol_Count(); ++i) order.push_back(i);
  std::sort(order.begin(), order.end(), Symbol_Name_Less);
  // The width covers at least the heading. The heading takes 6 + (w - 5) characters and each row
  // its name plus padding, w + 1 in both cases, so the values line up: with w = 7 they start after
  // 8 characters.
  int32_t w = 7;
  for (const Symbol_Record& s : Symbol_Table)
    w = std::max(w, Namet::Name_Length_Of(s.Display_Name));
  Output::Put_Line_End();
  Output::Put_String("Symbol");
  Output::Put_Spaces(w - 5);
  Output::Put_String_Line("Value");
  Output::Put_String("------");
  Output::Put_Spaces(w - 5);
  Output::Put_String_Line("------");
  for (Symbol_Index i : order) {
    const Symbol_Record& s = Symbol_At(i);
    Output::Put_String(Namet::Name_View(s.Display_Name));
    Output::Put_Spaces(w - Namet::Name_Length_Of(s.Display_Name) + 1);
    Output::Put_String(Value_Image(s));
    Output::Put_Line_End();
  }
  Output::Put_Line_End();
}

// ---------------------------------------------------------------------------
// Conditions.

bool Strings_Equal_Ignoring_Case(String_Id left, String_Id right) {
  int32_t n = Stringt::String_Length_Of(left);
  if (n != Stringt::String_Length_Of(right)) return false;
  for (int32_t i = 1; i <= n; ++i) {
    Types::Character_Code a = Stringt::String_Char_At(left, i);
    Types::Character_Code b = Stringt::String_Char_At(right, i);
    // Codes of 256 and up do not fit the folding function's character argument and are compared
    // exactly.
    if (a < 256) a = static_cast<unsigned char>(Csets::Fold_Lower(static_cast<char>(a)));
    if (b < 256) b = static_cast<unsigned char>(Csets::Fold_Lower(static_cast<char>(b)));
    if (a != b) return false;
  }
  return true;
}

// Accepts a literal with optional surrounding blanks and sign, in plain or based form, with an
// optional exponent. On failure value is left untouched. Thus 1_000 gives 1000, 16#FF# gives 255
// and 3E2 gives 300.
bool Integer_Value_Of(std::string_view text, int32_t& value) {
  size_t i = 0, n = text.size();
  // Reading past the end yields 0, which is no digit, sign or blank, so the lookahead below needs
  // no bounds tests.
  auto at = [&](size_t k) -> unsigned char {
    return k < n ? static_cast<unsigned char>(text[k]) : 0;
  };
  while (at(i) == ' ') ++i;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') {
    negative = at(i) == '-';
    ++i;
  }
  // Lets -2147483648 through the magnitude tests; the same number without a minus passes them too
  // and is refused by the final range test.
  const int64_t limit = int64_t{INT32_MAX} + 1;  // the magnitude of INT32_MIN
  // Digits of Base with single underscores between them.
  auto digits = [&](int64_t base, int64_t& result) {
    auto digit = [&](unsigned char c) -> int64_t {
      int64_t d = Is_Digit(c)              ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                           : 99;
      return d < base ? d : -1;
    };
    result = 0;
    if (digit(at(i)) < 0) return false;
    for (;;) {
      int64_t d = digit(at(i));
      if (d < 0) return false;
      // Before this step the result is at most 2**31 and the base at most 16, so the product fits
      // in 64 bits and can be tested afterwards.
      result = result * base + d;
      if (result > limit) return false;
      ++i;
      // An underscore must stand between two digits: 1_ and 1__0 both fail here.
      if (at(i) == '_') {
        ++i;
        if (digit(at(i)) < 0) return false;
      } else if (digit(at(i)) < 0) {
        return true;
      }
    }
  };
  int64_t v;
  if (!digits(10, v)) return false;
  unsigned char d = at(i);
  if (d == '#' || d == ':') {
    // The base is checked before it is used to read digits, since the digit reader knows digits up
    // to f only.
    if (v < 2 || v > 16) return false;
    ++i;
    int64_t m;
    // The closing delimiter must be the same character as the opening one.
    if (!digits(v, m) || at(i) != d) return false;
    ++i;
    int64_t base = v;
    v = m;
    if (at(i) == 'e' || at(i) == 'E') {
      ++i;
      if (at(i) == '+') ++i;
      int64_t e;
      if (!digits(10, e)) return false;
      // The exponent scales by the base, so 16#F#E1 is 240. A zero ends the loop at once, and any
      // other value at least doubles each round and soon passes the limit, so a huge exponent
      // costs little time.
      for (int64_t k = 0; k < e && v != 0; ++k)
        if ((v *= base) > limit) return false;
    }
  } else if (d == 'e' || d == 'E') {
    ++i;
    if (at(i) == '+') ++i;
    int64_t e;
    if (!digits(10, e)) return false;
    for (int64_t k = 0; k < e && v != 0; ++k)
      if ((v *= 10) > limit) return false;
  }
  while (at(i) == ' ') ++i;
  if (i != n) return false;
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

namespace {

// The value of S for a comparison with '=': false (with the message at P)
// when S has none.
// Whether the digits of the numeric literal from First to before Last (its
// mantissa, between the delimiters of a based literal) are all zero.
bool Literal_Digits_Are_Zero(Source_Ptr first, Source_Ptr last) {
  // Finds out whether the literal is based, then tests just its digits: in 16#0_0#E99 the two
  // zeros between the delimiters, in 0E999 the zero before the exponent.
  Source_Ptr p = first;
  while (p < last && Char_At(p) != '#' && Char_At(p) != ':') ++p;
  const bool based = p < last;
  for (p = based ? p + 1 : first; p < last; ++p) {
    const unsigned char c = Char_At(p);
    // Inside a based literal E can be a digit, so there only the closing delimiter ends the
    // digits.
    if (based ? (c == '#' || c == ':') : (c == 'e' || c == 'E')) break;
    if (c != '0' && c != '_') return false;
  }
  return true;
}

bool Value_For_Comparison(Name_Id s, Source_Ptr p, String_Id& value) {
  Symbol_Index i = Find_Symbol(s);
  if (i != 0) {
    value = Symbol_At(i).Value;
    return true;
  }
  // The comparison then runs against the text False, so an undefined symbol equals False in any
  // case of letters.
  if (Undefined_Symbols_Are_False) {
    value = False_String;
    return true;
  }
  Post_For("unknown symbol %", p, s);
  return false;
}

// An operand that is neither parenthesised nor complemented: a symbol with
// what follows it, or an error.
bool Simple_Operand(bool evaluate) {
  // Consumes one operand and leaves the scanner on the token after it. With evaluate false the
  // syntax is still checked, but no symbol is looked up and the result is false.
  if (Current_Token != TOK_IDENTIFIER) {
    Post("`(`, NOT or symbol expected", Token_Position);
    return false;
  }
  // Name and position are saved because Next overwrites them, while messages about the symbol are
  // posted after its right side has been read.
  const Name_Id s = Token_Name_Ref;
  const Source_Ptr p = Token_Position;
  Next();
  switch (Current_Token) {
    case TOK_APOSTROPHE:
      Next();
      if (Current_Token == TOK_IDENTIFIER && Namet::Name_View(Token_Name_Ref) == "defined")
        Next();
      else
        Post("identifier `Defined` expected", Token_Position);
      // This is the one use of an undefined symbol that gives no message whatever the options,
      // which makes it fit to guard other operands.
      return evaluate && Find_Symbol(s) != 0;
    case TOK_NOT_EQUAL:
      // Not a relation of conditions: nothing after it can be right.
      Next();
      Post("number expected", Token_Position);
      return false;
    case TOK_LESS:
    case TOK_LESS_EQUAL:
    case TOK_EQUAL:
    case TOK_GREATER:
    case TOK_GREATER_EQUAL: {
      const Token_Kind relation = Current_Token;
      Next();
      // Lets the right side be a symbol named by a reserved word, as the left side can be.
      Keyword_As_Symbol();
      if (Current_Token == TOK_INTEGER_LITERAL) {
        bool v = false;
        // A literal with a huge exponent has no computed value: it is out
        // of range unless its digits are all zero.
        const bool uncomputed = Int_Literal_Value == Types::No_Uint;
        // This test runs even when the condition is not evaluated, because it concerns the literal
        // itself and no symbol.
        if (uncomputed ? !Literal_Digits_Are_Zero(Token_Position, Scan_Position)
                       : !Uintp::Uint_In_Int_Range(Int_Literal_Value)) {
          Post("integer literal out of range", Token_Position);
        } else if (evaluate) {
          const int32_t n = uncomputed ? 0 : Uintp::Int_Of_Uint(Int_Literal_Value);
          Symbol_Index i = Find_Symbol(s);
          int32_t x;
          if (i == 0) {
            Post_For("unknown symbol %", p, s);
          } else if (Symbol_At(i).Value_Is_String) {
            Post_For("symbol % value is not integer", p, s);
          } else if (!Integer_Value_Of(Text_Of(Symbol_At(i).Value), x)) {
            Post_For("symbol % value is not an integer", p, s);
          } else {
            switch (relation) {
              case TOK_LESS:
                v = x < n;
                break;
              case TOK_LESS_EQUAL:
                v = x <= n;
                break;
              case TOK_EQUAL:
                v = x == n;
                break;
              case TOK_GREATER:
                v = x > n;
                break;
              default:
                v = x >= n;
                break;
            }
          }
        }
        Next();
        return v;
      }
      // Ordering relations take an integer literal alone; '=' also takes a symbol or a string.
      if (relation != TOK_EQUAL) {
        Post("number expected", Token_Position);
        return false;
      }
      if (Current_Token == TOK_IDENTIFIER) {
        const Name_Id s2 = Token_Name_Ref;
        const Source_Ptr p2 = Token_Position;
        Next();
        if (!evaluate) return false;
        String_Id a = Types::No_String, b = Types::No_String;
        // Both values are fetched before either result is tested, so that two unknown symbols give
        // two messages.
        bool have_a = Value_For_Comparison(s, p, a);
        bool have_b = Value_For_Comparison(s2, p2, b);
        return have_a && have_b && Strings_Equal_Ignoring_Case(a, b);
      }
      if (Current_Token == TOK_STRING_LITERAL) {
        const String_Id literal = String_Literal_Value;
        bool v = false;
        if (evaluate) {
          String_Id a;
          if (Value_For_Comparison(s, p, a)) v = Strings_Equal_Ignoring_Case(a, literal);
        }
        Next();
        return v;
      }
      Post("literal integer, symbol or literal string expected", Token_Position);
      return false;
    }
    default:
      break;
  }
  // The symbol alone.
  if (!evaluate) return false;
  Symbol_Index i = Find_Symbol(s);
  String_Id value;
  if (i != 0) {
    value = Symbol_At(i).Value;
  } else if (Undefined_Symbols_Are_False) {
    value = False_String;
  } else {
    Post_For("unknown symbol %", p, s);
    return false;
  }
  std::string text = Text_Of(value);
  for (char& c : text) c = Csets::Fold_Lower(c);
  if (text == "true") return true;
  // Text other than True or False, the empty value included, is reported and counts as false.
  if (text != "false") Post_For("value of symbol % is not True or False", p, s);
  return false;
}

}  // namespace

// A condition nested in parentheses or under not is a chain of its own,
// kept on an explicit stack rather than the program's, so that no depth of
// nesting on an input line can exhaust the stack.
namespace {

enum class Chain_Kind : uint8_t { Whole, Parenthesised, Complemented };
enum class Connective : uint8_t { None, Or, And };

// The state of one run of operands joined by and / or. The last chain on the stack is the one
// being read, and its result becomes an operand of the chain below it.
struct Chain {
  Chain_Kind Kind;
  // Inherited from the enclosing chain; a short-circuit form can turn it off for the rest of the
  // chain.
  bool Evaluate;
  // Set for the operand of not, where a following and / or is reported: "not A and B" is refused,
  // while "(not A) and B" is accepted.
  bool Complemented;
  // The connective read before the next operand; None means that the first operand is still to
  // come and sets the result by itself.
  Connective Op;
  bool Result;
};

}  // namespace

// Starts on the condition's first token and ends on the first token that does not belong to it.
// For "A and (B or C)" with A and C True and B False, the outer chain holds true, the parenthesis
// opens a chain that yields false or true = true, and this is then combined with the outer one to
// true.
bool Evaluate_Condition(bool evaluate, bool complemented) {
  // Kept from one condition to the next (a condition never starts another).
  static std::vector<Chain> chains;
  // A scanner stop in the middle of a condition leaves its chains behind, and they must not mix
  // with this one.
  chains.clear();
  chains.push_back({Chain_Kind::Whole, evaluate, complemented, Connective::None, false});
  for (;;) {
    // The start of an operand of the innermost chain.
    Keyword_As_Symbol();
    const bool outer_evaluate = chains.back().Evaluate;
    if (Current_Token == TOK_LEFT_PAREN) {
      Next();
      chains.push_back({Chain_Kind::Parenthesised, outer_evaluate, false, Connective::None, false});
      continue;
    }
    if (Current_Token == TOK_NOT) {
      Next();
      chains.push_back({Chain_Kind::Complemented, outer_evaluate, true, Connective::None, false});
      continue;
    }
    bool v = Simple_Operand(outer_evaluate);
    // Combine the operand with its chain; a chain that ends is itself the
    // operand of the chain around it.
    for (;;) {
      Chain& c = chains.back();
      c.Result = c.Op == Connective::None ? v
                 : c.Op == Connective::Or ? (c.Result || v)
                                          : (c.Result && v);
      if (Current_Token == TOK_AND) {
        if (c.Complemented)
          Post("mixing NOT and AND is not allowed, parentheses are required", Token_Position);
        else if (c.Op == Connective::Or)
          Post("mixing OR and AND is not allowed", Token_Position);
        Next();
        if (Current_Token == TOK_THEN) {
          Next();
          // Later operands are then parsed without being evaluated, so "X'Defined and then X = 3"
          // gives no unknown-symbol message when X is undefined. The result stays false whatever
          // they return.
          if (!c.Result) c.Evaluate = false;
        }
        c.Op = Connective::And;
        break;
      }
      if (Current_Token == TOK_OR) {
        if (c.Complemented)
          Post("mixing NOT and OR is not allowed, parentheses are required", Token_Position);
        else if (c.Op == Connective::And)
          Post("mixing AND and OR is not allowed", Token_Position);
        Next();
        if (Current_Token == TOK_ELSE) {
          Next();
          // The mirror case: once true, the chain stays true because unevaluated operands are
          // joined by or.
          if (c.Result) c.Evaluate = false;
        }
        c.Op = Connective::Or;
        break;
      }
      // Copied because removing the chain from the stack ends the life of the reference to it.
      const Chain ended = c;
      chains.pop_back();
      switch (ended.Kind) {
        case Chain_Kind::Whole:
          return ended.Result;
        case Chain_Kind::Parenthesised:
          if (Current_Token == TOK_RIGHT_PAREN)
            Next();
          else
            Post("`)` expected", Token_Position);
          // The loop goes around again with this value as an operand of the enclosing chain, so
          // several chains can end on one token. A missing parenthesis is reported but still
          // closes its chain.
          v = ended.Result;
          break;
        case Chain_Kind::Complemented:
          v = !ended.Result;
          break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Line processing.

namespace {
bool In_Directive = false;
}  // namespace

bool Scanning_Directive_Line() { return In_Directive; }
int32_t Nesting_Depth() { return static_cast<int32_t>(Pp_States.size()); }
// Drops open blocks without messages, so that a source whose scan was stopped midway does not hide
// lines of the next one.
void Reset_Nesting() { Pp_States.clear(); }

namespace {

// Looking at the innermost block is enough, because a block opened in a removed region starts out
// skipping and with its branch marked as taken.
bool In_Removed_Region() { return !No_Deletion && !Pp_States.empty() && Pp_States.back().Skipping; }

// After the condition of #if or #elsif: an optional then, then the line end.
void Finish_Condition_Line() {
  if (Current_Token == TOK_THEN) Next();
  if (!At_Line_End()) {
    Post("extraneous text on preprocessor line", Token_Position);
    Skip_Rest_Of_Line();
  }
}

void Process_Directive_Words();

// A directive line, from the token after '#', to its line end.
void Process_Directive() {
  In_Directive = true;
  Process_Directive_Words();
  In_Directive = false;
}

void Process_Directive_Words() {
  Next();
  switch (Current_Token) {
    case TOK_IF: {
      // The position of the word "if" is needed after the condition has moved the scanner on.
      const Source_Ptr p = Token_Position;
      Next();
      // Taken before the new block is pushed. In a removed region the condition is parsed without
      // evaluation, so its undefined symbols give no messages.
      const bool enclosed = In_Removed_Region();
      const bool cond = Evaluate_Condition(!enclosed, false);
      Finish_Condition_Line();
      Nesting_State s;
      s.If_Position = p;
      s.Skipping = enclosed ? true : !cond;
      // Marking the branch as taken inside a removed region keeps this block's #elsif and #else
      // from switching output back on.
      s.Branch_Taken = enclosed ? true : cond;
      Pp_States.push_back(s);
      return;
    }
    case TOK_ELSIF: {
      bool evaluate = false;
      if (Pp_States.empty() || Pp_States.back().Else_Position != 0)
        Post("no IF for this ELSIF", Token_Position);
      else
        evaluate = !Pp_States.back().Branch_Taken;
      Next();
      const bool cond = Evaluate_Condition(evaluate, false);
      Finish_Condition_Line();
      if (!Pp_States.empty()) {
        Nesting_State& top = Pp_States.back();
        if (top.Branch_Taken) {
          top.Skipping = true;
        } else if (cond) {
          top.Skipping = false;
          top.Branch_Taken = true;
        }
      }
      return;
    }
    case TOK_ELSE: {
      if (Pp_States.empty())
        Post("no IF for this ELSE", Token_Position);
      else if (Pp_States.back().Else_Position != 0)
        Post("duplicate ELSE line", Token_Position);
      if (!Pp_States.empty()) {
        Nesting_State& top = Pp_States.back();
        // Skipping must take the old mark before the next line sets it; in the other order an
        // #else would be skipped every time. A duplicate #else finds the mark set, so its lines
        // are removed.
        top.Skipping = top.Branch_Taken;
        top.Branch_Taken = true;
        top.Else_Position = Token_Position;
      }
      Next();
      if (!At_Line_End()) {
        Post("extraneous text on preprocessor line", Token_Position);
        Skip_Rest_Of_Line();
      }
      return;
    }
    case TOK_END: {
      if (Pp_States.empty()) Post("no IF for this END", Token_Position);
      Next();
      if (Current_Token != TOK_IF) {
        Post("IF expected", Token_Position);
        Skip_Rest_Of_Line();
      } else {
        Next();
        if (Current_Token != TOK_SEMICOLON) {
          Post("`;` Expected", Token_Position);
          Skip_Rest_Of_Line();
        } else {
          Next();
          if (!At_Line_End()) {
            Post("extraneous text on preprocessor line", Token_Position);
            Skip_Rest_Of_Line();
          }
        }
      }
      // The block is closed even if the rest of the line is malformed, so one bad #end line does
      // not leave the following text nested.
      if (!Pp_States.empty()) Pp_States.pop_back();
      return;
    }
    default:
      if (Pp_States.empty())
        Post("IF expected", Token_Position);
      else if (Pp_States.back().Else_Position == 0)
        Post("IF, ELSIF, ELSE, or `END IF` expected", Token_Position);
      else
        Post("IF or `END IF` expected", Token_Position);
      Skip_Rest_Of_Line();
      return;
  }
}

// Lines that need no token scanning: only printable characters other than
// '$' and '[' (so no symbol reference, and no wide-character sequence that
// could end the line), a tab, or '#' past the first character, up to a line
// terminator.  No token of such a line can reach past its terminator, so it
// is written (or removed) as the token loop would, and the scanner is moved
// to its terminator.
enum Char_Class : uint8_t { Plain, Terminator, Other };
// Built at compile time. Bytes from 0x80 up and control characters other than tab and the
// terminators are Other, which sends their line to the token loop.
struct Char_Classes {
  Char_Class Of[256];
  constexpr Char_Classes() : Of{} {
    for (int c = 0; c < 256; ++c)
      Of[c] = (c >= 0x20 && c <= 0x7E && c != '$' && c != '[') || c == '\t' ? Plain : Other;
    for (unsigned char c : {'\n', '\v', '\f', '\r'}) Of[c] = Terminator;
  }
};
constexpr Char_Classes Classes;

void Put_Removed_Line(Source_Ptr start, Source_Ptr last) {
  if (Blank_Deleted_Lines) {
    Hooks.End_Output_Line();
  } else if (Comment_Deleted_Lines) {
    Put_Text("--!");
    // An empty removed line becomes a bare "--!" with no blank after it.
    if (start <= last) {
      Put_Text(" ");
      Put_Text(Source_Text(start, last));
    }
    Hooks.End_Output_Line();
  }
}

// Needs the scanner on a TOK_END_OF_LINE token. CR LF is one terminator: with CR at 40 the next
// line starts at 42, while after a single LF at 40 it starts at 41.
inline Source_Ptr Line_Start_After_Terminator() {
  return Token_Position +
         (Char_At(Token_Position) == '\r' && Char_At(Token_Position + 1) == '\n' ? 2 : 1);
}

// With the scanner at the first non-blank character of the line that begins
// at Start: passes over plain lines, leaving the scanner on the line end of
// the last one and Start at the line after it.
void Pass_Plain_Lines(Source_Ptr& start) {
  const Sinput::Source_Buffer& text = Sinput::Scanned_Text;
  // Shifted by the buffer's first position, so that source positions index it directly.
  const unsigned char* const base = reinterpret_cast<const unsigned char*>(text.Chars) - text.First;
  while (Current_Token == TOK_END_OF_LINE) {
    Source_Ptr e = Scan_Position;
    // A possible directive, an empty line or any character that needs scanning is left to the
    // token loop.
    if (base[e] == '#' || Classes.Of[base[e]] != Plain) return;
    while (Classes.Of[base[e]] == Plain) ++e;
    // Nothing has been written yet at this point, so a line with, say, a '$' further on is handed
    // over whole.
    if (Classes.Of[base[e]] != Terminator &&
        !(base[e] == Sinput::End_Of_File_Character && e >= text.Last))
      return;
    if (In_Removed_Region()) {
      Put_Removed_Line(start, e - 1);
    } else {
      Put_Text(Source_Text(start, e - 1));
      Hooks.End_Output_Line();
    }
    // Moving the scanner lets the next token be the line end itself, as if every token of the line
    // had been read.
    Scan_Position = e;
    Hooks.Ignore_Errors(true);
    Next();
    Hooks.Ignore_Errors(false);
    if (Current_Token == TOK_END_OF_LINE) start = Line_Start_After_Terminator();
  }
}

}  // namespace

void Preprocess_Source(Source_Ptr first) {
  Types::Internal_Check(Hooks_Installed, "prep.cc: preprocessing without hooks");
  // Marks the start of the text not yet written; it moves past each substituted reference and then
  // to the next line.
  Source_Ptr start = first;
  Next();
  while (Current_Token != TOK_EOF) {
    bool directive = false;
    if (Current_Token == TOK_END_OF_LINE) {
      // an empty line
    } else if (Current_Token == TOK_SPECIAL && *Special_Character == '#') {
      Process_Directive();
      directive = true;
    } else {
      // Ordinary text need not consist of valid tokens, so scanner messages are dropped here,
      // while those on directive lines are shown.
      Hooks.Ignore_Errors(true);
      if (In_Removed_Region()) {
        while (!At_Line_End()) Next();
      } else {
        while (!At_Line_End()) {
          if (Current_Token != TOK_SPECIAL || *Special_Character != '$') {
            Next();
            continue;
          }
          const Source_Ptr d = Token_Position;
          Next();
          Keyword_As_Symbol();
          // The name must directly follow the '$'; with a blank between them the text is left as
          // it is.
          if (Current_Token == TOK_IDENTIFIER && Token_Position == d + 1) {
            Symbol_Index i = Find_Symbol(Token_Name_Ref);
            if (i != 0) {
              // Take "X := $Count;" at position 100 with Count = 31. The '$' is at 105, so 100 ..
              // 104 is written, start moves to 111 behind the name, and 31 follows; the ";" is
              // written with the end of the line. An undefined symbol stays in the text without a
              // message.
              Put_Text(Source_Text(start, d - 1));
              start = Scan_Position;
              Put_Text(Value_Image(Symbol_At(i)));
            }
          }
          // The token after '$' is passed over, unless it ends the line.
          if (!At_Line_End()) Next();
        }
      }
      Hooks.Ignore_Errors(false);
    }

    // The scanner stands on the line end, so this is the last character before the terminator, or
    // before the end of the file.
    const Source_Ptr last = Token_Position - 1;
    // Directive lines are tested separately, because after a true #if or an #end if the region is
    // no longer a removed one.
    if (directive || In_Removed_Region()) {
      Put_Removed_Line(start, last);
    } else {
      Put_Text(Source_Text(start, last));
      Hooks.End_Output_Line();
    }

    if (Current_Token == TOK_END_OF_LINE) {
      start = Line_Start_After_Terminator();
      // (On the plain path every line goes through the token loop.)
      if (!Debug::Plain_Path()) Pass_Plain_Lines(start);
    }
    // This token is read before it is known whether the next line is a directive, so its scanner
    // messages are dropped.
    Hooks.Ignore_Errors(true);
    Next();
    Hooks.Ignore_Errors(false);
  }
  // Reports the innermost open block first and leaves the stack empty for the next source.
  while (!Pp_States.empty()) {
    Post("no `END IF` for this IF", Pp_States.back().If_Position);
    Pp_States.pop_back();
  }
}

// Returns to the state at program start. The Boolean strings have to be entered and the hooks
// installed again before further preprocessing, and the symbols go too, since their values are
// string ids like the ones dropped here.
void Initialize() {
  Replace_In_Comments = Unix_Line_Ends = No_Deletion = Blank_Deleted_Lines = false;
  Comment_Deleted_Lines = Source_Reference_Pragma = List_Preprocessing_Symbols = false;
  Undefined_Symbols_Are_False = false;
  True_String = False_String = Types::No_String;
  Special_Character = &No_Special;
  Symbol_Table.clear();
  Strings_Entered = Hooks_Installed = false;
  Hooks = {};
  Pp_States.clear();
  In_Directive = false;
}

}  // namespace Prep
