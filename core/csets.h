// Identifier characters and letter folding of the identifier character set
// in force (Opt::Identifier_Char_Set_Code).
#pragma once

#include <cstdint>

namespace Csets {

// All zero until Build_Character_Tables runs.
extern bool Identifier_Char_Table[256];  // may the character appear in an identifier
extern char Fold_Upper_Table[256];       // upper-case form; ' ' outside identifiers
extern char Fold_Lower_Table[256];       // lower-case form; identity outside identifiers

void Initialize();  // clears the tables

// Fills the tables from Identifier_Char_Set_Code ('1' to '5', '9', 'p',
// '8', 'f', 'n', 'w'), Language_Version_In_Force and Wide_Char_Method.  Any
// other code raises PROGRAM_ERROR.
void Build_Character_Tables();

inline bool Is_Identifier_Char(char c) {
  return Identifier_Char_Table[static_cast<unsigned char>(c)];
}
inline char Fold_Upper(char c) { return Fold_Upper_Table[static_cast<unsigned char>(c)]; }
inline char Fold_Lower(char c) { return Fold_Lower_Table[static_cast<unsigned char>(c)]; }

// C differs from its upper-case fold: lower-case letters, and every
// character outside identifiers except the blank.
inline bool Is_Small_Letter(char c) { return c != Fold_Upper(c); }
// C differs from its lower-case fold: the upper-case letters with a partner.
inline bool Is_Capital_Letter(char c) { return c != Fold_Lower(c); }

}  // namespace Csets
