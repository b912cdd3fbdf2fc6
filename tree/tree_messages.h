// Messages that the syntax tree store's poster owns, reached by the scanners
// without a tree node.  A message is posted into the message table through
// the tool poster (and counted there); its template text and location are
// also kept here, in posting order.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/types.h"
#include "source/erroutc.h"

namespace Tree_Messages {

struct Posted_Message {
  Types::Name_Id Text;  // the template: a continuation starts with '\'
  Types::Source_Ptr Location;
  Types::Source_Ptr Insertion_Location;  // for a '#' in the text, else No_Location
};

// The message table's counters.
inline int32_t& Error_Count = Erroutc::Error_Count;
inline int32_t& Serious_Error_Count = Erroutc::Serious_Error_Count;

// Where a pragma set the language version (No_Location: none was given).
extern Types::Source_Ptr Version_Pragma_Location;

void Initialize();

// Under Ada 2012 or earlier: posts Text followed by " is an Ada 2022 feature"
// at Location as a serious error, with its continuation; turns Front_End_Mode
// from Generate_Code to Check_Semantics.  Under a later version: nothing.
void Post_Ada_2022_Feature_Error(std::string_view text, Types::Source_Ptr location);

int32_t Posted_Count();
Posted_Message Posted(int32_t index);  // from 1

}  // namespace Tree_Messages
