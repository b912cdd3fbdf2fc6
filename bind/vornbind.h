// vornbind: reads the library files of the main units named on the command
// line and of their whole closure, checks that they are consistent, asks
// for an elaboration order and writes the main program that elaborates the
// units in that order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Vornbind {

// The arguments of an argument file ("@file"): one a line, the line's end
// (LF, or CR LF) not included; empty lines are skipped; a line that starts
// with a double quote must end with one, and the text between them is the
// argument.  A line "@name" names a further argument file, expanded in
// place.  A file that cannot be opened (or is no regular file) gives no
// argument; a file that includes itself, directly or through others, and an
// unclosed quote end the binder (status 4) naming the file.
void Expand_Argument_File(const std::string& file_name, std::vector<std::string>& arguments);

// Hands every argument of the command line to the switch scanner in the
// order they take effect (each argument file expanded where it stands,
// empty arguments and a lone "@" left out) and returns them in that order.
std::vector<std::string> Scan_Command_Line(int argc, char** argv);

// The program's units, initialised once in order, and its main procedure,
// which returns the process status on a normal return.
void Initialize_Units();
int Vornbind();

}  // namespace Vornbind
