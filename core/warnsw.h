// Warning settings: 57 Boolean warning flags packed in bits 0 to 56 of one
// 64-bit word, and the decoder of the warning switch letters ("-vornw"
// followed by a letter, or by "." or "_" and a letter).  Bits 57 to 63 hold
// other settings; every operation on the flags preserves them.
#pragma once

#include <cstdint>

namespace Warnsw {

// Flag k of this enumeration (from 0) is bit k - 2 of the word; the first
// two values are the letter table's markers.
enum Warning_Flag : uint8_t {
  No_Such_Warning,
  Special_Case,
  Address_Clause_Overlay_Warnings,
  Check_Unreferenced,
  Check_Unreferenced_Formals,
  Check_Withs,
  Constant_Condition_Warnings,
  Elab_Info_Messages,
  Elab_Warnings,
  Implementation_Unit_Warnings,
  Ineffective_Inline_Warnings,
  List_Body_Required_Info,
  List_Inherited_Aspects,
  Warning_Doc_Switch,
  Warn_On_Ada_2005_Compatibility,
  Warn_On_Ada_2012_Compatibility,
  Warn_On_Ada_2022_Compatibility,
  Warn_On_All_Unread_Out_Parameters,
  Warn_On_Anonymous_Allocators,
  Warn_On_Assertion_Failure,
  Warn_On_Assumed_Low_Bound,
  Warn_On_Atomic_Synchronization,
  Warn_On_Bad_Fixed_Value,
  Warn_On_Biased_Representation,
  Warn_On_Component_Order,
  Warn_On_Constant,
  Warn_On_Deleted_Code,
  Warn_On_Dereference,
  Warn_On_Elab_Access,
  Warn_On_Export_Import,
  Warn_On_Hiding,
  Warn_On_Ignored_Equality,
  Warn_On_Ineffective_Predicate_Test,
  Warn_On_Late_Primitives,
  Warn_On_Modified_Unread,
  Warn_On_No_Value_Assigned,
  Warn_On_Non_Local_Exception,
  No_Warn_On_Non_Local_Exception,
  Warn_On_Object_Renames_Function,
  Warn_On_Obsolescent_Feature,
  Warn_On_Overlap,
  Warn_On_Overridden_Size,
  Warn_On_Parameter_Order,
  Warn_On_Pedantic_Checks,
  Warn_On_Questionable_Layout,
  Warn_On_Questionable_Missing_Parens,
  Warn_On_Record_Holes,
  Warn_On_Redundant_Constructs,
  Warn_On_Reverse_Bit_Order,
  Warn_On_Size_Alignment,
  Warn_On_Standard_Redefinition,
  Warn_On_Suspicious_Contract,
  Warn_On_Suspicious_Modulus_Value,
  Warn_On_Unchecked_Conversion,
  Warn_On_Unknown_Compile_Time_Warning,
  Warn_On_Unordered_Enumeration_Type,
  Warn_On_Unrecognized_Pragma,
  Warn_On_Unrepped_Components,
  Warn_On_Warnings_Off,
};

inline constexpr int Flag_Count = 57;
inline constexpr int Flag_Bit(Warning_Flag flag) { return static_cast<int>(flag) - 2; }
inline constexpr uint64_t Flag_Mask(Warning_Flag flag) { return uint64_t{1} << Flag_Bit(flag); }

using Warning_Flag_Word = uint64_t;
inline constexpr Warning_Flag_Word All_Flags = (uint64_t{1} << Flag_Count) - 1;
inline constexpr Warning_Flag_Word Initial_Warning_Flags = 0x005E'C802'0826'78C1;

// The flag word (bits 57 to 63: other settings).
extern Warning_Flag_Word Warning_Flags;

// The upper-case image of a value ("WARN_ON_WARNINGS_OFF").
const char* Warning_Flag_Image(Warning_Flag flag);

bool Warning_On(Warning_Flag flag);
void Set_Warning(Warning_Flag flag, bool value);

enum class Warning_Family : uint8_t { Plain, Dot, Underscore };

// Applies one warning letter of a family.  False for a letter that names no
// warning (unless Opt::Ignore_Unknown_Switch_Letters, which reports it on
// the current output and answers True).
bool Decode_Warning_Letter(Warning_Family family, char c);

// The tool set's own warning settings (the dotted letter 'g').
void Set_Tool_Set_Warnings();

Warning_Flag_Word Save_Warning_Flags();
// Takes back the flags (bits 0 to 56) of a saved word.
void Restore_Warning_Flags(Warning_Flag_Word saved);

void Initialize();

}  // namespace Warnsw
