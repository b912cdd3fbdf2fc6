#include "make/switch_links.h"

#include "core/namet.h"
#include "core/osint.h"

namespace Switch::Links {

std::string_view Load_Program_Name() {
  Osint::Load_Program_Name();
  return Namet::Shared_Name_Buffer.Text();
}

void Put_Program_Name() { Osint::Put_Program_Name(); }

void Fail_Tool(std::string_view message) { Osint::Fail_Tool(message); }

// TEMPORARY SEAM: the rights holder and the encoding letters until the
// version texts and the wide-character unit are merged.
std::string_view Rights_Holder_Text() { return "The Vorn Developers"; }

std::string_view Encoding_Letters() { return "huse8b"; }

}  // namespace Switch::Links
