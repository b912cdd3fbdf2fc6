// Fuzz target of the library-file reader: every input is read in the three
// error regimes (quiet, tolerant, fatal with the end turned into an
// exception), with any skip set the input's first byte selects.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "libinfo/ali.h"

namespace {

struct Fatal_End {};
[[noreturn]] void Throw_Fatal_End() { throw Fatal_End{}; }
void Discard(std::string_view) {}

bool Initialised = false;
int Runs = 0;

void Start() {
  Opt::Initialize();
  Debug::Initialize();
  Output::Initialize();
  Output::Set_Output_Hook(Discard);
  Namet::Initialize();
  ALI::Initialize();
  ALI::Fatal_Exit = Throw_Fatal_End;
  Initialised = true;
}

void Read(const std::string& text, bool quiet, bool tolerate, const char* skip) {
  try {
    ALI::Scan_ALI(Namet::Find_Name_For_Text("fuzz.ali"), text, quiet, skip, tolerate, false);
  } catch (const Fatal_End&) {
  } catch (const Types::Ada_Exception& e) {
    // The one internal stop that input can cause: a signature longer than
    // its bounded buffer ends the program with the overflow message.
    if (std::strcmp(e.Name, Types::Program_Error) != 0) {
      std::fprintf(stderr, "unexpected %s: %s\n", e.Name, e.Message.c_str());
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Initialised) Start();
  if (++Runs % 2000 == 0) {
    ALI::Reset_ALI_Tables();
    Namet::Initialize();  // the name table would grow without end
  }
  static const char* const Skips[] = {"X", "X", "DX", "RX", "GWX", "AKMX"};
  const char* skip = size > 0 ? Skips[data[0] % 6] : "X";
  std::string text(reinterpret_cast<const char*>(data), size);
  text += '\x1A';
  Read(text, true, false, skip);
  Read(text, true, true, skip);
  Read(text, false, false, skip);
  Read(text, false, true, skip);
  return 0;
}
