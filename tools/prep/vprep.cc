#include "tools/prep/vprep.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/atomic_file.h"
#include "core/core_units.h"
#include "core/csets.h"
#include "core/err_vars.h"
#include "core/file_services.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/program.h"
#include "core/snames.h"
#include "core/unicode.h"
#include "core/version_info.h"
#include "core/widechar.h"
#include "libinfo/checksum_scanner.h"
#include "source/errutil.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/source_units.h"
#include "source/stringt.h"
#include "source/uintp.h"
#include "toolkit/switch.h"
#include "tools/prep/prep.h"
#include "tree/tree_units.h"

namespace VPrep {

using namespace Scans;
using Types::Source_Ptr;

Name_Id Input_File_Name = Types::No_Name;
Name_Id Output_File_Name = Types::No_Name;
Name_Id Definition_File_Name = Types::No_Name;
Name_Id Input_Directory = Types::No_Name;
Name_Id Output_Directory = Types::No_Name;

namespace {

// A line wider than the scanner can take: the run cannot go on.
struct Line_Too_Long {};

bool Banner_Shown = false;

// ---------------------------------------------------------------------------
// The scanner's messages.  The token scanner itself posts none: what it
// skipped or read leniently is checked here, after each token, from the
// text between the previous token and this one and from the token's own
// text.

inline unsigned char At(Source_Ptr p) { return Sinput::Char_At(Sinput::Scanned_Text, p); }

void Post(std::string_view message, Source_Ptr location) {
  Errutil::Post_Message_At(message, location);
}

inline bool Is_Letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool Is_Digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool Is_Line_End(unsigned char c) { return c >= 0x0A && c <= 0x0D; }

// A wide-character sequence at P, as the token scanner recognises one.
bool Wide_Sequence_At(Source_Ptr p) {
  const unsigned char c = At(p);
  if (c == 0x1B) return Opt::Wide_Char_Method == 1;
  if (c >= 0x80) return Opt::Upper_Half_Is_Encoding;
  return c == '[' && At(p + 1) == '"' && Csets::Identifier_Char_Table[At(p + 2)];
}

// Decodes the sequence at P: true with P after it, or false with P at the
// character that broke it.
bool Decode_Wide(Source_Ptr& p, Types::Character_Code& code) {
  bool bad;
  Wide_Chars::Read_Wide_Char(Sinput::Scanned_Text, p, code, bad);
  return !bad;
}

inline bool Is_Bidirectional(Types::Character_Code code) {
  return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Not a graphic character: a control, private-use or surrogate code, or
// the last two positions of a plane.
bool Is_Non_Graphic(Types::Character_Code code) {
  const Unicode::General_Category cat = Unicode::Category_Of(code);
  return cat == Unicode::Cc || cat == Unicode::Co || cat == Unicode::Cs ||
         (code & 0xFFFE) == 0xFFFE;
}

// A format effector other than the horizontal tab and the line ends, which
// end a literal before it: next line, and the line and paragraph
// separators.  Only from Ada 2005 on is next line one.
bool Is_Other_Format_Effector(Types::Character_Code code) {
  if (Opt::Language_Version_In_Force < Opt::Ada_2005) return false;
  if (code == 0x85) return true;
  const Unicode::General_Category cat = Unicode::Category_Of(code);
  return cat == Unicode::Zl || cat == Unicode::Zp;
}

constexpr std::string_view Format_Effector_In_String = "format effector not allowed in string";

// The wide character of a string or character literal at P (a sequence
// starts there); P moves past what the scanner took for it.  A string
// names its format-effector message; a character literal has none.
void Check_Literal_Wide_Char(Source_Ptr& p, std::string_view non_graphic,
                             std::string_view format_effector = {}) {
  const Source_Ptr start = p;
  Types::Character_Code code;
  if (!Decode_Wide(p, code)) {
    Post("illegal wide character", start);
    ++p;  // the scanner passes over the character that broke it
    return;
  }
  if (Is_Bidirectional(code))
    Post("??bidirectional wide character", start);
  else if (!format_effector.empty() && Is_Other_Format_Effector(code))
    Post(format_effector, start);
  else if (Opt::Language_Version_In_Force >= Opt::Ada_2005 && Is_Non_Graphic(code))
    Post(non_graphic, start);
}

// What lies between the end of the previous token and this one: blanks,
// tabs, a stray end-of-file character, comments, and characters skipped.
void Check_Gap(Source_Ptr from, Source_Ptr to) {
  const Source_Ptr last = Sinput::Scanned_Text.Last;
  for (Source_Ptr p = from; p < to && p <= last; ++p) {
    unsigned char c = At(p);
    if (c == ' ' || c == '\t' || c == Sinput::End_Of_File_Character) continue;
    if (c == '-' && At(p + 1) == '-') {
      for (p += 2; p < to && !Is_Line_End(At(p)) && p < last; ++p) {
        unsigned char k = At(p);
        if ((k < 0x20 && k != '\t') || k == 0x7F) {
          Post("illegal character", p);
        } else if ((k == '[' && At(p + 1) == '"') || (k >= 0x80 && Opt::Upper_Half_Is_Encoding)) {
          // A wide character: the bidirectional formatting ones are flagged.
          Source_Ptr q = p;
          Types::Character_Code code;
          bool bad;
          Wide_Chars::Read_Wide_Char(Sinput::Scanned_Text, q, code, bad);
          if (bad || q <= p) continue;
          if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069))
            Post("??bidirectional wide character", p);
          p = q - 1;
        }
      }
      return;
    }
    if (c == '.' && Is_Digit(At(p + 1))) {
      Post("numeric literal cannot start with point", p);
      continue;
    }
    if (Wide_Sequence_At(p)) {
      // A wide character where a token would start: a blank or a format
      // character is passed over; any other is not part of a token.
      Source_Ptr q = p;
      Types::Character_Code code;
      if (!Decode_Wide(q, code)) {
        Post("illegal wide character", p);
        p = q;
        continue;
      }
      const Unicode::General_Category cat = Unicode::Category_Of(code);
      if (cat != Unicode::Zs && cat != Unicode::Cf) Post("illegal character", p);
      p = q - 1;
      continue;
    }
    Post("illegal character", p);
  }
}

// A wide character in an identifier must be a letter, a digit, a mark, a
// connector punctuation or a format character, and the first must be a
// letter; connectors and underlines stand alone, and none ends it.
void Check_Identifier_Wide_Chars(Source_Ptr first, Source_Ptr last) {
  enum class Previous : uint8_t { Other, Underline, Punctuation } previous = Previous::Other;
  for (Source_Ptr p = first; p <= last; ++p) {
    if (!Wide_Sequence_At(p)) {
      if (At(p) == '_' && previous == Previous::Punctuation)
        Post("underline cannot follow punctuation character", p);
      previous = At(p) == '_' ? Previous::Underline : Previous::Other;
      continue;
    }
    Source_Ptr q = p;
    Types::Character_Code code;
    if (!Decode_Wide(q, code)) {
      Post("invalid wide character in identifier", p);
      previous = Previous::Other;
      continue;
    }
    const Unicode::General_Category cat = Unicode::Category_Of(code);
    const bool latin = code < 256 && Csets::Identifier_Char_Table[code];
    if (latin || Unicode::Is_Letter(code) || Unicode::Changed_By_NFKC(code)) {
      previous = Previous::Other;
    } else if (cat == Unicode::Pc) {
      if (p == first)
        Post("identifier cannot start with punctuation", p);
      else if (previous == Previous::Underline)
        Post("punctuation character cannot follow underline", p);
      else if (previous == Previous::Punctuation)
        Post("two consecutive punctuation characters not permitted", p);
      if (q > last) Post("identifier cannot end with punctuation character", p);
      previous = Previous::Punctuation;
    } else if (cat == Unicode::Nd || cat == Unicode::Mn || cat == Unicode::Mc) {
      if (p == first)
        Post(cat == Unicode::Nd ? "identifier may not start with digit"
                                : "identifier cannot start with mark character",
             p);
      previous = Previous::Other;
    } else if (cat == Unicode::Cf) {
      Post("identifier cannot contain other_format character", p);
      previous = Previous::Other;
    } else {
      Post("wide character not allowed in identifier", p);
      previous = Previous::Other;
    }
    p = q - 1;
  }
}

void Check_Identifier() {
  Source_Ptr first = Token_Position, last = Scan_Position - 1;
  Check_Identifier_Wide_Chars(first, last);
  unsigned char c = At(first);
  if (c == '_')
    Post("identifier cannot start with underline", first);
  else if (Is_Digit(c))
    Post("identifier cannot start with digit character", first);
  for (Source_Ptr p = first + 1; p <= last; ++p)
    if (At(p) == '_' && At(p - 1) == '_') {
      Post("two consecutive underlines not permitted", p);
      break;
    }
  if (last > first && At(last) == '_') Post("identifier cannot end with underline", last);
}

void Check_String() {
  const unsigned char q = At(Token_Position);
  if (q == '\'') {
    Post("missing apostrophe", Token_Position);
    return;
  }
  if (q == '%') Post("strings are delimited by double quote character", Token_Position);
  for (Source_Ptr p = Token_Position + 1; p < Scan_Position; ++p) {
    unsigned char c = At(p);
    if (c == q) {
      if (p + 1 < Scan_Position && At(p + 1) == q) {
        ++p;
        continue;
      }
      return;  // closed
    }
    if (Wide_Sequence_At(p)) {
      Check_Literal_Wide_Char(p, "(Ada 2005) non-graphic character not permitted in string literal",
                              Format_Effector_In_String);
      --p;
      continue;
    }
    if (c == '"' && q == '%')
      Post("quote not allowed in percent delimited string", p);
    else if (c >= 0x80 && Opt::Language_Version_In_Force == Opt::Ada_83)
      Post("(Ada 83) upper half character not allowed", p);
    else if (c == '\t')
      Post("horizontal tab not allowed in string", p);
    else if (Is_Other_Format_Effector(c))
      Post(Format_Effector_In_String, p);
    else if (c < 0x20 || c == 0x7F)
      Post("control character not allowed in string", p);
  }
  Post("missing string quote", Scan_Position);
}

inline int Extended_Digit_Value(unsigned char c) {
  if (Is_Digit(c)) return c - '0';
  const unsigned char l = c | 0x20;
  return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

void Check_Numeric_Literal() {
  const Source_Ptr first = Token_Position, end = Scan_Position;
  Source_Ptr p = first;
  int32_t base = 0;
  while (p < end && (Is_Digit(At(p)) || At(p) == '_')) {
    if (At(p) != '_' && base <= 100) base = base * 10 + (At(p) - '0');
    ++p;
  }
  if (p < end && (At(p) == '#' || At(p) == ':')) {
    const unsigned char delimiter = At(p);
    const unsigned char other = delimiter == '#' ? ':' : '#';
    if (base < 2 || base > 16) Post("base not 2-16", first);
    if (Extended_Digit_Value(At(p + 1)) < 0) {
      Post("extended digit expected", p + 1);
      return;
    }
    bool closed = false;
    bool point_seen = false;
    for (++p; p < end; ++p) {
      unsigned char c = At(p);
      if (c == '.') {
        if (point_seen) Post("duplicate point ignored", p);
        point_seen = true;
        continue;
      }
      if (c == delimiter) {
        closed = true;
        break;
      }
      if (c == other) {
        Post("based number delimiters must match", p);
        closed = true;
        break;
      }
      int d = Extended_Digit_Value(c);
      if (d >= base && base >= 2 && base <= 16) {
        Post("digit '>= base", p);
        break;
      }
    }
    if (!closed) Post(delimiter == '#' ? "missing '#" : "missing ':", end);
    if (closed) ++p;
  } else {
    // The fraction of a decimal literal; the scanner passes over a second
    // point that a digit follows.
    bool point_seen = false;
    for (; p < end && (Is_Digit(At(p)) || At(p) == '_' || At(p) == '.'); ++p) {
      if (At(p) != '.') continue;
      if (point_seen) Post("duplicate point ignored", p);
      point_seen = true;
    }
  }
  // The exponent, after the decimal digits or the closing delimiter.
  if (p < end && (At(p) == 'e' || At(p) == 'E')) {
    Source_Ptr q = p + 1;
    if (At(q) == '-' && Current_Token == TOK_INTEGER_LITERAL)
      Post("negative exponent not allowed for integer literal", q);
    if (At(q) == '+' || At(q) == '-') ++q;
    // An exponent must fit in 32 bits (the scanner's exponent value).
    int64_t exponent = 0;
    for (; q < end && (Is_Digit(At(q)) || At(q) == '_'); ++q)
      if (At(q) != '_' && exponent <= INT32_MAX) exponent = exponent * 10 + (At(q) - '0');
    if (exponent > INT32_MAX) Post("exponent too large", q);
  }
  if (Current_Token == TOK_REAL_LITERAL && At(end - 1) == '.')
    Post("real literal cannot end with point", end - 1);
  for (p = first; p < end; ++p)
    if (At(p) == '_' && !Is_Digit(At(p + 1)) && !Is_Letter(At(p + 1))) {
      Post("digit expected", p + 1);
      return;
    }
  if (Is_Letter(At(end)) || At(end) == '_')
    Post("delimiter required between literal and identifier", end);
}

// A delimiter written in another form than its own.
void Check_Delimiter() {
  const Source_Ptr first = Token_Position;
  const int32_t length = Scan_Position - first;
  const unsigned char c = At(first), d = At(first + 1);
  switch (Current_Token) {
    case TOK_ARROW:
      if (c == '-') Post("invalid token", first);
      break;
    case TOK_AT_SIGN:
      if (Opt::Language_Version_In_Force < Opt::Ada_2022) Post("target name", first);
      return;
    case TOK_EQUAL:
      if (length == 2) Post("== should be =", first);
      return;
    case TOK_NOT_EQUAL:
      if (c == '!') Post("'!= should be /=", first);
      break;
    case TOK_OR:
      if (c == '|') Post("\"'|'|\" should be `OR ELSE`", first);
      return;
    case TOK_AND:
      if (c == '&') Post("'&'& should be `AND THEN`", first);
      return;
    case TOK_COLON_EQUAL:
      if (d == '-') Post(":- should be :=", first);
      break;
    case TOK_LEFT_PAREN:
      if (c == '[') Post("illegal character, replaced by \"(\"", first);
      return;
    case TOK_RIGHT_PAREN:
      if (c == ']') Post("illegal character, replaced by \")\"", first);
      return;
    case TOK_LESS_EQUAL:
    case TOK_BOX:
    case TOK_LESS_LESS:
    case TOK_GREATER_EQUAL:
    case TOK_GREATER_GREATER:
    case TOK_DOT_DOT:
      break;
    default:
      return;
  }
  if (length == 3 && d == ' ') Post("no space allowed here", first + 1);
}

void Check_Token() {
  switch (Current_Token) {
    case TOK_IDENTIFIER:
      Check_Identifier();
      return;
    case TOK_STRING_LITERAL:
      Check_String();
      return;
    case TOK_CHAR_LITERAL:
      if (Source_Ptr p = Token_Position + 1; Wide_Sequence_At(p))
        Check_Literal_Wide_Char(
            p, "(Ada 2005) non-graphic character not permitted in character literal");
      return;
    case TOK_INTEGER_LITERAL:
    case TOK_REAL_LITERAL:
      Check_Numeric_Literal();
      return;
    default:
      // "||" and "&&" give the kinds of or and and.
      if (Reserved_Word_Name_Of(Current_Token) != Types::No_Name && Is_Letter(At(Token_Position))) {
        Check_Identifier();
        return;
      }
      Check_Delimiter();
      return;
  }
}

// The line from Line to its terminator at End: a line of more than 32,766
// characters, or wider than 32,766 columns (a tab advancing to the next
// column of the form 8k + 1), stops the scan.
void Check_Line_Length(Source_Ptr line, Source_Ptr end) {
  const int64_t length = int64_t{end} - line;
  if (length > 32'766) Post("this line is too long", line + 32'766);
  int64_t column = 1;
  for (Source_Ptr p = line; p < end; ++p)
    column = At(p) == '\t' ? (column - 1) / 8 * 8 + 9 : column + 1;
  if (column - 1 <= 32'766) return;
  Post("this line is longer than 32766 characters", line);
  throw Line_Too_Long{};
}

// Text too long for the name buffer (a name of more than its 131,064
// characters once encoded) can stand only on a line far longer than a
// line may be: such a line is told as too long before its first token is
// read, where the scanner would stop inside the name.  A character takes
// at most three characters of the buffer (an upper-half letter "Uhh"; a
// bracket or a byte of a longer encoding counted so stands for more than
// its share).
constexpr int64_t Widest_Name_Encoding = 3;
Source_Ptr Line_With_Room_Checked = -1;  // on the source being scanned

void Check_Room_For_Names(Source_Ptr line) {
  if (line == Line_With_Room_Checked) return;
  Line_With_Room_Checked = line;
  const Sinput::Source_Buffer& text = Sinput::Scanned_Text;
  constexpr int64_t room = Namet::Shared_Name_Buffer_Length;
  const int64_t rest = int64_t{text.Last} - line + 1;
  // Most lines end within the length that no name of theirs can exceed.
  if (rest <= room / Widest_Name_Encoding ||
      std::memchr(text.Chars + (line - text.First), '\n',
                  static_cast<size_t>(room / Widest_Name_Encoding)) != nullptr)
    return;
  int64_t needed = 0;
  Source_Ptr p = line;
  for (; p < text.Last; ++p) {
    const unsigned char c = At(p);
    if (c == '\n' || c == '\r' || c == '\f' || c == '\v') break;
    needed += c >= 0x80 || c == '[' ? Widest_Name_Encoding : 1;
  }
  if (needed > room) Check_Line_Length(line, p);
}

// ---------------------------------------------------------------------------
// The output file: written to a temporary file beside it, renamed to its
// name when the file had no errors.

struct Output_File_State {
  Atomic_File::File* File = nullptr;  // made on first use, never destroyed
  std::string Name;
  std::string Buffer;
};
Output_File_State Output_File;

Atomic_File::File& The_Output_File() {
  if (Output_File.File == nullptr) Output_File.File = new Atomic_File::File;
  return *Output_File.File;
}
constexpr size_t Flush_Size = 1 << 20;

void Discard_Output() {
  The_Output_File().Abandon();
  Output_File.Name.clear();
  Output_File.Buffer.clear();
}

[[noreturn]] void Report_Disk_Full() {
  std::string name = Output_File.Name;
  Discard_Output();
  // A message of the preprocessor's own: on standard error, also when the
  // output written was standard output.
  Output::Select_Error_Output();
  Output::Put_String("error: disk full writing ");
  Output::Put_String(name);
  Output::Put_Line_End();
  Osint::Terminate_With_Code(Osint::E_Fatal);
}

void Flush_Output() {
  if (Output_File.Buffer.empty()) return;
  if (!The_Output_File().Write(Output_File.Buffer) || !The_Output_File().Flush())
    Report_Disk_Full();
  Output_File.Buffer.clear();
}

void Put_Preprocessed_Char(char c) {
  Output_File.Buffer.push_back(c);
  if (Output_File.Buffer.size() >= Flush_Size) Flush_Output();
}

void Put_Preprocessed_Text(std::string_view text) {
  Output_File.Buffer.append(text);
  if (Output_File.Buffer.size() >= Flush_Size) Flush_Output();
}

void Put_Preprocessed_Line_End() {
  // The host's text line end is a line feed: with -T (no text translation)
  // the lines end the same.
  Output_File.Buffer.push_back('\n');
  if (Output_File.Buffer.size() >= Flush_Size) Flush_Output();
}

void Ignore_Messages(bool ignore) { Errutil::Ignore_Tool_Messages = ignore; }

// ---------------------------------------------------------------------------
// Texts.

std::string Quoted(std::string_view text) {
  std::string q = "\"";
  q += text;
  q += '"';
  return q;
}

void Show_Preprocessor_Banner() {
  if (Banner_Shown) return;
  Banner_Shown = true;
  Switch::Show_Version("VORN Preprocessor", "1996", Version_Info::Version_String());
}

void Show_Preprocessor_Usage() {
  Show_Preprocessor_Banner();
  static constexpr std::string_view Head[] = {
      "Usage: vornprep [-bcrsuv] [-Dsymbol=value] infile outfile [deffile]",
      "",
      "  infile     Name of the input file",
      "  outfile    Name of the output file",
      "  deffile    Name of the definition file",
      "",
      "vornprep switches:",
  };
  static constexpr std::string_view Tail[] = {
      "   -b  Replace preprocessor lines by blank lines",
      "   -c  Keep preprocessor lines as comments",
      "   -C  Do symbol replacements within comments",
      "   -D  Associate symbol with value",
      "   -r  Generate Source_Reference pragma",
      "   -s  Print a sorted list of symbol names and values",
      "   -T  Use LF as line terminators",
      "   -u  Treat undefined symbols as FALSE",
      "   -v  Verbose mode",
      "",
      "Errors in an input file are reported and its output file is deleted, but",
      "the exit status stays 0: callers check that the output file exists.",
      "",
  };
  for (std::string_view line : Head) Output::Put_String_Line(line);
  Switch::Show_Version_Help_Lines();
  for (std::string_view line : Tail) Output::Put_String_Line(line);
}

// try "vornprep --help" for more information.
void Put_Hint_Line() {
  Output::Select_Error_Output();
  Output::Put_String("try \"");
  Osint::Put_Program_Name();
  Output::Put_String(" --help\" for more information.");
  Output::Put_Line_End();
  Output::Select_Standard_Output();
}

// ---------------------------------------------------------------------------
// Files and directories.

using File_Status = File_Services::File_Status;

bool Stat(const std::string& path, File_Status& st) { return File_Services::Status_Of(path, st); }

bool Same_File(const File_Status& a, const File_Status& b) {
  return a.Device == b.Device && a.Inode == b.Inode;
}

void Process_Preprocessed_Files() {
  const std::string input = Namet::Name_Text(Input_File_Name);
  const std::string output = Namet::Name_Text(Output_File_Name);

  // The input is loaded first, so that a missing input leaves no output.
  Types::Source_Index source = Sinput::C::Load_File(input);
  if (source == Sinput::No_Source) Osint::Fail_Tool("unable to find input file " + Quoted(input));

  File_Status in_st, out_st, link_st;
  const bool exists = Stat(output, out_st);
  if (exists && Stat(input, in_st) && Same_File(in_st, out_st))
    Osint::Fail_Tool("unable to create output file " + Quoted(output));
  // A regular file is written beside its final name and renamed to it (the
  // file a symbolic link names, through the link); anything else (a device,
  // a pipe) is written in place.
  const bool in_place = exists && !out_st.Regular;
  std::string target = output;
  std::string real;
  if (exists && !in_place && File_Services::Link_Status_Of(output, link_st) &&
      link_st.Symbolic_Link && File_Services::Real_Path(output, real))
    target = real;
  Atomic_File::File& file = The_Output_File();
  bool opened = in_place ? file.Open_In_Place(output) : file.Open(target);
  if (!opened) Osint::Fail_Tool("unable to create output file " + Quoted(output));
  // A file written anew keeps the permissions of the one it replaces.
  if (exists && !in_place) file.Keep_Permissions(out_st.Permissions);
  Output_File.Name = output;

  Sinput::Report_Source = source;
  ALI::Util::Start_Scanning_Source(source);
  Line_With_Room_Checked = -1;
  if (Prep::Source_Reference_Pragma) {
    Put_Preprocessed_Text("pragma Source_Reference (1, ");
    // The path as an Ada string literal (a quote in it doubled).
    std::string path = "\"";
    for (char c : Namet::Name_View(Sinput::Path_Name_Of(source))) {
      path.push_back(c);
      if (c == '"') path.push_back('"');
    }
    path.push_back('"');
    Put_Preprocessed_Text(path);
    Put_Preprocessed_Text(");");
    Put_Preprocessed_Line_End();
  }
  try {
    Prep::Preprocess_Source(Sinput::Text_First_Of(source));
  } catch (const Line_Too_Long&) {
    Discard_Output();
    if (!in_place) File_Services::Remove(output);
    Errutil::Ignore_Tool_Messages = false;
    Prep::Reset_Nesting();
    Errutil::Finish_Error_Report("input");
    Osint::Fail_Tool(input + ": line too long");
  }
  if (Opt::Verbose_Reasons && Errutil::Tool_Error_Count() == 0)
    Errutil::Finish_Error_Report("input");

  if (Errutil::Tool_Error_Count() == 0) {
    Flush_Output();
    if (!file.Commit()) {
      if (file.Failure() != Atomic_File::File::Rename_Failed) Report_Disk_Full();
      Discard_Output();
      Osint::Fail_Tool("unable to create output file " + Quoted(output));
    }
    Output_File.Name.clear();
    // Done with this source: a tree of any size fits in memory and in the
    // location space.  Its messages (warnings only) go with it.
    Errutil::Reset_Tool_Messages();
    Errutil::Last_Listed_Source = Sinput::No_Source;
    Sinput::Report_Source = Sinput::No_Source;
    Sinput::Clear_Source_Files();
    return;
  }
  // Errors: no output file remains, not even an older one.
  Discard_Output();
  if (!in_place) File_Services::Remove(output);
  Errutil::Finish_Error_Report("input");
  Osint::Terminate_With_Code(Osint::E_Success);
}

// The directories of the tree being walked (symbolic-link loops) and the
// output tree's root (not walked when it lies inside the input tree).
std::vector<File_Status> Walk_Path;
File_Status Output_Root;

void Process_Directory_Tree(const std::string& in_dir, const std::string& out_dir) {
  std::vector<std::string> entries;
  if (!File_Services::List_Directory(in_dir, entries))
    Osint::Fail_Tool("could not read directory " + in_dir);

  const Name_Id in_id = Namet::Find_Name_For_Text(in_dir);
  const Name_Id out_id = Namet::Find_Name_For_Text(out_dir);
  Input_Directory = in_id;
  Output_Directory = out_id;
  for (const std::string& e : entries) {
    const std::string in_path = in_dir + "/" + e;
    const std::string out_path = out_dir + "/" + e;
    File_Status st;
    if (!Stat(in_path, st)) continue;
    if (st.Regular) {
      Input_File_Name = Namet::Find_Name_For_Text(e);
      Make_Output_File_Name();
      Input_File_Name = Namet::Find_Name_For_Text(in_path);
      Process_Preprocessed_Files();
    } else if (st.Directory) {
      if (Same_File(st, Output_Root)) continue;
      bool on_path = false;
      for (const File_Status& s : Walk_Path) on_path = on_path || Same_File(s, st);
      if (on_path) continue;
      if (!File_Services::Is_Directory(out_path) && !File_Services::Make_Directory(out_path))
        Osint::Fail_Tool("could not create directory " + Quoted(out_path));
      Walk_Path.push_back(st);
      Process_Directory_Tree(in_path, out_path);
      Walk_Path.pop_back();
      Input_Directory = in_id;
      Output_Directory = out_id;
    }
  }
}

void Read_Definitions() {
  const std::string name = Namet::Name_Text(Definition_File_Name);
  Errutil::Reset_Tool_Messages();
  Types::Source_Index source = Sinput::C::Load_File(name);
  if (source == Sinput::No_Source)
    Osint::Fail_Tool("unable to find definition file " + Quoted(name));
  Sinput::Report_Source = source;
  ALI::Util::Start_Scanning_Source(source);
  Line_With_Room_Checked = -1;
  const bool replace_in_comments = Prep::Replace_In_Comments;
  Prep::Replace_In_Comments = false;
  try {
    Prep::Read_Definition_File();
  } catch (const Line_Too_Long&) {
    Errutil::Ignore_Tool_Messages = false;
    Errutil::Finish_Error_Report("definition");
    Osint::Fail_Tool(name + ": line too long");
  }
  Prep::Replace_In_Comments = replace_in_comments;
  if (Errutil::Tool_Error_Count() != 0) {
    Errutil::Finish_Error_Report("definition");
    Osint::Fail_Tool("errors in definition file " + Quoted(name));
  }
}

}  // namespace

void Scan_Preprocessor_Token() {
  const Source_Ptr from = Scan_Position;
  const Source_Ptr line = Line_Position;
  ALI::Util::Comments_As_Tokens = Prep::Replace_In_Comments && !Prep::Scanning_Directive_Line();
  Check_Room_For_Names(line);
  ALI::Util::Scan_Token();
  if ((Current_Token == TOK_END_OF_LINE || Current_Token == TOK_EOF) &&
      Token_Position - line > 4'095)
    Check_Line_Length(line, Token_Position);
  if (Errutil::Ignore_Tool_Messages) return;
  if (from < Token_Position) Check_Gap(from, Token_Position);
  Check_Token();
}

void Make_Output_File_Name() {
  const std::string input = Namet::Name_Text(Input_File_Name);
  std::string name;
  size_t i = 0;
  while (i < input.size()) {
    if (input[i] != '$' || i + 1 >= input.size() ||
        !Is_Letter(static_cast<unsigned char>(input[i + 1]))) {
      name.push_back(input[i++]);
      continue;
    }
    size_t j = i + 1;
    while (j < input.size() && Is_Letter(static_cast<unsigned char>(input[j]))) ++j;
    std::string symbol = input.substr(i + 1, j - i - 1);
    for (char& c : symbol) c = Csets::Fold_Lower(c);
    Prep::Symbol_Index s = Prep::Find_Symbol(Namet::Find_Name_For_Text(symbol));
    if (s != 0 && !Prep::Symbol_At(s).Value_Is_String) {
      Stringt::Load_String(Prep::Symbol_At(s).Value);
      name += Namet::Shared_Name_Buffer.Text();
    } else {
      name.append(input, i, j - i);
    }
    i = j;
  }
  Output_File_Name = Namet::Find_Name_For_Text(Namet::Name_Text(Output_Directory) + "/" + name);
}

void Initialize_Units() {
  Core_Units::Initialize();
  Source_Units::Initialize();
  Tree_Units::Initialize();
  ALI::Util::Initialize();
  Prep::Initialize();
  Input_File_Name = Output_File_Name = Definition_File_Name = Types::No_Name;
  Input_Directory = Output_Directory = Types::No_Name;
  Banner_Shown = false;
}

void Set_Up_Preprocessor(const Prep::Preprocessor_Hooks& hooks) {
  Csets::Build_Character_Tables();
  Uintp::Reset_Uint_Tables();
  Stringt::Reset_String_Tables();
  Prep::Enter_Boolean_Strings();
  Prep::Install_Preprocessor_Hooks(hooks);
  ALI::Util::Set_End_Of_Line_As_Token(true);
  ALI::Util::Line_Width_Checked = false;
  ALI::Util::Further_Points_Ignored = true;
  ALI::Util::Reset_Special_Characters();
  ALI::Util::Set_Special_Character('#');
  ALI::Util::Set_Special_Character('$');
  Prep::Special_Character = &ALI::Util::Last_Special_Character;
  Prep::Reset_Symbol_Table();
}

int Vornprep() {
  const int argc = Program::Argument_Count;
  char** const argv = Program::Argument_Vector;

  // 1. Set-up.
  Set_Up_Preprocessor({
      .Post_Error = Errutil::Post_Message_At,
      .Next_Token = Scan_Preprocessor_Token,
      .Ignore_Errors = Ignore_Messages,
      .Put_Output_Char = Put_Preprocessed_Char,
      .End_Output_Line = Put_Preprocessed_Line_End,
      .Put_Output_Text = Put_Preprocessed_Text,
  });

  // 2. --version and --help.
  Switch::Answer_Version_And_Help(argc, argv, "VORNPREP", "1996", Show_Preprocessor_Usage);

  // 3. Switches and positional arguments, in command-line order.
  auto invalid = [](std::string_view s) {
    Output::Put_String("Invalid Switch: -");
    Output::Put_String(s);
    Output::Put_Line_End();
    Put_Hint_Line();
    Osint::Terminate_With_Code(Osint::E_No_Compile);
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.size() < 2 || a[0] != '-') {
      Name_Id n = Namet::Find_Name_For_Text(a);
      if (Input_File_Name == Types::No_Name)
        Input_File_Name = n;
      else if (Output_File_Name == Types::No_Name)
        Output_File_Name = n;
      else if (Definition_File_Name == Types::No_Name)
        Definition_File_Name = n;
      else
        Osint::Fail_Tool("too many arguments specified");
      continue;
    }
    if (a[1] == '-') invalid(a.substr(1));
    for (size_t k = 1; k < a.size(); ++k) {
      switch (a[k]) {
        case 'D': {
          std::string_view d = a.substr(k + 1);
          if (d.empty()) {
            if (i + 1 >= argc) invalid("D");
            d = argv[++i];
          }
          Prep::Store_Symbol(Prep::Define_Symbol_From_Switch(d));
          k = a.size();
          break;
        }
        case 'a':
          Prep::No_Deletion = true;
          Prep::Undefined_Symbols_Are_False = true;
          break;
        case 'b':
          Prep::Blank_Deleted_Lines = true;
          break;
        case 'c':
          Prep::Comment_Deleted_Lines = true;
          break;
        case 'C':
          Prep::Replace_In_Comments = true;
          break;
        case 'r':
          Prep::Source_Reference_Pragma = true;
          break;
        case 's':
          Prep::List_Preprocessing_Symbols = true;
          break;
        case 'T':
          Prep::Unix_Line_Ends = true;
          break;
        case 'u':
          Prep::Undefined_Symbols_Are_False = true;
          break;
        case 'v':
          Opt::Verbose_Reasons = true;
          break;
        default:
          invalid(a.substr(k, 1));
      }
    }
  }

  // 4. The banner.
  if (Opt::Verbose_Reasons) Show_Preprocessor_Banner();

  // 5. Input and output.
  if (Input_File_Name == Types::No_Name) {
    if (argc < 2) {
      Show_Preprocessor_Usage();
      return 0;
    }
    Put_Hint_Line();
    return 0;
  }
  if (Output_File_Name == Types::No_Name) {
    Put_Hint_Line();
    return 0;
  }

  // 6. Source references keep the line numbers.
  if (Prep::Source_Reference_Pragma && !Prep::Comment_Deleted_Lines)
    Prep::Blank_Deleted_Lines = true;

  // 7, 8. Definitions and their listing.
  if (Definition_File_Name != Types::No_Name) Read_Definitions();
  if (Prep::List_Preprocessing_Symbols) Prep::List_Symbols_Sorted();

  // 9. One file, or a tree.
  Input_Directory = Output_Directory = Types::No_Name;
  const std::string input = Namet::Name_Text(Input_File_Name);
  const std::string output = Namet::Name_Text(Output_File_Name);
  if (File_Services::Is_Directory(output)) {
    Output_Directory = Output_File_Name;
    if (File_Services::Is_Directory(input)) {
      File_Status in_st;
      Stat(input, in_st);
      Stat(output, Output_Root);
      if (Same_File(in_st, Output_Root))
        Osint::Fail_Tool("unable to create output file " + Quoted(output));
      Walk_Path.push_back(in_st);
      Process_Directory_Tree(input, output);
    } else {
      Make_Output_File_Name();
      Process_Preprocessed_Files();
    }
  } else {
    if (File_Services::Is_Directory(input))
      Osint::Fail_Tool("input file " + Quoted(input) + " is a directory");
    Process_Preprocessed_Files();
  }
  return 0;
}

}  // namespace VPrep
