// The stand-in compiler's unit-listing mode ("-c -vorns -vornu"): one line
// on standard output for each compilation unit of the source, for each
// block of configuration pragmas, and for a Source_Reference pragma at its
// head, in the text format the naming tool and the source splitter read:
//
//   Source_Reference pragma for file "orig.ada"
//   Configuration pragmas at line 1, file offset 0
//   Unit Pkg.Child (spec) line 3, file offset 41, file name pkg-child.ads
//   Unit Pkg.Child (body) line 9, file offset 130, SR, file name pkg-child.adb
//
// The first item of a file starts at offset 0 (so that the file's heading
// comments and its byte-order mark stay with it); a later item starts at
// the line after the previous item's last line, or at its first token when
// that stands on the same line.  A unit's name is written as it is spelled
// in the source; its file name is the default one ("-" for ".", ".ads" /
// ".adb"), shortened by the file-name cruncher to the "-vornk<n>" limit.
// Configuration pragmas are the leading pragmas of a unit's context (or of
// a file without units) whose names are configuration pragmas; other
// pragmas stay part of the unit.  Below a Source_Reference pragma, line
// numbers are those of the file the pragma names.
//
// Errors go to standard error as "file:line:col: error: text" (status 1);
// the units recognised before the error are listed all the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Unit_Listing {

// The listing of a source text and its diagnostics (Simple_Name is the name
// they carry).  True when the text has no error.
bool List_Units(const std::string& text, const std::string& simple_name, int32_t maximum_length,
                std::string& listing, std::vector<std::string>& errors);

// The listing mode of the driver: reads Source, writes the listing on
// standard output and the diagnostics on standard error; returns the exit
// status.  Crunch_Switch: the last "-vornk<n>" switch, or "" for no limit; a
// count that is not a positive decimal number is an error (status 1).
int Run(const std::string& source, const std::string& crunch_switch);

}  // namespace Unit_Listing
