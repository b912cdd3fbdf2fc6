// The token set of the Ada scanners (kinds, images, the reserved words kept
// in the name table) and the token state that a scanner shares with its
// callers.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/types.h"

namespace Scans {

using Types::Name_Id;
using Types::Source_Ptr;

enum Token_Kind : uint8_t {
  TOK_INTEGER_LITERAL,
  TOK_REAL_LITERAL,
  TOK_STRING_LITERAL,
  TOK_CHAR_LITERAL,
  TOK_OPERATOR_SYMBOL,
  TOK_IDENTIFIER,
  // 6
  TOK_AT_SIGN,
  TOK_DOUBLE_ASTERISK,
  TOK_AMPERSAND,
  TOK_MINUS,
  TOK_PLUS,
  TOK_ASTERISK,
  TOK_MOD,
  TOK_REM,
  TOK_SLASH,
  TOK_NEW,
  TOK_ABS,
  TOK_OTHERS,
  TOK_NULL,
  // 19
  TOK_LEFT_INTERPOLATED_STRING,
  TOK_LEFT_CURLY_BRACKET,
  TOK_RAISE,
  TOK_RIGHT_CURLY_BRACKET,
  TOK_DOT,
  TOK_APOSTROPHE,
  TOK_LEFT_BRACKET,
  TOK_LEFT_PAREN,
  TOK_DELTA,
  TOK_DIGITS,
  TOK_RANGE,
  TOK_RIGHT_PAREN,
  TOK_RIGHT_BRACKET,
  TOK_COMMA,
  // 33
  TOK_AND,
  TOK_OR,
  TOK_XOR,
  TOK_LESS,
  TOK_EQUAL,
  TOK_GREATER,
  TOK_NOT_EQUAL,
  TOK_GREATER_EQUAL,
  TOK_LESS_EQUAL,
  TOK_IN,
  TOK_NOT,
  TOK_BOX,
  TOK_COLON_EQUAL,
  TOK_COLON,
  TOK_GREATER_GREATER,
  // 48
  TOK_ABSTRACT,
  TOK_ACCESS,
  TOK_ALIASED,
  TOK_ALL,
  TOK_ARRAY,
  TOK_AT,
  TOK_BODY,
  TOK_CONSTANT,
  TOK_DO,
  TOK_IS,
  TOK_INTERFACE,
  TOK_LIMITED,
  TOK_OF,
  TOK_OUT,
  TOK_RECORD,
  TOK_RENAMES,
  TOK_REVERSE,
  TOK_SOME,
  TOK_TAGGED,
  TOK_THEN,
  TOK_LESS_LESS,
  // 69
  TOK_ABORT,
  TOK_ACCEPT,
  TOK_CASE,
  TOK_DELAY,
  TOK_ELSE,
  TOK_ELSIF,
  TOK_END,
  TOK_EXCEPTION,
  TOK_EXIT,
  TOK_GOTO,
  TOK_IF,
  TOK_PRAGMA,
  TOK_REQUEUE,
  TOK_RETURN,
  TOK_SELECT,
  TOK_TERMINATE,
  TOK_UNTIL,
  TOK_WHEN,
  // 87
  TOK_BEGIN,
  TOK_DECLARE,
  TOK_FOR,
  TOK_LOOP,
  TOK_WHILE,
  // 92
  TOK_ENTRY,
  TOK_PROTECTED,
  TOK_TASK,
  TOK_TYPE,
  TOK_SUBTYPE,
  TOK_OVERRIDING,
  TOK_SYNCHRONIZED,
  TOK_USE,
  TOK_FUNCTION,
  TOK_GENERIC,
  TOK_PACKAGE,
  TOK_PROCEDURE,
  TOK_PRIVATE,
  TOK_WITH,
  TOK_SEPARATE,
  // 107
  TOK_EOF,
  TOK_SEMICOLON,
  TOK_ARROW,
  TOK_VERTICAL_BAR,
  TOK_DOT_DOT,
  TOK_PROJECT,
  TOK_EXTENDS,
  TOK_EXTERNAL,
  TOK_EXTERNAL_AS_LIST,
  TOK_COMMENT,
  TOK_END_OF_LINE,
  TOK_SPECIAL,
  NO_TOKEN,
};
inline constexpr int Token_Kind_Count = NO_TOKEN + 1;  // 120

// The image of a kind, for example "TOK_INTEGER_LITERAL".
std::string_view Token_Image(Token_Kind t);

// The 73 reserved words, in their order of entry.
inline constexpr int Reserved_Word_Count = 73;
struct Reserved_Word {
  const char* Text;
  Token_Kind Kind;
};
extern const Reserved_Word Reserved_Words[Reserved_Word_Count];

// Stores each reserved word's token code as the byte information of its name
// (and fills the table behind Reserved_Word_Name_Of).
void Enter_Keywords();

// The name of the lower-case word after "TOK_" in T's image; the rest of the
// image must be upper-case letters only (a failed internal check otherwise).
Name_Id Token_Name_Of(Token_Kind t);

// The name of a reserved word's kind, No_Name for in, not, access, do,
// interface, some, overriding, synchronized and every kind that is no word.
// Filled by Enter_Keywords.
Name_Id Reserved_Word_Name_Of(Token_Kind t);

// '#' and '$': the characters that a scanner can return as TOK_SPECIAL.
inline bool Is_Special_Character(char c) { return c == '#' || c == '$'; }

// Token state: the part a caller captures to scan ahead and reinstates.
struct Scan_State {
  Source_Ptr Scan_Position = -1;
  Token_Kind Current_Token = NO_TOKEN;
  Source_Ptr Token_Position = -1;
  Source_Ptr Line_Position = -1;
  int16_t Token_Column = 0;
  uint32_t Running_Checksum = 0;
  Source_Ptr First_Nonblank_Position = -1;
  Types::Node_Id Token_Node_Ref = 0;
  Name_Id Token_Name_Ref = Types::No_Name;
  Token_Kind Previous_Token = NO_TOKEN;
  Source_Ptr Previous_Token_Position = 0;
};

// The whole state of the scanner, with its defaults: Initialize puts it
// back by assignment.
struct Scanner_State {
  Scan_State Token;
  Types::String_Id String_Literal_Value = 0;
  Types::Uint Int_Literal_Value = 0;
  Types::Ureal Real_Literal_Value = 0;
  Types::Character_Code Char_Literal_Code = 0;
  bool Based_Literal_Uses_Colon = false;
  bool Wide_Character_Found = false;
  bool Wide_Wide_Character_Found = false;
  bool Interpolated_String_Mode = false;
  bool Interpolated_Expression_Mode = false;
};
extern Scanner_State State;

// Each field by its own name, as the scanners read and set it.
constinit inline Source_Ptr& Scan_Position = State.Token.Scan_Position;
constinit inline Token_Kind& Current_Token = State.Token.Current_Token;
constinit inline Source_Ptr& Token_Position = State.Token.Token_Position;
constinit inline Source_Ptr& Line_Position = State.Token.Line_Position;
constinit inline int16_t& Token_Column = State.Token.Token_Column;
constinit inline uint32_t& Running_Checksum = State.Token.Running_Checksum;
constinit inline Source_Ptr& First_Nonblank_Position = State.Token.First_Nonblank_Position;
constinit inline Types::Node_Id& Token_Node_Ref = State.Token.Token_Node_Ref;
constinit inline Name_Id& Token_Name_Ref = State.Token.Token_Name_Ref;
constinit inline Token_Kind& Previous_Token = State.Token.Previous_Token;
constinit inline Source_Ptr& Previous_Token_Position = State.Token.Previous_Token_Position;
constinit inline Types::String_Id& String_Literal_Value = State.String_Literal_Value;
constinit inline Types::Uint& Int_Literal_Value = State.Int_Literal_Value;
constinit inline Types::Ureal& Real_Literal_Value = State.Real_Literal_Value;
constinit inline Types::Character_Code& Char_Literal_Code = State.Char_Literal_Code;
constinit inline bool& Based_Literal_Uses_Colon = State.Based_Literal_Uses_Colon;
constinit inline bool& Wide_Character_Found = State.Wide_Character_Found;
constinit inline bool& Wide_Wide_Character_Found = State.Wide_Wide_Character_Found;
constinit inline bool& Interpolated_String_Mode = State.Interpolated_String_Mode;
constinit inline bool& Interpolated_Expression_Mode = State.Interpolated_Expression_Mode;

Scan_State Capture_Scan_State();
void Reinstate_Scan_State(const Scan_State& s);

void Initialize();  // the token state's initial values

}  // namespace Scans
