// vornls: the library browser.  It lists what the library-information files
// of compiled units say: the object, unit and source of each file, whether
// each source still matches what was compiled, and on request the sources a
// unit depends on, the unit attributes and the restrictions in force; or
// the same facts as keyed lines for other programs (-V).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/osint.h"
#include "core/types.h"

namespace Vornls {

// The options of one run, set by the command line and read by the listing.
struct Options {
  bool Show_Objects = true;
  bool Show_Sources = true;
  bool Show_Units = true;
  bool Column_Selection_Made = false;
  bool Include_Internal_Units = false;
  bool List_Dependencies = false;
  bool Keyed_Listing = false;
  bool License_Asked = false;
  bool Usage_Asked = false;
  bool Verbose = false;
};

// The verdict on one source dependency, in the order of the usage text.
enum File_Status : uint8_t {
  Status_Unchanged,
  Status_Checksum_Equal,
  Status_Not_Found,
  Status_Modified,
  Status_Hidden,
};
std::string_view Short_Status(File_Status status);  // 5 characters
std::string_view Long_Status(File_Status status);

// The restriction's name in mixed case: NO_IO gives No_Io.
std::string Put_Restriction_Name(int32_t id);

// Reads the library-information files of the command-line names and writes
// the listing; ends the program (or returns after the keyed listing).
int List_Files(const Options& options, Osint::Exit_Kind pending);

// Writes the usage text on the current output.
void Show_Browser_Usage();

// Start-up: the units in order, this tool registered as the browser.
void Register_Browser_Tool();
void Initialize_Units();
int Vornls();

}  // namespace Vornls
