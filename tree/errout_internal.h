// What the parts of the tree-aware poster share among themselves.
#pragma once

#include <string_view>

#include "core/types.h"
#include "source/erroutc.h"

namespace Errout {

// The source whose text holds Location; No_Source for a negative location.
Types::Source_Index Source_Of(Types::Source_Ptr location);
// The instantiation site of a source, -1 for a source that is no copy.
Types::Source_Ptr Site_Of(Types::Source_Index source);

// Is a text copied as it is by expansion (no insertion characters, no two
// capitals in a row)?
bool Is_Plain_Message_Text(std::string_view text);

void Store_Tree_Message(std::string_view text, Erroutc::Location_Span shown,
                        Erroutc::Location_Span original, bool continuation, Types::Node_Id node);

// Configurable run-time violations posted so far.
extern int32_t Run_Time_Violations;
// Set for one post by Post_Compile_Time_Message: the exemption from
// warnings-as-errors that classification gives the message.
extern bool Compile_Time_Exempt_Set;
extern bool Compile_Time_Exempt;

// --- Units-table queries.
bool In_Extended_Main_Source_Unit(Types::Source_Ptr location);
bool In_Extended_Main_Code_Unit(Types::Source_Ptr location);
bool Main_Unit_Has_No_Node();
void Note_Unit_Error_Detected(Types::Source_Ptr location);
void Note_Unit_Error_Ignored(Types::Source_Ptr location);

// The fatal-error states of a unit.
inline constexpr uint8_t Unit_Error_None = 0;
inline constexpr uint8_t Unit_Error_Detected = 1;
inline constexpr uint8_t Unit_Error_Ignored = 2;

// --- Constructs and representation queries.
Types::Source_Ptr Node_First_Flag(Types::Node_Id n);  // the flag of its first node
bool Has_Size_Clause(Types::Node_Id entity);          // Size, Object_Size or Value_Size

// The source whose heading a listing wrote last is forgotten (its sources
// were released): the next listed line writes a heading again.
void Forget_Listed_Source();

// Rebuilds the shared chain's index from the chain after messages were
// unlinked behind its back.
void Rebuild_Chain_Index();

}  // namespace Errout
