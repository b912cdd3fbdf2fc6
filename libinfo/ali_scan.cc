// The reader of library-information files: one forward pass over the text,
// with the three error regimes (fatal report, quiet no entry, tolerant
// skipping of what can be skipped).
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debug.h"
#include "core/file_name_kinds.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/osint.h"
#include "core/output.h"
#include "core/util.h"
#include "core/word_compare.h"
#include "libinfo/ali.h"
#include "libinfo/butil.h"
#include "libinfo/char_search.h"
#include "libinfo/text_memo.h"

namespace ALI {

namespace {

using namespace Char_Search;

constexpr char HT = 0x09;
// The longest name a library file may hold: half the shared name buffer,
// so that a user that loads it there can still add a directory or suffix.
constexpr size_t Max_Name_Length = Namet::Shared_Name_Buffer_Length / 2;

// Signals inside the reader.
struct Bad_R_Line_Signal {};
struct Skip_Graph_Line_Signal {};

inline bool Is_Blank(char c) { return c == ' ' || c == HT; }
inline bool At_Or_Below_Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }
inline bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
inline bool Is_Lower_Hex(char c) { return Is_Digit(c) || (c >= 'a' && c <= 'f'); }

// Two letters as one number, for a switch over letter pairs.
constexpr int Pair_Code(char a, char b) {
  return static_cast<unsigned char>(a) * 256 + static_cast<unsigned char>(b);
}

// The restrictions of an R line that records nothing: one 'n' for each
// restriction without a value, two for each one with a value.
constexpr int32_t Nothing_Restricted_Length =
    First_Parameter_Restriction + 2 * (Restriction_Count - First_Parameter_Restriction);
constexpr std::array<char, Nothing_Restricted_Length> Nothing_Restricted = [] {
  std::array<char, Nothing_Restricted_Length> letters{};
  for (char& c : letters) c = 'n';
  return letters;
}();

inline bool Known_Key(char c) { return (Class_Of(c) & Class_Known_Key) != 0; }

bool Valid(Name_Id id) { return Namet::Is_Valid_Name_Id(id); }

// What strict reading keeps from line to line and from file to file: the
// with and source-dependency lines (from the key to the line end) and the
// signatures (from '[' to the first ']') read so far, with what each gave.
// The same text read again, while the names and the invocation tables stay
// as they were, always gives the same entry; the memories are emptied when
// they go.  (Argument lines are not kept: they are copied as read.)
constinit Text_Memo::Memo<With_Entry> With_Lines;  // hashed by Line_End_Hashed
// The D lines keep the number of the stored entry that each one gave,
// good while the table is not reset (see Check_Memories).
constinit Text_Memo::Memo<Sdep_Table::Entry_Number> Dependency_Lines;  // hashed by Line_End_Hashed
constinit Text_Memo::Memo<IS_Id> Signatures;
// The id of "none" once it has been looked up (see Reader::None_Name).
Name_Id None_Id = No_Name;
uint32_t Kept_Names_Generation = 0;
uint32_t Kept_Invocation_Generation = 0;
uint32_t Kept_Dependency_Generation = 0;

void Check_Memories() {
  uint32_t names = Namet::Table_Generation();
  uint32_t invocations = Invocation_Tables_Generation();
  if (names != Kept_Names_Generation) {
    Forget_Read_Texts();
  } else if (invocations != Kept_Invocation_Generation) {
    Signatures.Clear();
  }
  if (Sdep.Generation() != Kept_Dependency_Generation) Dependency_Lines.Clear();
  Kept_Names_Generation = names;
  Kept_Invocation_Generation = invocations;
  Kept_Dependency_Generation = Sdep.Generation();
}

void Put_Unit_Name(Name_Id unit) { Butil::Put_Unit_Name(unit); }

[[noreturn]] void End_Fatally() {
  Output::Select_Standard_Output();
  if (Fatal_Exit != nullptr) Fatal_Exit();
  Osint::Terminate_With_Code(Osint::E_Fatal);
}

void Put_Expanded(std::string_view line, bool blanks_only) {
  int32_t column = 0;
  for (char c : line) {
    if (c == HT) {
      do {
        Output::Put_Char(' ');
        ++column;
      } while (column % 8 != 0);
    } else {
      Output::Put_Char(blanks_only ? ' ' : c);
      ++column;
    }
  }
}

// Whether the N characters at A and B are the same (a line's text and a
// kept one).
inline bool Same_Line_Text(const char* a, const char* b, uint32_t n) {
#if defined(__SSE2__)
  if (n >= 16 && n <= 64) {
    // Four vectors cover the text: the first 16, the next 16 (or the last
    // 16 of a text shorter than 32), the 16 that end 16 before the end (or
    // the first 16 again) and the last 16.
    auto same = [a, b](size_t i) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    };
    const size_t second = n >= 32 ? 16 : n - 16;
    const size_t third = n >= 32 ? n - 32 : 0;
    __m128i all = _mm_and_si128(_mm_and_si128(same(0), same(second)),
                                _mm_and_si128(same(third), same(n - 16)));
    return _mm_movemask_epi8(all) == 0xFFFF;
  }
#endif
  return Word_Compare::Same_Text(a, b, n);
}

// How many characters A and B have alike from their start, at most N.
inline size_t Common_Length(const char* a, const char* b, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)))));
    if (same != 0xFFFF) return i + static_cast<size_t>(__builtin_ctz(~same));
  }
#endif
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

bool Same_Restrictions(const ALI_Restriction_Info& a, const ALI_Restriction_Info& b) {
  return std::memcmp(a.Set, b.Set, sizeof a.Set) == 0 &&
         std::memcmp(a.Value, b.Value, sizeof a.Value) == 0 &&
         std::memcmp(a.Violated, b.Violated, sizeof a.Violated) == 0 &&
         std::memcmp(a.Count, b.Count, sizeof a.Count) == 0 &&
         std::memcmp(a.Unknown, b.Unknown, sizeof a.Unknown) == 0;
}

// The number of a set of restrictions equal to R: 0 when it restricts
// nothing, else one of the last few sets kept when one is equal, else a new
// set (always, when every set is to be kept apart).
int32_t Keep_Restriction_Set(const ALI_Restriction_Info& r, bool apart) {
  if (!apart) {
    if (Same_Restrictions(r, No_Restrictions)) return 0;
    const int32_t last = Restriction_Sets.Last_Index();
    for (int32_t s = last; s >= 1 && s > last - 4; --s)
      if (Same_Restrictions(r, Restriction_Sets[s])) return s;
  }
  Restriction_Sets.Add_Item(r);
  return Restriction_Sets.Last_Index();
}

class Reader {
 public:
  Reader(Name_Id library_file, std::string_view text, const Scan_Options& options)
      : Lib(library_file),
        T(text.data()),
        Last(static_cast<int32_t>(text.size()) - 1),
        Quiet(options.Quiet_Format_Errors),
        Tolerate(options.Tolerate_Errors),
        Skip_Unknown_Keys(options.Skip_Unknown_Keys),
        Directly_Named(options.Directly_Named),
        General_Only(options.General_Path_Only || Debug::Plain_Path()) {
    std::memset(Skip, 0, sizeof Skip);
    for (char c : options.Skip_Keys) {
      Types::Internal_Check(c != 'U', "Scan_ALI: U lines cannot be skipped");
      if (c >= 'A' && c <= 'Z') Skip[c - 'A'] = true;
    }
  }

  ALI_Index Scan();

