/*
 * Holds the token tables of the Ada scanners and the one token state that scanner and callers
 * share. Enter_Keywords links the reserved words to the name table in both directions: a name's
 * byte information gives its token kind, and Keyword_Names gives the name for a kind. It has to
 * run after Initialize, which clears Keyword_Names again. The state lives in State, whose Token
 * part can be copied out and put back to scan ahead.
 */
#include "source/scans.h"

#include "core/namet.h"

namespace Scans {

namespace {

// Indexed by Token_Kind, so the strings must stand in the order of the enumeration. Token_Name_Of
// also derives words from them, so the spelling after "TOK_" matters as well.
constexpr const char* Images[Token_Kind_Count] = {
    "TOK_INTEGER_LITERAL",
    "TOK_REAL_LITERAL",
    "TOK_STRING_LITERAL",
    "TOK_CHAR_LITERAL",
    "TOK_OPERATOR_SYMBOL",
    "TOK_IDENTIFIER",
    "TOK_AT_SIGN",
    "TOK_DOUBLE_ASTERISK",
    "TOK_AMPERSAND",
    "TOK_MINUS",
    "TOK_PLUS",
    "TOK_ASTERISK",
    "TOK_MOD",
    "TOK_REM",
    "TOK_SLASH",
    "TOK_NEW",
    "TOK_ABS",
    "TOK_OTHERS",
    "TOK_NULL",
    "TOK_LEFT_INTERPOLATED_STRING",
    "TOK_LEFT_CURLY_BRACKET",
    "TOK_RAISE",
    "TOK_RIGHT_CURLY_BRACKET",
    "TOK_DOT",
    "TOK_APOSTROPHE",
    "TOK_LEFT_BRACKET",
    "TOK_LEFT_PAREN",
    "TOK_DELTA",
    "TOK_DIGITS",
    "TOK_RANGE",
    "TOK_RIGHT_PAREN",
    "TOK_RIGHT_BRACKET",
    "TOK_COMMA",
    "TOK_AND",
    "TOK_OR",
    "TOK_XOR",
    "TOK_LESS",
    "TOK_EQUAL",
    "TOK_GREATER",
    "TOK_NOT_EQUAL",
    "TOK_GREATER_EQUAL",
    "TOK_LESS_EQUAL",
    "TOK_IN",
    "TOK_NOT",
    "TOK_BOX",
    "TOK_COLON_EQUAL",
    "TOK_COLON",
    "TOK_GREATER_GREATER",
    "TOK_ABSTRACT",
    "TOK_ACCESS",
    "TOK_ALIASED",
    "TOK_ALL",
    "TOK_ARRAY",
    "TOK_AT",
    "TOK_BODY",
    "TOK_CONSTANT",
    "TOK_DO",
    "TOK_IS",
    "TOK_INTERFACE",
    "TOK_LIMITED",
    "TOK_OF",
    "TOK_OUT",
    "TOK_RECORD",
    "TOK_RENAMES",
    "TOK_REVERSE",
    "TOK_SOME",
    "TOK_TAGGED",
    "TOK_THEN",
    "TOK_LESS_LESS",
    "TOK_ABORT",
    "TOK_ACCEPT",
    "TOK_CASE",
    "TOK_DELAY",
    "TOK_ELSE",
    "TOK_ELSIF",
    "TOK_END",
    "TOK_EXCEPTION",
    "TOK_EXIT",
    "TOK_GOTO",
    "TOK_IF",
    "TOK_PRAGMA",
    "TOK_REQUEUE",
    "TOK_RETURN",
    "TOK_SELECT",
    "TOK_TERMINATE",
    "TOK_UNTIL",
    "TOK_WHEN",
    "TOK_BEGIN",
    "TOK_DECLARE",
    "TOK_FOR",
    "TOK_LOOP",
    "TOK_WHILE",
    "TOK_ENTRY",
    "TOK_PROTECTED",
    "TOK_TASK",
    "TOK_TYPE",
    "TOK_SUBTYPE",
    "TOK_OVERRIDING",
    "TOK_SYNCHRONIZED",
    "TOK_USE",
    "TOK_FUNCTION",
    "TOK_GENERIC",
    "TOK_PACKAGE",
    "TOK_PROCEDURE",
    "TOK_PRIVATE",
    "TOK_WITH",
    "TOK_SEPARATE",
    "TOK_EOF",
    "TOK_SEMICOLON",
    "TOK_ARROW",
    "TOK_VERTICAL_BAR",
    "TOK_DOT_DOT",
    "TOK_PROJECT",
    "TOK_EXTENDS",
    "TOK_EXTERNAL",
    "TOK_EXTERNAL_AS_LIST",
    "TOK_COMMENT",
    "TOK_END_OF_LINE",
    "TOK_SPECIAL",
    "NO_TOKEN",
};
// The array takes its size from Token_Kind_Count, so this pins the number of kinds and says
// nothing about order. A new kind needs its string at the matching position and a new number here.
static_assert(sizeof(Images) / sizeof(Images[0]) == 120);

// Filled by Enter_Keywords.
Name_Id Keyword_Names[Token_Kind_Count];

}  // namespace

// Enter_Keywords looks the words up in this order, and a later entry of the same kind would
// replace an earlier one in Keyword_Names. The texts are lower case, the form that Token_Name_Of
// produces.
const Reserved_Word Reserved_Words[Reserved_Word_Count] = {
    {"abort", TOK_ABORT},
    {"abs", TOK_ABS},
    {"abstract", TOK_ABSTRACT},
    {"accept", TOK_ACCEPT},
    {"access", TOK_ACCESS},
    {"and", TOK_AND},
    {"aliased", TOK_ALIASED},
    {"all", TOK_ALL},
    {"array", TOK_ARRAY},
    {"at", TOK_AT},
    {"begin", TOK_BEGIN},
    {"body", TOK_BODY},
    {"case", TOK_CASE},
    {"constant", TOK_CONSTANT},
    {"declare", TOK_DECLARE},
    {"delay", TOK_DELAY},
    {"delta", TOK_DELTA},
    {"digits", TOK_DIGITS},
    {"do", TOK_DO},
    {"else", TOK_ELSE},
    {"elsif", TOK_ELSIF},
    {"end", TOK_END},
    {"entry", TOK_ENTRY},
    {"exception", TOK_EXCEPTION},
    {"exit", TOK_EXIT},
    {"for", TOK_FOR},
    {"function", TOK_FUNCTION},
    {"generic", TOK_GENERIC},
    {"goto", TOK_GOTO},
    {"if", TOK_IF},
    {"in", TOK_IN},
    {"is", TOK_IS},
    {"limited", TOK_LIMITED},
    {"loop", TOK_LOOP},
    {"mod", TOK_MOD},
    {"new", TOK_NEW},
    {"not", TOK_NOT},
    {"null", TOK_NULL},
    {"of", TOK_OF},
    {"or", TOK_OR},
    {"others", TOK_OTHERS},
    {"out", TOK_OUT},
    {"package", TOK_PACKAGE},
    {"pragma", TOK_PRAGMA},
    {"private", TOK_PRIVATE},
    {"procedure", TOK_PROCEDURE},
    {"protected", TOK_PROTECTED},
    {"raise", TOK_RAISE},
    {"range", TOK_RANGE},
    {"record", TOK_RECORD},
    {"rem", TOK_REM},
    {"renames", TOK_RENAMES},
    {"requeue", TOK_REQUEUE},
    {"return", TOK_RETURN},
    {"reverse", TOK_REVERSE},
    {"select", TOK_SELECT},
    {"separate", TOK_SEPARATE},
    {"subtype", TOK_SUBTYPE},
    {"tagged", TOK_TAGGED},
    {"task", TOK_TASK},
    {"terminate", TOK_TERMINATE},
    {"then", TOK_THEN},
    {"type", TOK_TYPE},
    {"until", TOK_UNTIL},
    {"use", TOK_USE},
    {"when", TOK_WHEN},
    {"while", TOK_WHILE},
    {"with", TOK_WITH},
    {"xor", TOK_XOR},
    {"interface", TOK_INTERFACE},
    {"overriding", TOK_OVERRIDING},
    {"synchronized", TOK_SYNCHRONIZED},
    {"some", TOK_SOME},
};

// The check comes before the indexing, so a value cast from outside the enumeration fails instead
// of reading past Images.
std::string_view Token_Image(Token_Kind t) {
  Types::Internal_Check(t < Token_Kind_Count, "scans.cc: token kind out of range");
  return Images[t];
}

void Enter_Keywords() {
  for (Name_Id& n : Keyword_Names) n = Types::No_Name;
  for (const Reserved_Word& w : Reserved_Words) {
    Name_Id n = Namet::Find_Name_For_Text(w.Text);
    Namet::Set_Name_Byte_Info(n, w.Kind);
    Keyword_Names[w.Kind] = n;
  }
  // These eight lose only the way from kind to name. The byte information set in the loop above
  // stays, so their names still lead to their token kinds.
  for (Token_Kind t : {TOK_IN, TOK_NOT, TOK_ACCESS, TOK_DO, TOK_INTERFACE, TOK_SOME, TOK_OVERRIDING,
                       TOK_SYNCHRONIZED})
    Keyword_Names[t] = Types::No_Name;
}

// Works from the image and not from Keyword_Names, so it needs no Enter_Keywords and also answers
// for the eight kinds blanked there. TOK_BEGIN gives "begin"; TOK_AT_SIGN fails at its underscore
// and NO_TOKEN at the prefix.
Name_Id Token_Name_Of(Token_Kind t) {
  std::string_view image = Token_Image(t);
  Types::Internal_Check(image.substr(0, 4) == "TOK_",
                        "scans.cc: Token_Name_Of of a kind without TOK_");
  // The longest text after "TOK_" has 24 characters, so the loop can store without a bound check;
  // a kind with a longer word would need a larger array.
  char word[32];
  size_t length = 0;
  for (char c : image.substr(4)) {
    Types::Internal_Check(c >= 'A' && c <= 'Z',
                          "scans.cc: Token_Name_Of of a kind that is no word");
    word[length++] = static_cast<char>(c - 'A' + 'a');
  }
  return Namet::Find_Name_For_Text(std::string_view(word, length));
}

// Unlike Token_Image, this answers No_Name for a kind out of range instead of failing.
Name_Id Reserved_Word_Name_Of(Token_Kind t) {
  return t < Token_Kind_Count ? Keyword_Names[t] : Types::No_Name;
}

// The references in scans.h are bound to the fields of this object, so new values must be assigned
// into it. Constant initialisation makes it usable from other units' static initialisers.
constinit Scanner_State State;

Scan_State Capture_Scan_State() { return State.Token; }

// Puts back the Token part alone: literal values, wide character flags and interpolation modes
// keep what the scan ahead left in them.
void Reinstate_Scan_State(const Scan_State& s) { State.Token = s; }

void Initialize() {
  State = Scanner_State{};
  for (Name_Id& n : Keyword_Names) n = Types::No_Name;
}

}  // namespace Scans
