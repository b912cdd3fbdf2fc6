// vornname: runs the compiler in its unit-listing mode over the files of
// given directories whose names match naming patterns, and writes the
// configuration pragmas that map every unit found to its file.  A command
// line that names a project file ("-P") is handed whole to wuxname.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/table.h"
#include "core/types.h"

namespace Vornname {

// One section of the command line ("--and" starts the next one): its source
// directories as written and its naming, excluded and foreign patterns, in
// the order given.
struct Naming_Section {
  std::vector<std::string> Dir_List;
  std::vector<std::string> Naming_Globs;
  std::vector<std::string> Excluded_Globs;
  std::vector<std::string> Foreign_Globs;
};

// The sections in command-line order; the last is the one being filled.
extern std::vector<Naming_Section> Arguments;
extern std::vector<std::string> Preprocessor_Switches;

extern std::string Pragmas_File_Path;  // "vorn.adc" unless "-c" or "-P" names one
extern bool Path_Given;
extern bool Project_Requested;
extern bool Help_Requested;
extern bool Usage_Shown;
extern bool Banner_Shown;
extern bool Very_Verbose_Mode;  // a second "-v"; the first sets Opt::Verbose_Reasons

// "-c", "-vorns", "-vornu", the preprocessor switches, "-x", "ada", and a
// last element that holds the path of the file being compiled.
extern std::vector<std::string> Compiler_Arguments;

// One file found, with one of the units that the compiler listed for it
// (Listed_Unit No_Name for a foreign source).  Unit_Position is 0 for the
// only unit of its file, else 1, 2, ... in listing order.
struct Found_Source {
  Types::File_Name_Id Listed_File;
  Types::Name_Id Listed_Unit;
  int32_t Unit_Position;
  bool Is_Spec;
};
extern constinit Tables::Table<Found_Source, 1, 10, 100> Sources;

// Verbose mode (the first "-v").
bool Verbose_Mode();

// The usage text, written at most once on the current output.
void Show_Naming_Usage();

// The program's units, initialised once in order, and its main procedure.
void Initialize_Units();
int Vornname();

}  // namespace Vornname
