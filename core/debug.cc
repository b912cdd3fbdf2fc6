/*
 * Keeps the three flag tables and answers whether the plain path is wanted, before the command
 * line is scanned, from the environment and the raw arguments. Initialize clears all three tables
 * and rereads the environment, so it must run before flags are stored.
 */
#include "core/debug.h"

#include <cstdlib>
#include <cstring>

namespace Debug {

Debug_Flag_Set Plain;
Debug_Flag_Set Dotted;
Debug_Flag_Set Underscore;

namespace {
void Store(Debug_Flag_Set& family, char c, bool value) {
  // The check also keeps the index inside the 128 entries: '\xE4' would index 228.
  if (Is_Flag_Character(c)) family.Flags[static_cast<unsigned char>(c)] = value;
}
}  // namespace

void Store_Debug_Flag(char c, bool value) { Store(Plain, c, value); }
void Store_Dotted_Debug_Flag(char c, bool value) { Store(Dotted, c, value); }
void Store_Underscore_Debug_Flag(char c, bool value) { Store(Underscore, c, value); }

bool Plain_Path_From_Environment = false;

namespace {
bool Plain_Path_In_Environment() {
  const char* value = std::getenv("VORN_PLAIN_PATH");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}
}  // namespace

bool Plain_Path_Asked(int argc, char** argv) {
  if (Plain_Path_In_Environment()) return true;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // A digit right after "-d" rules out the whole argument, so the 'P' in "-d5P" is not seen.
    if (a[0] != '-' || a[1] != 'd' || (a[2] >= '0' && a[2] <= '9')) continue;
    // Letters of the plain family, each '.' or '_' taking the next one
    // into its own family.
    for (const char* c = a + 2; *c != '\0'; ++c) {
      if (*c == '.' || *c == '_') {
        // In "-d.xP" this skips the x and the loop goes on to 'P'. In "-d_" it meets the
        // terminator and must leave, or the loop's own increment would step past the end.
        if (*++c == '\0') break;
      } else if (*c == 'P') {
        return true;
      }
    }
  }
  return false;
}

void Initialize() {
  Plain_Path_From_Environment = Plain_Path_In_Environment();
  std::memset(&Plain, 0, sizeof Plain);
  std::memset(&Dotted, 0, sizeof Dotted);
  std::memset(&Underscore, 0, sizeof Underscore);
}

}  // namespace Debug
