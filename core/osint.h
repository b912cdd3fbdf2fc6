// The OS interface: which tool is running and under what name, the names
// of its companion programs, fatal messages and exit statuses, the guarded
// output file, and the relocation of the installation.  The file half of
// the unit (search paths, lookup, reading, stamps) and its main files and
// file-name operations are declared in the headers included at the end, so
// that this header gives the whole unit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/types.h"

namespace Osint {

using Types::File_Name_Id;
using Types::Name_Id;
using Types::Path_Name_Id;

enum Exit_Kind : uint8_t {
  E_Success = 0,
  E_Warnings = 1,
  E_No_Code = 2,
  E_No_Compile = 3,
  E_Errors = 4,
  E_Fatal = 5,
  E_Abort = 6,
};

enum Tool_Kind : uint8_t {
  Compiler = 0,
  Binder = 1,
  Make = 2,
  Vornls = 3,
  Unspecified = 4,
};

extern Tool_Kind Running_Tool_Kind;

// The whole unit's initialisation (once, after the name table).
void Initialize();

// Records the running tool; a second call fails with "Set_Program called twice".
void Set_Program(Tool_Kind kind);

// Shared_Name_Buffer := argument 0 without its directory, and without a
// final ".exe" (any letter case) when that name is longer than 4 characters.
void Load_Program_Name();
// Writes that name with A..Z lowered on the current output, without a line
// end; the shared name buffer is left as it was.
void Put_Program_Name();

// The name under which companion Nam is looked for on PATH: the target, a
// hyphen, Nam and "-14".  First checks that the running tool's own name is
// Prog, optionally with the target and a hyphen in front (or a part ending
// in ":" or "/") and "-14" behind; otherwise fails.
std::string Program_Name(std::string_view nam, std::string_view prog);

// Writes "<own name>: <message>" on standard error and ends with status 4.
[[noreturn]] void Fail_Tool(std::string_view message);

// Ends the process at once with the status of the kind (E_Success and
// E_Warnings 0, E_No_Code 6, E_No_Compile 1, E_Errors 5, E_Fatal 4; any
// other kind aborts).  Nothing is flushed: callers end their line first.
[[noreturn]] void Terminate_With_Code(Exit_Kind kind);
int Exit_Status_Of(Exit_Kind kind);  // -1 for the kinds that abort

// The guarded output file.  Create_Output_File creates the file named by
// Shared_Name_Buffer (through a temporary file beside it; "Cannot create: "
// and the name on failure) and returns its descriptor, which the caller
// keeps in Guarded_Output_Descriptor.  Write_Output_Line writes a text and a
// line feed to it ("error: disk full writing <name>", status 4, on a short
// write).  Close_Output_File closes it and renames it to its name: only then
// does the file appear.
enum class File_Mode : uint8_t { Text, Binary };
int Create_Output_File(File_Mode mode);
extern int Guarded_Output_Descriptor;
extern File_Name_Id Guarded_Output_Name;
void Write_Output_Line(std::string_view text);
void Close_Output_File();
[[noreturn]] void Report_Disk_Full();

// "-l<name>-14".
std::string Shared_Library_Switch(std::string_view name);

// Relocation of the installation.  Relocate_Configured_Path: when Path
// begins with Prefix and an installation root is known, the root followed
// by the rest of Path; otherwise Path.  Its first call works out the root
// (PLMQ_ROOT, else the tool's own location).  Relocate_Run_Time_Path
// relocates Path through the key "ZQL" (ZQL_ROOT).  Installation_Prefix_Of
// gives the root that an executable's path implies ("" when none).
std::string Relocate_Configured_Path(std::string_view prefix, std::string_view path);
std::string Relocate_Run_Time_Path(std::string_view path);
std::string Installation_Prefix_Of(std::string_view exec_path);
std::string Installation_Root();  // works out the root when not yet done

}  // namespace Osint

#include "core/osint_files.h"
#include "core/osint_search.h"
#include "core/osint_stamps.h"