 private:
  // --- Characters and lines.
  char Cur() const { return T[P]; }
  bool At_Eol() const { return (Class_Of(T[P]) & Class_Line_End) != 0; }
  char Next_Char() {
    if (P >= Last) return EOF_Char;
    return T[P++];
  }
  void Advance() {
    if (P < Last) ++P;
  }
  void Skip_Blanks() {
    int32_t p = P;
    while (Is_Blank(T[p])) ++p;
    P = p;
  }
  void Expect_Char(char c) {
    if (T[P] == c || Tolerate) {
      Advance();
    } else {
      Bad_Format();
    }
  }
  void Expect_Field_End() {
    if (!At_Or_Below_Blank(T[P])) {
      if (!Tolerate) Bad_Format();
      while (!At_Or_Below_Blank(T[P])) ++P;
    }
  }
  void To_Line_End() { P = Line_End_From(T, P, Last); }
  [[gnu::always_inline]] void Skip_Line_End() {
    // Most often a line feed, then the key of the next line.
    if (T[P] == LF && static_cast<unsigned char>(T[P + 1]) >= 0x20) {
      ++Line_Number;
      ++P;
      return;
    }
    Skip_Other_Line_End();
  }
  [[gnu::noinline]] void Skip_Other_Line_End() {
    Skip_Blanks();
    if (!At_Eol()) {
      if (!Tolerate) Bad_Format();
      To_Line_End();
    }
    while (static_cast<unsigned char>(T[P]) < 0x20 && T[P] != EOF_Char) {
      if (T[P] == LF) ++Line_Number;
      ++P;
    }
  }
  void Skip_Line() {
    To_Line_End();
    Skip_Line_End();
  }
  // A one-character field after its separating blank and any more blanks.
  char Next_Field_Char() {
    // A character above the blank is not the end-of-file character: it
    // lies before the end.
    const int32_t p = P;
    if (T[p] == ' ' && static_cast<unsigned char>(T[p + 1]) > ' ' && !General_Only) {
      P = p + 2;
      return T[p + 1];
    }
    Expect_Char(' ');
    Skip_Blanks();
    return Next_Char();
  }
  bool Skipped(char key) const { return key >= 'A' && key <= 'Z' && Skip[key - 'A']; }

  [[gnu::always_inline]] void Next_Key() {
    Key = Next_Char();
    if (!Known_Key(Key)) Skip_Unknown_Lines();
  }
  [[gnu::noinline]] void Skip_Unknown_Lines() {
    while (!Known_Key(Key)) {
      if (!Tolerate && !Skip_Unknown_Keys) Bad_Format();
      To_Line_End();
      Skip_Line_End();
      Key = Next_Char();
    }
  }
  // A required key (P, R) that is not there: tolerated by skipping lines up
  // to the first one that starts with it.
  void Require_Key(char key) {
    if (Key == key) return;
    if (!Tolerate) Bad_Format();
    for (;;) {
      To_Line_End();
      Skip_Line_End();
      if (T[P] == EOF_Char) Bad_Format();
      if (T[P] == key) break;
      Advance();
    }
    // The key is taken as any other key is: a line holding only the key
    // ("P") must not run into the next line.
    Key = Next_Char();
  }

  // A with or source-dependency line: from its key to its end, which is 0
  // when the line is not to be remembered.
  struct Line_Place {
    int32_t Start = 0;
    int32_t End = 0;
    uint32_t Hash = 0;  // of the line's text, when End is not 0
  };
  // Whether the line whose key was just read is known to Memo (strict
  // reading only, with file names as they are written): then what it gave
  // is added to Table and the line is passed.  Line is set for
  // Remember_Line.
  template <class Memo, class Entries>
  bool Known_Line(const Memo& memo, Entries& table, Line_Place& line) {
    line.Start = P - 1;
    if (General_Only || Tolerate || !Osint::Case_Sensitive_File_Names) return false;
    // The memory's texts are kept by this hash, found with the line end.
    line.End = Line_End_Hashed(T, line.Start, Last, line.Hash);
    const std::string_view text{T + line.Start, static_cast<size_t>(line.End - line.Start)};
    const auto* known = memo.Find(text, line.Hash);
    if (known == nullptr) return false;
    table.Add_Item(*known);
    P = line.End;
    Skip_Line_End();
    return true;
  }
  // Keeps in Memo what the line gave, when it was read up to its end.
  template <class Memo, class Entry>
  void Remember_Line(Memo& memo, const Line_Place& line, const Entry& entry) {
    if (!General_Only && line.End != 0 && P == line.End) {
      memo.Add({T + line.Start, static_cast<size_t>(line.End - line.Start)}, line.Hash, entry);
    }
  }

  int32_t Read_Nat() {
    Skip_Blanks();
    if (!Is_Digit(T[P])) Bad_Format();
    int64_t value = 0;
    while (Is_Digit(T[P])) {
      value = value * 10 + (T[P] - '0');
      if (value > INT32_MAX) Bad_Format();
      ++P;
    }
    return static_cast<int32_t>(value);
  }

  // Expanded where they are called, so that the choices on the constant
  // flags are made when compiling.
  [[gnu::always_inline]] Name_Id Read_Name(bool ignore_punctuation = false,
                                           bool allow_quotes = false);
  [[gnu::noinline]] Name_Id Read_Quoted_Name(bool ignore_punctuation, bool allow_quotes);
  [[gnu::always_inline]] Name_Id Read_File_Name(bool allow_quotes);
  [[gnu::always_inline]] Name_Id Read_Short_Name();
  [[gnu::always_inline]] Name_Id Enter(std::string_view text, bool file_name);

  // --- Lines.
  void Scan_Version();
  void Scan_Main();
  void Scan_Arguments();
  void Scan_Configuration();
  void Scan_Restrictions();
  // The restrictions of the R lines into Read_Restrictions; false when the
  // line restricts nothing, read by its shortcut.
  bool Scan_Restriction_Lines();
  void Apply_Value(int32_t id, int32_t value);
  void Apply_Count(int32_t id, int32_t count);
  void Apply_Unknown(int32_t id);
  void Scan_Unit();
  void Scan_Unit_Attributes(U_Id u);
  void Scan_With(U_Id u);
  void Read_With_Attributes(With_Entry& w);
  void Scan_Linker_Options(U_Id u);
  void Scan_Note(U_Id u);
  [[gnu::noinline]] void Scan_Source_Dependencies();
  void Scan_Source_Dependency();
  [[gnu::noinline]] uint32_t Scan_Unguessed_Dependency(uint32_t before);
  bool Read_Source_Dependency(Sdep_Entry& d);
  void Scan_Graph_Line();
  IS_Id Read_Signature();
  IS_Id Read_New_Signature();
  [[gnu::always_inline]] Name_Id Read_Graph_Name();
  [[gnu::noinline]] Name_Id Read_Other_Graph_Name();
  Name_Id Read_Graph_Name_Or_None();
  Name_Id None_Name();

  [[noreturn]] void Bad_Format();
  // The first two lines of every format error, on standard error.
  void Put_Format_Error_Head();
  // Text longer than the buffer it goes into: the file is malformed, told
  // with its name, the line and what is too long.
  [[noreturn]] void Too_Long(std::string_view what, int64_t length, int64_t limit);
  Name_Id Name_For(std::string_view text);
  Name_Id New_Name_For(std::string_view text);
  [[noreturn]] void Bad_R() { throw Bad_R_Line_Signal{}; }
  [[noreturn]] void Bad_Graph_Item() {
    if (Tolerate) throw Skip_Graph_Line_Signal{};
    Bad_Format();
  }
  void Check_Duplicate_Unit(U_Id u);

  ALI_Entry& File() { return ALIs[Id]; }

  // The restrictions of the R lines being read, kept as a set once read.
  ALI_Restriction_Info Read_Restrictions;

  Name_Id Lib;
  const char* T;
  int32_t Last;  // the end-of-file character
  int32_t P = 0;
  char Key = 0;
  bool Skip[26];
  bool Quiet;
  bool Tolerate;
  bool Skip_Unknown_Keys;  // lines of a key not known here are passed over
  bool Directly_Named;
  // The memory of lines read is neither asked nor told, and no line is
  // taken by a shortcut: the plain reading that the shortcuts must match.
  bool General_Only;
  ALI_Index Id = 0;
  int32_t First_Arg = 0;
  int32_t Line_Number = 1;
  std::string Scratch;
  std::string Quoted;
};

// --- Names.

