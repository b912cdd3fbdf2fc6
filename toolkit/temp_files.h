// The build tool's temporary files: made in the directory that TMPDIR names
// (when it is an absolute path of an existing directory) or in the current
// directory, each under a new name "VORN-TEMP-nnnnnn.TMP", created by its
// full path exclusively, without following a symbolic link, mode 0600.
#pragma once

#include <string>

#include "core/types.h"

namespace Temp_Files {

void Initialize();  // Choose_Temp_Directory (True)
void Choose_Temp_Directory(bool use_environment);
const std::string& Temp_Directory();

// FD an open descriptor (the caller closes it) and NAME the file's full,
// normalised path; -1 and No_Name on failure, after the line "could not
// create temporary file in " and the directory on the current output.
// The file is removed if an interrupt signal ends the program before
// Delete_Temp_File (or Keep_Temp_File) is called on it.
void Make_Temp_File(int& fd, Types::Name_Id& name);

// The same without any message; the path in PATH ("" on failure).
int Create_Temp_File_Quietly(std::string& path);

// Removes the temporary file PATH; Keep_Temp_File only lets it outlive an
// interrupt.
void Delete_Temp_File(const std::string& path);
void Keep_Temp_File(const std::string& path);

// The error (ENOSPC when the system gave none) of one byte written at the
// current position of the temporary file FD, 0 when it went: a compiler
// that failed may have failed to write its listing, where a full disk
// takes no byte more.
int Byte_Write_Error(int fd);

}  // namespace Temp_Files
