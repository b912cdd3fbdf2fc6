/*
 * Keeps the state that a build tool works from: the list of main sources, read through a cursor,
 * and a first-in, first-out build queue that refuses a file and unit index it has seen before.
 * Name ids serve as offsets into flat tables, so that the frequent questions, whether a file is
 * queued and which unit index its name carries, are answered without hashing or reading the text.
 * Failures pass through Fail_With_Message to Finish_With_Message, which ends the process.
 * Initialize must run after Opt is set up, since it sizes the tables by Opt::Table_Size_Factor.
 */
#include "toolkit/vidorud.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/debug.h"
#include "core/flat_map.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint_files.h"
#include "core/output.h"
#include "core/path_list.h"
#include "core/program.h"
#include "source/errutil.h"

namespace Vidorud {

// When set, Finish_With_Message prints no text of its own, and a failure that has a message ends
// with E_Fatal whatever kind was asked for.
bool Silent_Failure_Exit = false;
// Decides whether an installation prefix has its symbolic links resolved or is just made absolute
// with its dot components folded.
bool Resolve_Directory_Links = false;
// Called at most once, at the start of Finish_With_Message.
void (*Before_Exit)() = nullptr;

namespace {

std::vector<Main_Source_Entry> Mains;
// The number of mains handed out so far, and so the zero-based index of the next one.
int32_t Mains_Cursor = 0;

// Entries stay in the table after they are taken, so positions remain valid for Queued_File_At.
// Index 0 means that the file has no unit index.
struct Queue_Entry {
  Name_Id File;
  Name_Id Unit;
  int32_t Index;
  bool Processed;
};
std::vector<Queue_Entry> Queue;  // position P is Queue[P - 1]
// The one-based position of the next entry to take; the queue is used up once it exceeds the
// table's size. It moves together with Queue_Processed and is always one more than that count.
int32_t Q_First = 1;
int32_t Queue_Processed = 0;
bool Queue_Initialized = false;

// The (file, index) pairs ever queued, so that none is queued twice.
struct Queued_Pair {
  Name_Id File;
  int32_t Index;
  bool operator==(const Queued_Pair&) const = default;
};
struct Queued_Pair_Hash {
  uint64_t operator()(const Queued_Pair& p) const {
    return Flat_Maps::Combine(static_cast<uint32_t>(p.File), static_cast<uint32_t>(p.Index));
  }
};
Flat_Maps::Flat_Map<Queued_Pair, bool, Queued_Pair_Hash> Queued_Pairs;
// The usual pair, a file with no unit index, is kept apart: a flag per
// name, at the name's offset from the first.
std::vector<uint8_t> Queued_Plain_Files;  // 1: queued

// Whether (FILE, INDEX) was queued before; enters it when not.
bool Enter_Queued(Name_Id file, int32_t index) {
  // Ids outside the name table, and files with a unit index, go to the hash map instead. The
  // subtraction is done in 64 bits so that it cannot overflow.
  if (index == 0 && file >= Types::First_Name_Id && file <= Namet::Last_Name_Id()) {
    const size_t k = static_cast<size_t>(int64_t{file} - Types::First_Name_Id);
    if (k >= Queued_Plain_Files.size()) {
      // Grows to at least double, so that repeated growth stays cheap: with 8 flags and k = 8 the
      // new size is max(9, 16) = 16. New flags are 0, so a slot just made needs no test.
      Queued_Plain_Files.resize(std::max(k + 1, 2 * Queued_Plain_Files.size()), 0);
    } else if (Queued_Plain_Files[k]) {
      return true;
    }
    Queued_Plain_Files[k] = 1;
    return false;
  }
  if (Queued_Pairs.Contains({file, index})) return true;
  Queued_Pairs.Set({file, index}, true);
  return false;
}

// Called after the change has been made: following an addition Q.Last counts the new entry, and
// following a removal Q_First has already moved on.
void Queue_Trace(std::string_view sign, Name_Id file, int32_t index, bool blank_after) {
  Output::Put_String("   Q := Q ");
  Output::Put_String(sign);
  Output::Put_String(" [ ");
  Namet::Put_Name(file);
  if (index != 0) {
    Output::Put_String(", ");
    Output::Put_Int(index);
  }
  Output::Put_String(blank_after ? " ] " : " ]");
  Output::Put_Line_End();
  Output::Put_String("   Q_First =");
  Output::Put_Int(Q_First);
  Output::Put_Line_End();
  Output::Put_String("   Q.Last =");
  Output::Put_Int(static_cast<int32_t>(Queue.size()));
  Output::Put_Line_End();
}

}  // namespace

// The table of unit indexes is not cleared here; it is tied to the generation of the name table
// and discarded when that changes.
void Initialize() {
  Silent_Failure_Exit = false;
  Resolve_Directory_Links = false;
  Before_Exit = nullptr;
  Mains.clear();
  Mains.reserve(static_cast<size_t>(10 * Opt::Table_Size_Factor));
  Mains_Cursor = 0;
  Queue.clear();
  Queue.reserve(static_cast<size_t>(1000 * Opt::Table_Size_Factor));
  Q_First = 1;
  Queue_Processed = 0;
  Queue_Initialized = false;
  Queued_Pairs.Clear();
  Queued_Plain_Files.clear();
}

// --- Installation prefix.

std::string Locate_Executable(std::string_view name) {
  if (name.empty()) return "";
  // A name with a directory part is checked as it stands, and PATH is not searched for it.
  if (name.find('/') != std::string_view::npos) {
    auto found = OS_Services::Locate_Program_On_Path(name);
    return found ? *found : std::string();
  }
  const char* path = std::getenv("PATH");
  // An unset PATH counts as an empty one and gives "". Empty elements are passed over, which also
  // keeps the call of back() below valid.
  for (std::string_view dir : Path_Lists::Nonempty_Elements(path == nullptr ? "" : path)) {
    std::string candidate(dir);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    auto found = OS_Services::Locate_Program_On_Path(candidate);
    if (found) return *found;
  }
  return "";
}

// Works when the program lies in a directory called "bin", in upper or lower case:
// "/usr/bin/vornmake" gives "/usr/bin", then "/usr", and at last "/usr/". Any other directory
// gives "".
std::string Installation_Prefix(std::string_view path) {
  std::string_view dir = Osint::Directory_Of_Text(path);
  if (dir.empty()) return "";
  dir.remove_suffix(1);  // the separator
  if (dir.size() < 3) return "";
  std::string_view last3 = dir.substr(dir.size() - 3);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (lower(last3[0]) != 'b' || lower(last3[1]) != 'i' || lower(last3[2]) != 'n') return "";
  // "bin" must be the whole last component, so "/usr/sbin" is refused. The size test before it
  // keeps the index from going below 0.
  if (dir.size() > 3 && dir[dir.size() - 4] != '/') return "";
  std::string_view front = dir.size() == 3 ? std::string_view() : dir.substr(0, dir.size() - 4);
  // An empty part normalises to nothing: the separator alone.
  if (front.empty()) return "/";
  std::string normalised;
  if (Resolve_Directory_Links) {
    normalised = OS_Services::Normalize_Pathname(front);
  } else {
    // Absolute against the current directory, links kept.
    std::string whole;
    if (!front.empty() && front[0] == '/') {
      whole = std::string(front);
    } else {
      // A relative part is placed under the current directory: "tools" in "/home/w" becomes
      // "/home/w/tools".
      auto cwd = OS_Services::Get_Current_Dir();
      whole = cwd ? *cwd : std::string();
      if (!front.empty()) {
        if (whole.empty() || whole.back() != '/') whole += '/';
        whole += front;
      }
    }
    normalised = OS_Services::Fold_Dot_Components(whole);
  }
  while (!normalised.empty() && normalised.back() == '/') normalised.pop_back();
  // All final separators were removed first, so the result ends in exactly one, even for the root.
  return normalised + "/";
}

// A command typed with a path tells its own place; otherwise the shell found it through PATH, and
// the same search is repeated. Without any argument the command is empty, and so is the result.
std::string Own_Installation_Prefix() {
  std::string_view command =
      Program::Argument_Count > 0 ? Program::Argument_Vector[0] : std::string_view();
  if (command.find('/') != std::string_view::npos) return Installation_Prefix(command);
  std::string found = Locate_Executable(command);
  return found.empty() ? std::string() : Installation_Prefix(found);
}

// --- Mains.

void Mains_Append(std::string_view name, int32_t index) {
  // Folded before the name is entered, so that spellings that fold alike share one id.
  std::string folded(name);
  Osint::Fold_File_Name_Case(folded);
  Mains.push_back({Namet::Find_Name_For_Text(folded), index});
}

void Clear_Mains() {
  Mains.clear();
  Mains_Cursor = 0;
}

// A main given without a suffix is looked up on the source path, first with ".adb" and then with
// ".ads"; when neither exists it stays bare. The name found is written back into the list, so a
// second pass after Rewind_Mains does not search again. Past the end the result is No_Name with
// index 0, and the cursor stays put.
Main_Source_Entry Take_Next_Main() {
  if (Mains_Cursor >= static_cast<int32_t>(Mains.size())) return {Types::No_Name, 0};
  ++Mains_Cursor;
  Main_Source_Entry& e = Mains[static_cast<size_t>(Mains_Cursor - 1)];
  if (Osint::Without_Suffix(e.File) == e.File) {
    Name_Id adb = Osint::Append_To_File_Name(e.File, ".adb");
    if (Osint::Source_Path_Of(adb) != Types::No_Name) {
      e.File = adb;
    } else {
      Name_Id ads = Osint::Append_To_File_Name(e.File, ".ads");
      if (Osint::Source_Path_Of(ads) != Types::No_Name) e.File = ads;
    }
  }
  return e;
}

std::string Take_Next_Main_Name() {
  Main_Source_Entry e = Take_Next_Main();
  return e.File == Types::No_Name ? std::string() : Namet::Name_Text(e.File);
}

int32_t Mains_Count() { return static_cast<int32_t>(Mains.size()); }
void Rewind_Mains() { Mains_Cursor = 0; }

void Assign_Multi_Unit_Index(int32_t index) {
  // Zero means that no index was given, so the number of mains does not matter. For any other
  // value both failures below end the tool, and the assignment is reached with exactly one main.
  if (index == 0) return;
  if (Mains.empty())
    Fail_With_Message("cannot specify a multi-unit index but no main on the command line", true);
  if (Mains.size() > 1)
    Fail_With_Message("cannot specify several mains with a multi-unit index", true);
  Mains[0].Index = index;
}

// --- The build queue.

void Queue_Init(bool force) {
  // Without force a second call changes nothing. The set of pairs already queued is not emptied
  // here: until Reset_Queued_Set or Initialize runs, files queued earlier are still refused.
  if (!force && Queue_Initialized) return;
  Queue_Initialized = true;
  Queue.clear();
  Queue_Processed = 0;
  Q_First = 1;
}

namespace {

// Kept out of line so that the quick test in Queue_Add stays small. Entering the pair in the set
// and testing it are one step, so the entry is pushed just when the pair is new.
[[gnu::noinline]] bool Add_New_Entry(Name_Id file, Name_Id unit, int32_t index) {
  if (Enter_Queued(file, index)) return false;
  Queue.push_back({file, unit, index, false});
  if (Debug::Plain_Flag('q')) Queue_Trace("+", file, index, true);
  return true;
}

}  // namespace

// Returns true when an entry was added. The unit is not part of the comparison: the same file and
// index with another unit is refused.
bool Queue_Add(Name_Id file, Name_Id unit, int32_t index) {
  // Most withs name a file queued already: a flag once set stays good, the
  // names being only ever added to.
  const uint64_t offset = static_cast<uint64_t>(int64_t{file} - Types::First_Name_Id);
  // An id below the first name turns into a huge unsigned offset, so one comparison guards both
  // ends of the table.
  if (index == 0 && offset < Queued_Plain_Files.size() && Queued_Plain_Files[offset]) [[likely]]
    return false;
  return Add_New_Entry(file, unit, index);
}

void Queue_Push(Name_Id file, Name_Id unit, int32_t index) { (void)Queue_Add(file, unit, index); }

void Queue_Take(bool& found, Name_Id& file, Name_Id& unit, int32_t& index) {
  // With nothing left, just found is set; the other results keep the caller's values.
  if (Q_First > static_cast<int32_t>(Queue.size())) {
    found = false;
    return;
  }
  found = true;
  Queue_Entry& e = Queue[static_cast<size_t>(Q_First - 1)];
  e.Processed = true;
  file = e.File;
  unit = e.Unit;
  index = e.Index;
  ++Q_First;
  ++Queue_Processed;
  if (Debug::Plain_Flag('q')) Queue_Trace("-", file, index, false);
}

int32_t Queue_Processed_Count() { return Queue_Processed; }
int32_t Queue_Length() { return static_cast<int32_t>(Queue.size()); }
// Counts entries taken, not work completed: it is true as soon as the last one has been handed
// out, and also for an empty queue.
bool Queue_Exhausted() { return Queue_Processed >= Queue_Length(); }

// Positions count from 1 and include entries already taken.
Name_Id Queued_File_At(int32_t position) {
  if (position < 1 || position > Queue_Length()) return Types::No_Name;
  return Queue[static_cast<size_t>(position - 1)].File;
}

// Entries in the queue stay, so a file still in it can be added a second time after this.
void Reset_Queued_Set() {
  Queued_Pairs.Clear();
  Queued_Plain_Files.clear();
}

// --- Ending a tool.

void Finish_With_Message(Osint::Exit_Kind kind, std::string_view msg) {
  if (Before_Exit != nullptr) {
    void (*hook)() = Before_Exit;
    // Cleared before the call, so that a hook which itself ends the tool through this function is
    // not entered again.
    Before_Exit = nullptr;
    hook();
  }
  if (!msg.empty() && kind != Osint::E_Success) {
    // Earlier output is written out first, so that it comes before the failure message.
    Output::Flush_Buffer();
    if (Silent_Failure_Exit) Osint::Terminate_With_Code(Osint::E_Fatal);
    Osint::Fail_Tool(msg);
  }
  // Since failures with a message have ended above, a text printed here belongs to a success. A
  // failure with an empty message also comes this way and ends with its own kind as the exit code.
  if (!msg.empty() && !Silent_Failure_Exit) Output::Put_String(msg);
  Namet::Report_Name_Table_Statistics();
  Output::Flush_Buffer();
  Osint::Terminate_With_Code(kind);
}

void Fail_With_Message(std::string_view msg, bool flush) {
  // Errors or warnings collected so far are reported before the final message; warnings alone are
  // enough for that.
  if (flush && !Silent_Failure_Exit && (Erroutc::Error_Count != 0 || Erroutc::Warning_Count != 0))
    Errutil::Finish_Error_Report("project");
  Finish_With_Message(Osint::E_Fatal, msg);
}

// --- Messages.

std::string File_Name_For_Message(Name_Id n) {
  std::string text = Namet::Name_Text(n);
  if (Debug::Plain_Flag('f')) {
    // A new string is built before the assignment, because the part without the directory may be a
    // view into text itself.
    text = std::string(Osint::Without_Directory_Text(text));
  }
  return text;
}

void Report_About_File(Name_Id n, std::string_view msg) {
  Osint::Put_Program_Name();
  Output::Put_String(": ");
  if (n != Types::No_Name) {
    std::string text = Namet::Name_Text(n);
    // Unlike File_Name_For_Message, this shortens absolute names only; a relative one is shown
    // with its directory.
    if (Debug::Plain_Flag('f') && !text.empty() && text[0] == '/')
      text = std::string(Osint::Without_Directory_Text(text));
    Output::Put_Char('"');
    Output::Put_String(text);
    Output::Put_String("\" ");
  }
  Output::Put_String(msg);
  Output::Put_Line_End();
}

// Needs both the verbose option and a sufficient level. With all parts present the line reads:
// prefix, "n1", s1, "n2", s2. Without a second name its quotes go too, but s2 is still printed.
void Verbose_Report(Name_Id n1, std::string_view s1, Name_Id n2, std::string_view s2,
                    std::string_view prefix, uint8_t min_verbosity) {
  if (!Opt::Verbose_Reasons || Opt::Verbosity < min_verbosity) return;
  Output::Put_String(prefix);
  Output::Put_Char('"');
  Namet::Put_Name(n1);
  Output::Put_String("\" ");
  Output::Put_String(s1);
  if (n2 != Types::No_Name) {
    Output::Put_String(" \"");
    Namet::Put_Name(n2);
    Output::Put_String("\" ");
  }
  Output::Put_String(s2);
  Output::Put_Line_End();
}

void Set_Ignore_Tool_Messages(bool value) { Errutil::Ignore_Tool_Messages = value; }

// --- Names and paths.

namespace {

// Reads the digits between a "~" and the last dot. In "pack~12.ali" the dot is at 7, the digits
// begin at 5 with the "~" before them, and the result is 12.
int32_t Unit_Index_Of_Text(std::string_view text) {
  if (text.find('~') == std::string_view::npos) return 0;  // the usual name
  size_t dot = text.rfind('.');
  if (text.empty() || dot == std::string_view::npos) return 0;
  size_t start = dot;
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  // No digits ("pack~.ali"), or digits without a "~" directly before them, mean that there is no
  // index.
  if (start == dot || start == 0 || text[start - 1] != '~') return 0;
  uint32_t value = 0;
  for (size_t i = start; i < dot; ++i) value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(value);
}

// The answer for each valid name once worked out, at the name's offset from
// the first (-1: not yet), while the name table keeps its names: every
// with-line of every library file asks.
std::vector<int32_t> Unit_Index_Of_Name;
// The generation of the name table for which the answers above hold.
uint32_t Unit_Index_Generation = 0;

}  // namespace

namespace {

[[gnu::noinline]] int32_t Work_Out_Unit_Index(Name_Id n) {
  // An id outside the table has no slot, so its answer is worked out each time.
  if (n < Types::First_Name_Id || n > Namet::Last_Name_Id())
    return Unit_Index_Of_Text(Namet::Name_View(n));
  // In a new generation an id may stand for another text, so all earlier answers are dropped
  // before the slot is looked up.
  if (Unit_Index_Generation != Namet::Table_Generation()) {
    Unit_Index_Of_Name.clear();
    Unit_Index_Generation = Namet::Table_Generation();
  }
  const size_t k = static_cast<size_t>(int64_t{n} - Types::First_Name_Id);
  if (k >= Unit_Index_Of_Name.size())
    Unit_Index_Of_Name.resize(std::max(k + 1, 2 * Unit_Index_Of_Name.size()), -1);
  int32_t& index = Unit_Index_Of_Name[k];
  // Zero is a kept answer like any other; just -1 leads to reading the text.
  if (index < 0) index = Unit_Index_Of_Text(Namet::Name_View(n));
  return index;
}

}  // namespace

int32_t Unit_Index_Of_File_Name(Name_Id n) {
  // An answer kept in this generation of the name table stays good: the
  // names are only ever added to within one.
  const uint64_t offset = static_cast<uint64_t>(int64_t{n} - Types::First_Name_Id);
  // The bounds test has to come first, as it guards the access after it; a name not yet worked out
  // holds -1 and takes the longer way.
  if (offset < Unit_Index_Of_Name.size() && Unit_Index_Of_Name[offset] >= 0 &&
      Unit_Index_Generation == Namet::Table_Generation()) [[likely]]
    return Unit_Index_Of_Name[offset];
  return Work_Out_Unit_Index(n);
}

namespace {

[[gnu::noinline]] void Push_Withed(Name_Id file, Name_Id unit, Name_Id lib_file) {
  (void)Queue_Add(file, unit, Unit_Index_Of_File_Name(lib_file));
}

}  // namespace

// Joins two lookups for the commonest case. If the library file is known to have index 0 and the
// file's flag is set, Queue_Add would refuse the pair anyway, so nothing needs doing. In all other
// cases the longer way decides.
void Queue_Push_Withed(Name_Id file, Name_Id unit, Name_Id lib_file) {
  const uint64_t file_offset = static_cast<uint64_t>(int64_t{file} - Types::First_Name_Id);
  const uint64_t lib_offset = static_cast<uint64_t>(int64_t{lib_file} - Types::First_Name_Id);
  if (lib_offset < Unit_Index_Of_Name.size() && Unit_Index_Of_Name[lib_offset] == 0 &&
      file_offset < Queued_Plain_Files.size() && Queued_Plain_Files[file_offset] &&
      Unit_Index_Generation == Namet::Table_Generation()) [[likely]]
    return;
  Push_Withed(file, unit, lib_file);
}

// With index 2 and "~", "/d/pack.adb" becomes "pack~2"; index 0 adds nothing. A dot at the very
// start is part of the name and not a suffix, so ".x" stays whole.
Name_Id Indexed_Base_Name(std::string_view path, int32_t index, char separator) {
  std::string base(Osint::Without_Directory_Text(path));
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot != 0) base.resize(dot);
  if (index > 0) {
    base += separator;
    base += std::to_string(index);
  }
  return Namet::Find_Name_For_Text(base);
}

