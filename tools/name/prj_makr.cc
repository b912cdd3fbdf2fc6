#include "tools/name/prj_makr.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/file_services.h"
#include "core/namet.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/process_services.h"
#include "toolkit/temp_files.h"
#include "toolkit/vidorud.h"
#include "tools/name/file_globs.h"

namespace Prj_Makr {

std::vector<std::string> Processed_Directories;
std::string Compiler_Program;

namespace {

using Vornname::Found_Source;
using Vornname::Sources;

std::vector<File_Globs::Compiled_Glob> Naming_Globs;
std::vector<File_Globs::Compiled_Glob> Excluded_Globs;
std::vector<File_Globs::Compiled_Glob> Foreign_Globs;

[[noreturn]] void Fail(std::string_view message) { Vidorud::Fail_With_Message(message, false); }

bool Very_Verbose() { return Vornname::Very_Verbose_Mode; }

void Compile_All(const std::vector<std::string>& patterns,
                 std::vector<File_Globs::Compiled_Glob>& into) {
  into.clear();
  for (const std::string& p : patterns) {
    into.emplace_back();
    // Every pattern was validated when the command line was read.
    if (!File_Globs::Compile_Glob(p, into.back())) Fail("invalid regular expression \"" + p + "\"");
  }
}

bool Any_Matches(const std::vector<File_Globs::Compiled_Glob>& globs, std::string_view name) {
  for (const File_Globs::Compiled_Glob& g : globs)
    if (File_Globs::Matches(g, name)) return true;
  return false;
}

void Put_Checking_Line(std::string_view entry) {
  Output::Put_String("   Checking \"");
  Output::Put_String(entry);
  Output::Put_String("\": ");
  Output::Put_Line_End();
}

// Runs the compiler on Dir/Entry and records the units it lists.
void Compile_File(const std::string& dir, const std::string& entry, Types::File_Name_Id file) {
  if (Compiler_Program.empty()) {
    std::string name = Osint::Program_Name("zql", "vornname");
    auto found = OS_Services::Locate_Program_On_Path(name);
    if (!found) Fail("could not locate zql");
    Compiler_Program = *found;
  }

  int fd;
  Types::Name_Id temp_name;
  Temp_Files::Make_Temp_File(fd, temp_name);
  if (fd == -1) Fail("could not create temporary file");
  std::string temp = Namet::Name_Text(temp_name);

  Vornname::Compiler_Arguments.back() = dir + "/" + entry;
  Process_Services::Spawn_Options options;
  options.Stdout_File = temp;
  options.Stderr_File = temp;
  Output::Flush_Buffer();
  bool success = Process_Services::Spawn_And_Wait(Compiler_Program, Vornname::Compiler_Arguments,
                                                  options) == 0;

  // The listing is read through the descriptor made with the file, so that
  // it is the file created here whatever happens to its name.
  std::string listing;
  bool read = File_Services::Rewind(fd) && File_Services::Read_Rest(fd, listing);
  // A compiler that failed may have failed to write its listing (a full
  // file system): what the file holds is then no listing, and the units
  // it lacks would be lost from the pragmas file.  A write of our own
  // tells, at the end of the file that is removed anyway.
  int write_error = 0;
  if (read && !success) write_error = Temp_Files::Byte_Write_Error(fd);
  File_Services::Close(fd);
  Temp_Files::Delete_Temp_File(temp);
  if (!read) Fail("could not read temporary file " + temp);
  if (write_error != 0)
    Fail("could not write temporary file " + temp + ": " + std::strerror(write_error));

  const int32_t first = Sources.Last_Index();
  if (listing.empty()) {
    if (Vornname::Verbose_Mode() && !success) Output::Put_String("      (process died) ");
  } else {
    for (const Listed_Unit& u : Units_Of_Listing(listing)) {
      if (!u.Acceptable) {
        if (Very_Verbose())
          Output::Put_String_Line("      listed unit name not usable in a pragma, ignored");
        continue;
      }
      Sources.Add_Item(Found_Source{file, Namet::Find_Name_For_Text(u.Unit), 0, u.Is_Spec});
    }
  }

  const int32_t last = Sources.Last_Index();
  if (last == first) {
    if (Vornname::Verbose_Mode()) Output::Put_String_Line("      not a unit");
    return;
  }
  if (last - first >= 2)
    for (int32_t k = first + 1; k <= last; ++k) Sources[k].Unit_Position = k - first;
  if (Vornname::Verbose_Mode()) {
    for (int32_t k = first + 1; k <= last; ++k) {
      Output::Put_String(Sources[k].Is_Spec ? "      spec of " : "      body of ");
      Output::Put_String(Namet::Name_View(Sources[k].Listed_Unit));
      Output::Put_Line_End();
    }
  }
}

}  // namespace

void Initialize() {
  Processed_Directories.clear();
  Compiler_Program.clear();
  Naming_Globs.clear();
  Excluded_Globs.clear();
  Foreign_Globs.clear();
}

void Start_Section(const Vornname::Naming_Section& section) {
  Compile_All(section.Naming_Globs, Naming_Globs);
  Compile_All(section.Excluded_Globs, Excluded_Globs);
  Compile_All(section.Foreign_Globs, Foreign_Globs);
  Processed_Directories.clear();
}

void End_Section() {
  Naming_Globs.clear();
  Excluded_Globs.clear();
  Foreign_Globs.clear();
}

void Scan_Naming_Directory(const std::string& dir) {
  for (const std::string& done : Processed_Directories)
    if (done == dir) return;
  if (Vornname::Verbose_Mode()) {
    Output::Put_String("Processing directory \"");
    Output::Put_String(dir);
    Output::Put_Char('"');
    Output::Put_Line_End();
  }
  Processed_Directories.push_back(dir);

  // The entries are read first and taken in the order of their names, so
  // that the pragmas file does not depend on how the file system happens to
  // order a directory (nor on files that appear in it during the scan).
  std::vector<std::string> entries;
  if (!File_Services::List_Directory(dir, entries)) Fail("cannot open directory \"" + dir + "\"");
  std::sort(entries.begin(), entries.end());

  for (const std::string& entry : entries) {
    std::string folded = entry;
    Osint::Fold_File_Name_Case(folded);
    if (!File_Services::Is_Regular_File(dir + "/" + entry)) continue;
    if (Has_Control_Character(entry)) {
      // Such a name could not stand in a pragma as it is.
      if (Very_Verbose())
        Output::Put_String_Line("   skipping a file whose name holds a control character");
      continue;
    }
    Types::File_Name_Id file = Namet::Find_Name_For_Text(entry);

    if (Any_Matches(Excluded_Globs, folded)) {
      if (Very_Verbose()) {
        Put_Checking_Line(entry);
        Output::Put_String_Line("excluded");
      }
    } else if (Any_Matches(Naming_Globs, folded)) {
      if (Vornname::Verbose_Mode()) Put_Checking_Line(entry);
      Compile_File(dir, entry, file);
    } else {
      if (Very_Verbose()) Put_Checking_Line(entry);
      if (Any_Matches(Foreign_Globs, folded)) {
        if (Very_Verbose()) Output::Put_String_Line("foreign source");
        Sources.Add_Item(Found_Source{Namet::Find_Name_For_Text(folded), Types::No_Name, 0, false});
      } else if (Very_Verbose()) {
        Output::Put_String_Line("no match");
      }
    }
  }
}

// --- The listing.

bool Read_Unit_Line(std::string_view line, std::string& unit, bool& is_spec) {
  size_t close = line.find(')');
  // Positions from 1: the first ')' at 13 at least, and "Unit" in front.
  if (close == std::string_view::npos || close + 1 < 13 || line.substr(0, 4) != "Unit")
    return false;
  const size_t p = close + 1;
  unit = std::string(line.substr(5, p - 7 - 5));
  is_spec = line.substr(p - 6, 6) == "(spec)";
  return true;
}

bool Is_Pragma_Unit_Name(std::string_view unit) {
  if (unit.empty()) return false;
  for (size_t i = 0; i < unit.size(); ++i) {
    unsigned char code = static_cast<unsigned char>(unit[i]);
    char c = unit[i];
    bool ok = c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '[' ||
              c == '\\' || c == ']' || c == '^' || c == '_' || (code >= 96 && code != 127);
    if (!ok && c == '"')
      ok = (i > 0 && unit[i - 1] == '[') || (i + 1 < unit.size() && unit[i + 1] == ']');
    if (!ok) return false;
  }
  return true;
}

bool Has_Control_Character(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return true;
  return false;
}

std::vector<Listed_Unit> Units_Of_Listing(std::string_view listing) {
  constexpr size_t Piece = 1'000;
  std::vector<Listed_Unit> units;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string_view::npos) end = listing.size();
    for (size_t p = start; p < end; p += Piece) {
      std::string_view line = listing.substr(p, std::min(Piece, end - p));
      Listed_Unit u{"", false, false};
      if (Read_Unit_Line(line, u.Unit, u.Is_Spec)) {
        u.Acceptable = Is_Pragma_Unit_Name(u.Unit);
        units.push_back(std::move(u));
      }
    }
    start = end + 1;
  }
  return units;
}

}  // namespace Prj_Makr
