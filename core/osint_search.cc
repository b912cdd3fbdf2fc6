#include "core/osint_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/debug.h"
#include "core/default_paths.h"
#include "core/file_services.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/table.h"
#include "core/util.h"

namespace Osint {

File_Name_Id Current_Main_File = Types::No_Name;
bool Main_Only_In_Primary_Dir = false;
OS_Time Source_Date_Epoch_Limit = Invalid_Time;
bool Case_Sensitive_File_Names = true;

namespace {

// A directory of a search path: a name of the name table, No_Name for the
// empty string (entry 0 before a main file sets it).
struct Search_Dir_Entry {
  Name_Id Dir;
  // The normalised form of Dir without trailing separators, worked out the
  // first time a library directory is compared with it; No_Name until then.
  Name_Id Normal = Types::No_Name;
};

constinit Tables::Table<Search_Dir_Entry, 0, 10, 100> Src_Search_Directories{
    "Osint.Src_Search_Directories"};
constinit Tables::Table<Search_Dir_Entry, 0, 10, 100> Lib_Search_Directories{
    "Osint.Lib_Search_Directories"};

// The lookup cache: chains of entries by file name.
// The chains by file name: as many heads as a power of two at least half the
// entries, so that a chain stays short however many files are looked up.
struct Lookup_Cache_Entry {
  File_Name_Id File;
  Path_Name_Id Path;
  int32_t Next;  // -1 ends the chain
};
constinit Tables::Table<Lookup_Cache_Entry, 0, 1000, 100> Lookup_Cache{"Osint.Lookup_Cache"};
constinit std::vector<int32_t> Cache_Heads;

int32_t Cache_Bucket(File_Name_Id name) {
  return static_cast<int32_t>(static_cast<uint32_t>(name) & (Cache_Heads.size() - 1));
}

// Doubles the heads and links every entry again.
void Grow_Cache_Heads() {
  Cache_Heads.assign(Cache_Heads.size() * 2, -1);
  for (int32_t e = 0; e <= Lookup_Cache.Last_Index(); ++e) {
    int32_t b = Cache_Bucket(Lookup_Cache[e].File);
    Lookup_Cache[e].Next = Cache_Heads[b];
    Cache_Heads[b] = e;
  }
}
bool Lookup_Cache_Enabled = false;

// The position of the path-element iteration.
std::string Path_List;
constinit std::vector<std::string_view> Path_Elements;  // of Path_List
size_t Path_Position = 0;

// The last reads.
Path_Name_Id Last_Library = Types::No_Name;
// The path of the library file last read when it was found by opening it
// in a directory of the search path: its name is entered only when
// Last_Library_Path asks for it (Last_Library is No_Name until then).
std::string Opened_Library;
bool Opened_Library_Unnamed = false;
File_Name_Id Last_Object = Types::No_Name;
Time_Stamp_Text Library_Stamp = Empty_Time_Stamp;
Time_Stamp_Text Object_Stamp = Empty_Time_Stamp;
Path_Name_Id Last_Text = Types::No_Name;
Time_Stamp_Text Text_Stamp = Empty_Time_Stamp;

// A scratch text for building candidate paths without allocating.
std::string Candidate;

std::string_view Dir_Text(Name_Id dir) {
  return dir == Types::No_Name ? std::string_view{} : Namet::Name_View(dir);
}

bool Is_Absolute(std::string_view path) { return !path.empty() && path[0] == '/'; }

// Opens a regular file for reading and fills St from the open descriptor; -1
// when it cannot be opened or is no regular file.  A mapped path may name
// anything: a FIFO must not stall the tool and a directory holds no text.
// (The file services refuse a name holding a NUL: it names no file.)
int Open_Regular(std::string_view path, File_Services::File_Status& st) {
  int fd = File_Services::Open_For_Reading(std::string(path));
  if (fd < 0) return -1;
  if (!File_Services::Status_Of_Open(fd, st) || !st.Regular) {
    File_Services::Close(fd);
    return -1;
  }
  return fd;
}

// --- Attributes.
// Of a path already held as a string, without copying it.
void Set_Status(bool exists, const File_Services::File_Status& st, File_Attributes& attr) {
  if (!exists) {
    attr.Status = -1;
    attr.Regular = attr.Directory = 0;
    attr.Modification_Time = Invalid_Time;
    attr.Length = 0;
    return;
  }
  attr.Status = 0;
  attr.Regular = st.Regular ? 1 : 0;
  attr.Directory = st.Directory ? 1 : 0;
  attr.Modification_Time = st.Modification_Time;
  attr.Length = st.Length;
  // The status may already show what the writability query would answer.
  if (st.Surely_Writable && attr.Writable == -2) attr.Writable = 1;
}

void Query_Status_Of_Text(const std::string& path, File_Attributes& attr) {
  if (attr.Status != -2) return;
  File_Services::File_Status st;
  Set_Status(File_Services::Status_Of(path, st), st, attr);
}

void Query_Status(std::string_view path, File_Attributes& attr) {
  if (attr.Status != -2) return;
  Query_Status_Of_Text(std::string(path), attr);
}

bool Query_Access(std::string_view path, int8_t& field, int mode) {
  if (field == -2) field = File_Services::Accessible(std::string(path), mode) ? 1 : 0;
  return field == 1;
}

OS_Time Clamped(OS_Time t) {
  if (Source_Date_Epoch_Limit != Invalid_Time && t > Source_Date_Epoch_Limit)
    return Source_Date_Epoch_Limit;
  return t;
}

Source_Text_Buffer New_Text_Buffer(int32_t low, int64_t length) {
  auto* buffer = static_cast<Text_Buffer*>(
      Util::checked_malloc(sizeof(Text_Buffer) + static_cast<size_t>(length) + 1));
  buffer->Low = low;
  buffer->High = low + static_cast<int32_t>(length);
  buffer->Chars = reinterpret_cast<char*>(buffer + 1);
  return buffer;
}

// One buffer for library files, handed out again once it is given back: a
// build reads its library files one at a time and frees each as soon as it
// is scanned, so that one allocation serves them all.  While it is out, a
// load gets a buffer of its own.
constinit Text_Buffer* Library_Spare = nullptr;
constinit size_t Library_Spare_Capacity = 0;  // bytes of text, the end mark included
constinit bool Library_Spare_Out = false;
constexpr size_t Library_Spare_Limit = size_t{1} << 20;  // larger ones are not kept

Source_Text_Buffer New_Library_Buffer(int64_t length) {
  const size_t needed = static_cast<size_t>(length) + 1;
  if (Library_Spare_Out || needed > Library_Spare_Limit) return New_Text_Buffer(0, length);
  if (needed > Library_Spare_Capacity) {
    std::free(Library_Spare);
    size_t capacity = std::max<size_t>(needed, 2 * Library_Spare_Capacity);
    capacity = std::min(std::max<size_t>(capacity, 4096), Library_Spare_Limit);
    Library_Spare = static_cast<Text_Buffer*>(Util::checked_malloc(sizeof(Text_Buffer) + capacity));
    Library_Spare_Capacity = capacity;
  }
  Library_Spare_Out = true;
  Library_Spare->Low = 0;
  Library_Spare->High = static_cast<int32_t>(length);
  Library_Spare->Chars = reinterpret_cast<char*>(Library_Spare + 1);
  return Library_Spare;
}

// The whole content of a file, or nothing when it cannot be opened or read.
std::optional<std::string> Read_Whole_File(const std::string& path) {
  std::string text;
  if (!File_Services::Read_Whole_File(path, text)) return std::nullopt;
  return text;
}

auto& Path_Table(Search_File_Kind kind) {
  return kind == Library ? Lib_Search_Directories : Src_Search_Directories;
}

Path_Name_Id Locate_In_Dir(File_Name_Id name, Search_File_Kind kind, int32_t index,
                           File_Attributes& attr) {
  std::string_view file = Namet::Name_View(name);
  std::string_view dir =
      Is_Absolute(file) ? std::string_view{} : Dir_Text(Path_Table(kind)[index].Dir);
  attr = Empty_File_Attributes;
  Candidate.assign(dir);
  Candidate.append(file);
  Query_Status_Of_Text(Candidate, attr);
  if (attr.Regular != 1) return Types::No_Name;
  if (dir.empty()) return name;
  return Namet::Find_Name_For_Text(Candidate);
}

// The most a library file read without a status query may hold, less one.
constexpr int64_t Small_Library_Length = 64 * 1024;

// A small library file read whole on FD by one read from its start into
// the library buffer, without querying its status: the buffer, or null
// when that read gives no text, fills the buffer, fails, or gives a text
// that does not start as a library file's does.  That leaves the empty and
// the large files, directories, FIFOs and devices to the status query,
// which tells them apart.
Source_Text_Buffer Read_Small_Library_File(int fd) {
  if (Library_Spare_Out) return nullptr;
  Source_Text_Buffer buffer = New_Library_Buffer(Small_Library_Length);
  int64_t got = 0;
  if (!File_Services::Read_From_Start(fd, buffer->Chars, Small_Library_Length, got) || got <= 0 ||
      got >= Small_Library_Length || buffer->Chars[0] != 'V') {
    Free_Text_Buffer(buffer);
    return nullptr;
  }
  buffer->High = static_cast<int32_t>(got);
  buffer->Chars[got] = EOF_Char;
  return buffer;
}

// Locate_In_Dir for a library file that opens the candidate in place of
// querying its status, so that one lookup of its name does for both: the
// file found is left open on FD with its status in ATTR (FD -1 and FOUND
// No_Name when the directory has none).  A file found in a directory is
// not entered as a name: FOUND is then No_Name, UNNAMED is set and
// Candidate holds its path.  With TEXT, a small file is read at once
// (Read_Small_Library_File) and its status not queried: TEXT receives it
// and ATTR stays empty.  False when the candidate could not be opened
// although it may exist, which only the general lookup answers as it
// should.
bool Open_In_Dir(File_Name_Id name, int32_t index, File_Attributes& attr, Path_Name_Id& found,
                 int& fd, bool& unnamed, Source_Text_Buffer* text) {
  std::string_view file = Namet::Name_View(name);
  std::string_view dir =
      Is_Absolute(file) ? std::string_view{} : Dir_Text(Lib_Search_Directories[index].Dir);
  attr = Empty_File_Attributes;
  found = Types::No_Name;
  fd = -1;
  Candidate.assign(dir);
  Candidate.append(file);
  errno = 0;
  const int opened = File_Services::Open_For_Reading(Candidate);
  if (opened < 0) return errno == ENOENT || errno == ENOTDIR;  // no such file, as a query finds
  if (text != nullptr) *text = Read_Small_Library_File(opened);
  if (text == nullptr || *text == nullptr) {
    File_Services::File_Status st;
    if (!File_Services::Status_Of_Open(opened, st)) {
      File_Services::Close(opened);
      return false;
    }
    Set_Status(true, st, attr);
    if (attr.Regular != 1) {
      File_Services::Close(opened);
      return true;
    }
  }
  fd = opened;
  if (dir.empty())
    found = name;
  else
    unnamed = true;
  return true;
}

// Find_Path for a library file by Open_In_Dir, or false when the general
// lookup must answer: a mapped file, the main file kept to the primary
// directory, a candidate that could not be opened, or the plain path.
bool Find_And_Open_Library(File_Name_Id name, File_Attributes& attr, Path_Name_Id& found, int& fd,
                           bool& unnamed, Source_Text_Buffer* text) {
  if (Debug::Plain_Path() || (Main_Only_In_Primary_Dir && name == Current_Main_File) ||
      Fmap::Mapped_Path_Of_File(name) != Types::No_Name)
    return false;
  const int32_t last = Lib_Search_Directories.Last_Index();
  for (int32_t i = Opt::Primary_Dir_Lookup ? 0 : 1; i <= last; ++i) {
    if (!Open_In_Dir(name, i, attr, found, fd, unnamed, text)) return false;
    if (found != Types::No_Name || unnamed) return true;
  }
  attr = Empty_File_Attributes;
  return true;
}

void Add_Dirs_From_List_File(const char* file_name, bool to_source) {
  auto text = Read_Whole_File(file_name);
  if (!text) return;
  size_t start = 0;
  for (size_t i = 0; i <= text->size(); ++i) {
    if (i == text->size() || ((*text)[i] >= 10 && (*text)[i] <= 13)) {
      if (i > start) {
        std::string_view line(text->data() + start, i - start);
        if (to_source)
          Add_To_Source_Path(line);
        else
          Add_Library_Dir(line);
      }
      start = i + 1;
    }
  }
}

// Prefix & File_Name read as a path list, its relative non-empty elements
// taken relative to Prefix; Default when the file cannot be read.
std::optional<std::string> Read_Dir_List_File(const std::string& prefix, std::string_view file_name,
                                              std::optional<std::string> default_list) {
  auto text = Read_Whole_File(prefix + std::string(file_name));
  if (!text) return default_list;
  for (char& c : *text)
    if (c == '\n' || c == '\r') c = Path_Separator;
  std::string result;
  for (std::string_view element : Path_Lists::Elements(*text)) {
    if (!element.empty() && !Is_Absolute(element)) result += prefix;
    result.append(element);
    result += Path_Separator;
  }
  return result;
}

void Add_Path_List(std::string_view list, bool to_source) {
  Start_Path_Elements(list);
  while (auto element = Next_Path_Element()) {
    if (to_source)
      Add_To_Source_Path(*element);
    else
      Add_Library_Dir(*element);
  }
}

std::string Nonempty_Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool Is_Directory(const std::string& path) {
  File_Attributes attr = Empty_File_Attributes;
  return Directory_From_Attributes(path, attr);
}

std::string Without_Trailing_Separators(std::string s) {
  while (s.size() > 1 && s.back() == Directory_Separator) s.pop_back();
  return s;
}

// The name of a directory's normalised text, so that each directory is
// normalised once however many others are compared with it.
Name_Id Normal_Form(std::string_view dir) {
  return Namet::Find_Name_For_Text(
      Without_Trailing_Separators(OS_Services::Normalize_Pathname(dir)));
}

}  // namespace

// --- Attributes.
bool File_Exists_From_Attributes(std::string_view path, File_Attributes& attr) {
  Query_Status(path, attr);
  return attr.Status == 0;
}
bool Regular_File_From_Attributes(std::string_view path, File_Attributes& attr) {
  Query_Status(path, attr);
  return attr.Regular == 1;
}
bool Directory_From_Attributes(std::string_view path, File_Attributes& attr) {
  Query_Status(path, attr);
  return attr.Directory == 1;
}
bool File_Readable_From_Attributes(std::string_view path, File_Attributes& attr) {
  return Query_Access(path, attr.Readable, R_OK);
}
bool File_Writable_From_Attributes(std::string_view path, File_Attributes& attr) {
  return Query_Access(path, attr.Writable, W_OK);
}
bool File_Executable_From_Attributes(std::string_view path, File_Attributes& attr) {
  return Query_Access(path, attr.Executable, X_OK);
}
bool Symbolic_Link_From_Attributes(std::string_view path, File_Attributes& attr) {
  if (attr.Symbolic_Link == -2) {
    File_Services::File_Status st;
    attr.Symbolic_Link =
        File_Services::Link_Status_Of(std::string(path), st) && st.Symbolic_Link ? 1 : 0;
  }
  return attr.Symbolic_Link == 1;
}
OS_Time Modification_Time_From_Attributes(std::string_view path, File_Attributes& attr) {
  Query_Status(path, attr);
  return attr.Modification_Time;
}
int64_t Length_From_Attributes(std::string_view path, File_Attributes& attr) {
  Query_Status(path, attr);
  return attr.Length;
}

// --- Initialisation.
void Initialize_Search() {
  Types::Internal_Check(sizeof(File_Attributes) <= 32, "osint: attribute record size");
  Src_Search_Directories.Reset_Table();
  Src_Search_Directories.Add_Item({Types::No_Name});
  Lib_Search_Directories.Reset_Table();
  Lib_Search_Directories.Add_Item({Types::No_Name});
  Lookup_Cache.Reset_Table();
  Cache_Heads.clear();  // given their 1,024 heads at the first cached lookup
  Lookup_Cache_Enabled = false;
  Path_List.clear();
  Path_Elements.clear();
  Path_Position = 0;
  Current_Main_File = Types::No_Name;
  Main_Only_In_Primary_Dir = false;
  Last_Library = Types::No_Name;
  Opened_Library_Unnamed = false;
  Last_Object = Types::No_Name;
  Library_Stamp = Object_Stamp = Text_Stamp = Empty_Time_Stamp;
  Last_Text = Types::No_Name;

  const char* sensitive = std::getenv("VORN_FILE_NAME_CASE_SENSITIVE");
  Case_Sensitive_File_Names = !(sensitive != nullptr && std::strcmp(sensitive, "0") == 0);
  Opt::Identifier_Char_Set_Code = '1';
  Opt::File_Name_Length_Limit = INT32_MAX;

  Source_Date_Epoch_Limit = Invalid_Time;
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch != '\0') {
    int64_t value = 0;
    bool valid = true;
    for (const char* p = epoch; *p != '\0' && valid; ++p) {
      if (*p < '0' || *p > '9' || value > (INT64_MAX - (*p - '0')) / 10)
        valid = false;
      else
        value = value * 10 + (*p - '0');
    }
    if (valid) Source_Date_Epoch_Limit = value;
  }
}

