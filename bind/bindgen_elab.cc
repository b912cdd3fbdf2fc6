// The generated program's library finalization, finalization and
// elaboration routines.
#include <string>

#include "bind/bind_opt.h"
#include "bind/bindgen_internal.h"
#include "core/casing.h"
#include "core/namet.h"
#include "core/opt.h"
#include "libinfo/ali.h"

namespace Bindgen::Internal {

namespace {

// Writes the Ada text of three routines of the generated main program: finalize_library, the final
// routine and the init routine. The init routine fills in run-time variables, then calls the
// units' elaboration code in the given order and raises their "E" counters; finalize_library walks
// the same order backwards and lowers them. The parts share the state G, whose settings choose
// between a full, a restricted and a Quillmap form. Generate_Finalize_Library has to run before
// the other two generators, because both read G.Finalize_Library_Written to learn whether that
// procedure exists.
std::string E(ALI::U_Id u) { return "E" + Unit_Number(u); }

// Opens the procedure when the first unit needs it, so a program with nothing to finalize gets no
// finalize_library. The flag makes later calls do nothing and tells the other generators that the
// name can be used.
void Finalize_Library_Header() {
  if (G.Finalize_Library_Written) return;
  Line("   procedure finalize_library is");
  Line("   begin");
  G.Finalize_Library_Written = true;
}

void Import(const std::string& declaration, const std::string& entity, const std::string& link,
            char convention = 'C') {
  Line("      " + declaration);
  Line(std::string("      pragma Import (") + (convention == 'C' ? "C" : "Ada") + ", " + entity +
       ", \"" + link + "\");");
}

}  // namespace

// Units are visited in reverse elaboration order, so a unit is finalized before those it was
// elaborated after, and a body before its spec.
void Generate_Finalize_Library(const Bindo::Elaboration_Order& order) {
  if (G.S.Quillmap) return;
  int32_t f = 1;
  // In these modes the counters may stand above 1 because the units can be elaborated more than
  // once. A finalizer must then wait until its counter is back at 0.
  bool tested = G.S.Interface_Library_Mode || !G.S.Main_Program_Bound;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    ALI::U_Id u = *it;
    ALI::U_Id s = Spec_Of(u);
    const ALI::Unit_Entry& e = ALI::Unit[u];
    if (e.Kind != 'p' || e.Is_Generic || e.SAL_Interface) continue;
    // A body with nothing to finalize still raised its spec's counter during elaboration. When the
    // spec does have a finalizer, the counter must be lowered here, or the spec's "= 0" test
    // further down would fail.
    if (!e.Unit_Flag_PF) {
      if (e.Part == ALI::Is_Body && ALI::Unit[s].Unit_Flag_PF) {
        Finalize_Library_Header();
        Line("      " + E(s) + " := " + E(s) + " - 1;");
      }
      continue;
    }
    Finalize_Library_Header();
    // Numbers only the finalizers really imported, giving F1, F2 and so on; units skipped above do
    // not use up a number.
    std::string fn = "F" + std::to_string(f);
    bool spec_part = e.Part == ALI::Is_Spec || e.Part == ALI::Is_Spec_Only;
    Line("      declare");
    Line("         procedure " + fn + ";");
    // The link name is built from the spec's unit name, also for a body, and the ending tells the
    // parts apart. The body of ada.text_io gives "ada__text_io__finalize_body".
    Line("         pragma Import (Ada, " + fn + ", \"" +
         Unit_Link_Name(ALI::Unit[s].Full_Unit_Name) +
         (spec_part ? "__finalize_spec" : "__finalize_body") + "\");");
    Line("      begin");
    // A spec that has a separate body is not counted down, because Elaboration_Calls raises the
    // counter only at the body. The body comes first in this walk and has already lowered it.
    if (e.Part != ALI::Is_Spec) Line("         " + E(s) + " := " + E(s) + " - 1;");
    // With a counter of 2 the decrement leaves 1 and the finalizer is skipped; the next
    // finalization reaches 0 and calls it.
    if (tested) {
      Line("         if " + E(s) + " = 0 then");
      Line("            " + fn + ";");
      Line("         end if;");
    } else {
      Line("         " + fn + ";");
    }
    Line("      end;");
    ++f;
  }
  // Without a header there is no procedure to close, so the ending is left out as well.
  if (!G.Finalize_Library_Written) return;
  // The call that reraises a library exception stands after the last unit's block, so it is
  // reached once those blocks are done.
  Line("      declare");
  Line("         procedure Reraise_Library_Exception_If_Any;");
  Line(
      "            pragma Import (Ada, Reraise_Library_Exception_If_Any, "
      "\"__vorn_reraise_library_exception_if_any\");");
  Line("      begin");
  Line("         Reraise_Library_Exception_If_Any;");
  Line("      end;");
  Line("   end finalize_library;");
  Line("");
}

