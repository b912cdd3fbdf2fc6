// What the stand-in compiler takes from the host and from the tool set's
// shared services: source stamps, source checksums, the normalised switch
// components of the A lines, the search paths and the run time's
// directories, and child programs.
//
// Stamps, search paths, relocation and program lookup are the OS
// interface's and checksums the project's checksum scanner's, so that the
// tools and the stand-in find the same files and agree byte for byte; the
// A lines hold the build tool's normalised switch components.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace Standin_Host {

// Runs the initialisation of the shared units that the services below use,
// once, in unit order.
void Initialize();

// Modification time of a file as YYYYMMDDHHMMSS in UTC, clamped to
// SOURCE_DATE_EPOCH when that is set; 14 blanks when there is no file.
std::string File_Stamp(const std::string& path);
// The same for a file whose modification time Read_File gave.
std::string Stamp_Of_Modification_Time(int64_t modification_time);

// The checksum recorded in D lines for a source file, and for the text of
// one already read (the same value, without reading the file again).
uint32_t Source_Checksum(const std::string& path);
uint32_t Text_Checksum(const std::string& text);

// The normalised components that one compiler switch is recorded as (the
// build tool's switch normalisation; none for a switch it leaves out).
std::vector<std::string> Switch_Components(const std::string& switch_text);

// Selects the run time named by --RTS= as the tools do: its source and
// object directories (Osint::Runtime_Dir_Of, relative names tried under the
// current directory, the relocated run-time prefix and its "rts-" form)
// replace the default ones.  Returns "" or the tools' message ("RTS path not
// valid: missing adainclude directory", ...).
std::string Select_Run_Time(const std::string& rts);

// The OS interface's source search path for one compilation: entry 0 the
// directory of Source (searched unless No_Primary_Dir, "-I-"), then the
// Include_Dirs ("-I"), then Osint::Add_Default_Dirs (ADA_INCLUDE_PATH and the
// run time's source directories, left out under No_Standard_Dirs,
// "-nostdinc").  A mapping file, when named, is consulted first.  The
// object search path is left empty: a compilation reads sources only.
void Set_Source_Search_Path(const std::string& source, const std::vector<std::string>& include_dirs,
                            bool no_primary_dir, bool no_standard_dirs,
                            const std::string& mapping_file);

// The path of a source file found along that path, or "".
std::string Find_Source(const std::string& simple_name);

// Reads the naming pragmas of "vorn.adc" (looked for as the tools look for
// it, along the source search path) into the tool set's unit file-name
// tables.  Returns "" or the message of a syntax error in it, as
// "vorn.adc:<line>:<column>: error: <text>".
std::string Read_Naming_Pragmas();

// The file name that the tool set's naming rules give a unit: a mapping
// file's entry, an explicit Source_File_Name pragma, else the naming
// patterns (the defaults crunch predefined units: ada.calendar gives
// a-calend.ads, and a user's a.b gives a~b.ads).  Unit is lower case and
// dotted; Kind is 's' for the spec, 'b' for the body; Subunit asks for a
// subunit's file.
std::string Unit_File_Name(const std::string& unit, char kind, bool subunit = false);

// The unit's index in a file of several units (an explicit pragma's
// Index), 0 when it has none.
int Explicit_Unit_Index(const std::string& unit, char kind);

// The library file that goes with a source: its name up to the last '.',
// "~<index>" when Unit_Index is not 0, then ".ali".
std::string Library_File_Name(const std::string& source, int unit_index);

// The run time's object directories (each ending in "/"): those of the run
// time selected by Select_Run_Time, else those under the relocated
// installation (its "ada_object_path" list, else its adalib/).
std::vector<std::string> Run_Time_Object_Dirs();

// A program on PATH (the OS interface's lookup), or "".
std::string Locate_On_Path(const std::string& name);

// Runs a program with an argument vector (argument 0 included) through the
// process services, and waits: its exit status, -1 when it could not be
// started or died by a signal.  The program leads a process group of its
// own.  When Interrupted is set while it runs, the whole group is stopped,
// and Run_Program returns -1 only once the program and every process it
// started have ended, so that none of them writes a file afterwards.
int Run_Program(const std::string& path, const std::vector<std::string>& args);

// Set by the interrupt handler (SIGINT, SIGTERM, SIGHUP); Run_Program stops
// its child when it is set.
extern volatile sig_atomic_t Interrupted;

// Installs Handler for SIGINT, SIGTERM and SIGHUP (those not ignored), and
// makes this process the one that the orphans of its children are handed
// to, so that Run_Program can wait for them.
void Install_Interrupt_Handler(void (*handler)(int));

// For the interrupt handler: stops the process group that Run_Program waits
// for.
void Stop_Running_Child();

// Reads a whole file (not a directory); its modification time, taken from
// the status of the file read, into Modification_Time when that is given.
bool Read_File(const std::string& path, std::string& text, int64_t* modification_time = nullptr);
std::string Directory_Of(const std::string& path);  // with "/", or "" for none
std::string Simple_Name(const std::string& path);

}  // namespace Standin_Host
