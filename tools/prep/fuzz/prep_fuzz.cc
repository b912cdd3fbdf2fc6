// Fuzz target of the preprocessor: the input up to its first NUL byte is
// read as a definition file, the rest is preprocessed as a source (with one
// symbol of each kind defined, as "-D" would), both through the driver's
// own scanner and message poster, whose messages are expanded and dropped.
// No input may stop them otherwise than as the driver stops them (a line
// too long for the scanner); an internal error traps.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/csets.h"
#include "core/output.h"
#include "libinfo/ali_util.h"
#include "source/errutil.h"
#include "source/sinput.h"
#include "source/stringt.h"
#include "source/uintp.h"
#include "tools/prep/prep.h"
#include "tools/prep/vprep.h"

namespace {

void Discard(std::string_view) {}
void Discard_Char(char) {}
void Discard_Line_End() {}
void Ignore(bool on) { Errutil::Ignore_Tool_Messages = on; }

bool Initialised = false;
std::string Definitions_Path, Source_Path;

// A file of the given text at a path of this process's own.
std::string Temporary_File() {
  const char* tmp = std::getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorn-prep-fuzz-XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) __builtin_trap();
  ::close(fd);
  return name;
}

void Write(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) __builtin_trap();
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) __builtin_trap();
    text.remove_prefix(static_cast<size_t>(n));
  }
  ::close(fd);
}

void Remove_Files() {
  ::unlink(Definitions_Path.c_str());
  ::unlink(Source_Path.c_str());
}

void Start() {
  VPrep::Initialize_Units();
  Output::Set_Output_Hook(Discard);
  Csets::Build_Character_Tables();
  Uintp::Reset_Uint_Tables();
  Stringt::Reset_String_Tables();
  Prep::Enter_Boolean_Strings();
  Prep::Install_Preprocessor_Hooks({.Post_Error = Errutil::Post_Message_At,
                                    .Next_Token = VPrep::Scan_Preprocessor_Token,
                                    .Ignore_Errors = Ignore,
                                    .Put_Output_Char = Discard_Char,
                                    .End_Output_Line = Discard_Line_End});
  ALI::Util::Set_End_Of_Line_As_Token(true);
  ALI::Util::Line_Width_Checked = false;
  ALI::Util::Further_Points_Ignored = true;
  ALI::Util::Reset_Special_Characters();
  ALI::Util::Set_Special_Character('#');
  ALI::Util::Set_Special_Character('$');
  Prep::Special_Character = &ALI::Util::Last_Special_Character;
  Definitions_Path = Temporary_File();
  Source_Path = Temporary_File();
  std::atexit(Remove_Files);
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
  Write(Definitions_Path, definitions);
  Write(Source_Path, text);
  Read(Definitions_Path, [](Types::Source_Index) { Prep::Read_Definition_File(); });
  Errutil::Reset_Tool_Messages();
  Read(Source_Path,
       [](Types::Source_Index source) { Prep::Preprocess_Source(Sinput::Text_First_Of(source)); });
  Sinput::Clear_Source_Files();
  return 0;
}
