// The common ground of the message posters: the table of posted messages
// linked into one chain in source order, the counters, the buffer in which a
// poster expands one template with its insertion characters, the
// classification of a template, duplicate merging, the writers of one
// message text and of the flag lines of a verbose listing, and the ranges
// of source in which warnings are off.
//
// A message is posted in three steps that a poster drives:
// Classify_Message_Text, the poster's own expansion loop (with the
// insertion operations below), and Append_Error_Entry of an entry built from
// the buffer and the kind flags.  Nothing is written until a report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/table.h"
#include "core/types.h"
#include "source/stringt.h"

namespace Erroutc {

using Types::Name_Id;
using Types::Node_Id;
using Types::Source_Index;
using Types::Source_Ptr;
using Types::String_Id;

using Message_Id = int32_t;
inline constexpr Message_Id No_Message = 0;

// The flagged position and the first and last position of a stretch.
struct Location_Span {
  Source_Ptr Ptr;
  Source_Ptr First;
  Source_Ptr Last;
};

struct Message_Entry {
  // The expanded text: Text_Length characters of the message text store
  // from Text_Start (read it with Message_Text).
  int32_t Text_Start;
  int32_t Text_Length;
  Message_Id Next;  // next message of the chain in source order; 0 ends it
  Message_Id Prev;  // kept 0 by the tool poster
  Source_Index Sfile;
  Location_Span Sptr;
  Location_Span Optr;
  Source_Ptr Insertion_Location;
  int32_t Line;  // physical line of the flag
  int16_t Col;
  bool Warn_Exempt;
  bool Warn;
  bool Info_Message;
  bool Check_Message;
  bool Warn_Err;
  bool Warn_Runtime_Raise;
  char Warn_Chr[2];
  bool Style;
  bool Serious;
  bool Uncond;
  bool Msg_Cont;
  bool Deleted;
  Node_Id Node;
  // What the message says of its source, captured when it was posted, so
  // that a report written after the sources were released still names the
  // right file.
  Name_Id Message_Name;
  Name_Id Full_Message_Name;
  Name_Id Path_Name;
  int32_t Mapped_Line;
};

// The table "Error" (from 1) and the store of message texts.
extern constinit Tables::Table<Message_Entry, 1, 200, 200> Error;
extern constinit Tables::Table<char, 0, 10'000, 200> Message_Texts;

// The counts of a summary line: "No errors", "1 error" or "N errors"; and
// ", 1 warning" or ", N warnings".
void Write_Error_Count(int32_t count);
void Write_Warning_Count(int32_t count);

inline constexpr int32_t Message_Buffer_Max = 66'558;

// The posting state, with its defaults: Initialize puts it back by
// assignment (the settings below stay as they were given).
struct Posting_State {
  // Chain and posting state.
  Message_Id First_Posted = No_Message;
  Message_Id Last_Posted = No_Message;
  bool Last_Post_Dropped = false;
  Message_Id Last_In_Chain = No_Message;

  // Counters.
  int32_t Error_Count = 0;
  int32_t Serious_Error_Count = 0;
  int32_t Warning_Count = 0;
  int32_t Warning_Info_Count = 0;
  int32_t Info_Count = 0;
  int32_t Check_Count = 0;
  int32_t Warnings_As_Errors_Count = 0;

  // The message buffer holds characters 0 .. Message_Length - 1 (the
  // characters themselves are kept apart, below).
  int32_t Message_Length = 0;
  bool Literal_Quotes_Mode = false;
  Source_Index Flag_Source_Index = Types::No_Source_Index;

