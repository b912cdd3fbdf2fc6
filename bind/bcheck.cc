/*
 * Checks that the library files read for one bind agree with each other and with their sources,
 * and reports each disagreement as a binder message. The checks read the shared ALI tables of
 * files, units, with clauses, dependencies and sources, where an index of 0 stands for none; the
 * one thing written back there is whether a source's checksums agree. A message takes its file,
 * unit and number insertions from Binderr variables, so these are set just before it is posted.
 * Most reports pass through Consistency_Message, which softens them when consistency errors are
 * tolerated. Check_Configuration runs the checks on policies, restrictions and settings over one
 * table of policy letters that it fills first and clears last.
 */
#include "bind/bcheck.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bind/bind_opt.h"
#include "core/debug.h"
#include "core/file_name_kinds.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/osint.h"
#include "core/output.h"
#include "libinfo/ali.h"
#include "libinfo/ali_util.h"
#include "libinfo/binderr.h"
#include "libinfo/butil.h"
#include "source/erroutc.h"

namespace Bcheck {

using ALI::ALI_Index;
using ALI::ALIs;
using ALI::U_Id;
using ALI::Unit;
using Types::File_Name_Id;
using Types::No_Name;

namespace {

// The range test guards later lookups by name: several checks read a name's integer info as a
// table index, and do so only after this test.
bool Valid(Types::Name_Id name) { return Namet::Is_Valid_Name_Id(name) && name != No_Name; }

bool Internal_File(File_Name_Id name) {
  // A name that is not valid counts as not internal, so its file is still checked and listed.
  return Valid(name) && File_Name_Kinds::Names_Internal_File(name, true);
}

void Set_Files(File_Name_Id first, File_Name_Id second = No_Name) {
  // Both slots are written each time. With one argument the second becomes No_Name, so a file left
  // over from an earlier message cannot appear in this one. The braces in a message take the two
  // files in this order.
  Binderr::Binder_Insert_File_1 = first;
  Binderr::Binder_Insert_File_2 = second;
}

// The full path of a library file along the library search path (the name
// itself when it is not found there).
File_Name_Id Library_Path(File_Name_Id lib) {
  Types::Path_Name_Id path = Osint::Find_Path_Direct(lib, Osint::Library, false);
  return Valid(path) ? path : lib;
}

File_Name_Id Source_Path(File_Name_Id source) {
  Types::Path_Name_Id path = Osint::Find_Path_Direct(source, Osint::Source, false);
  return Valid(path) ? path : source;
}

// A stamp as message text: the reader keeps a library file's stamp as it
// stands, so a character that the poster would read as an insertion code
// is written as '_'.
std::string Stamp_Text(const Osint::Time_Stamp_Text& stamp) {
  std::string text(stamp.View());
  // Each replacement is one character for one, so the text keeps its length: "12#34" becomes
  // "12_34".
  for (char& c : text) {
    if (c == '{' || c == '$' || c == '%' || c == '#' || c == '?') c = '_';
  }
  return text;
}

// "  <source file>" on the current output.
void Put_Listed_File(ALI_Index a) {
  Output::Put_String("  ");
  Namet::Put_Name(ALIs[a].Sfile);
  Output::Put_Line_End();
}

// A restriction name in mixed case: upper case at the start and after an
// underscore, lower case elsewhere.
std::string Mixed_Case(std::string_view upper) {
  std::string out(upper);
  // For NO_TASK_HIERARCHY the N stands at the start and is kept, O is lowered, and the underscore
  // sets start again for the T, which gives No_Task_Hierarchy.
  bool start = true;
  for (char& c : out) {
    if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!start && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    start = c == '_';
  }
  return out;
}

// The policy letters of every library file, by ALI index, copied out of
// the large entries once so that each check goes through a small table.
struct Policy_Letters {
  char Locking_Policy;
  char Partition_Elaboration_Policy;
  char Queuing_Policy;
  char Task_Dispatching_Policy;
};
// Valid only while Check_Configuration runs: filled at its start and cleared at its end. A check
// that uses this table must be called between the two.
std::vector<Policy_Letters> Letters;

void Gather_Policy_Letters() {
  // Slot 0 is spare so that ALI indexes, which start at 1, can be used unchanged. The maximum
  // keeps a negative last index from wrapping when it is converted to an unsigned size.
  Letters.resize(static_cast<size_t>(std::max(ALI::ALIs_Last_Used(), 0)) + 1);
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    const ALI::ALI_Entry& e = ALIs[a];
    Letters[static_cast<size_t>(a)] = {e.Locking_Policy, e.Partition_Elaboration_Policy,
                                       e.Queuing_Policy, e.Task_Dispatching_Policy};
  }
}

// The first conflict of one policy letter between two files: the first
// file that gives a letter is the reference.
void Check_Policy(char Policy_Letters::*letter, std::string_view message) {
  ALI_Index reference = 0;
  // A blank means that the file gives no policy, and it conflicts with nothing. With the letters
  // blank, C, C, F the reference is file 2, and the one message names files 2 and 4. The scan
  // stops there, so a policy is reported at most once.
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    char c = Letters[static_cast<size_t>(a)].*letter;
    if (c == ' ') continue;
    if (reference == 0) {
      reference = a;
    } else if (c != Letters[static_cast<size_t>(reference)].*letter) {
      Set_Files(ALIs[reference].Sfile, ALIs[a].Sfile);
      Consistency_Message(message);
      return;
    }
  }
}

