// The stand-in compiler driver.  It is started four ways: to compile an Ada
// source (-c), to compile the binder's generated main program (-c on a
// "b~" body), to answer the library-variant query (-print-multi-directory),
// and to link (anything else).  See standin/README.md.
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/file_services.h"
#include "core/os_services.h"
#include "core/output.h"
#include "core/process_services.h"
#include "core/program.h"
#include "core/version_info.h"
#include "libinfo/ali_writer.h"
#include "standin/binder_body.h"
#include "standin/compile.h"
#include "standin/host.h"
#include "standin/json_text.h"
#include "standin/unit_listing.h"

namespace {

std::vector<std::string> Args;
std::string Mode = "link";
double Start_Time = 0;

double Now() {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// One line per run: pid, start and end times, mode, argument vector.
void Log_Run(const std::string& mode) {
  const char* log = std::getenv("ZQL_STANDIN_LOG");
  if (!log || !*log) return;
  char times[96];
  std::snprintf(times, sizeof times, " %.6f %.6f ", Start_Time, Now());
  std::string line = std::to_string(::getpid()) + times + mode + " [";
  for (size_t i = 0; i < Args.size(); ++i) line += (i ? "," : "") + Standin_Json::String(Args[i]);
  line += "]\n";
  int fd = File_Services::Open_For_Writing(log, File_Services::Write_Kind::Append, 0644);
  if (fd < 0) return;
  File_Services::Write(fd, line.data(), line.size());
  File_Services::Close(fd);
}

// The temporary files of this run that are not yet renamed or removed: an
// interrupt removes them before the run ends.  The interrupt handler only
// sets Standin_Host::Interrupted (and stops the host compiler); the run
// ends in Check_Interrupt, in the main flow.
std::vector<std::string> Temporaries;

void Forget_Temporary(const std::string& path) {
  Temporaries.erase(std::remove(Temporaries.begin(), Temporaries.end(), path), Temporaries.end());
}

void Remove_Temporary(const std::string& path) {
  File_Services::Remove(path);
  Forget_Temporary(path);
}

void Check_Interrupt() {
  if (Standin_Host::Interrupted) {
    for (const std::string& t : Temporaries) File_Services::Remove(t);
    Atomic_File::Remove_Temporaries();
    Log_Run("interrupted");
    std::_Exit(128 + Standin_Host::Interrupted);
  }
}

// An interrupt that came after the last check still ends the run as one.
[[noreturn]] void Finish(int status) {
  Check_Interrupt();
  Log_Run(Mode);
  std::exit(status);
}

// SIGINT ends the run with status 130, SIGTERM with 143, SIGHUP with 129.
void On_Interrupt(int signal) {
  Standin_Host::Interrupted = signal;
  Standin_Host::Stop_Running_Child();
}

void Put_Error(const std::string& line) {
  std::string text = line + "\n";
  File_Services::Write(2, text.data(), text.size());
}

void Delay_If_Asked() {
  const char* d = std::getenv("ZQL_STANDIN_DELAY_MS");
  if (!d || !*d) return;
  long ms = std::strtol(d, nullptr, 10);
  double until = Now() + static_cast<double>(ms) / 1000.0;
  while (Now() < until) {
    Check_Interrupt();
    struct timespec ts = {0, 5'000'000};
    ::nanosleep(&ts, nullptr);
  }
  Check_Interrupt();
}

// A relocatable ELF object with no contents but its section names.
std::string Minimal_Object() {
#if defined(__aarch64__)
  const uint16_t machine = 183;
#else
  const uint16_t machine = 62;
#endif
  const char names[] = "\0.shstrtab";  // 11 bytes with the final NUL
  std::string o(64, '\0');
  auto put16 = [&](size_t at, uint16_t v) {
    o[at] = char(v & 0xFF);
    o[at + 1] = char(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) o[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  auto put64 = [&](size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) o[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  o[0] = 0x7F;
  o[1] = 'E';
  o[2] = 'L';
  o[3] = 'F';
  o[4] = 2;      // 64-bit
  o[5] = 1;      // little endian
  o[6] = 1;      // version
  put16(16, 1);  // relocatable
  put16(18, machine);
  put32(20, 1);
  const size_t names_at = 64, shoff = 80;
  put64(40, shoff);
  put16(52, 64);  // header size
  put16(58, 64);  // section header size
  put16(60, 2);   // sections
  put16(62, 1);   // names section
  o.append(names, sizeof names);
  o.resize(shoff, '\0');
  o.resize(shoff + 128, '\0');
  size_t sh = shoff + 64;
  put32(sh + 0, 1);  // name ".shstrtab"
  put32(sh + 4, 3);  // string table
  put64(sh + 24, names_at);
  put64(sh + 32, sizeof names);
  put64(sh + 48, 1);
  return o;
}

std::string Temp_Name(const std::string& suffix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && *tmp && std::strlen(tmp) < 1000 ? tmp : "/tmp";
  std::string name = dir + "/vorn-standin-XXXXXX" + suffix;
  int fd = File_Services::Create_Unique(name, static_cast<int>(suffix.size()));
  if (fd < 0) return "";
  Temporaries.push_back(name);
  File_Services::Close(fd);
  return name;
}

// Compiles C text into a file through the host C compiler; false with the
// compiler's messages left on standard error.
bool Compile_C(const std::string& c_text, const std::string& output, bool assembly) {
  std::string c_file = Temp_Name(".c");
  if (c_file.empty()) return false;
  std::string error;
  if (!Ali_Writer::Write_File_Atomically(c_file, c_text, error)) {
    Remove_Temporary(c_file);
    return false;
  }
  std::string cc = Standin_Host::Locate_On_Path("cc");
  int status = -1;
  if (!cc.empty())
    status = Standin_Host::Run_Program(cc, {"cc", assembly ? "-S" : "-c", "-x", "c", "-O0", "-w",
                                            "-fno-common", "-o", output, c_file});
  Check_Interrupt();
  Remove_Temporary(c_file);
  return status == 0;
}

// Makes the object (or assembly) into a temporary file beside it; returns
// that file's name, or "" on failure.
// The temporary is made first, before the host C compiler is started: a
// directory that is missing or not writable is told as "cannot write
// <Told_Path>", the library file's path for a unit (it lies beside the
// object), the object's for the binder's body.
std::string Make_Object(const std::string& object, const std::string& c_text, bool empty,
                        bool assembly, const std::string& source, const std::string& told_path) {
  std::string temp;
  int fd = File_Services::Create_Beside(object, 0666, temp);
  if (fd >= 0) Temporaries.push_back(temp);
  if (fd < 0) {
    Put_Error(Standin_Host::Simple_Name(source) + ":1:1: error: cannot write " + told_path + ": " +
              std::strerror(errno));
    return "";
  }
  if (empty) {
    const std::string bytes = Minimal_Object();
    errno = 0;  // a write that makes no progress sets none
    bool written = File_Services::Write(fd, bytes.data(), bytes.size());
    int error = errno != 0 ? errno : ENOSPC;
    if (!File_Services::Close(fd) && written) {
      written = false;
      error = errno;
    }
    if (!written) {
      Remove_Temporary(temp);
      Put_Error(Standin_Host::Simple_Name(source) + ":1:1: error: cannot write " + object + ": " +
                std::strerror(error));
      return "";
    }
    return temp;
  }
  File_Services::Close(fd);
  if (!Compile_C(c_text, temp, assembly)) {
    Remove_Temporary(temp);
    Put_Error(Standin_Host::Simple_Name(source) +
              ":1:1: error: the host C compiler failed on the translation");
    return "";
  }
  return temp;
}

// Removes the earlier output at Path before its new text is renamed into
// place.  A rename over an existing file makes the file system write the
// new file's blocks at once (a few tenths of a millisecond, more than all
// the rest of a compilation); the build tool reads the outputs only after
// the compiler has ended, so the moment without them is never seen.
void Remove_Old(const std::string& path) { File_Services::Remove(path); }

// Renames a temporary into place; false (errno set) when that fails, and
// the temporary is then removed.
bool Rename_Temporary(const std::string& temp, const std::string& path) {
  Remove_Old(path);
  if (!File_Services::Rename(temp, path)) {
    int saved = errno;
    Remove_Temporary(temp);
    errno = saved;
    return false;
  }
  Forget_Temporary(temp);
  return true;
}

// Sets a file's modification time to now.
bool Touch(const std::string& path) { return File_Services::Set_Modification_Time(path); }

// Why a file cannot be made at the path (its directory is missing or not
// writable), or "" when it can: tried with a file of our own beside it, so
// that the host C compiler is never started to fail on it.
std::string Why_Not_Writable(const std::string& path) {
  std::string probe;
  int fd = File_Services::Create_Beside(path, 0600, probe);
  if (fd < 0) return std::strerror(errno);
  File_Services::Close(fd);
  File_Services::Remove(probe);
  return "";
}

bool Starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

int Run_Query() {
  Mode = "query";
  const char* answer = std::getenv("ZQL_STANDIN_MULTIDIR");
  std::string text = std::string(answer ? answer : ".") + "\n";
  File_Services::Write(1, text.data(), text.size());
  const char* status = std::getenv("ZQL_STANDIN_QUERY_STATUS");
  return status && *status ? std::atoi(status) : 0;
}

int Run_Link() {
  Mode = "link";
  std::vector<std::string> cc_args{"cc"};
  std::string output, rts;
  bool rts_given = false;
  for (size_t i = 1; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a == "-o" && i + 1 < Args.size()) {
      output = Args[i + 1];
      cc_args.push_back(a);
      cc_args.push_back(Args[++i]);
    } else if (a == "-Xlinker" && i + 1 < Args.size()) {
      cc_args.push_back(a);
      cc_args.push_back(Args[++i]);
    } else if (Starts(a, "--RTS=")) {
      rts = a.substr(6);
      rts_given = true;
    } else if (a == "-B" && i + 1 < Args.size()) {
      ++i;
    } else if (a == "-shared-libzql" || a == "-static-libzql" || a == "-v" || Starts(a, "-B") ||
               Starts(a, "-m") || Starts(a, "-vorn")) {
      // Means nothing to the host linker.
    } else {
      cc_args.push_back(a);
    }
  }
  const char* fail = std::getenv("ZQL_STANDIN_LINK_FAIL");
  if (fail && *fail && output == fail) {
    Put_Error("zql: link of " + output + " failed (ZQL_STANDIN_LINK_FAIL)");
    return 1;
  }
  if (rts_given) {
    std::string message = Standin_Host::Select_Run_Time(rts);
    if (!message.empty()) {
      Put_Error("zql: " + message);
      return 1;
    }
  }
  for (const std::string& dir : Standin_Host::Run_Time_Object_Dirs()) cc_args.push_back("-L" + dir);
  std::string cc = Standin_Host::Locate_On_Path("cc");
  if (cc.empty()) {
    Put_Error("zql: cannot find the host C compiler \"cc\" on PATH");
    return 1;
  }
  int status = Standin_Host::Run_Program(cc, cc_args);
  Check_Interrupt();
  return status == 0 ? 0 : 1;
}

int Run_Binder_Body(const std::string& source, const std::string& object_arg, bool empty) {
  Mode = "binder-body";
  Delay_If_Asked();
  std::string text;
  std::string simple = Standin_Host::Simple_Name(source);
  if (!Standin_Host::Read_File(source, text)) {
    Put_Error(simple + ": error: cannot read file");
    return 1;
  }
  Binder_Body::Main_Program program;
  std::string error;
  if (!Binder_Body::Recognise(text, program, error)) {
    Put_Error(simple + ":1:1: error: " + error);
    return 1;
  }
  std::string stem = simple.substr(0, simple.rfind('.'));
  std::string object = object_arg.empty() ? stem + ".o" : object_arg;
  std::string temp =
      Make_Object(object, Binder_Body::Translate(program), empty, false, source, object);
  if (temp.empty()) return 1;
  Check_Interrupt();
  if (!Rename_Temporary(temp, object)) {
    Put_Error(simple + ":1:1: error: cannot write " + object + ": " + std::strerror(errno));
    return 1;
  }
  return 0;
}

int Run_Compile() {
  Mode = "compile";
  Standin_Compile::Options opt;
  bool assembly = false;
  bool listing = false;              // -vornu: the unit listing (with -vorns)
  std::string listing_limit_switch;  // -vornk<n>: its file names shortened
  std::vector<std::string> sources;
  for (size_t i = 1; i < Args.size(); ++i) {
    const std::string& a = Args[i];
    if (a == "-c" || a == "-vornea" || a == "-vornez" || a == "-vorng") continue;
    if (a == "-o" || a == "-x" || a == "-B") {
      if (i + 1 < Args.size()) {
        if (a == "-o") opt.Object = Args[i + 1];
        ++i;
      }
      continue;
    }
    if (a == "-I-") {
      opt.No_Primary_Dir = true;
      continue;
    }
    if (Starts(a, "-I")) {
      if (a.size() > 2)
        opt.Include_Dirs.push_back(a.substr(2));
      else if (i + 1 < Args.size())
        opt.Include_Dirs.push_back(Args[++i]);
      continue;
    }
    if (Starts(a, "-vorneI")) {
      // "-vorneI2" or "-vorneI=2"; the value is bounded, never overflows.
      size_t at = a.size() > 7 && a[7] == '=' ? 8 : 7;
      int32_t index = 0;
      for (; at < a.size() && a[at] >= '0' && a[at] <= '9'; ++at)
        index = index > 99'999'999 ? 999'999'999 : index * 10 + (a[at] - '0');
      opt.Unit_Index = index;
      continue;
    }
    if (Starts(a, "-vornem=")) {
      opt.Mapping_File = a.substr(8);
      continue;
    }
    if (a.empty() || a[0] != '-') {
      sources.push_back(a);
      continue;
    }
    if (a == "-vornc") opt.Semantics_Only = true;
    if (a == "-vornA") opt.Ignore_Config_File = true;
    if (a == "-vorns") opt.Syntax_Only = true;
    if (a == "-vornu") listing = true;
    if (Starts(a, "-vornk")) listing_limit_switch = a;
    if (a == "-S") assembly = true;
    if (a == "-nostdinc") opt.No_Standard_Dirs = true;
    if (Starts(a, "--RTS=")) {
      opt.Run_Time_Given = true;
      opt.Run_Time = a.substr(6);
    }
    opt.Recorded_Switches.push_back(a);
  }
  const char* objects = std::getenv("ZQL_STANDIN_OBJECTS");
  opt.Empty_Objects = objects && std::strcmp(objects, "empty") == 0;
  if (sources.size() != 1) {
    Put_Error(sources.empty() ? "zql: no input files" : "zql: -c takes exactly one source");
    return 1;
  }
  opt.Source = sources[0];
  if (listing && opt.Syntax_Only) return Unit_Listing::Run(opt.Source, listing_limit_switch);
  if (Starts(Standin_Host::Simple_Name(opt.Source), "b~"))
    return Run_Binder_Body(opt.Source, opt.Object, opt.Empty_Objects);
  Delay_If_Asked();
  Standin_Compile::Result res;
  if (!Standin_Compile::Compile(opt, res)) {
    for (const std::string& e : res.Errors) Put_Error(e);
    return 1;
  }
  Check_Interrupt();
  if (!res.Write_Library) return 0;  // syntax check only
  if (!res.Make_Object) {
    if (std::string why = Why_Not_Writable(res.Library_Path); !why.empty()) {
      Put_Error(Standin_Host::Simple_Name(opt.Source) + ":1:1: error: cannot write " +
                res.Library_Path + ": " + why);
      return 1;
    }
  }
  std::string temp;
  std::string object = res.Object_Path;
  if (res.Make_Object) {
    if (assembly) {
      size_t dot = object.rfind('.');
      object = (dot == std::string::npos ? object : object.substr(0, dot)) + ".s";
    }
    temp =
        Make_Object(object, res.C_Text, opt.Empty_Objects, assembly, opt.Source, res.Library_Path);
    if (temp.empty()) return 1;
  }
  Check_Interrupt();
  std::string error;
  Remove_Old(res.Library_Path);
  if (!Ali_Writer::Write_Library_File(res.Library_Path, res.Library, error)) {
    if (!temp.empty()) Remove_Temporary(temp);
    Put_Error(Standin_Host::Simple_Name(opt.Source) + ":1:1: error: " + error);
    return 1;
  }
  // The object's time is taken after the library file is in place, so that
  // it is never older than the library file.
  if (!temp.empty() && (!Touch(temp) || !Rename_Temporary(temp, object))) {
    int saved = errno;
    Remove_Temporary(temp);
    File_Services::Remove(res.Library_Path);
    errno = saved;
    Put_Error(Standin_Host::Simple_Name(opt.Source) + ":1:1: error: cannot write " + object + ": " +
              std::strerror(errno));
    return 1;
  }
  return 0;
}

void Put_Output(const std::string& text) { File_Services::Write(1, text.data(), text.size()); }

// "--version" and "--help": the stand-in's own banner and usage, never the
// host C compiler's.
int Run_Information(bool help) {
  Mode = "query";
  std::string name = Standin_Host::Simple_Name(Args[0]);
  std::string banner = name + " (the vorn tool set's stand-in compiler driver) " +
                       Version_Info::Version_String() + "\n";
  if (!help) {
    Put_Output(banner +
               "It compiles a small subset of Ada into host objects through the host C\n"
               "compiler \"cc\", for the tools' tests and demo; it is no compiler of Ada.\n");
    return 0;
  }
  Put_Output("Usage: " + name + " -c [switches] <source>   compile one source\n" +  //
             "       " + name + " -print-multi-directory  the library variant\n" +  //
             "       " + name + " [objects and switches]  link with the host \"cc\"\n" +
             "\n"
             "Compile switches: -o <object>, -I<dir>, -I-, -x <language>, -vornc (library\n"
             "file only), -vorns (syntax only), -vornu (with -vorns: list the units),\n"
             "-vornk<n>, -vorneI<n>, -vornem=<mapping file>, -vornA, -S, --RTS=<dir>,\n"
             "-nostdinc; other switches are recorded in the library file.\n"
             "Constructs outside the stand-in's subset of Ada are reported as\n"
             "\"<construct> not supported by the stand-in\".\n");
  return 0;
}

int Zql_Main() {
  Start_Time = Now();
  for (int i = 0; i < Program::Argument_Count; ++i) Args.push_back(Program::Argument_Vector[i]);
  if (Args.empty()) Args.push_back("zql");
  // The OS interface's messages (a mapping file's warnings, fatal errors)
  // go to standard error: on success nothing is written.
  Output::Select_Error_Output();
  Standin_Host::Install_Interrupt_Handler(On_Interrupt);
  for (size_t i = 1; i < Args.size(); ++i)
    if (Args[i] == "--version" || Args[i] == "--help") {
      int status = Run_Information(Args[i] == "--help");
      Finish(status);
    }
  bool query = false, compile = false;
  for (size_t i = 1; i < Args.size(); ++i) {
    if (Args[i] == "-print-multi-directory") query = true;
    if (Args[i] == "-c") compile = true;
  }
  int status = query ? Run_Query() : compile ? Run_Compile() : Run_Link();
  Output::Flush_Buffer();
  Finish(status);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  return Program::Run(argc, argv, envp, Standin_Host::Initialize, Zql_Main);
}
