// Fuzz target of the preprocessor: the input up to its first NUL byte is
// read as a definition file, the rest is preprocessed as a source (with one
// symbol of each kind defined, as "-D" would), both through the driver's
// own scanner and message poster, whose messages are expanded and dropped.
// No input may stop them otherwise than as the driver stops them (a line
// too long for the scanner); an internal error traps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/output.h"
#include "libinfo/ali_util.h"
#include "source/errutil.h"
#include "source/sinput.h"
#include "tests/fuzz/fuzz_files.h"
#include "tools/prep/prep.h"
#include "tools/prep/vprep.h"

namespace {

void Discard(std::string_view) {}
void Discard_Char(char) {}
void Discard_Line_End() {}
void Ignore(bool on) { Errutil::Ignore_Tool_Messages = on; }

bool Initialised = false;
std::string Definitions_Path, Source_Path;

void Start() {
  VPrep::Initialize_Units();
  Output::Set_Output_Hook(Discard);
  VPrep::Set_Up_Preprocessor({.Post_Error = Errutil::Post_Message_At,
                              .Next_Token = VPrep::Scan_Preprocessor_Token,
                              .Ignore_Errors = Ignore,
                              .Put_Output_Char = Discard_Char,
                              .End_Output_Line = Discard_Line_End});
  Definitions_Path = Fuzz_Files::Temporary_File("vorn-prep-fuzz");
  Source_Path = Fuzz_Files::Temporary_File("vorn-prep-fuzz");
  Initialised = true;
}

// Scans the source at Path with Step, as the driver does; an internal error
// traps, any other stop (the driver's own, for a line too long) ends it.
template <typename Step>
void Read(const std::string& path, Step step) {
  Types::Source_Index source = Sinput::C::Load_File(path);
  if (source == Sinput::No_Source) __builtin_trap();
  Sinput::Report_Source = source;
  ALI::Util::Start_Scanning_Source(source);
  try {
    step(source);
  } catch (const Types::Ada_Exception& e) {
    std::fprintf(stderr, "unexpected %s: %s\n", e.Name, e.Message.c_str());
    __builtin_trap();
  } catch (...) {
  }
  Prep::Reset_Nesting();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Initialised) Start();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t nul = input.find('\0');
  std::string_view definitions = nul == std::string_view::npos ? "" : input.substr(0, nul);
  std::string_view text = nul == std::string_view::npos ? input : input.substr(nul + 1);
  Errutil::Reset_Tool_Messages();
  Prep::Reset_Symbol_Table();
  Prep::Store_Symbol(Prep::Define_Symbol_From_Switch("Flag=True"));
  Prep::Store_Symbol(Prep::Define_Symbol_From_Switch("Text=\"a b\""));
  Prep::Store_Symbol(Prep::Define_Symbol_From_Switch("Count=31"));
  Fuzz_Files::Rewrite(Definitions_Path, definitions);
  Fuzz_Files::Rewrite(Source_Path, text);
  Read(Definitions_Path, [](Types::Source_Index) { Prep::Read_Definition_File(); });
  Errutil::Reset_Tool_Messages();
  Read(Source_Path,
       [](Types::Source_Index source) { Prep::Preprocess_Source(Sinput::Text_First_Of(source)); });
  Sinput::Clear_Source_Files();
  return 0;
}
