// Output of the stored messages: brief lines with source excerpts, the
// verbose listing of flagged lines, the full source listing, the JSON array,
// the summary line and the notes on the message limit.
#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "core/debug.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/os_services.h"
#include "core/output.h"
#include "core/version_info.h"
#include "source/sinput.h"
#include "tree/atree.h"
#include "tree/einfo_utils.h"
#include "tree/errout.h"
#include "tree/errout_internal.h"
#include "tree/lib.h"

namespace Errout {

using namespace Erroutc;

namespace {
bool Listing_Mode = false;
// One-based cursor into List_Pragmas. It moves forward when a listed character sits at the entry's
// location, so lines must be listed in the same order as the table's entries.
int32_t List_Pragmas_Index = 1;
// The source whose heading was written last, or 0 when the next flagged line has to write one.
Source_Index Current_Error_Source_File = 0;

// Source indexes start at 1, so 0 stands for no source. Callers test this before they touch the
// line tables or the text.
bool Loaded(Source_Index s) { return s >= 1 && s <= Sinput::Source_Count(); }
}  // namespace

void Forget_Listed_Source() { Current_Error_Source_File = 0; }

namespace {

void Put_Name(Name_Id n) {
  if (n != Types::No_Name) Output::Put_String(Namet::Name_View(n));
}

std::string Note_Colour() { return Colour_Info(); }

// The time is in UTC. The fields of tm count years from 1900 and months from 0, so tm_year 124
// with tm_mon 0 prints as 2024-01.
std::string Compilation_Time_Text() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

void Write_Listing_Header(Source_Index s) {
  if (!Options.Verbose_Messages && !Options.Full_Source_Listing) return;
  Output::Put_String(Options.Requested_Operating_Mode == 2 ? "Compiling: " : "Checking: ");
  Put_Name(Sinput::Path_Name_Of(s));
  // Debug flag 7 leaves out both time stamps, which makes the listing repeatable from run to run.
  // The line end below then closes the line with the name instead of the one with the time.
  if (!Debug::Plain_Flag('7')) {
    Output::Put_Line_End();
    Output::Put_String("Source file time stamp: ");
    Sinput::Write_Source_Stamp(s);
    Output::Put_Line_End();
    Output::Put_String("Compiled at: ");
    Output::Put_String(Compilation_Time_Text());
  }
  Output::Put_Line_End();
}

// A message's line in its source, with the line's flags and messages.
Message_Id Write_Flagged_Message(Message_Id m) {
  const Message_Entry& e = Error[m];
  // A message whose source is not at hand is still written, just without its source line.
  if (Loaded(e.Sfile) && Message_Source_Loaded(m))
    Write_Source_Line_With_Flags(e.Line, e.Sfile, true);
  // The result is the message to go on with, so a caller's loop must advance by it and not by
  // Next.
  return Write_Message_Flags(m);
}

// Returns M itself when it is not deleted, and No_Message when the chain runs out. The loops call
// it before they look at a message's line.
Message_Id Live(Message_Id m) {
  while (m != No_Message && Error[m].Deleted) m = Error[m].Next;
  return m;
}

// Works on neighbouring ids, not on the Next chain. The range check lets callers ask about m + 1
// even when m is the last entry.
bool Is_Continuation(Message_Id m) {
  return m >= 1 && m <= Last_Error_Entry() && Error[m].Msg_Cont;
}

void Write_Json_Location(Source_Ptr l) {
  Source_Index s = Source_Of(l);
  Output::Put_String("{\"file\":\"");
  if (s != Sinput::No_Source) {
    std::string name(Namet::Name_View(Sinput::Full_Message_Name_Of(s)));
    if (Options.Full_Path_Names) name = OS_Services::Normalize_Pathname(name);
    Write_Json_Escaped(name);
  }
  Output::Put_String("\",\"line\":");
  Output::Put_Int(s != Sinput::No_Source ? Sinput::Line_Of_Any_Location(l) : 0);
  Output::Put_String(", \"column\":");
  Output::Put_Int(s != Sinput::No_Source ? Sinput::Column_Of_Any_Location(l) : 0);
  Output::Put_Char('}');
}

void Write_Json_Message(Message_Id m) {
  const Message_Entry& e = Error[m];
  Output::Put_String("{\"kind\":\"");
  // The order of the tests matters: a warning turned into an error fails the first one and ends up
  // as "error", unless it is also an info or check message.
  if (e.Warn && !e.Warn_Err)
    Output::Put_String("warning");
  else if (e.Info_Message || e.Check_Message)
    Output::Put_String("note");
  else
    Output::Put_String("error");
  Output::Put_String("\",\"locations\":[{\"caret\":");
  Write_Json_Location(e.Sptr.Ptr);
  // The start and finish are written when they differ from the caret. A one-character span has
  // just the caret; a caret in column 2 of a span over columns 1 to 3 has all three.
  if (e.Sptr.First != e.Sptr.Ptr) {
    Output::Put_String(",\"start\":");
    Write_Json_Location(e.Sptr.First);
  }
  if (e.Sptr.Last != e.Sptr.Ptr) {
    Output::Put_String(",\"finish\":");
    Write_Json_Location(e.Sptr.Last);
  }
  if (Options.Subprogram_In_Json) {
    Output::Put_String(",\"subprogram\":\"");
    if (Options.Subprogram_Name_Hook != nullptr)
      Write_Json_Escaped(Options.Subprogram_Name_Hook(e.Node));
    Output::Put_Char('"');
  }
  Output::Put_Char('}');
  // A second element joins the locations array when the two carets differ; it carries a caret
  // alone.
  if (e.Optr.Ptr != e.Sptr.Ptr) {
    Output::Put_String(",{\"caret\":");
    Write_Json_Location(e.Optr.Ptr);
    Output::Put_Char('}');
  }
  Output::Put_Char(']');
  std::string option = Warning_Switch_Tag(m);
  if (!option.empty()) {
    Output::Put_String(",\"option\":\"");
    Write_Json_Escaped(option);
    Output::Put_Char('"');
  }
  Output::Put_String(",\"message\":\"");
  Write_Json_Escaped(Message_Text(m));
  Output::Put_Char('"');
  // Continuations are nested in the message they follow and are found by consecutive ids. The test
  // that M is no continuation itself keeps the recursion to one level: a child never writes
  // children.
  if (!Is_Continuation(m) && Is_Continuation(m + 1)) {
    Output::Put_String(",\"children\": [");
    for (Message_Id c = m + 1; Is_Continuation(c); ++c) {
      if (c != m + 1) Output::Put_String(", ");
      Write_Json_Message(c);
    }
    Output::Put_Char(']');
  }
  Output::Put_Char('}');
}

// The number takes five columns and the mark and bar two more, so the text starts in the same
// place on each excerpt line. Longer numbers keep their low digits: 123456 shows as 23456.
void Write_Excerpt_Line_Marker(int32_t line, bool mark) {
  std::string digits = std::to_string(line % 100'000);
  Output::Put_Spaces(static_cast<int32_t>(5 - std::min<size_t>(5, digits.size())));
  Output::Put_String(digits);
  Output::Put_String(mark ? ">|" : " |");
}

void Write_Source_Text_Expanded(const Sinput::Source_Buffer& b, Source_Ptr first, Source_Ptr last) {
  // When LAST is before FIRST nothing is written. That happens for a span that starts at the
  // beginning of its line.
  for (Source_Ptr p = first; p <= last; ++p) {
    char c = static_cast<char>(Sinput::Char_At(b, p));
    if (c == '\t' && p < last) {
      int32_t to = Sinput::Column_Of_Any_Location(p + 1);
      while (Output::Output_Column() < to) Output::Put_Char(' ');
    } else {
      Output::Put_Char(c);
    }
  }
}
}  // namespace

void Write_Json_Escaped(std::string_view text) {
  static const char Hex[] = "0123456789abcdef";
  for (char c : text) {
    // Plain char may be signed. Without the conversion, bytes from 128 up would compare as below
    // 32 and be taken for control characters.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      Output::Put_Char('\\');
      Output::Put_Char(c);
    } else if (u < 32) {
      // Control characters would break the JSON string.
      Output::Put_String("\\u00");
      Output::Put_Char(Hex[u >> 4]);
      Output::Put_Char(Hex[u & 15]);
    } else {
      Output::Put_Char(c);
    }
  }
}

// Writes the span's first, caret and last lines, with an underline when they are the same line.
// Nothing is written unless the three locations are known and lie in one loaded source.
void Write_Source_Excerpt(Location_Span span, std::string_view colour) {
  Source_Ptr p = span.Ptr;
  Source_Ptr f = span.First;
  Source_Ptr t = span.Last;
  if (p < 0 || f < 0 || t < 0) return;
  Source_Index s = Source_Of(p);
  if (!Loaded(s) || Source_Of(f) != s || Source_Of(t) != s) return;
  Sinput::Source_Buffer b = Sinput::Text_Of(s);
  int32_t lf = Sinput::Line_Of_Any_Location(f);
  int32_t lp = Sinput::Line_Of_Any_Location(p);
  int32_t lt = Sinput::Line_Of_Any_Location(t);
  int32_t cf = Sinput::Column_Of_Any_Location(f);
  int32_t cp = Sinput::Column_Of_Any_Location(p);
  int32_t ct = Sinput::Column_Of_Any_Location(t);
  auto shown = [&](int32_t l) {
    return l == lf || l == lp || l == lt || (l == lf + 1 && l == lp - 1) ||
           (l == lp + 1 && l == lt - 1);
  };
  bool one_line = lf == lt;
  Write_Excerpt_Line_Marker(lf, lf != lt);
  Write_Source_Text_Expanded(b, Sinput::Line_Start_Of(f), f - 1);
  if (one_line && cf != ct) Output::Put_String(colour);
  int32_t line = lf;
  Source_Ptr at = f;
  // Hidden lines are walked as well, because the line number is kept by counting the newlines
  // passed.
  for (; at <= t && at <= b.Last; ++at) {
    char c = static_cast<char>(Sinput::Char_At(b, at));
    if (shown(line)) Output::Put_Char(c);
    if (c == '\n') {
      bool before_shown = shown(line);
      ++line;
      if ((line == lp && !before_shown) || (line == lp + 1 && !shown(line))) {
        Output::Put_String("  ... | ...");
        Output::Put_Line_End();
      }
      if (shown(line)) Write_Excerpt_Line_Marker(line, lf != lt && line == lp);
    }
  }
  if (one_line && cf != ct) Output::Put_String(Colour_Reset());
  // The rest of the last line follows in plain colour, up to a line end, code 26 or the end of the
  // text.
  for (; at <= b.Last; ++at) {
    char c = static_cast<char>(Sinput::Char_At(b, at));
    if (c == '\n' || c == '\r' || c == 26) break;
    Output::Put_Char(c);
  }
  Output::Put_Line_End();
  if (one_line) {
    // Six blanks and a bar match the width of the line marker, so column 1 of the source falls
    // right after the bar.
    Output::Put_String("      |");
    Output::Put_Spaces(cf - 1);
    Output::Put_String(colour);
    // For a span over columns 3 to 7 with the caret at 5, this gives two tildes, the caret and two
    // more tildes.
    for (int32_t k = cf; k < cp; ++k) Output::Put_Char('~');
    Output::Put_Char('^');
    for (int32_t k = cp + 1; k <= ct; ++k) Output::Put_Char('~');
    if (cf == ct) Output::Put_String(" here");
    Output::Put_String(Colour_Reset());
    Output::Put_Line_End();
  }
}

// ERRORS says that messages will follow under the line, which forces it to be printed even while
// listing is off.
void Write_Source_Line_With_Flags(int32_t line, Source_Index s, bool errors) {
  if (!Loaded(s)) return;
  // The heading appears when the source changes, not for each line. Listings that name the source
  // themselves set Current_Error_Source_File beforehand to prevent it.
  if (s != Current_Error_Source_File) {
    Output::Put_String("==============Error messages for ");
    switch (Sinput::Content_Kind_Of(s)) {
      case 0:
        Output::Put_String("source");
        break;
      case 1:
        Output::Put_String("configuration pragmas");
        break;
      case 2:
        Output::Put_String("symbol definition");
        break;
      default:
        Output::Put_String("preprocessing data");
        break;
    }
    Output::Put_String(" file: ");
    Put_Name(Sinput::Path_Name_Of(s));
    Output::Put_Line_End();
    if (Sinput::Reference_Pragma_Count_Of(s) != 0) {
      Output::Put_String("--------------Line numbers from file: ");
      Put_Name(Sinput::Full_Message_Name_Of(s));
      Output::Put_String(" (starting at line ");
      Output::Put_Int(Sinput::First_Referenced_Line_Of(s));
      Output::Put_Char(')');
      Output::Put_Line_End();
    }
    Current_Error_Source_File = s;
  }
  bool numbered = false;
  if (errors || Listing_Mode) {
    Write_Line_Number_Column(Sinput::Mapped_Line_Number(line, s));
    numbered = true;
  }
  Sinput::Source_Buffer b = Sinput::Text_Of(s);
  bool empty = true;
  for (Source_Ptr p = Sinput::Line_Start_Location(line, s); p <= b.Last; ++p) {
    unsigned char c = Sinput::Char_At(b, p);
    if (c == '\n' || c == '\r' || c == 26) break;
    bool pragma_here = Options.Full_Source_Listing &&
                       List_Pragmas_Index <= List_Pragmas.Last_Index() &&
                       List_Pragmas[List_Pragmas_Index].Location == p;
    if (pragma_here) {
      switch (List_Pragmas[List_Pragmas_Index].Kind) {
        case Page_Break:
          Output::Put_Char(static_cast<char>(c));
          if (!errors) Output::Put_Char('\f');
          break;
        case Listing_On:
          Listing_Mode = true;
          // Listing was off up to here, so the printed line starts with this character and lacks
          // the text before it.
          if (!numbered) {
            Write_Line_Number_Column(Sinput::Mapped_Line_Number(line, s));
            numbered = true;
          }
          Output::Put_Char(static_cast<char>(c));
          break;
        case Listing_Off:
          Output::Put_Char(static_cast<char>(c));
          // The rest of this line is dropped too, unless the line carries messages.
          Listing_Mode = false;
          break;
      }
      ++List_Pragmas_Index;
      empty = false;
    } else if (errors || Listing_Mode) {
      Output::Put_Char(static_cast<char>(c));
      empty = false;
    }
  }
  // A line that was not printed must not leave a blank line behind.
  if (numbered) {
    if (empty)
      Output::Put_Line_End();
    else
      Output::Put_Line_End_Keep_Blanks();
  }
}

void Write_Message_Summary() {
  int32_t total = Error_Count + Warning_Count;
  // This line end comes before the switch of output, so it closes the listing on the stream that
  // was in use so far.
  if (total > 0 || Options.Full_Source_Listing) Output::Put_Line_End();
  if (total != 0 && !Options.Brief_Messages &&
      (Options.Verbose_Messages || Options.Full_Source_Listing))
    Output::Select_Error_Output();
  if (Options.Main_Source_Index > 0 && Loaded(Options.Main_Source_Index)) {
    int32_t lines = Sinput::Last_Line_Of(Options.Main_Source_Index);
    Output::Put_String(" ");
    Output::Put_Int(lines);
    Output::Put_String(lines == 1 ? " line: " : " lines: ");
  }
  Write_Error_Count(Error_Count);
  // Warning_Count includes the informational ones, which are reported with the info messages
  // further down. With 5 warnings, 2 of them informational, and an Info_Count of 1, the line says
  // 3 warnings and 3 info messages.
  int32_t w = Warning_Count - Warning_Info_Count;
  if (w > 0) {
    Output::Put_String(", ");
    Output::Put_Int(w);
    Output::Put_String(w == 1 ? " warning" : " warnings");
    int32_t x = Count_Exempt_Warnings();
    // The number is given when some warnings are exempt: 3 warnings with 1 exempt read "3 warnings
    // (2 treated as errors)". With none exempt the number would repeat the total and is left out.
    if (w - x > 0 && Opt::Warnings_Handling == Opt::Treat_As_Error) {
      Output::Put_String(" (");
      if (x > 0) {
        Output::Put_Int(w - x);
        Output::Put_String(" ");
      }
      Output::Put_String(w - x == 1 ? "treated as error" : "treated as errors");
      Output::Put_String(")");
    } else if (Warnings_As_Errors_Count > 0) {
      Output::Put_String(" (");
      // Here too the number is written when it differs from the total, as in "4 warnings (1
      // treated as error)".
      if (Warnings_As_Errors_Count != w) {
        Output::Put_Int(Warnings_As_Errors_Count);
        Output::Put_String(" ");
      }
      Output::Put_String(Warnings_As_Errors_Count > 1 ? "treated as errors" : "treated as error");
      Output::Put_String(")");
    }
  }
  int32_t infos = Warning_Info_Count + Info_Count;
  if (infos != 0) {
    Output::Put_String(", ");
    Output::Put_Int(infos);
    Output::Put_String(infos > 1 ? " info messages" : " info message");
  }
  Output::Put_Line_End();
  Output::Flush_Buffer();
  // Standard output is selected on return, whatever was selected on entry.
  Output::Select_Standard_Output();
}

void Write_Message_Limit_Notes() {
  // A limit of zero stands for no limit; without this test both counts would reach it at once.
  if (Opt::Maximum_Message_Count == 0) return;
  if (Warning_Count >= Opt::Maximum_Message_Count) {
    Output::Select_Error_Output();
    Output::Put_String("maximum number of warnings output");
    Output::Put_Line_End();
    Output::Put_String("any further warnings suppressed");
    Output::Put_Line_End();
    Output::Select_Standard_Output();
  }
  if (Error_Count >= Opt::Maximum_Message_Count) {
    Output::Select_Error_Output();
    Output::Put_String("fatal error: maximum number of errors detected");
    Output::Put_Line_End();
    Output::Select_Standard_Output();
  }
}

namespace {
// Debug flag K silences the messages. Debug flag F groups them: a blank line opens a group,
// continuations are indented without a location, and excerpts follow the text.
void Write_Brief_Messages() {
  Output::Select_Error_Output();
  bool f = Debug::Plain_Flag('F');
  for (Message_Id m = First_Message; m != No_Message && !Debug::Plain_Flag('K');
       m = Error[m].Next) {
    const Message_Entry& e = Error[m];
    if (e.Deleted) continue;
    if (f && e.Msg_Cont) {
      Output::Put_String("  ");
    } else {
      if (f && !e.Info_Message) Output::Put_Line_End();
      Output::Put_String(Colour_Locus());
      Put_Name(Options.Full_Path_Names ? e.Full_Message_Name : e.Message_Name);
      Output::Put_Char(':');
      // The line number comes from the source's mapping while the source is loaded, and otherwise
      // from the number stored in the message.
      Output::Put_Int(Loaded(e.Sfile) && Message_Source_Loaded(m)
                          ? Sinput::Mapped_Line_Number(e.Line, e.Sfile)
                          : e.Mapped_Line);
      Output::Put_Char(':');
      // Columns have at least two digits: 3 prints as 03, 11 as it is.
      if (e.Col < 10) Output::Put_Char('0');
      Output::Put_Int(e.Col);
      Output::Put_String(": ");
      Output::Put_String(Colour_Reset());
    }
    Write_Message_Text(m);
    Output::Put_Line_End();
    if (f && !e.Info_Message && Message_Source_Loaded(m)) {
      // A continuation that refers to another place shows that place as a single point instead of
      // repeating the excerpt of the main message.
      if (e.Msg_Cont && e.Insertion_Location != Unknown_Location) {
        Source_Ptr l = e.Insertion_Location;
        Write_Source_Excerpt({l, l, l}, Note_Colour());
      } else {
        std::string colour = e.Info_Message            ? Note_Colour()
                             : (e.Warn && !e.Warn_Err) ? Colour_Warning()
                                                       : Colour_Error();
        Write_Source_Excerpt(e.Optr, colour);
      }
    }
  }
  Output::Select_Standard_Output();
}

// Where the list file's lines go while the full listing is written.
void List_File_Piece(std::string_view piece) {
  if (Options.Write_List_Line != nullptr) Options.Write_List_Line(piece);
}

// LIST_FILE_USED tells the caller that the listing went to a list file, so the verbose form is
// still due. It takes both a file name and a callback to create the file.
void Write_Full_Listing(bool& list_file_used) {
  List_Pragmas_Index = 1;
  Listing_Mode = true;
  // This cursor is shared by the listed units and the loop after them. It moves forward only, so
  // the messages must be chained in the order in which the sources are listed.
  Message_Id e = First_Message;
  list_file_used = !Options.Listing_File_Name.empty() && Options.Create_List_File != nullptr;
  if (!list_file_used) {
    if (!Debug::Plain_Flag('7')) Output::Put_Line_End();
  } else {
    Options.Create_List_File(Options.Listing_File_Name);
    Output::Set_Output_Hook(List_File_Piece);
    if (!Debug::Plain_Flag('7')) {
      Output::Put_String("VORN ");
      Output::Put_String(Version_Info::Version_String());
      Output::Put_Line_End();
      Output::Put_String(Version_Info::Rights_Holder_Text());
      Output::Put_Line_End();
    }
  }
  // Every listed unit's source, line by line, with the messages of each
  // line under it.  With no compilation unit recorded, the main source
  // stands for the main unit.
  auto list_source = [&](Source_Index s) {
    Output::Put_Line_End();
    if (s > 0 && Loaded(s)) {
      Write_Listing_Header(s);
      Output::Put_Line_End();
    }
    // The listing header has just named the source, so the error heading is suppressed; debug flag
    // .m keeps it.
    if (!Debug::Dotted_Flag('m')) Current_Error_Source_File = s;
    if (s <= 0 || !Loaded(s)) return;
    for (int32_t n = 1; n <= Sinput::Line_Count_Of(s); ++n) {
      e = Live(e);
      // A message for a later line or another source leaves the cursor waiting where it is.
      bool has = e != No_Message && Error[e].Line == n && Error[e].Sfile == s;
      Write_Source_Line_With_Flags(n, s, has);
      if (has) {
        // Moves the cursor past the messages written under this line.
        e = Write_Message_Flags(e);
        if (!Debug::Plain_Flag('2')) Output::Put_Line_End();
      }
    }
  };
  bool units = Lib::Last_Unit_Index() >= Lib::Main_Unit_Index &&
               Lib::Compilation_Unit_Node(Lib::Main_Unit_Index) != Atree::Empty;
  if (!units) {
    list_source(Options.Main_Source_Index);
  } else {
    for (Lib::Unit_Index u = Lib::Main_Unit_Index; u <= Lib::Last_Unit_Index(); ++u) {
      Node_Id entity = Lib::Compilation_Unit_Entity(u);
      Node_Id node = Lib::Compilation_Unit_Node(u);
      // Units without a node, or made by the compiler itself, have no text to list.
      if (node == Atree::Empty || !Atree::Comes_From_Source_Of(node)) continue;
      if (!Lib::Location_In_Extended_Main_Source_Unit(Atree::Sloc_Of(entity))) continue;
      if (u != Lib::Main_Unit_Index && Debug::Dotted_Flag('m')) continue;
      if (entity != Atree::Empty && !Atree::Comes_From_Source_Of(entity) &&
          Einfo::Utils::Entity_Is_Subprogram(entity))
        continue;
      list_source(Lib::Unit_Source_Index(u));
    }
  }
  // Tells whether a message lies outside the listed sources. With no units recorded that means
  // outside the main source, and with no main source it holds for any message.
  auto outside = [&](Message_Id m) {
    Source_Ptr flag = Error[m].Sptr.Ptr;
    if (!units)
      return Error[m].Sfile != Options.Main_Source_Index || Options.Main_Source_Index == 0;
    if (!Lib::Location_In_Extended_Main_Source_Unit(flag)) return true;
    return Debug::Dotted_Flag('m') && Lib::Source_Unit_Of_Location(flag) != Lib::Main_Unit_Index;
  };
  // Messages left over from the listing are written with their own source lines, so they are not
  // lost.
  while (e != No_Message && outside(e)) {
    if (Error[e].Deleted) {
      e = Error[e].Next;
      continue;
    }
    Output::Put_Line_End();
    e = Write_Flagged_Message(e);
  }
  if (list_file_used) {
    // The summary and the notes are written while the hook is still set. Emit_Error_Messages
    // writes them once more after the hook is gone.
    Write_Message_Summary();
    Write_Message_Limit_Notes();
    // Buffered text has to pass through the hook before the file is closed, and the hook may be
    // cleared only after that.
    Output::Flush_Buffer();
    if (Options.Close_List_File != nullptr) Options.Close_List_File();
    Output::Clear_Output_Hook();
  }
}
}  // namespace

// Finish_Done must be set first, or the call raises Program_Error. The forms are not exclusive:
// JSON or brief messages can be followed by a full or verbose listing.
void Emit_Error_Messages() {
  if (!State.Finish_Done) Types::Raise(Types::Program_Error, "errout:3056");
  if (Options.Main_Source_Index < 1 || !Loaded(Options.Main_Source_Index) ||
      Sinput::Reference_Pragma_Count_Of(Options.Main_Source_Index) != 0)
    Current_Error_Source_File = 0;

  if (Options.Json_Messages) {
    Output::Select_Error_Output();
    Output::Put_Char('[');
    bool first = true;
    for (Message_Id m = First_Message; m != No_Message; m = Error[m].Next) {
      const Message_Entry& e = Error[m];
      // Continuations were already written as children of their message. The first live message is
      // written even if it is a continuation, as no parent has shown it.
      if (e.Deleted || (!first && e.Msg_Cont)) continue;
      if (!first) Output::Put_Char(',');
      Write_Json_Message(m);
      first = false;
    }
    Output::Put_Char(']');
    Output::Flush_Buffer();
    Output::Select_Standard_Output();
  } else if (Options.Brief_Messages ||
             (!Options.Verbose_Messages && !Options.Full_Source_Listing)) {
    Write_Brief_Messages();
  }

  bool list_file_used = false;
  if (Options.Full_Source_Listing) Write_Full_Listing(list_file_used);

  // A full listing on standard output already shows the flagged lines, so the verbose form would
  // repeat them.
  if (Options.Verbose_Messages && (!Options.Full_Source_Listing || list_file_used)) {
    Output::Put_Line_End();
    if (Options.Main_Source_Index > 0 && Loaded(Options.Main_Source_Index))
      Write_Listing_Header(Options.Main_Source_Index);
    // Write_Flagged_Message returns the next message, and Live then steps over deleted ones.
    for (Message_Id m = Live(First_Message); m != No_Message; m = Live(m)) {
      Output::Put_Line_End();
      m = Write_Flagged_Message(m);
    }
  }
  if (Options.Verbose_Messages || Options.Full_Source_Listing) Write_Message_Summary();
  // The notes go to the error output, where plain text after the JSON array would break its
  // syntax.
  if (!Options.Json_Messages) Write_Message_Limit_Notes();

  if (Opt::Warnings_Handling == Opt::Treat_As_Error) {
    int32_t x = Count_Exempt_Warnings();
    // The counts change after the summary, which therefore reports the original ones. With 1 error
    // and 5 warnings, 2 informational and 1 exempt, this leaves 3 errors and 3 warnings. The error
    // count must be updated first, since it reads the old warning count.
    Error_Count += Warning_Count - Warning_Info_Count - x;
    Warning_Count = Warning_Info_Count + x;
  }
}

}  // namespace Errout
