/*
 * Checks and scans command-line switches, and writes the version and help texts for the tools. The
 * scanning helpers share one convention: the caller holds an index into the switch text, a scan
 * moves it past what was read, and bad input ends in Osint::Fail_Tool. The text writers append to
 * whichever output is selected. Answer_Version_And_Help is the one that selects standard output,
 * flushes and ends the program. Show_Build_Usage prints its own table and then runs
 * Show_Compiler_Usage, whose heading depends on the name the program was started under.
 */
#include "toolkit/switch.h"

#include <string>

#include "core/namet.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/version_info.h"
#include "core/widechar.h"

namespace Switch {

using Output::Put_Line_End;
using Output::Put_String;
using Output::Put_String_Line;

namespace {

// Compares against the ASCII digits directly, so the answer doesn't depend on the locale and a
// negative char value is simply not a digit. The standard isdigit would need a cast to unsigned
// char first.
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// The length is signed so that index arithmetic can go below zero. Length(s) - 1 is -1 for an
// empty view, and the padding in Put_Switch_Name may come out negative, where size_t would wrap to
// a huge value.
int32_t Length(std::string_view s) { return static_cast<int32_t>(s.size()); }

// Ends in a blank because the first year is written directly after it.
constexpr std::string_view Rights_Lead_In = "Copyright (C) ";
// The closing year of the range in Put_Rights_Notice. It is kept as text because it is only ever
// written, not calculated with.
constexpr std::string_view Release_Year = "2024";

}  // namespace

// ---------------------------------------------------------------- failures

void Reject_Switch(std::string_view switch_text) {
  // The complete switch is quoted after the colon, so "-q7" gives "invalid switch: -q7". Use
  // Reject_Switch_Character when a single letter inside a longer switch is at fault.
  Osint::Fail_Tool(std::string("invalid switch: ").append(switch_text));
}

// Names just the offending character, without a dash or the rest of the switch: 'x' gives "invalid
// switch: x".
void Reject_Switch_Character(char c) {
  // The message starts as a std::string so that += appends the character. Adding a char to a
  // string literal would move the pointer instead of joining text.
  std::string message = "invalid switch: ";
  message += c;
  Osint::Fail_Tool(message);
}

// ------------------------------------------------------------------- tests

bool Starts_Like_Switch(std::string_view s) { return s.size() >= 2 && s[0] == '-'; }

// Index of the last character that counts, leaving out one trailing NUL if there is one. "-c"
// gives 1, and so does "-c" followed by a NUL. An empty view gives -1, as does a view holding a
// single NUL, so callers must be ready for a negative result. A second trailing NUL would be kept.
int32_t Switch_End_Index(std::string_view s) {
  int32_t last = Length(s) - 1;
  if (!s.empty() && s.back() == '\0') --last;
  return last;
}

// True for switches that start with "-I" or "-vorn", and for the "--RTS" form. Only the beginning
// is compared, so "-Idir", "-vornwa" and "--RTS=dir" all qualify, as does a bare "-I".
bool Is_Switch_For_Front_End(std::string_view s) {
  if (s.size() < 2 || s[0] != '-') return false;
  if (s[1] == 'I') return true;
  // Both comparisons below read up to index 4, so five characters are the least that can match.
  // "-I" has to be tested before this line because it may be only two characters long.
  if (s.size() < 5) return false;
  return s.substr(1, 4) == "vorn" || s.substr(2, 3) == "RTS";
}

// Unlike the front-end test, this needs the whole word to match: "-dumpbase" is accepted but
// "-dumpbase=x" is not. These words are recognised here and nothing is done with any argument that
// may follow them.
bool Is_Driver_Internal_Switch(std::string_view s) {
  // Cuts off a trailing NUL first, since a string_view comparison counts it as a character and
  // "-dumpdir" plus a NUL would not equal the literal. For an empty view the end index is -1, so
  // the length becomes 0 and the cast stays in range.
  std::string_view w = s.substr(0, static_cast<size_t>(Switch_End_Index(s) + 1));
  if (!Starts_Like_Switch(w)) return false;
  return w == "--param" || w == "-dumpdir" || w == "-dumpbase" || w == "-dumpbase-ext";
}

// ----------------------------------------------------------------- numbers

bool Natural_Present(std::string_view s, int32_t max, int32_t ptr) {
  // Both limits are checked because max is an inclusive index chosen by the caller and may lie
  // beyond the end of the view. A position outside either limit means that no number is present;
  // it is not an error here.
  if (ptr < 0 || ptr > max || ptr >= Length(s)) return false;
  if (Is_Digit(s[ptr])) return true;
  // An equals sign counts only if a digit follows it within both limits. With "-j=4" and ptr at 2
  // the answer is true for max 3 but false for max 2, and "-j=" is false for any max.
  return ptr < max && ptr + 1 < Length(s) && s[ptr] == '=' && Is_Digit(s[ptr + 1]);
}

// Reads an unsigned decimal number at ptr, with an optional equals sign before it, and leaves ptr
// on the first character after the digits. For "-j12x" with ptr 2 and max 4 it returns 12 and
// leaves ptr at 4, so the caller can go on with "x". The character c serves only to name the
// switch in an error message.
int32_t Scan_Natural(std::string_view s, int32_t max, int32_t& ptr, char c) {
  if (!Natural_Present(s, max, ptr)) {
    // The scan relies on this call not returning: the next statement reads s[ptr] without checking
    // the index again.
    Osint::Fail_Tool(std::string("missing numeric value for switch: ") + c);
  }
  // Natural_Present has already made sure that a digit follows the equals sign, so the loop below
  // reads at least one digit and a returned 0 means that a zero was written.
  if (s[ptr] == '=') ++ptr;
  // Takes the smaller of max and the last valid index, so the loop can neither pass the caller's
  // limit nor run off the view.
  int32_t last = max < Length(s) ? max : Length(s) - 1;
  int32_t value = 0;
  while (ptr <= last && Is_Digit(s[ptr])) {
    value = value * 10 + (s[ptr] - '0');
    ++ptr;
    // The limit is tested after each digit rather than once at the end, so a long run of digits
    // stops as soon as it passes Max_Switch_Value. The largest intermediate result is ten times
    // that limit plus nine, which must fit in int32_t if the limit is ever raised.
    if (value > Max_Switch_Value) {
      Osint::Fail_Tool(std::string("numeric value out of range for switch: ") + c);
    }
  }
  return value;
}

// Same reading rules and same movement of ptr as Scan_Natural, but zero is refused, however it is
// written: "0", "=0" and "000" all fail. The zero check comes after the scan, so a missing number
// is still reported as missing and not as out of range.
int32_t Scan_Positive(std::string_view s, int32_t max, int32_t& ptr, char c) {
  int32_t value = Scan_Natural(s, max, ptr, c);
  if (value == 0) {
    Osint::Fail_Tool(std::string("numeric value out of range for switch: ") + c);
  }
  return value;
}

// ------------------------------------------------------------------ banner

void Show_Version_Help_Lines() {
  // These two entries and the blank line after them are meant to stand directly under a heading
  // such as the one in Show_Build_Usage. Their text starts in column 15, and entries added beside
  // them have to be padded by hand.
  Put_String_Line("  --version   Display version and exit");
  Put_String_Line("  --help      Display usage and exit");
  Put_Line_End();
}

void Put_Rights_Notice(std::string_view first_year) {
  Put_String(Rights_Lead_In);
  Put_String(first_year);
  Put_String("-");
  Put_String(Release_Year);
  Put_String(", ");
  Put_String(Version_Info::Rights_Holder_Text());
}

// Writes two lines: the tool name with its version, then the rights notice. The version is a
// parameter, so a caller can show one other than Version_Info::Version_String, which is what
// Answer_Version_And_Help passes.
void Show_Version(std::string_view tool_name, std::string_view first_year,
                  std::string_view version) {
  Put_String(tool_name);
  Put_String(" ");
  Put_String(version);
  Put_Line_End();
  Put_Rights_Notice(first_year);
  Put_Line_End();
}

// Returns to the caller only when neither word is among the arguments; otherwise it prints the
// answer and ends the program with success. Call it before work that must not happen on a mere
// request for help. show_usage is called without a null test, and only when "--help" is given
// without "--version".
void Answer_Version_And_Help(const std::vector<std::string>& arguments, std::string_view tool_name,
                             std::string_view first_year, void (*show_usage)()) {
  bool version = false;
  bool help = false;
  // The whole list is read before anything is written, so the order of the words doesn't matter:
  // "--help --version" prints the version, just as "--version --help" does. Each argument must
  // equal the word exactly, and one such word anywhere in the list is enough, even after other
  // switches.
  for (const std::string& a : arguments) {
    version = version || a == "--version";
    help = help || a == "--help";
  }
  // Leaves before the output is touched, so an ordinary run keeps the output selection it had.
  if (!version && !help) return;
  Output::Select_Standard_Output();
  if (version) {
    Show_Version(tool_name, first_year, Version_Info::Version_String());
    Put_String(Version_Info::Free_Software_Notice());
    Put_Line_End();
    Put_Line_End();
  } else {
    show_usage();
    Put_Line_End();
    Put_Bug_Report_Line();
  }
  // The text goes through a buffer, so it is flushed before the program ends instead of counting
  // on the termination call to do it.
  Output::Flush_Buffer();
  Osint::Terminate_With_Code(Osint::E_Success);
}

// Adapts the arguments of main to the list form. Copying starts at index 1 because argv[0] is the
// program name and not an argument; with argc of 0 or 1 the list is empty and the call simply
// returns.
void Answer_Version_And_Help(int argc, char** argv, std::string_view tool_name,
                             std::string_view first_year, void (*show_usage)()) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  Answer_Version_And_Help(arguments, tool_name, first_year, show_usage);
}

