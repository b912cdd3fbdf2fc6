#include "libinfo/fname_sf.h"

#include "core/casing.h"
#include "core/namet.h"
#include "core/osint_search.h"
#include "core/sfn_scan.h"
#include "libinfo/fname_uf.h"

namespace Fname::SF {

void Record_Explicit_File_Name(char kind, std::string_view unit, std::string_view file,
                               int32_t index) {
  Namet::Name_Builder& b = Namet::Shared_Name_Buffer;
  b.Clear();
  Namet::Append_Text(unit);
  // Folded before the suffix goes on: My_Pkg.Child with kind 's' becomes my_pkg.child%s, while the
  // file name keeps its case.
  Letter_Case::Set_Name_Casing(Letter_Case::All_Lower_Case);
  Namet::Append_Char('%');
  Namet::Append_Char(kind);
  Types::Unit_Name_Id unit_name = Namet::Find_Name(b);
  UF::Add_Explicit_File_Name(unit_name, Namet::Find_Name_For_Text(file), index);
}

void Record_Naming_Pattern(std::string_view pattern, char kind, std::string_view dot, char casing) {
  Letter_Case::Letter_Casing c = casing == 'l'   ? Letter_Case::All_Lower_Case
                                 : casing == 'u' ? Letter_Case::All_Upper_Case
                                                 : Letter_Case::Mixed_Case;
  // UF copies both texts to the heap, so the views need not outlive this call.
  UF::Add_Naming_Pattern(pattern, kind, dot, c);
}

void Read_Naming_Pragmas() {
  Types::File_Name_Id name = Namet::Find_Name_For_Text("vorn.adc");
  Osint::Text_File_Result file = Osint::Load_Text_File(name, 1, Osint::Source);
  if (file.Buffer == nullptr) return;
  // Frees the buffer on every way out, also when a syntax error passes through.
  struct Release {
    Osint::Source_Text_Buffer Buffer;
    ~Release() { Osint::Free_Text_Buffer(Buffer); }
  } release{file.Buffer};
  Types::Internal_Check(file.Buffer->At(file.Buffer->High) == Osint::EOF_Char,
                        "fname_sf.cc: text without its end-of-file character");
  Sfn_Scan::Scan_Naming_Pragmas(file.Buffer->Text(), Record_Explicit_File_Name,
                                Record_Naming_Pattern);
}

}  // namespace Fname::SF
