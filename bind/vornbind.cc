/*
 * Runs one binding from the command line to the exit status. Vornbind expands and scans the
 * arguments into global option variables, checks their combinations, loads the target parameters
 * and then calls Bind. Bind reads the main library files before any others, because later steps
 * take entry 1 of the ALI table for the first main file; it then checks the set, orders it and
 * generates the program while no error is counted. An Unrecoverable_Error from Bind returns to
 * Vornbind, which still prints the summary before choosing the status. Vornbind does not call
 * Initialize_Units, so that reset is left to its caller.
 */
#include "bind/vornbind.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bind/bcheck.h"
#include "bind/bind_files.h"
#include "bind/bind_opt.h"
#include "bind/bindgen.h"
#include "bind/order/bindo.h"
#include "bind/order/legacy_order.h"
#include "bind/switch_b.h"
#include "core/core_units.h"
#include "core/csets.h"
#include "core/debug.h"
#include "core/file_services.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/program.h"
#include "core/targparm.h"
#include "core/types.h"
#include "core/util.h"
#include "core/version_info.h"
#include "libinfo/ali.h"
#include "libinfo/ali_util.h"
#include "libinfo/binderr.h"
#include "libinfo/libinfo_units.h"
#include "source/erroutc.h"
#include "source/source_units.h"
#include "toolkit/switch.h"
#include "tree/tree_units.h"

