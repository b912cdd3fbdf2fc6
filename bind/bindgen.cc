// The generator of the main program: the preparation of the partition's
// settings, the spec file, and the body file around the routines that the
// other generator files write.
#include "bind/bindgen.h"

#include <string>

#include "bind/bind_env.h"
#include "bind/bind_files.h"
#include "bind/bind_opt.h"
#include "bind/bindgen_internal.h"
#include "core/file_name_kinds.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/osint.h"
#include "core/table.h"
#include "core/targparm.h"
#include "core/version_info.h"
#include "libinfo/ali_util.h"

namespace Bindgen {

namespace Internal {

// Shared by the whole generator. Prepare replaces it with a fresh State and fills the settings in
// G.S, Scan_Closure adds the flags that depend on the units being bound, and the writers of the
// spec and the body read both. A value stored here before Prepare runs is lost.
State G;

// The range test comes first, so an id at or beyond Restriction_Count gives false and never
// indexes Set.
bool Restriction_Set(std::string_view name) {
  int32_t id = ALI::Restriction_Id_Of(name);
  return id < ALI::Restriction_Count && ALI::Merged_Restrictions.Set[id];
}

void Line(std::string_view text) { Bind_Files::Write_Generated_Line(text); }

// Pads with zeros to the width of the highest unit number, up to three digits, so that the
// generated names line up: with 120 units, 7 gives "007" and 45 gives "045"; with 50 units, 7
// gives "07". The width depends on the table's size, so units must not be added between two uses
// of a number.
std::string Unit_Number(ALI::U_Id u) {
  std::string number;
  ALI::U_Id last = ALI::Units_Last_Used();
  if (last > 9 && u < 10) number += '0';
  if (last > 99 && u < 100) number += '0';
  return number + std::to_string(u);
}

namespace {

// Drops the two-character "%s" or "%b" ending, so "a.b%s" becomes "a.b". A name shorter than two
// characters is returned whole.
std::string Without_Suffix(Types::Name_Id unit_name) {
  std::string name = Namet::Name_Text(unit_name);
  if (name.size() >= 2) name.resize(name.size() - 2);
  return name;
}

std::string Dots_As(std::string text, std::string_view with) {
  std::string out;
  for (char c : text) {
    if (c == '.')
      out += with;
    else
      out += c;
  }
  return out;
}

}  // namespace

// Gives the same result for a unit's spec and its body, since the ending is dropped before the
// dots are replaced: "a.b%s" and "a.b%b" both give "a__b".
std::string Unit_Link_Name(Types::Name_Id unit_name) {
  return Dots_As(Without_Suffix(unit_name), "__");
}

// Takes the first unit in the table as the main program, so "p.q%b" gives "_ada_p__q". At least
// one unit must be loaded, which Generate_Main_Source checks.
std::string Ada_Main_Name() { return "_ada_" + Unit_Link_Name(ALI::Unit[1].Full_Unit_Name); }

// Relies on the table holding a body's spec directly after the body: for a body at 5 the spec is
// 6. Units with another Part value are returned unchanged.
ALI::U_Id Spec_Of(ALI::U_Id u) { return ALI::Unit[u].Part == ALI::Is_Body ? u + 1 : u; }

bool Skipped_Under_No_Run_Time(ALI::U_Id u) {
  return G.S.No_Run_Time && File_Name_Kinds::Names_Predefined_File(ALI::Unit[u].Sfile, true);
}

// Deletes the file being written and then the spec, if one is recorded, so that a failure while
// the body is written does not leave a spec without its body. The removal has to precede
// Fail_Tool, which reports the message.
void Fail_Generation(std::string_view message) {
  Bind_Files::Delete_Generated_File();
  if (G.Spec_File != Types::No_File) File_Services::Remove(Namet::Name_Text(G.Spec_File));
  Osint::Fail_Tool(message);
}

}  // namespace Internal

using namespace Internal;

namespace {

bool Param(Targparm::Parameter p) { return Targparm::Value_Of(p); }

// --- Preparation.

// The interrupt states and the priority-specific dispatching of the files,
// one character for each interrupt and priority up to the highest named.
constinit Tables::Table<char, 0, 100, 200> IS_Pragma_Settings{"IS_Pragma_Settings"};
constinit Tables::Table<char, 0, 100, 200> PSD_Pragma_Settings{"PSD_Pragma_Settings"};

// Grows the table and never shrinks it. The new slots are filled because the caller sets just some
// of them: going from last index 2 to 5 with 'n' fills 3, 4 and 5, and the caller then overwrites
// what it knows.
template <typename Settings_Table>
void Extend_To(Settings_Table& table, int32_t last, char filler) {
  int32_t old_last = table.Last_Index();
  if (last <= old_last) return;
  table.Set_Last_Index(last);
  for (int32_t k = old_last + 1; k <= last; ++k) table[k] = filler;
}

// Builds two strings in which the position is the interrupt number or the priority. A single entry
// for interrupt 3 with state 'r' gives "nnnr"; a range 2 to 4 with policy 'R' gives "FFRRR". When
// several files name the same position, the file with the highest index decides.
void Collect_Interrupt_States() {
  IS_Pragma_Settings.Reset_Table();
  PSD_Pragma_Settings.Reset_Table();
  for (ALI::ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    const ALI::ALI_Entry& e = ALI::ALIs[a];
    for (int32_t k = e.First_Interrupt_State_Index; k <= e.Last_Interrupt_State_Index; ++k) {
      const ALI::Interrupt_State_Entry& s = ALI::Interrupt_States[k];
      // A negative number would index before the start of the table.
      if (s.Interrupt_Number < 0) continue;
      Extend_To(IS_Pragma_Settings, s.Interrupt_Number, 'n');
      IS_Pragma_Settings[s.Interrupt_Number] = s.State;
    }
    for (int32_t k = e.First_Dispatching_Index; k <= e.Last_Dispatching_Index; ++k) {
      const ALI::Dispatching_Range_Entry& d = ALI::Priority_Specific_Dispatching[k];
      // An inverted range has nothing to store, yet would still lengthen the string through
      // Extend_To, so it is dropped together with negative ones.
      if (d.First_Priority < 0 || d.Last_Priority < d.First_Priority) continue;
      Extend_To(PSD_Pragma_Settings, d.Last_Priority, 'F');
      for (int32_t p = d.First_Priority; p <= d.Last_Priority; ++p)
        PSD_Pragma_Settings[p] = d.Policy;
    }
  }
  // The length is passed explicitly because the table holds bare characters with no terminating
  // zero.
  G.IS_Pragma_Settings.assign(IS_Pragma_Settings.Data(),
                              static_cast<size_t>(IS_Pragma_Settings.Count()));
  G.PSD_Pragma_Settings.assign(PSD_Pragma_Settings.Data(),
                               static_cast<size_t>(PSD_Pragma_Settings.Count()));
}

// Looks through the units of every loaded file, not just those in the elaboration order, and
// ignores the "%s" or "%b" ending, so a spec or a body alone is enough for a match. The comparison
// is exact, including letter case.
bool Some_Unit_Named(std::string_view candidate) {
  for (ALI::ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
    for (ALI::U_Id u = ALI::ALIs[a].First_Unit_Index; u <= ALI::ALIs[a].Last_Unit_Index; ++u) {
      std::string_view name = Namet::Name_View(ALI::Unit[u].Full_Unit_Name);
      if (name.size() >= 2 && name.substr(0, name.size() - 2) == candidate) return true;
    }
  }
  return false;
}

// The package must not share its name with a unit of the program. If "ada_main" is taken,
// "ada_main_01" is tried, then "ada_main_02", up to "ada_main_99"; after that a fixed name is
// used. Under Quillmap the name comes from the main unit instead, without this search: "a.b%b"
// gives "ada_main_for_a_b".
std::string Generated_Package_Name(std::string_view main_name) {
  if (G.S.Quillmap) {
    std::string unit = Namet::Name_Text(ALI::Unit[1].Full_Unit_Name);
    unit.resize(unit.size() >= 2 ? unit.size() - 2 : 0);
    for (char& c : unit)
      if (c == '.') c = '_';
    return "ada_main_for_" + unit;
  }
  std::string candidate(main_name);
  for (int n = 1; Some_Unit_Named(candidate); ++n) {
    if (n > 99) return "Zorivovuro";
    candidate = std::string(main_name) + "_" + (n < 10 ? "0" : "") + std::to_string(n);
  }
  return candidate;
}

// An explicitly given name wins over the target's choice, and "main" is the last resort. From a
// main unit "p.q%b" the result is "q": the name is written as a simple Ada identifier, which
// cannot contain a dot.
std::string Main_Entry_Name() {
  if (!Bind_Opt::Main_Program_Name.empty()) return Bind_Opt::Main_Program_Name;
  if (G.S.Use_Ada_Main_Program_Name) {
    std::string unit = Namet::Name_Text(ALI::Unit[1].Full_Unit_Name);
    unit.resize(unit.size() >= 2 ? unit.size() - 2 : 0);
    size_t dot = unit.rfind('.');
    return dot == std::string::npos ? unit : unit.substr(dot + 1);
  }
  return "main";
}

// Has to run before anything is written. The order inside matters too: No_Run_Time feeds the
// settings derived from it, and the package and entry names are chosen last because they read
// Quillmap and Use_Ada_Main_Program_Name from G.S.
void Prepare(const Bindo::Elaboration_Order& order) {
  G = State();
  Settings& s = G.S;
  s.No_Run_Time = Opt::No_Run_Time_Mode_In_Force;
  s.Suppress_Standard_Library = Param(Targparm::Suppress_Standard_Library) || s.No_Run_Time;
  s.Configurable_Run_Time = Param(Targparm::Configurable_Run_Time);
  // Wider than Configurable_Run_Time, which reflects the target parameter alone. The two are not
  // interchangeable: the command-line and version decisions test the narrow one, while the default
  // exit status tests this one.
  s.Configurable_Run_Time_Mode =
      s.Configurable_Run_Time || Opt::Configurable_Run_Time_In_Force || s.No_Run_Time;
  s.Command_Line_Args = Param(Targparm::Command_Line_Args);
  s.Exit_Status_Supported = Param(Targparm::Exit_Status_Supported);
  s.Use_Ada_Main_Program_Name = Param(Targparm::Use_Ada_Main_Program_Name);
  s.Stack_Check_Default = Param(Targparm::Stack_Check_Default);
  s.Stack_Check_Limits = Param(Targparm::Stack_Check_Limits);
  s.Stack_Limit_Needed = s.Stack_Check_Limits && (s.Stack_Check_Default || ALI::Seen_Stack_Check);
  s.Secondary_Stack_Used = Opt::Secondary_Stack_In_Use;
  s.Quillmap = Bind_Opt::Quillmap_Binder;
  s.Library_Build = !Bind_Opt::Library_Prefix.empty();
  // A library never gets a main entry, even if No_Main_Program was not given.
  s.Main_Program_Bound = !Bind_Opt::No_Main_Program && !s.Library_Build;
  s.Interface_Library_Mode = ALI::Util::Interface_Library_Seen;
  s.No_Finalization = Restriction_Set("NO_FINALIZATION");
  s.Partition_Elaboration_Policy = ALI::Seen_Partition_Elaboration_Policy;
  std::string main_name;
  // The prefix is joined without a separator, so "foo" gives "foomain", "fooinit" and "foofinal".
  // This keeps the routines of several libraries in one program apart.
  if (s.Library_Build) {
    main_name = Bind_Opt::Library_Prefix + "main";
    s.Init_Name = Bind_Opt::Library_Prefix + "init";
    s.Final_Name = Bind_Opt::Library_Prefix + "final";
  } else {
    main_name = Opt::Ada_Main_Name;
    s.Init_Name = Opt::Ada_Init_Name;
    s.Final_Name = Opt::Ada_Final_Name;
  }

  Collect_Interrupt_States();
  s.Time_Slice = ALI::ALIs[1].Time_Slice;
  // Zero counts as a given value and replaces the one from the first file; a negative value means
  // that no override was given.
  if (Bind_Opt::Time_Slice_Value >= 0) s.Time_Slice = Bind_Opt::Time_Slice_Value;
  // The option replaces just the starting count; the needs of the units are added either way. With
  // the secondary stack in use and units needing 2 and 1, the total is 1 + 3 = 4 without the
  // option and 5 + 3 = 8 with an option of 5.
  if (Bind_Opt::Quantity_Of_Default_Size_Sec_Stacks >= 0)
    G.Secondary_Stack_Count = Bind_Opt::Quantity_Of_Default_Size_Sec_Stacks;
  else
    G.Secondary_Stack_Count = s.Secondary_Stack_Used ? 1 : 0;
  for (ALI::U_Id u = 1; u <= ALI::Units_Last_Used(); ++u)
    G.Secondary_Stack_Count += ALI::Unit[u].Secondary_Stacks_Needed;
  s.Package_Name = Generated_Package_Name(main_name);
  s.Entry_Name = Main_Entry_Name();
  if (!s.Suppress_Standard_Library) {
    // One matching package settles the question, so the scan stops there. The flag later decides
    // both the clause for Ada.Exceptions and the call of Generate_Finalize_Library, which have to
    // agree.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const ALI::Unit_Entry& u = ALI::Unit[*it];
      if (u.Kind == 'p' && u.Unit_Flag_PF && !u.No_Elab_Code && !u.Is_Generic) {
        G.Library_Finalization_Needed = true;
        break;
      }
    }
  }
}

// --- The spec.

void Scan_Closure(const Bindo::Elaboration_Order& order) {
  // Runs while the spec is written, but its flags also steer the body. The names compared include
  // "%s", so it is the spec of a unit that sets its flag. With a configurable run time,
  // command-line support is needed if ada.command_line is present; otherwise any unit in the order
  // turns it on, unless No_Run_Time holds.
  for (ALI::U_Id u : order) {
    std::string_view name = Namet::Name_View(ALI::Unit[u].Full_Unit_Name);
    if (name == "system.os_interface%s")
      G.Closure_Has_OS_Interface = true;
    else if (name == "system.tasking.restricted.stages%s")
      G.Closure_Has_Restricted_Stages = true;
    else if (name == "system.interrupts%s")
      G.Closure_Has_Interrupts = true;
    else if (name == "system.multiprocessors.dispatching_domains%s")
      G.Closure_Has_Dispatching_Domains = true;
    else if (name == "system.restrictions%s")
      G.Closure_Has_Restrictions = true;
    else if (name == "system.bb.cpu_primitives.multiprocessors%s")
      G.Closure_Has_Multiprocessors = true;
    else if (name == "system.version_control%s")
      G.Closure_Has_Version_Control = true;
    if (G.S.Configurable_Run_Time) {
      if (name == "ada.command_line%s") G.Command_Line_Needed = true;
    } else if (!G.S.No_Run_Time) {
      G.Command_Line_Needed = true;
    }
  }
}

// In device mode the link name gets the prefix "__device_", so "fooinit" is exported as
// "__device_fooinit". The host side builds the same form in Device_Init_Link_Name, so the two must
// change together.
void Export_Line(const std::string& routine) {
  if (Bind_Opt::CUDA_Device_Mode) {
    Line("   pragma Export (C, " + routine + ", Link_Name => \"__device_" + routine + "\");");
    Line("   pragma CUDA_Global (" + routine + ");");
  } else {
    Line("   pragma Export (C, " + routine + ", \"" + routine + "\");");
  }
}

// Ada requires the declaration and the body of a subprogram to agree, so the choice of function or
// procedure and the parameters here must match what Main_Entry_Body writes. Both test
// Exit_Status_Supported and Command_Line_Args.
void Entry_Declaration() {
  const Settings& s = G.S;
  bool function = s.Exit_Status_Supported;
  const std::string& e = s.Entry_Name;
  if (!s.Command_Line_Args) {
    Line(function ? "   function " + e + " return Integer;" : "   procedure " + e + ";");
  } else {
    Line(function ? "   function " + e : "   procedure " + e);
    Line("     (argc : Integer;");
    Line("      argv : System.Address;");
    if (function) {
      Line("      envp : System.Address)");
      Line("      return Integer;");
    } else {
      Line("      envp : System.Address);");
    }
  }
  Line("   pragma Export (C, " + e + ", \"" + e + "\");");
}

void Version_Constants() {
  Line("");
  Line("   type Version_32 is mod 2 ** 32;");
  int32_t counter = 0;
  for (ALI::U_Id u = 1; u <= ALI::Units_Last_Used(); ++u) {
    const ALI::Unit_Entry& e = ALI::Unit[u];
    if (e.SAL_Interface) continue;
    if (G.S.Library_Build && !e.Directly_Named) continue;
    // Counts the constants written, not the units seen, so skipped units leave no gaps: if unit 2
    // is skipped, unit 3 gets "u00002".
    ++counter;
    std::string digits = std::to_string(counter);
    std::string symbol = "u" + std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits;
    Line("   " + symbol + " : constant Version_32 := 16#" + std::string(e.Version, 8) + "#;");
    std::string name = Namet::Name_Text(e.Full_Unit_Name);
    // The ending moves into the last letter of the link name, which keeps the versions of a spec
    // and its body distinct: "a.b%s" gives "a__bS" and "a.b%b" gives "a__bB".
    std::string link = Dots_As(name.substr(0, name.find('%')), "__");
    link += name.back() == 's' ? "S" : "B";
    Line("   pragma Export (C, " + symbol + ", \"" + link + "\");");
  }
}

void Generate_Spec(std::string_view main_file_name, const Bindo::Elaboration_Order& order) {
  const Settings& s = G.S;
  G.Spec_File = Bind_Files::Create_Generated_File(main_file_name, 's');
  Line("pragma Warnings (Off);");
  Line("pragma Ada_95;");
  if (Restriction_Set("NO_EXCEPTION_HANDLERS"))
    Line("pragma Restrictions (No_Exception_Handlers);");
  if (Restriction_Set("NO_EXCEPTION_PROPAGATION"))
    Line("pragma Restrictions (No_Exception_Propagation);");
  if (s.No_Run_Time) Line("pragma No_Run_Time;");
  Line("with System;");
  if (ALI::Seen_Initialize_Scalars) Line("with System.Scalar_Values;");
  // The array of stacks in the body uses both packages. Clauses on a package spec also apply to
  // its body, so the body does not repeat them.
  if (s.Secondary_Stack_Used) {
    Line("with System.Parameters;");
    Line("with System.Secondary_Stack;");
  }
  if (Bind_Opt::CUDA_Host_Mode) {
    Line("with Interfaces.C;");
    Line("with Interfaces.C.Strings;");
    Line("with CUDA.Internal;");
  }
  // Must come before the tests of Command_Line_Needed below, which would otherwise see its initial
  // value.
  Scan_Closure(order);
  if (!s.Suppress_Standard_Library && s.Quillmap) Line("with System.Standard_Library;");
  Line("package " + s.Package_Name + " is");
  if (s.Main_Program_Bound) {
    if (s.Command_Line_Args && G.Command_Line_Needed) {
      Line("");
      Line("   vorn_argc : Integer;");
      Line("   vorn_argv : System.Address;");
      Line("   vorn_envp : System.Address;");
      Line("");
      Line("   pragma Import (C, vorn_argc);");
      Line("   pragma Import (C, vorn_argv);");
      Line("   pragma Import (C, vorn_envp);");
    }
    Line("");
    // The variable is imported under the same conditions in which Main_Entry_Body may return it; a
    // change to one needs the same change in the other.
    if (s.Exit_Status_Supported && G.Command_Line_Needed) {
      Line("   vorn_exit_status : Integer;");
      Line("   pragma Import (C, vorn_exit_status);");
    }
    if (!Bind_Opt::Minimal_Binder) {
      Line("");
      // An Ada string has no terminator, so ASCII.NUL is appended for C code that reads the
      // exported symbol.
      Line("   VORN_Version : constant String :=");
      Line("                    \"VORN Version: " + Version_Info::Version_String() +
           "\" & ASCII.NUL;");
      Line("   pragma Export (C, VORN_Version, \"__vorn_version\");");
      Line("");
      Line("   VORN_Version_Address : constant System.Address := VORN_Version'Address;");
      Line("   pragma Export (C, VORN_Version_Address, \"__vorn_version_address\");");
      Line("");
      Line("   Ada_Main_Program_Name : constant String := \"" + Ada_Main_Name() +
           "\" & ASCII.NUL;");
      Line("   pragma Export (C, Ada_Main_Program_Name, \"__vorn_ada_main_program_name\");");
    }
  }
  Line("");
  Line("   procedure " + s.Init_Name + ";");
  Export_Line(s.Init_Name);
  // Makes the linker arrange for the routine to run at load time, so elaboration does not depend
  // on a call from a main program. The destructor below does the same for finalization at unload
  // or exit.
  if (Bind_Opt::Automatic_Elaboration) Line("   pragma Linker_Constructor (" + s.Init_Name + ");");
  if (!s.No_Finalization) {
    Line("");
    Line("   procedure " + s.Final_Name + ";");
    Export_Line(s.Final_Name);
    if (Bind_Opt::Automatic_Elaboration)
      Line("   pragma Linker_Destructor (" + s.Final_Name + ");");
  }
  if (s.Main_Program_Bound) {
    Line("");
    Entry_Declaration();
  }
  Generate_Device_Registration();
  if (!s.Configurable_Run_Time || G.Closure_Has_Version_Control || !s.Main_Program_Bound)
    Version_Constants();
  Line("");
  Line("   --  BEGIN ELABORATION ORDER");
  for (ALI::U_Id u : order) Line("   --  " + Namet::Name_Text(ALI::Unit[u].Full_Unit_Name));
  Line("   --  END ELABORATION ORDER");
  Line("");
  Line("end " + s.Package_Name + ";");
  // Line takes no file argument and writes to the current generated file, so the spec has to be
  // closed before Generate_Body creates the next one.
  Bind_Files::Close_Generated_File();
}

// --- The body.

std::string Secondary_Stack_Size() {
  // Zero is a valid explicit size. With a negative value the text is an Ada expression instead of
  // a number, leaving the size to the run time of the generated program.
  return Bind_Opt::Default_Sec_Stack_Size >= 0
             ? std::to_string(Bind_Opt::Default_Sec_Stack_Size)
             : std::string("System.Parameters.Runtime_Default_Sec_Stack_Size");
}

// Writes a routine that saves the arguments, sets up the run time, calls the init routine, then
// the main program, and undoes the set-up in reverse: adafinal first, Finalize last. The
// declarations and the statements are written separately under the same flags, so a condition
// changed in one half must be changed in the other.
void Main_Entry_Body() {
  const Settings& s = G.S;
  bool zero_main = Bind_Opt::No_Main_Subprogram;
  bool main_function = ALI::ALIs[1].Main_Kind == ALI::Func;
  bool exit_status_set = Bind_Opt::Default_Exit_Status != 0 && !s.Configurable_Run_Time_Mode;
  bool with_finalization = !s.Quillmap && !s.No_Finalization;
  const std::string& e = s.Entry_Name;
  if (!zero_main) {
    Line(main_function ? "   function Ada_Main_Program return Integer;"
                       : "   procedure Ada_Main_Program;");
    Line("   pragma Import (Ada, Ada_Main_Program, \"" + Ada_Main_Name() + "\");");
    Line("");
    if (s.Quillmap) {
      if (main_function) {
        Line("   function call_main_subprogram return Integer is");
        Line("   begin");
        Line("      return Ada_Main_Program;");
      } else {
        Line("   procedure call_main_subprogram is ");
        Line("   begin");
        Line("      Ada_Main_Program;");
      }
      Line("   end call_main_subprogram;");
      Line("");
    }
  }
  bool function = s.Exit_Status_Supported;
  if (!s.Command_Line_Args) {
    Line(function ? "   function " + e + " return Integer is" : "   procedure " + e + " is");
  } else {
    Line(function ? "   function " + e : "   procedure " + e);
    Line("     (argc : Integer;");
    Line("      argv : System.Address;");
    Line("      envp : System.Address)");
    if (function) Line("      return Integer");
    Line("   is");
  }
  if (exit_status_set) {
    Line("      procedure Set_Exit_Status (Status : Integer);");
    Line("      pragma Import (C, Set_Exit_Status, \"__vorn_set_exit_status\");");
    Line("");
  }
  if (with_finalization) {
    Line("      procedure Initialize (Addr : System.Address);");
    Line("      pragma Import (C, Initialize, \"__vorn_initialize\");");
    Line("");
    Line("      procedure Finalize;");
    Line("      pragma Import (C, Finalize, \"__vorn_finalize\");");
  }
  if (Bind_Opt::Dynamic_Stack_Measurement) {
    Line("");
    Line("      procedure Output_Results;");
    Line("      pragma Import (C, Output_Results, \"__vorn_stack_usage_output_results\");");
    Line("");
    Line("      procedure Initialize_Stack_Analysis (Buffer_Size : Natural);");
    Line("      pragma Import (C, Initialize_Stack_Analysis, \"__vorn_stack_usage_initialize\");");
  }
  if (!zero_main) {
    if (main_function) {
      Line("      Result : Integer;");
      Line("");
    }
    // Declared under the conditions in which the Initialize call below passes its address. That
    // call need not test Quillmap again, because with_finalization already excludes it.
    if (!s.Suppress_Standard_Library && !s.Quillmap) {
      Line("      SEH : aliased array (1 .. 2) of Integer;");
      Line("");
    }
  }
  // Ada_Main_Program_Name is not declared in the spec under Minimal_Binder, hence the first test.
  // The volatile object keeps the reference to the constant from being optimized away.
  if (!Bind_Opt::Minimal_Binder && !s.Quillmap && !Bind_Opt::KVT_Binder) {
    Line("      Ensure_Reference : aliased System.Address := Ada_Main_Program_Name'Address;");
    Line("      pragma Volatile (Ensure_Reference);");
    Line("");
  }
  Line("   begin");
  // The generated test keeps an argument count and vector that were already set before this entry
  // ran, while the environment pointer is replaced each time.
  if (!s.Quillmap && s.Command_Line_Args && G.Command_Line_Needed) {
    Line("      if vorn_argc = 0 then");
    Line("         vorn_argc := argc;");
    Line("         vorn_argv := argv;");
    Line("      end if;");
    Line("      vorn_envp := envp;");
    Line("");
  }
  if (exit_status_set)
    Line("      Set_Exit_Status (" + std::to_string(Bind_Opt::Default_Exit_Status) + ");");
  if (Bind_Opt::Dynamic_Stack_Measurement)
    Line("      Initialize_Stack_Analysis (" +
         std::to_string(Bind_Opt::Dynamic_Stack_Measurement_Array_Size) + ");");
  if (with_finalization) {
    Line(!zero_main && !s.Suppress_Standard_Library ? "      Initialize (SEH'Address);"
                                                    : "      Initialize (System.Null_Address);");
  }
  Line("      " + s.Init_Name + ";");
  if (!zero_main) {
    if (!s.Quillmap)
      Line(main_function ? "      Result := Ada_Main_Program;" : "      Ada_Main_Program;");
    else
      Line(main_function ? "      Result := call_main_subprogram;" : "      call_main_subprogram;");
  }
  if (!s.No_Finalization) Line("      adafinal;");
  if (Bind_Opt::Dynamic_Stack_Measurement) Line("      Output_Results;");
  if (with_finalization) Line("      Finalize;");
  if (s.Exit_Status_Supported) {
    // A main function's own result takes precedence. Otherwise the exit status variable is
    // returned if the spec imported it, and 0 if it did not.
    if (!zero_main && main_function)
      Line("      return (Result);");
    else if (!G.Command_Line_Needed)
      Line("      return (0);");
    else
      Line("      return (vorn_exit_status);");
  }
  Line("   end;");
  Line("");
}

void Generate_Body(std::string_view main_file_name, const Bindo::Elaboration_Order& order) {
  const Settings& s = G.S;
  G.Body_File = Bind_Files::Create_Generated_File(main_file_name, 'b');
  const std::string& pkg = s.Package_Name;
  Line("pragma Warnings (Off);");
  Line("pragma Ada_95;");
  // Names like "b~main.ads" do not follow from the package name, so the compiler has to be told
  // where the spec and the body are.
  Line("pragma Source_File_Name (" + pkg + ", Spec_File_Name => \"" +
       Namet::Name_Text(G.Spec_File) + "\");");
  Line("pragma Source_File_Name (" + pkg + ", Body_File_Name => \"" +
       Namet::Name_Text(G.Body_File) + "\");");
  Line("pragma Suppress (Overflow_Check);");
  if (G.Closure_Has_Restrictions) {
    Line("");
    Line("with System.Restrictions;");
  }
  if (G.Library_Finalization_Needed) Line("with Ada.Exceptions;");
  if (Restriction_Set("NO_STANDARD_ALLOCATORS_AFTER_ELABORATION"))
    Line("with System.Elaboration_Allocators;");
  Line("");
  Line("package body " + pkg + " is");
  Line("");
  if (!s.Quillmap) {
    for (ALI::U_Id u : order) {
      const ALI::Unit_Entry& e = ALI::Unit[u];
      // The counter is imported, not defined here. For unit 7 of 120 named "a.b%b", the line
      // declares E007 and links it to "a__b_E".
      if (!e.Has_Elaboration_Counter || e.SAL_Interface || Skipped_Under_No_Run_Time(u)) continue;
      std::string n = "E" + Unit_Number(u);
      Line("   " + n + " : Short_Integer; pragma Import (Ada, " + n + ", \"" +
           Unit_Link_Name(e.Full_Unit_Name) + "_E\");");
    }
    Line("");
  }
  if (s.Secondary_Stack_Used) {
    // With a count of 0 the bounds are 1 .. 0, an empty array, which is legal in Ada.
    Line("   Sec_Default_Sized_Stacks : array (1 .. " + std::to_string(G.Secondary_Stack_Count) +
         ") of aliased System.Secondary_Stack.SS_Stack (" + Secondary_Stack_Size() + ");");
    Line("");
  }
  if (!s.Quillmap) {
    if (!s.Suppress_Standard_Library) {
      Line("   Local_Priority_Specific_Dispatching : constant String := \"" +
           G.PSD_Pragma_Settings + "\";");
      Line("   Local_Interrupt_States : constant String := \"" + G.IS_Pragma_Settings + "\";");
      Line("");
      Line("   Is_Elaborated : Boolean := False;");
      Generate_Bind_Env();
    } else if (!s.No_Finalization) {
      // The finalization routine tests and clears it.
      Line("   Is_Elaborated : Boolean := False;");
    }
    Line("");
  }
  if (!s.No_Finalization) {
    if (G.Library_Finalization_Needed) Generate_Finalize_Library(order);
    Generate_Final_Routine();
  }
  Generate_Adainit_Body(order);
  if (Bind_Opt::CUDA_Host_Mode) {
    // The spec declares this procedure in host mode, so it needs a body. Its address serves to
    // register the device's elaboration routine; run as ordinary host code, it raises
    // Program_Error.
    Line("   procedure Device_Initialization is");
    Line("   begin");
    Line("      raise Program_Error;");
    Line("   end Device_Initialization;");
  }
  if (s.Main_Program_Bound) Main_Entry_Body();
  Generate_Object_List(order);
  Line("");
  Line("end " + pkg + ";");
  Bind_Files::Close_Generated_File();
}

}  // namespace

void Initialize() {
  G = State();
  IS_Pragma_Settings.Reset_Table();
  PSD_Pragma_Settings.Reset_Table();
  Bind_Env::Initialize();
}

void Generate_Main_Source(std::string_view main_file_name, const Bindo::Elaboration_Order& order) {
  // Later steps read ALI::Unit[1] and ALI::ALIs[1] without a test, so empty tables end the
  // generation here.
  if (ALI::Units_Last_Used() < 1 || ALI::ALIs_Last_Used() < 1) return;
  Prepare(order);
  // Checked before either file is created, so a refusal leaves no new output. The spec then goes
  // first, because the body uses its file name and the flags that Scan_Closure sets.
  if (!Check_Object_List(order)) return;
  Generate_Spec(main_file_name, order);
  Generate_Body(main_file_name, order);
}

}  // namespace Bindgen