bool Policy_Conflict(char Policy_Letters::*letter) {
  // The same scan as Check_Policy but without a message, for a caller that must know whether one
  // policy holds for the whole partition.
  char seen = ' ';
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    char c = Letters[static_cast<size_t>(a)].*letter;
    if (c == ' ') continue;
    if (seen == ' ') {
      seen = c;
    } else if (c != seen) {
      return true;
    }
  }
  return false;
}

ALI_Index First_Giving(char Policy_Letters::*letter) {
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    if (Letters[static_cast<size_t>(a)].*letter != ' ') return a;
  }
  // No file has index 0, so callers can test for it as "no file gives this policy".
  return 0;
}

void Check_Component_Reordering() {
  if (!ALI::Seen_No_Component_Reordering) return;
  bool some_without = false;
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    // Internal files neither trigger the report nor appear in its lists; a partition where only
    // internal files lack the setting passes.
    if (!ALIs[a].No_Component_Reordering && !Internal_File(ALIs[a].Sfile)) some_without = true;
  }
  if (!some_without) return;
  Consistency_Message("some but not all files compiled with No_Component_Reordering");
  Output::Put_Line_End();
  Output::Put_String_Line("files compiled with No_Component_Reordering");
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    if (ALIs[a].No_Component_Reordering && !Internal_File(ALIs[a].Sfile)) Put_Listed_File(a);
  }
  Output::Put_Line_End();
  Output::Put_String_Line("files compiled without No_Component_Reordering");
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    if (!ALIs[a].No_Component_Reordering && !Internal_File(ALIs[a].Sfile)) Put_Listed_File(a);
  }
}

void Check_Partition_Elaboration_Policy() {
  Check_Policy(&Policy_Letters::Partition_Elaboration_Policy,
               "{ and { compiled with different partition elaboration policies");
  // With conflicting policies there is no single one to hold the restriction against, and the
  // conflict has already been reported. Past this point every file that gives a policy gives the
  // same letter, so looking at the first is enough.
  if (Policy_Conflict(&Policy_Letters::Partition_Elaboration_Policy)) return;
  ALI_Index first = First_Giving(&Policy_Letters::Partition_Elaboration_Policy);
  static const int32_t No_Task_Hierarchy = ALI::Restriction_Id_Of("NO_TASK_HIERARCHY");
  if (first != 0 && ALIs[first].Partition_Elaboration_Policy == 'S' &&
      !ALI::Merged_Restrictions.Set[No_Task_Hierarchy]) {
    // Posted directly and not through Consistency_Message, so these two lines read the same when
    // consistency errors are tolerated.
    Set_Files(ALIs[first].Sfile);
    Binderr::Binder_Message("{ has sequential partition elaboration policy, but no");
    Binderr::Binder_Message("pragma Restrictions (No_Task_Hierarchy) was specified");
  }
}

void Check_Scalar_Storage_Order() {
  // The test for at least one file comes before the first entry is read as the reference.
  if (!ALI::Seen_Default_Storage_Order || ALI::ALIs_Last_Used() < 1) return;
  const char reference = ALIs[1].Default_Storage_Order;
  bool differs = false;
  // Here a blank is a value like the others: with H in the first file, a later file that is not
  // internal and gives no order counts as different. The first file serves as the reference even
  // when it is internal.
  for (ALI_Index a = 2; a <= ALI::ALIs_Last_Used(); ++a) {
    if (!Internal_File(ALIs[a].Sfile) && ALIs[a].Default_Storage_Order != reference) {
      differs = true;
    }
  }
  if (!differs) return;
  Consistency_Message("files not compiled with same Default_Scalar_Storage_Order");
  Output::Put_Line_End();
  Output::Put_String_Line("files compiled with High_Order_First");
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    if (ALIs[a].Default_Storage_Order == 'H') Put_Listed_File(a);
  }
  Output::Put_Line_End();
  Output::Put_String_Line("files compiled with Low_Order_First");
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    if (ALIs[a].Default_Storage_Order == 'L') Put_Listed_File(a);
  }
  Output::Put_Line_End();
  Output::Put_String_Line("files compiled with no Default_Scalar_Storage_Order");
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    // Only this list leaves out internal files; one that gives an explicit order is shown in the
    // list for that order.
    if (ALIs[a].Default_Storage_Order == ' ' && !Internal_File(ALIs[a].Sfile)) Put_Listed_File(a);
  }
}

