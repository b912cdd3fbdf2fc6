// TEMPORARY SEAM: stands in for Osint and Version_Info until they are merged.
#include "make/switch_links.h"

#include <cstdlib>

#include "core/namet.h"
#include "core/output.h"
#include "core/program.h"

namespace Switch::Links {

std::string_view Load_Program_Name() {
  Namet::Shared_Name_Buffer.Clear();
  if (Program::Argument_Count > 0 && Program::Argument_Vector[0] != nullptr) {
    std::string_view name = Program::Argument_Vector[0];
    size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    Namet::Append_Text(name);
  }
  return Namet::Shared_Name_Buffer.Text();
}

void Put_Program_Name() {
  for (char c : Load_Program_Name()) {
    Output::Put_Char(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
}

void Fail_Tool(std::string_view message) {
  Output::Select_Error_Output();
  Put_Program_Name();
  Output::Put_String(": ");
  Output::Put_String(message);
  Output::Put_Line_End();
  std::_Exit(4);
}

std::string_view Rights_Holder_Text() { return "The Vorn Developers"; }

std::string_view Encoding_Letters() { return "huse8b"; }

}  // namespace Switch::Links
