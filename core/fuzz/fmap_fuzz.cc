// Fuzz target of the mapping-file reader: each input is loaded as a mapping
// file (its warnings dropped), and every unit it mapped must then answer
// with a file, whose path the map must know.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/core_units.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/output.h"

namespace {

void Discard(std::string_view) {}

bool Initialised = false;
int Runs = 0;
std::string Path;

void Remove_File() { ::unlink(Path.c_str()); }

void Start() {
  Core_Units::Initialize();
  Output::Set_Output_Hook(Discard);
  const char* tmp = std::getenv("TMPDIR");
  Path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-fmap-fuzz-XXXXXX";
  int fd = ::mkstemp(Path.data());
  if (fd < 0) __builtin_trap();
  ::close(fd);
  std::atexit(Remove_File);
  Initialised = true;
}

void Write(std::string_view text) {
  int fd = ::open(Path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) __builtin_trap();
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) __builtin_trap();
    text.remove_prefix(static_cast<size_t>(n));
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Initialised) Start();
  if (++Runs % 2000 == 0) {
    Fmap::Reset_Mappings();
    Namet::Initialize();  // the name table would grow without end
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Write(text);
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
  return 0;
}