void Check_Exception_Mechanism() {
  if (!ALI::Seen_Zero_Cost_Handling) return;
  // Every file is compared with the first and each that differs gets its own message, unlike the
  // policy checks, which stop at the first conflict.
  for (ALI_Index a = 2; a <= ALI::ALIs_Last_Used(); ++a) {
    if (ALIs[a].Zero_Cost_Handling != ALIs[1].Zero_Cost_Handling) {
      Set_Files(ALIs[a].Sfile, ALIs[1].Sfile);
      Consistency_Message("{ and { compiled with different exception handling mechanisms");
    }
  }
}

void Check_Normalize_Scalars() {
  // Both flags are needed for a mixture: one says that some file was compiled with the setting,
  // the other that some file was not.
  if (!(ALI::Seen_Normalize_Scalars && ALI::Seen_Without_Normalize_Scalars)) return;
  Consistency_Message("some but not all files compiled with Normalize_Scalars");
  Output::Put_Line_End();
  Output::Put_String_Line("files compiled with Normalize_Scalars");
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    if (ALIs[a].Normalize_Scalars) Put_Listed_File(a);
  }
  Output::Put_Line_End();
  Output::Put_String_Line("files compiled without Normalize_Scalars");
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    if (!ALIs[a].Normalize_Scalars) Put_Listed_File(a);
  }
}

void Check_Optimize_Alignment() {
  char reference = ' ';
  U_Id reference_unit = 0;
  for (U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) {
    char c = Unit[u].Optimize_Alignment;
    // Units marked L take no part, neither as reference nor in conflict. With the letters L, X, Y
    // in units 1 to 3, unit 2 is the reference and the message names unit 3 first, then unit 2.
    if (c == 'L') continue;
    if (reference == ' ') {
      reference = c;
      reference_unit = u;
    } else if (c != reference) {
      Binderr::Binder_Insert_Unit_1 = Unit[u].Full_Unit_Name;
      Binderr::Binder_Insert_Unit_2 = Unit[reference_unit].Full_Unit_Name;
      Consistency_Message("$ and $ compiled with different default Optimize_Alignment settings");
      return;
    }
  }
}

void Check_Elaboration_Model() {
  if (!ALI::Seen_Dynamic_Elab) return;
  for (U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) {
    if (!Unit[u].Dynamic_Elab) continue;
    for (ALI::With_Index w = Unit[u].First_With_Index; w <= Unit[u].Last_With_Index; ++w) {
      const ALI::With_Entry& with = ALI::Withs[w];
      // An Elaborate_All on the with clause settles the order for this pair, so it needs no
      // warning. The name is tested here because its info is read next.
      if (with.Elaborate_All || !Valid(with.Withed_Unit)) continue;
      // The integer info of a unit name is its index in the unit table. A value outside the table
      // means that no such unit was read, and the clause is passed over.
      U_Id v = Namet::Name_Int_Info(with.Withed_Unit);
      if (v <= 0 || v > ALI::Units_Last_Used()) continue;
      const ALI::Unit_Entry& withed = Unit[v];
      // The with'd unit draws no warning if it is preelaborable or pure, has dynamic checks
      // itself, belongs to a library interface or is internal.
      if (withed.Preelaborable || withed.Pure || withed.Dynamic_Elab || withed.SAL_Interface ||
          Internal_File(withed.Sfile)) {
        continue;
      }
      Set_Files(Unit[u].Sfile);
      Binderr::Binder_Message("?{ has dynamic elaboration checks and with's");
      Set_Files(withed.Sfile);
      Binderr::Binder_Message("?  { which has static elaboration checks");
      // The two lines above form one warning, so the count goes up by one for the pair, and not at
      // all when warnings are suppressed.
      if (Opt::Warnings_Handling != Opt::Suppress) ++Erroutc::Warning_Count;
    }
  }
}

