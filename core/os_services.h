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

// Reads the process's file-creation mask, which the files created beside
// others take (File_Services::Initialize); called once at start-up, before
// any other thread runs.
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

}  // namespace OS_Services
