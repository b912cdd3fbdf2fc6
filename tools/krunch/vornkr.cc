/*
 * Prints one argument as a shortened file name. Vornkr answers the version and help switches,
 * reads the optional count, splits the argument at its last dot, crunches the part before it and
 * prints that with the extension unchanged. A bad count or a wrong number of arguments gives a
 * message and status 1.
 */
#include "tools/krunch/vornkr.h"

#include "core/core_units.h"
#include "core/krunch.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/program.h"
#include "core/types.h"
#include "core/version_info.h"
#include "toolkit/switch.h"

namespace Vornkr {

namespace {

char Latin_1_Lower(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // 0xD7, the multiplication sign, lies between the two upper ranges and stays as it is.
  if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xDE)) {
    return static_cast<char>(u + 0x20);
  }
  return c;
}

void Put_Usage_Line() { Output::Put_String_Line(Usage_Line); }

}  // namespace

bool Read_Krunch_Count(std::string_view text, int32_t& limit) {
  int32_t value = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return false;
    int32_t digit = c - '0';
    // Tests before multiplying, so value cannot overflow: after 214748364 a 7 passes, but an 8
    // gives (2147483647 - 8) / 10 = 214748363 and fails.
    if (value > (No_Limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  limit = value == 0 ? No_Limit : value;
  return true;
}

int32_t Host_Maximum_File_Name_Length() { return -1; }

Split_Name Split_And_Normalise(std::string_view argument) {
  size_t dot = argument.rfind('.');
  Split_Name result;
  std::string_view name = argument;
  if (dot != std::string_view::npos) {
    name = argument.substr(0, dot);
    result.Extension = std::string(argument.substr(dot));
  }
  result.Name.reserve(name.size());
  for (char c : name) {
    c = Latin_1_Lower(c);
    result.Name.push_back(c == '.' ? '-' : c);
  }
  return result;
}

void Initialize_Units() { Core_Units::Initialize(); }

int Vornkr() {
  const int argc = Program::Argument_Count;
  char** const argv = Program::Argument_Vector;

  // Comes before the number of arguments is checked, so --help works even among too many.
  Switch::Answer_Version_And_Help(argc, argv, "VORNKR", "1992", Put_Usage_Line);

  if (argc < 2 || argc > 3) {
    Put_Usage_Line();
    return 1;
  }

  int32_t limit;
  if (argc == 2) {
    limit = Host_Maximum_File_Name_Length();
    if (limit == -1) limit = Default_Limit;
  } else if (!Read_Krunch_Count(argv[2], limit)) {
    Output::Put_String_Line("Illegal argument for krunch-count");
    return 1;
  }

  Split_Name split = Split_And_Normalise(argv[1]);
  int32_t length = Krunch::Crunch_Name(split.Name, limit, false);
  // Only the first length characters count as the result.
  Output::Put_String(std::string_view(split.Name).substr(0, static_cast<size_t>(length)));
  Output::Put_String(split.Extension);
  Output::Put_Line_End();
  return 0;
}

}  // namespace Vornkr