// The heading of the report of restriction R, once: the first file that
// sets R itself (with the partition's value for a parameter restriction).
void List_Violating_Files(int32_t r, bool& heading_done) {
  if (heading_done) return;
  // Set before the search, so the search runs once per restriction even if no file turns out to
  // set it.
  heading_done = true;
  const bool parameter = r >= ALI::First_Parameter_Restriction;
  // Negative for a restriction without a parameter; it is used as an index only where the
  // parameter flag holds.
  const int32_t k = r - ALI::First_Parameter_Restriction;
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    const ALI::ALI_Restriction_Info& own = ALIs[a].Restrictions();
    if (!own.Set[r]) continue;
    // The heading should name a file that gives the value in force. With a merged value of 3, a
    // file that sets 5 is passed over and one that sets 3 is named.
    if (parameter && own.Value[k] != ALI::Merged_Restrictions.Value[k]) continue;
    Set_Files(ALIs[a].Sfile);
    std::string text = "{ has restriction " + Mixed_Case(ALI::Restriction_Names[r]);
    if (parameter) {
      Binderr::Binder_Insert_Nat_1 = ALI::Merged_Restrictions.Value[k];
      text += " => #";
    }
    Consistency_Message(text);
    Consistency_Message("but the following files violate this restriction:");
    return;
  }
}

void Check_Restrictions() {
  const ALI::ALI_Restriction_Info& merged = ALI::Merged_Restrictions;
  static const int32_t Max_Tasks = ALI::Restriction_Id_Of("MAX_TASKS");
  for (int32_t r = 0; r < ALI::Restriction_Count; ++r) {
    if (!merged.Set[r] || !merged.Violated[r]) continue;
    const bool parameter = r >= ALI::First_Parameter_Restriction;
    const int32_t k = r - ALI::First_Parameter_Restriction;
    if (!parameter && r > 71) continue;
    // A parameter restriction is broken only when the count exceeds the value: with a value of 3,
    // a merged count of 3 passes and 4 is reported.
    if (parameter && !(merged.Value[k] < merged.Count[k])) continue;
    // The heading is written only when the first file to list is found. A restriction that only
    // internal files violate therefore prints nothing.
    bool heading_done = false;
    for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
      const ALI::ALI_Restriction_Info& own = ALIs[a].Restrictions();
      if (!own.Violated[r] || Internal_File(ALIs[a].Sfile)) continue;
      if (!parameter) {
        List_Violating_Files(r, heading_done);
        // The heading, when it is written, leaves its own file in the insertion slots, so the
        // listed file must be set after that call.
        Set_Files(ALIs[a].Sfile);
        Consistency_Message("  {");
      } else if (r == Max_Tasks || merged.Value[k] < own.Count[k]) {
        // For Max_Tasks each violating file is listed whatever its own count, because the limit is
        // on the partition. With a value of 3 a file that counts 2 is listed for Max_Tasks but
        // passed over for another parameter restriction, where its own count must exceed the
        // value.
        List_Violating_Files(r, heading_done);
        Set_Files(ALIs[a].Sfile);
        Binderr::Binder_Insert_Nat_1 = own.Count[k];
        // An unknown count is one that the library file could give only as a lower bound, and the
        // wording says so.
        Consistency_Message(own.Unknown[k] ? "  { (count = at least #)" : "  { (count = #)");
      }
    }
  }
}

void Check_No_Dependence() {
  for (int32_t n = 0; n <= ALI::No_Deps.Last_Index(); ++n) {
    const std::string forbidden = Namet::Name_Text(ALI::No_Deps[n].Forbidden_Unit);
    for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
      for (U_Id u = ALIs[a].First_Unit_Index; u <= ALIs[a].Last_Unit_Index; ++u) {
        if (Internal_File(Unit[u].Sfile)) continue;
        for (ALI::With_Index w = Unit[u].First_With_Index; w <= Unit[u].Last_With_Index; ++w) {
          std::string withed = Namet::Name_Text(ALI::Withs[w].Withed_Unit);
          // Unit names end in a two-character suffix, %s or %b, which the forbidden name lacks:
          // "pack%s" is compared as "pack". The length test keeps the subtraction from wrapping on
          // a shorter text.
          if (withed.size() >= 2) withed.resize(withed.size() - 2);
          if (withed != forbidden) continue;
          Set_Files(Unit[u].Sfile);
          Binderr::Binder_Insert_Name = ALI::No_Deps[n].Forbidden_Unit;
          Consistency_Message("file { violates restriction No_Dependence => %");
        }
      }
    }
  }
}

void Check_Default_Initialization() {
  static const int32_t r = ALI::Restriction_Id_Of("NO_DEFAULT_INITIALIZATION");
  if (!ALI::Merged_Restrictions.Set[r] || !ALI::Merged_Restrictions.Violated[r]) return;
  for (U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) {
    // Violations are recorded per library file, so each unit is judged by the file that owns it.
    if (!ALIs[Unit[u].Owner_ALI].Restrictions().Violated[r]) continue;
    for (ALI::With_Index w = Unit[u].First_With_Index; w <= Unit[u].Last_With_Index; ++w) {
      File_Name_Id lib = ALI::Withs[w].Lib_Info_File;
      if (!Valid(lib)) continue;
      // The info of a library file's name is its ALI index. A with clause whose file was not read,
      // or whose file does not set the restriction, gives no report.
      ALI_Index withed = Namet::Name_Int_Info(lib);
      if (withed <= 0 || withed > ALI::ALIs_Last_Used() || !ALIs[withed].Restrictions().Set[r]) {
        continue;
      }
      Binderr::Binder_Insert_Unit_1 = Unit[u].Full_Unit_Name;
      Consistency_Message("unit $ compiled without restriction No_Default_Initialization");
      // The two messages share one unit slot, so it is filled again between them: first the unit
      // that lacks the restriction, then the one it withs.
      Binderr::Binder_Insert_Unit_1 = ALI::Withs[w].Withed_Unit;
      Consistency_Message("withs unit $, compiled with restriction No_Default_Initialization");
    }
  }
}