  // Kind flags of the message being posted.
  bool Kind_Serious = false;
  bool Kind_Unconditional = false;
  bool Kind_Warning = false;
  bool Kind_Runtime_Raise = false;
  bool Kind_Style = false;
  bool Kind_Info = false;
  bool Kind_Check = false;
  bool Kind_Warn_Exempt = false;
  bool Kind_Continuation = false;
  bool Kind_Double_Bang = false;
  bool Kind_Empty_Brackets = false;
  bool Kind_Location_Mark = false;
  char Kind_Warn_Chr[2] = {' ', ' '};
  bool Angle_Is_Warning = false;
};
extern Posting_State State;

// The message buffer's characters, outside the posting state: they are read
// only below Message_Length, so putting the state back need not clear them,
// and the 64 KB stay zero-filled storage that start-up never touches.
extern char Message_Buffer_Characters[Message_Buffer_Max];

// Each field by its own name.
constinit inline Message_Id& First_Posted = State.First_Posted;
constinit inline Message_Id& Last_Posted = State.Last_Posted;
constinit inline bool& Last_Post_Dropped = State.Last_Post_Dropped;
constinit inline Message_Id& Last_In_Chain = State.Last_In_Chain;
constinit inline int32_t& Error_Count = State.Error_Count;
constinit inline int32_t& Serious_Error_Count = State.Serious_Error_Count;
constinit inline int32_t& Warning_Count = State.Warning_Count;
constinit inline int32_t& Warning_Info_Count = State.Warning_Info_Count;
constinit inline int32_t& Info_Count = State.Info_Count;
constinit inline int32_t& Check_Count = State.Check_Count;
constinit inline int32_t& Warnings_As_Errors_Count = State.Warnings_As_Errors_Count;
constinit inline char (&Message_Buffer)[Message_Buffer_Max] = Message_Buffer_Characters;
constinit inline int32_t& Message_Length = State.Message_Length;
constinit inline bool& Literal_Quotes_Mode = State.Literal_Quotes_Mode;
constinit inline Source_Index& Flag_Source_Index = State.Flag_Source_Index;
constinit inline bool& Kind_Serious = State.Kind_Serious;
constinit inline bool& Kind_Unconditional = State.Kind_Unconditional;
constinit inline bool& Kind_Warning = State.Kind_Warning;
constinit inline bool& Kind_Runtime_Raise = State.Kind_Runtime_Raise;
constinit inline bool& Kind_Style = State.Kind_Style;
constinit inline bool& Kind_Info = State.Kind_Info;
constinit inline bool& Kind_Check = State.Kind_Check;
constinit inline bool& Kind_Warn_Exempt = State.Kind_Warn_Exempt;
constinit inline bool& Kind_Continuation = State.Kind_Continuation;
constinit inline bool& Kind_Double_Bang = State.Kind_Double_Bang;
constinit inline bool& Kind_Empty_Brackets = State.Kind_Empty_Brackets;
constinit inline bool& Kind_Location_Mark = State.Kind_Location_Mark;
constinit inline char (&Kind_Warn_Chr)[2] = State.Kind_Warn_Chr;
constinit inline bool& Angle_Is_Warning = State.Angle_Is_Warning;

inline std::string_view Message_Buffer_Text() {
  return {Message_Buffer, static_cast<size_t>(Message_Length)};
}

// Settings that no tool changes, kept with their given values.
extern bool Colour_Messages;
extern bool Error_Tag_Wanted;
extern bool Subprogram_Prefix_Wanted;
using Subprogram_Name_Function = std::string (*)(Node_Id node);
extern Subprogram_Name_Function Subprogram_Name_Of;
extern int32_t Message_Line_Length;  // 0: no wrapping
extern bool Suppress_Instance_Locations;

// Warnings-off ranges.
struct Warnings_Range {
  Source_Ptr From_Location;
  Source_Ptr To_Location;  // inclusive
  String_Id Reason_Text;   // Empty_String_Id when no reason was given
};
extern constinit Tables::Table<Warnings_Range, 1, 100, 200> Warnings;

// Pattern-based warnings off.
struct Pattern_Warning_Entry {
  Source_Ptr Start_Location;
  Source_Ptr Stop_Location;
  String_Id Reason;
  int32_t Pattern_Start;  // in Message_Texts
  int32_t Pattern_Length;
  bool Still_Off;
  bool Used;
  bool Config_Pragma;
};
extern constinit Tables::Table<Pattern_Warning_Entry, 1, 100, 200> Specific_Warnings;

void Initialize();

// --- Table and counters.
void Reset_Error_Table();  // also empties the text store
void Reset_Warnings_Table();
void Reset_Specific_Warnings_Table();
void Append_Error_Entry(const Message_Entry& entry);
// Fills the entry's file names and mapped line from its source when the
// source is loaded, else No_Name and the line itself.
void Set_Source_Names(Message_Entry& entry, bool loaded);
Message_Id Last_Error_Entry();
void Append_Warnings_Range(const Warnings_Range& range);
// Stores Text in the text store and makes it the entry's text.
void Set_Entry_Text(Message_Entry& entry, std::string_view text);
std::string_view Message_Text(Message_Id id);
Message_Id Last_Posted_Message();
Source_Ptr Message_Flag_Location(Message_Id id);
Message_Id Next_Live_Message(Message_Id id);
int32_t Count_Exempt_Warnings();
bool Errors_Were_Found();
void Delete_Message(Message_Id del, Message_Id keep);
bool Same_Message_Text(Message_Id m1, Message_Id m2);
void Merge_Duplicate_Messages(Message_Id m1, Message_Id m2);
void Purge_Messages_In(Source_Ptr from, Source_Ptr to);
// Adds one linked message to its counter, and takes it back off; a
// continuation is part of its message and is not counted.
void Count_Message(const Message_Entry& e);
void Uncount_Message(const Message_Entry& e);

// The chain in source order, with an index beside it so that a poster finds
// a new message's place without walking the chain: Chain_Predecessor gives
// the last message that the walk of the posting rule passes (every message
// of a smaller source, or of the same source flagged at or before Flag), 0
// when the new message goes first; Link_After links a message there.
// Forget_Chain empties the chain (First_Posted := 0) and its index.
Message_Id Chain_Predecessor(Source_Index sfile, Source_Ptr flag);
void Link_After(Message_Id p, Message_Id m);
void Forget_Chain();

// --- Classification and the message buffer.
void Classify_Message_Text(std::string_view templ);
void Add_Message_Char(char c);
void Add_Message_Text(std::string_view text);
void Add_Message_Int(int32_t n);
void Add_Message_Quote();
void Add_Message_Blank();
void Add_Message_Blank_Before_Name();
void Add_Name_Buffer();
bool Message_Ends_With_Char(char c);
bool Message_Ends_With_Word(std::string_view text);
void Drop_Trailing_Message_Char(char c);
void Drop_Trailing_Message_Word(std::string_view text);

// What both posters expand alike: the insertion or ordinary character at
// Templ[I] (a name, file, keyword, location, number or string insertion,
// the column of "@" when Layout_Check is on, a literal-quote switch, a
// quoted character, a warning letter, a run of capitals taken as reserved
// words, or a character of the text), for a message flagged at Flag; the
// index of the next character to expand.
size_t Expand_Common_Insertion(std::string_view templ, size_t i, Source_Ptr flag,
                               bool layout_check);
// The number of characters after the '?' or '<' at Templ[I] that its
// warning letter and closing character take, 0 when there are none.
size_t Warning_Insertion_Length(std::string_view templ, size_t i);
// The kinds that Classify_Message_Text found, into the entry's fields.
void Set_Entry_Kinds(Message_Entry& e);

// Insertions (each consumes the next insertion value of its kind).
void Add_Location_Insertion(Source_Ptr location, Source_Ptr flag);
void Add_Name_Insertion();
void Add_Name_Insertion_As_Is();
void Add_Keyword_Name_Insertion();
void Add_File_Name_Insertion();
void Add_Uint_Insertion();
// Position is the index in Templ of the first capital of the run; returns
// the index after the run.
int32_t Add_Reserved_Word_Insertion(std::string_view templ, int32_t position);
void Add_Message_Code();
void Add_Class_Suffix();
void Add_System_Name_Suffix();

// --- Output.
std::string Warning_Switch_Tag(Message_Id id);
std::string Message_Tag_Text(Message_Id id);
void Write_Message_Text(Message_Id id);
// The flag line and message lines of the source line of E; returns the
// first message of a later line.  The flag line of a source that is no
// longer loaded is made of blanks up to the flagged columns.
Message_Id Write_Message_Flags(Message_Id e);
void Write_Line_Number_Column(int32_t line);
void Trace_Message_Node(Node_Id node);
void Dump_Message(Message_Id id);

std::string Colour_Sequence(std::string_view parameters);
std::string Colour_Reset();
std::string Colour_Error();
std::string Colour_Warning();
std::string Colour_Info();
std::string Colour_Locus();

// The loaded source whose text holds Location (-4 .. -1: source 1 when one
// is loaded); No_Source for a location in no loaded text.
Source_Index Owning_Source(Source_Ptr location);

// Does the message's source still hold the text it was posted against?
bool Message_Source_Loaded(Message_Id id);

// --- Warnings off.
void Warnings_Off_At(Source_Ptr location, String_Id reason);
void Warnings_On_At(Source_Ptr location);
void Specific_Warning_Off(Source_Ptr location, std::string_view pattern, String_Id reason,
                          bool config_pragma, bool used);
bool Specific_Warning_On(Source_Ptr location, std::string_view pattern);
using Post_Procedure = void (*)(std::string_view templ, Source_Ptr location);
void Report_Unmatched_Warning_Pragmas(Post_Procedure post);
String_Id Specific_Warning_Suppresses(Source_Ptr location, std::string_view text,
                                      std::string_view tag);
bool Matches_Warning_As_Error_Pattern(std::string_view text);
String_Id Warning_Suppression_Reason(Source_Ptr location);
// '*' matches any run of characters; letters compare folded to lower case.
bool Pattern_Matches(std::string_view pattern, std::string_view text);

// --- Names that other parts of the tool set use for the same things.
inline Message_Id& First_Message = First_Posted;
inline Message_Id& Last_Message = Last_In_Chain;
inline bool& Colour_Output = Colour_Messages;

}  // namespace Erroutc
