// What the stand-in compiler takes from the host and from the tool set's
// shared services: source stamps, source checksums, the normalised switch
// components of the A lines, the run time's directories, and child programs.
//
// SEAMS: the stamps, the run time's directories and the program search are
// to come from the OS interface, the checksum from the project's checksum
// scanner, and the switch components from the switch normalisation unit.
// Until those land, the provisional versions below stand in for them; each
// is marked "provisional" where it is defined.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Standin_Host {

// Modification time of a file as YYYYMMDDHHMMSS in UTC, clamped to
// SOURCE_DATE_EPOCH when that is set; 14 blanks when there is no file.
std::string File_Stamp(const std::string& path);

// The checksum recorded in D lines for a source text.
uint32_t Source_Checksum(const std::string& text);

// The normalised components that one compiler switch is recorded as.
std::vector<std::string> Switch_Components(const std::string& switch_text);

// The run time's source and object directories (each ending in "/"): those
// named by --RTS= when Rts is not empty, else the default ones of the
// installation that Own_Path (argument 0) belongs to.  Empty when not found.
struct Runtime_Dirs {
  std::string Include;
  std::string Objects;
};
Runtime_Dirs Find_Runtime(const std::string& own_path, const std::string& rts);

// A program on PATH, or empty.
std::string Locate_On_Path(const std::string& name);

// Runs a program with an argument vector (argument 0 included), waits, and
// returns its exit status (-1 when it could not be started or died by a
// signal).  With Stdout_Fd >= 0 the child's standard output goes there.
int Run_Program(const std::string& path, const std::vector<std::string>& args, int stdout_fd = -1);

// Set by the SIGINT handler; Run_Program stops its child when it is set.
extern volatile int Interrupted;

bool Read_File(const std::string& path, std::string& text);
bool Is_Regular_File(const std::string& path);
bool Is_Directory(const std::string& path);
std::string Directory_Of(const std::string& path);  // with "/", or "" for none
std::string Simple_Name(const std::string& path);

}  // namespace Standin_Host