namespace Vornbind {

namespace {

// The run-time library linked by default: 'H' selects the shared one.
constexpr char Shared_Libzql_Default = 'H';

// The files being expanded, outermost first, by their full paths.
std::vector<std::string> Open_Argument_Files;

// The whole text of a regular file, or nothing.
std::optional<std::string> Read_Regular_File(const std::string& name) {
  std::string text;
  if (!File_Services::Read_Whole_Regular_File(name, text)) return std::nullopt;
  return text;
}

std::string Full_Path(const std::string& name) {
  std::string path;
  // A path that cannot be resolved is kept as given, so the self-inclusion test still has a name
  // to compare.
  return File_Services::Real_Path(name, path) ? path : name;
}

// The unit name without its suffix, upper case at its start and after an
// underscore, lower case elsewhere.
std::string Main_Unit_Image(Types::Name_Id unit_name) {
  std::string text = Namet::Name_Text(unit_name);
  // The last two characters are the suffix: "my_main%b" becomes "My_Main". Only an underscore
  // starts a new capital, so a letter after a dot stays lower case.
  if (text.size() >= 2) text.resize(text.size() - 2);
  bool start = true;
  for (char& c : text) {
    if (start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!start && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    start = c == '_';
  }
  return text;
}

// Expects upper-case input, since the first letter of each word is left untouched:
// "NO_TASK_HIERARCHY" gives "No_Task_Hierarchy".
std::string Mixed_Case(std::string_view upper) {
  std::string text(upper);
  bool start = true;
  for (char& c : text) {
    if (!start && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    start = c == '_';
  }
  return text;
}

// Reads and scans one library file; its text is released after the scan.
ALI::ALI_Index Read_Library_File(Types::File_Name_Id name, bool directly_named) {
  Osint::Source_Text_Buffer text = Osint::Load_Library_File(name, true);
  ALI::ALI_Index a = ALI::Scan_ALI(name, *text,
                                   {.Skip_Keys = "X",
                                    .Tolerate_Errors = Bind_Opt::Ignore_ALI_Errors,
                                    .Directly_Named = directly_named});
  Osint::Free_Text_Buffer(text);
  return a;
}

// "-r": the restrictions that no file of the partition violates and that
// are not in force yet.
void List_Applicable_Restrictions() {
  // Entries are compared exactly with ALI::Restriction_Names, so a name spelled differently here
  // would not be held back.
  static constexpr std::string_view Never_Suggested[] = {
      "NO_ANONYMOUS_ALLOCATORS",
      "NO_EXCEPTION_PROPAGATION",
      "NO_EXCEPTIONS",
      "NO_IMPLICIT_CONDITIONALS",
      "NO_IMPLICIT_DYNAMIC_CODE",
      "NO_RECURSION",
      "NO_REENTRANCY",
      "NO_STANDARD_ALLOCATORS_AFTER_ELABORATION",
      "NO_TASK_HIERARCHY_IMPLICIT",
      "NO_IMPLEMENTATION_RESTRICTIONS",
      "NO_IMPLICIT_LOOPS",
      "KORAL_05",
      "NO_SPECIFICATION_OF_ASPECT",
      "NO_USE_OF_ATTRIBUTE",
      "NO_USE_OF_PRAGMA",
      "MAX_ENTRY_QUEUE_LENGTH",
      "MAX_STORAGE_AT_BLOCKING",
  };
  static const int32_t No_Tasks_Unassigned_To_CPU =
      ALI::Restriction_Id_Of("NO_TASKS_UNASSIGNED_TO_CPU");
  const ALI::ALI_Restriction_Info& merged = ALI::Merged_Restrictions;
  // Main_CPU is -1 when the main program names no CPU. The count is tested first because entry 1
  // exists only after a file has been read.
  const bool no_main_cpu = ALI::ALIs_Last_Used() < 1 || ALI::ALIs[1].Main_CPU == -1;

  bool heading_written = false;
  for (int32_t r = 0; r < ALI::Restriction_Count; ++r) {
    bool suggested = true;
    for (std::string_view name : Never_Suggested) {
      if (ALI::Restriction_Names[r] == name) suggested = false;
    }
    if (!suggested) continue;
    const bool parameter = r >= ALI::First_Parameter_Restriction;
    // Value, Count and Unknown are indexed from the first parameter restriction, not from 0. For
    // the restrictions before it, k is negative and must not be used.
    const int32_t k = r - ALI::First_Parameter_Restriction;
    if (!parameter) {
      if (merged.Set[r] || merged.Violated[r]) continue;
      // Without a CPU on the main program this restriction would make Bind report an error, so it
      // is not suggested.
      if (r == No_Tasks_Unassigned_To_CPU && no_main_cpu) continue;
    } else {
      // A violated parameter restriction can still be suggested with the counted use as its limit,
      // unless that count is unknown.
      if (merged.Violated[r] && merged.Unknown[k]) continue;
      // A limit in force is repeated only if it can be tightened: with value 5 and count 2 the
      // line says "=> 2", while value 3 and count 5 is skipped.
      if (merged.Set[r] && merged.Value[k] <= merged.Count[k]) continue;
    }
    // The heading waits for the first suggestion, so nothing at all is printed when there is none.
    if (!heading_written) {
      heading_written = true;
      Output::Put_Line_End();
      Output::Put_String_Line(
          "--  The following additional restrictions may be applied to this partition:");
    }
    Output::Put_String("pragma Restrictions (");
    Output::Put_String(Mixed_Case(ALI::Restriction_Names[r]));
    if (parameter) {
      Output::Put_String(" => ");
      Output::Put_Int(merged.Count[k]);
    }
    Output::Put_String(");");
    Output::Put_Line_End();
  }
}

// Steps 12 to 21: the closure, the checks, the order and the generated
// program.  Unrecoverable_Error leaves it at any point.
void Bind(Bindo::Elaboration_Order& order) {
  Binderr::Reset_Binder_Counts();
  ALI::Reset_ALI_Tables();
  ALI::Util::Reset_Source_Records();

  if (Bind_Opt::Verbose_Mode) Output::Put_Line_End();

  Types::File_Name_Id first_main = Types::No_File;
  while (Bind_Files::More_Main_ALI_Files()) {
    Types::File_Name_Id main = Bind_Files::Next_Main_ALI_File();
    // The first main file is kept by name because Select_Elaboration_Order needs it after the
    // queue has been emptied.
    if (first_main == Types::No_File) first_main = main;
    if (Bind_Opt::Verbose_Mode) {
      Output::Put_String(Bind_Opt::Check_Only ? "Checking: " : "Binding: ");
      Namet::Put_Name(main);
      Output::Put_Line_End();
    }
    Read_Library_File(main, true);
  }

  bool standard_library_suppressed = Targparm::Value_Of(Targparm::Suppress_Standard_Library);
  if (Opt::No_Run_Time_Mode_In_Force) {
    standard_library_suppressed = true;
    Opt::Configurable_Run_Time_In_Force = true;
  }
  // Runs before the standard library and the imported files are read, so it clears the flag for
  // the main files only.
  for (ALI::ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) ALI::ALIs[a].SAL_Interface = false;

  Read_Library_File(
      Namet::Find_Name_For_Text(standard_library_suppressed ? "system.ali" : "s-stalib.ali"),
      false);

  // The bound is taken once, before loading can lengthen the table, so this loop visits only the
  // main files and the standard library file.
  const ALI::ALI_Index read_so_far = ALI::ALIs_Last_Used();
  for (ALI::ALI_Index a = 1; a <= read_so_far; ++a) ALI::Util::Load_Imported_Libraries(a);

  // Tested after all loading, so that a file reached only through imports counts too.
  if (ALI::Seen_No_Object) {
    Binderr::Binder_Message("no object specified");
    Types::Raise(Types::Unrecoverable_Error);
  }
  if (ALI::Seen_Proof_Mode) {
    Binderr::Binder_Message("one or more files compiled in VORNprove mode");
    Types::Raise(Types::Unrecoverable_Error);
  }

  if (Bind_Opt::List_ALI_Files) {
    // With no file name the list goes to the current output, and there is nothing to open or
    // close.
    if (!Bind_Opt::ALI_List_File_Name.empty()) {
      Bind_Files::Open_Listing_File(Bind_Opt::ALI_List_File_Name);
    }
    for (ALI::ALI_Index a = 1; a <= ALI::ALIs_Last_Used(); ++a) {
      Types::Path_Name_Id path =
          Osint::Find_Path_Direct(ALI::ALIs[a].Lib_Info_File, Osint::Library, false);
      if (path != Types::No_Name) Namet::Put_Name(path);
      Output::Put_Line_End();
    }
    if (!Bind_Opt::ALI_List_File_Name.empty()) Bind_Files::Close_Listing_File();
  }

  ALI::Util::Register_Sources_Of_All_Libraries();

  if (!Bind_Opt::No_Main_Program) {
    Bind_Files::Set_File_Index(1);
    const ALI::ALI_Entry& first = ALI::ALIs[1];
    if (first.Main_Kind == ALI::None && !Bind_Opt::No_Main_Subprogram) {
      Namet::Put_Name(first.Sfile);
      Output::Put_String(":1: ");
      Output::Put_String(Main_Unit_Image(ALI::Unit[first.First_Unit_Index].Full_Unit_Name));
      Output::Put_String(" cannot be used as a main program");
      Output::Put_Line_End();
      // This message is written directly instead of through Binder_Message, so the error has to be
      // counted by hand.
      ++Erroutc::Error_Count;
    }
  }

  if (!Bind_Opt::Quillmap_Binder) {
    static const int32_t No_Tasks_Unassigned_To_CPU =
        ALI::Restriction_Id_Of("NO_TASKS_UNASSIGNED_TO_CPU");
    if (ALI::Merged_Restrictions.Set[No_Tasks_Unassigned_To_CPU] && ALI::ALIs[1].Main_CPU == -1) {
      Binderr::Binder_Message(
          "No_Tasks_Unassigned_To_CPU restriction requires CPU aspect to be specified for main "
          "procedure");
    }
    Bcheck::Check_Subunit_Names();
    Bcheck::Check_Library_Versions();
    Bcheck::Check_Source_Stamps();
    Bcheck::Check_Configuration();
  }

  // The restrictions are listed even if the checks above have counted errors; only ordering and
  // generation depend on the count.
  if (Bind_Opt::List_Restrictions) List_Applicable_Restrictions();

  if (Binderr::Binder_Error_Count() == 0) {
    Bindo::Order_Opt = Bind_Opt::Order_Options();
    Bindo::Select_Elaboration_Order(order, first_main);
    // The count is tested again because choosing the order can itself report errors. With
    // Check_Only the order is still computed, but no program is written.
    if (Binderr::Binder_Error_Count() == 0 && !Bind_Opt::Check_Only) {
      Bindgen::Generate_Main_Source(Bind_Opt::Output_File_Name, order);
    }
  }
}

}  // namespace

// Appends one argument for each non-empty line and follows "@file" lines by recursion, so nested
// arguments land exactly where the line stood. A file that cannot be read adds nothing and raises
// no error.
void Expand_Argument_File(const std::string& file_name, std::vector<std::string>& arguments) {
  std::optional<std::string> text = Read_Regular_File(file_name);
  if (!text) return;
  const std::string path = Full_Path(file_name);
  // Only files still being expanded are on the stack. Naming a file twice in a row is therefore
  // allowed, while a cycle such as a, b, a ends the run instead of recursing forever.
  for (const std::string& open : Open_Argument_Files) {
    if (open == path) {
      Osint::Fail_Tool("argument file \"" + file_name + "\" includes itself");
    }
  }
  Open_Argument_Files.push_back(path);

  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    // A last line without a newline runs to the end of the text; start then becomes size + 1 and
    // the loop stops.
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(start, end - start);
    start = end + 1;
    // Drops the carriage return of a CR LF line end, which would otherwise become part of the
    // argument and hide a closing quote.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '"') {
      // The length test catches a line holding a single quote, which would otherwise pass as both
      // opening and closing one.
      if (line.size() < 2 || line.back() != '"') {
        Osint::Fail_Tool("missing closing quote in argument file \"" + file_name + "\"");
      }
      // Quoted text is taken literally: "@x" in quotes is not expanded, and a pair of quotes gives
      // an empty argument.
      arguments.push_back(line.substr(1, line.size() - 2));
    } else if (line.size() > 1 && line.front() == '@') {
      Expand_Argument_File(line.substr(1), arguments);
    } else if (line != "@") {
      arguments.push_back(line);
    }
  }
  Open_Argument_Files.pop_back();
}

std::vector<std::string> Scan_Command_Line(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.empty() || a == "@") continue;
    const size_t first = arguments.size();
    if (a.front() == '@') {
      Open_Argument_Files.clear();
      Expand_Argument_File(a.substr(1), arguments);
    } else {
      arguments.push_back(a);
    }
    // Each argument is scanned before the next is expanded, so a failing switch stops the run
    // before later argument files are opened. If three arguments were held and a file adds two,
    // indexes 3 and 4 are scanned here.
    for (size_t k = first; k < arguments.size(); ++k) Switch_B::Scan_Binder_Argument(arguments[k]);
  }
  return arguments;
}