inline Name_Id Reader::Enter(std::string_view text, bool file_name) {
  if (file_name && !Osint::Case_Sensitive_File_Names) [[unlikely]] {
    Scratch.assign(text);
    Osint::Fold_File_Name_Case(Scratch);
    return Name_For(Scratch);
  }
  return Name_For(text);
}

// A name of the file: looked up (or entered) when it fits the name buffer
// that its users load it into, else the file is malformed.
inline Name_Id Reader::Name_For(std::string_view text) {
  if (text.size() > Max_Name_Length) [[unlikely]]
    Too_Long("name", static_cast<int64_t>(text.size()), int64_t{Max_Name_Length});
  return Namet::Find_Name_For_Text(text);
}
inline Name_Id Reader::New_Name_For(std::string_view text) {
  if (text.size() > Max_Name_Length) [[unlikely]]
    Too_Long("name", static_cast<int64_t>(text.size()), int64_t{Max_Name_Length});
  return Namet::Enter_Name_For_Text(text);
}

inline Name_Id Reader::Read_Name(bool ignore_punctuation, bool allow_quotes) {
  int32_t p = P;
  while (Is_Blank(T[p])) ++p;
  P = p;
  if (Class_Of(T[p]) & Class_Line_End) {
    if (Tolerate) return Types::Error_Name;
    Bad_Format();
  }
  if (T[p] == '"' && (allow_quotes || !ignore_punctuation)) {
    return Read_Quoted_Name(ignore_punctuation, allow_quotes);
  }
  int32_t start = p;
  if (ignore_punctuation) {
    p = Field_End(T, p, Last);
  } else {
    for (;;) {
      p = Name_Stop_From(T, p, Last);
      if (!(Class_Of(T[p]) & Class_Bracket)) break;
      char c = T[p];
      if (c == '[' && T[p + 1] != '"') break;
      if (c == ']' && (p == 0 || T[p - 1] != '"')) break;
      ++p;
    }
  }
  P = p;
  return Enter({T + start, static_cast<size_t>(p - start)}, ignore_punctuation);
}

// Read_Name() for a name that starts at P, is not quoted and ends at a
// blank, its characters looked at one at a time (unit and signature names
// are short, shorter than a vector search takes to set up); No_Name, with
// P unchanged, for any other name, which Read_Name is left to read.
inline Name_Id Reader::Read_Short_Name() {
  if (General_Only) return No_Name;
  const int32_t start = P;
  // A name stop ends the search before the end-of-file character.
  int32_t p = start;
  while (!(Class_Of(T[p]) & Class_Name_Stop)) ++p;
  if (T[p] != ' ' || p == start || T[start] == '"') return No_Name;
  P = p;
  return Name_For({T + start, static_cast<size_t>(p - start)});
}

// A name that starts with a quotation mark: a quoted file name, or an
// operator name up to its closing quotation mark.
Name_Id Reader::Read_Quoted_Name(bool ignore_punctuation, bool allow_quotes) {
  if (allow_quotes) {
    ++P;
    std::string& quoted = Quoted;
    quoted.clear();
    for (;;) {
      if (At_Eol()) {
        if (Tolerate) return Types::Error_Name;
        Bad_Format();
      }
      char c = T[P++];
      if (c == '"') {
        if (T[P] != '"') break;
        ++P;
      }
      quoted.push_back(c);
    }
    return Enter(quoted, ignore_punctuation);
  }
  int32_t start = P;
  ++P;
  while (!At_Eol() && T[P] != '"') ++P;
  if (T[P] == '"') ++P;
  return Enter({T + start, static_cast<size_t>(P - start)}, false);
}

inline Name_Id Reader::Read_File_Name(bool allow_quotes) { return Read_Name(true, allow_quotes); }

// --- Failure.

void Reader::Put_Format_Error_Head() {
  Output::Select_Error_Output();
  Output::Put_String("fatal error: file ");
  Namet::Put_Name(Lib);
  Output::Put_String(" is incorrectly formatted");
  Output::Put_Line_End();
  Output::Put_String("make sure you are using consistent versions of zql/vornbind");
  Output::Put_Line_End();
}

void Reader::Bad_Format() {
  if (Quiet) Types::Raise(Bad_ALI_Format);
  int32_t start = P;
  while (start > 0 && T[start - 1] != LF && T[start - 1] != CR) --start;
  int32_t end = start;
  while (end < Last && T[end] != LF && T[end] != CR && T[end] != EOF_Char) ++end;
  Put_Format_Error_Head();
  Output::Put_Int(Line_Number);
  Output::Put_String(". ");
  if (Line_Number < 100) Output::Put_Char(' ');
  if (Line_Number < 10) Output::Put_Char(' ');
  Put_Expanded({T + start, static_cast<size_t>(end - start)}, false);
  Output::Put_Line_End();
  Output::Put_String("     ");
  Put_Expanded({T + start, static_cast<size_t>(P - start)}, true);
  Output::Put_Char('|');
  Output::Put_Line_End();
  End_Fatally();
}

void Reader::Too_Long(std::string_view what, int64_t length, int64_t limit) {
  if (Quiet) Types::Raise(Bad_ALI_Format);
  Put_Format_Error_Head();
  Namet::Put_Name(Lib);
  Output::Put_Char(':');
  Output::Put_Int(Line_Number);
  Output::Put_String(": ");
  Output::Put_String(what);
  Output::Put_String(" too long (");
  Output::Put_Long_Int(length);
  Output::Put_String(" characters, at most ");
  Output::Put_Long_Int(limit);
  Output::Put_String(")");
  Output::Put_Line_End();
  End_Fatally();
}

void Reader::Check_Duplicate_Unit(U_Id u) {
  Name_Id name = Unit[u].Full_Unit_Name;
  if (name == Types::Error_Name) return;
  int32_t earlier = Namet::Name_Int_Info(name);
  if (!Quiet && earlier > 0 && earlier < u && Unit[earlier].Sfile != Unit[u].Sfile) {
    Output::Select_Error_Output();
    Output::Put_String("error: duplicate unit name: ");
    Output::Put_Line_End();
    for (U_Id which : {u, earlier}) {
      Output::Put_String("error: unit \"");
      Put_Unit_Name(Unit[which].Full_Unit_Name);
      Output::Put_String("\" found in file \"");
      if (Valid(Unit[which].Sfile)) Namet::Put_Name_Decoded(Unit[which].Sfile);
      Output::Put_Char('"');
      Output::Put_Line_End();
    }
    End_Fatally();
  }
  Namet::Set_Name_Int_Info(name, u);
}

// --- The file.