// Goes through the shared name buffer, so whatever a caller had in there is lost.
Name_Id Name_Of_String(std::string_view text) {
  Namet::Shared_Name_Buffer.Clear();
  Namet::Append_Text(text);
  return Namet::Find_Name(Namet::Shared_Name_Buffer);
}

// Gives 0 to 6150, and 0 for an empty text. For "ab": 97 * 65599 + 98 = 6363201, and the remainder
// by 6151 is 3067. The sum wraps in 32 bits, and the cast to unsigned char gives the same result
// whether or not char is signed.
int32_t String_Hash(std::string_view text) {
  uint32_t h = 0;
  for (char c : text) h = h * 65599u + static_cast<unsigned char>(c);
  return static_cast<int32_t>(h % 6151u);
}

int32_t File_Name_Hash(Name_Id n) { return String_Hash(Namet::Name_View(n)); }

// Puts parent before a relative path inside a switch and changes switch_text in place: "-Isrc"
// with parent "/p" becomes "-I/p/src". Switches without a known path prefix, and absolute paths,
// stay as they are.
void Make_Relative_Path_Absolute(std::string& switch_text, std::string_view parent,
                                 void (*fail)(std::string_view), bool for_binder,
                                 bool including_non_switch, bool including_rts) {
  const std::string s = switch_text;
  if (!s.empty() && s[0] == '-') {
    if (s.size() < 3) return;
    // Becomes the length of the prefix before the path; 0 means that the switch carries none.
    // "-I-" matches no branch and so keeps 0.
    size_t start = 0;
    auto starts = [&](std::string_view p) { return s.compare(0, p.size(), p) == 0; };
    if (starts("-I") && s != "-I-")
      start = 2;
    else if (!for_binder && (starts("-L") || starts("-A")))
      start = 2;
    else if (starts("-aI") || starts("-aL") || starts("-aO"))
      start = 3;
    else if (for_binder && starts("-A="))
      start = 3;
    else if (including_rts && starts("--RTS=") && s.size() > 6)
      start = 6;
    if (start == 0 || start >= s.size()) return;
    std::string dir = s.substr(start);
    if (dir[0] == '/') return;
    // With including_rts a part without a slash is taken for a plain name, whatever the prefix:
    // "--RTS=sjlj" is left alone.
    if (including_rts && dir.find('/') == std::string::npos) return;
    if (parent.empty()) {
      fail("relative search path switches (\"" + s + "\") are not allowed");
      // The callback may come back, and the switch is then left unchanged.
      return;
    }
    switch_text = s.substr(0, start) + std::string(parent) + "/" + dir;
    return;
  }
  // Plain arguments are touched only on request: "obj/a.o" with parent "/p" then becomes
  // "/p/obj/a.o".
  if (!including_non_switch || s.empty() || s[0] == '/') return;
  if (parent.empty()) {
    fail("relative paths (\"" + s + "\") are not allowed");
    return;
  }
  switch_text = std::string(parent) + "/" + s;
}

}  // namespace Vidorud