// --- Search directories.
std::string Dir_Name_With_Separator(std::string_view dir) {
  if (dir.empty()) return std::string(".") + Directory_Separator;
  if (Separates_Directories(dir.back())) return std::string(dir);
  if (dir.size() >= 2 && (dir[0] == '\'' || dir[0] == '"') && dir.back() == dir[0])
    return std::string(dir.substr(1, dir.size() - 2)) + Directory_Separator;
  return std::string(dir) + Directory_Separator;
}

void Add_To_Source_Path(std::string_view dir) {
  if (dir.empty()) Fail_Tool("missing source directory name");
  Src_Search_Directories.Add_Item({Namet::Find_Name_For_Text(Dir_Name_With_Separator(dir))});
}

void Add_Library_Dir(std::string_view dir) {
  if (dir.empty()) Fail_Tool("missing library directory name");
  std::string with_separator = Dir_Name_With_Separator(dir);
  Name_Id normal = Normal_Form(with_separator);
  for (int32_t i = 0; i <= Lib_Search_Directories.Last_Index(); ++i) {
    Search_Dir_Entry& existing = Lib_Search_Directories[i];
    if (existing.Dir == Types::No_Name) continue;
    if (existing.Normal == Types::No_Name)
      existing.Normal = Normal_Form(Namet::Name_View(existing.Dir));
    if (existing.Normal == normal) return;
  }
  Lib_Search_Directories.Add_Item({Namet::Find_Name_For_Text(with_separator), normal});
}

