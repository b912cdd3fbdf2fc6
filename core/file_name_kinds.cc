/*
 * Sorts bare file names into library groups by prefix, length and extension alone, without
 * touching the disk. The text tests do the work, and the internal-file test joins the predefined
 * and tool-set ones. The tests on name-table ids fetch the text and hand it on. Matching is exact,
 * so upper case or a leading directory defeats it.
 */
#include "core/file_name_kinds.h"

#include <cstring>

#include "core/namet.h"

namespace File_Name_Kinds {

namespace {

// Inlined, so that a literal prefix is compared without a call.
[[gnu::always_inline]] inline bool Begins(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// More than three characters, ending in ".ads", ".adb" or ".ali".
bool Has_Unit_Extension(std::string_view text) {
  if (text.size() <= 3) return false;
  // The length test above keeps size() - 4 from wrapping below zero.
  std::string_view tail = text.substr(text.size() - 4);
  return tail == ".ads" || tail == ".adb" || tail == ".ali";
}

}  // namespace

bool Text_Is_Renaming_File(std::string_view Name) {
  static constexpr std::string_view Renamings[] = {"calendar", "machcode", "unchconv", "unchdeal",
                                                   "directio", "ioexcept", "sequenio", "text_io."};
  // Eight characters of prefix plus a four-character extension make 12; the extension itself is
  // not checked here, so plain "calendar" passes.
  if (Name.size() < 8 || Name.size() > 12) return false;
  for (std::string_view r : Renamings)
    if (Name[0] == r[0] && Begins(Name, r)) return true;
  return false;
}

bool Text_Is_Predefined_File(std::string_view Name, bool Renamings_Included) {
  // Only "s-" and "i-" names may exceed 12 characters: "a-textio.ads" has exactly 12 and passes.
  if (Name.size() > 12 && !Begins(Name, "s-") && !Begins(Name, "i-")) return false;
  if (!Has_Unit_Extension(Name)) return false;
  // "system.a" covers "system.ads", "system.adb" and "system.ali", but not "system-x.ads".
  if (Begins(Name, "a-") || Begins(Name, "i-") || Begins(Name, "s-") || Begins(Name, "ada.") ||
      Begins(Name, "interfac") || Begins(Name, "system.a"))
    return true;
  return Renamings_Included && Text_Is_Renaming_File(Name);
}

bool Text_Is_Toolset_Library_File(std::string_view Name) {
  if (!Has_Unit_Extension(Name)) return false;
  // Length 8 leaves room only for "vorn." and three letters, so "vorn.x.ads" fails.
  return Begins(Name, "v-") || (Name.size() == 8 && Begins(Name, "vorn."));
}

bool Text_Is_Internal_File(std::string_view Name, bool Renamings_Included) {
  return Text_Is_Predefined_File(Name, Renamings_Included) || Text_Is_Toolset_Library_File(Name);
}

bool Names_Predefined_File(File_Name_Id Name, bool Renamings_Included) {
  return Text_Is_Predefined_File(Namet::Name_View(Name), Renamings_Included);
}

bool Names_Renaming_File(File_Name_Id Name) {
  return Text_Is_Renaming_File(Namet::Name_View(Name));
}

bool Names_Toolset_Library_File(File_Name_Id Name) {
  return Text_Is_Toolset_Library_File(Namet::Name_View(Name));
}

bool Names_Internal_File(File_Name_Id Name, bool Renamings_Included) {
  return Text_Is_Internal_File(Namet::Name_View(Name), Renamings_Included);
}

}  // namespace File_Name_Kinds