// Must follow Generate_Finalize_Library, whose flag decides the last call of a library build.
void Generate_Final_Routine() {
  const Settings& s = G.S;
  Line("   procedure " + s.Final_Name + " is");
  // Declared under the same conditions as the call near the end of the routine; a change to one
  // needs the same change to the other.
  if (!s.Library_Build && !s.Quillmap) {
    Line("      procedure s_stalib_adafinal;");
    Line("      pragma Import (Ada, s_stalib_adafinal, \"system__standard_library__adafinal\");");
  }
  Line("");
  Line("      procedure Runtime_Finalize;");
  Line("      pragma Import (C, Runtime_Finalize, \"__vorn_runtime_finalize\");");
  Line("");
  Line("   begin");
  // The generated guard makes a repeated call return at once. The flag is cleared before any
  // finalization starts, so a call made during finalization returns too.
  if (!s.Quillmap) {
    Line("      if not Is_Elaborated then");
    Line("         return;");
    Line("      end if;");
    Line("      Is_Elaborated := False;");
  }
  Line("      Runtime_Finalize;");
  // Only a library build calls finalize_library directly. A program reaches the standard library's
  // adafinal instead, and the init routine passes finalize_library on through
  // Finalize_Library_Objects.
  if (s.Quillmap)
    Line("      System.Standard_Library.Adafinal;");
  else if (!s.Library_Build)
    Line("      s_stalib_adafinal;");
  else if (G.Finalize_Library_Written)
    Line("      finalize_library;");
  else
    Line("      null;");
  Line("   end " + s.Final_Name + ";");
  Line("");
}

