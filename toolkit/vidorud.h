// Services the build tool shares with the browser, the clean-up tool and the
// naming tool: the installation prefix of the running tool, the list of
// main sources, the build queue with its set of pairs already queued, the
// routines that end a tool with a message, the one-line messages about a
// file and the reason lines of verbose mode, and a few name operations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/osint.h"
#include "core/types.h"

namespace Vidorud {

using Types::Name_Id;

void Initialize();

// --- Options read here and set by the tools' command lines.
extern bool Silent_Failure_Exit;      // "--no-exit-message"
extern bool Resolve_Directory_Links;  // "-eL"

// Called by the two ending routines just before the process ends (the build
// tool removes its temporary files there); null for none.
extern void (*Before_Exit)();

// The path of an executable program: NAME itself when it holds a directory
// separator, else the first match along PATH, whose empty elements are
// skipped; "" when there is none.
std::string Locate_Executable(std::string_view name);

// --- Installation prefix.
std::string Installation_Prefix(std::string_view path);
std::string Own_Installation_Prefix();

// --- Mains.
struct Main_Source_Entry {
  Name_Id File;
  int32_t Index;
};
void Mains_Append(std::string_view name, int32_t index);
void Clear_Mains();
Main_Source_Entry Take_Next_Main();
std::string Take_Next_Main_Name();
int32_t Mains_Count();
void Rewind_Mains();
void Assign_Multi_Unit_Index(int32_t index);

// --- The build queue.
void Queue_Init(bool force);
bool Queue_Add(Name_Id file, Name_Id unit, int32_t index);
void Queue_Push(Name_Id file, Name_Id unit, int32_t index);
// Queue_Push (File, Unit, Unit_Index_Of_File_Name (Lib_File)) in one step:
// a with-line's file is mostly queued already.
void Queue_Push_Withed(Name_Id file, Name_Id unit, Name_Id lib_file);
void Queue_Take(bool& found, Name_Id& file, Name_Id& unit, int32_t& index);
int32_t Queue_Processed_Count();
int32_t Queue_Length();
bool Queue_Exhausted();
Name_Id Queued_File_At(int32_t position);
void Reset_Queued_Set();

// --- Ending a tool.
[[noreturn]] void Finish_With_Message(Osint::Exit_Kind kind, std::string_view msg);
[[noreturn]] void Fail_With_Message(std::string_view msg, bool flush);

// --- Messages.
void Report_About_File(Name_Id n, std::string_view msg);
void Verbose_Report(Name_Id n1, std::string_view s1, Name_Id n2, std::string_view s2,
                    std::string_view prefix, uint8_t min_verbosity);
std::string File_Name_For_Message(Name_Id n);
void Set_Ignore_Tool_Messages(bool value);

// --- Names and paths.
int32_t Unit_Index_Of_File_Name(Name_Id n);
Name_Id Indexed_Base_Name(std::string_view path, int32_t index, char separator);
Name_Id Name_Of_String(std::string_view text);
int32_t File_Name_Hash(Name_Id n);
int32_t String_Hash(std::string_view text);
// Makes the directory of a search-path switch (or a plain path) absolute
// against Parent; Fail is given the message for a relative one without a
// parent.
void Make_Relative_Path_Absolute(std::string& switch_text, std::string_view parent,
                                 void (*fail)(std::string_view), bool for_binder,
                                 bool including_non_switch, bool including_rts);

}  // namespace Vidorud