void Check_Interrupt_States() {
  struct Recorded {
    char State;
    int32_t Line;
    ALI_Index File;
  };
  // With no interrupt state read, every file's range is empty.
  if (ALI::Interrupt_States.Last_Index() < 0) return;
  std::map<int32_t, Recorded> states;
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    for (int32_t k = ALIs[a].First_Interrupt_State_Index; k <= ALIs[a].Last_Interrupt_State_Index;
         ++k) {
      const ALI::Interrupt_State_Entry& e = ALI::Interrupt_States[k];
      auto [it, added] =
          states.try_emplace(e.Interrupt_Number, Recorded{e.State, e.Pragma_Line, a});
      if (added || it->second.State == e.State) continue;
      Set_Files(ALIs[it->second.File].Sfile, ALIs[a].Sfile);
      Binderr::Binder_Insert_Nat_1 = it->second.Line;
      Binderr::Binder_Insert_Nat_2 = e.Pragma_Line;
      Consistency_Message("inconsistent interrupt states at {:# and {:#");
    }
  }
}

void Check_Priority_Specific_Dispatching() {
  // Disjoint ranges of priorities already given a policy, by first priority.
  struct Range {
    int64_t Last;
    char Policy;
    ALI_Index File;
    int32_t Line;
  };
  // With no range read, every file's range is empty.
  if (ALI::Priority_Specific_Dispatching.Last_Index() < 0) return;
  // Keyed by the first priority of each range. The ranges never overlap, which is what lets the
  // loop below find the range covering a priority by looking at a single neighbour.
  std::map<int64_t, Range> given;
  const ALI_Index task_dispatching = First_Giving(&Policy_Letters::Task_Dispatching_Policy);
  const ALI_Index locking = First_Giving(&Policy_Letters::Locking_Policy);
  const char locking_letter = locking == 0 ? ' ' : ALIs[locking].Locking_Policy;

  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    for (int32_t k = ALIs[a].First_Dispatching_Index; k <= ALIs[a].Last_Dispatching_Index; ++k) {
      const ALI::Dispatching_Range_Entry& e = ALI::Priority_Specific_Dispatching[k];
      // Any Task_Dispatching_Policy in the partition rules out priority-specific dispatching, so
      // each range read is reported against the first file that gives one.
      if (task_dispatching != 0) {
        Set_Files(ALIs[a].Sfile, ALIs[task_dispatching].Sfile);
        Binderr::Binder_Insert_Nat_1 = e.Pragma_Line;
        Consistency_Message(
            "Priority_Specific_Dispatching at {:# incompatible with Task_Dispatching_Policy at {");
      }
      if (locking_letter != ' ' && locking_letter != 'C') {
        for (ALI_Index b = 1; b <= ALI::ALIs_Last_Used(); ++b) {
          char l = ALIs[b].Locking_Policy;
          // Blank and C raise no conflict with priority-specific dispatching; every file with
          // another locking letter gets its own message for this range.
          if (l == ' ' || l == 'C') continue;
          Set_Files(ALIs[a].Sfile, ALIs[b].Sfile);
          Binderr::Binder_Insert_Nat_1 = e.Pragma_Line;
          Consistency_Message(
              "Priority_Specific_Dispatching at {:# incompatible with Locking_Policy at {");
        }
      }

      // Priorities First .. Last in order: the unset ones take the policy,
      // the first one set to another policy is reported.
      int64_t p = e.First_Priority;
      // The 64-bit type leaves room for the step to last + 1 even when a range ends at the largest
      // 32-bit value.
      const int64_t last = e.Last_Priority;
      while (p <= last) {
        // This finds the first range that starts after p, so only the one before it can cover p.
        // Take 10 .. 20 as stored and 5 .. 25 as new, with the same policy: 5 .. 9 is filled as a
        // gap, 10 .. 20 is skipped, and 21 .. 25 is filled last.
        auto next = given.upper_bound(p);
        if (next != given.begin()) {
          auto covering = std::prev(next);
          if (covering->second.Last >= p) {
            if (covering->second.Policy != e.Policy) {
              Set_Files(ALIs[covering->second.File].Sfile, ALIs[a].Sfile);
              Binderr::Binder_Insert_Nat_1 = covering->second.Line;
              Binderr::Binder_Insert_Nat_2 = e.Pragma_Line;
              Consistency_Message("overlapping priority ranges at {:# and {:#");
              // One message per range is enough. Gaps already filled keep this policy, and the
              // priorities from the conflict on are left as they were.
              break;
            }
            p = covering->second.Last + 1;
            continue;
          }
        }
        // The gap ends just before the next stored range or at the end of the new one, whichever
        // comes first, which keeps the stored ranges disjoint.
        int64_t gap_end = next == given.end() ? last : std::min(last, next->first - 1);
        given.emplace(p, Range{gap_end, e.Policy, a, e.Pragma_Line});
        p = gap_end + 1;
      }
    }
  }
}

}  // namespace

