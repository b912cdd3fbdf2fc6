/*
 * Turns the binder's command line into settings in Bind_Opt, Opt, Osint and a few other units.
 * Scan_Binder_Argument takes the arguments one at a time in command-line order, deals with file
 * names and the switches spelled as words or with a fixed head, and hands the rest to
 * Decode_Binder_Switch, which goes by the character after the dash. A pending -o is remembered in
 * Bind_Opt between two calls, so the argument after it must be the next one passed. Bad input goes
 * to Reject_Switch or Fail_Tool, and the code after those calls relies on them not returning.
 */
#include "bind/switch_b.h"

#include <cstdint>
#include <cstdlib>

#include "bind/bind_env.h"
#include "bind/bind_opt.h"
#include "core/debug.h"
#include "core/opt.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/util.h"
#include "core/widechar.h"
#include "libinfo/butil.h"
#include "toolkit/switch.h"

namespace Switch_B {

namespace {

// Set by the first showing and cleared by Initialize, so the help text appears once however often
// it is asked for.
bool Usage_Shown = false;

// The delivered tool set is a cross one; a native one warns about the
// switches meant for targets of their own.
constexpr bool Native_Tool_Set = false;

// Returns at once while Native_Tool_Set is false. The callers set their option either way, so this
// decides only about the message.
void Warn_If_Native(std::string_view switch_text) {
  if (!Native_Tool_Set) return;
  Osint::Put_Program_Name();
  Output::Put_String(": ");
  Output::Put_String(switch_text);
  Output::Put_String(" not expected to be used on native platforms");
  Output::Put_Line_End();
}

// The texts behind the routine names of "-L<prefix>".
std::string Init_Name_Text;
std::string Final_Name_Text;
std::string Main_Name_Text;

int32_t Length(std::string_view s) { return static_cast<int32_t>(s.size()); }

bool Starts_With(std::string_view s, std::string_view head) {
  return s.size() >= head.size() && s.substr(0, head.size()) == head;
}

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

bool Is_Hex_Digit(char c) {
  return Is_Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A switch that must end at PTR: anything left makes the whole switch invalid.
void Check_End(std::string_view s, int32_t ptr) {
  // PTR is the first character not yet used. For "-c" it is 2, equal to the length, and passes;
  // "-cx" has one character left and is rejected.
  if (ptr < Length(s)) Switch::Reject_Switch(s);
}

void Add_Main_File(std::string_view argument) {
  std::string name(argument);
  // The name must be longer than the suffix to count as having it. "main" and "main.ali" both give
  // main.ali, while "main.adb" becomes main.adb.ali.
  if (!(name.size() > 4 && name.compare(name.size() - 4, 4, ".ali") == 0)) name += ".ali";
  Osint::Add_Command_Line_File(name, -1);
}

// "-Lfoo" yields fooinit, foofinal and foomain and also switches the main program off, as -n does.
void Set_Library_Prefix(std::string_view prefix) {
  if (prefix.empty()) {
    Osint::Fail_Tool("Prefix of initialization and finalization procedure names missing in -L");
  }
  Bind_Opt::Library_Prefix = std::string(prefix);
  Bind_Opt::No_Main_Program = true;
  Init_Name_Text = Bind_Opt::Library_Prefix + "init";
  Final_Name_Text = Bind_Opt::Library_Prefix + "final";
  Main_Name_Text = Bind_Opt::Library_Prefix + "main";
  // Opt gets plain pointers into the three strings at namespace level. Those strings must stay
  // alive and unchanged while the names are in use; a local string here would leave the pointers
  // dangling.
  Opt::Ada_Init_Name = Init_Name_Text.c_str();
  Opt::Ada_Final_Name = Final_Name_Text.c_str();
  Opt::Ada_Main_Name = Main_Name_Text.c_str();
}

// "-S" and two characters: a named mode or a byte in hexadecimal.
void Set_Scalar_Initialization(std::string_view s) {
  char x = s[2];
  char y = s[3];
  std::string_view pair = s.substr(2);
  if (pair == "in" || pair == "lo" || pair == "hi" || pair == "ev") {
    // The named modes are stored as two capitals, "-Slo" as L and O, in the same two variables as
    // a byte: "-S0f" gives 0 and F. None of the four names is a pair of hexadecimal digits, so the
    // two forms cannot be confused.
    Bind_Opt::Initialize_Scalars_Mode1 = Upper(x);
    Bind_Opt::Initialize_Scalars_Mode2 = Upper(y);
  } else if (Is_Hex_Digit(x) && Is_Hex_Digit(y)) {
    Bind_Opt::Initialize_Scalars_Mode1 = Upper(x);
    Bind_Opt::Initialize_Scalars_Mode2 = Upper(y);
  } else {
    Switch::Reject_Switch(s);
  }
}

void Set_Mapping_File(std::string_view name) {
  if (!Bind_Opt::Mapping_File_Name.empty()) {
    Osint::Fail_Tool("cannot specify several mapping files");
  }
  Bind_Opt::Mapping_File_Name = std::string(name);
}

void Set_Run_Time(std::string_view s) {
  if (s == "--RTS") Switch::Reject_Switch(s);
  // "--RTS=" is six characters, so seven is the least that holds a path. The check also catches
  // text without the equals sign, such as "--RTSdir".
  if (Length(s) < 7 || s[5] != '=') Osint::Fail_Tool("missing path for --RTS");
  std::string_view dir = s.substr(6);
  auto sources = Osint::Runtime_Dir_Of(dir, Osint::Include);
  auto objects = Osint::Runtime_Dir_Of(dir, Osint::Objects);
  if (!sources && !objects) {
    Osint::Fail_Tool("RTS path not valid: missing adainclude and adalib directories");
  }
  if (!sources) Osint::Fail_Tool("RTS path not valid: missing adainclude directory");
  if (!objects) Osint::Fail_Tool("RTS path not valid: missing adalib directory");
  // The old strings are released only after both lookups have succeeded. The new ones are copies,
  // since sources and objects end with this function.
  std::free(Opt::Run_Time_Source_Dirs);
  std::free(Opt::Run_Time_Object_Dirs);
  Opt::Run_Time_Source_Dirs = Util::checked_strdup(sources->c_str());
  Opt::Run_Time_Object_Dirs = Util::checked_strdup(objects->c_str());
  Opt::No_Standard_Source_Dirs = true;
}

// "-d" followed by flag characters: letters and digits 1 to 9 of the plain
// family, "." and "_" prefixing one of the dotted and underscore families.
void Set_Debug_Flags(std::string_view s) {
  if (Length(s) == 2) Switch::Reject_Switch(s);
  // A prefix holds for one flag character only. In "-da.bc" a is plain, b is dotted and c is plain
  // again, because the family falls back at the end of each round.
  enum Family { Plain, Dotted, Underscore } family = Plain;
  for (int32_t p = 2; p < Length(s); ++p) {
    char c = s[p];
    if (c == '.' && family == Plain) {
      family = Dotted;
      continue;
    }
    if (c == '_' && family == Plain) {
      family = Underscore;
      continue;
    }
    if (!Debug::Is_Flag_Character(c)) Switch::Reject_Switch(s);
    switch (family) {
      case Plain:
        Debug::Store_Debug_Flag(c, true);
        if (c == 'i') Bind_Opt::Ignore_ALI_Errors = true;
        break;
      case Dotted:
        Debug::Store_Dotted_Debug_Flag(c, true);
        break;
      case Underscore:
        Debug::Store_Underscore_Debug_Flag(c, true);
        if (c == 'c') Bind_Opt::CUDA_Host_Mode = true;
        if (c == 'd') Bind_Opt::CUDA_Device_Mode = true;
        // The two modes exclude each other. They live in Bind_Opt, so the conflict is found in
        // either order and also across two separate switches.
        if (Bind_Opt::CUDA_Host_Mode && Bind_Opt::CUDA_Device_Mode) Switch::Reject_Switch(s);
        if (c == 'c') {
          // The device partition's routine-name prefix ends the switch.
          if (p + 1 >= Length(s) || s[p + 1] != '=') Switch::Reject_Switch(s);
          // In "-d_c=xyz" the c is at 3 and the equals sign at 4, so the prefix starts at 5. It
          // runs to the end, hence the return: nothing in it is read as a flag.
          Bind_Opt::CUDA_Device_Prefix = std::string(s.substr(p + 2));
          return;
        }
        break;
    }
    family = Plain;
  }
  // A prefix left without its character, as in "-da.", is invalid. The flags before it have been
  // stored by then.
  if (family != Plain) Switch::Reject_Switch(s);
}

void Set_Bind_Environment(std::string_view s) {
  std::string_view text = s.substr(2);
  if (text.empty()) Switch::Reject_Switch(s);
  size_t equal = text.find('=');
  // A key alone is stored with an empty value, but an equals sign demands text on both sides. The
  // first one splits, so "-Va=b=c" gives key a and value b=c.
  if (equal == std::string_view::npos) {
    Bind_Env::Store_Bind_Environment_Pair(text, "");
    return;
  }
  if (equal == 0 || equal + 1 == text.size()) Switch::Reject_Switch(s);
  Bind_Env::Store_Bind_Environment_Pair(text.substr(0, equal), text.substr(equal + 1));
}

void Set_Forced_Order_File(std::string_view name) {
  Bind_Opt::Force_Elab_Order_File = std::string(name);
  // Butil gets a pointer into Force_Elab_Order_File, so the option must be assigned first; a later
  // -f replaces the string and sets the pointer anew.
  Butil::Forced_Order_File_Name = Bind_Opt::Force_Elab_Order_File.c_str();
  Osint::File_Attributes attr = Osint::Empty_File_Attributes;
  if (!Osint::Regular_File_From_Attributes(Bind_Opt::Force_Elab_Order_File, attr)) {
    Osint::Fail_Tool(Bind_Opt::Force_Elab_Order_File + ": file not found");
  }
}

}  // namespace

void Initialize() {
  Usage_Shown = false;
  Init_Name_Text.clear();
  Final_Name_Text.clear();
  Main_Name_Text.clear();
}

// Reads the number at PTR and an optional k or m, and leaves PTR behind them, so the caller checks
// for leftovers. "-d8k" gives 8 * 1024 = 8192.
int32_t Scan_Stack_Size(std::string_view s, int32_t& ptr, char letter) {
  const int32_t max = Length(s) - 1;
  // Held in 64 bits so that a size just out of range is seen as such instead of wrapping: 2047m is
  // 2,146,435,072 and fits the result, 2048m is 2,147,483,648, one too many, and fails.
  int64_t size = Switch::Scan_Positive(s, max, ptr, letter);
  if (ptr <= max && (s[ptr] == 'k' || s[ptr] == 'm')) {
    size *= s[ptr] == 'k' ? 1024 : 1'048'576;
    ++ptr;
  }
  if (size > INT32_MAX) {
    Osint::Fail_Tool(std::string("numeric value out of range for switch: ") + letter);
  }
  return static_cast<int32_t>(size);
}

std::string Scan_List_File_Name(std::string_view s, int32_t ptr) {
  // A missing name is a valid request: "-A" asks for the list without a file and gives an empty
  // text, "-A=list" gives list, and "-A=" is rejected.
  if (ptr >= Length(s)) return {};
  if (s[ptr] != '=' || ptr + 1 >= Length(s)) Switch::Reject_Switch(s);
  return std::string(s.substr(ptr + 1));
}

// Words such as -static, -nostdlib and -xdr must be matched here, before the decoder, which would
// take their first letter as a switch of its own and reject the rest. An empty argument is skipped
// unless a file name is due.
void Scan_Binder_Argument(std::string_view argument) {
  // After -o the next argument has to be the file name, so this comes before every other test,
  // even the one for empty arguments. Taken is set so that later arguments are scanned normally.
  if (Bind_Opt::Output_File_Name_Seen && !Bind_Opt::Output_File_Name_Taken) {
    Bind_Opt::Output_File_Name_Taken = true;
    if (argument.empty() || argument[0] == '-') {
      Osint::Fail_Tool("output File_Name missing after -o");
    }
    Bind_Opt::Output_File_Name = std::string(argument);
    return;
  }
  if (argument.empty()) return;

  if (argument[0] != '-' || argument == "-") {
    Add_Main_File(argument);
    return;
  }

  const std::string_view a = argument;
  if (a == "-I-") {
    // Tested before the general -I, which would otherwise add a directory called "-".
    Opt::Primary_Dir_Lookup = false;
  } else if (Starts_With(a, "-I")) {
    Osint::Add_To_Source_Path(a.substr(2));
    Osint::Add_Library_Dir(a.substr(2));
  } else if (Starts_With(a, "-L")) {
    Set_Library_Prefix(a.substr(2));
  } else if (Starts_With(a, "-S") && a.size() == 4) {
    // Other lengths fall through to the decoder, which has no case for S and rejects them.
    Set_Scalar_Initialization(a);
  } else if (Starts_With(a, "-aI")) {
    Osint::Add_To_Source_Path(a.substr(3));
  } else if (Starts_With(a, "-aO")) {
    Osint::Add_Library_Dir(a.substr(3));
  } else if (a == "-nostdlib") {
    Bind_Opt::No_Run_Time_Library_Options = true;
  } else if (a == "-nostdinc") {
    Opt::No_Standard_Source_Dirs = true;
  } else if (Starts_With(a, "-F=") && a.size() > 3) {
    // "-F" alone is a different switch and goes to the decoder; so does "-F=", which is rejected
    // there for its extra character.
    Set_Mapping_File(a.substr(3));
  } else if (a == "-minimal") {
    Warn_If_Native("-minimal");
    Bind_Opt::Minimal_Binder = true;
  } else if (Starts_With(a, "-M") && a.size() > 2) {
    Warn_If_Native("-M");
    Bind_Opt::Main_Program_Name = std::string(a.substr(2));
  } else if (a == "-static") {
    // Each of -static and -shared clears the other, so the last one given wins.
    Bind_Opt::Static_Run_Time = true;
    Bind_Opt::Shared_Run_Time = false;
  } else if (a == "-shared") {
    Bind_Opt::Shared_Run_Time = true;
    Bind_Opt::Static_Run_Time = false;
  } else if (a == "-xdr") {
    Bind_Opt::Use_XDR_Stream_Attributes = true;
  } else {
    Decode_Binder_Switch(a);
  }
}

void Decode_Binder_Switch(std::string_view s) {
  if (Length(s) < 2) Switch::Reject_Switch(s);
  // Checked before the dispatch, where the v would lead to the verbose switch and a less telling
  // message.
  if (Length(s) >= 5 && s.substr(1, 4) == "vorn") {
    Osint::Fail_Tool("invalid switch: \"" + std::string(s) + "\" (vorn not needed here)");
  }

  const int32_t max = Length(s) - 1;
  int32_t ptr = 2;
  // For a switch that is one letter and nothing more. The check comes first, so a malformed switch
  // leaves its option untouched.
  auto flag = [&](bool& option) {
    Check_End(s, ptr);
    option = true;
  };
  switch (s[1]) {
    case 'a':
      flag(Bind_Opt::Automatic_Elaboration);
      break;
    case 'A':
      Bind_Opt::ALI_List_File_Name = Scan_List_File_Name(s, ptr);
      Bind_Opt::List_ALI_Files = true;
      break;
    case 'b':
      flag(Opt::Brief_Binder_Messages);
      break;
    case 'c':
      flag(Bind_Opt::Check_Only);
      break;
    case 'd':
      // A digit right after -d means a stack size, so a digit flag cannot come first: "-d1" is a
      // size of 1, while "-da1" sets flags a and 1.
      if (ptr <= max && Is_Digit(s[ptr])) {
        Bind_Opt::Default_Stack_Size = Scan_Stack_Size(s, ptr, 'd');
        Check_End(s, ptr);
      } else {
        Set_Debug_Flags(s);
      }
      break;
    case 'D':
      Bind_Opt::Default_Sec_Stack_Size = Scan_Stack_Size(s, ptr, 'D');
      Check_End(s, ptr);
      break;
    case 'e':
      flag(Bind_Opt::Elab_Dependency_Output);
      break;
    case 'E':
      if (s == "-E" || s == "-Ea") {
        Bind_Opt::Traceback_Mode = 'a';
      } else if (s == "-Es") {
        Bind_Opt::Traceback_Mode = 's';
      } else {
        Switch::Reject_Switch(s);
      }
      break;
    case 'f':
      Set_Forced_Order_File(s.substr(2));
      break;
    case 'F':
      flag(Bind_Opt::Elab_Flags_Always_Tested);
      break;
    case 'g':
      if (s == "-g") {
        Bind_Opt::Debug_Level = 2;
      } else if (Length(s) == 3 && s[2] >= '0' && s[2] <= '3') {
        Bind_Opt::Debug_Level = s[2] - '0';
      } else {
        Switch::Reject_Switch(s);
      }
      break;
    case 'G':
      flag(Bind_Opt::KVT_Binder);
      break;
    case 'h':
      flag(Bind_Opt::Usage_Requested);
      break;
    case 'H':
      flag(Bind_Opt::Legacy_Order_Requested);
      break;
    case 'i':
      if (Length(s) != 3 || std::string_view("1234589pfnw").find(s[2]) == std::string_view::npos) {
        Switch::Reject_Switch(s);
      }
      Bind_Opt::Identifier_Character_Set = s[2];
      Opt::Identifier_Char_Set_Code = s[2];
      break;
    case 'k':
      flag(Bind_Opt::Elab_Flags_Not_Tested);
      break;
    case 'K':
      flag(Bind_Opt::List_Linker_Options);
      break;
    case 'l':
      flag(Bind_Opt::Elab_Order_Output);
      break;
    case 'm':
      Opt::Maximum_Message_Count = Switch::Scan_Positive(s, max, ptr, 'm');
      Check_End(s, ptr);
      break;
    case 'n':
      flag(Bind_Opt::No_Main_Program);
      break;
    case 'o':
      Check_End(s, ptr);
      // Seen stays true after the name has been taken, which is how a second -o is noticed.
      if (Bind_Opt::Output_File_Name_Seen) Osint::Fail_Tool("duplicate -o switch");
      Bind_Opt::Output_File_Name_Seen = true;
      break;
    case 'O':
      Bind_Opt::Object_List_File_Name = Scan_List_File_Name(s, ptr);
      Bind_Opt::List_Objects = true;
      break;
    case 'p':
      flag(Bind_Opt::Pessimistic_Elaboration_Order);
      break;
    case 'P':
      flag(Bind_Opt::Quillmap_Binder);
      break;
    case 'q':
      flag(Bind_Opt::Quiet_Output);
      break;
    case 'Q':
      Bind_Opt::Quantity_Of_Default_Size_Sec_Stacks = Switch::Scan_Natural(s, max, ptr, 'Q');
      Check_End(s, ptr);
      break;
    case 'r':
      flag(Bind_Opt::List_Restrictions);
      break;
    case 'R':
      if (s == "-R") {
        Bind_Opt::List_Closure = true;
      } else if (s == "-Ra") {
        // -Ra includes -R, so code testing List_Closure alone covers both.
        Bind_Opt::List_Closure = Bind_Opt::List_Closure_All = true;
      } else {
        Switch::Reject_Switch(s);
      }
      break;
    case 's':
      Check_End(s, ptr);
      Opt::All_Sources_Required = true;
      Opt::Locate_Sources = true;
      break;
    case 't':
      flag(Bind_Opt::Tolerate_Consistency_Errors);
      break;
    case 'T':
      // Given in milliseconds and stored in thousandths of them: -T10 becomes 10,000.
      Bind_Opt::Time_Slice_Value = Switch::Scan_Natural(s, max, ptr, 'T') * 1000;
      Check_End(s, ptr);
      break;
    case 'u':
      Bind_Opt::Dynamic_Stack_Measurement_Array_Size = Switch::Scan_Natural(s, max, ptr, 'u');
      Check_End(s, ptr);
      Bind_Opt::Dynamic_Stack_Measurement = true;
      break;
    case 'v':
      Check_End(s, ptr);
      Bind_Opt::Verbose_Mode = true;
      Opt::Verbose_Reasons = true;
      break;
    case 'V':
      Set_Bind_Environment(s);
      break;
    case 'w':
      // Has to come before the inner switch, which reads s[2].
      if (Length(s) != 3) Switch::Reject_Switch(s);
      switch (s[2]) {
        case 's':
          Opt::Warnings_Handling = Opt::Suppress;
          break;
        case 'e':
          Opt::Warnings_Handling = Opt::Treat_As_Error;
          break;
        case 'E':
          Opt::Warnings_Handling = Opt::Treat_Run_Time_Warnings_As_Errors;
          break;
        default:
          Switch::Reject_Switch(s);
      }
      Bind_Opt::Warning_Mode_Letter = s[2];
      break;
    case 'W': {
      // 0 stands for no method and covers both a wrong length and an unknown letter.
      uint8_t method = Length(s) == 3 ? Wide_Chars::Encoding_Of_Letter(s[2]) : 0;
      if (method == 0) Switch::Reject_Switch(s);
      Opt::Wide_Char_Method = method;
      Bind_Opt::Wide_Character_Encoding_Letter = s[2];
      // Assigned rather than only switched on, so a later -W with another method takes back what
      // an earlier one set.
      Opt::Upper_Half_Is_Encoding =
          method == Wide_Chars::Wide_Char_Upper || method == Wide_Chars::Wide_Char_Shift_JIS ||
          method == Wide_Chars::Wide_Char_EUC || method == Wide_Chars::Wide_Char_UTF_8;
      break;
    }
    case 'x':
      Check_End(s, ptr);
      // Undoes the source lookup that -s turns on; of the two switches the later one decides
      // Locate_Sources.
      Opt::Locate_Sources = false;
      break;
    case 'X':
      Bind_Opt::Default_Exit_Status = Switch::Scan_Positive(s, max, ptr, 'X');
      Check_End(s, ptr);
      break;
    case 'y':
      flag(Bind_Opt::Leap_Seconds_Support);
      break;
    case 'z':
      flag(Bind_Opt::No_Main_Subprogram);
      break;
    case 'Z':
      flag(Bind_Opt::Zero_Formatting);
      break;
    case '-':
      // Anything beginning with --RTS goes on, so that Set_Run_Time can tell a missing path from
      // an unknown switch.
      if (Starts_With(s, "--RTS")) {
        Set_Run_Time(s);
      } else {
        Switch::Reject_Switch(s);
      }
      break;
    default:
      Switch::Reject_Switch(s);
  }
}

void Show_Binder_Usage() {
  if (Usage_Shown) return;
  Usage_Shown = true;
  Output::Put_String("Usage: ");
  Osint::Put_Program_Name();
  Output::Put_String(" switches lfile");
  Output::Put_Line_End();
  Output::Put_Line_End();
  Switch::Show_Version_Help_Lines();
  // Printed in two parts, because the -W? line between them is put together from its letters.
  static constexpr std::string_view Lines[] = {
      "  @<resp_file> Get arguments from response file",
      "",
      "  -aOdir    Specify library files search path",
      "  -aIdir    Specify source files search path",
      "  -a        Automatically initialize elaboration procedure",
      "  -A        Give list of ALI files in partition",
      "  -A=file   Write ALI file list to named file",
      "  -b        Generate brief messages to stderr even if verbose mode set",
      "  -c        Check only, no generation of binder output file",
      "  -dnn[k|m] Default primary stack size = nn [kilo|mega] bytes",
      "  -Dnn[k|m] Default secondary stack size = nn [kilo|mega] bytes",
      "  -e        Output complete list of elaboration order dependencies",
      "  -Ea       Store tracebacks in exception occurrences",
      "  -Es       Store tracebacks in exception occurrences,",
      "            and enable symbolic tracebacks",
      "  -E        Same as -Ea",
      "  -ffile    Force elaboration order from given file",
      "  -F        Force checking of elaboration Flags",
      "  -G        Generate binder file suitable for KVT",
      "  -h        Output this usage (help) information",
      "  -H        Legacy elaboration order model enabled",
      "  -Idir     Specify library and source files search path",
      "  -I-       Don't look for sources & library files in default directory",
      "  -k        Disable checking of elaboration flags",
      "  -K        Give list of linker options specified for link",
      "  -l        Output chosen elaboration order",
      "  -Lxyz     Library build: adainit/final renamed to xyzinit/final, implies -n",
      "  -mnnn     Limit number of detected errors/warnings to nnn (1-999999)",
      "  -minimal  Generate binder file suitable for space-constrained applications",
      "  -Mxyz     Rename generated main program from main to xyz",
      "  -n        No Ada main program (foreign main routine)",
      "  -nostdinc Don't look for source files in the system default directory",
      "  -nostdlib Don't look for library files in the system default directory",
      "  -o file   Give the output file name (default is b~xxx.adb)",
      "  -O        Give list of objects required for link",
      "  -p        Pessimistic (worst-case) elaboration order",
      "  -P        Generate binder file suitable for Quillmap",
      "  -Qnnn     Generate nnn additional default-sized secondary stacks",
      "  -r        List restrictions that could be applied to this partition",
      "  -R        List sources referenced in closure",
      "  -s        Require all source files to be present",
      "  -S??      Sin/lo/hi/xx/ev Initialize_Scalars invalid/low/high/hex/env var",
      "  -static   Link against a static VORN run time",
      "  -shared   Link against a shared VORN run time",
      "  -t        Tolerate time stamp and other consistency errors",
      "  -Tn       Set time slice value to n milliseconds (n >= 0)",
      "  -un       Enable dynamic stack analysis, with n results stored",
      "  -v        Verbose mode. Error messages, header, summary output to stdout",
      "  -Vkey=val Record bind-time variable key with value val",
      "  -wx       Warning mode. (x=s/e for suppress/treat as error)",
  };
  for (std::string_view line : Lines) Output::Put_String_Line(line);

  Output::Put_String("  -W?       Wide character encoding method (");
  static constexpr std::string_view Method_Letters = "huse8b";
  for (size_t k = 0; k < Method_Letters.size(); ++k) {
    if (k > 0) Output::Put_Char('/');
    Output::Put_Char(Method_Letters[k]);
  }
  Output::Put_Char(')');
  Output::Put_Line_End();

  static constexpr std::string_view Last_Lines[] = {
      "  -x        Exclude source files (check object consistency only)",
      "  -xdr      Use the XDR protocol for streaming",
      "  -Xnnn     Default exit status value = nnn",
      "  -y        Enable leap seconds",
      "  -z        No main subprogram (zero main)",
      "  -Z        Zero formatting in auxiliary outputs (-e, -K, -l, -R)",
      "  --RTS=dir Specify the default source and object search path",
      "  lfile     Library file names",
  };
  for (std::string_view line : Last_Lines) Output::Put_String_Line(line);
}

}  // namespace Switch_B
