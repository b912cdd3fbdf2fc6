// Sources against library files: one table of the distinct sources that the
// D lines of the files read name, the first stale source of a library file
// (by time stamps, or by checksums under "-m"), and the binder's reading of
// the library files of every withed unit.
#pragma once

#include <cstdint>

#include "core/osint.h"
#include "core/table.h"
#include "core/types.h"
#include "libinfo/ali.h"
#include "libinfo/checksum_scanner.h"

namespace ALI::Util {

using Types::File_Name_Id;

struct Source_Entry {
  File_Name_Id Sfile;
  Osint::Time_Stamp_Text Time_Stamp;  // from disk when found, else a library file's
  bool Found_On_Disk;
  File_Name_Id Stamp_Origin;  // the source itself, or the library file
  bool Stamps_Agree;
  bool Checksums_Agree;
  Checksum_Word Source_Checksum;  // recorded by the last library file registered
};
static_assert(sizeof(Source_Entry) == 32, "a source entry holds 32 bytes");

extern constinit Tables::Table<Source_Entry, 1, 1000, 200> Source;

// Withed units that belong to a library with an interface ("SL").
extern bool Interface_Library_Seen;
bool Is_Interface_Library_Unit(File_Name_Id lib_file);

// Start-up of the source records (the checksum scanner has its own
// Initialize).
void Initialize_Source_Records();

// Sets the name infos of the sources back to 0 and empties the table and the
// interface-library set.
void Reset_Source_Records();

void Register_Sources_Of_Library(ALI_Index A);
void Register_Sources_Of_All_Libraries();

// The first source of A, in D-line order, that is missing (unless Read_Only)
// or whose stamp differs from A's record; No_Name when none.
File_Name_Id Find_Stale_Source(ALI_Index A, bool Read_Only = false);

// Register_Sources_Of_Library (A) then Find_Stale_Source (A, Read_Only), in
// one look-up of each dependency's source record.
File_Name_Id Register_Sources_And_Find_Stale(ALI_Index A, bool Read_Only = false);

// The checksum of the source found along the source path; No_Checksum when
// it is not found or cannot be read.
Checksum_Word Compute_File_Checksum(File_Name_Id Source_File);

inline bool Source_Checksums_Equal(Checksum_Word c1, Checksum_Word c2) {
  return c1 == c2 && c1 != No_Checksum;
}

// Reads, recursively, the library files of the units that A's units with.
void Load_Imported_Libraries(ALI_Index A);

}  // namespace ALI::Util
