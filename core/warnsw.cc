/*
 * Keeps the warning flags in one word and changes them through masks. A switch letter goes to
 * Decode_Warning_Letter, which folds it to lower case and looks it up in its family's table. An
 * ordinary entry sets its flag for a lower-case letter and clears it for an upper-case one. A
 * Special_Case entry goes to Apply_Special, which changes groups of flags or the handling mode in
 * Opt, and what is left over ends in Unrecognized. Turn_On, Turn_Off and Keep_Only confine their
 * changes to bits 0 to 56.
 */
#include "core/warnsw.h"

#include <initializer_list>
#include <utility>

#include "core/opt.h"
#include "core/output.h"

namespace Warnsw {

Warning_Flag_Word Warning_Flags = Initial_Warning_Flags;

namespace {

// Indexed by the enumeration value, so the order must be that of Warning_Flag, with the two
// markers first.
constinit const char* const Images[] = {
    "NO_SUCH_WARNING",
    "SPECIAL_CASE",
    "ADDRESS_CLAUSE_OVERLAY_WARNINGS",
    "CHECK_UNREFERENCED",
    "CHECK_UNREFERENCED_FORMALS",
    "CHECK_WITHS",
    "CONSTANT_CONDITION_WARNINGS",
    "ELAB_INFO_MESSAGES",
    "ELAB_WARNINGS",
    "IMPLEMENTATION_UNIT_WARNINGS",
    "INEFFECTIVE_INLINE_WARNINGS",
    "LIST_BODY_REQUIRED_INFO",
    "LIST_INHERITED_ASPECTS",
    "WARNING_DOC_SWITCH",
    "WARN_ON_ADA_2005_COMPATIBILITY",
    "WARN_ON_ADA_2012_COMPATIBILITY",
    "WARN_ON_ADA_2022_COMPATIBILITY",
    "WARN_ON_ALL_UNREAD_OUT_PARAMETERS",
    "WARN_ON_ANONYMOUS_ALLOCATORS",
    "WARN_ON_ASSERTION_FAILURE",
    "WARN_ON_ASSUMED_LOW_BOUND",
    "WARN_ON_ATOMIC_SYNCHRONIZATION",
    "WARN_ON_BAD_FIXED_VALUE",
    "WARN_ON_BIASED_REPRESENTATION",
    "WARN_ON_COMPONENT_ORDER",
    "WARN_ON_CONSTANT",
    "WARN_ON_DELETED_CODE",
    "WARN_ON_DEREFERENCE",
    "WARN_ON_ELAB_ACCESS",
    "WARN_ON_EXPORT_IMPORT",
    "WARN_ON_HIDING",
    "WARN_ON_IGNORED_EQUALITY",
    "WARN_ON_INEFFECTIVE_PREDICATE_TEST",
    "WARN_ON_LATE_PRIMITIVES",
    "WARN_ON_MODIFIED_UNREAD",
    "WARN_ON_NO_VALUE_ASSIGNED",
    "WARN_ON_NON_LOCAL_EXCEPTION",
    "NO_WARN_ON_NON_LOCAL_EXCEPTION",
    "WARN_ON_OBJECT_RENAMES_FUNCTION",
    "WARN_ON_OBSOLESCENT_FEATURE",
    "WARN_ON_OVERLAP",
    "WARN_ON_OVERRIDDEN_SIZE",
    "WARN_ON_PARAMETER_ORDER",
    "WARN_ON_PEDANTIC_CHECKS",
    "WARN_ON_QUESTIONABLE_LAYOUT",
    "WARN_ON_QUESTIONABLE_MISSING_PARENS",
    "WARN_ON_RECORD_HOLES",
    "WARN_ON_REDUNDANT_CONSTRUCTS",
    "WARN_ON_REVERSE_BIT_ORDER",
    "WARN_ON_SIZE_ALIGNMENT",
    "WARN_ON_STANDARD_REDEFINITION",
    "WARN_ON_SUSPICIOUS_CONTRACT",
    "WARN_ON_SUSPICIOUS_MODULUS_VALUE",
    "WARN_ON_UNCHECKED_CONVERSION",
    "WARN_ON_UNKNOWN_COMPILE_TIME_WARNING",
    "WARN_ON_UNORDERED_ENUMERATION_TYPE",
    "WARN_ON_UNRECOGNIZED_PRAGMA",
    "WARN_ON_UNREPPED_COMPONENTS",
    "WARN_ON_WARNINGS_OFF",
};
// 57 flags and 2 markers make 59 names. This catches a missing name but not two that are swapped.
static_assert(sizeof Images / sizeof Images[0] == Flag_Count + 2);

// Letter tables, indexed by the lower-case letter.
struct Letter_Table {
  Warning_Flag Entry[26];
};

// The tables are constexpr, so this runs at compile time and a key outside 'a' to 'z' does not
// compile. If a letter is listed twice, the later entry wins.
constexpr Letter_Table Make_Table(std::initializer_list<std::pair<char, Warning_Flag>> entries) {
  Letter_Table table{};
  // Letters that a table leaves out, such as 'b' after an underscore, keep this marker and are
  // treated as unrecognized.
  for (Warning_Flag& e : table.Entry) e = No_Such_Warning;
  for (const auto& [letter, flag] : entries) table.Entry[letter - 'a'] = flag;
  return table;
}

constexpr Letter_Table Plain_Letters = Make_Table({
    {'a', Special_Case},
    {'b', Warn_On_Bad_Fixed_Value},
    {'c', Constant_Condition_Warnings},
    {'d', Warn_On_Dereference},
    {'e', Special_Case},
    {'f', Check_Unreferenced_Formals},
    {'g', Warn_On_Unrecognized_Pragma},
    {'h', Warn_On_Hiding},
    {'i', Implementation_Unit_Warnings},
    {'j', Warn_On_Obsolescent_Feature},
    {'k', Warn_On_Constant},
    {'l', Elab_Warnings},
    {'m', Warn_On_Modified_Unread},
    {'n', Special_Case},
    {'o', Address_Clause_Overlay_Warnings},
    {'p', Ineffective_Inline_Warnings},
    {'q', Warn_On_Questionable_Missing_Parens},
    {'r', Warn_On_Redundant_Constructs},
    {'s', Special_Case},
    {'t', Warn_On_Deleted_Code},
    {'u', Special_Case},
    {'v', Warn_On_No_Value_Assigned},
    {'w', Warn_On_Assumed_Low_Bound},
    {'x', Warn_On_Export_Import},
    {'y', Special_Case},
    {'z', Warn_On_Unchecked_Conversion},
});

constexpr Letter_Table Dot_Letters = Make_Table({
    {'a', Warn_On_Assertion_Failure},
    {'b', Warn_On_Biased_Representation},
    {'c', Warn_On_Unrepped_Components},
    {'d', Warning_Doc_Switch},
    {'e', Special_Case},
    {'f', Warn_On_Elab_Access},
    {'g', Special_Case},
    {'h', Warn_On_Record_Holes},
    {'i', Warn_On_Overlap},
    {'j', Warn_On_Late_Primitives},
    {'k', Warn_On_Standard_Redefinition},
    {'l', List_Inherited_Aspects},
    {'m', Warn_On_Suspicious_Modulus_Value},
    {'n', Warn_On_Atomic_Synchronization},
    {'o', Warn_On_All_Unread_Out_Parameters},
    {'p', Warn_On_Parameter_Order},
    {'q', Warn_On_Questionable_Layout},
    {'r', Warn_On_Object_Renames_Function},
    {'s', Warn_On_Overridden_Size},
    {'t', Warn_On_Suspicious_Contract},
    {'u', Warn_On_Unordered_Enumeration_Type},
    {'v', Warn_On_Reverse_Bit_Order},
    {'w', Warn_On_Warnings_Off},
    {'x', Special_Case},
    {'y', List_Body_Required_Info},
    {'z', Warn_On_Size_Alignment},
});

constexpr Letter_Table Underscore_Letters = Make_Table({
    {'a', Warn_On_Anonymous_Allocators},
    {'c', Warn_On_Unknown_Compile_Time_Warning},
    {'p', Warn_On_Pedantic_Checks},
    {'q', Warn_On_Ignored_Equality},
    {'r', Warn_On_Component_Order},
    {'s', Warn_On_Ineffective_Predicate_Test},
});

// Masks over bits 0 to 56.
constexpr Warning_Flag_Word All_But_Exempt = 0x00CE'E977'C8B7'319E;        // plain 'a'
// Bits 5, 11, 14, 26 and 35: elaboration information, the documentation switch, Ada 2022
// compatibility, elaboration access and No_Warn_On_Non_Local_Exception.
constexpr Warning_Flag_Word Kept_By_Suppress_All = 0x0000'0008'0400'4820;  // plain 'A', dot 'g'
// Every flag except the five in Kept_By_Suppress_All, which the dot letter 'e' leaves as they are.
constexpr Warning_Flag_Word Everything = 0x01FF'FFF7'FBFF'B7DF;            // dot 'e'
constexpr Warning_Flag_Word Tool_Set_Defaults = 0x004E'2DFB'C8B7'311F;
// The same as Kept_By_Suppress_All without bit 35. Tool_Set_Defaults turns bit 35 on, so both
// masks lead to the same result once the defaults are added.
constexpr Warning_Flag_Word Kept_By_Tool_Set = 0x0000'0000'0400'4820;
// Bits 1 to 3: Check_Unreferenced, Check_Unreferenced_Formals and Check_Withs.
constexpr Warning_Flag_Word Unreferenced_Group = 0xE;      // plain 'u'
// Bits 12 and 13, Ada 2005 and 2012. Ada 2022 is bit 14 and is not touched.
constexpr Warning_Flag_Word Compatibility_Group = 0x3000;  // plain 'y'

void Turn_On(Warning_Flag_Word mask) { Warning_Flags |= mask & All_Flags; }
void Turn_Off(Warning_Flag_Word mask) { Warning_Flags &= ~(mask & All_Flags); }
// Flags outside keep are cleared; bits 57 to 63 stay.
void Keep_Only(Warning_Flag_Word keep) { Warning_Flags &= keep | ~All_Flags; }

// The action of a special letter; False when the letter (in its case) has
// none.
bool Apply_Special(Warning_Family family, char c) {
  if (family == Warning_Family::Plain) {
    switch (c) {
      case 'a':
        Turn_On(All_But_Exempt);
        return true;
      case 'A':
        Keep_Only(Kept_By_Suppress_All);
        // Keep_Only can only preserve this flag if it was on, so it is set explicitly.
        Turn_On(Flag_Mask(No_Warn_On_Non_Local_Exception));
        return true;
      case 'e':
        Opt::Warnings_Handling = Opt::Treat_As_Error;
        return true;
      case 'E':
        Opt::Warnings_Handling = Opt::Treat_Run_Time_Warnings_As_Errors;
        return true;
      case 'n':
        Opt::Warnings_Handling = Opt::Normal;
        return true;
      case 's':
        Opt::Warnings_Handling = Opt::Suppress;
        return true;
      case 'u':
        Turn_On(Unreferenced_Group);
        return true;
      case 'U':
        Turn_Off(Unreferenced_Group);
        return true;
      case 'y':
        Turn_On(Compatibility_Group);
        return true;
      case 'Y':
        Turn_Off(Compatibility_Group);
        return true;
      default:
        return false;
    }
  }
  // Underscore_Letters has no Special_Case entry, so only dot letters get here.
  switch (c) {  // dot family
    case 'e':
      Turn_On(Everything);
      return true;
    case 'g':
      Keep_Only(Kept_By_Suppress_All);
      Turn_On(Tool_Set_Defaults);
      return true;
    case 'x':
      Turn_On(Flag_Mask(Warn_On_Non_Local_Exception));
      return true;
    case 'X':
      Turn_Off(Flag_Mask(Warn_On_Non_Local_Exception));
      // 'X' moves the pair to its opposite state, bit 34 off and bit 35 on, while 'x' sets bit 34
      // and leaves bit 35 alone.
      Turn_On(Flag_Mask(No_Warn_On_Non_Local_Exception));
      return true;
    default:
      return false;
  }
}

// Writes the letter in the case it was given, for example "unrecognized switch -vornw.E ignored".
// The result becomes the decoder's own answer, so True means that the caller goes on as if the
// letter were known.
bool Unrecognized(Warning_Family family, char c) {
  if (!Opt::Ignore_Unknown_Switch_Letters) return false;
  Output::Put_String("unrecognized switch -vornw");
  if (family == Warning_Family::Dot) Output::Put_Char('.');
  if (family == Warning_Family::Underscore) Output::Put_Char('_');
  Output::Put_Char(c);
  Output::Put_String_Line(" ignored");
  return true;
}

}  // namespace

const char* Warning_Flag_Image(Warning_Flag flag) { return Images[flag]; }

// FLAG must be a real flag. The two markers would give shift counts of -2 and -1, which the
// language leaves undefined; this holds for Set_Warning too.
bool Warning_On(Warning_Flag flag) { return (Warning_Flags & Flag_Mask(flag)) != 0; }

void Set_Warning(Warning_Flag flag, bool value) {
  if (value)
    Turn_On(Flag_Mask(flag));
  else
    Turn_Off(Flag_Mask(flag));
}

bool Decode_Warning_Letter(Warning_Family family, char c) {
  const bool upper = c >= 'A' && c <= 'Z';
  const char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
  // Stays so for digits and signs, which would index outside the table.
  Warning_Flag entry = No_Such_Warning;
  if (lower >= 'a' && lower <= 'z') {
    const Letter_Table& table = family == Warning_Family::Plain ? Plain_Letters
                                : family == Warning_Family::Dot ? Dot_Letters
                                                                : Underscore_Letters;
    entry = table.Entry[lower - 'a'];
  }
  switch (entry) {
    case No_Such_Warning:
      return Unrecognized(family, c);
    case Special_Case:
      // Unrecognized runs only when the special action refuses the letter, as for plain 'N' or dot
      // 'G', so a handled letter writes no message.
      return Apply_Special(family, c) || Unrecognized(family, c);
    default:
      // Plain 'B' becomes 'b', finds Warn_On_Bad_Fixed_Value and clears bit 20.
      Set_Warning(entry, !upper);
      return true;
  }
}

void Set_Tool_Set_Warnings() {
  Keep_Only(Kept_By_Tool_Set);
  Turn_On(Tool_Set_Defaults);
}

Warning_Flag_Word Save_Warning_Flags() { return Warning_Flags; }

void Restore_Warning_Flags(Warning_Flag_Word saved) {
  // Bits 57 to 63 come from the current word, so settings changed there since the save are not
  // undone.
  Warning_Flags = (Warning_Flags & ~All_Flags) | (saved & All_Flags);
}

// Assigns the whole word, so bits 57 to 63 become zero as well.
void Initialize() { Warning_Flags = Initial_Warning_Flags; }

}  // namespace Warnsw
