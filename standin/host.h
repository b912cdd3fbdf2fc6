// What the stand-in compiler takes from the host and from the tool set's
// shared services: source stamps, source checksums, the normalised switch
// components of the A lines, the run time's directories, and child programs.
//
// The stamps come from the OS interface and the checksums from the
// project's checksum scanner, so that the tools and the stand-in agree byte
// for byte.  SEAMS: the source search and the run time's directories are
// still the stand-in's own (marked "provisional"), to be replaced by the OS
// interface's search paths, and the switch components by the switch
// normalisation unit when it lands.
#pragma once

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

// The checksum recorded in D lines for a source file.
uint32_t Source_Checksum(const std::string& path);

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
