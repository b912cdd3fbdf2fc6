/*
 * Hands out fixed texts: the version as a new string, the others as views of storage that lasts
 * for the whole run. The prefix already has its final value before Initialize, which only writes
 * the same two characters again.
 */
#include "core/version_info.h"

#include <cstring>

namespace Version_Info {

namespace {
// A NUL-terminated text in a buffer of 256 characters.
constinit char Version_Buffer[256] = "14.2.0";
}  // namespace

std::string Version_String() {
  const void* nul = std::memchr(Version_Buffer, '\0', sizeof Version_Buffer);
  // With "14.2.0" the NUL is at index 6, giving length 6. Without a NUL the text is all 256
  // characters.
  size_t length = nul == nullptr
                      ? sizeof Version_Buffer
                      : static_cast<size_t>(static_cast<const char*>(nul) - Version_Buffer);
  return std::string(Version_Buffer, length);
}

std::string_view Rights_Holder_Text() { return "The Vorn Developers"; }

std::string_view Free_Software_Notice() {
  return "This is free software; see the source for copying conditions.\n"
         "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A PARTICULAR "
         "PURPOSE.";
}

void Initialize() {}

}  // namespace Version_Info

namespace Host_Params {

namespace {
constexpr char Directory_Separator = '/';
constinit char Prefix[2] = {'.', Directory_Separator};
}  // namespace

std::string_view Current_Dir_Prefix() { return {Prefix, 2}; }

void Initialize() {
  Prefix[0] = '.';
  Prefix[1] = Directory_Separator;
}

}  // namespace Host_Params
