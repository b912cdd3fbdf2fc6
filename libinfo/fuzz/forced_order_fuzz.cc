// Fuzz target of the binder's forced elaboration-order file ("-f"): each
// input is the file, read back whole, then scanned; every unit name of it
// is taken in turn, each on a line at or after the one before, until the
// scan reports no further unit.  Each name then goes through what the
// binder does with one: the test for a predefined unit, the order against
// the name before it and, for a name with its kind, the name written with
// " (spec)" or " (body)" (to no destination).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/namet.h"
#include "core/output.h"
#include "libinfo/butil.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

void Discard(std::string_view) {}

bool Initialised = false;
int Runs = 0;
std::string Path;

void Start() {
  Output::Set_Output_Hook(Discard);
  Path = Fuzz_Files::Temporary_File("vorn-forced-order-fuzz");
  Butil::Forced_Order_File_Name = Path.c_str();
  Initialised = true;
}

bool Ends_With(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void Use_Name(Types::Unit_Name_Id unit, Types::Unit_Name_Id previous) {
  Namet::Load_Name(unit);
  (void)Butil::Names_Predefined_Unit();
  if (Butil::Unit_Name_Less(unit, unit)) __builtin_trap();
  if (previous != Types::No_Name && Butil::Unit_Name_Less(unit, previous) &&
      Butil::Unit_Name_Less(previous, unit))
    __builtin_trap();
  const std::string_view name = Namet::Name_View(unit);
  if (name.size() < 2 || name[name.size() - 2] != '%') return;
  const bool spec = name.back() == 's';
  if (!spec && name.back() != 'b') return;
  Butil::Put_Unit_Name(unit);
  const std::string_view written = Namet::Shared_Name_Buffer.Text();
  if (!Ends_With(written, spec ? " (spec)" : " (body)") || written.size() != name.size() + 5)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Initialised || ++Runs % 2000 == 0) {
    Namet::Initialize();  // the name table would grow without end
    if (!Initialised) Start();
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Fuzz_Files::Rewrite(Path, text);
  // An empty file reads as none.
  const std::optional<std::string> loaded = Butil::Load_Forced_Order_Text();
  if (loaded.has_value() == text.empty() || (loaded && *loaded != text)) __builtin_trap();
  Butil::Forced_Order_Cursor cursor = Butil::Start_Forced_Order_Scan();
  int32_t line = 1;
  size_t units = 0;
  Types::Unit_Name_Id previous = Types::No_Name;
  while (Butil::Has_Forced_Order_Unit(cursor)) {
    Butil::Forced_Order_Unit u = Butil::Take_Forced_Order_Unit(cursor);
    if (!Namet::Is_Valid_Name_Id(u.Unit) || u.Line < line) __builtin_trap();
    line = u.Line;
    if (++units > size) __builtin_trap();  // every unit takes a character at least
    Use_Name(u.Unit, previous);
    previous = u.Unit;
  }
  return 0;
}
