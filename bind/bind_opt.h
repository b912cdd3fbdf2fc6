// The binder's run-wide option variables, one a switch (or a group of
// switches) of its command line; the switch scanner sets them, the checks,
// the order algorithms and the generator read them.  Options shared with
// the other tools (verbosity, search-path switches, "-s"/"-x", the message
// limit, the generated names) stay in core/opt.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bind/order/order_options.h"

namespace Bind_Opt {

// General, messages and exit.
extern bool Verbose_Mode;                 // "-v"
extern bool Quiet_Output;                 // "-q"
extern bool Usage_Requested;              // "-h"
extern bool Check_Only;                   // "-c": no generated files
extern bool Tolerate_Consistency_Errors;  // "-t"
extern int32_t Default_Exit_Status;       // "-X<n>"
extern char Warning_Mode_Letter;          // "-w<x>": 's', 'e', 'E', or ' ' (normal)

// Files.
extern std::string Output_File_Name;       // "-o <file>"; empty when absent
extern bool Output_File_Name_Seen;         // "-o" given
extern bool Output_File_Name_Taken;        // the argument after "-o" consumed
extern std::string Mapping_File_Name;      // "-F=<file>"
extern bool List_ALI_Files;                // "-A"
extern std::string ALI_List_File_Name;     // "-A=<file>"
extern bool List_Objects;                  // "-O"
extern std::string Object_List_File_Name;  // "-O=<file>"
extern bool Static_Run_Time;               // "-static" (the default is shared)
extern bool Shared_Run_Time;               // "-shared"
extern bool No_Run_Time_Library_Options;   // "-nostdlib"
extern char Identifier_Character_Set;      // "-i<c>"; recorded only

// Elaboration order.
extern bool Legacy_Order_Requested;         // "-H"
extern bool Pessimistic_Elaboration_Order;  // "-p"
extern std::string Force_Elab_Order_File;   // "-f<file>"; empty when absent
extern bool Elab_Dependency_Output;         // "-e"
extern bool Elab_Order_Output;              // "-l"
extern bool List_Closure;                   // "-R"
extern bool List_Closure_All;               // "-Ra"
extern bool Zero_Formatting;                // "-Z"
extern bool List_Restrictions;              // "-r"

// Generated program.
extern bool Automatic_Elaboration;                    // "-a"
extern bool No_Main_Program;                          // "-n" (also set by "-L")
extern std::string Library_Prefix;                    // "-L<prefix>"; empty when absent
extern std::string Main_Program_Name;                 // "-M<name>"; empty when absent
extern bool No_Main_Subprogram;                       // "-z"
extern bool Minimal_Binder;                           // "-minimal"
extern bool Quillmap_Binder;                          // "-P"
extern bool KVT_Binder;                               // "-G"
extern bool List_Linker_Options;                      // "-K"
extern bool Elab_Flags_Not_Tested;                    // "-k"
extern bool Elab_Flags_Always_Tested;                 // "-F"
extern char Traceback_Mode;                           // "-E"/"-Ea" 'a', "-Es" 's', ' ' off
extern int32_t Default_Stack_Size;                    // "-d<n>[k|m]"; -1 unset
extern int32_t Default_Sec_Stack_Size;                // "-D<n>[k|m]"; -1 unset
extern int32_t Quantity_Of_Default_Size_Sec_Stacks;   // "-Q<n>"; -1 unset
extern int32_t Time_Slice_Value;                      // "-T<n>" in microseconds; -1 unset
extern bool Dynamic_Stack_Measurement;                // "-u<n>"
extern int32_t Dynamic_Stack_Measurement_Array_Size;  // "-u<n>"; 100
extern char Initialize_Scalars_Mode1;                 // "-S<xy>": 'I','L','H','E' or the hex digits
extern char Initialize_Scalars_Mode2;                 //   ('I','N' for "in", the default)
extern bool Leap_Seconds_Support;                     // "-y"
extern bool Use_XDR_Stream_Attributes;                // "-xdr"
extern int32_t Debug_Level;                           // "-g<n>"; recorded only
extern bool Ignore_ALI_Errors;                        // "-di"

// Device registration (-d_c=<text> host mode, -d_d device mode).
extern bool CUDA_Host_Mode;
extern bool CUDA_Device_Mode;
extern std::string CUDA_Device_Prefix;

// Generator options
extern char Wide_Character_Encoding_Letter;  // "-W<c>": one of "huse8b"; ' ' when not given

// Resets every option to its default; called once at start-up.
void Initialize();

// The options the elaboration order reads, as the command line set them.
Bindo::Order_Options Order_Options();

}  // namespace Bind_Opt