ALI_Index Reader::Scan() {
  ALIs.Add_Slot();
  Id = ALIs.Last_Index();
  if (Valid(Lib)) Namet::Set_Name_Int_Info(Lib, Id);
  {
    ALI_Entry& a = File();
    std::memset(&a, 0, sizeof a);
    a.Lib_Info_File = Lib;
    a.Object_File_Path = Osint::Last_Object_Path();
    a.Sfile = No_Name;
    a.Main_Kind = None;
    a.Main_Priority = a.Main_CPU = a.Time_Slice = -1;
    a.WC_Encoding = 'b';
    a.Locking_Policy = a.Partition_Elaboration_Policy = a.Queuing_Policy =
        a.Task_Dispatching_Policy = a.Default_Storage_Order = ' ';
    a.First_Sdep_Index = Sdep.Last_Index() + 1;
    a.Last_Sdep_Index = Sdep.Last_Index();
    a.First_Kernel_Index = Cuda_Kernels.Last_Index() + 1;
    a.Last_Kernel_Index = Cuda_Kernels.Last_Index();
    a.First_Interrupt_State_Index = Interrupt_States.Last_Index() + 1;
    a.Last_Interrupt_State_Index = Interrupt_States.Last_Index();
    a.First_Dispatching_Index = Priority_Specific_Dispatching.Last_Index() + 1;
    a.Last_Dispatching_Index = Priority_Specific_Dispatching.Last_Index();
    a.Invocation_Graph_Encoding = No_Encoding;
  }

  Key = Next_Char();
  Skip_Unknown_Lines();
  if (Key != 'V') Bad_Format();
  if (Skipped('V')) {
    Skip_Line();
  } else {
    Scan_Version();
  }
  Next_Key();

  if (Key == 'M') {
    if (Skipped('M')) {
      Skip_Line();
    } else {
      Scan_Main();
    }
    Next_Key();
  }

  Scan_Arguments();

  while (Key == 'K') {
    if (Skipped('K')) {
      Skip_Line();
    } else {
      Skip_Blanks();
      Cuda_Kernels.Add_Item(Read_Name());
      File().Last_Kernel_Index = Cuda_Kernels.Last_Index();
      Skip_Line_End();
    }
    Next_Key();
  }

  Require_Key('P');
  if (Skipped('P')) {
    Skip_Line();
  } else {
    Scan_Configuration();
  }
  Next_Key();

  Require_Key('R');
  if (Skipped('R')) {
    while (Key == 'R') {
      Skip_Line();
      Next_Key();
    }
  } else {
    Scan_Restrictions();
  }

  while (Key == 'I') {
    if (Skipped('I')) {
      Skip_Line();
    } else {
      Interrupt_State_Entry e{};
      e.Interrupt_Number = Read_Nat();
      Skip_Blanks();
      e.State = Next_Char();
      e.Pragma_Line = Read_Nat();
      Interrupt_States.Add_Item(e);
      File().Last_Interrupt_State_Index = Interrupt_States.Last_Index();
      Skip_Line_End();
    }
    Next_Key();
  }

  while (Key == 'S') {
    if (Skipped('S')) {
      Skip_Line();
    } else {
      Dispatching_Range_Entry e{};
      Expect_Char(' ');
      Skip_Blanks();
      e.Policy = Next_Char();
      Skip_Blanks();
      e.First_Priority = Read_Nat();
      e.Last_Priority = Read_Nat();
      e.Pragma_Line = Read_Nat();
      Priority_Specific_Dispatching.Add_Item(e);
      File().Last_Dispatching_Index = Priority_Specific_Dispatching.Last_Index();
      Skip_Line_End();
    }
    Next_Key();
  }

  while (Key == 'U') Scan_Unit();

  // A file must describe at least one unit.
  if (File().First_Unit_Index == 0) Bad_Format();
  {
    ALI_Entry& a = File();
    a.Last_Unit_Index = Unit.Last_Index();
    a.Sfile = Unit[a.First_Unit_Index].Sfile;
    for (U_Id u = a.First_Unit_Index; u <= a.Last_Unit_Index; ++u) {
      // One unit, or the middle units of more than two: by the suffix.
      Name_Id n = Unit[u].Full_Unit_Name;
      bool body = n != Types::Error_Name && Namet::Name_View(n).ends_with('b');
      Unit[u].Part = body ? Is_Body_Only : Is_Spec_Only;
    }
    if (a.Last_Unit_Index > a.First_Unit_Index) {
      Unit[a.First_Unit_Index].Part = Is_Body;
      Unit[a.Last_Unit_Index].Part = Is_Spec;
    }
  }

  while (Key == 'E') {
    if (Skipped('E')) {
      Skip_Line();
    } else {
      Expect_Char(' ');
      Skip_Blanks();
      if (static_cast<unsigned char>(T[P]) < 0x20) Bad_Format();
      while (!At_Or_Below_Blank(T[P])) ++P;
      Skip_Line_End();
    }
    Next_Key();
  }

  File().First_Sdep_Index = Sdep.Last_Index() + 1;
  if (Key == 'D') Scan_Source_Dependencies();
  File().Last_Sdep_Index = Sdep.Last_Index();

  while (Key == 'G') {
    if (Skipped('G')) {
      Skip_Line();
    } else {
      try {
        Scan_Graph_Line();
      } catch (const Skip_Graph_Line_Signal&) {
        To_Line_End();
        Skip_Line_End();
      }
    }
    Next_Key();
  }

  if (Key != EOF_Char && Key != 'X') Bad_Format();
  return Id;
}

void Reader::Scan_Version() {
  Expect_Char(' ');
  Skip_Blanks();
  Expect_Char('"');
  // Most often the closing quotation mark on the same line.
  const size_t within = static_cast<size_t>(std::min(Version_Text_Length, std::max(Last - P, 0)));
  if (const void* quote = General_Only ? nullptr : std::memchr(T + P, '"', within)) {
    const int32_t end = static_cast<int32_t>(static_cast<const char*>(quote) - T);
    File().Version_Id = Keep_Version_Text({T + P, static_cast<size_t>(end - P)});
    P = end + 1;
    Skip_Line_End();
    return;
  }
  char text[Version_Text_Length];
  int32_t length = 0;
  while (length < Version_Text_Length) {
    char c = Next_Char();
    if (c == '"') break;
    text[length++] = c;
  }
  File().Version_Id = Keep_Version_Text({text, static_cast<size_t>(length)});
  Skip_Line_End();
}

void Reader::Scan_Main() {
  Expect_Char(' ');
  Skip_Blanks();
  char kind = Next_Char();
  if (kind == 'P') {
    File().Main_Kind = Proc;
  } else if (kind == 'F') {
    File().Main_Kind = Func;
  } else {
    Bad_Format();
  }
  Skip_Blanks();
  if (!At_Eol()) {
    if (static_cast<unsigned char>(T[P]) <= 0x40) File().Main_Priority = Read_Nat();
    Skip_Blanks();
    if (T[P] == 'T' && T[P + 1] == '=') {
      P += 2;
      File().Time_Slice = Read_Nat();
    }
    Skip_Blanks();
    if (T[P] == 'C' && T[P + 1] == '=') {
      P += 2;
      File().Main_CPU = Read_Nat();
    }
    Skip_Blanks();
    Expect_Char('W');
    Expect_Char('=');
    File().WC_Encoding = Next_Char();
  }
  Skip_Line_End();
}

void Reader::Scan_Arguments() {
  First_Arg = Args.Last_Index() + 1;
  while (Key == 'A') {
    if (Skipped('A')) {
      Skip_Line();
    } else {
      Expect_Char(' ');
      int32_t start = P;
      To_Line_End();
      std::string_view arg{T + start, static_cast<size_t>(P - start)};
      if (arg.starts_with("-fstack-check") && arg != "-fstack-check=no") {
        Seen_Stack_Check = true;
      }
      char* chars = New_Arg_Chars(arg.size());
      std::memcpy(chars, arg.data(), arg.size());
      chars[arg.size()] = 0;
      Args.Add_Item(Arg_String{chars, static_cast<int32_t>(arg.size())});
      Skip_Line_End();
    }
    Next_Key();
  }
}