// Writes one complete line. Answer_Version_And_Help puts it after the usage text only, not after
// the version.
void Put_Bug_Report_Line() {
  Put_String("Report bugs to ");
  Put_String_Line(Bug_Report_Address);
}

// Writes the left column of a usage line: two blanks, a dash, the prefix and the name, padded so
// that the text begins after 12 characters. With prefix "vorn", the name "a" gets 9 - 4 - 1 = 4
// blanks and "ec=?" gets 1.
void Put_Switch_Name(std::string_view name, std::string_view prefix) {
  Put_String("  -");
  Put_String(prefix);
  Put_String(name);
  int32_t pad = 9 - Length(prefix) - Length(name);
  // A name that fills the column or exceeds it gets no blanks at all. A prefix and name of nine or
  // more characters must therefore bring their own separation, as the 13-character names in
  // Plain_Compiler_Switches do.
  if (pad > 0) Output::Put_Spaces(pad);
}

// ------------------------------------------------------------ usage texts

namespace {

// One row of a usage table. The views don't own their text, which works here because the tables
// are built from string literals that live as long as the program.
struct Usage_Line {
  std::string_view Name;
  std::string_view Text;
};

// A line whose text ends in a blank keeps it: the blank is part of the line.
void End_Usage_Line(std::string_view text) {
  // The empty test has to come first, since back() on an empty view is undefined. Two texts that
  // take this branch are the one for "Lnn" in Style_Parameters and the one for "o?" in
  // Compiler_Switches; trimming them would change the printed output.
  if (!text.empty() && text.back() == ' ') {
    Output::Put_Line_End_Keep_Blanks();
  } else {
    Put_Line_End();
  }
}

// The four switches written with an empty prefix; each name carries its own
// padding to 13 characters.
constexpr Usage_Line Plain_Compiler_Switches[] = {
    {"g            ", "Generate debugging information"},
    {"Idir         ", "Specify source files search path"},
    {"I-           ", "Do not look for sources in current directory"},
    {"O[0123]      ", "Control the optimization level"},
};

// The parameter lines that follow "Vxx", "wxx" and "yxx": the parameter with
// its markers, padded to 5 characters, after eight blanks.
constexpr Usage_Line Validity_Parameters[] = {
    {"a", "turn on all validity checking options"},
    {"c", "turn on checking for copies"},
    {"C", "turn off checking for copies"},
    {"d", "turn on default (RM) checking"},
    {"D", "turn off default (RM) checking"},
    {"e", "turn on checking for elementary components"},
    {"E", "turn off checking for elementary components"},
    {"f", "turn on checking for floating-point"},
    {"F", "turn off checking for floating-point"},
    {"i", "turn on checking for in params"},
    {"I", "turn off checking for in params"},
    {"m", "turn on checking for in out params"},
    {"M", "turn off checking for in out params"},
    {"n", "turn off all validity checks (including RM)"},
    {"o", "turn on checking for operators/attributes"},
    {"O", "turn off checking for operators/attributes"},
    {"p", "turn on checking for parameters"},
    {"P", "turn off checking for parameters"},
    {"r", "turn on checking for returns"},
    {"R", "turn off checking for returns"},
    {"s", "turn on checking for subscripts"},
    {"S", "turn off checking for subscripts"},
    {"t", "turn on checking for tests"},
    {"T", "turn off checking for tests"},
};

// The first two rows are the legend for the markers that follow the letters, so "b+" is the
// parameter "b" with the "+" marker and not a two-character parameter. Markers count towards the
// name's width. Lower case usually turns a warning on and upper case turns it off, but not
// throughout: "E" treats run-time warnings as errors and "s" suppresses everything. The table is
// only printed; no switch is interpreted from it.
constexpr Usage_Line Warning_Parameters[] = {
    {"*", "indicates default setting"},
    {"+", "indicates warning flag included in -vornwa"},
    {"a", "turn on all info/warnings marked below with +"},
    {"A", "turn off all optional info/warnings"},
    {".a*+", "turn on warnings for failing assertion"},
    {".A", "turn off warnings for failing assertion"},
    {"_a*+", "turn on warnings for anonymous allocators"},
    {"_A", "turn off warnings for anonymous allocators"},
    {"b+", "turn on warnings for fixed-point values that are not multiples of small"},
    {"B*", "turn off warnings for fixed-point values that are not multiples of small"},
    {".b*+", "turn on warnings for biased representation"},
    {".B", "turn off warnings for biased representation"},
    {"c+", "turn on warnings for constant conditional"},
    {"C*", "turn off warnings for constant conditional"},
    {".c+", "turn on warnings for unrepped components"},
    {".C*", "turn off warnings for unrepped components"},
    {"_c*", "turn on warnings for unknown Compile_Time_Warning"},
    {"_C", "turn off warnings for unknown Compile_Time_Warning"},
    {"d", "turn on warnings for implicit dereference"},
    {"D*", "turn off warnings for implicit dereference"},
    {".d", "turn on tagging of warnings with their switch"},
    {".D*", "turn off tagging of warnings with their switch"},
    {"e", "treat all warnings (but not info) as errors"},
    {".e", "turn on every optional info/warning (no exceptions)"},
    {"E", "treat all run-time warnings as errors"},
    {"f+", "turn on warnings for unreferenced formal"},
    {"F*", "turn off warnings for unreferenced formal"},
    {".f", "turn on warnings for suspicious Subp'Access"},
    {".F*", "turn off warnings for suspicious Subp'Access"},
    {"g*+", "turn on warnings for unrecognized pragma"},
    {"G", "turn off warnings for unrecognized pragma"},
    {".g", "turn on the tool set's own warning settings"},
    {"h", "turn on warnings for hiding declarations"},
    {"H*", "turn off warnings for hiding declarations"},
    {".h", "turn on warnings for holes in records"},
    {".H*", "turn off warnings for holes in records"},
    {"i*+", "turn on warnings for implementation unit"},
    {"I", "turn off warnings for implementation unit"},
    {".i*+", "turn on warnings for overlapping actuals"},
    {".I", "turn off warnings for overlapping actuals"},
    {"j+", "turn on warnings for obsolescent features"},
    {"J*", "turn off warnings for obsolescent features"},
    {".j+", "turn on warnings for late dispatching primitives"},
    {".J*", "turn off warnings for late dispatching primitives"},
    {"k+", "turn on warnings on constant variable"},
    {"K*", "turn off warnings on constant variable"},
    {".k", "turn on warnings for standard entity redefinition"},
    {".K*", "turn off warnings for standard entity redefinition"},
    {"l", "turn on warnings for elaboration problems"},
    {"L*", "turn off warnings for elaboration problems"},
    {".l", "turn on info messages for inherited aspects"},
    {".L*", "turn off info messages for inherited aspects"},
    {"m+", "turn on warnings for variable assigned but not read"},
    {"M*", "turn off warnings for variable assigned but not read"},
    {".m*+", "turn on warnings for suspicious modulus value"},
    {".M", "turn off warnings for suspicious modulus value"},
    {"n*", "normal warning mode (cancels -vornws/-vornwe)"},
    {".n", "turn on info messages for atomic synchronization"},
    {".N*", "turn off info messages for atomic synchronization"},
    {"o*", "turn on warnings for address clause overlay"},
    {"O", "turn off warnings for address clause overlay"},
    {".o", "turn on warnings for out parameters assigned but not read"},
    {".O*", "turn off warnings for out parameters assigned but not read"},
    {"p+", "turn on warnings for pragma Inline without effect"},
    {"P*", "turn off warnings for pragma Inline without effect"},
    {".p+", "turn on warnings for suspicious parameter order"},
    {".P*", "turn off warnings for suspicious parameter order"},
    {"_p", "turn on warnings for pedantic checks"},
    {"_P", "turn off warnings for pedantic checks"},
    {"q*+", "turn on warnings for missing parentheses that may mislead"},
    {"Q", "turn off warnings for missing parentheses that may mislead"},
    {".q+", "turn on warnings for questionable layout of record types"},
    {".Q*", "turn off warnings for questionable layout of record types"},
    {"_q", "turn on warnings for ignored equality operators"},
    {"_Q*", "turn off warnings for ignored equality operators"},
    {"r+", "turn on warnings for redundant construct"},
    {"R*", "turn off warnings for redundant construct"},
    {".r+", "turn on warnings for object renaming function"},
    {".R*", "turn off warnings for object renaming function"},
    {"_r", "turn on warnings for components out of order"},
    {"_R", "turn off warnings for components out of order"},
    {"s", "suppress all info/warnings"},
    {".s", "turn on warnings for overridden size clause"},
    {".S*", "turn off warnings for overridden size clause"},
    {"_s+", "turn on warnings for ineffective predicate test"},
    {"_S*", "turn off warnings for ineffective predicate test"},
    {"t", "turn on warnings for deleted code"},
    {"T*", "turn off warnings for deleted code"},
    {".t*+", "turn on warnings for suspicious contract"},
    {".T", "turn off warnings for suspicious contract"},
    {"u+", "turn on warnings for unused entity"},
    {"U*", "turn off warnings for unused entity"},
    {".u", "turn on warnings for unordered enumeration"},
    {".U*", "turn off warnings for unordered enumeration"},
    {"v*+", "turn on warnings for unassigned variable"},
    {"V", "turn off warnings for unassigned variable"},
    {".v*+", "turn on info messages for reverse bit order"},
    {".V", "turn off info messages for reverse bit order"},
    {"w*+", "turn on warnings for assumed low bound of string parameters"},
    {"W", "turn off warnings for assumed low bound of string parameters"},
    {".w", "turn on warnings on pragma Warnings Off"},
    {".W*", "turn off warnings on pragma Warnings Off"},
    {"x*+", "turn on warnings for export/import"},
    {"X", "turn off warnings for export/import"},
    {".x+", "turn on warnings for non-local exception"},
    {".X*", "turn off warnings for non-local exception"},
    {"y*+", "turn on warnings for Ada compatibility issues"},
    {"Y", "turn off warnings for Ada compatibility issues"},
    {".y", "turn on info messages for why a package needs a body"},
    {".Y*", "turn off info messages for why a package needs a body"},
    {"z*+", "turn on warnings for suspicious unchecked conversion"},
    {"Z", "turn off warnings for suspicious unchecked conversion"},
    {".z*+", "turn on warnings for size not a multiple of alignment"},
    {".Z", "turn off warnings for size not a multiple of alignment"},
};

// The rows are printed in this order. "-" and "+" come last because they are modifiers: they
// change how the letters after them in the same switch are taken. The blank at the end of the
// "Lnn" text is deliberate and is kept by End_Usage_Line.
constexpr Usage_Line Style_Parameters[] = {
    {"1-9", "check indentation"},
    {"a", "check attribute casing"},
    {"A", "check array attribute indexes"},
    {"b", "check no blanks at end of lines"},
    {"B", "check no use of AND/OR for boolean expressions"},
    {"c", "check comment format (two spaces)"},
    {"C", "check comment format (one space)"},
    {"d", "check no DOS line terminators"},
    {"D", "check declared identifiers in mixed case"},
    {"e", "check end/exit labels present"},
    {"f", "check no form feeds/vertical tabs in source"},
    {"g", "check standard style rules, same as ydISux"},
    {"h", "check no horizontal tabs in source"},
    {"i", "check if-then layout"},
    {"I", "check mode in"},
    {"k", "check casing rules for keywords"},
    {"l", "check reference manual layout"},
    {"Lnn", "check max nest level < nn "},
    {"m", "check line length <= 79 characters"},
    {"Mnn", "check line length <= nn characters"},
    {"n", "check casing of package Standard identifiers"},
    {"N", "turn off all checks"},
    {"o", "check subprogram bodies in alphabetical order"},
    {"O", "check overriding indicators"},
    {"p", "check pragma casing"},
    {"r", "check casing for identifier references"},
    {"s", "check separate subprogram specs present"},
    {"S", "check separate lines after THEN or ELSE"},
    {"t", "check token separation rules"},
    {"u", "check no unnecessary blank lines"},
    {"x", "check extra parentheses around conditionals"},
    {"y", "turn on default style checks"},
    {"z", "check extra parentheses (operator precedence)"},
    {"-", "subtract (turn off) subsequent checks"},
    {"+", "add (turn on) subsequent checks"},
};

// Says which parameter table is printed beneath a compiler switch. A new value needs both a table
// and a case in Show_Compiler_Usage.
enum class Parameters { None, Validity, Warning, Style };

// A usage row that may have a parameter table attached. List defaults to None, so plain entries
// give just a name and a text, and only "Vxx", "wxx" and "yxx" name a table.
struct Compiler_Switch {
  std::string_view Name;
  std::string_view Text;
  Parameters List = Parameters::None;
};

// The switches written with the prefix "vorn", in their order.  The text of
// "W?" is built from the encoding letters.
constexpr Compiler_Switch Compiler_Switches[] = {
    {"a", "Enable assertions: pragma Assert and pragma Debug take effect"},
    {"A", "Avoid processing vorn.adc, if present file will be ignored"},
    {"b", "Brief messages on standard error, even in verbose mode"},
    {"B", "Assume all values are valid, except where 'Valid is applied"},
    {"c", "Check syntax and semantics only (no code generation)"},
    {"C", "Generate Quillmap intermediate format (no code generation)"},
    {"d?", "Compiler debug option ? ([.]a-z,A-Z,0-9), see debug"},
    {"D", "Debug the expanded code instead of the source (lines up to 72)"},
    {"Dnn", "Debug the expanded code instead of the source (lines up to nn)"},
    {"eA", "Check actual parameters for aliasing"},
    {"ec=?", "Specify configuration pragmas file, e.g. -vornec=/x/f.adc"},
    {"eC", "Generate Quillmap messages only (no code generation)"},
    {"ed", "No synchronization of atomic variables"},
    {"eD?", "Define a preprocessing symbol, e.g. -vorneDsym=val"},
    {"eE", "Add extra details to exception messages"},
    {"ef", "Full source path names in brief messages"},
    {"eF", "Check floating-point results for overflow and division by zero"},
    {"eG", "Write the preprocessed source"},
    {"eH", "Legacy elaboration model"},
    {"einn", "Allow at most nn instantiations"},
    {"eInn", "Index in multi-unit source, e.g. -vorneI2"},
    {"el", "Info messages on implicit Elaborate[_All] pragmas"},
    {"eL", "List the elaboration dependencies found"},
    {"em=?", "Specify mapping file, e.g. -vornem=mapping"},
    {"ep=?", "Specify preprocessing data file, e.g. -vornep=prep.data"},
    {"eP", "Report Pure/Preelaborate violations as warnings"},
    {"eS", "Write source coverage obligations"},
    {"et=?", "Write target parameters to file ?, e.g. -vornet=tdep"},
    {"eT=?", "Read target parameters from file ?, e.g. -vorneT=tdep"},
    {"eu", "Ignore unknown style, validity and warning letters"},
    {"eV", "Check the validity of subprogram parameters"},
    {"eY", "Ignore every pragma Style_Checks of the source"},
    {"E", "Dynamic elaboration model"},
    {"f", "Full errors: all details, every undefined reference"},
    {"F", "Upper-case all external names of imports and exports"},
    {"g", "Tool-set library mode: internal style checks and warnings"},
    {"G", "Write the expanded code as source (lines up to 72)"},
    {"Gnn", "Write the expanded code as source (lines up to nn)"},
    {"h", "Output this usage (help) information"},
    {"H", "Stop after the front end (no code generation)"},
    {"i?", "Identifier char set (?=1/2/3/4/5/8/9/p/f/n/w)"},
    {"I", "Ignore representation clauses"},
    {"jnn", "Wrap messages to lines of nn characters"},
    {"J", "Relaxed elaboration model"},
    {"k", "Limit file names to nn characters (k = krunch)"},
    {"l", "Write a full source listing with the messages in it"},
    {"l=f", "Write the full source listing to file f"},
    {"L", "Show the source lines in -vornG and -vornD output"},
    {"mnn", "Limit number of detected errors/warnings to nn (1-999999)"},
    {"n[?]", "Inline across units (?=1/2 for moderate/full)"},
    {"o0", "No overflow checks"},
    {"o", "Overflow checks in STRICT mode (same as -vorno1)"},
    {"o?", "Enable overflow checks in STRICT/MINIMIZED/ELIMINATED (1/2/3) mode "},
    {"o??", "Overflow checks, general and assertion modes (1/2/3 each)"},
    {"p", "Suppress all run-time checks"},
    {"q", "Go on to semantic analysis after syntax errors"},
    {"Q", "Write library information even after errors"},
    {"r", "Check the reference manual layout"},
    {"R?", "List rep info (?=0/1/2/3/4/e/m for none/types/all/sym/cg/ext/mech)"},
    {"R?j", "List rep info in JSON form"},
    {"R?s", "List rep info to a .rep file instead of standard output"},
    {"s", "Check syntax only"},
    {"S", "List package Standard"},
    {"Tnn", "Multiply the initial size of compiler tables by nn"},
    {"u", "List the units of this compilation"},
    {"U", "Tag every message with its kind"},
    {"v", "Verbose messages with source lines on standard output"},
    {"Vxx",
     "Enable selected validity checking mode, xx = list of parameters:", Parameters::Validity},
    {"wxx", "Enable selected warning modes, xx = list of parameters:", Parameters::Warning},
    {"W?", ""},
    {"x", "No cross-reference information"},
    {"X", "Allow language extensions"},
    {"y", "Enable default style checks (same as -vorny3abcefhiklmnprst)"},
    {"yxx", "Enable selected style checks xx = list of parameters:", Parameters::Style},
    {"yN", "Turn off every style check set so far"},
    {"zc", "Generate caller stubs for distribution"},
    {"zr", "Generate receiver stubs for distribution"},
    {"83", "Ada 83 mode"},
    {"95", "Ada 95 mode"},
    {"2005", "Ada 2005 mode"},
    {"2012", "Ada 2012 mode (default)"},
    {"2022", "Ada 2022 mode"},
    {"-p", "Cancel effect of previous -vornp switch"},
};

// The array is taken by reference so that its size N is deduced, which lets one function print
// tables of different lengths with no separate count to keep in step.
template <size_t N>
void Show_Parameters(const Usage_Line (&lines)[N]) {
  for (const Usage_Line& line : lines) {
    Output::Put_Spaces(8);
    Put_String(line.Name);
    // There is no guard against a negative count here, so names must stay within five characters.
    // The longest in the tables, such as ".a*+", have four and leave one blank; "a" leaves four.
    // Texts thus line up after 8 + 5 = 13 characters.
    Output::Put_Spaces(5 - Length(line.Name));
    Put_String(line.Text);
    End_Usage_Line(line.Text);
  }
}

// Builds the text of the "W?" entry from Wide_Chars::Encoding_Letter, so the letters shown come
// from the encoding code itself and aren't repeated here. It writes six letters with five slashes
// between them and ends the line. The bounds 1 to 6 are fixed in the loop and must follow the set
// of encoding methods.
void Show_Wide_Character_Methods() {
  Put_String("Wide character encoding method (?=");
  for (uint8_t method = 1; method <= 6; ++method) {
    if (method > 1) Put_String("/");
    Output::Put_Char(Wide_Chars::Encoding_Letter(method));
  }
  Put_String(")");
  Put_Line_End();
}

// The head names the build tool when the program is installed under its
// name (either in lower or in upper case).
bool Named_As_Build_Tool() {
  // Has to come before the buffer is read, because the name is picked up from
  // Namet::Shared_Name_Buffer. That buffer is shared, so any name a caller was keeping there
  // should not be relied on after this call.
  Osint::Load_Program_Name();
  std::string_view name = Namet::Shared_Name_Buffer.Text();
  // Protects the subtraction below: with fewer than eight characters, size() - 8 would wrap and
  // substr would throw. A name of exactly eight is compared in full.
  if (name.size() <= 7) return false;
  // Only the last eight characters are compared, so a name with something in front, such as
  // "cross-vornmake", still counts as the build tool. Mixed case such as "Vornmake" does not.
  std::string_view tail = name.substr(name.size() - 8);
  return tail == "vornmake" || tail == "VORNMAKE";
}

}  // namespace

