/*
 * Posts messages in one phase and writes them in another. Post_Message_At classifies a template,
 * expands it into the shared message buffer and calls Post_Tool_Message, which stores an entry and
 * then either drops it, because its predecessor on the same line rules it out, or links it into
 * the chain in location order and counts it. The kind flags, the buffer and Last_Post_Dropped
 * carry state between these steps and from one post to the next, so their order matters.
 * Finish_Error_Report walks the chain, writes the forms the options select, adjusts the counters
 * and forgets the chain.
 */
#include "source/errutil.h"

#include <climits>

#include "core/err_vars.h"
#include "core/namet.h"
#include "core/opt.h"
#include "core/output.h"
#include "core/stylesw.h"
#include "core/warnsw.h"
#include "source/scans.h"
#include "source/sinput.h"
#include "source/stringt.h"

namespace Errutil {

using namespace Erroutc;

Source_Index Last_Listed_Source = Sinput::No_Source;
int32_t Blank_Line_Count = 0;
Source_Ptr First_Blank_Line_Location = 0;
int32_t Raise_On_Message = 0;
bool Ignore_Tool_Messages = false;

// Resets this unit's own five variables; the stored messages and their counters are cleared by
// Reset_Tool_Messages instead.
void Initialize() {
  Last_Listed_Source = Sinput::No_Source;
  Blank_Line_Count = 0;
  First_Blank_Line_Location = 0;
  Raise_On_Message = 0;
  Ignore_Tool_Messages = false;
}

namespace {
// Source indexes count from 1, so an index outside 1 .. Source_Count has no lines or names to ask
// for.
bool Valid_Source(Source_Index s) { return s >= 1 && s <= Sinput::Source_Count(); }

bool Is_Line_Terminator(unsigned char c) {
  return c == '\n' || c == 0x0B || c == 0x0C || c == '\r';
}
}  // namespace

// --- Posting.

void Post_Message_At(std::string_view templ, Source_Ptr flag) {
  // Tested before the raise, so with both switches set a post returns quietly.
  if (Ignore_Tool_Messages) return;
  if (Raise_On_Message != 0) Types::Raise(Err_Vars::Error_Msg_Exception);
  Classify_Message_Text(templ);
  Expand_Tool_Message(templ, flag);
  // Whether this is a continuation is known once the expansion has met its backslash. A
  // continuation shares the fate of the message it continues: if that one was dropped, storing
  // this text would attach it to an unrelated message.
  if (Kind_Continuation && Last_Post_Dropped) return;
  Post_Tool_Message(flag);
}

void Post_Message_At_Scan_Position(std::string_view templ) {
  Post_Message_At(templ, Scans::Scan_Position);
}

void Post_Message_At_Previous_Token(std::string_view templ) {
  Post_Message_At(templ, Scans::Previous_Token_Position);
}

void Post_Space_Required_At(Source_Ptr location) {
  Post_Message_At("(style) space required?t?", location);
}

// At the end of the text there is no current token to flag, so the place is found by walking over
// the previous token from its start.
void Post_Style_Message_At_Token(std::string_view templ) {
  if (Scans::Current_Token != Scans::TOK_EOF) {
    Post_Message_At(templ, Scans::Token_Position);
    return;
  }
  const Sinput::Source_Buffer& text = Sinput::Scanned_Text;
  // Reading past the last character gives the end-of-file character, so the one-character
  // lookaheads below need no bounds test and the loops stop at the end of the text.
  auto at = [&](Source_Ptr p) -> unsigned char {
    return p <= text.Last ? Sinput::Char_At(text, p) : Sinput::End_Of_File_Character;
  };
  Source_Ptr s = Scans::Previous_Token_Position;
  if (Scans::Previous_Token == Scans::TOK_STRING_LITERAL) {
    unsigned char q = at(s);
    ++s;
    while (true) {
      unsigned char c = at(s);
      if (Is_Line_Terminator(c) || c == Sinput::End_Of_File_Character) break;
      if (c == q) {
        // A doubled quote stands for one quote inside the literal. For "a""b" starting at offset
        // 0, the pair at 2 and 3 is skipped as a unit, and the quote at 5, with no quote after it,
        // ends the literal, giving 6.
        if (at(s + 1) == q) {
          s += 2;
          continue;
        }
        ++s;
        break;
      }
      ++s;
    }
  } else if (Scans::Previous_Token == Scans::TOK_CHAR_LITERAL) {
    // Quote, character, quote: the place just after the literal is three past its start.
    s += 3;
  } else {
    while (s < Scans::Token_Position) {
      unsigned char c = at(s);
      if (c == ' ' || c == '\t' || Is_Line_Terminator(c) || c == Sinput::End_Of_File_Character)
        break;
      // A comment may follow the token without a blank; its two hyphens end the walk as a blank
      // would.
      if (c == '-' && at(s + 1) == '-') break;
      ++s;
    }
  }
  Post_Message_At(templ, s);
}

// Builds the message text in the shared buffer, starting from an empty one. Kind_Continuation is
// cleared here and set again when a backslash is met, so callers must read it after this call.
void Expand_Tool_Message(std::string_view templ, Source_Ptr flag) {
  Literal_Quotes_Mode = false;
  Kind_Continuation = false;
  Message_Length = 0;
  Flag_Source_Index = Owning_Source(flag);
  std::string_view t = templ;
  // The prefix is cut when at least one character follows it; a template of just the prefix keeps
  // it.
  if (t.size() > 6 && t.substr(0, 6) == "info: ") t.remove_prefix(6);
  const bool layout_check = Stylesw::Layout_Check_Active();
  size_t i = 0;
  while (i < t.size()) {
    switch (t[i]) {
      case '\\':
        Kind_Continuation = true;
        break;
      case '$':  // the insertions of the compiler's own messages
      case '&':
      case '}':
        break;
      default:
        // The helper returns the index at which to resume, possibly several characters on, hence
        // the continue that bypasses the increment below.
        i = Expand_Common_Insertion(t, i, flag, layout_check);
        continue;
    }
    ++i;
  }
}

void Post_Tool_Message(Source_Ptr flag) {
  // A suppressed warning leaves no entry at all, unlike a message dropped by the line rule below,
  // which stays in the table.
  if (Kind_Warning && Warning_Suppression_Reason(flag) != Stringt::Absent_String) {
    Last_Posted = No_Message;
    return;
  }
  Message_Entry e{};
  Set_Entry_Text(e, Message_Buffer_Text());
  e.Next = e.Prev = No_Message;
  e.Sfile = Owning_Source(flag);
  bool loaded = e.Sfile != Sinput::No_Source;
  e.Sptr = e.Optr = {flag, flag, flag};
  e.Insertion_Location = Sinput::Unknown_Location;
  e.Line = loaded ? Sinput::Line_Of_Any_Location(flag) : 1;
  e.Col = loaded ? Sinput::Column_Of_Any_Location(flag) : 1;
  Set_Entry_Kinds(e);
  // Only what counts as a warning is written and counted as an error when
  // warnings are treated as errors.
  e.Warn_Err = Opt::Warnings_Handling == Opt::Treat_As_Error && (e.Warn || e.Style) &&
               !e.Info_Message && !e.Warn_Exempt;
  e.Msg_Cont = Kind_Continuation;
  e.Deleted = false;
  e.Node = Types::Empty;
  Set_Source_Names(e, Valid_Source(e.Sfile));
  Append_Error_Entry(e);
  // The entry gets its number before the line rule is applied, so Last_Posted names it even when
  // it ends up outside the chain and uncounted.
  Message_Id m = Last_Error_Entry();
  Last_Posted = m;

  Message_Id p = Chain_Predecessor(e.Sfile, flag);
  // One line keeps one message unless the newcomer is an error after a warning or style message.
  // Just the chain predecessor is consulted: with a warning at column 1 and an error at column 6,
  // a warning at column 11 is judged against the error and dropped. Unconditional messages and
  // continuations skip the rule.
  if (p != No_Message && Error[p].Line == e.Line && Error[p].Sfile == e.Sfile && !e.Uncond &&
      !e.Msg_Cont) {
    bool p_warning = Error[p].Warn || Error[p].Style;
    bool new_warning = e.Warn || e.Style;
    if (!(p_warning && !new_warning)) {
      // Remembered so that Post_Message_At also discards the continuations that follow.
      Last_Post_Dropped = true;
      return;
    }
  }
  if (!e.Msg_Cont) Last_Post_Dropped = false;
  Link_After(p, m);
  Count_Message(Error[m]);
}

// --- Reporting.

void Reset_Tool_Messages() {
  Reset_Error_Table();
  Forget_Chain();
  Last_In_Chain = No_Message;
  Last_Posted = No_Message;
  Serious_Error_Count = Error_Count = Warning_Count = Warning_Info_Count = Info_Count = 0;
  Reset_Warnings_Table();
  // In suppress mode a range over all locations is entered, after the table is cleared so that it
  // survives. The mode is read here, so it has to be set before the reset.
  if (Opt::Warnings_Handling == Opt::Suppress)
    Append_Warnings_Range({INT32_MIN, INT32_MAX, Stringt::Empty_String_Id});
}

namespace {
// Writes nothing when the source is the one listed last, so consecutive lines of one source share
// a header. The path is passed in because a message whose source was released brings its own
// captured name.
void Write_Header(Source_Index source, Types::Name_Id path, std::string_view label) {
  if (source == Last_Listed_Source) return;
  Output::Put_String("==============Error messages for ");
  Output::Put_String(label);
  Output::Put_String(" file: ");
  if (path != Types::No_Name) Output::Put_String(Namet::Name_View(path));
  Output::Put_Line_End();
  Last_Listed_Source = source;
}

// Copies the line up to its end without writing the terminator; the caller ends the output line.
void Write_Line_Text(int32_t line, Source_Index source) {
  Sinput::Source_Buffer text = Sinput::Text_Of(source);
  for (Source_Ptr p = Sinput::Line_Start_Location(line, source); p <= text.Last; ++p) {
    unsigned char c = Sinput::Char_At(text, p);
    if (c == '\n' || c == '\r' || c == Sinput::End_Of_File_Character) break;
    Output::Put_Char(static_cast<char>(c));
  }
}

// List_Source_Line for the line of a message, from what the message
// captured: a source that is no longer loaded gets its header and line
// number, without the line's text.
void List_Message_Line(Message_Id m, std::string_view label) {
  const Message_Entry& e = Error[m];
  if (Message_Source_Loaded(m)) {
    List_Source_Line(e.Line, e.Sfile, true, label);
    return;
  }
  Write_Header(e.Sfile, e.Path_Name, label);
  Write_Line_Number_Column(e.Mapped_Line);
  Output::Put_Line_End();
}

// Merging marks entries as deleted but leaves them linked, so the listings step over them with
// this.
Message_Id Live_From(Message_Id m) {
  while (m != No_Message && Error[m].Deleted) m = Error[m].Next;
  return m;
}

// Pads to at least two digits: 7 gives 07, 10 stays 10 and 123 is written whole.
void Put_Two_Digit_Column(int32_t col) {
  if (col < 10) Output::Put_Char('0');
  Output::Put_Int(col);
}

void Write_Summary() {
  // Warning_Count includes the info messages, so a report with nothing but an info message still
  // counts as having something to say and goes to the error output.
  int32_t total = Warning_Count + Error_Count;
  if (total > 0 || Opt::Full_Listing) Output::Put_Line_End();
  if (total > 0 && !Opt::Brief_Binder_Messages) Output::Select_Error_Output();
  Output::Put_Char(' ');
  if (Valid_Source(Sinput::Report_Source)) {
    int32_t lines = Sinput::Last_Line_Of(Sinput::Report_Source);
    Output::Put_Int(lines);
    Output::Put_String(lines == 1 ? " line: " : " lines: ");
  }
  Write_Error_Count(Error_Count);
  if (Warning_Count != Warning_Info_Count) {
    // Info messages are left out of the wording: a Warning_Count of 3 with one info message is
    // reported as 2 warnings.
    int32_t w = Warning_Count - Warning_Info_Count;
    Write_Warning_Count(w);
    if (Opt::Warnings_Handling == Opt::Treat_As_Error) {
      Output::Put_String(w == 1 ? " (treated as error" : " (treated as errors");
      Output::Put_Char(')');
    }
  }
  Output::Put_Line_End();
  Output::Select_Standard_Output();
}
}  // namespace

// Without with_line just the header is written, and that only if the source changed since the last
// listing.
void List_Source_Line(int32_t line, Source_Index source, bool with_line, std::string_view label) {
  Write_Header(source, Sinput::Path_Name_Of(source), label);
  if (!with_line) return;
  Write_Line_Number_Column(Sinput::Mapped_Line_Number(line, source));
  Write_Line_Text(line, source);
  Output::Put_Line_End();
}

void Finish_Error_Report(std::string_view label) {
  // 1. Duplicates at one location.
  for (Message_Id c = First_Posted; c != No_Message; c = Error[c].Next) {
    // The chain is in location order, so duplicates are neighbours and the inner loop can stop at
    // the first different span. This runs first because the listings and the summary must see the
    // merged entries and counts.
    const Location_Span s = Error[c].Sptr;
    for (Message_Id f = Error[c].Next; f != No_Message; f = Error[f].Next) {
      const Location_Span fs = Error[f].Sptr;
      if (fs.Ptr != s.Ptr || fs.First != s.First || fs.Last != s.Last) break;
      Merge_Duplicate_Messages(c, f);
    }
  }

  // 2. Brief form.
  if (Opt::Brief_Binder_Messages || (!Opt::Verbose_Reasons && !Opt::Full_Listing)) {
    Output::Select_Error_Output();
    for (Message_Id m = First_Posted; m != No_Message; m = Error[m].Next) {
      const Message_Entry& e = Error[m];
      if (e.Deleted) continue;
      Types::Name_Id name =
          Opt::Full_Paths_In_Brief_Messages ? e.Full_Message_Name : e.Message_Name;
      if (name != Types::No_Name) Output::Put_String(Namet::Name_View(name));
      Output::Put_Char(':');
      Output::Put_Int(e.Mapped_Line);
      Output::Put_Char(':');
      Put_Two_Digit_Column(e.Col);
      Output::Put_String(": ");
      Write_Message_Text(m);
      Output::Put_Line_End();
    }
    Output::Select_Standard_Output();
  }

  bool listed = false;
  // 3. Full listing of the report source.
  if (Opt::Full_Listing) {
    listed = true;
    Source_Index rs = Sinput::Report_Source;
    Output::Put_Line_End();
    Message_Id m = Live_From(First_Posted);
    // With no valid report source the count is 0 and the line loop does not run.
    int32_t last = Valid_Source(rs) ? Sinput::Last_Line_Of(rs) : 0;
    for (int32_t n = 1; n <= last; ++n) {
      if (m != No_Message && Error[m].Sfile == rs && Error[m].Line == n &&
          Message_Source_Loaded(m)) {
        List_Source_Line(n, rs, true, label);
        // Writes the flags of the messages on this line and returns the message to go on with, so
        // m is not advanced elsewhere.
        m = Live_From(Write_Message_Flags(m));
        Output::Put_Line_End();
      } else {
        List_Source_Line(n, rs, false, label);
      }
    }
    while (m != No_Message && Error[m].Sfile != rs) {
      Output::Put_Line_End();
      List_Message_Line(m, label);
      m = Live_From(Write_Message_Flags(m));
    }
  }

  // 4. Verbose listing.
  if (Opt::Verbose_Reasons) {
    listed = true;
    for (Message_Id m = Live_From(First_Posted); m != No_Message;) {
      Output::Put_Line_End();
      List_Message_Line(m, label);
      m = Live_From(Write_Message_Flags(m));
    }
  }

  // 5. Summary.
  if (listed) Write_Summary();

  // 6. Limits.
  if (Opt::Maximum_Message_Count != 0) {
    // Reaching the limit is enough: with a limit of 2, the second warning triggers it. Changing
    // the mode to Suppress also keeps step 7 from moving these warnings into the errors.
    if (Warning_Count >= Opt::Maximum_Message_Count) {
      Output::Select_Error_Output();
      Output::Put_String("maximum number of warnings detected");
      Output::Put_Line_End();
      Output::Select_Standard_Output();
      Opt::Warnings_Handling = Opt::Suppress;
    }
    if (Error_Count >= Opt::Maximum_Message_Count) {
      Output::Select_Error_Output();
      Output::Put_String("fatal error: maximum errors reached");
      Output::Put_Line_End();
      Output::Select_Standard_Output();
    }
  }

  // 7. Warnings treated as errors are errors from now on.
  if (Opt::Warnings_Handling == Opt::Treat_As_Error) {
    // With 3 warnings of which 1 is an info message, 2 move to Error_Count and Warning_Count
    // becomes 1. The difference is then 0, so a second report would not move them again. The
    // summary must come before this, since it words the two kinds separately.
    Error_Count += Warning_Count - Warning_Info_Count;
    Warning_Count = Warning_Info_Count;
  }

  // 8. The chain is forgotten; entries and counters stay.
  Forget_Chain();
}

}  // namespace Errutil
