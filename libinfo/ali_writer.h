// Writer of well-formed library-information files.
//
// A library file is described by plain records that mirror its lines, in the
// order the format requires; Render_Library_File gives the exact text and
// Write_Library_File puts it on disk through a temporary file and a rename.
// The stand-in compiler writes its library files with it, and the reader's
// tests use it for round trips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ali_Writer {

inline constexpr const char* Current_Version = "VORN Lib v14";

// M line.  Priority, time slice and CPU are written only when not -1; the
// encoding letter is written whenever something follows the kind.
struct Main_Line {
  char Kind = 'P';  // 'P' procedure, 'F' function
  int32_t Priority = -1;
  int32_t Time_Slice = -1;
  int32_t CPU = -1;
  char Encoding = 'b';
  bool Write_Encoding = true;  // false: the line ends after the kind ("M P")
};

// One of the restrictions 90 to 99 of the positional R line.
struct Valued_Restriction {
  bool Applies = false;
  int32_t Value = 0;
  bool Violated = false;
  int32_t Count = 0;
  bool Count_Is_Lower_Bound = false;  // the '+' after the count
};

// An RR or RV line of the named form.
struct Named_Restriction {
  bool Violation = false;  // RV (true) or RR (false)
  std::string Name;        // upper case, as in the restriction list
  bool Has_Value = false;  // restrictions 90 to 99
  int32_t Value = 0;
  bool Count_Is_Lower_Bound = false;  // RV only
};

struct Restrictions_Part {
  bool Named_Form = false;
  // Positional form: 'r', 'v' or 'n' for the restrictions 0 to 89.
  std::string Boolean_States = std::string(90, 'n');
  Valued_Restriction Valued[10];
  // Named form: the lines after "RN".
  std::vector<Named_Restriction> Named;
  // "R <name>" lines of No_Dependence restrictions.
  std::vector<std::string> No_Dependences;
};

struct Interrupt_State_Line {
  int32_t Interrupt = 0;
  char State = 'u';
  int32_t Pragma_Line = 0;
};

struct Dispatching_Line {
  char Policy = 'F';
  int32_t First_Priority = 0;
  int32_t Last_Priority = 0;
  int32_t Pragma_Line = 0;
};

// W (with), Y (limited with) or Z line.  Without a source file the line holds
// only the unit name.
struct With_Line {
  char Key = 'W';
  std::string Unit_Name;    // "pkg%s" or "pkg%b"
  std::string Source_File;  // empty: no files
  std::string Library_File;
  bool Elaborate = false;           // E
  bool Elaborate_All = false;       // EA
  bool Elab_All_Desirable = false;  // AD
  bool Elab_Desirable = false;      // ED
};

struct Note_Line {
  char Kind = 'a';
  int32_t Line = 1;
  int32_t Column = 1;
  std::string File;  // empty: the unit's source
  std::string Text;  // empty: none
};

struct Unit_Line {
  std::string Unit_Name;    // "pkg%s" or "pkg%b"
  std::string Source_File;  // simple file name
  std::string Version = "00000000";
  std::vector<std::string> Attributes;  // two-letter codes, in order
  std::vector<With_Line> Withs;
  bool Has_Stacks_Line = false;  // T line
  int32_t Primary_Stacks = 0;
  int32_t Secondary_Stacks = 0;
  std::vector<std::string> Linker_Options;  // one L line each, raw text
  std::vector<Note_Line> Notes;
};

struct Source_Dependency {
  std::string File;   // quoted on output when it needs it
  std::string Stamp;  // 14 characters YYYYMMDDhhmmss (or the old 12)
  uint32_t Checksum = 0;
  std::string Unit_Or_Subunit;  // "pkg%s" / "pkg%b", a subunit name, or empty
  int32_t Reference_Line = 0;   // 0: no source reference
  std::string Reference_File;
};

struct Signature {
  std::string Name;
  std::string Scope;
  int32_t Line = 1;
  int32_t Column = 1;
  std::string Locations = "none";
};

struct Graph_Line {
  char Kind = 'a';                  // 'a' attributes, 'c' construct, 'r' relation
  char Encoding = 'e';              // 'a'
  char Construct_Kind = 'Z';        // 'c'
  char Spec_Placement = 'Z';        // 'c'
  char Body_Placement = 'Z';        // 'c'
  char Relation_Kind = 'a';         // 'r'
  std::string Extra_Name = "none";  // 'r'
  Signature First;                  // 'c': the construct; 'r': the invoker
  Signature Target;                 // 'r'
};

struct Library_File {
  std::string Version = Current_Version;
  bool Has_Main_Line = false;
  Main_Line Main;
  std::vector<std::string> Arguments;      // A lines
  std::vector<std::string> Kernels;        // K lines
  std::vector<std::string> Configuration;  // P codes, two characters each
  Restrictions_Part Restrictions;
  std::vector<Interrupt_State_Line> Interrupt_States;
  std::vector<Dispatching_Line> Dispatching;
  std::vector<Unit_Line> Units;     // at most two: body, then spec
  std::vector<std::string> Tokens;  // E lines
  std::vector<Source_Dependency> Dependencies;
  std::vector<Graph_Line> Graph;
  std::vector<std::string> Cross_References;  // X lines, each after "X "
};

// The exact text of the file (every line ends with a line feed).
std::string Render_Library_File(const Library_File& file);

// Text fragments, for tests that assemble lines by hand.
std::string Render_Checksum(uint32_t checksum);  // 8 lower-case hex digits
std::string Quote_File_Name_If_Needed(const std::string& name);
std::string Escape_Linker_Option(const std::string& text);  // the text between the quotes

// Writes the file through a temporary file beside it and a rename.  On
// failure returns false with the reason in Error and leaves no file behind
// (an existing file of that name is kept unchanged).
bool Write_Library_File(const std::string& path, const Library_File& file, std::string& error);

// The same for any text that users keep (objects made without a compiler).
bool Write_File_Atomically(const std::string& path, const std::string& text, std::string& error,
                           int mode = 0644);

}  // namespace Ali_Writer
