/*
 * Keeps the list of main files from the command line and derives file names from one another by
 * editing their text. Files are appended to two parallel vectors and taken in order by a cursor;
 * taking one also sets the primary directory, Main_Only_In_Primary_Dir and Current_Main_File,
 * which the path lookup reads. The name operations fetch a name's text, edit it and enter the
 * result in the name table, so that table must be initialised first. Initialize_Main_Files empties
 * the list and clears the executable extension.
 */
#include "core/osint_files.h"

#include <vector>

#include "core/namet.h"
#include "core/osint.h"
#include "core/program.h"

namespace Osint {

namespace {

// The main files with their unit indexes; Capacity slots are kept, grown
// by doubling.
constinit std::vector<std::string> Main_Names;
constinit std::vector<int32_t> Main_Indexes;
int32_t Main_Count = 0;
// Slot of the next file to take; it stays within 0 .. Main_Count, and slots from Main_Count on are
// spare room.
int32_t Main_Cursor = 0;
// Unit index of the file last taken; -1 before the first take, or when that file was added without
// one.
int32_t Taken_Index = -1;

std::string Executable_Extension;

char Fold_Char(char c) {
  // Where char is signed, bytes above 127 are negative and would miss the ranges below. Byte 215,
  // the multiplication sign, is left out of them because it has no lower case.
  unsigned char u = static_cast<unsigned char>(c);
  if ((u >= 'A' && u <= 'Z') || (u >= 192 && u <= 214) || (u >= 216 && u <= 222))
    return static_cast<char>(u + 32);
  return c;
}

// Looks only at the first limit characters, from the back. The test comes before the decrement, so
// the unsigned index stops at 0 without wrapping.
size_t Last_Separator(std::string_view text, size_t limit) {
  for (size_t i = limit; i-- > 0;)
    if (Separates_Directories(text[i])) return i;
  return std::string_view::npos;
}

// Equal texts get the same id this way, so names such as Current_Main_File can be compared by id.
File_Name_Id Find(std::string_view text) { return Namet::Find_Name_For_Text(text); }

}  // namespace

void Initialize_Main_Files() {
  // One slot for each argument after the program name and two to spare: an argument count of 5
  // gives 6 slots, a count of 0 or 1 gives 2.
  size_t room =
      static_cast<size_t>(Program::Argument_Count > 1 ? Program::Argument_Count - 1 : 0) + 2;
  Main_Names.assign(room, std::string());
  Main_Indexes.assign(room, -1);
  Main_Count = 0;
  Main_Cursor = 0;
  Taken_Index = -1;
  Executable_Extension.clear();
}

void Add_Command_Line_File(std::string_view name, int32_t index) {
  if (static_cast<size_t>(Main_Count) >= Main_Names.size()) {
    // An empty vector starts at 2 slots, since doubling 0 would leave no room for the store below.
    size_t grown = Main_Names.empty() ? 2 : Main_Names.size() * 2;
    Main_Names.resize(grown);
    Main_Indexes.resize(grown, -1);
  }
  Main_Names[Main_Count] = name;
  Main_Indexes[Main_Count] = index;
  ++Main_Count;
}

bool Files_Remain() { return Main_Cursor < Main_Count; }
int32_t Current_File_Index() { return Taken_Index; }
int32_t Command_Line_File_Count() { return Main_Count; }
std::string First_Command_Line_File() { return Main_Count > 0 ? Main_Names[0] : std::string(); }
std::string Command_Line_File(int32_t position) {
  return position >= 1 && position <= Main_Count ? Main_Names[position - 1] : std::string();
}

File_Name_Id Take_Next_File() {
  Types::Internal_Check(Files_Remain(), "osint: Take_Next_File without a file left");
  std::string file = Main_Names[Main_Cursor];
  Taken_Index = Main_Indexes[Main_Cursor];
  ++Main_Cursor;

  size_t slash = Last_Separator(file, file.size());
  if (slash != std::string::npos && slash + 1 == file.size()) Fail_Tool("File name missing");
  // The directory keeps its separator because the lookup joins directory and file by plain
  // concatenation: "src/a.adb" splits into "src/" and "a.adb".
  std::string dir = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string simple = slash == std::string::npos ? file : file.substr(slash + 1);

  switch (Running_Tool_Kind) {
    case Compiler:
      Set_Primary_Directory(Source, dir);
      Main_Only_In_Primary_Dir = true;
      break;
    case Make:
      Set_Primary_Directory(Source, dir);
      // A bare "m.adb" may still be found along the whole search path; "src/m.adb" is tied to
      // "src/".
      Main_Only_In_Primary_Dir = !dir.empty();
      break;
    case Binder:
    case Vornls:
      // An empty directory becomes "./" here, whereas the source cases above leave it empty.
      Set_Primary_Directory(Library, Dir_Name_With_Separator(dir));
      break;
    case Unspecified:
      break;
  }

  // Only the simple name is folded; the directory was recorded above with its letter case intact.
  Fold_File_Name_Case(simple);
  Current_Main_File = Find(simple);

  // Without_Suffix hands back the very same id when there is nothing to strip, so equal ids mean a
  // name without a suffix.
  if (Running_Tool_Kind == Make && Without_Suffix(Current_Main_File) == Current_Main_File) {
    // The body suffix is tried first and wins when both files exist; when neither is found the
    // bare name stays.
    for (std::string_view suffix : {".adb", ".ads"}) {
      File_Name_Id candidate = Find(simple + std::string(suffix));
      File_Attributes attr;
      if (Find_Path_Cached(candidate, Source, attr) != Types::No_Name) {
        Current_Main_File = candidate;
        break;
      }
    }
  }
  return Current_Main_File;
}

File_Name_Id Library_File_Of(File_Name_Id source, int32_t unit_index) {
  std::string name = Namet::Name_Text(source);
  size_t dot = name.rfind('.');
  // A leading dot is no suffix: ".profile" stays whole and gives ".profile.ali", not ".ali".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (unit_index != 0) name += "~" + std::to_string(unit_index);
  name += '.';
  name += Library_Suffix;
  return Find(name);
}

namespace {

// The text of the object file's name being made, its storage kept.
std::string Object_Name;

}  // namespace

File_Name_Id Object_File_Of_Text(std::string_view lib_file) {
  // Library_Suffix is held without its dot, hence the one more. The bound keeps the subtraction
  // below from wrapping: "ab" drops 2 characters, not 4.
  const size_t drop = std::min(lib_file.size(), Library_Suffix.size() + 1);
  Object_Name.assign(lib_file.substr(0, lib_file.size() - drop));
  Object_Name += Object_Suffix;
  return Namet::Enter_Name_For_Text(Object_Name);
}

File_Name_Id Object_File_Of(File_Name_Id lib_file) {
  if (lib_file == Types::No_Name) return Types::No_Name;
  return Object_File_Of_Text(Namet::Name_View(lib_file));
}

namespace {

// The last directory given: a build asks for the directory of one library
// file after another, mostly in the same directory.  Good while the name
// table's generation stays the same.
constinit File_Name_Id Last_Directory = Types::No_Name;
constinit uint32_t Last_Directory_Generation = 0;

}  // namespace

File_Name_Id Directory_Of(File_Name_Id name) {
  std::string_view text = Namet::Name_View(name);
  size_t slash = Last_Separator(text, text.size());
  std::string dir = slash == std::string_view::npos ? std::string(".") + Directory_Separator
                                                    : std::string(text.substr(0, slash + 1));
  // The generation is compared before the stored id is used, since an id from an earlier state of
  // the table may no longer stand for this text.
  if (Last_Directory != Types::No_Name && Last_Directory_Generation == Namet::Table_Generation() &&
      Namet::Name_View(Last_Directory) == dir)
    return Last_Directory;
  Last_Directory = Find(dir);
  Last_Directory_Generation = Namet::Table_Generation();
  return Last_Directory;
}

// The result is a view into path and lives no longer than the text behind it.
std::string_view Directory_Of_Text(std::string_view path) {
  const size_t slash = Last_Separator(path, path.size());
  return path.substr(0, slash == std::string_view::npos ? 0 : slash + 1);
}

std::string_view Without_Directory_Text(std::string_view path) {
  return path.substr(Directory_Of_Text(path).size());
}

File_Name_Id Without_Directory(File_Name_Id name) {
  std::string text = Namet::Name_Text(name);
  if (text.size() <= 1) return name;
  // The last character is left out of the search, so a final separator does not count: "p/q/"
  // gives "q/", and "a/" comes back whole.
  size_t slash = Last_Separator(text, text.size() - 1);
  if (slash == std::string::npos) return name;
  return Find(std::string_view(text).substr(slash + 1));
}

File_Name_Id Without_Suffix(File_Name_Id name) {
  std::string text = Namet::Name_Text(name);
  if (text.size() < 2) return name;
  size_t dot = text.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return Namet::Enter_Name_For_Text(std::string_view(text).substr(0, dot));
}

File_Name_Id Append_To_File_Name(File_Name_Id name, std::string_view suffix) {
  return Find(Namet::Name_Text(name) + std::string(suffix));
}

void Set_Executable_Extension(std::string_view extension) { Executable_Extension = extension; }

std::string Add_Executable_Suffix_Text(std::string_view name, bool only_if_no_suffix) {
  const std::string& suffix = Executable_Extension;
  if (suffix.empty()) return std::string(name);
  if (name.empty()) return suffix;
  if (only_if_no_suffix) {
    for (size_t i = name.size(); i-- > 0;) {
      // Stops at the directory part, so the dot in "d.x/prog" does not pass for a suffix.
      if (Separates_Directories(name[i])) break;
      if (name[i] == '.') return std::string(name);
    }
  }
  // The strict comparison asks for at least one character before the suffix: with extension
  // ".exe", the name ".exe" becomes ".exe.exe".
  if (suffix.size() < name.size() &&
      File_Names_Match(name.substr(name.size() - suffix.size()), suffix))
    return std::string(name);
  return std::string(name) + suffix;
}

File_Name_Id Add_Executable_Suffix(File_Name_Id name, bool only_if_no_suffix) {
  if (name == Types::No_Name) return Types::No_Name;
  std::string text = Namet::Name_Text(name);
  std::string result = Add_Executable_Suffix_Text(text, only_if_no_suffix);
  // An unchanged name keeps its own id, with no further table lookup.
  return result == text ? name : Find(result);
}

bool File_Names_Match(std::string_view a, std::string_view b) {
  if (Case_Sensitive_File_Names) return a == b;
  // Folding maps byte to byte, so names of different lengths cannot match, and the loop can index
  // both by one counter.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold_Char(a[i]) != Fold_Char(b[i])) return false;
  return true;
}

void Fold_File_Name_Case(char* text, size_t length) {
  if (Case_Sensitive_File_Names) return;
  for (size_t i = 0; i < length; ++i) text[i] = Fold_Char(text[i]);
}

void Fold_File_Name_Case(std::string& text) { Fold_File_Name_Case(text.data(), text.size()); }

std::optional<std::string> Host_Dir_Name_As_Canonical(std::string_view dir, bool) {
  // Names need no conversion on this host; the empty one alone has no canonical form.
  if (dir.empty()) return std::nullopt;
  return std::string(dir);
}

std::optional<std::string> Host_File_Name_As_Canonical(std::string_view file) {
  if (file.empty()) return std::nullopt;
  return std::string(file);
}

}  // namespace Osint
