// The checksum scanner: reads one loaded text token by token, leaves each
// token in the token state of Scans and adds the characters of significant
// tokens to Scans::Running_Checksum, a CRC-32 (reflected table of 16#EDB88320#,
// start value all ones, no final inversion).  Layout, comments, letter case of
// names and underscores of decimal numbers do not change the checksum.
//
// The text scanned is a loaded source (Sinput), or a bare buffer laid out as
// a loaded text is: Text[0] is the character at location First, Text[Last -
// First] is the end-of-file character 16#1A#, and at least Text_Padding more
// bytes of 16#1A# follow it.  Line ends go through Sinput::Skip_Line_End, so
// that a loaded source's line table is recorded as it is scanned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/types.h"
#include "source/scans.h"
#include "source/sinput.h"

namespace ALI::Util {

using Checksum_Word = uint32_t;
inline constexpr Checksum_Word No_Checksum = 0xFFFF'FFFF;
inline constexpr char End_Of_File_Character = Sinput::End_Of_File_Character;
inline constexpr int32_t Text_Padding = Sinput::Text_Padding;

// The checksum table and one step of the running CRC.
extern const uint32_t Checksum_Table[256];
inline Checksum_Word Checksum_Step(Checksum_Word c, uint8_t byte) {
  return Checksum_Table[(c ^ byte) & 0xFF] ^ (c >> 8);
}
// The running CRC C continued over the N bytes at P: what N steps give,
// folded in many bytes at a time.
Checksum_Word Checksum_Of_Bytes(Checksum_Word c, const unsigned char* p, size_t n);

void Initialize();  // the scanner settings

// Prepares a scan of a loaded source from its first character (enters the
// reserved words, builds the character tables for the options in force,
// resets the running checksum to all ones).  No byte-order mark is looked for.
void Start_Scanning_Source(Types::Source_Index source);
// The same for a bare buffer (no source: no line table is recorded).
void Start_Scanning_Text(const char* text, Types::Source_Ptr first, Types::Source_Ptr last);

// Scans one token.  After TOK_EOF, further calls return TOK_EOF again.
void Scan_Token();

void Add_To_Checksum(char c);

// The character at Scan_Position starts a wide-character sequence.
bool Wide_Char_At_Scan_Pointer();

// Optional modes (the checksum scan leaves them off).  With line ends as
// tokens, every LF, CR, CR LF, VT and FF gives TOK_END_OF_LINE at its first
// character.
void Reset_Special_Characters();
void Set_Special_Character(char c);
void Set_End_Of_Line_As_Token(bool value);
extern bool Comments_As_Tokens;
extern char Last_Special_Character;
// True at start: a line wider than 32,766 columns raises Unrecoverable_Error
// ("line too long").  A scanner that checks its lines itself clears it.
extern bool Line_Width_Checked;
// Off at start: a decimal literal ends before a second point (1.2.3 is 1.2,
// '.' and 3).  On, a further point that a digit follows is passed over and
// the literal goes on (1.2.3 is one real literal, 1.23), for a scanner that
// reports such points itself.
extern bool Further_Points_Ignored;

// The checksum of a whole text held in a buffer as described above.
Checksum_Word Compute_Text_Checksum(const char* text, Types::Source_Ptr first,
                                    Types::Source_Ptr last);

// The checksum of a loaded source (scanned from its start; its line table
// is recorded on the way).
Checksum_Word Compute_Source_Checksum(Types::Source_Index source);
// Loads the file at Path as a new source (it stays loaded) and computes its
// checksum; No_Checksum when it cannot be loaded.
Checksum_Word Compute_Source_Checksum(std::string_view path);

// The last numeric literal, as the scanner built it (its values are also in
// Int_Literal_Value and Real_Literal_Value).
struct Numeric_Literal_Parts {
  std::string Mantissa;  // decimal image
  int32_t Base;          // 10 unless based
  int32_t Scale;         // real literals: the value is Mantissa x Base ** Scale
  bool Is_Real;
  bool Value_Computed;  // integer literals: false when the value is No_Uint
  std::string Value;    // integer literals: decimal image of the value
};
Numeric_Literal_Parts Last_Numeric_Literal();

}  // namespace ALI::Util