void Consistency_Message(std::string_view text) {
  // A leading '?' marks the text as a warning; the elaboration warnings above write theirs out
  // themselves. Callers pass the text without it.
  if (Bind_Opt::Tolerate_Consistency_Errors) {
    Binderr::Binder_Message("?" + std::string(text));
  } else {
    Binderr::Binder_Message(text);
  }
}

std::optional<Version_Number> Library_Version_Number(std::string_view text) {
  constexpr std::string_view Lead = "VORN Lib v";
  // At least one character must follow the lead, so the lead alone is no version.
  if (text.size() <= Lead.size() || text.substr(0, Lead.size()) != Lead) return std::nullopt;
  std::string_view rest = text.substr(Lead.size());
  auto part_value = [](std::string_view part) -> std::optional<int32_t> {
    // Nine digits give at most 999999999, which fits in 32 bits, so the sum below cannot overflow.
    if (part.empty() || part.size() > 9) return std::nullopt;
    int32_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  // "VORN Lib v12" gives 12 and 0, and "VORN Lib v12.3" gives 12 and 3. "VORN Lib v12.3.4" gives
  // nothing, because the part after the first dot then holds another dot, which is no digit.
  size_t dot = rest.find('.');
  auto major = part_value(rest.substr(0, dot));
  if (!major) return std::nullopt;
  if (dot == std::string_view::npos) return Version_Number{*major, 0};
  auto minor = part_value(rest.substr(dot + 1));
  if (!minor) return std::nullopt;
  return Version_Number{*major, *minor};
}

namespace {

// Whether some stored entry of the dependency lines names a subunit: when
// none does, no line does (most lines share their entry with lines of
// other files).
bool Some_Subunit_Named() {
  for (ALI::Sdep_Table::Entry_Number n = 1; n <= ALI::Sdep.Last_Stored(); ++n) {
    if (Valid(ALI::Sdep.Stored_Entry(n).Subunit_Ref)) return true;
  }
  return false;
}

}  // namespace

void Check_Subunit_Names() {
  // The test over the stored entries only saves work: when none names a subunit, the walk over all
  // lines could find nothing. The plain path takes the walk regardless.
  if (!Debug::Plain_Path() && !Some_Subunit_Named()) return;
  for (ALI::Sdep_Index d = 1; d <= ALI::Sdep.Last_Index(); ++d) {
    const ALI::Sdep_Entry& dep = ALI::Sdep[d];
    if (!Valid(dep.Subunit_Ref)) continue;
    const std::string subunit = Namet::Name_Text(dep.Subunit_Ref);
    U_Id unit = 0;
    // A subunit clashes with a unit whether that was read as a spec or a body, so both suffixes
    // are tried; the first that leads to a unit in the table is the one named in the message.
    for (const char* suffix : {"%s", "%b"}) {
      Types::Name_Id name = Namet::Find_Name_For_Text(subunit + suffix);
      int32_t info = Namet::Name_Int_Info(name);
      if (info > 0 && info <= ALI::Units_Last_Used()) {
        unit = info;
        break;
      }
    }
    if (unit == 0) continue;

    Output::Select_Error_Output();
    Output::Put_String("error: subunit \"");
    Output::Put_String(Namet::Decoded_Text(subunit));
    Output::Put_String("\" in file \"");
    Namet::Put_Name(dep.Sfile);
    Output::Put_Char('"');
    Output::Put_Line_End();
    Output::Put_String("       has same name as unit \"");
    Butil::Put_Unit_Name(Unit[unit].Full_Unit_Name);
    Output::Put_String("\" found in file \"");
    Namet::Put_Name(Unit[unit].Sfile);
    Output::Put_Char('"');
    Output::Put_Line_End();
    Output::Put_String_Line("       this is not allowed within a single partition (RM 10.2(19))");
    // Output goes back to the standard stream before the run ends. The first clash is fatal, so at
    // most one is ever reported.
    Output::Select_Standard_Output();
    Osint::Terminate_With_Code(Osint::E_Fatal);
  }
}

void Check_Library_Versions() {
  if (ALI::ALIs_Last_Used() < 1) return;
  const std::string first(ALIs[1].Version());
  const int32_t first_id = ALIs[1].Version_Id;
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    // One kept text, one version.
    if (ALIs[a].Version_Id == first_id) continue;
    const std::string version(ALIs[a].Version());
    // Differing ids do not prove differing versions, so the texts have the last word.
    if (version == first) continue;
    Set_Files(ALIs[a].Sfile, ALIs[1].Sfile);
    auto own = Library_Version_Number(version);
    auto reference = Library_Version_Number(first);
    // The numbers are shown only when they explain the difference. "v12" and "v12.0" differ as
    // text but both read as 12 and 0, so they get the plain message, as does a text that cannot be
    // read. With equal minors the majors alone are shown; otherwise both full tails are, cut after
    // the ten characters of "VORN Lib v".
    if (!own || !reference || (own->Major == reference->Major && own->Minor == reference->Minor)) {
      Consistency_Message("{ and { compiled with different VORN versions");
    } else if (own->Minor == reference->Minor) {
      Binderr::Binder_Insert_Nat_1 = own->Major;
      Binderr::Binder_Insert_Nat_2 = reference->Major;
      Consistency_Message("{ and { compiled with different VORN versions, v# and v#");
    } else {
      // Both tails are digits and one dot, so they hold no insertion code.
      Consistency_Message("{ and { compiled with different VORN versions, v" + version.substr(10) +
                          " and v" + first.substr(10));
    }
  }
}

