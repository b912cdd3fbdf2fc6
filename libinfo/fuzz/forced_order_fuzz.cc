// Fuzz target of the scan of the binder's forced elaboration-order file
// ("-f"): every unit name of the input is taken in turn, each on a line at
// or after the one before, until the scan reports no further unit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/namet.h"
#include "libinfo/butil.h"

namespace {

bool Initialised = false;
int Runs = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Initialised || ++Runs % 2000 == 0) {
    Namet::Initialize();  // the name table would grow without end
    Initialised = true;
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  Butil::Forced_Order_Cursor cursor = Butil::Start_Forced_Order_Scan_Of(text);
  int32_t line = 1;
  size_t units = 0;
  while (Butil::Has_Forced_Order_Unit(cursor)) {
    Butil::Forced_Order_Unit u = Butil::Take_Forced_Order_Unit(cursor);
    if (!Namet::Is_Valid_Name_Id(u.Unit) || u.Line < line) __builtin_trap();
    line = u.Line;
    if (++units > size) __builtin_trap();  // every unit takes a character at least
  }
  return 0;
}
