#include "tools/name/naming_pragmas.h"

#include <unistd.h>

#include <cstdio>

#include "core/atomic_file.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "toolkit/vidorud.h"

namespace Naming_Pragmas {

namespace {

std::string Output_Path;  // the pragmas file's path as the user gave it
std::string File_Name;    // its last component, from its own directory

[[noreturn]] void Fail(std::string_view message) { Vidorud::Fail_With_Message(message, false); }

[[noreturn]] void Fail_Creation() { Fail("cannot create new \"" + Output_Path + "\""); }

}  // namespace

void Prepare_Output_Path() {
  Output_Path = Vornname::Pragmas_File_Path;
  if (!Osint::Case_Sensitive_File_Names) Osint::Fold_File_Name_Case(Output_Path);
  const std::string dir(Osint::Directory_Of_Text(Output_Path));
  File_Name = Osint::Without_Directory_Text(Output_Path);
  // A bare name such as "vorn.adc" has no directory part, so the current directory stays.
  if (dir.empty()) return;
  if (::chdir(dir.c_str()) != 0) Fail("unknown directory \"" + dir + "\"");
}

std::string Ada_String_Literal(std::string_view text) {
  std::string literal = "\"";
  for (char c : text) {
    if (c == '"') literal += '"';
    literal += c;
  }
  literal += '"';
  return literal;
}

std::string Pragma_Of(const Vornname::Found_Source& source) {
  if (source.Listed_Unit == Types::No_Name) return "";
  std::string text = "pragma Source_File_Name\n  (";
  text += Namet::Name_View(source.Listed_Unit);
  text += ",\n   ";
  text += source.Is_Spec ? "Spec_File_Name => " : "Body_File_Name => ";
  text += Ada_String_Literal(Namet::Name_View(source.Listed_File));
  // Units are numbered from 1 only when their file lists at least two.
  if (source.Unit_Position != 0) text += ", Index => " + std::to_string(source.Unit_Position);
  text += ");\n";
  return text;
}

void Write_Pragmas_File() {
  if (Vornname::Verbose_Mode()) {
    Output::Put_String("Creating new file \"");
    Output::Put_String(File_Name);
    Output::Put_Char('"');
    Output::Put_Line_End();
  }
  // The new text goes into a file of its own beside the old one, which it
  // replaces only once it is complete.
  Atomic_File::File file;
  if (!file.Open(File_Name)) Fail_Creation();
  // A foreign source gives an empty text and so adds nothing.
  for (int32_t k = 1; k <= Vornname::Sources.Last_Index(); ++k)
    if (!file.Write(Pragma_Of(Vornname::Sources[k]))) Fail("disk full");
  if (!file.Commit()) {
    // Only a failed rename is reported as a creation failure; other commit failures count as a
    // full disk.
    if (file.Failure() != Atomic_File::File::Rename_Failed) Fail("disk full");
    Fail_Creation();
  }
  if (Vornname::Verbose_Mode()) Output::Put_Line_End();
}

}  // namespace Naming_Pragmas