void Reader::Scan_Configuration() {
  ALI_Entry& a = File();
  bool normalize_scalars = false;
  while (!At_Eol()) {
    Expect_Char(' ');
    Skip_Blanks();
    char c1 = Next_Char();
    char c2 = Next_Char();
    switch (c1) {
      case 'E':
        ALIs[Id].Partition_Elaboration_Policy = Seen_Partition_Elaboration_Policy = c2;
        continue;
      case 'L':
        a.Locking_Policy = Seen_Locking_Policy = c2;
        continue;
      case 'Q':
        a.Queuing_Policy = Seen_Queuing_Policy = c2;
        continue;
      case 'T':
        a.Task_Dispatching_Policy = Seen_Task_Dispatching_Policy = c2;
        continue;
      default:
        break;
    }
    switch (Pair_Code(c1, c2)) {
      case Pair_Code('C', 'E'):
        a.Had_Compile_Errors = true;
        break;
      case Pair_Code('D', 'B'):
        Opt::Detect_Blocking_In_Force = true;
        break;
      case Pair_Code('F', 'X'):
        break;
      case Pair_Code('G', 'P'):
        a.Proof_Mode = Seen_Proof_Mode = true;
        break;
      case Pair_Code('N', 'C'):
        a.No_Component_Reordering = Seen_No_Component_Reordering = true;
        break;
      case Pair_Code('N', 'O'):
        a.No_Object_File = Seen_No_Object = true;
        break;
      case Pair_Code('N', 'R'):
        Opt::No_Run_Time_Mode_In_Force = true;
        Opt::Configurable_Run_Time_In_Force = true;
        break;
      case Pair_Code('N', 'S'):
        a.Normalize_Scalars = Seen_Normalize_Scalars = true;
        normalize_scalars = true;
        break;
      case Pair_Code('O', 'H'):
      case Pair_Code('O', 'L'):
        a.Default_Storage_Order = c2;
        Seen_Default_Storage_Order = true;
        break;
      case Pair_Code('S', 'L'):
        a.SAL_Interface = true;
        break;
      case Pair_Code('S', 'S'): {
        std::string_view lib = Valid(Lib) ? Namet::Name_View(Lib) : "";
        if (lib != "a-tags.ali" && lib != "i-c.ali" && lib != "i-cpoint.ali" &&
            lib != "i-cstrin.ali")
          Opt::Secondary_Stack_In_Use = true;
        break;
      }
      case Pair_Code('U', 'A'):
        Seen_Unreserve_All_Interrupts = true;
        break;
      case Pair_Code('U', 'X'):
        a.Flag_UX = true;
        break;
      case Pair_Code('Z', 'X'):
        a.Zero_Cost_Handling = Seen_Zero_Cost_Handling = true;
        break;
      default:
        if (!Tolerate) Bad_Format();
        break;
    }
  }
  if (!normalize_scalars) Seen_Without_Normalize_Scalars = true;
  Skip_Line_End();
}

// --- Restrictions.

void Reader::Apply_Value(int32_t id, int32_t value) {
  int32_t k = id - First_Parameter_Restriction;
  ALI_Restriction_Info& r = Read_Restrictions;
  r.Set[id] = true;
  r.Value[k] = value;
  if (!Merged_Restrictions.Set[id]) {
    Merged_Restrictions.Set[id] = true;
    Merged_Restrictions.Value[k] = value;
  } else if (value < Merged_Restrictions.Value[k]) {
    Merged_Restrictions.Value[k] = value;
  }
}

void Reader::Apply_Count(int32_t id, int32_t count) {
  int32_t k = id - First_Parameter_Restriction;
  ALI_Restriction_Info& r = Read_Restrictions;
  r.Violated[id] = true;
  r.Count[k] = count;
  Merged_Restrictions.Violated[id] = true;
  int32_t& merged = Merged_Restrictions.Count[k];
  if (id >= 93 && id <= 95) {
    if (count > merged) merged = count;
  } else {
    int64_t sum = int64_t{merged} + count;
    if (sum > INT32_MAX) {
      merged = INT32_MAX;
      Merged_Restrictions.Unknown[k] = true;
    } else {
      merged = static_cast<int32_t>(sum);
    }
  }
}

void Reader::Apply_Unknown(int32_t id) {
  int32_t k = id - First_Parameter_Restriction;
  Read_Restrictions.Unknown[k] = true;
  Merged_Restrictions.Unknown[k] = true;
}

void Reader::Scan_Restrictions() {
  // Only a tolerant reading goes on after a bad R line, with the merged
  // restrictions as they were before the line.
  ALI_Restriction_Info saved;
  if (Tolerate) saved = Merged_Restrictions;
  Read_Restrictions = No_Restrictions;
  try {
    if (Scan_Restriction_Lines()) {
      File().Restriction_Set = Keep_Restriction_Set(Read_Restrictions, General_Only);
    }
  } catch (const Bad_R_Line_Signal&) {
    if (!Tolerate) Bad_Format();
    Merged_Restrictions = saved;
    File().Restriction_Set = 0;
    To_Line_End();
    Skip_Line_End();
    Next_Key();
    while (Key == 'R') {
      Skip_Line();
      Next_Key();
    }
    return;
  }
  // The No_Dependence lines.
  while (Key == 'R') {
    Skip_Blanks();
    No_Deps.Add_Item(No_Dep_Entry{Id, Read_Name()});
    Skip_Line_End();
    Next_Key();
  }
}

bool Reader::Scan_Restriction_Lines() {
  ALI_Restriction_Info& r = Read_Restrictions;
  if (T[P] == 'N') {
    Skip_Line();
    Next_Key();
    while (Key == 'R' && T[P] != ' ') {
      char second = Next_Char();
      Expect_Char(' ');
      int32_t start = P;
      while (!At_Eol() && T[P] != '=') ++P;
      int32_t id = Restriction_Id_Of({T + start, static_cast<size_t>(P - start)});
      if (id == Not_A_Restriction_Id) {
        To_Line_End();
      } else if (id < First_Parameter_Restriction) {
        if (!At_Eol()) Bad_R();
        if (second == 'R') {
          r.Set[id] = Merged_Restrictions.Set[id] = true;
        } else if (second == 'V') {
          r.Violated[id] = Merged_Restrictions.Violated[id] = true;
        } else {
          Bad_R();
        }
      } else {
        if (T[P] != '=') Bad_R();
        ++P;
        int32_t n = Read_Nat();
        if (second == 'R') {
          Apply_Value(id, n);
        } else if (second == 'V') {
          Apply_Count(id, n);
          if (T[P] == '+') {
            ++P;
            Apply_Unknown(id);
          }
        } else {
          Bad_R();
        }
        if (!At_Eol()) Bad_R();
      }
      Skip_Line_End();
      Next_Key();
    }
    return true;
  }

  Expect_Char(' ');
  Skip_Blanks();
  // A line of nothing but 'n' letters, the most common, records nothing.
  if (!General_Only && P + Nothing_Restricted.size() <= static_cast<size_t>(Last) &&
      std::memcmp(T + P, Nothing_Restricted.data(), Nothing_Restricted.size()) == 0) {
    P += static_cast<int32_t>(Nothing_Restricted.size());
    if (!At_Eol()) Bad_R();
    Skip_Line();
    Next_Key();
    return false;
  }
  for (int32_t id = 0; id < First_Parameter_Restriction; ++id) {
    // Runs of eight 'n' letters (nothing to record) are passed over whole.
    while (id + 8 <= First_Parameter_Restriction && P + 8 <= Last &&
           std::memcmp(T + P, "nnnnnnnn", 8) == 0) {
      id += 8;
      P += 8;
    }
    if (id == First_Parameter_Restriction) break;
    char c = T[P];
    if (c == 'r') {
      r.Set[id] = Merged_Restrictions.Set[id] = true;
    } else if (c == 'v') {
      r.Violated[id] = Merged_Restrictions.Violated[id] = true;
    } else if (c != 'n') {
      Bad_R();
    }
    ++P;
  }
  for (int32_t id = First_Parameter_Restriction; id < Restriction_Count; ++id) {
    char c = T[P];
    if (c == 'r') {
      ++P;
      Apply_Value(id, Read_Nat());
    } else if (c == 'n') {
      ++P;
    } else {
      Bad_R();
    }
    c = T[P];
    if (c == 'v') {
      ++P;
      Apply_Count(id, Read_Nat());
      if (T[P] == '+') {
        ++P;
        Apply_Unknown(id);
      }
    } else if (c == 'n') {
      ++P;
    } else {
      Bad_R();
    }
  }
  if (!At_Eol()) Bad_R();
  Skip_Line();
  Next_Key();
  return true;
}

// --- Units.

