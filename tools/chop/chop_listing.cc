// The compiler run on one input and the reading of its unit listing into
// the table of units.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/atomic_file.h"
#include "core/file_services.h"
#include "core/output.h"
#include "core/process_services.h"
#include "core/types.h"
#include "toolkit/temp_files.h"
#include "tools/chop/vornchop.h"

namespace Vornchop {

namespace {

bool Is_Separator(char c) { return c == ' ' || c == ','; }
bool Is_Control(char c) { return static_cast<unsigned char>(c) < 32; }
bool Is_Line_End(char c) { return c == '\r' || c == '\n'; }

// A listing line that cannot be read.
struct Bad_Line {};
// Parse_File's own failure: the listing cannot be had.
struct Failure {};

class Listing_Reader {
 public:
  Listing_Reader(std::string_view buffer, int32_t f, int64_t input_length)
      : B(buffer), F(f), Input_Length(input_length) {}

  void Run() {
    First_Entry = State.Chop_Units.size();
    for (;;) {
      try {
        if (!Item()) break;
      } catch (const Bad_Line&) {
        Report_Chop_Error(State.Input_Files[F].Path + ": error parsing offset info");
        return;
      }
    }
    End_Processing();
  }

 private:
  std::string_view B;
  int32_t F;
  int64_t Input_Length;
  size_t P = 0;
  size_t First_Entry = 0;
  int64_t Last_Offset = -1;
  std::optional<std::string> Saved_Pragmas;

  bool Match(std::string_view literal) {
    Word w = Next_Listing_Word(B, P);
    if (B.substr(w.Start, literal.size()) == literal) {
      P = w.Start + literal.size();
      return true;
    }
    P = w.Start;
    return false;
  }

  void Expect(std::string_view literal) {
    if (!Match(literal)) throw Bad_Line{};
  }