void Set_Primary_Directory(Search_File_Kind kind, std::string_view dir) {
  Path_Table(kind)[0] = {dir.empty() ? Types::No_Name : Namet::Find_Name_For_Text(dir)};
}

void Start_Path_Elements(std::string_view list) {
  Path_List.assign(list);
  Path_Elements = Path_Lists::Nonempty_Elements(Path_List);
  Path_Position = 0;
}

std::optional<std::string> Next_Path_Element() {
  if (Path_Position >= Path_Elements.size()) return std::nullopt;
  return std::string(Path_Elements[Path_Position++]);
}

void Add_Search_Dirs_From_Path(std::string_view list, Path_List_Kind kind) {
  Add_Path_List(list, kind == Include);
}

void Add_Default_Dirs() {
  std::string include_file = Nonempty_Env("ADA_PRJ_INCLUDE_FILE");
  if (!include_file.empty()) Add_Dirs_From_List_File(include_file.c_str(), true);
  std::string objects_file = Nonempty_Env("ADA_PRJ_OBJECTS_FILE");
  if (!objects_file.empty()) Add_Dirs_From_List_File(objects_file.c_str(), false);

  Add_Path_List(Nonempty_Env("ADA_OBJECTS_PATH"), false);
  Add_Path_List(Nonempty_Env("ADA_INCLUDE_PATH"), true);

  if (Opt::Run_Time_Source_Dirs != nullptr && Opt::Run_Time_Object_Dirs != nullptr) {
    Add_Path_List(Opt::Run_Time_Source_Dirs, true);
    Add_Path_List(Opt::Run_Time_Object_Dirs, false);
    return;
  }
  std::string prefix = Relocate_Run_Time_Path(Default_Paths::Default_Search_Dir_Prefix());
  if (!Opt::No_Standard_Source_Dirs) {
    // The host's list of system library directories is empty.
    auto list = Read_Dir_List_File(prefix, "ada_source_path",
                                   Relocate_Run_Time_Path(Default_Paths::Default_Include_Dir()));
    Add_Path_List(*list, true);
  }
  if (!Opt::No_Standard_Object_Dirs) {
    auto list = Read_Dir_List_File(prefix, "ada_object_path",
                                   Relocate_Run_Time_Path(Default_Paths::Default_Object_Dir()));
    Add_Path_List(*list, false);
  }
}

