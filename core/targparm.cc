/*
 * Turns the text of system.ads into target settings: parameter values, restrictions, two names, an
 * address-type flag and several fields of Opt. Read_Target_Parameters loads the file and hands its
 * text to Parse_Target_Parameters, which walks it line by line through Parse_Line until "end
 * System;". Initialize has to run first, since it puts the defaults in place that the lines then
 * override. A malformed line is reported on standard error and the walk goes on, so one run shows
 * several errors; the exception comes at the end. The text under parse and the error flag are
 * shared by the helpers as file-level state.
 */
#include "core/targparm.h"

#include <string>

#include "core/namet.h"
#include "core/opt.h"
#include "core/osint_search.h"
#include "core/output.h"

namespace Targparm {

namespace {

// Name is spelled as in the text, since Parameter_Line compares it with regard to case.
struct Parameter_Entry {
  std::string_view Name;
  bool Default;
};

// Indexed by Parameter, so the order has to follow that enumeration. Parameter_Line takes the
// first name that the line begins with, which works because no name here is the beginning of
// another.
constexpr Parameter_Entry Parameters[Parameter_Count] = {
    {"Always_Compatible_Rep", true},
    {"Atomic_Sync_Default", true},
    {"Backend_Divide_Checks", false},
    {"Backend_Overflow_Checks", false},
    {"Command_Line_Args", true},
    {"Configurable_Run_Time", false},
    {"Duration_32_Bits", false},
    {"Denorm", false},
    {"Exit_Status_Supported", true},
    {"Machine_Overflows", false},
    {"Machine_Rounds", true},
    {"Preallocated_Stacks", false},
    {"Support_Aggregates", true},
    {"Support_Atomic_Primitives", false},
    {"Support_Composite_Assign", true},
    {"Support_Composite_Compare", true},
    {"Stack_Check_Default", false},
    {"Stack_Check_Limits", false},
    {"Stack_Check_Probes", false},
    {"Support_Long_Shifts", true},
    {"Signed_Zeros", true},
    {"Suppress_Standard_Library", false},
    {"Use_Ada_Main_Program_Name", false},
    {"ZCX_By_Default", false},
};

// Both arrays start out all false, so Value_Of gives the defaults of the table above only after
// Initialize has copied them. Seen marks the parameters that already had a line, to find
// duplicates.
bool Values[Parameter_Count];
bool Seen[Parameter_Count];

// Restriction ids by name, for building the profiles.
constexpr int32_t Id_Of(std::string_view name) {
  for (int32_t id = 0; id < Restriction_Count; ++id)
    if (Restriction_Names[id] == name) return id;
  return Restriction_Count;  // fails the constant evaluation below
}

struct Profile_Entry {
  std::string_view Restriction;
  int32_t Value;  // -1 for a restriction without a value
};

// The restriction entries of the profiles: those of every profile, then
// each profile's own.
constexpr Profile_Entry Common_Entries[] = {
    {"NO_ABORT_STATEMENTS", -1},
    {"NO_ASYNCHRONOUS_CONTROL", -1},
    {"NO_DYNAMIC_ATTACHMENT", -1},
    {"NO_DYNAMIC_CPU_ASSIGNMENT", -1},
    {"NO_DYNAMIC_PRIORITIES", -1},
    {"NO_LOCAL_PROTECTED_OBJECTS", -1},
    {"NO_PROTECTED_TYPE_ALLOCATORS", -1},
    {"NO_REQUEUE_STATEMENTS", -1},
    {"NO_TASK_ALLOCATORS", -1},
    {"NO_TASK_ATTRIBUTES_PACKAGE", -1},
    {"NO_TASK_HIERARCHY", -1},
    {"NO_TERMINATE_ALTERNATIVES", -1},
    {"MAX_SELECT_ALTERNATIVES", 0},
    {"MAX_TASK_ENTRIES", 0},
    {"MAX_ASYNCHRONOUS_SELECT_NESTING", 0},
};
constexpr Profile_Entry Restricted_Entries[] = {
    {"NO_ENTRY_QUEUE", -1},
    {"MAX_PROTECTED_ENTRIES", 1},
};
// Ravenscar and the EDF variant.
constexpr Profile_Entry Ravenscar_Entries[] = {
    {"SIMPLE_BARRIERS", -1},        {"NO_CALENDAR", -1},
    {"NO_ENTRY_QUEUE", -1},         {"NO_IMPLICIT_HEAP_ALLOCATIONS", -1},
    {"NO_LOCAL_TIMING_EVENTS", -1}, {"NO_RELATIVE_DELAY", -1},
    {"NO_SELECT_STATEMENTS", -1},   {"NO_SPECIFIC_TERMINATION_HANDLERS", -1},
    {"NO_TASK_TERMINATION", -1},    {"MAX_PROTECTED_ENTRIES", 1},
};
// Jorvik and the extended Ravenscar profile.
constexpr Profile_Entry Jorvik_Entries[] = {
    {"PURE_BARRIERS", -1},
    {"NO_IMPLICIT_TASK_ALLOCATIONS", -1},
    {"NO_IMPLICIT_PROTECTED_OBJECT_ALLOCATIONS", -1},
    {"NO_LOCAL_TIMING_EVENTS", -1},
    {"NO_SELECT_STATEMENTS", -1},
    {"NO_SPECIFIC_TERMINATION_HANDLERS", -1},
    {"NO_TASK_TERMINATION", -1},
};

// Evaluated by the compiler for the Profiles table. The common entries go in first, so an entry of
// the profile's own would win over a common one for the same restriction. The value is stored only
// for ids from First_Named_Restriction on; for the lower ones the -1 of the entry is dropped.
template <size_t N>
constexpr Restriction_Set Make_Profile(const Profile_Entry (&own)[N]) {
  Restriction_Set set{};
  auto add = [&set](const Profile_Entry& e) {
    int32_t id = Id_Of(e.Restriction);
    set.Set[id] = true;
    if (id >= First_Named_Restriction) set.Value[id] = e.Value;
  };
  for (const Profile_Entry& e : Common_Entries) add(e);
  for (const Profile_Entry& e : own) add(e);
  return set;
}

// Indexed by Profile_Name, so the order has to follow that enumeration. Two entry lists serve two
// profiles each; what sets Ravenscar and its EDF variant apart is the dispatching policy chosen in
// Apply_Profile.
constexpr Restriction_Set Profiles[] = {
    Make_Profile(Restricted_Entries), Make_Profile(Ravenscar_Entries), Make_Profile(Jorvik_Entries),
    Make_Profile(Jorvik_Entries),     Make_Profile(Ravenscar_Entries),
};

// --- The parse over one text.  Positions are 0-based; Line_End is the
// position of the CR or LF that ends the current line (or the text's size).
std::string_view Text;
// Set by Report and looked at only once "end System;" is reached.
bool Error_Found = false;

// P may be at most the size of the text, as substr throws beyond it. Near the end substr gives a
// shorter piece, which then compares unequal, so a literal cut off by the end of the text does not
// match.
bool At(size_t p, std::string_view literal) { return Text.substr(p, literal.size()) == literal; }

size_t End_Of_Line(size_t p) {
  while (p < Text.size() && Text[p] != '\n' && Text[p] != '\r') ++p;
  return p;
}

// Writes lines on standard error and notes the error.
void Report(std::string_view first, std::string_view second = {}, bool two_lines = false) {
  // The caller's output destination is saved here and restored below, so a report in mid-parse
  // does not redirect later output.
  Output::Push_Destination();
  Output::Select_Error_Output();
  Output::Put_String(first);
  if (two_lines) {
    Output::Put_Line_End();
    Output::Put_String(second);
  }
  Output::Put_Line_End();
  Output::Pop_Destination();
  Error_Found = true;
}

// Folds ASCII letters only, whatever the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The text at P, folded to upper case, begins with Name.
bool Folded_At(size_t p, size_t line_end, std::string_view name) {
  // P must not lie past the line's end, or this unsigned difference would wrap to a huge number.
  // Name has to be in upper case already, because only the text is folded.
  if (line_end - p < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (Upper(Text[p + i]) != name[i]) return false;
  return true;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// A restriction with a value: " => ", digits (with '_' between them) that
// fit in 32 bits, then ")".  False when the rest does not have this shape.
bool Scan_Restriction_Value(size_t p, size_t line_end, int32_t& value) {
  if (!At(p, " => ") || p + 4 > line_end) return false;
  p += 4;
  if (p >= line_end || !Is_Digit(Text[p])) return false;
  int64_t v = 0;
  while (p < line_end && (Is_Digit(Text[p]) || Text[p] == '_')) {
    // An underscore is skipped without effect: "1_000" runs through 1, 10, 100 and 1000.
    if (Text[p] != '_') {
      v = v * 10 + (Text[p] - '0');
      // Tested after every digit, so that V cannot overflow its 64 bits however long the number
      // is. 2147483647 is accepted, 2147483648 refused.
      if (v > INT32_MAX) return false;
    }
    ++p;
  }
  if (p >= line_end || Text[p] != ')') return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Tries the restrictions without a value, then those with one, then the forms that are accepted
// but not recorded. Whatever is left is an error. OPEN_PAREN is the position of the parenthesis
// itself, so that the report can quote from it.
void Restrictions_Pragma(size_t open_paren, size_t line_end) {
  size_t q = open_paren + 1;
  for (int32_t id = 0; id < First_Named_Restriction; ++id) {
    std::string_view name = Restriction_Names[id];
    // The ")" straight after the name keeps a restriction from matching a longer name that merely
    // begins with it.
    if (Folded_At(q, line_end, name) && q + name.size() < line_end &&
        Text[q + name.size()] == ')') {
      Target_Restrictions.Set[id] = true;
      return;
    }
  }
  for (int32_t id = First_Value_Restriction; id < Restriction_Count; ++id) {
    std::string_view name = Restriction_Names[id];
    int32_t value = 0;
    if (Folded_At(q, line_end, name)) {
      if (Scan_Restriction_Value(q + name.size(), line_end, value)) {
        Target_Restrictions.Set[id] = true;
        Target_Restrictions.Value[id] = value;
        return;
      }
      // The name is right but its value is not: no further name is tried, and the line ends in the
      // report below.
      break;
    }
  }
  for (std::string_view accepted : {"No_Dependence => ", "No_Specification_Of_Aspect => ",
                                    "No_Use_Of_Attribute => ", "No_Use_Of_Pragma => "}) {
    // These take an argument that is not kept, so nothing is stored. Unlike the names above, they
    // must match in case.
    if (At(q, accepted) && q + accepted.size() <= line_end) return;
  }
  size_t close = open_paren;
  while (close < line_end && Text[close] != ')') ++close;
  // Quotes up to and including the first ")", or to the end of the line if there is none.
  size_t stop = close < line_end ? close + 1 : line_end;
  Report("fatal error: system.ads is incorrectly formatted",
         "unrecognized or incorrect restrictions pragma: " +
             std::string(Text.substr(open_paren, stop - open_paren)),
         true);
}

void Apply_Profile(Profile_Name profile) {
  const Restriction_Set& set = Profiles[profile];
  for (int32_t id = 0; id < Restriction_Count; ++id) {
    if (!set.Set[id]) continue;
    Target_Restrictions.Set[id] = true;
    if (id >= First_Named_Restriction) Target_Restrictions.Value[id] = set.Value[id];
  }
  if (profile != Restricted) {
    Opt::Task_Dispatching_Policy = profile == Vorn_Ravenscar_EDF ? 'E' : 'F';
    Opt::Locking_Policy = 'C';
  }
}

// "pragma <Policy> (": the character after the parenthesis names the policy.
void Policy_Pragma(size_t after_paren, size_t line_end, char& policy, int32_t& location) {
  if (after_paren < line_end) {
    policy = Text[after_paren];
    location = Types::System_Location;
  }
}

// A blank counts as part of a run-time name.
bool Is_Name_Character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || Is_Digit(c) || c == '_' || c == ' ';
}

void Run_Time_Name_Line(size_t p, size_t line_end) {
  size_t start = p;
  while (p < line_end && Is_Name_Character(Text[p])) ++p;
  // The closing quote and semicolon must be the last characters of the line: trailing blanks or a
  // comment make it an error.
  if (At(p, "\";") && p + 2 < Text.size() && (Text[p + 2] == '\n' || Text[p + 2] == '\r')) {
    Run_Time_Name = Namet::Enter_Name_For_Text(Text.substr(start, p - start));
  } else {
    Report("incorrectly formatted Run_Time_Name in system.ads");
  }
}

void Executable_Extension_Line(size_t p, size_t line_end) {
  size_t start = p;
  while (p < Text.size() && Text[p] != '"' && Text[p] != '\n') ++p;
  // The scan above stops at a quote or LF but not at CR, so it can run on into the next line; the
  // test against the line's end refuses a quote found there. Text after the semicolon is allowed,
  // unlike for the run-time name.
  if (At(p, "\";") && p < line_end) {
    Executable_Extension = Namet::Enter_Name_For_Text(Text.substr(start, p - start));
  } else {
    Report("incorrectly formatted Executable_Extension in system.ads");
  }
}

void Unrecognized_Line(size_t p, size_t line_end) {
  Report("unrecognized line in system.ads: ", Text.substr(p, line_end - p), true);
}

// "   <Parameter>": the value is True exactly when the first non-blank after
// the ":=" of the line is an upper-case T.
bool Parameter_Line(size_t p, size_t line_end) {
  // Returns true when the line names a parameter, even if the line was reported as wrong. For "
  // Denorm : constant Boolean := True;" at position 0 the name ends at 9, ":=" is found at 29, and
  // the first non-blank from 31 on is the T at 32.
  for (int32_t k = 0; k < Parameter_Count; ++k) {
    std::string_view name = Parameters[k].Name;
    if (!At(p + 3, name) || p + 3 + name.size() > line_end) continue;
    // A duplicate is reported, yet its value is still read and replaces the first one; the error
    // flag makes the parse raise in the end.
    if (Seen[k]) {
      Report("fatal error: system.ads is incorrectly formatted",
             "duplicate line for parameter: " + std::string(name), true);
    }
    Seen[k] = true;
    size_t after_name = p + 3 + name.size();
    // The search is confined to this line, so a ":=" further down is not taken for this
    // parameter's.
    size_t q = Text.substr(after_name, line_end - after_name).find(":=");
    if (q == std::string_view::npos) {
      Unrecognized_Line(p, line_end);
      return true;
    }
    q += after_name + 2;
    while (q < line_end && Text[q] == ' ') ++q;
    Values[k] = q < line_end && Text[q] == 'T';
    return true;
  }
  return false;
}

// One line starting at P; false at "end System;".
bool Parse_Line(size_t p) {
  size_t line_end = End_Of_Line(p);
  auto matches = [&](std::string_view literal) {
    return At(p, literal) && p + literal.size() <= line_end;
  };
  if (matches("end System;")) return false;
  // Comment lines, when the dash is in the first column.
  if (matches("-")) return true;
  if (matches("   type Address is private;")) {
    Private_Address_Type = true;
    return true;
  }
  struct Profile_Line {
    std::string_view Literal;
    Profile_Name Profile;
  };
  static constexpr Profile_Line Profile_Lines[] = {
      {"pragma Profile (Ravenscar);", Ravenscar},
      {"pragma Profile (Jorvik);", Jorvik},
      {"pragma Profile (VORN_Extended_Ravenscar);", Vorn_Extended_Ravenscar},
      {"pragma Profile (VORN_Ravenscar_EDF);", Vorn_Ravenscar_EDF},
      {"pragma Profile (Restricted);", Restricted},
  };
  for (const Profile_Line& line : Profile_Lines) {
    if (matches(line.Literal)) {
      Apply_Profile(line.Profile);
      return true;
    }
  }
  constexpr std::string_view Restrictions = "pragma Restrictions (";
  if (matches(Restrictions)) {
    Restrictions_Pragma(p + Restrictions.size() - 1, line_end);
    return true;
  }
  if (matches("pragma Detect_Blocking;")) {
    Opt::Detect_Blocking = true;
    return true;
  }
  if (matches("pragma Discard_Names;")) {
    Opt::Discard_Names = true;
    return true;
  }
  struct Policy_Line {
    std::string_view Literal;
    char* Policy;
    int32_t* Location;
  };
  const Policy_Line Policy_Lines[] = {
      {"pragma Locking_Policy (", &Opt::Locking_Policy, &Opt::Locking_Policy_Sloc},
      {"pragma Partition_Elaboration_Policy (", &Opt::Partition_Elaboration_Policy,
       &Opt::Partition_Elaboration_Policy_Sloc},
      {"pragma Queuing_Policy (", &Opt::Queuing_Policy, &Opt::Queuing_Policy_Sloc},
      {"pragma Task_Dispatching_Policy (", &Opt::Task_Dispatching_Policy,
       &Opt::Task_Dispatching_Policy_Sloc},
  };
  for (const Policy_Line& line : Policy_Lines) {
    if (matches(line.Literal)) {
      Policy_Pragma(p + line.Literal.size(), line_end, *line.Policy, *line.Location);
      return true;
    }
  }
  if (matches("pragma Normalize_Scalars;")) {
    Opt::Normalize_Scalars = true;
    Opt::Init_Or_Norm_Scalars = true;
    return true;
  }
  if (matches("pragma Suppress_Exception_Locations;")) {
    Opt::Suppress_Exception_Locations = true;
    return true;
  }
  // Accepted without any effect; without this test they would be reported as unrecognized below.
  if (matches("pragma Style_Checks (On);") || matches("pragma Style_Checks (Off);") ||
      matches("pragma Pure (System);"))
    return true;
  if (matches("pragma ")) {
    size_t stop = p;
    while (stop < line_end && Text[stop] != ')') ++stop;
    Report("unrecognized line in system.ads: ", Text.substr(p, stop - p), true);
    return true;
  }
  constexpr std::string_view Run_Time = "   Run_Time_Name : constant String := \"";
  if (matches(Run_Time)) {
    Run_Time_Name_Line(p + Run_Time.size(), line_end);
    return true;
  }
  constexpr std::string_view Extension = "   Executable_Extension : constant String := \"";
  if (matches(Extension)) {
    Executable_Extension_Line(p + Extension.size(), line_end);
    return true;
  }
  // The result is ignored on purpose of the format: an indented line that names no parameter is an
  // ordinary declaration and is passed over, as is any other line not matched above.
  if (matches("   ")) Parameter_Line(p, line_end);
  return true;
}

}  // namespace

bool Parameters_Read = false;
bool Private_Address_Type = false;
Types::Name_Id Run_Time_Name = Types::No_Name;
Types::Name_Id Executable_Extension = Types::No_Name;
Restriction_Set Target_Restrictions = {};

std::string_view Parameter_Name(Parameter p) { return Parameters[p].Name; }
bool Parameter_Default(Parameter p) { return Parameters[p].Default; }
bool Value_Of(Parameter p) { return Values[p]; }
const Restriction_Set& Profile_Restrictions(Profile_Name p) { return Profiles[p]; }

// Puts back this unit's own state only. The fields of Opt that a parse has changed are left alone.
void Initialize() {
  Parameters_Read = false;
  Private_Address_Type = false;
  Run_Time_Name = Types::No_Name;
  Executable_Extension = Types::No_Name;
  Target_Restrictions = {};
  for (int32_t k = 0; k < Parameter_Count; ++k) {
    Values[k] = Parameters[k].Default;
    Seen[k] = false;
  }
  Text = {};
  Error_Found = false;
}

void Parse_Target_Parameters(std::string_view Text_Of_System) {
  if (Parameters_Read) return;
  // Set before the parse, so a later call returns at once even if this one raises.
  Parameters_Read = true;
  Private_Address_Type = false;
  Error_Found = false;
  Text = Text_Of_System;
  size_t p = 0;
  while (p < Text.size()) {
    if (!Parse_Line(p)) {
      // The view refers to the caller's buffer, which may be freed after the return, so it is
      // dropped on each way out of the loop.
      Text = {};
      if (Error_Found) Types::Raise(Types::Unrecoverable_Error);
      return;
    }
    // Skips a whole run of CR and LF, which makes CR LF one line end and passes over empty lines.
    p = End_Of_Line(p);
    while (p < Text.size() && (Text[p] == '\n' || Text[p] == '\r')) ++p;
  }
  Text = {};
  // The text ran out before "end System;". This raises even if every line was well formed, and an
  // empty text ends here too.
  Report("fatal error, system.ads not formatted correctly", "unexpected end of file", true);
  Types::Raise(Types::Unrecoverable_Error);
}

void Read_Target_Parameters() {
  if (Parameters_Read) return;
  Osint::Text_File_Result file =
      Osint::Load_Text_File(Namet::Enter_Name_For_Text("system.ads"), 0, Osint::Source);
  // Parameters_Read is still false here, so a call after a failed load tries the file again.
  if (file.Buffer == nullptr) {
    Output::Put_String_Line("fatal error, run-time library not installed correctly");
    Output::Put_String_Line(file.Status == -2 ? "cannot locate file system.ads"
                                              : "no read access for file system.ads");
    Types::Raise(Types::Unrecoverable_Error);
  }
  // Frees the buffer on both ways out, as the parse may end in an exception.
  struct Buffer_Release {
    Osint::Source_Text_Buffer Buffer;
    ~Buffer_Release() { Osint::Free_Text_Buffer(Buffer); }
  } release{file.Buffer};
  Parse_Target_Parameters(file.Buffer->Text());
}

}  // namespace Targparm

// Restriction ids are positions in the name table. Pinning three of them stops the build when a
// name is added or removed ahead of them and the ids shift.
static_assert(Targparm::Restriction_Names[89] == "KORAL_05" &&
                  Targparm::Restriction_Names[92] == "NO_USE_OF_PRAGMA" &&
                  Targparm::Restriction_Names[99] == "MAX_STORAGE_AT_BLOCKING",
              "restriction ids");