namespace {

// --- The elaboration routine.

bool Sequential() { return G.S.Partition_Elaboration_Policy == 'S'; }

// The condition matches the one at the end of Generate_Adainit_Body that writes the call; a call
// without this import would not compile.
void Optional_Import_A() {
  if (!G.Closure_Has_Interrupts || !Sequential()) return;
  Line("      procedure Install_Restricted_Handlers_Sequential;");
  Line(
      "      pragma Import (C,Install_Restricted_Handlers_Sequential, "
      "\"__vorn_attach_all_handlers\");");
  Line("");
}

// Serves two later uses under one condition: the statements set the policy variable to 'S', and
// the end of the init routine calls the activation procedure. The parameter changes only the blank
// line.
void Optional_Import_B(bool restricted) {
  if (!G.Closure_Has_Restricted_Stages || !Sequential()) return;
  Line("      Partition_Elaboration_Policy : Character;");
  Line(
      "      pragma Import (C, Partition_Elaboration_Policy, "
      "\"__vorn_partition_elaboration_policy\");");
  Line("");
  Line("      procedure Activate_All_Tasks_Sequential;");
  Line("      pragma Import (C, Activate_All_Tasks_Sequential, \"__vorn_activate_all_tasks\");");
  if (restricted) Line("");
}

// Unlike the two imports above, this does not depend on the sequential policy, and neither does
// its call.
void Optional_Import_C(bool restricted) {
  if (!G.Closure_Has_Multiprocessors) return;
  Line("      procedure Start_Slave_CPUs;");
  Line("      pragma Import (C, Start_Slave_CPUs, \"__vorn_start_slave_cpus\");");
  if (restricted) Line("");
}

void Optional_Import_E() {
  if (!G.S.Stack_Limit_Needed) return;
  Line("");
  Line("      procedure Initialize_Stack_Limit;");
  Line("      pragma Import (C, Initialize_Stack_Limit, \"__vorn_initialize_stack_limit\");");
}

void Sec_Stack_Count_Import() {
  Import("Binder_Sec_Stacks_Count : Natural;", "Binder_Sec_Stacks_Count", "__vorn_binder_ss_count",
         'A');
}
void Sec_Stack_Size_Import() {
  Import("Default_Secondary_Stack_Size : System.Parameters.Size_Type;",
         "Default_Secondary_Stack_Size", "__vorn_default_ss_size");
}
void Sec_Stack_Pool_Import() {
  Import("Default_Sized_SS_Pool : System.Address;", "Default_Sized_SS_Pool",
         "__vorn_default_ss_pool", 'A');
}

// Declares what Full_Statements assigns. Each optional variable has the same test in both methods,
// and the two must be kept in step, since an assignment to an undeclared name would not compile.
void Full_Declarations() {
  Import("Main_Priority : Integer;", "Main_Priority", "__gl_main_priority");
  Import("Time_Slice_Value : Integer;", "Time_Slice_Value", "__gl_time_slice_val");
  Import("WC_Encoding : Character;", "WC_Encoding", "__gl_wc_encoding");
  Import("Locking_Policy : Character;", "Locking_Policy", "__gl_locking_policy");
  Import("Queuing_Policy : Character;", "Queuing_Policy", "__gl_queuing_policy");
  Import("Task_Dispatching_Policy : Character;", "Task_Dispatching_Policy",
         "__gl_task_dispatching_policy");
  Import("Priority_Specific_Dispatching : System.Address;", "Priority_Specific_Dispatching",
         "__gl_priority_specific_dispatching");
  Import("Num_Specific_Dispatching : Integer;", "Num_Specific_Dispatching",
         "__gl_num_specific_dispatching");
  Import("Main_CPU : Integer;", "Main_CPU", "__gl_main_cpu");
  Import("Interrupt_States : System.Address;", "Interrupt_States", "__gl_interrupt_states");
  Import("Num_Interrupt_States : Integer;", "Num_Interrupt_States", "__gl_num_interrupt_states");
  Import("Unreserve_All_Interrupts : Integer;", "Unreserve_All_Interrupts",
         "__gl_unreserve_all_interrupts");
  // A blank mode means no traceback variables at all; 's' needs the symbolic variable in addition
  // to the plain one.
  if (Bind_Opt::Traceback_Mode != ' ') {
    Import("Exception_Tracebacks : Integer;", "Exception_Tracebacks", "__gl_exception_tracebacks");
    if (Bind_Opt::Traceback_Mode == 's')
      Import("Exception_Tracebacks_Symbolic : Integer;", "Exception_Tracebacks_Symbolic",
             "__gl_exception_tracebacks_symbolic");
  }
  Import("Detect_Blocking : Integer;", "Detect_Blocking", "__gl_detect_blocking");
  Import("Default_Stack_Size : Integer;", "Default_Stack_Size", "__gl_default_stack_size");
  if (G.S.Secondary_Stack_Used) Sec_Stack_Size_Import();
  if (Bind_Opt::Leap_Seconds_Support)
    Import("Leap_Seconds_Support : Integer;", "Leap_Seconds_Support", "__gl_leap_seconds_support");
  Import("Bind_Env_Addr : System.Address;", "Bind_Env_Addr", "__gl_bind_env_addr");
  if (Bind_Opt::Use_XDR_Stream_Attributes)
    Import("XDR_Stream : Integer;", "XDR_Stream", "__gl_xdr_stream");
  Line("");
  Line("      procedure Runtime_Initialize (Install_Handler : Integer);");
  Line("      pragma Import (C, Runtime_Initialize, \"__vorn_runtime_initialize\");");
  Optional_Import_A();
  Optional_Import_B(false);
  Optional_Import_C(false);
  // Uses No_Param_Proc, which Generate_Adainit_Body declares ahead of the procedure under a
  // matching condition.
  if (!G.S.Configurable_Run_Time) {
    Line("");
    Line("      Finalize_Library_Objects : No_Param_Proc;");
    Line(
        "      pragma Import (C, Finalize_Library_Objects, "
        "\"__vorn_finalize_library_objects\");");
  }
  Optional_Import_E();
  if (G.Closure_Has_Dispatching_Domains) {
    Line("      procedure Freeze_Dispatching_Domains;");
    Line("      pragma Import");
    Line("        (Ada, Freeze_Dispatching_Domains, \"__vorn_freeze_dispatching_domains\");");
  }
  // The count and the pool are imported even when no secondary stack is used; only the size above
  // depends on that setting.
  Sec_Stack_Count_Import();
  Sec_Stack_Pool_Import();
  Line("");
}

// Declares only the variables that will be assigned. A value of -1 means not specified, and
// Restricted_Statements tests for it in the same way, leaving the run time's own value alone.
void Restricted_Declarations() {
  const ALI::ALI_Entry& m = ALI::ALIs[1];
  if (m.Main_Priority != -1) {
    Import("Main_Priority : Integer;", "Main_Priority", "__gl_main_priority");
    Line("");
  }
  if (m.Main_CPU != -1) {
    Import("Main_CPU : Integer;", "Main_CPU", "__gl_main_cpu");
    Line("");
  }
  Optional_Import_A();
  Optional_Import_B(true);
  Optional_Import_C(true);
  if (Bind_Opt::Default_Stack_Size != -1)
    Import("Default_Stack_Size : Integer;", "Default_Stack_Size", "__gl_default_stack_size");
  Optional_Import_E();
  // Declared whenever the secondary-stack block below assigns it.
  if (G.Secondary_Stack_Count > 0 || G.S.Secondary_Stack_Used) {
    Sec_Stack_Count_Import();
    Line("");
  }
  if (G.S.Secondary_Stack_Used) {
    Sec_Stack_Size_Import();
    Sec_Stack_Pool_Import();
    Line("");
  }
}

std::string Int(int32_t n) { return std::to_string(n); }
std::string Char_Literal(char c) { return std::string("'") + c + "'"; }

// Shared by the full and restricted forms, which differ only in the pool address. The generated
// package's own body is elaborated first, before the address of its stacks is handed over.
void Secondary_Stack_Statements(bool restricted) {
  Line("      " + G.S.Package_Name + "'Elab_Body;");
  // A size of 0 or more is written as a number, so 0 counts as a given value; a negative one
  // selects the run time's default constant.
  Line("      Default_Secondary_Stack_Size := " +
       (Bind_Opt::Default_Sec_Stack_Size >= 0
            ? Int(Bind_Opt::Default_Sec_Stack_Size)
            : std::string("System.Parameters.Runtime_Default_Sec_Stack_Size")) +
       ";");
  Line("      Binder_Sec_Stacks_Count := " + Int(G.Secondary_Stack_Count) + ";");
  // In the full form a count of 0 yields a null pool address. The restricted form refers to
  // Sec_Default_Sized_Stacks whatever the count is.
  if (!restricted && G.Secondary_Stack_Count < 1)
    Line("      Default_Sized_SS_Pool := System.Null_Address;");
  else
    Line("      Default_Sized_SS_Pool := Sec_Default_Sized_Stacks'Address;");
  Line("");
}

// An explicitly chosen letter wins. Otherwise a binding without a main subprogram gets 'b', since
// there is no main unit to ask, and other bindings take the letter from the first library file.
char Encoding_Letter() {
  if (Bind_Opt::Wide_Character_Encoding_Letter != ' ')
    return Bind_Opt::Wide_Character_Encoding_Letter;
  if (Bind_Opt::No_Main_Subprogram) return 'b';
  return ALI::ALIs[1].WC_Encoding;
}

// The generated guard comes first, so a second call of the init routine returns. Is_Elaborated is
// set before any unit is elaborated, which also stops a call made during elaboration.
void Full_Statements() {
  const ALI::ALI_Entry& m = ALI::ALIs[1];
  Line("   begin");
  Line("      if Is_Elaborated then");
  Line("         return;");
  Line("      end if;");
  Line("      Is_Elaborated := True;");
  if (Restriction_Set("NO_STANDARD_ALLOCATORS_AFTER_ELABORATION"))
    Line("      System.Elaboration_Allocators.Mark_Start_Of_Elaboration;");
  Line("      Main_Priority := " + Int(m.Main_Priority) + ";");
  // Under policy 'F' an unspecified slice of -1 becomes 0. An explicit 10 stays 10 under 'F', and
  // -1 stays -1 under another policy.
  int32_t slice =
      ALI::Seen_Task_Dispatching_Policy == 'F' && G.S.Time_Slice == -1 ? 0 : G.S.Time_Slice;
  Line("      Time_Slice_Value := " + Int(slice) + ";");
  Line("      WC_Encoding := " + Char_Literal(Encoding_Letter()) + ";");
  Line("      Locking_Policy := " + Char_Literal(ALI::Seen_Locking_Policy) + ";");
  Line("      Queuing_Policy := " + Char_Literal(ALI::Seen_Queuing_Policy) + ";");
  Line("      Task_Dispatching_Policy := " + Char_Literal(ALI::Seen_Task_Dispatching_Policy) + ";");
  if (G.Closure_Has_Restricted_Stages && Sequential())
    Line("      Partition_Elaboration_Policy := 'S';");
  if (G.Closure_Has_Restrictions) Generate_Restrictions_Record();
  Line("      Priority_Specific_Dispatching :=");
  Line("        Local_Priority_Specific_Dispatching'Address;");
  // The settings string holds one character per entry, so its length is the number of entries.
  Line("      Num_Specific_Dispatching := " +
       Int(static_cast<int32_t>(G.PSD_Pragma_Settings.size())) + ";");
  Line("      Main_CPU := " + Int(m.Main_CPU) + ";");
  Line("      Interrupt_States := Local_Interrupt_States'Address;");
  Line("      Num_Interrupt_States := " + Int(static_cast<int32_t>(G.IS_Pragma_Settings.size())) +
       ";");
  Line(ALI::Seen_Unreserve_All_Interrupts ? "      Unreserve_All_Interrupts := 1;"
                                          : "      Unreserve_All_Interrupts := 0;");
  if (Bind_Opt::Traceback_Mode != ' ') {
    Line("      Exception_Tracebacks := 1;");
    if (Bind_Opt::Traceback_Mode == 's') Line("      Exception_Tracebacks_Symbolic := 1;");
  }
  Line(Opt::Detect_Blocking_In_Force ? "      Detect_Blocking := 1;"
                                     : "      Detect_Blocking := 0;");
  Line("      Default_Stack_Size := " + Int(Bind_Opt::Default_Stack_Size) + ";");
  if (Bind_Opt::Leap_Seconds_Support) Line("      Leap_Seconds_Support := 1;");
  if (Bind_Opt::Use_XDR_Stream_Attributes) Line("      XDR_Stream := 1;");
  // Bind_Env exists only if Generate_Bind_Env found pairs to write, so that method has to run
  // before this one.
  if (G.Bind_Env_Written) Line("      Bind_Env_Addr := Bind_Env'Address;");
  Line("");
  if (G.S.Secondary_Stack_Used) Secondary_Stack_Statements(false);
  // Comes last so that the variables above hold their values when the run time starts up.
  Line("      Runtime_Initialize (1);");
}

// Sets only what was specified. This form writes neither the Is_Elaborated guard nor the
// Runtime_Initialize call.
void Restricted_Statements() {
  const ALI::ALI_Entry& m = ALI::ALIs[1];
  Line("   begin");
  if (Bind_Opt::Default_Stack_Size != -1)
    Line("      Default_Stack_Size := " + Int(Bind_Opt::Default_Stack_Size) + ";");
  if (m.Main_Priority != -1) Line("      Main_Priority := " + Int(m.Main_Priority) + ";");
  if (m.Main_CPU != -1) Line("      Main_CPU := " + Int(m.Main_CPU) + ";");
  if (G.Closure_Has_Restricted_Stages && Sequential())
    Line("      Partition_Elaboration_Policy := 'S';");
  if (m.Main_Priority == -1 && Bind_Opt::Default_Stack_Size == -1 && m.Main_CPU == -1 &&
      !G.Closure_Has_Restricted_Stages)
    Line("      null;");
  if (G.Closure_Has_Restrictions) Generate_Restrictions_Record();
  if (G.S.Secondary_Stack_Used) {
    Line("");
    Secondary_Stack_Statements(true);
  }
}

// Handles each unit in elaboration order: it is skipped, only counted, or called and then counted.
// The counters belong to specs, so a body works on the counter of its spec.
void Elaboration_Calls(const Bindo::Elaboration_Order& order) {
  const Settings& s = G.S;
  for (ALI::U_Id u : order) {
    const ALI::Unit_Entry& e = ALI::Unit[u];
    ALI::U_Id sp = Spec_Of(u);
    bool spec_counter = ALI::Unit[sp].Has_Elaboration_Counter;
    if (Skipped_Under_No_Run_Time(u) || e.SAL_Interface) continue;
    bool body_part = e.Part == ALI::Is_Body || e.Part == ALI::Is_Body_Only;
    // A unit without elaboration code needs no call, but its counter is still raised so that it
    // reads as elaborated. Under Quillmap, bodies of kind 's' are called even so.
    if (e.No_Elab_Code && !(s.Quillmap && body_part && e.Kind == 's')) {
      if (!s.Quillmap && (e.Part == ALI::Is_Body || e.Part == ALI::Is_Spec_Only) && spec_counter)
        Line("      " + E(sp) + " := " + E(sp) + " + 1;");
      continue;
    }
    // These checks sit inside the loop, so they apply only once a unit with elaboration code is
    // reached. Fail_Generation does not return.
    if (!s.Quillmap && Restriction_Set("NO_MULTIPLE_ELABORATION")) {
      if (Bind_Opt::Elab_Flags_Always_Tested)
        Fail_Generation(
            "-F (force elaboration checks) switch not allowed with restriction "
            "No_Multiple_Elaboration active");
      if (s.Interface_Library_Mode)
        Fail_Generation(
            "binding of interfaced libraries not allowed with restriction "
            "No_Multiple_Elaboration active");
      if (!s.Main_Program_Bound)
        Fail_Generation(
            "non-Ada main program not allowed with restriction No_Multiple_Elaboration active");
    }
    // The counter is tested only where a unit might already be elaborated, or when tests are
    // forced. Elab_Flags_Not_Tested overrides Elab_Flags_Always_Tested.
    bool test =
        spec_counter && !Bind_Opt::Elab_Flags_Not_Tested && !s.Quillmap &&
        (Bind_Opt::Elab_Flags_Always_Tested || s.Interface_Library_Mode || !s.Main_Program_Bound);
    // The call is built in the shared name buffer, which must not be reloaded before its text is
    // copied into call. For "ada.text_io%b" the last letter is kept, the two-character suffix is
    // cut, and "'elab_body" is appended to "ada.text_io".
    Namet::Load_Name_Decoded(e.Full_Unit_Name);
    Namet::Name_Builder& b = Namet::Shared_Name_Buffer;
    // An empty name counts as a body, and the length below is kept from going under 0.
    char last = b.Current_Length > 0 ? b.Characters[b.Current_Length - 1] : 'b';
    b.Current_Length = b.Current_Length >= 2 ? b.Current_Length - 2 : 0;
    if (last == 's')
      Namet::Append_Text("'elab_spec");
    else if (s.Quillmap && e.Kind == 's')
      Namet::Append_Text("'elab_subp_body");
    else
      Namet::Append_Text("'elab_body");
    Letter_Case::Set_Name_Casing(e.Identifier_Casing, Letter_Case::Mixed_Case);
    std::string call = std::string(b.Text()) + ";";
    if (test) {
      Line("      if " + E(sp) + " = 0 then");
      Line("         " + call);
      Line("      end if;");
    } else {
      Line("      " + call);
    }
    // A spec with a separate body leaves the counter alone; raising it there would make the body's
    // "= 0" test fail. The increment stands outside that test, so a second elaboration skips the
    // call but still moves the counter from 1 to 2, which finalize_library later undoes.
    if (!s.Quillmap && e.Part != ALI::Is_Spec && spec_counter)
      Line("      " + E(sp) + " := " + E(sp) + " + 1;");
  }
}

}  // namespace

