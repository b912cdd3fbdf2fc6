// Debug flags: three families of one-character Boolean flags, indexed by
// '1'..'9', 'A'..'Z' and 'a'..'z' ('0' is no flag).
#pragma once

namespace Debug {

struct Debug_Flag_Set {
  bool Flags[128];
};

extern Debug_Flag_Set Plain;       // "-dX"
extern Debug_Flag_Set Dotted;      // "-d.X"
extern Debug_Flag_Set Underscore;  // "-d_X"

inline bool Is_Flag_Character(char c) {
  return (c >= '1' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool Plain_Flag(char c) { return Plain.Flags[static_cast<unsigned char>(c) & 127]; }
inline bool Dotted_Flag(char c) { return Dotted.Flags[static_cast<unsigned char>(c) & 127]; }
inline bool Underscore_Flag(char c) {
  return Underscore.Flags[static_cast<unsigned char>(c) & 127];
}

void Initialize();

}  // namespace Debug
