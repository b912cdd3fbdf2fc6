// The stand-in's compile mode: from a source and the compiler switches to
// the library file (as records for the library-file writer) and the C text
// of the object.  Nothing is written here; the driver writes the results.
#pragma once

#include <string>
#include <vector>

#include "libinfo/ali_writer.h"

namespace Standin_Compile {

struct Options {
  std::string Source;                          // as given on the command line
  std::vector<std::string> Include_Dirs;       // -I<dir>, in order
  bool No_Primary_Dir = false;                 // -I-
  bool No_Standard_Dirs = false;               // -nostdinc
  bool Run_Time_Given = false;                 // --RTS=
  std::string Run_Time;                        // its value
  std::string Mapping_File;                    // -vornem=
  bool Ignore_Config_File = false;             // -vornA: no naming pragmas of "vorn.adc"
  int Unit_Index = 0;                          // -vorneI<n>
  std::string Object;                          // -o
  bool Semantics_Only = false;                 // -vornc
  bool Syntax_Only = false;                    // -vorns
  bool Empty_Objects = false;                  // ZQL_STANDIN_OBJECTS=empty
  std::vector<std::string> Recorded_Switches;  // the switches the A lines record
};

struct Result {
  std::vector<std::string> Errors;  // "file:line:col: error: text"
  Ali_Writer::Library_File Library;
  std::string Library_Path;
  std::string Object_Path;
  bool Write_Library = false;
  bool Make_Object = false;
  std::string C_Text;  // the object's C translation (code mode)
};

// True when the compilation succeeded (Errors empty).
bool Compile(const Options& options, Result& result);

// Link names shared with the binder-body translation.
std::string Link_Name(const std::string& unit_name);  // "a.b" -> "a__b"
std::string Elaboration_Symbol(const std::string& unit_name, bool is_body);

// A C string literal holding the bytes of Text.
std::string C_String_Literal(const std::string& text);

}  // namespace Standin_Compile
