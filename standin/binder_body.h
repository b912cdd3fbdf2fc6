// The stand-in's reading of the binder's generated main program body
// ("b~<main>.adb"): the elaboration calls of the elaboration routine, in
// order, and the imported main subprogram, turned into C whose "main" runs
// them.
#pragma once

#include <string>
#include <vector>

namespace Binder_Body {

struct Elaboration_Call {
  std::string Unit;  // lower case, dotted
  bool Is_Body = false;
};

struct Main_Program {
  std::string Package;  // the generated package, lower case
  std::string Init_Name = "adainit";
  std::string Final_Name = "adafinal";
  std::string Entry_Name;  // "main" unless the binder named it otherwise; empty: none
  bool Entry_Is_Function = true;
  bool Entry_Has_Arguments = false;
  std::vector<Elaboration_Call> Calls;
  std::string Main_Link_Name;  // "_ada_hello"; empty with no main subprogram
  bool Main_Is_Function = false;
  bool Sets_Exit_Status = false;
  int Exit_Status = 0;
};

// False with a message when the text is not a generated main program body.
bool Recognise(const std::string& text, Main_Program& program, std::string& error);

std::string Translate(const Main_Program& program);

}  // namespace Binder_Body
