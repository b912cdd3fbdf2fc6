// Fuzz target of the library-file reader: every input is read in the three
// error regimes (quiet, tolerant, fatal with the end turned into an
// exception), with any skip set the input's first byte selects.  Each
// regime reads the input twice, as the reader goes (with what earlier inputs
// left in its memory of lines read) and by its general path alone: the two
// must end alike and give the same entries.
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

// How a reading ended.
enum class Ending { Entry, No_Entry, Fatal };

Ending Read(const std::string& text, bool quiet, bool tolerate, const char* skip, bool general) {
  try {
    ALI::ALI_Index a = ALI::Scan_ALI(Namet::Find_Name_For_Text("fuzz.ali"), text,
                                     {.Quiet_Format_Errors = quiet,
                                      .Skip_Keys = skip,
                                      .Tolerate_Errors = tolerate,
                                      .General_Path_Only = general});
    return a == ALI::No_ALI_Id ? Ending::No_Entry : Ending::Entry;
  } catch (const Fatal_End&) {
    return Ending::Fatal;
  } catch (const Types::Ada_Exception& e) {
    // No input stops the reader otherwise: text too long for its buffers
    // makes the file malformed.
    std::fprintf(stderr, "unexpected %s: %s\n", e.Name, e.Message.c_str());
    __builtin_trap();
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

// The unit, with, source-dependency and relation entries made since the
// counts First, as texts.
struct Counts {
  int32_t Units, Withs, Sdep, Relations;
};
Counts Now() {
  return {ALI::Unit.Last_Index(), ALI::Withs.Last_Index(), ALI::Sdep.Last_Index(),
          ALI::Invocation_Relation.Last_Index()};
}
std::vector<std::string> Entries_Since(const Counts& first) {
  std::vector<std::string> rows;
  for (int32_t i = first.Units + 1; i <= ALI::Unit.Last_Index(); ++i) {
    const ALI::Unit_Entry& u = ALI::Unit[i];
    rows.push_back(Text_Of(u.Full_Unit_Name) + " " + Text_Of(u.Sfile) + " " +
                   std::string(u.Version, 8) + " " + std::to_string(u.Kind));
  }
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

// The input read as the reader goes, then by the general path alone: the
// same ending and the same entries.  A reading that checks for duplicate
// units starts from empty tables (which empties the reader's memory too).
void Read_Both_Ways(const std::string& text, bool quiet, bool tolerate, const char* skip) {
  if (!quiet) ALI::Reset_ALI_Tables();
  Counts before = Now();
  Ending usual = Read(text, quiet, tolerate, skip, false);
  std::vector<std::string> usual_entries = Entries_Since(before);
  if (!quiet) ALI::Reset_ALI_Tables();
  before = Now();
  Ending general = Read(text, quiet, tolerate, skip, true);
  if (general != usual || Entries_Since(before) != usual_entries) {
    std::fprintf(stderr, "the general path reads the input otherwise\n");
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
  Read_Both_Ways(text, true, false, skip);
  Read_Both_Ways(text, true, true, skip);
  Read_Both_Ways(text, false, false, skip);
  Read_Both_Ways(text, false, true, skip);
  return 0;
}
