// The unit ALI: everything read from library-information files, held in
// growable tables indexed by plain ids, with the across-file summary
// variables, and the reader Scan_ALI.  Any number of files are read into the
// same tables; each file's entry records the index ranges that belong to it.
// Only the reader writes the tables, except With_Mark (the withed-library
// reader), Order_Position and the entries' SAL_Interface (the binder).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/casing.h"
#include "core/osint.h"
#include "core/table.h"
#include "core/types.h"
#include "libinfo/ali_invocation.h"
#include "libinfo/ali_restrictions.h"

namespace ALI {

using Types::File_Name_Id;
using Types::Name_Id;
using Types::No_Name;

// --- Ids: from 1; 0 means no entry.
using ALI_Index = int32_t;
using U_Id = int32_t;
using With_Index = int32_t;
using Sdep_Index = int32_t;
inline constexpr ALI_Index No_ALI_Id = 0;
inline constexpr U_Id No_Unit_Id = 0;
inline constexpr With_Index No_With_Id = 0;
inline constexpr Sdep_Index No_Sdep_Id = 0;
inline bool Present(int32_t id) { return id != 0; }

enum Main_Program_Kind : uint8_t { None, Proc, Func };
inline constexpr std::string_view Main_Program_Kind_Images = "NONEPROCFUNC";

enum Unit_Part_Kind : uint8_t { Is_Spec, Is_Body, Is_Spec_Only, Is_Body_Only };

inline constexpr int32_t Version_Text_Length = 256;

// The version texts of the files read, each distinct text kept once (files
// of one closure nearly always share theirs).  Keep_Version_Text gives the
// number of Text (at most Version_Text_Length characters), Version_Text_Of
// its text (0: the empty text); the texts last until the tables are reset.
int32_t Keep_Version_Text(std::string_view text);
std::string_view Version_Text_Of(int32_t version);

// --- One library-information file.
struct ALI_Entry {
  Name_Id Lib_Info_File;
  Name_Id Object_File_Path;
  Name_Id Sfile;       // source of the file's first unit
  int32_t Version_Id;  // see Keep_Version_Text
  bool SAL_Interface;
  U_Id First_Unit_Index;
  U_Id Last_Unit_Index;
  Sdep_Index First_Sdep_Index;
  Sdep_Index Last_Sdep_Index;  // < First when none
  Main_Program_Kind Main_Kind;
  int32_t Main_Priority;
  int32_t Main_CPU;
  int32_t Time_Slice;
  char WC_Encoding;
  // The policy letters (blank when not given).
  char Locking_Policy;
  char Partition_Elaboration_Policy;
  char Queuing_Policy;
  char Task_Dispatching_Policy;
  bool Had_Compile_Errors;
  bool Proof_Mode;
  bool No_Component_Reordering;
  bool No_Object_File;
  bool Normalize_Scalars;
  char Default_Storage_Order;  // 'H', 'L' or blank
  bool Flag_UX;
  bool Zero_Cost_Handling;
  int32_t Restriction_Set;  // see Restriction_Sets
  int32_t First_Kernel_Index;
  int32_t Last_Kernel_Index;
  int32_t First_Interrupt_State_Index;
  int32_t Last_Interrupt_State_Index;
  int32_t First_Dispatching_Index;
  int32_t Last_Dispatching_Index;
  Graph_Encoding_Kind Invocation_Graph_Encoding;

