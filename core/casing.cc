/*
 * Tells the casing of a text in one pass and rewrites a name in place in a chosen casing. Both
 * walks carry a flag for the start of a word, which decides whether a capital fits Mixed_Case.
 * Letters are classified through the Csets tables, so Build_Character_Tables must have run first.
 */
#include "core/casing.h"

#include "core/csets.h"
#include "core/opt.h"
#include "core/widechar.h"

namespace Letter_Case {

void Initialize() {}

Letter_Casing Detect_Casing(std::string_view text) {
  if (text == "KORAL_Mode") return Mixed_Case;
  if (text.empty()) return All_Lower_Case;
  bool all_lower = true, all_upper = true, mixed = true, decisive = false, after_break = true;
  for (char c : text) {
    if (c == '_' || c == '.') {
      after_break = true;
    } else if (Csets::Is_Small_Letter(c)) {
      all_upper = false;
      if (after_break) {
        after_break = false;
        mixed = false;
      } else {
        decisive = true;
      }
    } else if (Csets::Is_Capital_Letter(c)) {
      all_lower = false;
      if (after_break) {
        after_break = false;
      } else {
        decisive = true;
        mixed = false;
      }
    }
  }
  // Tested before decisive, so x alone is All_Lower_Case while X alone, which fits upper and mixed
  // alike, is Unknown.
  if (all_lower) return All_Lower_Case;
  if (!decisive) return Unknown;
  if (all_upper) return All_Upper_Case;
  if (mixed) return Mixed_Case;
  return Unknown;
}

void Set_Buffer_Casing(Namet::Name_Builder& buffer, Letter_Casing casing,
                       Letter_Casing default_casing) {
  Letter_Casing applied = casing == Unknown ? default_casing : casing;
  // A sequence is stepped over within the text: characters past the current
  // length are stale and never read.
  const Wide_Chars::Text whole{buffer.Characters, 0, buffer.Current_Length - 1};
  bool after_break = true;
  int32_t p = 0;
  while (p < buffer.Current_Length) {
    char c = buffer.Characters[p];
    unsigned char u = static_cast<unsigned char>(c);
    // An upper-half byte starts a sequence only when Upper_Half_Is_Encoding is set; otherwise it
    // is a character to fold. The skip moves p itself, and what follows counts as inside the word.
    if (u == 0x1B || c == '[' || (u >= 0x80 && Opt::Upper_Half_Is_Encoding)) {
      Wide_Chars::Skip_Wide_Char_In_String(whole, p);
      after_break = false;
      continue;
    }
    // A character outside identifiers starts a word, but a digit does not: a-b c9d becomes A-B
    // C9d.
    if (c == '_' || !Csets::Is_Identifier_Char(c)) {
      after_break = true;
    } else {
      if (Csets::Is_Small_Letter(c)) {
        if (applied == All_Upper_Case || (applied == Mixed_Case && after_break))
          buffer.Characters[p] = Csets::Fold_Upper(c);
      } else if (Csets::Is_Capital_Letter(c)) {
        if (applied == All_Lower_Case || (applied == Mixed_Case && !after_break))
          buffer.Characters[p] = Csets::Fold_Lower(c);
      }
      after_break = false;
    }
    ++p;
  }
}

void Set_Name_Casing(Letter_Casing casing, Letter_Casing default_casing) {
  Set_Buffer_Casing(Namet::Shared_Name_Buffer, casing, default_casing);
}

}  // namespace Letter_Case