void Check_Source_Stamps() {
  using ALI::Util::Source;
  const int32_t last_source = Source.Last_Index();

  // Sources whose stamps differ, between library files or from the file on
  // disk: they stand only when their checksum still matches.  Under "-x" no
  // source is read, and the checksums the library files recorded decide
  // alone: library files that agree on a source's checksum were compiled
  // from the same text, whatever its stamp (what a minimal rebuild leaves).
  std::vector<bool> stamp_differs(static_cast<size_t>(last_source) + 1, false);
  for (int32_t s = 1; s <= last_source; ++s) stamp_differs[s] = !Source[s].Stamps_Agree;
  const ALI::Sdep_Index last_dep = ALI::Sdep.Last_Index();
  auto find_source = [last_source](const ALI::Sdep_Entry& dep) -> int32_t {
    // A dependency with no valid source name or with a dummy stamp has nothing to compare, and
    // takes no part in any of the passes.
    if (!Valid(dep.Sfile) || dep.Dummy_Stamp) return 0;
    int32_t s = Namet::Name_Int_Info(dep.Sfile);
    return s <= 0 || s > last_source ? 0 : s;
  };
  // Whether some stored entry of the dependency lines records a stamp that
  // differs from its source's: when none does, no line does (most lines
  // share their entry with lines of other files), and the walk over every
  // line is left out.
  bool some_entry_differs = Debug::Plain_Path();
  // Under the plain path the flag is already set, so this loop does not run and the full walk
  // follows.
  for (ALI::Sdep_Table::Entry_Number n = 1; !some_entry_differs && n <= ALI::Sdep.Last_Stored();
       ++n) {
    const ALI::Sdep_Entry& dep = ALI::Sdep.Stored_Entry(n);
    const int32_t s = find_source(dep);
    if (s != 0 && !Osint::Stamps_Match(dep.Time_Stamp, Source[s].Time_Stamp))
      some_entry_differs = true;
  }
  // The source of each dependency that names one (0 for none), found once
  // for both passes over the dependencies, unless a source is read between
  // them; and whether some dependency's stamp differs from its source's:
  // when none does and no source is read, the walk over the files below
  // finds nothing to report and is left out.
  std::vector<int32_t> source_of;
  bool some_dependency_differs = false;
  if (some_entry_differs) {
    // Slot 0 is unused, so dependency indexes apply directly. When no stored entry differs the
    // table stays empty, and the later walk must not index it.
    source_of.assign(static_cast<size_t>(std::max(last_dep, 0)) + 1, 0);
    for (ALI::Sdep_Index d = 1; d <= last_dep; ++d) {
      const ALI::Sdep_Entry& dep = ALI::Sdep[d];
      const int32_t s = find_source(dep);
      source_of[static_cast<size_t>(d)] = s;
      if (s == 0) continue;
      if (!Osint::Stamps_Match(dep.Time_Stamp, Source[s].Time_Stamp)) {
        stamp_differs[s] = true;
        some_dependency_differs = true;
      }
    }
  }
  bool sources_read = false;
  for (int32_t s = 1; s <= last_source; ++s) {
    ALI::Util::Source_Entry& e = Source[s];
    // A source is read only when that can change the outcome: its stamps differ, its recorded
    // checksums have agreed so far, sources are to be located and the file was found. If the
    // recorded checksums already disagree, reading it could not mend that.
    if (!stamp_differs[s] || !e.Checksums_Agree || !Opt::Locate_Sources || !e.Found_On_Disk)
      continue;
    sources_read = true;
    ALI::Util::Checksum_Word computed = ALI::Util::Compute_File_Checksum(e.Sfile);
    // A source without a recorded checksum cannot be shown to be unchanged, so a differing stamp
    // counts against it.
    if (e.Source_Checksum == ALI::Util::No_Checksum || computed != e.Source_Checksum) {
      e.Checksums_Agree = false;
    }
  }

  if (!some_dependency_differs && !sources_read && !Debug::Plain_Path()) return;
  const bool tolerate = Bind_Opt::Tolerate_Consistency_Errors;
  for (ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    for (ALI::Sdep_Index d = ALIs[a].First_Sdep_Index; d <= ALIs[a].Last_Sdep_Index; ++d) {
      const ALI::Sdep_Entry& dep = ALI::Sdep[d];
      // Reading a source can disturb the info that the first pass relied on, so after any read the
      // source is looked up afresh. The bounds test does the same for an index that the table does
      // not cover.
      const int32_t s = sources_read || d < 1 || d > last_dep ? find_source(dep)
                                                              : source_of[static_cast<size_t>(d)];
      if (s == 0) continue;
      const ALI::Util::Source_Entry& e = Source[s];
      // A differing stamp is forgiven when the checksums agree: a source that was only touched or
      // copied forces no recompilation.
      if (Osint::Stamps_Match(dep.Time_Stamp, e.Time_Stamp) || e.Checksums_Agree) continue;

      const File_Name_Id lib_path = Library_Path(ALIs[a].Lib_Info_File);
      Set_Files(ALIs[a].Sfile, dep.Sfile);
      // When the outdated source is the library file's own, one name says it all. Otherwise the
      // message names the file to recompile first and the changed source second.
      if (dep.Sfile == ALIs[a].Sfile) {
        Binderr::Binder_Message(tolerate ? "?{ has been modified and should be recompiled"
                                         : "{ has been modified and must be recompiled");
      } else if (!Osint::Library_File_Is_Read_Only(lib_path)) {
        Binderr::Binder_Message(tolerate ? "?{ should be recompiled ({ has been modified)"
                                         : "{ must be recompiled ({ has been modified)");
      } else {
        // A read-only library file gets a second line with its path, because recompiling the
        // source alone would not replace it.
        Binderr::Binder_Message(tolerate ? "?{ should be recompiled" : "{ must be compiled");
        Set_Files(lib_path);
        Binderr::Binder_Message(tolerate ? "?({ is obsolete and read-only)"
                                         : "({ is obsolete and read-only)");
      }

      if (Bind_Opt::Verbose_Mode && !tolerate) {
        // The reference stamp came either from the source on disk or from a library file, and each
        // kind is looked up along its own search path.
        Set_Files(e.Found_On_Disk ? Source_Path(e.Stamp_Origin) : Library_Path(e.Stamp_Origin));
        Binderr::Binder_Message("time stamp from { " + Stamp_Text(e.Time_Stamp));
        Set_Files(dep.Sfile);
        Binderr::Binder_Message(" conflicts with { timestamp " + Stamp_Text(dep.Time_Stamp));
        Set_Files(lib_path);
        Binderr::Binder_Message(" from {");
      }
      // One outdated source is reason enough to recompile, so each library file is reported once,
      // for its first such dependency.
      break;
    }
  }
}

void Check_Configuration() {
  // This comes before every check that reads policy letters: Check_Policy itself, the partition
  // elaboration check and the priority-specific dispatching check. The order of the other calls
  // sets the order of the messages.
  Gather_Policy_Letters();
  Check_Policy(&Policy_Letters::Queuing_Policy, "{ and { compiled with different queuing policies");
  Check_Policy(&Policy_Letters::Locking_Policy, "{ and { compiled with different locking policies");
  Check_Component_Reordering();
  Check_Partition_Elaboration_Policy();
  Check_Scalar_Storage_Order();
  Check_Exception_Mechanism();
  Check_Normalize_Scalars();
  Check_Optimize_Alignment();
  Check_Elaboration_Model();
  Check_Restrictions();
  Check_No_Dependence();
  Check_Default_Initialization();
  Check_Interrupt_States();
  Check_Policy(&Policy_Letters::Task_Dispatching_Policy,
               "{ and { compiled with different task dispatching policies");
  Check_Priority_Specific_Dispatching();
  Letters.clear();
}

}  // namespace Bcheck