  std::string_view Version() const { return Version_Text_Of(Version_Id); }
  const ALI_Restriction_Info& Restrictions() const;
};

// --- One unit (U line).
struct Unit_Entry {
  ALI_Index Owner_ALI;
  Name_Id Full_Unit_Name;  // with "%s" or "%b"
  Name_Id Sfile;
  bool Preelaborable;
  bool No_Elab_Code;
  bool Pure;
  bool Dynamic_Elab;
  bool Elaborate_Body;
  bool Has_Elaboration_Counter;
  bool Has_RACW;
  bool Remote_Types;
  bool Unit_Flag_SE;
  bool Shared_Passive;
  bool RCI;
  bool Predefined;
  bool Internal;
  With_Index First_With_Index;
  With_Index Last_With_Index;
  int32_t First_Arg_Index;
  int32_t Last_Arg_Index;
  IC_Id First_Invocation_Construct;
  IC_Id Last_Invocation_Construct;
  IR_Id First_Invocation_Relation;
  IR_Id Last_Invocation_Relation;
  Unit_Part_Kind Part;
  bool Is_Generic;
  char Kind;  // 'p' package, 's' subprogram, blank when not given
  char Version[8];
  Letter_Case::Letter_Casing Identifier_Casing;
  Letter_Case::Letter_Casing Keyword_Casing;
  int32_t Order_Position;
  bool Init_Scalars;
  bool SAL_Interface;
  bool Directly_Named;
  bool Body_Needed_For_SAL;
  bool Body_Elab_Desirable;
  char Optimize_Alignment;
  bool Unit_Flag_PF;
  int32_t Primary_Stacks_Needed;
  int32_t Secondary_Stacks_Needed;
};

// --- One W, Y or Z line.
struct With_Entry {
  Name_Id Withed_Unit;
  Name_Id Sfile;          // No_Name when the line names no files
  Name_Id Lib_Info_File;  // No_Name when the line names no files
  bool Elaborate;
  bool Elaborate_All;
  bool Elab_All_Desirable;
  bool Elab_Desirable;
  bool With_Mark;
  bool Z_Key_Flag;
  bool Is_Limited;
};

// --- One D line.
struct Sdep_Entry {
  Name_Id Sfile;
  Osint::Time_Stamp_Text Time_Stamp;
  bool Dummy_Stamp;  // beside the stamp, so that the entry takes 40 bytes
  uint32_t Source_Checksum;
  Name_Id Subunit_Ref;
  Name_Id Unit_Ref;  // without its suffix
  Name_Id Reference_File;
  int32_t Reference_Line;
};

// The source-dependency lines of every file read, by index from 1, in the
// order read.  The files of a closure list the same sources with the same
// stamps, so most lines equal a line of another file: such lines may share
// one stored entry (Add_Shared), each index naming its entry through a
// table of entry numbers.  Entries are read by index as from any table; an
// index's entry is changed only through Set_Time_Stamp, which gives that
// index an entry of its own, so that the others that shared it keep theirs.
class Sdep_Table {
 public:
  using Entry_Number = int32_t;

  explicit constexpr Sdep_Table(const char* display_name) : Refs{display_name} {}

  const Sdep_Entry& operator[](Sdep_Index d) const { return Stored[Refs[d]]; }
  Sdep_Index Last_Index() const { return Refs.Last_Index(); }

  // Drops the entries past Last; Last is at most Last_Index.
  void Set_Last_Index(Sdep_Index last) {
    if (last < Refs.Last_Index()) Refs.Set_Last_Index(last);
  }
  // A new entry of its own for the next index.
  void Add_Item(const Sdep_Entry& entry) {
    Stored.Add_Item(entry);
    Refs.Add_Item(Stored.Last_Index());
  }
  // The number of the entry that the last Add_Item stored.
  Entry_Number Last_Stored() const { return Stored.Last_Index(); }
  // The stored entries, from 1 to Last_Stored: every index names one of
  // them, and an entry may be named by no index (its index dropped, or
  // given an entry of its own), so that a property that no stored entry
  // has, no index's entry has.
  const Sdep_Entry& Stored_Entry(Entry_Number number) const { return Stored[number]; }
  // The number of the stored entry that index D names.
  Entry_Number Entry_Of(Sdep_Index d) const { return Refs[d]; }
  // The next index names the stored entry Number.
  void Add_Shared(Entry_Number number) { Refs.Add_Item(number); }
  // For a run of Add_Shared: room for entry numbers, as Tables::Table's
  // Free_Room and Take_Room.
  Entry_Number* Free_Room(int32_t& count) { return Refs.Free_Room(count); }
  void Take_Room(int32_t count) { Refs.Take_Room(count); }

