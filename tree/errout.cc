// Posting: placement of instance messages, the drop and cascade filters,
// storing, linking into the chain, counting and the limits; the fixed-text
// messages; the finishing pass and the removal of warnings.
#include "tree/errout.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug.h"
#include "core/err_vars.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/snames.h"
#include "core/warnsw.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "tree/atree.h"
#include "tree/einfo_entities.h"
#include "tree/einfo_utils.h"
#include "tree/errout_internal.h"
#include "tree/errout_spans.h"
#include "tree/lib.h"
#include "tree/nlists.h"
#include "tree/sinfo_nodes.h"

namespace Errout {

using namespace Erroutc;  // the shared table, chain, counters and kind flags

Settings Options;
Insertions Insert;
Posting_State State;

constinit Tables::Table<Non_Instance_Message, 1, 100, 100> Non_Instance_Msgs{"Non_Instance_Msgs"};
constinit Tables::Table<List_Pragma_Entry, 1, 50, 200> List_Pragmas{"List_Pragmas"};

int32_t Run_Time_Violations = 0;
bool Compile_Time_Exempt_Set = false;
bool Compile_Time_Exempt = false;

namespace {
// The line and column of the last stored flag, for the messages that
// follow at the same flag.
struct Flag_Place {
  Source_Index Sfile = Sinput::No_Source;
  Source_Ptr Flag = Unknown_Location;
  Name_Id Path_Name = Types::No_Name;
  int32_t Line = 0;
  int16_t Col = 0;
};
Flag_Place Last_Place;
// The line that the last search of a line table found.
int32_t Last_Line_Found = 1;

// The private copies of the texts that Non_Instance_Msgs records.
std::vector<char>* Non_Instance_Texts = nullptr;

std::vector<char>& Texts() {
  if (Non_Instance_Texts == nullptr) Non_Instance_Texts = new std::vector<char>();
  return *Non_Instance_Texts;
}

// A text equal to that of one of the last two entries shares its copy: a
// message and its continuation are posted again and again.
void Append_Non_Instance(std::string_view text, Source_Ptr location) {
  std::vector<char>& texts = Texts();
  int32_t last = Non_Instance_Msgs.Last_Index();
  for (int32_t i = last; i >= 1 && i >= last - 1; --i) {
    const Non_Instance_Message& m = Non_Instance_Msgs[i];
    if (static_cast<size_t>(m.Text_Length) == text.size() &&
        std::memcmp(texts.data() + m.Text_Start, text.data(), text.size()) == 0) {
      Non_Instance_Msgs.Add_Item({m.Text_Start, m.Text_Length, location});
      return;
    }
  }
  int32_t start = static_cast<int32_t>(texts.size());
  texts.insert(texts.end(), text.begin(), text.end());
  Non_Instance_Msgs.Add_Item({start, static_cast<int32_t>(text.size()), location});
}
}  // namespace

std::string_view Non_Instance_Text(int32_t index) {
  const Non_Instance_Message& m = Non_Instance_Msgs[index];
  return {Texts().data() + m.Text_Start, static_cast<size_t>(m.Text_Length)};
}

void Initialize() {
  List_Pragmas.Reset_Table();
  Non_Instance_Msgs.Reset_Table();
  Last_Place = {};
  Last_Line_Found = 1;
  Texts().clear();
  Options = Settings{};
  Insert = Insertions{};
  State = Posting_State{};
  Run_Time_Violations = 0;
}

// ---------------------------------------------------------------------------
// Units-table queries.  With no unit recorded (the tools record none) every
// location counts as the main unit's and no unit state is changed.

namespace {
bool No_Units() {
  return Lib::Last_Unit_Index() < Lib::Main_Unit_Index ||
         Lib::Compilation_Unit_Node(Lib::Main_Unit_Index) == Atree::Empty;
}

void Set_Unit_State(Source_Ptr location, uint8_t state, bool only_when_none) {
  if (Lib::Last_Unit_Index() < Lib::Main_Unit_Index || location < 0) return;
  Lib::Unit_Index u = Lib::Source_Unit_Of_Location(location);
  if (u < Lib::Main_Unit_Index || u > Lib::Last_Unit_Index()) return;
  if (only_when_none && Lib::Unit_Error_State(u) != Unit_Error_None) return;
  Lib::Set_Unit_Error_State(u, state);
}
}  // namespace

bool In_Extended_Main_Source_Unit(Source_Ptr location) {
  return No_Units() || Lib::Location_In_Extended_Main_Source_Unit(location);
}
bool In_Extended_Main_Code_Unit(Source_Ptr location) {
  return No_Units() || Lib::Location_In_Extended_Main_Code_Unit(location);
}
bool Main_Unit_Has_No_Node() { return No_Units(); }
void Note_Unit_Error_Detected(Source_Ptr location) {
  Set_Unit_State(location, Unit_Error_Detected, false);
}
void Note_Unit_Error_Ignored(Source_Ptr location) {
  Set_Unit_State(location, Unit_Error_Ignored, true);
}

Source_Ptr Node_First_Flag(Node_Id n) { return Atree::Sloc_Of(First_Node_Of(n)); }

bool Has_Size_Clause(Node_Id e) {
  for (const char* a : {"size", "object_size", "value_size"})
    if (Einfo::Utils::Find_Attribute_Clause(
            e, Snames::Attribute_Id_Of(Namet::Find_Name_For_Text(a))) != Atree::Empty)
      return true;
  return false;
}

void Rebuild_Chain_Index() {
  std::vector<Message_Id> chain;
  for (Message_Id m = Erroutc::First_Message; m != Erroutc::No_Message; m = Erroutc::Error[m].Next)
    chain.push_back(m);
  Erroutc::Forget_Chain();
  Message_Id p = Erroutc::No_Message;
  for (Message_Id m : chain) {
    Erroutc::Link_After(p, m);
    p = m;
  }
}

namespace {
// The source that the last question was answered with: messages come in
// runs in one source.
struct Source_Range {
  Source_Index Index = Sinput::No_Source;
  Source_Ptr First = 0;
  Source_Ptr Last = -1;
};
Source_Range Last_Source;
}  // namespace

Source_Index Source_Of(Source_Ptr location) {
  if (location < 0) return Sinput::No_Source;
  Source_Range& r = Last_Source;
  if (r.Index != Sinput::No_Source && location >= r.First && location <= r.Last &&
      r.Index <= Sinput::Source_Count()) {
    const Sinput::Source_File_Entry& e = Sinput::Entry_Of(r.Index);
    if (e.Text_First == r.First && e.Text_Last == r.Last) return r.Index;
  }
  Source_Index s = Erroutc::Owning_Source(location);
  if (s != Sinput::No_Source) r = {s, Sinput::Text_First_Of(s), Sinput::Text_Last_Of(s)};
  return s;
}

Source_Ptr Site_Of(Source_Index source) {
  if (source < 1 || source > Sinput::Source_Count()) return Unknown_Location;
  return Sinput::Instantiation_Site_Of_Source(source);
}

// ---------------------------------------------------------------------------
// Serious errors.

namespace {
void Note_Serious_Error(Source_Ptr flag) {
  if (!State.Scanner_Posting && Opt::Front_End_Mode == Opt::Generate_Code) {
    Opt::Front_End_Mode = Opt::Check_Semantics;
    Options.Expansion_Enabled = false;
  }
  if (Options.Unit_In_Progress != -1) {
    if (Options.Analyse_Despite_Errors)
      Note_Unit_Error_Ignored(flag);
    else
      Note_Unit_Error_Detected(flag);
  }
  // With no code generated, references can no longer be judged (after the
  // first serious error both are off already).
  if (Warnsw::Warning_On(Warnsw::Check_Unreferenced))
    Warnsw::Set_Warning(Warnsw::Check_Unreferenced, false);
  if (Warnsw::Warning_On(Warnsw::Check_Unreferenced_Formals))
    Warnsw::Set_Warning(Warnsw::Check_Unreferenced_Formals, false);
}

bool Message_Limit_Reached() {
  return Opt::Maximum_Message_Count != 0 && Error_Count >= Opt::Maximum_Message_Count;
}

void Count_New_Message(const Message_Entry& e) {
  if (e.Info_Message && e.Warn) {
    ++Warning_Info_Count;
    ++Warning_Count;
  } else if (e.Info_Message) {
    ++Info_Count;
  } else if (e.Warn || e.Style) {
    ++Warning_Count;
  } else if (e.Check_Message) {
    ++Check_Count;
  } else {
    ++Error_Count;
    if (e.Serious) {
      ++Serious_Error_Count;
      Note_Serious_Error(e.Sptr.Ptr);
    } else {
      Note_Unit_Error_Ignored(e.Sptr.Ptr);
    }
  }
}

// The message after which M goes in the chain, 0 when it goes first.
Message_Id Chain_Place(const Message_Entry& e) {
  Message_Id last = Last_Message;
  if (last != No_Message && First_Message != No_Message) {
    const Message_Entry& l = Error[last];
    if (l.Sfile == e.Sfile &&
        (e.Sptr.Ptr > l.Sptr.Ptr || (e.Sptr.Ptr == l.Sptr.Ptr && e.Optr.Ptr >= l.Optr.Ptr)))
      return last;
    // The first message of a later source, after the last of the chain.
    if (l.Sfile < e.Sfile && l.Next == No_Message) return last;
  }
  // Every message of a smaller source or an earlier flag, then those of the
  // same flag that were asked for at or before the new one's original flag.
  Message_Id p = e.Sptr.Ptr == INT32_MIN ? No_Message : Chain_Predecessor(e.Sfile, e.Sptr.Ptr - 1);
  if (p != No_Message &&
      (Error[p].Sfile > e.Sfile || (Error[p].Sfile == e.Sfile && Error[p].Sptr.Ptr >= e.Sptr.Ptr)))
    p = No_Message;
  for (Message_Id q = p == No_Message ? First_Message : Error[p].Next; q != No_Message;
       q = Error[q].Next) {
    const Message_Entry& x = Error[q];
    if (x.Sfile != e.Sfile || x.Sptr.Ptr != e.Sptr.Ptr || x.Optr.Ptr > e.Optr.Ptr) break;
    p = q;
  }
  return p;
}

// Joins a continuation to the last entry of the table (message lines of a
// limited length).
void Join_Continuation() {
  Message_Id last = Last_Error_Entry();
  if (last < 1) return;
  std::string_view buffer = Message_Buffer_Text();
  size_t m = 0;
  if (buffer.size() > 8 && buffer.starts_with("(style) "))
    m = 8;
  else if (buffer.size() > 6 && buffer.starts_with("info: "))
    m = 6;
  std::string_view part = buffer.substr(m);
  std::string text(Message_Text(last));
  if (State.Continuation_New_Line) {
    text += '\n';
  } else if (part.starts_with("(") && buffer.ends_with(")")) {
    if (!text.empty() && text.back() == ')') {
      text.back() = ',';
      text += ' ';
    } else {
      text += ' ';
    }
    part.remove_prefix(1);
  } else {
    text += ", ";
  }
  text += part;
  Message_Entry& e = Error[last];
  Set_Entry_Text(e, text);
  if (Kind_Warning) {
    bool blank_letter = Kind_Warn_Chr[0] == ' ' && Kind_Warn_Chr[1] == ' ';
    if (!e.Warn) {
      e.Warn = true;
      e.Warn_Chr[0] = Kind_Warn_Chr[0];
      e.Warn_Chr[1] = Kind_Warn_Chr[1];
    } else if (!blank_letter) {
      e.Warn_Chr[0] = Kind_Warn_Chr[0];
      e.Warn_Chr[1] = Kind_Warn_Chr[1];
    }
  }
}

// The line of a location in a loaded source, from its line table: the last
// line that starts at or before it.  Messages come in location order, so
// the search starts from the line found last when that line starts at or
// before the location (any such line bounds the answer from below).
int32_t Line_Of(const Sinput::Source_File_Entry& entry, Source_Ptr location) {
  if (location <= 0) return 1;
  const Source_Ptr* starts = entry.Line_Starts;  // line n at [n - 1]
  int32_t count = entry.Line_Count;
  Source_Ptr p = location + entry.Location_Adjust;
  if (starts == nullptr || count < 1 || p < starts[0])
    return Sinput::Line_Of_Any_Location(location);
  int32_t lo = 1;
  if (Last_Line_Found <= count && starts[Last_Line_Found - 1] <= p) lo = Last_Line_Found;
  // A few lines on by steps, then by halves.
  for (int steps = 0; lo < count && starts[lo] <= p; ++steps) {
    if (steps == 16) {
      int32_t hi = count;  // starts[lo - 1] <= p, and the answer lies in lo .. hi
      while (lo < hi) {
        int32_t mid = lo + (hi - lo + 1) / 2;
        if (starts[mid - 1] <= p)
          lo = mid;
        else
          hi = mid - 1;
      }
      break;
    }
    ++lo;
  }
  Last_Line_Found = lo;
  return lo;
}

// Eight characters at once: is any of them outside the printable range or
// an opening bracket (which may start a wide character)?
constexpr uint64_t Ones = 0x0101010101010101ULL;
constexpr uint64_t Highs = 0x8080808080808080ULL;
bool Word_Has_Special(uint64_t x) {
  uint64_t below_blank = (x - Ones * 32) & ~x & Highs;
  uint64_t above_tilde = ((x + Ones) | x) & Highs;  // 127 and above
  uint64_t b = x ^ (Ones * '[');
  uint64_t bracket = (b - Ones) & ~b & Highs;
  return (below_blank | above_tilde | bracket) != 0;
}

// Are the characters From .. To - 1 all printable, with no tab and no
// opening bracket?
bool Plain_Stretch(const unsigned char* from, const unsigned char* to) {
  if (to - from < 8) {
    for (; from < to; ++from)
      if (*from < 32 || *from > 126 || *from == '[') return false;
    return true;
  }
  uint64_t x;
  for (; to - from > 8; from += 8) {
    std::memcpy(&x, from, 8);
    if (Word_Has_Special(x)) return false;
  }
  // The last eight characters, some of them seen already.
  std::memcpy(&x, to - 8, 8);
  return !Word_Has_Special(x);
}

// The column of a location in a loaded source: counted here when the line
// up to it is plain text (printable characters and tabs, which no
// wide-character encoding uses), else by the source table.  The line's
// start comes from the line table when the text confirms it (a line end or
// the text's start before it), else from a scan back.
int16_t Column_Of(const Sinput::Source_File_Entry& entry, int32_t line, Source_Ptr location) {
  if (location <= 0) return 1;
  const Sinput::Source_Buffer& b = entry.Text;
  if (b.Chars == nullptr || location < b.First || location > b.Last)
    return Sinput::Column_Of_Any_Location(location);
  const unsigned char* text = reinterpret_cast<const unsigned char*>(b.Chars) - b.First;
  Source_Ptr q = entry.Line_Starts != nullptr && line >= 1 && line <= entry.Line_Count
                     ? entry.Line_Starts[line - 1] - entry.Location_Adjust
                     : b.First - 1;
  if (q < b.First || q > location || (q > b.First && text[q - 1] != '\r' && text[q - 1] != '\n')) {
    q = location;
    while (q > b.First && text[q - 1] != '\r' && text[q - 1] != '\n') --q;
  }
  // No character of the stretch is a line end, so the scan back would have
  // stopped at Q too.
  if (location - q < INT16_MAX && Plain_Stretch(text + q, text + location))
    return static_cast<int16_t>(location - q + 1);
  int32_t column = 1;
  for (; q < location; ++q) {
    unsigned char c = text[q];
    if (c == '\t')
      column = 8 * ((column - 1) / 8) + 9;
    else if (c >= 32 && c <= 126 && c != '[')
      ++column;
    else
      return Sinput::Column_Of_Any_Location(location);
    if (column > INT16_MAX) return Sinput::Column_Of_Any_Location(location);
  }
  return static_cast<int16_t>(column);
}

// Completes a new entry (its text, line, column and source names) and
// appends it to the table; the new message's id.
Message_Id Append_Placed_Entry(Message_Entry& e, std::string_view text) {
  // The texts in the store never change: a text equal to one of the last
  // two messages' shares its characters.
  bool shared = false;
  Message_Id last = Error.Last_Index();
  for (Message_Id k = last; k >= 1 && k >= last - 1 && !shared; --k) {
    const Message_Entry& x = Error[k];
    if (static_cast<size_t>(x.Text_Length) == text.size() &&
        std::memcmp(Message_Texts.Data() + x.Text_Start, text.data(), text.size()) == 0) {
      e.Text_Start = x.Text_Start;
      e.Text_Length = x.Text_Length;
      shared = true;
    }
  }
  if (!shared) Set_Entry_Text(e, text);
  e.Next = e.Prev = No_Message;
  bool loaded = e.Sfile != Sinput::No_Source;
  Source_Ptr flag = e.Sptr.Ptr;
  if (loaded) {
    const Sinput::Source_File_Entry& entry = Sinput::Entry_Of(e.Sfile);
    if (Last_Place.Sfile == e.Sfile && Last_Place.Flag == flag &&
        Last_Place.Path_Name == entry.Path_Name) {
      // A continuation, or another message at the same flag.
      e.Line = Last_Place.Line;
      e.Col = Last_Place.Col;
    } else {
      e.Line = Line_Of(entry, flag);
      e.Col = Column_Of(entry, e.Line, flag);
      Last_Place = {e.Sfile, flag, entry.Path_Name, e.Line, e.Col};
    }
  } else {
    e.Line = 1;
    e.Col = 1;
  }
  Set_Source_Names(e, loaded);
  Error.Add_Item(e);
  Message_Id id = Error.Last_Index();
  State.Current_Message = id;
  return id;
}

// Links message ID into the chain in source order, unless it is a second
// error of a line (a likely cascade): false when it was dropped so.
bool Link_New_Message(Message_Id id) {
  Message_Id p = Chain_Place(Error[id]);
  const Message_Entry& e = Error[id];
  if (p != No_Message && Error[p].Line == e.Line && Error[p].Sfile == e.Sfile &&
      Options.Front_End_Phase == 0 && !Options.Report_All_Errors && !e.Uncond && !e.Msg_Cont) {
    bool p_warning = Error[p].Warn || Error[p].Style;
    bool new_warning = e.Warn || e.Style;
    if (!(p_warning && !new_warning)) {
      State.Last_Message_Killed = true;
      return false;
    }
  }
  if (!e.Msg_Cont) State.Last_Message_Killed = false;
  Message_Id successor = p == No_Message ? First_Message : Error[p].Next;
  Link_After(p, id);
  if (successor == No_Message) Last_Message = id;
  return true;
}

// Counts a message that was linked (or written at once), then applies the
// limits.
void Count_Linked_Message(Message_Id id) {
  Count_New_Message(Error[id]);
  if (Kind_Warning && !State.Continuation) State.Last_Warning_Message = id;

  if (Opt::Maximum_Message_Count != 0) {
    if (Warning_Count == Opt::Maximum_Message_Count) Opt::Warnings_Handling = Opt::Suppress;
    if (Error_Count == Opt::Maximum_Message_Count && !State.Scanner_Posting)
      Types::Raise(Types::Unrecoverable_Error, "errout:1452");
  }
}

void Kill_Unless_Continuation() {
  if (!State.Continuation) State.Last_Message_Killed = true;
}
}  // namespace

// ---------------------------------------------------------------------------
// Storing one message.

void Store_Tree_Message(std::string_view text, Location_Span s, Location_Span o, bool continuation,
                        Node_Id node) {
  Types::Internal_Check(!text.empty() && text.front() != ' ' && text.back() != ' ', "errout:1012");
  if (Insert.Raise_On_Error_Count != 0) Types::Raise(Err_Vars::Error_Msg_Exception, "errout:1015");
  // The checksum scanner's posts stop being stored at the limit.
  if (State.Scanner_Posting && Message_Limit_Reached()) return;

  State.Continuation = continuation;
  State.Continuation_New_Line = false;
  State.Suppress_Message = false;
  State.Kill_Message = false;
  Expand_Tree_Message(text, s.Ptr);

  if (State.Continuation && State.Last_Message_Killed) return;
  if (State.Suppress_Message && !Options.Report_All_Errors && !Kind_Warning &&
      !Kind_Unconditional) {
    Kill_Unless_Continuation();
    return;
  }
  if (State.Kill_Message && !Options.Report_All_Errors && Error_Count != 0) {
    Kill_Unless_Continuation();
    return;
  }
  if (Kind_Warning) {
    if (Warning_Suppression_Reason(o.Ptr) != Stringt::Absent_String ||
        Warning_Suppression_Reason(s.Ptr) != Stringt::Absent_String) {
      State.Current_Message = No_Message;
      return;
    }
    bool keep = Main_Unit_Has_No_Node() || In_Extended_Main_Source_Unit(s.Ptr) ||
                (In_Extended_Main_Code_Unit(s.Ptr) && State.Warn_On_Instance) ||
                Debug::Plain_Flag('G') || Kind_Double_Bang;
    if (!keep) {
      State.Current_Message = No_Message;
      Kill_Unless_Continuation();
      return;
    }
  }
  if (State.Ignore_Errors_Depth > 0) {
    if (Kind_Serious) Note_Serious_Error(s.Ptr);
    return;
  }
  if (Erroutc::Message_Line_Length != 0 && State.Continuation) {
    Join_Continuation();
    return;
  }

  Message_Entry e{};
  e.Sfile = Source_Of(s.Ptr);
  e.Sptr = s;
  e.Optr = o;
  e.Insertion_Location = Kind_Location_Mark ? Err_Vars::Insert_Location : Unknown_Location;
  Set_Entry_Kinds(e);
  e.Warn_Err = false;
  e.Msg_Cont = State.Continuation;
  e.Deleted = false;
  e.Node = node;
  Message_Id id = Append_Placed_Entry(e, Message_Buffer_Text());

  // Warnings treated as errors by pattern: the message and the parts it
  // continues.
  if (Kind_Warning || Kind_Style) {
    bool as_error = Matches_Warning_As_Error_Pattern(Message_Buffer_Text()) ||
                    Matches_Warning_As_Error_Pattern(Message_Tag_Text(id));
    for (Message_Id k = id; k >= 1; --k) {
      Message_Entry& x = Error[k];
      x.Warn_Err = as_error;
      x.Warn = Kind_Warning;
      x.Warn_Runtime_Raise = Kind_Runtime_Raise;
      if (!x.Msg_Cont) break;
    }
  }

  if (Debug::Plain_Flag('O') || Debug::Plain_Flag('1')) {
    // Immediate mode: written now, never linked.
    if (Output::Output_Column() > 1) Output::Put_Line_End();
    if (e.Sfile != Sinput::No_Source) Write_Source_Line_With_Flags(e.Line, e.Sfile, true);
    Write_Message_Flags(id);
  } else if (!Link_New_Message(id)) {
    return;
  }
  Count_Linked_Message(id);

  if (Kind_Empty_Brackets) {
    Kind_Double_Bang = Kind_Empty_Brackets = Kind_Location_Mark = false;
    Store_Tree_Message("\\launch \"vornprove --explain=[]\" for more information", s, o, true,
                       node);
  }
}

// ---------------------------------------------------------------------------
// The general poster.

namespace {
// Classify_Message_Text, with the kind flags that the last text of a
// message (not a continuation) was given kept for its next post: the flags
// follow from the text alone, under the same angle-bracket and F settings.
struct Kind_Flags {
  bool Serious, Unconditional, Warning, Runtime_Raise, Style, Info, Check, Warn_Exempt, Double_Bang,
      Empty_Brackets, Location_Mark;
  char Warn_Chr[2];
};
Kind_Flags Saved_Kinds() {
  return {Kind_Serious,        Kind_Unconditional, Kind_Warning,
          Kind_Runtime_Raise,  Kind_Style,         Kind_Info,
          Kind_Check,          Kind_Warn_Exempt,   Kind_Double_Bang,
          Kind_Empty_Brackets, Kind_Location_Mark, {Kind_Warn_Chr[0], Kind_Warn_Chr[1]}};
}

void Restore_Kinds(const Kind_Flags& f) {
  Kind_Serious = f.Serious;
  Kind_Unconditional = f.Unconditional;
  Kind_Warning = f.Warning;
  Kind_Runtime_Raise = f.Runtime_Raise;
  Kind_Style = f.Style;
  Kind_Info = f.Info;
  Kind_Check = f.Check;
  Kind_Warn_Exempt = f.Warn_Exempt;
  Kind_Double_Bang = f.Double_Bang;
  Kind_Empty_Brackets = f.Empty_Brackets;
  Kind_Location_Mark = f.Location_Mark;
  Kind_Warn_Chr[0] = f.Warn_Chr[0];
  Kind_Warn_Chr[1] = f.Warn_Chr[1];
}

struct Classified_Text {
  std::string* Text = nullptr;
  bool Angle_Is_Warning = false;
  bool Flag_F = false;
  Kind_Flags Flags{};
};
Classified_Text Last_Classified;

void Classify(std::string_view text) {
  bool continuation = !text.empty() && text.front() == '\\';
  bool flag_f = Debug::Plain_Flag('F');
  Classified_Text& c = Last_Classified;
  if (!continuation && c.Text != nullptr && c.Angle_Is_Warning == Angle_Is_Warning &&
      c.Flag_F == flag_f && *c.Text == text) {
    Restore_Kinds(c.Flags);
    return;
  }
  Classify_Message_Text(text);
  if (continuation) return;
  if (c.Text == nullptr) c.Text = new std::string();
  c.Text->assign(text);
  c.Angle_Is_Warning = Angle_Is_Warning;
  c.Flag_F = flag_f;
  c.Flags = Saved_Kinds();
}

// The tag of a warning instance line, from the warning letter.
std::string Warning_Tag_Insertion() {
  char a = Kind_Warn_Chr[0];
  char b = Kind_Warn_Chr[1];
  if (a == ' ' && b == ' ') return "?";
  if (a == '?' && b == ' ') return "??";
  if (b == ' ') return std::string("?") + a + "?";
  return std::string("?") + a + b + "?";
}

bool In_Warning_Free_Loop(Node_Id node) {
  for (Node_Id n = node; n != Atree::Empty; n = Atree::Parent_Of(n)) {
    if (!Atree::Is_Node_Value(n)) return false;
    if (Sinfo::Nodes::Nkind(n) == Sinfo::Nodes::N_LOOP_STATEMENT &&
        Sinfo::Nodes::Suppress_Loop_Warnings(n))
      return true;
  }
  return false;
}
}  // namespace

void Post_Tree_Message(std::string_view text, Location_Span span, Node_Id node) {
  if (State.Errors_Ignored) return;
  // The checksum scanner's posts stop at the limit, before anything is kept.
  if (State.Scanner_Posting && Message_Limit_Reached()) return;
  if (span.Ptr == Unknown_Location && Error_Count > 0) return;

  Source_Index sfile = Source_Of(span.Ptr);
  Classify(text);
  if (Compile_Time_Exempt_Set) Kind_Warn_Exempt = Compile_Time_Exempt;
  // A location in a bare text (no loaded source) is its own original.
  Source_Ptr original =
      sfile == Sinput::No_Source ? span.Ptr : Sinput::Location_In_Template(span.Ptr);

  if (span.Ptr == original) {
    Append_Non_Instance(text, original);
    State.Warn_On_Instance = false;
  } else {
    if (!Debug::Plain_Flag('G')) {
      for (int32_t i = 1; i <= Non_Instance_Msgs.Last_Index(); ++i)
        if (Non_Instance_Msgs[i].Location == original && Non_Instance_Text(i) == text) return;
    }
    State.Warn_On_Instance = Kind_Warning;
  }

  if (Kind_Warning && Warning_Suppression_Reason(original) != Stringt::Absent_String) return;
  if (Kind_Style && Opt::Maximum_Message_Count != 0 && Warning_Count >= Opt::Maximum_Message_Count)
    return;
  if (Kind_Warning && node != Atree::Empty && In_Warning_Free_Loop(node)) return;

  if (Site_Of(sfile) == Unknown_Location) {
    Store_Tree_Message(text, span, span, false, node);
    return;
  }

  // Inside an instance: the message is shown at the outermost instantiation,
  // after one line for every instantiation that encloses it.
  Source_Ptr actual = Unknown_Location;
  for (Source_Index x = sfile; Site_Of(x) != Unknown_Location; x = Source_Of(Site_Of(x)))
    actual = Site_Of(x);
  Location_Span at{actual, actual, actual};
  State.Suppress_Instance_Location = true;
  Source_Ptr saved_insertion = Err_Vars::Insert_Location;
  Err_Vars::Insert_Location = span.Ptr;
  bool c = false;
  for (Source_Index x = sfile; Site_Of(x) != Unknown_Location; x = Source_Of(Site_Of(x))) {
    if (text.empty() || text.front() != '\\') {
      std::string line;
      bool inlined = Sinput::Inlined_Flag_Of(x);
      if (Kind_Info)
        line = inlined ? "info: in inlined body #" : "info: in instantiation #";
      else if (Kind_Warning)
        line = Warning_Tag_Insertion() + (inlined ? "in inlined body #" : "in instantiation #");
      else if (Kind_Style)
        line = inlined ? "style: in inlined body #" : "style: in instantiation #";
      else
        line = inlined ? "error in inlined body #" : "instantiation error #";
      Store_Tree_Message(line, at, span, c, node);
    }
    Err_Vars::Insert_Location = Site_Of(x);
    c = true;
  }
  State.Suppress_Instance_Location = false;
  Err_Vars::Insert_Location = saved_insertion;
  Store_Tree_Message(text, at, span, c, node);
}

// ---------------------------------------------------------------------------
// Location entry points.

namespace {
Location_Span One(Source_Ptr l) { return {l, l, l}; }

Source_Ptr After_Previous_Token() {
  Source_Ptr s = Scans::Previous_Token_Position;
  Source_Index src = Source_Of(s);
  if (src == Sinput::No_Source) return s;
  Sinput::Source_Buffer b = Sinput::Text_Of(src);
  auto at = [&](Source_Ptr p) -> unsigned char {
    return p >= b.First && p <= b.Last ? Sinput::Char_At(b, p) : 26;
  };
  unsigned char c = at(s);
  if (Scans::Previous_Token == Scans::TOK_STRING_LITERAL) {
    while (true) {
      ++s;
      unsigned char x = at(s);
      if (s > b.Last || (x >= 10 && x <= 13)) break;
      if (x == c) {
        if (at(s + 1) == c)
          ++s;
        else
          break;
      }
    }
  } else if (Scans::Previous_Token == Scans::TOK_CHAR_LITERAL) {
    s += 3;
  } else if (!(c == ' ' || (c >= 9 && c <= 13))) {
    while (s < b.Last) {
      unsigned char n = at(s + 1);
      if (n == '-' && at(s + 2) == '-') break;
      if (s + 1 == Scans::Token_Position) break;
      ++s;
      unsigned char passed = at(s);
      if (passed == ' ' || (passed >= 9 && passed <= 13)) break;
    }
  }
  return s;
}
}  // namespace

void Post_At_Location(std::string_view text, Source_Ptr location) {
  Post_Tree_Message(text, One(location), State.Current_Posting_Node);
}

void Post_At_Span(std::string_view text, Location_Span span) {
  Post_Tree_Message(text, span, State.Current_Posting_Node);
}

void Post_Compile_Time_Message(std::string_view text, Source_Ptr location, bool exempt) {
  // The exemption applies to this post only: classification would clear
  // it, so the general poster sets it after classifying.
  Compile_Time_Exempt_Set = true;
  Compile_Time_Exempt = exempt;
  Post_Tree_Message(text, One(location), State.Current_Posting_Node);
  Compile_Time_Exempt_Set = false;
}

void Post_At_Location_For_Node(std::string_view text, Source_Ptr location, Node_Id node) {
  Post_Tree_Message(text, One(location), node);
}

void Post_At_Scan_Position(std::string_view text) { Post_At_Location(text, Scans::Scan_Position); }

void Post_At_Previous_Token(std::string_view text) {
  Post_At_Location(text, Scans::Previous_Token_Position);
}

void Post_After_Previous_Token(std::string_view text) {
  Post_At_Location(text, After_Previous_Token());
}

void Post_At_Token(std::string_view text) {
  if (Scans::Current_Token == Scans::TOK_EOF)
    Post_After_Previous_Token(text);
  else
    Post_At_Location(text, Scans::Token_Position);
}

void Post_Before_Token(std::string_view text) {
  if (Scans::Current_Token == Scans::TOK_EOF) {
    Post_After_Previous_Token(text);
    return;
  }
  Source_Ptr t = Scans::Token_Position;
  Source_Index src = Source_Of(t);
  if (src == Sinput::No_Source || t == Sinput::Text_First_Of(src)) {
    Post_At_Token(text);
    return;
  }
  unsigned char before = Sinput::Char_At(Sinput::Text_Of(src), t - 1);
  Post_At_Location(text, (before == ' ' || before == '\t') ? t - 1 : t);
}

// ---------------------------------------------------------------------------
// Node entry points.

namespace {
using namespace Sinfo::Nodes;

bool Is_Entity_Node(Node_Id n) {
  return Atree::Is_Node_Value(n) && n != Atree::Empty && Node_Is_Entity(n);
}

bool Warnings_Off_For(Node_Id n) {
  if (!Atree::Is_Node_Value(n) || n == Atree::Empty) return false;
  if (Error_Posted(n)) return true;
  if (Is_Entity_Node(n) && Einfo::Entities::Warnings_Off(n)) {
    Einfo::Entities::Set_Warnings_Off_Used(n, true);
    return true;
  }
  Node_Kind_Type k = Nkind(n);
  if ((k == N_IDENTIFIER || k == N_EXPANDED_NAME || k == N_OPERATOR_SYMBOL ||
       k == N_CHARACTER_LITERAL)) {
    Node_Id e = Entity_Or_Associated_Node(n);
    if (e != Atree::Empty && Is_Entity_Node(e) && Einfo::Entities::Warnings_Off(e)) {
      Einfo::Entities::Set_Warnings_Off_Used(e, true);
      return true;
    }
  }
  return false;
}

bool Accepts_Messages(Node_Id n) {
  if (!Atree::Is_Node_Value(n) || n == Atree::Empty) return true;
  if (Error_Posted(n)) return false;
  Node_Kind_Type k = Nkind(n);
  if (k >= N_ERROR && k <= N_SUBTYPE_INDICATION && Node_Has_Etype(n)) {
    Node_Id t = Etype(n);
    if (t != Atree::Empty && Atree::Is_Node_Value(t) && Error_Posted(t)) return false;
  }
  if (k >= N_EXPANDED_NAME && k <= N_ATTRIBUTE_REFERENCE) {
    Node_Id e = Entity_Or_Associated_Node(n);
    if (e != Atree::Empty && Atree::Is_Node_Value(e) && Error_Posted(e)) return false;
  }
  return true;
}

Location_Span Node_Span(Node_Id n, Source_Ptr flag) {
  return {flag, Node_Start_Location(n), Node_End_Location(n)};
}
}  // namespace

void Post_On_Node_With_Span(std::string_view text, Node_Id n, Node_Id e, Location_Span span) {
  if (!Debug::Plain_Flag('O') && Starts_With_Size_For(text)) {
    if (Opt::Quillmap_Mode) return;
    if (Is_Entity_Node(n) && Is_Entity_Node(e) && Einfo::Entities::Is_Frozen(e) &&
        Serious_Error_Count > 0 && Nkind(n) != N_COMPONENT_CLAUSE &&
        (Atree::Parent_Of(n) == Atree::Empty || Nkind(Atree::Parent_Of(n)) != N_COMPONENT_CLAUSE) &&
        !Has_Size_Clause(e))
      return;
  }
  Classify_Message_Text(text);
  if (Kind_Warning && (Warnings_Off_For(n) || Warnings_Off_For(e))) {
    State.Last_Message_Killed = true;
    return;
  }
  bool goes_on = Options.Report_All_Errors || Kind_Unconditional || Kind_Warning ||
                 Accepts_Messages(n) ||
                 (!text.empty() && text.front() == '\\' && !State.Last_Message_Killed);
  bool serious = Kind_Serious;
  if (goes_on) {
    Trace_Message_Node(n);
    Insert.Node[0] = e;
    Post_Tree_Message(text, span, n);
  } else {
    State.Last_Message_Killed = true;
  }
  if (!State.Errors_Ignored && serious && Atree::Is_Node_Value(n) && n != Atree::Empty)
    Set_Error_Posted(n, true);
}

void Post_On_Node(std::string_view text, Node_Id node) {
  Post_On_Node_With_Span(text, node, node, Node_Span(node, Atree::Sloc_Of(node)));
}

void Post_On_First_Node(std::string_view text, Node_Id node) {
  Post_On_Node_With_Span(text, node, node, Node_Span(node, Node_First_Flag(node)));
}

void Post_On_Node_With_Entity(std::string_view text, Node_Id node, Node_Id entity) {
  Post_On_Node_With_Span(text, node, entity, Node_Span(node, Atree::Sloc_Of(node)));
}

void Post_On_First_Node_With_Entity(std::string_view text, Node_Id node, Node_Id entity) {
  Post_On_Node_With_Span(text, node, entity, Node_Span(node, Node_First_Flag(node)));
}

void Post_On_Node_At_Location(std::string_view text, Node_Id node, Node_Id entity,
                              Source_Ptr location) {
  Location_Span s = Node_Span(node, location);
  s.First = std::min(location, s.First);
  s.Last = std::max(location, s.Last);
  Post_On_Node_With_Span(text, node, entity, s);
}

void Post_On_Node_If_Main_Source(bool enable, std::string_view text, Node_Id node) {
  if (!enable || !Atree::Is_Node_Value(node) || node == Atree::Empty) return;
  if (!In_Extended_Main_Source_Unit(Atree::Sloc_Of(node)) || !Atree::Comes_From_Source_Of(node))
    return;
  Post_On_Node(text, node);
}

void Post_KORAL_Message_On_Node(std::string_view text, Node_Id node) {
  if (Opt::Koral_Mode != 1 && !KORAL_Mode_Pragma_Ignored()) Post_On_Node(text, node);
}

void Post_KORAL_Message_On_Node_With_Entity(std::string_view text, Node_Id node, Node_Id entity) {
  if (Opt::Koral_Mode != 1 && !KORAL_Mode_Pragma_Ignored())
    Post_On_Node_With_Entity(text, node, entity);
}

// ---------------------------------------------------------------------------
// Fixed-text messages.

namespace {
void Post_Version_Continuation(std::string_view no_pragma, Source_Ptr location) {
  if (Opt::Version_Pragma_Node == Atree::Empty) {
    Post_At_Location(no_pragma, location);
  } else {
    Err_Vars::Insert_Location = Atree::Sloc_Of(Opt::Version_Pragma_Node);
    Post_At_Location("\\incompatible with Ada version set#", location);
  }
}
}  // namespace

namespace {
// FEATURE followed by SUFFIX, in storage of its own while it is short.
class Feature_Text {
 public:
  Feature_Text(std::string_view feature, std::string_view suffix) {
    if (feature.size() + suffix.size() <= sizeof Short) {
      std::memcpy(Short, feature.data(), feature.size());
      std::memcpy(Short + feature.size(), suffix.data(), suffix.size());
      View = {Short, feature.size() + suffix.size()};
    } else {
      Long = std::string(feature) + std::string(suffix);
      View = Long;
    }
  }
  std::string_view View;