std::optional<std::string> Runtime_Dir_Of(std::string_view search_dir, Path_List_Kind kind) {
  std::string suffix_dir(search_dir);
  if (suffix_dir.empty() || !Separates_Directories(suffix_dir.back()))
    suffix_dir += Directory_Separator;
  std::string_view list_file = kind == Include ? "ada_source_path" : "ada_object_path";
  std::string_view subdir = kind == Include ? "adainclude" : "adalib";

  auto try_base = [&](const std::string& base) -> std::optional<std::string> {
    std::string dir = base + suffix_dir;
    if (auto list = Read_Dir_List_File(dir, list_file, std::nullopt)) return list;
    std::string candidate = dir + std::string(subdir);
    if (Is_Directory(candidate)) return candidate;
    return std::nullopt;
  };
  if (Is_Absolute(suffix_dir)) return try_base("");

  auto cwd = OS_Services::Get_Current_Dir();
  Types::Internal_Check(cwd.has_value(), "osint: the current directory cannot be determined");
  std::string current = *cwd;
  if (current.empty() || !Separates_Directories(current.back())) current += Directory_Separator;
  std::string prefix = Relocate_Run_Time_Path(Default_Paths::Default_Search_Dir_Prefix());
  for (const std::string& base : {current, prefix, prefix + "rts-"})
    if (auto found = try_base(base)) return found;
  return std::nullopt;
}