// The parts must keep this order: declarations, run-time variables, scalar and stack setup, unit
// elaboration, then the steps that need elaborated units.
void Generate_Adainit_Body(const Bindo::Elaboration_Order& order) {
  const Settings& s = G.S;
  if (!s.Suppress_Standard_Library && !s.Configurable_Run_Time && !s.Quillmap) {
    Line("   type No_Param_Proc is access procedure;");
    Line("   pragma Favor_Top_Level (No_Param_Proc);");
    Line("");
  }
  Line("   procedure " + s.Init_Name + " is");
  if (s.Quillmap) {
    Line("   begin");
  } else if (!s.Suppress_Standard_Library) {
    Full_Declarations();
    Full_Statements();
  } else {
    Restricted_Declarations();
    Restricted_Statements();
  }
  // Placed ahead of the elaboration calls so that the scalar values are set before units use them.
  if (ALI::Seen_Initialize_Scalars) {
    Line("");
    Line(std::string("      System.Scalar_Values.Initialize (") +
         Char_Literal(Bind_Opt::Initialize_Scalars_Mode1) + ", " +
         Char_Literal(Bind_Opt::Initialize_Scalars_Mode2) + ");");
  }
  if (s.Stack_Limit_Needed) {
    Line("");
    Line("      Initialize_Stack_Limit;");
  }
  if (!s.Quillmap) {
    // Hands finalize_library to the run time, or null if it was not written. The test matches the
    // one for the No_Param_Proc type above.
    if (!s.Library_Build && !s.Configurable_Run_Time && !s.Suppress_Standard_Library) {
      Line("");
      Line(G.Finalize_Library_Written ? "      Finalize_Library_Objects := finalize_library'access;"
                                      : "      Finalize_Library_Objects := null;");
    }
    Line("");
  }
  if (Bind_Opt::CUDA_Host_Mode) Generate_Device_Registration_Statements();
  Elaboration_Calls(order);
  if (!s.Quillmap) {
    if (Restriction_Set("NO_STANDARD_ALLOCATORS_AFTER_ELABORATION"))
      Line("      System.Elaboration_Allocators.Mark_End_Of_Elaboration;");
    if (G.Closure_Has_Dispatching_Domains) Line("      Freeze_Dispatching_Domains;");
    // Under the sequential policy, interrupt handlers and tasks wait until the units are
    // elaborated. Handlers are installed before tasks are activated.
    if (Sequential()) {
      if (G.Closure_Has_Interrupts) Line("      Install_Restricted_Handlers_Sequential;");
      if (G.Closure_Has_Restricted_Stages) Line("      Activate_All_Tasks_Sequential;");
    }
    if (G.Closure_Has_Multiprocessors) Line("      Start_Slave_CPUs;");
  }
  Line("   end " + s.Init_Name + ";");
  Line("");
}

}  // namespace Bindgen::Internal