 private:
  char Short[128];
  std::string Long;
};
}  // namespace

constexpr std::string_view Ada_2022_Suffix = " is an Ada 2022 feature";
constexpr std::string_view Ada_2022_Continuation = "\\unit must be compiled with -vorn2022 switch";

void Post_Ada_2022_Feature_Error(std::string_view feature, Source_Ptr location) {
  if (Opt::Language_Version_In_Force >= Opt::Ada_2022) return;
  Post_At_Location(Feature_Text(feature, Ada_2022_Suffix).View, location);
  Post_Version_Continuation(Ada_2022_Continuation, location);
}

void Post_Ada_2012_Feature_Error(std::string_view feature, Source_Ptr location) {
  if (Opt::Language_Version_In_Force >= Opt::Ada_2012) return;
  Post_At_Location(std::string(feature) + " is an Ada 2012 feature", location);
  Post_Version_Continuation("\\unit must be compiled with -vorn2012 switch", location);
}

void Post_Ada_2005_Extension_Error(std::string_view extension) {
  if (Opt::Language_Version_In_Force >= Opt::Ada_2005) return;
  Source_Ptr at = Scans::Token_Position;
  Post_At_Location(std::string(extension) + " is an Ada 2005 extension", at);
  Post_Version_Continuation("\\unit must be compiled with -vorn05 switch", at);
}

void Post_Language_Extension_Error(std::string_view extension, Source_Ptr location, bool core) {
  if (core ? Opt::Language_Version_In_Force >= Opt::Ada_With_Core_Extensions
           : Opt::Language_Version_In_Force == Opt::Ada_With_All_Extensions)
    return;
  Post_At_Location(std::string(extension) + " is a 'V'O'R'N-specific extension", location);
  if (Opt::Version_Pragma_Node == Atree::Empty) {
    Post_At_Location(core ? "\\unit must be compiled with -vornX '[or -vornX0'] or use pragma "
                            "Extensions_Allowed (On) '[or All']"
                          : "\\unit must be compiled with -vornX0 or use pragma "
                            "Extensions_Allowed (All)",
                     location);
  } else {
    Err_Vars::Insert_Location = Atree::Sloc_Of(Opt::Version_Pragma_Node);
    Post_At_Location("\\incompatible with Ada version set#", location);
    Post_At_Location(core ? "\\must use pragma Extensions_Allowed (On) '[or All']"
                          : "\\must use pragma Extensions_Allowed (All)",
                     location);
  }
}

void Post_Run_Time_Configuration_Error(std::string_view feature, Node_Id node) {
  std::string text = "|";
  text += feature;
  if (Options.No_Run_Time_Config) {
    text += " not allowed in no run time mode";
  } else {
    Types::Internal_Check(Options.Restricted_Run_Time_Config, "errout:831");
    text += " not supported by configuration>";
  }
  Post_On_Node(text, node);
  ++Run_Time_Violations;
}

void Post_Interface_Overriding_Error(Node_Id entity, Node_Id interface_primitive) {
  Post_On_Node("illegal overriding of subprogram inherited from interface", entity);
  Err_Vars::Insert_Location = Atree::Sloc_Of(interface_primitive);
  if (Einfo::Entities::Ekind(entity) == Einfo::Entities::E_FUNCTION)
    Post_On_Node("\\first formal of & declared # must be of mode `IN` or access-to-constant",
                 entity);
  else
    Post_On_Node(
        "\\first formal of & declared # must be of mode `OUT`, `IN OUT` or access-to-variable",
        entity);
}

namespace {
// The checksum scanner posts the same pair of plain texts (the message and
// its continuation) at one location after another.  The first pair goes
// through the general poster; what that pair's posting made of the texts
// (their kinds and entries) is kept, and a later pair under the same
// settings is stored from it directly: the same entries, table growth,
// chain, counts and state as the general poster gives, without classifying
// and expanding the texts again.
struct Scanner_Pair {
  bool Valid = false;
  std::string* Feature = nullptr;  // the feature named, and
  std::string* Text = nullptr;     // the message's text
  bool Angle_Is_Warning = false;
  Kind_Flags Kinds{};
  Message_Entry Message{};
  Message_Entry Continuation{};
};
Scanner_Pair Last_Pair;

// Does a scanner post at Location take the plain course of the general
// poster (no instance, no joining, no immediate output, no ignored errors),
// and in which source?
bool Plain_Course(Source_Ptr location, Source_Index& sfile) {
  if (State.Errors_Ignored || Insert.Raise_On_Error_Count != 0 || State.Ignore_Errors_Depth > 0 ||
      Erroutc::Message_Line_Length != 0 || Compile_Time_Exempt_Set ||
      Opt::Version_Pragma_Node != Atree::Empty || location < 0 || Debug::Plain_Flag('O') ||
      Debug::Plain_Flag('1') || Debug::Plain_Flag('F'))
    return false;
  sfile = Source_Of(location);
  return sfile != Sinput::No_Source && Site_Of(sfile) == Unknown_Location;
}

// The message buffer as the expansion of a plain text leaves it.
void Expand_Plain(std::string_view text, Source_Index sfile) {
  Literal_Quotes_Mode = false;
  Flag_Source_Index = sfile;
  std::memcpy(Message_Buffer, text.data(), text.size());
  Message_Length = static_cast<int32_t>(text.size());
}

// Keeps what the general poster made of the pair just posted at Location
// from entry Before + 1 on, when it is the plain pair.
void Keep_Pair(std::string_view feature, Source_Ptr location, Message_Id before) {
  Scanner_Pair& k = Last_Pair;
  k.Valid = false;
  std::string_view continuation = Ada_2022_Continuation.substr(1);
  if (Last_Error_Entry() != before + 2 || State.Current_Message != before + 2 ||
      State.Last_Message_Killed || !Is_Plain_Message_Text(Message_Text(before + 1)) ||
      !Is_Plain_Message_Text(continuation) || Message_Text(before + 2) != continuation)
    return;
  const Message_Entry& m = Error[before + 1];
  const Message_Entry& c = Error[before + 2];
  std::string_view text = Message_Text(before + 1);
  if (m.Msg_Cont || !c.Msg_Cont || m.Sptr.Ptr != location || c.Sptr.Ptr != location ||
      m.Insertion_Location != Unknown_Location || c.Insertion_Location != Unknown_Location ||
      text.size() != feature.size() + Ada_2022_Suffix.size() || !text.starts_with(feature) ||
      !text.ends_with(Ada_2022_Suffix))
    return;
  // Errors only, linked as they come.
  if (!Kind_Serious || Kind_Unconditional || Kind_Warning || Kind_Runtime_Raise || Kind_Style ||
      Kind_Info || Kind_Check || Kind_Double_Bang || Kind_Empty_Brackets || Kind_Location_Mark)
    return;
  if (k.Feature == nullptr) {
    k.Feature = new std::string();
    k.Text = new std::string();
  }
  k.Feature->assign(feature);
  k.Text->assign(text);
  k.Angle_Is_Warning = Angle_Is_Warning;
  k.Kinds = Saved_Kinds();
  k.Message = m;
  k.Continuation = c;
  k.Valid = true;
}

// Posts the pair from the one kept, as the general poster would; false when
// the general poster must post it.
bool Repost_Pair(std::string_view feature, Source_Ptr location) {
  const Scanner_Pair& k = Last_Pair;
  Source_Index sfile = Sinput::No_Source;
  if (!k.Valid || k.Angle_Is_Warning != Angle_Is_Warning || *k.Feature != feature ||
      !Plain_Course(location, sfile))
    return false;
  if (Message_Limit_Reached()) return true;  // both posts stop at once
  Location_Span at{location, location, location};
  Node_Id node = State.Current_Posting_Node;
  Restore_Kinds(k.Kinds);
  State.Warn_On_Instance = false;
  State.Continuation_New_Line = State.Suppress_Message = State.Kill_Message = false;

  // The message.
  Append_Non_Instance(*k.Text, location);
  State.Continuation = false;
  Expand_Plain(*k.Text, sfile);
  Message_Entry e = k.Message;
  e.Sfile = sfile;
  e.Sptr = e.Optr = at;
  e.Node = node;
  Message_Id id = Append_Placed_Entry(e, *k.Text);
  bool linked = Link_New_Message(id);
  if (linked) {
    Count_Linked_Message(id);
    if (Message_Limit_Reached()) return true;  // the continuation stops at once
  }

  // The continuation, dropped with a dropped message.
  std::string_view continuation = Ada_2022_Continuation.substr(1);
  Append_Non_Instance(Ada_2022_Continuation, location);
  State.Continuation = true;
  Expand_Plain(continuation, sfile);
  if (!linked) return true;
  Message_Entry c = k.Continuation;
  c.Sfile = sfile;
  c.Sptr = c.Optr = at;
  c.Node = node;
  id = Append_Placed_Entry(c, continuation);
  Link_New_Message(id);
  Count_Linked_Message(id);
  return true;
}
}  // namespace

void Post_Scanner_Ada_2022_Feature_Error(std::string_view feature, Source_Ptr location) {
  if (Opt::Language_Version_In_Force >= Opt::Ada_2022) return;
  // At the limit both posts stop before anything is done (unless a version
  // pragma's location is to be inserted first).
  if (Opt::Version_Pragma_Node == Atree::Empty && Message_Limit_Reached()) return;
  bool saved = State.Scanner_Posting;
  State.Scanner_Posting = true;
  if (!Repost_Pair(feature, location)) {
    Source_Index sfile = Sinput::No_Source;
    bool plain = Plain_Course(location, sfile) && !Message_Limit_Reached();
    Message_Id before = Last_Error_Entry();
    Post_Ada_2022_Feature_Error(feature, location);
    if (plain) Keep_Pair(feature, location, before);
  }
  State.Scanner_Posting = saved;
}

// ---------------------------------------------------------------------------
// Switches.

void Set_Errors_Ignored(bool value) { State.Errors_Ignored = value; }
bool Errors_Ignored() { return State.Errors_Ignored; }

bool KORAL_Mode_Pragma_Ignored() {
  return Namet::Name_Flag_3(Namet::Find_Name_For_Text("koral_mode"));
}

bool Starts_With_Size_For(std::string_view text) {
  return text.size() >= 8 && text.starts_with("size for");
}

// ---------------------------------------------------------------------------
// Finishing and warning removal.

void Forget_Message_Chain() {
  Forget_Chain();
  Last_Message = No_Message;
  Forget_Listed_Source();
}

void Reset_Tree_Messages() {
  Reset_Error_Table();
  Forget_Message_Chain();
  State.Current_Message = No_Message;
  Error_Count = Serious_Error_Count = 0;
  List_Pragmas.Reset_Table();
  Warnings_As_Errors_Count = Warning_Count = Warning_Info_Count = Info_Count = 0;
  Reset_Warnings_Table();
  Reset_Specific_Warnings_Table();
}

namespace {
void Delete_Posted_Warning(Message_Id m) {
  Message_Entry& e = Error[m];
  if (e.Deleted) return;
  e.Deleted = true;
  --Warning_Count;
  if (e.Info_Message) --Warning_Info_Count;
}

// Takes a deleted continuation off the counter it was added to.
void Uncount_Continuation(const Message_Entry& e) {
  if (e.Info_Message && e.Warn) {
    --Warning_Info_Count;
    --Warning_Count;
  } else if (e.Info_Message) {
    --Info_Count;
  } else if (e.Warn || e.Style) {
    --Warning_Count;
  } else if (e.Check_Message) {
    --Check_Count;
  } else {
    --Error_Count;
    if (e.Serious) --Serious_Error_Count;
  }
}
}  // namespace

void Finish_Tree_Messages(bool last_call) {
  Message_Id prev = No_Message;
  for (Message_Id c = First_Message; c != No_Message; c = Error[c].Next) {
    Error[c].Prev = prev;
    prev = c;
  }
  // Duplicates are merged by the shared table, which takes a deleted
  // message off its counter but not its continuations; here a continuation
  // was counted like any message, so it is taken off too.
  std::vector<Message_Id> live_continuations;
  for (Message_Id c = First_Message; c != No_Message; c = Error[c].Next)
    if (Error[c].Msg_Cont && !Error[c].Deleted) live_continuations.push_back(c);
  for (Message_Id c = First_Message; c != No_Message; c = Error[c].Next)
    for (Message_Id f = Error[c].Next; f != No_Message; f = Error[f].Next)
      if (Error[f].Sptr.Ptr == Error[c].Sptr.Ptr) Merge_Duplicate_Messages(c, f);
  for (Message_Id c : live_continuations)
    if (Error[c].Deleted) Uncount_Continuation(Error[c]);
  for (Message_Id c = First_Message; c != No_Message; c = Error[c].Next) {
    const Message_Entry& e = Error[c];
    if (!e.Warn || e.Deleted) continue;
    std::string tag = Message_Tag_Text(c);
    std::string_view text = Message_Text(c);
    if (Specific_Warning_Suppresses(e.Sptr.Ptr, text, tag) == Stringt::Absent_String &&
        Specific_Warning_Suppresses(e.Optr.Ptr, text, tag) == Stringt::Absent_String)
      continue;
    Delete_Posted_Warning(c);
    for (Message_Id p = c; Error[p].Msg_Cont && Error[p].Prev != No_Message;) {
      p = Error[p].Prev;
      Delete_Posted_Warning(p);
    }
    for (Message_Id n = Error[c].Next; n != No_Message && Error[n].Msg_Cont; n = Error[n].Next)
      Delete_Posted_Warning(n);
  }
  State.Finish_Done = true;
  if (last_call) Report_Unmatched_Warning_Pragmas(Post_At_Location);
}

bool Compilation_Had_Errors() {
  if (!State.Finish_Done) Types::Raise(Types::Program_Error, "errout:259");
  return Errors_Were_Found();
}

void Delete_Warning_With_Continuations(Message_Id id) {
  Types::Internal_Check(!Error[id].Msg_Cont, "errout:273");
  for (Message_Id m = id; m != No_Message; m = Error[m].Next) {
    Message_Entry& e = Error[m];
    if (m != id && !e.Msg_Cont) break;
    if (e.Deleted) continue;
    e.Deleted = true;
    --Warning_Count;
    if (e.Info_Message) --Warning_Info_Count;
    if (e.Warn_Err) --Warnings_As_Errors_Count;
  }
}

namespace {
bool Removable(const Message_Entry& e, Source_Ptr l) {
  return e.Optr.Ptr == l && (e.Warn || e.Warn_Runtime_Raise) && !e.Uncond;
}

void Remove_Entry(Message_Id m) {
  const Message_Entry& e = Error[m];
  if (e.Warn) --Warning_Count;
  if (e.Info_Message) --Warning_Info_Count;
  if (e.Warn_Runtime_Raise && !e.Msg_Cont &&
      Opt::Warnings_Handling == Opt::Treat_Run_Time_Warnings_As_Errors)
    --Error_Count;
}

// Unlinks the removable messages of location L; removed messages stay in
// the table.
void Remove_At(Source_Ptr l) {
  bool any = false;
  while (First_Message != No_Message && Removable(Error[First_Message], l)) {
    Remove_Entry(First_Message);
    First_Message = Error[First_Message].Next;
    any = true;
  }
  if (First_Message == No_Message) Last_Message = No_Message;
  for (Message_Id e = First_Message; e != No_Message; e = Error[e].Next) {
    while (Error[e].Next != No_Message && Removable(Error[Error[e].Next], l)) {
      Message_Id r = Error[e].Next;
      Remove_Entry(r);
      Error[e].Next = Error[r].Next;
      if (Error[e].Next == No_Message) Last_Message = e;
      any = true;
    }
  }
  // The chain's index no longer matches: rebuild it from the chain.
  if (any) Rebuild_Chain_Index();
}
}  // namespace

void Remove_Warnings_Under_Node(Node_Id node) {
  if (Warning_Count == 0) return;
  Traverse_Syntactic_Tree(node, [](Node_Id v) {
    Remove_At(Atree::Sloc_Of(v));
    if (Nkind(v) == N_RAISE_CONSTRAINT_ERROR && Atree::Is_Rewritten(v) &&
        Condition(v) == Atree::Empty)
      Remove_Warnings_Under_Node(Atree::Original_Of(v));
    return Traverse_Result::Descend;
  });
}

void Remove_Warnings_Under_List(Types::List_Id list) {
  if (list == Atree::No_Node_List || list == Atree::Error_Node_List) return;
  for (Node_Id n = Nlists::First_Of_List(list); n != Atree::Empty; n = Nlists::Next_In_List(n))
    Remove_Warnings_Under_Node(n);
}

}  // namespace Errout