void Reader::Scan_Unit() {
  Expect_Char(' ');
  Skip_Blanks();
  Unit.Add_Slot();
  U_Id u = Unit.Last_Index();
  if (File().First_Unit_Index == 0) File().First_Unit_Index = u;
  {
    Unit_Entry& e = Unit[u];
    std::memset(&e, 0, sizeof e);
    e.Owner_ALI = Id;
    e.Full_Unit_Name = Read_Short_Name();
    if (e.Full_Unit_Name == No_Name) e.Full_Unit_Name = Read_Name();
    if (e.Full_Unit_Name != Types::Error_Name) {
      // A unit name carries its "%s" or "%b" suffix; every user of the
      // name relies on it.
      std::string_view n = Namet::Name_View(e.Full_Unit_Name);
      if (n.size() < 3 || n[n.size() - 2] != '%' || (n.back() != 's' && n.back() != 'b')) {
        Bad_Format();
      }
      Namet::Load_Name(e.Full_Unit_Name);
      // The tool set's own units are among the predefined ones.
      e.Predefined = Butil::Names_Predefined_Unit();
      e.Internal = e.Predefined;
    }
    e.Sfile = Read_File_Name(false);
    e.First_With_Index = Withs.Last_Index() + 1;
    e.Last_With_Index = Withs.Last_Index();
    e.First_Arg_Index = First_Arg;
    e.Last_Arg_Index = Args.Last_Index();
    e.First_Invocation_Construct = Invocation_Constructs.Last_Index() + 1;
    e.Last_Invocation_Construct = 0;
    e.First_Invocation_Relation = Invocation_Relation.Last_Index() + 1;
    e.Last_Invocation_Relation = 0;
    e.Part = Is_Spec_Only;
    e.Kind = ' ';
    std::memcpy(e.Version, "00000000", 8);
    e.Identifier_Casing = Letter_Case::Mixed_Case;
    e.Keyword_Casing = Letter_Case::All_Lower_Case;
    e.SAL_Interface = File().SAL_Interface;
    e.Directly_Named = Directly_Named;
    e.Optimize_Alignment = 'O';
  }

  if (Debug::Plain_Flag('u')) {
    Output::Put_String(" ----> reading unit ");
    Output::Put_Int(u);
    Output::Put_String("  ");
    if (Valid(Unit[u].Full_Unit_Name)) Put_Unit_Name(Unit[u].Full_Unit_Name);
    Output::Put_String(" from file ");
    if (Valid(Unit[u].Sfile)) Namet::Put_Name(Unit[u].Sfile);
    Output::Put_Line_End();
  }

  Check_Duplicate_Unit(u);
  Scan_Unit_Attributes(u);
  Next_Key();

  while (Key == 'W' || Key == 'Y' || Key == 'Z') {
    if (Skipped('W')) {
      Skip_Line();
    } else {
      Scan_With(u);
    }
    Next_Key();
  }
  Unit[u].Last_With_Index = Withs.Last_Index();
  Unit[u].Last_Arg_Index = Args.Last_Index();

  if (Key == 'T') {
    if (Skipped('T')) {
      Skip_Line();
    } else {
      Expect_Char(' ');
      Skip_Blanks();
      Unit[u].Primary_Stacks_Needed = Read_Nat();
      Skip_Blanks();
      Unit[u].Secondary_Stacks_Needed = Read_Nat();
      Skip_Line_End();
    }
    Next_Key();
  }

  Scan_Linker_Options(u);

  while (Key == 'N') {
    if (Skipped('N')) {
      Skip_Line();
    } else {
      Scan_Note(u);
    }
    Next_Key();
  }
}

// The first letters of the unit attributes, as bits from 'B'.
constexpr uint32_t Known_Attribute_Firsts = [] {
  uint32_t bits = 0;
  for (char c : std::string_view("BDEGIKNOPRS")) bits |= 1u << (c - 'B');
  return bits;
}();

void Reader::Scan_Unit_Attributes(U_Id u) {
  Unit_Entry& e = Unit[u];
  for (;;) {
    Skip_Blanks();
    if (At_Eol()) break;
    char c1 = Next_Char();
    if (Is_Lower_Hex(c1)) {
      e.Version[0] = c1;
      if (!General_Only && P + 7 <= Last) {
        std::memcpy(e.Version + 1, T + P, 7);
        P += 7;
      } else {
        for (int i = 1; i < 8; ++i) e.Version[i] = Next_Char();
      }
      continue;
    }
    bool known_first = c1 >= 'B' && c1 <= 'S' && ((1u << (c1 - 'B')) & Known_Attribute_Firsts) != 0;
    char c2 = Next_Char();
    bool ok = true;
    if (!known_first) {
      ok = false;
    } else {
      switch (Pair_Code(c1, c2)) {
        case Pair_Code('B', 'D'):
          e.Body_Elab_Desirable = true;
          break;
        case Pair_Code('B', 'N'):
          e.Body_Needed_For_SAL = true;
          break;
        case Pair_Code('D', 'E'):
          e.Dynamic_Elab = Seen_Dynamic_Elab = true;
          break;
        case Pair_Code('E', 'B'):
          e.Elaborate_Body = true;
          break;
        case Pair_Code('E', 'E'):
          e.Has_Elaboration_Counter = true;
          break;
        case Pair_Code('G', 'E'):
          e.Is_Generic = true;
          break;
        case Pair_Code('I', 'L'):
          e.Identifier_Casing = Letter_Case::All_Lower_Case;
          break;
        case Pair_Code('I', 'S'):
          e.Init_Scalars = Seen_Initialize_Scalars = true;
          break;
        case Pair_Code('I', 'U'):
          e.Identifier_Casing = Letter_Case::All_Upper_Case;
          break;
        case Pair_Code('K', 'M'):
          e.Keyword_Casing = Letter_Case::Mixed_Case;
          break;
        case Pair_Code('K', 'U'):
          e.Keyword_Casing = Letter_Case::All_Upper_Case;
          break;
        case Pair_Code('N', 'E'):
          e.No_Elab_Code = true;
          break;
        case Pair_Code('O', 'L'):
        case Pair_Code('O', 'O'):
        case Pair_Code('O', 'S'):
        case Pair_Code('O', 'T'):
          e.Optimize_Alignment = c2;
          break;
        case Pair_Code('P', 'F'):
          e.Unit_Flag_PF = true;
          break;
        case Pair_Code('P', 'K'):
          e.Kind = 'p';
          break;
        case Pair_Code('P', 'R'):
          e.Preelaborable = true;
          break;
        case Pair_Code('P', 'U'):
          e.Pure = true;
          break;
        case Pair_Code('R', 'A'):
          e.Has_RACW = true;
          break;
        case Pair_Code('R', 'C'):
          e.RCI = true;
          break;
        case Pair_Code('R', 'T'):
          e.Remote_Types = true;
          break;
        case Pair_Code('S', 'E'):
          e.Unit_Flag_SE = true;
          break;
        case Pair_Code('S', 'P'):
          e.Shared_Passive = true;
          break;
        case Pair_Code('S', 'U'):
          e.Kind = 's';
          break;
        default:
          ok = false;
          break;
      }
    }
    if (!ok && !Tolerate) Bad_Format();
    if (known_first) Expect_Field_End();
  }
  Skip_Line_End();
}

void Reader::Scan_With(U_Id) {
  Line_Place line;
  if (Known_Line(With_Lines, Withs, line)) return;
  Expect_Char(' ');
  Skip_Blanks();
  With_Entry w{};
  w.Is_Limited = Key == 'Y';
  w.Z_Key_Flag = Key == 'Z';
  w.Withed_Unit = Read_Short_Name();
  if (w.Withed_Unit == No_Name) w.Withed_Unit = Read_Name();
  Skip_Blanks();
  if (At_Eol()) {
    w.Sfile = w.Lib_Info_File = No_Name;
  } else {
    w.Sfile = Read_File_Name(false);
    w.Lib_Info_File = Read_File_Name(false);
    Read_With_Attributes(w);
  }
  Withs.Add_Item(w);
  Remember_Line(With_Lines, line, w);
  Skip_Line_End();
}

// The attributes after a with line's file names, up to the line end.
void Reader::Read_With_Attributes(With_Entry& w) {
  for (;;) {
    Skip_Blanks();
    if (At_Eol()) break;
    char c = Next_Char();
    if (c == 'A') {
      Expect_Char('D');
      w.Elab_All_Desirable = true;
    } else if (c == 'E') {
      if (Is_Blank(T[P]) || At_Eol()) {
        w.Elaborate = true;
      } else if (T[P] == 'A') {
        ++P;
        w.Elaborate_All = true;
      } else {
        Expect_Char('D');
        w.Elab_Desirable = true;
      }
    } else {
      Bad_Format();
    }
    Expect_Field_End();
  }
}

