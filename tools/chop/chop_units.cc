// The order of the units, the checks of the planned files, the unit files
// themselves and the configuration pragmas added to "vorn.adc".  Every file
// is made under a name of its own beside its target and renamed into place
// once it is complete, so that a failure leaves the earlier file as it was.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/atomic_file.h"
#include "core/file_services.h"
#include "core/os_services.h"
#include "core/output.h"
#include "tools/chop/vornchop.h"

namespace Vornchop {

namespace {

int32_t Entry_Count() { return static_cast<int32_t>(State.Chop_Units.size()) - 1; }

const Chop_Unit& At_Position(int32_t p) { return State.Chop_Units[State.Unit_Order[p]]; }

bool Same_Name_As_Next(int32_t p) {
  return p < Entry_Count() && At_Position(p).Target_Name == At_Position(p + 1).Target_Name;
}

bool Exists(const std::string& path) { return File_Services::Exists(path); }

// The byte-order mark at the start of a text: its bytes, or "".
std::string Byte_Order_Mark(std::string_view text) {
  static const std::string_view marks[] = {
      std::string_view("\xEF\xBB\xBF", 3), std::string_view("\xFF\xFE\0\0", 4),
      std::string_view("\xFF\xFE", 2), std::string_view("\xFE\xFF", 2),
      std::string_view("\0\0\xFE\xFF", 4)};
  for (std::string_view m : marks)
    if (text.substr(0, m.size()) == m) return std::string(m);
  return "";
}

// The line end that closes the line starting at Offset.
std::string End_Of_Line(std::string_view input, size_t offset) {
  for (size_t i = offset; i < input.size(); ++i) {
    if (input[i] == '\r') return i + 1 < input.size() && input[i + 1] == '\n' ? "\r\n" : "\r";
    if (input[i] == '\n') return "\n";
  }
  return "";
}

// An Ada string literal's inside: every '"' doubled.
std::string Quote_Doubled(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

// Writes the Source_Reference line for Line when one is wanted.
bool Emit_Source_Reference_Line(int32_t input_index, bool has_source_reference, int32_t line,
                                std::string& output, const std::string& end_of_line, bool success) {
  if (!success || !State.Reference_Pragmas || has_source_reference) return success;
  if (line > 999'999) return false;
  const Input_File& in = State.Input_Files[input_index];
  char number[16];
  std::snprintf(number, sizeof number, "%06d", line < 0 ? 0 : line);
  output += "pragma Source_Reference (" + std::string(number) + ", \"" +
            Quote_Doubled(in.Reference_Name.empty() ? in.Path : in.Reference_Name) + "\");" +
            end_of_line;
  return true;
}

// A new file beside Target holding Text, renamed over Target.  Mode_Of_Old:
// the mode an earlier file had, kept (-1 when there was none).  Mtime: the
// modification time to give it, or null.  The failure's kind, else None.
enum class Put_Failure { None, Create, Write };
Put_Failure Put_File(const std::string& target, const std::string& text,
                     const struct timespec* mtime, const std::string& second_text = "",
                     Put_Failure* second_failure = nullptr) {
  File_Services::File_Status old;
  bool had_old = File_Services::Status_Of(target, old) && old.Regular;
  // A file that may not be written is not replaced either.
  if (Exists(target) && !File_Services::Accessible(target, W_OK)) return Put_Failure::Create;
  Atomic_File::File file;
  if (!file.Open(target)) return Put_Failure::Create;
  // Each text written out at once, so that the second one's failure is
  // told apart.
  if (!file.Write(text) || !file.Flush()) return Put_Failure::Write;
  if (!second_text.empty() && (!file.Write(second_text) || !file.Flush())) {
    if (second_failure) *second_failure = Put_Failure::Write;
    return Put_Failure::Write;
  }
  if (had_old) file.Keep_Permissions(old.Permissions);
  if (mtime) file.Keep_Modification_Time(mtime->tv_sec, mtime->tv_nsec);
  if (!file.Commit())
    return file.Failure() == Atomic_File::File::Rename_Failed ? Put_Failure::Create
                                                              : Put_Failure::Write;
  return Put_Failure::None;
}

// The input's text and what the writing of its entries needs.
struct Loaded_Input {
  int32_t Index = 0;
  std::string_view Text;  // without the end marker
  std::string Mark;       // its byte-order mark
  struct timespec Mtime {};
};

// Writes entry E; False when the entry fails (the write phase then ends).
bool Write_Entry(const Loaded_Input& in, int32_t e) {
  const Chop_Unit& u = State.Chop_Units[e];
  const std::string& target = u.Target_Name;
  std::string eol = End_Of_Line(in.Text, static_cast<size_t>(u.Text_Offset));
  if (Same_Name_As_Next(u.Order_Position)) {
    Output::Put_String_Line("   " + target + " skipped");
    return true;
  }
  if (!State.Overwrite && Exists(target)) {
    Report_Chop_Error("cannot create " + target);
    return true;
  }
  int64_t offset = u.Text_Offset;
  int64_t length =
      u.Text_Length != 0 ? u.Text_Length : static_cast<int64_t>(in.Text.size()) - offset;
  if (offset < 0 || length < 0 || offset + length > static_cast<int64_t>(in.Text.size())) {
    Report_Chop_Error("cannot read " + State.Input_Files[in.Index].Path);
    return false;
  }
  std::string_view body = in.Text.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
  // The mark stands in front of every file of the input: in the text of the
  // entry that starts the input, written before the others.
  bool text_has_mark = !in.Mark.empty() && offset == 0 && body.substr(0, in.Mark.size()) == in.Mark;
  std::string prefix;
  bool success = true;
  if (u.Pragma_Text) {
    success = Emit_Source_Reference_Line(in.Index, u.Has_Source_Reference, 1, prefix, eol, true);
    std::string_view pragmas = *u.Pragma_Text;
    if (!in.Mark.empty() && pragmas.substr(0, in.Mark.size()) == in.Mark)
      pragmas.remove_prefix(in.Mark.size());
    prefix += pragmas;
  }
  success = Emit_Source_Reference_Line(in.Index, u.Has_Source_Reference, u.First_Line, prefix, eol,
                                       success);
  if (!success) {
    Report_Chop_Error(target + ": line number too large for Source_Reference pragma");
    return false;
  }
  std::string text;
  if (!in.Mark.empty() && (!text_has_mark || !prefix.empty())) text = in.Mark;
  text += prefix;
  text += text_has_mark && !prefix.empty() ? body.substr(in.Mark.size()) : body;
  Put_Failure failure = Put_File(target, text, State.Keep_Stamps ? &in.Mtime : nullptr);
  if (failure == Put_Failure::Create) {
    Report_Chop_Error("cannot create " + target);
    return true;
  }
  if (failure == Put_Failure::Write) {
    Report_Chop_Error("disk full writing " + target);
    return true;
  }
  if (!State.Quiet) Output::Put_String_Line("   " + target);
  return true;
}

}  // namespace

Loaded_File Load_Whole_File(int descriptor) {
  Loaded_File result;
  File_Services::File_Status st;
  if (!File_Services::Status_Of_Open(descriptor, st)) {
    result.Contents.assign(1, End_Marker);
    return result;
  }
  int64_t length = st.Length;
  result.Contents.resize(static_cast<size_t>(length) + 1);
  int64_t got = 0;
  File_Services::Read(descriptor, result.Contents.data(), length, got);
  result.Contents.resize(static_cast<size_t>(got));
  result.Contents.push_back(End_Marker);
  result.Success = got == length;
  return result;
}

std::optional<std::string> Read_Unit_Text(int32_t f, const Chop_Unit& entry) {
  const std::string& path = State.Input_Files[f].Path;
  int fd = File_Services::Open_For_Reading(path);
  if (fd < 0) {
    Report_Chop_Error("cannot open " + path);
    return std::nullopt;
  }
  Loaded_File file = Load_Whole_File(fd);
  File_Services::Close(fd);
  int64_t size = static_cast<int64_t>(file.Contents.size()) - 1;
  int64_t length = entry.Text_Length != 0 ? entry.Text_Length : size - entry.Text_Offset;
  if (!file.Success || entry.Text_Offset < 0 || length < 0 || entry.Text_Offset + length > size) {
    Report_Chop_Error("cannot read " + path);
    return std::nullopt;
  }
  return file.Contents.substr(static_cast<size_t>(entry.Text_Offset), static_cast<size_t>(length));
}

void Sort_Chop_Units() {
  std::vector<int32_t>& order = State.Unit_Order;
  order.assign(1, 0);
  for (int32_t e = 1; e <= Entry_Count(); ++e) order.push_back(e);
  std::sort(order.begin() + 1, order.end(), [](int32_t a, int32_t b) {
    const Chop_Unit& x = State.Chop_Units[a];
    const Chop_Unit& y = State.Chop_Units[b];
    if (x.Target_Name != y.Target_Name) return x.Target_Name < y.Target_Name;
    if (x.Input_Index != y.Input_Index) return x.Input_Index < y.Input_Index;
    return x.Text_Offset < y.Text_Offset;
  });
  for (int32_t p = 1; p <= Entry_Count(); ++p) State.Chop_Units[order[p]].Order_Position = p;
}

bool Check_Duplicate_Names() {
  bool found = false;
  for (int32_t p = 1; p <= Entry_Count(); ++p) {
    if (!Same_Name_As_Next(p) || (p + 1 < Entry_Count() && Same_Name_As_Next(p + 1))) continue;
    // P and P + 1 are the last two of a run of one name.
    found = true;
    const Chop_Unit& u = At_Position(p);
    const Chop_Unit& v = At_Position(p + 1);
    const std::string& u_path = State.Input_Files[u.Input_Index].Path;
    const std::string& v_path = State.Input_Files[v.Input_Index].Path;
    if (!State.Overwrite) {
      if (u.Input_Index == v.Input_Index)
        Report_Chop_Error(u.Target_Name + " is duplicated in " + u_path);
      else
        Report_Chop_Error(u.Target_Name + " in " + u_path + " is duplicated in " + v_path);
    } else {
      Report_Chop_Error(
          "warning: " + u.Target_Name + " is duplicated (all but last will be skipped)", true);
      ++State.Warnings_Issued;
    }
  }
  return found;
}

bool Check_Existing_Files() {
  bool found = false;
  for (int32_t p = 1; p <= Entry_Count(); ++p) {
    if (Same_Name_As_Next(p)) continue;
    const std::string& name = At_Position(p).Target_Name;
    if (File_Services::Accessible(name, W_OK)) {
      Report_Chop_Error(name + " already exists, use -w to overwrite");
      found = true;
    }
  }
  return found;
}

bool Write_Input_File(int32_t f) {
  const std::string& path = State.Input_Files[f].Path;
  int fd = File_Services::Open_For_Reading(path);
  File_Services::File_Status st;
  if (fd < 0 || !File_Services::Status_Of_Open(fd, st)) {
    if (fd >= 0) File_Services::Close(fd);
    Report_Chop_Error("cannot open " + path);
    return false;
  }
  Loaded_File file = Load_Whole_File(fd);
  File_Services::Close(fd);
  if (!file.Success) {
    Report_Chop_Error("cannot read " + path);
    return false;
  }
  if (!State.Quiet) Output::Put_String_Line("splitting " + path + " into:");
  Loaded_Input in;
  in.Index = f;
  in.Text = std::string_view(file.Contents).substr(0, file.Contents.size() - 1);
  in.Mark = Byte_Order_Mark(in.Text);
  in.Mtime = {static_cast<time_t>(st.Modification_Time),
              static_cast<long>(st.Modification_Nanoseconds)};
  bool ok = true;
  for (int32_t e = 1; e <= Entry_Count() && ok; ++e)
    if (State.Chop_Units[e].Input_Index == f) ok = Write_Entry(in, e);
  return ok;
}

void Append_Config_Pragmas(int32_t f, const Chop_Unit& block) {
  State.Pragmas_Written = true;
  const std::string file(Config_Pragmas_File);
  const std::string& path = State.Input_Files[f].Path;
  std::string old_text;
  // Read when it may be both read and written (as an open for update).
  int fd = !File_Services::Is_Directory(file) && File_Services::Accessible(file, R_OK | W_OK)
               ? File_Services::Open_For_Reading(file)
               : -1;
  if (fd < 0) {
    if (!State.Quiet)
      Output::Put_String_Line("writing configuration pragmas from " + path + " to " + file);
    if (Exists(file)) {  // there, but not to be written
      Report_Chop_Error("cannot create " + file);
      return;
    }
  } else {
    if (!State.Quiet)
      Output::Put_String_Line("appending configuration pragmas from " + path + " to " + file);
    Loaded_File loaded = Load_Whole_File(fd);
    File_Services::Close(fd);
    if (!loaded.Success) {
      Report_Chop_Error("cannot read " + file);
      return;
    }
    old_text = loaded.Contents.substr(0, loaded.Contents.find(End_Marker));
  }
  std::optional<std::string> text = Read_Unit_Text(f, block);
  std::string pragmas = text ? *text : "";
  // A byte-order mark belongs at the head of the file only.
  if (!old_text.empty()) {
    std::string mark = Byte_Order_Mark(pragmas);
    pragmas.erase(0, mark.size());
  }
  Put_Failure second = Put_Failure::None;
  Put_Failure failure = Put_File(file, old_text, nullptr, pragmas, &second);
  if (failure == Put_Failure::Create)
    Report_Chop_Error("cannot create " + file);
  else if (failure == Put_Failure::Write)
    Report_Chop_Error(second == Put_Failure::Write ? "disk full writing " + file
                                                   : "error writing " + file);
}

}  // namespace Vornchop
