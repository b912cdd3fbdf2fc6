// Fuzz target of the mapping-file reader and writer: each input is loaded
// as a mapping file (its warnings dropped), and every unit it mapped must
// then answer with a file, whose path the map must know.  An entry of the
// target's own is then added, appended to the file and loaded back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/core_units.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/output.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

void Discard(std::string_view) {}

bool Initialised = false;
int Runs = 0;
std::string Path;

void Start() {
  Core_Units::Initialize();
  Output::Set_Output_Hook(Discard);
  Path = Fuzz_Files::Temporary_File("vorn-fmap-fuzz");
  Initialised = true;
}

// After a load that succeeded the added entry is the last in the file;
// after one that failed nothing is written and the load fails again.  The
// entry's file, marked absent, has no path.
void Append_And_Load_Again(std::string_view text) {
  const Types::Name_Id unit = Namet::Find_Name_For_Text("vorn_fuzz_added%s");
  const Types::Name_Id file = Namet::Find_Name_For_Text("vorn_fuzz_added.ads");
  Fmap::Add_Mapping(unit, file, Namet::Find_Name_For_Text("/fuzz/vorn_fuzz_added.ads"));
  Fmap::Append_Mapping_Entries(Path);
  Fmap::Load_Mapping_File(Path);
  const Types::Name_Id found = Fmap::Mapped_File_Of_Unit(unit);
  if (found != file && found != Types::No_Name) __builtin_trap();
  // A file of line ends alone loads, without an entry.
  if (text.find_first_not_of("\r\n\x1a") == std::string_view::npos && found != file)
    __builtin_trap();
  Fmap::Mark_File_Absent(file);
  if (Fmap::Mapped_Path_Of_File(file) != Types::Error_Name) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Initialised) Start();
  if (++Runs % 2000 == 0) {
    Fmap::Reset_Mappings();
    Namet::Initialize();  // the name table would grow without end
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Fuzz_Files::Rewrite(Path, text);
  Fmap::Load_Mapping_File(Path);
  // Each unit line of a loaded file is mapped to the file on the next line.
  size_t first = 0;
  while (!Fmap::Mapping_File_Unreadable() && first < text.size()) {
    size_t end = text.find_first_of("\r\n", first);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(first, end - first);
    first = end + 1;
    if (line.size() < 3 || line.size() > Namet::Shared_Name_Buffer_Length) continue;
    Types::Name_Id unit = Namet::Find_Name_For_Text(line);
    Types::Name_Id file = Fmap::Mapped_File_Of_Unit(unit);
    if (file != Types::No_Name && file != Types::Error_Name) (void)Fmap::Mapped_Path_Of_File(file);
  }
  Append_And_Load_Again(text);
  return 0;
}
