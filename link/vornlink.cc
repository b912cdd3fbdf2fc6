// The link driver's main procedure: the steps of one link, in order.
#include "link/vornlink.h"

#include "core/core_units.h"
#include "core/csets.h"
#include "core/file_services.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/program.h"
#include "core/targparm.h"
#include "core/types.h"
#include "libinfo/libinfo_units.h"
#include "source/source_units.h"
#include "tree/tree_messages.h"

namespace Vornlink {

void Initialize_Units() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Messages::Initialize();
  Libinfo_Units::Initialize();
  Vornlink::Initialize();
}

namespace {

void Link() {
  const int argc = Program::Argument_Count;
  char** const argv = Program::Argument_Vector;
  std::string command_name = argc > 0 ? argv[0] : "";

  Link_State.Compiler_Name = Osint::Program_Name("zql", "vornlink");
  // Has to come before the compiler is located below: it puts the driver's own directory first on
  // PATH when the command name has one.
  Set_Up_Path(command_name);
  Link_State.Tool_Base_Name = Base_Name_No_Extension(command_name);

  // With argc 0 both iterators are argv itself, which gives an empty list instead of a range that
  // ends before it begins.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  Process_Link_Arguments(arguments);
  // A lone "-v" gets the usage text like an empty command line, while two of them go on to the
  // checks of the main's name.
  if (arguments.empty() || (arguments.size() == 1 && Link_State.Echo_Commands)) {
    Show_Link_Banner();
    Show_Link_Usage();
    Osint::Terminate_With_Code(Osint::E_Fatal);
  }
  Csets::Build_Character_Tables();

  // Appended before the library file is read, so that "-c" leads the recorded switches.
  Append(Binder_Options_From_ALI, "-c");
  if (Link_State.Main_ALI_Name.empty()) Link_Fatal("no ali file given for link");
  if (!File_Services::Is_Regular_File(Link_State.Main_ALI_Name))
    Link_Fatal(Link_State.Main_ALI_Name + " not found");

  // The main's units are read in every case, so that the executable can
  // never be written over one of its sources; the compile switches are
  // taken only for a body compiled by the default compiler.
  Read_Main_Library_File(Link_State.Compile_Main_Body && Link_State.Default_Compiler_Used);
  // Follows the reading of the library file, because a recorded "--RTS=" decides which run time
  // the target parameters come from.
  Osint::Add_Default_Dirs();
  Targparm::Read_Target_Parameters();
  for (const char* s : {"-vornA", "-vornWb", "-vorniw"}) Append(Binder_Options_From_ALI, s);
  if (Link_State.Quillmap_Mode)
    for (const char* s : {"-x", "adascil", "-vorncC"}) Append(Binder_Options_From_ALI, s);

  std::optional<std::string> compiler =
      OS_Services::Locate_Program_On_Path(Link_State.Compiler_Name);
  if (!compiler) Link_Fatal("Couldn't locate " + Link_State.Compiler_Name);
  Link_State.Compiler_Path = *compiler;
  if (!Link_State.Linker_Given) Link_State.Linker_Program_Path = Link_State.Compiler_Path;
  Show_Link_Banner();
  if (!Link_State.Executable_Given)
    Link_State.Executable_Name = Base_Name_No_Extension(Link_State.Main_ALI_Name) +
                                 std::string(Link_Target_Config::Executable_Suffix);

  // Runs before the compilation, so a name that is one of the sources ends the link here, and an
  // old executable is gone even when a later step fails.
  Set_Up_Executable_Name();
  Set_Binder_File_Names();
  Binder_Output_Reader();
  Compile_Binder_Body();
  // The reader may have made a response file already, and this path does not get to
  // Link_And_Finish, which would delete it.
  if (Link_State.Quillmap_Mode) {
    Delete_Response_File();
    Osint::Terminate_With_Code(Osint::E_Success);
  }
  Link_And_Finish();
}

}  // namespace

// Link ends the process itself when it succeeds, so the lines after the try block are reached
// through a caught exception. They delete a response file that was made and end with the fatal
// code.
int Vornlink() {
  try {
    Link();
  } catch (const Types::Ada_Exception& e) {
    // The messages of an unrecoverable error have been written already.
    if (!e.Is(Types::Unrecoverable_Error)) {
      Output::Put_String(e.Name);
      if (!e.Message.empty()) {
        Output::Put_String(" : ");
        Output::Put_String(e.Message);
      }
      Output::Put_Line_End();
      Output::Put_String_Line("INTERNAL ERROR. Please report");
    }
  }
  Delete_Response_File();
  Osint::Terminate_With_Code(Osint::E_Fatal);
}

}  // namespace Vornlink
