// Platform file and program services that the OS interface builds on:
// locating a program on PATH, normalising a path name, and the current
// directory.  Each goes through a replaceable service table, so that tests
// can substitute them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace OS_Services {

// Reads the process's file-creation mask, which Create_File_Beside applies;
// called once at start-up, before any other thread runs (reading the mask
// means setting it and putting it back).
void Initialize();

struct Service_Table {
  // The path of an executable regular file named Name: Name itself when it
  // holds a directory separator, otherwise the first match along PATH.
  std::optional<std::string> (*Locate_Program_On_Path)(std::string_view name);
  // The absolute form of Name (relative names are taken from Directory, or
  // from the current directory when Directory is empty), with symbolic
  // links resolved as far as the path exists and "." and ".." components
  // folded; letter case is kept.
  std::string (*Normalize_Pathname)(std::string_view name, std::string_view directory);
  // The current directory, or nothing when it cannot be determined.
  std::optional<std::string> (*Get_Current_Dir)();
};

// The platform's own services.
extern const Service_Table Platform_Services;

// Replace the services (tests); Reset_Services puts the platform's back.
void Set_Services(const Service_Table& services);
void Reset_Services();

std::optional<std::string> Locate_Program_On_Path(std::string_view name);
std::string Normalize_Pathname(std::string_view name, std::string_view directory = {});
std::optional<std::string> Get_Current_Dir();
// The absolute PATH with its "." and ".." components folded, without
// looking at the file system (links kept); "/" for the root.
std::string Fold_Dot_Components(std::string_view path);
// Puts the directory of COMMAND_NAME (made absolute, links resolved) in
// front of PATH, so that the programs beside a tool are found first; a
// command name without a directory leaves PATH alone.
void Put_Command_Directory_On_Path(std::string_view command_name);

// Writes all LENGTH characters at DATA to FD, retrying interrupted and
// partial writes.  False on a real error or on a write that makes no
// progress.
bool Write_All(int fd, const char* data, size_t length);

// Reads up to LENGTH characters from FD into INTO, retrying interrupted
// reads and stopping at the end of the file; GOT receives the count read.
// False on a read error (GOT then holds what was read before it).
bool Read_Up_To(int fd, char* into, int64_t length, int64_t& got);

// Appends the rest of FD's file to TEXT, retrying interrupted reads.  False
// on a read error.
bool Read_Rest(int fd, std::string& text);

// Creates a new file in the directory of PATH under a short name of its own
// (so that a PATH near the system's length limit still gets one), open for
// writing, closed on exec, with MODE less the umask read by Initialize (read
// on first use when Initialize has not run).  TEMPORARY receives the name.
// The descriptor, or -1 with errno set (the file is removed again when its
// mode cannot be set).
int Create_File_Beside(std::string_view path, int mode, std::string& temporary);

}  // namespace OS_Services