int32_t Source_Dir_Count() {
  return Src_Search_Directories.Last_Index() + (Opt::Primary_Dir_Lookup ? 1 : 0);
}
int32_t Library_Dir_Count() {
  return Lib_Search_Directories.Last_Index() + (Opt::Primary_Dir_Lookup ? 1 : 0);
}
std::string Source_Search_Dir(int32_t n) {
  return std::string(Dir_Text(Src_Search_Directories[Opt::Primary_Dir_Lookup ? n - 1 : n].Dir));
}
std::string Library_Search_Dir(int32_t n) {
  return std::string(Dir_Text(Lib_Search_Directories[Opt::Primary_Dir_Lookup ? n - 1 : n].Dir));
}
std::string Primary_Source_Directory() {
  return std::string(Dir_Text(Src_Search_Directories[0].Dir));
}

// --- Lookup.
Path_Name_Id Find_Path(File_Name_Id name, Search_File_Kind kind, File_Attributes& attr, bool full) {
  if (kind == Config) {
    attr = Empty_File_Attributes;
    Name_Id result = name;
    std::string text(Namet::Name_View(name));
    if (full) {
      text = OS_Services::Normalize_Pathname(text);
      result = Namet::Find_Name_For_Text(text);
    }
    return Regular_File_From_Attributes(text, attr) ? result : Types::No_Name;
  }
  if (Main_Only_In_Primary_Dir && name == Current_Main_File)
    return Locate_In_Dir(name, kind, 0, attr);
  Path_Name_Id mapped = Fmap::Mapped_Path_Of_File(name);
  if (mapped != Types::No_Name) {
    attr = Empty_File_Attributes;
    return mapped == Types::Error_Name ? Types::No_Name : mapped;
  }
  if (Opt::Primary_Dir_Lookup) {
    Path_Name_Id found = Locate_In_Dir(name, kind, 0, attr);
    if (found != Types::No_Name) return found;
  }
  int32_t last = Path_Table(kind).Last_Index();
  for (int32_t i = 1; i <= last; ++i) {
    Path_Name_Id found = Locate_In_Dir(name, kind, i, attr);
    if (found != Types::No_Name) return found;
  }
  attr = Empty_File_Attributes;
  return Types::No_Name;
}