int Hex_Value(char c) {
  if (Is_Digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void Reader::Scan_Linker_Options(U_Id u) {
  std::string& text = Scratch;
  text.clear();
  while (Key == 'L') {
    if (Skipped('L')) {
      Skip_Line();
      Next_Key();
      continue;
    }
    Expect_Char(' ');
    Skip_Blanks();
    Expect_Char('"');
    for (;;) {
      // The end of the text cannot be stepped over, even when tolerating.
      if (P >= Last) Bad_Format();
      char c = T[P++];
      unsigned char uc = static_cast<unsigned char>(c);
      if (uc < 0x20 || uc > 0x7E) {
        if (!Tolerate) {
          --P;
          Bad_Format();
        }
        continue;
      }
      if (c == '{') {
        int value = 0;
        for (int i = 0; i < 2; ++i) {
          int v = Hex_Value(T[P]);
          if (v < 0) {
            if (!Tolerate) Bad_Format();
            v = 0;
          }
          value = value * 16 + v;
          Advance();
        }
        Expect_Char('}');
        text.push_back(static_cast<char>(value));
      } else if (c == '"') {
        if (T[P] != '"') break;
        ++P;
        text.push_back('"');
      } else {
        text.push_back(c);
      }
    }
    text.push_back('\0');
    Skip_Line_End();
    Next_Key();
  }
  if (!text.empty()) {
    bool internal = Valid(Lib) && File_Name_Kinds::Names_Internal_File(Lib, true);
    Linker_Options.Add_Item(Linker_Option_Entry{New_Name_For(text), u, internal});
  }
}

void Reader::Scan_Note(U_Id u) {
  Expect_Char(' ');
  Note_Entry n{};
  n.Kind = Next_Char();
  n.Line = Read_Nat();
  Expect_Char(':');
  n.Column = Read_Nat();
  if (T[P] == ':') {
    Expect_Char(':');
    n.Source_File = Read_File_Name(false);
  } else {
    n.Source_File = Unit[u].Sfile;
  }
  if (At_Eol()) {
    n.Text = No_Name;
  } else {
    Expect_Char(' ');
    int32_t start = P;
    To_Line_End();
    n.Text = Name_For({T + start, static_cast<size_t>(P - start)});
  }
  Notes.Add_Item(n);
  Skip_Line_End();
}

// --- Source dependencies.

// The D lines from the one whose key was just read, up to the first line
// of another key.  Strict reading with file names as they are written
// keeps each line's text with what it gave, and the line that came after
// it, which is tried first: the lines of a closure come in the same order
// from file to file.
void Reader::Scan_Source_Dependencies() {
  if (Skipped('D')) {
    do {
      Skip_Line();
      Next_Key();
    } while (Key == 'D');
    return;
  }
  if (General_Only || Tolerate || !Osint::Case_Sensitive_File_Names) {
    do {
      Scan_Source_Dependency();
      Next_Key();
    } while (Key == 'D');
    return;
  }
  // The entry of the line before (0 before the first line or after a line
  // that was not kept), and the one that followed it last time.
  const auto& memo = Dependency_Lines;
  uint32_t before = 0;
  uint32_t guess = memo.Follower(0);
  const char* const t = T;
  const int32_t last = Last;
  const auto* entries = memo.Entries_Data();
  const char* texts = memo.Texts_Data();
  // The entry numbers of the lines passed go straight into the table's
  // free room.
  int32_t room;
  Sdep_Table::Entry_Number* free = Sdep.Free_Room(room);
  Sdep_Table::Entry_Number* free_end = free + room;
  Sdep_Table::Entry_Number* next = free;
  int32_t p = P;  // after the key of a D line
  for (;;) {
    const int32_t start = p - 1;
    bool passed = false;
    if (guess != 0 && next != free_end) {
      const auto& guessed = entries[guess - 1];
      int32_t end = start + static_cast<int32_t>(guessed.Length);
      // A kept text holds no line end: the line is the text when a line end
      // follows it.
      if (end <= last && (Class_Of(t[end]) & Class_Line_End) != 0 &&
          Same_Line_Text(t + start, texts + guessed.Offset, guessed.Length)) {
        *next++ = guessed.Kept;
        uint32_t found = guess;
        const uint32_t count = static_cast<uint32_t>(memo.Count());
        if (t[end] == LF && found < count) {
          // The texts kept after this one stand in the store one after the
          // other, each with its line end: the lines that go on as they do
          // are passed together, each the text it is the same as.
          const int32_t from = end + 1;
          const size_t offset = entries[found].Offset;
          const size_t alike =
              Common_Length(t + from, texts + offset,
                            std::min(static_cast<size_t>(last - from), memo.Texts_Size() - offset));
          while (found < count && next != free_end) {
            const auto& kept = entries[found];
            const size_t after = kept.Offset - offset + kept.Length + 1;
            if (after > alike) break;
            *next++ = kept.Kept;
            ++found;
            ++Line_Number;
            end = from + static_cast<int32_t>(after) - 1;
          }
        }
        before = found;
        guess = entries[found - 1].Follower;
        if (t[end] == LF && t[end + 1] == 'D') {
          // The next line is another one: its key is read at once.
          ++Line_Number;
          p = end + 2;
          continue;
        }
        P = end;
        passed = true;
      }
    }
    Sdep.Take_Room(static_cast<int32_t>(next - free));
    free = next;
    if (!passed) {
      P = p;
      before = Scan_Unguessed_Dependency(before);
      guess = memo.Follower(before);
      entries = memo.Entries_Data();
      texts = memo.Texts_Data();
      free = next = Sdep.Free_Room(room);
      free_end = free + room;
    }
    Skip_Line_End();
    Next_Key();
    if (Key != 'D') return;
    p = P;
  }
}

// The D line from the key just read, which is not the one that followed
// Before last time, up to its end or the first blank after its items: its
// entry, which now follows Before, or 0 when it is not kept.
uint32_t Reader::Scan_Unguessed_Dependency(uint32_t before) {
  auto& memo = Dependency_Lines;
  const int32_t start = P - 1;
  uint32_t hash;
  const int32_t end = Line_End_Hashed(T, start, Last, hash);
  const std::string_view text{T + start, static_cast<size_t>(end - start)};
  uint32_t entry = memo.Find_Entry(text, hash);
  if (entry != 0) {
    Sdep.Add_Shared(memo.Kept(entry));
    P = end;
  } else {
    Sdep_Entry d;
    bool keep = Read_Source_Dependency(d);
    Sdep.Add_Item(d);
    if (!keep || P != end) return 0;
    static constexpr char Line_End = LF;
    entry = memo.Add_Entry(text, hash, Sdep.Last_Stored(), &Line_End);
  }
  memo.Set_Follower(before, entry);
  return entry;
}

// One D line, read by the general path.
void Reader::Scan_Source_Dependency() {
  Sdep_Entry d;
  Read_Source_Dependency(d);
  Sdep.Add_Item(d);
  Skip_Line_End();
}

// Reads the D line whose key was just read into D, up to its end or the
// first blank after its items; false when reading the same text again
// would not give the same entry.
bool Reader::Read_Source_Dependency(Sdep_Entry& d) {
  bool same_again = true;
  Expect_Char(' ');
  Skip_Blanks();
  d = Sdep_Entry{};
  d.Sfile = Read_File_Name(true);
  Skip_Blanks();
  // Without a stamp no checksum can follow: an error also when tolerating.
  if (At_Eol()) Bad_Format();
  int first = 0;
  if (T[P] == '7' || T[P] == '8' || T[P] == '9') {
    d.Time_Stamp.Chars[0] = '1';
    d.Time_Stamp.Chars[1] = '9';
    first = 2;
  }
  int count = 14 - first;
  if (P + count <= Last) {
    if (first == 0) {
      std::memcpy(d.Time_Stamp.Chars, T + P, 14);
    } else {
      std::memcpy(d.Time_Stamp.Chars + 2, T + P, 12);
    }
    P += count;
  } else {
    for (int i = first; i < 14; ++i) d.Time_Stamp.Chars[i] = Next_Char();
  }
  static constexpr Osint::Time_Stamp_Text Dummy = {
      {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'}};
  // Only a stamp of eight leading zeros can match the dummy one.
  d.Dummy_Stamp = std::memcmp(d.Time_Stamp.Chars, Dummy.Chars, 8) == 0 &&
                  Osint::Stamps_Match(d.Time_Stamp, Dummy);

  Skip_Blanks();
  // A bad digit is found where it is.
  uint32_t checksum = 0;
  for (int i = 0; i < 8; ++i) {
    char c = T[P];
    if (!Is_Lower_Hex(c)) Bad_Format();
    checksum = checksum * 16 + static_cast<uint32_t>(Is_Digit(c) ? c - '0' : c - 'a' + 10);
    ++P;
  }
  if (!At_Or_Below_Blank(T[P])) Bad_Format();
  d.Source_Checksum = checksum;
  d.Subunit_Ref = d.Unit_Ref = No_Name;
  d.Reference_File = d.Sfile;
  d.Reference_Line = 1;

  Skip_Blanks();
  if (!At_Eol()) {
    if (!Is_Digit(T[P])) {
      int32_t start = P;
      while (!At_Or_Below_Blank(T[P])) ++P;
      std::string_view name{T + start, static_cast<size_t>(P - start)};
      if (name.size() > 2 && name[name.size() - 2] == '%') {
        d.Unit_Ref = Name_For(name.substr(0, name.size() - 2));
      } else {
        d.Subunit_Ref = Name_For(name);
      }
      Skip_Blanks();
    }
    if (Is_Digit(T[P])) {
      d.Reference_Line = Read_Nat();
      Expect_Char(':');
      int32_t start = P;
      while (!At_Or_Below_Blank(T[P])) ++P;
      d.Reference_File = New_Name_For({T + start, static_cast<size_t>(P - start)});
      // Each reading makes a new name for the reference file.
      same_again = false;
    }
  }
  return same_again;
}

// --- Invocation graph.

inline Name_Id Reader::Read_Graph_Name() {
  if (Name_Id n = Read_Short_Name(); n != No_Name) return n;
  return Read_Other_Graph_Name();
}

Name_Id Reader::Read_Other_Graph_Name() {
  Name_Id n = Read_Name();
  // Read_Name gives an entered name or, tolerating, the error name.
  if (n == Types::Error_Name) Bad_Graph_Item();
  return n;
}

// "none", looked up (and so entered when new) the first time it is read,
// as Read_Name looks it up each time; the id is kept from file to file
// while the names stay (see Check_Memories).
Name_Id Reader::None_Name() {
  if (None_Id == No_Name) None_Id = Namet::Find_Name_For_Text("none");
  return None_Id;
}

// A graph name that is No_Name when it reads "none".
Name_Id Reader::Read_Graph_Name_Or_None() {
  int32_t p = P;
  while (Is_Blank(T[p])) ++p;
  // "none" followed by a character that ends a name (a signature's
  // locations end at its ']') is the whole name, as Read_Name would read it.
  if (!General_Only && p + 4 <= Last && std::memcmp(T + p, "none", 4) == 0 &&
      (Class_Of(T[p + 4]) & Class_Name_Stop) && !(T[p + 4] == '[' && T[p + 5] == '"')) {
    None_Name();
    P = p + 4;
    return No_Name;
  }
  P = p;
  Name_Id n = Read_Graph_Name();
  if (P - p == 4 && std::memcmp(T + p, "none", 4) == 0) n = No_Name;
  return n;
}

IS_Id Reader::Read_Signature() {
  if (General_Only || Tolerate || T[P] != '[') return Read_New_Signature();
  const int32_t start = P;
  const void* close = std::memchr(T + P, ']', static_cast<size_t>(Last - P));
  if (close == nullptr) return Read_New_Signature();
  const int32_t end = static_cast<int32_t>(static_cast<const char*>(close) - T) + 1;
  const std::string_view text{T + start, static_cast<size_t>(end - start)};
  const uint32_t hash = Signatures.Hash_Of(text);
  if (const IS_Id* known = Signatures.Find(text, hash)) {
    P = end;
    return *known;
  }
  IS_Id id = Read_New_Signature();
  if (P == end) Signatures.Add(text, hash, id);
  return id;
}

IS_Id Reader::Read_New_Signature() {
  Expect_Char('[');
  Name_Id name = Read_Graph_Name();
  Expect_Char(' ');
  Skip_Blanks();
  Name_Id scope = Read_Graph_Name();
  Expect_Char(' ');
  Skip_Blanks();
  int32_t line = Read_Nat();
  Expect_Char(' ');
  Skip_Blanks();
  int32_t column = Read_Nat();
  Expect_Char(' ');
  Skip_Blanks();
  Name_Id locations = Read_Graph_Name_Or_None();
  Expect_Char(']');
  if (int64_t length = Signature_Text_Length(column, line, locations, name, scope);
      length > Signature_Text_Limit) [[unlikely]]
    Too_Long("invocation signature", length, Signature_Text_Limit);
  return Find_Or_Add_Invocation_Signature(column, line, locations, name, scope);
}

void Reader::Scan_Graph_Line() {
  Graph_Line_Kind kind;
  if (!Line_Kind_Of_Code(Next_Field_Char(), kind)) Bad_Graph_Item();
  switch (kind) {
    case Invocation_Graph_Attributes_Line: {
      Graph_Encoding_Kind encoding;
      if (!Encoding_Of_Code(Next_Field_Char(), encoding)) Bad_Graph_Item();
      Skip_Line_End();
      Record_Graph_Encoding(encoding, true);
      break;
    }
    case Invocation_Construct_Line: {
      Construct_Kind construct;
      Placement_Kind spec, body;
      if (!Construct_Kind_Of_Code(Next_Field_Char(), construct)) Bad_Graph_Item();
      if (!Placement_Of_Code(Next_Field_Char(), spec)) Bad_Graph_Item();
      if (!Placement_Of_Code(Next_Field_Char(), body)) Bad_Graph_Item();
      Expect_Char(' ');
      Skip_Blanks();
      IS_Id signature = Read_Signature();
      Skip_Line_End();
      Add_Invocation_Construct(body, construct, signature, spec, true);
      break;
    }
    case Invocation_Relation_Line: {
      Relation_Kind relation;
      if (!Relation_Kind_Of_Code(Next_Field_Char(), relation) || relation == No_Invocation) {
        Bad_Graph_Item();
      }
      Expect_Char(' ');
      Skip_Blanks();
      Name_Id extra = Read_Graph_Name_Or_None();
      Expect_Char(' ');
      Skip_Blanks();
      IS_Id invoker = Read_Signature();
      Expect_Char(' ');
      Skip_Blanks();
      IS_Id target = Read_Signature();
      Skip_Line_End();
      Append_Invocation_Relation(extra, invoker, relation, target, true);
      break;
    }
  }
}

}  // namespace

void Forget_Read_Texts() {
  None_Id = No_Name;
  With_Lines.Clear();
  Dependency_Lines.Clear();
  Signatures.Clear();
}

ALI_Index Scan_ALI(File_Name_Id library_file, std::string_view text, const Scan_Options& options) {
  Types::Internal_Check(!text.empty() && text.back() == EOF_Char,
                        "Scan_ALI: the text ends with the end-of-file character");
  Check_Memories();
  Reader reader(library_file, text, options);
  try {
    return reader.Scan();
  } catch (const Types::Ada_Exception& e) {
    if (options.Quiet_Format_Errors && e.Is(Bad_ALI_Format)) return No_ALI_Id;
    throw;
  }
}

ALI_Index Scan_ALI(File_Name_Id library_file, const Osint::Text_Buffer& text,
                   const Scan_Options& options) {
  return Scan_ALI(library_file, {text.Chars, static_cast<size_t>(text.High - text.Low + 1)},
                  options);
}

}  // namespace ALI