  // A decimal number that fits in 31 bits.
  int32_t Number() {
    Word w = Next_Listing_Word(B, P);
    if (w.Stop == w.Start) throw Bad_Line{};
    int64_t value = 0;
    for (size_t i = w.Start; i < w.Stop; ++i) {
      if (B[i] < '0' || B[i] > '9') throw Bad_Line{};
      value = value * 10 + (B[i] - '0');
      if (value > 2'147'483'647) throw Bad_Line{};
    }
    P = w.Stop;
    return static_cast<int32_t>(value);
  }

  // "line <n>, file offset <m>"; the offset lies within the input and does
  // not go back.
  void Place(Chop_Unit& u) {
    Expect("line");
    u.First_Line = Number();
    Expect("file offset");
    u.Text_Offset = Number();
    if (u.Text_Offset < Last_Offset || u.Text_Offset > Input_Length) throw Bad_Line{};
    Last_Offset = u.Text_Offset;
  }

  // One line of the listing; False at its end.
  bool Item() {
    if (Match("Unit")) {
      Word name = Next_Listing_Word(B, P);  // the unit's name
      P = name.Stop;
      Chop_Unit u;
      if (Match("(body)"))
        u.Kind = Body_Unit;
      else if (Match("(spec)"))
        u.Kind = Spec_Unit;
      else
        throw Bad_Line{};
      Place(u);
      u.Has_Source_Reference = Match("SR, ");
      Expect("file name");
      Word file = Next_Listing_Word(B, P);
      std::string_view simple = B.substr(file.Start, file.Stop - file.Start);
      // A simple file name only: the file is made in the target directory.
      if (simple.empty() || simple == "." || simple == ".." ||
          simple.find_first_of("/\"") != std::string_view::npos)
        throw Bad_Line{};
      u.Target_Name = State.Target_Dir + std::string(simple);
      u.Input_Index = F;
      State.Chop_Units.push_back(std::move(u));
      P = Next_Line_Start(B, file.Stop);
      After_Append();
    } else if (Match("Configuration pragmas at")) {
      Chop_Unit u;
      u.Kind = Pragma_Block;
      Place(u);
      u.Target_Name = std::string(Config_Pragmas_File);
      u.Input_Index = F;
      State.Chop_Units.push_back(std::move(u));
      P = Next_Line_Start(B, P);
      After_Append();
    } else if (Match("Source_Reference pragma for file ")) {
      Word file = Next_Listing_Word(B, P);
      if (file.Stop - file.Start < 2) throw Bad_Line{};
      State.Input_Files[F].Reference_Name =
          std::string(B.substr(file.Start + 1, file.Stop - file.Start - 2));
      P = Next_Line_Start(B, file.Stop);
    } else if (P < B.size() && B[P] == End_Marker) {
      return false;
    } else {
      throw Bad_Line{};
    }
    return true;
  }

  void After_Append() {
    std::vector<Chop_Unit>& t = State.Chop_Units;
    size_t e = t.size() - 1;
    if (e > First_Entry) t[e - 1].Text_Length = t[e].Text_Offset - t[e - 1].Text_Offset;
    if (!State.Config_Mode) {
      if (e > First_Entry && t[e - 1].Kind == Pragma_Block) {
        Chop_Unit& before = t[e - 1];
        before.Target_Name = t[e].Target_Name;
        before.Input_Index = t[e].Input_Index;
        before.Has_Source_Reference = t[e].Has_Source_Reference;
        before.Kind = t[e].Kind;
        before.Text_Length = 0;
        t.pop_back();
      }
    } else if (e == First_Entry + 1 && t[First_Entry].Kind == Pragma_Block) {
      Saved_Pragmas = Read_Unit_Text(F, t[First_Entry]);
      t[First_Entry] = t[e];
      t[First_Entry].Text_Length = 0;
      t.pop_back();
    }
    t.back().Pragma_Text = Saved_Pragmas;
    if (State.Config_Mode && t.back().Kind == Pragma_Block && t.size() - 1 != First_Entry)
      t.pop_back();
  }

  void End_Processing() {
    std::vector<Chop_Unit>& t = State.Chop_Units;
    size_t count = t.size() - First_Entry;
    if (count == 1 && t.back().Kind == Pragma_Block) {
      Chop_Unit block = t.back();
      t.pop_back();
      if (State.Config_Mode)
        Append_Config_Pragmas(F, block);
      else
        Report_Chop_Error(State.Input_Files[F].Path + ": no units found (only pragmas)");
    } else if (count > 1 && t.back().Kind == Pragma_Block) {
      t.pop_back();
    }
  }
};

// The error (ENOSPC when the disk gave none) of a byte written at the end
// of the listing file FD, 0 when it could be written (or its end not be
// reached): a compiler that failed may have failed to write its listing,
// where a full disk takes no byte more.
int Listing_Write_Error(int fd) {
  std::string listing;
  if (!File_Services::Read_Rest(fd, listing)) return 0;
  return Temp_Files::Byte_Write_Error(fd);
}

}  // namespace

Word Next_Listing_Word(std::string_view buffer, size_t position) {
  size_t p = position;
  while (p < buffer.size() && Is_Separator(buffer[p])) ++p;
  Word w{p, p};
  bool quoted = false;
  while (w.Stop < buffer.size()) {
    char c = buffer[w.Stop];
    if (Is_Control(c) || (!quoted && Is_Separator(c))) break;
    if (c == '"') quoted = !quoted;
    ++w.Stop;
  }
  return w;
}

size_t Next_Line_Start(std::string_view buffer, size_t position) {
  size_t q = position;
  while (q < buffer.size() && !Is_Line_End(buffer[q])) {
    if (buffer[q] == End_Marker) return q;
    ++q;
  }
  if (q >= buffer.size()) return buffer.empty() ? 0 : buffer.size() - 1;
  if (q + 1 < buffer.size() && Is_Line_End(buffer[q + 1]) && buffer[q + 1] != buffer[q])
    return q + 2;
  return q + 1;
}

void Parse_Listing(std::string_view buffer, int32_t f, int64_t input_length) {
  Listing_Reader(buffer, f, input_length).Run();
}

bool Parse_File(int32_t f) {
  const std::string& path = State.Input_Files[f].Path;
  if (State.Verbose) {
    std::string line = State.Compiler_Path;
    for (const std::string& a : State.Compiler_Args) line += " " + a;
    Output::Put_String_Line(line + " " + path);
  }
  std::string name = "VORN-XXXXXX";
  int fd;
  {
    Process_Services::Interrupts_Blocked blocked;
    fd = File_Services::Create_Unique(name);
    if (fd >= 0) Atomic_File::Remove_On_Exit(name);
  }
  if (fd < 0) {
    Report_Chop_Error("vornchop: cannot create temporary file");
    return false;
  }
  const std::string temp = name;
  int listing = -1;
  auto remove_temp = [&]() {
    Atomic_File::Forget_On_Exit(temp);
    return File_Services::Remove(temp);
  };
  auto clean_up = [&]() {
    if (fd >= 0) File_Services::Close(fd);
    if (listing >= 0) File_Services::Close(listing);
    fd = listing = -1;
    remove_temp();
  };
  try {
    Output::Flush_Buffer();
    std::vector<std::string> args = State.Compiler_Args;
    args.push_back(path);
    // The compiler's standard output goes to the temporary file; its
    // diagnostics reach the user on the shared standard error.
    Process_Services::Spawn_Options options;
    options.Stdout_File = temp;
    const bool compiler_failed =
        Process_Services::Spawn_And_Wait(State.Compiler_Path, args, options) != 0;
    // A failing compiler's listing is read all the same, after the two
    // errors that say so; unless it was the listing that could not be
    // written (a full disk), which is no listing and no parse error.
    auto report_compiler_failure = [&]() {
      if (!compiler_failed) return;
      Report_Chop_Error(path + ": parse errors detected");
      Report_Chop_Error(path + ": chop may not be successful");
    };
    listing = File_Services::Open_For_Reading(temp, File_Services::Read_Kind::No_Links);
    if (listing < 0) {
      report_compiler_failure();
      Report_Chop_Error("vornchop: cannot access offset info");
      throw Failure{};
    }
    Loaded_File text = Load_Whole_File(listing);
    if (!text.Success) {
      report_compiler_failure();
      Report_Chop_Error("vornchop: error reading offset info");
      throw Failure{};
    }
    // The test byte goes at the end of the file read already, which is
    // removed anyway.
    if (const int error = compiler_failed ? Listing_Write_Error(fd) : 0; error != 0) {
      Report_Chop_Error("vornchop: could not write temporary file " + temp + ": " +
                        std::strerror(error));
      throw Failure{};
    }
    report_compiler_failure();
    File_Services::Close(fd);
    fd = -1;
    File_Services::File_Status st;
    int64_t input_length = File_Services::Status_Of(path, st) ? st.Length : 0;
    Parse_Listing(text.Contents, f, input_length);
    File_Services::Close(listing);
    listing = -1;
    return remove_temp();
  } catch (const Failure&) {
    clean_up();
    return false;
  } catch (const Types::Ada_Exception& e) {
    if (!e.Is(Types::Terminate_Program)) throw;
    clean_up();
    return false;
  }
}

}  // namespace Vornchop