Path_Name_Id Find_Path_Direct(File_Name_Id name, Search_File_Kind kind, bool full) {
  File_Attributes attr = Empty_File_Attributes;
  return Find_Path(name, kind, attr, full);
}

Path_Name_Id Find_Path_Cached(File_Name_Id name, Search_File_Kind kind, File_Attributes& attr) {
  if (!Lookup_Cache_Enabled) return Find_Path(name, kind, attr, false);
  if (Cache_Heads.empty()) Cache_Heads.assign(1024, -1);
  int32_t bucket = Cache_Bucket(name);
  int32_t entry = Cache_Heads[bucket];
  while (entry >= 0 && Lookup_Cache[entry].File != name) entry = Lookup_Cache[entry].Next;
  if (entry >= 0 && Lookup_Cache[entry].Path != Types::No_Name) {
    attr = Empty_File_Attributes;
    return Lookup_Cache[entry].Path;
  }
  Path_Name_Id found = Find_Path(name, kind, attr, false);
  if (entry < 0) {
    Lookup_Cache.Add_Item({name, found, Cache_Heads[bucket]});
    Cache_Heads[bucket] = Lookup_Cache.Last_Index();
    if (static_cast<size_t>(Lookup_Cache.Last_Index() + 1) > 2 * Cache_Heads.size()) {
      Grow_Cache_Heads();
    }
  } else {
    Lookup_Cache[entry].Path = found;
  }
  return found;
}

Path_Name_Id Source_Path_Of(File_Name_Id name) {
  File_Attributes attr;
  return Find_Path_Cached(name, Source, attr);
}
Path_Name_Id Source_Path_With_Attributes(File_Name_Id name, File_Attributes& attr) {
  return Find_Path_Cached(name, Source, attr);
}
Path_Name_Id Library_Path_Of(File_Name_Id name) {
  File_Attributes attr;
  return Find_Path_Cached(name, Library, attr);
}
Path_Name_Id Library_Path_With_Attributes(File_Name_Id name, File_Attributes& attr) {
  return Find_Path_Cached(name, Library, attr);
}
void Enable_Lookup_Cache(bool on) { Lookup_Cache_Enabled = on; }

Path_Name_Id Find_Source_With_Stamp(File_Name_Id name, const Time_Stamp_Text& stamp) {
  int32_t first = Opt::Primary_Dir_Lookup ? 0 : 1;
  for (int32_t i = first; i <= Src_Search_Directories.Last_Index(); ++i) {
    File_Attributes attr;
    Path_Name_Id found = Locate_In_Dir(name, Source, i, attr);
    if (found != Types::No_Name && Stamps_Match(File_Stamp_Of(found), stamp)) return found;
  }
  return Types::No_Name;
}

// --- Reading.
void Free_Text_Buffer(Source_Text_Buffer buffer) {
  if (buffer != nullptr && buffer == Library_Spare) {
    Library_Spare_Out = false;
    return;
  }
  std::free(buffer);
}

Text_File_Result Load_Text_File(File_Name_Id name, int32_t low, Search_File_Kind kind) {
  File_Attributes attr;
  Path_Name_Id path = Find_Path(name, kind, attr, true);
  Last_Text = path;
  Text_Stamp = File_Stamp_Of(path);
  if (path == Types::No_Name) {
    if (name == Current_Main_File) Fail_Tool("Cannot find: " + Namet::Name_Text(name));
    return {-1, nullptr, -2};
  }
  File_Services::File_Status st;
  int fd = Open_Regular(Namet::Name_View(path), st);
  if (fd < 0) return {-1, nullptr, -1};
  if (kind == Source && Debug::Dotted_Flag('n')) Output::Put_String_Line(Namet::Name_View(path));
  if (st.Length > INT32_MAX - 1 - static_cast<int64_t>(low) || low < 0) {
    File_Services::Close(fd);
    return {-1, nullptr, -1};
  }
  int64_t length = st.Length;
  Source_Text_Buffer buffer = New_Text_Buffer(low, length);
  int64_t got;
  bool ok = File_Services::Read(fd, buffer->Chars, length, got);
  File_Services::Close(fd);
  // A file cut short since its status was taken cannot be read whole: it is
  // reported as one that cannot be read.
  if (!ok || got < length) {
    Free_Text_Buffer(buffer);
    return {-1, nullptr, -1};
  }
  buffer->Chars[length] = EOF_Char;
  return {buffer->High, buffer, fd};
}

Path_Name_Id Last_Text_Path() { return Last_Text; }
Time_Stamp_Text Last_Text_Stamp() { return Text_Stamp; }

namespace {

Source_Text_Buffer Load_Library(Path_Name_Id full_path, File_Attributes& attr, bool fatal,
                                File_Name_Id lib_name, bool fresh, int open_fd = -1,
                                bool unnamed = false, Source_Text_Buffer text = nullptr);

}  // namespace

