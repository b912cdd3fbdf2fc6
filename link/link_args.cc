// The link driver's run state, command line, usage and messages.
#include <stdlib.h>

#include <cstring>
#include <optional>

#include "core/file_services.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/util.h"
#include "core/version_info.h"
#include "link/vornlink.h"
#include "toolkit/switch.h"

namespace Vornlink {

// This and the other string tables hold borrowed pointers to text kept by Save_String, and their
// indexes start at 1. This one takes the extra words of --LINK= and --ZQL=.
constinit String_Table Zql_Linker_Options{"Vornlink.Zql_Linker_Options"};
constinit Tables::Table<char, 1, 4096, 100> Libpath{"Vornlink.Libpath"};
constinit String_Table Linker_Options{"Vornlink.Linker_Options"};
// Objects from the command line come first; those read from the binder's body are added behind
// them, and the run state records where that part begins and ends.
constinit String_Table Linker_Objects{"Vornlink.Linker_Objects"};
constinit String_Table Response_File_Objects{"Vornlink.Response_File_Objects"};
// Kept apart from Binder_Options because the compile of the binder's body passes these switches
// first and those of the command line after them.
constinit String_Table Binder_Options_From_ALI{"Vornlink.Binder_Options_From_ALI"};
constinit String_Table Binder_Options{"Vornlink.Binder_Options"};

// The scalar part of the run state: names, paths and mode flags. The switches set it here and the
// later steps of the link read it.
Link_Run Link_State;

namespace {
// Every string of the run, released only when the run state is emptied.
constinit Tables::Table<char*, 1, 100, 100> Saved_Strings{"Vornlink.Saved_Strings"};
}  // namespace

// Returns a copy ended by a null character, which a string view need not have. The caller must not
// free it; it stays valid until the next Initialize. One saved pointer may be put in several
// tables.
const char* Save_String(std::string_view text) {
  char* copy = static_cast<char*>(Util::checked_malloc(text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  Saved_Strings.Add_Item(copy);
  return copy;
}

void Append(String_Table& table, std::string_view text) { table.Add_Item(Save_String(text)); }

// Copies the texts, so the result stays usable when the table changes later. An empty table gives
// an empty vector.
std::vector<std::string> Table_Strings(const String_Table& table) {
  std::vector<std::string> strings;
  for (int32_t i = 1; i <= table.Last_Index(); ++i) strings.emplace_back(table[i]);
  return strings;
}

// Strings are freed through Saved_Strings alone, where each copy stands once even if two tables
// share it. The other tables hold dangling pointers until they are reset just below, so nothing
// may read them in between.
void Initialize() {
  for (int32_t i = 1; i <= Saved_Strings.Last_Index(); ++i) std::free(Saved_Strings[i]);
  Saved_Strings.Reset_Table();
  Zql_Linker_Options.Reset_Table();
  Libpath.Reset_Table();
  Linker_Options.Reset_Table();
  Linker_Objects.Reset_Table();
  Response_File_Objects.Reset_Table();
  Binder_Options_From_ALI.Reset_Table();
  Binder_Options.Reset_Table();
  Link_State = Link_Run{};
}

// Only writes the message, behind the tool's name; the run goes on.
void Link_Error(std::string_view message) {
  Output::Put_String(Link_State.Tool_Base_Name);
  Output::Put_String(": ");
  Output::Put_String(message);
  Output::Put_Line_End();
}

// The message is written first, then the response file is removed, since nothing after the
// termination could do it. Callers rely on this call not returning: the code behind their checks
// takes the checked condition for granted.
void Link_Fatal(std::string_view message) {
  Link_Error(message);
  Delete_Response_File();
  Osint::Terminate_With_Code(Osint::E_Fatal);
}

// Cuts at the last directory separator and then at the last '.', so a file a.b.ali in some
// directory gives "a.b".
std::string Base_Name_No_Extension(std::string_view file_name) {
  size_t start = 0;
  for (size_t i = 0; i < file_name.size(); ++i)
    if (Osint::Separates_Directories(file_name[i])) start = i + 1;
  std::string_view part = file_name.substr(start);
  size_t dot = part.rfind('.');
  // A '.' in first place is part of the name and not the start of an extension, so ".ali" stays
  // whole.
  if (dot != std::string_view::npos && dot > 0) part = part.substr(0, dot);
  return std::string(part);
}

// The result is one argument, joined by commas, because a compiler driver splits a -Wl argument
// there before it calls the linker. For "x.map" it is "-Wl,-Map,x.map".
std::vector<std::string> Make_Map_Switches(std::string_view file_name) {
  return {"-Wl,-Map," + std::string(file_name)};
}

std::vector<std::string> Split_Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The character after a backslash is taken as it is, inside quotes too, so it neither splits a
    // word nor opens a quote. A backslash at the very end has nothing to protect and is kept as an
    // ordinary character.
    if (c == '\\' && i + 1 < text.size()) {
      word += text[++i];
      in_word = true;
    } else if (c == '"') {
      word += c;
      quoted = !quoted;
      in_word = true;
    } else if (c == ' ' && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // The last word has no space behind it to end it.
  if (in_word) words.push_back(word);
  return words;
}

void Set_Up_Path(std::string_view command_name) {
  OS_Services::Put_Command_Directory_On_Path(command_name);
}

void Show_Link_Banner() {
  if (!Link_State.Echo_Commands) return;
  Output::Put_Line_End();
  Switch::Show_Version("VORNLINK", "1995", Version_Info::Version_String());
}

// Also handed to the common version and help handling as a callback, so it takes no arguments and
// reads the tool's name from the run state.
void Show_Link_Usage() {
  using Output::Put_String_Line;
  Output::Put_String("Usage: ");
  Output::Put_String(Link_State.Tool_Base_Name);
  Put_String_Line(" switches mainprog.ali [non-Ada-objects] [linker-options]");
  Output::Put_Line_End();
  Put_String_Line("  mainprog.ali   the ALI file of the main program");
  Output::Put_Line_End();
  Output::Put_Line_End();
  Switch::Show_Version_Help_Lines();
  Put_String_Line("  -f    Force object file list to be generated");
  Put_String_Line("  -g    Compile binder source file with debug information");
  Put_String_Line("  -n    Do not compile the binder source file");
  Put_String_Line("  -P    Process files for use by Quillmap");
  Put_String_Line("  -R    Do not use a run_path_option");
  Put_String_Line("  -v    Verbose mode");
  Put_String_Line("  -v -v Very verbose mode");
  Output::Put_Line_End();
  Put_String_Line("  -o nam     Use 'nam' as the name of the executable");
  Put_String_Line("  -Bdir      Load compiler executables from dir");
  if (Map_Switches_Supported()) {
    Put_String_Line("  -Mmap      Create map file map");
    Put_String_Line("  -M         Create map file mainprog.map");
  }
  Put_String_Line("  --ZQL=comp Use 'comp' as the compiler rather than 'zql'");
  Put_String_Line("  --LINK=lnk Use 'lnk' as the linker rather than 'zql'");
  Output::Put_Line_End();
  Put_String_Line("  [non-Ada-objects]  list of non Ada object files");
  Put_String_Line("  [linker-options]   other options for the linker");
}

namespace {

// The length is tested first; without that the subtraction would wrap around for a short S.
bool Ends_With(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void Take_Linker_Given(std::string_view rest) {
  if (rest.empty()) Link_Fatal("Missing argument for --LINK=");
  std::vector<std::string> words = Split_Words(rest);
  // A value made only of spaces passes the test for an empty one but yields no word, so the
  // program name is then empty.
  std::string first = words.empty() ? std::string() : words[0];
  std::optional<std::string> path = OS_Services::Locate_Program_On_Path(first);
  if (!path) Link_Fatal("Could not locate linker: " + first);
  Link_State.Linker_Program_Path = *path;
  Link_State.Linker_Given = true;
  if (words.size() > 1) {
    // With words after the program name, the options collected so far are replaced: "ld -x -y"
    // leaves just "-x" and "-y". With the program name alone they are kept. The dropped strings
    // stay owned by Saved_Strings.
    Zql_Linker_Options.Set_Last_Index(0);
    for (size_t i = 1; i < words.size(); ++i) Append(Zql_Linker_Options, words[i]);
  }
}

void Take_Compiler_Given(std::string_view rest) {
  if (rest.empty()) Link_Fatal("Missing argument for --ZQL=");
  std::vector<std::string> words = Split_Words(rest);
  if (words.empty()) return;
  // Naming the compiler that is already set does not count as choosing another one, so the default
  // flag stays as it was.
  if (words[0] != Link_State.Compiler_Name) {
    Link_State.Compiler_Name = words[0];
    Link_State.Default_Compiler_Used = false;
  }
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    // Debug switches in the compiler's value keep the generated files: "-g", "-g" with a digit
    // from 0 to 3 behind it, or "-gcoff". This is narrower than the test for a switch of the tool
    // itself, where any text may follow the 'g'.
    if (w.size() >= 2 && w[0] == '-' && w[1] == 'g' &&
        (w.size() == 2 || (w[2] >= '0' && w[2] <= '3') || w == "-gcoff")) {
      Link_State.Keep_Binder_Files = true;
    }
    // The directory is added to the source path as well; the word still goes on to the tables
    // below. A bare "-I" names no directory and is not added.
    if (w.size() > 2 && w.compare(0, 2, "-I") == 0) Osint::Add_To_Source_Path(w.substr(2));
    // Library words concern the link alone. Any other word goes to the compile of the binder's
    // body and to the link, as one shared copy.
    if (w.compare(0, 2, "-L") == 0 || w.compare(0, 2, "-l") == 0) {
      Append(Zql_Linker_Options, w);
    } else {
      const char* saved = Save_String(w);
      Binder_Options.Add_Item(saved);
      Zql_Linker_Options.Add_Item(saved);
    }
  }
}

// The tests run from the surest to the weakest: a library file by its ending, an object by its
// ending, a name whose library file exists, and last an argument for the linker. So "main" becomes
// "main.ali" only if that file is there and no library file was given before.
void Take_File_Name(const std::string& a) {
  using Link_Target_Config::Object_Suffix;
  if (a.size() > 4 && Ends_With(a, ".ali")) {
    if (!Link_State.Main_ALI_Name.empty()) Link_Fatal("cannot handle more than one ALI file");
    Link_State.Main_ALI_Name = a;
  } else if (a.size() > Object_Suffix.size() && Ends_With(a, Object_Suffix)) {
    Append(Linker_Objects, a);
  } else if (Link_State.Main_ALI_Name.empty() && File_Services::Is_Regular_File(a + ".ali")) {
    Link_State.Main_ALI_Name = a + ".ali";
  } else {
    Append(Linker_Options, a);
  }
}

// One switch; I is the index of A and moves past a consumed argument.
void Take_Switch(const std::vector<std::string>& arguments, size_t& i, bool& pass_next_verbatim) {
  const std::string& a = arguments[i];
  // Catches every switch that begins with this prefix, and must come first, or such a switch would
  // be passed on silently by the last branch.
  if (a.size() > 4 && a.compare(1, 4, "vorn") == 0) {
    Link_Fatal("invalid switch: \"" + a + "\" (vorn not needed here)");
  } else if (a == "-Xlinker") {
    Append(Linker_Options, a);
    // The next argument belongs to the linker whatever it looks like, so even "-o" or "x.ali" is
    // then copied without being interpreted.
    pass_next_verbatim = true;
  } else if (a.size() >= 2 && a[1] == 'g') {
    Link_State.Keep_Binder_Files = true;
    const char* saved = Save_String(a);
    Linker_Options.Add_Item(saved);
    Binder_Options.Add_Item(saved);
  } else if (a.size() >= 3 && a[1] == 'M') {
    // At least one character follows the 'M' here and is taken as the file name; the plain switch
    // is handled by the next test.
    for (const std::string& s : Make_Map_Switches(std::string_view(a).substr(2)))
      Append(Linker_Options, s);
  } else if (a == "-M") {
    // Only noted for now: the map is named after the main program, which may still follow on the
    // command line.
    Link_State.Want_Default_Map = true;
  } else if (a == "-P") {
    Link_State.Quillmap_Mode = true;
  } else if (a == "-R") {
    Link_State.Use_Run_Path = false;
  } else if (a == "-f") {
    if (!Link_Target_Config::Response_Files_Supported)
      Link_Fatal("Object list file not supported on this target");
    Link_State.Force_Response_File = true;
  } else if (a == "-n") {
    Link_State.Compile_Main_Body = false;
  } else if (a == "-o") {
    if (i + 1 >= arguments.size()) Link_Fatal("Missing argument for -o");
    // The increment steps over the name, and since the caller's loop shares the index, the name is
    // not read again as a file.
    Link_State.Executable_Name = Osint::Add_Executable_Suffix_Text(arguments[++i], true);
    Link_State.Executable_Given = true;
  } else if (a == "-v") {
    // The first -v turns on the echo of commands and goes no further. Each later one also asks for
    // the echo of the response file and is passed to both the compile and the link.
    if (!Link_State.Echo_Commands) {
      Link_State.Echo_Commands = true;
    } else {
      Link_State.Echo_Response_File = true;
      const char* saved = Save_String(a);
      Linker_Options.Add_Item(saved);
      Binder_Options.Add_Item(saved);
    }
  } else if (a.size() == 2) {
    // Two-character switches not known above go to the linker, a bare "-B" among them. After this
    // test A is longer, or is a lone "-", whose a[1] is the string's ending null and matches none
    // of the letters.
    Append(Linker_Options, a);
  } else if (a[1] == 'B') {
    const char* saved = Save_String(a);
    Linker_Options.Add_Item(saved);
    Binder_Options.Add_Item(saved);
  } else if (a.compare(0, 7, "--LINK=") == 0) {
    Take_Linker_Given(std::string_view(a).substr(7));
  } else if (a.compare(0, 6, "--ZQL=") == 0) {
    Take_Compiler_Given(std::string_view(a).substr(6));
  } else {
    Append(Linker_Options, a);
  }
}

}  // namespace

// Version and help requests are answered before any argument is acted on. The loop then gives an
// argument to the linker unchanged, to the switch handling or to the file handling, in that order
// of preference.
void Process_Link_Arguments(const std::vector<std::string>& arguments) {
  Switch::Answer_Version_And_Help(arguments, "VORNLINK", "1996", Show_Link_Usage);

  bool pass_next_verbatim = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Must be tested first, since the argument after -Xlinker may itself begin with '-'. The flag
    // covers one argument only.
    if (pass_next_verbatim) {
      Append(Linker_Options, a);
      pass_next_verbatim = false;
    } else if (!a.empty() && a[0] == '-') {
      Take_Switch(arguments, i, pass_next_verbatim);
    } else {
      Take_File_Name(a);
    }
  }

  // Added after the loop, so it stands behind the switches that the command line gave for the
  // compile.
  Append(Binder_Options, "-vornws");
  // Without a library file, the first linker argument is taken as the main's name: a plain "main"
  // with no such file on disk ended up there, and the name becomes "main.ali". With no linker
  // argument either, the name stays empty.
  if (Link_State.Main_ALI_Name.empty() && Linker_Options.Last_Index() >= 1)
    Link_State.Main_ALI_Name = std::string(Linker_Options[1]) + ".ali";
}

}  // namespace Vornlink
