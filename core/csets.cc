/*
 * Builds three 256-entry tables, indexed by the unsigned value of a character, that fold case and
 * tell which characters may stand in an identifier. The upper-case table is filled first, from
 * ASCII and the set that Opt::Identifier_Char_Set_Code selects, and the other two are derived from
 * it. The options are read only during the build, so a later change to them needs another call of
 * Build_Character_Tables.
 */
#include "core/csets.h"

#include <cstring>
#include <string>

#include "core/opt.h"
#include "core/types.h"

namespace Csets {

bool Identifier_Char_Table[256];
// After the build a blank entry marks a character outside identifiers; a capital, a digit or a
// caseless letter maps to itself.
char Fold_Upper_Table[256];
char Fold_Lower_Table[256];

void Initialize() {
  std::memset(Identifier_Char_Table, 0, sizeof Identifier_Char_Table);
  std::memset(Fold_Upper_Table, 0, sizeof Fold_Upper_Table);
  std::memset(Fold_Lower_Table, 0, sizeof Fold_Lower_Table);
}

namespace {

constexpr unsigned char ESC = 0x1B;

void Set_Upper(int c, int upper) { Fold_Upper_Table[c] = static_cast<char>(upper); }

// The upper-case letter U has the lower-case partner L.
void Pair(int upper, int lower) {
  // Both entries hold the capital, which is what lets the build find the small partner again for
  // Fold_Lower_Table.
  Set_Upper(upper, upper);
  Set_Upper(lower, upper);
}

// Each of First .. Last pairs with the character Offset above it.
void Pairs(int first, int last, int offset) {
  for (int c = first; c <= last; ++c) Pair(c, c + offset);
}

void Caseless(int first, int last) {
  for (int c = first; c <= last; ++c) Set_Upper(c, c);
}

void Latin_1() {
  Pairs(0xC0, 0xD6, 0x20);
  // The gap at 0xD7 leaves out the multiplication sign and, 0x20 above it, the division sign at
  // 0xF7.
  Pairs(0xD8, 0xDE, 0x20);
  // These two are small letters without a capital in Latin-1, so they fold to themselves but still
  // count as identifier characters.
  Caseless(0xDF, 0xDF);
  Caseless(0xFF, 0xFF);
}

void IBM_PC_Common() {
  // The capital may lie above or below its partner by no fixed distance, so each pair is listed.
  Pair(0x80, 0x87);
  Pair(0x8E, 0x84);
  Pair(0x8F, 0x86);
  Pair(0x90, 0x82);
  Pair(0x92, 0x91);
  Pair(0x99, 0x94);
  Pair(0x9A, 0x81);
  Pair(0xA5, 0xA4);
}

// The upper half of the character set of Code; false for an unknown code.
bool Fill_Upper_Half(char code) {
  switch (code) {
    case '1':
    case 'w':
      Latin_1();
      return true;
    case '2':
      for (int c : {0xA1, 0xA3, 0xA5, 0xA6, 0xA9, 0xAA, 0xAB, 0xAC, 0xAE, 0xAF}) Pair(c, c + 0x10);
      Pairs(0xC0, 0xD6, 0x20);
      Pairs(0xD8, 0xDF, 0x20);
      return true;
    case '3':
      for (int c : {0xA1, 0xA5, 0xA6, 0xA9, 0xAA, 0xAB, 0xAC, 0xAF}) Pair(c, c + 0x10);
      Pairs(0xC0, 0xC2, 0x20);
      Pairs(0xC4, 0xCF, 0x20);
      Pairs(0xD1, 0xD6, 0x20);
      Pairs(0xD8, 0xDE, 0x20);
      return true;
    case '4':
      for (int c : {0xA1, 0xA3, 0xA5, 0xA6, 0xA9, 0xAA, 0xAB, 0xAC, 0xAE}) Pair(c, c + 0x10);
      Pairs(0xC0, 0xD6, 0x20);
      Pairs(0xD8, 0xDE, 0x20);
      return true;
    case '5':
      // 0xA1 pairs with 0xF1 and 0xAC with 0xFC; the soft hyphen at 0xAD is left out.
      Pairs(0xA1, 0xAC, 0x50);
      Pairs(0xAE, 0xAF, 0x50);
      Pairs(0xB0, 0xCF, 0x20);
      return true;
    case '9':
      Pair(0xA6, 0xA8);
      Pair(0xB4, 0xB8);
      Pair(0xBC, 0xBD);
      // Unlike Latin-1, this set has a capital for 0xFF, so it is paired here instead of caseless.
      Pair(0xBE, 0xFF);
      Pairs(0xC0, 0xD6, 0x20);
      Pairs(0xD8, 0xDE, 0x20);
      Caseless(0xDF, 0xDF);
      return true;
    case 'p':
      IBM_PC_Common();
      // No capital for 0x83 is listed in this set; case '8' pairs it with 0xB6.
      Caseless(0x83, 0x83);
      Caseless(0x85, 0x85);
      Caseless(0x88, 0x8D);
      Caseless(0x93, 0x93);
      Caseless(0x95, 0x98);
      Caseless(0xA0, 0xA3);
      Caseless(0xA6, 0xA7);
      Caseless(0xE0, 0xEB);
      Caseless(0xED, 0xEE);
      Caseless(0xFC, 0xFC);
      return true;
    case '8':
      IBM_PC_Common();
      Pair(0x9D, 0x9B);
      Pair(0xB5, 0xA0);
      Pair(0xB6, 0x83);
      Pair(0xB7, 0x85);
      Pair(0xC7, 0xC6);
      Pair(0xD1, 0xD0);
      Pair(0xD2, 0x88);
      Pair(0xD3, 0x89);
      Pair(0xD4, 0x8A);
      Pair(0xD6, 0xA1);
      Pair(0xD7, 0x8C);
      Pair(0xD8, 0x8B);
      Pair(0xDE, 0x8D);
      Pair(0xE0, 0xA2);
      Pair(0xE2, 0x93);
      Pair(0xE3, 0x95);
      Pair(0xE8, 0xE7);
      Pair(0xE9, 0xA3);
      Pair(0xEA, 0x96);
      Pair(0xEB, 0x97);
      Pair(0xED, 0xEC);
      for (int c : {0x98, 0xA6, 0xA7, 0xD5, 0xE1, 0xE4, 0xE5}) Caseless(c, c);
      return true;
    case 'f':
      Caseless(0x80, 0xFF);
      return true;
    case 'n':
      // Nothing is added, so the upper half stays blank and outside identifiers.
      return true;
    default:
      return false;
  }
}

}  // namespace

void Build_Character_Tables() {
  char code = Opt::Identifier_Char_Set_Code;
  // Blank is the mark that the loops below test, so this must come before any pair is set.
  std::memset(Fold_Upper_Table, ' ', sizeof Fold_Upper_Table);
  for (int c = 'A'; c <= 'Z'; ++c) Pair(c, c + 32);
  Caseless('0', '9');
  Caseless('_', '_');
  if (!Fill_Upper_Half(code))
    Types::Raise(Types::Program_Error, "csets.cc:" + std::to_string(__LINE__) + " explicit raise");

  std::memcpy(Fold_Lower_Table, Fold_Upper_Table, sizeof Fold_Lower_Table);
  for (int j = 0; j < 256; ++j) {
    // Where char is signed, 0xC0 would be negative, so it is made unsigned before it is compared
    // and used as an index.
    unsigned char upper = static_cast<unsigned char>(Fold_Upper_Table[j]);
    if (upper != j) {
      // For j = 'a' the entries of both 'A' and 'a' become 'a'. A character outside identifiers
      // gets itself back in place of the copied blank.
      Fold_Lower_Table[upper] = static_cast<char>(j);
      Fold_Lower_Table[j] = static_cast<char>(j);
    }
  }
  // Each character outside identifiers has blank as its upper entry, so the loop also overwrote
  // the entry of blank; this restores it.
  Fold_Lower_Table[static_cast<unsigned char>(' ')] = ' ';

  Identifier_Char_Table[0] = false;
  for (int j = 1; j < 256; ++j) Identifier_Char_Table[j] = Fold_Upper_Table[j] != ' ';
  // The bracket and ESC have blank upper entries, so they are set after the loop, which would
  // clear them. They can open a wide-character sequence within an identifier.
  Identifier_Char_Table[static_cast<unsigned char>('[')] =
      Opt::Language_Version_In_Force <= Opt::Ada_2012;
  if (code == 'w' && Opt::Wide_Char_Method == 1) Identifier_Char_Table[ESC] = true;
}

}  // namespace Csets