// Prints a heading, the plain switches and then the "vorn" switches with their parameter tables.
// Under the build tool's name the heading introduces a section of a longer help text; under any
// other name it is a full usage line with the program name.
void Show_Compiler_Usage() {
  if (Named_As_Build_Tool()) {
    Put_Line_End();
    Put_String_Line("Compiler switches (passed to the compiler by vornmake):");
    Put_Line_End();
  } else {
    Put_String("Usage: ");
    Osint::Put_Program_Name();
    Put_String(" switches sfile");
    Put_Line_End();
    Put_Line_End();
    Put_String_Line("  sfile     Source file name");
    Put_Line_End();
  }

  // The prefix is empty and each name is already 13 characters wide, so Put_Switch_Name calculates
  // 9 - 0 - 13 = -4 and adds nothing. These texts therefore start after 16 characters, while those
  // of the "vorn" switches start after 12.
  for (const Usage_Line& line : Plain_Compiler_Switches) {
    Put_Switch_Name(line.Name, "");
    Put_String_Line(line.Text);
  }
  Put_Line_End();

  for (const Compiler_Switch& sw : Compiler_Switches) {
    Put_Switch_Name(sw.Name, "vorn");
    // The table holds an empty text for this entry, and the helper writes both the text and the
    // line end. Without the continue, a blank line would follow. The match is by name, so renaming
    // the row means changing this test too.
    if (sw.Name == "W?") {
      Show_Wide_Character_Methods();
      continue;
    }
    Put_String(sw.Text);
    End_Usage_Line(sw.Text);
    // The parameter table comes directly after the line that announces it, before the next switch.
    // Leaving out a default lets compilers that check enum switches warn when a value of
    // Parameters has no case.
    switch (sw.List) {
      case Parameters::None:
        break;
      case Parameters::Validity:
        Show_Parameters(Validity_Parameters);
        break;
      case Parameters::Warning:
        Show_Parameters(Warning_Parameters);
        break;
      case Parameters::Style:
        Show_Parameters(Style_Parameters);
        break;
    }
  }
}

