// The preprocessor's core: preprocessing symbols (the symbol table, the -D
// switch syntax, definition files and the sorted listing), condition
// expressions of #if and #elsif lines, and the line processing that turns one
// loaded source into its preprocessed form.
//
// The core names neither the scanner, nor the message poster, nor the output
// file: it reaches them through the hooks that the driver installs once
// (Install_Preprocessor_Hooks).  The scanner leaves its tokens in the token
// state of Scans; the special character of a TOK_SPECIAL token is read
// through the Special_Character hook's variable (see Prep_Hooks).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/types.h"
#include "source/scans.h"

namespace Prep {

using Types::Name_Id;
using Types::Source_Ptr;
using Types::String_Id;

// --- Options (all false at start; the driver sets them from its switches).
extern bool Replace_In_Comments;          // -C (acts in the scanner)
extern bool Unix_Line_Ends;               // -T
extern bool No_Deletion;                  // -a
extern bool Blank_Deleted_Lines;          // -b (and -r without -c)
extern bool Comment_Deleted_Lines;        // -c
extern bool Source_Reference_Pragma;      // -r
extern bool List_Preprocessing_Symbols;   // -s
extern bool Undefined_Symbols_Are_False;  // -u, -a

// --- Symbols.
struct Symbol_Record {
  Name_Id Symbol_Name = Types::No_Name;   // lower case: the key of every lookup
  Name_Id Display_Name = Types::No_Name;  // as written in the last definition stored
  bool From_Command_Line = false;
  bool Value_Is_String = false;
  String_Id Value = Types::No_String;
};

using Symbol_Index = int32_t;  // from 1; 0 means no symbol

// The symbol table, read only (Symbols()[i - 1] is entry i).
const std::vector<Symbol_Record>& Symbols();
Symbol_Index Symbol_Count();
const Symbol_Record& Symbol_At(Symbol_Index index);

// "True" and "False" in the string store, made by Enter_Boolean_Strings.
extern String_Id True_String;
extern String_Id False_String;

// --- Hooks.
struct Preprocessor_Hooks {
  void (*Post_Error)(std::string_view message, Source_Ptr location);
  void (*Next_Token)();
  void (*Ignore_Errors)(bool ignore);
  void (*Put_Output_Char)(char c);
  void (*End_Output_Line)();
  // Optional: appends a run of characters (Put_Output_Char for each when
  // null).
  void (*Put_Output_Text)(std::string_view text) = nullptr;
};

// The character of the last TOK_SPECIAL token; the scanner's instance sets
// it (the driver points this at its variable).
extern const char* Special_Character;

void Enter_Boolean_Strings();
// Records the hooks; Enter_Boolean_Strings must have run.
void Install_Preprocessor_Hooks(const Preprocessor_Hooks& hooks);
void Reset_Symbol_Table();
// The entry whose Symbol_Name is Name (lower case), 0 when none.
Symbol_Index Find_Symbol(Name_Id name);
// Stores a record at its symbol's entry, or in a new entry at the end.
void Store_Symbol(const Symbol_Record& record);

// A reserved word that may name a symbol becomes TOK_IDENTIFIER with its
// name in Token_Name_Ref.  Not: if, else, elsif, end, and, or, then, in,
// not, access, do, interface, some, overriding, synchronized.
void Keyword_As_Symbol();

// The record of one -D argument (the text after -D); every error ends the
// tool with its message (status 4).
Symbol_Record Define_Symbol_From_Switch(std::string_view text);

// Parses the definition file the scanner has been started on and enters its
// definitions; errors are posted.
void Read_Definition_File();

// The listing of -s, through the output writer.
void List_Symbols_Sorted();
bool Symbol_Name_Less(Symbol_Index left, Symbol_Index right);

// --- Conditions.
bool Evaluate_Condition(bool evaluate, bool complemented);
bool Strings_Equal_Ignoring_Case(String_Id left, String_Id right);
// The value of a symbol's text as an integer: an Ada integer literal
// (decimal or based, underscores, exponent) with an optional sign and
// surrounding blanks, fitting in 32 bits.
bool Integer_Value_Of(std::string_view text, int32_t& value);

// --- Line processing.
// Preprocesses the source the scanner has been started on (its first
// character at First).
void Preprocess_Source(Source_Ptr first);
// True while the tokens of a directive line are read: comments there are
// never scanned as text, whatever -C says.
bool Scanning_Directive_Line();
// The depth of the open #if blocks (0 between files).
int32_t Nesting_Depth();
void Reset_Nesting();

void Initialize();

}  // namespace Prep