// Goes from the core units up to the binder's own. It can be repeated within one process, which
// the tests rely on to start each case afresh.
void Initialize_Units() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Units::Initialize();
  Libinfo_Units::Initialize();
  Bind_Opt::Initialize();
  Bind_Files::Initialize();
  Switch_B::Initialize();
  Bindgen::Initialize();
  Bindo::Legacy::Initialize();
}

int Vornbind() {
  const int argc = Program::Argument_Count;
  char** const argv = Program::Argument_Vector;

  // Set before the scan so that a switch such as -static can override the default.
  Bind_Opt::Shared_Run_Time = Shared_Libzql_Default == 'H';
  Csets::Build_Character_Tables();
  const std::string version = Version_Info::Version_String();

  Switch::Answer_Version_And_Help(argc, argv, "VORNBIND", "1992", Switch_B::Show_Binder_Usage);

  const std::vector<std::string> arguments = Scan_Command_Line(argc, argv);

  if (Bind_Opt::Verbose_Mode) {
    Output::Put_String(argv[0]);
    // Prints the arguments after expansion, so the contents of an argument file appear instead of
    // its "@" name.
    for (const std::string& a : arguments) {
      Output::Put_Char(' ');
      Output::Put_String(a);
    }
    Output::Put_Line_End();
  }

  // Can only be decided after the whole scan, since -n or -L may follow -a.
  if (Bind_Opt::Automatic_Elaboration && !Bind_Opt::No_Main_Program) {
    Osint::Fail_Tool("switch -a must be used in conjunction with -n or -Lxxx");
  }
  if (Bind_Opt::Output_File_Name_Seen) {
    if (!Bind_Opt::Output_File_Name_Taken) Osint::Fail_Tool("output file name missing after -o");
    // The usage comes before the extension test because a failure there ends the run and the
    // requested text would be lost.
    if (Bind_Opt::Usage_Requested) Switch_B::Show_Binder_Usage();
    const std::string& name = Bind_Opt::Output_File_Name;
    // The name needs at least one character before the extension: "a.adb" passes, ".adb" alone
    // does not.
    if (!(name.size() > 4 && name.compare(name.size() - 4, 4, ".adb") == 0)) {
      Osint::Fail_Tool("output file name should have .adb extension");
    }
  } else if (Bind_Opt::Usage_Requested) {
    Switch_B::Show_Binder_Usage();
  }

  Osint::Add_Default_Dirs();

  try {
    Targparm::Read_Target_Parameters();
  } catch (const Types::Ada_Exception& e) {
    // Only Unrecoverable_Error becomes a fatal exit; other exceptions pass on to the caller.
    if (!e.Is(Types::Unrecoverable_Error)) throw;
    Osint::Terminate_With_Code(Osint::E_Fatal);
  }
  // The target's restrictions are in place before Bind reads any library file. Target values are
  // indexed by restriction number and merged ones from the first parameter restriction: if that
  // were 50, number 52 would go to Value[2].
  ALI::Merged_Restrictions = ALI::No_Restrictions;
  for (int32_t r = 0; r < ALI::Restriction_Count; ++r) {
    ALI::Merged_Restrictions.Set[r] = Targparm::Target_Restrictions.Set[r];
    if (r >= ALI::First_Parameter_Restriction) {
      ALI::Merged_Restrictions.Value[r - ALI::First_Parameter_Restriction] =
          Targparm::Target_Restrictions.Value[r];
    }
  }
  if (Targparm::Value_Of(Targparm::Configurable_Run_Time)) {
    Opt::Configurable_Run_Time_In_Force = true;
  }

  if (Bind_Opt::Verbose_Mode) {
    Output::Put_Line_End();
    Switch::Show_Version("VORNBIND", "1995", version);
  }

  if (!Bind_Files::More_Main_ALI_Files()) {
    // A bare command gets the full usage text, while arguments without a main file get only the
    // hint; both end with the fatal status.
    if (argc == 1) {
      Switch_B::Show_Binder_Usage();
    } else {
      Output::Put_String_Line("try \"vornbind --help\" for more information.");
    }
    Osint::Terminate_With_Code(Osint::E_Fatal);
  }

  // Loaded before Bind, so the mapping is in place when the library files are read.
  if (!Bind_Opt::Mapping_File_Name.empty()) Fmap::Load_Mapping_File(Bind_Opt::Mapping_File_Name);

  Bindo::Elaboration_Order order;
  bool unrecoverable = false;
  try {
    Bind(order);
  } catch (const Types::Ada_Exception& e) {
    if (!e.Is(Types::Unrecoverable_Error)) throw;
    unrecoverable = true;
  }
  // Bind can be left while output is directed elsewhere, so standard output is selected again
  // before the summary.
  Output::Select_Standard_Output();

  Binderr::Binder_Summary();
  Namet::Report_Name_Table_Statistics();
  // Errors decide the status first, then an unrecoverable end, then warnings: one error with two
  // warnings ends with E_Errors.
  if (Binderr::Binder_Error_Count() > 0) Osint::Terminate_With_Code(Osint::E_Errors);
  // Left without a counted error (memory exhausted, for one): no program
  // was generated, so the run must not look like a success.
  if (unrecoverable) Osint::Terminate_With_Code(Osint::E_Fatal);
  if (Binderr::Binder_Warning_Count() > 0) Osint::Terminate_With_Code(Osint::E_Warnings);
  return 0;
}

}  // namespace Vornbind
