// Fuzz target of the library-file reader: every input is read in the three
// error regimes (quiet, tolerant, fatal with the end turned into an
// exception), with any skip set the input's first byte selects.  A strict
// quiet reading is also made twice, with what earlier inputs left in the
// reader's memory of lines and without it: the entries must be the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

std::string Text_Of(Types::Name_Id id) {
  return Namet::Is_Valid_Name_Id(id) ? Namet::Name_Text(id) : "#" + std::to_string(id);
}

std::string Signature_Text(ALI::IS_Id id) {
  const ALI::Invocation_Signature_Entry& s = ALI::Invocation_Signatures[id];
  return Text_Of(s.Name) + " " + Text_Of(s.Scope) + " " + std::to_string(s.Line) + " " +
         std::to_string(s.Column) + " " + Text_Of(s.Locations);
}

// The with, source-dependency and relation entries made since the counts
// First, as texts.
struct Counts {
  int32_t Withs, Sdep, Relations;
};
Counts Now() {
  return {ALI::Withs.Last_Index(), ALI::Sdep.Last_Index(), ALI::Invocation_Relation.Last_Index()};
}
std::vector<std::string> Entries_Since(const Counts& first) {
  std::vector<std::string> rows;
  for (int32_t i = first.Withs + 1; i <= ALI::Withs.Last_Index(); ++i) {
    const ALI::With_Entry& w = ALI::Withs[i];
    rows.push_back(Text_Of(w.Withed_Unit) + " " + Text_Of(w.Sfile) + " " +
                   Text_Of(w.Lib_Info_File) + " " + std::to_string(w.Elaborate) +
                   std::to_string(w.Elaborate_All) + std::to_string(w.Elab_All_Desirable) +
                   std::to_string(w.Elab_Desirable) + std::to_string(w.With_Mark) +
                   std::to_string(w.Z_Key_Flag) + std::to_string(w.Is_Limited));
  }
  for (int32_t i = first.Sdep + 1; i <= ALI::Sdep.Last_Index(); ++i) {
    const ALI::Sdep_Entry& d = ALI::Sdep[i];
    rows.push_back(Text_Of(d.Sfile) + " " + std::string(d.Time_Stamp.View()) + " " +
                   std::to_string(d.Source_Checksum) + " " + std::to_string(d.Dummy_Stamp) + " " +
                   Text_Of(d.Subunit_Ref) + " " + Text_Of(d.Unit_Ref) + " " +
                   Text_Of(d.Reference_File) + " " + std::to_string(d.Reference_Line));
  }
  for (int32_t i = first.Relations + 1; i <= ALI::Invocation_Relation.Last_Index(); ++i) {
    const ALI::Invocation_Relation_Entry& r = ALI::Invocation_Relation[i];
    rows.push_back(Text_Of(r.Extra) + " " + std::to_string(static_cast<int>(r.Kind)) + " [" +
                   Signature_Text(r.Invoker) + "] [" + Signature_Text(r.Target) + "]");
  }
  return rows;
}

// A strict quiet reading with the memory as earlier inputs left it, then
// one after forgetting it.
void Read_With_And_Without_Memory(const std::string& text, const char* skip) {
  Counts before = Now();
  Read(text, true, false, skip);
  std::vector<std::string> remembered = Entries_Since(before);
  ALI::Forget_Read_Texts();
  before = Now();
  Read(text, true, false, skip);
  if (Entries_Since(before) != remembered) {
    std::fprintf(stderr, "the reader's memory changed what the input reads as\n");
    __builtin_trap();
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
  Read_With_And_Without_Memory(text, skip);
  Read(text, true, true, skip);
  Read(text, false, false, skip);
  Read(text, false, true, skip);
  return 0;
}