Source_Text_Buffer Load_Library_File(File_Name_Id lib_name, bool fatal) {
  File_Attributes attr;
  Path_Name_Id path = Types::No_Name;
  int fd = -1;
  bool unnamed = false;
  // The file's time is not asked for unless object stamps are checked: a
  // small file is then read without a status query.
  Source_Text_Buffer text = nullptr;
  if (Find_And_Open_Library(lib_name, attr, path, fd, unnamed,
                            Opt::Object_Consistency_Checked ? nullptr : &text)) {
    if (unnamed) Opened_Library.assign(Candidate);
    return Load_Library(path, attr, fatal, lib_name, true, fd, unnamed, text);
  }
  path = Find_Path(lib_name, Library, attr, false);
  return Load_Found_Library_File(path, attr, fatal, lib_name);
}

namespace {

// Fresh: Attr holds the status query of the lookup that has just found
// Full_Path, or that of the file the lookup opened on Open_FD.  Unnamed:
// the file was opened on Open_FD with its path in Opened_Library, not
// entered as a name.  Text: the whole text of the file open on Open_FD,
// already read, when object stamps are not checked.
Source_Text_Buffer Load_Library(Path_Name_Id full_path, File_Attributes& attr, bool fatal,
                                File_Name_Id lib_name, bool fresh, int open_fd, bool unnamed,
                                Source_Text_Buffer text) {
  Last_Library = full_path;
  Opened_Library_Unnamed = unnamed;
  Last_Object = unnamed ? Object_File_Of_Text(Opened_Library) : Object_File_Of(full_path);
  Library_Stamp = Object_Stamp = Empty_Time_Stamp;
  if (full_path == Types::No_Name && !unnamed) {
    if (fatal)
      Fail_Tool("Cannot find: " +
                (lib_name != Types::No_Name ? Namet::Name_Text(lib_name) : std::string()));
    return nullptr;
  }
  if (text != nullptr) {
    File_Services::Close_After_Reading(open_fd);
    return text;
  }
  if (!unnamed) Opened_Library.assign(Namet::Name_View(full_path));
  const std::string& path = Opened_Library;
  File_Services::File_Status st;
  int fd = -1;
  if (open_fd >= 0) {
    fd = open_fd;
    st.Regular = true;
    st.Length = attr.Length;
    st.Modification_Time = attr.Modification_Time;
  } else if (fresh && attr.Status == 0 && attr.Regular == 1) {
    // The lookup's status query found a regular file: its length and time
    // stand for the open file's, so that the file is queried once.
    fd = File_Services::Open_For_Reading(path);
    st.Regular = true;
    st.Length = attr.Length;
    st.Modification_Time = attr.Modification_Time;
  } else {
    fd = Open_Regular(path, st);
  }
  const bool opened = fd >= 0;
  auto close = [fd] {
    if (fd >= 0) File_Services::Close(fd);
  };
  if (!opened || st.Length > INT32_MAX - 1) {
    close();
    if (fatal) Fail_Tool("Cannot open: " + path);
    return nullptr;
  }
  int64_t length = st.Length;
  if (Opt::Object_Consistency_Checked) {
    Library_Stamp = Stamp_Of_Time(Clamped(st.Modification_Time));
    Object_Stamp = Last_Object == Types::No_Name ? Empty_Time_Stamp : File_Stamp_Of(Last_Object);
    if (Object_Stamp.Chars[0] == ' ') {
      if (File_Writable_From_Attributes(path, attr)) {
        close();
        if (fatal) Fail_Tool("Cannot find: " + Namet::Name_Text(Last_Object));
        return nullptr;
      }
      Object_Stamp = Library_Stamp;
    } else if (Stamp_Before(Object_Stamp, Library_Stamp)) {
      close();
      return nullptr;
    }
  }
  Source_Text_Buffer buffer = New_Library_Buffer(length);
  int64_t got;
  const bool ok = File_Services::Read(fd, buffer->Chars, length, got);
  File_Services::Close_After_Reading(fd);
  if (!ok) {
    Free_Text_Buffer(buffer);
    if (fatal) Fail_Tool("Cannot open: " + path);
    return nullptr;
  }
  buffer->High = static_cast<int32_t>(got);
  buffer->Chars[got] = EOF_Char;
  return buffer;
}

}  // namespace

Source_Text_Buffer Load_Library_File_From_Path(Path_Name_Id full_path, File_Attributes& attr,
                                               bool fatal, File_Name_Id lib_name) {
  return Load_Library(full_path, attr, fatal, lib_name, false);
}

Source_Text_Buffer Load_Found_Library_File(Path_Name_Id full_path, File_Attributes& attr,
                                           bool fatal, File_Name_Id lib_name) {
  return Load_Library(full_path, attr, fatal, lib_name, true);
}

