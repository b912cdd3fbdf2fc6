// The tree-aware message poster: errors, warnings, style, info and check
// messages posted at source locations, spans and syntax-tree nodes into the
// shared message table, chain and counters (source/erroutc.h); the expansion
// of their insertion characters; the finishing pass and the removal of
// warnings; and the output of the stored messages in brief, verbose, listing
// and JSON form.
//
// The tools reach it on one path only: the checksum scanner posts the
// language-version message of an at sign through
// Post_Scanner_Ada_2022_Feature_Error, which stores and counts the message
// and never writes it (unless debug flag O asks for immediate output).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/table.h"
#include "core/types.h"
#include "source/erroutc.h"

namespace Errout {

using Erroutc::Location_Span;
using Erroutc::Message_Id;
using Types::Name_Id;
using Types::Node_Id;
using Types::Source_Index;
using Types::Source_Ptr;

inline constexpr Source_Ptr Unknown_Location = -1;

// --- Settings that only a compiling program changes (none of the tools).
struct Settings {
  bool Report_All_Errors = false;
  bool Json_Messages = false;
  bool Brief_Messages = false;
  bool Verbose_Messages = false;
  bool Full_Source_Listing = false;
  bool Full_Path_Names = false;
  bool Subprogram_In_Json = false;
  std::string Listing_File_Name;  // empty: no list file
  Source_Index Main_Source_Index = 0;
  uint8_t Requested_Operating_Mode = 2;  // generate code
  uint8_t Front_End_Phase = 0;           // 0: parsing
  bool Expansion_Enabled = true;
  bool Analyse_Despite_Errors = false;
  int32_t Unit_In_Progress = -1;  // -1: none
  bool No_Run_Time_Config = false;
  bool Restricted_Run_Time_Config = false;
  bool Layout_Check_Active = false;
  // The list-file hooks of the full listing: create, one line, close.
  void (*Create_List_File)(std::string_view name) = nullptr;
  void (*Write_List_Line)(std::string_view line) = nullptr;
  void (*Close_List_File)() = nullptr;
  std::string (*Subprogram_Name_Hook)(Node_Id node) = nullptr;
};
extern Settings Options;

// --- Insertion values of the tree-aware poster.
struct Insertions {
  Node_Id Node[6] = {};  // '&' and '}' take Node[0]; '&' then shifts them down
  Name_Id Unit_1 = Types::No_Name;
  Name_Id Unit_2 = Types::No_Name;
  int32_t Qualification_Level = 0;
  // While above 0 every post raises Err_Vars::Error_Msg_Exception.
  int32_t Raise_On_Error_Count = 0;
};
extern Insertions Insert;

// --- Posting state.
struct Posting_State {
  Message_Id Current_Message = 0;
  bool Last_Message_Killed = false;
  bool Continuation = false;
  bool Continuation_New_Line = false;
  bool Suppress_Message = false;
  bool Kill_Message = false;
  Message_Id Last_Warning_Message = 0;
  bool Errors_Ignored = false;
  int32_t Ignore_Errors_Depth = 0;
  bool Suppress_Instance_Location = false;
  bool Warn_On_Instance = false;
  Node_Id Current_Posting_Node = Types::Empty;
  bool Finish_Done = false;
  // Set while the checksum scanner posts: the message limit stops storing
  // instead of raising, and the operating mode is left as it is.
  bool Scanner_Posting = false;
};
extern Posting_State State;

// Messages posted outside any instance: a private copy of the text as posted
// and the original location.
struct Non_Instance_Message {
  int32_t Text_Start;
  int32_t Text_Length;
  Source_Ptr Location;
};
extern constinit Tables::Table<Non_Instance_Message, 1, 100, 100> Non_Instance_Msgs;

enum List_Pragma_Kind : uint8_t { Listing_On = 0, Listing_Off = 1, Page_Break = 2 };
struct List_Pragma_Entry {
  List_Pragma_Kind Kind;
  Source_Ptr Location;
};
extern constinit Tables::Table<List_Pragma_Entry, 1, 50, 200> List_Pragmas;

std::string_view Non_Instance_Text(int32_t index);

// Creates the two tables and sets the posting state; once per program.
void Initialize();

// --- Posting at locations.
void Post_Tree_Message(std::string_view text, Location_Span span, Node_Id node);
void Post_At_Location(std::string_view text, Source_Ptr location);
void Post_At_Span(std::string_view text, Location_Span span);
void Post_Compile_Time_Message(std::string_view text, Source_Ptr location, bool exempt);
void Post_At_Location_For_Node(std::string_view text, Source_Ptr location, Node_Id node);
void Post_At_Scan_Position(std::string_view text);
void Post_At_Previous_Token(std::string_view text);
void Post_After_Previous_Token(std::string_view text);
void Post_At_Token(std::string_view text);
void Post_Before_Token(std::string_view text);

// --- Posting at nodes.
void Post_On_Node(std::string_view text, Node_Id node);
void Post_On_First_Node(std::string_view text, Node_Id node);
void Post_On_Node_With_Entity(std::string_view text, Node_Id node, Node_Id entity);
void Post_On_First_Node_With_Entity(std::string_view text, Node_Id node, Node_Id entity);
void Post_On_Node_At_Location(std::string_view text, Node_Id node, Node_Id entity,
                              Source_Ptr location);
void Post_On_Node_If_Main_Source(bool enable, std::string_view text, Node_Id node);
void Post_On_Node_With_Span(std::string_view text, Node_Id node, Node_Id entity,
                            Location_Span span);
void Post_KORAL_Message_On_Node(std::string_view text, Node_Id node);
void Post_KORAL_Message_On_Node_With_Entity(std::string_view text, Node_Id node, Node_Id entity);

// --- Fixed-text messages.
void Post_Ada_2022_Feature_Error(std::string_view feature, Source_Ptr location);
void Post_Ada_2012_Feature_Error(std::string_view feature, Source_Ptr location);
void Post_Ada_2005_Extension_Error(std::string_view extension);
void Post_Language_Extension_Error(std::string_view extension, Source_Ptr location, bool core);
void Post_Run_Time_Configuration_Error(std::string_view feature, Node_Id node);
void Post_Interface_Overriding_Error(Node_Id entity, Node_Id interface_primitive);
// The checksum scanner's form of Post_Ada_2022_Feature_Error: it always
// returns (at the message limit nothing more is stored) and leaves the
// operating mode alone; the counts are kept as for any post.
void Post_Scanner_Ada_2022_Feature_Error(std::string_view feature, Source_Ptr location);

// --- Switches.
void Set_Errors_Ignored(bool value);
bool Errors_Ignored();
bool KORAL_Mode_Pragma_Ignored();
bool Starts_With_Size_For(std::string_view text);

// --- Expansion.
void Expand_Tree_Message(std::string_view text, Source_Ptr flag);
void Replace_Message_Text(Message_Id id, std::string_view text);
void Apply_Source_Identifier_Casing(const char* identifier, const char* file_name);

// --- Finishing and warning removal.
void Reset_Tree_Messages();
void Finish_Tree_Messages(bool last_call);
bool Compilation_Had_Errors();
void Remove_Warnings_Under_Node(Node_Id node);
void Remove_Warnings_Under_List(Types::List_Id list);
void Delete_Warning_With_Continuations(Message_Id id);

// --- Output.
void Emit_Error_Messages();
void Write_Source_Line_With_Flags(int32_t line, Source_Index source, bool errors);
void Write_Message_Summary();
void Write_Message_Limit_Notes();
void Write_Json_Escaped(std::string_view text);
void Write_Source_Excerpt(Location_Span span, std::string_view colour);

// The chain is emptied (the entries and counters stay): for a caller that
// releases the sources the messages were posted against.
void Forget_Message_Chain();

}  // namespace Errout
