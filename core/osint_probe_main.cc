// A tool-shaped program for the OS interface's tests: started under the
// name of the build tool from an install tree, it reports the companion
// names, the installation root and the search paths it works out.
//   osint_probe                 the report, then status 0
//   osint_probe --fail=TEXT     Fail_Tool (TEXT)
//   osint_probe --exit=N        Terminate_With_Code (N) after a partial line
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/debug.h"
#include "core/default_paths.h"
#include "core/fmap.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/program.h"

namespace {

void Initialise_Units() {
  Debug::Initialize();
  Opt::Initialize();
  Output::Initialize();
  Namet::Initialize();
  OS_Services::Initialize();
  Osint::Initialize();
  Fmap::Initialize();
}

void Line(std::string_view label, std::string_view value) {
  Output::Put_String(label);
  Output::Put_String(value);
  Output::Put_Line_End();
}

int Probe() {
  for (int i = 1; i < Program::Argument_Count; ++i) {
    std::string_view arg = Program::Argument_Vector[i];
    if (arg.substr(0, 7) == "--fail=") Osint::Fail_Tool(arg.substr(7));
    if (arg.substr(0, 7) == "--exit=") {
      Output::Put_String("unfinished");
      Osint::Terminate_With_Code(
          static_cast<Osint::Exit_Kind>(std::atoi(std::string(arg.substr(7)).c_str())));
    }
  }
  Line("zql=", Osint::Program_Name("zql", "vornmake"));
  Line("vornbind=", Osint::Program_Name("vornbind", "vornmake"));
  Line("include=", Osint::Relocate_Run_Time_Path(Default_Paths::Default_Include_Dir()));
  Line("root=", Osint::Installation_Root());
  Osint::Add_Default_Dirs();
  for (int32_t n = 1; n <= Osint::Source_Dir_Count(); ++n)
    Line("src=", Osint::Source_Search_Dir(n));
  for (int32_t n = 1; n <= Osint::Library_Dir_Count(); ++n)
    Line("lib=", Osint::Library_Search_Dir(n));
  Osint::Terminate_With_Code(Osint::E_Success);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Initialise_Units, Probe);
}
