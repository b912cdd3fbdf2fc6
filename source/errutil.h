// The message poster of the tools that read text without building a tree:
// posting a template at a location (with the dropping rules of one line and
// the suppressed warnings), and the report that writes the stored messages
// briefly or as a listing of the flagged lines, with the summary and the
// message limits.  Nothing is written before Finish_Error_Report.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/types.h"
#include "source/erroutc.h"

namespace Errutil {

using Types::Source_Index;
using Types::Source_Ptr;

// The source whose header line a listing wrote last.
extern Source_Index Last_Listed_Source;
// Consecutive blank lines seen by the line-end check, the current one
// included, and the terminator of the first of them.
extern int32_t Blank_Line_Count;
extern Source_Ptr First_Blank_Line_Location;
// While not 0, posting raises Err_Vars::Error_Msg_Exception.
extern int32_t Raise_On_Message;
// While set, posting does nothing.
extern bool Ignore_Tool_Messages;

void Initialize();

// --- Posting.
void Post_Message_At(std::string_view templ, Source_Ptr flag);
void Post_Message_At_Scan_Position(std::string_view templ);
void Post_Message_At_Previous_Token(std::string_view templ);
// At the current token; at the end of the text just after the previous one.
void Post_Style_Message_At_Token(std::string_view templ);
void Post_Space_Required_At(Source_Ptr location);
void Expand_Tool_Message(std::string_view templ, Source_Ptr flag);
void Post_Tool_Message(Source_Ptr flag);

// --- Reporting.
void Reset_Tool_Messages();
// Label names the kind of file in the listing headers ("input",
// "definition", "project").
void Finish_Error_Report(std::string_view label);
void List_Source_Line(int32_t line, Source_Index source, bool with_line, std::string_view label);

// The number of errors posted since the last reset.
inline int32_t Tool_Error_Count() { return Erroutc::Error_Count; }

}  // namespace Errutil