Path_Name_Id Last_Library_Path() {
  if (Opened_Library_Unnamed) {
    Last_Library = Namet::Find_Name_For_Text(Opened_Library);
    Opened_Library_Unnamed = false;
  }
  return Last_Library;
}
Time_Stamp_Text Last_Library_Stamp() { return Library_Stamp; }
Time_Stamp_Text Last_Object_Stamp() { return Object_Stamp; }
File_Name_Id Last_Object_Path() { return Last_Object; }

// --- Stamps.
namespace {

Time_Stamp_Text Stamp_Of_Valid_Time(OS_Time time);

// The stamps of the last few times asked for, by the low bits of the time:
// the files of one build mostly date from a few seconds, and each of them
// is stamped more than once.  (Not kept on the plain path.)
struct Stamp_Memo_Entry {
  OS_Time Time;
  Time_Stamp_Text Stamp;
};
constexpr size_t Stamp_Memo_Size = 8;
Stamp_Memo_Entry Stamp_Memo[Stamp_Memo_Size];
bool Stamp_Memo_Used[Stamp_Memo_Size];

}  // namespace

Time_Stamp_Text Stamp_Of_Time(OS_Time time) {
  if (time == Invalid_Time) return Empty_Time_Stamp;
  if (Debug::Plain_Path()) return Stamp_Of_Valid_Time(time);
  const size_t k = static_cast<size_t>(time) % Stamp_Memo_Size;
  if (Stamp_Memo_Used[k] && Stamp_Memo[k].Time == time) return Stamp_Memo[k].Stamp;
  Stamp_Memo[k] = {time, Stamp_Of_Valid_Time(time)};
  Stamp_Memo_Used[k] = true;
  return Stamp_Memo[k].Stamp;
}

namespace {

Time_Stamp_Text Stamp_Of_Valid_Time(OS_Time time) {
  // Four digits of year: times outside years 0 .. 9999 are held to them.
  constexpr OS_Time Latest = 253'402'300'799;    // 9999-12-31 23:59:59
  constexpr OS_Time Earliest = -62'167'219'200;  // 0000-01-01 00:00:00
  if (time > Latest) time = Latest;
  if (time < Earliest) time = Earliest;
  // Days and seconds since 1970-01-01, then the proleptic Gregorian date of
  // the day by whole 400-year eras (146,097 days each, starting on March 1 so
  // that the leap day ends a year): what gmtime gives, without its time-zone
  // machinery, at every stamp taken.
  OS_Time days = time >= 0 ? time / 86400 : -((-time + 86399) / 86400);
  int32_t second_of_day = static_cast<int32_t>(time - days * 86400);
  days += 719468;  // from 0000-03-01
  OS_Time era = (days >= 0 ? days : days - 146096) / 146097;
  int32_t day_of_era = static_cast<int32_t>(days - era * 146097);
  int32_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int32_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int32_t shifted_month = (5 * day_of_year + 2) / 153;  // 0 is March
  int32_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  int32_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  int32_t year = static_cast<int32_t>(year_of_era + era * 400) + (month <= 2 ? 1 : 0);
  return Compose_Time_Stamp(year, month, day, second_of_day / 3600, second_of_day / 60 % 60,
                            second_of_day % 60);
}

}  // namespace

Time_Stamp_Text Stamp_Of_Modification_Time(OS_Time time) { return Stamp_Of_Time(Clamped(time)); }

Time_Stamp_Text File_Stamp_Of_Path(std::string_view path) {
  File_Attributes attr = Empty_File_Attributes;
  if (!File_Exists_From_Attributes(path, attr)) return Empty_Time_Stamp;
  return Stamp_Of_Modification_Time(attr.Modification_Time);
}

namespace {

// The path of the name being stamped, its storage kept from one to the next.
std::string Stamp_Path;

}  // namespace

Time_Stamp_Text File_Stamp_Of(File_Name_Id name) {
  if (name == Types::No_Name || name == Types::Error_Name) return Empty_Time_Stamp;
  Stamp_Path.assign(Namet::Name_View(name));
  File_Attributes attr = Empty_File_Attributes;
  Query_Status_Of_Text(Stamp_Path, attr);
  if (attr.Status != 0) return Empty_Time_Stamp;
  return Stamp_Of_Modification_Time(attr.Modification_Time);
}

Time_Stamp_Text Source_Stamp_Of(File_Name_Id name) {
  File_Attributes attr;
  Path_Name_Id path = Lookup_Cache_Enabled ? Find_Path_Cached(name, Source, attr)
                                           : Find_Path(name, Source, attr, false);
  return path == Types::No_Name ? Empty_Time_Stamp : File_Stamp_Of(path);
}

bool Library_File_Is_Read_Only(File_Name_Id lib_name) {
  std::string name = Namet::Name_Text(lib_name);
  Types::Internal_Check(name.size() >= 4 && name.substr(name.size() - 4) == ".ali",
                        "osint: Library_File_Is_Read_Only of a name without .ali");
  File_Attributes attr = Empty_File_Attributes;
  return !File_Writable_From_Attributes(name, attr);
}

}  // namespace Osint
