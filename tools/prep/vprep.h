// vornprep: the preprocessor's driver.  Reads the command line, sets up the
// preprocessor (its scanner instance, the message poster and the output file
// behind the preprocessor's hooks), reads the definition file, lists the
// symbols, and preprocesses one file into another or a directory tree into
// another.
#pragma once

#include <string>
#include <string_view>

#include "core/types.h"
#include "tools/prep/prep.h"

namespace VPrep {

using Types::Name_Id;

extern Name_Id Input_File_Name;
extern Name_Id Output_File_Name;
extern Name_Id Definition_File_Name;
extern Name_Id Input_Directory;
extern Name_Id Output_Directory;

// The scanner instance with the preprocessing features: line ends as
// tokens, '#' and '$' special, comments as tokens under -C, and the
// scanner's messages posted through the tool-message poster.
void Scan_Preprocessor_Token();

// Output_File_Name := Output_Directory, '/', and Input_File_Name with every
// '$' and letters that name a symbol without a string value replaced by the
// symbol's value.
void Make_Output_File_Name();

// The preprocessor set up behind the given hooks, with this scanner's
// features (line ends as tokens, '#' and '$' special) and no symbol.
void Set_Up_Preprocessor(const Prep::Preprocessor_Hooks& hooks);

// The program's units, initialised once in order, and its main procedure.
void Initialize_Units();
int Vornprep();

}  // namespace VPrep
