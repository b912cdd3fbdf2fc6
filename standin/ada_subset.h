// The stand-in compiler's recogniser of a small Ada subset.
//
// Every mode recognises the compilation units of a file: context clauses,
// unit headers (generic, private, package, package body, procedure, function,
// separate, instantiations, renamings) and library-level pragmas, skipping
// the declarations and statements between them by their block structure.
// In code mode the declarations and statements of the units are recognised
// too, as far as the subset goes: subprogram declarations and parameterless
// subprogram bodies in packages, "null;", Put_Line / Put / New_Line of
// Ada.Text_IO and calls of parameterless procedures.
#pragma once

#include <string>
#include <vector>

namespace Ada_Subset {

enum class Token_Kind { Identifier, Keyword, String, Character, Number, Delimiter, End_Of_File };

struct Token {
  Token_Kind Kind = Token_Kind::End_Of_File;
  std::string Text;  // identifiers and keywords in lower case; strings without quotes
  int Line = 1;
  int Column = 1;
};

struct Error {
  int Line = 1;
  int Column = 1;
  std::string Text;
};

// Splits a source into tokens (comments dropped).  False with Err on a lexical
// error.
bool Scan_Tokens(const std::string& text, std::vector<Token>& tokens, Error& err);

struct With_Clause {
  std::string Unit;  // lower case, dotted
  bool Is_Limited = false;
  bool Is_Private = false;
  bool Elaborate = false;
  bool Elaborate_All = false;
  int Line = 1;
  int Column = 1;
};

enum class Statement_Kind { Null, Put_Line, Put, New_Line, Call };

struct Statement {
  Statement_Kind Kind = Statement_Kind::Null;
  std::string Text;        // Put_Line / Put: the string's characters
  std::string Name;        // Call: the name as written, lower case, dotted
  bool Qualified = false;  // Ada.Text_IO.Put_Line rather than Put_Line
  int Line = 1;
  int Column = 1;
};

struct Subprogram {
  std::string Name;  // lower case
  bool Is_Function = false;
  bool Has_Parameters = false;
  bool Has_Body = false;
  bool Is_Separate = false;  // "is separate;"
  bool Is_Imported = false;  // pragma Import names it
  std::vector<Statement> Statements;
  int Line = 1;
  int Column = 1;
};

enum class Unit_Kind {
  Package_Spec,
  Package_Body,
  Subprogram_Spec,
  Subprogram_Body,
  Package_Instantiation,
  Subprogram_Instantiation,
  Package_Renaming,
  Subprogram_Renaming,
};

struct Unit {
  Unit_Kind Kind = Unit_Kind::Package_Spec;
  std::string Name;             // lower case, dotted; for a subunit its own simple name
  std::string Separate_Parent;  // "separate (P)": the parent, lower case; empty otherwise
  bool Is_Generic = false;
  bool Is_Private = false;  // "private package"
  bool Is_Function = false;
  bool Has_Parameters = false;
  bool Pure = false;
  bool Preelaborate = false;
  bool Elaborate_Body = false;
  std::vector<With_Clause> Withs;
  std::vector<std::string> Uses;  // "use" clauses of the context and of the unit
  // Code mode: what the subset understands.
  std::vector<Subprogram> Subprograms;  // declared or defined at the unit's level
  std::vector<Statement> Statements;    // body statements (package or subprogram)
  bool Has_Begin = false;
  int Line = 1;  // where the unit (its context clause) starts
  int Column = 1;
  int Last_Line = 1;
};

// Recognises every compilation unit of the tokens.  With Code_Mode the
// insides of the units are recognised too, and anything beyond the subset is
// an error.  False with Err on the first error.
bool Recognise_Units(const std::vector<Token>& tokens, bool code_mode, std::vector<Unit>& units,
                     Error& err);

// The text of a source file and its name, recognised in one go.
bool Recognise_Source(const std::string& text, bool code_mode, std::vector<Unit>& units,
                      Error& err);

// The line of the first "pragma Stand_In_Error;" (letter case ignored), or 0.
int Find_Error_Marker(const std::string& text);

// Default file naming: "a.b_c" -> "a-b_c" (then ".ads" / ".adb").
std::string Default_File_Stem(const std::string& unit_name);

}  // namespace Ada_Subset
