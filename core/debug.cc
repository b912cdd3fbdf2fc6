#include "core/debug.h"

#include <cstring>

namespace Debug {

Debug_Flag_Set Plain;
Debug_Flag_Set Dotted;
Debug_Flag_Set Underscore;

namespace {
void Store(Debug_Flag_Set& family, char c, bool value) {
  if (Is_Flag_Character(c)) family.Flags[static_cast<unsigned char>(c)] = value;
}
}  // namespace

void Store_Debug_Flag(char c, bool value) { Store(Plain, c, value); }
void Store_Dotted_Debug_Flag(char c, bool value) { Store(Dotted, c, value); }
void Store_Underscore_Debug_Flag(char c, bool value) { Store(Underscore, c, value); }

void Initialize() {
  std::memset(&Plain, 0, sizeof Plain);
  std::memset(&Dotted, 0, sizeof Dotted);
  std::memset(&Underscore, 0, sizeof Underscore);
}

}  // namespace Debug