// Prints the build tool's complete help: the usage line, its own switches, the path and
// pass-through switches, and finally those of the compiler. It neither selects an output nor
// flushes, so it can be handed to Answer_Version_And_Help as show_usage.
void Show_Build_Usage() {
  Put_String("Usage: ");
  Osint::Put_Program_Name();
  Put_String("  opts  name  ");
  Put_String("{[-cargs opts] [-bargs opts] [-largs opts] [-margs opts]}");
  Put_Line_End();
  Put_Line_End();
  Put_String_Line(
      "  name is one or more file name from which you can omit the .adb or .ads suffix");
  Put_Line_End();
  Put_String_Line("vornmake switches:");
  // "--version" and "--help" come first under the heading, and the blank line this call adds
  // separates them from the table below.
  Show_Version_Help_Lines();

  // Each row is a finished line with its columns aligned by hand, unlike the compiler tables,
  // which are padded while printing. An empty row prints as a blank line between groups, and a row
  // that starts with deeper indentation continues the entry above it.
  static constexpr std::string_view Lines[] = {
      "  -Pproj   Build VORN Project File proj using WUXbuild",
      "           Treats all other switches as WUXbuild switches",
      "  -a       Consider all files, even readonly ali files",
      "  -b       Bind only",
      "  -B       Build, bind and link full project",
      "  -c       Compile only",
      "  -C       Cache source mappings: invoke compiler with temp mapping file",
      "  -C=mapp  Cache source mappings: invoke compiler with mapping file mapp",
      "  -d       Display compilation progress",
      "  -D dir   Specify dir as the object directory",
      "  -eI      Index of unit in multi-unit source file",
      "  -eL      Follow symbolic links when processing project files",
      "  -eS      Echo commands to stdout instead of stderr",
      "  -f       Force recompilations of non predefined units",
      "  -F       Full project path name in brief error messages",
      "  -i       In place. Replace existing ali file, or put it with source",
      "  -jnum    Use nnn processes to compile",
      "  -k       Keep going after compilation errors",
      "  -l       Link only",
      "  -m       Minimal recompilation",
      "  -M       List object file dependences for Makefile",
      "  -n       Check objects up to date, output next file to compile if not",
      "  -o name  Choose an alternate executable name",
      "  -p       Create missing obj, lib and exec dirs",
      "  -q       Be quiet/terse",
      "  -R       Do not use a run_path_option when linking",
      "  -s       Recompile if compiler switches have changed",
      "  -u       Unique compilation, only compile the given files",
      "  -U       Unique compilation for all sources of all projects",
      "  -v       Display reasons for all (re)compilations",
      "  -vl      Verbose output (low verbosity)",
      "  -vm      Verbose output (medium verbosity)",
      "  -vh      Equivalent to -v (high verbosity)",
      "  -vPx     Specify verbosity when parsing VORN Project Files",
      "  -we      Treat all warnings as errors",
      "  -wn      Normal warning mode (cancels -we/-ws)",
      "  -ws      Suppress all warnings",
      "  -x       Allow compilation of needed units external to the projects",
      "  -Xnm=val Specify an external reference for VORN Project Files",
      "  -z       No main subprogram (zero main)",
      "",
      "  --create-map-file   Create map file mainprog.map",
      "  --create-map-file=mapfile",
      "                      Create map file mapfile",
      "  --keep-temp-files   Keep temporary files",
      "  --ZQL=command       Use this zql command",
      "  --VORNBIND=command  Use this vornbind command",
      "  --VORNLINK=command  Use this vornlink command",
      "",
      "Project, Source and Library search path switches:",
      "  -aPdir    Add directory dir to project search path",
      "  -aLdir    Skip missing library sources if ali in dir",
      "  -Adir     like -aLdir -aIdir",
      "  -aOdir    Specify library/object files search path",
      "  -aIdir    Specify source files search path",
      "  -Idir     Like -aIdir -aOdir",
      "  -I-       Don't look for sources & library files in the default directory",
      "  -Ldir     Look for program libraries also in dir",
      "  -nostdinc Don't look for sources in the system default directory",
      "  -nostdlib Don't look for library files in the system default directory",
      "  --RTS=dir specify the default source and object search path",
      "  --subdirs=dir real obj/lib/exec dirs are subdirs",
      "  --source-info=file specify a source info file",
      "  --unchecked-shared-lib-imports",
      "            Allow shared libraries to import static libraries",
      "",
      "To pass an arbitrary switch to the Compiler, Binder or Linker:",
      "  -cargs opts   opts are passed to the compiler",
      "  -bargs opts   opts are passed to the binder",
      "  -largs opts   opts are passed to the linker",
      "  -margs opts   opts are passed to vornmake",
  };
  for (std::string_view line : Lines) Put_String_Line(line);
  // The compiler's switches are listed here as well because they can be given to the build tool
  // and passed on. No blank line is written first, since the heading chosen for the build tool's
  // name begins with one.
  Show_Compiler_Usage();
}

}  // namespace Switch
