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

// A character that names no flag ('0', punctuation, upper-half characters)
// reads as False in every family.
inline bool Flag_Of(const Debug_Flag_Set& family, char c) {
  return Is_Flag_Character(c) && family.Flags[static_cast<unsigned char>(c)];
}
inline bool Plain_Flag(char c) { return Flag_Of(Plain, c); }
inline bool Dotted_Flag(char c) { return Flag_Of(Dotted, c); }
inline bool Underscore_Flag(char c) { return Flag_Of(Underscore, c); }

// Set a flag of one family to the value ("-dX", "-d.X", "-d_X").  A
// character that names no flag changes nothing.
void Store_Debug_Flag(char c, bool value);
void Store_Dotted_Debug_Flag(char c, bool value);
void Store_Underscore_Debug_Flag(char c, bool value);

// The plain path: every speed shortcut of the tools turned off at once,
// each doing its work the general way it stands for, with the same result.
// Asked for by the plain debug flag 'P' ("-dP") or, for tests and the
// programs they start, by the environment variable VORN_PLAIN_PATH set to a
// text other than "" and "0" (read by Initialize).
extern bool Plain_Path_From_Environment;
inline bool Plain_Path() {
  return Plain_Path_From_Environment || Plain.Flags[static_cast<unsigned char>('P')];
}

// Whether the plain path is asked for before the command line is scanned:
// by the environment, or by a "-d" argument that sets the plain flag 'P'.
bool Plain_Path_Asked(int argc, char** argv);

void Initialize();

}  // namespace Debug
