// The binder's output and list files: the two files of the generated main
// program ("b~<main>.ads"/".adb" or the "-o" name), written line by line,
// the "-A=" and "-O=" list files, and the main files of the command line.
#pragma once

#include <string_view>

#include "core/types.h"

namespace Bind_Files {

// Records that the running tool is the binder; called at start-up.
void Initialize();

// Creates the spec ('s') or body ('b') of the generated program from NAME
// (the "-o" name, or empty for the default from the current main file) and
// makes it the target of Write_Generated_Line; its name, entered in the
// name table.  Fatal "Cannot create: <name>" on failure.
Types::File_Name_Id Create_Generated_File(std::string_view name, char kind);
// Writes TEXT and one line feed, nothing added or removed.
void Write_Generated_Line(std::string_view text);
void Close_Generated_File();
// Deletes the generated file that is open (a failed generation).
void Delete_Generated_File();
// The name of the generated file last created (No_File before the first).
Types::File_Name_Id Last_Generated_File();

// The current main-file index (from 1) in the command line's main files,
// kept by the main-file half (Next_Main_ALI_File moves it to the file
// taken, Set_File_Index sets it); the generated files' default names
// derive from the main file at it.  0 until set: the first main file.
extern int32_t Current_Main_File_Index;

// Sends the output writer to a new list file until Close_Listing_File;
// fatal when the file cannot be created.
void Open_Listing_File(std::string_view file_name);
// The same, false (and output unchanged) when the file cannot be created.
bool Try_Open_Listing_File(std::string_view file_name);
void Close_Listing_File();

bool More_Main_ALI_Files();
Types::File_Name_Id Next_Main_ALI_File();
void Set_File_Index(int index);

}  // namespace Bind_Files