  void Set_Time_Stamp(Sdep_Index d, const Osint::Time_Stamp_Text& stamp) {
    Sdep_Entry entry = (*this)[d];
    entry.Time_Stamp = stamp;
    Stored.Add_Item(entry);
    Refs[d] = Stored.Last_Index();
  }

  void Reset_Table() {
    Refs.Reset_Table();
    Stored.Reset_Table();
    ++Resets;
  }
  // Changes at each reset: entry numbers kept from before one name nothing.
  uint32_t Generation() const { return Resets; }

 private:
  Tables::Table<Entry_Number, 1, 5000, 200> Refs;
  Tables::Table<Sdep_Entry, 1, 1000, 200> Stored{"Sdep_Entries"};
  uint32_t Resets = 0;
};

// One compiler argument: a NUL-terminated string in storage that the unit
// owns (see New_Arg_Chars).
struct Arg_String {
  char* Chars;
  int32_t Length;
  std::string_view Text() const { return {Chars, static_cast<size_t>(Length)}; }
};

struct Linker_Option_Entry {
  Name_Id Name;  // the texts of a unit's L lines, each followed by 16#00#
  U_Id Unit;
  bool From_Internal_Unit;
};

struct Note_Entry {
  char Kind;
  int32_t Line;
  int32_t Column;
  Name_Id Source_File;
  Name_Id Text;  // No_Name when none
};

struct Interrupt_State_Entry {
  int32_t Interrupt_Number;
  char State;
  int32_t Pragma_Line;
};

struct Dispatching_Range_Entry {
  char Policy;
  int32_t First_Priority;
  int32_t Last_Priority;
  int32_t Pragma_Line;
};

struct No_Dep_Entry {
  ALI_Index Owner_ALI;
  Name_Id Forbidden_Unit;
};

// --- The tables.
extern constinit Tables::Table<ALI_Entry, 1, 500, 200> ALIs;
extern constinit Tables::Table<Name_Id, 0, 100, 200> Cuda_Kernels;
extern constinit Tables::Table<Unit_Entry, 1, 100, 200> Unit;
extern constinit Tables::Table<Interrupt_State_Entry, 0, 100, 200> Interrupt_States;
extern constinit Tables::Table<Dispatching_Range_Entry, 0, 100, 200> Priority_Specific_Dispatching;
extern constinit Tables::Table<With_Entry, 1, 5000, 200> Withs;
extern constinit Tables::Table<Arg_String, 1, 1000, 100> Args;
extern constinit Tables::Table<Linker_Option_Entry, 0, 200, 400> Linker_Options;
extern constinit Tables::Table<Note_Entry, 0, 200, 400> Notes;
extern constinit Tables::Table<No_Dep_Entry, 0, 200, 400> No_Deps;
extern constinit Sdep_Table Sdep;
// The restrictions that the files give, by set number from 1: the files of
// a closure nearly all give the same, which is kept once.  Set 0 restricts
// nothing.
extern constinit Tables::Table<ALI_Restriction_Info, 1, 16, 100> Restriction_Sets;

inline const ALI_Restriction_Info& ALI_Entry::Restrictions() const {
  return Restriction_Set == 0 ? No_Restrictions : Restriction_Sets[Restriction_Set];
}

inline ALI_Index ALIs_Last_Used() { return ALIs.Last_Index(); }
inline U_Id Units_Last_Used() { return Unit.Last_Index(); }
inline int32_t Linker_Options_Last_Used() { return Linker_Options.Last_Index(); }

// --- Across-file variables (emptied by Reset_ALI_Tables).
extern char Seen_Locking_Policy;  // the letter of the last file that gave one
extern char Seen_Partition_Elaboration_Policy;
extern char Seen_Queuing_Policy;
extern char Seen_Task_Dispatching_Policy;
extern bool Seen_Zero_Cost_Handling;
extern bool Seen_Unreserve_All_Interrupts;
extern bool Seen_Default_Storage_Order;
extern bool Seen_Normalize_Scalars;
extern bool Seen_Without_Normalize_Scalars;
extern bool Seen_No_Object;
extern bool Seen_No_Component_Reordering;
extern bool Seen_Proof_Mode;
extern bool Seen_Initialize_Scalars;
extern bool Seen_Dynamic_Elab;
extern bool Seen_Stack_Check;                     // never reset
extern ALI_Restriction_Info Merged_Restrictions;  // not touched by the reset

// Start-up: every table at its initial length, the invocation tables and the
// signature index, the variables at their defaults.
void Initialize();

// Empties the tables and the across-file variables for a new set of files;
// "Cuda_Kernels", "Interrupt_States" and "Priority_Specific_Dispatching" are
// kept, the "Args" strings are freed (their entries left empty), and entry 0
// of "Linker_Options" and "Notes" is reserved.
void Reset_ALI_Tables();

// Storage for an Args string of Length characters and its NUL, held until
// the next Reset_ALI_Tables or Initialize.
char* New_Arg_Chars(size_t Length);

// --- The reader.
//
// How Scan_ALI reads a file.  Callers name the fields they set:
//   ALI::Scan_ALI(lib, text, {.Quiet_Format_Errors = true, .Skip_Keys = "X"})
struct Scan_Options {
  // A malformed file: when set, 0 is returned without a message (and no
  // duplicate-unit check is made); otherwise the format report is written on
  // standard error and the program ends with status 4.
  bool Quiet_Format_Errors = false;
  // Lines whose key is in Skip_Keys are skipped whole.
  std::string_view Skip_Keys = "";
  // The malformed items that can be skipped are skipped.
  bool Tolerate_Errors = false;
  // Recorded in each unit's entry.
  bool Directly_Named = false;
  // Lines whose key letter the reader does not know are passed over rather
  // than reported, every other format error staying as it is (the
  // browser's reading).
  bool Skip_Unknown_Keys = false;
  // For tests and the fuzz target only: every line is read by the general
  // path, without asking or telling the memory of lines read (see
  // Forget_Read_Texts) and without the shortcuts taken for common shapes of
  // a line; what results is the same.
  bool General_Path_Only = false;
};

// Reads one library file whose text ends with the end-of-file character
// 16#1A# and returns its new entry (0 for a malformed file read quietly).
ALI_Index Scan_ALI(File_Name_Id Library_File, std::string_view Text, const Scan_Options& Options);
ALI_Index Scan_ALI(File_Name_Id Library_File, const Osint::Text_Buffer& Text,
                   const Scan_Options& Options);

// The reader keeps, from file to file, the with and source-dependency
// lines and the invocation signatures it has read strictly, so that a text
// met again is not read again; it empties that memory itself whenever the
// names or the invocation tables are reset.  Initialize empties it too.
void Forget_Read_Texts();

inline constexpr Types::Exception_Id Bad_ALI_Format{Types::Exception_Kind::Bad_ALI_Format,
                                                    "ALI.SCAN_ALI.BAD_ALI_FORMAT"};
inline constexpr Types::Exception_Id Bad_R_Line{Types::Exception_Kind::Bad_R_Line,
                                                "ALI.SCAN_ALI.SCAN_RESTRICTIONS.BAD_R_LINE"};

// How the reader ends the program after a fatal report (format error or
// duplicate unit).  Null (the default): Osint::Terminate_With_Code (E_Fatal).
// Tests and the fuzz driver set a routine that throws; one that returns is
// followed by the normal termination.
using Fatal_Exit_Routine = void (*)();
extern Fatal_Exit_Routine Fatal_Exit;

}  // namespace ALI
